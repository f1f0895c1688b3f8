// zebcmd's batch file reader and line parser on any bytes: the file read
// line by line from its bytes and from disk, each line parsed, and each label
// looked up in the bytes and in the file. The file on disk starts with one
// blank line so long that the bytes cross the reader's block boundary at a
// place the input chooses. Besides the sanitizers' checks: every read moves
// on and keeps at most kMaxLine characters, the file gives what the bytes
// give, a drive line names one letter, and every label line with a key is
// found, at or before its own line, in the bytes and in the file alike.
//
// The file is opened and read again for each line, as zebcmd does it; to keep
// the inputs many per second, that is compared for the first kDiskLines lines
// only and the bytes alone check the rest.
//
// Input: one byte that places the boundary, then the batch file's bytes.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "fuzz_home.h"
#include "zebcmd/batchfile.h"

namespace {

// The reader's block is 16384 bytes; the input starts up to 255 bytes before
// the boundary.
constexpr size_t kBlock = 16384;
constexpr size_t kDiskLines = 48;

void CheckParsed(const std::string& line) {
  const zebcmd::ParsedLine p = zebcmd::ParseLine(line);
  switch (p.kind) {
    case zebcmd::LineKind::Drive:
      if (p.arg.size() != 1 || p.arg[0] < 'A' || p.arg[0] > 'Z') abort();
      break;
    case zebcmd::LineKind::Echo:
      if (p.echo_set && p.echo_state) abort();
      break;
    case zebcmd::LineKind::Blank:
      if (!p.shown.empty()) abort();
      break;
    default:
      break;
  }
  if (p.shown.size() > line.size() || p.arg.size() > line.size()) abort();
}

// A label line's own text from its ":" on, or "" for other lines.
std::string_view LabelText(const std::string& line) {
  const size_t at = line.find_first_not_of(" \t");
  if (at == std::string::npos || line[at] != ':') return {};
  return std::string_view(line).substr(at);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const zebfuzz::FuzzHome home;
  if (size == 0) return 0;
  const std::string bytes = std::string(kBlock - 1 - data[0], ' ') + "\n" +
                            std::string(reinterpret_cast<const char*>(data + 1), size - 1);
  zebfuzz::WriteFile("BATCH.BAT", bytes);

  uint64_t at = 0;
  size_t lines = 0;
  for (;;) {
    const bool disk = lines < kDiskLines;
    std::string line;
    uint64_t next = 0;
    const zebcmd::ReadResult r = zebcmd::ScanBatchLine(bytes, at, line, next);
    if (disk) {
      std::string from_file;
      uint64_t next_file = 0;
      const zebcmd::ReadResult rf = zebcmd::ReadBatchLine("BATCH.BAT", at, from_file, next_file);
      if (rf != r || (r == zebcmd::ReadResult::Line && (from_file != line || next_file != next)))
        abort();
    }
    if (r != zebcmd::ReadResult::Line) break;
    if (next <= at || next > bytes.size() || line.size() > zebcmd::kMaxLine) abort();
    if (++lines > bytes.size()) abort();
    CheckParsed(line);

    const std::string_view label = LabelText(line);
    if (!zebcmd::LabelKey(label).empty()) {
      uint64_t found = 0, found_file = 0;
      if (!zebcmd::FindLabel(bytes, label, found) || found > next) abort();
      if (disk &&
          (zebcmd::FindLabelInFile("BATCH.BAT", label, found_file) != zebcmd::LabelSearch::Found ||
           found_file != found))
        abort();
    }
    at = next;
  }
  return 0;
}
