// The session's private directory: made fresh for each session (mode 0700,
// owned by the user), holding the session's copy of the home's launch batch
// file, and removed with everything in it when the session ends.
#pragma once
#include <string>

namespace zebrant {

// The name of the copy in the session directory.
constexpr const char* kSessionBatchName = "L.BAT";

// Whether a directory may hold the user's private session directories: an
// absolute path to a directory owned by the user, writable by it and by
// nobody else (as $XDG_RUNTIME_DIR must be).
bool UsableRuntimeDir(const std::string& dir);

// Makes a fresh 0700 directory: inside runtime_dir when that is usable, else
// under tmp_dir (the temporary directory) with mkdtemp. Its names are 8.3
// names, so that the programs' DOS view reaches the batch file in it. Gives
// its absolute path, or false and a message.
bool MakeSessionDir(const std::string& runtime_dir, const std::string& tmp_dir, std::string& dir,
                    std::string& error);

// Finds the home's launch batch file (L.BAT in any case of letters). Gives
// its path, or false.
bool FindHomeBatch(const std::string& home, std::string& path);

// Copies the home's launch batch file into the session directory as
// kSessionBatchName (mode 0600). Gives the copy's path, or false and a
// message.
bool CopyHomeBatch(const std::string& home_batch, const std::string& dir, std::string& copy,
                   std::string& error);

// Removes the directory and everything in it, without following links.
// True when it is gone.
bool RemoveSessionDir(const std::string& dir);

}  // namespace zebrant
