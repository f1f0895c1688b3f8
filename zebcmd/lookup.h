// Finding the program a batch line names, and the shell command that starts
// it.
//
// A first word is one of:
// - a Linux path (it holds "/"): absolute, from the home directory ("~/X",
//   "~USER/X", as the shell expands them), or from the current directory;
// - a DOS path (it holds "\" or starts with a drive, "C:\TOOLS\X", "..\X"),
//   found through the DOS view and looked up in that directory only;
// - a name: looked up in the current directory, then in the absolute
//   entries of the host PATH. A name may hold anything a Linux file name
//   can ("g++", "a+b"), but no control character.
// In a directory the name is tried as NAME, NAME.BAT, NAME.COM, NAME.EXE
// (and X for X.COM or X.EXE, the host's own program), each first in the
// spellings as written and in lower case with one stat each; only when they
// miss is the directory listed and compared without regard to case. Listings
// are kept while the directory's change times stay the same, so every change
// on disk is seen at once.
// The word reaches the shell only as the quoted host path of what was found;
// so does the first word after each bar of a program line that the shell
// takes as a pipe ("PROG|MORE", "TYPE X|SORT|MORE"), found the same way.
#pragma once
#include <string>
#include <string_view>

namespace zebcmd {

// Whether a first word can name a program at all: not empty, no control
// characters.
bool IsCommandName(std::string_view word);

enum class Found { None, Program, Batch };

// Looks `name` (no path) up in one host directory as above. A program must
// be an executable regular file, a batch file (.BAT) a readable regular
// file. With dos_names, DOS aliases of the entries ("LON~RWKF.EXE", or
// "LONGPR~1.EXE" as earlier builds numbered them) match too.
Found FindInHostDir(const std::string& host_dir, std::string_view name, bool dos_names,
                    std::string& host_path);

// Looks a first word (code page 437 characters) up: a Linux path, DOS path
// or name, as above; `path_env` is the host PATH. A Linux path or name is
// spelled in the locale's encoding on the host.
// With host_cwd, that is the host path of the current directory (empty:
// it has none), so that a line maps it once.
Found FindProgram(std::string_view word, const std::string& path_env, std::string& host_path,
                  const std::string* host_cwd = nullptr);

// The launcher's name, as the batch head's launcher line writes it.
constexpr std::string_view kLauncherName = "ZEBPICK";

// Whether a first word names the launcher: its last component (after the
// last "\", "/" or drive) is kLauncherName in any case, alone or with .EXE
// or .COM.
bool NamesLauncher(std::string_view word);

// The batch file that zebcmd's argument names: the file itself, or found
// in its directory as a batch line's name would be (without regard to case,
// ".BAT" implied). A DOS path is found through the DOS view.
enum class BatchArg { Found, Missing, Denied };
BatchArg FindBatchArgument(std::string_view arg, std::string& host_path);

// A text as one single-quoted word of /bin/sh.
std::string ShellQuote(std::string_view s);
// The command line handed to /bin/sh -c: the quoted program and the rest of
// the line as written.
std::string ShellCommand(const std::string& host_path, std::string_view rest);

// The command line of a program line, from the found program (none: the
// line is the shell's own and the rest is all of it) and the rest
// of the line (code page 437 characters, put in the locale's encoding):
// the rest as written, except that the first word after each bar that
// /bin/sh takes as a pipe (not one in quotes, after a backslash or in a
// comment; not "||" or ">|", which are no pipes) is looked up as FindProgram
// does and put in as the quoted host path of the program found. False when
// such a word names no program (or a batch file); `command` is then
// untouched.
bool ProgramCommand(const std::string& host_path, std::string_view rest, const std::string& path_env,
                    const std::string* host_cwd, std::string& command);

// Whether a first word is the shell's own, which names no program and the
// shell runs itself: a reserved word ("if", "for", "{", "!"...), a builtin
// that is no program ("trap", "export", "set", "read", "exec"...), a
// variable assignment ("LANG=C"), or the start of a subshell ("(").
// Spelled as the shell spells them: in small letters.
bool IsShellWord(std::string_view word);

// Whether the rest of a program line leaves the shell one command to run:
// no ";", "&", "|", "(" or ")" outside quotes and comments. The shell then
// runs it by exec, so that the program itself is zebcmd's child, whose
// signals and stops zebcmd waits for.
bool RunsOneCommand(std::string_view rest);

}  // namespace zebcmd
