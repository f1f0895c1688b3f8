// The bar of a list widget (the launcher's grids, the directory browser, the
// pick lists): how an entry looks plain and under the bar is the widget's;
// moving the bar is this: the old entry drawn plain, the new one as the bar,
// the cursor (shown or hidden) on the new entry's first cell, so that screen
// readers and magnifiers follow it, and the bar's row kept in view on a
// terminal that shows 24 of the 25 rows.
#pragma once
#include <cstdint>
#include <string>

// A run of cells of one entry: text in one attribute from a column on.
struct ListRun {
  int Column = 0;
  std::string Text;
  uint8_t Attribute = 0;
};

// One entry as drawn, plain or as the bar: at most two runs on one row (the
// pick list's marker cell has colours of its own), and the entry's first
// cell, where the cursor stands while it carries the bar.
struct ListEntryLook {
  int Row = 0;
  int FirstColumn = 0;
  ListRun Runs[2];
  int RunCount = 0;
};

// Writes the entry's runs into the screen's cells.
void DrawListEntry(const ListEntryLook& look);
// The bar on an entry: draws it, puts the cursor on its first cell and keeps
// its row in view.
void ShowListBar(const ListEntryLook& bar);
// The bar moves: `from` drawn plain, then `to` shown as the bar.
void MoveListBar(const ListEntryLook& from, const ListEntryLook& to);
// The list is left: the row kept in view is the cursor's choice again.
void LeaveListBar();
