// zebcmd measured by hand, each figure beside its peer in the same run:
//  - 1,000 program lines (`/bin/true`, `true` found on PATH, `TRUE` found
//    case-insensitively) against dash running the same 1,000 commands each
//    through `sh -c`, which is how zebcmd starts a program;
//  - 10,000 GOTOs along a chain of labels, and one GOTO to the last label of
//    a 10,000-line and of a 100,000-line file, with the peak memory; beside
//    dash running a loop of 10,000 rounds, and dash reading the same
//    100,000 lines (as comments) to the end;
//  - 10,000 REM lines echoed with their prompt, in a directory whose parent
//    holds 5 files, and one whose parent holds 5,000; beside dash tracing
//    10,000 no-op commands (set -x) with the directory in its prompt (PS4);
//  - the launch cycle through zebcmd and the launcher on a pty whose
//    answers to status requests come 100 ms late, beside the same with
//    answers at once: Enter on a sub-menu entry to the command's start, and
//    the command's end to the main menu's first frame, with the status
//    requests counted in each.
// zebcmd runs with stdin from /dev/null and stdout to /dev/null, so the
// figures are the interpreter's own cost, not the terminal's.
// The peak memory is the child's: a forked child starts with the bench's
// own resident pages, so the bench gives its free memory back before each
// start.
// Usage: zebcmd_bench [rounds] [zebcmd] [part]   (default 3 rounds, the
// built zebcmd (also for ""), every part; part is programs, goto, prompts
// or launch; medians are printed)
#include <fcntl.h>
#include <malloc.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <deque>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "bench/benchutil.h"
#include "common/batchhead.h"
#include "support/menu_line.h"

namespace fs = std::filesystem;
using zebbench::Clock;

namespace {

using zebbench::Median;

const char kPath[] = "/usr/local/sbin:/usr/local/bin:/usr/sbin:/usr/bin:/sbin:/bin";

void WriteFile(const std::string& path, const std::string& bytes) {
  std::ofstream(path, std::ios::binary | std::ios::trunc) << bytes;
}

struct RunResult {
  double ms = -1;
  long max_rss_kb = -1;
  int status = -1;
};

// Runs argv in cwd with stdin /dev/null and stdout/stderr /dev/null;
// the wall time and the child's peak resident size.
RunResult Run(const std::vector<std::string>& argv, const std::string& cwd,
              const std::string& drives, const std::string& out = "/dev/null") {
  RunResult r;
  malloc_trim(0);
  auto t0 = Clock::now();
  pid_t pid = fork();
  if (pid == 0) {
    int null = open("/dev/null", O_RDWR);
    int to = open(out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    dup2(null, 0);
    dup2(to < 0 ? null : to, 1);
    dup2(null, 2);
    if (chdir(cwd.c_str()) != 0) _exit(126);
    setenv("PATH", kPath, 1);
    setenv("LANG", "C.UTF-8", 1);
    if (!drives.empty()) setenv("ZEB_DRIVES", drives.c_str(), 1);
    std::vector<char*> args;
    for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);
    execv(args[0], args.data());
    _exit(127);
  }
  int status = 0;
  rusage ru{};
  if (pid < 0 || wait4(pid, &status, 0, &ru) < 0) return r;
  r.ms = std::chrono::duration<double, std::milli>(Clock::now() - t0).count();
  r.max_rss_kb = ru.ru_maxrss;
  r.status = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
  return r;
}

std::string Lines(const std::string& line, int n, const char* end = "\r\n") {
  std::string s;
  for (int i = 0; i < n; ++i) s += line + end;
  return s;
}

struct Figures {
  std::vector<double> ms;
  long rss = 0;
  int bad = 0;
  void Add(const RunResult& r) {
    ms.push_back(r.ms);
    rss = std::max(rss, r.max_rss_kb);
    if (r.status != 0) ++bad;
  }
  void Print(const char* what, double per, const char* unit) const {
    std::printf("  %-46s %9.2f ms  %8.2f %s  peak %6ld KiB%s\n", what, Median(ms), Median(ms) / per,
                unit, rss, bad ? "  (FAILED runs)" : "");
  }
  // A batch that ran to its end but refused its lines ("Bad command or file
  // name") measured nothing: one run more with the output kept tells.
  void Check(const std::string& zebcmd, const std::string& bat, const std::string& cwd,
             const std::string& drives) {
    const std::string out = cwd + ".check.out";  // beside the directory, which stays as it is
    Run({zebcmd, bat}, cwd, drives, out);
    std::ifstream in(out, std::ios::binary);
    std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    if (text.find("Bad command or file name") != std::string::npos) ++bad;
    fs::remove(out);
  }
};


// ---- the launch cycle over a slow link ----------------------------------------

int64_t WallNs() {
  return std::chrono::duration_cast<std::chrono::nanoseconds>(
             std::chrono::system_clock::now().time_since_epoch())
      .count();
}

// A terminal on a pty's master side that answers each status request
// (CSI 5 n) with CSI 0 n after delay_ms, and notes when each came; it shows
// nothing, the output is kept as bytes.
struct SlowTerminal {
  int master = -1;
  pid_t pid = -1;
  int delay_ms = 0;
  std::string out;
  size_t scanned = 0;
  std::deque<int64_t> due;         // when the answers go out
  std::vector<int64_t> requests;   // when each request came

