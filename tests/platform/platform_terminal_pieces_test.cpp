// The small terminal pieces that the console's backend and zebcmd share:
// raw mode on a real pseudo-terminal, the stop by the default action from
// inside a stop handler, and the monotonic clock.
#include <gtest/gtest.h>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <string>

#include "platform/monoclock.h"
#include "platform/rawmode.h"
#include "platform/stopsignal.h"

namespace {

// A pty in the kernel's default (cooked) modes.
struct Pty {
  int master = -1, slave = -1;
  Pty() {
    master = posix_openpt(O_RDWR | O_NOCTTY);
    if (master < 0 || grantpt(master) != 0 || unlockpt(master) != 0) return;
    slave = open(ptsname(master), O_RDWR | O_NOCTTY);
  }
  ~Pty() {
    if (slave >= 0) close(slave);
    if (master >= 0) close(master);
  }
  static std::string ReadAll(int fd) {
    std::string got;
    pollfd p{fd, POLLIN, 0};
    while (poll(&p, 1, 100) > 0) {
      char buf[64];
      const ssize_t n = read(fd, buf, sizeof buf);
      if (n <= 0) break;
      got.append(buf, static_cast<size_t>(n));
    }
    return got;
  }
};

// What a person types reaches the program byte for byte in raw mode: no
// signal for Ctrl+C, Ctrl+\ or Ctrl+Z, no CR made a LF, no flow control, no
// echo; output is processed or not as asked.
TEST(RawMode, BytesPassUnchangedAndOutputAsAsked) {
  for (RawOutput output : {RawOutput::Processed, RawOutput::AsWritten}) {
    SCOPED_TRACE(output == RawOutput::Processed ? "processed" : "as written");
    Pty pty;
    ASSERT_GE(pty.slave, 0);
    termios cooked{};
    ASSERT_EQ(tcgetattr(pty.slave, &cooked), 0);
    ASSERT_TRUE(SetTerminalModes(pty.slave, RawModeOf(cooked, output)));
    const std::string typed = "\x03\x1c\x1a\x13\x11\r\xe9x";
    ASSERT_EQ(write(pty.master, typed.data(), typed.size()), static_cast<ssize_t>(typed.size()));
    EXPECT_EQ(Pty::ReadAll(pty.slave), typed);
    EXPECT_EQ(Pty::ReadAll(pty.master), "") << "no echo";
    ASSERT_EQ(write(pty.slave, "a\nb", 3), 3);
    EXPECT_EQ(Pty::ReadAll(pty.master), output == RawOutput::Processed ? "a\r\nb" : "a\nb");
    termios now{};
    ASSERT_EQ(tcgetattr(pty.slave, &now), 0);
    EXPECT_EQ(now.c_cflag & CSIZE, static_cast<tcflag_t>(CS8));
    EXPECT_EQ(now.c_cc[VMIN], 1);
    EXPECT_EQ(now.c_cc[VTIME], 0);
  }
}

volatile sig_atomic_t g_continued = 0;

void StopHandler(int) {
  StopByDefault(SIGTSTP);
  g_continued = 1;
}

// A stop handler that calls it stops the process, goes on when continued,
// and leaves its own action and the signal mask as they were: a second stop
// comes to the same handler.
TEST(StopByDefault, StopsFromInsideTheHandlerAndKeepsTheHandler) {
  const pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    // A group of its own, whose parent (this test) is in another group of
    // the session: the kernel discards stops in an orphaned group.
    setpgid(0, 0);
    struct sigaction sa {};
    sa.sa_handler = StopHandler;
    sigemptyset(&sa.sa_mask);
    sigaction(SIGTSTP, &sa, nullptr);
    for (int round = 0; round < 2; ++round) {
      g_continued = 0;
      raise(SIGTSTP);
      if (!g_continued) _exit(10 + round);
    }
    struct sigaction now {};
    sigaction(SIGTSTP, nullptr, &now);
    sigset_t mask;
    sigprocmask(SIG_BLOCK, nullptr, &mask);
    _exit(now.sa_handler == StopHandler && !sigismember(&mask, SIGTSTP) ? 0 : 20);
  }
  for (int round = 0; round < 2; ++round) {
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, WUNTRACED), child);
    ASSERT_TRUE(WIFSTOPPED(status)) << "round " << round;
    EXPECT_EQ(WSTOPSIG(status), SIGTSTP);
    kill(child, SIGCONT);
  }
  int status = 0;
  ASSERT_EQ(waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0);
}

TEST(MonotonicMs, CountsTheTimeThatPassed) {
  const long long start = MonotonicMs();
  usleep(30 * 1000);
  const long long passed = MonotonicMs() - start;
  EXPECT_GE(passed, 30);
  EXPECT_LT(passed, 60 * 1000);
}

}  // namespace
