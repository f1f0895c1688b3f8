/*
 * Hands the command line and the about text to TakeProgramOptions, then runs the editor, whose
 * return value becomes the exit code.
 */
#include "editor/zebinfo.h"
#include "platform/options.h"

namespace {
// Adjacent literals join into one field, so only a comma starts the next and each line needs its
// own newline.
constexpr ProgramAbout kAbout = {
    "zebinfo", "",
    "ZEBInfo, the menu file editor of Zebrant. Run it in the home directory: it\n"
    "lists the menu files there; Enter edits the one under the bar, Esc asks for\n"
    "the name of a new one. A file opens as a table of topics, program lines and\n"
    "paths; Esc sorts the rows and writes the file. Ctrl+C ends at once and\n"
    "writes nothing (exit code 130).\n",
    "  ZEBSetup.set     read: the colours (zebsetup writes it)\n"
    "  *.ZEB            read and written: the menu files; Menu.ZEB is the main menu\n",
};
}  // namespace

int main(int argc, char** argv) {
  TakeProgramOptions(argc, argv, kAbout);
  return ZebInfoMain();
}
