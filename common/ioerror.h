// The I/O error reporter: the failure check after file operations, and the
// return to a plain text screen.
#pragma once

// Reads the pending I/O code (clearing it) and the DOS error code; a known
// code is reported on a cleared screen, one key, and the program ends with 0.
void CheckIOError();
// Brings the display into a plain 80x25 text state.
void ResetScreen();
// The message of a reported code, or nullptr for a code that is not reported.
const char* IOErrorMessage(int code);
