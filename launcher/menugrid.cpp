/*
 * Turns a menu table into a three-column layout, draws it and runs the selection on it. LayOutMenu
 * gathers what is needed from the table and the settings into a MenuLayout, which the later steps
 * only read. Drawing and mouse hits both take their cells from EntryPosition, so a click lands on
 * what is shown. SelectEntry reads codes, lets MoveSelection work out the step and then moves the
 * bar; it expects a drawn menu with at least one entry.
 */
#include "launcher/menugrid.h"

#include "common/beep.h"
#include "platform/crt.h"

namespace {
// A menu without entries has 0 rows per column; the 1 given instead keeps the divisions by this
// value valid.
int16_t Rows(const GridGeometry& grid) {
  return grid.RowsPerColumn > 0 ? grid.RowsPerColumn : static_cast<int16_t>(1);
}

// The console's colours as the bar's attribute names them (the settings'
// numbers give the same attribute through TextColor and TextBackground).
void SetColoursOf(uint8_t attr) {
  // Bit 7 of the attribute is the blink bit and goes back to the 16 that TextColor takes for it:
  // 0x8E gives 14 + 16 = 30.
  TextColor((attr & 0x0F) | ((attr & 0x80) ? 0x10 : 0));
  TextBackground((attr >> 4) & 0x07);
}
}  // namespace

void ComputeGrid(int16_t count, GridGeometry& grid) {
  // Rounds up, so the last column takes the shortfall: 7 entries give 3 rows, filled 3, 3 and 1.
  grid.RowsPerColumn = static_cast<int16_t>((count + 2) / 3);
  grid.ColumnWidth = static_cast<int16_t>(20 + (75 - 3 * 20) / 3);
  grid.LeftMargin = static_cast<int16_t>(80 - 3 * grid.ColumnWidth);
}

uint8_t ConsoleAttribute(int fore, int back) {
  uint8_t f = static_cast<uint8_t>(fore);
  // Colour 30 on background 1 becomes 0x8E, then 0x9E. The background is masked to three bits so
  // that it cannot reach the blink bit.
  if (f > 15) f = static_cast<uint8_t>((f & 0x0F) | 0x80);
  return static_cast<uint8_t>(f | ((back & 0x07) << 4));
}

void LayOutMenu(const MenuEntry table[], int16_t count, const Settings& s, bool leaveAllowed,
                MenuLayout& layout) {
  layout = MenuLayout{};
  // Topics has no slot beyond kMaxMenuEntries, so the count is capped before the loop.
  if (count > kMaxMenuEntries) count = kMaxMenuEntries;
  layout.Count = count;
  ComputeGrid(count, layout.Grid);
  for (int16_t i = 1; i <= count; ++i) {
    std::string shown = table[i].Topic;
    if (!shown.empty() && shown[0] >= 'a' && shown[0] <= 'z') shown[0] = static_cast<char>(shown[0] - 'a' + 'A');
    layout.Topics[i] = shown;
  }
  layout.NormalAttr = ConsoleAttribute(s.TextColor, s.BackgroundColor);
  layout.BarAttr = ConsoleAttribute(s.TextOnBarColor, s.BarColor);
  layout.LeaveAllowed = leaveAllowed;
}

void EntryPosition(const GridGeometry& grid, int16_t index, int16_t& column, int16_t& row) {
  const int16_t rows = Rows(grid);
  // With 3 rows, entry 5 stands in column 5 + 4 / 3 * 25 = 30 and row 4 % 3 + 1 = 2.
  column = static_cast<int16_t>(grid.LeftMargin + (index - 1) / rows * grid.ColumnWidth);
  row = static_cast<int16_t>((index - 1) % rows + 1);
}

int16_t EntryAtCell(const MenuLayout& layout, int16_t column, int16_t row) {
  for (int16_t i = 1; i <= layout.Count; ++i) {
    int16_t c = 0, r = 0;
    EntryPosition(layout.Grid, i, c, r);
    const int width = static_cast<int>(layout.Topics[i].size());
    if (row == r && column >= c && column < c + width) return i;
  }
  return 0;
}

