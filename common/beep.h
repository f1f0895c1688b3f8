// The system's beep on the speaker: 220 Hz, held for a number of
// milliseconds. The launcher's menus beep for 100 ms, the editor (its table
// and its directory browser) for 200 ms.
#pragma once

constexpr int kBeepHz = 220;
constexpr int kLauncherBeepMs = 100;
constexpr int kTableBeepMs = 200;

void Beep(int ms);
