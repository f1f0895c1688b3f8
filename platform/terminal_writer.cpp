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

// A control sequence: CSI, the parameters, the final byte. Built by
// appending: GCC 12's -Wrestrict misfires on a literal + a temporary
// string (the insert at the front that operator+ does then).
std::string Csi(const std::string& params, char final) {
  std::string s = "\x1b[";
  s += params;
  s += final;
  return s;
}
std::string Csi(int n, char final) { return Csi(std::to_string(n), final); }
std::string Csi(int a, int b, char final) {
  std::string params = std::to_string(a);
  params += ';';
  params += std::to_string(b);
  return Csi(params, final);
}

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

}  // namespace

CellStyle StyleOf(uint8_t attr, ColorMode mode, int main_bg, int main_fg) {
  CellStyle s;
  const int fg = attr & 0x0F, bg = (attr >> 4) & 0x07;
  s.blink = (attr & 0x80) != 0;
  if (mode == ColorMode::Mono) {
    const int f = fg & 7;
    s.bold = (fg & 8) != 0;
    if (main_bg >= 0) {
      // How the cell differs from the screen's main colours: another
      // background reversed, another foreground on the main background
      // underlined, text in its own background's colour not shown.
      s.reverse = bg != main_bg;
      s.hidden = fg == bg;
      s.underline = !s.hidden && !s.reverse && (main_fg >= 0 ? fg != main_fg : f == 1);
    } else if (bg == 7 && f == 0) {
      // As a monochrome adapter shows it: 70h reverse, foreground 1
      // underlined, black on black invisible, intensity bold.
      s.reverse = true;
    } else if (f == 0 && bg == 0) {
      s.hidden = true;
    } else if (f == 1) {
      s.underline = true;
    }
    if (s.hidden) s.bold = s.blink = false;
    return s;
  }
  s.fg = ColorParam(fg, false, mode);
  s.bg = ColorParam(bg, true, mode);
  if (mode == ColorMode::Color8) s.bold = (fg & 8) != 0;
  return s;
}

int MainBackground(const uint8_t* vram) {
  int count[8] = {};
  for (int i = 0; i < kScreenCols * kScreenRows; ++i) ++count[(vram[i * 2 + 1] >> 4) & 7];
  int best = 0;
  for (int b = 1; b < 8; ++b)
    if (count[b] > count[best]) best = b;
  return best;
}

int MainForeground(const uint8_t* vram, int main_bg) {
  int count[16] = {};
  for (int i = 0; i < kScreenCols * kScreenRows; ++i) {
    const uint8_t a = vram[i * 2 + 1];
    if (((a >> 4) & 7) == main_bg) ++count[a & 0x0F];
  }
  int best = 0;
  for (int f = 1; f < 16; ++f)
    if (count[f] > count[best]) best = f;
  return best;
}

namespace {
// Blanks in one background: nothing to see.
bool RowShowsNothing(const uint8_t* vram, int row) {
  const uint8_t* p = vram + row * kScreenCols * 2;
  const int bg = p[1] & 0x70;
  for (int c = 0; c < kScreenCols; ++c) {
    const uint8_t ch = p[c * 2];
    if ((ch != ' ' && ch != 0x00 && ch != 0xFF) || (p[c * 2 + 1] & 0x70) != bg) return false;
  }
  return true;
}
}  // namespace

int RowToLeaveOut(const uint8_t* vram, int row_that_matters, int previous) {
  if (previous >= 0 && previous < kScreenRows && previous != row_that_matters &&
      RowShowsNothing(vram, previous))
    return previous;
  for (int r = kScreenRows - 1; r >= 0; --r)
    if (r != row_that_matters && RowShowsNothing(vram, r)) return r;
  return row_that_matters == kScreenRows - 1 ? 0 : kScreenRows - 1;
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
  return Csi(p, 'm');
}

ScreenWriter::ScreenWriter(const TerminalProfile& profile)
    : mode_(profile.colors), utf8_(profile.utf8), erase_in_color_(profile.erase_in_color) {
  for (int a = 0; a < 256; ++a) {
    glyphs_[a] = Cp437Glyph(static_cast<uint8_t>(a), utf8_);
    if (glyphs_[a].empty()) glyphs_[a].assign(1, ' ');
  }
  glyphs_[0].assign(1, ' ');
  for (int c = 0; c < 256; ++c) blank_[c] = glyphs_[c] == " ";
  BuildStyles(-1, -1);
}

