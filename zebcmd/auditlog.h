// The audit log of a session: one line for each program line that zebcmd
// runs (the launcher's own line is none), when ZEB_LOG (platform/session.h)
// asks for one.
//
// - "syslog": through syslog(3), ident "zebrant", facility authpriv, level
//   info. A path: the line is appended to that file (made with mode 0600),
//   opened for each line, so that the file may be rotated meanwhile.
//   Unset, empty or "off": nothing is written.
// - A line is key=value fields, separated by one blank, always in this
//   order:
//     time=2026-12-26T09:15:02+0100 user=ann tty=/dev/pts/3
//     client=192.0.2.7 topic="Shell and misc" command="uname -a"
//     dir=/home/ann status=0 duration=0.012
//   time is local time with its offset from UTC; client is the first field
//   of SSH_CONNECTION (empty without one); topic the launcher's pick
//   (empty when there is none); command the line as written (in the
//   locale's encoding); dir the host directory it ran in; status the exit
//   code (128 + the signal for a program a signal ended); duration in
//   seconds. A value that is empty or holds a blank, '"', '\', '=' or a
//   control character is put in double quotes, with '"' and '\' escaped by
//   a '\' and control characters written as \xHH; so each line reads back
//   field by field, and grep finds "user=ann " or "status=1 " as written.
#pragma once
#include <string>

namespace zebcmd {

struct AuditRecord {
  std::string time;      // as above
  std::string user;
  std::string terminal;  // the terminal's device path; empty without one
  std::string client;
  std::string topic;
  std::string command;
  std::string dir;
  int status = 0;
  long long duration_ms = 0;
};

// The line of a record, without its line end.
std::string AuditLine(const AuditRecord& r);

// One value as the line writes it.
std::string AuditValue(const std::string& v);

enum class AuditTarget { Off, Syslog, File };

struct AuditLogState {
  AuditTarget target = AuditTarget::Off;
  std::string path;  // File: where the lines go
};
extern AuditLogState AuditLog;

// Reads ZEB_LOG.
void OpenAuditLog();
// Writes the line of a record where the log goes; false when it could not
// be written (nothing to write counts as written).
bool WriteAudit(const AuditRecord& r);

// The record's fields that come from the process and the moment: the time
// now, the user, the terminal of stdin, the SSH client.
void FillAuditOrigin(AuditRecord& r);

}  // namespace zebcmd
