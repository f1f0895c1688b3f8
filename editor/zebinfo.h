// ZEBInfo, the menu file editor: the main sequence, the opening text, the
// choice of the menu file (the directory browser, or a new file's name) and
// the new-file dialogue with its rules.
#pragma once
#include <string>

#include "common/settings.h"
#include "editor/dirbrowser.h"

// The program's state, under the names of its parts (a test resets it with
// ZebInfo = {}).
struct ZebInfoState {
  // The settings the editor runs with.
  Settings EditorSettings;
  // The menu file that the table editor loads and that is written at the
  // end: a name picked in the browser, or a new file's whole path.
  std::string MenuFileName;
  // The browser's options, filled once after the settings are read.
  BrowserOptions EditorBrowserOptions;
};
extern ZebInfoState ZebInfo;

// The whole program: start-ups, settings, the file choice, the table
// editor, the sort and the save; ends the program with exit code 0.
int ZebInfoMain();

// The opening text, then ChooseMenuFile.
void ShowBanner();
// Sets MenuFileName to a file picked in the browser or to a new, just
// created one.
void ChooseMenuFile();
// Asks for a new menu file's name until it is acceptable; on acceptance
// creates the file empty, sets MenuFileName to its full path and answers
// true. false: the user declined to write over an existing file. Esc in the
// name field ends the program (exit code 0) with no file made.
bool AskNewMenuFile();
// Whether a file of that name opens for reading and writing and closes
// again; leaves no error pending.
bool FileExists(const std::string& name);
// The browser's options for the given settings.
void FillBrowserOptions(const Settings& settings, BrowserOptions& options);

// What the dialogue says about a name (already in capitals). A name with a
// second dot is bad, as DOS takes no such name.
enum class NewNameVerdict { Good, Bad, WrongExtension };
NewNameVerdict CheckNewMenuFileName(const std::string& name);
