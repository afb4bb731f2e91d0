// The open dialog's search without the dialog: which files of a small tree
// it finds, in which order, with which folder, attributes, size and times.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <string>
#include <utility>
#include <vector>

#include "suite/ui/opendlgpriv.h"
#include "tests/support/testsupport.h"

namespace {

struct Found {
  std::string path;  // the entry's full path
  DWORD attributes;
  DWORD size;
  bool operator==(const Found&) const = default;
};

std::ostream& operator<<(std::ostream& os, const Found& f) {
  return os << f.path << " " << f.attributes << " " << f.size;
}

// Files, links, hidden and read-only files, a folder with the type's
// extension, a link to a folder outside and an empty folder.
class OpenDlgSearchTree : public ::testing::Test {
 protected:
  void SetUp() override {
    using testsupport::WriteFileBytes;
    for (const char* folder : {"dir.k3d", "one", "one/two", "empty"})
      ASSERT_EQ(mkdir(root_.file(folder).c_str(), 0700), 0) << folder;
    WriteFileBytes(root_.file("b.k3d"), "bbb");
    WriteFileBytes(root_.file("A.K3D"), "a");
    WriteFileBytes(root_.file("c.txt"), "cc");
    WriteFileBytes(root_.file(".hidden.k3d"), "h");
    WriteFileBytes(root_.file(".ro.k3d"), "rrrr");
    WriteFileBytes(root_.file("ro.k3d"), "rr");
    chmod(root_.file(".ro.k3d").c_str(), 0444);
    chmod(root_.file("ro.k3d").c_str(), 0444);
    ASSERT_EQ(symlink("b.k3d", root_.file("link.k3d").c_str()), 0);
    ASSERT_EQ(symlink("nowhere", root_.file("dangling.k3d").c_str()), 0);
    WriteFileBytes(root_.file("dir.k3d/inner.k3d"), "12345");
    WriteFileBytes(root_.file("one/z.k3d"), "zz");
    WriteFileBytes(root_.file("one/Y.k3d"), "yyy");
    WriteFileBytes(root_.file("one/two/deep.k3d"), "dddddd");
    WriteFileBytes(root_.file("one/notes.txt"), "n");
    WriteFileBytes(outside_.file("far.k3d"), "f");
    ASSERT_EQ(symlink(outside_.path().c_str(), root_.file("one/away").c_str()), 0);
    // A folder without read permission (readable all the same to root).
    ASSERT_EQ(mkdir(root_.file("one/two/locked").c_str(), 0700), 0);
    WriteFileBytes(root_.file("one/two/locked/in.k3d"), "iiiiiii");
    ASSERT_EQ(chmod(root_.file("one/two/locked").c_str(), 0), 0);
    lockedReadable_ = access(root_.file("one/two/locked").c_str(), R_OK) == 0;
  }
  void TearDown() override { chmod(root_.file("one/two/locked").c_str(), 0700); }

  // What a search from the root finds, in the entry list's order.
  std::vector<Found> Search(const char* ext, BOOL whole, LONG* folders = nullptr) {
    OpenDlgContext c{};
    std::snprintf(c.defExt, sizeof c.defExt, "%s", ext);
    std::snprintf(c.listedFolder, sizeof c.listedFolder, "%s", root_.path().c_str());
    std::vector<Found> out;
    if (!OpenDlgNewLists(&c)) return out;
    EXPECT_TRUE(OpenDlgSearchTreeAt(&c, root_.path().c_str(), whole, nullptr));
    for (LONG i = 0; i < LmGetCount(c.entries); ++i) {
      OpenDlgFileEntry e;
      EXPECT_TRUE(OpenDlgGetEntry(&c, i, &e));
      EXPECT_EQ(e.unread, 0u);
      char path[1024] = "";
      EXPECT_TRUE(OpenDlgEntryPath(&c, &e, path, sizeof path));
      EXPECT_EQ(e.folderIndex != 0, whole != FALSE) << path;
      // The times are the file's own (a link's target's): the status
      // change, modification and access times (a dangling link's access
      // time moves whenever it is looked through).
      struct stat st;
      const bool dangling = stat(path, &st) != 0;
      if (dangling) lstat(path, &st);
      const std::pair<FILETIME, struct timespec> times[] = {
          {e.created, st.st_ctim}, {e.written, st.st_mtim}, {e.accessed, st.st_atim}};
      for (size_t k = 0; k < (dangling ? 2 : 3); ++k) {
        const auto& [ft, ts] = times[k];
        const uint64_t t = (uint64_t(ts.tv_sec) + 11644473600ull) * 10000000ull + uint64_t(ts.tv_nsec) / 100;
        EXPECT_EQ(ft.dwLowDateTime, DWORD(t)) << path << " time " << k;
        EXPECT_EQ(ft.dwHighDateTime, DWORD(t >> 32)) << path << " time " << k;
      }
      EXPECT_EQ(e.sizeHigh, 0u) << path;
      out.push_back({path, e.attributes, e.sizeLow});
    }
    if (folders) *folders = LmGetCount(c.folders);
    OpenDlgFreeLists(&c);
    return out;
  }

