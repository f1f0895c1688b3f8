/*
 * Encodes code points as UTF-8 and decodes a multi-byte sequence at the front of a byte string.
 * Neither function keeps state between calls, so a caller that reads in chunks must itself hold
 * back a character cut at a chunk's end.
 */
#include "platform/utf8.h"

#include <cstdint>

void AppendUtf8(std::string& s, char32_t cp) {
  if (cp < 0x80) {
    s += static_cast<char>(cp);
  } else if (cp < 0x800) {
    s += static_cast<char>(0xC0 | (cp >> 6));
    s += static_cast<char>(0x80 | (cp & 0x3F));
  } else if (cp < 0x10000) {
    s += static_cast<char>(0xE0 | (cp >> 12));
    s += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    s += static_cast<char>(0x80 | (cp & 0x3F));
  } else {
    s += static_cast<char>(0xF0 | (cp >> 18));
    s += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
    s += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    s += static_cast<char>(0x80 | (cp & 0x3F));
  }
}

size_t Utf8At(std::string_view s, bool final, long& cp) {
  uint8_t c = static_cast<uint8_t>(s[0]);
  size_t len;
  long v;
  // The second byte's range excludes overlong forms and surrogates.
  uint8_t lo = 0x80, hi = 0xBF;
  // C0 and C1 go to the invalid case, since they could only encode values below 80h.
  if (c >= 0xC2 && c <= 0xDF) {
    len = 2;
    v = c & 0x1F;
  } else if (c >= 0xE0 && c <= 0xEF) {
    len = 3;
    v = c & 0x0F;
    if (c == 0xE0) lo = 0xA0;
    if (c == 0xED) hi = 0x9F;
  } else if (c >= 0xF0 && c <= 0xF4) {
    len = 4;
    v = c & 0x07;
    if (c == 0xF0) lo = 0x90;
    if (c == 0xF4) hi = 0x8F;
  } else {
    cp = -1;
    return 1;
  }
  for (size_t k = 1; k < len; ++k) {
    if (k >= s.size()) {
      if (!final) return 0;
      cp = -1;
      return s.size();
    }
    uint8_t t = static_cast<uint8_t>(s[k]);
    if (t < lo || t > hi) {
      cp = -1;
      return k;
    }
    // Only the second byte has a narrowed range: E0 80 stops at k = 1, while E0 A0 80 passes and
    // gives 800h.
    lo = 0x80;
    hi = 0xBF;
    v = (v << 6) | (t & 0x3F);
  }
  cp = v;
  return len;
}
