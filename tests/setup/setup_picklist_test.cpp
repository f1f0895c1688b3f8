// The setup program's pick list: the layout of the box and its entries for
// the setup menus and for other columns, hot keys and frames; what each key
// code does; and the list drawn and run on the headless console.
#include <gtest/gtest.h>

#include <memory>
#include <ostream>
#include <string>
#include <vector>

#include "common/keymouse.h"
#include "common/screen.h"
#include "support/headless.h"
#include "platform/mouse.h"
#include "platform/scancodes.h"
#include "platform/terminal_writer.h"
#include "platform/video.h"
#include "setup/picklist.h"

namespace {

constexpr char kMarker = 16;
constexpr uint8_t kHalfBlock = 223;
constexpr uint8_t kLine = 196;

PickMenu Menu(std::vector<std::string> items, uint8_t columns, uint8_t numbering, uint8_t style,
              uint8_t margin, uint8_t left = 0, uint8_t top = 0, std::string title = "",
              std::string subtitle = "") {
  PickMenu m;
  m.Title = title;
  m.Subtitle = subtitle;
  m.Count = static_cast<int16_t>(items.size());
  for (size_t i = 0; i < items.size(); ++i) m.Items[i + 1] = items[i];
  m.Columns = columns;
  m.Numbering = numbering;
  m.FrameStyle = style;
  m.Margin = margin;
  m.Left = left;
  m.Top = top;
  return m;
}

// The entries of the setup main menu with the standard settings.
std::vector<std::string> MainMenuItems() {
  return {"Background color (Blue)",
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
}

std::vector<std::string> ColorItems(bool all16) {
  std::vector<std::string> names = {"Black",         "Blue",       "Green",       "Cyan",
                                    "Red",           "Magenta",    "Brown",       "Light gray",
                                    "Dark gray",     "Light blue", "Light green", "Light cyan",
                                    "Light red",     "Light magenta", "Yellow",   "White"};
  if (!all16) names.resize(8);
  names.push_back(all16 ? "Default (Yellow)" : "Default (Red)");
  names.push_back(all16 ? "Current setting (Yellow)" : "Current setting (Red)");
  return names;
}

std::vector<std::string> Numbered(const std::string& stem, int n, size_t width = 0) {
  std::vector<std::string> v;
  for (int i = 1; i <= n; ++i) {
    std::string s = stem + std::to_string(i);
    if (width) s.resize(width, 'x');
    v.push_back(s);
  }
  return v;
}

// The setup menus' options: one column, letters, centred, top row 2,
// the heading frame, margin 3.
PickMenu SetupStyle(std::vector<std::string> items, std::string title, std::string subtitle = "") {
  return Menu(items, 1, NumberingLetters, 5, 3, 0, 2, title, subtitle);
}

struct Place {
  int k, column, row;
};

struct LayoutCase {
  const char* name;
  PickMenu menu;
  int item_width, header_rows, left, top, right, bottom, columns, count, numbering;
  std::vector<Place> places;
};

TEST(PickListLayout, BoxAndEntryPlaces) {
  const LayoutCase cases[] = {
      // The longest entry is the button delay with its letter: 47.
      {"setup main menu", SetupStyle(MainMenuItems(), "Setup Main Menu"), 47, 3, 12, 2, 67, 21, 1, 15,
       NumberingLetters, {{1, 17, 6}, {2, 17, 7}, {15, 17, 20}}},
      // 25 rows high: moved up to row 1, ending on row 24.
      {"colour menu of 18", SetupStyle(ColorItems(true), "Select a Color Menu", "Text"), 26, 4, 23, 1,
       57, 24, 1, 18, NumberingLetters, {{1, 28, 6}, {18, 28, 23}}},
      {"colour menu of 10", SetupStyle(ColorItems(false), "Select a Color Menu", "Bar"), 23, 4, 24, 2,
       55, 17, 1, 10, NumberingLetters, {{1, 29, 7}, {10, 29, 16}}},
      // Three columns of digits in a single frame, centred both ways.
      {"three columns, digits", Menu(Numbered("Item ", 8), 3, NumberingDigits, 1, 1), 8, 0, 24, 11, 55,
       15, 3, 8, NumberingDigits, {{1, 27, 12}, {3, 45, 12}, {5, 36, 13}, {8, 36, 14}}},
      // Digits with ten entries become function keys of four characters.
      {"ten entries, function keys", Menu(Numbered("a", 10, 3), 2, NumberingDigits, 0, 0, 5, 3), 7, 0,
       5, 3, 21, 7, 2, 10, NumberingFunctionKeys, {{1, 6, 3}, {2, 14, 3}, {10, 14, 7}}},
      // Digits with twelve entries become letters; a title in a double frame.
      {"twelve entries, letters", Menu(Numbered("", 12, 1), 4, NumberingDigits, 2, 2, 0, 0, "Title"), 3,
       2, 29, 9, 51, 16, 4, 12, NumberingLetters, {{1, 33, 12}, {6, 37, 13}, {12, 45, 14}}},
      // 27 entries: no hot keys; a frame with a shadow.
      {"27 entries, shadow", Menu(Numbered("E", 27, 3), 3, NumberingLetters, 6, 0), 3, 0, 32, 7, 47, 17,
       3, 27, NumberingNone, {{1, 34, 8}, {27, 42, 16}}},
      // Too wide for two columns even when cut by two: one column.
      {"one column left", Menu(Numbered("w", 4, 50), 2, NumberingNone, 1, 1), 50, 0, 12, 10, 67, 15, 1,
       4, NumberingNone, {{1, 15, 11}}},
      // Wider by up to two characters: the entries are cut.
      {"entries cut to fit", Menu(Numbered("c", 4, 39), 2, NumberingNone, 0, 0), 38, 0, 1, 12, 79, 13,
       2, 4, NumberingNone, {{1, 2, 12}, {2, 41, 12}, {4, 41, 13}}},
      // One entry longer than the screen: cut to the available width; a box
      // of 79 columns is kept on the screen.
      {"an entry longer than the screen", Menu({std::string(100, 'L')}, 1, NumberingNone, 5, 3), 71, 1,
       2, 11, 80, 14, 1, 1, NumberingNone, {{1, 7, 13}}},
      // 45 entries under a title: only those that fit in 25 rows.
      {"height above 25", Menu(Numbered("H", 45), 1, NumberingLetters, 1, 0, 0, 0, "T"), 3, 2, 37, 1,
       43, 25, 1, 20, NumberingNone, {{1, 39, 4}, {20, 39, 23}}},
      // A box that would run past column 80 or row 25 is moved back.
      {"left and top too far", Menu(Numbered("R", 10), 1, NumberingNone, 1, 0, 78, 20), 3, 0, 75, 14, 80,
       25, 1, 10, NumberingNone, {{1, 77, 15}, {10, 77, 24}}},
  };
  for (const LayoutCase& c : cases) {
    PickLayout l;
    LayoutPickList(c.menu, l);
    SCOPED_TRACE(c.name);
    EXPECT_EQ(l.ItemWidth, c.item_width);
    EXPECT_EQ(l.HeaderRows, c.header_rows);
    EXPECT_EQ(l.Left, c.left);
    EXPECT_EQ(l.Top, c.top);
    EXPECT_EQ(l.Right, c.right);
    EXPECT_EQ(l.Bottom, c.bottom);
    EXPECT_EQ(l.Menu.Columns, c.columns);
    EXPECT_EQ(l.Menu.Count, c.count);
    EXPECT_EQ(l.Menu.Numbering, c.numbering);
    for (const Place& p : c.places) {
      int column = 0, row = 0;
      PickItemPlace(l, p.k, column, row);
      EXPECT_EQ(column, p.column) << "entry " << p.k;
      EXPECT_EQ(row, p.row) << "entry " << p.k;
    }
    for (int k = 1; k <= l.Menu.Count; ++k)
      EXPECT_EQ(static_cast<int>(l.Menu.Items[k].size()), l.ItemWidth) << "entry " << k;
  }
}

TEST(PickListLayout, PrefixesOfEachNumbering) {
  struct Case {
    int count;
    uint8_t numbering;
    int k;
    const char* item;  // entry k as laid out, before padding
  };
  const Case cases[] = {
      {9, NumberingDigits, 1, "1 x"},        {9, NumberingDigits, 9, "9 x"},
      {10, NumberingDigits, 1, "F1  x"},     {10, NumberingDigits, 10, "F10 x"},
      {5, NumberingFunctionKeys, 5, "F5 x"}, {10, NumberingFunctionKeys, 9, "F9  x"},
      {12, NumberingDigits, 12, "L x"},      {12, NumberingFunctionKeys, 11, "K x"},
      {26, NumberingLetters, 26, "Z x"},     {27, NumberingLetters, 1, "x"},
      {4, 7, 1, "x"},                        {4, NumberingNone, 1, "x"},
  };
  for (const Case& c : cases) {
    std::vector<std::string> items(static_cast<size_t>(c.count), "x");
    items[static_cast<size_t>(c.k - 1)] = "x";
    PickLayout l;
    LayoutPickList(Menu(items, 1, c.numbering, 1, 0), l);
    std::string got = l.Menu.Items[c.k];
    while (!got.empty() && got.back() == ' ') got.pop_back();
    EXPECT_EQ(got, c.item) << c.count << " entries, numbering " << int(c.numbering) << ", entry " << c.k;
  }
}

TEST(PickListLayout, TheCallersRecordIsUnchanged) {
  PickMenu m = Menu(Numbered("Item ", 12), 0, NumberingDigits, 12, 3);
  const PickMenu before = m;
  PickLayout l;
  LayoutPickList(m, l);
  EXPECT_EQ(l.Menu.Columns, 1);
  EXPECT_EQ(l.Menu.FrameStyle, 0);
  EXPECT_EQ(l.Menu.Items[1].substr(0, 2), "A ");
  EXPECT_EQ(m.Columns, before.Columns);
  EXPECT_EQ(m.Numbering, before.Numbering);
  EXPECT_EQ(m.FrameStyle, before.FrameStyle);
  for (int k = 1; k <= 12; ++k) EXPECT_EQ(m.Items[k], before.Items[k]);
}

struct KeyCase {
  const char* name;
  int columns, count;
  uint8_t numbering, escape;
  int selection;
  KeyCode key;
  int next;
  PickOutcome outcome;
};

TEST(PickListKeys, WhatEachKeyDoes) {
  const PickOutcome stay = PickOutcome::Stay, chosen = PickOutcome::Chosen, escaped = PickOutcome::Escaped;
  const uint8_t L = NumberingLetters, N = NumberingNone, D = NumberingDigits, F = NumberingFunctionKeys;
  const KeyCase cases[] = {
      // One column of 15.
      {"Enter chooses", 1, 15, L, 0, 4, KeyEnter, 4, chosen},
      {"left button chooses", 1, 15, L, 0, 4, MouseLeftButton, 4, chosen},
      {"Esc goes to the last entry", 1, 15, L, 0, 4, KeyEsc, 15, stay},
      {"Esc again stays there", 1, 15, L, 0, 15, KeyEsc, 15, stay},
      {"right button goes to the last entry", 1, 15, L, 0, 2, MouseRightButton, 15, stay},
      {"Esc leaves when allowed", 1, 15, L, 1, 4, KeyEsc, 4, escaped},
      {"right button leaves when allowed", 1, 15, L, 1, 4, MouseRightButton, 4, escaped},
      {"Down", 1, 15, L, 0, 3, KeyDown, 4, stay},
      {"Down wraps", 1, 15, L, 0, 15, KeyDown, 1, stay},
      {"Up", 1, 15, L, 0, 5, KeyUp, 4, stay},
      {"Up wraps", 1, 15, L, 0, 1, KeyUp, 15, stay},
      {"Right", 1, 15, L, 0, 3, KeyRight, 4, stay},
      {"Right wraps", 1, 15, L, 0, 15, KeyRight, 1, stay},
      {"Space is Right", 1, 15, L, 0, 3, KeySpace, 4, stay},
      {"Left", 1, 15, L, 0, 3, KeyLeft, 2, stay},
      {"Left wraps", 1, 15, L, 0, 1, KeyLeft, 15, stay},
      {"Home", 1, 15, L, 0, 7, KeyHome, 1, stay},
      {"End", 1, 15, L, 0, 7, KeyEnd, 15, stay},
      {"pointer down", 1, 15, L, 0, 3, MouseDown, 4, stay},
      {"pointer down at the bottom", 1, 15, L, 0, 15, MouseDown, 15, stay},
      {"pointer up", 1, 15, L, 0, 3, MouseUp, 2, stay},
      {"pointer up at the top", 1, 15, L, 0, 1, MouseUp, 1, stay},
      {"pointer left in one column", 1, 15, L, 0, 5, MouseLeft, 5, stay},
      {"pointer right in one column", 1, 15, L, 0, 5, MouseRight, 5, stay},
      {"a letter chooses", 1, 15, L, 0, 1, 'C', 3, chosen},
      {"a small letter chooses", 1, 15, L, 0, 1, 'o', 15, chosen},
      {"a letter past the last entry", 1, 15, L, 0, 2, 'P', 2, stay},
      {"digits are no hot keys with letters", 1, 15, L, 0, 2, '3', 2, stay},
      {"F1 is no hot key with letters", 1, 15, L, 0, 2, KeyF1, 2, stay},
      {"letters are no hot keys without numbering", 1, 15, N, 0, 2, 'A', 2, stay},
      {"PgDn does nothing", 1, 15, L, 0, 2, KeyPgDn, 2, stay},
      // Three columns of 8: rows 1 2 3 / 4 5 6 / 7 8.
      {"Down in columns", 3, 8, N, 0, 2, KeyDown, 5, stay},
      {"Down from the bottom of column 1", 3, 8, N, 0, 7, KeyDown, 2, stay},
      {"Down from the bottom of column 2", 3, 8, N, 0, 8, KeyDown, 3, stay},
      {"Down from the last column to the first", 3, 8, N, 0, 6, KeyDown, 1, stay},
      {"Up in columns", 3, 8, N, 0, 5, KeyUp, 2, stay},
      {"Up from the top of column 1 to the last column", 3, 8, N, 0, 1, KeyUp, 6, stay},
      {"Up from the top of column 2", 3, 8, N, 0, 2, KeyUp, 7, stay},
      {"Up from the top of column 3", 3, 8, N, 0, 3, KeyUp, 8, stay},
      {"Up from the top of column 1 of 9", 3, 9, N, 0, 1, KeyUp, 9, stay},
      {"Right along a row", 3, 8, N, 0, 3, KeyRight, 4, stay},
      {"pointer right", 3, 8, N, 0, 1, MouseRight, 2, stay},
      {"pointer right in the last column", 3, 8, N, 0, 3, MouseRight, 3, stay},
      {"pointer right after the last entry", 3, 8, N, 0, 8, MouseRight, 8, stay},
      {"pointer left", 3, 8, N, 0, 5, MouseLeft, 4, stay},
      {"pointer left in the first column", 3, 8, N, 0, 4, MouseLeft, 4, stay},
      {"pointer down in columns", 3, 8, N, 0, 5, MouseDown, 8, stay},
      {"pointer down past the last entry", 3, 8, N, 0, 6, MouseDown, 6, stay},
      {"pointer up in columns", 3, 8, N, 0, 5, MouseUp, 2, stay},
      {"pointer up in the first row", 3, 8, N, 0, 2, MouseUp, 2, stay},
      // Fewer entries than columns: the wraps stay on an entry.
      {"Down in a short row", 3, 2, N, 0, 2, KeyDown, 1, stay},
      {"Up in a short row", 3, 2, N, 0, 1, KeyUp, 2, stay},
      // Function keys and digits.
      {"F10 of ten", 1, 10, D, 0, 1, KeyF10, 10, chosen},
      {"F1 of ten", 1, 10, D, 0, 5, KeyF1, 1, chosen},
      {"a digit with function keys", 1, 10, D, 0, 1, '5', 5, chosen},
      {"0 does nothing", 1, 10, D, 0, 1, '0', 1, stay},
      {"F6 of five", 1, 5, F, 0, 1, ExtendedKey(ScanFn(6)), 1, stay},
      {"F5 of five", 1, 5, F, 0, 1, ExtendedKey(ScanFn(5)), 5, chosen},
      {"6 of five", 1, 5, F, 0, 1, '6', 1, stay},
      {"a digit", 1, 9, D, 0, 1, '9', 9, chosen},
      {"no function keys with digits", 1, 9, D, 0, 1, KeyF1, 1, stay},
      {"no letters with digits", 1, 9, D, 0, 1, 'A', 1, stay},
  };
  for (const KeyCase& c : cases) {
    PickMenu m = Menu(Numbered("e", c.count), static_cast<uint8_t>(c.columns), c.numbering, 1, 0);
    m.EscapeAllowed = c.escape;
    PickLayout l;
    LayoutPickList(m, l);
    int next = -1;
    PickOutcome outcome = PickOutcome::Escaped;
    PickListKey(l, c.selection, c.key, next, outcome);
    EXPECT_EQ(next, c.next) << c.name;
    EXPECT_EQ(outcome, c.outcome) << c.name;
  }
}

// The colours of a drawing test, all different, so that a cell in the wrong
// colour shows.
constexpr uint8_t kHiFg = 14, kHiBg = 4, kFg = 11, kBg = 1, kFrameFg = 10;

PickMenu Coloured(PickMenu m) {
  m.HighlightFg = kHiFg;
  m.HighlightBg = kHiBg;
  m.NormalFg = kFg;
  m.NormalBg = kBg;
  m.FrameFg = kFrameFg;
  return m;
}

class PickListScreen : public ::testing::Test {
 protected:
  void SetUp() override {
    backend = &UseHeadless();
    MouseReset();
    InitScreen();
    KeyMouseProgram = KeyMouseUser::Setup;
    InitKeyMouse();
  }
  HeadlessBackend* backend = nullptr;
};

TEST_F(PickListScreen, MainMenuDrawing) {
  PickLayout l;
  LayoutPickList(Coloured(SetupStyle(MainMenuItems(), "Setup Main Menu")), l);
  DrawPickList(l, 2);
  // The half-block line on row 2, the title centred on row 3, the line under
  // it on row 4, all across columns 12 to 67.
  for (int col = 12; col <= 67; ++col) {
    EXPECT_EQ(ScreenChar(col, 2), kHalfBlock) << col;
    EXPECT_EQ(ScreenAttr(col, 2), MakeAttribute(kFrameFg, kBg)) << col;
    EXPECT_EQ(ScreenChar(col, 4), kLine) << col;
  }
  EXPECT_EQ(ScreenChar(11, 2), ' ');
  EXPECT_EQ(ScreenChar(68, 2), ' ');
  EXPECT_EQ(ScreenText(32, 3, 15), "Setup Main Menu");
  EXPECT_EQ(ScreenAttr(32, 3), MakeAttribute(kHiFg, kBg));
  EXPECT_EQ(ScreenText(12, 5, 56), std::string(56, ' '));
  EXPECT_EQ(ScreenAttr(12, 5), MakeAttribute(kFg, kBg));
  // Entries from column 17 on rows 6 to 20, the marker on the second.
  EXPECT_EQ(ScreenText(17, 6, 47), "A Background color (Blue)" + std::string(22, ' '));
  EXPECT_EQ(ScreenAttr(17, 6), MakeAttribute(kFg, kBg));
  EXPECT_EQ(ScreenChar(16, 6), ' ');
  EXPECT_EQ(ScreenText(17, 7, 21), "B Text color (Yellow)");
  EXPECT_EQ(ScreenAttr(17, 7), MakeAttribute(kHiFg, kHiBg));
  EXPECT_EQ(ScreenAttr(63, 7), MakeAttribute(kHiFg, kHiBg)) << "the bar is the whole entry width";
  EXPECT_EQ(ScreenAttr(64, 7), MakeAttribute(kFg, kBg));
  EXPECT_EQ(ScreenChar(16, 7), kMarker);
  EXPECT_EQ(ScreenAttr(16, 7), MakeAttribute(kFrameFg, kHiBg));
  EXPECT_EQ(ScreenText(17, 18, 47), "M ZEB mouse right/left button delay in ms (150)");
  EXPECT_EQ(ScreenText(17, 20, 21), "O Save setup and quit");
  EXPECT_EQ(ScreenText(12, 21, 56), std::string(56, ' '));
  // The shadow: column 11 of rows 3 to 22, columns 12 to 65 of row 22.
  for (int row = 3; row <= 22; ++row) EXPECT_EQ(ScreenAttr(11, row), MakeAttribute(kFg, 0)) << row;
  EXPECT_EQ(ScreenAttr(11, 2), 0x07) << "untouched";
  EXPECT_EQ(ScreenAttr(12, 22), MakeAttribute(kFg, 0));
  EXPECT_EQ(ScreenAttr(65, 22), MakeAttribute(kFg, 0));
  EXPECT_EQ(ScreenAttr(66, 22), 0x07) << "untouched";
  EXPECT_EQ(ScreenAttr(12, 23), 0x07) << "untouched";
}

TEST_F(PickListScreen, FramesOfEachStyle) {
  struct Case {
    uint8_t style;
    uint8_t top_left, horizontal, vertical;
    bool shadow;
  };
  const Case cases[] = {
      {1, 0xDA, 0xC4, 0xB3, false}, {2, 0xC9, 0xCD, 0xBA, false}, {3, 0xD6, 0xC4, 0xBA, false},
      {4, 0xD5, 0xCD, 0xB3, false}, {6, 0xDA, 0xC4, 0xB3, true},  {9, 0xD5, 0xCD, 0xB3, true},
  };
  for (const Case& c : cases) {
    UseHeadless();
    PickLayout l;
    LayoutPickList(Coloured(Menu(Numbered("Item ", 3), 1, NumberingNone, c.style, 1, 10, 5, "Head")), l);
    DrawPickList(l, 1);
    SCOPED_TRACE(int(c.style));
    EXPECT_EQ(ScreenChar(l.Left, l.Top), c.top_left);
    EXPECT_EQ(ScreenChar(l.Left + 1, l.Top), c.horizontal);
    EXPECT_EQ(ScreenChar(l.Left, l.Top + 1), c.vertical);
    EXPECT_EQ(ScreenChar(l.Right, l.Top + 2), c.vertical);
    EXPECT_EQ(ScreenAttr(l.Left, l.Top), MakeAttribute(kFrameFg, kBg));
    EXPECT_EQ(ScreenText(l.Left + 1, l.Top + 1, l.Right - l.Left - 1).find("Head") != std::string::npos,
              true);
    int column = 0, row = 0;
    PickItemPlace(l, 1, column, row);
    EXPECT_EQ(ScreenText(column, row, 6), "Item 1");
    EXPECT_EQ(ScreenChar(column - 1, row), kMarker);
    EXPECT_EQ(ScreenAttr(l.Left - 1, l.Top + 1), c.shadow ? MakeAttribute(kFg, 0) : 0x07);
  }
  // Style 0: no frame, the title on the top row, entries right under it.
  UseHeadless();
  PickLayout l;
  LayoutPickList(Coloured(Menu(Numbered("Item ", 3), 1, NumberingNone, 0, 0, 10, 5, "Head")), l);
  DrawPickList(l, 3);
  EXPECT_EQ(ScreenText(l.Left, 5, l.Right - l.Left + 1).find("Head") != std::string::npos, true);
  EXPECT_EQ(ScreenText(11, 7, 6), "Item 1");
  EXPECT_EQ(ScreenText(11, 9, 6), "Item 3");
  EXPECT_EQ(ScreenChar(10, 9), kMarker);
}

// Down twice and Enter: the highlight and the marker move entry by entry,
// and the third entry is chosen. The pointer threshold across is 2 now.
TEST_F(PickListScreen, KeysMoveTheBarAndEnterChooses) {
  PickMenu m = Coloured(SetupStyle(MainMenuItems(), "Setup Main Menu"));
  backend->AddExtended(ScanDown);
  backend->AddExtended(ScanDown);
  backend->AddKeys("\r");
  HorizontalThreshold = 1;
  int16_t selection = 1, result = -1;
  PickList(m, selection, result);
  EXPECT_EQ(selection, 3);
  EXPECT_EQ(result, 0);
  EXPECT_EQ(HorizontalThreshold, 2);
  EXPECT_EQ(VerticalThreshold, 1);
  EXPECT_EQ(ScreenChar(16, 8), kMarker);
  EXPECT_EQ(ScreenAttr(17, 8), MakeAttribute(kHiFg, kHiBg));
  for (int row : {6, 7}) {
    EXPECT_EQ(ScreenChar(16, row), ' ') << row;
    EXPECT_EQ(ScreenAttr(17, row), MakeAttribute(kFg, kBg)) << row;
  }
  // The caller's record stays as it was.
  EXPECT_EQ(m.Items[1], "Background color (Blue)");
}

// Without EscapeAllowed, Esc goes to the last entry, a second Esc stays, and
// Enter chooses it; with it, Esc leaves with the entry highlighted.
TEST_F(PickListScreen, EscWithAndWithoutEscapeAllowed) {
  PickMenu m = SetupStyle(MainMenuItems(), "Setup Main Menu");
  backend->AddKeys("\x1b\x1b\r");
  int16_t selection = 4, result = -1;
  PickList(m, selection, result);
  EXPECT_EQ(selection, 15);
  EXPECT_EQ(result, 0);

  m.EscapeAllowed = 1;
  backend->AddExtended(ScanUp);
  backend->AddKeys("\x1b");
  selection = 4;
  PickList(m, selection, result);
  EXPECT_EQ(selection, 3);
  EXPECT_EQ(result, 1);
}

// A letter chooses at once, whichever case; the highlight is on it then.
TEST_F(PickListScreen, HotKeyChoosesAtOnce) {
  backend->AddKeys("xd");
  int16_t selection = 1, result = -1;
  PickList(SetupStyle(ColorItems(false), "Select a Color Menu", "Bar"), selection, result);
  EXPECT_EQ(selection, 4);
  EXPECT_EQ(result, 0);
  int column = 0, row = 0;
  PickLayout l;
  LayoutPickList(SetupStyle(ColorItems(false), "Select a Color Menu", "Bar"), l);
  PickItemPlace(l, 4, column, row);
  EXPECT_EQ(ScreenChar(column - 1, row), kMarker);
}

// The mouse: the pointer moved down makes the bar go down, the left button
// (pressed beside the box) chooses.
TEST_F(PickListScreen, MouseMovesAndChooses) {
  ASSERT_TRUE(MouseAvailable);
  MouseEvent first, down, press, release;
  first.kind = MouseEvent::Motion;
  first.col = 4;
  first.row = 12;
  down = first;
  down.row = 16;
  press.kind = MouseEvent::Press;
  press.col = 4;
  press.row = 16;
  release = press;
  release.kind = MouseEvent::Release;
  // Each reader call first puts the pointer back to the centre, and that
  // driver call takes in what has arrived: an empty step lets it find
  // nothing new.
  backend->AddStep({});
  backend->AddStep({InputEvent::MouseEv(first), InputEvent::MouseEv(down)});
  backend->AddStep({});
  backend->AddStep({InputEvent::MouseEv(press)});
  backend->AddStep({InputEvent::MouseEv(release)});
  int16_t selection = 2, result = -1;
  PickList(SetupStyle(MainMenuItems(), "Setup Main Menu"), selection, result);
  EXPECT_EQ(selection, 3);
  EXPECT_EQ(result, 0);
}

// A button pressed on an entry (its text or its marker cell) first moves
// the highlight there, then acts: the left button chooses it; the right one,
// in a menu that may not be left, moves on to the last entry. Pressed
// beside the entries, the button acts on the highlighted one.
TEST_F(PickListScreen, AButtonOnAnEntryActsOnThatEntry) {
  struct Case {
    const char* what;
    int button, col, row;  // screen cell, 1-based
    int16_t selection;
    bool goesOn;  // the button chose nothing: Enter follows
  } cases[] = {
      {"left on entry 12's text", 0, 41, 17, 12, false},
      {"left on entry 5's marker cell", 0, 16, 10, 5, false},
      {"left on entry 4's last cell", 0, 63, 9, 4, false},
      {"left on the title", 0, 40, 3, 2, false},
      {"left past the entries' cells", 0, 64, 9, 2, false},
      {"right on entry 7: on to the last entry", 2, 20, 12, 15, true},
  };
  const PickMenu menu = SetupStyle(MainMenuItems(), "Setup Main Menu");
  PickLayout l;
  LayoutPickList(menu, l);
  ASSERT_EQ(l.ItemWidth, 47);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    HeadlessBackend& b = UseHeadless();
    MouseReset();
    InitScreen();
    KeyMouseProgram = KeyMouseUser::Setup;
    InitKeyMouse();
    b.AddStep({});
    MouseEvent press, release;
    press.kind = MouseEvent::Press;
    release.kind = MouseEvent::Release;
    press.button = release.button = static_cast<uint8_t>(c.button);
    press.col = release.col = c.col - 1;
    press.row = release.row = c.row - 1;
    b.AddStep({InputEvent::MouseEv(press), InputEvent::MouseEv(release)});
    if (c.goesOn) b.AddKeys("\r");
    int16_t selection = 2, result = -1;
    PickList(menu, selection, result);
    EXPECT_EQ(selection, c.selection);
    EXPECT_EQ(result, 0);
    int column = 0, row = 0;
    PickItemPlace(l, c.selection, column, row);
    EXPECT_EQ(ScreenChar(column - 1, row), kMarker);
    if (c.selection != 2) {
      PickItemPlace(l, 2, column, row);
      EXPECT_EQ(ScreenChar(column - 1, row), ' ') << "entry 2 lost the marker";
    }
  }
}

// The cursor, shown or not, stands on the first cell of the highlighted
// entry's text, from the first draw on and after every move.
TEST_F(PickListScreen, TheCursorStandsOnTheHighlightedEntry) {
  const PickMenu menu = SetupStyle(MainMenuItems(), "Setup Main Menu");
  PickLayout l;
  LayoutPickList(menu, l);
  const struct {
    std::vector<ScanCode> keys;
    int entry;
  } cases[] = {{{}, 2}, {{ScanDown}, 3}, {{ScanUp, ScanUp}, 15}, {{ScanEnd, ScanHome}, 1}};
  for (const auto& c : cases) {
    HeadlessBackend& b = UseHeadless();
    for (ScanCode k : c.keys) b.AddExtended(k);
    int16_t selection = 2, result = -1;
    EXPECT_THROW(PickList(menu, selection, result), HeadlessInputExhausted);
    int column = 0, row = 0;
    PickItemPlace(l, c.entry, column, row);
    EXPECT_EQ(HardwareCursor.x + 1, column) << c.keys.size() << " keys";
    EXPECT_EQ(HardwareCursor.y + 1, row) << c.keys.size() << " keys";
    EXPECT_EQ(ScreenChar(column - 1, row), kMarker);
  }
}

// A selection outside the entries starts on the nearest entry.
TEST_F(PickListScreen, SelectionOutsideTheEntries) {
  backend->AddKeys("\r");
  int16_t selection = 40, result = -1;
  PickList(SetupStyle(ColorItems(false), "Select a Color Menu", "Bar"), selection, result);
  EXPECT_EQ(selection, 10);
  backend->AddKeys("\r");
  selection = -3;
  PickList(SetupStyle(ColorItems(false), "Select a Color Menu", "Bar"), selection, result);
  EXPECT_EQ(selection, 1);
}

// A headless console that notes, each time the program takes in input, the
// row that a terminal of 24 rows keeps in view and the row it leaves out.
class KeptRowBackend : public HeadlessBackend {
 public:
  struct Seen {
    int kept, left_out;
    bool operator==(const Seen&) const = default;
  };
  std::vector<Seen> seen;
  std::vector<InputEvent> Pump(int timeout_ms) override {
    const int matters = RowKeptInView ? RowKeptInView - 1 : HardwareCursor.y;
    const Seen now{RowKeptInView, RowToLeaveOut(VideoRam, matters, -1) + 1};
    if (seen.empty() || !(seen.back() == now)) seen.push_back(now);
    return HeadlessBackend::Pump(timeout_ms);
  }
};

void PrintTo(const KeptRowBackend::Seen& s, std::ostream* os) {
  *os << "{kept " << s.kept << ", left out " << s.left_out << "}";
}

// The cursor is off and away from the entries, so the list names the
// marker's row as the one to keep in view, and gives the choice back when
// it returns. A list that fills all 25 rows shows the point of it: with the
// marker on the last row, row 1 is the one left out.
TEST_F(PickListScreen, TheMarkersRowIsKeptInView) {
  struct Case {
    const char* name;
    PickMenu menu;
    std::vector<ScanCode> moves;
    std::vector<KeptRowBackend::Seen> seen;
  };
  const Case cases[] = {
      {"setup main menu", SetupStyle(MainMenuItems(), "Setup Main Menu"), {ScanDown, ScanEnd, ScanHome},
       {{6, 25}, {7, 25}, {20, 25}, {6, 25}}},
      {"colour menu of 18", SetupStyle(ColorItems(true), "Select a Color Menu", "Text"), {ScanUp, ScanDown},
       {{6, 25}, {23, 25}, {6, 25}}},
      {"25 rows without a frame", Coloured(Menu(Numbered("Entry ", 25), 1, NumberingNone, 0, 0)),
       {ScanEnd, ScanHome},
       {{1, 25}, {25, 1}, {1, 25}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto owned = std::make_unique<KeptRowBackend>();
    KeptRowBackend& b = *owned;
    SetBackend(std::move(owned));
    MouseReset();
    InitKeyMouse();
    b.seen.clear();  // the start-up's own look at the input
    for (ScanCode k : c.moves) b.AddExtended(k);
    b.AddKeys("\r");
    int16_t selection = 1, result = -1;
    PickList(c.menu, selection, result);
    EXPECT_EQ(result, 0);
    EXPECT_EQ(b.seen, c.seen);
    EXPECT_EQ(RowKeptInView, 0) << "given back to the cursor";
  }
}

}  // namespace
