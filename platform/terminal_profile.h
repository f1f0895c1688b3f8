// What the terminal can do, read once from the environment (TERM,
// COLORTERM, NO_COLOR and the locale) at the program start and handed to
// the parts of the terminal backend that need it; nobody reads TERM again.
#pragma once

// What the terminal can show of colours.
enum class ColorMode {
  TrueColor,  // SGR 38;2;r;g;b with the exact VGA palette
  Color256,   // SGR 38;5;n, nearest entries of the 6x6x6 cube or grey ramp
  Color16,    // SGR 30-37/90-97 and 40-47
  Color8,     // SGR 30-37 and 40-47, bright foregrounds as bold
  Mono,       // no colours: bold, underline, reverse
};

struct TerminalProfile {
  ColorMode colors = ColorMode::Color16;
  bool utf8 = true;    // the locale's encoding is UTF-8 (glyphs out, typed text in)
  bool mouse = false;  // sends xterm mouse reports
  // Erases (ED, EL, ECH) in the current background colour. Where it does
  // not (screen, the vt family), cleared cells are written as blanks.
  bool erase_in_color = false;
  bool linux_console = false;  // the bell's pitch and length can be set (CSI 10/11 ])
  bool rxvt_keys = false;      // rxvt's numbering of the shifted F keys
  bool gnu_screen = false;     // a window of GNU screen (it holds a typed Esc with the next key)
  bool addressable = true;     // can move the cursor (not "dumb")
};

// The profile of a terminal from its environment; a null pointer counts as
// an unset variable.
TerminalProfile ProfileOf(const char* term, const char* colorterm, const char* no_color,
                          bool utf8_locale);
// The profile of the process's terminal, from its environment.
TerminalProfile ProfileFromEnvironment();

// Which colour mode a terminal gets, from its environment. Kept simple:
//   NO_COLOR set and non-empty                  -> Mono
//   TERM empty, "dumb", or starting with "vt"   -> Mono (vt100, vt220, ...)
//   COLORTERM "truecolor" or "24bit"            -> TrueColor
//   TERM containing "256color"                  -> Color256
//   TERM "linux" (the Linux console)            -> Color8
//   anything else (xterm, screen, rxvt, ...)    -> Color16
ColorMode DetectColorMode(const char* term, const char* colorterm, const char* no_color);

// Whether the terminal sends xterm mouse reports: TERM starting with xterm,
// screen, tmux, rxvt, alacritty, foot, kitty, wezterm, konsole, gnome, putty,
// mlterm or st. Not the Linux console, not "dumb", not the vt family.
bool TermTakesMouse(const char* term);

// Whether the terminal is known to erase in the current background colour
// (terminfo's "bce"): TERM starting with xterm, tmux, rxvt, alacritty, foot,
// kitty, wezterm, konsole, gnome, vte, putty or mlterm, and "linux", "st",
// "st-...". Everything else is taken to erase in its default colours, where
// the writer writes blank cells in colour instead of erasing them: screen
// and its variants (screen.xterm-256color too), the vt family (vt100,
// vt220, ...), ansi, unknown names, and an unset TERM.
bool TermErasesInColor(const char* term);
