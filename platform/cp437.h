// Code page 437 and the terminal's character set.
#pragma once
#include <cstdint>
#include <string>
#include <string_view>

// The Unicode code point shown for each CP437 byte (0x01-0x1F the PC glyphs,
// 0x7F the house, 0x00 and 0xFF blanks).
extern const char32_t kCp437ToUnicode[256];

// One CP437 byte as UTF-8, or its ASCII fallback when utf8 is false.
std::string Cp437Glyph(uint8_t c, bool utf8);
// A whole CP437 text (as a stream: control bytes 7, 8, 10, 13 are kept as
// themselves) in UTF-8 or ASCII.
std::string Cp437ToTerminal(std::string_view text, bool utf8);
// The CP437 byte of a Unicode code point; false when CP437 lacks it.
bool UnicodeToCp437(char32_t cp, uint8_t& out);
// Whether the locale (LC_ALL, LC_CTYPE, LANG) asks for UTF-8.
bool LocaleIsUtf8();

// ---- Text files and command lines in UTF-8 ---------------------------------
// These keep ASCII (0x00-0x7F) as itself: in a text the low bytes are
// characters and line ends, not the PC's glyphs.

// Whether bytes are valid UTF-8 holding at least one non-ASCII character:
// such a text was written on Linux, any other is code page 437 bytes.
bool LooksLikeUtf8Text(std::string_view bytes);
// A UTF-8 text as CP437, one byte a character; a character that CP437 lacks
// above 127 becomes "?". Invalid bytes also become "?".
std::string Utf8ToCp437Text(std::string_view utf8);
// A CP437 text as UTF-8: bytes above 127 become their characters (0xFF the
// no-break space); Utf8ToCp437Text gives the same bytes back.
std::string Cp437ToUtf8Text(std::string_view cp437);
// A CP437 text as the locale writes it (a command line for the shell, text
// for a pipe): UTF-8 under a UTF-8 locale, else the bytes as they are.
std::string Cp437ToLocaleText(std::string_view cp437);
