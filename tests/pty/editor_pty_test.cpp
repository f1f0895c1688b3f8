// ZEBInfo end to end: the real program in a pseudo-terminal, started in a
// home of its own that is drive D: (so its DOS path is D:\), driven by keys
// and SGR mouse reports as a person would, the screen read back cell by
// cell and the menu file it leaves compared byte for byte.
#include <gtest/gtest.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <algorithm>
#include <fstream>
#include <string>
#include <vector>

#include "harness/pty.h"
#include "support/files.h"
#include "support/menu_line.h"

namespace fs = std::filesystem;
using zebpty::PtyOptions;
using zebpty::PtySession;
using zebtest::ReadFile;
using zebtest::WriteFile;
using zebtest::MenuLine;
using zebtest::Utf8MenuLine;
namespace key = zebpty::key;

namespace {

constexpr int kWait = 15000;
// The settings' colours: yellow on blue, white on red under the bar, light
// cyan on black at the end.
const char kSettingsLine2[] = "D011415040011050050050050050050150";
constexpr int kNormal = 0x1E;
constexpr int kBar = 0x4F;
constexpr int kBarOnDirectory = 0x4E;  // a directory keeps the text colour
constexpr int kDos = 0x0B;

// A row as the editor writes it: 79 characters and CR LF.
std::string Saved(const std::string& topic, const std::string& program = "", const std::string& path = "") {
  std::string r = MenuLine(topic, program, path);
  r.resize(79, ' ');
  return r + "\r\n";
}

std::string NumberedName(int i) {
  char name[16];
  std::snprintf(name, sizeof name, "MENU%02d.ZEB", i);
  return name;
}

// A line padded with blanks to 79 characters, counting UTF-8 characters.
std::string Padded(const std::string& line) {
  size_t chars = 0;
  for (char c : line)
    if ((static_cast<unsigned char>(c) & 0xC0) != 0x80) ++chars;
  return line + std::string(chars < 79 ? 79 - chars : 0, ' ');
}

// The names in a directory, sorted.
std::vector<std::string> Names(const std::string& dir) {
  std::vector<std::string> v;
  for (const auto& e : fs::directory_iterator(dir)) v.push_back(e.path().filename());
  std::sort(v.begin(), v.end());
  return v;
}

class EditorPty : public ::testing::Test {
 protected:
  std::string root, home;

