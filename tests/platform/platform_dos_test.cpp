// The DOS view: masks, 8.3 names and aliases, lookup, current directories,
// the directory search and the name helpers, on real temporary trees that a
// drive letter is pointed at through ZEB_DRIVES.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <utime.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "platform/ascii.h"
#include "platform/dos.h"
#include "platform/dosnames.h"
#include "platform/hostpath.h"
#include "support/files.h"
#include "support/headless.h"

namespace fs = std::filesystem;

namespace {

using zebtest::WriteFile;

std::string Cwd() {
  char* wd = getcwd(nullptr, 0);
  std::string r = wd ? wd : "";
  std::free(wd);
  return r;
}

// A drive D: on a fresh temporary directory (E: on a second one), the
// process inside D:'s root.
class DosTree : public ::testing::Test {
 protected:
  void SetUp() override {
    d_root = zebtest::MakeTempDir("zebdos");
    e_root = zebtest::MakeTempDir("zebdos");
    ASSERT_FALSE(d_root.empty() || e_root.empty());
    std::string drives = "D=" + d_root + ";e=" + e_root + ";G=" + d_root + "/gone;X=relative";
    setenv("ZEB_DRIVES", drives.c_str(), 1);
    ASSERT_EQ(chdir(d_root.c_str()), 0);
    ResetPlatform();
  }
  void TearDown() override {
    EXPECT_EQ(chdir("/tmp"), 0);
    zebtest::RemoveTree(d_root);
    zebtest::RemoveTree(e_root);
    unsetenv("ZEB_DRIVES");
    ResetPlatform();
  }
  std::string d_root, e_root;
};

// ---- masks ------------------------------------------------------------------

TEST(DosMask, MatchesFieldByField) {
  struct Case {
    const char* mask;
    const char* name;
    bool match;
  };
  const Case cases[] = {
      {"*.ZEB", "MENU.ZEB", true},      {"*.ZEB", "MENU.ZEX", false},   {"*.ZEB", "MENU", false},
      {"*.ZEB", "menu.zeb", true},      {"*.ZEB", "MENU.ZE", false},    {"*.*", "MENU", true},
      {"*.*", "MENU.ZEB", true},        {"*.*", "A.B", true},           {"*", "MENU", true},
      {"*", "MENU.ZEB", false},         {"*.", "README", true},         {"*.", "README.TXT", false},
      {"?", "A", true},                 {"?", "AB", false},             {"?", "A.TXT", false},
      {"A?.TXT", "A.TXT", true},        {"A?.TXT", "AB.TXT", true},     {"A?.TXT", "ABC.TXT", false},
      {"A?.TXT", "BB.TXT", false},      {"A?.TXT", "AB.TX", false},     {"?B", "B", false},
      {"MENU.Z??", "MENU.Z", true},     {"MENU.Z?B", "MENU.ZEB", true}, {"M*.Z*", "MENU.ZEB", true},
      {"M*X.ZEB", "MENU.ZEB", true},    {"????????.???", "LONGFI~1.TXT", true},
      {"??????.TXT", "LONGFI~1.TXT", false},                            {"MENU.ZEB", "MENU.ZEB", true},
      {"MENU.ZEB", "MENU2.ZEB", false}, {"*.*", ".", true},             {"*.*", "..", true},
      {"*.ZEB", ".", false},            {"*.ZEB", "..", false},
  };
  for (const Case& c : cases)
    EXPECT_EQ(DosMaskMatches(c.mask, c.name), c.match) << c.mask << " against " << c.name;
}

// ---- names ------------------------------------------------------------------

TEST_F(DosTree, HostNamesGetDosNames) {
  struct Case {
    const char* host;
    const char* dos;
  };
  const Case cases[] = {
      {"readme.txt", "README.TXT"},         {"Menu.ZEB", "MENU.ZEB"},
      {"X", "X"},                           {"NOEXT", "NOEXT"},
      {"LONGFILENAME.TXT", "LON~VDHU.TXT"}, {"longfilename2.txt", "LON~L820.TXT"},
      {"NOTES.TXT", "NOTES.TXT"},           {"Notes.txt", "NOT~RN6L.TXT"},
      {"notes.txt", "NOT~G8EG.TXT"},        {"my file.txt", "MYF~O9MU.TXT"},
      {"archive.tar.gz", "ARC~SMSX.GZ"},    {"a.b.c", "AB~DJVF.C"},
      {"page.html", "PAG~TLLH.HTM"},        {"verylongname", "VER~TOIS"},
      {"trailing.", "TRA~I56J"},            {"plus+sign.txt", "PLU~ZBEF.TXT"},
      {"caf\xc3\xa9.txt", "CAF~KLBJ.TXT"},  {"12345678.123", "12345678.123"},
      {"123456789.12", "123~EEI3.12"},      {"operator0", "OPE~OKFL"},
      {"operator1", "OPE~E7VS"},            {"operator2", "OPE~CAO8"},
  };
  for (const Case& c : cases) WriteFile(d_root + "/" + c.host, "");
  WriteFile(d_root + "/.hidden", "");
  for (const Case& c : cases) EXPECT_EQ(DosNameOf(d_root, c.host), c.dos) << c.host;

  // The listing shows exactly these names, in DOS name order, and not the
  // hidden one; asking again gives the same names.
  std::vector<std::string> expected;
  for (const Case& c : cases) expected.push_back(c.dos);
  std::sort(expected.begin(), expected.end());
  for (int round = 0; round < 2; ++round) {
    SearchRec s;
    std::vector<std::string> got;
    for (FindFirst("D:\\*.*", faAnyFile, s); DosError == 0; FindNext(s)) got.push_back(s.Name);
    EXPECT_EQ(DosError, DosNoMoreFiles);
    EXPECT_EQ(got, expected);
  }
  // A name has its alias alone too, without its directory.
  for (const Case& c : cases) {
    if (std::string(c.host) == "Notes.txt" || std::string(c.host) == "notes.txt") continue;  // NOTES.TXT alone
    EXPECT_EQ(LoneDosName(c.host), c.dos) << c.host;
  }
}

// A DOS path written into a file goes on naming the same directory: the
// aliases of the names in a directory stay as siblings are made and
// removed, also siblings that share their first characters. Two names that
// meet on one alias (operator79 and operator97 do) are the one case that
// moves: the first in host name order keeps the alias, the other takes the
// next code, and gets its own back when the first goes.
TEST_F(DosTree, AliasesStayWhenSiblingsComeAndGo) {
  fs::create_directories(d_root + "/operator1");
  fs::create_directories(d_root + "/operator2");
  fs::create_directories(d_root + "/operator97");
  WriteFile(d_root + "/LongDirectoryName", "");
  struct Step {
    const char* what;
    std::function<void()> change;
    const char* operator2;
    const char* operator97;
    const char* longname;
  };
  const Step steps[] = {
      {"nothing", [] {}, "OPE~CAO8", "OPE~F5X4", "LON~WYEG"},
      {"mkdir operator0", [&] { fs::create_directories(d_root + "/operator0"); }, "OPE~CAO8", "OPE~F5X4", "LON~WYEG"},
      {"names sharing six characters",
       [&] {
         for (int i = 0; i < 50; ++i) WriteFile(d_root + "/operatorx" + std::to_string(i), "");
         fs::create_directories(d_root + "/LongDirectoryA");
         fs::create_directories(d_root + "/LongDirectory0");
       },
       "OPE~CAO8", "OPE~F5X4", "LON~WYEG"},
      {"rmdir operator1", [&] { fs::remove(d_root + "/operator1"); }, "OPE~CAO8", "OPE~F5X4", "LON~WYEG"},
      {"a name that meets operator97's alias and sorts first",
       [&] { fs::create_directories(d_root + "/operator79"); }, "OPE~CAO8", "OPE~F5X5", "LON~WYEG"},
      {"that name gone", [&] { fs::remove(d_root + "/operator79"); }, "OPE~CAO8", "OPE~F5X4", "LON~WYEG"},
      {"a real 8.3 name that is operator2's alias",
       [&] { fs::create_directories(d_root + "/OPE~CAO8"); }, "OPE~CAO9", "OPE~F5X4", "LON~WYEG"},
      {"every sibling gone but one",
       [&] {
         for (const auto& e : fs::directory_iterator(d_root)) {
           std::string n = e.path().filename().string();
           if (n != "operator2" && n != "operator97") fs::remove_all(e.path());
         }
         WriteFile(d_root + "/LongDirectoryName", "");
       },
       "OPE~CAO8", "OPE~F5X4", "LON~WYEG"},
  };
  for (const Step& step : steps) {
    step.change();
    EXPECT_EQ(DosNameOf(d_root, "operator2"), step.operator2) << step.what;
    EXPECT_EQ(DosNameOf(d_root, "operator97"), step.operator97) << step.what;
    EXPECT_EQ(DosNameOf(d_root, "LongDirectoryName"), step.longname) << step.what;
    std::string host;
    EXPECT_EQ(DosToHost(std::string("D:\\") + step.operator2, host), 0) << step.what;
    EXPECT_EQ(host, d_root + "/operator2") << step.what;
    // The names of the directory stay unique 8.3 names.
    SearchRec s;
    std::set<std::string> seen;
    for (FindFirst("D:\\*.*", faAnyFile, s); DosError == 0; FindNext(s)) {
      EXPECT_TRUE(IsValid83(s.Name)) << s.Name << " after " << step.what;
      EXPECT_TRUE(seen.insert(s.Name).second) << s.Name << " twice after " << step.what;
    }
  }
}

// The aliases of a directory of many names that share their first
// characters (and whose aliases meet many times) are all 8.3 names, all
// different, and each leads back to its name.
TEST_F(DosTree, ManyNamesSharingTheirStartGetDifferentAliases) {
  std::string dir = d_root + "/many";
  fs::create_directories(dir);
  const int kNames = 20000;
  for (int i = 0; i < kNames; ++i) {
    std::string name = dir + "/operator" + std::to_string(i) + ".zeb";
    int fd = open(name.c_str(), O_CREAT | O_WRONLY, 0644);
    ASSERT_GE(fd, 0);
    close(fd);
  }
  DosDirMap map;
  ASSERT_EQ(MapDirectory(dir, map), 0);
  ASSERT_EQ(map.entries.size(), size_t{kNames});
  std::set<std::string> seen;
  size_t moved = 0;
  for (const DosDirEntry& e : map.entries) {
    EXPECT_FALSE(e.hidden) << e.host;
    EXPECT_TRUE(IsValid83(e.dos)) << e.host << " as " << e.dos;
    EXPECT_TRUE(seen.insert(e.dos).second) << e.dos << " twice";
    EXPECT_EQ(LookupInMap(map, e.dos), e.host);
    if (e.dos != LoneDosName(e.host)) ++moved;
  }
  // Names meet on an alias rarely: about n^2 / 2 pairs of 1.2 million codes.
  EXPECT_GT(moved, 0u);
  EXPECT_LT(moved, 400u);
}

// The aliases earlier builds wrote into files, numbered in host name order,
// as they were made (the first in host order wins a clash, a real name
// keeps its own, the base gives up one more character from ~10 on).
void FormerAliasesOf(const std::vector<std::string>& hosts, std::map<std::string, std::string>& out) {
  auto clean = [](std::string_view s) {
    std::string r;
    for (char c : s)
      if (ValidDosChar(AsciiUpper(c))) r += AsciiUpper(c);
    return r;
  };
  std::set<std::string> taken;
  std::vector<bool> done(hosts.size(), false);
  for (size_t i = 0; i < hosts.size(); ++i)
    if (IsValid83(AsciiUpper(hosts[i])) && taken.insert(AsciiUpper(hosts[i])).second) done[i] = true;
  std::map<std::string, int> next_n;
  for (bool hidden : {false, true}) {
    for (size_t i = 0; i < hosts.size(); ++i) {
      if (done[i] || (hosts[i][0] == '.') != hidden) continue;
      size_t dot = hosts[i].rfind('.');
      bool has_ext = dot != std::string::npos && dot != 0;
      std::string base = clean(has_ext ? hosts[i].substr(0, dot) : hosts[i]);
      std::string ext = has_ext ? clean(hosts[i].substr(dot + 1)).substr(0, 3) : "";
      int& n = next_n[base + "." + ext];
      std::string alias;
      do {
        ++n;
        std::string suffix = "~" + std::to_string(n);
        alias = base.substr(0, 8 - suffix.size()) + suffix + (ext.empty() ? "" : "." + ext);
      } while (!taken.insert(alias).second);
      out[alias] = hosts[i];
    }
  }
}

// A DOS path written by an earlier build holds aliases of the form
// LONGFI~1.TXT. Such a name still leads where that numbering of the
// directory as it is now leads, as it did with that build; a number the
// directory no longer reaches leads to the one name that could have had
// it, and nowhere when several could.
TEST_F(DosTree, AliasesOfEarlierBuildsStillLeadToTheirNames) {
  std::vector<std::string> hosts = {"LONGFI~1.TXT", "LONGF~10.TXT", ".hid", ".Hid", "HID~2", "a.b.c", "...x",
                                    "trailing.", "archive.tar.gz", "notes.txt", "NOTES.TXT", "Notes.txt"};
  for (int i = 0; i < 130; ++i) hosts.push_back("longfilename" + std::to_string(i) + ".txt");
  for (int i = 0; i < 15; ++i) hosts.push_back("longfil" + std::to_string(i) + ".txt");
  for (int i = 0; i < 12; ++i) hosts.push_back("longf" + std::to_string(i) + ".txt");
  for (const std::string& h : hosts) WriteFile(d_root + "/" + h, "");
  std::sort(hosts.begin(), hosts.end());
  std::map<std::string, std::string> former;
  FormerAliasesOf(hosts, former);
  ASSERT_GT(former.size(), 140u);
  for (const auto& [alias, host] : former) {
    std::string found;
    EXPECT_EQ(DosToHost("D:\\" + alias, found), 0) << alias;
    EXPECT_EQ(found, d_root + "/" + host) << alias;
  }
  // The names of this build and the real names come first.
  std::string found;
  EXPECT_EQ(DosToHost("D:\\LONGF~10.TXT", found), 0);
  EXPECT_EQ(found, d_root + "/LONGF~10.TXT");
  EXPECT_EQ(DosToHost("D:\\" + DosNameOf(d_root, "longfilename7.txt"), found), 0);
  EXPECT_EQ(found, d_root + "/longfilename7.txt");

  // The numbering leaves operator1 OPERAT~1 here; OPERAT~2 names the only
  // name that could have had it, OPERAT~3 none of two.
  std::string sub = d_root + "/sub";
  fs::create_directories(sub + "/operator2");
  fs::create_directories(sub + "/other");
  EXPECT_EQ(DosToHost("D:\\SUB\\OPERAT~1", found), 0);
  EXPECT_EQ(found, sub + "/operator2");
  EXPECT_EQ(DosToHost("D:\\SUB\\OPERAT~2", found), 0);
  EXPECT_EQ(found, sub + "/operator2");
  fs::create_directories(sub + "/operator1");
  EXPECT_EQ(DosToHost("D:\\SUB\\OPERAT~3\\X", found), DosPathNotFound);
  EXPECT_EQ(DosToHost("D:\\SUB\\OPERAT~2", found), 0);
  EXPECT_EQ(found, sub + "/operator2");
  EXPECT_EQ(DosToHost("D:\\SUB\\OTHER~1\\X", found), DosPathNotFound);  // OTHER has its own name
}

// ---- lookup -----------------------------------------------------------------

TEST_F(DosTree, UpperCaseDosPathsFindLowerCaseHostNames) {
  fs::create_directories(d_root + "/menus/games");
  fs::create_directories(d_root + "/menus/longdirectoryname");
  WriteFile(d_root + "/menus/games/chess.zeb", "");
  WriteFile(d_root + "/menus/longdirectoryname/x.txt", "");
  WriteFile(d_root + "/afile.txt", "");
  struct Case {
    const char* dos;
    int code;
    std::string host;
  };
  const Case cases[] = {
      {"D:\\MENUS\\GAMES\\CHESS.ZEB", 0, d_root + "/menus/games/chess.zeb"},
      {"d:\\menus\\games\\Chess.Zeb", 0, d_root + "/menus/games/chess.zeb"},
      {"D:/MENUS/GAMES/CHESS.ZEB", 0, d_root + "/menus/games/chess.zeb"},
      {"D:\\MENUS\\LON~W3AT\\X.TXT", 0, d_root + "/menus/longdirectoryname/x.txt"},
      {"D:\\MENUS\\LONGDI~1\\X.TXT", 0, d_root + "/menus/longdirectoryname/x.txt"},
      {"D:\\menus\\LongDirectoryName\\x.txt", 0, d_root + "/menus/longdirectoryname/x.txt"},
      {"D:\\MENUS\\GAMES\\..\\..\\AFILE.TXT", 0, d_root + "/afile.txt"},
      {"D:\\..\\..\\AFILE.TXT", 0, d_root + "/afile.txt"},
      {"D:\\MENUS\\.\\GAMES", 0, d_root + "/menus/games"},
      {"D:\\MENUS\\new.zeb", 0, d_root + "/menus/NEW.ZEB"},
      {"D:\\MENUS\\longnewname.text", 0, d_root + "/menus/LONGNEWN.TEX"},
      {"D:\\MENUS\\NOPE\\X.ZEB", DosPathNotFound, ""},
      {"D:\\AFILE.TXT\\X.ZEB", DosPathNotFound, ""},
      {"D:\\MENUS\\A*.ZEB", DosPathNotFound, ""},
      {"Q:\\X.ZEB", DosInvalidDrive, ""},
      {"X:\\X.ZEB", DosInvalidDrive, ""},
      {"G:\\X.ZEB", DosDriveNotReady, ""},
      {"", DosFileNotFound, ""},
  };
  for (const Case& c : cases) {
    std::string host = "unchanged";
    EXPECT_EQ(DosToHost(c.dos, host), c.code) << c.dos;
    if (c.code == 0) {
      EXPECT_EQ(host, c.host) << c.dos;
    }
  }
  // Drive C: is the host root.
  std::string host;
  EXPECT_EQ(DosToHost("C:\\TMP", host), 0);
  EXPECT_EQ(host, "/tmp");
}

// A menu read from a UTF-8 file names "Café" in code page 437 ("Caf" and
// 0x82); the host directory is named in UTF-8.
TEST_F(DosTree, CodePageNamesFindUtf8HostNames) {
  fs::create_directories(d_root + "/Caf\xC3\xA9/\xC3\x9C" "ber");
  WriteFile(d_root + "/Caf\xC3\xA9/\xC3\x9C" "ber/men\xC3\xBC.zeb", "");
  struct Case {
    const char* dos;
    std::string host;
  };
  const Case cases[] = {
      {"D:\\Caf\x82", d_root + "/Caf\xC3\xA9"},
      {"D:\\CAF\x82", d_root + "/Caf\xC3\xA9"},
      {"D:\\CAF~CLRR", d_root + "/Caf\xC3\xA9"},
      {"D:\\CAF~1", d_root + "/Caf\xC3\xA9"},
      {"D:\\Caf\xC3\xA9", d_root + "/Caf\xC3\xA9"},
      {"D:\\Caf\x82\\\x9A" "ber\\men\x81.zeb", d_root + "/Caf\xC3\xA9/\xC3\x9C" "ber/men\xC3\xBC.zeb"},
  };
  for (const Case& c : cases) {
    std::string host;
    EXPECT_EQ(DosToHost(c.dos, host), 0) << c.dos;
    EXPECT_EQ(host, c.host) << c.dos;
  }
  EXPECT_EQ(ChangeDir("\\Caf\x82\\\x9A" "ber"), 0);
  EXPECT_EQ(Cwd(), d_root + "/Caf\xC3\xA9/\xC3\x9C" "ber");
  std::string dir;
  GetDir(0, dir);
  EXPECT_EQ(dir, "D:\\CAF~CLRR\\BER~WLEI");
}

// A home under a dot-directory (~/.local/share/menu and the like): the DOS
// view names such a directory by an alias, and every current directory it
// reports can be entered again, by that alias or by the host name; the
// dot-directories still stay out of the listings.
TEST_F(DosTree, EveryReportedCurrentDirectoryCanBeEnteredAgain) {
  struct Case {
    const char* host;     // below D:'s root
    const char* dos;      // GetDir there
    const char* by_name;  // a DOS path spelling the host names
  };
  const Case cases[] = {
      {".hid/m", "D:\\HID~ADZI\\M", "D:\\.hid\\m"},
      {".hid/m", "D:\\HID~ADZI\\M", "\\.HID\\M"},
      {".Clash/x", "D:\\CLA~ZFJ2\\X", "D:\\.Clash\\x"},
      {".clash/x", "D:\\CLA~QOHG\\X", "D:\\.clash\\x"},
      {".taken", "D:\\TAK~NL72", "D:\\.taken"},  // a visible TAK~NL71 keeps its own name
      {".config/my app/.cache", "D:\\CON~EW3E\\MYA~UEH8\\CAC~ZUQU", "D:\\.config\\my app\\.cache"},
      {"...x", "D:\\~RMS5.X", "D:\\...x"},
  };
  fs::create_directories(d_root + "/TAK~NL71");
  fs::create_directories(d_root + "/hid");
  for (const Case& c : cases) fs::create_directories(d_root + "/" + c.host);
  for (const Case& c : cases) {
    const std::string host = d_root + "/" + c.host;
    ASSERT_EQ(chdir(host.c_str()), 0);
    ResetDosState();
    std::string dir;
    GetDir(0, dir);
    EXPECT_EQ(dir, c.dos) << c.host;
    for (const std::string& path : {std::string(c.dos), std::string(c.by_name)}) {
      ASSERT_EQ(ChangeDir("\\"), 0);
      EXPECT_EQ(ChangeDir(path), 0) << c.host << " by " << path;
      EXPECT_EQ(Cwd(), host) << c.host << " by " << path;
      GetDir(0, dir);
      EXPECT_EQ(dir, c.dos) << c.host << " by " << path;
    }
    // Up and down again by the reported last name.
    std::string last = dir.substr(dir.rfind('\\') + 1);
    ASSERT_EQ(ChangeDir(".."), 0);
    EXPECT_EQ(ChangeDir(last), 0) << c.host;
    EXPECT_EQ(Cwd(), host) << c.host;
  }
  // The listing of the root still shows only the visible names.
  SearchRec s;
  std::vector<std::string> names;
  for (FindFirst("D:\\*.*", faAnyFile, s); DosError == 0; FindNext(s)) names.push_back(s.Name);
  EXPECT_EQ(names, (std::vector<std::string>{"HID", "TAK~NL71"}));
}

// A current directory below one that may be entered but not read (mode
// 0711): its names cannot be listed, yet the path shown is entered again.
// Run by an unprivileged user (as root, a child process becomes "nobody").
TEST_F(DosTree, DirectoryBelowAnUnreadableOneCanBeEnteredAgain) {
  fs::create_directories(d_root + "/locked/inner");
  fs::create_directories(d_root + "/locked/Long Name");
  ASSERT_EQ(chmod(d_root.c_str(), 0755), 0);
  ASSERT_EQ(chmod((d_root + "/locked").c_str(), 0711), 0);
  pid_t pid = fork();
  ASSERT_GE(pid, 0);
  if (pid == 0) {
    if (geteuid() == 0 && (setgid(65534) != 0 || setuid(65534) != 0)) _exit(100);
    int failed = 0;
    auto check = [&](bool ok, int bit) {
      if (!ok) failed |= bit;
    };
    struct Case {
      const char* host;
      const char* dos;
      const char* by_name;
    };
    const Case cases[] = {
        {"/locked/inner", "D:\\LOCKED\\INNER", "D:\\locked\\inner"},
        {"/locked/Long Name", "D:\\LOCKED\\LON~U7C9", "D:\\LOCKED\\Long Name"},
    };
    for (const Case& c : cases) {
      if (chdir((d_root + c.host).c_str()) != 0) _exit(101);
      ResetDosState();
      std::string dir;
      GetDir(0, dir);
      check(dir == c.dos, 1);
      for (const char* path : {c.dos, c.by_name}) {
        check(ChangeDir("\\") == 0, 2);
        check(ChangeDir(path) == 0, 4);
        check(Cwd() == d_root + c.host, 8);
      }
      check(ChangeDir("D:\\LOCKED\\NOPE") == DosAccessDenied, 16);
    }
    _exit(failed);
  }
  int status = 0;
  ASSERT_EQ(waitpid(pid, &status, 0), pid);
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0) << "1 shown name, 2 root, 4 entered, 8 host directory, 16 missing "
                                       "name, 100 no unprivileged user, 101 no way in";
  chmod((d_root + "/locked").c_str(), 0755);
}

