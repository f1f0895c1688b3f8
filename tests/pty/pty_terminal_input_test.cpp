// The terminal backend's input side end to end: the mouse's press cell and
// wheel, Ctrl+C in the programs whose screens it leaves, beeps that hold no
// keys, the idle logout's wait, and a start without a terminal.
#include <gtest/gtest.h>
#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "harness/pty.h"
#include "support/files.h"
#include "support/menu_line.h"

namespace {

namespace fs = std::filesystem;
using zebpty::EnvList;
using zebpty::PtyOptions;
using zebpty::PtySession;
namespace key = zebpty::key;

const std::string kDemo = ZEB_BIN_DIR "/zebptydemo";
const std::string kZebterm = ZEB_BIN_DIR "/zebterm";

void ExpectTerminalRestored(PtySession& s) {
  EXPECT_EQ(zebpty::TermiosString(s.CurrentTermios()), zebpty::TermiosString(s.InitialTermios()));
  EXPECT_TRUE(s.CursorVisible());
  EXPECT_FALSE(s.DecMode(1000));
  EXPECT_FALSE(s.DecMode(1003));
  EXPECT_FALSE(s.DecMode(1006));
}

bool StartZebterm(PtySession& s, int rows = 25) {
  PtyOptions o;
  o.argv = {kZebterm};
  o.rows = rows;
  if (!s.Start(o)) return false;
  return s.WaitForText("Zebrant terminal check") && s.WaitForText("Esc twice in a row ends.");
}

// A click as a person makes it: the press, and a little later the release.
void Click(PtySession& s, int row, int col) {
  ASSERT_TRUE(s.MousePress(row, col));
  s.Pause(60);
  ASSERT_TRUE(s.MouseRelease(row, col));
}

// ---- the mouse ----------------------------------------------------------------

// The press cell is a cell of the 80x25 screen. On a terminal of 24 rows
// zebterm's screen leaves its blank row 20 (0-based 19) out of view, so a
// click on the terminal's row 21 (0-based) hits the screen's row 22: its
// mouse line, which shows the press cell as the programs get it.
TEST(TerminalMouse, APressGivesTheCellOfTheScreenThatTheTerminalShowsThere) {
  struct Case {
    int rows, term_row;
    const char* want;
  };
  const Case cases[] = {
      {25, 21, "pressed 12,21"},
      {24, 21, "pressed 12,22"},
      {24, 10, "pressed 12,10"},  // above the row left out
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.rows) + " rows, terminal row " + std::to_string(c.term_row));
    PtySession s;
    ASSERT_TRUE(StartZebterm(s, c.rows)) << s.Error();
    if (c.rows == 24) {
      ASSERT_EQ(s.TextAt(19, 1, 10), "Video mode") << s.ScreenText();  // row 20 left out
    }
    Click(s, c.term_row, 12);
    const int mouse_row = c.rows == 24 ? 21 : 22;
    EXPECT_TRUE(s.WaitForRowText(mouse_row, c.want)) << s.ScreenText();
    ASSERT_TRUE(s.Send("\x1b\x1b"));
    EXPECT_EQ(s.WaitExit(), 0);
  }
}

// The wheel's reports (with modifiers too) come as the Up and Down keys; its
// sideways turns give nothing.
TEST(TerminalMouse, TheWheelTypesUpAndDown) {
  PtySession s;
  ASSERT_TRUE(StartZebterm(s)) << s.Error();
  ASSERT_TRUE(s.Send(PtySession::SgrMouse(65, 10, 10, true)));
  EXPECT_TRUE(s.WaitForRowText(21, "Key:   0, scan code 50h (80)")) << s.ScreenText();
  ASSERT_TRUE(s.Send(PtySession::SgrMouse(64 + 16, 10, 10, true)));  // with Ctrl
  EXPECT_TRUE(s.WaitForRowText(21, "Key:   0, scan code 48h (72)")) << s.ScreenText();
  ASSERT_TRUE(s.Send(PtySession::SgrMouse(66, 10, 10, true) + "A"));
  EXPECT_TRUE(s.WaitForRowText(21, "Key:   character 65 (41h)")) << s.ScreenText();
  EXPECT_TRUE(s.WaitForRowText(22, "cell 40,12 (x 320, y 100)")) << "the wheel moved no pointer\n" << s.ScreenText();
  ASSERT_TRUE(s.Send("\x1b\x1b"));
  EXPECT_EQ(s.WaitExit(), 0);
}

