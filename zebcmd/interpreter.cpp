#include "zebcmd/interpreter.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>

#include "platform/ascii.h"
#include "platform/batchlink.h"
#include "platform/cp437.h"
#include "platform/dos.h"
#include "platform/doscodes.h"
#include "platform/monoclock.h"
#include "platform/posixio.h"
#include "platform/session.h"
#include "platform/textfile.h"
#include "zebcmd/auditlog.h"
#include "zebcmd/batchfile.h"
#include "zebcmd/console.h"
#include "zebcmd/lookup.h"
#include "zebcmd/program.h"

namespace zebcmd {
namespace {

// The running batch.
struct Batch {
  std::string path;     // host path of the batch file
  uint64_t offset = 0;  // where the next line starts
  bool echo = true;
  std::string path_env;  // the host PATH
  std::string line;      // the line that runs, as shown
  std::string topic;     // the launcher's last pick, for the audit log
  bool log_failed = false;  // the audit log could not be written once
};
Batch g;

std::string CurrentDir() {
  std::string dir;
  GetDir(0, dir);
  return dir;
}

// ---- One function per kind of line; each returns false to end the batch -------

bool StartProgram(const std::string& host, const std::string& rest, const std::string& cwd,
                  const std::string* input = nullptr, bool launcher = false);

// "| command": the command line after the bar, found as a batch line's
// program, gets the bytes on its standard input.
bool PipeInto(const std::string& command_line, const std::string& bytes) {
  ParsedLine cmd = ParseLine(command_line);
  std::string host;
  const std::string cwd = CurrentHostDir();
  if (cmd.kind != LineKind::Program || FindProgram(cmd.arg, g.path_env, host, &cwd) != Found::Program) {
    Say("Bad command or file name");
    return true;
  }
  return StartProgram(host, cmd.rest, cwd, &bytes);
}

// "> FILE" and ">> FILE" for ECHO: the line (none for "ECHO OFF > FILE")
// through the text file layer, so that a file keeps its encoding and a DOS
// name finds its file. ">>" makes a file that is not there yet; any other
// failure to open leaves the file as it is.
void EchoToFile(const ParsedLine& p, const std::string_view* line) {
  TextFile f;
  Assign(f, p.target);
  if (p.redirect == Redirect::Append) {
    Append(f);
    int code = IOResult();
    if (code == DosFileNotFound) {
      Rewrite(f);
    } else if (code != 0) {
      Say(code == DosAccessDenied ? "Access denied" : "File creation error");
      return;
    }
  } else {
    Rewrite(f);
  }
  if (line) WriteLn(f, *line);
  Close(f);
  int code = IOResult();
  if (code == DosAccessDenied)
    Say("Access denied");
  else if (code != 0)
    Say("File creation error");
}

// One line of ECHO's, where the line sends it.
bool EchoLine(const ParsedLine& p, std::string_view line) {
  switch (p.redirect) {
    case Redirect::None:
      Say(line);
      return true;
    case Redirect::Create:
    case Redirect::Append:
      EchoToFile(p, &line);
      return true;
    case Redirect::Pipe:
      return PipeInto(p.target, Cp437ToLocaleText(line) + "\n");
  }
  return true;
}

// ECHO ON and ECHO OFF print nothing; their redirection still makes the
// file (empty) or runs the command (with no input), as DOS does.
bool DoEcho(const ParsedLine& p) {
  if (p.echo_set) {
    g.echo = p.echo_on;
    if (p.redirect == Redirect::Create || p.redirect == Redirect::Append) EchoToFile(p, nullptr);
    if (p.redirect == Redirect::Pipe) return PipeInto(p.target, "");
    return true;
  }
  if (p.echo_state) return EchoLine(p, g.echo ? "ECHO is on" : "ECHO is off");
  return EchoLine(p, p.arg);
}

// The bytes of a file up to a Ctrl-Z; 0 or the DOS code of the failure.
int ReadUpToCtrlZ(const std::string& dos_name, std::string& bytes) {
  std::string host;
  if (DosToHost(dos_name, host) != 0) return DosFileNotFound;
  int fd = open(host.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return errno == EACCES || errno == EPERM ? DosAccessDenied : DosFileNotFound;
  struct stat st;
  if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
    close(fd);
    return DosFileNotFound;
  }
  char buf[65536];
  ssize_t n;
  while ((n = read(fd, buf, sizeof buf)) > 0 || (n < 0 && errno == EINTR))
    if (n > 0) bytes.append(buf, size_t(n));
  close(fd);
  size_t z = bytes.find('\x1a');
  if (z != std::string::npos) bytes.resize(z);
  return 0;
}

// A text file's bytes as they are shown: a UTF-8 file as UTF-8, code page
// 437 bytes as their characters, each in the locale's encoding.
std::string ShownText(const std::string& bytes) {
  if (LooksLikeUtf8Text(bytes)) return LocaleIsUtf8() ? bytes : Utf8ToCp437Text(bytes);
  return Cp437ToLocaleText(bytes);
}

// TYPE: the file to the terminal or into a command; "> FILE" copies its
// bytes unchanged.
bool DoType(const ParsedLine& p) {
  if (p.arg.empty()) {
    Say("Required parameter missing");
    return true;
  }
  std::string bytes;
  int code = ReadUpToCtrlZ(p.arg, bytes);
  if (code != 0) {
    Say(code == DosAccessDenied ? "Access denied" : "File not found");
    return true;
  }
  switch (p.redirect) {
    case Redirect::None:
      OutBytes(ShownText(bytes));
      return true;
    case Redirect::Pipe:
      return PipeInto(p.target, ShownText(bytes));
    case Redirect::Create:
    case Redirect::Append: {
      std::string host;
      int fd = -1;
      if (DosToHost(p.target, host) == 0)
        fd = open(host.c_str(),
                  O_WRONLY | O_CREAT | O_CLOEXEC | (p.redirect == Redirect::Append ? O_APPEND : O_TRUNC), 0666);
      if (fd < 0 || WriteAll(fd, bytes.data(), bytes.size()) != 0) Say("File creation error");
      if (fd >= 0) close(fd);
      return true;
    }
  }
  return true;
}

bool DoGoto(const ParsedLine& p) {
  uint64_t at = 0;
  switch (FindLabelInFile(g.path, p.arg, at)) {
    case LabelSearch::Found:
      g.offset = at;
      return true;
    case LabelSearch::NotFound:
      Say("Label not found");
      return false;
    case LabelSearch::Missing:
      Say("Batch file missing");
      return false;
  }
  return false;
}

bool DoCls(const ParsedLine&) {
  ClearTerminal();
  return true;
}

bool DoDrive(const ParsedLine& p) {
  if (!DriveMapped(p.arg[0]) || !SetCurrentDrive(p.arg[0] - 'A')) Say("Invalid drive specification");
  return true;
}

// CD alone shows the current directory, "CD X:" that of drive X; otherwise
// the directory changes.
bool DoCd(const ParsedLine& p) {
  const std::string& arg = p.arg;
  if (arg.empty()) {
    Say(CurrentDir());
    return true;
  }
  if (arg.size() == 2 && arg[1] == ':') {
    char letter = AsciiUpper(arg[0]);
    if (letter < 'A' || letter > 'Z' || !DriveMapped(letter)) {
      Say("Invalid drive specification");
      return true;
    }
    std::string dir;
    GetDir(letter - 'A' + 1, dir);
    Say(dir);
    return true;
  }
  int code = ChangeDir(arg);
  if (code == DosInvalidDrive)
    Say("Invalid drive specification");
  else if (code != 0)
    Say("Invalid directory");
  return true;
}

bool DoPause(const ParsedLine&) { return PauseForKey(); }

// When the launcher did not run to its end, the batch file may still hold
// the command block that its last run appended: nobody chose it now, and it
// would lead back to the launcher without end. The batch ends instead.
bool LauncherDidNotRun(bool killed) {
  Say(std::string(kLauncherName) + (killed ? " was ended by a signal, so the batch ends here."
                                           : " could not be started, so the batch ends here."));
  return false;
}

// The audit log's line for the program line that ran.
bool LogProgram(const std::string& cwd, int status, long long ms) {
  if (AuditLog.target == AuditTarget::Off) return true;
  AuditRecord r;
  FillAuditOrigin(r);
  r.topic = g.topic;
  r.command = Cp437ToLocaleText(g.line);
  r.dir = cwd;
  r.status = status;
  r.duration_ms = ms;
  return WriteAudit(r);
}

// Runs a found program in cwd, the current directory, with the rest of its
// line, and reads how it ended. The shell's 126 and 127 say that the launcher
// could not be started; a signal other than Ctrl+C's and Ctrl+\'s may have
// ended it before it cut the batch file.
bool StartProgram(const std::string& host, const std::string& rest, const std::string& cwd,
                  const std::string* input, bool launcher) {
  std::string command;
  if (!ProgramCommand(host, rest, g.path_env, &cwd, command)) {
    Say("Bad command or file name");
    return launcher ? LauncherDidNotRun(false) : true;
  }
  if (!host.empty() && RunsOneCommand(rest)) command = "exec " + command;
  SetRunningBatch(g.path, g.offset);
  BeforeProgram(launcher);
  const long long started = MonotonicMs();
  ProgramEnd end = RunCommandLine(command, cwd, input);
  // Logged before AfterProgram, which a hang-up ends in.
  const bool logged = launcher || LogProgram(cwd, end.status, MonotonicMs() - started);
  // The launcher that ran to its end drained its own mouse reports.
  AfterProgram(end.killed, launcher && !end.killed && (end.status == 0 || end.status == kExitEndBatch));
  if (launcher) g.topic = SessionTakePick();
  if (!logged && !g.log_failed) {
    g.log_failed = true;
    Say("The audit log " + AuditLog.path + " cannot be written.");
  }
  if (end.status == kExitEndBatch) return false;
  // Ctrl+C or Ctrl+\ come from a person at the keys, who is asked below.
  if (launcher && !end.interrupted && (end.killed || end.status == 126 || end.status == 127))
    return LauncherDidNotRun(end.killed);
  if (end.interrupted) {
    Out("\n");  // below the "^C" that the terminal echoed
    return Locked() || !AskTerminate();
  }
  return true;
}

// The shell ends a command's first word also at its operators: where the
// word as DOS reads it ("ID;") names nothing, the word before the first of
// them ("ID") is looked up, and the rest goes to the shell as written.
constexpr std::string_view kShellWordEnds = ";&()";

// A first word that names no program but is the shell's own ("trap",
// "for", "LANG=C") leaves host empty: the whole line is the rest.
Found FindFirstWord(const ParsedLine& p, const std::string& cwd, std::string& host,
                    std::string& rest) {
  rest = p.rest;
  Found f = FindProgram(p.arg, g.path_env, host, &cwd);
  if (f != Found::None) return f;
  const size_t cut = p.arg.find_first_of(kShellWordEnds);
  const std::string word = p.arg.substr(0, cut == 0 ? 1 : cut);
  if (cut != std::string::npos && cut > 0) {
    rest = p.arg.substr(cut) + p.rest;
    f = FindProgram(word, g.path_env, host, &cwd);
    if (f != Found::None) return f;
  }
  if (!IsShellWord(word)) return Found::None;
  host.clear();
  rest = p.arg + p.rest;
  return Found::Program;
}

bool DoProgram(const ParsedLine& p) {
  std::string host, rest;
  const std::string cwd = CurrentHostDir();
  const bool launcher = NamesLauncher(p.arg);
  switch (FindFirstWord(p, cwd, host, rest)) {
    case Found::None:
      Say("Bad command or file name");
      return launcher ? LauncherDidNotRun(false) : true;
    case Found::Batch:  // a batch file replaces the running one
      g.path = host;
      g.offset = 0;
      return true;
    case Found::Program:
      return StartProgram(host, rest, cwd, nullptr, launcher);
  }
  return true;
}

bool RunLine(const ParsedLine& p) {
  switch (p.kind) {
    case LineKind::Echo:
      return DoEcho(p);
    case LineKind::Goto:
      return DoGoto(p);
    case LineKind::Cls:
      return DoCls(p);
    case LineKind::Drive:
      return DoDrive(p);
    case LineKind::Cd:
      return DoCd(p);
    case LineKind::Pause:
      return DoPause(p);
    case LineKind::Type:
      return DoType(p);
    case LineKind::Program:
      return DoProgram(p);
    case LineKind::Exit:
      return false;
    case LineKind::Rem:
    case LineKind::Blank:
    case LineKind::Label:
      return true;
  }
  return true;
}

// Reads the line at the offset and runs it; false when the batch ends.
bool RunNextLine() {
  if (TakeInterrupt() && AskTerminate()) return false;
  std::string line;
  uint64_t next = 0;
  switch (ReadBatchLine(g.path, g.offset, line, next)) {
    case ReadResult::Missing:
      Say("Batch file missing");
      return false;
    case ReadResult::End:
      return false;
    case ReadResult::Line:
      break;
  }
  g.offset = next;
  ParsedLine p = ParseLine(line);
  if (p.kind == LineKind::Blank || p.kind == LineKind::Label) return true;
  if (g.echo && !p.quiet) Say(CurrentDir() + ">" + p.shown);
  g.line = p.shown;
  return RunLine(p);
}

}  // namespace

int RunBatch(const std::string& host_path) {
  g = Batch{};
  g.path = host_path;
  const char* path_env = std::getenv("PATH");
  g.path_env = path_env ? path_env : "";
  OpenAuditLog();
  OpenConsole();
  while (RunNextLine()) {
  }
  CloseConsole();
  return 0;
}

}  // namespace zebcmd
