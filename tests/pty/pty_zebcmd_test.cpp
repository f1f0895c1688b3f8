// zebcmd on real batch files in a pseudo-terminal: the batch file reread at
// the saved offset, labels, echo, drives and directories, PAUSE, programs.
// Drive D: is a temporary home directory; small shell scripts on PATH stand
// for the programs and log what they saw.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <stdlib.h>
#include <signal.h>
#include <termios.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "common/batchhead.h"
#include "platform/batchlink.h"
#include "platform/proctable.h"
#include "platform/session.h"
#include "harness/pty.h"
#include "support/files.h"
#include "support/menu_line.h"

namespace fs = std::filesystem;
using zebpty::PtyOptions;
using zebpty::PtySession;

namespace {

using zebtest::CrLf;
using zebtest::ReadFile;
using zebtest::WriteFile;

// The rows of ScreenText() (trailing blanks are cut there).
std::vector<std::string> Rows(const std::string& screen) {
  std::vector<std::string> rows;
  size_t at = 0;
  for (;;) {
    size_t nl = screen.find('\n', at);
    rows.push_back(screen.substr(at, nl == std::string::npos ? std::string::npos : nl - at));
    if (nl == std::string::npos) break;
    at = nl + 1;
  }
  rows.resize(25);
  return rows;
}

class ZebcmdPty : public ::testing::Test {
 protected:
  std::string root, home, bin, logfile;

  void SetUp() override {
    char tmpl[] = "/tmp/zebcmd_pty_XXXXXX";
    root = mkdtemp(tmpl);
    home = root + "/home";
    bin = root + "/bin";
    logfile = root + "/log";
    fs::create_directory(home);
    fs::create_directory(bin);
    // MARK logs its arguments; WHERE logs its working directory; ARGS logs
    // each argument in brackets; SAY writes its arguments to stdout.
    Script("MARK", "printf '%s\\n' \"$*\" >> '" + logfile + "'");
    Script("WHERE", "pwd >> '" + logfile + "'");
    Script("ARGS", "printf '[%s]\\n' \"$@\" >> '" + logfile + "'");
    Script("SAY", "echo \"$@\"");
  }
  void TearDown() override { fs::remove_all(root); }

  void Script(const std::string& name, const std::string& body) {
    WriteFile(bin + "/" + name, "#!/bin/sh\n" + body + "\n", 0755);
  }
  std::string Batch(const std::string& name, const std::string& bytes) {
    std::string p = home + "/" + name;
    WriteFile(p, bytes, 0644);
    return p;
  }
  std::string Log() { return ReadFile(logfile); }

