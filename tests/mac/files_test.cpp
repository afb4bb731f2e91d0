// Tests of the file calls of the compatibility layer.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "mac/files.h"
#include "mac/strings.h"
#include "tests/support/testsupport.h"

using testsupport::ReadFileBytes;
using testsupport::ScratchDir;
using testsupport::WriteFileBytes;

namespace {

// A Str255 of a C text (cut at 255 characters).
struct P {
  explicit P(const std::string& s) {
    size_t n = s.size() < 255 ? s.size() : 255;
    // The length byte comes first and the text follows without a terminating null. A 300-character
    // path is cut to n = 255, which fills the remaining bytes of the Str255 exactly. Bytes after a
    // shorter text stay unset, so readers must go by the length.
    text[0] = (unsigned char)n;
    memcpy(text + 1, s.data(), n);
  }
  Str255 text;
};

// Fills a string with bytes equal to their own index, so the contents of a read tell which offset
// they came from: byte 80 of the data is the value 80.
std::string Numbers(int n) {
  std::string s(n, 0);
  for (int i = 0; i < n; ++i) s[i] = (char)i;
  return s;
}

}  // namespace

TEST(Files, CreatedFilesStartWithCreatorAndType) {
  ScratchDir dir;
  // Creator and type are 32-bit values written with their low byte first, so "ZVLK" reads "KLVZ"
  // on disk and "LISC" reads "CSIL".
  const std::string header("\x4B\x4C\x56\x5A\x43\x53\x49\x4C", 8);  // "KLVZ" "CSIL"
  // A short path and one far beyond the 63 characters of the stored name.
  for (const std::string& name : {std::string("lib.srf"), std::string(150, 'n') + ".srf"}) {
    std::string path = dir.file(name);
    FileSpec location{};
    TbFileSpecSetPath(&location, path.c_str());
    ASSERT_EQ(FSpCreate(&location, FourCC("ZVLK"), FourCC("LISC"), 0), noErr) << path.size();
    EXPECT_EQ(ReadFileBytes(path), header) << path.size();
  }
  // The same through the Str255 form, over an existing file.
  std::string path = dir.file("old.srf");
  // The old content is 16 bytes long. Finding exactly 8 bytes afterwards proves that the create
  // call empties an existing file instead of writing over its start.
  WriteFileBytes(path, "previous content");
  ASSERT_EQ(HCreate(P(path).text, 0, FourCC("ZVLK"), FourCC("LISl")), noErr);
  EXPECT_EQ(ReadFileBytes(path), std::string("\x4B\x4C\x56\x5A" "lSIL", 8));
  // Parent folders are not created: a path into a missing folder is refused.
  EXPECT_EQ(HCreate(P(dir.file("no/such/folder/x")).text, 0, 0, 0), kPlatformFileErr);
}

namespace {
int g_blockCalls = 0;
int32_t g_blockBytes = 0;
// Stands in for the block writer and passes the data on, so the file is still written. The bytes
// are added up before FSWrite runs, because FSWrite may change count.
OSErr CountingWriter(FileRec* file, const void* data, int32_t count) {
  ++g_blockCalls;
  g_blockBytes += count;
  return FSWrite(file, &count, data);
}
}  // namespace

TEST(Files, HeaderGoesThroughTheBlockWriterHook) {
  ScratchDir dir;
  // The hooks are global, so they are put back before the results are checked. The call in between
  // uses EXPECT: a failing ASSERT would return at once and leave CountingWriter installed for
  // later tests.
  TbFileHooks saved = g_tbFileHooks;
  g_tbFileHooks.writeBlock = CountingWriter;
  g_blockCalls = 0;
  g_blockBytes = 0;
  std::string path = dir.file("hooked");
  EXPECT_EQ(HCreate(P(path).text, 0, FourCC("ZVLK"), FourCC("LISC")), noErr);
  g_tbFileHooks = saved;
  // Creator and type go out together as one block of 4 + 4 bytes.
  EXPECT_EQ(g_blockCalls, 1);
  EXPECT_EQ(g_blockBytes, 8);
  EXPECT_EQ(ReadFileBytes(path).size(), 8u);
}

