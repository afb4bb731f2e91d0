// The raster device (type 11, kind 4) and the GDI device (type 1) on a
// 24-bit memory context draw the same drawings at the same mapping, 20
// logical units a pixel (paths, even-odd and winding holes, thin, thick and dashed
// strokes, fountains, clips, an RGB image, a two-colour bitmap fill,
// rotated text): the pictures may differ only within one pixel of an edge,
// and the covered areas agree within 1 %.  Both pictures of each drawing
// are written as PNG files into the test's folder.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "color/palctx.h"
#include "gdiutils/gdudc.h"
#include "gdiutils/gdufill.h"
#include "suite/runtime/hmem.h"
#include "platform/gdi/drawcalls.h"
#include "raster/rbbitmap.h"
#include "raster/rbdisplay.h"
#include "raster/rbdraw.h"
#include "raster/rbimgobj.h"
#include "tests/fontman/fmfixture.h"
#include "tests/gdiutils/dc/dcfixture.h"
#include "tests/udxutils/rasterdev/rasterfix.h"
#include "udxutils/udxclip.h"
#include "udxutils/udxentry.h"
#include "udxutils/udxgdidev.h"
#include "udxutils/udxgeom.h"

using gdutest::MemoryDC;

namespace {

constexpr int kSize = 600, kUnit = 20;
// Drawings are laid out on a 2,000-unit square and scaled to the picture.
constexpr int kScale = kSize * kUnit / 2000;

// The raster engine paints polygon edges inclusively (the pixel holding a
// right or top edge is covered), the GDI only pixels whose centres lie
// inside: a ring (a thick outline) differs by about a pixel along each of
// its edges, so its areas are compared with that allowance (ringEdges
// edges of the ring's length).
struct Drawing {
  const char* name;
  std::function<void(UdxDeviceHandle*)> draw;
  int ringEdges;
  // Antialiased pictures (the GDI device's text) compare covered areas
  // weighted by each pixel's coverage, here 1 - red / 255 (the ink has no
  // red); others count every non-white pixel.
  bool weighted = false;
  // When set, the covered pixels both pictures must show (within 1 % and
  // the edge allowance), for drawings whose pictures could agree while
  // both are wrong.
  double area = 0;
};

FillRecord Uniform(int r, int g, int b) {
  FillRecord fill{};
  FillSetI16(&fill, FILL_OFF_TYPE, FILL_UNIFORM);
  const ColourRecord c = ClrMakeRgb(r, g, b);
  ClrRecordStore(&c, fill.bytes + 4);
  return fill;
}

// A closed square subpath; the first subpath of a path carries the span
// marker, later ones belong to the same span (holes).
void Square(std::vector<POINT>* pts, std::vector<BYTE>* types, int l, int b, int r, int t) {
  l *= kScale, b *= kScale, r *= kScale, t *= kScale;
  const POINT q[5] = {{l, b}, {r, b}, {r, t}, {l, t}, {l, b}};
  const bool first = pts->empty();
  for (int i = 0; i < 5; ++i) {
    pts->push_back(q[i]);
    types->push_back(i == 0 ? (first ? 0x0A : 0x08) : i == 4 ? 0x48 : 0x40);
  }
}

void Path(UdxDeviceHandle* h, FillRecord* fill, OutlineRecord* outline, const std::vector<POINT>& pts,
          const std::vector<BYTE>& types) {
  UdxStyle style{fill, outline, nullptr, 0, 0};
  const RECT bounds{0, kSize * kUnit, kSize * kUnit, 0};
  EXPECT_EQ(UdxDrawPath(h, &style, int(pts.size()), pts.data(), types.data(), &bounds, nullptr), 0);
}

// A packed 1-bit DIB of 16 x 16 pixels (header, two table entries, rows):
// a checker of 4-pixel squares with the left half of the top row of
// squares set, so that a picture turned over, shifted by a square or with
// its two colours exchanged differs from it.
HmHandle CheckerDib() {
  const int w = 16, h = 16, stride = 4;
  HmHandle handle = 0;
  void* memory = nullptr;
  if (!HmAllocLock(&handle, &memory, 48 + stride * h)) return 0;
  BYTE* b = static_cast<BYTE*>(memory);
  std::memset(b, 0, 48 + stride * h);
  const int32_t header[3] = {40, w, h};
  std::memcpy(b, header, sizeof header);
  const uint16_t planes[2] = {1, 1};
  std::memcpy(b + 12, planes, sizeof planes);
  std::memset(b + 44, 0xFF, 3);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x)
      if ((x / 4 + y / 4) % 2 || (y >= 12 && x < 8)) b[48 + y * stride + x / 8] |= BYTE(0x80 >> (x % 8));
  HmUnlock(handle);
  return handle;
}

