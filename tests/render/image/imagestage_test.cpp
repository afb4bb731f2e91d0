// The image stage: point copy and the 2 x 2 tent filter.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <random>
#include <vector>

#include "render/driver.h"
#include "render/image.h"

namespace {

MacRect Rect(int16_t top, int16_t left, int16_t bottom, int16_t right) {
  MacRect r;
  r.top = top;
  r.left = left;
  r.bottom = bottom;
  r.right = right;
  return r;
}

// A filtered stage over a colour buffer for one tile (in pixels), with the
// buffer grown by the filter's 4 samples on every side, and an output of
// the tile's pixels.
struct FilterFixture {
  ImageMapping mapping;
  ImageStage* stage = nullptr;
  ScanBuffer colour;
  ScanBuffer output;
  std::vector<uint32_t> pixels;
  MacRect tile;

  FilterFixture(MacRect viewPixels, MacRect tileRect) : tile(tileRect) {
    RndSetupImageMapping(&viewPixels, 0, 0, 1, 1, 2, &mapping);
    stage = RndNewImageStage(&mapping, kImageStageFilter);
    MacRect samples = Rect(0, 0, (int16_t)((tile.bottom - tile.top) * 2 + 8),
                           (int16_t)((tile.right - tile.left) * 2 + 8));
    MacPoint size = {samples.bottom, samples.right};
    EXPECT_EQ(RndSetupImageStage(stage, &size), 1);
    MacPoint origin = {(int16_t)(tile.top * 2 - 4), (int16_t)(tile.left * 2 - 4)};
    EXPECT_EQ(RndNewScanBuffer(&colour, 4, &samples, &origin), 1);
    RndLockScanBuffer(&colour);
    uint32_t zero = 0;
    RndFillScanBuffer(&colour, &zero);
    pixels.assign((size_t)viewPixels.bottom * viewPixels.right, 0xDEADBEEFu);
    RndExternalScanBuffer(&output, viewPixels.right, pixels.data(), &viewPixels);
    RndLockScanBuffer(&output);
  }
  ~FilterFixture() {
    RndDisposeScanBuffer(&colour);
    RndDisposeScanBuffer(&output);
    RndDisposeImageStage(stage);
  }
  void Set(int32_t row, int32_t col, uint32_t v) { std::memcpy(RndScanBufferAt(&colour, row, col), &v, 4); }
  uint32_t Get(int32_t row, int32_t col) const {
    uint32_t v;
    std::memcpy(&v, RndScanBufferAt(&colour, row, col), 4);
    return v;
  }
  uint32_t Pixel(int32_t row, int32_t col) const { return pixels[(size_t)row * output.rowBytes / 4 + col]; }
  int32_t Run() { return RndRunImageStage(stage, &colour, &output, &mapping, &tile, nullptr); }
};

// The tent (1, 2, 1) x (1, 2, 1) / 16 about sample (2 row, 2 col), per byte,
// with the alpha cut-off, written plainly.
uint32_t ReferenceTent(const std::vector<uint32_t>& s, int32_t stride, int32_t r0, int32_t c0,
                       int32_t row, int32_t col) {
  static const int32_t w[3] = {1, 2, 1};
  int32_t acc[4] = {0, 0, 0, 0};
  for (int dy = -1; dy <= 1; ++dy)
    for (int dx = -1; dx <= 1; ++dx) {
      uint32_t v = s[(size_t)(2 * row + dy - r0) * stride + (2 * col + dx - c0)];
      for (int b = 0; b < 4; ++b) acc[b] += w[dy + 1] * w[dx + 1] * (int32_t)((v >> (8 * b)) & 0xFF);
    }
  if (acc[3] / 16 < 5) return 0;
  uint32_t out = 0;
  for (int b = 0; b < 4; ++b) out |= (uint32_t)(acc[b] / 16) << (8 * b);
  return out;
}

TEST(ImageStage, KindsAndBorders) {
  ImageMapping m;
  MacRect px = Rect(0, 0, 10, 10);
  RndSetupImageMapping(&px, 0, 0, 1, 1, 1, &m);
  ImageStage* point = RndNewImageStage(&m, kImageStagePoint);
  ASSERT_NE(point, nullptr);
  EXPECT_EQ(RndImageStageIsPoint(point), 1);
  EXPECT_EQ(RndImageStageBorder(point), 0.0f);
  // A filtered stage without two samples per pixel falls back to the point set-up.
  ImageStage* fallback = RndNewImageStage(&m, kImageStageFilter);
  EXPECT_EQ(RndImageStageBorder(fallback), 2.0f);
  MacPoint size = {10, 10};
  EXPECT_EQ(RndSetupImageStage(fallback, &size), 1);
  EXPECT_EQ(RndImageStageIsPoint(fallback), 1);
  EXPECT_EQ(fallback->main, &RndStagePointRun);
  EXPECT_EQ(fallback->lineBuffer, nullptr);
  RndDisposeImageStage(point);
  RndDisposeImageStage(fallback);

  RndSetupImageMapping(&px, 0, 0, 1, 1, 2, &m);
  ImageStage* filter = RndNewImageStage(&m, kImageStageFilter);
  size = {28, 28};
  EXPECT_EQ(RndSetupImageStage(filter, &size), 1);
  EXPECT_EQ(RndImageStageIsPoint(filter), 0);
  EXPECT_EQ(filter->shift, 12);
  EXPECT_EQ(filter->tapsH, 9);
  EXPECT_NE(filter->lineBuffer, nullptr);
  RndDisposeImageStage(filter);
}

TEST(ImageStage, PointStageCopiesTheTilesSamples) {
  ImageMapping m;
  MacRect view = Rect(0, 0, 6, 8);
  RndSetupImageMapping(&view, 0, 0, 1, 1, 1, &m);
  ImageStage* stage = RndNewImageStage(&m, kImageStagePoint);
  MacPoint size = {6, 8};
  RndSetupImageStage(stage, &size);
  ScanBuffer colour, output;
  MacRect tile = Rect(2, 3, 5, 7);
  MacRect tileSize = Rect(0, 0, 3, 4);
  MacPoint origin = {2, 3};
  RndNewScanBuffer(&colour, 4, &tileSize, &origin);
  RndLockScanBuffer(&colour);
  for (int r = 2; r < 5; ++r)
    for (int c = 3; c < 7; ++c) {
      uint32_t v = 0xFF000000u | (uint32_t)(r << 8) | (uint32_t)c;
      std::memcpy(RndScanBufferAt(&colour, r, c), &v, 4);
    }
  std::vector<uint32_t> pixels(6 * 8, 0x12345678u);
  RndExternalScanBuffer(&output, 8, pixels.data(), &view);
  RndLockScanBuffer(&output);
  EXPECT_EQ(RndRunImageStage(stage, &colour, &output, &m, &tile, nullptr), 0);
  for (int r = 0; r < 6; ++r)
    for (int c = 0; c < 8; ++c) {
      bool inside = r >= 2 && r < 5 && c >= 3 && c < 7;
      uint32_t want = inside ? 0xFF000000u | (uint32_t)(r << 8) | (uint32_t)c : 0x12345678u;
      EXPECT_EQ(pixels[r * 8 + c], want) << r << "," << c;
    }
  RndDisposeScanBuffer(&colour);
  RndDisposeScanBuffer(&output);
  RndDisposeImageStage(stage);
}

// Random samples catch a horizontal pass that reads a tap it has already
// overwritten: every output pixel must equal the plainly computed tent.
TEST(ImageStage, FilterIsTheTentOfTheSamplesForTilesAnywhere) {
  const MacRect tiles[] = {Rect(0, 0, 5, 7), Rect(3, 5, 9, 12), Rect(10, 2, 11, 3)};
  std::mt19937 rng(6);
  for (const MacRect& tile : tiles) {
    FilterFixture f(Rect(0, 0, 16, 16), tile);
    int32_t r0 = f.colour.rect.top, c0 = f.colour.rect.left;
    int32_t stride = f.colour.width;
    std::vector<uint32_t> copy((size_t)f.colour.width * f.colour.height);
    for (int32_t r = f.colour.rect.top; r < f.colour.rect.bottom; ++r)
      for (int32_t c = f.colour.rect.left; c < f.colour.rect.right; ++c) {
        uint32_t v = rng();
        f.Set(r, c, v);
        copy[(size_t)(r - r0) * stride + (c - c0)] = v;
      }
    ASSERT_EQ(f.Run(), 0);
    for (int32_t r = 0; r < 16; ++r)
      for (int32_t c = 0; c < 16; ++c) {
        bool inside = r >= tile.top && r < tile.bottom && c >= tile.left && c < tile.right;
        uint32_t want = inside ? ReferenceTent(copy, stride, r0, c0, r, c) : 0xDEADBEEFu;
        ASSERT_EQ(f.Pixel(r, c), want) << "tile " << tile.top << "," << tile.left << " pixel " << r << "," << c;
      }
  }
}

TEST(ImageStage, FlatAreaKeepsItsColourAndSilhouetteIsHalfStrength) {
  FilterFixture f(Rect(0, 0, 4, 8), Rect(0, 0, 4, 8));
  // Samples of columns below 8 are covered by a face of colour 0xFFC08040.
  for (int32_t r = f.colour.rect.top; r < f.colour.rect.bottom; ++r)
    for (int32_t c = f.colour.rect.left; c < 8; ++c) f.Set(r, c, 0xFFC08040u);
  ASSERT_EQ(f.Run(), 0);
  EXPECT_EQ(f.Pixel(1, 1), 0xFFC08040u);  // wholly inside: exact
  EXPECT_EQ(f.Pixel(1, 6), 0u);           // wholly outside: all four bytes 0
  // Pixel column 4 is centred on sample 8, the first uncovered one: a
  // quarter of the weight is covered (alpha 63).  Sample 7 is covered.
  uint32_t edge = f.Pixel(1, 4);
  EXPECT_EQ(edge >> 24, 0xFFu / 4);
  EXPECT_EQ((edge >> 16) & 0xFF, 0xC0u / 4);
  // Cover the centre sample too: half the weight (alpha about 128), colours
  // about half strength, not divided by the coverage.
  // The filter works in place over the colour samples, so they are laid
  // down again first.
  for (int32_t r = f.colour.rect.top; r < f.colour.rect.bottom; ++r)
    for (int32_t c = f.colour.rect.left; c < f.colour.rect.right; ++c) f.Set(r, c, c < 8 ? 0xFFC08040u : 0u);
  f.Set(2, 8, 0xFFC08040u);
  f.pixels.assign(f.pixels.size(), 0);
  ASSERT_EQ(f.Run(), 0);
  edge = f.Pixel(1, 4);
  EXPECT_NEAR((int)(edge >> 24), 128, 1);
  EXPECT_NEAR((int)((edge >> 16) & 0xFF), 0xC0 / 2, 1);
  EXPECT_NEAR((int)((edge >> 8) & 0xFF), 0x80 / 2, 1);
  EXPECT_NEAR((int)(edge & 0xFF), 0x40 / 2, 1);
}

TEST(ImageStage, FilteredAlphaOfFourOrLessGivesZero) {
  // One covered sample at the centre of pixel (1, 1): weight 4 / 16.
  const struct {
    uint32_t sample;
    uint32_t want;
  } cases[] = {
      {0x13FFFFFFu, 0u},           // alpha 19 x 4 / 16 = 4: cut
      {0x14FFFFFFu, 0x053F3F3Fu},  // alpha 20 gives 5: kept, colours 255 / 4
  };
  for (const auto& k : cases) {
    FilterFixture f(Rect(0, 0, 3, 3), Rect(0, 0, 3, 3));
    f.Set(2, 2, k.sample);
    ASSERT_EQ(f.Run(), 0);
    EXPECT_EQ(f.Pixel(1, 1), k.want) << std::hex << k.sample;
  }
}

uint32_t gClock = 0;
uint32_t SteppingClock() { return gClock += 20; }
int32_t StopYield() { return 2; }

TEST(ImageStage, StopsWhenTheTimeSliceAnswersStop) {
  RndSetClock(SteppingClock);
  RndSetYieldCallback(StopYield);
  RndResetTimeSlice();
  {
    FilterFixture f(Rect(0, 0, 4, 4), Rect(0, 0, 4, 4));
    EXPECT_EQ(f.Run(), 1);
  }
  {
    ImageMapping m;
    MacRect view = Rect(0, 0, 50, 50);
    RndSetupImageMapping(&view, 0, 0, 1, 1, 1, &m);
    ImageStage* stage = RndNewImageStage(&m, kImageStagePoint);
    ScanBuffer colour, output;
    RndNewScanBuffer(&colour, 4, &view, nullptr);
    RndLockScanBuffer(&colour);
    std::vector<uint32_t> pixels(2500, 0);
    RndExternalScanBuffer(&output, 50, pixels.data(), &view);
    RndLockScanBuffer(&output);
    EXPECT_EQ(RndRunImageStage(stage, &colour, &output, &m, &view, nullptr), 1);
    RndDisposeScanBuffer(&colour);
    RndDisposeImageStage(stage);
  }
  RndSetYieldCallback(nullptr);
  RndSetClock(nullptr);
}

}  // namespace

