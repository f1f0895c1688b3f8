// The key decoder: terminal bytes to PC keystrokes and mouse reports.
#include "platform/keydecode.h"

#include <gtest/gtest.h>
#include <vterm.h>

#include <cstdio>
#include <cstring>
#include <utility>
#include <string>
#include <vector>

#include "support/events.h"

namespace {

#define E "\x1b"

InputEvent X(uint8_t scan) { return InputEvent::Ext(scan); }
InputEvent C(uint8_t ch) { return InputEvent::Char(ch); }
InputEvent Mouse(MouseEvent::Kind kind, uint8_t button, int col, int row) {
  MouseEvent m;
  m.kind = kind;
  m.button = button;
  m.col = col;
  m.row = row;
  return InputEvent::MouseEv(m);
}
InputEvent Press(uint8_t b, int col, int row) { return Mouse(MouseEvent::Press, b, col, row); }
InputEvent Release(uint8_t b, int col, int row) { return Mouse(MouseEvent::Release, b, col, row); }
InputEvent Move(int col, int row) { return Mouse(MouseEvent::Motion, 0, col, row); }

struct Case {
  std::string bytes;
  std::vector<InputEvent> want;
  bool wait = false;   // the last events come only with Timeout()
  bool rxvt = false;   // decoded with rxvt's F-key numbering
};

// clang-format off
const std::vector<Case> kCases = {
    // ---- xterm cursor keys: CSI, SS3 (application mode), modifiers
    {E "[A", {X(0x48)}}, {E "OA", {X(0x48)}}, {E "[1;2A", {X(0x48)}},
    {E "[1;3A", {X(0x98)}}, {E "[1;5A", {X(0x8D)}}, {E "[1;6A", {X(0x8D)}},
    {E "[1;7A", {X(0x98)}}, {E "[1;9A", {X(0x98)}},
    {E "[B", {X(0x50)}}, {E "OB", {X(0x50)}}, {E "[1;2B", {X(0x50)}},
    {E "[1;3B", {X(0xA0)}}, {E "[1;5B", {X(0x91)}},
    {E "[C", {X(0x4D)}}, {E "OC", {X(0x4D)}}, {E "[1;2C", {X(0x4D)}},
    {E "[1;3C", {X(0x9D)}}, {E "[1;5C", {X(0x74)}},
    {E "[D", {X(0x4B)}}, {E "OD", {X(0x4B)}}, {E "[1;2D", {X(0x4B)}},
    {E "[1;3D", {X(0x9B)}}, {E "[1;5D", {X(0x73)}},
    {E "[H", {X(0x47)}}, {E "OH", {X(0x47)}}, {E "[1;2H", {X(0x47)}},
    {E "[1;3H", {X(0x97)}}, {E "[1;5H", {X(0x77)}},
    {E "[F", {X(0x4F)}}, {E "OF", {X(0x4F)}}, {E "[1;2F", {X(0x4F)}},
    {E "[1;3F", {X(0x9F)}}, {E "[1;5F", {X(0x75)}},
    {E "[E", {X(0x4C)}}, {E "OE", {X(0x4C)}}, {E "[1;5E", {X(0x8F)}},
    {E "[1;3E", {}},  // Alt+keypad 5 gives nothing
    // ---- CSI n ~ (xterm, VT220, tmux, Linux console) with modifiers
    {E "[1~", {X(0x47)}}, {E "[1;2~", {X(0x47)}}, {E "[1;3~", {X(0x97)}}, {E "[1;5~", {X(0x77)}},
    {E "[4~", {X(0x4F)}}, {E "[4;2~", {X(0x4F)}}, {E "[4;3~", {X(0x9F)}}, {E "[4;5~", {X(0x75)}},
    {E "[2~", {X(0x52)}}, {E "[2;2~", {X(0x52)}}, {E "[2;3~", {X(0xA2)}}, {E "[2;5~", {X(0x92)}},
    {E "[3~", {X(0x53)}}, {E "[3;2~", {X(0x53)}}, {E "[3;3~", {X(0xA3)}}, {E "[3;5~", {X(0x93)}},
    {E "[5~", {X(0x49)}}, {E "[5;2~", {X(0x49)}}, {E "[5;3~", {X(0x99)}}, {E "[5;5~", {X(0x84)}},
    {E "[6~", {X(0x51)}}, {E "[6;2~", {X(0x51)}}, {E "[6;3~", {X(0xA1)}}, {E "[6;5~", {X(0x76)}},
    // ---- F1-F4: SS3 P-S, CSI 1;m P-S, old xterm SS3 m P, VT220 CSI 11-14 ~
    {E "OP", {X(0x3B)}}, {E "[1;2P", {X(0x54)}}, {E "[1;3P", {X(0x68)}}, {E "[1;5P", {X(0x5E)}},
    {E "OQ", {X(0x3C)}}, {E "[1;2Q", {X(0x55)}}, {E "[1;3Q", {X(0x69)}}, {E "[1;5Q", {X(0x5F)}},
    {E "OR", {X(0x3D)}}, {E "[1;2R", {X(0x56)}}, {E "[1;3R", {X(0x6A)}}, {E "[1;5R", {X(0x60)}},
    {E "OS", {X(0x3E)}}, {E "[1;2S", {X(0x57)}}, {E "[1;3S", {X(0x6B)}}, {E "[1;5S", {X(0x61)}},
    {E "O2P", {X(0x54)}}, {E "O5S", {X(0x61)}}, {E "O5A", {X(0x8D)}},
    {E "[11~", {X(0x3B)}}, {E "[12~", {X(0x3C)}}, {E "[13~", {X(0x3D)}}, {E "[14~", {X(0x3E)}},
    {E "[11;2~", {X(0x54)}}, {E "[14;5~", {X(0x61)}},
    // ---- F5-F12: CSI n ~ with modifiers
    {E "[15~", {X(0x3F)}}, {E "[15;2~", {X(0x58)}}, {E "[15;3~", {X(0x6C)}}, {E "[15;5~", {X(0x62)}},
    {E "[17~", {X(0x40)}}, {E "[17;2~", {X(0x59)}}, {E "[17;3~", {X(0x6D)}}, {E "[17;5~", {X(0x63)}},
    {E "[18~", {X(0x41)}}, {E "[18;2~", {X(0x5A)}}, {E "[18;3~", {X(0x6E)}}, {E "[18;5~", {X(0x64)}},
    {E "[19~", {X(0x42)}}, {E "[19;2~", {X(0x5B)}}, {E "[19;3~", {X(0x6F)}}, {E "[19;5~", {X(0x65)}},
    {E "[20~", {X(0x43)}}, {E "[20;2~", {X(0x5C)}}, {E "[20;3~", {X(0x70)}}, {E "[20;5~", {X(0x66)}},
    {E "[21~", {X(0x44)}}, {E "[21;2~", {X(0x5D)}}, {E "[21;3~", {X(0x71)}}, {E "[21;5~", {X(0x67)}},
    {E "[23~", {X(0x85)}}, {E "[23;2~", {X(0x87)}}, {E "[23;3~", {X(0x8B)}}, {E "[23;5~", {X(0x89)}},
    {E "[24~", {X(0x86)}}, {E "[24;2~", {X(0x88)}}, {E "[24;3~", {X(0x8C)}}, {E "[24;5~", {X(0x8A)}},
    // VT220 F13-F20 (Shift+F3-F10 on rxvt and the Linux console)
    {E "[25~", {X(0x56)}}, {E "[26~", {X(0x57)}}, {E "[28~", {X(0x58)}}, {E "[29~", {X(0x59)}},
    {E "[31~", {X(0x5A)}}, {E "[32~", {X(0x5B)}}, {E "[33~", {X(0x5C)}}, {E "[34~", {X(0x5D)}},
    // ---- rxvt: Home/End 7~/8~, $ Shift, ^ Ctrl, @ Ctrl+Shift, a-d arrows
    {E "[7~", {X(0x47)}, false, true}, {E "[8~", {X(0x4F)}, false, true},
    {E "[7$", {X(0x47)}, false, true}, {E "[7^", {X(0x77)}, false, true},
    {E "[8$", {X(0x4F)}, false, true}, {E "[8^", {X(0x75)}, false, true},
    {E "[2$", {X(0x52)}, false, true}, {E "[2^", {X(0x92)}, false, true},
    {E "[3$", {X(0x53)}, false, true}, {E "[3^", {X(0x93)}, false, true},
    {E "[5$", {X(0x49)}, false, true}, {E "[5^", {X(0x84)}, false, true},
    {E "[6$", {X(0x51)}, false, true}, {E "[6^", {X(0x76)}, false, true},
    {E "[3@", {X(0x93)}, false, true},
    {E "[a", {X(0x48)}, false, true}, {E "[b", {X(0x50)}, false, true},
    {E "[c", {X(0x4D)}, false, true}, {E "[d", {X(0x4B)}, false, true},
    {E "Oa", {X(0x8D)}, false, true}, {E "Ob", {X(0x91)}, false, true},
    {E "Oc", {X(0x74)}, false, true}, {E "Od", {X(0x73)}, false, true},
    // rxvt F keys: 23~/24~ are Shift+F1/F2, 25~.. Shift+F3.., ^ Ctrl, $ Shift
    {E "[11~", {X(0x3B)}, false, true}, {E "[21~", {X(0x44)}, false, true},
    {E "[23~", {X(0x54)}, false, true}, {E "[24~", {X(0x55)}, false, true},
    {E "[25~", {X(0x56)}, false, true}, {E "[34~", {X(0x5D)}, false, true},
    {E "[11^", {X(0x5E)}, false, true}, {E "[12^", {X(0x5F)}, false, true},
    {E "[15^", {X(0x62)}, false, true}, {E "[21^", {X(0x67)}, false, true},
    {E "[23^", {X(0x89)}, false, true}, {E "[24^", {X(0x8A)}, false, true},
    {E "[23$", {X(0x87)}, false, true}, {E "[24$", {X(0x88)}, false, true},
    {E "[25^", {X(0x60)}, false, true}, {E "[23@", {X(0x89)}, false, true},
    // rxvt Alt: ESC before the key's sequence
    {E E "[7~", {X(0x97)}, false, true}, {E E "[11~", {X(0x68)}, false, true},
    {E E "[23~", {X(0x68)}, false, true}, {E E "Oa", {X(0x98)}, false, true},
    {E E "[c", {X(0x9D)}, false, true},
    // ---- Ctrl+Left and Ctrl+Right: xterm's and tmux's CSI 1;5 D (above),
    // xterm's older SS3 5 D and its private CSI > 1;5 D, rxvt's (and old
    // tmux's) SS3 d. Ctrl+Shift gives the Ctrl code, Ctrl+Alt the Alt code.
    {E "O5D", {X(0x73)}}, {E "O5C", {X(0x74)}},
    {E "[>1;5D", {X(0x73)}}, {E "[>1;5C", {X(0x74)}}, {E "[>1;3D", {X(0x9B)}},
    {E "[1;6D", {X(0x73)}}, {E "[1;6C", {X(0x74)}},
    {E "Od", {X(0x73)}}, {E "Oc", {X(0x74)}},
    {E "[1;7D", {X(0x9B)}}, {E E "Od", {X(0x9B)}}, {E E "Oc", {X(0x9D)}, false, true},
    {E "[>1;5P", {}}, {E "[>1;1D", {}}, {E "[>5D", {}}, {E "[>1;5d", {}},
    // ---- Linux console: F1-F5 as CSI [ A-E, keypad 5 CSI G
    {E "[[A", {X(0x3B)}}, {E "[[B", {X(0x3C)}}, {E "[[C", {X(0x3D)}},
    {E "[[D", {X(0x3E)}}, {E "[[E", {X(0x3F)}}, {E "[G", {X(0x4C)}},
    {E "[[Z", {}}, {E "[[" "\x01", {C(1)}},
    // ---- tmux / screen: the same keys as xterm
    {E "[1~" E "[4~" E "OH" E "OF", {X(0x47), X(0x4F), X(0x47), X(0x4F)}},
    // ---- Alt with a key sequence: ESC before it
    {E E "[A", {X(0x98)}}, {E E "OA", {X(0x98)}}, {E E "[B", {X(0xA0)}},
    {E E "[D", {X(0x9B)}}, {E E "[C", {X(0x9D)}}, {E E "[H", {X(0x97)}},
    {E E "[F", {X(0x9F)}}, {E E "[5~", {X(0x99)}}, {E E "[6~", {X(0xA1)}},
    {E E "[2~", {X(0xA2)}}, {E E "[3~", {X(0xA3)}}, {E E "OP", {X(0x68)}},
    {E E "[15~", {X(0x6C)}}, {E E "[24~", {X(0x8C)}}, {E E "[1;5A", {X(0x98)}},
    {E E "[[A", {X(0x68)}},
    // ---- Shift+Tab
    {E "[Z", {X(0x0F)}}, {E E "[Z", {X(0xA5)}},
    // ---- Alt with a typing key
    {E "x", {X(0x2D)}}, {E "X", {X(0x2D)}}, {E "q", {X(0x10)}}, {E "a", {X(0x1E)}},
    {E "z", {X(0x2C)}}, {E "m", {X(0x32)}}, {E "p", {X(0x19)}}, {E "P", {X(0x19)}},
    {E "1", {X(0x78)}}, {E "9", {X(0x80)}}, {E "0", {X(0x81)}}, {E "-", {X(0x82)}},
    {E "=", {X(0x83)}}, {E "!", {X(0x78)}}, {E "+", {X(0x83)}}, {E "]", {X(0x1B)}},
    {E "\x7f", {X(0x0E)}}, {E "\r", {X(0x1C)}}, {E "\t", {X(0xA5)}},
    {E "\x18", {X(0x2D)}},  // Ctrl+Alt+X
    {E " ", {C(' ')}},      // Alt+Space is the space
    {E "\xc3\xa9", {C(0x82)}},  // Alt with é: the character
    // ---- control characters
    {std::string("\0", 1), {X(0x03)}}, {"\x01", {C(1)}}, {"\x1a", {C(26)}},
    {"\x03", {C(3)}}, {"\x7f", {C(8)}}, {"\x08", {C(8)}}, {"\r", {C(13)}},
    {"\n", {C(10)}}, {"\t", {C(9)}}, {"\x1c", {C(28)}},
    // ---- Esc: alone only after the timeout; ESC ESC
    {E, {C(27)}, true},
    {E E, {C(27), C(27)}, true},
    {E E E, {C(27), C(27), C(27)}, true},
    {"x" E, {C('x'), C(27)}, true},
    {E E "x", {C(27), X(0x2D)}},
    {E "[", {X(0x1A)}, true},
    {E "O", {X(0x18)}, true},
    {E E "[", {C(27), X(0x1A)}, true},
    {E "[1;", {}, true},  // cut off: dropped
    {E E "[<0;1;1M", {C(27), Press(0, 0, 0)}},
    {E E "[12;40R", {C(27)}},
    // ---- typed text: ASCII, UTF-8 to CP437, characters CP437 lacks dropped
    {"Hi!", {C('H'), C('i'), C('!')}},
    {"\xc3\xa9", {C(0x82)}},              // é
    {"\xe2\x94\x80", {C(0xC4)}},          // ─
    {"\xe2\x95\x94", {C(0xC9)}},          // ╔
    {"\xe2\x96\x88", {C(0xDB)}},          // █
    {"\xc3\xbf", {C(0x98)}},              // ÿ
    {"\xc2\xa0", {C(0xFF)}},              // no-break space
    {"\xe2\x82\xac", {}},                 // € is not in CP437
    {"a\xe2\x82\xac" "b", {C('a'), C('b')}},
    {"\xf0\x9f\x98\x80", {}},             // emoji
    {"\xe2\x98\xba", {C(0x01)}},          // ☺
    // invalid UTF-8: dropped without taking the next character along
    {"\x80", {}}, {"\xff", {}}, {"\xc3" "(", {C('(')}},
    {"\xed\xa0\x80", {}}, {"\xc0\xaf", {}},
    // ---- SGR mouse reports
    {E "[<0;1;1M", {Press(0, 0, 0)}},
    {E "[<0;10;5m", {Release(0, 9, 4)}},
    {E "[<2;80;25M", {Press(2, 79, 24)}},
    {E "[<1;3;3M" E "[<1;3;3m", {Press(1, 2, 2), Release(1, 2, 2)}},
    {E "[<32;5;5M", {Move(4, 4)}},
    {E "[<35;6;7M", {Move(5, 6)}},
    {E "[<4;2;2M", {Press(0, 1, 1)}},   // with Shift
    {E "[<16;2;3M", {Press(0, 1, 2)}},  // with Ctrl
    {E "[<64;5;5M", {}}, {E "[<65;5;5M", {}},  // wheel
    {E "[<0;0;5M", {}}, {E "[<0;5M", {}},
    {E "[<0;200;100M", {Press(0, 199, 99)}},
    // ---- X10 reports: button+32, column+32, row+32; button 3 releases
    {E "[M" " " "!" "!" E "[M" "#" "!" "!", {Press(0, 0, 0), Release(0, 0, 0)}},
    {E "[M" "\x22" "*" "%" E "[M" "#" "*" "%", {Press(2, 9, 4), Release(2, 9, 4)}},
    {E "[M" "@" "+" "&", {Move(10, 5)}},
    {E "[M" "C" "+" "&", {Move(10, 5)}},
    {E "[M" " " "\xff" "\xff" E "[M" "#" "\xff" "\xff", {Press(0, 222, 222), Release(0, 222, 222)}},
    {E "[M" "`" "!" "!", {}},  // wheel
    // ---- terminal replies and garbage: dropped whole
    {E "[12;40R", {}}, {E "[1;1R", {}}, {E "[12;40Rx", {C('x')}},
    {E "[?1;2c", {}}, {E "[>0;276;0c", {}}, {E "[I", {}}, {E "[O", {}},
    {E "[99~", {}}, {E "[0~", {}}, {E "[~", {}}, {E "[1;2;3;4;5;6;7;8;9;10A", {}},
    {E "[1:2A", {}}, {E "[5A", {}}, {E "[1;2$y", {}},
    {E "Oz", {}}, {E "[?1;2$yq", {C('q')}},
    {E "[200~hi" E "[201~", {C('h'), C('i')}},
    {E "[1;5" "\x01", {C(1)}},   // interrupted by a control character
    {E "[" "\x01", {X(0x1A), C(1)}},
    {E "[" + std::string(100, '1') + "Ax", {C('x')}},  // overlong
    {E "[" + std::string(100, '0') + "1;5A" "y", {C('y')}},
    {E "[" + std::string(100, '0') + "2$" "y", {C('y')}},
    {E "[" + std::string(100, '0') + "2;3$y" "z", {C('z')}},
    {E "[" + std::string(100, '0') + "2 5A", {C('5'), C('A')}},
    {E "[" + std::string(100, ':') + "2$" "y", {C('y')}},
    {E "[?" + std::string(100, '0') + "2$y" "z", {C('z')}},
    {E "O" + std::string(100, '0') + "2:A", {C(':'), C('A')}},
    {E "O" + std::string(100, '0') + "2;5P" "z", {C('z')}},
    {E "[<0;" + std::string(60, '0') + "1;1M", {}},
    // ---- the numeric keypad in application mode
    {E "OM", {C(13)}}, {E "Op", {C('0')}}, {E "Oy", {C('9')}}, {E "Ok", {C('+')}},
};
// clang-format on

using zebtest::BytesText;
using zebtest::EventsText;

enum class Split { Whole, ByteByByte };

void CheckCase(const Case& c, Split split) {
  SCOPED_TRACE(BytesText(c.bytes) + (split == Split::Whole ? " (whole)" : " (byte by byte)"));
  KeyDecoder d(true);
  d.SetRxvtFunctionKeys(c.rxvt);
  std::vector<InputEvent> out;
  if (split == Split::Whole) {
    d.Feed(c.bytes, out);
  } else {
    for (char ch : c.bytes) d.Feed(std::string_view(&ch, 1), out);
  }
  if (c.wait) {
    EXPECT_TRUE(d.Pending());
    // Before the timeout only a part (or nothing) has come out.
    EXPECT_TRUE(c.want.empty() ? out.empty() : out.size() < c.want.size()) << EventsText(out);
    d.Timeout(out);
  } else {
    EXPECT_FALSE(d.Pending()) << "complete input must not wait for the timeout";
    std::vector<InputEvent> more;
    d.Timeout(more);
    EXPECT_TRUE(more.empty()) << EventsText(more);
  }
  EXPECT_FALSE(d.Pending());
  EXPECT_EQ(EventsText(out), EventsText(c.want));
  EXPECT_EQ(out, c.want);
}

TEST(KeyDecoder, EachCaseFedWhole) {
  for (const Case& c : kCases) CheckCase(c, Split::Whole);
}

TEST(KeyDecoder, EachCaseFedByteByByte) {
  for (const Case& c : kCases) CheckCase(c, Split::ByteByByte);
}

// All complete cases of one terminal kind back to back in one stream: no
// sequence may eat into the next, however the reads are cut.
TEST(KeyDecoder, AllCasesAsOneStream) {
  for (bool rxvt : {false, true}) {
    std::string stream;
    std::vector<InputEvent> want;
    for (const Case& c : kCases) {
      if (c.wait || c.rxvt != rxvt) continue;
      stream += c.bytes;
      want.insert(want.end(), c.want.begin(), c.want.end());
    }
    for (size_t chunk : {stream.size(), size_t{1}, size_t{2}, size_t{3}, size_t{7}}) {
      SCOPED_TRACE("rxvt " + std::to_string(rxvt) + ", reads of " + std::to_string(chunk));
      KeyDecoder d(true);
      d.SetRxvtFunctionKeys(rxvt);
      std::vector<InputEvent> out;
      for (size_t i = 0; i < stream.size(); i += chunk) d.Feed(std::string_view(stream).substr(i, chunk), out);
      EXPECT_FALSE(d.Pending());
      EXPECT_EQ(out.size(), want.size());
      EXPECT_TRUE(out == want);
    }
  }
}

// Random streams of the bytes sequences are made of: however the reads
// are cut, the decoder gives the same events.
TEST(KeyDecoder, RandomStreamsDecodeTheSameHoweverTheyAreCut) {
  const std::string alphabet = std::string("\x1b\x1b\x1b[[[OOO0123456789000000000;;;<?$^@~MmAZPaHR~~\x01\x7f\r") +
                               "\xc3\xa9\xe2\x94\x80\xff\x80" + std::string("\0", 1);
  uint32_t seed = 12345;
  auto next = [&seed] {
    seed = seed * 1103515245u + 12345u;
    return (seed >> 16) & 0x7FFF;
  };
  for (int round = 0; round < 3000; ++round) {
    std::string stream;
    size_t len = 1 + next() % 100;
    for (size_t i = 0; i < len; ++i) {
      stream += alphabet[next() % alphabet.size()];
      // Now and then a sequence too long to be one.
      if (next() % 64 == 0) {
        stream += next() % 2 ? "\x1b[" : "\x1bO";
        for (size_t k = 60 + next() % 10; k > 0; --k) stream += "0123456789;:?"[next() % 13];
      }
    }
    SCOPED_TRACE(BytesText(stream));
    bool rxvt = next() % 2;
    KeyDecoder whole(true), cut(true);
    whole.SetRxvtFunctionKeys(rxvt);
    cut.SetRxvtFunctionKeys(rxvt);
    std::vector<InputEvent> a, b;
    whole.Feed(stream, a);
    whole.Timeout(a);
    for (size_t i = 0; i < stream.size();) {
      size_t n = 1 + next() % 5;
      cut.Feed(std::string_view(stream).substr(i, n), b);
      i += n;
    }
    cut.Timeout(b);
    ASSERT_EQ(EventsText(a), EventsText(b));
    EXPECT_FALSE(whole.Pending());
  }
}

// A sequence too long to be one is garbage up to its final byte, also when
// that byte is one after which a short sequence takes more bytes (the X10
// mouse report's three, the Linux console's F key letter): what follows is
// typed, in one piece as in pieces.
TEST(KeyDecoder, AnOverlongSequenceEndsAtItsFinalByteHoweverItIsCut) {
  for (const char* final : {"[", "M", "~"}) {
    const std::string stream = "\x1b[" + std::string(70, ':') + final + "~ab";
    SCOPED_TRACE(BytesText(stream));
    const std::vector<InputEvent> want = {InputEvent::Char('~'), InputEvent::Char('a'),
                                          InputEvent::Char('b')};
    KeyDecoder whole(true), cut(true);
    std::vector<InputEvent> a, b;
    whole.Feed(stream, a);
    whole.Timeout(a);
    for (char ch : stream) cut.Feed(std::string_view(&ch, 1), b);
    cut.Timeout(b);
    EXPECT_EQ(EventsText(a), EventsText(want));
    EXPECT_EQ(EventsText(b), EventsText(want));
  }
}

TEST(KeyDecoder, LoneEscWaitsForTheTimeoutThenDecodingGoesOn) {
  KeyDecoder d(true);
  std::vector<InputEvent> out;
  d.Feed(E, out);
  EXPECT_TRUE(out.empty());
  EXPECT_TRUE(d.Pending());
  d.Timeout(out);
  ASSERT_EQ(out, std::vector<InputEvent>{C(27)});
  EXPECT_FALSE(d.Pending());
  // The next read starts fresh: this 'x' is not Alt+X.
  d.Feed("x", out);
  EXPECT_EQ(out, (std::vector<InputEvent>{C(27), C('x')}));
  // A timeout with nothing pending gives nothing.
  d.Timeout(out);
  EXPECT_EQ(out.size(), 2u);
}

TEST(KeyDecoder, X10ReleaseWithoutAPressIsDropped) {
  KeyDecoder d(true);
  std::vector<InputEvent> out;
  d.Feed(E "[M" "#" "!" "!", out);
  EXPECT_TRUE(out.empty()) << EventsText(out);
  // A second release after one press releases nothing more.
  d.Feed(E "[M" "\x21" "!" "!" E "[M" "#" "!" "!" E "[M" "#" "!" "!", out);
  EXPECT_EQ(out, (std::vector<InputEvent>{Press(1, 0, 0), Release(1, 0, 0)}));
}

// The modifier keys held now, as a terminal backend reads them.
uint8_t g_held = 0;
uint8_t Held() { return g_held; }

// The Linux console sends Left for Ctrl+Left: the decoder asks which
// modifier keys are held, for the cursor and editing keys whose sequence
// tells none, and for those only.
TEST(KeyDecoder, HeldModifiersForTheCursorKeysOfTheLinuxConsole) {
  constexpr uint8_t kCtrl = KeyDecoder::kHeldCtrl, kShift = KeyDecoder::kHeldShift,
                    kAlt = KeyDecoder::kHeldAlt;
  struct {
    uint8_t held;
    std::string bytes;
    std::vector<InputEvent> want;
  } cases[] = {
      {kCtrl, E "[D", {X(0x73)}},           {kCtrl, E "[C", {X(0x74)}},
      {kCtrl, E "[A", {X(0x8D)}},           {kCtrl, E "[B", {X(0x91)}},
      {kCtrl, E "[1~", {X(0x77)}},          {kCtrl, E "[4~", {X(0x75)}},
      {kCtrl, E "[5~", {X(0x84)}},          {kCtrl, E "[6~", {X(0x76)}},
      {kCtrl, E "[2~", {X(0x92)}},          {kCtrl, E "[3~", {X(0x93)}},
      {kCtrl, E "[G", {X(0x8F)}},           {kCtrl | kShift, E "[D", {X(0x73)}},
      {kAlt, E "[D", {X(0x9B)}},            {kShift, E "[D", {X(0x4B)}},
      {0, E "[D", {X(0x4B)}},               {0, E "[C", {X(0x4D)}},
      {kCtrl, E "[D" E "[C", {X(0x73), X(0x74)}},
      // The F keys (whose sequences differ with Shift and Ctrl there), the
      // typed characters and a sequence with its own modifier: as they came.
      {kCtrl, E "[[A", {X(0x3B)}},          {kCtrl, E "[15~", {X(0x3F)}},
      {kShift, E "[25~", {X(0x56)}},        {kCtrl, "a", {C('a')}},
      {kCtrl, "\x01", {C(1)}},              {kShift, E "[1;5D", {X(0x73)}},
      {kCtrl, E "Od", {X(0x73)}},           {kCtrl, E "[1;2C", {X(0x4D)}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(BytesText(c.bytes) + " held " + std::to_string(c.held));
    g_held = c.held;
    KeyDecoder d(true);
    d.SetHeldModifiers(&Held);
    std::vector<InputEvent> out;
    d.Feed(c.bytes, out);
    d.Timeout(out);
    EXPECT_EQ(EventsText(out), EventsText(c.want));
  }
  // Without the function nobody asks.
  g_held = kCtrl;
  KeyDecoder d(true);
  std::vector<InputEvent> out;
  d.Feed(E "[D", out);
  EXPECT_EQ(EventsText(out), EventsText({X(0x4B)}));
  g_held = 0;
}

TEST(KeyDecoder, WithoutUtf8BytesAreLatin1) {
  struct {
    std::string bytes;
    std::vector<InputEvent> want;
  } cases[] = {
      {"\xe9", {C(0x82)}},  // é
      {"\xc4", {C(0x8E)}},  // Ä
      {"\xb5", {C(0xE6)}},  // µ
      {"\xa0", {C(0xFF)}},  // no-break space
      {"\xa4", {}},         // ¤ is not in CP437
      {"\x85", {}},         // a C1 control
      {"\xc4\xe9", {C(0x8E), C(0x82)}},
      {"\xc3\xa9", {}},  // UTF-8 of é: Latin-1 Ã and ©, neither in CP437
      {E "\xe9", {C(0x82)}},
      {E "[A" "a", {X(0x48), C('a')}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(BytesText(c.bytes));
    KeyDecoder d(false);
    std::vector<InputEvent> out;
    d.Feed(c.bytes, out);
    d.Timeout(out);
    EXPECT_EQ(EventsText(out), EventsText(c.want));
  }
}

// What a real terminal emulator (libvterm) sends for each key, decoded.
class VTermKeys {
 public:
  VTermKeys() : vt_(vterm_new(25, 80)) {
    vterm_set_utf8(vt_, 1);
    vterm_state_reset(vterm_obtain_state(vt_), 1);
    vterm_output_set_callback(vt_, &VTermKeys::Collect, this);
  }
  ~VTermKeys() { vterm_free(vt_); }
  void Mode(const char* seq) { vterm_input_write(vt_, seq, std::strlen(seq)); }
  std::string Key(VTermKey key, int mod) {
    bytes_.clear();
    vterm_keyboard_key(vt_, key, static_cast<VTermModifier>(mod));
    return bytes_;
  }
  std::string Char(uint32_t c, int mod) {
    bytes_.clear();
    vterm_keyboard_unichar(vt_, c, static_cast<VTermModifier>(mod));
    return bytes_;
  }

 private:
  static void Collect(const char* s, size_t len, void* user) {
    static_cast<VTermKeys*>(user)->bytes_.append(s, len);
  }
  VTerm* vt_;
  std::string bytes_;
};

std::vector<InputEvent> DecodeAll(const std::string& bytes) {
  KeyDecoder d(true);
  d.SetRxvtFunctionKeys(false);
  std::vector<InputEvent> out;
  d.Feed(bytes, out);
  d.Timeout(out);
  return out;
}

TEST(KeyDecoder, WhatATerminalEmulatorSends) {
  struct {
    VTermKey key;
    uint8_t normal, shift, ctrl, alt;  // BIOS scans
  } keys[] = {
      {VTERM_KEY_UP, 0x48, 0x48, 0x8D, 0x98},       {VTERM_KEY_DOWN, 0x50, 0x50, 0x91, 0xA0},
      {VTERM_KEY_LEFT, 0x4B, 0x4B, 0x73, 0x9B},     {VTERM_KEY_RIGHT, 0x4D, 0x4D, 0x74, 0x9D},
      {VTERM_KEY_HOME, 0x47, 0x47, 0x77, 0x97},     {VTERM_KEY_END, 0x4F, 0x4F, 0x75, 0x9F},
      {VTERM_KEY_PAGEUP, 0x49, 0x49, 0x84, 0x99},   {VTERM_KEY_PAGEDOWN, 0x51, 0x51, 0x76, 0xA1},
      {VTERM_KEY_INS, 0x52, 0x52, 0x92, 0xA2},      {VTERM_KEY_DEL, 0x53, 0x53, 0x93, 0xA3},
      {VTermKey(VTERM_KEY_FUNCTION_0 + 1), 0x3B, 0x54, 0x5E, 0x68},
      {VTermKey(VTERM_KEY_FUNCTION_0 + 2), 0x3C, 0x55, 0x5F, 0x69},
      {VTermKey(VTERM_KEY_FUNCTION_0 + 3), 0x3D, 0x56, 0x60, 0x6A},
      {VTermKey(VTERM_KEY_FUNCTION_0 + 4), 0x3E, 0x57, 0x61, 0x6B},
      {VTermKey(VTERM_KEY_FUNCTION_0 + 5), 0x3F, 0x58, 0x62, 0x6C},
      {VTermKey(VTERM_KEY_FUNCTION_0 + 6), 0x40, 0x59, 0x63, 0x6D},
      {VTermKey(VTERM_KEY_FUNCTION_0 + 7), 0x41, 0x5A, 0x64, 0x6E},
      {VTermKey(VTERM_KEY_FUNCTION_0 + 8), 0x42, 0x5B, 0x65, 0x6F},
      {VTermKey(VTERM_KEY_FUNCTION_0 + 9), 0x43, 0x5C, 0x66, 0x70},
      {VTermKey(VTERM_KEY_FUNCTION_0 + 10), 0x44, 0x5D, 0x67, 0x71},
      {VTermKey(VTERM_KEY_FUNCTION_0 + 11), 0x85, 0x87, 0x89, 0x8B},
      {VTermKey(VTERM_KEY_FUNCTION_0 + 12), 0x86, 0x88, 0x8A, 0x8C},
  };
  VTermKeys vt;
  // Normal and application cursor mode.
  for (const char* mode : {"\x1b[?1l", "\x1b[?1h"}) {
    vt.Mode(mode);
    for (const auto& k : keys) {
      const std::pair<int, uint8_t> variants[] = {
          {VTERM_MOD_NONE, k.normal}, {VTERM_MOD_SHIFT, k.shift}, {VTERM_MOD_CTRL, k.ctrl},
          {VTERM_MOD_ALT, k.alt}, {VTERM_MOD_CTRL | VTERM_MOD_SHIFT, k.ctrl}};
      for (const auto& [mod, scan] : variants) {
        std::string bytes = vt.Key(k.key, mod);
        SCOPED_TRACE(BytesText(bytes));
        EXPECT_EQ(EventsText(DecodeAll(bytes)), EventsText({X(scan)}));
      }
    }
  }
  struct {
    std::string bytes;
    std::vector<InputEvent> want;
  } others[] = {
      {vt.Key(VTERM_KEY_TAB, VTERM_MOD_SHIFT), {X(0x0F)}},
      {vt.Key(VTERM_KEY_TAB, VTERM_MOD_NONE), {C(9)}},
      {vt.Key(VTERM_KEY_ENTER, VTERM_MOD_NONE), {C(13)}},
      {vt.Key(VTERM_KEY_BACKSPACE, VTERM_MOD_NONE), {C(8)}},
      {vt.Key(VTERM_KEY_ESCAPE, VTERM_MOD_NONE), {C(27)}},
      {vt.Char('x', VTERM_MOD_ALT), {X(0x2D)}},
      {vt.Char('a', VTERM_MOD_CTRL), {C(1)}},
      {vt.Char('z', VTERM_MOD_CTRL), {C(26)}},
      {vt.Char(0xE9, VTERM_MOD_NONE), {C(0x82)}},
      {vt.Char(0x2500, VTERM_MOD_NONE), {C(0xC4)}},
      {vt.Char(0x20AC, VTERM_MOD_NONE), {}},
  };
  for (const auto& o : others) {
    SCOPED_TRACE(BytesText(o.bytes));
    EXPECT_EQ(EventsText(DecodeAll(o.bytes)), EventsText(o.want));
  }
}

TEST(KeyDecoder, RxvtIsTakenFromTerm) {
  EXPECT_TRUE(KeyDecoder::TermIsRxvt("rxvt"));
  EXPECT_TRUE(KeyDecoder::TermIsRxvt("rxvt-unicode-256color"));
  EXPECT_TRUE(KeyDecoder::TermIsRxvt("Eterm"));
  EXPECT_FALSE(KeyDecoder::TermIsRxvt("xterm-256color"));
  EXPECT_FALSE(KeyDecoder::TermIsRxvt("screen"));
  EXPECT_FALSE(KeyDecoder::TermIsRxvt(""));
  EXPECT_FALSE(KeyDecoder::TermIsRxvt(nullptr));
}

}  // namespace
