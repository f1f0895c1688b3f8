// Absolute clicks: the key unit hands its callers one code, and a widget
// asks which cell the button code's press was on. A keyboard-only screen
// drops what the mouse did, so a click there never acts later.
#include <gtest/gtest.h>

#include "common/keymouse.h"
#include "platform/crt.h"
#include "platform/mouse.h"
#include "support/headless.h"

namespace {

MouseEvent At(MouseEvent::Kind kind, int col, int row) {
  MouseEvent e;
  e.kind = kind;
  e.col = col;
  e.row = row;
  return e;
}

HeadlessBackend& Start() {
  HeadlessBackend& b = ResetPlatform();
  KeyMouseProgram = KeyMouseUser::Editor;
  InitKeyMouse();
  return b;
}

TEST(ButtonCell, TheCellOfThePressThatGaveTheButtonCode) {
  HeadlessBackend& b = Start();
  b.AddStep({});
  b.AddStep({InputEvent::MouseEv(At(MouseEvent::Press, 9, 4))});
  b.AddStep({InputEvent::MouseEv(At(MouseEvent::Release, 9, 4))});
  ASSERT_EQ(ReadKeyCode(), MouseLeftButton);
  int16_t col = 0, row = 0;
  ASSERT_TRUE(ButtonCell(col, row));
  EXPECT_EQ(col, 10);
  EXPECT_EQ(row, 5);
}

TEST(ButtonCell, NoCellForAKey) {
  HeadlessBackend& b = Start();
  b.AddStep({});
  b.AddStep({InputEvent::MouseEv(At(MouseEvent::Press, 9, 4))});
  b.AddStep({InputEvent::MouseEv(At(MouseEvent::Release, 9, 4))});
  ASSERT_EQ(ReadKeyCode(), MouseLeftButton);
  b.AddKeys("x");
  ASSERT_EQ(ReadKeyCode(), 'x');
  int16_t col = 0, row = 0;
  EXPECT_FALSE(ButtonCell(col, row));
}

// Three clicks while a keyboard-only screen waits for its key: none of them
// is a button code once a menu reads keys and mouse again.
TEST(ReadKeyboardCode, ClicksMadeMeanwhileNeverActLater) {
  HeadlessBackend& b = Start();
  std::vector<InputEvent> clicks;
  for (int i = 0; i < 3; ++i) {
    clicks.push_back(InputEvent::MouseEv(At(MouseEvent::Press, 20, 10)));
    clicks.push_back(InputEvent::MouseEv(At(MouseEvent::Release, 20, 10)));
  }
  clicks.push_back(InputEvent::Char(13));
  b.AddStep(clicks);
  ASSERT_EQ(ReadKeyboardCode(), KeyEnter);
  b.AddKeys("q");
  EXPECT_EQ(ReadKeyCode(), 'q');
  EXPECT_FALSE(MouseEventsPending());
}

}  // namespace
