// The screen unit on the headless console: attributes, repeated characters,
// direct writes, areas, frames, centring and the adapter detection.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "common/screen.h"
#include "support/headless.h"
#include "platform/video.h"

namespace {

// Every cell '.' in 07h, so that a cell a writer touched stands out.
void FillScreen() {
  // A cell takes two bytes, the character at the even offset and its attribute at the odd one.
  // Column and row count from 1, so cell (col, row) starts at byte ((row - 1) * 80 + col - 1) * 2.
  for (int i = 0; i < kScreenCols * kScreenRows; ++i) {
    VideoRam[i * 2] = '.';
    VideoRam[i * 2 + 1] = 0x07;
  }
}

class ScreenTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The order matters: InitScreen derives VideoSegment and SnowCheck from the adapter the
    // headless console reports, so the console must be in place first. The fill comes last, giving
    // each test a known background. A test that changes the adapter has to repeat the steps it
    // depends on.
    UseHeadless();
    InitScreen();
    FillScreen();
  }
};

// Counts the cells that no longer hold '.' in 07h.
int ChangedCells() {
  // A cell counts once however often it was written, and one rewritten as '.' in 07h does not
  // count at all. Tests that rely on the total must therefore write another character or another
  // colour.
  int n = 0;
  for (int i = 0; i < kScreenCols * kScreenRows; ++i)
    if (VideoRam[i * 2] != '.' || VideoRam[i * 2 + 1] != 0x07) ++n;
  return n;
}

TEST(MakeAttribute, BackgroundTimesSixteenOrForeground) {
  struct Case {
    int fore, back;
    uint8_t attr;
  };
  // The background is shifted up four bits and combined by OR, not by addition: {17, 1} gives 0x10
  // | 0x11 = 0x11, where a sum would give 0x21. A background of 8 or more reaches the top bit, as
  // in {4, 8} with 0x84.
  const Case cases[] = {
      {14, 1, 0x1E}, {7, 0, 0x07}, {17, 1, 0x11}, {15, 7, 0x7F}, {0, 15, 0xF0}, {4, 8, 0x84},
  };
  for (const Case& c : cases)
    EXPECT_EQ(MakeAttribute(c.fore, c.back), c.attr) << c.fore << "," << c.back;
}

TEST(RepeatChar, CountOutsideOneToEightyGivesOne) {
  struct Case {
    int count;
    size_t length;
  };
  // Both ends of the range are tried with their neighbours: 80 still gives eighty characters,
  // while 81 falls back to one and is not cut to 80. Zero and negative counts give one character
  // too, never an empty string.
  const Case cases[] = {{0, 1}, {1, 1}, {2, 2}, {79, 79}, {80, 80}, {81, 1}, {-5, 1}, {255, 1}};
  for (const Case& c : cases) {
    std::string s = RepeatChar(c.count, 'x');
    EXPECT_EQ(s, std::string(c.length, 'x')) << "count " << c.count;
  }
  // A code above 127 is negative where char is signed; the byte must still come through unchanged.
  EXPECT_EQ(RepeatChar(3, '\xC4'), "\xC4\xC4\xC4");
}

TEST_F(ScreenTest, PutTextStoresCharacterAndAttributeWords) {
  PutText(3, 2, 0x1E, "Hi!");
  // Row 2 starts 80 * 2 = 160 bytes in, and column 3 lies two cells, or 4 bytes, further on.
  // Reading the raw bytes here checks the layout without help from ScreenText and ScreenAttr.
  EXPECT_EQ(VideoRam[160 + 4], 'H');
  EXPECT_EQ(VideoRam[160 + 5], 0x1E);
  EXPECT_EQ(ScreenText(3, 2, 3), "Hi!");
  EXPECT_EQ(ScreenAttr(5, 2), 0x1E);
  EXPECT_EQ(ChangedCells(), 3);
}

TEST_F(ScreenTest, PutTextEmptyWritesNothing) {
  PutText(1, 1, 0x70, "");
  EXPECT_EQ(ChangedCells(), 0);
}

TEST_F(ScreenTest, PutTextRunsOnIntoTheNextRow) {
  PutText(75, 10, 0x4F, "ABCDEFGHIJ");
  // Columns 75 to 80 take six characters, A to F; G to J go on at column 1 of row 11. The dots at
  // columns 74 and 5 show that neither end reaches a cell too far.
  EXPECT_EQ(ScreenText(75, 10, 6), "ABCDEF");
  EXPECT_EQ(ScreenText(1, 11, 4), "GHIJ");
  EXPECT_EQ(ScreenAttr(1, 11), 0x4F);
  EXPECT_EQ(ScreenAttr(4, 11), 0x4F);
  EXPECT_EQ(ScreenChar(5, 11), '.');
  EXPECT_EQ(ScreenChar(74, 10), '.');
  EXPECT_EQ(ChangedCells(), 10);
}

