// Terminal input bytes to PC keystrokes and mouse reports.
//
// Everything the terminals send is looked up in the tables below: the
// BIOS scan codes of each extended key, the final bytes of CSI and SS3
// sequences, the numbers of the "CSI n ~" keys, and the Alt scan codes of
// the typing keys. The code around them only splits the byte stream into
// sequences.
#include "platform/keydecode.h"

#include <cstring>

#include "platform/cp437.h"
#include "platform/scancodes.h"
#include "platform/utf8.h"

namespace {

constexpr uint8_t kEsc = 0x1B;

// ---- The extended keys and their BIOS scan codes ---------------------------

// The cursor and editing keys come first, up to kCenter.
enum Key : uint8_t {
  kUp, kDown, kRight, kLeft, kHome, kEnd, kPgUp, kPgDn, kIns, kDel, kCenter,
  kF1, kF2, kF3, kF4, kF5, kF6, kF7, kF8, kF9, kF10, kF11, kF12,
  kBackTab,
  kKeyCount
};

// Modifier bits, as in the xterm parameter (which is 1 + these).
constexpr uint8_t kShift = 1, kAlt = 2, kCtrl = 4, kMeta = 8;
static_assert(KeyDecoder::kHeldShift == kShift && KeyDecoder::kHeldAlt == kAlt &&
              KeyDecoder::kHeldCtrl == kCtrl);

// The scan code a key gives alone, with Shift, with Ctrl and with Alt
// (0: that combination gives nothing). As on the BIOS, Shift does not
// change the scan of the grey cursor keys. Alt wins over Ctrl, Ctrl over
// Shift.
struct BiosScan {
  uint8_t normal, shift, ctrl, alt;
};
constexpr BiosScan kBiosScan[kKeyCount] = {
    /* Up     */ {ScanUp, ScanUp, ScanCtrlUp, ScanAltUp},
    /* Down   */ {ScanDown, ScanDown, ScanCtrlDown, ScanAltDown},
    /* Right  */ {ScanRight, ScanRight, ScanCtrlRight, ScanAltRight},
    /* Left   */ {ScanLeft, ScanLeft, ScanCtrlLeft, ScanAltLeft},
    /* Home   */ {ScanHome, ScanHome, ScanCtrlHome, ScanAltHome},
    /* End    */ {ScanEnd, ScanEnd, ScanCtrlEnd, ScanAltEnd},
    /* PgUp   */ {ScanPgUp, ScanPgUp, ScanCtrlPgUp, ScanAltPgUp},
    /* PgDn   */ {ScanPgDn, ScanPgDn, ScanCtrlPgDn, ScanAltPgDn},
    /* Ins    */ {ScanIns, ScanIns, ScanCtrlIns, ScanAltIns},
    /* Del    */ {ScanDel, ScanDel, ScanCtrlDel, ScanAltDel},
    /* Keypad 5 */ {ScanCenter, ScanCenter, ScanCtrlCenter, 0},
    /* F1     */ {ScanFn(1), ScanShiftFn(1), ScanCtrlFn(1), ScanAltFn(1)},
    /* F2     */ {ScanFn(2), ScanShiftFn(2), ScanCtrlFn(2), ScanAltFn(2)},
    /* F3     */ {ScanFn(3), ScanShiftFn(3), ScanCtrlFn(3), ScanAltFn(3)},
    /* F4     */ {ScanFn(4), ScanShiftFn(4), ScanCtrlFn(4), ScanAltFn(4)},
    /* F5     */ {ScanFn(5), ScanShiftFn(5), ScanCtrlFn(5), ScanAltFn(5)},
    /* F6     */ {ScanFn(6), ScanShiftFn(6), ScanCtrlFn(6), ScanAltFn(6)},
    /* F7     */ {ScanFn(7), ScanShiftFn(7), ScanCtrlFn(7), ScanAltFn(7)},
    /* F8     */ {ScanFn(8), ScanShiftFn(8), ScanCtrlFn(8), ScanAltFn(8)},
    /* F9     */ {ScanFn(9), ScanShiftFn(9), ScanCtrlFn(9), ScanAltFn(9)},
    /* F10    */ {ScanFn(10), ScanShiftFn(10), ScanCtrlFn(10), ScanAltFn(10)},
    /* F11    */ {ScanF11, ScanShiftF11, ScanCtrlF11, ScanAltF11},
    /* F12    */ {ScanF12, ScanShiftF12, ScanCtrlF12, ScanAltF12},
    /* Shift+Tab */ {ScanShiftTab, ScanShiftTab, ScanCtrlTab, ScanAltTab},
};

uint8_t ScanOf(Key key, uint8_t mods) {
  const BiosScan& s = kBiosScan[key];
  if (mods & (kAlt | kMeta)) return s.alt;
  if (mods & kCtrl) return s.ctrl;
  if (mods & kShift) return s.shift;
  return s.normal;
}

// ---- The sequences ----------------------------------------------------------

struct FinalKey {
  char final;
  Key key;
  uint8_t mods;  // what the final byte itself says
};

// CSI <final>, CSI 1;<mod> <final>: xterm, tmux, the Linux console (keypad 5
// is CSI G there), rxvt's Shift+arrows (lower case).
constexpr FinalKey kCsiFinals[] = {
    {'A', kUp, 0},    {'B', kDown, 0},   {'C', kRight, 0},  {'D', kLeft, 0},
    {'H', kHome, 0},  {'F', kEnd, 0},    {'E', kCenter, 0}, {'G', kCenter, 0},
    {'P', kF1, 0},    {'Q', kF2, 0},     {'R', kF3, 0},     {'S', kF4, 0},
    {'Z', kBackTab, 0},
    {'a', kUp, kShift}, {'b', kDown, kShift}, {'c', kRight, kShift}, {'d', kLeft, kShift},
};

// SS3 <final>: cursor keys in application mode, F1-F4, rxvt's Ctrl+arrows.
constexpr FinalKey kSs3Finals[] = {
    {'A', kUp, 0},   {'B', kDown, 0}, {'C', kRight, 0},  {'D', kLeft, 0},
    {'H', kHome, 0}, {'F', kEnd, 0},  {'E', kCenter, 0},
    {'P', kF1, 0},   {'Q', kF2, 0},   {'R', kF3, 0},     {'S', kF4, 0},
    {'a', kUp, kCtrl}, {'b', kDown, kCtrl}, {'c', kRight, kCtrl}, {'d', kLeft, kCtrl},
};

// SS3 <final> of the numeric keypad in application mode: the character.
struct FinalChar {
  char final;
  char ch;
};
constexpr FinalChar kSs3Keypad[] = {
    {'M', 13},  {'X', '='}, {'j', '*'}, {'k', '+'}, {'l', ','}, {'m', '-'},
    {'n', '.'}, {'o', '/'}, {'p', '0'}, {'q', '1'}, {'r', '2'}, {'s', '3'},
    {'t', '4'}, {'u', '5'}, {'v', '6'}, {'w', '7'}, {'x', '8'}, {'y', '9'},
};

// CSI <n> ~ (and rxvt's CSI <n> $ ^ @): VT220, xterm, tmux, rxvt and the
// Linux console. 25-34 are the VT220 F13-F20, which rxvt and the Linux
// console send for Shift+F3 to Shift+F10.
struct NumberKey {
  int number;
  Key key;
  uint8_t mods;
};
constexpr NumberKey kNumberKeys[] = {
    {1, kHome, 0},  {2, kIns, 0},   {3, kDel, 0},   {4, kEnd, 0},
    {5, kPgUp, 0},  {6, kPgDn, 0},  {7, kHome, 0},  {8, kEnd, 0},
    {11, kF1, 0},   {12, kF2, 0},   {13, kF3, 0},   {14, kF4, 0},
    {15, kF5, 0},   {17, kF6, 0},   {18, kF7, 0},   {19, kF8, 0},
    {20, kF9, 0},   {21, kF10, 0},  {23, kF11, 0},  {24, kF12, 0},
    {25, kF3, kShift}, {26, kF4, kShift}, {28, kF5, kShift}, {29, kF6, kShift},
    {31, kF7, kShift}, {32, kF8, kShift}, {33, kF9, kShift}, {34, kF10, kShift},
};
// rxvt: its F11 and F12 are 23 and 24 with '$' or '^'; with '~' they are
// Shift+F1 and Shift+F2.
constexpr NumberKey kRxvtNumberKeys[] = {
    {23, kF1, kShift}, {24, kF2, kShift},
};

// rxvt's modifier suffixes in place of '~'.
struct SuffixMods {
  char final;
  uint8_t mods;
};
constexpr SuffixMods kNumberSuffixes[] = {
    {'~', 0}, {'$', kShift}, {'^', kCtrl}, {'@', kCtrl | kShift},
};

// ---- Alt with a typing key ---------------------------------------------------

// The Alt scan code of each ASCII key, by its unshifted character (the BIOS
// gives the same code with or without Shift).
struct AltKey {
  char ch;
  uint8_t scan;
};
constexpr AltKey kAltScans[] = {
    {'q', 0x10}, {'w', 0x11}, {'e', 0x12}, {'r', 0x13}, {'t', 0x14}, {'y', 0x15},
    {'u', 0x16}, {'i', 0x17}, {'o', 0x18}, {'p', 0x19}, {'[', 0x1A}, {']', 0x1B},
    {'a', 0x1E}, {'s', 0x1F}, {'d', 0x20}, {'f', 0x21}, {'g', 0x22}, {'h', 0x23},
    {'j', 0x24}, {'k', 0x25}, {'l', 0x26}, {';', 0x27}, {'\'', 0x28}, {'`', 0x29},
    {'\\', 0x2B}, {'z', 0x2C}, {'x', 0x2D}, {'c', 0x2E}, {'v', 0x2F}, {'b', 0x30},
    {'n', 0x31}, {'m', 0x32}, {',', 0x33}, {'.', 0x34}, {'/', 0x35},
    {'1', 0x78}, {'2', 0x79}, {'3', 0x7A}, {'4', 0x7B}, {'5', 0x7C}, {'6', 0x7D},
    {'7', 0x7E}, {'8', 0x7F}, {'9', 0x80}, {'0', 0x81}, {'-', 0x82}, {'=', 0x83},
    {8, ScanAltBackspace}, {0x7F, ScanAltBackspace}, {9, ScanAltTab}, {13, ScanAltEnter},
};

// The unshifted key of a shifted character on the US keyboard.
constexpr char kShiftedFrom[] = "!1@2#3$4%5^6&7*8(9)0_-+={[}]:;\"'~`|\\<,>.?/";

uint8_t AltScanOf(uint8_t c) {
  if (c >= 'A' && c <= 'Z') c = c - 'A' + 'a';
  // Ctrl+Alt+letter: the letter's Alt code (but 8, 9 and 13 are the
  // Backspace, Tab and Enter keys).
  if (c >= 1 && c <= 26 && c != 8 && c != 9 && c != 13) c = c - 1 + 'a';
  for (const char* p = kShiftedFrom; p[0] && p[1]; p += 2) {
    if (static_cast<uint8_t>(p[0]) == c) {
      c = static_cast<uint8_t>(p[1]);
      break;
    }
  }
  for (const AltKey& a : kAltScans) {
    if (static_cast<uint8_t>(a.ch) == c) return a.scan;
  }
  return 0;
}

// ---- Splitting off one CSI or SS3 sequence ----------------------------------

constexpr int kMaxParams = 8;
constexpr size_t kMaxSequence = 64;  // longer ones are garbage

// What the bytes of a sequence so far say about the next byte's meaning.
// Scan() keeps it for a whole sequence, and KeyDecoder keeps it (packed in
// cut_) while it drops the rest of an overlong one, so that both end a
// sequence at the same byte.
struct SeqShape {
  bool csi = false;     // CSI; otherwise SS3
  bool prefix = false;  // a private marker after the CSI
  int nparams = 0;      // parameters so far (0, 1, 2 or more)
  bool inter = false;   // intermediate bytes have begun
};

// The kinds of byte in a sequence.
enum class SeqByte {
  Digit,         // of a parameter
  Separator,     // ';' between parameters
  OddParam,      // ':' and the markers '<' to '?' in the middle (CSI only)
  RxvtEnd,       // '$' after one number: rxvt's Shift suffix, a final byte
  Intermediate,  // 20h-2Fh (CSI only), after the parameters
  Final,         // 40h-7Eh
  Foreign,       // anything else: the sequence is broken before it
};

// The one rule of which byte continues a sequence, which ends it and which
// breaks it off, for Scan() and for the dropping of an overlong sequence.
SeqByte ClassOf(const SeqShape& q, uint8_t c) {
  if (!q.inter) {
    if (c >= '0' && c <= '9') return SeqByte::Digit;
    if (c == ';') return SeqByte::Separator;
    if (c >= 0x3A && c <= 0x3F && q.csi) return SeqByte::OddParam;
    // rxvt ends a numbered key with '$' (Shift); elsewhere '$' is an
    // intermediate byte (terminal replies such as CSI 1;2$y).
    if (c == '$' && q.csi && !q.prefix && q.nparams == 1) return SeqByte::RxvtEnd;
  }
  if (c >= 0x20 && c <= 0x2F && q.csi) return SeqByte::Intermediate;
  if (c >= 0x40 && c <= 0x7E) return SeqByte::Final;
  return SeqByte::Foreign;
}

// The shape of a cut-off overlong sequence, packed into KeyDecoder::cut_.
constexpr uint8_t kCutActive = 1, kCutCsi = 2, kCutInter = 4, kCutPrefix = 8, kCutParamShift = 4;

uint8_t PackCut(const SeqShape& q) {
  const int np = q.nparams < 2 ? q.nparams : 2;
  return static_cast<uint8_t>(kCutActive | (q.csi ? kCutCsi : 0) | (q.inter ? kCutInter : 0) |
                              (q.prefix ? kCutPrefix : 0) | (np << kCutParamShift));
}

SeqShape UnpackCut(uint8_t cut) {
  SeqShape q;
  q.csi = cut & kCutCsi;
  q.inter = cut & kCutInter;
  q.prefix = cut & kCutPrefix;
  q.nparams = cut >> kCutParamShift;
  return q;
}

struct Seq {
  enum Status { Incomplete, Complete, Broken, Overlong } status = Incomplete;
  size_t len = 0;  // Complete: its bytes; Broken/Overlong: bytes to drop
  char intro = 0;  // '[' or 'O'
  char prefix = 0; // private marker: '<', '=', '>', '?'
  int params[kMaxParams] = {};
  int nparams = 0;     // 0 when there were no parameter bytes
  bool odd = false;    // parameters this decoder does not read (':' etc.)
  bool inter = false;  // intermediate bytes
  char final = 0;
  // Bytes that follow the final byte: X10 mouse (3), Linux console F1-F5 (1).
  uint8_t extra[3] = {};