  bool Start(PtySession& s, const std::string& batch_path,
             const std::string& drives = std::string()) {
    PtyOptions o;
    o.argv = {ZEB_BIN_DIR "/zebcmd", batch_path};
    o.cwd = home;
    const char* path = std::getenv("PATH");
    o.env = {{"ZEB_DRIVES", drives.empty() ? "D=" + home : drives},
             {"PATH", bin + ":" + (path ? path : "/usr/bin:/bin")}};
    return s.Start(o);
  }
  // Runs a batch file that needs no keys to its end; returns the screen.
  std::string RunToEnd(const std::string& batch_path, const std::string& drives = std::string()) {
    PtySession s;
    EXPECT_TRUE(Start(s, batch_path, drives)) << s.Error();
    EXPECT_EQ(s.WaitExit(10000), 0) << s.ScreenText();
    EXPECT_FALSE(s.SanitizerReported()) << s.Output();
    return s.ScreenText();
  }
};

// The launcher's way of working: the program started by line 11 rewrites the
// file with the same eleven lines and appends a block; the block runs, its
// "Goto Start" leads back to line 2, and a file with the head only ends.
TEST_F(ZebcmdPty, ProgramRewritesTheFileAndTheAppendedLinesRunNext) {
  std::string head;
  BatchHeadText("D", "\\", head);
  WriteFile(root + "/head", head, 0644);
  fs::create_directory(home + "/WORK");
  std::string lbat = Batch("L.BAT", head + "MARK never: the old tail\r\n");
  // The stand-in launcher: head, then a block on its first two runs.
  Script("zebpick",
         "n=$(cat '" + root + "/count' 2>/dev/null || echo 0); n=$((n+1)); echo $n > '" + root +
             "/count'\n"
             "printf 'pick %s\\n' $n >> '" + logfile + "'\n"
             "cp '" + root + "/head' '" + home + "/L.tmp'\n"
             "if [ $n -eq 1 ]; then printf 'CD\\\\WORK      \\r\\nWHERE\\r\\nMARK run 1\\r\\nGoto Start\\r\\n' >> '" +
             home + "/L.tmp'; fi\n"
             "if [ $n -eq 2 ]; then printf 'MARK run 2\\r\\nGoto Start\\r\\n' >> '" + home +
             "/L.tmp'; fi\n"
             "mv '" + home + "/L.tmp' '" + home + "/L.BAT'");
  PtySession s;
  ASSERT_TRUE(Start(s, "L.BAT")) << s.Error();  // relative: still found after the CD lines
  ASSERT_EQ(s.WaitExit(10000), 0) << s.ScreenText();
  EXPECT_EQ(Log(), "pick 1\n" + home + "/WORK\nrun 1\npick 2\nrun 2\npick 3\n");
  EXPECT_EQ(ReadFile(lbat), head);
  // Line 1 is shown once with the prompt; the last Cls left the banner.
  std::string screen = s.ScreenText();
  EXPECT_EQ(s.Output().find("D:\\>Echo off"), s.Output().rfind("D:\\>Echo off"));
  EXPECT_NE(s.Output().find("D:\\>Echo off"), std::string::npos) << s.Output();
  EXPECT_EQ(s.RowText(0).substr(0, 21), "Zebrant - Version 2.2") << screen;
  EXPECT_EQ(s.RowText(1).rfind("Written by", 0), 0u) << screen;
  // The end resets the colours.
  EXPECT_EQ(s.Output().substr(s.Output().size() - 4), "\x1b[0m");
  EXPECT_FALSE(s.SanitizerReported()) << s.Output();
}

// GOTO back to a label loops; only the first 8 characters of a label count.
// The counting program ends the loop by rewriting the line after it.
TEST_F(ZebcmdPty, GotoLoopsBackToALabel) {
  std::string bat = Batch("LOOP.BAT", CrLf({"@echo off", ":LongLabelX", "MARK tick", "COUNT",
                                           "goto LONGLABEy", "MARK after"}));
  Script("COUNT", "n=$(cat '" + root + "/count' 2>/dev/null || echo 0); n=$((n+1)); echo $n > '" +
                      root + "/count'\nif [ $n -ge 3 ]; then sed -i 's/^goto LONGLABEy/REM done!!!!!/' '" +
                      bat + "'; fi");
  RunToEnd(bat);
  EXPECT_EQ(Log(), "tick\ntick\ntick\nafter\n");
}

TEST_F(ZebcmdPty, MissingLabelEndsTheBatch) {
  std::string bat = Batch("T.BAT", CrLf({"@echo off", "MARK before", "GOTO nowhere", "MARK after"}));
  std::string screen = RunToEnd(bat);
  EXPECT_EQ(Log(), "before\n");
  EXPECT_NE(screen.find("Label not found"), std::string::npos) << screen;
}

TEST_F(ZebcmdPty, EchoForms) {
  std::string bat = Batch("E.BAT", CrLf({"ECHO hello", "ECHO", "echo.", "ECHO/x", "@echo off", "ECHO",
                                        "ECHO  two", "echo on", "@ECHO quiet line", ":label",
                                        "  REM nothing", "@echo off", "echo done", "ECHO \xC9\xCD\xBB box \x01"}));
  PtySession s;
  ASSERT_TRUE(Start(s, bat)) << s.Error();
  ASSERT_EQ(s.WaitExit(10000), 0) << s.ScreenText();
  const char* rows[] = {"D:\\>ECHO hello", "hello", "D:\\>ECHO", "ECHO is on", "D:\\>echo.", "",
                        "D:\\>ECHO/x", "x", "ECHO is off", " two", "quiet line", "D:\\>REM nothing",
                        "done", "\u2554\u2550\u2557 box \u263A", ""};
  std::vector<std::string> got = Rows(s.ScreenText());
  for (int r = 0; r < int(std::size(rows)); ++r)
    EXPECT_EQ(got[r], rows[r]) << "row " << r << "\n" << s.ScreenText();
}

// "X:" makes a drive current; "CD X:\Y" changes only that drive's directory.
TEST_F(ZebcmdPty, DrivesAndOtherDrivesDirectories) {
  std::string other = root + "/other";
  fs::create_directories(home + "/SUB");
  fs::create_directories(other + "/DEEP");
  std::string bat = Batch("T.BAT", CrLf({"@echo off", "E:", "CD D:\\SUB", "CD", "WHERE", "CD D:", "D:",
                                        "CD", "WHERE", "Q:", "CD Q:\\X", "CD Q:", "cd e:\\deep", "e:",
                                        "WHERE"}));
  std::string screen = RunToEnd(bat, "D=" + home + ";E=" + other);
  EXPECT_EQ(Log(), other + "\n" + home + "/SUB\n" + other + "/DEEP\n");
  const char* rows[] = {"E:\\", "D:\\SUB", "D:\\SUB", "Invalid drive specification",
                        "Invalid drive specification", "Invalid drive specification"};
  std::vector<std::string> got = Rows(screen);
  for (int r = 0; r < int(std::size(rows)); ++r)
    EXPECT_EQ(got[r], rows[r]) << "row " << r << "\n" << screen;
}

// CD forms; the programs run in the directory CD set. A path holding shell
// characters is only a path: nothing in it is ever run.
TEST_F(ZebcmdPty, CdFormsAndTheProgramsWorkingDirectory) {
  const std::string odd = "x;y$(touch pwned)";
  const std::string quoted = "q'uo\"te";
  fs::create_directories(home + "/GAMES/CHESS");
  fs::create_directories(home + "/" + odd);
  fs::create_directories(home + "/" + quoted);
  std::string bat = Batch("T.BAT", CrLf({"@echo off", "CD\\GAMES\\CHESS      ", "WHERE", "CD..", "WHERE",
                                        "cd \\GAMES", "WHERE", "CD   \\   ", "CD GAMES\\CHESS", "WHERE",
                                        "CD \\NOSUCH", "CD \\NO;SUCH$(touch pwned2)`touch pwned3`", "CD",
                                        "CD \\", "CD " + odd, "WHERE", "CD\\", "CD " + quoted, "WHERE",
                                        "CD"}));
  std::string screen = RunToEnd(bat);
  EXPECT_EQ(Log(), home + "/GAMES/CHESS\n" + home + "/GAMES\n" + home + "/GAMES\n" + home +
                       "/GAMES/CHESS\n" + home + "/" + odd + "\n" + home + "/" + quoted + "\n");
  std::vector<std::string> rows = Rows(screen);
  EXPECT_EQ(rows[0], "Invalid directory") << screen;
  EXPECT_EQ(rows[1], "Invalid directory") << screen;
  EXPECT_EQ(rows[2], "D:\\GAMES\\CHESS") << screen;
  EXPECT_EQ(rows[3].substr(0, 4), "D:\\Q") << screen;  // the quoted name's DOS form
  EXPECT_EQ(rows[4], "") << screen;
  for (const char* f : {"pwned", "pwned2", "pwned3"}) {
    EXPECT_FALSE(fs::exists(home + "/" + f)) << f;
    EXPECT_FALSE(fs::exists(home + "/" + odd + "/" + f)) << f;
    EXPECT_FALSE(fs::exists(root + "/" + f)) << f;
  }
}

// PAUSE takes exactly one key: an arrow key's escape sequence is one key, so
// nothing is left over for the second PAUSE.
TEST_F(ZebcmdPty, PauseTakesOneKey) {
  std::string bat = Batch("P.BAT", CrLf({"@echo off", "PAUSE", "MARK one", "PAUSE", "MARK two"}));
  PtySession s;
  ASSERT_TRUE(Start(s, bat)) << s.Error();
  ASSERT_TRUE(s.WaitForText("Press any key to continue . . .")) << s.ScreenText();
  s.Pause(200);
  EXPECT_EQ(Log(), "");  // it waits
  s.Send(zebpty::key::Up);
  ASSERT_TRUE(s.WaitUntil([&] { return Log() == "one\n"; })) << Log();
  ASSERT_TRUE(s.WaitForRowText(1, "Press any key to continue . . .")) << s.ScreenText();
  s.Pause(300);
  EXPECT_EQ(Log(), "one\n") << "the rest of the sequence was taken as a key";
  EXPECT_TRUE(s.Running());
  s.Send("x");
  ASSERT_EQ(s.WaitExit(), 0) << s.ScreenText();
  EXPECT_EQ(Log(), "one\ntwo\n");
}

// Ctrl+C at PAUSE asks; N goes on with the next line, Y ends the batch.
TEST_F(ZebcmdPty, CtrlCAtPauseAsksToTerminate) {
  std::string bat = Batch("P.BAT", CrLf({"@echo off", "PAUSE", "MARK one", "PAUSE", "MARK two"}));
  PtySession s;
  ASSERT_TRUE(Start(s, bat)) << s.Error();
  ASSERT_TRUE(s.WaitForText("Press any key to continue . . .")) << s.ScreenText();
  s.Send("\x03");
  ASSERT_TRUE(s.WaitForText("Terminate batch job (Y/N)?")) << s.ScreenText();
  s.Send("q");  // neither Y nor N: still asking
  s.Pause(200);
  EXPECT_EQ(Log(), "");
  s.Send("n");
  ASSERT_TRUE(s.WaitUntil([&] { return Log() == "one\n"; })) << Log() << s.ScreenText();
  ASSERT_TRUE(s.WaitForRowText(2, "Press any key to continue . . .")) << s.ScreenText();
  s.Send("\x03");
  ASSERT_TRUE(s.WaitForRowText(3, "Terminate batch job (Y/N)?")) << s.ScreenText();
  s.Send("Y");
  ASSERT_EQ(s.WaitExit(), 0) << s.ScreenText();
  EXPECT_EQ(Log(), "one\n");
  // The terminal is back in its normal modes.
  EXPECT_EQ(zebpty::TermiosString(s.CurrentTermios()), zebpty::TermiosString(s.InitialTermios()));
}

// Ctrl+C while a program runs ends the program, not the interpreter: it
// asks, and N goes on with the next line.
TEST_F(ZebcmdPty, CtrlCWhileAProgramRunsEndsOnlyTheProgram) {
  Script("SLOW", "echo started >> '" + logfile + "'\necho running\nexec sleep 20");
  std::string bat = Batch("T.BAT", CrLf({"@echo off", "SLOW", "MARK after"}));
  PtySession s;
  ASSERT_TRUE(Start(s, bat)) << s.Error();
  ASSERT_TRUE(s.WaitForText("running")) << s.ScreenText();
  ASSERT_EQ(Log(), "started\n");
  s.Send("\x03");
  ASSERT_TRUE(s.WaitForText("Terminate batch job (Y/N)?")) << s.ScreenText();
  s.Send("n");
  ASSERT_EQ(s.WaitExit(5000), 0) << s.ScreenText();
  EXPECT_EQ(Log(), "started\nafter\n");
}

TEST_F(ZebcmdPty, BatchFileDeletedWhileAProgramRuns) {
  std::string bat = Batch("T.BAT", CrLf({"@echo off", "DELME", "MARK after"}));
  Script("DELME", "rm '" + bat + "'");
  std::string screen = RunToEnd(bat);
  EXPECT_EQ(Log(), "");
  EXPECT_EQ(Rows(screen)[0], "Batch file missing") << screen;
}

// The rest of the line goes to /bin/sh as written: pipes, redirection and
// quoting work; the output file lands in the current directory.
TEST_F(ZebcmdPty, PipesRedirectionAndQuotesRunAsWritten) {
  fs::create_directory(home + "/OUT");
  std::string bat = Batch("T.BAT", CrLf({"@echo off", "CD \\OUT", "ARGS \"a  b\" 'c d' plain",
                                        "SAY hello world | tr a-z A-Z > piped.txt", "say|wc -l>count.txt"}));
  RunToEnd(bat);
  EXPECT_EQ(Log(), "[a  b]\n[c d]\n[plain]\n");
  EXPECT_EQ(ReadFile(home + "/OUT/piped.txt"), "HELLO WORLD\n");
  EXPECT_EQ(ReadFile(home + "/OUT/count.txt").find('1') != std::string::npos, true);
}

// The standard output of a shell command line, as the test sees it.
std::string ShellOutput(const std::string& line) {
  std::string out;
  FILE* f = popen(line.c_str(), "r");
  if (!f) return out;
  char buf[256];
  size_t n;
  while ((n = fread(buf, 1, sizeof buf, f)) > 0) out.append(buf, n);
  pclose(f);
  return out;
}

// A line that starts with no internal command runs as /bin/sh -c runs it:
// every command of a ";" list, "||" and "&&", quotes, $VAR, globs, "~" in
// arguments and in the first word, the shell's own words ("for", an
// assignment); the first word is still found as a
// name (any case) and one that names nothing is refused. EXIT ends the
// batch and zebcmd, with exit code 0.
TEST_F(ZebcmdPty, ProgramLinesRunAsShellLines) {
  fs::create_directories(home + "/G/TOOLS");
  WriteFile(home + "/G/a.TXT", "", 0644);
  WriteFile(home + "/G/b.TXT", "", 0644);
  WriteFile(home + "/G/c.doc", "", 0644);
  WriteFile(home + "/G/note", "the note\n", 0644);
  WriteFile(home + "/G/TOOLS/tool", "#!/bin/sh\necho \"tool $*\"\n", 0755);
  std::string bat = Batch("T.BAT", CrLf({"@echo off", "uname -s; uname -m", "id -u; SAY hi",
                                        "false || SAY x", "true && SAY y", "false && SAY never",
                                        "printf '[%s]' \"a  b\" 'c;d' z\\ w; printf '\\n'",
                                        "printf '%s\\n' \"$HOME\"", "CD \\G", "ls *.TXT",
                                        "cat ~/note", "~/TOOLS/tool one", "for w in p q; do SAY $w; done",
                                        "X=5; printf '%s\\n' \"$X\"", "NOSUCH; SAY after",
                                        "SAY one;SAY two", "EXIT", "SAY never reached"}));
  PtySession s;
  PtyOptions o;
  o.argv = {ZEB_BIN_DIR "/zebcmd", bat};
  o.cwd = home;
  const char* path = std::getenv("PATH");
  o.env = {{"ZEB_DRIVES", "D=" + home}, {"HOME", home + "/G"},
           {"PATH", bin + ":" + (path ? path : "/usr/bin:/bin")}};
  ASSERT_TRUE(s.Start(o)) << s.Error();
  ASSERT_EQ(s.WaitExit(10000), 0) << s.ScreenText();
  std::string expected = ShellOutput("uname -s; uname -m; id -u");
  expected += "hi\nx\ny\n[a  b][c;d][z w]\n" + home + "/G\na.TXT  b.TXT\nthe note\ntool one\np\nq\n5\n"
              "Bad command or file name\none\ntwo\n";
  std::string screen = s.ScreenText();
  while (!screen.empty() && screen.back() == '\n') screen.pop_back();
  EXPECT_EQ(screen + "\n", expected);
  EXPECT_FALSE(s.SanitizerReported()) << s.Output();
}

// DOS-style pipes on program lines and after ECHO and TYPE: each command
// after a bar is found as a first word is (any case, through the PATH, by a
// DOS or a Linux path); a bar in quotes is no pipe; a command after a bar
// that names no program refuses the line.
TEST_F(ZebcmdPty, PipesFindTheirCommandsAsFirstWords) {
  fs::create_directories(home + "/TOOLS");
  Script("upper", "tr a-z A-Z");
  Script("more", "cat >> '" + logfile + "'");
  WriteFile(home + "/TOOLS/dashes", "#!/bin/sh\ntr ' ' -\n", 0755);
  WriteFile(home + "/WORDS.TXT", "pear\r\napple\r\nfig\r\n", 0644);
  std::string bat = Batch("T.BAT", CrLf({"@echo off", "SAY one two|UPPER|MORE", "TYPE WORDS.TXT|SORT|MORE",
                                        "ECHO three four|D:\\TOOLS\\DASHES|More",
                                        "SAY five six | ./TOOLS/dashes | upper | more",
                                        "ARGS 'a|b' \"c|d\"", "MARK seven|NOSUCH", "SAY eight|MORE|nosuch",
                                        "MARK last"}));
  std::string screen = RunToEnd(bat);
  EXPECT_EQ(Log(), "ONE TWO\napple\r\nfig\r\npear\r\nthree-four\nFIVE-SIX\n[a|b]\n[c|d]\nlast\n") << screen;
  std::vector<std::string> rows = Rows(screen);
  EXPECT_EQ(rows[0], "Bad command or file name") << screen;
  EXPECT_EQ(rows[1], "Bad command or file name") << screen;
  EXPECT_EQ(rows[2], "") << screen;
}

// Unknown programs, and first words that name nothing that can run.
TEST_F(ZebcmdPty, BadCommandOrFileName) {
  WriteFile(home + "/notexec", "#!/bin/sh\necho ran > '" + root + "/ran'\n", 0644);
  std::string bat = Batch("T.BAT", CrLf({"@echo off", "NOSUCHPROG arg", "\"MARK\" x", "NOTEXEC",
                                        "$(touch pwned)", "/no/such/prog", "C:\\NO\\SUCH", "MARK last"}));
  std::string screen = RunToEnd(bat);
  std::vector<std::string> rows = Rows(screen);
  for (int r = 0; r < 6; ++r) EXPECT_EQ(rows[r], "Bad command or file name") << screen;
  EXPECT_EQ(rows[6], "") << screen;
  EXPECT_EQ(Log(), "last\n");
  EXPECT_FALSE(fs::exists(root + "/ran"));
  EXPECT_FALSE(fs::exists(home + "/pwned"));
}

// A program by its DOS path, its Linux path (absolute or from the current
// directory), and by any name a Linux program has (with "+", shell
// characters): each runs with its arguments, and nothing of its name is
// ever run as shell text.
TEST_F(ZebcmdPty, CommandsByPathAndByEveryLinuxName) {
  fs::create_directories(home + "/TOOLS");
  WriteFile(home + "/TOOLS/tool", "#!/bin/sh\necho \"tool $*\" >> '" + logfile + "'\n", 0755);
  Script("g++", "echo \"g++ $*\" >> '" + logfile + "'");
  Script("a;b", "echo \"a;b $*\" >> '" + logfile + "'");
  Script("it's", "echo \"quote $*\" >> '" + logfile + "'");
  std::string bat = Batch("T.BAT", CrLf({"@echo off", "D:\\TOOLS\\TOOL one", "\\tools\\tool two",
                                        home + "/TOOLS/tool three", "CD \\TOOLS", "./tool four",
                                        "g++ -v", "G++ five", "a;b six", "it's seven", "MARK last"}));
  std::string screen = RunToEnd(bat);
  EXPECT_EQ(Log(), "tool one\ntool two\ntool three\ntool four\ng++ -v\ng++ five\na;b six\nquote seven\nlast\n")
      << screen;
}

// zebcmd's argument is found as a batch line's name is, and the exit code
// says how it went: 0 the batch ran, 1 no batch file, 2 no argument.
TEST_F(ZebcmdPty, TheArgumentAndTheExitCodes) {
  Batch("L.BAT", CrLf({"@MARK ran L"}));
  Batch("t2.bat", CrLf({"@MARK ran t2"}));
  fs::create_directory(home + "/SUB.BAT");
  struct Case {
    std::vector<std::string> args;
    int code;
    std::string log;
    std::string screen;
  } cases[] = {
      {{"L.BAT"}, 0, "ran L\n", ""},
      {{"l.bat"}, 0, "ran L\n", ""},
      {{"l"}, 0, "ran L\n", ""},
      {{"T2"}, 0, "ran t2\n", ""},
      {{home + "/T2.BAT"}, 0, "ran t2\n", ""},
      {{"D:\\T2"}, 0, "ran t2\n", ""},
      {{"NOSUCH.BAT"}, 1, "", "zebcmd: NOSUCH.BAT: Batch file missing"},
      {{"."}, 1, "", "zebcmd: .: Batch file missing"},
      {{"SUB.BAT"}, 1, "", "zebcmd: SUB.BAT: Batch file missing"},
      {{}, 2, "", "Usage: zebcmd FILE.BAT"},
      {{"L.BAT", "T2"}, 2, "", "Usage: zebcmd FILE.BAT"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.args.empty() ? "(none)" : c.args[0]);
    fs::remove(logfile);
    PtySession s;
    PtyOptions o;
    o.argv = {ZEB_BIN_DIR "/zebcmd"};
    o.argv.insert(o.argv.end(), c.args.begin(), c.args.end());
    o.cwd = home;
    const char* path = std::getenv("PATH");
    o.env = {{"ZEB_DRIVES", "D=" + home}, {"PATH", bin + ":" + (path ? path : "/usr/bin:/bin")}};
    ASSERT_TRUE(s.Start(o)) << s.Error();
    EXPECT_EQ(s.WaitExit(), c.code) << s.ScreenText();
    EXPECT_EQ(Log(), c.log);
    if (!c.screen.empty()) {
      EXPECT_EQ(Rows(s.ScreenText())[0], c.screen) << s.ScreenText();
    }
  }
}

// zebcmd keeps what it learnt of a directory, but a program made or removed
// by the line before is seen by the next one, in a PATH directory and in
// the current one, also where the name is found without regard to case.
TEST_F(ZebcmdPty, AProgramMadeOrRemovedIsSeenAtOnce) {
  WriteFile(root + "/template", "#!/bin/sh\necho \"$0 ran\" >> '" + logfile + "'\n", 0755);
  Script("MAKE", "cp '" + root + "/template' \"$1\"");
  Script("UNMAKE", "rm -f \"$1\"");
  std::string bat = Batch("T.BAT", CrLf({"@echo off", "NEWPROG", "MAKE " + bin + "/NewProg", "NEWPROG",
                                        "UNMAKE " + bin + "/NewProg", "NEWPROG", "HERE", "MAKE Here",
                                        "HERE", "UNMAKE Here", "HERE", "MARK last"}));
  // Directories whose listings zebcmd keeps: changed long ago.
  struct timespec old[2] = {{1000000000, 0}, {1000000000, 0}};
  ASSERT_EQ(utimensat(AT_FDCWD, bin.c_str(), old, 0), 0);
  ASSERT_EQ(utimensat(AT_FDCWD, home.c_str(), old, 0), 0);
  std::string screen = RunToEnd(bat);
  std::vector<std::string> rows = Rows(screen);
  for (int r = 0; r < 4; ++r) EXPECT_EQ(rows[r], "Bad command or file name") << screen;
  EXPECT_EQ(rows[4], "") << screen;
  EXPECT_EQ(Log(), bin + "/NewProg ran\n" + home + "/Here ran\nlast\n") << screen;
}

// A batch file that is there but cannot be read is denied, not missing;
// both end with exit code 1. Root reads every file, so there zebcmd runs
// as an ordinary user (setpriv).
TEST_F(ZebcmdPty, AnUnreadableBatchFileIsDeniedNotMissing) {
  Batch("LOCKED.BAT", CrLf({"@MARK ran"}));
  chmod((home + "/LOCKED.BAT").c_str(), 0);
  chmod(root.c_str(), 0755);
  chmod(home.c_str(), 0755);
  std::vector<std::string> as_user;
  if (geteuid() == 0) as_user = {"setpriv", "--reuid=65534", "--regid=65534", "--clear-groups"};
  struct Case {
    const char* arg;
    std::string screen;
  } cases[] = {
      {"locked", "zebcmd: locked: Access denied"},
      {"LOCKED.BAT", "zebcmd: LOCKED.BAT: Access denied"},
      {"NOSUCH", "zebcmd: NOSUCH: Batch file missing"},
  };
  for (const Case& c : cases) {
    PtySession s;
    PtyOptions o;
    o.argv = as_user;
    o.argv.push_back(ZEB_BIN_DIR "/zebcmd");
    o.argv.push_back(c.arg);
    o.cwd = home;
    ASSERT_TRUE(s.Start(o)) << s.Error();
    EXPECT_EQ(s.WaitExit(), 1) << c.arg << "\n" << s.ScreenText();
    EXPECT_EQ(Rows(s.ScreenText())[0], c.screen) << s.ScreenText();
  }
  EXPECT_FALSE(fs::exists(logfile));
}

// ECHO's output goes to a file with "> FILE" (created or replaced) and
// ">> FILE" (appended), or into a program with "|"; TYPE shows a file and
// can be piped too. A file name is only a name: nothing in it runs.
TEST_F(ZebcmdPty, EchoAndTypeRedirection) {
  Script("UPPER", "tr a-z A-Z >> '" + logfile + "'");
  fs::create_directory(home + "/OUT");
  std::string bat = Batch("T.BAT", CrLf({"@echo off", "ECHO hi > F.TXT", "ECHO more>>F.TXT",
                                        "ECHO new >> OUT\\NEW.TXT", "ECHO gone > R.TXT", "ECHO kept > R.TXT",
                                        "TYPE F.TXT", "ECHO piped | UPPER", "TYPE F.TXT|UPPER",
                                        "ECHO x > $(touch pwned)", "ECHO.>EMPTY.TXT", "TYPE NOSUCH.TXT",
                                        "ECHO x >> RO.TXT", "ECHO x > NODIR\\F.TXT", "TYPE F.TXT > COPY.TXT",
                                        "TYPE F.TXT >> COPY.TXT", "ECHO OFF > OFF.TXT", "ECHO last"}));
  WriteFile(home + "/RO.TXT", "old\r\n", 0444);
  WriteFile(home + "/OFF.TXT", "old\r\n", 0644);
  PtySession s;
  ASSERT_TRUE(Start(s, bat)) << s.Error();
  ASSERT_EQ(s.WaitExit(), 0) << s.ScreenText();
  EXPECT_EQ(ReadFile(home + "/F.TXT"), "hi\r\nmore\r\n");
  EXPECT_EQ(ReadFile(home + "/OUT/NEW.TXT"), "new\r\n");
  EXPECT_EQ(ReadFile(home + "/R.TXT"), "kept\r\n");
  EXPECT_EQ(ReadFile(home + "/EMPTY.TXT"), "\r\n");
  EXPECT_EQ(ReadFile(home + "/RO.TXT"), "old\r\n");
  EXPECT_EQ(ReadFile(home + "/COPY.TXT"), "hi\r\nmore\r\nhi\r\nmore\r\n");
  EXPECT_EQ(ReadFile(home + "/OFF.TXT"), "");
  EXPECT_FALSE(fs::exists(home + "/NODIR"));
  EXPECT_EQ(Log(), "PIPED\nHI\r\nMORE\r\n");
  EXPECT_FALSE(fs::exists(home + "/pwned"));
  std::vector<std::string> rows = Rows(s.ScreenText());
  EXPECT_EQ(rows[0], "hi") << s.ScreenText();
  EXPECT_EQ(rows[1], "more") << s.ScreenText();
  EXPECT_EQ(rows[2], "File not found") << s.ScreenText();
  EXPECT_EQ(rows[3], "Access denied") << s.ScreenText();
  EXPECT_EQ(rows[4], "File creation error") << s.ScreenText();
  EXPECT_EQ(rows[5], "last") << s.ScreenText();
}

// Every command example of the help text works on this system: the
// sub-menu rows of its sample GAMES.ZEB as the launcher turns them into a
// command block, TYPE README.TXT|MORE, chmod u+w, and zebcmd L.BAT, also
// with ZEB_DRIVES set before it as the help text shows.
TEST_F(ZebcmdPty, EveryCommandExampleOfTheHelpTextWorks) {
  const std::string help = ReadFile(ZEB_SOURCE_DIR "/files/ZEBHelp.txt");
  const std::string drives_line = "ZEB_DRIVES=\"D=/mnt/data;E=/media/usb\" zebcmd L.BAT";
  for (const char* example : {"zebcmd L.BAT", "TYPE README.TXT|MORE", "chmod u+w", "CHESS |PAUSE"})
    ASSERT_NE(help.find(example), std::string::npos) << example;
  ASSERT_NE(help.find(drives_line), std::string::npos);
  // The sample sub-menu rows: program column 26 to 55, path column 56 on.
  std::vector<std::string> block;
  for (const char* topic : {"CHESS ", "SOLITAIRE "}) {
    size_t at = help.find(std::string("\n") + topic);
    ASSERT_NE(at, std::string::npos) << topic;
    std::string row = help.substr(at + 1, help.find('\n', at + 1) - at - 1);
    row.resize(80, ' ');
    std::string program = row.substr(25, 30), path = row.substr(55, 25);
    while (!path.empty() && path.back() == ' ') path.pop_back();
    if (path.size() >= 2 && path[1] == ':') {
      block.push_back(path.substr(0, 2));
      path = path.substr(2);
    }
    block.push_back("CD" + path);
    size_t bar = program.find("|PAUSE");
    block.push_back(bar == std::string::npos ? program : program.substr(0, bar));
    if (bar != std::string::npos) block.push_back("PAUSE");
  }
  fs::create_directories(home + "/GAMES/CHESS");
  fs::create_directories(home + "/GAMES/SOL");
  fs::create_directories(home + "/DOCS");
  WriteFile(home + "/GAMES/CHESS/chess", "#!/bin/sh\necho \"chess in $(pwd)\" >> '" + logfile + "'\n", 0755);
  WriteFile(home + "/GAMES/SOL/SOL", "#!/bin/sh\necho \"sol in $(pwd)\" >> '" + logfile + "'\n", 0755);
  WriteFile(home + "/DOCS/README.TXT", "the readme text\r\n", 0644);
  WriteFile(home + "/DOCS/RO.TXT", "x", 0444);
  Batch("L.BAT", CrLf({"@ECHO inner L ran"}));
  std::vector<std::string> lines = {"@echo off"};
  lines.insert(lines.end(), block.begin(), block.end());
  for (const char* l : {"CD\\DOCS", "TYPE README.TXT|MORE", "chmod u+w RO.TXT", "CD\\", "zebcmd L.BAT"})
    lines.push_back(l);
  std::string bat = Batch("T.BAT", CrLf(lines));
  PtySession s;
  PtyOptions o;
  o.argv = {ZEB_BIN_DIR "/zebcmd", bat};
  o.cwd = home;
  const char* path = std::getenv("PATH");
  o.env = {{"ZEB_DRIVES", "D=" + home},
           {"PATH", bin + ":" ZEB_BIN_DIR ":" + (path ? path : "/usr/bin:/bin")}};
  ASSERT_TRUE(s.Start(o)) << s.Error();
  ASSERT_TRUE(s.WaitForText("Press any key to continue . . .")) << s.ScreenText();
  s.Send(" ");
  // The pager shows the text; one that waits at the end of its input (as
  // util-linux's more does) ends with q.
  ASSERT_TRUE(s.WaitForText("the readme text")) << s.ScreenText();
  s.Pause(300);
  if (s.Find("inner L ran") == std::nullopt) s.Send("q");
  ASSERT_EQ(s.WaitExit(), 0) << s.ScreenText();
  EXPECT_EQ(Log(), "chess in " + home + "/GAMES/CHESS\nsol in " + home + "/GAMES/SOL\n");
  EXPECT_TRUE(s.Find("inner L ran").has_value()) << s.ScreenText();
  EXPECT_EQ(s.Find("Bad command"), std::nullopt) << s.ScreenText();
  struct stat st;
  ASSERT_EQ(stat((home + "/DOCS/RO.TXT").c_str(), &st), 0);
  EXPECT_TRUE(st.st_mode & S_IWUSR);

  // The line that sets ZEB_DRIVES is typed at a Linux shell.
  PtySession sh;
  o.argv = {"/bin/sh", "-c", drives_line};
  ASSERT_TRUE(sh.Start(o)) << sh.Error();
  EXPECT_EQ(sh.WaitExit(), 0) << sh.ScreenText();
  EXPECT_TRUE(sh.Find("inner L ran").has_value()) << sh.ScreenText();
}

// A batch file named on a line replaces the running one (from its start);
// lower-case host names and the host's own program names are found.
TEST_F(ZebcmdPty, BatchFileChainsAndHostNamesAreFound) {
  Batch("second.bat", CrLf({"MARK second", "zebprog"}));
  Script("zebprog", "echo zebprog >> '" + logfile + "'");
  std::string bat = Batch("T.BAT", CrLf({"@echo off", "MARK first", "SECOND", "MARK never"}));
  RunToEnd(bat);
  EXPECT_EQ(Log(), "first\nsecond\nzebprog\n");
}

// CLS clears in the colours in force (no reset before it).
TEST_F(ZebcmdPty, ClsKeepsTheCurrentColours) {
  Script("BLUE", "printf '\\033[44;37m'");
  std::string bat = Batch("T.BAT", CrLf({"@echo off", "ECHO first", "BLUE", "CLS", "ECHO after"}));
  PtySession s;
  ASSERT_TRUE(Start(s, bat)) << s.Error();
  ASSERT_EQ(s.WaitExit(), 0) << s.ScreenText();
  EXPECT_EQ(Rows(s.ScreenText())[0], "after") << s.ScreenText();
  EXPECT_EQ(s.CellAt(10, 40).PcBg(), 1);  // blue, PC colour 1
  EXPECT_EQ(s.CellAt(24, 79).PcBg(), 1);
  const std::string& out = s.Output();
  size_t cls = out.find("\x1b[H\x1b[2J");
  ASSERT_NE(cls, std::string::npos);
  EXPECT_EQ(out.find("\x1b[0m"), out.size() - 4) << "only the end resets the colours";
}

TEST_F(ZebcmdPty, CtrlZEndsTheBatch) {
  std::string bat = Batch("T.BAT", "@echo off\r\nMARK a\r\nMARK b\x1aMARK c\r\nMARK d\r\n");
  RunToEnd(bat);
  EXPECT_EQ(Log(), "a\nb\n");
}

// A program that leaves the terminal in raw mode: the next lines find it as
// the batch found it.
TEST_F(ZebcmdPty, AProgramLeavingTheTerminalRawIsUndone) {
  Script("RAWER", "stty raw -echo");
  std::string bat = Batch("T.BAT", CrLf({"@echo off", "RAWER", "ECHO one", "ECHO two"}));
  PtySession s;
  ASSERT_TRUE(Start(s, bat)) << s.Error();
  ASSERT_EQ(s.WaitExit(), 0) << s.ScreenText();
  std::vector<std::string> rows = Rows(s.ScreenText());
  EXPECT_EQ(rows[0], "one");
  EXPECT_EQ(rows[1], "two");  // a line end that returns to column 1
  EXPECT_EQ(zebpty::TermiosString(s.CurrentTermios()), zebpty::TermiosString(s.InitialTermios()));
}

// Without a terminal PAUSE reads one byte of stdin; the end of input counts
// as a key. The output is plain text.
TEST_F(ZebcmdPty, PauseWithoutATerminalReadsOneByte) {
  std::string bat = Batch("P.BAT", CrLf({"@echo off", "PAUSE", "MARK one", "PAUSE", "MARK two", "PAUSE",
                                        "MARK three"}));
  std::string out = root + "/out.txt";
  const char* path = std::getenv("PATH");
  std::string cmd = "cd '" + home + "' && printf 'xy' | env ZEB_DRIVES='D=" + home + "' PATH='" + bin +
                    ":" + (path ? path : "/usr/bin:/bin") + "' " + ZEB_BIN_DIR "/zebcmd P.BAT > '" + out +
                    "' 2>&1";
  ASSERT_EQ(std::system(cmd.c_str()), 0);
  EXPECT_EQ(Log(), "one\ntwo\nthree\n");
  const std::string press = "Press any key to continue . . .\n";
  EXPECT_EQ(ReadFile(out), press + press + press);
}
// Ended by a signal while PAUSE has the terminal in raw mode: the terminal
// gets its modes back, and the signal ends zebcmd as it would. Every signal
// whose default ends the process, not only the usual ones.
TEST_F(ZebcmdPty, SignalAtPauseRestoresTheTerminal) {
  for (int sig : {SIGTERM, SIGHUP, SIGUSR1, SIGUSR2, SIGALRM, SIGVTALRM, SIGRTMIN + 2}) {
    std::string bat = Batch("P.BAT", CrLf({"@echo off", "PAUSE", "MARK after"}));
    PtySession s;
    ASSERT_TRUE(Start(s, bat)) << s.Error();
    ASSERT_TRUE(s.WaitForText("Press any key to continue . . .")) << s.ScreenText();
    EXPECT_NE(zebpty::TermiosString(s.CurrentTermios()), zebpty::TermiosString(s.InitialTermios()))
        << "PAUSE reads in raw mode";
    kill(s.Pid(), sig);
    EXPECT_EQ(s.WaitExit(), 128 + sig);
    EXPECT_EQ(zebpty::TermiosString(s.CurrentTermios()), zebpty::TermiosString(s.InitialTermios()))
        << "signal " << sig;
    EXPECT_EQ(Log(), "");
  }
}

char ProcState(pid_t pid) {
  ProcInfo info;
  return ReadProcInfo(pid, info) ? info.state : '?';
}

pid_t OnlyChild(pid_t pid) {
  std::ifstream f("/proc/" + std::to_string(pid) + "/task/" + std::to_string(pid) + "/children");
  pid_t c = -1;
  f >> c;
  return c;
}

bool RawMode(const termios& t) { return !(t.c_lflag & (ICANON | ECHO | ISIG)); }

// Every kind of key a terminal sends is one keystroke at PAUSE: nothing of
// it is left over to answer the next PAUSE.
TEST_F(ZebcmdPty, PauseTakesOneKeyOfEveryKind) {
  struct Case {
    const char* what;
    std::string bytes;
  } cases[] = {
      {"old xterm Shift+F1", "\x1bO2P"},
      {"xterm F5", zebpty::key::F(5)},
      {"Ctrl+Right", zebpty::key::Seq(zebpty::key::Named::Right, zebpty::key::ModCtrl)},
      {"Linux console F1", "\x1b[[A"},
      {"Alt+x", "\x1bx"},
      {"a UTF-8 letter", "\xc3\xa9"},
      {"Delete", zebpty::key::Del},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    fs::remove(logfile);
    std::string bat = Batch("P.BAT", CrLf({"@echo off", "PAUSE", "MARK one", "PAUSE", "MARK two"}));
    PtySession s;
    ASSERT_TRUE(Start(s, bat)) << s.Error();
    ASSERT_TRUE(s.WaitForText("Press any key to continue . . .")) << s.ScreenText();
    s.Send(c.bytes);
    ASSERT_TRUE(s.WaitUntil([&] { return Log() == "one\n"; })) << Log();
    ASSERT_TRUE(s.WaitForRowText(1, "Press any key to continue . . .")) << s.ScreenText();
    s.Pause(250);
    EXPECT_EQ(Log(), "one\n") << "the rest of the key was taken as a second key";
    s.Send("x");
    ASSERT_EQ(s.WaitExit(), 0) << s.ScreenText();
    EXPECT_EQ(Log(), "one\ntwo\n");
  }
}

// A mouse click at PAUSE (press, then a little later the release) is no
// key; the key after it is.
TEST_F(ZebcmdPty, MouseReportsAtPauseAreNoKeys) {
  std::string bat = Batch("P.BAT", CrLf({"@echo off", "PAUSE", "MARK one"}));
  PtySession s;
  ASSERT_TRUE(Start(s, bat)) << s.Error();
  ASSERT_TRUE(s.WaitForText("Press any key to continue . . .")) << s.ScreenText();
  s.MousePress(5, 10);
  s.Pause(80);
  s.MouseRelease(5, 10);
  s.Send(PtySession::X10Mouse(0, 6, 11));
  s.Pause(300);
  EXPECT_EQ(Log(), "");
  EXPECT_TRUE(s.Running());
  s.Send("k");
  ASSERT_EQ(s.WaitExit(), 0) << s.ScreenText();
  EXPECT_EQ(Log(), "one\n");
}

// PAUSE's text ends its line with one CR LF, as every other line does.
TEST_F(ZebcmdPty, PauseEndsItsLineWithOneCarriageReturn) {
  std::string bat = Batch("P.BAT", CrLf({"@echo off", "PAUSE", "ECHO next"}));
  PtySession s;
  ASSERT_TRUE(Start(s, bat)) << s.Error();
  ASSERT_TRUE(s.WaitForText("Press any key to continue . . .")) << s.ScreenText();
  s.Send("x");
  ASSERT_EQ(s.WaitExit(), 0) << s.ScreenText();
  EXPECT_NE(s.Output().find("Press any key to continue . . .\r\nnext\r\n"), std::string::npos)
      << s.Output();
}

// A loop of a label, a program and GOTO stops with Ctrl+C or Ctrl+\ typed
// while the program runs: the question comes, and Y ends the batch.
TEST_F(ZebcmdPty, CtrlCOrCtrlBackslashStopsAProgramLoop) {
  for (const char* key : {"\x03", "\x1c"}) {
    SCOPED_TRACE(key[0] == 3 ? "Ctrl+C" : "Ctrl+\\");
    fs::remove(logfile);
    Script("SLOW", "echo started >> '" + logfile + "'\necho running\nexec sleep 20");
    std::string bat = Batch("LOOP.BAT", CrLf({"@echo off", ":A", "SLOW", "GOTO A"}));
    PtySession s;
    ASSERT_TRUE(Start(s, bat)) << s.Error();
    ASSERT_TRUE(s.WaitForText("running")) << s.ScreenText();
    s.Send(key);
    ASSERT_TRUE(s.WaitForText("Terminate batch job (Y/N)?")) << s.ScreenText();
    EXPECT_EQ(Log(), "started\n");
    s.Send("y");
    ASSERT_EQ(s.WaitExit(5000), 0) << s.ScreenText();
    EXPECT_EQ(Log(), "started\n");
    EXPECT_EQ(zebpty::TermiosString(s.CurrentTermios()), zebpty::TermiosString(s.InitialTermios()));
  }
}

// A program killed by a signal it cannot or does not catch leaves mouse
// modes on, the cursor hidden, colours set and the terminal raw: all of it
// is undone before the next line. (A program that ends by itself keeps the
// colours it chose: the launcher leaves the DOS colours for what follows.)
TEST_F(ZebcmdPty, WhatAKilledProgramLeftIsUndone) {
  for (const char* sig : {"KILL", "USR1", "ALRM"}) {
    SCOPED_TRACE(sig);
    Script("DIES", std::string("printf '\\033[?1000h\\033[?1003h\\033[?1006h\\033[?25l\\033[41;33m'\n") +
                       "stty raw -echo\nkill -" + sig + " $$");
    std::string bat = Batch("T.BAT", CrLf({"@echo off", "DIES", "ECHO after"}));
    PtySession s;
    ASSERT_TRUE(Start(s, bat)) << s.Error();
    ASSERT_EQ(s.WaitExit(), 0) << s.ScreenText();
    auto at = s.Find("after");
    ASSERT_TRUE(at.has_value()) << s.ScreenText();
    EXPECT_TRUE(s.CellAt(at->row, at->col).bg.IsDefault());
    EXPECT_TRUE(s.CellAt(at->row, at->col).fg.IsDefault());
    EXPECT_FALSE(s.DecMode(1000));
    EXPECT_FALSE(s.DecMode(1003));
    EXPECT_FALSE(s.DecMode(1006));
    EXPECT_TRUE(s.CursorVisible());
    EXPECT_EQ(zebpty::TermiosString(s.CurrentTermios()), zebpty::TermiosString(s.InitialTermios()));
  }
}

// Mouse reports that were still on their way when a program ended (it had
// switched reporting on) answer neither the PAUSE after it nor reach the
// next program; a key typed with them still answers the PAUSE.
TEST_F(ZebcmdPty, MouseReportsInFlightReachNeitherPauseNorTheNextProgram) {
  Script("MOUSER", "printf '\\033[?1000h\\033[?1006h'\necho ready\nsleep 1");
  // PEEK logs whatever input is waiting for it, within 0.3 s.
  Script("PEEK", "stty -icanon -echo min 0 time 3\ndd bs=100 count=1 2>/dev/null >> '" + logfile +
                     "'\necho peeked >> '" + logfile + "'");
  std::string bat = Batch("T.BAT", CrLf({"@echo off", "MOUSER", "PAUSE", "MARK paused", "PEEK"}));
  PtySession s;
  ASSERT_TRUE(Start(s, bat)) << s.Error();
  ASSERT_TRUE(s.WaitForText("ready")) << s.ScreenText();
  s.MousePress(3, 3);
  s.Pause(60);
  s.MouseRelease(3, 3);
  s.MouseMove(4, 4);
  s.Send("k");
  ASSERT_EQ(s.WaitExit(), 0) << s.ScreenText();
  EXPECT_EQ(Log(), "paused\npeeked\n");
  EXPECT_FALSE(s.DecMode(1000));
}

// Each program learns which batch file runs it and the byte offset where
// reading goes on after its line; also in a batch file that another one
// chained to, and after a GOTO.
TEST_F(ZebcmdPty, ProgramsLearnTheBatchFileAndWhereReadingGoesOn) {
  Script("WHO", std::string("printf '%s %s\\n' \"$") + kBatchFileVar + "\" \"$" + kBatchOffsetVar +
                    "\" >> '" + logfile + "'");
  std::string second = Batch("NEXT.BAT", "WHO\nWHO again\n");
  std::string first = Batch("T.BAT", "@echo off\r\nWHO\r\nGOTO on\r\nREM skipped\r\n:on\r\nWHO x\r\nNEXT\r\n");
  RunToEnd(first);
  EXPECT_EQ(Log(), first + " 16\n" + first + " 50\n" + second + " 4\n" + second + " 14\n");
}

// The launcher line of L.BAT when the launcher cannot run: not on the PATH,
// found but its start fails, or killed by a signal before it could cut the
// file. The command block that an earlier run left after its line must not
// run (nobody chose it, and its "Goto Start" would loop): the batch ends
// and says why. L.BAT stays as it was.
TEST_F(ZebcmdPty, ALauncherThatCannotRunEndsTheBatch) {
  struct Case {
    const char* what;
    const char* script;  // the launcher's body; none: not on the PATH
    const char* shell_says;  // on the screen before the message, if anything
    const char* message;
  } cases[] = {
      {"missing", nullptr, "Bad command or file name", "ZEBPICK could not be started, so the batch ends here."},
      {"bad interpreter", "#!/no/such/interpreter\n", nullptr,
       "ZEBPICK could not be started, so the batch ends here."},
      {"killed", "#!/bin/sh\nkill -KILL $$\n", nullptr, "ZEBPICK was ended by a signal, so the batch ends here."},
      {"terminated", "#!/bin/sh\nkill -TERM $$\n", nullptr,
       "ZEBPICK was ended by a signal, so the batch ends here."},
  };
  std::string head;
  BatchHeadText("D", "\\", head);
  const std::string old = head + CrLf({"MARK the old block ran", "Goto Start"});
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    fs::remove(logfile);
    fs::remove(bin + "/zebpick");
    if (c.script) WriteFile(bin + "/zebpick", c.script, 0755);
    std::string lbat = Batch("L.BAT", old);
    PtySession s;
    ASSERT_TRUE(Start(s, "L.BAT")) << s.Error();
    ASSERT_EQ(s.WaitExit(10000), 0) << s.ScreenText();
    EXPECT_EQ(Log(), "");
    EXPECT_EQ(ReadFile(lbat), old);
    std::string screen = s.ScreenText();
    auto at = s.Find(c.message);
    ASSERT_TRUE(at.has_value()) << screen;
    if (c.shell_says) {
      ASSERT_GT(at->row, 0) << screen;
      EXPECT_EQ(Rows(screen)[at->row - 1], c.shell_says) << screen;
    }
    EXPECT_EQ(s.Output().find("Zebrant - Version"), s.Output().rfind("Zebrant - Version")) << s.Output();
    EXPECT_FALSE(s.SanitizerReported()) << s.Output();
  }
}

