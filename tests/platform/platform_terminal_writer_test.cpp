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

TEST(TerminalDetect, ProfileFromTheEnvironment) {
  struct {
    const char* term;
    bool erase_in_color, linux_console, rxvt_keys, addressable;
  } cases[] = {
      {"xterm-256color", true, false, false, true}, {"tmux-256color", true, false, false, true},
      {"linux", true, true, false, true},           {"rxvt-unicode", true, false, true, true},
      {"st-256color", true, false, false, true},    {"screen", false, false, false, true},
      {"screen.xterm-256color", false, false, false, true},
      {"vt100", false, false, false, true},         {"vt220", false, false, false, true},
      {"dumb", false, false, false, false},         {nullptr, false, false, false, true},
      {"", false, false, false, true},
  };
  for (const auto& c : cases) {
    const TerminalProfile p = ProfileOf(c.term, nullptr, nullptr, true);
    const char* name = c.term ? c.term : "(unset)";
    EXPECT_EQ(p.erase_in_color, c.erase_in_color) << name;
    EXPECT_EQ(p.linux_console, c.linux_console) << name;
    EXPECT_EQ(p.rxvt_keys, c.rxvt_keys) << name;
    EXPECT_EQ(p.addressable, c.addressable) << name;
    EXPECT_EQ(p.colors, DetectColorMode(c.term, nullptr, nullptr)) << name;
    EXPECT_EQ(p.mouse, TermTakesMouse(c.term)) << name;
  }
  EXPECT_FALSE(ProfileOf("xterm", nullptr, nullptr, false).utf8);
  EXPECT_EQ(ProfileOf("xterm", "truecolor", "1", true).colors, ColorMode::Mono);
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

// Without colours, on a screen whose main background is known, every other
// background shows in reverse: the launcher's bar (white on red on blue),
// the browser's bar (black on grey) and a marker stay visible.
TEST(TerminalStyle, WithoutColoursTheMainBackgroundDecides) {
  struct {
    int main_bg;
    uint8_t attr;
    bool reverse, bold, underline, hidden;
  } cases[] = {
      {1, 0x1E, false, true, false, false},  // menu text, yellow on blue
      {1, 0x4F, true, true, false, false},   // the bar, white on red
      {1, 0x70, true, false, false, false},  // black on grey
      {1, 0x11, false, false, false, true},  // blue on blue: nothing to see
      {0, 0x07, false, false, false, false}, {0, 0x70, true, false, false, false},
      {0, 0x01, false, false, true, false},  {0, 0x00, false, false, false, true},
      {7, 0x70, false, false, false, false}, // a grey screen shows plain...
      {7, 0x0F, true, true, false, false},   // ...and its black bar reversed
      {7, 0x71, false, false, true, false},
  };
  for (const auto& c : cases) {
    const CellStyle s = StyleOf(c.attr, ColorMode::Mono, c.main_bg);
    EXPECT_TRUE(s.fg.empty() && s.bg.empty());
    EXPECT_EQ(s.reverse, c.reverse) << int(c.attr) << " on " << c.main_bg;
    EXPECT_EQ(s.bold, c.bold) << int(c.attr) << " on " << c.main_bg;
    EXPECT_EQ(s.underline, c.underline) << int(c.attr) << " on " << c.main_bg;
    EXPECT_EQ(s.hidden, c.hidden) << int(c.attr) << " on " << c.main_bg;
  }
  // Every background other than the main one differs from the main one.
  for (int main_bg = 0; main_bg < 8; ++main_bg)
    for (int bg = 0; bg < 8; ++bg)
      EXPECT_EQ(StyleOf(static_cast<uint8_t>(bg << 4 | 0x0E), ColorMode::Mono, main_bg).reverse,
                bg != main_bg);
}

// With the main foreground known too, a cell on the main background in
// another foreground is underlined: a bar that differs from the other
// entries only in its text colour stays visible.
TEST(TerminalStyle, WithoutColoursTheMainColoursDecide) {
  struct {
    int main_bg, main_fg;
    uint8_t attr;
    bool reverse, bold, underline, hidden;
  } cases[] = {
      {1, 14, 0x1E, false, true, false, false},  // menu text
      {1, 14, 0x1F, false, true, true, false},   // a bar in white on the menu's blue
      {1, 14, 0x16, false, false, true, false},  // brown: only the intensity differs
      {1, 14, 0x4E, true, true, false, false},   // the default bar
      {1, 14, 0x44, true, false, false, true},   // a bar without visible text: reversed blanks
      {1, 14, 0x19, false, true, true, false},   // light blue on blue shows...
      {1, 14, 0x11, false, false, false, true},  // ...blue on blue does not
      {0, 7, 0x07, false, false, false, false},  // DOS text
      {0, 7, 0x01, false, false, true, false},
      {0, 7, 0x08, false, true, true, false},    // dark grey on black shows
      {0, 15, 0x0F, false, true, false, false},  // the setup's menu and marker
      {7, 0, 0x70, false, false, false, false},  // a grey screen...
      {7, 0, 0x0F, true, true, false, false},    // ...and its black bar
  };
  for (const auto& c : cases) {
    const CellStyle s = StyleOf(c.attr, ColorMode::Mono, c.main_bg, c.main_fg);
    const std::string what = std::to_string(c.attr) + " on " + std::to_string(c.main_bg) + "/" +
                             std::to_string(c.main_fg);
    EXPECT_TRUE(s.fg.empty() && s.bg.empty()) << what;
    EXPECT_EQ(s.reverse, c.reverse) << what;
    EXPECT_EQ(s.bold, c.bold) << what;
    EXPECT_EQ(s.underline, c.underline) << what;
    EXPECT_EQ(s.hidden, c.hidden) << what;
  }
  // Every attribute but the main one looks different from the main one,
  // unless both show nothing but blanks.
  for (int main_bg = 0; main_bg < 8; ++main_bg)
    for (int main_fg = 0; main_fg < 16; ++main_fg) {
      const CellStyle main = StyleOf(static_cast<uint8_t>(main_bg << 4 | main_fg), ColorMode::Mono,
                                     main_bg, main_fg);
      for (int a = 0; a < 128; ++a) {
        if (a == (main_bg << 4 | main_fg)) continue;
        const CellStyle s = StyleOf(static_cast<uint8_t>(a), ColorMode::Mono, main_bg, main_fg);
        if (s.hidden && main.hidden) continue;
        EXPECT_FALSE(s == main && s.hidden == main.hidden) << a << " on " << main_bg << "/" << main_fg;
      }
    }
}

TEST(TerminalStyle, MainColoursOfAScreen) {
  std::vector<uint8_t> vram(kScreenCols * kScreenRows * 2, 0);
  for (int i = 0; i < kScreenCols * kScreenRows; ++i) vram[i * 2 + 1] = i < 1200 ? 0x1E : 0x4F;
  for (int i = 0; i < 100; ++i) vram[i * 2 + 1] = 0x17;
  EXPECT_EQ(MainBackground(vram.data()), 1);
  EXPECT_EQ(MainForeground(vram.data(), 1), 14);
  EXPECT_EQ(MainForeground(vram.data(), 4), 15);
  for (int i = 0; i < kScreenCols * kScreenRows; ++i) vram[i * 2 + 1] = i % 2 ? 0x70 : 0x07;
  EXPECT_EQ(MainBackground(vram.data()), 0) << "of two equally common, the lower";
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
  VTermScreenCell CellAt(int row, int col) const {
    VTermScreenCell c;
    vterm_screen_get_cell(screen_, VTermPos{row, col}, &c);
    return c;
  }
  bool DefaultBg(int row, int col) const {
    VTermScreenCell c;
    vterm_screen_get_cell(screen_, VTermPos{row, col}, &c);
    return VTERM_COLOR_IS_DEFAULT_BG(&c.bg);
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

// The screen rows as the terminal shows them: with a row left out, the
// rows below it one row higher.
int Differences(const Emulator& e, const std::vector<uint8_t>& vram, std::string& why,
                int left_out = -1) {
  int bad = 0;
  for (int r = 0; r < kScreenRows; ++r) {
    if (r == left_out) continue;
    const int tr = left_out >= 0 && r > left_out ? r - 1 : r;
    for (int c = 0; c < kScreenCols; ++c) {
      const int i = r * kScreenCols + c;
      const std::string want = Cp437Glyph(vram[i * 2], true);
      const int attr = vram[i * 2 + 1];
      if (e.Text(tr, c) != want || e.Attr(tr, c) != attr) {
        if (bad++ < 5)
          why += std::string("(") + std::to_string(r) + "," + std::to_string(c) + ") '" + e.Text(tr, c) + "' " +
                 std::to_string(e.Attr(tr, c)) + " want '" + want + "' " + std::to_string(attr) + "\n";
      }
    }
  }
  return bad;
}

struct EmulatorCase {
  const char* name;
  int cols, rows;
  bool erase_in_color;
  int left_out;  // the screen row left out of view, -1 none
};

class WriterAgainstEmulator : public ::testing::TestWithParam<EmulatorCase> {};

// Random edits, frame after frame: spans, single cells, the last column and
// the bottom right corner, blanks of several kinds, cursor moves. After each
// frame the emulator shows exactly the cell buffer, and a frame without
// changes sends nothing. On terminals wider or taller than the screen, and
// with one row left out of a 24-row view.
TEST_P(WriterAgainstEmulator, EveryFrameLeavesTheTerminalEqualToTheBuffer) {
  const EmulatorCase& wc = GetParam();
  Emulator emu(wc.cols, wc.rows);
  TerminalProfile profile;
  profile.colors = ColorMode::TrueColor;
  profile.erase_in_color = wc.erase_in_color;
  ScreenWriter w(profile);
  w.SetTerminalSize(wc.cols, wc.rows);
  w.SetLeftOutRow(wc.left_out);
  std::vector<uint8_t> vram(kScreenCols * kScreenRows * 2);
  std::mt19937 rng(12345 + wc.cols + wc.rows);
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
      const bool to_end = pick(4) == 0;  // blanks to the end of the row
      for (int k = 0; (to_end || k < len) && col + k < kScreenCols; ++k) {
        const int i = (row * kScreenCols + col + k) * 2;
        const int kind = to_end ? 2 : pick(5);
        vram[i] = kind == 0 ? 0x00 : kind == 1 ? 0xFF : kind == 2 ? ' ' : static_cast<uint8_t>(pick(256));
        if (to_end || pick(4)) vram[i + 1] = attr;
      }
    }
    cur.x = pick(kScreenCols);
    cur.y = pick(kScreenRows);
    cur.start = pick(5) == 0 ? 0x20 : 6;
    const std::string out = w.Frame(vram.data(), cur);
    emu.Feed(out);
    std::string why;
    ASSERT_EQ(Differences(emu, vram, why, wc.left_out), 0) << "frame " << frame << "\n" << why;
    if (cur.Visible() && cur.y != wc.left_out) {
      ASSERT_EQ(emu.Cursor().row, wc.left_out >= 0 && cur.y > wc.left_out ? cur.y - 1 : cur.y)
          << "frame " << frame;
      ASSERT_EQ(emu.Cursor().col, cur.x) << "frame " << frame;
    }
    ASSERT_EQ(w.Frame(vram.data(), cur), "") << "frame " << frame;
    if (frame == 150) {  // as after a resize or a continue
      w.Invalidate();
      const std::string again = w.Frame(vram.data(), cur);
      EXPECT_NE(again.find("\x1b[H\x1b[2J"), std::string::npos);
      emu.Feed(again);
      ASSERT_EQ(Differences(emu, vram, why, wc.left_out), 0) << "after invalidate\n" << why;
    }
  }
  // Outside the screen the terminal keeps its default colours.
  for (int r = 0; r < wc.rows; ++r)
    for (int c = 0; c < wc.cols; ++c)
      if (r >= kScreenRows || c >= kScreenCols) {
        ASSERT_TRUE(emu.DefaultBg(r, c)) << r << "," << c;
      }
}

INSTANTIATE_TEST_SUITE_P(
    Terminals, WriterAgainstEmulator,
    ::testing::Values(EmulatorCase{"Exact80x25", 80, 25, true, -1},
                      EmulatorCase{"Wider100x30", 100, 30, true, -1},
                      EmulatorCase{"NoEraseInColour", 80, 25, false, -1},
                      EmulatorCase{"NoEraseWider", 100, 30, false, -1},
                      EmulatorCase{"Rows24LeavingOutRow1", 80, 24, true, 0},
                      EmulatorCase{"Rows24LeavingOutRow13", 80, 24, true, 12},
                      EmulatorCase{"Rows24LeavingOutRow25", 80, 24, false, 24}),
    [](const auto& info) { return std::string(info.param.name); });

// Where the terminal erases in its default colours, no erase (ED, EL, ECH)
// is sent while a colour other than the default is in force.
TEST(TerminalWriter, NoEraseInAColourWhereTheTerminalErasesInItsDefaults) {
  TerminalProfile profile;
  profile.colors = ColorMode::Color16;
  profile.erase_in_color = false;
  ScreenWriter w(profile);
  std::vector<uint8_t> vram(kScreenCols * kScreenRows * 2);
  for (size_t i = 0; i < vram.size(); i += 2) {
    vram[i] = ' ';
    vram[i + 1] = 0x1E;
  }
  CursorState cur;
  cur.start = 0x20;
  std::string all = w.Frame(vram.data(), cur);
  for (int c = 0; c < 60; ++c) vram[(5 * kScreenCols + c) * 2] = 'x';
  all += w.Frame(vram.data(), cur);
  for (int c = 0; c < 60; ++c) vram[(5 * kScreenCols + c) * 2] = ' ';
  all += w.Frame(vram.data(), cur);
  // Walk the SGRs and erases.
  bool coloured_bg = false;
  for (size_t p = 0; (p = all.find("\x1b[", p)) != std::string::npos; p += 2) {
    const size_t end = all.find_first_not_of("0123456789;", p + 2);
    ASSERT_NE(end, std::string::npos);
    const std::string params = all.substr(p + 2, end - p - 2);
    const char final = all[end];
    if (final == 'm') {
      size_t q = 0;
      while (q <= params.size()) {
        size_t e = params.find(';', q);
        if (e == std::string::npos) e = params.size();
        const int v = q == e ? 0 : std::stoi(params.substr(q, e - q));
        if (v == 0 || v == 49) coloured_bg = false;
        if ((v >= 40 && v <= 47) || (v >= 100 && v <= 107)) coloured_bg = true;
        q = e + 1;
      }
    } else if (final == 'J' || final == 'K' || final == 'X') {
      EXPECT_FALSE(coloured_bg) << "erase at byte " << p;
    }
  }
}

// A page of text replaced by shorter lines: where the terminal erases in
// the current colours, the leftover text goes by one erase to the end of
// the row (ECH on a wider terminal, whose cells beyond the screen stay).
TEST(TerminalWriter, BlanksToTheRowsEndAreErased) {
  for (int cols : {80, 100}) {
    ScreenWriter w(ColorMode::Color16, true);
    w.SetTerminalWidth(cols);
    std::vector<uint8_t> vram(kScreenCols * kScreenRows * 2);
    for (size_t i = 0; i < vram.size(); i += 2) {
      vram[i] = ' ';
      vram[i + 1] = 0x07;
    }
    CursorState cur;
    cur.start = 0x20;
    cur.x = 5;  // after the new text: the erase leaves it there
    cur.y = 3;
    const std::string long_line(70, 'L');
    for (int c = 0; c < 70; ++c) vram[(3 * kScreenCols + c) * 2] = 'L';
    w.Frame(vram.data(), cur);
    for (int c = 0; c < 70; ++c) vram[(3 * kScreenCols + c) * 2] = c < 5 ? 's' : ' ';
    const std::string out = w.Frame(vram.data(), cur);
    const std::string erase = cols == 80 ? "\x1b[K" : "\x1b[75X";
    EXPECT_EQ(out.substr(out.size() - erase.size() - 5), "sssss" + erase) << cols;
    EXPECT_EQ(out.find(' '), std::string::npos) << cols;
  }
}

// The row left out of a 24-row view: one that shows nothing, the same one
// while it still shows nothing, never the row that matters.
TEST(TerminalWriter, RowLeftOutOfA24RowView) {
  struct Case {
    const char* name;
    std::vector<int> rows_with_text;  // 0-based
    int matters, previous, want;
  };
  const Case cases[] = {
      {"a full screen: the last row", {}, 3, -1, 24},
      {"a full screen, the last row matters: the first", {}, 24, -1, 0},
      {"the lowest blank row", {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 17, 18, 19, 20, 21, 22, 24}, 24, -1, 23},
      {"the blank row left out before stays out", {0, 1, 2, 24}, 24, 5, 5},
      {"unless it now matters", {0, 1, 2, 24}, 5, 5, 23},
      {"a blank row that matters is kept", {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 17, 18, 19, 20, 21, 22, 24}, 23, -1, 24},
  };
  for (const Case& c : cases) {
    std::vector<uint8_t> vram(kScreenCols * kScreenRows * 2);
    const bool full = c.rows_with_text.empty();
    for (int r = 0; r < kScreenRows; ++r)
      for (int col = 0; col < kScreenCols; ++col) {
        vram[(r * kScreenCols + col) * 2] = full && col == 0 ? 'x' : ' ';
        vram[(r * kScreenCols + col) * 2 + 1] = 0x1E;
      }
    for (int r : c.rows_with_text) vram[(r * kScreenCols + 10) * 2] = 'T';
    EXPECT_EQ(RowToLeaveOut(vram.data(), c.matters, c.previous), c.want) << c.name;
  }
  // A band of blanks in another colour shows nothing either; blanks in two
  // backgrounds (a frame's edge) do.
  std::vector<uint8_t> vram(kScreenCols * kScreenRows * 2);
  for (int i = 0; i < kScreenCols * kScreenRows; ++i) {
    vram[i * 2] = 'x';
    vram[i * 2 + 1] = 0x1E;
  }
  for (int col = 0; col < kScreenCols; ++col) {
    vram[(7 * kScreenCols + col) * 2] = ' ';
    vram[(7 * kScreenCols + col) * 2 + 1] = 0x70;
    vram[(9 * kScreenCols + col) * 2] = ' ';
    vram[(9 * kScreenCols + col) * 2 + 1] = col < 40 ? 0x70 : 0x1E;
  }
  EXPECT_EQ(RowToLeaveOut(vram.data(), 0, -1), 7);
}

// Without colours, on a terminal that erases in its default colours: a
// menu of four equal entries, one of them selected, in the programs'
// default colours and in colour choices where the bar shares the menu's
// background. What the emulator shows of the selected entry differs from
// the others in every cell (or, for the setup, by its marker), no colour
// is sent, and the other entries look alike.
TEST(TerminalWriter, WithoutColoursTheSelectedEntryStandsOut) {
  struct Case {
    const char* name;
    uint8_t screen, bar, marker;  // marker: the attribute of a marker cell, 0 none
  };
  const Case cases[] = {
      {"launcher and browser defaults", 0x1E, 0x4E, 0},
      {"a bar on the menu's background", 0x1E, 0x1F, 0},
      {"a bar on the menu's background, text dimmer", 0x1E, 0x16, 0},
      {"a bar whose text has its background's colour", 0x1E, 0x44, 0},
      {"a grey menu with a black bar", 0x70, 0x0F, 0},
      {"setup defaults: white on black and a marker", 0x0F, 0x0F, 0x0F},
  };
  constexpr int kEntryRow = 5, kEntryCol = 4, kWidth = 20;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TerminalProfile profile;
    profile.colors = ColorMode::Mono;
    profile.erase_in_color = false;
    ScreenWriter w(profile);
    std::vector<uint8_t> vram(kScreenCols * kScreenRows * 2);
    for (size_t i = 0; i < vram.size(); i += 2) {
      vram[i] = ' ';
      vram[i + 1] = c.screen;
    }
    const int selected = 2;
    for (int e = 0; e < 4; ++e) {
      const std::string text = "Entry";
      for (int k = 0; k < kWidth; ++k) {
        const int i = ((kEntryRow + e) * kScreenCols + kEntryCol + k) * 2;
        vram[i] = k < static_cast<int>(text.size()) ? static_cast<uint8_t>(text[k]) : ' ';
        vram[i + 1] = e == selected ? c.bar : c.screen;
      }
      if (c.marker) vram[((kEntryRow + e) * kScreenCols + kEntryCol - 1) * 2] = e == selected ? 16 : ' ';
    }
    CursorState cur;
    cur.start = 0x20;
    Emulator emu(kScreenCols, kScreenRows);
    const std::string out = w.Frame(vram.data(), cur);
    emu.Feed(out);
    auto look = [&](int row, int col) {
      const VTermScreenCell cell = emu.CellAt(row, col);
      EXPECT_TRUE(VTERM_COLOR_IS_DEFAULT_FG(&cell.fg) && VTERM_COLOR_IS_DEFAULT_BG(&cell.bg));
      return emu.Text(row, col) + (cell.attrs.reverse ? "R" : "") + (cell.attrs.underline ? "U" : "") +
             (cell.attrs.bold ? "B" : "");
    };
    for (int k = c.marker ? -1 : 0; k < kWidth; ++k) {
      const std::string normal = look(kEntryRow, kEntryCol + k);
      EXPECT_EQ(look(kEntryRow + 1, kEntryCol + k), normal) << "column " << k;
      if (c.marker) continue;
      EXPECT_NE(look(kEntryRow + selected, kEntryCol + k), normal) << "column " << k;
    }
    if (c.marker) {
      EXPECT_EQ(emu.Text(kEntryRow + selected, kEntryCol - 1), "►");
      EXPECT_EQ(emu.Text(kEntryRow + selected, kEntryCol), "E");
    }
  }
}

