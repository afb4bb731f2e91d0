/*
 * Checks the growable array and the BMX chunk writer built on a byte stream. The array tests push
 * elements and read them back by depth from the top. The writer tests put a BmxWriteStream over an
 * in-memory file and compare the bytes and piece sizes that arrive there with fixed expectations.
 * Where the bytes are compared, the writer lives in an inner scope, so its destructor has run
 * before the file is read.
 */
#include <gtest/gtest.h>

#include <vector>

#include "bmx/bmxstream.h"
#include "platform/mmio/mmio.h"
#include "tests/bmx/bmxtestutil.h"

TEST(GrowArray, RoundUp) {
  // The value is rounded up to a multiple of the step: 17 with step 8 gives 24, while 16 stays 16.
  // A zero step or a negative value gives 0.
  struct { int32_t a, b, want; } cases[] = {
      {12, 8, 16}, {16, 8, 16}, {0, 8, 0}, {5, 0, 0}, {-3, 8, 0}, {1, 1, 1}, {17, 8, 24}};
  for (auto c : cases) EXPECT_EQ(GrowArray::RoundUp(c.a, c.b), c.want) << c.a << "," << c.b;
}

TEST(GrowArray, NinthPushGrowsByTheStepAndKeepsTheElements) {
  GrowArray a(sizeof(int32_t));
  for (int32_t i = 0; i < 8; ++i) ASSERT_NE(a.Push(&i), nullptr);
  EXPECT_EQ(a.Capacity(), 8);
  int32_t nine = 8;
  ASSERT_NE(a.Push(&nine), nullptr);
  // The ninth push finds all 8 slots taken and adds 32 more, hence 40.
  EXPECT_EQ(a.Capacity(), 40);
  // Depth 0 is the newest element, so depth d holds 8 - d and depth 8 is the first value pushed.
  for (int32_t d = 0; d < 9; ++d) EXPECT_EQ(*static_cast<int32_t*>(a.FromTop(d)), 8 - d);
}

TEST(GrowArray, TopAccessOutOfRangeIsNull) {
  GrowArray a(4);
  EXPECT_EQ(a.FromTop(0), nullptr);
  EXPECT_EQ(a.Pop(), nullptr);
  int32_t v = 7, out = 0;
  a.Push(&v);
  // With one element the only valid depth is 0, so Count() itself is already one too deep.
  EXPECT_EQ(a.FromTop(a.Count()), nullptr);
  EXPECT_EQ(a.FromTop(-1), nullptr);
  EXPECT_EQ(a.CopyFromTop(1, &out), nullptr);
  EXPECT_NE(a.PopInto(&out), nullptr);
  EXPECT_EQ(out, 7);
  EXPECT_EQ(a.Count(), 0);
}

TEST(GrowArray, StrideRoundedToEightLeavesAGapOnlyForOddSizes) {
  GrowArray odd(12), even(16);
  // The stride can change only while the array is empty, so this comes before the first push.
  // Configure answers 1 when it accepts a value and 0 when it refuses.
  ASSERT_EQ(odd.Configure(GrowArray::kStride, 8), 1);
  ASSERT_EQ(even.Configure(GrowArray::kStride, 8), 1);
  EXPECT_EQ(odd.Stride(), 16);
  EXPECT_EQ(even.Stride(), 16);
  uint8_t e[16] = {1};
  odd.Push(e);
  odd.Push(e);
  EXPECT_EQ(static_cast<uint8_t*>(odd.FromTop(0)) - static_cast<uint8_t*>(odd.FromTop(1)), 16);
  // Refused once data exists, and for a zero result or bad values.
  EXPECT_EQ(odd.Configure(GrowArray::kStride, 4), 0);
  EXPECT_EQ(even.Configure(GrowArray::kInitialCapacity, 0), 0);
  EXPECT_EQ(even.Configure(GrowArray::kGrowthStep, -1), 0);
}

namespace {
struct Written {
  // Must stay ahead of stream: members are initialised in declaration order, and stream is built
  // from this one's address.
  BmxVectorFile file;
  ByteStream stream = BmxVectorStream(&file);
};
}  // namespace

TEST(BmxWriteStream, ByteOrderFollowsTheOsTag) {
  // Tag 4 writes the high byte first, tags 0 and 2 the low byte first.
  for (int32_t tag : {0, 2, 4}) {
    Written w;
    {
      BmxWriteStream s(&w.stream, tag);
      uint16_t word = 0x1234;
      uint32_t dword = 0x11223344u;
      uint64_t quad = 0x0102030405060708ull;
      ASSERT_EQ(s.WriteWords(&word, 1), 0);
      ASSERT_EQ(s.WriteDwords(&dword, 1), 0);
      ASSERT_EQ(s.WriteQuads(&quad, 1), 0);
    }
    std::vector<uint8_t> le = {0x34, 0x12, 0x44, 0x33, 0x22, 0x11, 8, 7, 6, 5, 4, 3, 2, 1};
    std::vector<uint8_t> be = {0x12, 0x34, 0x11, 0x22, 0x33, 0x44, 1, 2, 3, 4, 5, 6, 7, 8};
    EXPECT_EQ(w.file.bytes, tag == 4 ? be : le) << "tag " << tag;
  }
}

