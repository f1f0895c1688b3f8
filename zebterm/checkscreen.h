// What the terminal check shows: the fixed part of its screen, and the lines
// that say what a key or the mouse gave.
#pragma once
#include <cstdint>
#include <string>

// Draws the character set, the colours, the video mode and the mouse
// driver's presence, and the two status lines in their first state.
void DrawCheckScreen(bool mouse);

// The status lines (row 22 for keys, row 23 for the mouse).
constexpr int kKeyRow = 22;
constexpr int kMouseRow = 23;
void ShowStatus(int row, const std::string& text);
// A character, shown also as its glyph behind the text.
void ShowCharacterKey(uint8_t ch);
// An extended key: 0 and its scan code.
void ShowExtendedKey(uint8_t scan);
// The driver's buttons (bit 0 left, 1 right, 2 middle) and position in
// points, and the screen cell (0-based) of the last press (-1: none yet).
void ShowMouse(int buttons, int x, int y, int press_col, int press_row);
