/*
 * Paints the terminal check by writing character and attribute pairs straight into video memory,
 * so the cursor plays no part in where things land. The fixed screen is drawn once after a clear;
 * later key and mouse reports each rewrite one whole status row. Everything goes through one cell
 * writer, with strings clipped at the right edge on the way. Nothing is remembered between calls
 * except what is on the screen.
 */
#include "zebterm/checkscreen.h"

#include <cstdio>

#include "platform/crt.h"
#include "platform/video.h"

namespace {

const char* const kColourNames[16] = {
    "Black",    "Blue",      "Green",      "Cyan",      "Red",      "Magenta",      "Brown",  "LightGray",
    "DarkGray", "LightBlue", "LightGreen", "LightCyan", "LightRed", "LightMagenta", "Yellow", "White",
};

constexpr uint8_t kPlain = 0x07;
constexpr uint8_t kTitle = 0x1F;
constexpr uint8_t kLabel = 0x03;
constexpr uint8_t kGlyph = 0x0E;
// Behind the longest character report, "Key:   character 255 (FFh)", which starts in column 2 and
// ends in column 27.
constexpr int kGlyphCol = 50;

// Does no range check, so callers must keep col and row on the screen. Each cell takes two bytes,
// character first: column 3 of row 1 starts at byte 4.
void PutCell(int col, int row, uint8_t ch, uint8_t attr) {  // 1-based
  uint8_t* p = &VideoRam[((row - 1) * kScreenCols + (col - 1)) * 2];
  p[0] = ch;
  p[1] = attr;
}

void Text(int col, int row, uint8_t attr, const std::string& s) {
  for (size_t i = 0; i < s.size() && col + static_cast<int>(i) <= kScreenCols; ++i)
    PutCell(col + static_cast<int>(i), row, static_cast<uint8_t>(s[i]), attr);
}

std::string Hex2(int v) {
  char b[8];
  std::snprintf(b, sizeof b, "%02Xh", v & 0xFF);
  return b;
}

void DrawTitle() {
  std::string title = " Zebrant terminal check";
  title.resize(kScreenCols, ' ');
  Text(1, 1, kTitle, title);
}

// The character set: 16 rows of 16, row label = high digit.
void DrawCharacterSet() {
  const char* digits = "0123456789ABCDEF";
  Text(2, 2, kLabel, "Code page 437");
  for (int lo = 0; lo < 16; ++lo) PutCell(6 + 2 * lo, 3, static_cast<uint8_t>(digits[lo]), kLabel);
  for (int hi = 0; hi < 16; ++hi) {
    PutCell(3, 4 + hi, static_cast<uint8_t>(digits[hi]), kLabel);
    PutCell(4, 4 + hi, '0', kLabel);
    // Stored as a raw cell, so codes such as 7, 10 and 13 appear as glyphs instead of acting as
    // controls. Code 41h lands in column 8, row 8.
    for (int lo = 0; lo < 16; ++lo) PutCell(6 + 2 * lo, 4 + hi, static_cast<uint8_t>(hi * 16 + lo), kPlain);
  }
}

// The colours: one row per foreground, one sample per background.
void DrawColours() {
  Text(42, 2, kLabel, "Colour");
  Text(57, 2, kLabel, "on background");
  for (int bg = 0; bg < 8; ++bg) PutCell(58 + 3 * bg, 3, static_cast<uint8_t>('0' + bg), kLabel);
  for (int fg = 0; fg < 16; ++fg) {
    char name[24];
    // The longest name, "13 LightMagenta", has 15 characters and fills columns 42 to 56, right up
    // to the first sample.
    std::snprintf(name, sizeof name, "%2d %s", fg, kColourNames[fg]);
    Text(42, 4 + fg, kPlain, name);
    for (int bg = 0; bg < 8; ++bg) {
      // Background in the high digit, foreground in the low: 1 and 15 give 1Fh. Stopping at
      // background 7 leaves the top bit clear.
      const uint8_t attr = static_cast<uint8_t>(bg * 16 + fg);
      PutCell(57 + 3 * bg, 4 + fg, ' ', attr);
      PutCell(58 + 3 * bg, 4 + fg, 'A', attr);
      PutCell(59 + 3 * bg, 4 + fg, ' ', attr);
    }
  }
}

// Joins the names of the set bits, so 5 gives "left+middle".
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

void ShowStatus(int row, const std::string& text) {
  std::string line = text;
  // Pads to the last column to wipe a longer earlier text, and cuts what would not fit.
  line.resize(kScreenCols - 1, ' ');
  Text(2, row, kPlain, line);
}

void DrawCheckScreen(bool mouse) {
  // Set before ClrScr, which fills the screen with the current attribute.
  TextAttr = kPlain;
  ClrScr();
  DrawTitle();
  DrawCharacterSet();
  DrawColours();
  const uint8_t mode = BiosVideoMode();
  ShowStatus(21, "Video mode " + std::to_string(mode) + (mode == 7 ? " (monochrome)" : " (colour)") +
                     ", mouse driver " + (mouse ? "present" : "not present"));
  ShowStatus(kKeyRow, "Key:   (press a key)");
  ShowStatus(kMouseRow, mouse ? "Mouse: (move or click)" : "Mouse: none");
  Text(2, 25, kLabel, "Keys and mouse show what the programs get. Esc twice in a row ends.");
}

void ShowCharacterKey(uint8_t ch) {
  ShowStatus(kKeyRow, "Key:   character " + std::to_string(ch) + " (" + Hex2(ch) + ")");
  // Must follow ShowStatus, whose padding would blank the glyph; that same padding removes it when
  // an extended key comes next.
  PutCell(kGlyphCol, kKeyRow, ch, kGlyph);
}

void ShowExtendedKey(uint8_t scan) {
  ShowStatus(kKeyRow, "Key:   0, scan code " + Hex2(scan) + " (" + std::to_string(scan) + ")");
}

void ShowMouse(int buttons, int x, int y, int press_col, int press_row) {
  // Cells are 8 points wide and high, counted from 0: x 17 is cell 2.
  std::string line = "Mouse: buttons " + std::to_string(buttons) + " (" + ButtonNames(buttons) + "), cell " +
                     std::to_string(x / 8) + "," + std::to_string(y / 8) + " (x " + std::to_string(x) +
                     ", y " + std::to_string(y) + ")";
  if (press_col >= 0) line += ", pressed " + std::to_string(press_col) + "," + std::to_string(press_row);
  ShowStatus(kMouseRow, line);
}