namespace {
TerminalProfile ErasingProfile(ColorMode mode, bool utf8) {
  TerminalProfile p;
  p.colors = mode;
  p.utf8 = utf8;
  p.erase_in_color = true;
  return p;
}
}  // namespace

ScreenWriter::ScreenWriter(ColorMode mode, bool utf8) : ScreenWriter(ErasingProfile(mode, utf8)) {}

void ScreenWriter::BuildStyles(int main_bg, int main_fg) {
  default_canon_ = -1;
  for (int a = 0; a < 256; ++a) {
    styles_[a] = StyleOf(static_cast<uint8_t>(a), mode_, main_bg, main_fg);
    canon_[a] = static_cast<uint8_t>(a);
    for (int b = 0; b < a; ++b) {
      if (styles_[b] == styles_[a]) {
        canon_[a] = static_cast<uint8_t>(b);
        break;
      }
    }
    if (default_canon_ < 0 && styles_[a] == CellStyle{}) default_canon_ = a;
  }
}

const CellStyle& ScreenWriter::StyleAt(int style) const {
  static const CellStyle kTerminalDefault;
  return style == kDefaultStyle ? kTerminalDefault : styles_[style];
}

void ScreenWriter::SetTerminalSize(int cols, int rows) {
  term_cols_ = cols;
  term_rows_ = rows;
}

