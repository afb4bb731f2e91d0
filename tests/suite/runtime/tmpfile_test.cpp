/*
 * Exercises the temporary-file table through its public calls: a test starts the module with
 * TmpInit, makes entries that are known by id, reads and writes them through streams, and compares
 * the outcome with the real files on disk. Starts and stops are counted, so a test pairs TmpInit
 * with TmpExit. The full-disk tests put two hooks in place of the disk: FreeOf answers how much
 * room a folder has and CapPrivate how much of a write is taken. Both hooks read the globals
 * g_free and g_full, which a test must set before a write or a search for room can reach them.
 */
#include "suite/runtime/tmpfile.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <map>
#include <set>
#include <string>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

#include "platform/kernel/fileapi.h"
#include "platform/kernel/findfile.h"
#include "platform/kernel/profile.h"
#include "platform/kernel/sync.h"
#include "suite/runtime/memfile.h"
#include "tests/suite/runtime/tempenv.h"

namespace {

using tempenv::Exists;

// Byte i is (i * 13 + seed) mod 256: 3, 16, 29 and so on for the default seed. As 13 is odd, the
// values repeat only after 256 bytes, so data read from a slightly wrong offset does not compare
// equal.
std::string Pattern(size_t n, int seed = 3) {
  std::string s(n, '\0');
  for (size_t i = 0; i < n; ++i) s[i] = (char)((i * 13 + seed) & 0xFF);
  return s;
}

// Gives an empty string when the entry has no file name, as a memory entry has none.
std::string NameOf(TmpId id) {
  char buffer[MAX_PATH] = {};
  if (!TmpGetFileName(id, buffer, sizeof buffer)) return std::string();
  return buffer;
}

// Folder keeps the closing '/', the form the configured paths, g_full and the keys of the
// free-space table use. Without any '/', rfind gives npos and npos + 1 is 0, so Folder is empty
// and Base is the whole path.
std::string Folder(const std::string& path) { return path.substr(0, path.rfind('/') + 1); }
std::string Base(const std::string& path) { return path.substr(path.rfind('/') + 1); }

// Reads at most n bytes from the start through a stream of its own, so n may be larger than the
// entry: asking 10 of "mine" gives 4 bytes. A failed read gives an empty string, while a failed
// open gives a text of its own, so the two are told apart.
std::string ReadAll(TmpId id, LONG n) {
  std::string s((size_t)n, '\0');
  HMMIO h = TmpOpen(id, 0);
  if (h == nullptr) return "<no stream>";
  LONG got = TmpRead(h, &s[0], n);
  TmpClose(h);
  s.resize(got > 0 ? (size_t)got : 0);
  return s;
}

class TmpFile : public tempenv::TempEnv {};

TEST_F(TmpFile, WrittenBytesReadBackAndFileGoesWithLastFree) {
  ASSERT_TRUE(TmpInit());
  TmpId id = 0;
  HMMIO out = TmpCreate(&id, 1);
  ASSERT_TRUE(out);
  EXPECT_EQ(id, 1u);
  const std::string data = Pattern(20000);
  EXPECT_EQ(TmpWrite(out, data.data(), 20000), 20000);
  // A seek by 0 from the current position moves nothing and returns the position, which must count
  // bytes the stream may still hold in its buffer.
  EXPECT_EQ(TmpSeek(out, 0, SEEK_CUR), 20000);

  // A second stream sees everything once the first has flushed.
  HMMIO in = TmpOpen(id, 0);
  ASSERT_TRUE(in);
  std::string back(20000, '\0');
  EXPECT_EQ(TmpRead(in, &back[0], 20000), 20000);
  EXPECT_EQ(back, data);
  EXPECT_EQ(TmpGetSize(id), 20000);

  std::string path = NameOf(id);
  // The private folder is new for this test, so the first name of the first instance is free and
  // is the one taken.
  EXPECT_EQ(path, private_ + "~SK60001.TMP");
  struct stat st;
  ASSERT_EQ(::lstat(path.c_str(), &st), 0);
  EXPECT_TRUE(S_ISREG(st.st_mode));
  // Only the owner may read or write the file; group and others get no rights at all.
  EXPECT_EQ(st.st_mode & 0777, 0600u);

  // Creation gave the first reference and this adds a second. Closing the streams takes none away:
  // after both closes and one free the file must still exist, and the second free deletes it.
  EXPECT_TRUE(TmpAddRef(id));
  EXPECT_TRUE(TmpClose(in));
  EXPECT_TRUE(TmpClose(out));
  TmpFree(id);
  EXPECT_TRUE(Exists(path)) << "one reference left";
  TmpFree(id);
  EXPECT_FALSE(Exists(path));
  // With the last reference the id goes too, so it can't be opened any more.
  EXPECT_EQ(TmpOpen(id, 0), nullptr);
  TmpExit();
  EXPECT_EQ(TmpIsReady(), 0);
}

TEST_F(TmpFile, TakenNamesAndLinksAreNeverReplaced) {
  ASSERT_TRUE(TmpInit());
  // Another instance's file under the first name, a link under the second.
  testsupport::WriteFileBytes(private_ + "~SK60001.TMP", "theirs");
  testsupport::WriteFileBytes(tmpdir_.file("target"), "target");
  // If creation followed this link, "mine" would end up in the target file; the checks below look
  // at the target's contents and at the link itself.
  ASSERT_EQ(::symlink(tmpdir_.file("target").c_str(), (private_ + "~SK60002.TMP").c_str()), 0);

  TmpId id = 0;
  HMMIO h = TmpCreate(&id, 1);
  ASSERT_TRUE(h);
  // Ids and file names are counted apart: two taken names push the name on to 0003 while the id is
  // still the first one.
  EXPECT_EQ(id, 1u);
  EXPECT_EQ(NameOf(id), private_ + "~SK60003.TMP");
  EXPECT_EQ(TmpWrite(h, "mine", 4), 4);
  EXPECT_TRUE(TmpClose(h));
  EXPECT_EQ(ReadAll(id, 10), "mine");
  TmpFree(id);
  EXPECT_EQ(testsupport::ReadFileBytes(private_ + "~SK60001.TMP"), "theirs");
  EXPECT_EQ(testsupport::ReadFileBytes(tmpdir_.file("target")), "target");
  // Exists uses lstat, so this asks for the link itself and not for the file it points to.
  EXPECT_TRUE(Exists(private_ + "~SK60002.TMP"));
  TmpExit();
}

// Sends a string through a pipe: its length, then its bytes.
void Send(int fd, const std::string& s) {
  // The length goes in the machine's own size_t form, which is enough because both ends are the
  // same program after a fork. An empty string is a valid message of length 0 and serves as the
  // end mark.
  size_t n = s.size();
  ASSERT_EQ(::write(fd, &n, sizeof n), (ssize_t)sizeof n);
  ASSERT_EQ(::write(fd, s.data(), n), (ssize_t)n);
}

// False means the pipe closed early or the length was over 4096, which no path here reaches; the
// limit keeps a garbled length from asking for a huge buffer.
bool Receive(int fd, std::string* s) {
  size_t n = 0;
  if (::read(fd, &n, sizeof n) != (ssize_t)sizeof n || n > 4096) return false;
  s->assign(n, '\0');
  size_t got = 0;
  // A pipe may hand over fewer bytes than asked for, so the read goes on until the whole string is
  // there.
  while (got < n) {
    ssize_t r = ::read(fd, &(*s)[got], n - got);
    if (r <= 0) return false;
    got += (size_t)r;
  }
  return true;
}

// Creates files with the given mark as their content; their names.
std::vector<std::string> CreateMarked(const std::string& mark, int count) {
  // File i holds the mark and i, such as "child7", so names[i] tells what its file must contain.
  // The ids are not freed, which leaves the files on disk for the caller to read. A failed create
  // ends the loop, and the caller notices by the shorter list.
  std::vector<std::string> names;
  for (int i = 0; i < count; ++i) {
    TmpId id = 0;
    HMMIO h = TmpCreate(&id, 1);
    if (h == nullptr) break;
    std::string content = mark + std::to_string(i);
    TmpWrite(h, content.data(), (LONG)content.size());
    TmpClose(h);
    names.push_back(NameOf(id));
  }
  return names;
}

TEST_F(TmpFile, TwoProcessesWithTheSameInstanceNumberNeverShareAName) {
  // Both processes start from the same names, so every clash must be
  // settled by the exclusive create.
  TmpSetInstanceForTests(2);
  constexpr int kFiles = 150;
  int toChild[2], toParent[2];
  ASSERT_EQ(::pipe(toChild), 0);
  ASSERT_EQ(::pipe(toParent), 0);
  pid_t child = ::fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    ::close(toChild[1]);
    ::close(toParent[0]);
    // The child reports that it has started and then waits for the go byte. The parent sends that
    // byte only after its own start and the child's report, so neither creates a file before both
    // are ready and their creates overlap.
    bool ok = TmpInit() == TRUE;
    char go = 0;
    ssize_t w = ::write(toParent[1], &ok, 1);
    // If the parent ends early, its end of the pipe closes and the read gives 0 bytes, so the
    // child leaves with status 2 and does not wait for ever. This works because the child closed
    // its own copy of the write end first.
    if (w != 1 || ::read(toChild[0], &go, 1) != 1) ::_exit(2);
    // The child sends its names after all its files are made, then leaves by _exit. That skips
    // TmpExit, the fixture's TearDown and the destructors the child inherited, so the files stay
    // for the parent to check.
    std::vector<std::string> names = CreateMarked("child", kFiles);
    for (const std::string& n : names) Send(toParent[1], n);
    Send(toParent[1], "");
    ::_exit(0);
  }
  ::close(toChild[0]);
  ::close(toParent[1]);
  ASSERT_TRUE(TmpInit());
  bool childOk = false;
  ASSERT_EQ(::read(toParent[0], &childOk, 1), 1);
  ASSERT_TRUE(childOk);
  char go = 1;
  ASSERT_EQ(::write(toChild[1], &go, 1), 1);
  std::vector<std::string> mine = CreateMarked("parent", kFiles);
  std::vector<std::string> theirs;
  std::string name;
  while (Receive(toParent[0], &name) && !name.empty()) theirs.push_back(name);
  int status = 0;
  // The end mark has been read by now or the pipe has closed, so the child has nothing more to
  // send and the wait is short.
  ASSERT_EQ(::waitpid(child, &status, 0), child);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  ::close(toChild[1]);
  ::close(toParent[0]);

