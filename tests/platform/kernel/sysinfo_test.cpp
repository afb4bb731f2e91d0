/*
 * Checks the system queries: module path, version, computer and user names, environment, special
 * folders, path names, disks and memory. Where the host can tell the answer (/proc/self/exe,
 * getcwd, getenv) the expected value is taken from there, so it fits the machine the test runs on.
 * Much of the checking is about lengths: on success some calls leave out the closing zero and
 * others count it, and a buffer that is too small is often answered with the size needed. The
 * environment and the module hooks belong to the whole process, so a test that changes them can
 * affect those after it.
 */
#include <gtest/gtest.h>

#include <climits>
#include <cstring>
#include <string>
#include <unistd.h>

#include "platform/base/winbase.h"
#include "platform/kernel/sysinfo.h"
#include "tests/platform/kernel/envguard.h"
#include "tests/support/testsupport.h"

using testsupport::ScratchDir;

TEST(SystemInfo, ModuleFileName) {
  char exe[PATH_MAX] = {};
  // readlink writes no closing zero. The zeroed buffer and the size less one provide it.
  ASSERT_GT(readlink("/proc/self/exe", exe, sizeof exe - 1), 0);
  char buf[PATH_MAX];
  EXPECT_EQ(GetModuleFileNameA(nullptr, buf, sizeof buf), strlen(exe));
  EXPECT_STREQ(buf, exe);
  // Cut to the buffer, with its zero.
  EXPECT_EQ(GetModuleFileNameA(nullptr, buf, 5), 5u);
  EXPECT_EQ(GetLastError(), (DWORD)ERROR_INSUFFICIENT_BUFFER);
  // Five bytes hold four characters and the zero, while the answer is the buffer's size, 5.
  EXPECT_EQ(std::string(buf), std::string(exe, 4));
  // Other modules need the library layer's hooks.
  HMODULE other = (HMODULE)(ULONG_PTR)0x1000000;
  EXPECT_EQ(GetModuleFileNameA(other, buf, sizeof buf), 0u);
  EXPECT_EQ(GetLastError(), (DWORD)ERROR_MOD_NOT_FOUND);
  KernelModuleHooks hooks = {};
  // A lambda without captures converts to the plain function pointer the hook needs. 16 is the
  // length of the path it copies, without the zero.
  hooks.fileName = [](HMODULE, LPSTR b, DWORD) -> DWORD {
    strcpy(b, "/lib/K3DIntl.dll");
    return 16;
  };
  KernelSetModuleHooks(hooks);
  EXPECT_EQ(GetModuleFileNameA(other, buf, sizeof buf), 16u);
  EXPECT_STREQ(buf, "/lib/K3DIntl.dll");
  // The hooks are process-wide; empty ones keep later tests from reaching this lambda.
  KernelSetModuleHooks(KernelModuleHooks{});
}

TEST(SystemInfo, VersionIsTheNtFamily) {
  OSVERSIONINFOA v;
  // Filled with junk so that a field the call leaves unwritten does not pass for zero.
  memset(&v, 0xCC, sizeof v);
  v.dwOSVersionInfoSize = sizeof v;
  ASSERT_TRUE(GetVersionExA(&v));
  EXPECT_EQ(v.dwPlatformId, (DWORD)VER_PLATFORM_WIN32_NT);
  EXPECT_EQ(v.dwMajorVersion, 4u);
  EXPECT_EQ(v.dwMinorVersion, 0u);
  EXPECT_EQ(v.szCSDVersion[0], 0);
  // The caller states the structure's size beforehand, and a size of 0 is refused.
  v.dwOSVersionInfoSize = 0;
  EXPECT_FALSE(GetVersionExA(&v));
  // A clear top bit marks the NT family, and the low byte is the major version.
  EXPECT_EQ(GetVersion() & 0x80000000u, 0u);
  EXPECT_EQ(LOBYTE(GetVersion()), 4);
}

