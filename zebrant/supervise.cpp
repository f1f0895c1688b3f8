#include "zebrant/supervise.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "platform/proctable.h"

namespace zebrant {
namespace {

// The signals the session waits for. SIGINT, SIGQUIT and SIGTSTP come from
// the terminal to the whole foreground group; they are the running
// program's (and zebcmd's) to act on, never zebrant's.
constexpr int kHeldSignals[] = {SIGCHLD, SIGHUP, SIGTERM, SIGINT, SIGQUIT, SIGTSTP};

struct SuperviseState {
  bool held = false;
  sigset_t set {};       // kHeldSignals
  sigset_t old_mask {};  // the mask before HoldSignals, for zebcmd
};
SuperviseState Supervise;

// Caught, not ignored: an ignored signal stays ignored across exec, a
// caught one is the default again in zebcmd.
void Nothing(int) {}

long NowMs() {
  timespec t {};
  clock_gettime(CLOCK_MONOTONIC, &t);
  return t.tv_sec * 1000L + t.tv_nsec / 1000000L;
}

// Waits up to ms for a held signal; returns it, or 0 on the time out.
int WaitSignal(long ms) {
  if (ms < 0) ms = 0;
  timespec t {};
  t.tv_sec = ms / 1000;
  t.tv_nsec = (ms % 1000) * 1000000L;
  for (;;) {
    const int sig = sigtimedwait(&Supervise.set, nullptr, &t);
    if (sig > 0) return sig;
    if (errno != EINTR) return 0;
  }
}

// Stops zebrant by the signal that stopped zebcmd, as its default action
// would, and comes back here when it is continued. In an orphaned process
// group (a login shell's) the kernel drops the stop and it goes on at once.
void StopLike(int sig) {
  if (sig == SIGSTOP) {
    raise(SIGSTOP);
    return;
  }
  struct sigaction dfl {}, old {};
  dfl.sa_handler = SIG_DFL;
  sigemptyset(&dfl.sa_mask);
  sigaction(sig, &dfl, &old);
  // Raised while still held, it joins the one the terminal may have sent
  // the whole job already, so that the unblock stops zebrant once, not
  // twice.
  raise(sig);
  sigset_t one, was;
  sigemptyset(&one);
  sigaddset(&one, sig);
  sigprocmask(SIG_UNBLOCK, &one, &was);
  sigprocmask(SIG_SETMASK, &was, nullptr);
  sigaction(sig, &old, nullptr);
}

// The living processes below zebrant that are still in its session.
std::vector<pid_t> SessionDescendants() {
  std::map<pid_t, ProcInfo> all = ReadProcTable();
  const pid_t self = getpid();
  const pid_t sid = getsid(0);
  std::vector<pid_t> below = {self};
  for (size_t i = 0; i < below.size(); ++i)
    for (const auto& [pid, e] : all)
      if (e.ppid == below[i] && pid != self) below.push_back(pid);
  std::vector<pid_t> out;
  for (size_t i = 1; i < below.size(); ++i) {
    const ProcInfo& e = all[below[i]];
    if (!e.Ended() && e.sid == sid) out.push_back(below[i]);
  }
  return out;
}

// Reaps every child that has ended; true when one of them was pid (its
// status then in status), stopped reports included when stopped is given.
bool Reap(pid_t pid, int& status, bool* stopped) {
  bool seen = false;
  int st = 0;
  pid_t r;
  while ((r = waitpid(-1, &st, WNOHANG | (stopped ? WUNTRACED : 0))) > 0) {
    if (r != pid) continue;
    if (WIFSTOPPED(st)) {
      if (stopped) *stopped = true;
      status = st;
      continue;
    }
    seen = true;
    status = st;
  }
  return seen;
}

// Ends what is left of the session below zebrant: SIGHUP and SIGCONT, and
// SIGKILL for what has not ended after the grace. Orphans come to zebrant
// (it is their subreaper) and are reaped here.
void EndLeftovers() {
  int ignored = 0;
  std::vector<pid_t> left = SessionDescendants();
  for (pid_t p : left) {
    kill(p, SIGHUP);
    kill(p, SIGCONT);
  }
  const long deadline = NowMs() + kLeftoverGraceMs;
  while (!left.empty() && NowMs() < deadline) {
    WaitSignal(std::min(100L, deadline - NowMs()));
    Reap(-1, ignored, nullptr);
    left = SessionDescendants();
  }
  for (pid_t p : left) kill(p, SIGKILL);
  const long reap_deadline = NowMs() + 1000;
  while (!left.empty() && NowMs() < reap_deadline) {
    WaitSignal(std::min(50L, reap_deadline - NowMs()));
    Reap(-1, ignored, nullptr);
    left = SessionDescendants();
  }
}

std::vector<char*> Pointers(std::vector<std::string>& strings) {
  std::vector<char*> out;
  for (std::string& s : strings) out.push_back(s.data());
  out.push_back(nullptr);
  return out;
}

}  // namespace

void HoldSignals() {
  if (Supervise.held) return;
  sigemptyset(&Supervise.set);
  struct sigaction catcher {};
  catcher.sa_handler = Nothing;
  sigemptyset(&catcher.sa_mask);
  for (int sig : kHeldSignals) {
    sigaddset(&Supervise.set, sig);
    sigaction(sig, &catcher, nullptr);
  }
  sigprocmask(SIG_BLOCK, &Supervise.set, &Supervise.old_mask);
  Supervise.held = true;
}

bool RunSession(const SessionStart& start, SessionEnd& end, std::string& error) {
  HoldSignals();
  // Orphans of the session come to zebrant, so that none is left behind
  // its end unseen.
  prctl(PR_SET_CHILD_SUBREAPER, 1, 0, 0, 0);
  std::vector<std::string> argv_strings = {"zebcmd", start.batch};
  std::vector<std::string> env_strings = start.env;
  std::vector<char*> argv = Pointers(argv_strings);
  std::vector<char*> envp = Pointers(env_strings);
  const pid_t pid = fork();
  if (pid < 0) {
    error = std::string("cannot start zebcmd: ") + std::strerror(errno);
    return false;
  }
  if (pid == 0) {
    for (int sig : kHeldSignals) signal(sig, SIG_DFL);
    sigprocmask(SIG_SETMASK, &Supervise.old_mask, nullptr);
    if (chdir(start.cwd.c_str()) != 0) {
      std::fprintf(stderr, "zebrant: %s: %s\n", start.cwd.c_str(), std::strerror(errno));
      _exit(127);
    }
    execve(start.zebcmd.c_str(), argv.data(), envp.data());
    std::fprintf(stderr, "zebrant: %s: %s\n", start.zebcmd.c_str(), std::strerror(errno));
    _exit(127);
  }

  int status = 0;
  int ending = 0;       // the signal that ends the session
  long deadline = 0;    // when zebcmd gets SIGKILL, once ending
  bool killed = false;  // SIGKILL sent
  for (;;) {
    bool stopped = false;
    if (Reap(pid, status, ending ? nullptr : &stopped)) break;
    if (stopped) {
      // The job was stopped: zebrant stops after zebcmd, and passes the
      // continue on.
      StopLike(WSTOPSIG(status));
      kill(pid, SIGCONT);
      continue;
    }
    int sig;
    if (!ending) {
      sig = sigwaitinfo(&Supervise.set, nullptr);
    } else {
      sig = WaitSignal(deadline - NowMs());
      if (sig == 0 && !killed) {
        kill(pid, SIGKILL);
        killed = true;
        deadline = NowMs() + 1000;
      } else if (sig == 0) {
        break;  // not even SIGKILL ended it in time: leave it to the kernel
      }
    }
    if ((sig == SIGHUP || sig == SIGTERM) && !ending) {
      ending = sig;
      kill(pid, sig);
      kill(pid, SIGCONT);
      deadline = NowMs() + kZebcmdGraceMs;
    }
  }
  if (ending) EndLeftovers();
  end.signal = ending;
  end.status = WIFEXITED(status) ? WEXITSTATUS(status) : WIFSIGNALED(status) ? 128 + WTERMSIG(status) : 1;
  return true;
}

void EndBySignal(int sig) {
  signal(sig, SIG_DFL);
  sigset_t one;
  sigemptyset(&one);
  sigaddset(&one, sig);
  sigprocmask(SIG_UNBLOCK, &one, nullptr);
  raise(sig);
  _exit(128 + sig);
}

}  // namespace zebrant
