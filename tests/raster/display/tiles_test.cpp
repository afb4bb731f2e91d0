// The view map, the tile plan and the tile drawers.
#include <gtest/gtest.h>

#include <set>

#include "color/clrhooks.h"
#include "raster/rbcontext.h"
#include "raster/rbdither.h"
#include "raster/rbpalette.h"
#include "raster/rbview.h"
#include "tests/raster/display/fixture.h"

using namespace disptest;

namespace {

// Holds a context and the view map built from it. The scale and both origins must be set before
// RasterBuildViewMap reads them. As in the path tests, by is negated and the bitmap's top row sh -
// 1 goes to device row 0.
struct Mapping {
  RasterContext* c;
  ViewMap map;
  Mapping(int lx, int ly, int bx, int by, int sw, int sh) {
    c = RasterCreateContext();
    RasterSetMapping(c, lx, ly, bx, -by);
    RasterPoint logical{0, 0}, bitmap{0, sh - 1};
    RasterSetLogicalOrigin(nullptr, c, &logical);
    RasterSetBitmapOrigin(nullptr, c, &bitmap);
    // The fields are left, top, right, bottom with both ends included, and top is the larger
    // number because bitmap y runs up.
    RasterRect source{0, sh - 1, sw - 1, 0};
    RasterBuildViewMap(c, &map, &source, 0, 0);
  }
  ~Mapping() { RasterFreeContext(c); }
};

struct Seen {
  TileDrawFunc draw;
  DitherSpanFunc kernel;
};
// The spy is a plain function pointer that can carry no state, so what it sees is kept in this one
// static list. Draw empties the list before each drawing.
std::vector<Seen>& Tiles() {
  static std::vector<Seen> seen;
  return seen;
}
void Spy(TileDrawFunc draw, DitherSpanFunc kernel, const TileRequest*) { Tiles().push_back({draw, kernel}); }

// The draw functions and kernels of every tile of one drawing.
std::set<std::pair<TileDrawFunc, DitherSpanFunc>> Draw(RasterDisplay* d, RasterBitmap* b, int dw, int dh) {
  Tiles().clear();
  RasterSetTileDrawSpy(&Spy);
  Canvas canvas(dw, dh);
  // The destination includes its right and bottom edges, unlike the usual GDI rectangle, hence the
  // - 1.
  RECT dest{0, 0, dw - 1, dh - 1};
  EXPECT_EQ(RasterDrawBitmapToDC(d, canvas.dc, b, &dest, nullptr), 1);
  RasterSetTileDrawSpy(nullptr);
  std::set<std::pair<TileDrawFunc, DitherSpanFunc>> kinds;
  // The set folds equal tiles together, so a single element means that every tile took the same
  // drawer and kernel.
  for (const Seen& s : Tiles()) kinds.insert({s.draw, s.kernel});
  return kinds;
}

}  // namespace

TEST(ViewMap, OneToOneTilesAreTenRowStrips) {
  Display d(24);
  Bitmap b(RasterCreateBitmap(RASTER_RGB, 300, 25, 0, 0));
  Mapping m(300, 25, 300, 25, 300, 25);
  EXPECT_EQ(m.map.oneToOne, 1);
  TileLayout layout;
  // At one to one the 25 rows split into two whole tiles of ten and a remainder of five, which
  // goes to the high strip. The full width of 300 fits in one tile, so there are no side strips.
  ASSERT_EQ(RasterPlanTiles(&layout, d, &m.map, 0, 0, 300, 25, b, nullptr), 1);
  EXPECT_EQ(layout.tileLogicalWidth, 300);
  EXPECT_EQ(layout.tileLogicalHeight, 10);
  EXPECT_EQ(layout.tileBitmapWidth, 300);
  EXPECT_EQ(layout.tileBitmapHeight, 10);
  EXPECT_EQ(layout.down, 2);
  EXPECT_EQ(layout.across, 1);
  EXPECT_EQ(layout.highStrip, 1);
  // Strip rectangles include both edges, so a height is top - bottom + 1. Entry 3 is the high
  // strip.
  EXPECT_EQ(layout.stripLogical[3].top - layout.stripLogical[3].bottom + 1, 5);
  EXPECT_EQ(layout.stripBitmap[3].top - layout.stripBitmap[3].bottom + 1, 5);
  EXPECT_EQ(layout.lowStrip + layout.leftStrip + layout.rightStrip, 0);
}

