// The terminal backend: the console on a real terminal through termios.
#pragma once
#include <memory>

#include "platform/backend.h"

// The backend on the terminal of fd 0/1, or nullptr when stdin or stdout is
// not a terminal.
std::unique_ptr<Backend> MakeTerminalBackend();

// For programs that hand the terminal to a child (zebcmd) or read a key
// themselves: the terminal's saved modes, raw mode and back.
void TerminalRawMode();
void TerminalNormalMode();
