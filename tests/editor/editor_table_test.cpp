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
  TableKey key;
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
      {"insert into a full Topic beeps", Row(full20, prog), 1, 5, true, Typed('x'), Row(full20, prog), 1, 5, true},
      {"insert at 5 of 19 moves 5..19 right only", gapped, 1, 5, true, Typed('X'), gapped_ins, 1, 6, false},
      {"overwrite at 20 replaces 20 and stays", Row(full20), 1, 20, false, Typed('Z'),
       Row(std::string(19, 'T') + "Z"), 1, 20, false},
      {"overwrite in the middle", Row("ABC"), 1, 2, false, Typed('x'), Row("AxC"), 1, 3, false},
      {"insert at the column's last position", Row(t19), 1, 20, true, Typed('Q'), Row(t19 + "Q"), 1, 20, false},
      {"Delete at 35 pulls 36..55 left only", gapped, 2, 35, false, Extended(KeyDel), del35, 2, 35, false},
      {"Delete after the text changes nothing visible", Row("AB"), 1, 5, false, Extended(KeyDel), Row("AB"), 1, 5, false},
      {"Backspace at 26 removes 26", Row("T", "XYZ"), 2, 26, false, Typed(KeyBackspace), Row("T", "YZ"), 2, 26, false},
      {"Backspace at 28 removes 27", Row("T", "XYZ"), 2, 28, false, Typed(KeyBackspace), Row("T", "XZ"), 2, 27, false},
      {"Backspace in Path keeps Program Name", Row("T", prog, "AB"), 3, 57, false, Typed(KeyBackspace),
       Row("T", prog, "B"), 3, 56, false},
      {"Left at the column's start beeps", Row("T", "P"), 2, 26, false, Extended(KeyLeft), Row("T", "P"), 2, 26, true},
      {"Left inside", Row("T"), 1, 5, false, Extended(KeyLeft), Row("T"), 1, 4, false},
      {"Right at the column's end beeps", Row("T"), 1, 20, false, Extended(KeyRight), Row("T"), 1, 20, true},
      {"Right at the end of Path", Row("T"), 3, 79, false, Extended(KeyRight), Row("T"), 3, 79, true},
      {"Home", Row("T"), 3, 70, false, Extended(KeyHome), Row("T"), 3, 56, false},
      {"End in a blank Path", Row("T", "P"), 3, 60, false, Extended(KeyEnd), Row("T", "P"), 3, 56, false},
      {"End after a 7-character Topic", Row(seven), 1, 1, false, Extended(KeyEnd), Row(seven), 1, 8, false},
      {"End in a full Topic", Row(full20), 1, 1, false, Extended(KeyEnd), Row(full20), 1, 20, false},
      {"End ignores the gap", gapped, 2, 26, false, Extended(KeyEnd), gapped, 2, 55, false},
      {"Ctrl-Right from Topic", Row("T"), 1, 9, false, Extended(KeyCtrlRight), Row("T"), 2, 26, false},
      {"Ctrl-Right from Path wraps", Row("T"), 3, 60, false, Extended(KeyCtrlRight), Row("T"), 1, 1, false},
      {"Ctrl-Left from Topic wraps", Row("T"), 1, 9, false, Extended(KeyCtrlLeft), Row("T"), 3, 56, false},
      {"PgDn does nothing", Row("AB"), 1, 2, false, Extended(KeyPgDn), Row("AB"), 1, 2, false},
  };
  for (const KeyCase& c : cases) {
    std::string row = c.row;
    int16_t column = c.column, cursor = c.cursor;
    bool beep = !c.want_beep;
    ApplyRowKey(c.key, row, column, cursor, c.insert, beep);
    EXPECT_EQ(row, c.want_row) << c.what;
    EXPECT_EQ(row.size(), static_cast<size_t>(kMenuRowLength)) << c.what;
    EXPECT_EQ(column, c.want_column) << c.what;
    EXPECT_EQ(cursor, c.want_cursor) << c.what;
    EXPECT_EQ(beep, c.want_beep) << c.what;
  }
}

