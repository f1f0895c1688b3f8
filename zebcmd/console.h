// zebcmd's terminal: its own text, the keys it reads itself (PAUSE and the
// terminate question), and what it puts back after each program.
//
// - Text goes out as code page 437 characters in the terminal's encoding,
//   with "\n" line ends: the terminal's output processing adds the CR, also
//   in zebcmd's raw mode, which keeps output processing on.
// - Keys are read in raw mode through the platform's key decoder, one byte
//   at a time, so that a whole escape sequence is one key and what was typed
//   after the key stays for the next reader. Mouse reports are no keys.
//   Without a terminal one byte of stdin is a key; the end of input ends
//   the wait.
// - Signals: SIGINT while zebcmd itself runs is taken in (the interpreter
//   asks before its next line). Every other signal whose default ends the
//   process puts the terminal's modes back and ends zebcmd by that signal;
//   while a program runs, zebcmd first waits for the program to end and
//   undoes what it left (as after a killed program). SIGTSTP in raw mode
//   puts the modes back before the stop. A key wait continued in the
//   background stops its job again until fg; continued in the foreground it
//   sets raw mode again and shows its prompt again at the start of the line.
#pragma once
#include <string_view>

namespace zebcmd {

// Takes note of the terminal (stdin, stdout, their modes, the locale's
// encoding) and installs the signal handlers. Called once at the start.
void OpenConsole();
// Raw mode off and the colours reset, at the end of the batch.
void CloseConsole();

// A code page 437 text, and one with a line end.
void Out(std::string_view text);
void Say(std::string_view text);
// Bytes already in the terminal's encoding.
void OutBytes(std::string_view bytes);
// Clears the terminal in the colours in force.
void ClearTerminal();

// Whether a SIGINT came since the last call (and forgets it); never when
// the session is locked down.
bool TakeInterrupt();

// The session is locked down (SessionLocked()): Ctrl+C and Ctrl+\ end only
// the program that runs, never the batch (no terminate question, also not
// at PAUSE), and Ctrl+Z stops nothing: the programs run without the
// terminal's suspend key, zebcmd ignores SIGTSTP, and a program that stops
// itself is continued.
bool Locked();

// "Press any key to continue . . ." and one key; Ctrl+C there asks the
// terminate question. False when the user ends the batch.
bool PauseForKey();
// "Terminate batch job (Y/N)?": true for Y, and at the end of input.
bool AskTerminate();
// In a session with an idle limit (SessionIdleSeconds()), both waits end
// the batch when no key and no mouse report came for that long, with
// kIdleLogoutText on a line of its own.

// Around each program that zebcmd starts: SIGINT and SIGQUIT are the
// program's alone while it runs; afterwards the terminal gets back what the
// program may have left (zebcmd's modes, the mouse modes off, the cursor
// shown, and after a program that a signal ended the colours reset). Mouse
// reports still in flight are read and dropped before the next program
// starts, or by the next program itself after its first frame where it
// drains_itself (the launcher: kStaleReportsVar), or when the batch ends,
// so that none reaches a program or the shell; PAUSE drops them as they
// come. A program that drained its own reports (drained: the launcher
// ended by itself) leaves nothing to drain.
// A hang-up while a program runs (SIGHUP, or the terminal's end) ends
// zebcmd by SIGHUP in AfterProgram, once the program's processes are gone.
void BeforeProgram(bool drains_itself);
void AfterProgram(bool killed_by_signal, bool drained);

// The terminal hung up while a program ran; noted by the SIGHUP handler or
// by the wait for the program.
bool HangUpNoted();
void NoteHangUp();

}  // namespace zebcmd
