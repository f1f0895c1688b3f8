// A pseudo-terminal test harness: runs a real program in a pty (80x25 by
// default), sends it bytes as a terminal would, and reads the screen back
// through libvterm.
//
// Coordinates: every row/col in this API is 0-based (row 0..24, col 0..79),
// screen readers and mouse helpers alike; the mouse helpers turn them into the
// 1-based cells of the reports themselves.
//
// Waiting never spins: every wait blocks in poll() on the pty master (and a
// pidfd for the child) with a deadline, and every wait is bounded.
//
//   zebpty::PtySession s;
//   ASSERT_TRUE(s.Start({ZEB_BIN_DIR "/zebpick"}, dir, {{"ZEB_DRIVES", "D=/tmp"}}))
//       << s.Error();
//   ASSERT_TRUE(s.WaitForText("Main Menu")) << s.ScreenText();
//   s.Send(zebpty::key::Down);
//   s.MouseClick(3, 10);
//   EXPECT_EQ(s.Attr(3, 10), 0x1F);
//   EXPECT_EQ(s.WaitExit(), 0);
#pragma once

#include <sys/types.h>
#include <termios.h>

#include <chrono>
#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

struct VTerm;
struct VTermScreen;

namespace zebpty {

// The VGA palette in PC order (0 black, 1 blue, ... 6 brown AA5500 ... 15 white).
extern const uint32_t kVgaRgb[16];

// ANSI colour index (0..15, 1 red, 4 blue) <-> PC colour (1 blue, 4 red): the
// low three bits swap bit 0 and bit 2; the bright bit stays.
int AnsiToPc(int ansi);
int PcToAnsi(int pc);

struct Color {
  enum class Kind { Default, Indexed, Rgb };
  Kind kind = Kind::Default;
  int index = -1;          // Indexed: 0..255
  uint8_t r = 0, g = 0, b = 0;  // Rgb, and for Indexed/Default the colour as shown

  bool IsDefault() const { return kind == Kind::Default; }
  bool IsRgb() const { return kind == Kind::Rgb; }
  bool IsIndexed() const { return kind == Kind::Indexed; }
  uint32_t Rgb() const { return (uint32_t(r) << 16) | (uint32_t(g) << 8) | b; }
};

// The PC colour (0..15) that a terminal colour stands for, or -1:
//  - Rgb: only an exact VGA palette colour (so a wrong shade never passes);
//  - Indexed 0..15: the ANSI colour with the bit swap;
//  - Indexed 16..255 (256-colour cube / grey ramp): the nearest VGA colour;
//  - Default: 7 as foreground, 0 as background.
int PcColor(const Color& c, bool foreground);

struct Cell {
  std::string text;   // UTF-8; " " for an empty cell
  int width = 1;      // 2 for a wide character, 0 for the cell after it
  Color fg, bg;
  bool bold = false, underline = false, italic = false;
  bool blink = false, reverse = false, strike = false;

  int PcFg() const { return PcColor(fg, true); }
  int PcBg() const { return PcColor(bg, false); }
  // background*16 + foreground, plus 0x80 when the cell blinks; -1 when a
  // colour has no PC equivalent. Reverse and bold are not folded in.
  int PcAttr() const;
};

struct CursorPos {
  int row = 0, col = 0;
  bool operator==(const CursorPos&) const = default;
};

using EnvList = std::vector<std::pair<std::string, std::optional<std::string>>>;

// Fill it member by member (designated initializers that leave members out
// warn under -Wextra); or use the Start(argv, cwd, env) shorthand.
struct PtyOptions {
  std::vector<std::string> argv;  // argv[0] is looked up in PATH when it has no '/'
  std::string cwd;                // empty: the test's own working directory
  // Applied in order after the defaults; a value sets, nullopt unsets.
  EnvList env;
  // The inherited environment is the start; then the defaults
  // TERM=xterm-256color COLORTERM=truecolor LANG=C.UTF-8, with LC_ALL,
  // LC_CTYPE, COLUMNS, LINES and every inherited ZEB_* variable removed so
  // that the developer's own shell never changes a test; then `env`.
  bool inherit_env = true;
  int cols = 80, rows = 25;
  // Termios of the slave before the program starts; nullopt: the kernel's
  // defaults for a new pty (cooked, echo, ISIG, ICRNL, OPOST|ONLCR) plus
  // IUTF8, as a UTF-8 terminal emulator sets them.
  std::optional<termios> initial_termios;
};

namespace key {
inline constexpr const char* Up = "\x1b[A";
inline constexpr const char* Down = "\x1b[B";
inline constexpr const char* Right = "\x1b[C";
inline constexpr const char* Left = "\x1b[D";
inline constexpr const char* Home = "\x1b[H";
inline constexpr const char* End = "\x1b[F";
inline constexpr const char* Ins = "\x1b[2~";
inline constexpr const char* Del = "\x1b[3~";
inline constexpr const char* PgUp = "\x1b[5~";
inline constexpr const char* PgDn = "\x1b[6~";
inline constexpr const char* Enter = "\r";
inline constexpr const char* Tab = "\t";
inline constexpr const char* ShiftTab = "\x1b[Z";
inline constexpr const char* Backspace = "\x7f";
inline constexpr const char* Esc = "\x1b";  // use PtySession::SendEsc() for a lone Esc

enum Mod { ModNone = 0, ModShift = 1, ModAlt = 2, ModCtrl = 4 };
enum class Named { Up, Down, Right, Left, Home, End, Ins, Del, PgUp, PgDn };

std::string F(int n, int mods = 0);          // F1..F12 as xterm sends them
std::string Seq(Named k, int mods = 0);      // with modifiers: CSI 1;m A, CSI 5;m ~
std::string Ctrl(char letter);               // Ctrl+A = "\x01"
std::string Alt(std::string_view key);       // ESC prefix
}  // namespace key

// termios formatted like `stty -g` (iflag:oflag:cflag:lflag:cc...), for
// comparing the terminal modes before and after a run.
std::string TermiosString(const termios& t);

// How long a wait for the screen, the output or the program's end goes on
// when the test names no time. A wait ends as soon as its condition holds, so
// only a wait that fails takes this long; it is generous because the
// programs run under the sanitizers, often several at a time on a busy
// machine, and a slow start must not read as a fault.
inline constexpr int kWaitMs = 20000;
inline constexpr int kExitWaitMs = 30000;

class PtySession {
 public:
  PtySession();
  ~PtySession();  // SIGTERM to the child's group, a grace period, SIGKILL, reap
  PtySession(const PtySession&) = delete;
  PtySession& operator=(const PtySession&) = delete;

