#include "common/editfield.h"

#include "common/keymouse.h"
#include "common/screen.h"
#include "platform/crt.h"

namespace {

// One key as a code: a character as typed, or an extended key (0 followed
// by its scan code) as the scan code plus 128, kept to 8 bits.
uint8_t ReadFieldKey() {
  uint8_t c = ReadKey();
  if (c == 0 && KeyPressed()) c = static_cast<uint8_t>(ReadKey() + 128);
  return c;
}

struct Field {
  int column, row, width;
  uint8_t attr;
  std::string text;
  int cursor;  // 1-based index at which the next character goes
};

void PlaceCursor(const Field& f) { GotoXY(f.column + f.cursor - 1, f.row); }

void DrawField(const Field& f) {
  std::string shown = f.text;
  shown.append(static_cast<size_t>(f.width) - f.text.size(), '_');
  PutText(f.column, f.row, f.attr, shown);
  PlaceCursor(f);
}

int Length(const Field& f) { return static_cast<int>(f.text.size()); }
}  // namespace

void EditField(int column, int row, int width, int fore, int back, std::string& text,
               int16_t& escaped) {
  // Callers pass widths of 1 to 80; anything else would leave the cursor
  // without a cell, so it is held to that range.
  if (width < 1) width = 1;
  if (width > 80) width = 80;

  Field f{column, row, width, MakeAttribute(fore, back), text, 0};
  if (Length(f) > width) f.text.resize(static_cast<size_t>(width));
  if (f.column < 1 || f.column > 80) f.column = 1;
  if (f.row < 1 || f.row > 25) f.row = 1;
  if (f.column + width - 1 > 80) f.column = 81 - width;
  f.cursor = Length(f) < width ? Length(f) + 1 : width;

  escaped = 0;
  bool insert_mode = false;
  bool done = false;
  DrawField(f);

  while (!done) {
    uint8_t key = ReadFieldKey();
    switch (key) {
      case KeyLeft:
        if (f.cursor > 1) {
          --f.cursor;
          PlaceCursor(f);
        }
        break;
      case KeyRight:
        if (f.cursor < width && f.cursor <= Length(f)) {
          ++f.cursor;
          PlaceCursor(f);
        }
        break;
      case KeyHome:
        f.cursor = 1;
        PlaceCursor(f);
        break;
      case KeyEnd:
        if (f.cursor < width) f.cursor = Length(f) < width ? Length(f) + 1 : width;
        PlaceCursor(f);
        break;
      case KeyIns:
        insert_mode = !insert_mode;
        break;
      case KeyDel:
        if (f.cursor <= Length(f)) {
          f.text.erase(static_cast<size_t>(f.cursor - 1), 1);
          DrawField(f);
        }
        break;
      case KeyBackspace:
        if (f.cursor > 1) {
          --f.cursor;
          f.text.erase(static_cast<size_t>(f.cursor - 1), 1);
          DrawField(f);
        }
        break;
      case KeyEnter:
        text = f.text;
        done = true;
        break;
      case KeyEsc:
        escaped = 1;
        done = true;
        break;
      default:
        if (key < 32 || key > 126) break;  // not acted upon
        if (insert_mode) {
          if (Length(f) < width) {
            f.text.insert(static_cast<size_t>(f.cursor - 1), 1, static_cast<char>(key));
            if (f.cursor < width) ++f.cursor;
          }
        } else {
          if (f.cursor <= Length(f)) {
            f.text[static_cast<size_t>(f.cursor - 1)] = static_cast<char>(key);
          } else {
            f.text.push_back(static_cast<char>(key));
          }
          if (f.cursor < width) ++f.cursor;
        }
        DrawField(f);
        break;
    }
  }
}
