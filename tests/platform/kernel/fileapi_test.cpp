/*
 * Runs the emulated Windows file calls against real files in a ScratchDir and checks results, file
 * contents and last-error codes. The tests cover reading, writing and seeking through one handle,
 * what each creation mode does with a present or absent file, both path separators, moves and
 * deletions, and handles that are not open. Error codes are read straight after the call that sets
 * them, since a later call may replace them.
 */
#include <gtest/gtest.h>

#include <cstring>

#include "platform/base/winbase.h"
#include "platform/kernel/fileapi.h"
#include "tests/support/testsupport.h"

using testsupport::ScratchDir;

TEST(FileApi, WriteSeekReadRoundTrip) {
  ScratchDir dir;
  std::string path = dir.file("a.bin");
  HANDLE h = CreateFileA(path.c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
  ASSERT_NE(h, INVALID_HANDLE_VALUE);
  DWORD n = 0;
  ASSERT_TRUE(WriteFile(h, "hello world", 11, &n, nullptr));
  EXPECT_EQ(n, 11u);
  EXPECT_EQ(GetFileSize(h, nullptr), 11u);
  // Offset 6 skips "hello ", which leaves the 5 bytes of "world" for the next read.
  EXPECT_EQ(SetFilePointer(h, 6, nullptr, FILE_BEGIN), 6u);
  char buf[16] = {};
  ASSERT_TRUE(ReadFile(h, buf, sizeof buf, &n, nullptr));
  // A read of 16 bytes with 5 left succeeds and reports 5. The zeroed buffer supplies the
  // terminator for the string comparison.
  EXPECT_EQ(n, 5u);
  EXPECT_STREQ(buf, "world");
  // Reading at the end succeeds with nothing read.
  ASSERT_TRUE(ReadFile(h, buf, 4, &n, nullptr));
  EXPECT_EQ(n, 0u);
  // Three back from the end of 11 bytes is 8.
  EXPECT_EQ(SetFilePointer(h, -3, nullptr, FILE_END), 8u);
  // 8 - 20 would land before the start, so the call fails and the position stays at 8, as the
  // query two checks down confirms.
  EXPECT_EQ(SetFilePointer(h, -20, nullptr, FILE_CURRENT), INVALID_SET_FILE_POINTER);
  EXPECT_EQ(GetLastError(), (DWORD)ERROR_NEGATIVE_SEEK);
  EXPECT_EQ(SetFilePointer(h, 0, nullptr, FILE_CURRENT), 8u);
  // The file is cut at the current position, so its size drops from 11 to 8.
  EXPECT_TRUE(SetEndOfFile(h));
  EXPECT_EQ(GetFileSize(h, nullptr), 8u);
  EXPECT_TRUE(CloseHandle(h));
}

TEST(FileApi, DispositionsFollowThePlatform) {
  ScratchDir dir;
  std::string path = dir.file("d.bin");
  EXPECT_EQ(CreateFileA(path.c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0, nullptr), INVALID_HANDLE_VALUE);
  EXPECT_EQ(GetLastError(), (DWORD)ERROR_FILE_NOT_FOUND);
  HANDLE h = CreateFileA(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW, 0, nullptr);
  ASSERT_NE(h, INVALID_HANDLE_VALUE);
  DWORD n;
  WriteFile(h, "abc", 3, &n, nullptr);
  CloseHandle(h);
  EXPECT_EQ(CreateFileA(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW, 0, nullptr), INVALID_HANDLE_VALUE);
  EXPECT_EQ(GetLastError(), (DWORD)ERROR_ALREADY_EXISTS);
  h = CreateFileA(path.c_str(), GENERIC_WRITE, 0, nullptr, OPEN_ALWAYS, 0, nullptr);
  ASSERT_NE(h, INVALID_HANDLE_VALUE);
  // The open succeeded; here the code only tells the caller that the file was already there, and
  // its 3 bytes are kept.
  EXPECT_EQ(GetLastError(), (DWORD)ERROR_ALREADY_EXISTS);
  EXPECT_EQ(GetFileSize(h, nullptr), 3u);
  CloseHandle(h);
  h = CreateFileA(path.c_str(), GENERIC_WRITE, 0, nullptr, TRUNCATE_EXISTING, 0, nullptr);
  ASSERT_NE(h, INVALID_HANDLE_VALUE);
  EXPECT_EQ(GetFileSize(h, nullptr), 0u);
  CloseHandle(h);
}

TEST(FileApi, BackslashSeparatorsAreAccepted) {
  ScratchDir dir;
  ASSERT_TRUE(CreateDirectoryA((dir.path() + "\\sub").c_str(), nullptr));
  std::string path = dir.path() + "\\sub\\x.txt";
  HANDLE h = CreateFileA(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
  ASSERT_NE(h, INVALID_HANDLE_VALUE);
  CloseHandle(h);
  // Looking the file up with forward slashes proves that the backslashes made a real folder level,
  // not one long name. A missing file would fail here, as INVALID_FILE_ATTRIBUTES has every bit
  // set.
  EXPECT_EQ(GetFileAttributesA((dir.path() + "/sub/x.txt").c_str()) & FILE_ATTRIBUTE_DIRECTORY, 0u);
  EXPECT_NE(GetFileAttributesA((dir.path() + "/sub").c_str()) & FILE_ATTRIBUTE_DIRECTORY, 0u);
}

TEST(FileApi, MoveRefusesExistingTargetUnlessReplacing) {
  ScratchDir dir;
  std::string a = dir.file("a"), b = dir.file("b");
  testsupport::WriteFileBytes(a, "AAA");
  testsupport::WriteFileBytes(b, "B");
  EXPECT_FALSE(MoveFileA(a.c_str(), b.c_str()));
  EXPECT_EQ(GetLastError(), (DWORD)ERROR_ALREADY_EXISTS);
  // The refused move must leave the target's contents alone.
  EXPECT_EQ(testsupport::ReadFileBytes(b), "B");
  EXPECT_TRUE(MoveFileExA(a.c_str(), b.c_str(), MOVEFILE_REPLACE_EXISTING));
  EXPECT_EQ(testsupport::ReadFileBytes(b), "AAA");
  EXPECT_EQ(GetFileAttributesA(a.c_str()), INVALID_FILE_ATTRIBUTES);
  EXPECT_TRUE(MoveFileA(b.c_str(), a.c_str()));
  EXPECT_TRUE(DeleteFileA(a.c_str()));
  EXPECT_FALSE(DeleteFileA(a.c_str()));
  EXPECT_EQ(GetLastError(), (DWORD)ERROR_FILE_NOT_FOUND);
}

TEST(FileApi, StaleOrForeignHandlesAreRefused) {
  // Starting at 1 shows that a failed read resets the count to 0.
  DWORD n = 1;
  char buf[4];
  EXPECT_FALSE(ReadFile(nullptr, buf, 4, &n, nullptr));
  EXPECT_EQ(n, 0u);
  EXPECT_FALSE(ReadFile(INVALID_HANDLE_VALUE, buf, 4, &n, nullptr));
  EXPECT_EQ(GetLastError(), (DWORD)ERROR_INVALID_HANDLE);
  EXPECT_FALSE(CloseHandle(INVALID_HANDLE_VALUE));
}

TEST(FileApi, ClosedHandleIsRefusedAfterwards) {
  ScratchDir dir;
  HANDLE h = CreateFileA(dir.file("c").c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
  ASSERT_TRUE(CloseHandle(h));
  // Nothing is opened in between, so this covers a stale handle but not one whose value has been
  // given out again.
  EXPECT_FALSE(CloseHandle(h));
  DWORD n;
  EXPECT_FALSE(WriteFile(h, "x", 1, &n, nullptr));
}
