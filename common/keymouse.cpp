#include "common/keymouse.h"

#include "platform/crt.h"
#include "platform/mouse.h"
#include "platform/video.h"

KeyMouseUser KeyMouseProgram = KeyMouseUser::Editor;
bool MouseAvailable = false;
int16_t HorizontalThreshold = 0;
int16_t VerticalThreshold = 0;

namespace {
constexpr int16_t kCentreColumn = 40;
constexpr int16_t kCentreRow = 13;
constexpr uint16_t kFixedButtonPause = 150;
constexpr uint16_t kDefaultLauncherPause = 150;  // what the setup program offers first
constexpr uint16_t kLongestButtonPause = 999;

// The launcher passes its setting, a signed number: a hand-edited settings
// file may make it negative (here 32768 and more) or huge. The pause is held
// to 0..999 ms, so that a click never freezes the menu. A negative setting
// is taken as the default rather than as no pause: without one, the release
// of an ordinary click (which a terminal sends a little after the press)
// would find the button still held in the sub-menu and choose its first
// entry.
struct PressedCell {
  bool known = false;
  int16_t column = 0, row = 0;
};
PressedCell LastButton;

uint16_t ButtonPause(uint16_t delay) {
  if (delay >= 0x8000) return kDefaultLauncherPause;
  return delay < kLongestButtonPause ? delay : kLongestButtonPause;
}
}  // namespace

bool MousePresent() {
  if (MouseVectorOffset() == 0) return false;
  Registers r;
  r.ax = 0x00;
  Intr33(r);
  return r.ax != 0;
}

void InitKeyMouse() {
  MouseAvailable = MousePresent();
  if (!MouseAvailable) return;
  if (KeyMouseProgram == KeyMouseUser::Launcher) {
    HorizontalThreshold = 36;
    VerticalThreshold = 6;
  } else {
    HorizontalThreshold = 1;
    VerticalThreshold = 1;
  }
}

void ReadMouse(uint8_t& buttons, int16_t& column, int16_t& row) {
  Registers r;
  r.ax = 0x03;
  Intr33(r);
  buttons = static_cast<uint8_t>(r.bx & 0x03);
  column = static_cast<int16_t>(r.cx / 8);
  row = static_cast<int16_t>(r.dx / 8);
}

void SetMousePos(int16_t column, int16_t row) {
  Registers r;
  r.ax = 0x04;
  r.cx = static_cast<uint16_t>(column * 8 - 1);
  r.dx = static_cast<uint16_t>(row * 8 - 1);
  Intr33(r);
}

void HideMouse() {
  Registers r;
  r.ax = 0x02;
  Intr33(r);
}

void SetMouseSensitivity(int16_t horizontal, int16_t vertical, int16_t threshold) {
  Registers r;
  r.ax = 0x1A;
  r.bx = static_cast<uint8_t>(horizontal);
  r.cx = static_cast<uint8_t>(vertical);
  r.dx = static_cast<uint8_t>(threshold);
  Intr33(r);
}

namespace {
KeyCode ReadKeys() {
  for (;;) {
    uint8_t c = ReadKey();
    if (c != 0) return c;
    uint8_t scan = ReadKey();
    if (scan <= 127) return static_cast<KeyCode>(scan + 128);
    // An extended key beyond scan code 127 gives no code: the next key counts.
  }
}

void TakeButtonCell() {
  int col = 0, row = 0;
  LastButton.known = MouseTakePressCell(col, row);
  LastButton.column = static_cast<int16_t>(col + 1);
  LastButton.row = static_cast<int16_t>(row + 1);
}
}  // namespace

KeyCode ReadKeyboardCode() {
  KeyCode code = ReadKeys();
  if (MouseAvailable) MouseDropEvents();
  return code;
}

bool ButtonCell(int16_t& column, int16_t& row) {
  if (!LastButton.known) return false;
  column = LastButton.column;
  row = LastButton.row;
  return true;
}

KeyCode ReadKeyCode(uint16_t delay) {
  bool fromMouse = false;
  KeyCode code = 0;
  if (MouseAvailable) SetMousePos(kCentreColumn, kCentreRow);
  for (;;) {
    if (MouseAvailable) {
      uint8_t buttons = 0;
      int16_t column = 0, row = 0;
      ReadMouse(buttons, column, row);
      if (buttons == 1) {
        code = MouseLeftButton;
        fromMouse = true;
      } else if (buttons == 2) {
        code = MouseRightButton;
        fromMouse = true;
      }
      // A movement replaces a button code of the same poll.
      if (static_cast<int16_t>(row - kCentreRow) > VerticalThreshold) {
        code = MouseDown;
        fromMouse = true;
      } else if (static_cast<int16_t>(kCentreRow - row) > VerticalThreshold) {
        code = MouseUp;
        fromMouse = true;
      } else if (static_cast<int16_t>(column - kCentreColumn) > HorizontalThreshold) {
        code = MouseRight;
        fromMouse = true;
      } else if (static_cast<int16_t>(kCentreColumn - column) > HorizontalThreshold) {
        code = MouseLeft;
        fromMouse = true;
      }
    }
    if (fromMouse || KeyPressed()) break;
    // Nothing yet: sleep until the terminal sends a key or a mouse report.
    WaitForInput();
  }
  LastButton.known = false;
  if (!fromMouse) return ReadKeys();
  if (code == MouseLeftButton || code == MouseRightButton) {
    TakeButtonCell();
    Delay(KeyMouseProgram == KeyMouseUser::Launcher ? ButtonPause(delay) : kFixedButtonPause);
  }
  return code;
}
