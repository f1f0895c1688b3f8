// ZEBHelp, the help viewer: a banner, then ZEBHelp.txt from the current
// directory one screenful at a time.
#pragma once

// The program: runs the start-ups, shows the banner and the help text and
// ends the program with exit code 0 (it does not return).
int ZebHelpMain();
