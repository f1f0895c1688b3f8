/*
 * Runs a program inside a pseudo-terminal, types at it and keeps a picture of its screen for tests
 * to check. Start opens the pty and forks the child. After that, the bytes read from the master go
 * through Feed into the transcript, the mode scanner and the libvterm emulator, whose own answers
 * collect in replies_ and are written back to the child. No thread reads in the background, so the
 * screen, cursor and modes are as fresh as the last send, pause, wait or drain, while the plain
 * lookups read nothing new. The wait methods repeat PumpOnce until their condition, the child's
 * end or a deadline.
 */
#include "harness/pty.h"

#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vterm.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>
#include <sstream>

extern char** environ;

namespace zebpty {

// The index is a PC colour number: bit 0 is blue, bit 1 green, bit 2 red and bit 3 bright. Entry 6
// is brown (AA5500), not the dark yellow the bits alone would give.
const uint32_t kVgaRgb[16] = {
    0x000000, 0x0000AA, 0x00AA00, 0x00AAAA, 0xAA0000, 0xAA00AA, 0xAA5500, 0xAAAAAA,
    0x555555, 0x5555FF, 0x55FF55, 0x55FFFF, 0xFF5555, 0xFF55FF, 0xFFFF55, 0xFFFFFF,
};

// ANSI numbers have red in bit 0 and blue in bit 2, PC numbers the reverse, so those two bits
// change places while green and bright stay. ANSI 1 (red) becomes 4, and ANSI 12 (bright blue)
// becomes 9.
int AnsiToPc(int v) {
  if (v < 0 || v > 15) return -1;
  return (v & 8) | ((v & 1) << 2) | (v & 2) | ((v & 4) >> 2);
}

int PcToAnsi(int pc) { return AnsiToPc(pc); }  // the swap is its own inverse

namespace {

uint32_t Xterm256Rgb(int idx) {
  if (idx < 16) {
    // The xterm defaults for the first 16 are not VGA; only used for
    // completeness, PcColor maps these through the index.
    static const uint32_t base[16] = {0x000000, 0xCD0000, 0x00CD00, 0xCDCD00, 0x0000EE, 0xCD00CD,
                                      0x00CDCD, 0xE5E5E5, 0x7F7F7F, 0xFF0000, 0x00FF00, 0xFFFF00,
                                      0x5C5CFF, 0xFF00FF, 0x00FFFF, 0xFFFFFF};
    return base[idx];
  }
  // The 6x6x6 colour cube, with red as the slowest digit. Index 196 gives i = 180 and the digits
  // 5, 0, 0, so the colour is FF0000.
  if (idx < 232) {
    static const int lv[6] = {0, 95, 135, 175, 215, 255};
    int i = idx - 16;
    return (uint32_t(lv[i / 36]) << 16) | (uint32_t(lv[(i / 6) % 6]) << 8) | uint32_t(lv[i % 6]);
  }
  // The 24 greys run from 8 (index 232) to 238 (index 255) in steps of 10.
  int g = 8 + 10 * (idx - 232);
  return (uint32_t(g) << 16) | (uint32_t(g) << 8) | uint32_t(g);
}

// Picks the smallest squared distance in RGB. The strict comparison lets the lower index win a
// tie: FF8700 is 9725 away from both brown (6) and bright red (12), and the answer is 6.
int NearestVga(uint32_t rgb) {
  int best = 0;
  long bestd = LONG_MAX;
  for (int i = 0; i < 16; i++) {
    long dr = long((rgb >> 16) & 0xFF) - long((kVgaRgb[i] >> 16) & 0xFF);
    long dg = long((rgb >> 8) & 0xFF) - long((kVgaRgb[i] >> 8) & 0xFF);
    long db = long(rgb & 0xFF) - long(kVgaRgb[i] & 0xFF);
    long d = dr * dr + dg * dg + db * db;
    if (d < bestd) {
      bestd = d;
      best = i;
    }
  }
  return best;
}

// Appends one code point as one to four bytes, and nothing at all for a value from 0x110000 up.
// U+2500 takes the three-byte branch and becomes E2 94 80.
void AppendUtf8(std::string& out, uint32_t c) {
  if (c < 0x80) {
    out += char(c);
  } else if (c < 0x800) {
    out += char(0xC0 | (c >> 6));
    out += char(0x80 | (c & 0x3F));
  } else if (c < 0x10000) {
    out += char(0xE0 | (c >> 12));
    out += char(0x80 | ((c >> 6) & 0x3F));
    out += char(0x80 | (c & 0x3F));
  } else if (c < 0x110000) {
    out += char(0xF0 | (c >> 18));
    out += char(0x80 | ((c >> 12) & 0x3F));
    out += char(0x80 | ((c >> 6) & 0x3F));
    out += char(0x80 | (c & 0x3F));
  }
}

// The result goes straight to poll, where a negative number would mean waiting forever, so a
// passed deadline gives 0 and a very distant one is cut to INT_MAX.
int MsLeft(std::chrono::steady_clock::time_point deadline) {
  auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
                  deadline - std::chrono::steady_clock::now())
                  .count();
  if (left <= 0) return 0;
  return left > INT_MAX ? INT_MAX : int(left);
}

// Follows the shell's convention: an exit code stays as it is, and death by a signal is 128 plus
// its number, so SIGKILL (9) reads as 137.
int StatusCode(int st) {
  if (WIFEXITED(st)) return WEXITSTATUS(st);
  if (WIFSIGNALED(st)) return 128 + WTERMSIG(st);
  return -1;
}

// Output past 16 MiB still reaches the emulator but is left out of the transcript, so
// WaitForOutput and SanitizerReported search no further than that.
constexpr size_t kTranscriptCap = 16u << 20;

const char* const kSanitizerMarkers[] = {
    "ERROR: AddressSanitizer", "ERROR: LeakSanitizer", "runtime error:",
    "ERROR: UndefinedBehaviorSanitizer", "WARNING: AddressSanitizer",
};

}  // namespace

