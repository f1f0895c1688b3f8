// zebsavestop: a test program for a save cut short. It starts the console,
// begins to replace the text file named by its argument (the new content
// written out to the temporary beside it), shows "saving" and waits for a
// key before it closes the file: a test ends it by a signal in the middle of
// the save. The key q closes the file (the new content in place) and ends.
#include <string>

#include "platform/crt.h"
#include "platform/program.h"
#include "platform/textfile.h"

int main(int argc, char** argv) {
  if (argc != 2) return 2;
  StartConsole();
  TextFile f;
  Assign(f, argv[1]);
  Rewrite(f);
  for (int i = 0; i < 100; ++i) WriteLn(f, "new content, line " + std::to_string(i));
  Flush(f);
  if (int code = IOResult()) {
    WriteLn("failed " + std::to_string(code));
    ReadKey();
    ProgramEnd(1);
  }
  Write("saving");
  while (ReadKey() != 'q') {
  }
  Close(f);
  ProgramEnd(IOResult() == 0 ? 0 : 1);
}
