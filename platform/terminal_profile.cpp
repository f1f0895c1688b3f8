/*
 * Turns the terminal's environment variables into the flags that the terminal backend works by.
 * The decisions are string tests on the name in TERM, by prefix or exact match, with no terminfo
 * lookup. ProfileFromEnvironment reads the variables and hands them to ProfileOf, which takes them
 * as arguments and fills in all but one flag.
 */
#include "platform/terminal_profile.h"

#include <cstdlib>
#include <cstring>

#include "platform/cp437.h"
#include "platform/keydecode.h"

namespace {

bool StartsWith(const char* s, const char* prefix) {
  return std::strncmp(s, prefix, std::strlen(prefix)) == 0;
}

bool OneOf(const char* term, std::initializer_list<const char*> families) {
  for (const char* f : families)
    if (StartsWith(term, f)) return true;
  return false;
}

}  // namespace

ColorMode DetectColorMode(const char* term, const char* colorterm, const char* no_color) {
  if (no_color && *no_color) return ColorMode::Mono;
  if (!term) term = "";
  // Tested before COLORTERM, so TERM=vt100 stays Mono even with COLORTERM=truecolor.
  if (!*term || std::strcmp(term, "dumb") == 0 || StartsWith(term, "vt")) return ColorMode::Mono;
  if (colorterm && (std::strcmp(colorterm, "truecolor") == 0 || std::strcmp(colorterm, "24bit") == 0))
    return ColorMode::TrueColor;
  // Matches anywhere in the name: "screen-256color" gives Color256, while plain "screen" falls
  // through to Color16.
  if (std::strstr(term, "256color")) return ColorMode::Color256;
  if (std::strcmp(term, "linux") == 0) return ColorMode::Color8;
  return ColorMode::Color16;
}

bool TermTakesMouse(const char* term) {
  if (!term) return false;
  if (OneOf(term, {"xterm", "screen", "tmux", "rxvt", "alacritty", "foot", "kitty", "wezterm",
                   "konsole", "gnome", "putty", "mlterm"}))
    return true;
  // Two letters are too short for OneOf's prefix test, which would take every name beginning with
  // "st".
  return std::strcmp(term, "st") == 0 || StartsWith(term, "st-");
}

bool TermErasesInColor(const char* term) {
  if (!term) return false;
  // screen's entries lack "bce": it erases in the default colours.
  if (OneOf(term, {"xterm", "tmux", "rxvt", "alacritty", "foot", "kitty", "wezterm", "konsole",
                   "gnome", "vte", "putty", "mlterm"}))
    return true;
  return std::strcmp(term, "linux") == 0 || std::strcmp(term, "st") == 0 || StartsWith(term, "st-");
}

TerminalProfile ProfileOf(const char* term, const char* colorterm, const char* no_color,
                          bool utf8_locale) {
  TerminalProfile p;
  p.colors = DetectColorMode(term, colorterm, no_color);
  p.utf8 = utf8_locale;
  p.mouse = TermTakesMouse(term);
  p.erase_in_color = TermErasesInColor(term);
  p.linux_console = term && std::strcmp(term, "linux") == 0;
  p.rxvt_keys = KeyDecoder::TermIsRxvt(term);
  // An unset or empty TERM still counts as addressable, although DetectColorMode gives it Mono.
  p.addressable = !(term && std::strcmp(term, "dumb") == 0);
  return p;
}

TerminalProfile ProfileFromEnvironment() {
  const char* term = std::getenv("TERM");
  TerminalProfile p = ProfileOf(term, std::getenv("COLORTERM"), std::getenv("NO_COLOR"), LocaleIsUtf8());
  // Set here because ProfileOf does not take STY and TMUX; its own result keeps the default,
  // false.
  p.gnu_screen = KeyDecoder::TermIsGnuScreen(term, std::getenv("STY"), std::getenv("TMUX"));
  return p;
}
