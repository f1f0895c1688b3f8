// Finding the program a batch line names, and the shell command for it.
#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>

#include "common/batchhead.h"
#include "support/files.h"
#include "zebcmd/lookup.h"

namespace fs = std::filesystem;
using namespace zebcmd;

namespace {

using zebtest::TempDir;

// A first word may be any name a Linux file can have, a Linux path or a DOS
// path; only an empty word and control characters name nothing.
TEST(ZebcmdProgram, CommandNames) {
  struct Case {
    const char* word;
    bool ok;
  } cases[] = {
      {"ZEBPICK", true},    {"chess.exe", true},  {"C:\\TOOLS\\X", true}, {"..\\BIN\\X", true},
      {"MY-PROG_1", true},  {"/bin/ls", true},    {"usr/bin", true},      {"\"quoted\"", true},
      {"'quoted'", true},   {"`x`", true},        {"a*b", true},          {"what?", true},
      {"a;b", true},        {"a,b", true},        {"x=y", true},          {"a+b", true},
      {"g++", true},        {"AB:C", true},       {"[x]", true},          {"caf\xc3\xa9", true},
      {"", false},          {"tab\tx", false},    {"bell\x07", false},     {"del\x7f", false},
  };
  for (const Case& c : cases) EXPECT_EQ(IsCommandName(c.word), c.ok) << c.word;
}

TEST(ZebcmdProgram, LookupInOneDirectory) {
  TempDir t;
  t.Write("zebpick", "#!/bin/sh\n", 0755);
  t.Write("Chess.exe", "#!/bin/sh\n", 0755);
  t.Write("tool", "#!/bin/sh\n", 0755);
  t.Write("TOOL.BAT", "ECHO x\r\n", 0644);
  t.Write("RUN.BAT", "ECHO x\r\n", 0644);
  t.Write("plain", "not executable\n", 0644);
  t.Write("PLAIN.COM", "#!/bin/sh\n", 0755);
  fs::create_directory(t.path() + "/dirprog");
  struct Case {
    const char* name;
    Found found;
    std::string host;  // file name in the directory
  } cases[] = {
      {"ZEBPICK", Found::Program, "zebpick"},
      {"zebpick.exe", Found::Program, "zebpick"},   // the host's own name for .EXE
      {"CHESS", Found::Program, "Chess.exe"},      // NAME.EXE
      {"chess.EXE", Found::Program, "Chess.exe"},
      {"TOOL", Found::Program, "tool"},            // NAME before NAME.BAT
      {"tool.bat", Found::Batch, "TOOL.BAT"},
      {"run", Found::Batch, "RUN.BAT"},
      {"PLAIN", Found::Program, "PLAIN.COM"},      // a file without x is no program
      {"DIRPROG", Found::None, ""},
      {"NOSUCH", Found::None, ""},
  };
  for (const Case& c : cases) {
    std::string host;
    Found f = FindInHostDir(t.path(), c.name, false, host);
    EXPECT_EQ(f, c.found) << c.name;
    if (c.found != Found::None) {
      EXPECT_EQ(host, t.path() + "/" + c.host) << c.name;
    }
  }
}

TEST(ZebcmdProgram, LookupThroughThePath) {
  TempDir a, b;
  b.Write("zebfake", "#!/bin/sh\n", 0755);
  std::string host;
  std::string path = "relative/dir::" + a.path() + ":" + b.path();
  EXPECT_EQ(FindProgram("ZEBFAKE", path, host), Found::Program);
  EXPECT_EQ(host, b.path() + "/zebfake");
  EXPECT_EQ(FindProgram("ZEBFAKE", a.path(), host), Found::None);
  // Names with the shell's characters are names like any other: found, and
  // handed to the shell only quoted.
  b.Write("a;b", "#!/bin/sh\n", 0755);
  b.Write("g++", "#!/bin/sh\n", 0755);
  EXPECT_EQ(FindProgram("a;b", path, host), Found::Program);
  EXPECT_EQ(host, b.path() + "/a;b");
  EXPECT_EQ(ShellCommand(host, " x"), "'" + b.path() + "/a;b' x");
  EXPECT_EQ(FindProgram("G++", path, host), Found::Program);
  EXPECT_EQ(host, b.path() + "/g++");
  EXPECT_EQ(FindProgram("$(touch x)", path, host), Found::None);
  // A Linux path names the file itself; a missing one is nothing.
  EXPECT_EQ(FindProgram(b.path() + "/zebfake", "", host), Found::Program);
  EXPECT_EQ(host, b.path() + "/zebfake");
  EXPECT_EQ(FindProgram(b.path() + "/ZEBFAKE", "", host), Found::Program);
  EXPECT_EQ(FindProgram(b.path() + "/nosuch", "", host), Found::None);
  EXPECT_EQ(FindProgram(b.path() + "/", "", host), Found::None);
}

// A first word from the home directory, as the shell expands "~" and
// "~USER": $HOME first, the password file's home for a user named.
TEST(ZebcmdProgram, LookupFromTheHomeDirectory) {
  TempDir home;
  home.Write("tool", "#!/bin/sh\n", 0755);
  const char* old = std::getenv("HOME");
  const std::string saved = old ? old : "";
  setenv("HOME", home.path().c_str(), 1);
  std::string host;
  EXPECT_EQ(FindProgram("~/tool", "", host), Found::Program);
  EXPECT_EQ(host, home.path() + "/tool");
  EXPECT_EQ(FindProgram("~/TOOL", "", host), Found::Program);
  EXPECT_EQ(FindProgram("~/nosuch", "", host), Found::None);
  EXPECT_EQ(FindProgram("~root/../bin/sh", "", host), Found::Program);
  EXPECT_EQ(host, "/root/../bin/sh");
  EXPECT_EQ(FindProgram("~nosuchuser_zeb/tool", "", host), Found::None);
  if (old) setenv("HOME", saved.c_str(), 1); else unsetenv("HOME");
}

// A directory's listing is kept between lookups, but every change on disk
// counts at once: a new file, a removed one, one renamed to another case.
TEST(ZebcmdProgram, LookupSeesEveryChangeAtOnce) {
  TempDir t;
  std::string host;
  for (int round = 0; round < 3; ++round) {
    SCOPED_TRACE(round);
    EXPECT_EQ(FindInHostDir(t.path(), "TOOL", false, host), Found::None);
    t.Write("Tool", "#!/bin/sh\n", 0755);
    EXPECT_EQ(FindInHostDir(t.path(), "TOOL", false, host), Found::Program);
    EXPECT_EQ(host, t.path() + "/Tool");
    ASSERT_EQ(std::rename((t.path() + "/Tool").c_str(), (t.path() + "/ToOl").c_str()), 0);
    EXPECT_EQ(FindInHostDir(t.path(), "TOOL", false, host), Found::Program);
    EXPECT_EQ(host, t.path() + "/ToOl");
    fs::remove(t.path() + "/ToOl");
    EXPECT_EQ(FindInHostDir(t.path(), "TOOL", false, host), Found::None);
    // The same changes on a directory whose listing was kept a while.
    struct timespec old[2] = {{1000000000, 0}, {1000000000, 0}};
    utimensat(AT_FDCWD, t.path().c_str(), old, 0);
  }
}

// zebcmd's argument is found as a batch line's name: the exact file, or
// without regard to case and with ".BAT" implied; an unreadable one is told
// apart from a missing one.
TEST(ZebcmdProgram, BatchArgument) {
  TempDir t;
  t.Write("L.BAT", "X\r\n");
  t.Write("t2.bat", "X\r\n");
  t.Write("LOCKED.BAT", "X\r\n", 0);
  fs::create_directory(t.path() + "/DIR.BAT");
  struct Case {
    std::string arg;
    BatchArg result;
    std::string host;
  } cases[] = {
      {t.path() + "/L.BAT", BatchArg::Found, "L.BAT"},
      {t.path() + "/l.bat", BatchArg::Found, "L.BAT"},
      {t.path() + "/l", BatchArg::Found, "L.BAT"},
      {t.path() + "/T2", BatchArg::Found, "t2.bat"},
      {t.path() + "/NOSUCH.BAT", BatchArg::Missing, ""},
      {t.path(), BatchArg::Missing, ""},
      {t.path() + "/DIR.BAT", BatchArg::Missing, ""},
      {t.path() + "/", BatchArg::Missing, ""},
  };
  for (const Case& c : cases) {
    std::string host;
    EXPECT_EQ(FindBatchArgument(c.arg, host), c.result) << c.arg;
    if (c.result == BatchArg::Found) {
      EXPECT_EQ(host, t.path() + "/" + c.host) << c.arg;
    }
  }
  // An unreadable file is denied, not missing. Root reads every file, so
  // there the lookup runs in a child that has given up root.
  ASSERT_EQ(chmod(t.path().c_str(), 0755), 0);
  pid_t pid = fork();
  ASSERT_GE(pid, 0);
  if (pid == 0) {
    if (geteuid() == 0 && (setgid(65534) != 0 || setuid(65534) != 0)) _exit(3);
    std::string host;
    BatchArg locked = FindBatchArgument(t.path() + "/locked", host);
    BatchArg readable = FindBatchArgument(t.path() + "/l", host);
    _exit(locked == BatchArg::Denied && readable == BatchArg::Found ? 0 : 1);
  }
  int status = 0;
  ASSERT_EQ(waitpid(pid, &status, 0), pid);
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0) << "1: not told apart, 3: could not give up root";
}

