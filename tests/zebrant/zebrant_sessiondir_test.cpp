// The session directory: made fresh and private, reached by the programs'
// DOS view, holding the copy of the home's L.BAT that the launcher then
// names as its batch file, and removed with all in it.
#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <string>

#include "platform/dos.h"
#include "platform/session.h"
#include "support/files.h"
#include "zebrant/sessiondir.h"

namespace fs = std::filesystem;

namespace {

// A directory with an 8.3 name under /tmp, so that its DOS path is known.
class SessionDirTest : public ::testing::Test {
 protected:
  void SetUp() override {
    char tmpl[] = "/tmp/zsXXXXXX";
    ASSERT_NE(mkdtemp(tmpl), nullptr);
    root = tmpl;
    unsetenv("ZEB_DRIVES");
    ResetDosState();
  }
  void TearDown() override {
    unsetenv(kSessionDirVar);
    unsetenv("ZEB_BATCH");
    unsetenv("ZEB_BATCH_OFFSET");
    zebtest::RemoveTree(root);
  }
  std::string Upper(std::string s) {
    for (char& c : s) c = static_cast<char>(toupper(static_cast<unsigned char>(c)));
    return s;
  }
  std::string root;
};

TEST_F(SessionDirTest, AFreshPrivateDirectoryInTheRuntimeDirectoryElseUnderTheTemporaryOne) {
  const std::string run = root + "/run", tmp = root + "/tmp";
  fs::create_directory(run);
  fs::create_directory(tmp);
  chmod(run.c_str(), 0700);
  std::string dir, error;
  ASSERT_TRUE(zebrant::MakeSessionDir(run, tmp, dir, error)) << error;
  EXPECT_EQ(dir.rfind(run + "/zb", 0), 0u) << dir;
  struct stat st;
  ASSERT_EQ(stat(dir.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0700u);
  EXPECT_EQ(st.st_uid, geteuid());
  std::string second;
  ASSERT_TRUE(zebrant::MakeSessionDir(run, tmp, second, error)) << error;
  EXPECT_NE(second, dir);
  // Not usable: another's may write it, it is relative, or missing.
  chmod(run.c_str(), 0770);
  EXPECT_FALSE(zebrant::UsableRuntimeDir(run));
  EXPECT_FALSE(zebrant::UsableRuntimeDir("run"));
  EXPECT_FALSE(zebrant::UsableRuntimeDir(root + "/none"));
  ASSERT_TRUE(zebrant::MakeSessionDir(run, tmp, dir, error)) << error;
  EXPECT_EQ(dir.rfind(tmp + "/zb", 0), 0u) << dir;
  // The DOS view names it by its own name.
  std::string dos;
  ASSERT_TRUE(DosPathOfHost(dir, dos));
  EXPECT_EQ(dos, "C:\\TMP\\" + Upper(root.substr(5)) + "\\TMP\\" + Upper(dir.substr(dir.rfind('/') + 1)));
}

TEST_F(SessionDirTest, TheCopyOfLBatIsTheLaunchersBatchFileInTheSessionOnly) {
  const std::string home = root + "/home";
  fs::create_directory(home);
  zebtest::WriteFile(home + "/l.bat", "Echo off\r\n:Start\r\n", 0644);
  std::string found, dir, copy, error;
  ASSERT_TRUE(zebrant::FindHomeBatch(home, found));
  EXPECT_EQ(found, home + "/l.bat");
  ASSERT_TRUE(zebrant::MakeSessionDir("", root, dir, error)) << error;
  ASSERT_TRUE(zebrant::CopyHomeBatch(found, dir, copy, error)) << error;
  EXPECT_EQ(copy, dir + "/L.BAT");
  EXPECT_EQ(zebtest::ReadFile(copy), "Echo off\r\n:Start\r\n");
  struct stat st;
  ASSERT_EQ(stat(copy.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0600u);

  // Outside a session, and for a batch file elsewhere, the launcher keeps
  // the home's L.BAT.
  setenv("ZEB_BATCH", copy.c_str(), 1);
  setenv("ZEB_BATCH_OFFSET", "0", 1);
  EXPECT_EQ(SessionBatchFile(), "");
  setenv(kSessionDirVar, dir.c_str(), 1);
  const std::string dos = SessionBatchFile();
  EXPECT_EQ(dos, "C:\\TMP\\" + Upper(root.substr(5)) + "\\" + Upper(dir.substr(dir.rfind('/') + 1)) + "\\L.BAT");
  std::string back;
  ASSERT_EQ(DosToHost(dos, back), 0);
  EXPECT_EQ(back, copy);
  setenv("ZEB_BATCH", found.c_str(), 1);
  EXPECT_EQ(SessionBatchFile(), "");

  // A hidden name on the way: the DOS view cannot reach it.
  fs::create_directory(root + "/.hidden");
  EXPECT_FALSE(DosPathOfHost(root + "/.hidden", back));

  // Removed with what the session left in it, without following a link.
  fs::create_directories(dir + "/sub/deeper");
  zebtest::WriteFile(dir + "/sub/deeper/note", "x", 0400);
  fs::create_directory_symlink(home, dir + "/link");
  EXPECT_TRUE(zebrant::RemoveSessionDir(dir));
  EXPECT_FALSE(fs::exists(dir));
  EXPECT_TRUE(fs::exists(home + "/l.bat"));
  EXPECT_FALSE(zebrant::FindHomeBatch(root, found));
}

}  // namespace
