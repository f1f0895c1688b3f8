// ZEBSetup end to end: the real program in a pseudo-terminal, in a home of
// its own seen through ZEB_DRIVES, answered as a person would with keys and
// mouse clicks; the screens read back, and both files it writes checked to
// the byte. The last test runs the whole cycle: the setup saves, then zebcmd
// runs L.BAT and the launcher comes up in the new home with the colours
// chosen.
#include <gtest/gtest.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "common/batchhead.h"
#include "harness/pty.h"
#include "support/files.h"
#include "support/pty_home.h"
#include "support/menu_line.h"

namespace fs = std::filesystem;
using zebpty::PtyOptions;
using zebpty::PtySession;

namespace {

using zebtest::CrLf;
using zebtest::ReadFile;
using zebtest::WriteFile;

constexpr int kWait = 15000;
constexpr int kWhite = 0x0F;  // every screen of the setup: white on black
constexpr char kMarker[] = "\u25ba";  // character 16 as the terminal shows it
constexpr const char* kDefaultLine2 = zebtest::kStandardSettingsLine;

std::string Trimmed(std::string t) {
  while (!t.empty() && t.back() == ' ') t.pop_back();
  return t;
}

// The delivered L.BAT, and one left by a launcher run with a command block.
std::string DeliveredBatch() { return ReadFile(ZEB_SOURCE_DIR "/files/L.BAT"); }

class SetupPty : public ::testing::Test {
 protected:
  // The drive D:; the home is D:\MENU unless a test says otherwise.
  zebtest::PtyHome drive{"menu"};
  const std::string& root = drive.path();
  std::string home = drive.home();

  void SetUp() override { ASSERT_FALSE(root.empty()); }

  std::string Batch() { return ReadFile(home + "/L.BAT"); }
  // The settings file as the setup names it, or as a test put it there.
  std::string SettingsPath() {
    for (const char* n : {"/ZEBSETUP.SET", "/ZEBSetup.set"})
      if (fs::exists(home + n)) return home + n;
    return home + "/ZEBSETUP.SET";
  }
  std::string SettingsFile() { return ReadFile(SettingsPath()); }
  std::vector<std::string> Names() {
    std::vector<std::string> v;
    for (const auto& e : fs::directory_iterator(home)) v.push_back(e.path().filename());
    std::sort(v.begin(), v.end());
    return v;
  }

  void Start(PtySession& s, const std::string& cwd, int rows = 25) {
    PtyOptions o;
    o.argv = {ZEB_BIN_DIR "/zebsetup"};
    o.cwd = cwd;
    o.rows = rows;
    o.env = drive.Env();
    ASSERT_TRUE(s.Start(o)) << s.Error();
  }
  void Start(PtySession& s) { Start(s, home); }

  bool WaitIntro(PtySession& s) { return s.WaitForText("the path that contains your ZEB files.", kWait); }
  // The opening text answered with C: the main menu.
  bool Continue(PtySession& s) {
    if (!WaitIntro(s)) return false;
    s.Send("c");
    return WaitMainMenu(s);
  }
  // The marker on a row, wherever the box stands.
  bool WaitMarkerOnRow(PtySession& s, int row) {
    return s.WaitUntil([&] { auto at = s.Find(kMarker); return at && at->row == row; }, kWait);
  }
  bool WaitMainMenu(PtySession& s) { return s.WaitForTextAt(2, 31, "Setup Main Menu", kWait); }
  // The bar on main menu entry k (1-based): the marker left of its letter.
  bool WaitMainBar(PtySession& s, int k) { return s.WaitForTextAt(4 + k, 15, kMarker, kWait); }
  std::string MainEntry(PtySession& s, int k) { return Trimmed(s.TextAt(4 + k, 16, 47)); }

  // A click as a person makes it: the press, and a little later the release.
  void Click(PtySession& s, int row, int col, int button) {
    s.MousePress(row, col, button);
    s.Pause(60);
    s.MouseRelease(row, col, button);
  }

