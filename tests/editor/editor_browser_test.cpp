// The directory browser on the headless console: the option normalisation
// and the geometry, the bar's moves for every key and mouse code on full
// and partial pages, the info line, the title and help line, and whole
// browses of real directories (paging, entering and leaving directories,
// picking, leaving).
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/time.h>
#include <unistd.h>

#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>

#include "common/keymouse.h"
#include "common/screen.h"
#include "editor/dirbrowser.h"
#include "platform/console.h"
#include "support/headless.h"
#include "platform/crt.h"
#include "platform/dos.h"
#include "platform/video.h"
#include "support/home_fixture.h"

namespace fs = std::filesystem;

namespace {

// The options the editor passes, with its default colours.
BrowserOptions EditorOptions() {
  BrowserOptions o;
  o.ListLeft = 7;
  o.ListTop = 10;
  o.NameColumns = 5;
  o.NameRows = 7;
  o.ShowInfoLine = 1;
  o.SkipParentEntry = 1;
  o.SearchAttributes = 0x3F;
  o.ListFrameStyle = 4;
  o.ListFrameColor = 14;
  o.ListBackColor = 1;
  o.FileNameColor = 14;
  o.DirNameColor = 14;
  o.BarTextColor = 15;
  o.BarBackColor = 4;
  o.AllowEscape = 1;
  return o;
}

// ---- normalisation and geometry -------------------------------------------

struct NormCase {
  const char* what;
  uint8_t left, top, columns, rows, info;
  uint8_t want_left, want_top, want_columns, want_rows;
};

TEST(BrowserOptions, NormalisationFillsInBadFields) {
  const NormCase cases[] = {
      {"the editor's options stay", 7, 10, 5, 7, 1, 7, 10, 5, 7},
      {"an info line needs four columns", 7, 10, 2, 7, 1, 7, 10, 4, 7},
      {"without info line one column is fine", 7, 10, 1, 7, 0, 7, 10, 1, 7},
      {"no columns: six", 1, 1, 0, 5, 0, 1, 1, 6, 5},
      {"seven columns: six", 1, 1, 7, 5, 0, 1, 1, 6, 5},
      {"no rows: 23 less the info line", 1, 1, 5, 0, 1, 1, 1, 5, 22},
      {"too many rows with the info line", 1, 1, 5, 23, 1, 1, 1, 5, 22},
      {"23 rows without info line", 1, 1, 5, 23, 0, 1, 1, 5, 23},
      {"left 0 is centred", 0, 10, 5, 7, 1, 7, 10, 5, 7},
      {"left beyond 79 - 13 x columns is centred", 15, 10, 5, 7, 1, 7, 10, 5, 7},
      {"left exactly 79 - 13 x columns stays", 14, 10, 5, 7, 1, 14, 10, 5, 7},
      {"six columns centre at least at 1", 0, 10, 6, 7, 1, 1, 10, 6, 7},
      {"top 0 is centred", 7, 0, 5, 7, 1, 7, 7, 5, 7},
      {"top too low is centred", 7, 17, 5, 7, 1, 7, 7, 5, 7},
      {"top at its bound stays", 7, 16, 5, 7, 1, 7, 16, 5, 7},
      {"a centred top is at least 1", 7, 0, 5, 22, 1, 7, 1, 5, 22},
  };
  for (const NormCase& c : cases) {
    BrowserOptions o = EditorOptions();
    o.ListLeft = c.left;
    o.ListTop = c.top;
    o.NameColumns = c.columns;
    o.NameRows = c.rows;
    o.ShowInfoLine = c.info;
    NormaliseBrowserOptions(o);
    EXPECT_EQ(o.ListLeft, c.want_left) << c.what;
    EXPECT_EQ(o.ListTop, c.want_top) << c.what;
    EXPECT_EQ(o.NameColumns, c.want_columns) << c.what;
    EXPECT_EQ(o.NameRows, c.want_rows) << c.what;
  }
}

TEST(BrowserOptions, EditorGeometry) {
  BrowserOptions o = EditorOptions();
  NormaliseBrowserOptions(o);
  EXPECT_EQ(BrowserRight(o), 74);
  EXPECT_EQ(BrowserBottom(o), 19);
  struct Place {
    int k, column, row;
  } places[] = {{1, 8, 12}, {2, 21, 12}, {5, 60, 12}, {6, 8, 13}, {35, 60, 18}, {33, 34, 18}};
  for (const Place& p : places) {
    int column = 0, row = 0;
    EntryPlace(o, p.k, column, row);
    EXPECT_EQ(column, p.column) << "entry " << p.k;
    EXPECT_EQ(row, p.row) << "entry " << p.k;
  }
  o.ShowInfoLine = 0;
  EXPECT_EQ(BrowserBottom(o), 18);
  int column = 0, row = 0;
  EntryPlace(o, 1, column, row);
  EXPECT_EQ(row, 11) << "without info line the names start right below the top";
}

TEST(BrowserStartUp, SetsTheHorizontalThresholdToThree) {
  UseHeadless();
  KeyMouseProgram = KeyMouseUser::Editor;
  InitKeyMouse();
  EXPECT_EQ(HorizontalThreshold, 1);
  InitDirBrowser();
  EXPECT_EQ(HorizontalThreshold, 3);
  EXPECT_EQ(VerticalThreshold, 1);
  // Also without a mouse.
  HeadlessConfig cfg;
  cfg.mouse = false;
  UseHeadless(cfg);
  HorizontalThreshold = 0;
  InitKeyMouse();
  InitDirBrowser();
  EXPECT_EQ(HorizontalThreshold, 3);
}

// ---- the bar's moves --------------------------------------------------------

struct MoveCase {
  const char* what;
  KeyCode code;
  int entries, from, to;
  bool moved;
};

TEST(BrowserMoves, KeysAndMouseCodesOnFullAndPartialPages) {
  // Five columns, seven rows: a full page holds 35.
  const MoveCase cases[] = {
      {"Up in a lower row", KeyUp, 35, 12, 7, true},
      {"Up on 1 of a full page", KeyUp, 35, 1, 35, true},
      {"Up on 3 of a full page", KeyUp, 35, 3, 32, true},
      {"Up on 3 of 20", KeyUp, 20, 3, 17, true},
      {"Up on 1 of 3", KeyUp, 3, 1, 3, true},
      {"Up on 1 of 20", KeyUp, 20, 1, 20, true},
      {"Up on 1 of 22: last column empty below row 4", KeyUp, 22, 1, 20, true},
      {"Up on 1 of 1", KeyUp, 1, 1, 1, true},
      {"MouseUp in a lower row", MouseUp, 35, 12, 7, true},
      {"MouseUp in the top row", MouseUp, 35, 3, 3, false},
      {"Down in an upper row", KeyDown, 35, 7, 12, true},
      {"Down on 35", KeyDown, 35, 35, 1, true},
      {"Down on 32 of a full page", KeyDown, 35, 32, 3, true},
      {"Down on 18 of 20", KeyDown, 20, 18, 4, true},
      {"Down on 3 of 3", KeyDown, 3, 3, 1, true},
      {"Down on 2 of 2: column 3 is empty", KeyDown, 2, 2, 1, true},
      {"MouseDown in an upper row", MouseDown, 35, 7, 12, true},
      {"MouseDown in the bottom row", MouseDown, 35, 32, 32, false},
      {"MouseDown with nothing below", MouseDown, 20, 18, 18, false},
      {"Left on 1", KeyLeft, 35, 1, 35, true},
      {"Left on 1 of 7", KeyLeft, 7, 1, 7, true},
      {"Left on 6", KeyLeft, 35, 6, 5, true},
      {"MouseLeft on 6: first column", MouseLeft, 35, 6, 6, false},
      {"MouseLeft on 7", MouseLeft, 35, 7, 6, true},
      {"Right on the last", KeyRight, 20, 20, 1, true},
      {"Right on 5", KeyRight, 35, 5, 6, true},
      {"MouseRight on 5: last column", MouseRight, 35, 5, 5, false},
      {"MouseRight on the last entry", MouseRight, 18, 18, 18, false},
      {"MouseRight on 17", MouseRight, 18, 17, 18, true},
      {"another code", KeyHome, 35, 9, 9, false},
      {"a letter", 'a', 35, 9, 9, false},
  };
  for (const MoveCase& c : cases) {
    int k = c.from;
    bool moved = !c.moved;
    MoveHighlight(c.code, 5, 7, c.entries, k, moved);
    EXPECT_EQ(k, c.to) << c.what;
    EXPECT_EQ(moved, c.moved) << c.what;
  }
}

struct KeyCase {
  const char* what;
  KeyCode code;
  int entries;
  int16_t page;
  bool more, allowEscape;
  int from, to;
  BrowserOutcome outcome;
};

TEST(BrowserKey, OutcomesOfEachKindOfCode) {
  const KeyCase cases[] = {
      {"any key on an empty page", 'x', 0, 1, false, true, 1, 1, BrowserOutcome::Escaped},
      {"Enter on an empty page", KeyEnter, 0, 1, false, false, 1, 1, BrowserOutcome::Escaped},
      {"PgUp on page 1", KeyPgUp, 35, 1, true, true, 4, 4, BrowserOutcome::Stay},
      {"PgUp on page 2", KeyPgUp, 35, 2, true, true, 4, 4, BrowserOutcome::PageBack},
      {"PgDn with more pages", KeyPgDn, 35, 1, true, true, 4, 4, BrowserOutcome::PageOn},
      {"PgDn on the last page", KeyPgDn, 5, 2, false, true, 4, 4, BrowserOutcome::Stay},
      {"Enter", KeyEnter, 35, 1, false, true, 9, 9, BrowserOutcome::Accepted},
      {"the left button", MouseLeftButton, 35, 1, false, true, 9, 9, BrowserOutcome::Accepted},
      {"Esc", KeyEsc, 35, 1, false, true, 9, 9, BrowserOutcome::Escaped},
      {"the right button", MouseRightButton, 35, 1, false, true, 9, 9, BrowserOutcome::Escaped},
      {"Esc where not allowed", KeyEsc, 35, 1, false, false, 9, 9, BrowserOutcome::Stay},
      {"the right button where not allowed", MouseRightButton, 35, 1, false, false, 9, 9,
       BrowserOutcome::Stay},
      {"Up on 1 of a full page", KeyUp, 35, 1, false, true, 1, 35, BrowserOutcome::Stay},
      {"MouseRight on 5", MouseRight, 35, 1, false, true, 5, 5, BrowserOutcome::Stay},
      {"a letter", 'a', 35, 1, false, true, 9, 9, BrowserOutcome::Stay},
  };
  for (const KeyCase& c : cases) {
    BrowserOptions o = EditorOptions();
    o.AllowEscape = c.allowEscape ? 1 : 0;
    NormaliseBrowserOptions(o);
    int next = -1;
    BrowserOutcome outcome = BrowserOutcome::Stay;
    BrowserKey(o, c.entries, c.page, c.more, c.from, c.code, next, outcome);
    EXPECT_EQ(next, c.to) << c.what;
    EXPECT_EQ(outcome, c.outcome) << c.what;
  }
}

// A name's cell is the 13 cells from its place; the triangle of the bar's
// fourteenth cell belongs to the next name.
TEST(BrowserEntryAtCell, TheCellsOfEachName) {
  BrowserOptions o = EditorOptions();
  NormaliseBrowserOptions(o);
  const struct {
    int entries, col, row, entry;
  } cases[] = {{35, 8, 12, 1},  {35, 20, 12, 1}, {35, 21, 12, 2}, {35, 72, 12, 5}, {35, 73, 12, 0},
               {35, 7, 12, 0},  {35, 8, 11, 0},  {35, 60, 18, 35}, {35, 8, 19, 0}, {20, 8, 15, 16},
               {20, 21, 16, 0}, {0, 8, 12, 0}};
  for (const auto& c : cases)
    EXPECT_EQ(BrowserEntryAtCell(o, c.entries, c.col, c.row), c.entry)
        << c.entries << " entries, " << c.col << "," << c.row;
}

// ---- texts ------------------------------------------------------------------

int32_t Packed(int y, int mo, int d, int h, int mi) {
  DateTime t;
  t.Year = static_cast<uint16_t>(y);
  t.Month = static_cast<uint16_t>(mo);
  t.Day = static_cast<uint16_t>(d);
  t.Hour = static_cast<uint16_t>(h);
  t.Min = static_cast<uint16_t>(mi);
  int32_t p = 0;
  PackTime(t, p);
  return p;
}

TEST(BrowserTexts, InfoLineForFilesAndDirectories) {
  struct Case {
    const char* what;
    DirEntry e;
    const char* dir;
    const char* want;
  } cases[] = {
      {"a file", {"MENU.ZEB", 987, Packed(1993, 3, 7, 14, 5), 0x20}, "C:\\ZEB\\", "MENU.ZEB  987  3-7-93  14:5"},
      {"year 2005 keeps its 0", {"A.ZEB", 0, Packed(2005, 12, 31, 0, 0), 0x20}, "C:\\", "A.ZEB  0  12-31-05  0:0"},
      {"1980", {"OLD", 1, Packed(1980, 1, 1, 0, 0), 0x21}, "C:\\", "OLD  1  1-1-80  0:0"},
      {"the parent of a second level", {"..", 0, 0, 0x10}, "C:\\ZEB\\SUB\\", "Directory C:\\ZEB"},
      {"the parent of a first level", {"..", 0, 0, 0x10}, "C:\\ZEB\\", "Directory C:\\"},
      {"another directory", {"GAMES", 0, 0, 0x10}, "C:\\ZEB\\", "Directory C:\\ZEB\\GAMES"},
  };
  for (const auto& c : cases) EXPECT_EQ(BrowserInfoText(c.e, c.dir), c.want) << c.what;
}

TEST(BrowserTexts, CentringAndCutting) {
  struct Case {
    const char* text;
    int width;
    const char* want;
  } cases[] = {
      {"ab", 6, "  ab  "},
      {"abc", 6, " abc  "},  // the odd blank to the right
      {"abcdef", 6, "abcdef"},
      {"abcdefgh", 6, "bcdefg"},   // one lost on the left, one on the right
      {"abcdefghi", 6, "bcdefg"},  // (9-6) div 2 = 1 on the left, 2 on the right
      {"", 3, "   "},
  };
  for (const auto& c : cases) EXPECT_EQ(CentreInWidth(c.text, c.width), c.want) << c.text;
}

TEST(BrowserTexts, TitleLongAndShort) {
  EXPECT_EQ(BrowserTitle("C:\\ZEB\\", "*.ZEB", 5), " Directory C:\\ZEB\\*.ZEB ");
  // 61 + 1 + 5 = 67 = 13 x 5 + 2: the short form.
  const std::string long_dir = "C:\\" + std::string(57, 'D') + "\\";
  ASSERT_EQ(long_dir.size(), 61u);
  EXPECT_EQ(BrowserTitle(long_dir, "*.ZEB", 5), " *.ZEB ");
  // One shorter: the long form, which stops before the top-right corner
  // (66 characters from the column after the left side).
  const std::string dir60 = long_dir.substr(1);
  std::string title = BrowserTitle(dir60, "*.ZEB", 5);
  EXPECT_EQ(title.size(), 66u);
  EXPECT_EQ(title.substr(0, 14), " Directory :\\D");
}

TEST(BrowserTexts, HelpLineParts) {
  const std::string select = std::string("  \x11\xD9 to select ");
  EXPECT_EQ(BrowserHelpLine(0, 1, false), " Esc-enter new file");
  EXPECT_EQ(BrowserHelpLine(3, 1, false), " Esc-enter new file" + select);
  EXPECT_EQ(BrowserHelpLine(35, 1, true), " Esc-enter new file" + select + "  PgDn ");
  EXPECT_EQ(BrowserHelpLine(5, 2, false), " Esc-enter new file" + select + "  PgUp ");
  EXPECT_EQ(BrowserHelpLine(35, 3, true), " Esc-enter new file" + select + "  PgUp   PgDn ");
}

// ---- whole browses ----------------------------------------------------------

constexpr uint8_t kNormal = 0x1E;  // yellow on blue
constexpr uint8_t kBarFile = 0x4F;
constexpr uint8_t kBarDir = 0x4E;

// A home of its own as drive D:, the browser's unit started as the editor
// starts it.
class Browse : public zebtest::HomeFixture {
 protected:
  Browse() : HomeFixture(zebtest::kHomeIsDriveD) {}
  void SetUp() override {
    HomeFixture::SetUp();
    KeyMouseProgram = KeyMouseUser::Editor;
    InitKeyMouse();
    InitDirBrowser();
  }
  // n files MENU01.ZEB.. (and what else is asked) in a folder of the home.
  void MakeFiles(const std::string& dir, int n, const std::string& ext = ".ZEB") {
    fs::create_directories(dir);
    for (int i = 1; i <= n; ++i) {
      char name[16];
      std::snprintf(name, sizeof name, "MENU%02d", i);
      zebtest::WriteFile(dir + "/" + name + ext, std::string(static_cast<size_t>(i), 'x'));
    }
  }
  std::string Current() {
    std::string d;
    GetDir(0, d);
    return d;
  }
  // The name shown in cell k of the editor's grid (without its lead).
  static std::string MenuName(int i) {
    char name[16];
    std::snprintf(name, sizeof name, "MENU%02d.ZEB", i);
    return name;
  }
  std::string CellName(int k) { return ScreenText(9 + 13 * ((k - 1) % 5), 12 + (k - 1) / 5, 12); }
  int BarEntry() {
    for (int k = 1; k <= 35; ++k)
      if (ScreenChar(8 + 13 * ((k - 1) % 5), 12 + (k - 1) / 5) == 0x10) return k;
    return 0;
  }
  // The file's change time, in local time.
  void SetLocalTime(const std::string& path, int y, int mo, int d, int h, int mi) {
    std::tm tm{};
    tm.tm_year = y - 1900;
    tm.tm_mon = mo - 1;
    tm.tm_mday = d;
    tm.tm_hour = h;
    tm.tm_min = mi;
    tm.tm_isdst = -1;
    timeval tv[2] = {{std::mktime(&tm), 0}, {std::mktime(&tm), 0}};
    ASSERT_EQ(utimes(path.c_str(), tv), 0);
  }
  std::string HelpLine() { return ScreenText(8, 19, 66); }
  std::string Pad(const std::string& s, size_t n) { return s + std::string(n - s.size(), ' '); }
};

// Forty menu files: page 1 holds 35 and offers PgDn; PgDn shows the other
// five and offers PgUp; PgUp reads page 1 again; Esc leaves.
TEST_F(Browse, FortyFilesPageDownAndUp) {
  MakeFiles(root, 40);
  backend->AddExtended(ScanPgDn);
  backend->AddExtended(ScanPgUp);
  backend->AddKeys("\x1b");
  std::string result, dir = "D:\\";
  BrowseDirectory(result, dir, "*.ZEB", EditorOptions());
  EXPECT_EQ(result, "\x1b");
  EXPECT_EQ(dir, "D:\\");
  // After PgUp: page 1 again.
  EXPECT_EQ(CellName(1), "MENU01.ZEB  ");
  EXPECT_EQ(CellName(35), "MENU35.ZEB  ");
  EXPECT_EQ(HelpLine().substr(0, 41), " Esc-enter new file  \x11\xD9 to select   PgDn ");
  EXPECT_EQ(BarEntry(), 1) << "the root lists no parent entry";
  EXPECT_EQ(DosError, 0) << "the page filled before the listing ended";
}

TEST_F(Browse, SecondPageHoldsTheRest) {
  MakeFiles(root, 40);
  backend->AddExtended(ScanPgDn);
  backend->AddKeys("\x1b");
  std::string result, dir = "D:\\";
  BrowseDirectory(result, dir, "*.ZEB", EditorOptions());
  EXPECT_EQ(result, "\x1b");
  for (int k = 1; k <= 5; ++k) EXPECT_EQ(CellName(k), Pad("MENU" + std::to_string(35 + k) + ".ZEB", 12));
  EXPECT_EQ(CellName(6), std::string(12, ' '));
  EXPECT_EQ(HelpLine().substr(0, 41), " Esc-enter new file  \x11\xD9 to select   PgUp ");
  EXPECT_EQ(HelpLine().find("PgDn"), std::string::npos);
  EXPECT_EQ(DosError, 18) << "the listing ran to its end";
  // PgDn on the last page does nothing; the frame is whole.
  EXPECT_EQ(ScreenChar(7, 10), 0xD5);
  EXPECT_EQ(ScreenChar(74, 19), 0xBE);
}

struct CountCase {
  int files;
  int on_page_2;  // 0: there is no page 2
};

TEST_F(Browse, PageCountsAtTheEdges) {
  const CountCase cases[] = {{35, 0}, {36, 1}, {70, 35}, {3, 0}};
  for (const CountCase& c : cases) {
    fs::remove_all(root + "/L");
    MakeFiles(root + "/L", c.files);
    UseHeadless();
    HeadlessBackend& b = *static_cast<HeadlessBackend*>(CurrentBackend());
    b.AddExtended(ScanPgDn);
    b.AddKeys("\x1b");
    std::string result, dir = "D:\\L";
    BrowseDirectory(result, dir, "*.ZEB", EditorOptions());
    EXPECT_EQ(dir, "D:\\L\\") << "the backslash is appended for the caller";
    bool on_second = c.on_page_2 > 0;
    if (on_second) {
      EXPECT_EQ(CellName(c.on_page_2), Pad("MENU" + std::to_string(35 + c.on_page_2) + ".ZEB", 12))
          << c.files;
      if (c.on_page_2 < 35) {
        EXPECT_EQ(CellName(c.on_page_2 + 1), std::string(12, ' ')) << c.files;
      }
    } else {
      EXPECT_EQ(CellName(std::min(c.files, 35)), Pad(MenuName(std::min(c.files, 35)), 12))
          << c.files << ": PgDn did nothing";
      EXPECT_EQ(HelpLine().find("PgDn"), std::string::npos) << c.files;
    }
    ASSERT_EQ(chdir(root.c_str()), 0);
    ResetDosState();
  }
}

// PgUp on page 3 reads pages 1 and 2 again and shows page 2 with the bar on
// its first entry.
TEST_F(Browse, PageUpFromPageThreeShowsPageTwo) {
  MakeFiles(root, 80);
  backend->AddExtended(ScanPgDn);
  backend->AddExtended(ScanPgDn);
  backend->AddKeys("\x1b");
  std::string result, dir = "D:\\";
  BrowseDirectory(result, dir, "*.ZEB", EditorOptions());
  EXPECT_EQ(CellName(1), "MENU71.ZEB  ");
  EXPECT_EQ(CellName(11), std::string(12, ' '));

  UseHeadless();
  HeadlessBackend& b = *static_cast<HeadlessBackend*>(CurrentBackend());
  b.AddExtended(ScanPgDn);
  b.AddExtended(ScanPgDn);
  b.AddExtended(ScanRight);
  b.AddExtended(ScanPgUp);
  b.AddKeys("\x1b");
  BrowseDirectory(result, dir, "*.ZEB", EditorOptions());
  EXPECT_EQ(CellName(1), "MENU36.ZEB  ");
  EXPECT_EQ(CellName(35), "MENU70.ZEB  ");
  EXPECT_EQ(BarEntry(), 1);
  EXPECT_EQ(HelpLine().substr(0, 48), " Esc-enter new file  \x11\xD9 to select   PgUp   PgDn ");
}

// The bar, the entries and the info line in their colours; the title.
TEST_F(Browse, DrawsTitleEntriesBarAndInfoLine) {
  MakeFiles(root, 3);
  SetLocalTime(root + "/MENU02.ZEB", 1993, 3, 7, 14, 5);
  backend->AddExtended(ScanRight);
  backend->AddKeys("\x1b");
  std::string result, dir = "D:\\";
  BrowseDirectory(result, dir, "*.ZEB", EditorOptions());
  EXPECT_EQ(ScreenText(8, 10, 23), " Directory D:\\*.ZEB \xCD\xCD\xCD");
  EXPECT_EQ(ScreenAttr(8, 10), kNormal);
  // Entry 1 normal, entry 2 under the bar.
  // Its fourteenth cell is the first of entry 2, where the bar begins.
  EXPECT_EQ(ScreenText(8, 12, 13), " MENU01.ZEB  ");
  for (int x = 8; x < 21; ++x) EXPECT_EQ(ScreenAttr(x, 12), kNormal) << x;
  EXPECT_EQ(ScreenText(21, 12, 14), "\x10MENU02.ZEB  \x11");
  for (int x = 21; x < 35; ++x) EXPECT_EQ(ScreenAttr(x, 12), kBarFile) << x;
  EXPECT_EQ(ScreenText(34, 12, 14), "\x11MENU03.ZEB   ");
  // The info line, centred in 65 characters, in the bar's text colour.
  // 27 characters in 65: 19 blanks on each side.
  const std::string text = "MENU02.ZEB  2  3-7-93  14:5";
  EXPECT_EQ(ScreenText(8, 11, 65), std::string(19, ' ') + text + std::string(19, ' '));
  EXPECT_EQ(ScreenAttr(8, 11), 0x1F);
  // The frame: style 4 from (7,10) to (74,19), blank inside.
  EXPECT_EQ(ScreenChar(7, 10), 0xD5);
  EXPECT_EQ(ScreenChar(74, 10), 0xB8);
  EXPECT_EQ(ScreenChar(7, 19), 0xD4);
  EXPECT_EQ(ScreenChar(74, 15), 0xB3);
  EXPECT_EQ(ScreenText(8, 18, 66), std::string(66, ' '));
}

TEST_F(Browse, MonochromeInfoLineUsesTheBarBackground) {
  MakeFiles(root, 2);
  HeadlessConfig cfg;
  cfg.video_mode = 7;
  cfg.adapter = Adapter::Monochrome;
  HeadlessBackend& b = UseHeadless(cfg);
  InitScreen();
  ASSERT_EQ(VideoSegment, 0xB000);
  b.AddKeys("\x1b");
  std::string result, dir = "D:\\";
  BrowseDirectory(result, dir, "*.ZEB", EditorOptions());
  const std::string info = ScreenText(8, 11, 65);
  size_t at = info.find("MENU01.ZEB");
  ASSERT_NE(at, std::string::npos) << info;
  EXPECT_EQ(ScreenAttr(8 + static_cast<int>(at), 11), 0x14) << "red on blue";
}

// In a subdirectory ".." comes first and the bar starts on entry 2; Enter on
// ".." lists the parent with "*.*", and the caller's text follows.
TEST_F(Browse, SubdirectoryEnteredAndLeftWithParentEntry) {
  MakeFiles(root + "/ZEB/SUB", 2);
  MakeFiles(root + "/ZEB", 1, ".TXT");
  backend->AddExtended(ScanLeft);  // from entry 2 to ".."
  backend->AddKeys("\r");          // up to D:\ZEB
  backend->AddKeys("\x1b");
  std::string result, dir = "D:\\ZEB\\SUB";
  BrowseDirectory(result, dir, "*.*", EditorOptions());
  EXPECT_EQ(result, "\x1b");
  EXPECT_EQ(dir, "D:\\ZEB\\");
  EXPECT_EQ(Current(), "D:\\ZEB");
  EXPECT_EQ(ScreenText(8, 10, 23), " Directory D:\\ZEB\\*.* \xCD");
  EXPECT_EQ(CellName(1), "..          ");
  EXPECT_EQ(CellName(2), "MENU01.TXT  ") << "all files now, not only menu files";
  EXPECT_EQ(CellName(3), "SUB         ");
  EXPECT_EQ(BarEntry(), 2);
}

TEST_F(Browse, ParentEntryInfoAndDirectoryColours) {
  MakeFiles(root + "/ZEB/SUB", 1);
  backend->AddExtended(ScanLeft);
  backend->AddKeys("\x1b");
  std::string result, dir = "D:\\ZEB\\SUB\\";
  BrowseDirectory(result, dir, "*.*", EditorOptions());
  EXPECT_EQ(BarEntry(), 1);
  std::string info = ScreenText(8, 11, 65);
  EXPECT_EQ(info, CentreInWidth("Directory D:\\ZEB", 65));
  EXPECT_EQ(ScreenAttr(8, 12), kBarDir) << "a directory keeps its own colour under the bar";
}

// A file picked with Enter: its bare name, and its directory stays current.
TEST_F(Browse, EnterOnAFileReturnsItsNameInItsDirectory) {
  MakeFiles(root + "/ZEB/SUB", 3);
  backend->AddExtended(ScanRight);  // .., MENU01 (bar), MENU02
  backend->AddKeys("\r");
  std::string result, dir = "D:\\ZEB\\SUB";
  BrowseDirectory(result, dir, "*.*", EditorOptions());
  EXPECT_EQ(result, "MENU02.ZEB");
  EXPECT_EQ(dir, "D:\\ZEB\\SUB\\");
  EXPECT_EQ(Current(), "D:\\ZEB\\SUB");
}

// A directory whose name matches the mask is listed with the files; once
// it is entered, everything is listed.
TEST_F(Browse, PickAFileAfterEnteringASubdirectory) {
  MakeFiles(root + "/ZEB/SUB.ZEB", 3);
  MakeFiles(root + "/ZEB", 1);
  zebtest::WriteFile(root + "/ZEB/NOTE.TXT", "not listed");
  backend->AddKeys("\r");          // MENU01.ZEB, SUB.ZEB: the bar starts on 2
  backend->AddExtended(ScanDown);  // entries: .. MENU01 MENU02 MENU03; bar on 2
  backend->AddExtended(ScanRight);
  backend->AddKeys("\r");
  std::string result, dir = "D:\\ZEB";
  BrowseDirectory(result, dir, "*.ZEB", EditorOptions());
  // Down on 2 of 4 entries goes to the top of column 3: entry 3.
  // Right then goes to entry 4.
  EXPECT_EQ(result, "MENU03.ZEB");
  EXPECT_EQ(dir, "D:\\ZEB\\SUB.ZEB\\");
  EXPECT_EQ(Current(), "D:\\ZEB\\SUB.ZEB");
}

TEST_F(Browse, EscWithoutAllowEscapeDoesNothing) {
  MakeFiles(root, 2);
  backend->AddKeys("\x1b");
  backend->AddKeys("\r");
  BrowserOptions o = EditorOptions();
  o.AllowEscape = 0;
  std::string result, dir = "D:\\";
  BrowseDirectory(result, dir, "*.ZEB", o);
  EXPECT_EQ(result, "MENU01.ZEB");
  EXPECT_EQ(HelpLine().substr(0, 19), " Esc-enter new file");
}

TEST_F(Browse, EmptyPageShowsNoFilesAndAnyKeyLeaves) {
  fs::create_directories(root + "/EMPTY");
  backend->AddKeys("x");
  std::string result, dir = "D:\\";
  BrowseDirectory(result, dir, "*.ZEB", EditorOptions());
  EXPECT_EQ(result, "\x1b");
  EXPECT_EQ(ScreenText(8, 11, 65), CentreInWidth("No File(s)", 65));
  EXPECT_EQ(ScreenAttr(36, 11), 0x1F) << "in the bar's text colour on the list's background";
  EXPECT_EQ(HelpLine().substr(0, 21), " Esc-enter new file\xCD\xCD");
}

TEST_F(Browse, UnreachableDirectoryGivesAnEmptyResultAndDrawsNothing) {
  ClrScr();
  std::string result = "x", dir = "D:\\NOWHERE";
  BrowseDirectory(result, dir, "*.ZEB", EditorOptions());
  EXPECT_EQ(result, "");
  for (int row = 1; row <= 25; ++row) EXPECT_EQ(ScreenRow(row), std::string(80, ' ')) << row;
  EXPECT_EQ(Current(), "D:\\");
}

// Once a directory is entered every file is listed, but only a file that
// the caller's mask matches is picked: Enter on another one (the launch
// batch file, the settings) beeps (220 Hz, 200 ms) and the list stays as it
// was.
TEST_F(Browse, AFileOutsideTheMaskBeepsAndStays) {
  MakeFiles(root, 1);
  MakeFiles(root + "/ZEB.ZEB", 1);
  zebtest::WriteFile(root + "/ZEB.ZEB/L.BAT", "Echo off\r\n");
  zebtest::WriteFile(root + "/ZEB.ZEB/ZEBSETUP.SET", "\\\r\n");
  // First up to the refused pick, to see the list while it waits.
  backend->AddExtended(ScanRight);  // MENU01.ZEB, ZEB.ZEB
  backend->AddKeys("\r");          // in: .., L.BAT, MENU01.ZEB, ZEBSETUP.SET
  backend->AddKeys("\r");          // L.BAT, under the bar
  std::string result, dir = "D:\\";
  EXPECT_THROW(BrowseDirectory(result, dir, "*.ZEB", EditorOptions()), HeadlessInputExhausted);
  EXPECT_EQ(result, "");
  EXPECT_EQ(CellName(2), "L.BAT       ");
  EXPECT_EQ(BarEntry(), 2) << "the bar stays on L.BAT";
  EXPECT_EQ(ScreenText(8, 10, 26), " Directory D:\\ZEB.ZEB\\*.* ");
  ASSERT_EQ(backend->tones.size(), 2u) << "one beep";
  EXPECT_EQ(backend->tones[0].hz, 220);
  EXPECT_EQ(backend->tones[1].at_ms - backend->tones[0].at_ms, 200);

  // Then on to the settings, refused too, and back to the menu file.
  ASSERT_EQ(chdir(root.c_str()), 0);
  ResetDosState();
  HeadlessBackend& b = UseHeadless();
  b.AddExtended(ScanRight);
  b.AddKeys("\r");
  b.AddExtended(ScanRight);
  b.AddExtended(ScanRight);
  b.AddKeys("\r");  // ZEBSETUP.SET
  b.AddExtended(ScanLeft);
  b.AddKeys("\r");  // MENU01.ZEB
  dir = "D:\\";
  BrowseDirectory(result, dir, "*.ZEB", EditorOptions());
  EXPECT_EQ(result, "MENU01.ZEB");
  EXPECT_EQ(dir, "D:\\ZEB.ZEB\\");
  EXPECT_EQ(b.tones.size(), 2u) << "one beep";
}

// A button pressed on a name first moves the bar there, then acts: the left
// button picks that file, the right one leaves; pressed beside the names it
// acts on the entry under the bar.
TEST_F(Browse, AButtonOnANameActsOnThatName) {
  struct Case {
    const char* what;
    int button, col, row;  // the screen cell, 1-based
    const char* result;
    int bar;
  } cases[] = {
      {"left on entry 3", 0, 36, 12, "MENU03.ZEB", 3},
      {"left on the last cell of entry 7", 0, 33, 13, "MENU07.ZEB", 7},
      {"right on entry 4", 2, 47, 12, "\x1b", 4},
      {"left on the info line", 0, 40, 11, "MENU01.ZEB", 1},
      {"left on a cell past the last name", 0, 47, 13, "MENU01.ZEB", 1},
  };
  MakeFiles(root, 8);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    HeadlessBackend& b = UseHeadless();
    b.AddStep({});
    b.AddStep({});
    MouseEvent press, release;
    press.kind = MouseEvent::Press;
    release.kind = MouseEvent::Release;
    press.button = release.button = static_cast<uint8_t>(c.button);
    press.col = release.col = c.col - 1;
    press.row = release.row = c.row - 1;
    b.AddStep({InputEvent::MouseEv(press), InputEvent::MouseEv(release)});
    std::string result, dir = "D:\\";
    BrowseDirectory(result, dir, "*.ZEB", EditorOptions());
    EXPECT_EQ(result, c.result);
    EXPECT_EQ(BarEntry(), c.bar);
    if (c.bar != 1) {
      EXPECT_EQ(ScreenChar(8, 12), ' ') << "entry 1 lost the bar";
    }
  }
}