// A two-colour bitmap fill of the DIB: tiles of 64 x 64 pixels, dark red
// where the bits are 0 and light blue where they are 1.
FillRecord TwoColour(HmHandle dib) {
  FillRecord f{};
  FillSetI16(&f, FILL_OFF_TYPE, FILL_MONOBITMAP1);
  FillSetI32(&f, 4, static_cast<int32_t>(dib));
  FillSetI32(&f, 8, 60 * kUnit);
  FillSetI32(&f, 12, 60 * kUnit);
  const ColourRecord fg = ClrMakeRgb(160, 0, 0), bg = ClrMakeRgb(120, 180, 255);
  ClrRecordStore(&fg, f.bytes + 24);
  ClrRecordStore(&bg, f.bytes + 36);
  return f;
}

// A 150 x 100 RGB picture of 10-pixel blocks, each block its own colour.
ImageObject* Blocks() {
  RasterBitmap* b = RasterCreateBitmap(RASTER_RGB, 150, 100, 0, 0);
  if (!b) return nullptr;
  for (int y = 0; y < 100; ++y)
    for (int x = 0; x < 150; ++x) {
      uint8_t* p = RasterPixelAddress(b, x, y);
      p[0] = uint8_t(17 * (x / 10));
      p[1] = uint8_t(25 * (y / 10));
      p[2] = uint8_t(((x / 10 + y / 10) % 2) ? 200 : 40);
    }
  ImageObject* o = ImgCreateFromBitmap(b);
  RasterFreeBitmap(b);
  return o;
}

