// The display record, drawing a bitmap rectangle onto a device context and
// repainting a view.
#include <gtest/gtest.h>

#include "color/clrhooks.h"
#include "platform/user/winuser.h"
#include "raster/rbblit.h"
#include "raster/rbcontext.h"
#include "raster/rbdither.h"
#include "raster/rbengine.h"
#include "raster/rbpalette.h"
#include "raster/rbview.h"
#include "tests/raster/display/fixture.h"

using namespace disptest;

namespace {

// Checks the display record and the drawing done through it by painting bitmaps on a canvas and
// reading the pixels back. A test builds a Display for a depth, and sometimes a mode, draws this
// pattern, whose colours change with x and y so that a shifted pixel shows, and compares. Bitmap
// rows count from the bottom and canvas rows from the top, which is why the comparisons flip y.
// Other tests count draw calls or limit allocations to see what happens on failure.
RasterBitmap* Colourful(int w, int h) {
  return Pattern(RASTER_RGB, w, h, [](int x, int y, uint8_t* v) {
    v[0] = static_cast<uint8_t>(x * 7 + y * 3);
    v[1] = static_cast<uint8_t>(x * 5 + 40);
    v[2] = static_cast<uint8_t>(y * 11 + x);
  });
}

// A context that maps device pixels (y down) 1:1 onto a bitmap of height
// h, the device origin showing the bitmap's top-left pixel moved by (ox, oy).
RasterContext* ViewContext(int lx, int ly, int bx, int by, int h, int originX = 0, int originY = 0) {
  RasterContext* c = RasterCreateContext();
  // The negative y extent turns the axis over, and the bitmap origin at row h - 1 puts the top row
  // at the device origin. With h = 10 and no shift, device row 3 shows bitmap row 6. The caller
  // frees the context.
  RasterSetMapping(c, lx, ly, bx, -by);
  RasterPoint logical{originX, originY}, bitmap{0, h - 1};
  RasterSetLogicalOrigin(nullptr, c, &logical);
  RasterSetBitmapOrigin(nullptr, c, &bitmap);
  return c;
}

bool SameColour(const uint8_t* a, const uint8_t* b) { return a[0] == b[0] && a[1] == b[1] && a[2] == b[2]; }

}  // namespace

TEST(DisplayRecord, DepthDecidesColoursModeAndPalette) {
  // The count is two to the power of the depth, but 32 bits count as 24. Depths of 8 and less
  // start in mode 3, deeper ones in mode 1. Only depth 4 takes the 16-colour palette; depth 1 gets
  // the 236 colours as well.
  struct Case {
    int depth, count, mode, paletteKind;
  } cases[] = {{24, 16777216, 1, RASTER_PAL_FIXED236},
               {8, 256, 3, RASTER_PAL_FIXED236},
               {4, 16, 3, RASTER_PAL_FIXED16},
               {1, 2, 3, RASTER_PAL_FIXED236},
               {32, 16777216, 1, RASTER_PAL_FIXED236}};
  for (const Case& c : cases) {
    Display d(c.depth);
    ASSERT_NE(d.d, nullptr) << c.depth;
    EXPECT_EQ(d->depth, c.depth);
    EXPECT_EQ(d->colourCount, c.count) << c.depth;
    EXPECT_EQ(RasterGetDisplayHalftone(d), c.mode) << c.depth;
    ASSERT_NE(d->fixedPalette, nullptr);
    EXPECT_EQ(d->fixedPalette->kind, c.paletteKind) << c.depth;
    EXPECT_EQ(d->optionA, 1);
    EXPECT_EQ(d->optionB, 1);
    const COLORREF face = GetSysColor(COLOR_BTNFACE);
    ColourRecord bg;
    RasterGetDisplayBackground(d, &bg);
    EXPECT_EQ(bg.model, 5);
    // The background is the system's button face colour, stored blue first like a bitmap pixel.
    EXPECT_EQ(bg.c[2], GetRValue(face));
    EXPECT_EQ(bg.c[1], GetGValue(face));
    EXPECT_EQ(bg.c[0], GetBValue(face));
  }
}

