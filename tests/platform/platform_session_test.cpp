// The session's settings as the start program passes them down, and the
// note of a pick that the launcher leaves for the interpreter.
#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/stat.h>

#include <string>

#include "platform/session.h"
#include "support/files.h"

namespace {

// Sets or unsets one variable for the life of the object.
class EnvVar {
 public:
  EnvVar(const char* name, const char* value) : name_(name) {
    if (const char* old = getenv(name)) {
      had_ = true;
      old_ = old;
    }
    if (value) setenv(name, value, 1);
    else unsetenv(name);
  }
  ~EnvVar() {
    if (had_) setenv(name_, old_.c_str(), 1);
    else unsetenv(name_);
  }

 private:
  const char* name_;
  bool had_ = false;
  std::string old_;
};

TEST(Session, IdleLimitIsAPlainNumberOfSecondsOrNone) {
  struct Case {
    const char* value;
    int seconds;
  } cases[] = {
      {nullptr, 0}, {"", 0},   {"0", 0},     {"30", 30},          {"600", 600},
      {"-5", 0},    {"5s", 0}, {" 5", 0},    {"99999999999", 0},  {"1000000000", 1000000000},
  };
  for (const Case& c : cases) {
    EnvVar v(kSessionIdleVar, c.value);
    EXPECT_EQ(SessionIdleSeconds(), c.seconds) << (c.value ? c.value : "(unset)");
  }
}

TEST(Session, LockedOnlyByOne) {
  struct Case {
    const char* value;
    bool locked;
  } cases[] = {{nullptr, false}, {"", false}, {"0", false}, {"yes", false}, {"1", true}};
  for (const Case& c : cases) {
    EnvVar v(kSessionLockedVar, c.value);
    EXPECT_EQ(SessionLocked(), c.locked) << (c.value ? c.value : "(unset)");
  }
}

TEST(Session, IdleLogoutArmsOnlyWithALimit) {
  {
    EnvVar v(kSessionIdleVar, nullptr);
    ArmIdleLogout();
    EXPECT_FALSE(IdleLogoutArmed());
  }
  EnvVar v(kSessionIdleVar, "2");
  ArmIdleLogout();
  EXPECT_TRUE(IdleLogoutArmed());
}

// The launcher notes the topic; the interpreter takes it once, after which
// the note is gone and no temporary file is left in the session directory.
TEST(Session, APickIsNotedOnceInTheSessionDirectory) {
  zebtest::TempDir dir("zebsession");
  EnvVar v(kSessionDirVar, dir.path().c_str());
  EXPECT_EQ(SessionDir(), dir.path());
  EXPECT_EQ(SessionTakePick(), "");
  SessionNotePick("Games");
  SessionNotePick("Shell and misc");  // the later pick replaces the earlier
  EXPECT_EQ(SessionTakePick(), "Shell and misc");
  EXPECT_EQ(SessionTakePick(), "");
  struct stat st;
  EXPECT_NE(stat((dir / "pick").c_str(), &st), 0);
  EXPECT_NE(stat((dir / "pick.tmp").c_str(), &st), 0);
}

TEST(Session, OutsideASessionNothingIsNoted) {
  EnvVar v(kSessionDirVar, nullptr);
  EXPECT_EQ(SessionDir(), "");
  SessionNotePick("Games");
  EXPECT_EQ(SessionTakePick(), "");
}

}  // namespace
