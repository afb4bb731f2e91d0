// Planes and run-length masks: encoding, decoding, walking runs, bounds and
// the check of stored row records.
#include <gtest/gtest.h>

#include <cstring>
#include <random>
#include <vector>

#include "raster/rbbitmap.h"
#include "raster/rbbytes.h"
#include "raster/rbengine.h"
#include "raster/rbmask.h"
#include "raster/rbplane.h"
#include "raster/rbrect.h"

namespace {

// Reads a row record through the two accessors into a plain list of lengths. Runs alternate, with
// clear pixels at even indices and set pixels at odd ones, so {2, 4, 2} means that x 2 to 5 are
// set.
std::vector<int> Runs(const uint8_t* record) {
  std::vector<int> runs;
  for (int i = 0; i < RasterRunMaskRunCount(record); ++i) runs.push_back(RasterRunMaskRun(record, i));
  return runs;
}

// The leftmost pixel of a byte sits in its top bit: x = 10 shifts by 7 - 2 = 5.
bool Bit(const RasterBitmap* b, int x, int y) {
  return (*RasterPixelAddress(b, x, y) >> (7 - x % 8)) & 1;
}

// A one-bit bitmap with runs of random lengths, so that both long and short
// stretches appear.
RasterBitmap* RandomMono(std::mt19937& rng, int width, int height, int meanRun) {
  RasterBitmap* b = RasterCreateBitmap(RASTER_MONO, width, height, 0, 0);
  // Filling the padding with junk lets the round trip show that bits past the width never leak
  // into a mask. The pixels themselves are overwritten below.
  for (uint32_t i = 0; i < b->imageSize; ++i) b->bits[i] = uint8_t(rng());  // junk padding too
  for (int y = 0; y < height; ++y) {
    uint8_t* row = b->bits + size_t(y) * b->stride;
    bool on = rng() % 2;
    for (int x = 0; x < width;) {
      // Gives 1 to 2 * meanRun pixels, so meanRun must be at least 1 or the remainder divides by
      // zero.
      int n = 1 + int(rng() % (2 * meanRun));
      // Cut to what is left of the row, so that x ends exactly at width and no run spills into the
      // padding.
      if (n > width - x) n = width - x;
      RasterSetBitRun(row, x, n, on);
      x += n;
      on = !on;
    }
  }
  return b;
}

// Rows are rounded up to a multiple of four bytes, so 5 pixels take 8 and two rows take 16.
TEST(PlaneTest, CreateRoundsRowsAndCopies) {
  RasterPlane* p = RasterCreatePlane(5, 2);
  ASSERT_NE(p, nullptr);
  EXPECT_EQ(p->stride, 8u);
  EXPECT_EQ(p->size, 16u);
  // The clear value keeps just its low byte: 0x17F stores 0x7F. Byte 15 is padding in the last
  // row, so the clear has to cover the padding as well as the pixels.
  EXPECT_EQ(RasterClearPlane(p, 0x17F), 1);
  EXPECT_EQ(p->data[15], 0x7F);
  RasterPlane* copy = RasterCopyPlane(p);
  ASSERT_NE(copy, nullptr);
  EXPECT_NE(copy->data, p->data);
  EXPECT_EQ(std::memcmp(copy->data, p->data, 16), 0);
  EXPECT_EQ(RasterCreatePlane(-1, 2), nullptr);
  EXPECT_EQ(RasterCopyPlane(nullptr), nullptr);
  RasterFreePlane(copy);
  RasterFreePlane(p);
  EXPECT_EQ(RasterFreePlane(nullptr), 1);
}

TEST(PlaneTest, GreyBitmapForms) {
  RasterBitmap* grey = RasterCreateBitmap(RASTER_GREY, 6, 3, 0, 0);
  for (uint32_t i = 0; i < grey->imageSize; ++i) grey->bits[i] = uint8_t(i);
  RasterPlane* plane = RasterPlaneFromGrey(grey);
  ASSERT_NE(plane, nullptr);
  EXPECT_EQ(plane->stride, grey->stride);
  EXPECT_EQ(std::memcmp(plane->data, grey->bits, grey->imageSize), 0);
  RasterBitmap* over = RasterGreyFromPlane(plane);
  ASSERT_NE(over, nullptr);
  // This bitmap is a view on the plane's own memory, so it must not be used once the plane is
  // freed. RasterGreyCopyOfPlane below gives an independent bitmap instead.
  EXPECT_EQ(over->bits, plane->data);
  EXPECT_EQ(over->type, RASTER_GREY);
  RasterFreeBitmap(over);  // leaves the plane's data alone
  RasterBitmap* copy = RasterGreyCopyOfPlane(plane);
  ASSERT_NE(copy, nullptr);
  EXPECT_EQ(std::memcmp(copy->bits, plane->data, plane->size), 0);
  RasterBitmap* rgb = RasterCreateBitmap(RASTER_RGB, 2, 2, 0, 0);
  EXPECT_EQ(RasterPlaneFromGrey(rgb), nullptr);
  for (RasterBitmap* b : {grey, copy, rgb}) RasterFreeBitmap(b);
  RasterFreePlane(plane);
}

// A pixel moves by delta where its reference value is at or below the threshold, and stays where
// it is above. With threshold 128, references 10 and 128 let the change through and 200 blocks it.
// Results clamp rather than wrap: 5 - 10 gives 0 and 5 + 300 gives 255.
TEST(PlaneTest, AdjustWhereClampsAndChecksTheReference) {
  RasterPlane* target = RasterCreatePlane(3, 1);
  RasterPlane* reference = RasterCreatePlane(3, 1);
  const uint8_t ref[3] = {10, 200, 128};
  std::memcpy(reference->data, ref, 3);
  struct Case {
    int start, delta;
    uint8_t expect[3];
  } cases[] = {{5, -10, {0, 5, 0}}, {5, 300, {255, 5, 255}}, {100, 20, {120, 100, 120}}};
  for (const Case& c : cases) {
    std::memset(target->data, c.start, 3);
    // As with the clear value, the low byte of the threshold counts: 0x180 becomes 0x80.
    EXPECT_EQ(RasterAdjustPlaneWhere(target, reference, c.delta, 0x180), 1);  // threshold 128
    EXPECT_EQ(std::memcmp(target->data, c.expect, 3), 0) << c.start << " " << c.delta;
  }
  // A reference of another size is refused with 0 instead of being read past its end.
  RasterPlane* small = RasterCreatePlane(2, 1);
  EXPECT_EQ(RasterAdjustPlaneWhere(target, small, 1, 255), 0);
  for (RasterPlane* p : {target, reference, small}) RasterFreePlane(p);
}

// An empty row is a 4-byte length, which counts itself, and one 2-byte run: 6 bytes, or 18 for
// three rows.
TEST(RunMaskTest, NewMaskHasEmptyRows) {
  RunMask* m = RasterCreateRunMask(10, 3);
  ASSERT_NE(m, nullptr);
  EXPECT_EQ(m->dataSize, 18u);
  for (int y = 0; y < 3; ++y) {
    const uint8_t* row = RasterRunMaskRow(m, y);
    ASSERT_NE(row, nullptr);
    EXPECT_EQ(RasterRunMaskRecordLength(row), 6u);
    // The single run is 0 and not 10. Runs need not add up to the width, and pixels past the last
    // run read as clear.
    EXPECT_EQ(Runs(row), std::vector<int>{0});
    for (int x = 0; x < 10; ++x) EXPECT_FALSE(RasterRunMaskTest(m, x, y));
  }
  EXPECT_EQ(RasterRunMaskRow(m, 3), nullptr);
  EXPECT_EQ(RasterCreateRunMask(4, 65536), nullptr);
  EXPECT_EQ(RasterCreateRunMask(-1, 4), nullptr);
  RasterFreeRunMask(m);
}

// A row begins with a clear run even when its first pixel is set, which is why 0xF0 gives {0, 4,
// 4}. The record length is 4 + 2 * runs: 0xA5 is 10100101, eight runs, so 20 bytes.
TEST(RunMaskTest, RowsEncodeToAlternatingRuns) {
  struct Case {
    uint8_t bits;
    uint32_t length;
    std::vector<int> runs;
  } cases[] = {
      {0x3C, 10, {2, 4, 2}}, {0xF0, 10, {0, 4, 4}}, {0x00, 6, {8}},
      {0x0F, 8, {4, 4}},     {0xFF, 8, {0, 8}},     {0xA5, 20, {0, 1, 1, 1, 2, 1, 1, 1}},
  };
  for (const Case& c : cases) {
    RunMask* m = RasterCreateRunMask(8, 1);
    ASSERT_EQ(RasterRunMaskFromBits(m, &c.bits, 4), 1);
    const uint8_t* row = RasterRunMaskRow(m, 0);
    EXPECT_EQ(RasterRunMaskRecordLength(row), c.length) << int(c.bits);
    EXPECT_EQ(Runs(row), c.runs) << int(c.bits);
    RasterFreeRunMask(m);
  }
}

// A run is stored in 16 bits, and stretches are split at 65528, the largest multiple of 8 that
// fits. A run of 0 of the other kind goes between the pieces to keep the alternation: 70000 set
// pixels become 0, 65528, 0, 4472.
TEST(RunMaskTest, LongStretchesSplitAtTheLongestRun) {
  std::vector<uint8_t> set(70000, 255), clear(70000, 0);
  clear[69999] = 255;
  RunMask* m = RasterCreateRunMask(70000, 2);
  std::vector<uint8_t> rows = set;
  rows.insert(rows.end(), clear.begin(), clear.end());
  ASSERT_EQ(RasterRunMaskFromPlane(m, rows.data(), 70000, 1), 1);
  EXPECT_EQ(Runs(RasterRunMaskRow(m, 0)), (std::vector<int>{0, 65528, 0, 4472}));
  EXPECT_EQ(Runs(RasterRunMaskRow(m, 1)), (std::vector<int>{65528, 0, 4471, 1}));
  // Pixel 65528 is the first one after the split, where a walk that mishandles the run of 0 would
  // give the wrong colour.
  EXPECT_TRUE(RasterRunMaskTest(m, 65528, 0));
  EXPECT_TRUE(RasterRunMaskTest(m, 69999, 1));
  EXPECT_FALSE(RasterRunMaskTest(m, 65528, 1));
  // The run of 0 that splits the clear stretch holds no pixel.
  RasterRect r;
  ASSERT_EQ(RasterRunMaskBounds(&r, m), 1);
  EXPECT_EQ(r.left, 0);
  EXPECT_EQ(r.right, 69999);
  // Top is the larger row number and bottom the smaller, both inclusive.
  EXPECT_EQ(r.top, 1);
  EXPECT_EQ(r.bottom, 0);
  // Two records of 12 bytes need just 24, so dataSize is the size of the buffer and not the sum of
  // the records.
  EXPECT_EQ(m->dataSize % 4096, 0u);
  RasterFreeRunMask(m);
}

// The row encodes as 65528, 0, 4471, 1. Taking the set run of 0 at x = 65528 for content would put
// the left edge there instead of at 69999.
TEST(RunMaskTest, BoundsOfALoneSplitRowStartAtItsPixel) {
  std::vector<uint8_t> row(70000, 0);
  row[69999] = 200;
  RunMask* m = RasterCreateRunMask(70000, 1);
  ASSERT_EQ(RasterRunMaskFromPlane(m, row.data(), 70000, 128), 1);
  RasterRect r;
  ASSERT_EQ(RasterRunMaskBounds(&r, m), 1);
  EXPECT_EQ(r.left, 69999);
  EXPECT_EQ(r.right, 69999);
  RasterFreeRunMask(m);
}

// A value equal to the threshold is set: both 128s count as set, both 127s as clear.
TEST(RunMaskTest, PlaneThresholdIsInclusive) {
  const uint8_t values[8] = {127, 128, 255, 0, 128, 127, 200, 1};
  RunMask* m = RasterCreateRunMask(8, 1);
  ASSERT_EQ(RasterRunMaskFromPlane(m, values, 8, 128), 1);
  EXPECT_EQ(Runs(RasterRunMaskRow(m, 0)), (std::vector<int>{1, 2, 1, 1, 1, 1, 1}));
  RasterFreeRunMask(m);
}

TEST(RunMaskTest, FindAndStepThroughRuns) {
  const uint8_t bits = 0x3C;  // runs 2, 4, 2
  RunMask* m = RasterCreateRunMask(8, 1);
  RasterRunMaskFromBits(m, &bits, 4);
  const uint8_t* row = RasterRunMaskRow(m, 0);
  int start = -1, length = -1;
  // Searches for a set run that contains x or follows it, and returns its index in the record.
  // From 0 it skips the clear run and finds index 1; from 6 nothing set is left, hence -1.
  EXPECT_EQ(RasterRunMaskFindRun(row, 0, &start, &length), 1);
  EXPECT_EQ(start, 2);
  EXPECT_EQ(length, 4);
  EXPECT_EQ(RasterRunMaskFindRun(row, 5, &start, &length), 1);
  EXPECT_EQ(RasterRunMaskFindRun(row, 6, &start, &length), -1);
  struct {
    int x;
    bool in;
  } tests[] = {{1, false}, {2, true}, {5, true}, {6, false}, {-1, false}, {8, false}};
  // Columns outside the row, such as -1 and 8, answer false rather than failing.
  for (auto t : tests) EXPECT_EQ(RasterRunMaskTest(m, t.x, 0), t.in) << t.x;
  EXPECT_EQ(RasterRunMaskContains(m, 3, 0), true);

  const uint8_t two = 0xCC;  // runs 0, 2, 2, 2, 2
  RasterRunMaskFromBits(m, &two, 4);
  // Fetch the row again after encoding, since the earlier pointer belongs to the previous rows.
  row = RasterRunMaskRow(m, 0);
  int index = RasterRunMaskFindRun(row, 0, &start, &length);
  EXPECT_EQ(index, 1);
  int distance = 0;
  // Steps to the next set run, two indices on. The distance goes from start to start: 2 set and 2
  // clear pixels make 4.
  index = RasterRunMaskNextRun(row, &distance, &length, index);
  EXPECT_EQ(index, 3);
  EXPECT_EQ(distance, 4);
  EXPECT_EQ(length, 2);
  EXPECT_EQ(RasterRunMaskNextRun(row, &distance, &length, index), -1);
  RasterFreeRunMask(m);
}

TEST(RunMaskTest, MasksAndBitmapsRoundTrip) {
  // A fixed seed makes a failing trial repeatable.
  std::mt19937 rng(90210);
  for (int trial = 0; trial < 60; ++trial) {
    int width = 1 + int(rng() % 150), height = 1 + int(rng() % 12);
    RasterBitmap* b = RandomMono(rng, width, height, 1 + int(rng() % 20));
    RunMask* m = RasterRunMaskFromMono(b);
    ASSERT_NE(m, nullptr);
    // What the encoder writes must pass the same check as stored data.
    ASSERT_EQ(RasterCheckRunMaskData(m->width, m->height, m->data, m->dataSize), 1);
    RasterBitmap* back = RasterMonoFromRunMask(m);
    ASSERT_NE(back, nullptr);
    for (int y = 0; y < height; ++y)
      for (int x = 0; x < width; ++x) {
        ASSERT_EQ(Bit(back, x, y), Bit(b, x, y)) << width << "x" << height << " at " << x << "," << y;
        ASSERT_EQ(RasterRunMaskTest(m, x, y), Bit(b, x, y));
      }
    RasterRect fromMask, fromBits;
    // RasterMonoBounds clears the padding of b, so it runs after the mask was encoded; otherwise
    // the junk would be gone before it could matter.
    int a = RasterRunMaskBounds(&fromMask, m), c = RasterMonoBounds(&fromBits, b);
    ASSERT_EQ(a, c);
    ASSERT_TRUE(RasterEqualRect(&fromMask, &fromBits));
    RunMask* copy = RasterCopyRunMask(m);
    ASSERT_EQ(std::memcmp(copy->data, m->data, m->dataSize), 0);
    RasterFreeRunMask(copy);
    RasterFreeRunMask(m);
    RasterFreeBitmap(b);
    RasterFreeBitmap(back);
  }
}

TEST(RunMaskTest, EmptyBounds) {
  for (int height : {1, 4}) {
    RunMask* m = RasterCreateRunMask(10, height);
    // Starts from stale values to show that the rectangle is written even when the result is 0.
    // Edges are inclusive, so right = -1 with left = 0 means no columns.
    RasterRect r{9, 9, 9, 9};
    EXPECT_EQ(RasterRunMaskBounds(&r, m), 0);
    const RasterRect empty{0, 0, -1, 0};
    EXPECT_TRUE(RasterEqualRect(&r, &empty));
    RasterFreeRunMask(m);
  }
  // A mask with a size but no row data counts as empty.
  RunMask bare{10, 2, 0, 0, nullptr};
  RasterRect r;
  EXPECT_EQ(RasterGetRunMaskBounds(&r, &bare), 0);
}

TEST(RunMaskTest, MonoBoundsIgnoresAndClearsBitsPastTheWidth) {
  RasterBitmap* b = RasterCreateBitmap(RASTER_MONO, 10, 3, 0, 0);
  RasterFillBits(b, 0);
  b->bits[b->stride * 1 + 1] = 0xFF;  // x 8, 9 set; the other six bits lie past the width
  b->bits[b->stride * 2 + 0] = 0x10;  // x 3
  RasterRect r;
  ASSERT_EQ(RasterMonoBounds(&r, b), 1);
  EXPECT_EQ(r.left, 3);
  EXPECT_EQ(r.right, 9);
  EXPECT_EQ(r.top, 2);
  EXPECT_EQ(r.bottom, 1);
  // The call writes to the bitmap: at width 10 the second byte keeps its top two bits, so 0xFF
  // becomes 0xC0.
  EXPECT_EQ(b->bits[b->stride * 1 + 1], 0xC0);
  RasterFillBits(b, 0);
  b->bits[1] = 0x3F;  // only bits past the width
  EXPECT_EQ(RasterMonoBounds(&r, b), 0);
  EXPECT_EQ(r.right, -1);
  EXPECT_EQ(b->bits[1], 0x00);
  RasterFreeBitmap(b);
}

TEST(RunMaskTest, FailedReencodingKeepsTheOldRows) {
  const uint8_t bits = 0x3C;
  RunMask* m = RasterCreateRunMask(8, 1);
  ASSERT_EQ(RasterRunMaskFromBits(m, &bits, 4), 1);
  std::vector<uint8_t> before(m->data, m->data + m->dataSize);
  const uint8_t other = 0xFF;
  // With a limit of 0 the next allocation fails, so the new rows must be built apart from the old
  // ones and swapped in only on success. The limit stays in force until -1 lifts it.
  RasterLimitAllocations(0);
  EXPECT_EQ(RasterRunMaskFromBits(m, &other, 4), 0);
  EXPECT_EQ(RasterClearRunMask(m), 0);
  RasterLimitAllocations(-1);
  EXPECT_EQ(std::vector<uint8_t>(m->data, m->data + m->dataSize), before);
  // A combination that runs out of memory keeps the target's rows.
  RunMask* source = RasterCopyRunMask(m);
  RasterLimitAllocations(0);
  EXPECT_EQ(RasterBlitRunMask(m, 0, 0, 8, 1, source, 0, 0, 1), 0);
  RasterLimitAllocations(-1);
  EXPECT_EQ(std::vector<uint8_t>(m->data, m->data + m->dataSize), before);
  RasterFreeRunMask(source);
  RasterFreeRunMask(m);
}

// Row records built by hand.
std::vector<uint8_t> Records(const std::vector<std::vector<int>>& rows) {
  std::vector<uint8_t> out;
  for (const auto& runs : rows) {
    // An offset rather than a pointer, because resize may move the buffer.
    size_t at = out.size();
    out.resize(at + 4 + 2 * runs.size());
    // The length includes its own four bytes: three runs give 10.
    RbStore32(out.data() + at, uint32_t(4 + 2 * runs.size()));
    for (size_t i = 0; i < runs.size(); ++i) RbStore16(out.data() + at + 4 + 2 * i, uint32_t(runs[i]));
  }
  return out;
}

TEST(RunMaskTest, StoredRecordsAreCheckedBeforeUse) {
  struct Case {
    const char* name;
    int width, height;
    std::vector<uint8_t> data;
    int ok;
  } cases[] = {
      {"encoded rows", 8, 2, Records({{2, 4, 2}, {8}}), 1},
      {"empty rows", 8, 2, Records({{0}, {0}}), 1},
      {"short rows", 8, 1, Records({{1, 2}}), 1},
      {"spare bytes after the rows", 8, 1, [] { auto d = Records({{8}}); d.resize(64, 0xEE); return d; }(), 1},
      {"no rows at all", 8, 0, {}, 1},
      {"runs past the width", 8, 1, Records({{2, 4, 3}}), 0},
      {"one row missing", 8, 2, Records({{8}}), 0},
      {"record without runs", 8, 1, Records({{}}), 0},
      {"odd length", 8, 1, [] { auto d = Records({{8, 0}}); RbStore32(d.data(), 7); return d; }(), 0},
      {"length past the data", 8, 1, [] { auto d = Records({{8}}); RbStore32(d.data(), 600); return d; }(), 0},
      {"length that wraps", 8, 1, [] { auto d = Records({{8}}); RbStore32(d.data(), 0xFFFFFFFE); return d; }(), 0},
      {"truncated header", 8, 2, [] { auto d = Records({{8}}); d.resize(8); return d; }(), 0},
      {"too many rows", 8, 65536, Records({{8}}), 0},
      {"negative width", -1, 1, Records({{0}}), 0},
  };
  // A row may fall short of the width but not exceed it: {1, 2} passes at width 8, while 2 + 4 + 3
  // = 9 fails. In the truncated case the first record takes 6 of 8 bytes, leaving 2 where a 4-byte
  // length is needed.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(RasterCheckRunMaskData(c.width, c.height, c.data.data(), c.data.size()), c.ok);
    // Loading must accept exactly what the check accepts, and give null for the rest.
    RunMask* m = RasterLoadRunMask(c.width, c.height, c.data.data(), c.data.size());
    EXPECT_EQ(m != nullptr, c.ok == 1);
    if (m) {
      // Spare bytes after the last record are kept as part of the buffer.
      EXPECT_EQ(m->dataSize, c.data.size());
      // Decoding walks each accepted record, including the short rows and the mask of height 0.
      RasterBitmap* b = RasterMonoFromRunMask(m);
      ASSERT_NE(b, nullptr);
      RasterFreeBitmap(b);
    }
    RasterFreeRunMask(m);
  }
}

}  // namespace
