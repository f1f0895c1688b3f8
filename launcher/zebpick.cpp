#include "launcher/zebpick.h"

#include "common/batchhead.h"
#include "common/ioerror.h"
#include "common/keymouse.h"
#include "common/screen.h"
#include "common/wincursor.h"
#include "launcher/menugrid.h"
#include "platform/crt.h"
#include "platform/dos.h"
#include "platform/program.h"
#include "platform/textfile.h"

MenuEntry MainMenuTable[kMaxMenuEntries + 1];
MenuEntry SubMenuTable[kMaxMenuEntries + 1];
int16_t EntryCount = 0;
int16_t CurrentEntry = 1;
MenuLevelKind MenuLevel = MenuLevelKind::Main;
bool BackedOut = false;
Settings LauncherSettings;

namespace {
constexpr char kBatchFileName[] = "L.Bat";
constexpr char kMainMenuFileName[] = "Menu.ZEB";
constexpr int kFileNotFound = DosFileNotFound;

// The name in a program name field without the blanks around it.
std::string FieldName(const std::string& field) {
  size_t first = field.find_first_not_of(' ');
  if (first == std::string::npos) return {};
  size_t last = field.find_last_not_of(' ');
  return field.substr(first, last - first + 1);
}

// Opens a menu file for reading. A failure is reported as the I/O error
// reporter reports it; an empty name, or a failed open whose code the
// reporter would pass over, is reported like a missing file, since there is
// no menu to read either way.
void OpenMenuFile(TextFile& f, const std::string& name) {
  int code = kFileNotFound;
  if (!name.empty()) {
    Assign(f, name);
    Reset(f);
    code = IOResult();
    if (code != 0 && IOErrorMessage(code) == nullptr) code = kFileNotFound;
  }
  if (code != 0) {
    // The reporter takes a DOS error code when no I/O code is pending.
    DosError = code;
  }
  CheckIOError();
}

// Reads up to 75 entries of an open menu file into table[1..]; returns the
// number read. With immediateStop, a failed read ends the program at once
// with the run time's stop.
int16_t ReadMenuEntries(TextFile& f, MenuEntry table[], bool keepPath, bool immediateStop) {
  const bool checks = IOChecks;
  IOChecks = immediateStop;
  int16_t row = 1;
  while (!Eof(f) && row <= kMaxMenuEntries) {
    std::string topic, gap, program, path;
    Read(f, topic, 20);
    Read(f, gap, 5);
    Read(f, program, 30);
    Read(f, path, 25);
    ReadLn(f);
    table[row].Topic = topic;
    table[row].ProgramName = program;
    table[row].Path = keepPath ? path : std::string();
    ++row;
  }
  IOChecks = checks;
  return static_cast<int16_t>(row - 1);
}

void LoadMenu(const std::string& name, MenuEntry table[], bool keepPath, bool immediateStop) {
  TextFile f;
  OpenMenuFile(f, name);
  int16_t count = ReadMenuEntries(f, table, keepPath, immediateStop);
  Close(f);
  CheckIOError();
  EntryCount = count;
}
}  // namespace

void WriteBatchHead() {
  std::string lines[kBatchHeadLineCount];
  BatchHeadLines(LauncherSettings.HomeDrive, LauncherSettings.HomeDir, lines);
  TextFile f;
  Assign(f, kBatchFileName);
  Rewrite(f);
  for (const std::string& line : lines) WriteLn(f, line);
  Close(f);
  CheckIOError();
}

void LoadMainMenu() { LoadMenu(kMainMenuFileName, MainMenuTable, false, false); }

void LoadSubMenu() {
  LoadMenu(FieldName(MainMenuTable[CurrentEntry].ProgramName), SubMenuTable, true, true);
}

void AppendLaunchCommands() {
  const MenuEntry& entry = SubMenuTable[CurrentEntry];
  TextFile f;
  Assign(f, kBatchFileName);
  Append(f);
  CheckIOError();

  std::string path = entry.Path;
  if (path.find(':') == 1) {
    WriteLn(f, path.substr(0, 2));
    path = path.substr(2);
  }
  WriteLn(f, "CD" + path);

  const std::string& program = entry.ProgramName;
  size_t bar = program.find('|');
  bool pause = bar != std::string::npos && program.compare(bar + 1, 5, "PAUSE") == 0;
  WriteLn(f, pause ? program.substr(0, bar) : program);
  if (pause) WriteLn(f, "PAUSE");
  WriteLn(f, "Goto Start");
  Close(f);
  CheckIOError();
}

void PickEntry() {
  do {
    MenuLevel = MenuLevelKind::Main;
    CurrentEntry = 1;
    BackedOut = false;
    CursorOff();
    LoadMainMenu();
    ShowMenu(EntryCount, CurrentEntry);
    LoadSubMenu();
    MenuLevel = MenuLevelKind::Sub;
    CurrentEntry = 1;
    CursorOff();
    ShowMenu(EntryCount, CurrentEntry);
  } while (BackedOut);
  AppendLaunchCommands();
  ClrScr();
  CursorOn();
  TextColor(LauncherSettings.DosTextColor);
  TextBackground(LauncherSettings.DosBackgroundColor);
  ClrScr();
}

int ZebPickMain() {
  KeyMouseProgram = KeyMouseUser::Launcher;
  StartConsole();
  InitScreen();
  InitWinTTT();
  InitKeyMouse();

  ReadSettings(SettingsReader::Launcher, LauncherSettings);
  const Settings& s = LauncherSettings;
  if (MousePresent()) SetMouseSensitivity(s.ZebMouseHorizontal, s.ZebMouseVertical, s.ZebMouseThreshold);
  BackedOut = false;
  DosError = 0;
  WriteBatchHead();
  if (MousePresent()) HideMouse();
  ResetScreen();
  PickEntry();
  if (MousePresent()) {
    SetMouseSensitivity(s.ProgramMouseHorizontal, s.ProgramMouseVertical, s.ProgramMouseThreshold);
  }
  ProgramEnd(0);
}
