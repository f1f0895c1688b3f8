// ZEBPICK end to end: zebcmd runs L.BAT in a pseudo-terminal, the launcher
// shows its menus, keys and SGR mouse reports move the bar and choose, and
// the chosen command runs in its directory before the menu comes back.
// Drive D: is a temporary home directory (so its DOS path is D:\); small
// shell scripts on PATH stand for the programs and log what they saw.
#include <gtest/gtest.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <map>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "support/files.h"
#include "support/menu_line.h"
#include "common/batchhead.h"
#include "harness/pty.h"
#include "platform/batchlink.h"
#include "platform/session.h"

namespace fs = std::filesystem;
using zebpty::PtyOptions;
using zebpty::PtySession;

namespace {

using zebtest::CrLf;
using zebtest::ReadFile;
using zebtest::WriteFile;
using zebtest::MenuLine;

constexpr int kWait = 15000;
// The menu colours of the settings below.
constexpr int kNormal = 0x1E;  // yellow on blue
constexpr int kBar = 0x4F;     // white on red
constexpr int kDos = 0x0B;     // light cyan on black
const char kSettingsLine2[] = "D011415040011050050050050050050150";

class LauncherPty : public ::testing::Test {
 protected:
  std::string root, home, bin, logfile, head;

  void SetUp() override {
    char tmpl[] = "/tmp/zebpick_pty_XXXXXX";
    ASSERT_NE(mkdtemp(tmpl), nullptr);
    root = tmpl;
    home = root + "/home";
    bin = root + "/bin";
    logfile = root + "/log";
    fs::create_directory(home);
    fs::create_directory(bin);
    fs::create_directories(home + "/WORK/DEEP");
    // WHERE logs its working directory; SNAP keeps a copy of L.BAT as it is
    // while the chosen command runs; SAY writes its arguments.
    Script("WHERE", "pwd >> '" + logfile + "'");
    Script("SNAP", "cat '" + home + "/L.BAT' > '" + root + "/snap'; pwd >> '" + logfile + "'");
    Script("SAY", "echo \"$@\"");
    BatchHeadText("D", "\\", head);
    WriteFile(home + "/L.BAT", head, 0644);
    WriteFile(home + "/ZEBSetup.set", "\\\r\n" + std::string(kSettingsLine2) + "\r\n", 0644);
    WriteFile(home + "/Menu.ZEB", CrLf({MenuLine("System", "SYSTEM.ZEB"), MenuLine("files", "FILES.ZEB"),
                                       MenuLine("Tools", "TOOLS.ZEB")}), 0644);
    WriteFile(home + "/SYSTEM.ZEB", CrLf({MenuLine("Where am I", "WHERE", "D:\\WORK\\DEEP"),
                                         MenuLine("Snapshot", "SNAP", "\\WORK"),
                                         MenuLine("Say hello", "SAY hello |PAUSE", "D:")}), 0644);
    WriteFile(home + "/FILES.ZEB",
             CrLf({MenuLine("List", "SAY list", "D:\\WORK"), MenuLine("Temp dir", "WHERE", "C:\\TMP")}), 0644);
    WriteFile(home + "/TOOLS.ZEB", CrLf({MenuLine("Tool", "SAY tool", "\\")}), 0644);
  }
  void TearDown() override {
    std::error_code ec;
    if (mounted) {
      EXPECT_EQ(umount(home.c_str()), 0) << std::strerror(errno);
      mounted = false;
    }
    fs::permissions(home + "/L.BAT", fs::perms::owner_all, ec);
    fs::remove_all(root, ec);
  }

  // Puts the home on a small file system of its own (a tmpfs of 256 KiB),
  // with the files it holds now; false, with the reason, when no tmpfs can
  // be mounted here.
  bool HomeOnItsOwnDisk(std::string& why) {
    std::map<std::string, std::string> files;
    std::vector<std::string> dirs;
    for (const auto& e : fs::recursive_directory_iterator(home)) {
      const std::string rel = fs::relative(e.path(), home);
      if (e.is_directory()) dirs.push_back(rel);
      else files[rel] = ReadFile(e.path());
    }
    if (mount("tmpfs", home.c_str(), "tmpfs", 0, "size=256k") != 0) {
      why = std::strerror(errno);
      return false;
    }
    mounted = true;
    for (const std::string& d : dirs) fs::create_directories(home + "/" + d);
    for (const auto& [rel, bytes] : files) WriteFile(home + "/" + rel, bytes, 0644);
    return true;
  }
  // Fills the home's own disk up to the last block.
  void FillTheDisk() {
    std::ofstream fill(home + "/FILL", std::ios::binary);
    const std::string block(4096, 'x');
    while (fill.write(block.data(), block.size()) && fill.flush()) {
    }
  }
  bool mounted = false;

  void Script(const std::string& name, const std::string& body) {
    WriteFile(bin + "/" + name, "#!/bin/sh\n" + body + "\n", 0755);
  }
  std::string Log() { return ReadFile(logfile); }
  // The settings with another pause after a mouse button (three digits).
  void UseButtonDelay(int ms) {
    std::string line = kSettingsLine2;
    std::string digits = std::to_string(1000 + ms).substr(1);
    line.replace(line.size() - 3, 3, digits);
    WriteFile(home + "/ZEBSetup.set", "\\\r\n" + line + "\r\n", 0644);
  }
  std::string Batch() { return ReadFile(home + "/L.BAT"); }

  void Start(PtySession& s, std::vector<std::string> argv = {ZEB_BIN_DIR "/zebcmd", "L.BAT"},
             int rows = 25, const zebpty::EnvList& extra = {}) {
    PtyOptions o;
    o.argv = std::move(argv);
    o.rows = rows;
    o.cwd = home;
    const char* path = std::getenv("PATH");
    o.env = {{"ZEB_DRIVES", "D=" + home},
             {"PATH", std::string(ZEB_BIN_DIR) + ":" + bin + ":" + (path ? path : "/usr/bin:/bin")}};
    // Where the interpreter goes on reading after the launcher line of the
    // file as it is now (the 11th line), as it tells the programs it starts.
    const std::string bytes = Batch();
    size_t offset = 0;
    for (int line = 0; line < 11 && offset < bytes.size(); ++line) {
      size_t e = bytes.find_first_of("\r\n", offset);
      if (e == std::string::npos) e = bytes.size() - 1;
      offset = e + (bytes.compare(e, 2, "\r\n") == 0 ? 2 : 1);
    }
    o.env.push_back({kBatchFileVar, home + "/L.BAT"});
    o.env.push_back({kBatchOffsetVar, std::to_string(offset)});
    o.env.insert(o.env.end(), extra.begin(), extra.end());
    ASSERT_TRUE(s.Start(o)) << s.Error();
  }

