// Text files that another program reads by byte offset: the first bytes as
// they are on the disk, the cut after a byte count, the test for the same
// file, and the write-out before Close.
#include <gtest/gtest.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "support/home_fixture.h"
#include "platform/textfile.h"

namespace fs = std::filesystem;
using zebtest::ReadFile;
using zebtest::WriteFile;

namespace {

std::vector<std::string> Listing(const std::string& dir) {
  std::vector<std::string> r;
  for (const auto& e : fs::directory_iterator(dir)) r.push_back(e.path().filename().string());
  std::sort(r.begin(), r.end());
  return r;
}

using TextFileBytes = zebtest::HomeFixture;

TEST_F(TextFileBytes, ReadBytesGivesTheFileAsItIsOnTheDisk) {
  const std::string data = "Echo off\r\n:Start\nCls\r" + std::string(1, '\x1a') + "\xe9tail";
  WriteFile(root + "/L.BAT", data);
  struct Case {
    const char* name;
    uint64_t max;
    std::string want;
  };
  const Case cases[] = {
      {"nothing", 0, ""},
      {"the first line with its CR LF", 10, "Echo off\r\n"},
      {"line ends, Ctrl-Z and bytes above 127 unchanged", data.size(), data},
      {"more than there is", 100000, data},
  };
  for (const Case& c : cases) {
    TextFile f;
    Assign(f, "l.bat");
    std::string bytes = "left over";
    ReadBytes(f, c.max, bytes);
    EXPECT_EQ(IOResult(), 0) << c.name;
    EXPECT_EQ(bytes, c.want) << c.name;
  }
  // A file larger than one read.
  const std::string big(10000, 'b');
  WriteFile(root + "/BIG.TXT", big);
  TextFile f;
  Assign(f, "BIG.TXT");
  std::string bytes;
  ReadBytes(f, 9000, bytes);
  EXPECT_EQ(bytes, big.substr(0, 9000));
}

TEST_F(TextFileBytes, ReadBytesOfAMissingFileIsPending) {
  TextFile f;
  Assign(f, "NONE.BAT");
  std::string bytes = "x";
  ReadBytes(f, 10, bytes);
  EXPECT_EQ(IOResult(), 2);
  EXPECT_EQ(bytes, "");
  TextFile unassigned;
  ReadBytes(unassigned, 10, bytes);
  EXPECT_EQ(IOResult(), 102);
}

TEST_F(TextFileBytes, CutAfterKeepsTheFirstBytesOnly) {
  const std::string data = "HEAD\r\nBLOCK\r\n";
  struct Case {
    const char* name;
    uint64_t size;
    std::string want;
  };
  const Case cases[] = {
      {"after the first line", 6, "HEAD\r\n"},
      {"inside a line", 2, "HE"},
      {"at the start", 0, ""},
      {"at the end: unchanged", data.size(), data},
      {"beyond the end: unchanged, not made longer", data.size() + 5, data},
  };
  for (const Case& c : cases) {
    WriteFile(root + "/L.BAT", data);
    TextFile f;
    Assign(f, "L.Bat");
    CutAfter(f, c.size);
    EXPECT_EQ(IOResult(), 0) << c.name;
    EXPECT_EQ(ReadFile(root + "/L.BAT"), c.want) << c.name;
    EXPECT_EQ(Listing(root), std::vector<std::string>{"L.BAT"}) << c.name;
  }
}

TEST_F(TextFileBytes, CutAfterRefusesAReadOnlyFile) {
  // Read-only as the directory search shows it, also for root.
  const std::string data = "HEAD\r\nBLOCK\r\n";
  WriteFile(root + "/L.BAT", data);
  ASSERT_EQ(chmod((root + "/L.BAT").c_str(), 0444), 0);
  TextFile f;
  Assign(f, "L.BAT");
  CutAfter(f, 6);
  EXPECT_EQ(IOResult(), 5);
  EXPECT_EQ(ReadFile(root + "/L.BAT"), data);
  // Refused as a write, also with nothing to cut.
  CutAfter(f, data.size());
  EXPECT_EQ(IOResult(), 5);
  // Missing.
  TextFile g;
  Assign(g, "NONE.BAT");
  CutAfter(g, 0);
  EXPECT_EQ(IOResult(), 2);
}

TEST_F(TextFileBytes, IsHostFileFollowsNamesAndLinks) {
  WriteFile(root + "/L.BAT", "x");
  WriteFile(root + "/OTHER.BAT", "x");
  fs::create_symlink(root + "/L.BAT", root + "/LINK.BAT");
  TextFile f;
  Assign(f, "l.bat");
  EXPECT_TRUE(IsHostFile(f, root + "/L.BAT"));
  EXPECT_TRUE(IsHostFile(f, root + "/LINK.BAT")) << "a link to it is the same file";
  EXPECT_TRUE(IsHostFile(f, root + "/./L.BAT"));
  EXPECT_FALSE(IsHostFile(f, root + "/OTHER.BAT")) << "same bytes, another file";
  EXPECT_FALSE(IsHostFile(f, root + "/NONE.BAT"));
  TextFile missing;
  Assign(missing, "NONE.BAT");
  EXPECT_FALSE(IsHostFile(missing, root + "/NONE.BAT"));
  EXPECT_EQ(IOResult(), 0) << "a question, no failure";
}

TEST_F(TextFileBytes, FlushWritesOutBeforeTheCloseReplacesTheFile) {
  WriteFile(root + "/L.BAT", "OLD\r\n");
  TextFile f;
  Assign(f, "L.BAT");
  Rewrite(f);
  WriteLn(f, "NEW");
  Flush(f);
  EXPECT_EQ(IOResult(), 0);
  // Written to the new file beside the old one; the old one is still there.
  std::vector<std::string> names = Listing(root);
  ASSERT_EQ(names.size(), 2u);
  EXPECT_EQ(ReadFile(root + "/" + names[0]), "NEW\r\n") << names[0];
  EXPECT_EQ(ReadFile(root + "/L.BAT"), "OLD\r\n");
  Close(f);
  EXPECT_EQ(IOResult(), 0);
  EXPECT_EQ(ReadFile(root + "/L.BAT"), "NEW\r\n");
  EXPECT_EQ(Listing(root), std::vector<std::string>{"L.BAT"});
  // Only a file open for writing can be flushed.
  Reset(f);
  Flush(f);
  EXPECT_EQ(IOResult(), 105);
  Close(f);
}

// Only the replace of a file flushes it to the disk, at its Close: not an
// append, a cut, a read or the write-out of the buffer before Close.
TEST_F(TextFileBytes, OnlyTheCloseOfAReplacedFileFlushesToTheDisk) {
  WriteFile(root + "/L.BAT", "OLD\r\n");
  TextFile f;
  Assign(f, "L.BAT");
  const uint64_t start = DiskFlushes();
  Append(f);
  WriteLn(f, "MORE");
  Close(f);
  std::string bytes;
  ReadBytes(f, 100, bytes);
  CutAfter(f, 5);
  EXPECT_EQ(IOResult(), 0);
  EXPECT_EQ(bytes, "OLD\r\nMORE\r\n");
  EXPECT_EQ(DiskFlushes(), start);
  Rewrite(f);
  WriteLn(f, "NEW");
  Flush(f);
  EXPECT_EQ(DiskFlushes(), start);
  Close(f);
  EXPECT_EQ(IOResult(), 0);
  EXPECT_EQ(DiskFlushes(), start + 1);
  EXPECT_EQ(ReadFile(root + "/L.BAT"), "NEW\r\n");
}

// A tiny file system that fills up, then is made read-only. Skips when
// tmpfs cannot be mounted.
class SmallDisk : public zebtest::HomeFixture {
 protected:
  void SetUp() override {
    HomeFixture::SetUp();
    mnt = root + "/small";
    ASSERT_EQ(mkdir(mnt.c_str(), 0755), 0);
    if (mount("tmpfs", mnt.c_str(), "tmpfs", 0, "size=64k") != 0) {
      std::string why = std::strerror(errno);
      GTEST_SKIP() << "cannot mount a 64k tmpfs (" << why << ")";
    }
    mounted = true;
  }
  void TearDown() override {
    if (mounted) {
      EXPECT_EQ(umount(mnt.c_str()), 0);
    }
    HomeFixture::TearDown();
  }
  std::string mnt;
  bool mounted = false;
};

TEST_F(SmallDisk, FlushReportsAFullDiskBeforeClose) {
  WriteFile(mnt + "/L.BAT", "OLD\r\n");
  TextFile f;
  Assign(f, "SMALL\\L.BAT");
  Rewrite(f);
  ASSERT_EQ(IOResult(), 0);
  Write(f, std::string(3000, 'x'));  // less than a buffer: nothing written yet
  EXPECT_EQ(IOResult(), 0);
  WriteFile(mnt + "/FILLER", std::string(64 * 1024, 'f'));
  Flush(f);
  EXPECT_EQ(IOResult(), 101);
  Close(f);
  EXPECT_EQ(IOResult(), 101) << "Close still reports the failed file";
  EXPECT_EQ(ReadFile(mnt + "/L.BAT"), "OLD\r\n");
}

TEST_F(SmallDisk, CutAfterNeedsNoFreeSpaceButAWritableDisk) {
  const std::string data = "HEAD\r\n" + std::string(20000, 'b');
  WriteFile(mnt + "/L.BAT", data);
  WriteFile(mnt + "/FILLER", std::string(64 * 1024, 'f'));  // fills the rest
  TextFile f;
  Assign(f, "SMALL\\L.BAT");
  CutAfter(f, 6);
  EXPECT_EQ(IOResult(), 0);
  EXPECT_EQ(ReadFile(mnt + "/L.BAT"), "HEAD\r\n");
  WriteFile(mnt + "/L.BAT", data.substr(0, 12));
  ASSERT_EQ(mount(nullptr, mnt.c_str(), nullptr, MS_REMOUNT | MS_RDONLY, nullptr), 0)
      << std::strerror(errno);
  CutAfter(f, 6);
  EXPECT_EQ(IOResult(), 150) << "write-protected";
  EXPECT_EQ(ReadFile(mnt + "/L.BAT"), data.substr(0, 12));
}

}  // namespace
