// State shared by the console core's files (not for the system's units).
#pragma once
#include <cstdint>

namespace console_internal {
// The BIOS video mode byte.
extern uint8_t video_mode;
// Resets the screen, window, attribute, cursor and keyboard to power-on.
void ResetConsoleState();
}  // namespace console_internal
