// The DOS view's names measured through the real programs in the pty
// harness, run by hand, each beside its plain case in the same run:
//  - ZEBInfo's browser: start to the first page drawn in a directory of
//    10,000 menu files whose names share their first six characters (each
//    shown by an alias), beside 10,000 8.3 names (goal: at most twice), and
//    the same on 100,000 names of each kind;
//  - the launch cycle through zebcmd: a command's end to the main menu
//    shown again, in a home holding 3,000 files whose names share their
//    first six characters, beside an empty home.
// Usage: dosnames_bench [rounds] [--small]   (default 9 rounds; medians are
// printed; --small leaves the 100,000 names out)
// ZEB_BENCH_BIN names another directory of the programs (zebinfo, zebcmd,
// zebpick) than this build's, to measure another build with the same bench;
// TMPDIR names the directory (and so the disk) the bench works in.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "common/batchhead.h"
#include "bench/benchutil.h"
#include "harness/pty.h"
#include "support/menu_line.h"

namespace fs = std::filesystem;
using zebpty::PtyOptions;
using zebpty::PtySession;
using zebbench::Clock;

namespace {

using zebbench::WriteAll;
using zebbench::ReadAll;
using zebbench::Median;
using zebbench::Ms;

using zebtest::MenuLine;

constexpr int kWait = 120000;
constexpr int kBar = 0x4F;  // the browser's bar in the settings below
const char kSettings[] = "\\\r\nD011415040011050050050050050050150\r\n";

// Empty files, made without a stream each.
void MakeFiles(const std::string& dir, int count, const char* format) {
  for (int i = 0; i < count; ++i) {
    char name[64];
    std::snprintf(name, sizeof name, format, i);
    int fd = open((dir + "/" + name).c_str(), O_CREAT | O_WRONLY | O_TRUNC, 0644);
    if (fd >= 0) close(fd);
  }
}


int64_t NowNs() {
  return std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::system_clock::now().time_since_epoch())
      .count();
}

// The programs measured: this build's, or those in ZEB_BENCH_BIN.
std::string Bin() {
  const char* other = std::getenv("ZEB_BENCH_BIN");
  return other && *other ? other : ZEB_BIN_DIR;
}

std::string MakeRoot(const char* tag) {
  const char* tmp = std::getenv("TMPDIR");
  std::string tmpl = std::string(tmp && *tmp ? tmp : "/tmp") + "/zebdos_bench_" + tag + "_XXXXXX";
  if (!mkdtemp(tmpl.data())) {
    std::fprintf(stderr, "cannot make %s: %s\n", tmpl.c_str(), std::strerror(errno));
    std::exit(1);
  }
  return tmpl;
}

// ---- the browser's first page -----------------------------------------------

// The time from ZEBInfo's start to its browser's first page with the bar on
// the first entry (row 11, column 8); -1 when it does not come.
double BrowserFirstPage(const std::string& dir) {
  PtySession s;
  PtyOptions o;
  o.argv = {Bin() + "/zebinfo"};
  o.cwd = dir;
  o.env = {{"ZEB_DRIVES", "D=" + dir}};
  Clock::time_point t0 = Clock::now();
  if (!s.Start(o)) {
    std::fprintf(stderr, "cannot start zebinfo: %s\n", s.Error().c_str());
    return -1;
  }
  bool shown = s.WaitForAttr(11, 8, kBar, kWait);
  double ms = Ms(Clock::now() - t0);
  if (!shown) std::fprintf(stderr, "no first page:\n%s\n", s.ScreenText().c_str());
  s.SendEsc();
  s.Kill(200);
  return shown ? ms : -1;
}

double BrowserMedian(int count, const char* format, int rounds) {
  std::string dir = MakeRoot("browser");
  WriteAll(dir + "/ZEBSetup.set", kSettings);
  MakeFiles(dir, count, format);
  std::vector<double> times;
  for (int r = 0; r < rounds; ++r) {
    double ms = BrowserFirstPage(dir);
    if (ms < 0) break;
    times.push_back(ms);
  }
  std::error_code ec;
  fs::remove_all(dir, ec);
  return Median(times);
}

// ---- the return to the menu -----------------------------------------------

bool MainMenuShown(PtySession& s) {
  return s.TextAt(0, 4, 7) == "Topic 1" && s.TextAt(0, 54, 7) == "Topic 3" && !s.Find("Run the stamp");
}

