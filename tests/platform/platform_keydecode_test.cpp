// The key decoder: terminal bytes to PC keystrokes and mouse reports.
#include "platform/keydecode.h"

#include <gtest/gtest.h>
#include <vterm.h>

#include <cstdio>
#include <cstring>
#include <utility>
#include <string>
#include <vector>

#include "platform/scancodes.h"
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
    {E "[A", {X(ScanUp)}}, {E "OA", {X(ScanUp)}}, {E "[1;2A", {X(ScanUp)}},
    {E "[1;3A", {X(ScanAltUp)}}, {E "[1;5A", {X(ScanCtrlUp)}}, {E "[1;6A", {X(ScanCtrlUp)}},
    {E "[1;7A", {X(ScanAltUp)}}, {E "[1;9A", {X(ScanAltUp)}},
    {E "[B", {X(ScanDown)}}, {E "OB", {X(ScanDown)}}, {E "[1;2B", {X(ScanDown)}},
    {E "[1;3B", {X(ScanAltDown)}}, {E "[1;5B", {X(ScanCtrlDown)}},
    {E "[C", {X(ScanRight)}}, {E "OC", {X(ScanRight)}}, {E "[1;2C", {X(ScanRight)}},
    {E "[1;3C", {X(ScanAltRight)}}, {E "[1;5C", {X(ScanCtrlRight)}},
    {E "[D", {X(ScanLeft)}}, {E "OD", {X(ScanLeft)}}, {E "[1;2D", {X(ScanLeft)}},
    {E "[1;3D", {X(ScanAltLeft)}}, {E "[1;5D", {X(ScanCtrlLeft)}},
    {E "[H", {X(ScanHome)}}, {E "OH", {X(ScanHome)}}, {E "[1;2H", {X(ScanHome)}},
    {E "[1;3H", {X(ScanAltHome)}}, {E "[1;5H", {X(ScanCtrlHome)}},
    {E "[F", {X(ScanEnd)}}, {E "OF", {X(ScanEnd)}}, {E "[1;2F", {X(ScanEnd)}},
    {E "[1;3F", {X(ScanAltEnd)}}, {E "[1;5F", {X(ScanCtrlEnd)}},
    {E "[E", {X(ScanCenter)}}, {E "OE", {X(ScanCenter)}}, {E "[1;5E", {X(ScanCtrlCenter)}},
    {E "[1;3E", {}},  // Alt+keypad 5 gives nothing
    // ---- CSI n ~ (xterm, VT220, tmux, Linux console) with modifiers
    {E "[1~", {X(ScanHome)}}, {E "[1;2~", {X(ScanHome)}}, {E "[1;3~", {X(ScanAltHome)}},
    {E "[1;5~", {X(ScanCtrlHome)}},
    {E "[4~", {X(ScanEnd)}}, {E "[4;2~", {X(ScanEnd)}}, {E "[4;3~", {X(ScanAltEnd)}},
    {E "[4;5~", {X(ScanCtrlEnd)}},
    {E "[2~", {X(ScanIns)}}, {E "[2;2~", {X(ScanIns)}}, {E "[2;3~", {X(ScanAltIns)}},
    {E "[2;5~", {X(ScanCtrlIns)}},
    {E "[3~", {X(ScanDel)}}, {E "[3;2~", {X(ScanDel)}}, {E "[3;3~", {X(ScanAltDel)}},
    {E "[3;5~", {X(ScanCtrlDel)}},
    {E "[5~", {X(ScanPgUp)}}, {E "[5;2~", {X(ScanPgUp)}}, {E "[5;3~", {X(ScanAltPgUp)}},
    {E "[5;5~", {X(ScanCtrlPgUp)}},
    {E "[6~", {X(ScanPgDn)}}, {E "[6;2~", {X(ScanPgDn)}}, {E "[6;3~", {X(ScanAltPgDn)}},
    {E "[6;5~", {X(ScanCtrlPgDn)}},
    // ---- F1-F4: SS3 P-S, CSI 1;m P-S, old xterm SS3 m P, VT220 CSI 11-14 ~
    {E "OP", {X(ScanF1)}}, {E "[1;2P", {X(ScanShiftF1)}}, {E "[1;3P", {X(ScanAltF1)}},
    {E "[1;5P", {X(ScanCtrlF1)}},
    {E "OQ", {X(ScanFn(2))}}, {E "[1;2Q", {X(ScanShiftFn(2))}}, {E "[1;3Q", {X(ScanAltFn(2))}},
    {E "[1;5Q", {X(ScanCtrlFn(2))}},
    {E "OR", {X(ScanFn(3))}}, {E "[1;2R", {X(ScanShiftFn(3))}}, {E "[1;3R", {X(ScanAltFn(3))}},
    {E "[1;5R", {X(ScanCtrlFn(3))}},
    {E "OS", {X(ScanFn(4))}}, {E "[1;2S", {X(ScanShiftFn(4))}}, {E "[1;3S", {X(ScanAltFn(4))}},
    {E "[1;5S", {X(ScanCtrlFn(4))}},
    {E "O2P", {X(ScanShiftF1)}}, {E "O5S", {X(ScanCtrlFn(4))}}, {E "O5A", {X(ScanCtrlUp)}},
    {E "[11~", {X(ScanF1)}}, {E "[12~", {X(ScanFn(2))}}, {E "[13~", {X(ScanFn(3))}},
    {E "[14~", {X(ScanFn(4))}},
    {E "[11;2~", {X(ScanShiftF1)}}, {E "[14;5~", {X(ScanCtrlFn(4))}},
    // ---- F5-F12: CSI n ~ with modifiers
    {E "[15~", {X(ScanFn(5))}}, {E "[15;2~", {X(ScanShiftFn(5))}}, {E "[15;3~", {X(ScanAltFn(5))}},
    {E "[15;5~", {X(ScanCtrlFn(5))}},
    {E "[17~", {X(ScanFn(6))}}, {E "[17;2~", {X(ScanShiftFn(6))}}, {E "[17;3~", {X(ScanAltFn(6))}},
    {E "[17;5~", {X(ScanCtrlFn(6))}},
    {E "[18~", {X(ScanFn(7))}}, {E "[18;2~", {X(ScanShiftFn(7))}}, {E "[18;3~", {X(ScanAltFn(7))}},
    {E "[18;5~", {X(ScanCtrlFn(7))}},
    {E "[19~", {X(ScanFn(8))}}, {E "[19;2~", {X(ScanShiftFn(8))}}, {E "[19;3~", {X(ScanAltFn(8))}},
    {E "[19;5~", {X(ScanCtrlFn(8))}},
    {E "[20~", {X(ScanFn(9))}}, {E "[20;2~", {X(ScanShiftFn(9))}}, {E "[20;3~", {X(ScanAltFn(9))}},
    {E "[20;5~", {X(ScanCtrlFn(9))}},
    {E "[21~", {X(ScanF10)}}, {E "[21;2~", {X(ScanShiftF10)}}, {E "[21;3~", {X(ScanAltF10)}},
    {E "[21;5~", {X(ScanCtrlF10)}},
    {E "[23~", {X(ScanF11)}}, {E "[23;2~", {X(ScanShiftF11)}}, {E "[23;3~", {X(ScanAltF11)}},
    {E "[23;5~", {X(ScanCtrlF11)}},
    {E "[24~", {X(ScanF12)}}, {E "[24;2~", {X(ScanShiftF12)}}, {E "[24;3~", {X(ScanAltF12)}},
    {E "[24;5~", {X(ScanCtrlF12)}},
    // VT220 F13-F20 (Shift+F3-F10 on rxvt and the Linux console)
    {E "[25~", {X(ScanShiftFn(3))}}, {E "[26~", {X(ScanShiftFn(4))}},
    {E "[28~", {X(ScanShiftFn(5))}}, {E "[29~", {X(ScanShiftFn(6))}},
    {E "[31~", {X(ScanShiftFn(7))}}, {E "[32~", {X(ScanShiftFn(8))}},
    {E "[33~", {X(ScanShiftFn(9))}}, {E "[34~", {X(ScanShiftF10)}},
    // ---- rxvt: Home/End 7~/8~, $ Shift, ^ Ctrl, @ Ctrl+Shift, a-d arrows
    {E "[7~", {X(ScanHome)}, false, true}, {E "[8~", {X(ScanEnd)}, false, true},
    {E "[7$", {X(ScanHome)}, false, true}, {E "[7^", {X(ScanCtrlHome)}, false, true},
    {E "[8$", {X(ScanEnd)}, false, true}, {E "[8^", {X(ScanCtrlEnd)}, false, true},
    {E "[2$", {X(ScanIns)}, false, true}, {E "[2^", {X(ScanCtrlIns)}, false, true},
    {E "[3$", {X(ScanDel)}, false, true}, {E "[3^", {X(ScanCtrlDel)}, false, true},
    {E "[5$", {X(ScanPgUp)}, false, true}, {E "[5^", {X(ScanCtrlPgUp)}, false, true},
    {E "[6$", {X(ScanPgDn)}, false, true}, {E "[6^", {X(ScanCtrlPgDn)}, false, true},
    {E "[3@", {X(ScanCtrlDel)}, false, true},
    {E "[a", {X(ScanUp)}, false, true}, {E "[b", {X(ScanDown)}, false, true},
    {E "[c", {X(ScanRight)}, false, true}, {E "[d", {X(ScanLeft)}, false, true},
    {E "Oa", {X(ScanCtrlUp)}, false, true}, {E "Ob", {X(ScanCtrlDown)}, false, true},
    {E "Oc", {X(ScanCtrlRight)}, false, true}, {E "Od", {X(ScanCtrlLeft)}, false, true},
    // rxvt F keys: 23~/24~ are Shift+F1/F2, 25~.. Shift+F3.., ^ Ctrl, $ Shift
    {E "[11~", {X(ScanF1)}, false, true}, {E "[21~", {X(ScanF10)}, false, true},
    {E "[23~", {X(ScanShiftF1)}, false, true}, {E "[24~", {X(ScanShiftFn(2))}, false, true},
    {E "[25~", {X(ScanShiftFn(3))}, false, true}, {E "[34~", {X(ScanShiftF10)}, false, true},
    {E "[11^", {X(ScanCtrlF1)}, false, true}, {E "[12^", {X(ScanCtrlFn(2))}, false, true},
    {E "[15^", {X(ScanCtrlFn(5))}, false, true}, {E "[21^", {X(ScanCtrlF10)}, false, true},
    {E "[23^", {X(ScanCtrlF11)}, false, true}, {E "[24^", {X(ScanCtrlF12)}, false, true},
    {E "[23$", {X(ScanShiftF11)}, false, true}, {E "[24$", {X(ScanShiftF12)}, false, true},
    {E "[25^", {X(ScanCtrlFn(3))}, false, true}, {E "[23@", {X(ScanCtrlF11)}, false, true},
    // rxvt Alt: ESC before the key's sequence
    {E E "[7~", {X(ScanAltHome)}, false, true}, {E E "[11~", {X(ScanAltF1)}, false, true},
    {E E "[23~", {X(ScanAltF1)}, false, true}, {E E "Oa", {X(ScanAltUp)}, false, true},
    {E E "[c", {X(ScanAltRight)}, false, true},
    // ---- Ctrl+Left and Ctrl+Right: xterm's and tmux's CSI 1;5 D (above),
    // xterm's older SS3 5 D and its private CSI > 1;5 D, rxvt's (and old
    // tmux's) SS3 d. Ctrl+Shift gives the Ctrl code, Ctrl+Alt the Alt code.
    {E "O5D", {X(ScanCtrlLeft)}}, {E "O5C", {X(ScanCtrlRight)}},
    {E "[>1;5D", {X(ScanCtrlLeft)}}, {E "[>1;5C", {X(ScanCtrlRight)}},
    {E "[>1;3D", {X(ScanAltLeft)}},
    {E "[1;6D", {X(ScanCtrlLeft)}}, {E "[1;6C", {X(ScanCtrlRight)}},
    {E "Od", {X(ScanCtrlLeft)}}, {E "Oc", {X(ScanCtrlRight)}},
    {E "[1;7D", {X(ScanAltLeft)}}, {E E "Od", {X(ScanAltLeft)}},
    {E E "Oc", {X(ScanAltRight)}, false, true},
    {E "[>1;5P", {}}, {E "[>1;1D", {}}, {E "[>5D", {}}, {E "[>1;5d", {}},
    // ---- Linux console: F1-F5 as CSI [ A-E, keypad 5 CSI G
    {E "[[A", {X(ScanF1)}}, {E "[[B", {X(ScanFn(2))}}, {E "[[C", {X(ScanFn(3))}},
    {E "[[D", {X(ScanFn(4))}}, {E "[[E", {X(ScanFn(5))}}, {E "[G", {X(ScanCenter)}},
    {E "[[Z", {}}, {E "[[" "\x01", {C(1)}},
    // ---- tmux / screen: the same keys as xterm
    {E "[1~" E "[4~" E "OH" E "OF", {X(ScanHome), X(ScanEnd), X(ScanHome), X(ScanEnd)}},
    // ---- Alt with a key sequence: ESC before it
    {E E "[A", {X(ScanAltUp)}}, {E E "OA", {X(ScanAltUp)}}, {E E "[B", {X(ScanAltDown)}},
    {E E "[D", {X(ScanAltLeft)}}, {E E "[C", {X(ScanAltRight)}}, {E E "[H", {X(ScanAltHome)}},
    {E E "[F", {X(ScanAltEnd)}}, {E E "[5~", {X(ScanAltPgUp)}}, {E E "[6~", {X(ScanAltPgDn)}},
    {E E "[2~", {X(ScanAltIns)}}, {E E "[3~", {X(ScanAltDel)}}, {E E "OP", {X(ScanAltF1)}},
    {E E "[15~", {X(ScanAltFn(5))}}, {E E "[24~", {X(ScanAltF12)}}, {E E "[1;5A", {X(ScanAltUp)}},
    {E E "[[A", {X(ScanAltF1)}},
    // ---- Shift+Tab
    {E "[Z", {X(ScanShiftTab)}}, {E E "[Z", {X(ScanAltTab)}},
    // ---- Alt with a typing key
    {E "x", {X(ScanAltX)}}, {E "X", {X(ScanAltX)}}, {E "q", {X(ScanAltQ)}}, {E "a", {X(ScanAltA)}},
    {E "z", {X(ScanAltZ)}}, {E "m", {X(0x32)}}, {E "p", {X(0x19)}}, {E "P", {X(0x19)}},
    {E "1", {X(ScanAlt1)}}, {E "9", {X(0x80)}}, {E "0", {X(ScanAlt0)}}, {E "-", {X(ScanAltMinus)}},
    {E "=", {X(ScanAltEquals)}}, {E "!", {X(ScanAlt1)}}, {E "+", {X(ScanAltEquals)}},
    {E "]", {X(0x1B)}},
    {E "\x7f", {X(ScanAltBackspace)}}, {E "\r", {X(ScanAltEnter)}}, {E "\t", {X(ScanAltTab)}},
    {E "\x18", {X(ScanAltX)}},  // Ctrl+Alt+X
    {E " ", {C(' ')}},      // Alt+Space is the space
    {E "\xc3\xa9", {C(0x82)}},  // Alt with é: the character
    // ---- control characters
    {std::string("\0", 1), {X(ScanCtrl2)}}, {"\x01", {C(1)}}, {"\x1a", {C(26)}},
    {"\x03", {C(3)}}, {"\x7f", {C(8)}}, {"\x08", {C(8)}}, {"\r", {C(13)}},
    {"\n", {C(10)}}, {"\t", {C(9)}}, {"\x1c", {C(28)}},
    // ---- Esc: alone only after the timeout; ESC ESC
    {E, {C(27)}, true},
    {E E, {C(27), C(27)}, true},
    {E E E, {C(27), C(27), C(27)}, true},
    {"x" E, {C('x'), C(27)}, true},
    {E E "x", {C(27), X(ScanAltX)}},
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
    // urxvt's motion before the first press: no button, modifier bits
    {E "[<31;7;8M", {Move(6, 7)}}, {E "[<3;7;8M", {Move(6, 7)}}, {E "[<35;7;8M", {Move(6, 7)}},
    // the wheel (with Shift, Meta, Ctrl) as the Up and Down keys; its sideways turns give nothing
    {E "[<64;5;5M", {X(ScanUp)}}, {E "[<65;5;5M", {X(ScanDown)}},
    {E "[<68;5;5M", {X(ScanUp)}}, {E "[<73;5;5M", {X(ScanDown)}}, {E "[<80;5;5M", {X(ScanUp)}},
    {E "[<66;5;5M", {}}, {E "[<67;5;5M", {}}, {E "[<128;5;5M", {}},
    {E "[<65;5;5M" E "[<65;5;5M", {X(ScanDown), X(ScanDown)}},
    {E "[<0;0;5M", {}}, {E "[<0;5M", {}},
    {E "[<0;200;100M", {Press(0, 199, 99)}},
    // ---- X10 reports: button+32, column+32, row+32; button 3 releases
    {E "[M" " " "!" "!" E "[M" "#" "!" "!", {Press(0, 0, 0), Release(0, 0, 0)}},
    {E "[M" "\x22" "*" "%" E "[M" "#" "*" "%", {Press(2, 9, 4), Release(2, 9, 4)}},
    {E "[M" "@" "+" "&", {Move(10, 5)}},
    {E "[M" "C" "+" "&", {Move(10, 5)}},
    {E "[M" " " "\xff" "\xff" E "[M" "#" "\xff" "\xff", {Press(0, 222, 222), Release(0, 222, 222)}},
    {E "[M" "`" "!" "!", {X(ScanUp)}}, {E "[M" "a" "!" "!", {X(ScanDown)}},  // wheel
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
      {kCtrl, E "[D", {X(ScanCtrlLeft)}},           {kCtrl, E "[C", {X(ScanCtrlRight)}},
      {kCtrl, E "[A", {X(ScanCtrlUp)}},           {kCtrl, E "[B", {X(ScanCtrlDown)}},
      {kCtrl, E "[1~", {X(ScanCtrlHome)}},          {kCtrl, E "[4~", {X(ScanCtrlEnd)}},
      {kCtrl, E "[5~", {X(ScanCtrlPgUp)}},          {kCtrl, E "[6~", {X(ScanCtrlPgDn)}},
      {kCtrl, E "[2~", {X(ScanCtrlIns)}},          {kCtrl, E "[3~", {X(ScanCtrlDel)}},
      {kCtrl, E "[G", {X(ScanCtrlCenter)}},           {kCtrl | kShift, E "[D", {X(ScanCtrlLeft)}},
      {kAlt, E "[D", {X(ScanAltLeft)}},            {kShift, E "[D", {X(ScanLeft)}},
      {0, E "[D", {X(ScanLeft)}},               {0, E "[C", {X(ScanRight)}},
      {kCtrl, E "[D" E "[C", {X(ScanCtrlLeft), X(ScanCtrlRight)}},
      // The F keys (whose sequences differ with Shift and Ctrl there), the
      // typed characters and a sequence with its own modifier: as they came.
      {kCtrl, E "[[A", {X(ScanF1)}},          {kCtrl, E "[15~", {X(ScanFn(5))}},
      {kShift, E "[25~", {X(ScanShiftFn(3))}},        {kCtrl, "a", {C('a')}},
      {kCtrl, "\x01", {C(1)}},              {kShift, E "[1;5D", {X(ScanCtrlLeft)}},
      {kCtrl, E "Od", {X(ScanCtrlLeft)}},           {kCtrl, E "[1;2C", {X(ScanRight)}},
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
  EXPECT_EQ(EventsText(out), EventsText({X(ScanLeft)}));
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
      {E "[A" "a", {X(ScanUp), C('a')}},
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
      {VTERM_KEY_UP, ScanUp, ScanUp, ScanCtrlUp, ScanAltUp},
      {VTERM_KEY_DOWN, ScanDown, ScanDown, ScanCtrlDown, ScanAltDown},
      {VTERM_KEY_LEFT, ScanLeft, ScanLeft, ScanCtrlLeft, ScanAltLeft},
      {VTERM_KEY_RIGHT, ScanRight, ScanRight, ScanCtrlRight, ScanAltRight},
      {VTERM_KEY_HOME, ScanHome, ScanHome, ScanCtrlHome, ScanAltHome},
      {VTERM_KEY_END, ScanEnd, ScanEnd, ScanCtrlEnd, ScanAltEnd},
      {VTERM_KEY_PAGEUP, ScanPgUp, ScanPgUp, ScanCtrlPgUp, ScanAltPgUp},
      {VTERM_KEY_PAGEDOWN, ScanPgDn, ScanPgDn, ScanCtrlPgDn, ScanAltPgDn},
      {VTERM_KEY_INS, ScanIns, ScanIns, ScanCtrlIns, ScanAltIns},
      {VTERM_KEY_DEL, ScanDel, ScanDel, ScanCtrlDel, ScanAltDel},
      {VTermKey(VTERM_KEY_FUNCTION_0 + 1), ScanF1, ScanShiftF1, ScanCtrlF1, ScanAltF1},
      {VTermKey(VTERM_KEY_FUNCTION_0 + 2), ScanFn(2), ScanShiftFn(2), ScanCtrlFn(2), ScanAltFn(2)},
      {VTermKey(VTERM_KEY_FUNCTION_0 + 3), ScanFn(3), ScanShiftFn(3), ScanCtrlFn(3), ScanAltFn(3)},
      {VTermKey(VTERM_KEY_FUNCTION_0 + 4), ScanFn(4), ScanShiftFn(4), ScanCtrlFn(4), ScanAltFn(4)},
      {VTermKey(VTERM_KEY_FUNCTION_0 + 5), ScanFn(5), ScanShiftFn(5), ScanCtrlFn(5), ScanAltFn(5)},
      {VTermKey(VTERM_KEY_FUNCTION_0 + 6), ScanFn(6), ScanShiftFn(6), ScanCtrlFn(6), ScanAltFn(6)},
      {VTermKey(VTERM_KEY_FUNCTION_0 + 7), ScanFn(7), ScanShiftFn(7), ScanCtrlFn(7), ScanAltFn(7)},
      {VTermKey(VTERM_KEY_FUNCTION_0 + 8), ScanFn(8), ScanShiftFn(8), ScanCtrlFn(8), ScanAltFn(8)},
      {VTermKey(VTERM_KEY_FUNCTION_0 + 9), ScanFn(9), ScanShiftFn(9), ScanCtrlFn(9), ScanAltFn(9)},
      {VTermKey(VTERM_KEY_FUNCTION_0 + 10), ScanF10, ScanShiftF10, ScanCtrlF10, ScanAltF10},
      {VTermKey(VTERM_KEY_FUNCTION_0 + 11), ScanF11, ScanShiftF11, ScanCtrlF11, ScanAltF11},
      {VTermKey(VTERM_KEY_FUNCTION_0 + 12), ScanF12, ScanShiftF12, ScanCtrlF12, ScanAltF12},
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
      {vt.Key(VTERM_KEY_TAB, VTERM_MOD_SHIFT), {X(ScanShiftTab)}},
      {vt.Key(VTERM_KEY_TAB, VTERM_MOD_NONE), {C(9)}},
      {vt.Key(VTERM_KEY_ENTER, VTERM_MOD_NONE), {C(13)}},
      {vt.Key(VTERM_KEY_BACKSPACE, VTERM_MOD_NONE), {C(8)}},
      {vt.Key(VTERM_KEY_ESCAPE, VTERM_MOD_NONE), {C(27)}},
      {vt.Char('x', VTERM_MOD_ALT), {X(ScanAltX)}},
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

