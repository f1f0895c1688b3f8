// DOS names of host files. A host name that is a valid 8.3 name once
// upper-cased appears as that; any other gets an alias made from the name
// alone (see below), so that a DOS path written into a file goes on naming
// the same file when its siblings come and go.
#include "platform/dosnames.h"

#include <algorithm>
#include <cstring>
#include <string>
#include <unordered_set>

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

// The upper-cased valid DOS characters of s, at most `most` of them.
std::string CleanForAlias(std::string_view s, size_t most = std::string::npos) {
  std::string r;
  for (char c : s) {
    if (r.size() == most) break;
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
    ext = CleanForAlias(std::string_view(host).substr(dot + 1), 3);
  }
}

// The pieces of an alias made from the name alone: the first three
// characters of the cleaned base and of the cleaned last extension.
void CodedParts(const std::string& host, std::string& prefix, std::string& ext) {
  size_t dot = host.rfind('.');
  bool has_ext = dot != std::string::npos && dot != 0;
  prefix = CleanForAlias(std::string_view(host).substr(0, has_ext ? dot : host.size()), 3);
  ext = has_ext ? CleanForAlias(std::string_view(host).substr(dot + 1), 3) : std::string();
}

// ---- Aliases by the name alone ------------------------------------------------
//
// An alias is the first three characters of the cleaned base, "~", a code of
// four characters (a letter, then three letters or digits) and the cleaned
// extension: "longfilename.txt" is "LON~" + code + ".TXT". The code comes
// from a hash of the whole host name, so a name keeps its alias whatever its
// siblings are, unless two names of one directory meet on one alias.

constexpr uint32_t kCodeDigits = 36 * 36 * 36;
constexpr uint32_t kAliasCodes = 26 * kCodeDigits;

// FNV-1a over the host name's bytes, then a final mix so that names that
// differ in their last characters spread over all codes: the same on every
// host and build, as names written into files need.
uint32_t NameHash(std::string_view name) {
  uint32_t h = 2166136261u;
  for (char c : name) {
    h ^= static_cast<unsigned char>(c);
    h *= 16777619u;
  }
  h ^= h >> 16;
  h *= 0x85ebca6bu;
  h ^= h >> 13;
  h *= 0xc2b2ae35u;
  h ^= h >> 16;
  return h;
}

uint32_t FirstCode(const std::string& host) { return NameHash(host) % kAliasCodes; }

std::string CodedAlias(const std::string& prefix, const std::string& ext, uint32_t code) {
  static constexpr char kDigits[] = "0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZ";
  std::string r = prefix.substr(0, 3);
  r += '~';
  r += static_cast<char>('A' + code / kCodeDigits);
  uint32_t rest = code % kCodeDigits;
  r += kDigits[rest / (36 * 36)];
  r += kDigits[rest / 36 % 36];
  r += kDigits[rest % 36];
  if (!ext.empty()) r += "." + ext;
  return r;
}

// Gives the names of `order` (all visible or all hidden) their aliases:
// first every name its own alias, the first in host name order winning an
// alias that several names meet on; then each name that lost takes the
// next free code after its own, in host name order. So a name's alias moves
// only when a name that meets it on its alias (or on the code it moved on
// to) comes or goes.
void GiveAliases(DosDirMap& out, const std::vector<size_t>& order, std::unordered_set<std::string>& taken) {
  std::vector<size_t> lost;
  for (size_t i : order) {
    DosDirEntry& e = out.entries[i];
    std::string prefix, ext;
    CodedParts(e.host, prefix, ext);
    std::string alias = CodedAlias(prefix, ext, FirstCode(e.host));
    if (taken.insert(alias).second)
      e.dos = std::move(alias);
    else
      lost.push_back(i);
  }
  for (size_t i : lost) {
    DosDirEntry& e = out.entries[i];
    std::string prefix, ext;
    CodedParts(e.host, prefix, ext);
    uint32_t first = FirstCode(e.host);
    for (uint32_t k = 1; k < kAliasCodes && e.dos.empty(); ++k) {
      std::string alias = CodedAlias(prefix, ext, (first + k) % kAliasCodes);
      if (taken.insert(alias).second) e.dos = std::move(alias);
    }
    // Every code of its prefix taken (over a million names that share the
    // first three characters and the extension): the name stays out of the
    // view, found only by its host name.
    if (e.dos.empty()) e.hidden = true;
  }
}

// ---- Aliases of the earlier form ----------------------------------------------
//
// Files written by earlier builds hold aliases numbered in host name order,
// "LONGFI~1.TXT": the cleaned base cut to leave room for "~n", "~n" and the
// extension, n counting up from the last number that base had until the
// alias was free. They are found again by that numbering of the directory
// as it is now. Each number is found in the numbers left free for its
// prefix, extension and width, so that the numbering takes time linear in
// the names, however many share a prefix.

struct FormerNumbering {
  // (prefix, extension, width) -> taken number -> a number at or above it
  // that may be free.
  std::unordered_map<std::string, std::unordered_map<uint32_t, uint32_t>> next;
  std::unordered_map<std::string, uint32_t> last;  // base and extension -> last number
};

