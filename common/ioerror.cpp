#include "common/ioerror.h"

#include "common/wincursor.h"
#include "platform/crt.h"
#include "platform/dos.h"
#include "platform/program.h"
#include "platform/textfile.h"
#include "platform/video.h"

namespace {
struct ErrorMessage {
  int code;
  const char* text;
};
constexpr ErrorMessage kMessages[] = {
    {2, "*** File not found ***"},
    {3, "*** Path not found ***"},
    {4, "*** Too many open files ***"},
    {5, "*** Access denied ***"},
    {8, "*** Not enough memory ***"},
    {101, "*** Disk is full ***"},
    {150, "*** Disk is write-protected ***"},
    {152, "*** Drive is not ready ***"},
    {157, "*** Unknown media type ***"},
};

[[noreturn]] void Report(const char* message) {
  ResetScreen();
  WriteLn(message);
  WriteLn("Press any key to end program.");
  ReadKey();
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
  if (io > 0) {
    if (const char* m = IOErrorMessage(io)) Report(m);
    return;
  }
  if (const char* m = IOErrorMessage(dos)) Report(m);
}
