// Pascal text files on the DOS view, with the run time's pending I/O code.
//
// Every operation first looks at the pending code: while one is pending the
// operation does nothing (or, with IOChecks on, the pending code becomes the
// immediate stop). A failing operation leaves its code pending, or stops the
// program at once when IOChecks is on at the call.
//
// Encoding: a file whose bytes up to its end (or its Ctrl-Z) are valid UTF-8
// holding a non-ASCII character was written on Linux; it is read and written
// as its characters in code page 437 (one byte each, "?" for a character the
// code page lacks). Any other file is code page 437 bytes, read and written
// as they are. The whole file is looked at when it is opened, before its
// first line is read. A replaced or appended file keeps its encoding; a file
// that is new, or holds ASCII only, is written in UTF-8 under a UTF-8 locale.
// Read into an OwnText, each character keeps the bytes it was read from, so
// that what a program writes back unchanged is the file's own bytes, also
// the characters that read as "?".
//
// Create or replace writes a temporary file beside the target (a name
// starting with ".", so the DOS view never lists it) and renames it over the
// target only when Close has written everything; the old file stays as it
// was on any failure, and a signal that ends the program removes the
// temporary (RemoveTempFilesNow, called by the terminal's signal handler).
#include "platform/textfile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdint>
#include <cstring>
#include <cstdlib>
#include <string>

#include "platform/cp437.h"
#include "platform/crt.h"
#include "platform/dos.h"
#include "platform/hostpath.h"
#include "platform/posixio.h"
#include "platform/utf8.h"
#include "platform/program.h"

bool IOChecks = false;
TextFileState TextFileUnit;

