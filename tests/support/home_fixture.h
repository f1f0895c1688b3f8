// A test in a fresh home directory of its own: the process works in a new
// directory under /tmp, the DOS view starts there, no I/O code is pending,
// the screen is headless and a program end is caught. All of it is undone
// (and the directory removed) after the test.
#pragma once
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "common/screen.h"
#include "common/wincursor.h"
#include "support/headless.h"
#include "platform/dos.h"
#include "platform/program.h"
#include "platform/textfile.h"

namespace zebtest {

// A new directory under /tmp, by its real path ("" when none could be made).
inline std::string MakeTempDir(const char* prefix) {
  std::string tmpl = std::string("/tmp/") + prefix + "-XXXXXX";
  if (!mkdtemp(tmpl.data())) return {};
  return std::filesystem::canonical(tmpl).string();
}

inline void WriteFile(const std::string& path, const std::string& bytes) {
  std::ofstream(path, std::ios::binary | std::ios::trunc) << bytes;
}

inline std::string ReadFile(const std::string& path) {
  std::ifstream f(path, std::ios::binary);
  std::stringstream ss;
  ss << f.rdbuf();
  return ss.str();
}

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
    SetProgramEndHook({});
    IOChecks = false;
    EXPECT_EQ(chdir("/tmp"), 0);
    std::error_code ec;
    // A file made read-only by the test must not keep its directory.
    for (const auto& e : std::filesystem::recursive_directory_iterator(root, ec))
      std::filesystem::permissions(e.path(), std::filesystem::perms::owner_all,
                                   std::filesystem::perm_options::add, ec);
    std::filesystem::remove_all(root, ec);
    ResetDosState();
  }
  std::string root;
  HeadlessBackend* backend = nullptr;
};

}  // namespace zebtest
