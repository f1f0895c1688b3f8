// Files for tests: temporary directories, whole files read and written as
// bytes, and lines joined and split at CR LF.
#pragma once
#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <string_view>
#include <vector>

namespace zebtest {

// A new directory under /tmp, by its real path ("" when none could be made).
inline std::string MakeTempDir(const char* prefix) {
  std::string tmpl = std::string("/tmp/") + prefix + "-XXXXXX";
  if (!mkdtemp(tmpl.data())) {
    ADD_FAILURE() << "cannot make a directory " << tmpl;
    return {};
  }
  return std::filesystem::canonical(tmpl).string();
}

// Removes a directory and everything in it, also what a test made read-only
// or unlistable.
inline void RemoveTree(const std::string& dir) {
  if (dir.empty()) return;
  namespace fs = std::filesystem;
  std::error_code ec;
  fs::permissions(dir, fs::perms::owner_all, fs::perm_options::add, ec);
  for (auto it = fs::recursive_directory_iterator(dir, ec); !ec && it != fs::end(it);
       it.increment(ec))
    fs::permissions(it->path(), fs::perms::owner_all, fs::perm_options::add, ec);
  fs::remove_all(dir, ec);
}

// A temporary directory for as long as it lives.
class TempDir {
 public:
  explicit TempDir(const char* prefix = "zebtest") : path_(MakeTempDir(prefix)) {}
  ~TempDir() { RemoveTree(path_); }
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;
  const std::string& path() const { return path_; }
  std::string operator/(const std::string& name) const { return path_ + "/" + name; }
  // Writes bytes as the file name in the directory, with the permissions
  // mode; returns its path.
  std::string Write(const std::string& name, std::string_view bytes, mode_t mode = 0644) const;

 private:
  std::string path_;
};

// Writes bytes as the whole file (made or replaced). A failure is not
// reported: a test may fill a disk on purpose and check the file it leaves.
inline void WriteFile(const std::string& path, std::string_view bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

// The same, and then the file's permissions set to mode.
inline void WriteFile(const std::string& path, std::string_view bytes, mode_t mode) {
  WriteFile(path, bytes);
  chmod(path.c_str(), mode);
}

inline std::string TempDir::Write(const std::string& name, std::string_view bytes,
                                  mode_t mode) const {
  const std::string p = *this / name;
  WriteFile(p, bytes, mode);
  return p;
}

// The whole file's bytes ("" when it cannot be read).
inline std::string ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// The lines, each ended by CR LF.
inline std::string CrLf(const std::vector<std::string>& lines) {
  std::string s;
  for (const std::string& l : lines) s += l + "\r\n";
  return s;
}

// The lines of a text whose lines end in CR LF; what follows the last CR LF
// is a last line when it is not empty.
inline std::vector<std::string> SplitCrLf(std::string_view bytes) {
  std::vector<std::string> lines;
  size_t at = 0;
  while (at < bytes.size()) {
    const size_t end = bytes.find("\r\n", at);
    if (end == std::string_view::npos) {
      lines.emplace_back(bytes.substr(at));
      break;
    }
    lines.emplace_back(bytes.substr(at, end - at));
    at = end + 2;
  }
  return lines;
}

}  // namespace zebtest
