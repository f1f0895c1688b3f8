// Code page 437 <-> Unicode, UTF-8 and the ASCII fallback.
#include "platform/cp437.h"

#include "platform/utf8.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <cstdlib>
#include <utility>
#include <vector>

// 0x00 and 0xFF are shown as plain blanks: a space is safe on every
// terminal. A typed no-break space still maps back to 0xFF (see the
// aliases below).
const char32_t kCp437ToUnicode[256] = {
    // 0x00
    0x0020, 0x263A, 0x263B, 0x2665, 0x2666, 0x2663, 0x2660, 0x2022,
    0x25D8, 0x25CB, 0x25D9, 0x2642, 0x2640, 0x266A, 0x266B, 0x263C,
    // 0x10
    0x25BA, 0x25C4, 0x2195, 0x203C, 0x00B6, 0x00A7, 0x25AC, 0x21A8,
    0x2191, 0x2193, 0x2192, 0x2190, 0x221F, 0x2194, 0x25B2, 0x25BC,
    // 0x20
    0x0020, 0x0021, 0x0022, 0x0023, 0x0024, 0x0025, 0x0026, 0x0027,
    0x0028, 0x0029, 0x002A, 0x002B, 0x002C, 0x002D, 0x002E, 0x002F,
    // 0x30
    0x0030, 0x0031, 0x0032, 0x0033, 0x0034, 0x0035, 0x0036, 0x0037,
    0x0038, 0x0039, 0x003A, 0x003B, 0x003C, 0x003D, 0x003E, 0x003F,
    // 0x40
    0x0040, 0x0041, 0x0042, 0x0043, 0x0044, 0x0045, 0x0046, 0x0047,
    0x0048, 0x0049, 0x004A, 0x004B, 0x004C, 0x004D, 0x004E, 0x004F,
    // 0x50
    0x0050, 0x0051, 0x0052, 0x0053, 0x0054, 0x0055, 0x0056, 0x0057,
    0x0058, 0x0059, 0x005A, 0x005B, 0x005C, 0x005D, 0x005E, 0x005F,
    // 0x60
    0x0060, 0x0061, 0x0062, 0x0063, 0x0064, 0x0065, 0x0066, 0x0067,
    0x0068, 0x0069, 0x006A, 0x006B, 0x006C, 0x006D, 0x006E, 0x006F,
    // 0x70
    0x0070, 0x0071, 0x0072, 0x0073, 0x0074, 0x0075, 0x0076, 0x0077,
    0x0078, 0x0079, 0x007A, 0x007B, 0x007C, 0x007D, 0x007E, 0x2302,
    // 0x80
    0x00C7, 0x00FC, 0x00E9, 0x00E2, 0x00E4, 0x00E0, 0x00E5, 0x00E7,
    0x00EA, 0x00EB, 0x00E8, 0x00EF, 0x00EE, 0x00EC, 0x00C4, 0x00C5,
    // 0x90
    0x00C9, 0x00E6, 0x00C6, 0x00F4, 0x00F6, 0x00F2, 0x00FB, 0x00F9,
    0x00FF, 0x00D6, 0x00DC, 0x00A2, 0x00A3, 0x00A5, 0x20A7, 0x0192,
    // 0xA0
    0x00E1, 0x00ED, 0x00F3, 0x00FA, 0x00F1, 0x00D1, 0x00AA, 0x00BA,
    0x00BF, 0x2310, 0x00AC, 0x00BD, 0x00BC, 0x00A1, 0x00AB, 0x00BB,
    // 0xB0
    0x2591, 0x2592, 0x2593, 0x2502, 0x2524, 0x2561, 0x2562, 0x2556,
    0x2555, 0x2563, 0x2551, 0x2557, 0x255D, 0x255C, 0x255B, 0x2510,
    // 0xC0
    0x2514, 0x2534, 0x252C, 0x251C, 0x2500, 0x253C, 0x255E, 0x255F,
    0x255A, 0x2554, 0x2569, 0x2566, 0x2560, 0x2550, 0x256C, 0x2567,
    // 0xD0
    0x2568, 0x2564, 0x2565, 0x2559, 0x2558, 0x2552, 0x2553, 0x256B,
    0x256A, 0x2518, 0x250C, 0x2588, 0x2584, 0x258C, 0x2590, 0x2580,
    // 0xE0
    0x03B1, 0x00DF, 0x0393, 0x03C0, 0x03A3, 0x03C3, 0x00B5, 0x03C4,
    0x03A6, 0x0398, 0x03A9, 0x03B4, 0x221E, 0x03C6, 0x03B5, 0x2229,
    // 0xF0
    0x2261, 0x00B1, 0x2265, 0x2264, 0x2320, 0x2321, 0x00F7, 0x2248,
    0x00B0, 0x2219, 0x00B7, 0x221A, 0x207F, 0x00B2, 0x25A0, 0x0020,
};

