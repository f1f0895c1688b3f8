#include "platform/program.h"

#include <signal.h>

#include <cstdlib>

#include "platform/console.h"
#include "platform/crt.h"

namespace {
struct ProgramState {
  std::function<void(int)> end_hook;
  int exit_override = -1;
};
ProgramState g;

constexpr int kInterruptStatus = 128 + SIGINT;
constexpr int kHangUpIgnoredStatus = 1;

// The test hook, when there is one, takes the end.
void HandToHook(int exit_code) {
  if (!g.end_hook) return;
  g.end_hook(exit_code);
  std::abort();  // the hook must not return
}

// The last frame, then the terminal as it was.
void ShutDownScreen() {
  if (Backend* b = CurrentBackend()) b->Shutdown(CurrentScreen());
}

// The end by a signal, once the terminal is restored: the status a parent
// and a shell expect of it.
[[noreturn]] void EndBySignal(int sig, bool even_if_ignored, int status_if_alive) {
  if (even_if_ignored) {
    struct sigaction dfl {};
    dfl.sa_handler = SIG_DFL;
    sigemptyset(&dfl.sa_mask);
    sigaction(sig, &dfl, nullptr);
  }
  sigset_t set;
  sigemptyset(&set);
  sigaddset(&set, sig);
  sigprocmask(SIG_UNBLOCK, &set, nullptr);
  raise(sig);
  ProgramEnd(status_if_alive);
}
}  // namespace

void SetExitStatusOverride(int status) { g.exit_override = status; }

void SetProgramEndHook(std::function<void(int)> hook) { g.end_hook = std::move(hook); }

void InterceptProgramEnd() {
  SetProgramEndHook([](int code) { throw ProgramEnded{code}; });
}

void ProgramEnd(int exit_code) {
  if (g.exit_override >= 0) exit_code = g.exit_override;
  FlushScreen();
  HandToHook(exit_code);
  ShutDownScreen();
  std::exit(exit_code);
}

void ProgramEndByInterrupt() {
  FlushScreen();
  HandToHook(kInterruptStatus);
  ShutDownScreen();
  EndBySignal(SIGINT, true, kInterruptStatus);
}

void ProgramEndByHangUp() {
  HandToHook(kHangUpIgnoredStatus);
  ShutDownScreen();
  EndBySignal(SIGHUP, false, kHangUpIgnoredStatus);
}

void ProgramEndSaying(int exit_code, const char* line) {
  if (g.exit_override >= 0) exit_code = g.exit_override;
  FlushScreen();
  HandToHook(exit_code);
  if (Backend* b = CurrentBackend()) {
    b->Shutdown(CurrentScreen());
    b->SayBelowScreen(line);
  }
  std::exit(exit_code);
}
