/*
 * Runs a DOS batch file on a Unix terminal, one line at a time. Each pass of the loop opens the
 * file again at a saved byte offset, takes one line, parses it into a kind with its arguments and
 * acts on it; a GOTO moves the offset, and another batch file replaces both the file and the
 * offset. Other commands are looked up in the current directory and then in PATH, and run through
 * the shell. The SIGINT handler talks to the loop only through a flag and a pipe, which the key
 * reader and the loop look at, while the handler of the ending signals needs the terminal modes
 * saved before it is installed.
 */
#include "platform/zebcmd.h"

#include <dirent.h>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstring>

#include "platform/ascii.h"
#include "platform/cp437.h"
#include "platform/dos.h"
#include "platform/terminal.h"

namespace zebcmd {
namespace {

constexpr char kCtrlZ = 0x1A;

bool IsBlank(char c) { return c == ' ' || c == '\t'; }


bool EqualNoCase(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i)
    if (AsciiUpper(a[i]) != AsciiUpper(b[i])) return false;
  return true;
}

std::string_view TrimRight(std::string_view s) {
  while (!s.empty() && IsBlank(s.back())) s.remove_suffix(1);
  return s;
}

std::string_view TrimLeft(std::string_view s, std::string_view set = " \t") {
  while (!s.empty() && set.find(s.front()) != std::string_view::npos) s.remove_prefix(1);
  return s;
}

// One line from `at` of a byte source; byte(pos) gives the byte or -1 at the
// end. The line end is consumed (CR LF as one), a Ctrl-Z is not.
template <class ByteAt>
ReadResult ScanLine(ByteAt&& byte, uint64_t at, std::string& line, uint64_t& next) {
  line.clear();
  uint64_t pos = at;
  for (;;) {
    int c = byte(pos);
    // The end counts as End only when no byte came before it. A last line "abc" without a line end
    // is returned with next = 3, and the call at 3 then gives End. As next stays on a Ctrl-Z, the
    // following call stops there too. On End, next is not set.
    if (c < 0 || c == kCtrlZ) {
      if (pos == at) return ReadResult::End;
      next = pos;
      return ReadResult::Line;
    }
    if (c == '\n') {
      next = pos + 1;
      return ReadResult::Line;
    }
    if (c == '\r') {
      next = pos + 1;
      // At the end of the source byte() gives -1, so a lone CR as the last byte still ends the
      // line.
      if (byte(pos + 1) == '\n') ++next;
      return ReadResult::Line;
    }
    // Characters beyond kMaxLine are dropped, but pos moves on, so next is still the start of the
    // following line.
    if (line.size() < kMaxLine) line.push_back(char(c));
    ++pos;
  }
}

// The bytes of an open file through pread, a block at a time.
struct FileBytes {
  int fd = -1;
  bool failed = false;
  uint64_t base = 0;
  size_t len = 0;
  char buf[4096];

  // Refills the block from pos when pos lies outside it. Both an error and the end give -1; failed
  // is what tells them apart afterwards.
  int operator()(uint64_t pos) {
    if (pos < base || pos >= base + len) {
      ssize_t n;
      do {
        n = pread(fd, buf, sizeof buf, off_t(pos));
      } while (n < 0 && errno == EINTR);
      if (n < 0) failed = true;
      base = pos;
      len = n > 0 ? size_t(n) : 0;
      if (len == 0) return -1;
    }
    // The cast keeps byte FFh at 255; as a signed char it would be -1 and look like the end.
    return static_cast<unsigned char>(buf[pos - base]);
  }
};

// Reads a whole file; false when it cannot be opened or read.
bool ReadWholeFile(const std::string& path, std::string& out) {
  int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return false;
  out.clear();
  char buf[8192];
  for (;;) {
    ssize_t n = read(fd, buf, sizeof buf);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) {
      close(fd);
      return false;
    }
    if (n == 0) break;
    out.append(buf, size_t(n));
  }
  close(fd);
  return true;
}

