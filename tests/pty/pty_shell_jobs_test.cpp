// Every program under a real interactive shell with job control (bash),
// as a person runs it: stopped with kill -TSTP to its job, continued in the
// background with bg, brought back with fg, ended by signals nobody catches by hand; the
// screen, the terminal modes and the mouse modes read back each time.
#include <gtest/gtest.h>
#include <signal.h>
#include <string.h>
#include <sys/stat.h>
#include <termios.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "common/batchhead.h"
#include "harness/pty.h"
#include "support/pty_home.h"
#include "support/menu_line.h"

namespace {

namespace fs = std::filesystem;
using zebpty::PtyOptions;
using zebpty::PtySession;

constexpr int kWait = 15000;
const char kPrompt[] = "zeb$ ";

class Home {
 public:
  Home() {
    char tmpl[] = "/tmp/zebjobs_XXXXXX";
    if (mkdtemp(tmpl)) path_ = tmpl;
  }
  ~Home() {
    std::error_code ec;
    if (!path_.empty()) fs::remove_all(path_, ec);
  }
  const std::string& path() const { return path_; }
  void Write(const std::string& name, const std::string& bytes) const {
    std::ofstream(path_ + "/" + name, std::ios::binary | std::ios::trunc) << bytes;
  }

 private:
  std::string path_;
};

// A home with everything the programs read: the settings, a launcher batch
// file with its head, a main menu, a help text and a batch file that pauses.
void FillHome(const Home& home) {
  std::string head;
  BatchHeadText("D", "\\", head);
  home.Write("L.BAT", head);
  home.Write("ZEBSetup.set", zebtest::SettingsFileText(zebtest::kContrastSettingsLine));
  std::string menu;
  for (int i = 1; i <= 6; ++i) menu += zebtest::MenuLine("Topic " + std::to_string(i), "SUB.ZEB") + "\r\n";
  home.Write("Menu.ZEB", menu);
  std::string help;
  for (int i = 1; i <= 60; ++i) help += "Help line " + std::to_string(i) + "\r\n";
  home.Write("ZEBHelp.txt", help);
  home.Write("A.ZEB", zebtest::MenuLine("A", "") + "\r\n");
  home.Write("B.ZEB", zebtest::MenuLine("B", "") + "\r\n");
  home.Write("P.BAT", "@echo off\r\necho before\r\npause\r\necho after\r\n");
}

// bash, interactive, with job control, and nothing of the developer's own
// set-up.
bool StartShell(PtySession& s, const Home& home, int rows = 25) {
  PtyOptions o;
  o.argv = {"/bin/bash", "--norc", "--noprofile", "-i"};
  o.cwd = home.path();
  o.rows = rows;
  const char* path = std::getenv("PATH");
  o.env = {{"ZEB_DRIVES", "D=" + home.path()},
           {"PATH", std::string(ZEB_BIN_DIR) + ":" + (path ? path : "/usr/bin:/bin")},
           {"PS1", kPrompt},
           {"HISTFILE", "/dev/null"},
           {"INPUTRC", "/dev/null"}};
  if (!s.Start(o)) return false;
  return s.WaitForText(kPrompt, kWait);
}

pid_t OnlyChild(pid_t parent) {
  std::ifstream f("/proc/" + std::to_string(parent) + "/task/" + std::to_string(parent) + "/children");
  pid_t p = -1, extra = -1;
  f >> p >> extra;
  return extra > 0 ? -1 : p;
}

bool RawMode(const termios& t) {
  return !(t.c_lflag & (ICANON | ECHO | ISIG)) && !(t.c_iflag & (IXON | ICRNL));
}

struct ProgramCase {
  const char* name;
  const char* command;  // typed at the shell's prompt
  // The program's screen is shown (and not the shell's).
  std::function<bool(const PtySession&)> shown;
  const char* key;  // a key the program acts on ...
  // ... and what the screen shows then.
  std::function<bool(const PtySession&)> acted;
  // How it ends: a signal to the job that nobody catches by hand, or else
  // a lone Esc, or else the key above ended it.
  int end_signal;
  bool ends_with_esc;
  bool uses_mouse;  // the mouse modes are on while it runs
};

bool HasText(const PtySession& s, const char* t) { return s.Find(t).has_value(); }

bool Starts(const PtySession& s, int row, const char* t) { return s.RowText(row).rfind(t, 0) == 0; }

// A line-stream prompt a person can answer: the cursor's row holds it once,
// and nothing else, with the cursor right after it.
bool PromptAtCursor(const PtySession& s, std::string prompt) {
  const zebpty::CursorPos c = s.Cursor();
  std::string row = s.RowText(c.row);
  while (!row.empty() && row.back() == ' ') row.pop_back();
  const int col = static_cast<int>(prompt.size());
  while (!prompt.empty() && prompt.back() == ' ') prompt.pop_back();
  return c.col == col && row == prompt;
}

const char kPauseText[] = "Press any key to continue . . .";
const char kTerminateText[] = "Terminate batch job (Y/N)? ";

const ProgramCase kPrograms[] = {
    {"Launcher", "zebcmd L.BAT",
     [](const PtySession& s) { return s.Attr(0, 4) == 0x4F && s.TextAt(0, 4, 7) == "Topic 1"; },
     zebpty::key::Down,
     [](const PtySession& s) { return s.Attr(1, 4) == 0x4F && s.TextAt(1, 4, 7) == "Topic 2"; },
     0, true, true},
    {"Help", "zebhelp",
     [](const PtySession& s) {
       return Starts(s, 7, "Help line 1 ") && HasText(s, "Press any key to continue.");
     },
     " ",
     [](const PtySession& s) {
       return Starts(s, 0, "Help line 17") && HasText(s, "Press any key to continue.");
     },
     SIGALRM, false, false},
    {"Editor", "zebinfo",
     [](const PtySession& s) { return s.Attr(11, 8) == 0x4F && HasText(s, "Directory D:"); },
     zebpty::key::Right,
     [](const PtySession& s) { return s.Attr(11, 21) == 0x4F && s.Attr(11, 8) != 0x4F; }, SIGTERM,
     false, true},
    {"Setup", "zebsetup", [](const PtySession& s) { return Starts(s, 0, "ZEBSetup"); }, "c",
     [](const PtySession& s) { return HasText(s, "Setup Main Menu"); }, SIGHUP, false,
     true},
    {"ZebcmdPause", "zebcmd P.BAT", [](const PtySession& s) { return PromptAtCursor(s, kPauseText); },
     "x", [](const PtySession& s) { return HasText(s, "after"); }, 0, false, false},
};

// Terminal output with its control characters shown (^[ for ESC).
std::string Printable(const std::string& bytes) {
  std::string out;
  for (char ch : bytes) {
    if (static_cast<unsigned char>(ch) < 32) {
      out += '^';
      out += static_cast<char>(ch + 64);
    } else {
      out += ch;
    }
  }
  return out;
}

// The shell's prompt is back on the last line with the cursor after it.
bool AtThePrompt(const PtySession& s) {
  const zebpty::CursorPos c = s.Cursor();
  return c.col == static_cast<int>(std::string(kPrompt).size()) &&
         s.TextAt(c.row, 0, c.col) == kPrompt;
}

// bg at the shell's prompt: the shell says the job goes on, and from then
// on nothing more is written to the terminal (the program does not draw
// over the shell's prompt).
void Background(PtySession& s, const std::string& command) {
  s.ClearOutput();
  EXPECT_TRUE(s.Send("bg\r"));
  const std::string resumed = command + " &\r\n";
  EXPECT_TRUE(s.WaitUntil([&] {
    const size_t at = s.Output().find(resumed);
    return at != std::string::npos && s.Output().find(kPrompt, at) != std::string::npos &&
           AtThePrompt(s);
  }, kWait)) << s.ScreenText();
  s.ClearOutput();
  s.Pause(300);
  EXPECT_EQ(s.Output(), "") << "written from the background:\n" << s.ScreenText();
  EXPECT_TRUE(AtThePrompt(s)) << s.ScreenText();
  EXPECT_FALSE(s.DecMode(1003));
}

class ShellJobs : public ::testing::TestWithParam<ProgramCase> {};

// kill -TSTP to the job: the shell's prompt with the cursor shown and the
// mouse off; bg: the program draws nothing over the shell; fg: its screen
// again, in raw mode, and keys act; then a signal ends it and the shell's
// prompt comes back in the terminal's own colours, cursor shown, mouse off.
TEST_P(ShellJobs, StopBgAndFgBringTheScreenBack) {
  const ProgramCase& c = GetParam();
  Home home;
  ASSERT_FALSE(home.path().empty());
  FillHome(home);
  PtySession s;
  ASSERT_TRUE(StartShell(s, home)) << s.Error() << s.ScreenText();
  ASSERT_TRUE(s.Send(std::string(c.command) + "\r"));
  ASSERT_TRUE(s.WaitUntil([&] { return c.shown(s); }, kWait)) << s.ScreenText();
  ASSERT_TRUE(s.WaitQuiet(150));
  const pid_t job = OnlyChild(s.Pid());
  ASSERT_GT(job, 0);
  ASSERT_TRUE(RawMode(s.CurrentTermios()));
  EXPECT_EQ(s.DecMode(1003), c.uses_mouse);

  s.ClearOutput();
  ASSERT_EQ(kill(-job, SIGTSTP), 0);
  ASSERT_TRUE(s.WaitForText("Stopped", kWait)) << s.ScreenText();
  ASSERT_TRUE(s.WaitUntil([&] { return AtThePrompt(s); }, kWait)) << s.ScreenText();
  // The whole job stops at once, and the shell may take the terminal and
  // show its prompt before the program's stop handler has run: the modes
  // are undone a moment later then.
  EXPECT_TRUE(s.WaitUntil([&] { return s.CursorVisible() && !s.DecMode(1003); }, kWait))
      << Printable(s.Output());
  EXPECT_TRUE(AtThePrompt(s)) << s.ScreenText();

  Background(s, c.command);

  ASSERT_TRUE(s.Send("fg\r"));
  EXPECT_TRUE(s.WaitUntil([&] { return c.shown(s) && RawMode(s.CurrentTermios()); }, kWait))
      << s.ScreenText();
  EXPECT_EQ(s.DecMode(1003), c.uses_mouse);
  ASSERT_TRUE(s.WaitQuiet(150));
  ASSERT_TRUE(s.Send(c.key));
  EXPECT_TRUE(s.WaitUntil([&] { return c.acted(s); }, kWait)) << s.ScreenText();

  if (c.end_signal) {
    ASSERT_EQ(kill(-job, c.end_signal), 0);
  } else if (c.ends_with_esc) {
    ASSERT_TRUE(s.SendEsc());
  }
  ASSERT_TRUE(s.WaitUntil([&] { return AtThePrompt(s); }, kWait)) << s.ScreenText();
  EXPECT_TRUE(s.CursorVisible());
  EXPECT_FALSE(s.DecMode(1003));
  const zebpty::Cell prompt = s.CellAt(s.Cursor().row, 0);
  EXPECT_TRUE(prompt.fg.IsDefault() && prompt.bg.IsDefault()) << s.ScreenText();
  ASSERT_TRUE(s.Send("exit 0\r"));
  EXPECT_EQ(s.WaitExit(kWait), 0);
}

INSTANTIATE_TEST_SUITE_P(Programs, ShellJobs, ::testing::ValuesIn(kPrograms),
                         [](const auto& info) { return std::string(info.param.name); });

// At zebcmd's terminate question, stopped and brought back with fg (with a
// bg between, and without): the question again on its own line, in raw
// mode, and its answer taken.
TEST(ShellJobs, ZebcmdTerminateQuestionComesBackWithFg) {
  for (bool bg : {false, true}) {
    SCOPED_TRACE(bg ? "stop, bg, fg" : "stop, fg");
    Home home;
    ASSERT_FALSE(home.path().empty());
    FillHome(home);
    PtySession s;
    ASSERT_TRUE(StartShell(s, home)) << s.Error() << s.ScreenText();
    ASSERT_TRUE(s.Send("zebcmd P.BAT\r"));
    ASSERT_TRUE(s.WaitUntil([&] { return PromptAtCursor(s, kPauseText); }, kWait)) << s.ScreenText();
    const pid_t job = OnlyChild(s.Pid());
    ASSERT_GT(job, 0);
    ASSERT_TRUE(s.Send(zebpty::key::Ctrl('c')));
    ASSERT_TRUE(s.WaitUntil([&] { return PromptAtCursor(s, kTerminateText); }, kWait)) << s.ScreenText();
    ASSERT_TRUE(s.WaitQuiet(150));
    ASSERT_EQ(kill(-job, SIGTSTP), 0);
    ASSERT_TRUE(s.WaitForText("Stopped", kWait)) << s.ScreenText();
    ASSERT_TRUE(s.WaitUntil([&] { return AtThePrompt(s); }, kWait)) << s.ScreenText();
    if (bg) Background(s, "zebcmd P.BAT");
    ASSERT_TRUE(s.Send("fg\r"));
    EXPECT_TRUE(s.WaitUntil([&] {
      return PromptAtCursor(s, kTerminateText) && RawMode(s.CurrentTermios());
    }, kWait)) << s.ScreenText();
    ASSERT_TRUE(s.WaitQuiet(150));
    ASSERT_TRUE(s.Send("n"));
    EXPECT_TRUE(s.WaitUntil([&] { return HasText(s, "after") && AtThePrompt(s); }, kWait))
        << s.ScreenText();
    ASSERT_TRUE(s.Send("exit 0\r"));
    EXPECT_EQ(s.WaitExit(kWait), 0);
  }
}

// A signal to the whole job that nobody catches by hand, while zebcmd runs
// a program: zebcmd waits until the program has finished (its last words
// come before the shell's prompt), puts back what the program left (mouse
// reporting, a hidden cursor, its colours) and then ends by that signal.
TEST(ShellJobs, ZebcmdWaitsForItsProgramThenEndsByTheSignal) {
  for (int sig : {SIGUSR1, SIGALRM, SIGTERM}) {
    SCOPED_TRACE(strsignal(sig));
    Home home;
    ASSERT_FALSE(home.path().empty());
    FillHome(home);
    // The program: on the signal it takes a moment to finish, and leaves
    // colours, mouse reporting and a hidden cursor behind.
    home.Write("LEAVE",
               "#!/bin/sh\n"
               "trap 'sleep 0.3; printf \"program finished\\n\\033[44;37m\\033[?1003h\\033[?25l\"; exit 3' "
               "USR1 ALRM TERM\n"
               "printf '\\033[?1003h\\033[?25lprogram ready\\n'\n"
               "while :; do sleep 0.05; done\n");
    ASSERT_EQ(chmod((home.path() + "/LEAVE").c_str(), 0755), 0);
    home.Write("T.BAT", "@echo off\r\nLEAVE\r\necho not reached\r\n");
    PtySession s;
    ASSERT_TRUE(StartShell(s, home)) << s.Error() << s.ScreenText();
    ASSERT_TRUE(s.Send("zebcmd T.BAT\r"));
    ASSERT_TRUE(s.WaitUntil([&] { return HasText(s, "program ready") && s.DecMode(1003); }, kWait))
        << s.ScreenText();
    const pid_t job = OnlyChild(s.Pid());
    ASSERT_GT(job, 0);
    ASSERT_EQ(kill(-job, sig), 0);
    ASSERT_TRUE(s.WaitUntil([&] { return AtThePrompt(s); }, kWait)) << s.ScreenText();
    const std::optional<zebpty::CursorPos> finished = s.Find("program finished");
    ASSERT_TRUE(finished.has_value()) << "the prompt came before the program had finished\n"
                                      << s.ScreenText();
    EXPECT_LT(finished->row, s.Cursor().row) << s.ScreenText();
    EXPECT_TRUE(s.CursorVisible());
    EXPECT_FALSE(s.DecMode(1003));
    const zebpty::Cell prompt = s.CellAt(s.Cursor().row, 0);
    EXPECT_TRUE(prompt.fg.IsDefault() && prompt.bg.IsDefault()) << s.ScreenText();
    EXPECT_FALSE(HasText(s, "not reached")) << s.ScreenText();
    ASSERT_TRUE(s.Send("echo status $?\r"));
    const std::string status = "status " + std::to_string(128 + sig);
    EXPECT_TRUE(s.WaitForText(status, kWait)) << s.ScreenText();
    ASSERT_TRUE(s.Send("exit 0\r"));
    EXPECT_EQ(s.WaitExit(kWait), 0);
  }
}

// Started in the background (command &), a program waits, stopped, without
// drawing over the shell; fg brings its screen, in raw mode, and it works.
TEST(ShellJobs, StartedInTheBackgroundItsScreenComesWithFg) {
  Home home;
  ASSERT_FALSE(home.path().empty());
  FillHome(home);
  PtySession s;
  ASSERT_TRUE(StartShell(s, home)) << s.Error() << s.ScreenText();
  ASSERT_TRUE(s.Send("zebhelp &\r"));
  s.Pause(300);
  ASSERT_TRUE(s.Send("\r"));  // the shell tells of the stop before its next prompt
  ASSERT_TRUE(s.WaitForText("Stopped", kWait)) << s.ScreenText();
  ASSERT_TRUE(s.WaitUntil([&] { return AtThePrompt(s); }, kWait)) << s.ScreenText();
  EXPECT_EQ(s.Find("Help line 1"), std::nullopt) << s.ScreenText();
  EXPECT_TRUE(AtThePrompt(s)) << s.ScreenText();
  ASSERT_TRUE(s.Send("fg\r"));
  EXPECT_TRUE(s.WaitUntil([&] {
    return s.FindInRow(7, "Help line 1").has_value() && RawMode(s.CurrentTermios());
  }, kWait)) << s.ScreenText();
  ASSERT_TRUE(s.WaitQuiet(150));
  ASSERT_TRUE(s.Send(" "));
  EXPECT_TRUE(s.WaitForRowText(0, "Help line 17", kWait)) << s.ScreenText();
  ASSERT_TRUE(s.Send("      "));
  ASSERT_TRUE(s.WaitUntil([&] { return AtThePrompt(s); }, kWait)) << s.ScreenText();
  ASSERT_TRUE(s.Send("exit 0\r"));
  EXPECT_EQ(s.WaitExit(kWait), 0);
}

}  // namespace
