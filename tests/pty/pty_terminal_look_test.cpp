// How the programs look on terminals of several kinds, read back from the
// real programs in a pty with the default colours of the settings:
//  - without colours (NO_COLOR, a vt100, no TERM at all) the selected entry
//    stays visible: the launcher's bar, the menu file editor's browser bar
//    and the setup's marker, before and after the selection moves;
//  - in a window larger than 80x25 the rest of the window keeps the
//    terminal's default colours while the program runs and after it ends,
//    and a terminal that erases in its default colours (screen) is never
//    sent an erase while another background is in force.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <functional>
#include <ostream>
#include <utility>
#include <string>
#include <vector>

#include "common/batchhead.h"
#include "harness/pty.h"
#include "support/pty_home.h"
#include "support/files.h"
#include "support/menu_line.h"

namespace fs = std::filesystem;
using zebpty::Cell;
using zebpty::PtyOptions;
using zebpty::PtySession;
using zebtest::CrLf;
using zebtest::WriteFile;
using zebtest::MenuLine;

namespace {

constexpr int kWait = 15000;
// The settings as ZEBSetup writes them with every default: yellow on blue,
// yellow on red under the bar, white on black for DOS.

// A home of the defaults: settings, L.BAT, a main menu of three topics and
// three sub-menu files (for the browser).
class Home {
 public:
  Home() {
    char tmpl[] = "/tmp/zeb_colourless_XXXXXX";
    if (mkdtemp(tmpl)) path_ = tmpl;
    WriteFile(path_ + "/ZEBSetup.set", zebtest::SettingsFileText());
    std::string head;
    BatchHeadText("D", "\\", head);
    WriteFile(path_ + "/L.BAT", head);
    WriteFile(path_ + "/Menu.ZEB", CrLf({MenuLine("System", "SYSTEM.ZEB"), MenuLine("Files", "FILES.ZEB"),
                                        MenuLine("Tools", "TOOLS.ZEB")}));
    for (const char* name : {"SYSTEM.ZEB", "FILES.ZEB", "TOOLS.ZEB"})
      WriteFile(path_ + "/" + name, CrLf({MenuLine("Entry", "SAY", "D:")}));
  }
  ~Home() {
    std::error_code ec;
    if (!path_.empty()) fs::remove_all(path_, ec);
  }
  const std::string& path() const { return path_; }

