// The launcher without a terminal, started from L.BAT: it cannot show a
// menu, so it makes no pick, and the batch must end there instead of running
// the command block of an earlier run again (and looping back to the
// launcher for ever, with nobody at the keys).
#include <fcntl.h>
#include <gtest/gtest.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "support/home_fixture.h"
#include "common/batchhead.h"
#include "platform/batchlink.h"

extern char** environ;
namespace fs = std::filesystem;
using zebtest::ReadFile;
using zebtest::WriteFile;

namespace {

struct RunResult {
  int status = -1;  // exit code; -1 when it had to be killed
  std::string output;
};

// Runs argv in dir with stdin from /dev/null and stdout and stderr to a file;
// waits up to timeout_ms, then kills it.
RunResult RunWithoutTerminal(const std::vector<std::string>& argv, const std::string& dir,
                       const std::vector<std::string>& env, int timeout_ms) {
  RunResult r;
  const std::string out = dir + "/../out";
  posix_spawn_file_actions_t fa;
  posix_spawn_file_actions_init(&fa);
  posix_spawn_file_actions_addopen(&fa, 0, "/dev/null", O_RDONLY, 0);
  posix_spawn_file_actions_addopen(&fa, 1, out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  posix_spawn_file_actions_adddup2(&fa, 1, 2);
  posix_spawn_file_actions_addchdir_np(&fa, dir.c_str());
  posix_spawnattr_t attr;
  posix_spawnattr_init(&attr);
  posix_spawnattr_setflags(&attr, POSIX_SPAWN_SETSID);
  std::vector<char*> args, envp;
  for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
  args.push_back(nullptr);
  for (const std::string& e : env) envp.push_back(const_cast<char*>(e.c_str()));
  envp.push_back(nullptr);
  pid_t pid = -1;
  int rc = posix_spawn(&pid, args[0], &fa, &attr, args.data(), envp.data());
  posix_spawn_file_actions_destroy(&fa);
  posix_spawnattr_destroy(&attr);
  if (rc != 0) return r;
  auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeout_ms);
  int ws = 0;
  for (;;) {
    pid_t w = waitpid(pid, &ws, WNOHANG);
    if (w == pid) {
      r.status = WIFEXITED(ws) ? WEXITSTATUS(ws) : 128 + WTERMSIG(ws);
      break;
    }
    if (std::chrono::steady_clock::now() > deadline) {
      kill(-pid, SIGKILL);
      waitpid(pid, &ws, 0);
      break;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  r.output = ReadFile(out);
  return r;
}

size_t Count(const std::string& text, const std::string& what) {
  size_t n = 0;
  for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++n;
  return n;
}

class NoTerminal : public ::testing::Test {
 protected:
  void SetUp() override {
    root = zebtest::MakeTempDir("zebnoterm");
    ASSERT_FALSE(root.empty());
    home = root + "/home";
    bin = root + "/bin";
    fs::create_directory(home);
    fs::create_directory(bin);
    WriteFile(bin + "/SAY", "#!/bin/sh\necho \"$@\"\n");
    chmod((bin + "/SAY").c_str(), 0755);
    BatchHeadText("D", "\\", head);
    WriteFile(home + "/ZEBSetup.set", "\\\r\nD011415040011050050050050050050150\r\n");
    WriteFile(home + "/L.BAT", head + "D:\r\nCD\\\r\nSAY the old block ran\r\nGoto Start\r\n");
  }
  void TearDown() override {
    std::error_code ec;
    fs::permissions(home + "/L.BAT", fs::perms::owner_all, fs::perm_options::add, ec);
    fs::remove_all(root, ec);
  }
  // The environment the interpreter gives the launcher: it runs L.BAT and
  // goes on reading after the head.
  std::vector<std::string> Env(const std::string& running = "L.BAT") {
    const char* path = std::getenv("PATH");
    std::vector<std::string> env = {
        "ZEB_DRIVES=D=" + home,
        "PATH=" + std::string(ZEB_BIN_DIR) + ":" + bin + ":" + (path ? path : "/usr/bin:/bin"),
        std::string(kBatchFileVar) + "=" + home + "/" + running,
        std::string(kBatchOffsetVar) + "=" + std::to_string(head.size()),
    };
    for (const char* keep : {"ASAN_OPTIONS", "UBSAN_OPTIONS", "LANG"})
      if (const char* v = std::getenv(keep)) env.push_back(std::string(keep) + "=" + v);
    return env;
  }
  std::string root, home, bin, head;
};

// zebcmd runs L.BAT without a terminal: the launcher says why it cannot run
// and the batch ends; the old block does not run and nothing loops.
TEST_F(NoTerminal, TheBatchEndsAfterTheLauncher) {
  RunResult r = RunWithoutTerminal({ZEB_BIN_DIR "/zebcmd", "L.BAT"}, home, Env(), 10000);
  ASSERT_NE(r.status, -1) << "still running after 10 s:\n" << r.output.substr(0, 2000);
  EXPECT_EQ(r.status, 0) << r.output;
  EXPECT_EQ(Count(r.output, "This program must be run on a terminal."), 1u) << r.output;
  EXPECT_EQ(r.output.find("the old block ran"), std::string::npos) << r.output;
  EXPECT_EQ(ReadFile(home + "/L.BAT"), head);
}

struct DirectCase {
  const char* name;
  bool read_only;
  const char* running;  // the batch file the interpreter runs, in the home
  int status;
  bool cut;
};

// The launcher alone, as the interpreter starts it: its exit status tells the
// interpreter to end the batch where the old block could not be cut off.
TEST_F(NoTerminal, LauncherCutsTheBlockOrAsksToEndTheBatch) {
  const std::string old = ReadFile(home + "/L.BAT");
  const DirectCase cases[] = {
      {"writable L.BAT: cut, the usual status", false, "L.BAT", 1, true},
      {"read-only L.BAT: kept, the batch is to end", true, "L.BAT", kExitEndBatch, false},
      {"another batch file: both kept, the batch is to end", false, "OTHER.BAT", kExitEndBatch,
       false},
  };
  for (const DirectCase& c : cases) {
    WriteFile(home + "/L.BAT", old);
    WriteFile(home + "/OTHER.BAT", old);
    if (c.read_only) chmod((home + "/L.BAT").c_str(), 0444);
    RunResult r = RunWithoutTerminal({ZEB_BIN_DIR "/zebpick"}, home, Env(c.running), 10000);
    EXPECT_EQ(r.status, c.status) << c.name << "\n" << r.output;
    EXPECT_NE(r.output.find("This program must be run on a terminal."), std::string::npos) << c.name;
    EXPECT_EQ(ReadFile(home + "/L.BAT"), c.cut ? head : old) << c.name;
    EXPECT_EQ(ReadFile(home + "/OTHER.BAT"), old) << c.name;
    chmod((home + "/L.BAT").c_str(), 0644);
  }
}

}  // namespace
