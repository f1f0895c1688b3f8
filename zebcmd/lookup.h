// Finding the program a batch line names, and the shell command that starts
// it.
//
// A first word must be a DOS name, optionally with a DOS path ("C:\TOOLS\X",
// "..\X"), which is then looked up only in that directory. A word holding
// "/", quotes, wildcards or "+ = ; , [ ]" names no program. Only absolute
// PATH entries are searched.
#pragma once
#include <string>
#include <string_view>

namespace zebcmd {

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

}  // namespace zebcmd
