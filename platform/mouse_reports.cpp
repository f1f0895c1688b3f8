#include "platform/mouse_reports.h"

#include <poll.h>
#include <sys/ioctl.h>
#include <time.h>
#include <unistd.h>

#include <cerrno>
#include <string_view>
#include <vector>

#include "platform/posixio.h"

namespace {

// Device status report: "are you well?"; the answer is CSI 0 n (or CSI 3 n,
// "not well", which ends the wait just as well).
constexpr char kStatusRequest[] = "\x1b[5n";

bool IsStatusAnswer(std::string_view unit) { return unit == "\x1b[0n" || unit == "\x1b[3n"; }

long long NowMs() {
  timespec ts;
  clock_gettime(CLOCK_MONOTONIC, &ts);
  return static_cast<long long>(ts.tv_sec) * 1000 + ts.tv_nsec / 1000000;
}

// Cuts the complete reports and keys off the front of buf: mouse reports
// are dropped, the rest kept in typed. True once the status answer is read.
bool SortOut(std::string& buf, bool final, KeyDecoder& decoder, std::string& typed) {
  size_t pos = 0;
  bool answered = false;
  while (!answered && pos < buf.size()) {
    std::vector<InputEvent> events;
    const size_t n = decoder.Next(std::string_view(buf).substr(pos), final, events);
    if (n == 0) break;
    const std::string_view unit = std::string_view(buf).substr(pos, n);
    pos += n;
    if (IsStatusAnswer(unit)) {
      answered = true;
    } else if (KeyDecoder::IsMouseReport(unit)) {
      // dropped
    } else if (!events.empty() || static_cast<uint8_t>(unit[0]) != 0x1B) {
      typed.append(unit);  // a key, or text that the code page lacks
    }
    // Other sequences that give no key are the terminal's answers: dropped.
  }
  buf.erase(0, pos);
  return answered;
}

// Reads what fd holds, waiting at most wait_ms; false at the end of input,
// on an error or when nothing came.
bool ReadSome(int fd, int wait_ms, std::string& buf) {
  for (;;) {
    pollfd p{fd, POLLIN, 0};
    const int r = poll(&p, 1, wait_ms);
    if (r < 0 && errno == EINTR) continue;
    if (r <= 0) return false;
    char chunk[4096];
    const ssize_t got = ::read(fd, chunk, sizeof chunk);
    if (got < 0 && (errno == EINTR || errno == EAGAIN)) continue;
    if (got <= 0) return false;
    buf.append(chunk, static_cast<size_t>(got));
    return true;
  }
}

}  // namespace

std::string DropMouseReportsInFlight(int in_fd, int out_fd, KeyDecoder& decoder, int max_wait_ms) {
  std::string buf = decoder.TakePending();
  std::string typed;
  if (WriteAll(out_fd, kStatusRequest, sizeof kStatusRequest - 1) != 0) return buf;
  const long long deadline = NowMs() + max_wait_ms;
  bool answered = SortOut(buf, false, decoder, typed);
  while (!answered) {
    const long long left = deadline - NowMs();
    if (left <= 0 || !ReadSome(in_fd, static_cast<int>(left), buf)) break;
    answered = SortOut(buf, false, decoder, typed);
  }
  if (!answered) {
    // No answer in time: what is there is taken as it stands.
    SortOut(buf, true, decoder, typed);
    return typed;
  }
  // After the answer the terminal sends no more reports: what is already
  // there was typed, and it is kept whole, behind what came before.
  typed += buf;
  while (ReadSome(in_fd, 0, typed)) {
  }
  return typed;
}

bool ReturnTypedBytes(int fd, const std::string& bytes) {
  for (char c : bytes) {
    if (ioctl(fd, TIOCSTI, &c) != 0) return false;
  }
  return true;
}