const Drawing kDrawings[] = {
    {"hole",
     [](UdxDeviceHandle* h) {
       FillRecord red = Uniform(255, 0, 0);
       std::vector<POINT> pts;
       std::vector<BYTE> types;
       Square(&pts, &types, 210, 210, 1790, 1790);
       Square(&pts, &types, 610, 610, 1390, 1390);
       Path(h, &red, nullptr, pts, types);
     },
     0},
    // The same two squares, the inner one turned the same way as the
    // outer, left under the winding rule (filled whole) and right, after
    // the rule is put back, under the alternate rule (a hole).
    {"winding holes",
     [](UdxDeviceHandle* h) {
       FillRecord red = Uniform(255, 0, 0);
       std::vector<POINT> left, right;
       std::vector<BYTE> leftTypes, rightTypes;
       Square(&left, &leftTypes, 150, 600, 950, 1400);
       Square(&left, &leftTypes, 350, 800, 750, 1200);
       Square(&right, &rightTypes, 1050, 600, 1850, 1400);
       Square(&right, &rightTypes, 1250, 800, 1650, 1200);
       EXPECT_EQ(h->SetPolyFillMode(1), 1);
       Path(h, &red, nullptr, left, leftTypes);
       EXPECT_EQ(h->RestorePolyFillMode(), 1);
       Path(h, &red, nullptr, right, rightTypes);
     },
     // Half a pixel along the 2,400 pixels of edges (the raster engine's
     // inclusive edges): some seven edges of 360 pixels.
     7, false,
     // 240 pixels square, and the same less 120 square.
     240.0 * 240 + (240.0 * 240 - 120.0 * 120)},
    {"triangle",
     [](UdxDeviceHandle* h) {
       FillRecord blue = Uniform(0, 0, 255);
       std::vector<POINT> pts = {{130 * kScale, 170 * kScale},
                                 {1870 * kScale, 430 * kScale},
                                 {900 * kScale, 1850 * kScale},
                                 {130 * kScale, 170 * kScale}};
       std::vector<BYTE> types = {0x0A, 0x40, 0x40, 0x48};
       Path(h, &blue, nullptr, pts, types);
     },
     0},
    {"rect clip",
     [](UdxDeviceHandle* h) {
       UdxClipRegion clip{};
       clip.kind = UDX_CLIP_RECT;
       clip.left = 500 * kScale;
       clip.right = 1500 * kScale;
       clip.bottom = 300 * kScale;
       clip.top = 1300 * kScale;
       EXPECT_EQ(UdxAddClipRegion(h, &clip, 0), 0);
       FillRecord green = Uniform(0, 160, 0);
       std::vector<POINT> pts;
       std::vector<BYTE> types;
       Square(&pts, &types, 100, 100, 1900, 1900);
       Path(h, &green, nullptr, pts, types);
       UdxRemoveLastClipRegion(h);
     },
     0},
    {"thick outline",
     [](UdxDeviceHandle* h) {
       OutlineRecord o{};
       o.flags = OUTLINE_SOLID;
       o.width = 200 * kScale;
       o.nibStretch = 100;
       XfSetIdentity(&o.penMatrix);
       o.colour = ClrMakeRgb(0, 0, 0);
       std::vector<POINT> pts;
       std::vector<BYTE> types;
       Square(&pts, &types, 400, 400, 1600, 1600);
       Path(h, nullptr, &o, pts, types);
     },
     8},
    {"thin outline",
     [](UdxDeviceHandle* h) {
       OutlineRecord o{};
       o.flags = OUTLINE_SOLID;
       o.width = 0;
       o.nibStretch = 100;
       XfSetIdentity(&o.penMatrix);
       o.colour = ClrMakeRgb(0, 0, 200);
       std::vector<POINT> pts = {{130 * kScale, 170 * kScale},
                                 {1870 * kScale, 430 * kScale},
                                 {900 * kScale, 1850 * kScale},
                                 {130 * kScale, 170 * kScale}};
       std::vector<BYTE> types = {0x0A, 0x40, 0x40, 0x48};
       Path(h, nullptr, &o, pts, types);
     },
     0},
    {"dashed thick outline",
     [](UdxDeviceHandle* h) {
       OutlineRecord o{};
       o.flags = OUTLINE_DASHED;
       o.width = 60 * kScale;
       o.nibStretch = 100;
       XfSetIdentity(&o.penMatrix);
       o.colour = ClrMakeRgb(0, 120, 0);
       // Dashes of 4 and gaps of 3 widths along sides of 24 widths: every
       // corner but the first lies well inside a dash or a gap (a dash
       // that starts right on a corner may take the join or not).
       o.dashCount = 2;
       o.dashes[0] = 4;
       o.dashes[1] = 3;
       std::vector<POINT> pts;
       std::vector<BYTE> types;
       Square(&pts, &types, 280, 280, 1720, 1720);
       Path(h, nullptr, &o, pts, types);
     },
     8},
    {"linear fountain",
     [](UdxDeviceHandle* h) {
       FillRecord f = gdutest::Fountain(FOUNTAIN_LINEAR, 16);
       std::vector<POINT> pts;
       std::vector<BYTE> types;
       Square(&pts, &types, 200, 200, 1800, 1800);
       Path(h, &f, nullptr, pts, types);
     },
     0},
    {"radial fountain",
     [](UdxDeviceHandle* h) {
       FillRecord f = gdutest::Fountain(FOUNTAIN_RADIAL, 12);
       std::vector<POINT> pts;
       std::vector<BYTE> types;
       Square(&pts, &types, 200, 200, 1800, 1800);
       Path(h, &f, nullptr, pts, types);
     },
     0},
    {"elliptical clip",
     [](UdxDeviceHandle* h) {
       std::vector<POINT> pts(64);
       std::vector<BYTE> types(64);
       const int n = UdxEllipsePath(1000 * kScale, 1000 * kScale, 1400 * kScale, 900 * kScale, 0, 0, 0, 0, 0, 0, 0,
                                    64, pts.data(), types.data());
       ASSERT_GT(n, 0);
       types[0] |= 0x02;
       UdxClipRegion clip = UdxPathRegion(n, pts.data(), types.data());
       EXPECT_EQ(UdxAddClipRegion(h, &clip, 0), 0);
       FillRecord red = Uniform(255, 0, 0);
       std::vector<POINT> sq;
       std::vector<BYTE> sqTypes;
       Square(&sq, &sqTypes, 100, 100, 1900, 1900);
       Path(h, &red, nullptr, sq, sqTypes);
       UdxRemoveLastClipRegion(h);
     },
     0},
    // Twice enlarged and placed across tile boundaries of the picture
    // output; the GDI picture maps the corner pixels onto the rectangle's
    // corners, the raster device the pixels' areas onto the rectangle, so
    // the block edges differ by up to one and a half pixels.
    {"RGB image",
     [](UdxDeviceHandle* h) {
       ImageObject* image = Blocks();
       ASSERT_NE(image, nullptr);
       const RECT rect{130 * kUnit, 330 * kUnit, 430 * kUnit, 130 * kUnit};
       EXPECT_EQ(UdxDrawBitmap(h, nullptr, image, 3, &rect, nullptr, &rect, 0, 0), 0);
       ImgRelease(image);
     },
     0},
    // Tiles of 60 pixels laid from the reference rectangle's left-top
    // corner, the fill's background where the bitmap's bits are set.
    {"two-colour bitmap fill",
     [](UdxDeviceHandle* h) {
       const HmHandle dib = CheckerDib();
       ASSERT_NE(dib, 0u);
       FillRecord fill = TwoColour(dib);
       std::vector<POINT> pts;
       std::vector<BYTE> types;
       Square(&pts, &types, 150, 150, 1850, 1850);
       Square(&pts, &types, 700, 700, 1300, 1300);
       Path(h, &fill, nullptr, pts, types);
       HmFree(dib);
     },
     0},
};

