// The setup program's own reading and writing of its files, in a home of
// its own mapped as drive D:: the opening text, LoadSetup on whole, short
// and odd settings files, and SaveSetup on launch batch files of every
// length, with the exact bytes of both files.
#include <gtest/gtest.h>
#include <strings.h>
#include <sys/stat.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "common/batchhead.h"
#include "common/keymouse.h"
#include "platform/crt.h"
#include "platform/dos.h"
#include "platform/program.h"
#include "platform/scancodes.h"
#include "setup/zebsetup.h"
#include "support/home_fixture.h"

namespace fs = std::filesystem;

namespace {

// The second line of a settings file holding the standard values, 34 characters: the drive letter,
// six fields of two characters (01 14 14 04 00 15) and seven of three (050 six times, then 150).
constexpr char kDefaultLine[] = "D011414040015050050050050050050150";

using zebtest::CrLf;

// Trailing blanks are cut so rows compare as plain text. On a blank row find_last_not_of gives
// npos, and npos + 1 wraps to 0, so the whole row is erased and "" comes back.
std::string RowText(int row) {
  std::string r = ScreenRow(row);
  r.erase(r.find_last_not_of(' ') + 1);
  return r;
}

// The home is drive D:'s directory \TOOLS\MENU.
class SetupFiles : public zebtest::HomeFixture {
 protected:
  SetupFiles() : HomeFixture(zebtest::kHomeIsDriveD) {}
  void SetUp() override {
    HomeFixture::SetUp();
    home = root + "/tools/menu";
    fs::create_directories(home);
    // The drive must be current before ChangeDir, whose path names no drive. LoadSetup later takes
    // both from here, which is why the tests expect D and \TOOLS\MENU.
    ASSERT_TRUE(SetCurrentDrive(3));
    ASSERT_EQ(ChangeDir("\\TOOLS\\MENU"), 0);
    KeyMouseProgram = KeyMouseUser::Setup;
    InitKeyMouse();
    // CurrentSetup is a global shared with the code under test, so values left by an earlier test
    // are wiped here.
    CurrentSetup = SetupSettings{};
  }
  // A file of the home, found in any case of its name.
  std::string Path(const std::string& name) {
    // The tests write ZEBSetup.set while the program may create ZEBSETUP.SET. On a host that tells
    // case apart, a plain path would miss the file.
    for (const auto& e : fs::directory_iterator(home)) {
      std::string n = e.path().filename();
      if (strcasecmp(n.c_str(), name.c_str()) == 0) return e.path();
    }
    return home + "/" + name;
  }
  std::string Get(const std::string& name) { return zebtest::ReadFile(Path(name)); }
  // Writes under exactly the spelling given, while Get goes through Path and takes a name in any
  // case.
  void Put(const std::string& name, const std::string& bytes) { zebtest::WriteFile(home + "/" + name, bytes); }
  std::vector<std::string> Names() {
    std::vector<std::string> v;
    for (const auto& e : fs::directory_iterator(home)) v.push_back(e.path().filename());
    // Directory order is unspecified, so the names are sorted to let a test compare the whole
    // list.
    std::sort(v.begin(), v.end());
    return v;
  }
  // Runs f, which is to end the program; returns the exit code.
  template <typename F>
  int Ends(F f) {
    // Only ProgramEnded is caught. Anything else, such as HeadlessInputExhausted when f waits for
    // a key that was not scripted, passes through and fails the test.
    try {
      f();
    } catch (const ProgramEnded& e) {
      return e.code;
    }
    // Returning normally is a failure in itself. The -1 also differs from the 0 that callers
    // expect.
    ADD_FAILURE() << "the program did not end";
    return -1;
  }
  std::string home;
};

// One key of the opening text: a typed character, or an extended key, which
// arrives as a 0 and then its scan code, each read as a character.
struct IntroKey {
  bool extended;
  uint8_t code;
};
IntroKey Typed(char c) { return {false, static_cast<uint8_t>(c)}; }
IntroKey Extended(ScanCode scan) { return {true, scan}; }

struct IntroCase {
  const char* what;
  std::vector<IntroKey> keys;
  bool quits;  // Q: the program ends with 0; C: ShowIntro returns
};

// Each case scripts its keys first and then runs ShowIntro, which takes them in order until one is
// C or Q in either case. The second half gives no keys at all, to catch the text while it is still
// on the screen.
TEST_F(SetupFiles, IntroTextAndItsAnswers) {
  const std::vector<IntroCase> cases = {
      {"other characters pass, then c", {Typed('x'), Typed('\x1b'), Typed(' '), Typed('1'), Typed('c')}, false},
      {"C", {Typed('C')}, false},
      {"q", {Typed('v'), Typed('q')}, true},
      {"Q", {Typed('Q')}, true},
      {"F9: scan code 43h is C", {Extended(ScanFn(9))}, false},
      {"PgDn: scan code 51h is Q", {Extended(ScanPgDn)}, true},
      {"Ctrl+F6: scan code 63h is c", {Extended(ScanCtrlFn(6))}, false},
      {"Alt+F10: scan code 71h is q", {Extended(ScanAltF10)}, true},
      {"F1 (3Bh) and Up (48h) answer nothing", {Extended(ScanF1), Extended(ScanUp), Typed('q')}, true},
  };
  for (const IntroCase& c : cases) {
    backend = &UseHeadless();
    for (const IntroKey& k : c.keys) {
      if (k.extended) {
        backend->AddExtended(k.code);
      } else {
        backend->AddKeys(std::string(1, static_cast<char>(k.code)));
      }
    }
    // The cursor starts off, so finding it visible after a quit proves that the quit path itself
    // turned it on.
    CursorOff();
    if (c.quits) {
      // Q ends the program at once with the cursor on.
      EXPECT_EQ(Ends([] { ShowIntro(); }), 0) << c.what;
      EXPECT_TRUE(HardwareCursor.Visible()) << c.what;
    } else {
      ShowIntro();
    }
    // The text went, the screen is clear; nothing was read or written.
    EXPECT_EQ(RowText(1), "") << c.what;
    // Rows 1 and 8 both carry text while the question stands (the title and the first line of the
    // long paragraph), so blanks there show that the screen was cleared.
    EXPECT_EQ(RowText(8), "") << c.what;
    EXPECT_TRUE(Names().empty()) << c.what;
    // A key taken as an answer too early would leave later steps unread. In the first case x, Esc,
    // blank and 1 must all be passed over before c is reached.
    EXPECT_EQ(backend->next_step, backend->script.size()) << c.what << ": every key was read";
  }

  // The text as it stands before the answer.
  backend = &UseHeadless();
  // With no key scripted, the read for the answer throws before the text is cleared, which leaves
  // the finished screen to be checked.
  EXPECT_THROW(ShowIntro(), HeadlessInputExhausted);
  const char* expected[] = {
      "ZEBSetup",
      "Zebrant - Version 2.2",
      "Written by the Zebrant developers",
      "Built with C++20 and CMake",
      "Copyright (C) 2026 The Zebrant developers",
      "All rights reserved.",
      "",
      "This program sets up Zebrant Version 2.2.  If you",
      "have a previous version of ZEB, delete all the old files with",
      "the exception of files with the extension of ZEB.  Whether or",
      "not you are upgrading, copy ZEB Version 2.2 files to the path",
      "and drive of your choice before running this setup.  You must",
      "be in this path when running this setup.  If you wish to quit",
      "press Q right now.  If you wish to continue, press C.  Reload",
      "this program if you press Q and want to setup ZEB version 2.2",
      "at another time.  The setup program must be loaded before you",
      "run any other ZEB program.  You must set up MENU.ZEB and .ZEB",
      "before running L.BAT.  Use ZEBINFO.EXE to create/modify these",
      "files.  Each file must have 1 or more topics.  It's OK to run",
      "ZEBSETUP.EXE any time that you want to change the setup if in",
      "the path that contains your ZEB files.",
      "",
      "",
  };
  // Rows count from 1 and the array from 0. The bound 23 is the number of entries in expected, so
  // a line added there needs the bound changed too.
  for (int row = 1; row <= 23; ++row) EXPECT_EQ(RowText(row), expected[row - 1]) << "row " << row;
  EXPECT_EQ(WhereY(), 23);
}

struct LoadCase {
  const char* name;
  std::string file;
  std::vector<std::string> fields;  // the thirteen value texts
};

TEST_F(SetupFiles, LoadSetupTakesTheTextsAndTheCurrentDirectory) {
  const std::vector<std::string> all = {"01", "14", "14", "04", "00", "15", "050",
                                        "050", "050", "050", "050", "050", "150"};
  // The directory and drive letter stored in these files (\ELSEWHERE, C, Z) must be ignored in
  // favour of the current ones. Fields are cut by column alone: in "ending inside a field" the
  // text after 15 is 0500500, giving 050, 050 and a lone 0, and the remaining fields are empty. An
  // empty file still counts as present, so it gives empty fields and not the defaults.
  const LoadCase cases[] = {
      {"written by the setup elsewhere", "\\ELSEWHERE\r\nC011414040015050050050050050050150\r\n", all},
      {"other values", "\\X\r\nZ070907030112001100050099007042999\r\n",
       {"07", "09", "07", "03", "01", "12", "001", "100", "050", "099", "007", "042", "999"}},
      {"drive and colours only", "\\X\r\nC011414040015\r\n",
       {"01", "14", "14", "04", "00", "15", "", "", "", "", "", "", ""}},
      {"ending inside a field", "\\X\r\nC0114140400150500500\r\n",
       {"01", "14", "14", "04", "00", "15", "050", "050", "0", "", "", "", ""}},
      {"odd texts kept as they are", "\\X\r\nC 1x41423001 7 50abc-10+2 999 99\r\n",
       {" 1", "x4", "14", "23", "00", "1 ", "7 5", "0ab", "c-1", "0+2", " 99", "9 9", "9"}},
      {"longer than 34", "\\X\r\nC011414040015050050050050050050150EXTRA\r\n", all},
      {"Linux line ends, no line end at the end", "\\X\nC011414040015050050050050050050150", all},
      {"one line only", "\\X\r\n", {"", "", "", "", "", "", "", "", "", "", "", "", ""}},
      {"empty", "", {"", "", "", "", "", "", "", "", "", "", "", "", ""}},
  };
  for (const LoadCase& c : cases) {
    Put("ZEBSetup.set", c.file);
    // A marker text: loading from an existing settings file must not save, so it has to be
    // unchanged afterwards.
    Put("L.BAT", "untouched\r\n");
    // Without this reset, a field that LoadSetup failed to set could pass with the value of the
    // case before.
    CurrentSetup = SetupSettings{};
    LoadSetup();
    EXPECT_EQ(CurrentSetup.HomeDrive, "D") << c.name;
    EXPECT_EQ(CurrentSetup.HomeDir, "\\TOOLS\\MENU") << c.name;
    // kSetupFields holds pointers to members in the order of the file's columns, so index i picks
    // the same field here, in c.fields and in kSetupDefaults.
    for (int i = 0; i < kSettingsFieldCount; ++i)
      EXPECT_EQ(CurrentSetup.*kSetupFields[i], c.fields[static_cast<size_t>(i)]) << c.name << ", field " << i + 1;
    EXPECT_EQ(Get("ZEBSetup.set"), c.file) << c.name << ": nothing written";
    EXPECT_EQ(Get("L.BAT"), "untouched\r\n") << c.name;
  }
}

// No settings file: the standard values, written at once with the batch
// file pointed at the home.
TEST_F(SetupFiles, LoadSetupWithoutAFileSavesTheDefaults) {
  std::string head;
  BatchHeadText("C", "\\", head);
  Put("L.BAT", head + "REM after the head\r\n");
  LoadSetup();
  for (int i = 0; i < kSettingsFieldCount; ++i) EXPECT_EQ(CurrentSetup.*kSetupFields[i], kSetupDefaults[i]);
  EXPECT_EQ(Get("ZEBSetup.set"), CrLf({"\\TOOLS\\MENU", kDefaultLine}));
  std::string expected;
  BatchHeadText("D", "\\TOOLS\\MENU", expected);
  EXPECT_EQ(Get("L.BAT"), expected + "REM after the head\r\n");
}

// The whole path of a deep home, longer than fifty characters, is kept.
TEST_F(SetupFiles, LongHomePathIsKeptWhole) {
  // 65 characters: 11 for \TOOLS\MENU and six more parts of a backslash and eight letters or
  // digits each.
  const std::string dos = "\\TOOLS\\MENU\\ABCDEFGH\\IJKLMNOP\\QRSTUVWX\\YZ012345\\6789ABCD\\EFGHIJKL";
  std::string host = home;
  for (const char* part : {"ABCDEFGH", "IJKLMNOP", "QRSTUVWX", "YZ012345", "6789ABCD", "EFGHIJKL"})
    host += std::string("/") + part;
  fs::create_directories(host);
  ASSERT_EQ(ChangeDir(dos), 0);
  // Put and Get work in home only, so files in this deeper directory are written and read by their
  // full host paths.
  zebtest::WriteFile(host + "/L.BAT", "Echo off\r\n:Start\r\nCls\r\nC:\r\ncd \\\r\n");
  LoadSetup();
  // Guards the point of the test: a shorter path would pass without proving anything about the
  // length.
  ASSERT_GT(dos.size(), 50u);
  EXPECT_EQ(CurrentSetup.HomeDir, dos);
  EXPECT_EQ(zebtest::ReadFile(host + "/ZEBSETUP.SET"), CrLf({dos, kDefaultLine}));
  EXPECT_EQ(zebtest::ReadFile(host + "/L.BAT"), CrLf({"Echo off", ":Start", "Cls", "D:", "cd " + dos}));
}

// The root of a drive: a single backslash.
TEST_F(SetupFiles, RootOfTheDrive) {
  ASSERT_EQ(ChangeDir("\\"), 0);
  zebtest::WriteFile(root + "/L.BAT", "Echo off\r\n:Start\r\nCls\r\nC:\r\ncd \\OLD\r\nZEBPICK\r\n");
  LoadSetup();
  EXPECT_EQ(CurrentSetup.HomeDir, "\\");
  EXPECT_EQ(zebtest::ReadFile(root + "/ZEBSETUP.SET"), CrLf({"\\", kDefaultLine}));
  EXPECT_EQ(zebtest::ReadFile(root + "/L.BAT"), CrLf({"Echo off", ":Start", "Cls", "D:", "cd \\", "ZEBPICK"}));
}

struct BatchCase {
  const char* name;
  std::string old_file;
  std::vector<std::string> expected;
};

std::vector<std::string> Lines(int n, size_t long_line = 0) {
  std::vector<std::string> v;
  for (int i = 1; i <= n; ++i) v.push_back("REM line " + std::to_string(i));
  if (long_line) v[long_line - 1] = std::string(300, 'L');
  return v;
}

TEST_F(SetupFiles, SaveSetupReplacesLinesFourAndFiveOnly) {
  const std::string drive = "D:", cd = "cd \\TOOLS\\MENU";
  std::vector<std::string> forty_five = Lines(45);
  forty_five[3] = drive;
  forty_five[4] = cd;
  std::vector<std::string> long_cut = Lines(9, 8);
  long_cut[3] = drive;
  long_cut[4] = cd;
  long_cut[7] = std::string(255, 'L');
  const BatchCase cases[] = {
      // Missing lines among 1 to 3 come from the launcher's head.
      {"empty", "", {"Echo off", ":Start", "Cls", drive, cd}},
      {"2 lines", CrLf(Lines(2)), {"REM line 1", "REM line 2", "Cls", drive, cd}},
      {"3 lines", CrLf(Lines(3)), {"REM line 1", "REM line 2", "REM line 3", drive, cd}},
      {"4 lines", CrLf(Lines(4)), {"REM line 1", "REM line 2", "REM line 3", drive, cd}},
      {"5 lines", CrLf(Lines(5)), {"REM line 1", "REM line 2", "REM line 3", drive, cd}},
      {"7 lines", CrLf(Lines(7)), {"REM line 1", "REM line 2", "REM line 3", drive, cd, "REM line 6", "REM line 7"}},
      {"45 lines", CrLf(Lines(45)), forty_five},
      {"a line of 300", CrLf(Lines(9, 8)), long_cut},
      {"Linux line ends", "REM line 1\nREM line 2\nREM line 3\nX:\ncd \\\nREM line 6",
       {"REM line 1", "REM line 2", "REM line 3", drive, cd, "REM line 6"}},
      {"blank lines kept", "\r\n\r\n\r\n\r\n\r\n\r\nZEBPICK\r\n", {"", "", "", drive, cd, "", "ZEBPICK"}},
  };
  for (const BatchCase& c : cases) {
    Put("L.BAT", c.old_file);
    LoadSetup();  // no settings file the first time: saves at once
    for (int i = 0; i < kSettingsFieldCount; ++i) CurrentSetup.*kSetupFields[i] = kSetupDefaults[i];
    // One value other than the standard 04, so the expected line (...1414 02 00...) shows that the
    // current settings are written and not the defaults.
    CurrentSetup.BarColor = "02";
    // The LoadSetup above may already have rewritten the batch file, so the old text is put back
    // for SaveSetup to work on.
    Put("L.BAT", c.old_file);
    SaveSetup();
    EXPECT_EQ(Get("L.BAT"), CrLf(c.expected)) << c.name;
    EXPECT_EQ(Get("ZEBSetup.set"), CrLf({"\\TOOLS\\MENU", "D011414020015050050050050050050150"})) << c.name;
    // Saving again gives the same files.
    SaveSetup();
    EXPECT_EQ(Get("L.BAT"), CrLf(c.expected)) << c.name << ", saved twice";
    EXPECT_EQ(Names(), (std::vector<std::string>{"L.BAT", "ZEBSETUP.SET"})) << c.name << ": no file left over";
  }
}

// Fields that a short line 2 left short are written in their widths, so the
// file keeps its columns and reads back as the same numbers.
TEST_F(SetupFiles, ShortFieldsAreWrittenInTheirWidths) {
  Put("ZEBSetup.set", "\\X\r\nC0114140400150500500\r\n");
  // SaveSetup needs a batch file to change; without one it ends the program with "File not found".
  Put("L.BAT", CrLf(Lines(5)));
  LoadSetup();
  SaveSetup();
  // The lone 0 of the ninth field becomes 000, and so do the four empty fields after it.
  EXPECT_EQ(Get("ZEBSetup.set"), CrLf({"\\TOOLS\\MENU", "D011414040015050050000000000000000"}));
  Put("ZEBSetup.set", "\\X\r\nC 1x41423001 7 50abc-10+2 999 99\r\n");
  LoadSetup();
  SaveSetup();
  // Only the last field is short, so 9 becomes 009. Texts of full width, such as " 1", "x4" and
  // "c-1", go back unchanged even though they are not plain numbers.
  EXPECT_EQ(Get("ZEBSetup.set"), CrLf({"\\TOOLS\\MENU", "D 1x41423001 7 50abc-10+2 999 9009"}));
}

TEST_F(SetupFiles, SaveSetupFailures) {
  const std::string old_settings = CrLf({"\\OLD", "C011414040015050050050050050050150"});
  struct Case {
    const char* name;
    const char* message;
  };
  for (const Case& c : {Case{"missing L.BAT", "*** File not found ***"},
                        Case{"read-only L.BAT", "*** Access denied ***"},
                        Case{"read-only settings file", "*** Access denied ***"}}) {
    SCOPED_TRACE(c.name);
    // All cases share one home, so it is emptied first, with write permission given back to files
    // an earlier case made read-only. Names returns its own list, so removing files does not
    // disturb the loop.
    for (const std::string& n : Names()) {
      fs::permissions(home + "/" + n, fs::perms::owner_all, fs::perm_options::add);
      fs::remove(home + "/" + n);
    }
    // A std::string, so that the comparisons below compare text and not pointers.
    const std::string name = c.name;
    Put("ZEBSetup.set", old_settings);
    if (name != "missing L.BAT") Put("L.BAT", CrLf(Lines(7)));
    // The mode is changed only after Put, which has to write the file first.
    if (name == "read-only L.BAT") chmod(Path("L.BAT").c_str(), 0444);
    if (name == "read-only settings file") chmod(Path("ZEBSetup.set").c_str(), 0444);
    backend = &UseHeadless();
    // Answers "Press any key to end program."; without it the wait would run out of input instead
    // of ending with 0.
    backend->AddKeys("x");
    LoadSetup();
    CurrentSetup.TextColor = "09";
    EXPECT_EQ(Ends([] { SaveSetup(); }), 0);
    EXPECT_EQ(RowText(1), c.message);
    EXPECT_EQ(RowText(2), "Press any key to end program.");
    if (name == "read-only settings file") {
      EXPECT_EQ(Get("ZEBSetup.set"), old_settings);
    } else {
      // The settings file was written before the batch file was read.
      EXPECT_EQ(Get("ZEBSetup.set"), CrLf({"\\TOOLS\\MENU", "D010914040015050050050050050050150"}));
    }
    if (name != "missing L.BAT") {
      // Holds in both read-only cases: when the settings file cannot be written, the batch file is
      // not changed either.
      EXPECT_EQ(Get("L.BAT"), CrLf(Lines(7))) << "the old batch file stays whole";
    }
    for (const std::string& n : Names()) EXPECT_NE(n[0], '.') << "temporary file left: " << n;
  }
}

}  // namespace