TEST(Files, ReadsNeverReportBytesTheyDidNotRead) {
  ScratchDir dir;
  std::string path = dir.file("data.bin");
  WriteFileBytes(path, Numbers(100));

  ParamBlock pb{};
  // The parameter block keeps a pointer to the name, so the P needs a variable that outlives the
  // calls. A temporary, as passed to HCreate, would be gone after its statement.
  P name(path);
  pb.name = name.text;
  pb.access = kPBAccessRead;
  ASSERT_EQ(PBHOpen(&pb), noErr);
  ASSERT_NE(pb.file, nullptr);
  EXPECT_EQ(pb.file->status.m_size, 100u);
  char buf[128];
  // The filler shows where a read stopped: a '#' at index 20 means that nothing was stored beyond
  // the 20 bytes reported.
  memset(buf, '#', sizeof buf);
  pb.buffer = buf;
  pb.requested = 100;
  // 20 bytes before the end of 100 is offset 80. Of the 100 bytes asked for, 20 exist, so this
  // form reports eofErr, yet it delivers them and leaves the position at 100.
  pb.posMode = kPBFromEnd;
  pb.position = -20;
  EXPECT_EQ(PBRead(&pb), eofErr);
  EXPECT_EQ(pb.actual, 20);
  EXPECT_EQ(pb.position, 100);
  EXPECT_EQ(std::string(buf, 20), Numbers(100).substr(80));
  EXPECT_EQ(buf[20], '#');

  // The file-reference form: 0 with the count cut to what was read.
  ASSERT_EQ(SetFPos(pb.file, kPBFromStart, 80), noErr);
  int32_t count = 100;
  memset(buf, '#', sizeof buf);
  EXPECT_EQ(FSRead(pb.file, &count, buf), noErr);
  EXPECT_EQ(count, 20);
  EXPECT_EQ(buf[20], '#');
  // The mark is now at the end. This form still returns noErr, so a caller has to recognise the
  // end of the file by the zero count.
  count = 10;
  EXPECT_EQ(FSRead(pb.file, &count, buf), noErr);
  EXPECT_EQ(count, 0);

  // A read-only file refuses writes without claiming any.
  pb.buffer = buf;
  // pb.actual still holds 20 from the read, so the 0 expected below shows that a refused write
  // resets it.
  pb.requested = 4;
  pb.posMode = kPBFromStart;
  pb.position = 0;
  EXPECT_EQ(PBWrite(&pb), kPlatformFileErr);
  EXPECT_EQ(pb.actual, 0);
  count = 4;
  EXPECT_EQ(FSWrite(pb.file, &count, buf), kPlatformFileErr);
  EXPECT_EQ(count, 0);
  EXPECT_EQ(PBClose(&pb), noErr);
  EXPECT_EQ(pb.file, nullptr);
  EXPECT_EQ(PBClose(&pb), kPlatformFileErr);  // a block without a file
}

TEST(Files, PositioningAndLength) {
  ScratchDir dir;
  std::string path = dir.file("pos.bin");
  ParamBlock pb{};
  P name(path);
  pb.name = name.text;
  // Unlike HCreate, this leaves the file empty, with no creator and type header.
  ASSERT_EQ(PBHCreate(&pb), noErr);
  EXPECT_EQ(ReadFileBytes(path), "");
  pb.access = kPBAccessReadWrite;
  ASSERT_EQ(PBHOpen(&pb), noErr);
  std::string data = Numbers(50);
  pb.buffer = data.data();
  pb.requested = 50;
  pb.posMode = kPBAtMark;
  ASSERT_EQ(PBWrite(&pb), noErr);
  EXPECT_EQ(pb.actual, 50);
  ASSERT_EQ(PBGetEOF(&pb), noErr);
  EXPECT_EQ(pb.length, 50);

  // The rows depend on their order, as each move starts from the mark left by the one before. From
  // 50, the first goes to 10, kPBAtMark ignores its 40 and stays, +5 gives 15, and one before the
  // end of 50 is 49. The unknown mode 77 moves nothing, and 70 shows that the mark may lie past
  // the end.
  struct Move {
    int16_t mode;
    int32_t position;
    int32_t expect;
  } moves[] = {
      {kPBFromStart, 10, 10}, {kPBAtMark, 40, 10}, {kPBFromMark, 5, 15},
      {kPBFromEnd, -1, 49},   {77, 0, 49},         {kPBFromStart, 70, 70},
  };
  for (const Move& m : moves) {
    pb.posMode = m.mode;
    pb.position = m.position;
    ASSERT_EQ(TbPBSeekAndTell(&pb), noErr) << m.mode;
    EXPECT_EQ(pb.position, m.expect) << m.mode;
  }
  // Positioning before the start fails and leaves the position.
  pb.posMode = kPBFromStart;
  pb.position = -1;
  EXPECT_EQ(PBSetFPos(&pb), kPlatformFileErr);
  EXPECT_EQ(TbFileTell(pb.file), 70);
  // A write past the end extends the file.
  int32_t count = 1;
  // The mark is at 70 in a file of 50 bytes, so one byte written there makes the length 71.
  ASSERT_EQ(FSWrite(pb.file, &count, "Z"), noErr);
  EXPECT_EQ(count, 1);
  int32_t len = 0;
  ASSERT_EQ(GetEOF(pb.file, &len), noErr);
  EXPECT_EQ(len, 71);
  // Replaces the -1 left in pb.position by the refused move with the real mark.
  ASSERT_EQ(TbPBResetCounts(&pb), noErr);
  EXPECT_EQ(pb.position, 71);
  EXPECT_EQ(pb.posMode, 0);
  // The final size of 71 shows that this does not cut the file back to the 50 that PBGetEOF
  // reported earlier.
  EXPECT_EQ(TbPBSetEOF(&pb), noErr);
  EXPECT_EQ(TbPBFlush(&pb), noErr);
  EXPECT_EQ(PBClose(&pb), noErr);
  EXPECT_EQ(ReadFileBytes(path).size(), 71u);

  EXPECT_EQ(PBHDelete(&pb), noErr);
  EXPECT_EQ(PBHDelete(&pb), fnfErr);
  Boolean locked = 1;
  EXPECT_EQ(TbFileGetCatInfo(name.text, &locked), fnfErr);
  // Calls without a record fail with 1.
  EXPECT_EQ(PBSetFPos(&pb), kPlatformFileErr);
  EXPECT_EQ(PBRead(&pb), kPlatformFileErr);
  EXPECT_EQ(SetFPos(nullptr, 0, 0), kPlatformFileErr);
  EXPECT_EQ(TbFileTell(nullptr), -1);
}

