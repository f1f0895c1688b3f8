// The terminal backend: the console on the terminal of fd 0 (input) and
// fd 1 (output), in raw mode through termios.
//
// Output: ScreenWriter (terminal_writer.h) turns the cell buffer into the
// bytes of one frame, and each frame goes out in one write().
// The screen comes from the console with each Present(), and a copy of it is
// kept for the repaints that a resize or a continue asks for.
// Input: poll() on fd 0 and on a self-pipe that the SIGWINCH and SIGCONT
// handlers write to; bytes go through the KeyDecoder, and Pump() returns
// the events to the console, also the ends it is to act on (a hang-up,
// Ctrl+C at the size notice).
// Signals: what the handlers need (the saved termios, the raw termios and the
// restore strings) is prepared at start-up, so the handlers only call
// write(), tcsetattr(), sigaction(), sigprocmask() and raise().
#include "platform/terminal.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <iterator>
#include <string>
#include <vector>

#include "platform/batchlink.h"
#include "platform/cp437.h"
#include "platform/keydecode.h"
#include "platform/linux_keyboard.h"
#include "platform/monoclock.h"
#include "platform/mouse_reports.h"
#include "platform/posixio.h"
#include "platform/rawmode.h"
#include "platform/stopsignal.h"
#include "platform/terminal_profile.h"
#include "platform/terminal_writer.h"
#include "platform/textfile.h"
#include "platform/video.h"

