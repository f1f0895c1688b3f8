// The key decoder on any bytes a terminal (or anyone writing to it) may
// send. Besides the sanitizers' checks: the bytes cut into pieces anywhere
// decode to the same events as the bytes in one piece, and after the
// timeout nothing is left pending.
//
// Input: one byte of flags (bit 0: a UTF-8 locale, bit 1: rxvt's function
// keys, the other bits seed the cut points), then the bytes.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>
#include <vector>

#include "platform/keydecode.h"

namespace {

std::vector<InputEvent> DecodeWhole(bool utf8, bool rxvt, std::string_view bytes) {
  KeyDecoder d(utf8);
  d.SetRxvtFunctionKeys(rxvt);
  std::vector<InputEvent> out;
  d.Feed(bytes, out);
  d.Timeout(out);
  if (d.Pending()) abort();
  return out;
}

// The same bytes in pieces of 1 to 8 bytes, the lengths drawn from seed.
std::vector<InputEvent> DecodeCut(bool utf8, bool rxvt, std::string_view bytes, uint32_t seed) {
  KeyDecoder d(utf8);
  d.SetRxvtFunctionKeys(rxvt);
  std::vector<InputEvent> out;
  while (!bytes.empty()) {
    seed = seed * 1103515245u + 12345u;
    const size_t n = std::min<size_t>(bytes.size(), 1 + (seed >> 16) % 8);
    d.Feed(bytes.substr(0, n), out);
    bytes.remove_prefix(n);
  }
  d.Timeout(out);
  if (d.Pending()) abort();
  return out;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0) return 0;
  const uint8_t flags = data[0];
  const std::string_view bytes(reinterpret_cast<const char*>(data + 1), size - 1);
  const bool utf8 = flags & 1, rxvt = flags & 2;
  const std::vector<InputEvent> whole = DecodeWhole(utf8, rxvt, bytes);
  if (DecodeCut(utf8, rxvt, bytes, flags >> 2) != whole) abort();
  return 0;
}
