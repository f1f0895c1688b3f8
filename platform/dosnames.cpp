// DOS names of host files. A host name that is a valid 8.3 name once
// upper-cased appears as that; any other gets an alias: the upper-cased base
// without invalid characters, cut to leave room for "~n", then "~n", then the
// first three characters of the last extension. n counts the clashing names
// in host name order, so an alias stays the same while the directory does.
#include "platform/dosnames.h"

#include <cstring>
#include <map>
#include <set>

#include "platform/ascii.h"
#include "platform/cp437.h"
#include "platform/dos.h"
#include "platform/hostpath.h"

bool ValidDosChar(char ch) {
  unsigned char c = static_cast<unsigned char>(ch);
  if (c >= 'A' && c <= 'Z') return true;
  if (c >= '0' && c <= '9') return true;
  return c != 0 && std::strchr("!#$%&'()-@^_`{}~", c) != nullptr;
}

bool IsValid83(std::string_view up) {
  if (up.empty() || up == "." || up == "..") return false;
  size_t dot = up.find('.');
  std::string_view base = up.substr(0, dot);
  std::string_view ext = dot == std::string_view::npos ? std::string_view() : up.substr(dot + 1);
  if (base.empty() || base.size() > 8) return false;
  if (dot != std::string_view::npos && (ext.empty() || ext.size() > 3)) return false;
  for (char c : base)
    if (!ValidDosChar(c)) return false;
  for (char c : ext)
    if (!ValidDosChar(c)) return false;
  return true;
}

std::string NormalizeComponent(std::string_view comp) {
  std::string up = AsciiUpper(comp);
  if (up.size() > 1 && up.back() == '.' && up != ".." && up.find('.') == up.size() - 1) up.pop_back();
  return up;
}

std::string NewDosName(std::string_view comp) {
  std::string up = NormalizeComponent(comp);
  if (up.empty() || up == "." || up == "..") return {};
  size_t dot = up.find('.');
  std::string base = up.substr(0, dot);
  std::string ext = dot == std::string::npos ? std::string() : up.substr(dot + 1);
  if (base.empty() || ext.find('.') != std::string::npos) return {};
  for (char c : base)
    if (!ValidDosChar(c)) return {};
  for (char c : ext)
    if (!ValidDosChar(c)) return {};
  base = base.substr(0, 8);
  ext = ext.substr(0, 3);
  return ext.empty() ? base : base + "." + ext;
}

namespace {

std::string CleanForAlias(std::string_view s) {
  std::string r;
  for (char c : s) {
    char u = AsciiUpper(c);
    if (ValidDosChar(u)) r += u;
  }
  return r;
}

// The pieces of a host name's alias: the cleaned base (all before the last
// dot) and the first three cleaned characters of the last extension.
void AliasParts(const std::string& host, std::string& base, std::string& ext) {
  size_t dot = host.rfind('.');
  if (dot == std::string::npos || dot == 0) {
    base = CleanForAlias(host);
    ext.clear();
  } else {
    base = CleanForAlias(std::string_view(host).substr(0, dot));
    ext = CleanForAlias(std::string_view(host).substr(dot + 1)).substr(0, 3);
  }
}

std::string MakeAlias(const std::string& base, const std::string& ext, int n) {
  std::string suffix(1, '~');
  suffix += std::to_string(n);
  size_t keep = suffix.size() >= 8 ? 0 : 8 - suffix.size();
  std::string r = base.substr(0, keep) + suffix;
  if (!ext.empty()) r += "." + ext;
  return r;
}

}  // namespace

std::string LoneDosName(const std::string& host_name) {
  std::string up = AsciiUpper(host_name);
  if (IsValid83(up)) return up;
  std::string base, ext;
  AliasParts(host_name, base, ext);
  return MakeAlias(base, ext, 1);
}

int MapDirectory(const std::string& host_dir, DosDirMap& out) {
  out = DosDirMap();
  std::vector<std::string> names;
  if (int err = ListHostDirectory(host_dir, names, true)) return err;
  out.entries.resize(names.size());
  std::set<std::string> taken;
  std::vector<bool> done(names.size(), false);
  for (size_t i = 0; i < names.size(); ++i) {
    DosDirEntry& e = out.entries[i];
    e.host = names[i];
    e.hidden = names[i][0] == '.';
    std::string up = AsciiUpper(names[i]);
    if (IsValid83(up) && taken.insert(up).second) {  // never a hidden name
      e.dos = up;
      done[i] = true;
    }
  }
  std::map<std::string, int> next_n;
  for (bool hidden : {false, true}) {
    for (size_t i = 0; i < names.size(); ++i) {
      if (done[i] || out.entries[i].hidden != hidden) continue;
      std::string base, ext;
      AliasParts(names[i], base, ext);
      int& n = next_n[base + "." + ext];
      std::string alias;
      do {
        ++n;
        alias = MakeAlias(base, ext, n);
      } while (!taken.insert(alias).second);
      out.entries[i].dos = alias;
    }
  }
  for (size_t i = 0; i < out.entries.size(); ++i) {
    const DosDirEntry& e = out.entries[i];
    out.by_dos.emplace(e.dos, i);
    out.by_host.emplace(e.host, i);
    out.by_upper.emplace(AsciiUpper(e.host), i);  // emplace keeps the first
  }
  return 0;
}

std::string LookupInMap(const DosDirMap& map, std::string_view comp) {
  auto it = map.by_dos.find(NormalizeComponent(comp));
  if (it != map.by_dos.end()) return map.entries[it->second].host;
  it = map.by_host.find(std::string(comp));
  if (it != map.by_host.end()) return map.entries[it->second].host;
  it = map.by_upper.find(AsciiUpper(comp));
  if (it != map.by_upper.end()) return map.entries[it->second].host;
  // A name with code page 437 characters (from a menu or a batch file) for a
  // host name in UTF-8.
  std::string utf8 = Cp437ToUtf8Text(comp);
  if (utf8 == comp) return {};
  it = map.by_host.find(utf8);
  if (it != map.by_host.end()) return map.entries[it->second].host;
  it = map.by_upper.find(AsciiUpper(utf8));
  if (it != map.by_upper.end()) return map.entries[it->second].host;
  return {};
}

std::string DosNameOf(const std::string& host_dir, const std::string& host_name) {
  DosDirMap map;
  if (MapDirectory(host_dir, map) == 0) {
    auto it = map.by_host.find(host_name);
    if (it != map.by_host.end()) return map.entries[it->second].dos;
  }
  // Not in the view (gone, or a hidden name): the name it would have alone.
  return LoneDosName(host_name);
}
