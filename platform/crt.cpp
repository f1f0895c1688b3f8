/*
 * Turns CRT-style calls into edits of the cell buffer VideoRam and moves of HardwareCursor, which
 * reach the terminal when FlushScreen hands CurrentScreen() to the backend. Input runs the other
 * way: TakeInInput pulls events and sorts them into the key queue here or the mouse driver's
 * queue. Window bounds are 1-based while cells and cursor are 0-based, hence the many "- 1" terms.
 * Without a backend the drawing calls still edit memory, and ReadKey returns 0 once the queue is
 * empty.
 */
#include "platform/crt.h"

#include <algorithm>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <deque>
#include <memory>
#include <vector>

#include "platform/batchlink.h"
#include "platform/console.h"
#include "platform/mouse.h"
#include "platform/program.h"
#include "platform/session.h"
#include "platform/video.h"

uint8_t TextAttr = 0x07;

namespace {
constexpr uint8_t kCtrlC = 3;

// The console's state.
struct Console {
  std::unique_ptr<Backend> backend;
  // Bytes, not keystrokes: an extended key takes two entries, 0 then its scan code, so fetching it
  // takes two ReadKey calls.
  std::deque<uint8_t> keys;
  // The window, absolute and 1-based.
  int wx1 = 1, wy1 = 1, wx2 = kScreenCols, wy2 = kScreenRows;
  bool interrupt_ends = false;  // Ctrl+C typed at the program ends it
};
Console g;

// Two bytes a cell, character then attribute: column 79 of row 24 starts at (24 * 80 + 79) * 2 =
// 3998. There is no range check, so callers must pass 0-based positions on the screen.
uint8_t* CellAt(int col0, int row0) { return &VideoRam[(row0 * kScreenCols + col0) * 2]; }

void FillRow(int row0, int from0, int to0, uint8_t attr) {
  for (int c = from0; c <= to0; ++c) {
    uint8_t* p = CellAt(c, row0);
    p[0] = ' ';
    p[1] = attr;
  }
}

void CopyRow(int dst0, int src0) {
  for (int c = g.wx1 - 1; c <= g.wx2 - 1; ++c) {
    uint8_t* d = CellAt(c, dst0);
    uint8_t* s = CellAt(c, src0);
    d[0] = s[0];
    d[1] = s[1];
  }
}

// Scrolls the window's rows from..bottom up by one (0-based absolute rows).
void ScrollUp(int from0) {
  // Goes top down, so each row is read before it is overwritten. When from0 is the bottom row
  // nothing is copied and that row is just blanked.
  for (int r = from0; r < g.wy2 - 1; ++r) CopyRow(r, r + 1);
  FillRow(g.wy2 - 1, g.wx1 - 1, g.wx2 - 1, TextAttr);
}

void LineFeed() {
  if (HardwareCursor.y + 1 > g.wy2 - 1) {
    ScrollUp(g.wy1 - 1);
  } else {
    ++HardwareCursor.y;
  }
}

void PutGlyph(uint8_t c) {
  uint8_t* p = CellAt(HardwareCursor.x, HardwareCursor.y);
  p[0] = c;
  p[1] = TextAttr;
  // The wrap comes right after the last column is written, not before the next character, so a
  // glyph in the window's bottom-right cell scrolls the window at once.
  if (HardwareCursor.x + 1 > g.wx2 - 1) {
    HardwareCursor.x = g.wx1 - 1;
    LineFeed();
  } else {
    ++HardwareCursor.x;
  }
}

void Bell() {
  if (!g.backend) return;
  g.backend->Tone(800);
  g.backend->ToneOff();
}

void FullScreenWindow() {
  g.wx1 = 1;
  g.wy1 = 1;
  g.wx2 = kScreenCols;
  g.wy2 = kScreenRows;
}

// Waits for input as long as the idle limit allows, where it counts; at the
// limit the program ends.
bool TakeInInputOrIdleEnd() {
  const int idle_s = IdleLogoutArmed() ? SessionIdleSeconds() : 0;
  if (idle_s <= 0) return TakeInInput(-1);
  // A wait that gives nothing has waited its whole time.
  for (long long left = idle_s * 1000LL; left > 0; left -= INT_MAX) {
    // Pump takes its time as an int, so a long limit is waited in slices: 3,000,000 s is one slice
    // of 2,147,483,647 ms, then one of 852,516,353. Any event, a mouse report included, returns
    // true, and the next call starts the full limit again.
    if (TakeInInput(static_cast<int>(std::min<long long>(left, INT_MAX)))) return true;
  }
  ProgramEndSaying(kExitEndBatch, kIdleLogoutText);
}
}  // namespace

