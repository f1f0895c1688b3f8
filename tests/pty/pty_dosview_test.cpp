// The DOS view as a person meets it in zebcmd: directories under the host's
// dot-directories, shown by their aliases, entered again by what is shown;
// the prompt following changes made to the directories on the way; a home
// with a long name keeping the DOS name that ZEBSetup wrote into L.BAT.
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
#include "support/menu_line.h"

namespace fs = std::filesystem;
using zebpty::PtyOptions;
using zebpty::PtySession;

namespace {

using zebtest::CrLf;
using zebtest::MenuLine;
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

constexpr int kWait = 15000;

// The lines of a file with CR LF line ends.
std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> lines;
  size_t at = 0;
  while (at < text.size()) {
    size_t end = text.find("\r\n", at);
    if (end == std::string::npos) end = text.size();
    lines.push_back(text.substr(at, end - at));
    at = end + 2;
  }
  return lines;
}

// Two homes side by side whose names do not fit 8.3, operator1 and
// operator2: ZEBSetup, run in operator2 and saved, points L.BAT's home lines
// at its DOS name. Then a sibling that sorts before both is made
// (operator0), and the launch cycle of operator2 still changes into
// operator2 and shows its own menu (in a window of 80x24); a command that
// makes yet another sibling on the way does not move it either.
TEST(DosViewPty, HomeKeepsTheDosNameZebSetupWroteWhenSiblingsAreMade) {
  const zebtest::TempDir dir("zebdosview_pty");
  ASSERT_FALSE(dir.path().empty());
  const std::string root = dir.path();
  const std::string log = root + "/log";
  for (const char* name : {"operator1", "operator2"}) {
    const std::string home = root + "/" + name;
    fs::create_directories(home);
    WriteFile(home + "/L.BAT", ReadFile(ZEB_SOURCE_DIR "/files/L.BAT"), 0644);
    WriteFile(home + "/Menu.ZEB", CrLf({MenuLine(std::string("Menu of ") + name, "TOOLS.ZEB")}), 0644);
    WriteFile(home + "/TOOLS.ZEB",
              CrLf({MenuLine("Where", "WHERE"), MenuLine("Other", "true")}), 0644);
  }
  // WHERE makes a sibling of the homes and logs where it runs.
  const std::string bin = root + "/bin";
  fs::create_directories(bin);
  WriteFile(bin + "/WHERE", "#!/bin/sh\nmkdir -p '" + root + "/operator00'\npwd >> '" + log + "'\n", 0755);
  const std::string home = root + "/operator2";
  const char* path = std::getenv("PATH");
  const zebpty::EnvList env = {{"ZEB_DRIVES", "D=" + root},
                               {"PATH", std::string(ZEB_BIN_DIR) + ":" + bin + ":" + (path ? path : "/usr/bin:/bin")}};

  PtySession setup;
  ASSERT_TRUE(setup.Start({ZEB_BIN_DIR "/zebsetup"}, home, env)) << setup.Error();
  ASSERT_TRUE(setup.WaitForText("the path that contains your ZEB files.", kWait)) << setup.ScreenText();
  setup.Send("c");
  ASSERT_TRUE(setup.WaitForTextAt(2, 31, "Setup Main Menu", kWait)) << setup.ScreenText();
  setup.Send("o");
  EXPECT_EQ(setup.WaitExit(kWait), 0) << setup.ScreenText();
  EXPECT_FALSE(setup.SanitizerReported()) << setup.Output();
  std::vector<std::string> batch = Lines(ReadFile(home + "/L.BAT"));
  ASSERT_GE(batch.size(), 5u);
  EXPECT_EQ(batch[3], "D:");
  EXPECT_EQ(batch[4], "cd \\OPE~CAO8") << "operator2's alias";

  fs::create_directories(root + "/operator0");

  // The cycle in a window of 80x24, as terminals often are.
  PtySession run;
  PtyOptions o;
  o.argv = {ZEB_BIN_DIR "/zebcmd", "L.BAT"};
  o.cwd = home;
  o.env = env;
  o.rows = 24;
  ASSERT_TRUE(run.Start(o)) << run.Error();
  ASSERT_TRUE(run.WaitForTextAt(0, 4, "Menu of operator2", kWait)) << run.ScreenText();
  for (int pick = 1; pick <= 2; ++pick) {
    run.Send(zebpty::key::Enter);
    ASSERT_TRUE(run.WaitForTextAt(0, 4, "Where", kWait)) << run.ScreenText();
    run.Send(zebpty::key::Enter);
    ASSERT_TRUE(run.WaitUntil([&] { return ReadFile(log).size() >= (home.size() + 1) * size_t(pick); }, kWait))
        << "pick " << pick << "\n" << run.ScreenText() << "\n" << ReadFile(log);
    ASSERT_TRUE(run.WaitForTextAt(0, 4, "Menu of operator2", kWait)) << "pick " << pick << "\n" << run.ScreenText();
  }
  EXPECT_TRUE(fs::is_directory(root + "/operator00"));
  EXPECT_EQ(ReadFile(log), home + "\n" + home + "\n");
  run.SendEsc();
  EXPECT_EQ(run.WaitExit(kWait), 0) << run.ScreenText();
  EXPECT_FALSE(run.SanitizerReported()) << run.Output();
}