// Other lines keep going on after a program that could not be found or was
// killed, also one whose name only looks like the launcher's.
TEST_F(ZebcmdPty, OnlyTheLauncherLineEndsTheBatchWhenItCannotRun) {
  Script("ZEBPICKS", "kill -KILL $$");
  std::string bat = Batch("T.BAT", CrLf({"@echo off", "ZEBPICKS", "MARK one", "ZEBPICK2", "MARK two"}));
  std::string screen = RunToEnd(bat);
  EXPECT_EQ(Log(), "one\ntwo\n") << screen;
  EXPECT_EQ(screen.find("batch ends"), std::string::npos) << screen;
}

// A program that ends with the status that asks for it ends the batch; any
// other status goes on.
TEST_F(ZebcmdPty, AProgramCanEndTheBatch) {
  Script("FAILS", "exit 1");
  Script("ENDER", "exit " + std::to_string(kExitEndBatch));
  std::string bat = Batch("T.BAT", CrLf({"@echo off", "FAILS", "MARK one", "ENDER", "MARK two"}));
  RunToEnd(bat);
  EXPECT_EQ(Log(), "one\n");
}

// Whether the system lets a program put bytes into its terminal's input
// (TIOCSTI), which zebcmd uses to give typed keys back.
bool TypedKeysCanBeGivenBack() {
  std::ifstream f("/proc/sys/dev/tty/legacy_tiocsti");
  int v = 1;
  return !(f >> v) || v != 0;
}