// The medians of a command's end (the STAMP script's last line) to the main
// menu drawn again, over rounds picks, in a home that also holds `files`
// files named by `format`.
double ReturnToMenu(int files, const char* format, int rounds) {
  std::string root = MakeRoot("return");
  std::string home = root + "/home", bin = root + "/bin";
  fs::create_directory(home);
  fs::create_directory(bin);
  std::string head;
  BatchHeadText("D", "\\", head);
  WriteAll(home + "/L.BAT", head);
  WriteAll(home + "/ZEBSetup.set", kSettings);
  WriteAll(home + "/Menu.ZEB", MenuLine("Topic 1", "BENCH.ZEB") + "\r\n" + MenuLine("Topic 2", "BENCH.ZEB") +
                                   "\r\n" + MenuLine("Topic 3", "BENCH.ZEB") + "\r\n");
  WriteAll(home + "/BENCH.ZEB", MenuLine("Run the stamp", "STAMP", "\\") + "\r\n");
  WriteAll(bin + "/STAMP", "#!/bin/sh\ndate +%s%N > '" + root + "/end'\n", 0755);
  MakeFiles(home, files, format);

  PtySession s;
  PtyOptions o;
  o.argv = {Bin() + "/zebcmd", "L.BAT"};
  o.cwd = home;
  const char* path = std::getenv("PATH");
  o.env = {{"ZEB_DRIVES", "D=" + home}, {"PATH", Bin() + ":" + bin + ":" + (path ? path : "/bin")}};
  std::vector<double> back;
  if (s.Start(o)) {
    for (int r = 0; r < rounds; ++r) {
      if (!s.WaitUntil([&] { return MainMenuShown(s); }, kWait)) break;
      s.Send(zebpty::key::Enter);
      if (!s.WaitForTextAt(0, 4, "Run the stamp", kWait)) break;
      fs::remove(root + "/end");
      s.Send(zebpty::key::Enter);
      if (!s.WaitUntil([&] { return fs::exists(root + "/end") && !ReadAll(root + "/end").empty(); }, kWait)) break;
      if (!s.WaitUntil([&] { return MainMenuShown(s); }, kWait)) break;
      int64_t shown = NowNs();
      back.push_back((shown - std::atoll(ReadAll(root + "/end").c_str())) / 1e6);
    }
    if (back.size() < size_t(rounds)) std::fprintf(stderr, "the cycle stopped:\n%s\n", s.ScreenText().c_str());
    s.SendEsc();
    s.WaitExit(kWait);
  } else {
    std::fprintf(stderr, "cannot start zebcmd: %s\n", s.Error().c_str());
  }
  std::error_code ec;
  fs::remove_all(root, ec);
  return Median(back);
}

}  // namespace

int main(int argc, char** argv) {
  int rounds = argc > 1 ? std::atoi(argv[1]) : 9;
  if (rounds < 1) rounds = 1;

  const bool large = !(argc > 2 && std::string(argv[2]) == "--small");

  double plain = BrowserMedian(10000, "E%05d.ZEB", rounds);
  double alike = BrowserMedian(10000, "longfilename%05d.zeb", rounds);
  std::printf("browser, start to the first page (median of %d):\n", rounds);
  std::printf("  10,000 8.3 names                                  %9.1f ms\n", plain);
  std::printf("  10,000 names sharing their first six characters   %9.1f ms  %5.2f x  (goal <= 2)\n", alike,
              alike / plain);
  if (large) {
    int few = std::max(1, rounds / 3);
    double plain_many = BrowserMedian(100000, "E%06d.ZEB", few);
    double alike_many = BrowserMedian(100000, "longfilename%06d.zeb", few);
    std::printf("  100,000 8.3 names (median of %d)                   %9.1f ms\n", few, plain_many);
    std::printf("  100,000 names sharing their first six characters  %9.1f ms  %5.2f x\n", alike_many,
                alike_many / plain_many);
  }

  double empty = ReturnToMenu(0, "", rounds);
  double full = ReturnToMenu(3000, "operatorlog%04d.txt", rounds);
  std::printf("launch cycle, a command's end to the main menu shown again (median of %d):\n", rounds);
  std::printf("  an empty home                                     %9.1f ms\n", empty);
  std::printf("  a home holding 3,000 names sharing six characters %9.1f ms  %5.2f x\n", full, full / empty);
  return 0;
}
