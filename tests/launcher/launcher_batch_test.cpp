// The launch batch file as the launcher leaves it: the head's bytes, the
// command block for each kind of entry, and the failures of the writes.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "support/home_fixture.h"
#include "support/menu_line.h"
#include "common/batchhead.h"
#include "common/keymouse.h"
#include "common/screen.h"
#include "common/wincursor.h"
#include "launcher/zebpick.h"
#include "support/headless.h"
#include "platform/batchlink.h"
#include "platform/dos.h"
#include "platform/program.h"
#include "platform/textfile.h"

namespace fs = std::filesystem;

namespace {

using zebtest::ReadFile;
using zebtest::WriteFile;

// The head for a home drive and directory, written out here line by line;
// lines 7 to 10 are the fixed wording of the shared head.
std::string ExpectedHead(const std::string& drive, const std::string& dir) {
  std::string h = "Echo off\r\n:Start\r\nCls\r\n" + drive + ":\r\ncd " + dir +
                  "\r\nEcho Zebrant - Version 2.2\r\n";
  for (int i = 6; i <= 9; ++i) h += std::string(kBatchHeadFixed[i]) + "\r\n";
  return h + "ZEBPICK\r\n";
}

class BatchFile : public zebtest::HomeFixture {
 protected:
  void SetUp() override {
    HomeFixture::SetUp();
    LauncherSettings = Settings{};
    LauncherSettings.HomeDrive = "C";
    LauncherSettings.HomeDir = "\\TOOLS\\MENU";
    unsetenv(kBatchFileVar);
    unsetenv(kBatchOffsetVar);
    CutBatchFile();  // not from a batch: the launcher's batch state afresh
  }
  void TearDown() override {
    unsetenv(kBatchFileVar);
    unsetenv(kBatchOffsetVar);
    SetExitStatusOverride(-1);
    HomeFixture::TearDown();
  }
  std::string Batch() { return ReadFile(root + "/L.BAT"); }
  // The head written and put in place, as when the first menu is shown.
  void WriteHead() {
    WriteBatchHead();
    FinishBatchHead();
  }
};

TEST_F(BatchFile, HeadBytes) {
  WriteHead();
  EXPECT_EQ(Batch(), ExpectedHead("C", "\\TOOLS\\MENU"));
  EXPECT_EQ(IOResult(), 0);
  // The root directory: "cd \" as in the delivered L.BAT, byte for byte.
  LauncherSettings.HomeDir = "\\";
  WriteHead();
  EXPECT_EQ(Batch(), ExpectedHead("C", "\\"));
  EXPECT_EQ(Batch(), ReadFile(ZEB_SOURCE_DIR "/files/L.BAT"));
  // Empty drive and directory, as from an empty settings file.
  LauncherSettings.HomeDrive = "";
  LauncherSettings.HomeDir = "";
  WriteHead();
  EXPECT_EQ(Batch(), ExpectedHead("", ""));
}

TEST_F(BatchFile, HeadReplacesTheWholeFileAndIsTheSameOnEveryRun) {
  // An existing file is found by its name in any case and replaced in place.
  const std::string file = root + "/l.bat";
  const std::string old = "old contents\r\nD:\r\nCD\\X\r\nX\r\nGoto Start\r\n";
  WriteFile(file, old);
  WriteBatchHead();
  // Written out beside it, put in place only once the menu is shown.
  EXPECT_EQ(ReadFile(file), old);
  FinishBatchHead();
  EXPECT_EQ(IOResult(), 0);
  const std::string first = ReadFile(file);
  EXPECT_EQ(first, ExpectedHead("C", "\\TOOLS\\MENU"));
  EXPECT_EQ(std::distance(fs::directory_iterator(root), fs::directory_iterator()), 1)
      << "no second batch file, no temporary file";
  // A block appended, then the next run: byte for byte the same head again.
  SubMenuTable[1] = {"Chess", "CHESS |PAUSE", "D:\\GAMES\\CHESS"};
  CurrentEntry = 1;
  AppendLaunchCommands();
  EXPECT_EQ(ReadFile(file), first + "D:\r\nCD\\GAMES\\CHESS\r\nCHESS \r\nPAUSE\r\nGoto Start\r\n");
  WriteHead();
  EXPECT_EQ(ReadFile(file), first);
}

// The three code page letters of the cases below, in UTF-8.
std::string InUtf8(std::string cp437) {
  std::string r;
  for (char c : cp437) {
    if (c == '\x82')
      r += "\xC3\xA9";  // é
    else if (c == '\x81')
      r += "\xC3\xBC";  // ü
    else if (c == '\xE1')
      r += "\xC3\x9F";  // ß
    else
      r += c;
  }
  return r;
}

// A home and a command with non-ASCII letters: the head and the block are
// written in the encoding the batch file has, or, for a new or ASCII-only
// one, in UTF-8 under a UTF-8 locale.
TEST_F(BatchFile, HeadAndBlockKeepTheBatchFilesEncoding) {
  struct Case {
    const char* what;
    const char* locale;
    const char* old_file;  // nullptr: no L.BAT yet
    bool utf8;
  };
  const Case cases[] = {
      {"new, UTF-8 locale", "C.UTF-8", nullptr, true},
      {"new, other locale", "C", nullptr, false},
      {"ASCII, UTF-8 locale", "C.UTF-8", "Echo off\r\n", true},
      {"code page 437, UTF-8 locale", "C.UTF-8", "REM Caf\x82\r\n", false},
      {"UTF-8, other locale", "C", "REM Caf\xC3\xA9\r\n", true},
  };
  const char* old_lc_all = std::getenv("LC_ALL");
  const std::string saved_lc_all = old_lc_all ? old_lc_all : "";
  LauncherSettings.HomeDir = "\\Caf\x82";
  const std::string block = "D:\r\nCD\\Caf\x82\r\necho gr\x81\xE1" "e \r\nPAUSE\r\nGoto Start\r\n";
  for (const Case& c : cases) {
    setenv("LC_ALL", c.locale, 1);
    unlink((root + "/L.BAT").c_str());
    if (c.old_file) WriteFile(root + "/L.BAT", c.old_file);
    WriteHead();
    std::string head = ExpectedHead("C", "\\Caf\x82");
    EXPECT_EQ(Batch(), c.utf8 ? InUtf8(head) : head) << c.what;
    SubMenuTable[1] = {"Topic", "echo gr\x81\xE1" "e |PAUSE", "D:\\Caf\x82"};
    CurrentEntry = 1;
    AppendLaunchCommands();
    EXPECT_EQ(Batch(), c.utf8 ? InUtf8(head + block) : head + block) << c.what;
    EXPECT_EQ(IOResult(), 0) << c.what;
  }
  if (old_lc_all)
    setenv("LC_ALL", saved_lc_all.c_str(), 1);
  else
    unsetenv("LC_ALL");
}

struct BlockCase {
  const char* name;
  std::string program;
  std::string path;
  std::string block;
};

TEST_F(BatchFile, CommandBlockForEachKindOfEntry) {
  const BlockCase cases[] = {
      {"drive and path", "UTIL", "C:\\UTIL", "C:\r\nCD\\UTIL\r\nUTIL\r\nGoto Start\r\n"},
      {"path without drive", "UTIL", "\\UTIL", "CD\\UTIL\r\nUTIL\r\nGoto Start\r\n"},
      {"drive alone", "UTIL", "C:", "C:\r\nCD\r\nUTIL\r\nGoto Start\r\n"},
      {"empty path", "UTIL", "", "CD\r\nUTIL\r\nGoto Start\r\n"},
      {"colon not second", "X", "\\X:Y", "CD\\X:Y\r\nX\r\nGoto Start\r\n"},
      {"small drive letter", "X", "d:\\wp", "d:\r\nCD\\wp\r\nX\r\nGoto Start\r\n"},
      {"pause marker", "WP |PAUSE", "D:\\WP", "D:\r\nCD\\WP\r\nWP \r\nPAUSE\r\nGoto Start\r\n"},
      {"marker without blank", "df -h|PAUSE", "\\", "CD\\\r\ndf -h\r\nPAUSE\r\nGoto Start\r\n"},
      {"pipe, not a marker", "TYPE README.TXT|MORE", "\\",
       "CD\\\r\nTYPE README.TXT|MORE\r\nGoto Start\r\n"},
      {"marker alone", "|PAUSE", "\\", "CD\\\r\n\r\nPAUSE\r\nGoto Start\r\n"},
      {"text after the marker dropped", "PROG |PAUSE now", "\\",
       "CD\\\r\nPROG \r\nPAUSE\r\nGoto Start\r\n"},
      {"small letters are no marker", "PROG |pause", "\\", "CD\\\r\nPROG |pause\r\nGoto Start\r\n"},
      {"PAUSE without a bar", "PAUSE", "\\", "CD\\\r\nPAUSE\r\nGoto Start\r\n"},
      {"marker cut short", "PROG |PAUS", "\\", "CD\\\r\nPROG |PAUS\r\nGoto Start\r\n"},
      {"the marker after a pipe", "ls | sort |PAUSE", "\\",
       "CD\\\r\nls | sort \r\nPAUSE\r\nGoto Start\r\n"},
      {"the marker after two pipes", "ls -l | wc -l |PAUSE", "\\",
       "CD\\\r\nls -l | wc -l \r\nPAUSE\r\nGoto Start\r\n"},
      {"what follows the marker after a pipe dropped", "a|b|PAUSE|c x", "\\",
       "CD\\\r\na|b\r\nPAUSE\r\nGoto Start\r\n"},
      {"a bar of small letters before the marker", "x |pause|PAUSE", "\\",
       "CD\\\r\nx |pause\r\nPAUSE\r\nGoto Start\r\n"},
      {"a pipe after the marker", "df|PAUSE|sort", "\\", "CD\\\r\ndf\r\nPAUSE\r\nGoto Start\r\n"},
      {"a pipe before the marker", "ls -l|PAUSE|PAUSE", "\\",
       "CD\\\r\nls -l\r\nPAUSE\r\nGoto Start\r\n"},
      {"empty program", "", "C:\\TMP", "C:\r\nCD\\TMP\r\n\r\nGoto Start\r\n"},
      {"field blanks kept", "ls -l                         ", "C:\\TMP                   ",
       "C:\r\nCD\\TMP                   \r\nls -l                         \r\nGoto Start\r\n"},
      {"marker in a padded field", "uname -a |PAUSE               ", "C:\\               ",
       "C:\r\nCD\\               \r\nuname -a \r\nPAUSE\r\nGoto Start\r\n"},
  };
  for (const BlockCase& c : cases) {
    WriteHead();
    for (int i = 1; i <= 3; ++i) SubMenuTable[i] = {"Other", "OTHER", "C:\\OTHER"};
    SubMenuTable[2] = {"Topic", c.program, c.path};
    CurrentEntry = 2;
    AppendLaunchCommands();
    EXPECT_EQ(Batch(), ExpectedHead("C", "\\TOOLS\\MENU") + c.block) << c.name;
    EXPECT_EQ(IOResult(), 0) << c.name;
  }
}

TEST_F(BatchFile, ReadOnlyBatchFileIsReportedAndKept) {
  const std::string old = "Echo off\r\nREM kept\r\n";
  WriteFile(root + "/L.BAT", old);
  ASSERT_EQ(chmod((root + "/L.BAT").c_str(), 0444), 0);
  backend->AddKeys(" ");
  int code = -1;
  try {
    WriteBatchHead();
  } catch (const ProgramEnded& e) {
    code = e.code;
  }
  EXPECT_EQ(code, 0);
  EXPECT_EQ(ScreenText(1, 1, 21), "*** Access denied ***");
  EXPECT_EQ(ScreenText(1, 2, 29), "Press any key to end program.");
  EXPECT_EQ(Batch(), old);
  std::error_code ec;
  for (const auto& e : fs::directory_iterator(root, ec))
    EXPECT_EQ(e.path().filename(), "L.BAT") << "no temporary file left";
}

TEST_F(BatchFile, AppendToAMissingBatchFileIsReported) {
  SubMenuTable[1] = {"X", "X", "C:\\"};
  CurrentEntry = 1;
  backend->AddKeys(" ");
  EXPECT_THROW(AppendLaunchCommands(), ProgramEnded);
  EXPECT_EQ(ScreenText(1, 1, 22), "*** File not found ***");
  EXPECT_FALSE(fs::exists(root + "/L.BAT"));
}

// The exit status of a program end from here.
int EndCode() {
  try {
    ProgramEnd(0);
  } catch (const ProgramEnded& e) {
    return e.code;
  }
  return -1;
}

ino_t Inode(const std::string& path) {
  struct stat st;
  return stat(path.c_str(), &st) == 0 ? st.st_ino : 0;
}

// The lines an interpreter reads from a byte offset (CR LF, LF or CR end a
// line), and the offset after each.
std::vector<std::string> LinesFrom(const std::string& bytes, size_t offset) {
  std::vector<std::string> lines;
  size_t i = offset;
  while (i < bytes.size()) {
    size_t e = bytes.find_first_of("\r\n", i);
    if (e == std::string::npos) {
      lines.push_back(bytes.substr(i));
      break;
    }
    lines.push_back(bytes.substr(i, e - i));
    i = e + (bytes.compare(e, 2, "\r\n") == 0 ? 2 : 1);
  }
  return lines;
}

// The byte offset after the first line that is "ZEBPICK".
size_t AfterLauncherLine(const std::string& bytes) {
  size_t i = 0;
  while (i < bytes.size()) {
    size_t e = bytes.find_first_of("\r\n", i);
    if (e == std::string::npos) return bytes.size();
    size_t next = e + (bytes.compare(e, 2, "\r\n") == 0 ? 2 : 1);
    if (bytes.substr(i, e - i) == "ZEBPICK") return next;
    i = next;
  }
  return bytes.size();
}

std::string Joined(const std::vector<std::string>& lines, const std::string& end) {
  std::string s;
  for (const std::string& l : lines) s += l + end;
  return s;
}

// A head already on the disk is neither written again nor flushed: the same
// file stays, only a command block after it is cut off.
TEST_F(BatchFile, HeadOnTheDiskIsNotWrittenAgain) {
  const std::string head = ExpectedHead("C", "\\TOOLS\\MENU");
  for (const std::string& tail : {std::string(), std::string("D:\r\nCD\\X\r\nX\r\nGoto Start\r\n")}) {
    WriteFile(root + "/L.BAT", head + tail);
    const ino_t before = Inode(root + "/L.BAT");
    WriteBatchHead();
    EXPECT_EQ(Batch(), head) << "no rewrite pending: the head is in place at once";
    FinishBatchHead();
    EXPECT_EQ(IOResult(), 0);
    EXPECT_EQ(Batch(), head);
    EXPECT_EQ(Inode(root + "/L.BAT"), before) << "the same file, not a new one renamed over it";
  }
}

struct CutCase {
  const char* name;
  const char* running;  // the batch file the interpreter runs ("" none)
  bool read_only;
  bool cut;          // L.BAT cut after the head
  int end_code;      // the status of every end of the run
};

// Started from L.BAT, the launcher cuts it after its own line before
// anything else; where it cannot, every end of the run ends the batch.
TEST_F(BatchFile, CutAfterTheLauncherLineBeforeAnythingElse) {
  const std::string head = ExpectedHead("C", "\\TOOLS\\MENU");
  const std::string old = head + "D:\r\nCD\\X\r\nOLD\r\nGoto Start\r\n";
  fs::create_symlink(root + "/L.BAT", root + "/LINK.BAT");
  const CutCase cases[] = {
      {"from L.BAT", "L.BAT", false, true, 0},
      {"from a link to L.BAT", "LINK.BAT", false, true, 0},
      {"from a read-only L.BAT", "L.BAT", true, false, kExitEndBatch},
      {"from another batch file", "OTHER.BAT", false, false, kExitEndBatch},
      {"not from a batch file", "", false, false, 0},
  };
  for (const CutCase& c : cases) {
    std::error_code ec;
    fs::permissions(root + "/L.BAT", fs::perms::owner_all, fs::perm_options::add, ec);
    WriteFile(root + "/L.BAT", old);
    WriteFile(root + "/OTHER.BAT", old);
    if (c.read_only) {
      ASSERT_EQ(chmod((root + "/L.BAT").c_str(), 0444), 0);
    }
    unsetenv(kBatchFileVar);
    unsetenv(kBatchOffsetVar);
    if (*c.running) SetRunningBatch(root + "/" + c.running, head.size());
    CutBatchFile();
    EXPECT_EQ(Batch(), c.cut ? head : old) << c.name;
    EXPECT_EQ(ReadFile(root + "/OTHER.BAT"), old) << c.name;
    EXPECT_EQ(EndCode(), c.end_code) << c.name;
  }
  // From another batch file, a head written in L.BAT changes nothing of it.
  WriteFile(root + "/L.BAT", old);
  SetRunningBatch(root + "/OTHER.BAT", head.size());
  CutBatchFile();
  WriteHead();
  EXPECT_EQ(Batch(), head);
  EXPECT_EQ(EndCode(), kExitEndBatch);
  // The head written after a failed cut does not end that state: it failed
  // too. A head written in place does.
  fs::permissions(root + "/L.BAT", fs::perms::owner_all, fs::perm_options::add);
  WriteFile(root + "/L.BAT", old);
  SetRunningBatch(root + "/L.BAT", head.size());
  ASSERT_EQ(chmod((root + "/L.BAT").c_str(), 0444), 0);
  CutBatchFile();
  ASSERT_EQ(EndCode(), kExitEndBatch);
  backend->AddKeys(" ");
  EXPECT_THROW(WriteHead(), ProgramEnded);
  EXPECT_EQ(ScreenText(1, 1, 21), "*** Access denied ***");
  EXPECT_EQ(EndCode(), kExitEndBatch);
  fs::permissions(root + "/L.BAT", fs::perms::owner_all, fs::perm_options::add);
  WriteHead();
  EXPECT_EQ(Batch(), head);
  EXPECT_EQ(EndCode(), 0);
}

struct HandMadeCase {
  const char* name;
  std::vector<std::string> lines;  // the head, the launcher line last
  std::string end;                 // its line end
  bool launcher_head_fits;         // the launcher's head fits before the block
};

// A hand-made L.BAT: the block of the first pick starts exactly where the
// interpreter goes on reading after the launcher line, in the file's own line
// ends; the next run, started from the head the file then holds, finds the
// launcher's head in place.
TEST_F(BatchFile, BlockLandsWhereTheInterpreterGoesOn) {
  std::vector<std::string> own = {"Echo off", ":Start", "Cls", "C:", "cd \\TOOLS\\MENU"};
  for (int i = 5; i < 11; ++i) own.push_back(kBatchHeadFixed[i]);
  auto with = [&](int line, const std::string& text) {
    std::vector<std::string> l = own;
    l[line - 1] = text;
    return l;
  };
  const HandMadeCase cases[] = {
      {"LF line ends", own, "\n", true},
      {"CR line ends", own, "\r", true},
      {"a longer banner", with(6, "Echo Zebrant menu system - the long banner of this machine"), "\r\n",
       true},
      {"a shorter banner", with(6, "Echo Hi"), "\r\n", false},
      {"a shorter banner, LF", with(7, "Echo"), "\n", false},
      {"line 4 in small letters", with(4, "c:"), "\r\n", true},
      {"line 5 shorter", with(5, "cd\\TOOLS\\MENU"), "\r\n", false},
      {"line 5 longer", with(5, "cd   \\tools\\menu"), "\n", true},
  };
  SubMenuTable[1] = {"Word", "WP |PAUSE", "D:\\WP"};
  CurrentEntry = 1;
  for (const HandMadeCase& c : cases) {
    const std::string handMade = Joined(c.lines, c.end);
    WriteFile(root + "/L.BAT", handMade + "OLD" + c.end + "Goto Start" + c.end);
    SetRunningBatch(root + "/L.BAT", handMade.size());
    CutBatchFile();
    WriteHead();
    AppendLaunchCommands();
    EXPECT_EQ(IOResult(), 0) << c.name;
    const std::string bytes = Batch();
    ASSERT_GE(bytes.size(), handMade.size()) << c.name;
    EXPECT_EQ(LinesFrom(bytes, handMade.size()),
              (std::vector<std::string>{"D:", "CD\\WP", "WP ", "PAUSE", "Goto Start"}))
        << c.name;
    EXPECT_EQ(bytes.substr(handMade.size()), Joined({"D:", "CD\\WP", "WP ", "PAUSE", "Goto Start"}, c.end))
        << c.name << ": the file's own line ends";
    const std::string launcherHead = Joined(own, c.end);
    const std::string before = bytes.substr(0, handMade.size());
    if (c.launcher_head_fits) {
      ASSERT_EQ(before.substr(0, launcherHead.size()), launcherHead) << c.name;
      EXPECT_EQ(before.find_first_not_of(" \r\n", launcherHead.size()), std::string::npos)
          << c.name << ": only a blank line between the head and the block";
    } else {
      EXPECT_EQ(before, handMade) << c.name << ": the running head, unchanged";
    }
    // Goto Start: the interpreter reads the head as the file now holds it,
    // and goes on after its launcher line.
    const size_t next = AfterLauncherLine(bytes);
    EXPECT_EQ(next, c.launcher_head_fits ? launcherHead.size() : handMade.size()) << c.name;
    SetRunningBatch(root + "/L.BAT", next);
    CutBatchFile();
    WriteHead();
    EXPECT_EQ(Batch(), c.launcher_head_fits ? launcherHead : handMade) << c.name;
  }
}

// A headless console without a mouse that notes, at each frame it is
// handed, what the screen's first row shows, the launch batch file as it is
// on the disk then, and the disk flushes so far.
class WatchingBackend : public HeadlessBackend {
 public:
  struct Seen {
    std::string row1;  // the screen's first row, without the blanks after it
    std::string batch;
    uint64_t flushes;
  };
  WatchingBackend() : HeadlessBackend(HeadlessConfig{3, Adapter::Vga, false, false}) {}
  std::string file;
  std::vector<Seen> seen;
  void Present(const ScreenView& screen) override {
    HeadlessBackend::Present(screen);
    std::string row = ScreenRow(1);
    row.erase(row.find_last_not_of(' ') + 1);
    seen.push_back({row, ReadFile(file), DiskFlushes()});
  }
  // Keys that a person types one by one, each once the program waits for
  // it: an empty step first, so that the program finds nothing, shows its
  // screen and waits.
  void Type(const std::string& keys) {
    for (char k : keys) {
      AddStep({});
      AddKeys(std::string(1, k));
    }
  }
  // The frames whose first row starts with text.
  std::vector<Seen> Showing(const std::string& text) const {
    std::vector<Seen> r;
    for (const Seen& s : seen)
      if (s.row1.compare(0, text.size(), text) == 0) r.push_back(s);
    return r;
  }
};

// The launcher's run from the head on, on a watching console, with a main
// menu of one topic and a sub-menu of one entry.
class LaunchOrder : public BatchFile {
 protected:
  void SetUp() override {
    BatchFile::SetUp();
    auto owned = std::make_unique<WatchingBackend>();
    watch = owned.get();
    SetBackend(std::move(owned));
    backend = watch;
    watch->file = root + "/L.BAT";
    InitScreen();
    InitWinTTT();
    KeyMouseProgram = KeyMouseUser::Launcher;
    InitKeyMouse();
    LauncherSettings.TextColor = 14;
    LauncherSettings.BackgroundColor = 1;
    LauncherSettings.TextOnBarColor = 15;
    LauncherSettings.BarColor = 4;
    WriteFile(root + "/Menu.ZEB", zebtest::MenuLine("Tools", "SUB.ZEB") + "\r\n");
    WriteFile(root + "/SUB.ZEB", zebtest::MenuLine("Run it", "RUN", "C:\\WORK") + "\r\n");
  }
  // WriteBatchHead and PickEntry as the launcher's main runs them; the
  // status of a program end on the way, or -1.
  int Run() {
    try {
      WriteBatchHead();
      PickEntry();
    } catch (const ProgramEnded& e) {
      return e.code;
    }
    return -1;
  }
  WatchingBackend* watch = nullptr;
  const std::string newHead = ExpectedHead("C", "\\TOOLS\\MENU");
  // The program field as the menu file holds it, its padding included.
  const std::string block = "C:\r\nCD\\WORK\r\nRUN" + std::string(27, ' ') + "\r\nGoto Start\r\n";
};

// A head to rewrite: the first frame is shown while the old file is still
// in place and nothing was flushed; the rewrite is flushed and in place
// before the first key is read; Enter leads to the command block without a
// flush.
TEST_F(LaunchOrder, FirstFrameBeforeTheHeadIsFlushedAndNoFlushAfterEnter) {
  const std::string old = ExpectedHead("C", "\\OLD") + "C:\r\nCD\\X\r\nOLD\r\nGoto Start\r\n";
  WriteFile(root + "/L.BAT", old);
  const uint64_t start = DiskFlushes();
  watch->Type("\r\r");
  EXPECT_EQ(Run(), -1);
  EXPECT_EQ(IOResult(), 0);
  // The first frame of the menu, then the one the first key is waited on.
  const std::vector<WatchingBackend::Seen> menu = watch->Showing("    Tools");
  ASSERT_GE(menu.size(), 2u) << "the main menu was not shown";
  EXPECT_EQ(menu[0].batch, old) << "the first frame waits for no rewrite";
  EXPECT_EQ(menu[0].flushes, start) << "no flush before the first frame";
  EXPECT_EQ(menu[1].batch, newHead) << "the head is in place before the first key";
  EXPECT_EQ(menu[1].flushes, start + 1);
  EXPECT_EQ(Batch(), newHead + block);
  EXPECT_EQ(DiskFlushes(), start + 1) << "the command block takes no flush";
}

// The head already on the disk: the old block is cut off before the first
// frame, and no flush is made at all.
TEST_F(LaunchOrder, HeadOnTheDiskTakesNoFlush) {
  WriteFile(root + "/L.BAT", newHead + "C:\r\nCD\\X\r\nOLD\r\nGoto Start\r\n");
  const uint64_t start = DiskFlushes();
  watch->Type("\r\r");
  EXPECT_EQ(Run(), -1);
  const std::vector<WatchingBackend::Seen> menu = watch->Showing("    Tools");
  ASSERT_FALSE(menu.empty()) << "the main menu was not shown";
  EXPECT_EQ(menu[0].batch, newHead) << "the old block cut off before the first frame";
  for (const WatchingBackend::Seen& s : watch->seen) EXPECT_EQ(s.flushes, start);
  EXPECT_EQ(Batch(), newHead + block);
  EXPECT_EQ(DiskFlushes(), start);
}

struct OrderFailCase {
  const char* name;
  const char* keys;     // before the key that ends the message
  const char* message;  // on the first row
  bool menu_before;     // a menu was shown before the message
  bool rewritten;       // L.BAT holds the new head when the message shows
};

// Failures show what they showed before the head's flush moved behind the
// first frame: the same message, after the same screens, with the file as
// it was then; a failure before any menu finds the head already in place.
TEST_F(LaunchOrder, FailuresShowTheSameMessagesWithTheSameFiles) {
  const std::string old = ExpectedHead("C", "\\OLD") + "C:\r\nCD\\X\r\nOLD\r\nGoto Start\r\n";
  const OrderFailCase cases[] = {
      {"read-only L.BAT", "", "*** Access denied ***", false, false},
      {"missing Menu.ZEB", "", "*** File not found ***", false, true},
      {"empty Menu.ZEB", "", "*** Invalid file ***", false, true},
      {"missing sub-menu", "\r", "*** File not found ***", true, true},
      {"empty sub-menu", "\r", "*** Invalid file ***", true, true},
  };
  for (const OrderFailCase& c : cases) {
    const std::string name = c.name;
    WriteFile(root + "/L.BAT", old);
    if (name == "read-only L.BAT") chmod((root + "/L.BAT").c_str(), 0444);
    if (name == "missing Menu.ZEB") fs::remove(root + "/Menu.ZEB");
    if (name == "empty Menu.ZEB") WriteFile(root + "/Menu.ZEB", "");
    if (name == "missing sub-menu") fs::remove(root + "/SUB.ZEB");
    if (name == "empty sub-menu") WriteFile(root + "/SUB.ZEB", "");
    watch->Type(std::string(c.keys) + " ");
    EXPECT_EQ(Run(), 0) << c.name;
    const std::vector<WatchingBackend::Seen> shown = watch->Showing(c.message);
    ASSERT_FALSE(shown.empty()) << c.name << ": " << ScreenRow(1);
    EXPECT_EQ(shown[0].batch, c.rewritten ? newHead : old) << c.name;
    EXPECT_EQ(watch->Showing("    Tools").empty(), !c.menu_before) << c.name;
    EXPECT_EQ(Batch(), c.rewritten ? newHead : old) << c.name;
    std::error_code ec;
    for (const auto& e : fs::directory_iterator(root, ec))
      EXPECT_NE(e.path().filename().string()[0], '.') << c.name << ": a temporary file left";
    TearDown();
    SetUp();
  }
}

}  // namespace
