// zebcmd FILE.BAT: runs a batch file to its end, as the DOS command
// interpreter does. The file is found as a batch line's name would be
// (without regard to case, ".BAT" implied).
// Exit codes: 0 the batch ran to its end, 1 the batch file is missing or
// cannot be read, 2 no (or more than one) argument.
#include <cstdio>
#include <string>

#include "zebcmd/interpreter.h"
#include "zebcmd/lookup.h"

int main(int argc, char** argv) {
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
