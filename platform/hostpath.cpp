#include "platform/hostpath.h"

#include <dirent.h>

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
  std::sort(names.begin(), names.end());
  return 0;
}

std::vector<std::string_view> SplitPath(std::string_view path, std::string_view separators) {
  std::vector<std::string_view> pieces;
  size_t p = 0;
  while (p < path.size()) {
    size_t q = path.find_first_of(separators, p);
    if (q == std::string_view::npos) q = path.size();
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
  if (slash == 0) return "/";
  return std::string(path.substr(0, slash));
}
