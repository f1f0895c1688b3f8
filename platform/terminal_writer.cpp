#include "platform/terminal_writer.h"

#include <algorithm>
#include <cstring>

#include "platform/cp437.h"

namespace {

// The VGA text palette, in PC colour order.
constexpr uint8_t kVga[16][3] = {
    {0x00, 0x00, 0x00}, {0x00, 0x00, 0xAA}, {0x00, 0xAA, 0x00}, {0x00, 0xAA, 0xAA},
    {0xAA, 0x00, 0x00}, {0xAA, 0x00, 0xAA}, {0xAA, 0x55, 0x00}, {0xAA, 0xAA, 0xAA},
    {0x55, 0x55, 0x55}, {0x55, 0x55, 0xFF}, {0x55, 0xFF, 0x55}, {0x55, 0xFF, 0xFF},
    {0xFF, 0x55, 0x55}, {0xFF, 0x55, 0xFF}, {0xFF, 0xFF, 0x55}, {0xFF, 0xFF, 0xFF},
};

// PC colour bits are blue 1, green 2, red 4; ANSI has red 1, green 2, blue 4.
int PcToAnsi(int c) { return ((c & 1) << 2) | (c & 2) | ((c & 4) >> 2); }

int Sq(int v) { return v * v; }

// The xterm 256-colour entry nearest to an RGB colour: the 6x6x6 cube
// (16-231) or the grey ramp (232-255).
int Nearest256(int r, int g, int b) {
  static constexpr int kLevels[6] = {0, 95, 135, 175, 215, 255};
  auto level = [](int v) {
    int best = 0;
    for (int i = 1; i < 6; ++i)
      if (std::abs(kLevels[i] - v) < std::abs(kLevels[best] - v)) best = i;
    return best;
  };
  int ri = level(r), gi = level(g), bi = level(b);
  int best = 16 + 36 * ri + 6 * gi + bi;
  int best_d = Sq(kLevels[ri] - r) + Sq(kLevels[gi] - g) + Sq(kLevels[bi] - b);
  for (int i = 0; i < 24; ++i) {
    int v = 8 + 10 * i;
    int d = Sq(v - r) + Sq(v - g) + Sq(v - b);
    if (d < best_d) {
      best_d = d;
      best = 232 + i;
    }
  }
  return best;
}

std::string ColorParam(int pc, bool background, ColorMode mode) {
  const int base = background ? 40 : 30;
  switch (mode) {
    case ColorMode::TrueColor:
      return std::to_string(base + 8) + ";2;" + std::to_string(kVga[pc][0]) + ";" +
             std::to_string(kVga[pc][1]) + ";" + std::to_string(kVga[pc][2]);
    case ColorMode::Color256:
      return std::to_string(base + 8) + ";5;" +
             std::to_string(Nearest256(kVga[pc][0], kVga[pc][1], kVga[pc][2]));
    case ColorMode::Color16:
      return std::to_string((pc & 8 ? base + 60 : base) + PcToAnsi(pc & 7));
    case ColorMode::Color8:
      return std::to_string(base + PcToAnsi(pc & 7));
    case ColorMode::Mono:
      break;
  }
  return {};
}

bool StartsWith(const char* s, const char* prefix) {
  return std::strncmp(s, prefix, std::strlen(prefix)) == 0;
}

}  // namespace

ColorMode DetectColorMode(const char* term, const char* colorterm, const char* no_color) {
  if (no_color && *no_color) return ColorMode::Mono;
  if (!term) term = "";
  if (!*term || std::strcmp(term, "dumb") == 0 || StartsWith(term, "vt")) return ColorMode::Mono;
  if (colorterm && (std::strcmp(colorterm, "truecolor") == 0 || std::strcmp(colorterm, "24bit") == 0))
    return ColorMode::TrueColor;
  if (std::strstr(term, "256color")) return ColorMode::Color256;
  if (std::strcmp(term, "linux") == 0) return ColorMode::Color8;
  return ColorMode::Color16;
}

bool TermTakesMouse(const char* term) {
  if (!term) return false;
  static constexpr const char* kFamilies[] = {"xterm", "screen", "tmux",    "rxvt",  "alacritty",
                                              "foot",  "kitty",  "wezterm", "konsole", "gnome",
                                              "putty", "mlterm"};
  for (const char* f : kFamilies)
    if (StartsWith(term, f)) return true;
  return std::strcmp(term, "st") == 0 || StartsWith(term, "st-");
}

