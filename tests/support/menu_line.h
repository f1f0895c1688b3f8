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

}  // namespace zebtest
