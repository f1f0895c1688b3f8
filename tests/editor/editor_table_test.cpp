// The menu table editor on the headless console: each key's effect on a
// row (never across a column's bounds), the letter case per column, the
// sort, loading and saving (the exact bytes), and the editing screen with
// its view, its status row and its beeps.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "common/keymouse.h"
#include "editor/menutable.h"
#include "platform/crt.h"
#include "support/headless.h"
#include "support/home_fixture.h"
#include "support/menu_line.h"

namespace {

using zebtest::MenuLine;

std::string Row(const std::string& topic, const std::string& program = "", const std::string& path = "") {
  std::string r = MenuLine(topic, program, path);
  r.resize(kMenuRowLength, ' ');
  return r;
}


// ---- one key on a row ---------------------------------------------------------

struct KeyCase {
  const char* what;
  std::string row;
  int16_t column, cursor;
  bool insert;
  KeyCode code;
  std::string want_row;
  int16_t want_column, want_cursor;
  bool want_beep;
};

TEST(TableKeys, EachKeyOnARowStaysInsideItsColumn) {
  const std::string full20(20, 'T');
  const std::string t19 = "ABCDEFGHIJKLMNOPQRS";
  const std::string prog = "PROGRAM NAME THAT IS THIRTY CH";
  const std::string seven = "SEVENCH";
  std::string gapped = Row(t19, prog, "C:\\PATH");
  gapped.replace(20, 5, "<gap>");
  std::string gapped_ins = gapped;
  gapped_ins.replace(0, 20, "ABCDXEFGHIJKLMNOPQRS");
  std::string del35 = gapped;
  del35.replace(25, 30, std::string("PROGRAM N") + "ME THAT IS THIRTY CH" + " ");
  const KeyCase cases[] = {
      {"insert into a full Topic beeps", Row(full20, prog), 1, 5, true, 'x', Row(full20, prog), 1, 5, true},
      {"insert at 5 of 19 moves 5..19 right only", gapped, 1, 5, true, 'X', gapped_ins, 1, 6, false},
      {"overwrite at 20 replaces 20 and stays", Row(full20), 1, 20, false, 'Z',
       Row(std::string(19, 'T') + "Z"), 1, 20, false},
      {"overwrite in the middle", Row("ABC"), 1, 2, false, 'x', Row("AxC"), 1, 3, false},
      {"insert at the column's last position", Row(t19), 1, 20, true, 'Q', Row(t19 + "Q"), 1, 20, false},
      {"Delete at 35 pulls 36..55 left only", gapped, 2, 35, false, KeyDel, del35, 2, 35, false},
      {"Delete after the text changes nothing visible", Row("AB"), 1, 5, false, KeyDel, Row("AB"), 1, 5, false},
      {"Backspace at 26 removes 26", Row("T", "XYZ"), 2, 26, false, KeyBackspace, Row("T", "YZ"), 2, 26, false},
      {"Backspace at 28 removes 27", Row("T", "XYZ"), 2, 28, false, KeyBackspace, Row("T", "XZ"), 2, 27, false},
      {"Backspace in Path keeps Program Name", Row("T", prog, "AB"), 3, 57, false, KeyBackspace,
       Row("T", prog, "B"), 3, 56, false},
      {"Left at the column's start beeps", Row("T", "P"), 2, 26, false, KeyLeft, Row("T", "P"), 2, 26, true},
      {"Left inside", Row("T"), 1, 5, false, KeyLeft, Row("T"), 1, 4, false},
      {"Right at the column's end beeps", Row("T"), 1, 20, false, KeyRight, Row("T"), 1, 20, true},
      {"Right at the end of Path", Row("T"), 3, 79, false, KeyRight, Row("T"), 3, 79, true},
      {"Home", Row("T"), 3, 70, false, KeyHome, Row("T"), 3, 56, false},
      {"End in a blank Path", Row("T", "P"), 3, 60, false, KeyEnd, Row("T", "P"), 3, 56, false},
      {"End after a 7-character Topic", Row(seven), 1, 1, false, KeyEnd, Row(seven), 1, 8, false},
      {"End in a full Topic", Row(full20), 1, 1, false, KeyEnd, Row(full20), 1, 20, false},
      {"End ignores the gap", gapped, 2, 26, false, KeyEnd, gapped, 2, 55, false},
      {"Ctrl-Right from Topic", Row("T"), 1, 9, false, KeyCtrlRight, Row("T"), 2, 26, false},
      {"Ctrl-Right from Path wraps", Row("T"), 3, 60, false, KeyCtrlRight, Row("T"), 1, 1, false},
      {"Ctrl-Left from Topic wraps", Row("T"), 1, 9, false, KeyCtrlLeft, Row("T"), 3, 56, false},
      {"F1 types code 187", Row("AB"), 1, 3, false, KeyF1, Row("AB\xBB"), 1, 4, false},
      {"Tab is typed", Row("AB"), 1, 1, false, KeyTab, Row("\tB"), 1, 2, false},
      {"PgDn does nothing", Row("AB"), 1, 2, false, KeyPgDn, Row("AB"), 1, 2, false},
  };
  for (const KeyCase& c : cases) {
    std::string row = c.row;
    int16_t column = c.column, cursor = c.cursor;
    bool beep = !c.want_beep;
    ApplyRowKey(c.code, row, column, cursor, c.insert, beep);
    EXPECT_EQ(row, c.want_row) << c.what;
    EXPECT_EQ(row.size(), static_cast<size_t>(kMenuRowLength)) << c.what;
    EXPECT_EQ(column, c.want_column) << c.what;
    EXPECT_EQ(cursor, c.want_cursor) << c.what;
    EXPECT_EQ(beep, c.want_beep) << c.what;
  }
}

// Typing through a whole column never changes the other two nor the gap.
TEST(TableKeys, FillingEachColumnLeavesTheOthers) {
  for (bool insert : {false, true}) {
    for (int16_t col = 1; col <= 3; ++col) {
      std::string row = Row("TOPIC", "prog -x", "C:\\P");
      row.replace(20, 5, "12345");
      const std::string before = row;
      int16_t start = 0, end = 0;
      ColumnBounds(col, start, end);
      int16_t column = col, cursor = start;
      bool beep = false;
      for (int i = 0; i < 40; ++i) ApplyRowKey('#', row, column, cursor, insert, beep);
      EXPECT_EQ(row.size(), static_cast<size_t>(kMenuRowLength));
      for (int p = 1; p <= kMenuRowLength; ++p) {
        bool inside = p >= start && p <= end;
        if (!inside) {
          EXPECT_EQ(row[p - 1], before[p - 1]) << "column " << col << " position " << p;
        }
      }
      if (!insert) {
        EXPECT_EQ(cursor, end) << "overwrite stays in the last position";
      }
    }
  }
}

TEST(TableKeys, LettersBecomeCapitalsOutsideTheProgramName) {
  struct Case {
    KeyCode code;
    int16_t column;
    KeyCode want;
  } cases[] = {
      {'a', 1, 'A'}, {'z', 3, 'Z'}, {'a', 2, 'a'}, {'-', 2, '-'}, {'L', 2, 'L'},
      {'1', 1, '1'}, {KeyF1, 1, KeyF1}, {0xE4, 1, 0xE4}, {'{', 1, '{'},
  };
  for (const Case& c : cases) EXPECT_EQ(TypedInColumn(c.code, c.column), c.want) << int(c.code) << " in " << c.column;
}

// ---- sorting ----------------------------------------------------------------

TEST(SortMenuRows, StableOnCharacterCodesWithBlankRowsFirst) {
  std::string t[kMenuTableRows + 1];
  for (int r = 1; r <= kMenuTableRows; ++r) t[r] = std::string(kMenuRowLength, ' ');
  t[1] = Row("ZOO");
  t[2] = Row("APPLE");
  t[3] = Row("mail");
  t[4] = Row("MAIL");
  t[5] = Row("1ST");
  SortMenuRows(t, kMenuTableRows, 1, 79);
  for (int r = 1; r <= 70; ++r) EXPECT_EQ(t[r], std::string(kMenuRowLength, ' ')) << r;
  EXPECT_EQ(t[71], Row("1ST"));
  EXPECT_EQ(t[72], Row("APPLE"));
  EXPECT_EQ(t[73], Row("MAIL"));
  EXPECT_EQ(t[74], Row("ZOO"));
  EXPECT_EQ(t[75], Row("mail")) << "small letters after all capitals";
}

TEST(SortMenuRows, EqualKeysKeepTheirOrder) {
  std::string t[6] = {"", "B 2", "A 1", "B 1", "A 2", "A 3"};
  SortMenuRows(t, 5, 1, 1);  // only the first character counts
  const char* want[] = {"A 1", "A 2", "A 3", "B 2", "B 1"};
  for (int i = 0; i < 5; ++i) EXPECT_EQ(t[i + 1], want[i]);
}

TEST(SortMenuRows, ShorterBeginningSortsFirstAndHighCodesLast) {
  std::string t[6] = {"", "AB", "A", "\xE4", "~", ""};
  SortMenuRows(t, 5, 1, 79);
  const char* want[] = {"", "A", "AB", "~", "\xE4"};
  for (int i = 0; i < 5; ++i) EXPECT_EQ(t[i + 1], want[i]) << i;
  std::string one[2] = {"", "X"};
  SortMenuRows(one, 1, 1, 79);
  EXPECT_EQ(one[1], "X");
}

// ---- loading and saving ----------------------------------------------------

class TableFile : public zebtest::HomeFixture {
 protected:
  std::string Path() { return root + "/MENU.ZEB"; }
};

TEST_F(TableFile, LoadingCutsPadsAndBlanks) {
  const std::string long_line = std::string(79, 'L') + "TAIL";
  zebtest::WriteFile(Path(), long_line + "\r\nSHORT\r\n\r\nLF ONLY\nLAST");
  LoadMenuFile("MENU.ZEB");
  EXPECT_EQ(MenuTable[1], std::string(79, 'L'));
  EXPECT_EQ(MenuTable[2], Row("SHORT"));
  EXPECT_EQ(MenuTable[3], std::string(79, ' '));
  EXPECT_EQ(MenuTable[4], Row("LF ONLY"));
  EXPECT_EQ(MenuTable[5], Row("LAST"));
  for (int r = 6; r <= kMenuTableRows; ++r) EXPECT_EQ(MenuTable[r], std::string(79, ' ')) << r;
  EXPECT_TRUE(MenuTableOverflow.empty());
}

TEST_F(TableFile, EmptyFileGivesBlankRows) {
  zebtest::WriteFile(Path(), "");
  LoadMenuFile("MENU.ZEB");
  for (int r = 1; r <= kMenuTableRows; ++r) EXPECT_EQ(MenuTable[r], std::string(79, ' ')) << r;
}

TEST_F(TableFile, LinesAfterTheSeventyFifthAreKeptAndWrittenBack) {
  std::string bytes;
  for (int i = 1; i <= 80; ++i) bytes += MenuLine("T" + std::to_string(100 + i), "P") + "\r\n";
  const std::string long_tail = std::string(300, 'x') + "END";
  bytes += "\r\n" + long_tail + "\r\n";
  zebtest::WriteFile(Path(), bytes);
  LoadMenuFile("MENU.ZEB");
  EXPECT_EQ(MenuTable[75], Row("T175", "P"));
  ASSERT_EQ(MenuTableOverflow.size(), 7u);
  EXPECT_EQ(MenuTableOverflow[0], MenuLine("T176", "P"));
  EXPECT_EQ(MenuTableOverflow[5], "");
  EXPECT_EQ(MenuTableOverflow[6], long_tail);
  SaveMenuFile("MENU.ZEB");
  EXPECT_EQ(IOResult(), 0);
  std::string want;
  for (int i = 1; i <= 75; ++i) want += Row("T" + std::to_string(100 + i), "P") + "\r\n";
  for (int i = 76; i <= 80; ++i) want += MenuLine("T" + std::to_string(100 + i), "P") + "\r\n";
  want += "\r\n" + long_tail + "\r\n";
  EXPECT_EQ(zebtest::ReadFile(Path()), want);
}

TEST_F(TableFile, SavingWritesRowsWithATopicAsTheyStand) {
  for (int r = 1; r <= kMenuTableRows; ++r) MenuTable[r] = std::string(79, ' ');
  MenuTableOverflow.clear();
  MenuTable[1] = Row("APPLE", "ls -l", "C:\\TMP");
  MenuTable[2] = Row("", "NO TOPIC", "C:\\");  // blank first character: dropped
  MenuTable[3] = Row(" LEADING");               // dropped too
  MenuTable[7] = Row("ZOO");
  zebtest::WriteFile(Path(), "OLD\r\n");
  SaveMenuFile("MENU.ZEB");
  EXPECT_EQ(IOResult(), 0);
  EXPECT_EQ(zebtest::ReadFile(Path()), Row("APPLE", "ls -l", "C:\\TMP") + "\r\n" + Row("ZOO") + "\r\n");
  for (int r = 1; r <= kMenuTableRows; ++r) MenuTable[r] = std::string(79, ' ');
  SaveMenuFile("MENU.ZEB");
  EXPECT_EQ(zebtest::ReadFile(Path()), "") << "no row with a topic: an empty file";
}

TEST_F(TableFile, LoadingAMissingFileIsTheRunTimeStop) {
  try {
    LoadMenuFile("NOFILE.ZEB");
    FAIL() << "the program should have ended";
  } catch (const ProgramEnded& e) {
    EXPECT_EQ(e.code, 2);
  }
  EXPECT_NE(ScreenRow(1).find("Runtime error 2"), std::string::npos) << ScreenRow(1);
}

TEST(WriteXY, OutsideTheScreenShowsTheError) {
  ResetPlatform();
  WriteXY(3, 2, "here");
  EXPECT_EQ(ScreenText(3, 2, 4), "here");
  WriteXY(81, 2, "no");
  EXPECT_EQ(ScreenText(1, 25, 35), "Error: Invalid WriteXY coordinates ");
  EXPECT_EQ(ScreenText(81 - 80, 3, 2), "  ");
  WriteXY(1, 0, "no");
  EXPECT_EQ(ScreenText(1, 25, 34), "Error: Invalid WriteXY coordinates");
}

// ---- the editing screen -------------------------------------------------------

constexpr uint8_t kScreen = 0x1E;  // yellow on blue

class TableScreen : public TableFile {
 protected:
  void Edit() { EditMenuTable("MENU.ZEB", 14, 1); }
  // Screen row of table line n.
  std::string Line(int n) { return ScreenText(1, 7 + n, 80); }
  void Keys(const std::string& s) { backend->AddKeys(s); }
  void Ext(uint8_t scan, int times = 1) {
    for (int i = 0; i < times; ++i) backend->AddExtended(scan);
  }
  int Beeps() {
    int n = 0;
    for (const ToneRecord& t : backend->tones)
      if (t.hz == 220) ++n;
    return n;
  }
};

TEST_F(TableScreen, LayoutOfTheEditingScreen) {
  zebtest::WriteFile(Path(), MenuLine("First", "prog", "C:\\") + "\r\n");
  Keys("\x1b");
  Edit();
  EXPECT_EQ(ScreenRow(1).substr(0, 62), "Enter and/or edit the topics, program names, and paths.  Press");
  EXPECT_EQ(ScreenRow(5).substr(0, 11), "press ESC. ");
  EXPECT_EQ(ScreenRow(6), std::string(80, ' '));
  EXPECT_EQ(ScreenRow(7).substr(0, 59), "Topic                    Program Name                  Path");
  EXPECT_EQ(Line(1).substr(0, 79), Row("First", "prog", "C:\\"));
  for (int n = 2; n <= 17; ++n) EXPECT_EQ(Line(n), std::string(80, ' ')) << n;
  EXPECT_EQ(ScreenAttr(1, 1), kScreen);
  EXPECT_EQ(ScreenAttr(79, 24), kScreen);
  // Column 80 keeps what the loading message's clear left there (the text
  // colour on the background set before).
  for (int row = 1; row <= 25; ++row) {
    EXPECT_EQ(ScreenChar(80, row), ' ') << row;
    EXPECT_EQ(ScreenAttr(80, row), 0x0E) << "column 80 is never written, row " << row;
  }
  WindowRect w = CurrentWindow();
  EXPECT_EQ(w.y1, 8);
  EXPECT_EQ(w.y2, 24);
  EXPECT_EQ(w.x2, 79);
}

// Typed rows, insert mode with its status word, a beep on Up in row 1.
TEST_F(TableScreen, TypingInsertModeAndTheBeep) {
  zebtest::WriteFile(Path(), "");
  Ext(ScanUp);  // row 1: a beep, the row stays
  Keys("abc");
  Ext(ScanCtrlRight);
  Keys("ls -l");
  Ext(ScanCtrlRight);
  Keys("c:\\x");
  Ext(ScanHome);
  Ext(ScanIns);
  Keys("d");
  backend->AddStep({});  // look at the status row here
  Keys("\r");
  Keys("z");
  Keys("\x1b");
  Edit();
  EXPECT_EQ(MenuTable[1], Row("ABC", "ls -l", "DC:\\X"));
  EXPECT_EQ(MenuTable[2], Row("Z"));
  EXPECT_EQ(Line(1).substr(0, 79), MenuTable[1]);
  EXPECT_EQ(Line(2).substr(0, 79), MenuTable[2]);
  EXPECT_EQ(ScreenRow(25).substr(0, 7), "Insert ") << "insert mode stays on the next row";
  EXPECT_EQ(Beeps(), 1);
  ASSERT_GE(backend->tones.size(), 2u);
  EXPECT_EQ(backend->tones[0].hz, 220);
  EXPECT_EQ(backend->tones[1].hz, 0);
  EXPECT_EQ(backend->tones[1].at_ms - backend->tones[0].at_ms, 200);
  EXPECT_EQ(WhereX(), 2);
  EXPECT_EQ(WhereY(), 2);
}

TEST_F(TableScreen, InsertOffClearsTheStatusRow) {
  zebtest::WriteFile(Path(), "");
  Ext(ScanIns);
  Ext(ScanIns);
  Keys("\x1b");
  Edit();
  EXPECT_EQ(ScreenRow(25), std::string(80, ' '));
  EXPECT_FALSE(InsertMode);
}

// Down past line 16 scrolls the area up one line, line 17 stays blank; Up
// back to line 1 and once more scrolls it down.
TEST_F(TableScreen, ViewScrollsPastLineSixteenAndBack) {
  std::string bytes;
  for (int i = 1; i <= 20; ++i) bytes += MenuLine("ROW" + std::to_string(i), "") + "\r\n";
  zebtest::WriteFile(Path(), bytes);
  Ext(ScanDown, 16);  // row 17 current, on line 16
  Keys("\x1b");
  Edit();
  EXPECT_EQ(CurrentRow, 17);
  EXPECT_EQ(ViewLine, 16);
  EXPECT_EQ(Line(1).substr(0, 5), "ROW2 ");
  EXPECT_EQ(Line(16).substr(0, 6), "ROW17 ");
  EXPECT_EQ(Line(17), std::string(80, ' '));

  ResetPlatform();
  InitScreen();
  backend = static_cast<HeadlessBackend*>(CurrentBackend());
  Ext(ScanDown, 16);
  Ext(ScanUp);  // row 16 on line 15, no scroll
  backend->AddStep({});
  Ext(ScanUp, 14);  // row 2 on line 1
  Ext(ScanUp);      // row 1: the area scrolls down
  Keys("\x1b");
  Edit();
  EXPECT_EQ(CurrentRow, 1);
  EXPECT_EQ(ViewLine, 1);
  EXPECT_EQ(Line(1).substr(0, 5), "ROW1 ");
  EXPECT_EQ(Line(16).substr(0, 6), "ROW16 ");
  EXPECT_EQ(Line(17), std::string(80, ' '));
}

TEST_F(TableScreen, DownOnRowSeventyFiveEndsTheEdit) {
  zebtest::WriteFile(Path(), MenuLine("KEEP", "") + "\r\n");
  Ext(ScanDown, 75);
  Edit();  // no Esc: the last Down ends it
  EXPECT_EQ(CurrentRow, 76);
  EXPECT_EQ(MenuTable[1], Row("KEEP"));
  for (int row = 1; row <= 25; ++row) EXPECT_EQ(ScreenRow(row).substr(0, 79), std::string(79, ' ')) << row;
  WindowRect w = CurrentWindow();
  EXPECT_EQ(w.y1, 1);
  EXPECT_EQ(w.y2, 25);
}

// A line feed or a Ctrl-Z in a row would end the line or the file when it
// is read again: both are refused with a beep.
TEST_F(TableScreen, LineFeedAndCtrlZAreRefused) {
  zebtest::WriteFile(Path(), MenuLine("AB", "") + "\r\n");
  backend->AddStep({InputEvent::Char(10)});
  backend->AddStep({InputEvent::Char(26)});
  Keys("\x1b");
  Edit();
  EXPECT_EQ(MenuTable[1], Row("AB"));
  EXPECT_EQ(Beeps(), 2);
}

}  // namespace