TEST(BmxWriteStream, ChunksNestPadAndReportOffsetsFromTheBase) {
  Written w;
  w.file.bytes.assign(6, 0xEE);  // the BMX data starts 6 bytes into the stream
  w.file.pos = 6;
  {
    BmxWriteStream s(&w.stream, 4);
    // No offset can be -5, so the later checks prove that both calls stored a value.
    int32_t form = -5, page = -5;
    ASSERT_EQ(s.PushRiffChunk(BMX_CK_FORM_BE, &form), 0);
    ASSERT_EQ(s.PushChunk(BMX_CK_PAGE, &page), 0);
    EXPECT_EQ(form, 0);
    // Offsets count from where the writer started, not from the file's start: the outer header
    // takes 8 bytes and its type 4, so the page begins at 12. Its own 8-byte header then puts Tell
    // at 20.
    EXPECT_EQ(page, 12);
    EXPECT_EQ(s.Tell(), 20);
    ASSERT_EQ(s.WriteBytes("abc", 3), 0);
    // The top chunk is "page": closing it as "proc" fails.
    EXPECT_EQ(s.PopChunk(BMX_CK_PROC), 301);
    ASSERT_EQ(s.PopChunk(BMX_CK_PAGE), 0);
    EXPECT_EQ(s.Tell(), 24);  // one pad byte after the odd chunk
    ASSERT_EQ(s.PopChunk(BMX_CK_FORM_BE), 0);
    EXPECT_EQ(s.PopChunk(BMX_CK_FORM_BE), 301);  // empty stack
  }
  const auto& b = w.file.bytes;
  // The 6 bytes ahead of the BMX data plus the 24 that were written.
  ASSERT_EQ(b.size(), 30u);
  EXPECT_EQ(BmxTestTag(b, 6), "RIFX");
  EXPECT_EQ(BmxTestU32(b, 10, true), 16u);  // type, page header, 3 bytes, pad
  EXPECT_EQ(BmxTestTag(b, 14), "BMX1");
  EXPECT_EQ(BmxTestTag(b, 18), "page");
  // The page's size leaves out its pad byte, while the size of the enclosing chunk counts it.
  EXPECT_EQ(BmxTestU32(b, 22, true), 3u);
  EXPECT_EQ(b[29], 0);
}

TEST(BmxWriteStream, CopyFromMmioWritesPiecesOf8192) {
  std::vector<char> data(20000);
  for (size_t i = 0; i < data.size(); ++i) data[i] = (char)(i * 7);
  MMIOINFO info{};
  info.fccIOProc = FOURCC_MEM;
  info.pchBuffer = data.data();
  info.cchBuffer = (LONG)data.size();
  HMMIO h = mmioOpenA(nullptr, &info, MMIO_READ);
  ASSERT_NE(h, nullptr);
  Written w;
  {
    BmxWriteStream s(&w.stream, 2);
    // 20000 bytes split into two pieces of 8192 and a rest of 3616, which the write sizes below
    // confirm.
    ASSERT_EQ(s.CopyFromMmio(h, 20000), 0);
    // Past the end the read gives nothing: the copy ends without failure.
    ASSERT_EQ(s.CopyFromMmio(h, 100), 0);
  }
  mmioClose(h, 0);
  EXPECT_EQ(w.file.writes, (std::vector<long>{8192, 8192, 3616}));
  EXPECT_EQ(std::vector<char>(w.file.bytes.begin(), w.file.bytes.end()), data);
}

TEST(BmxWriteStream, WriteFailuresAre301) {
  Written w;
  w.file.failAfter = 2;
  BmxWriteStream s(&w.stream, 4);
  uint32_t v = 1;
  EXPECT_EQ(s.WriteDwords(&v, 1), 301);
  EXPECT_EQ(s.PushChunk(BMX_CK_PAGE, nullptr), 301);
}

TEST(BmxWriteStream, WorkBufferIsLentOnce) {
  Written w;
  BmxWriteStream s(&w.stream, 2);
  void* a = s.GetBuffer(100);
  ASSERT_NE(a, nullptr);
  // While the buffer is lent the requested size has no effect, so a caller asking for more gets no
  // larger block until ReleaseBuffer ends the loan.
  EXPECT_EQ(s.GetBuffer(100000), a);  // already lent: the same pointer
  s.ReleaseBuffer();
  EXPECT_NE(s.GetBuffer(100000), nullptr);
  // The answer tells whether there was a buffer to free: 1 the first time, even though it is still
  // lent, then 0.
  EXPECT_EQ(s.FreeBuffer(), 1);
  EXPECT_EQ(s.FreeBuffer(), 0);
}