  ASSERT_EQ(mine.size(), (size_t)kFiles);
  ASSERT_EQ(theirs.size(), (size_t)kFiles);
  // A set drops duplicates: 150 names from each side make 300 only if no name repeats within a
  // list or between the two.
  std::set<std::string> all(mine.begin(), mine.end());
  all.insert(theirs.begin(), theirs.end());
  EXPECT_EQ(all.size(), (size_t)(2 * kFiles)) << "a name was used twice";
  for (int i = 0; i < kFiles; ++i) {
    // Distinct names alone would not show a write into the wrong file, so each content is compared
    // with its creator's mark and number.
    EXPECT_EQ(testsupport::ReadFileBytes(mine[i]), "parent" + std::to_string(i));
    EXPECT_EQ(testsupport::ReadFileBytes(theirs[i]), "child" + std::to_string(i));
  }
  TmpExit();
}

// The disk model of the move tests: the private folder takes 5000 bytes per
// file, every folder reports the free space in the table below.
std::map<std::string, DWORD>* g_free = nullptr;
// The folder, with its closing '/', whose files CapPrivate limits.
std::string g_full;

// A folder missing from the table has 0x7FFFFFFF bytes free, so a test lists only the folders that
// are to be short of room. The lookup compares whole strings: the same folder without its '/'
// counts as not listed.
DWORD FreeOf(LPCSTR folder) {
  auto it = g_free->find(folder);
  return it == g_free->end() ? 0x7FFFFFFF : it->second;
}

