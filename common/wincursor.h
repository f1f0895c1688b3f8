// The text cursor operations of the window kit: its start-up, cursor off
// and cursor on in the normal shape.
#pragma once

// The kit's start-up; it has nothing of its own to set up. It runs after
// InitScreen(), whose VideoSegment CursorOn reads.
void InitWinTTT();
// Hides the text cursor (cursor type: start line 14, end line 0).
void CursorOff();
// Shows the normal underline cursor: lines 12 and 13 on a monochrome display
// (VideoSegment B000h), else 6 and 7.
void CursorOn();
