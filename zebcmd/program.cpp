#include "zebcmd/program.h"

#include <signal.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <fcntl.h>

#include <cerrno>
#include <string>

#include "platform/monoclock.h"
#include "platform/posixio.h"
#include "platform/stopsignal.h"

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
  const std::string path = "/proc/" + std::to_string(pid) + "/stat";
  const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return false;
  char buf[512];
  const ssize_t n = read(fd, buf, sizeof buf - 1);
  close(fd);
  if (n <= 0) return false;
  const std::string stat(buf, static_cast<size_t>(n));
  const size_t name_end = stat.rfind(')');  // the name may hold blanks and brackets
  if (name_end == std::string::npos || name_end + 2 >= stat.size()) return false;
  const char state = stat[name_end + 2];
  return state == 'T' || state == 't';
}

// How long zebcmd, asked to stop, waits for its program to stop first.
constexpr long kStopAfterProgramMs = 2000;

// Waits for the program to end. A SIGTSTP that stops the job reaches the
// program and zebcmd at once; zebcmd stops only once the program has
// stopped (after its handler gave the terminal its modes back), or after
// kStopAfterProgramMs when it does not stop, so that the shell running the
// job takes the terminal back only after the program. Returns false when
// waitpid() fails.
bool WaitForTheProgram(pid_t pid, int& status) {
  sigset_t wanted, was;
  sigemptyset(&wanted);
  sigaddset(&wanted, SIGCHLD);
  sigaddset(&wanted, SIGTSTP);
  sigprocmask(SIG_BLOCK, &wanted, &was);
  bool asked = false;  // a SIGTSTP came, zebcmd has not stopped yet
  long long asked_at = 0;
  bool ok = true;
  for (;;) {
    const pid_t r = waitpid(pid, &status, WNOHANG | WUNTRACED);
    if (r < 0 && errno != EINTR) {
      ok = false;
      break;
    }
    if (r == pid && !WIFSTOPPED(status)) break;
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
    timespec left {};
    const long left_ms = kStopAfterProgramMs - waited_ms;
    left.tv_sec = left_ms / 1000;
    left.tv_nsec = (left_ms % 1000) * 1000000;
    const int sig = sigtimedwait(&wanted, nullptr, asked ? &left : nullptr);
    if (sig == SIGTSTP && !asked) {
      asked = true;
      asked_at = MonotonicMs();
    }
  }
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
  if (!WaitForTheProgram(pid, status)) return end;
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