TEST_F(DosTree, ChangeDirFollowsPathsAndPerDriveDirectories) {
  fs::create_directories(d_root + "/menus/games");
  fs::create_directories(d_root + "/menus/longdirectoryname");
  fs::create_directories(e_root + "/sub");
  std::string dir;
  EXPECT_EQ(GetCurrentDrive(), 3);
  GetDir(0, dir);
  EXPECT_EQ(dir, "D:\\");

  struct Step {
    const char* path;
    int code;
    const char* dir_after;  // GetDir(0)
    std::string host_cwd;
  };
  const Step steps[] = {
      {"MENUS", 0, "D:\\MENUS", d_root + "/menus"},
      {"GAMES", 0, "D:\\MENUS\\GAMES", d_root + "/menus/games"},
      {"..", 0, "D:\\MENUS", d_root + "/menus"},
      {"LONGDI~1", 0, "D:\\MENUS\\LON~W3AT", d_root + "/menus/longdirectoryname"},
      {"\\", 0, "D:\\", d_root},
      {"..", 0, "D:\\", d_root},
      {"D:\\menus\\games", 0, "D:\\MENUS\\GAMES", d_root + "/menus/games"},
      {"\\NOPE", DosPathNotFound, "D:\\MENUS\\GAMES", d_root + "/menus/games"},
      {"", DosPathNotFound, "D:\\MENUS\\GAMES", d_root + "/menus/games"},
      {"Q:\\", DosInvalidDrive, "D:\\MENUS\\GAMES", d_root + "/menus/games"},
      // Another drive's directory changes; the current one stays.
      {"E:\\SUB", 0, "D:\\MENUS\\GAMES", d_root + "/menus/games"},
  };
  for (const Step& s : steps) {
    EXPECT_EQ(ChangeDir(s.path), s.code) << s.path;
    GetDir(0, dir);
    EXPECT_EQ(dir, s.dir_after) << s.path;
    EXPECT_EQ(Cwd(), s.host_cwd) << s.path;
  }
  GetDir(5, dir);
  EXPECT_EQ(dir, "E:\\SUB");
  GetDir(4, dir);
  EXPECT_EQ(dir, "D:\\MENUS\\GAMES");
  int err = -1;
  GetDir(17, dir, err);
  EXPECT_EQ(err, 15);
  EXPECT_EQ(dir, "Q:\\");
  GetDir(3, dir, err);
  EXPECT_EQ(err, 0);

  EXPECT_TRUE(SetCurrentDrive(4));
  EXPECT_EQ(GetCurrentDrive(), 4);
  EXPECT_EQ(Cwd(), e_root + "/sub");
  GetDir(0, dir);
  EXPECT_EQ(dir, "E:\\SUB");
  EXPECT_FALSE(SetCurrentDrive(16));
  EXPECT_EQ(GetCurrentDrive(), 4);
  EXPECT_TRUE(SetCurrentDrive(3));
  EXPECT_EQ(Cwd(), d_root + "/menus/games");

  EXPECT_TRUE(DriveMapped('c'));
  EXPECT_TRUE(DriveMapped('D'));
  EXPECT_TRUE(DriveMapped('e'));
  EXPECT_FALSE(DriveMapped('Q'));
  EXPECT_FALSE(DriveMapped('X'));  // a relative host path is no drive
}

