// Key and mouse input on the headless console: the thresholds of the three
// programs, buttons, movements, the pause after a button, the keyboard
// translation, and waiting by blocking instead of polling in a loop.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "common/keymouse.h"
#include "support/headless.h"
#include "platform/mouse.h"
#include "platform/video.h"

namespace {

// Thrown when the reader keeps asking for input without ever waiting.
struct Spinning {};

// The headless console that also counts the polls that do not wait.
class CountingBackend : public HeadlessBackend {
 public:
  using HeadlessBackend::HeadlessBackend;
  std::vector<InputEvent> Pump(int timeout_ms) override {
    if (timeout_ms == 0 && ++polls > 10000) throw Spinning{};
    if (timeout_ms < 0) ++waits;
    return HeadlessBackend::Pump(timeout_ms);
  }
  int polls = 0;
  int waits = 0;
};

CountingBackend& Start(KeyMouseUser user, bool mouse = true) {
  HeadlessConfig cfg;
  cfg.mouse = mouse;
  auto b = std::make_unique<CountingBackend>(cfg);
  CountingBackend& ref = *b;
  SetBackend(std::move(b));
  KeyMouseProgram = user;
  HorizontalThreshold = -99;
  VerticalThreshold = -99;
  InitKeyMouse();
  ref.polls = 0;  // the counts below are the reader's own
  return ref;
}

MouseEvent Motion(int col, int row) {
  MouseEvent e;
  e.kind = MouseEvent::Motion;
  e.col = col;
  e.row = row;
  return e;
}

MouseEvent Button(MouseEvent::Kind kind, int button, int col = 40, int row = 12) {
  MouseEvent e;
  e.kind = kind;
  e.button = static_cast<uint8_t>(button);
  e.col = col;
  e.row = row;
  return e;
}

// Every driver call first takes in what the terminal has sent; on the
// headless console that is the next step of the script. An empty step is a
// call that finds nothing new, such as the one with which ReadKeyCode puts
// the pointer back to the centre.
void NothingYet(HeadlessBackend& b) { b.AddStep({}); }

// Sensitivities at which a cell of travel moves the pointer by exactly the
// eight points of a cell, so that a movement lands in the cell it aims at.
// Set before the script has steps (the driver call takes in one).
void EightPointsACell() { SetMouseSensitivity(16, 10, 50); }

// Steps that move the pointer from where ReadKeyCode puts it (cell 39, 12)
// to the given cell after the reader has put it there: a first report fixes
// the real cell, the second moves by the difference (at EightPointsACell).
void MovePointerTo(HeadlessBackend& b, int col, int row) {
  NothingYet(b);
  b.AddStep({InputEvent::MouseEv(Motion(40, 40)),
             InputEvent::MouseEv(Motion(40 + col - 39, 40 + row - 12))});
}

TEST(InitKeyMouse, ThresholdsOfTheProgram) {
  struct Case {
    KeyMouseUser user;
    int16_t h, v;
  };
  const Case cases[] = {
      {KeyMouseUser::Launcher, 36, 6}, {KeyMouseUser::Editor, 1, 1}, {KeyMouseUser::Setup, 1, 1}};
  for (const Case& c : cases) {
    Start(c.user);
    EXPECT_TRUE(MouseAvailable);
    EXPECT_EQ(HorizontalThreshold, c.h);
    EXPECT_EQ(VerticalThreshold, c.v);
  }
  // Without a driver the thresholds are not set.
  Start(KeyMouseUser::Launcher, false);
  EXPECT_FALSE(MouseAvailable);
  EXPECT_FALSE(MousePresent());
  EXPECT_EQ(HorizontalThreshold, -99);
  EXPECT_EQ(VerticalThreshold, -99);
}

// Where the pointer ends up, and the code that makes; 0: no code, so the
// key typed after it is returned instead.
struct MoveCase {
  KeyMouseUser user;
  int col, row;
  KeyCode expected;
};

TEST(ReadKeyCode, MovementCodesPastTheThresholds) {
  const MoveCase cases[] = {
      // Launcher: 36 across, 6 up and down.
      {KeyMouseUser::Launcher, 39, 6, MouseUp},
      {KeyMouseUser::Launcher, 39, 7, 0},
      {KeyMouseUser::Launcher, 39, 20, MouseDown},
      {KeyMouseUser::Launcher, 39, 19, 0},
      {KeyMouseUser::Launcher, 3, 12, MouseLeft},
      {KeyMouseUser::Launcher, 4, 12, 0},
      {KeyMouseUser::Launcher, 77, 12, MouseRight},
      {KeyMouseUser::Launcher, 76, 12, 0},
      {KeyMouseUser::Launcher, 79, 24, MouseDown},  // down is tested before right
      {KeyMouseUser::Launcher, 0, 0, MouseUp},      // up before left
      // Editor and setup: 1 and 1.
      {KeyMouseUser::Editor, 39, 11, MouseUp},
      {KeyMouseUser::Editor, 39, 12, 0},  // the pointer's own starting cell
      {KeyMouseUser::Editor, 39, 15, MouseDown},
      {KeyMouseUser::Editor, 39, 14, 0},
      {KeyMouseUser::Setup, 38, 12, MouseLeft},
      {KeyMouseUser::Setup, 40, 13, 0},  // the centre cell itself
      {KeyMouseUser::Setup, 42, 12, MouseRight},
      {KeyMouseUser::Setup, 41, 12, 0},
  };
  for (const MoveCase& c : cases) {
    CountingBackend& b = Start(c.user);
    EightPointsACell();
    MovePointerTo(b, c.col, c.row);
    b.AddKeys("k");
    KeyCode got = ReadKeyCode(300);
    EXPECT_EQ(got, c.expected ? c.expected : KeyCode('k'))
        << "pointer at " << c.col << "," << c.row;
    EXPECT_EQ(b.clock_ms, 0) << "no pause after a movement";
  }
}

TEST(ReadKeyCode, EachCallPutsThePointerBackToTheCentre) {
  CountingBackend& b = Start(KeyMouseUser::Editor);
  EightPointsACell();
  MovePointerTo(b, 39, 18);
  b.AddKeys("k");
  EXPECT_EQ(ReadKeyCode(), MouseDown);
  // The next call starts from the centre again: no second code from the same
  // position, the key comes.
  EXPECT_EQ(ReadKeyCode(), 'k');
  uint8_t buttons = 9;
  int16_t col = 0, row = 0;
  ReadMouse(buttons, col, row);
  EXPECT_EQ(col, 39);
  EXPECT_EQ(row, 12);
  EXPECT_EQ(buttons, 0);
}

// A hand movement as the terminal reports it: one report per cell that the
// pointer passes, in one direction, all before the reader looks.
std::vector<InputEvent> Travel(int dcol, int drow, int cells) {
  std::vector<InputEvent> step;
  int col = 100, row = 100;  // the real pointer, far from any edge
  step.push_back(InputEvent::MouseEv(Motion(col, row)));
  for (int i = 0; i < cells; ++i) {
    col += dcol;
    row += drow;
    step.push_back(InputEvent::MouseEv(Motion(col, row)));
  }
  return step;
}

// How much travel makes a movement code, at the sensitivities that the
// settings give (50 by default) and the thresholds of each program: about
// 2 rows or 12 columns in the launcher, a row or at most two columns in
// the editor and the setup program. A slow movement at a low sensitivity
// adds up too.
TEST(ReadKeyCode, TravelThatMakesAMovementCode) {
  struct Case {
    const char* what;
    KeyMouseUser user;
    int16_t horizontal_threshold;  // 0: the program's own
    int16_t hsens, vsens;
    int dcol, drow, cells;
    KeyCode expected;  // 'k': no code, the key typed after it comes
  };
  const Case cases[] = {
      {"launcher, a row down", KeyMouseUser::Launcher, 0, 50, 50, 0, 1, 1, 'k'},
      {"launcher, two rows down", KeyMouseUser::Launcher, 0, 50, 50, 0, 1, 2, MouseDown},
      {"launcher, a row up", KeyMouseUser::Launcher, 0, 50, 50, 0, -1, 1, 'k'},
      {"launcher, two rows up", KeyMouseUser::Launcher, 0, 50, 50, 0, -1, 2, MouseUp},
      {"launcher, 11 columns right", KeyMouseUser::Launcher, 0, 50, 50, 1, 0, 11, 'k'},
      {"launcher, 12 columns right", KeyMouseUser::Launcher, 0, 50, 50, 1, 0, 12, MouseRight},
      {"launcher, 11 columns left", KeyMouseUser::Launcher, 0, 50, 50, -1, 0, 11, 'k'},
      {"launcher, 12 columns left", KeyMouseUser::Launcher, 0, 50, 50, -1, 0, 12, MouseLeft},
      {"editor, a row down", KeyMouseUser::Editor, 0, 50, 50, 0, 1, 1, MouseDown},
      {"editor, a row up", KeyMouseUser::Editor, 0, 50, 50, 0, -1, 1, MouseUp},
      {"editor, a column right", KeyMouseUser::Editor, 0, 50, 50, 1, 0, 1, MouseRight},
      {"editor, a column left", KeyMouseUser::Editor, 0, 50, 50, -1, 0, 1, MouseLeft},
      {"browser, a column right", KeyMouseUser::Editor, 3, 50, 50, 1, 0, 1, 'k'},
      {"browser, two columns right", KeyMouseUser::Editor, 3, 50, 50, 1, 0, 2, MouseRight},
      {"browser, a column left", KeyMouseUser::Editor, 3, 50, 50, -1, 0, 1, MouseLeft},
      {"pick list, a column right", KeyMouseUser::Setup, 2, 50, 50, 1, 0, 1, MouseRight},
      // Sensitivity 1: half a point a column, kept from report to report.
      {"editor at 1, 33 columns right", KeyMouseUser::Editor, 0, 1, 50, 1, 0, 33, 'k'},
      {"editor at 1, 34 columns right", KeyMouseUser::Editor, 0, 1, 50, 1, 0, 34, MouseRight},
      // Sensitivity 6: 4.8 points a row.
      {"launcher at 6, 11 rows down", KeyMouseUser::Launcher, 0, 50, 6, 0, 1, 11, 'k'},
      {"launcher at 6, 12 rows down", KeyMouseUser::Launcher, 0, 50, 6, 0, 1, 12, MouseDown},
      // Sensitivity 100: twice as far.
      {"launcher at 100, 6 columns right", KeyMouseUser::Launcher, 0, 100, 100, 1, 0, 6, MouseRight},
      {"launcher at 100, a row down", KeyMouseUser::Launcher, 0, 100, 100, 0, 1, 1, MouseDown},
  };
  for (const Case& c : cases) {
    CountingBackend& b = Start(c.user);
    if (c.horizontal_threshold) HorizontalThreshold = c.horizontal_threshold;
    SetMouseSensitivity(c.hsens, c.vsens, 50);
    NothingYet(b);
    b.AddStep(Travel(c.dcol, c.drow, c.cells));
    b.AddKeys("k");
    EXPECT_EQ(ReadKeyCode(150), c.expected) << c.what;
  }
}

// The driver's pointer after reports of travel, in its points: a column is
// 25 points and a row 40 at sensitivity 50, scaled by sensitivity / 50, the
// fraction of a point kept for the next report; more cells than the
// double-speed threshold in one report count twice; the pointer stops at
// the edges of the virtual screen.
TEST(MouseDriverCalls, TravelInPoints) {
  struct Report {
    int dcol, drow;
  };
  struct Case {
    const char* what;
    int hsens, vsens, threshold;
    std::vector<Report> reports;
    int x, y;
  };
  const Case cases[] = {
      {"a column", 50, 50, 50, {{1, 0}}, 345, 100},
      {"a row", 50, 50, 50, {{0, 1}}, 320, 140},
      {"12 columns left in one report", 50, 50, 50, {{-12, 0}}, 20, 100},
      {"12 columns left one by one", 50, 50, 50, std::vector<Report>(12, Report{-1, 0}), 20, 100},
      {"two rows down, one up", 50, 50, 50, {{0, 2}, {0, -1}}, 320, 140},
      {"sensitivity 1, 3 columns", 1, 50, 50, std::vector<Report>(3, Report{1, 0}), 321, 100},
      {"sensitivity 1, 4 columns", 1, 50, 50, std::vector<Report>(4, Report{1, 0}), 322, 100},
      {"sensitivity 1, 3 columns left", 1, 50, 50, std::vector<Report>(3, Report{-1, 0}), 319, 100},
      {"sensitivity 6, 5 rows", 50, 6, 50, std::vector<Report>(5, Report{0, 1}), 320, 124},
      {"sensitivity 100, a column", 100, 100, 50, {{1, 0}}, 370, 100},
      {"sensitivity 0", 0, 0, 50, {{10, 2}}, 320, 100},
      {"past the threshold: twice", 50, 50, 3, {{4, 0}}, 520, 100},
      {"at the threshold: once", 50, 50, 3, {{3, 0}}, 395, 100},
      {"stops at the right edge", 50, 50, 50, {{30, 0}}, 639, 100},
      {"and comes back from it", 50, 50, 50, {{30, 0}, {-1, 0}}, 614, 100},
      {"stops at the top", 50, 50, 50, {{0, -3}}, 320, 0},
  };
  for (const Case& c : cases) {
    CountingBackend& b = Start(KeyMouseUser::Launcher);
    SetMouseSensitivity(c.hsens, c.vsens, c.threshold);
    Registers r;
    r.ax = 0x04;
    r.cx = 320;
    r.dx = 100;
    Intr33(r);
    std::vector<InputEvent> step = {InputEvent::MouseEv(Motion(40, 12))};
    int col = 40, row = 12;
    for (const Report& m : c.reports) {
      col += m.dcol;
      row += m.drow;
      step.push_back(InputEvent::MouseEv(Motion(col, row)));
    }
    b.AddStep(step);
    r = Registers{};
    r.ax = 0x03;
    Intr33(r);
    EXPECT_EQ(r.cx, c.x) << c.what;
    EXPECT_EQ(r.dx, c.y) << c.what;
  }
}

// The launcher's pause after a button follows its setting, held to 0..999
// ms: a negative setting (passed on as 32768 and more) gives the default
// 150 ms.
TEST(ReadKeyCode, LauncherButtonPauseIsHeldTo0To999) {
  struct Case {
    int16_t setting;
    int pause_ms;
  };
  const Case cases[] = {{0, 0},       {1, 1},        {150, 150},  {999, 999},
                        {1000, 999},  {32767, 999},  {-1, 150},   {-99, 150},
                        {-32768, 150}};
  for (const Case& c : cases) {
    CountingBackend& b = Start(KeyMouseUser::Launcher);
    NothingYet(b);
    b.AddMouse(Button(MouseEvent::Press, 0));
    EXPECT_EQ(ReadKeyCode(static_cast<uint16_t>(c.setting)), MouseLeftButton);
    EXPECT_EQ(b.clock_ms, c.pause_ms) << "setting " << c.setting;
  }
}

struct ButtonCase {
  KeyMouseUser user;
  std::vector<InputEvent> step;
  uint16_t delay;
  KeyCode expected;
  int pause_ms;
};

TEST(ReadKeyCode, ButtonsAndThePauseAfterThem) {
  auto ev = [](MouseEvent e) { return InputEvent::MouseEv(e); };
  const MouseEvent::Kind press = MouseEvent::Press, release = MouseEvent::Release;
  const ButtonCase cases[] = {
      {KeyMouseUser::Launcher, {ev(Button(press, 0))}, 300, MouseLeftButton, 300},
      {KeyMouseUser::Launcher, {ev(Button(press, 2))}, 75, MouseRightButton, 75},
      {KeyMouseUser::Editor, {ev(Button(press, 0))}, 300, MouseLeftButton, 150},
      {KeyMouseUser::Setup, {ev(Button(press, 2))}, 999, MouseRightButton, 150},
      // A click between two polls is still seen.
      {KeyMouseUser::Launcher,
       {ev(Button(press, 0)), ev(Button(release, 0))}, 40, MouseLeftButton, 40},
      // The middle button makes no code: the key after it comes.
      {KeyMouseUser::Launcher, {ev(Button(press, 1))}, 40, 'k', 0},
      // Both buttons held: no code.
      {KeyMouseUser::Launcher, {ev(Button(press, 0)), ev(Button(press, 2))}, 40, 'k', 0},
      // Both held and a movement: the movement counts, without a pause.
      {KeyMouseUser::Editor,
       {ev(Motion(40, 40)), ev(Button(press, 0)), ev(Button(press, 2)), ev(Motion(40, 44))},
       150, MouseDown, 0},
      // Left held while the pointer goes below the threshold in the same poll.
      {KeyMouseUser::Launcher,
       {ev(Motion(40, 12)), ev(Button(press, 0, 40, 12)), ev(Motion(40, 20))}, 300, MouseDown, 0},
      // Right held while the pointer goes right in the same poll.
      {KeyMouseUser::Editor,
       {ev(Motion(40, 12)), ev(Button(press, 2, 40, 12)), ev(Motion(43, 12))}, 150, MouseRight, 0},
  };
  for (const ButtonCase& c : cases) {
    CountingBackend& b = Start(c.user);
    NothingYet(b);
    b.AddStep(c.step);
    b.AddKeys("k");
    EXPECT_EQ(ReadKeyCode(c.delay), c.expected) << "case with pause " << c.pause_ms;
    EXPECT_EQ(b.clock_ms, c.pause_ms);
    // The pause is a real wait of the console, not a busy loop.
    EXPECT_LE(b.polls, 6);
  }
}

TEST(ReadKeyCode, HeldButtonRepeatsWithAPauseEachTime) {
  CountingBackend& b = Start(KeyMouseUser::Launcher);
  b.AddMouse(Button(MouseEvent::Press, 0));
  EXPECT_EQ(ReadKeyCode(120), MouseLeftButton);
  EXPECT_EQ(ReadKeyCode(120), MouseLeftButton);
  EXPECT_EQ(ReadKeyCode(120), MouseLeftButton);
  EXPECT_EQ(b.clock_ms, 360);
}

// The release of a click arrives while the reader pauses after the press:
// the next call takes it in before it looks at the buttons, so the click
// makes one code and the key typed after it comes next.
TEST(ReadKeyCode, ReleaseDuringThePauseEndsTheClick) {
  for (int button : {0, 2}) {
    CountingBackend& b = Start(KeyMouseUser::Launcher);
    NothingYet(b);
    b.AddMouse(Button(MouseEvent::Press, button));
    b.AddMouse(Button(MouseEvent::Release, button));  // during the pause
    b.AddKeys("k");
    EXPECT_EQ(ReadKeyCode(150), button == 0 ? MouseLeftButton : MouseRightButton);
    EXPECT_EQ(ReadKeyCode(150), 'k') << "button " << button;
    EXPECT_EQ(b.clock_ms, 150);
  }
}

// Motion made during the pause counts before the next call puts the pointer
// back to the centre, and is lost with it, as on the PC.
TEST(ReadKeyCode, MotionDuringThePauseIsThrownAway) {
  CountingBackend& b = Start(KeyMouseUser::Editor);
  NothingYet(b);
  b.AddStep({InputEvent::MouseEv(Motion(40, 12)), InputEvent::MouseEv(Button(MouseEvent::Press, 0, 40, 12))});
  b.AddStep({InputEvent::MouseEv(Button(MouseEvent::Release, 0, 40, 12)),
             InputEvent::MouseEv(Motion(40, 20))});  // during the pause
  b.AddKeys("k");
  EXPECT_EQ(ReadKeyCode(), MouseLeftButton);
  EXPECT_EQ(ReadKeyCode(), 'k');
}

// Setting the position and resetting the driver take in what has arrived
// too: a release that came before either call is applied by it (once a
// status call has seen its press).
TEST(MouseDriverCalls, EveryCallTakesInWhatHasArrived) {
  for (uint16_t function : {0x00, 0x04}) {
    Start(KeyMouseUser::Launcher);
    CountingBackend& b = static_cast<CountingBackend&>(*CurrentBackend());
    uint8_t buttons = 0;
    int16_t col = 0, row = 0;
    b.AddMouse(Button(MouseEvent::Press, 0));
    ReadMouse(buttons, col, row);
    EXPECT_EQ(buttons, 1);
    b.AddMouse(Button(MouseEvent::Release, 0));
    Registers r;
    r.ax = function;
    Intr33(r);
    EXPECT_FALSE(MouseEventsPending()) << "function " << function;
    NothingYet(b);
    ReadMouse(buttons, col, row);
    EXPECT_EQ(buttons, 0) << "function " << function;
    EXPECT_EQ(b.next_step, b.script.size());
  }
}

// A click's release is applied by the next call, which then returns the key
// typed after the click, without a second button code.
TEST(ReadKeyCode, AfterAClickTheNextKeyComes) {
  CountingBackend& b = Start(KeyMouseUser::Launcher);
  b.AddStep({InputEvent::MouseEv(Button(MouseEvent::Press, 2)),
             InputEvent::MouseEv(Button(MouseEvent::Release, 2))});
  b.AddKeys("a");
  EXPECT_EQ(ReadKeyCode(10), MouseRightButton);
  EXPECT_EQ(ReadKeyCode(10), 'a');
  EXPECT_EQ(b.clock_ms, 10);
}

// The names of the scan codes and key codes are the BIOS's numbers; the
// tests name keys by them, so the numbers are checked here, once.
TEST(KeyNames, AreTheBiosNumbers) {
  struct {
    ScanCode name;
    int bios;
  } scans[] = {
      {ScanCtrl2, 0x03}, {ScanAltBackspace, 0x0E}, {ScanShiftTab, 0x0F}, {ScanAltQ, 0x10},
      {ScanAltEnter, 0x1C}, {ScanAltA, 0x1E}, {ScanAltZ, 0x2C}, {ScanAltX, 0x2D}, {ScanF1, 0x3B},
      {ScanF10, 0x44}, {ScanHome, 0x47}, {ScanUp, 0x48}, {ScanPgUp, 0x49}, {ScanLeft, 0x4B},
      {ScanCenter, 0x4C}, {ScanRight, 0x4D}, {ScanEnd, 0x4F}, {ScanDown, 0x50}, {ScanPgDn, 0x51},
      {ScanIns, 0x52}, {ScanDel, 0x53}, {ScanShiftF1, 0x54}, {ScanShiftF10, 0x5D},
      {ScanCtrlF1, 0x5E}, {ScanCtrlF10, 0x67}, {ScanAltF1, 0x68}, {ScanAltF10, 0x71},
      {ScanCtrlLeft, 0x73}, {ScanCtrlRight, 0x74}, {ScanCtrlEnd, 0x75}, {ScanCtrlPgDn, 0x76},
      {ScanCtrlHome, 0x77}, {ScanAlt1, 0x78}, {ScanAlt0, 0x81}, {ScanAltMinus, 0x82},
      {ScanAltEquals, 0x83}, {ScanCtrlPgUp, 0x84}, {ScanF11, 0x85}, {ScanF12, 0x86},
      {ScanShiftF11, 0x87}, {ScanShiftF12, 0x88}, {ScanCtrlF11, 0x89}, {ScanCtrlF12, 0x8A},
      {ScanAltF11, 0x8B}, {ScanAltF12, 0x8C}, {ScanCtrlUp, 0x8D}, {ScanCtrlCenter, 0x8F},
      {ScanCtrlDown, 0x91}, {ScanCtrlIns, 0x92}, {ScanCtrlDel, 0x93}, {ScanCtrlTab, 0x94},
      {ScanAltHome, 0x97}, {ScanAltUp, 0x98}, {ScanAltPgUp, 0x99}, {ScanAltLeft, 0x9B},
      {ScanAltRight, 0x9D}, {ScanAltEnd, 0x9F}, {ScanAltDown, 0xA0}, {ScanAltPgDn, 0xA1},
      {ScanAltIns, 0xA2}, {ScanAltDel, 0xA3}, {ScanAltTab, 0xA5},
  };
  for (const auto& c : scans) EXPECT_EQ(c.name, c.bios) << std::hex << c.bios;
  for (int n = 1; n <= 10; ++n) {
    EXPECT_EQ(ScanFn(n), 0x3A + n) << n;
    EXPECT_EQ(ScanShiftFn(n), 0x53 + n) << n;
    EXPECT_EQ(ScanCtrlFn(n), 0x5D + n) << n;
    EXPECT_EQ(ScanAltFn(n), 0x67 + n) << n;
  }
  struct {
    KeyCode name;
    int code;
  } keys[] = {
      {KeyBackspace, 8}, {KeyTab, 9},       {KeyEnter, 13},    {KeyEsc, 27},     {KeySpace, 32},
      {KeyF1, 187},      {KeyF10, 196},     {KeyHome, 199},    {KeyUp, 200},     {KeyPgUp, 201},
      {KeyLeft, 203},    {KeyRight, 205},   {KeyEnd, 207},     {KeyDown, 208},   {KeyPgDn, 209},
      {KeyIns, 210},     {KeyDel, 211},     {KeyCtrlLeft, 243}, {KeyCtrlRight, 244},
      {MouseUp, 128},    {MouseDown, 129},  {MouseLeft, 130},  {MouseRight, 131},
      {MouseRightButton, 132}, {MouseLeftButton, 133},
  };
  for (const auto& c : keys) EXPECT_EQ(c.name, c.code) << c.code;
}

struct KeyCase {
  std::vector<std::vector<InputEvent>> steps;
  KeyCode expected;
};

TEST(ReadKeyCode, KeyboardCodes) {
  const KeyCase cases[] = {
      {{{InputEvent::Char(KeyEnter)}}, KeyEnter},
      {{{InputEvent::Char(KeyEsc)}}, KeyEsc},
      {{{InputEvent::Char('a')}}, 'a'},
      {{{InputEvent::Char(200)}}, 200},          // an Alt+keypad character
      {{{InputEvent::Ext(ScanF1)}}, KeyF1},
      {{{InputEvent::Ext(ScanF10)}}, KeyF10},
      {{{InputEvent::Ext(ScanShiftTab)}}, ExtendedKey(ScanShiftTab)},
      {{{InputEvent::Ext(ScanAltX)}}, ExtendedKey(ScanAltX)},
      {{{InputEvent::Ext(ScanUp)}}, KeyUp},
      {{{InputEvent::Ext(ScanCtrlRight)}}, KeyCtrlRight},
      {{{InputEvent::Ext(0x7F)}}, 255},          // the highest scan code kept
      {{{InputEvent::Ext(ScanCtrlPgUp)}, {InputEvent::Char(KeyEnter)}}, KeyEnter},  // Ctrl+PgUp dropped
      {{{InputEvent::Ext(ScanCtrlPgUp)}, {InputEvent::Ext(ScanAltDown)}, {InputEvent::Ext(ScanDown)}},
       KeyDown},
  };
  for (bool mouse : {true, false}) {
    for (const KeyCase& c : cases) {
      CountingBackend& b = Start(KeyMouseUser::Launcher, mouse);
      for (const auto& s : c.steps) b.AddStep(s);
      EXPECT_EQ(ReadKeyCode(500), c.expected) << "mouse " << mouse;
      EXPECT_EQ(b.next_step, c.steps.size());
      EXPECT_EQ(b.clock_ms, 0);
      // The same keys through the keyboard reader alone.
      CountingBackend& k = Start(KeyMouseUser::Editor, mouse);
      for (const auto& s : c.steps) k.AddStep(s);
      EXPECT_EQ(ReadKeyboardCode(), c.expected);
    }
  }
}

TEST(ReadKeyCode, CtrlTwoLooksLikeMouseRightButNoPause) {
  CountingBackend& b = Start(KeyMouseUser::Launcher);
  b.AddExtended(ScanCtrl2);
  EXPECT_EQ(ReadKeyCode(500), MouseRight);
  EXPECT_EQ(b.clock_ms, 0);
  // Scan code 4 gives the right button's code, again without a pause.
  b.AddExtended(0x04);
  EXPECT_EQ(ReadKeyCode(500), MouseRightButton);
  EXPECT_EQ(b.clock_ms, 0);
}

TEST(ReadKeyboardCode, NeverLooksAtTheMouse) {
  CountingBackend& b = Start(KeyMouseUser::Editor);
  b.AddMouse(Button(MouseEvent::Press, 0));
  b.AddKeys("q");
  EXPECT_EQ(ReadKeyboardCode(), 'q');
  EXPECT_EQ(b.clock_ms, 0);
}

// With nothing to read, the reader waits in the console's blocking wait (the
// headless console then reports that its script has run out) instead of
// polling over and over.
TEST(ReadKeyCode, BlocksInsteadOfSpinning) {
  for (bool mouse : {true, false}) {
    for (KeyMouseUser user : {KeyMouseUser::Launcher, KeyMouseUser::Editor}) {
      CountingBackend& b = Start(user, mouse);
      EXPECT_THROW(ReadKeyCode(150), HeadlessInputExhausted);
      EXPECT_EQ(b.pumps_blocking, 1);
      // One look at what has arrived for each step of the pass (with a
      // mouse: the centring, the status, the key test; then the wait's own
      // look), then the wait.
      EXPECT_LE(b.polls, mouse ? 4 : 2);
    }
  }
  // A mouse movement that makes no code is taken in, then the reader sleeps
  // again until the key comes.
  CountingBackend& b = Start(KeyMouseUser::Launcher);
  EightPointsACell();
  b.polls = 0;
  MovePointerTo(b, 45, 14);
  EXPECT_THROW(ReadKeyCode(150), HeadlessInputExhausted);
  EXPECT_EQ(b.next_step, b.script.size());
  EXPECT_EQ(b.pumps_blocking, 1);
  EXPECT_LE(b.polls, 5);
  // Both buttons held make no code: sleeping, not repeating.
  CountingBackend& both = Start(KeyMouseUser::Editor);
  both.AddStep({InputEvent::MouseEv(Button(MouseEvent::Press, 0)),
                InputEvent::MouseEv(Button(MouseEvent::Press, 2))});
  EXPECT_THROW(ReadKeyCode(150), HeadlessInputExhausted);
  EXPECT_EQ(both.pumps_blocking, 1);
  EXPECT_LE(both.polls, 5);
}

TEST(MouseDriverCalls, PositionSensitivityAndPresence) {
  Start(KeyMouseUser::Launcher);
  EXPECT_TRUE(MousePresent());
  SetMousePos(80, 25);  // the point (639, 199)
  uint8_t buttons = 0;
  int16_t col = 0, row = 0;
  ReadMouse(buttons, col, row);
  EXPECT_EQ(col, 79);
  EXPECT_EQ(row, 24);
  SetMousePos(40, 13);  // (319, 103): cell 39, 12
  ReadMouse(buttons, col, row);
  EXPECT_EQ(col, 39);
  EXPECT_EQ(row, 12);

  SetMouseSensitivity(300, 50, 100);
  Registers r;
  r.ax = 0x1B;  // get sensitivity
  Intr33(r);
  EXPECT_EQ(r.bx, 44);  // 300 - 256
  EXPECT_EQ(r.cx, 50);
  EXPECT_EQ(r.dx, 100);
  SetMouseSensitivity(-1, 1, 256);
  r = Registers{};
  r.ax = 0x1B;
  Intr33(r);
  EXPECT_EQ(r.bx, 255);
  EXPECT_EQ(r.cx, 1);
  EXPECT_EQ(r.dx, 0);
}

}  // namespace
