// ZEBPICK, the menu launcher: the main sequence, the menu files and the
// launch batch file L.BAT.
#pragma once
#include <cstdint>
#include <string>

#include "common/settings.h"

constexpr int16_t kMaxMenuEntries = 75;

// One line of a menu file, in fixed columns: topic 1-20, a gap 21-25,
// program name 26-55, path 56-80. The main menu keeps no path.
struct MenuEntry {
  std::string Topic;        // up to 20 characters
  std::string ProgramName;  // up to 30
  std::string Path;         // up to 25
};

enum class MenuLevelKind { Main, Sub };

// Entries 1 to 75 (index 0 is not used).
extern MenuEntry MainMenuTable[kMaxMenuEntries + 1];
extern MenuEntry SubMenuTable[kMaxMenuEntries + 1];
// The number of entries of the menu file loaded last.
extern int16_t EntryCount;
// The selected entry (1-based) of the menu being shown.
extern int16_t CurrentEntry;
extern MenuLevelKind MenuLevel;
// Set when the user leaves a sub-menu.
extern bool BackedOut;
// The settings the launcher runs with.
extern Settings LauncherSettings;

// The whole program: start-up, settings, the pick, the end.
int ZebPickMain();

// Started by the interpreter from "L.Bat": cuts the file right after the
// launcher's own line, so that no command block of an earlier run can run
// again; when it cannot, every end of this run ends the batch. Runs before
// anything else, since nothing needs to work for it but the file.
void CutBatchFile();
// Rewrites "L.Bat" with its eleven head lines, in the file's own line ends,
// so that the command block starts where the interpreter goes on reading.
// A head already on the disk byte for byte is not written again; a rewrite
// is written out here and put in place by FinishBatchHead.
void WriteBatchHead();
// Completes a rewrite of the head once the first menu is on the screen: the
// flush to the disk and the rename over the old file. Nothing when no
// rewrite is pending.
void FinishBatchHead();
// Fills MainMenuTable from "Menu.ZEB" and sets EntryCount.
void LoadMainMenu();
// Fills SubMenuTable from the file that MainMenuTable[CurrentEntry] names.
void LoadSubMenu();
// The two-level pick, then the command block and the screen in DOS colours.
void PickEntry();
// Appends the command block for SubMenuTable[CurrentEntry] to "L.Bat".
void AppendLaunchCommands();
