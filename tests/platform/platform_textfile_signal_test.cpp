// A save cut short by a signal, in a real terminal: the program's signal
// handler restores the terminal and removes the temporary file that held
// part of the new content, so only the old file stays, whole.
#include <gtest/gtest.h>
#include <signal.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "harness/pty.h"
#include "support/files.h"

namespace {

using zebtest::ReadFile;

std::vector<std::string> Listing(const std::string& dir) {
  std::vector<std::string> r;
  for (const auto& e : std::filesystem::directory_iterator(dir)) r.push_back(e.path().filename().string());
  std::sort(r.begin(), r.end());
  return r;
}

// Each signal that ends a program as a person or the system sends it, and
// the terminal's hang-up (its window closed), which comes as SIGHUP.
TEST(SaveCutShort, BySignalOrHangUpLeavesTheOldFileAndNoTemporary) {
  struct Case {
    const char* what;
    int sig;  // 0: the terminal hangs up
    int status;
  };
  const Case cases[] = {
      {"SIGTERM", SIGTERM, 128 + SIGTERM}, {"SIGHUP", SIGHUP, 128 + SIGHUP},
      {"SIGINT", SIGINT, 128 + SIGINT},    {"SIGQUIT", SIGQUIT, 128 + SIGQUIT},
      {"hang-up", 0, 128 + SIGHUP},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    zebtest::TempDir dir("zebsave");
    dir.Write("KEEP.TXT", "OLD\r\n");
    zebpty::PtySession s;
    ASSERT_TRUE(s.Start({ZEB_BIN_DIR "/zebsavestop", "KEEP.TXT"}, dir.path())) << s.Error();
    ASSERT_TRUE(s.WaitForText("saving")) << s.ScreenText();
    const std::vector<std::string> during = Listing(dir.path());
    ASSERT_EQ(during.size(), 2u) << "the temporary beside the old file";
    EXPECT_EQ(during[0].rfind(".zeb-", 0), 0u) << during[0];
    if (c.sig != 0)
      kill(s.Pid(), c.sig);
    else
      s.HangUp();
    EXPECT_EQ(s.WaitExit(), c.status);
    EXPECT_EQ(ReadFile(dir / "KEEP.TXT"), "OLD\r\n");
    EXPECT_EQ(Listing(dir.path()), std::vector<std::string>{"KEEP.TXT"});
  }
}

// The same save not cut short puts the new content in place.
TEST(SaveCutShort, ACompletedSaveReplacesTheFile) {
  zebtest::TempDir dir("zebsave");
  dir.Write("KEEP.TXT", "OLD\r\n");
  zebpty::PtySession s;
  ASSERT_TRUE(s.Start({ZEB_BIN_DIR "/zebsavestop", "KEEP.TXT"}, dir.path())) << s.Error();
  ASSERT_TRUE(s.WaitForText("saving")) << s.ScreenText();
  s.Send("q");
  EXPECT_EQ(s.WaitExit(), 0);
  EXPECT_EQ(ReadFile(dir / "KEEP.TXT").substr(0, 22), "new content, line 0\r\nn");
  EXPECT_EQ(Listing(dir.path()), std::vector<std::string>{"KEEP.TXT"});
}

}  // namespace
