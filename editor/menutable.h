// The menu table editor: one menu file as a table of 75 rows of 79
// characters in three fixed columns (Topic, Program Name, Path), edited
// cell by cell, then sorted and written back.
#pragma once
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "common/keymouse.h"

constexpr int kMenuTableRows = 75;
constexpr int kMenuRowLength = 79;

// Rows 1 to 75 (index 0 is not used). After loading every row holds
// exactly 79 characters, and every editing step keeps that length.
extern std::string MenuTable[kMenuTableRows + 1];
// The lines of the file after its 75th, as they were read; written back
// after the table's rows, unchanged and in their order.
extern std::vector<std::string> MenuTableOverflow;

// The editing state.
extern int16_t CurrentRow;     // 1 to 75
extern int16_t ViewLine;       // 1 to 16: the line of the table area showing CurrentRow
extern int16_t CurrentColumn;  // 1 Topic, 2 Program Name, 3 Path
extern int16_t ColumnStart, ColumnEnd;
extern int16_t CursorX;  // position in the row, ColumnStart..ColumnEnd; its screen column
extern bool InsertMode;

// Loads the file, runs the editing screen until Esc or until the user
// moves down past row 75, and leaves MenuTable filled.
void EditMenuTable(const std::string& fileName, int fore, int back);
// Sorts rows 1 to count of table in place by the part of each row from
// position first, length characters long: a stable insertion sort on the
// character codes.
void SortMenuRows(std::string table[], int count, int first, int length);
// Writes MenuTable (the rows whose first character is not a blank) and the
// kept lines after it, each with CR LF. The file is replaced only when all
// of it is written; a failure is reported through CheckIOError.
void SaveMenuFile(const std::string& fileName);
// Moves the console cursor to (x, y) of the current window and writes the
// text; outside 1..80 x 1..25 it shows "Error: Invalid WriteXY coordinates".
void WriteXY(int x, int y, std::string_view text);
void ShowError(std::string_view message);

// ---- The pieces of the editor, for its tests ---------------------------------

// Loading alone: the file's first 75 lines into MenuTable (cut and padded to
// 79 characters, blank rows after the last one), the rest kept. A failing
// file step stops the program with the run time's error stop.
void LoadMenuFile(const std::string& fileName);
// The bounds of a column (1 to 3).
void ColumnBounds(int16_t column, int16_t& start, int16_t& end);
// The whole effect of one key on a row and the cursor, without the
// screen: Delete, Backspace, Home, End, Left, Right, Ctrl-Left, Ctrl-Right
// and typing (in overwrite or insert mode). beep is set when the key could
// not act. Other keys leave everything as it is.
void ApplyRowKey(KeyCode code, std::string& row, int16_t& column, int16_t& cursor, bool insertMode,
                 bool& beep);
// The code as it is typed into the given column: letters become capitals in
// the Topic and Path columns; the Program Name column keeps them as typed.
KeyCode TypedInColumn(KeyCode code, int16_t column);
