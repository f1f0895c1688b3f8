// ZEBInfo measured in the pty harness, run by hand:
//  - the bytes sent to the terminal for one character typed in the table
//    editor (overwrite and insert mode, and inserted in front of a topic,
//    which moves the rest of the column);
//  - the bytes for one move of the browser's bar;
//  - in a directory of 10,000 menu files: the time from PgDn to the next
//    page drawn, and from PgUp on page 100 to page 99 drawn (the listing is
//    read again from its start);
//  - the CPU time of the table editor waiting for a key.
// Usage: editor_bench [rounds]   (default 15; medians are printed)
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "bench/benchutil.h"
#include "harness/pty.h"
#include "support/menu_line.h"

namespace fs = std::filesystem;
using zebpty::PtyOptions;
using zebpty::PtySession;
using zebbench::Clock;

namespace {

using zebbench::WriteAll;
using zebbench::Median;
using zebbench::Ms;

constexpr int kWait = 30000;
constexpr int kBigDirectory = 10000;


double Max(const std::vector<double>& v) { return v.empty() ? -1 : *std::max_element(v.begin(), v.end()); }

std::string Numbered(int i) {
  char name[16];
  std::snprintf(name, sizeof name, "E%05d.ZEB", i);
  return name;
}

std::string MakeHome(const char* tag) {
  std::string tmpl = std::string("/tmp/zebinfo_bench_") + tag + "_XXXXXX";
  std::string root = mkdtemp(tmpl.data());
  WriteAll(root + "/ZEBSetup.set", "\\\r\nD011415040011050050050050050050150\r\n");
  return root;
}

bool Start(PtySession& s, const std::string& home) {
  PtyOptions o;
  o.argv = {ZEB_BIN_DIR "/zebinfo"};
  o.cwd = home;
  o.env = {{"ZEB_DRIVES", "D=" + home}};
  if (!s.Start(o)) {
    std::fprintf(stderr, "cannot start zebinfo: %s\n", s.Error().c_str());
    return false;
  }
  return true;
}

// The browser's entry k of a page: the row and column of its name.
int EntryRow(int k) { return 11 + (k - 1) / 5; }
int EntryCol(int k) { return 8 + 13 * ((k - 1) % 5); }
constexpr int kBar = 0x4F;

void TypedCharacterBytes(int rounds) {
  std::string home = MakeHome("type");
  WriteAll(home + "/MENU.ZEB", zebtest::MenuLine("FIRST", "prog", "C:\\") + "\r\n");
  PtySession s;
  if (!Start(s, home)) return;
  if (!s.WaitForAttr(EntryRow(1), EntryCol(1), kBar, kWait)) return;
  s.Send("\r");
  if (!s.WaitForTextAt(6, 0, "Topic", kWait)) return;
  s.Send("\x1b[B");  // row 2, empty
  s.WaitQuiet(200);
  std::vector<double> overwrite, insert;
  for (int i = 0; i < rounds && i < 19; ++i) {
    s.ResetBytesReceived();
    s.Send("A");
    s.WaitForTextAt(8, i, "A", kWait);
    s.WaitQuiet(100);
    overwrite.push_back(static_cast<double>(s.BytesReceived()));
  }
  s.Send("\x1b[H");  // Home
  s.Send("\x1b[2~");  // Insert
  s.WaitQuiet(200);
  s.Send(std::string(19, '\x7f') + "\x1b[3~");
  s.WaitQuiet(200);
  for (int i = 0; i < rounds && i < 19; ++i) {
    s.ResetBytesReceived();
    s.Send("B");
    s.WaitForTextAt(8, i, "B", kWait);
    s.WaitQuiet(100);
    insert.push_back(static_cast<double>(s.BytesReceived()));
  }
  // Insert in front of a topic of 19 different characters: the rest of the
  // column moves one place right, so every cell of it changes.
  s.Send("\x1b[B");  // row 3, empty; insert mode stays on
  s.Send("ABCDEFGHIJKLMNOPQRS");
  s.WaitForTextAt(9, 0, "ABCDEFGHIJKLMNOPQRS", kWait);
  s.WaitQuiet(200);
  std::vector<double> shifted;
  for (int i = 0; i < rounds; ++i) {
    s.Send("\x1b[H");  // Home
    s.WaitQuiet(100);
    s.ResetBytesReceived();
    s.Send("Z");
    if (!s.WaitForTextAt(9, 0, "ZABCDEFGHIJKLMNOPQRS", kWait)) break;
    s.WaitQuiet(100);
    shifted.push_back(static_cast<double>(s.BytesReceived()));
    s.Send("\x1b[H\x1b[3~");  // Home, Delete: the topic as before
    if (!s.WaitForTextAt(9, 0, "ABCDEFGHIJKLMNOPQRS ", kWait)) break;
  }
  double cpu_before = s.CpuMs();
  s.Pause(1000);
  double idle = s.CpuMs() - cpu_before;
  s.SendEsc();
  s.WaitExit(kWait);
  std::printf("table editor: bytes per typed character, overwrite  median %.0f  max %.0f  (goal <= 40)\n",
              Median(overwrite), Max(overwrite));
  std::printf("table editor: bytes per typed character, insert     median %.0f  max %.0f\n", Median(insert),
              Max(insert));
  std::printf("table editor: bytes per letter put before 19 others median %.0f  max %.0f\n",
              Median(shifted), Max(shifted));
  std::printf("table editor: CPU while waiting 1 s for a key        %.1f ms\n", idle);
  std::error_code ec;
  fs::remove_all(home, ec);
}

void BarMoveBytes(int rounds) {
  std::string home = MakeHome("bar");
  for (int i = 1; i <= 35; ++i) WriteAll(home + "/" + Numbered(i), "x");
  PtySession s;
  if (!Start(s, home)) return;
  if (!s.WaitForAttr(EntryRow(1), EntryCol(1), kBar, kWait)) return;
  s.WaitQuiet(200);
  std::vector<double> bytes;
  int k = 1;
  for (int i = 0; i < rounds; ++i) {
    s.ResetBytesReceived();
    s.Send("\x1b[C");
    k = k == 35 ? 1 : k + 1;
    s.WaitForAttr(EntryRow(k), EntryCol(k), kBar, kWait);
    s.WaitQuiet(100);
    bytes.push_back(static_cast<double>(s.BytesReceived()));
  }
  s.SendEsc();
  s.WaitForText("Enter the file", kWait);
  s.Kill();
  std::printf("browser: bytes per bar move (Right)                  median %.0f  max %.0f\n", Median(bytes),
              Max(bytes));
  std::error_code ec;
  fs::remove_all(home, ec);
}

void PagingTimes(int rounds) {
  std::string home = MakeHome("pages");
  for (int i = 1; i <= kBigDirectory; ++i) WriteAll(home + "/" + Numbered(i), "");
  PtySession s;
  if (!Start(s, home)) return;
  Clock::time_point t0 = Clock::now();
  if (!s.WaitForTextAt(EntryRow(35), EntryCol(35), Numbered(35), kWait)) return;
  double first = Ms(Clock::now() - t0);
  std::vector<double> down, up;
  int page = 1;
  // PgDn to page 100, timing each page.
  while (page < 100) {
    ++page;
    Clock::time_point t = Clock::now();
    s.Send("\x1b[6~");
    if (!s.WaitForTextAt(EntryRow(1), EntryCol(1), Numbered((page - 1) * 35 + 1), kWait)) return;
    down.push_back(Ms(Clock::now() - t));
  }
  // PgUp from page 100 to 99 and down again, rounds times.
  for (int i = 0; i < rounds; ++i) {
    Clock::time_point t = Clock::now();
    s.Send("\x1b[5~");
    if (!s.WaitForTextAt(EntryRow(1), EntryCol(1), Numbered(98 * 35 + 1), kWait)) return;
    up.push_back(Ms(Clock::now() - t));
    s.Send("\x1b[6~");
    if (!s.WaitForTextAt(EntryRow(1), EntryCol(1), Numbered(99 * 35 + 1), kWait)) return;
  }
  s.SendEsc();
  s.WaitForText("Enter the file", kWait);
  s.Kill();
  std::printf("browser, %d entries: start to the first page          %.1f ms\n", kBigDirectory, first);
  std::printf("browser, %d entries: PgDn to the next page drawn      median %.1f ms  max %.1f ms\n",
              kBigDirectory, Median(down), Max(down));
  std::printf("browser, %d entries: PgUp on page 100 to page 99      median %.1f ms  max %.1f ms  (goal well "
              "under 100 ms)\n",
              kBigDirectory, Median(up), Max(up));
  std::error_code ec;
  fs::remove_all(home, ec);
}

}  // namespace

int main(int argc, char** argv) {
  int rounds = argc > 1 ? std::atoi(argv[1]) : 15;
  if (rounds < 1) rounds = 1;
  TypedCharacterBytes(rounds);
  BarMoveBytes(rounds);
  PagingTimes(rounds);
  return 0;
}
