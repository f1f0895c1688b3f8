/*
 * Hands the command line and the program's description to TakeProgramOptions first, then runs the
 * viewer, which itself ends the program with exit code 0.
 */
#include "help/zebhelp.h"
#include "platform/options.h"

namespace {
constexpr ProgramAbout kAbout = {
    "zebhelp", "",
    "ZEBHelp, the help viewer of Zebrant: pages the help text of the current\n"
    "directory. Any key shows the next page, Esc ends at any page; Ctrl+C ends\n"
    "with exit code 130.\n",
    "  ZEBHelp.txt      read: the help text, delivered with the programs\n",
};
}  // namespace

int main(int argc, char** argv) {
  TakeProgramOptions(argc, argv, kAbout);
  return ZebHelpMain();
}
