// The terminal backend's output side: how the PC attributes look on a given
// terminal, and the writer that turns the cell buffer into the bytes that
// bring the terminal up to date. Private to the terminal backend (and its
// tests); no I/O here, the caller writes the bytes.
#pragma once
#include <array>
#include <cstdint>
#include <string>

#include "platform/video.h"

// What the terminal can show of colours.
enum class ColorMode {
  TrueColor,  // SGR 38;2;r;g;b with the exact VGA palette
  Color256,   // SGR 38;5;n, nearest entries of the 6x6x6 cube or grey ramp
  Color16,    // SGR 30-37/90-97 and 40-47
  Color8,     // SGR 30-37 and 40-47, bright foregrounds as bold
  Mono,       // no colours: bold, underline, reverse
};

// Which colour mode a terminal gets, from its environment. Kept simple:
//   NO_COLOR set and non-empty                  -> Mono
//   TERM empty, "dumb", or starting with "vt"   -> Mono (vt100, vt220, ...)
//   COLORTERM "truecolor" or "24bit"            -> TrueColor
//   TERM containing "256color"                  -> Color256
//   TERM "linux" (the Linux console)            -> Color8
//   anything else (xterm, screen, rxvt, ...)    -> Color16
// A null pointer counts as an unset variable.
ColorMode DetectColorMode(const char* term, const char* colorterm, const char* no_color);

// Whether the terminal sends xterm mouse reports: TERM starting with xterm,
// screen, tmux, rxvt, alacritty, foot, kitty, wezterm, konsole, gnome, putty,
// mlterm or st. Not the Linux console, not "dumb", not the vt family.
bool TermTakesMouse(const char* term);

// How one PC attribute shows on the terminal.
struct CellStyle {
  std::string fg, bg;  // SGR parameters of the colours ("" = terminal default)
  bool bold = false, blink = false, underline = false, reverse = false;
  bool hidden = false;  // glyph shown as a blank (monochrome attribute 00h)
  bool operator==(const CellStyle&) const = default;
};
CellStyle StyleOf(uint8_t attr, ColorMode mode);

// The SGR sequence that takes the terminal from style `from` to style `to`
// (from == nullptr: the terminal's state is unknown). Empty when nothing
// changes. Only what changed is sent; when an attribute must be switched
// off, the sequence starts with 0 and sets everything again.
std::string SgrChange(const CellStyle* from, const CellStyle& to);

// The diffing writer. It remembers what the terminal shows (characters,
// styles, the cursor, the current SGR) and produces, per frame, the bytes
// that change only what differs.
class ScreenWriter {
 public:
  ScreenWriter(ColorMode mode, bool utf8);

  // The terminal's width (for the cursor's wrap at the right edge).
  void SetTerminalWidth(int cols) { term_cols_ = cols; }

  // Forget what the terminal shows: the next frame clears and repaints all.
  void Invalidate();
  // Forget only where the cursor is and which SGR is on (someone else wrote
  // to the terminal but the cells are as they were).
  void ForgetCursorAndSgr();

  // The bytes of one frame: changed spans, then the hardware cursor.
  std::string Frame(const uint8_t* vram, const CursorState& cursor);

  // The bytes that set the terminal's SGR to the given attribute (at exit:
  // the colours the program last chose stay on).
  std::string SgrFor(uint8_t attr);
  // A cursor move to a 0-based cell (CSI H, or CSI G on the same row).
  std::string MoveTo(int col, int row);

  ColorMode mode() const { return mode_; }
  bool utf8() const { return utf8_; }
  const CellStyle& Style(uint8_t attr) const { return styles_[attr]; }

 private:
  struct Shown {
    uint8_t ch = 0;     // normalised character (blanks as 20h)
    uint8_t style = 0;  // canonical attribute: the lowest with the same style
  };
  void AppendMove(std::string& out, int col, int row);
  void AppendStyle(std::string& out, uint8_t canon);
  Shown Want(const uint8_t* vram, int i) const;

  ColorMode mode_;
  bool utf8_;
  int term_cols_ = kScreenCols;
  std::array<CellStyle, 256> styles_;
  std::array<uint8_t, 256> canon_;
  std::array<std::string, 256> glyphs_;
  std::array<bool, 256> blank_;  // shown as a space: compared as 20h
  std::array<Shown, kScreenCols * kScreenRows> shown_;
  bool valid_ = false;       // shown_ is what the terminal shows
  int cur_col_ = -1, cur_row_ = -1;  // -1: unknown
  int sgr_ = -1;             // canonical attribute of the SGR in force, -1 unknown
  int cursor_visible_ = -1;  // -1 unknown
};
