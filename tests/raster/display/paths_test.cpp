// The view output paths: visible rectangle alignment, raster operations,
// what the kernels draw at device positions, band boundaries and colour
// tables.
#include <gtest/gtest.h>

#include <algorithm>

#include "raster/rbcontext.h"
#include "raster/rbdither.h"
#include "raster/rbpalette.h"
#include "raster/rbview.h"
#include "tests/raster/display/fixture.h"

using namespace disptest;

namespace {

// Builds a context in which lx device columns show bx bitmap columns, and ly rows show by rows.
// Device y runs down and bitmap y runs up, hence the negated by and the origin that puts bitmap
// row height - 1 on device row 0. With (1, 20, 1, 1, 2), device rows 0 to 19 show bitmap row 1 and
// rows 20 to 39 show row 0. The caller must free the result.
RasterContext* Mapped(int lx, int ly, int bx, int by, int bitmapHeight) {
  RasterContext* c = RasterCreateContext();
  RasterSetMapping(c, lx, ly, bx, -by);
  RasterPoint logical{0, 0}, bitmap{0, bitmapHeight - 1};
  RasterSetLogicalOrigin(nullptr, c, &logical);
  RasterSetBitmapOrigin(nullptr, c, &bitmap);
  return c;
}

// Takes over the context it is given and frees it at the end of the scope, so the result of
// Mapped() can be passed straight in.
struct Context {
  RasterContext* c;
  explicit Context(RasterContext* context) : c(context) {}
  ~Context() { RasterFreeContext(c); }
  operator RasterContext*() const { return c; }
};

}  // namespace

TEST(ViewPaths, AlignmentOfTheVisibleRectangle) {
  Bitmap mono(RasterCreateBitmap(RASTER_MONO, 40, 40, 0, 0));
  Bitmap rgb(RasterCreateBitmap(RASTER_RGB, 100, 100, 0, 0));
  // The mapping ratio comes first, then the rectangle asked for, then the rectangle expected.
  // One-bit rectangles start on a byte: 13 moves back to 8 and the result ends at 32. When
  // shrinking by three the edges move outwards to multiples of three, so columns 10 to 19 become 9
  // to 20. When rows are enlarged four times the start moves back by four rows, from 20 to 16, but
  // never below 0.
  struct Case {
    const char* what;
    RasterBitmap* bitmap;
    int lx, ly, bx, by;
    int x, y, w, h;
    int ex, ey, ew, eh;
  } cases[] = {
      {"one bit from 13", mono, 1, 1, 1, 1, 13, 0, 16, 5, 8, 0, 24, 5},
      {"one bit from 8", mono, 1, 1, 1, 1, 8, 0, 16, 5, 8, 0, 24, 5},
      {"one bit cut to the width", mono, 1, 1, 1, 1, 30, 0, 8, 5, 24, 0, 16, 5},
      {"shrinking three times", rgb, 1, 1, 3, 3, 10, 20, 10, 8, 9, 18, 12, 12},
      {"enlarging rows four times", rgb, 1, 4, 1, 1, 10, 20, 5, 6, 10, 16, 5, 10},
      {"enlarging rows, clipped at the bottom", rgb, 1, 4, 1, 1, 10, 2, 5, 6, 10, 0, 5, 10},
  };
  for (const Case& c : cases) {
    Context ctx(Mapped(c.lx, c.ly, c.bx, c.by, c.bitmap->height));
    // The call changes all four values in place, so each case works on copies.
    int x = c.x, y = c.y, w = c.w, h = c.h, padded = 0, rowBytes = 0;
    ASSERT_EQ(RasterAlignDisplayRectFwd(ctx, c.bitmap, &x, &y, &w, &h, &padded, &rowBytes), 1);
    EXPECT_EQ(x, c.ex) << c.what;
    EXPECT_EQ(y, c.ey) << c.what;
    EXPECT_EQ(w, c.ew) << c.what;
    EXPECT_EQ(h, c.eh) << c.what;
    if (c.bitmap == mono.b) {
      // Here w is already the widened width: 24 pixels need 3 bytes, and padded holds a size
      // rounded for DIB rows.
      EXPECT_EQ(rowBytes, (w + 7) / 8);
      EXPECT_EQ(padded % 4, 0);
    }
  }
}

