// ZEBPICK, the menu launcher: the main sequence, the menu files and the
// launch batch file L.BAT.
#pragma once
#include <cstdint>
#include <string>

#include "common/settings.h"
#include "platform/textfile.h"

constexpr int16_t kMaxMenuEntries = 75;

// One line of a menu file, in fixed columns: topic 1-20, a gap 21-25,
// program name 26-55, path 56-80. The main menu keeps no path.
struct MenuEntry {
  std::string Topic;        // up to 20 characters
  std::string ProgramName;  // up to 30
  std::string Path;         // up to 25
};

enum class MenuLevelKind { Main, Sub };

// The launcher's state, all of it: a test starts afresh with Launcher = {}.
struct LauncherState {
  // Entries 1 to 75 (index 0 is not used).
  MenuEntry MainMenuTable[kMaxMenuEntries + 1];
  MenuEntry SubMenuTable[kMaxMenuEntries + 1];
  // The number of entries of the menu file loaded last.
  int16_t EntryCount = 0;
  // The selected entry (1-based) of the menu being shown.
  int16_t CurrentEntry = 1;
  MenuLevelKind MenuLevel = MenuLevelKind::Main;
  // Set when the user leaves a sub-menu.
  bool BackedOut = false;
  // The settings the launcher runs with.
  Settings LauncherSettings;

  // The launch batch file: "L.Bat" in the home, or in a session of its own
  // the session's copy that the interpreter runs.
  std::string BatchName = "L.Bat";
  // The launch batch file as the interpreter that runs it left it to the
  // launcher: set when the interpreter runs "L.Bat" itself and the cut after
  // the launcher's line worked.
  bool FromBatch = false;
  // Set when the interpreter runs another batch file than "L.Bat".
  bool OtherBatch = false;
  uint64_t ResumeOffset = 0;  // where the interpreter goes on reading
  std::string RunningHead;    // the bytes before it, as they were read
  // The line end that the batch file uses (that of its first line).
  std::string BatchLineEnd = "\r\n";
  // A rewrite of the head written out but not yet put in place.
  TextFile PendingHead;
  bool HeadPending = false;
};
extern LauncherState Launcher;

// The state's fields under the names the launcher's units use.
extern MenuEntry (&MainMenuTable)[kMaxMenuEntries + 1];
extern MenuEntry (&SubMenuTable)[kMaxMenuEntries + 1];
extern int16_t& EntryCount;
extern int16_t& CurrentEntry;
extern MenuLevelKind& MenuLevel;
extern bool& BackedOut;
extern Settings& LauncherSettings;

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
// Shows the menu of MenuLevel (count entries, the bar on currentEntry) and
// runs its selection. Returns with currentEntry on the chosen entry, or, in
// a sub-menu, with BackedOut set. Leaving the main menu ends the program in
// the DOS colours; a menu without entries ends it with "*** Invalid file
// ***". In a locked session the main menu cannot be left: Esc and the right
// button beep. The first menu on the screen completes the head's rewrite.
void ShowMenu(int16_t count, int16_t& currentEntry);
// The two-level pick, then the command block and the screen in DOS colours;
// the chosen topic is noted for the session's audit log.
void PickEntry();
// Appends the command block for SubMenuTable[CurrentEntry] to "L.Bat".
void AppendLaunchCommands();
// A program name field split at its pause marker, the first "|" that
// "PAUSE" follows at once: the command before it, and whether it is there
// (what follows the marker is dropped). Without a marker the whole field is
// the command.
void SplitPauseMarker(const std::string& programName, std::string& command, bool& pause);