TEST_F(ScreenTest, PutTextStopsAtTheEndOfVideoMemory) {
  // The last row, column 75: six cells are left on the screen; the rest of
  // the text is not stored anywhere (the sanitizers watch the buffer).
  PutText(75, 25, 0x2A, "0123456789");
  EXPECT_EQ(ScreenText(75, 25, 6), "012345");
  EXPECT_EQ(ChangedCells(), 6);
  // Entirely below the screen: nothing at all.
  PutText(1, 26, 0x2A, "below");
  // The screen is not refilled between the two calls, so the six cells are still those of the
  // first.
  EXPECT_EQ(ChangedCells(), 6);
}

TEST_F(ScreenTest, PutTextBeforeTheStartWritesOnlyTheCellsOnTheScreen) {
  // Row 0: its 80 cells lie before the buffer; the 81st character lands in
  // row 1, column 1.
  std::string text(80, 'a');
  text += "BC";
  PutText(1, 0, 0x07, text);
  EXPECT_EQ(ScreenText(1, 1, 3), "BC.");
  EXPECT_EQ(ChangedCells(), 2);
}

TEST_F(ScreenTest, PutTextWithSnowCheckWritesTheSameCells) {
  UseHeadless(HeadlessConfig{3, Adapter::Cga, false, false});
  InitScreen();
  // Without the snow check the remaining lines would only repeat the ordinary write, so the test
  // stops here if it is off.
  ASSERT_TRUE(SnowCheck);
  FillScreen();
  PutText(79, 1, 0x1F, "wrap");
  EXPECT_EQ(ScreenText(79, 1, 2), "wr");
  EXPECT_EQ(ScreenText(1, 2, 2), "ap");
  EXPECT_EQ(ScreenAttr(2, 2), 0x1F);
  EXPECT_EQ(ChangedCells(), 4);
}

TEST_F(ScreenTest, ClearAreaCutsTheRightEdgeToColumnEighty) {
  // Uncut, a run of 100 blanks from row 2 would reach 20 cells into row 3, which is why that row
  // is checked for dots. The total is 2 * 80 = 160.
  ClearArea(1, 1, 100, 2, 7, 1);
  for (int row = 1; row <= 2; ++row)
    for (int col = 1; col <= 80; ++col) {
      ASSERT_EQ(ScreenChar(col, row), ' ') << col << "," << row;
      ASSERT_EQ(ScreenAttr(col, row), 0x17) << col << "," << row;
    }
  EXPECT_EQ(ScreenRow(3), std::string(80, '.'));
  EXPECT_EQ(ChangedCells(), 160);
}

TEST_F(ScreenTest, ClearAreaRectangle) {
  ClearArea(10, 5, 14, 7, 15, 4);
  for (int row = 5; row <= 7; ++row) {
    // Seven cells from column 9 take in one untouched neighbour on each side of the five blanks in
    // columns 10 to 14.
    EXPECT_EQ(ScreenText(9, row, 7), ".     .") << row;
    EXPECT_EQ(ScreenAttr(10, row), 0x4F);
    EXPECT_EQ(ScreenAttr(14, row), 0x4F);
  }
  EXPECT_EQ(ChangedCells(), 15);
}

TEST_F(ScreenTest, ClearAreaWithRightBeforeLeftWritesOneBlankPerRow) {
  // The width works out as 5 - 10 + 1 = -4, yet each of the two rows gets a single blank at the
  // left column.
  ClearArea(10, 5, 5, 6, 0, 7);
  EXPECT_EQ(ScreenText(9, 5, 3), ". .");
  EXPECT_EQ(ScreenText(9, 6, 3), ". .");
  EXPECT_EQ(ScreenAttr(10, 5), 0x70);
  EXPECT_EQ(ChangedCells(), 2);
}

TEST_F(ScreenTest, ClearAreaWithBottomAboveTopWritesNothing) {
  ClearArea(1, 6, 80, 5, 0, 7);
  EXPECT_EQ(ChangedCells(), 0);
}