namespace {

constexpr int kInFd = 0;
constexpr int kOutFd = 1;

const char* const kMouseOn = kMouseModesOn;
const char* const kMouseOff = kMouseModesOff;
// The Linux console's bell back to its own pitch and length (CSI 10 ] and
// CSI 11 ] without a value).
const char kBellDefaults[] = "\x1b[10]\x1b[11]";

class TerminalBackend;

// The terminal's state: everything the signal handlers touch, and the
// backend that owns the terminal.
struct TerminalShared {
  volatile sig_atomic_t active = 0;  // the terminal is in our modes: restore on a signal
  volatile sig_atomic_t winch = 0;   // the size may have changed
  volatile sig_atomic_t cont = 0;    // continued after a stop: repaint all
  bool have_saved = false;
  termios saved{};  // the modes found at start-up
  termios raw{};
  bool mouse = false;  // the terminal takes the mouse modes
  volatile sig_atomic_t reports = 0;  // the mouse modes are on (a program uses the mouse)
  // The restore string of a signal: mouse off, SGR reset, cursor shown,
  // the Linux console's bell as it was, below the 80x25 screen (an abnormal
  // end leaves no colours behind).
  char restore[160] = {};
  size_t restore_len = 0;
  // Its first part, without the move below the screen: what is sent when
  // the shell has the terminal already.
  size_t modes_len = 0;
  // After a stop: mouse modes on again.
  char resume[64] = {};
  size_t resume_len = 0;
  SelfPipe wake;
  struct sigaction old[NSIG] = {};
  bool installed[NSIG] = {};
  TerminalBackend* live = nullptr;  // the backend that owns the terminal (no handler's)
};
TerminalShared g;

// A failed write means the terminal is gone; there is nothing more to do.
void WriteAllRaw(const char* p, size_t n) { (void)WriteAll(kOutFd, p, n); }

void WriteOut(const std::string& s) { WriteAllRaw(s.data(), s.size()); }

// Whether this process's group has the terminal. Only then may it set the
// terminal's modes or draw on it: from the background, tcsetattr() raises
// SIGTTOU, whose default action stops the process (inside a signal handler,
// for good), and a frame would cover what the shell shows. A terminal that
// is not the process's controlling terminal has no foreground to share.
// Async-signal-safe.
bool InForeground() { return HasTheTerminal(); }

// Async-signal-safe: the terminal back to the modes it had. When the shell
// has taken the terminal already (it may, before this handler runs, when a
// signal ends or stops the whole job), its modes and its cursor are the
// shell's: only the mouse modes go off, the colours are reset and the
// cursor is shown, and only where writing from the background does not
// stop the process (TOSTOP off).
void RestoreForSignal() {
  if (InForeground()) {
    WriteAllRaw(g.restore, g.restore_len);
    if (g.have_saved) tcsetattr(kInFd, TCSADRAIN, &g.saved);
    return;
  }
  termios now{};
  if (tcgetattr(kOutFd, &now) == 0 && !(now.c_lflag & TOSTOP)) WriteAllRaw(g.restore, g.modes_len);
}

bool IsFaultSignal(int sig) {
  return sig == SIGSEGV || sig == SIGBUS || sig == SIGFPE || sig == SIGILL;
}

// Termination and crash signals: restore the terminal, then let the signal
// act as it would have without us (the default action, or a handler that
// was there before, e.g. a sanitizer's), so the exit status is the usual one.
void OnFatalSignal(int sig, siginfo_t* info, void*) {
  const int saved_errno = errno;
  if (g.active) {
    g.active = 0;
    RestoreForSignal();
  }
  RemoveTempFilesNow();  // a save cut short leaves only the old file
  sigaction(sig, &g.old[sig], nullptr);
  // A real fault happens again when the handler returns; a sent one is raised.
  if (!IsFaultSignal(sig) || !info || info->si_code <= 0) raise(sig);
  errno = saved_errno;
}

// Raw mode and the mouse again after a stop, when continued in the
// foreground; the main loop repaints. Continued in the background (bg), the
// terminal stays the shell's until the next continue (fg).
void TakeTerminalBack() {
  if (g.active && InForeground()) {
    tcsetattr(kInFd, TCSADRAIN, &g.raw);
    if (g.reports) WriteAllRaw(g.resume, g.resume_len);
  }
  g.cont = 1;
  PokeSelfPipe(g.wake);
}

void OnStopSignal(int) {
  const int saved_errno = errno;
  if (g.active) RestoreForSignal();
  StopByDefault(SIGTSTP);  // stops here; SIGCONT's handler brings the modes back
  // In an orphaned process group the stop is discarded and no SIGCONT
  // comes: take the terminal back here as well (twice does no harm).
  TakeTerminalBack();
  errno = saved_errno;
}

void OnContSignal(int) {
  const int saved_errno = errno;
  TakeTerminalBack();
  errno = saved_errno;
}

void OnWinch(int) {
  const int saved_errno = errno;
  g.winch = 1;
  PokeSelfPipe(g.wake);
  errno = saved_errno;
}

// Every signal whose default action ends the process and that can be
// caught; the real-time signals are added to them.
constexpr int kFatalSignals[] = {SIGTERM, SIGHUP,  SIGINT,    SIGQUIT,   SIGUSR1, SIGUSR2,
                                 SIGALRM, SIGPIPE, SIGVTALRM, SIGPROF,   SIGPOLL, SIGXCPU,
                                 SIGXFSZ, SIGSYS,  SIGTRAP,   SIGSTKFLT, SIGPWR,  SIGSEGV,
                                 SIGBUS,  SIGFPE,  SIGILL,    SIGABRT};

void Install(int sig, void (*handler)(int), void (*action)(int, siginfo_t*, void*)) {
  struct sigaction old {};
  if (sigaction(sig, nullptr, &old) != 0) return;
  // A signal the caller chose to ignore (nohup) stays ignored.
  if (!(old.sa_flags & SA_SIGINFO) && old.sa_handler == SIG_IGN) return;
  struct sigaction sa {};
  sigemptyset(&sa.sa_mask);
  if (action) {
    sa.sa_sigaction = action;
    sa.sa_flags = SA_SIGINFO;
  } else {
    sa.sa_handler = handler;
    sa.sa_flags = SA_RESTART;
  }
  if (sigaction(sig, &sa, &g.old[sig]) == 0) g.installed[sig] = true;
}

void InstallHandlers() {
  std::vector<int> fatal;
  SignalsThatEndTheProcess(fatal);
  for (int sig : fatal) Install(sig, nullptr, OnFatalSignal);
  Install(SIGTSTP, OnStopSignal, nullptr);
  Install(SIGCONT, OnContSignal, nullptr);
  Install(SIGWINCH, OnWinch, nullptr);
}

void UninstallHandlers() {
  for (int sig = 1; sig < NSIG; ++sig) {
    if (g.installed[sig]) {
      sigaction(sig, &g.old[sig], nullptr);
      g.installed[sig] = false;
    }
  }
}

// The writer's CR and LF go out as they are.
termios MakeRaw(const termios& t) { return RawModeOf(t, RawOutput::AsWritten); }

void CopyInto(char* dst, size_t cap, size_t& len, const std::string& s) {
  len = s.size() < cap ? s.size() : cap;
  std::memcpy(dst, s.data(), len);
}

long long NowMs() { return MonotonicMs(); }

void SleepMs(int ms) {
  if (ms <= 0) return;
  timespec req{ms / 1000, static_cast<long>(ms % 1000) * 1000000L};
  timespec rem{};
  while (nanosleep(&req, &rem) != 0 && errno == EINTR) req = rem;
}

// The row (0-based) that a terminal of 24 rows leaves out. Without a row
// named (named < 0) the cursor's row decides, shown or not. With one named,
// that row stays in view and so does the row of a shown cursor: the writer's
// rule picks for the named row; when its pick is the cursor's row, it picks
// again for the cursor's row, and when that is the named row, the lowest row
// that is neither is left out.
int RowLeftOut(const uint8_t* vram, int named, const CursorState& cursor, int previous) {
  if (named < 0) return RowToLeaveOut(vram, cursor.y, previous);
  const int row = RowToLeaveOut(vram, named, previous);
  if (!cursor.Visible() || row != cursor.y) return row;
  const int again = RowToLeaveOut(vram, cursor.y, previous);
  if (again != named) return again;
  int last = kScreenRows - 1;
  while (last == named || last == cursor.y) --last;
  return last;
}

class TerminalBackend : public Backend {
 public:
  TerminalBackend(const TerminalProfile& profile, bool from_batch)
      : writer_(profile), decoder_(profile.utf8), mouse_(profile.mouse),
        linux_console_(profile.linux_console), from_batch_(from_batch) {
    decoder_.SetRxvtFunctionKeys(profile.rxvt_keys);
    decoder_.SetEscNeverAltPrefix(profile.gnu_screen);
    // The Linux console sends Ctrl+Left as Left: its keyboard state tells.
    if (profile.linux_console) decoder_.SetHeldModifiers([] { return LinuxConsoleHeldModifiers(kInFd); });
    QuerySize();
    g.live = this;
  }
  ~TerminalBackend() override {
    Finish();
    if (g.live == this) g.live = nullptr;
  }

