/*
 * Exercises the file services, which put temporary files, paths, caller handles, memory blocks,
 * streams and windows onto other files behind one kind of numeric id. An Open helper fills a
 * descriptor with an FsvDescribe function and passes it to FsvOpen; the id that comes back serves
 * reading, writing, seeking and closing whatever lies behind it, and 0 means failure. Tests with
 * temporary files run between FsvInit and FsvExit, which also make and remove the scratch folders.
 * Those folders lie under two roots named in the ini file and take over when the temporary folder
 * is full, a state simulated by hooks.
 */
#include "suite/runtime/filesvc.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <map>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/base/winbase.h"
#include "platform/kernel/fileapi.h"
#include "platform/kernel/profile.h"
#include "platform/kernel/sync.h"
#include "suite/runtime/memfile.h"
#include "tests/suite/runtime/tempenv.h"

namespace {

using tempenv::Exists;

// Since 17 is odd, 256 neighbouring bytes all differ and the sequence then repeats, so data read
// from a wrong offset shows up unless it is off by a multiple of 256. With seed 5 it begins 5, 22,
// 39.
std::string Pattern(size_t n, int seed = 5) {
  std::string s(n, '\0');
  for (size_t i = 0; i < n; ++i) s[i] = (char)((i * 17 + seed) & 0xFF);
  return s;
}

class FileServices : public tempenv::TempEnv {
 protected:
  void SetUp() override {
    tempenv::TempEnv::SetUp();
    ini_ = config_.path() + "/ridozira.ini";
    // Two file systems the configuration names for scratch folders.
    ASSERT_TRUE(WritePrivateProfileStringA("FilterTempRoots", "0", root1_.path().c_str(), ini_.c_str()));
    ASSERT_TRUE(WritePrivateProfileStringA("FilterTempRoots", "1", root2_.path().c_str(), ini_.c_str()));
    // The folder name ends in the effective user id, so users sharing a root get separate folders.
    // It is just computed here; FsvInit makes the folder.
    scratch1_ = root1_.path() + "/~SKTTEMP-" + std::to_string((unsigned)::geteuid());
    scratch2_ = root2_.path() + "/~SKTTEMP-" + std::to_string((unsigned)::geteuid());
    // Drops the last character of private_, so the tests add the slash themselves when they build
    // or compare paths.
    temp_ = private_.substr(0, private_.size() - 1);
  }

  // minFree is the free space a folder must offer to be chosen for the file.
  DWORD OpenTemp(DWORD minFree = 1) {
    BYTE d[FSV_DESCRIPTOR_SIZE];
    FsvDescribeTemp(d, "temp", minFree);
    return FsvOpen(d, 0, 0, nullptr, 0, 0, nullptr);
  }
  // Access and disposition travel as arguments of FsvOpen, not in the descriptor; the other
  // helpers pass zeros there.
  DWORD OpenPath(const std::string& path, DWORD access, DWORD disposition) {
    BYTE d[FSV_DESCRIPTOR_SIZE];
    FsvDescribePath(d, "path", path.c_str());
    return FsvOpen(d, access, 0, nullptr, disposition, 0, nullptr);
  }
  DWORD OpenMemory(void* block, DWORD size) {
    BYTE d[FSV_DESCRIPTOR_SIZE];
    FsvDescribeMemory(d, nullptr, block, size);
    return FsvOpen(d, 0, 0, nullptr, 0, 0, nullptr);
  }
  // file is an id, not a handle, and may itself belong to a window.
  DWORD OpenWindow(DWORD file, ULONGLONG base, ULONGLONG length) {
    BYTE d[FSV_DESCRIPTOR_SIZE];
    FsvDescribeWindow(d, "window", file, base, length);
    return FsvOpen(d, 0, 0, nullptr, 0, 0, nullptr);
  }
  // Returns an empty string on failure and leaves the last error for the test to read.
  static std::string NameOf(DWORD id) {
    char buffer[MAX_PATH] = {};
    if (!FsvGetFileName(id, buffer, sizeof buffer)) return std::string();
    return buffer;
  }
  // A failed ASSERT leaves this helper but not the calling test. It demands a full write, so it
  // does not suit a write that is cut at the end of a block or window.
  static void WriteAll(DWORD id, const std::string& data) {
    DWORD done = 0;
    ASSERT_TRUE(FsvWrite(id, data.data(), (DWORD)data.size(), &done));
    ASSERT_EQ(done, data.size());
  }
  // "<failed>" keeps a failing read apart from one at the end, which succeeds with an empty
  // string.
  static std::string Read(DWORD id, DWORD count) {
    std::string s(count, '\0');
    DWORD done = 0;
    if (!FsvRead(id, &s[0], count, &done)) return "<failed>";
    s.resize(done);
    return s;
  }

