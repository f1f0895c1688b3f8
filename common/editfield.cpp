/*
 * Runs the entry field as a loop: each key code is applied to a FieldEdit held in memory, and the
 * returned outcome decides whether the loop moves the cursor, redraws the field or ends. Applying
 * a key never touches the screen. The caller's string is written only on Enter, and insert mode
 * starts off at each call of EditField.
 */
#include "common/editfield.h"

#include "common/screen.h"
#include "platform/crt.h"

namespace {

// Where the field stands and how it looks.
struct FieldPlace {
  int column, row;
  uint8_t attr;
};

int Length(const FieldEdit& f) { return static_cast<int>(f.text.size()); }

void PlaceCursor(const FieldPlace& p, const FieldEdit& f) { GotoXY(p.column + f.cursor - 1, p.row); }

void DrawField(const FieldPlace& p, const FieldEdit& f) {
  std::string shown = f.text;
  // Needs text no longer than width: a negative difference would become a huge count as size_t.
  shown.append(static_cast<size_t>(f.width - Length(f)), '_');
  PutText(p.column, p.row, p.attr, shown);
  PlaceCursor(p, f);
}

// On the last cell the cursor stays put, so further typing in overwrite mode keeps replacing the
// last character of a full field.
void StepCursorRight(FieldEdit& f) {
  if (f.cursor < f.width) ++f.cursor;
}

FieldOutcome TypeCharacter(FieldEdit& f, char c, bool insert) {
  const size_t at = static_cast<size_t>(f.cursor - 1);
  if (insert) {
    // A full field in insert mode drops the character and shows itself again.
    if (Length(f) < f.width) {
      f.text.insert(at, 1, c);
      StepCursorRight(f);
    }
  } else {
    if (f.cursor <= Length(f)) {
      f.text[at] = c;
    } else {
      // The cursor is at most one past the text, so the appended character lands under it, and
      // cursor <= width keeps the text within the field.
      f.text.push_back(c);
    }
    StepCursorRight(f);
  }
  return FieldOutcome::TextChanged;
}
}  // namespace

FieldEdit StartFieldEdit(const std::string& text, int width) {
  FieldEdit f;
  f.width = width;
  f.text = text.substr(0, static_cast<size_t>(width));
  // With width 8, "ABC" starts at cursor 4, but eight characters start at 8, as there is no ninth
  // cell.
  f.cursor = Length(f) < width ? Length(f) + 1 : width;
  return f;
}

FieldOutcome ApplyFieldKey(FieldEdit& f, KeyCode key, bool& insert) {
  switch (key) {
    case KeyLeft:
      if (f.cursor <= 1) return FieldOutcome::Nothing;
      --f.cursor;
      return FieldOutcome::CursorMoved;
    case KeyRight:
      if (f.cursor >= f.width || f.cursor > Length(f)) return FieldOutcome::Nothing;
      ++f.cursor;
      return FieldOutcome::CursorMoved;
    case KeyHome:
      f.cursor = 1;
      return FieldOutcome::CursorMoved;
    case KeyEnd:
      // A cursor already at width is at the end either way: the text then has width or width - 1
      // characters.
      if (f.cursor < f.width) f.cursor = Length(f) < f.width ? Length(f) + 1 : f.width;
      return FieldOutcome::CursorMoved;
    case KeyIns:
      insert = !insert;
      return FieldOutcome::Nothing;
    case KeyDel:
      if (f.cursor > Length(f)) return FieldOutcome::Nothing;
      f.text.erase(static_cast<size_t>(f.cursor - 1), 1);
      return FieldOutcome::TextChanged;
    case KeyBackspace:
      if (f.cursor <= 1) return FieldOutcome::Nothing;
      --f.cursor;
      f.text.erase(static_cast<size_t>(f.cursor - 1), 1);
      return FieldOutcome::TextChanged;
    case KeyEnter:
      return FieldOutcome::Entered;
    case KeyEsc:
      return FieldOutcome::Escaped;
    default:
      if (key < 32 || key > 126) return FieldOutcome::Nothing;
      return TypeCharacter(f, static_cast<char>(key), insert);
  }
}

void EditField(int column, int row, int width, int fore, int back, std::string& text,
               int16_t& escaped) {
  // Callers pass widths of 1 to 80; anything else would leave the cursor
  // without a cell, so it is held to that range.
  if (width < 1) width = 1;
  if (width > 80) width = 80;
  FieldPlace place{column, row, MakeAttribute(fore, back)};
  if (place.column < 1 || place.column > 80) place.column = 1;
  if (place.row < 1 || place.row > 25) place.row = 1;
  // Shifts the field left until it ends in column 80: width 20 at column 70 starts at 61.
  if (place.column + width - 1 > 80) place.column = 81 - width;

  FieldEdit field = StartFieldEdit(text, width);
  bool insert = false;
  escaped = 0;
  DrawField(place, field);
  for (;;) {
    switch (ApplyFieldKey(field, ReadKeyboardCode(), insert)) {
      case FieldOutcome::Nothing:
        break;
      case FieldOutcome::CursorMoved:
        PlaceCursor(place, field);
        break;
      case FieldOutcome::TextChanged:
        DrawField(place, field);
        break;
      case FieldOutcome::Entered:
        text = field.text;
        return;
      case FieldOutcome::Escaped:
        escaped = 1;
        return;
    }
  }
}