TEST(Files, OpenAndCloseKinds) {
  ScratchDir dir;
  std::string path = dir.file("k.bin");
  // A made-up address that is compared but not followed. It shows that a failed HOpen leaves the
  // caller's pointer alone, and that opening for reading and writing does not create the file.
  FileRec* const sentinel = reinterpret_cast<FileRec*>(0x1234);
  FileRec* rec = sentinel;
  EXPECT_EQ(HOpen(P(path).text, 0, &rec, kHOpenReadWrite), kPlatformFileErr);
  EXPECT_EQ(rec, sentinel);

  WriteFileBytes(path, "hello");
  ASSERT_EQ(HOpen(P(path).text, 0, &rec, CFile::modeRead | CFile::typeBinary), noErr);
  EXPECT_EQ(rec->kind, kFileRecOwned);
  int32_t count = 5;
  EXPECT_EQ(FSWrite(rec, &count, "xxxxx"), kPlatformFileErr);  // opened read only
  EXPECT_EQ(FSClose(rec), noErr);

  // A borrowed file stays open and owned by its owner.
  CFile file(path.c_str(), CFile::modeRead);
  ASSERT_EQ(TbFileRecWrap(&file, &rec), noErr);
  EXPECT_EQ(rec->kind, kFileRecBorrowed);
  char buf[8] = {};
  count = 2;
  EXPECT_EQ(FSRead(rec, &count, buf), noErr);
  // Neither close call ends a borrowed file, and PBClose keeps pb.file, where it clears the field
  // for a file it opened itself. The two bytes read through the record moved the shared mark, so
  // the owner reads on with "llo".
  EXPECT_EQ(FSClose(rec), noErr);
  ParamBlock pb{};
  pb.file = rec;
  EXPECT_EQ(PBClose(&pb), noErr);
  EXPECT_EQ(pb.file, rec);
  EXPECT_EQ(file.Read(buf, 3), 3u);
  EXPECT_EQ(std::string(buf, 3), "llo");
  TbFileRecDispose(rec);

  FileSpec where{};
  ASSERT_EQ(HOpen(P(path).text, 0, &rec, kHOpenReadWrite), noErr);
  ASSERT_EQ(TbFileGetLocation(rec, &where), noErr);
  EXPECT_STREQ(TbFileSpecPath(&where), path.c_str());
  EXPECT_EQ(FSClose(rec), noErr);
  FInfo info;
  // Filled with 0xAA so that the zeros below must have been written by GetFInfo.
  memset(&info, 0xAA, sizeof info);
  EXPECT_EQ(GetFInfo(P(path).text, 0, &info), noErr);
  EXPECT_EQ(info.fdType, 0u);
  EXPECT_EQ(info.fdCreator, 0u);
}

