// The menu table editor. Each row's first 79 characters are the menu file's
// columns (a longer line keeps the rest after them, never shown or edited);
// the cursor never leaves the column being edited and editing one column
// never moves another. Positions 21 to 25 belong to no column and keep what
// the file had there. Each character keeps the file's own bytes until it is
// typed over, so that what nobody changed is written back as it was.
//
// The table area is a console window of columns 1 to 79, rows 8 to 24: its
// lines 1 to 16 show 16 consecutive rows, its line 17 stays blank. Rows are
// put into the cells directly (every byte a glyph), and only the current row
// is redrawn after a change, from the cursor to its end. Only characters go
// into a row: a control character and an extended key that the editor has
// no use for are refused with the beep.
#include "editor/menutable.h"

#include "common/ioerror.h"
#include "common/screen.h"
#include "common/wincursor.h"
#include "platform/crt.h"
#include "platform/mouse.h"
#include "platform/textfile.h"

MenuTableState TableEditor;

namespace {

MenuTableState& E = TableEditor;

struct Column {
  int16_t start, end;
};
// Topic, Program Name, Path.
constexpr Column kColumns[] = {{1, 20}, {26, 55}, {56, 79}};
constexpr int16_t kProgramColumn = 2;

constexpr char kHelpLines[][64] = {
    "Enter and/or edit the topics, program names, and paths.  Press",
    "enter or use up and down keys to move to another topic.  Ctrl-",
    "left and ctrl-right change the column.  You can also use arrow",
    "keys, backspace, delete, home, end, and insert.  When finished",
    "press ESC.",
};
constexpr char kHeader[] = "Topic                    Program Name                  Path";

constexpr int kTableTop = 8;      // screen row of the table area's line 1
constexpr int kTableBottom = 24;  // its line 17, always blank
constexpr int kViewLines = 16;
constexpr int kBlankLine = 17;
constexpr int kStatusRow = 25;
constexpr int kRightEdge = 79;  // column 80 is never written
constexpr int kBeepHz = 220;
constexpr int kBeepMs = 200;
constexpr int kReadChunk = 255;
constexpr KeyCode kDelete = 127;  // DEL: a control character, not the house

void Beep() {
  Sound(kBeepHz);
  Delay(kBeepMs);
  NoSound();
}

// Shows part of the current row from position x to column 79 on table line
// `line`.
void ShowRowFrom(int x, int line, const MenuRow& row) {
  const std::string_view text = std::string_view(row.text).substr(0, kMenuRowLength);
  PutText(x, kTableTop - 1 + line, TextAttr, text.substr(static_cast<size_t>(x - 1)));
}

void MoveCursor() { GotoXY(E.CursorX, E.ViewLine); }

// A loaded row: at least 79 characters, each with its own bytes or none.
void PadRow(MenuRow& row) {
  if (row.text.size() < kMenuRowLength) row.text.resize(kMenuRowLength, ' ');
  row.bytes.resize(row.text.size());
}

// The row's characters at positions (1-based) and their own bytes move
// together.
void EraseAt(MenuRow& row, int16_t position) {
  const size_t i = static_cast<size_t>(position - 1);
  row.text.erase(i, 1);
  row.bytes.erase(row.bytes.begin() + static_cast<std::ptrdiff_t>(i));
}

void InsertAt(MenuRow& row, int16_t position, char c) {
  const size_t i = static_cast<size_t>(position - 1);
  row.text.insert(i, 1, c);
  row.bytes.insert(row.bytes.begin() + static_cast<std::ptrdiff_t>(i), std::string());
}

// Removes the character at cursor from the column; the column's last
// position becomes a blank.
void RemoveAt(MenuRow& row, int16_t cursor, int16_t end) {
  EraseAt(row, cursor);
  InsertAt(row, end, ' ');
}

// The keys the editor acts on besides typing (Enter and Esc are control
// characters and never typed).
bool IsEditingKey(TableKey key) {
  if (!key.extended) return key.code == KeyBackspace || key.code == KeyEnter || key.code == KeyEsc;
  switch (key.code) {
    case KeyHome: case KeyUp: case KeyPgUp: case KeyLeft: case KeyRight: case KeyEnd: case KeyDown:
    case KeyPgDn: case KeyIns: case KeyDel: case KeyCtrlLeft: case KeyCtrlRight:
      return true;
    default:
      return false;
  }
}

// One key of the keyboard. What the mouse did meanwhile is dropped, as the
// table takes no mouse; an extended key whose scan code is above 127 is
// passed over.
TableKey ReadTableKey() {
  for (;;) {
    const uint8_t c = ReadKey();
    TableKey key = c != 0 ? Typed(c) : TableKey{};
    if (c == 0) {
      const uint8_t scan = ReadKey();
      if (scan > 127) continue;
      key = Extended(ExtendedKey(scan));
    }
    if (MouseAvailable) MouseDropEvents();
    return key;
  }
}

void SetStatus(bool insert) {
  Window(1, 1, kRightEdge, kStatusRow);
  if (insert) {
    WriteXY(1, kStatusRow, "Insert");
  } else {
    GotoXY(1, kStatusRow);
    ClrEol();
  }
  Window(1, kTableTop, kRightEdge, kTableBottom);
  MoveCursor();
}

// Draws the current row on the cursor's line; a row drawn on line 17 makes
// the area scroll up one line, so that it stands on line 16.
void DrawCurrentRow() {
  int line = WhereY();
  if (line >= kBlankLine) {
    GotoXY(1, 1);
    DelLine();
    line = kViewLines;
  }
  ShowRowFrom(1, line, E.MenuTable[E.CurrentRow]);
  E.ViewLine = static_cast<int16_t>(line);
  GotoXY(1, E.ViewLine);
}

enum class RowEnd { Next, Previous, Leave };

// Up: the row above becomes current; the view scrolls down at its top line.
void MoveUp() {
  if (E.ViewLine == 1) {
    GotoXY(1, 1);
    InsLine();
  }
  E.ViewLine = static_cast<int16_t>(E.ViewLine - 1 < 1 ? 1 : E.ViewLine - 1);
  GotoXY(1, kBlankLine);
  DelLine();
  MoveCursor();
}

// A key that edits the row: applied, then what changed is shown.
void EditRow(TableKey key) {
  MenuRow& row = E.MenuTable[E.CurrentRow];
  bool beep = false;
  const int16_t before = E.CursorX;
  ApplyRowKey(key, row, E.CurrentColumn, E.CursorX, E.InsertMode, beep);
  ColumnBounds(E.CurrentColumn, E.ColumnStart, E.ColumnEnd);
  const bool removed = key.code == KeyBackspace || (key.extended && key.code == KeyDel);
  if (removed) {
    ShowRowFrom(E.CursorX, E.ViewLine, row);
  } else if (IsTypable(key) && !beep) {
    if (E.InsertMode) {
      ShowRowFrom(before, E.ViewLine, row);
    } else {
      PutText(before, kTableTop - 1 + E.ViewLine, TextAttr, std::string(1, static_cast<char>(key.code)));
    }
  }
  if (beep) Beep();
  MoveCursor();
}

// Reads and acts on keys until one ends the row.
RowEnd EditCurrentRow() {
  for (;;) {
    TableKey key = ReadTableKey();
    if (!key.extended) key.code = TypedInColumn(key.code, E.CurrentColumn);
    if (!key.extended && key.code == KeyEsc) return RowEnd::Leave;
    if ((!key.extended && key.code == KeyEnter) || (key.extended && key.code == KeyDown)) {
      WriteLn();
      return RowEnd::Next;
    }
    if (key.extended && key.code == KeyUp) {
      if (E.CurrentRow == 1) {
        Beep();
        continue;
      }
      MoveUp();
      return RowEnd::Previous;
    }
    if (key.extended && key.code == KeyIns) {
      E.InsertMode = !E.InsertMode;
      SetStatus(E.InsertMode);
      continue;
    }
    EditRow(key);
  }
}

void SetUpScreen(int fore, int back) {
  E.CurrentRow = 1;
  E.InsertMode = false;
  E.CurrentColumn = 1;
  Window(1, 1, kRightEdge, kStatusRow);
  TextBackground(back);
  TextColor(fore);
  ClrScr();
  for (const char* line : kHelpLines) WriteLn(line);
  WriteLn();
  WriteLn(kHeader);
  for (int r = 1; r <= kViewLines; ++r) ShowRowFrom(1, r, E.MenuTable[r]);
  Window(1, kTableTop, kRightEdge, kTableBottom);
  CursorOn();
}

// Compared on the character codes 0 to 255; a beginning is the smaller.
bool Greater(std::string_view a, std::string_view b) {
  size_t n = a.size() < b.size() ? a.size() : b.size();
  for (size_t i = 0; i < n; ++i) {
    unsigned char x = static_cast<unsigned char>(a[i]), y = static_cast<unsigned char>(b[i]);
    if (x != y) return x > y;
  }
  return a.size() > b.size();
}

const std::string& TextOf(const std::string& row) { return row; }
const std::string& TextOf(const MenuRow& row) { return row.text; }

template <class Row>
void SortRows(Row table[], int count, int first, int length) {
  if (count <= 1) return;
  auto key = [&](const Row& row) {
    const std::string_view text = TextOf(row);
    size_t from = static_cast<size_t>(first - 1);
    return from < text.size() ? text.substr(from, static_cast<size_t>(length)) : std::string_view();
  };
  for (int i = 2; i <= count; ++i) {
    Row taken = std::move(table[i]);
    int j = i - 1;
    while (j >= 1 && Greater(key(table[j]), key(taken))) {
      table[j + 1] = std::move(table[j]);
      --j;
    }
    table[j + 1] = std::move(taken);
  }
}

// A whole line of the file with its own bytes, however long.
void ReadWholeLine(TextFile& f, MenuRow& line) {
  line = {};
  MenuRow chunk;
  do {
    Read(f, chunk, kReadChunk);
    line.text += chunk.text;
    line.bytes.insert(line.bytes.end(), chunk.bytes.begin(), chunk.bytes.end());
    line.utf8 = chunk.utf8;
  } while (chunk.text.size() == static_cast<size_t>(kReadChunk));
  ReadLn(f);
}

}  // namespace

