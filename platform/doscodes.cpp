// The run time's codes: host errors as DOS codes, and the free memory it
// reports.
#include "platform/doscodes.h"

#include <cerrno>
#include <cstdint>

#include "platform/dos.h"

int DosCodeFromErrno(int err) {
  switch (err) {
    case 0: return DosOk;
    case ENOENT: return DosFileNotFound;
    case ENOTDIR: return DosPathNotFound;
    case EMFILE:
    case ENFILE: return DosTooManyOpenFiles;
    case EACCES:
    case EPERM:
    case EISDIR: return DosAccessDenied;
    case ENOMEM: return DosNotEnoughMemory;
    case ENOSPC:
    case EDQUOT: return RtDiskWriteError;
    case EROFS: return DosWriteProtected;
    case ENXIO: return DosDriveNotReady;
    default: return DosAccessDenied;
  }
}

int DosWriteCodeFromErrno(int err) {
  switch (err) {
    case EROFS: return DosWriteProtected;
    case ENXIO: return DosDriveNotReady;
    case EACCES:
    case EPERM: return DosAccessDenied;
    default: return RtDiskWriteError;  // disk full and every other failed write
  }
}

// Conventional memory is not a limit on the host; the run time answers
// with what a DOS machine with its programs loaded would have free.
int32_t MemAvail() { return 589824; }
int32_t MaxAvail() { return 589824; }
