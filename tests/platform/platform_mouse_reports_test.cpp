// The end of the mouse reports on a real pseudo-terminal: this test plays the
// terminal on the master side, the function under test reads the slave in
// raw mode. What the terminal sent before its status answer is sorted into
// dropped mouse reports and kept keys; what follows the answer is kept
// whole; a terminal that never answers holds the end up only for the wait,
// and the next time only for the short wait.
#include <gtest/gtest.h>
#include <fcntl.h>
#include <poll.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "platform/keydecode.h"
#include "platform/monoclock.h"
#include "platform/mouse_reports.h"

namespace {

class PtyPair {
 public:
  PtyPair() {
    master_ = posix_openpt(O_RDWR | O_NOCTTY);
    if (master_ < 0 || grantpt(master_) != 0 || unlockpt(master_) != 0) return;
    slave_ = open(ptsname(master_), O_RDWR | O_NOCTTY);
    if (slave_ < 0) return;
    termios t{};
    tcgetattr(slave_, &t);
    cfmakeraw(&t);
    tcsetattr(slave_, TCSANOW, &t);
  }
  ~PtyPair() {
    if (slave_ >= 0) close(slave_);
    if (master_ >= 0) close(master_);
  }
  bool ok() const { return master_ >= 0 && slave_ >= 0; }
  int slave() const { return slave_; }
  // The terminal sends bytes.
  void Type(const std::string& bytes) const {
    ASSERT_EQ(write(master_, bytes.data(), bytes.size()), static_cast<ssize_t>(bytes.size()));
  }
  // What the program wrote to the terminal so far.
  std::string Received() const {
    std::string got;
    pollfd p{master_, POLLIN, 0};
    while (poll(&p, 1, 50) > 0) {
      char buf[256];
      ssize_t n = read(master_, buf, sizeof buf);
      if (n <= 0) break;
      got.append(buf, static_cast<size_t>(n));
    }
    return got;
  }

 private:
  int master_ = -1, slave_ = -1;
};

const std::string kAnswer = "\x1b[0n";
const std::string kMotion = "\x1b[<35;10;5M";
const std::string kRelease = "\x1b[<0;40;13m";
const std::string kWheel = "\x1b[<64;3;3M";
const std::string kX10Press = std::string("\x1b[M") + ' ' + '!' + '!';

struct DrainCase {
  const char* name;
  std::string held;  // a partial sequence the program's decoder holds
  std::string sent;  // what the terminal sent, its answer included
  std::string kept;  // what is returned as typed
};

TEST(DropMouseReportsInFlight, SortsWhatCameBeforeTheAnswer) {
  const DrainCase cases[] = {
      {"reports only", "", kMotion + kRelease + kAnswer, ""},
      {"keys between reports", "", kMotion + "a" + kRelease + "b\r" + kAnswer, "ab\r"},
      {"the wheel and an X10 report", "", kWheel + kX10Press + "x" + kAnswer, "x"},
      {"key sequences stay whole", "", "\x1b[A" + kMotion + "\x1b[3~" + kAnswer, "\x1b[A\x1b[3~"},
      {"UTF-8 outside code page 437", "", "\xe2\x82\xac" + kMotion + kAnswer, "\xe2\x82\xac"},
      {"the rest of a held report", "\x1b[<35;1", "2;7M" + std::string("k") + kAnswer, "k"},
      {"a held key sequence", "\x1b[", "B" + kAnswer, "\x1b[B"},
      {"after the answer, kept whole", "", kMotion + kAnswer + "yz", "yz"},
      {"another answer of the terminal", "", "\x1b[12;40R" + kAnswer, ""},
  };
  for (const DrainCase& c : cases) {
    SCOPED_TRACE(c.name);
    MouseReports = {};
    PtyPair pty;
    ASSERT_TRUE(pty.ok());
    KeyDecoder decoder;
    std::vector<InputEvent> events;
    decoder.Feed(c.held, events);
    ASSERT_TRUE(events.empty());
    pty.Type(c.sent);
    EXPECT_EQ(DropMouseReportsInFlight(pty.slave(), pty.slave(), decoder), c.kept);
    EXPECT_EQ(pty.Received(), "\x1b[5n") << "the status request";
  }
}

// The answer comes in pieces, after some reports that came late: the wait
// goes on until the whole answer is there.
TEST(DropMouseReportsInFlight, WaitsForAnAnswerThatComesLater) {
  MouseReports = {};
  PtyPair pty;
  ASSERT_TRUE(pty.ok());
  KeyDecoder decoder;
  pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    usleep(30 * 1000);
    pty.Type(kMotion + "q\x1b[");
    usleep(30 * 1000);
    pty.Type("0n");
    _exit(0);
  }
  EXPECT_EQ(DropMouseReportsInFlight(pty.slave(), pty.slave(), decoder), "q");
  EXPECT_FALSE(MouseReports.silent);
  int status = 0;
  waitpid(child, &status, 0);
}

