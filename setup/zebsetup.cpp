#include "setup/zebsetup.h"

#include "common/banner.h"
#include "common/batchhead.h"
#include "common/ioerror.h"
#include "common/keymouse.h"
#include "common/screen.h"
#include "common/strings.h"
#include "common/wincursor.h"
#include "platform/crt.h"
#include "platform/dos.h"
#include "platform/program.h"
#include "platform/textfile.h"
#include "setup/setupmenus.h"

std::string SetupSettings::* const kSetupFields[kSettingsFieldCount] = {
    &SetupSettings::BackgroundColor,        &SetupSettings::TextColor,
    &SetupSettings::TextOnBarColor,         &SetupSettings::BarColor,
    &SetupSettings::DosBackgroundColor,     &SetupSettings::DosTextColor,
    &SetupSettings::ZebMouseHorizontal,     &SetupSettings::ZebMouseVertical,
    &SetupSettings::ZebMouseThreshold,      &SetupSettings::ProgramMouseHorizontal,
    &SetupSettings::ProgramMouseVertical,   &SetupSettings::ProgramMouseThreshold,
    &SetupSettings::ZebButtonDelay,
};

const char* const kSetupDefaults[kSettingsFieldCount] = {
    "01", "14", "14", "04", "00", "15", "050", "050", "050", "050", "050", "050", "150",
};

SetupSettings CurrentSetup;

namespace {
constexpr char kSettingsFileName[] = "ZEBSetup.set";
constexpr char kBatchFileName[] = "L.Bat";
// Lines 1 to 3 of the batch file come before the home drive and directory.
constexpr size_t kHomeDriveLine = 4;

constexpr const char* kIntroText[] = {
    "This program sets up Zebrant Version 2.2.  If you",
    "have a previous version of ZEB, delete all the old files with",
    "the exception of files with the extension of ZEB.  Whether or",
    "not you are upgrading, copy ZEB Version 2.2 files to the path",
    "and drive of your choice before running this setup.  You must",
    "be in this path when running this setup.  If you wish to quit",
    "press Q right now.  If you wish to continue, press C.  Reload",
    "this program if you press Q and want to setup ZEB version 2.2",
    "at another time.  The setup program must be loaded before you",
    "run any other ZEB program.  You must set up MENU.ZEB and .ZEB",
    "before running L.BAT.  Use ZEBINFO.EXE to create/modify these",
    "files.  Each file must have 1 or more topics.  It's OK to run",
    "ZEBSETUP.EXE any time that you want to change the setup if in",
    "the path that contains your ZEB files.",
};

// The text of a value field in its width. A field as the settings file gave
// it stays as it is; one that a short line 2 left shorter is written as its
// number with leading zeros, so that the fields after it keep their columns.
std::string FieldInWidth(const std::string& text, int width) {
  if (static_cast<int>(text.size()) == width) return text;
  int16_t n = TextToNumber(text);
  std::string digits = NumberToText(n < 0 ? 0 : n);
  while (static_cast<int>(digits.size()) < width) digits = "0" + digits;
  return digits;
}

// Reads every line of the batch file (each up to 255 characters; the rest
// of a longer line is skipped), with the file's own bytes.
void ReadBatchLines(TextFile& f, std::vector<OwnText>& lines) {
  lines.clear();
  while (!Eof(f)) {
    OwnText line;
    Read(f, line, 255);
    ReadLn(f);
    lines.push_back(std::move(line));
  }
}
}  // namespace

void TakeHomeFromCurrentDirectory(SetupSettings& settings) {
  std::string dir;
  GetDir(0, dir);  // "C:\TOOLS\MENU", or "C:\" for the root; the whole path
  settings.HomeDrive = dir.substr(0, 1);
  settings.HomeDir = dir.size() > 2 ? dir.substr(2) : "\\";
}

void ParseSetupLine(const std::string& line, SetupSettings& settings) {
  for (int i = 0; i < kSettingsFieldCount; ++i) {
    const SettingsField& f = kSettingsFields[i];
    const size_t from = static_cast<size_t>(f.First - 1);
    settings.*kSetupFields[i] = from < line.size() ? line.substr(from, static_cast<size_t>(f.Width)) : "";
  }
}

