// DOS names of host files. A host name that is a valid 8.3 name once
// upper-cased appears as that; any other gets an alias: the upper-cased base
// without invalid characters, cut to leave room for "~n", then "~n", then the
// first three characters of the last extension. n counts the clashing names
// in host name order, so an alias stays the same while the directory does.
#include "platform/dosnames.h"

#include <sys/stat.h>

#include <algorithm>
#include <cstring>
#include <ctime>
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

uint64_t g_directory_reads = 0;

// What a directory's names are checked against: its identity, and times
// that any change to its names moves on.
struct DirStamp {
  dev_t dev = 0;
  ino_t ino = 0;
  off_t size = 0;
  timespec mtime{};
  timespec ctime{};
};

bool ReadStamp(const std::string& dir, DirStamp& stamp) {
  struct stat st;
  if (stat(dir.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) return false;
  stamp.dev = st.st_dev;
  stamp.ino = st.st_ino;
  stamp.size = st.st_size;
  stamp.mtime = st.st_mtim;
  stamp.ctime = st.st_ctim;
  return true;
}

bool SameTime(const timespec& a, const timespec& b) { return a.tv_sec == b.tv_sec && a.tv_nsec == b.tv_nsec; }

bool SameStamp(const DirStamp& a, const DirStamp& b) {
  return a.dev == b.dev && a.ino == b.ino && a.size == b.size && SameTime(a.mtime, b.mtime) &&
         SameTime(a.ctime, b.ctime);
}

int64_t Nanos(const timespec& t) { return static_cast<int64_t>(t.tv_sec) * 1000000000 + t.tv_nsec; }

// Whether every change made from now on will leave other times than the
// directory has. File systems stamp a change by a clock that may lag a
// tick behind, and some keep whole seconds (two, on FAT): a directory
// changed within that span of now could change again and keep its times.
// A time ahead of now is never settled.
bool Settled(const DirStamp& stamp, const timespec& now) {
  bool whole_seconds = stamp.mtime.tv_nsec == 0 && stamp.ctime.tv_nsec == 0;
  int64_t span = whole_seconds ? int64_t{3000000000} : int64_t{100000000};
  int64_t last = std::max(Nanos(stamp.mtime), Nanos(stamp.ctime));
  return Nanos(now) - last >= span;
}

struct KeptMap {
  std::string dir;
  DirStamp stamp;
  std::shared_ptr<const DosDirMap> map;
  uint64_t used = 0;
};

// The kept maps: the directories of a few paths in use, the least recently
// used given up first.
constexpr size_t kKeptMaps = 16;
constexpr size_t kKeptEntries = 65536;

std::vector<KeptMap>& Kept() {
  static std::vector<KeptMap> kept;
  return kept;
}

uint64_t g_last_use = 0;

void Keep(const std::string& dir, const DirStamp& stamp, const std::shared_ptr<const DosDirMap>& map) {
  std::vector<KeptMap>& kept = Kept();
  kept.push_back(KeptMap{dir, stamp, map, ++g_last_use});
  for (;;) {
    size_t entries = 0;
    for (const KeptMap& k : kept) entries += k.map->entries.size();
    if (kept.size() == 1 || (kept.size() <= kKeptMaps && entries <= kKeptEntries)) return;
    // The newest is the most recently used, so it stays.
    kept.erase(std::min_element(kept.begin(), kept.end(),
                                [](const KeptMap& a, const KeptMap& b) { return a.used < b.used; }));
  }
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
  ++g_directory_reads;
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
  out.in_dos_order.resize(out.entries.size());
  for (size_t i = 0; i < out.entries.size(); ++i) out.in_dos_order[i] = i;
  std::sort(out.in_dos_order.begin(), out.in_dos_order.end(),
            [&](size_t a, size_t b) { return out.entries[a].dos < out.entries[b].dos; });
  for (size_t i = 0; i < out.entries.size(); ++i) {
    const DosDirEntry& e = out.entries[i];
    out.by_dos.emplace(e.dos, i);
    out.by_host.emplace(e.host, i);
    out.by_upper.emplace(AsciiUpper(e.host), i);  // emplace keeps the first
  }
  return 0;
}

std::shared_ptr<const DosDirMap> DirectoryMap(const std::string& host_dir, int& err) {
  err = 0;
  // The time is read before the directory, so that a change made while it
  // is read shows in the next stamp.
  timespec now{};
  clock_gettime(CLOCK_REALTIME, &now);
  DirStamp stamp;
  bool stamped = ReadStamp(host_dir, stamp);
  std::vector<KeptMap>& kept = Kept();
  auto it = std::find_if(kept.begin(), kept.end(), [&](const KeptMap& k) { return k.dir == host_dir; });
  if (it != kept.end()) {
    if (stamped && SameStamp(it->stamp, stamp)) {
      it->used = ++g_last_use;
      return it->map;
    }
    kept.erase(it);
  }
  auto map = std::make_shared<DosDirMap>();
  err = MapDirectory(host_dir, *map);
  if (err) return nullptr;
  if (stamped && Settled(stamp, now)) Keep(host_dir, stamp, map);
  return map;
}

void ForgetDirectoryMaps() { Kept().clear(); }

uint64_t DirectoryReads() { return g_directory_reads; }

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
  int err = 0;
  if (std::shared_ptr<const DosDirMap> map = DirectoryMap(host_dir, err)) {
    auto it = map->by_host.find(host_name);
    if (it != map->by_host.end()) return map->entries[it->second].dos;
  }
  // Not in the view (gone, or a hidden name): the name it would have alone.
  return LoneDosName(host_name);
}
