// The line field editor: a one-line entry field with insert and overwrite
// modes, finished with Enter (the edited text is handed back) or Esc.
#pragma once
#include <cstdint>
#include <string>

#include "common/keymouse.h"

// Edits text in a field of width cells at (column, row), absolute screen
// positions, drawn in MakeAttribute(fore, back) and padded with "_". The
// console window must be the whole screen (the cursor is placed with
// GotoXY). Keys come from ReadKeyboardCode. On Enter text becomes the edited
// text and escaped is 0; on Esc text keeps the caller's value and escaped
// is 1.
void EditField(int column, int row, int width, int fore, int back, std::string& text,
               int16_t& escaped);

// One edit in progress: the text under edit (never more than width
// characters) and the 1-based cursor (1 <= cursor <= width, and at most one
// after the last character).
struct FieldEdit {
  std::string text;
  int width = 1;
  int cursor = 1;
};

// What a key did to the edit, and so what the loop shows.
enum class FieldOutcome {
  Nothing,      // ignored, or insert mode switched: nothing to show
  CursorMoved,  // place the cursor
  TextChanged,  // draw the field again
  Entered,      // Enter: the edit's text is the result
  Escaped,      // Esc: the caller's text stays
};

// The edit at its start: the caller's text cut to width, the cursor after it
// (on the last character of a full field).
FieldEdit StartFieldEdit(const std::string& text, int width);

// Applies one key code to the edit. Insert toggles `insert`; printable
// characters (32 to 126) are put in or over; every other code is ignored.
FieldOutcome ApplyFieldKey(FieldEdit& field, KeyCode key, bool& insert);
