/*
 * Gives the command line and the program's description to TakeProgramOptions, then runs the
 * launcher. The options have to come first: ZebPickMain begins with CutBatchFile, which can
 * already cut the batch file on disk before the console is even started. The launcher ends the
 * program itself, through ProgramEnd.
 */
#include "launcher/zebpick.h"
#include "platform/options.h"

namespace {
constexpr ProgramAbout kAbout = {
    "zebpick", "",
    "ZEBPICK, the menu launcher of Zebrant. It shows the main menu (Menu.ZEB)\n"
    "and the sub-menu of the topic chosen, and appends the chosen command to the\n"
    "launch batch file L.BAT: it runs nothing itself. L.BAT runs it, so start the\n"
    "menu system in its home directory with\n"
    "    zebcmd L.BAT\n"
    "The arrow keys, PgUp, PgDn or the mouse move the bar; Enter or a click\n"
    "chooses; Esc or the right button goes back, and in the main menu ends.\n",
    "  ZEBSetup.set     read: the colours and mouse values (zebsetup writes it)\n"
    "  Menu.ZEB, *.ZEB  read: the main menu and its sub-menus (zebinfo writes them)\n"
    "  L.BAT            read and written: its head rewritten at each start, the\n"
    "                   chosen command appended after a pick\n"
    "all in the current directory, the home.\n",
};
}  // namespace

int main(int argc, char** argv) {
  TakeProgramOptions(argc, argv, kAbout);
  return ZebPickMain();
}
