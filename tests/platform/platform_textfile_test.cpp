// Pascal text files: reading the line ends of DOS and Linux, writing CR LF,
// the pending error code, the immediate stop, and create-or-replace keeping
// the old file whole when the new one cannot be written.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <algorithm>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "support/files.h"
#include "support/headless.h"
#include "platform/cp437.h"
#include "platform/crt.h"
#include "platform/dos.h"
#include "platform/program.h"
#include "platform/textfile.h"

namespace fs = std::filesystem;

namespace {

using zebtest::ReadFile;
using zebtest::WriteFile;

std::vector<std::string> Listing(const std::string& dir) {
  std::vector<std::string> r;
  for (const auto& e : fs::directory_iterator(dir)) r.push_back(e.path().filename().string());
  std::sort(r.begin(), r.end());
  return r;
}

// Drive D: on a fresh temporary directory, the process in its root.
class TextFiles : public ::testing::Test {
 protected:
  void SetUp() override {
    root = zebtest::MakeTempDir("zebtext");
    ASSERT_FALSE(root.empty());
    std::string drives = "D=" + root;
    setenv("ZEB_DRIVES", drives.c_str(), 1);
    ASSERT_EQ(chdir(root.c_str()), 0);
    ResetPlatform();
  }
  void TearDown() override {
    EXPECT_EQ(chdir("/tmp"), 0);
    zebtest::RemoveTree(root);
    unsetenv("ZEB_DRIVES");
    ResetPlatform();
  }
  std::string root;
};

// ---- reading ------------------------------------------------------------------

TEST_F(TextFiles, ReadsEveryKindOfLineEnd) {
  struct Case {
    const char* what;
    std::string content;
    std::vector<std::string> lines;
  };
  const Case cases[] = {
      {"CR LF", "ONE\r\nTWO\r\n", {"ONE", "TWO"}},
      {"LF", "ONE\nTWO\n", {"ONE", "TWO"}},
      {"CR", "ONE\rTWO\r", {"ONE", "TWO"}},
      {"mixed", "ONE\r\nTWO\nTHREE\rFOUR", {"ONE", "TWO", "THREE", "FOUR"}},
      {"LF then CR is two ends", "ONE\n\rTWO", {"ONE", "", "TWO"}},
      {"Ctrl-Z in the middle", std::string("ONE\r\nTW\x1AO\r\nTHREE\r\n"), {"ONE", "TW"}},
      {"Ctrl-Z at a line start", std::string("ONE\r\n\x1ATWO\r\n"), {"ONE"}},
      {"no final line end", "ONE\r\nTWO", {"ONE", "TWO"}},
      {"empty lines", "\r\n\r\n", {"", ""}},
      {"empty file", "", {}},
      {"long line cut at 255", std::string(300, 'x') + "\r\nNEXT\r\n", {std::string(255, 'x'), "NEXT"}},
  };
  for (const Case& c : cases) {
    WriteFile(root + "/in.txt", c.content);
    TextFile f;
    Assign(f, "IN.TXT");
    Reset(f);
    ASSERT_EQ(IOResult(), 0) << c.what;
    std::vector<std::string> got;
    while (!Eof(f) && got.size() < 10) {
      std::string s = "junk";
      ReadLn(f, s);
      got.push_back(s);
    }
    EXPECT_EQ(IOResult(), 0) << c.what;
    EXPECT_EQ(got, c.lines) << c.what;
    Close(f);
    EXPECT_EQ(IOResult(), 0) << c.what;
  }
}

TEST_F(TextFiles, ReadTakesAtMostNCharactersOfTheLine) {
  WriteFile(root + "/in.txt", "ABCDEFG\r\nHI\x1AJK");
  TextFile f;
  Assign(f, "d:\\in.txt");
  Reset(f);
  std::string s;
  const std::pair<int, const char*> reads[] = {{3, "ABC"}, {3, "DEF"}, {3, "G"}, {3, ""}, {0, ""}};
  for (const auto& [n, want] : reads) {
    Read(f, s, n);
    EXPECT_EQ(s, want);
    EXPECT_FALSE(Eof(f));
  }
  ReadLn(f);
  Read(f, s, 10);
  EXPECT_EQ(s, "HI");  // stops before Ctrl-Z
  EXPECT_TRUE(Eof(f));
  Read(f, s, 10);
  EXPECT_EQ(s, "");
  ReadLn(f);
  EXPECT_TRUE(Eof(f));
  EXPECT_EQ(IOResult(), 0);
  Close(f);
  EXPECT_EQ(IOResult(), 0);
}

// ---- encodings ------------------------------------------------------------------

// The locale for one test: LC_ALL set, put back afterwards.
class LocaleFor {
 public:
  explicit LocaleFor(const char* lc_all) {
    if (const char* old = std::getenv("LC_ALL")) saved_ = old, had_ = true;
    setenv("LC_ALL", lc_all, 1);
  }
  ~LocaleFor() {
    if (had_)
      setenv("LC_ALL", saved_.c_str(), 1);
    else
      unsetenv("LC_ALL");
  }