// Maps an emulator colour to a PC number from 0 to 15, or -1 when there is none. Palette indexes
// from 16 up are rounded to the nearest VGA colour, but a direct RGB colour must match one
// exactly.
int PcColor(const Color& c, bool foreground) {
  switch (c.kind) {
    case Color::Kind::Default:
      return foreground ? 7 : 0;
    case Color::Kind::Indexed:
      if (c.index >= 0 && c.index < 16) return AnsiToPc(c.index);
      if (c.index >= 16 && c.index < 256) return NearestVga(Xterm256Rgb(c.index));
      return -1;
    case Color::Kind::Rgb:
      for (int i = 0; i < 16; i++)
        if (kVgaRgb[i] == c.Rgb()) return i;
      return -1;
  }
  return -1;
}

// Packs the colours like a PC text attribute: yellow (14) on blue (1) is 0x1E, and 0x9E when
// blinking. One colour without a PC number makes the whole result -1.
int Cell::PcAttr() const {
  int f = PcFg(), b = PcBg();
  if (f < 0 || b < 0) return -1;
  return (blink ? 0x80 : 0) | (b << 4) | f;
}

namespace key {

std::string F(int n, int mods) {
  // The xterm numbers for F5 to F12, which skip 16 and 22, so they can't be computed from n.
  static const int tilde[8] = {15, 17, 18, 19, 20, 21, 23, 24};
  if (n >= 1 && n <= 4) {
    char c = char('P' + n - 1);
    // Unmodified F1 to F4 use the short ESC O form. With modifiers the sequence needs a parameter,
    // which is one more than the modifier bits: bits of 1 on F1 give ESC [1;2P.
    if (!mods) return std::string("\x1bO") + c;
    return "\x1b[1;" + std::to_string(1 + mods) + c;
  }
  if (n >= 5 && n <= 12) {
    std::string s = "\x1b[" + std::to_string(tilde[n - 5]);
    if (mods) s += ";" + std::to_string(1 + mods);
    return s + "~";
  }
  return {};
}

// Arrows, Home and End are named by a final letter, the other four by a number before a tilde.
// Exactly one of letter and num is set by the switch, and that selects the form below.
std::string Seq(Named k, int mods) {
  char letter = 0;
  int num = 0;
  switch (k) {
    case Named::Up: letter = 'A'; break;
    case Named::Down: letter = 'B'; break;
    case Named::Right: letter = 'C'; break;
    case Named::Left: letter = 'D'; break;
    case Named::Home: letter = 'H'; break;
    case Named::End: letter = 'F'; break;
    case Named::Ins: num = 2; break;
    case Named::Del: num = 3; break;
    case Named::PgUp: num = 5; break;
    case Named::PgDn: num = 6; break;
  }
  if (letter) {
    if (!mods) return std::string("\x1b[") + letter;
    return "\x1b[1;" + std::to_string(1 + mods) + letter;
  }
  std::string s = "\x1b[" + std::to_string(num);
  if (mods) s += ";" + std::to_string(1 + mods);
  return s + "~";
}

// Keeping the low five bits gives the control code for either letter case: both 'c' and 'C' become
// 3.
std::string Ctrl(char letter) { return std::string(1, char(letter & 0x1F)); }

std::string Alt(std::string_view k) {
  std::string s(1, '\x1b');
  s += k;
  return s;
}

}  // namespace key

// Puts the four flag words and every control character into one hex string, so two terminal states
// can be compared, and a difference printed, as plain text. The line speeds are not part of it.
std::string TermiosString(const termios& t) {
  char buf[64];
  std::snprintf(buf, sizeof buf, "%x:%x:%x:%x", unsigned(t.c_iflag), unsigned(t.c_oflag),
                unsigned(t.c_cflag), unsigned(t.c_lflag));
  std::string s = buf;
  for (int i = 0; i < NCCS; i++) {
    std::snprintf(buf, sizeof buf, ":%x", unsigned(t.c_cc[i]));
    s += buf;
  }
  return s;
}

// libvterm's C callbacks, with access to the session.
struct PtyCallbacks {
  // libvterm calls this while it is still parsing input, so the answer is only stored here.
  // FlushReplies sends it once the parser has returned.
  static void Output(const char* s, size_t len, void* user) {
    static_cast<PtySession*>(user)->replies_.append(s, len);
  }
  static int SetTermProp(VTermProp prop, VTermValue* val, void* user) {
    auto* self = static_cast<PtySession*>(user);
    if (prop == VTERM_PROP_CURSORVISIBLE) self->cursor_visible_ = val->boolean != 0;
    return 1;
  }
  static int Bell(void* user) {
    static_cast<PtySession*>(user)->bells_++;
    return 1;
  }
};

namespace {
const VTermScreenCallbacks kScreenCallbacks = {
    nullptr,                      // damage
    nullptr,                      // moverect
    nullptr,                      // movecursor
    PtyCallbacks::SetTermProp,    // settermprop
    PtyCallbacks::Bell,           // bell
    nullptr,                      // resize
    nullptr,                      // sb_pushline
    nullptr,                      // sb_popline
};
}  // namespace

PtySession::PtySession() = default;

PtySession::~PtySession() {
  // The child is ended first, because Kill still reads from the master and feeds the emulator.
  // Both must exist until it returns.
  if (pid_ > 0 && !reaped_) Kill(500);
  if (pidfd_ >= 0) close(pidfd_);
  if (master_ >= 0) close(master_);
  if (slave_ >= 0) close(slave_);
  if (vt_) vterm_free(vt_);
}

