/*
 * Draws list entries into screen cells and keeps the cursor and the row in view in step with the
 * bar. Moving draws the old entry first, so the bar wins where both share cells.
 */
#include "common/listbar.h"

#include "common/screen.h"
#include "platform/crt.h"
#include "platform/video.h"

namespace {
// INT 10h function 02h: the cursor at an absolute cell, whatever the
// console's window is.
void PlaceCursor(int column, int row) {
  Registers r;
  r.ax = 0x0200;
  r.bx = 0;
  // Row goes in the high byte, column in the low, both from 0: row 3, column 5 gives 0204h.
  r.dx = static_cast<uint16_t>(((row - 1) << 8) | (column - 1));
  Intr10(r);
}
}  // namespace

void DrawListEntry(const ListEntryLook& look) {
  for (int i = 0; i < look.RunCount && i < 2; ++i) {
    const ListRun& run = look.Runs[i];
    if (!run.Text.empty()) PutText(run.Column, look.Row, run.Attribute, run.Text);
  }
}

void ShowListBar(const ListEntryLook& bar) {
  DrawListEntry(bar);
  if (bar.Row >= 1 && bar.Row <= 25 && bar.FirstColumn >= 1 && bar.FirstColumn <= 80)
    PlaceCursor(bar.FirstColumn, bar.Row);
  KeepRowInView(bar.Row);
}

void MoveListBar(const ListEntryLook& from, const ListEntryLook& to) {
  DrawListEntry(from);
  ShowListBar(to);
}

void LeaveListBar() { KeepRowInView(0); }