namespace {

// What a terminal without UTF-8 shows for each byte. Printable ASCII is
// itself; box drawing becomes + - |, shades and blocks #, accented letters
// their base letter; what has no obvious stand-in is '?' (written \? here).
constexpr char kAsciiFallback[257] =
    // 0x00-0x1F: blank, faces, suits, bullets, arrows
    " \?\?\?\?\?\?*\?o\?\?\?\?\?*><|!\?\?-|^v><L-^v"
    // 0x20-0x7E as themselves, 0x7F the house
    " !\"#$%&'()*+,-./0123456789:;<=>?"
    "@ABCDEFGHIJKLMNOPQRSTUVWXYZ[\\]^_"
    "`abcdefghijklmnopqrstuvwxyz{|}~?"
    // 0x80-0x9F
    "CueaaaaceeeiiiAAE\?\?ooouuyOUc\?Y\?f"
    // 0xA0-0xBF
    "aiounNao\?--\?\?!<>###|++++++|+++++"
    // 0xC0-0xDF
    "++++-++++++++-+++++++++++++#####"
    // 0xE0-0xFF
    "aB\?\?\?\?u\?\?\?\?\?\?\?\?\?=+><\?\?/~o..vn2# ";

static_assert(sizeof(kAsciiFallback) == 257);


const std::array<std::string, 256>& Utf8Glyphs() {
  static const std::array<std::string, 256> glyphs = [] {
    std::array<std::string, 256> g;
    for (int i = 0; i < 256; ++i) AppendUtf8(g[i], kCp437ToUnicode[i]);
    return g;
  }();
  return glyphs;
}

using ReverseEntry = std::pair<char32_t, uint8_t>;

// Characters typed that are the same glyph as a CP437 byte under another
// code point.
constexpr ReverseEntry kAliases[] = {
    {0x00A0, 0xFF},  // no-break space
    {0x03B2, 0xE1},  // Greek beta, drawn as the sharp s
    {0x03BC, 0xE6},  // Greek mu
    {0x2126, 0xEA},  // ohm sign
    {0x2211, 0xE4},  // n-ary summation
    {0x2208, 0xEE},  // element of
};

const std::vector<ReverseEntry>& ReverseTable() {
  static const std::vector<ReverseEntry> table = [] {
    std::vector<ReverseEntry> t;
    for (int i = 0x80; i < 0xFF; ++i) t.push_back({kCp437ToUnicode[i], static_cast<uint8_t>(i)});
    for (int i = 0x01; i < 0x20; ++i) t.push_back({kCp437ToUnicode[i], static_cast<uint8_t>(i)});
    t.push_back({kCp437ToUnicode[0x7F], 0x7F});
    for (const auto& a : kAliases) t.push_back(a);
    std::sort(t.begin(), t.end());
    return t;
  }();
  return table;
}

bool NameSaysUtf8(const char* v) {
  std::string s;
  for (const char* p = v; *p; ++p) s += static_cast<char>(std::tolower(static_cast<unsigned char>(*p)));
  return s.find("utf-8") != std::string::npos || s.find("utf8") != std::string::npos;
}

}  // namespace

std::string Cp437Glyph(uint8_t c, bool utf8) {
  if (utf8) return Utf8Glyphs()[c];
  return std::string(1, kAsciiFallback[c]);
}

std::string Cp437ToTerminal(std::string_view text, bool utf8) {
  std::string out;
  out.reserve(text.size() * (utf8 ? 3 : 1));
  for (char ch : text) {
    uint8_t c = static_cast<uint8_t>(ch);
    if (c == 7 || c == 8 || c == 10 || c == 13) {
      out += ch;
    } else if (utf8) {
      out += Utf8Glyphs()[c];
    } else {
      out += kAsciiFallback[c];
    }
  }
  return out;
}

bool UnicodeToCp437(char32_t cp, uint8_t& out) {
  // ASCII, the control codes and DEL are themselves.
  if (cp < 0x80) {
    out = static_cast<uint8_t>(cp);
    return true;
  }
  const auto& t = ReverseTable();
  auto it = std::lower_bound(t.begin(), t.end(), ReverseEntry{cp, 0});
  if (it == t.end() || it->first != cp) return false;
  out = it->second;
  return true;
}

bool LocaleIsUtf8() {
  // The first of these that is set and not empty decides.
  for (const char* name : {"LC_ALL", "LC_CTYPE", "LANG"}) {
    const char* v = std::getenv(name);
    if (v && *v) return NameSaysUtf8(v);
  }
  return false;
}

bool LooksLikeUtf8Text(std::string_view bytes) {
  bool non_ascii = false;
  for (size_t i = 0; i < bytes.size();) {
    if (static_cast<uint8_t>(bytes[i]) < 0x80) {
      ++i;
      continue;
    }
    long cp;
    size_t n = Utf8At(bytes.substr(i), true, cp);
    if (cp < 0) return false;
    non_ascii = true;
    i += n;
  }
  return non_ascii;
}

std::string Utf8ToCp437Text(std::string_view utf8) {
  std::string out;
  out.reserve(utf8.size());
  for (size_t i = 0; i < utf8.size();) {
    uint8_t c = static_cast<uint8_t>(utf8[i]);
    if (c < 0x80) {
      out += static_cast<char>(c);
      ++i;
      continue;
    }
    long cp;
    size_t n = Utf8At(utf8.substr(i), true, cp);
    uint8_t b = '?';
    if (cp < 0 || !UnicodeToCp437(static_cast<char32_t>(cp), b) || b < 0x80) b = '?';
    out += static_cast<char>(b);
    i += n;
  }
  return out;
}

std::string Cp437ToUtf8Text(std::string_view cp437) {
  std::string out;
  out.reserve(cp437.size());
  for (char ch : cp437) {
    uint8_t c = static_cast<uint8_t>(ch);
    if (c < 0x80) {
      out += ch;
    } else if (c == 0xFF) {
      // Shown as a plain blank, but in a text it is the no-break space, so
      // that it reads back as 0xFF and not as a space.
      AppendUtf8(out, 0x00A0);
    } else {
      AppendUtf8(out, kCp437ToUnicode[c]);
    }
  }
  return out;
}

std::string Cp437ToLocaleText(std::string_view cp437) {
  return LocaleIsUtf8() ? Cp437ToUtf8Text(cp437) : std::string(cp437);
}
