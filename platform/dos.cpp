// The DOS view of the host file system.
//
// Drives map letters to host directories (C: is "/", more from ZEB_DRIVES).
// Every host directory is read afresh whenever a DOS name is looked up in it,
// so programs that change files always see the directory as it is. Nothing in
// here passes a name to a shell: DOS paths become host paths component by
// component, and a component is only ever a name inside its directory.
#include "platform/dos.h"

#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <map>
#include <set>

#include "platform/ascii.h"

int DosError = 0;

namespace {

struct Drive {
  bool mapped = false;
  std::string root;              // host directory of the drive's root
  std::vector<std::string> cwd;  // current directory: host names from the root
};

struct DosState {
  bool ready = false;
  Drive drives[26];
  int current = 2;  // C:
};

DosState& State() {
  static DosState s;
  return s;
}


bool IsSep(char c) { return c == '\\' || c == '/'; }

// Characters a DOS name may hold (besides the dot between base and extension).
bool ValidDosChar(char ch) {
  unsigned char c = static_cast<unsigned char>(ch);
  if (c >= 'A' && c <= 'Z') return true;
  if (c >= '0' && c <= '9') return true;
  return std::strchr("!#$%&'()-@^_`{}~", c) != nullptr && c != 0;
}

// Whether an upper-cased name is a valid 8.3 name as it stands.
bool IsValid83(const std::string& up) {
  if (up.empty() || up == "." || up == "..") return false;
  size_t dot = up.find('.');
  std::string base = up.substr(0, dot);
  std::string ext = dot == std::string::npos ? std::string() : up.substr(dot + 1);
  if (base.empty() || base.size() > 8) return false;
  if (dot != std::string::npos && (ext.empty() || ext.size() > 3)) return false;
  for (char c : base)
    if (!ValidDosChar(c)) return false;
  for (char c : ext)
    if (!ValidDosChar(c)) return false;
  return true;
}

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
  std::string suffix = "~" + std::to_string(n);
  size_t keep = suffix.size() >= 8 ? 0 : 8 - suffix.size();
  std::string r = base.substr(0, keep) + suffix;
  if (!ext.empty()) r += "." + ext;
  return r;
}

struct DirEntryName {
  std::string host;
  std::string dos;
};

// Reads a host directory and gives every visible entry its DOS name: valid
// 8.3 names first (the first in host name order wins a name that several
// host names upper-case to), then aliases numbered in host name order.
// Returns 0 or the errno of opendir.
int MapDirectory(const std::string& host_dir, std::vector<DirEntryName>& out) {
  out.clear();
  DIR* d = opendir(host_dir.c_str());
  if (!d) return errno;
  std::vector<std::string> names;
  while (dirent* e = readdir(d)) {
    if (e->d_name[0] == '.') continue;
    names.emplace_back(e->d_name);
  }
  closedir(d);
  std::sort(names.begin(), names.end());
  out.resize(names.size());
  std::set<std::string> taken;
  std::vector<bool> done(names.size(), false);
  for (size_t i = 0; i < names.size(); ++i) {
    out[i].host = names[i];
    std::string up = AsciiUpper(names[i]);
    if (IsValid83(up) && taken.insert(up).second) {
      out[i].dos = up;
      done[i] = true;
    }
  }
  std::map<std::string, int> next_n;
  for (size_t i = 0; i < names.size(); ++i) {
    if (done[i]) continue;
    std::string base, ext;
    AliasParts(names[i], base, ext);
    int& n = next_n[base + "." + ext];
    std::string alias;
    do {
      ++n;
      alias = MakeAlias(base, ext, n);
    } while (!taken.insert(alias).second);
    out[i].dos = alias;
  }
  return 0;
}

std::string JoinHost(const std::string& root, const std::vector<std::string>& comps, size_t count) {
  std::string r = root;
  for (size_t i = 0; i < count && i < comps.size(); ++i) {
    if (r.empty() || r.back() != '/') r += '/';
    r += comps[i];
  }
  return r;
}