TEST(DisplayRecord, HalftoneKeepsTheScreenForItsModeAndDeepScreensTakeSixAsOne) {
  Display d(24);
  DitherScreen* before = d->screen;
  EXPECT_EQ(RasterSetDisplayHalftone(d, 1), 1);
  // Setting the mode already in force must not build a new screen, so the pointer stays the same.
  EXPECT_EQ(d->screen, before);
  EXPECT_EQ(RasterSetDisplayHalftone(d, 6), 1);
  EXPECT_EQ(RasterGetDisplayHalftone(d), 1);
  EXPECT_EQ(RasterSetDisplayHalftone(nullptr, 1), 0);
  EXPECT_EQ(RasterGetDisplayHalftone(nullptr), 0);
  Display e(8);
  // A refused mode does not leave the old one in place: the display came with mode 3 and now reads
  // 0.
  EXPECT_EQ(RasterSetDisplayHalftone(e, 4), 0);  // no such screen for 236 colours
  EXPECT_EQ(RasterGetDisplayHalftone(e), 0);
  EXPECT_EQ(RasterFreeDisplay(nullptr), 0);
}

TEST(DisplayRecord, CreationLeavesNothingWhenAnyBlockIsRefused) {
  GdiSetScreenFormat(640, 480, 8);
  for (long n = 0; n < 4; ++n) {
    // Each round lets n allocations through before refusing. Either outcome is accepted, null or a
    // record with both its palette and its screen, but not one that is half built. The limit is
    // lifted before the checks, so it affects only the creation.
    RasterLimitAllocations(n);
    RasterDisplay* d = RasterCreateDisplay();
    RasterLimitAllocations(-1);
    if (d) {
      EXPECT_NE(d->fixedPalette, nullptr);
      EXPECT_NE(d->screen, nullptr);
      RasterFreeDisplay(d);
    }
  }
}

TEST(DisplayRecord, AFixedPaletteThatCannotBeMadeKeepsTheOldOne) {
  Display d(8);
  RasterPalette* old = d->fixedPalette;
  RasterLimitAllocations(0);
  EXPECT_EQ(RasterDisplayUseFixed236(d), 0);
  EXPECT_EQ(RasterDisplayUseFixed16(d), 0);
  RasterLimitAllocations(-1);
  // The same pointer shows that the new palette must exist before the old one is given up. Once
  // the limit is lifted, the same call does replace it.
  EXPECT_EQ(d->fixedPalette, old);
  EXPECT_EQ(RasterDisplayUseFixed16(d), 1);
  EXPECT_EQ(d->fixedPalette->kind, RASTER_PAL_FIXED16);
}

TEST(DisplayRecord, PathsAndTilesThatNeedTheFixedPaletteDrawNothingWithoutIt) {
  Bitmap b(Colourful(20, 10));
  {
    Display d(8, 2);
    ASSERT_EQ(RasterGetDisplayHalftone(d), 2);
    RasterDisplayDropFixedPalette(d);
    Canvas canvas(40, 20);
    RasterContext* c = ViewContext(1, 1, 1, 1, 10);
    // The counter is reset just before painting, so the zero below speaks for this call alone. A
    // return of 0 is not enough, as a strip could have been drawn before the failure.
    GdiResetDrawCalls();
    EXPECT_EQ(RasterPaintView(d, c, canvas.dc, 0, 0, 20, 10, b), 0);
    EXPECT_EQ(GdiGetDrawCalls().stretchDIBits, 0u);
    RECT dest{0, 0, 19, 9};
    EXPECT_EQ(RasterDrawBitmapToDC(d, canvas.dc, b, &dest, nullptr), 0);
    EXPECT_EQ(GdiGetDrawCalls().stretchDIBits, 0u);
    RasterFreeContext(c);
  }
  {
    Display d(4, 2);
    RasterDisplayDropFixedPalette(d);
    Canvas canvas(40, 20);
    RasterContext* c = ViewContext(1, 1, 1, 1, 10);
    GdiResetDrawCalls();
    EXPECT_EQ(RasterPaintView(d, c, canvas.dc, 0, 0, 20, 10, b), 0);
    EXPECT_EQ(GdiGetDrawCalls().stretchDIBits, 0u);
    RasterFreeContext(c);
  }
}

