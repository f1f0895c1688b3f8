#include "zebcmd/program.h"

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <fcntl.h>

#include <cerrno>

#include "platform/posixio.h"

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

}  // namespace

ProgramEnd RunCommandLine(const std::string& command, const std::string& host_dir,
                          const std::string* input) {
  ProgramEnd end;
  int pipe_fds[2] = {-1, -1};
  if (input && pipe2(pipe_fds, O_CLOEXEC) != 0) {
    end.status = 127;
    return end;
  }
  pid_t pid = fork();
  if (pid == 0) {
    DefaultSignals();
    if (input && (dup2(pipe_fds[0], STDIN_FILENO) < 0)) _exit(127);
    if (!host_dir.empty() && chdir(host_dir.c_str()) != 0) _exit(127);
    execl("/bin/sh", "sh", "-c", command.c_str(), static_cast<char*>(nullptr));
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
  while (waitpid(pid, &status, 0) < 0) {
    if (errno != EINTR) return end;
  }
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