 private:
  std::string path_;
};

// Where a program shows its selection, and how it is seen.
struct Selection {
  int row, col, len;  // the cells of the selected entry's text (0-based)
};

struct ProgramCase {
  const char* name;
  const char* program;
  const char* ready_text;  // on the screen once the selection is drawn
  std::function<void(PtySession&)> reach;  // the keys that lead to it
  Selection first, second;                 // the selection before and after `move`
  const char* move;
  // The launcher's and the browser's bar lies on another background than
  // the screen's; the setup's marks its entry with a marker in the cell
  // before it, on the same background.
  bool marker;
  std::function<void(PtySession&)> end;  // the keys that end the program
  int main_bg;                           // the screen's background in colour
};

struct EnvCase {
  const char* name;
  zebpty::EnvList env;
};

void PrintTo(const ProgramCase& p, std::ostream* os) { *os << p.name; }
void PrintTo(const EnvCase& e, std::ostream* os) { *os << e.name; }

// The first SGR sequence in the output that sets a colour, or "".
std::string ColourSgr(const std::string& out) {
  for (size_t p = 0; (p = out.find("\x1b[", p)) != std::string::npos; p += 2) {
    const size_t end = out.find_first_not_of("0123456789;", p + 2);
    if (end == std::string::npos || out[end] != 'm') continue;
    const std::string params = out.substr(p + 2, end - p - 2);
    size_t q = 0;
    while (q < params.size()) {
      size_t e = params.find(';', q);
      if (e == std::string::npos) e = params.size();
      const int v = e > q ? std::stoi(params.substr(q, e - q)) : 0;
      if ((v >= 30 && v <= 49) || (v >= 90 && v <= 107)) return out.substr(p, end + 1 - p);
      q = e + 1;
    }
  }
  return {};
}

bool Reversed(const PtySession& s, const Selection& sel) {
  for (int k = 0; k < sel.len; ++k)
    if (!s.CellAt(sel.row, sel.col + k).reverse) return false;
  return true;
}

bool Plain(const PtySession& s, const Selection& sel) {
  for (int k = 0; k < sel.len; ++k)
    if (s.CellAt(sel.row, sel.col + k).reverse) return false;
  return true;
}

bool MarkerAt(const PtySession& s, const Selection& sel) {
  return s.CellText(sel.row, sel.col - 1) == "►";
}

// What a person sees of the selection: the selected entry stands out, the
// other one does not.
::testing::AssertionResult SelectionShows(const PtySession& s, const ProgramCase& p,
                                          const Selection& on, const Selection& off) {
  const bool shows = p.marker ? MarkerAt(s, on) && !MarkerAt(s, off) && Plain(s, on) && Plain(s, off)
                              : Reversed(s, on) && Plain(s, off);
  if (shows) return ::testing::AssertionSuccess();
  return ::testing::AssertionFailure() << "selection at row " << on.row << " col " << on.col
                                       << " does not stand out from row " << off.row << " col "
                                       << off.col << "\n"
                                       << s.ScreenText();
}

void EndLauncher(PtySession& s) { s.SendEsc(); }
void EndBrowser(PtySession& s) { s.Kill(); }  // the editor ends through its dialogue; a signal will do
void EndSetup(PtySession& s) { s.Send("n"); }

const ProgramCase kPrograms[] = {
    // The launcher's main menu: three topics in a row, the bar on the first.
    {"Launcher", "zebpick", "System", [](PtySession&) {}, {0, 4, 20}, {0, 29, 20}, zebpty::key::Right,
     false, EndLauncher, 1},
    // The editor starts in the browser of the home's menu files, five names
    // a row from column 8 of row 12, the bar on the first.
    {"Browser", "zebinfo", "FILES.ZEB", [](PtySession&) {}, {11, 8, 12}, {11, 21, 12},
     zebpty::key::Right, false, EndBrowser, 1},
    // The setup's main menu after its introduction, the marker before the
    // first entry's letter in column 16, row 6.
    {"Setup", "zebsetup", "Background color",
     [](PtySession& s) {
       s.WaitForText("press C", kWait);
       s.Send("c");
     },
     {5, 16, 30}, {6, 16, 30}, zebpty::key::Down, true, EndSetup, 0},
};

const EnvCase kEnvs[] = {
    {"NoColor", {{"NO_COLOR", "1"}}},
    {"Vt100", {{"TERM", "vt100"}, {"COLORTERM", std::nullopt}}},
    {"NoTerm", {{"TERM", std::nullopt}, {"COLORTERM", std::nullopt}}},
};

class Colourless : public ::testing::TestWithParam<std::tuple<ProgramCase, EnvCase>> {};

TEST_P(Colourless, TheSelectionStandsOutAndFollowsTheKeys) {
  const ProgramCase& p = std::get<0>(GetParam());
  const EnvCase& e = std::get<1>(GetParam());
  Home home;
  ASSERT_FALSE(home.path().empty());
  PtySession s;
  PtyOptions o;
  o.argv = {std::string(ZEB_BIN_DIR) + "/" + p.program};
  o.cwd = home.path();
  o.env = e.env;
  o.env.push_back({"ZEB_DRIVES", "D=" + home.path()});
  ASSERT_TRUE(s.Start(o)) << s.Error();
  p.reach(s);
  ASSERT_TRUE(s.WaitForText(p.ready_text, kWait)) << s.ScreenText();
  EXPECT_TRUE(s.WaitUntil([&] { return SelectionShows(s, p, p.first, p.second); }, kWait))
      << SelectionShows(s, p, p.first, p.second).message();
  // No colour is ever sent.
  const Cell c = s.CellAt(p.first.row, p.first.col);
  EXPECT_TRUE(c.fg.IsDefault() && c.bg.IsDefault());
  ASSERT_TRUE(s.Send(p.move));
  EXPECT_TRUE(s.WaitUntil([&] { return SelectionShows(s, p, p.second, p.first); }, kWait))
      << SelectionShows(s, p, p.second, p.first).message();
  EXPECT_EQ(ColourSgr(s.Output()), "") << "a colour was sent";
  s.Kill();
}

// The first erase (ED, EL, ECH) in the output while a background colour
// is in force, as its offset, or npos.
size_t EraseInColour(const std::string& out) {
  bool coloured_bg = false;
  for (size_t p = 0; (p = out.find("\x1b[", p)) != std::string::npos; p += 2) {
    const size_t end = out.find_first_not_of("0123456789;?", p + 2);
    if (end == std::string::npos) break;
    const std::string params = out.substr(p + 2, end - p - 2);
    if (out[end] == 'm') {
      for (size_t q = 0; q <= params.size();) {
        size_t e = params.find(';', q);
        if (e == std::string::npos) e = params.size();
        const int v = e > q ? std::stoi(params.substr(q, e - q)) : 0;
        if (v == 0 || v == 49) coloured_bg = false;
        if ((v >= 40 && v <= 48) || (v >= 100 && v <= 107)) coloured_bg = true;
        // 38;5;n and 38;2;r;g;b carry numbers that are no attributes.
        if (v == 38 || v == 48) {
          const bool rgb = e + 2 < params.size() && params[e + 1] == '2';
          for (int skip = rgb ? 4 : 2; skip > 0 && e < params.size(); --skip)
            e = std::min(params.find(';', e + 1), params.size());
        }
        q = e + 1;
      }
    } else if ((out[end] == 'J' || out[end] == 'K' || out[end] == 'X') && coloured_bg) {
      return p;
    }
  }
  return std::string::npos;
}

INSTANTIATE_TEST_SUITE_P(
    DefaultColours, Colourless, ::testing::Combine(::testing::ValuesIn(kPrograms), ::testing::ValuesIn(kEnvs)),
    [](const auto& info) {
      return std::string(std::get<0>(info.param).name) + std::get<1>(info.param).name;
    });

struct WindowCase {
  const char* name;
  const char* term;
  int cols, rows;
};

void PrintTo(const WindowCase& w, std::ostream* os) { *os << w.name; }

const WindowCase kWindows[] = {
    {"Xterm100x30", "xterm-256color", 100, 30},
    {"Screen100x30", "screen", 100, 30},
    {"Screen80x25", "screen", 80, 25},
};

class Window : public ::testing::TestWithParam<std::tuple<ProgramCase, WindowCase>> {};

// The cells outside the 80x25 screen that are not in the default colours.
std::string OutsideNotDefault(const PtySession& s) {
  std::string bad;
  for (int r = 0; r < s.Rows(); ++r)
    for (int c = 0; c < s.Cols(); ++c)
      if ((r >= 25 || c >= 80) && !s.CellAt(r, c).bg.IsDefault())
        bad += "(" + std::to_string(r) + "," + std::to_string(c) + ") ";
  return bad.substr(0, 200);
}

TEST_P(Window, ScreenInItsColoursAndTheRestInTheTerminals) {
  const ProgramCase& p = std::get<0>(GetParam());
  const WindowCase& w = std::get<1>(GetParam());
  Home home;
  ASSERT_FALSE(home.path().empty());
  PtySession s;
  PtyOptions o;
  o.argv = {std::string(ZEB_BIN_DIR) + "/" + p.program};
  o.cwd = home.path();
  o.cols = w.cols;
  o.rows = w.rows;
  o.env = {{"TERM", w.term}, {"ZEB_DRIVES", "D=" + home.path()}};
  if (std::string(w.term) == "screen") o.env.push_back({"COLORTERM", std::nullopt});
  ASSERT_TRUE(s.Start(o)) << s.Error();
  p.reach(s);
  ASSERT_TRUE(s.WaitForText(p.ready_text, kWait)) << s.ScreenText();
  ASSERT_TRUE(s.WaitQuiet(100));
  // The screen's background reaches its corners.
  for (auto [r, c] : {std::pair{24, 0}, {24, 79}, {0, 79}})
    EXPECT_EQ(s.CellAt(r, c).PcBg(), p.main_bg) << r << "," << c << "\n" << s.ScreenText();
  EXPECT_EQ(OutsideNotDefault(s), "");
  ASSERT_TRUE(s.Send(p.move));
  ASSERT_TRUE(s.WaitQuiet(100));
  EXPECT_EQ(OutsideNotDefault(s), "");
  p.end(s);
  s.WaitExit(kWait);
  EXPECT_EQ(OutsideNotDefault(s), "");
  if (std::string(w.term) == "screen") {
    const size_t at = EraseInColour(s.Output());
    EXPECT_EQ(at, std::string::npos) << "an erase in colour: "
                                     << s.Output().substr(at == std::string::npos ? 0 : at, 40);
  }
}

INSTANTIATE_TEST_SUITE_P(
    Terminals, Window, ::testing::Combine(::testing::ValuesIn(kPrograms), ::testing::ValuesIn(kWindows)),
    [](const auto& info) {
      return std::string(std::get<0>(info.param).name) + std::get<1>(info.param).name;
    });

}  // namespace