std::string JoinHost(const std::string& root, const std::vector<std::string>& comps) {
  return JoinHost(root, comps, comps.size());
}

std::string NormalizeRoot(const std::string& path) {
  char* real = realpath(path.c_str(), nullptr);
  std::string r = real ? std::string(real) : path;
  std::free(real);
  while (r.size() > 1 && r.back() == '/') r.pop_back();
  return r;
}

void LoadState(DosState& s) {
  for (Drive& d : s.drives) d = Drive();
  s.drives[2].mapped = true;
  s.drives[2].root = "/";
  if (const char* env = std::getenv("ZEB_DRIVES")) {
    std::string_view v(env);
    while (!v.empty()) {
      size_t semi = v.find(';');
      std::string_view item = v.substr(0, semi);
      v = semi == std::string_view::npos ? std::string_view() : v.substr(semi + 1);
      if (item.size() < 3 || item[1] != '=') continue;
      char letter = AsciiUpper(item[0]);
      if (letter < 'A' || letter > 'Z' || letter == 'C') continue;  // C: is always the host root
      std::string path(item.substr(2));
      if (path.empty() || path[0] != '/') continue;  // only absolute host directories
      Drive& d = s.drives[letter - 'A'];
      d.mapped = true;
      d.root = NormalizeRoot(path);
    }
  }
  // The current drive is the one whose root holds the working directory
  // most closely; its current directory is the rest of the path.
  s.current = 2;
  char* wd = getcwd(nullptr, 0);
  if (wd) {
    std::string cwd(wd);
    std::free(wd);
    size_t best_len = 0;
    int best = 2;
    for (int i = 0; i < 26; ++i) {
      const Drive& d = s.drives[i];
      if (!d.mapped) continue;
      const std::string& r = d.root;
      bool inside = r == "/" || cwd == r || (cwd.size() > r.size() && cwd.compare(0, r.size(), r) == 0 &&
                                             cwd[r.size()] == '/');
      if (inside && (r.size() > best_len || (r == "/" && best_len == 0))) {
        best = i;
        best_len = r == "/" ? 1 : r.size();
      }
    }
    s.current = best;
    const std::string& r = s.drives[best].root;
    std::string rest = r == "/" ? cwd : cwd.substr(r.size());
    std::vector<std::string> comps;
    size_t p = 0;
    while (p < rest.size()) {
      size_t q = rest.find('/', p);
      if (q == std::string::npos) q = rest.size();
      if (q > p) comps.push_back(rest.substr(p, q - p));
      p = q + 1;
    }
    s.drives[best].cwd = comps;
  }
  s.ready = true;
}

DosState& St() {
  DosState& s = State();
  if (!s.ready) LoadState(s);
  return s;
}

