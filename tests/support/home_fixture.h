// A test in a fresh home directory of its own: the process works in a new
// directory under /tmp, the DOS view starts there, no I/O code is pending,
// the screen is headless and a program end is caught. Afterwards the
// directory is removed and the platform reset again, so that nothing of the
// test is left for the next. A fixture made with kHomeIsDriveD has its
// home as drive D: (through ZEB_DRIVES), and the DOS view starts there.
#pragma once
#include <gtest/gtest.h>
#include <unistd.h>

#include <stdlib.h>

#include <string>

#include "common/keymouse.h"
#include "common/screen.h"
#include "common/wincursor.h"
#include "support/files.h"
#include "support/headless.h"
#include "platform/dos.h"
#include "platform/program.h"
#include "platform/textfile.h"

namespace zebtest {

struct HomeIsDriveD {};
constexpr HomeIsDriveD kHomeIsDriveD;

class HomeFixture : public ::testing::Test {
 protected:
  HomeFixture() = default;
  explicit HomeFixture(HomeIsDriveD) : drive_d_(true) {}
  void SetUp() override {
    root = MakeTempDir("zebhome");
    ASSERT_FALSE(root.empty());
    if (drive_d_) setenv("ZEB_DRIVES", ("D=" + root).c_str(), 1);
    ASSERT_EQ(chdir(root.c_str()), 0);
    backend = &ResetPlatform();
    KeyMouseUnit = {};
    ScreenUnit = {};
    InitScreen();
    InitWinTTT();
  }
  void TearDown() override {
    EXPECT_EQ(chdir("/tmp"), 0);
    RemoveTree(root);
    if (drive_d_) unsetenv("ZEB_DRIVES");
    ResetPlatform();
  }
  std::string root;
  HeadlessBackend* backend = nullptr;

 private:
  bool drive_d_ = false;
};

}  // namespace zebtest