  SeqShape Shape() const { return {intro == '[', prefix != 0, nparams, inter}; }
};

// One parameter byte (a digit or ';') into q.
void AddParamByte(Seq& q, uint8_t c) {
  if (q.nparams == 0) q.nparams = 1;
  if (c == ';') {
    ++q.nparams;
    return;
  }
  const int idx = q.nparams - 1;
  if (idx < kMaxParams && q.params[idx] < 100000) q.params[idx] = q.params[idx] * 10 + (c - '0');
}

// The bytes that some sequences take after their final byte, when q ends
// at q.len of s.
void ScanTrailer(std::string_view s, Seq& q) {
  if (q.intro != '[' || q.prefix || q.nparams || q.inter) return;
  if (q.final == 'M') {  // X10 mouse report: button, column, row
    if (s.size() < q.len + 3) {
      q.status = Seq::Incomplete;
      return;
    }
    for (int k = 0; k < 3; ++k) q.extra[k] = static_cast<uint8_t>(s[q.len + k]);
    q.len += 3;
  } else if (q.final == '[') {  // Linux console F1-F5: CSI [ A..E
    if (s.size() < q.len + 1) {
      q.status = Seq::Incomplete;
      return;
    }
    const uint8_t e = static_cast<uint8_t>(s[q.len]);
    if (e >= 0x40 && e <= 0x7E) {
      q.extra[0] = e;
      q.len += 1;
    }
  }
}

// q ends with the final byte at i of s.
void EndAt(std::string_view s, size_t i, Seq& q) {
  q.final = s[i];
  q.len = i + 1;
  q.status = Seq::Complete;
  // As long as one that arrives in pieces is cut off (Overlong below):
  // garbage, whatever its final byte says, and ending there as the cut-off
  // one does (no bytes taken after the final byte).
  if (i > kMaxSequence) {
    q.odd = true;
    return;
  }
  ScanTrailer(s, q);
}

// s starts with ESC and '[' or 'O'.
Seq Scan(std::string_view s) {
  Seq q;
  q.intro = s[1];
  size_t i = 2;
  if (q.intro == '[' && i < s.size() && (s[i] == '<' || s[i] == '=' || s[i] == '>' || s[i] == '?')) {
    q.prefix = s[i++];
  }
  for (; i < s.size(); ++i) {
    const uint8_t c = static_cast<uint8_t>(s[i]);
    switch (ClassOf(q.Shape(), c)) {
      case SeqByte::Digit:
      case SeqByte::Separator:
        AddParamByte(q, c);
        break;
      case SeqByte::OddParam:
        q.odd = true;  // sub-parameters, markers in the middle
        break;
      case SeqByte::Intermediate:
        q.inter = true;
        break;
      case SeqByte::RxvtEnd:
      case SeqByte::Final:
        if (q.nparams > kMaxParams) q.odd = true;
        EndAt(s, i, q);
        return q;
      case SeqByte::Foreign:
        q.status = Seq::Broken;
        q.len = i;
        return q;
    }
  }
  if (q.nparams > kMaxParams) q.odd = true;
  if (i > kMaxSequence) {
    q.status = Seq::Overlong;
    q.len = i;
  }
  return q;  // Incomplete unless too long
}

// ---- What a complete sequence means ----------------------------------------

struct KeyHit {
  enum Kind { None, Ext, Char } kind = None;
  Key key = kUp;
  uint8_t mods = 0;
  uint8_t ch = 0;
};

uint8_t ModsOfParam(int p) { return p >= 2 ? static_cast<uint8_t>((p - 1) & 0x0F) : 0; }

template <typename T, size_t N>
const T* FindFinal(const T (&table)[N], char final) {
  for (const T& e : table) {
    if (e.final == final) return &e;
  }
  return nullptr;
}

// xterm with modifyCursorKeys 3 marks a modified cursor key as private:
// CSI > 1;m A.
KeyHit PrivateCursorKeyOf(const Seq& q) {
  KeyHit hit;
  if (q.prefix != '>' || q.intro != '[' || q.nparams != 2 || q.params[0] != 1 || q.params[1] < 2) return hit;
  const FinalKey* f = FindFinal(kCsiFinals, q.final);
  if (!f || f->mods || f->key > kCenter) return hit;
  hit.kind = KeyHit::Ext;
  hit.key = f->key;
  hit.mods = ModsOfParam(q.params[1]);
  return hit;
}

KeyHit KeyOf(const Seq& q, bool rxvt) {
  KeyHit hit;
  if (q.status != Seq::Complete || q.odd || q.inter) return hit;
  if (q.prefix) return PrivateCursorKeyOf(q);
  if (q.intro == 'O') {
    uint8_t mods = 0;
    if (q.nparams == 1) {
      mods = ModsOfParam(q.params[0]);  // old xterm: SS3 2 P
    } else if (q.nparams == 2 && q.params[0] == 1) {
      mods = ModsOfParam(q.params[1]);
    } else if (q.nparams != 0) {
      return hit;
    }
    if (const FinalKey* f = FindFinal(kSs3Finals, q.final)) {
      hit.kind = KeyHit::Ext;
      hit.key = f->key;
      hit.mods = f->mods | mods;
    } else if (const FinalChar* k = FindFinal(kSs3Keypad, q.final)) {
      hit.kind = KeyHit::Char;
      hit.ch = static_cast<uint8_t>(k->ch);
      hit.mods = mods;
    }
    return hit;
  }
  // CSI
  if (q.final == '[') {  // Linux console F1-F5
    if (q.nparams == 0 && q.extra[0] >= 'A' && q.extra[0] <= 'E') {
      hit.kind = KeyHit::Ext;
      hit.key = static_cast<Key>(kF1 + (q.extra[0] - 'A'));
    }
    return hit;
  }
  if (const SuffixMods* suffix = FindFinal(kNumberSuffixes, q.final)) {
    if (q.nparams < 1 || q.nparams > 2) return hit;
    uint8_t mods = suffix->mods;
    if (q.nparams == 2) mods |= ModsOfParam(q.params[1]);
    const NumberKey* found = nullptr;
    if (rxvt && q.final == '~') {
      for (const NumberKey& k : kRxvtNumberKeys) {
        if (k.number == q.params[0]) found = &k;
      }
    }
    if (!found) {
      for (const NumberKey& k : kNumberKeys) {
        if (k.number == q.params[0]) found = &k;
      }
    }
    if (!found) return hit;
    hit.kind = KeyHit::Ext;
    hit.key = found->key;
    hit.mods = found->mods | mods;
    return hit;
  }
  const FinalKey* f = FindFinal(kCsiFinals, q.final);
  if (!f) return hit;
  uint8_t mods = 0;
  if (q.nparams == 0) {
    // plain
  } else if (q.nparams == 1 && q.params[0] == 1) {
    // CSI 1 A: the same key
  } else if (q.nparams == 2 && q.params[0] == 1 && q.params[1] >= 2) {
    // CSI 1;m A. "CSI 1;1 R" is a cursor position report, never a key.
    mods = ModsOfParam(q.params[1]);
  } else {
    return hit;  // a cursor position report (CSI row;col R) or unknown
  }
  if (f->mods && q.nparams) return hit;  // rxvt's CSI a..d take none
  hit.kind = KeyHit::Ext;
  hit.key = f->key;
  hit.mods = f->mods | mods;
  return hit;
}

// The modifier keys held now, for a cursor or editing key whose sequence
// tells none (see KeyDecoder::SetHeldModifiers).
uint8_t HeldFor(const KeyHit& hit, KeyDecoder::HeldModifiers read) {
  if (!read || hit.kind != KeyHit::Ext || hit.mods || hit.key > kCenter) return 0;
  return read() & (kShift | kAlt | kCtrl);
}

void EmitKey(const KeyHit& hit, uint8_t extra_mods, std::vector<InputEvent>& out) {
  uint8_t mods = hit.mods | extra_mods;
  if (hit.kind == KeyHit::Ext) {
    uint8_t scan = ScanOf(hit.key, mods);
    if (scan) out.push_back(InputEvent::Ext(scan));
  } else if (hit.kind == KeyHit::Char) {
    uint8_t scan = (mods & (kAlt | kMeta)) ? AltScanOf(hit.ch) : 0;
    out.push_back(scan ? InputEvent::Ext(scan) : InputEvent::Char(hit.ch));
  }
}

bool IsMouse(const Seq& q) {
  if (q.status != Seq::Complete || q.intro != '[') return false;
  if (q.prefix == '<') return q.final == 'M' || q.final == 'm';
  return q.prefix == 0 && q.nparams == 0 && !q.inter && q.final == 'M';
}

// b: the report's button byte (bits 0-1 button, 4 Shift, 8 Meta, 16 Ctrl,
// 32 motion, 64 wheel, 128 more buttons); x, y 1-based. The wheel turns
// the way the Up and Down keys move (its left and right give nothing).
void Mouse(const Seq& q, int& last_button, std::vector<InputEvent>& out) {
  int b, x, y;
  bool release;
  if (q.prefix == '<') {
    if (q.nparams != 3 || q.odd || q.inter) return;
    b = q.params[0];
    x = q.params[1];
    y = q.params[2];
    release = q.final == 'm';
  } else {
    b = q.extra[0] - 32;
    x = q.extra[1] - 32;
    y = q.extra[2] - 32;
    release = (b & 3) == 3 && !(b & 32);
  }
  if (b < 0 || x < 1 || y < 1) return;
  if (b & 128) return;  // the extra buttons
  if (b & 64) {         // the wheel, with or without modifiers: Up and Down
    if ((b & 3) <= 1) out.push_back(InputEvent::Ext((b & 3) == 0 ? ScanUp : ScanDown));
    return;
  }
  MouseEvent m;
  m.col = x - 1;
  m.row = y - 1;
  // SGR's "no button" without the motion bit (urxvt's motion before the
  // first press) is motion too.
  if ((b & 32) || (q.prefix == '<' && (b & 3) == 3)) {
    m.kind = MouseEvent::Motion;
  } else if (release) {
    int button = q.prefix == '<' ? (b & 3) : last_button;
    if (button < 0 || button > 2) return;
    m.kind = MouseEvent::Release;
    m.button = static_cast<uint8_t>(button);
    last_button = -1;
  } else {
    if ((b & 3) == 3) return;
    m.kind = MouseEvent::Press;
    m.button = static_cast<uint8_t>(b & 3);
    last_button = b & 3;
  }
  out.push_back(InputEvent::MouseEv(m));
}

}  // namespace