// The cursor, shown or not, stands on the first cell of the entry under the
// bar (its triangle) after every move and every page read.
TEST_F(Browse, TheCursorStandsOnTheBarsFirstCell) {
  MakeFiles(root + "/ZEB/SUB", 40);
  const struct {
    std::vector<ScanCode> keys;
    int col, row;
  } cases[] = {{{}, 21, 12},                   // a subdirectory: entry 2
               {{ScanRight}, 34, 12},
               {{ScanDown, ScanDown}, 21, 14},
               {{ScanPgDn}, 21, 12},
               {{ScanLeft}, 8, 12}};
  for (const auto& c : cases) {
    HeadlessBackend& b = UseHeadless();
    for (ScanCode k : c.keys) b.AddExtended(k);
    std::string result, dir = "D:\\ZEB\\SUB";
    EXPECT_THROW(BrowseDirectory(result, dir, "*.*", EditorOptions()), HeadlessInputExhausted);
    EXPECT_EQ(HardwareCursor.x + 1, c.col) << c.keys.size() << " keys";
    EXPECT_EQ(HardwareCursor.y + 1, c.row) << c.keys.size() << " keys";
    EXPECT_EQ(ScreenChar(c.col, c.row), 0x10) << "the bar's triangle";
    ASSERT_EQ(chdir(root.c_str()), 0);
    ResetDosState();
  }
}

