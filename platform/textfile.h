// Pascal-style text files on the DOS view, with the run time's pending I/O
// error code.
#pragma once
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

// How a failing file operation is treated at the call site:
// false (the default): the code stays pending, later operations do nothing
// until IOResult() reads it; true: the run time's immediate stop
// ("Runtime error N", exit code N).
extern bool IOChecks;

// Reads and clears the pending I/O error code.
int IOResult();

// The unit's own state, in one place (a test resets it with
// TextFileUnit = {}).
constexpr int kTempSlots = 16;
constexpr int kTempPathMax = 4096;
struct TextFileState {
  int InOutRes = 0;            // the pending I/O error code
  uint64_t DiskFlushes = 0;    // replaced files flushed to the disk
  // The temporary files of replaces not yet closed, each path made ready
  // when the file was made, so that a signal handler can remove them. A
  // slot is in use while its path is not empty.
  char Temps[kTempSlots][kTempPathMax] = {};
  std::vector<std::string> MoreTemps;  // beyond the slots: removed at exit only
};
extern TextFileState TextFileUnit;

struct TextFile {
  std::string name;       // the assigned DOS name
  int mode = 0;           // 0 closed, 1 input, 2 output
  int fd = -1;
  // The file itself, found when it was first opened under this assignment;
  // every later open of the assignment goes to the same host file, whatever
  // the DOS name names meanwhile (an alias may move to another file).
  std::string host_path;
  std::string temp_path;  // create or replace: the temporary file until Close
  std::string buf;        // read buffer
  size_t pos = 0;
  std::string raw;        // reading UTF-8: the file's own bytes of buf
  size_t raw_pos = 0;     // where the character at pos starts in raw
  bool eof_seen = false;  // Ctrl-Z or the physical end reached
  bool assigned = false;
  std::string out;        // write buffer
  int write_error = 0;    // a write failed: Close keeps the old file and reports it
  bool utf8 = false;      // the file holds UTF-8: read and written as code page 437
  std::string cut;        // reading UTF-8: the start of a character the last chunk cut
};

void Assign(TextFile& f, std::string_view name);
void Reset(TextFile& f);    // open for reading
void Rewrite(TextFile& f);  // create or replace (old file kept until Close succeeds)
void Append(TextFile& f);   // open for appending
// Reads up to max characters of the current line, stopping before the line
// end or Ctrl-Z.
void Read(TextFile& f, std::string& s, int max = 255);
void ReadLn(TextFile& f);                  // skips to the start of the next line
void ReadLn(TextFile& f, std::string& s);  // up to 255 characters, then skips
void Write(TextFile& f, std::string_view s);
void WriteLn(TextFile& f, std::string_view s = {});  // s then CR LF
bool Eof(TextFile& f);  // at Ctrl-Z or the physical end
// Writes what Write and WriteLn have gathered to the file now, so that a
// failed write is pending at once. Close then has only the flush to the
// disk and, for a replaced file, the rename over the old one left to do.
void Flush(TextFile& f);
// A replaced file: flushed to the disk, then renamed over the old one (the
// old file is never lost, also to a power cut). An appended file is not
// flushed to the disk: its old contents are never at risk, and every reader
// sees the new lines at once.
void Close(TextFile& f);
// How often a file was flushed to the disk (the Close of a replaced file)
// since the program started: a path that a person waits on can be checked
// to hold none.
uint64_t DiskFlushes();

// ---- A text with the file's own bytes ---------------------------------------
// Beside its code page 437 reading, a text read from a file keeps the
// file's own bytes of each character: a UTF-8 file's character as its UTF-8
// bytes (also one that the code page lacks and that reads as "?"), a code
// page 437 file's byte as it is. Written to a file of the same encoding, a
// character with its own bytes gives those bytes again, so a line nobody
// changed goes back byte for byte; a character without them (typed, or
// padding) is written as Write writes it.
struct OwnText {
  std::string text;                // code page 437, one byte a character
  // bytes[i]: the file's own bytes of text[i]; empty: none. Used only when
  // there is one entry for each character.
  std::vector<std::string> bytes;
  bool utf8 = false;               // the bytes are UTF-8 (else code page 437)
};
// Reads as Read does, with the own bytes of what it read.
void Read(TextFile& f, OwnText& t, int max = 255);
void Write(TextFile& f, const OwnText& t);
void WriteLn(TextFile& f, const OwnText& t);  // t then CR LF
// Whether the open file is read or written as UTF-8 (false when closed).
bool Utf8File(const TextFile& f);

// A save ended by a signal: removes the temporary files of the replaces not
// yet closed, so that only the old files stay. Async-signal-safe (only
// unlink(), on paths prepared when each temporary was made); for the
// handlers of the signals that end the program.
void RemoveTempFilesNow();

// Byte access for a file that another program reads by byte offset (the
// launch batch file). The file is assigned and not open; nothing is
// converted. Failures leave their code pending, as above.
// The file's first bytes, at most max of them (fewer when it is shorter).
void ReadBytes(TextFile& f, uint64_t max, std::string& bytes);
// Cuts the file after its first size bytes; a file that is not longer stays
// as it is. Nothing is written, so a full disk does not stop it; a
// read-only file is refused with 5, as a write would be, also when it is
// short enough. Not flushed to the disk: after a power cut the file may be
// whole again.
void CutAfter(TextFile& f, uint64_t size);
// Whether the file is the host file at host_path (the same file under any
// name or link); false when either does not exist.
bool IsHostFile(TextFile& f, std::string_view host_path);

// Untyped file, for the existence test (open and close, nothing read).
struct UntypedFile {
  std::string name;
  int fd = -1;
  bool assigned = false;
};
void Assign(UntypedFile& f, std::string_view name);
void Reset(UntypedFile& f);
void Close(UntypedFile& f);

// The run time's immediate stop: "Runtime error N" on the screen, exit code N.
[[noreturn]] void RunError(int code);