// Returns how many of count bytes may be written. For a write of 20000, an empty file gets 5000
// and a file already at 5000 gets 0; a write of 500 to a file of 4000 passes whole. The size comes
// from the disk, so bytes still in a stream's buffer don't count.
LONG CapPrivate(LPCSTR path, LONG count) {
  if (Folder(path) != g_full) return count;
  struct stat st;
  LONG size = ::stat(path, &st) == 0 ? (LONG)st.st_size : 0;
  LONG room = 5000 - size;
  return room < 0 ? 0 : room < count ? room : count;
}

TEST_F(TmpFile, FullDiskMovesTheFileToTheFirstOtherFolderWithRoom) {
  testsupport::ScratchDir a, b, c;
  const std::string A = a.path() + "/", B = b.path() + "/", C = c.path() + "/";
  struct Case {
    const char* what;
    bool takenInB;      // a file of that name already in B
    DWORD freeB;        // B's free bytes
    std::string lands;  // the folder that holds the file at the end
    LONG written;       // what the write returns
  };
  const Case cases[] = {
      {"B has room", false, 0x7FFFFFFF, B, 20000},
      {"name taken in B", true, 0x7FFFFFFF, C, 20000},
      {"B too small", false, 100, C, 20000},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.what);
    // Each case starts from a stopped module, so that TmpInit takes up the paths set just below.
    TmpResetForTests();
    SetTempPath(0, A.c_str());
    SetTempPath(1, B.c_str());
    SetTempPath(2, C.c_str());
    // A has 100 bytes free in all cases and must be passed over. C is not in the table and so has
    // plenty, which makes it the place to land when B is refused.
    std::map<std::string, DWORD> free = {{A, 100}, {B, k.freeB}};
    g_free = &free;
    g_full = private_;
    TmpTestHooks hooks{FreeOf, CapPrivate};
    TmpSetTestHooks(&hooks);
    ASSERT_TRUE(TmpInit());

    TmpId id = 0;
    HMMIO h = TmpCreate(&id, 1);
    ASSERT_TRUE(h);
    std::string before = NameOf(id);
    ASSERT_EQ(Folder(before), private_);
    // The clashing file can be planted only now, since its name is known once the temporary file
    // exists.
    if (k.takenInB) testsupport::WriteFileBytes(B + Base(before), "theirs");
    // The view is made while the file is still in the private folder, so reading it after the move
    // shows that it does not hold on to the old path.
    TmpId view = TmpCreateView(id, 10, 100);

    const std::string data = Pattern(20000, (int)k.freeB);
    // The private folder takes the first 5000 bytes and the rest must follow in the new folder,
    // yet the caller sees one full write of 20000.
    EXPECT_EQ(TmpWrite(h, data.data(), 20000), k.written);
    EXPECT_EQ(TmpSeek(h, 0, SEEK_CUR), k.written) << "the position counts every byte";
    EXPECT_TRUE(TmpClose(h));

    std::string after = NameOf(id);
    EXPECT_EQ(Folder(after), k.lands);
    EXPECT_EQ(Base(after), Base(before)) << "the file keeps its name";
    // A move leaves no second copy: neither in the private folder nor, from an attempt that was
    // given up, in A.
    EXPECT_FALSE(Exists(before));
    EXPECT_FALSE(Exists(A + Base(before)));
    EXPECT_EQ(ReadAll(id, 20000), data);
    EXPECT_EQ(ReadAll(view, 1000), data.substr(10, 100)) << "a view follows its file";
    if (k.takenInB) {
      EXPECT_EQ(testsupport::ReadFileBytes(B + Base(before)), "theirs");
    }
    TmpFree(view);
    TmpFree(id);
    EXPECT_FALSE(Exists(after));
    TmpExit();
    // B outlives the case, so a planted file left there would make the next case find the name
    // taken again.
    std::remove((B + Base(before)).c_str());
  }
  // The table was a local of the loop, so the pointer must not outlive it.
  g_free = nullptr;
}

