// The launch batch file as the launcher leaves it: the head's bytes, the
// command block for each kind of entry, and the failures of the writes.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "support/home_fixture.h"
#include "common/batchhead.h"
#include "common/screen.h"
#include "common/wincursor.h"
#include "launcher/zebpick.h"
#include "support/headless.h"
#include "platform/dos.h"
#include "platform/program.h"
#include "platform/textfile.h"

namespace fs = std::filesystem;

namespace {

std::string Get(const std::string& path) {
  std::ifstream f(path, std::ios::binary);
  std::stringstream ss;
  ss << f.rdbuf();
  return ss.str();
}

void Put(const std::string& path, const std::string& content) {
  std::ofstream f(path, std::ios::binary | std::ios::trunc);
  f << content;
}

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
  }
  std::string Batch() { return Get(root + "/L.BAT"); }
};

TEST_F(BatchFile, HeadBytes) {
  WriteBatchHead();
  EXPECT_EQ(Batch(), ExpectedHead("C", "\\TOOLS\\MENU"));
  EXPECT_EQ(IOResult(), 0);
  // The root directory: "cd \" as in the delivered L.BAT, byte for byte.
  LauncherSettings.HomeDir = "\\";
  WriteBatchHead();
  EXPECT_EQ(Batch(), ExpectedHead("C", "\\"));
  EXPECT_EQ(Batch(), Get(ZEB_SOURCE_DIR "/files/L.BAT"));
  // Empty drive and directory, as from an empty settings file.
  LauncherSettings.HomeDrive = "";
  LauncherSettings.HomeDir = "";
  WriteBatchHead();
  EXPECT_EQ(Batch(), ExpectedHead("", ""));
}

TEST_F(BatchFile, HeadReplacesTheWholeFileAndIsTheSameOnEveryRun) {
  // An existing file is found by its name in any case and replaced in place.
  const std::string file = root + "/l.bat";
  Put(file, "old contents\r\nD:\r\nCD\\X\r\nX\r\nGoto Start\r\n");
  WriteBatchHead();
  const std::string first = Get(file);
  EXPECT_EQ(first, ExpectedHead("C", "\\TOOLS\\MENU"));
  EXPECT_EQ(std::distance(fs::directory_iterator(root), fs::directory_iterator()), 1)
      << "no second batch file, no temporary file";
  // A block appended, then the next run: byte for byte the same head again.
  SubMenuTable[1] = {"Chess", "CHESS |PAUSE", "D:\\GAMES\\CHESS"};
  CurrentEntry = 1;
  AppendLaunchCommands();
  EXPECT_EQ(Get(file), first + "D:\r\nCD\\GAMES\\CHESS\r\nCHESS \r\nPAUSE\r\nGoto Start\r\n");
  WriteBatchHead();
  EXPECT_EQ(Get(file), first);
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
    if (c.old_file) Put(root + "/L.BAT", c.old_file);
    WriteBatchHead();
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
      {"only the first bar counts", "ls | sort |PAUSE", "\\",
       "CD\\\r\nls | sort |PAUSE\r\nGoto Start\r\n"},
      {"a pipe before the marker", "ls -l|PAUSE|PAUSE", "\\",
       "CD\\\r\nls -l\r\nPAUSE\r\nGoto Start\r\n"},
      {"empty program", "", "C:\\TMP", "C:\r\nCD\\TMP\r\n\r\nGoto Start\r\n"},
      {"field blanks kept", "ls -l                         ", "C:\\TMP                   ",
       "C:\r\nCD\\TMP                   \r\nls -l                         \r\nGoto Start\r\n"},
      {"marker in a padded field", "uname -a |PAUSE               ", "C:\\               ",
       "C:\r\nCD\\               \r\nuname -a \r\nPAUSE\r\nGoto Start\r\n"},
  };
  for (const BlockCase& c : cases) {
    WriteBatchHead();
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
  Put(root + "/L.BAT", old);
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

}  // namespace
