// The stop of a process that catches its stop signals (to give the terminal
// its modes back first): the stop itself, as the default action does it.
#pragma once

// Stops the process by sig (SIGTSTP, SIGTTOU, ...) as its default action
// would, and returns when the process is continued: the signal's action and
// the signal mask are as before afterwards. In an orphaned process group
// the kernel discards the stop and it returns at once. Async-signal-safe:
// a stop handler calls it between giving the terminal back and taking it
// again.
void StopByDefault(int sig);
