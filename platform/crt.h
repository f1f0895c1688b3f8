// The console: the classic CRT unit on the 80x25 cell buffer.
// Coordinates of the window-relative operations count from 1.
#pragma once
#include <cstdint>
#include <string_view>

// The program start: installs the terminal backend on the process's
// controlling terminal (stdin/stdout), unless a backend is already
// installed; without a terminal the program ends with a message. Every
// program calls this first.
void StartConsole();

// Current text attribute (background * 16 + foreground, bit 7 blink).
extern uint8_t TextAttr;

void TextColor(int color);       // foreground 0..15 (above 15: the low four bits, blinking)
void TextBackground(int color);  // background 0..7
void LowVideo();
void NormVideo();

// Window in absolute 1-based coordinates; an invalid window is ignored.
void Window(int x1, int y1, int x2, int y2);
struct WindowRect { int x1, y1, x2, y2; };
WindowRect CurrentWindow();

void GotoXY(int x, int y);  // window-relative; outside the window: ignored
int WhereX();               // window-relative column of the cursor
int WhereY();               // window-relative row of the cursor

void ClrScr();   // the window in the current attribute; cursor to its top-left
void ClrEol();   // from the cursor to the window's right edge
void InsLine();  // inserts a blank line at the cursor row, inside the window
void DelLine();  // deletes the cursor row, inside the window

// Writes at the cursor with the current attribute: wraps at the window's right
// edge, scrolls the window at its bottom; 7 bell, 8 back, 10 line feed,
// 13 carriage return, every other byte a glyph.
void Write(std::string_view text);
void WriteChar(char c);
void WriteLn(std::string_view text = {});  // text, then CR LF

// Keyboard: bytes as the BIOS gives them; an extended key is 0 then its scan code.
bool KeyPressed();   // a byte waiting (takes in what the terminal has sent, never blocks)
uint8_t ReadKey();   // blocks (in poll(), never spinning) until a byte is there

// Blocks until a key byte or a mouse event is waiting; returns at once if
// one already is. Flushes the screen first.
void WaitForInput();
// A wait of ReadKey or WaitForInput that an armed idle logout limits
// (session.h) ends the program when nothing comes for that long.

// From now on Ctrl+C (the PC's Ctrl+Break too) typed at the program ends it
// at once, wherever it takes in keys, as an interrupt: the last frame
// shown, the terminal restored, exit status 130. Off at start (the key is
// then the character 3). A program whose screens may be left this way sets
// it first thing.
void SetInterruptEndsProgram(bool on);

// Text mode: clears the screen, makes the whole screen the window,
// attribute 07h, and sets the BIOS video mode byte.
void TextMode(int mode);

// Speaker and time.
void Sound(int hz);
void NoSound();
void Delay(int ms);  // flushes the screen, then really waits

// Shows the cell buffer on the terminal now (the backend's diff writer).
void FlushScreen();

// A terminal of 24 rows shows 24 of the 25; one row is left out of view:
//   - the cursor's row (shown or not: where the program last wrote or placed
//     the cursor, so the newest line, prompt or message) stays in view;
//   - a program that marks what matters otherwise (a bar drawn straight into
//     video memory) names that row here (1..25); the named row stays in view
//     and so does the row of a shown cursor; 0 gives the choice back to the
//     cursor. The name holds until it is changed or a mode set clears it: a
//     program names 0 when it leaves the screen whose row it named;
//   - of the other rows, one that shows nothing (blanks in one background)
//     is left out, the same one as before while it still shows nothing;
//     when every row shows something, row 25, or else row 1, or else row 24
//     (the first of them that does not matter).
// The choice is made at each flush, from the cell buffer as it is then; a
// change of the row left out repaints the terminal. Below 24 rows or 80
// columns the terminal shows a notice instead of the screen: keys typed
// while it shows are dropped, and Ctrl+C there ends the program as an
// interrupt does (the terminal restored first).
void KeepRowInView(int row);