TEST_F(DosTree, ShellCharactersInPathsAreOnlyNames) {
  const std::string odd = "a;b $(touch pwned) `touch pwned2` 'q\" && touch pwned3";
  fs::create_directories(d_root + "/" + odd);
  EXPECT_EQ(ChangeDir(odd), 0);
  EXPECT_EQ(Cwd(), d_root + "/" + odd);
  EXPECT_EQ(ChangeDir("\\"), 0);
  EXPECT_EQ(ChangeDir("x;touch pwned4"), DosPathNotFound);
  EXPECT_EQ(ChangeDir("$(touch pwned5)"), DosPathNotFound);
  EXPECT_EQ(ChangeDir("\"; touch pwned6; \""), 3);
  // Nothing ran: the tree holds the one directory, and it is empty.
  std::vector<std::string> entries;
  for (const auto& e : fs::recursive_directory_iterator(d_root)) entries.push_back(e.path().string());
  EXPECT_EQ(entries, std::vector<std::string>{d_root + "/" + odd});
  for (const char* where : {"/tmp", "/"})
    for (int i = 0; i <= 6; ++i) {
      std::string p = std::string(where) + "/pwned" + (i ? std::to_string(i) : "");
      EXPECT_FALSE(fs::exists(p)) << p;
    }
}

