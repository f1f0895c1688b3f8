// Ending a program: flush the screen, restore the terminal, exit.
#pragma once
#include <functional>

[[noreturn]] void ProgramEnd(int exit_code);

// The ends the terminal asks for, each after the last frame and with the
// terminal restored. An interrupt (Ctrl+C) ends the program as SIGINT does
// (status 130); a hang-up as SIGHUP does, or with status 1 where SIGHUP is
// ignored (nohup).
[[noreturn]] void ProgramEndByInterrupt();
[[noreturn]] void ProgramEndByHangUp();
// Ends the program with a line of text below its screen, in the terminal's
// own colours (the idle logout's).
[[noreturn]] void ProgramEndSaying(int exit_code, const char* line);

// From now on every end of the program exits with this status, whatever
// status the end asks for; -1 gives each end its own status again. A program
// started from a batch file uses it to have the batch ended however it ends.
void SetExitStatusOverride(int status);

// Tests intercept the end: the hook runs instead of the exit (and instead
// of the signal of an interrupt or a hang-up, with its status) and must not
// return (it throws). An empty hook restores the real exit.
void SetProgramEndHook(std::function<void(int)> hook);

// Thrown by the test hook that InterceptProgramEnd installs.
struct ProgramEnded {
  int code;
};
void InterceptProgramEnd();  // installs a hook that throws ProgramEnded
