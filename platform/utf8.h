// UTF-8, written once: encoding a code point, decoding one character.
#pragma once
#include <cstddef>
#include <string>
#include <string_view>

// Appends cp as UTF-8.
void AppendUtf8(std::string& s, char32_t cp);

// One UTF-8 character at the start of s (s not empty): returns its length
// and sets cp, or cp = -1 for an invalid or overlong start (length 1, or the
// bytes up to the one that breaks the character, which then starts the next
// item). When s ends inside a character: 0 if more may come (final false),
// else cp = -1 and the rest of s.
size_t Utf8At(std::string_view s, bool final, long& cp);
