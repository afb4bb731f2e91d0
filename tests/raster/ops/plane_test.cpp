// Plane- and mask-weighted copies: the three families, their flag
// adjustments, the piece walks through both clip masks and the weights.
#include <gtest/gtest.h>

#include <cstring>
#include <random>
#include <vector>

#include "raster/rbfamily.h"
#include "raster/rbrows.h"
#include "tests/raster/ops/ops_fixture.h"

namespace {

using opstest::Bitmap;

// The caller does not free the result: the tests here pass it straight to
// RasterSetTransparencyPlane. One weight fills the whole plane, so single pixels are changed
// afterwards through data.
RasterPlane* FilledPlane(int w, int h, int value) {
  RasterPlane* p = RasterCreatePlane(w, h);
  RasterClearPlane(p, value);
  return p;
}

// A grey pair: destination 10s, source 200s, both 8 x 2, the source with a
// plane of 128 and a clip mask over columns 2-5.
struct GreyPair {
  Bitmap dst{opstest::Make(RASTER_GREY, 8, 2)};
  Bitmap src{opstest::Make(RASTER_GREY, 8, 2)};
  // Each flag attaches one thing the operations may need, so a test can withhold exactly one of
  // them.
  GreyPair(bool destPlane, bool sourcePlane, bool sourceMask) {
    std::memset(dst->bits, 10, dst->imageSize);
    std::memset(src->bits, 200, src->imageSize);
    // Row 1 becomes the ramp 0, 20, ... 140, so a pixel fetched from the wrong column changes the
    // bytes that Run returns. Row 0 keeps its constant 200.
    for (int x = 0; x < 8; ++x) opstest::Row(src, 1)[x] = static_cast<uint8_t>(20 * x);
    if (destPlane) {
      RasterPlane* p = FilledPlane(8, 2, 255);
      p->data[1] = 0;  // pixel (1, 0) not written
      p->data[3] = 64;
      RasterSetTransparencyPlane(dst, p);
    }
    if (sourcePlane) RasterSetTransparencyPlane(src, FilledPlane(8, 2, 128));
    if (sourceMask) RasterSetClipMask(src, opstest::MaskOfRuns(8, 2, {2, 4, 2}));
  }
  // Blits over dst in place and returns a snapshot of its bytes. A second Run on the same pair
  // would start from blended pixels, so comparisons take a fresh pair for each operation.
  std::vector<uint8_t> Run(int op) {
    EXPECT_NE(opstest::BlitAll(nullptr, dst, src, op), 0) << op;
    return opstest::Bytes(dst);
  }
};

TEST(PlaneBlit, WithoutDestinationPlaneOperationsFallBack) {
  struct Case {
    int op, same;
  } cases[] = {{9, 8}, {12, 10}, {13, 11}};
  for (const Case& c : cases) {
    GreyPair a(false, true, true), b(false, true, true);
    EXPECT_EQ(a.Run(c.op), b.Run(c.same)) << c.op;
  }
}

TEST(PlaneBlit, MissingRequirementsAreRefused) {
  // Each row leaves out one attachment: the destination plane for 7, the source mask for 8 and 9,
  // the source plane for 10 and 13.
  struct Case {
    bool destPlane, sourcePlane, sourceMask;
    int op;
  } cases[] = {{false, true, true, 7}, {true, true, false, 8}, {true, true, false, 9},
               {true, false, true, 10}, {true, false, true, 13}};
  for (const Case& c : cases) {
    GreyPair p(c.destPlane, c.sourcePlane, c.sourceMask);
    auto before = opstest::Bytes(p.dst);
    EXPECT_EQ(opstest::BlitAll(nullptr, p.dst, p.src, c.op), 0) << c.op;
    EXPECT_EQ(opstest::Bytes(p.dst), before) << c.op;
  }
}

TEST(PlaneBlit, DifferentSizesRefusedExceptForTheDestinationPlane) {
  // All attachments are present here, so the 4-wide source against the 8-wide destination is the
  // only ground for refusal.
  for (int op = 8; op <= 13; ++op) {
    GreyPair p(true, true, true);
    EXPECT_EQ(RasterBlit(nullptr, p.dst, 0, 0, 8, 2, p.src, 0, 0, 4, 2, op), 0) << op;
  }
  GreyPair p(true, true, true);
  EXPECT_NE(RasterBlit(nullptr, p.dst, 0, 0, 8, 2, p.src, 0, 0, 4, 2, RASTER_OP_DST_PLANE), 0);
  EXPECT_EQ(p.dst->bits[0], 200);
  EXPECT_EQ(p.dst->bits[1], 10);  // weight 0
}

TEST(PlaneBlit, WeightsAndMasks) {
  {
    // Operation 7: weight 0 keeps, 255 replaces, between blends; the
    // source's own mask and plane play no part.
    GreyPair p(true, true, true);
    auto out = p.Run(RASTER_OP_DST_PLANE);
    EXPECT_EQ(out[0], 200);
    EXPECT_EQ(out[1], 10);
    EXPECT_GT(out[3], 10);
    EXPECT_LT(out[3], 200);
    EXPECT_EQ(out[5], 200);
  }
  {
    // Operation 8: only columns 2-5, in full.
    GreyPair p(false, false, true);
    auto out = p.Run(RASTER_OP_SRC_MASK);
    for (int x = 0; x < 8; ++x) EXPECT_EQ(out[x], x >= 2 && x < 6 ? 200 : 10) << x;
  }
  {
    // Operation 11: the source plane's weight inside the source mask.
    GreyPair p(false, true, true);
    // A weight of 128 puts 200 over 10 near 105. Only strict bounds are checked, which leaves the
    // rounding of the blend open.
    auto out = p.Run(RASTER_OP_SRC_PLANE_MASK);
    for (int x = 0; x < 8; ++x) {
      if (x >= 2 && x < 6) {
        EXPECT_GT(out[x], 10);
        EXPECT_LT(out[x], 200);
      } else {
        EXPECT_EQ(out[x], 10);
      }
    }
  }
}

// Compares resulting bytes with those of the explicit operation, not the operation chosen. The
// source mask decides between the two cases, since both carry a destination plane.
TEST(PlaneBlit, AutoPicksTheFamilyFromWhatTheBitmapsCarry) {
  GreyPair a(true, false, true), b(true, false, true);
  EXPECT_EQ(a.Run(RASTER_OP_AUTO), b.Run(RASTER_OP_SRC_MASK_DST_PLANE));
  GreyPair c(true, false, false), d(true, false, false);
  EXPECT_EQ(c.Run(RASTER_OP_AUTO), d.Run(RASTER_OP_DST_PLANE));
}

// The worked walk: destination mask origin 10, width 20, runs clear 12,
// set 10, clear 3, set 100; source mask origin 40 with one set run 45-49.
struct Recorded {
  std::vector<std::pair<int, int>> pieces;
};
// offset counts from the start of the span, not from the mask's origin.
void Record(const BlitRowState*, int offset, int count, void* data) {
  static_cast<Recorded*>(data)->pieces.push_back({offset, count});
}

// Builds one row's mask record: a 4-byte little-endian length that includes itself, then 16-bit
// little-endian runs, the first one clear. {12, 10, 3, 100} gives 12 bytes, beginning 12 0 0 0, 12
// 0, 10 0. A run must fit in 16 bits.
std::vector<uint8_t> RunRecord(std::vector<int> runs) {
  std::vector<uint8_t> rec(4 + 2 * runs.size());
  uint32_t length = static_cast<uint32_t>(rec.size());
  for (int i = 0; i < 4; ++i) rec[i] = static_cast<uint8_t>(length >> (8 * i));
  for (size_t i = 0; i < runs.size(); ++i) {
    rec[4 + 2 * i] = static_cast<uint8_t>(runs[i]);
    rec[5 + 2 * i] = static_cast<uint8_t>(runs[i] >> 8);
  }
  return rec;
}

// Counts recorded pixels, not kernel calls. It must be reset, and gBase set to the start of the
// destination, before a walk.
int gCalls = 0;
int gOffsets[64];
uint8_t* gBase = nullptr;
// Writes no pixels; it only notes which destination bytes it was asked to cover, one byte per
// pixel.
void RecordingKernel(uint8_t* dst, RasterAux, const uint8_t*, RasterAux, const uint8_t*,
                     const uint8_t*, uint8_t, uint32_t count, uint32_t) {
  for (uint32_t i = 0; i < count; ++i) gOffsets[gCalls++] = static_cast<int>(dst - gBase) + static_cast<int>(i);
}

TEST(PlaneBlit, WorkedPieceWalk) {
  BlitRowState state;
  std::memset(&state, 0, sizeof state);
  state.spanWidth = 20;
  state.destMaskOrigin = 10;
  state.sourceMaskOrigin = 40;
  // At 8 bits per pixel a byte distance from gBase equals a pixel offset.
  state.destBits = state.sourceBits = 8;
  auto dmask = RunRecord({12, 10, 3, 100});
  Recorded r;
  // The span covers mask columns 10-29. The set run 12-21 gives offset 2, count 10; the set run
  // from 25 is cut at 29, giving offset 15, count 5.
  RasterForEachDestPiece(&state, dmask.data(), Record, &r);
  ASSERT_EQ(r.pieces.size(), 2u);
  EXPECT_EQ(r.pieces[0], std::make_pair(2, 10));
  EXPECT_EQ(r.pieces[1], std::make_pair(15, 5));
  auto smask = RunRecord({45, 5, 100});
  uint8_t dst[32] = {}, src[32] = {};
  state.kernel = RecordingKernel;
  gCalls = 0;
  gBase = dst;
  // Source columns 45-49 less origin 40 are offsets 5-9, all inside the first destination piece.
  // The second piece meets source columns 55-59, which are clear, so five pixels remain.
  EXPECT_EQ(RasterSourceMaskSpan(&state, dst, dmask.data(), nullptr, src, smask.data(), nullptr), 1);
  ASSERT_EQ(gCalls, 5);
  for (int i = 0; i < 5; ++i) EXPECT_EQ(gOffsets[i], 5 + i);
}

// Every source pixel lands at its own offset from the rectangle's corner
// under both masks, also for a 1-bit destination at a bit phase.
TEST(PlaneBlit, MaskedPixelsKeepTheirOffsets) {
  Bitmap dst(opstest::Make(RASTER_MONO, 24, 1));
  Bitmap src(opstest::Make(RASTER_GREY, 20, 1));
  for (int x = 0; x < 20; ++x) src->bits[x] = x % 2 ? 255 : 0;
  RasterSetClipMask(dst, opstest::MaskOfRuns(24, 1, {5, 14, 5}));  // 5-18
  RasterSetClipMask(src, opstest::MaskOfRuns(20, 1, {4, 20}));     // 4-19
  ASSERT_NE(RasterBlit(nullptr, dst, 3, 0, 16, 1, src, 1, 0, 16, 1, RASTER_OP_SRC_MASK), 0);
  for (int x = 0; x < 24; ++x) {
    int k = x - 3;
    // k is the offset in the rectangle and k + 1 the source column. The source mask opens at k =
    // 3, so x = 6, and the destination mask closes after 18. Odd source columns are light, so the
    // set bits are x = 7, 9, ... 17.
    bool open = x >= 5 && x <= 18 && k >= 0 && k < 16 && k + 1 >= 4;
    bool want = open && ((k + 1) % 2 == 1);
    EXPECT_EQ(opstest::GetBit(dst, x, 0), want) << x;
  }
}

TEST(PlaneBlit, CopySpanSelectionWithDestinationPlane) {
  Bitmap grey(opstest::Make(RASTER_GREY, 2, 1));
  EXPECT_EQ(RasterSelectCopySpan(grey, BLIT_DST_PLANE), RasterDestPlaneSpan);
  Bitmap nib(opstest::Make(RASTER_MAKE_FIXED16, 2, 1));
  // Null means no span can weight this destination by a plane, so a caller has to test the result
  // before using it.
  EXPECT_EQ(RasterSelectCopySpan(nib, BLIT_DST_PLANE), nullptr);
}

TEST(PlaneBlit, PlaneSmallerThanTheRectangleIsRefused) {
  GreyPair p(false, false, false);
  // The plane covers 4 of the 8 columns. The blit is refused as a whole, so even the covered
  // columns must stay unchanged.
  RasterSetTransparencyPlane(p.dst, FilledPlane(4, 2, 255));
  auto before = opstest::Bytes(p.dst);
  EXPECT_EQ(opstest::BlitAll(nullptr, p.dst, p.src, RASTER_OP_DST_PLANE), 0);
  EXPECT_EQ(opstest::Bytes(p.dst), before);
}

}  // namespace