// ZEBInfo's browser names a menu file with a long name by the same alias
// before and after a sibling that shares its first characters is made,
// and the name shown opens that file: its rows come up in the table, and
// Esc writes them back to it, leaving the sibling as it was.
TEST(DosViewPty, BrowserKeepsALongNamedFilesAliasWhenASiblingIsMade) {
  const zebtest::TempDir dir("zebdosview_pty");
  ASSERT_FALSE(dir.path().empty());
  const std::string home = dir.path();
  WriteFile(home + "/ZEBSetup.set", "\\\r\nD011415040011050050050050050050150\r\n");
  WriteFile(home + "/MENU.ZEB", CrLf({MenuLine("MAIN", "X.ZEB")}));
  WriteFile(home + "/longfilename2.zeb", CrLf({MenuLine("SECOND FILE", "two")}));
  auto entry = [](const PtySession& s, int k) { return s.TextAt(11 + (k - 1) / 5, 8 + 13 * ((k - 1) % 5), 12); };
  constexpr int kBar = 0x4F;
  const zebpty::EnvList env = {{"ZEB_DRIVES", "D=" + home}};

  PtySession first;
  ASSERT_TRUE(first.Start({ZEB_BIN_DIR "/zebinfo"}, home, env)) << first.Error();
  ASSERT_TRUE(first.WaitForAttr(11, 8, kBar, kWait)) << first.ScreenText();
  EXPECT_EQ(entry(first, 1), "LON~KGBT.ZEB") << first.ScreenText();
  EXPECT_EQ(entry(first, 2), "MENU.ZEB    ") << first.ScreenText();
  first.Kill();

  const std::string sibling = CrLf({MenuLine("FIRST FILE", "one")});
  WriteFile(home + "/longfilename1.zeb", sibling);
  PtySession s;
  ASSERT_TRUE(s.Start({ZEB_BIN_DIR "/zebinfo"}, home, env)) << s.Error();
  ASSERT_TRUE(s.WaitForAttr(11, 8, kBar, kWait)) << s.ScreenText();
  EXPECT_EQ(entry(s, 1), "LON~FXFV.ZEB") << s.ScreenText();
  EXPECT_EQ(entry(s, 2), "LON~KGBT.ZEB") << "the same name as before\n" << s.ScreenText();
  EXPECT_EQ(entry(s, 3), "MENU.ZEB    ") << s.ScreenText();
  s.Send(zebpty::key::Right);
  ASSERT_TRUE(s.WaitForAttr(11, 8 + 13, kBar, kWait)) << s.ScreenText();
  s.Send(zebpty::key::Enter);
  ASSERT_TRUE(s.WaitForTextAt(7, 0, "SECOND FILE", kWait)) << s.ScreenText();
  s.SendEsc();
  EXPECT_EQ(s.WaitExit(kWait), 0) << s.ScreenText();
  EXPECT_FALSE(s.SanitizerReported()) << s.Output();
  EXPECT_EQ(ReadFile(home + "/longfilename2.zeb").substr(0, 11), "SECOND FILE");
  EXPECT_EQ(ReadFile(home + "/longfilename1.zeb"), sibling);
}

}  // namespace
