// The launcher's menu grid: topics in three columns filled top to bottom,
// one entry in the bar colours, moved by keys and mouse.
#pragma once
#include <cstdint>
#include <string>

#include "common/keymouse.h"

struct GridGeometry {
  int16_t RowsPerColumn = 1;  // (N + 2) div 3
  int16_t ColumnWidth = 25;
  int16_t LeftMargin = 5;
};

// The geometry of the menu being shown (set by ShowMenu).
extern GridGeometry Grid;

void ComputeGrid(int16_t count, GridGeometry& grid);
// The screen cell (1-based) where entry i's topic starts.
void EntryPosition(int16_t index, int16_t& column, int16_t& row);

// Shows the menu of MenuLevel and runs the selection. Returns with
// currentEntry on the chosen entry, or, in a sub-menu, with BackedOut set.
// Leaving the main menu, or a menu without entries, ends the program.
void ShowMenu(int16_t count, int16_t& currentEntry);
// Draws one topic at its cell in the colours in force.
void DrawEntry(int16_t index, const std::string& topic);
void SelectEntry(int16_t count, int16_t& currentEntry);
// Applies one key code to the selection.
void MoveSelection(KeyCode code, int16_t& currentEntry);
// 220 Hz for 100 ms.
void Beep();
