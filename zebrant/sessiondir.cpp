/*
 * Makes a session's directory, fills it with a copy of the home's batch file, and later takes the
 * whole tree away. No state is kept between calls: the path that MakeSessionDir gives is what the
 * caller hands to CopyHomeBatch and at the end to RemoveSessionDir. A failed copy leaves the
 * directory in place, so the caller must remove it then too. The error texts count only when a
 * function gives false.
 */
#include "zebrant/sessiondir.h"

#include <dirent.h>
#include <fcntl.h>
#include <limits.h>
#include <stdlib.h>
#include <strings.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <string>
#include <vector>

#include "platform/hostpath.h"
#include "platform/posixio.h"
#include "platform/session.h"

namespace zebrant {
namespace {

// mkdtemp's template: two letters and six random ones, an 8.3 name.
constexpr const char* kDirTemplate = "zbXXXXXX";
// A fresh name whose DOS name clashes with another one's (the same letters
// in other cases) is given up and another one made, this many times.
constexpr int kMakeTries = 8;

std::string Errno() { return std::strerror(errno); }

bool MakeFreshDir(const std::string& base, std::string& dir, std::string& error) {
  for (int i = 0; i < kMakeTries; ++i) {
    std::string tmpl = JoinHostPath(base, kDirTemplate);
    // mkdtemp writes the chosen name into tmpl itself. Its failure ends the loop at once; only a
    // name without a usable DOS path is worth another try.
    if (!mkdtemp(tmpl.data())) {
      error = "cannot make a session directory in " + base + ": " + Errno();
      return false;
    }
    char real[PATH_MAX];
    std::string dos;
    if (realpath(tmpl.c_str(), real) && DosPathOfHost(real, dos)) {
      dir = real;
      return true;
    }
    // The rejected directory is still empty, so rmdir is enough. After the last try this message
    // is the one the caller sees.
    rmdir(tmpl.c_str());
    error = "the programs' DOS view cannot reach a directory in " + base;
  }
  return false;
}

// Removes what is in the open directory fd, then closes it.
void RemoveInside(int fd) {
  // From here the stream owns fd: closedir closes it, and fd stays valid for the calls below until
  // then.
  DIR* d = fdopendir(fd);
  if (!d) {
    close(fd);
    return;
  }
  // The names are collected first, because removing entries during readdir can make it miss
  // others.
  std::vector<std::string> names;
  while (dirent* e = readdir(d)) {
    if (std::strcmp(e->d_name, ".") != 0 && std::strcmp(e->d_name, "..") != 0) names.push_back(e->d_name);
  }
  for (const std::string& name : names) {
    // unlinkat refuses a directory with EISDIR on Linux, EPERM elsewhere; only then is it entered.
    // A symbolic link is itself unlinked, never its target.
    if (unlinkat(fd, name.c_str(), 0) == 0 || (errno != EISDIR && errno != EPERM)) continue;
    const int sub = openat(fd, name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (sub < 0) continue;
    RemoveInside(sub);
    unlinkat(fd, name.c_str(), AT_REMOVEDIR);
  }
  closedir(d);
}

}  // namespace

bool UsableRuntimeDir(const std::string& dir) {
  if (dir.empty() || dir.front() != '/') return false;
  struct stat st;
  if (stat(dir.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) return false;
  // 022 is the write bit of group and others: 0755 passes, 0775 leaves 020 and fails.
  if (st.st_uid != geteuid() || (st.st_mode & 022) != 0) return false;
  return access(dir.c_str(), W_OK | X_OK) == 0;
}

bool MakeSessionDir(const std::string& runtime_dir, const std::string& tmp_dir, std::string& dir,
                    std::string& error) {
  // A failure in runtime_dir is not final: the temporary directory is tried next, and error may
  // then hold a stale message beside a true result.
  if (UsableRuntimeDir(runtime_dir) && MakeFreshDir(runtime_dir, dir, error)) return true;
  std::string tmp = tmp_dir;
  struct stat st;
  if (tmp.empty() || tmp.front() != '/' || stat(tmp.c_str(), &st) != 0 || !S_ISDIR(st.st_mode))
    tmp = "/tmp";
  return MakeFreshDir(tmp, dir, error);
}

bool FindHomeBatch(const std::string& home, std::string& path) {
  auto regular = [](const std::string& p) {
    struct stat st;
    return stat(p.c_str(), &st) == 0 && S_ISREG(st.st_mode);
  };
  // The usual spellings come first, so L.BAT wins over l.bat when a home holds both. The listing
  // below catches the rest, such as "L.bAT".
  for (const char* name : {"L.BAT", "L.Bat", "l.bat"}) {
    if (regular(JoinHostPath(home, name))) {
      path = JoinHostPath(home, name);
      return true;
    }
  }
  std::vector<std::string> names;
  if (ListHostDirectory(home, names) != 0) return false;
  for (const std::string& name : names) {
    if (name.size() == 5 && (name[0] == 'l' || name[0] == 'L') && strcasecmp(name.c_str(), "l.bat") == 0 &&
        regular(JoinHostPath(home, name))) {
      path = JoinHostPath(home, name);
      return true;
    }
  }
  return false;
}

bool CopyHomeBatch(const std::string& home_batch, const std::string& dir, std::string& copy,
                   std::string& error) {
  const int in = open(home_batch.c_str(), O_RDONLY | O_CLOEXEC);
  if (in < 0) {
    error = home_batch + ": " + Errno();
    return false;
  }
  const std::string path = JoinHostPath(dir, kSessionBatchName);
  // O_EXCL makes an existing name an error, so nothing already there is overwritten.
  const int out = open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0600);
  if (out < 0) {
    error = path + ": " + Errno();
    close(in);
    return false;
  }
  bool ok = true;
  char buf[8192];
  for (;;) {
    const ssize_t n = read(in, buf, sizeof buf);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) {
      error = home_batch + ": " + Errno();
      ok = false;
    }
    if (n <= 0) break;
    if (const int err = WriteAll(out, buf, static_cast<size_t>(n)); err != 0) {
      error = path + ": " + std::strerror(err);
      ok = false;
      break;
    }
  }
  close(in);
  // Some file systems report a failed write only at close. An earlier error keeps its own message.
  if (close(out) != 0 && ok) {
    error = path + ": " + Errno();
    ok = false;
  }
  if (ok) copy = path;
  return ok;
}

bool RemoveSessionDir(const std::string& dir) {
  if (dir.empty()) return true;
  const int fd = open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
  if (fd >= 0) RemoveInside(fd);
  // This rmdir also gives the verdict on RemoveInside, which passes over its failures: anything
  // left inside makes it fail.
  return rmdir(dir.c_str()) == 0 || errno == ENOENT;
}

}  // namespace zebrant