  // The main menu of the fixture, with the bar on entry `bar` (1-based).
  void ExpectMainMenu(PtySession& s, int bar) {
    const char* topics[] = {"System", "Files", "Tools"};
    for (int i = 0; i < 3; ++i) {
      int col = 4 + 25 * i;
      EXPECT_EQ(s.TextAt(0, col, 20), std::string(topics[i]) + std::string(20 - std::string(topics[i]).size(), ' '))
          << s.ScreenText();
      int want = i + 1 == bar ? kBar : kNormal;
      for (int k = 0; k < 20; ++k) EXPECT_EQ(s.Attr(0, col + k), want) << "entry " << i + 1;
      EXPECT_EQ(s.Attr(0, col + 20), kNormal);
    }
    EXPECT_EQ(s.RowText(1), std::string(80, ' '));
    EXPECT_EQ(s.Attr(0, 0), kNormal);
    EXPECT_EQ(s.Attr(24, 79), kNormal);
    EXPECT_FALSE(s.CursorVisible());
  }
  bool WaitMainMenu(PtySession& s, int bar = 1) {
    return s.WaitForTextAt(0, 4, "System", kWait) && s.WaitForAttr(0, 4 + 25 * (bar - 1), kBar, kWait);
  }
  bool WaitSystemMenu(PtySession& s, int bar = 1) {
    return s.WaitForTextAt(0, 4, "Where am I", kWait) &&
           s.WaitForAttr(0, 4 + 25 * (bar - 1), kBar, kWait);
  }
  void Finish(PtySession& s) {
    EXPECT_EQ(s.WaitExit(kWait), 0) << s.ScreenText();
    EXPECT_FALSE(s.SanitizerReported()) << s.Output();
  }
};

// Enter on a topic, Down and Enter on an entry: the command runs in the
// entry's directory, the menu comes back; Esc then ends the batch with the
// head alone in L.BAT.
TEST_F(LauncherPty, FullCycleRunsTheCommandInItsDirectoryAndComesBack) {
  PtySession s;
  Start(s);
  ASSERT_TRUE(WaitMainMenu(s)) << s.ScreenText();
  ExpectMainMenu(s, 1);
  EXPECT_EQ(Batch(), head) << "the head rewritten";
  s.Send(zebpty::key::Right);
  ASSERT_TRUE(s.WaitForAttr(0, 29, kBar, kWait)) << s.ScreenText();
  ExpectMainMenu(s, 2);
  s.Send(zebpty::key::Left);
  ASSERT_TRUE(s.WaitForAttr(0, 4, kBar, kWait));
  s.Send(zebpty::key::Enter);
  ASSERT_TRUE(WaitSystemMenu(s)) << s.ScreenText();
  EXPECT_EQ(s.TextAt(0, 29, 20), "Snapshot            ");
  EXPECT_EQ(s.Attr(0, 29), kNormal);
  s.Send(zebpty::key::Down);  // R = 1: Down walks along the row
  ASSERT_TRUE(s.WaitForAttr(0, 29, kBar, kWait));
  s.Send(zebpty::key::Left);
  ASSERT_TRUE(s.WaitForAttr(0, 4, kBar, kWait));
  EXPECT_EQ(s.Attr(0, 29), kNormal);
  s.Send(zebpty::key::Enter);
  // WHERE runs in D:\WORK\DEEP, then Goto Start brings the menu back.
  ASSERT_TRUE(s.WaitUntil([&] { return Log().size() > 0; }, kWait)) << s.ScreenText();
  ASSERT_TRUE(WaitMainMenu(s)) << s.ScreenText();
  EXPECT_EQ(Log(), home + "/WORK/DEEP\n");
  ExpectMainMenu(s, 1);
  EXPECT_EQ(Batch(), head) << "rewritten again by the next run";
  s.SendEsc();
  Finish(s);
  EXPECT_EQ(Batch(), head);
  // Left in the DOS colours, cursor on.
  EXPECT_TRUE(s.CursorVisible());
}

// The command block as the command sees it, and the pause marker: the
// output stays until a key, shown in the DOS colours on a cleared screen.
TEST_F(LauncherPty, PauseMarkerWaitsForAKeyInTheDosColours) {
  PtySession s;
  Start(s);
  ASSERT_TRUE(WaitMainMenu(s)) << s.ScreenText();
  s.Send(zebpty::key::Enter);
  ASSERT_TRUE(WaitSystemMenu(s)) << s.ScreenText();
  s.Send(zebpty::key::End);
  ASSERT_TRUE(s.WaitForAttr(0, 54, kBar, kWait));
  s.Send(zebpty::key::Enter);
  ASSERT_TRUE(s.WaitForText("Press any key to continue", kWait)) << s.ScreenText();
  auto at = s.Find("hello");
  ASSERT_TRUE(at.has_value()) << s.ScreenText();
  // The screen was cleared before the block: "CD" alone shows the
  // directory on the first row, the command's output follows.
  EXPECT_EQ(s.RowText(0).substr(0, 4), "D:\\ ") << s.ScreenText();
  EXPECT_EQ(at->row, 1) << s.ScreenText();
  EXPECT_EQ(s.Attr(0, 0), kDos);
  EXPECT_EQ(s.Find("System"), std::nullopt) << "no menu left on the screen";
  EXPECT_EQ(Batch(), head + "D:\r\nCD\r\nSAY hello \r\nPAUSE\r\nGoto Start\r\n");
  s.Send(" ");
  ASSERT_TRUE(WaitMainMenu(s)) << s.ScreenText();
  s.SendEsc();
  Finish(s);
  EXPECT_EQ(Batch(), head);
}

// Esc from a sub-menu leads back to the main menu with its first entry
// selected; Esc there ends the batch with exactly the head.
TEST_F(LauncherPty, EscFromSubMenuThenFromMainMenu) {
  PtySession s;
  Start(s);
  ASSERT_TRUE(WaitMainMenu(s)) << s.ScreenText();
  s.Send(zebpty::key::Right);
  s.Send(zebpty::key::Right);
  ASSERT_TRUE(s.WaitForAttr(0, 54, kBar, kWait));
  s.Send(zebpty::key::Enter);
  ASSERT_TRUE(s.WaitForTextAt(0, 4, "Tool                ", kWait)) << s.ScreenText();
  EXPECT_EQ(s.Attr(0, 4), kBar);
  EXPECT_EQ(s.TextAt(0, 29, 6), "      ") << "one entry only";
  s.SendEsc();
  ASSERT_TRUE(WaitMainMenu(s)) << s.ScreenText();
  ExpectMainMenu(s, 1);
  s.SendEsc();
  Finish(s);
  EXPECT_EQ(Batch(), head);
  EXPECT_EQ(Log(), "") << "nothing ran";
  // The screen is left cleared in the DOS colours.
  EXPECT_EQ(s.Find("System"), std::nullopt);
  EXPECT_EQ(s.Attr(0, 0), kDos);
  EXPECT_EQ(s.Attr(24, 79), kDos);
}

// Three back-outs, then a pick: L.BAT holds the head and exactly one block.
TEST_F(LauncherPty, ThreeBackOutsThenAPickAppendOneBlock) {
  PtySession s;
  Start(s);
  for (int i = 0; i < 3; ++i) {
    ASSERT_TRUE(WaitMainMenu(s)) << s.ScreenText();
    s.Send(zebpty::key::Enter);
    ASSERT_TRUE(WaitSystemMenu(s)) << s.ScreenText();
    s.Send(zebpty::key::Down);
    ASSERT_TRUE(s.WaitForAttr(0, 29, kBar, kWait));
    s.SendEsc();
    ASSERT_TRUE(s.WaitForTextAt(0, 4, "System", kWait)) << s.ScreenText();
  }
  ASSERT_TRUE(WaitMainMenu(s));
  s.Send(zebpty::key::Enter);
  ASSERT_TRUE(WaitSystemMenu(s)) << s.ScreenText();
  s.Send(zebpty::key::Right);
  ASSERT_TRUE(s.WaitForAttr(0, 29, kBar, kWait));
  s.Send(zebpty::key::Enter);
  ASSERT_TRUE(s.WaitUntil([&] { return Log().size() > 0; }, kWait)) << s.ScreenText();
  EXPECT_EQ(ReadFile(root + "/snap"), head + "CD\\WORK\r\nSNAP" +
                                         std::string(26, ' ') + "\r\nGoto Start\r\n");
  EXPECT_EQ(Log(), home + "/WORK\n");
  ASSERT_TRUE(WaitMainMenu(s)) << s.ScreenText();
  s.SendEsc();
  Finish(s);
}

// The mouse: motion past the launcher's thresholds moves the bar, the left
// button chooses, the right button leaves; all as SGR reports.
TEST_F(LauncherPty, MouseMovesChoosesAndLeaves) {
  PtySession s;
  Start(s);
  ASSERT_TRUE(WaitMainMenu(s)) << s.ScreenText();
  EXPECT_TRUE(s.MouseAnyMotion());
  EXPECT_TRUE(s.MouseSgr());
  // A row of travel makes no code.
  s.MouseMove(12, 1);
  s.MouseMove(13, 1);
  s.WaitQuiet(300);
  ExpectMainMenu(s, 1);
  // Nine rows down in one report: pointer down, the bar to entry 2.
  s.MouseMove(23, 1);
  ASSERT_TRUE(s.WaitForAttr(0, 29, kBar, kWait)) << s.ScreenText();
  ExpectMainMenu(s, 2);
  // Each call puts the pointer back to the centre: a report of the same cell
  // again is no movement.
  s.MouseMove(23, 1);
  s.WaitQuiet(300);
  ExpectMainMenu(s, 2);
  // Up, far: back to entry 1.
  s.MouseMove(5, 1);
  ASSERT_TRUE(s.WaitForAttr(0, 4, kBar, kWait)) << s.ScreenText();
  // Left button: into the sub-menu.
  s.MouseClick(5, 1, 0);
  ASSERT_TRUE(WaitSystemMenu(s)) << s.ScreenText();
  // 39 cells right: pointer right, entry 2.
  s.MouseMove(5, 40);
  ASSERT_TRUE(s.WaitForAttr(0, 29, kBar, kWait)) << s.ScreenText();
  // Right button: back out to the main menu.
  s.MouseClick(5, 40, 2);
  ASSERT_TRUE(WaitMainMenu(s)) << s.ScreenText();
  // In again, and the left button on entry 1 picks it.
  s.MouseClick(5, 40, 0);
  ASSERT_TRUE(WaitSystemMenu(s)) << s.ScreenText();
  s.MouseClick(5, 40, 0);
  ASSERT_TRUE(s.WaitUntil([&] { return Log().size() > 0; }, kWait)) << s.ScreenText();
  EXPECT_EQ(Log(), home + "/WORK/DEEP\n");
  ASSERT_TRUE(WaitMainMenu(s)) << s.ScreenText();
  // The right button in the main menu ends it all.
  s.MouseClick(5, 40, 2);
  Finish(s);
  EXPECT_EQ(Batch(), head);
  EXPECT_FALSE(s.MouseAnyMotion()) << "mouse reports switched off at the end";
}

// A click as a person makes it: the press, and the release a little later
// in a write of its own, while the launcher pauses after the button; and
// both in one write. The release must end the click and nothing more: a
// left click on a topic opens its sub-menu and leaves it there, a right
// click in a sub-menu goes back to the main menu and stays in it.
struct ClickTiming {
  int gap_ms;    // from the press to the release; 0: both in one write
  int pause_ms;  // ZebButtonDelay, longer than the gap
};
constexpr ClickTiming kClickTimings[] = {{0, 150}, {20, 150}, {80, 150}, {200, 250}};

void Click(PtySession& s, int button, const ClickTiming& t) {
  if (t.gap_ms == 0) {
    s.MouseClick(12, 39, button);
    return;
  }
  s.MousePress(12, 39, button);
  s.Pause(t.gap_ms);
  s.MouseRelease(12, 39, button);
}

TEST_F(LauncherPty, LeftClickInTwoWritesOpensTheSubMenuOnly) {
  for (const ClickTiming& t : kClickTimings) {
    SCOPED_TRACE("release " + std::to_string(t.gap_ms) + " ms after the press");
    UseButtonDelay(t.pause_ms);
    PtySession s;
    Start(s);
    ASSERT_TRUE(WaitMainMenu(s)) << s.ScreenText();
    Click(s, 0, t);
    ASSERT_TRUE(WaitSystemMenu(s)) << s.ScreenText();
    s.WaitQuiet(t.pause_ms + 300);
    EXPECT_TRUE(WaitSystemMenu(s, 1)) << s.ScreenText();
    EXPECT_EQ(Log(), "") << "nothing ran";
    EXPECT_EQ(Batch(), head);
    s.SendEsc();
    ASSERT_TRUE(WaitMainMenu(s)) << s.ScreenText();
    s.SendEsc();
    Finish(s);
    EXPECT_EQ(Log(), "");
  }
}

TEST_F(LauncherPty, RightClickInTwoWritesLeavesTheSubMenuOnly) {
  for (const ClickTiming& t : kClickTimings) {
    SCOPED_TRACE("release " + std::to_string(t.gap_ms) + " ms after the press");
    UseButtonDelay(t.pause_ms);
    PtySession s;
    Start(s);
    ASSERT_TRUE(WaitMainMenu(s)) << s.ScreenText();
    s.Send(zebpty::key::Enter);
    ASSERT_TRUE(WaitSystemMenu(s)) << s.ScreenText();
    Click(s, 2, t);
    ASSERT_TRUE(WaitMainMenu(s)) << s.ScreenText();
    s.WaitQuiet(t.pause_ms + 300);
    ASSERT_TRUE(s.Running()) << "the launcher is still there\n" << s.ScreenText();
    ExpectMainMenu(s, 1);
    s.SendEsc();
    Finish(s);
    EXPECT_EQ(Log(), "") << "nothing ran";
    EXPECT_EQ(Batch(), head);
  }
}

// A hand-edited settings file with a negative pause after a button: the
// launcher pauses as long as by default (it once held the menu for 65
// seconds after every click). A click in two writes opens the sub-menu and
// runs nothing, and the next key moves its bar at once.
TEST_F(LauncherPty, NegativeButtonDelayDoesNotHoldTheMenu) {
  std::string line = kSettingsLine2;
  line.replace(line.size() - 3, 3, "-99");  // ZebButtonDelay
  WriteFile(home + "/ZEBSetup.set", "\\\r\n" + line + "\r\n", 0644);
  PtySession s;
  Start(s);
  ASSERT_TRUE(WaitMainMenu(s)) << s.ScreenText();
  s.MousePress(12, 39, 0);
  s.Pause(20);
  s.MouseRelease(12, 39, 0);
  ASSERT_TRUE(WaitSystemMenu(s)) << s.ScreenText() << Log();
  s.Send(zebpty::key::Right);
  ASSERT_TRUE(s.WaitForAttr(0, 29, kBar, kWait)) << s.ScreenText();
  EXPECT_EQ(Log(), "") << "nothing ran";
  s.SendEsc();
  ASSERT_TRUE(WaitMainMenu(s)) << s.ScreenText();
  s.SendEsc();
  Finish(s);
}

// Sends motion reports, as a terminal does while the hand moves, for as
// long as the program's mouse modes are on (as far as this terminal has
// seen), at most for limit_ms.
void MoveWhileReportsAreOn(PtySession& s, int limit_ms) {
  for (int t = 0, col = 10; t < limit_ms && s.MouseAnyMotion(); t += 10, col = col % 70 + 3) {
    s.MouseMove(5 + col % 15, col);
    s.Pause(10);
  }
}

// The next program reads none of the launcher's mouse: the entry is picked
// with a click whose release, and the motion after it, arrive while the
// launcher pauses and ends. The program started next reads one line and
// gets only what was typed. Keys typed while the launcher ends are either
// read by it (its last mouse calls take in what has arrived) or kept for the
// next program, ahead of what is typed at its prompt.
TEST_F(LauncherPty, NoMouseReportReachesTheNextProgram) {
  Script("READ", "printf 'Type a line: '; IFS= read -r line; printf '%s' \"$line\" > '" + root +
                     "/typed'");
  WriteFile(home + "/TOOLS.ZEB", CrLf({MenuLine("Read a line", "READ", "\\")}), 0644);
  PtySession s;
  Start(s);
  ASSERT_TRUE(WaitMainMenu(s)) << s.ScreenText();
  s.Send(zebpty::key::End);
  ASSERT_TRUE(s.WaitForAttr(0, 54, kBar, kWait));
  s.Send(zebpty::key::Enter);
  ASSERT_TRUE(s.WaitForTextAt(0, 4, "Read a line", kWait)) << s.ScreenText();
  s.MousePress(12, 39, 0);
  s.Pause(20);
  s.MouseRelease(12, 39, 0);
  s.Send("ab");
  MoveWhileReportsAreOn(s, kWait);
  EXPECT_FALSE(s.MouseAnyMotion()) << "the launcher switched the reports off";
  ASSERT_TRUE(s.WaitForText("Type a line:", kWait)) << s.ScreenText();
  s.Send("cd\r");
  // The shell makes the file before printf writes to it: its content is
  // whole once the program has ended and the menu is back.
  ASSERT_TRUE(WaitMainMenu(s)) << s.ScreenText();
  ASSERT_TRUE(fs::exists(root + "/typed")) << s.ScreenText();
  const std::string typed = ReadFile(root + "/typed");
  EXPECT_EQ(typed.find("[<"), std::string::npos) << typed;
  EXPECT_TRUE(typed == "cd" || typed == "abcd") << typed;
  s.SendEsc();
  Finish(s);
}

// A click's release that arrives after the launcher has made its pick does
// not answer the PAUSE of the picked entry: the output waits for a key.
TEST_F(LauncherPty, LateReleaseDoesNotAnswerThePause) {
  PtySession s;
  Start(s);
  ASSERT_TRUE(WaitMainMenu(s)) << s.ScreenText();
  s.Send(zebpty::key::Enter);
  ASSERT_TRUE(WaitSystemMenu(s)) << s.ScreenText();
  s.Send(zebpty::key::End);
  ASSERT_TRUE(s.WaitForAttr(0, 54, kBar, kWait));
  s.MousePress(12, 39, 0);
  s.Pause(80);
  s.MouseRelease(12, 39, 0);
  MoveWhileReportsAreOn(s, 5000);
  ASSERT_TRUE(s.WaitForText("Press any key to continue", kWait)) << s.ScreenText();
  s.WaitQuiet(400);
  EXPECT_TRUE(s.Find("Press any key to continue").has_value()) << s.ScreenText();
  EXPECT_EQ(s.Find("System"), std::nullopt) << "the menu is not back before a key";
  s.Send(" ");
  ASSERT_TRUE(WaitMainMenu(s)) << s.ScreenText();
  s.SendEsc();
  Finish(s);
}

// A hand moved slowly, one cell at a time, at the default sensitivities:
// each report in a write of its own, 20 ms after the one before, so that
// the launcher takes in one at a time. Two rows of travel move the bar one
// entry, one row does not; twelve columns move it one column, eleven do
// not. (The main menu has one row: down and right both lead to the next
// entry.)
TEST_F(LauncherPty, SlowTravelMovesTheBar) {
  PtySession s;
  Start(s);
  ASSERT_TRUE(WaitMainMenu(s)) << s.ScreenText();
  int row = 12, col = 10;
  auto slowly = [&s](int r, int c) {
    s.MouseMove(r, c);
    s.Pause(20);
  };
  slowly(row, col);
  slowly(++row, col);
  s.WaitQuiet(300);
  ExpectMainMenu(s, 1);
  slowly(++row, col);
  ASSERT_TRUE(s.WaitForAttr(0, 29, kBar, kWait)) << "two rows: the next entry\n" << s.ScreenText();
  for (int i = 0; i < 11; ++i) slowly(row, ++col);
  s.WaitQuiet(300);
  ExpectMainMenu(s, 2);
  slowly(row, ++col);
  ASSERT_TRUE(s.WaitForAttr(0, 54, kBar, kWait)) << "twelve columns: one to the right\n"
                                                  << s.ScreenText();
  for (int i = 0; i < 12; ++i) slowly(row, --col);
  ASSERT_TRUE(s.WaitForAttr(0, 29, kBar, kWait)) << "twelve back: one to the left\n"
                                                  << s.ScreenText();
  ExpectMainMenu(s, 2);
  s.SendEsc();
  Finish(s);
}

// At the launcher's vertical sensitivity 6 a row of travel is 4.8 points:
// the fractions add up from report to report, and twelve rows moved slowly
// move the bar, eleven do not.
TEST_F(LauncherPty, SlowTravelAtALowSensitivity) {
  std::string line = kSettingsLine2;
  line.replace(16, 3, "006");  // ZebMouseVertical
  WriteFile(home + "/ZEBSetup.set", "\\\r\n" + line + "\r\n", 0644);
  PtySession s;
  Start(s);
  ASSERT_TRUE(WaitMainMenu(s)) << s.ScreenText();
  int row = 2;
  s.MouseMove(row, 10);
  for (int i = 0; i < 11; ++i) {
    s.MouseMove(++row, 10);
    s.Pause(20);
  }
  s.WaitQuiet(300);
  ExpectMainMenu(s, 1);
  s.MouseMove(++row, 10);
  ASSERT_TRUE(s.WaitForAttr(0, 29, kBar, kWait)) << "twelve rows: the next entry\n" << s.ScreenText();
  ExpectMainMenu(s, 2);
  s.SendEsc();
  Finish(s);
}

// No settings: the launcher says so and makes no pick, and the batch ends
// there; the block that an earlier run left after the head never runs again.
TEST_F(LauncherPty, MissingSettingsEndTheBatchWithoutTheOldBlock) {
  fs::remove(home + "/ZEBSetup.set");
  WriteFile(home + "/L.BAT", head + "D:\r\nCD\\WORK\\DEEP\r\nWHERE\r\nGoto Start\r\n", 0644);
  PtySession s;
  Start(s);
  ASSERT_TRUE(s.WaitForText("*** Run ZEBSetup before running this program ***", kWait))
      << s.ScreenText();
  EXPECT_EQ(s.RowText(0).substr(0, 48), "*** Run ZEBSetup before running this program ***");
  EXPECT_EQ(s.RowText(1).substr(0, 29), "Press any key to end program.");
  s.Send("x");
  Finish(s);
  EXPECT_EQ(Log(), "") << "the old block did not run";
  EXPECT_EQ(Batch(), head) << "cut after the launcher line";
}

struct FailCase {
  const char* name;
  const char* message;
  int message_row;
};

TEST_F(LauncherPty, MenuFileFailuresEndTheBatch) {
  const FailCase cases[] = {
      {"missing Menu.ZEB", "*** File not found ***", 0},
      {"empty Menu.ZEB", "*** Invalid file ***", 0},
      {"missing sub-menu", "*** File not found ***", 0},
      {"sub-menu in a missing directory", "*** Path not found ***", 0},
      {"empty sub-menu", "*** Invalid file ***", 0},
      {"empty program name", "*** File not found ***", 0},
  };
  for (const FailCase& c : cases) {
    const std::string name = c.name;
    if (name == "missing Menu.ZEB") fs::remove(home + "/Menu.ZEB");
    if (name == "empty Menu.ZEB") WriteFile(home + "/Menu.ZEB", "", 0644);
    if (name == "missing sub-menu") fs::remove(home + "/SYSTEM.ZEB");
    if (name == "sub-menu in a missing directory")
      WriteFile(home + "/Menu.ZEB", CrLf({MenuLine("System", "NODIR\\SYSTEM.ZEB")}), 0644);
    if (name == "empty sub-menu") WriteFile(home + "/SYSTEM.ZEB", "", 0644);
    if (name == "empty program name") WriteFile(home + "/Menu.ZEB", CrLf({MenuLine("System", "")}), 0644);
    WriteFile(home + "/L.BAT", head + "SAY old tail\r\n", 0644);
    PtySession s;
    Start(s);
    if (name.find("sub") != std::string::npos || name == "empty program name") {
      ASSERT_TRUE(WaitMainMenu(s)) << c.name << "\n" << s.ScreenText();
      s.Send(zebpty::key::Enter);
    }
    ASSERT_TRUE(s.WaitForText(c.message, kWait)) << c.name << "\n" << s.ScreenText();
    EXPECT_EQ(s.RowText(c.message_row).substr(0, std::string(c.message).size() + 1),
              std::string(c.message) + " ")
        << c.name;
    EXPECT_EQ(s.RowText(c.message_row + 1).substr(0, 29), "Press any key to end program.");
    EXPECT_EQ(Batch(), head) << c.name << ": the head only, the old tail is gone";
    s.Send("x");
    Finish(s);
    EXPECT_EQ(s.Find("old tail"), std::nullopt) << c.name << ": nothing ran after the head";
    if (std::string(c.message) == "*** Invalid file ***") {
      EXPECT_EQ(s.Find("Invalid"), std::nullopt) << "cleared after the key";
    }
    TearDown();
    SetUp();  // the next case afresh; the last one is torn down by the test
  }
}

TEST_F(LauncherPty, ReadOnlyBatchFileIsReported) {
  const std::string old = head + "REM kept\r\n";
  WriteFile(home + "/L.BAT", old, 0444);
  PtySession s;
  Start(s);
  ASSERT_TRUE(s.WaitForText("*** Access denied ***", kWait)) << s.ScreenText();
  EXPECT_EQ(s.RowText(1).substr(0, 29), "Press any key to end program.");
  s.Send("x");
  Finish(s);
  EXPECT_EQ(Batch(), old);
  std::vector<std::string> names;
  for (const auto& e : fs::directory_iterator(home)) names.push_back(e.path().filename());
  for (const std::string& n : names) EXPECT_NE(n[0], '.') << "temporary file left: " << n;
}

// The head of a hand-made L.BAT: the launcher's own lines for D:\ with
// some of them replaced, each ended with `end`.
std::string HandMadeHead(const std::map<int, std::string>& replaced, const std::string& end) {
  std::string lines[kBatchHeadLineCount];
  BatchHeadLines("D", "\\", lines);
  std::string bytes;
  for (int i = 0; i < kBatchHeadLineCount; ++i) {
    auto r = replaced.find(i + 1);
    bytes += (r == replaced.end() ? lines[i] : r->second) + end;
  }
  return bytes;
}

size_t Count(const std::string& text, const std::string& what) {
  size_t n = 0;
  for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++n;
  return n;
}

enum class Fault { ReadOnlyFile, FullDisk, ReadOnlyMount, NoTerminal };

struct NoPickCase {
  const char* name;
  Fault fault;
  const char* message;  // what the person sees
  bool key;             // the message waits for a key
  bool cut;             // L.BAT ends after its head afterwards (else it is kept)
};

// The launcher cannot make a pick: the person sees why, the batch ends, and
// the command block that an earlier run left after the head does not run
// again (it would run WHERE and loop back to the launcher).
TEST_F(LauncherPty, NoPickEndsTheBatchWhateverTheCause) {
  const NoPickCase cases[] = {
      {"read-only L.BAT", Fault::ReadOnlyFile, "*** Access denied ***", true, false},
      {"no terminal", Fault::NoTerminal, "This program must be run on a terminal.", false, true},
      // Last: they need a tmpfs, and a skip ends the test.
      {"full disk", Fault::FullDisk, "*** Disk is full ***", true, true},
      {"read-only mount", Fault::ReadOnlyMount, "*** Disk is write-protected ***", true, false},
  };
  const std::string block = "D:\r\nCD\\WORK\\DEEP\r\nWHERE\r\nGoto Start\r\n";
  for (const NoPickCase& c : cases) {
    // On the full disk the head is another banner's, so that the launcher
    // has to write its own.
    const std::string oldHead =
        c.fault == Fault::FullDisk ? HandMadeHead({{6, "Echo The menu system of this machine"}}, "\r\n")
                                   : head;
    WriteFile(home + "/L.BAT", oldHead + block, 0644);
    std::string why;
    if (c.fault == Fault::FullDisk || c.fault == Fault::ReadOnlyMount) {
      if (!HomeOnItsOwnDisk(why)) {
        GTEST_SKIP() << "cannot mount a tmpfs (" << why << "); " << c.name << " needs it";
      }
      if (c.fault == Fault::FullDisk) FillTheDisk();
      if (c.fault == Fault::ReadOnlyMount) {
        ASSERT_EQ(mount(nullptr, home.c_str(), nullptr, MS_REMOUNT | MS_RDONLY, nullptr), 0)
            << std::strerror(errno);
      }
    }
    if (c.fault == Fault::ReadOnlyFile) chmod((home + "/L.BAT").c_str(), 0444);
    PtySession s;
    if (c.fault == Fault::NoTerminal)
      Start(s, {"/bin/sh", "-c", "zebcmd L.BAT | cat"});  // the output goes through a pipe
    else
      Start(s);
    ASSERT_TRUE(s.WaitForText(c.message, kWait)) << c.name << "\n" << s.ScreenText();
    if (c.key) {
      EXPECT_EQ(s.RowText(1).substr(0, 29), "Press any key to end program.") << c.name;
      s.Send("x");
    }
    EXPECT_EQ(s.WaitExit(kWait), 0) << c.name << ": the batch goes on\n" << s.ScreenText();
    EXPECT_FALSE(s.SanitizerReported()) << s.Output();
    EXPECT_EQ(Log(), "") << c.name << ": the old block ran";
    EXPECT_EQ(Count(s.Output(), c.message), 1u) << c.name << ": shown more than once";
    EXPECT_EQ(Batch(), c.cut ? oldHead : oldHead + block) << c.name;
    s.Kill();  // nothing may hold the home when it is unmounted
    TearDown();
    SetUp();
  }
}

struct HandMadeBatchCase {
  const char* name;
  std::map<int, std::string> lines;  // head lines replaced (1-based)
  const char* end;                   // the file's line end
};

// A hand-made L.BAT: the first pick runs its whole block in the entry's
// directory, and so does the next one, from the head the file holds then.
TEST_F(LauncherPty, FirstPickFromAHandMadeBatchFile) {
  const HandMadeBatchCase cases[] = {
      {"LF line ends", {}, "\n"},
      {"a longer banner", {{6, "Echo Zebrant - the menu system of the second floor office"}}, "\r\n"},
      {"a shorter banner", {{6, "Echo Menu"}}, "\r\n"},
      {"a shorter banner, LF line ends", {{7, "Echo"}, {8, "Echo"}}, "\n"},
      {"lines 4 and 5 written otherwise", {{4, "d:"}, {5, "CD    \\"}}, "\r\n"},
      {"line 5 shorter, LF line ends", {{5, "cd\\"}}, "\n"},
  };
  for (const HandMadeBatchCase& c : cases) {
    const std::string end = c.end;
    const std::string handMade = HandMadeHead(c.lines, end);
    WriteFile(home + "/L.BAT", handMade + "SAY an old block" + end + "Goto Start" + end, 0644);
    PtySession s;
    Start(s);
    for (int pick = 1; pick <= 2; ++pick) {
      ASSERT_TRUE(WaitMainMenu(s)) << c.name << ", pick " << pick << "\n" << s.ScreenText();
      s.Send(zebpty::key::Enter);
      ASSERT_TRUE(WaitSystemMenu(s)) << c.name << "\n" << s.ScreenText();
      s.Send(zebpty::key::Enter);  // Where am I: WHERE in D:\WORK\DEEP
      ASSERT_TRUE(s.WaitUntil([&] { return Count(Log(), "\n") == static_cast<size_t>(pick); }, kWait))
          << c.name << ", pick " << pick << ": WHERE did not run\n" << s.ScreenText();
    }
    ASSERT_TRUE(WaitMainMenu(s)) << c.name << "\n" << s.ScreenText();
    s.SendEsc();
    Finish(s);
    EXPECT_EQ(Log(), home + "/WORK/DEEP\n" + home + "/WORK/DEEP\n") << c.name;
    EXPECT_EQ(s.Output().find("an old block"), std::string::npos) << c.name;
    EXPECT_EQ(s.Output().find("Bad command or file name"), std::string::npos)
        << c.name << ": a fragment of a line ran";
    // The file keeps its line ends: no other line end than its own.
    const std::string bytes = Batch();
    const std::string other = end == "\n" ? "\r" : "";
    if (!other.empty()) {
      EXPECT_EQ(bytes.find(other), std::string::npos) << c.name;
    }
    TearDown();
    SetUp();
  }
}

// On a terminal of 80x24 the screen shows 24 of its 25 rows: the bar's row
// stays in view in the main menu and in a sub-menu, on the first and the
// last entries of a full grid (no blank row to leave out).
TEST_F(LauncherPty, BarStaysInViewOnTwentyFourRows) {
  std::vector<std::string> topics, entries;
  for (int i = 1; i <= 75; ++i) {
    topics.push_back(MenuLine("Topic " + std::to_string(i), "SYSTEM.ZEB"));
    entries.push_back(MenuLine("Entry " + std::to_string(i), "WHERE", "D:\\WORK\\DEEP"));
  }
  WriteFile(home + "/Menu.ZEB", CrLf(topics), 0644);
  WriteFile(home + "/SYSTEM.ZEB", CrLf(entries), 0644);
  PtySession s;
  Start(s, {ZEB_BIN_DIR "/zebcmd", "L.BAT"}, 24);
  // Entry e is in screen row (e - 1) % 25 + 1; row 25 is shown only when
  // the bar is in it, row 1 the rest of the time.
  auto expectBar = [&](const std::string& name, int e, const char* why) {
    const int row = (e - 1) % 25, col = 4 + 25 * ((e - 1) / 25);
    const int shown = row == 24 ? 23 : row;
    ASSERT_TRUE(s.WaitForAttr(shown, col, kBar, kWait)) << why << "\n" << s.ScreenText();
    EXPECT_EQ(s.TextAt(shown, col, 20), MenuLine(name + " " + std::to_string(e), "").substr(0, 20))
        << why << "\n" << s.ScreenText();
    EXPECT_EQ(s.TextAt(0, 4, 20).substr(0, name.size() + 2), name + (row == 24 ? " 2" : " 1")) << why;
  };
  ASSERT_TRUE(s.WaitForTextAt(0, 4, "Topic 1 ", kWait)) << s.ScreenText();
  expectBar("Topic", 1, "main menu, first entry");
  s.Send(zebpty::key::End);
  expectBar("Topic", 75, "main menu, End");
  s.Send(zebpty::key::Home);
  expectBar("Topic", 1, "main menu, Home");
  s.Send(zebpty::key::PgDn);
  expectBar("Topic", 25, "main menu, PgDn: the foot of the first column");
  s.Send(zebpty::key::Down);
  expectBar("Topic", 26, "main menu, Down to the top of the second column");
  s.Send(zebpty::key::Enter);
  ASSERT_TRUE(s.WaitForTextAt(0, 4, "Entry 1 ", kWait)) << s.ScreenText();
  expectBar("Entry", 1, "sub-menu, first entry");
  s.Send(zebpty::key::Up);
  expectBar("Entry", 75, "sub-menu, Up from the first entry");
  s.Send(zebpty::key::PgUp);
  expectBar("Entry", 51, "sub-menu, PgUp: the top of the third column");
  s.Send(zebpty::key::PgDn);
  expectBar("Entry", 75, "sub-menu, PgDn");
  s.Send(zebpty::key::Left);
  expectBar("Entry", 50, "sub-menu, Left to the foot of the second column");
  s.SendEsc();
  expectBar("Topic", 1, "back in the main menu");
  s.SendEsc();
  Finish(s);
}

// 80 lines: the first 75 fill the grid, 25 rows of three columns.
TEST_F(LauncherPty, EightyLineMainMenuShowsSeventyFive) {
  std::vector<std::string> lines;
  for (int i = 1; i <= 80; ++i) lines.push_back(MenuLine("Topic " + std::to_string(i), "SYSTEM.ZEB"));
  WriteFile(home + "/Menu.ZEB", CrLf(lines), 0644);
  PtySession s;
  Start(s);
  ASSERT_TRUE(s.WaitForTextAt(24, 54, "Topic 75", kWait)) << s.ScreenText();
  for (int i = 1; i <= 75; ++i) {
    int row = (i - 1) % 25, col = 4 + 25 * ((i - 1) / 25);
    std::string t = "Topic " + std::to_string(i);
    ASSERT_EQ(s.TextAt(row, col, 20), t + std::string(20 - t.size(), ' ')) << "entry " << i;
  }
  EXPECT_EQ(s.Find("Topic 76"), std::nullopt);
  ASSERT_TRUE(s.WaitForAttr(0, 4, kBar, kWait));
  s.Send(zebpty::key::Up);  // from 1 to 75
  ASSERT_TRUE(s.WaitForAttr(24, 54, kBar, kWait)) << s.ScreenText();
  EXPECT_EQ(s.Attr(0, 4), kNormal);
  s.Send(zebpty::key::Right);  // 75 -> 1
  ASSERT_TRUE(s.WaitForAttr(0, 4, kBar, kWait));
  s.Send(zebpty::key::PgDn);  // bottom of the column: 25
  ASSERT_TRUE(s.WaitForAttr(24, 4, kBar, kWait));
  s.SendEsc();
  Finish(s);
}

// A sub-menu file named with the blanks that pad its field, and in another
// case than the file on disk.
TEST_F(LauncherPty, SubMenuNameWithPaddingBlanks) {
  WriteFile(home + "/Menu.ZEB", CrLf({MenuLine("Games", "GAMES.ZEB" + std::string(21, ' '), "ignored")}), 0644);
  WriteFile(home + "/games.zeb", CrLf({MenuLine("chess", "WHERE", "D:\\WORK")}), 0644);
  PtySession s;
  Start(s);
  ASSERT_TRUE(s.WaitForTextAt(0, 4, "Games", kWait)) << s.ScreenText();
  s.Send(zebpty::key::Enter);
  ASSERT_TRUE(s.WaitForTextAt(0, 4, "Chess", kWait)) << s.ScreenText();
  s.Send(zebpty::key::Enter);
  ASSERT_TRUE(s.WaitUntil([&] { return Log().size() > 0; }, kWait)) << s.ScreenText();
  EXPECT_EQ(Log(), home + "/WORK\n");
  ASSERT_TRUE(s.WaitForTextAt(0, 4, "Games", kWait)) << s.ScreenText();
  s.SendEsc();
  Finish(s);
}

// Menus saved in UTF-8 by a Linux editor, and the same menus saved in code
// page 437 on DOS: the topics show their letters in their columns, the
// sub-menu named "SÜD.ZEB" is found under its UTF-8 file name, and the chosen
// entry runs in its directory.
TEST_F(LauncherPty, MenusInUtf8OrCodePage437ShowTheirLettersAndRun) {
  using zebtest::Utf8MenuLine;
  struct Case {
    const char* what;
    std::string main_menu, sub_menu;
  };
  const Case cases[] = {
      {"UTF-8",
       Utf8MenuLine("Caf\xC3\xA9", "S\xC3\x9C" "D.ZEB") + "\n" + Utf8MenuLine("\xC3\x9C" "ber", "FILES.ZEB") + "\n",
       Utf8MenuLine("Stra\xC3\x9F" "e", "WHERE", "D:\\WORK\\DEEP") + "\n" + Utf8MenuLine("Gr\xC3\xBC\xC3\x9F" "e", "SAY x", "\\") +
           "\n"},
      {"code page 437",
       CrLf({MenuLine("Caf\x82", "S\x9A" "D.ZEB"), MenuLine("\x9A" "ber", "FILES.ZEB")}),
       CrLf({MenuLine("Stra\xE1" "e", "WHERE", "D:\\WORK\\DEEP"), MenuLine("Gr\x81\xE1" "e", "SAY x", "\\")})},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    unlink(logfile.c_str());
    WriteFile(home + "/Menu.ZEB", c.main_menu, 0644);
    WriteFile(home + "/S\xC3\x9C" "D.ZEB", c.sub_menu, 0644);
    PtySession s;
    Start(s);
    ASSERT_TRUE(s.WaitForTextAt(0, 4, "Caf\xC3\xA9", kWait)) << s.ScreenText();
    EXPECT_EQ(s.TextAt(0, 4, 20), "Caf\xC3\xA9" + std::string(16, ' '));
    EXPECT_EQ(s.TextAt(0, 29, 20), "\xC3\x9C" "ber" + std::string(16, ' '));
    EXPECT_EQ(s.Attr(0, 4 + 19), kBar) << "the bar covers the whole topic";
    EXPECT_EQ(s.Attr(0, 4 + 20), kNormal);
    s.Send(zebpty::key::Enter);
    ASSERT_TRUE(s.WaitForTextAt(0, 4, "Stra\xC3\x9F" "e", kWait)) << s.ScreenText();
    EXPECT_EQ(s.TextAt(0, 29, 20), "Gr\xC3\xBC\xC3\x9F" "e" + std::string(15, ' '));
    s.Send(zebpty::key::Enter);
    ASSERT_TRUE(s.WaitUntil([&] { return Log().size() > 0; }, kWait)) << s.ScreenText();
    EXPECT_EQ(Log(), home + "/WORK/DEEP\n");
    ASSERT_TRUE(s.WaitForTextAt(0, 4, "Caf\xC3\xA9", kWait)) << s.ScreenText();
    s.SendEsc();
    Finish(s);
    EXPECT_EQ(Batch(), head);
  }
}

// An entry on drive C: (the host's root): the block switches the drive, and
// the head's lines 4 and 5 bring the next run back to the home on D:.
TEST_F(LauncherPty, CommandOnAnotherDriveAndBackHome) {
  PtySession s;
  Start(s);
  ASSERT_TRUE(WaitMainMenu(s)) << s.ScreenText();
  s.Send(zebpty::key::Right);
  ASSERT_TRUE(s.WaitForAttr(0, 29, kBar, kWait));
  s.Send(zebpty::key::Enter);
  ASSERT_TRUE(s.WaitForTextAt(0, 4, "List", kWait)) << s.ScreenText();
  s.Send(zebpty::key::Right);
  ASSERT_TRUE(s.WaitForAttr(0, 29, kBar, kWait)) << s.ScreenText();
  s.Send(zebpty::key::Enter);
  ASSERT_TRUE(s.WaitUntil([&] { return Log().size() > 0; }, kWait)) << s.ScreenText();
  ASSERT_TRUE(WaitMainMenu(s)) << s.ScreenText();
  EXPECT_EQ(Log(), "/tmp\n");
  EXPECT_EQ(Batch(), head);
  s.SendEsc();
  Finish(s);
}

// A key without a rule rings the bell once and changes nothing.
TEST_F(LauncherPty, OtherKeysBeep) {
  PtySession s;
  Start(s);
  ASSERT_TRUE(WaitMainMenu(s)) << s.ScreenText();
  int bells = s.BellCount();
  s.Send("a");
  ASSERT_TRUE(s.WaitUntil([&] { return s.BellCount() == bells + 1; }, kWait));
  s.Send(zebpty::key::F(1));
  ASSERT_TRUE(s.WaitUntil([&] { return s.BellCount() == bells + 2; }, kWait));
  ExpectMainMenu(s, 1);
  s.SendEsc();
  Finish(s);
}

// A press of a button and, a little later in a write of its own, its
// release, at a cell (0-based).
void ClickAt(PtySession& s, int row, int col, int button) {
  s.MousePress(row, col, button);
  s.Pause(30);
  s.MouseRelease(row, col, button);
}

// A click chooses what it hits, on a window of 80x25 and of 80x24: the left
// button on a topic other than the one under the bar moves the bar there
// and opens it; on a sub-menu entry it runs that entry; the right button on
// an entry of a sub-menu goes back to the main menu. A click beside the
// topics acts on the entry under the bar, as before.
TEST_F(LauncherPty, AClickChoosesTheTopicItHits) {
  for (int rows : {25, 24}) {
    SCOPED_TRACE(std::to_string(rows) + " rows");
    WriteFile(logfile, "");
    PtySession s;
    Start(s, {ZEB_BIN_DIR "/zebcmd", "L.BAT"}, rows);
    ASSERT_TRUE(WaitMainMenu(s)) << s.ScreenText();
    ClickAt(s, 0, 33, 0);  // "Files", on its fifth cell
    ASSERT_TRUE(s.WaitForTextAt(0, 4, "List", kWait)) << s.ScreenText();
    EXPECT_EQ(s.TextAt(0, 29, 8), "Temp dir");
    ASSERT_TRUE(s.WaitForAttr(0, 4, kBar, kWait)) << s.ScreenText();
    ClickAt(s, 0, 30, 2);  // the right button on "Temp dir": back
    ASSERT_TRUE(WaitMainMenu(s)) << s.ScreenText();
    EXPECT_EQ(Log(), "") << "nothing ran";
    ClickAt(s, 0, 33, 0);
    ASSERT_TRUE(s.WaitForTextAt(0, 29, "Temp dir", kWait)) << s.ScreenText();
    ClickAt(s, 0, 36, 0);  // "Temp dir", its last cell
    ASSERT_TRUE(s.WaitUntil([&] { return Log().size() > 0; }, kWait)) << s.ScreenText();
    EXPECT_EQ(Log(), "/tmp\n") << "the entry clicked ran, not the one under the bar";
    ASSERT_TRUE(WaitMainMenu(s)) << s.ScreenText();
    ClickAt(s, 10, 40, 0);  // beside the topics: the entry under the bar
    ASSERT_TRUE(WaitSystemMenu(s)) << s.ScreenText();
    s.SendEsc();
    ASSERT_TRUE(WaitMainMenu(s)) << s.ScreenText();
    s.SendEsc();
    Finish(s);
  }
}

// The terminal's cursor, hidden as it is, stands on the first cell of the
// topic under the bar after every move, in the main menu and a sub-menu.
TEST_F(LauncherPty, TheCursorFollowsTheBar) {
  PtySession s;
  Start(s);
  ASSERT_TRUE(WaitMainMenu(s)) << s.ScreenText();
  EXPECT_TRUE(s.WaitForCursor(0, 4, kWait)) << "on the first topic";
  const struct {
    const char* key;
    int col;
  } moves[] = {{zebpty::key::Right, 29}, {zebpty::key::End, 54}, {zebpty::key::Home, 4}, {zebpty::key::Left, 54}};
  for (const auto& m : moves) {
    s.Send(m.key);
    ASSERT_TRUE(s.WaitForAttr(0, m.col, kBar, kWait)) << s.ScreenText();
    EXPECT_TRUE(s.WaitForCursor(0, m.col, kWait)) << "column " << m.col;
    EXPECT_FALSE(s.CursorVisible());
  }
  s.Send(zebpty::key::Home);
  s.Send(zebpty::key::Enter);
  ASSERT_TRUE(WaitSystemMenu(s)) << s.ScreenText();
  EXPECT_TRUE(s.WaitForCursor(0, 4, kWait));
  s.Send(zebpty::key::Right);
  ASSERT_TRUE(s.WaitForAttr(0, 29, kBar, kWait)) << s.ScreenText();
  EXPECT_TRUE(s.WaitForCursor(0, 29, kWait));
  s.SendEsc();
  ASSERT_TRUE(WaitMainMenu(s)) << s.ScreenText();
  s.SendEsc();
  Finish(s);
}

// In a locked session Esc and the right button in the main menu ring the
// bell and leave the menu as it is; a sub-menu is still left with Esc.
TEST_F(LauncherPty, ALockedMainMenuCannotBeLeft) {
  PtySession s;
  Start(s, {ZEB_BIN_DIR "/zebcmd", "L.BAT"}, 25, {{kSessionLockedVar, "1"}});
  ASSERT_TRUE(WaitMainMenu(s)) << s.ScreenText();
  int bells = s.BellCount();
  s.SendEsc();
  ASSERT_TRUE(s.WaitUntil([&] { return s.BellCount() == bells + 1; }, kWait)) << s.ScreenText();
  ClickAt(s, 10, 40, 2);
  ASSERT_TRUE(s.WaitUntil([&] { return s.BellCount() == bells + 2; }, kWait)) << s.ScreenText();
  s.WaitQuiet(300);
  ASSERT_TRUE(s.Running()) << s.ScreenText();
  ExpectMainMenu(s, 1);
  EXPECT_EQ(Batch(), head);
  s.Send(zebpty::key::Enter);
  ASSERT_TRUE(WaitSystemMenu(s)) << s.ScreenText();
  s.SendEsc();
  ASSERT_TRUE(WaitMainMenu(s)) << s.ScreenText();
  EXPECT_EQ(s.BellCount(), bells + 2);
  EXPECT_EQ(Log(), "");
  s.Kill();
  EXPECT_FALSE(s.SanitizerReported()) << s.Output();
}

// In a session the chosen topic, without its padding, is noted for the
// audit log, whose line for the command names it; outside a session there
// is no topic to name.
TEST_F(LauncherPty, APickIsNotedForTheSession) {
  const std::string session = root + "/session", audit = root + "/audit";
  fs::create_directory(session);
  WriteFile(home + "/TOOLS.ZEB", CrLf({MenuLine("Note the pick", "WHERE", "\\")}), 0644);
  for (bool inSession : {true, false}) {
    SCOPED_TRACE(inSession ? "in a session" : "outside a session");
    WriteFile(logfile, "");
    fs::remove(audit);
    PtySession s;
    zebpty::EnvList env = {{kSessionLogVar, audit}};
    if (inSession) env.push_back({kSessionDirVar, session});
    Start(s, {ZEB_BIN_DIR "/zebcmd", "L.BAT"}, 25, env);
    ASSERT_TRUE(WaitMainMenu(s)) << s.ScreenText();
    s.Send(zebpty::key::End);
    ASSERT_TRUE(s.WaitForAttr(0, 54, kBar, kWait));
    s.Send(zebpty::key::Enter);
    ASSERT_TRUE(s.WaitForTextAt(0, 4, "Note the pick", kWait)) << s.ScreenText();
    s.Send(zebpty::key::Enter);
    ASSERT_TRUE(s.WaitUntil([&] { return Log().size() > 0; }, kWait)) << s.ScreenText();
    ASSERT_TRUE(WaitMainMenu(s)) << s.ScreenText();
    s.SendEsc();
    Finish(s);
    const std::string line = ReadFile(audit);
    EXPECT_NE(line.find(inSession ? " topic=\"Note the pick\" command=\"WHERE " : " topic=\"\" command=\"WHERE "),
              std::string::npos)
        << line;
  }
}

// In a session with an idle limit the menu that sees no key and no mouse
// for that long ends the session: the reason on a line of its own, the
// batch ended with L.BAT holding its head alone. A sub-menu counts too.
TEST_F(LauncherPty, AnIdleMenuEndsTheSession) {
  const std::string session = root + "/session";
  fs::create_directory(session);
  PtySession s;
  Start(s, {ZEB_BIN_DIR "/zebcmd", "L.BAT"}, 25, {{kSessionIdleVar, "1"}, {kSessionDirVar, session}});
  ASSERT_TRUE(WaitMainMenu(s)) << s.ScreenText();
  s.Send(zebpty::key::Enter);
  ASSERT_TRUE(WaitSystemMenu(s)) << s.ScreenText();
  ASSERT_TRUE(s.WaitForText(kIdleLogoutText, kWait)) << s.ScreenText();
  s.WaitExit(kWait);
  EXPECT_FALSE(s.Running());
  EXPECT_FALSE(s.SanitizerReported()) << s.Output();
  EXPECT_EQ(Batch(), head) << "no command block";
  EXPECT_EQ(Log(), "") << "nothing ran";
}

// The wheel moves the bar as Down and Up do.
TEST_F(LauncherPty, TheWheelMovesTheBar) {
  PtySession s;
  Start(s);
  ASSERT_TRUE(WaitMainMenu(s)) << s.ScreenText();
  s.Send(PtySession::SgrMouse(65, 10, 40, true));  // down
  ASSERT_TRUE(s.WaitForAttr(0, 29, kBar, kWait)) << s.ScreenText();
  s.Send(PtySession::SgrMouse(65, 10, 40, true));
  ASSERT_TRUE(s.WaitForAttr(0, 54, kBar, kWait)) << s.ScreenText();
  s.Send(PtySession::SgrMouse(64, 10, 40, true));  // up
  ASSERT_TRUE(s.WaitForAttr(0, 29, kBar, kWait)) << s.ScreenText();
  ExpectMainMenu(s, 2);
  s.SendEsc();
  Finish(s);
}

// On 80x24 with the bar in row 25 the terminal shows rows 2 to 25: a click
// on the terminal's top row hits the topics of screen row 2.
TEST_F(LauncherPty, AClickHitsTheTopicShownWhereRowOneIsLeftOut) {
  Script("PICKED", "echo \"$1\" >> '" + logfile + "'");
  std::vector<std::string> topics, entries;
  for (int i = 1; i <= 75; ++i) {
    topics.push_back(MenuLine("Topic " + std::to_string(i), "SYSTEM.ZEB"));
    entries.push_back(MenuLine("Entry " + std::to_string(i), "PICKED " + std::to_string(i), "\\"));
  }
  WriteFile(home + "/Menu.ZEB", CrLf(topics), 0644);
  WriteFile(home + "/SYSTEM.ZEB", CrLf(entries), 0644);
  PtySession s;
  Start(s, {ZEB_BIN_DIR "/zebcmd", "L.BAT"}, 24);
  ASSERT_TRUE(s.WaitForTextAt(0, 4, "Topic 1 ", kWait)) << s.ScreenText();
  s.Send(zebpty::key::Enter);
  ASSERT_TRUE(s.WaitForTextAt(0, 4, "Entry 1 ", kWait)) << s.ScreenText();
  s.Send(zebpty::key::End);  // entry 75, in row 25: row 1 goes out of view
  ASSERT_TRUE(s.WaitForAttr(23, 54, kBar, kWait)) << s.ScreenText();
  ASSERT_TRUE(s.WaitForTextAt(0, 29, "Entry 27 ", kWait)) << s.ScreenText();
  ClickAt(s, 0, 32, 0);
  ASSERT_TRUE(s.WaitUntil([&] { return Log().size() > 0; }, kWait)) << s.ScreenText();
  EXPECT_EQ(Log(), "27\n");
  ASSERT_TRUE(s.WaitForTextAt(0, 4, "Topic 1 ", kWait)) << s.ScreenText();
  s.SendEsc();
  Finish(s);
}

// The pause marker after a pipe: the pipe runs, and the output waits for a
// key before the menu comes back.
TEST_F(LauncherPty, ThePauseMarkerAfterAPipe) {
  WriteFile(home + "/TOOLS.ZEB", CrLf({MenuLine("Count", "seq 3 | wc -l |PAUSE", "\\")}), 0644);
  PtySession s;
  Start(s);
  ASSERT_TRUE(WaitMainMenu(s)) << s.ScreenText();
  s.Send(zebpty::key::End);
  ASSERT_TRUE(s.WaitForAttr(0, 54, kBar, kWait));
  s.Send(zebpty::key::Enter);
  ASSERT_TRUE(s.WaitForTextAt(0, 4, "Count", kWait)) << s.ScreenText();
  s.Send(zebpty::key::Enter);
  ASSERT_TRUE(s.WaitForText("Press any key to continue", kWait)) << s.ScreenText();
  const auto at = s.Find("Press any key to continue");
  ASSERT_TRUE(at.has_value());
  EXPECT_EQ(s.Find("Bad command"), std::nullopt) << s.ScreenText();
  bool counted = false;
  for (int row = 0; row < at->row; ++row) counted = counted || s.RowText(row).find('3') != std::string::npos;
  EXPECT_TRUE(counted) << "wc counted three lines\n" << s.ScreenText();
  EXPECT_NE(Batch().find("\r\nseq 3 | wc -l \r\nPAUSE\r\nGoto Start\r\n"), std::string::npos) << Batch();
  s.Send(" ");
  ASSERT_TRUE(WaitMainMenu(s)) << s.ScreenText();
  s.SendEsc();
  Finish(s);
}

}  // namespace