// Start, in its steps: a fresh session and emulator, the child's
// environment and program path, the pty, the child, and the watch on it.
bool PtySession::Start(const PtyOptions& opts) {
  // These two refusals come before the reset, so the screen and transcript of the earlier run stay
  // readable after them.
  if (pid_ > 0 && !reaped_) {
    error_ = "already running";
    return false;
  }
  if (opts.argv.empty()) {
    error_ = "no program given";
    return false;
  }
  // The order matters: the reset sets the size that OpenPty uses, the environment supplies the
  // PATH for the search, and the child needs the slave that OpenPty opened.
  ResetForStart(opts);
  const std::vector<std::string> env = ChildEnvironment(opts);
  std::string path;
  if (!FindProgram(opts.argv[0], env, path)) return false;
  if (!OpenPty(opts)) return false;
  if (!SpawnChild(path, opts, env)) return false;
  WatchChild();
  return true;
}

// Everything of an earlier run forgotten, and a new emulator of the size.
// A session may be started again after its program ended or failed to start.
void PtySession::ResetForStart(const PtyOptions& opts) {
  if (vt_) vterm_free(vt_);
  for (int* fd : {&master_, &slave_, &pidfd_})
    if (*fd >= 0) {
      close(*fd);
      *fd = -1;
    }
  pid_ = -1;
  reaped_ = false;
  wait_status_ = 0;
  error_.clear();
  cursor_visible_ = true;
  bells_ = 0;
  bytes_ = reads_ = 0;
  transcript_.clear();
  replies_.clear();
  warned_sanitizer_ = false;
  scan_state_ = 0;
  modes_.clear();
  modes_ever_.clear();
  rows_ = opts.rows;
  cols_ = opts.cols;

  vt_ = vterm_new(rows_, cols_);
  vterm_set_utf8(vt_, 1);
  // libvterm keeps this object's address for its callbacks, so the session must stay where it is
  // in memory while the emulator exists.
  vterm_output_set_callback(vt_, PtyCallbacks::Output, this);
  screen_ = vterm_obtain_screen(vt_);
  vterm_screen_set_callbacks(screen_, &kScreenCallbacks, this);
  // Without this, libvterm has no second buffer, and a full-screen program's switch to the
  // alternate screen would draw over the main one.
  vterm_screen_enable_altscreen(screen_, 1);
  vterm_screen_reset(screen_, 1);
}

// The child's environment as NAME=value strings: inherited, then the
// defaults, then the test's own.
std::vector<std::string> PtySession::ChildEnvironment(const PtyOptions& opts) {
  std::vector<std::pair<std::string, std::string>> env;
  auto set = [&](const std::string& k, const std::string& v) {
    for (auto& kv : env)
      if (kv.first == k) {
        kv.second = v;
        return;
      }
    env.emplace_back(k, v);
  };
  auto unset = [&](const std::string& k) {
    env.erase(std::remove_if(env.begin(), env.end(), [&](auto& kv) { return kv.first == k; }),
              env.end());
  };
  if (opts.inherit_env)
    for (char** e = environ; e && *e; e++) {
      const char* eq = std::strchr(*e, '=');
      if (!eq) continue;
      std::string k(*e, eq - *e);
      // Settings of the test run itself don't leak into the program. A test that wants such a
      // variable passes it in opts.env, which is applied later.
      if (k.rfind("ZEB_", 0) == 0) continue;
      env.emplace_back(k, eq + 1);
    }
  // The first two would override the LANG set below, and COLUMNS or LINES could make a program
  // believe a size other than the pty's.
  for (const char* k : {"LC_ALL", "LC_CTYPE", "COLUMNS", "LINES"}) unset(k);
  set("TERM", "xterm-256color");
  set("COLORTERM", "truecolor");
  set("LANG", "C.UTF-8");
  // An entry with a value replaces or adds the variable, and one without a value removes it. Being
  // applied last, it can also undo the defaults above.
  for (auto& [k, v] : opts.env) {
    if (v)
      set(k, *v);
    else
      unset(k);
  }
  std::vector<std::string> strings;
  for (auto& [k, v] : env) strings.push_back(k + "=" + v);
  return strings;
}

// The program's path: argv[0] as given when it has a '/', else searched in
// the PATH the program will get.
bool PtySession::FindProgram(const std::string& name, const std::vector<std::string>& env,
                             std::string& path) {
  path = name;
  // Such a path is not checked here. The child changes directory before execve, so a relative one
  // counts from opts.cwd, and a missing file is reported by SpawnChild.
  if (path.find('/') != std::string::npos) return true;
  std::string search = "/usr/local/bin:/usr/bin:/bin";
  for (const std::string& kv : env)
    if (kv.rfind("PATH=", 0) == 0) search = kv.substr(5);
  size_t pos = 0;
  // The comparison includes the end of the string so that a trailing colon yields one last empty
  // entry, which by PATH's rules means the current directory.
  while (pos <= search.size()) {
    size_t end = search.find(':', pos);
    if (end == std::string::npos) end = search.size();
    std::string dir = search.substr(pos, end - pos);
    if (dir.empty()) dir.assign(1, '.');
    std::string cand = dir + "/" + name;
    if (access(cand.c_str(), X_OK) == 0) {
      path = cand;
      return true;
    }
    pos = end + 1;
  }
  error_ = "program not found in PATH: " + name;
  return false;
}

