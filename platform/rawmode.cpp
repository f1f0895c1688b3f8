/*
 * Derives raw modes from a given set without touching the terminal, and applies a set once the
 * pending output has drained.
 */
#include "platform/rawmode.h"

#include <cerrno>

termios RawModeOf(const termios& t, RawOutput output) {
  termios r = t;
  r.c_lflag &= ~static_cast<tcflag_t>(ECHO | ECHONL | ICANON | ISIG | IEXTEN);
  r.c_iflag &= ~static_cast<tcflag_t>(IXON | IXOFF | ICRNL | INLCR | IGNCR | BRKINT | ISTRIP | PARMRK);
  // OPOST stays as it was; only these two translations go off.
  if (output == RawOutput::AsWritten) r.c_oflag &= ~static_cast<tcflag_t>(OCRNL | ONLCR);
  r.c_cflag |= CS8;
  r.c_cc[VMIN] = 1;
  r.c_cc[VTIME] = 0;
  return r;
}

bool SetTerminalModes(int fd, const termios& t) {
  for (;;) {
    if (tcsetattr(fd, TCSADRAIN, &t) == 0) return true;
    if (errno != EINTR) return false;
  }
}