bool Ink(COLORREF c) { return c != RGB(255, 255, 255); }

// The path renderer started with stand-in services and a colour context
// with a display record (pictures reach the screen-like memory context
// through it, as in the program).
struct Stage {
  PaletteContext* colours = nullptr;
  RasterDisplay* display = nullptr;
  void Begin() {
    const GduServiceHooks hooks = gdutest::RecordingServices();
    GduSetServiceHooks(&hooks);
    ASSERT_EQ(GduStartup(), 1);
    colours = PalOpenContext(nullptr, nullptr, PAL_TYPE_CUSTOM);
    GdiSetScreenFormat(640, 480, 24);
    display = RasterCreateDisplay();
    ASSERT_NE(display, nullptr);
    colours->displayRecord = display;
  }
  void End() {
    if (colours) colours->displayRecord = nullptr;
    RasterFreeDisplay(display);
    PalCloseContext(colours);
    GduShutdown();
    GduSetServiceHooks(nullptr);
  }
};

// Draws through the raster device (type 11, kind 4) and the GDI device on a
// 24-bit memory context at the same mapping and compares the pictures.
void ExpectAgreement(const Drawing& drawing, PaletteContext* colours) {
  SCOPED_TRACE(drawing.name);
  // The raster picture.
  UdxRasterParams rp{};
  rp.create = 1;
  rp.kind = 4;
  rp.width = rp.height = kSize;
  rp.xResolution = rp.yResolution = 96;
  rp.right = rp.top = kSize * kUnit - 1;
  rp.fountainSteps = 50;
  UdxDeviceHandle* raster = UdxCreateDevice(UDX_DEVICE_RASTER, &rp);
  ASSERT_NE(raster, nullptr);
  drawing.draw(raster);
  UdxDestroyDevice(raster);
  ASSERT_NE(rp.bitmap, nullptr);
  // The GDI picture, y up with the same mapping.
  MemoryDC dc(kSize, kSize);
  dc.YUp(kUnit);
  UdxGdiParams gp{};
  UdxGdiParamsInit(&gp, dc.surface, colours);
  UdxDeviceHandle* gdi = UdxCreateDevice(UDX_DEVICE_GDI, &gp);
  ASSERT_NE(gdi, nullptr);
  drawing.draw(gdi);
  UdxDestroyDevice(gdi);
  // Both pictures as PNG files in the test's folder, for a look.
  std::string file = std::string("agree_") + drawing.name;
  for (char& ch : file)
    if (ch == ' ') ch = '_';
  rasterfix::WritePng(rp.bitmap, file + "_raster.png");
  if (RasterBitmap* g = RasterCreateBitmap(RASTER_RGB, kSize, kSize, 0, 0)) {
    for (int y = 0; y < kSize; ++y)
      for (int x = 0; x < kSize; ++x) {
        const COLORREF v = dc.At(x, kSize - 1 - y);
        uint8_t* p = RasterPixelAddress(g, x, y);
        p[0] = GetBValue(v), p[1] = GetGValue(v), p[2] = GetRValue(v);
      }
    rasterfix::WritePng(g, file + "_gdi.png");
    RasterFreeBitmap(g);
  }
  auto rasterAt = [&](int x, int row) {
    ColourRecord c{};
    RasterReadPixel(&c, rp.bitmap, x, kSize - 1 - row);
    return RGB(c.c[2], c.c[1], c.c[0]);
  };
  // Pixels that differ must lie within one pixel of an edge of either
  // picture.
  auto nearEdge = [&](int x, int y) {
    for (int dy = -1; dy <= 1; ++dy)
      for (int dx = -1; dx <= 1; ++dx) {
        const int u = x + dx, v = y + dy;
        if (u < 0 || v < 0 || u >= kSize || v >= kSize) continue;
        if (rasterAt(u, v) != rasterAt(x, y) || dc.At(u, v) != dc.At(x, y)) return true;
      }
    return false;
  };
  auto covered = [&](COLORREF c) { return drawing.weighted ? (255 - GetRValue(c)) / 255.0 : Ink(c) ? 1.0 : 0.0; };
  double inkR = 0, inkG = 0;
  int farOff = 0;
  for (int y = 0; y < kSize; ++y)
    for (int x = 0; x < kSize; ++x) {
      inkR += covered(rasterAt(x, y));
      inkG += covered(dc.At(x, y));
      if (rasterAt(x, y) != dc.At(x, y) && !nearEdge(x, y)) ++farOff;
    }
  EXPECT_EQ(farOff, 0);
  EXPECT_GT(inkR, 100);
  const double ringAllowance = drawing.ringEdges * 1200.0 * kScale / kUnit / 2;
  EXPECT_NEAR(inkR, inkG, 0.01 * inkG + ringAllowance + 1) << inkR << " raster, " << inkG << " GDI";
  if (drawing.area > 0) {
    const double allowance = 0.01 * drawing.area + ringAllowance;
    EXPECT_NEAR(inkR, drawing.area, allowance) << "raster";
    EXPECT_NEAR(inkG, drawing.area, allowance) << "GDI";
  }
  RasterFreeBitmap(rp.bitmap);
}

