// Starting a program: the command line through /bin/sh -c, in a directory,
// on the terminal as zebcmd has it, waited for.
#pragma once
#include <string>

namespace zebcmd {

struct ProgramEnd {
  int status = 0;  // the exit code, or 128 + the signal that ended it
  // Ended by a signal, as the process's status or the shell's 128 + signal
  // says; by SIGINT or SIGQUIT (Ctrl+C, Ctrl+\).
  bool killed = false;
  bool interrupted = false;
  // The terminal hung up while it ran: every process it left was ended.
  bool hung_up = false;
};

// Runs `command` with /bin/sh -c in host_dir (the process's own working
// directory when it is empty) and waits for it. When the terminal hangs up
// meanwhile (SIGHUP, or its end seen on stdin), every process the program
// left (zebcmd's descendants and the rest of its process group) gets SIGHUP
// and SIGCONT, and SIGKILL 2 s later; the wait ends when none is left. The child gets the default
// actions of all signals and an unblocked signal mask. With `input`, its
// standard input is a pipe that gets those bytes (and then its end; a
// program that stops reading early ends the writing).
ProgramEnd RunCommandLine(const std::string& command, const std::string& host_dir,
                          const std::string* input = nullptr);

}  // namespace zebcmd
