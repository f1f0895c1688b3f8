#include "platform/stopsignal.h"

#include <signal.h>

#include <cerrno>

void StopByDefault(int sig) {
  const int saved_errno = errno;
  struct sigaction dfl {}, mine {};
  dfl.sa_handler = SIG_DFL;
  sigemptyset(&dfl.sa_mask);
  sigaction(sig, &dfl, &mine);
  sigset_t set, was;
  sigemptyset(&set);
  sigaddset(&set, sig);
  // Inside its own handler the signal is blocked: the stop happens as soon
  // as it is let through.
  sigprocmask(SIG_UNBLOCK, &set, &was);
  raise(sig);
  sigprocmask(SIG_SETMASK, &was, nullptr);
  sigaction(sig, &mine, nullptr);
  errno = saved_errno;
}