// A headless console that runs a step of the test when the program first
// takes in input: the page is drawn by then.
class HookedBackend : public HeadlessBackend {
 public:
  std::function<void()> on_first_wait;
  std::vector<InputEvent> Pump(int timeout_ms) override {
    if (on_first_wait) {
      on_first_wait();
      on_first_wait = nullptr;
    }
    return HeadlessBackend::Pump(timeout_ms);
  }
};

// A listed directory that went away before it was chosen leaves the list
// as it was; the browser goes on.
TEST_F(Browse, DirectoryGoneBeforeItIsChosenKeepsTheList) {
  MakeFiles(root, 1);
  fs::create_directories(root + "/GONE");
  auto owned = std::make_unique<HookedBackend>();
  HookedBackend& b = *owned;
  SetBackend(std::move(owned));
  b.on_first_wait = [&] { fs::remove(root + "/GONE"); };
  b.AddKeys("\r");  // GONE sorts first and has the bar
  b.AddExtended(ScanRight);
  b.AddKeys("\r");
  std::string result, dir = "D:\\";
  BrowseDirectory(result, dir, "*.*", EditorOptions());
  EXPECT_EQ(result, "MENU01.ZEB");
  EXPECT_EQ(dir, "D:\\");
  EXPECT_EQ(Current(), "D:\\");
  ASSERT_EQ(b.tones.size(), 2u) << "one beep where GONE was chosen";
  EXPECT_EQ(b.tones[0].hz, 220);
}

}  // namespace