namespace {

TextFileState& T = TextFileUnit;

constexpr char kCtrlZ = 0x1A;
constexpr size_t kChunk = 4096;

// Temporary files not yet renamed or removed: removed when the program ends,
// and by RemoveTempFilesNow when a signal ends it. A slot's path is written
// before its first byte, which marks it in use, so that a handler never
// sees half a path.
void RemoveTempsAtExit() {
  RemoveTempFilesNow();
  for (const std::string& t : T.MoreTemps) unlink(t.c_str());
  T.MoreTemps.clear();
}

void TrackTemp(const std::string& path) {
  static bool registered = false;
  if (!registered) {
    std::atexit(RemoveTempsAtExit);
    registered = true;
  }
  if (path.size() < static_cast<size_t>(kTempPathMax)) {
    for (char* slot : T.Temps) {
      if (slot[0] != 0) continue;
      std::memcpy(slot + 1, path.c_str() + 1, path.size());
      std::atomic_signal_fence(std::memory_order_seq_cst);
      slot[0] = path[0];
      return;
    }
  }
  T.MoreTemps.push_back(path);
}

// The temporary is no longer ours to remove (renamed or removed already).
void UntrackTemp(const std::string& path) {
  for (char* slot : T.Temps) {
    if (slot[0] != 0 && path == slot) {
      slot[0] = 0;
      std::atomic_signal_fence(std::memory_order_seq_cst);
      return;
    }
  }
  std::erase(T.MoreTemps, path);
}

void DropTemp(std::string& path) {
  if (path.empty()) return;
  unlink(path.c_str());
  UntrackTemp(path);
  path.clear();
}

// A failure at the call: pending, or the immediate stop.
void Fail(int code) {
  if (IOChecks) {
    T.InOutRes = 0;
    RunError(code);
  }
  T.InOutRes = code;
}

// True when an earlier failure is pending: the operation does nothing.
bool Blocked() {
  if (T.InOutRes == 0) return false;
  if (IOChecks) {
    int code = T.InOutRes;
    T.InOutRes = 0;
    RunError(code);
  }
  return true;
}

// The host path of a DOS file name; a drive that does not exist is a path
// that does not exist.
int HostPathOf(const std::string& name, std::string& host) {
  if (name.empty()) return DosFileNotFound;
  int code = DosToHost(name, host);
  if (code == DosInvalidDrive) code = DosPathNotFound;
  return code;
}

// Whether a file is read-only as the directory search shows it: the owner's
// write bit clear, or writing not allowed. 0 when writable, else the code.
int ReadOnlyCode(const std::string& host, const struct stat& st) {
  if ((st.st_mode & S_IWUSR) == 0) return DosAccessDenied;
  if (access(host.c_str(), W_OK) != 0) return errno == EROFS ? DosWriteProtected : DosAccessDenied;
  return DosOk;
}

// Opens an existing regular file; directories and devices are refused.
int OpenExisting(const std::string& host, int flags, int& fd, struct stat& st) {
  fd = open(host.c_str(), flags | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
  if (fd < 0) return DosCodeFromErrno(errno);
  if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
    close(fd);
    fd = -1;
    return DosAccessDenied;
  }
  int fl = fcntl(fd, F_GETFL);
  if (fl >= 0) fcntl(fd, F_SETFL, fl & ~O_NONBLOCK);
  return 0;
}

// Closes whatever a text file has open, without reporting anything.
void Discard(TextFile& f) {
  if (f.fd >= 0) close(f.fd);
  f.fd = -1;
  DropTemp(f.temp_path);
  f.mode = 0;
  f.buf.clear();
  f.pos = 0;
  f.raw.clear();
  f.raw_pos = 0;
  f.out.clear();
  f.eof_seen = false;
  f.write_error = 0;
  f.utf8 = false;
  f.cut.clear();
}

// Writes the whole output buffer; 0 or the code.
int WriteOut(TextFile& f) {
  if (int err = WriteAll(f.fd, f.out.data(), f.out.size())) return DosWriteCodeFromErrno(err);
  f.out.clear();
  return DosOk;
}

constexpr char kByteOrderMark[] = "\xEF\xBB\xBF";

enum class Coding { Ascii, Utf8, Cp437 };

// Follows a file's bytes chunk by chunk: whether they are ASCII only, UTF-8
// with a non-ASCII character, or neither.
struct CodingScan {
  bool non_ascii = false;
  bool invalid = false;
  std::string carry;  // a character cut by the end of the last chunk
};

size_t SkipAscii(std::string_view s, size_t i) {
  // Eight bytes at a time while none has its top bit set.
  while (i + 8 <= s.size()) {
    uint64_t w;
    std::memcpy(&w, s.data() + i, 8);
    if (w & 0x8080808080808080ull) break;
    i += 8;
  }
  while (i < s.size() && static_cast<uint8_t>(s[i]) < 0x80) ++i;
  return i;
}

void ScanChunk(CodingScan& scan, std::string_view chunk, bool final) {
  std::string joined;
  if (!scan.carry.empty()) {
    joined = scan.carry + std::string(chunk);
    chunk = joined;
    scan.carry.clear();
  }
  for (size_t i = SkipAscii(chunk, 0); i < chunk.size() && !scan.invalid; i = SkipAscii(chunk, i)) {
    long cp = 0;
    size_t n = Utf8At(chunk.substr(i), final, cp);
    if (n == 0) {
      scan.carry = std::string(chunk.substr(i));
      return;
    }
    if (cp < 0) scan.invalid = true;
    scan.non_ascii = true;
    i += n;
  }
}

// What an open file holds from its start up to its Ctrl-Z or its end, and
// whether it starts with a UTF-8 byte order mark. A file that cannot be read
// counts as code page 437: reading it reports the error.
Coding ScanCoding(int fd, bool& bom) {
  CodingScan scan;
  bom = false;
  std::string chunk(64 * 1024, '\0');
  off_t at = 0;
  for (;;) {
    ssize_t n = pread(fd, chunk.data(), chunk.size(), at);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return Coding::Cp437;
    std::string_view got(chunk.data(), static_cast<size_t>(n));
    if (at == 0) bom = got.substr(0, 3) == kByteOrderMark;
    at += n;
    size_t ctrl_z = got.find(kCtrlZ);
    bool end = n == 0 || ctrl_z != std::string_view::npos;
    ScanChunk(scan, got.substr(0, ctrl_z), end);
    if (scan.invalid) return Coding::Cp437;
    if (end) break;
  }
  if (!scan.carry.empty()) return Coding::Cp437;
  return scan.non_ascii ? Coding::Utf8 : Coding::Ascii;
}

// What a file holds, by its name; a file that cannot be opened counts as
// ASCII.
Coding ScanFile(const std::string& host, bool& bom) {
  bom = false;
  int fd = open(host.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
  if (fd < 0) return Coding::Ascii;
  Coding c = ScanCoding(fd, bom);
  close(fd);
  return c;
}

// The encoding a written file gets: its own when it has one, else the
// locale's.
bool WritesUtf8(Coding old) {
  if (old == Coding::Ascii) return LocaleIsUtf8();
  return old == Coding::Utf8;
}

// The length of the part of a UTF-8 chunk that does not end inside a
// character; the rest waits for the next chunk.
size_t WholeCharacters(std::string_view s) {
  size_t back = 0;
  while (back < 3 && back < s.size()) {
    uint8_t c = static_cast<uint8_t>(s[s.size() - 1 - back]);
    if ((c & 0xC0) != 0x80) {
      if (c >= 0xC0) {
        long cp = 0;
        if (Utf8At(s.substr(s.size() - 1 - back), false, cp) == 0) return s.size() - 1 - back;
      }
      break;
    }
    ++back;
  }
  return s.size();
}

// Makes the next byte available; false at the physical end or on a read
// error (then err holds RtDiskReadError).
bool Fill(TextFile& f, int& err) {
  err = 0;
  if (f.pos < f.buf.size()) return true;
  f.buf.clear();
  f.pos = 0;
  f.raw.clear();
  f.raw_pos = 0;
  char chunk[kChunk];
  for (;;) {
    ssize_t n = read(f.fd, chunk, sizeof chunk);
    if (n < 0) {
      if (errno == EINTR) continue;
      err = RtDiskReadError;
      return false;
    }
    if (n == 0) {
      if (f.cut.empty()) return false;
      // The file ends inside a character.
      f.buf = Utf8ToCp437Text(f.cut);
      f.raw = std::move(f.cut);
      f.cut.clear();
      return true;
    }
    if (!f.utf8) {
      f.buf.assign(chunk, static_cast<size_t>(n));
      return true;
    }
    std::string bytes = f.cut + std::string(chunk, static_cast<size_t>(n));
    size_t whole = WholeCharacters(bytes);
    f.cut = bytes.substr(whole);
    bytes.resize(whole);
    f.buf = Utf8ToCp437Text(bytes);
    f.raw = std::move(bytes);
    if (!f.buf.empty()) return true;
  }
}

// The next byte without taking it: -1 at the end of the data (Ctrl-Z or the
// physical end), -2 on a read error.
int Peek(TextFile& f) {
  if (f.eof_seen) return -1;
  int err = 0;
  if (!Fill(f, err)) {
    if (err) return -2;
    f.eof_seen = true;
    return -1;
  }
  char c = f.buf[f.pos];
  if (c == kCtrlZ) {
    f.eof_seen = true;
    return -1;
  }
  return static_cast<unsigned char>(c);
}

// How many of the file's own bytes the character at pos was read from.
size_t OwnLength(const TextFile& f) {
  if (!f.utf8 || f.raw_pos >= f.raw.size()) return 1;
  if (static_cast<uint8_t>(f.raw[f.raw_pos]) < 0x80) return 1;
  long cp = 0;
  return Utf8At(std::string_view(f.raw).substr(f.raw_pos), true, cp);
}

// Takes the character at pos (Peek has made it available).
void Take(TextFile& f) {
  if (f.utf8) f.raw_pos += OwnLength(f);
  f.pos++;
}

// The file's own bytes of the character at pos.
std::string OwnBytesAt(const TextFile& f) {
  if (!f.utf8) return std::string(1, f.buf[f.pos]);
  return f.raw.substr(f.raw_pos, OwnLength(f));
}

// Checks that a file is open for reading; false after reporting.
bool ReadyForInput(TextFile& f) {
  if (f.mode == 1) return true;
  Fail(f.mode == 2 ? RtNotOpenForInput : RtFileNotOpen);
  return false;
}

bool ReadyForOutput(TextFile& f) {
  if (f.mode == 2) return true;
  Fail(f.mode == 1 ? RtNotOpenForOutput : RtFileNotOpen);
  return false;
}

mode_t CurrentUmask() {
  mode_t m = umask(022);
  umask(m);
  return m;
}

// Where a replaced file's temporary goes: beside the file itself, also when
// the name is a symbolic link (the link then keeps pointing at it).
std::string RealTarget(const std::string& host) {
  char* real = realpath(host.c_str(), nullptr);
  if (!real) return host;
  std::string r(real);
  std::free(real);
  return r;
}

}  // namespace

// An open file is closed (and a written one committed) before it is opened
// again; false when that Close failed.
static bool CloseOpen(TextFile& f) {
  if (f.mode == 0) {
    Discard(f);
    return true;
  }
  Close(f);
  return T.InOutRes == 0;
}

int IOResult() {
  int r = T.InOutRes;
  T.InOutRes = 0;
  return r;
}

void RemoveTempFilesNow() {
  for (char* slot : T.Temps)
    if (slot[0] != 0) unlink(slot);
}

[[noreturn]] void RunError(int code) {
  WriteLn("Runtime error " + std::to_string(code));
  ProgramEnd(code);
}

void Assign(TextFile& f, std::string_view name) {
  Discard(f);
  f.name = std::string(name);
  f.host_path.clear();
  f.assigned = true;
}

// What every open (and every byte access) does first: nothing while a code
// is pending, the file must be assigned, an open file is closed, and the
// host file is found: the one an earlier open of this assignment found, or
// else the one the DOS name names now. False when the open goes no further
// (the code is then pending).
static bool BeginOpen(TextFile& f, std::string& host) {
  if (Blocked()) return false;
  if (!f.assigned) {
    Fail(RtFileNotAssigned);
    return false;
  }
  if (!CloseOpen(f)) return false;
  if (!f.host_path.empty()) {
    host = f.host_path;
    return true;
  }
  if (int code = HostPathOf(f.name, host)) {
    Fail(code);
    return false;
  }
  return true;
}

void Reset(TextFile& f) {
  std::string host;
  if (!BeginOpen(f, host)) return;
  int fd = -1;
  struct stat st;
  int code = OpenExisting(host, O_RDONLY, fd, st);
  if (code) return Fail(code);
  bool bom = false;
  f.utf8 = ScanCoding(fd, bom) == Coding::Utf8;
  if (f.utf8 && bom) lseek(fd, 3, SEEK_SET);
  f.fd = fd;
  f.host_path = host;
  f.mode = 1;
}

void Rewrite(TextFile& f) {
  std::string host;
  if (!BeginOpen(f, host)) return;
  int code = 0;
  std::string target = RealTarget(host);
  struct stat st;
  bool exists = stat(target.c_str(), &st) == 0;
  mode_t perms = 0666 & ~CurrentUmask();
  if (exists) {
    if (!S_ISREG(st.st_mode)) return Fail(DosAccessDenied);
    code = ReadOnlyCode(target, st);
    if (code) return Fail(code);
    perms = st.st_mode & 07777;
  }
  std::string tmpl = HostDirName(target) + "/.zeb-XXXXXX";
  int fd = mkostemp(tmpl.data(), O_CLOEXEC);
  if (fd < 0) return Fail(errno == ENOENT ? DosPathNotFound : DosCodeFromErrno(errno));
  TrackTemp(tmpl);
  fchmod(fd, perms);
  if (exists && (st.st_uid != geteuid() || st.st_gid != getegid())) {
    if (fchown(fd, st.st_uid, st.st_gid) != 0) {
      // Not allowed to give it the old owner: it stays ours.
    }
  }
  bool bom = false;
  f.utf8 = WritesUtf8(exists ? ScanFile(target, bom) : Coding::Ascii);
  if (f.utf8 && bom) f.out = kByteOrderMark;
  f.fd = fd;
  f.temp_path = tmpl;
  f.host_path = target;
  f.mode = 2;
}

void Append(TextFile& f) {
  std::string host;
  if (!BeginOpen(f, host)) return;
  int code = 0;
  struct stat st;
  if (stat(host.c_str(), &st) == 0 && S_ISREG(st.st_mode)) {
    code = ReadOnlyCode(host, st);
    if (code) return Fail(code);
  }
  int fd = -1;
  code = OpenExisting(host, O_RDWR | O_APPEND, fd, st);
  if (code) return Fail(code);
  // A Ctrl-Z in the last 128 bytes ends the old data: appending overwrites it.
  off_t size = st.st_size;
  off_t from = size > 128 ? size - 128 : 0;
  char tail[128];
  ssize_t n = pread(fd, tail, static_cast<size_t>(size - from), from);
  for (ssize_t i = 0; i < n; ++i) {
    if (tail[i] == kCtrlZ) {
      if (ftruncate(fd, from + i) != 0) {
        int err = errno;
        close(fd);
        return Fail(DosWriteCodeFromErrno(err));
      }
      break;
    }
  }
  bool bom = false;
  f.utf8 = WritesUtf8(ScanCoding(fd, bom));
  f.fd = fd;
  f.host_path = host;
  f.mode = 2;
}

// Read's loop; own, when given, gets the own bytes of each character.
static void ReadChars(TextFile& f, std::string& s, int max, std::vector<std::string>* own) {
  if (Blocked()) return;
  if (!ReadyForInput(f)) return;
  s.clear();
  if (own) own->clear();
  while (static_cast<int>(s.size()) < max) {
    int c = Peek(f);
    if (c == -2) return Fail(RtDiskReadError);
    if (c < 0 || c == '\r' || c == '\n') break;
    s += static_cast<char>(c);
    if (own) own->push_back(OwnBytesAt(f));
    Take(f);
  }
}

void Read(TextFile& f, std::string& s, int max) { ReadChars(f, s, max, nullptr); }

void Read(TextFile& f, OwnText& t, int max) {
  t.utf8 = f.utf8;
  ReadChars(f, t.text, max, &t.bytes);
}

bool Utf8File(const TextFile& f) { return f.mode != 0 && f.utf8; }

void ReadLn(TextFile& f) {
  if (Blocked()) return;
  if (!ReadyForInput(f)) return;
  for (;;) {
    int c = Peek(f);
    if (c == -2) return Fail(RtDiskReadError);
    if (c < 0) return;
    Take(f);
    if (c == '\n') return;
    if (c == '\r') {
      int d = Peek(f);
      if (d == -2) return Fail(RtDiskReadError);
      if (d == '\n') Take(f);
      return;
    }
  }
}

void ReadLn(TextFile& f, std::string& s) {
  if (Blocked()) return;
  Read(f, s, 255);
  ReadLn(f);
}

// Write's end: the bytes go to the buffer, which is written out once it is
// a chunk long.
static void Put(TextFile& f, std::string_view bytes) {
  f.out.append(bytes);
  if (f.out.size() >= kChunk) {
    int code = WriteOut(f);
    if (code) {
      // The replacement is lost: give its space back now; Close reports it.
      f.write_error = code;
      f.out.clear();
      DropTemp(f.temp_path);
      return Fail(code);
    }
  }
}

static bool ReadyToWrite(TextFile& f) {
  if (Blocked()) return false;
  if (!ReadyForOutput(f)) return false;
  if (f.write_error) {
    Fail(f.write_error);
    return false;
  }
  return true;
}

void Write(TextFile& f, std::string_view s) {
  if (!ReadyToWrite(f)) return;
  if (f.utf8)
    Put(f, Cp437ToUtf8Text(s));
  else
    Put(f, s);
}

void WriteLn(TextFile& f, std::string_view s) {
  if (Blocked()) return;
  std::string line(s);
  line += "\r\n";
  Write(f, line);
}

void Write(TextFile& f, const OwnText& t) {
  if (!ReadyToWrite(f)) return;
  // Bytes that are not one entry a character do not describe this text.
  const bool own = t.utf8 == f.utf8 && t.bytes.size() == t.text.size();
  std::string bytes;
  bytes.reserve(t.text.size());
  for (size_t i = 0; i < t.text.size(); ++i) {
    if (own && !t.bytes[i].empty())
      bytes += t.bytes[i];
    else if (f.utf8)
      bytes += Cp437ToUtf8Text(std::string_view(t.text).substr(i, 1));
    else
      bytes += t.text[i];
  }
  Put(f, bytes);
}

void WriteLn(TextFile& f, const OwnText& t) {
  Write(f, t);
  Write(f, "\r\n");
}

// True also while a code is pending or the file is not open for reading, so
// that a reading loop ends.
bool Eof(TextFile& f) {
  if (Blocked()) return true;
  if (!ReadyForInput(f)) return true;
  int c = Peek(f);
  if (c == -2) {
    Fail(RtDiskReadError);
    return true;
  }
  return c == -1;
}

uint64_t DiskFlushes() { return T.DiskFlushes; }

void Close(TextFile& f) {
  if (Blocked()) return;
  if (f.mode == 0) return Fail(RtFileNotOpen);
  if (f.mode == 1) {
    Discard(f);
    return;
  }
  int code = f.write_error;
  if (!code) code = WriteOut(f);
  const bool replaced = !f.temp_path.empty();
  if (!code && replaced) {
    ++T.DiskFlushes;
    if (fsync(f.fd) != 0 && errno != EINVAL && errno != EROFS) code = DosWriteCodeFromErrno(errno);
  }
  int fd = f.fd;
  f.fd = -1;
  if (close(fd) != 0 && !code && errno != EINTR) code = DosWriteCodeFromErrno(errno);
  if (!code && !f.temp_path.empty()) {
    if (rename(f.temp_path.c_str(), f.host_path.c_str()) != 0) {
      code = DosCodeFromErrno(errno);
    } else {
      UntrackTemp(f.temp_path);
      f.temp_path.clear();
    }
  }
  Discard(f);
  if (code) Fail(code);
}

void Flush(TextFile& f) {
  if (Blocked()) return;
  if (!ReadyForOutput(f)) return;
  if (f.write_error) return Fail(f.write_error);
  if (int code = WriteOut(f)) {
    f.write_error = code;
    f.out.clear();
    DropTemp(f.temp_path);
    Fail(code);
  }
}

void ReadBytes(TextFile& f, uint64_t max, std::string& bytes) {
  bytes.clear();
  std::string host;
  if (!BeginOpen(f, host)) return;
  int fd = -1;
  struct stat st;
  if (int code = OpenExisting(host, O_RDONLY, fd, st)) return Fail(code);
  char chunk[kChunk];
  while (bytes.size() < max) {
    size_t want = std::min<uint64_t>(sizeof chunk, max - bytes.size());
    ssize_t n = read(fd, chunk, want);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) {
      close(fd);
      bytes.clear();
      return Fail(RtDiskReadError);
    }
    if (n == 0) break;
    bytes.append(chunk, static_cast<size_t>(n));
  }
  close(fd);
}

