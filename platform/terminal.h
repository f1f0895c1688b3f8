// The terminal backend: the console on a real terminal through termios.
#pragma once
#include <memory>
#include <string>
#include <vector>

#include "platform/backend.h"

// The backend on the terminal of fd 0/1, or nullptr (with the reason in
// *refusal) when stdin or stdout is not a terminal or the terminal cannot
// address the cursor (TERM=dumb).
std::unique_ptr<Backend> MakeTerminalBackend(std::string* refusal = nullptr);

// For programs that hand the terminal to a child (zebcmd) or read a key
// themselves: the terminal's saved modes, raw mode and back.
void TerminalRawMode();
void TerminalNormalMode();

// For programs that keep the terminal in modes of their own (zebcmd's key
// waits) and must give it back on every signal that ends them: every signal
// whose default action ends the process and that a handler can catch, the
// real-time signals included.
void SignalsThatEndTheProcess(std::vector<int>& signals);

// Whether this process's group has the terminal of fd 0 (also true where
// fd 0 is no process's controlling terminal: then there is no job control).
// Async-signal-safe.
bool HasTheTerminal();

// For a program that needs the terminal while it was continued in the
// background (bg, kill -CONT): stops its whole job as the terminal would
// (SIGTTOU to the process group), so that the shell sees the job stopped and
// its fg continues it. Returns whether the process has the terminal now
// (false when the stop cannot happen: SIGTTOU ignored, an orphaned group).
bool StopUntilForeground();
