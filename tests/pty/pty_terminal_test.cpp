// The terminal backend end to end: real programs in a pty, the screen read
// back through the terminal emulator and compared with the cell buffer.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include "harness/pty.h"
#include "platform/cp437.h"
#include "programs/demo_pattern.h"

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

// Monochrome: black on black shows nothing.
bool MonoHidden(uint8_t attr) { return (attr & 0x07) == 0 && (attr & 0x70) == 0; }

// Monochrome: default colours; 70h reverse, foreground 1 underline, black
// on black blank, intensity bold.
std::string MonoCheck(const Cell& c, uint8_t attr) {
  const int fg = attr & 15, f = fg & 7, bg = (attr >> 4) & 7;
  const bool reverse = bg == 7 && f == 0;
  const bool hidden = MonoHidden(attr);
  const bool underline = !reverse && !hidden && f == 1;
  const bool bold = !hidden && (fg & 8);
  const bool blink = !hidden && (attr & 0x80);
  if (!c.fg.IsDefault() || !c.bg.IsDefault() || c.reverse != reverse ||
      c.underline != underline || c.bold != bold || c.blink != blink)
    return "want attr " + std::to_string(attr) + ", got " + Describe(c);
  if (hidden && c.text != " ") return "hidden cell shows " + c.text;
  return {};
}

// Cells that differ from the expected buffer, as text (first few).
int Mismatches(const PtySession& s, const uint8_t* vram, const CellCheck& check,
               std::string* why = nullptr, bool mono = false, bool utf8 = true) {
  int bad = 0;
  for (int row = 0; row < kScreenRows; ++row) {
    for (int col = 0; col < kScreenCols; ++col) {
      const int i = row * kScreenCols + col;
      const Cell c = s.CellAt(row, col);
      std::string want =
          mono && MonoHidden(vram[i * 2 + 1]) ? " " : Cp437Glyph(vram[i * 2], utf8);
      std::string err;
      if (c.text != want && !(want == " " && c.text.empty()))
        err = "glyph '" + c.text + "' instead of '" + want + "'";
      else
        err = check(c, vram[i * 2 + 1]);
      if (!err.empty()) {
        if (why && bad < 5)
          *why += "(" + std::to_string(row) + "," + std::to_string(col) + "): " + err + "\n";
        ++bad;
      }
    }
  }
  return bad;
}

