// Ending a program: flush the screen, restore the terminal, exit.
#pragma once
#include <functional>

[[noreturn]] void ProgramEnd(int exit_code);

// From now on every end of the program exits with this status, whatever
// status the end asks for; -1 gives each end its own status again. A program
// started from a batch file uses it to have the batch ended however it ends.
void SetExitStatusOverride(int status);

// Tests intercept the end: the hook runs instead of the exit and must not
// return (it throws). An empty hook restores the real exit.
void SetProgramEndHook(std::function<void(int)> hook);

// Thrown by the test hook that InterceptProgramEnd installs.
struct ProgramEnded {
  int code;
};
void InterceptProgramEnd();  // installs a hook that throws ProgramEnded
