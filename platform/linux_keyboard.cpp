#include "platform/linux_keyboard.h"

#include <sys/ioctl.h>

#include "platform/keydecode.h"

uint8_t LinuxConsoleHeldModifiers(int fd) {
#ifdef TIOCLINUX
  // Subcode 6 of TIOCLINUX: the keyboard's shift state replaces the subcode
  // byte. Its bits: 0 Shift, 1 AltGr, 2 Ctrl, 3 Alt.
  char state = 6;
  if (ioctl(fd, TIOCLINUX, &state) != 0) return 0;
  const auto bits = static_cast<unsigned char>(state);
  uint8_t held = 0;
  if (bits & 0x01) held |= KeyDecoder::kHeldShift;
  if (bits & 0x04) held |= KeyDecoder::kHeldCtrl;
  if (bits & 0x08) held |= KeyDecoder::kHeldAlt;
  return held;
#else
  (void)fd;
  return 0;
#endif
}
