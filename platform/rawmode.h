// The terminal's raw mode, for every program that reads keys itself: the
// console's backend and zebcmd's key waits.
#pragma once
#include <termios.h>

// Whether output processing stays on in raw mode. The console's writer puts
// out its own CR and LF; zebcmd's text relies on the terminal making "\n"
// a CR LF.
enum class RawOutput { AsWritten, Processed };

// The modes t with raw input: no line editing, no echo, no signal keys
// (Ctrl+C, Ctrl+\ and Ctrl+Z arrive as bytes), no flow control, no CR or
// NL translation, no stripping or marking of bytes, 8-bit characters; reads
// return each byte as it comes (VMIN 1, VTIME 0).
termios RawModeOf(const termios& t, RawOutput output);

// tcsetattr(fd, TCSADRAIN, &t), made again when a signal interrupts it
// (a stop by SIGTTOU from the background, continued later). False when it
// fails otherwise.
bool SetTerminalModes(int fd, const termios& t);