  bool Start(const std::string& zebcmd, const std::string& home, const std::string& path) {
    winsize ws{};
    ws.ws_col = 80;
    ws.ws_row = 25;
    pid = forkpty(&master, nullptr, nullptr, &ws);
    if (pid < 0) return false;
    if (pid == 0) {
      if (chdir(home.c_str()) != 0) _exit(126);
      setenv("TERM", "xterm-256color", 1);
      setenv("LANG", "C.UTF-8", 1);
      setenv("ZEB_DRIVES", ("D=" + home).c_str(), 1);
      setenv("PATH", path.c_str(), 1);
      execl(zebcmd.c_str(), zebcmd.c_str(), "L.BAT", static_cast<char*>(nullptr));
      _exit(127);
    }
    return true;
  }
  // Reads and answers for at most ms.
  void Pump(int ms) {
    const int64_t until = WallNs() + int64_t(ms) * 1000000;
    for (;;) {
      const int64_t now = WallNs();
      while (!due.empty() && due.front() <= now) {
        due.pop_front();
        if (write(master, "\x1b[0n", 4) != 4) return;
      }
      if (now >= until) return;
      int64_t wait = until - now;
      if (!due.empty() && due.front() - now < wait) wait = due.front() - now;
      pollfd p{master, POLLIN, 0};
      if (poll(&p, 1, static_cast<int>(wait / 1000000) + 1) <= 0) continue;
      char buf[65536];
      const ssize_t n = read(master, buf, sizeof buf);
      if (n <= 0) return;
      out.append(buf, size_t(n));
      for (size_t at; (at = out.find("\x1b[5n", scanned)) != std::string::npos;) {
        requests.push_back(WallNs());
        due.push_back(WallNs() + int64_t(delay_ms) * 1000000);
        scanned = at + 1;
      }
      if (out.size() > 4) scanned = std::max(scanned, out.size() - 3);
    }
  }
  // Pumps until text appears in the output after `from`; its time, or -1.
  int64_t WaitFor(const std::string& text, size_t from, int timeout_ms = 20000) {
    for (int waited = 0; waited < timeout_ms; waited += 5) {
      if (out.find(text, from) != std::string::npos) return WallNs();
      Pump(5);
    }
    return -1;
  }
  void Send(const std::string& bytes) {
    if (write(master, bytes.data(), bytes.size()) < 0) return;
  }
  int Requests(int64_t from, int64_t to) const {
    return int(std::count_if(requests.begin(), requests.end(), [&](int64_t t) { return t >= from && t < to; }));
  }
  void End() {
    if (pid > 0) {
      kill(pid, SIGTERM);
      for (int i = 0; i < 50 && waitpid(pid, nullptr, WNOHANG) == 0; ++i) Pump(10);
      kill(pid, SIGKILL);
      waitpid(pid, nullptr, 0);
    }
    if (master >= 0) close(master);
  }
};

std::string ReadText(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

struct LaunchFigures {
  std::vector<double> launch, back;
  int launch_requests = 0, back_requests = 0, runs = 0;
};

// Rounds of the launch cycle: Enter on the main menu's first topic, Enter
// on the sub-menu's entry (the time to STAMP's start), STAMP's end to the
// main menu's next first frame.
LaunchFigures LaunchCycle(const std::string& zebcmd, const std::string& home, const std::string& path,
                          const std::string& stamps, int delay_ms, int rounds) {
  LaunchFigures f;
  SlowTerminal t;
  t.delay_ms = delay_ms;
  if (!t.Start(zebcmd, home, path)) return f;
  size_t from = 0;
  if (t.WaitFor("Topic 6", from) < 0) {
    t.End();
    return f;
  }
  for (int r = 0; r < rounds; ++r) {
    t.Pump(100);  // the menu settles: its drain after the first frame is over
    from = t.out.size();
    t.Send("\r");
    if (t.WaitFor("Run the stamp", from) < 0) break;
    t.Pump(100);
    fs::remove(stamps + "/end");
    from = t.out.size();
    const int64_t enter = WallNs();
    t.Send("\r");
    if (t.WaitFor("STAMPED", from) < 0) break;
    const size_t stamped = t.out.find("STAMPED", from);
    const int64_t shown = t.WaitFor("Topic 6", stamped);
    if (shown < 0) break;
    const int64_t start = std::atoll(ReadText(stamps + "/start").c_str());
    const int64_t end = std::atoll(ReadText(stamps + "/end").c_str());
    f.launch.push_back((start - enter) / 1e6);
    f.back.push_back((shown - end) / 1e6);
    f.launch_requests += t.Requests(enter, start);
    f.back_requests += t.Requests(end, shown);
    ++f.runs;
  }
  t.End();
  return f;
}

void LaunchPart(const std::string& zebcmd, const std::string& root, int rounds) {
  const std::string home = root + "/launch", bin = root + "/launchbin";
  fs::create_directories(home);
  fs::create_directories(bin);
  std::string head;
  BatchHeadText("D", "\\", head);
  WriteFile(home + "/L.BAT", head);
  WriteFile(home + "/ZEBSetup.set", "\\\r\nD011414040015050050050050050050150\r\n");
  std::string menu;
  for (int i = 1; i <= 6; ++i) menu += zebtest::MenuLine("Topic " + std::to_string(i), "BENCH.ZEB") + "\r\n";
  WriteFile(home + "/Menu.ZEB", menu);
  WriteFile(home + "/BENCH.ZEB", zebtest::MenuLine("Run the stamp", "STAMP", "\\") + "\r\n");
  WriteFile(bin + "/STAMP", "#!/bin/sh\ndate +%s%N > '" + root + "/start'\necho STAMPED\ndate +%s%N > '" +
                                root + "/end'\n");
  fs::permissions(bin + "/STAMP", fs::perms::owner_all);
  const std::string dir = fs::path(zebcmd).parent_path().string();
  const std::string path = dir + ":" + bin + ":" + kPath;
  const LaunchFigures quick = LaunchCycle(zebcmd, home, path, root, 0, rounds);
  const LaunchFigures slow = LaunchCycle(zebcmd, home, path, root, 100, rounds);
  std::printf("the launch cycle (answers to status requests at once, and 100 ms late):\n");
  auto line = [](const char* what, const std::vector<double>& a, const std::vector<double>& b, int ra,
                 int rb, int na, int nb) {
    std::printf("  %-34s %8.2f ms %8.2f ms  %+8.2f ms  requests sent per round %.1f / %.1f\n", what, Median(a),
                Median(b), Median(b) - Median(a), na ? double(ra) / na : -1.0, nb ? double(rb) / nb : -1.0);
  };
  line("Enter to the command's start", quick.launch, slow.launch, quick.launch_requests,
       slow.launch_requests, quick.runs, slow.runs);
  line("command's end to the first frame", quick.back, slow.back, quick.back_requests, slow.back_requests,
       quick.runs, slow.runs);
  std::printf("  late answers against quick ones: launch %.2f times, back %.2f times (goal: at most one\n"
              "  round trip in the launch, none in the back: about +100 ms and +0 ms)\n",
              Median(slow.launch) / Median(quick.launch), Median(slow.back) / Median(quick.back));
  if (quick.runs < rounds || slow.runs < rounds) std::printf("  (FAILED rounds)\n");
}

}  // namespace

int main(int argc, char** argv) {
  int rounds = argc > 1 ? std::max(1, std::atoi(argv[1])) : 3;
  std::string zebcmd = argc > 2 && argv[2][0] ? argv[2] : ZEB_BIN_DIR "/zebcmd";
  const std::string part = argc > 3 ? argv[3] : "";
  auto wanted = [&](const char* name) { return part.empty() || part == name; };
  char tmpl[] = "/tmp/zebcmd_bench_XXXXXX";
  std::string root = mkdtemp(tmpl);
  const std::string drives = "D=" + root;

  std::printf("zebcmd bench: %s, %d rounds, medians\n", zebcmd.c_str(), rounds);

  // ---- programs ----------------------------------------------------------
  if (wanted("programs")) {
    const int kPrograms = 1000;
    WriteFile(root + "/ABS.BAT", "@ECHO OFF\r\n" + Lines("/bin/true", kPrograms));
    WriteFile(root + "/LOWER.BAT", "@ECHO OFF\r\n" + Lines("true", kPrograms));
    WriteFile(root + "/UPPER.BAT", "@ECHO OFF\r\n" + Lines("TRUE", kPrograms));
    WriteFile(root + "/peer.sh", Lines("sh -c '/bin/true'", kPrograms, "\n"));
    Figures abs, lower, upper, dash;
    abs.Check(zebcmd, "ABS.BAT", root, drives);
    lower.Check(zebcmd, "LOWER.BAT", root, drives);
    upper.Check(zebcmd, "UPPER.BAT", root, drives);
    for (int i = 0; i < rounds; ++i) {
      abs.Add(Run({zebcmd, "ABS.BAT"}, root, drives));
      lower.Add(Run({zebcmd, "LOWER.BAT"}, root, drives));
      upper.Add(Run({zebcmd, "UPPER.BAT"}, root, drives));
      dash.Add(Run({"/usr/bin/dash", "peer.sh"}, root, drives));
    }
    std::printf("1,000 program lines (per line):\n");
    abs.Print("zebcmd, /bin/true", kPrograms, "ms");
    lower.Print("zebcmd, true (on PATH)", kPrograms, "ms");
    upper.Print("zebcmd, TRUE (on PATH, other case)", kPrograms, "ms");
    dash.Print("dash, sh -c '/bin/true'", kPrograms, "ms");
    std::printf("  zebcmd /bin/true against dash: %.2f times (goal: at most 1.3)\n",
                Median(abs.ms) / Median(dash.ms));
  }

  // ---- GOTO --------------------------------------------------------------
  if (wanted("goto")) {
    // A chain: label k jumps to label k+1, so jump k scans 2k+1 lines.
    const int kChain = 10000;
    std::string chain = "@ECHO OFF\r\nGOTO L0\r\n";
    for (int k = 0; k < kChain; ++k)
      chain += ":L" + std::to_string(k) + "\r\nGOTO L" + std::to_string(k + 1) + "\r\n";
    chain += ":L" + std::to_string(kChain) + "\r\n";
    WriteFile(root + "/CHAIN.BAT", chain);
    const double chain_scanned = double(kChain) * (kChain + 2);  // lines read by all the jumps
    // One jump over a long file to its last label.
    auto long_file = [](int lines) {
      return "@ECHO OFF\r\nGOTO END\r\n" + Lines("REM filler line of a long batch file", lines) +
             ":END\r\n";
    };
    WriteFile(root + "/LONG10K.BAT", long_file(10000));
    WriteFile(root + "/LONG100K.BAT", long_file(100000));
    WriteFile(root + "/loop.sh", "k=0\nwhile [ \"$k\" -lt " + std::to_string(kChain) +
                                    " ]; do k=$((k + 1)); done\n");
    WriteFile(root + "/long100k.sh",
              Lines("# filler line of a long batch file", 100000, "\n") + ":\n");
    Figures chained, long10k, long100k, dash_loop, dash_long;
    for (int i = 0; i < rounds; ++i) {
      chained.Add(Run({zebcmd, "CHAIN.BAT"}, root, drives));
      dash_loop.Add(Run({"/usr/bin/dash", "loop.sh"}, root, drives));
      long10k.Add(Run({zebcmd, "LONG10K.BAT"}, root, drives));
      long100k.Add(Run({zebcmd, "LONG100K.BAT"}, root, drives));
      dash_long.Add(Run({"/usr/bin/dash", "long100k.sh"}, root, drives));
    }
    std::printf("GOTO (per 1,000 lines scanned; dash per 1,000 rounds or lines):\n");
    chained.Print("10,000 GOTOs along a chain of labels", chain_scanned / 1000, "ms");
    dash_loop.Print("dash, a loop of 10,000 rounds", kChain / 1000.0, "ms");
    long10k.Print("one GOTO over 10,000 lines", 10.0, "ms");
    long100k.Print("one GOTO over 100,000 lines", 100.0, "ms");
    dash_long.Print("dash, reading 100,000 comment lines", 100.0, "ms");
  }

  // ---- prompts -----------------------------------------------------------
  if (wanted("prompts")) {
    const int kRems = 10000;
    const std::string rems = Lines("REM an echoed line", kRems);
    fs::create_directories(root + "/small/A/B");
    fs::create_directories(root + "/big/A/B");
    for (int i = 0; i < 5; ++i) WriteFile(root + "/small/f" + std::to_string(i), "");
    for (int i = 0; i < 5000; ++i) WriteFile(root + "/big/file" + std::to_string(i) + ".txt", "");
    WriteFile(root + "/small/A/B/R.BAT", rems);
    WriteFile(root + "/big/A/B/R.BAT", rems);
    const std::string traced = "PS4='$PWD>'\nset -x\n" + Lines(": an echoed line", kRems, "\n");
    WriteFile(root + "/small/A/B/r.sh", traced);
    WriteFile(root + "/big/A/B/r.sh", traced);
    Figures small, big, dash_small, dash_big;
    for (int i = 0; i < rounds; ++i) {
      small.Add(Run({zebcmd, "R.BAT"}, root + "/small/A/B", drives));
      dash_small.Add(Run({"/usr/bin/dash", "r.sh"}, root + "/small/A/B", drives));
      big.Add(Run({zebcmd, "R.BAT"}, root + "/big/A/B", drives));
      dash_big.Add(Run({"/usr/bin/dash", "r.sh"}, root + "/big/A/B", drives));
    }
    std::printf("10,000 echoed REM lines (per line):\n");
    small.Print("a parent directory of 5 files", kRems / 1000.0, "us");
    dash_small.Print("dash -x, the same, PS4 holding $PWD", kRems / 1000.0, "us");
    big.Print("a parent directory of 5,000 files", kRems / 1000.0, "us");
    dash_big.Print("dash -x, the same, PS4 holding $PWD", kRems / 1000.0, "us");
  }

  // ---- launch --------------------------------------------------------------
  if (wanted("launch")) LaunchPart(zebcmd, root, std::max(rounds, 5));

  fs::remove_all(root);
  return 0;
}
