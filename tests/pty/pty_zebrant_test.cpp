// zebrant end to end in a pseudo-terminal: the menu of a home in a session
// of its own, on a private copy of L.BAT in a session directory that is gone
// when the session ends (Esc, a hang-up at the menu or while a program
// runs); two sessions on one home; a read-only home run by a user that is
// not root; -c, open and locked. Drive D: is the home; small shell scripts
// on PATH stand for the programs.
#include <dirent.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <pwd.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "common/batchhead.h"
#include "harness/pty.h"
#include "platform/proctable.h"
#include "support/files.h"
#include "support/menu_line.h"

namespace fs = std::filesystem;
using zebpty::PtyOptions;
using zebpty::PtySession;

namespace {

using zebtest::CrLf;
using zebtest::MenuLine;
using zebtest::ReadFile;
using zebtest::WriteFile;

constexpr int kBar = 0x4F;  // white on red, in the settings below
const char kSettingsLine2[] = "D011415040011050050050050050050150";

// A file of /proc: "" when the process has gone meanwhile.
std::string ProcFile(const std::string& path) {
  const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return {};
  char buf[1024];
  const ssize_t n = read(fd, buf, sizeof buf);
  close(fd);
  return n > 0 ? std::string(buf, static_cast<size_t>(n)) : std::string();
}

// The processes of a session (by its id), from /proc; zombies left out.
int SessionProcesses(pid_t sid) {
  int n = 0;
  for (const auto& [pid, info] : ReadProcTable())
    if (info.sid == sid && !info.Ended()) ++n;
  return n;
}

// Whether a process of the session runs the named program.
bool SessionRuns(pid_t sid, const std::string& name) {
  DIR* d = opendir("/proc");
  if (!d) return false;
  bool found = false;
  while (dirent* e = readdir(d)) {
    if (e->d_name[0] < '1' || e->d_name[0] > '9') continue;
    const std::string dir = "/proc/" + std::string(e->d_name);
    const std::string stat = ProcFile(dir + "/stat");
    const size_t open = stat.find('('), close = stat.rfind(')');
    if (open == std::string::npos || close == std::string::npos) continue;
    int session = 0, ppid = 0, pgrp = 0;
    char state = 0;
    if (std::sscanf(stat.c_str() + close + 1, " %c %d %d %d", &state, &ppid, &pgrp, &session) != 4) continue;
    if (session == sid && stat.substr(open + 1, close - open - 1) == name) found = true;
  }
  closedir(d);
  return found;
}

// Waits (bounded, sleeping between looks) until pred holds.
bool Eventually(const std::function<bool()>& pred, int ms = 15000) {
  const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
  while (!pred()) {
    if (std::chrono::steady_clock::now() > until) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  return true;
}

class ZebrantPty : public ::testing::Test {
 protected:
  // root has an 8.3 name, so that the DOS view names the session
  // directories under it by their own names.
  std::string root, home, bin, tmp, logfile;

  void SetUp() override {
    char tmpl[] = "/tmp/zpXXXXXX";
    ASSERT_NE(mkdtemp(tmpl), nullptr);
    root = tmpl;
    home = root + "/home";
    bin = root + "/bin";
    tmp = root + "/tmp";
    logfile = root + "/log";
    fs::create_directory(home);
    fs::create_directory(bin);
    fs::create_directory(tmp);
    chmod(root.c_str(), 0755);
    chmod(tmp.c_str(), 01777);
    Script("SAY", "echo \"$@\"");
    Script("MARK", "printf '%s\\n' \"$*\" >> '" + logfile + "'");
    Script("NAP", "sleep 300");
    Script("STUBBORN", "trap '' HUP; sleep 300");
    // ESCAPE runs a command through $SHELL, as a program's shell escape does.
    Script("ESCAPE", "\"$SHELL\" -c 'MARK escaped'; echo \"status $?\"");
    Script("ENVLOG", "env > '" + root + "/env'; pwd >> '" + root + "/env'");
    std::string head;
    BatchHeadText("D", "\\", head);
    WriteFile(home + "/L.BAT", head, 0644);
    WriteFile(home + "/ZEBSetup.set", "\\\r\n" + std::string(kSettingsLine2) + "\r\n", 0644);
    WriteFile(home + "/Menu.ZEB", CrLf({MenuLine("System", "SYSTEM.ZEB")}), 0644);
    WriteFile(home + "/SYSTEM.ZEB",
              CrLf({MenuLine("Say one", "SAY picked-one |PAUSE"), MenuLine("Say two", "SAY picked-two |PAUSE"),
                    MenuLine("Environment", "ENVLOG"), MenuLine("Sleep", "NAP"),
                    MenuLine("Shell escape", "ESCAPE |PAUSE"), MenuLine("Stubborn", "STUBBORN")}),
              0644);
  }
  void TearDown() override { zebtest::RemoveTree(root); }

  void Script(const std::string& name, const std::string& body) {
    WriteFile(bin + "/" + name, "#!/bin/sh\n" + body + "\n", 0755);
  }
  // The session directories that stand in the temporary directory now.
  std::vector<std::string> SessionDirs() {
    std::vector<std::string> dirs;
    for (const auto& e : fs::directory_iterator(tmp)) dirs.push_back(e.path().string());
    return dirs;
  }
  // The home's files and their bytes, to show that a session leaves it as
  // it was.
  std::string HomeSnapshot() {
    std::string s;
    for (const auto& e : fs::directory_iterator(home)) s += e.path().filename().string() + ":" + ReadFile(e.path()) + "|";
    return s;
  }

  PtyOptions Options(std::vector<std::string> args, int rows = 25) {
    PtyOptions o;
    o.argv = {ZEB_BIN_DIR "/zebrant"};
    o.argv.insert(o.argv.end(), args.begin(), args.end());
    o.cwd = root;
    o.rows = rows;
    const char* path = std::getenv("PATH");
    o.env = {{"ZEB_DRIVES", "D=" + home},
             {"TMPDIR", tmp},
             {"XDG_RUNTIME_DIR", std::nullopt},
             {"ZEB_CONF", root + "/none.conf"},
             {"PATH", bin + ":" + (path ? path : "/usr/bin:/bin")}};
    WriteFile(root + "/none.conf", "# nothing set\n", 0644);
    return o;
  }
  // Waits for the main menu: its topic, as the bar.
  void WaitForMainMenu(PtySession& s) {
    ASSERT_TRUE(s.WaitForText("System")) << s.ScreenText();
    const auto at = s.Find("System");
    ASSERT_TRUE(at.has_value());
    ASSERT_TRUE(s.WaitForAttr(at->row, at->col, kBar)) << s.ScreenText();
  }
  // From the main menu into the sub-menu, down n entries, and Enter.
  void Pick(PtySession& s, int n) {
    ASSERT_NO_FATAL_FAILURE(WaitForMainMenu(s));
    s.Send(zebpty::key::Enter);
    ASSERT_TRUE(s.WaitForText("Say one")) << s.ScreenText();
    for (int i = 0; i < n; ++i) s.Send(zebpty::key::Down);
    s.Send(zebpty::key::Enter);
  }
};

// The menu comes up from `zebrant --home DIR` (on 80x24), a pick runs in
// the home with the session's settings in its environment (the session
// directory, the idle limit, the log made absolute, zebrant's own directory
// first on PATH, the private copy as the running batch), zebrant waits
// without using the processor, and Esc ends the session: exit 0, the session directory
// gone, the home as it was.
TEST_F(ZebrantPty, TheMenuComesUpAndEscEndsTheSessionWithItsDirectoryGone) {
  const std::string before = HomeSnapshot();
  PtySession s;
  ASSERT_TRUE(s.Start(Options({"--home", home, "--idle", "600", "--log", "audit.log"}, 24))) << s.Error();
  ASSERT_NO_FATAL_FAILURE(Pick(s, 2));
  ASSERT_NO_FATAL_FAILURE(WaitForMainMenu(s));
  const std::vector<std::string> dirs = SessionDirs();
  ASSERT_EQ(dirs.size(), 1u);
  const std::string dir = dirs[0];
  struct stat st;
  ASSERT_EQ(stat(dir.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0700u);
  const std::string env = ReadFile(root + "/env");
  EXPECT_NE(env.find("\nZEB_SESSION_DIR=" + dir + "\n"), std::string::npos) << env;
  EXPECT_NE(env.find("\nZEB_BATCH=" + dir + "/L.BAT\n"), std::string::npos) << env;
  EXPECT_NE(env.find("\nPATH=" ZEB_BIN_DIR ":" + bin + ":"), std::string::npos) << env;
  EXPECT_EQ(env.find("ZEB_LOCKED="), std::string::npos) << env;
  EXPECT_NE(env.find("\nZEB_IDLE=600\n"), std::string::npos) << env;
  EXPECT_NE(env.find("\nZEB_LOG=" + root + "/audit.log\n"), std::string::npos) << env;
  EXPECT_NE(env.find("\n" + home + "\n"), std::string::npos) << env;  // ran in the home
  // The copy holds the launcher's head; the home's L.BAT is untouched.
  std::string head;
  BatchHeadText("D", "\\", head);
  EXPECT_EQ(ReadFile(dir + "/L.BAT").substr(0, head.size()), head);
  EXPECT_EQ(HomeSnapshot(), before);
  // zebrant waits for zebcmd without using the processor: at most two clock
  // ticks in a second (a spinning wait takes about a hundred).
  const double cpu_before = s.CpuMs();
  s.Pause(1000);
  ASSERT_GE(cpu_before, 0);
  EXPECT_LE(s.CpuMs() - cpu_before, 2 * 1000.0 / sysconf(_SC_CLK_TCK));
  s.SendEsc();
  EXPECT_EQ(s.WaitExit(), 0) << s.ScreenText();
  EXPECT_TRUE(SessionDirs().empty());
  EXPECT_EQ(HomeSnapshot(), before);
  EXPECT_FALSE(s.SanitizerReported()) << s.Output();
}

// Two sessions on one home at the same time: each runs the pick made in it,
// never the other's, and both leave the home as it was.
TEST_F(ZebrantPty, TwoSessionsOnOneHomeEachRunTheirOwnPick) {
  const std::string before = HomeSnapshot();
  PtySession a, b;
  ASSERT_TRUE(a.Start(Options({"--home", home}))) << a.Error();
  ASSERT_TRUE(b.Start(Options({"--home", home}))) << b.Error();
  ASSERT_NO_FATAL_FAILURE(WaitForMainMenu(a));
  ASSERT_NO_FATAL_FAILURE(WaitForMainMenu(b));
  ASSERT_NO_FATAL_FAILURE(Pick(a, 0));
  ASSERT_TRUE(a.WaitForText("Press any key to continue")) << a.ScreenText();
  ASSERT_NO_FATAL_FAILURE(Pick(b, 1));
  ASSERT_TRUE(b.WaitForText("Press any key to continue")) << b.ScreenText();
  EXPECT_TRUE(a.Find("picked-one").has_value()) << a.ScreenText();
  EXPECT_FALSE(a.Find("picked-two").has_value()) << a.ScreenText();
  EXPECT_TRUE(b.Find("picked-two").has_value()) << b.ScreenText();
  EXPECT_FALSE(b.Find("picked-one").has_value()) << b.ScreenText();
  EXPECT_EQ(SessionDirs().size(), 2u);
  a.Send(" ");
  b.Send(" ");
  ASSERT_NO_FATAL_FAILURE(WaitForMainMenu(a));
  ASSERT_NO_FATAL_FAILURE(WaitForMainMenu(b));
  a.ClearOutput();
  b.ClearOutput();
  a.SendEsc();
  b.SendEsc();
  EXPECT_EQ(a.WaitExit(), 0) << a.ScreenText();
  EXPECT_EQ(b.WaitExit(), 0) << b.ScreenText();
  // Nothing ran after the menus were left.
  EXPECT_EQ(a.Output().find("picked"), std::string::npos);
  EXPECT_EQ(b.Output().find("picked"), std::string::npos);
  EXPECT_TRUE(SessionDirs().empty());
  EXPECT_EQ(HomeSnapshot(), before);
}

// A home that its users may only read (root's files, 644, the directory
// 755), run by a user that is not root: the menu, a pick and its PAUSE, and
// Esc work, and the home stays as it was.
TEST_F(ZebrantPty, AReadOnlyHomeWorksForAUserWhoIsNotRoot) {
  ASSERT_EQ(chmod(home.c_str(), 0755), 0);
  const std::string before = HomeSnapshot();
  PtyOptions o = Options({"--home", home});
  if (geteuid() == 0) {
    // The build may lie in a directory that only its owner can enter (a
    // clone in a mktemp directory): the other user runs copies of the
    // programs the session needs, from a directory it can reach.
    const std::string progs = root + "/progs";
    ASSERT_EQ(mkdir(progs.c_str(), 0755), 0);
    for (const char* name : {"zebrant", "zebcmd", "zebpick"}) {
      std::error_code ec;
      fs::copy_file(std::string(ZEB_BIN_DIR "/") + name, progs + "/" + name, ec);
      ASSERT_FALSE(ec) << name << ": " << ec.message();
      ASSERT_EQ(chmod((progs + "/" + name).c_str(), 0755), 0);
    }
    o.argv[0] = progs + "/zebrant";
    o.argv.insert(o.argv.begin(), {"setpriv", "--reuid=65534", "--regid=65534", "--clear-groups", "--"});
  }
  PtySession s;
  ASSERT_TRUE(s.Start(o)) << s.Error();
  ASSERT_NO_FATAL_FAILURE(Pick(s, 1));
  ASSERT_TRUE(s.WaitForText("Press any key to continue")) << s.ScreenText();
  EXPECT_TRUE(s.Find("picked-two").has_value()) << s.ScreenText();
  EXPECT_FALSE(s.Find("Access denied").has_value()) << s.ScreenText();
  const std::vector<std::string> dirs = SessionDirs();
  ASSERT_EQ(dirs.size(), 1u);
  struct stat st;
  ASSERT_EQ(stat(dirs[0].c_str(), &st), 0);
  EXPECT_EQ(st.st_uid, geteuid() == 0 ? 65534u : geteuid());
  s.Send(" ");
  ASSERT_NO_FATAL_FAILURE(WaitForMainMenu(s));
  s.SendEsc();
  EXPECT_EQ(s.WaitExit(), 0) << s.ScreenText();
  EXPECT_TRUE(SessionDirs().empty());
  EXPECT_EQ(HomeSnapshot(), before);
  EXPECT_FALSE(s.SanitizerReported()) << s.Output();
}

// -c runs its command through /bin/sh when the session is open, and is
// refused (a message, exit 1, nothing run) when it is locked: by --locked,
// by the configuration file, or by ZEB_LOCKED=1 from a locked session.
TEST_F(ZebrantPty, MinusCRunsACommandUnlessTheSessionIsLocked) {
  const std::string marker = root + "/ran";
  const std::string command = "touch '" + marker + "'; echo \"ran $0 $1\"; exit 3";
  WriteFile(root + "/locked.conf", "locked = yes\n", 0644);
  struct Case {
    const char* name;
    std::vector<std::string> args;
    zebpty::EnvList env;
    bool runs;
  };
  const Case cases[] = {
      {"open", {"-c", command, "zero", "one"}, {}, true},
      {"--locked", {"--locked", "-c", command}, {}, false},
      {"locked = yes", {"-c", command}, {{"ZEB_CONF", root + "/locked.conf"}}, false},
      {"ZEB_LOCKED=1", {"-c", command}, {{"ZEB_LOCKED", "1"}}, false},
  };
  for (const Case& c : cases) {
    fs::remove(marker);
    PtyOptions o = Options(c.args);
    o.env.insert(o.env.end(), c.env.begin(), c.env.end());
    PtySession s;
    ASSERT_TRUE(s.Start(o)) << s.Error();
    const int status = s.WaitExit();
    if (c.runs) {
      EXPECT_EQ(status, 3) << c.name;
      EXPECT_TRUE(s.Find("ran zero one").has_value()) << c.name << "\n" << s.ScreenText();
      EXPECT_TRUE(fs::exists(marker)) << c.name;
    } else {
      EXPECT_EQ(status, 1) << c.name;
      EXPECT_TRUE(s.Find("zebrant: this session is locked: commands cannot be run.").has_value())
          << c.name << "\n" << s.ScreenText();
      EXPECT_FALSE(fs::exists(marker)) << c.name;
    }
    EXPECT_TRUE(SessionDirs().empty()) << c.name;
  }
}

// In a locked session a program's shell escape ($SHELL -c, as less's "!"
// and vi's ":sh" run it) meets zebrant, which refuses it.
TEST_F(ZebrantPty, ALockedSessionsShellEscapeIsRefused) {
  PtySession s;
  ASSERT_TRUE(s.Start(Options({"--home", home, "--locked"}))) << s.Error();
  ASSERT_NO_FATAL_FAILURE(Pick(s, 4));
  ASSERT_TRUE(s.WaitForText("Press any key to continue")) << s.ScreenText();
  EXPECT_TRUE(s.Find("zebrant: this session is locked: commands cannot be run.").has_value()) << s.ScreenText();
  EXPECT_TRUE(s.Find("status 1").has_value()) << s.ScreenText();
  EXPECT_EQ(ReadFile(logfile), "");
  s.Send(" ");
  ASSERT_NO_FATAL_FAILURE(WaitForMainMenu(s));
}

// A hang-up (the terminal's window closed) at the menu and while a program
// runs (`sleep 300` in a script, also one that ignores SIGHUP), and a
// SIGTERM while a program runs:
// zebrant ends by that signal, nothing of the session stays running, and
// the session directory is gone.
TEST_F(ZebrantPty, AHangUpOrSigtermEndsTheWholeSessionAndRemovesItsDirectory) {
  struct Case {
    const char* name;
    bool while_a_program_runs;
    int signal;  // SIGHUP: the master closed
    int entry;   // the sub-menu entry that runs the program
  };
  const Case cases[] = {
      {"hang-up at the menu", false, SIGHUP, 0},
      {"hang-up while sleep 300 runs", true, SIGHUP, 3},
      {"SIGTERM while sleep 300 runs", true, SIGTERM, 3},
      {"hang-up while a program that ignores it runs", true, SIGHUP, 5},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    PtySession s;
    ASSERT_TRUE(s.Start(Options({"--home", home}))) << s.Error();
    const pid_t sid = s.Pid();
    if (c.while_a_program_runs) {
      ASSERT_NO_FATAL_FAILURE(Pick(s, c.entry));
      const char* script = c.entry == 5 ? "STUBBORN" : "NAP";
      ASSERT_TRUE(Eventually([&] { return SessionRuns(sid, "sleep") && SessionRuns(sid, script); }))
          << s.ScreenText();
    } else {
      ASSERT_NO_FATAL_FAILURE(WaitForMainMenu(s));
    }
    ASSERT_EQ(SessionDirs().size(), 1u);
    if (c.signal == SIGHUP)
      s.HangUp();
    else
      kill(s.Pid(), c.signal);
    EXPECT_EQ(s.WaitExit(), 128 + c.signal);
    EXPECT_TRUE(Eventually([&] { return SessionProcesses(sid) == 0; }, 10000))
        << SessionProcesses(sid) << " processes left";
    EXPECT_TRUE(SessionDirs().empty());
  }
}

// Where the home comes from: --home, the configuration file (with %u), the
// current directory when it holds L.BAT; the command line wins over the
// file; started as a login shell ("-zebrant") it reads the same. Without a
// home, or with one that holds no L.BAT, a message says what is missing.
TEST_F(ZebrantPty, TheHomeComesFromTheCommandLineTheFileOrTheCurrentDirectory) {
  const char* user = std::getenv("USER");
  const std::string name = getpwuid(geteuid()) ? getpwuid(geteuid())->pw_name : (user ? user : "");
  fs::create_directory(root + "/users");
  fs::create_directory_symlink(home, root + "/users/" + name);
  WriteFile(root + "/home.conf", "# per user\nhome = " + root + "/users/%u\n", 0644);
  WriteFile(root + "/bin.conf", "home = " + bin + "\n", 0644);
  struct Case {
    const char* name;
    std::vector<std::string> argv;  // empty: zebrant alone
    std::string cwd;
    std::string conf;
    int status;           // 0: the menu comes up and Esc ends it
    std::string message;  // else this is shown
  };
  const std::string zebrant = ZEB_BIN_DIR "/zebrant";
  const Case cases[] = {
      {"the file's home with %u", {}, root, root + "/home.conf", 0, ""},
      {"the current directory", {}, home, root + "/none.conf", 0, ""},
      {"the command line wins", {zebrant, "--home", home}, root, root + "/bin.conf", 0, ""},
      {"a login shell", {"/bin/bash", "-c", "exec -a -zebrant " + zebrant}, root, root + "/home.conf", 0, ""},
      {"no home", {}, root, root + "/none.conf", 2, "zebrant: no home directory: give one with --home DIR"},
      {"no L.BAT", {}, root, root + "/bin.conf", 1,
       "zebrant: " + bin + ": no L.BAT in this home directory"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    PtyOptions o = Options({});
    if (!c.argv.empty()) o.argv = c.argv;
    o.cwd = c.cwd;
    o.env.push_back({"ZEB_CONF", c.conf});
    PtySession s;
    ASSERT_TRUE(s.Start(o)) << s.Error();
    if (c.status == 0) {
      ASSERT_NO_FATAL_FAILURE(WaitForMainMenu(s));
      s.SendEsc();
    }
    EXPECT_EQ(s.WaitExit(), c.status) << s.ScreenText();
    if (!c.message.empty()) {
      EXPECT_TRUE(s.Find(c.message).has_value()) << s.ScreenText();
    }
    EXPECT_TRUE(SessionDirs().empty());
  }
}

// The session directory is a fresh 0700 one in $XDG_RUNTIME_DIR when that
// is usable (the user's own, writable by nobody else), else under the
// temporary directory.
TEST_F(ZebrantPty, TheSessionDirectoryIsInTheRuntimeDirectoryWhenItIsUsable) {
  const std::string run = root + "/run";
  struct Case {
    const char* name;
    mode_t mode;  // 0: no such directory
    bool in_run;
  };
  const Case cases[] = {{"usable", 0700, true}, {"writable by others", 0777, false}, {"missing", 0, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    fs::remove_all(run);
    if (c.mode) {
      fs::create_directory(run);
      chmod(run.c_str(), c.mode);
    }
    PtyOptions o = Options({"--home", home});
    o.env.push_back({"XDG_RUNTIME_DIR", run});
    PtySession s;
    ASSERT_TRUE(s.Start(o)) << s.Error();
    ASSERT_NO_FATAL_FAILURE(WaitForMainMenu(s));
    std::vector<std::string> in_run;
    if (c.mode)
      for (const auto& e : fs::directory_iterator(run)) in_run.push_back(e.path().string());
    EXPECT_EQ(in_run.size(), c.in_run ? 1u : 0u);
    EXPECT_EQ(SessionDirs().size(), c.in_run ? 0u : 1u);
    const std::string dir = c.in_run ? (in_run.empty() ? "" : in_run[0]) : (SessionDirs().empty() ? "" : SessionDirs()[0]);
    struct stat st;
    ASSERT_EQ(stat(dir.c_str(), &st), 0) << dir;
    EXPECT_EQ(st.st_mode & 0777, 0700u);
    s.SendEsc();
    EXPECT_EQ(s.WaitExit(), 0) << s.ScreenText();
    EXPECT_FALSE(fs::exists(dir));
  }
}

// --log FILE: the session's picks are logged to the file (made 0600), one
// line for the one command run, with its command, directory and status.
TEST_F(ZebrantPty, TheLogGetsALineForEachCommandRun) {
  const std::string log = root + "/audit.log";
  PtySession s;
  ASSERT_TRUE(s.Start(Options({"--home", home, "--log", log}))) << s.Error();
  ASSERT_NO_FATAL_FAILURE(Pick(s, 0));
  ASSERT_TRUE(s.WaitForText("Press any key to continue")) << s.ScreenText();
  s.Send(" ");
  ASSERT_NO_FATAL_FAILURE(WaitForMainMenu(s));
  s.SendEsc();
  EXPECT_EQ(s.WaitExit(), 0) << s.ScreenText();
  const std::string text = ReadFile(log);
  EXPECT_EQ(std::count(text.begin(), text.end(), '\n'), 1) << text;
  EXPECT_NE(text.find(" command=\"SAY picked-one \" dir=" + home + " status=0 "), std::string::npos) << text;
  struct stat st;
  ASSERT_EQ(stat(log.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0600u);
}

// Under an interactive shell with job control: the job stopped at the menu
// (kill -TSTP, as Ctrl+Z in a program does) gives the shell its prompt
// back, only after zebcmd and the launcher have stopped; fg brings the menu
// back, and Esc then ends the session.
TEST_F(ZebrantPty, AStoppedSessionComesBackWithFg) {
  const char kPrompt[] = "zeb$ ";
  PtyOptions o = Options({});
  o.argv = {"/bin/bash", "--norc", "--noprofile", "-i"};
  o.env.push_back({"PS1", kPrompt});
  o.env.push_back({"HISTFILE", "/dev/null"});
  o.env.push_back({"INPUTRC", "/dev/null"});
  PtySession s;
  ASSERT_TRUE(s.Start(o)) << s.Error();
  ASSERT_TRUE(s.WaitForText(kPrompt)) << s.ScreenText();
  ASSERT_TRUE(s.Send(std::string(ZEB_BIN_DIR) + "/zebrant --home " + home + "\r"));
  ASSERT_NO_FATAL_FAILURE(WaitForMainMenu(s));
  ASSERT_TRUE(s.WaitQuiet(150));
  const std::string children = ReadFile("/proc/" + std::to_string(s.Pid()) + "/task/" +
                                        std::to_string(s.Pid()) + "/children");
  const pid_t job = static_cast<pid_t>(std::atoi(children.c_str()));
  ASSERT_GT(job, 0);
  ASSERT_EQ(kill(-job, SIGTSTP), 0);
  ASSERT_TRUE(s.WaitForText("Stopped")) << s.ScreenText();
  EXPECT_TRUE(s.WaitUntil([&] { return s.CursorVisible() && !s.DecMode(1003); })) << s.ScreenText();
  EXPECT_EQ(SessionDirs().size(), 1u);
  s.ClearOutput();
  ASSERT_TRUE(s.Send("fg\r"));
  ASSERT_NO_FATAL_FAILURE(WaitForMainMenu(s));
  ASSERT_TRUE(s.WaitQuiet(150));
  s.SendEsc();
  ASSERT_TRUE(s.WaitUntil([&] { return s.Output().find(kPrompt) != std::string::npos; })) << s.ScreenText();
  EXPECT_TRUE(SessionDirs().empty());
  ASSERT_TRUE(s.Send("exit 0\r"));
  EXPECT_EQ(s.WaitExit(), 0);
}

}  // namespace
