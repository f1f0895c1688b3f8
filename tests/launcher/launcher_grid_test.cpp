// The launcher's menu grid: the selection rules for every key and mouse code
// and the grid geometry as pure steps; on the headless console the beep,
// where and in which colours the entries are drawn, a button on a topic,
// the cursor on the bar, and the ends of a menu.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <string>
#include <vector>

#include "common/keymouse.h"
#include "common/screen.h"
#include "common/wincursor.h"
#include "launcher/menugrid.h"
#include "launcher/zebpick.h"
#include "support/headless.h"
#include "platform/crt.h"
#include "platform/program.h"
#include "platform/session.h"
#include "platform/video.h"

namespace {

constexpr uint8_t kNormal = 0x1E;  // yellow on blue
constexpr uint8_t kBar = 0x4F;     // white on red
constexpr uint8_t kDos = 0x2B;     // light cyan on green

bool g_have_cell = false;

HeadlessBackend& StartLauncherConsole() {
  HeadlessBackend& b = UseHeadless();
  InitScreen();
  InitWinTTT();
  KeyMouseProgram = KeyMouseUser::Launcher;
  InitKeyMouse();
  InterceptProgramEnd();
  LauncherSettings = Settings{};
  LauncherSettings.BackgroundColor = 1;
  LauncherSettings.TextColor = 14;
  LauncherSettings.TextOnBarColor = 15;
  LauncherSettings.BarColor = 4;
  LauncherSettings.DosBackgroundColor = 2;
  LauncherSettings.DosTextColor = 11;
  LauncherSettings.ZebButtonDelay = 120;
  BackedOut = false;
  g_have_cell = false;
  return b;
}

// A menu of n entries named "Topic 1".. in the table of the level.
void FillMenu(MenuLevelKind level, int16_t n) {
  MenuLevel = level;
  MenuEntry* table = level == MenuLevelKind::Main ? MainMenuTable : SubMenuTable;
  for (int16_t i = 1; i <= kMaxMenuEntries; ++i) table[i] = MenuEntry{};
  for (int16_t i = 1; i <= n; ++i) table[i].Topic = "Topic " + std::to_string(i);
  EntryCount = n;
}

// The layout of a menu of n entries "Topic 1".. in the fixture's colours.
MenuLayout Layout(int16_t n, bool leaveAllowed = true) {
  MenuEntry table[kMaxMenuEntries + 1];
  for (int16_t i = 1; i <= n; ++i) table[i].Topic = "Topic " + std::to_string(i);
  Settings s;
  s.BackgroundColor = 1;
  s.TextColor = 14;
  s.TextOnBarColor = 15;
  s.BarColor = 4;
  MenuLayout layout;
  LayOutMenu(table, n, s, leaveAllowed, layout);
  return layout;
}

enum Key { kHome, kEnd, kUp, kDown, kRight, kLeft, kPgDn, kPgUp, kEnter };

// The codes of a key: the keyboard's and the mouse's that stand for it.
std::vector<KeyCode> CodesOf(Key k) {
  switch (k) {
    case kHome: return {KeyHome};
    case kEnd: return {KeyEnd};
    case kUp: return {KeyUp, MouseUp};
    case kDown: return {KeyDown, MouseDown};
    case kRight: return {KeyRight, MouseRight};
    case kLeft: return {KeyLeft, MouseLeft};
    case kPgDn: return {KeyPgDn};
    case kPgUp: return {KeyPgUp};
    case kEnter: return {KeyEnter, MouseLeftButton};
  }
  return {};
}

struct MoveCase {
  int16_t n;
  Key key;
  int16_t start, expected;
};

TEST(MoveSelection, EveryKeyOnMenusOfOneToSeventyFiveEntries) {
  const MoveCase cases[] = {
      // One entry: nothing moves.
      {1, kHome, 1, 1}, {1, kEnd, 1, 1}, {1, kUp, 1, 1}, {1, kDown, 1, 1}, {1, kRight, 1, 1},
      {1, kLeft, 1, 1}, {1, kPgDn, 1, 1}, {1, kPgUp, 1, 1}, {1, kEnter, 1, 1},
      // Two entries side by side (one row).
      {2, kRight, 1, 2}, {2, kRight, 2, 1}, {2, kLeft, 1, 2}, {2, kLeft, 2, 1},
      {2, kUp, 1, 2}, {2, kUp, 2, 1}, {2, kDown, 1, 2}, {2, kDown, 2, 1},
      {2, kHome, 2, 1}, {2, kEnd, 1, 2}, {2, kPgDn, 1, 1}, {2, kPgUp, 2, 1}, {2, kEnter, 2, 2},
      // Three entries in one row.
      {3, kPgUp, 3, 1}, {3, kPgUp, 2, 1}, {3, kPgDn, 1, 1}, {3, kPgDn, 2, 2},
      {3, kRight, 3, 1}, {3, kRight, 1, 2}, {3, kLeft, 1, 3}, {3, kLeft, 3, 2},
      {3, kUp, 1, 3}, {3, kDown, 3, 1}, {3, kEnd, 1, 3},
      // Seven entries: 1-3, 4-6, 7 alone at the top of the third column.
      {7, kLeft, 1, 6}, {7, kLeft, 2, 7}, {7, kLeft, 3, 5}, {7, kLeft, 7, 4}, {7, kLeft, 4, 1},
      {7, kLeft, 6, 3}, {7, kRight, 4, 7}, {7, kRight, 5, 3}, {7, kRight, 6, 1},
      {7, kRight, 7, 2}, {7, kRight, 1, 4}, {7, kRight, 3, 6},
      {7, kPgDn, 7, 7}, {7, kPgDn, 4, 6}, {7, kPgDn, 1, 3}, {7, kPgDn, 2, 3}, {7, kPgDn, 3, 3},
      {7, kPgUp, 6, 4}, {7, kPgUp, 3, 1}, {7, kPgUp, 5, 4}, {7, kPgUp, 7, 7}, {7, kPgUp, 1, 1},
      {7, kUp, 1, 7}, {7, kUp, 4, 3}, {7, kDown, 7, 1}, {7, kDown, 3, 4},
      {7, kHome, 5, 1}, {7, kEnd, 2, 7}, {7, kEnter, 5, 5},
      // 75 entries: 25 rows, every column full.
      {75, kUp, 1, 75}, {75, kDown, 75, 1}, {75, kUp, 26, 25}, {75, kDown, 25, 26},
      {75, kRight, 1, 26}, {75, kRight, 26, 51}, {75, kRight, 51, 2}, {75, kRight, 75, 1},
      {75, kRight, 50, 75}, {75, kLeft, 1, 75}, {75, kLeft, 25, 74}, {75, kLeft, 2, 51},
      {75, kLeft, 51, 26}, {75, kLeft, 26, 1},
      {75, kPgDn, 1, 25}, {75, kPgDn, 26, 50}, {75, kPgDn, 60, 75}, {75, kPgDn, 75, 75},
      {75, kPgUp, 60, 51}, {75, kPgUp, 25, 1}, {75, kPgUp, 75, 51}, {75, kPgUp, 51, 51},
      {75, kHome, 75, 1}, {75, kEnd, 1, 75}, {75, kEnter, 40, 40},
  };
  for (const MoveCase& c : cases) {
    for (KeyCode code : CodesOf(c.key)) {
      const MenuLayout layout = Layout(c.n);
      int16_t next = -1;
      MenuOutcome outcome = MenuOutcome::Refused;
      MoveSelection(layout, c.start, code, next, outcome);
      EXPECT_EQ(next, c.expected) << c.n << " entries, code " << int(code) << " from " << c.start;
      EXPECT_EQ(outcome, c.key == kEnter ? MenuOutcome::Chosen : MenuOutcome::Stay) << "code " << int(code);
    }
  }
}

TEST(MoveSelection, KeysWithoutARuleAreRefusedAndChangeNothing) {
  const KeyCode codes[] = {'a',     'Z',    KeyTab, KeyBackspace, KeySpace, KeyF1, KeyF10, KeyIns,
                           KeyDel, ExtendedKey(ScanShiftTab), KeyCtrlLeft, KeyCtrlRight, 1, 255};
  for (KeyCode code : codes) {
    int16_t next = -1;
    MenuOutcome outcome = MenuOutcome::Stay;
    MoveSelection(Layout(7), 5, code, next, outcome);
    EXPECT_EQ(next, 5);
    EXPECT_EQ(outcome, MenuOutcome::Refused) << "code " << int(code);
  }
}

TEST(MoveSelection, EscAndTheRightButtonLeaveOnlyWhereLeavingIsAllowed) {
  for (KeyCode code : {KeyEsc, MouseRightButton}) {
    for (bool allowed : {true, false}) {
      int16_t next = -1;
      MenuOutcome outcome = MenuOutcome::Stay;
      MoveSelection(Layout(7, allowed), 6, code, next, outcome);
      EXPECT_EQ(next, 6);
      EXPECT_EQ(outcome, allowed ? MenuOutcome::Left : MenuOutcome::Refused) << "code " << int(code);
    }
  }
}

// A key without a rule beeps once, 220 Hz for 100 ms, and the bar stays.
TEST(SelectEntry, KeysWithoutARuleBeep) {
  HeadlessBackend& b = StartLauncherConsole();
  const MenuLayout layout = Layout(7);
  DrawMenu(layout, 5);
  b.clock_ms = 1000;
  b.AddKeys("a\r");
  int16_t current = 5;
  MenuOutcome outcome = MenuOutcome::Stay;
  SelectEntry(layout, 120, current, outcome);
  EXPECT_EQ(current, 5);
  EXPECT_EQ(outcome, MenuOutcome::Chosen);
  ASSERT_EQ(b.tones.size(), 2u);
  EXPECT_EQ(b.tones[0].hz, 220);
  EXPECT_EQ(b.tones[0].at_ms, 1000);
  EXPECT_EQ(b.tones[1].hz, 0);
  EXPECT_EQ(b.tones[1].at_ms, 1100) << "100 ms";
}

// Esc, or the right button pressed off the topics, in the fixture's order.
void AddLeave(HeadlessBackend& b, bool mouse) {
  if (!mouse) {
    b.AddKeys("\x1b");
    return;
  }
  b.AddStep({});
  b.AddStep({});  // the call centres the pointer first
  MouseEvent press, release;
  press.kind = MouseEvent::Press;
  release.kind = MouseEvent::Release;
  press.button = release.button = 2;
  press.col = release.col = 39;
  press.row = release.row = 20;
  b.AddStep({InputEvent::MouseEv(press), InputEvent::MouseEv(release)});
}

TEST(ShowMenu, LeavingASubMenuBacksOut) {
  for (bool mouse : {false, true}) {
    HeadlessBackend& b = StartLauncherConsole();
    FillMenu(MenuLevelKind::Sub, 7);
    b.AddExtended(ScanEnd);
    b.AddExtended(ScanUp);
    AddLeave(b, mouse);
    int16_t current = 1;
    ShowMenu(7, current);
    EXPECT_TRUE(BackedOut) << mouse;
    EXPECT_EQ(current, 6) << mouse;
    EXPECT_TRUE(b.tones.empty());
  }
}

TEST(ShowMenu, LeavingTheMainMenuEndsInTheDosColours) {
  for (bool mouse : {false, true}) {
    HeadlessBackend& b = StartLauncherConsole();
    FillMenu(MenuLevelKind::Main, 7);
    CursorOff();
    b.AddExtended(ScanDown);
    AddLeave(b, mouse);
    int16_t current = 1;
    int exit_code = -1;
    try {
      ShowMenu(7, current);
    } catch (const ProgramEnded& e) {
      exit_code = e.code;
    }
    EXPECT_EQ(exit_code, 0) << mouse;
    EXPECT_FALSE(BackedOut);
    for (int row = 1; row <= 25; ++row)
      for (int col = 1; col <= 80; col += 13) {
        EXPECT_EQ(ScreenChar(col, row), ' ');
        ASSERT_EQ(ScreenAttr(col, row), kDos) << col << "," << row;
      }
    EXPECT_TRUE(HardwareCursor.Visible());
    EXPECT_EQ(HardwareCursor.x, 0);
    EXPECT_EQ(HardwareCursor.y, 0);
  }
}

TEST(ComputeGrid, RowsPerColumnAndColumns) {
  const int16_t cases[][2] = {{1, 1}, {2, 1}, {3, 1}, {4, 2}, {5, 2}, {6, 2},
                              {7, 3}, {9, 3}, {10, 4}, {73, 25}, {74, 25}, {75, 25}};
  for (const auto& c : cases) {
    GridGeometry g;
    g.RowsPerColumn = -1;
    ComputeGrid(c[0], g);
    EXPECT_EQ(g.RowsPerColumn, c[1]) << c[0] << " entries";
    EXPECT_EQ(g.ColumnWidth, 25);
    EXPECT_EQ(g.LeftMargin, 5);
  }
}

struct PositionCase {
  int16_t n, index, col, row;
};

TEST(MenuEntryLook, TopicsAtTheirCells) {
  const PositionCase cases[] = {
      {1, 1, 5, 1},    {2, 1, 5, 1},    {2, 2, 30, 1},   {3, 3, 55, 1},   {7, 1, 5, 1},
      {7, 3, 5, 3},    {7, 4, 30, 1},   {7, 6, 30, 3},   {7, 7, 55, 1},   {75, 25, 5, 25},
      {75, 26, 30, 1}, {75, 51, 55, 1}, {75, 75, 55, 25}, {4, 3, 30, 1},  {4, 4, 30, 2},
  };
  for (const PositionCase& c : cases) {
    StartLauncherConsole();
    MenuLayout layout = Layout(c.n);
    layout.Topics[c.index] = "Abc";
    for (bool bar : {false, true}) {
      const ListEntryLook look = MenuEntryLook(layout, c.index, bar);
      EXPECT_EQ(look.Row, c.row) << c.n << " entries, entry " << c.index;
      EXPECT_EQ(look.FirstColumn, c.col) << c.n << " entries, entry " << c.index;
      DrawListEntry(look);
      EXPECT_EQ(ScreenText(c.col, c.row, 3), "Abc") << c.n << " entries, entry " << c.index;
      const uint8_t want = bar ? kBar : kNormal;
      EXPECT_EQ(ScreenAttr(c.col, c.row), want);
      EXPECT_EQ(ScreenAttr(c.col + 2, c.row), want);
      EXPECT_EQ(ScreenChar(c.col - 1, c.row), ' ');
      EXPECT_EQ(ScreenAttr(c.col + 3, c.row), 0x07) << "nothing past the topic";
    }
  }
}

TEST(LayOutMenu, ShowsTheTopicAsStoredButItsFirstLetter) {
  MenuEntry table[kMaxMenuEntries + 1];
  table[1].Topic = "games and more      ";  // padded to 20
  table[2].Topic = "\x84" "ber";            // a letter above 127 stays as it is
  table[3].Topic = "";
  MenuLayout layout;
  LayOutMenu(table, 3, Settings{}, true, layout);
  EXPECT_EQ(layout.Topics[1], "Games and more      ") << "the padding is part of the bar";
  EXPECT_EQ(layout.Topics[2], "\x84" "ber");
  EXPECT_EQ(layout.Topics[3], "");
  EXPECT_EQ(table[1].Topic, "games and more      ") << "the stored topic is not changed";
  StartLauncherConsole();
  DrawListEntry(MenuEntryLook(layout, 3, true));
  EXPECT_EQ(ScreenAttr(55, 1), 0x07) << "an empty topic writes nothing";
}

TEST(LayOutMenu, ColoursAsTheConsoleGivesThem) {
  struct Case {
    int fore, back;
    uint8_t attr;
  } cases[] = {{14, 1, 0x1E}, {15, 4, 0x4F}, {0, 0, 0x00}, {7, 9, 0x17}, {20, 2, 0xA4}, {31, 7, 0xFF}};
  for (const Case& c : cases) {
    StartLauncherConsole();
    TextColor(c.fore);
    TextBackground(c.back);
    EXPECT_EQ(TextAttr, c.attr) << c.fore << " on " << c.back;
    EXPECT_EQ(ConsoleAttribute(c.fore, c.back), c.attr) << c.fore << " on " << c.back;
  }
}

// The cells of a topic, as many as it has characters, belong to its entry;
// the gaps, the rows below and an empty topic belong to none.
TEST(EntryAtCell, TheCellsOfEachTopic) {
  MenuLayout layout = Layout(7);  // 1-3, 4-6, 7; "Topic n" has 7 characters
  layout.Topics[5] = "";
  const struct {
    int16_t col, row, entry;
  } cases[] = {{5, 1, 1},  {11, 1, 1}, {12, 1, 0}, {4, 1, 0},  {5, 3, 3},  {5, 4, 0},
               {30, 1, 4}, {36, 3, 6}, {30, 2, 0}, {55, 1, 7}, {61, 1, 7}, {55, 2, 0},
               {1, 25, 0}, {80, 1, 0}};
  for (const auto& c : cases) EXPECT_EQ(EntryAtCell(layout, c.col, c.row), c.entry) << c.col << "," << c.row;
}

// The real cell the headless terminal last reported; the driver moves its
// pointer by the difference to the next report.
int g_cell_col = 40, g_cell_row = 40;

// Every mouse driver call first takes in what the terminal has sent, which
// on the headless console is the next step of the script. An empty step is a
// driver call that finds nothing new: a key typed before a ReadKeyCode call
// is followed by one (the call's look at the buttons), and a movement is
// preceded by one (the call puts the pointer back to the centre first).
void NothingYet(HeadlessBackend& b) { b.AddStep({}); }

// Moves the pointer that the next ReadKeyCode call sees (it starts in cell
// 39, 12) by the given cells, once the call has centred it.
void MovePointerBy(HeadlessBackend& b, int dcol, int drow) {
  NothingYet(b);
  std::vector<InputEvent> step;
  MouseEvent e;
  if (!g_have_cell) {
    e.col = g_cell_col;
    e.row = g_cell_row;
    step.push_back(InputEvent::MouseEv(e));
    g_have_cell = true;
  }
  g_cell_col += dcol;
  g_cell_row += drow;
  e.col = g_cell_col;
  e.row = g_cell_row;
  step.push_back(InputEvent::MouseEv(e));
  b.AddStep(step);
}

TEST(ShowMenu, DrawsTheGridAndMovesTheBarByKeyAndMouse) {
  HeadlessBackend& b = StartLauncherConsole();
  FillMenu(MenuLevelKind::Sub, 7);
  SubMenuTable[3].Topic = "short";
  SubMenuTable[5].Topic = "A topic of twenty ch";
  b.AddExtended(ScanDown);    // Down: 2
  NothingYet(b);
  MovePointerBy(b, 0, 8);     // pointer down: 3
  MovePointerBy(b, 38, 0);    // pointer right: 6
  int16_t current = 1;
  EXPECT_THROW(ShowMenu(7, current), HeadlessInputExhausted);
  EXPECT_EQ(current, 6);
  // Every entry at its cell, only entry 6 in the bar colours.
  const struct { int16_t i; int col, row; const char* text; } cells[] = {
      {1, 5, 1, "Topic 1"},  {2, 5, 2, "Topic 2"},  {3, 5, 3, "Short"},
      {4, 30, 1, "Topic 4"}, {5, 30, 2, "A topic of twenty ch"}, {6, 30, 3, "Topic 6"},
      {7, 55, 1, "Topic 7"}};
  for (const auto& c : cells) {
    std::string text = c.text;
    EXPECT_EQ(ScreenText(c.col, c.row, static_cast<int>(text.size())), text);
    uint8_t want = c.i == 6 ? kBar : kNormal;
    for (size_t k = 0; k < text.size(); ++k)
      EXPECT_EQ(ScreenAttr(c.col + static_cast<int>(k), c.row), want) << "entry " << c.i;
  }
  // The rest of the screen is the background, in the menu colours.
  EXPECT_EQ(ScreenRow(4), std::string(80, ' '));
  EXPECT_EQ(ScreenAttr(1, 1), kNormal);
  EXPECT_EQ(ScreenAttr(80, 25), kNormal);
  EXPECT_EQ(ScreenAttr(37, 3), kNormal);
  EXPECT_EQ(b.clock_ms, 0) << "no pause after movements";
  EXPECT_TRUE(b.tones.empty());
}

TEST(ShowMenu, EnterOrLeftButtonChoosesAndTheBarStays) {
  struct Case {
    bool mouse;
    int pause;
  };
  for (Case c : {Case{false, 0}, Case{true, 120}}) {
    HeadlessBackend& b = StartLauncherConsole();
    FillMenu(MenuLevelKind::Main, 75);
    b.AddExtended(ScanEnd);  // End: 75
    if (c.mouse) {
      NothingYet(b);
      NothingYet(b);  // the next call centres the pointer
      MouseEvent press, release;
      press.kind = MouseEvent::Press;
      release.kind = MouseEvent::Release;
      b.AddStep({InputEvent::MouseEv(press), InputEvent::MouseEv(release)});
    } else {
      b.AddKeys("\r");
    }
    int16_t current = 1;
    ShowMenu(75, current);
    EXPECT_EQ(current, 75);
    EXPECT_EQ(ScreenText(55, 25, 8), "Topic 75");
    EXPECT_EQ(ScreenAttr(55, 25), kBar);
    EXPECT_EQ(ScreenText(5, 25, 8), "Topic 25");
    EXPECT_EQ(ScreenAttr(5, 1), kNormal) << "entry 1 lost the bar";
    EXPECT_EQ(b.clock_ms, c.pause);
    EXPECT_FALSE(BackedOut);
  }
}

TEST(ShowMenu, OutOfRangeCurrentEntryStartsAtOne) {
  for (int16_t start : {int16_t(0), int16_t(8), int16_t(-3)}) {
    HeadlessBackend& b = StartLauncherConsole();
    FillMenu(MenuLevelKind::Sub, 7);
    b.AddKeys("\r");
    int16_t current = start;
    ShowMenu(7, current);
    EXPECT_EQ(current, 1);
    EXPECT_EQ(ScreenAttr(5, 1), kBar);
  }
}

TEST(ShowMenu, EscInASubMenuReturnsBackedOut) {
  HeadlessBackend& b = StartLauncherConsole();
  FillMenu(MenuLevelKind::Sub, 4);
  b.AddExtended(ScanDown);
  b.AddKeys("\x1b");
  int16_t current = 1;
  ShowMenu(4, current);
  EXPECT_TRUE(BackedOut);
  EXPECT_EQ(current, 2);
}

TEST(ShowMenu, NoEntriesIsAnInvalidFile) {
  // First without a key, to see the message while it waits.
  HeadlessBackend& b = StartLauncherConsole();
  FillMenu(MenuLevelKind::Main, 0);
  int16_t current = 1;
  EXPECT_THROW(ShowMenu(0, current), HeadlessInputExhausted);
  EXPECT_EQ(ScreenText(1, 1, 21), "*** Invalid file *** ");
  EXPECT_EQ(ScreenText(1, 2, 30), "Press any key to end program. ");
  EXPECT_EQ(HardwareCursor.y, 1) << "no line end after the second line";
  EXPECT_EQ(HardwareCursor.x, 29);
  EXPECT_EQ(ScreenAttr(1, 1), kBar) << "in the bar colours in force";
  EXPECT_EQ(ScreenRow(3), std::string(80, ' ')) << "no grid on the screen";
  (void)b;

  // Then with the key: the screen is cleared and the program ends with 0.
  HeadlessBackend& k = StartLauncherConsole();
  FillMenu(MenuLevelKind::Sub, 0);
  k.AddExtended(ScanF1);
  int exit_code = -1;
  try {
    ShowMenu(0, current);
  } catch (const ProgramEnded& e) {
    exit_code = e.code;
  }
  EXPECT_EQ(exit_code, 0);
  EXPECT_EQ(ScreenRow(1), std::string(80, ' '));
  EXPECT_EQ(ScreenRow(2), std::string(80, ' '));
}

// A press and its release at a screen cell (1-based), in one step after
// the call has centred the pointer.
void AddClick(HeadlessBackend& b, int button, int col, int row) {
  NothingYet(b);
  NothingYet(b);
  MouseEvent press, release;
  press.kind = MouseEvent::Press;
  release.kind = MouseEvent::Release;
  press.button = release.button = static_cast<uint8_t>(button);
  press.col = release.col = col - 1;
  press.row = release.row = row - 1;
  b.AddStep({InputEvent::MouseEv(press), InputEvent::MouseEv(release)});
}

// A button pressed on a topic first moves the bar there, then acts as it
// does anywhere: the left button chooses that entry, the right one leaves
// the sub-menu with it current. Pressed beside the topics (past a topic's
// last character, between the columns) it acts on the entry under the bar.
TEST(ShowMenu, AButtonOnATopicActsOnThatTopic) {
  struct Case {
    const char* what;
    int button, col, row;
    int16_t chosen;
    bool backedOut;
  } cases[] = {
      {"left on entry 6", 0, 33, 3, 6, false},
      {"left on the first cell of entry 7", 0, 55, 1, 7, false},
      {"left on the last cell of entry 3", 0, 11, 3, 3, false},
      {"right on entry 4", 2, 30, 1, 4, true},
      {"left past the end of entry 1's topic", 0, 12, 1, 2, false},
      {"left below the grid", 0, 40, 13, 2, false},
      {"right below the grid", 2, 40, 13, 2, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    HeadlessBackend& b = StartLauncherConsole();
    FillMenu(MenuLevelKind::Sub, 7);
    b.AddExtended(ScanDown);  // the bar on entry 2
    AddClick(b, c.button, c.col, c.row);
    int16_t current = 1;
    ShowMenu(7, current);
    EXPECT_EQ(current, c.chosen);
    EXPECT_EQ(BackedOut, c.backedOut);
    int16_t col = 0, row = 0;
    EntryPosition(Layout(7).Grid, c.chosen, col, row);
    EXPECT_EQ(ScreenAttr(col, row), kBar);
    if (c.chosen != 2) {
      EXPECT_EQ(ScreenAttr(5, 2), kNormal) << "entry 2 lost the bar";
    }
    EXPECT_EQ(b.clock_ms, 120) << "the pause after the button";
    EXPECT_TRUE(b.tones.empty());
  }
}

// The cursor, shown or not, stands on the first cell of the entry under the
// bar after every move, so that a screen reader follows the selection.
TEST(ShowMenu, TheCursorStandsOnTheBarsFirstCell) {
  struct Step {
    ScanCode scan;
    int col, row;  // the bar's first cell afterwards
  } steps[] = {{ScanDown, 5, 2}, {ScanRight, 30, 2}, {ScanEnd, 55, 1}, {ScanUp, 30, 3}, {ScanHome, 5, 1}};
  for (size_t n = 0; n <= std::size(steps); ++n) {
    HeadlessBackend& b = StartLauncherConsole();
    FillMenu(MenuLevelKind::Sub, 7);
    for (size_t i = 0; i < n; ++i) b.AddExtended(steps[i].scan);
    int16_t current = 1;
    EXPECT_THROW(ShowMenu(7, current), HeadlessInputExhausted);
    const int want_col = n == 0 ? 5 : steps[n - 1].col, want_row = n == 0 ? 1 : steps[n - 1].row;
    EXPECT_EQ(HardwareCursor.x + 1, want_col) << n << " moves";
    EXPECT_EQ(HardwareCursor.y + 1, want_row) << n << " moves";
    EXPECT_EQ(ScreenAttr(want_col, want_row), kBar) << n << " moves";
    EXPECT_EQ(RowKeptInView, want_row) << "the bar's row stays in view while the menu waits";
  }
}

// In a locked session Esc and the right button do not leave the main menu:
// they beep like a key without use, and the menu goes on. A sub-menu is
// left as always.
TEST(ShowMenu, ALockedMainMenuCannotBeLeft) {
  setenv(kSessionLockedVar, "1", 1);
  for (bool mouse : {false, true}) {
    HeadlessBackend& b = StartLauncherConsole();
    FillMenu(MenuLevelKind::Main, 3);
    AddLeave(b, mouse);
    b.AddExtended(ScanRight);
    b.AddKeys("\r");
    int16_t current = 1;
    ShowMenu(3, current);
    EXPECT_EQ(current, 2) << mouse;
    EXPECT_FALSE(BackedOut);
    ASSERT_EQ(b.tones.size(), 2u) << "one beep";
    EXPECT_EQ(b.tones[0].hz, 220);

    HeadlessBackend& sub = StartLauncherConsole();
    FillMenu(MenuLevelKind::Sub, 3);
    AddLeave(sub, mouse);
    ShowMenu(3, current);
    EXPECT_TRUE(BackedOut) << mouse;
    EXPECT_TRUE(sub.tones.empty());
  }
  unsetenv(kSessionLockedVar);
}

}  // namespace
