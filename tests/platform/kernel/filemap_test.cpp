/*
 * Checks file mappings and delete-on-close files. Data goes from a file handle to a mapping and
 * then to a view, and the tests show that a view outlives both handles and that its writes reach
 * the file. A delete-on-close file loses its name as soon as it is opened, so EntriesIn can
 * confirm an empty folder while the handle is in use and after a process ends without closing
 * anything.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <dirent.h>
#include <sys/wait.h>
#include <unistd.h>

#include "platform/base/winbase.h"
#include "platform/kernel/fileapi.h"
#include "platform/kernel/filemap.h"
#include "tests/support/testsupport.h"

using testsupport::ScratchDir;

namespace {

// Returns -1 when the folder cannot be opened, so a missing folder is not taken for an empty one.
// The "." and ".." entries are left out of the count.
int EntriesIn(const std::string& folder) {
  int n = 0;
  DIR* d = opendir(folder.c_str());
  if (!d) return -1;
  while (dirent* e = readdir(d))
    if (std::strcmp(e->d_name, ".") && std::strcmp(e->d_name, "..")) ++n;
  closedir(d);
  return n;
}

HANDLE OpenTemp(const std::string& path) {
  return CreateFileA(path.c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                     FILE_FLAG_DELETE_ON_CLOSE | FILE_ATTRIBUTE_TEMPORARY, nullptr);
}

}  // namespace

TEST(FileMapping, DeleteOnCloseFileHasNoNameOnceOpenButKeepsItsData) {
  ScratchDir dir;
  HANDLE h = OpenTemp(dir.file("t.tmp"));
  ASSERT_NE(h, INVALID_HANDLE_VALUE);
  // The name is gone while the handle is still open; the write and read below work through the
  // handle alone.
  EXPECT_EQ(EntriesIn(dir.path()), 0);
  DWORD n = 0;
  ASSERT_TRUE(WriteFile(h, "abcd", 4, &n, nullptr));
  EXPECT_EQ(SetFilePointer(h, 0, nullptr, FILE_BEGIN), 0u);
  char buf[4] = {};
  ASSERT_TRUE(ReadFile(h, buf, 4, &n, nullptr));
  EXPECT_EQ(std::memcmp(buf, "abcd", 4), 0);
  EXPECT_TRUE(CloseHandle(h));
}

TEST(FileMapping, ViewWritesReachTheFileAndOutliveTheFileHandle) {
  ScratchDir dir;
  std::string path = dir.file("m.bin");
  HANDLE h = CreateFileA(path.c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0,
                         nullptr);
  ASSERT_NE(h, INVALID_HANDLE_VALUE);
  // Moving past the end does not resize the file by itself; SetEndOfFile then makes it 10000
  // bytes, which gives the mapping a size to take.
  EXPECT_EQ(SetFilePointer(h, 10000, nullptr, FILE_BEGIN), 10000u);
  ASSERT_TRUE(SetEndOfFile(h));
  HANDLE m = CreateFileMappingA(h, nullptr, PAGE_READWRITE, 0, 0, nullptr);
  ASSERT_NE(m, nullptr);
  // A length of 0 maps from the offset to the end of the mapping.
  auto* view = static_cast<uint8_t*>(MapViewOfFile(m, FILE_MAP_ALL_ACCESS, 0, 0, 0));
  ASSERT_NE(view, nullptr);
  // The caller may close the file and the mapping; the view stays usable.
  EXPECT_TRUE(CloseHandle(h));
  EXPECT_TRUE(CloseHandle(m));
  view[0] = 'X';
  // The last byte lies in a partly filled page, since 10000 is not a multiple of 4096.
  view[9999] = 'Y';
  EXPECT_TRUE(UnmapViewOfFile(view));
  // The address is forgotten after the first unmapping, so a second one is refused.
  EXPECT_FALSE(UnmapViewOfFile(view));
  EXPECT_EQ(GetLastError(), 487u);
  std::string data = testsupport::ReadFileBytes(path);
  ASSERT_EQ(data.size(), 10000u);
  EXPECT_EQ(data[0], 'X');
  EXPECT_EQ(data[9999], 'Y');
}

TEST(FileMapping, RefusedRequests) {
  ScratchDir dir;
  std::string path = dir.file("e.bin");
  HANDLE h = CreateFileA(path.c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0,
                         nullptr);
  ASSERT_NE(h, INVALID_HANDLE_VALUE);
  // An empty file cannot be mapped whole.
  EXPECT_EQ(CreateFileMappingA(h, nullptr, PAGE_READWRITE, 0, 0, nullptr), nullptr);
  EXPECT_EQ(GetLastError(), (DWORD)ERROR_FILE_INVALID);
  EXPECT_EQ(CreateFileMappingA(nullptr, nullptr, PAGE_READWRITE, 0, 16, nullptr), nullptr);
  // The size of 16 rules out the empty file as the cause; the protection value is what gets
  // refused.
  EXPECT_EQ(CreateFileMappingA(h, nullptr, 0x40, 0, 16, nullptr), nullptr);
  // A read-only mapping gives no write view; a size beyond the file
  // extends it.
  HANDLE m = CreateFileMappingA(h, nullptr, PAGE_READWRITE, 0, 64, nullptr);
  ASSERT_NE(m, nullptr);
  // The empty file has grown to the 64 bytes asked for, which lets the next mapping use size 0.
  EXPECT_EQ(GetFileSize(h, nullptr), 64u);
  EXPECT_TRUE(CloseHandle(m));
  m = CreateFileMappingA(h, nullptr, PAGE_READONLY, 0, 0, nullptr);
  ASSERT_NE(m, nullptr);
  EXPECT_EQ(MapViewOfFile(m, FILE_MAP_ALL_ACCESS, 0, 0, 0), nullptr);
  void* view = MapViewOfFile(m, FILE_MAP_READ, 0, 0, 0);
  EXPECT_NE(view, nullptr);
  EXPECT_EQ(MapViewOfFile(m, FILE_MAP_READ, 0, 1, 0), nullptr);  // not page aligned
  EXPECT_TRUE(UnmapViewOfFile(view));
  EXPECT_TRUE(CloseHandle(m));
  EXPECT_TRUE(CloseHandle(h));
}

TEST(FileMapping, DeleteOnCloseLeavesNothingWhenTheProcessDies) {
  ScratchDir dir;
  pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    // The child must leave through _exit: a normal return would run the ScratchDir destructor and
    // the rest of the test run in a second process. Codes 2 and 3 tell a failed open from a failed
    // mapping.
    HANDLE h = OpenTemp(dir.file("c.tmp"));
    if (h == INVALID_HANDLE_VALUE) _exit(2);
    SetFilePointer(h, 4096, nullptr, FILE_BEGIN);
    SetEndOfFile(h);
    HANDLE m = CreateFileMappingA(h, nullptr, PAGE_READWRITE, 0, 0, nullptr);
    void* view = m ? MapViewOfFile(m, FILE_MAP_ALL_ACCESS, 0, 0, 0) : nullptr;
    _exit(view ? 0 : 3);  // nothing closed or unmapped
  }
  int status = 0;
  // Waiting first makes sure the child has ended before the folder is counted.
  ASSERT_EQ(waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0);
  EXPECT_EQ(EntriesIn(dir.path()), 0);
}