TEST(SystemInfo, NameQueriesReportTheSizeNeeded) {
  char buf[256];
  DWORD size = sizeof buf;
  ASSERT_TRUE(GetComputerNameA(buf, &size));
  EXPECT_EQ(size, strlen(buf));
  DWORD small = 1;
  EXPECT_FALSE(GetComputerNameA(buf, &small));
  EXPECT_EQ(GetLastError(), (DWORD)ERROR_BUFFER_OVERFLOW);
  // Success answers the length without the zero, failure the size needed with it: 6 and 7 for a
  // name of six characters.
  EXPECT_EQ(small, size + 1);

  size = sizeof buf;
  ASSERT_TRUE(GetUserNameA(buf, &size));
  EXPECT_EQ(size, strlen(buf) + 1);  // this one counts the zero
  small = 1;
  EXPECT_FALSE(GetUserNameA(buf, &small));
  EXPECT_EQ(GetLastError(), (DWORD)ERROR_INSUFFICIENT_BUFFER);
  // For the user name both answers count the zero, so they are equal.
  EXPECT_EQ(small, size);
}

TEST(SystemInfo, Environment) {
  EnvGuard var("KINRA_TEST_VAR", "value");
  char buf[8];
  EXPECT_EQ(GetEnvironmentVariableA("KINRA_TEST_VAR", buf, sizeof buf), 5u);
  EXPECT_STREQ(buf, "value");
  // Five bytes have no room for the zero after "value", so the answer is the size needed, 6, not
  // the length 5.
  EXPECT_EQ(GetEnvironmentVariableA("KINRA_TEST_VAR", buf, 5), 6u);
  // A null value deletes the variable.
  EXPECT_TRUE(SetEnvironmentVariableA("KINRA_TEST_VAR", nullptr));
  EXPECT_EQ(GetEnvironmentVariableA("KINRA_TEST_VAR", buf, sizeof buf), 0u);
  EXPECT_EQ(GetLastError(), (DWORD)ERROR_ENVVAR_NOT_FOUND);
  EXPECT_TRUE(SetEnvironmentVariableA("KINRA_TEST_VAR", "x"));
  EXPECT_EQ(GetEnvironmentVariableA("KINRA_TEST_VAR", buf, sizeof buf), 1u);
}

// Names and values cross in UTF-8 both ways: what the program sets the host
// (and a child process) reads as UTF-8, and what it reads back is what it set.
TEST(SystemInfo, EnvironmentCrossesInUtf8BothWays) {
  // The program's strings are Windows-1252, the host's UTF-8: \xDC becomes \xC3\x9C, and \x80, the
  // euro sign, takes three bytes. The b and e after \xDC are written as escapes because a hex
  // escape takes in every hex digit that follows it.
  struct Case {
    const char* name;      // the program's
    const char* value;     // the program's
    const char* hostName;  // what the host holds
    const char* hostValue;
    const char* readBack;
  } cases[] = {
      {"KINRA_TEST_VAR", "plain", "KINRA_TEST_VAR", "plain", "plain"},
      {"KINRA_TEST_VAR", "/home/\xDC\x62\x65r", "KINRA_TEST_VAR", "/home/\xC3\x9C\x62\x65r", "/home/\xDC\x62\x65r"},
      {"KINRA_TEST_\xC4", "\x80 5", "KINRA_TEST_\xC3\x84", "\xE2\x82\xAC 5", "\x80 5"},
      {"KINRA_TEST_VAR", "C:\\scenes", "KINRA_TEST_VAR", "C:/scenes", "C:/scenes"},  // '\' is a separator
  };
  for (const Case& c : cases) {
    EnvGuard clear(c.hostName, nullptr);
    ASSERT_TRUE(SetEnvironmentVariableA(c.name, c.value)) << c.value;
    // Asks the host directly, since two wrong conversions that cancel out would still read back
    // correctly.
    const char* host = std::getenv(c.hostName);
    ASSERT_NE(host, nullptr) << c.value;
    EXPECT_STREQ(host, c.hostValue);
    char buf[64] = "";
    // The length is in the program's bytes: the path with \xDC has 10, though the host holds 11.
    EXPECT_EQ(GetEnvironmentVariableA(c.name, buf, sizeof buf), std::strlen(c.readBack)) << c.value;
    EXPECT_STREQ(buf, c.readBack);
  }
  // A host value the code page cannot hold is not found (nothing guessed).
  EnvGuard greek("KINRA_TEST_VAR", "\xCE\xA9");
  char buf[8];
  EXPECT_EQ(GetEnvironmentVariableA("KINRA_TEST_VAR", buf, sizeof buf), 0u);
  EXPECT_EQ(GetLastError(), (DWORD)ERROR_ENVVAR_NOT_FOUND);
}