void CutAfter(TextFile& f, uint64_t size) {
  std::string host;
  if (!BeginOpen(f, host)) return;
  int fd = -1;
  struct stat st;
  if (int code = OpenExisting(host, O_RDONLY, fd, st)) return Fail(code);
  close(fd);
  if (int code = ReadOnlyCode(host, st)) return Fail(code);
  if (static_cast<uint64_t>(st.st_size) <= size) return;
  if (truncate(host.c_str(), static_cast<off_t>(size)) != 0) Fail(DosWriteCodeFromErrno(errno));
}

bool IsHostFile(TextFile& f, std::string_view host_path) {
  std::string host;
  if (!f.assigned || HostPathOf(f.name, host) != 0) return false;
  struct stat a, b;
  if (stat(host.c_str(), &a) != 0 || stat(std::string(host_path).c_str(), &b) != 0) return false;
  return a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}

void Assign(UntypedFile& f, std::string_view name) {
  if (f.fd >= 0) close(f.fd);
  f.fd = -1;
  f.name = std::string(name);
  f.assigned = true;
}

void Reset(UntypedFile& f) {
  if (Blocked()) return;
  if (!f.assigned) return Fail(RtFileNotAssigned);
  if (f.fd >= 0) close(f.fd);
  f.fd = -1;
  std::string host;
  int code = HostPathOf(f.name, host);
  if (code) return Fail(code);
  // The default open mode is reading and writing: a read-only file fails.
  struct stat st;
  if (stat(host.c_str(), &st) == 0 && S_ISREG(st.st_mode)) {
    code = ReadOnlyCode(host, st);
    if (code) return Fail(code);
  }
  int fd = -1;
  code = OpenExisting(host, O_RDWR, fd, st);
  if (code) return Fail(code);
  f.fd = fd;
}

void Close(UntypedFile& f) {
  if (Blocked()) return;
  if (f.fd < 0) return Fail(RtFileNotOpen);
  int fd = f.fd;
  f.fd = -1;
  if (close(fd) != 0 && errno != EINTR) Fail(DosCodeFromErrno(errno));
}
