// The DOS run time's name helpers: splitting a name into directory, base and
// extension (directory up to the last "\" or ":", base up to the first "."),
// and expanding a name to a full DOS path.
#include <algorithm>

#include "platform/ascii.h"
#include "platform/dos.h"
#include "platform/dosdrives.h"
#include "platform/hostpath.h"

void FSplit(std::string_view path, std::string& dir, std::string& name, std::string& ext) {
  size_t cut = path.find_last_of("\\:");
  size_t start = cut == std::string_view::npos ? 0 : cut + 1;
  dir = std::string(path.substr(0, start));
  std::string_view rest = path.substr(start);
  size_t dot = rest.find('.');
  // The run time's name and extension hold 8 and 4 characters.
  name = std::string(rest.substr(0, std::min<size_t>(dot, 8)));
  ext = dot == std::string_view::npos ? std::string() : std::string(rest.substr(dot, 4));
}

std::string FExpand(std::string_view path) {
  std::string p = AsciiUpper(path);
  for (char& c : p)
    if (c == '/') c = '\\';
  int drive = CurrentDriveIndex();
  std::string_view rest = p;
  if (p.size() >= 2 && p[1] == ':' && p[0] >= 'A' && p[0] <= 'Z') {
    drive = p[0] - 'A';
    rest = std::string_view(p).substr(2);
  }
  std::vector<std::string> comps;
  std::string cur;
  if (rest.empty() || rest[0] != '\\') {
    GetDir(drive + 1, cur);
    for (std::string_view c : SplitPath(std::string_view(cur).substr(3), "\\")) comps.emplace_back(c);
  }
  for (std::string_view t : SplitPath(rest, "\\")) {
    if (t == "..") {
      if (!comps.empty()) comps.pop_back();
    } else if (t != ".") {
      comps.emplace_back(t);
    }
  }
  std::string r = std::string(1, static_cast<char>('A' + drive)) + ":\\";
  for (size_t i = 0; i < comps.size(); ++i) {
    if (i) r += '\\';
    r += comps[i];
  }
  bool trailing = rest.empty() || rest.back() == '\\';
  if (trailing && !comps.empty()) r += '\\';
  return r;
}
