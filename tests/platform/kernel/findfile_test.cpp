/*
 * Checks wildcard file searches and the records they return. The fixture fills a ScratchDir with a
 * fixed set of names, and Search runs a whole FindFirstFileA, FindNextFileA and FindClose cycle
 * and collects the names in order. Further tests tell a missing folder from a pattern without
 * matches, compare sizes, times and attributes with the real files, and try MatchFilePattern on
 * its own without touching the disk.
 */
#include <gtest/gtest.h>

#include <string>
#include <sys/stat.h>
#include <vector>

#include "platform/base/winbase.h"
#include "platform/kernel/fileapi.h"
#include "platform/kernel/findfile.h"
#include "tests/support/testsupport.h"

using testsupport::ScratchDir;
using testsupport::WriteFileBytes;

namespace {

// Every name a search gives, in order; empty with the error when none.
std::vector<std::string> Search(const std::string& pattern, DWORD* error = nullptr) {
  // The error is written only when the search cannot start, so a caller's value is left alone on
  // success.
  std::vector<std::string> names;
  WIN32_FIND_DATAA d;
  HANDLE h = FindFirstFileA(pattern.c_str(), &d);
  if (h == INVALID_HANDLE_VALUE) {
    if (error) *error = GetLastError();
    return names;
  }
  // FindFirstFileA has already filled in the first record, so it is stored before asking for the
  // next.
  do names.push_back(d.cFileName);
  while (FindNextFileA(h, &d));
  // Any other code would mean that the listing broke off early instead of reaching its end.
  EXPECT_EQ(GetLastError(), (DWORD)ERROR_NO_MORE_FILES);
  EXPECT_TRUE(FindClose(h));
  return names;
}

class FindFile : public ::testing::Test {
 protected:
  // The names mix upper and lower case to test matching and order, and Alpha.TXT holds 5 bytes for
  // the size check.
  void SetUp() override {
    WriteFileBytes(dir_.file("Alpha.TXT"), "12345");
    WriteFileBytes(dir_.file("beta.txt"), "");
    WriteFileBytes(dir_.file("gamma.dat"), "");
    WriteFileBytes(dir_.file(".hidden"), "");
    WriteFileBytes(dir_.file("noext"), "");
    mkdir(dir_.file("Sub").c_str(), 0755);
  }
  ScratchDir dir_;
};

using Names = std::vector<std::string>;

}  // namespace

TEST_F(FindFile, PatternsMatchTheNameWithoutRegardToCase) {
  struct Case {
    const char* pattern;
    Names expected;
  } cases[] = {
      {"*", {".", "..", ".hidden", "Alpha.TXT", "beta.txt", "gamma.dat", "noext", "Sub"}},
      {"*.*", {".", "..", ".hidden", "Alpha.TXT", "beta.txt", "gamma.dat", "noext", "Sub"}},
      {"*.txt", {"Alpha.TXT", "beta.txt"}},
      {"*.TX?", {"Alpha.TXT", "beta.txt"}},
      {"?ETA.*", {"beta.txt"}},
      {"ALPHA.txt", {"Alpha.TXT"}},
      {"*a*a*", {"Alpha.TXT", "gamma.dat"}},
      {"b*t", {"beta.txt"}},
      {"sub", {"Sub"}},
      {".*", {".", "..", ".hidden"}},
      {"??", {".."}},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(Search(dir_.path() + "/" + c.pattern), c.expected) << c.pattern;
    // Backslashes separate the folder just as well.
    EXPECT_EQ(Search(dir_.path() + "\\" + c.pattern), c.expected) << c.pattern;
  }
}

TEST_F(FindFile, ErrorsTellNothingMatchedFromNoFolder) {
  DWORD error = 0;
  EXPECT_TRUE(Search(dir_.path() + "/*.bmp", &error).empty());
  EXPECT_EQ(error, (DWORD)ERROR_FILE_NOT_FOUND);
  EXPECT_TRUE(Search(dir_.path() + "/missing/*", &error).empty());
  EXPECT_EQ(error, (DWORD)ERROR_PATH_NOT_FOUND);
  // The folder part is used as given, so its case matters.
  EXPECT_TRUE(Search(dir_.path() + "/SUB/*", &error).empty());
  EXPECT_EQ(error, (DWORD)ERROR_PATH_NOT_FOUND);
  // A path that ends in a slash has no pattern; it counts as nothing matched and does not list the
  // folder.
  EXPECT_TRUE(Search(dir_.path() + "/", &error).empty());
  EXPECT_EQ(error, (DWORD)ERROR_FILE_NOT_FOUND);
}