void ColumnBounds(int16_t column, int16_t& start, int16_t& end) {
  const Column& c = kColumns[column < 1 || column > 3 ? 0 : column - 1];
  start = c.start;
  end = c.end;
}

KeyCode TypedInColumn(KeyCode code, int16_t column) {
  if (column == kProgramColumn) return code;
  if (code >= 'a' && code <= 'z') return static_cast<KeyCode>(code - 'a' + 'A');
  return code;
}

bool IsTypable(TableKey key) {
  if (key.extended) return false;
  return key.code >= KeySpace && key.code != kDelete;
}

// The moves of the cursor inside the column; false when the key is none.
static bool MoveInColumn(TableKey key, const MenuRow& row, int16_t& column, int16_t& cursor,
                         bool& beep) {
  int16_t start = 0, end = 0;
  ColumnBounds(column, start, end);
  if (!key.extended) return false;
  switch (key.code) {
    case KeyLeft:
      if (--cursor < start) {
        cursor = start;
        beep = true;
      }
      return true;
    case KeyRight:
      if (++cursor > end) {
        cursor = end;
        beep = true;
      }
      return true;
    case KeyHome:
      cursor = start;
      return true;
    case KeyEnd: {
      int16_t p = end;
      while (p >= start && row.text[static_cast<size_t>(p - 1)] == ' ') --p;
      cursor = p < start ? start : static_cast<int16_t>(p + 1 > end ? end : p + 1);
      return true;
    }
    case KeyCtrlLeft:
    case KeyCtrlRight:
      column = static_cast<int16_t>(key.code == KeyCtrlLeft ? (column == 1 ? 3 : column - 1)
                                                            : (column == 3 ? 1 : column + 1));
      ColumnBounds(column, start, end);
      cursor = start;
      return true;
    default:
      return false;
  }
}