  void Finish(PtySession& s) {
    EXPECT_EQ(s.WaitExit(kWait), 0) << s.ScreenText();
    EXPECT_FALSE(s.SanitizerReported()) << s.Output();
    // The end: the screen cleared, the cursor on.
    for (int row = 0; row < s.Rows(); ++row) EXPECT_EQ(Trimmed(s.RowText(row)), "") << s.ScreenText();
    EXPECT_TRUE(s.CursorVisible());
  }
};

// A first run in a home that holds only the delivered L.BAT: after C the
// standard settings are written and L.BAT points at the home before the main
// menu shows; quitting without saving leaves both so.
TEST_F(SetupPty, FirstRunWritesTheDefaultsBeforeTheMenu) {
  drive.PutDeliveredBatch();
  PtySession s;
  Start(s);
  ASSERT_TRUE(WaitIntro(s)) << s.ScreenText();
  EXPECT_EQ(Trimmed(s.RowText(0)), "ZEBSetup");
  EXPECT_EQ(Trimmed(s.RowText(1)), "Zebrant - Version 2.2");
  EXPECT_EQ(Trimmed(s.RowText(7)), "This program sets up Zebrant Version 2.2.  If you");
  EXPECT_EQ(Names(), std::vector<std::string>{"L.BAT"}) << "nothing written before the answer";
  s.Send("C");
  ASSERT_TRUE(WaitMainMenu(s)) << s.ScreenText();
  std::string head;
  BatchHeadText("D", "\\MENU", head);
  EXPECT_EQ(SettingsFile(), CrLf({"\\MENU", kDefaultLine2}));
  EXPECT_EQ(Batch(), head);

  // The main menu with the standard settings, white on black, the bar on A;
  // read once its last entry is drawn.
  ASSERT_TRUE(WaitMainBar(s, 1)) << s.ScreenText();
  ASSERT_TRUE(s.WaitForTextAt(19, 16, "O Save setup and quit", kWait)) << s.ScreenText();
  EXPECT_EQ(MainEntry(s, 1), "A Background color (Blue)");
  EXPECT_EQ(MainEntry(s, 4), "D Bar color (Red)");
  EXPECT_EQ(MainEntry(s, 6), "F DOS text color (White)");
  EXPECT_EQ(MainEntry(s, 7), "G ZEB mouse horizontal sensitivity (50)");
  EXPECT_EQ(MainEntry(s, 13), "M ZEB mouse right/left button delay in ms (150)");
  EXPECT_EQ(MainEntry(s, 15), "O Save setup and quit");
  EXPECT_EQ(s.CellText(1, 11), "\u2580") << "the half-block line";
  EXPECT_EQ(s.CellText(3, 66), "\u2500") << "the line under the title";
  for (int col : {11, 15, 16, 40, 62, 66}) EXPECT_EQ(s.Attr(5, col), kWhite) << col;
  EXPECT_FALSE(s.CursorVisible());

  s.Send("n");
  Finish(s);
  EXPECT_EQ(SettingsFile(), CrLf({"\\MENU", kDefaultLine2}));
  EXPECT_EQ(Batch(), head);
}

// A colour by the arrow keys and a letter, a mouse value typed in, the bar
// sent to "Save setup and quit" by the right button and chosen by the left:
// both files to the byte, every other line of L.BAT in its place.
TEST_F(SetupPty, ChangeAColourAndAMouseValueAndSave) {
  std::string old_head;
  BatchHeadText("C", "\\OLD", old_head);
  const std::string tail = "D:\r\nCD\\WORK\r\nWORK \r\nGoto Start\r\n";
  WriteFile(home + "/L.BAT", old_head + tail, 0644);
  WriteFile(home + "/ZEBSetup.set", CrLf({"\\OLD", "C011414040015050050050050050050150"}), 0644);
  PtySession s;
  Start(s);
  ASSERT_TRUE(Continue(s)) << s.ScreenText();
  s.Send(zebpty::key::Down);
  s.Send(zebpty::key::Down);
  s.Send(zebpty::key::Down);
  ASSERT_TRUE(WaitMainBar(s, 4)) << s.ScreenText();
  s.Send(zebpty::key::Enter);
  // The colour menu of eight colours, the bar on "Current setting".
  ASSERT_TRUE(s.WaitForText("Select a Color Menu", kWait)) << s.ScreenText();
  EXPECT_EQ(Trimmed(s.RowText(3)), std::string(37, ' ') + "Bar");
  ASSERT_TRUE(s.WaitForTextAt(15, 27, kMarker, kWait)) << s.ScreenText();
  EXPECT_EQ(Trimmed(s.TextAt(15, 28, 23)), "J Current setting (Red)");
  EXPECT_EQ(Trimmed(s.TextAt(14, 28, 23)), "I Default (Red)");
  s.Send("c");
  ASSERT_TRUE(s.WaitForTextAt(8, 16, "D Bar color (Green)", kWait)) << s.ScreenText();
  ASSERT_TRUE(WaitMainBar(s, 4)) << "the bar stays on the entry last used\n" << s.ScreenText();
  s.Send("j");
  ASSERT_TRUE(s.WaitForText("Enter the Program mouse horizontal mickey sensitivity #:", kWait)) << s.ScreenText();
  EXPECT_EQ(Trimmed(s.RowText(2)), std::string(32, ' ') + "Default is: 50");
  EXPECT_EQ(Trimmed(s.RowText(3)), std::string(32, ' ') + "Current is: 50");
  EXPECT_EQ(Trimmed(s.RowText(4)), std::string(21, ' ') + "Range of possible values are: 1 - 100");
  EXPECT_EQ(s.TextAt(6, 38, 3), "50_");
  EXPECT_TRUE(s.CursorVisible());
  EXPECT_EQ(s.Cursor(), (zebpty::CursorPos{6, 40}));
  s.Send(zebpty::key::Backspace);
  s.Send(zebpty::key::Backspace);
  s.Send("75");
  ASSERT_TRUE(s.WaitForTextAt(6, 38, "75_", kWait)) << s.ScreenText();
  s.Send(zebpty::key::Enter);
  ASSERT_TRUE(s.WaitForTextAt(14, 16, "J Program mouse horizontal sensitivity (75)", kWait)) << s.ScreenText();
  EXPECT_FALSE(s.CursorVisible());
  Click(s, 12, 4, 2);  // the right button beside the menu: to the last entry
  ASSERT_TRUE(WaitMainBar(s, 15)) << s.ScreenText();
  EXPECT_EQ(Names(), (std::vector<std::string>{"L.BAT", "ZEBSetup.set"})) << "nothing saved yet";
  Click(s, 12, 4, 0);
  Finish(s);
  EXPECT_EQ(SettingsFile(), CrLf({"\\MENU", "D011414020015050050050075050050150"}));
  std::string head;
  BatchHeadText("D", "\\MENU", head);
  EXPECT_EQ(Batch(), head + tail);
}

// The pointer moved down and up moves the bar; letters choose at once.
TEST_F(SetupPty, MouseMovesTheBar) {
  drive.PutDeliveredBatch();
  PtySession s;
  Start(s);
  ASSERT_TRUE(Continue(s)) << s.ScreenText();
  ASSERT_TRUE(WaitMainBar(s, 1));
  s.MouseMove(12, 40);
  s.MouseMove(18, 40);
  ASSERT_TRUE(WaitMainBar(s, 2)) << s.ScreenText();
  EXPECT_EQ(s.CellText(5, 15), " ");
  s.MouseMove(4, 40);
  ASSERT_TRUE(WaitMainBar(s, 1)) << s.ScreenText();
  // Sideways does nothing in one column.
  s.MouseMove(4, 79);
  s.WaitQuiet(300);
  EXPECT_EQ(s.CellText(5, 15), kMarker);
  s.Send("N");
  Finish(s);
}

// Changes made in the menus and then "Quit without saving setup": no file
// changes.
TEST_F(SetupPty, QuitWithoutSavingKeepsTheFiles) {
  const std::string batch = DeliveredBatch() + "REM kept\r\n";
  const std::string settings = CrLf({"\\OLD", "C020314050115010020030040050060999"});
  WriteFile(home + "/L.BAT", batch, 0644);
  WriteFile(home + "/ZEBSetup.set", settings, 0644);
  PtySession s;
  Start(s);
  ASSERT_TRUE(Continue(s)) << s.ScreenText();
  EXPECT_EQ(MainEntry(s, 1), "A Background color (Green)");
  EXPECT_EQ(MainEntry(s, 13), "M ZEB mouse right/left button delay in ms (999)");
  s.Send("a");
  ASSERT_TRUE(s.WaitForText("Select a Color Menu", kWait)) << s.ScreenText();
  ASSERT_TRUE(WaitMarkerOnRow(s, 15)) << s.ScreenText();
  EXPECT_NE(s.RowText(15).find("J Current setting (Green)"), std::string::npos);
  s.Send("h");
  ASSERT_TRUE(s.WaitForTextAt(5, 16, "A Background color (Light gray)", kWait)) << s.ScreenText();
  s.Send(zebpty::key::End);
  ASSERT_TRUE(WaitMainBar(s, 15));
  s.Send(zebpty::key::Up);
  ASSERT_TRUE(WaitMainBar(s, 14));
  s.Send(zebpty::key::Enter);
  Finish(s);
  EXPECT_EQ(Batch(), batch);
  EXPECT_EQ(SettingsFile(), settings);
  EXPECT_EQ(Names(), (std::vector<std::string>{"L.BAT", "ZEBSetup.set"}));
}

// Q at the opening text ends the program at once: no file read, written or
// made, also in an empty directory. Other keys, cursor and function keys
// whose scan codes are no C or Q among them, do nothing.
TEST_F(SetupPty, QAtTheOpeningTextTouchesNoFile) {
  for (bool empty : {true, false}) {
    SCOPED_TRACE(empty ? "empty home" : "home with files");
    if (!empty) {
      drive.PutDeliveredBatch();
      WriteFile(home + "/ZEBSetup.set", "\\X\r\n", 0644);
    }
    const auto before = Names();
    PtySession s;
    Start(s);
    ASSERT_TRUE(WaitIntro(s)) << s.ScreenText();
    s.Send("x");
    s.Send(zebpty::key::Up);    // scan code 48h, the character H
    s.Send(zebpty::key::F(1));  // scan code 3Bh, the character ;
    s.SendEsc();
    s.Send(" ");
    s.WaitQuiet(300);
    EXPECT_EQ(Trimmed(s.RowText(0)), "ZEBSetup") << "still the opening text";
    EXPECT_TRUE(s.Running());
    s.Send(empty ? "q" : "Q");
    Finish(s);
    EXPECT_EQ(Names(), before);
    if (!empty) {
      EXPECT_EQ(Batch(), DeliveredBatch());
      EXPECT_EQ(SettingsFile(), "\\X\r\n");
    }
  }
}

// At the opening text an extended key is a 0 and its scan code, and the scan
// code answers as its character: F9 (43h, "C") goes on to the menu, PgDn
// (51h, "Q") quits with no file touched.
TEST_F(SetupPty, ExtendedKeysAnswerTheOpeningTextByTheirScanCodes) {
  drive.PutDeliveredBatch();
  {
    PtySession s;
    Start(s);
    ASSERT_TRUE(WaitIntro(s)) << s.ScreenText();
    s.Send(zebpty::key::PgDn);
    Finish(s);
    EXPECT_EQ(Names(), std::vector<std::string>{"L.BAT"});
    EXPECT_EQ(Batch(), DeliveredBatch());
  }
  PtySession s;
  Start(s);
  ASSERT_TRUE(WaitIntro(s)) << s.ScreenText();
  s.Send(zebpty::key::F(9));
  ASSERT_TRUE(WaitMainMenu(s)) << s.ScreenText();
  s.Send("n");
  Finish(s);
  EXPECT_EQ(SettingsFile(), CrLf({"\\MENU", kDefaultLine2})) << "a first run writes the defaults";
}

// Ctrl+C ends the setup at once on every screen it waits on: the opening
// text, the main menu, a colour menu, a value entry. The exit status is 130,
// the files are as they were (a change made in the menus is not saved), no
// file is made, and the terminal's modes come back as they were.
TEST_F(SetupPty, CtrlCEndsEveryScreenAtOnceAndWritesNothing) {
  struct Case {
    const char* screen;
    const char* keys;          // from the main menu; nullptr: at the opening text
    const char* shows;         // what the screen shows before Ctrl+C
  };
  const Case cases[] = {
      {"opening text", nullptr, "the path that contains your ZEB files."},
      {"main menu", "", "Setup Main Menu"},
      {"colour menu", "a", "Select a Color Menu"},
      {"value entry", "g", "Enter the ZEB mouse horizontal mickey sensitivity #:"},
      {"main menu after a change", "ab", "A Background color (Blue)"},
  };
  const std::string batch = DeliveredBatch() + "REM kept\r\n";
  const std::string settings = CrLf({"\\OLD", "C020314050115010020030040050060999"});
  for (const Case& c : cases) {
    SCOPED_TRACE(c.screen);
    WriteFile(home + "/L.BAT", batch, 0644);
    WriteFile(home + "/ZEBSetup.set", settings, 0644);
    PtySession s;
    Start(s);
    if (c.keys == nullptr) {
      ASSERT_TRUE(WaitIntro(s)) << s.ScreenText();
    } else {
      ASSERT_TRUE(Continue(s)) << s.ScreenText();
      s.Send(c.keys);
      ASSERT_TRUE(s.WaitForText(c.shows, kWait)) << s.ScreenText();
    }
    s.Send("\x03");
    EXPECT_EQ(s.WaitExit(kWait), 130) << s.ScreenText();
    EXPECT_FALSE(s.SanitizerReported()) << s.Output();
    EXPECT_TRUE(s.CursorVisible());
    EXPECT_EQ(zebpty::TermiosString(s.CurrentTermios()), zebpty::TermiosString(s.InitialTermios()));
    EXPECT_FALSE(s.MouseAnyMotion()) << "the mouse reports off";
    EXPECT_EQ(Batch(), batch);
    EXPECT_EQ(SettingsFile(), settings);
    EXPECT_EQ(Names(), (std::vector<std::string>{"L.BAT", "ZEBSetup.set"}));
  }
}

// The opening text and the value entry read the keyboard only: clicks made
// while they show are dropped, so that once the menu is there none of them
// opens the highlighted entry. Three clicks on each, each a press and a
// little later its release.
TEST_F(SetupPty, ClicksDuringTheValueEntryDoNotActOnTheMenu) {
  drive.PutDeliveredBatch();
  PtySession s;
  Start(s);
  ASSERT_TRUE(WaitIntro(s)) << s.ScreenText();
  for (int i = 0; i < 3; ++i) {
    Click(s, 5, 20 + i, 0);
    s.Pause(60);
  }
  s.Send("c");
  ASSERT_TRUE(WaitMainMenu(s)) << s.ScreenText();
  s.Pause(800);
  EXPECT_FALSE(s.Find("Select a Color Menu")) << "no click chose an entry: " << s.ScreenText();
  ASSERT_TRUE(WaitMainBar(s, 1)) << s.ScreenText();
  s.Send("g");
  ASSERT_TRUE(s.WaitForText("Enter the ZEB mouse horizontal mickey sensitivity #:", kWait)) << s.ScreenText();
  ASSERT_TRUE(s.WaitForCursor(6, 40, kWait)) << "the cursor after 50";
  for (int i = 0; i < 3; ++i) {
    Click(s, 11, 30 + i, 0);
    s.Pause(60);
  }
  s.WaitQuiet(200);
  EXPECT_TRUE(s.Find("Enter the ZEB mouse horizontal")) << "the clicks did nothing here";
  s.Send(zebpty::key::Backspace);
  s.Send("7");
  s.Send(zebpty::key::Enter);
  ASSERT_TRUE(s.WaitForTextAt(11, 16, "G ZEB mouse horizontal sensitivity (57)", kWait)) << s.ScreenText();
  ASSERT_TRUE(WaitMainBar(s, 7)) << s.ScreenText();
  // Long enough for the pause after a button code, three times over.
  s.Pause(800);
  EXPECT_FALSE(s.Find("Enter the ")) << "no click reopened the entry: " << s.ScreenText();
  EXPECT_TRUE(s.Find("Setup Main Menu")) << s.ScreenText();
  s.Send("o");
  Finish(s);
  EXPECT_EQ(SettingsFile(), CrLf({"\\MENU", "D011414040015057050050050050050150"}));
}

// The value entry refuses 0 and 101 with its message and the refused text in
// the field, "Current is:" staying on the value held before; 100 is taken.
TEST_F(SetupPty, ValueEntryRefusesZeroAndOneHundredAndOne) {
  drive.PutDeliveredBatch();
  PtySession s;
  Start(s);
  ASSERT_TRUE(Continue(s)) << s.ScreenText();
  s.Send("H");
  ASSERT_TRUE(s.WaitForText("Enter the ZEB mouse vertical mickey sensitivity #:", kWait)) << s.ScreenText();
  EXPECT_EQ(Trimmed(s.RowText(0)), "") << "no message for a value in range";
  s.Send(zebpty::key::Backspace);
  s.Send(zebpty::key::Backspace);
  s.Send("0");
  s.Send(zebpty::key::Enter);
  ASSERT_TRUE(s.WaitForTextAt(0, 23, "*** Value not in proper range ***", kWait)) << s.ScreenText();
  EXPECT_EQ(s.TextAt(6, 38, 3), "0__");
  EXPECT_EQ(Trimmed(s.RowText(3)), std::string(32, ' ') + "Current is: 50");
  EXPECT_EQ(s.Attr(0, 23), kWhite);
  s.Send(zebpty::key::Backspace);
  s.Send("101");
  s.Send(zebpty::key::Enter);
  ASSERT_TRUE(s.WaitForTextAt(6, 38, "101", kWait)) << s.ScreenText();
  s.WaitQuiet(200);
  EXPECT_EQ(s.TextAt(0, 23, 33), "*** Value not in proper range ***");
  EXPECT_EQ(Trimmed(s.RowText(3)), std::string(32, ' ') + "Current is: 50");
  // A fourth digit has no room: 1000 typed over "101" gives 100.
  s.Send(zebpty::key::Home);
  s.Send("1000");
  ASSERT_TRUE(s.WaitForTextAt(6, 38, "100", kWait)) << s.ScreenText();
  s.Send(zebpty::key::Enter);
  ASSERT_TRUE(s.WaitForTextAt(12, 16, "H ZEB mouse vertical sensitivity (100)", kWait)) << s.ScreenText();
  s.Send("o");
  Finish(s);
  EXPECT_EQ(SettingsFile(), CrLf({"\\MENU", "D011414040015050100050050050050150"}));
}

// In the root of a mapped drive the home directory is a single backslash.
TEST_F(SetupPty, RootOfAMappedDrive) {
  WriteFile(root + "/L.BAT", DeliveredBatch() + "REM tail\r\n", 0644);
  PtySession s;
  Start(s, root);
  ASSERT_TRUE(Continue(s)) << s.ScreenText();
  s.Send("O");
  Finish(s);
  std::string head;
  BatchHeadText("D", "\\", head);
  EXPECT_EQ(ReadFile(root + "/L.BAT"), head + "REM tail\r\n");
  EXPECT_EQ(ReadFile(root + "/ZEBSETUP.SET"), CrLf({"\\", kDefaultLine2}));
}

struct FailCase {
  const char* name;
  const char* message;
};

// A failure on save: its message and "Press any key to end program.", one
// key, exit code 0. The settings file is written before L.BAT is read; a
// read-only L.BAT is left whole.
TEST_F(SetupPty, BatchFileMissingOrReadOnlyOnSave) {
  const std::string settings = CrLf({"\\OLD", "C011414040015050050050050050050150"});
  for (const FailCase& c : {FailCase{"first run without L.BAT", "*** File not found ***"},
                            FailCase{"L.BAT gone before the save", "*** File not found ***"},
                            FailCase{"read-only L.BAT", "*** Access denied ***"}}) {
    SCOPED_TRACE(c.name);
    TearDown();
    SetUp();
    const std::string name = c.name;
    if (name != "first run without L.BAT") WriteFile(home + "/ZEBSetup.set", settings, 0644);
    if (name != "first run without L.BAT") drive.PutDeliveredBatch();
    if (name == "read-only L.BAT") chmod((home + "/L.BAT").c_str(), 0444);
    PtySession s;
    Start(s);
    ASSERT_TRUE(WaitIntro(s)) << s.ScreenText();
    s.Send("c");
    if (name != "first run without L.BAT") {
      ASSERT_TRUE(WaitMainMenu(s)) << s.ScreenText();
      s.Send("b");
      ASSERT_TRUE(s.WaitForText("Select a Color Menu", kWait)) << s.ScreenText();
      s.Send("l");
      ASSERT_TRUE(s.WaitForText("B Text color (Light cyan)", kWait)) << s.ScreenText();
      if (name == "L.BAT gone before the save") fs::remove(home + "/L.BAT");
      s.Send("O");
    }
    ASSERT_TRUE(s.WaitForText(c.message, kWait)) << s.ScreenText();
    EXPECT_EQ(Trimmed(s.RowText(0)), c.message);
    EXPECT_EQ(Trimmed(s.RowText(1)), "Press any key to end program.");
    s.Send(zebpty::key::F(1));
    EXPECT_EQ(s.WaitExit(kWait), 0) << s.ScreenText();
    EXPECT_FALSE(s.SanitizerReported()) << s.Output();
    EXPECT_EQ(SettingsFile(), CrLf({"\\MENU", name == "first run without L.BAT"
                                                  ? kDefaultLine2
                                                  : "D011114040015050050050050050050150"}));
    if (name == "read-only L.BAT") {
      EXPECT_EQ(Batch(), DeliveredBatch());
    }
    for (const std::string& n : Names()) EXPECT_NE(n[0], '.') << "temporary file left: " << n;
  }
}

// A full disk on save: "*** Disk is full ***", and both old files stay whole.
// Needs a small tmpfs; skipped where one cannot be mounted.
TEST_F(SetupPty, FullDiskOnSaveKeepsBothFiles) {
  const std::string small = root + "/small";
  fs::create_directory(small);
  if (mount("tmpfs", small.c_str(), "tmpfs", 0, "size=64k") != 0) {
    GTEST_SKIP() << "cannot mount a 64k tmpfs (" << std::strerror(errno) << ")";
  }
  struct Unmount {
    std::string dir;
    ~Unmount() { umount(dir.c_str()); }
  } unmount{small};
  home = small;
  const std::string settings = CrLf({"\\SMALL", "D011414040015050050050050050050150"});
  const std::string batch = DeliveredBatch() + "REM " + std::string(3000, 'b') + "\r\n";
  WriteFile(home + "/ZEBSetup.set", settings, 0644);
  WriteFile(home + "/L.BAT", batch, 0644);
  {
    // Fill the rest of the disk.
    std::ofstream filler(home + "/filler", std::ios::binary);
    const std::string block(1024, 'f');
    while (filler.write(block.data(), block.size()) && filler.flush()) {
    }
  }
  PtySession s;
  Start(s);
  ASSERT_TRUE(Continue(s)) << s.ScreenText();
  s.Send("d");
  ASSERT_TRUE(s.WaitForText("Select a Color Menu", kWait)) << s.ScreenText();
  s.Send("b");
  ASSERT_TRUE(s.WaitForText("D Bar color (Blue)", kWait)) << s.ScreenText();
  s.Send("o");
  ASSERT_TRUE(s.WaitForText("*** Disk is full ***", kWait)) << s.ScreenText();
  EXPECT_EQ(Trimmed(s.RowText(1)), "Press any key to end program.");
  s.Send("x");
  EXPECT_EQ(s.WaitExit(kWait), 0) << s.ScreenText();
  EXPECT_EQ(SettingsFile(), settings);
  EXPECT_EQ(Batch(), batch);
  EXPECT_EQ(Names(), (std::vector<std::string>{"L.BAT", "ZEBSetup.set", "filler"}));
}

// The whole cycle: the delivered L.BAT and menus copied into a new home,
// zebsetup run there with new menu colours and saved, then `zebcmd L.BAT`:
// the launcher starts in the home and shows the menu in the colours chosen;
// Esc ends the batch at the prompt in the DOS colours chosen.
TEST_F(SetupPty, SetupThenTheLauncherRunsInTheNewHomeWithItsColours) {
  drive.PutDeliveredBatch();
  WriteFile(home + "/Menu.ZEB", CrLf({zebtest::MenuLine("Tools", "TOOLS.ZEB")}), 0644);
  WriteFile(home + "/TOOLS.ZEB", CrLf({zebtest::MenuLine("Where", "pwd > ../where", "D:\\MENU")}), 0644);
  PtySession s;
  Start(s);
  ASSERT_TRUE(Continue(s)) << s.ScreenText();
  // Background Green, text White, bar Brown, text on bar Light red, DOS text
  // Light cyan.
  const struct {
    const char* entry;
    const char* colour;
    const char* shown;
  } picks[] = {{"a", "c", "A Background color (Green)"},
               {"b", "p", "B Text color (White)"},
               {"d", "g", "D Bar color (Brown)"},
               {"c", "m", "C Text on bar color (Light red)"},
               {"f", "l", "F DOS text color (Light cyan)"}};
  for (const auto& p : picks) {
    s.Send(p.entry);
    ASSERT_TRUE(s.WaitForText("Select a Color Menu", kWait)) << s.ScreenText();
    s.Send(p.colour);
    ASSERT_TRUE(s.WaitForText(p.shown, kWait)) << s.ScreenText();
  }
  s.Send("o");
  Finish(s);
  EXPECT_EQ(SettingsFile(), CrLf({"\\MENU", "D021512060011050050050050050050150"}));

  PtySession run;
  PtyOptions o;
  o.argv = {ZEB_BIN_DIR "/zebcmd", "L.BAT"};
  o.cwd = home;
  const char* path = std::getenv("PATH");
  o.env = {{"ZEB_DRIVES", "D=" + root}, {"PATH", std::string(ZEB_BIN_DIR) + ":" + (path ? path : "/bin")}};
  ASSERT_TRUE(run.Start(o)) << run.Error();
  ASSERT_TRUE(run.WaitForTextAt(0, 4, "Tools", kWait)) << run.ScreenText();
  ASSERT_TRUE(run.WaitForAttr(0, 4, 0x6C, kWait)) << "light red on brown\n" << run.ScreenText();
  EXPECT_EQ(run.Attr(0, 30), 0x2F) << "white on green";
  EXPECT_EQ(run.Attr(24, 79), 0x2F);
  run.Send(zebpty::key::Enter);
  ASSERT_TRUE(run.WaitForTextAt(0, 4, "Where", kWait)) << run.ScreenText();
  run.Send(zebpty::key::Enter);
  // pwd runs in the home, and the menu comes back.
  ASSERT_TRUE(run.WaitUntil([&] { return fs::exists(root + "/where"); }, kWait)) << run.ScreenText();
  ASSERT_TRUE(run.WaitForTextAt(0, 4, "Tools", kWait)) << run.ScreenText();
  EXPECT_EQ(ReadFile(root + "/where"), home + "\n");
  run.SendEsc();
  EXPECT_EQ(run.WaitExit(kWait), 0) << run.ScreenText();
  EXPECT_EQ(run.Attr(0, 0), 0x0B) << "light cyan on black";
}

// On a terminal of 24 rows one screen row is out of view: on every screen
// of the setup it is a blank one, so the whole opening text, each menu with
// its marker and the value entry with its message and field stay in view.
// The screens here leave row 25 out, so terminal row r shows screen row
// r + 1.
TEST_F(SetupPty, At80x24EveryScreenShowsWhatMatters) {
  drive.PutDeliveredBatch();
  PtySession s;
  Start(s, home, 24);
  ASSERT_EQ(s.Rows(), 24);
  ASSERT_TRUE(WaitIntro(s)) << s.ScreenText();
  EXPECT_EQ(Trimmed(s.RowText(0)), "ZEBSetup");
  EXPECT_EQ(Trimmed(s.RowText(7)), "This program sets up Zebrant Version 2.2.  If you");
  EXPECT_EQ(Trimmed(s.RowText(20)), "the path that contains your ZEB files.");
  s.Send("c");
  ASSERT_TRUE(WaitMainMenu(s)) << s.ScreenText();
  ASSERT_TRUE(WaitMainBar(s, 1)) << s.ScreenText();
  // The menu's frame comes in several reads, top to bottom: its last entry
  // is there once the rest is.
  ASSERT_TRUE(s.WaitForTextAt(4 + 15, 16, "O Save setup and quit", kWait)) << s.ScreenText();
  EXPECT_EQ(s.CellText(1, 11), "\u2580") << "the half-block line";
  EXPECT_EQ(MainEntry(s, 15), "O Save setup and quit");
  s.Send(zebpty::key::End);
  ASSERT_TRUE(WaitMainBar(s, 15)) << s.ScreenText();
  // The colour menu of 18 entries fills rows 1 to 24 (its shadow row 25):
  // every entry and the marker on each of them in view.
  s.Send("b");
  ASSERT_TRUE(s.WaitForTextAt(1, 30, "Select a Color Menu", kWait)) << s.ScreenText();
  ASSERT_TRUE(s.WaitForTextAt(22, 26, kMarker, kWait)) << s.ScreenText();
  EXPECT_EQ(s.CellText(0, 22), "\u2580");
  EXPECT_EQ(Trimmed(s.RowText(2)), std::string(37, ' ') + "Text");
  EXPECT_EQ(Trimmed(s.TextAt(5, 27, 26)), "A Black");
  EXPECT_EQ(Trimmed(s.TextAt(22, 27, 26)), "R Current setting (Yellow)");
  s.Send(zebpty::key::Home);
  ASSERT_TRUE(s.WaitForTextAt(5, 26, kMarker, kWait)) << s.ScreenText();
  s.Send(zebpty::key::Up);
  ASSERT_TRUE(s.WaitForTextAt(22, 26, kMarker, kWait)) << s.ScreenText();
  s.Send(zebpty::key::Up);
  ASSERT_TRUE(s.WaitForTextAt(21, 26, kMarker, kWait)) << s.ScreenText();
  s.Send("p");
  ASSERT_TRUE(s.WaitForTextAt(6, 16, "B Text color (White)", kWait)) << s.ScreenText();
  ASSERT_TRUE(WaitMainBar(s, 2)) << s.ScreenText();
  // The value entry: the refusal's message in row 1 and the field in row 7,
  // with the cursor.
  s.Send("m");
  ASSERT_TRUE(s.WaitForText("Enter the ZEB mouse right/left button delay in ms:", kWait)) << s.ScreenText();
  ASSERT_TRUE(s.WaitForTextAt(6, 38, "150", kWait)) << s.ScreenText();
  s.Send(std::string(zebpty::key::Backspace) + zebpty::key::Backspace + zebpty::key::Backspace + "0\r");
  ASSERT_TRUE(s.WaitForTextAt(0, 23, "*** Value not in proper range ***", kWait)) << s.ScreenText();
  ASSERT_TRUE(s.WaitForTextAt(6, 38, "0__", kWait)) << s.ScreenText();
  EXPECT_TRUE(s.WaitForCursor(6, 39, kWait));
  EXPECT_EQ(Trimmed(s.RowText(4)), std::string(21, ' ') + "Range of possible values are: 1 - 999");
  s.Send(std::string(zebpty::key::Backspace) + "999\r");
  ASSERT_TRUE(s.WaitForTextAt(17, 16, "M ZEB mouse right/left button delay in ms (999)", kWait)) << s.ScreenText();
  s.Send("o");
  Finish(s);
  EXPECT_EQ(SettingsFile(), CrLf({"\\MENU", "D011514040015050050050050050050999"}));
  std::string head;
  BatchHeadText("D", "\\MENU", head);
  EXPECT_EQ(Batch(), head);
}


}  // namespace
