#include "zebcmd/program.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/signalfd.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "platform/monoclock.h"
#include "platform/posixio.h"
#include "platform/proctable.h"
#include "platform/session.h"
#include "platform/stopsignal.h"
#include "zebcmd/console.h"

namespace zebcmd {
namespace {

// In the child, before exec: what zebcmd ignores or catches is the program's
// to decide again.
void DefaultSignals() {
  for (int sig : {SIGINT, SIGQUIT, SIGTSTP, SIGCONT, SIGTERM, SIGHUP, SIGTTOU, SIGTTIN, SIGPIPE})
    signal(sig, SIG_DFL);
  sigset_t none;
  sigemptyset(&none);
  sigprocmask(SIG_SETMASK, &none, nullptr);
}

// Writes the bytes to the pipe and closes it; a reader that has gone ends it.
void Feed(int fd, const std::string& bytes) {
  struct sigaction ign {}, old {};
  ign.sa_handler = SIG_IGN;
  sigemptyset(&ign.sa_mask);
  sigaction(SIGPIPE, &ign, &old);
  WriteAll(fd, bytes.data(), bytes.size());
  close(fd);
  sigaction(SIGPIPE, &old, nullptr);
}

// Whether the process is stopped now.
bool StoppedNow(pid_t pid) {
  ProcInfo st;
  return ReadProcInfo(pid, st) && st.Stopped();
}

// Every process that a program of zebcmd's left: zebcmd's descendants, and
// the members of its process group (where the programs run) that a parent
// which ended left behind, but never zebcmd itself or the processes it
// descends from (the shell or start program that runs it). Zombies, which
// hold nothing, are left out.
std::vector<pid_t> ProgramProcesses() {
  std::map<pid_t, ProcInfo> all = ReadProcTable();
  const pid_t self = getpid();
  std::set<pid_t> ancestors;
  for (pid_t p = getppid(); p > 1 && ancestors.insert(p).second;) {
    auto it = all.find(p);
    if (it == all.end()) break;
    p = it->second.ppid;
  }
  auto descends = [&](pid_t p) {
    for (int depth = 0; p > 1 && depth < 4096; ++depth) {
      auto it = all.find(p);
      if (it == all.end()) return false;
      if (it->second.ppid == self) return true;
      p = it->second.ppid;
    }
    return false;
  };
  std::vector<pid_t> found;
  for (const auto& [pid, st] : all) {
    if (pid == self || ancestors.count(pid) || st.Ended()) continue;
    if (descends(pid) || st.pgrp == getpgrp()) found.push_back(pid);
  }
  return found;
}

void SignalAll(const std::vector<pid_t>& pids, int sig) {
  for (pid_t p : pids) kill(p, sig);
}

// How long the programs get to end on the hang-up before they are killed.
constexpr long kHangUpGraceMs = 2000;

// The terminal is gone: every process the program left gets SIGHUP and
// SIGCONT (a stopped one must run to see it), and SIGKILL when it has not
// ended after kHangUpGraceMs. Waits in poll() for the program's end between
// looks at the rest; returns once nothing is left (the program reaped).
void HangUpTheProgram(pid_t pid, int sfd, int& status) {
  SignalAll(ProgramProcesses(), SIGHUP);
  SignalAll(ProgramProcesses(), SIGCONT);
  const long long deadline = MonotonicMs() + kHangUpGraceMs;
  bool reaped = false;
  for (;;) {
    if (!reaped && waitpid(pid, &status, WNOHANG) == pid) reaped = true;
    const std::vector<pid_t> left = ProgramProcesses();
    if (reaped && left.empty()) return;
    const long long wait = deadline - MonotonicMs();
    if (wait <= 0) {
      SignalAll(left, SIGKILL);
      if (!reaped) waitpid(pid, &status, 0);
      return;
    }
    pollfd p{sfd, POLLIN, 0};
    // SIGCHLD tells of zebcmd's own child only: the others are looked at
    // again every 50 ms.
    if (poll(&p, 1, static_cast<int>(wait < 50 ? wait : 50)) > 0) {
      signalfd_siginfo si;
      while (read(sfd, &si, sizeof si) == static_cast<ssize_t>(sizeof si)) {
      }
    }
  }
}

// How long zebcmd, asked to stop, waits for its program to stop first.
constexpr long kStopAfterProgramMs = 2000;

// Waits for the program to end. A SIGTSTP that stops the job reaches the
// program and zebcmd at once; zebcmd stops only once the program has
// stopped (after its handler gave the terminal its modes back), or after
// kStopAfterProgramMs when it does not stop, so that the shell running the
// job takes the terminal back only after the program. Locked down, zebcmd
// never stops, and a program that stopped itself is continued.
// A hang-up of the terminal (SIGHUP, or the terminal's end seen on stdin)
// ends every process of the program (HangUpTheProgram). Returns false when
// waitpid() fails.
bool WaitForTheProgram(pid_t pid, int& status, bool& hung_up) {
  sigset_t wanted, was;
  sigemptyset(&wanted);
  sigaddset(&wanted, SIGCHLD);
  sigaddset(&wanted, SIGTSTP);
  sigaddset(&wanted, SIGHUP);
  sigprocmask(SIG_BLOCK, &wanted, &was);
  const int sfd = signalfd(-1, &wanted, SFD_CLOEXEC | SFD_NONBLOCK);
  const bool watch_terminal = isatty(STDIN_FILENO);
  const bool locked = SessionLocked();
  bool asked = false;  // a SIGTSTP came, zebcmd has not stopped yet
  long long asked_at = 0;
  bool ok = true;
  hung_up = false;
  for (;;) {
    if (HangUpNoted()) {
      hung_up = true;
      HangUpTheProgram(pid, sfd, status);
      break;
    }
    const pid_t r = waitpid(pid, &status, WNOHANG | WUNTRACED);
    if (r < 0 && errno != EINTR) {
      ok = false;
      break;
    }
    if (r == pid && !WIFSTOPPED(status)) break;
    if (r == pid && locked) kill(pid, SIGCONT);  // stopped by itself: nothing stops
    long waited_ms = 0;
    if (asked) {
      waited_ms = static_cast<long>(MonotonicMs() - asked_at);
      // Stopped now: a stop that waitpid() reported may be over already.
      if (StoppedNow(pid) || waited_ms >= kStopAfterProgramMs) {
        asked = false;
        StopByDefault(SIGTSTP);
        continue;
      }
    }
    pollfd p[2] = {{sfd, POLLIN, 0}, {STDIN_FILENO, 0, 0}};
    // Without a signalfd (none could be made) the signals are looked for
    // every 100 ms instead.
    int wait_ms = asked ? static_cast<int>(kStopAfterProgramMs - waited_ms) : -1;
    if (sfd < 0 && (wait_ms < 0 || wait_ms > 100)) wait_ms = 100;
    const int n = poll(p, watch_terminal ? 2 : 1, wait_ms);
    if (n < 0 && errno != EINTR) {
      ok = false;
      break;
    }
    if (watch_terminal && (p[1].revents & (POLLHUP | POLLERR | POLLNVAL))) NoteHangUp();
    signalfd_siginfo si;
    if (sfd < 0) {
      // The blocked signals are taken one at a time.
      const timespec none{};
      const int sig = sigtimedwait(&wanted, nullptr, &none);
      si.ssi_signo = sig > 0 ? static_cast<uint32_t>(sig) : 0;
      if (si.ssi_signo == SIGHUP) NoteHangUp();
      if (si.ssi_signo == SIGTSTP && !asked && !locked) {
        asked = true;
        asked_at = MonotonicMs();
      }
    }
    while (sfd >= 0 && read(sfd, &si, sizeof si) == static_cast<ssize_t>(sizeof si)) {
      if (si.ssi_signo == SIGHUP) NoteHangUp();
      if (si.ssi_signo == SIGTSTP && !asked && !locked) {
        asked = true;
        asked_at = MonotonicMs();
      }
    }
  }
  if (sfd >= 0) close(sfd);
  sigprocmask(SIG_SETMASK, &was, nullptr);
  return ok;
}

}  // namespace

ProgramEnd RunCommandLine(const std::string& command, const std::string& host_dir,
                          const std::string* input) {
  ProgramEnd end;
  int pipe_fds[2] = {-1, -1};
  if (input && pipe2(pipe_fds, O_CLOEXEC) != 0) {
    end.status = 127;
    return end;
  }
  const std::string& line = command;
  pid_t pid = fork();
  if (pid == 0) {
    DefaultSignals();
    if (input && (dup2(pipe_fds[0], STDIN_FILENO) < 0)) _exit(127);
    if (!host_dir.empty() && chdir(host_dir.c_str()) != 0) _exit(127);
    execl("/bin/sh", "sh", "-c", line.c_str(), static_cast<char*>(nullptr));
    _exit(127);
  }
  if (input) close(pipe_fds[0]);
  if (pid < 0) {
    if (input) close(pipe_fds[1]);
    end.status = 127;  // as the shell says of a command it could not start
    return end;
  }
  if (input) Feed(pipe_fds[1], *input);
  int status = 0;
  if (!WaitForTheProgram(pid, status, end.hung_up)) return end;
  // The shell reports a program that a signal ended as 128 + the signal,
  // when it did not exec the program itself.
  int sig = 0;
  if (WIFSIGNALED(status)) {
    sig = WTERMSIG(status);
    end.status = 128 + sig;
  } else {
    end.status = WEXITSTATUS(status);
    if (end.status > 128 && end.status < 128 + NSIG) sig = end.status - 128;
  }
  end.killed = sig != 0;
  end.interrupted = sig == SIGINT || sig == SIGQUIT;
  return end;
}

}  // namespace zebcmd
