#include "launcher/zebpick.h"

#include "common/batchhead.h"
#include "common/filenames.h"
#include "common/iochecks.h"
#include "common/ioerror.h"
#include "common/keymouse.h"
#include "common/screen.h"
#include "common/wincursor.h"
#include "launcher/menugrid.h"
#include "platform/batchlink.h"
#include "platform/cp437.h"
#include "platform/crt.h"
#include "platform/dos.h"
#include "platform/program.h"
#include "platform/session.h"
#include "platform/textfile.h"

LauncherState Launcher;
MenuEntry (&MainMenuTable)[kMaxMenuEntries + 1] = Launcher.MainMenuTable;
MenuEntry (&SubMenuTable)[kMaxMenuEntries + 1] = Launcher.SubMenuTable;
int16_t& EntryCount = Launcher.EntryCount;
int16_t& CurrentEntry = Launcher.CurrentEntry;
MenuLevelKind& MenuLevel = Launcher.MenuLevel;
bool& BackedOut = Launcher.BackedOut;
Settings& LauncherSettings = Launcher.LauncherSettings;

namespace {
constexpr char kMainMenuFileName[] = "Menu.ZEB";
constexpr int kFileNotFound = DosFileNotFound;

bool& FromBatch = Launcher.FromBatch;
bool& OtherBatch = Launcher.OtherBatch;
uint64_t& ResumeOffset = Launcher.ResumeOffset;
std::string& RunningHead = Launcher.RunningHead;
std::string& BatchLineEnd = Launcher.BatchLineEnd;
TextFile& PendingHead = Launcher.PendingHead;
bool& HeadPending = Launcher.HeadPending;
std::string& BatchName = Launcher.BatchName;

// The line end of the first line in bytes: CR LF, LF or CR; CR LF when
// there is none.
std::string LineEndOf(const std::string& bytes) {
  size_t at = bytes.find_first_of("\r\n");
  if (at == std::string::npos) return "\r\n";
  if (bytes[at] == '\n') return "\n";
  if (at + 1 < bytes.size() && bytes[at + 1] == '\n') return "\r\n";
  if (at + 1 == bytes.size()) return "\r\n";  // the rest is not known
  return "\r";
}

bool IsAscii(const std::string& s) {
  for (char c : s)
    if (static_cast<unsigned char>(c) > 127) return false;
  return true;
}

// Bytes that fill a gap of n bytes before the place where the interpreter
// goes on reading: a line of blanks, which runs nothing.
std::string Filler(size_t n, const std::string& lineEnd) {
  if (n == 0) return {};
  if (n < lineEnd.size()) return std::string(n, '\n');
  return std::string(n - lineEnd.size(), ' ') + lineEnd;
}

// The head as it should stand in the file. From the interpreter, it ends
// exactly where the interpreter goes on reading: the launcher's own head
// when it fits, followed by a blank line if it is shorter; the head that is
// running, unchanged, when the launcher's does not fit before that place.
std::string HeadToWrite(const std::string& head) {
  if (!FromBatch) return head;
  // A head with characters above 127 may take other bytes in the file.
  if (head.size() <= ResumeOffset && (IsAscii(head) || head == RunningHead))
    return head + Filler(ResumeOffset - head.size(), BatchLineEnd);
  return RunningHead + Filler(ResumeOffset - RunningHead.size(), BatchLineEnd);
}

// The head is in place: no old block can run after it, so the ends of the
// run need not end the batch any more (unless the batch is another file).
void HeadInPlace() {
  if (!OtherBatch) SetExitStatusOverride(-1);
}

// Reports a code read from the pending I/O code as CheckIOError would have.
void ReportCode(int code) {
  if (code == 0) return;
  DosError = code;
  CheckIOError();
  DosError = 0;
}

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
    // The head is put in place before the failure is shown, as when it was
    // written before the menu file was opened.
    FinishBatchHead();
    // The reporter takes a DOS error code when no I/O code is pending.
    DosError = code;
  }
  CheckIOError();
}

