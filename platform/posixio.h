// Small POSIX helpers, written once: the write-everything loop and the
// self-pipe that a signal handler writes to wake a poll().
#pragma once
#include <cstddef>

// Writes all n bytes to fd, again after EINTR, and waiting in poll() when
// someone made fd non-blocking. Async-signal-safe. Returns 0, or the errno
// of the write that failed (0 bytes written counts as ENOSPC).
int WriteAll(int fd, const char* p, size_t n);

// A pipe whose write end a signal handler pokes so that a poll() on the
// read end wakes up. Both ends non-blocking and close-on-exec.
struct SelfPipe {
  int read_fd = -1;
  int write_fd = -1;
};
// Opens the pipe; false (and both ends -1) when it cannot be made.
bool OpenSelfPipe(SelfPipe& p);
// Async-signal-safe; keeps errno. A full pipe already wakes the reader.
void PokeSelfPipe(const SelfPipe& p);
// Reads and drops what the pipe holds.
void DrainSelfPipe(const SelfPipe& p);
