#include "zebcmd/lookup.h"

#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <vector>

#include "platform/ascii.h"
#include "platform/dos.h"

namespace zebcmd {
namespace {

bool EqualNoCase(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i)
    if (AsciiUpper(a[i]) != AsciiUpper(b[i])) return false;
  return true;
}

}  // namespace

bool IsCommandName(std::string_view word) {
  if (word.empty()) return false;
  for (size_t i = 0; i < word.size(); ++i) {
    unsigned char c = static_cast<unsigned char>(word[i]);
    if (c < 0x20 || c == 0x7F) return false;
    if (std::string_view(" \"'`*?/<>|+=;,[]").find(char(c)) != std::string_view::npos)
      return false;
    if (c == ':' && i != 1) return false;
  }
  return true;
}

Found FindInHostDir(const std::string& host_dir, std::string_view name, bool dos_names,
                    std::string& host_path) {
  std::string upper = AsciiUpper(name);
  std::vector<std::string> candidates;
  size_t dot = upper.rfind('.');
  if (dot == std::string::npos) {
    candidates = {upper, upper + ".BAT", upper + ".COM", upper + ".EXE"};
  } else {
    candidates = {upper};
    std::string ext = upper.substr(dot);
    if ((ext == ".COM" || ext == ".EXE") && dot > 0) candidates.push_back(upper.substr(0, dot));
  }

  std::vector<std::string> entries;
  DIR* d = opendir(host_dir.c_str());
  if (!d) return Found::None;
  while (dirent* e = readdir(d)) {
    if (e->d_name[0] == '.') continue;
    entries.emplace_back(e->d_name);
  }
  closedir(d);
  std::sort(entries.begin(), entries.end());

  std::string dir = host_dir;
  if (dir.empty() || dir.back() != '/') dir += '/';
  for (const std::string& cand : candidates) {
    bool batch = cand.size() > 4 && cand.compare(cand.size() - 4, 4, ".BAT") == 0;
    std::vector<std::string> matches;
    for (const std::string& e : entries)
      if (e == std::string_view(name)) matches.push_back(e);  // the exact spelling first
    for (const std::string& e : entries)
      if (e != std::string_view(name) && EqualNoCase(e, cand)) matches.push_back(e);
    if (dos_names && cand.find('~') != std::string::npos)
      for (const std::string& e : entries)
        if (!EqualNoCase(e, cand) && DosNameOf(host_dir, e) == cand) matches.push_back(e);
    for (const std::string& m : matches) {
      std::string full = dir + m;
      struct stat st;
      if (stat(full.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) continue;
      if (access(full.c_str(), batch ? R_OK : X_OK) != 0) continue;
      host_path = full;
      return batch ? Found::Batch : Found::Program;
    }
  }
  return Found::None;
}

Found FindProgram(std::string_view word, const std::string& path_env, std::string& host_path) {
  if (!IsCommandName(word)) return Found::None;
  size_t cut = word.find_last_of("\\:");
  if (cut != std::string_view::npos) {
    std::string_view name = word.substr(cut + 1);
    if (name.empty()) return Found::None;
    std::string dir(word.substr(0, cut + 1));
    // "C:\X\" names the directory "C:\X"; "\" and "C:\" are roots.
    if (dir.size() > 1 && dir.back() == '\\' && !(dir.size() == 3 && dir[1] == ':'))
      dir.pop_back();
    std::string host_dir;
    if (DosToHost(dir, host_dir) != 0) return Found::None;
    return FindInHostDir(host_dir, name, true, host_path);
  }
  std::string cur, host_dir;
  GetDir(0, cur);
  if (DosToHost(cur, host_dir) == 0) {
    Found f = FindInHostDir(host_dir, word, true, host_path);
    if (f != Found::None) return f;
  }
  size_t start = 0;
  while (start <= path_env.size()) {
    size_t end = path_env.find(':', start);
    if (end == std::string::npos) end = path_env.size();
    std::string entry = path_env.substr(start, end - start);
    start = end + 1;
    if (entry.empty() || entry.front() != '/') continue;  // only absolute entries
    Found f = FindInHostDir(entry, word, false, host_path);
    if (f != Found::None) return f;
  }
  return Found::None;
}

std::string ShellQuote(std::string_view s) {
  std::string r = "'";
  for (char c : s) {
    if (c == '\'')
      r += "'\\''";
    else
      r += c;
  }
  r += '\'';
  return r;
}

std::string ShellCommand(const std::string& host_path, std::string_view rest) {
  return ShellQuote(host_path) + std::string(rest);
}

}  // namespace zebcmd