TEST(DrawBitmapToDC, TwiceTheSizeFromTheTopLeftCorner) {
  Display d(24);
  Bitmap b(Colourful(100, 50));
  Canvas canvas(220, 120);
  // Both corners belong to the area: 10 to 209 is 200 columns and 5 to 104 is 100 rows, twice the
  // bitmap each way.
  RECT dest{10, 5, 209, 104};
  ASSERT_EQ(RasterDrawBitmapToDC(d, canvas.dc, b, &dest, nullptr), 1);
  for (int y = 0; y < 100; ++y)
    for (int x = 0; x < 200; ++x) {
      // Canvas rows 0 and 1 show bitmap row 49, the top one, and rows 98 and 99 show row 0.
      const uint8_t* src = Row(b, 49 - y / 2) + 3 * (x / 2);
      ASSERT_TRUE(SameColour(canvas.At(10 + x, 5 + y), src)) << x << "," << y;
    }
}

TEST(DrawBitmapToDC, TilesJoinWithoutSeamsAtEveryRatio) {
  struct Case {
    // The ratios are 2, about 1.5, and 2/3 twice, the last with a tall, narrow source. 148 rows
    // from 99 is not quite 1.5, so rounding must agree from tile to tile.
    int sw, sh, dw, dh;
  } cases[] = {{90, 60, 180, 120}, {150, 99, 225, 148}, {150, 99, 100, 66}, {81, 243, 54, 162}};
  for (const Case& c : cases) {
    Display d(24);
    Bitmap b(Colourful(c.sw, c.sh));
    Canvas canvas(c.dw, c.dh);
    RECT dest{0, 0, c.dw - 1, c.dh - 1};
    ASSERT_EQ(RasterDrawBitmapToDC(d, canvas.dc, b, &dest, nullptr), 1);
    Bitmap expect(RasterCreateBitmap(RASTER_RGB, c.dw, c.dh, 0, 0));
    if (c.dh >= c.sh) {
      // Enlarging: one blit of the whole source.
      RasterRect to{0, c.dh - 1, c.dw - 1, 0}, from{0, c.sh - 1, c.sw - 1, 0};
      ASSERT_EQ(RasterCopyBlit(nullptr, expect, &to, b, &from, 0), 1);
    } else {
      // Reducing: the blit's row reduction keeps the first and last row of
      // each copy, so the whole picture is one blit per kept row, source
      // row i kept (i + 1) D / S - i D / S times.
      for (int k = 0; k < c.dh; ++k) {
        // This is (k + 1) S / D rounded up, less one. For 99 rows to 66 it gives source rows 1, 2,
        // 4, 5, so the first of every three is dropped.
        const int i = ((k + 1) * c.sh + c.dh - 1) / c.dh - 1;
        RasterRect to{0, k, c.dw - 1, k}, from{0, i, c.sw - 1, i};
        ASSERT_EQ(RasterCopyBlit(nullptr, expect, &to, b, &from, 0), 1);
      }
    }
    int wrong = 0;
    for (int y = 0; y < c.dh; ++y)
      for (int x = 0; x < c.dw; ++x)
        if (!SameColour(canvas.At(x, y), Row(expect, c.dh - 1 - y) + 3 * x)) {
          // Just the first three wrong pixels are listed, but all are counted.
          if (wrong < 3) ADD_FAILURE() << "at " << x << "," << y;
          ++wrong;
        }
    EXPECT_EQ(wrong, 0) << c.sw << "x" << c.sh << " -> " << c.dw << "x" << c.dh;
  }
}