class AgreeTest : public ::testing::TestWithParam<int> {
 protected:
  void SetUp() override { stage_.Begin(); }
  void TearDown() override { stage_.End(); }
  Stage stage_;
};

TEST_P(AgreeTest, RasterAndGdiPicturesAgree) { ExpectAgreement(kDrawings[GetParam()], stage_.colours); }

INSTANTIATE_TEST_SUITE_P(Drawings, AgreeTest, ::testing::Range(0, int(sizeof kDrawings / sizeof kDrawings[0])));

// A two-colour bitmap fill reaches the raster device with the fill's own
// bitmap (held in handle memory) and its two colours: both colours cover
// about half of a ring and nothing else is painted.
TEST(TwoColourFill, TheRasterDeviceDrawsTheFillsBitmapInItsColours) {
  Stage stage;
  stage.Begin();
  UdxRasterParams rp{};
  rp.create = 1;
  rp.kind = 4;
  rp.width = rp.height = kSize;
  rp.xResolution = rp.yResolution = 96;
  rp.right = rp.top = kSize * kUnit - 1;
  UdxDeviceHandle* raster = UdxCreateDevice(UDX_DEVICE_RASTER, &rp);
  ASSERT_NE(raster, nullptr);
  HmHandle dib = CheckerDib();
  ASSERT_NE(dib, 0u);
  FillRecord fill = TwoColour(dib);
  std::vector<POINT> pts;
  std::vector<BYTE> types;
  Square(&pts, &types, 150, 150, 1850, 1850);
  Square(&pts, &types, 700, 700, 1300, 1300);
  Path(raster, &fill, nullptr, pts, types);
  HmFree(dib);
  UdxDestroyDevice(raster);
  ASSERT_NE(rp.bitmap, nullptr);
  int fg = 0, bg = 0, other = 0;
  for (int y = 0; y < kSize; ++y)
    for (int x = 0; x < kSize; ++x) {
      ColourRecord c{};
      RasterReadPixel(&c, rp.bitmap, x, y);
      const COLORREF v = RGB(c.c[2], c.c[1], c.c[0]);
      fg += v == RGB(160, 0, 0);
      bg += v == RGB(120, 180, 255);
      other += v != RGB(160, 0, 0) && v != RGB(120, 180, 255) && Ink(v);
    }
  // The ring: 1,700 less 600 layout units square, 0.3 pixels a unit.
  const double ring = (510.0 * 510.0 - 180.0 * 180.0);
  EXPECT_NEAR(fg + bg, ring, 0.01 * ring + 4 * 510);
  EXPECT_NEAR(fg, bg, 0.15 * ring);
  EXPECT_EQ(other, 0);
  RasterFreeBitmap(rp.bitmap);
  stage.End();
}

