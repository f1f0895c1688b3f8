// The terminal backend: the console on a real terminal through termios.
#pragma once
#include <memory>
#include <string>

#include "platform/backend.h"

// The backend on the terminal of fd 0/1, or nullptr (with the reason in
// *refusal) when stdin or stdout is not a terminal or the terminal cannot
// address the cursor (TERM=dumb).
std::unique_ptr<Backend> MakeTerminalBackend(std::string* refusal = nullptr);

// For programs that hand the terminal to a child (zebcmd) or read a key
// themselves: the terminal's saved modes, raw mode and back.
void TerminalRawMode();
void TerminalNormalMode();
