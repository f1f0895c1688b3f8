/*
 * Lists host directories, reads file stamps, and cuts and joins paths purely as text, without
 * asking the file system. SameHostStamp compares a kept stamp with a fresh one, while StampSettled
 * looks at a single stamp and judges its times against the moment it was read.
 */
#include "platform/hostpath.h"

#include <dirent.h>
#include <sys/stat.h>
#include <time.h>

#include <algorithm>
#include <cerrno>

int ListHostDirectory(const std::string& dir, std::vector<std::string>& names, bool with_dot_names) {
  names.clear();
  DIR* d = opendir(dir.c_str());
  if (!d) return errno;
  while (dirent* e = readdir(d)) {
    std::string_view n = e->d_name;
    if (n == "." || n == "..") continue;
    if (n[0] == '.' && !with_dot_names) continue;
    names.emplace_back(n);
  }
  closedir(d);
  // readdir promises no order, so the sort makes the listing repeatable.
  std::sort(names.begin(), names.end());
  return 0;
}

std::vector<std::string_view> SplitPath(std::string_view path, std::string_view separators) {
  std::vector<std::string_view> pieces;
  size_t p = 0;
  while (p < path.size()) {
    size_t q = path.find_first_of(separators, p);
    if (q == std::string_view::npos) q = path.size();
    // For "a//b" p goes 0, 2, 3, and the empty piece at 2 is skipped.
    if (q > p) pieces.push_back(path.substr(p, q - p));
    p = q + 1;
  }
  return pieces;
}

std::string JoinHostPath(std::string_view dir, std::string_view name) {
  std::string r(dir);
  if (r.empty() || r.back() != '/') r += '/';
  r += name;
  return r;
}

std::string HostDirName(std::string_view path) {
  size_t slash = path.rfind('/');
  if (slash == std::string_view::npos) return ".";
  // Cutting at a leading slash would leave an empty string instead of the root.
  if (slash == 0) return "/";
  return std::string(path.substr(0, slash));
}

namespace {

int64_t Nanos(const timespec& t) { return static_cast<int64_t>(t.tv_sec) * 1000000000 + t.tv_nsec; }

void StampFrom(const struct stat& st, int64_t read_at, HostStamp& stamp) {
  stamp.dev = st.st_dev;
  stamp.ino = st.st_ino;
  stamp.size = st.st_size;
  stamp.mtime_ns = Nanos(st.st_mtim);
  stamp.ctime_ns = Nanos(st.st_ctim);
  stamp.whole_seconds = st.st_mtim.tv_nsec == 0 && st.st_ctim.tv_nsec == 0;
  stamp.directory = S_ISDIR(st.st_mode);
  stamp.read_at_ns = read_at;
}

int64_t RealNow() {
  timespec now{};
  clock_gettime(CLOCK_REALTIME, &now);
  return Nanos(now);
}

}  // namespace

bool ReadHostStamp(const std::string& path, HostStamp& stamp) {
  // The clock is read before stat, so a delay between the two can only make the file look younger,
  // which errs towards not settled.
  int64_t now = RealNow();
  struct stat st;
  if (stat(path.c_str(), &st) != 0) return false;
  StampFrom(st, now, stamp);
  return true;
}

bool ReadHostStamp(int fd, HostStamp& stamp) {
  int64_t now = RealNow();
  struct stat st;
  if (fstat(fd, &st) != 0) return false;
  StampFrom(st, now, stamp);
  return true;
}

bool SameHostStamp(const HostStamp& a, const HostStamp& b) {
  return a.dev == b.dev && a.ino == b.ino && a.size == b.size && a.mtime_ns == b.mtime_ns &&
         a.ctime_ns == b.ctime_ns && a.directory == b.directory;
}

bool StampSettled(const HostStamp& stamp) {
  int64_t span = stamp.whole_seconds ? int64_t{3000000000} : int64_t{100000000};
  // The later time counts, because mtime can be set back while ctime still moves. With whole
  // seconds, a change at 10 s read at 12.5 s is 2.5 s old, short of the 3 s span; with fractions
  // 0.1 s is enough.
  return stamp.read_at_ns - std::max(stamp.mtime_ns, stamp.ctime_ns) >= span;
}
