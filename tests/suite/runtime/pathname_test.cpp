/*
 * Checks turning absolute paths into relative ones and back, and replacing a file by a newer one
 * with an optional backup. The path tests are tables that compare both the result flag and the
 * output text, because a refused conversion still writes its output. The replace tests work in a
 * scratch folder and look at which files remain and what they hold.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "platform/kernel/fileapi.h"
#include "suite/runtime/pathname.h"
#include "tests/support/testsupport.h"

namespace {

using testsupport::ReadFileBytes;
using testsupport::ScratchDir;
using testsupport::WriteFileBytes;

// True for folders as well, since having attributes is enough.
bool Exists(const std::string& path) { return GetFileAttributesA(path.c_str()) != INVALID_FILE_ATTRIBUTES; }

TEST(PathRelative, Cases) {
  struct Case {
    const char* base;
    const char* path;
    int minCommon;
    const char* out;
    BOOL result;
  };
  // Leading and trailing blanks are dropped and backslashes become slashes in a relative result.
  // Whole components are compared, so "config" does not match "configuration". For "/a/" and
  // "/a/b" the common components are the root and "a", which makes 2: a minimum of 2 succeeds and
  // 3 fails.
  const Case cases[] = {
      {"/suite/config/", "/suite/config/custom", 1, "./custom", 1},
      {"/suite/config", "/suite/config/custom/", 1, "./custom/", 1},
      {"/suite/config/", "/suite/config/", 1, "./", 1},
      {"/suite/config/", "/suite/config/a very long name.settings", 1, "./a very long name.settings", 1},
      {"\\suite\\config\\", "\\suite\\config\\sub\\file.ini", 1, "./sub/file.ini", 1},
      {" /suite/config/\t", "  /suite/config/custom  ", 1, "./custom", 1},
      // Outside the base folder a setting keeps its absolute path.
      {"/suite/config/", "/suite/fonts/", 1, "/suite/fonts/", 0},
      {"/suite/config/", "/suite/configuration/x", 1, "/suite/configuration/x", 0},
      {"/suite/config/", "/suite/config", 1, "/suite/config", 0},
      {"/suite/config/", "/other/x", 1, "/other/x", 0},
      // Names are compared with their case.
      {"/Suite/Config/", "/suite/config/custom", 1, "/suite/config/custom", 0},
      // Only absolute paths are made relative.
      {"/suite/config/", "custom", 1, "custom", 0},
      {"suite/config/", "suite/config/custom", 1, "suite/config/custom", 0},
      // The root counts as the first common component.
      {"/a/", "/a/b", 2, "./b", 1},
      {"/a/", "/a/b", 3, "/a/b", 0},
      {"/", "/etc/x", 1, "./etc/x", 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.base << " | " << c.path);
    // The old text shows whether the output is written when the call returns 0.
    char out[MAX_PATH] = "junk";
    EXPECT_EQ(PathMakeRelative(c.base, c.path, out, c.minCommon, sizeof out), c.result);
    EXPECT_STREQ(out, c.out);
  }
}

TEST(PathAbsolute, Cases) {
  struct Case {
    const char* base;
    const char* path;
    const char* out;
    BOOL result;
  };
  // Each ".." removes one component: from "/suite/config/", two of them reach "/" and a third
  // fails. A name such as ".hidden" is an ordinary component although it begins with a dot. On
  // failure the path is copied as given, backslashes included.
  const Case cases[] = {
      {"/SUITE/CONFIG/", "../custom", "/SUITE/custom", 1},
      {"/suite/config/", "./custom", "/suite/config/custom", 1},
      {"/suite/config", "./custom/", "/suite/config/custom/", 1},
      {"/suite/config/", ".\\sub\\..\\x.ini", "/suite/config/x.ini", 1},
      {"/suite/config/", "../..", "/", 1},
      {"/suite/config/", "./.hidden/file", "/suite/config/.hidden/file", 1},
      // Climbing above the root fails and keeps the value.
      {"/suite/config/", "../../../x", "../../../x", 0},
      // A path without "." or ".." stays as it is.
      {"/suite/config/", "custom", "custom", 0},
      {"/suite/config/", "/abs/path", "/abs/path", 0},
      {"/suite/config/", "\\abs\\path", "\\abs\\path", 0},
      {"/suite/config/", "", "", 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.base << " | " << c.path);
    char out[MAX_PATH] = "junk";
    EXPECT_EQ(PathMakeAbsolute(c.base, c.path, out, sizeof out), c.result);
    EXPECT_STREQ(out, c.out);
  }
}

TEST(PathRelative, RoundTripThroughAbsolute) {
  const char* base = "/home/user/.config/kinra3d/";
  // The last path is the base itself. It becomes "./" and must come back with its closing slash.
  for (const char* path : {"/home/user/.config/kinra3d/custom", "/home/user/.config/kinra3d/a/b/c.ini",
                           "/home/user/.config/kinra3d/"}) {
    char rel[MAX_PATH], back[MAX_PATH];
    ASSERT_TRUE(PathMakeRelative(base, path, rel, 1, sizeof rel)) << path;
    ASSERT_TRUE(PathMakeAbsolute(base, rel, back, sizeof back)) << rel;
    EXPECT_STREQ(back, path);
  }
}

TEST(PathRelative, ShortOutputGivesAnEmptyText) {
  char out[6] = "junk";
  // "./bcdefgh" needs 10 bytes with its terminator and only 6 are there. Unlike the other
  // refusals, this one cannot fall back to copying the path, which is longer still.
  EXPECT_FALSE(PathMakeRelative("/a/", "/a/bcdefgh", out, 1, sizeof out));
  EXPECT_STREQ(out, "");
  // The call before emptied the buffer, so it is filled again to show that this one clears it too.
  std::strcpy(out, "junk");
  EXPECT_FALSE(PathMakeAbsolute("/abcdef/", "./x", out, sizeof out));
  EXPECT_STREQ(out, "");
  // "/ab/x" and its terminator take exactly 6 bytes, the largest text that fits.
  EXPECT_TRUE(PathMakeAbsolute("/ab/", "./x", out, sizeof out));
  EXPECT_STREQ(out, "/ab/x");
}

TEST(FileReplace, ReplacesTheTarget) {
  ScratchDir dir;
  WriteFileBytes(dir.file("doc.new"), "new");
  WriteFileBytes(dir.file("doc.dat"), "old");
  // Only the name part of each file name counts.
  EXPECT_TRUE(FileReplace(dir.path().c_str(), "elsewhere/doc.new", "doc.dat", nullptr));
  EXPECT_EQ(ReadFileBytes(dir.file("doc.dat")), "new");
  // The new file is moved, not copied, so its old name disappears.
  EXPECT_FALSE(Exists(dir.file("doc.new")));
}

TEST(FileReplace, KeepsABackup) {
  ScratchDir dir;
  WriteFileBytes(dir.file("doc.new"), "new");
  WriteFileBytes(dir.file("doc.dat"), "old");
  // An existing backup must give way to the target's previous content.
  WriteFileBytes(dir.file("doc.bak"), "older");
  // The folder is accepted with a closing slash here and without one in the other tests.
  std::string folder = dir.path() + "/";
  EXPECT_TRUE(FileReplace(folder.c_str(), "doc.new", "doc.dat", "doc.bak"));
  EXPECT_EQ(ReadFileBytes(dir.file("doc.dat")), "new");
  EXPECT_EQ(ReadFileBytes(dir.file("doc.bak")), "old");
  EXPECT_FALSE(Exists(dir.file("doc.new")));
}

TEST(FileReplace, AFailedReplaceKeepsTheTarget) {
  ScratchDir dir;
  WriteFileBytes(dir.file("doc.dat"), "old");
  EXPECT_FALSE(FileReplace(dir.path().c_str(), "missing.new", "doc.dat", nullptr));
  EXPECT_EQ(ReadFileBytes(dir.file("doc.dat")), "old");
  // With a backup name given, the target must still be in place after the failure and not left
  // under the backup's name.
  EXPECT_FALSE(FileReplace(dir.path().c_str(), "missing.new", "doc.dat", "doc.bak"));
  EXPECT_EQ(ReadFileBytes(dir.file("doc.dat")), "old");
}

TEST(FileReplace, CreatesAMissingTarget) {
  ScratchDir dir;
  WriteFileBytes(dir.file("doc.new"), "new");
  EXPECT_TRUE(FileReplace(dir.path().c_str(), "doc.new", "doc.dat", "doc.bak"));
  EXPECT_EQ(ReadFileBytes(dir.file("doc.dat")), "new");
  // There was no old content to keep, so no backup appears.
  EXPECT_FALSE(Exists(dir.file("doc.bak")));
}

}  // namespace