 private:
  std::string saved_;
  bool had_ = false;
};

// Every line of a DOS file, read to its end through ReadLn.
std::vector<std::string> ReadAllLines(const char* dos_name) {
  TextFile f;
  Assign(f, dos_name);
  Reset(f);
  std::vector<std::string> got;
  while (!Eof(f) && got.size() < 1000) {
    std::string s;
    ReadLn(f, s);
    got.push_back(s);
  }
  Close(f);
  return got;
}

TEST_F(TextFiles, Utf8FilesReadAsTheirCodePageCharacters) {
  const std::string ascii_lines = [] {
    std::string s;
    for (int i = 0; i < 400; ++i) s += "an ascii line of some length\r\n";  // 12,000 bytes
    return s;
  }();
  std::vector<std::string> ascii_read(400, "an ascii line of some length");
  auto with = [&](std::vector<std::string> v, std::vector<std::string> more) {
    v.insert(v.end(), more.begin(), more.end());
    return v;
  };
  // A line whose "é" (two bytes in UTF-8) straddles the first 4,096 bytes.
  std::string straddle = std::string(4095, 'a') + "\xC3\xA9" + "b\r\n";
  struct Case {
    const char* what;
    std::string bytes;
    std::vector<std::string> lines;
  };
  const Case cases[] = {
      {"UTF-8", "Caf\xC3\xA9\r\n\xC3\x9C" "ber\n", {"Caf\x82", "\x9A" "ber"}},
      {"code page 437 stays bytes", "Caf\x82\r\n\x9A" "ber\r\n", {"Caf\x82", "\x9A" "ber"}},
      {"one invalid byte makes all of it code page 437", "Caf\xC3\xA9 \xFF\r\n", {"Caf\xC3\xA9 \xFF"}},
      {"a character the code page lacks", "5 \xE2\x82\xAC, \xE2\x86\x90, \xF0\x9F\x98\x80\r\n", {"5 ?, ?, ?"}},
      {"a character below 128 in the code page is no control code", "\xE2\x98\xBA\r\n", {"?"}},
      {"a leading byte order mark is not text", "\xEF\xBB\xBF" "Caf\xC3\xA9\r\n", {"Caf\x82"}},
      {"what follows Ctrl-Z does not count", "Caf\xC3\xA9\r\n\x1A\xFF\xFE", {"Caf\x82"}},
      {"a cut character before Ctrl-Z is no UTF-8", "Caf\xC3\x1A", {"Caf\xC3"}},
      {"ASCII only", "plain\r\n", {"plain"}},
      {"the first non-ASCII byte after the first chunks",
       ascii_lines + "Caf\xC3\xA9\r\n", with(ascii_read, {"Caf\x82"})},
      {"an invalid byte after the first chunks",
       "Caf\xC3\xA9\r\n" + ascii_lines + "\x82\r\n", with({"Caf\xC3\xA9"}, with(ascii_read, {"\x82"}))},
      {"a character across two chunks", straddle, {std::string(255, 'a'), }},
  };
  for (const Case& c : cases) {
    WriteFile(root + "/in.txt", c.bytes);
    EXPECT_EQ(ReadAllLines("IN.TXT"), c.lines) << c.what;
    EXPECT_EQ(IOResult(), 0) << c.what;
  }

  // Read counts characters: "é" is one, and the character cut by the
  // chunk's end comes through whole.
  WriteFile(root + "/in.txt", straddle);
  TextFile f;
  Assign(f, "IN.TXT");
  Reset(f);
  std::string s;
  for (int i = 0; i < 4095 / 255; ++i) Read(f, s, 255);
  Read(f, s, 255);
  EXPECT_EQ(s, std::string(4095 % 255, 'a') + "\x82" + "b");
  Close(f);
  EXPECT_EQ(IOResult(), 0);
}

TEST_F(TextFiles, ReplacedAndAppendedFilesKeepTheirEncoding) {
  struct Case {
    const char* what;
    const char* locale;
    bool exists;
    std::string old_bytes;
    bool append;
    std::string expected;  // the file afterwards; "Caf\x82" was written
  };
  const std::string utf8 = "Caf\xC3\xA9\r\n";
  const std::string cp437 = "Caf\x82\r\n";
  const Case cases[] = {
      {"new file, UTF-8 locale", "C.UTF-8", false, "", false, utf8},
      {"new file, other locale", "C", false, "", false, cp437},
      {"new file, Latin-1 locale", "de_DE.ISO-8859-1", false, "", false, cp437},
      {"replaced UTF-8 file, other locale", "C", true, "\xC3\x9C" "ber\r\n", false, utf8},
      {"replaced code page file, UTF-8 locale", "C.UTF-8", true, "\x9A" "ber\r\n", false, cp437},
      {"replaced ASCII file, UTF-8 locale", "C.UTF-8", true, "plain\r\n", false, utf8},
      {"replaced ASCII file, other locale", "C", true, "plain\r\n", false, cp437},
      {"replaced UTF-8 file keeps its byte order mark", "C", true, "\xEF\xBB\xBFx\xC3\xA9\r\n", false,
       "\xEF\xBB\xBF" + utf8},
      {"appended UTF-8 file, other locale", "C", true, "\xC3\x9C" "ber\r\n", true,
       "\xC3\x9C" "ber\r\n" + utf8},
      {"appended code page file, UTF-8 locale", "C.UTF-8", true, "\x9A" "ber\r\n", true,
       "\x9A" "ber\r\n" + cp437},
      {"appended ASCII file, UTF-8 locale", "C.UTF-8", true, "plain\r\n", true, "plain\r\n" + utf8},
      {"appended ASCII file, other locale", "C", true, "plain\r\n", true, "plain\r\n" + cp437},
      {"appended UTF-8 file ending in Ctrl-Z", "C", true, "\xC3\x9C" "ber\r\n\x1A", true,
       "\xC3\x9C" "ber\r\n" + utf8},
  };
  for (const Case& c : cases) {
    LocaleFor locale(c.locale);
    unlink((root + "/OUT.TXT").c_str());
    if (c.exists) WriteFile(root + "/OUT.TXT", c.old_bytes);
    TextFile f;
    Assign(f, "OUT.TXT");
    if (c.append)
      Append(f);
    else
      Rewrite(f);
    WriteLn(f, "Caf\x82");
    Close(f);
    EXPECT_EQ(IOResult(), 0) << c.what;
    EXPECT_EQ(ReadFile(root + "/OUT.TXT"), c.expected) << c.what;
  }
}

// A file read and written again line by line comes out byte for byte the
// same, in either encoding and under either locale.
TEST_F(TextFiles, ReadAndRewrittenFilesAreUnchanged) {
  std::string dos_made;  // every byte a DOS text may hold, in lines
  for (int c = 0x20; c < 0x100; ++c) {
    if (c == 0x7F) continue;
    dos_made += static_cast<char>(c);
    if (c % 32 == 31) dos_made += "\r\n";
  }
  dos_made += "\r\n";
  std::string linux_made = "Men\xC3\xBC: Caf\xC3\xA9, \xC3\x9C" "ber, \xC2\xBD \xE2\x96\x91\xE2\x94\x82\r\n"
                           "\xCE\xB1\xCE\x93 \xE2\x88\x9E \xC2\xB0" "C\r\n";
  for (const char* locale : {"C.UTF-8", "C"}) {
    for (const std::string& bytes : {dos_made, linux_made}) {
      LocaleFor l(locale);
      WriteFile(root + "/same.txt", bytes);
      std::vector<std::string> lines = ReadAllLines("SAME.TXT");
      TextFile f;
      Assign(f, "SAME.TXT");
      Rewrite(f);
      for (const std::string& line : lines) WriteLn(f, line);
      Close(f);
      EXPECT_EQ(IOResult(), 0);
      EXPECT_EQ(ReadFile(root + "/same.txt"), bytes) << locale;
    }
  }
}

// Read into an OwnText, each character keeps the bytes it was read from;
// written back to the file, a text of such characters is the file's own
// bytes again, also where the code page lacks a character ("?"), and a
// character without own bytes is written as Write writes it.
TEST_F(TextFiles, OwnBytesOfEachCharacterGoBackUnchanged) {
  struct Case {
    const char* what;
    std::string line;                // in the file
    std::string text;                // as read
    std::vector<std::string> bytes;  // each character's own bytes
  };
  const Case cases[] = {
      {"UTF-8 with characters the code page lacks", "\xC2\xBD \xE2\x82\xAC\xE6\x97\xA5",
       "\xAB ??", {"\xC2\xBD", " ", "\xE2\x82\xAC", "\xE6\x97\xA5"}},
      {"a four-byte character", "a\xF0\x9F\x98\x80" "b", "a?b", {"a", "\xF0\x9F\x98\x80", "b"}},
      {"code page 437 bytes", "\xAB \x82", "\xAB \x82", {"\xAB", " ", "\x82"}},
      {"ASCII", "ls -l", "ls -l", {"l", "s", " ", "-", "l"}},
  };
  for (const char* locale : {"C.UTF-8", "C"}) {
    for (const Case& c : cases) {
      LocaleFor l(locale);
      WriteFile(root + "/own.txt", c.line + "\r\nsecond\r\n");
      TextFile f;
      Assign(f, "OWN.TXT");
      Reset(f);
      OwnText first, second;
      Read(f, first);
      ReadLn(f);
      Read(f, second, 3);
      EXPECT_EQ(first.text, c.text) << c.what;
      EXPECT_EQ(first.bytes, c.bytes) << c.what;
      EXPECT_EQ(second.text, "sec") << c.what;
      Close(f);
      Rewrite(f);
      WriteLn(f, first);
      OwnText typed = first;
      typed.text += "\x82";  // typed: no own bytes
      typed.bytes.push_back("");
      WriteLn(f, typed);
      const bool utf8 = Utf8File(f);
      Close(f);
      EXPECT_EQ(IOResult(), 0) << c.what;
      const std::string e_acute = utf8 ? "\xC3\xA9" : "\x82";
      EXPECT_EQ(ReadFile(root + "/own.txt"), c.line + "\r\n" + c.line + e_acute + "\r\n") << c.what << " " << locale;
    }
  }
  // Own bytes of another encoding, or not one entry a character, are not
  // used: the text is written.
  LocaleFor l("C.UTF-8");
  WriteFile(root + "/own.txt", "\x82\r\n");  // code page 437
  TextFile f;
  Assign(f, "OWN.TXT");
  Rewrite(f);
  WriteLn(f, OwnText{"\x82", {"\xC3\xA9"}, true});
  WriteLn(f, OwnText{"ab", {"x"}, false});
  Close(f);
  EXPECT_EQ(ReadFile(root + "/own.txt"), "\x82\r\nab\r\n");
}

// A file opened under an assignment is written back to the same host file,
// whatever the DOS name names meanwhile: here the exact host name MENU.ZEB
// made beside menu.zeb wins the lookup of the name, yet the rewrite of the
// assignment goes to menu.zeb, which was read.
TEST_F(TextFiles, ARewriteOfTheSameAssignmentGoesToTheFileThatWasOpened) {
  WriteFile(root + "/menu.zeb", "READ\r\n");
  TextFile f;
  Assign(f, "MENU.ZEB");
  Reset(f);
  std::string line;
  ReadLn(f, line);
  EXPECT_EQ(line, "READ");
  Close(f);
  WriteFile(root + "/MENU.ZEB", "OTHER\r\n");
  Rewrite(f);
  WriteLn(f, "WRITTEN");
  Close(f);
  EXPECT_EQ(IOResult(), 0);
  EXPECT_EQ(ReadFile(root + "/menu.zeb"), "WRITTEN\r\n");
  EXPECT_EQ(ReadFile(root + "/MENU.ZEB"), "OTHER\r\n");
  // A new assignment looks the name up again.
  TextFile g;
  Assign(g, "MENU.ZEB");
  Reset(g);
  ReadLn(g, line);
  Close(g);
  EXPECT_EQ(line, "OTHER");
  // So does the same file assigned again.
  Assign(f, "MENU.ZEB");
  Reset(f);
  ReadLn(f, line);
  Close(f);
  EXPECT_EQ(line, "OTHER");
}

// A signal that ends a program in the middle of a save: the handler's call
// removes the temporary, which held part of the new content, and the old
// file stays whole.
TEST_F(TextFiles, RemoveTempFilesNowLeavesOnlyTheOldFile) {
  WriteFile(root + "/keep.txt", "OLD\r\n");
  for (int sig : {SIGTERM, SIGHUP, SIGINT, SIGQUIT}) {
    pid_t pid = fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
      struct sigaction sa {};
      sa.sa_handler = [](int s) {
        RemoveTempFilesNow();
        signal(s, SIG_DFL);
        raise(s);
      };
      sigaction(sig, &sa, nullptr);
      TextFile f;
      Assign(f, "KEEP.TXT");
      Rewrite(f);
      WriteLn(f, std::string(9000, 'n'));
      Flush(f);
      TextFile g;  // a second save under way at the same time
      Assign(g, "OTHER.TXT");
      Rewrite(g);
      if (IOResult() != 0 || Listing(root).size() != 3) std::_Exit(1);
      raise(sig);
      std::_Exit(2);
    }
    int status = 0;
    ASSERT_EQ(waitpid(pid, &status, 0), pid);
    ASSERT_TRUE(WIFSIGNALED(status)) << "signal " << sig << ", status " << status;
    EXPECT_EQ(WTERMSIG(status), sig);
    EXPECT_EQ(ReadFile(root + "/keep.txt"), "OLD\r\n");
    EXPECT_EQ(Listing(root), std::vector<std::string>{"keep.txt"}) << "signal " << sig;
  }
}

