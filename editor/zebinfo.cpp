/*
 * Runs one editing session from start-up to program end. ZebInfoMain fills the shared state with
 * settings and browser options, and the steps after it take their colours from there. The file
 * choice leaves a name in MenuFileName, from the browser or from the new-file dialogue, and that
 * name then drives loading and saving. The dialogue checks a name, asks before replacing a file
 * and creates it empty, so the table editor starts from a file in either case.
 */
#include "editor/zebinfo.h"

#include "common/banner.h"
#include "common/editfield.h"
#include "common/iochecks.h"
#include "common/ioerror.h"
#include "common/keymouse.h"
#include "common/screen.h"
#include "common/strings.h"
#include "common/wincursor.h"
#include "editor/menutable.h"
#include "platform/crt.h"
#include "platform/dos.h"
#include "platform/program.h"
#include "platform/textfile.h"

ZebInfoState ZebInfo;

namespace {

// A reference, not a copy: assigning ZebInfo = {} is seen through Z as well.
ZebInfoState& Z = ZebInfo;

constexpr char kMenuMask[] = "*.ZEB";
constexpr char kMenuExtension[] = ".ZEB";
constexpr char kEscText[] = "\x1b";
// Characters a DOS file name may not hold (the dialogue takes no path).
constexpr char kBadNameChars[] = " \"/\\:|<>+=;,?*";

constexpr int kPromptRow = 21;
constexpr int kFieldRow = 23;
constexpr int kMessageRow = 25;
constexpr int kFieldColumn = 34;
constexpr int kFieldWidth = 12;
constexpr char kBell = 7;

int Fore() { return Z.EditorSettings.TextColor; }
int Back() { return Z.EditorSettings.BackgroundColor; }

void ClearRow(int row) {
  GotoXY(1, row);
  ClrEol();
}

// The row is cleared first, or the ends of a longer earlier message would stay beside a shorter
// one.
void Complain(const char* message) {
  WriteChar(kBell);
  ClearRow(kMessageRow);
  WriteCentred(kMessageRow, Fore(), Back(), message);
}

// Y or N in either case; every other key is passed over.
bool AnswerYes() {
  for (;;) {
    uint8_t c = 0, scan = 0;
    ReadKeystroke(c, scan);  // an extended key (c is 0) is no answer
    if (c == 'Y' || c == 'y') return true;
    if (c == 'N' || c == 'n') return false;
  }
}

// Creates the accepted file empty under its full path.
void CreateMenuFile(const std::string& name) {
  ClrScr();
  // The path is made whole before the file is created, so creating, loading and saving use one
  // name that no longer depends on the current directory.
  Z.MenuFileName = UpperCaseText(FExpand(name));
  TextFile f;
  Assign(f, Z.MenuFileName);
  Rewrite(f);
  // Checked before Close, so a failed Rewrite is reported as itself. A file the user agreed to
  // replace loses its old contents here, before any editing.
  CheckIOError();
  Close(f);
  CheckIOError();
}

// The screen as the program leaves it: the whole screen in the DOS colours,
// the cursor on.
void LeaveScreen() {
  // ClrScr fills only the current window with the current background, so window and colours must
  // be set before it.
  Window(1, 1, 80, 25);
  CursorOn();
  TextColor(Z.EditorSettings.DosTextColor);
  TextBackground(Z.EditorSettings.DosBackgroundColor);
  ClrScr();
}

// Esc at the name prompt: the program ends, and no file is made.
[[noreturn]] void LeaveWithoutAFile() {
  LeaveScreen();
  ProgramEnd(0);
}

std::string WithBackslash(const std::string& dir) {
  // "C:\MENUS" becomes "C:\MENUS\", while the root "C:\" stays as it is.
  return !dir.empty() && dir.back() == '\\' ? dir : dir + "\\";
}

}  // namespace

// The order decides the message: "A.B.TXT" is Bad for its second dot before its extension is
// looked at, while "MENU" and "MENU.TXT" reach the extension test and give WrongExtension.
NewNameVerdict CheckNewMenuFileName(const std::string& name) {
  std::string dir, base, ext;
  FSplit(name, dir, base, ext);
  if (base.empty() || name.find_first_of(kBadNameChars) != std::string::npos) return NewNameVerdict::Bad;
  if (name.find('.') != name.rfind('.')) return NewNameVerdict::Bad;  // a second dot
  if (ext != kMenuExtension) return NewNameVerdict::WrongExtension;
  return NewNameVerdict::Good;
}

bool FileExists(const std::string& name) {
  {
    IOChecksAs pending(false);
    UntypedFile f;
    Assign(f, name);
    Reset(f);
    Close(f);
  }
  // A failed Reset leaves its code pending through Close; reading it here both gives the answer
  // and clears it for the next file step.
  return IOResult() == 0;
}