// Only characters go into a row: a control character and an extended key
// with no use here are refused with the beep and change nothing; every
// character from the blank up, the code page's letters among them, is
// typed, in either mode.
TEST(TableKeys, ControlCharactersAndUnusedExtendedKeysAreRefused) {
  struct Case {
    const char* what;
    TableKey key;
    bool typed;
  };
  const Case cases[] = {
      {"F1", Extended(KeyF1), false},
      {"F10", Extended(KeyF10), false},
      {"Shift+F1", Extended(ExtendedKey(ScanShiftF1)), false},
      {"Alt+X", Extended(ExtendedKey(ScanAltX)), false},
      {"Alt+Q", Extended(ExtendedKey(ScanAltQ)), false},
      {"Ctrl+Home", Extended(ExtendedKey(ScanCtrlHome)), false},
      {"Shift+Tab", Extended(ExtendedKey(ScanShiftTab)), false},
      {"Ctrl+2", Extended(ExtendedKey(0x03)), false},
      {"Ctrl+C", Typed(3), false},
      {"Tab", Typed(KeyTab), false},
      {"Ctrl+J (line feed)", Typed(10), false},
      {"Ctrl+Q", Typed(17), false},
      {"Ctrl+S", Typed(19), false},
      {"Ctrl+Z", Typed(26), false},
      {"Ctrl+\\", Typed(28), false},
      {"Ctrl+_", Typed(31), false},
      {"DEL", Typed(127), false},
      {"blank", Typed(' '), true},
      {"tilde", Typed('~'), true},
      {"e acute (130, the code of an extended key with scan 2)", Typed(0x82), true},
      {"one half", Typed(0xAB), true},
      {"box corner (187, the code of F1)", Typed(0xBB), true},
      {"Greek beta", Typed(0xE1), true},
      {"no-break space", Typed(0xFF), true},
  };
  for (const Case& c : cases) {
    for (bool insert : {false, true}) {
      const std::string before = Row("AB", "prog");
      std::string row = before;
      int16_t column = 1, cursor = 2;
      bool beep = c.typed;
      ApplyRowKey(c.key, row, column, cursor, insert, beep);
      std::string want = before;
      if (c.typed && insert) want = Row(std::string("A") + char(c.key.code) + "B", "prog");
      if (c.typed && !insert) want = Row(std::string("A") + char(c.key.code), "prog");
      EXPECT_EQ(row, want) << c.what << (insert ? " (insert)" : "");
      EXPECT_EQ(beep, !c.typed) << c.what;
      EXPECT_EQ(cursor, c.typed ? 3 : 2) << c.what;
      EXPECT_EQ(column, 1) << c.what;
    }
  }
}

// A row's characters keep the bytes they were read from while they move in
// their column; a character typed over loses them, a typed one has none,
// and the characters after column 79 are never touched.
TEST(TableKeys, OwnBytesMoveWithTheirCharacters) {
  MenuRow row;
  row.text = Row("A?B", "x") + "5";
  row.utf8 = true;
  row.bytes.assign(row.text.size(), "");
  row.bytes[0] = "A";
  row.bytes[1] = "\xE2\x82\xAC";  // the euro sign, read as "?"
  row.bytes[2] = "B";
  row.bytes[79] = "5";
  int16_t column = 1, cursor = 1;
  bool beep = false;
  ApplyRowKey(Typed('Z'), row, column, cursor, true, beep);  // insert in front
  ASSERT_FALSE(beep);
  EXPECT_EQ(row.text, Row("ZA?B", "x") + "5");
  EXPECT_EQ(row.bytes[0], "");
  EXPECT_EQ(row.bytes[2], "\xE2\x82\xAC");
  EXPECT_EQ(row.bytes[79], "5");
  ApplyRowKey(Extended(KeyDel), row, column, cursor, false, beep);  // the A goes
  EXPECT_EQ(row.text, Row("Z?B", "x") + "5");
  EXPECT_EQ(row.bytes[1], "\xE2\x82\xAC");
  EXPECT_EQ(row.bytes[19], "") << "the blank pulled in at the column's end";
  ApplyRowKey(Typed('Y'), row, column, cursor, false, beep);  // over the euro
  EXPECT_EQ(row.text, Row("ZYB", "x") + "5");
  EXPECT_EQ(row.bytes[1], "");
  EXPECT_EQ(row.bytes[2], "B");
  EXPECT_EQ(row.text.size(), 80u);
  EXPECT_EQ(row.bytes.size(), 80u);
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
      for (int i = 0; i < 40; ++i) ApplyRowKey(Typed('#'), row, column, cursor, insert, beep);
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
      {'1', 1, '1'}, {KeyF1, 1, KeyF1}, {0x82, 1, 0x82}, {0xE4, 1, 0xE4}, {'{', 1, '{'},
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
  void SetUp() override {
    HomeFixture::SetUp();
    TableEditor = {};
  }
  std::string Path() { return root + "/MENU.ZEB"; }
};

