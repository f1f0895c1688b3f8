// The processes of the machine as /proc shows them: what the programs that
// start others (the interpreter, the start program) need to find what a
// program left behind when the terminal hangs up.
#pragma once
#include <sys/types.h>

#include <map>

// One line of /proc/PID/stat: the state letter, the parent, the process
// group and the session.
struct ProcInfo {
  char state = 0;
  pid_t ppid = 0;
  pid_t pgrp = 0;
  pid_t sid = 0;
  // A process that has ended and holds nothing but its exit status.
  bool Ended() const { return state == 'Z' || state == 'X'; }
  bool Stopped() const { return state == 'T' || state == 't'; }
};

// False when the process is gone or its line cannot be read.
bool ReadProcInfo(pid_t pid, ProcInfo& info);

// Every process that could be read, by pid.
std::map<pid_t, ProcInfo> ReadProcTable();