// Rotated text: "Ag" in DejaVu Sans 100 pixels high, turned by 30 degrees
// about its start, filled dark green, on both devices (the font manager
// draws the glyphs of both).
class AgreeTextTest : public FontManagerTest {
 protected:
  void SetUp() override {
    FontManagerTest::SetUp();
    stage_.Begin();
  }
  void TearDown() override {
    stage_.End();
    FontManagerTest::TearDown();
  }
  Stage stage_;
};

int g_face = -1;

TEST_F(AgreeTextTest, RotatedTextAgrees) {
  g_face = sans_;
  const Drawing text{"rotated text",
                     [](UdxDeviceHandle* h) {
                       FillRecord green = Uniform(0, 120, 0);
                       UdxStyle style{&green, nullptr, nullptr, 0, 0};
                       const POINT start{150 * kUnit, 200 * kUnit};
                       XfMatrix turn;
                       XfSetIdentity(&turn);
                       XfRotateAbout(&turn, 30000000, start.x, start.y);
                       const RECT bounds{0, kSize * kUnit, kSize * kUnit, 0};
                       ASSERT_EQ(UdxBeginTextGroup(h, &style, &turn, &bounds), 0);
                       ASSERT_EQ(UdxSetCharStyle(h, nullptr, g_face, FM_STYLE_REGULAR, 100 * kUnit, 0), 0);
                       const uint16_t codes[2] = {'A', 'g'};
                       const POINT at[2] = {start, {start.x + 80 * kUnit, start.y}};
                       EXPECT_EQ(UdxDrawChars(h, 2, codes, at), 0);
                       EXPECT_EQ(UdxEndTextGroup(h), 0);
                     },
                     0, true};
  ExpectAgreement(text, stage_.colours);
  // The run is turned: the "g", 80 pixels along the baseline, is lifted by
  // about 40 pixels (unturned its ink lies some 20 pixels lower than the
  // "A"'s, turned some 20 higher).
  UdxRasterParams rp{};
  rp.create = 1;
  rp.kind = 4;
  rp.width = rp.height = kSize;
  rp.xResolution = rp.yResolution = 96;
  rp.right = rp.top = kSize * kUnit - 1;
  UdxDeviceHandle* raster = UdxCreateDevice(UDX_DEVICE_RASTER, &rp);
  ASSERT_NE(raster, nullptr);
  text.draw(raster);
  UdxDestroyDevice(raster);
  double sum[2] = {0, 0};
  int n[2] = {0, 0};
  for (int y = 0; y < kSize; ++y)
    for (int x = 150; x < 300; ++x) {
      ColourRecord c{};
      RasterReadPixel(&c, rp.bitmap, x, y);
      if (c.c[2] == 255) continue;  // white
      const int k = x >= 220 ? 1 : 0;
      sum[k] += y;
      ++n[k];
    }
  ASSERT_GT(n[0], 100);
  ASSERT_GT(n[1], 100);
  EXPECT_GT(sum[1] / n[1] - sum[0] / n[0], 8);
  RasterFreeBitmap(rp.bitmap);
}

}  // namespace
