// String helpers without state: upper case, text to number and back.
#pragma once
#include <cstdint>
#include <string>
#include <string_view>

// Each letter a to z becomes A to Z; every other character stays.
std::string UpperCaseText(std::string_view text);

// The text read as a signed 16-bit integer: leading blanks skipped, an
// optional "+" or "-", then decimal digits, or "$" and hexadecimal digits.
// 0 for an empty text, when no digit follows, or when anything else stands in
// the text, or when the number does not fit the 16-bit integer (a
// hexadecimal one may use all 16 bits: $FFFF is -1).
int16_t TextToNumber(std::string_view text);

// The decimal digits, with a leading "-" for a negative number.
std::string NumberToText(int32_t value);
