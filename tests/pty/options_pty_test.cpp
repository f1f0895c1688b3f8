// The command line of every program: --help and --version as plain text on
// standard output with no screen, an unknown option refused with one line on
// standard error, and the launcher run by hand saying how the menu system is
// started.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <sys/wait.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "common/batchhead.h"
#include "harness/pty.h"
#include "platform/version.h"
#include "support/pty_home.h"
#include "support/files.h"
#include "support/menu_line.h"

namespace {

using zebpty::PtySession;

struct Finished {
  int status = -1;
  std::string out, err;
};

// Reads both pipes to their ends.
void ReadBoth(int out_fd, int err_fd, Finished& r) {
  pollfd fds[2] = {{out_fd, POLLIN, 0}, {err_fd, POLLIN, 0}};
  std::string* into[2] = {&r.out, &r.err};
  int open_fds = 2;
  while (open_fds > 0) {
    if (poll(fds, 2, 20000) <= 0) break;
    for (int i = 0; i < 2; ++i) {
      if (fds[i].fd < 0 || !(fds[i].revents & (POLLIN | POLLHUP))) continue;
      char buf[4096];
      const ssize_t n = read(fds[i].fd, buf, sizeof buf);
      if (n > 0) {
        into[i]->append(buf, static_cast<size_t>(n));
      } else {
        close(fds[i].fd);
        fds[i].fd = -1;
        --open_fds;
      }
    }
  }
}

// Runs a program with no terminal at all (a session of its own, standard
// input from /dev/null) and its two outputs in pipes.
Finished RunWithoutTerminal(const std::vector<std::string>& args) {
  Finished r;
  int out[2], err[2];
  if (pipe(out) != 0 || pipe(err) != 0) return r;
  const pid_t pid = fork();
  if (pid == 0) {
    setsid();
    const int null = open("/dev/null", O_RDONLY);
    dup2(null, 0);
    dup2(out[1], 1);
    dup2(err[1], 2);
    close(out[0]);
    close(err[0]);
    std::vector<char*> argv;
    for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    execv(argv[0], argv.data());
    _exit(127);
  }
  close(out[1]);
  close(err[1]);
  ReadBoth(out[0], err[0], r);
  int ws = 0;
  waitpid(pid, &ws, 0);
  r.status = WIFEXITED(ws) ? WEXITSTATUS(ws) : 128 + WTERMSIG(ws);
  return r;
}

std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> lines;
  size_t at = 0;
  while (at < text.size()) {
    size_t end = text.find('\n', at);
    if (end == std::string::npos) end = text.size();
    lines.push_back(text.substr(at, end - at));
    at = end + 1;
  }
  return lines;
}

std::string Bin(const std::string& name) { return std::string(ZEB_BIN_DIR) + "/" + name; }

std::string Readme() {
  const char* installed = "/usr/share/doc/zebrant/README.md";
  return access(installed, R_OK) == 0 ? installed : ZEB_SOURCE_DIR "/README.md";
}

struct ProgramCase {
  const char* name;
  const char* usage;                // the usage line
  std::vector<const char*> files;   // the files --help names
};

const std::vector<ProgramCase>& Programs() {
  static const std::vector<ProgramCase> cases = {
      {"zebpick", "Usage: zebpick", {"ZEBSetup.set", "Menu.ZEB", "L.BAT", "zebcmd L.BAT"}},
      {"zebinfo", "Usage: zebinfo", {"ZEBSetup.set", "*.ZEB"}},
      {"zebsetup", "Usage: zebsetup", {"ZEBSetup.set", "L.BAT"}},
      {"zebhelp", "Usage: zebhelp", {"ZEBHelp.txt"}},
      {"zebcmd", "Usage: zebcmd FILE.BAT", {"FILE.BAT", "zebcmd L.BAT"}},
      {"zebterm", "Usage: zebterm", {}},
  };
  return cases;
}

// --help, without a terminal: the usage, the files, the README's place, as
// plain lines of at most 80 columns on standard output; nothing on standard
// error; exit code 0.
TEST(ProgramOptions, HelpIsPlainTextOnStandardOutput) {
  for (const ProgramCase& c : Programs()) {
    SCOPED_TRACE(c.name);
    const Finished r = RunWithoutTerminal({Bin(c.name), "--help"});
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.err, "");
    const std::vector<std::string> lines = Lines(r.out);
    ASSERT_FALSE(lines.empty());
    EXPECT_EQ(lines[0], c.usage);
    for (const char* f : c.files) EXPECT_NE(r.out.find(f), std::string::npos) << f << "\n" << r.out;
    EXPECT_NE(r.out.find("The README: " + Readme() + "\n"), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("--version"), std::string::npos);
    for (const std::string& l : lines) EXPECT_LE(l.size(), 80u) << l;
    for (char ch : r.out) {
      const unsigned char u = static_cast<unsigned char>(ch);
      ASSERT_TRUE(u == '\n' || (u >= 32 && u < 127)) << "plain text only: " << int(u);
    }
  }
}

