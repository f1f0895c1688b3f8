// zebcmd FILE.BAT: runs a batch file to its end, as the DOS command
// interpreter does, and exits with 0.
#include <unistd.h>

#include <cstdio>
#include <string>

#include "zebcmd/interpreter.h"

int main(int argc, char** argv) {
  if (argc != 2 || argv[1][0] == '\0') {
    std::fprintf(stderr, "Usage: zebcmd FILE.BAT\n");
    return 2;
  }
  // The batch file is reopened before every line, after CD lines have moved
  // the working directory: keep its path absolute.
  std::string path = argv[1];
  if (path.front() != '/') {
    char buf[4096];
    if (getcwd(buf, sizeof buf) == nullptr) {
      std::perror("zebcmd");
      return 1;
    }
    std::string cwd = buf;
    if (cwd.back() != '/') cwd += '/';
    path = cwd + path;
  }
  if (access(path.c_str(), R_OK) != 0) {
    std::fprintf(stderr, "zebcmd: %s: Batch file missing\n", argv[1]);
    return 1;
  }
  return zebcmd::RunBatch(path);
}