  void SetUp() override {
    char tmpl[] = "/tmp/zebinfo_pty_XXXXXX";
    ASSERT_NE(mkdtemp(tmpl), nullptr);
    root = tmpl;
    home = root + "/home";
    fs::create_directory(home);
    WriteSettings(home);
  }
  void TearDown() override {
    std::error_code ec;
    fs::remove_all(root, ec);
  }
  void WriteSettings(const std::string& dir) {
    WriteFile(dir + "/ZEBSetup.set", "\\\r\n" + std::string(kSettingsLine2) + "\r\n");
  }
  void Start(PtySession& s, int rows = 25) {
    PtyOptions o;
    o.argv = {ZEB_BIN_DIR "/zebinfo"};
    o.cwd = home;
    o.rows = rows;
    o.env = {{"ZEB_DRIVES", "D=" + home}};
    ASSERT_TRUE(s.Start(o)) << s.Error();
  }
  void Finish(PtySession& s) {
    EXPECT_EQ(s.WaitExit(kWait), 0) << s.ScreenText();
    EXPECT_FALSE(s.SanitizerReported()) << s.Output();
    // The screen is left cleared in the DOS colours with the cursor on.
    EXPECT_EQ(s.Attr(0, 0), kDos) << s.ScreenText();
    EXPECT_EQ(s.Attr(s.Rows() - 1, 79), kDos);
    EXPECT_EQ(s.Find("Topic"), std::nullopt) << s.ScreenText();
    EXPECT_TRUE(s.CursorVisible());
  }
  // The browser's entry k (1-based) of the page: its name cell.
  static int EntryRow(int k) { return 11 + (k - 1) / 5; }
  static int EntryCol(int k) { return 7 + 13 * ((k - 1) % 5); }
  bool WaitBar(PtySession& s, int k, int attr = kBar) {
    return s.WaitForAttr(EntryRow(k), EntryCol(k) + 1, attr, kWait);
  }
  std::string EntryName(PtySession& s, int k) { return s.TextAt(EntryRow(k), EntryCol(k) + 1, 12); }
  bool WaitTable(PtySession& s) {
    return s.WaitForTextAt(6, 0, "Topic                    Program Name                  Path", kWait);
  }
  bool WaitDialogue(PtySession& s) { return s.WaitForTextAt(20, 22, "Enter the file you wish to create:", kWait); }
  std::string Menu() { return ReadFile(home + "/MENU.ZEB"); }
};

// No menu file in the home: the frame says so, and the dialogue checks the
// name (wrong extension, empty base name) until MENU.ZEB is created empty
// under its full path; Esc in the table then writes it back empty.
TEST_F(EditorPty, NoFilesPathToACreatedFile) {
  PtySession s;
  Start(s);
  ASSERT_TRUE(WaitDialogue(s)) << s.ScreenText();
  EXPECT_EQ(s.RowText(0).substr(0, 8), "ZEBInfo ");
  EXPECT_EQ(s.RowText(1).substr(0, 22), "Zebrant - Version 2.2 ");
  EXPECT_EQ(s.TextAt(9, 7, 18), "Directory D:\\*.ZEB");
  EXPECT_EQ(s.CellText(9, 6), "╒");
  EXPECT_EQ(s.CellText(18, 73), "╛");
  EXPECT_EQ(s.TextAt(13, 31, 17), "No files found...");
  EXPECT_EQ(s.TextAt(22, 33, 12), "____________");
  EXPECT_EQ(s.Attr(22, 33), kNormal);
  EXPECT_TRUE(s.CursorVisible());
  EXPECT_EQ(s.Cursor(), (zebpty::CursorPos{22, 33}));
  EXPECT_EQ(s.Attr(0, 0), kNormal);

  int bells = s.BellCount();
  s.Send("menu.txt\r");
  ASSERT_TRUE(s.WaitForTextAt(24, 26, "The extension must be .ZEB.", kWait)) << s.ScreenText();
  EXPECT_TRUE(s.WaitUntil([&] { return s.BellCount() == bells + 1; }, kWait));
  EXPECT_EQ(s.TextAt(22, 33, 12), "menu.txt____") << "the text typed stays";
  // Backspace the name away and type ".zeb" alone: no base name.
  s.Send(std::string(12, '\x7f'));
  s.Send(".zeb\r");
  ASSERT_TRUE(s.WaitForTextAt(24, 33, "Bad file name", kWait)) << s.ScreenText();
  EXPECT_EQ(s.TextAt(24, 0, 33), std::string(33, ' ')) << "the row was cleared before the message";
  EXPECT_TRUE(s.WaitUntil([&] { return s.BellCount() == bells + 2; }, kWait));
  s.Send(key::Home);
  s.Send("menu.zeb\r");
  ASSERT_TRUE(WaitTable(s)) << s.ScreenText();
  EXPECT_TRUE(fs::exists(home + "/MENU.ZEB"));
  EXPECT_EQ(Menu(), "");
  EXPECT_TRUE(s.CursorVisible());
  EXPECT_EQ(s.Cursor(), (zebpty::CursorPos{7, 0}));
  s.SendEsc();
  Finish(s);
  EXPECT_EQ(Menu(), "");
}

// Forty menu files: page 1 shows 35 and offers PgDn, page 2 the other
// five and PgUp, PgUp reads page 1 again. Esc leads to the dialogue; an
// existing name asks before it is written over: N goes back to the
// browser, Y empties the file and opens it.
TEST_F(EditorPty, FortyFilesPagedThenTheOverwriteQuestionBothWays) {
  for (int i = 1; i <= 40; ++i) WriteFile(home + "/" + NumberedName(i), Saved("FILE " + std::to_string(i)));
  PtySession s;
  Start(s);
  ASSERT_TRUE(WaitBar(s, 1)) << s.ScreenText();
  EXPECT_EQ(s.TextAt(7, 24, 31), "Select the file you wish to use");
  EXPECT_EQ(s.TextAt(8, 22, 34), "or press ESC to create a new file:");
  EXPECT_EQ(s.TextAt(9, 7, 20), " Directory D:\\*.ZEB ");
  EXPECT_EQ(EntryName(s, 35), "MENU35.ZEB  ");
  EXPECT_NE(s.RowText(18).find("to select   PgDn "), std::string::npos) << s.RowText(18);
  EXPECT_EQ(s.RowText(18).find("PgUp"), std::string::npos);
  // The info line of the file under the bar: its name and size.
  EXPECT_NE(s.RowText(10).find("MENU01.ZEB  81  "), std::string::npos) << s.RowText(10);
  EXPECT_FALSE(s.CursorVisible());

  s.Send(key::PgDn);
  ASSERT_TRUE(s.WaitForTextAt(EntryRow(1), EntryCol(1) + 1, "MENU36.ZEB", kWait)) << s.ScreenText();
  EXPECT_EQ(EntryName(s, 5), "MENU40.ZEB  ");
  EXPECT_EQ(EntryName(s, 6), std::string(12, ' '));
  EXPECT_NE(s.RowText(18).find("to select   PgUp "), std::string::npos) << s.RowText(18);
  EXPECT_EQ(s.RowText(18).find("PgDn"), std::string::npos);
  s.Send(key::PgUp);
  ASSERT_TRUE(s.WaitForTextAt(EntryRow(35), EntryCol(35) + 1, "MENU35.ZEB", kWait)) << s.ScreenText();
  EXPECT_EQ(s.Attr(EntryRow(1), EntryCol(1) + 1), kBar);

  s.SendEsc();
  ASSERT_TRUE(WaitDialogue(s)) << s.ScreenText();
  s.Send("menu02.zeb\r");
  ASSERT_TRUE(s.WaitForText("File already exists.  Do you wish to write over old file?  Press Y or N.", kWait))
      << s.ScreenText();
  EXPECT_EQ(s.RowText(24).substr(3, 20), "File already exists.");
  s.Send("x");  // not an answer
  s.Send("n");
  ASSERT_TRUE(s.WaitForTextGone("File already exists.", kWait)) << s.ScreenText();
  ASSERT_TRUE(WaitBar(s, 1)) << s.ScreenText();
  EXPECT_EQ(s.RowText(20), std::string(80, ' '));
  EXPECT_EQ(s.RowText(22), std::string(80, ' '));
  EXPECT_EQ(Menu(), "") << "no MENU.ZEB made";
  EXPECT_EQ(ReadFile(home + "/MENU02.ZEB"), Saved("FILE 2"));

  s.SendEsc();
  ASSERT_TRUE(WaitDialogue(s)) << s.ScreenText();
  EXPECT_EQ(s.TextAt(22, 33, 12), "____________") << "each dialogue starts empty";
  s.Send("menu02.zeb\r");
  ASSERT_TRUE(s.WaitForText("Press Y or N.", kWait)) << s.ScreenText();
  s.Send("Y");
  ASSERT_TRUE(WaitTable(s)) << s.ScreenText();
  EXPECT_EQ(s.RowText(7), std::string(80, ' ')) << "the table starts empty";
  s.SendEsc();
  Finish(s);
  EXPECT_EQ(ReadFile(home + "/MENU02.ZEB"), "");
  EXPECT_EQ(ReadFile(home + "/MENU01.ZEB"), Saved("FILE 1"));
}

// A directory whose name matches the mask is entered; "..", listed first,
// has no bar at first (entry 2 has), and leads back to the home, where
// everything is listed now; a menu file picked there is loaded.
TEST_F(EditorPty, SubdirectoryEnteredAndLeftThenAFilePickedByKeyboard) {
  fs::create_directory(home + "/OLD.ZEB");
  WriteFile(home + "/OLD.ZEB/INNER.ZEB", "");
  WriteFile(home + "/A.ZEB", Saved("ZOO", "zoo -v", "C:\\ZOO") + Saved("APPLE", "apple", "C:\\"));
  PtySession s;
  Start(s);
  ASSERT_TRUE(WaitBar(s, 1)) << s.ScreenText();
  EXPECT_EQ(EntryName(s, 2), "OLD.ZEB     ");
  s.Send(key::Right);
  ASSERT_TRUE(WaitBar(s, 2, kBarOnDirectory)) << s.ScreenText();
  EXPECT_NE(s.RowText(10).find("Directory D:\\OLD.ZEB"), std::string::npos) << s.RowText(10);
  s.Send(key::Enter);
  ASSERT_TRUE(s.WaitForTextAt(9, 7, " Directory D:\\OLD.ZEB\\*.* ", kWait)) << s.ScreenText();
  ASSERT_TRUE(WaitBar(s, 2)) << s.ScreenText();
  EXPECT_EQ(EntryName(s, 1), "..          ");
  EXPECT_EQ(EntryName(s, 2), "INNER.ZEB   ");
  s.Send(key::Left);
  ASSERT_TRUE(WaitBar(s, 1, kBarOnDirectory)) << s.ScreenText();
  EXPECT_NE(s.RowText(10).find("Directory D:\\ "), std::string::npos) << s.RowText(10);
  s.Send(key::Enter);
  ASSERT_TRUE(s.WaitForTextAt(9, 7, " Directory D:\\*.* ", kWait)) << s.ScreenText();
  EXPECT_EQ(EntryName(s, 1), "A.ZEB       ");
  EXPECT_EQ(EntryName(s, 2), "OLD.ZEB     ");
  EXPECT_EQ(EntryName(s, 3), "ZEBSETUP.SET") << "all files after a directory change";
  s.Send(key::Enter);
  ASSERT_TRUE(WaitTable(s)) << s.ScreenText();
  EXPECT_EQ(s.TextAt(7, 0, 40), MenuLine("ZOO", "zoo -v").substr(0, 40));
  EXPECT_EQ(s.TextAt(8, 0, 5), "APPLE");
  s.SendEsc();
  Finish(s);
  EXPECT_EQ(ReadFile(home + "/A.ZEB"), Saved("APPLE", "apple", "C:\\") + Saved("ZOO", "zoo -v", "C:\\ZOO"))
      << "sorted when it is written back";
}

// A click as terminals send it: press and release in one write, or the
// press and, a little later, the release in a write of its own.
enum class ClickForm { OneWrite, TwoWrites };
const ClickForm kClickForms[] = {ClickForm::OneWrite, ClickForm::TwoWrites};
const char* Name(ClickForm f) { return f == ClickForm::OneWrite ? "one write" : "two writes"; }
void Click(PtySession& s, ClickForm form, int row, int col, int button) {
  if (form == ClickForm::OneWrite) {
    s.MouseClick(row, col, button);
    return;
  }
  s.MousePress(row, col, button);
  s.Pause(60);
  s.MouseRelease(row, col, button);
}

// The mouse: a move far to the right moves the bar one entry, a click of
// the left button picks it.
TEST_F(EditorPty, FilePickedWithTheMouse) {
  WriteFile(home + "/A.ZEB", Saved("FIRST"));
  WriteFile(home + "/B.ZEB", Saved("SECOND"));
  for (ClickForm form : kClickForms) {
    SCOPED_TRACE(Name(form));
    PtySession s;
    Start(s);
    ASSERT_TRUE(WaitBar(s, 1)) << s.ScreenText();
    EXPECT_TRUE(s.MouseAnyMotion());
    s.MouseMove(12, 40);
    s.WaitQuiet(300);
    s.MouseMove(12, 41);  // one cell: below the threshold
    s.WaitQuiet(300);
    EXPECT_EQ(s.Attr(EntryRow(1), EntryCol(1) + 1), kBar);
    s.MouseMove(12, 70);
    ASSERT_TRUE(WaitBar(s, 2)) << s.ScreenText();
    EXPECT_EQ(s.Attr(EntryRow(1), EntryCol(1) + 1), kNormal);
    Click(s, form, 12, 70, 0);
    ASSERT_TRUE(WaitTable(s)) << s.ScreenText();
    EXPECT_EQ(s.TextAt(7, 0, 7), "SECOND ");
    // The table takes no mouse: a click and a move there type nothing.
    Click(s, form, 9, 30, 0);
    s.MouseMove(15, 60);
    s.Send("x");
    ASSERT_TRUE(s.WaitForTextAt(7, 0, "XECOND ", kWait)) << s.ScreenText();
    EXPECT_TRUE(s.WaitForCursor(7, 1, kWait));
    s.SendEsc();
    Finish(s);
    EXPECT_EQ(ReadFile(home + "/B.ZEB"), Saved("XECOND"));
    EXPECT_FALSE(s.MouseAnyMotion()) << "mouse reports off at the end";
    WriteFile(home + "/B.ZEB", Saved("SECOND"));
  }
}

// The right button in the browser is Esc: the dialogue follows.
TEST_F(EditorPty, RightButtonInTheBrowserLeadsToTheDialogue) {
  WriteFile(home + "/A.ZEB", Saved("FIRST"));
  for (ClickForm form : kClickForms) {
    SCOPED_TRACE(Name(form));
    PtySession s;
    Start(s);
    ASSERT_TRUE(WaitBar(s, 1)) << s.ScreenText();
    Click(s, form, 12, 40, 2);
    ASSERT_TRUE(WaitDialogue(s)) << s.ScreenText();
    s.Send("b.zeb\r");
    ASSERT_TRUE(WaitTable(s)) << s.ScreenText();
    s.SendEsc();
    Finish(s);
    EXPECT_EQ(ReadFile(home + "/B.ZEB"), "");
    fs::remove(home + "/B.ZEB");
  }
}

// A whole session, typed as a person types (without waiting for the
// screen): three rows in three columns, small letters in the program
// name kept, insert mode, a row far down past the view's end and back up,
// Esc. The file is written sorted, rows without a topic dropped.
TEST_F(EditorPty, WholeEditSessionEndsInTheExactFile) {
  WriteFile(home + "/MENU.ZEB", Saved("OLD ENTRY", "old", "C:\\OLD"));
  PtySession s;
  Start(s);
  ASSERT_TRUE(WaitBar(s, 1)) << s.ScreenText();
  const std::string ctrl_right = key::Seq(key::Named::Right, key::ModCtrl);
  const std::string ctrl_left = key::Seq(key::Named::Left, key::ModCtrl);
  // Pick the file and type at once.
  s.Send(std::string(key::Enter) + key::Down + "zoo" + ctrl_right + "zoo --fast" + ctrl_right + "c:\\zoo");
  ASSERT_TRUE(WaitTable(s)) << s.ScreenText();
  ASSERT_TRUE(s.WaitForTextAt(8, 55, "C:\\ZOO", kWait)) << s.ScreenText();
  EXPECT_EQ(s.TextAt(8, 0, 4), "ZOO ");
  EXPECT_EQ(s.TextAt(8, 25, 11), "zoo --fast ");
  EXPECT_EQ(s.Cursor(), (zebpty::CursorPos{8, 61}));
  // Insert mode: "Insert" in the last row; Home and a letter in front.
  s.Send(key::Ins);
  ASSERT_TRUE(s.WaitForTextAt(24, 0, "Insert", kWait)) << s.ScreenText();
  s.Send(ctrl_left);
  s.Send(ctrl_left);
  s.Send(key::Home);
  s.Send("a");
  ASSERT_TRUE(s.WaitForTextAt(8, 0, "AZOO ", kWait)) << s.ScreenText();
  EXPECT_EQ(s.TextAt(8, 25, 10), "zoo --fast") << "the other columns did not move";
  s.Send(key::Ins);
  ASSERT_TRUE(s.WaitForTextAt(24, 0, "      ", kWait)) << s.ScreenText();
  // Down to row 18: the view scrolls, row 18 on the view's last line.
  for (int i = 0; i < 16; ++i) s.Send(key::Down);
  s.Send("mail" + ctrl_right + "mutt");
  ASSERT_TRUE(s.WaitForTextAt(22, 25, "mutt", kWait)) << s.ScreenText();
  EXPECT_EQ(s.TextAt(22, 0, 5), "MAIL ");
  EXPECT_EQ(s.RowText(23), std::string(80, ' ')) << "the area's last line stays blank";
  EXPECT_EQ(s.Find("AZOO"), std::nullopt) << "rows 3 to 18 in view: row 2 is above it";
  // Up to row 1, which scrolls the view back down.
  for (int i = 0; i < 17; ++i) s.Send(key::Up);
  ASSERT_TRUE(s.WaitForTextAt(7, 0, "OLD ENTRY", kWait)) << s.ScreenText();
  ASSERT_TRUE(s.WaitForCursor(7, 0, kWait));
  EXPECT_EQ(s.TextAt(8, 0, 5), "AZOO ");
  EXPECT_EQ(s.RowText(22).substr(0, 5), "     ") << "row 16 is blank";
  int bells = s.BellCount();
  s.Send(key::Up);  // row 1: a beep
  ASSERT_TRUE(s.WaitUntil([&] { return s.BellCount() > bells; }, kWait));
  s.Send(key::PgDn);
  s.SendEsc();
  Finish(s);
  EXPECT_EQ(Menu(), Saved("AZOO", "zoo --fast", "C:\\ZOO") + Saved("MAIL", "mutt") +
                        Saved("OLD ENTRY", "old", "C:\\OLD"));
}

TEST_F(EditorPty, MissingSettingsStopBeforeAnythingElse) {
  fs::remove(home + "/ZEBSetup.set");
  WriteFile(home + "/MENU.ZEB", Saved("KEEP"));
  PtySession s;
  Start(s);
  ASSERT_TRUE(s.WaitForText("*** Run ZEBSetup before running this program ***", kWait)) << s.ScreenText();
  EXPECT_EQ(s.RowText(0).substr(0, 49), "*** Run ZEBSetup before running this program *** ");
  EXPECT_EQ(s.RowText(1).substr(0, 30), "Press any key to end program. ");
  EXPECT_EQ(s.Find("ZEBInfo"), std::nullopt);
  s.Send(key::F(1));
  EXPECT_EQ(s.WaitExit(kWait), 0);
  EXPECT_EQ(Menu(), Saved("KEEP"));
}

// A full disk when the file is written: the message of the I/O error
// reporter, and the old file whole. The home is a small file system that
// is filled up before the editor starts.
TEST_F(EditorPty, FullDiskOnSaveKeepsTheOldFile) {
  const std::string small = root + "/small";
  fs::create_directory(small);
  if (mount("tmpfs", small.c_str(), "tmpfs", 0, "size=64k") != 0) {
    GTEST_SKIP() << "cannot mount a 64k tmpfs (" << std::strerror(errno) << "); the full-disk case needs it";
  }
  struct Unmount {
    std::string path;
    ~Unmount() { umount(path.c_str()); }
  } unmount{small};
  home = small;
  WriteSettings(home);
  std::string old;
  for (int i = 0; i < 20; ++i) old += Saved("TOPIC " + std::to_string(i), "prog", "C:\\");
  WriteFile(home + "/MENU.ZEB", old);
  {
    std::ofstream filler(home + "/FILLER", std::ios::binary);
    const std::string block(1024, 'f');
    for (int i = 0; i < 200 && filler.good(); ++i) filler << block << std::flush;
  }
  PtySession s;
  Start(s);
  ASSERT_TRUE(WaitBar(s, 1)) << s.ScreenText();
  s.Send(key::Enter);
  ASSERT_TRUE(WaitTable(s)) << s.ScreenText();
  s.Send("new row");
  ASSERT_TRUE(s.WaitForTextAt(7, 0, "NEW ROW", kWait)) << s.ScreenText();
  s.SendEsc();
  // Esc leaves the table area as the console window: the report clears it
  // and stands at its top.
  ASSERT_TRUE(s.WaitForTextAt(7, 0, "*** Disk is full ***", kWait)) << s.ScreenText();
  EXPECT_EQ(s.RowText(8).substr(0, 29), "Press any key to end program.");
  EXPECT_EQ(s.Find("NEW ROW"), std::nullopt);
  s.Send("x");
  EXPECT_EQ(s.WaitExit(kWait), 0);
  EXPECT_EQ(ReadFile(home + "/MENU.ZEB"), old);
  for (const auto& e : fs::directory_iterator(home))
    EXPECT_NE(e.path().filename().string()[0], '.') << "temporary file left: " << e.path();
}

// On a terminal of 24 rows one screen row is out of view. What a person
// needs stays in view on every screen: the browser's bar, the dialogue's
// prompt, field and newest message, the table's current row with the
// cursor and the "Insert" word. While the browser and the table run, the
// blank row 25 is the one left out, so terminal row r shows screen row
// r + 1; once the dialogue has a message in row 25, the blank row 24 is.
TEST_F(EditorPty, At80x24WhatMattersStaysInView) {
  for (int i = 1; i <= 40; ++i) WriteFile(home + "/" + NumberedName(i), Saved("TOPIC " + std::to_string(i)));
  PtySession s;
  Start(s, 24);
  ASSERT_EQ(s.Rows(), 24);
  ASSERT_TRUE(WaitBar(s, 1)) << s.ScreenText();
  EXPECT_EQ(s.RowText(0).substr(0, 8), "ZEBInfo ");
  EXPECT_NE(s.RowText(9).find(" Directory D:\\*.ZEB "), std::string::npos) << s.RowText(9);
  EXPECT_NE(s.RowText(18).find("to select   PgDn "), std::string::npos) << s.RowText(18);
  // Up from entry 1: the bar on entry 35, in the grid's last row.
  s.Send(key::Up);
  ASSERT_TRUE(WaitBar(s, 35)) << s.ScreenText();
  EXPECT_EQ(EntryName(s, 35), "MENU35.ZEB  ");
  EXPECT_NE(s.RowText(10).find("MENU35.ZEB"), std::string::npos) << "the info line: " << s.RowText(10);
  // Esc: the dialogue below the frame.
  s.SendEsc();
  ASSERT_TRUE(WaitDialogue(s)) << s.ScreenText();
  ASSERT_TRUE(s.WaitForCursor(22, 33, kWait)) << s.ScreenText();
  // A wrong name: the message in row 25 comes into view, the blank row 24
  // goes out of it; prompt, field and cursor stay.
  s.Send("xy\r");
  ASSERT_TRUE(s.WaitForTextAt(23, 26, "The extension must be .ZEB.", kWait)) << s.ScreenText();
  EXPECT_EQ(s.TextAt(22, 33, 12), "xy__________");
  EXPECT_EQ(s.TextAt(20, 22, 34), "Enter the file you wish to create:");
  EXPECT_TRUE(s.WaitForCursor(22, 35, kWait));
  EXPECT_NE(s.RowText(18).find("Esc-enter new file"), std::string::npos) << "the frame in view";
  // An existing name: the question in view; N goes back to the browser.
  s.Send(std::string(key::Backspace) + key::Backspace + "menu01.zeb\r");
  ASSERT_TRUE(s.WaitForTextAt(23, 3, "File already exists.  Do you wish to write over old file?  Press Y or N.",
                              kWait))
      << s.ScreenText();
  s.Send("n");
  ASSERT_TRUE(s.WaitForTextAt(22, 33, "            ", kWait)) << s.ScreenText();
  ASSERT_TRUE(WaitBar(s, 1)) << s.ScreenText();
  s.Send(key::Right);
  ASSERT_TRUE(WaitBar(s, 2)) << s.ScreenText();
  // The table: header and rows in view; "Insert" in the last row.
  s.Send(key::Enter);
  ASSERT_TRUE(WaitTable(s)) << s.ScreenText();
  EXPECT_EQ(s.TextAt(7, 0, 9), "TOPIC 2  ");
  EXPECT_EQ(s.RowText(0).substr(0, 16), "Enter and/or edi");
  s.Send(key::Ins);
  ASSERT_TRUE(s.WaitForTextAt(23, 0, "Insert", kWait)) << s.ScreenText();
  // Down to table row 17: it stands on the view's last line, screen row
  // 23, with the cursor; "Insert" still shows below it.
  for (int i = 0; i < 16; ++i) s.Send(key::Down);
  s.Send("new");
  ASSERT_TRUE(s.WaitForTextAt(22, 0, "NEW ", kWait)) << s.ScreenText();
  EXPECT_TRUE(s.WaitForCursor(22, 3, kWait));
  EXPECT_EQ(s.TextAt(23, 0, 6), "Insert");
  EXPECT_EQ(s.TextAt(6, 0, 5), "Topic") << "the header stays in view";
  EXPECT_EQ(s.Find("TOPIC 2 "), std::nullopt) << "table row 1 scrolled out of the area";
  s.SendEsc();
  Finish(s);
  EXPECT_EQ(ReadFile(home + "/" + NumberedName(2)), Saved("NEW") + Saved("TOPIC 2"));
}


// A UTF-8 menu file made on Linux: characters that code page 437 lacks
// show as "?", a hand-made row uses the path's 25th character (column 80,
// never shown). Esc writes every row back byte for byte; typing over one
// character of a row loses that character only, and the long row keeps its
// last character through the sort.
TEST_F(EditorPty, RowsGoBackAsTheirOwnBytesAndKeepColumnEighty) {
  const std::string euro = Padded(Utf8MenuLine("\xE2\x82\xAC SIGN", "echo \xE2\x82\xAC"));
  const std::string chess = MenuLine("CHESS", "chess", "D:\\GAMES\\CHESS\\VERSION255");
  const std::string notes = Padded(Utf8MenuLine("NOTES", "echo \xC2\xBD \xE2\x82\xAC" "uro \xE6\x97\xA5\xE6\x9C\xAC",
                                                "C:\\\xE6\x97\xA5"));
  ASSERT_EQ(chess.size(), 80u);
  const std::string bytes = euro + "\r\n" + chess + "\r\n" + notes + "\r\n";
  WriteFile(home + "/MENU.ZEB", bytes);
  {
    PtySession s;
    Start(s);
    ASSERT_TRUE(WaitBar(s, 1)) << s.ScreenText();
    s.Send(key::Enter);
    ASSERT_TRUE(WaitTable(s)) << s.ScreenText();
    EXPECT_EQ(s.TextAt(7, 0, 6), "? SIGN");
    EXPECT_EQ(s.TextAt(9, 25, 14), "echo \xC2\xBD ?uro ??");
    EXPECT_EQ(s.TextAt(8, 55, 24), "D:\\GAMES\\CHESS\\VERSION25");
    EXPECT_EQ(s.CellText(8, 79), " ") << "column 80 is never written";
    s.SendEsc();
    Finish(s);
    EXPECT_EQ(Menu(), bytes) << "nothing typed: byte for byte";
  }
  PtySession s;
  Start(s);
  ASSERT_TRUE(WaitBar(s, 1)) << s.ScreenText();
  const std::string ctrl_right = key::Seq(key::Named::Right, key::ModCtrl);
  s.Send(key::Enter);
  ASSERT_TRUE(WaitTable(s)) << s.ScreenText();
  s.Send("e");  // over the euro of row 1's topic
  ASSERT_TRUE(s.WaitForTextAt(7, 0, "E SIGN", kWait)) << s.ScreenText();
  s.Send(std::string(key::Down) + key::Down + ctrl_right + ctrl_right + "d");  // row 3's path
  ASSERT_TRUE(s.WaitForTextAt(9, 55, "D:\\?", kWait)) << s.ScreenText();
  s.SendEsc();
  Finish(s);
  EXPECT_EQ(Menu(), chess + "\r\n" + Padded(Utf8MenuLine("E SIGN", "echo \xE2\x82\xAC")) + "\r\n" +
                        Padded(Utf8MenuLine("NOTES", "echo \xC2\xBD \xE2\x82\xAC" "uro \xE6\x97\xA5\xE6\x9C\xAC",
                                            "D:\\\xE6\x97\xA5")) +
                        "\r\n");
}

// A new file in a directory whose DOS path is 74 characters: its whole
// path is kept, so typing menu.zeb makes MENU.ZEB (83 characters of path)
// and a file MENU beside it is neither asked about nor touched.
TEST_F(EditorPty, ANewFileInADeepDirectoryKeepsItsWholePath) {
  std::string deep = home, dos = "D:";
  for (int i = 1; i <= 8; ++i) {
    const std::string name = "LEVELDI" + std::to_string(i);
    deep += "/" + name;
    dos += "\\" + name;
    fs::create_directory(deep);
  }
  ASSERT_EQ(dos.size(), 74u);
  WriteSettings(deep);
  WriteFile(deep + "/MENU", "KEEP\r\n");
  PtySession s;
  PtyOptions o;
  o.argv = {ZEB_BIN_DIR "/zebinfo"};
  o.cwd = deep;
  o.env = {{"ZEB_DRIVES", "D=" + home}};
  ASSERT_TRUE(s.Start(o)) << s.Error();
  ASSERT_TRUE(WaitDialogue(s)) << s.ScreenText();
  s.Send("menu.zeb\r");
  ASSERT_TRUE(WaitTable(s)) << s.ScreenText();
  EXPECT_EQ(s.Find("File already exists."), std::nullopt);
  s.Send("deep");
  ASSERT_TRUE(s.WaitForTextAt(7, 0, "DEEP", kWait)) << s.ScreenText();
  s.SendEsc();
  Finish(s);
  EXPECT_EQ(ReadFile(deep + "/MENU.ZEB"), Saved("DEEP"));
  EXPECT_EQ(ReadFile(deep + "/MENU"), "KEEP\r\n");
}

// The name prompt can be left: a name with a second dot is refused like
// the other bad names, and Esc then ends ZEBInfo with no file made, also
// when the prompt came from Esc in the browser.
TEST_F(EditorPty, ASecondDotIsABadNameAndEscLeavesThePrompt) {
  for (bool with_files : {false, true}) {
    SCOPED_TRACE(with_files ? "from the browser" : "no menu files");
    if (with_files) WriteFile(home + "/A.ZEB", Saved("FIRST"));
    const std::vector<std::string> before = Names(home);
    PtySession s;
    Start(s);
    if (with_files) {
      ASSERT_TRUE(WaitBar(s, 1)) << s.ScreenText();
      s.SendEsc();
    }
    ASSERT_TRUE(WaitDialogue(s)) << s.ScreenText();
    int bells = s.BellCount();
    s.Send("x.zeb.zeb\r");
    ASSERT_TRUE(s.WaitForTextAt(24, 33, "Bad file name", kWait)) << s.ScreenText();
    EXPECT_TRUE(s.WaitUntil([&] { return s.BellCount() == bells + 1; }, kWait));
    EXPECT_TRUE(s.Running()) << "the dialogue goes on";
    s.SendEsc();
    Finish(s);
    EXPECT_EQ(Names(home), before) << "no file made";
    if (with_files) {
      EXPECT_EQ(ReadFile(home + "/A.ZEB"), Saved("FIRST"));
    }
  }
}

// Only characters go into a menu file: function keys, Alt+letter,
// Ctrl+Home, Tab and the control characters (Ctrl+S, Ctrl+Q, Ctrl+\) beep
// and type nothing; letters of the code page typed in UTF-8 are kept.
TEST_F(EditorPty, KeysThatAreNoCharactersAreRefusedInTheTable) {
  WriteFile(home + "/MENU.ZEB", Saved("AB"));
  PtySession s;
  Start(s);
  ASSERT_TRUE(WaitBar(s, 1)) << s.ScreenText();
  s.Send(key::Enter);
  ASSERT_TRUE(WaitTable(s)) << s.ScreenText();
  const std::vector<std::string> refused = {
      key::F(1), key::F(5), key::Alt("x"), key::Seq(key::Named::Home, key::ModCtrl), key::Tab,
      key::Ctrl('S'), key::Ctrl('Q'), "\x1c"};
  const int bells = s.BellCount();
  for (const std::string& k : refused) {
    s.Send(k);
    s.Pause(80);
  }
  ASSERT_TRUE(s.WaitUntil([&] { return s.BellCount() == bells + static_cast<int>(refused.size()); }, kWait))
      << s.BellCount() - bells << " beeps\n" << s.ScreenText();
  EXPECT_EQ(s.TextAt(7, 0, 3), "AB ") << "nothing typed";
  EXPECT_EQ(s.Cursor(), (zebpty::CursorPos{7, 0}));
  s.Send("\xC3\xA9\xC2\xBDz");  // é, ½, z
  ASSERT_TRUE(s.WaitForTextAt(7, 0, "\xC3\xA9\xC2\xBDZ", kWait)) << s.ScreenText();
  s.SendEsc();
  Finish(s);
  EXPECT_EQ(Menu(), Padded("\xC3\xA9\xC2\xBDZ") + "\r\n");
}

// The save goes to the file that was read: longfilename2.zeb is opened by
// its DOS alias; another program then makes longfilename11005202.zeb, whose
// alias is the same and which sorts first, so it takes that alias; Esc
// writes the table over longfilename2.zeb all the same.
TEST_F(EditorPty, TheSaveGoesToTheFileThatWasReadWhateverItsAliasNamesMeanwhile) {
  WriteFile(home + "/longfilename2.zeb", Saved("SECOND"));
  PtySession s;
  Start(s);
  ASSERT_TRUE(WaitBar(s, 1)) << s.ScreenText();
  EXPECT_EQ(EntryName(s, 1).substr(0, 4), "LON~");
  s.Send(key::Enter);
  ASSERT_TRUE(WaitTable(s)) << s.ScreenText();
  EXPECT_EQ(s.TextAt(7, 0, 7), "SECOND ");
  WriteFile(home + "/longfilename11005202.zeb", Saved("FIRST"));
  s.Send(key::Ins);
  s.Send("x");
  ASSERT_TRUE(s.WaitForTextAt(7, 0, "XSECOND", kWait)) << s.ScreenText();
  s.SendEsc();
  Finish(s);
  EXPECT_EQ(ReadFile(home + "/longfilename2.zeb"), Saved("XSECOND"));
  EXPECT_EQ(ReadFile(home + "/longfilename11005202.zeb"), Saved("FIRST"));
}

// Ctrl+C ends ZEBInfo at once wherever it waits for a key: the browser,
// the name prompt, the overwrite question and the table. The terminal is
// given back as it was, the exit status is 130, and no file is made or
// changed (the table's file keeps its old content).
TEST_F(EditorPty, CtrlCEndsEveryScreenWithNoFileMadeOrChanged) {
  enum class Screen { Browser, NamePrompt, OverwriteQuestion, Table };
  struct Case {
    const char* what;
    Screen screen;
  };
  const Case cases[] = {{"the browser", Screen::Browser},
                       {"the name prompt", Screen::NamePrompt},
                       {"the overwrite question", Screen::OverwriteQuestion},
                       {"the table", Screen::Table}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    fs::remove_all(home);
    fs::create_directory(home);
    WriteSettings(home);
    if (c.screen != Screen::NamePrompt) WriteFile(home + "/A.ZEB", Saved("OLD"));
    const std::vector<std::string> before = Names(home);
    PtySession s;
    Start(s);
    if (c.screen == Screen::NamePrompt) {
      ASSERT_TRUE(WaitDialogue(s)) << s.ScreenText();
      s.Send("new.zeb");
      ASSERT_TRUE(s.WaitForTextAt(22, 33, "new.zeb", kWait)) << s.ScreenText();
    } else {
      ASSERT_TRUE(WaitBar(s, 1)) << s.ScreenText();
    }
    if (c.screen == Screen::OverwriteQuestion) {
      s.SendEsc();
      ASSERT_TRUE(WaitDialogue(s)) << s.ScreenText();
      s.Send("a.zeb\r");
      ASSERT_TRUE(s.WaitForText("Press Y or N.", kWait)) << s.ScreenText();
    }
    if (c.screen == Screen::Table) {
      s.Send(key::Enter);
      ASSERT_TRUE(WaitTable(s)) << s.ScreenText();
      s.Send("new");
      ASSERT_TRUE(s.WaitForTextAt(7, 0, "NEW", kWait)) << s.ScreenText();
    }
    s.Send(key::Ctrl('C'));
    EXPECT_EQ(s.WaitExit(kWait), 130) << s.ScreenText();
    EXPECT_FALSE(s.SanitizerReported()) << s.Output();
    EXPECT_EQ(zebpty::TermiosString(s.CurrentTermios()), zebpty::TermiosString(s.InitialTermios()));
    EXPECT_FALSE(s.MouseAnyMotion()) << "mouse reports off";
    EXPECT_TRUE(s.CursorVisible());
    EXPECT_EQ(Names(home), before) << "no file made, no temporary left";
    if (c.screen != Screen::NamePrompt) {
      EXPECT_EQ(ReadFile(home + "/A.ZEB"), Saved("OLD"));
    }
  }
}

}  // namespace