TEST_F(TableFile, LoadingKeepsLongRowsPadsShortOnesAndBlanks) {
  const std::string long_line = std::string(79, 'L') + "TAIL";
  zebtest::WriteFile(Path(), long_line + "\r\nSHORT\r\n\r\nLF ONLY\nLAST");
  LoadMenuFile("MENU.ZEB");
  EXPECT_EQ(TableEditor.MenuTable[1].text, long_line) << "the characters after column 79 stay";
  EXPECT_EQ(TableEditor.MenuTable[2].text, Row("SHORT"));
  EXPECT_EQ(TableEditor.MenuTable[3].text, std::string(79, ' '));
  EXPECT_EQ(TableEditor.MenuTable[4].text, Row("LF ONLY"));
  EXPECT_EQ(TableEditor.MenuTable[5].text, Row("LAST"));
  for (int r = 6; r <= kMenuTableRows; ++r) EXPECT_EQ(TableEditor.MenuTable[r].text, std::string(79, ' ')) << r;
  EXPECT_TRUE(TableEditor.MenuTableOverflow.empty());
}

TEST_F(TableFile, EmptyFileGivesBlankRows) {
  zebtest::WriteFile(Path(), "");
  LoadMenuFile("MENU.ZEB");
  for (int r = 1; r <= kMenuTableRows; ++r) EXPECT_EQ(TableEditor.MenuTable[r].text, std::string(79, ' ')) << r;
}

TEST_F(TableFile, LinesAfterTheSeventyFifthAreKeptAndWrittenBack) {
  std::string bytes;
  for (int i = 1; i <= 80; ++i) bytes += MenuLine("T" + std::to_string(100 + i), "P") + "\r\n";
  const std::string long_tail = std::string(300, 'x') + "END";
  bytes += "\r\n" + long_tail + "\r\n";
  zebtest::WriteFile(Path(), bytes);
  LoadMenuFile("MENU.ZEB");
  EXPECT_EQ(TableEditor.MenuTable[75].text, Row("T175", "P"));
  ASSERT_EQ(TableEditor.MenuTableOverflow.size(), 7u);
  EXPECT_EQ(TableEditor.MenuTableOverflow[0].text, MenuLine("T176", "P"));
  EXPECT_EQ(TableEditor.MenuTableOverflow[5].text, "");
  EXPECT_EQ(TableEditor.MenuTableOverflow[6].text, long_tail);
  SaveMenuFile("MENU.ZEB");
  EXPECT_EQ(IOResult(), 0);
  std::string want;
  for (int i = 1; i <= 75; ++i) want += Row("T" + std::to_string(100 + i), "P") + "\r\n";
  for (int i = 76; i <= 80; ++i) want += MenuLine("T" + std::to_string(100 + i), "P") + "\r\n";
  want += "\r\n" + long_tail + "\r\n";
  EXPECT_EQ(zebtest::ReadFile(Path()), want);
}

TEST_F(TableFile, SavingWritesRowsWithATopicAsTheyStand) {
  for (int r = 1; r <= kMenuTableRows; ++r) TableEditor.MenuTable[r].text = std::string(79, ' ');
  TableEditor.MenuTableOverflow.clear();
  TableEditor.MenuTable[1].text = Row("APPLE", "ls -l", "C:\\TMP");
  TableEditor.MenuTable[2].text = Row("", "NO TOPIC", "C:\\");  // blank first character: dropped
  TableEditor.MenuTable[3].text = Row(" LEADING");               // dropped too
  TableEditor.MenuTable[7].text = Row("ZOO");
  zebtest::WriteFile(Path(), "OLD\r\n");
  SaveMenuFile("MENU.ZEB");
  EXPECT_EQ(IOResult(), 0);
  EXPECT_EQ(zebtest::ReadFile(Path()), Row("APPLE", "ls -l", "C:\\TMP") + "\r\n" + Row("ZOO") + "\r\n");
  for (int r = 1; r <= kMenuTableRows; ++r) TableEditor.MenuTable[r].text = std::string(79, ' ');
  SaveMenuFile("MENU.ZEB");
  EXPECT_EQ(zebtest::ReadFile(Path()), "") << "no row with a topic: an empty file";
}

// A hand-made file may use the path's 25th character (column 80) and more:
// each row keeps them through the sort and writes them back, so the
// launcher still changes into D:\GAMES\CHESS\VERSION255.
TEST_F(TableFile, CharactersAfterColumnSeventyNineStayWithTheirRowThroughTheSort) {
  const std::string chess = MenuLine("CHESS", "chess", "D:\\GAMES\\CHESS\\VERSION255");
  const std::string apple = MenuLine("APPLE", "apple", "C:\\") + std::string(24, ' ') + "extra words";
  ASSERT_EQ(chess.size(), 80u);
  zebtest::WriteFile(Path(), chess + "\r\n" + apple + "\r\n");
  LoadMenuFile("MENU.ZEB");
  SortMenuRows(TableEditor.MenuTable, kMenuTableRows, 1, kMenuRowLength);
  SaveMenuFile("MENU.ZEB");
  EXPECT_EQ(IOResult(), 0);
  EXPECT_EQ(zebtest::ReadFile(Path()), apple + "\r\n" + chess + "\r\n");
}

