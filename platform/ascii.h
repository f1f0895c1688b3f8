// ASCII letter case, written once. DOS upper-cases a to z only; characters
// above 127 keep their code.
#pragma once
#include <string>
#include <string_view>

constexpr char AsciiUpper(char c) { return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c; }

inline std::string AsciiUpper(std::string_view s) {
  std::string r(s);
  for (char& c : r) c = AsciiUpper(c);
  return r;
}
