#include <cstdio>
#include <cstdlib>

#include "platform/console.h"
#include "platform/crt.h"
#include "platform/program.h"
#include "platform/terminal.h"

void StartConsole() {
  if (CurrentBackend()) return;
  std::unique_ptr<Backend> b = MakeTerminalBackend();
  if (!b) {
    std::fputs("This program must be run on a terminal.\n", stderr);
    ProgramEnd(1);
  }
  SetBackend(std::move(b));
}
