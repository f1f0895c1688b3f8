// The terminal backend's output side in-process: the detection rules, the
// attribute styles, and the diffing writer, whose frames are fed into a
// terminal emulator and compared with the cell buffer after every frame.
#include <gtest/gtest.h>
#include <vterm.h>

#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "harness/pty.h"
#include "platform/cp437.h"
#include "platform/terminal_writer.h"

namespace {

// ---- detection --------------------------------------------------------------

TEST(TerminalDetect, ColourModeFromTheEnvironment) {
  struct {
    const char* term;
    const char* colorterm;
    const char* no_color;
    ColorMode want;
  } cases[] = {
      {"xterm-256color", "truecolor", nullptr, ColorMode::TrueColor},
      {"xterm", "24bit", nullptr, ColorMode::TrueColor},
      {"tmux-256color", nullptr, nullptr, ColorMode::Color256},
      {"xterm-256color", "", nullptr, ColorMode::Color256},
      {"xterm", nullptr, nullptr, ColorMode::Color16},
      {"screen", nullptr, nullptr, ColorMode::Color16},
      {"rxvt-unicode", "rxvt-xpm", nullptr, ColorMode::Color16},
      {"linux", nullptr, nullptr, ColorMode::Color8},
      {"vt100", nullptr, nullptr, ColorMode::Mono},
      {"vt220", "truecolor", nullptr, ColorMode::Mono},
      {"dumb", nullptr, nullptr, ColorMode::Mono},
      {"", nullptr, nullptr, ColorMode::Mono},
      {nullptr, nullptr, nullptr, ColorMode::Mono},
      {"xterm-256color", "truecolor", "1", ColorMode::Mono},
      {"xterm-256color", nullptr, "", ColorMode::Color256},  // empty NO_COLOR: unset
  };
  for (const auto& c : cases)
    EXPECT_EQ(DetectColorMode(c.term, c.colorterm, c.no_color), c.want)
        << (c.term ? c.term : "(null)") << " / " << (c.colorterm ? c.colorterm : "(null)");
}

TEST(TerminalDetect, MouseReportsFromTerm) {
  struct {
    const char* term;
    bool mouse;
  } cases[] = {
      {"xterm", true},      {"xterm-256color", true}, {"screen.xterm-256color", true},
      {"tmux-256color", true}, {"rxvt-unicode-256color", true}, {"alacritty", true},
      {"st-256color", true}, {"linux", false},       {"dumb", false},
      {"vt220", false},     {"vt100", false},         {"", false},
      {nullptr, false},     {"stupid", false},
  };
  for (const auto& c : cases) EXPECT_EQ(TermTakesMouse(c.term), c.mouse) << (c.term ? c.term : "(null)");
}

// ---- styles -----------------------------------------------------------------

TEST(TerminalStyle, ColoursInEachMode) {
  struct {
    ColorMode mode;
    uint8_t attr;
    const char* fg;
    const char* bg;
    bool bold;
  } cases[] = {
      // PC order: 1 blue, 4 red, 6 brown; the exact VGA palette.
      {ColorMode::TrueColor, 0x61, "38;2;0;0;170", "48;2;170;85;0", false},
      {ColorMode::TrueColor, 0x0C, "38;2;255;85;85", "48;2;0;0;0", false},
      {ColorMode::TrueColor, 0x78, "38;2;85;85;85", "48;2;170;170;170", false},
      // The 6x6x6 cube or the grey ramp, whichever is nearer.
      {ColorMode::Color256, 0x10, "38;5;16", "48;5;19", false},
      {ColorMode::Color256, 0x06, "38;5;130", "48;5;16", false},
      {ColorMode::Color256, 0x07, "38;5;248", "48;5;16", false},
      {ColorMode::Color256, 0x08, "38;5;240", "48;5;16", false},
      {ColorMode::Color256, 0x0E, "38;5;227", "48;5;16", false},
      {ColorMode::Color256, 0x0F, "38;5;231", "48;5;16", false},
      // 16 colours: the bit swap, bright foregrounds 90-97.
      {ColorMode::Color16, 0x14, "31", "44", false},
      {ColorMode::Color16, 0x41, "34", "41", false},
      {ColorMode::Color16, 0x6B, "96", "43", false},
      {ColorMode::Color16, 0x0E, "93", "40", false},
      // 8 colours: bright foregrounds are bold on the dark colour.
      {ColorMode::Color8, 0x1E, "33", "44", true},
      {ColorMode::Color8, 0x17, "37", "44", false},
      {ColorMode::Color8, 0x09, "34", "40", true},
  };
  for (const auto& c : cases) {
    CellStyle s = StyleOf(c.attr, c.mode);
    EXPECT_EQ(s.fg, c.fg) << int(c.attr);
    EXPECT_EQ(s.bg, c.bg) << int(c.attr);
    EXPECT_EQ(s.bold, c.bold) << int(c.attr);
    EXPECT_FALSE(s.blink || s.underline || s.reverse || s.hidden) << int(c.attr);
  }
}

TEST(TerminalStyle, BlinkIsSgr5OverTheDarkBackground) {
  for (ColorMode m : {ColorMode::TrueColor, ColorMode::Color256, ColorMode::Color16, ColorMode::Color8}) {
    CellStyle blink = StyleOf(0x9E, m), plain = StyleOf(0x1E, m);
    EXPECT_TRUE(blink.blink);
    EXPECT_EQ(blink.bg, plain.bg);
    EXPECT_EQ(blink.fg, plain.fg);
  }
  EXPECT_TRUE(StyleOf(0x87, ColorMode::Mono).blink);
}

TEST(TerminalStyle, MonochromeAttributes) {
  struct {
    uint8_t attr;
    bool bold, underline, reverse, hidden;
  } cases[] = {
      {0x07, false, false, false, false}, {0x0F, true, false, false, false},
      {0x01, false, true, false, false},  {0x09, true, true, false, false},
      {0x70, false, false, true, false},  {0x78, true, false, true, false},
      {0x00, false, false, false, true},  {0x17, false, false, false, false},
  };
  for (const auto& c : cases) {
    CellStyle s = StyleOf(c.attr, ColorMode::Mono);
    EXPECT_TRUE(s.fg.empty() && s.bg.empty()) << int(c.attr);
    EXPECT_EQ(s.bold, c.bold) << int(c.attr);
    EXPECT_EQ(s.underline, c.underline) << int(c.attr);
    EXPECT_EQ(s.reverse, c.reverse) << int(c.attr);
    EXPECT_EQ(s.hidden, c.hidden) << int(c.attr);
  }
}

TEST(TerminalStyle, SgrSendsOnlyWhatChanges) {
  const ColorMode m = ColorMode::Color16;
  CellStyle a = StyleOf(0x1E, m), b = StyleOf(0x1F, m), c = StyleOf(0x4F, m);
  EXPECT_EQ(SgrChange(nullptr, a), "\x1b[0;93;44m");
  EXPECT_EQ(SgrChange(&a, a), "");
  EXPECT_EQ(SgrChange(&a, b), "\x1b[97m");
  EXPECT_EQ(SgrChange(&b, c), "\x1b[41m");
  EXPECT_EQ(SgrChange(&a, c), "\x1b[97;41m");
  // Switching an attribute off starts again from 0.
  CellStyle blink = StyleOf(0x9E, m);
  EXPECT_EQ(SgrChange(&a, blink), "\x1b[5m");
  EXPECT_EQ(SgrChange(&blink, a), "\x1b[0;93;44m");
  CellStyle bold8 = StyleOf(0x1E, ColorMode::Color8), dim8 = StyleOf(0x17, ColorMode::Color8);
  EXPECT_EQ(SgrChange(&bold8, dim8), "\x1b[0;37;44m");
  EXPECT_EQ(SgrChange(&dim8, bold8), "\x1b[1;33m");
}

// ---- the writer against an emulator -------------------------------------------

class Emulator {
 public:
  Emulator(int cols, int rows) : cols_(cols), rows_(rows) {
    vt_ = vterm_new(rows, cols);
    vterm_set_utf8(vt_, 1);
    screen_ = vterm_obtain_screen(vt_);
    vterm_screen_reset(screen_, 1);
  }
  ~Emulator() { vterm_free(vt_); }
  void Feed(const std::string& bytes) { vterm_input_write(vt_, bytes.data(), bytes.size()); }