std::string SetupLine(const SetupSettings& settings) {
  std::string line = settings.HomeDrive;
  for (int i = 0; i < kSettingsFieldCount; ++i)
    line += FieldInWidth(settings.*kSetupFields[i], kSettingsFields[i].Width);
  return line;
}

void BatchLinesWithHome(const std::vector<std::string>& old, const std::string& homeDrive,
                        const std::string& homeDir, std::vector<std::string>& lines) {
  lines.clear();
  for (size_t i = 0; i + 1 < kHomeDriveLine; ++i) lines.push_back(i < old.size() ? old[i] : kBatchHeadFixed[i]);
  lines.push_back(homeDrive + ":");
  lines.push_back("cd " + homeDir);
  for (size_t i = kHomeDriveLine + 1; i < old.size(); ++i) lines.push_back(old[i]);
}

void ShowIntro() {
  ClrScr();
  WriteLn("ZEBSetup");
  for (const char* line : kBannerLines) WriteLn(line);
  WriteLn();
  for (const char* line : kIntroText) WriteLn(line);
  WriteLn();
  for (;;) {
    uint8_t c = ReadKey();
    if (c == 0) {
      // An extended key: its scan code follows and is no answer either.
      ReadKey();
      continue;
    }
    if (c == 'q' || c == 'Q') {
      ClrScr();
      CursorOn();
      ProgramEnd(0);
    }
    if (c == 'c' || c == 'C') {
      ClrScr();
      return;
    }
  }
}

void LoadSetup() {
  const bool checks = IOChecks;
  IOChecks = false;
  TextFile f;
  Assign(f, kSettingsFileName);
  Reset(f);
  std::string line1, line2;
  ReadLn(f, line1);  // replaced by the current directory
  ReadLn(f, line2);
  Close(f);
  IOChecks = checks;
  TakeHomeFromCurrentDirectory(CurrentSetup);
  if (IOResult() == 0) {
    ParseSetupLine(line2, CurrentSetup);
    return;
  }
  for (int i = 0; i < kSettingsFieldCount; ++i) CurrentSetup.*kSetupFields[i] = kSetupDefaults[i];
  SaveSetup();
}

void SaveSetup() {
  TextFile f;
  Assign(f, kSettingsFileName);
  Rewrite(f);
  CheckIOError();
  WriteLn(f, CurrentSetup.HomeDir);
  CheckIOError();
  WriteLn(f, SetupLine(CurrentSetup));
  CheckIOError();
  Close(f);
  CheckIOError();

  TextFile batch;
  Assign(batch, kBatchFileName);
  Reset(batch);
  CheckIOError();
  std::vector<OwnText> read;
  ReadBatchLines(batch, read);
  Close(batch);
  CheckIOError();

  std::vector<std::string> old;
  for (const OwnText& line : read) old.push_back(line.text);
  std::vector<std::string> lines;
  BatchLinesWithHome(old, CurrentSetup.HomeDrive, CurrentSetup.HomeDir, lines);
  // Replaced through a new file: a failed write leaves the old one whole,
  // and the check after the close reports the first failure. A line that
  // stays as it was goes back as the file's own bytes, also its characters
  // that code page 437 lacks.
  Rewrite(batch);
  for (size_t i = 0; i < lines.size(); ++i) {
    if (i < read.size() && read[i].text == lines[i])
      WriteLn(batch, read[i]);
    else
      WriteLn(batch, lines[i]);
  }
  Close(batch);
  CheckIOError();
}

int ZebSetupMain() {
  KeyMouseProgram = KeyMouseUser::Setup;
  StartConsole();
  SetInterruptEndsProgram(true);  // Ctrl+C leaves every screen
  InitScreen();
  InitWinTTT();
  InitKeyMouse();

  ResetScreen();
  CursorOff();
  ShowIntro();
  LoadSetup();
  int16_t selection = 1;
  do {
    SetupMainMenu(selection);
  } while (selection != kQuitWithoutSaving && selection != kSaveAndQuit);
  if (selection == kSaveAndQuit) SaveSetup();
  CursorOn();
  ClrScr();
  ProgramEnd(0);
}
