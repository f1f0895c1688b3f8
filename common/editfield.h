// The line field editor: a one-line entry field with insert and overwrite
// modes, finished with Enter (the edited text is handed back) or Esc.
#pragma once
#include <cstdint>
#include <string>

// Edits text in a field of width cells at (column, row), absolute screen
// positions, drawn in MakeAttribute(fore, back) and padded with "_". The
// console window must be the whole screen (the cursor is placed with
// GotoXY). On Enter text becomes the edited text and escaped is 0; on Esc
// text keeps the caller's value and escaped is 1.
void EditField(int column, int row, int width, int fore, int back, std::string& text,
               int16_t& escaped);