TEST(SystemInfo, WindowsFolderIsTheConfigurationFolder) {
  ScratchDir dir;
  EnvGuard config("KINRA3D_CONFIG", dir.path().c_str());
  char buf[MAX_PATH];
  EXPECT_EQ(GetWindowsDirectoryA(buf, sizeof buf), dir.path().size());
  EXPECT_EQ(std::string(buf), dir.path());
  EXPECT_EQ(GetSystemDirectoryA(buf, sizeof buf), dir.path().size());
  // Three bytes are too few, so the answer is the size needed, zero included.
  EXPECT_EQ(GetWindowsDirectoryA(buf, 3), dir.path().size() + 1);
}

TEST(SystemInfo, FullPathNames) {
  char cwd[PATH_MAX];
  ASSERT_NE(getcwd(cwd, sizeof cwd), nullptr);
  // Paths are settled as text and need not exist: "\x\\y\" turns its separators, joins the doubled
  // one and keeps the last, giving "/x/y/". A path that ends in a separator has no file part.
  struct Case {
    std::string in, out, file;
  } cases[] = {
      {"/a/b/../c/./d", "/a/c/d", "d"},
      {"\\x\\\\y\\", "/x/y/", ""},
      {"/..", "/", ""},
      {"/a/B.TXT", "/a/B.TXT", "B.TXT"},
      {"rel\\f.txt", std::string(cwd) + "/rel/f.txt", "f.txt"},
  };
  for (const Case& c : cases) {
    char buf[PATH_MAX];
    LPSTR file = nullptr;
    EXPECT_EQ(GetFullPathNameA(c.in.c_str(), sizeof buf, buf, &file), c.out.size()) << c.in;
    EXPECT_EQ(std::string(buf), c.out);
    // A null pointer and one to an empty string both count as no file part.
    EXPECT_EQ(file ? std::string(file) : std::string(), c.file) << c.in;
  }
  char tiny[4];
  // Seven characters and the zero.
  EXPECT_EQ(GetFullPathNameA("/abcdef", sizeof tiny, tiny, nullptr), 8u);

  ScratchDir dir;
  char buf[PATH_MAX];
  // An existing path is its own short name; a missing one fails.
  EXPECT_EQ(GetShortPathNameA(dir.path().c_str(), buf, sizeof buf), dir.path().size());
  EXPECT_EQ(std::string(buf), dir.path());
  EXPECT_EQ(GetShortPathNameA(dir.file("none").c_str(), buf, sizeof buf), 0u);
  EXPECT_EQ(GetLastError(), (DWORD)ERROR_FILE_NOT_FOUND);
}

TEST(SystemInfo, DisksAndMemory) {
  ScratchDir dir;
  DWORD spc = 0, bps = 0, freeClusters = 0, total = 0;
  ASSERT_TRUE(GetDiskFreeSpaceA(dir.path().c_str(), &spc, &bps, &freeClusters, &total));
  EXPECT_EQ(bps, 512u);
  EXPECT_GT(spc, 0u);
  // The 32-bit product that callers form cannot wrap.
  EXPECT_LT((uint64_t)freeClusters * spc * bps, 0x80000000ull);
  EXPECT_LE(freeClusters, total);
  ULARGE_INTEGER avail, all, free;
  ASSERT_TRUE(GetDiskFreeSpaceExA(dir.path().c_str(), &avail, &all, &free));
  EXPECT_GT(all.QuadPart, 0u);
  EXPECT_LE(avail.QuadPart, all.QuadPart);
  EXPECT_FALSE(GetDiskFreeSpaceA(dir.file("none").c_str(), &spc, &bps, &freeClusters, &total));
  // An existing folder counts as a fixed drive, a missing one as no root.
  EXPECT_EQ(GetDriveTypeA(dir.path().c_str()), (UINT)DRIVE_FIXED);
  EXPECT_EQ(GetDriveTypeA(dir.file("none").c_str()), (UINT)DRIVE_NO_ROOT_DIR);

  MEMORYSTATUS ms;
  GlobalMemoryStatus(&ms);
  // The test never sets dwLength; the call fills it in.
  EXPECT_EQ(ms.dwLength, sizeof ms);
  EXPECT_GT(ms.dwTotalPhys, 0u);
  EXPECT_LE(ms.dwAvailPhys, ms.dwTotalPhys);
  EXPECT_LE(ms.dwMemoryLoad, 100u);
  // Strictly less, as the running process already takes up some of its address space.
  EXPECT_LT(ms.dwAvailVirtual, ms.dwTotalVirtual);
}
