/*
 * Saves documents to real files in a scratch directory, opens them again and checks what each
 * success or failure leaves behind. A small document subclass holds a number and a list of
 * objects, sends both through one Serialize for either direction, and records the calls that clear
 * it or report an error. The tests compare those records with the modified flag, the file's bytes
 * and the directory listing. A failed save or open reaches a test as a FALSE result plus one
 * recorded report, not as an exception.
 */
#include <gtest/gtest.h>

#include <dirent.h>

#include <set>
#include <string>

#include "platform/mfc/archive.h"
#include "platform/mfc/document.h"
#include "tests/platform/mfc/objfamily.h"
#include "tests/support/testsupport.h"

using testsupport::ReadFileBytes;
using testsupport::ScratchDir;
using testsupport::WriteFileBytes;

namespace {

// A document of a number and leaves it owns.
class TDoc : public CDocument {
 public:
  // The call has to be made here, while the TDoc part still exists: from the base destructor it
  // could no longer reach this override or the leaves.
  ~TDoc() override { DeleteContents(); }
  void Serialize(CArchive& ar) override {
    EXPECT_EQ(ar.m_pDocument, this);
    if (ar.IsStoring()) {
      ar << number;
      // Thrown after the number is written and before the leaves, so the save breaks off halfway.
      if (failStore) AfxThrowArchiveException(CArchiveException::genericException);
    } else {
      ar >> number;
    }
    leaves.Serialize(ar);
  }
  void DeleteContents() override {
    for (INT_PTR i = 0; i < leaves.GetSize(); ++i) delete leaves[i];
    // The array holds bare pointers, so it must be emptied once they are deleted. DeleteContents
    // can run again, at the latest from the destructor, and would otherwise delete the same leaves
    // twice.
    leaves.RemoveAll();
    number = 0;
    ++cleared;
  }
  void ReportSaveLoadException(LPCSTR, CException* e, BOOL bSaving) override {
    ++reports;
    lastSaving = bSaving;
    // Three outcomes stay apart: the initial -2 means no report came, -1 means an exception of
    // another kind, and anything else is the file cause.
    lastFileCause = e->IsKindOf(RUNTIME_CLASS(CFileException)) ? static_cast<CFileException*>(e)->m_cause : -1;
  }

  LONG number = 0;
  CObArray leaves;
  bool failStore = false;
  int cleared = 0, reports = 0, lastFileCause = -2;
  BOOL lastSaving = -1;
};

std::set<std::string> Names(const std::string& dir) {
  std::set<std::string> names;
  if (DIR* d = opendir(dir.c_str())) {
    // Skips just "." and "..". A hidden name such as ".tmp" is kept, so a leftover temporary file
    // would show up in the comparison.
    while (dirent* e = readdir(d))
      if (e->d_name[0] != '.' || (e->d_name[1] && (e->d_name[1] != '.' || e->d_name[2]))) names.insert(e->d_name);
    closedir(d);
  }
  return names;
}

}  // namespace

TEST(CDocument, SaveAndOpenRoundTrip) {
  ScratchDir dir;
  std::string path = dir.file("scene.doc");
  TDoc doc;
  doc.number = 42;
  doc.leaves.Add(new TLeaf(1, "one"));
  doc.leaves.Add(new TLeaf(2, "two"));
  doc.SetModifiedFlag();
  ASSERT_TRUE(doc.OnSaveDocument(path.c_str()));
  EXPECT_FALSE(doc.IsModified());
  EXPECT_EQ(Names(dir.path()), std::set<std::string>{"scene.doc"});

  TDoc back;
  back.leaves.Add(new TLeaf(99, "old"));  // contents that the open replaces
  ASSERT_TRUE(back.OnOpenDocument(path.c_str()));
  EXPECT_EQ(back.reports, 0);
  EXPECT_FALSE(back.IsModified());
  EXPECT_EQ(back.number, 42);
  ASSERT_EQ(back.leaves.GetSize(), 2);
  EXPECT_STREQ(static_cast<TLeaf*>(back.leaves[1])->name, "two");
  // The path is the opener's to set.
  EXPECT_STREQ(back.GetPathName(), "");

  // Saving again replaces the file whole.
  back.number = 7;
  // RemoveAt drops the pointer without freeing the leaf, so the leaf is deleted first.
  delete back.leaves[0];
  back.leaves.RemoveAt(0);
  ASSERT_TRUE(back.OnSaveDocument(path.c_str()));
  TDoc third;
  ASSERT_TRUE(third.OnOpenDocument(path.c_str()));
  EXPECT_EQ(third.number, 7);
  EXPECT_EQ(third.leaves.GetSize(), 1);
}

