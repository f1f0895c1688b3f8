#include "help/zebhelp.h"

#include <string>

#include "common/banner.h"
#include "common/ioerror.h"
#include "common/screen.h"
#include "common/wincursor.h"
#include "platform/crt.h"
#include "platform/program.h"
#include "platform/textfile.h"

namespace {

// The row the cursor stands in before a line is written that makes the
// screen full: the prompt then goes into the last row.
constexpr int kPromptBeforeRow = 24;
constexpr int kPromptRow = 25;

void ShowBanner() {
  WriteLn("ZEBHelp");
  for (const char* line : kBannerLines) WriteLn(line);
  WriteLn("");
}

void WaitForKey() { ReadKey(); }

// Pages the open help file: before each line, a cursor in row 24 means the
// screen is full; the reader is asked for a key and the screen starts over.
// On a terminal of 24 rows the console leaves out a row that shows nothing
// and never the cursor's: at a page's prompt that is row 24, blank above
// the prompt, so the page's text and its prompt are all in view; at the
// last prompt it is a blank row below it.
void ShowHelpText(TextFile& help) {
  while (!Eof(help)) {
    std::string line;
    ReadLn(help, line);
    if (WhereY() == kPromptBeforeRow) {
      GotoXY(1, kPromptRow);
      Write("Press any key to continue.");
      WaitForKey();
      ClrScr();
    }
    WriteLn(line);
  }
}
}  // namespace

int ZebHelpMain() {
  StartConsole();
  SetInterruptEndsProgram(true);  // Ctrl+C leaves every screen
  InitScreen();
  InitWinTTT();

  ResetScreen();
  ShowBanner();

  TextFile help;
  Assign(help, "ZEBHelp.txt");
  Reset(help);
  CheckIOError();

  ShowHelpText(help);

  Close(help);
  CheckIOError();

  Write("Press any key to end program.");
  WaitForKey();
  ClrScr();
  ProgramEnd(0);
}
