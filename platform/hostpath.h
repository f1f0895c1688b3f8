// Host paths and directories, written once: listing a directory, cutting a
// path into its components, joining and taking the directory of a path.
#pragma once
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