TEST_F(DosTree, StartsOnTheDriveHoldingTheWorkingDirectory) {
  fs::create_directories(e_root + "/one/two");
  ASSERT_EQ(chdir((e_root + "/one/two").c_str()), 0);
  ResetDosState();
  EXPECT_EQ(GetCurrentDrive(), 4);
  std::string dir;
  GetDir(0, dir);
  EXPECT_EQ(dir, "E:\\ONE\\TWO");
  GetDir(4, dir);
  EXPECT_EQ(dir, "D:\\");
  // Outside every mapped drive: C: and the full host path.
  ASSERT_EQ(chdir("/tmp"), 0);
  ResetDosState();
  EXPECT_EQ(GetCurrentDrive(), 2);
  GetDir(0, dir);
  EXPECT_EQ(dir, "C:\\TMP");
}

// ---- directory search ---------------------------------------------------------

time_t LocalTime(int y, int mo, int d, int h, int mi, int s) {
  struct tm tm = {};
  tm.tm_year = y - 1900;
  tm.tm_mon = mo - 1;
  tm.tm_mday = d;
  tm.tm_hour = h;
  tm.tm_min = mi;
  tm.tm_sec = s;
  tm.tm_isdst = -1;
  return mktime(&tm);
}

void SetMtime(const std::string& path, time_t t) {
  struct utimbuf u = {t, t};
  ASSERT_EQ(utime(path.c_str(), &u), 0);
}

struct Found {
  std::string name;
  uint8_t attr;
  int32_t size;
};

std::vector<Found> Search(const std::string& path, uint8_t attr, int& first_code) {
  std::vector<Found> r;
  SearchRec s;
  FindFirst(path, attr, s);
  first_code = DosError;
  while (DosError == 0) {
    r.push_back({s.Name, s.Attr, s.Size});
    FindNext(s);
  }
  return r;
}

std::string Names(const std::vector<Found>& v) {
  std::string r;
  for (const Found& f : v) r += (r.empty() ? "" : " ") + f.name;
  return r;
}

