// zebrant: starts the menu system of a home in a session of its own, for a
// person at a terminal or as a login shell.
//
//   zebrant [--home DIR] [--locked] [--idle SECONDS] [--log syslog|FILE|off]
//   zebrant -c COMMAND
//
// The options come from the configuration file (/etc/zebrant.conf, or the
// file ZEB_CONF names) and the command line, which wins. The session runs
// zebcmd on a private copy of the home's L.BAT in a directory of its own,
// removed when the session ends.
// Exit codes: zebcmd's when the session ran (-c: the shell's); 1 when it
// could not start (no terminal, no L.BAT, a locked -c); 2 for a bad option
// or configuration, or when no home directory is given.
#pragma once
#include <string>
#include <vector>

#include "zebrant/options.h"

namespace zebrant {

int ZebrantMain(int argc, char** argv);

// zebcmd's environment in the session: the inherited one (NAME=value
// entries) with the session directory, lock-down (ZEB_LOCKED=1 and SHELL
// set to zebrant itself, own_path), the idle limit and the log as the
// options say, zebrant's own directory first on PATH, and the batch link of
// an outer interpreter dropped.
std::vector<std::string> SessionEnvironment(const std::vector<std::string>& inherited,
                                            const Options& options, const std::string& session_dir,
                                            const std::string& own_path);

}  // namespace zebrant