TEST_F(TmpFile, FullDiskWithoutRoomElsewhereGivesTheShortCount) {
  // The disk takes 5000 bytes and no folder can take the file; the file
  // stays with what was written.  A write larger than the buffer goes to
  // the file at once: its count comes up short and nothing is left for the
  // close.  A write the buffer holds is taken whole, and the close's flush
  // comes up short: the close fails.
  struct Case {
    LONG bytes;
    LONG written;
    bool closes;
  };
  const Case cases[] = {{9000, 5000, true}, {6000, 6000, false}};
  for (const Case& k : cases) {
    testsupport::ScratchDir a;
    SetTempPath(0, (a.path() + "/").c_str());
    // The only other folder offers 100 bytes, too few for the file in either case, so no move can
    // help.
    std::map<std::string, DWORD> free = {{a.path() + "/", 100}};
    g_free = &free;
    g_full = private_;
    TmpTestHooks hooks{FreeOf, CapPrivate};
    TmpSetTestHooks(&hooks);
    ASSERT_TRUE(TmpInit());
    TmpId id = 0;
    HMMIO h = TmpCreate(&id, 1);
    ASSERT_TRUE(h);
    const std::string data = Pattern((size_t)k.bytes);
    EXPECT_EQ(TmpWrite(h, data.data(), k.bytes), k.written) << k.bytes;
    // With 9000 bytes the loss was already reported by the write, so the close succeeds. With 6000
    // the write claimed all bytes, the flush then got 5000 onto the disk, and the failing close is
    // the caller's only sign of it.
    EXPECT_EQ(TmpClose(h), k.closes) << k.bytes;
    EXPECT_EQ(Folder(NameOf(id)), private_) << k.bytes;
    EXPECT_EQ(TmpGetSize(id), 5000) << k.bytes;
    TmpFree(id);
    TmpExit();
    g_free = nullptr;
  }
}

