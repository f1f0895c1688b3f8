#include "common/keymouse.h"

#include "platform/crt.h"
#include "platform/mouse.h"
#include "platform/video.h"

KeyMouseState KeyMouseUnit;
KeyMouseUser& KeyMouseProgram = KeyMouseUnit.Program;
bool& MouseAvailable = KeyMouseUnit.MouseAvailable;
int16_t& HorizontalThreshold = KeyMouseUnit.HorizontalThreshold;
int16_t& VerticalThreshold = KeyMouseUnit.VerticalThreshold;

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
    uint8_t c = 0, scan = 0;
    ReadKeystroke(c, scan);
    if (c != 0) return c;
    if (scan <= 127) return static_cast<KeyCode>(scan + 128);
    // An extended key beyond scan code 127 gives no code: the next key counts.
  }
}

void TakeButtonCell() {
  int col = 0, row = 0;
  KeyMouseUnit.ButtonCellKnown = MouseTakePressCell(col, row);
  KeyMouseUnit.ButtonColumn = static_cast<int16_t>(col + 1);
  KeyMouseUnit.ButtonRow = static_cast<int16_t>(row + 1);
}
}  // namespace

void ReadKeystroke(uint8_t& character, uint8_t& scan) {
  character = ReadKey();
  scan = character == 0 ? ReadKey() : 0;
}

uint8_t ReadKeyboardCharacter() {
  const uint8_t c = ReadKey();
  if (MouseAvailable) MouseDropEvents();
  return c;
}

void WaitForAnyKey() {
  uint8_t c = 0, scan = 0;
  ReadKeystroke(c, scan);
}

KeyCode ReadKeyboardCode() {
  KeyCode code = ReadKeys();
  if (MouseAvailable) MouseDropEvents();
  return code;
}

bool ButtonCell(int16_t& column, int16_t& row) {
  if (!KeyMouseUnit.ButtonCellKnown) return false;
  column = KeyMouseUnit.ButtonColumn;
  row = KeyMouseUnit.ButtonRow;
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
  KeyMouseUnit.ButtonCellKnown = false;
  if (!fromMouse) return ReadKeys();
  if (code == MouseLeftButton || code == MouseRightButton) {
    TakeButtonCell();
    Delay(KeyMouseProgram == KeyMouseUser::Launcher ? ButtonPause(delay) : kFixedButtonPause);
  }
  return code;
}
