// zebcmd's batch file reader and line parser on any bytes: the file read
// line by line from its bytes and from disk, each line parsed, and each label
// looked up in the bytes and in the file. The file on disk starts with one
// blank line so long that the bytes cross the reader's block boundary at a
// place the input chooses. Besides the sanitizers' checks: every read moves
// on and keeps at most kMaxLine characters; the file gives the line's bytes,
// or, in a UTF-8 text, its code page 437 characters; a drive line names one
// letter; and every label line with a key is found, at or before its own
// line, in the bytes and in the file (at the same place for a label in
// ASCII; in the file by the characters it is read as, for a label of
// characters that code page 437 has).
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
#include "platform/cp437.h"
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

bool HasNonAscii(std::string_view s) {
  for (char c : s)
    if (static_cast<unsigned char>(c) >= 0x80) return true;
  return false;
}

// The line from at to next in bytes, without its line end.
std::string_view RawLine(std::string_view bytes, uint64_t at, uint64_t next) {
  std::string_view raw = bytes.substr(at, next - at);
  if (!raw.empty() && raw.back() == '\n') raw.remove_suffix(1);
  if (!raw.empty() && raw.back() == '\r') raw.remove_suffix(1);
  return raw;
}

// What the file gives for that line: in a UTF-8 text a line with other than
// ASCII as its first kMaxLine code page 437 characters, else its first
// kMaxLine bytes.
std::string FileLine(std::string_view raw, bool utf8) {
  std::string line(raw.substr(0, 4 * zebcmd::kMaxLine));
  if (utf8 && HasNonAscii(line)) line = Utf8ToCp437Text(line);
  if (line.size() > zebcmd::kMaxLine) line.resize(zebcmd::kMaxLine);
  return line;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const zebfuzz::FuzzHome home;
  if (size == 0) return 0;
  const std::string bytes = std::string(kBlock - 1 - data[0], ' ') + "\n" +
                            std::string(reinterpret_cast<const char*>(data + 1), size - 1);
  zebfuzz::WriteFile("BATCH.BAT", bytes);

  const bool utf8 = LooksLikeUtf8Text(bytes);
  uint64_t at = 0;
  size_t lines = 0;
  for (;;) {
    const bool disk = lines < kDiskLines;
    std::string line, from_file;
    uint64_t next = 0;
    const zebcmd::ReadResult r = zebcmd::ScanBatchLine(bytes, at, line, next);
    if (disk) {
      uint64_t next_file = 0;
      const zebcmd::ReadResult rf = zebcmd::ReadBatchLine("BATCH.BAT", at, from_file, next_file);
      if (rf != r || (r == zebcmd::ReadResult::Line && next_file != next)) abort();
    }
    if (r != zebcmd::ReadResult::Line) break;
    if (next <= at || next > bytes.size() || line.size() > zebcmd::kMaxLine) abort();
    const std::string_view raw = RawLine(bytes, at, next);
    if (line != raw.substr(0, zebcmd::kMaxLine)) abort();
    if (disk && from_file != FileLine(raw, utf8)) abort();
    if (++lines > bytes.size()) abort();
    CheckParsed(line);

    const std::string_view label = LabelText(line);
    if (!zebcmd::LabelKey(label).empty()) {
      uint64_t found = 0;
      if (!zebcmd::FindLabel(bytes, label, found) || found > next) abort();
      const std::string_view label_read = LabelText(from_file);
      uint64_t found_file = 0;
      if (disk && !zebcmd::LabelKey(label_read).empty() &&
          (zebcmd::FindLabelInFile("BATCH.BAT", label_read, found_file) !=
               zebcmd::LabelSearch::Found ||
           found_file > next || (!HasNonAscii(label) && found_file != found)))
        abort();
    }
    at = next;
  }
  return 0;
}