TEST_F(TmpFile, AStreamLeftOpenAfterItsFreeNeverMovesTheNextFile) {
  testsupport::ScratchDir a;
  SetTempPath(0, (a.path() + "/").c_str());
  // An empty table gives every folder plenty of room, so a move would be possible; if the file
  // stays, it is not for want of space.
  std::map<std::string, DWORD> free;
  g_free = &free;
  g_full = private_;
  ASSERT_TRUE(TmpInit());
  TmpId first = 0;
  HMMIO old = TmpCreate(&first, 1);
  ASSERT_TRUE(old);
  std::string path = NameOf(first);
  TmpFree(first);
  EXPECT_FALSE(Exists(path)) << "the name goes at once; the open stream keeps the data";

  // The id and the name are free again and go to a new file.
  TmpId second = 0;
  HMMIO fresh = TmpCreate(&second, 1);
  ASSERT_TRUE(fresh);
  // This is the dangerous setting: the old stream was opened for an id and a path that now belong
  // to another file.
  EXPECT_EQ(second, first);
  EXPECT_EQ(NameOf(second), path);
  EXPECT_EQ(TmpWrite(fresh, "new", 3), 3);
  TmpClose(fresh);

  // The hooks go in only now, so the new file's own write ran without a limit.
  TmpTestHooks hooks{FreeOf, CapPrivate};
  TmpSetTestHooks(&hooks);
  const std::string data = Pattern(9000);
  // The old stream hits the limit and must accept a short count, because a move by its id would
  // carry off the second file.
  EXPECT_LT(TmpWrite(old, data.data(), 9000), 9000);
  TmpClose(old);
  // The hooks come off before g_free goes back to null, as FreeOf follows that pointer without a
  // check.
  TmpSetTestHooks(nullptr);
  EXPECT_EQ(NameOf(second), path) << "the new file stays where it is";
  EXPECT_EQ(ReadAll(second, 100), "new");
  TmpFree(second);
  TmpExit();
  g_free = nullptr;
}

TEST_F(TmpFile, StartUpCleanUp) {
  testsupport::ScratchDir mine, shared;
  // Other users may enter this folder, and the clean-up must leave such a folder alone even for a
  // file whose name fits.
  ASSERT_EQ(::chmod(shared.path().c_str(), 0755), 0);
  struct Case {
    // Cleanup holds "1" after a clean stop. A start sets it to "0" and TmpExit sets it back to
    // "1", so a "0" found at the start means that the last run did not stop properly.
    const char* what;
    const char* cleanup;
    bool otherInstance;
    bool deleted;
    const char* cleanupAfter;
  };
  const Case cases[] = {
      {"alone after a crash", "0", false, true, "0"},
      {"after a clean exit", "1", false, false, "0"},
      {"another instance runs", "0", true, false, "0"},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.what);
    TmpResetForTests();
    SetTempPath(0, (mine.path() + "/").c_str());
    SetTempPath(1, (shared.path() + "/").c_str());
    ASSERT_TRUE(WritePrivateProfileStringA("TempPaths", "Cleanup", k.cleanup, (config_.path() + "/ridozira.ini").c_str()));
    // Both names have four characters after "~SK6" and lie in folders that may be cleaned. Of the
    // kept ones, the first lies in the shared folder, the second has two characters instead of
    // four, and the third lacks the prefix.
    const std::vector<std::string> leftovers = {private_ + "~SK6abcd.TMP", mine.file("~SK60001.TMP")};
    const std::vector<std::string> kept = {shared.file("~SK60001.TMP"), private_ + "~SK6ab.TMP",
                                           private_ + "other.TMP"};
    for (const auto& p : leftovers) testsupport::WriteFileBytes(p, "old");
    for (const auto& p : kept) testsupport::WriteFileBytes(p, "old");
    HANDLE other = nullptr;
    // The named semaphore stands for a running instance. While it exists, the start must take
    // instance number 1 and leave the leftovers alone, since they may belong to the other one.
    if (k.otherInstance) other = CreateSemaphoreA(nullptr, 1, 100000, "OLD HALVO TEMP FILE, TOVAN MERILDO");

    ASSERT_TRUE(TmpInit());
    EXPECT_EQ(TmpGetInstanceForTests(), k.otherInstance ? 1 : 0);
    for (const auto& p : leftovers) EXPECT_EQ(Exists(p), !k.deleted) << p;
    for (const auto& p : kept) EXPECT_TRUE(Exists(p)) << p;
    char value[8] = {};
    GetPrivateProfileStringA("TempPaths", "Cleanup", "", value, sizeof value, (config_.path() + "/ridozira.ini").c_str());
    EXPECT_STREQ(value, k.cleanupAfter);
    TmpExit();
    GetPrivateProfileStringA("TempPaths", "Cleanup", "", value, sizeof value, (config_.path() + "/ridozira.ini").c_str());
    EXPECT_STREQ(value, "1") << "a clean stop";
    if (other) CloseHandle(other);
    // Cases that delete nothing leave these files behind, and the folders are shared by all cases.
    for (const auto& p : leftovers) std::remove(p.c_str());
    for (const auto& p : kept) std::remove(p.c_str());
  }
}

