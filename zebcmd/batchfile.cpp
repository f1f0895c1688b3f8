#include "zebcmd/batchfile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>

#include "platform/ascii.h"
#include "platform/cp437.h"
#include "platform/hostpath.h"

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

// ---- One line of a byte source ------------------------------------------------

// One line from `at`; byte(pos) gives the byte or -1 at the end. The line end
// is consumed (CR LF as one), a Ctrl-Z is not. At most max bytes are kept.
template <class ByteAt>
ReadResult ScanLine(ByteAt&& byte, uint64_t at, std::string& line, uint64_t& next,
                    size_t max = kMaxLine) {
  line.clear();
  uint64_t pos = at;
  for (;;) {
    int c = byte(pos);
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
      if (byte(pos + 1) == '\n') ++next;
      return ReadResult::Line;
    }
    if (line.size() < max) line.push_back(char(c));
    ++pos;
  }
}

// The bytes of an open file through pread, a block at a time. Reading
// forward costs one pread a block; memory is the one block.
struct FileBytes {
  int fd = -1;
  bool failed = false;
  uint64_t base = 0;
  size_t len = 0;
  char buf[16384];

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
    return static_cast<unsigned char>(buf[pos - base]);
  }
};

struct TextBytes {
  std::string_view bytes;
  int operator()(uint64_t pos) const {
    return pos < bytes.size() ? static_cast<unsigned char>(bytes[pos]) : -1;
  }
};

bool HasNonAscii(std::string_view s) {
  for (char c : s)
    if (static_cast<unsigned char>(c) >= 0x80) return true;
  return false;
}

// A UTF-8 character is at most 4 bytes: a line of kMaxLine characters.
constexpr size_t kMaxUtf8Line = 4 * kMaxLine;

// A line of a UTF-8 file as its code page 437 characters.
void LineToCp437(std::string& line) {
  line = Utf8ToCp437Text(line);
  if (line.size() > kMaxLine) line.resize(kMaxLine);
}

// Whether an open batch file is a UTF-8 text. The answer is kept for the
// file as long as its stamp stays the same, under the rule for kept
// listings: a file changed too lately for that is read again at every line.
bool FileIsUtf8(int fd) {
  static struct {
    bool known = false;
    HostStamp stamp;
    bool utf8 = false;
  } last;
  HostStamp stamp;
  if (!ReadHostStamp(fd, stamp)) return false;
  if (last.known && SameHostStamp(last.stamp, stamp)) return last.utf8;
  std::string bytes;
  char buf[65536];
  off_t at = 0;
  ssize_t n;
  while ((n = pread(fd, buf, sizeof buf, at)) > 0 || (n < 0 && errno == EINTR)) {
    if (n > 0) {
      bytes.append(buf, size_t(n));
      at += n;
    }
  }
  if (n < 0) return false;
  last.known = StampSettled(stamp);
  last.stamp = stamp;
  last.utf8 = LooksLikeUtf8Text(bytes);
  return last.utf8;
}

// The first label line with this key from the start of a byte source; with
// utf8, label lines are read as UTF-8 text.
template <class ByteAt>
bool ScanForLabel(ByteAt&& byte, const std::string& key, uint64_t& offset, bool utf8 = false) {
  if (key.empty()) return false;
  std::string line;
  uint64_t at = 0, next = 0;
  while (ScanLine(byte, at, line, next, utf8 ? kMaxUtf8Line : kMaxLine) == ReadResult::Line) {
    at = next;
    if (utf8 && HasNonAscii(line)) LineToCp437(line);
    std::string_view s = TrimLeft(line);
    if (!s.empty() && s.front() == ':' && LabelKey(s) == key) {
      offset = next;
      return true;
    }
  }
  return false;
}

// ---- The kinds of lines ------------------------------------------------------

// Separators after an internal command's name.
constexpr std::string_view kArgSeps = " \t,;=";
constexpr std::string_view kEchoSeps = " \t.,;=/\\+[]:(>|";

