// Palettes, the fixed palettes' formulas, colours to indices, and the
// inverse colour map against a brute-force nearest search.
#include <gtest/gtest.h>

#include <array>
#include <algorithm>
#include <cstring>
#include <random>
#include <vector>

#include "color/clrmodel.h"
#include "raster/rbengine.h"
#include "raster/rbfixpal.h"
#include "raster/rbhooks.h"
#include "raster/rbinvmap.h"
#include "raster/rbpalette.h"

namespace {

// Checks palettes by building small ones entry by entry, asking the library about them and
// comparing the answers with expected constants or with a brute-force scan over the stored
// entries. Raw entries are read as blue, green, red bytes, while the setter and getter take red,
// green, blue. The first nearest-colour query builds an inverse map that stays attached to the
// palette, so a test that changes entries has to reset the map before it expects new answers.
// Tests that cut off allocation lift the limit again before going on.
RasterPalette* Colours(const std::vector<std::array<int, 3>>& rgb, int kind = RASTER_PAL_COLOUR) {
  RasterPalette* p = RasterCreatePalette(kind, int(rgb.size()));
  for (size_t i = 0; i < rgb.size(); ++i)
    RasterSetPaletteEntry(p, unsigned(i), rgb[i][0], rgb[i][1], rgb[i][2]);
  return p;
}

// Entry bytes run blue, green, red, so red is compared with entry[2]. The largest result, black
// against white, is 3 x 255 x 255 = 195075, which fits an int easily.
int Distance(const uint8_t* entry, int r, int g, int b) {
  return (entry[2] - r) * (entry[2] - r) + (entry[1] - g) * (entry[1] - g) +
         (entry[0] - b) * (entry[0] - b);
}

// The smallest squared distance from a colour to any entry.
int Nearest(const RasterPalette* p, int r, int g, int b) {
  // The start value lies above the largest possible distance of 195075, so the first entry
  // replaces it. The function returns a distance rather than an index because several entries may
  // be equally near.
  int best = 1 << 30;
  for (int i = 0; i < p->count; ++i)
    best = std::min(best, Distance(RasterPaletteEntries(p) + 3 * i, r, g, b));
  return best;
}

TEST(PaletteTest, CreationByKind) {
  struct Case {
    // made is the count the new palette must report, with 0 standing for a refused creation. Kinds
    // 1, 3, 5 and 6 have fixed sizes and ignore count: kind 3 asked for 99 still gets 256. Kinds 2
    // and 4 use it, with 32767 accepted and 32768, 0 and -1 refused.
    int kind, count, made;
  } cases[] = {{1, 0, 2},  {3, 99, 256}, {5, 0, 236}, {6, -4, 16}, {2, 7, 7},   {4, 32767, 32767},
               {2, 0, 0},  {4, -1, 0},   {4, 32768, 0}, {7, 5, 0},  {0, 5, 0}};
  for (const Case& c : cases) {
    RasterPalette* p = RasterCreatePalette(c.kind, c.count);
    EXPECT_EQ(p != nullptr, c.made != 0) << c.kind << " " << c.count;
    if (!p) continue;
    EXPECT_EQ(RasterGetPaletteKind(p), c.kind);
    EXPECT_EQ(RasterGetPaletteCount(p), c.made);
    EXPECT_EQ(p->mapState, 0);
    RasterFreePalette(p);
  }
  // The mask keeps the low 16 bits, so a result of -1 and one of 65535 both pass.
  EXPECT_EQ(RasterGetPaletteCount(nullptr) & 0xFFFF, 0xFFFF);
  EXPECT_EQ(RasterGetPaletteKind(nullptr), 0);
  EXPECT_EQ(RasterFreePalette(nullptr), 1);
}

TEST(PaletteTest, EntriesAreStoredBlueGreenRed) {
  RasterPalette* p = RasterCreatePalette(RASTER_PAL_COLOUR, 3);
  EXPECT_EQ(RasterSetPaletteEntry(p, 1, 10, 20, 30), 1);
  // Entries are three bytes each, so entry 1 starts at byte 3.
  const uint8_t* e = RasterPaletteEntries(p) + 3;
  EXPECT_EQ(e[0], 30);
  EXPECT_EQ(e[2], 10);
  int r = -1, g = -1, b = -1;
  EXPECT_EQ(RasterGetPaletteEntry(p, &r, &g, &b, 1), 1);
  EXPECT_EQ(r, 10);
  EXPECT_EQ(b, 30);
  EXPECT_EQ(RasterSetPaletteEntry(p, 3, 1, 1, 1), 0);
  // Set to a value no channel can hold, so the check after the refused read shows that the output
  // was left alone.
  r = -1;
  EXPECT_EQ(RasterGetPaletteEntry(p, &r, &g, &b, 3), 0);
  EXPECT_EQ(r, -1);
  RasterPalette* copy = RasterCopyPalette(p);
  ASSERT_NE(copy, nullptr);
  EXPECT_EQ(std::memcmp(RasterPaletteEntries(copy), RasterPaletteEntries(p), 9), 0);
  RasterFreePalette(copy);
  RasterFreePalette(p);
}

TEST(PaletteTest, Classification) {
  std::vector<std::array<int, 3>> ramp16, ramp256, shuffled;
  // Level i is stored as i and not stretched to 255, because the ramp kind depends on each grey
  // being equal to its own index.
  for (int i = 0; i < 16; ++i) ramp16.push_back({i, i, i});
  for (int i = 0; i < 256; ++i) ramp256.push_back({i, i, i});
  shuffled = ramp256;
  // Every entry is still grey after the swap, but 10 and 11 no longer match their indices, which
  // turns the expected kind from 3 to 2.
  std::swap(shuffled[10], shuffled[11]);
  struct Case {
    const char* name;
    std::vector<std::array<int, 3>> entries;
    int kind;
  } cases[] = {
      {"black, white", {{0, 0, 0}, {255, 255, 255}}, 1},
      {"white, black", {{255, 255, 255}, {0, 0, 0}}, 2},
      {"black, red", {{0, 0, 0}, {255, 0, 0}}, 4},
      {"16-level ramp", ramp16, 3},
      {"256-level ramp", ramp256, 3},
      {"ramp out of order", shuffled, 2},
      {"one black", {{0, 0, 0}}, 3},
      {"one grey", {{9, 9, 9}}, 2},
  };
  for (const Case& c : cases) {
    // The palette starts as kind 4, so an expected 1, 2 or 3 can come from the classification
    // alone.
    RasterPalette* p = Colours(c.entries);
    EXPECT_EQ(RasterClassifyPalette(p), 1);
    EXPECT_EQ(p->kind, c.kind) << c.name;
    RasterFreePalette(p);
  }
  for (int kind : {5, 6}) {
    RasterPalette* fixed = RasterCreatePalette(kind, 0);
    RasterPalette* copy = RasterCopyPalette(fixed);
    // Overwriting the kind makes the classifier recognise the fixed palette from its entries, not
    // from the label that was copied.
    copy->kind = RASTER_PAL_COLOUR;
    RasterClassifyPalette(copy);
    EXPECT_EQ(copy->kind, kind);
    // This flips the lowest bit of entry 5's green byte, 0 in both fixed palettes. One entry that
    // is off by 1 is enough to lose the fixed kind.
    RasterPaletteEntries(copy)[3 * 5 + 1] ^= 1;
    RasterClassifyPalette(copy);
    EXPECT_EQ(copy->kind, RASTER_PAL_COLOUR);
    RasterFreePalette(copy);
    RasterFreePalette(fixed);
  }
  EXPECT_EQ(RasterClassifyPalette(nullptr), 0);
}

TEST(PaletteTest, NearestGreyIndex) {
  // Entries 0 and 3 have unequal channels and are passed over, even though 15,15,16 is very close
  // to the greys asked for. For 16 the choice is between 10, 6 away, and 20, 4 away.
  RasterPalette* p = Colours({{255, 0, 0}, {10, 10, 10}, {20, 20, 20}, {15, 15, 16}});
  EXPECT_EQ(RasterNearestGreyIndex(p, 15), 1);  // a tie keeps the first
  EXPECT_EQ(RasterNearestGreyIndex(p, 16), 2);
  EXPECT_EQ(RasterNearestGreyIndex(p, 0), 1);
  RasterFreePalette(p);
  RasterPalette* none = Colours({{255, 0, 0}, {0, 1, 2}});
  EXPECT_EQ(RasterNearestGreyIndex(none, 100), 3);
  RasterFreePalette(none);
}

TEST(PaletteTest, NearestIndexBuildsAndKeepsTheMap) {
  RasterPalette* p = Colours({{0, 0, 0}, {255, 255, 255}, {255, 0, 0}});
  EXPECT_EQ(p->mapState, 0);
  EXPECT_EQ(RasterNearestPaletteIndex(p, 200, 30, 20), 2);
  EXPECT_EQ(p->mapState, 1);
  // The pointer is kept so that the next query can be shown to reuse the map instead of building
  // another.
  InverseColourMap* map = p->map;
  // A narrow win for white: its squared distance is 3 x 127 x 127 = 48387, against 48897 for red
  // and 49152 for black.
  EXPECT_EQ(RasterNearestPaletteIndex(p, 128, 128, 128), 1);
  EXPECT_EQ(p->map, map);
  // Entries change: the map answers from the old entries until it is reset.
  RasterSetPaletteEntry(p, 2, 0, 0, 255);
  EXPECT_EQ(RasterNearestPaletteIndex(p, 200, 30, 20), 2);
  RasterResetInverseMap(p);
  // Red is gone from the palette, so black is now nearest at 41300, ahead of blue at 96125 and
  // white at 108875.
  EXPECT_EQ(RasterNearestPaletteIndex(p, 200, 30, 20), 0);
  EXPECT_EQ(RasterNearestPaletteIndex(p, 10, 10, 250), 2);
  const uint8_t in[3] = {250, 10, 10};  // blue, green, red
  uint8_t out[3] = {};
  EXPECT_EQ(RasterNearestPaletteColour(p, in, out), 1);
  EXPECT_EQ(out[0], 255);
  EXPECT_EQ(RasterFreeInverseMap(p), 1);
  EXPECT_EQ(p->map, nullptr);
  RasterFreePalette(p);
  // 300 entries are more than an inverse map accepts. The query then answers 0, and mapState stays
  // 0 because no map was made.
  RasterPalette* big = RasterCreatePalette(RASTER_PAL_COLOUR, 300);
  std::memset(RasterPaletteEntries(big), 0x80, 900);
  EXPECT_EQ(RasterNearestPaletteIndex(big, 1, 2, 3), 0);
  EXPECT_EQ(big->mapState, 0);
  EXPECT_EQ(RasterBuildInverseMap(big, 1), 0);
  RasterFreePalette(big);
  RasterPalette* small = Colours({{1, 2, 3}});
  EXPECT_EQ(RasterBuildInverseMap(small, 2), 0);
  // With allocation cut off the map cannot be built, so the query falls back to 0 and leaves
  // mapState at 0. Passing -1 lifts the limit, which later allocations depend on.
  RasterLimitAllocations(0);
  EXPECT_EQ(RasterNearestPaletteIndex(small, 1, 2, 3), 0);
  RasterLimitAllocations(-1);
  EXPECT_EQ(small->mapState, 0);
  RasterFreePalette(small);
}

TEST(FixedPaletteTest, BuiltInContents) {
  RasterPalette* cube = RasterCreatePalette(RASTER_PAL_FIXED236, 0);
  int r, g, b;
  // The cube index is 36 x red step + 6 x green step + blue step, with 51 between steps. Steps 1,
  // 4 and 5 therefore give 51, 204 and 255.
  RasterGetPaletteEntry(cube, &r, &g, &b, 36 * 1 + 6 * 4 + 5);
  EXPECT_EQ(r, 51);
  EXPECT_EQ(g, 204);
  EXPECT_EQ(b, 255);
  // Grey k is k x 255 / 19 rounded down: for k = 7 that is 93.9, stored as 93. The ramp follows
  // the 216 cube entries.
  const int greys[20] = {0, 13, 26, 40, 53, 67, 80, 93, 107, 120,
                         134, 147, 161, 174, 187, 201, 214, 228, 241, 255};
  for (int k = 0; k < 20; ++k) {
    RasterGetPaletteEntry(cube, &r, &g, &b, unsigned(216 + k));
    EXPECT_EQ(r, greys[k]);
    EXPECT_EQ(b, greys[k]);
  }
  RasterFreePalette(cube);
  // Rows are red, green, blue. The darker grey 128 sits at 7 and the lighter 192 at 8, an order
  // the nearest-index cases rely on.
  const int vga[16][3] = {{0, 0, 0},     {128, 0, 0},   {0, 128, 0},   {128, 128, 0},
                          {0, 0, 128},   {128, 0, 128}, {0, 128, 128}, {128, 128, 128},
                          {192, 192, 192}, {255, 0, 0}, {0, 255, 0},   {255, 255, 0},
                          {0, 0, 255},   {255, 0, 255}, {0, 255, 255}, {255, 255, 255}};
  RasterPalette* sixteen = RasterCreatePalette(RASTER_PAL_FIXED16, 0);
  for (int i = 0; i < 16; ++i) {
    RasterGetPaletteEntry(sixteen, &r, &g, &b, unsigned(i));
    EXPECT_EQ(r, vga[i][0]) << i;
    EXPECT_EQ(g, vga[i][1]) << i;
    EXPECT_EQ(b, vga[i][2]) << i;
  }
  RasterFreePalette(sixteen);
}

TEST(FixedPaletteTest, ColourToFixedIndex) {
  // Equal channels go to the grey ramp at 216: 7 gives 217, since 13 is nearer than 0. Pure black
  // and the values 249 and 255 go to the cube corners 0 and 215 instead.
  struct Case {
    // Unequal channels are clamped to 0..255 and rounded to the nearest multiple of 51. For
    // 230,229,0 the steps are 5, 4 and 0, so the index is 180 + 24 = 204.
    int r, g, b, index;
  } cases[] = {
      {0, 0, 0, 0},       {255, 255, 255, 215}, {128, 128, 128, 226}, {1, 1, 1, 216},
      {6, 6, 6, 216},     {7, 7, 7, 217},       {248, 248, 248, 235}, {249, 249, 249, 215},
      {25, 0, 0, 0},      {26, 0, 0, 36},       {255, 0, 1, 180},     {230, 229, 0, 204},
      {-5, -5, -5, 0},    {300, 0, 0, 180},     {0, 77, 76, 6 * 2 + 1},
  };
  for (const Case& c : cases)
    EXPECT_EQ(RasterNearestFixedIndex(c.r, c.g, c.b), c.index) << c.r << "," << c.g << "," << c.b;
}

TEST(FixedPaletteTest, ColourToVgaIndex) {
  // Two rows pin down ties. Grey 64 is as far from black as from entry 7 and must give 7, and grey
  // 160, midway between 128 and 192, must give 7 as well.
  struct Case {
    int r, g, b, index;
  } cases[] = {
      {200, 200, 200, 8}, {100, 0, 0, 1},  {255, 0, 0, 9},     {63, 63, 63, 0},
      {160, 160, 160, 7}, {64, 64, 64, 7}, {255, 255, 255, 15}, {0, 0, 140, 4},     {0, 0, 200, 12},
      {0, 120, 0, 2},     {192, 192, 192, 8},
  };
  for (const Case& c : cases)
    EXPECT_EQ(RasterNearestVgaIndex(c.r, c.g, c.b), c.index) << c.r << "," << c.g << "," << c.b;
}

TEST(FixedPaletteTest, TableFormAgreesEverywhere) {
  // The 511 slots hold the squares of -255 to 255. The returned pointer is indexed by the signed
  // difference itself, so storage has to stay alive while squares is used.
  int32_t storage[511];
  const int32_t* squares = RasterFillSquareTable(storage);
  EXPECT_EQ(squares[-255], 65025);
  EXPECT_EQ(squares[0], 0);
  // Every one of the 2^24 colours; one failure count keeps the loop cheap.
  long differ = 0;
  // The increment is reached only when the two forms disagree, and it yields 0 just once, so these
  // keep the first differing colour.
  int firstR = -1, firstG = -1, firstB = -1;
  for (int r = 0; r < 256; ++r)
    for (int g = 0; g < 256; ++g)
      for (int b = 0; b < 256; ++b)
        if (RasterNearestVgaIndexTable(squares, r, g, b) != RasterNearestVgaIndex(r, g, b) &&
            differ++ == 0)
          firstR = r, firstG = g, firstB = b;
  EXPECT_EQ(differ, 0) << "first at " << firstR << "," << firstG << "," << firstB;
}

TEST(FixedPaletteTest, FullScanFindsTheFirstNearestEntry) {
  int32_t storage[511];
  const int32_t* squares = RasterFillSquareTable(storage);
  // Entries 1 and 2 are the same grey, so a query near them shows that the lower index wins.
  const uint8_t entries[] = {0, 0, 0, 10, 10, 10, 10, 10, 10, 200, 0, 0};
  EXPECT_EQ(RasterNearestEntryBySquares(squares, 9, 9, 9, entries, 4), 1);
  EXPECT_EQ(RasterNearestEntryBySquares(squares, 0, 0, 250, entries, 4), 3);  // blue byte first
  EXPECT_EQ(RasterNearestEntryBySquares(squares, 9, 9, 9, entries, 0), 0);
}

TEST(FixedPaletteTest, DrawingColoursBecomeIndicesAndBack) {
  RasterPalette* p = Colours({{0, 0, 0}, {255, 255, 255}, {0, 200, 0}});
  ColourRecord in{}, out{};
  in.model = CLR_MODEL_PALINDEX;
  in.c[0] = 7;  // past the count: the palette's last entry
  RasterColourToIndex(&out, p, &in);
  EXPECT_EQ(out.model, CLR_MODEL_PALINDEX);
  EXPECT_EQ(out.paletteType, PAL_TYPE_CUSTOM);
  EXPECT_EQ(RasterColourIndexOf(&out), 2);
  in.c[0] = 1;  // an index the palette holds is kept
  RasterColourToIndex(&out, p, &in);
  EXPECT_EQ(RasterColourIndexOf(&out), 1);
  // Back to an index past the count for the last conversion below. Converting to an index moves it
  // to the last entry, whereas converting to RGB gives black.
  in.c[0] = 7;
  ColourRecord rgb{};
  rgb.model = CLR_MODEL_RGB;
  rgb.c[1] = 180;  // green
  RasterColourToIndex(&out, p, &rgb);
  EXPECT_EQ(RasterColourIndexOf(&out), 2);
  ColourRecord back{};
  RasterColourToRgb(&back, p, &out);
  EXPECT_EQ(back.model, CLR_MODEL_RGB);
  // The palette entry's 200 comes back, not the 180 that went in, since the index carries nothing
  // of the original colour.
  EXPECT_EQ(back.c[1], 200);
  // An index the palette does not hold reads as black.
  back.c[1] = 99;
  RasterColourToRgb(&back, p, &in);
  EXPECT_EQ(back.c[1], 0);
  RasterFreePalette(p);
}

TEST(InverseMapTest, SmallPalettes) {
  RasterPalette* one = Colours({{40, 50, 60}});
  for (int v : {0, 77, 255, 300, -1}) EXPECT_EQ(RasterNearestPaletteIndex(one, v, v, v), 0);
  // The queries above have already built the map, and asking for it again still reports success.
  ASSERT_EQ(RasterBuildInverseMap(one, 1), 1);
  RasterFreePalette(one);
  RasterPalette* bw = Colours({{0, 0, 0}, {255, 255, 255}});
  EXPECT_EQ(RasterNearestPaletteIndex(bw, 127, 127, 127), 0);
  EXPECT_EQ(RasterNearestPaletteIndex(bw, 128, 128, 128), 1);
  RasterFreePalette(bw);
  // Red 1 is exactly 1 away from both entries, and the first one is expected.
  RasterPalette* tie = Colours({{0, 0, 0}, {2, 0, 0}});
  EXPECT_EQ(RasterNearestPaletteIndex(tie, 1, 0, 0), 0);
  RasterFreePalette(tie);
  EXPECT_EQ(InverseMapCreateDefault(257), nullptr);
  EXPECT_EQ(InverseMapCreateDefault(0), nullptr);
}

TEST(InverseMapTest, PrebuildBoundsTheWorstDistance) {
  RasterPalette* black = Colours({{0, 0, 0}});
  InverseColourMap* map = InverseMapCreateDefault(1);
  // With black as the sole entry the worst colour is white, at 3 x 255 x 255 = 195075.
  EXPECT_EQ(InverseMapPrebuild(map, RasterPaletteEntries(black)), 195075);
  EXPECT_EQ(InverseMapPrebuild(map, RasterPaletteEntries(black)), 195075);  // walks again
  InverseMapFree(map);
  RasterFreePalette(black);
  RasterPalette* cube = RasterCreatePalette(RASTER_PAL_FIXED236, 0);
  map = InverseMapCreateDefault(236);
  int32_t bound = InverseMapPrebuild(map, RasterPaletteEntries(cube));
  // Every colour lies within the bound of its nearest entry.
  std::mt19937 rng(7);
  for (int i = 0; i < 2000; ++i) {
    int r = int(rng() % 256), g = int(rng() % 256), b = int(rng() % 256);
    ASSERT_LE(Nearest(cube, r, g, b), bound);
  }
  // 195075 is the largest distance between any two colours, so a bound that high would have let
  // the loop above pass trivially.
  EXPECT_LT(bound, 195075);
  InverseMapFree(map);
  RasterFreePalette(cube);
}

// Seeded palettes of every size: the map's answer is always at the
// smallest distance any entry has, before and after the entries change.
TEST(InverseMapTest, AgreesWithBruteForceOnSeededSamples) {
  std::mt19937 rng(20261215);
  for (int trial = 0; trial < 24; ++trial) {
    // The first four trials fix the sizes 1 to 4, so the smallest palettes are covered whatever
    // the generator yields.
    int count = trial < 4 ? 1 + trial : 1 + int(rng() % 256);
    RasterPalette* p = RasterCreatePalette(RASTER_PAL_COLOUR, count);
    bool clustered = trial % 3 == 0;  // near duplicates make many ties
    auto channel = [&] { return clustered ? 100 + int(rng() % 9) : int(rng() % 256); };
    for (int i = 0; i < count; ++i) {
      int r = channel(), g = channel(), b = channel();
      RasterSetPaletteEntry(p, unsigned(i), r, g, b);
    }
    // Half the maps get their upper tree levels first, as the ordered
    // dithering does, before any cell is asked for.
    if (trial % 2) {
      ASSERT_EQ(RasterBuildInverseMap(p, 1), 1);
      InverseMapPrebuild(p->map, RasterPaletteEntries(p));
    }
    // The second round asks about the entries changed at the end of the first, this time with no
    // prebuild call.
    for (int round = 0; round < 2; ++round) {
      for (int i = 0; i < 1500; ++i) {
        int r = int(rng() % 256), g = int(rng() % 256), b = int(rng() % 256);
        int index = RasterNearestPaletteIndex(p, r, g, b);
        ASSERT_GE(index, 0);
        ASSERT_LT(index, count);
        // Distances are compared, not indices, because the map may pick another entry than the
        // scan when several are equally near.
        ASSERT_EQ(Distance(RasterPaletteEntries(p) + 3 * index, r, g, b), Nearest(p, r, g, b))
            << "palette " << trial << " of " << count << ", colour " << r << "," << g << "," << b;
      }
      // Move some entries, reset, and ask again.
      for (int i = 0; i < count; i += 3)
        RasterSetPaletteEntry(p, unsigned(i), int(rng() % 256), int(rng() % 256), int(rng() % 256));
      RasterResetInverseMap(p);
    }
    RasterFreePalette(p);
  }
}

TEST(InverseMapTest, AFailedCellBuildIsRetried) {
  RasterPalette* p = Colours({{0, 0, 0}, {255, 255, 255}, {255, 0, 0}, {0, 0, 255}});
  ASSERT_EQ(RasterBuildInverseMap(p, 1), 1);
  // Fill the pool's first block so that the next cell needs a new one.
  InverseColourMap* map = p->map;
  // This leaves 8 bytes in the block, too few for the next cell.
  map->pool->cursor = sizeof(map->pool->data) - 8;
  RasterLimitAllocations(0);
  // The true answer is entry 2, so 0 here is the result of the failed build. The same query must
  // give 2 once memory is available, which shows that the failure was not stored as the cell's
  // content.
  EXPECT_EQ(RasterInverseMapLookup(map, 250, 5, 5, RasterPaletteEntries(p)), 0);
  RasterLimitAllocations(-1);
  EXPECT_EQ(RasterInverseMapLookup(map, 250, 5, 5, RasterPaletteEntries(p)), 2);
  EXPECT_EQ(RasterInverseMapLookup(map, 5, 5, 250, RasterPaletteEntries(p)), 3);
  RasterFreePalette(p);
}

}  // namespace
