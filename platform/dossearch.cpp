// Directory search: find first / find next with DOS wildcard masks matched
// field by field on the 8+3 name, and the DOS packing of dates and times.
// Results: "." and ".." first in a subdirectory, then the rest in DOS name
// order; the search leaves its code in DosError. The names come from the
// directory's map as the search starts; each entry's attributes, size and
// time are read when the search reaches it, so a search costs the names it
// goes through, not the whole directory's.
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <ctime>

#include "platform/ascii.h"
#include "platform/dos.h"
#include "platform/dosdrives.h"
#include "platform/dosnames.h"
#include "platform/hostpath.h"

int DosError = 0;

namespace {

// Splits a DOS name into its two fields, the way a name is laid out in a
// directory entry ("." and ".." are bases without an extension).
void SplitFields(std::string_view name, std::string_view& base, std::string_view& ext) {
  if (name == "." || name == "..") {
    base = name;
    ext = {};
    return;
  }
  size_t dot = name.find('.');
  base = name.substr(0, dot);
  ext = dot == std::string_view::npos ? std::string_view() : name.substr(dot + 1);
}

// One field of a mask against one field of a name, both padded with blanks
// to the field's width (at most 8): "*" turns the rest of the mask field
// into "?", and "?" matches any character, the padding blank included.
bool FieldMatches(std::string_view mask, std::string_view name, size_t width) {
  char m[8], n[8];
  std::fill(m, m + width, ' ');
  std::fill(n, n + width, ' ');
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

// The search's entry for a host file; false for what DOS has no name for
// (devices, pipes, sockets) and for a directory the attributes leave out.
bool EntryFor(const std::string& host, const std::string& dos, bool want_dirs, SearchRec& r) {
  struct stat sb;
  if (stat(host.c_str(), &sb) != 0) return false;
  r.Name = dos;
  r.Time = PackFromTime(sb.st_mtime);
  if (S_ISDIR(sb.st_mode)) {
    if (!want_dirs) return false;
    r.Attr = faDirectory;
  } else if (S_ISREG(sb.st_mode)) {
    r.Attr = faArchive;
    if ((sb.st_mode & S_IWUSR) == 0 || access(host.c_str(), W_OK) != 0) r.Attr |= faReadOnly;
    r.Size = sb.st_size > INT32_MAX ? INT32_MAX : static_cast<int32_t>(sb.st_size);
  } else {
    return false;
  }
  return true;
}

// The directory a search names (its part up to the mask), as host names
// below its drive's root. 0 or the search's code.
int SearchDirectory(std::string_view dir_part, int& drive, std::vector<std::string>& comps) {
  drive = CurrentDriveIndex();
  if (dir_part.empty()) {
    FollowWorkingDirectory();
    comps = DriveAt(drive).cwd;
    return IsHostDirectory(DriveAt(drive).root) ? DosOk : DosDriveNotReady;
  }
  bool exists = true;
  int code = WalkDosPath(dir_part, false, drive, comps, exists);
  if (code == DosFileNotFound || code == DosInvalidDrive) code = DosPathNotFound;
  return code;
}

}  // namespace

bool DosMaskMatches(std::string_view mask, std::string_view name) {
  std::string_view mb, me, nb, ne;
  SplitFields(mask, mb, me);
  SplitFields(name, nb, ne);
  return FieldMatches(mb, nb, 8) && FieldMatches(me, ne, 3);
}

namespace {

// Moves a search on to its next entry: DosOk with the entry in s, or
// DosNoMoreFiles.
int NextFound(SearchRec& s) {
  if (s.next < s.pending.size()) {
    const SearchRec e = s.pending[s.next];
    s.next++;
    CopyFound(s, e);
    return DosOk;
  }
  while (s.dir_map && s.next_match < s.matches.size()) {
    const DosDirEntry& e = s.dir_map->entries[s.matches[s.next_match++]];
    SearchRec r;
    if (!EntryFor(JoinHostPath(s.host_dir, e.host), e.dos, s.want_dirs, r)) continue;
    CopyFound(s, r);
    return DosOk;
  }
  return DosNoMoreFiles;
}

void StartSearch(SearchRec& s) {
  s.pending.clear();
  s.next = 0;
  s.dir_map.reset();
  s.host_dir.clear();
  s.matches.clear();
  s.next_match = 0;
  s.want_dirs = false;
}

}  // namespace

void FindFirst(std::string_view path, uint8_t attr, SearchRec& s) {
  StartSearch(s);
  size_t cut = path.find_last_of("\\/:");
  std::string_view dir_part = cut == std::string_view::npos ? std::string_view() : path.substr(0, cut + 1);
  std::string_view mask = cut == std::string_view::npos ? path : path.substr(cut + 1);
  if (mask.empty()) {
    DosError = DosPathNotFound;
    return;
  }
  int drive = 0;
  std::vector<std::string> comps;
  if (int code = SearchDirectory(dir_part, drive, comps)) {
    DosError = code;
    return;
  }
  const DosDrive& d = DriveAt(drive);
  std::string host_dir = HostPathBelow(d.root, comps);
  int err = 0;
  std::shared_ptr<const DosDirMap> map = DirectoryMap(host_dir, err);
  if (!map) {
    DosError = DosDirCodeFromErrno(err);
    return;
  }
  if (attr == faVolumeID) {  // a volume label search: there are no labels
    DosError = DosNoMoreFiles;
    return;
  }
  bool want_dirs = (attr & faDirectory) != 0;
  if (!comps.empty() && want_dirs) {
    const char* dots[2] = {".", ".."};
    std::string hosts[2] = {host_dir, HostPathBelow(d.root, comps, comps.size() - 1)};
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
  for (size_t i : map->in_dos_order) {
    const DosDirEntry& e = map->entries[i];
    if (!e.hidden && DosMaskMatches(mask, e.dos)) s.matches.push_back(i);
  }
  s.dir_map = std::move(map);
  s.host_dir = std::move(host_dir);
  s.want_dirs = want_dirs;
  if (NextFound(s) != DosOk) {
    StartSearch(s);
    DosError = HasWildcard(mask) ? DosNoMoreFiles : DosFileNotFound;
    return;
  }
  DosError = DosOk;
}

void FindNext(SearchRec& s) {
  DosError = NextFound(s);
  if (DosError != DosOk) StartSearch(s);  // the search is over: its names are let go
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
