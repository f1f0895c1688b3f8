// zebcmd, the command interpreter: runs a batch file one line at a time, as
// the DOS command interpreter does, and starts the programs its lines name.
//
// The pieces below are the interpreter's logic as plain functions (reading a
// line at a byte offset, telling the kinds of lines apart, finding a label,
// looking a program up, building the shell command); RunBatch() is the whole
// interpreter on the process's terminal.
//
// Behaviour worth knowing:
// - The internal commands are ECHO, GOTO, CLS, "X:", CD/CHDIR, PAUSE and REM.
//   They never pass through a shell: their arguments are only text and paths,
//   and they take no redirection ("ECHO a > f" shows "a > f").
// - Lines are taken as written: no %1 or %NAME% substitution.
// - A program line: the first word ends at a blank, tab, "|", "<" or ">". It
//   must be a DOS name, optionally with a DOS path ("C:\TOOLS\X", "..\X"),
//   which is then looked up only in that directory. A word holding "/",
//   quotes, wildcards or "+ = ; , [ ]" names no program: "Bad command or file
//   name", and nothing is looked up or run. Only absolute PATH entries are
//   searched. The program's exit code is not kept.
// - Ctrl+C: at PAUSE (and typed while zebcmd itself runs, asked before the
//   next line) it asks "Terminate batch job (Y/N)?"; the end of input
//   answers Y. While a program runs, zebcmd ignores SIGINT and SIGQUIT; the
//   program gets them with their default action. SIGTERM, SIGHUP and SIGQUIT
//   while PAUSE has the terminal in raw mode put its modes back first.
// - After each program the terminal modes are set back to those zebcmd found
//   at its start (a program that crashed in raw mode leaves no raw terminal);
//   the colours stay as the program set them.
// - zebcmd's own output uses plain "\n" line ends (the terminal's output
//   processing adds the CR), CR LF while it has the terminal in raw mode.
#pragma once
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace zebcmd {

// The longest line the interpreter takes; the rest of a longer line is
// skipped.
constexpr size_t kMaxLine = 255;

// ---- Reading the batch file ------------------------------------------------

enum class ReadResult {
  Line,     // a line was read
  End,      // the end of the file, or Ctrl-Z, at the offset
  Missing,  // the file cannot be opened
};

// Opens the file, reads the line that starts at byte `offset` and closes the
// file again. A line ends at CR LF, LF, CR, Ctrl-Z or the end of the file;
// `next` is the offset after the consumed line end (a Ctrl-Z is not consumed,
// so the read after it gives End). At most kMaxLine characters are kept.
ReadResult ReadBatchLine(const std::string& host_path, uint64_t offset, std::string& line,
                         uint64_t& next);

// Splits a whole batch text the same way: each line with the offset after it.
// Reading stops at Ctrl-Z.
struct TextLine {
  std::string text;
  uint64_t next = 0;
};
std::vector<TextLine> SplitBatchText(std::string_view bytes);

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
  Program,  // anything else: a program to run
};

struct ParsedLine {
  LineKind kind = LineKind::Blank;
  bool quiet = false;   // the line started with "@": never shown
  std::string shown;    // what echo shows after the prompt
  // Echo: the argument after the one dropped separator (empty for ECHO
  // alone); echo_state: ECHO alone (or only blanks) asks for the state;
  // echo_set: "ON"/"OFF" given (echo_on says which).
  bool echo_state = false;
  bool echo_set = false;
  bool echo_on = false;
  // Goto: the label as given (without ":", first word).
  // Drive: the letter, upper case. Cd: the argument, trailing blanks cut.
  // Program: the first word.
  std::string arg;
  // Program: the rest of the line after the first word, as written.
  std::string rest;
};

ParsedLine ParseLine(std::string_view line);

// The key a label is compared by: upper case, the first 8 characters of the
// word (a leading ":" dropped; the word ends at a blank, tab, ",", ";" or "=").
std::string LabelKey(std::string_view label);

// The offset after the label line whose key equals LabelKey(label), searched
// from the start of the text; false when there is none.
bool FindLabel(std::string_view batch_text, std::string_view label, uint64_t& offset);

// ---- Programs ------------------------------------------------------------------

// Whether a first word can name a program: a DOS name, optionally with a DOS
// path ("C:\TOOLS\X", "..\X"). Blanks, control characters, quotes ("'`),
// wildcards and "/ < > | + = ; , [ ]" make it no name at all.
bool IsCommandName(std::string_view word);

enum class Found { None, Program, Batch };

// Looks `name` (no path) up in one host directory, case-insensitively, as
// NAME, NAME.BAT, NAME.COM, NAME.EXE; a name with the extension .COM or .EXE
// is also tried without it (the host's own executable). A program must be an
// executable regular file, a batch file a readable regular file. With
// dos_names, DOS aliases of the entries ("LONGFI~1.EXE") match too.
Found FindInHostDir(const std::string& host_dir, std::string_view name, bool dos_names,
                    std::string& host_path);

// Looks a first word up: a word with a DOS path in its own directory only;
// a plain word in the current DOS directory, then in the absolute entries of
// `path_env` (the host PATH).
Found FindProgram(std::string_view word, const std::string& path_env, std::string& host_path);

// A text as one single-quoted word of /bin/sh.
std::string ShellQuote(std::string_view s);
// The command line handed to /bin/sh -c: the quoted program and the rest of
// the line as written.
std::string ShellCommand(const std::string& host_path, std::string_view rest);

// ---- The interpreter ---------------------------------------------------------

// Runs the batch file (a host path) to its end on the process's terminal
// (stdin/stdout). Returns the exit code: 0 when the batch ended.
int RunBatch(const std::string& host_path);

}  // namespace zebcmd
