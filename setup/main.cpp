/*
 * Starts the setup program: the command line goes to the options code with the texts of kAbout,
 * then ZebSetupMain does the work and its return value becomes the exit code.
 */
#include "platform/options.h"
#include "setup/zebsetup.h"

namespace {
constexpr ProgramAbout kAbout = {
    "zebsetup", "",
    "ZEBSetup, the setup program of Zebrant. Run it in the home directory: it\n"
    "keeps the menus' colours and mouse values in ZEBSetup.set and points lines 4\n"
    "and 5 of L.BAT at the home. At its opening text C goes on and Q quits; its\n"
    "menu ends with \"Save setup and quit\" or \"Quit without saving setup\".\n"
    "Ctrl+C ends at once and writes nothing (exit code 130).\n",
    "  ZEBSetup.set     read and written (the standard values on a first run)\n"
    "  L.BAT            read and written: lines 4 and 5 name the home\n",
};
}  // namespace

int main(int argc, char** argv) {
  // Has to come first, as ZebSetupMain is not given the arguments.
  TakeProgramOptions(argc, argv, kAbout);
  return ZebSetupMain();
}
