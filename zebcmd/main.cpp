// zebcmd FILE.BAT: runs a batch file to its end, as the DOS command
// interpreter does. The file is found as a batch line's name would be
// (without regard to case, ".BAT" implied).
// Exit codes: 0 the batch ran to its end, 1 the batch file is missing or
// cannot be read, 2 no (or more than one) argument, or an unknown option.
#include <cstdio>
#include <string>

#include "platform/options.h"
#include "zebcmd/interpreter.h"
#include "zebcmd/lookup.h"

namespace {
constexpr ProgramAbout kAbout = {
    "zebcmd", "FILE.BAT",
    "The batch interpreter of Zebrant: runs FILE.BAT line by line as the DOS\n"
    "command interpreter does (ECHO, CD, a drive, CLS, GOTO, PAUSE, REM, TYPE,\n"
    "EXIT); any other line runs as a shell line. The menu system runs with\n"
    "    zebcmd L.BAT\n"
    "in its home directory. Exit codes: 0 the batch ran to its end, 1 the batch\n"
    "file is missing or cannot be read, 2 a wrong command line.\n",
    "  FILE.BAT         read again before each line (a program may rewrite it)\n",
};
}  // namespace

int main(int argc, char** argv) {
  const int first = TakeProgramOptions(argc, argv, kAbout);
  argc -= first - 1;
  argv += first - 1;
  if (argc != 2 || argv[1][0] == '\0') {
    std::fprintf(stderr, "Usage: zebcmd FILE.BAT\n");
    return 2;
  }
  // The batch file is reopened before every line, after CD lines have moved
  // the working directory: its path is kept absolute.
  std::string path;
  switch (zebcmd::FindBatchArgument(argv[1], path)) {
    case zebcmd::BatchArg::Found:
      return zebcmd::RunBatch(path);
    case zebcmd::BatchArg::Denied:
      std::fprintf(stderr, "zebcmd: %s: Access denied\n", argv[1]);
      return 1;
    case zebcmd::BatchArg::Missing:
      break;
  }
  std::fprintf(stderr, "zebcmd: %s: Batch file missing\n", argv[1]);
  return 1;
}
