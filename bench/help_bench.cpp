// ZEBHelp's bytes per page beside `less -E` paging the same text, both in
// an 80x25 pty of the harness with the same TERM, run by hand:
//
//   help_bench [text]   the text to page (default: the delivered ZEBHelp.txt,
//                       four times over; lines longer than 79 characters are
//                       split for both); TERM and COLORTERM as the harness
//                       sets them unless given in the environment of the
//                       bench (ZEB_BENCH_TERM, ZEB_BENCH_COLORTERM)
//
// A page is what one key brings: the bytes the program sends until it waits
// again. The first page (ZEBHelp's banner, less's first screen) and the last
// (shorter) are left out; the median of the others is printed, with the
// bytes per text line shown, because ZEBHelp shows 23 lines a page and less
// 24. Goal: ZEBHelp's bytes per page at most less's.
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "bench/benchutil.h"
#include "harness/pty.h"

namespace fs = std::filesystem;
using zebpty::PtyOptions;
using zebpty::PtySession;

namespace {

using zebbench::ReadAll;
using zebbench::WriteAll;

constexpr int kQuietMs = 150;
constexpr int kWaitMs = 10000;
constexpr size_t kMaxLine = 79;

// The lines of a text without their ends (CR LF or LF).
std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> lines;
  std::string line;
  std::istringstream in(text);
  while (std::getline(in, line)) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    lines.push_back(line);
  }
  return lines;
}

double Median(std::vector<double> v) {
  if (v.empty()) return -1;
  std::sort(v.begin(), v.end());
  return v.size() % 2 ? v[v.size() / 2] : (v[v.size() / 2 - 1] + v[v.size() / 2]) / 2;
}

struct Paging {
  bool ok = false;
  std::string error;
  std::vector<double> pages;  // bytes of each full page after the first
  int lines_per_page = 0;
};

zebpty::EnvList BenchEnv() {
  zebpty::EnvList env = {{"LESS", std::nullopt},      {"LESSOPEN", std::nullopt},
                         {"LESSCLOSE", std::nullopt}, {"LESSHISTFILE", "-"},
                         {"LESSKEYIN", std::nullopt}, {"PAGER", std::nullopt}};
  if (const char* t = std::getenv("ZEB_BENCH_TERM")) env.push_back({"TERM", std::string(t)});
  if (const char* c = std::getenv("ZEB_BENCH_COLORTERM"))
    env.push_back({"COLORTERM", *c ? std::optional<std::string>(c) : std::nullopt});
  return env;
}

// Sends a key and waits until the program has answered and fallen quiet;
// returns the bytes it sent.
bool NextPage(PtySession& s, const char* key, uint64_t& bytes) {
  s.Drain();
  s.ResetBytesReceived();
  s.ClearOutput();
  if (!s.Send(key)) return false;
  if (!s.WaitUntil([&] { return s.BytesReceived() > 0 || !s.Running(); }, kWaitMs)) return false;
  s.WaitQuiet(kQuietMs, kWaitMs);
  bytes = s.BytesReceived();
  return true;
}

Paging PageZebHelp(const std::string& dir) {
  Paging r;
  r.lines_per_page = 23;
  PtySession s;
  PtyOptions o;
  o.argv = {ZEB_BIN_DIR "/zebhelp"};
  o.cwd = dir;
  o.env = BenchEnv();
  if (!s.Start(o)) {
    r.error = s.Error();
    return r;
  }
  const char kContinue[] = "Press any key to continue.";
  const char kEnd[] = "Press any key to end program.";
  if (!s.WaitForRowText(24, kContinue, kWaitMs) || !s.WaitQuiet(kQuietMs, kWaitMs)) {
    r.error = "no first page:\n" + s.ScreenText();
    return r;
  }
  for (;;) {
    uint64_t bytes = 0;
    if (!NextPage(s, " ", bytes)) {
      r.error = "no answer to a key";
      return r;
    }
    // The last page ends with its own prompt right after the text.
    if (s.RowText(24).rfind(kContinue, 0) != 0) {
      if (s.Find(kEnd)) break;
      r.error = "a page without the prompt:\n" + s.ScreenText();
      return r;
    }
    r.pages.push_back(static_cast<double>(bytes));
  }
  s.Send(" ");
  s.WaitExit();
  r.ok = true;
  return r;
}