TEST_F(TmpFile, FolderListFromTheConfiguration) {
  testsupport::ScratchDir a, b;
  const std::string A = a.path() + "/", B = b.path() + "/";
  const std::string missing = a.path() + "/missing/";
  struct Case {
    const char* what;
    std::vector<const char*> keys;  // [TempPaths] 0, 1, ...; null: no key
    // The start writes the cleaned list back: dropped folders close the gap and the freed key at
    // the end is deleted, so {A, A, B} becomes {A, B, ""}. Keys behind the first missing one are
    // not touched, so B stays under key 2 in the first case.
    std::vector<std::string> rewritten;  // the keys after the start
  };
  const Case cases[] = {
      {"stops at the first missing key", {A.c_str(), nullptr, B.c_str()}, {A, "", B}},
      {"a failing folder is dropped", {missing.c_str(), A.c_str()}, {A, ""}},
      {"a repeated folder is dropped", {A.c_str(), A.c_str(), B.c_str()}, {A, B, ""}},
      {"a folder without its separator", {a.path().c_str()}, {a.path()}},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.what);
    TmpResetForTests();
    // Keys of the case before would lengthen this list; four covers the three keys a case uses at
    // most.
    for (int i = 0; i < 4; ++i) SetTempPath(i, nullptr);
    for (size_t i = 0; i < k.keys.size(); ++i)
      if (k.keys[i]) SetTempPath((int)i, k.keys[i]);
    // Only B has room, so a folder list that holds B finds it.
    std::map<std::string, DWORD> free = {{private_, 0}, {A, 0}, {B, 1000}};
    g_free = &free;
    TmpTestHooks hooks{FreeOf, nullptr};
    TmpSetTestHooks(&hooks);
    ASSERT_TRUE(TmpInit());
    bool listsB = false;
    for (const char* key : k.keys) listsB = listsB || (key && B == key);
    // Holds for the first case only, where B stands behind the missing key and so is not part of
    // the list.
    bool stopsBeforeB = k.keys.size() > 1 && k.keys[1] == nullptr;
    char found[MAX_PATH] = {};
    // Room must be found only in the third case. In the last case the folder is in the free-space
    // table with its '/' only: asked for without it, FreeOf would report plenty, so finding no
    // room shows that the separator was added first.
    EXPECT_EQ(TmpHasFreeSpace(found, sizeof found, 10) != FALSE, listsB && !stopsBeforeB);
    if (listsB && !stopsBeforeB) {
      // The folder comes back without its closing '/'.
      EXPECT_EQ(std::string(found) + "/", B);
    }
    for (size_t i = 0; i < k.rewritten.size(); ++i) EXPECT_EQ(TempPath((int)i), k.rewritten[i]) << i;
    TmpExit();
  }
  g_free = nullptr;
}

TEST_F(TmpFile, IdsFillTheSmallestGap) {
  ASSERT_TRUE(TmpInit());
  int block = 0;
  TmpId ids[4];
  for (TmpId& id : ids) id = TmpRegisterMemory(0, &block, 4);
  EXPECT_EQ(ids[3], 4u);
  // Ids 1 to 4 are in use; freeing 3 makes it the smallest free id, so the next entry gets 3 and
  // the one after it 5.
  TmpFree(ids[2]);
  EXPECT_EQ(TmpRegisterMemory(9, &block, 4), 3u);
  EXPECT_EQ(TmpRegisterMemory(9, &block, 4), 5u);
  // Every id is still found after the table moved entries around.
  for (TmpId id = 1; id <= 5; ++id) EXPECT_EQ(TmpGetSize(id), 4) << id;
  // An unknown id has size 0, and a null block is refused with id 0, which stands for no entry.
  EXPECT_EQ(TmpGetSize(6), 0);
  EXPECT_EQ(TmpRegisterMemory(0, nullptr, 4), 0u);
  TmpExit();
}

TEST_F(TmpFile, ReferenceCountStopsAtItsLimit) {
  ASSERT_TRUE(TmpInit());
  int block = 0;
  TmpId id = TmpRegisterMemory(0, &block, 1);
  // The entry starts with one reference, and 65533 more make 65534, the highest count. TmpAddRef
  // returns the id when it succeeds and 0 when it refuses.
  for (int i = 1; i < 65534; ++i) ASSERT_EQ(TmpAddRef(id), id) << i;
  EXPECT_EQ(TmpAddRef(id), 0u);
  // The refused call must not have counted: after 65533 frees exactly one reference is left, and
  // one more free ends the entry.
  for (int i = 0; i < 65533; ++i) TmpFree(id);
  EXPECT_EQ(TmpGetSize(id), 1) << "one reference left";
  TmpFree(id);
  EXPECT_EQ(TmpGetSize(id), 0);
  EXPECT_EQ(TmpAddRef(id), 0u);
  TmpExit();
}

