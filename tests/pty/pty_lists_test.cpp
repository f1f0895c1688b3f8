// The list widgets of ZEBInfo and ZEBSetup end to end: the directory browser
// and the pick lists of the real programs in a pseudo-terminal, at 80x25 and
// 80x24, driven by keys and by clicks as a person makes them (the press,
// and a little later the release, in SGR reports of their own); the screen,
// the terminal's cursor, the bell and the files they leave read back. Drive
// D: is a temporary directory; the menu's home is D:\MENU in it.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "common/batchhead.h"
#include "harness/pty.h"
#include "support/files.h"
#include "support/menu_line.h"

namespace fs = std::filesystem;
using zebpty::PtyOptions;
using zebpty::PtySession;
using zebtest::CrLf;
using zebtest::ReadFile;
using zebtest::WriteFile;
namespace key = zebpty::key;

namespace {

constexpr int kWait = 15000;
// The editor's colours: yellow on blue, white on red under the bar.
const char kSettingsLine2[] = "D011415040011050050050050050050150";
constexpr int kBar = 0x4F;
constexpr int kBarOnDirectory = 0x4E;  // a directory keeps the text colour
constexpr char kMarker[] = "\u25ba";  // the pick list's marker, character 16
constexpr char kRightTriangle[] = "\u25ba";  // the browser's bar begins with it

// A row as the editor writes it: 79 characters and CR LF.
std::string Saved(const std::string& topic) {
  std::string r = zebtest::MenuLine(topic, "");
  r.resize(79, ' ');
  return r + "\r\n";
}

class ListsPty : public ::testing::Test {
 protected:
  std::string root, home;