TEST(ViewMap, TileUnitsAreWholeMultiplesOfTheRatio) {
  struct Case {
    // l device pixels show b bitmap pixels, and lx and bx are the tile sizes expected on each
    // side. 300:200 reduces to 3:2 and is taken 26 times, giving 78 and 52; a 27th would make 81.
    // In the scaled cases the larger side stays within 80, while one to one keeps 1 and 1.
    int l, b, lx, bx;
  } cases[] = {{200, 100, 80, 40}, {300, 200, 78, 52}, {200, 300, 52, 78}, {100, 100, 1, 1}};
  for (const Case& c : cases) {
    Mapping m(c.l, c.l, c.b, c.b, c.b, c.b);
    EXPECT_EQ(m.map.lx, c.lx) << c.l << ":" << c.b;
    EXPECT_EQ(m.map.bx, c.bx) << c.l << ":" << c.b;
    EXPECT_EQ(m.map.ly, c.lx) << c.l << ":" << c.b;
    EXPECT_EQ(m.map.by, c.bx) << c.l << ":" << c.b;
  }
}

TEST(ViewMap, AnEdgeOnTheGridStartsTheAlignedAreaOneTileFurther) {
  // Two to one gives tiles of 80 device pixels, so the grid lines lie at 0, 80, 160 and 240.
  Mapping m(200, 200, 100, 100, 100, 100);
  RasterRect out, on{0, 100, 300, 0}, off{5, 100, 300, 0};
  RasterAlignViewRect(&out, &m.map, &on);
  // The left edge at 0 is on the grid but still moves on to 80, just as the edge at 5 does.
  EXPECT_EQ(out.left, 80);
  EXPECT_EQ(out.bottom, 80);
  RasterAlignViewRect(&out, &m.map, &off);
  EXPECT_EQ(out.left, 80);
  // The right edge is included: 300 is cut back to the grid line at 240, so the last whole tile
  // ends at 239.
  EXPECT_EQ(out.right, 239);
}

TEST(ViewMap, RowBytesOfTypes) {
  // Rows are rounded up to four bytes: five pixels of three bytes take 15 and become 16, while
  // four bytes a pixel give 20 with no padding.
  EXPECT_EQ(RasterRowBytesOfType(1, 5), 16);
  EXPECT_EQ(RasterRowBytesOfType(9, 5), 4);
  EXPECT_EQ(RasterRowBytesOfType(3, 5), 20);
  EXPECT_EQ(RasterRowBytesOfType(5, 5), 8);
  EXPECT_EQ(RasterRowBytesOfType(10, 4), 4);
}

TEST(ViewMap, ADestinationOutsideTheSourceOnlyFillsTheBackground) {
  Display d(24);
  Bitmap b(RasterCreateBitmap(RASTER_RGB, 10, 10, 0, 0));
  Mapping m(10, 10, 10, 10, 10, 10);
  Canvas canvas(40, 40, 0);
  GdiResetDrawCalls();
  // The bitmap covers device pixels 0 to 9 and the rectangle starts at 20, so no DIB is sent. The
  // rectangle still gets the background colour, and pixels outside it, such as (5, 5), are left
  // alone.
  EXPECT_EQ(RasterDrawThroughViewMap(d, m.c, canvas.dc, 20, 20, 10, 10, b, &m.map, nullptr), 1);
  EXPECT_EQ(GdiGetDrawCalls().stretchDIBits, 0u);
  EXPECT_EQ(canvas.At(25, 25)[0], d->background[0]);
  EXPECT_EQ(canvas.At(5, 5)[0], 0);
}

