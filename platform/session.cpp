/*
 * Gives programs their view of a session, read from the environment at each call; only the armed
 * flag of the idle logout is kept in memory. Host paths become DOS paths piece by piece and are
 * checked by translating them back. The launcher's pick travels through a file in the session
 * directory, which one function writes and another reads and removes.
 */
#include "platform/session.h"

#include <limits.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>

#include "platform/batchlink.h"
#include "platform/dos.h"
#include "platform/hostpath.h"

namespace {
struct SessionState {
  bool idle_armed = false;
};
SessionState Session;

// A variable set to empty text counts as unset.
const char* Env(const char* name) {
  const char* v = std::getenv(name);
  return v && *v ? v : nullptr;
}

// Compares device and inode, so different spellings of one file match; false when either stat()
// fails.
bool SameFile(const std::string& a, const std::string& b) {
  struct stat sa, sb;
  return stat(a.c_str(), &sa) == 0 && stat(b.c_str(), &sb) == 0 && sa.st_dev == sb.st_dev &&
         sa.st_ino == sb.st_ino;
}

std::string PickFile() {
  std::string dir = SessionDir();
  return dir.empty() ? std::string() : dir + "/pick";
}
}  // namespace

std::string SessionDir() {
  const char* v = Env(kSessionDirVar);
  return v ? std::string(v) : std::string();
}

// Drive C: is the host's root, so every host path has a DOS path from C:\.
bool DosPathOfHost(const std::string& host_path, std::string& dos_path) {
  char real[PATH_MAX];
  // Links are resolved first, and a path that does not exist fails here.
  if (!realpath(host_path.c_str(), real)) return false;
  std::string dos = "C:", parent = "/";
  for (std::string_view piece : SplitPath(real, "/")) {
    const std::string name(piece);
    if (name.front() == '.') return false;  // not in the DOS view
    dos += "\\" + DosNameOf(parent, name);
    parent = JoinHostPath(parent, name);
  }
  // The host's root has no pieces, and its DOS path needs the backslash.
  if (dos == "C:") dos = "C:\\";
  std::string back;
  if (DosToHost(dos, back) != 0 || !SameFile(back, real)) return false;
  dos_path = dos;
  return true;
}

std::string SessionBatchFile() {
  const std::string dir = SessionDir();
  std::string host, dos;
  uint64_t offset = 0;
  if (dir.empty() || !RunningBatch(host, offset)) return {};
  if (!SameFile(HostDirName(host), dir) || !DosPathOfHost(host, dos)) return {};
  return dos;
}

bool SessionLocked() {
  const char* v = Env(kSessionLockedVar);
  return v && std::string(v) == "1";
}

int SessionIdleSeconds() {
  const char* v = Env(kSessionIdleVar);
  if (!v) return 0;
  long n = 0;
  for (const char* p = v; *p; ++p) {
    if (*p < '0' || *p > '9') return 0;
    n = n * 10 + (*p - '0');
    // Too large a number means no limit: "1000000000" is taken, "1000000001" gives 0.
    if (n > 1000000000L) return 0;
  }
  return static_cast<int>(n);
}

void ArmIdleLogout() { Session.idle_armed = SessionIdleSeconds() > 0; }
bool IdleLogoutArmed() { return Session.idle_armed; }

// Written to a temporary file and renamed, so the interpreter never reads
// half a note.
void SessionNotePick(const std::string& topic) {
  const std::string file = PickFile();
  if (file.empty()) return;
  const std::string tmp = file + ".tmp";
  FILE* f = std::fopen(tmp.c_str(), "w");
  if (!f) return;
  bool ok = std::fputs(topic.c_str(), f) >= 0;
  // fclose() stands first so that it runs even after a failed write; it also reports buffered text
  // that could not be written.
  ok = std::fclose(f) == 0 && ok;
  if (!ok || std::rename(tmp.c_str(), file.c_str()) != 0) unlink(tmp.c_str());
}

std::string SessionTakePick() {
  const std::string file = PickFile();
  if (file.empty()) return {};
  FILE* f = std::fopen(file.c_str(), "r");
  if (!f) return {};
  std::string topic;
  char buf[256];
  size_t n;
  while ((n = std::fread(buf, 1, sizeof buf, f)) > 0 && topic.size() < 4096) topic.append(buf, n);
  std::fclose(f);
  unlink(file.c_str());
  return topic;
}
