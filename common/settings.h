// The settings file ZEBSetup.set: home drive and directory, six screen
// colours and seven mouse values, read by the launcher and the editor.
#pragma once
#include <cstdint>
#include <string>

struct Settings {
  std::string HomeDir;    // line 1: the home directory without drive
  std::string HomeDrive;  // column 1 of line 2: one letter, or empty
  int16_t BackgroundColor = 0;
  int16_t TextColor = 0;
  int16_t TextOnBarColor = 0;
  int16_t BarColor = 0;
  int16_t DosBackgroundColor = 0;
  int16_t DosTextColor = 0;
  int16_t ZebMouseHorizontal = 0;
  int16_t ZebMouseVertical = 0;
  int16_t ZebMouseThreshold = 0;
  int16_t ProgramMouseHorizontal = 0;
  int16_t ProgramMouseVertical = 0;
  int16_t ProgramMouseThreshold = 0;
  int16_t ZebButtonDelay = 0;
};

// The thirteen numeric fields of line 2, in column order: the 1-based column
// of the first character, the width (2 for a colour, 3 for a mouse value) and
// the member of Settings. Column 1 is HomeDrive.
struct SettingsField {
  int First;
  int Width;
  int16_t Settings::*Value;
};
constexpr int kSettingsFieldCount = 13;
extern const SettingsField kSettingsFields[kSettingsFieldCount];

// How the screen is prepared when the file cannot be read: the launcher
// resets the screen, the editor clears it.
enum class SettingsReader { Launcher, Editor };

// Reads ZEBSetup.set from the current directory into settings. When the file
// cannot be read: "*** Run ZEBSetup before running this program ***", one key,
// and the program ends with exit code 0.
void ReadSettings(SettingsReader reader, Settings& settings);

// The fields of line 2 in their fixed columns; a field that line 2 does not
// reach, or that does not convert, reads as 0.
void ParseSettingsLine(const std::string& line, Settings& settings);