TEST(TileDrawers, TheKernelTable) {
  Palette p(RasterCreatePalette(RASTER_PAL_FIXED236, 0));
  // cls is 1 for RGB, 5 for grey and 10 for paletted bitmaps. errors is 1 for exactly the
  // diffusion kernels, which need error rows. A null kernel means that no dithering is chosen, as
  // at 24 bits. With fixed236 false, mode 3 on a grey bitmap still diffuses, although mode 3 is
  // ordered on the fixed palette.
  struct Case {
    int depth, mode, cls;
    bool fixed236;
    DitherSpanFunc expect;
    int errors;
  } cases[] = {
      {1, 2, 1, true, DitherDiffuseRgbToMono, 1},
      {1, 3, 5, true, DitherOrderedGreyToMono, 0},
      {1, 6, 10, true, DitherOrderedPalettedToMono, 0},
      {1, 1, 1, true, nullptr, 0},
      {4, 2, 5, true, DitherDiffuseGreyToFixed16, 1},
      {4, 3, 1, true, DitherOrderedRgbToFixed16, 0},
      {4, 1, 10, true, DitherPlainPalettedToFixed16, 0},
      {8, 2, 1, true, DitherDiffuseRgbToFixed236, 1},
      {8, 3, 5, true, DitherOrderedGreyToFixed236, 0},
      {8, 6, 10, true, DitherOrderedPalettedToFixed16Bytes, 0},
      {8, 1, 5, true, DitherPlainGreyToFixed236, 0},
      {8, 1, 1, false, DitherDiffuseRgbToPalette, 1},
      {8, 3, 5, false, DitherDiffuseGreyToPalette, 1},
      {8, 1, 5, false, nullptr, 0},
      {8, 6, 1, false, DitherOrderedRgbToFixed16Bytes, 0},
      {16, 2, 1, true, DitherDiffuseRgbToFiveBit, 1},
      {16, 3, 5, true, DitherOrderedGreyToFiveBit, 0},
      {16, 3, 10, true, nullptr, 0},
      {24, 3, 1, true, nullptr, 0},
  };
  for (const Case& c : cases) {
    Display d(c.depth);
    // The palette is switched before the mode is set, and the assertion after it checks that the
    // mode asked for is really in force.
    if (!c.fixed236) RasterDisplayUseFixed16(d);
    RasterSetDisplayHalftone(d, c.mode);
    ASSERT_EQ(RasterGetDisplayHalftone(d), c.mode) << c.depth << "/" << c.mode;
    TileDrawer drawer{};
    drawer.display = d;
    // The palette goes in only with class 10, because its presence alone makes a grey bitmap count
    // as paletted, as the last check shows.
    RasterSelectDisplayKernel(&drawer, c.cls, c.cls == 10 ? p.p : nullptr);
    EXPECT_EQ(drawer.kernel, c.expect) << c.depth << "/" << c.mode << "/" << c.cls;
    EXPECT_EQ(drawer.useErrors, c.errors) << c.depth << "/" << c.mode << "/" << c.cls;
  }
  // A grey bitmap with a palette counts as paletted.
  Display d(8, 3);
  TileDrawer drawer{};
  drawer.display = d;
  RasterSelectDisplayKernel(&drawer, 5, p);
  EXPECT_EQ(drawer.kernel, DitherOrderedPalettedToFixed236);
}

TEST(TileDrawers, DeepScreensScaleInTheEngineWhenTheOptionsAsk) {
  Bitmap b(RasterCreateBitmap(RASTER_RGB, 60, 60, 0, 0));
  RasterFillBits(b, 90);
  Display d(24);
  using K = std::set<std::pair<TileDrawFunc, DitherSpanFunc>>;
  // The 60 x 60 bitmap is drawn at twice its size and then at two thirds, one case for each
  // scaling drawer. The kernel is null because 24 bits need no dithering.
  EXPECT_EQ(Draw(d, b, 120, 120), (K{{RasterDrawTileEnlarged, nullptr}}));
  EXPECT_EQ(Draw(d, b, 40, 40), (K{{RasterDrawTileShrunk, nullptr}}));
  // The inner call runs first and its result is the display for the outer one, so both options are
  // cleared before GDI is expected to do the scaling.
  RasterSetDisplayOptionA(RasterSetDisplayOptionB(d, 0), 0);
  EXPECT_EQ(Draw(d, b, 120, 120), (K{{RasterDrawTileGdiScaled, nullptr}}));
  EXPECT_EQ(Draw(d, b, 40, 40), (K{{RasterDrawTileGdiScaled, nullptr}}));
  // Making a display also changes the screen format, so drawings with the earlier one have to be
  // finished by now.
  Display d16(16, 3);
  // Even at one to one, a 16-bit screen with a kernel goes through the enlarging drawer.
  EXPECT_EQ(Draw(d16, b, 60, 60), (K{{RasterDrawTileEnlarged, DitherOrderedRgbToFiveBit}}));
  Bitmap grey(RasterCreateBitmap(RASTER_GREY, 30, 30, 0, 0));
  RasterFillBits(grey, 77);
  Display d8(8, 1);
  EXPECT_EQ(Draw(d8, grey, 30, 30), (K{{RasterDrawTileDithered, DitherPlainGreyToFixed236}}));
}