// Typing c at the cursor: it replaces the character there (which loses its
// own bytes), or in insert mode pushes the rest of the column right.
static void TypeAt(char c, MenuRow& row, int16_t column, int16_t& cursor, bool insertMode, bool& beep) {
  int16_t start = 0, end = 0;
  ColumnBounds(column, start, end);
  if (insertMode) {
    if (row.text[static_cast<size_t>(end - 1)] != ' ') {
      beep = true;  // the column is full
      return;
    }
    EraseAt(row, end);
    InsertAt(row, cursor, c);
  } else {
    row.text[static_cast<size_t>(cursor - 1)] = c;
    row.bytes[static_cast<size_t>(cursor - 1)].clear();
  }
  if (cursor < end) ++cursor;
}

void ApplyRowKey(TableKey key, MenuRow& row, int16_t& column, int16_t& cursor, bool insertMode,
                 bool& beep) {
  beep = false;
  row.bytes.resize(row.text.size());
  if (MoveInColumn(key, row, column, cursor, beep)) return;
  int16_t start = 0, end = 0;
  ColumnBounds(column, start, end);
  if (key.extended && key.code == KeyDel) return RemoveAt(row, cursor, end);
  if (!key.extended && key.code == KeyBackspace) {
    if (cursor > start) --cursor;
    return RemoveAt(row, cursor, end);
  }
  if (IsTypable(key)) return TypeAt(static_cast<char>(key.code), row, column, cursor, insertMode, beep);
  // Neither a character nor a key with a use here: refused.
  if (!IsEditingKey(key)) beep = true;
}