bool AskNewMenuFile() {
  // Declared outside the loop, so a refused name is handed back to the field for correction.
  std::string entry;
  for (;;) {
    WriteCentred(kPromptRow, Fore(), Back(), "Enter the file you wish to create:");
    CursorOn();
    int16_t escaped = 0;
    EditField(kFieldColumn, kFieldRow, kFieldWidth, Fore(), Back(), entry, escaped);
    CursorOff();
    if (escaped) LeaveWithoutAFile();
    const std::string name = UpperCaseText(entry);
    Z.MenuFileName = name;
    switch (CheckNewMenuFileName(name)) {
      case NewNameVerdict::Bad:
        Complain("Bad file name");
        // Goes on with the for loop and asks again; the break under Good leaves only the switch.
        continue;
      case NewNameVerdict::WrongExtension:
        Complain("The extension must be .ZEB.");
        continue;
      case NewNameVerdict::Good:
        break;
    }
    if (FileExists(name)) {
      Complain("File already exists.  Do you wish to write over old file?  Press Y or N.");
      if (!AnswerYes()) {
        ClearRow(kPromptRow);
        ClearRow(kFieldRow);
        ClearRow(kMessageRow);
        return false;
      }
    }
    CreateMenuFile(name);
    return true;
  }
}

void ChooseMenuFile() {
  CursorOff();
  std::string directory;
  GetDir(0, directory);
  SearchRec s;
  FindFirst(kMenuMask, 0, s);
  if (DosError == 0) {
    for (;;) {
      WriteCentred(8, Fore(), Back(), "Select the file you wish to use");
      WriteCentred(9, Fore(), Back(), "or press ESC to create a new file:");
      std::string result;
      BrowseDirectory(result, directory, kMenuMask, Z.EditorBrowserOptions);
      Z.MenuFileName = result;
      // A directory that cannot be listed leads to the dialogue like Esc.
      if (result.empty() || result == kEscText) {
        if (AskNewMenuFile()) return;
        // The user declined to overwrite, so the prompts and the browser are shown again.
        continue;
      }
      return;
    }
  }
  DrawFilledFrame(7, 10, 74, 19, Fore(), Back(), 4);
  // The directory text stops before the frame's top-right corner, as the
  // browser's title does.
  WriteColoured(8, 10, Fore(), Back(), ("Directory " + WithBackslash(directory) + kMenuMask).substr(0, 66));
  WriteCentred(14, Fore(), Back(), "No files found...");
  // With no list to return to, declining simply reopens the dialogue, with an empty field.
  while (!AskNewMenuFile()) {
  }
}

void ShowBanner() {
  ResetScreen();
  TextBackground(Back());
  TextColor(Fore());
  ClrScr();
  WriteLn("ZEBInfo");
  for (const char* line : kBannerLines) WriteLn(line);
  ChooseMenuFile();
}

void FillBrowserOptions(const Settings& s, BrowserOptions& o) {
  o.ListLeft = 7;
  o.ListTop = 10;
  o.NameColumns = 5;
  o.NameRows = 7;
  o.ShowInfoLine = 1;
  o.SkipParentEntry = 1;
  o.SearchAttributes = faAnyFile;
  o.ListFrameStyle = 4;
  o.ListFrameColor = static_cast<uint8_t>(s.TextColor);
  o.ListBackColor = static_cast<uint8_t>(s.BackgroundColor);
  o.FileNameColor = static_cast<uint8_t>(s.TextColor);
  o.DirNameColor = static_cast<uint8_t>(s.TextColor);
  o.BarTextColor = static_cast<uint8_t>(s.TextOnBarColor);
  o.BarBackColor = static_cast<uint8_t>(s.BarColor);
  o.AllowEscape = 1;
}

int ZebInfoMain() {
  KeyMouseProgram = KeyMouseUser::Editor;
  StartConsole();
  SetInterruptEndsProgram(true);  // Ctrl+C leaves every screen
  InitScreen();
  InitWinTTT();
  InitKeyMouse();
  InitDirBrowser();

  ReadSettings(SettingsReader::Editor, Z.EditorSettings);
  FillBrowserOptions(Z.EditorSettings, Z.EditorBrowserOptions);
  ShowBanner();
  EditMenuTable(Z.MenuFileName, Fore(), Back());
  // Comparing the whole row from position 1 orders by Topic, then Program Name, then Path. Blank
  // rows take part: BETA, blank, ALPHA becomes blank, ALPHA, BETA, and saving leaves the blank one
  // out.
  SortMenuRows(TableEditor.MenuTable, kMenuTableRows, 1, kMenuRowLength);
  SaveMenuFile(Z.MenuFileName);

  LeaveScreen();
  ProgramEnd(0);
}
