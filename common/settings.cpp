/*
 * Loads the settings file: the first line is the home directory, the second a fixed-column record
 * cut up by a table of positions, widths and member pointers. ReadSettings tests the outcome once,
 * after the file calls, and only then fills the caller's Settings, so a failed read leaves it
 * untouched and ends the program.
 */
#include "common/settings.h"

#include "common/filenames.h"
#include "common/iochecks.h"
#include "common/ioerror.h"
#include "common/keymouse.h"
#include "common/strings.h"
#include "platform/crt.h"
#include "platform/program.h"
#include "platform/textfile.h"

// Each entry starts with a 1-based column and a width: {14, 3} covers columns 14 to 16, read as
// substr(13, 3).
const SettingsField kSettingsFields[kSettingsFieldCount] = {
    {2, 2, &Settings::BackgroundColor},
    {4, 2, &Settings::TextColor},
    {6, 2, &Settings::TextOnBarColor},
    {8, 2, &Settings::BarColor},
    {10, 2, &Settings::DosBackgroundColor},
    {12, 2, &Settings::DosTextColor},
    {14, 3, &Settings::ZebMouseHorizontal},
    {17, 3, &Settings::ZebMouseVertical},
    {20, 3, &Settings::ZebMouseThreshold},
    {23, 3, &Settings::ProgramMouseHorizontal},
    {26, 3, &Settings::ProgramMouseVertical},
    {29, 3, &Settings::ProgramMouseThreshold},
    {32, 3, &Settings::ZebButtonDelay},
};

namespace {
[[noreturn]] void StopWithoutSettings(SettingsReader reader) {
  if (reader == SettingsReader::Launcher) {
    ResetScreen();
  } else {
    ClrScr();
  }
  WriteLn("*** Run ZEBSetup before running this program ***");
  WriteLn("Press any key to end program.");
  WaitForAnyKey();
  ProgramEnd(0);
}
}  // namespace

void ParseSettingsLine(const std::string& line, Settings& settings) {
  settings.HomeDrive = line.substr(0, line.empty() ? 0 : 1);
  for (const SettingsField& f : kSettingsFields) {
    std::string text;
    size_t from = static_cast<size_t>(f.First - 1);
    // A line that ends before the field leaves text empty; substr would throw for a start beyond
    // the end.
    if (from < line.size()) text = line.substr(from, static_cast<size_t>(f.Width));
    settings.*f.Value = TextToNumber(text);
  }
}

void ReadSettings(SettingsReader reader, Settings& settings) {
  std::string line1, line2;
  {
    // With checks on, a missing file would stop the program at once, before StopWithoutSettings
    // could show its message.
    IOChecksAs pending(false);
    TextFile f;
    Assign(f, kSettingsFileName);
    Reset(f);
    ReadLn(f, line1);
    ReadLn(f, line2);
    Close(f);
  }
  if (IOResult() != 0) StopWithoutSettings(reader);
  settings.HomeDir = line1;
  ParseSettingsLine(line2, settings);
}
