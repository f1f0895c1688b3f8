// ZEBPICK measured in the pty harness, run by hand:
//  - start to the first full frame of a 75-entry main menu, beside
//    `dialog --menu` on the same 75 entries and a floor (cat of a ready-made
//    frame) measured in the same run;
//  - the bytes a bar move sends to the terminal;
//  - the launch cycle through zebcmd: Enter on a sub-menu entry to the
//    command's start, and the command's end to the main menu shown again;
//  - the CPU time of a menu waiting for a key;
//  - the first frame and the command's end to the menu shown again, on a
//    quiet disk (just synced) and right after 16 MB were written without a
//    sync, each beside dialog on the same two conditions.
// Usage: launcher_bench [rounds]   (default 15; medians are printed)
// ZEB_BENCH_BIN names another directory of the programs (zebpick, zebcmd)
// than this build's, to measure another build with the same bench; TMPDIR
// the directory (and so the disk) the bench works in.
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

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
#include "bench/benchutil.h"
#include "harness/pty.h"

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

constexpr int kWait = 15000;


int64_t NowNs() {
  return std::chrono::duration_cast<std::chrono::nanoseconds>(
             std::chrono::system_clock::now().time_since_epoch())
      .count();
}

// The programs measured: this build's, or those in ZEB_BENCH_BIN.
std::string Bin() {
  const char* other = std::getenv("ZEB_BENCH_BIN");
  return other && *other ? other : ZEB_BIN_DIR;
}

struct Home {
  std::string root, home, bin;
};

Home MakeHome() {
  const char* tmp = std::getenv("TMPDIR");
  std::string tmpl = std::string(tmp && *tmp ? tmp : "/tmp") + "/zebpick_bench_XXXXXX";
  Home h;
  if (!mkdtemp(tmpl.data())) {
    std::fprintf(stderr, "cannot make %s: %s\n", tmpl.c_str(), std::strerror(errno));
    std::exit(1);
  }
  h.root = tmpl;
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
  // STAMP notes when it starts and ends (wall clock, ns). Where the file
  // "disk" says so, it leaves the disk quiet (sync) or busy (16 MB written
  // and not synced) just before its end.
  const std::string r = "'" + h.root + "/";
  WriteAll(h.bin + "/STAMP",
           "#!/bin/sh\ndate +%s%N > " + r + "start'\necho STAMPED\n"
           "case $(cat " + r + "disk' 2>/dev/null) in\n"
           "  quiet) sync ;;\n"
           "  busy) sync; dd if=/dev/zero of=" + r + "dirty' bs=1M count=16 2>/dev/null ;;\n"
           "esac\n"
           "date +%s%N > " + r + "end'\n",
           0755);
  return h;
}

zebpty::EnvList Env(const Home& h) {
  const char* path = std::getenv("PATH");
  return {{"ZEB_DRIVES", "D=" + h.home},
          {"PATH", Bin() + ":" + h.bin + ":" + (path ? path : "/usr/bin:/bin")}};
}

bool FullMenu(PtySession& s) {
  return s.TextAt(24, 54, 8) == "Topic 75" && s.Attr(0, 4) == 0x4E;
}

// Counts the parts of a terminal output stream: printable bytes, cursor
// moves (CSI ... H/G/d/f, and C/D along a row), colour changes (CSI ... m),
// other sequences.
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
      if (f == 'H' || f == 'G' || f == 'd' || f == 'f' || f == 'C' || f == 'D') ++p.moves;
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

// What the disk is doing when a round starts: quiet (everything written
// out) or busy (16 MB written just now and not synced, as after a command
// that wrote a large file).
enum class Disk { Quiet, Busy };

void PrepareDisk(const Home& h, Disk d) {
  sync();
  if (d == Disk::Quiet) return;
  std::ofstream out(h.root + "/dirty", std::ios::binary | std::ios::trunc);
  const std::string block(1 << 20, 'z');
  for (int i = 0; i < 16; ++i) out.write(block.data(), static_cast<std::streamsize>(block.size()));
}