// The pty of the session's size, with the test's termios or the kernel's
// defaults plus IUTF8 (as a UTF-8 terminal emulator sets them).
bool PtySession::OpenPty(const PtyOptions& opts) {
  winsize ws{};
  ws.ws_row = static_cast<unsigned short>(rows_);
  ws.ws_col = static_cast<unsigned short>(cols_);
  termios tio{};
  if (opts.initial_termios) tio = *opts.initial_termios;
  if (openpty(&master_, &slave_, nullptr, opts.initial_termios ? &tio : nullptr, &ws) != 0) {
    error_ = std::string("openpty: ") + std::strerror(errno);
    return false;
  }
  // The child gets the terminal as descriptors 0 to 2 through dup2, and those copies stay open
  // across exec. The originals must not, or the program would hold the master of its own terminal.
  fcntl(master_, F_SETFD, FD_CLOEXEC);
  fcntl(slave_, F_SETFD, FD_CLOEXEC);
  if (!opts.initial_termios && tcgetattr(slave_, &tio) == 0) {
    tio.c_iflag |= IUTF8;
    tcsetattr(slave_, TCSANOW, &tio);
  }
  // Read back from the terminal rather than copied from the options, so a later comparison starts
  // from what the kernel really set.
  tcgetattr(slave_, &initial_termios_);
  return true;
}

// Forks the child: a new session with the slave as its controlling
// terminal, default signal dispositions, an empty signal mask, the test's
// working directory. A failure before the exec comes back through a pipe.
bool PtySession::SpawnChild(const std::string& path, const PtyOptions& opts,
                            const std::vector<std::string>& env) {
  // execve wants writable pointers, so the strings are copied and the pointer arrays aim into the
  // copies. All of it is built before the fork, which leaves the child nothing to allocate.
  std::vector<std::string> env_strings = env;
  std::vector<char*> envp;
  for (auto& s : env_strings) envp.push_back(s.data());
  envp.push_back(nullptr);
  std::vector<std::string> argv_strings = opts.argv;
  std::vector<char*> argv;
  for (auto& s : argv_strings) argv.push_back(s.data());
  argv.push_back(nullptr);

  int errpipe[2];
  // Close-on-exec is what signals success: a working execve closes the write end and the parent
  // reads end of file, while a failure sends the stage number and errno first.
  if (pipe2(errpipe, O_CLOEXEC) != 0) {
    error_ = std::string("pipe2: ") + std::strerror(errno);
    return false;
  }

  pid_t pid = fork();
  if (pid < 0) {
    error_ = std::string("fork: ") + std::strerror(errno);
    close(errpipe[0]);
    close(errpipe[1]);
    return false;
  }
  if (pid == 0) {
    int stage = 0;
    auto fail = [&](int st) {
      int msg[2] = {st, errno};
      ssize_t w = write(errpipe[1], msg, sizeof msg);
      (void)w;
      _exit(127);
    };
    // Only a session leader without a terminal can acquire one, so setsid has to precede
    // TIOCSCTTY. It also makes the child's pid its process group id, which Kill relies on.
    if (setsid() < 0) fail(1);
    if (ioctl(slave_, TIOCSCTTY, 0) < 0) fail(2);
    if (dup2(slave_, 0) < 0 || dup2(slave_, 1) < 0 || dup2(slave_, 2) < 0) fail(3);
    // Ignored signals and the blocked mask survive exec, so without this the program could inherit
    // the test runner's and never react to SIGTERM or SIGINT.
    for (int sig = 1; sig < NSIG; sig++) signal(sig, SIG_DFL);
    sigset_t all;
    sigemptyset(&all);
    sigprocmask(SIG_SETMASK, &all, nullptr);
    if (!opts.cwd.empty() && chdir(opts.cwd.c_str()) != 0) fail(4);
    stage = 5;
    // Everything from fd 3 on closes at exec (the error pipe already does).
    if (syscall(SYS_close_range, 3u, ~0u, 4u /* CLOSE_RANGE_CLOEXEC */) != 0) {
      // The fallback when the kernel refuses close_range marks descriptors one by one up to 1023.
      // The error pipe is passed over because it already carries the flag.
      for (int fd = 3; fd < 1024; fd++)
        if (fd != errpipe[1]) fcntl(fd, F_SETFD, FD_CLOEXEC);
    }
    execve(path.c_str(), argv.data(), envp.data());
    fail(stage);
  }

  pid_ = pid;
  // The parent's copy of the write end must go first, or the read below would never see end of
  // file after a successful exec.
  close(errpipe[1]);
  int msg[2] = {0, 0};
  ssize_t n;
  do {
    // Blocks until the child has executed the program or failed, so when Start returns true the
    // program is already loaded.
    n = read(errpipe[0], msg, sizeof msg);
  } while (n < 0 && errno == EINTR);
  close(errpipe[0]);
  if (n == ssize_t(sizeof msg)) {
    static const char* const stages[] = {"", "setsid", "TIOCSCTTY", "dup2", "chdir", "execve"};
    std::string what = stages[(msg[0] >= 0 && msg[0] < 6) ? msg[0] : 0];
    if (msg[0] == 4) what += " " + opts.cwd;
    if (msg[0] == 5) what += " " + path;
    error_ = what + ": " + std::strerror(msg[1]);
    int st = 0;
    // The child exits right after its message, so this wait is short. It collects the process and
    // leaves the session free for another Start.
    while (waitpid(pid_, &st, 0) < 0 && errno == EINTR) {
    }
    reaped_ = true;
    wait_status_ = st;
    return false;
  }
  return true;
}

// The master read without blocking, and a pidfd that wakes a poll at the
// child's end.
void PtySession::WatchChild() {
  // ReadAvailable reads until nothing is left, which on a blocking descriptor would hang at the
  // first silence.
  int fl = fcntl(master_, F_GETFL);
  fcntl(master_, F_SETFL, fl | O_NONBLOCK);
  pidfd_ = int(syscall(SYS_pidfd_open, pid_, 0));
  if (pidfd_ >= 0) fcntl(pidfd_, F_SETFD, FD_CLOEXEC);
}

bool PtySession::Start(std::vector<std::string> argv, std::string cwd, EnvList env) {
  PtyOptions o;
  o.argv = std::move(argv);
  o.cwd = std::move(cwd);
  o.env = std::move(env);
  return Start(o);
}

