// The setup program's pick list: a described list of up to 45 entries laid
// out in a box, one entry highlighted, moved by the cursor keys, the mouse
// and hot keys, and the chosen entry handed back.
#pragma once
#include <cstdint>
#include <string>

#include "common/keymouse.h"
#include "common/listbar.h"

constexpr int kMaxPickItems = 45;

// Hot keys of the entries.
constexpr uint8_t NumberingNone = 0;
constexpr uint8_t NumberingDigits = 1;
constexpr uint8_t NumberingLetters = 2;
constexpr uint8_t NumberingFunctionKeys = 3;

// What a pick list shows and how. Left and Top 0 centre the box.
// FrameStyle: 0 none; 1 to 4 a frame of that screen style; 5 a half-block
// top line and a line under the headings; 6 to 9 a frame of style 1 to 4
// with a shadow.
struct PickMenu {
  std::string Title;     // first heading; empty for none
  std::string Subtitle;  // second heading; empty for none
  std::string Items[kMaxPickItems + 1];  // entries 1 to Count (Items[0] unused)
  int16_t Count = 0;
  uint8_t Columns = 1;
  uint8_t Numbering = NumberingNone;
  uint8_t Left = 0;
  uint8_t Top = 0;
  uint8_t FrameStyle = 0;
  uint8_t HighlightFg = 15;  // the highlighted entry and both headings
  uint8_t HighlightBg = 0;   // the highlighted entry and the marker
  uint8_t NormalFg = 15;     // the other entries and the cleared box
  uint8_t NormalBg = 0;      // the box, headings, frame and other entries
  uint8_t FrameFg = 15;      // the frame lines and the marker
  uint8_t Margin = 0;        // blank columns on each side inside the frame
  uint8_t EscapeAllowed = 0;
};

// The menu as laid out: the adjusted options, the entries with their hot-key
// prefixes and padded or cut to ItemWidth, and where the box lies.
struct PickLayout {
  PickMenu Menu;  // the caller's menu after the layout's adjustments
  int ItemWidth = 0;
  int HeaderRows = 0;
  int Left = 0, Top = 0, Right = 0, Bottom = 0;
  int EntryRows = 0;
  int FrameColumns = 0, FrameRows = 0;
};

// How a key leaves the list.
enum class PickOutcome { Stay, Chosen, Escaped };

// Lays the menu out (the caller's record is not changed).
void LayoutPickList(const PickMenu& menu, PickLayout& layout);
// Screen column of entry k's text and its row; the marker is one column left.
void PickItemPlace(const PickLayout& layout, int k, int& column, int& row);
// The column (1 to Columns) entry k stands in.
int PickItemColumn(const PickLayout& layout, int k);
// Entry k drawn highlighted (its text and the marker cell left of it) or
// not; its first cell is the text's first.
ListEntryLook PickItemLook(const PickLayout& layout, int k, bool highlighted);
// The entry whose marker cell or text covers the screen cell, or 0.
int PickItemAtCell(const PickLayout& layout, int column, int row);
// Draws the whole menu with the entry `selection` highlighted, the cursor on
// its first cell.
void DrawPickList(const PickLayout& layout, int selection);
// What one key code does with the highlight on `selection`: the entry the
// highlight goes to (next) and whether the list ends there.
void PickListKey(const PickLayout& layout, int selection, KeyCode key, int& next,
                 PickOutcome& outcome);

// Shows the menu and runs it until an entry is chosen (result 0, selection
// the entry) or, with EscapeAllowed, the user escapes (result 1, selection
// the entry highlighted). A button pressed on an entry first moves the
// highlight there. The menu stays on the screen.
void PickList(const PickMenu& menu, int16_t& selection, int16_t& result);