  void Present(const ScreenView& screen) override {
    if (shut_) return;
    Keep(screen);
    TakeSignalFlags();
    Paint();
    presented_ = true;
    EndStaleReports();
  }

  // Reports that the program before this one may have left in flight
  // (zebcmd says so): the status request goes out at once, before this
  // program's own mouse modes, and its answer is read after the first
  // frame, so that the round trip lies behind the frame. Until then no
  // input is taken in; the keys typed meanwhile come as the first input.
  void ExpectStaleReports() {
    const char* v = std::getenv(kStaleReportsVar);
    if (!v || std::strcmp(v, "1") != 0) return;
    unsetenv(kStaleReportsVar);
    stale_ = SendStatusRequest(kOutFd);
  }
  void EndStaleReports() {
    if (!stale_) return;
    stale_ = false;
    decoder_.Feed(ReadUpToStatusAnswer(kInFd, decoder_), early_);
    last_byte_ms_ = NowMs();
  }

  std::vector<InputEvent> Pump(int timeout_ms) override;

  void Tone(int hz) override {
    if (shut_) return;
    RingPending(100);
    tone_hz_ = hz > 0 ? hz : 0;
    tone_pending_ = hz > 0;
    tone_on_ = hz > 0;
    // Elsewhere than on the Linux console the bell has no pitch or length:
    // ring at once. The console's bell is rung when its length is known.
    if (!linux_console_) RingPending(0);
  }
  void ToneOff() override {
    RingPending(100);
    tone_on_ = false;
  }

  // The length of a tone is the bell's own: the tone's wait holds nothing.
  void Sleep(int ms) override {
    RingPending(ms);
    if (!tone_on_) SleepMs(ms);
  }