std::string FormerKey(std::string_view prefix, std::string_view ext, size_t width) {
  std::string key(prefix);
  key += '\x01';
  key += ext;
  key += '\x01';
  key += static_cast<char>('0' + width);
  return key;
}

// The smallest number from n on that is not taken; path halving keeps the
// chains short.
uint32_t FreeFrom(std::unordered_map<uint32_t, uint32_t>& next, uint32_t n) {
  for (;;) {
    auto it = next.find(n);
    if (it == next.end()) return n;
    auto after = next.find(it->second);
    if (after != next.end()) it->second = after->second;
    n = it->second;
  }
}

// The parts of a name of the earlier alias form: "LONGFI~12.TXT" is
// "LONGFI", 12, "TXT". false for any other name.
bool FormerParts(std::string_view name, std::string& prefix, uint32_t& n, size_t& width, std::string& ext) {
  size_t dot = name.find('.');
  std::string_view base = name.substr(0, dot);
  size_t tilde = base.rfind('~');
  if (tilde == std::string_view::npos || tilde + 1 == base.size() || base[tilde + 1] == '0') return false;
  std::string_view digits = base.substr(tilde + 1);
  if (digits.size() > 7) return false;
  n = 0;
  for (char c : digits) {
    if (c < '0' || c > '9') return false;
    n = n * 10 + static_cast<uint32_t>(c - '0');
  }
  prefix = std::string(base.substr(0, tilde));
  width = digits.size();
  ext = dot == std::string_view::npos ? std::string() : std::string(name.substr(dot + 1));
  return true;
}

void TakeFormer(FormerNumbering& f, const std::string& key, uint32_t n) { f.next[key][n] = n + 1; }

// The earlier alias of one name, numbered on from its base's last number.
std::string NextFormerAlias(FormerNumbering& f, const std::string& host) {
  std::string base, ext;
  AliasParts(host, base, ext);
  uint32_t& last = f.last[base + "." + ext];
  uint32_t n = last + 1;
  for (size_t width = std::to_string(n).size(); width <= 7; ++width) {
    uint32_t top = 1;
    for (size_t w = 0; w < width; ++w) top *= 10;
    std::string prefix = base.substr(0, 7 - width);
    std::string key = FormerKey(prefix, ext, width);
    uint32_t free = FreeFrom(f.next[key], std::max(n, top / 10));
    if (free < top) {
      TakeFormer(f, key, free);
      last = free;
      std::string alias = prefix + "~" + std::to_string(free);
      return ext.empty() ? alias : alias + "." + ext;
    }
    n = top;
  }
  return {};
}

// The earlier aliases of a mapped directory's entries: DOS name -> entry.
std::unordered_map<std::string, size_t> FormerAliases(const DosDirMap& map) {
  FormerNumbering f;
  std::vector<bool> named(map.entries.size(), false);
  for (size_t i = 0; i < map.entries.size(); ++i) {
    const DosDirEntry& e = map.entries[i];
    if (e.dos != AsciiUpper(e.host)) continue;  // a real 8.3 name: it is its own
    named[i] = true;
    std::string prefix, ext;
    uint32_t n = 0;
    size_t width = 0;
    if (FormerParts(e.dos, prefix, n, width, ext)) TakeFormer(f, FormerKey(prefix, ext, width), n);
  }
  std::unordered_map<std::string, size_t> r;
  for (bool hidden : {false, true}) {
    for (size_t i = 0; i < map.entries.size(); ++i) {
      const DosDirEntry& e = map.entries[i];
      if (named[i] || (e.host[0] == '.') != hidden) continue;
      std::string alias = NextFormerAlias(f, e.host);
      if (!alias.empty()) r.emplace(std::move(alias), i);
    }
  }
  return r;
}

// An alias of the earlier form that the numbering no longer gives: the one
// entry that could ever have had it (its cleaned base starting with the
// alias's prefix, the same extension, no 8.3 name of its own). Empty when
// none or several could.
std::string OnlyFormerCandidate(const DosDirMap& map, const std::string& prefix, const std::string& ext) {
  std::string found;
  for (const DosDirEntry& e : map.entries) {
    if (e.dos == AsciiUpper(e.host)) continue;
    std::string base, e_ext;
    AliasParts(e.host, base, e_ext);
    if (e_ext != ext || base.compare(0, prefix.size(), prefix) != 0) continue;
    if (!found.empty()) return {};
    found = e.host;
  }
  return found;
}

std::string FormerLookup(const DosDirMap& map, std::string_view comp) {
  std::string name = NormalizeComponent(comp);
  std::string prefix, ext;
  uint32_t n = 0;
  size_t width = 0;
  if (!FormerParts(name, prefix, n, width, ext)) return {};
  if (!map.former) map.former = std::make_shared<std::unordered_map<std::string, size_t>>(FormerAliases(map));
  auto it = map.former->find(name);
  if (it != map.former->end()) return map.entries[it->second].host;
  return OnlyFormerCandidate(map, prefix, ext);
}