TEST(DrawBitmapToDC, RefusesMissingArguments) {
  Display d(24);
  Bitmap b(Colourful(4, 4));
  Canvas canvas(8, 8);
  RECT dest{0, 0, 7, 7};
  EXPECT_EQ(RasterDrawBitmapToDC(nullptr, canvas.dc, b, &dest, nullptr), 0);
  EXPECT_EQ(RasterDrawBitmapToDC(d, canvas.dc, nullptr, &dest, nullptr), 0);
  EXPECT_EQ(RasterDrawBitmapToDC(d, canvas.dc, b, nullptr, nullptr), 0);
  // Bitmap, display and canvas already exist, so the refusal hits what the drawing itself asks
  // for. The limit belongs to no object and would carry over into later tests if it were not
  // lifted.
  RasterLimitAllocations(0);
  EXPECT_EQ(RasterDrawBitmapToDC(d, canvas.dc, b, &dest, nullptr), 0);
  RasterLimitAllocations(-1);
}

TEST(PaintView, AnAreaOutsideTheBitmapIsBackground) {
  Display d(24);
  Bitmap b(Colourful(20, 10));
  Canvas canvas(60, 40, 0);
  // The bitmap's left column falls at device x -100 and its last at -81, so none of it meets the
  // canvas. Painting still succeeds and must fill the whole area.
  RasterContext* c = ViewContext(1, 1, 1, 1, 10, -100, -100);
  EXPECT_EQ(RasterPaintView(d, c, canvas.dc, 0, 0, 60, 40, b), 1);
  const uint8_t bg[3] = {d->background[0], d->background[1], d->background[2]};
  for (int y = 0; y < 40; ++y)
    for (int x = 0; x < 60; ++x) ASSERT_TRUE(SameColour(canvas.At(x, y), bg)) << x << "," << y;
  RasterFreeContext(c);
}

TEST(PaintView, AWideAreaGetsBothSideBorders) {
  Display d(24);
  Bitmap b(Colourful(20, 10));
  Canvas canvas(60, 10, 0);
  // The bitmap's left column shows at device x 15.
  RasterContext* c = ViewContext(1, 1, 1, 1, 10, 15, 0);
  EXPECT_EQ(RasterPaintView(d, c, canvas.dc, 0, 0, 60, 10, b), 1);
  const uint8_t bg[3] = {d->background[0], d->background[1], d->background[2]};
  for (int y = 0; y < 10; ++y) {
    for (int x = 0; x < 15; ++x) ASSERT_TRUE(SameColour(canvas.At(x, y), bg)) << x;
    // The bitmap covers columns 15 to 34, which leaves 15 columns of border on the left and 25 on
    // the right.
    for (int x = 35; x < 60; ++x) ASSERT_TRUE(SameColour(canvas.At(x, y), bg)) << x;
    for (int x = 15; x < 35; ++x)
      ASSERT_TRUE(SameColour(canvas.At(x, y), Row(b, 9 - y) + 3 * (x - 15))) << x << "," << y;
  }
  RasterFreeContext(c);
}

