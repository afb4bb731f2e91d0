/*
 * Checks the helpers layered over multimedia file handles: copying between handles, moving ranges
 * inside one, inverting bytes, and working with files by name. Most tests put known bytes into a
 * growing memory file, run one helper, look at the returned value and the file position, and then
 * read the bytes back to compare them with a result worked out on plain strings. The position has
 * to be checked before the contents, since reading back moves it. Where an exact end of file or a
 * path matters, files in a scratch folder are used instead.
 */
#include "suite/runtime/memfile.h"

#include <gtest/gtest.h>

#include <string>

#include "tests/support/testsupport.h"

namespace {

// Since 31 is odd, 256 bytes in a row take 256 different values, so a range shifted by fewer than
// 256 bytes cannot match by chance. The seed adds the same amount to each byte.
std::string Pattern(size_t n, int seed = 7) {
  std::string s(n, '\0');
  for (size_t i = 0; i < n; ++i) s[i] = (char)((i * 31 + seed) & 0xFF);
  return s;
}

// A memory file holding the bytes, positioned at 0.
HMMIO MemoryWith(const std::string& bytes) {
  // With no buffer given, the file allocates its own and grows in steps of 4096 bytes.
  HMMIO h = MmioOpenMemory(MMIO_READWRITE, nullptr, 0, 4096);
  if (h && !bytes.empty()) mmioWrite(h, bytes.data(), (LONG)bytes.size());
  // The write leaves the position at the end, where a following read would miss the data.
  if (h) mmioSeek(h, 0, SEEK_SET);
  return h;
}

// Rewinds first and leaves the position after the bytes read. A failed read returns -1, which
// becomes an empty string and not a huge size.
std::string Contents(HMMIO h, LONG n) {
  std::string s((size_t)n, '\0');
  mmioSeek(h, 0, SEEK_SET);
  LONG got = mmioRead(h, &s[0], n);
  s.resize(got > 0 ? (size_t)got : 0);
  return s;
}

TEST(MemFile, CopiesAcrossPieces) {
  const std::string data = Pattern(20000);
  HMMIO src = MemoryWith(data);
  HMMIO dest = MemoryWith("");
  ASSERT_TRUE(src && dest);
  EXPECT_TRUE(MmioCopyBytes(dest, src, 20000));
  EXPECT_EQ(mmioSeek(dest, 0, SEEK_CUR), 20000);
  EXPECT_EQ(Contents(dest, 20000), data);
  mmioClose(src, 0);
  mmioClose(dest, 0);
}

// The source is a disk file because that ends exactly at 10000 bytes, while a memory file ends
// with its buffer. The second piece finds 10000 - 8192 = 1808 bytes, and none of them reach the
// destination.
TEST(MemFile, ShortSourceFailsAndKeepsWhatWasWritten) {
  testsupport::ScratchDir dir;
  const std::string data = Pattern(10000);
  testsupport::WriteFileBytes(dir.file("src"), data);
  HMMIO src = mmioOpenA(dir.file("src").c_str(), nullptr, MMIO_READ);
  HMMIO dest = MemoryWith("");
  ASSERT_TRUE(src && dest);
  EXPECT_FALSE(MmioCopyBytes(dest, src, 20000));
  // The first piece of 8192 bytes went through before the source ran out.
  EXPECT_EQ(mmioSeek(dest, 0, SEEK_CUR), 8192);
  EXPECT_EQ(Contents(dest, 8192), data.substr(0, 8192));
  mmioClose(src, 0);
  mmioClose(dest, 0);
}

TEST(MemFile, InvertedCopyComplementsEveryByte) {
  // The length 9001 is 4 * 2250 + 1, so inverting cannot finish on whole words. The source's
  // buffer is longer than that, which is why just 9001 bytes are read back and compared.
  std::string data = Pattern(9001);
  data[0] = '\0';
  data[1] = '\xFF';
  HMMIO src = MemoryWith(data);
  HMMIO dest = MemoryWith("");
  ASSERT_TRUE(MmioCopyAllInverted(dest, src));
  std::string out = Contents(dest, 9001);
  ASSERT_EQ(out.size(), data.size());
  EXPECT_EQ((unsigned char)out[0], 0xFF);
  EXPECT_EQ((unsigned char)out[1], 0x00);
  for (size_t i = 0; i < data.size(); ++i) ASSERT_EQ((unsigned char)out[i], (unsigned char)~data[i]) << i;
  mmioClose(src, 0);
  mmioClose(dest, 0);
}

TEST(MemFile, MovesOverlappingRangesBothWays) {
  struct Case {
    LONG dest, src, count;
  };
  // The first two cases overlap by 50 bytes. The last two overlap by 10, at 9000 to 9009, with a
  // count above 8192. A destination above its source needs the tail moved first, one below needs
  // the head first.
  const Case cases[] = {{50, 0, 100}, {0, 50, 100}, {10, 9000, 9000}, {9000, 10, 9000}};
  for (const Case& c : cases) {
    const std::string data = Pattern(20000, c.dest + c.src);
    HMMIO h = MemoryWith(data);
    ASSERT_TRUE(h);
    mmioSeek(h, 123, SEEK_SET);
    EXPECT_EQ(MmioMoveBytes(h, c.dest, c.src, c.count), c.count);
    EXPECT_EQ(mmioSeek(h, 0, SEEK_CUR), 123) << "position put back";
    std::string expected = data;
    // The expected bytes come from the untouched copy, so overlap cannot disturb them.
    expected.replace((size_t)c.dest, (size_t)c.count, data.substr((size_t)c.src, (size_t)c.count));
    EXPECT_EQ(Contents(h, 20000), expected) << c.dest << " <- " << c.src;
    mmioClose(h, 0);
  }
}

TEST(MemFile, InvertedMoveComplementsTheMovedBytes) {
  const std::string data = Pattern(300);
  HMMIO h = MemoryWith(data);
  EXPECT_EQ(MmioMoveBytesInverted(h, 100, 0, 150), 150);
  std::string out = Contents(h, 300);
  // Source bytes 100 to 149 are also destination bytes, so they must be read before they are
  // overwritten.
  for (int i = 0; i < 150; ++i) ASSERT_EQ((unsigned char)out[100 + i], (unsigned char)~data[i]) << i;
  EXPECT_EQ(out.substr(0, 100), data.substr(0, 100));
  mmioClose(h, 0);
}

TEST(MemFile, NamedFiles) {
  testsupport::ScratchDir dir;
  const std::string data = Pattern(12345);
  testsupport::WriteFileBytes(dir.file("a"), data);
  testsupport::WriteFileBytes(dir.file("empty"), "");

  EXPECT_FALSE(MmioFileExists(nullptr));
  EXPECT_FALSE(MmioFileExists(""));
  EXPECT_TRUE(MmioFileExists(dir.file("a").c_str()));
  EXPECT_FALSE(MmioFileExists(dir.file("missing").c_str()));
  EXPECT_FALSE(MmioFileExists(dir.path().c_str())) << "a folder is no file";

  EXPECT_EQ(MmioGetFileSize(dir.file("a").c_str()), 12345);
  EXPECT_EQ(MmioGetFileSize(dir.file("missing").c_str()), -1);

  EXPECT_TRUE(MmioCopyFile(dir.file("b").c_str(), dir.file("a").c_str()));
  EXPECT_EQ(testsupport::ReadFileBytes(dir.file("b")), data);
  EXPECT_TRUE(MmioCopyFileInverted(dir.file("c").c_str(), dir.file("a").c_str()));
  EXPECT_EQ(MmioGetFileSize(dir.file("c").c_str()), 12345);
  EXPECT_FALSE(MmioCopyFile(dir.file("d").c_str(), dir.file("missing").c_str()));
  // A missing source must not leave an empty destination behind.
  EXPECT_FALSE(MmioFileExists(dir.file("d").c_str()));

  // An empty file copies to an empty file.
  testsupport::WriteFileBytes(dir.file("e"), "stale");
  // The target held five bytes, so a size of 0 shows that the old content was dropped.
  EXPECT_TRUE(MmioCopyFile(dir.file("e").c_str(), dir.file("empty").c_str()));
  EXPECT_EQ(MmioGetFileSize(dir.file("e").c_str()), 0);

  EXPECT_TRUE(MmioDeleteFile(dir.file("b").c_str()));
  EXPECT_FALSE(MmioFileExists(dir.file("b").c_str()));
  EXPECT_FALSE(MmioDeleteFile(dir.file("b").c_str()));
}

TEST(MemFile, SizeKeepsThePosition) {
  HMMIO h = MemoryWith(Pattern(5000));
  mmioSeek(h, 77, SEEK_SET);
  // 5000 bytes outgrow the first step of 4096 and take a second: 2 * 4096 = 8192.
  EXPECT_EQ(MmioGetSize(h), 8192) << "a memory file's size is its buffer";
  EXPECT_EQ(mmioSeek(h, 0, SEEK_CUR), 77);
  EXPECT_EQ(MmioFlushSeek(h, 10, SEEK_CUR), 87);
  mmioClose(h, 0);
}

TEST(MemFile, MemoryFileInCallersBuffer) {
  char buffer[16] = "abcdefghijklmno";
  // The growth of 0 keeps the file within the caller's 16 bytes.
  HMMIO h = MmioOpenMemory(MMIO_READWRITE, buffer, sizeof buffer, 0);
  ASSERT_TRUE(h);
  EXPECT_EQ(mmioWrite(h, "XY", 2), 2);
  char in[3] = {};
  // Reading goes on at offset 2, where the write stopped. The zeroed third character ends the
  // string, as mmioRead adds no terminator.
  EXPECT_EQ(mmioRead(h, in, 2), 2);
  EXPECT_STREQ(in, "cd");
  mmioClose(h, 0);
  EXPECT_EQ(std::string(buffer, 4), "XYcd");
}

TEST(MemFile, InvertBytesEveryLength) {
  for (LONG n = 0; n <= 9; ++n) {
    // One extra byte serves as a guard behind the count and keeps &s[0] usable when n is 0.
    // Lengths 0 to 9 cover the tails left over after 4-byte and 8-byte words.
    std::string s = Pattern((size_t)n + 1);
    std::string before = s;
    RtInvertBytes(&s[0], n);
    for (LONG i = 0; i < n; ++i) ASSERT_EQ((unsigned char)s[i], (unsigned char)~before[i]);
    EXPECT_EQ(s[n], before[n]) << "the byte after the count stays";
  }
}

}  // namespace