TEST(ViewPaths, RasterOperationsGoThroughAMemoryBitmapOrStraightOut) {
  EXPECT_EQ(RasterGdiRop(2), static_cast<DWORD>(SRCAND));
  EXPECT_EQ(RasterGdiRop(3), static_cast<DWORD>(SRCPAINT));
  EXPECT_EQ(RasterGdiRop(4), static_cast<DWORD>(SRCINVERT));
  EXPECT_EQ(RasterGdiRop(1), static_cast<DWORD>(SRCCOPY));
  // A value that is already a full GDI code comes back unchanged, while the unknown small code 9
  // falls back to a plain copy.
  EXPECT_EQ(RasterGdiRop(0xB8074A), 0xB8074Au);
  EXPECT_EQ(RasterGdiRop(9), static_cast<DWORD>(SRCCOPY));
  Display d(8, 3);
  Bitmap b(Pattern(RASTER_RGB, 16, 8, [](int x, int, uint8_t* v) { v[0] = v[1] = v[2] = static_cast<uint8_t>(x * 16); }));
  // Code 4 combines with what is on the device, so its bands are built in a memory bitmap and then
  // blitted. Code 1 only copies and needs no such detour.
  for (int rop : {4, 1}) {
    Canvas canvas(40, 20, 0);
    Context ctx(Mapped(1, 1, 1, 1, 8));
    RasterSetDisplayRop(ctx, rop);
    // The counters run on from one drawing to the next, so they are reset before each pass.
    GdiResetDrawCalls();
    ASSERT_EQ(RasterPaintView(d, ctx, canvas.dc, 0, 0, 16, 8, b), 1);
    const GdiDrawCalls& calls = GdiGetDrawCalls();
    if (rop == 4) {
      EXPECT_GE(calls.bitBlt, 1u);
      EXPECT_EQ(calls.stretchDIBits, calls.bitBlt);  // each into the memory bitmap
    } else {
      EXPECT_EQ(calls.bitBlt, 0u);
      EXPECT_GE(calls.stretchDIBits, 1u);
    }
  }
}

TEST(ViewPaths, OrderedIndicesOnAn8BitScreenFollowTheDevicePixels) {
  Display d(8, 3);
  const uint8_t colours[][3] = {{30, 100, 200}, {77, 77, 77}, {255, 0, 0}, {12, 12, 12}};
  for (const auto& col : colours) {
    Bitmap b(Pattern(RASTER_RGB, 30, 20, [&](int, int, uint8_t* v) {
      v[0] = col[2];
      v[1] = col[1];
      v[2] = col[0];
    }));
    // Enlarged twice, panned so the view starts at an odd device position.
    Context ctx(RasterCreateContext());
    // Each bitmap pixel covers 2 x 2 device pixels, and device (3, 5) shows the top left bitmap
    // pixel (0, 19). The 30 x 20 bitmap therefore fills columns 3 to 62 and rows 5 to 44.
    RasterSetMapping(ctx, 2, 2, 1, -1);
    RasterPoint logical{3, 5}, origin{0, 19};
    RasterSetLogicalOrigin(nullptr, ctx, &logical);
    RasterSetBitmapOrigin(nullptr, ctx, &origin);
    Canvas canvas(80, 60);
    DibRecorder rec(80, 60);
    ASSERT_EQ(RasterPaintView(d, ctx, canvas.dc, 3, 5, 60, 40, b), 1);
    int checked = 0;
    for (int y = 5; y < 45; ++y)
      for (int x = 3; x < 63; ++x) {
        const int index = rec.indices[static_cast<size_t>(y) * 80 + x];
        // An index of -1 would mean that no unscaled 8-bit DIB reached this pixel.
        ASSERT_GE(index, 0) << x << "," << y;
        // The position in the formula is the device pixel, not the bitmap pixel. The four device
        // pixels of one enlarged bitmap pixel may therefore get different indices, and the pattern
        // does not grow with the zoom.
        ASSERT_EQ(index, DitherFixed236IndexAt(col[0], col[1], col[2], x, y)) << x << "," << y;
        ++checked;
      }
    EXPECT_EQ(checked, 60 * 40);
    // With this usage the colour table holds palette indices instead of colours, which is why the
    // recorder keeps no table for it.
    for (const auto& call : rec.calls) EXPECT_EQ(call.usage, static_cast<UINT>(DIB_PAL_COLORS));
  }
}

