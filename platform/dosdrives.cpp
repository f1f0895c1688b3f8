// Drives and current directories. Drives map letters to host directories
// (C: is "/", more from ZEB_DRIVES); each drive keeps its current directory
// as host names below its root, and the process's working directory follows
// the current drive's. Nothing in here passes a name to a shell: DOS paths
// become host paths component by component, and a component is only ever a
// name inside its directory.
#include "platform/dosdrives.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <map>

#include "platform/ascii.h"
#include "platform/dos.h"
#include "platform/dosnames.h"
#include "platform/hostpath.h"

namespace {

struct DosState {
  bool ready = false;
  DosDrive drives[26];
  int current = 2;  // C:
  // The names of directories that were current, in directories that may be
  // entered but not read (mode 0711): GetDir shows them by the DOS name
  // they have alone, and only this record leads from that name back to the
  // host name. Keyed by the parent's host path and the DOS name.
  std::map<std::pair<std::string, std::string>, std::string> unlisted;
};

DosState g_dos;

bool IsSep(char c) { return c == '\\' || c == '/'; }

std::string NormalizeRoot(const std::string& path) {
  char* real = realpath(path.c_str(), nullptr);
  std::string r = real ? std::string(real) : path;
  std::free(real);
  while (r.size() > 1 && r.back() == '/') r.pop_back();
  return r;
}

void LoadDrives(DosState& s) {
  for (DosDrive& d : s.drives) d = DosDrive();
  s.drives[2] = DosDrive{true, std::string(1, '/'), {}};
  const char* env = std::getenv("ZEB_DRIVES");
  for (std::string_view item : SplitPath(env ? env : "", ";")) {
    if (item.size() < 3 || item[1] != '=') continue;
    char letter = AsciiUpper(item[0]);
    if (letter < 'A' || letter > 'Z' || letter == 'C') continue;  // C: is always the host root
    std::string path(item.substr(2));
    if (path[0] != '/') continue;  // only absolute host directories
    DosDrive& d = s.drives[letter - 'A'];
    d.mapped = true;
    d.root = NormalizeRoot(path);
  }
}

// Notes the names of a current directory's components whose parents cannot
// be listed.
void NoteUnlistedNames(const DosDrive& d, const std::vector<std::string>& comps) {
  auto& names = g_dos.unlisted;
  if (names.size() > 1000) names.clear();
  for (size_t i = 0; i < comps.size(); ++i) {
    std::string parent = HostPathBelow(d.root, comps, i);
    if (access(parent.c_str(), R_OK) == 0) continue;
    names[{parent, LoneDosName(comps[i])}] = comps[i];
  }
}

// Whether a host path lies in a drive's root.
bool Inside(const std::string& path, const std::string& root) {
  if (root == "/") return true;
  return path == root || (path.size() > root.size() && path.compare(0, root.size(), root) == 0 &&
                          path[root.size()] == '/');
}

// The host names of a path in a drive's root, from the root down.
std::vector<std::string> NamesBelow(const std::string& path, const std::string& root) {
  std::string_view rest = path;
  if (root != "/") rest.remove_prefix(root.size());
  std::vector<std::string> names;
  for (std::string_view c : SplitPath(rest, "/")) names.emplace_back(c);
  return names;
}

// The current drive is the one whose root holds the working directory most
// closely; its current directory is the rest of the path.
void TakeWorkingDirectory(DosState& s) {
  s.current = 2;
  char* wd = getcwd(nullptr, 0);
  if (!wd) return;
  std::string cwd(wd);
  std::free(wd);
  size_t best_len = 0;
  int best = 2;
  for (int i = 0; i < 26; ++i) {
    const DosDrive& d = s.drives[i];
    if (!d.mapped || !Inside(cwd, d.root)) continue;
    size_t len = d.root == "/" ? 1 : d.root.size();
    if (len > best_len) {
      best = i;
      best_len = len;
    }
  }
  s.current = best;
  s.drives[best].cwd = NamesBelow(cwd, s.drives[best].root);
  NoteUnlistedNames(s.drives[best], s.drives[best].cwd);
}

DosState& St() {
  DosState& s = g_dos;
  if (!s.ready) {
    LoadDrives(s);
    TakeWorkingDirectory(s);
    s.ready = true;
  }
  return s;
}

// Parses an optional drive prefix; returns the drive index (0 = A, -1 for
// a prefix that is no letter) and the rest of the path.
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

// The DOS names of a path of host names below a drive's root.
std::vector<std::string> DosComponents(const DosDrive& d, const std::vector<std::string>& comps) {
  std::vector<std::string> r;
  for (size_t i = 0; i < comps.size(); ++i) r.push_back(DosNameOf(HostPathBelow(d.root, comps, i), comps[i]));
  return r;
}

// A component in a directory that cannot be listed: a name noted above, or
// a host name as written. Empty when it is not there.
std::string UnlistedComponent(const std::string& dir, std::string_view comp) {
  std::string name(comp);
  auto& names = g_dos.unlisted;
  auto it = names.find({dir, NormalizeComponent(comp)});
  if (it != names.end()) name = it->second;
  struct stat st;
  if (lstat(JoinHostPath(dir, name).c_str(), &st) == 0) return name;
  return {};
}

// Makes the process's working directory the current drive's directory.
bool FollowCurrent(DosState& s) {
  DosDrive& d = s.drives[s.current];
  return chdir(HostPathBelow(d.root, d.cwd).c_str()) == 0;
}

// Whether two stats are of the same file.
bool SameFile(const struct stat& a, const struct stat& b) { return a.st_dev == b.st_dev && a.st_ino == b.st_ino; }

}  // namespace

