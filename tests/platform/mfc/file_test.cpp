/*
 * Exercises files on disk and files held in memory: open modes, seeking, length, status, renaming,
 * removal and the exceptions that failures raise. A helper runs a piece of code and turns what it
 * throws into a number, so a failing call can be compared directly with its expected cause. Disk
 * contents are read back through a separate helper once the tested file is closed, so the checks
 * don't rely on the class under test. For memory files the tests also follow who owns the block
 * and when it is replaced.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <ctime>
#include <string>

#include "platform/mfc/file.h"
#include "platform/mfc/memfile.h"
#include "tests/support/testsupport.h"

using testsupport::ReadFileBytes;
using testsupport::ScratchDir;
using testsupport::WriteFileBytes;

namespace {

// Runs f and answers the cause of the CFileException it throws (-1 when it
// throws nothing, -2 for another exception).
template <class F>
int FileCause(F f) {
  // The CFileException handler has to stand first: it derives from CException, and the first
  // handler that matches is taken.
  try {
    f();
  } catch (CFileException* e) {
    // Copied out before Delete, which may free the exception.
    int cause = e->m_cause;
    e->Delete();
    return cause;
  } catch (CException* e) {
    e->Delete();
    return -2;
  }
  return -1;
}

}  // namespace

TEST(CFile, OpenFailureFillsTheRecord) {
  ScratchDir dir;
  std::string path = dir.file("missing.bin");
  CFile f;
  CFileException e;
  // With a record to fill, a failed Open returns FALSE and does not throw. The constructor below
  // has no result to return, so it throws instead.
  EXPECT_FALSE(f.Open(path.c_str(), CFile::modeRead | CFile::typeBinary, &e));
  EXPECT_EQ(e.m_cause, CFileException::fileNotFound);
  EXPECT_EQ(e.m_lOsError, (LONG)ERROR_FILE_NOT_FOUND);
  EXPECT_STREQ(e.m_strFileName, path.c_str());
  EXPECT_EQ(f.m_hFile, CFile::hFileNull);
  EXPECT_FALSE(f.Open(path.c_str(), CFile::modeRead));  // no record to fill

  // The opening constructor throws a heap exception caught as CException*.
  bool caught = false;
  try {
    CFile g(path.c_str(), CFile::modeRead);
  } catch (CException* ex) {
    caught = true;
    EXPECT_TRUE(ex->IsKindOf(RUNTIME_CLASS(CFileException)));
    EXPECT_FALSE(ex->IsKindOf(RUNTIME_CLASS(CArchiveException)));
    EXPECT_EQ(static_cast<CFileException*>(ex)->m_cause, CFileException::fileNotFound);
    ex->Delete();
  }
  EXPECT_TRUE(caught);
}

TEST(CFile, CreateModes) {
  ScratchDir dir;
  std::string path = dir.file("c.bin");
  WriteFileBytes(path, "old content");
  {
    CFile f;
    // modeNoTruncate makes modeCreate keep an existing file, so the 11 old bytes are still there
    // and the write appends a twelfth. The second block leaves the flag out and finds the length
    // cut to 0.
    ASSERT_TRUE(f.Open(path.c_str(), CFile::modeCreate | CFile::modeNoTruncate | CFile::modeReadWrite));
    EXPECT_EQ(f.GetLength(), 11u);
    f.SeekToEnd();
    f.Write("!", 1);
  }  // closed by the destructor
  EXPECT_EQ(ReadFileBytes(path), "old content!");
  {
    CFile f(path.c_str(), CFile::modeCreate | CFile::modeWrite | CFile::shareDenyNone);
    EXPECT_EQ(f.GetLength(), 0u);
    f.Close();
    EXPECT_EQ(f.m_hFile, CFile::hFileNull);
    f.Close();  // closing twice does nothing
  }
  EXPECT_EQ(ReadFileBytes(path), "");
}

TEST(CFile, ReadWriteSeekAndLength) {
  ScratchDir dir;
  std::string path = dir.file("rw.bin");
  CFile f(path.c_str(), CFile::modeCreate | CFile::modeReadWrite | CFile::typeBinary);
  f.Write("0123456789", 10);
  EXPECT_EQ(f.GetPosition(), 10u);
  // Seek returns the new position counted from the start: 2, then 2 + 3 = 5, then 10 - 1 = 9. From
  // 9 a read of 8 bytes gets the one byte left, and the next gets 0 without an exception.
  EXPECT_EQ(f.Seek(2, CFile::begin), 2);
  EXPECT_EQ(f.Seek(3, CFile::current), 5);
  EXPECT_EQ(f.Seek(-1, CFile::end), 9);
  char buf[8] = {};
  EXPECT_EQ(f.Read(buf, 8), 1u);
  EXPECT_EQ(buf[0], '9');
  EXPECT_EQ(f.Read(buf, 8), 0u);
  f.SeekToBegin();
  EXPECT_EQ(f.Read(buf, 4), 4u);
  EXPECT_EQ(std::string(buf, 4), "0123");

  // SetLength keeps the position.
  f.SetLength(6);
  EXPECT_EQ(f.GetLength(), 6u);
  EXPECT_EQ(f.GetPosition(), 4u);
  // Growing from 6 to 8 adds two zero bytes, which the comparison after Close expects.
  f.SetLength(8);
  EXPECT_EQ(f.SeekToEnd(), 8u);

  // From 8 this would land at -92. The seek is refused and the position stays at 8.
  EXPECT_EQ(FileCause([&] { f.Seek(-100, CFile::current); }), CFileException::badSeek);
  EXPECT_EQ(f.GetPosition(), 8u);
  f.Close();
  EXPECT_EQ(ReadFileBytes(path), std::string("012345\0\0", 8));

  CFile r(path.c_str(), CFile::modeRead);
  // Accepts an exception of either kind; -1 would mean the write went through.
  EXPECT_NE(FileCause([&] { r.Write("x", 1); }), -1);
}

TEST(CFile, StatusRenameRemove) {
  ScratchDir dir;
  std::string a = dir.file("a.txt"), b = dir.file("b.txt");
  WriteFileBytes(a, "12345");
  CFileStatus st;
  ASSERT_TRUE(CFile::GetStatus(a.c_str(), st));
  EXPECT_EQ(st.m_size, 5u);
  EXPECT_STREQ(st.m_szFullName, a.c_str());
  int64_t now = (int64_t)time(nullptr);
  // A day's tolerance is enough to show that the time is a current one in seconds, without
  // depending on exact clocks.
  EXPECT_LT(std::llabs(st.m_mtime - now), 24 * 3600);
  EXPECT_EQ(st.m_attribute & CFile::directory, 0);
  ASSERT_TRUE(CFile::GetStatus(dir.path().c_str(), st));
  EXPECT_NE(st.m_attribute & CFile::directory, 0);
  EXPECT_FALSE(CFile::GetStatus(b.c_str(), st));

  {
    CFile f(a.c_str(), CFile::modeRead);
    ASSERT_TRUE(f.GetStatus(st));
    EXPECT_EQ(st.m_size, 5u);
    EXPECT_STREQ(f.GetFileName(), "a.txt");
    EXPECT_STREQ(f.GetFileTitle(), "a");
    EXPECT_STREQ(f.GetFilePath(), a.c_str());
  }

  CFile::Rename(a.c_str(), b.c_str());
  EXPECT_EQ(ReadFileBytes(b), "12345");
  WriteFileBytes(a, "new");
  // Renaming does not replace an existing target. Both files survive the refusal, which is why the
  // first Remove below succeeds and the second finds nothing.
  EXPECT_EQ(FileCause([&] { CFile::Rename(a.c_str(), b.c_str()); }), CFileException::accessDenied);
  CFile::Remove(a.c_str());
  EXPECT_EQ(FileCause([&] { CFile::Remove(a.c_str()); }), CFileException::fileNotFound);
}

TEST(CFileException, Causes) {
  struct Case {
    LONG os;
    int cause;
  } cases[] = {
      {ERROR_FILE_NOT_FOUND, CFileException::fileNotFound},
      {ERROR_PATH_NOT_FOUND, CFileException::badPath},
      {ERROR_ACCESS_DENIED, CFileException::accessDenied},
      {ERROR_NEGATIVE_SEEK, CFileException::badSeek},
      {ERROR_DISK_FULL, CFileException::diskFull},
      {ERROR_SHARING_VIOLATION, CFileException::sharingViolation},
      {ERROR_HANDLE_EOF, CFileException::endOfFile},
      {12345, CFileException::genericException},
  };
  // The mapping is checked directly and through ThrowOsError, which must agree. A code with no
  // entry, 12345, falls back to genericException, and code 0 means no error, so nothing is thrown.
  for (const Case& c : cases) {
    EXPECT_EQ(CFileException::OsErrorToException(c.os), c.cause) << c.os;
    EXPECT_EQ(FileCause([&] { CFileException::ThrowOsError(c.os, "n"); }), c.cause) << c.os;
  }
  EXPECT_EQ(FileCause([] { CFileException::ThrowOsError(0); }), -1);
}

namespace {
// Shows the block size of a memory file.
class InspectMemFile : public CMemFile {
 public:
  using CMemFile::CMemFile;
  // Reads a protected member of the base: the bytes allocated, as opposed to the bytes in use that
  // GetLength gives.
  DWORD BufferSize() const { return m_nBufferSize; }
};
}  // namespace

TEST(CMemFile, GrowsInWholeSteps) {
  // The block grows in multiples of 1024: 3000 bytes need three steps, 3072, and position 5000
  // needs five, 5120.
  InspectMemFile m(1024);
  std::string data(3000, 'a');
  // A repeating alphabet instead of one letter, so that bytes read from a wrong offset are likely
  // to differ.
  for (size_t i = 0; i < data.size(); ++i) data[i] = (char)('a' + i % 26);
  m.Write(data.data(), (UINT)data.size());
  EXPECT_EQ(m.GetLength(), 3000u);
  EXPECT_EQ(m.BufferSize(), 3072u);
  // A seek past the end grows the block but not the file; a write there
  // fills the gap with zeros.
  EXPECT_EQ(m.Seek(5000, CFile::begin), 5000);
  EXPECT_EQ(m.GetLength(), 3000u);
  EXPECT_EQ(m.BufferSize(), 5120u);
  m.Write("Z", 1);
  EXPECT_EQ(m.GetLength(), 5001u);
  m.Seek(2990, CFile::begin);
  char buf[20];
  // Ten bytes remain of the data from 2990 to 3000; the other ten come from the zero-filled gap.
  EXPECT_EQ(m.Read(buf, 20), 20u);
  EXPECT_EQ(std::string(buf, 10), data.substr(2990));
  EXPECT_EQ(std::string(buf + 10, 10), std::string(10, '\0'));
  m.Seek(-1, CFile::end);
  EXPECT_EQ(m.Read(buf, 20), 1u);
  EXPECT_EQ(buf[0], 'Z');
  EXPECT_EQ(m.Read(buf, 20), 0u);
  EXPECT_EQ(FileCause([&] { m.Seek(-1, CFile::begin); }), CFileException::badSeek);

  // The position was 5001, beyond the new end, so it is pulled back to 10.
  m.SetLength(10);
  EXPECT_EQ(m.GetPosition(), 10u);
  // Detach hands the block to the caller, who must release it with free, and leaves the file
  // empty.
  BYTE* p = m.Detach();
  ASSERT_NE(p, nullptr);
  EXPECT_EQ(std::string((char*)p, 10), data.substr(0, 10));
  free(p);
  EXPECT_EQ(m.GetLength(), 0u);
}

TEST(CMemFile, AttachedBlocks) {
  BYTE fixed[6] = {'a', 'b', 'c', 'd', 'e', 'f'};
  // With no growth step given, the file works directly in the caller's array, so the write at
  // offset 4 changes fixed[4] and fixed[5].
  CMemFile m(fixed, sizeof fixed);
  EXPECT_EQ(m.GetLength(), 6u);  // the block is the file
  char buf[8];
  EXPECT_EQ(m.Read(buf, 8), 6u);
  m.Seek(4, CFile::begin);
  m.Write("XY", 2);
  EXPECT_EQ(fixed[5], 'Y');
  // A block that may not grow refuses writes past its end.
  bool memoryError = false;
  try {
    m.Write("Q", 1);
  } catch (CMemoryException* e) {
    memoryError = true;
    e->Delete();  // the shared object is left alone
  }
  EXPECT_TRUE(memoryError);
  EXPECT_EQ(m.GetLength(), 6u);

  // A growable attached block starts as an empty file and is reallocated.
  CMemFile g;
  // The block comes from malloc because the file may reallocate it. Ten bytes don't fit in four,
  // so the original pointer may be stale after the write, and the one Detach returns is the one to
  // free.
  g.Attach(static_cast<BYTE*>(malloc(4)), 4, 16);
  EXPECT_EQ(g.GetLength(), 0u);
  g.Write("0123456789", 10);
  EXPECT_EQ(g.GetLength(), 10u);
  BYTE* p = g.Detach();
  EXPECT_EQ(std::string((char*)p, 10), "0123456789");
  free(p);
}