  uint8_t InitialVideoMode() override { return writer_.mode() == ColorMode::Mono ? 7 : 3; }
  Adapter DisplayAdapter() override {
    return writer_.mode() == ColorMode::Mono ? Adapter::Monochrome : Adapter::Vga;
  }
  bool MouseAvailable() override { return mouse_; }
  void StartMouseReports() override {
    if (shut_ || !mouse_ || reports_) return;
    reports_ = true;
    g.reports = 1;
    WriteOut(kMouseOn);
  }

  void Shutdown(const ScreenView& screen) override {
    if (shut_) return;
    Keep(screen);
    Finish();
  }
  void SayBelowScreen(const char* line) override;

  // zebcmd hands the terminal to a child and takes it back.
  void HandOver() {
    if (shut_) return;
    typed_ = EndMouseReports();
    WriteOut("\x1b[?25h");
    writer_.ForgetCursorAndSgr();
  }
  // After the terminal's own modes are back: the keys typed while the mouse
  // reports were drained go back to the terminal's input.
  void ReturnTyped() {
    (void)ReturnTypedBytes(kInFd, typed_);
    typed_.clear();
  }
  void TakeBack() {
    if (shut_) return;
    if (reports_) {
      g.reports = 1;
      WriteOut(kMouseOn);
    }
    writer_.ForgetCursorAndSgr();
  }

 private:
  void QuerySize() {
    winsize ws{};
    if (ioctl(kOutFd, TIOCGWINSZ, &ws) == 0 && ws.ws_col > 0 && ws.ws_row > 0) {
      cols_ = ws.ws_col;
      rows_ = ws.ws_row;
    } else {
      cols_ = kScreenCols;
      rows_ = kScreenRows;
    }
    // One row short still shows the screen, less one row.
    small_ = cols_ < kScreenCols || rows_ < kScreenRows - 1;
    writer_.SetTerminalSize(cols_, rows_);
  }

  // What the signal handlers have noted: a new size, a continue.
  void TakeSignalFlags() {
    if (g.winch) {
      // Every resize repaints all, even when the size is the one before:
      // the terminal moves or drops rows as it shrinks and grows, and two
      // resizes (a window edge dragged to and fro) may come as one.
      g.winch = 0;
      const bool was_small = small_;
      QuerySize();
      writer_.Invalidate();
      notice_shown_ = false;
      repaint_ = true;
      if (was_small && !small_) DropTypedAtTheNotice();
    }
    if (g.cont) {
      g.cont = 0;
      writer_.Invalidate();
      notice_shown_ = false;
      repaint_ = true;
    }
  }

  // Draws the screen, or the notice on a terminal too small for it. Never
  // from the background (continued by bg, or by kill -CONT): the terminal
  // shows the shell's prompt then. Instead the job stops as the terminal
  // would stop it (SIGTTOU to the process group, so that the shell sees the
  // whole job stopped and its fg continues it); once continued in the
  // foreground, the continue repaints everything. At the end (may_stop
  // false) nothing is drawn from the background.
  void Paint(bool may_stop = true) {
    if (!InForeground()) {
      if (!may_stop || !StopUntilForeground()) {
        repaint_ = true;
        return;
      }
      TakeSignalFlags();
    }
    repaint_ = false;
    if (small_) {
      if (!notice_shown_) {
        std::string out = "\x1b[0m\x1b[H\x1b[2J";
        out += "Zebrant needs a terminal of 80 x 24; this one is " + std::to_string(cols_) + " x " +
               std::to_string(rows_) + ".\r\nCtrl+C ends the program.";
        out += "\x1b[?25h";
        WriteOut(out);
        notice_shown_ = true;
        writer_.Invalidate();
      }
      return;
    }
    if (rows_ < kScreenRows) {
      writer_.SetLeftOutRow(RowLeftOut(cells_.data(), kept_row_ - 1, cursor_, writer_.LeftOutRow()));
    } else {
      writer_.SetLeftOutRow(-1);
    }
    std::string out = writer_.Frame(cells_.data(), cursor_);
    if (!out.empty()) WriteOut(out);
  }

  // The screen the console handed over, for this frame and the repaints.
  void Keep(const ScreenView& screen) {
    if (screen.cells) std::copy_n(screen.cells, cells_.size(), cells_.begin());
    cursor_ = screen.cursor;
    kept_row_ = screen.kept_row;
    attr_ = screen.attr;
    have_screen_ = true;
  }