// The same reports with no PAUSE between: the next program gets none of
// them, but the key typed with them.
TEST_F(ZebcmdPty, MouseReportsInFlightDoNotReachTheNextProgram) {
  Script("MOUSER", "printf '\\033[?1000h\\033[?1003h\\033[?1006h'\necho ready\nsleep 1");
  Script("PEEK", "stty -icanon -echo min 0 time 3\ndd bs=100 count=1 2>/dev/null >> '" + logfile +
                     "'\necho peeked >> '" + logfile + "'");
  std::string bat = Batch("T.BAT", CrLf({"@echo off", "MOUSER", "PEEK"}));
  PtySession s;
  ASSERT_TRUE(Start(s, bat)) << s.Error();
  ASSERT_TRUE(s.WaitForText("ready")) << s.ScreenText();
  s.MouseMove(2, 2);
  s.MousePress(3, 3);
  s.Pause(60);
  s.MouseRelease(3, 3);
  s.Send(PtySession::X10Mouse(0, 6, 11));
  s.Send("k");
  s.MouseMove(4, 4);
  ASSERT_EQ(s.WaitExit(), 0) << s.ScreenText();
  if (TypedKeysCanBeGivenBack())
    EXPECT_EQ(Log(), "kpeeked\n");
  else
    EXPECT_EQ(Log(), "peeked\n");
}