TEST(ViewPaths, DiffusionAcrossBandsEqualsOneBand) {
  Display d(8, 2);
  Bitmap b(Pattern(RASTER_GREY, 400, 200, [](int x, int y, uint8_t* v) { v[0] = static_cast<uint8_t>((x * 3 + y * 5) % 256); }));
  // The last limit is far above the 80000 bytes of the view, so that pass gives the single-band
  // picture the other two are compared with.
  const int limits[] = {65535, 20000, 1 << 30};  // 64 KB, smaller bands, the whole view
  std::vector<int> pictures[3];
  UINT calls[3];
  for (int pass = 0; pass < 3; ++pass) {
    RasterSetViewBandLimitForTests(limits[pass]);
    Context ctx(Mapped(1, 1, 1, 1, 200));
    Canvas canvas(400, 200);
    DibRecorder rec(400, 200);
    GdiResetDrawCalls();
    ASSERT_EQ(RasterPaintView(d, ctx, canvas.dc, 0, 0, 400, 200, b), 1);
    calls[pass] = GdiGetDrawCalls().stretchDIBits;
    pictures[pass] = rec.indices;
  }
  // The limit is set for the whole program and not for this display, so it is put back before the
  // results are checked.
  RasterSetViewBandLimitForTests(0);
  // 65535 bytes hold 163 rows of 400, so 200 rows need a second band.
  EXPECT_EQ(calls[0], 2u);  // 400 x 200 bytes: two bands of at most 64 KB
  // Five bands average 40 rows, fewer than the 50 that 20000 bytes could hold.
  EXPECT_EQ(calls[1], 5u);
  // Equal pictures mean that the errors left by the last row of a band reach the first row of the
  // next; a fresh start at the boundary would show as different indices.
  EXPECT_EQ(pictures[0], pictures[2]);
  EXPECT_EQ(pictures[1], pictures[2]);
  // Without this check, pictures that missed the same pixels would still compare equal.
  EXPECT_EQ(std::count(pictures[2].begin(), pictures[2].end(), -1), 0);
}

TEST(ViewPaths, OneSourceRowTallerThanTheBandGoesOutInFilledPieces) {
  Display d(8, 3);
  Bitmap b(Pattern(RASTER_RGB, 64, 2, [](int x, int y, uint8_t* v) { v[0] = v[1] = v[2] = static_cast<uint8_t>(y ? 200 : 40 + x); }));
  // Each bitmap row covers 20 device rows but the limit holds only eight, so it has to go out in
  // at least three pieces.
  RasterSetViewBandLimitForTests(64 * 3 * 8);  // eight device rows of the view
  Context ctx(Mapped(1, 20, 1, 1, 2));
  Canvas canvas(64, 40);
  DibRecorder rec(64, 40);
  ASSERT_EQ(RasterPaintView(d, ctx, canvas.dc, 0, 0, 64, 40, b), 1);
  RasterSetViewBandLimitForTests(0);
  for (int y = 0; y < 40; ++y)
    for (int x = 0; x < 64; ++x) {
      // Bitmap row 1 is the upper one and gives the flat 200; row 0 gives the ramp below it.
      const int v = y < 20 ? 200 : 40 + x;
      // The device row y enters the formula, so a piece that restarted its pattern at 0 would fail
      // here.
      ASSERT_EQ(rec.indices[static_cast<size_t>(y) * 64 + x], DitherFixed236IndexAt(v, v, v, x, y)) << x << "," << y;
    }
}

