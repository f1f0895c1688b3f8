#include "platform/video.h"

#include "platform/console.h"
#include "platform/mouse.h"

uint8_t VideoRam[kScreenCols * kScreenRows * 2];
CursorState HardwareCursor;
int RowKeptInView = 0;

namespace {
uint8_t g_video_mode = 3;
}

uint8_t BiosVideoMode() { return g_video_mode; }

void ResetVideo(uint8_t mode) {
  g_video_mode = mode;
  for (int i = 0; i < kScreenCols * kScreenRows; ++i) {
    VideoRam[i * 2] = ' ';
    VideoRam[i * 2 + 1] = 0x07;
  }
  HardwareCursor = CursorState{};
  RowKeptInView = 0;
  HardwareCursor.start = mode == 7 ? 12 : 6;
  HardwareCursor.end = mode == 7 ? 13 : 7;
}

uint8_t PortRead(uint16_t port) {
  // Bit 3 (vertical retrace) and bit 0 (display not enabled) both set: a
  // retrace is always under way.
  if (port == 0x3DA || port == 0x3BA) return 0x09;
  return 0xFF;
}

uint16_t MouseVectorOffset() { return MouseIsPresent() ? 0x0533 : 0; }

static Adapter CurrentAdapter() {
  Backend* b = CurrentBackend();
  return b ? b->DisplayAdapter() : Adapter::Vga;
}

void Intr10(Registers& r) {
  switch (r.ah()) {
    case 0x00:  // set video mode
      ResetVideo(r.al() & 0x7F);
      break;
    case 0x01:  // cursor type: CH start line, CL end line
      HardwareCursor.start = r.cx >> 8;
      HardwareCursor.end = r.cx & 0xFF;
      break;
    case 0x02:  // cursor position: DH row, DL column
      if ((r.dx >> 8) < kScreenRows && (r.dx & 0xFF) < kScreenCols) {
        HardwareCursor.y = r.dx >> 8;
        HardwareCursor.x = r.dx & 0xFF;
      }
      break;
    case 0x03:  // read cursor position and type
      r.dx = static_cast<uint16_t>((HardwareCursor.y << 8) | HardwareCursor.x);
      r.cx = static_cast<uint16_t>((HardwareCursor.start << 8) | HardwareCursor.end);
      break;
    case 0x0F:  // current mode: AL mode, AH columns, BH page
      r.set_al(g_video_mode);
      r.set_ah(kScreenCols);
      r.set_bh(0);
      break;
    case 0x12: {  // alternate select
      Adapter a = CurrentAdapter();
      if (r.bl() == 0x32) {  // enable video addressing: answered by MCGA and VGA
        if (a == Adapter::Vga || a == Adapter::Mcga) r.set_al(0x12);
      } else if (r.bl() == 0x10) {  // get EGA information: EGA and VGA
        if (a == Adapter::Vga || a == Adapter::Ega) {
          Backend* b = CurrentBackend();
          bool mono = a == Adapter::Ega ? (b && b->EgaMonochrome())
                                        : g_video_mode == 7;
          r.set_bh(mono ? 1 : 0);
          r.set_bl(3);  // 256 KB
          r.cx = 0x0009;  // feature bits 0, switches 1001b
        }
      }
      break;
    }
    case 0x1C:  // video state buffer size: VGA only
      if (CurrentAdapter() == Adapter::Vga && r.al() == 0x00) {
        r.set_al(0x1C);
        r.bx = 2;
      }
      break;
    default:
      break;
  }
}
