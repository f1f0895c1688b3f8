// The directory browser. It works on the real current directory: entering a
// listed directory makes it current, and a picked name is relative to it.
// The search cannot run backwards, so a page before the one shown is had by
// reading the listing again from its start; going forward simply continues
// the search. Only one page of entries is held, in the slots of one call.
#include "editor/dirbrowser.h"

#include "common/beep.h"
#include "common/screen.h"
#include "platform/crt.h"
#include "platform/dos.h"
#include "platform/textfile.h"

BrowserState Browser;
BrowserPage& Page = Browser.Page;

namespace {

constexpr char kEscResult = 0x1b;  // what the browser hands back for Esc
constexpr char kRightTriangle = '\x10';
constexpr char kLeftTriangle = '\x11';
constexpr char kEnterPicture[] = "\x11\xD9";
constexpr char kDoubleLine = '\xCD';
constexpr int kCellWidth = 13;  // one name cell of the grid
constexpr int kTopSideCover = 20;  // CDh over the reading message
constexpr uint16_t kMonochromeSegment = 0xB000;

BrowserOptions& Opt = Browser.Opt;

bool IsDirectory(const DirEntry& e) { return (e.EntryAttr & faDirectory) != 0; }

int GridWidth() { return kCellWidth * Opt.NameColumns; }

std::string PadTo(std::string s, size_t width) {
  if (s.size() < width) s.append(width - s.size(), ' ');
  return s;
}

void Beep() { ::Beep(kTableBeepMs); }

const DirEntry& Slot(int k) { return Page.Slots[static_cast<size_t>(k - 1)]; }

void DrawBrowserFrame() {
  DrawFilledFrame(Opt.ListLeft, Opt.ListTop, BrowserRight(Opt), BrowserBottom(Opt), Opt.ListFrameColor,
                  Opt.ListBackColor, Opt.ListFrameStyle);
}

void DrawEntry(int k) { DrawListEntry(BrowserEntryLook(Opt, Slot(k), k, false)); }

// The bar on entry k with the info line, or "No File(s)" on an empty page.
void DrawHighlight(int k) {
  const DirEntry& first = Page.Slots[0];
  if (Page.EntriesOnPage == 0) {
    int fore = IsDirectory(first) ? Opt.DirNameColor : Opt.BarTextColor;
    PutText(Opt.ListLeft + 1, Opt.ListTop + 1, MakeAttribute(fore, Opt.ListBackColor),
            CentreInWidth("No File(s)", GridWidth()));
    KeepRowInView(Opt.ListTop + 1);
    return;
  }
  const DirEntry& e = Slot(k);
  ShowListBar(BrowserEntryLook(Opt, e, k, true));
  if (Opt.ShowInfoLine == 0) return;
  int fore = IsDirectory(e) ? Opt.DirNameColor : Opt.BarTextColor;
  int infoFore = VideoSegment == kMonochromeSegment ? Opt.BarBackColor : fore;
  PutText(Opt.ListLeft + 1, Opt.ListTop + 1, MakeAttribute(infoFore, Opt.ListBackColor),
          CentreInWidth(BrowserInfoText(e, Browser.Directory), GridWidth()));
}

void MoveBarTo(int k) {
  DrawEntry(Page.HighlightIndex);
  Page.HighlightIndex = static_cast<uint8_t>(k);
  DrawHighlight(k);
}

void ClearSlots() {
  for (DirEntry& e : Page.Slots) e = DirEntry{};
}

void FillBrowserPage() {
  Page.EntriesOnPage = 0;
  if (Page.PageNumber == 1) FindFirst(Browser.Directory + Browser.Mask, Opt.SearchAttributes, Browser.Search);
  const int capacity = Opt.NameColumns * Opt.NameRows;
  SearchRec& search = Browser.Search;
  while (Page.EntriesOnPage < capacity && DosError == 0) {
    DirEntry& slot = Page.Slots[Page.EntriesOnPage];
    slot.EntryName = search.Name.substr(0, 12);
    slot.EntrySize = search.Size;
    slot.EntryTime = search.Time;
    slot.EntryAttr = search.Attr;
    FindNext(search);
    // "." is dropped: its slot is taken again by the next entry.
    if (slot.EntryName != ".") ++Page.EntriesOnPage;
  }
  Page.MorePages = DosError == 0;
}

void ShowPage() {
  for (int k = 1; k <= Page.EntriesOnPage; ++k) DrawEntry(k);
  bool subdirectory = Browser.Directory.size() > 3;
  Page.HighlightIndex = (Page.EntriesOnPage > 1 && subdirectory && Opt.SkipParentEntry) ? 2 : 1;
  DrawHighlight(Page.HighlightIndex);
}

void ReadBrowserPage(int n) {
  DrawBrowserFrame();
  PutText(Opt.ListLeft + 1, Opt.ListTop, MakeAttribute(Opt.DirNameColor, Opt.ListBackColor),
          "Reading Directory...");
  ClearSlots();
  if (n < Page.PageNumber) {
    Page.PageNumber = 1;
    for (int p = 1; p <= n - 1; ++p) {
      FillBrowserPage();
      ++Page.PageNumber;
    }
  }
  Page.PageNumber = static_cast<int16_t>(n);
  FillBrowserPage();
  const uint8_t frameAttr = MakeAttribute(Opt.ListFrameColor, Opt.ListBackColor);
  PutText(Opt.ListLeft + 1, Opt.ListTop, frameAttr, std::string(kTopSideCover, kDoubleLine));
  PutText(Opt.ListLeft + 1, Opt.ListTop, frameAttr, BrowserTitle(Browser.Directory, Browser.Mask, Opt.NameColumns));
  ShowPage();
  std::string help = BrowserHelpLine(Page.EntriesOnPage, Page.PageNumber, Page.MorePages);
  if (static_cast<int>(help.size()) < GridWidth() + 2) PutText(Opt.ListLeft + 1, BrowserBottom(Opt), frameAttr, help);
}

// Makes the directory text current: a drive root by itself, anything else
// without its trailing backslash; a drive letter makes that drive current.
bool EnterDirectory(std::string& directory) {
  if (directory.empty() || directory.back() != '\\') directory += '\\';
  bool root = directory.size() == 3 && directory[1] == ':';
  std::string path = root ? directory : directory.substr(0, directory.size() - 1);
  if (ChangeDir(path) != 0) return false;
  if (path.size() >= 2 && path[1] == ':') {
    char letter = path[0];
    if (letter >= 'a' && letter <= 'z') letter = static_cast<char>(letter - 'a' + 'A');
    if (!SetCurrentDrive(letter - 'A')) return false;
  }
  return true;
}

// Enter or the left button on the bar. Returns true when the browser ends
// with the entry's name as the result. A file that the caller's mask does
// not match (once a directory is entered, every file is listed) is not
// picked; nor is a directory entered that cannot be (it went away since it
// was listed, or it may not be entered). Both beep and leave the list as it
// is.
bool AcceptHighlighted(std::string& result) {
  const DirEntry& e = Slot(Page.HighlightIndex);
  if (!IsDirectory(e)) {
    if (!DosMaskMatches(Browser.CallerMask, e.EntryName)) {
      Beep();
      return false;
    }
    result = e.EntryName;
    return true;
  }
  if (ChangeDir(e.EntryName) != 0) {
    Beep();
    return false;
  }
  std::string current;
  GetDir(0, current);
  if (current.empty() || current.back() != '\\') current += '\\';
  Browser.Directory = current;
  Browser.Mask = "*.*";
  DrawBrowserFrame();
  ReadBrowserPage(1);
  result.clear();
  return false;
}

void RunKeyLoop(std::string& result) {
  for (;;) {
    const KeyCode code = ReadKeyCode();
    // A button pressed on a name chooses what it hits: the bar goes there
    // first, then the button acts as it does anywhere.
    int from = Page.HighlightIndex;
    int16_t column = 0, row = 0;
    if (ButtonCell(column, row)) {
      const int hit = BrowserEntryAtCell(Opt, Page.EntriesOnPage, column, row);
      if (hit != 0) from = hit;
    }
    int next = from;
    BrowserOutcome outcome = BrowserOutcome::Stay;
    BrowserKey(Opt, Page.EntriesOnPage, Page.PageNumber, Page.MorePages, from, code, next, outcome);
    if (next != Page.HighlightIndex) MoveBarTo(next);
    switch (outcome) {
      case BrowserOutcome::Stay:
        break;
      case BrowserOutcome::PageBack:
        ReadBrowserPage(Page.PageNumber - 1);
        break;
      case BrowserOutcome::PageOn:
        ReadBrowserPage(Page.PageNumber + 1);
        break;
      case BrowserOutcome::Accepted:
        if (AcceptHighlighted(result)) return;
        break;
      case BrowserOutcome::Escaped:
        result.assign(1, kEscResult);
        return;
    }
  }
}

}  // namespace

