/*
 * Reads process facts from /proc: one function parses a single stat line, the other calls it for
 * each entry with a numeric name. The table is no snapshot of one moment, as processes may start
 * or end during the walk.
 */
#include "platform/proctable.h"

#include <dirent.h>
#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

bool ReadProcInfo(pid_t pid, ProcInfo& info) {
  char path[64];
  std::snprintf(path, sizeof path, "/proc/%d/stat", static_cast<int>(pid));
  const int fd = open(path, O_RDONLY | O_CLOEXEC);
  if (fd < 0) return false;
  char buf[1024];
  const ssize_t n = read(fd, buf, sizeof buf - 1);
  close(fd);
  if (n <= 0) return false;
  buf[n] = '\0';
  // pid (name) state ppid pgrp session ...; the name may hold blanks and
  // brackets, so the fields are read after its last ")".
  const char* name_end = std::strrchr(buf, ')');
  if (!name_end) return false;
  char state = 0;
  long ppid = 0, pgrp = 0, sid = 0;
  // For "7 (a) b) S 1 7 7" the text after the last ")" gives state S, parent 1, group 7 and
  // session 7.
  if (std::sscanf(name_end + 1, " %c %ld %ld %ld", &state, &ppid, &pgrp, &sid) != 4) return false;
  // Set only after all four fields are parsed: a failure leaves info untouched.
  info.state = state;
  info.ppid = static_cast<pid_t>(ppid);
  info.pgrp = static_cast<pid_t>(pgrp);
  info.sid = static_cast<pid_t>(sid);
  return true;
}

std::map<pid_t, ProcInfo> ReadProcTable() {
  std::map<pid_t, ProcInfo> all;
  DIR* d = opendir("/proc");
  if (!d) return all;
  while (dirent* e = readdir(d)) {
    char* end = nullptr;
    const long pid = std::strtol(e->d_name, &end, 10);
    ProcInfo info;
    if (pid > 0 && end && *end == '\0' && ReadProcInfo(static_cast<pid_t>(pid), info))
      all[static_cast<pid_t>(pid)] = info;
  }
  closedir(d);
  return all;
}
