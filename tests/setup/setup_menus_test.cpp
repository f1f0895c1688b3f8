// The setup program's menus on the headless console: the colour names, the
// main menu's entries, the colour menus and what each entry stores, and the
// value entry with its range check.
#include <gtest/gtest.h>

#include <string>

#include "common/keymouse.h"
#include "common/screen.h"
#include "common/wincursor.h"
#include "platform/scancodes.h"
#include "platform/video.h"
#include "setup/picklist.h"
#include "setup/setupmenus.h"
#include "setup/zebsetup.h"
#include "support/headless.h"

namespace {

// Code of the marker character that the list draws in the cell just left of the highlighted
// entry's text, so marker checks look one column before the entry: column 28 for text that starts
// at 29.
constexpr uint8_t kMarker = 16;
// A screen attribute holds the background in its high four bits and the text colour in its low
// four, so 0x0F is colour 15 on colour 0.
constexpr uint8_t kWhiteOnBlack = 0x0F;

// The text of a screen row without its trailing blanks.
std::string RowText(int row) {
  // Leading blanks stay, so the expected strings below must spell out the indent. For a row of
  // blanks find_last_not_of returns npos, and npos + 1 wraps to 0, so erase empties the string;
  // that is what lets a test compare an unused row with "".
  std::string r = ScreenRow(row);
  r.erase(r.find_last_not_of(' ') + 1);
  return r;
}

// CurrentSetup is global and keeps whatever the last test or loop pass stored, so tests that read
// it call this first. Field i of kSetupFields takes text i of kSetupDefaults, which means the two
// arrays must keep the same order and length.
void UseDefaults() {
  CurrentSetup = SetupSettings{};
  CurrentSetup.HomeDrive = "C";
  CurrentSetup.HomeDir = "\\TOOLS\\MENU";
  for (int i = 0; i < kSettingsFieldCount; ++i) CurrentSetup.*kSetupFields[i] = kSetupDefaults[i];
}

// Gives its tests a reset platform, an initialised screen and the default settings. The loops
// below install a fresh console for each case, so backend has to be assigned again from
// UseHeadless before more keys are queued.
class SetupScreens : public ::testing::Test {
 protected:
  void SetUp() override {
    backend = &ResetPlatform();
    InitScreen();
    InitWinTTT();
    KeyMouseProgram = KeyMouseUser::Setup;
    InitKeyMouse();
    UseDefaults();
  }
  HeadlessBackend* backend = nullptr;
};

// Text that does not start as a number counts as 0, so "" and "x7" both come out as Black. A
// leading blank is accepted, as " 9" shows, and a number outside 0 to 15 is still named, as
// "Color" followed by the number.
TEST(ColorName, NamesAndNumbersOutsideThem) {
  const struct {
    const char* field;
    const char* name;
  } cases[] = {
      {"00", "Black"},       {"01", "Blue"},         {"07", "Light gray"}, {"08", "Dark gray"},
      {"13", "Light magenta"}, {"15", "White"},      {"4", "Red"},         {" 9", "Light blue"},
      {"", "Black"},         {"x7", "Black"},        {"16", "Color 16"},   {"23", "Color 23"},
      {"-1", "Color -1"},    {"99", "Color 99"},
  };
  for (const auto& c : cases) EXPECT_EQ(ColorName(c.field), c.name) << "field \"" << c.field << "\"";
}

TEST(SetupMainMenuEntries, WithTheStandardSettings) {
  UseDefaults();
  PickMenu m;
  FillMainMenu(m);
  const char* expected[] = {"Background color (Blue)",
                            "Text color (Yellow)",
                            "Text on bar color (Yellow)",
                            "Bar color (Red)",
                            "DOS background color (Black)",
                            "DOS text color (White)",
                            "ZEB mouse horizontal sensitivity (50)",
                            "ZEB mouse vertical sensitivity (50)",
                            "ZEB mouse threshold speed (50)",
                            "Program mouse horizontal sensitivity (50)",
                            "Program mouse vertical sensitivity (50)",
                            "Program mouse threshod speed (50)",
                            "ZEB mouse right/left button delay in ms (150)",
                            "Quit without saving setup",
                            "Save setup and quit"};
  ASSERT_EQ(m.Count, 15);
  // Items is filled from index 1, while the expected array starts at 0.
  for (int k = 1; k <= 15; ++k) EXPECT_EQ(m.Items[k], expected[k - 1]) << "entry " << k;
  EXPECT_EQ(m.Title, "Setup Main Menu");
  EXPECT_EQ(m.Subtitle, "");
  EXPECT_EQ(m.Columns, 1);
  EXPECT_EQ(m.Numbering, NumberingLetters);
  EXPECT_EQ(m.Left, 0);
  EXPECT_EQ(m.Top, 2);
  EXPECT_EQ(m.FrameStyle, 5);
  EXPECT_EQ(m.Margin, 3);
  // With 0 here Esc does not leave the menu; it moves the highlight to the last entry, which the
  // Esc case of MainMenuEntriesChangeTheirField relies on.
  EXPECT_EQ(m.EscapeAllowed, 0);
  // The highlighted and the normal entries share white on black, so the marker character is what
  // tells them apart on the screen.
  for (uint8_t c : {m.HighlightFg, m.NormalFg, m.FrameFg}) EXPECT_EQ(c, 15);
  for (uint8_t c : {m.HighlightBg, m.NormalBg}) EXPECT_EQ(c, 0);
}

// Numbers are shown by value and not as stored: "007" appears as 7, and "x1", which does not
// convert, appears as 0. By the same conversion an empty colour is named Black.
TEST(SetupMainMenuEntries, NumbersWithoutLeadingZerosAndOddFields) {
  UseDefaults();
  CurrentSetup.ZebMouseHorizontal = "007";
  CurrentSetup.ZebButtonDelay = "999";
  CurrentSetup.ProgramMouseVertical = "x1";  // a hand-edited file
  CurrentSetup.BarColor = "23";
  CurrentSetup.TextColor = "";
  PickMenu m;
  FillMainMenu(m);
  EXPECT_EQ(m.Items[7], "ZEB mouse horizontal sensitivity (7)");
  EXPECT_EQ(m.Items[13], "ZEB mouse right/left button delay in ms (999)");
  EXPECT_EQ(m.Items[11], "Program mouse vertical sensitivity (0)");
  EXPECT_EQ(m.Items[4], "Bar color (Color 23)");
  EXPECT_EQ(m.Items[2], "Text color (Black)");
}

// The colours come first, 8 or 16 of them, then the default line and the current setting line,
// giving 10 or 18 entries. The second call reuses the same record, so it also checks that a refill
// replaces the earlier count and texts.
TEST(ColorMenu, EntriesOfTheTwoMenus) {
  PickMenu m;
  FillColorMenu(m, "04", "06", false, "Bar");
  EXPECT_EQ(m.Title, "Select a Color Menu");
  EXPECT_EQ(m.Subtitle, "Bar");
  ASSERT_EQ(m.Count, 10);
  EXPECT_EQ(m.Items[1], "Black");
  EXPECT_EQ(m.Items[8], "Light gray");
  EXPECT_EQ(m.Items[9], "Default (Red)");
  EXPECT_EQ(m.Items[10], "Current setting (Brown)");
  FillColorMenu(m, "14", "23", true, "Text");
  ASSERT_EQ(m.Count, 18);
  EXPECT_EQ(m.Items[9], "Dark gray");
  EXPECT_EQ(m.Items[16], "White");
  EXPECT_EQ(m.Items[17], "Default (Yellow)");
  EXPECT_EQ(m.Items[18], "Current setting (Color 23)");
}

// A choice below count - 1 stores its number less one in two digits, so 16 of 18 gives "15".
// Choice count - 1 stores the default, and choice count stores the field's own colour, rewritten
// as two digits: "5" becomes "05" and "x", which reads as 0, becomes "00".
TEST(ColorMenu, WhatEachChoiceStores) {
  const struct {
    int choice, count;
    const char* def;
    const char* field;
    const char* stored;
  } cases[] = {
      {1, 10, "04", "06", "00"},   // Black
      {8, 10, "04", "06", "07"},   // Light gray
      {9, 10, "04", "06", "04"},   // the default line
      {10, 10, "04", "06", "06"},  // the current setting line keeps the colour
      {16, 18, "14", "11", "15"},  // White
      {9, 18, "14", "11", "08"},   // Dark gray
      {17, 18, "14", "11", "14"},  // the default line
      {18, 18, "14", "11", "11"},
      {10, 10, "01", "5", "05"},   // a one-character field comes back with two digits
      // Colours outside the menu's, from a hand-edited file: the current
      // setting keeps them, also those next to the default line's number.
      {10, 10, "01", "08", "08"},
      {18, 18, "14", "16", "16"},
      {18, 18, "14", "23", "23"},
      {10, 10, "01", "x", "00"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(ColorOfChoice(c.choice, c.count, c.def, c.field), c.stored)
        << "entry " << c.choice << " of " << c.count << ", field " << c.field;
  }
}

// The bar starts on "Current setting"; a letter stores its colour at once.
TEST_F(SetupScreens, ChooseColorStartsOnTheCurrentSettingAndStoresTheLetter) {
  const struct {
    const char* keys;
    bool all16;
    const char* stored;
  } cases[] = {
      {"I", false, "04"}, {"a", false, "00"}, {"J", false, "06"}, {"\r", false, "06"},
      {"Q", true, "14"},  {"P", true, "15"},  {"R", true, "06"},  {"x\x1b\r", true, "06"},
  };
  for (const auto& c : cases) {
    backend = &UseHeadless();
    InitKeyMouse();
    backend->AddKeys(c.keys);
    std::string field = "06";
    ChooseColor(c.all16 ? "14" : "04", field, c.all16, c.all16 ? "Text" : "Bar");
    EXPECT_EQ(field, c.stored) << "keys " << c.keys;
  }
  // The ten-entry menu with the bar on its last entry, row 16.
  backend = &UseHeadless();
  InitKeyMouse();
  backend->AddKeys("\r");
  std::string field = "04";
  ChooseColor("04", field, false, "Bar");
  // The ten entries occupy rows 7 to 16, so the last one, where the bar opens, is on row 16.
  EXPECT_EQ(ScreenChar(28, 16), kMarker);
  EXPECT_EQ(ScreenText(29, 16, 23), "J Current setting (Red)");
  EXPECT_EQ(RowText(3).find("Select a Color Menu") != std::string::npos, true);
  EXPECT_EQ(RowText(4).find("Bar") != std::string::npos, true);
  EXPECT_EQ(ScreenAttr(29, 16), kWhiteOnBlack);
}

// Both ends of the range belong to it. A leading blank is accepted but a trailing one is not, and
// text that is no number is refused.
TEST(ValueRange, NumbersFromLowToHigh) {
  const struct {
    const char* value;
    int16_t low, high;
    bool in;
  } cases[] = {
      {"1", 1, 100, true},    {"100", 1, 100, true}, {"050", 1, 100, true}, {"0", 1, 100, false},
      {"101", 1, 100, false}, {"", 1, 100, false},   {"abc", 1, 100, false}, {"-5", 1, 100, false},
      {"999", 1, 999, true},  {"500", 1, 999, true}, {" 50", 1, 100, true},  {"5 ", 1, 100, false},
  };
  for (const auto& c : cases)
    EXPECT_EQ(ValueInRange(c.value, c.low, c.high), c.in) << "\"" << c.value << "\" in " << c.low << "-" << c.high;
}

// One run of EnterValue: the field's text before it, the upper limit, the keys typed and the text
// expected afterwards. The lower limit is 1 throughout.
struct EntryCase {
  const char* name;
  const char* field;
  int16_t high;
  std::string keys;
  const char* stored;
};

TEST_F(SetupScreens, EnterValueStoresThreeDigits) {
  // The field opens without leading zeros, so "050" shows as 50 and two backspaces clear it, while
  // "150" needs three. After a refusal the refused text is still in the field: 101 takes three
  // more backspaces before 99 can be typed. In a full field a further digit replaces the last one,
  // so 9876 ends as 986.
  const std::string bs2 = "\b\b";
  const EntryCase cases[] = {
      {"100 accepted", "050", 100, bs2 + "100\r", "100"},
      {"7 stored as 007", "050", 100, bs2 + "7\r", "007"},
      {"0 refused, then 5", "050", 100, bs2 + "0\r\b5\r", "005"},
      {"101 refused, then 99", "050", 100, bs2 + "101\r\b\b\b99\r", "099"},
      {"Esc keeps the value", "050", 100, "12\x1b", "050"},
      {"Enter on the value unchanged", "050", 100, "\r", "050"},
      {"999 for the delay", "150", 999, "\b\b\b999\r", "999"},
      {"500 for the delay", "150", 999, "\b\b\b500\r", "500"},
      {"no fourth digit", "150", 999, "\b\b\b9876\r", "986"},
      {"not a number opens as 0", "ab", 100, "\b42\r", "042"},
  };
  for (const EntryCase& c : cases) {
    backend = &UseHeadless();
    backend->AddKeys(c.keys);
    std::string field = c.field;
    EnterValue("050", field, 1, c.high, "ZEB mouse horizontal mickey sensitivity #");
    EXPECT_EQ(field, c.stored) << c.name;
    // This holds for the Esc case too: both ways out of the entry must switch the cursor off.
    EXPECT_FALSE(HardwareCursor.Visible()) << c.name << ": the cursor is off again";
  }
}

// A refused entry: the message on row 1, the same screen again with the
// refused text in the field, and "Current is:" still the value held before.
TEST_F(SetupScreens, EnterValueRefusesAndShowsTheScreenAgain) {
  backend->AddKeys("\b\b0\r");
  std::string field = "050";
  // The refused 0 uses up the queued keys, so the next request for input throws. The exception
  // leaves the screen and the cursor as they were in the middle of the entry, which is what the
  // checks below look at.
  EXPECT_THROW(EnterValue("050", field, 1, 100, "ZEB mouse horizontal mickey sensitivity #"),
               HeadlessInputExhausted);
  // The indents centre the text: they equal (79 - length) / 2, rounded down. This message has 33
  // characters and gets 23 blanks; "Current is: 50" has 14 and gets 32.
  EXPECT_EQ(RowText(1), std::string(23, ' ') + "*** Value not in proper range ***");
  EXPECT_EQ(RowText(2), std::string(13, ' ') + "Enter the ZEB mouse horizontal mickey sensitivity #:");
  EXPECT_EQ(RowText(3), std::string(32, ' ') + "Default is: 50");
  EXPECT_EQ(RowText(4), std::string(32, ' ') + "Current is: 50");
  EXPECT_EQ(RowText(5), std::string(21, ' ') + "Range of possible values are: 1 - 100");
  // The field is three cells wide, and its unused cells are drawn as underscores.
  EXPECT_EQ(ScreenText(39, 7, 3), "0__");
  EXPECT_EQ(ScreenAttr(39, 7), kWhiteOnBlack);
  EXPECT_EQ(ScreenAttr(24, 1), kWhiteOnBlack);
  // The caller's string is still untouched, since a refused value is not stored.
  EXPECT_EQ(field, "050");
  EXPECT_TRUE(HardwareCursor.Visible()) << "the cursor is on while a value is typed";
  // HardwareCursor counts from 0 and the Screen functions from 1, so x 39 and y 6 mean column 40
  // of row 7, the cell after the 0.
  EXPECT_EQ(HardwareCursor.x, 39) << "after the 0";
  EXPECT_EQ(HardwareCursor.y, 6);
}

// The range check applies to the value the field opens with, before a key is typed. "x" reads as
// 0, below the low end of 1, so the message is there at once; "150" opens without it.
TEST_F(SetupScreens, EnterValueOpensWithTheMessageForAFieldOutOfRange) {
  std::string field = "x";
  EXPECT_THROW(EnterValue("150", field, 1, 999, "ZEB mouse right/left button delay in ms"),
               HeadlessInputExhausted);
  EXPECT_EQ(RowText(1), std::string(23, ' ') + "*** Value not in proper range ***");
  EXPECT_EQ(RowText(3), std::string(32, ' ') + "Default is: 150");
  EXPECT_EQ(RowText(4), std::string(33, ' ') + "Current is: 0");
  EXPECT_EQ(RowText(5), std::string(21, ' ') + "Range of possible values are: 1 - 999");
  EXPECT_EQ(ScreenText(39, 7, 3), "0__");
  // In range: row 1 stays empty.
  backend = &UseHeadless();
  field = "150";
  EXPECT_THROW(EnterValue("150", field, 1, 999, "ZEB mouse right/left button delay in ms"),
               HeadlessInputExhausted);
  EXPECT_EQ(RowText(1), "");
  EXPECT_EQ(ScreenText(39, 7, 3), "150");
}

// Each main menu entry carries out its own action on its own field.
TEST_F(SetupScreens, MainMenuEntriesChangeTheirField) {
  const struct {
    std::string keys;
    int16_t selection;
    // A pointer to member, so that one loop can read the changed field and also recognise it among
    // kSetupFields when it checks that the others kept their defaults.
    std::string SetupSettings::*field;
    const char* stored;
    const char* prompt;  // row 2 of the value entry, or "" for a colour
  } cases[] = {
      {"AC", 1, &SetupSettings::BackgroundColor, "02", ""},
      {"Bp", 2, &SetupSettings::TextColor, "15", ""},
      {"CA", 3, &SetupSettings::TextOnBarColor, "00", ""},
      {"DI", 4, &SetupSettings::BarColor, "04", ""},
      {"EB", 5, &SetupSettings::DosBackgroundColor, "01", ""},
      {"FO", 6, &SetupSettings::DosTextColor, "14", ""},
      {"G\b\b1\r", 7, &SetupSettings::ZebMouseHorizontal, "001", "Enter the ZEB mouse horizontal mickey sensitivity #:"},
      {"H\b\b2\r", 8, &SetupSettings::ZebMouseVertical, "002", "Enter the ZEB mouse vertical mickey sensitivity #:"},
      {"I\b\b3\r", 9, &SetupSettings::ZebMouseThreshold, "003", "Enter the ZEB mouse threshod speed in mickeys / second:"},
      {"J\b\b4\r", 10, &SetupSettings::ProgramMouseHorizontal, "004", "Enter the Program mouse horizontal mickey sensitivity #:"},
      {"K\b\b5\r", 11, &SetupSettings::ProgramMouseVertical, "005", "Enter the Program mouse vertical mickey sensitivity #:"},
      {"L\b\b6\r", 12, &SetupSettings::ProgramMouseThreshold, "006", "Enter the Program mouse threshod speed in mickeys / second:"},
      {"M\b\b\b999\r", 13, &SetupSettings::ZebButtonDelay, "999", "Enter the ZEB mouse right/left button delay in ms:"},
  };
  for (const auto& c : cases) {
    backend = &UseHeadless();
    InitKeyMouse();
    UseDefaults();
    backend->AddKeys(c.keys);
    int16_t selection = 1;
    SetupMainMenu(selection);
    EXPECT_EQ(selection, c.selection) << c.keys;
    EXPECT_EQ(CurrentSetup.*c.field, c.stored) << c.keys;
    // The value screen is still displayed when SetupMainMenu returns, so its prompt can be read
    // from row 2 afterwards.
    if (*c.prompt) {
      EXPECT_NE(RowText(2).find(c.prompt), std::string::npos) << RowText(2);
    }
    // Only that field changed.
    for (int i = 0; i < kSettingsFieldCount; ++i) {
      if (kSetupFields[i] != c.field) {
        EXPECT_EQ(CurrentSetup.*kSetupFields[i], kSetupDefaults[i]) << c.keys;
      }
    }
  }
  // The two ends change nothing; Esc goes to the last entry.
  for (const char* keys : {"N", "O", "\x1b\r"}) {
    backend = &UseHeadless();
    InitKeyMouse();
    UseDefaults();
    backend->AddKeys(keys);
    int16_t selection = 3;
    SetupMainMenu(selection);
    // The keys become a std::string because == on two char pointers would compare addresses and
    // not text.
    EXPECT_EQ(selection, std::string(keys) == "N" ? 14 : 15) << keys;
    for (int i = 0; i < kSettingsFieldCount; ++i) EXPECT_EQ(CurrentSetup.*kSetupFields[i], kSetupDefaults[i]);
  }
}

// The main menu comes back with the highlight where the selection says.
TEST_F(SetupScreens, MainMenuStartsOnTheSelection) {
  // The first Enter takes entry 4, the bar colour, and the second answers the colour menu that it
  // opens.
  backend->AddKeys("\r");
  backend->AddKeys("\r");  // Current setting in the colour menu
  int16_t selection = 4;
  SetupMainMenu(selection);
  EXPECT_EQ(selection, 4);
  backend = &UseHeadless();
  InitKeyMouse();
  int16_t again = 9;
  // No keys are queued, so the menu is drawn and then throws on its first read, leaving it on the
  // screen for inspection.
  EXPECT_THROW(SetupMainMenu(again), HeadlessInputExhausted);
  // Entry 1 is on row 6, so entry 9 is on row 14. The marker must be there and not beside entry 1.
  EXPECT_EQ(ScreenChar(16, 14), kMarker);
  EXPECT_EQ(ScreenText(17, 14, 31), "I ZEB mouse threshold speed (50");
  EXPECT_EQ(ScreenChar(16, 6), ' ');
}

}  // namespace
