#include "platform/mouse.h"

#include <algorithm>
#include <cstdlib>
#include <deque>

#include "platform/console.h"

namespace {
constexpr int kMaxX = 639, kMaxY = 199;

struct Driver {
  bool present = false;
  bool reset_once = false;  // a program has reset the driver: it uses the mouse
  int x = 320, y = 100;    // virtual pointer, 640x200 points
  int hidden = 1;          // show/hide counter: 0 shows the pointer
  uint8_t buttons = 0;     // bit 0 left, bit 1 right, bit 2 middle
  uint8_t seen = 0;        // pressed buttons that a status poll has reported
  bool have_cell = false;  // the last real cell is known
  int cell_col = 0, cell_row = 0;
  int hsens = 50, vsens = 50, threshold = 50;
  std::deque<MouseEvent> queue;
};
Driver g;

uint8_t ButtonBit(uint8_t button) {
  switch (button) {
    case 0: return 1;  // left
    case 2: return 2;  // right
    default: return 4;  // middle
  }
}

// One axis: cells moved, times eight points, times sensitivity / 50, doubled
// past the threshold.
int Step(int cells, int sens) {
  int step = cells * 8 * sens / 50;
  if (std::abs(cells) > g.threshold) step *= 2;
  return step;
}

void MoveTo(int col, int row) {
  if (g.have_cell) {
    g.x = std::clamp(g.x + Step(col - g.cell_col, g.hsens), 0, kMaxX);
    g.y = std::clamp(g.y + Step(row - g.cell_row, g.vsens), 0, kMaxY);
  }
  g.have_cell = true;
  g.cell_col = col;
  g.cell_row = row;
}

// Applies queued events in order; a release waits until a poll has seen its
// press, so a quick click between two polls is never lost.
void ApplyEvents() {
  while (!g.queue.empty()) {
    const MouseEvent e = g.queue.front();
    uint8_t bit = ButtonBit(e.button);
    if (e.kind == MouseEvent::Release && (g.buttons & bit) && !(g.seen & bit)) break;
    g.queue.pop_front();
    MoveTo(e.col, e.row);
    if (e.kind == MouseEvent::Press) {
      g.buttons |= bit;
      g.seen &= static_cast<uint8_t>(~bit);
    } else if (e.kind == MouseEvent::Release) {
      g.buttons &= static_cast<uint8_t>(~bit);
      g.seen &= static_cast<uint8_t>(~bit);
    }
  }
}
}  // namespace

void MouseSetPresent(bool present) { g.present = present; }
bool MouseIsPresent() { return g.present; }

void MouseQueueEvent(const MouseEvent& e) {
  if (g.present) g.queue.push_back(e);
}

bool MouseEventsPending() { return !g.queue.empty(); }

void MouseReset() {
  bool present = g.present;
  g = Driver{};
  g.present = present;
}

// Each call answers from the present state, as the interrupt-driven driver
// of a PC does: first what the terminal has sent by now is taken in and
// applied. So a motion made before a call that sets the position counts
// before the new position, and is lost with it.
void Intr33(Registers& r) {
  if (!g.present) return;
  TakeInInput(0);
  ApplyEvents();
  switch (r.ax) {
    case 0x00:  // reset: pointer to the centre, hidden; buttons as they are held
      // The program uses the mouse: the terminal's reports begin.
      if (!g.reset_once) {
        g.reset_once = true;
        if (Backend* b = CurrentBackend()) b->StartMouseReports();
      }
      g.x = 320;
      g.y = 100;
      g.hidden = 1;
      r.ax = 0xFFFF;
      r.bx = 2;
      break;
    case 0x01:
      if (g.hidden > 0) --g.hidden;
      break;
    case 0x02:
      ++g.hidden;
      break;
    case 0x03:
      g.seen |= g.buttons;
      r.bx = g.buttons;
      r.cx = static_cast<uint16_t>(g.x);
      r.dx = static_cast<uint16_t>(g.y);
      break;
    case 0x04:
      g.x = std::clamp(static_cast<int>(static_cast<int16_t>(r.cx)), 0, kMaxX);
      g.y = std::clamp(static_cast<int>(static_cast<int16_t>(r.dx)), 0, kMaxY);
      break;
    case 0x1A:
      g.hsens = r.bx;
      g.vsens = r.cx;
      g.threshold = r.dx;
      break;
    case 0x1B:
      r.bx = static_cast<uint16_t>(g.hsens);
      r.cx = static_cast<uint16_t>(g.vsens);
      r.dx = static_cast<uint16_t>(g.threshold);
      break;
    default:
      break;
  }
}
