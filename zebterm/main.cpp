// zebterm: a check of the terminal for users. It shows the 256 characters of
// code page 437 and the 16 colours on the 8 backgrounds, and for each key
// and mouse action what the programs get: the keystroke (a character code,
// or 0 and a scan code) and the mouse driver's buttons and cell, and the
// screen cell of the last press. Two Esc in a row end it.
#include "platform/backend.h"
#include "platform/crt.h"
#include "platform/mouse.h"
#include "platform/program.h"
#include "zebterm/checkscreen.h"

namespace {

constexpr uint8_t kEsc = 27;

// Whether the mouse driver is there: its vector is set and its reset says so.
bool DetectMouse() {
  if (MouseVectorOffset() == 0) return false;
  Registers r;
  r.ax = 0;
  Intr33(r);
  return r.ax != 0;
}

// Shows every key that waits; two Esc in a row end the program.
void TakeKeys(int& escapes) {
  while (KeyPressed()) {
    const uint8_t c = ReadKey();
    if (c == 0) {
      ShowExtendedKey(ReadKey());
      escapes = 0;
      continue;
    }
    ShowCharacterKey(c);
    escapes = c == kEsc ? escapes + 1 : 0;
    if (escapes == 2) {
      TextAttr = 0x07;
      ClrScr();
      ProgramEnd(0);
    }
  }
}

struct MouseState {
  int buttons = -1, x = -1, y = -1;
  int press_col = -1, press_row = -1;  // the cell of the last press on the screen
};

// Shows the driver's state when it changed.
void TakeMouse(MouseState& last) {
  Registers r;
  r.ax = 3;
  Intr33(r);
  MouseState now = last;
  now.buttons = r.bx;
  now.x = r.cx;
  now.y = r.dx;
  int col = 0, row = 0;
  if (MouseTakePressCell(col, row)) {
    now.press_col = col;
    now.press_row = row;
  }
  if (now.buttons == last.buttons && now.x == last.x && now.y == last.y && now.press_col == last.press_col &&
      now.press_row == last.press_row)
    return;
  last = now;
  ShowMouse(now.buttons, now.x, now.y, now.press_col, now.press_row);
}

}  // namespace

int main() {
  StartConsole();
  const bool mouse = DetectMouse();
  DrawCheckScreen(mouse);
  GotoXY(1, 24);
  int escapes = 0;
  MouseState last;
  for (;;) {
    WaitForInput();
    TakeKeys(escapes);
    if (mouse) TakeMouse(last);
  }
}