bool WaitForScreen(PtySession& s, const uint8_t* vram, const CellCheck& check,
                   std::string& why, bool mono = false, bool utf8 = true) {
  if (s.WaitUntil([&] { return Mismatches(s, vram, check, nullptr, mono, utf8) == 0; }, 5000))
    return true;
  why.clear();
  Mismatches(s, vram, check, &why, mono, utf8);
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
        ModeCase{"MonoVt220", {{"COLORTERM", std::nullopt}, {"TERM", "vt220"}}, MonoCheck, true},
        ModeCase{"MonoNoColor", {{"NO_COLOR", "1"}}, MonoCheck, true},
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

const char kNotice[] = "Zebrant needs a terminal of 80 x 25; this one is 60 x 20.";

bool OnlyTheNotice(const PtySession& s) {
  std::string first = s.RowText(0);
  if (first != kNotice + std::string(s.Cols() - std::string(kNotice).size(), ' ')) return false;
  for (int r = 1; r < s.Rows(); ++r)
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
  // A change made while the terminal is small shows when it grows.
  ASSERT_TRUE(s.Send("n"));
  demo::ApplyChange(want.data(), 0);
  s.Pause(100);
  EXPECT_TRUE(OnlyTheNotice(s)) << s.ScreenText();

  s.Resize(80, 25);
  EXPECT_TRUE(WaitForScreen(s, want.data(), kTrueColour, why)) << why;
  EXPECT_EQ(s.Cursor(), (zebpty::CursorPos{demo::kCursorY, demo::kCursorX}));

  // Larger than needed: the screen stays at the top left.
  s.Resize(100, 30);
  s.Pause(200);
  EXPECT_TRUE(WaitForScreen(s, want.data(), kTrueColour, why)) << why;
  EXPECT_EQ(s.TextAt(27, 0, 100), std::string(100, ' '));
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

TEST(TerminalEnd, NormalEndRestoresModesAndKeepsScreenCursorAndColours) {
  PtySession s;
  PtyOptions o;
  // What the shell prints next must appear at the program's cursor, in the
  // colours the program set last.
  o.argv = {"/bin/sh", "-c", "\"$0\" pattern; printf NEXT", kDemo};
  ASSERT_TRUE(s.Start(o)) << s.Error();
  auto want = PatternBuffer();
  std::string why;
  ASSERT_TRUE(WaitForScreen(s, want.data(), kTrueColour, why)) << why;
  ASSERT_TRUE(s.Send("q"));
  EXPECT_EQ(s.WaitExit(), 0);
  ExpectTerminalRestored(s);
  EXPECT_EQ(s.TextAt(demo::kEndY, demo::kEndX, 4), "NEXT");
  for (int i = 0; i < 4; ++i) EXPECT_EQ(s.Attr(demo::kEndY, demo::kEndX + i), demo::kEndAttr);
  // The rest of the screen stays as the program left it.
  EXPECT_EQ(s.CellText(0, 0), Cp437Glyph(want[0], true));
  EXPECT_EQ(s.Attr(24, 79), want[(demo::kCells - 1) * 2 + 1]);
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
                                           SignalCase{"Abort", 0, 128 + SIGABRT}),
                         [](const auto& info) { return std::string(info.param.name); });

// ---- stop and continue ------------------------------------------------------

char ProcState(pid_t pid) {
  std::ifstream f("/proc/" + std::to_string(pid) + "/stat");
  std::string all((std::istreambuf_iterator<char>(f)), std::istreambuf_iterator<char>());
  size_t p = all.rfind(')');
  return p == std::string::npos || p + 2 >= all.size() ? '?' : all[p + 2];
}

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
  ASSERT_TRUE(s.WaitUntil([&] { return ProcState(job) == 'T'; })) << ProcState(job);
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
                      InfoCase{"Dumb", {{"TERM", "dumb"}}, "mode 7 vga no mouse no"}),
    [](const auto& info) { return std::string(info.param.name); });

// ---- zebterm --------------------------------------------------------------------

bool StartZebterm(PtySession& s) {
  PtyOptions o;
  o.argv = {kZebterm};
  if (!s.Start(o)) return false;
  return s.WaitForText("Zebrant terminal check");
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
  // tells it the real cell, the next ones move it by eight points a cell.
  ASSERT_TRUE(s.MouseMove(10, 30));
  ASSERT_TRUE(s.MouseMove(12, 35));
  EXPECT_TRUE(s.WaitForRowText(22, "Mouse: buttons 0 (none), cell 45,14 (x 360, y 116)"))
      << s.ScreenText();
  ASSERT_TRUE(s.MousePress(12, 35, 0));
  EXPECT_TRUE(s.WaitForRowText(22, "Mouse: buttons 1 (left), cell 45,14")) << s.ScreenText();
  ASSERT_TRUE(s.MouseRelease(12, 35, 0));
  ASSERT_TRUE(s.MousePress(12, 35, 2));
  EXPECT_TRUE(s.WaitForRowText(22, "Mouse: buttons 2 (right), cell 45,14")) << s.ScreenText();
  ASSERT_TRUE(s.MouseRelease(12, 35, 2));
  EXPECT_TRUE(s.WaitForRowText(22, "Mouse: buttons 0 (none)")) << s.ScreenText();
  ASSERT_TRUE(s.SendEsc());
  ASSERT_TRUE(s.SendEsc());
  EXPECT_EQ(s.WaitExit(), 0);
}

}  // namespace