// --version: one line with the banner's version; an unknown option: one line
// on standard error naming it, nothing on standard output, exit code 2.
TEST(ProgramOptions, VersionAndUnknownOptions) {
  for (const ProgramCase& c : Programs()) {
    SCOPED_TRACE(c.name);
    const Finished v = RunWithoutTerminal({Bin(c.name), "--version"});
    EXPECT_EQ(v.status, 0);
    EXPECT_EQ(v.out, std::string(c.name) + " (Zebrant) " ZEB_VERSION "\n");
    EXPECT_EQ(v.err, "");
    for (const char* bad : {"--bogus", "-x", "--HELP"}) {
      const Finished b = RunWithoutTerminal({Bin(c.name), bad});
      EXPECT_EQ(b.status, 2) << bad;
      EXPECT_EQ(b.out, "") << bad;
      const std::vector<std::string> lines = Lines(b.err);
      ASSERT_EQ(lines.size(), 1u) << b.err;
      EXPECT_NE(lines[0].find(bad), std::string::npos) << lines[0];
      EXPECT_EQ(lines[0].rfind(std::string(c.name) + ": ", 0), 0u) << lines[0];
    }
  }
}

// In a terminal too --help shows no screen: no escape sequence reaches the
// terminal and its modes stay as they were.
TEST(ProgramOptions, HelpInATerminalShowsNoScreen) {
  for (const ProgramCase& c : Programs()) {
    SCOPED_TRACE(c.name);
    PtySession s;
    ASSERT_TRUE(s.Start({Bin(c.name), "--help"})) << s.Error();
    EXPECT_EQ(s.WaitExit(), 0);
    EXPECT_EQ(s.Output().find('\x1b'), std::string::npos) << s.Output();
    EXPECT_TRUE(s.Find(c.usage)) << s.ScreenText();
    EXPECT_EQ(zebpty::TermiosString(s.CurrentTermios()), zebpty::TermiosString(s.InitialTermios()));
  }
}

class LauncherByHand : public ::testing::Test {
 protected:
  zebtest::TempDir home{"zebpick_hand"};
  void SetUp() override {
    ASSERT_FALSE(home.path().empty());
    std::string head;
    BatchHeadText("D", "\\", head);
    home.Write("L.BAT", head);
    home.Write("ZEBSetup.set", zebtest::SettingsFileText());
    home.Write("Menu.ZEB", zebtest::CrLf({zebtest::MenuLine("Tools", "TOOLS.ZEB")}));
    home.Write("TOOLS.ZEB", zebtest::CrLf({zebtest::MenuLine("Mark", "MARK", "D:\\")}));
    home.Write("MARK", "#!/bin/sh\ntouch ran\n", 0755);
  }
  void Start(PtySession& s, std::vector<std::string> argv) {
    zebpty::PtyOptions o;
    o.argv = std::move(argv);
    o.cwd = home.path();
    o.env = {{"ZEB_DRIVES", "D=" + home.path()},
             {"PATH", std::string(ZEB_BIN_DIR) + ":/usr/bin:/bin"}};
    ASSERT_TRUE(s.Start(o)) << s.Error();
  }
};

// ZEBPICK run by hand (no batch interpreter) runs nothing after a pick: the
// screen it leaves says how the menu system is started, and nothing ran.
TEST_F(LauncherByHand, APickSaysHowTheMenuSystemIsStarted) {
  PtySession s;
  Start(s, {Bin("zebpick")});
  ASSERT_TRUE(s.WaitForText("Tools")) << s.ScreenText();
  s.Send("\r");
  ASSERT_TRUE(s.WaitForText("Mark")) << s.ScreenText();
  s.Send("\r");
  EXPECT_EQ(s.WaitExit(), 0) << s.ScreenText();
  EXPECT_TRUE(s.Find("Nothing was started")) << s.ScreenText();
  EXPECT_TRUE(s.Find("zebcmd L.BAT")) << s.ScreenText();
  EXPECT_FALSE((access((home / "ran").c_str(), F_OK) == 0));
}

// Under the interpreter the flow stays the DOS one: the pick runs, and the
// screen never shows the note for a launcher run by hand.
TEST_F(LauncherByHand, UnderTheInterpreterThePickRunsWithoutTheNote) {
  PtySession s;
  Start(s, {Bin("zebcmd"), "L.BAT"});
  ASSERT_TRUE(s.WaitForText("Tools")) << s.ScreenText();
  s.Send("\r");
  ASSERT_TRUE(s.WaitForText("Mark")) << s.ScreenText();
  s.Send("\r");
  ASSERT_TRUE(s.WaitUntil([&] { return (access((home / "ran").c_str(), F_OK) == 0); })) << s.ScreenText();
  ASSERT_TRUE(s.WaitForText("Tools")) << "the main menu again: " << s.ScreenText();
  s.SendEsc();
  EXPECT_EQ(s.WaitExit(), 0) << s.ScreenText();
  EXPECT_EQ(s.Output().find("Nothing was started"), std::string::npos);
}

}  // namespace
