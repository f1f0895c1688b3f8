// Without colours (NO_COLOR, a vt100, no TERM at all) the selected entry
// stays visible: the launcher's bar, the menu file editor's browser bar and
// the setup's marker, in the default colours of the settings, read back
// from the real programs in a pty, before and after the selection moves.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <ostream>
#include <string>
#include <vector>

#include "common/batchhead.h"
#include "harness/pty.h"
#include "support/menu_line.h"

namespace fs = std::filesystem;
using zebpty::Cell;
using zebpty::PtyOptions;
using zebpty::PtySession;
using zebtest::MenuLine;

namespace {

constexpr int kWait = 15000;
// The settings as ZEBSetup writes them with every default: yellow on blue,
// yellow on red under the bar, white on black for DOS.
const char kDefaultSettings[] = "D011414040015050050050050050050150";

void WriteAll(const std::string& path, const std::string& bytes) {
  std::ofstream(path, std::ios::binary | std::ios::trunc) << bytes;
}

std::string CrLf(const std::vector<std::string>& lines) {
  std::string s;
  for (const std::string& l : lines) s += l + "\r\n";
  return s;
}

// A home of the defaults: settings, L.BAT, a main menu of three topics and
// three sub-menu files (for the browser).
class Home {
 public:
  Home() {
    char tmpl[] = "/tmp/zeb_colourless_XXXXXX";
    if (mkdtemp(tmpl)) path_ = tmpl;
    WriteAll(path_ + "/ZEBSetup.set", "\\\r\n" + std::string(kDefaultSettings) + "\r\n");
    std::string head;
    BatchHeadText("D", "\\", head);
    WriteAll(path_ + "/L.BAT", head);
    WriteAll(path_ + "/Menu.ZEB", CrLf({MenuLine("System", "SYSTEM.ZEB"), MenuLine("Files", "FILES.ZEB"),
                                        MenuLine("Tools", "TOOLS.ZEB")}));
    for (const char* name : {"SYSTEM.ZEB", "FILES.ZEB", "TOOLS.ZEB"})
      WriteAll(path_ + "/" + name, CrLf({MenuLine("Entry", "SAY", "D:")}));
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

const ProgramCase kPrograms[] = {
    // The launcher's main menu: three topics in a row, the bar on the first.
    {"Launcher", "zebpick", "System", [](PtySession&) {}, {0, 4, 20}, {0, 29, 20}, zebpty::key::Right,
     false},
    // The editor starts in the browser of the home's menu files, five names
    // a row from column 8 of row 12, the bar on the first.
    {"Browser", "zebinfo", "FILES.ZEB", [](PtySession&) {}, {11, 8, 12}, {11, 21, 12},
     zebpty::key::Right, false},
    // The setup's main menu after its introduction, the marker before the
    // first entry's letter in column 16, row 6.
    {"Setup", "zebsetup", "Background color",
     [](PtySession& s) {
       s.WaitForText("press C", kWait);
       s.Send("c");
     },
     {5, 16, 30}, {6, 16, 30}, zebpty::key::Down, true},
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

INSTANTIATE_TEST_SUITE_P(
    DefaultColours, Colourless, ::testing::Combine(::testing::ValuesIn(kPrograms), ::testing::ValuesIn(kEnvs)),
    [](const auto& info) {
      return std::string(std::get<0>(info.param).name) + std::get<1>(info.param).name;
    });

}  // namespace