CellStyle StyleOf(uint8_t attr, ColorMode mode) {
  CellStyle s;
  const int fg = attr & 0x0F, bg = (attr >> 4) & 0x07;
  s.blink = (attr & 0x80) != 0;
  if (mode == ColorMode::Mono) {
    // As a monochrome adapter shows it: 70h reverse, foreground 1 underlined,
    // black on black invisible, intensity bold.
    const int f = fg & 7;
    s.bold = (fg & 8) != 0;
    if (bg == 7 && f == 0) {
      s.reverse = true;
    } else if (f == 0 && bg == 0) {
      s.hidden = true;
      s.bold = false;
      s.blink = false;
    } else if (f == 1) {
      s.underline = true;
    }
    return s;
  }
  s.fg = ColorParam(fg, false, mode);
  s.bg = ColorParam(bg, true, mode);
  if (mode == ColorMode::Color8) s.bold = (fg & 8) != 0;
  return s;
}

std::string SgrChange(const CellStyle* from, const CellStyle& to) {
  std::string p;
  auto add = [&p](const std::string& v) {
    if (!p.empty()) p += ';';
    p += v;
  };
  const bool reset = !from || (from->bold && !to.bold) || (from->blink && !to.blink) ||
                     (from->underline && !to.underline) || (from->reverse && !to.reverse) ||
                     (!from->fg.empty() && to.fg.empty()) || (!from->bg.empty() && to.bg.empty());
  if (reset) {
    add("0");
    if (to.bold) add("1");
    if (to.underline) add("4");
    if (to.blink) add("5");
    if (to.reverse) add("7");
    if (!to.fg.empty()) add(to.fg);
    if (!to.bg.empty()) add(to.bg);
  } else {
    if (to.bold && !from->bold) add("1");
    if (to.underline && !from->underline) add("4");
    if (to.blink && !from->blink) add("5");
    if (to.reverse && !from->reverse) add("7");
    if (to.fg != from->fg) add(to.fg);
    if (to.bg != from->bg) add(to.bg);
  }
  if (p.empty()) return {};
  return "\x1b[" + p + "m";
}

ScreenWriter::ScreenWriter(ColorMode mode, bool utf8) : mode_(mode), utf8_(utf8) {
  for (int a = 0; a < 256; ++a) {
    styles_[a] = StyleOf(static_cast<uint8_t>(a), mode);
    canon_[a] = static_cast<uint8_t>(a);
    for (int b = 0; b < a; ++b) {
      if (styles_[b] == styles_[a]) {
        canon_[a] = static_cast<uint8_t>(b);
        break;
      }
    }
    glyphs_[a] = Cp437Glyph(static_cast<uint8_t>(a), utf8);
    if (glyphs_[a].empty()) glyphs_[a] = " ";
  }
  glyphs_[0] = " ";
  for (int c = 0; c < 256; ++c) blank_[c] = glyphs_[c] == " ";
}

void ScreenWriter::Invalidate() {
  valid_ = false;
  ForgetCursorAndSgr();
}

void ScreenWriter::ForgetCursorAndSgr() {
  cur_col_ = cur_row_ = -1;
  sgr_ = -1;
  cursor_visible_ = -1;
}

ScreenWriter::Shown ScreenWriter::Want(const uint8_t* vram, int i) const {
  Shown s;
  s.ch = vram[i * 2];
  s.style = canon_[vram[i * 2 + 1]];
  if (blank_[s.ch] || styles_[s.style].hidden) s.ch = 0x20;
  return s;
}

void ScreenWriter::AppendMove(std::string& out, int col, int row) {
  if (cur_row_ == row && cur_col_ == col) return;
  if (cur_row_ == row) {
    out += col == 0 ? std::string("\x1b[G") : "\x1b[" + std::to_string(col + 1) + "G";
  } else if (col == 0) {
    out += row == 0 ? std::string("\x1b[H") : "\x1b[" + std::to_string(row + 1) + "H";
  } else {
    out += "\x1b[" + std::to_string(row + 1) + ";" + std::to_string(col + 1) + "H";
  }
  cur_row_ = row;
  cur_col_ = col;
}