bool KeyDecoder::TermIsRxvt(const char* term) {
  // rxvt, urxvt (rxvt-unicode), mrxvt, and Eterm, which is built on rxvt.
  return term && (std::strncmp(term, "rxvt", 4) == 0 || std::strncmp(term, "Eterm", 5) == 0);
}

// GNU screen names itself in STY in the shells of its windows; tmux's
// windows say TERM=screen too, but tmux sends a lone Esc in time.
bool KeyDecoder::TermIsGnuScreen(const char* term, const char* sty, const char* tmux) {
  return term && std::strncmp(term, "screen", 6) == 0 && sty && *sty && !(tmux && *tmux);
}

size_t KeyDecoder::DecodeOne(std::string_view s, bool final, std::vector<InputEvent>& out) {
  if (cut_ && DropCutByte(static_cast<uint8_t>(s[0]))) return 1;
  if (static_cast<uint8_t>(s[0]) == kEsc) return DecodeEscape(s, final, out);
  return DecodeTyped(s, final, out);
}

// The rest of an overlong sequence is dropped as it comes, ending where
// Scan() would end it: true when c was part of it.
bool KeyDecoder::DropCutByte(uint8_t c) {
  SeqShape q = UnpackCut(cut_);
  switch (ClassOf(q, c)) {
    case SeqByte::Digit:
      if (q.nparams == 0) q.nparams = 1;
      break;
    case SeqByte::Separator:
      q.nparams = 2;
      break;
    case SeqByte::OddParam:
      break;
    case SeqByte::Intermediate:
      q.inter = true;
      break;
    case SeqByte::RxvtEnd:
    case SeqByte::Final:
      cut_ = 0;
      return true;
    case SeqByte::Foreign:
      cut_ = 0;  // it ends the sequence and is decoded as itself
      return false;
  }
  cut_ = PackCut(q);
  return true;
}