// A headless console that notes, each time the program takes in input,
// which row a terminal of 24 rows must keep in view.
class KeptRowBackend : public HeadlessBackend {
 public:
  std::vector<int> rows;
  std::vector<InputEvent> Pump(int timeout_ms) override {
    if (rows.empty() || rows.back() != RowKeptInView) rows.push_back(RowKeptInView);
    return HeadlessBackend::Pump(timeout_ms);
  }
};

// The cursor is off and away from the list, so the browser names the bar's
// row (or the "No File(s)" row) as the one to keep in view, and gives the
// choice back when it returns.
TEST_F(Browse, TheBarsRowIsKeptInView) {
  struct Case {
    const char* name;
    int files;
    std::vector<ScanCode> moves;
    std::vector<int> rows;
  };
  const Case cases[] = {
      {"bar moved over the rows", 40, {ScanUp, ScanUp, ScanDown, ScanPgDn}, {12, 18, 17, 18, 12}},
      {"empty page", 0, {}, {11}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string dir_path = root + "/" + std::to_string(c.files);
    MakeFiles(dir_path, c.files);
    auto owned = std::make_unique<KeptRowBackend>();
    KeptRowBackend& b = *owned;
    SetBackend(std::move(owned));
    for (ScanCode s : c.moves) b.AddExtended(s);
    b.AddKeys("\x1b");
    std::string result, dir = "D:\\" + std::to_string(c.files);
    BrowseDirectory(result, dir, "*.ZEB", EditorOptions());
    EXPECT_EQ(result, "\x1b");
    EXPECT_EQ(b.rows, c.rows);
    EXPECT_EQ(RowKeptInView, 0) << "given back to the cursor";
  }
}