// Whether body starts with the command name (any case) followed by the end
// or one of seps.
bool StartsCommand(std::string_view body, std::string_view name, std::string_view seps) {
  if (body.size() < name.size() || !EqualNoCase(body.substr(0, name.size()), name)) return false;
  return body.size() == name.size() || seps.find(body[name.size()]) != std::string_view::npos;
}

// The first word of a label or GOTO argument.
std::string_view LabelWord(std::string_view s) {
  size_t end = 0;
  while (end < s.size() && kArgSeps.find(s[end]) == std::string_view::npos) ++end;
  return s.substr(0, end);
}

bool ParseDrive(std::string_view s, ParsedLine& p) {
  std::string_view t = TrimRight(s);
  if (t.size() != 2 || t[1] != ':') return false;
  if (!((t[0] >= 'A' && t[0] <= 'Z') || (t[0] >= 'a' && t[0] <= 'z'))) return false;
  p.kind = LineKind::Drive;
  p.arg = std::string(1, AsciiUpper(t[0]));
  return true;
}

// Cuts "> FILE", ">> FILE" or "| command" off the end of an internal
// command's argument: the first ">" or "|" starts it. The file is the first
// word after ">"; the command is the rest of the line.
void TakeRedirect(std::string_view& arg, ParsedLine& p) {
  size_t at = arg.find_first_of(">|");
  if (at == std::string_view::npos) return;
  std::string_view after = arg.substr(at + 1);
  if (arg[at] == '|') {
    p.redirect = Redirect::Pipe;
    p.target = std::string(TrimRight(TrimLeft(after)));
  } else {
    p.redirect = Redirect::Create;
    if (!after.empty() && after.front() == '>') {
      p.redirect = Redirect::Append;
      after.remove_prefix(1);
    }
    after = TrimLeft(after);
    size_t end = 0;
    while (end < after.size() && std::string_view(" \t|<>").find(after[end]) == std::string_view::npos) ++end;
    p.target = std::string(after.substr(0, end));
  }
  arg = arg.substr(0, at);
}

bool ParseEcho(std::string_view s, ParsedLine& p) {
  if (!StartsCommand(s, "ECHO", kEchoSeps)) return false;
  p.kind = LineKind::Echo;
  std::string_view rest = s.substr(4);
  TakeRedirect(rest, p);
  if (TrimRight(rest).empty()) {
    p.echo_state = true;
    return true;
  }
  char sep = rest.front();
  std::string_view text = TrimRight(rest.substr(1));
  if (IsBlank(sep)) {
    std::string_view word = TrimLeft(text);
    if (EqualNoCase(word, "ON") || EqualNoCase(word, "OFF")) {
      p.echo_set = true;
      p.echo_on = EqualNoCase(word, "ON");
      return true;
    }
  }
  p.arg = std::string(text);
  return true;
}

bool ParseGoto(std::string_view s, ParsedLine& p) {
  if (!StartsCommand(s, "GOTO", ":,;= \t")) return false;
  p.kind = LineKind::Goto;
  std::string_view a = TrimLeft(s.substr(4), kArgSeps);
  if (!a.empty() && a.front() == ':') a.remove_prefix(1);
  p.arg = std::string(LabelWord(a));
  return true;
}

bool ParseCd(std::string_view s, ParsedLine& p) {
  for (std::string_view name : {std::string_view("CHDIR"), std::string_view("CD")}) {
    if (StartsCommand(s, name, " \t,;=\\.")) {
      p.kind = LineKind::Cd;
      p.arg = std::string(TrimRight(TrimLeft(s.substr(name.size()), kArgSeps)));
      return true;
    }
  }
  return false;
}

bool ParseType(std::string_view s, ParsedLine& p) {
  if (!StartsCommand(s, "TYPE", kArgSeps)) return false;
  p.kind = LineKind::Type;
  std::string_view rest = s.substr(4);
  TakeRedirect(rest, p);
  p.arg = std::string(TrimRight(TrimLeft(rest, kArgSeps)));
  return true;
}