// In a window of GNU screen a typed Esc comes glued to the next key (screen
// holds it while the window takes mouse reports): an Esc is then never an
// Alt prefix, and the key after it is what it is alone.
TEST(KeyDecoder, InGnuScreenAnEscIsNeverTheAltPrefixOfTheNextKey) {
  const Case cases[] = {
      {E E "[B", {C(27), X(ScanDown)}},
      {E E, {C(27), C(27)}, true},
      {E "x", {C(27), C('x')}},
      {E "[B", {X(ScanDown)}},
      {E "[1;3B", {X(ScanAltDown)}},  // Alt in the sequence itself stays Alt
      {E "OA", {X(ScanUp)}},
      {E E "[<0;5;5M", {C(27), Press(0, 4, 4)}},
      {E, {C(27)}, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::PrintToString(c.bytes));
    KeyDecoder d;
    d.SetEscNeverAltPrefix(true);
    std::vector<InputEvent> got;
    d.Feed(c.bytes, got);
    if (c.wait) d.Timeout(got);
    EXPECT_EQ(got, c.want);
  }
  EXPECT_TRUE(KeyDecoder::TermIsGnuScreen("screen", "1234.pts-0.host", nullptr));
  EXPECT_TRUE(KeyDecoder::TermIsGnuScreen("screen.xterm-256color", "1.x", ""));
  EXPECT_FALSE(KeyDecoder::TermIsGnuScreen("screen-256color", "1.x", "/tmp/tmux-0/default,1,0"));
  EXPECT_FALSE(KeyDecoder::TermIsGnuScreen("screen", nullptr, nullptr));
  EXPECT_FALSE(KeyDecoder::TermIsGnuScreen("xterm", "1.x", nullptr));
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