// urxvt reports the pointer's motion before the first press with the code
// of no button (3, here with Shift, Meta and Ctrl: 31) and without the
// motion bit: it moves the pointer by the driver's relative rule (the first
// report tells the cell, the next one moves 25 points a column).
TEST(TerminalMouse, NoButtonReportsBeforeAnyPressMoveThePointer) {
  PtySession s;
  ASSERT_TRUE(StartZebterm(s)) << s.Error();
  ASSERT_TRUE(s.Send(PtySession::SgrMouse(31, 12, 30, true)));
  ASSERT_TRUE(s.Send(PtySession::SgrMouse(31, 12, 35, true)));
  EXPECT_TRUE(s.WaitForRowText(22, "Mouse: buttons 0 (none), cell 55,12 (x 445, y 100)")) << s.ScreenText();
  ASSERT_TRUE(s.Send("\x1b\x1b"));
  EXPECT_EQ(s.WaitExit(), 0);
}

// ---- Esc in GNU screen ----------------------------------------------------------

// GNU screen holds a typed Esc (while its window takes mouse reports) until
// the next key and sends the two glued: there an Esc is never the Alt
// prefix of what follows. Two Escs and an x: zebterm sees two Escs in a row
// and ends. Elsewhere (tmux too, which also says TERM=screen) the same
// bytes are Esc and Alt+X.
TEST(TerminalKeys, InGnuScreenAnEscGluedToTheNextKeyIsEscAndThatKey) {
  struct Case {
    const char* name;
    EnvList env;
    bool ends;
  };
  const Case cases[] = {
      {"GNU screen", {{"TERM", "screen"}, {"STY", "4711.pts-3.host"}}, true},
      {"tmux", {{"TERM", "screen-256color"}, {"STY", "4711.pts-3.host"}, {"TMUX", "/tmp/tmux-0/default,1,0"}}, false},
      {"xterm", {{"TERM", "xterm-256color"}}, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    PtySession s;
    PtyOptions o;
    o.argv = {kZebterm};
    o.env = c.env;
    ASSERT_TRUE(s.Start(o)) << s.Error();
    ASSERT_TRUE(s.WaitForText("Esc twice in a row ends.")) << s.ScreenText();
    ASSERT_TRUE(s.Send("\x1b\x1bx"));
    if (c.ends) {
      EXPECT_EQ(s.WaitExit(), 0) << s.ScreenText();
    } else {
      EXPECT_TRUE(s.WaitForRowText(21, "Key:   0, scan code 2Dh (45)")) << s.ScreenText();
      EXPECT_TRUE(s.Running());
      ASSERT_TRUE(s.Send("\x1b\x1b"));
      EXPECT_EQ(s.WaitExit(), 0);
    }
  }
}

// ---- Ctrl+C --------------------------------------------------------------------

// Every file of a directory, by name, with its bytes.
std::map<std::string, std::string> Files(const std::string& dir) {
  std::map<std::string, std::string> files;
  for (const auto& e : fs::directory_iterator(dir)) files[e.path().filename().string()] = zebtest::ReadFile(e.path());
  return files;
}

struct CtrlCCase {
  const char* name;
  const char* program;
  bool menu_file;        // the home holds MENU.ZEB
  std::vector<std::string> keys;  // typed after the first screen, each once the one before shows
  std::vector<const char*> waits;  // the first screen's text, then what each key brings
};

// The home of the programs: settings, the delivered L.BAT and help text,
// and one menu file where the case wants it.
std::string MakeHome(const zebtest::TempDir& dir, bool menu_file) {
  const std::string home = dir.path();
  zebtest::WriteFile(home + "/ZEBSetup.set", "\\\r\nD011415040011050050050050050050150\r\n");
  zebtest::WriteFile(home + "/L.BAT", zebtest::ReadFile(ZEB_SOURCE_DIR "/files/L.BAT"));
  zebtest::WriteFile(home + "/ZEBHelp.txt", zebtest::ReadFile(ZEB_SOURCE_DIR "/files/ZEBHelp.txt"));
  if (menu_file) zebtest::WriteFile(home + "/MENU.ZEB", zebtest::MenuLine("GAMES", "GAMES.ZEB", "") + "\r\n");
  return home;
}

class CtrlCEnds : public ::testing::TestWithParam<CtrlCCase> {};

// Ctrl+C ends ZEBInfo, ZEBSetup and ZEBHelp at once on every screen that
// waits for a key, also halfway through an edit: exit status 130, the
// terminal's modes back, and every file of the home as it was.
TEST_P(CtrlCEnds, TheProgramAtOnceWithTheTerminalRestoredAndNoFileChanged) {
  const CtrlCCase& c = GetParam();
  zebtest::TempDir dir("zebctrlc");
  const std::string home = MakeHome(dir, c.menu_file);
  const auto before = Files(home);
  PtySession s;
  PtyOptions o;
  o.argv = {std::string(ZEB_BIN_DIR "/") + c.program};
  o.cwd = home;
  o.env = {{"ZEB_DRIVES", "D=" + home}};
  ASSERT_TRUE(s.Start(o)) << s.Error();
  ASSERT_TRUE(s.WaitForText(c.waits[0])) << s.ScreenText();
  for (size_t i = 0; i < c.keys.size(); ++i) {
    if (c.keys[i] == key::Esc)
      ASSERT_TRUE(s.SendEsc());
    else
      ASSERT_TRUE(s.Send(c.keys[i]));
    ASSERT_TRUE(s.WaitForText(c.waits[i + 1])) << s.ScreenText();
  }
  ASSERT_TRUE(s.Send("\x03"));
  EXPECT_EQ(s.WaitExit(), 130) << s.ScreenText();
  ExpectTerminalRestored(s);
  EXPECT_FALSE(s.SanitizerReported()) << s.Output();
  EXPECT_EQ(Files(home), before);
}

const CtrlCCase kCtrlCCases[] = {
    {"EditorBrowser", "zebinfo", true, {}, {"Select the file you wish to use"}},
    {"EditorNamePrompt", "zebinfo", false, {}, {"Enter the file you wish to create:"}},
    {"EditorNamePromptAfterEsc", "zebinfo", true, {key::Esc, "new"},
     {"Select the file you wish to use", "Enter the file you wish to create:", "new_"}},
    {"EditorTableHalfwayThroughAnEdit", "zebinfo", true, {"\r", "CHESS"},
     {"Select the file you wish to use", "Program Name", "CHESS"}},
    {"SetupOpeningText", "zebsetup", false, {}, {"the path that contains your ZEB files."}},
    {"SetupMenu", "zebsetup", false, {"c"}, {"the path that contains your ZEB files.", "Setup Main Menu"}},
    {"SetupValueEntry", "zebsetup", false, {"c", "H", "\x7f\x7f" "7"},
     {"the path that contains your ZEB files.", "Setup Main Menu", "Enter the ZEB mouse vertical mickey sensitivity #:",
      "7_"}},
    {"HelpPager", "zebhelp", false, {}, {"Press any key to continue."}},
};

INSTANTIATE_TEST_SUITE_P(Screens, CtrlCEnds, ::testing::ValuesIn(kCtrlCCases),
                         [](const auto& info) { return std::string(info.param.name); });

// The launcher and zebterm keep Ctrl+C as a key: zebterm shows it as the
// character 3 and goes on.
TEST(CtrlC, IsAKeyWhereNoProgramAsksForTheEnd) {
  PtySession s;
  ASSERT_TRUE(StartZebterm(s)) << s.Error();
  ASSERT_TRUE(s.Send("\x03"));
  EXPECT_TRUE(s.WaitForRowText(21, "Key:   character 3 (03h)")) << s.ScreenText();
  EXPECT_TRUE(s.Running());
  ASSERT_TRUE(s.Send("\x1b\x1b"));
  EXPECT_EQ(s.WaitExit(), 0);
}

// The launcher keeps its rule: Ctrl+C in its menu beeps and changes
// nothing, Esc leaves.
TEST(CtrlC, BeepsInTheLaunchersMenu) {
  zebtest::TempDir dir("zebctrlc");
  const std::string home = MakeHome(dir, false);
  zebtest::WriteFile(home + "/Menu.ZEB", zebtest::MenuLine("GAMES", "GAMES.ZEB", "") + "\r\n");
  PtySession s;
  PtyOptions o;
  o.argv = {ZEB_BIN_DIR "/zebpick"};
  o.cwd = home;
  o.env = {{"ZEB_DRIVES", "D=" + home}};
  ASSERT_TRUE(s.Start(o)) << s.Error();
  ASSERT_TRUE(s.WaitForText("GAMES")) << s.ScreenText();
  ASSERT_TRUE(s.WaitQuiet(200));
  const int bells = s.BellCount();
  ASSERT_TRUE(s.Send("\x03"));
  EXPECT_TRUE(s.WaitUntil([&] { return s.BellCount() == bells + 1; })) << s.BellCount() - bells;
  s.Pause(200);
  EXPECT_TRUE(s.Running());
  EXPECT_TRUE(s.Find("GAMES").has_value()) << s.ScreenText();
  ASSERT_TRUE(s.SendEsc());
  EXPECT_EQ(s.WaitExit(), 0) << s.ScreenText();
  ExpectTerminalRestored(s);
}

// ---- beeps and time --------------------------------------------------------------

// Ten tones of a second each ring the bell ten times and hold no key: a key
// typed right after them is taken at once (long before the ten seconds the
// tones' waits would take), and each tone rings once.
TEST(TerminalBeeps, TenTonesInARowDoNotDelayTheKeysTypedMeanwhile) {
  PtySession s;
  ASSERT_TRUE(s.Start({kDemo, "pattern"})) << s.Error();
  ASSERT_TRUE(s.WaitUntil([&] { return s.CellAt(24, 79).text != " " || s.Attr(0, 0) != 0x07; }));
  ASSERT_TRUE(s.WaitQuiet(200));
  const int bells = s.BellCount();
  const auto start = std::chrono::steady_clock::now();
  ASSERT_TRUE(s.Send("B"));
  ASSERT_TRUE(s.Send("n"));  // recolours row 9 from column 30
  ASSERT_TRUE(s.WaitForAttr(9, 30, 0x4E, 5000)) << "the key waited for the tones";
  const auto took = std::chrono::steady_clock::now() - start;
  EXPECT_LT(took, std::chrono::seconds(5));
  EXPECT_TRUE(s.WaitUntil([&] { return s.BellCount() == bells + 10; })) << s.BellCount() - bells;
  s.Pause(100);
  EXPECT_EQ(s.BellCount(), bells + 10);
  ASSERT_TRUE(s.Send("q"));
  EXPECT_EQ(s.WaitExit(), 0);
}

// ---- the idle logout -------------------------------------------------------------

// Armed in a session with an idle limit, a wait that sees no key for that
// long ends the program with the batch-ending status: the terminal
// restored, the reason on a line of its own below the screen. Keys typed
// in time keep it going.
TEST(IdleLogout, NoInputForTheLimitEndsTheProgramWithTheReason) {
  PtySession s;
  PtyOptions o;
  o.argv = {kDemo, "idle"};
  o.env = {{"ZEB_IDLE", "2"}, {"ZEB_SESSION_DIR", "/tmp"}};
  ASSERT_TRUE(s.Start(o)) << s.Error();
  ASSERT_TRUE(s.WaitQuiet(200));
  auto quiet_from = std::chrono::steady_clock::now();
  for (int i = 0; i < 10; ++i) {  // three seconds of typing, a key every 300 ms
    ASSERT_TRUE(s.Send("x"));
    quiet_from = std::chrono::steady_clock::now();
    s.Pause(300);
    ASSERT_TRUE(s.Running()) << "ended while keys came, after " << i << " keys";
  }
  EXPECT_EQ(s.WaitExit(), 99);
  EXPECT_GE(std::chrono::steady_clock::now() - quiet_from, std::chrono::milliseconds(1900));
  ExpectTerminalRestored(s);
  const auto at = s.Find("Session ended: no input for too long.");
  ASSERT_TRUE(at.has_value()) << s.ScreenText();
  EXPECT_EQ(at->col, 0);
  EXPECT_EQ(s.TextAt(at->row, 37, 43), std::string(43, ' ')) << "a line of its own";
  EXPECT_TRUE(s.CellAt(at->row, 0).fg.IsDefault() && s.CellAt(at->row, 0).bg.IsDefault());
}

// Without a limit, or not armed, the wait goes on.
TEST(IdleLogout, WithoutALimitOrUnarmedTheWaitGoesOn) {
  struct Case {
    const char* mode;
    const char* idle;
  } cases[] = {{"idle", "0"}, {"pattern", "1"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.mode) + " ZEB_IDLE=" + c.idle);
    PtySession s;
    PtyOptions o;
    o.argv = {kDemo, c.mode};
    o.env = {{"ZEB_IDLE", c.idle}};
    ASSERT_TRUE(s.Start(o)) << s.Error();
    s.Pause(1800);
    EXPECT_TRUE(s.Running());
    ASSERT_TRUE(s.Send("q"));
    EXPECT_EQ(s.WaitExit(), 0);
  }
}

