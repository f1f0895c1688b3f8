// Reading menu files: the fixed columns, the 75-entry limit, blank lines,
// line ends, the sub-menu's file name, and the failures of both loaders.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <string>

#include "support/menu_line.h"
#include "support/home_fixture.h"
#include "common/screen.h"
#include "common/wincursor.h"
#include "launcher/zebpick.h"
#include "support/headless.h"
#include "platform/dos.h"
#include "platform/program.h"
#include "platform/textfile.h"

namespace fs = std::filesystem;

namespace {

using zebtest::MenuLine;

using zebtest::WriteFile;

// A line in the fixed columns: topic 1-20, gap 21-25, program 26-55, path
class MenuFile : public zebtest::HomeFixture {
 protected:
  void SetUp() override {
    HomeFixture::SetUp();
    for (auto& e : MainMenuTable) e = MenuEntry{};
    for (auto& e : SubMenuTable) e = MenuEntry{};
    EntryCount = -1;
  }
  // Runs a loader that is expected to stop; returns the exit code.
  template <typename F>
  int Stops(F f) {
    backend->AddKeys(" ");
    try {
      f();
    } catch (const ProgramEnded& e) {
      return e.code;
    }
    ADD_FAILURE() << "the loader returned";
    return -1;
  }
};

TEST_F(MenuFile, FieldsAreTakenFromTheirColumnsUntrimmed) {
  std::string longLine = MenuLine("System", "SYSTEM.ZEB", "C:\\IGNORED") + std::string(30, 'x');
  WriteFile(root + "/Menu.ZEB",
      longLine + "\r\n" +                       // past column 80: skipped
      MenuLine("files and dirs", "FILES.ZEB", "") + "\r\n" +
      "Short\r\n" +                             // ends inside the topic
      "A topic of twenty chGAPGAPRO\r\n" +     // ends inside the program
      "\r\n" +                                  // a blank line is an entry too
      MenuLine("Last", "TOOLS.ZEB", "") + "\n");    // a Linux line end
  LoadMainMenu();
  EXPECT_EQ(EntryCount, 6);
  EXPECT_EQ(MainMenuTable[1].Topic, "System              ");
  EXPECT_EQ(MainMenuTable[1].ProgramName, "SYSTEM.ZEB                    ");
  EXPECT_EQ(MainMenuTable[1].Path, "") << "the main menu keeps no path";
  EXPECT_EQ(MainMenuTable[2].Topic, "files and dirs      ");
  EXPECT_EQ(MainMenuTable[3].Topic, "Short");
  EXPECT_EQ(MainMenuTable[3].ProgramName, "");
  EXPECT_EQ(MainMenuTable[4].Topic, "A topic of twenty ch");
  EXPECT_EQ(MainMenuTable[4].ProgramName, "PRO");
  EXPECT_EQ(MainMenuTable[5].Topic, "");
  EXPECT_EQ(MainMenuTable[6].Topic, "Last                ");

  WriteFile(root + "/SUB.ZEB", MenuLine("Disk", "df -h |PAUSE", "C:\\TMP") + "\r\n" +
                             MenuLine("Root", "ls -l", "\\") + std::string(30, ' ') + "x\r\n" +
                             MenuLine("Full path", "x", "C:\\1234567890123456789012") + "\r\n");
  MainMenuTable[2].ProgramName = "SUB.ZEB";
  CurrentEntry = 2;
  LoadSubMenu();
  EXPECT_EQ(EntryCount, 3) << "one count for both tables";
  EXPECT_EQ(SubMenuTable[1].Topic, "Disk                ");
  EXPECT_EQ(SubMenuTable[1].ProgramName, "df -h |PAUSE                  ");
  EXPECT_EQ(SubMenuTable[1].Path, "C:\\TMP");
  EXPECT_EQ(SubMenuTable[2].Path, "\\" + std::string(24, ' ')) << "25 path characters";
  EXPECT_EQ(SubMenuTable[3].Path, "C:\\1234567890123456789012");
  EXPECT_EQ(MainMenuTable[2].ProgramName, "SUB.ZEB") << "the main table stays";
}

// A menu saved by a Linux editor in UTF-8 and one saved on DOS in code page
// 437 read the same: one character a column, so the fields after a topic
// with "é" in it keep their columns.
TEST_F(MenuFile, Utf8AndCodePageMenusReadTheSame) {
  using zebtest::Utf8MenuLine;
  struct Case {
    const char* what;
    std::string main_file, sub_file;
  };
  const Case cases[] = {
      {"UTF-8",
       Utf8MenuLine("Caf\xC3\xA9 und Kuchen", "S\xC3\x9C" "D.ZEB") + "\n" + Utf8MenuLine("\xC3\x9C" "bersicht", "X.ZEB") + "\n",
       Utf8MenuLine("Gr\xC3\xBC\xC3\x9F" "e \xE2\x86\x92 Welt", "echo gr\xC3\xBC\xC3\x9F" "e |PAUSE",
                    "D:\\Caf\xC3\xA9") + "\n"},
      {"code page 437",
       MenuLine("Caf\x82 und Kuchen", "S\x9A" "D.ZEB") + "\r\n" + MenuLine("\x9A" "bersicht", "X.ZEB") + "\r\n",
       MenuLine("Gr\x81\xE1" "e ? Welt", "echo gr\x81\xE1" "e |PAUSE", "D:\\Caf\x82") + "\r\n"},
  };
  for (const Case& c : cases) {
    WriteFile(root + "/Menu.ZEB", c.main_file);
    WriteFile(root + "/S\xC3\x9C" "D.ZEB", c.sub_file);
    LoadMainMenu();
    EXPECT_EQ(EntryCount, 2) << c.what;
    EXPECT_EQ(MainMenuTable[1].Topic, "Caf\x82 und Kuchen     ") << c.what;
    EXPECT_EQ(MainMenuTable[1].ProgramName, "S\x9A" "D.ZEB" + std::string(23, ' ')) << c.what;
    EXPECT_EQ(MainMenuTable[2].Topic, "\x9A" "bersicht" + std::string(11, ' ')) << c.what;
    // The sub-menu's name in code page 437 finds the file named in UTF-8.
    CurrentEntry = 1;
    LoadSubMenu();
    EXPECT_EQ(EntryCount, 1) << c.what;
    EXPECT_EQ(SubMenuTable[1].Topic, "Gr\x81\xE1" "e ? Welt" + std::string(8, ' ')) << c.what;
    EXPECT_EQ(SubMenuTable[1].ProgramName, "echo gr\x81\xE1" "e |PAUSE" + std::string(13, ' ')) << c.what;
    EXPECT_EQ(SubMenuTable[1].Path, "D:\\Caf\x82") << c.what;
  }
}

TEST_F(MenuFile, AtMostSeventyFiveEntries) {
  std::string text;
  for (int i = 1; i <= 80; ++i) text += MenuLine("T" + std::to_string(i), "P", "") + "\r\n";
  WriteFile(root + "/Menu.ZEB", text);
  LoadMainMenu();
  EXPECT_EQ(EntryCount, 75);
  EXPECT_EQ(MainMenuTable[75].Topic.substr(0, 3), "T75");
}

TEST_F(MenuFile, CtrlZEndsTheData) {
  WriteFile(root + "/Menu.ZEB", MenuLine("One", "A", "") + "\r\n" + MenuLine("Two", "B", "") + "\r\n\x1A" +
                              MenuLine("Three", "C", "") + "\r\n");
  LoadMainMenu();
  EXPECT_EQ(EntryCount, 2);
  // A file that ends with one blank line: that line is an entry.
  WriteFile(root + "/Menu.ZEB", MenuLine("One", "A", "") + "\r\n\r\n");
  LoadMainMenu();
  EXPECT_EQ(EntryCount, 2);
  EXPECT_EQ(MainMenuTable[2].Topic, "");
  // An empty file gives no entries.
  WriteFile(root + "/Menu.ZEB", "");
  LoadMainMenu();
  EXPECT_EQ(EntryCount, 0);
}

TEST_F(MenuFile, SubMenuNameWithoutItsPaddingAndInAnyCase) {
  WriteFile(root + "/games.zeb", MenuLine("Chess", "chess", "") + "\r\n");
  const char* names[] = {"GAMES.ZEB                     ", "games.zeb", "  GAMES.ZEB  ",
                         "C:" /* replaced below */};
  for (const char* n : names) {
    std::string name = n;
    if (name == "C:") name = "C:" + [&] {
      std::string dos = root;
      for (char& c : dos) c = c == '/' ? '\\' : c;
      return dos;
    }() + "\\GAMES.ZEB";
    MainMenuTable[4].ProgramName = name;
    CurrentEntry = 4;
    EntryCount = -1;
    LoadSubMenu();
    EXPECT_EQ(EntryCount, 1) << name;
    EXPECT_EQ(SubMenuTable[1].Topic, "Chess               ") << name;
  }
}

struct FailCase {
  const char* name;
  std::string program;  // the main entry's program name
  const char* message;
};

TEST_F(MenuFile, FailedOpensAreReported) {
  fs::create_directory(root + "/ADIR");
  const FailCase cases[] = {
      {"missing file", "NOPE.ZEB", "*** File not found ***"},
      {"missing directory", "NODIR\\X.ZEB", "*** Path not found ***"},
      {"a directory", "ADIR", "*** Access denied ***"},
      // Nothing to open: reported like a missing file.
      {"empty name", "", "*** File not found ***"},
      {"only blanks", std::string(30, ' '), "*** File not found ***"},
  };
  for (const FailCase& c : cases) {
    backend = &UseHeadless();
    InitScreen();
    InitWinTTT();
    MainMenuTable[1].ProgramName = c.program;
    CurrentEntry = 1;
    EXPECT_EQ(Stops([] { LoadSubMenu(); }), 0) << c.name;
    EXPECT_EQ(ScreenText(1, 1, static_cast<int>(std::string(c.message).size()) + 1),
              std::string(c.message) + " ")
        << c.name;
    EXPECT_EQ(ScreenText(1, 2, 29), "Press any key to end program.") << c.name;
  }
  backend = &UseHeadless();
  EXPECT_EQ(Stops([] { LoadMainMenu(); }), 0);
  EXPECT_EQ(ScreenText(1, 1, 22), "*** File not found ***");
}

// A read that fails in the middle of the file: the sub-menu stops at once
// with the run time's stop; the main menu goes on and reads no entry.
TEST_F(MenuFile, ReadFailureInASubMenuIsTheRunTimeStop) {
  MainMenuTable[1].ProgramName = "C:\\PROC\\SELF\\MEM";  // reading it fails with EIO
  CurrentEntry = 1;
  int code = -1;
  try {
    LoadSubMenu();
  } catch (const ProgramEnded& e) {
    code = e.code;
  }
  EXPECT_EQ(code, 100);
  EXPECT_EQ(ScreenText(1, 1, 18), "Runtime error 100 ");
  IOChecks = false;  // the program would have ended here
  (void)IOResult();

  ASSERT_EQ(symlink("/proc/self/mem", (root + "/MENU.ZEB").c_str()), 0);
  backend = &UseHeadless();
  LoadMainMenu();
  EXPECT_EQ(EntryCount, 0);
  EXPECT_EQ(IOResult(), 0) << "the code was passed over by the check";
}

}  // namespace
