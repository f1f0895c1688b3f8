// The menu table editor. Each row is a text of exactly 79 characters whose
// positions are the menu file's columns; the cursor never leaves the column
// being edited and editing one column never moves another. Positions 21 to
// 25 belong to no column and keep what the file had there.
//
// The table area is a console window of columns 1 to 79, rows 8 to 24: its
// lines 1 to 16 show 16 consecutive rows, its line 17 stays blank. Rows are
// put into the cells directly (every byte a glyph, so a typed control
// character cannot move the cursor), and only the current row is redrawn
// after a change, from the cursor to its end.
#include "editor/menutable.h"

#include "common/beep.h"
#include "common/iochecks.h"
#include "common/ioerror.h"
#include "common/screen.h"
#include "common/wincursor.h"
#include "platform/crt.h"
#include "platform/textfile.h"

std::string MenuTable[kMenuTableRows + 1];
std::vector<std::string> MenuTableOverflow;
int16_t CurrentRow = 1;
int16_t ViewLine = 1;
int16_t CurrentColumn = 1;
int16_t ColumnStart = 1;
int16_t ColumnEnd = 20;
int16_t CursorX = 1;
bool InsertMode = false;

namespace {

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
constexpr int kReadChunk = 255;

// Characters that would end the line (LF) or the file (Ctrl-Z) when the
// file is read again; they are refused like a key that cannot act.
constexpr KeyCode kLineFeed = 10;
constexpr KeyCode kCtrlZ = 26;

void Beep() { ::Beep(kTableBeepMs); }

// Shows part of the current row from position x on table line `line`.
void ShowRowFrom(int x, int line, const std::string& row) {
  PutText(x, kTableTop - 1 + line, TextAttr, std::string_view(row).substr(static_cast<size_t>(x - 1)));
}

void MoveCursor() { GotoXY(CursorX, ViewLine); }

void PadRow(std::string& row) {
  if (row.size() > kMenuRowLength) row.resize(kMenuRowLength);
  row.resize(kMenuRowLength, ' ');
}

// Removes the character at cursor from the column; the column's last
// position becomes a blank.
void RemoveAt(std::string& row, int16_t cursor, int16_t end) {
  row.erase(static_cast<size_t>(cursor - 1), 1);
  row.insert(static_cast<size_t>(end - 1), 1, ' ');
}

bool IsTyped(KeyCode code) {
  switch (code) {
    case KeyBackspace: case KeyEnter: case KeyEsc: case KeyHome: case KeyUp: case KeyPgUp:
    case KeyLeft: case KeyRight: case KeyEnd: case KeyDown: case KeyPgDn: case KeyIns: case KeyDel:
    case KeyCtrlLeft: case KeyCtrlRight:
      return false;
    default:
      return true;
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
  ShowRowFrom(1, line, MenuTable[CurrentRow]);
  ViewLine = static_cast<int16_t>(line);
  GotoXY(1, ViewLine);
}

enum class RowEnd { Next, Previous, Leave };

// Reads and acts on keys until one ends the row.
RowEnd EditCurrentRow() {
  std::string& row = MenuTable[CurrentRow];
  for (;;) {
    KeyCode code = TypedInColumn(ReadKeyboardCode(), CurrentColumn);
    bool beep = false;
    switch (code) {
      case KeyEsc:
        return RowEnd::Leave;
      case KeyEnter:
      case KeyDown:
        WriteLn();
        return RowEnd::Next;
      case KeyUp:
        if (CurrentRow == 1) {
          Beep();
          continue;
        }
        if (ViewLine == 1) {
          GotoXY(1, 1);
          InsLine();
        }
        ViewLine = static_cast<int16_t>(ViewLine - 1 < 1 ? 1 : ViewLine - 1);
        GotoXY(1, kBlankLine);
        DelLine();
        MoveCursor();
        return RowEnd::Previous;
      case KeyIns:
        InsertMode = !InsertMode;
        SetStatus(InsertMode);
        continue;
      case KeyPgUp:
      case KeyPgDn:
        continue;
      case KeyDel:
      case KeyBackspace:
        ApplyRowKey(code, row, CurrentColumn, CursorX, InsertMode, beep);
        ShowRowFrom(CursorX, ViewLine, row);
        MoveCursor();
        continue;
      case kLineFeed:
      case kCtrlZ:
        Beep();
        continue;
      default:
        break;
    }
    const int16_t before = CursorX;
    ApplyRowKey(code, row, CurrentColumn, CursorX, InsertMode, beep);
    ColumnBounds(CurrentColumn, ColumnStart, ColumnEnd);
    if (IsTyped(code) && !beep) {
      if (InsertMode) {
        ShowRowFrom(before, ViewLine, row);
      } else {
        PutText(before, kTableTop - 1 + ViewLine, TextAttr, std::string(1, static_cast<char>(code)));
      }
    }
    if (beep) Beep();
    MoveCursor();
  }
}

void SetUpScreen(int fore, int back) {
  CurrentRow = 1;
  InsertMode = false;
  CurrentColumn = 1;
  Window(1, 1, kRightEdge, kStatusRow);
  TextBackground(back);
  TextColor(fore);
  ClrScr();
  for (const char* line : kHelpLines) WriteLn(line);
  WriteLn();
  WriteLn(kHeader);
  for (int r = 1; r <= kViewLines; ++r) ShowRowFrom(1, r, MenuTable[r]);
  Window(1, kTableTop, kRightEdge, kTableBottom);
  CursorOn();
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

void ApplyRowKey(KeyCode code, std::string& row, int16_t& column, int16_t& cursor, bool insertMode,
                 bool& beep) {
  beep = false;
  int16_t start = 0, end = 0;
  ColumnBounds(column, start, end);
  switch (code) {
    case KeyLeft:
      if (--cursor < start) {
        cursor = start;
        beep = true;
      }
      return;
    case KeyRight:
      if (++cursor > end) {
        cursor = end;
        beep = true;
      }
      return;
    case KeyHome:
      cursor = start;
      return;
    case KeyEnd: {
      int16_t p = end;
      while (p >= start && row[static_cast<size_t>(p - 1)] == ' ') --p;
      cursor = p < start ? start : static_cast<int16_t>(p + 1 > end ? end : p + 1);
      return;
    }
    case KeyCtrlLeft:
    case KeyCtrlRight:
      column = static_cast<int16_t>(code == KeyCtrlLeft ? (column == 1 ? 3 : column - 1)
                                                        : (column == 3 ? 1 : column + 1));
      ColumnBounds(column, start, end);
      cursor = start;
      return;
    case KeyDel:
      RemoveAt(row, cursor, end);
      return;
    case KeyBackspace:
      if (cursor > start) --cursor;
      RemoveAt(row, cursor, end);
      return;
    default:
      break;
  }
  if (!IsTyped(code)) return;
  const char c = static_cast<char>(code);
  if (insertMode) {
    if (row[static_cast<size_t>(end - 1)] != ' ') {
      beep = true;  // the column is full
      return;
    }
    row.erase(static_cast<size_t>(end - 1), 1);
    row.insert(static_cast<size_t>(cursor - 1), 1, c);
  } else {
    row[static_cast<size_t>(cursor - 1)] = c;
  }
  if (cursor < end) ++cursor;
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
  IOChecksAs immediateStop(true);
  TextFile f;
  Assign(f, fileName);
  Reset(f);
  CheckIOError();
  int row = 1;
  while (!Eof(f) && row <= kMenuTableRows) {
    Read(f, MenuTable[row], kMenuRowLength);
    ReadLn(f);
    ++row;
  }
  MenuTableOverflow.clear();
  while (!Eof(f)) {
    std::string line, chunk;
    do {
      Read(f, chunk, kReadChunk);
      line += chunk;
    } while (chunk.size() == static_cast<size_t>(kReadChunk));
    ReadLn(f);
    MenuTableOverflow.push_back(line);
  }
  Close(f);
  CheckIOError();
  for (int r = 1; r <= kMenuTableRows; ++r) {
    if (r >= row) MenuTable[r].clear();
    PadRow(MenuTable[r]);
  }
}

void EditMenuTable(const std::string& fileName, int fore, int back) {
  TextColor(fore);
  ClrScr();
  TextBackground(back);
  Write("*** Please wait ***");
  LoadMenuFile(fileName);

  SetUpScreen(fore, back);
  while (CurrentRow <= kMenuTableRows) {
    CurrentColumn = 1;
    ColumnStart = 1;
    ColumnEnd = 20;
    CursorX = 1;
    DrawCurrentRow();
    switch (EditCurrentRow()) {
      case RowEnd::Leave:
        return;
      case RowEnd::Previous:
        CurrentRow = static_cast<int16_t>(CurrentRow - 1);
        break;
      case RowEnd::Next:
        CurrentRow = static_cast<int16_t>(CurrentRow + 1);
        break;
    }
  }
  Window(1, 1, kRightEdge, kStatusRow);
  ClrScr();
}

void SortMenuRows(std::string table[], int count, int first, int length) {
  if (count <= 1) return;
  auto key = [&](const std::string& row) {
    size_t from = static_cast<size_t>(first - 1);
    return from < row.size() ? row.substr(from, static_cast<size_t>(length)) : std::string();
  };
  // Compared on the character codes 0 to 255; a beginning is the smaller.
  auto greater = [](const std::string& a, const std::string& b) {
    size_t n = a.size() < b.size() ? a.size() : b.size();
    for (size_t i = 0; i < n; ++i) {
      unsigned char x = static_cast<unsigned char>(a[i]), y = static_cast<unsigned char>(b[i]);
      if (x != y) return x > y;
    }
    return a.size() > b.size();
  };
  for (int i = 2; i <= count; ++i) {
    std::string taken = std::move(table[i]);
    const std::string taken_key = key(taken);
    int j = i - 1;
    while (j >= 1 && greater(key(table[j]), taken_key)) {
      table[j + 1] = std::move(table[j]);
      --j;
    }
    table[j + 1] = std::move(taken);
  }
}

void SaveMenuFile(const std::string& fileName) {
  TextFile f;
  Assign(f, fileName);
  CheckIOError();
  Rewrite(f);
  CheckIOError();
  for (int r = 1; r <= kMenuTableRows; ++r) {
    const std::string& row = MenuTable[r];
    if (!row.empty() && row[0] != ' ') WriteLn(f, row);
  }
  for (const std::string& line : MenuTableOverflow) WriteLn(f, line);
  CheckIOError();
  Close(f);
  CheckIOError();
}
