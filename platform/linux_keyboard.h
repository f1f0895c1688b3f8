// The Linux console's keyboard, beyond the bytes it sends.
#pragma once
#include <cstdint>

// The modifier keys held at this moment on the Linux console whose
// terminal is fd, in KeyDecoder's bits (Shift, Alt, Ctrl); 0 where fd is
// not a Linux virtual console (a pseudo-terminal, a serial line) or the
// state cannot be read.
uint8_t LinuxConsoleHeldModifiers(int fd);