  // The row of the 80x25 screen that a row of the terminal shows.
  int ScreenRowOf(int term_row) const {
    const int left_out = writer_.LeftOutRow();
    return left_out >= 0 && term_row >= left_out ? term_row + 1 : term_row;
  }

  // Rings the bell of a tone that has not rung yet; on the Linux console
  // with its pitch and the given length first.
  void RingPending(int ms) {
    if (!tone_pending_) return;
    tone_pending_ = false;
    std::string out;
    if (linux_console_) {
      if (ms <= 0) ms = 100;
      bell_set_ = true;
      out += "\x1b[10;" + std::to_string(tone_hz_) + "]\x1b[11;" + std::to_string(ms) + "]";
    }
    out += '\a';
    WriteOut(out);
  }

  void Finish();
  void HangUp(std::vector<InputEvent>& events);
  void KeysAtTheNotice(std::vector<InputEvent>& events);
  bool EscWaitOver() const;
  int PollWait(long long start, int timeout_ms) const;
  void ReadInput(std::vector<InputEvent>& events);

  // The notice is gone: what was typed while it showed and is not read yet
  // (the rest of a key's sequence, bytes still in the terminal's input) is
  // dropped with the rest, not taken as typed at the screen.
  void DropTypedAtTheNotice() {
    (void)decoder_.TakePending();
    if (InForeground()) tcflush(kInFd, TCIFLUSH);
  }

  // The mouse modes off, and none of their reports left for the next
  // program; returns the keys typed meanwhile.
  std::string EndMouseReports() {
    if (!g.reports) return {};
    g.reports = 0;
    WriteOut(kMouseOff);
    return DropMouseReportsInFlight(kInFd, kOutFd, decoder_);
  }

