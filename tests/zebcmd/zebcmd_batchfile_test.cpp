// The batch file reader and line parser: reading a line at an offset, the
// kinds of lines, labels.
#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <string>

#include "support/files.h"
#include "zebcmd/batchfile.h"

namespace fs = std::filesystem;
using namespace zebcmd;

namespace {

using zebtest::TempDir;

// Each row is one call on a freshly written file. The offset handed back is the one to pass in
// next: with "AB\r\nCD\r\n", offset 0 gives "AB" and 4, offset 4 gives "CD" and 8, and offset 8
// gives End.
TEST(ZebcmdRead, LinesAtOffsets) {
  struct Case {
    const char* what;
    std::string bytes;
    uint64_t offset;
    ReadResult result;
    std::string line;
    // Where the following line starts, counted in bytes of the file and not in characters kept. A
    // line of 300 "x" is cut to 255, yet next is 300 + 2 = 302, so the cut part is skipped and not
    // read as a line of its own. After "AB" before Ctrl-Z it is 2, the Ctrl-Z itself, so the
    // following read ends there.
    uint64_t next;
  } cases[] = {
      {"CR LF", "AB\r\nCD\r\n", 0, ReadResult::Line, "AB", 4},
      {"second line", "AB\r\nCD\r\n", 4, ReadResult::Line, "CD", 8},
      {"at the end", "AB\r\nCD\r\n", 8, ReadResult::End, "", 0},
      {"beyond the end", "AB\r\n", 50, ReadResult::End, "", 0},
      {"LF", "AB\nCD\n", 0, ReadResult::Line, "AB", 3},
      {"lone CR", "AB\rCD", 0, ReadResult::Line, "AB", 3},
      {"CR as the last byte", "AB\r", 0, ReadResult::Line, "AB", 3},
      {"LF CR is two ends", "AB\n\rCD", 3, ReadResult::Line, "", 4},
      {"empty line", "\r\nX", 0, ReadResult::Line, "", 2},
      {"last line without end", "AB\r\nCD", 4, ReadResult::Line, "CD", 6},
      {"Ctrl-Z ends a line, not consumed", "AB\x1a" "CD\r\n", 0, ReadResult::Line, "AB", 2},
      {"Ctrl-Z at the offset ends", "AB\x1a" "CD\r\n", 2, ReadResult::End, "", 0},
      {"Ctrl-Z first", "\x1a" "AB\r\n", 0, ReadResult::End, "", 0},
      {"long line cut", std::string(300, 'x') + "\r\nNEXT", 0, ReadResult::Line,
       std::string(255, 'x'), 302},
      {"after a long line", std::string(300, 'x') + "\r\nNEXT", 302, ReadResult::Line, "NEXT",
       306},
      {"longer than one read block", std::string(5000, 'y') + "\nZ", 0, ReadResult::Line,
       std::string(255, 'y'), 5001},
  };
  TempDir t;
  for (const Case& c : cases) {
    // All rows reuse the name T.BAT, so a reader that held on to the bytes of an earlier row would
    // fail here.
    std::string p = t.Write("T.BAT", c.bytes);
    // Starts non-empty to prove that the reader replaces the text and does not append to it; the
    // "empty line" row has to bring back "".
    std::string line = "junk";
    uint64_t next = 0;
    ReadResult r = ReadBatchLine(p, c.offset, line, next);
    EXPECT_EQ(r, c.result) << c.what;
    // After End the line and the next offset are not compared, so callers cannot rely on what the
    // two hold then.
    if (c.result == ReadResult::Line) {
      EXPECT_EQ(line, c.line) << c.what;
      EXPECT_EQ(next, c.next) << c.what;
    }
  }
}

// A file that is gone has a result of its own, so that a caller can tell it from one read to its
// end.
TEST(ZebcmdRead, MissingFile) {
  TempDir t;
  std::string line;
  uint64_t next = 0;
  EXPECT_EQ(ReadBatchLine(t.path() + "/NONE.BAT", 0, line, next), ReadResult::Missing);
}

// The reader gets a path and an offset with each call, so a batch file may be replaced between two
// of its lines. The position is a plain byte count: if the first line had changed its length,
// offset 7 would fall elsewhere in the new text.
TEST(ZebcmdRead, RewrittenFileIsReadAtTheSavedOffset) {
  TempDir t;
  std::string p = t.Write("L.BAT", "FIRST\r\nSECOND\r\n");
  std::string line;
  uint64_t next = 0;
  ASSERT_EQ(ReadBatchLine(p, 0, line, next), ReadResult::Line);
  ASSERT_EQ(next, 7u);
  // Same first line, new rest: what stands at offset 7 now counts.
  t.Write("L.BAT", "FIRST\r\nOTHER\r\nMORE\r\n");
  // The variable next goes in as the offset and comes back as the following one: 7, then 14 after
  // "OTHER\r\n", then 20 after "MORE\r\n", which is the end of the file.
  ASSERT_EQ(ReadBatchLine(p, next, line, next), ReadResult::Line);
  EXPECT_EQ(line, "OTHER");
  ASSERT_EQ(ReadBatchLine(p, next, line, next), ReadResult::Line);
  EXPECT_EQ(line, "MORE");
  EXPECT_EQ(ReadBatchLine(p, next, line, next), ReadResult::End);
}

TEST(ZebcmdRead, ScanningBytesStopsAtCtrlZ) {
  // The literal is split after \x1a because a hex escape takes in every hex digit that follows,
  // and "D" is one. The three line ends differ on purpose: CR LF leads to 3, LF to 5 and a lone CR
  // to 7, where the Ctrl-Z stands.
  const std::string text = "A\r\nB\nC\r\x1a" "D\r\n";
  struct Want {
    std::string text;
    uint64_t next;
  } want[] = {{"A", 3}, {"B", 5}, {"C", 7}};
  uint64_t at = 0;
  std::string line;
  for (const Want& w : want) {
    uint64_t next = 0;
    ASSERT_EQ(ScanBatchLine(text, at, line, next), ReadResult::Line) << w.text;
    EXPECT_EQ(line, w.text);
    EXPECT_EQ(next, w.next);
    at = next;
  }
  uint64_t next = 0;
  // The scan is now at offset 7, on the Ctrl-Z, so the "D" behind it is never given as a line.
  EXPECT_EQ(ScanBatchLine(text, at, line, next), ReadResult::End);
}

// A batch file written in UTF-8 gives its lines as code page 437
// characters; offsets stay byte offsets. Any other file gives its bytes.
TEST(ZebcmdRead, Utf8FilesAreReadAsTheirCharacters) {
  // There is no result column, as every row must give a line. The bytes \x82 and \xc9\xcd\xbb are
  // not valid UTF-8, so those rows must come back unchanged.
  struct Case {
    const char* what;
    std::string bytes;
    uint64_t offset;
    std::string line;
    uint64_t next;
  } cases[] = {
      {"UTF-8 line", "ECHO Caf\xc3\xa9\r\nX\r\n", 0, "ECHO Caf\x82", 12},
      {"after a UTF-8 line", "ECHO Caf\xc3\xa9\r\nX\r\n", 12, "X", 15},
      {"ASCII line of a UTF-8 file", "REM\r\nECHO \xe2\x95\x94\r\n", 0, "REM", 5},
      {"box drawing", "REM\r\nECHO \xe2\x95\x94\r\n", 5, "ECHO \xc9", 15},
      {"not in the code page", "ECHO \xe2\x82\xac\n", 0, "ECHO ?", 9},
      {"code page 437 bytes", "ECHO Caf\x82\r\n", 0, "ECHO Caf\x82", 11},
      {"CP437 box chars", "ECHO \xc9\xcd\xbb\r\n", 0, "ECHO \xc9\xcd\xbb", 10},
      {"long UTF-8 line", std::string(300 * 1, 'x') + "\r\n\xc3\xa9", 0, std::string(255, 'x'), 302},
      {"255 characters of two bytes", [] {
         // The limit of 255 counts characters after the conversion, not bytes: 300 characters of
         // two bytes are cut to 255 bytes of \x82, while next is 600 + 2 = 602. A limit on the raw
         // bytes would keep only about half as many.
         std::string s;
         for (int i = 0; i < 300; ++i) s += "\xc3\xa9";
         return s + "\r\nZ";
       }(), 0, std::string(255, '\x82'), 602},
  };
  TempDir t;
  for (const Case& c : cases) {
    std::string p = t.Write("U.BAT", c.bytes);
    std::string line;
    uint64_t next = 0;
    ASSERT_EQ(ReadBatchLine(p, c.offset, line, next), ReadResult::Line) << c.what;
    EXPECT_EQ(line, c.line) << c.what;
    EXPECT_EQ(next, c.next) << c.what;
  }
  // A label with a non-ASCII character is found by its characters.
  std::string p = t.Write("L.BAT", "GOTO Caf\xc3\xa9\r\n:Caf\xc3\xa9\r\nX\r\n");
  uint64_t at = 0;
  EXPECT_EQ(FindLabelInFile(p, "Caf\x82", at), LabelSearch::Found);
  // The offset is that of the line after the label, in bytes of the UTF-8 file: 12 for the GOTO
  // line and 8 for the label line, where the accented letter counts as two.
  EXPECT_EQ(at, 20u);
  // One with a character that code page 437 lacks is read, and found, as "?".
  p = t.Write("E.BAT", "GOTO \xe2\x82\xac" "1\r\n:\xe2\x82\xac" "1\r\nX\r\n");
  std::string line;
  uint64_t next = 0;
  ASSERT_EQ(ReadBatchLine(p, 0, line, next), ReadResult::Line);
  // The GOTO argument has already gone through the conversion, so the search must convert the
  // label line in the same way or the two would not match.
  ASSERT_EQ(ParseLine(line).arg, "?1");
  EXPECT_EQ(FindLabelInFile(p, ParseLine(line).arg, at), LabelSearch::Found);
  EXPECT_EQ(at, 18u);
}

// A command word must end where the word ends: "CDX", "TYPEX" and "PAUSED" are programs.
// "CD\\GAMES" and "CD.." are still CD, as a backslash or a dot may follow it directly.
TEST(ZebcmdParse, KindsOfLines) {
  struct Case {
    const char* line;
    LineKind kind;
    // Set by a leading "@", which is taken off before the kind is found: "@ZEBPICK" is the program
    // ZEBPICK with quiet set.
    bool quiet;
    // What it holds depends on the kind: a label's first word without its colon, a drive letter in
    // upper case, or a path as typed, with characters such as ";" and "$" left alone.
    std::string arg;
    // Filled for programs only, with everything behind the first word, blanks included, so that
    // arg and rest together give the command as written. "|" and ">" end the first word but ";"
    // does not: "PROG|MORE" gives "PROG" and "|MORE", "id; echo hi" gives "id;" and " echo hi".
    std::string rest;
  } cases[] = {
      {"", LineKind::Blank, false, "", ""},
      {"   \t ", LineKind::Blank, false, "", ""},
      {":Start", LineKind::Label, false, "Start", ""},
      {"  :Loop here", LineKind::Label, false, "Loop", ""},
      {"Goto Start", LineKind::Goto, false, "Start", ""},
      {"GOTO :start", LineKind::Goto, false, "start", ""},
      {"goto   Loop  ", LineKind::Goto, false, "Loop", ""},
      {"GOTO", LineKind::Goto, false, "", ""},
      {"Cls", LineKind::Cls, false, "", ""},
      {"CLS  ", LineKind::Cls, false, "", ""},
      {"D:", LineKind::Drive, false, "D", ""},
      {"c:   ", LineKind::Drive, false, "C", ""},
      {"CD\\GAMES\\CHESS", LineKind::Cd, false, "\\GAMES\\CHESS", ""},
      {"CD..", LineKind::Cd, false, "..", ""},
      {"cd \\X   ", LineKind::Cd, false, "\\X", ""},
      {"CD X:\\Y", LineKind::Cd, false, "X:\\Y", ""},
      {"CHDIR \\A", LineKind::Cd, false, "\\A", ""},
      {"CD", LineKind::Cd, false, "", ""},
      {"CD    ", LineKind::Cd, false, "", ""},
      {"CD a;b$(touch x)'q\"", LineKind::Cd, false, "a;b$(touch x)'q\"", ""},
      {"PAUSE", LineKind::Pause, false, "", ""},
      {"pause  ", LineKind::Pause, false, "", ""},
      {"REM anything | here > x", LineKind::Rem, false, "", ""},
      {"@REM quiet", LineKind::Rem, true, "", ""},
      {"ZEBPICK", LineKind::Program, false, "ZEBPICK", ""},
      {"CHESS ", LineKind::Program, false, "CHESS", " "},
      {"TYPE README.TXT|MORE", LineKind::Type, false, "README.TXT", ""},
      {"type  d:\\x.txt  ", LineKind::Type, false, "d:\\x.txt", ""},
      {"TYPEX", LineKind::Program, false, "TYPEX", ""},
      {"PROG|MORE", LineKind::Program, false, "PROG", "|MORE"},
      {"PROG>OUT", LineKind::Program, false, "PROG", ">OUT"},
      {"CDX", LineKind::Program, false, "CDX", ""},
      {"ECHOX", LineKind::Program, false, "ECHOX", ""},
      {"REMARK", LineKind::Program, false, "REMARK", ""},
      {"PAUSED", LineKind::Program, false, "PAUSED", ""},
      {"D:\\TOOLS\\X arg", LineKind::Program, false, "D:\\TOOLS\\X", " arg"},
      {"@ZEBPICK", LineKind::Program, true, "ZEBPICK", ""},
      {"EXIT", LineKind::Exit, false, "", ""},
      {"exit  ", LineKind::Exit, false, "", ""},
      {"@Exit now", LineKind::Exit, true, "", ""},
      {"EXITS", LineKind::Program, false, "EXITS", ""},
      {"id; echo hi", LineKind::Program, false, "id;", " echo hi"},
      {"false || echo x", LineKind::Program, false, "false", " || echo x"},
  };
  for (const Case& c : cases) {
    ParsedLine p = ParseLine(c.line);
    EXPECT_EQ(p.kind, c.kind) << c.line;
    EXPECT_EQ(p.quiet, c.quiet) << c.line;
    EXPECT_EQ(p.arg, c.arg) << c.line;
    EXPECT_EQ(p.rest, c.rest) << c.line;
  }
}

// One separator after ECHO is dropped and the rest is text, so "ECHO  two blanks" keeps its second
// blank. With a dot as separator ON and OFF lose their meaning: "ECHO.OFF" is the text "OFF". A
// redirection is taken off first, which makes "ECHO>F" a bare ECHO and lets "ECHO OFF > F" still
// switch.
TEST(ZebcmdParse, EchoForms) {
  struct Case {
    const char* line;
    // A bare ECHO has state, ECHO ON or OFF has set with the choice in on, and a line with neither
    // prints its text, which may be empty as for "ECHO.".
    bool state, set, on;
    std::string text;
  } cases[] = {
      {"ECHO", true, false, false, ""},
      {"echo   ", true, false, false, ""},
      {"Echo off", false, true, false, ""},
      {"ECHO ON", false, true, true, ""},
      {"echo  Off  ", false, true, false, ""},
      {"ECHO.", false, false, false, ""},
      {"ECHO.OFF", false, false, false, "OFF"},
      {"ECHO hello world", false, false, false, "hello world"},
      {"ECHO  two blanks", false, false, false, " two blanks"},
      {"ECHO/slash", false, false, false, "slash"},
      {"ECHO,comma", false, false, false, "comma"},
      {"ECHO trailing   ", false, false, false, "trailing"},
      {"Echo Zebrant - Version 2.2", false, false, false, "Zebrant - Version 2.2"},
      {"ECHO a | b > c", false, false, false, "a"},
      {"ECHO hi > F", false, false, false, "hi"},
      {"ECHO>F", true, false, false, ""},
      {"ECHO.>F", false, false, false, ""},
      {"ECHO OFF > F", false, true, false, ""},
  };
  for (const Case& c : cases) {
    ParsedLine p = ParseLine(c.line);
    ASSERT_EQ(p.kind, LineKind::Echo) << c.line;
    EXPECT_EQ(p.echo_state, c.state) << c.line;
    EXPECT_EQ(p.echo_set, c.set) << c.line;
    // The field on has a meaning only together with set, so it is not compared for the other rows.
    if (c.set) {
      EXPECT_EQ(p.echo_on, c.on) << c.line;
    }
    EXPECT_EQ(p.arg, c.text) << c.line;
  }
}

// The first ">" or "|" of an ECHO or TYPE line sends its output elsewhere:
// the file is the next word, the command all the rest.
TEST(ZebcmdParse, Redirections) {
  struct Case {
    const char* line;
    LineKind kind;
    std::string arg;
    // Stays None for a program even with ">" in the line: there the operator is left in rest, as
    // the "PROG>OUT" row of KindsOfLines shows.
    Redirect redirect;
    std::string target;
  } cases[] = {
      {"ECHO hi > F", LineKind::Echo, "hi", Redirect::Create, "F"},
      {"ECHO hi>F.TXT", LineKind::Echo, "hi", Redirect::Create, "F.TXT"},
      {"ECHO hi >> LOG.TXT  ", LineKind::Echo, "hi", Redirect::Append, "LOG.TXT"},
      {"ECHO hi >>D:\\LOG x", LineKind::Echo, "hi", Redirect::Append, "D:\\LOG"},
      {"ECHO a | b > c", LineKind::Echo, "a", Redirect::Pipe, "b > c"},
      {"echo two words|MORE", LineKind::Echo, "two words", Redirect::Pipe, "MORE"},
      {"ECHO plain", LineKind::Echo, "plain", Redirect::None, ""},
      {"TYPE README.TXT|MORE", LineKind::Type, "README.TXT", Redirect::Pipe, "MORE"},
      {"TYPE A.TXT > B.TXT", LineKind::Type, "A.TXT", Redirect::Create, "B.TXT"},
      {"TYPE A.TXT", LineKind::Type, "A.TXT", Redirect::None, ""},
      {"PROG > F", LineKind::Program, "PROG", Redirect::None, ""},
  };
  for (const Case& c : cases) {
    ParsedLine p = ParseLine(c.line);
    EXPECT_EQ(p.kind, c.kind) << c.line;
    EXPECT_EQ(p.arg, c.arg) << c.line;
    EXPECT_EQ(p.redirect, c.redirect) << c.line;
    EXPECT_EQ(p.target, c.target) << c.line;
  }
}

TEST(ZebcmdParse, ShownTextLeavesOutLeadingBlanksAndAt) {
  EXPECT_EQ(ParseLine("   cd \\X").shown, "cd \\X");
  // Blanks may stand between the "@" and the command, and ECHO OFF is still recognised behind
  // them.
  ParsedLine p = ParseLine("@ echo off");
  EXPECT_TRUE(p.quiet);
  EXPECT_TRUE(p.echo_set);
}

// Labels are compared by this key: no colon, upper case, the first word only, at most 8
// characters. "LONGLABEL1" and "LONGLABEL2" therefore share the key "LONGLABE" and name the same
// label.
TEST(ZebcmdLabel, Keys) {
  EXPECT_EQ(LabelKey("Start"), "START");
  EXPECT_EQ(LabelKey(":start"), "START");
  EXPECT_EQ(LabelKey("LONGLABEL1"), "LONGLABE");
  EXPECT_EQ(LabelKey("loop rest"), "LOOP");
}

TEST(ZebcmdLabel, Find) {
  // The lines start at 0, 10, 18, 23, 35 and 48. A label found gives the start of the line after
  // it, so ":Start" at 10 gives 18 and "  :Other x" at 23 gives 35.
  const std::string text =
      "Echo off\r\n:Start\r\nCls\r\n  :Other x\r\n:LONGLABEL1\r\nX\r\n\x1a:AfterEnd\r\n";
  struct Case {
    const char* label;
    bool found;
    uint64_t offset;
  } cases[] = {
      {"Start", true, 18},      // after ":Start\r\n"
      {"START", true, 18},
      {":start", true, 18},
      {"other", true, 35},      // a label line may start with blanks
      {"LONGLABEL2", true, 48},  // only the first 8 characters count
      {"Missing", false, 0},
      {"AfterEnd", false, 0},   // behind Ctrl-Z
      {"", false, 0},
  };
  TempDir t;
  const std::string file = t.Write("L.BAT", text);
  for (const Case& c : cases) {
    // A value that no row expects, so a search that reports success without setting the offset is
    // noticed.
    uint64_t at = 12345;
    EXPECT_EQ(FindLabel(text, c.label, at), c.found) << c.label;
    if (c.found) {
      EXPECT_EQ(at, c.offset) << c.label;
    }
    uint64_t in_file = 12345;
    // The same rows go through the search in memory and the one in a file, which have to agree on
    // every label.
    EXPECT_EQ(FindLabelInFile(file, c.label, in_file),
              c.found ? LabelSearch::Found : LabelSearch::NotFound)
        << c.label;
    if (c.found) {
      EXPECT_EQ(in_file, c.offset) << c.label;
    }
  }
}

// The search reads the file as a stream: the first match counts, also far
// beyond the first block, and a label that only follows a long line is
// still found.
TEST(ZebcmdLabel, FindInALongFile) {
  std::string text = "@ECHO OFF\r\n";
  for (int i = 0; i < 20000; ++i) text += "REM line " + std::to_string(i) + "\r\n";
  // Far longer than the 255 characters kept of a line, so the search has to find the true end of
  // this one before it can see the label behind it.
  text += std::string(40000, 'x') + "\r\n";
  // The 6 is the length of ":Far\r\n", which makes this the start of the line after the first
  // label. The second label, equal without regard to case, would give 6 more.
  const uint64_t first = text.size() + 6;
  text += ":Far\r\n:FAR\r\n";
  TempDir t;
  const std::string file = t.Write("LONG.BAT", text);
  uint64_t at = 0;
  ASSERT_EQ(FindLabelInFile(file, "far", at), LabelSearch::Found);
  EXPECT_EQ(at, first);
  // An absent file gives Missing and not NotFound, so a caller can tell a lost batch file from a
  // wrong label.
  EXPECT_EQ(FindLabelInFile(t.path() + "/NONE.BAT", "far", at), LabelSearch::Missing);
}

}  // namespace