namespace {

TEST(ImageStage, KnownContentFiltersAsTheWholeAndReportsWhatItWrote) {
  // Samples only inside a rectangle (zero elsewhere): told where they are,
  // the stage must give the pixels of the whole filter, and leave every
  // sample outside the rectangle it reports back as zero.
  const MacRect tiles[] = {Rect(0, 0, 16, 16), Rect(3, 5, 9, 12), Rect(10, 2, 11, 3)};
  std::mt19937 rng(42);
  for (const MacRect& tile : tiles) {
    for (int round = 0; round < 12; ++round) {
      FilterFixture whole(Rect(0, 0, 16, 16), tile), known(Rect(0, 0, 16, 16), tile);
      const MacRect& b = whole.colour.rect;
      auto pick = [&](int lo, int hi) { return (int16_t)std::uniform_int_distribution<int>(lo, hi)(rng); };
      // Anywhere from beyond the buffer to a single sample; round 0 empty.
      int16_t top = pick(b.top - 3, b.bottom), left = pick(b.left - 3, b.right);
      int16_t bottom = round == 0 ? top : pick(top, b.bottom + 3);
      int16_t right = round == 0 ? left : pick(left, b.right + 3);
      const MacRect content = Rect(top, left, bottom, right);
      for (int32_t r = std::max<int32_t>(top, b.top); r < std::min<int32_t>(bottom, b.bottom); ++r)
        for (int32_t c = std::max<int32_t>(left, b.left); c < std::min<int32_t>(right, b.right); ++c) {
          const uint32_t v = rng() | (round & 1 ? 0xFF000000u : 0u);
          whole.Set(r, c, v);
          known.Set(r, c, v);
        }
      known.stage->contentKnown = 1;
      known.stage->content = content;
      ASSERT_EQ(whole.Run(), 0);
      ASSERT_EQ(known.Run(), 0);
      for (int32_t r = 0; r < 16; ++r)
        for (int32_t c = 0; c < 16; ++c)
          ASSERT_EQ(known.Pixel(r, c), whole.Pixel(r, c)) << "round " << round << " pixel " << r << "," << c;
      const MacRect& w = known.stage->content;
      for (int32_t r = b.top; r < b.bottom; ++r)
        for (int32_t c = b.left; c < b.right; ++c)
          if (r < w.top || r >= w.bottom || c < w.left || c >= w.right)
            ASSERT_EQ(known.Get(r, c), 0u) << "round " << round << " sample " << r << "," << c;
    }
  }
}

}  // namespace