TEST(PaintView, ThePathFollowsDepthModeAndType) {
  Palette p8(RasterCreatePalette(RASTER_PAL_FIXED236, 0));
  Palette p4(RasterCreatePalette(RASTER_PAL_FIXED16, 0));
  Bitmap rgb(RasterCreateBitmap(RASTER_RGB, 8, 8, 0, 0));
  Bitmap cmyk(RasterCreateBitmap(RASTER_CMYK, 8, 8, 0, 0));
  Bitmap grey(RasterCreateBitmap(RASTER_GREY, 8, 8, 0, 0));
  Bitmap mono(RasterCreateBitmap(RASTER_MONO, 8, 8, 0, 0));
  Bitmap pal8(RasterCreatePalettedBitmap(p8, 8, 8, 8, 1, 0, 0));
  Bitmap pal4(RasterCreatePalettedBitmap(p4, 8, 8, 4, 1, 0, 0));
  RasterBitmap* bitmaps[] = {rgb, cmyk, grey, mono, pal8, pal4};
  const RasterViewPath G = RasterViewGeneric;
  // Mode 1, depths above 8 and 4-bit paletted sources go the generic way. At depth 8 the mode
  // picks the target: 6 leads to the 16 colours, 2 and 3 to the 236. An 8-bit paletted source has
  // its own path only at depths 1 and 4.
  struct Row {
    int depth, mode;
    RasterViewPath expect[6];  // rgb, cmyk, grey, mono, paletted 8, paletted 4
  } rows[] = {
      {1, 1, {G, G, G, G, G, G}},
      {1, 3, {RasterViewRgbToMono, RasterViewCmykToMono, RasterViewGreyToMono, RasterViewMonoToMono,
              RasterViewPalettedToMono, G}},
      {1, 2, {RasterViewRgbToMono, RasterViewCmykToMono, RasterViewGreyToMono, RasterViewMonoToMono,
              RasterViewPalettedToMono, G}},
      {4, 1, {G, G, G, G, G, G}},
      {4, 3, {RasterViewRgbTo16, RasterViewCmykTo16, RasterViewGreyTo16, RasterViewMonoToMono,
              RasterViewPalettedTo16, G}},
      {8, 1, {G, G, G, G, G, G}},
      {8, 6, {RasterViewRgbTo16, RasterViewCmykTo16, RasterViewGreyTo16, RasterViewMonoToMono, G, G}},
      {8, 3, {RasterViewRgbTo236, RasterViewCmykTo236, RasterViewGreyTo236, RasterViewMonoToMono, G, G}},
      {8, 2, {RasterViewRgbTo236, RasterViewCmykTo236, RasterViewGreyTo236, RasterViewMonoToMono, G, G}},
      {24, 1, {G, G, G, G, G, G}},
      {16, 3, {G, G, G, G, G, G}},
  };
  for (const Row& r : rows) {
    Display d(r.depth, r.mode);
    // A display can refuse a mode or take it as another, as 24 bits do with 6. The row would then
    // be checked against the wrong mode.
    ASSERT_EQ(RasterGetDisplayHalftone(d), r.mode) << r.depth;
    for (int k = 0; k < 6; ++k)
      EXPECT_EQ(RasterChooseViewPath(d, bitmaps[k]), r.expect[k]) << r.depth << "/" << r.mode << "/" << k;
  }
}

TEST(DisplayRecord, OpeningTheEngineConnectsTheColourLibrary) {
#ifdef RASTER_HAVE_COLOR_LIBRARY
  // The engine is opened first because the Clr calls below reach it through the connection this
  // makes.
  RasterOpen();
  Display d(8);
  void* palette = ClrRasterCreatePalette(RASTER_PAL_FIXED236);
  ASSERT_NE(palette, nullptr);
  PALETTEENTRY entries[236];
  EXPECT_EQ(ClrRasterPaletteColours(palette, entries, 236), 236);
  // 215 is the white corner of the colour cube, 5 * 36 + 5 * 6 + 5.
  EXPECT_EQ(entries[215].peRed, 255);
  ClrRasterFreePalette(palette);
  ClrRasterSetDisplayHalftone(d, 2);
  EXPECT_EQ(ClrRasterGetDisplayHalftone(d), 2);
  // A made-up handle that is only stored and compared. It is cleared again below so that nothing
  // takes it for a real palette when the display goes.
  HPALETTE logical = reinterpret_cast<HPALETTE>(static_cast<uintptr_t>(0x1234));
  ClrRasterSetDisplayPalette(d, logical);
  EXPECT_EQ(d->logicalPalette, logical);
  d->logicalPalette = nullptr;
  RasterClose();
#endif
}
