// Key and mouse input: the keyboard and the mouse as one stream of one-byte
// key codes. An ordinary key gives its character code, an extended key its
// scan code plus 128, the mouse the six codes below.
#pragma once
#include <cstdint>

#include "platform/scancodes.h"

using KeyCode = uint8_t;

// ---- Names of the key codes ------------------------------------------------
constexpr KeyCode KeyBackspace = 8;
constexpr KeyCode KeyTab = 9;
constexpr KeyCode KeyEnter = 13;
constexpr KeyCode KeyEsc = 27;
constexpr KeyCode KeySpace = 32;
// An extended key: its scan code plus 128. F1, for example, is 187.
constexpr KeyCode ExtendedKey(ScanCode scan) { return static_cast<KeyCode>(scan + 128); }
constexpr KeyCode KeyHome = ExtendedKey(ScanHome);          // 199
constexpr KeyCode KeyUp = ExtendedKey(ScanUp);              // 200
constexpr KeyCode KeyPgUp = ExtendedKey(ScanPgUp);          // 201
constexpr KeyCode KeyLeft = ExtendedKey(ScanLeft);          // 203
constexpr KeyCode KeyRight = ExtendedKey(ScanRight);        // 205
constexpr KeyCode KeyEnd = ExtendedKey(ScanEnd);            // 207
constexpr KeyCode KeyDown = ExtendedKey(ScanDown);          // 208
constexpr KeyCode KeyPgDn = ExtendedKey(ScanPgDn);          // 209
constexpr KeyCode KeyIns = ExtendedKey(ScanIns);            // 210
constexpr KeyCode KeyDel = ExtendedKey(ScanDel);            // 211
constexpr KeyCode KeyCtrlLeft = ExtendedKey(ScanCtrlLeft);  // 243
constexpr KeyCode KeyCtrlRight = ExtendedKey(ScanCtrlRight);  // 244
constexpr KeyCode KeyF1 = ExtendedKey(ScanF1);              // 187
constexpr KeyCode KeyF10 = ExtendedKey(ScanF10);            // 196
// Scan codes above 127 (Ctrl+Up, Alt of the cursor keys, F11, F12...) give
// no key code: ReadKeyCode passes over them.

// The six mouse codes share the range of extended keys whose scan codes
// are 0 to 5, which no key gives.

constexpr KeyCode MouseUp = 128;
constexpr KeyCode MouseDown = 129;
constexpr KeyCode MouseLeft = 130;
constexpr KeyCode MouseRight = 131;
constexpr KeyCode MouseRightButton = 132;
constexpr KeyCode MouseLeftButton = 133;

// Which program the unit serves; set before InitKeyMouse. The editor and the
// setup program use the thresholds 1 and 1 and a fixed pause of 150 ms after
// a button; the launcher the thresholds 36 and 6 and the pause its caller
// passes.
enum class KeyMouseUser { Editor, Setup, Launcher };

// The unit's state, all of it: a test starts afresh with KeyMouseUnit = {}.
struct KeyMouseState {
  KeyMouseUser Program = KeyMouseUser::Editor;
  // Set by InitKeyMouse.
  bool MouseAvailable = false;
  // How far (in cells, exclusive) the pointer must be from the centre cell
  // (column 40, row 13) before a movement code is made. Callers may change
  // HorizontalThreshold.
  int16_t HorizontalThreshold = 0;
  int16_t VerticalThreshold = 0;
  // The cell (1-based) of the press behind ReadKeyCode's last button code.
  bool ButtonCellKnown = false;
  int16_t ButtonColumn = 0, ButtonRow = 0;
};
extern KeyMouseState KeyMouseUnit;

// The state's fields under the names the programs use.
extern KeyMouseUser& KeyMouseProgram;
extern bool& MouseAvailable;
extern int16_t& HorizontalThreshold;
extern int16_t& VerticalThreshold;

// The unit's start-up: looks for the mouse driver and sets the thresholds.
void InitKeyMouse();

// Whether a mouse driver answers; each call resets the driver.
bool MousePresent();
// Buttons (0 none, 1 left, 2 right, 3 both) and the pointer's cell, counted
// from 0.
void ReadMouse(uint8_t& buttons, int16_t& column, int16_t& row);
void SetMousePos(int16_t column, int16_t row);
void HideMouse();
// Each value goes to the driver as its low eight bits.
void SetMouseSensitivity(int16_t horizontal, int16_t vertical, int16_t threshold);

// Waits for a key or a mouse code and returns it. After a mouse button code
// it pauses: delay ms in the launcher (at most 999; a delay of 32768 or
// more is a negative setting: 150), 150 ms in the other programs. Waiting
// blocks until the terminal sends something; it never spins.
KeyCode ReadKeyCode(uint16_t delay = 150);
// The keyboard alone: never looks at the mouse, never pauses. What the
// mouse did meanwhile is dropped, so a click on such a screen never acts
// on the next one.
KeyCode ReadKeyboardCode();

// One key as the keyboard gives it: its character, or 0 and the scan code of
// an extended key (scan is 0 for an ordinary key). Never looks at the mouse.
void ReadKeystroke(uint8_t& character, uint8_t& scan);
// One character as the keyboard gives it (an extended key: 0 now, its scan
// code at the next call), for a screen that reads the keyboard only: what
// the mouse did meanwhile is dropped, as ReadKeyboardCode drops it.
uint8_t ReadKeyboardCharacter();
// Waits for any key, an extended key with its scan code: the one key of a
// "Press any key" that ends a program.
void WaitForAnyKey();

// The screen cell (column and row counted from 1) that the last button code
// of ReadKeyCode was pressed on; false when the last code was no button code
// or its press is not known. A widget uses it to act on the entry clicked.
bool ButtonCell(int16_t& column, int16_t& row);
