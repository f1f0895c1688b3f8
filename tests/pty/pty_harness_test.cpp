// Tests of the pseudo-terminal harness itself, with real programs (/bin/sh,
// printf, stty) in the pty.
#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <string>

#include "harness/pty.h"

using zebpty::Cell;
using zebpty::CursorPos;
using zebpty::PtyOptions;
using zebpty::PtySession;

namespace {

// Runs `sh -c 'printf %s "$1"' sh BYTES`: the bytes reach the terminal as
// they are (apart from the tty's LF -> CR LF).
PtyOptions Print(const std::string& bytes) {
  PtyOptions o;
  // The bytes travel as $1, with the second "sh" as $0, so the shell does not parse them, and the
  // '%s' format keeps printf from acting on a % or a backslash in them. A NUL cannot be passed
  // this way, since it ends an argument.
  o.argv = {"/bin/sh", "-c", "printf '%s' \"$1\"", "sh", bytes};
  return o;
}

PtyOptions Shell(const std::string& script) {
  PtyOptions o;
  o.argv = {"/bin/sh", "-c", script};
  return o;
}

// Starts, waits for the end and checks that the program ended well.
void RunToEnd(PtySession& s, const PtyOptions& o) {
  // A failed ASSERT returns from this helper only; the calling test goes on to its own checks.
  ASSERT_TRUE(s.Start(o)) << s.Error();
  ASSERT_EQ(s.WaitExit(5000), 0) << s.ScreenText();
}

TEST(PtyHarness, PaletteAndBitSwap) {
  // PC 1 blue is ANSI 4, PC 6 brown is ANSI 3, PC 14 yellow is ANSI 11.
  const int pc_of_ansi[16] = {0, 4, 2, 6, 1, 5, 3, 7, 8, 12, 10, 14, 9, 13, 11, 15};
  // The two numberings swap bit 0 and bit 2 and keep bit 3, the bright bit: ANSI 3 (011) is PC 6
  // (110), and ANSI 11 (1011) is PC 14 (1110). The swap undoes itself, so both directions are
  // checked from one table.
  for (int a = 0; a < 16; a++) {
    EXPECT_EQ(zebpty::AnsiToPc(a), pc_of_ansi[a]) << "ansi " << a;
    EXPECT_EQ(zebpty::PcToAnsi(pc_of_ansi[a]), a) << "ansi " << a;
  }
  EXPECT_EQ(zebpty::kVgaRgb[6], 0xAA5500u);
  EXPECT_EQ(zebpty::kVgaRgb[9], 0x5555FFu);
  for (int pc = 0; pc < 16; pc++) {
    zebpty::Color c;
    c.kind = zebpty::Color::Kind::Rgb;
    // The casts keep the low eight bits: 0xAA5500 gives AA, then 55 out of AA55, then 00.
    c.r = uint8_t(zebpty::kVgaRgb[pc] >> 16);
    c.g = uint8_t(zebpty::kVgaRgb[pc] >> 8);
    c.b = uint8_t(zebpty::kVgaRgb[pc]);
    EXPECT_EQ(zebpty::PcColor(c, true), pc);
    c.b ^= 1;  // one step off the palette is no PC colour
    EXPECT_EQ(zebpty::PcColor(c, true), -1);
  }
}

TEST(PtyHarness, KeySequences) {
  // A modifier is sent as 1 plus its bits: Shift 2, Alt 3, Ctrl 5, Shift with Ctrl 6. The mouse
  // helpers take a 0-based row and then column, but the report is 1-based with the column first,
  // so row 24, column 79 becomes 80;25. The X10 form adds 32 to each value: button 0 is a space,
  // column 3 is '$' (36) and row 2 is '#' (35).
  struct Case {
    std::string got, want;
  } cases[] = {
      {zebpty::key::F(1), "\x1bOP"},
      {zebpty::key::F(4), "\x1bOS"},
      {zebpty::key::F(5), "\x1b[15~"},
      {zebpty::key::F(10), "\x1b[21~"},
      {zebpty::key::F(12), "\x1b[24~"},
      {zebpty::key::F(1, zebpty::key::ModShift), "\x1b[1;2P"},
      {zebpty::key::F(10, zebpty::key::ModCtrl), "\x1b[21;5~"},
      {zebpty::key::Seq(zebpty::key::Named::Up), "\x1b[A"},
      {zebpty::key::Seq(zebpty::key::Named::Left, zebpty::key::ModCtrl), "\x1b[1;5D"},
      {zebpty::key::Seq(zebpty::key::Named::PgDn, zebpty::key::ModAlt), "\x1b[6;3~"},
      {zebpty::key::Seq(zebpty::key::Named::Home, zebpty::key::ModShift | zebpty::key::ModCtrl),
       "\x1b[1;6H"},
      {zebpty::key::Ctrl('c'), "\x03"},
      {zebpty::key::Ctrl('Z'), "\x1a"},
      {zebpty::key::Alt("x"), "\x1bx"},
      {PtySession::SgrMouse(0, 0, 0, true), "\x1b[<0;1;1M"},
      {PtySession::SgrMouse(2, 24, 79, false), "\x1b[<2;80;25m"},
      {PtySession::SgrMouse(35, 4, 9, true), "\x1b[<35;10;5M"},
      {PtySession::X10Mouse(0, 2, 3), "\x1b[M $#"},
  };
  for (auto& c : cases) EXPECT_EQ(c.got, c.want);
}

TEST(PtyHarness, TextBoxCharactersAndCursorMoves) {
  PtySession s;
  // A box drawn with cursor positioning, UTF-8 box characters, a line end.
  RunToEnd(s, Print("\x1b[2J\x1b[3;5H\u2554\u2550\u2557\x1b[4;5H\u2551A\u2551"
                    "\x1b[5;5H\u255a\u2550\u255d\x1b[10;1Hline one\nline two\x1b[20;70H"));
  // Escape sequences count from 1 and the harness from 0, so what was drawn at 3;5 is read at (2,
  // 4).
  EXPECT_EQ(s.CellText(2, 4), "\u2554");
  EXPECT_EQ(s.CellText(2, 5), "\u2550");
  EXPECT_EQ(s.CellText(3, 5), "A");
  EXPECT_EQ(s.TextAt(4, 4, 3), "\u255a\u2550\u255d");
  EXPECT_EQ(s.RowText(3).substr(0, 4), "    ");
  // A row reads back at full width, with spaces in the cells that were not written.
  EXPECT_EQ(s.RowText(9).size(), 80u);
  EXPECT_EQ(s.RowText(9).substr(0, 9), "line one ");
  EXPECT_EQ(s.TextAt(10, 0, 8), "line two");  // the tty made LF into CR LF
  EXPECT_EQ(s.Find("A"), (CursorPos{3, 5}));
  // Columns are counted in cells, not bytes: the corner before this character takes three bytes in
  // UTF-8 but one cell, so the answer is 5 and not 7.
  EXPECT_EQ(s.FindInRow(4, "\u2550"), 5);
  EXPECT_EQ(s.Find("\u2550\u255d"), (CursorPos{4, 5}));
  EXPECT_FALSE(s.Find("line three").has_value());
  EXPECT_EQ(s.Cursor(), (CursorPos{19, 69}));
  EXPECT_TRUE(s.CursorVisible());
}

TEST(PtyHarness, CharactersSplitAcrossWritesReadWhole) {
  PtySession s;
  // z, then U+0192 and U+2500 with a pause inside each character: the
  // terminal sees the bytes in separate reads.
  RunToEnd(s, Shell("printf 'z\\306'; sleep 0.1; printf '\\222\\342'; sleep 0.1; "
                    "printf '\\224\\200X'"));
  // The pauses cut C6|92 and E2|94 80, so the decoder has to keep an unfinished character from one
  // read to the next. Both characters then take one cell each.
  EXPECT_EQ(s.TextAt(0, 0, 4), "z\u0192\u2500X");
}

// One coloured "X" at the top-left per case; its colours read back.
TEST(PtyHarness, ColoursMapToPcAttributes) {
  // The expected attribute is the background times 16 plus the foreground: 6 on 1 is 0x16. Bit 7
  // serves both blink and a bright background, so blinking 7 on 4 is 0x47 + 0x80 = 0xC7, and
  // steady 14 on 8 is 0x8E. One colour off the palette makes the whole attribute -1, even when the
  // other one is known.
  struct Case {
    const char* name;
    std::string sgr;
    int fg, bg, attr;
    bool fg_rgb;
  } cases[] = {
      {"truecolor brown on blue", "\x1b[38;2;170;85;0;48;2;0;0;170m", 6, 1, 0x16, true},
      {"truecolor white on red", "\x1b[38;2;255;255;255m\x1b[48;2;170;0;0m", 15, 4, 0x4F, true},
      {"truecolor light blue on cyan", "\x1b[38;2;85;85;255;48;2;0;170;170m", 9, 3, 0x39, true},
      {"ansi red on blue", "\x1b[31;44m", 4, 1, 0x14, false},
      {"ansi brown (3) on cyan", "\x1b[33;46m", 6, 3, 0x36, false},
      {"bright yellow on dark grey", "\x1b[93;100m", 14, 8, 0x8E, false},
      {"bright blue on bright red", "\x1b[94;101m", 9, 12, 0xC9, false},
      {"256 cube brown on grey", "\x1b[38;5;130;48;5;145m", 6, 7, 0x76, false},
      {"blink white on red", "\x1b[5;37;41m", 7, 4, 0xC7, false},
      {"defaults", "\x1b[0m", 7, 0, 0x07, false},
      {"off-palette truecolor", "\x1b[38;2;1;2;3;44m", -1, 1, -1, true},
  };
  for (auto& c : cases) {
    SCOPED_TRACE(c.name);
    PtySession s;
    RunToEnd(s, Print("\x1b[H" + c.sgr + "X\x1b[0mY"));
    Cell x = s.CellAt(0, 0);
    EXPECT_EQ(x.text, "X");
    EXPECT_EQ(x.PcFg(), c.fg);
    EXPECT_EQ(x.PcBg(), c.bg);
    EXPECT_EQ(x.PcAttr(), c.attr);
    EXPECT_EQ(s.Attr(0, 0), c.attr);
    // Only the 38;2 form counts as RGB here; a 256-colour index such as 130 does not, though it
    // still maps to a PC colour.
    EXPECT_EQ(x.fg.IsRgb(), c.fg_rgb);
    // The cell after the reset is in the terminal's own colours.
    EXPECT_TRUE(s.CellAt(0, 1).fg.IsDefault());
    EXPECT_EQ(s.Attr(0, 1), 0x07);
  }
}

TEST(PtyHarness, ExactRgbAndStyles) {
  PtySession s;
  // Each style after the first letter starts with 0, a reset, so no letter inherits the colour or
  // style of the one before it.
  RunToEnd(s, Print("\x1b[H\x1b[38;2;170;85;0mB\x1b[0;1mb\x1b[0;4mu\x1b[0;7mr\x1b[0;5mk\x1b[0m."));
  EXPECT_EQ(s.CellAt(0, 0).fg.Rgb(), 0xAA5500u);
  struct Style {
    int col;
    bool bold, underline, reverse, blink;
  } styles[] = {{1, true, false, false, false},
                {2, false, true, false, false},
                {3, false, false, true, false},
                {4, false, false, false, true},
                {5, false, false, false, false}};
  for (auto& st : styles) {
    Cell c = s.CellAt(0, st.col);
    EXPECT_EQ(c.bold, st.bold) << st.col;
    EXPECT_EQ(c.underline, st.underline) << st.col;
    EXPECT_EQ(c.reverse, st.reverse) << st.col;
    EXPECT_EQ(c.blink, st.blink) << st.col;
  }
  EXPECT_EQ(s.RowAttrs(0)[4], 0x87);  // blink bit over the default colours
}

TEST(PtyHarness, ExitStatus) {
  // A program ended by a signal reports 128 plus the signal number, as a shell does, so SIGTERM
  // (15) gives 143.
  struct Case {
    const char* script;
    int status;
  } cases[] = {{"exit 0", 0}, {"exit 7", 7}, {"exit 255", 255}, {"kill -TERM $$", 128 + 15}};
  for (auto& c : cases) {
    PtySession s;
    ASSERT_TRUE(s.Start(Shell(c.script))) << s.Error();
    EXPECT_EQ(s.WaitExit(5000), c.status) << c.script;
    EXPECT_FALSE(s.Running());
  }
}

TEST(PtyHarness, StartFailures) {
  PtySession a;
  // A program that cannot be executed makes Start itself fail, with the failing call named in
  // Error(), instead of showing up later as an exit status.
  EXPECT_FALSE(a.Start({"/nonexistent/program"}));
  EXPECT_NE(a.Error().find("execve"), std::string::npos) << a.Error();
  PtySession b;
  EXPECT_FALSE(b.Start({"no-such-program-here"}));
  PtySession c;
  // The program is a real one here, so the directory is what makes the start fail.
  EXPECT_FALSE(c.Start({"/bin/true"}, "/nonexistent/dir"));
  EXPECT_NE(c.Error().find("chdir"), std::string::npos) << c.Error();
  // The same session starts after a failed start.
  ASSERT_TRUE(c.Start({"/bin/sh", "-c", "printf again; exit 4"})) << c.Error();
  EXPECT_EQ(c.WaitExit(5000), 4);
  EXPECT_EQ(c.TextAt(0, 0, 5), "again");
}

TEST(PtyHarness, EnvironmentAndDirectory) {
  PtySession s;
  // Set in the test's own environment to show that the child does not inherit it: the script
  // prints "none" only if the variable is unset.
  ASSERT_EQ(setenv("ZEB_LEAK_CHECK", "from-the-test-shell", 1), 0);
  RunToEnd(s, Shell("printf '[%s|%s|%s|%s|%s]' \"$TERM\" \"${COLORTERM-unset}\" \"$LANG\" "
                    "\"${ZEB_LEAK_CHECK-none}\" \"$(pwd)\""));
  unsetenv("ZEB_LEAK_CHECK");
  // The pattern stops before the directory, which this test leaves open for a session started
  // without one.
  EXPECT_TRUE(s.Find("[xterm-256color|truecolor|C.UTF-8|none|")) << s.ScreenText();

  PtySession t;
  ASSERT_TRUE(t.Start({"/bin/sh", "-c",
                       "printf '[%s|%s|%s|%s]' \"$TERM\" \"${COLORTERM-unset}\" \"$EXTRA\" "
                       "\"$(pwd)\""},
                      "/usr", {{"TERM", "vt100"}, {"COLORTERM", std::nullopt}, {"EXTRA", "x y"}}))
      << t.Error();
  ASSERT_EQ(t.WaitExit(5000), 0);
  // A nullopt value removes the variable: ${COLORTERM-unset}, without a colon, gives "unset" only
  // for a missing variable and not for an empty one.
  EXPECT_TRUE(t.Find("[vt100|unset|x y|/usr]")) << t.ScreenText();
}

TEST(PtyHarness, SlaveIsTheControllingTerminal) {
  PtySession s;
  // /dev/tty opens only on a controlling terminal; the child leads its session.
  RunToEnd(s, Shell("echo via-tty > /dev/tty && ps -o sid= -p $$ | tr -d ' ' && echo $$"));
  EXPECT_TRUE(s.WaitForText("via-tty", 100));
  // A session leader's session id equals its process id, so the sid from ps on row 1 and $$ on row
  // 2 must both match the pid the harness holds.
  const std::string pid = std::to_string(s.Pid());
  EXPECT_EQ(s.TextAt(1, 0, int(pid.size())), pid) << s.ScreenText();
  EXPECT_EQ(s.TextAt(2, 0, int(pid.size())), pid) << s.ScreenText();
}

TEST(PtyHarness, TypedInputReachesTheProgram) {
  PtySession s;
  ASSERT_TRUE(s.Start(Shell("read line; echo \"got:$line\"; read two; exit 3"))) << s.Error();
  ASSERT_TRUE(s.Send("hello"));
  ASSERT_TRUE(s.Send(zebpty::key::Enter));
  // Row 0 holds the echoed input and its line end, so the answer comes on row 1. The second read
  // keeps the program alive while the screen is checked.
  EXPECT_TRUE(s.WaitForRowText(1, "got:hello")) << s.ScreenText();
  EXPECT_EQ(s.TextAt(0, 0, 5), "hello");  // the tty echoed it
  ASSERT_TRUE(s.Send("\r"));
  EXPECT_EQ(s.WaitExit(5000), 3);
}

// What the harness types reaches a raw-mode program byte for byte, NUL and
// escape sequences included.
TEST(PtyHarness, RawBytesReachTheProgramUnchanged) {
  struct Case {
    std::string bytes, hex;
  } cases[] = {
      {zebpty::key::Ctrl('@') + "a\r", "00 61 0d"},
      {zebpty::key::F(10), "1b 5b 32 31 7e"},
      {PtySession::SgrMouse(0, 4, 9, true), "1b 5b 3c 30 3b 31 30 3b 35 4d"},
      {"\xc3\xa9\x7f", "c3 a9 7f"},
  };
  for (auto& c : cases) {
    PtySession s;
    // In raw mode no key means end of input, so dd has to be told exactly how many bytes to read.
    const std::string n = std::to_string(c.bytes.size());
    ASSERT_TRUE(s.Start(Shell("stty raw -echo; echo ready; r=$(dd bs=1 count=" + n +
                              " 2>/dev/null | od -An -tx1); stty sane; echo \"[$r]\"")))
        << s.Error();
    // "ready" is printed after stty, so the bytes are sent only once raw mode is on. Sent earlier,
    // they would meet the tty's line editing, where CR becomes LF and 7f erases.
    ASSERT_TRUE(s.WaitForText("ready"));
    ASSERT_TRUE(s.Send(c.bytes));
    EXPECT_EQ(s.WaitExit(5000), 0);
    // od puts a space before each byte, hence "[ ", and $(...) drops its final line end, so "]"
    // follows the last byte directly.
    EXPECT_TRUE(s.Find("[ " + c.hex + "]")) << c.hex << "\n" << s.ScreenText();
  }
}

TEST(PtyHarness, HangUpSendsSighup) {
  PtySession s;
  ASSERT_TRUE(s.Start(Shell("trap 'exit 9' HUP; printf up; while :; do sleep 1; done")))
      << s.Error();
  // The trap is set before "up" is printed; a hang-up sent earlier could end the shell with 128 +
  // 1 instead of 9.
  ASSERT_TRUE(s.WaitForText("up"));
  s.HangUp();
  EXPECT_EQ(s.WaitExit(5000), 9);
  EXPECT_EQ(s.CellText(0, 0), "u");  // the screen stays readable
}

TEST(PtyHarness, SanitizerReportsAreNoticed) {
  PtySession s;
  RunToEnd(s, Shell("echo 'x.cpp:1:2: runtime error: shown by the harness test'"));
  // The report is recognised by its text in the output; the program itself exits with 0.
  EXPECT_TRUE(s.SanitizerReported());
  PtySession t;
  RunToEnd(t, Shell("echo fine"));
  EXPECT_FALSE(t.SanitizerReported());
}

TEST(PtyHarness, ResizeIsSeenByTheProgram) {
  PtySession s;
  ASSERT_TRUE(s.Start(Shell("trap 'echo winch' WINCH; stty size; read a; stty size; read b")))
      << s.Error();
  // The first size must be on the screen before the resize, or both stty calls could print the new
  // one.
  ASSERT_TRUE(s.WaitForRowText(0, "25 80")) << s.ScreenText();
  // Resize takes columns and then rows, while stty size prints rows first: "30 100".
  s.Resize(100, 30);
  EXPECT_EQ(s.Rows(), 30);
  EXPECT_EQ(s.Cols(), 100);
  ASSERT_TRUE(s.Send("\r"));
  EXPECT_TRUE(s.WaitForText("30 100")) << s.ScreenText();
  EXPECT_TRUE(s.WaitForText("winch")) << s.ScreenText();
  ASSERT_TRUE(s.Send("\r"));
  EXPECT_EQ(s.WaitExit(5000), 0);
  EXPECT_EQ(s.RowText(0).size(), 100u);
}

TEST(PtyHarness, TerminalRepliesToCursorPositionRequest) {
  PtySession s;
  // The program asks where the cursor is and prints the reply in hex.
  RunToEnd(s, Shell("stty raw -echo; printf '\\033[3;5H\\033[6n'; "
                    "r=$(dd bs=1 count=6 2>/dev/null); stty sane; "
                    "printf '\\033[10;1H'; printf '%s' \"$r\" | od -An -tx1"));
  // The reply ESC [ 3 ; 5 R is the six bytes dd reads. It has no line end, so without raw mode the
  // tty would hold it back. The output was moved to row 10, which is row 9 here.
  EXPECT_TRUE(s.FindInRow(9, "1b 5b 33 3b 35 52")) << s.ScreenText();
}

TEST(PtyHarness, ModesCursorAndBytes) {
  PtySession s;
  ASSERT_TRUE(s.Start(Shell("printf '\\033[?1003h\\033[?1006h\\033[?25l'; read a; "
                            "printf '\\033[?1003l\\033[?25h'; read b")))
      << s.Error();
  // This is the last of the three sequences, so once it has arrived the two mouse modes before it
  // have been handled too.
  ASSERT_TRUE(s.WaitForOutput("\x1b[?25l"));
  EXPECT_TRUE(s.MouseSgr());
  EXPECT_TRUE(s.MouseAnyMotion());
  EXPECT_FALSE(s.CursorVisible());
  EXPECT_FALSE(s.DecMode(25));
  EXPECT_FALSE(s.DecMode(1000));
  ASSERT_TRUE(s.Send("\r"));
  ASSERT_TRUE(s.WaitUntil([&] { return !s.MouseAnyMotion(); }));
  // The script switched off 1003 but not 1006, so the SGR format stays on.
  EXPECT_TRUE(s.MouseSgr());
  EXPECT_TRUE(s.CursorVisible());
  EXPECT_TRUE(s.DecModeEverSet(1003));
  EXPECT_FALSE(s.AltScreenEverUsed());
  ASSERT_TRUE(s.Send("\r"));
  EXPECT_EQ(s.WaitExit(5000), 0);

  // The byte counter counts what the program wrote (the tty adds a CR per LF).
  PtySession b;
  RunToEnd(b, Print(std::string(5000, 'x') + "\x1b[H\x07\n"));
  // 5000 letters, 3 bytes of ESC [ H, 1 bell, and 2 for the line end, which the tty sends as CR
  // LF: 5006.
  EXPECT_EQ(b.BytesReceived(), 5000u + 3 + 1 + 2);
  EXPECT_EQ(b.Output().size(), b.BytesReceived());
  EXPECT_EQ(b.BellCount(), 1);
  b.ResetBytesReceived();
  EXPECT_EQ(b.BytesReceived(), 0u);
}

TEST(PtyHarness, TermiosBeforeAndAfter) {
  struct Case {
    const char* script;
    bool changed;
  } cases[] = {{"stty -echo raw; true", true},
               {"stty -echo; stty echo", false},
               {"stty raw -echo; stty sane", true}};  // sane is not the pty's default
  for (auto& c : cases) {
    PtySession s;
    ASSERT_TRUE(s.Start(Shell(c.script))) << s.Error();
    // The script may already have changed the terminal by now, so InitialTermios must be a copy
    // from before the program ran; ICANON is expected even where the script goes raw.
    const std::string before = zebpty::TermiosString(s.InitialTermios());
    EXPECT_TRUE(s.InitialTermios().c_lflag & ICANON);
    EXPECT_TRUE(s.InitialTermios().c_iflag & IUTF8);
    ASSERT_EQ(s.WaitExit(5000), 0);
    const std::string after = zebpty::TermiosString(s.CurrentTermios());
    EXPECT_EQ(before != after, c.changed) << c.script << "\n" << before << "\n" << after;
  }
  PtySession r;
  RunToEnd(r, Shell("stty raw -echo"));
  EXPECT_FALSE(r.CurrentTermios().c_lflag & ICANON);
  EXPECT_FALSE(r.CurrentTermios().c_lflag & ECHO);
}

TEST(PtyHarness, WaitsAreBoundedAndDoNotSpin) {
  PtySession s;
  ASSERT_TRUE(s.Start(Shell("printf ready; sleep 30"))) << s.Error();
  ASSERT_TRUE(s.WaitForText("ready"));
  // clock() counts the CPU time of this process and steady_clock the time that passes. With 800 ms
  // of waiting, less than 80 ms of CPU may be used.
  const clock_t cpu0 = clock();
  const auto t0 = std::chrono::steady_clock::now();
  EXPECT_FALSE(s.WaitForText("never", 300));
  EXPECT_TRUE(s.WaitQuiet(200, 2000));
  EXPECT_EQ(s.WaitExit(300), -1);
  const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(
                      std::chrono::steady_clock::now() - t0)
                      .count();
  // The three waits last 300 + 200 + 300 = 800 ms, less 50 ms of tolerance. The quiet time must
  // therefore count from the call, though the program was silent before it.
  EXPECT_GE(ms, 750);
  EXPECT_LT(ms, 3000);
  // Less than a tenth of the waiting time on the CPU: the waits block.
  EXPECT_LT(double(clock() - cpu0) / CLOCKS_PER_SEC * 1000, ms / 10.0);
  // The session ends the program (and its sleep) without waiting 30 s.
  const pid_t pid = s.Pid();
  // 143 shows that SIGTERM was enough; SIGKILL would give 137.
  EXPECT_EQ(s.Kill(500), 128 + 15);
  // Signal 0 only asks whether the process exists. It would still succeed for a zombie, so a
  // failure shows that the child was reaped as well.
  EXPECT_NE(kill(pid, 0), 0);
}

TEST(PtyHarness, WaitQuietSeesContinuousOutput) {
  PtySession s;
  ASSERT_TRUE(s.Start(Shell("while :; do printf .; sleep 0.05; done"))) << s.Error();
  // A dot about every 50 ms never leaves a gap of 300 ms, so the wait gives up at its limit of 800
  // ms.
  EXPECT_FALSE(s.WaitQuiet(300, 800));
}

TEST(PtyHarness, DestructorEndsAProgramThatIgnoresSigterm) {
  // Kept outside the inner block, because the process is checked after the session's destructor
  // has run.
  pid_t pid;
  const auto t0 = std::chrono::steady_clock::now();
  {
    PtySession s;
    // An empty trap ignores the signal, and the sleep commands inherit that, so neither SIGHUP nor
    // SIGTERM ends the program and SIGKILL is needed.
    ASSERT_TRUE(s.Start(Shell("trap '' TERM HUP; printf up; while :; do sleep 1; done")));
    ASSERT_TRUE(s.WaitForText("up"));
    pid = s.Pid();
  }
  EXPECT_LT(std::chrono::steady_clock::now() - t0, std::chrono::seconds(3));
  EXPECT_NE(kill(pid, 0), 0);  // killed and reaped: no zombie left
}

}  // namespace
