// The process table read from /proc, checked against what the kernel says
// of this process and of a child whose name holds blanks and brackets.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include "platform/proctable.h"

namespace {

TEST(ProcTable, ThisProcessAsTheKernelSeesIt) {
  ProcInfo me;
  ASSERT_TRUE(ReadProcInfo(getpid(), me));
  EXPECT_EQ(me.ppid, getppid());
  EXPECT_EQ(me.pgrp, getpgrp());
  EXPECT_EQ(me.sid, getsid(0));
  EXPECT_FALSE(me.Ended());
  EXPECT_FALSE(me.Stopped());
  const auto all = ReadProcTable();
  ASSERT_TRUE(all.count(getpid()));
  EXPECT_EQ(all.at(getpid()).ppid, getppid());
}

// A child named "a) (b c" that stops itself, then ends unreaped: its
// parent, stop and end are read past the brackets of its name.
TEST(ProcTable, AChildStoppedAndEndedWhateverItsName) {
  const pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    prctl(PR_SET_NAME, "a) (b c", 0, 0, 0);
    raise(SIGSTOP);
    _exit(0);
  }
  int st = 0;
  ASSERT_EQ(waitpid(child, &st, WUNTRACED), child);
  ProcInfo info;
  ASSERT_TRUE(ReadProcInfo(child, info));
  EXPECT_EQ(info.ppid, getpid());
  EXPECT_TRUE(info.Stopped());
  kill(child, SIGCONT);
  ASSERT_EQ(waitid(P_PID, child, nullptr, WEXITED | WNOWAIT), 0);
  ASSERT_TRUE(ReadProcInfo(child, info));
  EXPECT_TRUE(info.Ended());
  ASSERT_EQ(waitpid(child, &st, 0), child);
  EXPECT_FALSE(ReadProcInfo(child, info));
}

}  // namespace