bool IsDirectory(const std::string& host) {
  struct stat st;
  return stat(host.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

// Splits a DOS name into its two fields, the way a name is laid out in a
// directory entry ("." and ".." are bases without an extension).
void SplitFields(std::string_view name, std::string& base, std::string& ext) {
  if (name == "." || name == "..") {
    base = std::string(name);
    ext.clear();
    return;
  }
  size_t dot = name.find('.');
  base = std::string(name.substr(0, dot));
  ext = dot == std::string_view::npos ? std::string() : std::string(name.substr(dot + 1));
}

// One field of a mask against one field of a name, both padded with blanks
// to the field's width: "*" turns the rest of the mask field into "?", and
// "?" matches any character, the padding blank included.
bool FieldMatches(const std::string& mask, const std::string& name, size_t width) {
  std::string m(width, ' '), n(width, ' ');
  for (size_t i = 0; i < mask.size() && i < width; ++i) {
    if (mask[i] == '*') {
      for (size_t j = i; j < width; ++j) m[j] = '?';
      break;
    }
    m[i] = AsciiUpper(mask[i]);
  }
  for (size_t i = 0; i < name.size() && i < width; ++i) n[i] = AsciiUpper(name[i]);
  for (size_t i = 0; i < width; ++i)
    if (m[i] != '?' && m[i] != n[i]) return false;
  return true;
}

// Compares a DOS path component with a DOS name ("NAME." is "NAME").
std::string NormalizeComponent(std::string_view comp) {
  std::string up = AsciiUpper(comp);
  if (up.size() > 1 && up.back() == '.' && up != ".." && up.find('.') == up.size() - 1) up.pop_back();
  return up;
}

// Looks a DOS path component up in a host directory: DOS name (an 8.3 name
// or an alias), then the host name without regard to case. Returns the host
// name, or empty when nothing matches.
std::string LookupComponent(const std::string& host_dir, std::string_view comp, int& err) {
  std::vector<DirEntryName> entries;
  err = MapDirectory(host_dir, entries);
  if (err) return {};
  std::string up = NormalizeComponent(comp);
  for (const DirEntryName& e : entries)
    if (e.dos == up && IsValid83(AsciiUpper(e.host)) && AsciiUpper(e.host) == up) return e.host;
  for (const DirEntryName& e : entries)
    if (e.dos == up) return e.host;
  for (const DirEntryName& e : entries)
    if (e.host == comp) return e.host;
  for (const DirEntryName& e : entries)
    if (e.host.size() == comp.size() && strncasecmp(e.host.c_str(), std::string(comp).c_str(), comp.size()) == 0)
      return e.host;
  return {};
}

// The DOS spelling of a name that is about to be created: upper case, the
// base cut to 8 characters and the extension to 3, as DOS stores a name.
// Empty when the name cannot be a DOS name.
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

// Parses an optional drive prefix; returns the drive index (0 = A) and the
// rest of the path.
int ParseDrive(std::string_view path, std::string_view& rest) {
  if (path.size() >= 2 && path[1] == ':') {
    char l = AsciiUpper(path[0]);
    rest = path.substr(2);
    if (l >= 'A' && l <= 'Z') return l - 'A';
    return -1;
  }
  rest = path;
  return St().current;
}

// Walks a DOS path down the host tree. comps receives the host names from
// the drive's root. With allow_new, a last component that does not exist
// gets its DOS spelling and exists is false. Returns 0 or a DOS code.
int Walk(std::string_view dos_path, bool allow_new, int& drive, std::vector<std::string>& comps,
         bool& exists) {
  DosState& s = St();
  exists = true;
  std::string_view rest;
  drive = ParseDrive(dos_path, rest);
  if (drive < 0 || !s.drives[drive].mapped) return 15;
  const Drive& d = s.drives[drive];
  if (!IsDirectory(d.root)) return 152;
  if (!rest.empty() && IsSep(rest[0]))
    comps.clear();
  else
    comps = d.cwd;
  std::vector<std::string_view> tokens;
  size_t p = 0;
  while (p <= rest.size()) {
    size_t q = p;
    while (q < rest.size() && !IsSep(rest[q])) ++q;
    if (q > p) tokens.push_back(rest.substr(p, q - p));
    p = q + 1;
  }
  for (size_t i = 0; i < tokens.size(); ++i) {
    std::string_view t = tokens[i];
    bool last = i + 1 == tokens.size();
    if (t == ".") continue;
    if (t == "..") {
      if (!comps.empty()) comps.pop_back();
      continue;
    }
    std::string dir = JoinHost(d.root, comps);
    int err = 0;
    std::string host = LookupComponent(dir, t, err);
    if (err) return err == ENOENT || err == ENOTDIR ? 3 : DosCodeFromErrno(err);
    if (host.empty()) {
      if (!last) return 3;
      if (!allow_new) return 2;
      std::string name = NewDosName(t);
      if (name.empty()) return 3;
      comps.push_back(name);
      exists = false;
      return 0;
    }
    comps.push_back(host);
    if (!last && !IsDirectory(JoinHost(d.root, comps))) return 3;
  }
  return 0;
}

// The DOS names of a path of host names below a drive's root.
std::vector<std::string> DosComponents(const Drive& d, const std::vector<std::string>& comps) {
  std::vector<std::string> r;
  for (size_t i = 0; i < comps.size(); ++i) r.push_back(DosNameOf(JoinHost(d.root, comps, i), comps[i]));
  return r;
}

// Makes the process's working directory the current drive's directory.
bool FollowCurrent(DosState& s) {
  Drive& d = s.drives[s.current];
  if (chdir(JoinHost(d.root, d.cwd).c_str()) == 0) return true;
  return false;
}

int32_t PackFromTime(time_t t) {
  struct tm tm;
  if (!localtime_r(&t, &tm)) return 0;
  DateTime dt;
  int year = tm.tm_year + 1900;
  if (year < 1980) {
    dt = DateTime{1980, 1, 1, 0, 0, 0};
  } else if (year > 2107) {
    dt = DateTime{2107, 12, 31, 23, 59, 58};
  } else {
    dt.Year = static_cast<uint16_t>(year);
    dt.Month = static_cast<uint16_t>(tm.tm_mon + 1);
    dt.Day = static_cast<uint16_t>(tm.tm_mday);
    dt.Hour = static_cast<uint16_t>(tm.tm_hour);
    dt.Min = static_cast<uint16_t>(tm.tm_min);
    dt.Sec = static_cast<uint16_t>(tm.tm_sec > 59 ? 59 : tm.tm_sec);
  }
  int32_t packed = 0;
  PackTime(dt, packed);
  return packed;
}

void CopyFound(SearchRec& s, const SearchRec& e) {
  s.Attr = e.Attr;
  s.Time = e.Time;
  s.Size = e.Size;
  s.Name = e.Name;
}

bool HasWildcard(std::string_view mask) {
  return mask.find('*') != std::string_view::npos || mask.find('?') != std::string_view::npos;
}

}  // namespace

void ResetDosState() {
  DosState& s = State();
  s.ready = false;
  LoadState(s);
}

int DosCodeFromErrno(int err) {
  switch (err) {
    case 0: return 0;
    case ENOENT: return 2;
    case ENOTDIR: return 3;
    case EMFILE:
    case ENFILE: return 4;
    case EACCES:
    case EPERM:
    case EISDIR: return 5;
    case ENOMEM: return 8;
    case ENOSPC:
    case EDQUOT: return 101;
    case EROFS: return 150;
    case ENXIO: return 152;
    default: return 5;
  }
}

bool DriveMapped(char letter) {
  char l = AsciiUpper(letter);
  if (l < 'A' || l > 'Z') return false;
  return St().drives[l - 'A'].mapped;
}

int GetCurrentDrive() { return St().current; }

bool SetCurrentDrive(int drive) {
  DosState& s = St();
  if (drive < 0 || drive >= 26 || !s.drives[drive].mapped) return false;
  int old = s.current;
  s.current = drive;
  if (FollowCurrent(s)) return true;
  // The drive's directory is gone: fall back to its root.
  std::vector<std::string> keep = s.drives[drive].cwd;
  s.drives[drive].cwd.clear();
  if (FollowCurrent(s)) return true;
  s.drives[drive].cwd = keep;
  s.current = old;
  return false;
}

void GetDir(int drive, std::string& dir, int& err) {
  DosState& s = St();
  int d = drive == 0 ? s.current : drive - 1;
  err = 0;
  if (d < 0 || d >= 26) {
    d = s.current;
    err = 15;
  }
  dir = std::string(1, static_cast<char>('A' + d)) + ":\\";
  if (!s.drives[d].mapped) {
    err = 15;
    return;
  }
  std::vector<std::string> names = DosComponents(s.drives[d], s.drives[d].cwd);
  for (size_t i = 0; i < names.size(); ++i) {
    if (i) dir += '\\';
    dir += names[i];
  }
}

void GetDir(int drive, std::string& dir) {
  int err = 0;
  GetDir(drive, dir, err);
}

int ChangeDir(std::string_view path) {
  if (path.empty()) return 3;
  DosState& s = St();
  int drive = 0;
  std::vector<std::string> comps;
  bool exists = true;
  int code = Walk(path, false, drive, comps, exists);
  if (code == 2) code = 3;
  if (code) return code;
  Drive& d = s.drives[drive];
  std::string host = JoinHost(d.root, comps);
  struct stat st;
  if (stat(host.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) return 3;
  if (drive == s.current) {
    if (chdir(host.c_str()) != 0) return errno == ENOENT || errno == ENOTDIR ? 3 : DosCodeFromErrno(errno);
  } else if (access(host.c_str(), X_OK) != 0) {
    return DosCodeFromErrno(errno);
  }
  d.cwd = comps;
  return 0;
}

int DosToHost(std::string_view dos_path, std::string& host_path) {
  if (dos_path.empty()) return 2;
  int drive = 0;
  std::vector<std::string> comps;
  bool exists = true;
  int code = Walk(dos_path, true, drive, comps, exists);
  if (code) return code;
  host_path = JoinHost(St().drives[drive].root, comps);
  return 0;
}

std::string DosNameOf(const std::string& host_dir, const std::string& host_name) {
  std::vector<DirEntryName> entries;
  if (MapDirectory(host_dir, entries) == 0)
    for (const DirEntryName& e : entries)
      if (e.host == host_name) return e.dos;
  // Not in the view (gone, or a hidden name): the name it would have alone.
  std::string up = AsciiUpper(host_name);
  if (IsValid83(up)) return up;
  std::string base, ext;
  AliasParts(host_name, base, ext);
  return MakeAlias(base, ext, 1);
}

bool DosMaskMatches(std::string_view mask, std::string_view name) {
  std::string mb, me, nb, ne;
  SplitFields(mask, mb, me);
  SplitFields(name, nb, ne);
  return FieldMatches(mb, nb, 8) && FieldMatches(me, ne, 3);
}

void FindFirst(std::string_view path, uint8_t attr, SearchRec& s) {
  s.pending.clear();
  s.next = 0;
  size_t cut = path.find_last_of("\\/:");
  std::string_view dir_part = cut == std::string_view::npos ? std::string_view() : path.substr(0, cut + 1);
  std::string_view mask = cut == std::string_view::npos ? path : path.substr(cut + 1);
  if (mask.empty()) {
    DosError = 3;
    return;
  }
  DosState& st = St();
  int drive = st.current;
  std::vector<std::string> comps;
  if (dir_part.empty()) {
    comps = st.drives[drive].cwd;
    if (!IsDirectory(st.drives[drive].root)) {
      DosError = 152;
      return;
    }
  } else {
    bool exists = true;
    int code = Walk(dir_part, false, drive, comps, exists);
    if (code == 2 || code == 15) code = 3;
    if (code) {
      DosError = code;
      return;
    }
  }
  const Drive& d = st.drives[drive];
  std::string host_dir = JoinHost(d.root, comps);
  std::vector<DirEntryName> entries;
  int err = MapDirectory(host_dir, entries);
  if (err) {
    DosError = err == ENOENT || err == ENOTDIR ? 3 : DosCodeFromErrno(err);
    return;
  }
  if (attr == faVolumeID) {  // a volume label search: there are no labels
    DosError = 18;
    return;
  }
  bool want_dirs = (attr & faDirectory) != 0;
  std::vector<SearchRec> found;
  if (!comps.empty() && want_dirs) {
    const char* dots[2] = {".", ".."};
    std::string hosts[2] = {host_dir, JoinHost(d.root, comps, comps.size() - 1)};
    for (int i = 0; i < 2; ++i) {
      if (!DosMaskMatches(mask, dots[i])) continue;
      struct stat sb;
      SearchRec r;
      r.Name = dots[i];
      r.Attr = faDirectory;
      r.Time = stat(hosts[i].c_str(), &sb) == 0 ? PackFromTime(sb.st_mtime) : 0;
      s.pending.push_back(std::move(r));
    }
  }
  for (const DirEntryName& e : entries) {
    if (!DosMaskMatches(mask, e.dos)) continue;
    std::string host = host_dir + (host_dir.back() == '/' ? "" : "/") + e.host;
    struct stat sb;
    if (stat(host.c_str(), &sb) != 0) continue;
    SearchRec r;
    r.Name = e.dos;
    r.Time = PackFromTime(sb.st_mtime);
    if (S_ISDIR(sb.st_mode)) {
      if (!want_dirs) continue;
      r.Attr = faDirectory;
    } else if (S_ISREG(sb.st_mode)) {
      r.Attr = faArchive;
      if ((sb.st_mode & S_IWUSR) == 0 || access(host.c_str(), W_OK) != 0) r.Attr |= faReadOnly;
      r.Size = sb.st_size > INT32_MAX ? INT32_MAX : static_cast<int32_t>(sb.st_size);
    } else {
      continue;  // devices, pipes, sockets: not files to DOS
    }
    found.push_back(std::move(r));
  }
  std::sort(found.begin(), found.end(), [](const SearchRec& a, const SearchRec& b) { return a.Name < b.Name; });
  for (SearchRec& r : found) s.pending.push_back(std::move(r));
  if (s.pending.empty()) {
    DosError = HasWildcard(mask) ? 18 : 2;
    return;
  }
  CopyFound(s, s.pending[0]);
  s.next = 1;
  DosError = 0;
}

void FindNext(SearchRec& s) {
  if (s.next >= s.pending.size()) {
    DosError = 18;
    return;
  }
  const SearchRec e = s.pending[s.next];
  s.next++;
  CopyFound(s, e);
  DosError = 0;
}

void UnpackTime(int32_t packed, DateTime& dt) {
  uint32_t p = static_cast<uint32_t>(packed);
  uint32_t date = p >> 16, time = p & 0xFFFF;
  dt.Year = static_cast<uint16_t>(1980 + ((date >> 9) & 0x7F));
  dt.Month = static_cast<uint16_t>((date >> 5) & 0x0F);
  dt.Day = static_cast<uint16_t>(date & 0x1F);
  dt.Hour = static_cast<uint16_t>((time >> 11) & 0x1F);
  dt.Min = static_cast<uint16_t>((time >> 5) & 0x3F);
  dt.Sec = static_cast<uint16_t>((time & 0x1F) * 2);
}

void PackTime(const DateTime& dt, int32_t& packed) {
  uint32_t date = ((static_cast<uint32_t>(dt.Year - 1980) & 0x7F) << 9) | ((dt.Month & 0x0Fu) << 5) |
                  (dt.Day & 0x1Fu);
  uint32_t time = ((dt.Hour & 0x1Fu) << 11) | ((dt.Min & 0x3Fu) << 5) | ((dt.Sec / 2u) & 0x1Fu);
  packed = static_cast<int32_t>((date << 16) | time);
}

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
  DosState& s = St();
  int drive = s.current;
  std::string_view rest = p;
  if (p.size() >= 2 && p[1] == ':' && p[0] >= 'A' && p[0] <= 'Z') {
    drive = p[0] - 'A';
    rest = std::string_view(p).substr(2);
  }
  std::vector<std::string> comps;
  if (rest.empty() || rest[0] != '\\') {
    std::string cur;
    GetDir(drive + 1, cur);
    std::string_view below = std::string_view(cur).substr(3);
    size_t q = 0;
    while (q < below.size()) {
      size_t e = below.find('\\', q);
      if (e == std::string_view::npos) e = below.size();
      if (e > q) comps.emplace_back(below.substr(q, e - q));
      q = e + 1;
    }
  }
  size_t q = 0;
  while (q < rest.size()) {
    size_t e = rest.find('\\', q);
    if (e == std::string_view::npos) e = rest.size();
    std::string_view t = rest.substr(q, e - q);
    if (t == "..") {
      if (!comps.empty()) comps.pop_back();
    } else if (!t.empty() && t != ".") {
      comps.emplace_back(t);
    }
    q = e + 1;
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

// Conventional memory is not a limit on the host; the run time answers
// with what a DOS machine with its programs loaded would have free.
int32_t MemAvail() { return 589824; }
int32_t MaxAvail() { return 589824; }
