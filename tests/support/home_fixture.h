// A test in a fresh home directory of its own: the process works in a new
// directory under /tmp, the DOS view starts there, no I/O code is pending,
// the screen is headless and a program end is caught. Afterwards the
// directory is removed and the platform reset again, so that nothing of the
// test is left for the next.
#pragma once
#include <gtest/gtest.h>
#include <unistd.h>

#include <string>

#include "common/screen.h"
#include "common/wincursor.h"
#include "support/files.h"
#include "support/headless.h"
#include "platform/dos.h"
#include "platform/program.h"
#include "platform/textfile.h"

namespace zebtest {

class HomeFixture : public ::testing::Test {
 protected:
  void SetUp() override {
    root = MakeTempDir("zebhome");
    ASSERT_FALSE(root.empty());
    ASSERT_EQ(chdir(root.c_str()), 0);
    backend = &ResetPlatform();
    InitScreen();
    InitWinTTT();
  }
  void TearDown() override {
    EXPECT_EQ(chdir("/tmp"), 0);
    RemoveTree(root);
    ResetPlatform();
  }
  std::string root;
  HeadlessBackend* backend = nullptr;
};

}  // namespace zebtest
