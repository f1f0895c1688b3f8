#include "platform/mouse_reports.h"

#include <poll.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <cerrno>
#include <vector>

#include "platform/monoclock.h"
#include "platform/posixio.h"

MouseReportsState MouseReports;

namespace {

// Device status report: "are you well?"; the answer is CSI 0 n (or CSI 3 n,
// "not well", which ends the wait just as well). The cursor position report
// would not do: its answer CSI 1;2R is also Shift+F3.
constexpr char kStatusRequest[] = "\x1b[5n";

bool IsStatusAnswer(std::string_view unit) { return unit == "\x1b[0n" || unit == "\x1b[3n"; }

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

bool SendStatusRequest(int out_fd) {
  return WriteAll(out_fd, kStatusRequest, sizeof kStatusRequest - 1) == 0;
}

std::string ReadUpToStatusAnswer(int in_fd, KeyDecoder& decoder) {
  std::string buf = decoder.TakePending();
  std::string typed;
  const long long deadline =
      MonotonicMs() + (MouseReports.silent ? kSilentStatusWaitMs : kStatusWaitMs);
  bool answered = SortOut(buf, false, decoder, typed);
  while (!answered) {
    const long long left = deadline - MonotonicMs();
    if (left <= 0 || !ReadSome(in_fd, static_cast<int>(left), buf)) break;
    answered = SortOut(buf, false, decoder, typed);
  }
  MouseReports.silent = !answered;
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

std::string DropMouseReportsInFlight(int in_fd, int out_fd, KeyDecoder& decoder) {
  if (!SendStatusRequest(out_fd)) return decoder.TakePending();
  return ReadUpToStatusAnswer(in_fd, decoder);
}

size_t ReturnTypedBytes(int fd, std::string_view bytes) {
  size_t i = 0;
  while (i < bytes.size() && ioctl(fd, TIOCSTI, &bytes[i]) == 0) ++i;
  return i;
}
