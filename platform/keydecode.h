// Terminal input bytes to PC keystrokes and mouse reports.
#pragma once
#include <cstdint>
#include <cstdlib>
#include <string>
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
  // Hands over the bytes of a partial sequence and forgets them.
  std::string TakePending();
  // Decodes the one key, mouse report or other sequence at the start of s
  // into out and returns its length: 0 when s is the start of something
  // longer (never 0 when final). For a caller that needs each report's bytes.
  size_t Next(std::string_view s, bool final, std::vector<InputEvent>& out) {
    return DecodeOne(s, final, out);
  }
  // Whether the bytes are one whole mouse report (also one that gives no
  // event, such as the wheel's).
  static bool IsMouseReport(std::string_view s);
  static constexpr int kEscTimeoutMs = 50;

  // rxvt counts its shifted F keys on from F11, so CSI 23~ and 24~ are
  // Shift+F1 and Shift+F2 there; other terminals send them for F11 and F12.
  // Off by default; the terminal backend sets it from its profile.
  void SetRxvtFunctionKeys(bool rxvt) { rxvt_ = rxvt; }
  static bool TermIsRxvt(const char* term);

  // GNU screen, while its window takes mouse reports, holds a typed Esc
  // until the next key comes and then sends both at once, so no timeout
  // can tell them apart. Set, an Esc is never the Alt prefix of the key
  // after it: ESC ESC [ B is Esc and Down, ESC x is Esc and x (as curses
  // programs read them there). Off by default; the terminal backend sets
  // it from its profile.
  void SetEscNeverAltPrefix(bool on) { esc_never_alt_ = on; }
  static bool TermIsGnuScreen(const char* term, const char* sty, const char* tmux);

  // The Linux console sends the cursor and editing keys alike with and
  // without Ctrl (Ctrl+Left as Left). Where the terminal backend can read
  // which modifier keys are held at the moment, it hands the decoder a
  // function that returns them in these bits; it is asked when one of those
  // keys arrives without a modifier in its sequence. None by default.
  static constexpr uint8_t kHeldShift = 1, kHeldAlt = 2, kHeldCtrl = 4;
  using HeldModifiers = uint8_t (*)();
  void SetHeldModifiers(HeldModifiers read) { held_ = read; }

 private:
  // Decodes one key, mouse report or dropped sequence at the start of s.
  // Returns the bytes used, or 0 when s is the start of something longer
  // (never 0 when final).
  size_t DecodeOne(std::string_view s, bool final, std::vector<InputEvent>& out);
  // Its steps, by the first bytes of s.
  bool DropCutByte(uint8_t c);  // inside an overlong sequence
  size_t DecodeEscape(std::string_view s, bool final, std::vector<InputEvent>& out);
  size_t DecodeSequence(std::string_view s, bool final, std::vector<InputEvent>& out);  // ESC [, ESC O
  size_t DecodeAltSequence(std::string_view s, bool final, std::vector<InputEvent>& out);  // ESC ESC
  size_t DecodeTyped(std::string_view s, bool final, std::vector<InputEvent>& out) const;

  bool utf8_;
  std::string buf_;
  bool rxvt_ = false;  // the terminal backend sets it from the terminal's profile
  bool esc_never_alt_ = false;  // likewise
  HeldModifiers held_ = nullptr;
  int last_button_ = -1;    // the button an X10 release report lets go
  uint8_t cut_ = 0;         // inside an overlong sequence: where its scan stands
};
