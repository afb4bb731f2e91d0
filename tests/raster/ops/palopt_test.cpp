// Optimised palettes (median cut, popularity, octree) and the inverse map's
// worst-case bound.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "raster/rbinvmap.h"
#include "raster/rbpalopt.h"
#include "tests/raster/ops/ops_fixture.h"

namespace {

using opstest::Bitmap;
using opstest::Palette;

struct Rgb {
  int r, g, b;
  bool operator==(const Rgb& o) const { return r == o.r && g == o.g && b == o.b; }
};

Rgb EntryOf(const RasterPalette* p, int i) {
  const uint8_t* e = RasterPaletteEntries(p) + 3 * i;
  return {e[2], e[1], e[0]};
}

void Fill(RasterBitmap* b, Rgb c) {
  for (int y = 0; y < b->height; ++y)
    for (int x = 0; x < b->width; ++x) {
      uint8_t* p = opstest::Row(b, y) + 3 * x;
      p[0] = static_cast<uint8_t>(c.b), p[1] = static_cast<uint8_t>(c.g), p[2] = static_cast<uint8_t>(c.r);
    }
}

TEST(OptimisedPalette, OneColour) {
  Bitmap b(opstest::Make(RASTER_RGB, 5, 3));
  Fill(b, {10, 20, 30});
  Palette fixed(RasterCreatePalette(RASTER_PAL_FIXED236, 0));
  struct Case {
    int method;
    Rgb first;
  } cases[] = {{RASTER_PALETTE_MEDIAN_CUT, {8, 16, 24}},
               {RASTER_PALETTE_POPULARITY, {8, 16, 24}},
               {RASTER_PALETTE_OCTREE, {10, 20, 30}}};
  for (const Case& c : cases) {
    Palette p(RasterMakePaletteForBitmap(b, c.method, 4));
    ASSERT_NE(p.p, nullptr);
    EXPECT_EQ(p->kind, RASTER_PAL_COLOUR);
    EXPECT_EQ(p->count, 4);
    EXPECT_TRUE(EntryOf(p, 0) == c.first) << c.method;
    for (int i = 1; i < 4; ++i) EXPECT_TRUE(EntryOf(p, i) == EntryOf(fixed, i - 1)) << c.method << " " << i;
  }
}

// Ten colours in ten cells, asked for sixteen.
TEST(OptimisedPalette, FewCellsAreToppedUpFromTheFixedPalette) {
  Bitmap b(opstest::Make(RASTER_RGB, 10, 2));
  for (int x = 0; x < 10; ++x)
    for (int y = 0; y < 2; ++y) {
      uint8_t* p = opstest::Row(b, y) + 3 * x;
      p[0] = static_cast<uint8_t>(8 * x), p[1] = static_cast<uint8_t>(200 - 16 * x), p[2] = static_cast<uint8_t>(25 * x);
    }
  Palette fixed(RasterCreatePalette(RASTER_PAL_FIXED236, 0));
  for (int method : {RASTER_PALETTE_MEDIAN_CUT, RASTER_PALETTE_POPULARITY, RASTER_PALETTE_OCTREE}) {
    Palette p(RasterMakePaletteForBitmap(b, method, 16));
    ASSERT_NE(p.p, nullptr);
    for (int i = 0; i < 6; ++i) EXPECT_TRUE(EntryOf(p, 10 + i) == EntryOf(fixed, i)) << method << " " << i;
    // The computed entries are the ten colours (exact for the octree, the
    // cell colours for the histogram methods), each once.
    for (int x = 0; x < 10; ++x) {
      Rgb want = method == RASTER_PALETTE_OCTREE
                     ? Rgb{25 * x, 200 - 16 * x, 8 * x}
                     : Rgb{(25 * x >> 3) * 255 / 31, ((200 - 16 * x) >> 3) * 255 / 31, (8 * x >> 3) * 255 / 31};
      int found = 0;
      for (int i = 0; i < 10; ++i) found += EntryOf(p, i) == want;
      EXPECT_EQ(found, 1) << method << " colour " << x;
    }
  }
}

TEST(OptimisedPalette, MedianCutIsOrderedBrightestFirst) {
  Bitmap b(opstest::Make(RASTER_RGB, 3, 1));
  uint8_t* p = b->bits;
  const uint8_t px[9] = {0, 0, 40, 255, 255, 255, 0, 128, 0};
  std::memcpy(p, px, 9);
  Palette pal(RasterMakePaletteForBitmap(b, RASTER_PALETTE_MEDIAN_CUT, 3));
  ASSERT_NE(pal.p, nullptr);
  EXPECT_TRUE(EntryOf(pal, 0) == (Rgb{255, 255, 255}));
  EXPECT_TRUE(EntryOf(pal, 1) == (Rgb{0, 131, 0}));  // cell 16
  EXPECT_TRUE(EntryOf(pal, 2) == (Rgb{41, 0, 0}));   // cell 5
}

TEST(OptimisedPalette, PopularityTiesTakeTheLowestCells) {
  // Three cells: blue (lowest index) once, red (highest index) twice, green
  // once.  Asking for 2 puts the threshold at 1, and the cells at it fill
  // the entries in index order: the more frequent red is left out.
  Bitmap b(opstest::Make(RASTER_RGB, 4, 1));
  const uint8_t px[12] = {255, 0, 0, 0, 0, 255, 0, 0, 255, 0, 255, 0};
  std::memcpy(b->bits, px, 12);
  Palette pal(RasterMakePaletteForBitmap(b, RASTER_PALETTE_POPULARITY, 2));
  ASSERT_NE(pal.p, nullptr);
  EXPECT_TRUE(EntryOf(pal, 0) == (Rgb{0, 0, 255}));
  EXPECT_TRUE(EntryOf(pal, 1) == (Rgb{0, 255, 0}));
}

TEST(OptimisedPalette, OtherTypes) {
  Bitmap grey(opstest::Make(RASTER_GREY, 2, 2));
  Palette g(RasterMakePaletteForBitmap(grey, RASTER_PALETTE_OCTREE, 16));
  ASSERT_NE(g.p, nullptr);
  EXPECT_EQ(g->count, 256);
  EXPECT_TRUE(EntryOf(g, 77) == (Rgb{77, 77, 77}));
  Palette src(opstest::MakePalette({{1, 2, 3}, {4, 5, 6}}));
  Bitmap pal(RasterCreatePalettedBitmap(src, 2, 2, 8, 1, 0, 0));
  Palette copy(RasterMakePaletteForBitmap(pal, RASTER_PALETTE_MEDIAN_CUT, 16));
  ASSERT_NE(copy.p, nullptr);
  EXPECT_EQ(copy->count, 2);
  EXPECT_TRUE(EntryOf(copy, 1) == (Rgb{4, 5, 6}));
  Bitmap rgb(opstest::Make(RASTER_RGB, 2, 2));
  EXPECT_EQ(RasterMakePaletteForBitmap(rgb, 7, 16), nullptr);  // unknown method
  EXPECT_EQ(RasterMakePaletteForBitmap(rgb, RASTER_PALETTE_OCTREE, 0), nullptr);
  EXPECT_EQ(RasterMakePaletteForBitmap(rgb, RASTER_PALETTE_OCTREE, 257), nullptr);
}

TEST(OptimisedPalette, FailedAllocationsLeaveNothing) {
  Bitmap b(opstest::Make(RASTER_RGB, 6, 6));
  for (uint32_t i = 0; i < b->imageSize; ++i) b->bits[i] = static_cast<uint8_t>(i * 37);
  for (int method : {RASTER_PALETTE_MEDIAN_CUT, RASTER_PALETTE_POPULARITY, RASTER_PALETTE_OCTREE})
    for (long limit = 0; limit < 4; ++limit) {
      RasterLimitAllocations(limit);
      RasterPalette* p = RasterMakePaletteForBitmap(b, method, 8);
      RasterLimitAllocations(-1);
      RasterFreePalette(p);
    }
}

// A white 4,200 x 4,200 picture wraps 32-bit channel sums of the octree.
TEST(OptimisedPalette, LargeBrightPictureKeepsItsColour) {
  Bitmap b(opstest::Make(RASTER_RGB, 4200, 4200));
  ASSERT_NE(b.b, nullptr);
  std::memset(b->bits, 255, b->imageSize);
  Palette p(RasterMakePaletteForBitmap(b, RASTER_PALETTE_OCTREE, 2));
  ASSERT_NE(p.p, nullptr);
  EXPECT_TRUE(EntryOf(p, 0) == (Rgb{255, 255, 255}));
}

// Median cut's mean (sum x 255) / (count x 31) passes 32 bits once a box
// holds enough bright pixels.
TEST(OptimisedPalette, MedianCutMeanOfManyBrightCells) {
  Bitmap b(opstest::Make(RASTER_RGB, 1000, 800));
  for (int y = 0; y < 800; ++y)
    for (int x = 0; x < 1000; ++x) {
      uint8_t* p = opstest::Row(b, y) + 3 * x;
      p[0] = 255, p[1] = 255, p[2] = static_cast<uint8_t>(255 - 8 * (y / 80));  // 10 cells
    }
  Palette p(RasterMakePaletteForBitmap(b, RASTER_PALETTE_MEDIAN_CUT, 1));
  ASSERT_NE(p.p, nullptr);
  // Each cell holds 80,000 pixels, counted to 65,535; red cells 31 down to 22.
  uint64_t sum = 0;
  for (int k = 0; k < 10; ++k) sum += 65535ull * (31 - k);
  int red = static_cast<int>(sum * 255 / (10ull * 65535 * 31));
  EXPECT_TRUE(EntryOf(p, 0) == (Rgb{red, 255, 255})) << EntryOf(p, 0).r;
}

// Many distinct colours: the octree prunes whole levels while inserting and
// then reduces to the count; every method fills all entries itself.
TEST(OptimisedPalette, ManyColoursFillEveryEntry) {
  Bitmap b(opstest::Make(RASTER_RGB, 400, 400));
  uint32_t seed = 1;
  for (uint32_t i = 0; i < b->imageSize; ++i) {
    seed = seed * 1103515245u + 12345u;
    b->bits[i] = static_cast<uint8_t>(seed >> 16);
  }
  for (int method : {RASTER_PALETTE_MEDIAN_CUT, RASTER_PALETTE_POPULARITY, RASTER_PALETTE_OCTREE})
    for (int count : {2, 16, 256}) {
      Palette p(RasterMakePaletteForBitmap(b, method, count));
      ASSERT_NE(p.p, nullptr) << method;
      EXPECT_EQ(p->count, count);
      // Uniform noise has colours for every entry: nearly all differ.
      int distinct = 0;
      for (int i = 0; i < count; ++i) {
        bool seen = false;
        for (int j = 0; j < i; ++j) seen |= EntryOf(p, i) == EntryOf(p, j);
        distinct += !seen;
      }
      EXPECT_GT(distinct, count * 3 / 4) << method << " " << count;
    }
}

TEST(InverseMap, PrebuildBoundOfOneBlackEntry) {
  const uint8_t entries[3] = {0, 0, 0};
  InverseColourMap* map = InverseMapCreateDefault(1);
  ASSERT_NE(map, nullptr);
  EXPECT_EQ(InverseMapPrebuild(map, entries), 195075);
  EXPECT_EQ(InverseMapPrebuild(map, entries), 195075);  // a second walk reuses the nodes
  InverseMapFree(map);
  // Black and white: the farthest colour from both is mid-range.
  const uint8_t two[6] = {0, 0, 0, 255, 255, 255};
  map = InverseMapCreateDefault(2);
  int32_t bound = InverseMapPrebuild(map, two);
  EXPECT_LT(bound, 195075);
  EXPECT_GE(bound, 3 * 127 * 127);
  EXPECT_EQ(RasterInverseMapLookup(map, 127, 127, 127, two), 0);
  EXPECT_EQ(RasterInverseMapLookup(map, 128, 128, 128, two), 1);
  InverseMapFree(map);
}

}  // namespace
