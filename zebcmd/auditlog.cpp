/*
 * Turns the record of a command into one line of quoted fields and sends it to syslog or a file.
 * OpenAuditLog picks the target from the environment and keeps it in the shared AuditLog; until it
 * runs, WriteAudit drops records and reports success. FillAuditOrigin sets just the time, user,
 * terminal and client, so the caller supplies the other fields before WriteAudit formats the
 * record.
 */
#include "zebcmd/auditlog.h"

#include <fcntl.h>
#include <pwd.h>
#include <syslog.h>
#include <time.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>

#include "platform/posixio.h"
#include "platform/session.h"

namespace zebcmd {

AuditLogState AuditLog;

namespace {

bool NeedsQuotes(const std::string& v) {
  if (v.empty()) return true;
  for (char ch : v) {
    // Unsigned, so that bytes from 0x80 up, as in UTF-8 text, do not compare as below the blank.
    const unsigned char c = static_cast<unsigned char>(ch);
    if (c <= ' ' || c == 0x7F || c == '"' || c == '\\' || c == '=') return true;
  }
  return false;
}

std::string Duration(long long ms) {
  char buf[32];
  // The padding keeps the fraction right: 12 ms gives 0.012, not 0.12.
  std::snprintf(buf, sizeof buf, "%lld.%03lld", ms / 1000, ms % 1000);
  return buf;
}

}  // namespace

std::string AuditValue(const std::string& v) {
  if (!NeedsQuotes(v)) return v;
  std::string out = "\"";
  for (char ch : v) {
    const unsigned char c = static_cast<unsigned char>(ch);
    if (c == '"' || c == '\\') {
      out += '\\';
      out += ch;
    } else if (c < ' ' || c == 0x7F) {
      char hex[8];
      // A line feed becomes \x0A, so a value cannot split its record into two lines.
      std::snprintf(hex, sizeof hex, "\\x%02X", c);
      out += hex;
    } else {
      out += ch;
    }
  }
  return out + "\"";
}

std::string AuditLine(const AuditRecord& r) {
  return "time=" + AuditValue(r.time) + " user=" + AuditValue(r.user) + " tty=" + AuditValue(r.terminal) +
         " client=" + AuditValue(r.client) + " topic=" + AuditValue(r.topic) +
         " command=" + AuditValue(r.command) + " dir=" + AuditValue(r.dir) +
         " status=" + std::to_string(r.status) + " duration=" + Duration(r.duration_ms);
}

void OpenAuditLog() {
  AuditLog = {};
  const char* v = std::getenv(kSessionLogVar);
  if (!v || !*v || std::string(v) == "off") return;
  if (std::string(v) == "syslog") {
    AuditLog.target = AuditTarget::Syslog;
    return;
  }
  AuditLog.target = AuditTarget::File;
  AuditLog.path = v;
}

bool WriteAudit(const AuditRecord& r) {
  switch (AuditLog.target) {
    case AuditTarget::Off:
      return true;
    case AuditTarget::Syslog:
      openlog("zebrant", LOG_PID, LOG_AUTHPRIV);
      // The line goes through "%s" because a command may hold percent signs. syslog returns no
      // result, so a failure here stays unseen.
      syslog(LOG_INFO, "%s", AuditLine(r).c_str());
      closelog();
      return true;
    case AuditTarget::File: {
      const int fd = open(AuditLog.path.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0600);
      if (fd < 0) return false;
      const std::string line = AuditLine(r) + "\n";
      const bool ok = WriteAll(fd, line.data(), line.size()) == 0;
      // close comes first in the test, so the descriptor is released even after a failed write.
      return close(fd) == 0 && ok;
    }
  }
  return true;
}

void FillAuditOrigin(AuditRecord& r) {
  const time_t now = time(nullptr);
  tm local{};
  char buf[64] = "";
  if (localtime_r(&now, &local)) strftime(buf, sizeof buf, "%Y-%m-%dT%H:%M:%S%z", &local);
  r.time = buf;
  if (const passwd* pw = getpwuid(getuid()); pw && pw->pw_name) {
    r.user = pw->pw_name;
  } else {
    // A user id without a passwd entry is logged as its number.
    r.user = std::to_string(getuid());
  }
  const char* tty = isatty(STDIN_FILENO) ? ttyname(STDIN_FILENO) : nullptr;
  r.terminal = tty ? tty : "";
  const char* ssh = std::getenv("SSH_CONNECTION");
  std::string client = ssh ? ssh : "";
  // Without a blank, find gives npos and substr keeps the whole string.
  r.client = client.substr(0, client.find(' '));
}

}  // namespace zebcmd
