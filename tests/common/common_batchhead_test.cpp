// The head of L.BAT: one wording in code, and the delivered file carries it.
#include <gtest/gtest.h>

#include <string>

#include "common/batchhead.h"
#include "support/files.h"

namespace {

using zebtest::ReadFile;

TEST(BatchHead, LinesInOrderWithHomeDriveAndDirectory) {
  // Covers a root directory, a nested one and a single level, each on a different drive.
  struct Case {
    std::string drive, dir;
  } cases[] = {{"C", "\\"}, {"D", "\\TOOLS\\ZEB"}, {"E", "\\MENU"}};
  for (const Case& c : cases) {
    std::string lines[kBatchHeadLineCount];
    BatchHeadLines(c.drive, c.dir, lines);
    EXPECT_EQ(lines[0], "Echo off");
    EXPECT_EQ(lines[1], ":Start");
    EXPECT_EQ(lines[2], "Cls");
    EXPECT_EQ(lines[3], c.drive + ":");
    EXPECT_EQ(lines[4], "cd " + c.dir);
    EXPECT_EQ(lines[5], "Echo Zebrant - Version 2.2");
    // The banner lines are checked for form only: each starts with "Echo ", which is five
    // characters, so a size above 5 means some text follows.
    for (int i = 6; i <= 9; ++i) {
      EXPECT_EQ(lines[i].rfind("Echo ", 0), 0u) << "line " << i + 1 << ": " << lines[i];
      EXPECT_GT(lines[i].size(), 5u) << "line " << i + 1;
    }
    EXPECT_EQ(lines[10], "ZEBPICK");
  }
}

// Looks for key words only, so the rest of the banner wording can change without failing here.
TEST(BatchHead, BannerLinesNameAuthorToolCopyrightAndRights) {
  std::string lines[kBatchHeadLineCount];
  BatchHeadLines("C", "\\", lines);
  EXPECT_NE(lines[6].find("Written by"), std::string::npos) << lines[6];
  EXPECT_NE(lines[7].find("C++"), std::string::npos) << lines[7];
  EXPECT_NE(lines[8].find("Copyright"), std::string::npos) << lines[8];
  EXPECT_NE(lines[9].find("rights reserved"), std::string::npos) << lines[9];
}

TEST(BatchHead, TextIsTheLinesWithCrLf) {
  std::string lines[kBatchHeadLineCount];
  BatchHeadLines("D", "\\GAMES", lines);
  std::string text;
  BatchHeadText("D", "\\GAMES", text);
  std::string expect;
  // The last line gets its CR LF too, so the text must end with one.
  for (const std::string& l : lines) expect += l + "\r\n";
  EXPECT_EQ(text, expect);
  // Two calls give byte-identical heads.
  std::string again;
  BatchHeadText("D", "\\GAMES", again);
  EXPECT_EQ(again, text);
}

// A byte for byte comparison: changing the head's wording in code means changing files/L.BAT with
// it.
TEST(BatchHead, DeliveredFileIsTheHeadForDriveCRoot) {
  std::string delivered = ReadFile(std::string(ZEB_SOURCE_DIR) + "/files/L.BAT");
  std::string head;
  BatchHeadText("C", "\\", head);
  EXPECT_EQ(delivered, head);
  // Ctrl-Z marks the end of a text file under DOS.
  EXPECT_EQ(delivered.find('\x1a'), std::string::npos) << "no Ctrl-Z in the delivered file";
}

}  // namespace
