// Host paths and directories, written once: listing a directory, cutting a
// path into its components, joining and taking the directory of a path, and
// the stamp that says whether a kept listing may still be trusted.
#pragma once
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

// The names in a host directory in byte order, without "." and "..", and
// without the other names starting with "." unless with_dot_names is set.
// Returns 0, or the errno of opening the directory (names is then empty).
int ListHostDirectory(const std::string& dir, std::vector<std::string>& names, bool with_dot_names = false);

// The non-empty pieces of a path between any of the separators:
// SplitPath("/usr//bin/", "/") gives "usr", "bin"; SplitPath("C:\\X\\Y", "\\/")
// gives "C:", "X", "Y". The pieces point into path.
std::vector<std::string_view> SplitPath(std::string_view path, std::string_view separators);

// dir and name with one "/" between them ("/" + "x" is "/x").
std::string JoinHostPath(std::string_view dir, std::string_view name);

// The directory part of a host path: "/a/b" gives "/a", "/a" gives "/",
// "b" gives ".".
std::string HostDirName(std::string_view path);

// What a kept copy of a host file or directory (a listing, a decision about
// its bytes) is checked against: its identity, size and times, and when the
// stamp was read. Read the stamp before the contents, so that a change made
// while they are read shows in the next stamp.
struct HostStamp {
  uint64_t dev = 0;
  uint64_t ino = 0;
  int64_t size = 0;
  int64_t mtime_ns = 0;  // modification and status change times
  int64_t ctime_ns = 0;
  bool whole_seconds = false;  // both times without fractions: a coarse file system
  bool directory = false;
  int64_t read_at_ns = 0;  // the real-time clock as the stamp was read
};

// The stamp of a host path (links followed) or of an open file; false when
// it cannot be read.
bool ReadHostStamp(const std::string& path, HostStamp& stamp);
bool ReadHostStamp(int fd, HostStamp& stamp);
// Whether two stamps show the same unchanged file (the read times aside).
bool SameHostStamp(const HostStamp& a, const HostStamp& b);
// The one rule for keeping what was read under a stamp: it may be trusted
// while the stamp stays the same only if any later change is bound to move
// the stamp. File systems stamp a change by a clock that may lag a tick
// behind, and some keep whole seconds (two, on FAT): a file changed within
// that span of the read could change again and keep its times. A time ahead
// of the read is never settled. What is not settled is used once, not kept.
bool StampSettled(const HostStamp& stamp);
