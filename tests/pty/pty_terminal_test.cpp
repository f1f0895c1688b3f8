// The terminal backend end to end: real programs in a pty, the screen read
// back through the terminal emulator and compared with the cell buffer.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include "common/batchhead.h"
#include "harness/pty.h"
#include "platform/cp437.h"
#include "programs/demo_pattern.h"
#include "support/files.h"
#include "support/menu_line.h"

namespace {

using zebpty::Cell;
using zebpty::PtyOptions;
using zebpty::PtySession;

const std::string kDemo = ZEB_BIN_DIR "/zebptydemo";
const std::string kZebterm = ZEB_BIN_DIR "/zebterm";

using Env = std::vector<std::pair<std::string, std::optional<std::string>>>;

// How a cell must look for a PC attribute in one colour mode; "" when it
// does, else what is wrong.
using CellCheck = std::function<std::string(const Cell&, uint8_t attr)>;

std::string Describe(const Cell& c) {
  std::ostringstream o;
  o << "fg kind " << int(c.fg.kind) << " idx " << c.fg.index << " pc " << c.PcFg() << ", bg kind "
    << int(c.bg.kind) << " idx " << c.bg.index << " pc " << c.PcBg() << ", bold " << c.bold
    << " ul " << c.underline << " blink " << c.blink << " rev " << c.reverse;
  return o.str();
}

// Colour terminals: the PC attribute exactly, with colours of the given kind.
CellCheck ColourCheck(zebpty::Color::Kind kind, bool indexed16) {
  return [kind, indexed16](const Cell& c, uint8_t attr) -> std::string {
    if (c.PcAttr() != attr || c.fg.kind != kind || c.bg.kind != kind || c.bold || c.reverse)
      return "want attr " + std::to_string(attr) + ", got " + Describe(c);
    if (kind == zebpty::Color::Kind::Indexed && indexed16 != (c.fg.index < 16))
      return "wrong palette: " + Describe(c);
    return {};
  };
}

// The Linux console: bright foregrounds as bold over their dark colour.
std::string EightColourCheck(const Cell& c, uint8_t attr) {
  const int fg = attr & 15, bg = (attr >> 4) & 7;
  if (c.PcFg() != (fg & 7) || c.PcBg() != bg || c.bold != ((fg & 8) != 0) ||
      c.blink != ((attr & 0x80) != 0) || c.fg.index >= 8 || c.bg.index >= 8)
    return "want attr " + std::to_string(attr) + ", got " + Describe(c);
  return {};
}

// Monochrome: text in exactly the colour of its background shows nothing.
bool MonoHidden(uint8_t attr) { return (attr & 0x0F) == ((attr >> 4) & 0x07); }

// The background most cells of a buffer have (the lower of two equal).
int MainBackgroundOf(const uint8_t* vram) {
  int count[8] = {};
  for (int i = 0; i < kScreenCols * kScreenRows; ++i) ++count[(vram[i * 2 + 1] >> 4) & 7];
  int best = 0;
  for (int b = 1; b < 8; ++b)
    if (count[b] > count[best]) best = b;
  return best;
}

// The foreground most cells of the main background have (the lower of two equal).
int MainForegroundOf(const uint8_t* vram) {
  const int main_bg = MainBackgroundOf(vram);
  int count[16] = {};
  for (int i = 0; i < kScreenCols * kScreenRows; ++i)
    if (((vram[i * 2 + 1] >> 4) & 7) == main_bg) ++count[vram[i * 2 + 1] & 15];
  int best = 0;
  for (int f = 1; f < 16; ++f)
    if (count[f] > count[best]) best = f;
  return best;
}

// Monochrome: default colours; every background but the screen's main one
// in reverse, on the main background every foreground but the main one
// underlined, intensity bold, text in its background's colour blank.
CellCheck MonoCheck(const uint8_t* vram) {
  const int main_bg = MainBackgroundOf(vram), main_fg = MainForegroundOf(vram);
  return [main_bg, main_fg](const Cell& c, uint8_t attr) -> std::string {
    const int fg = attr & 15, bg = (attr >> 4) & 7;
    const bool reverse = bg != main_bg;
    const bool hidden = MonoHidden(attr);
    const bool underline = !hidden && !reverse && fg != main_fg;
    const bool bold = !hidden && (fg & 8);
    const bool blink = !hidden && (attr & 0x80);
    if (!c.fg.IsDefault() || !c.bg.IsDefault() || c.reverse != reverse ||
        c.underline != underline || c.bold != bold || c.blink != blink)
      return "want attr " + std::to_string(attr) + " (main colours " + std::to_string(main_bg) +
             "/" + std::to_string(main_fg) + "), got " + Describe(c);
    if (hidden && c.text != " ") return "hidden cell shows " + c.text;
    return {};
  };
}

// Cells that differ from the expected buffer, as text (first few). With a
// row left out (0-based; a terminal of 24 rows) the rows below it show one
// row higher.
int Mismatches(const PtySession& s, const uint8_t* vram, const CellCheck& check,
               std::string* why = nullptr, bool mono = false, bool utf8 = true,
               int left_out = -1) {
  int bad = 0;
  for (int row = 0; row < kScreenRows; ++row) {
    if (row == left_out) continue;
    const int term_row = left_out >= 0 && row > left_out ? row - 1 : row;
    for (int col = 0; col < kScreenCols; ++col) {
      const int i = row * kScreenCols + col;
      const Cell c = s.CellAt(term_row, col);
      std::string want =
          mono && MonoHidden(vram[i * 2 + 1]) ? " " : Cp437Glyph(vram[i * 2], utf8);
      std::string err;
      if (c.text != want && !(want == " " && c.text.empty()))
        err = "glyph '" + c.text + "' instead of '" + want + "'";
      else
        err = check(c, vram[i * 2 + 1]);
      if (!err.empty()) {
        if (why && bad < 5)
          *why += "(" + std::to_string(term_row) + "," + std::to_string(col) + "): " + err + "\n";
        ++bad;
      }
    }
  }
  return bad;
}

bool WaitForScreen(PtySession& s, const uint8_t* vram, const CellCheck& check,
                   std::string& why, bool mono = false, bool utf8 = true, int left_out = -1) {
  if (s.WaitUntil([&] { return Mismatches(s, vram, check, nullptr, mono, utf8, left_out) == 0; },
                  5000))
    return true;
  why.clear();
  Mismatches(s, vram, check, &why, mono, utf8, left_out);
  return false;
}

std::vector<uint8_t> PatternBuffer() {
  std::vector<uint8_t> v(demo::kCells * 2);
  demo::FillPattern(v.data());
  return v;
}

const CellCheck kTrueColour = ColourCheck(zebpty::Color::Kind::Rgb, false);

bool StartDemo(PtySession& s, const std::string& mode = "pattern", Env env = {}) {
  PtyOptions o;
  o.argv = {kDemo, mode};
  o.env = std::move(env);
  return s.Start(o);
}

// ---- frames -----------------------------------------------------------------

struct ModeCase {
  const char* name;
  Env env;
  CellCheck check;
  bool mono = false;
  bool utf8 = true;
};

class FullFrame : public ::testing::TestWithParam<ModeCase> {};

TEST_P(FullFrame, EveryCellShowsItsCharacterAndColours) {
  PtySession s;
  ASSERT_TRUE(StartDemo(s, "pattern", GetParam().env)) << s.Error();
  auto want = PatternBuffer();
  std::string why;
  EXPECT_TRUE(WaitForScreen(s, want.data(), GetParam().check, why, GetParam().mono,
                            GetParam().utf8))
      << why;
  EXPECT_EQ(s.Cursor(), (zebpty::CursorPos{demo::kCursorY, demo::kCursorX}));
  EXPECT_TRUE(s.CursorVisible());
  EXPECT_FALSE(s.AltScreenEverUsed());
  // The first frame clears the whole terminal before it draws.
  EXPECT_NE(s.Output().find("\x1b[H\x1b[2J"), std::string::npos);
}

INSTANTIATE_TEST_SUITE_P(
    ColourModes, FullFrame,
    ::testing::Values(
        ModeCase{"TrueColor", {}, kTrueColour},
        ModeCase{"Color256",
                 {{"COLORTERM", std::nullopt}, {"TERM", "xterm-256color"}},
                 ColourCheck(zebpty::Color::Kind::Indexed, false)},
        ModeCase{"Color16",
                 {{"COLORTERM", std::nullopt}, {"TERM", "xterm"}},
                 ColourCheck(zebpty::Color::Kind::Indexed, true)},
        ModeCase{"Color8", {{"COLORTERM", std::nullopt}, {"TERM", "linux"}}, EightColourCheck},
        ModeCase{"MonoVt220", {{"COLORTERM", std::nullopt}, {"TERM", "vt220"}},
                 MonoCheck(PatternBuffer().data()), true},
        ModeCase{"MonoNoColor", {{"NO_COLOR", "1"}},
                 MonoCheck(PatternBuffer().data()), true},
        // Without a UTF-8 locale the glyphs fall back to ASCII.
        ModeCase{"AsciiLocale", {{"LANG", "C"}}, kTrueColour, false, false}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(TerminalFrames, ASmallChangeSendsOnlyItsSpan) {
  PtySession s;
  ASSERT_TRUE(StartDemo(s)) << s.Error();
  auto want = PatternBuffer();
  std::string why;
  ASSERT_TRUE(WaitForScreen(s, want.data(), kTrueColour, why)) << why;
  ASSERT_TRUE(s.WaitQuiet(100));
  for (int step = 0; step < 4; ++step) {
    s.ResetBytesReceived();
    s.ClearOutput();
    ASSERT_TRUE(s.Send("n"));
    demo::ApplyChange(want.data(), step);
    ASSERT_TRUE(WaitForScreen(s, want.data(), kTrueColour, why)) << "step " << step << "\n" << why;
    ASSERT_TRUE(s.WaitQuiet(100));
    // The changed cells' glyphs, one cursor move to the span, one colour
    // change, and the cursor's way back.
    size_t glyphs = 0;
    for (int c = demo::kChangeCol; c < demo::kChangeCol + demo::kChangeLen; ++c)
      glyphs += Cp437Glyph(want[(demo::kChangeRow * kScreenCols + c) * 2], true).size();
    const size_t move = std::string("\x1b[10;31H").size();
    const size_t sgr = std::string("\x1b[0;5;38;2;255;255;255;48;2;170;170;170m").size();
    EXPECT_LE(s.BytesReceived(), glyphs + move + sgr + move) << "step " << step;
    EXPECT_EQ(s.Output().find("\x1b[2J"), std::string::npos);
    // One colour change: a single SGR in the frame.
    size_t sgrs = 0;
    for (size_t p = s.Output().find("\x1b["); p != std::string::npos; p = s.Output().find("\x1b[", p + 1)) {
      size_t e = s.Output().find_first_not_of("0123456789;", p + 2);
      if (e != std::string::npos && s.Output()[e] == 'm') ++sgrs;
    }
    EXPECT_EQ(sgrs, 1u) << "step " << step;
  }
  EXPECT_EQ(s.Cursor(), (zebpty::CursorPos{demo::kCursorY, demo::kCursorX}));
}

TEST(TerminalFrames, HiddenCursorIsHidden) {
  PtySession s;
  ASSERT_TRUE(StartDemo(s)) << s.Error();
  ASSERT_TRUE(s.WaitUntil([&] { return s.CursorVisible(); }));
  ASSERT_TRUE(s.Send("h"));
  EXPECT_TRUE(s.WaitUntil([&] { return !s.CursorVisible(); }));
}

// Hidden, the terminal's cursor still stands on the emulated cursor's cell
// at each frame, so that a screen reader or a magnifier follows it: moved
// to the last row, and there after a change elsewhere too.
TEST(TerminalFrames, AHiddenCursorIsStillMovedToItsCell) {
  PtySession s;
  ASSERT_TRUE(StartDemo(s)) << s.Error();
  ASSERT_TRUE(s.Send("h"));
  ASSERT_TRUE(s.WaitUntil([&] { return !s.CursorVisible(); }));
  EXPECT_EQ(s.Cursor(), (zebpty::CursorPos{demo::kCursorY, demo::kCursorX}));
  ASSERT_TRUE(s.Send("j"));
  EXPECT_TRUE(s.WaitForCursor(kScreenRows - 1, demo::kLastRowCursorX)) << s.Cursor().row << "," << s.Cursor().col;
  ASSERT_TRUE(s.Send("n"));  // a change on row 9
  ASSERT_TRUE(s.WaitForAttr(demo::kChangeRow, demo::kChangeCol, demo::ChangeAttr(0)));
  ASSERT_TRUE(s.WaitQuiet(100));
  EXPECT_EQ(s.Cursor(), (zebpty::CursorPos{kScreenRows - 1, demo::kLastRowCursorX}));
  EXPECT_FALSE(s.CursorVisible());
}

const char kNotice[] = "Zebrant needs a terminal of 80 x 24; this one is 60 x 20.";
const char kNoticeEnd[] = "Ctrl+C ends the program.";

bool OnlyTheNotice(const PtySession& s) {
  auto padded = [&](const std::string& t) { return t + std::string(s.Cols() - t.size(), ' '); };
  if (s.RowText(0) != padded(kNotice) || s.RowText(1) != padded(kNoticeEnd)) return false;
  for (int r = 2; r < s.Rows(); ++r)
    if (s.RowText(r) != std::string(s.Cols(), ' ')) return false;
  return true;
}

TEST(TerminalFrames, ResizeShowsTheNoticeAndThenTheScreenAgain) {
  PtySession s;
  ASSERT_TRUE(StartDemo(s)) << s.Error();
  auto want = PatternBuffer();
  std::string why;
  ASSERT_TRUE(WaitForScreen(s, want.data(), kTrueColour, why)) << why;

  s.Resize(60, 20);
  ASSERT_TRUE(s.WaitForText(kNotice)) << s.ScreenText();
  // The notice is all there is.
  EXPECT_TRUE(OnlyTheNotice(s)) << s.ScreenText();
  // A key typed at the notice is dropped: the screen comes back unchanged
  // when the terminal grows, and the next key acts.
  ASSERT_TRUE(s.Send("n"));
  s.Pause(100);
  EXPECT_TRUE(OnlyTheNotice(s)) << s.ScreenText();

  s.Resize(80, 25);
  EXPECT_TRUE(WaitForScreen(s, want.data(), kTrueColour, why)) << why;
  EXPECT_EQ(s.Cursor(), (zebpty::CursorPos{demo::kCursorY, demo::kCursorX}));
  ASSERT_TRUE(s.Send("n"));
  demo::ApplyChange(want.data(), 0);
  EXPECT_TRUE(WaitForScreen(s, want.data(), kTrueColour, why)) << why;

  // Larger than needed: the screen stays at the top left.
  s.Resize(100, 30);
  s.Pause(200);
  EXPECT_TRUE(WaitForScreen(s, want.data(), kTrueColour, why)) << why;
  EXPECT_EQ(s.TextAt(27, 0, 100), std::string(100, ' '));
}

// ---- 24 rows and the notice, with the window resized while the program runs --

// The pattern on a terminal of 24 rows, with `left_out` (0-based) out of
// view, or on 25 rows (-1); the cursor where the program has it, in the
// terminal's rows.
::testing::AssertionResult ShowsView(PtySession& s, const std::vector<uint8_t>& want, int left_out,
                                     int cursor_row, int cursor_col, bool cursor_shown = true) {
  std::string why;
  if (!WaitForScreen(s, want.data(), kTrueColour, why, false, true, left_out))
    return ::testing::AssertionFailure() << "row " << left_out << " left out:\n" << why;
  if (!s.WaitQuiet(100)) return ::testing::AssertionFailure() << "output goes on";
  if (Mismatches(s, want.data(), kTrueColour, nullptr, false, true, left_out) != 0)
    return ::testing::AssertionFailure() << "changed after it was right (a key replayed?)";
  if (s.CursorVisible() != cursor_shown)
    return ::testing::AssertionFailure() << "cursor shown " << s.CursorVisible();
  if (cursor_shown && s.Cursor() != zebpty::CursorPos{cursor_row, cursor_col})
    return ::testing::AssertionFailure()
           << "cursor at " << s.Cursor().row << "," << s.Cursor().col << " instead of " << cursor_row
           << "," << cursor_col;
  return ::testing::AssertionSuccess();
}

// 80x25 to 80x24 and back while the program runs: 24 rows leave out row 25
// while the cursor is above it, row 1 once the cursor is in row 25; a named
// row and a shown cursor's row both stay in view; 25 rows show everything.
TEST(Terminal24Rows, ResizedWhileRunningTheRowThatMattersStaysInView) {
  PtySession s;
  ASSERT_TRUE(StartDemo(s)) << s.Error();
  auto want = PatternBuffer();
  constexpr int kLast = kScreenRows - 1;
  ASSERT_TRUE(ShowsView(s, want, -1, demo::kCursorY, demo::kCursorX));

  s.Resize(80, 24);
  EXPECT_TRUE(ShowsView(s, want, kLast, demo::kCursorY, demo::kCursorX));
  ASSERT_TRUE(s.Send("j"));  // the cursor to row 25
  EXPECT_TRUE(ShowsView(s, want, 0, 23, demo::kLastRowCursorX));
  ASSERT_TRUE(s.Send("n"));  // a change on row 10 shows one row higher
  demo::ApplyChange(want.data(), 0);
  EXPECT_TRUE(ShowsView(s, want, 0, 23, demo::kLastRowCursorX));
  ASSERT_TRUE(s.Send("k"));  // row 1 named, the cursor shown in row 25: both in view
  EXPECT_TRUE(ShowsView(s, want, kLast - 1, 23, demo::kLastRowCursorX));
  ASSERT_TRUE(s.Send("h"));  // the cursor hidden: the named row alone decides
  EXPECT_TRUE(ShowsView(s, want, kLast, 0, 0, false));

  s.Resize(80, 25);
  EXPECT_TRUE(ShowsView(s, want, -1, 0, 0, false));
  s.Resize(80, 24);
  EXPECT_TRUE(ShowsView(s, want, kLast, 0, 0, false));
  ASSERT_TRUE(s.Send("q"));
  EXPECT_EQ(s.WaitExit(), 0);
  EXPECT_EQ(zebpty::TermiosString(s.CurrentTermios()), zebpty::TermiosString(s.InitialTermios()));
}

// Started on 80x24, grown to 80x25 and shrunk again with the cursor in row
// 25.
TEST(Terminal24Rows, StartedOn24RowsThenGrownAndShrunk) {
  PtySession s;
  PtyOptions o;
  o.argv = {kDemo, "pattern"};
  o.rows = 24;
  ASSERT_TRUE(s.Start(o)) << s.Error();
  auto want = PatternBuffer();
  EXPECT_TRUE(ShowsView(s, want, kScreenRows - 1, demo::kCursorY, demo::kCursorX));
  s.Resize(80, 25);
  EXPECT_TRUE(ShowsView(s, want, -1, demo::kCursorY, demo::kCursorX));
  ASSERT_TRUE(s.Send("j"));
  EXPECT_TRUE(ShowsView(s, want, -1, kScreenRows - 1, demo::kLastRowCursorX));
  s.Resize(80, 24);
  EXPECT_TRUE(ShowsView(s, want, 0, 23, demo::kLastRowCursorX));
  ASSERT_TRUE(s.Send("q"));
  EXPECT_EQ(s.WaitExit(), 0);
}

struct NoticeCase {
  const char* name;
  int start_cols, start_rows;  // the window the program starts in
  int cols, rows;              // the window too small for the screen
};

class TerminalNoticeSizes : public ::testing::TestWithParam<NoticeCase> {};

// One column or one row too few shows the notice with the window's size;
// a key typed there is dropped (the screen comes back unchanged, on 80x24
// as on 80x25); Ctrl+C at the notice ends the program with the terminal
// as it was before.
TEST_P(TerminalNoticeSizes, NoticeDropsKeysAndCtrlCEndsTheProgram) {
  const NoticeCase& c = GetParam();
  PtySession s;
  PtyOptions o;
  o.argv = {kDemo, "pattern"};
  o.cols = c.start_cols;
  o.rows = c.start_rows;
  ASSERT_TRUE(s.Start(o)) << s.Error();
  auto want = PatternBuffer();
  const std::string notice = "Zebrant needs a terminal of 80 x 24; this one is " +
                             std::to_string(c.cols) + " x " + std::to_string(c.rows) + ".";
  if (c.start_cols != c.cols || c.start_rows != c.rows) {
    ASSERT_TRUE(ShowsView(s, want, c.start_rows == 24 ? kScreenRows - 1 : -1, demo::kCursorY,
                          demo::kCursorX));
    s.Resize(c.cols, c.rows);
  }
  ASSERT_TRUE(s.WaitForRowText(0, notice)) << s.ScreenText();
  EXPECT_TRUE(s.WaitForRowText(1, kNoticeEnd)) << s.ScreenText();
  ASSERT_TRUE(s.Send("n"));
  s.Pause(100);
  s.Resize(80, 24);
  EXPECT_TRUE(ShowsView(s, want, kScreenRows - 1, demo::kCursorY, demo::kCursorX));
  s.Resize(c.cols, c.rows);
  ASSERT_TRUE(s.WaitForRowText(0, notice)) << s.ScreenText();
  ASSERT_TRUE(s.Send("\x03"));
  EXPECT_EQ(s.WaitExit(), 128 + SIGINT);
  EXPECT_EQ(zebpty::TermiosString(s.CurrentTermios()), zebpty::TermiosString(s.InitialTermios()));
  EXPECT_TRUE(s.CursorVisible());
  EXPECT_FALSE(s.DecMode(1003));
}

INSTANTIATE_TEST_SUITE_P(Sizes, TerminalNoticeSizes,
                         ::testing::Values(NoticeCase{"OneColumnShort", 80, 25, 79, 25},
                                           NoticeCase{"TwoRowsShort", 80, 24, 80, 23},
                                           NoticeCase{"Small", 80, 25, 60, 20},
                                           NoticeCase{"StartedSmall", 70, 20, 70, 20}),
                         [](const auto& info) { return std::string(info.param.name); });

char ProcState(pid_t pid) {
  std::ifstream f("/proc/" + std::to_string(pid) + "/stat");
  std::string all((std::istreambuf_iterator<char>(f)), std::istreambuf_iterator<char>());
  size_t p = all.rfind(')');
  return p == std::string::npos || p + 2 >= all.size() ? '?' : all[p + 2];
}

// Waits (bounded) until the process is stopped; a stopped program writes
// nothing, so the screen waits would only end at their deadline.
bool WaitStopped(PtySession& s, pid_t pid) {
  for (int i = 0; i < 500; ++i) {
    if (ProcState(pid) == 'T') return true;
    s.Pause(10);
  }
  return false;
}

// Keys typed at the notice and taken in only after the window has grown
// (the program was stopped meanwhile, so the growth and the key arrive
// together) are dropped too, not replayed on the screen.
TEST(TerminalNotice, KeysTypedThereAreNotReplayedWhenTheWindowGrows) {
  PtySession s;
  ASSERT_TRUE(StartDemo(s)) << s.Error();
  auto want = PatternBuffer();
  ASSERT_TRUE(ShowsView(s, want, -1, demo::kCursorY, demo::kCursorX));
  s.Resize(60, 20);
  ASSERT_TRUE(s.WaitForText(kNotice)) << s.ScreenText();
  ASSERT_TRUE(s.WaitQuiet(100));
  ASSERT_EQ(kill(s.Pid(), SIGSTOP), 0);
  ASSERT_TRUE(WaitStopped(s, s.Pid())) << ProcState(s.Pid());
  ASSERT_TRUE(s.Send("n"));
  s.Resize(80, 25);
  ASSERT_EQ(kill(s.Pid(), SIGCONT), 0);
  EXPECT_TRUE(ShowsView(s, want, -1, demo::kCursorY, demo::kCursorX));
  ASSERT_TRUE(s.Send("n"));  // the first key typed at the screen acts
  demo::ApplyChange(want.data(), 0);
  EXPECT_TRUE(ShowsView(s, want, -1, demo::kCursorY, demo::kCursorX));
}

// Shrunk and grown back while the program is busy (a window edge dragged
// to and fro): the terminal has moved its rows meanwhile, so the program
// repaints although the size is the one it had.
TEST(Terminal24Rows, ShrunkAndGrownWhileBusyTheScreenIsRepainted) {
  PtySession s;
  ASSERT_TRUE(StartDemo(s)) << s.Error();
  auto want = PatternBuffer();
  ASSERT_TRUE(s.Send("j"));
  ASSERT_TRUE(ShowsView(s, want, -1, kScreenRows - 1, demo::kLastRowCursorX));
  ASSERT_TRUE(s.Send("s"));
  s.Pause(100);
  s.Resize(80, 24);
  s.Resize(80, 25);
  EXPECT_TRUE(ShowsView(s, want, -1, kScreenRows - 1, demo::kLastRowCursorX));
}

// ---- the end of a program -----------------------------------------------------

void ExpectTerminalRestored(PtySession& s) {
  EXPECT_EQ(zebpty::TermiosString(s.CurrentTermios()), zebpty::TermiosString(s.InitialTermios()));
  EXPECT_TRUE(s.CursorVisible());
  EXPECT_TRUE(s.DecModeEverSet(1003));
  EXPECT_FALSE(s.DecMode(1000));
  EXPECT_FALSE(s.DecMode(1003));
  EXPECT_FALSE(s.DecMode(1006));
}

// What the shell prints next must appear at the program's cursor: run from
// a batch file (the interpreter has set ZEB_BATCH), in the colours the
// program set last, so that the batch's next lines go on in them; run alone
// from a shell, in the terminal's own colours. The screen keeps its look.
TEST(TerminalEnd, NormalEndRestoresModesAndKeepsScreenCursorAndColours) {
  for (bool from_batch : {true, false}) {
    SCOPED_TRACE(from_batch ? "run from a batch file" : "run alone");
    PtySession s;
    PtyOptions o;
    o.argv = {"/bin/sh", "-c", "\"$0\" pattern; printf NEXT", kDemo};
    if (from_batch) o.env = {{"ZEB_BATCH", "/tmp/L.BAT"}, {"ZEB_BATCH_OFFSET", "120"}};
    ASSERT_TRUE(s.Start(o)) << s.Error();
    auto want = PatternBuffer();
    std::string why;
    ASSERT_TRUE(WaitForScreen(s, want.data(), kTrueColour, why)) << why;
    ASSERT_TRUE(s.Send("q"));
    EXPECT_EQ(s.WaitExit(), 0);
    ExpectTerminalRestored(s);
    EXPECT_EQ(s.TextAt(demo::kEndY, demo::kEndX, 4), "NEXT");
    for (int i = 0; i < 4; ++i) {
      const Cell c = s.CellAt(demo::kEndY, demo::kEndX + i);
      if (from_batch) {
        EXPECT_EQ(c.PcAttr(), demo::kEndAttr);
      } else {
        EXPECT_TRUE(c.fg.IsDefault() && c.bg.IsDefault() && !c.bold && !c.blink) << Describe(c);
      }
    }
    // The rest of the screen stays as the program left it.
    EXPECT_EQ(s.CellText(0, 0), Cp437Glyph(want[0], true));
    EXPECT_EQ(s.Attr(24, 79), want[(demo::kCells - 1) * 2 + 1]);
  }
}

struct SignalCase {
  const char* name;
  int sig;       // sent to the program; 0: the program aborts itself ('a')
  int status;    // expected exit status; -1: any non-zero
};

class SignalEnd : public ::testing::TestWithParam<SignalCase> {};

TEST_P(SignalEnd, RestoresTheTerminalAndEndsWithTheSignalsStatus) {
  rlimit no_core{0, 0};
  setrlimit(RLIMIT_CORE, &no_core);  // SIGQUIT and abort would dump core
  PtySession s;
  ASSERT_TRUE(StartDemo(s)) << s.Error();
  auto want = PatternBuffer();
  std::string why;
  ASSERT_TRUE(WaitForScreen(s, want.data(), kTrueColour, why)) << why;
  ASSERT_TRUE(s.Send("h"));  // cursor hidden: the restore must show it
  ASSERT_TRUE(s.WaitUntil([&] { return !s.CursorVisible(); }));
  if (GetParam().sig)
    ASSERT_EQ(kill(s.Pid(), GetParam().sig), 0);
  else
    ASSERT_TRUE(s.Send("a"));
  const int status = s.WaitExit();
  if (GetParam().status >= 0)
    EXPECT_EQ(status, GetParam().status);
  else
    EXPECT_NE(status, 0);
  ExpectTerminalRestored(s);
}

INSTANTIATE_TEST_SUITE_P(Signals, SignalEnd,
                         ::testing::Values(SignalCase{"Term", SIGTERM, 128 + SIGTERM},
                                           SignalCase{"Hup", SIGHUP, 128 + SIGHUP},
                                           SignalCase{"Int", SIGINT, 128 + SIGINT},
                                           SignalCase{"Quit", SIGQUIT, 128 + SIGQUIT},
                                           SignalCase{"Usr1", SIGUSR1, 128 + SIGUSR1},
                                           SignalCase{"Usr2", SIGUSR2, 128 + SIGUSR2},
                                           SignalCase{"Alrm", SIGALRM, 128 + SIGALRM},
                                           SignalCase{"Pipe", SIGPIPE, 128 + SIGPIPE},
                                           SignalCase{"Vtalrm", SIGVTALRM, 128 + SIGVTALRM},
                                           SignalCase{"Xcpu", SIGXCPU, -1},
                                           SignalCase{"Realtime", SIGRTMIN + 3, 128 + SIGRTMIN + 3},
                                           SignalCase{"Abort", 0, 128 + SIGABRT}),
                         [](const auto& info) { return std::string(info.param.name); });

// ---- stop and continue ------------------------------------------------------


pid_t OnlyChild(pid_t pid) {
  std::ifstream f("/proc/" + std::to_string(pid) + "/task/" + std::to_string(pid) + "/children");
  pid_t c = -1;
  f >> c;
  return c;
}

bool RawMode(const termios& t) { return !(t.c_lflag & (ICANON | ECHO | ISIG)) && !(t.c_iflag & (IXON | ICRNL)); }

TEST(TerminalStop, StopRestoresTheTerminalAndContinueRepaints) {
  PtySession s;
  ASSERT_TRUE(StartDemo(s, "jobctl")) << s.Error();
  auto want = PatternBuffer();
  std::string why;
  ASSERT_TRUE(WaitForScreen(s, want.data(), kTrueColour, why)) << why;
  const pid_t job = OnlyChild(s.Pid());
  ASSERT_GT(job, 0);
  ASSERT_TRUE(RawMode(s.CurrentTermios()));
  ASSERT_TRUE(s.Send("h"));
  ASSERT_TRUE(s.WaitUntil([&] { return !s.CursorVisible(); }));

  ASSERT_EQ(kill(job, SIGTSTP), 0);
  ASSERT_TRUE(WaitStopped(s, job)) << ProcState(job);
  s.Pause(100);
  EXPECT_EQ(zebpty::TermiosString(s.CurrentTermios()), zebpty::TermiosString(s.InitialTermios()));
  EXPECT_TRUE(s.CursorVisible());
  EXPECT_FALSE(s.DecMode(1003));

  s.ClearOutput();
  ASSERT_EQ(kill(job, SIGCONT), 0);
  EXPECT_TRUE(s.WaitUntil([&] { return RawMode(s.CurrentTermios()); }));
  EXPECT_TRUE(s.WaitUntil([&] { return s.Output().find("\x1b[2J") != std::string::npos; }));
  EXPECT_TRUE(WaitForScreen(s, want.data(), kTrueColour, why)) << why;
  EXPECT_TRUE(s.DecMode(1003));
  EXPECT_FALSE(s.CursorVisible());
  ASSERT_TRUE(s.Send("q"));
  EXPECT_EQ(s.WaitExit(), 0);
  ExpectTerminalRestored(s);
}

TEST(TerminalStop, AStopThatCannotHappenLeavesTheProgramUsable) {
  // The harness's program leads its own session: its process group is
  // orphaned, so the kernel discards the stop. The program must take the
  // terminal back at once.
  PtySession s;
  ASSERT_TRUE(StartDemo(s)) << s.Error();
  auto want = PatternBuffer();
  std::string why;
  ASSERT_TRUE(WaitForScreen(s, want.data(), kTrueColour, why)) << why;
  s.ClearOutput();
  ASSERT_EQ(kill(s.Pid(), SIGTSTP), 0);
  EXPECT_TRUE(s.WaitUntil([&] { return s.Output().find("\x1b[2J") != std::string::npos; }));
  EXPECT_TRUE(WaitForScreen(s, want.data(), kTrueColour, why)) << why;
  EXPECT_TRUE(RawMode(s.CurrentTermios()));
  EXPECT_TRUE(s.DecMode(1003));
  ASSERT_TRUE(s.Send("n"));
  demo::ApplyChange(want.data(), 0);
  EXPECT_TRUE(WaitForScreen(s, want.data(), kTrueColour, why)) << why;
}

// ---- input and time -----------------------------------------------------------

TEST(TerminalInput, AWaitingProgramUsesNoCpu) {
  PtySession s;
  ASSERT_TRUE(StartDemo(s)) << s.Error();
  auto want = PatternBuffer();
  std::string why;
  ASSERT_TRUE(WaitForScreen(s, want.data(), kTrueColour, why)) << why;
  s.Pause(200);
  const double before = s.CpuMs();
  s.Pause(1000);
  const double after = s.CpuMs();
  ASSERT_GE(before, 0);
  // At most two clock ticks (20 ms at 100 a second): a spinning wait would
  // take about a hundred.
  EXPECT_LE(after - before, 2 * 1000.0 / sysconf(_SC_CLK_TCK));
}

TEST(TerminalInput, ToneRingsTheBellOnce) {
  PtySession s;
  ASSERT_TRUE(StartDemo(s)) << s.Error();
  ASSERT_TRUE(s.WaitQuiet(100));
  ASSERT_TRUE(s.Send("b"));
  EXPECT_TRUE(s.WaitUntil([&] { return s.BellCount() == 1; }));
  s.Pause(150);
  EXPECT_EQ(s.BellCount(), 1);
}

TEST(TerminalInput, LinuxConsoleToneSetsPitchAndLength) {
  PtySession s;
  ASSERT_TRUE(StartDemo(s, "pattern", {{"COLORTERM", std::nullopt}, {"TERM", "linux"}})) << s.Error();
  ASSERT_TRUE(s.WaitQuiet(100));
  s.ClearOutput();
  ASSERT_TRUE(s.Send("b"));
  EXPECT_TRUE(s.WaitUntil([&] { return s.BellCount() == 1; }));
  EXPECT_NE(s.Output().find("\x1b[10;440]\x1b[11;50]\a"), std::string::npos);
}

struct InfoCase {
  const char* name;
  Env env;
  const char* text;
};

class BiosAnswers : public ::testing::TestWithParam<InfoCase> {};

TEST_P(BiosAnswers, ModeAdapterAndMouseFollowTheTerminal) {
  PtySession s;
  ASSERT_TRUE(StartDemo(s, "info", GetParam().env)) << s.Error();
  EXPECT_TRUE(s.WaitForRowText(0, GetParam().text)) << s.ScreenText();
  EXPECT_EQ(s.RowText(0).substr(0, std::string(GetParam().text).size()), GetParam().text);
  ASSERT_TRUE(s.Send("q"));
  EXPECT_EQ(s.WaitExit(), 0);
}

INSTANTIATE_TEST_SUITE_P(
    Terminals, BiosAnswers,
    ::testing::Values(InfoCase{"Xterm256", {}, "mode 3 vga yes mouse yes"},
                      InfoCase{"Tmux", {{"TERM", "tmux-256color"}}, "mode 3 vga yes mouse yes"},
                      InfoCase{"LinuxConsole", {{"TERM", "linux"}}, "mode 3 vga yes mouse no"},
                      InfoCase{"Vt220", {{"TERM", "vt220"}}, "mode 7 vga no mouse no"},
                      InfoCase{"Unset", {{"TERM", std::nullopt}}, "mode 7 vga no mouse no"}),
    [](const auto& info) { return std::string(info.param.name); });

// ---- small and large terminals ---------------------------------------------

// Below 80x24 the notice shows; Ctrl+C there ends the program as an
// interrupt does, with the terminal as it was before the program.
TEST(TerminalNotice, CtrlCEndsTheProgramWithTheTerminalRestored) {
  PtySession s;
  ASSERT_TRUE(StartDemo(s)) << s.Error();
  auto want = PatternBuffer();
  std::string why;
  ASSERT_TRUE(WaitForScreen(s, want.data(), kTrueColour, why)) << why;
  s.Resize(60, 20);
  ASSERT_TRUE(s.WaitForText(kNotice)) << s.ScreenText();
  ASSERT_TRUE(s.Send("x"));
  s.Pause(100);
  ASSERT_TRUE(s.Running());
  ASSERT_TRUE(s.Send("\x03"));
  EXPECT_EQ(s.WaitExit(), 128 + SIGINT);
  EXPECT_EQ(zebpty::TermiosString(s.CurrentTermios()), zebpty::TermiosString(s.InitialTermios()));
  EXPECT_TRUE(s.CursorVisible());
  EXPECT_FALSE(s.DecMode(1003));
}

// On a terminal that cannot address the cursor the program says so, in
// plain text, and sends no escape sequence.
TEST(TerminalNotice, ADumbTerminalIsToldInPlainText) {
  PtySession s;
  ASSERT_TRUE(StartDemo(s, "pattern", {{"COLORTERM", std::nullopt}, {"TERM", "dumb"}})) << s.Error();
  EXPECT_EQ(s.WaitExit(), 1);
  EXPECT_NE(s.Output().find("cannot address the cursor"), std::string::npos) << s.Output();
  EXPECT_EQ(s.Output().find('\x1b'), std::string::npos) << s.Output();
  EXPECT_EQ(zebpty::TermiosString(s.CurrentTermios()), zebpty::TermiosString(s.InitialTermios()));
}

// A window larger than 80x25 keeps the terminal's default colours outside
// the screen, while the program runs and after it, on terminals that erase
// in the current colours and on those that do not.
TEST(TerminalLarge, OutsideTheScreenStaysInTheDefaultColours) {
  for (const char* term : {"xterm-256color", "screen"}) {
    SCOPED_TRACE(term);
    PtySession s;
    PtyOptions o;
    o.argv = {kDemo, "pattern"};
    o.cols = 100;
    o.rows = 30;
    o.env = {{"TERM", term}};
    if (std::string(term) == "screen") o.env.push_back({"COLORTERM", std::nullopt});
    ASSERT_TRUE(s.Start(o)) << s.Error();
    auto want = PatternBuffer();
    std::string why;
    const CellCheck check = std::string(term) == "screen"
                                ? ColourCheck(zebpty::Color::Kind::Indexed, true)
                                : kTrueColour;
    ASSERT_TRUE(WaitForScreen(s, want.data(), check, why)) << why;
    auto outside_default = [&] {
      std::string bad;
      for (int r = 0; r < 30; ++r)
        for (int c = 0; c < 100; ++c)
          if ((r >= kScreenRows || c >= kScreenCols) && !s.CellAt(r, c).bg.IsDefault())
            bad += "(" + std::to_string(r) + "," + std::to_string(c) + ") ";
      return bad.substr(0, 200);
    };
    EXPECT_EQ(outside_default(), "");
    ASSERT_TRUE(s.Send("n"));
    demo::ApplyChange(want.data(), 0);
    ASSERT_TRUE(WaitForScreen(s, want.data(), check, why)) << why;
    ASSERT_TRUE(s.Send("q"));
    EXPECT_EQ(s.WaitExit(), 0);
    EXPECT_EQ(outside_default(), "");
  }
}

// The Linux console's bell is put back to its own pitch and length when a
// program that changed them ends.
TEST(TerminalInput, LinuxConsoleBellIsPutBackAtTheEnd) {
  PtySession s;
  ASSERT_TRUE(StartDemo(s, "pattern", {{"COLORTERM", std::nullopt}, {"TERM", "linux"}})) << s.Error();
  ASSERT_TRUE(s.WaitQuiet(100));
  ASSERT_TRUE(s.Send("b"));
  ASSERT_TRUE(s.WaitUntil([&] { return s.BellCount() == 1; }));
  s.ClearOutput();
  ASSERT_TRUE(s.Send("q"));
  EXPECT_EQ(s.WaitExit(), 0);
  EXPECT_NE(s.Output().find("\x1b[10]\x1b[11]"), std::string::npos) << s.Output();
}

// ... and when a signal ends the program, or a stop holds it, after a tone.
TEST(TerminalInput, LinuxConsoleBellIsPutBackOnASignalAndAStop) {
  for (int sig : {SIGTERM, SIGUSR1, SIGALRM, SIGTSTP}) {
    SCOPED_TRACE(sig);
    PtySession s;
    ASSERT_TRUE(StartDemo(s, sig == SIGTSTP ? "jobctl" : "pattern",
                          {{"COLORTERM", std::nullopt}, {"TERM", "linux"}}))
        << s.Error();
    ASSERT_TRUE(s.WaitQuiet(100));
    ASSERT_TRUE(s.Send("b"));
    ASSERT_TRUE(s.WaitUntil([&] { return s.BellCount() == 1; }));
    ASSERT_TRUE(s.WaitForOutput("\x1b[10;440]"));
    s.ClearOutput();
    const pid_t target = sig == SIGTSTP ? OnlyChild(s.Pid()) : s.Pid();
    ASSERT_GT(target, 0);
    ASSERT_EQ(kill(target, sig), 0);
    EXPECT_TRUE(s.WaitForOutput("\x1b[10]\x1b[11]")) << s.Output();
    if (sig == SIGTSTP) {
      ASSERT_TRUE(WaitStopped(s, target));
      ASSERT_EQ(kill(target, SIGCONT), 0);
      ASSERT_TRUE(s.WaitUntil([&] { return RawMode(s.CurrentTermios()); }));
      ASSERT_TRUE(s.Send("q"));
      EXPECT_EQ(s.WaitExit(), 0);
    } else {
      EXPECT_EQ(s.WaitExit(), 128 + sig);
    }
  }
}

// ---- job control ----------------------------------------------------------------

// A shell may take the terminal back before the stopped program's handler
// has run (the whole job stops at once; the shell sees its leader stop).
// The handler then must not touch the terminal's modes from the
// background, where SIGTTOU would stop it inside the handler; after fg the
// screen comes back and keys work.
TEST(TerminalStop, StopHandledInTheBackgroundStillComesBackOnFg) {
  PtySession s;
  ASSERT_TRUE(StartDemo(s, "jobrace")) << s.Error();
  auto want = PatternBuffer();
  std::string why;
  ASSERT_TRUE(WaitForScreen(s, want.data(), kTrueColour, why)) << why;
  const pid_t job = OnlyChild(s.Pid());
  ASSERT_GT(job, 0);
  s.ClearOutput();
  ASSERT_EQ(kill(s.Pid(), SIGUSR1), 0);
  EXPECT_TRUE(s.WaitUntil([&] { return s.Output().find("\x1b[2J") != std::string::npos; }))
      << "state " << ProcState(job);
  EXPECT_TRUE(s.WaitUntil([&] { return RawMode(s.CurrentTermios()); }));
  EXPECT_TRUE(WaitForScreen(s, want.data(), kTrueColour, why)) << why;
  ASSERT_TRUE(s.Send("n"));
  demo::ApplyChange(want.data(), 0);
  EXPECT_TRUE(WaitForScreen(s, want.data(), kTrueColour, why)) << why;
  ASSERT_TRUE(s.Send("q"));
  EXPECT_EQ(s.WaitExit(), 0);
}

// A shell may also take the terminal back before the handler of a signal
// that ends the whole job has run (its leader ended first). The program
// then leaves the shell's modes and cursor place alone, but still switches
// the mouse modes off, resets the colours and shows the cursor.
TEST(TerminalEnd, ASignalHandledAfterTheShellTookTheTerminalStillUndoesTheModes) {
  PtySession s;
  ASSERT_TRUE(StartDemo(s, "jobkill")) << s.Error();
  auto want = PatternBuffer();
  std::string why;
  ASSERT_TRUE(WaitForScreen(s, want.data(), kTrueColour, why)) << why;
  ASSERT_TRUE(s.Send("h"));
  ASSERT_TRUE(s.WaitUntil([&] { return !s.CursorVisible(); }));
  ASSERT_TRUE(s.DecMode(1003));
  s.ClearOutput();
  ASSERT_EQ(kill(s.Pid(), SIGUSR1), 0);
  EXPECT_EQ(s.WaitExit(), 128 + SIGTERM);
  EXPECT_TRUE(s.CursorVisible());
  EXPECT_FALSE(s.DecMode(1003));
  EXPECT_FALSE(s.DecMode(1006));
  EXPECT_NE(s.Output().find("\x1b[0m"), std::string::npos) << s.Output();
  EXPECT_EQ(s.Output().find("\x1b[25;1H"), std::string::npos) << s.Output();
}

// ---- 80x24: the programs' screens ----------------------------------------------

std::string Trimmed(std::string t) {
  while (!t.empty() && t.back() == ' ') t.pop_back();
  return t;
}

// The launcher on 80x24 with a full grid (25 rows of entries, none blank):
// the bar's row is always in view, row 25 is left out while the bar is
// above it and row 1 while the bar is on row 25.
TEST(Terminal24Rows, TheLaunchersBarStaysInView) {
  const zebtest::TempDir home("zebrows");
  ASSERT_FALSE(home.path().empty());
  std::string head;
  BatchHeadText("D", "\\", head);
  zebtest::WriteFile(home / "L.BAT", head);
  zebtest::WriteFile(home / "ZEBSetup.set", "\\\r\nD011415040011050050050050050050150\r\n");
  std::string menu;
  for (int i = 1; i <= 75; ++i)
    menu += zebtest::MenuLine("Topic " + std::to_string(i), "SUB.ZEB") + "\r\n";
  zebtest::WriteFile(home / "Menu.ZEB", menu);
  PtySession s;
  PtyOptions o;
  o.argv = {ZEB_BIN_DIR "/zebcmd", "L.BAT"};
  o.cwd = home.path();
  o.rows = 24;
  const char* path = std::getenv("PATH");
  o.env = {{"ZEB_DRIVES", "D=" + home.path()},
           {"PATH", std::string(ZEB_BIN_DIR) + ":" + (path ? path : "/usr/bin:/bin")}};
  ASSERT_TRUE(s.Start(o)) << s.Error();
  constexpr int kBar = 0x4F, kNormal = 0x1E;
  // Bar on entry 1 (row 1): rows 1..24 shown.
  ASSERT_TRUE(s.WaitForAttr(0, 4, kBar, 15000)) << s.ScreenText();
  EXPECT_EQ(Trimmed(s.TextAt(0, 4, 20)), "Topic 1");
  EXPECT_EQ(Trimmed(s.TextAt(23, 4, 20)), "Topic 24");
  // Up: the bar on entry 75, in row 25: rows 2..25 shown.
  ASSERT_TRUE(s.Send(zebpty::key::Up));
  ASSERT_TRUE(s.WaitForAttr(23, 54, kBar, 5000)) << s.ScreenText();
  EXPECT_EQ(Trimmed(s.TextAt(23, 54, 20)), "Topic 75");
  EXPECT_EQ(Trimmed(s.TextAt(0, 4, 20)), "Topic 2");
  EXPECT_EQ(s.Attr(22, 54), kNormal);
  // Down again wraps to entry 1: row 1 back in view.
  ASSERT_TRUE(s.Send(zebpty::key::Right));
  ASSERT_TRUE(s.WaitForAttr(0, 4, kBar, 5000)) << s.ScreenText();
  EXPECT_EQ(Trimmed(s.TextAt(0, 4, 20)), "Topic 1");
  ASSERT_TRUE(s.SendEsc());
  EXPECT_EQ(s.WaitExit(15000), 0);
}

// The same grid with the window resized while the launcher runs, both
// ways: the bar's row stays in view on 24 rows, all rows show on 25.
TEST(Terminal24Rows, TheLaunchersBarStaysInViewWhenTheWindowIsResized) {
  const zebtest::TempDir home("zebrows");
  ASSERT_FALSE(home.path().empty());
  std::string head;
  BatchHeadText("D", "\\", head);
  zebtest::WriteFile(home / "L.BAT", head);
  zebtest::WriteFile(home / "ZEBSetup.set", "\\\r\nD011415040011050050050050050050150\r\n");
  std::string menu;
  for (int i = 1; i <= 75; ++i)
    menu += zebtest::MenuLine("Topic " + std::to_string(i), "SUB.ZEB") + "\r\n";
  zebtest::WriteFile(home / "Menu.ZEB", menu);
  PtySession s;
  PtyOptions o;
  o.argv = {ZEB_BIN_DIR "/zebcmd", "L.BAT"};
  o.cwd = home.path();
  const char* path = std::getenv("PATH");
  o.env = {{"ZEB_DRIVES", "D=" + home.path()},
           {"PATH", std::string(ZEB_BIN_DIR) + ":" + (path ? path : "/usr/bin:/bin")}};
  ASSERT_TRUE(s.Start(o)) << s.Error();
  constexpr int kBar = 0x4F;
  auto shows = [&](int row, int col, const std::string& topic, bool bar) {
    return Trimmed(s.TextAt(row, col, 20)) == topic && (s.Attr(row, col) == kBar) == bar;
  };
  ASSERT_TRUE(s.WaitUntil([&] { return shows(0, 4, "Topic 1", true); }, 15000)) << s.ScreenText();
  ASSERT_TRUE(s.Send(zebpty::key::Up));  // the bar on entry 75, row 25
  ASSERT_TRUE(s.WaitUntil([&] { return shows(24, 54, "Topic 75", true); })) << s.ScreenText();
  s.Resize(80, 24);
  EXPECT_TRUE(s.WaitUntil([&] {
    return shows(23, 54, "Topic 75", true) && shows(0, 4, "Topic 2", false);
  })) << s.ScreenText();
  s.Resize(80, 25);
  EXPECT_TRUE(s.WaitUntil([&] {
    return shows(24, 54, "Topic 75", true) && shows(0, 4, "Topic 1", false);
  })) << s.ScreenText();
  ASSERT_TRUE(s.Send(zebpty::key::Right));  // wraps to entry 1, row 1
  ASSERT_TRUE(s.WaitUntil([&] { return shows(0, 4, "Topic 1", true); })) << s.ScreenText();
  s.Resize(80, 24);
  EXPECT_TRUE(s.WaitUntil([&] {
    return shows(0, 4, "Topic 1", true) && shows(23, 4, "Topic 24", false) &&
           shows(23, 54, "Topic 74", false);
  })) << s.ScreenText();
  ASSERT_TRUE(s.SendEsc());
  EXPECT_EQ(s.WaitExit(15000), 0);
}

// ZEBHelp on 80x24: each page leaves out its blank row above the prompt,
// so every line of the text and every prompt is seen, none twice.
TEST(Terminal24Rows, ZebHelpShowsEveryLineAndItsPrompt) {
  const zebtest::TempDir home("zebrows");
  ASSERT_FALSE(home.path().empty());
  constexpr int kLines = 60;
  std::string text;
  for (int i = 1; i <= kLines; ++i) text += "Help line " + std::to_string(i) + "\r\n";
  zebtest::WriteFile(home / "ZEBHelp.txt", text);
  PtySession s;
  PtyOptions o;
  o.argv = {ZEB_BIN_DIR "/zebhelp"};
  o.cwd = home.path();
  o.rows = 24;
  ASSERT_TRUE(s.Start(o)) << s.Error();
  std::vector<int> seen(kLines + 1, 0);
  int pages = 0;
  for (;;) {
    ASSERT_TRUE(s.WaitUntil([&] {
      return s.FindInRow(23, "Press any key to continue.") || s.Find("Press any key to end program.");
    })) << s.ScreenText();
    ASSERT_TRUE(s.WaitQuiet(100));
    ++pages;
    for (int r = 0; r < 24; ++r) {
      const std::string row = Trimmed(s.RowText(r));
      if (row.rfind("Help line ", 0) == 0) ++seen[std::stoi(row.substr(10))];
    }
    if (s.Find("Press any key to end program.")) break;
    const std::string top = s.RowText(0);
    ASSERT_TRUE(s.Send(" "));
    ASSERT_TRUE(s.WaitUntil([&] { return s.RowText(0) != top; })) << s.ScreenText();
    ASSERT_LT(pages, 10);
  }
  for (int i = 1; i <= kLines; ++i) EXPECT_EQ(seen[i], 1) << "Help line " << i;
  ASSERT_TRUE(s.Send(" "));
  EXPECT_EQ(s.WaitExit(), 0);
}

// zebcmd writes to the terminal as a line stream and has no screen of its
// own: on 80x24, and below it, it shows no notice and its PAUSE answers to
// one key.
TEST(Terminal24Rows, ZebcmdIsALineStreamOnAnySize) {
  const zebtest::TempDir home("zebrows");
  ASSERT_FALSE(home.path().empty());
  zebtest::WriteFile(home / "P.BAT", "@echo off\r\necho before\r\npause\r\necho after\r\n");
  for (auto [cols, rows] : {std::pair{80, 24}, std::pair{60, 20}, std::pair{40, 10}}) {
    SCOPED_TRACE(std::to_string(cols) + "x" + std::to_string(rows));
    PtySession s;
    PtyOptions o;
    o.argv = {ZEB_BIN_DIR "/zebcmd", "P.BAT"};
    o.cwd = home.path();
    o.cols = cols;
    o.rows = rows;
    ASSERT_TRUE(s.Start(o)) << s.Error();
    ASSERT_TRUE(s.WaitForText("Press any key to continue . . .")) << s.ScreenText();
    EXPECT_EQ(Trimmed(s.RowText(0)), "before");
    EXPECT_EQ(s.Find("Zebrant needs a terminal"), std::nullopt) << s.ScreenText();
    ASSERT_TRUE(s.Send("x"));
    ASSERT_TRUE(s.WaitForText("after")) << s.ScreenText();
    EXPECT_EQ(s.WaitExit(), 0);
    EXPECT_EQ(zebpty::TermiosString(s.CurrentTermios()), zebpty::TermiosString(s.InitialTermios()));
  }
}

// The launcher under zebcmd, its window made too small: keys typed at the
// notice do nothing; Ctrl+C ends the launcher as an interrupt, the batch
// asks whether to end, and L.BAT is as the launcher left it.
TEST(TerminalNotice, CtrlCAtTheLaunchersNoticeEndsTheBatchOnItsAnswer) {
  const zebtest::TempDir home("zebrows");
  ASSERT_FALSE(home.path().empty());
  std::string head;
  BatchHeadText("D", "\\", head);
  zebtest::WriteFile(home / "L.BAT", head);
  zebtest::WriteFile(home / "ZEBSetup.set", "\\\r\nD011415040011050050050050050050150\r\n");
  zebtest::WriteFile(home / "Menu.ZEB", zebtest::MenuLine("Topic 1", "SUB.ZEB") + "\r\n");
  PtySession s;
  PtyOptions o;
  o.argv = {ZEB_BIN_DIR "/zebcmd", "L.BAT"};
  o.cwd = home.path();
  const char* path = std::getenv("PATH");
  o.env = {{"ZEB_DRIVES", "D=" + home.path()},
           {"PATH", std::string(ZEB_BIN_DIR) + ":" + (path ? path : "/usr/bin:/bin")}};
  ASSERT_TRUE(s.Start(o)) << s.Error();
  ASSERT_TRUE(s.WaitForText("Topic 1", 15000)) << s.ScreenText();
  s.Resize(60, 20);
  ASSERT_TRUE(s.WaitForText(kNotice)) << s.ScreenText();
  ASSERT_TRUE(s.Send("\r"));  // would run the entry under the bar
  s.Pause(200);
  ASSERT_TRUE(s.Send("\x03"));
  ASSERT_TRUE(s.WaitForText("Terminate batch job (Y/N)?")) << s.ScreenText();
  EXPECT_TRUE(s.FindInRow(0, kNotice)) << s.ScreenText();
  ASSERT_TRUE(s.Send("y"));
  EXPECT_EQ(s.WaitExit(), 0);
  EXPECT_EQ(zebtest::ReadFile(home / "L.BAT"), head);
  EXPECT_EQ(zebpty::TermiosString(s.CurrentTermios()), zebpty::TermiosString(s.InitialTermios()));
  EXPECT_FALSE(s.DecMode(1003));
  EXPECT_TRUE(s.CursorVisible());
}

// ---- zebterm --------------------------------------------------------------------

// Started, with its whole first screen read in: the frame is written top
// to bottom and reaches the test in several reads, so the title alone does
// not mean the rows below it are there yet; the bottom row is written last.
bool StartZebterm(PtySession& s) {
  PtyOptions o;
  o.argv = {kZebterm};
  if (!s.Start(o)) return false;
  return s.WaitForText("Zebrant terminal check") &&
         s.WaitForRowText(24, "Esc twice in a row ends.");
}

TEST(Zebterm, ShowsTheCharacterSetAndTheColours) {
  PtySession s;
  ASSERT_TRUE(StartZebterm(s)) << s.Error();
  // Row 3 + high digit, column 5 + 2 * low digit (0-based).
  for (int c : {0x01, 0x41, 0x7F, 0xB3, 0xC9, 0xDB, 0xE0, 0xFE}) {
    const std::string glyph = Cp437Glyph(static_cast<uint8_t>(c), true);
    EXPECT_EQ(s.CellText(3 + c / 16, 5 + 2 * (c % 16)), glyph) << c;
  }
  // Foreground f on background b: row 3 + f, column 57 + 3 * b.
  for (int f = 0; f < 16; ++f) {
    for (int b = 0; b < 8; ++b) {
      EXPECT_EQ(s.CellText(3 + f, 57 + 3 * b), "A");
      EXPECT_EQ(s.Attr(3 + f, 57 + 3 * b), b * 16 + f) << f << " on " << b;
    }
  }
  EXPECT_TRUE(s.Find("14 Yellow").has_value());
  EXPECT_TRUE(s.Find("6 Brown").has_value());
  EXPECT_TRUE(s.Find("Video mode 3 (colour), mouse driver present").has_value()) << s.ScreenText();
}

TEST(Zebterm, ShowsKeystrokesAsTheProgramsGetThem) {
  PtySession s;
  ASSERT_TRUE(StartZebterm(s)) << s.Error();
  struct {
    std::string bytes;
    const char* shown;
  } cases[] = {
      {"A", "Key:   character 65 (41h)"},
      {"\x03", "Key:   character 3 (03h)"},  // Ctrl+C is a key, not a signal
      {zebpty::key::F(1), "Key:   0, scan code 3Bh (59)"},
      {zebpty::key::Up, "Key:   0, scan code 48h (72)"},
      {zebpty::key::Alt("x"), "Key:   0, scan code 2Dh (45)"},
      {"\r", "Key:   character 13 (0Dh)"},
  };
  for (const auto& c : cases) {
    ASSERT_TRUE(s.Send(c.bytes));
    EXPECT_TRUE(s.WaitForRowText(21, c.shown)) << c.shown << "\n" << s.ScreenText();
  }
  ASSERT_TRUE(s.SendEsc());
  EXPECT_TRUE(s.WaitForRowText(21, "Key:   character 27 (1Bh)")) << s.ScreenText();
  EXPECT_TRUE(s.Running());
  ASSERT_TRUE(s.Send("B"));  // an Esc, another key, an Esc: not the end
  ASSERT_TRUE(s.SendEsc());
  EXPECT_TRUE(s.WaitForRowText(21, "Key:   character 27 (1Bh)"));
  s.Pause(100);
  EXPECT_TRUE(s.Running());
  ASSERT_TRUE(s.SendEsc());
  EXPECT_EQ(s.WaitExit(), 0);
  ExpectTerminalRestored(s);
}

TEST(Zebterm, TwoQuickEscEndIt) {
  PtySession s;
  ASSERT_TRUE(StartZebterm(s)) << s.Error();
  ASSERT_TRUE(s.Send("\x1b\x1b"));
  EXPECT_EQ(s.WaitExit(), 0);
  ExpectTerminalRestored(s);
}

TEST(Zebterm, ShowsTheMouseDriversButtonsAndCell) {
  PtySession s;
  ASSERT_TRUE(StartZebterm(s)) << s.Error();
  // The driver starts at the centre (320, 100); the first report only
  // tells it the real cell, the next ones move it by 25 points a column and
  // 40 a row.
  ASSERT_TRUE(s.MouseMove(10, 30));
  ASSERT_TRUE(s.MouseMove(12, 35));
  EXPECT_TRUE(s.WaitForRowText(22, "Mouse: buttons 0 (none), cell 55,22 (x 445, y 180)"))
      << s.ScreenText();
  ASSERT_TRUE(s.MousePress(12, 35, 0));
  EXPECT_TRUE(s.WaitForRowText(22, "Mouse: buttons 1 (left), cell 55,22")) << s.ScreenText();
  ASSERT_TRUE(s.MouseRelease(12, 35, 0));
  ASSERT_TRUE(s.MousePress(12, 35, 2));
  EXPECT_TRUE(s.WaitForRowText(22, "Mouse: buttons 2 (right), cell 55,22")) << s.ScreenText();
  ASSERT_TRUE(s.MouseRelease(12, 35, 2));
  EXPECT_TRUE(s.WaitForRowText(22, "Mouse: buttons 0 (none)")) << s.ScreenText();
  ASSERT_TRUE(s.SendEsc());
  ASSERT_TRUE(s.SendEsc());
  EXPECT_EQ(s.WaitExit(), 0);
}

}  // namespace