// The characters expected for one frame style, as code page 437 codes: the four corners, then the
// horizontal and the vertical edge.
struct StyleChars {
  int style;
  uint8_t tl, tr, bl, br, h, v;
};
// Style 0 draws blanks and 1 to 4 draw box characters: single, double, double sides with single
// edges, and the reverse. Any other number tried here is itself the character for the whole frame,
// so 177 gives 0xB1 everywhere and 5 gives character 5.
const StyleChars kStyles[] = {
    {0, 0x20, 0x20, 0x20, 0x20, 0x20, 0x20}, {1, 0xDA, 0xBF, 0xC0, 0xD9, 0xC4, 0xB3},
    {2, 0xC9, 0xBB, 0xC8, 0xBC, 0xCD, 0xBA}, {3, 0xD6, 0xB7, 0xD3, 0xBD, 0xC4, 0xBA},
    {4, 0xD5, 0xB8, 0xD4, 0xBE, 0xCD, 0xB3}, {177, 0xB1, 0xB1, 0xB1, 0xB1, 0xB1, 0xB1},
    {5, 5, 5, 5, 5, 5, 5},
};

TEST_F(ScreenTest, DrawFrameStyles) {
  for (const StyleChars& s : kStyles) {
    SCOPED_TRACE("style " + std::to_string(s.style));
    // Every style is drawn on the same rectangle, so the previous frame has to go before the cells
    // are counted.
    FillScreen();
    DrawFrame(10, 4, 20, 8, 14, 1, s.style);
    EXPECT_EQ(ScreenChar(10, 4), s.tl);
    EXPECT_EQ(ScreenChar(20, 4), s.tr);
    EXPECT_EQ(ScreenChar(10, 8), s.bl);
    EXPECT_EQ(ScreenChar(20, 8), s.br);
    for (int col = 11; col <= 19; ++col) {
      EXPECT_EQ(ScreenChar(col, 4), s.h) << col;
      EXPECT_EQ(ScreenChar(col, 8), s.h) << col;
    }
    for (int row = 5; row <= 7; ++row) {
      EXPECT_EQ(ScreenChar(10, row), s.v) << row;
      EXPECT_EQ(ScreenChar(20, row), s.v) << row;
      EXPECT_EQ(ScreenText(11, row, 9), std::string(9, '.')) << "inside untouched, row " << row;
    }
    for (int row = 4; row <= 8; ++row) {
      EXPECT_EQ(ScreenAttr(10, row), 0x1E);
      EXPECT_EQ(ScreenAttr(20, row), 0x1E);
    }
    // Top and bottom take 11 cells each, corners included, and the three rows between add two
    // sides each: 22 + 6 = 28.
    EXPECT_EQ(ChangedCells(), 11 * 2 + 3 * 2);
  }
}

TEST_F(ScreenTest, DrawFrameTwoColumnsWideShowsCornersAndSidesOnly) {
  for (const StyleChars& s : kStyles) {
    SCOPED_TRACE("style " + std::to_string(s.style));
    FillScreen();
    // Nothing lies between the corners, as 31 - 30 - 1 = 0, and zero is a count for which
    // RepeatChar still gives one character. The right-hand corners have to be what remains visible
    // in column 31.
    DrawFrame(30, 10, 31, 13, 7, 0, s.style);
    EXPECT_EQ(ScreenChar(30, 10), s.tl);
    EXPECT_EQ(ScreenChar(31, 10), s.tr);
    EXPECT_EQ(ScreenChar(30, 13), s.bl);
    EXPECT_EQ(ScreenChar(31, 13), s.br);
    for (int row = 11; row <= 12; ++row) {
      EXPECT_EQ(ScreenChar(30, row), s.v);
      EXPECT_EQ(ScreenChar(31, row), s.v);
    }
    // The one-character edges went under the right-hand corners, nothing
    // spilled to the right.
    for (int row = 10; row <= 13; ++row) EXPECT_EQ(ScreenChar(32, row), '.') << row;
    for (int row = 10; row <= 13; ++row) EXPECT_EQ(ScreenChar(29, row), '.') << row;
  }
}

TEST_F(ScreenTest, DrawFilledFrameClearsTheInside) {
  DrawFilledFrame(5, 3, 12, 6, 15, 2, 2);
  EXPECT_EQ(ScreenChar(5, 3), 0xC9);
  EXPECT_EQ(ScreenChar(12, 6), 0xBC);
  for (int row = 4; row <= 5; ++row) {
    EXPECT_EQ(ScreenText(6, row, 6), "      ") << row;
    EXPECT_EQ(ScreenAttr(6, row), 0x2F);
    EXPECT_EQ(ScreenAttr(11, row), 0x2F);
  }
  // Unlike DrawFrame, the inside counts as well: 8 columns by 4 rows.
  EXPECT_EQ(ChangedCells(), 8 * 4);
}