void InitDirBrowser() { HorizontalThreshold = 3; }

void NormaliseBrowserOptions(BrowserOptions& o) {
  const int info = InfoLines(o);
  if (info == 1 && o.NameColumns < 4) o.NameColumns = 4;
  if (o.NameColumns == 0 || o.NameColumns > 6) o.NameColumns = 6;
  if (o.NameRows == 0 || o.NameRows + info > 23) o.NameRows = static_cast<uint8_t>(23 - info);
  if (o.ListLeft == 0 || o.ListLeft > 79 - kCellWidth * o.NameColumns) {
    int left = 40 - (kCellWidth * o.NameColumns + 2) / 2;
    o.ListLeft = static_cast<uint8_t>(left < 1 ? 1 : left);
  }
  if (o.ListTop == 0 || o.ListTop > 24 - o.NameRows - info) {
    int top = (23 - o.NameRows - info) / 2;
    o.ListTop = static_cast<uint8_t>(top < 1 ? 1 : top);
  }
}

int InfoLines(const BrowserOptions& o) { return o.ShowInfoLine ? 1 : 0; }

int BrowserRight(const BrowserOptions& o) { return o.ListLeft + kCellWidth * o.NameColumns + 2; }

int BrowserBottom(const BrowserOptions& o) { return o.ListTop + o.NameRows + 1 + InfoLines(o); }