TEST_F(FindFile, RecordsDescribeTheEntries) {
  // Removing write permission is what makes beta.txt show as read-only below.
  chmod(dir_.file("beta.txt").c_str(), 0444);
  struct stat st;
  ASSERT_EQ(stat(dir_.file("Alpha.TXT").c_str(), &st), 0);
  // 11644473600 is the number of seconds from 1601 to 1970. Seconds are scaled to 100 ns units,
  // and the nanoseconds are divided by 100 to match.
  uint64_t mtime = ((uint64_t)st.st_mtim.tv_sec + 11644473600ull) * 10000000ull + (uint64_t)st.st_mtim.tv_nsec / 100;

  WIN32_FIND_DATAA d;
  HANDLE h = FindFirstFileA((dir_.path() + "/alpha.txt").c_str(), &d);
  ASSERT_NE(h, INVALID_HANDLE_VALUE);
  EXPECT_EQ(d.nFileSizeLow, 5u);
  EXPECT_EQ(d.nFileSizeHigh, 0u);
  EXPECT_EQ(d.dwFileAttributes, (DWORD)FILE_ATTRIBUTE_ARCHIVE);
  EXPECT_EQ(((uint64_t)d.ftLastWriteTime.dwHighDateTime << 32) | d.ftLastWriteTime.dwLowDateTime, mtime);
  EXPECT_FALSE(FindNextFileA(h, &d));
  EXPECT_EQ(GetLastError(), (DWORD)ERROR_NO_MORE_FILES);
  EXPECT_TRUE(FindClose(h));
  // A closed search is refused, by either call.
  EXPECT_FALSE(FindNextFileA(h, &d));
  EXPECT_EQ(GetLastError(), (DWORD)ERROR_INVALID_HANDLE);
  EXPECT_FALSE(FindClose(h));

  struct Case {
    const char* name;
    DWORD attributes;
  } cases[] = {{"Sub", FILE_ATTRIBUTE_DIRECTORY},
               {"beta.txt", FILE_ATTRIBUTE_READONLY},
               {".hidden", FILE_ATTRIBUTE_HIDDEN}};
  for (const Case& c : cases) {
    h = FindFirstFileA((dir_.path() + "/" + c.name).c_str(), &d);
    ASSERT_NE(h, INVALID_HANDLE_VALUE) << c.name;
    // The whole value is compared, so a read-only or hidden file must not carry the archive bit as
    // well.
    EXPECT_EQ(d.dwFileAttributes, c.attributes) << c.name;
    EXPECT_EQ(d.dwFileAttributes, GetFileAttributesA(dir_.file(c.name).c_str())) << c.name;
    FindClose(h);
  }
}

TEST(FilePattern, MatchingRules) {
  // "*.*" also matches a name without a dot, but "*." does not match noext. The long run of "a"
  // with no "b" guards against a matcher that tries every way of sharing the letters among the
  // stars, which would take extremely long.
  struct Case {
    const char* pattern;
    const char* name;
    bool match;
  } cases[] = {
      {"*", "", true},          {"?", "", false},        {"a?c", "abc", true},  {"a?c", "ac", false},
      {"*.*", "noext", true},   {"*.", "noext", false},  {"A*", "abc", true},   {"*C", "abc", true},
      {"*b*", "abc", true},     {"a*b*c", "axbyc", true}, {"a*b*c", "axbyd", false},
      {"~S6*.TMP", "~s61a2.tmp", true},
      {"*a*a*a*a*a*a*a*b", "aaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaa", false},
  };
  for (const Case& c : cases) EXPECT_EQ(kernel::MatchFilePattern(c.pattern, c.name), c.match) << c.pattern << " " << c.name;
}
