#include "platform/crt.h"

#include <cstdio>
#include <cstdlib>
#include <deque>
#include <memory>
#include <vector>

#include "platform/console.h"
#include "platform/mouse.h"
#include "platform/video.h"

uint8_t TextAttr = 0x07;

namespace {
std::unique_ptr<Backend> g_backend;
std::deque<uint8_t> g_keys;
// The window, absolute and 1-based.
int wx1 = 1, wy1 = 1, wx2 = kScreenCols, wy2 = kScreenRows;

uint8_t* CellAt(int col0, int row0) { return &VideoRam[(row0 * kScreenCols + col0) * 2]; }

void FillRow(int row0, int from0, int to0, uint8_t attr) {
  for (int c = from0; c <= to0; ++c) {
    uint8_t* p = CellAt(c, row0);
    p[0] = ' ';
    p[1] = attr;
  }
}

void CopyRow(int dst0, int src0) {
  for (int c = wx1 - 1; c <= wx2 - 1; ++c) {
    uint8_t* d = CellAt(c, dst0);
    uint8_t* s = CellAt(c, src0);
    d[0] = s[0];
    d[1] = s[1];
  }
}

// Scrolls the window's rows from..bottom up by one (0-based absolute rows).
void ScrollUp(int from0) {
  for (int r = from0; r < wy2 - 1; ++r) CopyRow(r, r + 1);
  FillRow(wy2 - 1, wx1 - 1, wx2 - 1, TextAttr);
}

void LineFeed() {
  if (HardwareCursor.y + 1 > wy2 - 1) {
    ScrollUp(wy1 - 1);
  } else {
    ++HardwareCursor.y;
  }
}

void PutGlyph(uint8_t c) {
  uint8_t* p = CellAt(HardwareCursor.x, HardwareCursor.y);
  p[0] = c;
  p[1] = TextAttr;
  if (HardwareCursor.x + 1 > wx2 - 1) {
    HardwareCursor.x = wx1 - 1;
    LineFeed();
  } else {
    ++HardwareCursor.x;
  }
}

void Bell() {
  if (!g_backend) return;
  g_backend->Tone(800);
  g_backend->ToneOff();
}

void FullScreenWindow() {
  wx1 = 1;
  wy1 = 1;
  wx2 = kScreenCols;
  wy2 = kScreenRows;
}
}  // namespace

// ---- backend ----------------------------------------------------------------

void SetBackend(std::unique_ptr<Backend> backend) {
  g_backend = std::move(backend);
  TextAttr = 0x07;
  FullScreenWindow();
  g_keys.clear();
  ResetVideo(g_backend ? g_backend->InitialVideoMode() : 3);
  MouseReset();
  MouseSetPresent(g_backend && g_backend->MouseAvailable());
}

Backend* CurrentBackend() { return g_backend.get(); }

bool TakeInInput(int timeout_ms) {
  if (!g_backend) return false;
  const std::vector<InputEvent> events = g_backend->Pump(timeout_ms);
  for (const InputEvent& e : events) {
    if (e.kind == InputEvent::Mouse) {
      MouseQueueEvent(e.mouse);
      continue;
    }
    g_keys.push_back(e.ch);
    if (e.ch == 0) g_keys.push_back(e.scan);
  }
  return !events.empty();
}

// ---- attributes and window --------------------------------------------------

// A colour above 15 is its low four bits, blinking.
void TextColor(int color) {
  uint8_t c = static_cast<uint8_t>(color);
  if (c > 15) c = static_cast<uint8_t>((c & 0x0F) | 0x80);
  TextAttr = static_cast<uint8_t>((TextAttr & 0x70) | c);
}
void TextBackground(int color) {
  TextAttr = static_cast<uint8_t>((TextAttr & 0x8F) | ((color & 0x07) << 4));
}
void LowVideo() { TextAttr &= 0xF7; }
void NormVideo() { TextAttr = 0x07; }

void Window(int x1, int y1, int x2, int y2) {
  if (x1 < 1 || y1 < 1 || x2 > kScreenCols || y2 > kScreenRows || x1 > x2 || y1 > y2) return;
  wx1 = x1;
  wy1 = y1;
  wx2 = x2;
  wy2 = y2;
  GotoXY(1, 1);
}

WindowRect CurrentWindow() { return {wx1, wy1, wx2, wy2}; }

void GotoXY(int x, int y) {
  int ax = wx1 + x - 1, ay = wy1 + y - 1;
  if (x < 1 || y < 1 || ax > wx2 || ay > wy2) return;
  HardwareCursor.x = ax - 1;
  HardwareCursor.y = ay - 1;
}

int WhereX() { return HardwareCursor.x + 1 - wx1 + 1; }
int WhereY() { return HardwareCursor.y + 1 - wy1 + 1; }

// ---- clearing and lines -----------------------------------------------------

void ClrScr() {
  for (int r = wy1 - 1; r <= wy2 - 1; ++r) FillRow(r, wx1 - 1, wx2 - 1, TextAttr);
  HardwareCursor.x = wx1 - 1;
  HardwareCursor.y = wy1 - 1;
}

void ClrEol() { FillRow(HardwareCursor.y, HardwareCursor.x, wx2 - 1, TextAttr); }

void InsLine() {
  for (int r = wy2 - 1; r > HardwareCursor.y; --r) CopyRow(r, r - 1);
  FillRow(HardwareCursor.y, wx1 - 1, wx2 - 1, TextAttr);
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
      if (HardwareCursor.x > wx1 - 1) --HardwareCursor.x;
      break;
    case 10:
      LineFeed();
      break;
    case 13:
      HardwareCursor.x = wx1 - 1;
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
  if (g_keys.empty()) TakeInInput(0);
  return !g_keys.empty();
}

uint8_t ReadKey() {
  while (g_keys.empty()) {
    if (!g_backend) return 0;
    FlushScreen();
    TakeInInput(-1);
  }
  uint8_t c = g_keys.front();
  g_keys.pop_front();
  return c;
}

void WaitForInput() {
  if (!g_backend) return;
  if (!g_keys.empty() || MouseEventsPending()) return;
  FlushScreen();
  if (TakeInInput(0) && (!g_keys.empty() || MouseEventsPending())) return;
  while (g_keys.empty() && !MouseEventsPending()) TakeInInput(-1);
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
  if (g_backend) g_backend->Tone(hz);
}

void NoSound() {
  if (g_backend) g_backend->ToneOff();
}

void Delay(int ms) {
  if (!g_backend) return;
  FlushScreen();
  g_backend->Sleep(ms);
}

void KeepRowInView(int row) { RowKeptInView = row >= 1 && row <= kScreenRows ? row : 0; }

void FlushScreen() {
  if (g_backend) g_backend->Present();
}