// Pages of text, each replacing the last as a pager's do: what is sent for
// a page is little more than its text (a line end and an erase a line),
// and the emulator shows the page exactly. Where the terminal erases only
// in its default colours, the erase still serves text in those colours.
TEST(TerminalWriter, PagesOfTextCostLittleMoreThanTheirText) {
  struct Case {
    const char* name;
    ColorMode mode;
    bool erase_in_color;
  };
  const Case cases[] = {
      {"true colour, erasing in colour", ColorMode::TrueColor, true},
      {"no colours, erasing in the default colours", ColorMode::Mono, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TerminalProfile profile;
    profile.colors = c.mode;
    profile.erase_in_color = c.erase_in_color;
    ScreenWriter w(profile);
    Emulator emu(kScreenCols, kScreenRows);
    std::vector<uint8_t> vram(kScreenCols * kScreenRows * 2);
    std::mt19937 rng(77);
    CursorState cur;
    for (int page = 0; page < 20; ++page) {
      size_t text_bytes = 0;
      for (size_t i = 0; i < vram.size(); i += 2) {
        vram[i] = ' ';
        vram[i + 1] = 0x07;
      }
      for (int row = 0; row < kScreenRows - 1; ++row) {
        // Words to a random length; now and then an empty line.
        const int len = rng() % 6 == 0 ? 0 : static_cast<int>(rng() % 79);
        for (int col = 0; col < len; ++col) {
          vram[(row * kScreenCols + col) * 2] = rng() % 6 == 0 ? ' ' : static_cast<uint8_t>('a' + rng() % 26);
          ++text_bytes;
        }
      }
      const std::string prompt = "Press any key to continue.";
      for (size_t k = 0; k < prompt.size(); ++k)
        vram[((kScreenRows - 1) * kScreenCols + static_cast<int>(k)) * 2] = static_cast<uint8_t>(prompt[k]);
      cur.x = static_cast<uint8_t>(prompt.size());
      cur.y = kScreenRows - 1;
      const std::string out = w.Frame(vram.data(), cur);
      emu.Feed(out);
      for (int row = 0; row < kScreenRows; ++row)
        for (int col = 0; col < kScreenCols; ++col) {
          const uint8_t ch = vram[(row * kScreenCols + col) * 2];
          ASSERT_EQ(emu.Text(row, col), std::string(1, static_cast<char>(ch)))
              << "page " << page << " (" << row << "," << col << ")";
        }
      ASSERT_EQ(emu.Cursor().row, kScreenRows - 1);
      ASSERT_EQ(emu.Cursor().col, static_cast<int>(prompt.size()));
      if (page == 0) continue;  // the first frame clears and has its colours
      EXPECT_LE(out.size(), text_bytes + 5 * (kScreenRows - 1) + 16) << "page " << page;
    }
  }
}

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
  EXPECT_EQ(out, "\x1b[0;97;44m\x1b[H\x1b[2J\x1b[11;31H\x1b[93;41mMain Menu\x1b[?25l\x1b[H");
}