// A UTF-8 file's characters that code page 437 lacks read as "?", and
// still go back as their own bytes: rows nobody touched byte for byte, a
// changed row all but what was typed over. Rows the editor pads keep their
// 79 characters.
TEST_F(TableFile, CharactersOutsideTheCodePageGoBackAsTheirOwnBytes) {
  const std::string echo = zebtest::Utf8MenuLine("NOTES", "echo \xC2\xBD \xE2\x82\xACuro \xE6\x97\xA5\xE6\x9C\xAC",
                                                 "C:\\\xE6\x97\xA5");
  const std::string other = zebtest::Utf8MenuLine("\xE2\x82\xAC TOPIC", "\xE2\x82\xAC", "");
  auto padded = [](std::string line, size_t chars) {
    size_t n = 0;
    for (char c : line)
      if ((static_cast<unsigned char>(c) & 0xC0) != 0x80) ++n;
    return line + std::string(n < chars ? chars - n : 0, ' ');
  };
  const std::string bytes = padded(other, 79) + "\r\n" + padded(echo, 79) + "\r\n";
  zebtest::WriteFile(Path(), bytes);
  LoadMenuFile("MENU.ZEB");
  EXPECT_EQ(TableEditor.MenuTable[2].text.substr(25, 14), "echo \xAB ?uro ??") << "as code page 437";
  SaveMenuFile("MENU.ZEB");
  EXPECT_EQ(IOResult(), 0);
  EXPECT_EQ(zebtest::ReadFile(Path()), bytes) << "unchanged rows, byte for byte";

  // Type over the euro in the topic of row 1: only that character changes.
  LoadMenuFile("MENU.ZEB");
  int16_t column = 1, cursor = 1;
  bool beep = false;
  ApplyRowKey(Typed('E'), TableEditor.MenuTable[1], column, cursor, false, beep);
  SaveMenuFile("MENU.ZEB");
  const std::string changed = padded(zebtest::Utf8MenuLine("E TOPIC", "\xE2\x82\xAC", ""), 79);
  EXPECT_EQ(zebtest::ReadFile(Path()), changed + "\r\n" + padded(echo, 79) + "\r\n");
}

// The file that was loaded is the one written, whatever its name finds
// meanwhile: here an exact host name MENU.ZEB made beside menu.zeb.
TEST_F(TableFile, SavingWritesTheFileThatWasLoaded) {
  zebtest::WriteFile(root + "/menu.zeb", Row("READ") + "\r\n");
  LoadMenuFile("MENU.ZEB");
  zebtest::WriteFile(root + "/MENU.ZEB", "OTHER\r\n");
  TableEditor.MenuTable[1].text[0] = 'B';
  SaveMenuFile("MENU.ZEB");
  EXPECT_EQ(IOResult(), 0);
  EXPECT_EQ(zebtest::ReadFile(root + "/menu.zeb"), Row("BEAD") + "\r\n");
  EXPECT_EQ(zebtest::ReadFile(root + "/MENU.ZEB"), "OTHER\r\n");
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
  EXPECT_EQ(TableEditor.MenuTable[1].text, Row("ABC", "ls -l", "DC:\\X"));
  EXPECT_EQ(TableEditor.MenuTable[2].text, Row("Z"));
  EXPECT_EQ(Line(1).substr(0, 79), TableEditor.MenuTable[1].text);
  EXPECT_EQ(Line(2).substr(0, 79), TableEditor.MenuTable[2].text);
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
  EXPECT_FALSE(TableEditor.InsertMode);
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
  EXPECT_EQ(TableEditor.CurrentRow, 17);
  EXPECT_EQ(TableEditor.ViewLine, 16);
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
  EXPECT_EQ(TableEditor.CurrentRow, 1);
  EXPECT_EQ(TableEditor.ViewLine, 1);
  EXPECT_EQ(Line(1).substr(0, 5), "ROW1 ");
  EXPECT_EQ(Line(16).substr(0, 6), "ROW16 ");
  EXPECT_EQ(Line(17), std::string(80, ' '));
}

TEST_F(TableScreen, DownOnRowSeventyFiveEndsTheEdit) {
  zebtest::WriteFile(Path(), MenuLine("KEEP", "") + "\r\n");
  Ext(ScanDown, 75);
  Edit();  // no Esc: the last Down ends it
  EXPECT_EQ(TableEditor.CurrentRow, 76);
  EXPECT_EQ(TableEditor.MenuTable[1].text, Row("KEEP"));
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
  EXPECT_EQ(TableEditor.MenuTable[1].text, Row("AB"));
  EXPECT_EQ(Beeps(), 2);
}

}  // namespace