TEST_F(TmpFile, ViewsShowAWindowOfTheirEntry) {
  ASSERT_TRUE(TmpInit());
  const std::string data = Pattern(1000);
  TmpId file = TmpCreateFromBuffer(data.data(), 1000);
  ASSERT_NE(file, 0u);
  // This stream belongs to the test. Freeing its entry does not close it, so the test does that
  // itself further down.
  HMMIO caller = mmioOpenA(NameOf(file).c_str(), nullptr, MMIO_READ);
  ASSERT_TRUE(caller);
  TmpId stream = TmpRegisterObject(caller);

  for (TmpId under : {file, stream}) {
    TmpId outer = TmpCreateView(under, 10, 200);
    // Offsets add up: the inner view starts at 5 within a view that starts at 10, so it shows
    // bytes 15 to 64 of the data, and its position 7 is byte 22.
    TmpId inner = TmpCreateView(outer, 5, 50);
    ASSERT_NE(inner, 0u);
    HMMIO h = TmpOpen(inner, 0);
    ASSERT_TRUE(h);
    char buffer[100] = {};
    EXPECT_EQ(TmpRead(h, buffer, 100), 50) << "cut at the view's end";
    EXPECT_EQ(std::string(buffer, 50), data.substr(15, 50));
    EXPECT_EQ(TmpSeek(h, 0, SEEK_END), 50);
    EXPECT_EQ(TmpSeek(h, 7, SEEK_SET), 7);
    EXPECT_EQ(TmpRead(h, buffer, 1), 1);
    EXPECT_EQ(buffer[0], data[22]);
    TmpClose(h);
    // The size of a view on a file is that of the whole file, 1000; on a registered stream it is
    // the view's own length, 50.
    EXPECT_EQ(TmpGetSize(inner), under == file ? 1000 : 50);
    TmpFree(inner);
    TmpFree(outer);
  }
  TmpFree(stream);
  mmioClose(caller, 0);
  TmpFree(file);
  TmpExit();
}

TEST_F(TmpFile, OpenModesByKind) {
  ASSERT_TRUE(TmpInit());
  testsupport::WriteFileBytes(tmpdir_.file("named"), "named!");
  int block = 0;
  // The stream itself can be written, so when mode 1 is refused below, the reason is the kind of
  // the entry and not the stream.
  HMMIO caller = MmioOpenMemory(MMIO_READWRITE, nullptr, 0, 64);
  struct Case {
    TmpId id;
    bool readOnly, readWrite;
  };
  const Case cases[] = {
      {TmpCreateFromBuffer("abc", 3), true, true},
      {TmpRegisterFileName(tmpdir_.file("named").c_str()), true, false},
      {TmpRegisterObject(caller), true, false},
      {TmpRegisterMemory(77, &block, 4), false, false},
  };
  for (const Case& k : cases) {
    ASSERT_NE(k.id, 0u);
    for (int mode : {0, 1}) {
      HMMIO h = TmpOpen(k.id, mode);
      EXPECT_EQ(h != nullptr, mode ? k.readWrite : k.readOnly) << k.id << " mode " << mode;
      if (h) TmpClose(h);
    }
  }
  DWORD tag = 0;
  // Starts as neither TRUE nor FALSE, so the check for FALSE fails if the call leaves it unset.
  BOOL isStream = 2;
  EXPECT_EQ(TmpOpenOrGetMemory(cases[3].id, 0, &tag, &isStream), &block);
  EXPECT_EQ(tag, 77u);
  EXPECT_FALSE(isStream);
  // The returned pointer is a stream only when isStream is set; for a memory entry it is the block
  // itself, as just seen.
  HMMIO h = static_cast<HMMIO>(TmpOpenOrGetMemory(cases[1].id, 0, &tag, &isStream));
  EXPECT_TRUE(h && isStream);
  if (h) TmpClose(h);
  char head[4] = {};
  EXPECT_EQ(TmpReadHead(cases[1].id, head, 3), 3);
  EXPECT_EQ(std::string(head, 3), "nam");
  EXPECT_EQ(NameOf(cases[1].id), tmpdir_.file("named"));
  EXPECT_EQ(NameOf(cases[3].id), "");
  // A name that turns out to be a pipe is refused, never waited on.
  ASSERT_EQ(::mkfifo(tmpdir_.file("pipe").c_str(), 0600), 0);
  TmpId pipe = TmpRegisterFileName(tmpdir_.file("pipe").c_str());
  EXPECT_EQ(TmpOpen(pipe, 0), nullptr);
  TmpFree(pipe);
  TmpId dup = TmpDuplicate(cases[1].id);
  EXPECT_EQ(ReadAll(dup, 10), "named!");
  for (const Case& k : cases) TmpFree(k.id);
  TmpFree(dup);
  EXPECT_EQ(testsupport::ReadFileBytes(tmpdir_.file("named")), "named!") << "a named file stays the caller's";
  mmioClose(caller, 0);
  TmpExit();
}

