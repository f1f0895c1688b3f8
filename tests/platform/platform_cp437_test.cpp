// Code page 437: the glyph table, UTF-8, the ASCII fallback, the reverse
// lookup and the locale test.
#include "platform/cp437.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <optional>
#include <string>
#include <vector>

#include "platform/keydecode.h"

namespace {

// The PC glyphs of 01h-1Fh, and 80h-FEh, written out as UTF-8.
const char kLowGlyphs[] = "☺☻♥♦♣♠•◘○◙♂♀♪♫☼►◄↕‼¶§▬↨↑↓→←∟↔▲▼";
const char kHighGlyphs[] =
    "ÇüéâäàåçêëèïîìÄÅÉæÆôöòûùÿÖÜ¢£¥₧ƒáíóúñÑªº¿⌐¬½¼¡«»"
    "░▒▓│┤╡╢╖╕╣║╗╝╜╛┐└┴┬├─┼╞╟╚╔╩╦╠═╬╧╨╤╥╙╘╒╓╫╪┘┌█▄▌▐▀"
    "αßΓπΣσµτΦΘΩδ∞φε∩≡±≥≤⌠⌡÷≈°∙·√ⁿ²■";

// A small UTF-8 reader of its own, to check the encoder against.
std::vector<char32_t> DecodeUtf8(const std::string& s) {
  std::vector<char32_t> cps;
  for (size_t i = 0; i < s.size();) {
    unsigned char c = s[i];
    int len = c < 0x80 ? 1 : c < 0xE0 ? 2 : c < 0xF0 ? 3 : 4;
    char32_t cp = len == 1 ? c : len == 2 ? (c & 0x1F) : len == 3 ? (c & 0x0F) : (c & 0x07);
    for (int k = 1; k < len; ++k) cp = (cp << 6) | (static_cast<unsigned char>(s[i + k]) & 0x3F);
    cps.push_back(cp);
    i += len;
  }
  return cps;
}

TEST(Cp437, GlyphsOfTheControlBytesAndTheUpperHalf) {
  std::string low;
  for (int b = 0x01; b < 0x20; ++b) low += Cp437Glyph(static_cast<uint8_t>(b), true);
  EXPECT_EQ(low, kLowGlyphs);
  std::string high;
  for (int b = 0x80; b < 0xFF; ++b) high += Cp437Glyph(static_cast<uint8_t>(b), true);
  EXPECT_EQ(high, kHighGlyphs);
  EXPECT_EQ(Cp437Glyph(0x7F, true), "⌂");
  for (int b = 0x20; b < 0x7F; ++b) EXPECT_EQ(Cp437Glyph(static_cast<uint8_t>(b), true), std::string(1, char(b)));
  // The blanks.
  EXPECT_EQ(Cp437Glyph(0x00, true), " ");
  EXPECT_EQ(Cp437Glyph(0xFF, true), " ");
}

TEST(Cp437, FixedGlyphsAsBytes) {
  struct {
    uint8_t b;
    const char* utf8;
  } cases[] = {
      {0xC4, "\xe2\x94\x80"}, {0x01, "\xe2\x98\xba"}, {0x7F, "\xe2\x8c\x82"},
      {0x82, "\xc3\xa9"},     {0xE1, "\xc3\x9f"},     {0xFE, "\xe2\x96\xa0"},
      {0xB0, "\xe2\x96\x91"}, {0x41, "A"},            {0x9F, "\xc6\x92"},
  };
  for (const auto& c : cases) EXPECT_EQ(Cp437Glyph(c.b, true), c.utf8) << int(c.b);
}

// Every byte but the two blanks goes out as UTF-8 and comes back: through
// the table, through the reverse lookup, and typed into the key decoder.
TEST(Cp437, EveryByteRoundTripsThroughUtf8) {
  for (int b = 0x01; b < 0xFF; ++b) {
    SCOPED_TRACE(b);
    std::string utf8 = Cp437Glyph(static_cast<uint8_t>(b), true);
    std::vector<char32_t> cps = DecodeUtf8(utf8);
    ASSERT_EQ(cps.size(), 1u);
    EXPECT_EQ(cps[0], kCp437ToUnicode[b]);
    uint8_t back = 0;
    ASSERT_TRUE(UnicodeToCp437(cps[0], back));
    EXPECT_EQ(back, b);
    // Typed: the glyph of a control byte gives that byte too.
    KeyDecoder d(true);
    std::vector<InputEvent> out;
    d.Feed(utf8, out);
    ASSERT_EQ(out.size(), 1u);
    EXPECT_EQ(out[0], InputEvent::Char(static_cast<uint8_t>(b)));
  }
}

TEST(Cp437, ReverseLookup) {
  struct {
    char32_t cp;
    std::optional<uint8_t> b;
  } cases[] = {
      {U'A', 0x41},    {U' ', 0x20},    {U'~', 0x7E},    {0x2500, 0xC4}, {0x00E9, 0x82},
      {0x263A, 0x01},  {0x2302, 0x7F},  {0x00A0, 0xFF},  {0x03B2, 0xE1}, {0x2588, 0xDB},
      {0x20AC, std::nullopt}, {0x00E3, std::nullopt}, {0x1F600, std::nullopt}, {0xFFFD, std::nullopt},
  };
  for (const auto& c : cases) {
    uint8_t b = 0;
    bool found = UnicodeToCp437(c.cp, b);
    EXPECT_EQ(found, c.b.has_value()) << std::hex << uint32_t(c.cp);
    if (found && c.b) {
      EXPECT_EQ(b, *c.b) << std::hex << uint32_t(c.cp);
    }
  }
}

TEST(Cp437, AsciiFallback) {
  // Each byte is one printable ASCII character.
  for (int b = 0; b < 256; ++b) {
    std::string g = Cp437Glyph(static_cast<uint8_t>(b), false);
    ASSERT_EQ(g.size(), 1u) << b;
    EXPECT_TRUE(g[0] >= 0x20 && g[0] < 0x7F) << b;
    if (b >= 0x20 && b < 0x7F) {
      EXPECT_EQ(g[0], b);
    }
  }
  // Box drawing: the lines and the corners and crossings.
  for (int b = 0xB3; b <= 0xDA; ++b) {
    char want = (b == 0xB3 || b == 0xBA) ? '|' : (b == 0xC4 || b == 0xCD) ? '-' : '+';
    EXPECT_EQ(Cp437Glyph(static_cast<uint8_t>(b), false), std::string(1, want)) << std::hex << b;
  }
  // Shades and blocks.
  for (int b : {0xB0, 0xB1, 0xB2, 0xDB, 0xDC, 0xDD, 0xDE, 0xDF, 0xFE})
    EXPECT_EQ(Cp437Glyph(static_cast<uint8_t>(b), false), "#") << std::hex << b;
  // Accented letters, and what has no stand-in.
  struct {
    uint8_t b;
    char c;
  } cases[] = {{0x80, 'C'}, {0x81, 'u'}, {0x82, 'e'}, {0x8E, 'A'}, {0x90, 'E'}, {0x94, 'o'},
               {0x9A, 'U'}, {0xA4, 'n'}, {0xA5, 'N'}, {0xA0, 'a'}, {0x00, ' '}, {0xFF, ' '},
               {0x01, '?'}, {0x03, '?'}, {0x9E, '?'}, {0xE3, '?'}, {0x7F, '?'}, {0x18, '^'},
               {0x19, 'v'}, {0x1A, '>'}, {0x1B, '<'}, {0x10, '>'}, {0x11, '<'}};
  for (const auto& c : cases) EXPECT_EQ(Cp437Glyph(c.b, false), std::string(1, c.c)) << std::hex << int(c.b);
}

TEST(Cp437, TextKeepsTheMovingControlBytes) {
  const std::string in("A\x07\x08\n\r\xc4\x01\x09\x00Z", 10);
  EXPECT_EQ(Cp437ToTerminal(in, true), std::string("A\a\b\n\r─☺○ Z"));
  EXPECT_EQ(Cp437ToTerminal(in, false), std::string("A\a\b\n\r-?o Z"));
  EXPECT_EQ(Cp437ToTerminal("", true), "");
}

// A text goes to UTF-8 and back byte for byte: ASCII as itself, every byte
// above 127 as one character, 0xFF as the no-break space (not the blank it
// is shown as).
TEST(Cp437, EveryTextByteRoundTripsThroughUtf8Text) {
  for (int b = 0x00; b < 0x100; ++b) {
    SCOPED_TRACE(b);
    const std::string text = "a" + std::string(1, static_cast<char>(b)) + "z";
    const std::string utf8 = Cp437ToUtf8Text(text);
    const std::vector<char32_t> cps = DecodeUtf8(utf8);
    ASSERT_EQ(cps.size(), 3u);
    EXPECT_EQ(cps[1], b < 0x80 ? char32_t(b) : b == 0xFF ? char32_t(0x00A0) : kCp437ToUnicode[b]);
    EXPECT_EQ(Utf8ToCp437Text(utf8), text);
  }
}

TEST(Cp437, LocaleIsUtf8) {
  struct {
    const char* lc_all;
    const char* lc_ctype;
    const char* lang;
    bool want;
  } cases[] = {
      {nullptr, nullptr, "en_US.UTF-8", true},
      {nullptr, nullptr, "en_US.utf8", true},
      {nullptr, nullptr, "de_DE.Utf-8@euro", true},
      {nullptr, nullptr, "C", false},
      {nullptr, nullptr, nullptr, false},
      {nullptr, nullptr, "de_DE.ISO-8859-1", false},
      {"C", nullptr, "en_US.UTF-8", false},          // LC_ALL first
      {"", "C.UTF-8", "C", true},                    // empty means not set
      {nullptr, "POSIX", "en_US.UTF-8", false},      // LC_CTYPE before LANG
      {nullptr, "", "en_GB.UTF8", true},
  };
  const char* names[] = {"LC_ALL", "LC_CTYPE", "LANG"};
  std::optional<std::string> saved[3];
  for (int i = 0; i < 3; ++i) {
    if (const char* v = std::getenv(names[i])) saved[i] = v;
  }
  for (const auto& c : cases) {
    const char* values[] = {c.lc_all, c.lc_ctype, c.lang};
    for (int i = 0; i < 3; ++i) {
      if (values[i]) {
        setenv(names[i], values[i], 1);
      } else {
        unsetenv(names[i]);
      }
    }
    EXPECT_EQ(LocaleIsUtf8(), c.want) << (c.lc_all ? c.lc_all : "-") << " " << (c.lc_ctype ? c.lc_ctype : "-")
                                      << " " << (c.lang ? c.lang : "-");
  }
  for (int i = 0; i < 3; ++i) {
    if (saved[i]) {
      setenv(names[i], saved[i]->c_str(), 1);
    } else {
      unsetenv(names[i]);
    }
  }
}

// A text for the shell is UTF-8 under a UTF-8 locale and the CP437 bytes
// under any other.
TEST(Cp437Text, InTheLocalesEncoding) {
  const std::string text = "echo \xAB \x9B";  // ½ ¢
  struct Case {
    const char* lang;
    std::string want;
  } cases[] = {{"C.UTF-8", "echo \xC2\xBD \xC2\xA2"}, {"C", text}};
  const char* saved[] = {std::getenv("LC_ALL"), std::getenv("LC_CTYPE"), std::getenv("LANG")};
  const std::string keep[] = {saved[0] ? saved[0] : "", saved[1] ? saved[1] : "", saved[2] ? saved[2] : ""};
  unsetenv("LC_ALL");
  unsetenv("LC_CTYPE");
  for (const Case& c : cases) {
    setenv("LANG", c.lang, 1);
    EXPECT_EQ(Cp437ToLocaleText(text), c.want) << c.lang;
  }
  const char* names[] = {"LC_ALL", "LC_CTYPE", "LANG"};
  for (int i = 0; i < 3; ++i) {
    if (saved[i]) setenv(names[i], keep[i].c_str(), 1); else unsetenv(names[i]);
  }
}

}  // namespace