// Separators after an internal command's name.
constexpr std::string_view kArgSeps = " \t,;=";
// The full stop and the other signs let "ECHO." and "ECHO:" count as ECHO, where most commands
// take only kArgSeps.
constexpr std::string_view kEchoSeps = " \t.,;=/\\+[]:(";

// Whether body starts with the command name (any case) followed by the end
// or one of seps.
bool StartsCommand(std::string_view body, std::string_view name, std::string_view seps) {
  // The byte after the name decides: "CLS" and "CLS,X" are the command CLS, while "CLSX" is not
  // and is later looked up as a program.
  if (body.size() < name.size() || !EqualNoCase(body.substr(0, name.size()), name)) return false;
  return body.size() == name.size() || seps.find(body[name.size()]) != std::string_view::npos;
}

// The first word of a label or GOTO argument.
std::string_view LabelWord(std::string_view s) {
  size_t end = 0;
  while (end < s.size() && kArgSeps.find(s[end]) == std::string_view::npos) ++end;
  return s.substr(0, end);
}

}  // namespace

// No handle is held between lines, so a batch file changed by a program it runs is read in its new
// state, from the same byte offset.
ReadResult ReadBatchLine(const std::string& host_path, uint64_t offset, std::string& line,
                         uint64_t& next) {
  int fd = open(host_path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return ReadResult::Missing;
  FileBytes bytes;
  bytes.fd = fd;
  ReadResult r = ScanLine(bytes, offset, line, next);
  close(fd);
  // ScanLine takes bytes by reference, so the flag is visible here. A read error outranks whatever
  // was gathered before it, so half a line is never run.
  if (bytes.failed) return ReadResult::Missing;
  return r;
}

// Uses the same scanner as ReadBatchLine, so that the offsets found here are valid for it. "A",
// CR, LF, "B" gives two lines with next 3 and 4. Nothing after the first Ctrl-Z is seen.
std::vector<TextLine> SplitBatchText(std::string_view bytes) {
  std::vector<TextLine> lines;
  auto byte = [&](uint64_t pos) -> int {
    return pos < bytes.size() ? static_cast<unsigned char>(bytes[pos]) : -1;
  };
  uint64_t at = 0;
  TextLine l;
  while (ScanLine(byte, at, l.text, l.next) == ReadResult::Line) {
    at = l.next;
    lines.push_back(l);
  }
  return lines;
}

// The tests run in order and the first match returns; what no internal command claims becomes a
// program. Nothing is looked up or checked for existence here.
ParsedLine ParseLine(std::string_view line) {
  ParsedLine p;
  std::string_view s = TrimLeft(line);
  if (s.empty()) return p;
  if (s.front() == ':') {
    p.kind = LineKind::Label;
    p.arg = std::string(LabelWord(s.substr(1)));
    return p;
  }
  // Several "@" signs, also with blanks between them, count as one. They are removed before shown
  // is taken, so they do not appear in an echoed line.
  while (!s.empty() && s.front() == '@') {
    p.quiet = true;
    s = TrimLeft(s.substr(1));
  }
  if (s.empty()) return p;
  p.shown = std::string(s);

  std::string_view trimmed = TrimRight(s);
  if (trimmed.size() == 2 && trimmed[1] == ':' &&
      ((trimmed[0] >= 'A' && trimmed[0] <= 'Z') || (trimmed[0] >= 'a' && trimmed[0] <= 'z'))) {
    p.kind = LineKind::Drive;
    p.arg = std::string(1, AsciiUpper(trimmed[0]));
    return p;
  }

  if (StartsCommand(s, "ECHO", kEchoSeps)) {
    p.kind = LineKind::Echo;
    std::string_view rest = s.substr(4);
    // ECHO followed by nothing or only by blanks asks for the state. "ECHO." does not come here,
    // because its full stop is left in rest; it ends with an empty arg, which prints an empty
    // line.
    if (TrimRight(rest).empty()) {
      p.echo_state = true;
      return p;
    }
    char sep = rest.front();
    // Just one separator is removed, so further blanks are kept as indentation: "ECHO", three
    // blanks and "x" prints two blanks and "x".
    std::string_view text = TrimRight(rest.substr(1));
    // ON and OFF switch the echo only after a blank: "ECHO OFF" sets it, "ECHO.OFF" prints the
    // word OFF.
    if (IsBlank(sep)) {
      std::string_view word = TrimLeft(text);
      if (EqualNoCase(word, "ON") || EqualNoCase(word, "OFF")) {
        p.echo_set = true;
        p.echo_on = EqualNoCase(word, "ON");
        return p;
      }
    }
    p.arg = std::string(text);
    return p;
  }
  if (StartsCommand(s, "GOTO", ":,;= \t")) {
    p.kind = LineKind::Goto;
    // For "GOTO :end now" the blank goes here, the colon on the next line, and LabelWord then
    // leaves "end".
    std::string_view a = TrimLeft(s.substr(4), kArgSeps);
    if (!a.empty() && a.front() == ':') a.remove_prefix(1);
    p.arg = std::string(LabelWord(a));
    return p;
  }
  for (std::string_view name : {std::string_view("CHDIR"), std::string_view("CD")}) {
    // The backslash and the full stop may follow the name directly but belong to the path, so they
    // are not in the set trimmed below: "CD.." gives ".." and "CD\X" gives "\X".
    if (StartsCommand(s, name, " \t,;=\\.")) {
      p.kind = LineKind::Cd;
      p.arg = std::string(TrimRight(TrimLeft(s.substr(name.size()), kArgSeps)));
      return p;
    }
  }
  if (StartsCommand(s, "CLS", kArgSeps)) {
    p.kind = LineKind::Cls;
    return p;
  }
  if (StartsCommand(s, "PAUSE", kArgSeps)) {
    p.kind = LineKind::Pause;
    return p;
  }
  if (StartsCommand(s, "REM", kArgSeps)) {
    p.kind = LineKind::Rem;
    return p;
  }

  // The name also ends at a pipe or redirection sign, so "PROG>OUT" splits into "PROG" and ">OUT".
  // rest keeps its leading blank or sign, since ShellCommand joins the two without adding one.
  p.kind = LineKind::Program;
  size_t end = 0;
  while (end < s.size() && std::string_view(" \t|<>").find(s[end]) == std::string_view::npos) ++end;
  p.arg = std::string(s.substr(0, end));
  p.rest = std::string(s.substr(end));
  return p;
}

// Upper case and the first 8 characters decide, so "LongLabel1" and "LongLabel2" share the key
// "LONGLABE" and are the same label. Both sides of a comparison must pass through here.
std::string LabelKey(std::string_view label) {
  if (!label.empty() && label.front() == ':') label.remove_prefix(1);
  std::string_view word = LabelWord(label);
  return AsciiUpper(word.substr(0, std::min<size_t>(word.size(), 8)));
}

bool FindLabel(std::string_view batch_text, std::string_view label, uint64_t& offset) {
  std::string key = LabelKey(label);
  // Without this, a GOTO with no label would match a line holding only a colon.
  if (key.empty()) return false;
  for (const TextLine& l : SplitBatchText(batch_text)) {
    std::string_view s = TrimLeft(l.text);
    if (!s.empty() && s.front() == ':' && LabelKey(s) == key) {
      // The offset is that of the line after the label, and the first matching label from the top
      // of the file wins.
      offset = l.next;
      return true;
    }
  }
  return false;
}

bool IsCommandName(std::string_view word) {
  if (word.empty()) return false;
  for (size_t i = 0; i < word.size(); ++i) {
    unsigned char c = static_cast<unsigned char>(word[i]);
    if (c < 0x20 || c == 0x7F) return false;
    if (std::string_view(" \"'`*?/<>|+=;,[]").find(char(c)) != std::string_view::npos)
      return false;
    // A colon is allowed only as the second character, after a drive letter: "C:PROG" passes,
    // "AB:C" does not.
    if (c == ':' && i != 1) return false;
  }
  return true;
}

Found FindInHostDir(const std::string& host_dir, std::string_view name, bool dos_names,
                    std::string& host_path) {
  std::string upper = AsciiUpper(name);
  std::vector<std::string> candidates;
  size_t dot = upper.rfind('.');
  if (dot == std::string::npos) {
    // The order is the search priority: a later name is tried only when no file for the earlier
    // ones can be used.
    candidates = {upper, upper + ".BAT", upper + ".COM", upper + ".EXE"};
  } else {
    candidates = {upper};
    std::string ext = upper.substr(dot);
    // A host program often has no extension, so "PROG.EXE" is also looked for as "PROG". A name
    // that is only an extension would leave nothing, hence dot > 0.
    if ((ext == ".COM" || ext == ".EXE") && dot > 0) candidates.push_back(upper.substr(0, dot));
  }

  std::vector<std::string> entries;
  DIR* d = opendir(host_dir.c_str());
  if (!d) return Found::None;
  while (dirent* e = readdir(d)) {
    if (e->d_name[0] == '.') continue;
    entries.emplace_back(e->d_name);
  }
  closedir(d);
  // readdir gives no fixed order. Sorted, two entries that differ only in case, such as "PROG" and
  // "Prog", are tried in the same order on each run.
  std::sort(entries.begin(), entries.end());

  std::string dir = host_dir;
  if (dir.empty() || dir.back() != '/') dir += '/';
  for (const std::string& cand : candidates) {
    bool batch = cand.size() > 4 && cand.compare(cand.size() - 4, 4, ".BAT") == 0;
    std::vector<std::string> matches;
    for (const std::string& e : entries)
      if (e == std::string_view(name)) matches.push_back(e);  // the exact spelling first
    for (const std::string& e : entries)
      if (e != std::string_view(name) && EqualNoCase(e, cand)) matches.push_back(e);
    if (dos_names && cand.find('~') != std::string::npos)
      for (const std::string& e : entries)
        if (!EqualNoCase(e, cand) && DosNameOf(host_dir, e) == cand) matches.push_back(e);
    for (const std::string& m : matches) {
      std::string full = dir + m;
      struct stat st;
      // stat follows links, so a link to a regular file counts. A directory of that name is passed
      // over and the next match is tried.
      if (stat(full.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) continue;
      if (access(full.c_str(), batch ? R_OK : X_OK) != 0) continue;
      host_path = full;
      return batch ? Found::Batch : Found::Program;
    }
  }
  return Found::None;
}

// A word with a backslash or colon is looked for in that one directory only. A plain word is tried
// in the current DOS directory first, then in the PATH entries in turn. host_path is set only when
// something is found.
Found FindProgram(std::string_view word, const std::string& path_env, std::string& host_path) {
  if (!IsCommandName(word)) return Found::None;
  size_t cut = word.find_last_of("\\:");
  if (cut != std::string_view::npos) {
    std::string_view name = word.substr(cut + 1);
    if (name.empty()) return Found::None;
    std::string dir(word.substr(0, cut + 1));
    // "C:\X\" names the directory "C:\X"; "\" and "C:\" are roots.
    if (dir.size() > 1 && dir.back() == '\\' && !(dir.size() == 3 && dir[1] == ':'))
      dir.pop_back();
    std::string host_dir;
    if (DosToHost(dir, host_dir) != 0) return Found::None;
    return FindInHostDir(host_dir, name, true, host_path);
  }
  std::string cur, host_dir;
  GetDir(0, cur);
  if (DosToHost(cur, host_dir) == 0) {
    Found f = FindInHostDir(host_dir, word, true, host_path);
    if (f != Found::None) return f;
  }
  size_t start = 0;
  // The comparison includes the size so that an empty last entry ends the loop in the normal way;
  // start then becomes size + 1.
  while (start <= path_env.size()) {
    size_t end = path_env.find(':', start);
    if (end == std::string::npos) end = path_env.size();
    std::string entry = path_env.substr(start, end - start);
    start = end + 1;
    if (entry.empty() || entry.front() != '/') continue;  // only absolute entries
    // PATH entries are host directories, so short DOS names with "~" are not matched there.
    Found f = FindInHostDir(entry, word, false, host_path);
    if (f != Found::None) return f;
  }
  return Found::None;
}

// Inside single quotes the shell takes each character as it is, except the quote itself. That one
// closes the string, adds an escaped quote and opens it again: it's becomes 'it'\''s'.
std::string ShellQuote(std::string_view s) {
  std::string r = "'";
  for (char c : s) {
    if (c == '\'')
      r += "'\\''";
    else
      r += c;
  }
  r += '\'';
  return r;
}

// Only the path is quoted. rest must reach the shell as typed, or its pipes and redirections would
// become plain arguments.
std::string ShellCommand(const std::string& host_path, std::string_view rest) {
  return ShellQuote(host_path) + std::string(rest);
}

// ---- The interpreter on the terminal -----------------------------------------

namespace {

volatile sig_atomic_t g_interrupted = 0;
int g_wake[2] = {-1, -1};  // written by the SIGINT handler: wakes a waiting poll()

// The flag is set before the byte is written, so a reader woken by the pipe finds it set. errno is
// put back because the interrupted code may be about to test it.
void OnInterrupt(int) {
  g_interrupted = 1;
  if (g_wake[1] >= 0) {
    int saved = errno;
    char c = 1;
    ssize_t n = write(g_wake[1], &c, 1);
    (void)n;
    errno = saved;
  }
}

// For the end by a signal while the terminal is raw (PAUSE): the modes to
// put back, prepared at start-up so that the handler only calls tcsetattr.
volatile sig_atomic_t g_raw_active = 0;
bool g_have_modes = false;
termios g_modes{};

// With the default action back in place, the raised signal ends the process once the handler
// returns, so the parent sees an end by that signal and not a normal exit.
void OnEndSignal(int sig) {
  if (g_raw_active && g_have_modes) tcsetattr(STDIN_FILENO, TCSANOW, &g_modes);
  signal(sig, SIG_DFL);
  raise(sig);
}

void DrainWake() {
  char buf[64];
  // The read end is non-blocking, so the loop stops when the pipe is empty instead of waiting.
  while (g_wake[0] >= 0 && read(g_wake[0], buf, sizeof buf) > 0) {
  }
}

struct Interpreter {
  std::string batch;
  // Byte position in batch of the next line to read; it has a meaning only together with batch, so
  // the two change together.
  uint64_t offset = 0;
  bool echo = true;
  bool tty_in = false;
  bool tty_out = false;
  bool utf8 = true;
  bool raw = false;  // the terminal is in raw mode: line ends need CR
  bool have_start_modes = false;
  termios start_modes{};

  // Repeats until all is written, as write may take only a part. On an error the rest is dropped
  // without a report.
  void WriteRaw(std::string_view bytes) {
    while (!bytes.empty()) {
      ssize_t n = write(STDOUT_FILENO, bytes.data(), bytes.size());
      if (n < 0 && errno == EINTR) continue;
      if (n <= 0) return;
      bytes.remove_prefix(size_t(n));
    }
  }

  // CP437 text to the terminal; "\n" becomes CR LF while in raw mode.
  void Out(std::string_view text) {
    std::string t = Cp437ToTerminal(text, utf8);
    if (raw) {
      std::string r;
      for (char c : t) {
        if (c == '\n') r += '\r';
        r += c;
      }
      t.swap(r);
    }
    WriteRaw(t);
  }
  void Say(std::string_view text) {
    Out(text);
    Out("\n");
  }

  std::string Prompt() {
    std::string dir;
    GetDir(0, dir);
    return dir + ">";
  }

  void RawOn() {
    if (tty_in && !raw) {
      // Set before the mode changes, and cleared in RawOff only after it is changed back, so an
      // ending signal between the two steps still restores the terminal.
      g_raw_active = 1;
      TerminalRawMode();
      raw = true;
    }
  }
  void RawOff() {
    if (raw) {
      TerminalNormalMode();
      raw = false;
      g_raw_active = 0;
    }
  }

  // Waits for one byte of fd 0 for at most ms (-1: without limit); -1 when
  // none came, -2 at the end of input.
  // -3: interrupted by SIGINT (while waiting without limit).
  int NextByte(int ms) {
    for (;;) {
      // A SIGINT after this test but before poll is not lost: its byte in the pipe makes poll
      // return at once, and the loop comes back here.
      if (ms < 0 && g_interrupted) return -3;
      pollfd p[2] = {{STDIN_FILENO, POLLIN, 0}, {g_wake[0], POLLIN, 0}};
      int r = poll(p, g_wake[0] >= 0 ? 2 : 1, ms);
      if (r < 0 && errno == EINTR) continue;
      if (r < 0) return -1;
      if (g_wake[0] >= 0 && (p[1].revents & POLLIN)) {
        DrainWake();
        // A timed wait does not report the interrupt. It may end early with -1, and the flag stays
        // set for the next wait without limit or for the main loop.
        if (ms < 0) continue;  // the flag is looked at above
      }
      // A hang-up counts as ready, so that the read below returns 0 and the caller learns of the
      // end of input.
      if (!(p[0].revents & (POLLIN | POLLHUP | POLLERR))) {
        if (r == 0 || ms >= 0) return -1;
        continue;
      }
      unsigned char c;
      ssize_t n = read(STDIN_FILENO, &c, 1);
      if (n < 0 && errno == EINTR) continue;
      if (n <= 0) return -2;
      return c;
    }
  }

  // One keystroke: its first byte (3 for Ctrl+C), or -2 at the end of input.
  // On a terminal the rest of an escape sequence or of a UTF-8 character is
  // read with it; other typed-ahead keys stay for the next reader.
  int ReadKey() {
    int c = NextByte(-1);
    if (c == -3) {
      // Cleared here because the key itself now carries the interrupt; left set, the main loop
      // would ask a second time.
      g_interrupted = 0;
      return 3;
    }
    if (c < 0) return -2;
    if (!tty_in) return c;
    constexpr int kSeqMs = 50;
    if (c == 0x1B) {
      // The Esc key alone sends nothing more, so silence for kSeqMs tells it from the start of a
      // sequence.
      int d = NextByte(kSeqMs);
      if (d < 0) return c;
      if (d == '[') {
        // Other sequences run up to a final byte from 40h to 7Eh. In ESC [ 1 ; 5 C the digits and
        // the semicolon lie below 40h, and "C" (43h) ends it. Unread bytes would count as the next
        // keys.
        int e = NextByte(kSeqMs);
        if (e == '[') {  // Linux console F1-F5: ESC [ [ A
          NextByte(kSeqMs);
        } else if (e == 'M') {  // X10 mouse report: three more bytes
          for (int i = 0; i < 3; ++i) NextByte(kSeqMs);
        } else {
          while (e >= 0 && !(e >= 0x40 && e <= 0x7E)) e = NextByte(kSeqMs);
        }
      } else if (d == 'O') {
        NextByte(kSeqMs);
      } else if (d >= 0xC0) {
        SkipUtf8Tail(d);
      }
      return c;
    }
    if (c >= 0xC0) SkipUtf8Tail(c);
    return c;
  }

  // The lead byte gives the number of bytes to drop: E2h means two. The lead must be C0h or above.
  void SkipUtf8Tail(int lead) {
    int more = lead >= 0xF0 ? 3 : lead >= 0xE0 ? 2 : 1;
    for (int i = 0; i < more; ++i) NextByte(50);
  }

  // "Terminate batch job (Y/N)?": true for Y (and at the end of input).
  bool AskTerminate() {
    // Pause calls this with raw mode already on and still needs it afterwards, so raw mode is
    // ended here only if it was started here.
    bool was_raw = raw;
    RawOn();
    Out("Terminate batch job (Y/N)? ");
    bool stop = true;
    for (;;) {
      int k = ReadKey();
      if (k == -2) {
        Out("\n");
        break;
      }
      if (k == 'y' || k == 'Y') {
        Out("Y\n");
        break;
      }
      if (k == 'n' || k == 'N') {
        Out("N\n");
        stop = false;
        break;
      }
    }
    if (!was_raw) RawOff();
    return stop;
  }

  // PAUSE; false when the user ends the batch at it.
  bool Pause() {
    RawOn();  // before the text: a key typed on seeing it is a key, not a signal
    Out("Press any key to continue . . .");
    int k = ReadKey();
    bool go_on = true;
    // ReadKey gives 3 both for a typed byte 3 and for a SIGINT. The end of input takes the other
    // branch, so the batch goes on as after a key.
    if (k == 3) {
      Out("^C\n");
      go_on = !AskTerminate();
    } else {
      Out("\n");
    }
    RawOff();
    return go_on;
  }

  void ChangeDirectory(const std::string& arg) {
    if (arg.empty()) {
      std::string dir;
      GetDir(0, dir);
      Say(dir);
      return;
    }
    // A drive letter alone shows that drive's directory and changes nothing.
    if (arg.size() == 2 && arg[1] == ':') {
      char letter = AsciiUpper(arg[0]);
      if (letter < 'A' || letter > 'Z' || !DriveMapped(letter)) {
        Say("Invalid drive specification");
        return;
      }
      std::string dir;
      // GetDir counts drives from 1, so "C:" asks for 3; 0 is the current drive.
      GetDir(letter - 'A' + 1, dir);
      Say(dir);
      return;
    }
    int code = ChangeDir(arg);
    if (code == DosInvalidDrive)
      Say("Invalid drive specification");
    else if (code != 0)
      Say("Invalid directory");
  }

  void RunProgram(const std::string& host_path, const std::string& rest) {
    std::string cmd = ShellCommand(host_path, rest);
    std::string cur, cwd;
    GetDir(0, cur);
    // If the DOS directory has no host path, cwd stays empty and the child starts in the
    // interpreter's own directory.
    if (DosToHost(cur, cwd) != 0) cwd.clear();

    struct sigaction ign {}, old_int {}, old_quit {};
    ign.sa_handler = SIG_IGN;
    sigemptyset(&ign.sa_mask);
    // Ignored before the fork, so there is no moment in which a Ctrl+C meant for the program also
    // reaches the interpreter.
    sigaction(SIGINT, &ign, &old_int);
    sigaction(SIGQUIT, &ign, &old_quit);

    pid_t pid = fork();
    if (pid == 0) {
      // Ignored signals stay ignored across exec, so without this reset Ctrl+C could not stop the
      // program.
      signal(SIGINT, SIG_DFL);
      signal(SIGQUIT, SIG_DFL);
      if (!cwd.empty() && chdir(cwd.c_str()) != 0) _exit(127);
      execl("/bin/sh", "sh", "-c", cmd.c_str(), static_cast<char*>(nullptr));
      // _exit ends the child without running the exit handlers or flushing the stream buffers it
      // copied from the parent.
      _exit(127);
    }
    if (pid > 0) {
      int status;
      while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
      }
    }
    sigaction(SIGINT, &old_int, nullptr);
    sigaction(SIGQUIT, &old_quit, nullptr);
    // Forgets a Ctrl+C that came just before the signal was ignored, so no question follows the
    // program.
    g_interrupted = 0;
    // A program that ended without restoring the terminal (a crash) leaves
    // it as the batch found it, for the lines that follow.
    if (have_start_modes) tcsetattr(STDIN_FILENO, TCSADRAIN, &start_modes);
  }

  int Run() {
    tty_in = isatty(STDIN_FILENO);
    tty_out = isatty(STDOUT_FILENO);
    utf8 = LocaleIsUtf8();
    if (tty_in) have_start_modes = tcgetattr(STDIN_FILENO, &start_modes) == 0;
    // The copies must be complete before the handlers are installed below, as OnEndSignal reads
    // them.
    g_modes = start_modes;
    g_have_modes = have_start_modes;
    for (int sig : {SIGTERM, SIGHUP, SIGQUIT}) {
      struct sigaction end {};
      end.sa_handler = OnEndSignal;
      sigemptyset(&end.sa_mask);
      sigaction(sig, &end, nullptr);
    }

    // Made before the SIGINT handler is installed, since that handler writes to it. Non-blocking,
    // so a full pipe cannot hold up the handler; closed on exec, so programs do not inherit it.
    // Without a pipe, NextByte polls only the input.
    if (pipe2(g_wake, O_CLOEXEC | O_NONBLOCK) != 0) g_wake[0] = g_wake[1] = -1;
    struct sigaction sa {};
    sa.sa_handler = OnInterrupt;
    sigemptyset(&sa.sa_mask);
    sigaction(SIGINT, &sa, nullptr);

    const char* path_env = getenv("PATH");
    std::string path = path_env ? path_env : "";

    for (;;) {
      if (g_interrupted) {
        g_interrupted = 0;
        if (AskTerminate()) break;
      }
      std::string line;
      uint64_t next = 0;
      ReadResult r = ReadBatchLine(batch, offset, line, next);
      if (r == ReadResult::Missing) {
        Say("Batch file missing");
        break;
      }
      if (r == ReadResult::End) break;
      // Moved on before the line is carried out, so that a GOTO or a new batch file can overwrite
      // it.
      offset = next;

      ParsedLine p = ParseLine(line);
      if (p.kind == LineKind::Blank || p.kind == LineKind::Label) continue;
      // Shown before it is carried out, so "ECHO OFF" itself still appears unless it starts with
      // "@".
      if (echo && !p.quiet) Say(Prompt() + p.shown);

      bool stop = false;
      switch (p.kind) {
        case LineKind::Echo:
          if (p.echo_state)
            Say(echo ? "ECHO is on" : "ECHO is off");
          else if (p.echo_set)
            echo = p.echo_on;
          else
            Say(p.arg);
          break;
        case LineKind::Goto: {
          std::string text;
          uint64_t at = 0;
          // The whole file is read afresh and searched from the top, so jumps backwards work too.
          if (!ReadWholeFile(batch, text)) {
            Say("Batch file missing");
            stop = true;
          } else if (!FindLabel(text, p.arg, at)) {
            Say("Label not found");
            stop = true;
          } else {
            offset = at;
          }
          break;
        }
        case LineKind::Cls:
          WriteRaw("\x1b[H\x1b[2J");
          break;
        case LineKind::Drive:
          // SetCurrentDrive counts from 0, so "C" is 2 here, unlike in GetDir.
          if (!DriveMapped(p.arg[0]) || !SetCurrentDrive(p.arg[0] - 'A'))
            Say("Invalid drive specification");
          break;
        case LineKind::Cd:
          ChangeDirectory(p.arg);
          break;
        case LineKind::Pause:
          stop = !Pause();
          break;
        case LineKind::Rem:
        case LineKind::Blank:
        case LineKind::Label:
          break;
        case LineKind::Program: {
          std::string host;
          Found f = FindProgram(p.arg, path, host);
          if (f == Found::None) {
            Say("Bad command or file name");
          } else if (f == Found::Batch) {
            // Nothing of the old batch is kept, so its remaining lines are not run after the new
            // one ends. The echo setting carries over.
            batch = host;  // a batch file replaces the running one
            offset = 0;
          } else {
            RunProgram(host, p.rest);
          }
          break;
        }
      }
      if (stop) break;
    }
    RawOff();
    // Puts colours and attributes back to the terminal's default, in case a program left them
    // changed.
    if (tty_out) WriteRaw("\x1b[0m");
    return 0;
  }
};

}  // namespace

int RunBatch(const std::string& host_path) {
  Interpreter in;
  in.batch = host_path;
  return in.Run();
}

}  // namespace zebcmd