// The unit's state is one struct: a test resets it at once.
TEST_F(TextFiles, TheUnitsStateResetsAsOne) {
  TextFile f;
  Assign(f, "NONE.TXT");
  Reset(f);
  ASSERT_NE(TextFileUnit.InOutRes, 0);
  TextFileUnit = {};
  EXPECT_EQ(IOResult(), 0);
  EXPECT_EQ(DiskFlushes(), 0u);
}

// A code page 437 text copied line by line to a new file under a UTF-8
// locale is written in UTF-8 and reads back as the same characters, the
// no-break space 0xFF too.
TEST_F(TextFiles, CopiedToANewUtf8FileTheCharactersStay) {
  std::string dos_made;
  for (int c = 0x80; c < 0x100; ++c) {
    dos_made += static_cast<char>(c);
    if (c % 32 == 31) dos_made += "\r\n";
  }
  LocaleFor l("C.UTF-8");
  WriteFile(root + "/dos.txt", dos_made);
  const std::vector<std::string> lines = ReadAllLines("DOS.TXT");
  ASSERT_EQ(lines.size(), 4u);
  TextFile f;
  Assign(f, "COPY.TXT");
  Rewrite(f);
  for (const std::string& line : lines) WriteLn(f, line);
  Close(f);
  EXPECT_EQ(IOResult(), 0);
  EXPECT_TRUE(LooksLikeUtf8Text(ReadFile(root + "/COPY.TXT")));
  EXPECT_EQ(ReadAllLines("COPY.TXT"), lines);
}