TEST(TileDrawers, FourBitSourcesAreExpandedHighNibbleFirst) {
  Palette p(RasterCreatePalette(RASTER_PAL_FIXED16, 0));
  Bitmap four(RasterCreatePalettedBitmap(p, 6, 2, 4, 1, 0, 0));
  Row(four, 0)[0] = 0x12;
  Row(four, 0)[1] = 0x34;
  Row(four, 0)[2] = 0x56;
  // Pixel 0 is 15 and pixel 1 is 0, so the check of row 1 below fails if the copy ignores its odd
  // first column.
  Row(four, 1)[0] = 0xF0;
  Bitmap eight(RasterCreatePalettedBitmap(p, 6, 2, 8, 1, 0, 0));
  // Columns 1 to 5 move to 0 to 4, so each pixel changes its place within a byte: the nibbles 1 to
  // 6 of row 0 must arrive as 2, 3, 4, 5, 6.
  RasterRect to{0, 1, 4, 0}, from{1, 1, 5, 0};
  ASSERT_EQ(RasterExpandNibbles(eight, &to, four, &from), 1);
  const uint8_t expect[] = {2, 3, 4, 5, 6};
  for (int j = 0; j < 5; ++j) EXPECT_EQ(Row(eight, 0)[j], expect[j]) << j;
  EXPECT_EQ(Row(eight, 1)[0], 0);
  // Drawn on a deep screen every pixel shows its entry.
  Display d(24);
  Canvas canvas(6, 2);
  RECT dest{0, 0, 5, 1};
  ASSERT_EQ(RasterDrawBitmapToDC(d, canvas.dc, four, &dest, nullptr), 1);
  for (int x = 0; x < 6; ++x) {
    const int index = (x & 1) ? (Row(four, 0)[x / 2] & 15) : (Row(four, 0)[x / 2] >> 4);
    int r, g, bl;
    RasterGetPaletteEntry(p, &r, &g, &bl, static_cast<unsigned>(index));
    // Bitmap row 0 appears on canvas row 1, the lower of the two.
    EXPECT_EQ(canvas.At(x, 1)[2], r) << x;
    EXPECT_EQ(canvas.At(x, 1)[1], g) << x;
  }
}

TEST(TileDrawers, WithoutColourManagementRgbIsUnchangedAndCmykTakesThePlainRows) {
  Display d(24);
  // The comparison below holds only while the display has no colour management attached, so this
  // is checked first.
  ASSERT_EQ(d->cms, nullptr);
  Bitmap cmyk(Pattern(RASTER_CMYK, 16, 4, [](int x, int y, uint8_t* v) {
    // The factors keep each value within a byte: at most 240, 180 and 60.
    v[0] = static_cast<uint8_t>(x * 16);
    v[1] = static_cast<uint8_t>(y * 60);
    v[2] = 30;
    v[3] = static_cast<uint8_t>(x * 4);
  }));
  Canvas canvas(16, 4);
  RECT dest{0, 0, 15, 3};
  ASSERT_EQ(RasterDrawBitmapToDC(d, canvas.dc, cmyk, &dest, nullptr), 1);
  std::vector<BYTE> rgb(static_cast<size_t>(ClrRgbStride(16)));
  for (int y = 0; y < 4; ++y) {
    // The expected row comes from the plain converter itself, so the test ties the drawing to that
    // conversion and not to fixed colours. Its output has the canvas's byte order and can be
    // compared byte by byte.
    ClrPlainCmykToRgbRows(rgb.data(), Row(cmyk, y), 16, 1);
    for (int x = 0; x < 16; ++x)
      for (int k = 0; k < 3; ++k) ASSERT_EQ(canvas.At(x, 3 - y)[k], rgb[3 * x + k]) << x << "," << y;
  }
}
