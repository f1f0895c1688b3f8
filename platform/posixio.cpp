/*
 * Writes a whole buffer through partial writes, and passes single bytes through a non-blocking
 * pipe so that a signal handler can wake a poll().
 */
#include "platform/posixio.h"

#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

#include <cerrno>

int WriteAll(int fd, const char* p, size_t n) {
  while (n > 0) {
    ssize_t w = ::write(fd, p, n);
    if (w < 0) {
      if (errno == EINTR) continue;
      if (errno == EAGAIN) {
        pollfd q{fd, POLLOUT, 0};
        poll(&q, 1, -1);
        continue;
      }
      return errno;
    }
    // Without this the loop would not end, as n would never shrink.
    if (w == 0) return ENOSPC;
    p += w;
    n -= static_cast<size_t>(w);
  }
  return 0;
}

bool OpenSelfPipe(SelfPipe& p) {
  int fds[2];
  if (pipe2(fds, O_NONBLOCK | O_CLOEXEC) != 0) {
    p.read_fd = p.write_fd = -1;
    return false;
  }
  p.read_fd = fds[0];
  p.write_fd = fds[1];
  return true;
}

void PokeSelfPipe(const SelfPipe& p) {
  if (p.write_fd < 0) return;
  int saved = errno;
  char c = 1;
  ssize_t r = ::write(p.write_fd, &c, 1);
  (void)r;
  errno = saved;
}

void DrainSelfPipe(const SelfPipe& p) {
  if (p.read_fd < 0) return;
  char buf[64];
  // An empty pipe gives -1 here instead of blocking, which ends the loop.
  while (::read(p.read_fd, buf, sizeof buf) > 0) {
  }
}