// s starts with ESC.
size_t KeyDecoder::DecodeEscape(std::string_view s, bool final, std::vector<InputEvent>& out) {
  if (s.size() == 1) {
    if (!final) return 0;
    out.push_back(InputEvent::Char(27));
    return 1;
  }
  const uint8_t c1 = static_cast<uint8_t>(s[1]);
  if (c1 == '[' || c1 == 'O') return DecodeSequence(s, final, out);
  if (esc_never_alt_) {
    out.push_back(InputEvent::Char(27));
    return 1;
  }
  if (c1 == kEsc) return DecodeAltSequence(s, final, out);
  // Alt with a typing key: its Alt scan. A key without one (the space, a
  // character beyond ASCII) comes as itself.
  if (uint8_t scan = c1 < 0x80 ? AltScanOf(c1) : 0) {
    out.push_back(InputEvent::Ext(scan));
    return 2;
  }
  size_t n = DecodeOne(s.substr(1), final, out);
  return n ? 1 + n : 0;
}

// s starts with ESC and '[' or 'O': a key, a mouse report, or a sequence
// that gives nothing.
size_t KeyDecoder::DecodeSequence(std::string_view s, bool final, std::vector<InputEvent>& out) {
  const uint8_t c1 = static_cast<uint8_t>(s[1]);
  const Seq q = Scan(s);
  switch (q.status) {
    case Seq::Incomplete:
      if (!final) return 0;
      if (s.size() == 2) {  // ESC [ or ESC O typed: Alt+[ / Alt+O
        EmitKey({KeyHit::Char, kUp, 0, c1}, kAlt, out);
        return 2;
      }
      return s.size();  // a cut-off sequence: dropped
    case Seq::Overlong:
      cut_ = PackCut(q.Shape());
      return q.len;
    case Seq::Broken:
      if (q.len == 2) {
        EmitKey({KeyHit::Char, kUp, 0, c1}, kAlt, out);
        return 2;
      }
      return q.len;
    case Seq::Complete:
      if (IsMouse(q)) {
        Mouse(q, last_button_, out);
      } else {
        const KeyHit hit = KeyOf(q, rxvt_);
        EmitKey(hit, HeldFor(hit, held_), out);  // unknown ones give nothing
      }
      return q.len;
  }
  return q.len;
}

