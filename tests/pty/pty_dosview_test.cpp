// The DOS view as a person meets it in zebcmd: directories under the host's
// dot-directories, shown by their aliases, entered again by what is shown;
// the prompt following changes made to the directories on the way.
#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "harness/pty.h"
#include "support/files.h"

namespace fs = std::filesystem;
using zebpty::PtyOptions;
using zebpty::PtySession;

namespace {

using zebtest::CrLf;
using zebtest::ReadFile;
using zebtest::WriteFile;

// The rows of the screen with their trailing blanks cut.
std::vector<std::string> Rows(const PtySession& s) {
  std::vector<std::string> rows;
  for (int r = 0; r < s.Rows(); ++r) {
    std::string t = s.RowText(r);
    while (!t.empty() && t.back() == ' ') t.pop_back();
    rows.push_back(t);
  }
  return rows;
}

// A home in ~/.local/menu, the way Linux keeps a program's files: "CD" shows
// it as D:\LOC~V3SW\MENU, and "CD" to that, to the host names, back down
// from its parent by the shown name, and to the alias an earlier build
// showed (D:\LOCAL~1\MENU) all lead into it again.
TEST(DosViewPty, HomeUnderADotDirectoryCanBeEnteredAgainByWhatCdShows) {
  const zebtest::TempDir dir("zebdosview_pty");
  ASSERT_FALSE(dir.path().empty());
  const std::string root = dir.path();
  const std::string home = root + "/.local/menu";
  const std::string bin = root + "/bin";
  const std::string log = root + "/log";
  fs::create_directories(home);
  fs::create_directories(bin);
  WriteFile(bin + "/WHERE", "#!/bin/sh\npwd >> '" + log + "'\n", 0755);
  WriteFile(home + "/T.BAT", CrLf({"@echo off", "CD", "CD \\", "CD D:\\LOC~V3SW\\MENU", "WHERE", "CD \\",
                                  "cd d:\\.local\\menu", "WHERE", "CD \\", "CD .LOCAL\\MENU", "WHERE", "CD ..",
                                  "CD MENU", "WHERE", "CD \\", "CD D:\\LOCAL~1\\MENU", "WHERE", "CD"}));

  PtySession s;
  PtyOptions o;
  o.argv = {ZEB_BIN_DIR "/zebcmd", "T.BAT"};
  o.cwd = home;
  const char* path = std::getenv("PATH");
  o.env = {{"ZEB_DRIVES", "D=" + root}, {"PATH", bin + ":" + (path ? path : "/usr/bin:/bin")}};
  ASSERT_TRUE(s.Start(o)) << s.Error();
  EXPECT_EQ(s.WaitExit(10000), 0) << s.ScreenText();
  EXPECT_FALSE(s.SanitizerReported()) << s.Output();

  std::vector<std::string> rows = Rows(s);
  EXPECT_EQ(rows[0], "D:\\LOC~V3SW\\MENU") << s.ScreenText();
  EXPECT_EQ(rows[1], "D:\\LOC~V3SW\\MENU") << s.ScreenText();
  EXPECT_EQ(rows[2], "") << "no \"Invalid directory\" between them\n" << s.ScreenText();
  EXPECT_EQ(ReadFile(log), home + "\n" + home + "\n" + home + "\n" + home + "\n" + home + "\n");
}

// With echo on, every prompt shows the current directory as it is on disk
// at that line: programs of the batch give the top directory a neighbour
// that shares its first characters (its alias stays) and one whose alias
// meets its own and sorts first (its alias moves on), rename a directory on
// the way, and take the current directory's own name; the program after
// them runs where the prompt says.
TEST(DosViewPty, EchoedPromptsFollowChangesToTheDirectoriesOnTheWay) {
  const zebtest::TempDir dir("zebdosview_pty");
  ASSERT_FALSE(dir.path().empty());
  const std::string root = dir.path();
  const std::string top = root + "/LongDirectoryName";
  const std::string bin = root + "/bin";
  const std::string log = root + "/log";
  fs::create_directories(top + "/sub/deep");
  fs::create_directories(bin);
  WriteFile(bin + "/SIBLING", "#!/bin/sh\nmkdir '" + root + "/LongDirectoryA'\n", 0755);
  WriteFile(bin + "/CLASH", "#!/bin/sh\nmkdir '" + root + "/LongDirectory2034083'\n", 0755);
  WriteFile(bin + "/MOVEUP", "#!/bin/sh\nmv '" + top + "/sub' '" + top + "/renamed'\n", 0755);
  WriteFile(bin + "/TAKE", "#!/bin/sh\nmkdir '" + top + "/renamed/DEEP'\n", 0755);
  WriteFile(bin + "/WHERE", "#!/bin/sh\npwd >> '" + log + "'\n", 0755);
  WriteFile(root + "/T.BAT",
           CrLf({"REM one", "SIBLING", "REM one", "CLASH", "REM two", "MOVEUP", "REM three", "TAKE", "REM four", "WHERE", "CD"}));

  PtySession s;
  PtyOptions o;
  o.argv = {ZEB_BIN_DIR "/zebcmd", root + "/T.BAT"};
  o.cwd = top + "/sub/deep";
  const char* path = std::getenv("PATH");
  o.env = {{"ZEB_DRIVES", "D=" + root}, {"PATH", bin + ":" + (path ? path : "/usr/bin:/bin")}};
  ASSERT_TRUE(s.Start(o)) << s.Error();
  EXPECT_EQ(s.WaitExit(10000), 0) << s.ScreenText();
  EXPECT_FALSE(s.SanitizerReported()) << s.Output();

  const char* expected[] = {
      "D:\\LON~WYEG\\SUB\\DEEP>REM one",          "D:\\LON~WYEG\\SUB\\DEEP>SIBLING",
      "D:\\LON~WYEG\\SUB\\DEEP>REM one",          "D:\\LON~WYEG\\SUB\\DEEP>CLASH",
      "D:\\LON~WYEH\\SUB\\DEEP>REM two",          "D:\\LON~WYEH\\SUB\\DEEP>MOVEUP",
      "D:\\LON~WYEH\\RENAMED\\DEEP>REM three",    "D:\\LON~WYEH\\RENAMED\\DEEP>TAKE",
      "D:\\LON~WYEH\\RENAMED\\DEE~A789>REM four", "D:\\LON~WYEH\\RENAMED\\DEE~A789>WHERE",
      "D:\\LON~WYEH\\RENAMED\\DEE~A789>CD",       "D:\\LON~WYEH\\RENAMED\\DEE~A789",
  };
  std::vector<std::string> rows = Rows(s);
  for (int r = 0; r < int(std::size(expected)); ++r)
    EXPECT_EQ(rows[r], expected[r]) << "row " << r << "\n" << s.ScreenText();
  EXPECT_EQ(ReadFile(log), top + "/renamed/deep\n");
}

}  // namespace
