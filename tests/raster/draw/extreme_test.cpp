// Mapped coordinates can lie anywhere in 32 bits: every drawing call must
// stay inside its bitmap and free of overflow for such points (the
// sanitizer build checks the arithmetic).
#include <gtest/gtest.h>

#include <climits>
#include <random>
#include <vector>

#include "tests/raster/draw/draw_fixture.h"

namespace {

using drawtest::Bitmap;
using drawtest::Context;
using drawtest::Grey;
using drawtest::Make;

// Throws random points, many near the limits of int, at the drawing calls of one context and its
// grey and one-bit bitmaps. About two coordinates in three come from -8 to 39, so shapes also
// cross the 32 by 24 bitmaps; the rest come from a list of extremes. Nothing is asserted: a round
// fails by crashing or through a sanitizer report. The fixed seed makes a failing round
// repeatable.
int Coordinate(std::mt19937& rng) {
  static const int far[] = {INT_MIN, INT_MIN + 1, -2000000000, -1000000, -65536, -1, 0, 1, 17,
                            31, 32, 65536, 1000000, 2000000000, INT_MAX - 1, INT_MAX};
  if (rng() % 3) return static_cast<int>(rng() % 48) - 8;
  return far[rng() % (sizeof far / sizeof far[0])];
}

TEST(Extremes, EveryCallSurvivesPointsAnywhereIn32Bits) {
  std::mt19937 rng(4545);
  const uint32_t joins[] = {RASTER_JOIN_BUTT, RASTER_JOIN_BEVEL, RASTER_JOIN_MITRE};
  for (int i = 0; i < 1000; ++i) {
    std::vector<RasterPoint> p(3 + rng() % 4);
    for (auto& q : p) q = {Coordinate(rng), Coordinate(rng)};
    int n = static_cast<int>(p.size());
    Context c;
    drawtest::SetUniform(c, Grey(200), rng() & 1);
    ColourRecord white = Grey(255);
    RasterSwapSecondColour(nullptr, c, &white);
    c->antialias = (i % 4 == 3) ? 1 : 0;
    // Set after the other options so that the logical calls below also scale far points up, which
    // pushes the mapping arithmetic itself to its limits.
    if (i % 5 == 4) RasterSetMapping(c, 1, 1, 3, 2);  // logical units scaled up
    RasterSetDisplayRop(c, 1 + static_cast<int>(rng() % 4));
    Bitmap b(Make(RASTER_GREY, 32, 24));
    Bitmap m(Make(RASTER_MONO, 32, 24));
    RasterLine(c, b, &p[0], &p[1]);
    RasterLine(c, m, &p[1], &p[2]);
    RasterPoint s0, s1;
    // Order is left, top, right, bottom, all inclusive: the last column is 31 and the last row 23.
    RasterRect r{0, 23, 31, 0};
    RasterClipSegment(&s0, &s1, &p[0], &p[1], &r);
    RasterPolygon(c, b, p.data(), n);
    RasterPolyline(c, b, p.data(), n, 1 + static_cast<int>(rng() % 6), joins[rng() % 3] | (rng() & 1));
    RasterPolyline(c, m, p.data(), n, 1, RASTER_POLY_CLOSED);
    RasterFillRect(c, b, p[0].x, p[0].y, p[1].x, p[1].y, &white);
    RasterPoint corner = p[2];
    RasterDrawRect(c, b, &corner, p[0].x, p[1].y);
    std::vector<uint32_t> codes(p.size(), RASTER_NODE_LINE);
    codes[0] = RASTER_NODE_MOVE;
    if (n >= 4) codes[1] = codes[2] = RASTER_NODE_CONTROL, codes[3] = RASTER_NODE_CURVE_END;
    codes[n - 1] |= RASTER_NODE_CLOSE;
    RasterPath path{n, p.data(), codes.data()};
    RasterDrawPath(c, b, &path);
    // The same path goes through twice, first filled with the uniform style, then stroked, because
    // the two take different routes.
    drawtest::SetOutline(c);
    RasterDrawPath(c, b, &path);
    // The scratch and smooth line routines directly.
    RasterSmoothLinePixels(c, b, &p[0], &p[2], 0, 1, &white);
    RasterThickLine(c, b, &p[0], &p[1], 1 + static_cast<int>(rng() % 4));
  }
}

}  // namespace
