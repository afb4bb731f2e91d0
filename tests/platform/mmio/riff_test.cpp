// RIFF chunks through mmioCreateChunk, mmioDescend and mmioAscend.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/mmio/mmio.h"
#include "tests/support/testsupport.h"

using testsupport::ReadFileBytes;
using testsupport::ScratchDir;
using testsupport::WriteFileBytes;

namespace {

// Shifting puts the low byte first whatever the host's byte order: 26 becomes 1A 00 00 00.
std::string LE32(uint32_t v) {
  std::string s(4, 0);
  for (int i = 0; i < 4; ++i) s[i] = (char)(v >> (8 * i));
  return s;
}

// The size field leaves out the pad byte. "abc" is stored with size 3 but takes 8 + 3 + 1 = 12
// bytes. The id must have at least four characters, since exactly four are read.
std::string Chunk(const char* id, const std::string& data) {
  std::string s = std::string(id, 4) + LE32((uint32_t)data.size()) + data;
  if (data.size() & 1) s += '\0';
  return s;
}

// The size counts the four-byte type as well as the body. No pad is added, which suits bodies
// built from already padded chunks.
std::string Group(const char* id, const char* type, const std::string& body) {
  return std::string(id, 4) + LE32((uint32_t)body.size() + 4) + std::string(type, 4) + body;
}

// RIFF 'TEST' { 'fmt ' 3 bytes, LIST 'INFO' { 'INAM' 5 bytes, 'ICMT' 2 bytes }, 'data' 4 bytes }
std::string ExpectedTree() {
  // The sizes used in the tests follow from this. 'fmt ' takes 12 bytes, the LIST 8 + 4 + 14 + 10
  // = 36 and 'data' 12. With the 12 bytes of RIFF header and type that makes 72.
  return Group("RIFF", "TEST",
               Chunk("fmt ", "abc") +
                   Group("LIST", "INFO", Chunk("INAM", "hello") + Chunk("ICMT", "hi")) +
                   Chunk("data", "DATA"));
}

// The size is left at 0 when the header is written; ascending measures what was written and puts
// it right. The first failing step decides the answer.
MMRESULT WriteChunk(HMMIO h, const char* id, const std::string& data) {
  MMCKINFO ck{};
  ck.ckid = mmioStringToFOURCCA(id, 0);
  if (MMRESULT r = mmioCreateChunk(h, &ck, 0)) return r;
  if (mmioWrite(h, data.data(), (LONG)data.size()) != (LONG)data.size()) return MMIOERR_CANNOTWRITE;
  return mmioAscend(h, &ck, 0);
}

void WriteTree(HMMIO h) {
  MMCKINFO riff{}, list{};
  riff.fccType = mmioFOURCC('T', 'E', 'S', 'T');
  ASSERT_EQ(mmioCreateChunk(h, &riff, MMIO_CREATERIFF), 0u);
  // The data offset of a RIFF or LIST points at its type, right after the 8-byte header, and not
  // at the first child.
  EXPECT_EQ(riff.dwDataOffset, 8u);
  ASSERT_EQ(WriteChunk(h, "fmt ", "abc"), 0u);
  list.fccType = mmioFOURCC('I', 'N', 'F', 'O');
  ASSERT_EQ(mmioCreateChunk(h, &list, MMIO_CREATELIST), 0u);
  ASSERT_EQ(WriteChunk(h, "INAM", "hello"), 0u);
  ASSERT_EQ(WriteChunk(h, "ICMT", "hi"), 0u);
  // The LIST is closed before the next sibling is written, because its size is taken from the
  // position at this moment.
  ASSERT_EQ(mmioAscend(h, &list, 0), 0u);
  EXPECT_EQ(list.cksize, 4u + 14 + 10);
  ASSERT_EQ(WriteChunk(h, "data", "DATA"), 0u);
  ASSERT_EQ(mmioAscend(h, &riff, 0), 0u);
  // The size leaves out its own header: 72 - 8 = 64.
  EXPECT_EQ(riff.cksize, ExpectedTree().size() - 8);
}

// Walks the expected tree and checks offsets, sizes and payloads.
void ReadTree(HMMIO h) {
  MMCKINFO riff{}, ck{}, list{}, sub{};
  riff.fccType = mmioFOURCC('T', 'E', 'S', 'T');
  ASSERT_EQ(mmioDescend(h, &riff, nullptr, MMIO_FINDRIFF), 0u);
  EXPECT_EQ(riff.cksize, ExpectedTree().size() - 8);
  // Descending into a form ends after its type, at 8 + 4 = 12, where the first child begins.
  EXPECT_EQ(mmioSeek(h, 0, SEEK_CUR), 12);

  // The search skips the odd 'fmt ' chunk with its pad byte and the LIST.
  ck.ckid = mmioFOURCC('d', 'a', 't', 'a');
  ASSERT_EQ(mmioDescend(h, &ck, &riff, MMIO_FINDCHUNK), 0u);
  char buf[8] = {};
  EXPECT_EQ(mmioRead(h, buf, (LONG)ck.cksize), 4);
  EXPECT_STREQ(buf, "DATA");
  ASSERT_EQ(mmioAscend(h, &ck, 0), 0u);
  // 'data' is the last chunk, so leaving it arrives at the end of the form, 72.
  EXPECT_EQ(mmioSeek(h, 0, SEEK_CUR), (LONG)ExpectedTree().size());

  // A search only goes forward, so finding the LIST needs a return to the first child.
  ASSERT_EQ(mmioSeek(h, 12, SEEK_SET), 12);
  list.fccType = mmioFOURCC('I', 'N', 'F', 'O');
  ASSERT_EQ(mmioDescend(h, &list, &riff, MMIO_FINDLIST), 0u);
  // The LIST starts at 12 + 12 = 24, after the form's start and the padded 'fmt ', and its header
  // takes 8 more.
  EXPECT_EQ(list.dwDataOffset, 12u + 12 + 8);
  sub.ckid = mmioFOURCC('I', 'C', 'M', 'T');
  ASSERT_EQ(mmioDescend(h, &sub, &list, MMIO_FINDCHUNK), 0u);
  EXPECT_EQ(sub.cksize, 2u);
  // Nothing after ICMT inside the LIST: 'data' lies outside it.
  ASSERT_EQ(mmioAscend(h, &sub, 0), 0u);
  sub.ckid = mmioFOURCC('d', 'a', 't', 'a');
  EXPECT_EQ(mmioDescend(h, &sub, &list, MMIO_FINDCHUNK), (MMRESULT)MMIOERR_CHUNKNOTFOUND);
  // Ascending out of the LIST lands on 'data'.
  ASSERT_EQ(mmioAscend(h, &list, 0), 0u);
  // Without a find flag the next chunk is taken whatever its id. It lies at 60, the LIST's data
  // offset of 32 plus its size of 28.
  ASSERT_EQ(mmioDescend(h, &ck, &riff, 0), 0u);
  EXPECT_EQ(ck.ckid, mmioFOURCC('d', 'a', 't', 'a'));
}

}  // namespace