  std::string Text(int row, int col) const {
    VTermScreenCell c;
    vterm_screen_get_cell(screen_, VTermPos{row, col}, &c);
    std::string s;
    for (int i = 0; i < VTERM_MAX_CHARS_PER_CELL && c.chars[i]; ++i) AppendUtf8(s, c.chars[i]);
    return s.empty() ? " " : s;
  }
  // The PC attribute of a true-colour cell, -1 when a colour is no VGA one.
  int Attr(int row, int col) const {
    VTermScreenCell c;
    vterm_screen_get_cell(screen_, VTermPos{row, col}, &c);
    int fg = Vga(c.fg), bg = Vga(c.bg);
    if (fg < 0 || bg < 0 || bg > 7) return -1;
    return (c.attrs.blink ? 0x80 : 0) | bg << 4 | fg;
  }
  VTermPos Cursor() const {
    VTermPos p;
    vterm_state_get_cursorpos(vterm_obtain_state(vt_), &p);
    return p;
  }

 private:
  static int Vga(VTermColor col) {
    if (!VTERM_COLOR_IS_RGB(&col)) return -1;
    uint32_t rgb = uint32_t(col.rgb.red) << 16 | uint32_t(col.rgb.green) << 8 | col.rgb.blue;
    for (int i = 0; i < 16; ++i)
      if (zebpty::kVgaRgb[i] == rgb) return i;
    return -1;
  }
  static void AppendUtf8(std::string& s, uint32_t cp) {
    if (cp < 0x80) {
      s += char(cp);
    } else if (cp < 0x800) {
      s += char(0xC0 | cp >> 6);
      s += char(0x80 | (cp & 0x3F));
    } else {
      s += char(0xE0 | cp >> 12);
      s += char(0x80 | ((cp >> 6) & 0x3F));
      s += char(0x80 | (cp & 0x3F));
    }
  }
  VTerm* vt_;
  VTermScreen* screen_;
  int cols_, rows_;
};

int Differences(const Emulator& e, const std::vector<uint8_t>& vram, std::string& why) {
  int bad = 0;
  for (int r = 0; r < kScreenRows; ++r) {
    for (int c = 0; c < kScreenCols; ++c) {
      const int i = r * kScreenCols + c;
      const std::string want = Cp437Glyph(vram[i * 2], true);
      const int attr = vram[i * 2 + 1];
      if (e.Text(r, c) != want || e.Attr(r, c) != attr) {
        if (bad++ < 5)
          why += "(" + std::to_string(r) + "," + std::to_string(c) + ") '" + e.Text(r, c) + "' " +
                 std::to_string(e.Attr(r, c)) + " want '" + want + "' " + std::to_string(attr) + "\n";
      }
    }
  }
  return bad;
}

class WriterAgainstEmulator : public ::testing::TestWithParam<int> {};

// Random edits, frame after frame: spans, single cells, the last column and
// the bottom right corner, blanks of several kinds, cursor moves. After each
// frame the emulator shows exactly the cell buffer, and a frame without
// changes sends nothing.
TEST_P(WriterAgainstEmulator, EveryFrameLeavesTheTerminalEqualToTheBuffer) {
  const int width = GetParam();
  Emulator emu(width, 30);
  ScreenWriter w(ColorMode::TrueColor, true);
  w.SetTerminalWidth(width);
  std::vector<uint8_t> vram(kScreenCols * kScreenRows * 2);
  std::mt19937 rng(12345 + width);
  auto pick = [&](int n) { return static_cast<int>(rng() % n); };
  for (size_t i = 0; i < vram.size(); i += 2) {
    vram[i] = ' ';
    vram[i + 1] = 0x17;
  }
  CursorState cur;
  for (int frame = 0; frame < 300; ++frame) {
    const int edits = 1 + pick(6);
    for (int e = 0; e < edits; ++e) {
      const int row = pick(4) == 0 ? kScreenRows - 1 : pick(kScreenRows);
      const int col = pick(3) == 0 ? kScreenCols - 1 - pick(3) : pick(kScreenCols);
      const int len = 1 + pick(pick(2) ? 4 : 30);
      const uint8_t attr = static_cast<uint8_t>(pick(3) ? 0x17 + pick(2) : pick(256));
      for (int k = 0; k < len && col + k < kScreenCols; ++k) {
        const int i = (row * kScreenCols + col + k) * 2;
        const int kind = pick(5);
        vram[i] = kind == 0 ? 0x00 : kind == 1 ? 0xFF : kind == 2 ? ' ' : static_cast<uint8_t>(pick(256));
        if (pick(4)) vram[i + 1] = attr;
      }
    }
    cur.x = pick(kScreenCols);
    cur.y = pick(kScreenRows);
    cur.start = pick(5) == 0 ? 0x20 : 6;
    const std::string out = w.Frame(vram.data(), cur);
    emu.Feed(out);
    std::string why;
    ASSERT_EQ(Differences(emu, vram, why), 0) << "frame " << frame << "\n" << why;
    if (cur.Visible()) {
      ASSERT_EQ(emu.Cursor().row, cur.y) << "frame " << frame;
      ASSERT_EQ(emu.Cursor().col, cur.x) << "frame " << frame;
    }
    ASSERT_EQ(w.Frame(vram.data(), cur), "") << "frame " << frame;
    if (frame == 150) {  // as after a resize or a continue
      w.Invalidate();
      const std::string again = w.Frame(vram.data(), cur);
      EXPECT_EQ(again.find("\x1b[H\x1b[2J"), again.find("\x1b[H"));
      emu.Feed(again);
      ASSERT_EQ(Differences(emu, vram, why), 0) << "after invalidate\n" << why;
    }
  }
}

INSTANTIATE_TEST_SUITE_P(Widths, WriterAgainstEmulator, ::testing::Values(80, 100),
                         [](const auto& info) { return "Columns" + std::to_string(info.param); });

TEST(TerminalWriter, FirstFrameClearsInTheCommonestBackground) {
  ScreenWriter w(ColorMode::Color16, true);
  std::vector<uint8_t> vram(kScreenCols * kScreenRows * 2);
  for (size_t i = 0; i < vram.size(); i += 2) {
    vram[i] = ' ';
    vram[i + 1] = 0x1F;
  }
  const char* text = "Main Menu";
  for (int i = 0; text[i]; ++i) {
    vram[(10 * kScreenCols + 30 + i) * 2] = static_cast<uint8_t>(text[i]);
    vram[(10 * kScreenCols + 30 + i) * 2 + 1] = 0x4E;
  }
  CursorState cur;
  cur.start = 0x20;
  const std::string out = w.Frame(vram.data(), cur);
  // Clear in blue, then only the text: no blanks are written.
  EXPECT_EQ(out, "\x1b[0;97;44m\x1b[H\x1b[2J\x1b[11;31H\x1b[93;41mMain Menu\x1b[?25l");
}

TEST(TerminalWriter, ShortUnchangedRunsAreRewrittenInsteadOfAMove) {
  ScreenWriter w(ColorMode::Color16, true);
  std::vector<uint8_t> vram(kScreenCols * kScreenRows * 2);
  for (size_t i = 0; i < vram.size(); i += 2) {
    vram[i] = '.';
    vram[i + 1] = 0x07;
  }
  CursorState cur;
  cur.start = 0x20;
  w.Frame(vram.data(), cur);
  vram[(3 * kScreenCols + 10) * 2] = 'a';
  vram[(3 * kScreenCols + 12) * 2] = 'b';  // one unchanged cell between
  vram[(3 * kScreenCols + 40) * 2] = 'c';  // far: a move
  EXPECT_EQ(w.Frame(vram.data(), cur), "\x1b[4;11Ha.b\x1b[41Gc");
}

}  // namespace
