// The end of a terminal's mouse reports, so that none of them reaches the
// program that runs next on the same terminal.
#pragma once
#include <string>

#include "platform/keydecode.h"

// The terminal's mouse modes: any motion (1003, with the buttons of 1000),
// in SGR coordinates (1006).
inline constexpr char kMouseModesOn[] = "\x1b[?1000h\x1b[?1003h\x1b[?1006h";
inline constexpr char kMouseModesOff[] = "\x1b[?1006l\x1b[?1003l\x1b[?1000l";

// After the terminal has been told to stop its mouse reports (in raw mode):
// asks for the terminal's status and reads up to its answer, which the
// terminal sends after every report it made before it took the order in.
// The mouse reports read meanwhile are dropped, and so are the terminal's
// other answers (sequences that are no key); the keys typed meanwhile are
// returned as the bytes that came, in order, starting with what the decoder
// still held. A terminal that never
// answers is waited for at most max_wait_ms.
std::string DropMouseReportsInFlight(int in_fd, int out_fd, KeyDecoder& decoder,
                                     int max_wait_ms = 250);

// Puts typed bytes back into the terminal's input for the next program, as
// if typed again (after the terminal's own modes are back, so that they are
// read as those modes say). Where the system does not allow it (TIOCSTI
// switched off) they are lost; returns whether all went back.
bool ReturnTypedBytes(int fd, const std::string& bytes);