TEST(MmioRiff, NestedTreeInAFile) {
  ScratchDir dir;
  std::string path = dir.file("t.riff");
  // Write access is enough for building the tree: sizes are corrected by seeking back and writing
  // over them.
  HMMIO h = mmioOpenA(path.c_str(), nullptr, MMIO_CREATE | MMIO_WRITE | MMIO_ALLOCBUF);
  ASSERT_NE(h, nullptr);
  WriteTree(h);
  ASSERT_EQ(mmioClose(h, 0), 0u);
  ASSERT_EQ(ReadFileBytes(path), ExpectedTree());

  h = mmioOpenA(path.c_str(), nullptr, MMIO_READ);  // unbuffered this time
  ASSERT_NE(h, nullptr);
  ReadTree(h);
  EXPECT_EQ(mmioClose(h, 0), 0u);
}

TEST(MmioRiff, NestedTreeInAGrowingMemoryFile) {
  MMIOINFO info{};
  info.fccIOProc = FOURCC_MEM;
  info.cchBuffer = 8;
  info.adwInfo[0] = 8;
  HMMIO h = mmioOpenA(nullptr, &info, MMIO_CREATE | MMIO_READWRITE | MMIO_ALLOCBUF);
  ASSERT_NE(h, nullptr);
  WriteTree(h);
  MMIOINFO now{};
  ASSERT_EQ(mmioGetInfo(h, &now, 0), 0u);
  std::string want = ExpectedTree();
  // The buffer grows in steps, so it may be longer than the content, and only the first 72 bytes
  // are compared.
  ASSERT_GE(now.cchBuffer, (LONG)want.size());
  EXPECT_EQ(std::string(now.pchBuffer, want.size()), want);
  // Writing ended behind the tree, but the walk expects to start at the RIFF header.
  ASSERT_EQ(mmioSeek(h, 0, SEEK_SET), 0);
  ReadTree(h);
  EXPECT_EQ(mmioClose(h, 0), 0u);
}

