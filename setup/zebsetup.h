// ZEBSetup, the setup program: the opening text, the settings held as texts,
// and saving them with the update of the launch batch file L.BAT.
#pragma once
#include <string>
#include <vector>

#include "common/settings.h"

// The settings as the setup program holds them: texts, written back exactly
// as held (two digits for a colour, three for a mouse value).
struct SetupSettings {
  std::string HomeDrive;  // one letter
  std::string HomeDir;    // the home directory without drive: "\TOOLS\MENU", "\"
  std::string BackgroundColor;
  std::string TextColor;
  std::string TextOnBarColor;
  std::string BarColor;
  std::string DosBackgroundColor;
  std::string DosTextColor;
  std::string ZebMouseHorizontal;
  std::string ZebMouseVertical;
  std::string ZebMouseThreshold;
  std::string ProgramMouseHorizontal;
  std::string ProgramMouseVertical;
  std::string ProgramMouseThreshold;
  std::string ZebButtonDelay;
};

// The value fields in the column order of the settings file's line 2, beside
// kSettingsFields (which gives their columns and widths).
extern std::string SetupSettings::* const kSetupFields[kSettingsFieldCount];
// The standard values, in the same order.
extern const char* const kSetupDefaults[kSettingsFieldCount];

// The settings the program works on.
extern SetupSettings CurrentSetup;

// The whole program: start-up, opening text, main menu, saving, the end.
int ZebSetupMain();

// Shows the opening text and waits for C or Q; returns on C. Q ends the
// program with nothing read or written.
void ShowIntro();
// Fills CurrentSetup: the home drive and directory from the current
// directory, the values from ZEBSetup.set as texts. When the file cannot be
// read the standard values are taken and saved at once.
void LoadSetup();
// Writes ZEBSetup.set and points lines 4 and 5 of L.BAT at the home. A file
// failure is reported and ends the program; the old file then stays whole.
void SaveSetup();

// The home drive and directory from the DOS view's current directory.
void TakeHomeFromCurrentDirectory(SetupSettings& settings);
// The values of line 2 as texts, in their columns; a field that the line
// does not reach is shorter or empty.
void ParseSetupLine(const std::string& line, SetupSettings& settings);
// Line 2 of the settings file: the drive and the thirteen values.
std::string SetupLine(const SetupSettings& settings);
// The launch batch file's lines after a save: lines 4 and 5 the home drive
// and "cd " and the directory, every other line in its place; lines 1 to 3
// that the file lacks come from the launcher's head.
void BatchLinesWithHome(const std::vector<std::string>& old, const std::string& homeDrive,
                        const std::string& homeDir, std::vector<std::string>& lines);