TEST_F(DosTree, DirectorySearchWithAttributesAndCodes) {
  fs::create_directories(d_root + "/sub/deeper");
  WriteFile(d_root + "/b.zeb", "0123456789");
  WriteFile(d_root + "/a.txt", "abc");
  WriteFile(d_root + "/Long Name.zeb", "x");
  WriteFile(d_root + "/locked.txt", "ro");
  WriteFile(d_root + "/.secret.zeb", "");
  WriteFile(d_root + "/sub/menu.zeb", "12345");
  ASSERT_EQ(chmod((d_root + "/locked.txt").c_str(), 0444), 0);
  ASSERT_EQ(mkfifo((d_root + "/pipe").c_str(), 0644), 0);
  SetMtime(d_root + "/b.zeb", LocalTime(1993, 3, 7, 14, 5, 30));

  int code = -1;
  struct Case {
    std::string path;
    uint8_t attr;
    int first_code;
    const char* names;
    int last_code;
  };
  const Case cases[] = {
      {"D:\\*.*", faAnyFile, 0, "A.TXT B.ZEB LOCKED.TXT LON~D1HQ.ZEB SUB", DosNoMoreFiles},
      {"D:\\*.*", 0, 0, "A.TXT B.ZEB LOCKED.TXT LON~D1HQ.ZEB", DosNoMoreFiles},
      {"D:\\*.*", faReadOnly | faArchive, 0, "A.TXT B.ZEB LOCKED.TXT LON~D1HQ.ZEB", DosNoMoreFiles},
      {"D:\\*.ZEB", 0, 0, "B.ZEB LON~D1HQ.ZEB", DosNoMoreFiles},
      {"*.ZEB", 0, 0, "B.ZEB LON~D1HQ.ZEB", DosNoMoreFiles},
      {"D:*.ZEB", 0, 0, "B.ZEB LON~D1HQ.ZEB", DosNoMoreFiles},
      {"D:\\*", faDirectory, 0, "SUB", DosNoMoreFiles},
      {"D:\\SUB\\*.*", faDirectory, 0, ". .. DEEPER MENU.ZEB", DosNoMoreFiles},
      {"D:\\sub\\*.*", 0, 0, "MENU.ZEB", DosNoMoreFiles},
      {"D:\\SUB\\*.ZEB", faAnyFile, 0, "MENU.ZEB", DosNoMoreFiles},
      {"D:\\SUB\\DEEPER\\*.*", faAnyFile, 0, ". ..", DosNoMoreFiles},
      {"D:\\B.ZEB", 0, 0, "B.ZEB", DosNoMoreFiles},
      {"D:\\*.XYZ", faAnyFile, DosNoMoreFiles, "", DosNoMoreFiles},
      {"D:\\NOPE.TXT", faAnyFile, DosFileNotFound, "", DosFileNotFound},
      {"D:\\NODIR\\*.*", faAnyFile, DosPathNotFound, "", DosPathNotFound},
      {"D:\\B.ZEB\\*.*", faAnyFile, DosPathNotFound, "", DosPathNotFound},
      {"Q:\\*.*", faAnyFile, DosPathNotFound, "", DosPathNotFound},
      {"G:\\*.*", faAnyFile, DosDriveNotReady, "", DosDriveNotReady},
  };
  for (const Case& c : cases) {
    std::vector<Found> got = Search(c.path, c.attr, code);
    EXPECT_EQ(code, c.first_code) << c.path;
    EXPECT_EQ(Names(got), c.names) << c.path;
    EXPECT_EQ(DosError, c.last_code) << c.path;
  }

  std::vector<Found> all = Search("D:\\*.*", faAnyFile, code);
  ASSERT_EQ(all.size(), 5u);
  EXPECT_EQ(all[0].attr, faArchive);  // A.TXT
  EXPECT_EQ(all[0].size, 3);
  EXPECT_EQ(all[1].size, 10);                      // B.ZEB
  EXPECT_EQ(all[2].attr, faArchive | faReadOnly);  // LOCKED.TXT: read-only even for root
  EXPECT_EQ(all[4].attr, faDirectory);             // SUB
  EXPECT_EQ(all[4].size, 0);

  SearchRec s;
  FindFirst("D:\\B.ZEB", 0, s);
  ASSERT_EQ(DosError, 0);
  DateTime dt;
  UnpackTime(s.Time, dt);
  EXPECT_EQ(dt.Year, 1993);
  EXPECT_EQ(dt.Month, 3);
  EXPECT_EQ(dt.Day, 7);
  EXPECT_EQ(dt.Hour, 14);
  EXPECT_EQ(dt.Min, 5);
  EXPECT_EQ(dt.Sec, 30);

  // The dot entries carry the directory attribute.
  std::vector<Found> sub = Search("D:\\SUB\\*.*", faAnyFile, code);
  ASSERT_GE(sub.size(), 2u);
  EXPECT_EQ(sub[0].attr, faDirectory);
  EXPECT_EQ(sub[1].attr, faDirectory);

  // FindNext after the end keeps answering 18.
  FindFirst("D:\\B.ZEB", 0, s);
  FindNext(s);
  EXPECT_EQ(DosError, DosNoMoreFiles);
  FindNext(s);
  EXPECT_EQ(DosError, DosNoMoreFiles);
  EXPECT_EQ(s.Name, "B.ZEB");  // the last entry found stays
}

// A search takes the directory's names as it starts and reads each entry
// when it reaches it: an entry removed meanwhile is passed over, one that
// grew shows its new size. Two searches go on side by side.
TEST_F(DosTree, SearchReadsEachEntryWhenItGetsThere) {
  for (const char* name : {"a.txt", "b.txt", "c.txt", "d.txt"}) WriteFile(d_root + "/" + name, "abc");
  SearchRec s, other;
  FindFirst("*.TXT", 0, s);
  ASSERT_EQ(DosError, 0);
  EXPECT_EQ(s.Name, "A.TXT");
  FindFirst("D:\\*.TXT", 0, other);
  ASSERT_EQ(DosError, 0);
  EXPECT_EQ(other.Name, "A.TXT");

  fs::remove(d_root + "/b.txt");
  WriteFile(d_root + "/c.txt", "1234567");
  FindNext(s);
  ASSERT_EQ(DosError, 0);
  EXPECT_EQ(s.Name, "C.TXT");
  EXPECT_EQ(s.Size, 7);
  FindNext(other);
  ASSERT_EQ(DosError, 0);
  EXPECT_EQ(other.Name, "C.TXT");
  fs::remove(d_root + "/d.txt");
  FindNext(s);
  EXPECT_EQ(DosError, DosNoMoreFiles);
  EXPECT_EQ(s.Name, "C.TXT");
  FindNext(other);
  EXPECT_EQ(DosError, DosNoMoreFiles);
}

// ---- time, names, codes -------------------------------------------------------

TEST(DosTime, PackAndUnpack) {
  struct Case {
    DateTime dt;
    int32_t packed;
  };
  const Case cases[] = {
      {{1980, 1, 1, 0, 0, 0}, 0x00210000},
      {{1993, 3, 7, 14, 5, 30}, static_cast<int32_t>((13u << 25) | (3u << 21) | (7u << 16) | (14u << 11) |
                                                     (5u << 5) | 15u)},
      {{2107, 12, 31, 23, 59, 58}, static_cast<int32_t>((127u << 25) | (12u << 21) | (31u << 16) |
                                                        (23u << 11) | (59u << 5) | 29u)},
  };
  for (const Case& c : cases) {
    int32_t p = 0;
    PackTime(c.dt, p);
    EXPECT_EQ(p, c.packed) << c.dt.Year;
    DateTime back;
    UnpackTime(c.packed, back);
    EXPECT_EQ(back.Year, c.dt.Year);
    EXPECT_EQ(back.Month, c.dt.Month);
    EXPECT_EQ(back.Day, c.dt.Day);
    EXPECT_EQ(back.Hour, c.dt.Hour);
    EXPECT_EQ(back.Min, c.dt.Min);
    EXPECT_EQ(back.Sec, c.dt.Sec);
  }
}