// ---- backend ----------------------------------------------------------------

void SetBackend(std::unique_ptr<Backend> backend) {
  // Stored first, because the mode byte and the mouse check below are asked of the new backend.
  g.backend = std::move(backend);
  TextAttr = 0x07;
  FullScreenWindow();
  g.keys.clear();
  g.interrupt_ends = false;
  ResetVideo(g.backend ? g.backend->InitialVideoMode() : 3);
  MouseReset();
  MouseSetPresent(g.backend && g.backend->MouseAvailable());
}

Backend* CurrentBackend() { return g.backend.get(); }

ScreenView CurrentScreen() {
  ScreenView v;
  // Points at the live buffer, not a copy; the cursor, row and attribute are copied.
  v.cells = VideoRam;
  v.cursor = HardwareCursor;
  v.kept_row = RowKeptInView;
  v.attr = TextAttr;
  return v;
}

// Keystrokes to the keyboard buffer, mouse reports to the driver; the ends
// that the terminal asks for, and Ctrl+C where it ends the program, end it.
bool TakeInInput(int timeout_ms) {
  if (!g.backend) return false;
  const std::vector<InputEvent> events = g.backend->Pump(timeout_ms);
  for (const InputEvent& e : events) {
    switch (e.kind) {
      case InputEvent::Mouse:
        MouseQueueEvent(e.mouse);
        continue;
      case InputEvent::HangUp:
        ProgramEndByHangUp();
      case InputEvent::Interrupt:
        ProgramEndByInterrupt();
      case InputEvent::Key:
        break;
    }
    // Tested before queueing, so Ctrl+C ends the program even when unread keys are waiting ahead
    // of it.
    if (e.ch == kCtrlC && g.interrupt_ends) ProgramEndByInterrupt();
    g.keys.push_back(e.ch);
    if (e.ch == 0) g.keys.push_back(e.scan);
  }
  // True for mouse reports too, so a caller that needs a key must test the queue again.
  return !events.empty();
}

void SetInterruptEndsProgram(bool on) { g.interrupt_ends = on; }

// ---- attributes and window --------------------------------------------------

// A colour above 15 is its low four bits, blinking.
void TextColor(int color) {
  uint8_t c = static_cast<uint8_t>(color);
  // For example 20 (14h) becomes 84h: colour 4, blinking.
  if (c > 15) c = static_cast<uint8_t>((c & 0x0F) | 0x80);
  // The mask keeps only the background, so a colour of 15 or less also ends blinking.
  TextAttr = static_cast<uint8_t>((TextAttr & 0x70) | c);
}
void TextBackground(int color) {
  // Keeps blink and foreground: background 1 on 07h gives 17h.
  TextAttr = static_cast<uint8_t>((TextAttr & 0x8F) | ((color & 0x07) << 4));
}
void LowVideo() { TextAttr &= 0xF7; }
void NormVideo() { TextAttr = 0x07; }

void Window(int x1, int y1, int x2, int y2) {
  if (x1 < 1 || y1 < 1 || x2 > kScreenCols || y2 > kScreenRows || x1 > x2 || y1 > y2) return;
  g.wx1 = x1;
  g.wy1 = y1;
  g.wx2 = x2;
  g.wy2 = y2;
  // Must follow the new bounds, since GotoXY counts from them.
  GotoXY(1, 1);
}

WindowRect CurrentWindow() { return {g.wx1, g.wy1, g.wx2, g.wy2}; }

