// Input events and terminal bytes as text for failure messages: an event as
// [char,scanh] or [mouse kind button col,row], bytes with ESC as \e and other
// control and high bytes as \xNN. GoogleTest prints events with these too.
#pragma once
#include <cstdio>
#include <ostream>
#include <string>
#include <string_view>
#include <vector>

#include "platform/backend.h"

namespace zebtest {

inline std::string EventText(const InputEvent& e) {
  char b[48];
  if (e.kind == InputEvent::Key) {
    std::snprintf(b, sizeof b, "[%d,%02Xh]", e.ch, e.scan);
  } else {
    std::snprintf(b, sizeof b, "[mouse k%d b%d %d,%d]", e.mouse.kind, e.mouse.button, e.mouse.col,
                  e.mouse.row);
  }
  return b;
}

inline std::string EventsText(const std::vector<InputEvent>& events) {
  std::string s;
  for (const InputEvent& e : events) s += EventText(e);
  return s;
}

inline std::string BytesText(std::string_view bytes) {
  std::string s;
  char b[8];
  for (unsigned char c : bytes) {
    if (c == 0x1B) {
      s += "\\e";
    } else if (c < 0x20 || c >= 0x7F) {
      std::snprintf(b, sizeof b, "\\x%02x", c);
      s += b;
    } else {
      s += static_cast<char>(c);
    }
  }
  return s;
}

}  // namespace zebtest

// Found by GoogleTest for an InputEvent in an assertion's message.
inline void PrintTo(const InputEvent& e, std::ostream* os) { *os << zebtest::EventText(e); }