  ScreenWriter writer_;
  KeyDecoder decoder_;
  std::array<uint8_t, kScreenCols * kScreenRows * 2> cells_{};  // the screen last handed over
  CursorState cursor_;
  int kept_row_ = 0;
  uint8_t attr_ = 0x07;
  bool have_screen_ = false;
  bool mouse_;
  bool reports_ = false;  // a program uses the mouse: the modes are on while it has the terminal
  std::string typed_;     // keys read while the mouse reports were drained
  bool stale_ = false;    // the answer that ends an earlier program's reports is awaited
  bool presented_ = false;  // the first frame is out
  std::vector<InputEvent> early_;  // keys typed while the earlier program's reports were read
  bool linux_console_;
  bool from_batch_;     // a batch file line started the program: its colours stay at the end
  bool shut_ = false;
  bool hung_up_ = false;  // the terminal's input has ended
  int cols_ = kScreenCols, rows_ = kScreenRows;
  bool small_ = false;
  bool notice_shown_ = false;
  bool repaint_ = false;
  long long last_byte_ms_ = 0;
  int tone_hz_ = 0;
  bool tone_pending_ = false;
  bool tone_on_ = false;  // between Tone() and ToneOff()
  bool bell_set_ = false;  // the Linux console's bell pitch or length was changed
};

// Waits for input (never spinning: in poll()) until there are events, the
// caller's timeout has passed (timeout_ms < 0: none), or the terminal is
// gone. Signals noted meanwhile (a new size, a continue) are taken in on
// the way, and the screen repainted when they ask for it.
std::vector<InputEvent> TerminalBackend::Pump(int timeout_ms) {
  std::vector<InputEvent> events;
  if (shut_) return events;
  if (hung_up_) return {InputEvent::Of(InputEvent::HangUp)};
  if (stale_ && !presented_ && timeout_ms >= 0) return events;
  EndStaleReports();
  events.swap(early_);
  const long long start = NowMs();
  for (;;) {
    TakeSignalFlags();
    if (repaint_) Paint();
    if (EscWaitOver()) decoder_.Timeout(events);
    if (small_) KeysAtTheNotice(events);
    if (!events.empty()) {
      for (InputEvent& e : events)
        if (e.kind == InputEvent::Mouse) e.mouse.screen_row = ScreenRowOf(e.mouse.row);
      return events;
    }
    pollfd fds[2] = {{kInFd, POLLIN, 0}, {g.wake.read_fd, POLLIN, 0}};
    const int n = poll(fds, 2, PollWait(start, timeout_ms));
    if (n < 0) {
      if (errno == EINTR) continue;
      return events;
    }
    if (n == 0) {
      if (EscWaitOver()) continue;
      if (timeout_ms >= 0 && NowMs() - start >= timeout_ms) return events;
      continue;
    }
    if (fds[1].revents & POLLIN) DrainSelfPipe(g.wake);
    if (fds[0].revents & (POLLIN | POLLHUP | POLLERR | POLLNVAL)) ReadInput(events);
  }
}

// A sequence has started and no byte came within the Esc timeout: what is
// pending is taken as typed (a lone Esc).
bool TerminalBackend::EscWaitOver() const {
  return decoder_.Pending() && NowMs() - last_byte_ms_ >= KeyDecoder::kEscTimeoutMs;
}

// How long poll() may wait: what is left of the caller's timeout, at most
// what is left of the Esc timeout of a pending sequence; -1 without limit.
int TerminalBackend::PollWait(long long start, int timeout_ms) const {
  int wait = -1;
  if (timeout_ms >= 0) {
    const long long left = timeout_ms - (NowMs() - start);
    wait = left > 0 ? static_cast<int>(left) : 0;
  }
  if (decoder_.Pending()) {
    const long long left = last_byte_ms_ + KeyDecoder::kEscTimeoutMs - NowMs();
    const int esc = left > 0 ? static_cast<int>(left) : 0;
    if (wait < 0 || esc < wait) wait = esc;
  }
  return wait;
}

// One read of what the terminal has sent, through the decoder. Read while
// the notice shows (even when the terminal has grown since and the next
// round would take that in): dropped. The end of input is a hang-up.
void TerminalBackend::ReadInput(std::vector<InputEvent>& events) {
  char buf[4096];
  const ssize_t r = ::read(kInFd, buf, sizeof buf);
  if (r > 0) {
    last_byte_ms_ = NowMs();
    decoder_.Feed(std::string_view(buf, static_cast<size_t>(r)), events);
    if (small_) KeysAtTheNotice(events);
  } else if (r == 0 || (errno != EINTR && errno != EAGAIN)) {
    HangUp(events);
  }
}

// While the notice shows, nothing of the screen is seen: typed keys and
// mouse reports are dropped, and Ctrl+C asks the console to end the program
// as an interrupt would.
void TerminalBackend::KeysAtTheNotice(std::vector<InputEvent>& events) {
  bool interrupt = false, hung_up = false;
  for (const InputEvent& e : events) {
    if ((e.kind == InputEvent::Key && e.ch == 3) || e.kind == InputEvent::Interrupt) interrupt = true;
    if (e.kind == InputEvent::HangUp) hung_up = true;
  }
  events.clear();
  if (interrupt) events.push_back(InputEvent::Of(InputEvent::Interrupt));
  if (hung_up) events.push_back(InputEvent::Of(InputEvent::HangUp));
}

// The terminal went away (end of input): what was read before it still
// counts, then the console is told, at this and every later read.
void TerminalBackend::HangUp(std::vector<InputEvent>& events) {
  hung_up_ = true;
  events.push_back(InputEvent::Of(InputEvent::HangUp));
}

// The last frame (unless nothing was ever handed over), the colours, the
// cursor, the modes back. On a terminal that hung up nothing is written
// and no report is waited for.
void TerminalBackend::Finish() {
  if (shut_) return;
  if (!small_ && have_screen_ && !hung_up_) {
    TakeSignalFlags();
    Paint(false);
  }
  shut_ = true;
  if (hung_up_) {
    g.reports = 0;
  } else {
    if (stale_) {
      stale_ = false;
      typed_ = ReadUpToStatusAnswer(kInFd, decoder_);
    }
    typed_ += EndMouseReports();
  }
  std::string out;
  if (!small_) {
    // Run from a batch file, the colours the program last chose stay on
    // for the batch's next lines; run alone, the shell's prompt comes in
    // the terminal's own colours. The real cursor goes where the
    // program's cursor is.
    out += from_batch_ ? writer_.SgrFor(attr_) : std::string("\x1b[0m");
    out += writer_.MoveTo(cursor_.x, cursor_.y);
  }
  out += "\x1b[?25h";
  if (bell_set_) out += kBellDefaults;
  g.active = 0;
  if (InForeground() && !hung_up_) {
    WriteOut(out);
    if (g.have_saved) tcsetattr(kInFd, TCSADRAIN, &g.saved);
    ReturnTyped();
  } else if (g.have_saved && InForeground()) {
    tcsetattr(kInFd, TCSADRAIN, &g.saved);
  }
  UninstallHandlers();
  if (g.wake.read_fd >= 0) close(g.wake.read_fd);
  if (g.wake.write_fd >= 0) close(g.wake.write_fd);
  g.wake = SelfPipe{};
  g.winch = 0;
  g.cont = 0;
}

// Below the screen's last row shown, on a line of its own.
void TerminalBackend::SayBelowScreen(const char* line) {
  if (hung_up_ || !InForeground()) return;
  const int last = std::min(rows_, kScreenRows);
  WriteOut("\x1b[0m\x1b[" + std::to_string(last) + ";1H\r\n" + line + "\r\n");
}

}  // namespace

