// The menu table editor: one menu file as a table of 75 rows of 79
// characters in three fixed columns (Topic, Program Name, Path), edited
// cell by cell, then sorted and written back.
#pragma once
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "common/keymouse.h"
#include "platform/textfile.h"

constexpr int kMenuTableRows = 75;
constexpr int kMenuRowLength = 79;

// A row of the table is the whole line of the file with its own bytes: its
// first 79 characters are the table's columns (a shorter line is padded
// with blanks); characters after them (a hand-made file may use the path's
// 25th character, column 80) stay with the row, untouched by the editing,
// through the sort, and are written back. A character typed into a row has
// no own bytes; one that is moved keeps them.
using MenuRow = OwnText;

// The editor's state, under the names of its parts (a test resets it with
// TableEditor = {}).
struct MenuTableState {
  // Rows 1 to 75 (index 0 is not used). After loading every row holds at
  // least 79 characters, and every editing step keeps its length.
  MenuRow MenuTable[kMenuTableRows + 1];
  // The lines of the file after its 75th, as they were read; written back
  // after the table's rows, unchanged and in their order.
  std::vector<MenuRow> MenuTableOverflow;
  int16_t CurrentRow = 1;     // 1 to 75
  int16_t ViewLine = 1;       // 1 to 16: the line of the table area showing CurrentRow
  int16_t CurrentColumn = 1;  // 1 Topic, 2 Program Name, 3 Path
  int16_t ColumnStart = 1, ColumnEnd = 20;
  int16_t CursorX = 1;  // position in the row, ColumnStart..ColumnEnd; its screen column
  bool InsertMode = false;
  // The file as it was loaded: saving it writes to the host file that was
  // read, whatever its DOS name names meanwhile.
  TextFile MenuFile;
};
extern MenuTableState TableEditor;

// Loads the file, runs the editing screen until Esc or until the user
// moves down past row 75, and leaves the table filled.
void EditMenuTable(const std::string& fileName, int fore, int back);
// Sorts rows 1 to count of table in place by the part of each row from
// position first, length characters long: a stable insertion sort on the
// character codes.
void SortMenuRows(MenuRow table[], int count, int first, int length);
void SortMenuRows(std::string table[], int count, int first, int length);
// Writes the table (the rows whose first character is not a blank) and the
// kept lines after it, each with CR LF; the characters that were read are
// written as the file's own bytes. The file loaded under the same name is
// written where it was read. The file is replaced only when all of it is
// written; a failure is reported through CheckIOError.
void SaveMenuFile(const std::string& fileName);
// Moves the console cursor to (x, y) of the current window and writes the
// text; outside 1..80 x 1..25 it shows "Error: Invalid WriteXY coordinates".
void WriteXY(int x, int y, std::string_view text);
void ShowError(std::string_view message);

// ---- The pieces of the editor, for its tests ---------------------------------

// A key as the table editor reads it from the keyboard: a typed character
// (its code page 437 code), or an extended key (its scan code plus 128).
struct TableKey {
  KeyCode code = 0;
  bool extended = false;
};
constexpr TableKey Typed(KeyCode c) { return {c, false}; }
constexpr TableKey Extended(KeyCode code) { return {code, true}; }

// Loading alone: the file's first 75 lines into the table (padded to 79
// characters, blank rows after the last one), the rest kept. A failing
// file step stops the program with the run time's error stop.
void LoadMenuFile(const std::string& fileName);
// The bounds of a column (1 to 3).
void ColumnBounds(int16_t column, int16_t& start, int16_t& end);
// The whole effect of one key on a row and the cursor, without the
// screen: Delete, Backspace, Home, End, Left, Right, Ctrl-Left, Ctrl-Right
// and typing (in overwrite or insert mode). beep is set when the key could
// not act: a move past the column's bounds, typing into a full column in
// insert mode, and a key that is no character and has no use here (a
// control character, an extended key such as F1). The keys that end the
// row, Insert, PgUp and PgDn leave everything as it is.
void ApplyRowKey(TableKey key, MenuRow& row, int16_t& column, int16_t& cursor, bool insertMode,
                 bool& beep);
void ApplyRowKey(TableKey key, std::string& row, int16_t& column, int16_t& cursor, bool insertMode,
                 bool& beep);
// Whether a key is a character that may be typed into a row: not a control
// character, not an extended key.
bool IsTypable(TableKey key);
// The code as it is typed into the given column: letters become capitals in
// the Topic and Path columns; the Program Name column keeps them as typed.
KeyCode TypedInColumn(KeyCode code, int16_t column);