// Job control: the job stopped with SIGTSTP at PAUSE gives the terminal its
// modes back while it is stopped; `fg` brings PAUSE back in raw mode, and a
// key goes on. The same stop while a program runs: the batch goes on after
// `fg`.
TEST_F(ZebcmdPty, StopAndForegroundAgain) {
  Script("SLOW", "echo running\nsleep 1\necho slept >> '" + logfile + "'");
  std::string bat = Batch("P.BAT", CrLf({"@echo off", "PAUSE", "MARK one", "SLOW", "MARK two"}));
  // A shell with job control, as a person's: the job in its own process
  // group in the foreground; when it stops, the shell reads a line, then fg.
  PtySession s;
  PtyOptions o;
  o.argv = {"/bin/sh", "-c",
            "set -m; " ZEB_BIN_DIR "/zebcmd P.BAT; echo STOPPED; read x; fg; echo SECOND; read x; fg"};
  o.cwd = home;
  const char* path = std::getenv("PATH");
  o.env = {{"ZEB_DRIVES", "D=" + home}, {"PATH", bin + ":" + (path ? path : "/usr/bin:/bin")}};
  ASSERT_TRUE(s.Start(o)) << s.Error();
  ASSERT_TRUE(s.WaitForText("Press any key to continue . . .")) << s.ScreenText();
  const pid_t job = OnlyChild(s.Pid());
  ASSERT_GT(job, 0);
  ASSERT_TRUE(s.WaitUntil([&] { return RawMode(s.CurrentTermios()); }));

  ASSERT_EQ(kill(job, SIGTSTP), 0);
  ASSERT_TRUE(s.WaitUntil([&] { return ProcState(job) == 'T'; })) << ProcState(job);
  ASSERT_TRUE(s.WaitForText("STOPPED")) << s.ScreenText();
  EXPECT_EQ(zebpty::TermiosString(s.CurrentTermios()), zebpty::TermiosString(s.InitialTermios()));
  s.Send("\r");  // the shell's read; then fg
  ASSERT_TRUE(s.WaitUntil([&] { return ProcState(job) != 'T' && RawMode(s.CurrentTermios()); }))
      << ProcState(job);
  s.Send("x");
  ASSERT_TRUE(s.WaitForText("running")) << s.ScreenText();
  EXPECT_EQ(Log(), "one\n");

  ASSERT_EQ(kill(-job, SIGTSTP), 0);  // the whole job: zebcmd and the program
  ASSERT_TRUE(s.WaitForText("SECOND")) << s.ScreenText();
  s.Send("\r");
  ASSERT_EQ(s.WaitExit(10000), 0) << s.ScreenText();
  EXPECT_EQ(Log(), "one\nslept\ntwo\n");
  EXPECT_EQ(zebpty::TermiosString(s.CurrentTermios()), zebpty::TermiosString(s.InitialTermios()));
}