  testsupport::ScratchDir root1_, root2_;
  std::string ini_, scratch1_, scratch2_, temp_;
};

TEST_F(FileServices, IdsAreTheSmallestFree) {
  ASSERT_TRUE(FsvInit());
  testsupport::WriteFileBytes(tmpdir_.file("p"), "p");
  HANDLE caller = CreateFileA(tmpdir_.file("p").c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0, nullptr);
  BYTE d[FSV_DESCRIPTOR_SIZE];
  FsvDescribeHandle(d, nullptr, caller);
  EXPECT_EQ(OpenTemp(), 1u);
  EXPECT_EQ(OpenPath(tmpdir_.file("p"), GENERIC_READ, OPEN_EXISTING), 2u);
  EXPECT_EQ(FsvOpen(d, 0, 0, nullptr, 0, 0, nullptr), 3u);
  // Leaves a gap between 1 and 3, which the next open fills. Ids are therefore reused, and one
  // kept after its close may later name something else.
  EXPECT_TRUE(FsvClose(2));
  EXPECT_EQ(FsvOpen(d, 0, 0, nullptr, 0, 0, nullptr), 2u);
  EXPECT_FALSE(FsvClose(9));
  EXPECT_EQ(GetLastError(), (DWORD)ERROR_INVALID_HANDLE);
  // An unknown kind in the first byte is refused as a bad parameter.
  BYTE bad[FSV_DESCRIPTOR_SIZE] = {7};
  EXPECT_EQ(FsvOpen(bad, 0, 0, nullptr, 0, 0, nullptr), 0u);
  EXPECT_EQ(GetLastError(), (DWORD)ERROR_INVALID_PARAMETER);
  FsvCloseAll();
  EXPECT_FALSE(FsvClose(1));
  DWORD n = 0;
  char byte;
  // Two ids stood for this handle when FsvCloseAll dropped them; a described handle remains the
  // caller's to close.
  EXPECT_TRUE(ReadFile(caller, &byte, 1, &n, nullptr)) << "the caller's handle stays open";
  CloseHandle(caller);
  FsvExit();
}

TEST_F(FileServices, TemporaryFileLivesUntilItsLastClose) {
  ASSERT_TRUE(FsvInit());
  DWORD id = OpenTemp();
  ASSERT_NE(id, 0u);
  std::string path = NameOf(id);
  // rfind with start 0 tests for a prefix.
  EXPECT_EQ(path.rfind(temp_ + "/~S6", 0), 0u) << path;
  EXPECT_EQ(path.substr(path.size() - 4), ".TMP");
  WriteAll(id, Pattern(3000));
  EXPECT_EQ(FsvSeek(id, 0, nullptr, FILE_BEGIN), 0u);
  // Asking for more than there is succeeds with the 3000 bytes present.
  EXPECT_EQ(Read(id, 5000), Pattern(3000));
  // The extra reference means two closes: the first leaves the file on disk, the second deletes
  // it.
  EXPECT_EQ(FsvAddRef(id), id);
  EXPECT_TRUE(FsvClose(id));
  EXPECT_TRUE(Exists(path));
  EXPECT_TRUE(FsvClose(id));
  EXPECT_FALSE(Exists(path));
  FsvExit();
}

TEST_F(FileServices, MemoryBlockSeeksReadsAndWrites) {
  char block[10];
  // Exactly ten bytes and no terminator, so the block's last valid offset is 9.
  std::memcpy(block, "0123456789", 10);
  DWORD id = OpenMemory(block, 10);
  ASSERT_NE(id, 0u);
  struct Seek {
    DWORD from;  // position before
    LONG distance;
    DWORD method;
    DWORD result;  // 0xFFFFFFFF: fails
    DWORD error;
  };
  // From the start or the current position a seek reaches the last byte at most: 5 + 5 = 10 fails.
  // Position 10, the end itself, is reached through FILE_END with distance 0.
  const Seek seeks[] = {
      {0, 9, FILE_BEGIN, 9, 0},         {0, 10, FILE_BEGIN, 0xFFFFFFFF, ERROR_SEEK},
      {0, -1, FILE_BEGIN, 0xFFFFFFFF, ERROR_SEEK},
      {5, 4, FILE_CURRENT, 9, 0},       {5, 5, FILE_CURRENT, 0xFFFFFFFF, ERROR_SEEK},
      {5, -5, FILE_CURRENT, 0, 0},      {5, -6, FILE_CURRENT, 0xFFFFFFFF, ERROR_SEEK},
      {3, 0, FILE_END, 10, 0},          {3, -1, FILE_END, 9, 0},
      {3, -10, FILE_END, 0, 0},         {3, -11, FILE_END, 0xFFFFFFFF, ERROR_SEEK},
      {3, 1, FILE_END, 0xFFFFFFFF, ERROR_SEEK},
      {3, 0, 3, 0xFFFFFFFF, ERROR_INVALID_PARAMETER},
  };
  for (const Seek& s : seeks) {
    // The starting positions lie below 10, so this seek succeeds and each row begins from a known
    // place.
    ASSERT_EQ(FsvSeek(id, (LONG)s.from, nullptr, FILE_BEGIN), s.from);
    EXPECT_EQ(FsvSeek(id, s.distance, nullptr, s.method), s.result) << s.distance << " method " << s.method;
    if (s.result == 0xFFFFFFFF) {
      EXPECT_EQ(GetLastError(), s.error);
      EXPECT_EQ(FsvSeek(id, 0, nullptr, FILE_CURRENT), s.from) << "the position stays";
    }
  }
  FsvSeek(id, 8, nullptr, FILE_BEGIN);
  EXPECT_EQ(Read(id, 5), "89");
  FsvSeek(id, 9, nullptr, FILE_BEGIN);
  DWORD done = 0;
  EXPECT_TRUE(FsvWrite(id, "ABCD", 4, &done));
  EXPECT_EQ(done, 1u) << "a block never grows";
  // At the end a write appends nothing and the last byte stays.
  FsvSeek(id, 0, nullptr, FILE_END);
  EXPECT_TRUE(FsvWrite(id, "Z", 1, &done));
  EXPECT_EQ(done, 0u);
  // "A" replaced the "9"; the rest of "ABCD" and the "Z" were dropped although both writes
  // returned success. A caller has to compare the written count.
  EXPECT_EQ(std::string(block, 10), "012345678A");
  FsvClose(id);
}

TEST_F(FileServices, WindowsReadThroughTheirFile) {
  ASSERT_TRUE(FsvInit());
  DWORD file = OpenTemp();
  const std::string data = Pattern(2000);
  WriteAll(file, data);
  // Parks the file at an offset unrelated to the window, to show later that reading through the
  // window does not move it.
  FsvSeek(file, 123, nullptr, FILE_BEGIN);
  DWORD window = OpenWindow(file, 1000, 100);
  ASSERT_NE(window, 0u);
  // The window covers file offsets 1000 to 1099, so 100 of the 200 bytes come back.
  EXPECT_EQ(Read(window, 200), data.substr(1000, 100));
  EXPECT_EQ(FsvSeek(file, 0, nullptr, FILE_CURRENT), 123u) << "the file's own position is kept";
  EXPECT_EQ(Read(window, 10), "") << "at the window's end";

  // Bases add up: 1000 + 20 puts the inner window at file offset 1020, and its 30 bytes end before
  // 1050.
  DWORD inner = OpenWindow(window, 20, 30);
  EXPECT_EQ(Read(inner, 50), data.substr(1020, 30));
  EXPECT_EQ(NameOf(inner), NameOf(file));
  // 30 - 5 = 25 within the window, which is file offset 1045.
  EXPECT_EQ(FsvSeek(inner, -5, nullptr, FILE_END), 25u);
  EXPECT_EQ(Read(inner, 50), data.substr(1045, 5));

  // Writes go through too, cut at the window's end.
  FsvSeek(inner, 28, nullptr, FILE_BEGIN);
  DWORD done = 0;
  // From 28 there is room for two bytes, at file offsets 1048 and 1049. The read below confirms
  // that the byte at 1050 is untouched.
  EXPECT_TRUE(FsvWrite(inner, "xyzw", 4, &done));
  EXPECT_EQ(done, 2u);
  FsvSeek(file, 1048, nullptr, FILE_BEGIN);
  EXPECT_EQ(Read(file, 3), "xy" + data.substr(1050, 1));

  EXPECT_EQ(OpenWindow(77, 0, 1), 0u);
  EXPECT_EQ(GetLastError(), (DWORD)ERROR_INVALID_HANDLE);
  FsvCloseAll();
  FsvExit();
}

TEST_F(FileServices, AWindowKeepsItsFileOpen) {
  ASSERT_TRUE(FsvInit());
  DWORD file = OpenTemp();
  WriteAll(file, "original contents");
  std::string path = NameOf(file);
  DWORD window = OpenWindow(file, 0, 8);
  ASSERT_NE(window, 0u);

  // The window holds a reference to the file, and a shared file is not renamed; a separate error
  // code reports this.
  EXPECT_FALSE(FsvRename(tmpdir_.file("renamed").c_str(), file));
  EXPECT_EQ(GetLastError(), (DWORD)FSV_ERROR_SHARED_RENAME);
  // Gives up the opener's reference. The window's own one remains, so the close succeeds without
  // deleting anything.
  EXPECT_TRUE(FsvClose(file));
  EXPECT_TRUE(Exists(path)) << "deleting waits for the window";

  // The id stays taken, so a new file cannot slip in under the window.
  DWORD other = OpenTemp();
  EXPECT_NE(other, file);
  WriteAll(other, "another file");
  EXPECT_EQ(Read(window, 100), "original");

  // The last reference goes with the window: the file is deleted and its id becomes invalid, hence
  // the failing close below.
  EXPECT_TRUE(FsvClose(window));
  EXPECT_FALSE(Exists(path));
  EXPECT_FALSE(FsvClose(file));
  FsvClose(other);
  FsvExit();
}

TEST_F(FileServices, PathFilesGetTheCallersAccess) {
  const std::string path = tmpdir_.file("readonly");
  testsupport::WriteFileBytes(path, "locked");
  ASSERT_EQ(::chmod(path.c_str(), 0444), 0);
  DWORD id = OpenPath(path, GENERIC_READ, OPEN_EXISTING);
  ASSERT_NE(id, 0u) << "a read-only file opens for reading";
  EXPECT_EQ(Read(id, 10), "locked");
  DWORD done = 0;
  EXPECT_FALSE(FsvWrite(id, "x", 1, &done));
  FsvClose(id);
  // The superuser is not held back by permission bits, so the refusal can be checked for other
  // users only.
  if (::geteuid() != 0) {
    EXPECT_EQ(OpenPath(path, GENERIC_READ | GENERIC_WRITE, OPEN_EXISTING), 0u);
  }

  const std::string created = tmpdir_.file("created");
  id = OpenPath(created, GENERIC_READ | GENERIC_WRITE, CREATE_NEW);
  ASSERT_NE(id, 0u);
  WriteAll(id, "new");
  EXPECT_EQ(NameOf(id), created);
  FsvClose(id);
  EXPECT_EQ(testsupport::ReadFileBytes(created), "new") << "a file opened by path stays";
  // CREATE_NEW fails because the file is still there after its close.
  EXPECT_EQ(OpenPath(created, GENERIC_READ, CREATE_NEW), 0u);
}

TEST_F(FileServices, RenameMakesATemporaryFilePermanent) {
  ASSERT_TRUE(FsvInit());
  DWORD id = OpenTemp();
  WriteAll(id, "keep me");
  std::string path = NameOf(id);
  const std::string target = tmpdir_.file("kept");
  testsupport::WriteFileBytes(target, "in the way");
  // An existing target is not overwritten, and the failed call leaves the id open and the
  // temporary file in place.
  EXPECT_FALSE(FsvRename(target.c_str(), id));
  WriteAll(id, " too");  // still open, at its old position
  std::remove(target.c_str());
  // Success also closes the id, so the caller must not use or close it afterwards.
  EXPECT_TRUE(FsvRename(target.c_str(), id));
  EXPECT_EQ(testsupport::ReadFileBytes(target), "keep me too");
  EXPECT_FALSE(Exists(path));
  EXPECT_FALSE(FsvClose(id)) << "the id is closed";

  char block[4];
  DWORD memory = OpenMemory(block, 4);
  // A memory block has no file behind it, so it can neither be renamed nor report a name.
  EXPECT_FALSE(FsvRename(target.c_str(), memory));
  EXPECT_EQ(GetLastError(), (DWORD)ERROR_INVALID_PARAMETER);
  EXPECT_EQ(NameOf(memory), "");
  EXPECT_EQ(GetLastError(), (DWORD)ERROR_INVALID_PARAMETER);
  FsvClose(memory);
  FsvExit();
}

std::map<std::string, DWORD>* g_free = nullptr;
std::string g_capped;

// Folders not in the map count as having plenty of room. The key has to match the folder exactly
// as the service spells it.
DWORD FreeOf(LPCSTR folder) {
  auto it = g_free->find(folder);
  return it == g_free->end() ? 0x7FFFFFFF : it->second;
}

// Acts as a disk on which a file below g_capped can grow to 3000 bytes: at size 2500 a request for
// 1000 is cut to 500. The slash in the comparison keeps out folders whose names merely begin the
// same way. A file that does not exist yet counts as empty.
DWORD CapTemp(LPCSTR path, DWORD count) {
  std::string p = path;
  if (p.compare(0, g_capped.size() + 1, g_capped + "/") != 0) return count;
  struct stat st;
  DWORD size = ::stat(path, &st) == 0 ? (DWORD)st.st_size : 0;
  DWORD room = size >= 3000 ? 0 : 3000 - size;
  return room < count ? room : count;
}

TEST_F(FileServices, AFullDiskMovesTheFileToAScratchFolderWithRoom) {
  // scratch1_ is too small, while scratch2_ is not listed and so has room.
  std::map<std::string, DWORD> free = {{scratch1_, 100}};
  g_free = &free;
  g_capped = temp_;
  FsvTestHooks hooks{FreeOf, CapTemp};
  FsvSetTestHooks(&hooks);
  ASSERT_TRUE(FsvInit());
  EXPECT_TRUE(Exists(scratch1_) && Exists(scratch2_));
  struct stat st;
  // lstat looks at the entry itself, so a symbolic link would not pass for the folder. Mode 0700
  // shuts out other users.
  ASSERT_EQ(::lstat(scratch2_.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0700u);

  DWORD id = OpenTemp();
  std::string before = NameOf(id);
  ASSERT_EQ(before.rfind(temp_, 0), 0u);
  const std::string data = Pattern(10000);
  DWORD done = 0;
  // The temporary folder takes 3000 bytes at most, so the file must move before the rest fits, yet
  // the caller sees one complete write.
  EXPECT_TRUE(FsvWrite(id, data.data(), 10000, &done));
  EXPECT_EQ(done, 10000u);
  std::string after = NameOf(id);
  // The move keeps the file's base name, the id and the position; a name fetched before the write
  // is out of date.
  EXPECT_EQ(after, scratch2_ + before.substr(before.rfind('/')));
  EXPECT_FALSE(Exists(before));
  EXPECT_EQ(FsvSeek(id, 0, nullptr, FILE_CURRENT), 10000u);
  FsvSeek(id, 0, nullptr, FILE_BEGIN);
  EXPECT_EQ(Read(id, 20000), data);

  // With no folder that has room the write fails with a full disk.
  free[scratch2_] = 100;
  DWORD second = OpenTemp();
  // Opening still works in the temporary folder, which is unlisted and looks roomy; just its
  // writes are capped.
  EXPECT_EQ(NameOf(second).rfind(temp_, 0), 0u);
  EXPECT_FALSE(FsvWrite(second, data.data(), 10000, &done));
  EXPECT_EQ(GetLastError(), (DWORD)ERROR_DISK_FULL);
  FsvCloseAll();
  FsvExit();
  // The map is a local of this test, so the pointer must not outlive it.
  g_free = nullptr;
}

TEST_F(FileServices, NoFolderWithRoomRefusesANewFile) {
  std::map<std::string, DWORD> free = {{temp_, 10}, {scratch1_, 10}, {scratch2_, 5000}};
  g_free = &free;
  FsvTestHooks hooks{FreeOf, nullptr};
  FsvSetTestHooks(&hooks);
  ASSERT_TRUE(FsvInit());
  char folder[MAX_PATH] = {};
  // For 1000 bytes the two folders with 10 are passed over and the one with 5000 is chosen. A
  // request for 6000 exceeds them all.
  EXPECT_TRUE(FsvGetTempName(folder, sizeof folder, 1000));
  EXPECT_EQ(folder, scratch2_);
  EXPECT_EQ(OpenTemp(6000), 0u);
  EXPECT_EQ(GetLastError(), (DWORD)ERROR_DISK_FULL);

  // A scratch folder that vanished is made again by the next search.
  ASSERT_EQ(::rmdir(scratch2_.c_str()), 0);
  DWORD id = OpenTemp(1000);
  EXPECT_NE(id, 0u);
  EXPECT_EQ(NameOf(id).rfind(scratch2_, 0), 0u);
  FsvClose(id);
  FsvExit();
  g_free = nullptr;
}

TEST_F(FileServices, OnlyALoneInstanceCleansUp) {
  struct Case {
    const char* what;
    bool otherInstance;
    bool cleaned;
  };
  const Case cases[] = {{"alone", false, true}, {"another instance runs", true, false}};
  for (const Case& k : cases) {
    SCOPED_TRACE(k.what);
    // Puts the service back to its starting state, so that FsvInit treats the round as a new
    // instance.
    FsvResetForTests();
    HANDLE other = nullptr;
    // An open semaphore of this name is what tells FsvInit that another instance is running.
    if (k.otherInstance) other = CreateSemaphoreA(nullptr, 0, 50000, "HALVO TEMP FILE , TOVAN MERILDO");
    ASSERT_EQ(::mkdir(scratch1_.c_str(), 0700), 0);
    const std::string leftovers[] = {temp_ + "/~S6ABCD.TMP", scratch1_ + "/~S61.TMP"};
    // Names close to the service's own "~S6" pattern, or just ending in .TMP, must survive the
    // cleanup.
    const std::string kept[] = {temp_ + "/~SK60001.TMP", temp_ + "/other.TMP"};
    for (const auto& p : leftovers) testsupport::WriteFileBytes(p, "old");
    for (const auto& p : kept) testsupport::WriteFileBytes(p, "old");
    ASSERT_TRUE(FsvInit());
    for (const auto& p : leftovers) EXPECT_EQ(Exists(p), !k.cleaned) << p;
    for (const auto& p : kept) EXPECT_TRUE(Exists(p)) << p;
    DWORD open = OpenTemp();
    std::string openPath = NameOf(open);
    // FsvInit calls are counted: the first FsvExit below leaves the folders, the second ends the
    // last use.
    ASSERT_TRUE(FsvInit());
    FsvExit();
    EXPECT_TRUE(Exists(scratch2_)) << "a user is left";
    FsvClose(open);
    FsvExit();
    // With another instance running, the folders stay because it may still use them.
    EXPECT_EQ(Exists(scratch2_), !k.cleaned) << "the last instance removes the empty folders";
    EXPECT_EQ(Exists(scratch1_), !k.cleaned);
    for (const auto& p : kept) EXPECT_TRUE(Exists(p)) << p;
    if (other) CloseHandle(other);
    // Clears what a round leaves behind, because mkdir on scratch1_ fails if the folder still
    // exists when a round begins.
    for (const auto& p : leftovers) std::remove(p.c_str());
    for (const auto& p : kept) std::remove(p.c_str());
    ::rmdir(scratch1_.c_str());
    ::rmdir(scratch2_.c_str());
  }
}

TEST_F(FileServices, StreamsAndUserValues) {
  HMMIO stream = MmioOpenMemory(MMIO_READWRITE, nullptr, 0, 256);
  BYTE d[FSV_DESCRIPTOR_SIZE];
  FsvDescribeStream(d, "stream", stream);
  DWORD id = FsvOpen(d, 0, 0, nullptr, 0, 0, nullptr);
  ASSERT_NE(id, 0u);
  WriteAll(id, "hello stream");
  EXPECT_EQ(FsvSeek(id, 6, nullptr, FILE_BEGIN), 6u);
  EXPECT_EQ(Read(id, 6), "stream");
  // A bad method on a stream reports ERROR_SEEK, whereas a memory block reports
  // ERROR_INVALID_PARAMETER.
  EXPECT_EQ(FsvSeek(id, 0, nullptr, 7), 0xFFFFFFFFu);
  EXPECT_EQ(GetLastError(), (DWORD)ERROR_SEEK);
  DWORD v = 0;
  // The value is kept per id; asking with an id that is not open fails.
  EXPECT_TRUE(FsvSetUserValue(id, 99));
  EXPECT_TRUE(FsvGetUserValue(id, &v));
  EXPECT_EQ(v, 99u);
  EXPECT_FALSE(FsvGetUserValue(id + 1, &v));
  FsvClose(id);
  EXPECT_EQ(mmioSeek(stream, 0, SEEK_SET), 0) << "the caller's stream stays open";
  mmioClose(stream, 0);
}

TEST_F(FileServices, MappingsShareTheFilesBytes) {
  ASSERT_TRUE(FsvInit());
  DWORD id = OpenTemp();
  WriteAll(id, std::string(100, 'a'));
  // The requested 8192 bytes exceed the 100 in the file, so creating the mapping extends the file.
  HANDLE mapping = FsvCreateMapping(id, nullptr, PAGE_READWRITE, 0, 8192, nullptr);
  ASSERT_NE(mapping, nullptr);
  auto* view = static_cast<char*>(FsvMapView(mapping, FILE_MAP_WRITE, 0, 0, 0));
  ASSERT_NE(view, nullptr);
  EXPECT_EQ(view[99], 'a');
  std::memcpy(view + 10, "mapped", 6);
  EXPECT_TRUE(FsvFlushView(view + 10, 6));
  // The view outlives the handle of its mapping and still has to be unmapped by itself.
  EXPECT_TRUE(FsvCloseMapping(mapping));
  FsvSeek(id, 10, nullptr, FILE_BEGIN);
  EXPECT_EQ(Read(id, 6), "mapped");
  EXPECT_EQ(FsvSeek(id, 0, nullptr, FILE_END), 8192u) << "the mapping grew the file";
  EXPECT_TRUE(FsvUnmapView(view));
  // A second unmap of the same address is refused, as is a new view of the closed mapping.
  EXPECT_FALSE(FsvUnmapView(view));
  EXPECT_EQ(FsvMapView(mapping, FILE_MAP_READ, 0, 0, 0), nullptr);
  char block[4];
  DWORD memory = OpenMemory(block, 4);
  EXPECT_EQ(FsvCreateMapping(memory, nullptr, PAGE_READONLY, 0, 0, nullptr), nullptr);
  EXPECT_EQ(GetLastError(), (DWORD)ERROR_INVALID_PARAMETER);
  FsvCloseAll();
  FsvExit();
}

}  // namespace