void GotoXY(int x, int y) {
  // In a window starting at column 10, x = 3 gives ax = 12, stored as cursor column 11; WhereX
  // turns that back into 3.
  int ax = g.wx1 + x - 1, ay = g.wy1 + y - 1;
  if (x < 1 || y < 1 || ax > g.wx2 || ay > g.wy2) return;
  HardwareCursor.x = ax - 1;
  HardwareCursor.y = ay - 1;
}

int WhereX() { return HardwareCursor.x + 1 - g.wx1 + 1; }
int WhereY() { return HardwareCursor.y + 1 - g.wy1 + 1; }

// ---- clearing and lines -----------------------------------------------------

void ClrScr() {
  for (int r = g.wy1 - 1; r <= g.wy2 - 1; ++r) FillRow(r, g.wx1 - 1, g.wx2 - 1, TextAttr);
  HardwareCursor.x = g.wx1 - 1;
  HardwareCursor.y = g.wy1 - 1;
}

void ClrEol() { FillRow(HardwareCursor.y, HardwareCursor.x, g.wx2 - 1, TextAttr); }

void InsLine() {
  // Goes bottom up, the reverse of ScrollUp, so that no row is overwritten before it has been
  // copied down.
  for (int r = g.wy2 - 1; r > HardwareCursor.y; --r) CopyRow(r, r - 1);
  FillRow(HardwareCursor.y, g.wx1 - 1, g.wx2 - 1, TextAttr);
}

void DelLine() { ScrollUp(HardwareCursor.y); }

// ---- writing ----------------------------------------------------------------

void WriteChar(char ch) {
  uint8_t c = static_cast<uint8_t>(ch);
  switch (c) {
    case 7:
      Bell();
      break;
    case 8:
      // Only moves the cursor: the character stays, and at the window's left edge nothing happens.
      if (HardwareCursor.x > g.wx1 - 1) --HardwareCursor.x;
      break;
    case 10:
      LineFeed();
      break;
    case 13:
      HardwareCursor.x = g.wx1 - 1;
      break;
    default:
      PutGlyph(c);
      break;
  }
}

void Write(std::string_view text) {
  for (char c : text) WriteChar(c);
}

void WriteLn(std::string_view text) {
  Write(text);
  WriteChar('\r');
  WriteChar('\n');
}

// ---- keyboard ---------------------------------------------------------------

bool KeyPressed() {
  if (g.keys.empty()) TakeInInput(0);
  return !g.keys.empty();
}

uint8_t ReadKey() {
  // Loops because a wait can end with mouse reports alone, which leave the key queue empty.
  while (g.keys.empty()) {
    if (!g.backend) return 0;
    FlushScreen();
    TakeInInputOrIdleEnd();
  }
  uint8_t c = g.keys.front();
  g.keys.pop_front();
  return c;
}

void WaitForInput() {
  if (!g.backend) return;
  if (!g.keys.empty() || MouseEventsPending()) return;
  FlushScreen();
  if (TakeInInput(0) && (!g.keys.empty() || MouseEventsPending())) return;
  while (g.keys.empty() && !MouseEventsPending()) TakeInInputOrIdleEnd();
}

// ---- mode, sound, time ------------------------------------------------------

// The BIOS sets the mode (its byte, a blank screen, the cursor); the console
// then forgets its window and colours.
void TextMode(int mode) {
  Registers r;
  r.set_al(static_cast<uint8_t>(mode));
  Intr10(r);
  FullScreenWindow();
  TextAttr = 0x07;
}

void Sound(int hz) {
  if (g.backend) g.backend->Tone(hz);
}

void NoSound() {
  if (g.backend) g.backend->ToneOff();
}

void Delay(int ms) {
  if (!g.backend) return;
  FlushScreen();
  g.backend->Sleep(ms);
}

// Only notes the row; the next flush passes it on through CurrentScreen.
void KeepRowInView(int row) { RowKeptInView = row >= 1 && row <= kScreenRows ? row : 0; }

void FlushScreen() {
  if (g.backend) g.backend->Present(CurrentScreen());
}