// Stopped and continued at PAUSE where no shell wrote anything meanwhile
// (kill -STOP, kill -CONT, still in the foreground): the prompt is shown
// again over itself, once on its line, and a key still answers it.
TEST_F(ZebcmdPty, ContinuedAtPauseTheQuestionStaysOnce) {
  const std::string pause = "Press any key to continue . . .";
  std::string bat = Batch("P.BAT", CrLf({"@echo off", "PAUSE", "MARK one"}));
  PtySession s;
  ASSERT_TRUE(Start(s, bat)) << s.Error();
  ASSERT_TRUE(s.WaitForText(pause)) << s.ScreenText();
  ASSERT_TRUE(s.WaitQuiet(150));
  s.ClearOutput();
  ASSERT_EQ(kill(s.Pid(), SIGSTOP), 0);
  // A stop writes nothing, so the state is polled, not waited for with the
  // screen.
  for (int i = 0; i < 2000 && ProcState(s.Pid()) != 'T'; ++i) usleep(10000);
  ASSERT_EQ(ProcState(s.Pid()), 'T');
  ASSERT_EQ(kill(s.Pid(), SIGCONT), 0);
  ASSERT_TRUE(s.WaitForOutput(pause)) << "the prompt was not shown again";
  ASSERT_TRUE(s.WaitQuiet(150));
  std::vector<std::string> rows = Rows(s.ScreenText());
  EXPECT_EQ(rows[0], pause) << s.ScreenText();
  EXPECT_EQ(rows[1], "") << s.ScreenText();
  EXPECT_EQ(s.Cursor().row, 0);
  EXPECT_EQ(s.Cursor().col, static_cast<int>(pause.size()));
  EXPECT_TRUE(RawMode(s.CurrentTermios()));
  s.Send("k");
  ASSERT_EQ(s.WaitExit(), 0) << s.ScreenText();
  EXPECT_EQ(Log(), "one\n");
}

}  // namespace


