#include "common/screen.h"

#include <iterator>

#include "platform/video.h"

ScreenState ScreenUnit;
uint16_t& VideoSegment = ScreenUnit.VideoSegment;
bool& SnowCheck = ScreenUnit.SnowCheck;

namespace {
constexpr long kVideoBytes = sizeof(VideoRam);

struct FrameStyle {
  uint8_t top_left, top_right, bottom_left, bottom_right, horizontal, vertical;
};

constexpr FrameStyle kFrameStyles[] = {
    {0x20, 0x20, 0x20, 0x20, 0x20, 0x20},  // 0: blanks
    {0xDA, 0xBF, 0xC0, 0xD9, 0xC4, 0xB3},  // 1: single line
    {0xC9, 0xBB, 0xC8, 0xBC, 0xCD, 0xBA},  // 2: double line
    {0xD6, 0xB7, 0xD3, 0xBD, 0xC4, 0xBA},  // 3: double sides, single top and bottom
    {0xD5, 0xB8, 0xD4, 0xBE, 0xCD, 0xB3},  // 4: single sides, double top and bottom
};

FrameStyle StyleFor(int style) {
  if (style >= 0 && style < static_cast<int>(std::size(kFrameStyles))) return kFrameStyles[style];
  uint8_t c = static_cast<uint8_t>(style);
  return {c, c, c, c, c, c};
}

// On a PC these would be CLI and STI around the retrace wait and the store
// of one cell. A Linux process has no interrupt flag to clear; they mark
// where the real thing would hold interrupts off.
void DisableInterrupts() {}
void EnableInterrupts() {}

// Waits for a moment at which a store into a colour adapter's memory causes
// no snow: a vertical retrace that is under way, or the start of the next
// horizontal retrace.
void WaitForRetrace() {
  for (;;) {
    uint8_t status = PortRead(0x3DA);
    if (status & 0x08) return;    // vertical retrace: free to store
    if (status & 0x01) continue;  // a horizontal retrace already under way: too late
    while (!(PortRead(0x3DA) & 0x01)) {
    }
    return;
  }
}

void PutChar(int column, int row, uint8_t attribute, uint8_t c) {
  char ch = static_cast<char>(c);
  PutText(column, row, attribute, std::string_view(&ch, 1));
}
}  // namespace

void InitScreen() {
  VideoSegment = GetVideoMode() == 7 ? 0xB000 : 0xB800;
  SnowCheck = DetectAdapter() == 1;
}

uint8_t MakeAttribute(int fore, int back) { return static_cast<uint8_t>((back * 16) | fore); }

std::string RepeatChar(int count, char c) {
  if (count < 1 || count > 80) count = 1;
  return std::string(static_cast<size_t>(count), c);
}

// Both segments are the one cell buffer of the platform. Cells that would
// lie outside the 4000 bytes of the screen (a text running off its end, or
// a position before its start) are not written.
void PutText(int column, int row, uint8_t attribute, std::string_view text) {
  long offset = static_cast<long>(row - 1) * 160 + static_cast<long>(column - 1) * 2;
  if (text.empty()) return;
  for (char ch : text) {
    if (offset >= kVideoBytes) break;
    if (offset >= 0) {
      if (SnowCheck) {
        DisableInterrupts();
        WaitForRetrace();
      }
      VideoRam[offset] = static_cast<uint8_t>(ch);
      VideoRam[offset + 1] = attribute;
      if (SnowCheck) EnableInterrupts();
    }
    offset += 2;
  }
}

void ClearArea(int x1, int y1, int x2, int y2, int fore, int back) {
  if (x2 > 80) x2 = 80;
  uint8_t attr = MakeAttribute(fore, back);
  std::string blanks = RepeatChar(x2 - x1 + 1, ' ');
  for (int row = y1; row <= y2; ++row) PutText(x1, row, attr, blanks);
}

void DrawFrame(int x1, int y1, int x2, int y2, int fore, int back, int style) {
  uint8_t attr = MakeAttribute(fore, back);
  FrameStyle s = StyleFor(style);
  std::string edge = RepeatChar(x2 - x1 - 1, static_cast<char>(s.horizontal));

  PutChar(x1, y1, attr, s.top_left);
  PutText(x1 + 1, y1, attr, edge);
  PutChar(x2, y1, attr, s.top_right);
  for (int row = y1 + 1; row <= y2 - 1; ++row) {
    PutChar(x1, row, attr, s.vertical);
    PutChar(x2, row, attr, s.vertical);
  }
  PutChar(x1, y2, attr, s.bottom_left);
  PutText(x1 + 1, y2, attr, edge);
  PutChar(x2, y2, attr, s.bottom_right);
}

void DrawFilledFrame(int x1, int y1, int x2, int y2, int fore, int back, int style) {
  DrawFrame(x1, y1, x2, y2, fore, back, style);
  ClearArea(x1 + 1, y1 + 1, x2 - 1, y2 - 1, fore, back);
}

void WriteColoured(int x, int y, int fore, int back, std::string_view text) {
  PutText(x, y, MakeAttribute(fore, back), text);
}

void WriteCentred(int row, int fore, int back, std::string_view text) {
  int column = 40 - static_cast<int>(text.size() / 2);
  PutText(column, row, MakeAttribute(fore, back), text);
}

void WriteCentredBetween(int left, int right, int row, int fore, int back, std::string_view text) {
  int width = right - left + 1;
  int length = static_cast<int>(text.size());
  if (length >= width) {
    WriteColoured(left, row, fore, back, text);
  } else {
    WriteColoured(left + (width - length) / 2, row, fore, back, text);
  }
}

uint8_t GetVideoMode() {
  Registers r;
  r.ax = 0x0F00;
  Intr10(r);
  return r.al();
}

int DetectAdapter() {
  uint8_t mode = GetVideoMode();

  Registers r;
  r.ax = 0x1C00;  // video state buffer size
  r.cx = 0xFFFF;
  Intr10(r);
  if (r.al() == 0x1C) return 4;

  r = Registers{};
  r.ax = 0x1200;  // enable video addressing
  r.set_bl(0x32);
  Intr10(r);
  if (r.al() == 0x12) return 3;

  r = Registers{};
  r.ax = 0x1200;  // get EGA information
  r.set_bl(0x10);
  r.set_bh(0xFF);
  r.cx = 0xFFFF;
  Intr10(r);
  if (r.cx != 0xFFFF && r.bh() <= 1) {
    bool drives_display = (r.bh() == 1 && mode == 7) || (r.bh() == 0 && mode != 7);
    if (drives_display) return 2;
  }

  return mode == 7 ? 0 : 1;
}
