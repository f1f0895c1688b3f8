// DOS names of host files: 8.3 names, aliases, and the DOS names of a whole
// host directory. For the DOS view's own files (platform/dos*.cpp).
#pragma once
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

// Characters a DOS name may hold besides the dot between base and extension.
bool ValidDosChar(char ch);
// Whether an upper-cased name is a valid 8.3 name as it stands.
bool IsValid83(std::string_view up);
// A DOS path component as the name it stands for: upper case, and "NAME." is
// "NAME".
std::string NormalizeComponent(std::string_view comp);
// The DOS spelling of a name about to be created: upper case, the base cut
// to 8 characters and the extension to 3. Empty when it cannot be a DOS name.
std::string NewDosName(std::string_view comp);
// The DOS name a host name has when nothing clashes with it.
std::string LoneDosName(const std::string& host_name);

struct DosDirEntry {
  std::string host;
  std::string dos;
  bool hidden = false;  // a host name starting with ".": never listed, but named
};

// The DOS names of one host directory, in host name order.
struct DosDirMap {
  std::vector<DosDirEntry> entries;
  std::vector<size_t> in_dos_order;                  // the entries with a DOS name, in DOS name order
  std::unordered_map<std::string, size_t> by_dos;    // DOS name -> entry
  std::unordered_map<std::string, size_t> by_host;   // host name -> entry
  std::unordered_map<std::string, size_t> by_upper;  // upper-cased host name -> first entry
  // The aliases earlier builds gave ("LONGFI~1.TXT" -> entry), made when a
  // lookup first needs them.
  mutable std::shared_ptr<const std::unordered_map<std::string, size_t>> former;
};

// Reads a host directory and gives every entry its DOS name: valid 8.3
// names first (the first in host name order wins a name that several host
// names upper-case to), then aliases, then aliases for the hidden names, so
// that a hidden name never changes the name of a visible one.
//
// An alias is made from the host name alone: up to three characters of the
// upper-cased base without invalid characters, "~", a code of a letter and
// three letters or digits from a hash of the whole name, and the first three
// characters of the last extension ("longfilename.txt" gives LON~K3Q7.TXT).
// Where two names of the directory meet on one alias (two names that share
// the prefix and the extension do so once in 1.2 million), the first in host
// name order keeps it and the other takes the next free code after its own.
// Time and space linear in the names. Returns 0 or the errno of reading the
// directory.
int MapDirectory(const std::string& host_dir, DosDirMap& out);

// The DOS names of a host directory, kept between calls. A kept map serves
// as long as the directory has the identity and the change times it was
// read with (device, inode, size, modification and status change times),
// so that every change to its names is seen at once; a directory whose last
// change is too recent for a further change to show in those times is read
// again on every call. nullptr, with err the errno of reading it, when the
// directory cannot be read.
std::shared_ptr<const DosDirMap> DirectoryMap(const std::string& host_dir, int& err);
// Forgets every kept map.
void ForgetDirectoryMaps();
// How many times a host directory has been read to map it.
uint64_t DirectoryReads();

// Looks a DOS path component up in a mapped directory: its DOS name (an 8.3
// name or an alias), then the host name as written, then the host name
// without regard to case; a component holding code page 437 characters is
// also looked for as the same characters in UTF-8. Last, an alias of the
// form earlier builds gave ("LONGFI~2.TXT", numbered in host name order):
// the entry that numbering gives it in the directory as it is now, else the
// only entry that could have had it. The host name, or empty.
std::string LookupInMap(const DosDirMap& map, std::string_view comp);