TEST_F(ScreenTest, WriteColouredUsesTheColours) {
  WriteColoured(40, 12, 12, 3, "abc");
  EXPECT_EQ(ScreenText(40, 12, 3), "abc");
  EXPECT_EQ(ScreenAttr(40, 12), 0x3C);
  EXPECT_EQ(ChangedCells(), 3);
}

TEST_F(ScreenTest, Centring) {
  struct Case {
    const char* what;
    int left, right;  // 0, 0: WriteCentred
    std::string text;
    int start;
  };
  // WriteCentred starts at 40 - length div 2, so 10 and 11 characters both start at 35.
  // WriteCentredBetween halves the free space: in 10 to 20, four characters leave 7, and 10 + 7
  // div 2 = 13. Over 1 to 80 the two differ for ten characters, 35 against 36. A text longer than
  // the span starts at its left end.
  const std::vector<Case> cases = {
      {"centred, 10 chars", 0, 0, "0123456789", 35},
      {"centred, 11 chars", 0, 0, "0123456789A", 35},
      {"centred, 1 char", 0, 0, "x", 40},
      {"between 1 and 80, 10 chars", 1, 80, "0123456789", 36},
      {"between 1 and 80, 11 chars", 1, 80, "0123456789A", 35},
      {"between 10 and 20, 4 chars", 10, 20, "abcd", 13},
      {"between 10 and 20, exactly 11", 10, 20, "abcdefghijk", 10},
      {"between 10 and 20, longer than the span", 10, 20, "abcdefghijklmno", 10},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    FillScreen();
    if (c.left == 0) {
      WriteCentred(9, 14, 1, c.text);
    } else {
      WriteCentredBetween(c.left, c.right, 9, 14, 1, c.text);
    }
    EXPECT_EQ(ScreenText(c.start, 9, static_cast<int>(c.text.size())), c.text);
    EXPECT_EQ(ScreenChar(c.start - 1, 9), '.');
    EXPECT_EQ(ScreenAttr(c.start, 9), 0x1E);
    // The full length is expected even for the 15 characters in a span of 11: the text runs past
    // the right end and is not cut.
    EXPECT_EQ(ChangedCells(), static_cast<int>(c.text.size()));
  }
}

TEST_F(ScreenTest, GetVideoModeIsTheBiosMode) {
  UseHeadless(HeadlessConfig{7, Adapter::Monochrome, false, false});
  // InitScreen is not called after either switch, so the mode must come from the console at the
  // time of the call, not from a value kept at start-up.
  EXPECT_EQ(GetVideoMode(), 7);
  UseHeadless(HeadlessConfig{3, Adapter::Vga, false, false});
  EXPECT_EQ(GetVideoMode(), 3);
}

TEST(DetectAdapter, AnswersOfTheBiosAndTheStartUp) {
  struct Case {
    const char* what;
    HeadlessConfig cfg;
    int code;
    uint16_t segment;
    bool snow;
  };
  // The segment follows the mode: 0xB000 for 7, 0xB800 for 3. An EGA gives 2 only when its
  // monochrome setting agrees with the mode; otherwise the mode decides, 1 for mode 3 and 0 for
  // mode 7. In these cases the snow check goes with code 1 alone.
  const Case cases[] = {
      {"VGA in mode 3", {3, Adapter::Vga, true, false}, 4, 0xB800, false},
      {"VGA in mode 7", {7, Adapter::Vga, true, false}, 4, 0xB000, false},
      {"MCGA", {3, Adapter::Mcga, true, false}, 3, 0xB800, false},
      {"EGA driving a colour display", {3, Adapter::Ega, true, false}, 2, 0xB800, false},
      {"EGA driving a monochrome display", {7, Adapter::Ega, true, true}, 2, 0xB000, false},
      {"EGA set up as monochrome, mode 3", {3, Adapter::Ega, true, true}, 1, 0xB800, true},
      {"EGA set up as colour, mode 7", {7, Adapter::Ega, true, false}, 0, 0xB000, false},
      {"colour graphics adapter", {3, Adapter::Cga, true, false}, 1, 0xB800, true},
      {"monochrome adapter", {7, Adapter::Monochrome, true, false}, 0, 0xB000, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    UseHeadless(c.cfg);
    EXPECT_EQ(DetectAdapter(), c.code);
    // Both variables start with a value that is wrong for the case, so a pass means that
    // InitScreen set them.
    VideoSegment = 0;
    SnowCheck = !c.snow;
    InitScreen();
    EXPECT_EQ(VideoSegment, c.segment);
    EXPECT_EQ(SnowCheck, c.snow);
  }
}

}  // namespace