// The one place that collects the child without blocking. It is true from then on, and reaped_
// keeps a second waitpid, or a later signal, from hitting a pid the kernel may have given away.
bool PtySession::TryReap() {
  if (reaped_) return true;
  if (pid_ <= 0) return false;
  int st;
  pid_t r;
  do {
    r = waitpid(pid_, &st, WNOHANG);
  } while (r < 0 && errno == EINTR);
  if (r == pid_) {
    reaped_ = true;
    wait_status_ = st;
    // A pidfd stays readable once the process has ended, so leaving it open would keep waking the
    // poll.
    if (pidfd_ >= 0) {
      close(pidfd_);
      pidfd_ = -1;
    }
    return true;
  }
  return false;
}

bool PtySession::Running() { return pid_ > 0 && !TryReap(); }

// Tracks private modes with a small state machine: 1 after ESC, 2 after the bracket, 3 inside the
// parameters, 4 after an intermediate byte. The state lives in the session, so a sequence split
// between two reads is still recognised. ESC [?1049;25h switches on both 1049 and 25.
void PtySession::ScanModes(const char* data, size_t n) {
  for (size_t i = 0; i < n; i++) {
    unsigned char c = static_cast<unsigned char>(data[i]);
    if (c == 0x1B) {
      scan_state_ = 1;
      continue;
    }
    switch (scan_state_) {
      case 1:
        scan_state_ = c == '[' ? 2 : 0;
        break;
      case 2:
        if (c == '?') {
          scan_state_ = 3;
          scan_params_.clear();
        } else {
          scan_state_ = 0;
        }
        break;
      case 3:
        if ((c >= '0' && c <= '9') || c == ';') {
          if (scan_params_.size() < 64) scan_params_ += char(c);
        } else if (c == 'h' || c == 'l') {
          size_t pos = 0;
          while (pos <= scan_params_.size()) {
            size_t end = scan_params_.find(';', pos);
            if (end == std::string::npos) end = scan_params_.size();
            if (end > pos) {
              int mode = std::atoi(scan_params_.substr(pos, end - pos).c_str());
              modes_[mode] = c == 'h';
              if (c == 'h') modes_ever_[mode] = true;
            }
            pos = end + 1;
          }
          scan_state_ = 0;
        } else if (c >= 0x20 && c <= 0x2F) {
          // For example, ESC [?25$p only asks about mode 25, so its final p must not change the
          // map.
          scan_state_ = 4;  // intermediates: not a mode change
        } else {
          scan_state_ = 0;
        }
        break;
      case 4:
        if (c >= 0x40 && c <= 0x7E) scan_state_ = 0;
        break;
      default:
        break;
    }
  }
}

bool PtySession::DecMode(int mode) const {
  auto it = modes_.find(mode);
  if (it != modes_.end()) return it->second;
  // Until the program says otherwise, the visible cursor (25) and automatic wrapping (7) count as
  // on, as in a fresh terminal; any other mode counts as off.
  return mode == 25 || mode == 7;
}

bool PtySession::DecModeEverSet(int mode) const { return modes_ever_.count(mode) != 0; }

// The length of the text without an unfinished UTF-8 character at its end.
static size_t CompleteUtf8Prefix(const std::string& s) {
  size_t n = s.size();
  // Look back at most three bytes for the lead byte of the last character.
  for (size_t back = 1; back <= 3 && back <= n; ++back) {
    unsigned char c = static_cast<unsigned char>(s[n - back]);
    if ((c & 0xC0) == 0x80) continue;  // a continuation byte: look further back
    // The lead byte tells the full length. With the bytes 41 E2 94, the E2 is found at back = 2
    // but needs 3, so the prefix is 1 and the last two bytes wait.
    size_t need = (c & 0xE0) == 0xC0 ? 2 : (c & 0xF0) == 0xE0 ? 3 : (c & 0xF8) == 0xF0 ? 4 : 1;
    return need > back ? n - back : n;
  }
  return n;
}

void PtySession::Feed(const char* data, size_t n) {
  // The counters, transcript and mode scanner take the bytes as they came. Only the emulator gets
  // them cut at character boundaries.
  bytes_ += n;
  reads_++;
  if (transcript_.size() < kTranscriptCap)
    transcript_.append(data, std::min(n, kTranscriptCap - transcript_.size()));
  ScanModes(data, n);
  // libvterm 0.1.4 misreads a UTF-8 character whose bytes arrive in two
  // writes, so an unfinished character at the end waits for the next read.
  utf8_tail_.append(data, n);
  size_t whole = CompleteUtf8Prefix(utf8_tail_);
  if (whole > 0) vterm_input_write(vt_, utf8_tail_.data(), whole);
  utf8_tail_.erase(0, whole);
  // Parsing may just have produced an answer, such as a cursor position report, and the program
  // may be waiting for it.
  FlushReplies();
}

// Removes just the part the terminal accepted. The rest stays in order, and PumpOnce then also
// waits for room to write.
void PtySession::FlushReplies() {
  while (!replies_.empty() && master_ >= 0) {
    ssize_t w = write(master_, replies_.data(), replies_.size());
    if (w > 0) {
      replies_.erase(0, size_t(w));
    } else if (w < 0 && errno == EINTR) {
      continue;
    } else {
      break;  // full: tried again on the next pump
    }
  }
}

// Empties the master and tells whether anything arrived. The parent keeps the slave open too, so
// the program's end is learned from waitpid and not from a failing read.
bool PtySession::ReadAvailable() {
  if (master_ < 0) return false;
  bool got = false;
  char buf[65536];
  for (;;) {
    ssize_t n = read(master_, buf, sizeof buf);
    if (n > 0) {
      Feed(buf, size_t(n));
      got = true;
      continue;
    }
    if (n < 0 && errno == EINTR) continue;
    break;  // EAGAIN, EIO, or 0
  }
  return got;
}

