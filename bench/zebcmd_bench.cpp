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
//    10,000 no-op commands (set -x) with the directory in its prompt (PS4).
// zebcmd runs with stdin from /dev/null and stdout to /dev/null, so the
// figures are the interpreter's own cost, not the terminal's.
// The peak memory is the child's: a forked child starts with the bench's
// own resident pages, so the bench gives its free memory back before each
// start.
// Usage: zebcmd_bench [rounds] [zebcmd] [part]   (default 3 rounds, the
// built zebcmd (also for ""), every part; part is programs, goto or
// prompts; medians are printed)
#include <fcntl.h>
#include <malloc.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

namespace {

const char kPath[] = "/usr/local/sbin:/usr/local/bin:/usr/sbin:/usr/bin:/sbin:/bin";

void WriteFile(const std::string& path, const std::string& bytes) {
  std::ofstream(path, std::ios::binary | std::ios::trunc) << bytes;
}

double Median(std::vector<double> v) {
  if (v.empty()) return -1;
  std::sort(v.begin(), v.end());
  return v[v.size() / 2];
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

  fs::remove_all(root);
  return 0;
}