// ---- writing ------------------------------------------------------------------

TEST_F(TextFiles, WritesCrLfAndAppends) {
  TextFile f;
  Assign(f, "out.txt");
  Rewrite(f);
  Write(f, "A");
  Write(f, "B");
  WriteLn(f, "C");
  WriteLn(f);
  WriteLn(f, std::string(10000, 'z'));
  Close(f);
  ASSERT_EQ(IOResult(), 0);
  EXPECT_EQ(Listing(root), std::vector<std::string>{"OUT.TXT"});  // the DOS spelling
  EXPECT_EQ(ReadFile(root + "/OUT.TXT"), "ABC\r\n\r\n" + std::string(10000, 'z') + "\r\n");

  Append(f);
  WriteLn(f, "MORE");
  Close(f);
  ASSERT_EQ(IOResult(), 0);
  EXPECT_EQ(ReadFile(root + "/OUT.TXT"), "ABC\r\n\r\n" + std::string(10000, 'z') + "\r\nMORE\r\n");

  // Appending overwrites a Ctrl-Z that ends the data.
  WriteFile(root + "/z.txt", "OLD\r\n\x1A");
  Assign(f, "Z.TXT");
  Append(f);
  WriteLn(f, "NEW");
  Close(f);
  ASSERT_EQ(IOResult(), 0);
  EXPECT_EQ(ReadFile(root + "/z.txt"), "OLD\r\nNEW\r\n");

  // Opening a written file again closes it first: what was written counts.
  Assign(f, "AGAIN.TXT");
  Rewrite(f);
  WriteLn(f, "FIRST");
  Reset(f);
  std::string line;
  ReadLn(f, line);
  EXPECT_EQ(line, "FIRST");
  Close(f);
  EXPECT_EQ(IOResult(), 0);

  // Appending needs the file to be there.
  Assign(f, "NONE.TXT");
  Append(f);
  EXPECT_EQ(IOResult(), DosFileNotFound);
}