  Found F(const std::string& name, DWORD attributes, DWORD size) const {
    return {root_.path() + "/" + name, attributes, size};
  }

  testsupport::ScratchDir root_, outside_;
  bool lockedReadable_ = false;
};

constexpr DWORD kFile = FILE_ATTRIBUTE_ARCHIVE;
constexpr DWORD kReadOnly = FILE_ATTRIBUTE_READONLY;

TEST_F(OpenDlgSearchTree, FolderResultsAreSortedWithoutRegardToCase) {
  struct Case {
    const char* ext;
    std::vector<Found> want;
  };
  const Case cases[] = {
      // Hidden files are left out unless read-only; a dangling link is
      // named with its own size, a link to a file with its target's.
      {"k3d",
       {F(".ro.k3d", kReadOnly | FILE_ATTRIBUTE_HIDDEN, 4), F("A.K3D", kFile, 1), F("b.k3d", kFile, 3),
        F("dangling.k3d", kFile, 7), F("link.k3d", kFile, 3), F("ro.k3d", kReadOnly, 2)}},
      {"K3D",
       {F(".ro.k3d", kReadOnly | FILE_ATTRIBUTE_HIDDEN, 4), F("A.K3D", kFile, 1), F("b.k3d", kFile, 3),
        F("dangling.k3d", kFile, 7), F("link.k3d", kFile, 3), F("ro.k3d", kReadOnly, 2)}},
      {"txt", {F("c.txt", kFile, 2)}},
      {"?3d",
       {F(".ro.k3d", kReadOnly | FILE_ATTRIBUTE_HIDDEN, 4), F("A.K3D", kFile, 1), F("b.k3d", kFile, 3),
        F("dangling.k3d", kFile, 7), F("link.k3d", kFile, 3), F("ro.k3d", kReadOnly, 2)}},
      // Every file without a type; folders never.
      {"",
       {F(".ro.k3d", kReadOnly | FILE_ATTRIBUTE_HIDDEN, 4), F("A.K3D", kFile, 1), F("b.k3d", kFile, 3),
        F("c.txt", kFile, 2), F("dangling.k3d", kFile, 7), F("link.k3d", kFile, 3), F("ro.k3d", kReadOnly, 2)}},
      {"png", {}},
  };
  for (const Case& c : cases) EXPECT_EQ(Search(c.ext, FALSE), c.want) << "type '" << c.ext << "'";
}

TEST_F(OpenDlgSearchTree, WholeTreeIsWalkedDepthFirstFolderByFolder) {
  LONG folders = 0;
  const std::vector<Found> found = Search("k3d", TRUE, &folders);
  const std::vector<Found> top = {F(".ro.k3d", kReadOnly | FILE_ATTRIBUTE_HIDDEN, 4), F("A.K3D", kFile, 1),
                                  F("b.k3d", kFile, 3),  F("dangling.k3d", kFile, 7),
                                  F("link.k3d", kFile, 3), F("ro.k3d", kReadOnly, 2)};
  const std::vector<Found> dir = {F("dir.k3d/inner.k3d", kFile, 5)};
  std::vector<Found> one = {F("one/Y.k3d", kFile, 3), F("one/z.k3d", kFile, 2),
                            F("one/two/deep.k3d", kFile, 6)};
  // A folder that cannot be read is passed over.
  if (lockedReadable_) one.push_back(F("one/two/locked/in.k3d", kFile, 7));
  // The top folder first; its sub-folders in the directory's own order,
  // each with everything under it before the next; the link out of the
  // tree is never walked.
  std::vector<Found> dirFirst = top, oneFirst = top;
  dirFirst.insert(dirFirst.end(), dir.begin(), dir.end());
  dirFirst.insert(dirFirst.end(), one.begin(), one.end());
  oneFirst.insert(oneFirst.end(), one.begin(), one.end());
  oneFirst.insert(oneFirst.end(), dir.begin(), dir.end());
  EXPECT_TRUE(found == dirFirst || found == oneFirst) << ::testing::PrintToString(found);
  // Only the folders that hold results are kept.
  EXPECT_EQ(folders, lockedReadable_ ? 5 : 4);
}

// A whole-tree result's size and times are read once, when first asked
// for, and then kept: a file that changes afterwards keeps showing what was
// read, one that went before it was asked about cannot be described.
TEST_F(OpenDlgSearchTree, ResultIsDescribedOnceWhenFirstAskedFor) {
  OpenDlgContext c{};
  std::snprintf(c.defExt, sizeof c.defExt, "k3d");
  ASSERT_TRUE(OpenDlgNewLists(&c));
  const std::string start = root_.path() + "/one";
  ASSERT_TRUE(OpenDlgSearchTreeAt(&c, start.c_str(), TRUE, nullptr));
  ASSERT_GE(LmGetCount(c.entries), 2);
  // Y.k3d, then z.k3d.
  testsupport::WriteFileBytes(root_.file("one/Y.k3d"), "y");
  OpenDlgFileEntry e;
  ASSERT_TRUE(OpenDlgGetEntry(&c, 0, &e));
  EXPECT_EQ(std::string(e.name), "Y.k3d");
  EXPECT_EQ(e.sizeLow, 1u);
  testsupport::WriteFileBytes(root_.file("one/Y.k3d"), "yyyyy");
  ASSERT_TRUE(OpenDlgGetEntry(&c, 0, &e));
  EXPECT_EQ(e.sizeLow, 1u);
  EXPECT_EQ(e.attributes, kFile);
  ASSERT_EQ(unlink(root_.file("one/z.k3d").c_str()), 0);
  EXPECT_FALSE(OpenDlgGetEntry(&c, 1, &e));
  EXPECT_EQ(std::string(e.name), "z.k3d");
  EXPECT_FALSE(OpenDlgGetEntry(&c, LmGetCount(c.entries), &e));
  OpenDlgFreeLists(&c);
}

TEST_F(OpenDlgSearchTree, StartFolderWithATrailingSlashNamesItsFilesOnce) {
  OpenDlgContext c{};
  std::snprintf(c.defExt, sizeof c.defExt, "k3d");
  ASSERT_TRUE(OpenDlgNewLists(&c));
  const std::string start = root_.path() + "/one/";
  EXPECT_TRUE(OpenDlgSearchTreeAt(&c, start.c_str(), TRUE, nullptr));
  std::vector<std::string> paths;
  for (LONG i = 0; i < LmGetCount(c.entries); ++i) {
    OpenDlgFileEntry e;
    ASSERT_EQ(LmGetItem(c.entries, i, &e, sizeof e), LONG(sizeof e));
    char path[1024] = "";
    ASSERT_TRUE(OpenDlgEntryPath(&c, &e, path, sizeof path));
    paths.push_back(path);
  }
  std::vector<std::string> want = {root_.path() + "/one/Y.k3d", root_.path() + "/one/z.k3d",
                                   root_.path() + "/one/two/deep.k3d"};
  if (lockedReadable_) want.push_back(root_.path() + "/one/two/locked/in.k3d");
  EXPECT_EQ(paths, want);
  OpenDlgFreeLists(&c);
}

}  // namespace