// Start to zebpick's first full frame, in ms (-1: it did not come); the
// frame's bytes to `frame` when asked.
double ZebFirstFrame(const Home& h, std::string* frame = nullptr) {
  PtySession s;
  auto t0 = Clock::now();
  if (!s.Start({Bin() + "/zebpick"}, h.home, Env(h))) {
    std::fprintf(stderr, "zebpick: %s\n", s.Error().c_str());
    return -1;
  }
  if (!s.WaitUntil([&] { return FullMenu(s); }, kWait)) {
    std::fprintf(stderr, "no menu:\n%s\n", s.ScreenText().c_str());
    return -1;
  }
  double ms = Ms(Clock::now() - t0);
  if (frame) *frame = s.Output();
  s.SendEsc();
  s.WaitExit(kWait);
  return ms;
}

bool DialogMenu(PtySession& s) { return s.Find("<Cancel>") && s.Find("Topic 17"); }

double DialogFirstFrame(const Home& h, const std::vector<std::string>& args) {
  PtySession s;
  auto t0 = Clock::now();
  s.Start(args, h.home);
  double ms = s.WaitUntil([&] { return DialogMenu(s); }, kWait) ? Ms(Clock::now() - t0) : -1;
  s.Kill(200);
  return ms;
}

// The launch cycle's "command end to menu": rounds of Enter, Enter in a
// zebcmd session, the disk quiet in even rounds and busy in odd ones (set up
// by STAMP just before its end).
void ZebCommandEndToMenu(const Home& h, int rounds, std::vector<double> back[2]) {
  PtySession s;
  PtyOptions o;
  o.argv = {Bin() + "/zebcmd", "L.BAT"};
  o.cwd = h.home;
  o.env = Env(h);
  s.Start(o);
  for (int r = 0; r < 2 * rounds; ++r) {
    if (!s.WaitUntil([&] { return FullMenu(s); }, kWait)) break;
    WriteAll(h.root + "/disk", r % 2 ? "busy" : "quiet");
    s.Send(zebpty::key::Enter);
    s.WaitForTextAt(0, 4, "Run the stamp", kWait);
    s.WaitForAttr(0, 4, 0x4E, kWait);
    fs::remove(h.root + "/end");
    s.Send(zebpty::key::Enter);
    if (!s.WaitUntil([&] { return fs::exists(h.root + "/end"); }, kWait)) break;
    s.Drain();
    if (!s.WaitUntil([&] { return FullMenu(s); }, kWait)) break;
    int64_t shown = NowNs();
    int64_t ended = std::atoll(ReadAll(h.root + "/end").c_str());
    back[r % 2].push_back((shown - ended) / 1e6);
  }
  fs::remove(h.root + "/disk");
  s.SendEsc();
  s.WaitExit(kWait);
}

// The same for dialog: a shell loop that shows the menu and runs STAMP
// after each choice.
void DialogCommandEndToMenu(const Home& h, int rounds, const std::vector<std::string>& args,
                            std::vector<double> back[2]) {
  std::string loop = "#!/bin/sh\nwhile";
  for (const std::string& a : args) loop += " '" + a + "'";
  loop += " 2>/dev/null; do STAMP >/dev/null; done\n";
  WriteAll(h.root + "/dialog-loop", loop, 0755);
  PtySession s;
  s.Start({h.root + "/dialog-loop"}, h.home, Env(h));
  for (int r = 0; r < 2 * rounds; ++r) {
    if (!s.WaitUntil([&] { return DialogMenu(s); }, kWait)) break;
    WriteAll(h.root + "/disk", r % 2 ? "busy" : "quiet");
    fs::remove(h.root + "/end");
    s.Send(zebpty::key::Enter);
    if (!s.WaitUntil([&] { return fs::exists(h.root + "/end"); }, kWait)) break;
    s.Drain();  // the menu of the round before leaves the screen
    if (!s.WaitUntil([&] { return DialogMenu(s); }, kWait)) break;
    int64_t shown = NowNs();
    int64_t ended = std::atoll(ReadAll(h.root + "/end").c_str());
    back[r % 2].push_back((shown - ended) / 1e6);
  }
  fs::remove(h.root + "/disk");
  s.Kill(200);
}

// One line of the disk table: the medians on the two conditions, and the
// busy one against the quiet one.
void DiskLine(const char* what, const std::vector<double>& quiet, const std::vector<double>& busy,
              bool goal) {
  double q = Median(quiet), b = Median(busy);
  std::printf("  %-32s %8.2f ms %8.2f ms  %5.2f", what, q, b, b / q);
  if (goal) std::printf("  (at most 1.5) -> %s", b <= 1.5 * q ? "within" : "OVER");
  std::printf("\n");
}