Paging PageLess(const std::string& file) {
  Paging r;
  r.lines_per_page = 24;
  PtySession s;
  PtyOptions o;
  o.argv = {"less", "-E", file};
  o.env = BenchEnv();
  if (!s.Start(o)) {
    r.error = s.Error();
    return r;
  }
  // The first prompt is the file's name, the others a colon.
  if (!s.WaitUntil([&] { return s.RowText(24).find_first_not_of(' ') != std::string::npos; },
                   kWaitMs) ||
      !s.WaitQuiet(kQuietMs, kWaitMs)) {
    r.error = "no first page:\n" + s.ScreenText();
    return r;
  }
  for (;;) {
    uint64_t bytes = 0;
    if (!NextPage(s, " ", bytes)) {
      r.error = "no answer to a key";
      return r;
    }
    // -E: less ends at the end of the text; that page is the last.
    if (!s.Running()) break;
    r.pages.push_back(static_cast<double>(bytes));
  }
  s.WaitExit();
  r.ok = true;
  return r;
}

void Print(const char* name, const Paging& p) {
  if (!p.ok) {
    std::printf("%-12s failed: %s\n", name, p.error.c_str());
    return;
  }
  const double median = Median(p.pages);
  double sum = 0;
  for (double b : p.pages) sum += b;
  std::printf("%-12s %3zu full pages: median %6.0f bytes a page, mean %6.0f, %5.1f bytes a line "
              "(%d lines a page)\n",
              name, p.pages.size(), median, p.pages.empty() ? 0 : sum / p.pages.size(),
              median / p.lines_per_page, p.lines_per_page);
}

}  // namespace

int main(int argc, char** argv) {
  std::string text;
  if (argc > 1) {
    text = ReadAll(argv[1]);
  } else {
    const std::string help = ReadAll(ZEB_SOURCE_DIR "/files/ZEBHelp.txt");
    for (int i = 0; i < 4; ++i) text += help;
  }
  if (text.empty()) {
    std::fprintf(stderr, "help_bench: no text to page\n");
    return 1;
  }
  std::string tmpl = (fs::temp_directory_path() / "zebhelp-bench-XXXXXX").string();
  if (!mkdtemp(tmpl.data())) {
    std::perror("help_bench: mkdtemp");
    return 1;
  }
  const std::string dir = tmpl;
  // The same lines for both: CR LF for ZEBHelp (its own file format), LF for
  // less (which would show a CR otherwise).
  std::string crlf, lf;
  // Lines longer than a row are split (ZEBHelp pages by the rows its lines
  // take, so a wrapped line could carry a page past its prompt).
  size_t lines = 0;
  for (const std::string& whole : Lines(text)) {
    for (size_t from = 0; from == 0 || from < whole.size(); from += kMaxLine) {
      const std::string line = whole.substr(from, kMaxLine);
      crlf += line + "\r\n";
      lf += line + "\n";
      ++lines;
    }
  }
  WriteAll(dir + "/ZEBHelp.txt", crlf);
  WriteAll(dir + "/text.txt", lf);

  const Paging help = PageZebHelp(dir);
  const Paging less = PageLess(dir + "/text.txt");
  std::error_code ec;
  fs::remove_all(dir, ec);

  std::printf("%zu lines of text, 80x25 pty\n", lines);
  Print("ZEBHelp", help);
  Print("less -E", less);
  if (!help.ok || !less.ok) return 1;
  const double h = Median(help.pages), l = Median(less.pages);
  std::printf("ZEBHelp/less: %.2f a page, %.2f a line; goal at most less's a page: %s\n", h / l,
              (h / help.lines_per_page) / (l / less.lines_per_page), h <= l ? "met" : "NOT MET");
  return h <= l ? 0 : 2;
}