  // Starts the program; false (with Error()) when the pty could not be made or
  // the program could not be executed. A session whose program has ended (or
  // failed to start) may be started again: a fresh screen and counters.
  bool Start(const PtyOptions& opts);
  bool Start(std::vector<std::string> argv, std::string cwd = {}, EnvList env = {});
  const std::string& Error() const { return error_; }
  pid_t Pid() const { return pid_; }
  // The CPU time the program has used so far (user and system), in ms;
  // -1 when it cannot be read.
  double CpuMs() const;
  bool Running();  // the child has not been reaped yet (reaps it if it ended)

  // ---- input -------------------------------------------------------------
  bool Send(std::string_view bytes, int timeout_ms = kWaitMs);
  // A lone Esc: sends ESC, then keeps reading output for `gap_ms` so that the
  // program's Esc/Alt timeout passes before anything else is sent.
  bool SendEsc(int gap_ms = 150);
  // SGR mouse reports ("\e[<b;x;yM" press / "m" release), 0-based cells.
  // button: 0 left, 1 middle, 2 right; mods: key::ModShift/ModAlt/ModCtrl bits
  // (encoded as 4/8/16 in the report).
  bool MousePress(int row, int col, int button = 0, int mods = 0);
  bool MouseRelease(int row, int col, int button = 0, int mods = 0);
  bool MouseClick(int row, int col, int button = 0);
  // Motion report; held_button -1 = no button held (code 35), else 32+button.
  bool MouseMove(int row, int col, int held_button = -1);
  static std::string SgrMouse(int code, int row, int col, bool press);
  static std::string X10Mouse(int code, int row, int col);  // "\e[M" + 3 bytes

  // ---- the screen --------------------------------------------------------
  int Rows() const { return rows_; }
  int Cols() const { return cols_; }
  Cell CellAt(int row, int col) const;
  std::string CellText(int row, int col) const;
  std::string RowText(int row) const;          // full width, UTF-8
  std::string ScreenText() const;              // rows joined by '\n', trailing blanks cut
  // The text of cells [col, col+len) of a row.
  std::string TextAt(int row, int col, int len) const;
  int Attr(int row, int col) const { return CellAt(row, col).PcAttr(); }
  std::vector<int> RowAttrs(int row) const;
  // Where text first appears (row-major), as cells.
  std::optional<CursorPos> Find(std::string_view text) const;
  std::optional<int> FindInRow(int row, std::string_view text) const;  // col
  CursorPos Cursor() const;
  bool CursorVisible() const { return cursor_visible_; }
  int BellCount() const { return bells_; }

  // ---- modes seen in the output stream -----------------------------------
  // DEC private modes (CSI ? n h / l) as last set; unset modes are false
  // except 25 (cursor) and 7 (autowrap), which start on.
  bool DecMode(int mode) const;
  bool DecModeEverSet(int mode) const;
  bool MouseAnyMotion() const { return DecMode(1003); }
  bool MouseSgr() const { return DecMode(1006); }
  bool AltScreenEverUsed() const {
    return DecModeEverSet(1049) || DecModeEverSet(1047) || DecModeEverSet(47);
  }

