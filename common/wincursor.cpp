/*
 * Shapes the text cursor through video interrupt 10h, function 1.
 */
#include "common/wincursor.h"

#include "common/screen.h"
#include "platform/video.h"

namespace {
void SetCursorType(uint8_t start, uint8_t end) {
  Registers r;
  r.ax = 0x0100;
  // The start line fills the high byte, the end line the low: 6 and 7 give 0607h.
  r.cx = static_cast<uint16_t>((start << 8) | end);
  Intr10(r);
}
}  // namespace

void InitWinTTT() {}

void CursorOff() { SetCursorType(14, 0); }

void CursorOn() {
  if (VideoSegment == 0xB000) {
    SetCursorType(12, 13);
  } else {
    SetCursorType(6, 7);
  }
}
