/*
 * Checks where temporary files go and how they are named. The folder tests point TMPDIR at a
 * scratch folder and expect a subfolder named after the effective user, closed to others, with a
 * numbered name taken when the plain one is occupied. The name tests cover both ways of
 * GetTempFileNameA: a given number only forms a name, while zero picks a number and creates the
 * file.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <set>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/base/winbase.h"
#include "platform/kernel/findfile.h"
#include "platform/kernel/tempfile.h"
#include "tests/platform/kernel/envguard.h"
#include "tests/support/testsupport.h"

using testsupport::ScratchDir;

namespace {

// The answer leaves out the zero, so it serves as the string's length; 0, a failure, gives an
// empty string.
std::string TempPath() {
  char buf[MAX_PATH];
  DWORD n = GetTempPathA(sizeof buf, buf);
  return n ? std::string(buf, n) : std::string();
}

std::string Stem() { return "kinra3d-" + std::to_string((unsigned)geteuid()); }

}  // namespace

TEST(TempPath, PrivateFolderUnderTmpdir) {
  ScratchDir dir;
  EnvGuard tmp("TMPDIR", dir.path().c_str());
  std::string path = TempPath();
  EXPECT_EQ(path, dir.path() + "/" + Stem() + "/");
  struct stat st;
  // lstat does not follow links, so a link to a folder would not pass as the folder itself.
  ASSERT_EQ(lstat(path.c_str(), &st), 0);
  EXPECT_TRUE(S_ISDIR(st.st_mode));
  EXPECT_EQ(st.st_mode & 0777, 0700u);
  // A buffer too small gets the size needed, zero included.
  char small[4];
  EXPECT_EQ(GetTempPathA(sizeof small, small), path.size() + 1);
  EXPECT_EQ(GetTempPathA(0, nullptr), path.size() + 1);
}

TEST(TempPath, RefusesALinkOrAFolderOfOthersAndClosesOurOwn) {
  ScratchDir dir, elsewhere;
  EnvGuard tmp("TMPDIR", dir.path().c_str());
  std::string stem = dir.path() + "/" + Stem();
  // Someone planted a link under our name: it is passed over.
  ASSERT_EQ(symlink(elsewhere.path().c_str(), stem.c_str()), 0);
  // and a plain file under the next.
  testsupport::WriteFileBytes(stem + ".1", "x");
  // Our own folder that is open to others is closed and used.
  ASSERT_EQ(mkdir((stem + ".2").c_str(), 0777), 0);
  // The umask may have cut the mode given to mkdir; chmod sets all of 0777.
  chmod((stem + ".2").c_str(), 0777);
  // The plain name and ".1" are taken by the link and the file, so ".2" is the first usable one.
  EXPECT_EQ(TempPath(), stem + ".2/");
  struct stat st;
  ASSERT_EQ(stat((stem + ".2").c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0700u);
  ASSERT_EQ(lstat(stem.c_str(), &st), 0);
  EXPECT_TRUE(S_ISLNK(st.st_mode));
}

TEST(TempFileName, GivenNumberIsUsedAsIsAndNothingIsMade) {
  ScratchDir dir;
  char buf[MAX_PATH];
  // Three letters of the prefix are used, then the number in hex.
  EXPECT_EQ(GetTempFileNameA(dir.path().c_str(), "hbpxyz", 0x1A2B, buf), 0x1A2Bu);
  EXPECT_EQ(std::string(buf), dir.path() + "/hbp1A2B.TMP");
  // Only the low 16 bits count: 0x12345 becomes 0x2345. A null prefix adds nothing, and the
  // folder's own slash is not doubled.
  EXPECT_EQ(GetTempFileNameA((dir.path() + "/").c_str(), nullptr, 0x12345, buf), 0x2345u);
  EXPECT_EQ(std::string(buf), dir.path() + "/2345.TMP");
  EXPECT_TRUE(std::filesystem::is_empty(dir.path()));
}

TEST(TempFileName, ZeroMakesDistinctFilesExclusively) {
  ScratchDir dir;
  std::set<std::string> names;
  for (int i = 0; i < 40; ++i) {
    char buf[MAX_PATH];
    UINT n = GetTempFileNameA(dir.path().c_str(), "~S6", 0, buf);
    ASSERT_NE(n, 0u);
    EXPECT_LE(n, 0xFFFFu);
    std::string name(buf);
    EXPECT_EQ(name.rfind(dir.path() + "/~S6", 0), 0u) << name;
    EXPECT_TRUE(kernel::MatchFilePattern("~S6*.TMP", name.substr(dir.path().size() + 1).c_str())) << name;
    struct stat st;
    ASSERT_EQ(stat(buf, &st), 0) << name;
    EXPECT_EQ(st.st_size, 0);
    names.insert(name);
  }
  // The files stay in place, and a name given twice would leave fewer than 40 in the set.
  EXPECT_EQ(names.size(), 40u);
}

TEST(TempFileName, BadFolders) {
  ScratchDir dir;
  char buf[MAX_PATH];
  EXPECT_EQ(GetTempFileNameA(dir.file("missing").c_str(), "abc", 0, buf), 0u);
  EXPECT_EQ(GetLastError(), (DWORD)ERROR_DIRECTORY);
  // One character over the documented limit of MAX_PATH - 14 for the folder. The number 1 is
  // given, so the length alone is refused, with no file to be made.
  std::string longFolder(MAX_PATH - 13, 'a');
  EXPECT_EQ(GetTempFileNameA(longFolder.c_str(), "abc", 1, buf), 0u);
  EXPECT_EQ(GetLastError(), (DWORD)ERROR_BUFFER_OVERFLOW);
}