// s starts with ESC ESC: Alt with a key sequence, or Esc and then what
// follows.
size_t KeyDecoder::DecodeAltSequence(std::string_view s, bool final, std::vector<InputEvent>& out) {
  if (s.size() == 2) {
    if (!final) return 0;
    out.push_back(InputEvent::Char(27));
    return 1;
  }
  const uint8_t c2 = static_cast<uint8_t>(s[2]);
  if (c2 == '[' || c2 == 'O') {
    const Seq q = Scan(s.substr(1));
    if (q.status == Seq::Incomplete && !final) return 0;
    if (q.status == Seq::Complete && !IsMouse(q)) {
      const KeyHit hit = KeyOf(q, rxvt_);
      if (hit.kind != KeyHit::None) {
        EmitKey(hit, kAlt | HeldFor(hit, held_), out);
        return 1 + q.len;
      }
    }
  }
  out.push_back(InputEvent::Char(27));
  return 1;
}

// s starts with a byte other than ESC: a control character, an ASCII
// character, or a character in UTF-8 (or Latin-1).
size_t KeyDecoder::DecodeTyped(std::string_view s, bool final, std::vector<InputEvent>& out) const {
  const uint8_t c = static_cast<uint8_t>(s[0]);
  if (c == 0) {  // Ctrl+2, Ctrl+Space
    out.push_back(InputEvent::Ext(ScanCtrl2));
    return 1;
  }
  if (c == 0x7F) {  // the Backspace key
    out.push_back(InputEvent::Char(8));
    return 1;
  }
  if (c < 0x80) {  // control characters (CR 13, LF 10, Tab 9...) and ASCII
    out.push_back(InputEvent::Char(c));
    return 1;
  }
  uint8_t b;
  if (!utf8_) {
    // Latin-1; the C1 controls 80h-9Fh are not characters.
    if (c >= 0xA0 && UnicodeToCp437(c, b)) out.push_back(InputEvent::Char(b));
    return 1;
  }
  long cp;
  size_t n = Utf8At(s, final, cp);
  if (n == 0) return 0;
  if (cp >= 0 && UnicodeToCp437(static_cast<char32_t>(cp), b)) out.push_back(InputEvent::Char(b));
  return n;
}

void KeyDecoder::Feed(std::string_view bytes, std::vector<InputEvent>& out) {
  buf_.append(bytes);
  size_t pos = 0;
  while (pos < buf_.size()) {
    size_t n = DecodeOne(std::string_view(buf_).substr(pos), false, out);
    if (n == 0) break;
    pos += n;
  }
  buf_.erase(0, pos);
}

void KeyDecoder::Timeout(std::vector<InputEvent>& out) {
  size_t pos = 0;
  while (pos < buf_.size()) pos += DecodeOne(std::string_view(buf_).substr(pos), true, out);
  buf_.clear();
}

std::string KeyDecoder::TakePending() {
  std::string pending;
  pending.swap(buf_);
  return pending;
}

bool KeyDecoder::IsMouseReport(std::string_view s) {
  if (s.size() < 3 || static_cast<uint8_t>(s[0]) != kEsc || s[1] != '[') return false;
  const Seq q = Scan(s);
  return IsMouse(q) && q.len == s.size();
}