TEST(Files, RecordsOverAnArchive) {
  ScratchDir dir;
  std::string path = dir.file("ar.bin");
  {
    // The inner scope destroys archive and file before the contents are read back and the path is
    // opened again.
    CFile file(path.c_str(), CFile::modeCreate | CFile::modeReadWrite);
    CArchive ar(&file, CArchive::store);
    ar << (DWORD)7;
    FileRec* rec = nullptr;
    ASSERT_EQ(TbFileRecWrapArchive(&ar, &rec), noErr);
    int32_t count = 3;
    // The four bytes of the DWORD may still be in the archive's buffer. They must reach the file
    // before "abc", or the order on disk would be wrong; 4 + 3 gives the position 7.
    EXPECT_EQ(FSWrite(rec, &count, "abc"), noErr);
    EXPECT_EQ(count, 3);
    EXPECT_EQ(TbFileTell(rec), 7);  // the archive is flushed first
    int32_t len = 0;
    EXPECT_EQ(GetEOF(rec, &len), noErr);
    EXPECT_EQ(len, 7);
    EXPECT_EQ(FSClose(rec), noErr);  // left alone
    TbFileRecDispose(rec);
    ar.Close();
  }
  // The literal is split because a, b and c are hex digits and would otherwise be taken into the
  // last \x escape.
  EXPECT_EQ(ReadFileBytes(path), std::string("\x07\x00\x00\x00" "abc", 7));

  CFile file(path.c_str(), CFile::modeRead);
  CArchive ar(&file, CArchive::load);
  DWORD v = 0;
  // A loading archive reads ahead, so the mark of the file itself can be beyond these four bytes.
  // The record has to continue where the archive's reader stands, or "abc" would be missed.
  ar >> v;
  FileRec* rec = nullptr;
  ASSERT_EQ(TbFileRecWrapArchive(&ar, &rec), noErr);
  char buf[4] = {};
  int32_t count = 4;
  EXPECT_EQ(FSRead(rec, &count, buf), noErr);
  EXPECT_EQ(count, 3);
  EXPECT_EQ(std::string(buf, 3), "abc");
  TbFileRecDispose(rec);
}

TEST(FileSpecs, LongPathsStayBesideTheName) {
  std::string path = "/some/folder/" + std::string(200, 'p') + ".scn";
  FileSpec location{};
  TbFileSpecSetPath(&location, path.c_str());
  // The path has 13 + 200 + 4 = 217 characters, while the name field takes a length byte and 63
  // characters.
  EXPECT_EQ(location.name[0], 63);
  EXPECT_EQ(std::string((char*)location.name + 1, 63), path.substr(0, 63));
  EXPECT_STREQ(TbFileSpecPath(&location), path.c_str());
  // A copy of the record keeps its path.
  FileSpec copy = location;
  EXPECT_STREQ(TbFileSpecPath(&copy), path.c_str());
  // A name written over the field wins over the kept path.
  TbPStrCopyCap(P("/other.scn").text, location.name, 63);
  EXPECT_STREQ(TbFileSpecPath(&location), "/other.scn");
  // A record without a kept path is its name.
  FileSpec bare{};
  TbPStrCopyCap(P("rel/name").text, bare.name, 63);
  EXPECT_STREQ(TbFileSpecPath(&bare), "rel/name");
  TbFileSpecSetPath(&bare, nullptr);
  EXPECT_STREQ(TbFileSpecPath(&bare), "");
}

TEST(FileSpecs, StoredForm) {
  FileSpec location{};
  location.volume = -2;
  location.folderId = 0x01020304;
  // The "z" is character 101, so it must not show up in the stored name.
  TbFileSpecSetPath(&location, (std::string(100, 'a') + "z").c_str());
  uint8_t out[kFileSpecStoredSize];
  memset(out, 0xEE, sizeof out);
  TbFileSpecWrite(&location, out);
  // Volume -2 and the folder id take four bytes apiece, low byte first, followed by the length
  // byte of the name.
  const uint8_t head[9] = {0xFE, 0xFF, 0xFF, 0xFF, 0x04, 0x03, 0x02, 0x01, 63};
  EXPECT_EQ(memcmp(out, head, 9), 0);
  EXPECT_EQ(std::string((char*)out + 9, 63), std::string(63, 'a'));

  FileSpec back{};
  TbFileSpecRead(&back, out);
  EXPECT_EQ(back.volume, -2);
  EXPECT_EQ(back.folderId, 0x01020304);
  EXPECT_EQ(memcmp(back.name, location.name, 64), 0);
  // The stored form carries the cut name alone, so a path longer than 63 characters does not
  // survive a write and a read.
  EXPECT_EQ(back.fullPath, nullptr);

  // A short name is zero-padded; a pointer in the volume is stored as 1.
  FileRec* rec = reinterpret_cast<FileRec*>(&back);
  location.volume = reinterpret_cast<intptr_t>(rec);
  TbFileSpecSetPath(&location, "ab");
  // out still holds the letters of the first write, so the zeros from index 11 on prove that the
  // padding is really written. Index 8 is the length, 9 and 10 are "ab".
  TbFileSpecWrite(&location, out);
  EXPECT_EQ(out[0], 1);
  EXPECT_EQ(out[1] | out[2] | out[3], 0);
  EXPECT_EQ(out[8], 2);
  for (int i = 11; i < kFileSpecStoredSize; ++i) EXPECT_EQ(out[i], 0) << i;

  // A stored length beyond 63 is cut.
  out[8] = 200;
  TbFileSpecRead(&back, out);
  EXPECT_EQ(back.name[0], 63);
}
