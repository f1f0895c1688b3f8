// The exit status that every end of a program takes once it is set.
#include <gtest/gtest.h>

#include "platform/program.h"

namespace {

int EndWith(int code) {
  try {
    ProgramEnd(code);
  } catch (const ProgramEnded& e) {
    return e.code;
  }
  return -1;
}

TEST(ExitStatus, OverrideAppliesToEveryEndUntilCleared) {
  InterceptProgramEnd();
  EXPECT_EQ(EndWith(0), 0);
  EXPECT_EQ(EndWith(100), 100);
  SetExitStatusOverride(99);
  EXPECT_EQ(EndWith(0), 99);
  EXPECT_EQ(EndWith(100), 99) << "a run-time error's end too";
  SetExitStatusOverride(-1);
  EXPECT_EQ(EndWith(0), 0);
  EXPECT_EQ(EndWith(3), 3);
  SetProgramEndHook({});
}

}  // namespace
