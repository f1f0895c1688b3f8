// zebterm: a check of the terminal for users. It shows the 256 characters of
// code page 437 and the 16 colours on the 8 backgrounds, and for each key
// and mouse action what the programs get: the keystroke (a character code,
// or 0 and a scan code) and the mouse driver's buttons and cell. Two Esc in
// a row end it.
#include <cstdio>
#include <string>

#include "platform/crt.h"
#include "platform/mouse.h"
#include "platform/program.h"
#include "platform/video.h"

namespace {

const char* const kColourNames[16] = {
    "Black",    "Blue",      "Green",      "Cyan",      "Red",      "Magenta",      "Brown",  "LightGray",
    "DarkGray", "LightBlue", "LightGreen", "LightCyan", "LightRed", "LightMagenta", "Yellow", "White",
};

constexpr uint8_t kPlain = 0x07;
constexpr uint8_t kTitle = 0x1F;
constexpr uint8_t kLabel = 0x03;

void PutCell(int col, int row, uint8_t ch, uint8_t attr) {  // 1-based
  uint8_t* p = &VideoRam[((row - 1) * kScreenCols + (col - 1)) * 2];
  p[0] = ch;
  p[1] = attr;
}

void Text(int col, int row, uint8_t attr, const std::string& s) {
  for (size_t i = 0; i < s.size() && col + static_cast<int>(i) <= kScreenCols; ++i)
    PutCell(col + static_cast<int>(i), row, static_cast<uint8_t>(s[i]), attr);
}

// A line of the status area, padded to the screen's width.
void StatusLine(int row, const std::string& s) {
  std::string line = s;
  line.resize(kScreenCols - 1, ' ');
  Text(2, row, kPlain, line);
}

std::string Hex2(int v) {
  char b[8];
  std::snprintf(b, sizeof b, "%02Xh", v & 0xFF);
  return b;
}

void DrawStatic(bool mouse) {
  TextAttr = kPlain;
  ClrScr();
  std::string title = " Zebrant terminal check";
  title.resize(kScreenCols, ' ');
  Text(1, 1, kTitle, title);

  // The character set: 16 rows of 16, row label = high digit.
  const char* digits = "0123456789ABCDEF";
  Text(2, 2, kLabel, "Code page 437");
  for (int lo = 0; lo < 16; ++lo) PutCell(6 + 2 * lo, 3, static_cast<uint8_t>(digits[lo]), kLabel);
  for (int hi = 0; hi < 16; ++hi) {
    PutCell(3, 4 + hi, static_cast<uint8_t>(digits[hi]), kLabel);
    PutCell(4, 4 + hi, '0', kLabel);
    for (int lo = 0; lo < 16; ++lo) PutCell(6 + 2 * lo, 4 + hi, static_cast<uint8_t>(hi * 16 + lo), kPlain);
  }

  // The colours: one row per foreground, one sample per background.
  Text(42, 2, kLabel, "Colour");
  Text(57, 2, kLabel, "on background");
  for (int bg = 0; bg < 8; ++bg) PutCell(58 + 3 * bg, 3, static_cast<uint8_t>('0' + bg), kLabel);
  for (int fg = 0; fg < 16; ++fg) {
    char name[24];
    std::snprintf(name, sizeof name, "%2d %s", fg, kColourNames[fg]);
    Text(42, 4 + fg, kPlain, name);
    for (int bg = 0; bg < 8; ++bg) {
      const uint8_t attr = static_cast<uint8_t>(bg * 16 + fg);
      PutCell(57 + 3 * bg, 4 + fg, ' ', attr);
      PutCell(58 + 3 * bg, 4 + fg, 'A', attr);
      PutCell(59 + 3 * bg, 4 + fg, ' ', attr);
    }
  }

  const uint8_t mode = BiosVideoMode();
  std::string info = "Video mode " + std::to_string(mode) + (mode == 7 ? " (monochrome)" : " (colour)") +
                     ", mouse driver " + (mouse ? "present" : "not present");
  StatusLine(21, info);
  StatusLine(22, "Key:   (press a key)");
  StatusLine(23, mouse ? "Mouse: (move or click)" : "Mouse: none");
  Text(2, 25, kLabel, "Keys and mouse show what the programs get. Esc twice in a row ends.");
}

std::string KeyText(uint8_t ch, uint8_t scan, bool extended) {
  if (extended)
    return "Key:   0, scan code " + Hex2(scan) + " (" + std::to_string(scan) + ")";
  std::string s = "Key:   character " + std::to_string(ch) + " (" + Hex2(ch) + ")";
  return s;
}

std::string ButtonNames(int b) {
  if (b == 0) return "none";
  std::string s;
  auto add = [&s](const char* n) {
    if (!s.empty()) s += "+";
    s += n;
  };
  if (b & 1) add("left");
  if (b & 2) add("right");
  if (b & 4) add("middle");
  return s;
}

}  // namespace

int main() {
  StartConsole();
  bool mouse = MouseVectorOffset() != 0;
  if (mouse) {
    Registers r;
    r.ax = 0;
    Intr33(r);
    mouse = r.ax != 0;
  }
  DrawStatic(mouse);
  GotoXY(1, 24);

  int escapes = 0;
  int last_buttons = -1, last_x = -1, last_y = -1;
  for (;;) {
    WaitForInput();
    while (KeyPressed()) {
      const uint8_t c = ReadKey();
      if (c == 0) {
        const uint8_t scan = ReadKey();
        StatusLine(22, KeyText(0, scan, true));
        escapes = 0;
        continue;
      }
      StatusLine(22, KeyText(c, 0, false));
      PutCell(50, 22, c, 0x0E);  // the character itself, as a glyph
      if (c == 27) {
        if (++escapes == 2) {
          TextAttr = kPlain;
          ClrScr();
          ProgramEnd(0);
        }
      } else {
        escapes = 0;
      }
    }
    if (mouse) {
      Registers r;
      r.ax = 3;
      Intr33(r);
      if (r.bx != last_buttons || r.cx != last_x || r.dx != last_y) {
        last_buttons = r.bx;
        last_x = r.cx;
        last_y = r.dx;
        StatusLine(23, "Mouse: buttons " + std::to_string(r.bx) + " (" + ButtonNames(r.bx) +
                           "), cell " + std::to_string(r.cx / 8) + "," + std::to_string(r.dx / 8) +
                           " (x " + std::to_string(r.cx) + ", y " + std::to_string(r.dx) + ")");
      }
    }
  }
}
