// The virtual mouse driver (INT 33h) fed by terminal mouse reports.
#pragma once
#include "platform/video.h"

// INT 33h functions 0 (reset and status), 1 (show), 2 (hide), 3 (buttons
// and position in the 640x200 virtual screen), 4 (set position), 1Ah (set
// sensitivity) and 1Bh (get sensitivity). Without a driver the call does
// nothing.
void Intr33(Registers& r);

// A mouse event as the terminal reports it, in real terminal cells (0-based).
struct MouseEvent {
  enum Kind : uint8_t { Motion, Press, Release } kind = Motion;
  uint8_t button = 0;  // 0 left, 1 middle, 2 right (Press/Release)
  int col = 0, row = 0;
  // The row of the 80x25 screen that the terminal's row shows, where the
  // two differ (a terminal of 24 rows leaves one out of view); -1: the same
  // as row. Only the press cell uses it: motion counts the terminal's cells.
  int screen_row = -1;
};

// Backends: whether a driver is present, and the events as they arrive.
void MouseSetPresent(bool present);
bool MouseIsPresent();
void MouseQueueEvent(const MouseEvent& e);
bool MouseEventsPending();  // events not yet applied by a status poll
void MouseReset();          // driver state back to power-on (tests)

// Absolute clicks. The screen cell (0-based, on the 80x25 screen) under the
// last press that the driver has applied; each call takes it, so it is false
// when no press came since the last call (or the last drop).
bool MouseTakePressCell(int& col, int& row);
// A screen that reads only the keyboard drops what the mouse did meanwhile:
// the events not yet applied, the held buttons and the press cell, so that
// a click made there never acts on the next screen.
void MouseDropEvents();