void EntryPlace(const BrowserOptions& o, int k, int& column, int& row) {
  int slotColumn = (k - 1) % o.NameColumns + 1;
  int slotRow = (k - 1) / o.NameColumns + 1;
  column = o.ListLeft + 1 + kCellWidth * (slotColumn - 1);
  row = o.ListTop + slotRow + InfoLines(o);
}

void MoveHighlight(KeyCode code, int c, int rows, int n, int& k, bool& moved) {
  moved = true;
  switch (code) {
    case KeyUp:
      if (k > c) {
        k -= c;
      } else {
        // The lowest entry of the column to the left; from the first column
        // the lowest of the last column (or the last entry).
        int d = k == 1 ? rows * c : (k - 1) + c * (rows - 1);
        while (d > n) d -= c;
        if (d <= 0) d = n;
        k = d;
      }
      return;
    case MouseUp:
      if (k > c) k -= c; else moved = false;
      return;
    case KeyDown:
      if (k + c <= n) {
        k += c;
      } else {
        // The top of the column to the right; from the last column entry 1.
        int d = k % c == 0 ? 1 : (k - 1) % c + 2;
        if (d > n) d = 1;
        k = d;
      }
      return;
    case MouseDown:
      if (k + c <= n) k += c; else moved = false;
      return;
    case KeyLeft:
      k = k == 1 ? n : k - 1;
      return;
    case MouseLeft:
      if ((k - 1) % c == 0) moved = false; else --k;
      return;
    case KeyRight:
      k = k == n ? 1 : k + 1;
      return;
    case MouseRight:
      if (k % c != 0 && k < n) ++k; else moved = false;
      return;
    default:
      moved = false;
      return;
  }
}

std::string BrowserTitle(const std::string& directory, const std::string& mask, int columns) {
  const int limit = kCellWidth * columns + 2;
  if (static_cast<int>(directory.size() + 1 + mask.size()) >= limit) return " " + mask + " ";
  std::string title = " Directory " + directory + mask + " ";
  // The long form stops before the frame's top-right corner.
  const size_t inside = static_cast<size_t>(kCellWidth * columns + 1);
  if (title.size() > inside) title.resize(inside);
  return title;
}

std::string BrowserHelpLine(int entries, int16_t page, bool morePages) {
  std::string help = " Esc-enter new file";
  if (entries > 0) help += std::string("  ") + kEnterPicture + " to select ";
  if (page > 1) help += "  PgUp ";
  if (morePages) help += "  PgDn ";
  return help;
}