namespace {

uint32_t gStepClock = 0;
uint32_t StepClock() { return gStepClock += 20; }
int32_t gGoOnCalls = 0;
int32_t GoOnYield() {
  ++gGoOnCalls;
  return 1;
}
int32_t gStopAfter = 0;
int32_t StopLater() { return --gStopAfter > 0 ? 1 : 2; }

// Known content filtered while a yield callback is installed (the view's
// drawing always has one): the same pixels as the whole filter without
// one; a stop answer within the vertical pass still ends it there, the
// tile's last pixel left unwritten.
TEST(ImageStage, KnownContentUnderAYieldCallbackGivesTheSamePixelsAndStillStops) {
  const MacRect tiles[] = {Rect(0, 0, 16, 16), Rect(2, 3, 15, 8), Rect(1, 1, 12, 14)};
  std::mt19937 rng(7);
  RndSetClock(StepClock);
  for (const MacRect& tile : tiles) {
    FilterFixture whole(Rect(0, 0, 16, 16), tile), known(Rect(0, 0, 16, 16), tile);
    const MacRect& b = whole.colour.rect;
    const MacRect content = Rect((int16_t)(b.top + 5), (int16_t)(b.left + 3), (int16_t)(b.bottom - 6),
                                 (int16_t)(b.right - 2));
    for (int32_t r = content.top; r < content.bottom; ++r)
      for (int32_t c = content.left; c < content.right; ++c) {
        const uint32_t v = rng() | 0x80000000u;
        whole.Set(r, c, v);
        known.Set(r, c, v);
      }
    ASSERT_EQ(whole.Run(), 0);
    known.stage->contentKnown = 1;
    known.stage->content = content;
    RndSetYieldCallback(GoOnYield);
    RndResetTimeSlice();
    gGoOnCalls = 0;
    ASSERT_EQ(known.Run(), 0);
    RndSetYieldCallback(nullptr);
    EXPECT_GT(gGoOnCalls, 0);
    for (int32_t r = 0; r < 16; ++r)
      for (int32_t c = 0; c < 16; ++c)
        ASSERT_EQ(known.Pixel(r, c), whole.Pixel(r, c)) << "pixel " << r << "," << c;

    // The clock steps past the time slice on every check: the horizontal
    // pass takes one check per sample row, the stop comes at the vertical
    // pass's third column.
    FilterFixture stopped(Rect(0, 0, 16, 16), tile);
    for (int32_t r = content.top; r < content.bottom; ++r)
      for (int32_t c = content.left; c < content.right; ++c) stopped.Set(r, c, 0xFF102030u);
    stopped.stage->contentKnown = 1;
    stopped.stage->content = content;
    RndSetYieldCallback(StopLater);
    RndResetTimeSlice();
    gStopAfter = 2 * (tile.bottom - tile.top) + 8 + 3;
    EXPECT_EQ(stopped.Run(), 1);
    RndSetYieldCallback(nullptr);
    EXPECT_EQ(gStopAfter, 0);
    EXPECT_EQ(stopped.Pixel(tile.bottom - 1, tile.right - 1), 0xDEADBEEFu);
  }
  RndSetClock(nullptr);
}

}  // namespace
