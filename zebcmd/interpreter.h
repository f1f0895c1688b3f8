// zebcmd, the command interpreter: runs a batch file one line at a time, as
// the DOS command interpreter does, and starts the programs its lines name.
//
// - Before each line the file is opened again and read at the saved byte
//   offset, so a program may rewrite the batch file: what counts is what
//   stands at the offset then.
// - The internal commands are ECHO, GOTO, CLS, "X:", CD/CHDIR, PAUSE, REM,
//   TYPE and EXIT (which ends the batch and zebcmd). They never pass
//   through a shell: their arguments are only text and paths.
// - Lines are taken as written: no %1 or %NAME% substitution.
// - Any other line is a shell line: /bin/sh -c runs it, with its ";", "&&",
//   "||", quotes, $VAR, globs, pipes, redirection and "~". Its first word
//   must name a program (lookup.h), and reaches the shell as the quoted host
//   path of what was found; the rest goes as written. The program learns which batch file runs
//   and where reading goes on (batchlink.h); one that ends with
//   kExitEndBatch ends the batch. A program ended by Ctrl+C or Ctrl+\ leads
//   to "Terminate batch job (Y/N)?".
// - A command after a bar of a program line ("PROG|MORE") is found as a
//   first word is, and reaches the shell as its quoted host path; one that
//   names no program gives "Bad command or file name" and the line does not
//   run.
// - The launcher's line (a first word that names kLauncherName) ends the
//   batch with a message when the launcher cannot be found or started, or
//   a signal other than Ctrl+C's or Ctrl+\'s ends it: what follows its line
//   may have been left by an earlier run.
// - In a session of the start program (platform/session.h): locked down,
//   Ctrl+C ends only the running program (console.h); with an idle limit,
//   PAUSE and the terminate question end the batch after no input for that
//   long; with an audit log, each program line but the launcher's is a line
//   of it (auditlog.h), with the topic the launcher noted.
#pragma once
#include <string>

namespace zebcmd {

// Runs the batch file (a host path) to its end on the process's terminal
// (stdin/stdout). Returns the exit code: 0 when the batch ended.
int RunBatch(const std::string& host_path);

}  // namespace zebcmd
