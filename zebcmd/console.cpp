#include "zebcmd/console.h"

#include <poll.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <deque>
#include <string>
#include <vector>

#include "platform/cp437.h"
#include "platform/keydecode.h"
#include "platform/monoclock.h"
#include "platform/mouse_reports.h"
#include "platform/posixio.h"
#include "platform/rawmode.h"
#include "platform/session.h"
#include "platform/stopsignal.h"
#include "platform/terminal.h"

namespace zebcmd {
namespace {

constexpr int kIn = STDIN_FILENO;
constexpr int kOut = STDOUT_FILENO;
constexpr uint8_t kCtrlC = 3;

// What a program may have left on the terminal, undone: every mouse
// reporting mode off (X10, normal, button and any motion; the UTF-8, SGR and
// urxvt encodings) and the cursor shown. The colours are reset only after a
// program that a signal ended: one that ends by itself leaves the colours it
// chose for what follows (the launcher's DOS colours).
constexpr std::string_view kProgramRestore =
    "\x1b[?9l\x1b[?1000l\x1b[?1002l\x1b[?1003l\x1b[?1005l\x1b[?1006l\x1b[?1015l"
    "\x1b[?25h";
constexpr std::string_view kColourReset = "\x1b[0m";

// ---- State ---------------------------------------------------------------------

struct Console {
  bool tty_in = false;
  bool tty_out = false;
  bool utf8 = true;
  bool have_modes = false;
  termios start{};  // the modes zebcmd found
  termios raw{};    // its raw mode
  termios program{};  // the modes a program starts in: the found ones (locked: no suspend key)
  bool locked = false;  // the session is locked down
  // The last program may have left mouse reports in flight, not drained yet.
  bool drain_owed = false;
  bool raw_on = false;
  KeyDecoder decoder;
  std::deque<InputEvent> keys;  // keys already read, for the next key wait
  std::string_view prompt;      // the prompt of the key wait in progress
};
Console g;

// What the signal handlers touch, prepared before they are installed.
volatile sig_atomic_t g_interrupted = 0;  // SIGINT came
volatile sig_atomic_t g_raw_active = 0;   // the terminal is in zebcmd's raw mode
volatile sig_atomic_t g_continued = 0;    // continued after a stop
volatile sig_atomic_t g_in_program = 0;   // a program runs (from just before its start)
volatile sig_atomic_t g_ending = 0;       // an ending signal that waits for the program
volatile sig_atomic_t g_hung_up = 0;      // the terminal hung up while a program ran
SelfPipe g_wake;                          // wakes the key wait

// The signals whose default ends zebcmd, with what they did before zebcmd's
// handler (their default, or a sanitizer's fault handler).
std::vector<int> g_end_signals;
struct sigaction g_before[NSIG];
bool g_handled[NSIG];

// Raw mode for zebcmd's own key reads (Ctrl+C arrives as a byte). Output
// processing stays on, so "\n" still ends a line with CR LF.
termios MakeRaw(const termios& t) { return RawModeOf(t, RawOutput::Processed); }

// A stop (SIGTTOU, for modes set from the background) interrupts the call;
// it is made again once zebcmd is continued.
void SetMode(const termios& t) { (void)SetTerminalModes(kIn, t); }

// ---- Signal handlers (async-signal-safe calls only) ----------------------------

void OnInterrupt(int) {
  g_interrupted = 1;
  PokeSelfPipe(g_wake);
}

// Faults of zebcmd's own code: these cannot wait.
bool IsFault(int sig) {
  return sig == SIGSEGV || sig == SIGBUS || sig == SIGFPE || sig == SIGILL || sig == SIGTRAP ||
         sig == SIGSYS || sig == SIGABRT;
}

// Gives the terminal its modes back and ends zebcmd by the signal, with the
// action the signal had before zebcmd caught it (for a fault that may be a
// sanitizer's report; else the default: the parent sees the signal).
void DieBy(int sig) {
  if (g_raw_active && g.have_modes) tcsetattr(kIn, TCSANOW, &g.start);
  if (IsFault(sig)) {
    sigaction(sig, &g_before[sig], nullptr);
  } else {
    signal(sig, SIG_DFL);
  }
  sigset_t set;
  sigemptyset(&set);
  sigaddset(&set, sig);
  raise(sig);  // in a handler: taken as soon as it returns
  sigprocmask(SIG_UNBLOCK, &set, nullptr);
  signal(sig, SIG_DFL);
  raise(sig);
}

// While a program runs, an ending signal (the whole job usually gets it)
// waits until the program has ended, so that the program puts its own
// terminal back first and zebcmd then undoes what it left; zebcmd ends by
// the signal in AfterProgram. At any other time zebcmd ends at once.
void OnEndSignal(int sig) {
  if (g_in_program && !IsFault(sig)) {
    if (sig == SIGHUP) g_hung_up = 1;
    if (!g_ending || sig == SIGHUP) g_ending = sig;
    return;
  }
  DieBy(sig);
}

// A stop in raw mode gives the terminal its modes back first, but only from
// the foreground (a background process that sets modes is stopped again by
// SIGTTOU). Raw mode comes back in the key wait, when zebcmd is in the
// foreground again.
void OnStop(int) {
  int saved = errno;
  if (g_raw_active && g.have_modes && HasTheTerminal()) tcsetattr(kIn, TCSANOW, &g.start);
  StopByDefault(SIGTSTP);  // stops here (an orphaned process group goes on at once)
  g_continued = 1;
  PokeSelfPipe(g_wake);
  errno = saved;
}

void OnContinue(int) {
  g_continued = 1;
  PokeSelfPipe(g_wake);
}

void Install(int sig, void (*handler)(int)) {
  struct sigaction sa {};
  sa.sa_handler = handler;
  sigemptyset(&sa.sa_mask);
  sigaction(sig, &sa, nullptr);
}

void InstallStop() { Install(SIGTSTP, OnStop); }

// ---- Raw mode -------------------------------------------------------------------

void RawOn() {
  if (!g.tty_in || !g.have_modes || g.raw_on) return;
  g_raw_active = 1;
  SetMode(g.raw);
  g.raw_on = true;
}

void RawOff() {
  if (!g.raw_on) return;
  SetMode(g.start);
  g.raw_on = false;
  g_raw_active = 0;
}

void WriteTerminal(std::string_view bytes) { WriteAll(kOut, bytes.data(), bytes.size()); }

// After a continue in a key wait. Continued in the background (bg, kill
// -CONT), zebcmd stops its job as the terminal would and waits for fg. In
// the foreground: raw mode again (the shell put its own modes on the
// terminal meanwhile), and the prompt again at the start of its line, where
// the shell's lines left the cursor (or over the prompt still shown, after
// a continue without a stop).
void TakeBackAfterStop() {
  if (!g_continued) return;
  g_continued = 0;
  if (!g.raw_on) return;
  if (!HasTheTerminal()) {
    StopUntilForeground();
    g_continued = 0;  // the continue of that stop
    if (!HasTheTerminal()) return;  // no job control can give it back
  }
  SetMode(g.raw);
  if (g.tty_out && !g.prompt.empty()) {
    WriteTerminal("\r\x1b[K" + Cp437ToTerminal(g.prompt, g.utf8));
  }
}

// Shows the prompt of a key wait, in raw mode, from the foreground: started
// or continued in the background, zebcmd waits for fg first.
void BeginPrompt(std::string_view prompt) {
  if (g.tty_in && !HasTheTerminal()) StopUntilForeground();
  RawOn();  // before the text: a key typed on seeing it is a key, not a signal
  g_continued = 0;
  g.prompt = prompt;
  WriteTerminal(Cp437ToTerminal(prompt, g.utf8));
}

// ---- Keys -----------------------------------------------------------------------

enum class Wait { Key, Interrupt, End, Idle };

// The idle limit of a session: when a key wait that has seen no byte
// (neither a key nor a mouse report) for this long ends; -1: never.
long long IdleDeadline() {
  const int seconds = SessionIdleSeconds();
  return seconds > 0 ? MonotonicMs() + seconds * 1000LL : -1;
}

// How long a read may wait for the idle deadline (-1: without limit).
int IdleWait(long long deadline) {
  if (deadline < 0) return -1;
  const long long left = deadline - MonotonicMs();
  return left > 0 ? static_cast<int>(left < 1000000000 ? left : 1000000000) : 0;
}

bool IdleOver(long long deadline) { return deadline >= 0 && MonotonicMs() >= deadline; }

void KeepKeys(const std::vector<InputEvent>& events) {
  for (const InputEvent& e : events)
    if (e.kind == InputEvent::Key) g.keys.push_back(e);
}

// One byte of stdin, waiting at most ms (-1: without limit); the wait ends
// early for a signal. 1: a byte; 0: none came; -1: the end of input.
int ReadByte(int ms, unsigned char& c) {
  pollfd p[2] = {{kIn, POLLIN, 0}, {g_wake.read_fd, POLLIN, 0}};
  int r = poll(p, g_wake.read_fd >= 0 ? 2 : 1, ms);
  if (r < 0) return errno == EINTR ? 0 : -1;
  if (r > 0 && g_wake.read_fd >= 0 && (p[1].revents & POLLIN)) DrainSelfPipe(g_wake);
  if (!(p[0].revents & (POLLIN | POLLHUP | POLLERR))) return 0;
  ssize_t n = read(kIn, &c, 1);
  if (n < 0 && (errno == EINTR || errno == EAGAIN)) return 0;
  return n == 1 ? 1 : -1;
}

// The next keystroke. On a terminal the bytes go through the key decoder
// (a lone Esc is one when no byte follows within its timeout); mouse reports
// are dropped. Without a terminal one byte is one key. With an idle limit,
// a wait that sees no byte for that long ends with Idle.
Wait NextKey(InputEvent& key) {
  long long idle = IdleDeadline();
  if (!g.tty_in) {
    unsigned char c;
    int r;
    while ((r = ReadByte(IdleWait(idle), c)) == 0) {
      if (g_interrupted) {
        g_interrupted = 0;
        return Wait::Interrupt;
      }
      if (IdleOver(idle)) return Wait::Idle;
    }
    if (r < 0) return Wait::End;
    key = InputEvent::Char(c);
    return Wait::Key;
  }
  std::vector<InputEvent> events;
  for (;;) {
    if (!g.keys.empty()) {
      key = g.keys.front();
      g.keys.pop_front();
      return Wait::Key;
    }
    if (g_interrupted) {
      g_interrupted = 0;
      return Wait::Interrupt;
    }
    TakeBackAfterStop();
    const bool pending = g.decoder.Pending();
    if (!pending && IdleOver(idle)) return Wait::Idle;
    unsigned char c;
    int r = ReadByte(pending ? KeyDecoder::kEscTimeoutMs : IdleWait(idle), c);
    events.clear();
    if (r > 0) {
      idle = IdleDeadline();  // a key or a mouse report: somebody is there
      g.decoder.Feed(std::string_view(reinterpret_cast<char*>(&c), 1), events);
    } else if (r < 0 || (pending && !g_interrupted && !g_continued)) {
      g.decoder.Timeout(events);
    }
    KeepKeys(events);
    if (r < 0 && g.keys.empty()) return Wait::End;
  }
}

// The end of an idle session, on a line of its own below the prompt.
void SayIdleLogout() {
  WriteTerminal(Cp437ToTerminal(std::string("\n") + kIdleLogoutText + "\n", g.utf8));
}

bool IsCtrlC(const InputEvent& k) { return k.kind == InputEvent::Key && k.ch == kCtrlC && k.scan == 0; }

// ---- After a program ------------------------------------------------------------

// Gives typed keys back to the terminal's input queue, for the next program;
// where the system refuses that, zebcmd keeps them for its own next key wait.
void GiveBack(const std::string& typed) {
  const size_t given = ReturnTypedBytes(kIn, typed);
  if (given == typed.size()) return;
  std::vector<InputEvent> events;
  g.decoder.Feed(std::string_view(typed).substr(given), events);
  g.decoder.Timeout(events);
  KeepKeys(events);
}

// Reads what the terminal sends up to its answer to a status request, and
// drops the mouse reports in it (in raw mode); the keys typed meanwhile go
// back.
void DropMouseReports() {
  const std::string typed = DropMouseReportsInFlight(kIn, kOut, g.decoder);
  if (!typed.empty()) GiveBack(typed);
}

}  // namespace

void OpenConsole() {
  g.tty_in = isatty(kIn);
  g.tty_out = isatty(kOut);
  g.utf8 = LocaleIsUtf8();
  g.decoder = KeyDecoder(g.utf8);
  if (g.tty_in) g.have_modes = tcgetattr(kIn, &g.start) == 0;
  if (g.have_modes) g.raw = MakeRaw(g.start);
  g.locked = SessionLocked();
  g.program = g.start;
  // Locked down, the programs run without the terminal's suspend key, so
  // that Ctrl+Z stops nothing.
  if (g.locked) g.program.c_cc[VSUSP] = _POSIX_VDISABLE;
  OpenSelfPipe(g_wake);
  SignalsThatEndTheProcess(g_end_signals);
  for (int sig : g_end_signals) {
    if (sig == SIGINT || sig <= 0 || sig >= NSIG) continue;
    // Locked down, Ctrl+\ typed between programs ends nothing.
    if (g.locked && sig == SIGQUIT) {
      Install(sig, SIG_IGN);
      continue;
    }
    if (sigaction(sig, nullptr, &g_before[sig]) != 0) continue;
    // A signal that zebcmd's caller ignores (nohup) stays ignored.
    if (!(g_before[sig].sa_flags & SA_SIGINFO) && g_before[sig].sa_handler == SIG_IGN) continue;
    Install(sig, OnEndSignal);
    g_handled[sig] = true;
  }
  Install(SIGINT, OnInterrupt);
  if (g.locked)
    Install(SIGTSTP, SIG_IGN);  // nothing stops a locked-down session
  else
    InstallStop();
  Install(SIGCONT, OnContinue);
}

bool Locked() { return g.locked; }

// Drains the reports a program left in flight (in raw mode), before the
// next program or the shell gets the terminal.
void DrainOwed() {
  if (!g.drain_owed) return;
  g.drain_owed = false;
  if (!g.tty_in || !g.have_modes || !g.tty_out) return;
  const bool was_raw = g.raw_on;
  g_raw_active = 1;
  SetMode(g.raw);
  DropMouseReports();
  if (!was_raw) {
    SetMode(g.start);
    g_raw_active = 0;
  }
}

void CloseConsole() {
  DrainOwed();
  RawOff();
  if (g.tty_out) WriteTerminal("\x1b[0m");
}

void Out(std::string_view text) { WriteTerminal(Cp437ToTerminal(text, g.utf8)); }

void OutBytes(std::string_view bytes) { WriteTerminal(bytes); }

void Say(std::string_view text) {
  Out(text);
  Out("\n");
}

void ClearTerminal() { WriteTerminal("\x1b[H\x1b[2J"); }

bool TakeInterrupt() {
  if (!g_interrupted) return false;
  g_interrupted = 0;
  return !g.locked;
}

bool AskTerminate() {
  const bool was_raw = g.raw_on;
  BeginPrompt("Terminate batch job (Y/N)? ");
  bool stop = true;
  for (;;) {
    InputEvent k;
    Wait w = NextKey(k);
    if (w == Wait::End) {
      Out("\n");
      break;
    }
    if (w == Wait::Idle) {
      SayIdleLogout();
      break;
    }
    if (w != Wait::Key || k.scan != 0) continue;
    if (k.ch == 'y' || k.ch == 'Y') {
      Out("Y\n");
      break;
    }
    if (k.ch == 'n' || k.ch == 'N') {
      Out("N\n");
      stop = false;
      break;
    }
  }
  g.prompt = {};
  if (!was_raw) RawOff();
  return stop;
}

bool PauseForKey() {
  BeginPrompt("Press any key to continue . . .");
  InputEvent k;
  Wait w = NextKey(k);
  bool go_on = true;
  if (w == Wait::Idle) {
    SayIdleLogout();
    go_on = false;
  } else if (!g.locked && (w == Wait::Interrupt || (w == Wait::Key && IsCtrlC(k)))) {
    Out("^C\n");
    go_on = !AskTerminate();
  } else {
    Out("\n");
  }
  g.prompt = {};
  RawOff();
  return go_on;
}

void BeforeProgram(bool drains_itself) {
  // A program of this system drains what the one before left, after its
  // first frame: the round trip does not hold the frame up.
  if (g.drain_owed && drains_itself) {
    setenv(kStaleReportsVar, "1", 1);
    g.drain_owed = false;
  }
  DrainOwed();
  Install(SIGINT, SIG_IGN);
  if (g_handled[SIGQUIT]) Install(SIGQUIT, SIG_IGN);
  if (g.locked && g.tty_in && g.have_modes) SetMode(g.program);
  g_in_program = 1;
}

bool HangUpNoted() { return g_hung_up != 0; }

void NoteHangUp() {
  g_hung_up = 1;
  g_ending = SIGHUP;
}

void AfterProgram(bool killed, bool drained) {
  unsetenv(kStaleReportsVar);
  Install(SIGINT, OnInterrupt);
  if (g_handled[SIGQUIT]) Install(SIGQUIT, OnEndSignal);
  // An ending signal that came meanwhile: the colours go back too, whatever
  // the program did, for the shell that gets the terminal next.
  const bool ending = g_ending != 0;
  if (g.tty_out)
    WriteTerminal(std::string(kProgramRestore) + std::string(killed || ending ? kColourReset : ""));
  // The reports still in flight are drained later, just before the next
  // program starts (or the next program drains them itself) or the batch
  // ends: between a command's end and the launcher's first frame there is
  // no round trip. A key wait on the way drops them as they come.
  g.drain_owed = !drained;
  if (g.tty_in && g.have_modes) {
    g_raw_active = 1;
    SetMode(g.raw);  // what the program left, undone
    if (g_ending) DrainOwed();  // the shell gets the terminal next
    SetMode(g.start);
    g_raw_active = 0;
    g.raw_on = false;
  }
  g_in_program = 0;
  if (g_ending) DieBy(g_ending);
}

}  // namespace zebcmd
