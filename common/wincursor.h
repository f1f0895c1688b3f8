// The text cursor operations of the window kit: its start-up, cursor off
// and cursor on in the normal shape.
#pragma once

// The kit's start-up; runs after InitScreen() (it uses VideoSegment).
void InitWinTTT();
void CursorOff();
void CursorOn();