// A terminal that never answers: the keys that came are returned after the
// wait, and a report cut off in the middle is not taken for keys.
TEST(DropMouseReportsInFlight, ATerminalThatNeverAnswers) {
  MouseReports = {};
  PtyPair pty;
  ASSERT_TRUE(pty.ok());
  KeyDecoder decoder;
  pty.Type("a" + kMotion + "b\x1b[<35;2");
  const long long start = MonotonicMs();
  EXPECT_EQ(DropMouseReportsInFlight(pty.slave(), pty.slave(), decoder), "ab");
  EXPECT_GE(MonotonicMs() - start, kStatusWaitMs);
  EXPECT_TRUE(MouseReports.silent);
}

// A terminal that let one wait pass is given only the short wait from then
// on; once it answers again, the long wait is back. What is measured is
// which of the two waits ran: the long one is ten times the short one.
TEST(DropMouseReportsInFlight, RemembersATerminalThatDidNotAnswer) {
  MouseReports = {};
  PtyPair pty;
  ASSERT_TRUE(pty.ok());
  KeyDecoder decoder;
  EXPECT_EQ(DropMouseReportsInFlight(pty.slave(), pty.slave(), decoder), "");
  ASSERT_TRUE(MouseReports.silent);
  long long start = MonotonicMs();
  pty.Type("k");
  EXPECT_EQ(DropMouseReportsInFlight(pty.slave(), pty.slave(), decoder), "k");
  EXPECT_LT(MonotonicMs() - start, kStatusWaitMs) << "the short wait";
  pty.Type(kMotion + kAnswer);
  EXPECT_EQ(DropMouseReportsInFlight(pty.slave(), pty.slave(), decoder), "");
  EXPECT_FALSE(MouseReports.silent) << "answered again";
  start = MonotonicMs();
  EXPECT_EQ(DropMouseReportsInFlight(pty.slave(), pty.slave(), decoder), "");
  EXPECT_GE(MonotonicMs() - start, kStatusWaitMs) << "the long wait again";
}

// The request may go out long before its answer is read: reports of modes
// switched on after the request come after the answer and are kept.
TEST(DropMouseReportsInFlight, TheRequestSentEarlyAndTheAnswerReadLater) {
  MouseReports = {};
  PtyPair pty;
  ASSERT_TRUE(pty.ok());
  KeyDecoder decoder;
  ASSERT_TRUE(SendStatusRequest(pty.slave()));
  EXPECT_EQ(pty.Received(), "\x1b[5n");
  pty.Type(kMotion + "x" + kAnswer + kRelease);
  EXPECT_EQ(ReadUpToStatusAnswer(pty.slave(), decoder), "x" + kRelease);
}

TEST(KeyDecoderIsMouseReport, WholeReportsOnly) {
  struct Case {
    std::string bytes;
    bool report;
  };
  const Case cases[] = {
      {kMotion, true},           {kRelease, true},      {kWheel, true},
      {kX10Press, true},         {"\x1b[<35;10;5", false}, {kMotion + "a", false},
      {"\x1b[A", false},         {"\x1b[M", false},     {"a", false},
      {"\x1b" "O" "M", false},   {kAnswer, false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(KeyDecoder::IsMouseReport(c.bytes), c.report) << testing::PrintToString(c.bytes);
  }
}

}  // namespace
