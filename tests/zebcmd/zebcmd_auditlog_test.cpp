// The audit log's lines and where they go.
#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/stat.h>

#include <string>

#include "support/files.h"
#include "zebcmd/auditlog.h"

using namespace zebcmd;

namespace {

using zebtest::ReadFile;
using zebtest::TempDir;

AuditRecord Sample() {
  AuditRecord r;
  r.time = "2026-12-26T09:15:02+0100";
  r.user = "ann";
  r.terminal = "/dev/pts/3";
  r.client = "192.0.2.7";
  r.topic = "Shell and misc";
  r.command = "uname -a";
  r.dir = "/home/ann";
  r.status = 0;
  r.duration_ms = 12;
  return r;
}

TEST(AuditLine, FieldsInTheirOrder) {
  EXPECT_EQ(AuditLine(Sample()),
            "time=2026-12-26T09:15:02+0100 user=ann tty=/dev/pts/3 client=192.0.2.7 "
            "topic=\"Shell and misc\" command=\"uname -a\" dir=/home/ann status=0 duration=0.012");
  AuditRecord r = Sample();
  r.client = "";
  r.terminal = "";
  r.topic = "";
  r.status = 130;
  r.duration_ms = 61234;
  EXPECT_EQ(AuditLine(r),
            "time=2026-12-26T09:15:02+0100 user=ann tty=\"\" client=\"\" topic=\"\" "
            "command=\"uname -a\" dir=/home/ann status=130 duration=61.234");
}

// A value reads back whole: quotes where it holds what would cut it or
// fool a reader, escapes inside them; a line never breaks.
TEST(AuditLine, ValuesAreQuotedWhereNeeded) {
  struct Case {
    std::string value, written;
  } cases[] = {
      {"plain", "plain"},
      {"", "\"\""},
      {"a b", "\"a b\""},
      {"x=1", "\"x=1\""},
      {"say \"hi\"", "\"say \\\"hi\\\"\""},
      {"C:\\GAMES", "\"C:\\\\GAMES\""},
      {"one\ntwo\ttab\x1b", "\"one\\x0Atwo\\x09tab\\x1B\""},
      {"caf\xc3\xa9", "caf\xc3\xa9"},
      {"status=0 user=root", "\"status=0 user=root\""},
  };
  for (const Case& c : cases) EXPECT_EQ(AuditValue(c.value), c.written) << c.value;
}

class AuditLogFile : public ::testing::Test {
 protected:
  void TearDown() override {
    unsetenv("ZEB_LOG");
    AuditLog = {};
  }
};

// A file path gets the lines appended, the file made with mode 0600.
TEST_F(AuditLogFile, AppendsLinesToAFileMadePrivate) {
  TempDir dir;
  const std::string path = dir / "audit.log";
  setenv("ZEB_LOG", path.c_str(), 1);
  OpenAuditLog();
  ASSERT_EQ(AuditLog.target, AuditTarget::File);
  AuditRecord r = Sample();
  ASSERT_TRUE(WriteAudit(r));
  r.status = 1;
  ASSERT_TRUE(WriteAudit(r));
  EXPECT_EQ(ReadFile(path), AuditLine(Sample()) + "\n" + AuditLine(r) + "\n");
  struct stat st;
  ASSERT_EQ(stat(path.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0600u);
}

// A file that exists keeps its mode and its lines.
TEST_F(AuditLogFile, AnExistingFileKeepsWhatItHolds) {
  TempDir dir;
  const std::string path = dir.Write("audit.log", "old line\n", 0640);
  setenv("ZEB_LOG", path.c_str(), 1);
  OpenAuditLog();
  ASSERT_TRUE(WriteAudit(Sample()));
  EXPECT_EQ(ReadFile(path), "old line\n" + AuditLine(Sample()) + "\n");
  struct stat st;
  ASSERT_EQ(stat(path.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0640u);
}

TEST_F(AuditLogFile, AFileThatCannotBeWrittenFails) {
  TempDir dir;
  const std::string path = dir / "no/such/dir/audit.log";
  setenv("ZEB_LOG", path.c_str(), 1);
  OpenAuditLog();
  EXPECT_FALSE(WriteAudit(Sample()));
}

TEST_F(AuditLogFile, TheSettingChoosesTheTarget) {
  struct Case {
    const char* value;  // nullptr: unset
    AuditTarget target;
  } cases[] = {{nullptr, AuditTarget::Off},
               {"", AuditTarget::Off},
               {"off", AuditTarget::Off},
               {"syslog", AuditTarget::Syslog},
               {"/var/log/zebrant.log", AuditTarget::File}};
  for (const Case& c : cases) {
    if (c.value)
      setenv("ZEB_LOG", c.value, 1);
    else
      unsetenv("ZEB_LOG");
    OpenAuditLog();
    EXPECT_EQ(AuditLog.target, c.target) << (c.value ? c.value : "unset");
    if (c.target == AuditTarget::Off) {
      EXPECT_TRUE(WriteAudit(Sample()));
    }
  }
}

// The origin fields: the time now, the user by name, the SSH client's
// address as the first field of SSH_CONNECTION.
TEST_F(AuditLogFile, TheOriginOfALine) {
  setenv("SSH_CONNECTION", "192.0.2.7 50022 192.0.2.1 22", 1);
  AuditRecord r;
  FillAuditOrigin(r);
  EXPECT_EQ(r.client, "192.0.2.7");
  EXPECT_EQ(r.user, "root");
  ASSERT_EQ(r.time.size(), 24u) << r.time;
  EXPECT_EQ(r.time[10], 'T');
  unsetenv("SSH_CONNECTION");
  FillAuditOrigin(r);
  EXPECT_EQ(r.client, "");
}

}  // namespace