void ApplyRowKey(TableKey key, std::string& row, int16_t& column, int16_t& cursor, bool insertMode,
                 bool& beep) {
  MenuRow r{row, {}, false};
  ApplyRowKey(key, r, column, cursor, insertMode, beep);
  row = std::move(r.text);
}

void WriteXY(int x, int y, std::string_view text) {
  if (x < 1 || x > 80 || y < 1 || y > 25) {
    ShowError("Invalid WriteXY coordinates");
    return;
  }
  GotoXY(x, y);
  Write(text);
}

void ShowError(std::string_view message) { WriteXY(1, 25, std::string("Error: ") + std::string(message)); }

void LoadMenuFile(const std::string& fileName) {
  const bool checks = IOChecks;
  IOChecks = true;
  TextFile& f = E.MenuFile;
  Assign(f, fileName);
  Reset(f);
  CheckIOError();
  int row = 1;
  while (!Eof(f) && row <= kMenuTableRows) {
    ReadWholeLine(f, E.MenuTable[row]);
    ++row;
  }
  E.MenuTableOverflow.clear();
  while (!Eof(f)) {
    E.MenuTableOverflow.emplace_back();
    ReadWholeLine(f, E.MenuTableOverflow.back());
  }
  Close(f);
  CheckIOError();
  IOChecks = checks;
  for (int r = 1; r <= kMenuTableRows; ++r) {
    if (r >= row) E.MenuTable[r] = {};
    PadRow(E.MenuTable[r]);
  }
}

void EditMenuTable(const std::string& fileName, int fore, int back) {
  TextColor(fore);
  ClrScr();
  TextBackground(back);
  Write("*** Please wait ***");
  LoadMenuFile(fileName);

  SetUpScreen(fore, back);
  while (E.CurrentRow <= kMenuTableRows) {
    E.CurrentColumn = 1;
    E.ColumnStart = 1;
    E.ColumnEnd = 20;
    E.CursorX = 1;
    DrawCurrentRow();
    switch (EditCurrentRow()) {
      case RowEnd::Leave:
        return;
      case RowEnd::Previous:
        E.CurrentRow = static_cast<int16_t>(E.CurrentRow - 1);
        break;
      case RowEnd::Next:
        E.CurrentRow = static_cast<int16_t>(E.CurrentRow + 1);
        break;
    }
  }
  Window(1, 1, kRightEdge, kStatusRow);
  ClrScr();
}

void SortMenuRows(MenuRow table[], int count, int first, int length) { SortRows(table, count, first, length); }

void SortMenuRows(std::string table[], int count, int first, int length) {
  SortRows(table, count, first, length);
}

void SaveMenuFile(const std::string& fileName) {
  TextFile& f = E.MenuFile;
  // A file loaded under this name keeps the host file it was read from.
  if (!f.assigned || f.name != fileName) Assign(f, fileName);
  CheckIOError();
  Rewrite(f);
  CheckIOError();
  for (int r = 1; r <= kMenuTableRows; ++r) {
    const MenuRow& row = E.MenuTable[r];
    if (!row.text.empty() && row.text[0] != ' ') WriteLn(f, row);
  }
  for (const MenuRow& line : E.MenuTableOverflow) WriteLn(f, line);
  CheckIOError();
  Close(f);
  CheckIOError();
}
