// The console's side of the seam to its backend (backend.h): which backend
// shows the screen, and taking in what it has read. For the program start,
// the backends' own programs and the tests; the system's units use crt.h.
#pragma once
#include <memory>

#include "platform/backend.h"

// Installs the backend the console uses (takes ownership) and puts the PC
// into its power-on state for it: the screen, window, attribute, cursor and
// keyboard buffer, the video mode byte the backend reports, the mouse
// driver and whether it is present.
void SetBackend(std::unique_ptr<Backend> backend);
Backend* CurrentBackend();

// Pulls what the backend has read (waiting up to timeout_ms, as
// Backend::Pump) and sorts it: keystrokes into the keyboard buffer, mouse
// reports into the driver's queue. A hang-up or an interrupt from the
// backend, and Ctrl+C where it ends the program (SetInterruptEndsProgram),
// end the program. Returns whether anything arrived.
bool TakeInInput(int timeout_ms);

// The screen as the console hands it to its backend: the cell buffer, the
// hardware cursor, the row kept in view and the current attribute.
ScreenView CurrentScreen();