TEST(MmioRiff, ChunksThatClaimTooMuchAreRefused) {
  std::string fine = Chunk("abcd", "xy");
  // Each case breaks one bound. The 200 zeros after the second form leave room in the file for the
  // child's 100 bytes, so only the form's own size can refuse it. In the third the child's data
  // starts at 20, and 20 + 0xFFFFFFF0 wraps to 4 in 32 bits, which would look small enough.
  struct Case {
    const char* name;
    std::string bytes;
    bool inRiff;  // descend into the RIFF first, then into its child
  } cases[] = {
      {"form larger than the file", "RIFF" + LE32(1000) + "TEST" + fine, false},
      {"child larger than its form", Group("RIFF", "TEST", "big " + LE32(100) + "xx") + std::string(200, 0), true},
      {"child size near 4 GB", "RIFF" + LE32(16) + "TEST" + "big " + LE32(0xFFFFFFF0u) + "xxxx", true},
      {"list too small for its type", Group("RIFF", "TEST", "LIST" + LE32(2) + "ab"), true},
      {"truncated header", "RIFF" + LE32(4) + "TEST" + "ab", true},
  };
  ScratchDir dir;
  for (const Case& c : cases) {
    std::string path = dir.file("bad.riff");
    WriteFileBytes(path, c.bytes);
    HMMIO h = mmioOpenA(path.c_str(), nullptr, MMIO_READ | MMIO_ALLOCBUF);
    ASSERT_NE(h, nullptr);
    MMCKINFO riff{}, ck{};
    if (c.inRiff) {
      // The form itself has to be accepted, so that the refusal below belongs to the child.
      ASSERT_EQ(mmioDescend(h, &riff, nullptr, 0), 0u) << c.name;
      EXPECT_EQ(mmioDescend(h, &ck, &riff, 0), (MMRESULT)MMIOERR_CHUNKNOTFOUND) << c.name;
      ck.ckid = mmioFOURCC('z', 'z', 'z', 'z');
      EXPECT_EQ(mmioDescend(h, &ck, &riff, MMIO_FINDCHUNK), (MMRESULT)MMIOERR_CHUNKNOTFOUND) << c.name;
      // A refused descent puts the position back, so the second attempt above started at the same
      // place as the first.
      EXPECT_EQ(mmioSeek(h, 0, SEEK_CUR), 12) << c.name;
    } else {
      EXPECT_EQ(mmioDescend(h, &riff, nullptr, 0), (MMRESULT)MMIOERR_CHUNKNOTFOUND) << c.name;
      EXPECT_EQ(mmioSeek(h, 0, SEEK_CUR), 0) << c.name;
    }
    mmioClose(h, 0);
  }
}

TEST(MmioRiff, OddChunkAtTheEndOfMemoryWithoutPad) {
  std::string bytes = Chunk("odd ", "abc");
  bytes.pop_back();  // no pad byte
  MMIOINFO info{};
  info.fccIOProc = FOURCC_MEM;
  info.pchBuffer = bytes.data();
  info.cchBuffer = (LONG)bytes.size();
  // 8 bytes of header and 3 of data make 11, and without a growth step the file cannot become
  // longer.
  HMMIO h = mmioOpenA(nullptr, &info, MMIO_READ);
  ASSERT_NE(h, nullptr);
  MMCKINFO ck{};
  ASSERT_EQ(mmioDescend(h, &ck, nullptr, 0), 0u);
  EXPECT_EQ(ck.cksize, 3u);
  EXPECT_EQ(mmioAscend(h, &ck, 0), 0u);
  // The padded end would be 12, past the end of the file, so ascending stops at 11 and still
  // succeeds.
  EXPECT_EQ(mmioSeek(h, 0, SEEK_CUR), 11);
  EXPECT_EQ(mmioDescend(h, &ck, nullptr, 0), (MMRESULT)MMIOERR_CHUNKNOTFOUND);
  mmioClose(h, 0);
}

TEST(MmioRiff, AscendFixesAGivenSizeAndPads) {
  ScratchDir dir;
  std::string path = dir.file("p.riff");
  HMMIO h = mmioOpenA(path.c_str(), nullptr, MMIO_CREATE | MMIO_READWRITE | MMIO_ALLOCBUF);
  ASSERT_NE(h, nullptr);
  MMCKINFO ck{};
  ck.ckid = mmioFOURCC('a', 'b', 'c', 'd');
  ck.cksize = 999;  // a guess that ascending corrects
  ASSERT_EQ(mmioCreateChunk(h, &ck, 0), 0u);
  ASSERT_EQ(mmioWrite(h, "12345", 5), 5);
  // The size comes from the position: 13 - 8 = 5. It is odd, so a pad byte follows and the
  // position becomes 14.
  ASSERT_EQ(mmioAscend(h, &ck, 0), 0u);
  EXPECT_EQ(ck.cksize, 5u);
  // The flag marks a header that may still need correcting, and it is cleared once that is done.
  EXPECT_EQ(ck.dwFlags & MMIO_DIRTY, 0u);
  EXPECT_EQ(mmioSeek(h, 0, SEEK_CUR), 14);
  ASSERT_EQ(mmioClose(h, 0), 0u);
  EXPECT_EQ(ReadFileBytes(path), Chunk("abcd", "12345"));
}