std::string BrowserInfoText(const DirEntry& e, const std::string& directory) {
  if (!IsDirectory(e)) {
    DateTime t;
    UnpackTime(e.EntryTime, t);
    std::string year = std::to_string(t.Year % 100);
    if (year.size() < 2) year = "0" + year;
    return e.EntryName + "  " + std::to_string(e.EntrySize) + "  " + std::to_string(t.Month) + "-" +
           std::to_string(t.Day) + "-" + year + "  " + std::to_string(t.Hour) + ":" +
           std::to_string(t.Min);
  }
  if (e.EntryName == "..") {
    std::string parent = directory;
    if (!parent.empty() && parent.back() == '\\') parent.pop_back();
    size_t cut = parent.find_last_of('\\');
    parent = cut == std::string::npos ? std::string() : parent.substr(0, cut);
    if (parent.size() <= 2) parent += '\\';
    return "Directory " + parent;
  }
  return "Directory " + directory + e.EntryName;
}

std::string CentreInWidth(const std::string& text, int width) {
  const int length = static_cast<int>(text.size());
  if (length > width) return text.substr(static_cast<size_t>((length - width) / 2), static_cast<size_t>(width));
  int left = (width - length) / 2;
  return std::string(static_cast<size_t>(left), ' ') + text +
         std::string(static_cast<size_t>(width - length - left), ' ');
}

int BrowserEntryAtCell(const BrowserOptions& o, int entries, int column, int row) {
  for (int k = 1; k <= entries; ++k) {
    int c = 0, r = 0;
    EntryPlace(o, k, c, r);
    if (row == r && column >= c && column < c + kCellWidth) return k;
  }
  return 0;
}

ListEntryLook BrowserEntryLook(const BrowserOptions& o, const DirEntry& e, int k, bool bar) {
  ListEntryLook look;
  EntryPlace(o, k, look.FirstColumn, look.Row);
  const bool directory = IsDirectory(e);
  std::string text;
  uint8_t attr = 0;
  if (bar) {
    text = PadTo(std::string(1, kRightTriangle) + e.EntryName, kCellWidth) + kLeftTriangle;
    attr = MakeAttribute(directory ? o.DirNameColor : o.BarTextColor, o.BarBackColor);
  } else {
    text.assign(1, ' ');
    text += PadTo(e.EntryName, kCellWidth);
    attr = MakeAttribute(directory ? o.DirNameColor : o.FileNameColor, o.ListBackColor);
  }
  look.Runs[0] = ListRun{look.FirstColumn, text, attr};
  look.RunCount = 1;
  return look;
}

void BrowserKey(const BrowserOptions& o, int entries, int16_t page, bool morePages, int k, KeyCode code,
                int& next, BrowserOutcome& outcome) {
  next = k;
  outcome = BrowserOutcome::Stay;
  if (entries == 0) {
    outcome = BrowserOutcome::Escaped;
    return;
  }
  switch (code) {
    case KeyPgUp:
      if (page > 1) outcome = BrowserOutcome::PageBack;
      return;
    case KeyPgDn:
      if (morePages) outcome = BrowserOutcome::PageOn;
      return;
    case KeyEnter:
    case MouseLeftButton:
      outcome = BrowserOutcome::Accepted;
      return;
    case KeyEsc:
    case MouseRightButton:
      if (o.AllowEscape) outcome = BrowserOutcome::Escaped;
      return;
    default: {
      bool moved = false;
      MoveHighlight(code, o.NameColumns, o.NameRows, entries, next, moved);
      return;
    }
  }
}

void BrowseDirectory(std::string& result, std::string& directory, const std::string& mask,
                     const BrowserOptions& options) {
  Browser = BrowserState{};
  Browser.Mask = mask;
  Browser.CallerMask = mask;
  Opt = options;
  result.clear();
  if (!EnterDirectory(directory)) return;
  if (MemAvail() < kBrowserSlots * kBrowserSlotBytes) return;
  Page.Slots.assign(kBrowserSlots, DirEntry{});
  Browser.Directory = directory;
  NormaliseBrowserOptions(Opt);
  DrawBrowserFrame();
  Page.PageNumber = 1;
  ReadBrowserPage(1);
  RunKeyLoop(result);
  LeaveListBar();
  directory = Browser.Directory;
  Page.Slots.clear();
  Page.Slots.shrink_to_fit();
}
