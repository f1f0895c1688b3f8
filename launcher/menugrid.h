// The launcher's menu grid: topics in three columns filled top to bottom,
// one entry in the bar colours, moved by keys and mouse. In four pieces: a
// pure layout, a pure key step that gives the next entry and an outcome, a
// draw, and the selection loop. The ends a key leads to (leaving the menu,
// the program's end) are the caller's.
#pragma once
#include <cstdint>
#include <string>

#include "common/keymouse.h"
#include "common/listbar.h"
#include "launcher/zebpick.h"

struct GridGeometry {
  int16_t RowsPerColumn = 1;  // (N + 2) div 3
  int16_t ColumnWidth = 25;
  int16_t LeftMargin = 5;
};

// A menu as laid out on the grid: its geometry, the topics as shown (the
// first letter a capital), the two attributes, and whether Esc and the
// right button may leave it.
struct MenuLayout {
  GridGeometry Grid;
  int16_t Count = 0;
  std::string Topics[kMaxMenuEntries + 1];  // entries 1 to Count (0 unused)
  uint8_t NormalAttr = 0x07;                // TextColor on BackgroundColor
  uint8_t BarAttr = 0x70;                   // TextOnBarColor on BarColor
  bool LeaveAllowed = true;
};

// How a key leaves the selection.
enum class MenuOutcome {
  Stay,     // the bar moved or stayed; read the next key
  Chosen,   // Enter or the left button: the entry is chosen
  Left,     // Esc or the right button, where the menu may be left
  Refused,  // a key without use here: the caller beeps
};

void ComputeGrid(int16_t count, GridGeometry& grid);
// The attribute the console gives text in these colour numbers (a
// foreground above 15 blinks in its low four bits).
uint8_t ConsoleAttribute(int fore, int back);
// Lays out entries 1 to count of table (at most 75) in the settings' colours.
void LayOutMenu(const MenuEntry table[], int16_t count, const Settings& settings, bool leaveAllowed,
                MenuLayout& layout);
// The screen cell (1-based) where entry i's topic starts.
void EntryPosition(const GridGeometry& grid, int16_t index, int16_t& column, int16_t& row);
// The entry whose topic covers the screen cell, or 0 (an empty topic covers
// no cell).
int16_t EntryAtCell(const MenuLayout& layout, int16_t column, int16_t row);
// Entry i drawn plain or as the bar.
ListEntryLook MenuEntryLook(const MenuLayout& layout, int16_t index, bool bar);

// Clears the screen in the menu's colours and draws every topic, entry
// `current` as the bar. Nothing else: a menu without entries shows nothing.
void DrawMenu(const MenuLayout& layout, int16_t current);
// What one key code does with the bar on `current`: the entry the bar goes
// to (next) and the outcome.
void MoveSelection(const MenuLayout& layout, int16_t current, KeyCode code, int16_t& next,
                   MenuOutcome& outcome);
// The selection on a drawn menu: reads codes (buttonDelay: the pause after a
// button), moves the bar, beeps at a refused key, and returns with current
// on the chosen entry and Chosen, or with Left. A button pressed on an
// entry's topic first moves the bar there. The console's colours are the
// bar's on return.
void SelectEntry(const MenuLayout& layout, uint16_t buttonDelay, int16_t& current,
                 MenuOutcome& outcome);
// 220 Hz for 100 ms.
void Beep();