void DiskBench(const Home& h, int rounds, bool have_dialog, const std::vector<std::string>& dialog_args) {
  std::vector<double> zeb[2], dlg[2];
  for (int r = 0; r < rounds; ++r) {
    for (Disk d : {Disk::Quiet, Disk::Busy}) {
      const int i = d == Disk::Busy;
      PrepareDisk(h, d);
      double z = ZebFirstFrame(h);
      if (z >= 0) zeb[i].push_back(z);
      if (!have_dialog) continue;
      PrepareDisk(h, d);
      double g = DialogFirstFrame(h, dialog_args);
      if (g >= 0) dlg[i].push_back(g);
    }
  }
  std::vector<double> zebBack[2], dlgBack[2];
  ZebCommandEndToMenu(h, rounds, zebBack);
  if (have_dialog) DialogCommandEndToMenu(h, rounds, dialog_args, dlgBack);
  fs::remove(h.root + "/dirty");
  std::printf("a quiet disk, and right after 16 MB were written without a sync:\n");
  std::printf("  %-32s %11s %11s  busy/quiet\n", "", "quiet", "busy");
  DiskLine("first frame, zebpick", zeb[0], zeb[1], true);
  if (have_dialog) DiskLine("first frame, dialog --menu", dlg[0], dlg[1], false);
  DiskLine("command end to menu, zebpick", zebBack[0], zebBack[1], true);
  if (have_dialog) {
    DiskLine("command end to menu, dialog", dlgBack[0], dlgBack[1], false);
    std::printf("  zebpick ahead of dialog on the busy disk: first frame %s, command end to menu %s\n",
                Median(zeb[1]) < Median(dlg[1]) ? "yes" : "NO",
                Median(zebBack[1]) < Median(dlgBack[1]) ? "yes" : "NO");
  }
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
    double z = ZebFirstFrame(h, frame.empty() ? &frame : nullptr);
    if (z < 0) return 1;
    zeb.push_back(z);
    if (r == 0) WriteAll(h.root + "/frame", frame);
    {
      PtySession s;
      auto t0 = Clock::now();
      s.Start({"cat", h.root + "/frame"}, h.home);
      if (s.WaitUntil([&] { return FullMenu(s); }, kWait)) floor_ms.push_back(Ms(Clock::now() - t0));
      s.WaitExit(kWait);
    }
    if (have_dialog) {
      double g = DialogFirstFrame(h, dialog_args);
      if (g >= 0) dlg.push_back(g);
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
    s.Start({Bin() + "/zebpick"}, h.home, Env(h));
    s.WaitUntil([&] { return FullMenu(s); }, kWait);
    s.WaitQuiet(200);
    std::vector<double> bytes;
    Parts worst;
    size_t worst_bytes = 0;
    std::string worst_out;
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
        worst_out = s.Output();
      }
      cur = next;
    }
    std::printf("bytes per bar move (two 20-cell entries):\n");
    std::printf("  median %.0f, most %zu: %d printable, %d cursor moves, %d colour changes, %d other\n",
                Median(bytes), worst_bytes, worst.printable, worst.moves, worst.colours, worst.other);
    // The moves: to each of the two entries, and the cursor (hidden) back to
    // the bar's first cell, where screen readers look for the selection.
    std::printf("  bound: 40 printable, 3 cursor moves, 2 colour changes -> %s\n",
                worst.printable <= 40 && worst.moves <= 3 && worst.colours <= 2 && worst.other == 0
                    ? "within"
                    : "EXCEEDED");
    std::string shown;
    for (char c : worst_out) shown += c == '\x1b' ? std::string("\\e") : std::string(1, c);
    std::printf("  the most: %s\n", shown.c_str());  // ESC shown as \e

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
    o.argv = {Bin() + "/zebcmd", "L.BAT"};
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
  // ---- a quiet disk and a busy one ---------------------------------------
  DiskBench(h, rounds, have_dialog, dialog_args);

  std::error_code ec;
  fs::remove_all(h.root, ec);
  return 0;
}