namespace {

// The processes whose session is sid (the pty's session), from /proc; a
// process that ends while the table is read is no failure.
std::vector<pid_t> SessionProcesses(pid_t sid) {
  std::vector<pid_t> found;
  for (const auto& [pid, info] : ReadProcTable())
    if (info.sid == sid && !info.Ended()) found.push_back(pid);
  return found;
}

// Waits (sleeping, at most ms) until the session has no process left.
bool SessionEnds(pid_t sid, int ms) {
  for (int waited = 0; waited < ms; waited += 20) {
    if (SessionProcesses(sid).empty()) return true;
    usleep(20 * 1000);
  }
  return SessionProcesses(sid).empty();
}

// The terminal hangs up (the window closed: the pty's master closed) while
// a program runs: a program that ends on SIGHUP, one that ignores it, and
// a pager on a big file that ignores it too. Nothing of the session stays
// running: zebcmd ends the program's processes (SIGKILL after 2 s for those
// that ignore the hang-up) and then itself, by SIGHUP, without running the
// next line. Also where zebcmd is not the session's leader (a shell runs
// it), so that only the terminal's end tells it.
TEST_F(ZebcmdPty, AHangUpWhileAProgramRunsEndsTheWholeSession) {
  std::string big;
  for (int i = 0; i < 2000; ++i) big += "line " + std::to_string(i) + "\n";
  WriteFile(home + "/BIG.TXT", big, 0644);
  struct Case {
    const char* what;
    const char* line;
    bool leader;  // zebcmd leads the session (else a shell runs it)
  } cases[] = {
      {"ends on SIGHUP", "sleep 300", true},
      {"ignores SIGHUP", "trap '' HUP; sleep 300", true},
      {"a pager that ignores it", "trap '' HUP; more BIG.TXT", true},
      {"ignores SIGHUP, under a shell", "trap '' HUP; sleep 300", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    fs::remove(logfile);
    std::string bat = Batch("H.BAT", CrLf({"@echo off", "MARK started", c.line, "MARK after"}));
    PtySession s;
    PtyOptions o;
    o.argv = c.leader ? std::vector<std::string>{ZEB_BIN_DIR "/zebcmd", bat}
                      : std::vector<std::string>{"/bin/sh", "-c", ZEB_BIN_DIR "/zebcmd " + bat + "; true"};
    o.cwd = home;
    const char* path = std::getenv("PATH");
    o.env = {{"ZEB_DRIVES", "D=" + home}, {"PATH", bin + ":" + (path ? path : "/usr/bin:/bin")}};
    ASSERT_TRUE(s.Start(o)) << s.Error();
    const pid_t sid = s.Pid();
    // The program runs once the session holds it beside zebcmd (and the
    // shell that runs the line). Nothing is shown meanwhile: the state is
    // looked at every 20 ms.
    const size_t least = c.leader ? 2 : 3;
    for (int i = 0; i < 1000 && !(Log() == "started\n" && SessionProcesses(sid).size() >= least); ++i)
      s.Pause(20);
    ASSERT_EQ(Log(), "started\n") << s.ScreenText();
    s.Pause(200);
    const size_t before = SessionProcesses(sid).size();
    s.HangUp();
    if (c.leader) {
      const int status = s.WaitExit(8000);
      EXPECT_EQ(status, 128 + SIGHUP);
    }
    EXPECT_TRUE(SessionEnds(sid, 8000)) << SessionProcesses(sid).size() << " of " << before << " left";
    EXPECT_EQ(Log(), "started\n");
  }
}

}  // namespace

namespace {

// A locked-down session (ZEB_LOCKED=1): Ctrl+C and Ctrl+\ typed while a
// program runs end that program and the batch goes straight on, without
// the terminate question; Ctrl+Z stops nothing (the program runs without
// the terminal's suspend key, and one that stops itself goes on); Ctrl+C
// at PAUSE is a key like any other. The terminal's modes are as they were
// at the end.
TEST_F(ZebcmdPty, LockedDownCtrlCEndsOnlyTheProgramAndNothingStops) {
  Script("WAITER", "echo \"waiting $1\"\nexec sleep 30");
  Script("SELFSTOP", "kill -TSTP $$\necho \"went on\" >> '" + logfile + "'");
  std::string bat = Batch("T.BAT", CrLf({"@echo off", "WAITER one", "MARK after one", "WAITER two",
                                        "MARK after two", "WAITER three", "MARK after three", "SELFSTOP",
                                        "PAUSE", "MARK after pause"}));
  PtySession s;
  PtyOptions o;
  o.argv = {ZEB_BIN_DIR "/zebcmd", bat};
  o.cwd = home;
  const char* path = std::getenv("PATH");
  o.env = {{"ZEB_DRIVES", "D=" + home}, {"ZEB_LOCKED", "1"},
           {"PATH", bin + ":" + (path ? path : "/usr/bin:/bin")}};
  ASSERT_TRUE(s.Start(o)) << s.Error();
  ASSERT_TRUE(s.WaitForText("waiting one")) << s.ScreenText();
  s.Pause(100);
  s.Send("\x03");  // Ctrl+C
  ASSERT_TRUE(s.WaitForText("waiting two")) << s.ScreenText();
  s.Pause(100);
  s.Send("\x1c");  // Ctrl+\ .
  ASSERT_TRUE(s.WaitForText("waiting three")) << s.ScreenText();
  EXPECT_EQ(s.CurrentTermios().c_cc[VSUSP], _POSIX_VDISABLE) << "the suspend key is off";
  s.Send("\x1a");  // Ctrl+Z: a byte for the program, no stop
  s.Pause(300);
  const pid_t sleeper = OnlyChild(s.Pid());
  ASSERT_GT(sleeper, 0);
  EXPECT_NE(ProcState(sleeper), 'T');
  EXPECT_NE(ProcState(s.Pid()), 'T');
  s.Send("\x03");
  ASSERT_TRUE(s.WaitForText("Press any key to continue . . .")) << s.ScreenText();
  s.Pause(100);
  s.Send("\x03");  // Ctrl+C at PAUSE: a key
  ASSERT_EQ(s.WaitExit(), 0) << s.ScreenText();
  EXPECT_EQ(Log(), "after one\nafter two\nafter three\nwent on\nafter pause\n");
  EXPECT_FALSE(s.Find("Terminate batch job").has_value()) << s.ScreenText();
  EXPECT_EQ(zebpty::TermiosString(s.CurrentTermios()), zebpty::TermiosString(s.InitialTermios()));
  EXPECT_FALSE(s.SanitizerReported()) << s.Output();
}

}  // namespace

namespace {

// The lines of a text.
std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> lines;
  size_t at = 0;
  while (at < text.size()) {
    const size_t nl = text.find('\n', at);
    lines.push_back(text.substr(at, nl == std::string::npos ? std::string::npos : nl - at));
    if (nl == std::string::npos) break;
    at = nl + 1;
  }
  return lines;
}

// A session with an audit log in a file: each program line after the
// launcher's is one line with the user, the terminal, the SSH client, the
// topic the launcher noted, the command, its directory and exit status;
// the launcher's own line is none. A log that cannot be written says so
// once, and the batch goes on.
TEST_F(ZebcmdPty, TheAuditLogHasALineForEachProgramLine) {
  const std::string session = root + "/session";
  fs::create_directory(session);
  fs::create_directory(home + "/G");
  Script("zebpick", "printf 'Shell and misc' > \"$ZEB_SESSION_DIR/pick\"");
  Script("SLOWFAIL", "sleep 0.2; exit 3");
  std::string bat = Batch("T.BAT", CrLf({"@echo off", "ZEBPICK", "CD \\G", "SLOWFAIL", "SAY \"hi there\"",
                                        "MARK done"}));
  const std::string log = root + "/audit.log";
  for (const std::string& target : {log, root + "/no/such/dir/audit.log"}) {
    SCOPED_TRACE(target);
    fs::remove(logfile);
    PtySession s;
    PtyOptions o;
    o.argv = {ZEB_BIN_DIR "/zebcmd", bat};
    o.cwd = home;
    const char* path = std::getenv("PATH");
    o.env = {{"ZEB_DRIVES", "D=" + home}, {"ZEB_SESSION_DIR", session}, {"ZEB_LOG", target},
             {"SSH_CONNECTION", "192.0.2.7 50022 192.0.2.1 22"},
             {"PATH", bin + ":" + (path ? path : "/usr/bin:/bin")}};
    ASSERT_TRUE(s.Start(o)) << s.Error();
    ASSERT_EQ(s.WaitExit(10000), 0) << s.ScreenText();
    EXPECT_EQ(Log(), "done\n");
    const std::string message = "The audit log " + target + " cannot be written.";
    if (target != log) {
      ASSERT_TRUE(s.Find(message).has_value()) << s.ScreenText();
      EXPECT_EQ(s.Output().find(message), s.Output().rfind(message)) << "said once";
      continue;
    }
    EXPECT_FALSE(s.Find(message).has_value()) << s.ScreenText();
    const std::vector<std::string> lines = Lines(ReadFile(log));
    ASSERT_EQ(lines.size(), 3u) << ReadFile(log);
    const std::string tty = "tty=/dev/pts/";
    const char* commands[] = {"command=SLOWFAIL dir=" , "command=\"SAY \\\"hi there\\\"\" dir=",
                              "command=\"MARK done\" dir="};
    const int statuses[] = {3, 0, 0};
    for (size_t i = 0; i < lines.size(); ++i) {
      const std::string& l = lines[i];
      EXPECT_EQ(l.rfind("time=", 0), 0u) << l;
      EXPECT_NE(l.find(" user=root " + tty), std::string::npos) << l;
      EXPECT_NE(l.find(" client=192.0.2.7 topic=\"Shell and misc\" " + std::string(commands[i]) + home +
                       "/G status=" + std::to_string(statuses[i]) + " duration="),
                std::string::npos)
          << l;
    }
    EXPECT_NE(lines[0].find("duration=0.2"), std::string::npos) << lines[0];
    struct stat st;
    ASSERT_EQ(stat(log.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u);
    EXPECT_FALSE(fs::exists(session + "/pick")) << "the note is taken";
  }
}

}  // namespace

namespace {

// A session with an idle limit (ZEB_IDLE=1): PAUSE, and the terminate
// question after a program ended by Ctrl+C, end the batch and zebcmd when
// no key and no mouse report came for a second, with the line that says
// why on a line of its own and the terminal's modes as they were; mouse
// motion meanwhile counts as somebody being there. A program that ends
// with the launcher's idle status ends the batch too.
TEST_F(ZebcmdPty, AnIdleSessionEndsAtPauseAndAtTheQuestion) {
  const std::string idle_text = kIdleLogoutText;
  Script("WAITER", "echo waiting\nexec sleep 30");
  Script("IDLER", "exit " + std::to_string(kExitEndBatch));
  struct Case {
    const char* what;
    std::vector<std::string> lines;
    bool interrupt;  // Ctrl+C to the program, for the question
    const char* prompt;
  } cases[] = {
      {"pause", {"@echo off", "MARK before", "PAUSE", "MARK after"}, false, "Press any key to continue . . ."},
      {"question", {"@echo off", "MARK before", "WAITER", "MARK after"}, true, "Terminate batch job (Y/N)? "},
      {"launcher's idle end", {"@echo off", "MARK before", "IDLER", "MARK after"}, false, nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    fs::remove(logfile);
    std::string bat = Batch("T.BAT", CrLf(c.lines));
    PtySession s;
    PtyOptions o;
    o.argv = {ZEB_BIN_DIR "/zebcmd", bat};
    o.cwd = home;
    const char* path = std::getenv("PATH");
    o.env = {{"ZEB_DRIVES", "D=" + home}, {"ZEB_IDLE", "1"},
             {"PATH", bin + ":" + (path ? path : "/usr/bin:/bin")}};
    ASSERT_TRUE(s.Start(o)) << s.Error();
    if (c.interrupt) {
      ASSERT_TRUE(s.WaitForText("waiting")) << s.ScreenText();
      s.Pause(100);
      s.Send("\x03");
    }
    if (c.prompt) {
      ASSERT_TRUE(s.WaitForText(c.prompt)) << s.ScreenText();
      // Motion for 1.5 s, one report every 250 ms: the wait goes on.
      for (int i = 0; i < 6; ++i) {
        s.MouseMove(5 + i, 10);
        s.Pause(250);
      }
      EXPECT_TRUE(s.Running()) << s.ScreenText();
    }
    ASSERT_EQ(s.WaitExit(10000), 0) << s.ScreenText();
    EXPECT_EQ(Log(), "before\n");
    if (c.prompt) {
      const auto at = s.Find(idle_text);
      ASSERT_TRUE(at.has_value()) << s.ScreenText();
      EXPECT_EQ(at->col, 0);
      std::string prompt = c.prompt;
      while (prompt.back() == ' ') prompt.pop_back();  // the screen's rows lose their trailing blanks
      EXPECT_EQ(Rows(s.ScreenText())[at->row - 1], prompt) << s.ScreenText();
    }
    EXPECT_EQ(zebpty::TermiosString(s.CurrentTermios()), zebpty::TermiosString(s.InitialTermios()));
    EXPECT_FALSE(s.SanitizerReported()) << s.Output();
  }
}

}  // namespace

namespace {

// How often the terminal was asked for its status in an output stream.
int StatusRequests(std::string_view out) {
  int n = 0;
  for (size_t at = out.find("\x1b[5n"); at != std::string_view::npos; at = out.find("\x1b[5n", at + 1)) ++n;
  return n;
}

// zebcmd asks the terminal nothing between programs: the reports a program
// left in flight are drained by the launcher that comes next (it is told
// so, and drains them after its first frame), and after the launcher,
// which drained its own, there is nothing to drain. The stand-in launcher
// here logs what it was told, and never asks the terminal itself.
TEST_F(ZebcmdPty, ZebcmdLeavesTheDrainToTheLauncherAfterIt) {
  Script("MOUSER", "printf '\\033[?1000h\\033[?1006h'");
  Script("zebpick", "echo \"launcher ${ZEB_STALE_REPORTS:-none}\" >> '" + logfile + "'");
  std::string bat = Batch("T.BAT", CrLf({"@echo off", "MOUSER", "ZEBPICK", "ZEBPICK", "MARK x", "ZEBPICK"}));
  PtySession s;
  ASSERT_TRUE(Start(s, bat)) << s.Error();
  ASSERT_EQ(s.WaitExit(10000), 0) << s.ScreenText();
  EXPECT_EQ(Log(), "launcher 1\nlauncher none\nx\nlauncher 1\n");
  EXPECT_EQ(StatusRequests(s.Output()), 0) << "no round trip of zebcmd's";
}

// The real launcher after a program that left a click and a key in flight
// (typed while the program ran, unread): the click reaches nobody (else it
// would choose the topic it hit), the key reaches the launcher's menu.
TEST_F(ZebcmdPty, ALaunchersMenuGetsTheKeysButNotTheClicksLeftInFlight) {
  std::string head;
  BatchHeadText("D", "\\", head);
  Batch("L.BAT", head);
  WriteFile(home + "/ZEBSetup.set", "\\\r\nD011414040015050050050050050050150\r\n", 0644);
  std::string menu;
  for (int i = 1; i <= 6; ++i) menu += zebtest::MenuLine("Topic " + std::to_string(i), "SUB.ZEB") + "\r\n";
  WriteFile(home + "/Menu.ZEB", menu, 0644);
  WriteFile(home + "/SUB.ZEB", zebtest::MenuLine("Run the clicker", "CLICKER", "\\") + "\r\n", 0644);
  Script("CLICKER", "echo clicker ready\nsleep 0.5\necho clicker done >> '" + logfile + "'");
  PtySession s;
  PtyOptions o;
  o.argv = {ZEB_BIN_DIR "/zebcmd", "L.BAT"};
  o.cwd = home;
  const char* path = std::getenv("PATH");
  o.env = {{"ZEB_DRIVES", "D=" + home},
           {"PATH", std::string(ZEB_BIN_DIR) + ":" + bin + ":" + (path ? path : "/usr/bin:/bin")}};
  ASSERT_TRUE(s.Start(o)) << s.Error();
  ASSERT_TRUE(s.WaitForText("Topic 6")) << s.ScreenText();
  const auto topic1 = s.Find("Topic 1");
  const auto topic2 = s.Find("Topic 2");
  const auto topic3 = s.Find("Topic 3");
  ASSERT_TRUE(topic1 && topic2 && topic3) << s.ScreenText();
  ASSERT_TRUE(s.WaitForAttr(topic1->row, topic1->col, 0x4E)) << "the bar on the first topic";
  const int plain = s.Attr(topic2->row, topic2->col);
  s.Send(zebpty::key::Enter);
  ASSERT_TRUE(s.WaitForText("Run the clicker")) << s.ScreenText();
  s.Send(zebpty::key::Enter);
  ASSERT_TRUE(s.WaitForText("clicker ready")) << s.ScreenText();
  s.MousePress(topic3->row, topic3->col);
  s.Pause(60);
  s.MouseRelease(topic3->row, topic3->col);
  s.Send(zebpty::key::Down);
  ASSERT_TRUE(s.WaitUntil([&] { return Log() == "clicker done\n"; })) << s.ScreenText();
  ASSERT_TRUE(s.WaitForText("Topic 6")) << s.ScreenText();
  s.WaitQuiet(300);
  EXPECT_FALSE(s.Find("Run the clicker").has_value()) << "the click chose a topic\n" << s.ScreenText();
  EXPECT_EQ(s.Attr(topic1->row, topic1->col), plain) << s.ScreenText();
  EXPECT_EQ(s.Attr(topic2->row, topic2->col), 0x4E) << "Down moved the bar\n" << s.ScreenText();
  s.SendEsc();
  EXPECT_EQ(s.WaitExit(), 0) << s.ScreenText();
}

}  // namespace

namespace {

// The command lines that the help text (files/ZEBHelp.txt, "3. Menu files":
// how a command line runs, and the pause marker) gives as examples, as the
// launcher puts them into L.BAT: each runs through zebcmd as the help text
// says, and EXIT ends zebcmd.
TEST_F(ZebcmdPty, TheHelpTextsShellLineExamplesRun) {
  fs::create_directory(home + "/D");
  for (const char* f : {"a", "b", "c"}) WriteFile(home + "/D/" + f, "", 0644);
  std::string bat = Batch("T.BAT", CrLf({"@echo off", "CD \\D", "uname -s; uname -m", "ls -l | wc -l ", "PAUSE",
                                        "EXIT", "MARK not reached"}));
  PtySession s;
  ASSERT_TRUE(Start(s, bat)) << s.Error();
  ASSERT_TRUE(s.WaitForText("Press any key to continue . . .")) << s.ScreenText();
  s.Send("x");
  ASSERT_EQ(s.WaitExit(10000), 0) << s.ScreenText();
  const std::vector<std::string> rows = Rows(s.ScreenText());
  EXPECT_EQ(rows[0] + "\n" + rows[1] + "\n", ShellOutput("uname -s; uname -m")) << s.ScreenText();
  EXPECT_EQ(rows[2], "4") << "the total line and three files\n" << s.ScreenText();
  EXPECT_EQ(rows[3], "Press any key to continue . . .");
  EXPECT_EQ(rows[4], "");
  EXPECT_EQ(Log(), "");
}

}  // namespace
