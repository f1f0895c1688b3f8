// zebptydemo: a test program for the terminal backend. It draws known
// screens (demo_pattern.h) and changes them on keys, so that the tests can
// compare what the terminal shows with the cell buffer.
//
//   zebptydemo pattern   the full pattern; keys: n next change, h hide the
//                        cursor, j the cursor to the last row, k row 1
//                        named to stay in view (KeepRowInView), b a tone,
//                        B ten tones of a second each, s busy for half a
//                        second, q end (exit 0), a abort
//   zebptydemo idle      the same, with the session's idle logout armed
//   zebptydemo info      the BIOS video mode, the adapter and the mouse
//                        driver's presence as text; q ends
//   zebptydemo jobctl    runs "pattern" as a job of its own process group
//                        in the foreground of the terminal (as a shell with
//                        job control does), waits for it, exits as it did
//   zebptydemo jobrace   the same; on SIGUSR1 it plays a shell that takes
//                        the terminal back before the job's stop handler
//                        runs: the terminal to the shell, SIGTSTP to the
//                        job, and once the job has stopped, the terminal to
//                        the job and SIGCONT (fg)
//   zebptydemo jobkill   the same; on SIGUSR1 it takes the terminal back
//                        and then sends SIGTERM to the job (a shell that
//                        wins the race with the job's handler), waits for
//                        it, exits as it did
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <string>

#include "platform/crt.h"
#include "platform/mouse.h"
#include "platform/program.h"
#include "platform/session.h"
#include "platform/video.h"
#include "programs/demo_pattern.h"

namespace {

int Pattern(bool idle = false) {
  StartConsole();
  if (idle) ArmIdleLogout();
  // A program that uses the mouse: the driver's reset switches the
  // terminal's mouse reports on.
  Registers reset;
  reset.ax = 0x00;
  Intr33(reset);
  demo::FillPattern(VideoRam);
  HardwareCursor.x = demo::kCursorX;
  HardwareCursor.y = demo::kCursorY;
  int step = 0;
  for (;;) {
    uint8_t c = ReadKey();
    switch (c) {
      case 'n':
        demo::ApplyChange(VideoRam, step++);
        break;
      case 'h':
        HardwareCursor.start = 0x20;
        break;
      case 'j':
        HardwareCursor.x = demo::kLastRowCursorX;
        HardwareCursor.y = kScreenRows - 1;
        break;
      case 'k':
        KeepRowInView(1);
        break;
      case 's':
        Delay(500);
        break;
      case 'b':
        Sound(440);
        Delay(50);
        NoSound();
        break;
      case 'B':
        for (int i = 0; i < 10; ++i) {
          Sound(220);
          Delay(1000);
          NoSound();
        }
        break;
      case 'a':
        std::abort();
      case 'q':
        TextAttr = demo::kEndAttr;
        HardwareCursor.x = demo::kEndX;
        HardwareCursor.y = demo::kEndY;
        ProgramEnd(0);
      default:
        break;
    }
  }
}

int Info() {
  StartConsole();
  Registers r;
  r.ax = 0x1C00;  // video state buffer size: answered by a VGA only
  Intr10(r);
  std::string s = "mode " + std::to_string(BiosVideoMode()) + " vga " +
                  std::string(r.al() == 0x1C ? "yes" : "no") + " mouse " +
                  std::string(MouseVectorOffset() != 0 ? "yes" : "no");
  GotoXY(1, 1);
  Write(s);
  while (ReadKey() != 'q') {
  }
  ProgramEnd(0);
}

volatile sig_atomic_t g_race = 0;
void OnRace(int) { g_race = 1; }

// The terminal to a process group, as a shell does (SIGTTOU blocked: the
// shell may be in the background when it does so).
void GiveTerminal(pid_t pgrp) {
  sigset_t block, old;
  sigemptyset(&block);
  sigaddset(&block, SIGTTOU);
  sigprocmask(SIG_BLOCK, &block, &old);
  tcsetpgrp(0, pgrp);
  sigprocmask(SIG_SETMASK, &old, nullptr);
}

enum class Shell { Waits, StopsFirst, KillsFirst };

int JobControl(const char* self, Shell shell) {
  const bool race = shell != Shell::Waits;
  if (race) {
    struct sigaction sa {};
    sa.sa_handler = OnRace;
    sigemptyset(&sa.sa_mask);
    sigaction(SIGUSR1, &sa, nullptr);  // no SA_RESTART: waitpid returns
  }
  pid_t child = fork();
  if (child < 0) return 1;
  if (child == 0) {
    setpgid(0, 0);
    sigset_t block, old;
    sigemptyset(&block);
    sigaddset(&block, SIGTTOU);
    sigprocmask(SIG_BLOCK, &block, &old);
    tcsetpgrp(0, getpid());
    sigprocmask(SIG_SETMASK, &old, nullptr);
    execl(self, self, "pattern", static_cast<char*>(nullptr));
    _exit(127);
  }
  setpgid(child, child);
  int status = 0;
  for (;;) {
    const pid_t r = waitpid(child, &status, race ? WUNTRACED : 0);
    if (r == child && !WIFSTOPPED(status)) break;
    if (g_race && shell == Shell::KillsFirst) {
      g_race = 0;
      GiveTerminal(getpgrp());
      kill(-child, SIGTERM);
    } else if (g_race) {
      g_race = 0;
      GiveTerminal(getpgrp());
      kill(-child, SIGTSTP);
      while (waitpid(child, &status, WUNTRACED) < 0) {
      }
      GiveTerminal(child);
      kill(-child, SIGCONT);
    }
  }
  if (WIFEXITED(status)) return WEXITSTATUS(status);
  return 128 + WTERMSIG(status);
}

}  // namespace

int main(int argc, char** argv) {
  const char* mode = argc > 1 ? argv[1] : "pattern";
  if (std::strcmp(mode, "info") == 0) return Info();
  if (std::strcmp(mode, "idle") == 0) return Pattern(true);
  if (std::strcmp(mode, "jobctl") == 0) return JobControl(argv[0], Shell::Waits);
  if (std::strcmp(mode, "jobrace") == 0) return JobControl(argv[0], Shell::StopsFirst);
  if (std::strcmp(mode, "jobkill") == 0) return JobControl(argv[0], Shell::KillsFirst);
  return Pattern();
}