void PtySession::Drain() {
  FlushReplies();
  ReadAvailable();
}

// One round of waiting, at most ms long: sends pending replies, sleeps until output or the child's
// end, and takes in what came. The result is true only for new output, so a caller must check for
// the end itself.
bool PtySession::PumpOnce(int ms) {
  FlushReplies();
  pollfd fds[2];
  int nfds = 0;
  int midx = -1, pidx = -1;
  if (master_ >= 0) {
    // Room to write is asked for only while replies are pending. The master is nearly always
    // writable, and the poll would otherwise return at once every time.
    midx = nfds;
    fds[nfds++] = {master_, short(POLLIN | (replies_.empty() ? 0 : POLLOUT)), 0};
  }
  if (!reaped_ && pidfd_ >= 0) {
    pidx = nfds;
    fds[nfds++] = {pidfd_, POLLIN, 0};
  }
  // Without a pidfd the child's end is noticed by waking now and then.
  int wait = (!reaped_ && pidfd_ < 0) ? std::min(ms, 20) : ms;
  int r = poll(nfds ? fds : nullptr, nfds, wait);
  if (r < 0) return false;  // EINTR: the caller's deadline loop goes on
  bool got = false;
  if (midx >= 0 && (fds[midx].revents & (POLLIN | POLLHUP | POLLERR))) got = ReadAvailable();
  if (midx >= 0 && (fds[midx].revents & POLLOUT)) FlushReplies();
  if (pidx >= 0 && (fds[pidx].revents & POLLIN)) {
    // Read again after collecting the child, since it may have written its last output after the
    // read above. The call stands before the || so that an earlier success doesn't skip it.
    TryReap();
    got = ReadAvailable() || got;
  } else if (pidfd_ < 0) {
    if (TryReap()) got = ReadAvailable() || got;
  }
  return got;
}

// Closing the master is what a closed terminal window looks like to the program. The output so far
// is read first, and afterwards Send fails and the text waits test their condition just once.
void PtySession::HangUp() {
  if (master_ < 0) return;
  Drain();
  close(master_);
  master_ = -1;
  replies_.clear();
}

// Returns false on an error or at the deadline, and part of the bytes may have been sent by then.
bool PtySession::Send(std::string_view bytes, int timeout_ms) {
  if (master_ < 0) return false;
  auto deadline = Clock::now() + std::chrono::milliseconds(timeout_ms);
  size_t off = 0;
  while (off < bytes.size()) {
    ssize_t w = write(master_, bytes.data() + off, bytes.size() - off);
    if (w > 0) {
      off += size_t(w);
      continue;
    }
    if (w < 0 && errno == EINTR) continue;
    if (w < 0 && errno != EAGAIN) return false;
    int left = MsLeft(deadline);
    if (left <= 0) return false;
    // Output is read while waiting for room. A program blocked on a full output side would not
    // read its input, and both ends would wait for each other.
    pollfd fd = {master_, POLLIN | POLLOUT, 0};
    if (poll(&fd, 1, left) > 0 && (fd.revents & POLLIN)) ReadAvailable();
  }
  Drain();
  return true;
}

// The pause separates a lone Esc from the start of a key sequence, which begins with the same
// byte.
bool PtySession::SendEsc(int gap_ms) {
  if (!Send("\x1b")) return false;
  Pause(gap_ms);
  return true;
}

// The protocol counts from 1, the callers from 0. A press of button 0 in the top left corner is
// ESC [<0;1;1M, and its release ends in a small m.
std::string PtySession::SgrMouse(int code, int row, int col, bool press) {
  return "\x1b[<" + std::to_string(code) + ";" + std::to_string(col + 1) + ";" +
         std::to_string(row + 1) + (press ? "M" : "m");
}

// The older form puts each value in one byte offset by 32, so column 222 (byte 255) is the last
// one it can express.
std::string PtySession::X10Mouse(int code, int row, int col) {
  std::string s = "\x1b[M";
  s += char(32 + code);
  s += char(32 + col + 1);
  s += char(32 + row + 1);
  return s;
}

namespace {
// Mouse reports carry the modifiers as 4, 8 and 16 within the button code, unlike key sequences
// with their separate parameter.
int ModBits(int mods) {
  return ((mods & key::ModShift) ? 4 : 0) | ((mods & key::ModAlt) ? 8 : 0) |
         ((mods & key::ModCtrl) ? 16 : 0);
}
}  // namespace

bool PtySession::MousePress(int row, int col, int button, int mods) {
  return Send(SgrMouse(button | ModBits(mods), row, col, true));
}

bool PtySession::MouseRelease(int row, int col, int button, int mods) {
  return Send(SgrMouse(button | ModBits(mods), row, col, false));
}

bool PtySession::MouseClick(int row, int col, int button) {
  return Send(SgrMouse(button, row, col, true) + SgrMouse(button, row, col, false));
}

bool PtySession::MouseMove(int row, int col, int held_button) {
  // 32 marks motion and the button held is added to it. With none held, the button part is 3,
  // which gives 35.
  return Send(SgrMouse(held_button < 0 ? 35 : 32 + held_button, row, col, true));
}

