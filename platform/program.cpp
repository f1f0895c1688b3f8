#include "platform/program.h"

#include <cstdlib>

#include "platform/console.h"
#include "platform/crt.h"

static std::function<void(int)> g_end_hook;
static int g_exit_override = -1;

void SetExitStatusOverride(int status) { g_exit_override = status; }

void SetProgramEndHook(std::function<void(int)> hook) { g_end_hook = std::move(hook); }

void InterceptProgramEnd() {
  SetProgramEndHook([](int code) { throw ProgramEnded{code}; });
}

void ProgramEnd(int exit_code) {
  if (g_exit_override >= 0) exit_code = g_exit_override;
  FlushScreen();
  if (g_end_hook) {
    g_end_hook(exit_code);
    std::abort();  // the hook must not return
  }
  if (Backend* b = CurrentBackend()) b->Shutdown();
  std::exit(exit_code);
}
