// ZEBInfo's file choice on the headless console: the new-file name rules,
// the existence test, the dialogue's messages and the created file's full
// path, the browser's options, and an empty browser result taken like Esc.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>

#include "common/keymouse.h"
#include "editor/zebinfo.h"
#include "platform/console.h"
#include "platform/crt.h"
#include "platform/textfile.h"
#include "support/headless.h"
#include "support/home_fixture.h"

namespace fs = std::filesystem;

namespace {

TEST(NewMenuFileName, Rules) {
  struct Case {
    const char* name;
    NewNameVerdict want;
  } cases[] = {
      {"MENU.ZEB", NewNameVerdict::Good},
      {"12345678.ZEB", NewNameVerdict::Good},
      {"MENU.ZEBX", NewNameVerdict::Good},  // only four characters of the extension count
      {"A.B.ZEB", NewNameVerdict::Bad},  // a second dot
      {"X.ZEB.ZEB", NewNameVerdict::Bad},
      {"MENU.ZEB.", NewNameVerdict::Bad},
      {"MENU.TXT", NewNameVerdict::WrongExtension},
      {"MENU", NewNameVerdict::WrongExtension},
      {"MENU.", NewNameVerdict::WrongExtension},
      {"MENU.ZE", NewNameVerdict::WrongExtension},
      {".ZEB", NewNameVerdict::Bad},
      {"", NewNameVerdict::Bad},
      {"A B.ZEB", NewNameVerdict::Bad},
      {"A:X.ZEB", NewNameVerdict::Bad},
      {"\\X.ZEB", NewNameVerdict::Bad},
  };
  for (const auto& c : cases) EXPECT_EQ(CheckNewMenuFileName(c.name), c.want) << c.name;
  for (char bad : std::string(" \"/\\:|<>+=;,?*")) {
    std::string name = std::string("A") + bad + "B.ZEB";
    EXPECT_EQ(CheckNewMenuFileName(name), NewNameVerdict::Bad) << name;
  }
  for (char fine : std::string("-_!#$%&'()@^`{}~")) {
    std::string name = std::string("A") + fine + "B.ZEB";
    EXPECT_EQ(CheckNewMenuFileName(name), NewNameVerdict::Good) << name;
  }
}

TEST(EditorOptions, FilledFromTheSettings) {
  Settings s;
  s.BackgroundColor = 1;
  s.TextColor = 14;
  s.TextOnBarColor = 15;
  s.BarColor = 4;
  BrowserOptions o;
  FillBrowserOptions(s, o);
  const uint8_t want[] = {7, 10, 5, 7, 1, 1, 0x3F, 4, 14, 1, 14, 14, 15, 4, 1};
  const uint8_t got[] = {o.ListLeft, o.ListTop, o.NameColumns, o.NameRows, o.ShowInfoLine,
                         o.SkipParentEntry, o.SearchAttributes, o.ListFrameStyle, o.ListFrameColor,
                         o.ListBackColor, o.FileNameColor, o.DirNameColor, o.BarTextColor,
                         o.BarBackColor, o.AllowEscape};
  for (size_t i = 0; i < sizeof want; ++i) EXPECT_EQ(got[i], want[i]) << "field " << i;
}

// A headless console that runs a step of the test just before it hands
// over a given step of the script.
class HookedBackend : public HeadlessBackend {
 public:
  size_t hook_step = 0;
  std::function<void()> hook;
  // The step at hook_step is typed only once the program waits for it (as
  // a person answers a question once it shows): a look at what has come
  // in meanwhile, as the field's drop of mouse events makes, finds nothing.
  std::vector<InputEvent> Pump(int timeout_ms) override {
    if (hook && next_step == hook_step) {
      if (timeout_ms == 0) return {};
      hook();
      hook = nullptr;
    }
    return HeadlessBackend::Pump(timeout_ms);
  }
};

class FileChoice : public zebtest::HomeFixture {
 protected:
  FileChoice() : HomeFixture(zebtest::kHomeIsDriveD) {}
  void SetUp() override {
    HomeFixture::SetUp();
    KeyMouseProgram = KeyMouseUser::Editor;
    InitKeyMouse();
    InitDirBrowser();
    ZebInfo = {};
    ZebInfo.EditorSettings.BackgroundColor = 1;
    ZebInfo.EditorSettings.TextColor = 14;
    ZebInfo.EditorSettings.TextOnBarColor = 15;
    ZebInfo.EditorSettings.BarColor = 4;
    FillBrowserOptions(ZebInfo.EditorSettings, ZebInfo.EditorBrowserOptions);
    TextBackground(1);
    TextColor(14);
    ClrScr();
  }
  int Bells() {
    int n = 0;
    for (const ToneRecord& t : backend->tones)
      if (t.hz != 0 && t.hz != 220) ++n;
    return n;
  }
};

TEST_F(FileChoice, FileExistsOpensAndClosesWithoutLeavingAnError) {
  zebtest::WriteFile(root + "/THERE.ZEB", "x");
  zebtest::WriteFile(root + "/LOCKED.ZEB", "x");
  chmod((root + "/LOCKED.ZEB").c_str(), 0444);
  EXPECT_TRUE(FileExists("THERE.ZEB"));
  EXPECT_TRUE(FileExists("there.zeb"));
  EXPECT_FALSE(FileExists("MISSING.ZEB"));
  EXPECT_EQ(IOResult(), 0);
  EXPECT_FALSE(FileExists("LOCKED.ZEB")) << "a read-only file does not open for writing";
  EXPECT_EQ(IOResult(), 0);
}

// The dialogue: each refusal rings the bell and says why in row 25; the
// accepted name is created empty under its full path in capitals.
TEST_F(FileChoice, DialogueRefusesThenCreatesUnderTheFullPath) {
  fs::create_directory(root + "/MENUS");
  ASSERT_EQ(ChangeDir("MENUS"), 0);
  backend->AddKeys("menu.txt\r");
  backend->AddStep({});  // look at the message here
  backend->AddKeys(std::string(8, '\b') + "a b.zeb\r");
  backend->AddKeys(std::string(7, '\b') + "menu.zeb\r");
  ASSERT_TRUE(AskNewMenuFile());
  EXPECT_EQ(ZebInfo.MenuFileName, "D:\\MENUS\\MENU.ZEB");
  EXPECT_TRUE(fs::exists(root + "/MENUS/MENU.ZEB"));
  EXPECT_EQ(zebtest::ReadFile(root + "/MENUS/MENU.ZEB"), "");
  EXPECT_EQ(Bells(), 2);
  EXPECT_EQ(ScreenRow(1), std::string(80, ' ')) << "the screen is cleared on acceptance";
}

TEST_F(FileChoice, DialogueMessagesInRowTwentyFive) {
  struct Case {
    const char* typed;
    const char* message;
  } cases[] = {
      {"menu.txt\r", "The extension must be .ZEB."},
      {"menu\r", "The extension must be .ZEB."},
      {".zeb\r", "Bad file name"},
      {"\r", "Bad file name"},
      {"a:x.zeb\r", "Bad file name"},
  };
  for (const auto& c : cases) {
    ClrScr();
    backend = &UseHeadless();
    backend->AddKeys(c.typed);
    EXPECT_THROW(AskNewMenuFile(), HeadlessInputExhausted) << c.typed;
    const std::string msg = c.message;
    const int col = 40 - static_cast<int>(msg.size()) / 2;
    EXPECT_EQ(ScreenText(col, 25, static_cast<int>(msg.size())), msg) << c.typed;
    EXPECT_EQ(ScreenText(23, 21, 34), "Enter the file you wish to create:") << "asked again";
    EXPECT_EQ(ScreenAttr(col, 25), 0x1E);
  }
}

TEST_F(FileChoice, OverwriteQuestionTakesYOrNInEitherCase) {
  for (const char* answers : {"xY", "y", "qN", "n"}) {
    zebtest::WriteFile(root + "/OLD.ZEB", "OLD\r\n");
    backend = &UseHeadless();
    backend->AddKeys("old.zeb\r");
    backend->AddExtended(0x15);  // Alt+Y: no answer
    backend->AddKeys(answers);
    bool yes = answers[std::string(answers).size() - 1] == 'Y' || answers[std::string(answers).size() - 1] == 'y';
    EXPECT_EQ(AskNewMenuFile(), yes) << answers;
    EXPECT_EQ(zebtest::ReadFile(root + "/OLD.ZEB"), yes ? "" : "OLD\r\n") << answers;
    if (!yes) {
      for (int row : {21, 23, 25}) EXPECT_EQ(ScreenRow(row), std::string(80, ' ')) << answers << " row " << row;
    }
  }
}

// The directory that the browser left current goes away while the
// overwrite question is asked: the browser cannot list it again, and the
// dialogue comes back as after Esc.
TEST_F(FileChoice, AnEmptyBrowserResultLeadsToTheDialogue) {
  zebtest::WriteFile(root + "/A.ZEB", "");
  fs::create_directory(root + "/SUB.ZEB");
  zebtest::WriteFile(root + "/SUB.ZEB/X.ZEB", "");
  auto owned = std::make_unique<HookedBackend>();
  HookedBackend& b = *owned;
  SetBackend(std::move(owned));
  backend = &b;
  b.AddExtended(ScanRight);  // A.ZEB -> SUB.ZEB
  b.AddKeys("\r");           // into it
  b.AddKeys("\x1b");         // to the dialogue
  b.AddKeys("x.zeb\r");      // exists: the question
  // The field drops what the mouse did after its last key, which takes in
  // the next step; the question passes over this one, so that the directory
  // goes only once the question is asked.
  b.AddKeys("z");
  b.hook_step = b.script.size();
  b.hook = [&] { fs::remove_all(root + "/SUB.ZEB"); };
  b.AddKeys("n");
  EXPECT_THROW(ChooseMenuFile(), HeadlessInputExhausted);
  EXPECT_EQ(ScreenText(23, 21, 34), "Enter the file you wish to create:");
  EXPECT_EQ(ScreenText(34, 23, 12), "____________") << "a fresh dialogue";
}

TEST_F(FileChoice, NoMenuFilesShowTheFrameAndTheDialogue) {
  fs::create_directory(root + "/MENUS");
  ASSERT_EQ(ChangeDir("MENUS"), 0);
  backend->AddKeys("new.zeb\r");
  ChooseMenuFile();
  EXPECT_EQ(ZebInfo.MenuFileName, "D:\\MENUS\\NEW.ZEB");
  EXPECT_EQ(DosError, 18) << "the search ran out of files";

  ASSERT_EQ(ChangeDir("\\"), 0);
  fs::remove(root + "/MENUS/NEW.ZEB");
  UseHeadless();
  ClrScr();
  ASSERT_EQ(ChangeDir("MENUS"), 0);
  EXPECT_THROW(ChooseMenuFile(), HeadlessInputExhausted);
  EXPECT_EQ(ScreenText(8, 10, 24), "Directory D:\\MENUS\\*.ZEB");
  EXPECT_EQ(ScreenText(32, 14, 17), "No files found...");
  EXPECT_EQ(ScreenChar(7, 10), 0xD5);

  ASSERT_EQ(ChangeDir("\\"), 0);
  fs::remove_all(root + "/MENUS");
  UseHeadless();
  EXPECT_THROW(ChooseMenuFile(), HeadlessInputExhausted);
  EXPECT_EQ(ScreenText(8, 10, 18), "Directory D:\\*.ZEB") << "one backslash at a root";
}

// A long directory's text stops before the frame's top-right corner, as the
// browser's title does: 66 characters from column 8.
TEST_F(FileChoice, NoMenuFilesTextStopsBeforeTheCorner) {
  fs::create_directories(root + "/ABCDEFGH/ABCDEFGH/ABCDEFGH/ABCDEFGH/ABCDEFGH/ABCDEFGH/ABCDEFGH");
  ASSERT_EQ(ChangeDir("ABCDEFGH\\ABCDEFGH\\ABCDEFGH\\ABCDEFGH\\ABCDEFGH\\ABCDEFGH\\ABCDEFGH"), 0);
  UseHeadless();
  ClrScr();
  EXPECT_THROW(ChooseMenuFile(), HeadlessInputExhausted);
  const std::string want = "Directory D:\\ABCDEFGH\\ABCDEFGH\\ABCDEFGH\\ABCDEFGH\\ABCDEFGH\\ABCDEFGH";
  ASSERT_EQ(want.size(), 66u);
  EXPECT_EQ(ScreenText(8, 10, 66), want);
  EXPECT_EQ(ScreenChar(74, 10), 0xB8) << "the corner stays";
  ASSERT_EQ(ChangeDir("\\"), 0);
}

}  // namespace
