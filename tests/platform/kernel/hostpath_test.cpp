// Names crossing between the program's code page and the host's UTF-8 file
// system: the two conversions, and the file calls that use them.
#include <gtest/gtest.h>

#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

#include "platform/base/winbase.h"
#include "platform/kernel/fileapi.h"
#include "platform/kernel/findfile.h"
#include "platform/kernel/savefile.h"
#include "platform/kernel/sysinfo.h"
#include "tests/support/testsupport.h"

namespace {

struct Pair {
  const char* program;
  const char* host;
};

// Names both ways: the host's form of each program name, and back.
TEST(HostPath, NamesConvertBothWays) {
  const Pair pairs[] = {
      {"", ""},
      {"/tmp/plain name.k3d", "/tmp/plain name.k3d"},
      {"my scenes \xE4rger \xFC", "my scenes \xC3\xA4rger \xC3\xBC"},  // Latin-1 letters
      {"T\xE9l\xE9\x63hargements", "T\xC3\xA9l\xC3\xA9\x63hargements"},
      {"\x80 \x8A \x9F", "\xE2\x82\xAC \xC5\xA0 \xC5\xB8"},  // the euro sign, S caron, Y diaeresis
      {"\x99\x85", "\xE2\x84\xA2\xE2\x80\xA6"},               // trade mark, ellipsis
      {"\x81\x8D\x8F\x90\x9D", "\xC2\x81\xC2\x8D\xC2\x8F\xC2\x90\xC2\x9D"},  // the five unassigned bytes
      {"\xA0\xFF", "\xC2\xA0\xC3\xBF"},
  };
  for (const Pair& p : pairs) {
    EXPECT_EQ(kernel::HostPath(p.program), p.host) << p.program;
    std::string back = "left over";
    EXPECT_TRUE(kernel::ProgramPath(p.host, &back)) << p.host;
    EXPECT_EQ(back, p.program) << p.host;
  }
  EXPECT_EQ(kernel::HostPath("C:\\scenes\\\xE4.k3d"), "C:/scenes/\xC3\xA4.k3d");
  EXPECT_EQ(kernel::HostPath(nullptr), "");
}

// Every byte of the code page comes back from its host form; only '\'
// changes, to the separator.
TEST(HostPath, EveryByteComesBack) {
  for (int b = 1; b < 256; ++b) {
    const char name[2] = {char(b), 0};
    std::string back;
    ASSERT_TRUE(kernel::ProgramPath(kernel::HostPath(name).c_str(), &back)) << b;
    EXPECT_EQ(back, b == '\\' ? "/" : name) << b;
  }
}

// Host names the program cannot hold without naming another file.
TEST(HostPath, HostNamesTheCodePageCannotHoldAreRefused) {
  const char* refused[] = {
      "\xE4rger",             // Latin-1 bytes, not UTF-8
      "abc\xC3",              // cut short
      "\xC3(",                // a lead byte without its follower
      "\xC0\xAF",             // '/' written long
      "\xE0\x80\xAF",         // '/' written longer
      "\xC3\xA4\xFF",         // a byte no UTF-8 has
      "\xCE\xA9mega",         // Greek capital omega
      "\xE6\x97\xA5\xE6\x9C\xAC",  // CJK
      "\xF0\x9F\x98\x80",     // beyond the 16-bit range
      "\xC2\x80",             // U+0080, whose byte is the euro sign's
      "a\\b",                 // the program reads '\' as a separator
  };
  for (const char* host : refused) {
    std::string out = "left over";
    EXPECT_FALSE(kernel::ProgramPath(host, &out)) << host;
    EXPECT_EQ(out, "") << host;
  }
}

// The file calls take program names and reach the host's UTF-8 names; the
// listing gives program names and leaves out the names it cannot hold.
TEST(HostPath, FileCallsReachTheHostsNames) {
  testsupport::ScratchDir dir;
  const std::string folder = dir.file("my scenes \xE4rger \xFC");  // program form
  const std::string hostFolder = dir.file("my scenes \xC3\xA4rger \xC3\xBC");
  ASSERT_TRUE(CreateDirectoryA(folder.c_str(), nullptr));
  struct stat st;
  ASSERT_EQ(::stat(hostFolder.c_str(), &st), 0);
  EXPECT_TRUE(S_ISDIR(st.st_mode));
  EXPECT_NE(GetFileAttributesA(folder.c_str()), INVALID_FILE_ATTRIBUTES);

  const std::string file = folder + "\\\x80 \xE9t\xE9.k3d";
  HANDLE h = CreateFileA(file.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW, 0, nullptr);
  ASSERT_NE(h, INVALID_HANDLE_VALUE);
  CloseHandle(h);
  EXPECT_EQ(::stat((hostFolder + "/\xE2\x82\xAC \xC3\xA9t\xC3\xA9.k3d").c_str(), &st), 0);
  // Host names the code page cannot hold.
  testsupport::WriteFileBytes(hostFolder + "/\xE4-latin1.k3d", "x");
  testsupport::WriteFileBytes(hostFolder + "/\xCE\xA9-omega.k3d", "x");

  std::vector<std::string> listed;
  WIN32_FIND_DATAA data;
  HANDLE find = FindFirstFileA((folder + "/*.k3d").c_str(), &data);
  ASSERT_NE(find, INVALID_HANDLE_VALUE);
  do listed.push_back(data.cFileName);
  while (FindNextFileA(find, &data));
  FindClose(find);
  EXPECT_EQ(listed, std::vector<std::string>{"\x80 \xE9t\xE9.k3d"});

  // The current folder comes back in the program's form.
  char before[4096];
  ASSERT_NE(::getcwd(before, sizeof before), nullptr);
  ASSERT_TRUE(SetCurrentDirectoryA(folder.c_str()));
  char cwd[4096] = "";
  const DWORD n = GetCurrentDirectoryA(sizeof cwd, cwd);
  char full[4096] = "";
  const DWORD m = GetFullPathNameA("x.k3d", sizeof full, full, nullptr);
  ASSERT_EQ(::chdir(before), 0);
  EXPECT_EQ(std::string(cwd, n), folder);
  EXPECT_EQ(std::string(full, m), folder + "/x.k3d");
  EXPECT_TRUE(DeleteFileA(file.c_str()));
}

}  // namespace
