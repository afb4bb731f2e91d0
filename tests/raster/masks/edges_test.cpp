// Edge images of one-bit masks: hand cases and every kernel against a
// per-pixel reference.
#include <gtest/gtest.h>

#include "tests/raster/masks/masks_fixture.h"

namespace {

using namespace masktest;

// Runs RasterMaskEdges on small one-bit bitmaps, first with hand-placed pixels and then with
// seeded random images, and ends with RasterWidenOuterRing on a ring that RasterMaskEdges has
// made. Each test builds its own source and destination, calls the kernel and reads the result
// back bit by bit, so no state passes between tests. Reference is the model for the random test:
// it works out one output pixel from the source, and the test applies it to a copy of the
// destination taken before the call. Row 0 is the bottom row, so a rectangle's top is its larger
// row number.
int Count(const RasterBitmap* b) {
  int n = 0;
  for (int y = 0; y < b->height; ++y)
    for (int x = 0; x < b->width; ++x) n += GetBit(b, x, y);
  return n;
}

TEST(MaskEdges, OnePixelOuterAndBothSided) {
  Bitmap src(MonoBitmap(9, 9));
  SetBit(src, 4, 4, true);
  // Both outer flags mark clear pixels that touch a set one, diagonals included, so a lone pixel
  // gives its eight neighbours. Only RASTER_EDGE_BOTH also marks set pixels that touch a clear
  // one, which adds the centre.
  for (uint32_t flags : {RASTER_EDGE_OUTER, RASTER_EDGE_OUTER2, RASTER_EDGE_BOTH}) {
    Bitmap dst(MonoBitmap(9, 9));
    ASSERT_EQ(RasterMaskEdges(src, dst, nullptr, 0, 0, flags), 1);
    for (int y = 0; y < 9; ++y)
      for (int x = 0; x < 9; ++x) {
        const bool ring = std::abs(x - 4) <= 1 && std::abs(y - 4) <= 1 && !(x == 4 && y == 4);
        const bool centre = x == 4 && y == 4;
        EXPECT_EQ(GetBit(dst, x, y), ring || (centre && flags == RASTER_EDGE_BOTH))
            << flags << " at " << x << "," << y;
      }
  }
}

TEST(MaskEdges, FullSource) {
  Bitmap src(RasterCreateBitmap(RASTER_MONO, 13, 6, 0, 0));
  RasterFillBits(src, 255);
  Bitmap outer(MonoBitmap(13, 6)), both(MonoBitmap(13, 6));
  // An outer edge needs a clear pixel inside the bitmap, and a full source has none.
  ASSERT_EQ(RasterMaskEdges(src, outer, nullptr, 0, 0, RASTER_EDGE_OUTER), 1);
  EXPECT_EQ(Count(outer), 0);
  // Pixels beyond the bitmap count as clear, so the set pixels along the border become edges.
  // Width 13 ends inside a byte, so the edge at x = 12 has to be found in the middle of one.
  ASSERT_EQ(RasterMaskEdges(src, both, nullptr, 0, 0, RASTER_EDGE_BOTH), 1);
  for (int y = 0; y < 6; ++y)
    for (int x = 0; x < 13; ++x)
      EXPECT_EQ(GetBit(both, x, y), x == 0 || y == 0 || x == 12 || y == 5) << x << "," << y;
}

TEST(MaskEdges, ReplaceKeepsBitsOutsideTheRectangle) {
  Bitmap src(MonoBitmap(8, 8));
  Bitmap dst(RasterCreateBitmap(RASTER_MONO, 16, 8, 0, 0));
  RasterFillBits(dst, 255);
  const RasterRect r = {0, 2, 2, 0};  // 3 x 3 of an empty source
  // An empty source has no edges, so replacing clears columns 5 to 7 of rows 1 to 3. Those columns
  // share a byte with columns 0 to 4, which must survive. Without RASTER_EDGE_REPLACE the result
  // is only ORed in and nothing would change.
  ASSERT_EQ(RasterMaskEdges(src, dst, &r, 5, 1, RASTER_EDGE_OUTER | RASTER_EDGE_REPLACE), 1);
  for (int y = 0; y < 8; ++y)
    for (int x = 0; x < 16; ++x) {
      const bool inside = x >= 5 && x <= 7 && y >= 1 && y <= 3;
      EXPECT_EQ(GetBit(dst, x, y), !inside) << x << "," << y;
    }
}

TEST(MaskEdges, FlipPutsTheBottomRowOnTop) {
  Bitmap src(MonoBitmap(8, 3));
  SetBit(src, 3, 0, true);  // bottom row
  Bitmap dst(MonoBitmap(8, 6));
  // With three rows placed at y = 1, the flip sends source row s to row 1 + 2 - s: 0 to 3, 1 to 2
  // and 2 to 1.
  ASSERT_EQ(RasterMaskEdges(src, dst, nullptr, 0, 1, RASTER_EDGE_BOTH | RASTER_EDGE_FLIP), 1);
  EXPECT_TRUE(GetBit(dst, 3, 3));   // source row 0 on row y + 2
  EXPECT_TRUE(GetBit(dst, 3, 2));   // source row 1 one below
  EXPECT_FALSE(GetBit(dst, 3, 1));  // source row 2 has no set neighbour
  EXPECT_FALSE(GetBit(dst, 3, 4));
}

TEST(MaskEdges, RefusesRectanglesThatDoNotFit) {
  Bitmap src(MonoBitmap(8, 4));
  SetBit(src, 2, 2, true);
  Bitmap dst(MonoBitmap(8, 4));
  // One snapshot serves the five refused calls below, so a partial write by any of them shows in
  // the final comparison.
  auto before = rastertest::Bytes(dst);
  // Eight columns placed at x = 1 would need column 8, and the destination ends at 7. A misfit is
  // refused outright and not clipped.
  EXPECT_EQ(RasterMaskEdges(src, dst, nullptr, 1, 0, RASTER_EDGE_OUTER), 0);  // right column
  EXPECT_EQ(RasterMaskEdges(src, dst, nullptr, 0, 1, RASTER_EDGE_OUTER), 0);  // top row
  EXPECT_EQ(RasterMaskEdges(src, dst, nullptr, -1, 0, RASTER_EDGE_OUTER), 0); // before the row
  EXPECT_EQ(RasterMaskEdges(src, dst, nullptr, 0, -1, RASTER_EDGE_OUTER), 0); // before the rows
  Bitmap grey(RasterCreateBitmap(RASTER_GREY, 8, 4, 0, 0));
  EXPECT_EQ(RasterMaskEdges(grey, dst, nullptr, 0, 0, RASTER_EDGE_OUTER), 0);
  EXPECT_EQ(rastertest::Bytes(dst), before);
}

// The operator at source pixel (x, y), neighbours outside the bitmap clear.
bool Reference(const RasterBitmap* s, int x, int y, int op) {
  auto at = [&](int px, int py) {
    return px >= 0 && py >= 0 && px < s->width && py < s->height && GetBit(s, px, py);
  };
  const bool p = at(x, y);
  // Operator 0 compares a pixel with its right, lower and lower-right neighbours only. A lone set
  // pixel at (4, 4) therefore marks a 2 x 2 block: itself, (3, 4), (4, 5) and (3, 5).
  if (op == 0) return p != at(x + 1, y) || p != at(x, y - 1) || p != at(x + 1, y - 1);
  bool any = false, differs = false;
  for (int dy = -1; dy <= 1; ++dy)
    for (int dx = -1; dx <= 1; ++dx) {
      if (!dx && !dy) continue;
      any |= at(x + dx, y + dy);
      differs |= at(x + dx, y + dy) != p;
    }
  // Operator 1 fires on both sides of an edge. Operators 2 and 3 share the outer rule, where the
  // pixel itself must be clear.
  return op == 1 ? differs : (!p && any);
}

TEST(MaskEdges, EveryKernelMatchesThePerPixelReference) {
  std::mt19937 rng(121);
  const uint32_t opFlags[4] = {0, RASTER_EDGE_BOTH, RASTER_EDGE_OUTER, RASTER_EDGE_OUTER2};
  bool used[16] = {};
  // Widths up to 40 span several bytes, and the eight offsets start the output at each bit
  // position of a byte.
  for (int width = 1; width <= 40; ++width)
    for (int offset = 0; offset < 8; ++offset)
      for (int op = 0; op < 4; ++op)
        for (int replace = 0; replace < 2; ++replace) {
          const int height = 1 + static_cast<int>(rng() % 5);
          Bitmap src(MonoBitmap(width, height));
          for (int y = 0; y < height; ++y)
            for (int x = 0; x < width; ++x) SetBit(src, x, y, rng() % 3 == 0);
          // A rectangle inside the source, or the whole of it.
          RasterRect r = {0, height - 1, width - 1, 0};
          if (rng() % 2) {
            // The right end is drawn from what remains beyond the left one, so the rectangle is
            // never empty or outside the source. With width 10 and left 7, right falls in 7 to 9.
            r.left = static_cast<int>(rng() % width);
            r.right = r.left + static_cast<int>(rng() % (width - r.left));
            r.bottom = static_cast<int>(rng() % height);
            r.top = r.bottom + static_cast<int>(rng() % (height - r.bottom));
          }
          const int dx = offset + 8 * static_cast<int>(rng() % 2);
          const int dy = static_cast<int>(rng() % 2);
          // Up to eight spare columns on the right, filled with random bits like the rest, reveal
          // writes past the rectangle.
          const int dw = dx + (r.right - r.left) + 1 + static_cast<int>(rng() % 9);
          const int dh = dy + (r.top - r.bottom) + 1;
          Bitmap dst(MonoBitmap(dw, dh));
          for (int y = 0; y < dh; ++y)
            for (int x = 0; x < dw; ++x) SetBit(dst, x, y, rng() % 2);
          // The copy must be taken before the call, because the bits that the kernel should leave
          // alone are judged against it.
          Bitmap expect(RasterDuplicateBitmap(dst));
          for (int y = r.bottom; y <= r.top; ++y)
            for (int x = r.left; x <= r.right; ++x) {
              // Reference sees the whole source, so neighbours outside the rectangle but inside
              // the bitmap still count.
              const bool e = Reference(src, x, y, op);
              const int tx = dx + x - r.left, ty = dy + y - r.bottom;
              if (replace)
                SetBit(expect, tx, ty, e);
              else if (e)
                SetBit(expect, tx, ty, true);
            }
          const uint32_t flags = opFlags[op] | (replace ? uint32_t{RASTER_EDGE_REPLACE} : 0u);
          ASSERT_EQ(RasterMaskEdges(src, dst, &r, dx, dy, flags), 1);
          // True when source and destination start at the same bit of a byte. The difference can
          // be negative, hence the second modulo: left 1 with dx 3 gives -2, then 6, while left 3
          // with dx 11 gives 0.
          const bool aligned = ((r.left - (dx & 7)) % 8 + 8) % 8 == 0;
          // Four operators, two alignments and two write modes make 16 slots. Operator 2, aligned,
          // without replace is slot 10.
          used[4 * op + 2 * aligned + replace] = true;
          for (int y = 0; y < dh; ++y)
            for (int x = 0; x < dw; ++x)
              ASSERT_EQ(GetBit(dst, x, y), GetBit(expect, x, y))
                  << "width " << width << " offset " << dx << " op " << op << " replace "
                  << replace << " rect " << r.left << ".." << r.right << " at " << x << "," << y;
        }
  // Guards the test itself: the random rectangles must have reached each combination, or a kernel
  // would go unchecked.
  for (int k = 0; k < 16; ++k) EXPECT_TRUE(used[k]) << "kernel " << k << " never ran";
}

TEST(MaskEdges, WidenOuterRingOfASquare) {
  Bitmap sel(MonoBitmap(12, 12));
  for (int y = 4; y <= 7; ++y)
    for (int x = 4; x <= 7; ++x) SetBit(sel, x, y, true);
  Bitmap ring(MonoBitmap(12, 12));
  ASSERT_EQ(RasterMaskEdges(sel, ring, nullptr, 0, 0, RASTER_EDGE_OUTER), 1);
  ASSERT_EQ(RasterWidenOuterRing(ring, sel), 1);
  for (int y = 0; y < 12; ++y)
    for (int x = 0; x < 12; ++x) {
      // Distance from the square 4..7 counted in king's moves, zero or less inside it. Pixel (2,
      // 5) gives 2 and (8, 8) gives 1, so the widened ring is two pixels thick with square corners
      // and leaves the selection clear.
      const int d = std::max(std::max(4 - x, x - 7), std::max(4 - y, y - 7));
      EXPECT_EQ(GetBit(ring, x, y), d == 1 || d == 2) << x << "," << y;
    }
}

}  // namespace
