// The end of a terminal's mouse reports, so that none of them reaches the
// program that runs next on the same terminal.
#pragma once
#include <cstddef>
#include <string>
#include <string_view>

#include "platform/keydecode.h"

// The terminal's mouse modes: any motion (1003, with the buttons of 1000),
// in SGR coordinates (1006).
inline constexpr char kMouseModesOn[] = "\x1b[?1000h\x1b[?1003h\x1b[?1006h";
inline constexpr char kMouseModesOff[] = "\x1b[?1006l\x1b[?1003l\x1b[?1000l";

// Set by zebcmd in the environment of the program it starts ("1") when the
// program before may have left mouse reports in flight and zebcmd has not
// drained them: the terminal backend of the new program drains them itself,
// after its first frame (and takes the variable out of its environment).
inline constexpr char kStaleReportsVar[] = "ZEB_STALE_REPORTS";

// How long a drain waits for the terminal's status answer, and how long
// once the terminal has let a wait pass without answering: a terminal that
// never answers (or a link that lost the answer) costs the long wait once,
// not at every program's end. The next answer in time makes the wait long
// again.
inline constexpr int kStatusWaitMs = 300;
inline constexpr int kSilentStatusWaitMs = 30;

struct MouseReportsState {
  bool silent = false;  // the last status request went unanswered
};
extern MouseReportsState MouseReports;

// After the terminal has been told to stop its mouse reports (in raw mode):
// asks for the terminal's status and reads up to its answer, which the
// terminal sends after every report it made before it took the order in.
// The mouse reports read meanwhile are dropped, and so are the terminal's
// other answers (sequences that are no key); the keys typed meanwhile are
// returned as the bytes that came, in order, starting with what the decoder
// still held. A terminal that does not answer is waited for as above.
std::string DropMouseReportsInFlight(int in_fd, int out_fd, KeyDecoder& decoder);

// Its two halves, for a caller that sends the request early and reads the
// answer later (reports made after the request, by modes switched on after
// it, come after the answer and are kept as typed bytes too).
bool SendStatusRequest(int out_fd);
std::string ReadUpToStatusAnswer(int in_fd, KeyDecoder& decoder);

// Puts typed bytes back into the terminal's input for the next program, as
// if typed again (after the terminal's own modes are back, so that they are
// read as those modes say). Where the system does not allow it (TIOCSTI
// switched off) the rest stays with the caller: returns how many bytes went
// back.
size_t ReturnTypedBytes(int fd, std::string_view bytes);
