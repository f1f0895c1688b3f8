#include "zebcmd/interpreter.h"

#include <cstdlib>

#include "platform/ascii.h"
#include "platform/batchlink.h"
#include "platform/dos.h"
#include "platform/doscodes.h"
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
};
Batch g;

std::string CurrentDir() {
  std::string dir;
  GetDir(0, dir);
  return dir;
}

// ---- One function per kind of line; each returns false to end the batch -------

bool DoEcho(const ParsedLine& p) {
  if (p.echo_state)
    Say(g.echo ? "ECHO is on" : "ECHO is off");
  else if (p.echo_set)
    g.echo = p.echo_on;
  else
    Say(p.arg);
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

// Runs a found program in the current directory and reads how it ended.
bool StartProgram(const std::string& host, const std::string& rest) {
  std::string cwd;
  if (DosToHost(CurrentDir(), cwd) != 0) cwd.clear();
  SetRunningBatch(g.path, g.offset);
  BeforeProgram();
  ProgramEnd end = RunCommandLine(ShellCommand(host, rest), cwd);
  AfterProgram(end.killed);
  if (end.status == kExitEndBatch) return false;
  if (end.interrupted) {
    Out("\n");  // below the "^C" that the terminal echoed
    return !AskTerminate();
  }
  return true;
}

bool DoProgram(const ParsedLine& p) {
  std::string host;
  switch (FindProgram(p.arg, g.path_env, host)) {
    case Found::None:
      Say("Bad command or file name");
      return true;
    case Found::Batch:  // a batch file replaces the running one
      g.path = host;
      g.offset = 0;
      return true;
    case Found::Program:
      return StartProgram(host, p.rest);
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
    case LineKind::Program:
      return DoProgram(p);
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
  return RunLine(p);
}

}  // namespace

int RunBatch(const std::string& host_path) {
  g = Batch{};
  g.path = host_path;
  const char* path_env = std::getenv("PATH");
  g.path_env = path_env ? path_env : "";
  OpenConsole();
  while (RunNextLine()) {
  }
  CloseConsole();
  return 0;
}

}  // namespace zebcmd