TEST(CDocument, AFailedSaveKeepsTheOldFile) {
  ScratchDir dir;
  std::string path = dir.file("keep.doc");
  WriteFileBytes(path, "old bytes");
  TDoc doc;
  doc.number = 5;
  doc.failStore = true;
  doc.SetModifiedFlag();
  EXPECT_FALSE(doc.OnSaveDocument(path.c_str()));
  EXPECT_EQ(doc.reports, 1);
  EXPECT_EQ(doc.lastSaving, TRUE);
  EXPECT_TRUE(doc.IsModified());
  EXPECT_EQ(ReadFileBytes(path), "old bytes");
  EXPECT_EQ(Names(dir.path()), std::set<std::string>{"keep.doc"});  // no partial file left

  // A folder that does not exist: reported, nothing made.
  doc.failStore = false;
  // With failStore off, the failure comes from the path itself. A missing folder gives badPath,
  // whereas a missing file in an existing folder gives fileNotFound.
  EXPECT_FALSE(doc.OnSaveDocument(dir.file("absent/keep.doc").c_str()));
  EXPECT_EQ(doc.reports, 2);
  EXPECT_EQ(doc.lastFileCause, CFileException::badPath);
  EXPECT_FALSE(doc.OnSaveDocument(""));
  EXPECT_EQ(doc.reports, 3);
}

TEST(CDocument, AFailedOpenReportsAndEmpties) {
  ScratchDir dir;
  TDoc good;
  good.number = 3;
  good.leaves.Add(new TLeaf(1, "one"));
  std::string path = dir.file("good.doc");
  ASSERT_TRUE(good.OnSaveDocument(path.c_str()));
  std::string bytes = ReadFileBytes(path);

  // The last row passes its length, 17, because the literal contains zero bytes; without it the
  // string would end after the first byte.
  struct Case {
    const char* what;
    std::string file;  // empty: no file at all
    int fileCause;     // -1: not a file exception
    bool read;         // the read began: what it read is gone and the document matches no file
  } cases[] = {
      {"missing", "", CFileException::fileNotFound, false},
      {"cut short", bytes.substr(0, bytes.size() - 2), -1, true},
      {"unknown class", std::string("\x03\x00\x00\x00\x01\x00\x00\x00\x01\x01\x00\x05TNope", 17), -1, true},
  };
  for (const Case& c : cases) {
    std::string name = dir.file("bad.doc");
    if (!c.file.empty()) WriteFileBytes(name, c.file);
    TDoc doc;
    doc.number = 9;
    // The temporary string from dir.file lives until the end of the full expression, so its
    // c_str() stays valid throughout the call.
    EXPECT_FALSE(doc.OnOpenDocument(c.file.empty() ? dir.file("none.doc").c_str() : name.c_str())) << c.what;
    EXPECT_EQ(doc.reports, 1) << c.what;
    EXPECT_EQ(doc.lastSaving, FALSE) << c.what;
    EXPECT_EQ(doc.lastFileCause, c.fileCause) << c.what;
    EXPECT_EQ(doc.leaves.GetSize(), 0) << c.what;
    EXPECT_EQ(doc.IsModified(), BOOL(c.read)) << c.what;
    EXPECT_EQ(TObj::HalfMade(), 0) << c.what;
  }
  // The missing file left the document as it was.
  TDoc kept;
  kept.number = 9;
  EXPECT_FALSE(kept.OnOpenDocument(dir.file("none.doc").c_str()));
  EXPECT_EQ(kept.number, 9);
}

// The title is what follows the last slash or backslash, so "C:\\scenes\\old.k3d" gives "old.k3d"
// and a path ending in a slash gives an empty title.
TEST(CDocument, PathNameAndTitle) {
  struct Case {
    const char* path;
    const char* title;
  } cases[] = {
      {"/home/u/scene.k3d", "scene.k3d"},
      {"C:\\scenes\\old.k3d", "old.k3d"},
      {"plain", "plain"},
      {"folder/", ""},
  };
  for (const Case& c : cases) {
    CDocument doc;
    doc.SetPathName(c.path);
    EXPECT_STREQ(doc.GetPathName(), c.path);
    EXPECT_STREQ(doc.GetTitle(), c.title) << c.path;
  }
  TDoc doc;
  doc.SetPathName("/x/y.doc");
  doc.number = 4;
  doc.SetModifiedFlag();
  // A new document loses its path, its contents and its modified mark together.
  EXPECT_TRUE(doc.OnNewDocument());
  EXPECT_STREQ(doc.GetPathName(), "");
  EXPECT_EQ(doc.number, 0);
  EXPECT_FALSE(doc.IsModified());
}
