/*
 * Walks a program's leading arguments and either ends the process or hands back the index where
 * the operands begin. The helpers that print help, print the version or refuse an option never
 * return, so the loop goes round only in form: the first argument decides. The README path shown
 * by the help is chosen at run time by what can be read.
 */
#include "platform/options.h"

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "platform/version.h"

#ifndef ZEB_INSTALLED_README
#define ZEB_INSTALLED_README "/usr/share/doc/zebrant/README.md"
#endif
#ifndef ZEB_SOURCE_README
#define ZEB_SOURCE_README "README.md"
#endif

namespace {

[[noreturn]] void EndWith(int code) {
  std::fflush(stdout);
  std::exit(code);
}

[[noreturn]] void PrintHelp(const ProgramAbout& a) {
  std::printf("Usage: %s%s%s\n", a.name, *a.operands ? " " : "", a.operands);
  std::printf("       %s --help | --version\n\n", a.name);
  std::fputs(a.summary, stdout);
  std::printf("\nFiles:\n");
  std::fputs(a.files, stdout);
  std::printf("\nOptions:\n");
  std::printf("  --help     show this text and end\n");
  std::printf("  --version  show the version and end\n");
  std::printf("\nThe README: %s\n", ReadmePath());
  EndWith(0);
}

[[noreturn]] void PrintVersion(const ProgramAbout& a) {
  std::printf("%s (Zebrant) %s\n", a.name, ZEB_VERSION);
  EndWith(0);
}

[[noreturn]] void RefuseOption(const ProgramAbout& a, const char* option) {
  std::fprintf(stderr, "%s: unknown option %s (try %s --help)\n", a.name, option, a.name);
  std::exit(kExitBadOption);
}
}  // namespace

const char* ReadmePath() {
  if (access(ZEB_INSTALLED_README, R_OK) == 0) return ZEB_INSTALLED_README;
  return ZEB_SOURCE_README;
}

int TakeProgramOptions(int argc, char** argv, const ProgramAbout& about) {
  int i = 1;
  for (; i < argc; ++i) {
    const char* arg = argv[i];
    // An empty argument also ends the options; arg[1] is read only after a "-".
    if (arg[0] != '-' || arg[1] == '\0') break;
    // With argv {prog, "--", "-x"} this returns 2, which makes "-x" an operand.
    if (std::strcmp(arg, "--") == 0) return i + 1;
    if (std::strcmp(arg, "--help") == 0) PrintHelp(about);
    if (std::strcmp(arg, "--version") == 0) PrintVersion(about);
    RefuseOption(about, arg);
  }
  return i;
}
