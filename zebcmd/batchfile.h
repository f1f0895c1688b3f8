// The batch file as zebcmd reads it: one line at a byte offset, the kinds of
// lines, and the search for a label. The readers over bytes are plain
// functions without state, so that they can be fed anything.
//
// Lines end at CR LF, LF or CR; Ctrl-Z or the end of the file ends the
// batch. A line keeps at most kMaxLine characters; the rest of a longer line
// is skipped. Offsets are byte offsets in the file, after the consumed line
// end.
#pragma once
#include <cstdint>
#include <string>
#include <string_view>

namespace zebcmd {

constexpr size_t kMaxLine = 255;

// ---- Reading lines -----------------------------------------------------------

enum class ReadResult {
  Line,     // a line was read
  End,      // the end of the file, or Ctrl-Z, at the offset
  Missing,  // the file cannot be opened or read
};

// The line that starts at byte `offset` of `bytes`. A line ends at CR LF, LF,
// CR, Ctrl-Z or the end; `next` is the offset after the consumed line end (a
// Ctrl-Z is not consumed, so the read after it gives End).
ReadResult ScanBatchLine(std::string_view bytes, uint64_t offset, std::string& line,
                         uint64_t& next);

// The same on a file: opens it, reads the line at `offset` and closes it
// again, so that whatever a program wrote meanwhile counts. A file whose
// bytes are UTF-8 with a non-ASCII character (LooksLikeUtf8Text) gives its
// lines as code page 437 characters (kMaxLine of them); any other file its
// bytes as they are. Offsets stay byte offsets in the file.
ReadResult ReadBatchLine(const std::string& host_path, uint64_t offset, std::string& line,
                         uint64_t& next);

// ---- The kinds of lines ------------------------------------------------------

enum class LineKind {
  Blank,    // nothing but blanks: not shown, nothing done
  Label,    // first non-blank character ":"
  Echo,     // ECHO, ECHO ON/OFF, ECHO text
  Goto,     // GOTO label
  Cls,      // CLS
  Drive,    // "X:"
  Cd,       // CD / CHDIR
  Pause,    // PAUSE
  Rem,      // REM
  Type,     // TYPE file
  Exit,     // EXIT: the batch and zebcmd end
  Program,  // anything else: a program to run
};

// Where the output of ECHO and TYPE goes.
enum class Redirect {
  None,    // to the terminal
  Create,  // "> FILE": the file created or replaced
  Append,  // ">> FILE": appended to the file
  Pipe,    // "| command": the standard input of a command line
};

struct ParsedLine {
  LineKind kind = LineKind::Blank;
  bool quiet = false;  // the line started with "@": never shown
  std::string shown;   // what echo shows after the prompt
  // Echo: the argument after the one dropped separator (empty for ECHO
  // alone); echo_state: ECHO alone (or only blanks) asks for the state;
  // echo_set: "ON"/"OFF" given (echo_on says which).
  bool echo_state = false;
  bool echo_set = false;
  bool echo_on = false;
  // Goto: the label as given (without ":", first word).
  // Drive: the letter, upper case. Cd: the argument, trailing blanks cut.
  // Type: the file name. Program: the first word.
  std::string arg;
  // Program: the rest of the line after the first word, as written.
  std::string rest;
  // Echo and Type: where the output goes (the first ">" or "|" of the line
  // starts it); target is the file name, or the command line after the bar.
  Redirect redirect = Redirect::None;
  std::string target;
};

ParsedLine ParseLine(std::string_view line);

// ---- Labels ------------------------------------------------------------------

// The key a label is compared by: upper case, the first 8 characters of the
// word (a leading ":" dropped; the word ends at a blank, tab, ",", ";" or "=").
std::string LabelKey(std::string_view label);

// The offset after the first label line whose key equals LabelKey(label),
// searched from the start of `bytes` up to a Ctrl-Z; false when there is none.
bool FindLabel(std::string_view bytes, std::string_view label, uint64_t& offset);

enum class LabelSearch { Found, NotFound, Missing };
// The same on a file, read as a stream from its start: it stops at the first
// match and holds one block of the file at a time. In a UTF-8 file a label
// is compared by its code page 437 characters.
LabelSearch FindLabelInFile(const std::string& host_path, std::string_view label,
                            uint64_t& offset);

}  // namespace zebcmd