// A position outside the screen, or a session not yet started, yields a default Cell instead of an
// error.
Cell PtySession::CellAt(int row, int col) const {
  Cell out;
  if (!screen_ || row < 0 || row >= rows_ || col < 0 || col >= cols_) return out;
  VTermScreenCell c;
  VTermPos pos{row, col};
  if (!vterm_screen_get_cell(screen_, pos, &c)) return out;
  out.text.clear();
  // libvterm marks the right half of a wide character this way. Its text stays empty and its width
  // 0, so joining a row's cells gives the character once.
  if (c.chars[0] == uint32_t(-1)) {
    out.width = 0;
  } else {
    for (int i = 0; i < VTERM_MAX_CHARS_PER_CELL && c.chars[i]; i++) AppendUtf8(out.text, c.chars[i]);
    if (out.text.empty()) out.text = " ";
    out.width = c.width;
  }
  out.bold = c.attrs.bold;
  out.underline = c.attrs.underline != 0;
  out.italic = c.attrs.italic;
  out.blink = c.attrs.blink;
  out.reverse = c.attrs.reverse;
  out.strike = c.attrs.strike;
  // The default test comes first, because libvterm flags a default colour on top of its ordinary
  // type. The conversion works on a copy since it overwrites the type and index, which PcColor
  // needs.
  auto conv = [&](const VTermColor& vc, bool fg) {
    Color col2;
    if ((fg && VTERM_COLOR_IS_DEFAULT_FG(&vc)) || (!fg && VTERM_COLOR_IS_DEFAULT_BG(&vc))) {
      col2.kind = Color::Kind::Default;
    } else if (VTERM_COLOR_IS_INDEXED(&vc)) {
      col2.kind = Color::Kind::Indexed;
      col2.index = vc.indexed.idx;
    } else {
      col2.kind = Color::Kind::Rgb;
    }
    VTermColor rgb = vc;
    vterm_screen_convert_color_to_rgb(screen_, &rgb);
    col2.r = rgb.rgb.red;
    col2.g = rgb.rgb.green;
    col2.b = rgb.rgb.blue;
    return col2;
  };
  out.fg = conv(c.fg, true);
  out.bg = conv(c.bg, false);
  return out;
}

std::string PtySession::CellText(int row, int col) const { return CellAt(row, col).text; }

// The length counts cells, not bytes, and the text is cut at the right edge.
std::string PtySession::TextAt(int row, int col, int len) const {
  std::string s;
  for (int c = col; c < col + len && c < cols_; c++) s += CellText(row, c);
  return s;
}

std::string PtySession::RowText(int row) const { return TextAt(row, 0, cols_); }

std::string PtySession::ScreenText() const {
  std::string s;
  for (int r = 0; r < rows_; r++) {
    std::string line = RowText(r);
    while (!line.empty() && line.back() == ' ') line.pop_back();
    s += line;
    s += '\n';
  }
  return s;
}

std::vector<int> PtySession::RowAttrs(int row) const {
  std::vector<int> v;
  for (int c = 0; c < cols_; c++) v.push_back(Attr(row, c));
  return v;
}

std::optional<int> PtySession::FindInRow(int row, std::string_view text) const {
  if (row < 0 || row >= rows_ || text.empty()) return std::nullopt;
  std::string line;
  std::vector<int> col_at;  // byte offset -> col of the cell starting there, or -1
  for (int c = 0; c < cols_; c++) {
    std::string t = CellText(row, c);
    col_at.push_back(c);
    col_at.resize(line.size() + t.size(), -1);
    col_at[line.size()] = c;
    line += t;
  }
  size_t pos = line.find(text);
  // The answer is a column, not a byte offset: with a two-byte letter in column 0, a match at byte
  // 2 is column 1. A match that begins inside a cell's bytes is passed over.
  while (pos != std::string::npos) {
    if (pos < col_at.size() && col_at[pos] >= 0) return col_at[pos];
    pos = line.find(text, pos + 1);
  }
  return std::nullopt;
}

std::optional<CursorPos> PtySession::Find(std::string_view text) const {
  for (int r = 0; r < rows_; r++)
    if (auto c = FindInRow(r, text)) return CursorPos{r, *c};
  return std::nullopt;
}

CursorPos PtySession::Cursor() const {
  if (!vt_) return {};
  VTermPos pos;
  vterm_state_get_cursorpos(vterm_obtain_state(vt_), &pos);
  return {pos.row, pos.col};
}

// Asks through the slave that the parent holds, so the settings a program left behind can still be
// read after it has ended.
termios PtySession::CurrentTermios() const {
  termios t{};
  if (slave_ >= 0) tcgetattr(slave_, &t);
  return t;
}

// User plus system time from /proc, in milliseconds: 12 and 3 ticks at 100 per second make 150. It
// is -1 once the process has been collected, because its entry is gone.
double PtySession::CpuMs() const {
  std::ifstream f("/proc/" + std::to_string(pid_) + "/stat");
  std::string all((std::istreambuf_iterator<char>(f)), std::istreambuf_iterator<char>());
  size_t p = all.rfind(')');  // the name may hold blanks and brackets
  if (p == std::string::npos) return -1;
  std::istringstream in(all.substr(p + 2));
  std::string field;
  long utime = 0, stime = 0;
  for (int i = 3; in >> field; ++i) {  // field 3 is the state
    if (i == 14) utime = std::stol(field);
    if (i == 15) {
      stime = std::stol(field);
      break;
    }
  }
  return static_cast<double>(utime + stime) * 1000.0 / static_cast<double>(sysconf(_SC_CLK_TCK));
}

void PtySession::Resize(int cols, int rows) {
  if (!vt_) return;
  Drain();  // what came before the resize belongs to the old size
  rows_ = rows;
  cols_ = cols;
  // The emulator changes size before the terminal does. The ioctl sends SIGWINCH, and the redraw
  // it causes must land in a screen of the new size.
  vterm_set_size(vt_, rows, cols);
  winsize ws{};
  ws.ws_row = static_cast<unsigned short>(rows);
  ws.ws_col = static_cast<unsigned short>(cols);
  if (master_ >= 0) ioctl(master_, TIOCSWINSZ, &ws);
}