TEST_F(TextFiles, ReplacingKeepsTheOldFileUntilClose) {
  WriteFile(root + "/menu.zeb", "OLD\r\n");
  ASSERT_EQ(chmod((root + "/menu.zeb").c_str(), 0640), 0);
  TextFile f;
  Assign(f, "MENU.ZEB");  // found under its lower-case host name
  Rewrite(f);
  ASSERT_EQ(IOResult(), 0);
  WriteLn(f, "NEW");
  EXPECT_EQ(ReadFile(root + "/menu.zeb"), "OLD\r\n");
  // The temporary file is not part of the DOS view.
  SearchRec s;
  FindFirst("*.*", faAnyFile, s);
  EXPECT_EQ(DosError, 0);
  EXPECT_EQ(s.Name, "MENU.ZEB");
  FindNext(s);
  EXPECT_EQ(DosError, DosNoMoreFiles);
  Close(f);
  ASSERT_EQ(IOResult(), 0);
  EXPECT_EQ(ReadFile(root + "/menu.zeb"), "NEW\r\n");
  EXPECT_EQ(Listing(root), std::vector<std::string>{"menu.zeb"});
  struct stat st;
  ASSERT_EQ(stat((root + "/menu.zeb").c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 07777, 0640u);
}

TEST_F(TextFiles, EndingWithoutCloseLeavesTheOldFileAndNoTemporary) {
  WriteFile(root + "/keep.txt", "OLD\r\n");
  pid_t pid = fork();
  ASSERT_GE(pid, 0);
  if (pid == 0) {
    TextFile f;
    Assign(f, "KEEP.TXT");
    Rewrite(f);
    WriteLn(f, std::string(9000, 'n'));
    std::exit(IOResult() == 0 ? 0 : 1);
  }
  int status = 0;
  ASSERT_EQ(waitpid(pid, &status, 0), pid);
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0);
  EXPECT_EQ(ReadFile(root + "/keep.txt"), "OLD\r\n");
  EXPECT_EQ(Listing(root), std::vector<std::string>{"keep.txt"});
}

