// The PC's text screen as the programs see it: video memory, the BIOS video
// services, the status port and the low memory words they look at.
#pragma once
#include <cstdint>

constexpr int kScreenCols = 80;
constexpr int kScreenRows = 25;

// Video memory of the 80x25 text screen: for each cell (row-major) the
// character byte (code page 437) followed by the attribute byte, exactly as
// at B800:0000. The direct writers store here; the console writes here too;
// the backend shows it.
extern uint8_t VideoRam[kScreenCols * kScreenRows * 2];

// The registers of a software interrupt call.
struct Registers {
  uint16_t ax = 0, bx = 0, cx = 0, dx = 0;
  uint8_t al() const { return ax & 0xFF; }
  uint8_t ah() const { return ax >> 8; }
  uint8_t bl() const { return bx & 0xFF; }
  uint8_t bh() const { return bx >> 8; }
  void set_al(uint8_t v) { ax = (ax & 0xFF00) | v; }
  void set_ah(uint8_t v) { ax = (ax & 0x00FF) | (v << 8); }
  void set_bl(uint8_t v) { bx = (bx & 0xFF00) | v; }
  void set_bh(uint8_t v) { bx = (bx & 0x00FF) | (v << 8); }
};

// INT 10h, the BIOS video services: 00h (set mode), 01h (cursor type),
// 02h (set cursor position), 03h (read cursor), 0Fh (current mode),
// 12h (EGA information / enable video addressing), 1Ch (video state size).
// What 12h and 1Ch answer follows the adapter the backend reports.
void Intr10(Registers& r);

// The BIOS video mode byte at 0040:0049. The video services own it: it
// changes only by a mode set (INT 10h function 00h) or by ResetVideo.
uint8_t BiosVideoMode();

// The display at power-on in the given mode, as the BIOS leaves it after a
// mode set: the mode byte, every cell a blank in attribute 07h, the cursor
// at the top-left in the mode's shape.
void ResetVideo(uint8_t mode);

// A port read; 3DAh (the colour adapter's status port) always reports a
// retrace, so no write ever waits.
uint8_t PortRead(uint16_t port);

// The word at 0000:00CC, the offset half of the INT 33h vector: non-zero
// exactly when the mouse driver is present.
uint16_t MouseVectorOffset();

// The hardware cursor: absolute position (0-based) and shape as set by
// INT 10h functions 01h and 02h.
struct CursorState {
  int x = 0, y = 0;
  uint8_t start = 6, end = 7;
  bool Visible() const { return !(start & 0x20) && start <= end; }
};
extern CursorState HardwareCursor;

// The row (1..25) that a terminal too short for all 25 rows must keep in
// view, or 0: the cursor's row decides. Set by KeepRowInView (crt.h).
extern int RowKeptInView;

// Adapter answers the BIOS gives (the code of the screen unit's detection).
enum class Adapter { Monochrome = 0, Cga = 1, Ega = 2, Mcga = 3, Vga = 4 };
