/*
 * Stores values through CArchive into a CMemFile or CFile and loads them back, checking the exact
 * bytes, string length prefixes, buffering and exception causes. Each storing archive whose output
 * is examined is closed or destroyed first, since bytes may still sit in its buffer. A loading
 * archive starts at the file's current position, so the helpers rewind the memory file before one
 * is built on it.
 */
#include <gtest/gtest.h>

#include <string>

#include "platform/mfc/archive.h"
#include "platform/mfc/memfile.h"
#include "tests/support/testsupport.h"

using testsupport::ReadFileBytes;
using testsupport::ScratchDir;
using testsupport::WriteFileBytes;

namespace {

std::string Contents(CMemFile& m) {
  DWORD n = m.GetLength();
  std::string s(n, 0);
  // Storing leaves the position at the end, so reading needs this rewind; the second one lets a
  // loading archive start at byte 0.
  m.SeekToBegin();
  m.Read(s.data(), n);
  m.SeekToBegin();
  return s;
}

// A memory file holding the given bytes.
void Fill(CMemFile& m, const std::string& bytes) {
  m.Write(bytes.data(), (UINT)bytes.size());
  m.SeekToBegin();
}

// The archive cause of what f throws; -1 for nothing, -2 for another kind.
template <class F>
int ArchiveCause(F f) {
  // The CArchiveException handler must come first: it is a CException too, and the general handler
  // would turn its cause into -2.
  try {
    f();
  } catch (CArchiveException* e) {
    // Copy the cause before Delete, which may free the exception.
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

TEST(CArchive, ValuesAreLittleEndianFieldByField) {
  CMemFile m;
  {
    CArchive ar(&m, CArchive::store);
    EXPECT_TRUE(ar.IsStoring());
    ar << (BYTE)0x01 << (WORD)0x0203 << (LONG)-2 << (DWORD)0x04050607u << (short)-3 << 'x' << 1.5f
       << -2.25 << 7 << CString("ab");
    ar.Close();
  }
  // Pieces containing zero bytes are given explicit lengths, because a plain literal would stop at
  // the first zero. The split in "\x02" "ab" keeps a and b from being read as further hex digits.
  const std::string want = std::string("\x01", 1) + "\x03\x02" + "\xFE\xFF\xFF\xFF" + "\x07\x06\x05\x04" +
                           "\xFD\xFF" + "x" + std::string("\x00\x00\xC0\x3F", 4) +
                           std::string("\x00\x00\x00\x00\x00\x00\x02\xC0", 8) + std::string("\x07\x00\x00\x00", 4) +
                           "\x02" "ab";
  EXPECT_EQ(Contents(m), want);

  CArchive in(&m, CArchive::load);
  EXPECT_TRUE(in.IsLoading());
  EXPECT_EQ(in.GetFile(), &m);
  BYTE b;
  WORD w;
  LONG l;
  DWORD d;
  short s;
  char c;
  float f;
  double g;
  int i;
  CString text;
  in >> b >> w >> l >> d >> s >> c >> f >> g >> i >> text;
  EXPECT_EQ(b, 1);
  EXPECT_EQ(w, 0x0203);
  EXPECT_EQ(l, -2);
  EXPECT_EQ(d, 0x04050607u);
  EXPECT_EQ(s, -3);
  EXPECT_EQ(c, 'x');
  EXPECT_EQ(f, 1.5f);
  EXPECT_EQ(g, -2.25);
  EXPECT_EQ(i, 7);
  EXPECT_STREQ(text, "ab");
  EXPECT_EQ(ArchiveCause([&] { in >> b; }), CArchiveException::endOfFile);
}

TEST(CArchive, StringLengthPrefixes) {
  // A length up to 254 takes one byte; from 255 an FF comes before a two-byte length; from 0xFFFE,
  // FF FF FF comes before a four-byte one. For example, 70000 is 0x11170, stored as 70 11 01 00
  // after the three FF bytes.
  struct Case {
    int length;
    std::string prefix;
  } cases[] = {
      {0, std::string("\x00", 1)},
      {254, "\xFE"},
      {255, std::string("\xFF\xFF\x00", 3)},
      {0xFFFD, "\xFF\xFD\xFF"},
      {0xFFFE, std::string("\xFF\xFF\xFF\xFE\xFF\x00\x00", 7)},
      {70000, std::string("\xFF\xFF\xFF\x70\x11\x01\x00", 7)},
  };
  for (const Case& c : cases) {
    CString s('q', c.length);
    CMemFile m;
    {
      CArchive ar(&m, CArchive::store, 128);
      ar << s;
    }  // the destructor flushes
    std::string bytes = Contents(m);
    // No terminator is stored: 254 characters give 1 + 254 = 255 bytes.
    ASSERT_EQ(bytes.size(), c.prefix.size() + (size_t)c.length) << c.length;
    EXPECT_EQ(bytes.substr(0, c.prefix.size()), c.prefix) << c.length;
    CArchive in(&m, CArchive::load, 128);
    CString back;
    in >> back;
    EXPECT_TRUE(back == s) << c.length;
  }
}

TEST(CArchive, TruncatedAndHostileInput) {
  // The string cases promise more than the file holds: five characters with three present,
  // 0x7FFFFFFF with none, and a two-byte length cut after its first byte.
  struct Case {
    const char* name;
    std::string bytes;
  } cases[] = {
      {"short LONG", "\x01\x02"},
      {"string longer than the file", "\x05" "abc"},
      {"huge string length", std::string("\xFF\xFF\xFF\xFF\xFF\xFF\x7F", 7)},
      {"cut length prefix", "\xFF\x01"},
  };
  for (const Case& c : cases) {
    CMemFile m;
    Fill(m, c.bytes);
    CArchive in(&m, CArchive::load);
    int cause = ArchiveCause([&] {
      // The cut prefix is also two bytes long, so the first byte decides which case loads a LONG.
      if (c.bytes.size() == 2 && c.bytes[0] == '\x01') {
        LONG l;
        in >> l;
      } else {
        CString s;
        in >> s;
      }
    });
    EXPECT_EQ(cause, CArchiveException::endOfFile) << c.name;
  }
}

TEST(CArchive, BlocksAroundASmallBuffer) {
  ScratchDir dir;
  std::string path = dir.file("blocks.bin");
  std::string big(1000, 0);
  // The pattern repeats only every 256 bytes, so a 128-byte buffer skipped or delivered twice
  // shows up.
  for (size_t i = 0; i < big.size(); ++i) big[i] = (char)(i * 7);
  {
    CFile f(path.c_str(), CFile::modeCreate | CFile::modeWrite);
    CArchive ar(&f, CArchive::store, 128);
    ar << (DWORD)1;
    // With the DWORD before it this makes 104 bytes, which still fit the 128-byte buffer; the
    // later 1000-byte block cannot.
    ar.Write(big.data(), 100);
    ar << (WORD)2;
    ar.Write(big.data(), 1000);
    ar << (BYTE)3;
    ar.Close();
  }
  // Raw blocks carry no length prefix, so the size is the plain sum, 1107.
  EXPECT_EQ(ReadFileBytes(path).size(), 4u + 100 + 2 + 1000 + 1);

  CFile f(path.c_str(), CFile::modeRead);
  CArchive in(&f, CArchive::load, 128);
  DWORD d;
  WORD w;
  BYTE b;
  std::string got(1000, 0);
  in >> d;
  EXPECT_EQ(in.Read(got.data(), 100), 100u);
  EXPECT_EQ(got.substr(0, 100), big.substr(0, 100));
  in >> w;
  EXPECT_EQ(in.Read(got.data(), 1000), 1000u);
  EXPECT_EQ(got, big);
  in >> b;
  EXPECT_EQ(d, 1u);
  EXPECT_EQ(w, 2);
  EXPECT_EQ(b, 3);
  EXPECT_EQ(in.Read(got.data(), 10), 0u);  // Read reports the end, it does not throw
}

TEST(CArchive, LoadingFlushPutsTheFileBack) {
  CMemFile m;
  Fill(m, "abcdefgh");
  CArchive in(&m, CArchive::load);
  char c;
  in >> c >> c >> c;
  EXPECT_EQ(c, 'c');
  EXPECT_EQ(m.GetPosition(), 8u);  // the archive read ahead
  // Five of the eight bytes read ahead are unread, so the file moves back from 8 to 3, and the
  // next load continues with 'd'.
  in.Flush();
  EXPECT_EQ(m.GetPosition(), 3u);
  in >> c;
  EXPECT_EQ(c, 'd');
}

TEST(CArchive, Lines) {
  CMemFile m;
  {
    CArchive ar(&m, CArchive::store);
    // WriteString adds neither a length prefix nor a terminator, unlike << with a CString.
    ar.WriteString("one\r\ntwo\n");
    ar.WriteString("three");
  }
  EXPECT_EQ(Contents(m), "one\r\ntwo\nthree");
  {
    CArchive in(&m, CArchive::load);
    CString line;
    // Both line endings are stripped, and a last line without one still counts as a line.
    const char* want[] = {"one", "two", "three"};
    for (const char* w : want) {
      ASSERT_TRUE(in.ReadString(line));
      EXPECT_STREQ(line, w);
    }
    EXPECT_FALSE(in.ReadString(line));
  }
  m.SeekToBegin();
  CArchive in(&m, CArchive::load);
  char buf[3];
  EXPECT_STREQ(in.ReadString(buf, sizeof buf), "on");  // at most nMax - 1 characters
  // The rest of the line fits, so its ending is consumed but not returned; the next call starts at
  // "two".
  EXPECT_STREQ(in.ReadString(buf, sizeof buf), "e");
  EXPECT_STREQ(in.ReadString(buf, sizeof buf), "tw");
}

TEST(CArchive, DirectionIsEnforced) {
  CMemFile m;
  CArchive in(&m, CArchive::load);
  // The cause names what the archive allows, not what was tried: storing into a loading archive
  // gives readOnly.
  EXPECT_EQ(ArchiveCause([&] { in << (BYTE)1; }), CArchiveException::readOnly);
  CArchive out(&m, CArchive::store);
  EXPECT_EQ(ArchiveCause([&] {
              BYTE b;
              out >> b;
            }),
            CArchiveException::writeOnly);
  EXPECT_EQ(ArchiveCause([&] { in.WriteString("x"); }), CArchiveException::readOnly);
}