// Reads up to 75 entries of an open menu file into table[1..]; returns the
// number read. With immediateStop, a failed read ends the program at once
// with the run time's stop.
int16_t ReadMenuEntries(TextFile& f, MenuEntry table[], bool keepPath, bool immediateStop) {
  IOChecksAs checks(immediateStop);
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
// The end of a menu without entries, in the bar's colours, which the
// selection sets before it draws its first bar.
[[noreturn]] void StopInvalidFile() {
  TextColor(LauncherSettings.TextOnBarColor);
  TextBackground(LauncherSettings.BarColor);
  FinishBatchHead();
  ResetScreen();
  WriteLn("*** Invalid file ***");
  Write("Press any key to end program.");
  WaitForAnyKey();
  ClrScr();
  ProgramEnd(0);
}

// The main menu left: the screen in the DOS colours, the cursor shown.
[[noreturn]] void LeaveMainMenu() {
  TextColor(LauncherSettings.DosTextColor);
  CursorOn();
  TextBackground(LauncherSettings.DosBackgroundColor);
  ClrScr();
  ProgramEnd(0);
}

// A topic as the audit log names it: without the blanks that pad its
// column, in the locale's encoding (as the command line reaches the shell).
std::string TopicForLog(const std::string& topic) {
  const size_t last = topic.find_last_not_of(' ');
  const std::string text = last == std::string::npos ? std::string() : topic.substr(0, last + 1);
  return Cp437ToLocaleText(text);
}
}  // namespace

void CutBatchFile() {
  FromBatch = false;
  OtherBatch = false;
  ResumeOffset = 0;
  RunningHead.clear();
  BatchLineEnd = "\r\n";
  SetExitStatusOverride(-1);
  BatchName = SessionBatchFile();
  if (BatchName.empty()) BatchName = kBatchFileName;
  std::string host;
  uint64_t offset = 0;
  if (!RunningBatch(host, offset)) return;
  TextFile f;
  Assign(f, BatchName);
  if (!IsHostFile(f, host)) {
    // The interpreter reads another file (the head did not lead to the
    // home, or another batch file started the launcher): a block written
    // here would not run, and what follows there was not chosen.
    OtherBatch = true;
    SetExitStatusOverride(kExitEndBatch);
    return;
  }
  std::string head;
  ReadBytes(f, offset, head);
  CutAfter(f, offset);
  if (IOResult() != 0) {
    // The old block stays: no end of this run may let the batch go on.
    SetExitStatusOverride(kExitEndBatch);
    return;
  }
  FromBatch = true;
  ResumeOffset = offset;
  RunningHead = head;
  BatchLineEnd = LineEndOf(head);
}

void WriteBatchHead() {
  std::string lines[kBatchHeadLineCount];
  BatchHeadLines(LauncherSettings.HomeDrive, LauncherSettings.HomeDir, lines);
  TextFile f;
  Assign(f, BatchName);
  // What is on the disk: after the cut, the head that is running; else the
  // file's first bytes, as many as the longest head takes.
  std::string onDisk = RunningHead;
  if (!FromBatch) {
    size_t longest = 0;
    for (const std::string& line : lines) longest += line.size() + 2;
    ReadBytes(f, longest, onDisk);
    (void)IOResult();  // a file that cannot be read is replaced below
    BatchLineEnd = LineEndOf(onDisk);
  }
  std::string head;
  for (const std::string& line : lines) head += line + BatchLineEnd;
  const std::string wanted = HeadToWrite(head);
  if (onDisk.size() >= wanted.size() && onDisk.compare(0, wanted.size(), wanted) == 0) {
    // On the disk already: at most a command block after it to cut off.
    CutAfter(f, wanted.size());
    int code = IOResult();
    if (code == 0) HeadInPlace();
    ReportCode(code);
    return;
  }
  Assign(PendingHead, BatchName);
  Rewrite(PendingHead);
  Write(PendingHead, wanted);
  Flush(PendingHead);
  int code = IOResult();
  if (code != 0) {
    Close(PendingHead);  // gives up the new file; the old one stays
    (void)IOResult();
    ReportCode(code);
    return;
  }
  HeadPending = true;
}

