// The terminal backend's output and its idle wait, measured in a pty.
//
//   terminal_bench            runs itself as the program in a pty and prints
//                             the bytes of a first frame, of a 20-cell colour
//                             change, and the CPU time of an idle wait, in
//                             each colour mode and on a terminal that does
//                             not erase in the current colours (screen)
//   terminal_bench --child    that program: a screen of two colours; 'n'
//                             recolours 20 cells of one row, 'q' ends
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "harness/pty.h"
#include "platform/cp437.h"
#include "platform/crt.h"
#include "platform/program.h"
#include "platform/video.h"

namespace {

constexpr int kSpanRow = 12, kSpanCol = 30, kSpanLen = 20;
constexpr uint8_t kBody = 0x17, kTitle = 0x70, kChanged = 0x4E;

void Put(int col, int row, uint8_t ch, uint8_t attr) {
  VideoRam[(row * kScreenCols + col) * 2] = ch;
  VideoRam[(row * kScreenCols + col) * 2 + 1] = attr;
}

// A menu-like screen of two colours: a title bar, a double frame, text.
void DrawScreen() {
  for (int r = 0; r < kScreenRows; ++r)
    for (int c = 0; c < kScreenCols; ++c) Put(c, r, ' ', r == 0 ? kTitle : kBody);
  const char* title = " Zebrant  terminal bench";
  for (int i = 0; title[i]; ++i) Put(1 + i, 0, static_cast<uint8_t>(title[i]), kTitle);
  for (int c = 2; c < 78; ++c) {
    Put(c, 2, 0xCD, kBody);
    Put(c, 23, 0xCD, kBody);
  }
  for (int r = 3; r < 23; ++r) {
    Put(1, r, 0xBA, kBody);
    Put(78, r, 0xBA, kBody);
  }
  Put(1, 2, 0xC9, kBody);
  Put(78, 2, 0xBB, kBody);
  Put(1, 23, 0xC8, kBody);
  Put(78, 23, 0xBC, kBody);
  for (int r = 4; r < 22; ++r) {
    std::string line = "Topic " + std::to_string(r - 3) + "  C:\\PROGRAMS\\ENTRY" + std::to_string(r) +
                       ".EXE  with some more words on the line";
    for (size_t i = 0; i < line.size() && 4 + i < 76; ++i)
      Put(4 + static_cast<int>(i), r, static_cast<uint8_t>(line[i]), kBody);
  }
}

int Child() {
  StartConsole();
  DrawScreen();
  HardwareCursor.start = 0x20;  // hidden; each frame still ends with the move back to its cell
  for (;;) {
    uint8_t c = ReadKey();
    if (c == 'n') {
      for (int col = kSpanCol; col < kSpanCol + kSpanLen; ++col)
        VideoRam[(kSpanRow * kScreenCols + col) * 2 + 1] = kChanged;
    } else if (c == 'q') {
      ProgramEnd(0);
    }
  }
}

struct Mode {
  const char* name;
  std::vector<std::pair<std::string, std::optional<std::string>>> env;
};

bool RunOne(const std::string& self, const Mode& mode, bool measure_idle) {
  zebpty::PtySession s;
  zebpty::PtyOptions o;
  o.argv = {self, "--child"};
  o.env = mode.env;
  if (!s.Start(o)) {
    std::printf("%s: cannot start: %s\n", mode.name, s.Error().c_str());
    return false;
  }
  bool ok = true;
  if (!s.WaitForText("terminal bench") || !s.WaitQuiet(200)) {
    std::printf("%s: no first frame\n", mode.name);
    return false;
  }
  // What came before the frame (mouse modes on) is part of the start.
  const size_t prefix = s.Output().find("\x1b[H\x1b[2J");
  const uint64_t first = s.BytesReceived();
  const bool first_ok = first <= 6 * 1024;
  ok &= first_ok;
  std::printf("%-10s first full frame (two colours): %5llu bytes (%llu before the clear) %s\n",
              mode.name, static_cast<unsigned long long>(first),
              static_cast<unsigned long long>(prefix == std::string::npos ? 0 : prefix),
              first_ok ? "ok, <= 6144" : "TOO MANY, > 6144");

  s.ResetBytesReceived();
  s.ClearOutput();
  s.Send("n");
  if (!s.WaitUntil([&] { return s.BytesReceived() > 0; }) || !s.WaitQuiet(200)) {
    std::printf("%s: no change frame\n", mode.name);
    return false;
  }
  size_t glyphs = 0;
  for (int col = kSpanCol; col < kSpanCol + kSpanLen; ++col)
    glyphs += s.CellText(kSpanRow, col).size();
  const size_t move = std::strlen("\x1b[13;31H");
  const size_t sgr_max = std::strlen("\x1b[0;5;38;2;255;255;255;48;2;170;170;170m");
  const uint64_t change = s.BytesReceived();
  const bool change_ok = change <= glyphs + move + sgr_max;
  ok &= change_ok;
  std::printf("%-10s 20-cell colour change of one span: %3llu bytes (bound %zu = %zu glyph bytes "
              "+ %zu move + %zu colour) %s\n",
              mode.name, static_cast<unsigned long long>(change), glyphs + move + sgr_max, glyphs,
              move, sgr_max, change_ok ? "ok" : "TOO MANY");

  if (measure_idle) {
    s.Pause(100);
    const long tck = sysconf(_SC_CLK_TCK);
    const double before = s.CpuMs();
    s.Pause(1000);
    const double after = s.CpuMs();
    const long ms = static_cast<long>(after - before);
    const bool idle_ok = after - before <= 1000.0 / tck;
    ok &= idle_ok;
    std::printf("%-10s idle wait for a key: %ld ms CPU in 1000 ms (one clock tick is %ld ms) %s\n",
                mode.name, ms, 1000 / tck, idle_ok ? "ok" : "SPINS");
  }
  s.Send("q");
  const int status = s.WaitExit();
  if (status != 0) {
    std::printf("%s: exit status %d\n", mode.name, status);
    ok = false;
  }
  return ok;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc > 1 && std::strcmp(argv[1], "--child") == 0) return Child();
  char self[4096];
  ssize_t n = readlink("/proc/self/exe", self, sizeof self - 1);
  if (n <= 0) return 1;
  self[n] = 0;
  const Mode modes[] = {
      {"truecolor", {}},
      {"256", {{"COLORTERM", std::nullopt}, {"TERM", "xterm-256color"}}},
      {"16", {{"COLORTERM", std::nullopt}, {"TERM", "xterm"}}},
      {"8", {{"COLORTERM", std::nullopt}, {"TERM", "linux"}}},
      {"mono", {{"COLORTERM", std::nullopt}, {"TERM", "vt220"}}},
      // 16 colours on a terminal that erases in its default colours: the
      // blanks in colour are written.
      {"16 screen", {{"COLORTERM", std::nullopt}, {"TERM", "screen"}}},
  };
  bool ok = true;
  bool first = true;
  for (const Mode& m : modes) {
    ok &= RunOne(self, m, first);
    first = false;
  }
  std::printf("%s\n", ok ? "all within bounds" : "SOME OUT OF BOUNDS");
  return ok ? 0 : 1;
}