// The quoted text comes back from /bin/sh exactly.
TEST(ZebcmdProgram, ShellQuoteRoundTrip) {
  const std::string texts[] = {"plain", "with blank", "it's", "'", "''", "$(touch x)",
                               "`id`", "a\"b", "back\\slash", "semi;colon|pipe>x"};
  TempDir t;
  for (const std::string& s : texts) {
    std::string out = t.path() + "/out";
    std::string cmd = "cd " + ShellQuote(t.path()) + " && printf %s " + ShellQuote(s) + " > " + ShellQuote(out);
    ASSERT_EQ(std::system(cmd.c_str()), 0) << s;
    std::ifstream in(out, std::ios::binary);
    std::string got((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    EXPECT_EQ(got, s);
  }
  EXPECT_FALSE(fs::exists(t.path() + "/x"));
  EXPECT_EQ(ShellCommand("/p/it's", " a|b"), "'/p/it'\\''s' a|b");
}

// The command after each bar that the shell takes as a pipe is found as a
// first word is and put in quoted; everything else stays as written, and a
// word that names no program refuses the whole line.
TEST(ZebcmdProgram, ProgramCommandFindsTheCommandsOfAPipe) {
  TempDir t;
  const std::string more = t.Write("more", "#!/bin/sh\n", 0755);
  const std::string upper = t.Write("Upper", "#!/bin/sh\n", 0755);
  const std::string quote = t.Write("it's", "#!/bin/sh\n", 0755);
  t.Write("RUN.BAT", "ECHO x\r\n");
  t.Write("plain", "not executable\n");
  const std::string cwd = t.path();
  const std::string m = ShellQuote(more), u = ShellQuote(upper);
  struct Case {
    std::string rest;
    bool ok;
    std::string command;  // after the quoted program
  } cases[] = {
      {"", true, ""},
      {" a b > f", true, " a b > f"},
      {"|MORE", true, "|" + m},
      {" x | more -s |  UPPER > f", true, " x | " + m + " -s |  " + u + " > f"},
      {"|more|upper", true, "|" + m + "|" + u},
      {"|MORE>f", true, "|" + m + ">f"},
      {"|\tmore", true, "|\t" + m},
      {"|IT'S x", true, "|" + ShellQuote(quote) + " x"},
      {"|" + t.path() + "/more", true, "|" + m},
      {"|./Upper", true, "|" + ShellQuote(t.path() + "/./Upper")},
      // Bars that are no pipes of the shell.
      {" 'a|b' \"c|d\" e\\|f", true, " 'a|b' \"c|d\" e\\|f"},
      {" \"it's|x\" 'say \"|y'", true, " \"it's|x\" 'say \"|y'"},
      {" a || b", true, " a || b"},
      {" >| f", true, " >| f"},
      {" # a|b", true, " # a|b"},
      {" x#|MORE", true, " x#|" + m},
      // Words that name no program.
      {"|NOSUCH", false, ""},
      {"|", false, ""},
      {" a |", false, ""},
      {"| |MORE", false, ""},
      {"|RUN", false, ""},
      {"|plain", false, ""},
      {"|$(touch x)", false, ""},
      {"|`id`", false, ""},
      {"|MORE|NOSUCH", false, ""},
  };
  for (const Case& c : cases) {
    std::string command = "untouched";
    EXPECT_EQ(ProgramCommand("/p/x", c.rest, "", &cwd, command), c.ok) << c.rest;
    EXPECT_EQ(command, c.ok ? "'/p/x'" + c.command : "untouched") << c.rest;
  }
  // Found through the PATH too.
  std::string command;
  const std::string none = "";
  ASSERT_TRUE(ProgramCommand("/p/x", "|MORE", "relative:" + t.path(), &none, command));
  EXPECT_EQ(command, "'/p/x'|" + m);
}

// The command line that comes out runs as a pipe of the programs found.
TEST(ZebcmdProgram, ProgramCommandRunsThePipe) {
  TempDir t;
  t.Write("upper", "#!/bin/sh\ntr a-z A-Z\n", 0755);
  t.Write("sorted", "#!/bin/sh\nsort\n", 0755);
  const std::string say = t.Write("say", "#!/bin/sh\nprintf '%s\\n' \"$@\"\n", 0755);
  const std::string cwd = t.path();
  std::string command;
  ASSERT_TRUE(ProgramCommand(say, " b 'a|c'|SORTED|UPPER > out", "", &cwd, command));
  ASSERT_EQ(std::system(("cd " + ShellQuote(t.path()) + " && " + command).c_str()), 0) << command;
  EXPECT_EQ(zebtest::ReadFile(t.path() + "/out"), "A|C\nB\n");
}

// The launcher's line is known by its program's name in any spelling and
// on any path, and the batch head's launcher line is such a line.
TEST(ZebcmdProgram, TheLauncherIsKnownByItsName) {
  struct Case {
    const char* word;
    bool launcher;
  } cases[] = {
      {"ZEBPICK", true},          {"zebpick", true},         {"ZebPick.EXE", true},
      {"zebpick.com", true},      {"C:\\ZEB\\ZEBPICK", true}, {"D:ZEBPICK", true},
      {"/opt/zeb/zebpick", true}, {"./ZEBPICK.exe", true},
      {"ZEBPICKS", false},        {"XZEBPICK", false},       {"ZEBPICK.BAT", false},
      {"ZEBPICK\\", false},       {"ZEBPICK.EXE.EXE", false}, {"", false},
      {"zebpick/x", false},       {"ZEBSETUP", false},
  };
  for (const Case& c : cases) EXPECT_EQ(NamesLauncher(c.word), c.launcher) << c.word;
  std::string lines[kBatchHeadLineCount];
  BatchHeadLines("C", "\\", lines);
  EXPECT_TRUE(NamesLauncher(lines[kBatchHeadLineCount - 1])) << lines[kBatchHeadLineCount - 1];
}

}  // namespace

namespace {

// The shell runs a line of one command by exec; a list, a pipe, a
// background job or a subshell keeps the shell in between. Operators in
// quotes, after a backslash or in a comment are text.
TEST(ZebcmdProgram, WhetherALineIsOneCommand) {
  struct Case {
    const char* rest;
    bool one;
  } cases[] = {
      {"", true},          {" -l > out.txt", true}, {" 'a;b' \"c|d\" e\\;f", true},
      {" $(date) x", false}, {" # a; comment", true}, {"; uname -m", false},
      {" || echo x", false}, {" && echo y", false},   {" | more", false},
      {" &", false},       {" (x)", false},         {" \"a\" ; b", false},
  };
  for (const Case& c : cases) EXPECT_EQ(RunsOneCommand(c.rest), c.one) << c.rest;
}

}  // namespace

namespace {

// The shell's own first words, which name no program: reserved words,
// builtins, assignments, a subshell; anything else is looked up.
TEST(ZebcmdProgram, TheShellsOwnWords) {
  for (const char* w : {"if", "for", "while", "{", "!", "trap", "export", "set", "exec", "read", ".",
                        "LANG=C", "X=", "_a1=x", "(cd", "("})
    EXPECT_TRUE(IsShellWord(w)) << w;
  for (const char* w : {"", "IF", "For", "TRAP", "ls", "=x", "1X=2", "a-b=c", "D:\\X", "zebpick"})
    EXPECT_FALSE(IsShellWord(w)) << w;
}

}  // namespace
