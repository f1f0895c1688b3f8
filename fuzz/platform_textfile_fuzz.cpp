// The text file reader on any file: reads of every length, line skips and
// end tests in an order drawn from the input, then the file's lines written
// to a new file and read back. Besides the sanitizers' checks: a read never
// returns more than it was asked for, a file is read to its end in no more
// line skips than it has bytes, and the lines written are the lines read
// back; and each line read with its own bytes has them for every character,
// and they read as its characters again.
//
// Input: one byte that seeds the order of the reads, then the file's bytes.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "fuzz_home.h"
#include "platform/cp437.h"
#include "platform/textfile.h"

namespace {

// Reads the file in the order that seed draws; returns at its end.
void ReadInSomeOrder(uint32_t seed, size_t size) {
  TextFile f;
  Assign(f, "INPUT.TXT");
  Reset(f);
  if (IOResult() != 0) abort();
  size_t skips = 0;
  while (!Eof(f)) {
    seed = seed * 1103515245u + 12345u;
    const uint32_t r = seed >> 16;
    std::string s = "untouched";
    switch (r % 4) {
      case 0: {
        const int max = static_cast<int>(r / 4 % 256);
        Read(f, s, max);
        if (s.size() > static_cast<size_t>(max) && s != "untouched") abort();
        break;
      }
      case 1:
        ReadLn(f);
        ++skips;
        break;
      case 2:
        ReadLn(f, s);
        if (s.size() > 255) abort();
        ++skips;
        break;
      default:
        (void)Eof(f);
        break;
    }
    if (skips > size + 1) abort();  // a line skip that does not move on
  }
  Close(f);
  if (IOResult() != 0) abort();
}

std::vector<std::string> ReadLines(const char* name) {
  TextFile f;
  Assign(f, name);
  Reset(f);
  std::vector<std::string> lines;
  while (!Eof(f)) {
    std::string s;
    ReadLn(f, s);
    lines.push_back(s);
  }
  Close(f);
  if (IOResult() != 0) abort();
  return lines;
}

// The lines with their own bytes; each character has some.
std::vector<OwnText> ReadOwnLines(const char* name) {
  TextFile f;
  Assign(f, name);
  Reset(f);
  std::vector<OwnText> lines;
  while (!Eof(f)) {
    OwnText t;
    Read(f, t, 255);
    ReadLn(f);
    if (t.bytes.size() != t.text.size()) abort();
    std::string all;
    for (const std::string& b : t.bytes) {
      if (b.empty() || b.size() > 4) abort();
      all += b;
    }
    if ((t.utf8 ? Utf8ToCp437Text(all) : all) != t.text) abort();
    lines.push_back(t);
  }
  Close(f);
  if (IOResult() != 0) abort();
  return lines;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const zebfuzz::FuzzHome home;
  if (size == 0) return 0;
  const std::string_view bytes(reinterpret_cast<const char*>(data + 1), size - 1);
  zebfuzz::WriteFile("INPUT.TXT", bytes);
  zebfuzz::RunAsProgram([&] {
    ReadInSomeOrder(data[0], bytes.size());

    const std::vector<std::string> lines = ReadLines("INPUT.TXT");
    TextFile out;
    Assign(out, "COPY.TXT");
    Rewrite(out);
    for (const std::string& line : lines) WriteLn(out, line);
    Close(out);
    if (IOResult() != 0) abort();
    if (ReadLines("COPY.TXT") != lines) abort();

    const std::vector<OwnText> own = ReadOwnLines("INPUT.TXT");
    if (own.size() != lines.size()) abort();
    for (size_t i = 0; i < own.size(); ++i)
      if (own[i].text != lines[i]) abort();
  });
  return 0;
}
