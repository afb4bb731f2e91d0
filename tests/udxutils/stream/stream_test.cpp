// Byte streams over memory blocks, mmio files and handles, and C files.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "platform/kernel/globalmem.h"
#include "platform/mmio/mmio.h"
#include "tests/support/testsupport.h"
#include "udxutils/udxstream.h"

namespace {

std::vector<char> Pattern(size_t n) {
  std::vector<char> v(n);
  // The i / 251 term keeps the bytes from repeating every 256. Without it, data misplaced by a
  // growth step of 8192, a multiple of 256, would still compare equal; with it, such a shift
  // changes each byte by 32 or 33.
  for (size_t i = 0; i < n; ++i) v[i] = static_cast<char>((i * 131 + i / 251) & 0xFF);
  return v;
}

TEST(ByteStream, MemoryWriteGrowsAndCloseHandsOverEveryByte) {
  ByteStream s;
  ASSERT_TRUE(ByteStreamOpen(nullptr, BYTESTREAM_MEMORY, 0, &s));
  EXPECT_EQ(s.mode, 0x81u);
  ASSERT_NE(s.memory, nullptr);
  EXPECT_EQ(GlobalSize(s.memory), 8192u);
  EXPECT_EQ(s.start, 0);

  // 20,000 bytes in uneven pieces: the block grows twice by 8,192.
  std::vector<char> data = Pattern(20000);
  size_t at = 0;
  // The first two pieces fill the 8192 bytes exactly. 3000 more needs a second step, and 7808
  // brings the total to 19000, past 16384, which needs a third. The last 1000 bytes are written
  // after the loop.
  for (LONG piece : {1, 8191, 3000, 7808}) {
    ASSERT_EQ(s.write(s.file, data.data() + at, piece), piece);
    at += static_cast<size_t>(piece);
  }
  ASSERT_EQ(s.write(s.file, data.data() + at, static_cast<LONG>(data.size() - at)),
            static_cast<LONG>(data.size() - at));

  // Null means the close succeeded; a record that could not be closed comes back as the result
  // instead.
  ASSERT_EQ(ByteStreamClose(&s), nullptr);
  EXPECT_EQ(s.file, nullptr);
  ASSERT_NE(s.memory, nullptr);
  // The block keeps its full steps, 24576 bytes for 20000 written, so its size does not tell the
  // caller how much data it holds.
  EXPECT_EQ(GlobalSize(s.memory), 3u * 8192u);
  const char* p = static_cast<const char*>(GlobalLock(s.memory));
  ASSERT_NE(p, nullptr);
  EXPECT_EQ(std::memcmp(p, data.data(), data.size()), 0);
  // The test gives back its own lock first, so a count found below could only have been left by
  // the stream.
  GlobalUnlock(s.memory);
  // The block was unlocked by the close: the caller can free it.
  EXPECT_EQ(GlobalFlags(s.memory) & GMEM_LOCKCOUNT, 0u);
  EXPECT_EQ(GlobalFree(s.memory), nullptr);
}

TEST(ByteStream, MemoryReadUsesTheGivenBlockAndNeverGrows) {
  HGLOBAL block = GlobalAlloc(GMEM_MOVEABLE, 100);
  char* p = static_cast<char*>(GlobalLock(block));
  for (int i = 0; i < 100; ++i) p[i] = static_cast<char>(i);
  // The fill lock is released before the open, or the lock count checked at the end would include
  // it.
  GlobalUnlock(block);

  ByteStream s;
  ASSERT_TRUE(ByteStreamOpen(block, BYTESTREAM_MEMORY | BYTESTREAM_MMIO, 1, &s));
  EXPECT_EQ(s.memory, block);
  char buf[200];
  EXPECT_EQ(s.read(s.file, buf, 60), 60);
  EXPECT_EQ(buf[59], 59);
  EXPECT_EQ(s.read(s.file, buf, 60), 40);  // the rest only
  EXPECT_EQ(s.seek(s.file, 2, 0), 100);
  // A write at the end takes nothing: the block is the stream's size.
  EXPECT_LE(s.write(s.file, buf, 10), 0);
  // Origin 0 counts from the start and origin 1 from the current position, so 10 and then 5 more
  // lands on 15.
  EXPECT_EQ(s.seek(s.file, 0, 10), 10);
  EXPECT_EQ(s.seek(s.file, 1, 5), 15);
  ASSERT_EQ(ByteStreamClose(&s), nullptr);
  EXPECT_EQ(s.memory, block);
  EXPECT_EQ(GlobalSize(block), 100u);
  EXPECT_EQ(GlobalFlags(block) & GMEM_LOCKCOUNT, 0u);
  GlobalFree(block);
}

TEST(ByteStream, OpenFailuresClearTheRecord) {
  ByteStream s;
  // The record starts out full of junk, so the null fields below must have been cleared by the
  // failed open.
  std::memset(&s, 0x5A, sizeof s);
  EXPECT_FALSE(ByteStreamOpen(nullptr, BYTESTREAM_MEMORY, 1, &s));  // null block to read
  EXPECT_EQ(s.file, nullptr);
  EXPECT_EQ(s.mode, 0u);
  EXPECT_EQ(s.read, nullptr);
  EXPECT_FALSE(ByteStreamOpen("x", 3, 1, &s));  // unknown kind
  EXPECT_FALSE(ByteStreamOpen("/nonexistent/dir/file", BYTESTREAM_STDIO, 1, &s));
  EXPECT_FALSE(ByteStreamOpen("/nonexistent/dir/file", BYTESTREAM_MMIO, 1, &s));
  EXPECT_FALSE(ByteStreamOpen(nullptr, BYTESTREAM_MMIO | BYTESTREAM_HANDLE, 1, &s));
  EXPECT_FALSE(ByteStreamOpen(nullptr, BYTESTREAM_MEMORY, 0, nullptr));
  // A freed block cannot be read.
  HGLOBAL block = GlobalAlloc(GMEM_MOVEABLE, 16);
  GlobalFree(block);
  EXPECT_FALSE(ByteStreamOpen(block, BYTESTREAM_MEMORY, 1, &s));
  EXPECT_EQ(s.file, nullptr);
}

TEST(ByteStream, CloseOfARecordWithoutFileReturnsIt) {
  ByteStream s;
  std::memset(&s, 0, sizeof s);
  EXPECT_EQ(ByteStreamClose(&s), &s);
  s.mode = 5;
  // Any non-null pointer will do here, since the unknown mode keeps it from being used as a file.
  s.file = &s;  // an unknown kind is left alone
  EXPECT_EQ(ByteStreamClose(&s), &s);
  EXPECT_EQ(ByteStreamClose(nullptr), nullptr);
}

TEST(ByteStream, StdioMovesWholeBlocksOnly) {
  testsupport::ScratchDir dir;
  std::string name = dir.file("a.bin");
  ByteStream s;
  ASSERT_TRUE(ByteStreamOpen(name.c_str(), BYTESTREAM_STDIO, 0, &s));
  EXPECT_EQ(s.start, 0);
  EXPECT_EQ(s.write(s.file, "abcdefghij", 10), 10);
  // An empty write is answered with -1 rather than 0, and the empty read below likewise.
  EXPECT_EQ(s.write(s.file, "abc", 0), -1);
  ASSERT_EQ(ByteStreamClose(&s), nullptr);
  EXPECT_EQ(testsupport::ReadFileBytes(name), "abcdefghij");

  ASSERT_TRUE(ByteStreamOpen(name.c_str(), BYTESTREAM_STDIO, 1, &s));
  char buf[32] = {};
  EXPECT_EQ(s.read(s.file, buf, 4), 4);
  EXPECT_EQ(std::string(buf, 4), "abcd");
  EXPECT_EQ(s.read(s.file, buf, 0), -1);
  // Seek origin 1 answers the old position plus the offset.
  EXPECT_EQ(s.seek(s.file, 1, 2), 6);
  EXPECT_EQ(s.seek(s.file, 0, 3), 3);
  EXPECT_EQ(s.seek(s.file, 2, -1), 9);
  // An unknown origin fails. The next seek goes back to 0, so the read of 20 after it meets a file
  // of 10 bytes.
  EXPECT_EQ(s.seek(s.file, 7, 0), -1);
  EXPECT_EQ(s.seek(s.file, 0, 0), 0);
  // Short of the asked size: -1, not the count.
  EXPECT_EQ(s.read(s.file, buf, 20), -1);
  ASSERT_EQ(ByteStreamClose(&s), nullptr);
}

TEST(ByteStream, MmioFileRoundTrip) {
  testsupport::ScratchDir dir;
  std::string name = dir.file("m.bin");
  ByteStream s;
  ASSERT_TRUE(ByteStreamOpen(name.c_str(), BYTESTREAM_MMIO, 0, &s));
  EXPECT_EQ(s.write(s.file, "hello world", 11), 11);
  ASSERT_EQ(ByteStreamClose(&s), nullptr);
  EXPECT_EQ(testsupport::ReadFileBytes(name), "hello world");
  ASSERT_TRUE(ByteStreamOpen(name.c_str(), BYTESTREAM_MMIO, 1, &s));
  char buf[16] = {};
  EXPECT_EQ(s.seek(s.file, 0, 6), 6);
  // From position 6 only 5 of the 11 bytes are left. Here a short read answers its count, where
  // the C file stream answers -1.
  EXPECT_EQ(s.read(s.file, buf, 16), 5);
  EXPECT_EQ(std::string(buf, 5), "world");
  ASSERT_EQ(ByteStreamClose(&s), nullptr);
}

TEST(ByteStream, CallersHandleIsDetachedAndLeftOpen) {
  testsupport::ScratchDir dir;
  std::string name = dir.file("h.bin");
  testsupport::WriteFileBytes(name, "0123456789");
  HMMIO h = mmioOpenA(name.c_str(), nullptr, MMIO_READ);
  ASSERT_NE(h, nullptr);
  ASSERT_EQ(mmioSeek(h, 4, SEEK_SET), 4);
  ByteStream s;
  ASSERT_TRUE(ByteStreamOpen(h, BYTESTREAM_MMIO | BYTESTREAM_HANDLE, 1, &s));
  EXPECT_EQ(s.start, 4);  // the position it was opened at
  char c = 0;
  EXPECT_EQ(s.read(s.file, &c, 1), 1);
  EXPECT_EQ(c, '4');
  ASSERT_EQ(ByteStreamClose(&s), nullptr);
  EXPECT_EQ(s.file, nullptr);
  // The close moves the caller's handle from file to detached instead of closing it, so the owner
  // must still call mmioClose.
  EXPECT_EQ(s.detached, h);
  // Still open and usable by its owner.
  EXPECT_EQ(mmioRead(h, &c, 1), 1);
  // The stream read the byte at 4, so the handle goes on at 5: both share one file position.
  EXPECT_EQ(c, '5');
  EXPECT_EQ(mmioClose(h, 0), 0u);
}

TEST(ByteStream, ReopenAfterCloseClearsTheRecord) {
  ByteStream s;
  ASSERT_TRUE(ByteStreamOpen(nullptr, BYTESTREAM_MEMORY, 0, &s));
  ASSERT_EQ(ByteStreamClose(&s), nullptr);
  // The block outlives the first stream and is kept here because the record is opened again. The
  // second stream reads the same block, so it is freed once, at the end.
  HGLOBAL first = s.memory;
  ASSERT_TRUE(ByteStreamOpen(first, BYTESTREAM_MEMORY, 1, &s));
  EXPECT_EQ(s.detached, nullptr);
  ASSERT_EQ(ByteStreamClose(&s), nullptr);
  GlobalFree(first);
}

}  // namespace