// ---- no terminal -----------------------------------------------------------------

// Started with no terminal for its input or output, each program says so on
// its error output and ends with status 1.
TEST(NoTerminal, EachProgramSaysSoAndEndsWithOne) {
  for (const char* program : {"zebpick", "zebinfo", "zebsetup", "zebhelp", "zebterm"}) {
    for (bool output_too : {true, false}) {
      SCOPED_TRACE(std::string(program) + (output_too ? ", neither" : ", no input terminal"));
      int err[2];
      ASSERT_EQ(pipe(err), 0);
      const pid_t pid = fork();
      ASSERT_GE(pid, 0);
      if (pid == 0) {
        const int null = open("/dev/null", O_RDWR);
        dup2(null, 0);
        if (output_too) dup2(null, 1);
        dup2(err[1], 2);
        close(err[0]);
        const std::string path = std::string(ZEB_BIN_DIR "/") + program;
        execl(path.c_str(), program, static_cast<char*>(nullptr));
        _exit(127);
      }
      close(err[1]);
      std::string said;
      char buf[256];
      ssize_t n;
      while ((n = read(err[0], buf, sizeof buf)) > 0) said.append(buf, static_cast<size_t>(n));
      close(err[0]);
      int status = 0;
      ASSERT_EQ(waitpid(pid, &status, 0), pid);
      ASSERT_TRUE(WIFEXITED(status));
      EXPECT_EQ(WEXITSTATUS(status), 1);
      EXPECT_NE(said.find("This program must be run on a terminal."), std::string::npos) << said;
    }
  }
}

// With the input a terminal and the output a file, the same: the terminal
// is left as it was.
TEST(NoTerminal, OutputToAFileIsRefusedAndTheTerminalKeepsItsModes) {
  zebtest::TempDir dir("zebnotty");
  PtySession s;
  ASSERT_TRUE(s.Start({"/bin/sh", "-c", "\"$0\" > \"$1\"/out; echo status $?", ZEB_BIN_DIR "/zebinfo", dir.path()}))
      << s.Error();
  EXPECT_TRUE(s.WaitForText("This program must be run on a terminal.")) << s.ScreenText();
  EXPECT_TRUE(s.WaitForText("status 1")) << s.ScreenText();
  EXPECT_EQ(s.WaitExit(), 0);
  EXPECT_EQ(zebpty::TermiosString(s.CurrentTermios()), zebpty::TermiosString(s.InitialTermios()));
  EXPECT_EQ(zebtest::ReadFile(dir / "out"), "");
}

}  // namespace
