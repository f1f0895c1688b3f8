// The console on the cell buffer, the BIOS answers and the mouse driver,
// through the headless backend.
#include <gtest/gtest.h>

#include <unistd.h>

#include <functional>

#include "support/headless.h"
#include "platform/crt.h"
#include "platform/dos.h"
#include "platform/scancodes.h"
#include "platform/textfile.h"
#include "platform/mouse.h"
#include "platform/program.h"
#include "platform/batchlink.h"
#include "platform/session.h"
#include "platform/video.h"

namespace {

class Console : public ::testing::Test {
 protected:
  void SetUp() override { hb = &UseHeadless(); }
  HeadlessBackend* hb = nullptr;
};

// Fills the whole screen with a letter per row, so moves and clears show.
void FillScreen() {
  for (int r = 1; r <= 25; ++r) {
    GotoXY(1, r);
    for (int c = 1; c <= 80; ++c) {
      VideoRam[((r - 1) * 80 + c - 1) * 2] = static_cast<uint8_t>('A' + (r - 1));
      VideoRam[((r - 1) * 80 + c - 1) * 2 + 1] = 0x07;
    }
  }
}

TEST_F(Console, ClrScrClearsOnlyTheWindowInTheCurrentBackground) {
  FillScreen();
  Window(10, 5, 20, 8);
  TextColor(14);
  TextBackground(1);
  ClrScr();
  EXPECT_EQ(WhereX(), 1);
  EXPECT_EQ(WhereY(), 1);
  EXPECT_EQ(HardwareCursor.x, 9);
  EXPECT_EQ(HardwareCursor.y, 4);
  for (int r = 1; r <= 25; ++r)
    for (int c = 1; c <= 80; ++c) {
      bool inside = c >= 10 && c <= 20 && r >= 5 && r <= 8;
      EXPECT_EQ(ScreenChar(c, r), inside ? ' ' : 'A' + r - 1) << c << "," << r;
      EXPECT_EQ(ScreenAttr(c, r), inside ? 0x1E : 0x07) << c << "," << r;
    }
}

TEST_F(Console, WriteWrapsAtTheWindowEdgeAndScrollsTheWindow) {
  FillScreen();
  Window(11, 3, 15, 4);  // 5 columns, 2 rows
  ClrScr();
  Write("abcdefghij");  // fills both rows; the cursor wraps past the bottom: scroll
  EXPECT_EQ(ScreenText(11, 3, 5), "fghij");
  EXPECT_EQ(ScreenText(11, 4, 5), "     ");
  EXPECT_EQ(WhereX(), 1);
  EXPECT_EQ(WhereY(), 2);
  // Outside the window nothing moved.
  EXPECT_EQ(ScreenText(10, 3, 1), "C");
  EXPECT_EQ(ScreenText(16, 4, 1), "D");
  EXPECT_EQ(ScreenText(11, 5, 5), "EEEEE");
  EXPECT_EQ(ScreenText(11, 2, 5), "BBBBB");
}

TEST_F(Console, LineEndsBellAndBackspace) {
  Write("ab\rX");
  EXPECT_EQ(ScreenText(1, 1, 2), "Xb");
  Write("\nY");
  EXPECT_EQ(WhereX(), 3);
  EXPECT_EQ(WhereY(), 2);
  EXPECT_EQ(ScreenText(2, 2, 1), "Y");
  Write("\b\bZ");
  EXPECT_EQ(ScreenText(1, 2, 1), "Z");
  GotoXY(1, 3);
  Write("\b");  // at the left edge: stays
  EXPECT_EQ(WhereX(), 1);
  size_t before = hb->tones.size();
  Write("\a");
  EXPECT_EQ(hb->tones.size(), before + 2);  // tone on, tone off
  EXPECT_EQ(ScreenChar(1, 3), ' ');         // no glyph for the bell
  WriteLn("q");
  EXPECT_EQ(WhereX(), 1);
  EXPECT_EQ(WhereY(), 4);
  Write(std::string(1, '\x01'));  // every other control byte is a glyph
  EXPECT_EQ(ScreenChar(1, 4), 0x01);
}

TEST_F(Console, WriteLnAtTheBottomScrollsTheWholeScreen) {
  FillScreen();
  GotoXY(1, 25);
  WriteLn("end");
  EXPECT_EQ(ScreenText(1, 1, 3), "BBB");
  EXPECT_EQ(ScreenText(1, 24, 4), "endY");
  EXPECT_EQ(ScreenRow(25), std::string(80, ' '));
  EXPECT_EQ(WhereY(), 25);
}

TEST_F(Console, AnEightyCharacterLineLeavesTheCursorOnTheRowBelow) {
  Write(std::string(80, 'x'));
  EXPECT_EQ(WhereX(), 1);
  EXPECT_EQ(WhereY(), 2);
}

TEST_F(Console, InsertAndDeleteLineStayInsideTheWindow) {
  FillScreen();
  Window(5, 10, 9, 13);  // rows J K L M
  GotoXY(3, 2);          // row 11 (K)
  TextBackground(2);
  InsLine();
  EXPECT_EQ(ScreenText(5, 10, 5), "JJJJJ");
  EXPECT_EQ(ScreenText(5, 11, 5), "     ");
  EXPECT_EQ(ScreenAttr(5, 11), 0x27);
  EXPECT_EQ(ScreenText(5, 12, 5), "KKKKK");
  EXPECT_EQ(ScreenText(5, 13, 5), "LLLLL");  // M fell out of the window
  EXPECT_EQ(ScreenText(5, 14, 5), "NNNNN");  // below the window untouched
  EXPECT_EQ(ScreenText(4, 11, 1), "K");      // left of the window untouched
  EXPECT_EQ(ScreenText(10, 11, 1), "K");
  GotoXY(1, 1);  // row 10 (J)
  DelLine();
  EXPECT_EQ(ScreenText(5, 10, 5), "     ");
  EXPECT_EQ(ScreenText(5, 11, 5), "KKKKK");
  EXPECT_EQ(ScreenText(5, 12, 5), "LLLLL");
  EXPECT_EQ(ScreenText(5, 13, 5), "     ");
  EXPECT_EQ(ScreenText(5, 9, 5), "IIIII");
}

TEST_F(Console, ClrEolClearsToTheWindowsRightEdge) {
  FillScreen();
  Window(1, 1, 40, 25);
  GotoXY(30, 3);
  ClrEol();
  EXPECT_EQ(ScreenText(29, 3, 1), "C");
  EXPECT_EQ(ScreenText(30, 3, 11), "           ");
  EXPECT_EQ(ScreenText(41, 3, 1), "C");
  EXPECT_EQ(WhereX(), 30);
}

TEST_F(Console, GotoXYOutsideTheWindowIsIgnored) {
  Window(10, 10, 20, 15);
  GotoXY(3, 4);
  EXPECT_EQ(WhereX(), 3);
  EXPECT_EQ(WhereY(), 4);
  GotoXY(12, 1);  // past the right edge
  GotoXY(1, 7);   // past the bottom
  GotoXY(0, 1);
  EXPECT_EQ(WhereX(), 3);
  EXPECT_EQ(WhereY(), 4);
  Window(30, 1, 20, 5);  // invalid: ignored
  EXPECT_EQ(CurrentWindow().x1, 10);
}

TEST_F(Console, TextModeRestoresTheWholeScreenAndAttribute) {
  Window(10, 10, 20, 15);
  TextColor(15);
  TextBackground(4);
  HardwareCursor.start = 14;
  HardwareCursor.end = 0;
  TextMode(3);
  EXPECT_EQ(TextAttr, 0x07);
  EXPECT_EQ(CurrentWindow().x1, 1);
  EXPECT_EQ(CurrentWindow().y2, 25);
  EXPECT_EQ(BiosVideoMode(), 3);
  EXPECT_TRUE(HardwareCursor.Visible());
  EXPECT_EQ(ScreenAttr(80, 25), 0x07);
}

TEST_F(Console, TextColorKeepsTheBlinkBitAndBackground) {
  TextBackground(3);
  TextColor(12 + 128);
  EXPECT_EQ(TextAttr, 0xBC);
  TextColor(1);
  EXPECT_EQ(TextAttr, 0x31);
  TextColor(16 + 14);  // past 15: the low four bits, blinking
  EXPECT_EQ(TextAttr, 0xBE);
}

TEST_F(Console, ExtendedKeysArriveAsZeroAndScanCode) {
  hb->AddExtended(ScanF1);
  hb->AddKeys("a");
  EXPECT_EQ(ReadKey(), 0);
  EXPECT_EQ(ReadKey(), 0x3B);
  EXPECT_TRUE(KeyPressed());
  EXPECT_EQ(ReadKey(), 'a');
  EXPECT_FALSE(KeyPressed());
  EXPECT_THROW(ReadKey(), HeadlessInputExhausted);
}

TEST(ProgramEndTest, InterceptedEndCarriesTheCode) {
  UseHeadless();
  InterceptProgramEnd();
  try {
    ProgramEnd(7);
    FAIL() << "ProgramEnd returned";
  } catch (const ProgramEnded& e) {
    EXPECT_EQ(e.code, 7);
  }
  SetProgramEndHook(nullptr);
}

// What one test leaves behind in the platform is gone after ResetPlatform:
// the pending I/O code, I/O checks, the DOS error, the real program end, the
// screen and keyboard, the mode byte and the mouse driver's presence.
TEST(PlatformReset, UndoesWhatATestLeftBehind) {
  HeadlessBackend& old = UseHeadless({7, Adapter::Monochrome, false});
  old.AddKeys("x");
  EXPECT_TRUE(KeyPressed());
  Write("left over");
  IOChecks = true;
  DosError = 18;
  TextFile f;
  Assign(f, "/nonexistent/dir/file");
  IOChecks = false;
  Reset(f);  // leaves a pending code
  IOChecks = true;
  SetProgramEndHook(nullptr);
  SetExitStatusOverride(99);
  SetInterruptEndsProgram(true);

  HeadlessBackend& b = ResetPlatform();
  EXPECT_FALSE(IOChecks);
  EXPECT_EQ(IOResult(), 0);
  EXPECT_EQ(DosError, 0);
  EXPECT_FALSE(KeyPressed());
  EXPECT_EQ(ScreenRow(1), std::string(80, ' '));
  EXPECT_EQ(BiosVideoMode(), 3);
  EXPECT_NE(MouseVectorOffset(), 0);
  EXPECT_EQ(b.script.size(), 0u);
  b.AddKeys("\x03");
  EXPECT_EQ(ReadKey(), 3) << "Ctrl+C is a key again";
  try {
    ProgramEnd(3);
    ADD_FAILURE() << "the end was not caught";
  } catch (const ProgramEnded& e) {
    EXPECT_EQ(e.code, 3) << "no status override left";
  }
  SetProgramEndHook(nullptr);
}

int EndCode(const std::function<void()>& run) {
  try {
    run();
  } catch (const ProgramEnded& e) {
    return e.code;
  }
  return -1;
}

// What the backend reports as an end, and Ctrl+C where the program asked
// for it, ends the program wherever it takes in keys: a hang-up with 1 (the
// status when SIGHUP is ignored), an interrupt with 130. The frame is
// shown first and the backend shut down, nothing else.
TEST(ConsoleEnds, HangUpInterruptAndCtrlCEndTheProgramWhereverKeysAreTakenIn) {
  struct Case {
    const char* name;
    InputEvent event;
    bool ctrl_c_ends;
    std::function<void()> wait;
    int want;
  };
  const Case cases[] = {
      {"hang-up at ReadKey", InputEvent::Of(InputEvent::HangUp), false, [] { ReadKey(); }, 1},
      {"interrupt at KeyPressed", InputEvent::Of(InputEvent::Interrupt), false, [] { KeyPressed(); }, 130},
      {"Ctrl+C at ReadKey", InputEvent::Char(3), true, [] { ReadKey(); }, 130},
      {"Ctrl+C at WaitForInput", InputEvent::Char(3), true, [] { WaitForInput(); }, 130},
      {"Ctrl+C at a mouse poll", InputEvent::Char(3), true,
       [] {
         Registers r;
         r.ax = 3;
         Intr33(r);
       },
       130},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    HeadlessBackend& b = ResetPlatform();
    SetInterruptEndsProgram(c.ctrl_c_ends);
    b.AddStep({InputEvent::Char('a'), c.event});
    EXPECT_EQ(EndCode(c.wait), c.want);
    EXPECT_EQ(b.shutdowns, 0) << "the test hook takes the end before the backend's";
    EXPECT_GE(b.presents, 1) << "the last frame is shown";
  }
  // Without the program's ask, Ctrl+C is the character 3.
  HeadlessBackend& b = ResetPlatform();
  b.AddKeys("\x03");
  EXPECT_EQ(ReadKey(), 3);
}

// Armed in a session with an idle limit, a blocking wait that gets nothing
// for the limit ends the program with the batch-ending status and the
// reason below the screen; an unarmed wait just waits.
TEST(ConsoleEnds, IdleLogoutEndsAWaitThatGetsNothing) {
  setenv("ZEB_IDLE", "3", 1);
  HeadlessBackend& b = ResetPlatform();
  ArmIdleLogout();
  ASSERT_TRUE(IdleLogoutArmed());
  bool ended = false;
  try {
    (void)ReadKey();
  } catch (const ProgramEnded& e) {
    ended = true;
    EXPECT_EQ(e.code, kExitEndBatch);
  }
  EXPECT_TRUE(ended);
  EXPECT_EQ(b.clock_ms, 3000) << "it waited the limit, in one wait";
  setenv("ZEB_IDLE", "0", 1);
  ArmIdleLogout();
  EXPECT_FALSE(IdleLogoutArmed());
  HeadlessBackend& again = ResetPlatform();
  EXPECT_THROW(WaitForInput(), HeadlessInputExhausted) << "an unlimited wait";
  EXPECT_EQ(again.clock_ms, 0);
  unsetenv("ZEB_IDLE");
}

// ---- BIOS -------------------------------------------------------------------

// The mode byte has one owner, the BIOS: a mode set through INT 10h and the
// console's TextMode both change it, clear the screen and shape the cursor
// for the mode.
TEST(Bios, ModeSetOwnsTheModeByte) {
  struct Case {
    const char* how;
    int mode;
    uint8_t cursor_start;
  };
  const Case cases[] = {{"int10", 7, 12}, {"int10", 3, 6}, {"textmode", 7, 12}, {"textmode", 3, 6}};
  for (const Case& c : cases) {
    UseHeadless();
    TextAttr = 0x1E;
    Write("text");
    HardwareCursor.start = 0x20;
    if (std::string(c.how) == "int10") {
      Registers r;
      r.ax = static_cast<uint16_t>(c.mode);
      Intr10(r);
    } else {
      TextMode(c.mode);
      EXPECT_EQ(TextAttr, 0x07) << c.how;
    }
    Registers q;
    q.ax = 0x0F00;
    Intr10(q);
    EXPECT_EQ(q.al(), c.mode) << c.how;
    EXPECT_EQ(BiosVideoMode(), c.mode) << c.how;
    EXPECT_EQ(ScreenText(1, 1, 4), "    ") << c.how;
    EXPECT_EQ(ScreenAttr(1, 1), 0x07) << c.how;
    EXPECT_EQ(HardwareCursor.start, c.cursor_start) << c.how << " " << c.mode;
    EXPECT_TRUE(HardwareCursor.Visible()) << c.how;
  }
}

struct BiosCase {
  Adapter adapter;
  uint8_t mode;
  bool ega_mono;
  bool answers_1c, answers_1232, answers_1210;
  uint8_t bh;
};

TEST(Bios, AdapterAnswersFollowTheDisplay) {
  const BiosCase cases[] = {
      {Adapter::Vga, 3, false, true, true, true, 0},
      {Adapter::Vga, 7, false, true, true, true, 1},
      {Adapter::Mcga, 3, false, false, true, false, 0},
      {Adapter::Ega, 3, false, false, false, true, 0},
      {Adapter::Ega, 3, true, false, false, true, 1},
      {Adapter::Cga, 3, false, false, false, false, 0},
      {Adapter::Monochrome, 7, false, false, false, false, 0},
  };
  for (const BiosCase& c : cases) {
    UseHeadless({c.mode, c.adapter, false, c.ega_mono});
    Registers r;
    r.ax = 0x0F00;
    Intr10(r);
    EXPECT_EQ(r.al(), c.mode);
    EXPECT_EQ(r.ah(), 80);
    r = {};
    r.ax = 0x1C00;
    r.cx = 0xFFFF;
    Intr10(r);
    EXPECT_EQ(r.al() == 0x1C, c.answers_1c) << static_cast<int>(c.adapter);
    r = {};
    r.ax = 0x1200;
    r.bx = 0x0032;
    Intr10(r);
    EXPECT_EQ(r.al() == 0x12, c.answers_1232) << static_cast<int>(c.adapter);
    r = {};
    r.ax = 0x1200;
    r.bx = 0xFF10;
    r.cx = 0xFFFF;
    Intr10(r);
    EXPECT_EQ(r.cx != 0xFFFF, c.answers_1210) << static_cast<int>(c.adapter);
    if (c.answers_1210) {
      EXPECT_EQ(r.bh(), c.bh);
    } else {
      EXPECT_EQ(r.bh(), 0xFF);
    }
  }
}

TEST(Bios, CursorTypeHidesAndShows) {
  UseHeadless();
  Registers r;
  r.ax = 0x0100;
  r.cx = 0x0E00;
  Intr10(r);
  EXPECT_FALSE(HardwareCursor.Visible());
  r.cx = 0x0607;
  Intr10(r);
  EXPECT_TRUE(HardwareCursor.Visible());
  r.cx = 0x0C0D;
  Intr10(r);
  EXPECT_TRUE(HardwareCursor.Visible());
  EXPECT_EQ(PortRead(0x3DA) & 0x09, 0x09);
}

// ---- mouse driver -----------------------------------------------------------

Registers Status() {
  Registers r;
  r.ax = 3;
  Intr33(r);
  return r;
}

TEST(MouseDriver, AbsentDriverHasNoVectorAndAnswersNothing) {
  UseHeadless({3, Adapter::Vga, false});
  EXPECT_EQ(MouseVectorOffset(), 0);
  Registers r;
  Intr33(r);
  EXPECT_EQ(r.ax, 0);
}

TEST(MouseDriver, ResetAnswersAndCentres) {
  UseHeadless();
  EXPECT_NE(MouseVectorOffset(), 0);
  Registers r;
  Intr33(r);
  EXPECT_EQ(r.ax, 0xFFFF);
  Registers s = Status();
  EXPECT_EQ(s.cx / 8, 40);
  EXPECT_EQ(s.dx / 8, 12);
}

// A cell of travel is 25 points across and 40 down at sensitivity 50.
TEST(MouseDriver, MotionMovesByCellsTimesSensitivityAndClamps) {
  UseHeadless();
  Registers r;
  r.ax = 4;
  r.cx = 319;
  r.dx = 103;
  Intr33(r);
  MouseQueueEvent({MouseEvent::Motion, 0, 10, 10});  // first report: reference only
  MouseQueueEvent({MouseEvent::Motion, 0, 12, 9});
  Registers s = Status();
  EXPECT_EQ(s.cx, 319 + 2 * 25);
  EXPECT_EQ(s.dx, 103 - 40);
  r = {};
  r.ax = 0x1A;
  r.bx = 100;  // twice as far
  r.cx = 25;   // half as far
  r.dx = 2;    // double past 2 cells
  Intr33(r);
  MouseQueueEvent({MouseEvent::Motion, 0, 13, 11});  // +1, +2
  s = Status();
  EXPECT_EQ(s.cx, 369 + 50);
  EXPECT_EQ(s.dx, 63 + 40);
  MouseQueueEvent({MouseEvent::Motion, 0, 10, 11});  // -3 cells, past the threshold
  s = Status();
  EXPECT_EQ(s.cx, 419 - 3 * 50 * 2);
  MouseQueueEvent({MouseEvent::Motion, 0, 79, 0});
  MouseQueueEvent({MouseEvent::Motion, 0, 0, 0});
  MouseQueueEvent({MouseEvent::Motion, 0, 79, 24});
  s = Status();
  EXPECT_EQ(s.cx, 639);
  EXPECT_LE(s.dx, 199);
}

TEST(MouseDriver, AQuickClickIsSeenByOnePoll) {
  UseHeadless();
  MouseQueueEvent({MouseEvent::Press, 0, 40, 12});
  MouseQueueEvent({MouseEvent::Release, 0, 40, 12});
  MouseQueueEvent({MouseEvent::Press, 2, 40, 12});
  EXPECT_EQ(Status().bx, 1);  // left held for this poll
  EXPECT_TRUE(MouseEventsPending());
  EXPECT_EQ(Status().bx, 2);  // left released, right pressed
  MouseQueueEvent({MouseEvent::Press, 0, 40, 12});
  EXPECT_EQ(Status().bx, 3);  // both
  MouseQueueEvent({MouseEvent::Release, 2, 40, 12});
  MouseQueueEvent({MouseEvent::Release, 0, 40, 12});
  EXPECT_EQ(Status().bx, 0);
  EXPECT_FALSE(MouseEventsPending());
}

TEST(MouseDriver, SetPositionMovesOnlyTheVirtualPointer) {
  UseHeadless();
  MouseQueueEvent({MouseEvent::Motion, 0, 5, 5});
  Status();
  Registers r;
  r.ax = 4;
  r.cx = 639;
  r.dx = 199;
  Intr33(r);
  Registers s = Status();
  EXPECT_EQ(s.cx / 8, 79);
  EXPECT_EQ(s.dx / 8, 24);
  MouseQueueEvent({MouseEvent::Motion, 0, 4, 5});  // one cell left of the last real cell
  s = Status();
  EXPECT_EQ(s.cx, 639 - 25);
}

}  // namespace