TEST(DosNames, FSplitFollowsTheRunTime) {
  struct Case {
    const char* path;
    const char* dir;
    const char* name;
    const char* ext;
  };
  const Case cases[] = {
      {"C:\\DIR\\NAME.EXT", "C:\\DIR\\", "NAME", ".EXT"},
      {"MENU.ZEB", "", "MENU", ".ZEB"},
      {"A:X.ZEB", "A:", "X", ".ZEB"},
      {".ZEB", "", "", ".ZEB"},
      {"NAME", "", "NAME", ""},
      {"C:\\DIR\\", "C:\\DIR\\", "", ""},
      {"VERYLONGNAME.ZEBX", "", "VERYLONG", ".ZEB"},
      {"A.B.C", "", "A", ".B.C"},
      {"C:\\X.Y\\FILE", "C:\\X.Y\\", "FILE", ""},
  };
  for (const Case& c : cases) {
    std::string dir = "?", name = "?", ext = "?";
    FSplit(c.path, dir, name, ext);
    EXPECT_EQ(dir, c.dir) << c.path;
    EXPECT_EQ(name, c.name) << c.path;
    EXPECT_EQ(ext, c.ext) << c.path;
  }
}

TEST_F(DosTree, FExpandMakesFullUpperCasePaths) {
  fs::create_directories(d_root + "/menus");
  fs::create_directories(e_root + "/sub");
  ASSERT_EQ(ChangeDir("MENUS"), 0);
  ASSERT_EQ(ChangeDir("E:\\SUB"), 0);
  struct Case {
    const char* in;
    const char* out;
  };
  const Case cases[] = {
      {"menu.zeb", "D:\\MENUS\\MENU.ZEB"},
      {"..\\y.zeb", "D:\\Y.ZEB"},
      {"\\a\\b", "D:\\A\\B"},
      {"e:z", "E:\\SUB\\Z"},
      {"E:\\z", "E:\\Z"},
      {"d:/menus/./games/../q.txt", "D:\\MENUS\\Q.TXT"},
      {"..\\..\\..", "D:\\"},
      {"sub\\", "D:\\MENUS\\SUB\\"},
      {"", "D:\\MENUS\\"},
      {"q:x", "Q:\\X"},
  };
  for (const Case& c : cases) EXPECT_EQ(FExpand(c.in), c.out) << c.in;
}

TEST(DosCodes, FromErrno) {
  struct Case {
    int err;
    int code;
  };
  const Case cases[] = {
      {0, 0},         {ENOENT, 2},  {ENOTDIR, 3},  {EMFILE, 4}, {ENFILE, 4},   {EACCES, 5},
      {EPERM, 5},     {EISDIR, 5},  {ENOMEM, 8},   {ENOSPC, 101}, {EDQUOT, 101}, {EROFS, 150},
      {ENXIO, 152},   {EIO, 5},     {EBUSY, 5},
  };
  for (const Case& c : cases) EXPECT_EQ(DosCodeFromErrno(c.err), c.code) << c.err;
}

TEST(DosCodes, WriteErrorsFromErrno) {
  struct Case {
    int err;
    int code;
  };
  // A write that fails for a reason of its own is a disk write error.
  const Case cases[] = {{ENOSPC, 101}, {EDQUOT, 101}, {EIO, 101},  {EFBIG, 101},
                        {EROFS, 150},  {ENXIO, 152},  {EACCES, 5}, {EPERM, 5}};
  for (const Case& c : cases) EXPECT_EQ(DosWriteCodeFromErrno(c.err), c.code) << c.err;
}

// ---- host paths ----------------------------------------------------------------

TEST(HostPath, SplitJoinAndDirName) {
  struct SplitCase {
    const char* path;
    const char* seps;
    std::vector<std::string> pieces;
  };
  const SplitCase splits[] = {
      {"/usr//bin/", "/", {"usr", "bin"}},
      {"C:\\X\\Y", "\\/", {"C:", "X", "Y"}},
      {"C:\\X/Y\\", "\\/", {"C:", "X", "Y"}},
      {"/", "/", {}},
      {"", "/", {}},
      {"a:b::c", ":", {"a", "b", "c"}},
  };
  for (const SplitCase& c : splits) {
    std::vector<std::string> got;
    for (std::string_view p : SplitPath(c.path, c.seps)) got.emplace_back(p);
    EXPECT_EQ(got, c.pieces) << c.path;
  }
  EXPECT_EQ(JoinHostPath("/", "x"), "/x");
  EXPECT_EQ(JoinHostPath("/a", "x"), "/a/x");
  EXPECT_EQ(JoinHostPath("/a/", "x"), "/a/x");
  EXPECT_EQ(HostDirName("/a/b"), "/a");
  EXPECT_EQ(HostDirName("/a"), "/");
  EXPECT_EQ(HostDirName("b"), ".");
}

TEST_F(DosTree, HostListingIsSortedAndLeavesDotNamesOutUnlessAsked) {
  WriteFile(d_root + "/b", "");
  WriteFile(d_root + "/A", "");
  WriteFile(d_root + "/.dot", "");
  fs::create_directories(d_root + "/c");
  std::vector<std::string> names = {"stale"};
  EXPECT_EQ(ListHostDirectory(d_root, names), 0);
  EXPECT_EQ(names, (std::vector<std::string>{"A", "b", "c"}));
  EXPECT_EQ(ListHostDirectory(d_root, names, true), 0);
  EXPECT_EQ(names, (std::vector<std::string>{".dot", "A", "b", "c"}));
  EXPECT_EQ(ListHostDirectory(d_root + "/nope", names), ENOENT);
  EXPECT_TRUE(names.empty());
  EXPECT_EQ(ListHostDirectory(d_root + "/b", names), ENOTDIR);
}

TEST(DosCodes, NamesHoldTheDosNumbers) {
  struct Case {
    int name;
    int number;
  };
  const Case cases[] = {
      {DosOk, 0},                 {DosFileNotFound, 2},     {DosPathNotFound, 3},    {DosTooManyOpenFiles, 4},
      {DosAccessDenied, 5},       {DosNotEnoughMemory, 8},  {DosInvalidDrive, 15},   {DosNoMoreFiles, 18},
      {RtDiskReadError, 100},     {RtDiskWriteError, 101},  {RtFileNotAssigned, 102}, {RtFileNotOpen, 103},
      {RtNotOpenForInput, 104},   {RtNotOpenForOutput, 105}, {DosWriteProtected, 150}, {DosDriveNotReady, 152},
      {DosUnknownMedia, 157},
  };
  for (const Case& c : cases) EXPECT_EQ(c.name, c.number);
}

TEST(DosMemory, PlausibleFreeMemory) {
  EXPECT_GE(MemAvail(), 3036);
  EXPECT_LE(MemAvail(), 655360);
  EXPECT_GE(MemAvail(), MaxAvail());
}

}  // namespace

// ---- changes on disk ------------------------------------------------------------

// Waits until the last change of every directory is further in the past
// than the DOS view's span for a change that might not move a directory's
// times (a tenth of a second; three seconds where times are whole seconds),
// so that their names are kept from one call to the next.
void WaitUntilSettled(const std::vector<std::string>& dirs) {
  for (const std::string& dir : dirs) {
    struct stat st;
    ASSERT_EQ(stat(dir.c_str(), &st), 0) << dir;
    bool whole = st.st_mtim.tv_nsec == 0 && st.st_ctim.tv_nsec == 0;
    auto last = std::max(std::chrono::seconds(st.st_mtim.tv_sec) + std::chrono::nanoseconds(st.st_mtim.tv_nsec),
                         std::chrono::seconds(st.st_ctim.tv_sec) + std::chrono::nanoseconds(st.st_ctim.tv_nsec));
    auto until = std::chrono::system_clock::time_point(
        std::chrono::duration_cast<std::chrono::system_clock::duration>(last)) +
                 (whole ? std::chrono::milliseconds(3200) : std::chrono::milliseconds(200));
    std::this_thread::sleep_until(until);
  }
}

