// The command interpreter's pieces in-process: reading a line at an offset,
// the kinds of lines, labels, program lookup and the shell command.
#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>

#include "platform/zebcmd.h"

namespace fs = std::filesystem;
using namespace zebcmd;

namespace {

// Keep each one as a local and don't copy it: the destructor removes the whole tree by its path,
// so a copy going out of scope would take the original's files with it.
struct TempDir {
  std::string path;
  TempDir() {
    // mkdtemp writes the chosen letters over the six X in place, so this has to be a writable
    // array and not a pointer to a literal.
    char tmpl[] = "/tmp/zebcmd_unit_XXXXXX";
    path = mkdtemp(tmpl);
  }
  ~TempDir() { fs::remove_all(path); }
  std::string File(const std::string& name, const std::string& bytes, int mode = 0644) const {
    std::string p = path + "/" + name;
    // The stream is a temporary that closes at the end of this statement, so the bytes are on disk
    // before chmod and before a test reads them. Opening also truncates, which lets a test replace
    // a file by giving the same name again.
    std::ofstream(p, std::ios::binary) << bytes;
    // The mode a new file gets is cut by the umask and has no x bits; setting it here makes the
    // lookup tests independent of the environment.
    chmod(p.c_str(), mode);
    return p;
  }
};

// Offsets count bytes, line ends included: "AB\r\nCD\r\n" read at 0 gives "AB" and 4, two letters
// plus CR and LF. The cut at 255 characters shortens only the text; 300 x and CR LF still move the
// offset to 302, so the tail of a long line is not read as a line of its own.
TEST(ZebcmdRead, LinesAtOffsets) {
  struct Case {
    const char* what;
    std::string bytes;
    uint64_t offset;
    ReadResult result;
    std::string line;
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
    std::string p = t.File("T.BAT", c.bytes);
    // Starting from junk shows that the line is replaced and not appended to; the empty-line case
    // would fail if anything stayed behind.
    std::string line = "junk";
    uint64_t next = 0;
    ReadResult r = ReadBatchLine(p, c.offset, line, next);
    EXPECT_EQ(r, c.result) << c.what;
    // At the end of a file the text and the next offset are left unchecked, so the "" and 0 in
    // those rows are only fillers.
    if (c.result == ReadResult::Line) {
      EXPECT_EQ(line, c.line) << c.what;
      EXPECT_EQ(next, c.next) << c.what;
    }
  }
}

TEST(ZebcmdRead, MissingFile) {
  TempDir t;
  std::string line;
  uint64_t next = 0;
  EXPECT_EQ(ReadBatchLine(t.path + "/NONE.BAT", 0, line, next), ReadResult::Missing);
}

TEST(ZebcmdRead, RewrittenFileIsReadAtTheSavedOffset) {
  TempDir t;
  std::string p = t.File("L.BAT", "FIRST\r\nSECOND\r\n");
  std::string line;
  uint64_t next = 0;
  ASSERT_EQ(ReadBatchLine(p, 0, line, next), ReadResult::Line);
  // "FIRST" and CR LF make 7 bytes. The rewritten file keeps this first line's length, otherwise
  // the saved offset would land inside a line.
  ASSERT_EQ(next, 7u);
  // Same first line, new rest: what stands at offset 7 now counts.
  t.File("L.BAT", "FIRST\r\nOTHER\r\nMORE\r\n");
  // The same variable is the offset to read at and the place for the new one, as in a loop over a
  // batch file. It goes 7, 14, then 20, which is the length of the new text.
  ASSERT_EQ(ReadBatchLine(p, next, line, next), ReadResult::Line);
  EXPECT_EQ(line, "OTHER");
  ASSERT_EQ(ReadBatchLine(p, next, line, next), ReadResult::Line);
  EXPECT_EQ(line, "MORE");
  EXPECT_EQ(ReadBatchLine(p, next, line, next), ReadResult::End);
}

TEST(ZebcmdRead, SplitTextStopsAtCtrlZ) {
  // The literal is split after \x1a because a hex escape takes in all hex digits that follow, and
  // D is one.
  auto lines = SplitBatchText("A\r\nB\nC\r\x1a" "D\r\n");
  ASSERT_EQ(lines.size(), 3u);
  EXPECT_EQ(lines[0].text, "A");
  EXPECT_EQ(lines[0].next, 3u);
  EXPECT_EQ(lines[1].text, "B");
  EXPECT_EQ(lines[1].next, 5u);
  EXPECT_EQ(lines[2].text, "C");
  // The CR at offset 6 ends the line by itself, so 7 is where the Ctrl-Z stands. Nothing is added
  // for the Ctrl-Z or the text behind it.
  EXPECT_EQ(lines[2].next, 7u);
}

// A built-in name counts only where the word ends: CD.. and CD\GAMES change the directory, but CDX
// and REMARK are programs. Goto drops the label's colon, and a drive letter comes back in upper
// case, "c:" as "C".
TEST(ZebcmdParse, KindsOfLines) {
  struct Case {
    const char* line;
    LineKind kind;
    bool quiet;
    std::string arg;
    // Filled for programs only, and kept from the first character after the word, blanks included:
    // "CHESS " leaves " ". A | or > ends the word too, so "PROG>OUT" splits into "PROG" and
    // ">OUT".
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
      {"TYPE README.TXT|MORE", LineKind::Program, false, "TYPE", " README.TXT|MORE"},
      {"PROG|MORE", LineKind::Program, false, "PROG", "|MORE"},
      {"PROG>OUT", LineKind::Program, false, "PROG", ">OUT"},
      {"CDX", LineKind::Program, false, "CDX", ""},
      {"ECHOX", LineKind::Program, false, "ECHOX", ""},
      {"REMARK", LineKind::Program, false, "REMARK", ""},
      {"PAUSED", LineKind::Program, false, "PAUSED", ""},
      {"D:\\TOOLS\\X arg", LineKind::Program, false, "D:\\TOOLS\\X", " arg"},
      {"@ZEBPICK", LineKind::Program, true, "ZEBPICK", ""},
  };
  for (const Case& c : cases) {
    // All four fields are compared for each row, so a field that has no meaning for a kind must
    // stay empty.
    ParsedLine p = ParseLine(c.line);
    EXPECT_EQ(p.kind, c.kind) << c.line;
    EXPECT_EQ(p.quiet, c.quiet) << c.line;
    EXPECT_EQ(p.arg, c.arg) << c.line;
    EXPECT_EQ(p.rest, c.rest) << c.line;
  }
}

TEST(ZebcmdParse, EchoForms) {
  struct Case {
    const char* line;
    // At most one of state and set is true: state for a bare ECHO, set for ON or OFF. With both
    // false the line shows text, which may be empty, as for "ECHO.".
    bool state, set, on;
    // One character after ECHO is the separator and is dropped, so "ECHO  two blanks" keeps its
    // second blank. A separator other than a blank also prevents the switch: "ECHO.OFF" shows OFF.
    // Trailing blanks are cut.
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
      {"ECHO a | b > c", false, false, false, "a | b > c"},
  };
  for (const Case& c : cases) {
    ParsedLine p = ParseLine(c.line);
    ASSERT_EQ(p.kind, LineKind::Echo) << c.line;
    EXPECT_EQ(p.echo_state, c.state) << c.line;
    EXPECT_EQ(p.echo_set, c.set) << c.line;
    // The on value means something only when the line sets it, so the other rows leave it open.
    if (c.set) {
      EXPECT_EQ(p.echo_on, c.on) << c.line;
    }
    EXPECT_EQ(p.arg, c.text) << c.line;
  }
}

TEST(ZebcmdParse, ShownTextLeavesOutLeadingBlanksAndAt) {
  EXPECT_EQ(ParseLine("   cd \\X").shown, "cd \\X");
  // Blanks may follow the @, and the command after it is still recognized.
  ParsedLine p = ParseLine("@ echo off");
  EXPECT_TRUE(p.quiet);
  EXPECT_TRUE(p.echo_set);
}

// Both sides of a label comparison can be reduced to this key: no leading colon, only the first
// word, at most 8 characters, upper case. LONGLABEL1 and LONGLABEL2 therefore both become
// LONGLABE.
TEST(ZebcmdLabel, Keys) {
  EXPECT_EQ(LabelKey("Start"), "START");
  EXPECT_EQ(LabelKey(":start"), "START");
  EXPECT_EQ(LabelKey("LONGLABEL1"), "LONGLABE");
  EXPECT_EQ(LabelKey("loop rest"), "LOOP");
}

TEST(ZebcmdLabel, Find) {
  // The line lengths with CR LF are 10, 8, 5, 12 and 13, so the lines after the three labels begin
  // at 18, 35 and 48. The offset found is that of the line after the label, ready for the next
  // read.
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
  for (const Case& c : cases) {
    // This is no row's offset, so a label reported as found without its offset being stored fails
    // below.
    uint64_t at = 12345;
    EXPECT_EQ(FindLabel(text, c.label, at), c.found) << c.label;
    if (c.found) {
      EXPECT_EQ(at, c.offset) << c.label;
    }
  }
}

// A colon passes after a single drive letter, as in C:\TOOLS\X, but not in AB:C. The forward slash
// is refused, so a line can't name a host path directly.
TEST(ZebcmdProgram, CommandNames) {
  struct Case {
    const char* word;
    bool ok;
  } cases[] = {
      {"ZEBPICK", true},       {"chess.exe", true},   {"C:\\TOOLS\\X", true},
      {"..\\BIN\\X", true},    {"MY-PROG_1", true},   {"", false},
      {"/bin/ls", false},      {"usr/bin", false},    {"\"quoted\"", false},
      {"'quoted'", false},     {"`x`", false},        {"a*b", false},
      {"what?", false},        {"a;b", false},        {"a,b", false},
      {"x=y", false},          {"a+b", false},        {"AB:C", false},
      {"[x]", false},          {"tab\tx", false},
  };
  for (const Case& c : cases) EXPECT_EQ(IsCommandName(c.word), c.ok) << c.word;
}

TEST(ZebcmdProgram, LookupInOneDirectory) {
  TempDir t;
  t.File("zebpick", "#!/bin/sh\n", 0755);
  t.File("Chess.exe", "#!/bin/sh\n", 0755);
  t.File("tool", "#!/bin/sh\n", 0755);
  t.File("TOOL.BAT", "ECHO x\r\n", 0644);
  t.File("RUN.BAT", "ECHO x\r\n", 0644);
  t.File("plain", "not executable\n", 0644);
  t.File("PLAIN.COM", "#!/bin/sh\n", 0755);
  // Directories normally carry x bits, so this one shows that the mode alone doesn't make a
  // program.
  fs::create_directory(t.path + "/dirprog");
  struct Case {
    const char* name;
    Found found;
    std::string host;  // file name in the directory
  } cases[] = {
      {"ZEBPICK", Found::Program, "zebpick"},
      {"zebpick.exe", Found::Program, "zebpick"},   // the host's own name for .EXE
      {"CHESS", Found::Program, "Chess.exe"},      // NAME.EXE
      {"chess.EXE", Found::Program, "Chess.exe"},
      {"TOOL", Found::Program, "tool"},            // NAME before NAME.BAT
      {"tool.bat", Found::Batch, "TOOL.BAT"},
      {"run", Found::Batch, "RUN.BAT"},
      {"PLAIN", Found::Program, "PLAIN.COM"},      // a file without x is no program
      {"DIRPROG", Found::None, ""},
      {"NOSUCH", Found::None, ""},
  };
  for (const Case& c : cases) {
    std::string host;
    Found f = FindInHostDir(t.path, c.name, false, host);
    EXPECT_EQ(f, c.found) << c.name;
    // The result must carry the spelling on disk, not the one asked for: CHESS gives Chess.exe.
    // That matters on a file system that tells case apart.
    if (c.found != Found::None) {
      EXPECT_EQ(host, t.path + "/" + c.host) << c.name;
    }
  }
}

TEST(ZebcmdProgram, LookupThroughThePath) {
  TempDir a, b;
  b.File("zebfake", "#!/bin/sh\n", 0755);
  std::string host;
  // The list opens with a relative entry and an empty one, then a directory without the program.
  // The search has to get past all three to reach the last.
  std::string path = "relative/dir::" + a.path + ":" + b.path;
  EXPECT_EQ(FindProgram("ZEBFAKE", path, host), Found::Program);
  EXPECT_EQ(host, b.path + "/zebfake");
  EXPECT_EQ(FindProgram("ZEBFAKE", a.path, host), Found::None);
  // A word that is no name is never looked up, even where a file has it.
  b.File("a;b", "#!/bin/sh\n", 0755);
  EXPECT_EQ(FindProgram("a;b", path, host), Found::None);
}

// The quoted text comes back from /bin/sh exactly.
TEST(ZebcmdProgram, ShellQuoteRoundTrip) {
  // The single quotes are the hard ones, since inside single quotes the shell has no escape for
  // them. The other texts would be expanded, split or run if the quoting failed.
  const std::string texts[] = {"plain", "with blank", "it's", "'", "''", "$(touch x)",
                               "`id`", "a\"b", "back\\slash", "semi;colon|pipe>x"};
  TempDir t;
  for (const std::string& s : texts) {
    std::string out = t.path + "/out";
    // The cd comes first so that a touch x that did run would leave its file in this directory,
    // where the check after the loop looks. printf %s adds no line end, so the output can be
    // compared byte for byte.
    std::string cmd = "cd " + ShellQuote(t.path) + " && printf %s " + ShellQuote(s) + " > " + ShellQuote(out);
    ASSERT_EQ(std::system(cmd.c_str()), 0) << s;
    std::ifstream in(out, std::ios::binary);
    std::string got((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    EXPECT_EQ(got, s);
  }
  EXPECT_FALSE(fs::exists(t.path + "/x"));
  // Only the program's path is quoted; the rest is appended as it stands, so its | still works as
  // a pipe. The quote in it's is written by closing the quotes, adding \' and opening them again.
  EXPECT_EQ(ShellCommand("/p/it's", " a|b"), "'/p/it'\\''s' a|b");
}

}  // namespace