// Between two changes the cursor takes the shortest way: line feeds to a
// lower row (CR first for its start, CHA after them), CUF along a row, the
// unchanged start of a row written again, or CUP and CHA where those are
// no longer; an erase to the row's end may begin on unchanged blanks.
TEST(TerminalWriter, CursorMovesAreTheShortest) {
  struct Edit {
    int row, col;
    const char* text;
  };
  struct Case {
    const char* name;
    std::vector<Edit> edits;  // 0-based cells; a text of blanks clears
    const char* want;
  };
  const Case cases[] = {
      {"end of a row to the next row's start", {{3, 78, "a"}, {4, 0, "b"}}, "\x1b[4;79Ha\r\nb"},
      {"after the last column (wrap pending)", {{3, 79, "a"}, {4, 0, "b"}}, "\x1b[4;80Ha\r\nb"},
      {"two rows down", {{3, 5, "a"}, {5, 0, "b"}}, "\x1b[4;6Ha\r\n\nb"},
      {"three rows down: CUP is as short", {{3, 5, "a"}, {6, 0, "b"}}, "\x1b[4;6Ha\x1b[7Hb"},
      {"LF and CHA", {{10, 78, "a"}, {11, 20, "b"}}, "\x1b[11;79Ha\n\x1b[21Gb"},
      {"LF and CHA after the last column", {{10, 79, "a"}, {12, 20, "b"}}, "\x1b[11;80Ha\n\n\x1b[21Gb"},
      {"the row's start written again", {{3, 78, "a"}, {4, 2, "b"}}, "\x1b[4;79Ha\r\n..b"},
      {"CUF along the row", {{3, 5, "a"}, {3, 15, "b"}}, "\x1b[4;6Ha\x1b[9Cb"},
      {"CHA when CUF is no shorter", {{3, 5, "a"}, {3, 30, "b"}}, "\x1b[4;6Ha\x1b[31Gb"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ScreenWriter w(ColorMode::Color16, true);
    std::vector<uint8_t> vram(kScreenCols * kScreenRows * 2);
    for (size_t i = 0; i < vram.size(); i += 2) {
      vram[i] = '.';
      vram[i + 1] = 0x07;
    }
    CursorState cur;
    cur.start = 0x20;
    w.Frame(vram.data(), cur);
    for (const Edit& e : c.edits)
      for (int k = 0; e.text[k]; ++k) vram[(e.row * kScreenCols + e.col + k) * 2] = static_cast<uint8_t>(e.text[k]);
    // Then the hidden cursor goes back to its cell.
    EXPECT_EQ(w.Frame(vram.data(), cur), std::string(c.want) + "\x1b[H");
  }
  // A row's text shortened: the erase begins right after the new text,
  // on blanks that were there before.
  ScreenWriter w(ColorMode::Color16, true);
  std::vector<uint8_t> vram(kScreenCols * kScreenRows * 2);
  for (size_t i = 0; i < vram.size(); i += 2) {
    vram[i] = ' ';
    vram[i + 1] = 0x07;
  }
  CursorState cur;
  cur.start = 0x20;
  cur.y = 3;  // the row's start
  const std::string before = "abcdefghij     XYZ", after = "ABCDEFGHIJ";
  for (size_t k = 0; k < before.size(); ++k) vram[(3 * kScreenCols + k) * 2] = static_cast<uint8_t>(before[k]);
  w.Frame(vram.data(), cur);
  for (size_t k = 0; k < before.size(); ++k)
    vram[(3 * kScreenCols + k) * 2] = static_cast<uint8_t>(k < after.size() ? after[k] : ' ');
  EXPECT_EQ(w.Frame(vram.data(), cur), "ABCDEFGHIJ\x1b[K\r");  // the cursor stood on the row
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
  EXPECT_EQ(w.Frame(vram.data(), cur), "\x1b[4;11Ha.b\x1b[41Gc\x1b[H");
}

// The terminal's cursor stands on the emulated cursor's cell after every
// frame, shown or hidden (a screen reader follows it); it is hidden before
// it moves, shown after, and on a row left out of a 24-row view it stays
// where it is, hidden.
TEST(TerminalWriter, TheCursorStandsOnItsCellShownOrHidden) {
  struct Case {
    const char* name;
    bool shown;
    int left_out;  // -1: a 25-row view
    const char* want;
  };
  const Case cases[] = {
      {"hidden", false, -1, "\x1b[?25l\x1b[8;13H"},
      {"shown", true, -1, "\x1b[8;13H"},
      {"hidden, below the row left out", false, 2, "\x1b[?25l\x1b[7;13H"},
      {"shown, on the row left out", true, 7, "\x1b[?25l"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ScreenWriter w(ColorMode::Color16, true);
    if (c.left_out >= 0) {
      w.SetTerminalSize(kScreenCols, kScreenRows - 1);
      w.SetLeftOutRow(c.left_out);
    }
    std::vector<uint8_t> vram(kScreenCols * kScreenRows * 2);
    for (size_t i = 0; i < vram.size(); i += 2) {
      vram[i] = '.';
      vram[i + 1] = 0x07;
    }
    CursorState cur;  // shown, at the top-left
    w.Frame(vram.data(), cur);
    if (!c.shown) cur.start = 0x20;
    cur.x = 12;
    cur.y = 7;
    EXPECT_EQ(w.Frame(vram.data(), cur), c.want);
    // Moved again with nothing else changed: only the move.
    cur.x = 3;
    const std::string again = w.Frame(vram.data(), cur);
    if (c.shown && c.left_out == 7)
      EXPECT_EQ(again, "");
    else
      EXPECT_EQ(again, "\x1b[4G");
  }
}

}  // namespace