  // ---- raw output ---------------------------------------------------------
  uint64_t BytesReceived() const { return bytes_; }
  void ResetBytesReceived() { bytes_ = 0; }
  // Everything received since start or the last ClearOutput() (kept up to
  // 16 MiB; BytesReceived() keeps counting beyond).
  const std::string& Output() const { return transcript_; }
  void ClearOutput() { transcript_.clear(); }
  // Number of read() calls that returned data (a rough count of frames).
  uint64_t Reads() const { return reads_; }

  // ---- terminal modes ----------------------------------------------------
  const termios& InitialTermios() const { return initial_termios_; }
  termios CurrentTermios() const;  // tcgetattr on the slave, any time
  void Resize(int cols, int rows);  // TIOCSWINSZ (SIGWINCH to the child) + vterm
  // Closes the master, as a terminal window that is closed: the child's
  // session gets SIGHUP. The screen stays readable; WaitExit() still works.
  void HangUp();

  // ---- waiting (all bounded, all blocking in poll) -----------------------
  // Once the program has ended (and its output is read), the waits for the
  // screen answer at once: nothing will change it any more.
  // Reads output for ms, or until the child ends and output is drained.
  void Pause(int ms);
  // Processes whatever output is already there; never blocks.
  void Drain();
  bool WaitUntil(const std::function<bool()>& pred, int timeout_ms = kWaitMs);
  bool WaitForText(std::string_view text, int timeout_ms = kWaitMs);
  bool WaitForRowText(int row, std::string_view text, int timeout_ms = kWaitMs);
  bool WaitForTextAt(int row, int col, std::string_view text, int timeout_ms = kWaitMs);
  bool WaitForTextGone(std::string_view text, int timeout_ms = kWaitMs);
  bool WaitForCell(int row, int col, const std::function<bool(const Cell&)>& pred,
                   int timeout_ms = kWaitMs);
  bool WaitForAttr(int row, int col, int attr, int timeout_ms = kWaitMs);
  bool WaitForCursor(int row, int col, int timeout_ms = kWaitMs);
  // Waits until `bytes` appear in Output() (raw: escape sequences, bells).
  bool WaitForOutput(std::string_view bytes, int timeout_ms = kWaitMs);
  // True once no output came for quiet_ms; false if it kept coming until
  // timeout_ms.
  bool WaitQuiet(int quiet_ms = 200, int timeout_ms = kWaitMs);
  // Exit status: the exit code, 128+signal when killed by a signal, -1 on
  // timeout. All output written before the exit is processed first.
  int WaitExit(int timeout_ms = kExitWaitMs);
  int RawWaitStatus() const { return wait_status_; }
  bool SanitizerReported() const;  // a sanitizer report is in Output()

  // Ends the child now (SIGTERM, grace, SIGKILL) and reaps it; returns the
  // exit status as WaitExit does.
  int Kill(int grace_ms = 500);

 private:
  using Clock = std::chrono::steady_clock;
  // The steps of Start().
  void ResetForStart(const PtyOptions& opts);
  static std::vector<std::string> ChildEnvironment(const PtyOptions& opts);
  bool FindProgram(const std::string& name, const std::vector<std::string>& env, std::string& path);
  bool OpenPty(const PtyOptions& opts);
  bool SpawnChild(const std::string& path, const PtyOptions& opts,
                  const std::vector<std::string>& env);
  void WatchChild();
  // One poll on the master (and the pidfd) for at most ms; reads what came.
  // Returns true if output was read.
  bool PumpOnce(int ms);
  bool ReadAvailable();
  void Feed(const char* data, size_t n);
  void ScanModes(const char* data, size_t n);
  void FlushReplies();
  bool TryReap();
  friend struct PtyCallbacks;

  VTerm* vt_ = nullptr;
  VTermScreen* screen_ = nullptr;
  int master_ = -1;
  int slave_ = -1;   // kept open: termios readable after exit, no EIO on master
  int pidfd_ = -1;
  pid_t pid_ = -1;
  bool reaped_ = false;
  int wait_status_ = 0;
  int rows_ = 25, cols_ = 80;
  termios initial_termios_{};
  std::string error_;

  bool cursor_visible_ = true;
  int bells_ = 0;
  uint64_t bytes_ = 0;
  uint64_t reads_ = 0;
  std::string transcript_;
  std::string utf8_tail_;  // an unfinished UTF-8 character, held for the next read
  std::string replies_;
  bool warned_sanitizer_ = false;

  // CSI ? ... h/l scanner state, kept across reads.
  int scan_state_ = 0;
  std::string scan_params_;
  std::map<int, bool> modes_;
  std::map<int, bool> modes_ever_;
};

}  // namespace zebpty
