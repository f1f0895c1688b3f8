// The list of signals whose default action ends the process, checked against
// what the system really does with each signal's default action.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <vector>

#include "platform/terminal.h"

namespace {

// What the default action of sig does to a child that raises it: 'e' ends
// it, 's' stops it, 'n' neither (ignored, or continue).
char DefaultAction(int sig) {
  const pid_t child = fork();
  if (child == 0) {
    signal(sig, SIG_DFL);
    sigset_t none;
    sigemptyset(&none);
    sigprocmask(SIG_SETMASK, &none, nullptr);
    raise(sig);
    _exit(0);
  }
  if (child < 0) return '?';
  int status = 0;
  if (waitpid(child, &status, WUNTRACED) != child) return '?';
  if (WIFSTOPPED(status)) {
    kill(child, SIGKILL);
    waitpid(child, &status, 0);
    return 's';
  }
  return WIFSIGNALED(status) && WTERMSIG(status) == sig ? 'e' : 'n';
}

TEST(EndingSignals, AreExactlyTheCatchableSignalsWhoseDefaultEndsTheProcess) {
  std::vector<int> list;
  SignalsThatEndTheProcess(list);
  for (int sig = 1; sig < NSIG; ++sig) {
    if (sig == SIGKILL || sig == SIGSTOP) {
      EXPECT_EQ(std::count(list.begin(), list.end(), sig), 0) << "cannot be caught: " << sig;
      continue;
    }
    const bool listed = std::count(list.begin(), list.end(), sig) == 1;
    EXPECT_EQ(listed, DefaultAction(sig) == 'e') << "signal " << sig << " (" << strsignal(sig) << ")";
  }
}

}  // namespace
