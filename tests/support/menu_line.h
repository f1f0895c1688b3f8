// A line of a menu file in its fixed columns: the topic from column 1, the
// program name from column 26, the path from column 56, each field padded
// with blanks.
#pragma once
#include <string>

namespace zebtest {

inline std::string MenuLine(const std::string& topic, const std::string& program,
                            const std::string& path = "") {
  std::string l = topic;
  l.resize(25, ' ');
  l += program;
  l.resize(55, ' ');
  l += path;
  return l;
}

// The same line for fields written in UTF-8, as a Linux editor saves it: the
// columns count characters, not bytes.
inline std::string Utf8MenuLine(const std::string& topic, const std::string& program,
                                const std::string& path = "") {
  auto padded = [](const std::string& field, size_t width) {
    size_t chars = 0;
    for (char c : field)
      if ((static_cast<unsigned char>(c) & 0xC0) != 0x80) ++chars;
    return field + std::string(chars < width ? width - chars : 0, ' ');
  };
  return padded(topic, 25) + padded(program, 30) + path;
}

}  // namespace zebtest