// The one rule for trusting what was read under a stamp: the later of the
// two times at least a tenth of a second before the read, three seconds
// where both times are whole seconds; never a time ahead of the read.
TEST(HostPath, StampSettlesATickAfterItsLastChange) {
  constexpr int64_t kSecond = 1000000000;
  struct Case {
    int64_t mtime, ctime;
    bool whole_seconds;
    int64_t read_at;
    bool settled;
  };
  const Case cases[] = {
      {100 * kSecond + 5, 100 * kSecond + 5, false, 100 * kSecond + 5, false},
      {100 * kSecond + 5, 100 * kSecond + 5, false, 100 * kSecond + 5 + kSecond / 10 - 1, false},
      {100 * kSecond + 5, 100 * kSecond + 5, false, 100 * kSecond + 5 + kSecond / 10, true},
      {100 * kSecond, 100 * kSecond + 7, false, 100 * kSecond + kSecond / 10, false},  // the later time counts
      {100 * kSecond + 7, 100 * kSecond, false, 100 * kSecond + kSecond / 10, false},
      {100 * kSecond, 100 * kSecond, true, 102 * kSecond, false},
      {100 * kSecond, 100 * kSecond, true, 103 * kSecond, true},
      {200 * kSecond, 200 * kSecond, false, 100 * kSecond, false},  // a time ahead of the read
  };
  for (const Case& c : cases) {
    HostStamp st;
    st.mtime_ns = c.mtime;
    st.ctime_ns = c.ctime;
    st.whole_seconds = c.whole_seconds;
    st.read_at_ns = c.read_at;
    EXPECT_EQ(StampSettled(st), c.settled) << c.mtime << " " << c.ctime << " read " << c.read_at;
  }
}

// A stamp tells a changed directory from an unchanged one, and a read
// stamp settles once its directory has been left alone.
TEST_F(DosTree, StampShowsEveryChangeOfADirectory) {
  HostStamp before, after;
  ASSERT_TRUE(ReadHostStamp(d_root, before));
  EXPECT_TRUE(before.directory);
  ASSERT_TRUE(ReadHostStamp(d_root, after));
  EXPECT_TRUE(SameHostStamp(before, after));
  WriteFile(d_root + "/new", "");
  ASSERT_TRUE(ReadHostStamp(d_root, after));
  EXPECT_FALSE(SameHostStamp(before, after));
  int fd = open(d_root.c_str(), O_RDONLY | O_DIRECTORY);
  ASSERT_GE(fd, 0);
  HostStamp by_fd;
  EXPECT_TRUE(ReadHostStamp(fd, by_fd));
  close(fd);
  EXPECT_TRUE(SameHostStamp(after, by_fd));
  EXPECT_FALSE(ReadHostStamp(d_root + "/none", after));
  WaitUntilSettled({d_root});
  ASSERT_TRUE(ReadHostStamp(d_root, after));
  EXPECT_TRUE(StampSettled(after));
}

// The host path of the current directory and the entry a DOS name names,
// as zebcmd asks for them: by 8.3 name, alias, earlier alias and host name.
TEST_F(DosTree, CurrentHostDirAndHostNamesOfDosNames) {
  fs::create_directories(d_root + "/Long Directory/sub");
  fs::create_directories(e_root + "/x");
  EXPECT_EQ(CurrentHostDir(), d_root);
  ASSERT_EQ(ChangeDir("\\Long Directory\\SUB"), 0);
  EXPECT_EQ(CurrentHostDir(), d_root + "/Long Directory/sub");
  ASSERT_EQ(ChangeDir("E:\\X"), 0);  // another drive's directory: the current one stays
  EXPECT_EQ(CurrentHostDir(), d_root + "/Long Directory/sub");
  ASSERT_TRUE(SetCurrentDrive(4));
  EXPECT_EQ(CurrentHostDir(), e_root + "/x");
  ASSERT_TRUE(SetCurrentDrive(3));
  fs::rename(d_root + "/Long Directory", d_root + "/moved");  // the working directory goes with it
  EXPECT_EQ(CurrentHostDir(), d_root + "/moved/sub");
  ASSERT_EQ(chdir(e_root.c_str()), 0);
  fs::remove_all(d_root + "/moved");
  ResetDosState();
  EXPECT_EQ(CurrentHostDir(), e_root);

  WriteFile(d_root + "/Long Program.exe", "");
  WriteFile(d_root + "/SHORT.EXE", "");
  struct Case {
    const char* dos;
    const char* host;
  };
  const Case cases[] = {
      {"SHORT.EXE", "SHORT.EXE"},      {"short.exe", "SHORT.EXE"},
      {"LON~RWKF.EXE", "Long Program.exe"}, {"LONGPR~1.EXE", "Long Program.exe"},
      {"long program.EXE", "Long Program.exe"}, {"LONGPR~2.EXE", "Long Program.exe"},  // the only candidate
      {"NONE.EXE", ""},                {"OTHERP~1.EXE", ""},
  };
  for (const Case& c : cases) EXPECT_EQ(HostNameOf(d_root, c.dos), c.host) << c.dos;
  EXPECT_EQ(HostNameOf(d_root + "/none", "X"), "");
}

// The current directory's DOS path, kept between calls, follows every
// change of the directories on the way at once: names that come to meet an
// alias and push it on, names that go, a directory on the way renamed or
// moved away. The path shown always leads back to the working directory.
TEST_F(DosTree, CurrentPathFollowsEveryChangeAtOnce) {
  const std::string top = d_root + "/LongDirectoryName";
  fs::create_directories(top + "/sub/deep");
  for (int i = 0; i < 50; ++i) WriteFile(top + "/file" + std::to_string(i) + ".txt", "");
  ASSERT_EQ(ChangeDir("D:\\LONGDI~1\\SUB\\DEEP"), 0);
  ASSERT_EQ(Cwd(), top + "/sub/deep");
  WaitUntilSettled({d_root, top, top + "/sub", top + "/sub/deep"});

  struct Step {
    const char* what;
    std::function<void()> change;
    const char* dir;  // GetDir(0) right after the change
  };
  const Step steps[] = {
      {"nothing", [] {}, "D:\\LON~WYEG\\SUB\\DEEP"},
      {"a name sharing its first characters", [&] { fs::create_directories(d_root + "/LongDirectoryA"); },
       "D:\\LON~WYEG\\SUB\\DEEP"},
      // Both meet the top directory's alias and sort before it: each pushes
      // its alias one on, though they come within a clock tick.
      {"a name meeting its alias", [&] { fs::create_directories(d_root + "/LongDirectory2034083"); },
       "D:\\LON~WYEH\\SUB\\DEEP"},
      {"a second name meeting it", [&] { WriteFile(d_root + "/LongDirectory2837229", ""); },
       "D:\\LON~WYEI\\SUB\\DEEP"},
      {"the first gone", [&] { fs::remove(d_root + "/LongDirectory2034083"); }, "D:\\LON~WYEH\\SUB\\DEEP"},
      {"the other gone", [&] { fs::remove(d_root + "/LongDirectory2837229"); }, "D:\\LON~WYEG\\SUB\\DEEP"},
      {"a name that sorts after", [&] { WriteFile(d_root + "/LongDirectoryZ", ""); }, "D:\\LON~WYEG\\SUB\\DEEP"},
      {"a parent renamed", [&] { fs::rename(top + "/sub", top + "/renamed"); }, "D:\\LON~WYEG\\RENAMED\\DEEP"},
      {"a parent's case changed", [&] { fs::rename(top + "/renamed", top + "/Renamed"); },
       "D:\\LON~WYEG\\RENAMED\\DEEP"},
      // "DEEP" sorts before "deep" and takes the name: the current
      // directory itself gets an alias.
      {"the current name taken", [&] { fs::create_directories(top + "/Renamed/DEEP"); },
       "D:\\LON~WYEG\\RENAMED\\DEE~A789"},
      {"the top moved, another in its place",
       [&] {
         fs::rename(top, d_root + "/old");
         fs::create_directories(top + "/Renamed/deep");
       },
       "D:\\OLD\\RENAMED\\DEE~A789"},
  };
  std::string dir;
  for (const Step& s : steps) {
    s.change();
    GetDir(0, dir);
    EXPECT_EQ(dir, s.dir) << s.what;
    std::string host;
    EXPECT_EQ(DosToHost(dir, host), 0) << s.what;
    EXPECT_EQ(host, Cwd()) << s.what;
    // Asked again at once, the same.
    GetDir(0, dir);
    EXPECT_EQ(dir, s.dir) << s.what << ", again";
    // A name relative to the current directory is found there.
    WriteFile(Cwd() + "/here.txt", "");
    EXPECT_EQ(DosToHost("HERE.TXT", host), 0) << s.what;
    EXPECT_EQ(host, Cwd() + "/here.txt") << s.what;
  }
}

