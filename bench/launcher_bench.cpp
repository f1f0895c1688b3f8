// ZEBPICK measured in the pty harness, run by hand:
//  - start to the first full frame of a 75-entry main menu, beside
//    `dialog --menu` on the same 75 entries and a floor (cat of a ready-made
//    frame) measured in the same run;
//  - the bytes a bar move sends to the terminal;
//  - the launch cycle through zebcmd: Enter on a sub-menu entry to the
//    command's start, and the command's end to the main menu shown again;
//  - the CPU time of a menu waiting for a key.
// Usage: launcher_bench [rounds]   (default 15; medians are printed)
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "support/menu_line.h"
#include "common/batchhead.h"
#include "harness/pty.h"

namespace fs = std::filesystem;
using zebpty::PtyOptions;
using zebpty::PtySession;
using Clock = std::chrono::steady_clock;

namespace {

using zebtest::MenuLine;

constexpr int kWait = 15000;

void WriteAll(const std::string& path, const std::string& bytes, int mode = 0644) {
  std::ofstream(path, std::ios::binary | std::ios::trunc) << bytes;
  chmod(path.c_str(), mode);
}

std::string ReadAll(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

double Ms(Clock::duration d) { return std::chrono::duration<double, std::milli>(d).count(); }

double Median(std::vector<double> v) {
  if (v.empty()) return -1;
  std::sort(v.begin(), v.end());
  return v[v.size() / 2];
}

int64_t NowNs() {
  return std::chrono::duration_cast<std::chrono::nanoseconds>(
             std::chrono::system_clock::now().time_since_epoch())
      .count();
}

struct Home {
  std::string root, home, bin;
};

Home MakeHome() {
  char tmpl[] = "/tmp/zebpick_bench_XXXXXX";
  Home h;
  h.root = mkdtemp(tmpl);
  h.home = h.root + "/home";
  h.bin = h.root + "/bin";
  fs::create_directory(h.home);
  fs::create_directory(h.bin);
  std::string head;
  BatchHeadText("D", "\\", head);
  WriteAll(h.home + "/L.BAT", head);
  WriteAll(h.home + "/ZEBSetup.set", "\\\r\nD011414040015050050050050050050150\r\n");
  std::string menu;
  for (int i = 1; i <= 75; ++i) menu += MenuLine("Topic " + std::to_string(i), "BENCH.ZEB") + "\r\n";
  WriteAll(h.home + "/Menu.ZEB", menu);
  WriteAll(h.home + "/BENCH.ZEB", MenuLine("Run the stamp", "STAMP", "\\") + "\r\n");
  // STAMP notes when it starts and ends (wall clock, ns).
  WriteAll(h.bin + "/STAMP",
           "#!/bin/sh\ndate +%s%N > '" + h.root + "/start'\necho STAMPED\ndate +%s%N > '" + h.root +
               "/end'\n",
           0755);
  return h;
}

zebpty::EnvList Env(const Home& h) {
  const char* path = std::getenv("PATH");
  return {{"ZEB_DRIVES", "D=" + h.home},
          {"PATH", std::string(ZEB_BIN_DIR) + ":" + h.bin + ":" + (path ? path : "/usr/bin:/bin")}};
}

bool FullMenu(PtySession& s) {
  return s.TextAt(24, 54, 8) == "Topic 75" && s.Attr(0, 4) == 0x4E;
}

// Counts the parts of a terminal output stream: printable bytes, cursor
// moves (CSI ... H/G/d/f), colour changes (CSI ... m), other sequences.
struct Parts {
  int printable = 0, moves = 0, colours = 0, other = 0;
};

Parts Dissect(const std::string& out) {
  Parts p;
  for (size_t i = 0; i < out.size();) {
    if (out[i] == '\x1b' && i + 1 < out.size() && out[i + 1] == '[') {
      size_t j = i + 2;
      while (j < out.size() && !(out[j] >= 0x40 && out[j] <= 0x7E)) ++j;
      char f = j < out.size() ? out[j] : 0;
      if (f == 'H' || f == 'G' || f == 'd' || f == 'f') ++p.moves;
      else if (f == 'm') ++p.colours;
      else ++p.other;
      i = j + 1;
    } else if (out[i] == '\x1b') {
      ++p.other;
      i += 2;
    } else {
      ++p.printable;
      ++i;
    }
  }
  return p;
}

}  // namespace

int main(int argc, char** argv) {
  int rounds = argc > 1 ? std::max(1, std::atoi(argv[1])) : 15;
  Home h = MakeHome();
  std::printf("ZEBPICK bench, %d rounds, medians\n", rounds);

  // ---- first full frame -------------------------------------------------
  std::string frame;
  std::vector<double> zeb, dlg, floor_ms;
  std::vector<std::string> dialog_args = {"dialog", "--menu", "Pick a topic", "25", "80", "17"};
  for (int i = 1; i <= 75; ++i) {
    dialog_args.push_back(std::to_string(i));
    dialog_args.push_back("Topic " + std::to_string(i));
  }
  bool have_dialog = system("command -v dialog >/dev/null 2>&1") == 0;
  for (int r = 0; r < rounds; ++r) {
    {
      PtySession s;
      auto t0 = Clock::now();
      if (!s.Start({ZEB_BIN_DIR "/zebpick"}, h.home, Env(h))) {
        std::fprintf(stderr, "zebpick: %s\n", s.Error().c_str());
        return 1;
      }
      if (!s.WaitUntil([&] { return FullMenu(s); }, kWait)) {
        std::fprintf(stderr, "no menu:\n%s\n", s.ScreenText().c_str());
        return 1;
      }
      zeb.push_back(Ms(Clock::now() - t0));
      if (frame.empty()) frame = s.Output();
      s.SendEsc();
      s.WaitExit(kWait);
    }
    if (r == 0) WriteAll(h.root + "/frame", frame);
    {
      PtySession s;
      auto t0 = Clock::now();
      s.Start({"cat", h.root + "/frame"}, h.home);
      if (s.WaitUntil([&] { return FullMenu(s); }, kWait)) floor_ms.push_back(Ms(Clock::now() - t0));
      s.WaitExit(kWait);
    }
    if (have_dialog) {
      PtySession s;
      auto t0 = Clock::now();
      s.Start(dialog_args, h.home);
      if (s.WaitUntil([&] { return s.Find("<Cancel>") && s.Find("Topic 17"); }, kWait))
        dlg.push_back(Ms(Clock::now() - t0));
      s.Kill(200);
    }
  }
  double fl = Median(floor_ms);
  std::printf("first full frame, 75 entries:\n");
  std::printf("  floor (cat of a ready frame) %8.2f ms\n", fl);
  std::printf("  zebpick                      %8.2f ms  (%.2f above the floor)\n", Median(zeb),
              Median(zeb) - fl);
  if (have_dialog) {
    std::printf("  dialog --menu                %8.2f ms  (%.2f above the floor)\n", Median(dlg),
                Median(dlg) - fl);
    double share = (Median(zeb) - fl) / (Median(dlg) - fl);
    std::printf("  zebpick above the floor: %.0f%% of dialog's (at most 50%%) -> %s\n", share * 100,
                share <= 0.5 ? "within" : "OVER");
  }
  else {
    std::printf("  dialog --menu                not installed\n");
  }
  std::printf("  first frame of zebpick: %zu bytes\n", frame.size());

  // ---- bytes per bar move, idle CPU -------------------------------------
  {
    PtySession s;
    s.Start({ZEB_BIN_DIR "/zebpick"}, h.home, Env(h));
    s.WaitUntil([&] { return FullMenu(s); }, kWait);
    s.WaitQuiet(200);
    std::vector<double> bytes;
    Parts worst;
    size_t worst_bytes = 0;
    const char* keys[] = {zebpty::key::Down, zebpty::key::Right, zebpty::key::Up, zebpty::key::Left};
    int cur = 1;
    const int moves[] = {1, 25, -1, -25};
    for (int m = 0; m < 4 * rounds; ++m) {
      int k = m % 4;
      int next = cur + moves[k];
      int row = (next - 1) % 25, col = 4 + 25 * ((next - 1) / 25);
      s.ClearOutput();
      s.ResetBytesReceived();
      s.Send(keys[k]);
      s.WaitForAttr(row, col, 0x4E, kWait);
      s.WaitQuiet(50);
      bytes.push_back(static_cast<double>(s.BytesReceived()));
      if (s.BytesReceived() >= worst_bytes) {
        worst_bytes = s.BytesReceived();
        worst = Dissect(s.Output());
      }
      cur = next;
    }
    std::printf("bytes per bar move (two 20-cell entries):\n");
    std::printf("  median %.0f, most %zu: %d printable, %d cursor moves, %d colour changes, %d other\n",
                Median(bytes), worst_bytes, worst.printable, worst.moves, worst.colours, worst.other);
    std::printf("  bound: 40 printable, 2 cursor moves, 2 colour changes -> %s\n",
                worst.printable <= 40 && worst.moves <= 2 && worst.colours <= 2 && worst.other == 0
                    ? "within"
                    : "EXCEEDED");

    double c0 = s.CpuMs();
    auto t0 = Clock::now();
    s.Pause(3000);
    double c1 = s.CpuMs();
    std::printf("idle CPU of the waiting menu: %.1f ms CPU in %.0f ms\n", c1 - c0,
                Ms(Clock::now() - t0));
    s.SendEsc();
    s.WaitExit(kWait);
  }

  // ---- launch cycle through zebcmd ---------------------------------------
  {
    PtySession s;
    PtyOptions o;
    o.argv = {ZEB_BIN_DIR "/zebcmd", "L.BAT"};
    o.cwd = h.home;
    o.env = Env(h);
    s.Start(o);
    std::vector<double> to_start, back;
    for (int r = 0; r < rounds; ++r) {
      if (!s.WaitUntil([&] { return FullMenu(s); }, kWait)) {
        std::fprintf(stderr, "no main menu:\n%s\n", s.ScreenText().c_str());
        return 1;
      }
      s.Send(zebpty::key::Enter);
      s.WaitForTextAt(0, 4, "Run the stamp", kWait);
      s.WaitForAttr(0, 4, 0x4E, kWait);
      fs::remove(h.root + "/end");
      int64_t sent = NowNs();
      s.Send(zebpty::key::Enter);
      // The sub-menu is on the screen until the launcher clears it, so the
      // main menu's last entry appears only with the next run's frame.
      bool ok = s.WaitUntil([&] { return fs::exists(h.root + "/end"); }, kWait) &&
                s.WaitUntil([&] { return FullMenu(s); }, kWait);
      if (!ok) {
        std::fprintf(stderr, "the cycle did not come back:\n%s\n", s.ScreenText().c_str());
        return 1;
      }
      int64_t shown = NowNs();
      int64_t started = std::atoll(ReadAll(h.root + "/start").c_str());
      int64_t ended = std::atoll(ReadAll(h.root + "/end").c_str());
      to_start.push_back((started - sent) / 1e6);
      back.push_back((shown - ended) / 1e6);
    }
    std::printf("launch cycle through zebcmd:\n");
    std::printf("  Enter on a sub-menu entry to the command's start  %8.2f ms\n", Median(to_start));
    std::printf("  the command's end to the main menu shown again    %8.2f ms\n", Median(back));
    s.SendEsc();
    s.WaitExit(kWait);
  }
  std::error_code ec;
  fs::remove_all(h.root, ec);
  return 0;
}