// CLS, PAUSE, REM and EXIT take nothing from the rest of the line.
bool ParseBare(std::string_view s, ParsedLine& p) {
  static constexpr struct {
    std::string_view name;
    LineKind kind;
  } kBare[] = {{"CLS", LineKind::Cls}, {"PAUSE", LineKind::Pause}, {"REM", LineKind::Rem},
                   {"EXIT", LineKind::Exit}};
  for (const auto& b : kBare) {
    if (StartsCommand(s, b.name, kArgSeps)) {
      p.kind = b.kind;
      return true;
    }
  }
  return false;
}

void ParseProgram(std::string_view s, ParsedLine& p) {
  p.kind = LineKind::Program;
  size_t end = 0;
  while (end < s.size() && std::string_view(" \t|<>").find(s[end]) == std::string_view::npos) ++end;
  p.arg = std::string(s.substr(0, end));
  p.rest = std::string(s.substr(end));
}

}  // namespace

ReadResult ScanBatchLine(std::string_view bytes, uint64_t offset, std::string& line,
                         uint64_t& next) {
  return ScanLine(TextBytes{bytes}, offset, line, next);
}

ReadResult ReadBatchLine(const std::string& host_path, uint64_t offset, std::string& line,
                         uint64_t& next) {
  int fd = open(host_path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return ReadResult::Missing;
  FileBytes bytes;
  bytes.fd = fd;
  ReadResult r = ScanLine(bytes, offset, line, next, kMaxUtf8Line);
  if (r == ReadResult::Line && HasNonAscii(line) && FileIsUtf8(fd))
    LineToCp437(line);
  else if (line.size() > kMaxLine)
    line.resize(kMaxLine);
  close(fd);
  if (bytes.failed) return ReadResult::Missing;
  return r;
}

ParsedLine ParseLine(std::string_view line) {
  ParsedLine p;
  std::string_view s = TrimLeft(line);
  if (s.empty()) return p;
  if (s.front() == ':') {
    p.kind = LineKind::Label;
    p.arg = std::string(LabelWord(s.substr(1)));
    return p;
  }
  while (!s.empty() && s.front() == '@') {
    p.quiet = true;
    s = TrimLeft(s.substr(1));
  }
  if (s.empty()) return p;
  p.shown = std::string(s);
  if (ParseDrive(s, p) || ParseEcho(s, p) || ParseGoto(s, p) || ParseCd(s, p) || ParseType(s, p) ||
      ParseBare(s, p))
    return p;
  ParseProgram(s, p);
  return p;
}

std::string LabelKey(std::string_view label) {
  if (!label.empty() && label.front() == ':') label.remove_prefix(1);
  std::string_view word = LabelWord(label);
  return AsciiUpper(word.substr(0, std::min<size_t>(word.size(), 8)));
}

bool FindLabel(std::string_view bytes, std::string_view label, uint64_t& offset) {
  return ScanForLabel(TextBytes{bytes}, LabelKey(label), offset);
}

LabelSearch FindLabelInFile(const std::string& host_path, std::string_view label,
                            uint64_t& offset) {
  int fd = open(host_path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return LabelSearch::Missing;
  FileBytes bytes;
  bytes.fd = fd;
  const std::string key = LabelKey(label);
  // A key read from a UTF-8 line may hold a character beyond ASCII, or "?"
  // for one that code page 437 lacks; such a key matches the file's label
  // lines only once they are read as the same characters.
  const bool may_be_read = HasNonAscii(key) || key.find('?') != std::string::npos;
  bool found = ScanForLabel(bytes, key, offset, may_be_read && FileIsUtf8(fd));
  close(fd);
  if (bytes.failed) return LabelSearch::Missing;
  return found ? LabelSearch::Found : LabelSearch::NotFound;
}

}  // namespace zebcmd