void ScreenWriter::AppendStyle(std::string& out, uint8_t canon) {
  if (sgr_ == canon) return;
  out += SgrChange(sgr_ < 0 ? nullptr : &styles_[sgr_], styles_[canon]);
  sgr_ = canon;
}

std::string ScreenWriter::MoveTo(int col, int row) {
  std::string out;
  AppendMove(out, std::clamp(col, 0, kScreenCols - 1), std::clamp(row, 0, kScreenRows - 1));
  return out;
}

std::string ScreenWriter::SgrFor(uint8_t attr) {
  std::string out;
  AppendStyle(out, canon_[attr]);
  return out;
}

std::string ScreenWriter::Frame(const uint8_t* vram, const CursorState& cursor) {
  constexpr int kCells = kScreenCols * kScreenRows;
  std::string out;
  if (!valid_) {
    // Clear the terminal in the style most blank cells have, and start from
    // there. Underline and reverse do not erase, so such cells are drawn.
    int count[256] = {};
    for (int i = 0; i < kCells; ++i) {
      Shown w = Want(vram, i);
      const CellStyle& st = styles_[w.style];
      if (w.ch == 0x20 && !st.underline && !st.reverse) ++count[w.style];
    }
    uint8_t best = canon_[0x07];
    for (int a = 0; a < 256; ++a)
      if (count[a] > count[best]) best = static_cast<uint8_t>(a);
    sgr_ = -1;
    AppendStyle(out, best);
    out += "\x1b[H\x1b[2J";
    cur_col_ = cur_row_ = 0;
    for (Shown& s : shown_) s = Shown{0x20, best};
    valid_ = true;
  }

  for (int row = 0; row < kScreenRows; ++row) {
    int col = 0;
    while (col < kScreenCols) {
      const int i = row * kScreenCols + col;
      Shown w = Want(vram, i);
      if (w.ch == shown_[i].ch && w.style == shown_[i].style) {
        ++col;
        continue;
      }
      AppendMove(out, col, row);
      // The span: changed cells, and short runs of unchanged cells between
      // them when writing those is cheaper than a cursor move.
      while (col < kScreenCols) {
        const int j = row * kScreenCols + col;
        Shown c = Want(vram, j);
        if (c.ch != shown_[j].ch || c.style != shown_[j].style) {
          AppendStyle(out, c.style);
          out += glyphs_[c.ch];
          shown_[j] = c;
          ++col;
          cur_col_ = col < term_cols_ ? col : -1;  // at the right edge: wrap pending
          continue;
        }
        // Unchanged: look for the next change on this row.
        int next = col;
        size_t gap_bytes = 0;
        bool same_style = true;
        while (next < kScreenCols) {
          Shown g = Want(vram, row * kScreenCols + next);
          if (g.ch != shown_[row * kScreenCols + next].ch ||
              g.style != shown_[row * kScreenCols + next].style)
            break;
          if (g.style != sgr_) same_style = false;
          gap_bytes += glyphs_[g.ch].size();
          ++next;
          if (gap_bytes > 8) break;
        }
        const size_t move_bytes = 3 + std::to_string(next + 1).size();
        bool next_differs = false;
        if (next < kScreenCols) {
          Shown g = Want(vram, row * kScreenCols + next);
          next_differs = g.ch != shown_[row * kScreenCols + next].ch ||
                         g.style != shown_[row * kScreenCols + next].style;
        }
        if (next_differs && same_style && gap_bytes <= move_bytes) {
          for (int k = col; k < next; ++k) out += glyphs_[shown_[row * kScreenCols + k].ch];
          col = next;
          cur_col_ = col < term_cols_ ? col : -1;
          continue;
        }
        break;
      }
    }
  }

  const bool visible = cursor.Visible();
  if (visible) AppendMove(out, std::clamp(cursor.x, 0, kScreenCols - 1),
                          std::clamp(cursor.y, 0, kScreenRows - 1));
  if (cursor_visible_ != static_cast<int>(visible)) {
    out += visible ? "\x1b[?25h" : "\x1b[?25l";
    cursor_visible_ = visible;
  }
  return out;
}
