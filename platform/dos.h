// The DOS view of the host file system: drives, 8.3 names, current
// directories, directory search and the DOS run time's name helpers.
#pragma once
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/doscodes.h"

// DOS error code left by the last directory search (DosOk, DosFileNotFound,
// DosPathNotFound, DosNoMoreFiles, ...).
// Programs may set it themselves (the launcher clears it).
extern int DosError;

constexpr uint8_t faReadOnly = 0x01;
constexpr uint8_t faHidden = 0x02;
constexpr uint8_t faSysFile = 0x04;
constexpr uint8_t faVolumeID = 0x08;
constexpr uint8_t faDirectory = 0x10;
constexpr uint8_t faArchive = 0x20;
constexpr uint8_t faAnyFile = 0x3F;

struct DosDirMap;

struct SearchRec {
  uint8_t Attr = 0;
  int32_t Time = 0;  // packed DOS date and time
  int32_t Size = 0;
  std::string Name;  // DOS 8.3 name, upper case
  // The search in progress (private to the DOS services): "." and ".."
  // first, then the directory's names that the mask matches, in DOS name
  // order, each looked at when the search reaches it.
  std::vector<SearchRec> pending;
  size_t next = 0;
  std::shared_ptr<const DosDirMap> dir_map;
  std::string host_dir;
  std::vector<size_t> matches;
  size_t next_match = 0;
  bool want_dirs = false;
};

// Find first / find next with a DOS mask ("C:\MENUS\*.ZEB", "*.*") and an
// attribute mask; both leave DosError.
void FindFirst(std::string_view path, uint8_t attr, SearchRec& s);
void FindNext(SearchRec& s);
// Whether a DOS name ("MENU.ZEB") matches a DOS mask ("*.ZEB"), field by
// field on the 8+3 name, as the directory search matches them.
bool DosMaskMatches(std::string_view mask, std::string_view name);

struct DateTime {
  uint16_t Year = 0, Month = 0, Day = 0, Hour = 0, Min = 0, Sec = 0;
};
void UnpackTime(int32_t packed, DateTime& dt);
void PackTime(const DateTime& dt, int32_t& packed);

// Splits "C:\DIR\NAME.EXT" into "C:\DIR\", "NAME", ".EXT".
void FSplit(std::string_view path, std::string& dir, std::string& name, std::string& ext);
// The full DOS path of a name ("C:\TOOLS\X.ZEB"), upper case.
std::string FExpand(std::string_view path);

// Free memory as the run time reports it, in bytes.
int32_t MemAvail();
int32_t MaxAvail();

// Current drive: 0 = A, 1 = B, 2 = C ...
int GetCurrentDrive();
// Makes a drive current; false when it is not mapped.
bool SetCurrentDrive(int drive);
// Current directory of a drive (0 the current drive, 1 A, 3 C), in DOS form
// "C:\TOOLS\MENU" or "C:\".
void GetDir(int drive, std::string& dir);
// The same, with the code: DosOk, or DosInvalidDrive when the drive is not
// mapped (dir is then the drive's root, "Q:\").
void GetDir(int drive, std::string& dir, int& err);
// Changes directory ("\X", "..", "X", "D:\Y" changes D's directory only).
// Returns 0, or the DOS code (3 path not found, 15 invalid drive).
int ChangeDir(std::string_view path);

// Whether a drive letter is mapped (C: always; more from ZEB_DRIVES).
bool DriveMapped(char letter);

// A DOS path (relative to the current drive and directory, or absolute) to the
// host path. Existing components are looked up case-insensitively (8.3 name,
// alias, host name); a last component that does not exist gets the DOS
// spelling in upper case. Returns 0 or the DOS code (2, 3, 15).
int DosToHost(std::string_view dos_path, std::string& host_path);
// The host path of the current drive's current directory, as the DOS view
// names it (following the process's working directory); empty when that
// directory is gone.
std::string CurrentHostDir();
// The DOS name (8.3 or alias) of an entry of a host directory.
std::string DosNameOf(const std::string& host_dir, const std::string& host_name);
// The entry of a host directory that a DOS path component names, looked up
// as a path's components are; empty when none does.
std::string HostNameOf(const std::string& host_dir, std::string_view dos_name);

// Forgets the drive table and the current directories: ZEB_DRIVES is read
// again and the current drive and directory are taken from the process's
// working directory (for tests that point a drive at a directory of theirs).
void ResetDosState();
