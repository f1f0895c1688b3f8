// The error codes of DOS and of the run time's file operations, by name, and
// the one mapping from host errors to them. DosError (the directory search)
// and IOResult (the text files) hold these numbers; one table of names serves
// both, as the numbers never clash.
#pragma once

// ---- DOS: what a DOS call leaves ----------------------------------------------
constexpr int DosOk = 0;
constexpr int DosFileNotFound = 2;
constexpr int DosPathNotFound = 3;
constexpr int DosTooManyOpenFiles = 4;
constexpr int DosAccessDenied = 5;  // also a directory opened as a file, a read-only file written
constexpr int DosNotEnoughMemory = 8;
constexpr int DosInvalidDrive = 15;
constexpr int DosNoMoreFiles = 18;  // a search ran out of entries

// ---- The run time's I/O errors --------------------------------------------------
constexpr int RtDiskReadError = 100;
constexpr int RtDiskWriteError = 101;  // a full disk among them
constexpr int RtFileNotAssigned = 102;
constexpr int RtFileNotOpen = 103;
constexpr int RtNotOpenForInput = 104;
constexpr int RtNotOpenForOutput = 105;

// ---- Critical errors: the device itself -----------------------------------------
constexpr int DosWriteProtected = 150;
constexpr int DosDriveNotReady = 152;  // also a drive whose host directory is gone
constexpr int DosUnknownMedia = 157;

// A host errno as a DOS code: ENOENT 2, ENOTDIR 3, EMFILE/ENFILE 4,
// EACCES/EPERM/EISDIR 5, ENOMEM 8, ENOSPC/EDQUOT 101, EROFS 150, ENXIO 152;
// 0 stays 0 and every other error is 5.
int DosCodeFromErrno(int err);
// A host errno of a write as a DOS code: EROFS 150, ENXIO 152, EACCES/EPERM 5,
// every other failed write 101.
int DosWriteCodeFromErrno(int err);
