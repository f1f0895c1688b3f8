// The options every program takes: --help and --version. Both write plain
// text on standard output and end the program with 0 before anything is
// shown on the screen; any other option is refused with one line on
// standard error and exit code 2.
#pragma once

// What --help says about a program. Texts of several lines end each line
// with "\n".
struct ProgramAbout {
  const char* name;      // the program's file name: "zebsetup"
  const char* operands;  // after the name in the usage line: "FILE.BAT", or ""
  const char* summary;   // what it does
  const char* files;     // the files it reads and writes
};

// Exit code of a refused option.
constexpr int kExitBadOption = 2;

// Takes the options at the front of argv (an argument that starts with "-"
// and is not "-" alone; "--" ends them). --help and --version end the
// program; an unknown option ends it with kExitBadOption. Returns the index
// of the first argument that is no option (argc when there is none).
int TakeProgramOptions(int argc, char** argv, const ProgramAbout& about);

// Where the README stands: the installed documentation when it is there,
// else the source tree's.
const char* ReadmePath();
