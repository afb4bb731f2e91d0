// The ring list's order rules, rectangle mapping and the band iterator.
#include <gtest/gtest.h>

#include "udxutils/udxbase.h"

namespace {

std::vector<uintptr_t> Values(const UdxRingList& list) {
  std::vector<uintptr_t> v;
  for (int32_t i = 0; i < list.Count(); ++i) v.push_back(list.At(i));
  return v;
}

TEST(UdxRingList, OrderRules) {
  UdxRingList list;
  EXPECT_EQ(0u, list.PopFront());
  list.PushFront(1);
  list.PushFront(2);  // becomes the first
  list.Append(3);
  EXPECT_EQ((std::vector<uintptr_t>{2, 1, 3}), Values(list));
  // Behind the last node: the new node becomes the last.
  EXPECT_EQ(4u, list.InsertAfterValue(3, 4));
  EXPECT_EQ(5u, list.InsertAfterValue(2, 5));
  EXPECT_EQ(0u, list.InsertAfterValue(99, 6));
  EXPECT_EQ((std::vector<uintptr_t>{2, 5, 1, 3, 4}), Values(list));
  EXPECT_EQ(7u, list.InsertAfterIndex(4, 7));
  EXPECT_EQ(8u, list.InsertAfterIndex(0, 8));
  EXPECT_EQ(0u, list.InsertAfterIndex(7, 9));
  EXPECT_EQ((std::vector<uintptr_t>{2, 8, 5, 1, 3, 4, 7}), Values(list));
  EXPECT_EQ(0u, list.At(7));
  EXPECT_EQ(0u, list.At(-1));
  EXPECT_EQ(1, list.Contains(5));
  EXPECT_EQ(0, list.Contains(6));
  EXPECT_EQ(5u, list.Remove(5));
  EXPECT_EQ(0u, list.Remove(5));
  EXPECT_EQ(2u, list.PopFront());
  EXPECT_EQ((std::vector<uintptr_t>{8, 1, 3, 4, 7}), Values(list));
}

TEST(UdxRingList, InsertAfterValueTestsLastFirst) {
  UdxRingList list;
  for (uintptr_t v : {1, 2, 1}) list.Append(v);
  list.InsertAfterValue(1, 9);  // the last node holds 1: goes to the end
  EXPECT_EQ((std::vector<uintptr_t>{1, 2, 1, 9}), Values(list));
  list.Remove(1);  // the first holding it
  EXPECT_EQ((std::vector<uintptr_t>{2, 1, 9}), Values(list));
}

TEST(UdxRingList, CopyAssignForEachIterator) {
  UdxRingList a(1);
  a.Append(2);
  UdxRingList b(a);
  UdxRingList& same = b;
  b = same;  // assigning from itself does nothing
  EXPECT_EQ((std::vector<uintptr_t>{1, 2}), Values(b));
  UdxRingList c(7);
  c = a;  // appends
  EXPECT_EQ((std::vector<uintptr_t>{7, 1, 2}), Values(c));

  std::vector<uintptr_t> seen;
  auto collect = [](uintptr_t v, void* ctx) -> int32_t {
    static_cast<std::vector<uintptr_t>*>(ctx)->push_back(v);
    return v != 1;
  };
  EXPECT_EQ(0, c.ForEach(collect, &seen));
  EXPECT_EQ((std::vector<uintptr_t>{7, 1}), seen);
  UdxRingList empty;
  EXPECT_EQ(1, empty.ForEach(collect, &seen));

  UdxRingList::Iterator it(&c);
  EXPECT_EQ(7u, it.Next());
  EXPECT_EQ(7u, it.RemoveCurrent());
  EXPECT_EQ(1u, it.Next());
  it.InsertHere(5);
  EXPECT_EQ(2u, it.Next());
  EXPECT_EQ(0u, it.Next());
  EXPECT_EQ(0u, it.Next());
  EXPECT_EQ((std::vector<uintptr_t>{1, 5, 2}), Values(c));
  it.Reset();
  EXPECT_EQ(1u, it.Next());
  c.Clear();
  EXPECT_EQ(0, c.Count());
}

TEST(UdxMapRect, InclusiveSizesTruncated) {
  RECT from{0, 99, 99, 0};   // 100 x 100
  RECT to{0, 9, 9, 0};       // 10 x 10
  RECT r{15, 59, 95, 0}, out{};
  UdxMapRect(&from, &r, &to, &out);
  EXPECT_EQ(1, out.left);    // 15 * 10 / 100 = 1.5 -> 1
  EXPECT_EQ(9, out.right);   // 95 * 10 / 100 = 9.5 -> 9
  EXPECT_EQ(5, out.top);     // 59 * 10 / 100 = 5.9 -> 5
  EXPECT_EQ(0, out.bottom);
  RECT neg{-100, 0, -1, -100}, out2{};
  RECT src{-50, -50, -50, -50};
  UdxMapRect(&neg, &src, &to, &out2);
  EXPECT_EQ(5, out2.left);   // (-50 + 100) * 10 / 100
}

struct BandCase {
  int32_t width, height, bits;
};

// Every band holds at most 256,000 bytes of rows, bands overlap by four
// rows (by fewer only when a band is that small), the rows are covered
// from first to last and the walk ends.
TEST(UdxBandIterator, BandsCoverSourceWithinBudget) {
  const BandCase cases[] = {
      {100, 50, 24}, {4000, 3000, 24}, {64000, 10, 32}, {256000, 300, 32}, {1000000, 5, 8}, {3, 1, 1}, {10, 1000, 1}};
  for (const BandCase& c : cases) {
    RECT frame{0, c.height - 1, c.width - 1, 0};  // one unit a pixel
    UdxBandIterator* it = UdxBandIteratorCreate(c.width, c.height, c.bits, &frame, &frame);
    ASSERT_NE(nullptr, it);
    int64_t rowBytes = (static_cast<int64_t>(c.bits) * c.width + 31) / 32 * 4;
    int32_t expectHeight = c.height;
    if (rowBytes * c.height > 256000) expectHeight = static_cast<int32_t>(std::max<int64_t>(1, 256000 / rowBytes));
    RECT dst, src;
    int32_t expectFirst = 0, bands = 0, lastTop = -1;
    while (UdxBandIteratorNext(it, &dst, &src)) {
      ++bands;
      ASSERT_LT(bands, 2000000) << "endless";
      EXPECT_EQ(expectFirst, src.bottom);
      int32_t rows = src.top - src.bottom + 1;
      EXPECT_LE(rows, expectHeight);
      if (expectHeight > 1) EXPECT_LE(rowBytes * rows, std::max<int64_t>(256000, rowBytes));
      EXPECT_EQ(src.left, 0);
      EXPECT_EQ(src.right, c.width - 1);
      EXPECT_EQ(src.bottom, dst.bottom);  // same frame both ways
      EXPECT_EQ(src.top, dst.top);
      lastTop = src.top;
      expectFirst += std::max(1, expectHeight - 4);
    }
    EXPECT_EQ(c.height - 1, lastTop) << c.width << "x" << c.height;
    EXPECT_EQ(1, UdxBandIteratorFree(it));
  }
  EXPECT_EQ(0, UdxBandIteratorFree(nullptr));
}

// Bands of four rows or fewer still move on.
TEST(UdxBandIterator, ThinBandsEnd) {
  // 256,000 / 64,000 = 4 rows a band.
  RECT frame{0, 19, 15999, 0};
  UdxBandIterator* it = UdxBandIteratorCreate(16000, 20, 32, &frame, &frame);
  std::vector<int32_t> starts;
  RECT dst, src;
  while (UdxBandIteratorNext(it, &dst, &src) && starts.size() < 100) starts.push_back(src.bottom);
  EXPECT_EQ(17u, starts.size());  // rows 0..16 start a band, the one at 16 reaches row 19
  EXPECT_EQ(16, starts.back());
  UdxBandIteratorFree(it);
}

// The destination part to draw maps to the source rows it shows.
TEST(UdxBandIterator, DestinationMapsIntoPixels) {
  RECT source{0, 9999, 9999, 0};        // the bitmap's place: 10,000 units for 100 x 100 pixels
  RECT destination{0, 4999, 9999, 0};   // the lower half
  UdxBandIterator* it = UdxBandIteratorCreate(100, 100, 8, &destination, &source);
  RECT dst, src;
  ASSERT_EQ(1, UdxBandIteratorNext(it, &dst, &src));
  EXPECT_EQ(0, src.bottom);
  EXPECT_EQ(49, src.top);
  EXPECT_EQ(99, src.right);
  EXPECT_EQ(0, dst.bottom);
  EXPECT_EQ(4900, dst.top);
  EXPECT_EQ(0, UdxBandIteratorNext(it, &dst, &src));
  UdxBandIteratorFree(it);
}

TEST(PathSpanLength, FirstSpan) {
  const BYTE a[] = {0x02, 0x40, 0x40, 0x02, 0x40};
  EXPECT_EQ(3, PathSpanLength(a, 5));
  const BYTE b[] = {0x02, 0x02, 0x40};
  EXPECT_EQ(3, PathSpanLength(b, 3));
  const BYTE c[] = {0x00, 0x40};
  EXPECT_EQ(2, PathSpanLength(c, 2));
  EXPECT_EQ(0, PathSpanLength(c, 0));
}

}  // namespace