void FinishBatchHead() {
  if (!HeadPending) return;
  HeadPending = false;
  FlushScreen();
  Close(PendingHead);
  int code = IOResult();
  if (code == 0) HeadInPlace();
  ReportCode(code);
}

void LoadMainMenu() { LoadMenu(kMainMenuFileName, MainMenuTable, false, false); }

void LoadSubMenu() {
  LoadMenu(FieldName(MainMenuTable[CurrentEntry].ProgramName), SubMenuTable, true, true);
}

void AppendLaunchCommands() {
  const MenuEntry& entry = SubMenuTable[CurrentEntry];
  TextFile f;
  Assign(f, BatchName);
  Append(f);
  CheckIOError();

  // Each line in the batch file's own line end.
  const std::string& end = BatchLineEnd;
  std::string path = entry.Path;
  if (path.find(':') == 1) {
    Write(f, path.substr(0, 2) + end);
    path = path.substr(2);
  }
  Write(f, "CD" + path + end);

  std::string command;
  bool pause = false;
  SplitPauseMarker(entry.ProgramName, command, pause);
  Write(f, command + end);
  if (pause) Write(f, "PAUSE" + end);
  Write(f, "Goto Start" + end);
  Close(f);
  CheckIOError();
}

void SplitPauseMarker(const std::string& programName, std::string& command, bool& pause) {
  const size_t bar = programName.find("|PAUSE");
  pause = bar != std::string::npos;
  command = pause ? programName.substr(0, bar) : programName;
}

void ShowMenu(int16_t count, int16_t& currentEntry) {
  const bool main = MenuLevel == MenuLevelKind::Main;
  const MenuEntry* table = main ? MainMenuTable : SubMenuTable;
  MenuLayout layout;
  LayOutMenu(table, count, LauncherSettings, !(main && SessionLocked()), layout);
  if (currentEntry < 1 || currentEntry > count) currentEntry = 1;
  DrawMenu(layout, currentEntry);
  if (count < 1) StopInvalidFile();
  FinishBatchHead();  // the first menu is drawn: now the head's rewrite
  MenuOutcome outcome = MenuOutcome::Stay;
  SelectEntry(layout, static_cast<uint16_t>(LauncherSettings.ZebButtonDelay), currentEntry, outcome);
  if (outcome != MenuOutcome::Left) return;
  if (main) LeaveMainMenu();
  BackedOut = true;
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
  SessionNotePick(TopicForLog(SubMenuTable[CurrentEntry].Topic));
  ClrScr();
  CursorOn();
  TextColor(LauncherSettings.DosTextColor);
  TextBackground(LauncherSettings.DosBackgroundColor);
  ClrScr();
}

namespace {
// Run by hand rather than by the interpreter, the launcher's pick is
// written into L.BAT and nothing runs it: the screen says how the menu
// system is started.
void SayHowToStart() {
  std::string host;
  uint64_t offset = 0;
  if (RunningBatch(host, offset)) return;
  WriteLn("Nothing was started: ZEBPICK only chooses, and the batch interpreter");
  WriteLn("runs the choice. Start the menu system in this directory with:");
  WriteLn("    zebcmd L.BAT");
}
}  // namespace

int ZebPickMain() {
  CutBatchFile();
  KeyMouseProgram = KeyMouseUser::Launcher;
  StartConsole();
  InitScreen();
  InitWinTTT();
  InitKeyMouse();
  // In a session with an idle limit the menus' waits end it after so long
  // without input.
  ArmIdleLogout();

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
  SayHowToStart();
  ProgramEnd(0);
}
