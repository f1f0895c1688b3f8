// Terminal input bytes to PC keystrokes and mouse reports.
#pragma once
#include <cstdint>
#include <string_view>
#include <vector>

#include "platform/backend.h"

// A table-driven decoder of xterm, VT220, rxvt, tmux and Linux console
// sequences. Bytes may arrive split across reads; an ESC that no further
// byte follows within the timeout is a lone Esc (the caller calls Timeout()).
class KeyDecoder {
 public:
  explicit KeyDecoder(bool utf8 = true) : utf8_(utf8) {}
  // Feeds bytes; complete events are appended to out.
  void Feed(std::string_view bytes, std::vector<InputEvent>& out);
  // True while a partial sequence waits for more bytes.
  bool Pending() const { return !buf_.empty(); }
  // The wait for more bytes is over: what is pending is taken as typed.
  void Timeout(std::vector<InputEvent>& out);
  static constexpr int kEscTimeoutMs = 50;

 private:
  bool utf8_;
  std::string buf_;
};
