// Finding the program a batch line names, and the shell command for it.
#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>

#include "zebcmd/lookup.h"

namespace fs = std::filesystem;
using namespace zebcmd;

namespace {

struct TempDir {
  std::string path;
  TempDir() {
    char tmpl[] = "/tmp/zebcmd_unit_XXXXXX";
    path = mkdtemp(tmpl);
  }
  ~TempDir() { fs::remove_all(path); }
  std::string File(const std::string& name, const std::string& bytes, int mode = 0644) const {
    std::string p = path + "/" + name;
    std::ofstream(p, std::ios::binary) << bytes;
    chmod(p.c_str(), mode);
    return p;
  }
};

TEST(ZebcmdProgram, CommandNames) {
  struct Case {
    const char* word;
    bool ok;
  } cases[] = {
      {"ZEBPICK", true},       {"chess.exe", true},   {"C:\\TOOLS\\X", true},
      {"..\\BIN\\X", true},    {"MY-PROG_1", true},   {"", false},
      {"/bin/ls", false},      {"usr/bin", false},    {"\"quoted\"", false},
      {"'quoted'", false},     {"`x`", false},        {"a*b", false},
      {"what?", false},        {"a;b", false},        {"a,b", false},
      {"x=y", false},          {"a+b", false},        {"AB:C", false},
      {"[x]", false},          {"tab\tx", false},
  };
  for (const Case& c : cases) EXPECT_EQ(IsCommandName(c.word), c.ok) << c.word;
}

TEST(ZebcmdProgram, LookupInOneDirectory) {
  TempDir t;
  t.File("zebpick", "#!/bin/sh\n", 0755);
  t.File("Chess.exe", "#!/bin/sh\n", 0755);
  t.File("tool", "#!/bin/sh\n", 0755);
  t.File("TOOL.BAT", "ECHO x\r\n", 0644);
  t.File("RUN.BAT", "ECHO x\r\n", 0644);
  t.File("plain", "not executable\n", 0644);
  t.File("PLAIN.COM", "#!/bin/sh\n", 0755);
  fs::create_directory(t.path + "/dirprog");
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
    Found f = FindInHostDir(t.path, c.name, false, host);
    EXPECT_EQ(f, c.found) << c.name;
    if (c.found != Found::None) {
      EXPECT_EQ(host, t.path + "/" + c.host) << c.name;
    }
  }
}

TEST(ZebcmdProgram, LookupThroughThePath) {
  TempDir a, b;
  b.File("zebfake", "#!/bin/sh\n", 0755);
  std::string host;
  std::string path = "relative/dir::" + a.path + ":" + b.path;
  EXPECT_EQ(FindProgram("ZEBFAKE", path, host), Found::Program);
  EXPECT_EQ(host, b.path + "/zebfake");
  EXPECT_EQ(FindProgram("ZEBFAKE", a.path, host), Found::None);
  // A word that is no name is never looked up, even where a file has it.
  b.File("a;b", "#!/bin/sh\n", 0755);
  EXPECT_EQ(FindProgram("a;b", path, host), Found::None);
}

// The quoted text comes back from /bin/sh exactly.
TEST(ZebcmdProgram, ShellQuoteRoundTrip) {
  const std::string texts[] = {"plain", "with blank", "it's", "'", "''", "$(touch x)",
                               "`id`", "a\"b", "back\\slash", "semi;colon|pipe>x"};
  TempDir t;
  for (const std::string& s : texts) {
    std::string out = t.path + "/out";
    std::string cmd = "cd " + ShellQuote(t.path) + " && printf %s " + ShellQuote(s) + " > " + ShellQuote(out);
    ASSERT_EQ(std::system(cmd.c_str()), 0) << s;
    std::ifstream in(out, std::ios::binary);
    std::string got((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    EXPECT_EQ(got, s);
  }
  EXPECT_FALSE(fs::exists(t.path + "/x"));
  EXPECT_EQ(ShellCommand("/p/it's", " a|b"), "'/p/it'\\''s' a|b");
}

}  // namespace
