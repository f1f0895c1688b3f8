/*
 * Sets up the terminal backend unless one exists; a refusal goes to standard error and the program
 * ends through ProgramEnd().
 */
#include <cstdio>
#include <cstdlib>
#include <string>

#include "platform/console.h"
#include "platform/crt.h"
#include "platform/program.h"
#include "platform/terminal.h"

void StartConsole() {
  if (CurrentBackend()) return;
  std::string refusal;
  std::unique_ptr<Backend> b = MakeTerminalBackend(&refusal);
  if (!b) {
    std::fputs((refusal + "\n").c_str(), stderr);
    ProgramEnd(1);
  }
  SetBackend(std::move(b));
}