// Keeps reading for the whole time, so the program never stalls on a full terminal. The child's
// end cuts the pause short.
void PtySession::Pause(int ms) {
  auto deadline = Clock::now() + std::chrono::milliseconds(ms);
  Drain();
  while (!reaped_) {
    int left = MsLeft(deadline);
    if (left <= 0) break;
    PumpOnce(left);
  }
  Drain();
}

// The condition is tested at least once, even with a timeout of 0. When the child ends during a
// pump, the loop reads the rest and tests once more before giving up.
bool PtySession::WaitUntil(const std::function<bool()>& pred, int timeout_ms) {
  auto deadline = Clock::now() + std::chrono::milliseconds(timeout_ms);
  for (;;) {
    Drain();
    if (pred()) return true;
    // A program that has ended changes the screen no more.
    if (reaped_ || master_ < 0) return false;
    int left = MsLeft(deadline);
    if (left <= 0) return false;
    PumpOnce(left);
  }
}

bool PtySession::WaitForText(std::string_view text, int timeout_ms) {
  return WaitUntil([&] { return Find(text).has_value(); }, timeout_ms);
}

bool PtySession::WaitForRowText(int row, std::string_view text, int timeout_ms) {
  return WaitUntil([&] { return FindInRow(row, text).has_value(); }, timeout_ms);
}

bool PtySession::WaitForTextAt(int row, int col, std::string_view text, int timeout_ms) {
  return WaitUntil(
      [&] {
        // Gathers cells until there are enough bytes, because one cell can hold several. Text that
        // would run past the right edge never matches.
        std::string s;
        for (int c = col; c < cols_ && s.size() < text.size(); c++) s += CellText(row, c);
        return s.compare(0, text.size(), text) == 0 && s.size() >= text.size();
      },
      timeout_ms);
}

// Succeeds at once if the text has not appeared yet, so a test should first wait for it to show.
bool PtySession::WaitForTextGone(std::string_view text, int timeout_ms) {
  return WaitUntil([&] { return !Find(text).has_value(); }, timeout_ms);
}

bool PtySession::WaitForCell(int row, int col, const std::function<bool(const Cell&)>& pred,
                             int timeout_ms) {
  return WaitUntil([&] { return pred(CellAt(row, col)); }, timeout_ms);
}

bool PtySession::WaitForAttr(int row, int col, int attr, int timeout_ms) {
  return WaitUntil([&] { return Attr(row, col) == attr; }, timeout_ms);
}

bool PtySession::WaitForCursor(int row, int col, int timeout_ms) {
  return WaitUntil([&] { return Cursor() == CursorPos{row, col}; }, timeout_ms);
}

// Searches from the start of the run, so bytes printed before this call count as well.
bool PtySession::WaitForOutput(std::string_view bytes, int timeout_ms) {
  return WaitUntil([&] { return transcript_.find(bytes) != std::string::npos; }, timeout_ms);
}

// True after quiet_ms without output, counted at the earliest from the call, or once the program
// has ended. A program that keeps printing makes it false at timeout_ms.
bool PtySession::WaitQuiet(int quiet_ms, int timeout_ms) {
  auto now = Clock::now();
  auto deadline = now + std::chrono::milliseconds(timeout_ms);
  auto last = now;
  for (;;) {
    FlushReplies();
    if (ReadAvailable()) last = Clock::now();
    if (reaped_ || master_ < 0) return true;
    auto quiet_end = last + std::chrono::milliseconds(quiet_ms);
    now = Clock::now();
    if (now >= quiet_end) return true;
    if (now >= deadline) return false;
    if (PumpOnce(MsLeft(std::min(quiet_end, deadline)))) last = Clock::now();
  }
}

bool PtySession::SanitizerReported() const {
  for (const char* m : kSanitizerMarkers)
    if (transcript_.find(m) != std::string::npos) return true;
  return false;
}

// The pumping keeps a program from hanging on unread output instead of exiting. The result is -1
// on a timeout or without a child, and calling again after the end returns the same code.
int PtySession::WaitExit(int timeout_ms) {
  if (pid_ <= 0) return -1;
  auto deadline = Clock::now() + std::chrono::milliseconds(timeout_ms);
  while (!TryReap()) {
    int left = MsLeft(deadline);
    if (left <= 0) return -1;
    PumpOnce(left);
  }
  Drain();
  // The flag limits the printed report to one per run, however often the exit code is asked for.
  if (!warned_sanitizer_ && SanitizerReported()) {
    warned_sanitizer_ = true;
    std::fprintf(stderr, "zebpty: the program in the pty printed a sanitizer report:\n%s\n",
                 transcript_.c_str());
  }
  return StatusCode(wait_status_);
}

// A child that has already ended gets no signal, and its own status is returned. One that SIGTERM
// ends by default gives 143.
int PtySession::Kill(int grace_ms) {
  if (pid_ <= 0) return -1;
  if (!TryReap()) {
    if (killpg(pid_, SIGTERM) != 0) kill(pid_, SIGTERM);
    // A stopped process acts on SIGTERM only when it is continued.
    killpg(pid_, SIGCONT);
    auto deadline = Clock::now() + std::chrono::milliseconds(grace_ms);
    while (!TryReap()) {
      int left = MsLeft(deadline);
      if (left <= 0) break;
      PumpOnce(left);
    }
    if (!reaped_) {
      // The pid can't belong to another process yet, because the child has not been collected.
      // SIGKILL can't be caught, so the wait below needs no deadline.
      killpg(pid_, SIGKILL);
      kill(pid_, SIGKILL);
      int st = 0;
      pid_t r;
      do {
        r = waitpid(pid_, &st, 0);
      } while (r < 0 && errno == EINTR);
      reaped_ = true;
      wait_status_ = st;
      if (pidfd_ >= 0) {
        close(pidfd_);
        pidfd_ = -1;
      }
    }
  }
  Drain();
  return StatusCode(wait_status_);
}

}  // namespace zebpty
