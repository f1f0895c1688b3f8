// ZEBHelp end to end: the real program in an 80x25 pty, on help files made
// here, paged with keys, the screen read back row by row.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <string>
#include <tuple>
#include <vector>

#include "harness/pty.h"
#include "support/files.h"
#include "support/pty_home.h"

using zebpty::PtySession;

namespace {

namespace fs = std::filesystem;

const char* const kBanner[] = {
    "ZEBHelp",
    "Zebrant - Version 2.2",
};
const char kContinue[] = "Press any key to continue.";
const char kEnd[] = "Press any key to end program.";

using zebtest::SplitCrLf;
using zebtest::PtyHome;

std::string LineText(int n) { return "Help line " + std::to_string(n); }

// n short lines, each ended by CR LF.
std::string NumberedLines(int n) {
  std::string s;
  for (int i = 1; i <= n; ++i) s += LineText(i) + "\r\n";
  return s;
}

// A row as shown, with the trailing blanks cut.
std::string Row(const PtySession& s, int row0) {
  std::string t = s.RowText(row0);
  while (!t.empty() && t.back() == ' ') t.pop_back();
  return t;
}

bool ScreenBlank(const PtySession& s) {
  for (int r = 0; r < s.Rows(); ++r)
    if (!Row(s, r).empty()) return false;
  return true;
}

// Starts zebhelp with dir as its current directory.
::testing::AssertionResult StartHelp(PtySession& s, const std::string& dir) {
  if (!s.Start({ZEB_BIN_DIR "/zebhelp"}, dir)) return ::testing::AssertionFailure() << s.Error();
  return ::testing::AssertionSuccess();
}

// What one screen holds: the banner or not, help lines first..last (0 for
// none) from a row on, and the prompt in its row (1-based rows).
struct ScreenShape {
  bool banner;
  int first_line, last_line, first_row;
  const char* prompt;
  int prompt_row;
};

// On a terminal of 24 rows ZEBHelp's screens leave out a row that shows
// nothing, so that all of the text and the prompt stay in view: row 24,
// the blank row above a prompt in row 25, or else row 25, blank below the
// last prompt. The terminal row (0-based) that shows a screen row
// (1-based), or -1 for the row left out.
int TerminalRow(const PtySession& s, const ScreenShape& shape, int screen_row) {
  if (s.Rows() >= 25) return screen_row - 1;
  const int left_out = shape.prompt_row == 25 ? 24 : 25;
  if (screen_row == left_out) return -1;
  return screen_row < left_out ? screen_row - 1 : screen_row - 2;
}

// Checks every row of the screen against the shape.
void ExpectScreen(const PtySession& s, const ScreenShape& shape) {
  std::vector<std::string> want(25);
  if (shape.banner) {
    want[0] = kBanner[0];
    want[1] = kBanner[1];
  }
  if (shape.first_line > 0)
    for (int n = shape.first_line; n <= shape.last_line; ++n)
      want[shape.first_row - 1 + (n - shape.first_line)] = LineText(n);
  want[shape.prompt_row - 1] = shape.prompt;
  for (int r = 0; r < 25; ++r) {
    const int t = TerminalRow(s, shape, r + 1);
    if (t < 0) {
      EXPECT_EQ(want[r], "") << "row " << r + 1 << " left out of view";
      continue;
    }
    // Rows 3 to 6 of the banner are our own wording: only that they hold text.
    if (shape.banner && r >= 2 && r <= 5) {
      EXPECT_FALSE(Row(s, t).empty()) << "banner row " << r + 1 << "\n" << s.ScreenText();
      continue;
    }
    EXPECT_EQ(Row(s, t), want[r]) << "row " << r + 1 << "\n" << s.ScreenText();
  }
}

bool ScreenReady(PtySession& s, const ScreenShape& shape) {
  return s.WaitUntil([&] {
    if (Row(s, TerminalRow(s, shape, shape.prompt_row)) != shape.prompt) return false;
    if (shape.first_line > 0 &&
        Row(s, TerminalRow(s, shape, shape.first_row)) != LineText(shape.first_line))
      return false;
    return true;
  });
}

struct PagingCase {
  const char* what;
  int lines;
  std::vector<ScreenShape> screens;  // the last one ends with kEnd
};

void PrintTo(const PagingCase& c, std::ostream* os) { *os << c.what; }

// Each file paged on an 80x25 terminal and on an 80x24 one.
class HelpPaging : public ::testing::TestWithParam<std::tuple<PagingCase, int>> {};

TEST_P(HelpPaging, ScreensPromptsAndEnd) {
  const PagingCase& c = std::get<0>(GetParam());
  PtyHome dir;
  ASSERT_FALSE(dir.path().empty());
  dir.Put("ZEBHelp.txt", NumberedLines(c.lines));

  PtySession s;
  zebpty::PtyOptions o;
  o.argv = {ZEB_BIN_DIR "/zebhelp"};
  o.cwd = dir.path();
  o.rows = std::get<1>(GetParam());
  ASSERT_TRUE(s.Start(o)) << s.Error();
  for (size_t i = 0; i < c.screens.size(); ++i) {
    SCOPED_TRACE("screen " + std::to_string(i + 1));
    const ScreenShape& shape = c.screens[i];
    ASSERT_TRUE(ScreenReady(s, shape)) << s.ScreenText();
    ExpectScreen(s, shape);
    // The cursor waits right after the prompt.
    const int prompt_row = TerminalRow(s, shape, shape.prompt_row);
    EXPECT_EQ(s.Cursor().row, prompt_row);
    EXPECT_EQ(s.Cursor().col, static_cast<int>(std::string(shape.prompt).size()));
    // No colours of its own: the console's plain 07h, and the normal cursor.
    EXPECT_EQ(s.Attr(prompt_row, 0), 0x07);
    EXPECT_TRUE(s.CursorVisible());
    ASSERT_TRUE(s.Running()) << "the program must wait for a key at each prompt";
    ASSERT_TRUE(s.Send("x"));
  }
  EXPECT_EQ(s.WaitExit(), 0) << s.ScreenText();
  EXPECT_TRUE(ScreenBlank(s)) << s.ScreenText();
  EXPECT_FALSE(s.SanitizerReported()) << s.Output();
}

const PagingCase kPagingCases[] = {
        PagingCase{"empty", 0, {{true, 0, 0, 8, kEnd, 8}}},
        PagingCase{"one line", 1, {{true, 1, 1, 8, kEnd, 9}}},
        PagingCase{"16 lines", 16, {{true, 1, 16, 8, kEnd, 24}}},
        PagingCase{"17 lines", 17, {{true, 1, 16, 8, kContinue, 25}, {false, 17, 17, 1, kEnd, 2}}},
        PagingCase{"39 lines", 39, {{true, 1, 16, 8, kContinue, 25}, {false, 17, 39, 1, kEnd, 24}}},
        PagingCase{"40 lines",
                   40,
                   {{true, 1, 16, 8, kContinue, 25},
                    {false, 17, 39, 1, kContinue, 25},
                    {false, 40, 40, 1, kEnd, 2}}},
        PagingCase{"62 lines",
                   62,
                   {{true, 1, 16, 8, kContinue, 25},
                    {false, 17, 39, 1, kContinue, 25},
                    {false, 40, 62, 1, kEnd, 24}}}};

INSTANTIATE_TEST_SUITE_P(
    Files, HelpPaging, ::testing::Combine(::testing::ValuesIn(kPagingCases), ::testing::Values(25, 24)),
    [](const ::testing::TestParamInfo<std::tuple<PagingCase, int>>& info) {
      const int rows = std::get<1>(info.param);
      return "Lines" + std::to_string(std::get<0>(info.param).lines) +
             (rows == 25 ? std::string() : "_Rows" + std::to_string(rows));
    });

TEST(Help, LinesLongerThanARowWrap) {
  PtyHome dir;
  ASSERT_FALSE(dir.path().empty());
  std::string longline;
  for (int i = 0; i < 100; ++i) longline += static_cast<char>('A' + i % 26);
  dir.Put("ZEBHelp.txt", longline + "\r\nshort\r\n");

  PtySession s;
  ASSERT_TRUE(StartHelp(s, dir.path()));
  ASSERT_TRUE(s.WaitForRowText(10, kEnd)) << s.ScreenText();
  EXPECT_EQ(Row(s, 7), longline.substr(0, 80));
  EXPECT_EQ(Row(s, 8), longline.substr(80));
  EXPECT_EQ(Row(s, 9), "short");
  EXPECT_EQ(Row(s, 10), kEnd);
  ASSERT_TRUE(s.Send(" "));
  EXPECT_EQ(s.WaitExit(), 0);
  EXPECT_TRUE(ScreenBlank(s)) << s.ScreenText();
}

TEST(Help, LinesLongerThan255ShowTheirFirst255Characters) {
  PtyHome dir;
  ASSERT_FALSE(dir.path().empty());
  std::string first255;
  for (int i = 0; i < 255; ++i) first255 += static_cast<char>('0' + i % 10);
  // The rest of the line is skipped, up to and with its line end.
  dir.Put("ZEBHelp.txt", first255 + std::string(45, '#') + "\r\nafter\r\n");

  PtySession s;
  ASSERT_TRUE(StartHelp(s, dir.path()));
  ASSERT_TRUE(s.WaitForRowText(12, kEnd)) << s.ScreenText();
  EXPECT_EQ(Row(s, 7), first255.substr(0, 80));
  EXPECT_EQ(Row(s, 8), first255.substr(80, 80));
  EXPECT_EQ(Row(s, 9), first255.substr(160, 80));
  EXPECT_EQ(Row(s, 10), first255.substr(240));
  EXPECT_EQ(Row(s, 11), "after");
  EXPECT_FALSE(s.Find("#").has_value()) << s.ScreenText();
  ASSERT_TRUE(s.Send(" "));
  EXPECT_EQ(s.WaitExit(), 0);
}

TEST(Help, WrappedLineFromRow23ScrollsToTheEndWithoutPrompts) {
  // Lines 1..15 take rows 8..22; line 16 is 100 characters long and takes
  // rows 23 and 24, leaving the cursor in row 25: no row-24 test holds from
  // then on, so the rest scrolls through and only the closing prompt waits.
  // On 24 rows every row shows something then: the oldest, row 1, is left
  // out, the newest lines and the prompt stay in view.
  PtyHome dir;
  ASSERT_FALSE(dir.path().empty());
  std::string text = NumberedLines(15) + std::string(100, '=') + "\r\n";
  for (int i = 17; i <= 60; ++i) text += LineText(i) + "\r\n";
  dir.Put("ZEBHelp.txt", text);

  for (int rows : {25, 24}) {
    SCOPED_TRACE(std::to_string(rows) + " rows");
    PtySession s;
    zebpty::PtyOptions o;
    o.argv = {ZEB_BIN_DIR "/zebhelp"};
    o.cwd = dir.path();
    o.rows = rows;
    ASSERT_TRUE(s.Start(o)) << s.Error();
    ASSERT_TRUE(s.WaitForRowText(rows - 1, kEnd)) << s.ScreenText();
    // Rows 1..24 hold the last 24 lines written, the prompt is in row 25.
    const int first = 37 + (25 - rows);
    for (int r = 0; r < rows - 1; ++r) EXPECT_EQ(Row(s, r), LineText(first + r)) << "row " << r + 1;
    EXPECT_EQ(s.Find(kContinue), std::nullopt);
    ASSERT_TRUE(s.Send(" "));
    EXPECT_EQ(s.WaitExit(), 0);
    EXPECT_TRUE(ScreenBlank(s)) << s.ScreenText();
  }
}

// The window resized while a page waits for its key, both ways: on 24
// rows the page's text and its prompt stay in view, on 25 rows all of it.
TEST(Help, ResizedAtAPromptTheTextAndThePromptStayInView) {
  PtyHome dir;
  ASSERT_FALSE(dir.path().empty());
  dir.Put("ZEBHelp.txt", NumberedLines(60));
  PtySession s;
  ASSERT_TRUE(StartHelp(s, dir.path()));
  ASSERT_TRUE(s.WaitForRowText(24, kContinue)) << s.ScreenText();
  s.Resize(80, 24);
  // (The terminal itself moves its rows up by one as it shrinks; the
  // program's new frame follows.)
  ASSERT_TRUE(s.WaitUntil([&] { return Row(s, 0) == kBanner[0] && Row(s, 23) == kContinue; }))
      << s.ScreenText();
  EXPECT_EQ(Row(s, 7), LineText(1));
  EXPECT_EQ(Row(s, 22), LineText(16));
  EXPECT_EQ(s.Cursor(), (zebpty::CursorPos{23, static_cast<int>(std::string(kContinue).size())}));
  ASSERT_TRUE(s.Send(" "));
  ASSERT_TRUE(s.WaitForRowText(0, LineText(17))) << s.ScreenText();
  ASSERT_TRUE(s.WaitForRowText(23, kContinue)) << s.ScreenText();
  EXPECT_EQ(Row(s, 22), LineText(39));
  s.Resize(80, 25);
  ASSERT_TRUE(s.WaitUntil([&] { return Row(s, 0) == LineText(17) && Row(s, 24) == kContinue; }))
      << s.ScreenText();
  EXPECT_EQ(Row(s, 22), LineText(39));
  EXPECT_EQ(Row(s, 23), "");
  ASSERT_TRUE(s.Send(" "));
  ASSERT_TRUE(s.WaitForRowText(21, kEnd)) << s.ScreenText();
  ASSERT_TRUE(s.Send(" "));
  EXPECT_EQ(s.WaitExit(), 0);
}

TEST(Help, MissingFileIsReportedAndEndsWithZero) {
  PtyHome dir;
  ASSERT_FALSE(dir.path().empty());

  PtySession s;
  ASSERT_TRUE(StartHelp(s, dir.path()));
  ASSERT_TRUE(s.WaitForRowText(1, kEnd)) << s.ScreenText();
  EXPECT_EQ(Row(s, 0), "*** File not found ***");
  EXPECT_EQ(Row(s, 1), kEnd);
  for (int r = 2; r < 25; ++r) EXPECT_EQ(Row(s, r), "") << "row " << r + 1;  // banner gone
  s.Pause(200);
  ASSERT_TRUE(s.Running()) << "the message waits for a key";
  ASSERT_TRUE(s.Send("q"));
  EXPECT_EQ(s.WaitExit(), 0);
}

TEST(Help, UnreadableFileIsReported) {
  // A directory of that name cannot be opened as a text file, even by root.
  PtyHome dir;
  ASSERT_FALSE(dir.path().empty());
  fs::create_directory(dir.path() + "/ZEBHelp.txt");

  PtySession s;
  ASSERT_TRUE(StartHelp(s, dir.path()));
  ASSERT_TRUE(s.WaitForRowText(1, kEnd)) << s.ScreenText();
  EXPECT_EQ(Row(s, 0), "*** Access denied ***");
  ASSERT_TRUE(s.Send("q"));
  EXPECT_EQ(s.WaitExit(), 0);
}

TEST(Help, ExtendedKeyAnswersTheNextPromptToo) {
  // F1 arrives as two characters (0 and its scan code): the first answers
  // the prompt after line 16, the second the one after line 39 at once.
  PtyHome dir;
  ASSERT_FALSE(dir.path().empty());
  dir.Put("ZEBHelp.txt", NumberedLines(40));

  PtySession s;
  ASSERT_TRUE(StartHelp(s, dir.path()));
  ASSERT_TRUE(s.WaitForRowText(24, kContinue)) << s.ScreenText();
  ASSERT_TRUE(s.Send(zebpty::key::F(1)));
  ASSERT_TRUE(s.WaitForRowText(1, kEnd)) << s.ScreenText();
  ExpectScreen(s, {false, 40, 40, 1, kEnd, 2});
  s.Pause(200);
  ASSERT_TRUE(s.Running()) << "the closing prompt still waits for its own key";
  ASSERT_TRUE(s.Send("x"));
  EXPECT_EQ(s.WaitExit(), 0);
  EXPECT_TRUE(ScreenBlank(s)) << s.ScreenText();
}

TEST(Help, ExtendedKeyAtTheLastContinueAlsoEndsTheProgram) {
  PtyHome dir;
  ASSERT_FALSE(dir.path().empty());
  dir.Put("ZEBHelp.txt", NumberedLines(17));

  PtySession s;
  ASSERT_TRUE(StartHelp(s, dir.path()));
  ASSERT_TRUE(s.WaitForRowText(24, kContinue)) << s.ScreenText();
  ASSERT_TRUE(s.Send(zebpty::key::Seq(zebpty::key::Named::Down)));
  EXPECT_EQ(s.WaitExit(), 0) << s.ScreenText();
  EXPECT_TRUE(ScreenBlank(s)) << s.ScreenText();
}

// How a reader leaves the pager early: the key at a page's prompt, and what
// the program's end then is.
struct LeaveCase {
  const char* what;
  const char* key;
  int exit_code;
  bool screen_cleared;  // the pager's own end clears; Ctrl+C ends at once
};

const LeaveCase kLeaveCases[] = {
    {"Esc", "\x1b", 0, true},
    {"Ctrl+C", "\x03", 130, false},
};

// A reader leaves the pager at any page, on a terminal of 25 rows and of 24:
// Esc ends it as its last prompt does (exit 0, the screen cleared), Ctrl+C at
// once with 130. Either way the help file stays as it was, no file is made
// and the terminal's modes come back as they were.
TEST(Help, EveryPageCanBeLeft) {
  for (const LeaveCase& c : kLeaveCases) {
    for (int rows : {25, 24}) {
      for (int page : {1, 2}) {
        SCOPED_TRACE(std::string(c.what) + " at page " + std::to_string(page) + " on " +
                     std::to_string(rows) + " rows");
        PtyHome dir;
        ASSERT_FALSE(dir.path().empty());
        const std::string text = NumberedLines(80);
        dir.Put("ZEBHelp.txt", text);
        PtySession s;
        ASSERT_TRUE(s.Start(dir.Options({ZEB_BIN_DIR "/zebhelp"}, rows))) << s.Error();
        const int prompt_row = rows - 1;
        ASSERT_TRUE(s.WaitForRowText(prompt_row, kContinue)) << s.ScreenText();
        if (page == 2) {
          ASSERT_TRUE(s.Send(" "));
          ASSERT_TRUE(s.WaitForRowText(0, LineText(17))) << s.ScreenText();
          ASSERT_TRUE(s.WaitForRowText(prompt_row, kContinue)) << s.ScreenText();
        }
        ASSERT_TRUE(s.Send(c.key));
        EXPECT_EQ(s.WaitExit(), c.exit_code) << s.ScreenText();
        EXPECT_FALSE(s.SanitizerReported()) << s.Output();
        if (c.screen_cleared) {
          EXPECT_TRUE(ScreenBlank(s)) << s.ScreenText();
        } else {
          EXPECT_FALSE(ScreenBlank(s)) << "the page stays: " << s.ScreenText();
        }
        EXPECT_TRUE(s.CursorVisible());
        EXPECT_EQ(zebpty::TermiosString(s.CurrentTermios()), zebpty::TermiosString(s.InitialTermios()));
        EXPECT_EQ(zebtest::ReadFile(dir.path() + "/ZEBHelp.txt"), text);
        std::vector<std::string> names;
        for (const auto& e : fs::directory_iterator(dir.path())) names.push_back(e.path().filename());
        EXPECT_EQ(names, std::vector<std::string>{"ZEBHelp.txt"}) << "no file made";
      }
    }
  }
}

// ZEBHelp has no use for the mouse: it never asks the terminal for mouse
// reports, so the terminal's own text selection works on its pages.
TEST(Help, LeavesTheTerminalsMouseAlone) {
  PtyHome dir;
  ASSERT_FALSE(dir.path().empty());
  dir.Put("ZEBHelp.txt", NumberedLines(20));

  PtySession s;
  ASSERT_TRUE(StartHelp(s, dir.path()));
  ASSERT_TRUE(s.WaitForRowText(24, kContinue)) << s.ScreenText();
  ASSERT_TRUE(s.Send(" "));
  ASSERT_TRUE(s.WaitForText(kEnd)) << s.ScreenText();
  ASSERT_TRUE(s.Send("x"));
  EXPECT_EQ(s.WaitExit(), 0);
  for (int mode : {9, 1000, 1002, 1003, 1005, 1006, 1015})
    EXPECT_FALSE(s.DecModeEverSet(mode)) << "mouse mode " << mode;
}

TEST(Help, LinuxLineEndsReadLikeDosOnes) {
  PtyHome dir;
  ASSERT_FALSE(dir.path().empty());
  dir.Put("ZEBHelp.txt", "Help line 1\nHelp line 2\rHelp line 3");

  PtySession s;
  ASSERT_TRUE(StartHelp(s, dir.path()));
  ASSERT_TRUE(s.WaitForRowText(10, kEnd)) << s.ScreenText();
  ExpectScreen(s, {true, 1, 3, 8, kEnd, 11});
  ASSERT_TRUE(s.Send("x"));
  EXPECT_EQ(s.WaitExit(), 0);
}

// A help text saved in UTF-8 on Linux and one saved in code page 437 on DOS
// show the same characters, one cell each: a line of 79 "é" stays in one
// row.
TEST(Help, TextInEitherEncodingShowsItsCharacters) {
  std::string row_of_e_utf8, row_of_e_cp437;
  for (int i = 0; i < 79; ++i) {
    row_of_e_utf8 += "\xC3\xA9";
    row_of_e_cp437 += "\x82";
  }
  struct Case {
    const char* what;
    std::string bytes;
  };
  const Case cases[] = {
      {"UTF-8", "Caf\xC3\xA9, \xC3\x9C" "bersicht, Stra\xC3\x9F" "e \xE2\x86\x92 \xC2\xBD\n" + row_of_e_utf8 +
                    "\nnext\n"},
      {"code page 437", "Caf\x82, \x9A" "bersicht, Stra\xE1" "e ? \xAB\r\n" + row_of_e_cp437 + "\r\nnext\r\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    PtyHome dir;
    ASSERT_FALSE(dir.path().empty());
    dir.Put("ZEBHelp.txt", c.bytes);
    PtySession s;
    ASSERT_TRUE(StartHelp(s, dir.path()));
    ASSERT_TRUE(s.WaitForRowText(10, kEnd)) << s.ScreenText();
    EXPECT_EQ(Row(s, 7), "Caf\xC3\xA9, \xC3\x9C" "bersicht, Stra\xC3\x9F" "e ? \xC2\xBD");
    EXPECT_EQ(Row(s, 8), row_of_e_utf8);
    EXPECT_EQ(Row(s, 9), "next");
    ASSERT_TRUE(s.Send(" "));
    EXPECT_EQ(s.WaitExit(), 0);
  }
}

// ---- the delivered help text ------------------------------------------------

std::string ReadDelivered() { return zebtest::ReadFile(ZEB_SOURCE_DIR "/files/ZEBHelp.txt"); }

TEST(DeliveredHelpText, DosTextLinesOfAtMost78) {
  std::string bytes = ReadDelivered();
  ASSERT_GT(bytes.size(), 1000u) << "files/ZEBHelp.txt is missing or nearly empty";
  ASSERT_EQ(bytes.substr(bytes.size() - 2), "\r\n") << "the last line has its line end";
  for (size_t i = 0; i < bytes.size(); ++i) {
    unsigned char c = static_cast<unsigned char>(bytes[i]);
    if (c == '\r') {
      ASSERT_TRUE(i + 1 < bytes.size() && bytes[i + 1] == '\n') << "lone CR at byte " << i;
    } else if (c == '\n') {
      ASSERT_TRUE(i > 0 && bytes[i - 1] == '\r') << "lone LF at byte " << i;
    } else {
      ASSERT_TRUE(c >= 32 && c < 127) << "byte " << int(c) << " at " << i << " (tab or control)";
    }
  }
  std::vector<std::string> lines = SplitCrLf(bytes);
  for (size_t n = 0; n < lines.size(); ++n)
    EXPECT_LE(lines[n].size(), 78u) << "line " << n + 1 << ": " << lines[n];
}

TEST(DeliveredHelpText, NamesTheProgramsAndMessages) {
  std::string bytes = ReadDelivered();
  for (const char* needle :
       {"ZEBPICK", "ZEBInfo", "ZEBSetup", "ZEBHelp", "zebcmd L.BAT", "Menu.ZEB", "|PAUSE",
        "*** File not found ***", "*** Run ZEBSetup before running this program ***",
        "*** Invalid file ***", "ZEBSetup.set"})
    EXPECT_NE(bytes.find(needle), std::string::npos) << needle;
}

// The shell-line examples of the help text ("uname -s; uname -m", the pipe
// before the pause marker, EXIT) run through zebcmd as the launcher hands
// them over: both commands run, the pipe runs and the pause waits, and EXIT
// ends the batch before its next line.
TEST(DeliveredHelpText, ShellLineExamplesRunThroughZebcmd) {
  const std::string help = ReadDelivered();
  for (const char* example : {"\"uname -s; uname -m\"", "ls -l | wc -l |PAUSE", "EXIT ends L.BAT"})
    ASSERT_NE(help.find(example), std::string::npos) << example;
  PtyHome dir;
  ASSERT_FALSE(dir.path().empty());
  dir.Put("ONE", "x");
  dir.Put("TWO", "y");
  // The pause marker's command block, as the launcher appends it.
  dir.Put("T.BAT", zebtest::CrLf({"@echo off", "uname -s; uname -m", "ls -l | wc -l ", "PAUSE", "EXIT",
                                  "echo after exit"}));
  PtySession s;
  ASSERT_TRUE(s.Start(dir.Options({ZEB_BIN_DIR "/zebcmd", "T.BAT"}))) << s.Error();
  ASSERT_TRUE(s.WaitForText("Press any key to continue . . .")) << s.ScreenText();
  EXPECT_TRUE(s.Find("Linux")) << s.ScreenText();
  EXPECT_EQ(s.Find("Bad command"), std::nullopt) << s.ScreenText();
  // ls -l lists "total" and the batch file, ONE and TWO: a row "4".
  bool counted = false;
  for (int r = 0; r < s.Rows(); ++r) counted = counted || Row(s, r) == "4";
  EXPECT_TRUE(counted) << s.ScreenText();
  s.Send(" ");
  EXPECT_EQ(s.WaitExit(), 0) << s.ScreenText();
  EXPECT_EQ(s.Find("after exit"), std::nullopt) << s.ScreenText();
}

TEST(DeliveredHelpText, PagesThroughZebHelpToTheEnd) {
  std::string bytes = ReadDelivered();
  std::vector<std::string> lines = SplitCrLf(bytes);
  ASSERT_GT(lines.size(), 16u);
  PtyHome dir;
  ASSERT_FALSE(dir.path().empty());
  dir.Put("ZEBHelp.txt", bytes);

  // Lines of at most 78 characters never wrap: 16 on the first screen, 23 on
  // each further one.
  size_t expected_prompts = 1 + (lines.size() - 16 - 1) / 23;
  std::string last = lines.back();
  while (!last.empty() && last.back() == ' ') last.pop_back();

  PtySession s;
  ASSERT_TRUE(StartHelp(s, dir.path()));
  size_t prompts = 0;
  for (;;) {
    ASSERT_TRUE(s.WaitUntil([&] {
      return Row(s, 24) == kContinue || s.FindInRow(s.Cursor().row, kEnd).has_value();
    })) << s.ScreenText();
    if (Row(s, 24) != kContinue) break;
    ++prompts;
    ASSERT_LE(prompts, expected_prompts) << s.ScreenText();
    // The next screen may show the prompt in the same place again, so wait
    // for the frame that the key brings rather than for a change of row 25.
    s.ClearOutput();
    ASSERT_TRUE(s.Send(" "));
    ASSERT_TRUE(s.WaitUntil([&] { return !s.Output().empty(); })) << s.ScreenText();
    ASSERT_TRUE(s.WaitQuiet(150));
  }
  EXPECT_EQ(prompts, expected_prompts);
  int end_row = s.Cursor().row;
  ASSERT_GT(end_row, 0);
  EXPECT_EQ(Row(s, end_row - 1), last);
  ASSERT_TRUE(s.Send(" "));
  EXPECT_EQ(s.WaitExit(), 0);
}

}  // namespace