std::unique_ptr<Backend> MakeTerminalBackend(std::string* refusal) {
  auto refuse = [refusal](const char* why) {
    if (refusal) *refusal = why;
    return nullptr;
  };
  if (!isatty(kInFd) || !isatty(kOutFd)) return refuse("This program must be run on a terminal.");
  termios saved{};
  if (tcgetattr(kInFd, &saved) != 0) return refuse("This program must be run on a terminal.");
  if (g.live) return refuse("The terminal is in use.");  // one terminal, one backend

  const TerminalProfile profile = ProfileFromEnvironment();
  if (!profile.addressable)
    return refuse("This terminal (TERM=dumb) cannot address the cursor; this program needs one that can.");
  const bool mouse = profile.mouse;

  g.saved = saved;
  g.have_saved = true;
  g.raw = MakeRaw(saved);
  g.mouse = mouse;
  // CAN first: a signal may have cut a frame's sequence in the middle.
  std::string restore = "\x18";
  if (mouse) restore += kMouseOff;
  restore += "\x1b[0m\x1b[?25h";
  if (profile.linux_console) restore += kBellDefaults;
  g.modes_len = restore.size();
  restore += "\x1b[25;1H\r\n";
  CopyInto(g.restore, sizeof g.restore, g.restore_len, restore);
  if (g.modes_len > g.restore_len) g.modes_len = g.restore_len;
  CopyInto(g.resume, sizeof g.resume, g.resume_len, mouse ? kMouseOn : "");

  OpenSelfPipe(g.wake);
  g.winch = 0;
  g.cont = 0;

  std::string batch;
  uint64_t resume = 0;
  auto backend = std::make_unique<TerminalBackend>(profile, RunningBatch(batch, resume));
  InstallHandlers();
  g.active = 1;
  tcsetattr(kInFd, TCSADRAIN, &g.raw);
  backend->ExpectStaleReports();
  return backend;
}

void SignalsThatEndTheProcess(std::vector<int>& signals) {
  signals.assign(std::begin(kFatalSignals), std::end(kFatalSignals));
  for (int sig = SIGRTMIN; sig <= SIGRTMAX; ++sig) signals.push_back(sig);
}

bool HasTheTerminal() {
  const pid_t fg = tcgetpgrp(kInFd);
  return fg == -1 || fg == getpgrp();
}

bool StopUntilForeground() {
  if (HasTheTerminal()) return true;
  kill(-getpgrp(), SIGTTOU);
  return HasTheTerminal();
}

void TerminalRawMode() {
  if (!g.have_saved) {
    if (!isatty(kInFd) || tcgetattr(kInFd, &g.saved) != 0) return;
    g.have_saved = true;
    g.raw = MakeRaw(g.saved);
  }
  tcsetattr(kInFd, TCSADRAIN, &g.raw);
  if (g.live) g.live->TakeBack();
}

void TerminalNormalMode() {
  if (!g.have_saved) return;
  if (g.live) g.live->HandOver();
  tcsetattr(kInFd, TCSADRAIN, &g.saved);
  if (g.live) g.live->ReturnTyped();
}