void ScreenWriter::SetLeftOutRow(int row) {
  if (row == left_out_) return;
  left_out_ = row;
  Invalidate();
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

bool ScreenWriter::CoversTerminal() const {
  return term_cols_ == kScreenCols && term_rows_ <= kScreenRows;
}

int ScreenWriter::TermRow(int row) const {
  return left_out_ >= 0 && row > left_out_ ? row - 1 : row;
}

// The shortest move from where the cursor is: to a lower row line feeds
// (CR first for the row's start, CHA after them for a column), on the same
// row CR to its start or CUF to the right, else CHA on the same row or CUP.
std::string ScreenWriter::MoveBytes(int col, int row) const {
  std::string move;
  if (cur_row_ == row) {
    move = col == 0 ? std::string("\x1b[G") : Csi(col + 1, 'G');
  } else if (col == 0) {
    move = row == 0 ? std::string("\x1b[H") : Csi(row + 1, 'H');
  } else {
    move = Csi(row + 1, col + 1, 'H');
  }
  auto forward = [](int n) { return n == 1 ? std::string("\x1b[C") : Csi(n, 'C'); };
  if (cur_row_ >= 0 && row > cur_row_) {
    // Line feeds, with CR first for the row's start, else CHA after them
    // (absolute: whether the terminal's line feed also returns the
    // carriage does not matter). None of them can scroll: the target is a
    // row of the terminal.
    const size_t feeds = static_cast<size_t>(row - cur_row_);
    std::string down;
    if (col == 0) down.assign(1, '\r');
    down.append(feeds, '\n');
    if (col > 0) down += Csi(col + 1, 'G');
    if (down.size() < move.size()) return down;
  } else if (cur_row_ == row && col == 0) {
    return std::string(1, '\r');
  } else if (cur_row_ == row && cur_col_ >= 0 && col > cur_col_) {
    std::string ahead = forward(col - cur_col_);
    if (ahead.size() < move.size()) return ahead;
  }
  return move;
}

void ScreenWriter::AppendMove(std::string& out, int col, int row) {
  if (cur_row_ == row && cur_col_ == col) return;
  out += MoveBytes(col, row);
  cur_row_ = row;
  cur_col_ = col;
}

void ScreenWriter::AppendStyle(std::string& out, int style) {
  if (sgr_ == style) return;
  out += SgrChange(sgr_ < 0 ? nullptr : &StyleAt(sgr_), StyleAt(style));
  sgr_ = style;
}

std::string ScreenWriter::MoveTo(int col, int row) {
  std::string out;
  const int term_row = std::min(TermRow(std::clamp(row, 0, kScreenRows - 1)), term_rows_ - 1);
  AppendMove(out, std::clamp(col, 0, kScreenCols - 1), std::max(term_row, 0));
  return out;
}

std::string ScreenWriter::SgrFor(uint8_t attr) {
  std::string out;
  AppendStyle(out, canon_[attr]);
  return out;
}

// ---- the steps of a frame ---------------------------------------------------

std::string ScreenWriter::Frame(const uint8_t* vram, const CursorState& cursor) {
  std::string out;
  if (mode_ == ColorMode::Mono) FollowMainColours(vram);
  if (!valid_) ClearTerminal(out, vram);
  for (int row = 0; row < kScreenRows; ++row)
    if (row != left_out_ && TermRow(row) < term_rows_) UpdateRow(out, vram, row);
  PlaceCursor(out, cursor);
  return out;
}

// Without colours the styles depend on the screen's main colours; when
// they change, every cell is shown again in the new styles.
void ScreenWriter::FollowMainColours(const uint8_t* vram) {
  const int main_bg = MainBackground(vram);
  const int main_attr = main_bg << 4 | MainForeground(vram, main_bg);
  if (main_attr == main_attr_) return;
  main_attr_ = main_attr;
  BuildStyles(main_bg, main_attr & 0x0F);
  Invalidate();
}

void ScreenWriter::ClearTerminal(std::string& out, const uint8_t* vram) {
  sgr_ = -1;
  Shown blank{0x20, 0};
  if (erase_in_color_ && CoversTerminal()) {
    // In the style most blank cells have, which then need not be written.
    int count[256] = {};
    for (int i = 0; i < kScreenCols * kScreenRows; ++i) {
      const Shown w = Want(vram, i);
      if (w.ch == 0x20 && styles_[w.style].Erasable()) ++count[w.style];
    }
    int best = canon_[0x07];
    for (int a = 0; a < 256; ++a)
      if (count[a] > count[best]) best = a;
    AppendStyle(out, best);
    blank.style = static_cast<uint16_t>(best);
  } else {
    // In the terminal's own colours; the screen's cells are written after.
    out += "\x1b[0m";
    sgr_ = kDefaultStyle;
    blank.style = static_cast<uint16_t>(default_canon_ >= 0 ? default_canon_ : kDefaultStyle);
  }
  out += "\x1b[H\x1b[2J";
  cur_col_ = cur_row_ = 0;
  shown_.fill(blank);
  valid_ = true;
}

void ScreenWriter::UpdateRow(std::string& out, const uint8_t* vram, int row) {
  // Where the row's last run of one blank that an erase leaves begins.
  const Shown last = Want(vram, row * kScreenCols + kScreenCols - 1);
  blank_from_ = kScreenCols;
  if (last.ch == 0x20 && ErasesAs(last.style))
    while (blank_from_ > 0 && Want(vram, row * kScreenCols + blank_from_ - 1) == last) --blank_from_;
  int col = 0;
  while (col < kScreenCols) {
    if (Changed(vram, row * kScreenCols + col)) {
      col = WriteSpan(out, vram, row, col);
    } else {
      ++col;
    }
  }
}

// One span from a changed cell: changed cells, and short runs of unchanged
// cells between them when writing those is cheaper than a cursor move.
// Returns the column after the span.
int ScreenWriter::WriteSpan(std::string& out, const uint8_t* vram, int row, int col) {
  const int start = CheapRowStart(row, col);
  AppendMove(out, start, TermRow(row));
  for (int k = start; k < col; ++k) {
    if (EraseToRowEnd(out, vram, row, k, false)) return kScreenCols;
    out += glyphs_[shown_[row * kScreenCols + k].ch];
    cur_col_ = k + 1;
  }
  while (col < kScreenCols) {
    if (Changed(vram, row * kScreenCols + col)) {
      if (EraseToRowEnd(out, vram, row, col, true)) return kScreenCols;
      WriteCell(out, vram, row, col);
      ++col;
      continue;
    }
    if (EraseToRowEnd(out, vram, row, col, false)) return kScreenCols;
    const int next = CheapGapEnd(vram, row, col);
    if (next < 0) break;
    for (int k = col; k < next; ++k) out += glyphs_[shown_[row * kScreenCols + k].ch];
    col = next;
    cur_col_ = col < term_cols_ ? col : -1;
  }
  return col;
}

void ScreenWriter::WriteCell(std::string& out, const uint8_t* vram, int row, int col) {
  const int i = row * kScreenCols + col;
  const Shown c = Want(vram, i);
  AppendStyle(out, c.style);
  out += glyphs_[c.ch];
  shown_[i] = c;
  cur_col_ = col + 1 < term_cols_ ? col + 1 : -1;  // at the right edge: wrap pending
}

// Whether an erase in a style leaves blanks of that style: where the
// terminal erases in the current colours, any style without underline and
// reverse; elsewhere only the terminal's own default look.
bool ScreenWriter::ErasesAs(int style) const {
  const CellStyle& s = StyleAt(style);
  return erase_in_color_ ? s.Erasable() : s == CellStyle{};
}

// Blanks of one style from the cursor's cell to the end of the row: erased
// (EL; ECH on a wider terminal, whose cells beyond the screen stay as they
// are) when an erase leaves blanks of that style and is shorter than what
// it saves: the changed blanks, and from an unchanged cell (`changed_here`
// false) also the move to the first of them. The cursor stays where it is.
bool ScreenWriter::EraseToRowEnd(std::string& out, const uint8_t* vram, int row, int col,
                                 bool changed_here) {
  if (!BlankToRowEnd(col)) return false;
  const Shown first = Want(vram, row * kScreenCols + col);
  size_t changed = 0;
  for (int c = col; c < kScreenCols; ++c) {
    const int i = row * kScreenCols + c;
    if (first != shown_[i]) ++changed;
  }
  if (changed == 0) return false;
  const std::string erase =
      term_cols_ == kScreenCols ? std::string("\x1b[K") : Csi(kScreenCols - col, 'X');
  const size_t saved = changed + (changed_here ? 0 : 3);
  if (erase.size() >= saved) return false;
  AppendStyle(out, first.style);
  out += erase;
  for (int c = col; c < kScreenCols; ++c) shown_[row * kScreenCols + c] = first;
  return true;
}

// Where a span that starts at a changed cell is best begun: at the row's
// start when the unchanged cells before it are few, in the SGR in force,
// and the move to the row's start (CR LF) and those cells cost less than
// the move to the cell itself; else at the cell.
int ScreenWriter::CheapRowStart(int row, int col) const {
  if (col == 0 || sgr_ < 0) return col;
  const int term_row = TermRow(row);
  const size_t direct = MoveBytes(col, term_row).size();
  size_t cost = MoveBytes(0, term_row).size();
  for (int k = 0; k < col && cost < direct; ++k) {
    const Shown& s = shown_[row * kScreenCols + k];
    if (!(StyleAt(s.style) == StyleAt(sgr_))) return col;
    // Blanks from here to the row's end go by one erase.
    if (cost + 3 < direct && BlankToRowEnd(k)) return 0;
    cost += glyphs_[s.ch].size();
  }
  return cost < direct ? 0 : col;
}

// Whether the cells from a column to the end of the row being updated are
// to be one blank in a style an erase leaves.
bool ScreenWriter::BlankToRowEnd(int col) const { return col >= blank_from_; }

// From an unchanged cell: the column of the next change when the unchanged
// cells up to it are few, in the SGR in force, and cheaper to write again
// than a cursor move; -1 otherwise.
int ScreenWriter::CheapGapEnd(const uint8_t* vram, int row, int col) const {
  int next = col;
  size_t gap_bytes = 0;
  bool same_style = true;
  while (next < kScreenCols) {
    const int i = row * kScreenCols + next;
    if (Changed(vram, i)) break;
    if (shown_[i].style != sgr_) same_style = false;
    gap_bytes += glyphs_[shown_[i].ch].size();
    ++next;
    if (gap_bytes > 8) break;
  }
  const size_t move_bytes = MoveBytes(next, TermRow(row)).size();
  const bool next_differs = next < kScreenCols && Changed(vram, row * kScreenCols + next);
  return next_differs && same_style && gap_bytes <= move_bytes ? next : -1;
}

// The terminal's cursor stands on the emulated cursor's cell, shown or
// hidden (screen readers and magnifiers follow it), except on a row left
// out of view. It is hidden before it moves and shown after.
void ScreenWriter::PlaceCursor(std::string& out, const CursorState& cursor) {
  const int y = std::clamp(cursor.y, 0, kScreenRows - 1);
  const bool in_view = y != left_out_;
  const bool visible = cursor.Visible() && in_view;
  const bool toggle = cursor_visible_ != static_cast<int>(visible);
  if (toggle && !visible) out += "\x1b[?25l";
  if (in_view) AppendMove(out, std::clamp(cursor.x, 0, kScreenCols - 1), TermRow(y));
  if (toggle && visible) out += "\x1b[?25h";
  cursor_visible_ = visible;
}
