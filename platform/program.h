// Ending a program: flush the screen, restore the terminal, exit.
#pragma once
#include <functional>

[[noreturn]] void ProgramEnd(int exit_code);

// Tests intercept the end: the hook runs instead of the exit and must not
// return (it throws). An empty hook restores the real exit.
void SetProgramEndHook(std::function<void(int)> hook);

// Thrown by the test hook that InterceptProgramEnd installs.
struct ProgramEnded {
  int code;
};
void InterceptProgramEnd();  // installs a hook that throws ProgramEnded