// ---- Kept maps ----------------------------------------------------------------

struct KeptMap {
  std::string dir;
  HostStamp stamp;
  std::shared_ptr<const DosDirMap> map;
  uint64_t used = 0;
};

// The kept maps: the directories of a few paths in use, the least recently
// used given up first.
constexpr size_t kKeptMaps = 16;
constexpr size_t kKeptEntries = 65536;

struct DosNamesState {
  std::vector<KeptMap> kept;
  uint64_t last_use = 0;
  uint64_t directory_reads = 0;
};

DosNamesState g_names;

void Keep(const std::string& dir, const HostStamp& stamp, const std::shared_ptr<const DosDirMap>& map) {
  std::vector<KeptMap>& kept = g_names.kept;
  kept.push_back(KeptMap{dir, stamp, map, ++g_names.last_use});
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
  std::string prefix, ext;
  CodedParts(host_name, prefix, ext);
  return CodedAlias(prefix, ext, FirstCode(host_name));
}

int MapDirectory(const std::string& host_dir, DosDirMap& out) {
  out = DosDirMap();
  ++g_names.directory_reads;
  std::vector<std::string> names;
  if (int err = ListHostDirectory(host_dir, names, true)) return err;
  out.entries.resize(names.size());
  std::unordered_set<std::string> taken;
  taken.reserve(names.size() * 2);
  std::vector<size_t> visible, hidden;
  std::vector<std::string> upper(names.size());
  for (size_t i = 0; i < names.size(); ++i) {
    DosDirEntry& e = out.entries[i];
    e.host = std::move(names[i]);
    e.hidden = e.host[0] == '.';
    upper[i] = AsciiUpper(e.host);
    if (IsValid83(upper[i]) && taken.insert(upper[i]).second)  // never a hidden name
      e.dos = upper[i];
    else
      (e.hidden ? hidden : visible).push_back(i);
  }
  // Hidden names come last, so that they never change a visible name.
  GiveAliases(out, visible, taken);
  GiveAliases(out, hidden, taken);
  out.in_dos_order.reserve(out.entries.size());
  for (size_t i = 0; i < out.entries.size(); ++i)
    if (!out.entries[i].dos.empty()) out.in_dos_order.push_back(i);
  std::sort(out.in_dos_order.begin(), out.in_dos_order.end(),
            [&](size_t a, size_t b) { return out.entries[a].dos < out.entries[b].dos; });
  out.by_dos.reserve(out.entries.size());
  out.by_host.reserve(out.entries.size());
  out.by_upper.reserve(out.entries.size());
  for (size_t i = 0; i < out.entries.size(); ++i) {
    const DosDirEntry& e = out.entries[i];
    if (!e.dos.empty()) out.by_dos.emplace(e.dos, i);
    out.by_host.emplace(e.host, i);
    out.by_upper.emplace(std::move(upper[i]), i);  // emplace keeps the first
  }
  return 0;
}

std::shared_ptr<const DosDirMap> DirectoryMap(const std::string& host_dir, int& err) {
  err = 0;
  HostStamp stamp;
  bool stamped = ReadHostStamp(host_dir, stamp) && stamp.directory;
  std::vector<KeptMap>& kept = g_names.kept;
  auto it = std::find_if(kept.begin(), kept.end(), [&](const KeptMap& k) { return k.dir == host_dir; });
  if (it != kept.end()) {
    if (stamped && SameHostStamp(it->stamp, stamp)) {
      it->used = ++g_names.last_use;
      return it->map;
    }
    kept.erase(it);
  }
  auto map = std::make_shared<DosDirMap>();
  err = MapDirectory(host_dir, *map);
  if (err) return nullptr;
  if (stamped && StampSettled(stamp)) Keep(host_dir, stamp, map);
  return map;
}

void ForgetDirectoryMaps() { g_names.kept.clear(); }

uint64_t DirectoryReads() { return g_names.directory_reads; }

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
  if (utf8 != comp) {
    it = map.by_host.find(utf8);
    if (it != map.by_host.end()) return map.entries[it->second].host;
    it = map.by_upper.find(AsciiUpper(utf8));
    if (it != map.by_upper.end()) return map.entries[it->second].host;
  }
  return FormerLookup(map, comp);
}

std::string DosNameOf(const std::string& host_dir, const std::string& host_name) {
  int err = 0;
  if (std::shared_ptr<const DosDirMap> map = DirectoryMap(host_dir, err)) {
    auto it = map->by_host.find(host_name);
    if (it != map->by_host.end() && !map->entries[it->second].dos.empty()) return map->entries[it->second].dos;
  }
  // Not in the view (gone, or left without a name of its own): the name it
  // would have alone.
  return LoneDosName(host_name);
}

std::string HostNameOf(const std::string& host_dir, std::string_view dos_name) {
  int err = 0;
  std::shared_ptr<const DosDirMap> map = DirectoryMap(host_dir, err);
  return map ? LookupInMap(*map, dos_name) : std::string();
}