TEST(ViewPaths, GreyViewThreeShowsARedRamp) {
  Display d(24);
  d->greyView = RASTER_GREY_VIEW_RED;
  Bitmap b(Pattern(RASTER_GREY, 256, 2, [](int x, int, uint8_t* v) { v[0] = static_cast<uint8_t>(x); }));
  Context ctx(Mapped(1, 1, 1, 1, 2));
  // The fill of 99 makes a byte that was never drawn differ from the zeros expected in green and
  // blue.
  Canvas canvas(256, 2, 99);
  ASSERT_EQ(RasterPaintView(d, ctx, canvas.dc, 0, 0, 256, 2, b), 1);
  for (int x = 0; x < 256; ++x) {
    // Canvas bytes are blue, green, red, so p[2] is the channel that carries the grey value.
    const uint8_t* p = canvas.At(x, 1);
    ASSERT_EQ(p[2], x);
    ASSERT_EQ(p[1], 0);
    ASSERT_EQ(p[0], 0);
  }
}

TEST(ViewPaths, AFourBitBitmapOnADeepScreenCarriesItsOwnSixteenEntries) {
  Display d(24);
  std::vector<std::vector<int>> rgb;
  // The sixteen entries differ from one another in each channel, so a wrong index cannot pass by
  // chance.
  for (int i = 0; i < 16; ++i) rgb.push_back({i * 16, 255 - i * 16, i * 5});
  Palette p(rastertest::MakePalette(rgb));
  Bitmap b(RasterCreatePalettedBitmap(p, 9, 4, 4, 1, 0, 0));
  for (int y = 0; y < 4; ++y)
    for (int x = 0; x < 9; ++x) {
      uint8_t& byte = Row(b, y)[x / 2];
      const int v = (x + y) & 15;
      // Even columns use the high nibble and odd ones the low nibble; the mask keeps the neighbour
      // already stored in the same byte.
      byte = static_cast<uint8_t>((x & 1) ? (byte & 0xF0) | v : (byte & 0x0F) | (v << 4));
    }
  Context ctx(Mapped(1, 1, 1, 1, 4));
  Canvas canvas(20, 10);
  DibRecorder rec;
  // Column 3 is a low nibble, so the drawing starts in the middle of a byte.
  ASSERT_EQ(RasterPaintView(d, ctx, canvas.dc, 3, 0, 6, 4, b), 1);  // odd first column
  ASSERT_EQ(rec.calls.size(), 1u);
  EXPECT_EQ(rec.calls[0].header.biBitCount, 4);
  EXPECT_EQ(rec.calls[0].header.biClrUsed, 16u);
  ASSERT_EQ(rec.calls[0].table.size(), 16u);
  for (int i = 0; i < 16; ++i) {
    EXPECT_EQ(rec.calls[0].table[i].rgbRed, i * 16);
    EXPECT_EQ(rec.calls[0].table[i].rgbGreen, 255 - i * 16);
    EXPECT_EQ(rec.calls[0].table[i].rgbBlue, i * 5);
  }
  for (int y = 0; y < 4; ++y)
    for (int x = 3; x < 9; ++x) {
      // Bitmap row 0 lies on device row 3. At x = 3, y = 0 the index is 3, which gives red 48 and
      // green 207.
      const uint8_t* px = canvas.At(x, 3 - y);
      const int v = (x + y) & 15;
      ASSERT_EQ(px[2], v * 16) << x << "," << y;
      ASSERT_EQ(px[1], 255 - v * 16) << x << "," << y;
    }
}

