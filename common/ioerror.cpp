/*
 * Turns a failed file operation into a message and an orderly end of the program. CheckIOError
 * collects the codes, IOErrorMessage looks them up in one table, and a match goes to Report, which
 * does not return. Codes absent from the table let the program go on.
 */
#include "common/ioerror.h"

#include "common/keymouse.h"
#include "common/wincursor.h"
#include "platform/crt.h"
#include "platform/dos.h"
#include "platform/doscodes.h"
#include "platform/program.h"
#include "platform/textfile.h"
#include "platform/video.h"

namespace {
struct ErrorMessage {
  int code;
  const char* text;
};
constexpr ErrorMessage kMessages[] = {
    {DosFileNotFound, "*** File not found ***"},
    {DosPathNotFound, "*** Path not found ***"},
    {DosTooManyOpenFiles, "*** Too many open files ***"},
    {DosAccessDenied, "*** Access denied ***"},
    {DosNotEnoughMemory, "*** Not enough memory ***"},
    {RtDiskWriteError, "*** Disk is full ***"},
    {DosWriteProtected, "*** Disk is write-protected ***"},
    {DosDriveNotReady, "*** Drive is not ready ***"},
    {DosUnknownMedia, "*** Unknown media type ***"},
};

[[noreturn]] void Report(const char* message) {
  ResetScreen();
  WriteLn(message);
  WriteLn("Press any key to end program.");
  WaitForAnyKey();
  ProgramEnd(0);
}
}  // namespace

const char* IOErrorMessage(int code) {
  for (const ErrorMessage& m : kMessages)
    if (m.code == code) return m.text;
  return nullptr;
}

void ResetScreen() {
  uint8_t mode = BiosVideoMode();
  // Modes 3 and 7 are already text modes, so clearing is enough; any other mode is switched to 3.
  if (mode == 7 || mode == 3) {
    CursorOn();
    ClrScr();
  } else {
    TextMode(3);
  }
}

void CheckIOError() {
  int io = IOResult();
  int dos = DosError;
  // A pending I/O code takes precedence: even when it has no message, the DOS code is not looked
  // at.
  if (io > 0) {
    if (const char* m = IOErrorMessage(io)) Report(m);
    return;
  }
  if (const char* m = IOErrorMessage(dos)) Report(m);
}