void FollowWorkingDirectory() {
  DosState& s = St();
  DosDrive& d = s.drives[s.current];
  struct stat here, named;
  if (stat(".", &here) != 0) return;
  if (stat(HostPathBelow(d.root, d.cwd).c_str(), &named) == 0 && SameFile(here, named)) return;
  char* wd = getcwd(nullptr, 0);
  if (!wd) return;  // the directory was removed: its names are all there is
  std::string cwd(wd);
  std::free(wd);
  if (!Inside(cwd, d.root)) return;
  d.cwd = NamesBelow(cwd, d.root);
  NoteUnlistedNames(d, d.cwd);
}

DosDrive& DriveAt(int index) { return St().drives[index]; }
int CurrentDriveIndex() { return St().current; }

std::string HostPathBelow(const std::string& root, const std::vector<std::string>& comps, size_t count) {
  std::string r = root;
  for (size_t i = 0; i < count && i < comps.size(); ++i) r = JoinHostPath(r, comps[i]);
  return r;
}

std::string HostPathBelow(const std::string& root, const std::vector<std::string>& comps) {
  return HostPathBelow(root, comps, comps.size());
}

int DosDirCodeFromErrno(int err) {
  return err == ENOENT || err == ENOTDIR ? DosPathNotFound : DosCodeFromErrno(err);
}

bool IsHostDirectory(const std::string& host) {
  struct stat st;
  return stat(host.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

int WalkDosPath(std::string_view dos_path, bool allow_new, int& drive, std::vector<std::string>& comps,
                bool& exists) {
  DosState& s = St();
  exists = true;
  std::string_view rest;
  drive = ParseDrive(dos_path, rest);
  if (drive < 0 || !s.drives[drive].mapped) return DosInvalidDrive;
  const DosDrive& d = s.drives[drive];
  if (!IsHostDirectory(d.root)) return DosDriveNotReady;
  if (!rest.empty() && IsSep(rest[0])) {
    comps.clear();
  } else {
    if (drive == s.current) FollowWorkingDirectory();
    comps = d.cwd;
  }
  std::vector<std::string_view> tokens = SplitPath(rest, "\\/");
  for (size_t i = 0; i < tokens.size(); ++i) {
    std::string_view t = tokens[i];
    bool last = i + 1 == tokens.size();
    if (t == ".") continue;
    if (t == "..") {
      if (!comps.empty()) comps.pop_back();
      continue;
    }
    std::string host;
    std::string dir = HostPathBelow(d.root, comps);
    int err = 0;
    if (std::shared_ptr<const DosDirMap> map = DirectoryMap(dir, err)) {
      host = LookupInMap(*map, t);
    } else {
      if (err != EACCES) return DosDirCodeFromErrno(err);
      host = UnlistedComponent(dir, t);
      if (host.empty()) return DosCodeFromErrno(err);
    }
    if (host.empty()) {
      if (!last) return DosPathNotFound;
      if (!allow_new) return DosFileNotFound;
      std::string name = NewDosName(t);
      if (name.empty()) return DosPathNotFound;
      comps.push_back(name);
      exists = false;
      return DosOk;
    }
    comps.push_back(host);
    if (!last && !IsHostDirectory(HostPathBelow(d.root, comps))) return DosPathNotFound;
  }
  return DosOk;
}

void ResetDosState() {
  g_dos = {};
  ForgetDirectoryMaps();
  St();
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
  err = DosOk;
  if (d < 0 || d >= 26) {
    d = s.current;
    err = DosInvalidDrive;
  }
  dir = std::string(1, static_cast<char>('A' + d)) + ":\\";
  if (!s.drives[d].mapped) {
    err = DosInvalidDrive;
    return;
  }
  if (d == s.current) FollowWorkingDirectory();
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
  if (path.empty()) return DosPathNotFound;
  DosState& s = St();
  int drive = 0;
  std::vector<std::string> comps;
  bool exists = true;
  int code = WalkDosPath(path, false, drive, comps, exists);
  if (code == DosFileNotFound) code = DosPathNotFound;
  if (code) return code;
  DosDrive& d = s.drives[drive];
  std::string host = HostPathBelow(d.root, comps);
  if (!IsHostDirectory(host)) return DosPathNotFound;
  if (drive == s.current) {
    if (chdir(host.c_str()) != 0) return DosDirCodeFromErrno(errno);
  } else if (access(host.c_str(), X_OK) != 0) {
    return DosCodeFromErrno(errno);
  }
  d.cwd = comps;
  NoteUnlistedNames(d, d.cwd);
  return DosOk;
}

std::string CurrentHostDir() {
  DosState& s = St();
  FollowWorkingDirectory();
  const DosDrive& d = s.drives[s.current];
  std::string host = HostPathBelow(d.root, d.cwd);
  return IsHostDirectory(host) ? host : std::string();
}

int DosToHost(std::string_view dos_path, std::string& host_path) {
  if (dos_path.empty()) return DosFileNotFound;
  int drive = 0;
  std::vector<std::string> comps;
  bool exists = true;
  int code = WalkDosPath(dos_path, true, drive, comps, exists);
  if (code) return code;
  host_path = HostPathBelow(St().drives[drive].root, comps);
  return DosOk;
}
