// zebcmd under zebrant: started as zebrant's child in the session's
// environment, waited for, and cleaned up after. A hang-up or SIGTERM is
// passed on to zebcmd, which gets a bounded time to end; what is left of the
// session's processes then is ended too (SIGHUP and SIGCONT, SIGKILL after a
// grace), so that nothing of the session stays running.
#pragma once
#include <string>
#include <vector>

namespace zebrant {

// How long zebcmd has to end after a passed-on hang-up or SIGTERM (it gives
// its own program 2 s before SIGKILL), and how long the processes of the
// session left after it have before SIGKILL.
constexpr int kZebcmdGraceMs = 4000;
constexpr int kLeftoverGraceMs = 2000;

struct SessionStart {
  std::string zebcmd;            // host path of zebcmd
  std::string batch;             // the batch file it runs
  std::string cwd;               // its working directory
  std::vector<std::string> env;  // its whole environment, NAME=value
};

struct SessionEnd {
  int status = 0;  // zebcmd's exit status (128 + the signal that killed it)
  int signal = 0;  // SIGHUP or SIGTERM when one ended the session, else 0
};

// Holds back the signals that the session waits for (hang-up, SIGTERM,
// children, and the terminal's SIGINT, SIGQUIT and SIGTSTP, which are the
// running program's), so that one that comes before the wait is not lost.
// Call it before making anything that the end must remove.
void HoldSignals();

// Starts zebcmd and waits for it to end. A stop of zebcmd (the job stopped
// from the shell) stops zebrant too, after zebcmd, and the continue goes on
// to zebcmd. False with a message when zebcmd could not be started.
bool RunSession(const SessionStart& start, SessionEnd& end, std::string& error);

// Ends zebrant by the signal, with its default action, so that its parent
// sees the usual status.
[[noreturn]] void EndBySignal(int sig);

}  // namespace zebrant
