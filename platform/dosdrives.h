// The drive table and the walk of a DOS path down the host tree, shared by
// the DOS view's files (platform/dos*.cpp).
#pragma once
#include <string>
#include <string_view>
#include <vector>

struct DosDrive {
  bool mapped = false;
  std::string root;              // host directory of the drive's root
  std::vector<std::string> cwd;  // current directory: host names from the root
};

// The drive with index 0 = A .. 25 = Z; the table is read on first use.
DosDrive& DriveAt(int index);
int CurrentDriveIndex();

// The current drive's directory follows the process's working directory:
// when its names no longer lead there (a directory on the way was renamed
// or moved) and the working directory still lies in the drive, they are
// taken again from the working directory.
void FollowWorkingDirectory();

// The host path of a drive's root and the first count components below it.
std::string HostPathBelow(const std::string& root, const std::vector<std::string>& comps, size_t count);
std::string HostPathBelow(const std::string& root, const std::vector<std::string>& comps);

// Walks a DOS path down the host tree. comps receives the host names from
// the drive's root. With allow_new, a last component that does not exist
// gets its DOS spelling and exists is false. Returns 0 or a DOS code.
int WalkDosPath(std::string_view dos_path, bool allow_new, int& drive, std::vector<std::string>& comps,
                bool& exists);

// A host errno of reading or entering a directory as a DOS code: a directory
// that is not there is a path that is not found.
int DosDirCodeFromErrno(int err);

bool IsHostDirectory(const std::string& host);
