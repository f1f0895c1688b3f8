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
  int rest_x = 0, rest_y = 0;  // fractions of a point, in 1/50 points
  int hsens = 50, vsens = 50, threshold = 50;
  bool have_press = false;  // a press was applied and its cell not yet taken
  int press_col = 0, press_row = 0;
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

// A terminal reports whole cells, far coarser than a mouse's counts. A cell
// of travel moves the pointer by these points at sensitivity 50, scaled by
// sensitivity / 50. They give a hand movement its effect on the PC: at the
// default sensitivities the launcher's thresholds (36 columns and 6 rows from
// the centre cell) are passed after 12 columns or 2 rows of travel, the
// thresholds of 1 of the other programs after a column or a row.
constexpr int kPointsPerColumn = 25;
constexpr int kPointsPerRow = 40;
constexpr int kSensitivityUnit = 50;

// One axis: the new position after a report of `cells` cells of travel.
// `rest` keeps the fraction of a point (in 1/50 points) for the next report,
// so that a slow movement at a low sensitivity still moves the pointer. More
// than the double-speed threshold's cells in one report count twice.
int Travel(int pos, int cells, int gain, int sens, int max, int& rest) {
  long long total = static_cast<long long>(cells) * gain * sens;
  if (std::abs(cells) > g.threshold) total *= 2;
  total += rest;
  const long long target = pos + total / kSensitivityUnit;
  rest = static_cast<int>(total % kSensitivityUnit);
  if (target < 0 || target > max) rest = 0;  // stopped at the edge
  return static_cast<int>(std::clamp<long long>(target, 0, max));
}

void MoveTo(int col, int row) {
  if (g.have_cell) {
    g.x = Travel(g.x, col - g.cell_col, kPointsPerColumn, g.hsens, kMaxX, g.rest_x);
    g.y = Travel(g.y, row - g.cell_row, kPointsPerRow, g.vsens, kMaxY, g.rest_y);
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
      g.have_press = true;
      g.press_col = e.col;
      g.press_row = e.screen_row >= 0 ? e.screen_row : e.row;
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

bool MouseTakePressCell(int& col, int& row) {
  if (!g.have_press) return false;
  g.have_press = false;
  col = g.press_col;
  row = g.press_row;
  return true;
}

void MouseDropEvents() {
  if (!g.present) return;
  TakeInInput(0);
  g.queue.clear();
  g.buttons = 0;
  g.seen = 0;
  g.have_press = false;
}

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