TEST(ViewPaths, FixedTables) {
  RGBQUAD t16[16];
  RasterFixed16DibTable(t16);
  EXPECT_EQ(t16[8].rgbRed, 192);
  EXPECT_EQ(t16[8].rgbGreen, 192);
  EXPECT_EQ(t16[8].rgbBlue, 192);
  EXPECT_EQ(t16[15].rgbRed, 255);
  EXPECT_EQ(t16[15].rgbGreen, 255);
  EXPECT_EQ(t16[15].rgbBlue, 255);
  EXPECT_EQ(t16[7].rgbRed, 128);
  EXPECT_EQ(t16[1].rgbRed, 128);
  EXPECT_EQ(t16[1].rgbGreen, 0);
  RGBQUAD t236[236];
  RasterFixed236DibTable(t236);
  // Cube levels are 51 apart, so levels 5, 2 and 1 give 255, 102 and 51.
  EXPECT_EQ(t236[36 * 5 + 6 * 2 + 1].rgbRed, 255);
  EXPECT_EQ(t236[36 * 5 + 6 * 2 + 1].rgbGreen, 102);
  EXPECT_EQ(t236[36 * 5 + 6 * 2 + 1].rgbBlue, 51);
  EXPECT_EQ(t236[216 + 19].rgbRed, 255);
  // The twenty greys start at 216 and spread over 0 to 255 in nineteen steps, rounded down: entry
  // 10 is 2550 / 19 = 134.
  EXPECT_EQ(t236[216 + 10].rgbGreen, 10 * 255 / 19);
}

TEST(ViewPaths, MonochromeScreensShowBlackAndWhite) {
  Display d(1, 3);
  Bitmap b(Pattern(RASTER_RGB, 24, 8, [](int x, int, uint8_t* v) { v[0] = v[1] = v[2] = x < 12 ? 0 : 255; }));
  Context ctx(Mapped(1, 1, 1, 1, 8));
  // The canvas starts at 128, which is neither result, so a pixel left undrawn fails.
  Canvas canvas(24, 8, 128);
  ASSERT_EQ(RasterPaintView(d, ctx, canvas.dc, 0, 0, 24, 8, b), 1);
  for (int y = 0; y < 8; ++y)
    for (int x = 0; x < 24; ++x) ASSERT_EQ(canvas.At(x, y)[0], x < 12 ? 0 : 255) << x << "," << y;
}

// A view whose device y and bitmap y run the same way shows bitmap row r on
// device row r; the usual view (opposite ways) shows it on row height-1-r.
TEST(ViewPaths, DeviceAndBitmapYRunningTheSameWayKeepTheRowsInOrder) {
  // A mode of 0 makes the Display constructor leave the halftone mode as the new record has it.
  struct Case {
    int depth, mode;
  } cases[] = {{24, 1}, {24, 0}, {8, 3}, {8, 2}, {4, 3}, {1, 3}, {1, 2}};
  for (const Case& k : cases) {
    for (bool same : {true, false}) {
      SCOPED_TRACE(testing::Message() << "depth " << k.depth << " mode " << k.mode << (same ? " same" : " opposite"));
      Display d(k.depth, k.mode);
      Bitmap b(Pattern(RASTER_RGB, 16, 8, [](int, int y, uint8_t* v) { v[0] = v[1] = v[2] = y < 4 ? 255 : 0; }));
      Context ctx(RasterCreateContext());
      RasterSetMapping(ctx, 1, 1, 1, same ? 1 : -1);
      // Device row 0 must meet the bitmap row shown first: row 0 when both run the same way, row 7
      // when they run opposite ways.
      RasterPoint logical{0, 0}, origin{0, same ? 0 : 7};
      RasterSetLogicalOrigin(nullptr, ctx, &logical);
      RasterSetBitmapOrigin(nullptr, ctx, &origin);
      Canvas canvas(16, 8, 128);
      DibRecorder rec(16, 8);
      ASSERT_EQ(RasterPaintView(d, ctx, canvas.dc, 0, 0, 16, 8, b), 1);
      // Bitmap rows 0-3 (the bottom ones) are white.  Palette indices on
      // 8 bits are read where they were drawn.
      const int whiteTop = same ? 0 : 4;
      for (int y = 0; y < 8; ++y) {
        const bool white = y >= whiteTop && y < whiteTop + 4;
        // On 8 bits the recorded index is compared with the one for white at the same device
        // position. At other depths the canvas itself shows whether the row came out light. One
        // column is enough because the pattern depends on y alone.
        if (k.depth == 8)
          EXPECT_EQ(rec.indices[static_cast<size_t>(y) * 16 + 8] == DitherFixed236IndexAt(255, 255, 255, 8, y), white)
              << "device row " << y;
        else
          EXPECT_EQ(canvas.At(8, y)[0] > 200, white) << "device row " << y;
      }
    }
  }
}
