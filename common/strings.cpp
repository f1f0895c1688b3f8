#include "common/strings.h"

#include "platform/ascii.h"

std::string UpperCaseText(std::string_view text) { return AsciiUpper(text); }

namespace {
int DigitValue(char c, int base) {
  int v = -1;
  if (c >= '0' && c <= '9') v = c - '0';
  else if (base == 16 && c >= 'a' && c <= 'f') v = c - 'a' + 10;
  else if (base == 16 && c >= 'A' && c <= 'F') v = c - 'A' + 10;
  return v;
}
}  // namespace

int16_t TextToNumber(std::string_view text) {
  size_t i = 0;
  while (i < text.size() && text[i] == ' ') ++i;
  if (i == text.size()) return 0;
  bool negative = false;
  if (text[i] == '+' || text[i] == '-') {
    negative = text[i] == '-';
    ++i;
  }
  int base = 10;
  if (i < text.size() && text[i] == '$') {
    base = 16;
    ++i;
  }
  if (i == text.size()) return 0;
  // A number that does not fit the 16-bit integer does not convert.
  int32_t value = 0;
  for (; i < text.size(); ++i) {
    int d = DigitValue(text[i], base);
    if (d < 0) return 0;
    value = value * base + d;
    if (value > 65535) return 0;
  }
  if (base == 10) {
    if (negative) value = -value;
    if (value < -32768 || value > 32767) return 0;
    return static_cast<int16_t>(value);
  }
  // A hexadecimal number fills the 16 bits: $FFFF is -1.
  if (negative) value = -value;
  return static_cast<int16_t>(static_cast<uint16_t>(value & 0xFFFF));
}

std::string NumberToText(int32_t value) {
  // Through 64 bits, so that the most negative value has its digits too.
  return std::to_string(static_cast<int64_t>(value));
}