TEST_F(TextFiles, ReadOnlyTargetIsRefusedAndLeftAlone) {
  WriteFile(root + "/locked.txt", "KEEP\r\n");
  ASSERT_EQ(chmod((root + "/locked.txt").c_str(), 0444), 0);
  TextFile f;
  Assign(f, "LOCKED.TXT");
  Rewrite(f);
  EXPECT_EQ(IOResult(), DosAccessDenied);
  WriteLn(f, "LOST");
  EXPECT_EQ(IOResult(), RtFileNotOpen);  // nothing was opened
  Close(f);
  EXPECT_EQ(IOResult(), RtFileNotOpen);
  Append(f);
  EXPECT_EQ(IOResult(), DosAccessDenied);
  UntypedFile u;
  Assign(u, "LOCKED.TXT");
  Reset(u);
  EXPECT_EQ(IOResult(), DosAccessDenied);  // the existence test opens for reading and writing
  EXPECT_EQ(ReadFile(root + "/locked.txt"), "KEEP\r\n");
  EXPECT_EQ(Listing(root), std::vector<std::string>{"locked.txt"});
  struct stat st;
  ASSERT_EQ(stat((root + "/locked.txt").c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 07777, 0444u);
  // Reading it is fine.
  Reset(f);
  std::string line;
  ReadLn(f, line);
  EXPECT_EQ(IOResult(), 0);
  EXPECT_EQ(line, "KEEP");
  Close(f);
}

// A tiny file system that fills up. Skips when tmpfs cannot be mounted.
class FullDisk : public TextFiles {
 protected:
  void SetUp() override {
    TextFiles::SetUp();
    mnt = root + "/small";
    ASSERT_EQ(mkdir(mnt.c_str(), 0755), 0);
    if (mount("tmpfs", mnt.c_str(), "tmpfs", 0, "size=64k") != 0) {
      std::string why = std::strerror(errno);
      rmdir(mnt.c_str());
      mnt.clear();
      GTEST_SKIP() << "cannot mount a 64k tmpfs (" << why << "); the full-disk case needs it";
    }
    mounted = true;
  }
  void TearDown() override {
    if (mounted) {
      EXPECT_EQ(umount(mnt.c_str()), 0);
    }
    TextFiles::TearDown();
  }
  std::string mnt;
  bool mounted = false;
};

TEST_F(FullDisk, FailedReplaceKeepsTheOldFileWhole) {
  const std::string old = "OLD CONTENT\r\n" + std::string(8000, 'o') + "\r\n";
  WriteFile(mnt + "/data.txt", old);
  const std::string big(1000, 'n');
  for (bool write_checked : {false, true}) {
    TextFile f;
    Assign(f, "D:\\SMALL\\DATA.TXT");
    Rewrite(f);
    ASSERT_EQ(IOResult(), 0);
    int first_error = 0, writes = 0;
    for (; writes < 200 && first_error == 0; ++writes) {
      WriteLn(f, big);
      if (write_checked) first_error = IOResult();
    }
    if (write_checked) {
      EXPECT_EQ(first_error, 101) << "the disk ran full during the writes";
      EXPECT_LT(writes, 200);
    } else {
      EXPECT_EQ(IOResult(), RtDiskWriteError) << "pending from the first failed write";
    }
    // After the code is read, Close still reports the failed file and keeps
    // the old one.
    Close(f);
    EXPECT_EQ(IOResult(), RtDiskWriteError);
    EXPECT_EQ(ReadFile(mnt + "/data.txt"), old);
    EXPECT_EQ(Listing(mnt), std::vector<std::string>{"data.txt"});
  }
  // A replacement that fits still works on the same disk.
  TextFile f;
  Assign(f, "D:\\SMALL\\DATA.TXT");
  Rewrite(f);
  WriteLn(f, "SMALL");
  Close(f);
  EXPECT_EQ(IOResult(), 0);
  EXPECT_EQ(ReadFile(mnt + "/data.txt"), "SMALL\r\n");
}

TEST_F(FullDisk, NewFileOnAFullDiskFailsAtTheLatestAtClose) {
  WriteFile(mnt + "/filler", std::string(60 * 1024, 'f'));
  TextFile f;
  Assign(f, "D:\\SMALL\\NEW.TXT");
  Rewrite(f);
  int code = IOResult();
  if (code == 0) {
    WriteLn(f, std::string(6000, 'x'));
    code = IOResult();
    Close(f);
    int at_close = IOResult();
    if (code == 0) code = at_close;
  }
  EXPECT_EQ(code, RtDiskWriteError);
  EXPECT_EQ(Listing(mnt), std::vector<std::string>{"filler"});
}

// ---- the pending code and the immediate stop ---------------------------------

TEST_F(TextFiles, PendingCodeStopsLaterOperationsUntilRead) {
  WriteFile(root + "/here.txt", "LINE\r\n");
  TextFile missing, out, in;
  Assign(missing, "NOFILE.TXT");
  Reset(missing);
  // While 2 is pending nothing happens: no file is created or read.
  Assign(out, "MADE.TXT");
  Rewrite(out);
  WriteLn(out, "X");
  Close(out);
  Assign(in, "HERE.TXT");
  Reset(in);
  EXPECT_EQ(in.mode, 0);
  EXPECT_EQ(Listing(root), std::vector<std::string>{"here.txt"});
  // One read takes the code and clears it.
  EXPECT_EQ(IOResult(), DosFileNotFound);
  EXPECT_EQ(IOResult(), 0);
  // Now the same operations work.
  Reset(in);
  std::string s;
  ReadLn(in, s);
  EXPECT_EQ(s, "LINE");
  Close(in);
  EXPECT_EQ(IOResult(), 0);

  // A read while a code is pending leaves the text alone.
  Reset(in);
  Reset(missing);
  s = "before";
  ReadLn(in, s);
  EXPECT_EQ(s, "before");
  EXPECT_EQ(IOResult(), DosFileNotFound);
  ReadLn(in, s);
  EXPECT_EQ(s, "LINE");
  Close(in);
  EXPECT_EQ(IOResult(), 0);
}

TEST_F(TextFiles, RunTimeCodesOfMisuse) {
  WriteFile(root + "/here.txt", "LINE\r\n");
  fs::create_directories(root + "/adir");
  TextFile f, never;
  std::string s;
  struct Case {
    const char* what;
    std::function<void()> op;
    int code;
  };
  const Case cases[] = {
      {"reset unassigned", [&] { Reset(never); }, RtFileNotAssigned},
      {"rewrite unassigned", [&] { Rewrite(never); }, RtFileNotAssigned},
      {"append unassigned", [&] { Append(never); }, RtFileNotAssigned},
      {"read unassigned", [&] { Read(never, s); }, RtFileNotOpen},
      {"close unassigned", [&] { Close(never); }, RtFileNotOpen},
      {"read closed", [&] { Assign(f, "HERE.TXT"); Read(f, s); }, RtFileNotOpen},
      {"eof closed", [&] { Assign(f, "HERE.TXT"); Eof(f); }, RtFileNotOpen},
      {"write closed", [&] { Assign(f, "HERE.TXT"); WriteLn(f, "x"); }, RtFileNotOpen},
      {"close closed", [&] { Assign(f, "HERE.TXT"); Close(f); }, RtFileNotOpen},
      {"write input", [&] { Assign(f, "HERE.TXT"); Reset(f); WriteLn(f, "x"); }, RtNotOpenForOutput},
      {"read output", [&] { Assign(f, "NEW.TXT"); Rewrite(f); ReadLn(f, s); }, RtNotOpenForInput},
      {"eof output", [&] { Assign(f, "NEW.TXT"); Rewrite(f); Eof(f); }, RtNotOpenForInput},
      {"reset missing", [&] { Assign(f, "NOPE.TXT"); Reset(f); }, DosFileNotFound},
      {"reset missing dir", [&] { Assign(f, "NODIR\\X.TXT"); Reset(f); }, DosPathNotFound},
      {"reset other drive", [&] { Assign(f, "Q:\\X.TXT"); Reset(f); }, DosPathNotFound},
      {"reset directory", [&] { Assign(f, "ADIR"); Reset(f); }, DosAccessDenied},
      {"rewrite directory", [&] { Assign(f, "ADIR"); Rewrite(f); }, DosAccessDenied},
      {"rewrite into missing dir", [&] { Assign(f, "NODIR\\X.TXT"); Rewrite(f); }, DosPathNotFound},
  };
  for (const Case& c : cases) {
    c.op();
    EXPECT_EQ(IOResult(), c.code) << c.what;
    Assign(f, "");  // closes whatever the case opened
  }
  EXPECT_EQ(Listing(root), (std::vector<std::string>{"adir", "here.txt"}));
}

TEST_F(TextFiles, UntypedExistenceTest) {
  WriteFile(root + "/there.zeb", "x");
  fs::create_directories(root + "/adir");
  struct Case {
    const char* name;
    int code;
  };
  const Case cases[] = {{"THERE.ZEB", 0}, {"there.zeb", 0}, {"D:\\THERE.ZEB", 0},
                        {"GONE.ZEB", DosFileNotFound},  {"ADIR", DosAccessDenied},      {"NODIR\\THERE.ZEB", DosPathNotFound}};
  for (const Case& c : cases) {
    UntypedFile u;
    Assign(u, c.name);
    Reset(u);
    int code = IOResult();
    EXPECT_EQ(code, c.code) << c.name;
    if (code == 0) {
      Close(u);
      EXPECT_EQ(IOResult(), 0) << c.name;
      Close(u);
      EXPECT_EQ(IOResult(), RtFileNotOpen) << c.name;
    }
  }
  EXPECT_EQ(ReadFile(root + "/there.zeb"), "x");
}

bool ScreenShows(const std::string& text) {
  for (int row = 1; row <= 25; ++row)
    if (ScreenRow(row).find(text) != std::string::npos) return true;
  return false;
}

TEST_F(TextFiles, ChecksOnStopTheProgramWithTheRunTimeError) {
  UseHeadless();
  InterceptProgramEnd();
  WriteFile(root + "/here.txt", "LINE\r\n");
  struct Case {
    std::function<void()> op;
    int code;
  };
  TextFile f;
  std::string s;
  const Case cases[] = {
      {[&] { Assign(f, "NOPE.TXT"); Reset(f); }, DosFileNotFound},
      {[&] { Assign(f, "HERE.TXT"); Close(f); }, RtFileNotOpen},
      {[&] { Assign(f, "HERE.TXT"); Reset(f); WriteLn(f, "x"); }, RtNotOpenForOutput},
  };
  for (const Case& c : cases) {
    ClrScr();
    IOChecks = true;
    int ended = -1;
    try {
      c.op();
    } catch (const ProgramEnded& e) {
      ended = e.code;
    }
    IOChecks = false;
    EXPECT_EQ(ended, c.code);
    EXPECT_TRUE(ScreenShows("Runtime error " + std::to_string(c.code))) << ScreenRow(1);
    EXPECT_FALSE(ScreenShows(" at ")) << ScreenRow(1);
    EXPECT_EQ(IOResult(), 0);
    Assign(f, "");
  }
  // A code left pending by an unchecked call stops the next checked one.
  ClrScr();
  Assign(f, "NOPE.TXT");
  Reset(f);
  Assign(f, "HERE.TXT");
  IOChecks = true;
  int ended = -1;
  try {
    Reset(f);
  } catch (const ProgramEnded& e) {
    ended = e.code;
  }
  IOChecks = false;
  EXPECT_EQ(ended, 2);
  EXPECT_TRUE(ScreenShows("Runtime error 2"));
  // A checked call that succeeds goes on.
  IOChecks = true;
  Reset(f);
  ReadLn(f, s);
  Close(f);
  IOChecks = false;
  EXPECT_EQ(s, "LINE");
  SetProgramEndHook({});
}

}  // namespace
