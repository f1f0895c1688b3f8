// The settings file reader on files in a temporary directory, and the text
// to number conversion it uses for every field.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "support/home_fixture.h"
#include "common/screen.h"
#include "common/settings.h"
#include "common/strings.h"
#include "common/wincursor.h"
#include "support/headless.h"
#include "platform/crt.h"
#include "platform/dos.h"
#include "platform/program.h"
#include "platform/scancodes.h"
#include "platform/textfile.h"

namespace fs = std::filesystem;

namespace {

// The text of a screen row without its trailing blanks.
std::string RowText(int row) {
  std::string r = ScreenRow(row);
  // On a blank row find_last_not_of gives npos, and npos + 1 wraps to 0, so the whole string is
  // erased and the result is empty.
  r.erase(r.find_last_not_of(' ') + 1);
  return r;
}

struct NumberCase {
  const char* text;
  int16_t expected;
};

TEST(TextToNumber, ReadsSignsDigitsAndHexAndRejectsEverythingElse) {
  // Blanks are skipped in front only; a blank behind or a tab makes the result 0. A sign must
  // stand directly before the digits or the '$'. Decimal text outside the 16-bit range gives 0, as
  // 32768 does, but hex digits fill the 16 bits as a pattern, so $FFFF reads as -1. A result of 0
  // thus does not tell a bad text from a real zero.
  const NumberCase cases[] = {
      {"", 0},       {"0", 0},         {"7", 7},        {" 7", 7},       {"  42", 42},
      {"7 ", 0},     {"x7", 0},        {"+5", 5},       {"-5", -5},      {"-", 0},
      {"+", 0},      {"   ", 0},       {"$1F", 31},     {"$ff", 255},    {"-$10", -16},
      {"$", 0},      {"$G", 0},        {"1F", 0},       {"050", 50},     {"150", 150},
      {"32767", 32767}, {"-32768", -32768}, {"32768", 0}, {"99999", 0},  {"$FFFF", -1},
      {"1 2", 0},    {"- 5", 0},       {"\t7", 0},      {"07", 7},       {"+-1", 0},
  };
  for (const NumberCase& c : cases) {
    EXPECT_EQ(TextToNumber(c.text), c.expected) << "text \"" << c.text << "\"";
  }
}

TEST(UpperCaseText, OnlyLettersAToZChange) {
  // The '{' is the character right after 'z', so it would show a range that reaches one too far.
  EXPECT_EQ(UpperCaseText("menu.zeb Ab1 {z}"), "MENU.ZEB AB1 {Z}");
  EXPECT_EQ(UpperCaseText("\x84\x94\xE1"), "\x84\x94\xE1");  // CP437 letters above 127 stay
  EXPECT_EQ(UpperCaseText(""), "");
}

TEST(NumberToText, DigitsWithMinusForNegatives) {
  EXPECT_EQ(NumberToText(0), "0");
  EXPECT_EQ(NumberToText(150), "150");
  EXPECT_EQ(NumberToText(-7), "-7");
  EXPECT_EQ(NumberToText(2147483647), "2147483647");
  // The lowest value is written as a subtraction because 2147483648 does not fit an int as a
  // literal.
  EXPECT_EQ(NumberToText(-2147483647 - 1), "-2147483648");
}

class SettingsFile : public zebtest::HomeFixture {
 protected:
  // The name is spelled as the reader looks for it, and each call replaces the previous case's
  // file.
  void Put(const std::string& content) { zebtest::WriteFile(root + "/ZEBSetup.set", content); }
};

struct LineCase {
  const char* name;
  std::string file;
  const char* home_dir;
  const char* home_drive;
  int16_t values[13];  // the thirteen numeric fields in column order
};

// The parameter is a reference to an array of exactly 13, so a table of another size does not
// compile. The order of the list below must stay that of the columns in line two, since a failure
// reports only the field's position, counted from 1.
void ExpectValues(const Settings& s, const int16_t (&v)[13], const char* name) {
  const int16_t got[13] = {s.BackgroundColor,        s.TextColor,
                           s.TextOnBarColor,         s.BarColor,
                           s.DosBackgroundColor,     s.DosTextColor,
                           s.ZebMouseHorizontal,     s.ZebMouseVertical,
                           s.ZebMouseThreshold,      s.ProgramMouseHorizontal,
                           s.ProgramMouseVertical,   s.ProgramMouseThreshold,
                           s.ZebButtonDelay};
  for (int i = 0; i < 13; ++i) EXPECT_EQ(got[i], v[i]) << name << ", field " << i + 1;
}

TEST_F(SettingsFile, ReadsTheFieldsOfLineTwoInTheirColumns) {
  // Line two holds the drive letter, six colours of two characters, six mouse values of three and
  // the delay of three: 1 + 12 + 18 + 3 = 34. A short line leaves the missing fields 0, and a
  // field cut short is read from what is there, "15" as 15. In the x7 case the delay is "15 " and
  // reads 0 for its trailing blank. The literal after \x1A is split because the hex escape would
  // otherwise swallow the C and the digits.
  const LineCase cases[] = {
      {"defaults", "\\TOOLS\\MENU\r\nC011414040015050050050050050050150\r\n", "\\TOOLS\\MENU", "C",
       {1, 14, 14, 4, 0, 15, 50, 50, 50, 50, 50, 50, 150}},
      {"root directory, LF line ends", "\\\nD071502030112001002003004005006999\n", "\\", "D",
       {7, 15, 2, 3, 1, 12, 1, 2, 3, 4, 5, 6, 999}},
      {"13 characters: drive and colours only", "\\ZEB\r\nC011414040015\r\n", "\\ZEB", "C",
       {1, 14, 14, 4, 0, 15, 0, 0, 0, 0, 0, 0, 0}},
      {"line ends inside the delay", "\\ZEB\r\nC01141404001505005005005005005015\r\n", "\\ZEB", "C",
       {1, 14, 14, 4, 0, 15, 50, 50, 50, 50, 50, 50, 15}},
      {"a blank then 7 reads 7", "\\A\r\nC 71414040015050050050050050050150\r\n", "\\A", "C",
       {7, 14, 14, 4, 0, 15, 50, 50, 50, 50, 50, 50, 150}},
      {"7 then a blank reads 0", "\\A\r\nC7 1414040015050050050050050050150\r\n", "\\A", "C",
       {0, 14, 14, 4, 0, 15, 50, 50, 50, 50, 50, 50, 150}},
      {"x7 reads 0", "\\A\r\nC01x71404001505005005005005005015 \r\n", "\\A", "C",
       {1, 0, 14, 4, 0, 15, 50, 50, 50, 50, 50, 50, 0}},
      {"empty file", "", "", "", {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}},
      {"one line", "\\ONLY\r\n", "\\ONLY", "", {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}},
      {"a Ctrl-Z ends the data", "\\Z\r\n\x1A" "C011414040015050050050050050050150\r\n", "\\Z", "",
       {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}},
      {"home directory in UTF-8", "\\Caf\xC3\xA9\\M\xC3\xBC\r\nC011414040015050050050050050050150\r\n",
       "\\Caf\x82\\M\x81", "C", {1, 14, 14, 4, 0, 15, 50, 50, 50, 50, 50, 50, 150}},
      {"home directory in code page 437", "\\Caf\x82\\M\x81\r\nC011414040015050050050050050050150\r\n",
       "\\Caf\x82\\M\x81", "C", {1, 14, 14, 4, 0, 15, 50, 50, 50, 50, 50, 50, 150}},
      {"out of range kept as it is", "\\A\r\nC991414040015050050050050050050-99\r\n", "\\A", "C",
       {99, 14, 14, 4, 0, 15, 50, 50, 50, 50, 50, 50, -99}},
  };
  for (const LineCase& c : cases) {
    Put(c.file);
    Settings s;
    // Leftovers from an earlier read: the reader must overwrite or clear them even when the file
    // is empty or has only one line.
    s.HomeDir = "stale";
    s.HomeDrive = "Q";
    s.ZebButtonDelay = 1234;
    ReadSettings(SettingsReader::Launcher, s);
    EXPECT_EQ(s.HomeDir, c.home_dir) << c.name;
    EXPECT_EQ(s.HomeDrive, c.home_drive) << c.name;
    ExpectValues(s, c.values, c.name);
    // Reading past the end of a short file must not leave an error pending for the program's next
    // file operation.
    EXPECT_EQ(IOResult(), 0) << c.name;
    EXPECT_EQ(ScreenRow(1), std::string(80, ' ')) << c.name << ": nothing shown";
  }
}

// The missing file: the launcher resets the screen (text mode 3 from another
// mode), the editor clears the screen; both show the two lines, take one key
// and end with exit code 0.
struct MissingCase {
  SettingsReader reader;
  uint8_t video_mode;
  bool window;  // the caller's window of rows 5 to 20
};

TEST_F(SettingsFile, MissingFileStopsAfterOneKey) {
  const MissingCase cases[] = {
      {SettingsReader::Launcher, 3, false},
      {SettingsReader::Launcher, 1, false},  // 40x25: switched to mode 3 first
      {SettingsReader::Editor, 3, false},
      {SettingsReader::Editor, 3, true},
  };
  for (const MissingCase& c : cases) {
    HeadlessConfig cfg;
    cfg.video_mode = c.video_mode;
    HeadlessBackend& b = UseHeadless(cfg);
    // Something on the screen in another colour, to see what is cleared.
    TextAttr = 0x1E;
    // Four characters on each row are enough to tell a cleared row from an untouched one.
    for (int row = 1; row <= 25; ++row) {
      GotoXY(1, row);
      Write("XXXX");
    }
    // The window is set only after the fill, because GotoXY counts from the window's corner and
    // rows 1 to 25 would no longer mean the whole screen.
    if (c.window) Window(1, 5, 80, 20);
    InitScreen();
    InitWinTTT();
    // The cursor is hidden beforehand so that finding it visible later can only come from
    // ReadSettings.
    CursorOff();
    b.AddExtended(ScanF1);  // F1, an extended key, ends it too
    Settings s;
    // If ReadSettings returned normally, the code would stay -1, so the check for 0 also proves
    // that the program was ended.
    int code = -1;
    try {
      ReadSettings(c.reader, s);
    } catch (const ProgramEnded& e) {
      code = e.code;
    }
    EXPECT_EQ(code, 0);
    // The messages start in the window's first row, which is screen row 5 when the caller has a
    // window.
    int top = c.window ? 5 : 1;
    if (c.window) {
      // The message has 48 characters; the four blanks after it are part of the comparison.
      EXPECT_EQ(ScreenText(1, top, 52), "*** Run ZEBSetup before running this program ***    ");
      EXPECT_EQ(ScreenText(1, top + 1, 33), "Press any key to end program.    ");
    } else {
      EXPECT_EQ(RowText(top), "*** Run ZEBSetup before running this program ***");
      EXPECT_EQ(RowText(top + 1), "Press any key to end program.");
      EXPECT_EQ(RowText(top + 2), "");
    }
    EXPECT_EQ(b.next_step, 1u) << "exactly one key taken";
    if (c.video_mode == 3) {
      EXPECT_EQ(ScreenAttr(1, top), 0x1E) << "cleared in the caller's colours";
    } else {
      EXPECT_EQ(ScreenAttr(1, top), 0x07) << "text mode 3 restores 07h";
    }
    // The launcher's reset switches the cursor on; the editor's clear does not.
    EXPECT_EQ(HardwareCursor.Visible(), c.reader == SettingsReader::Launcher || c.video_mode != 3);
    if (c.window) {
      // Rows 4 and 21 are the direct neighbours of the window's rows 5 to 20.
      EXPECT_EQ(ScreenText(1, 4, 4), "XXXX") << "outside the window untouched";
      EXPECT_EQ(ScreenText(1, 21, 4), "XXXX");
    }
    // Colour and window are shared by the whole program, so they are put back before the next case
    // and the tests that follow.
    NormVideo();
    Window(1, 1, 80, 25);
  }
}

TEST_F(SettingsFile, FileInAnotherDirectoryCountsAsMissing) {
  fs::create_directory(root + "/SUB");
  Put("\\A\r\nC011414040015050050050050050050150\r\n");
  // The file stays one level up, in the home directory: the reader looks only in the current
  // directory and does not search the parent.
  ASSERT_EQ(chdir((root + "/SUB").c_str()), 0);
  ResetDosState();
  // One key answers the prompt of the missing-file message, after which the program ends by
  // throwing ProgramEnded.
  backend->AddKeys("x");
  Settings s;
  EXPECT_THROW(ReadSettings(SettingsReader::Editor, s), ProgramEnded);
  EXPECT_EQ(RowText(1), "*** Run ZEBSetup before running this program ***");
}

}  // namespace