  void SetUp() override {
    char tmpl[] = "/tmp/zeblists_pty_XXXXXX";
    ASSERT_NE(mkdtemp(tmpl), nullptr);
    root = tmpl;
    home = root + "/MENU";
    fs::create_directory(home);
    WriteFile(home + "/ZEBSETUP.SET", CrLf({"\\MENU", kSettingsLine2}));
    std::string head;
    BatchHeadText("D", "\\MENU", head);
    WriteFile(home + "/L.BAT", head);
  }
  void TearDown() override {
    std::error_code ec;
    fs::remove_all(root, ec);
  }
  void Start(PtySession& s, const char* program, int rows) {
    PtyOptions o;
    o.argv = {std::string(ZEB_BIN_DIR "/") + program};
    o.cwd = home;
    o.rows = rows;
    o.env = {{"ZEB_DRIVES", "D=" + root}};
    ASSERT_TRUE(s.Start(o)) << s.Error();
  }
  void Finish(PtySession& s) {
    EXPECT_EQ(s.WaitExit(kWait), 0) << s.ScreenText();
    EXPECT_FALSE(s.SanitizerReported()) << s.Output();
  }
  // A click as a person makes it: the press, and a little later the release.
  static void Click(PtySession& s, int row, int col, int button = 0) {
    s.MousePress(row, col, button);
    s.Pause(40);
    s.MouseRelease(row, col, button);
  }
  // The browser's entry k (1-based) of the page: the first cell of its name
  // cell (0-based), where the bar's triangle stands.
  static int EntryRow(int k) { return 11 + (k - 1) / 5; }
  static int EntryCol(int k) { return 7 + 13 * ((k - 1) % 5); }
  bool WaitBrowserBar(PtySession& s, int k, const std::string& name, int attr = kBar) {
    return s.WaitForTextAt(EntryRow(k), EntryCol(k), std::string(kRightTriangle) + name, kWait) &&
           s.WaitForAttr(EntryRow(k), EntryCol(k) + 1, attr, kWait);
  }
  bool WaitTable(PtySession& s) {
    return s.WaitForTextAt(6, 0, "Topic                    Program Name                  Path", kWait);
  }
};

// The browser: the wheel moves the bar as Down and Up do, and a click on a
// menu file that the bar is not on opens that file, on a window of 80x25
// and of 80x24.
TEST_F(ListsPty, AClickInTheBrowserOpensTheFileItHits) {
  WriteFile(home + "/A.ZEB", Saved("FIRST"));
  WriteFile(home + "/B.ZEB", Saved("SECOND"));
  WriteFile(home + "/C.ZEB", Saved("THIRD"));
  for (int rows : {25, 24}) {
    SCOPED_TRACE(std::to_string(rows) + " rows");
    PtySession s;
    Start(s, "zebinfo", rows);
    // Not a drive's root: the bar starts on entry 2.
    ASSERT_TRUE(WaitBrowserBar(s, 2, "B.ZEB")) << s.ScreenText();
    EXPECT_TRUE(s.WaitForCursor(EntryRow(2), EntryCol(2), kWait)) << "the cursor on the bar";
    s.Send(PtySession::SgrMouse(65, 20, 70, true));  // the wheel: Down, from B to C
    ASSERT_TRUE(WaitBrowserBar(s, 3, "C.ZEB")) << s.ScreenText();
    s.Send(PtySession::SgrMouse(64, 20, 70, true));  // Up: back to B
    ASSERT_TRUE(WaitBrowserBar(s, 2, "B.ZEB")) << s.ScreenText();
    Click(s, EntryRow(3), EntryCol(3) + 5);  // the middle of C.ZEB's cell
    ASSERT_TRUE(WaitTable(s)) << s.ScreenText();
    EXPECT_EQ(s.TextAt(7, 0, 6), "THIRD ");
    s.SendEsc();
    Finish(s);
    EXPECT_EQ(ReadFile(home + "/C.ZEB"), Saved("THIRD"));
    EXPECT_EQ(ReadFile(home + "/A.ZEB"), Saved("FIRST"));
  }
}

// Into a directory of old menus, where every file is listed: Enter on its
// launch batch file, or a click on its settings, rings the bell and the
// browser stays as it was, the files untouched; the cursor follows the bar;
// a click on the menu file there opens it.
TEST_F(ListsPty, TheBrowserOpensOnlyMenuFiles) {
  WriteFile(home + "/A.ZEB", Saved("FIRST"));
  const std::string old = home + "/OLD.ZEB";
  fs::create_directory(old);
  fs::copy_file(home + "/L.BAT", old + "/L.BAT");
  fs::copy_file(home + "/ZEBSETUP.SET", old + "/ZEBSETUP.SET");
  WriteFile(old + "/X.ZEB", Saved("OLD ONE"));
  const std::string batch = ReadFile(old + "/L.BAT"), settings = ReadFile(old + "/ZEBSETUP.SET");
  PtySession s;
  Start(s, "zebinfo", 25);
  ASSERT_TRUE(WaitBrowserBar(s, 2, "OLD.ZEB", kBarOnDirectory)) << s.ScreenText();
  s.Send(key::Enter);  // in: .., L.BAT, X.ZEB, ZEBSETUP.SET
  ASSERT_TRUE(WaitBrowserBar(s, 2, "L.BAT")) << s.ScreenText();
  ASSERT_TRUE(s.WaitForTextAt(EntryRow(4), EntryCol(4) + 1, "ZEBSETUP.SET", kWait)) << s.ScreenText();
  EXPECT_TRUE(s.WaitForCursor(EntryRow(2), EntryCol(2), kWait));
  const int bells = s.BellCount();
  s.Send(key::Enter);
  ASSERT_TRUE(s.WaitUntil([&] { return s.BellCount() == bells + 1; }, kWait)) << s.ScreenText();
  s.Send(key::Right);
  ASSERT_TRUE(WaitBrowserBar(s, 3, "X.ZEB")) << "the browser is still there\n" << s.ScreenText();
  s.Send(key::Right);
  ASSERT_TRUE(WaitBrowserBar(s, 4, "ZEBSETUP.SET")) << s.ScreenText();
  EXPECT_TRUE(s.WaitForCursor(EntryRow(4), EntryCol(4), kWait));
  Click(s, EntryRow(2), EntryCol(2) + 3);  // L.BAT: the bar goes there, the bell rings
  ASSERT_TRUE(s.WaitUntil([&] { return s.BellCount() == bells + 2; }, kWait)) << s.ScreenText();
  ASSERT_TRUE(WaitBrowserBar(s, 2, "L.BAT")) << s.ScreenText();
  EXPECT_TRUE(s.WaitForCursor(EntryRow(2), EntryCol(2), kWait));
  s.WaitQuiet(300);
  EXPECT_EQ(s.Find("Topic                    Program Name"), std::nullopt) << "no table";
  Click(s, EntryRow(3), EntryCol(3) + 12);  // X.ZEB's last cell
  ASSERT_TRUE(WaitTable(s)) << s.ScreenText();
  EXPECT_EQ(s.TextAt(7, 0, 8), "OLD ONE ");
  s.SendEsc();
  Finish(s);
  EXPECT_EQ(ReadFile(old + "/L.BAT"), batch);
  EXPECT_EQ(ReadFile(old + "/ZEBSETUP.SET"), settings);
  EXPECT_EQ(ReadFile(old + "/X.ZEB"), Saved("OLD ONE"));
}

// A listed directory that cannot be entered any more (removed since it was
// listed) rings the bell and leaves the browser as it was.
TEST_F(ListsPty, ADirectoryThatCannotBeEnteredKeepsTheBrowser) {
  WriteFile(home + "/A.ZEB", Saved("FIRST"));
  fs::create_directory(home + "/OLD.ZEB");
  PtySession s;
  Start(s, "zebinfo", 25);
  ASSERT_TRUE(WaitBrowserBar(s, 2, "OLD.ZEB", kBarOnDirectory)) << s.ScreenText();
  fs::remove(home + "/OLD.ZEB");
  const int bells = s.BellCount();
  s.Send(key::Enter);
  ASSERT_TRUE(s.WaitUntil([&] { return s.BellCount() == bells + 1; }, kWait)) << s.ScreenText();
  s.WaitQuiet(300);
  EXPECT_TRUE(WaitBrowserBar(s, 2, "OLD.ZEB", kBarOnDirectory)) << s.ScreenText();
  EXPECT_EQ(s.TextAt(9, 6, 26), "\u2552 Directory D:\\MENU\\*.ZEB ") << "the same directory";
  s.Send(key::Left);
  ASSERT_TRUE(WaitBrowserBar(s, 1, "A.ZEB")) << s.ScreenText();
  s.Send(key::Enter);
  ASSERT_TRUE(WaitTable(s)) << s.ScreenText();
  EXPECT_EQ(s.TextAt(7, 0, 6), "FIRST ");
  s.SendEsc();
  Finish(s);
}

// ZEBSetup's menus: the wheel moves the marker as Down and Up do; a click
// on an entry that the marker is not on opens it
// (the main menu's "Bar color", then "Green" in the colour menu), and a
// click on "Save setup and quit" saves; on 80x25 and 80x24. The cursor
// stands on the first cell of the highlighted entry's text.
TEST_F(ListsPty, AClickInThePickListsChoosesTheEntryItHits) {
  for (int rows : {25, 24}) {
    SCOPED_TRACE(std::to_string(rows) + " rows");
    WriteFile(home + "/ZEBSETUP.SET", CrLf({"\\MENU", kSettingsLine2}));
    PtySession s;
    Start(s, "zebsetup", rows);
    ASSERT_TRUE(s.WaitForText("the path that contains your ZEB files.", kWait)) << s.ScreenText();
    s.Send("c");
    ASSERT_TRUE(s.WaitForTextAt(2, 31, "Setup Main Menu", kWait)) << s.ScreenText();
    // Entry k of the main menu is on row 4 + k, its marker in column 15.
    ASSERT_TRUE(s.WaitForTextAt(5, 15, kMarker, kWait)) << s.ScreenText();
    EXPECT_TRUE(s.WaitForCursor(5, 16, kWait)) << "on entry A's letter";
    s.Send(key::Down);
    ASSERT_TRUE(s.WaitForTextAt(6, 15, kMarker, kWait)) << s.ScreenText();
    EXPECT_TRUE(s.WaitForCursor(6, 16, kWait)) << "on entry B's letter";
    EXPECT_FALSE(s.CursorVisible());
    s.Send(PtySession::SgrMouse(65, 20, 70, true));  // the wheel: Down
    ASSERT_TRUE(s.WaitForTextAt(7, 15, kMarker, kWait)) << s.ScreenText();
    s.Send(PtySession::SgrMouse(64, 20, 70, true));  // and Up
    ASSERT_TRUE(s.WaitForTextAt(6, 15, kMarker, kWait)) << s.ScreenText();
    Click(s, 8, 30);  // "D Bar color (Red)"
    ASSERT_TRUE(s.WaitForText("Select a Color Menu", kWait)) << s.ScreenText();
    // Ten entries on rows 6 to 15, the marker on the last one ("Current setting").
    ASSERT_TRUE(s.WaitForTextAt(15, 27, kMarker, kWait)) << s.ScreenText();
    EXPECT_TRUE(s.WaitForCursor(15, 28, kWait));
    EXPECT_EQ(s.TextAt(8, 28, 7), "C Green");
    Click(s, 8, 31);
    ASSERT_TRUE(s.WaitForTextAt(8, 16, "D Bar color (Green)", kWait)) << s.ScreenText();
    ASSERT_TRUE(s.WaitForTextAt(8, 15, kMarker, kWait)) << "the marker stays on D\n" << s.ScreenText();
    EXPECT_TRUE(s.WaitForCursor(8, 16, kWait));
    Click(s, 19, 25);  // "O Save setup and quit"
    Finish(s);
    EXPECT_EQ(ReadFile(home + "/ZEBSETUP.SET"), CrLf({"\\MENU", "D011415020011050050050050050050150"}));
  }
}

}  // namespace
