// ZEBSetup's save of L.BAT, in a pseudo-terminal: lines 4 and 5 point at
// the home, and every other line goes back as its own bytes, also the
// characters of a UTF-8 line that code page 437 lacks.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <string>
#include <vector>

#include "harness/pty.h"
#include "support/files.h"

namespace {

using zebtest::CrLf;
using zebtest::ReadFile;

// A first run (no settings yet) saves at once after C, before the menu.
TEST(SetupBatchBytes, UnchangedLinesOfLBatStayByteForByte) {
  zebtest::TempDir root("zebsetup_bytes");
  const std::string home = root / "MENU";
  ASSERT_EQ(mkdir(home.c_str(), 0755), 0);
  const std::vector<std::string> lines = {
      "Echo off", ":Start", "Cls", "C:", "cd \\OLD", "Echo Zebrant - Version 2.2",
      "Echo \xC2\xBD \xE2\x82\xAC" "uro \xE6\x97\xA5\xE6\x9C\xAC", "Echo caf\xC3\xA9", "Echo x", "Echo y", "ZEBPICK",
      "rem \xF0\x9F\x98\x80 after the head"};
  zebtest::WriteFile(home + "/L.BAT", CrLf(lines));
  zebpty::PtySession s;
  ASSERT_TRUE(s.Start({ZEB_BIN_DIR "/zebsetup"}, home, {{"ZEB_DRIVES", "D=" + root.path()}})) << s.Error();
  ASSERT_TRUE(s.WaitForText("the path that contains your ZEB files.")) << s.ScreenText();
  s.Send("c");
  ASSERT_TRUE(s.WaitForText("Setup Main Menu")) << s.ScreenText();
  std::vector<std::string> want = lines;
  want[3] = "D:";
  want[4] = "cd \\MENU";
  EXPECT_EQ(ReadFile(home + "/L.BAT"), CrLf(want));
  s.Send("n");  // quit without saving again
  EXPECT_EQ(s.WaitExit(), 0) << s.ScreenText();
  EXPECT_EQ(ReadFile(home + "/L.BAT"), CrLf(want));
}

}  // namespace