ListEntryLook MenuEntryLook(const MenuLayout& layout, int16_t index, bool bar) {
  int16_t column = 0, row = 0;
  EntryPosition(layout.Grid, index, column, row);
  ListEntryLook look;
  look.Row = row;
  look.FirstColumn = column;
  look.Runs[0] = ListRun{column, layout.Topics[index], bar ? layout.BarAttr : layout.NormalAttr};
  look.RunCount = 1;
  return look;
}

void DrawMenu(const MenuLayout& layout, int16_t current) {
  SetColoursOf(layout.NormalAttr);
  ClrScr();
  for (int16_t i = 1; i <= layout.Count; ++i) DrawListEntry(MenuEntryLook(layout, i, false));
  // ShowMenu draws an empty menu before it stops on it, with current at 1; the check keeps a
  // missing entry from being drawn.
  if (current >= 1 && current <= layout.Count) ShowListBar(MenuEntryLook(layout, current, true));
}

void MoveSelection(const MenuLayout& layout, int16_t current, KeyCode code, int16_t& next,
                   MenuOutcome& outcome) {
  const int16_t n = layout.Count;
  const int16_t r = Rows(layout.Grid);
  int16_t c = current;
  outcome = MenuOutcome::Stay;
  switch (code) {
    case KeyEnter:
    case MouseLeftButton:
      outcome = MenuOutcome::Chosen;
      break;
    case KeyEsc:
    case MouseRightButton:
      outcome = layout.LeaveAllowed ? MenuOutcome::Left : MenuOutcome::Refused;
      break;
    case KeyHome:
      c = 1;
      break;
    case KeyEnd:
      c = n;
      break;
    case KeyUp:
    case MouseUp:
      c = c > 1 ? static_cast<int16_t>(c - 1) : n;
      break;
    case KeyDown:
    case MouseDown:
      c = c < n ? static_cast<int16_t>(c + 1) : static_cast<int16_t>(1);
      break;
    case KeyRight:
    case MouseRight:
      // Past the last column the bar wraps to the first, one row down: of 7 entries in 3 rows, 5
      // goes to 3 and 6 to 1.
      c = c + r <= n ? static_cast<int16_t>(c + r) : static_cast<int16_t>(c % r + 1);
      break;
    case KeyLeft:
    case MouseLeft:
      if (c - r > 0) {
        c = static_cast<int16_t>(c - r);
      } else if (n >= 2) {
        // The wrap goes to the last column one row up, and entry 1 to the bottom row. Where the
        // last column is too short, the column before it is taken: of 7 entries in 3 rows, 2 goes
        // to 7, 3 to 8 and so to 5, 1 to 9 and so to 6. A single entry is kept out above, as it
        // would end on 2.
        if (c == 1) c = static_cast<int16_t>(r + 1);
        c = static_cast<int16_t>(2 * r + c - 1);
        if (c > n) c = static_cast<int16_t>(c - r);
      }
      break;
    case KeyPgDn:
      while (c < n && c % r != 0) ++c;
      break;
    case KeyPgUp:
      while (c > 1 && c % r != 1) --c;
      break;
    default:
      outcome = MenuOutcome::Refused;
      break;
  }
  next = c;
}

void SelectEntry(const MenuLayout& layout, uint16_t buttonDelay, int16_t& current,
                 MenuOutcome& outcome) {
  if (current < 1 || current > layout.Count) current = 1;
  for (;;) {
    const KeyCode code = ReadKeyCode(buttonDelay);
    // A button pressed on a topic chooses what it hits: the bar goes there
    // first, then the button acts as it does anywhere.
    int16_t column = 0, row = 0, from = current;
    if (ButtonCell(column, row)) {
      const int16_t hit = EntryAtCell(layout, column, row);
      if (hit != 0) from = hit;
    }
    int16_t next = from;
    MoveSelection(layout, from, code, next, outcome);
    // Compared with current rather than from: a click on entry 5 while the bar is on 2 gives 5 for
    // both from and next, and the bar still has to move.
    if (next != current) {
      MoveListBar(MenuEntryLook(layout, current, false), MenuEntryLook(layout, next, true));
      current = next;
    }
    if (outcome == MenuOutcome::Refused) Beep();
    if (outcome == MenuOutcome::Chosen || outcome == MenuOutcome::Left) break;
  }
  LeaveListBar();
  SetColoursOf(layout.BarAttr);
}

void Beep() { Beep(kLauncherBeepMs); }