// Names inside a directory whose map is kept: a new file that takes an
// alias, a new file, a removed one, each seen by the very next lookup,
// search and DOS name.
TEST_F(DosTree, LookupsInAKeptDirectorySeeEveryChange) {
  WriteFile(d_root + "/longfilename.txt", "old");
  WriteFile(d_root + "/other.txt", "");
  WaitUntilSettled({d_root});
  auto listing = [] {
    std::vector<std::string> names;
    SearchRec s;
    for (FindFirst("*.*", faAnyFile, s); DosError == 0; FindNext(s)) names.push_back(s.Name);
    return names;
  };
  std::string host;
  ASSERT_EQ(DosToHost("LON~CIH8.TXT", host), 0);
  EXPECT_EQ(host, d_root + "/longfilename.txt");
  EXPECT_EQ(listing(), (std::vector<std::string>{"LON~CIH8.TXT", "OTHER.TXT"}));
  EXPECT_EQ(DosNameOf(d_root, "longfilename.txt"), "LON~CIH8.TXT");

  WriteFile(d_root + "/longfile1118452.txt", "new");  // meets its alias and sorts first: takes it
  ASSERT_EQ(DosToHost("LON~CIH8.TXT", host), 0);
  EXPECT_EQ(host, d_root + "/longfile1118452.txt");
  ASSERT_EQ(DosToHost("LON~CIH9.TXT", host), 0);
  EXPECT_EQ(host, d_root + "/longfilename.txt");
  EXPECT_EQ(DosNameOf(d_root, "longfilename.txt"), "LON~CIH9.TXT");
  EXPECT_EQ(listing(), (std::vector<std::string>{"LON~CIH8.TXT", "LON~CIH9.TXT", "OTHER.TXT"}));

  fs::remove(d_root + "/other.txt");
  EXPECT_EQ(listing(), (std::vector<std::string>{"LON~CIH8.TXT", "LON~CIH9.TXT"}));
  EXPECT_EQ(DosToHost("D:\\OTHER.TXT\\X", host), DosPathNotFound);

  // Settled again, then changed again: still seen at once.
  WaitUntilSettled({d_root});
  EXPECT_EQ(listing(), (std::vector<std::string>{"LON~CIH8.TXT", "LON~CIH9.TXT"}));
  fs::remove(d_root + "/longfile1118452.txt");
  EXPECT_EQ(DosNameOf(d_root, "longfilename.txt"), "LON~CIH8.TXT");
  ASSERT_EQ(DosToHost("LON~CIH8.TXT", host), 0);
  EXPECT_EQ(host, d_root + "/longfilename.txt");
}

// The DOS path of the current directory costs no directory reads while
// the directories on the way stay as they are, however many names they
// hold; a change has the changed directory read again, and only that one,
// until its change is settled.
TEST_F(DosTree, UnchangedDirectoriesAreNotReadAgain) {
  const std::string big = d_root + "/big";
  fs::create_directories(big + "/a/b");
  for (int i = 0; i < 500; ++i) WriteFile(big + "/file" + std::to_string(i) + ".txt", "");
  ASSERT_EQ(ChangeDir("\\BIG\\A\\B"), 0);
  WaitUntilSettled({d_root, big, big + "/a", big + "/a/b"});

  std::string dir, host;
  GetDir(0, dir);
  ASSERT_EQ(dir, "D:\\BIG\\A\\B");
  const uint64_t reads = DirectoryReads();
  for (int i = 0; i < 100; ++i) {
    GetDir(0, dir);
    ASSERT_EQ(DosToHost(dir, host), 0);
    ASSERT_EQ(DosToHost("\\BIG\\FILE7.TXT", host), 0);
  }
  EXPECT_EQ(dir, "D:\\BIG\\A\\B");
  EXPECT_EQ(host, big + "/file7.txt");
  // Nor do a search in the big directory and the DOS names of its files.
  for (int i = 0; i < 3; ++i) {
    SearchRec s;
    FindFirst("D:\\BIG\\FILE49?.TXT", faAnyFile, s);
    std::vector<std::string> names;
    for (; DosError == 0; FindNext(s)) names.push_back(s.Name);
    EXPECT_EQ(names.size(), 11u);  // FILE49.TXT and FILE490.TXT .. FILE499.TXT
    EXPECT_EQ(DosNameOf(big, "file123.txt"), "FILE123.TXT");
  }
  EXPECT_EQ(DirectoryReads(), reads) << "directories read again though none changed";

  // One new name in the big directory: it alone is read again, on every
  // call while the change is recent, and not once it has settled.
  WriteFile(big + "/new.txt", "");
  GetDir(0, dir);
  EXPECT_EQ(DirectoryReads(), reads + 1);
  GetDir(0, dir);
  EXPECT_EQ(DirectoryReads(), reads + 2);
  WaitUntilSettled({big});
  GetDir(0, dir);
  EXPECT_EQ(DirectoryReads(), reads + 3);
  for (int i = 0; i < 10; ++i) GetDir(0, dir);
  EXPECT_EQ(DirectoryReads(), reads + 3);
  EXPECT_EQ(dir, "D:\\BIG\\A\\B");
}

// A kept directory that its owner makes unreadable answers as an unreadable
// one at once: its aliases are no longer known, its host names still are;
// made readable again, its aliases are back. Run as an unprivileged user
// (as root, a child process becomes "nobody", which owns the directory).
TEST_F(DosTree, KeptDirectoryMadeUnreadableIsNoLongerListed) {
  const std::string open_dir = d_root + "/open";
  fs::create_directories(open_dir + "/Long Name");
  ASSERT_EQ(chmod(d_root.c_str(), 0755), 0);
  if (geteuid() == 0) {
    ASSERT_EQ(chown(open_dir.c_str(), 65534, 65534), 0);
  }
  pid_t pid = fork();
  ASSERT_GE(pid, 0);
  if (pid == 0) {
    if (geteuid() == 0 && (setgid(65534) != 0 || setuid(65534) != 0)) _exit(100);
    ResetDosState();
    WaitUntilSettled({d_root, open_dir});
    int failed = 0;
    std::string host;
    if (DosToHost("\\OPEN\\LON~U7C9", host) != 0 || host != open_dir + "/Long Name") failed |= 1;
    if (chmod(open_dir.c_str(), 0311) != 0) _exit(101);  // its owner may enter it, not read it
    if (DosToHost("\\OPEN\\LON~U7C9", host) != DosAccessDenied) failed |= 2;
    if (DosToHost("\\OPEN\\Long Name", host) != 0 || host != open_dir + "/Long Name") failed |= 4;
    if (chmod(open_dir.c_str(), 0755) != 0) _exit(101);
    if (DosToHost("\\OPEN\\LON~U7C9", host) != 0 || host != open_dir + "/Long Name") failed |= 8;
    _exit(failed);
  }
  int status = 0;
  ASSERT_EQ(waitpid(pid, &status, 0), pid);
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0) << "1 alias while readable, 2 alias once unreadable, 4 host name once "
                                       "unreadable, 8 alias readable again, 100 no unprivileged user, "
                                       "101 no chmod";
}