TEST_F(TmpFile, SaveAsRenamesOrReplacesTheTarget) {
  ASSERT_TRUE(TmpInit());
  struct Case {
    const char* what;
    std::string content;
    bool targetExists;
  };
  const Case cases[] = {
      {"renamed", "data", false},
      {"empty, renamed", "", false},
      {"over an existing file", "data", true},
      {"empty over an existing file", "", true},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.what);
    std::string target = tmpdir_.file("saved");
    std::remove(target.c_str());
    if (k.targetExists) testsupport::WriteFileBytes(target, "previous contents");
    TmpId id = 0;
    HMMIO h = TmpCreate(&id, 1);
    ASSERT_TRUE(h);
    if (!k.content.empty()) TmpWrite(h, k.content.data(), (LONG)k.content.size());
    TmpClose(h);
    std::string temp = NameOf(id);
    // TmpSaveAs sets the caller's id to 0, so the old value is kept to ask for the entry
    // afterwards.
    TmpId keep = id;
    ASSERT_TRUE(TmpSaveAs(target.c_str(), &id));
    EXPECT_EQ(id, 0u);
    EXPECT_EQ(testsupport::ReadFileBytes(target), k.content);
    // For the empty cases equal contents say little, so the target's existence is checked as well.
    EXPECT_TRUE(Exists(target));
    EXPECT_FALSE(Exists(temp));
    EXPECT_EQ(TmpGetSize(keep), 0) << "the entry is gone";
  }
  // Nothing is left beside the target.
  int files = 0;
  WIN32_FIND_DATAA data;
  HANDLE search = FindFirstFileA((tmpdir_.path() + "/~SK*").c_str(), &data);
  // With no match the search fails at once and the count stays 0; otherwise the first match is
  // already in data, hence the loop that counts before it asks for the next.
  if (search != INVALID_HANDLE_VALUE) {
    do ++files;
    while (FindNextFileA(search, &data));
    FindClose(search);
  }
  EXPECT_EQ(files, 0);
  TmpExit();
}

TEST_F(TmpFile, SwapDataNeedsEqualCountsAndKinds) {
  ASSERT_TRUE(TmpInit());
  TmpId a = TmpCreateFromBuffer("aaaa", 4);
  TmpId b = TmpCreateFromBuffer("bb", 2);
  int block = 0;
  TmpId m = TmpRegisterMemory(0, &block, 9);
  // The call gives FALSE even here, where the swap takes place, so the tests judge by the
  // contents.
  EXPECT_FALSE(TmpSwapData(a, b));
  EXPECT_EQ(ReadAll(a, 10), "bb");
  EXPECT_EQ(ReadAll(b, 10), "aaaa");
  // Now a has two references and b one, and the swap must do nothing. The free below makes the
  // counts equal again, so that the next try fails on the kinds alone.
  TmpAddRef(a);
  TmpSwapData(a, b);
  EXPECT_EQ(ReadAll(a, 10), "bb") << "different counts";
  TmpFree(a);
  TmpSwapData(a, m);
  EXPECT_EQ(ReadAll(a, 10), "bb") << "different kinds";
  EXPECT_EQ(TmpGetSize(m), 9);
  DWORD v = 0;
  EXPECT_TRUE(TmpSetUserValue(a, 42));
  EXPECT_TRUE(TmpGetUserValue(a, &v));
  EXPECT_EQ(v, 42u);
  EXPECT_FALSE(TmpGetUserValue(99, &v));
  for (TmpId id : {a, b, m}) TmpFree(id);
  TmpExit();
}

TEST_F(TmpFile, NothingWorksWhileStopped) {
  // Starts as 5 to show that a failed create sets the id to 0 and does not leave the old value.
  TmpId id = 5;
  EXPECT_EQ(TmpCreate(&id, 1), nullptr);
  EXPECT_EQ(id, 0u);
  int block = 0;
  EXPECT_EQ(TmpRegisterMemory(0, &block, 1), 0u);
  EXPECT_EQ(TmpIsReady(), 0);
  ASSERT_TRUE(TmpInit());
  // The second start only raises the count, so it takes two stops to end the module. The third
  // stop finds the count at 0 and leaves it there.
  ASSERT_TRUE(TmpInit());
  EXPECT_EQ(TmpIsReady(), 2);
  TmpExit();
  EXPECT_EQ(TmpIsReady(), 1);
  TmpExit();
  TmpExit();
  EXPECT_EQ(TmpIsReady(), 0);
}

}  // namespace
