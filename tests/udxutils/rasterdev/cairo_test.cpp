// An independent renderer checks the raster device: cairo draws the same
// paths, holes, strokes and clips into an RGB image of the same size and
// mapping (without antialiasing).  Pixels may differ only within one pixel
// of an edge, and the covered areas agree within 0.5 %, beyond the edge
// pixels the raster engine adds (it covers the pixel that holds a right or
// top edge; cairo covers pixels whose centres lie inside).
#include <cairo.h>
#include <gtest/gtest.h>

#include <functional>
#include <vector>

#include "gdiutils/gdufill.h"
#include "tests/udxutils/rasterdev/rasterfix.h"
#include "udxutils/udxclip.h"
#include "udxutils/udxentry.h"
#include "udxutils/udxrasterdev.h"

using namespace rasterfix;

namespace {

// The picture is 600 pixels square at 20 logical units a pixel, so paths live in 0 to 12000.
constexpr int kSize = 600, kUnit = 20;
const Rgb kWhiteRgb{255, 255, 255};

// The two vectors run in parallel, one type for each point.
struct Shape {
  std::vector<POINT> points;
  std::vector<BYTE> types;
};

// Closed polygon subpaths (logical units), the first carrying the span
// marker.
Shape Polygons(const std::vector<std::vector<POINT>>& polys) {
  // Each polygon must have at least one point, since its first is appended again as the closing
  // line node. A square thus becomes five nodes.
  Shape s;
  for (const auto& poly : polys) {
    for (size_t i = 0; i < poly.size(); ++i) {
      s.points.push_back(poly[i]);
      s.types.push_back(i == 0 ? (s.types.empty() ? 0x0A : 0x08) : 0x40);
    }
    s.points.push_back(poly[0]);
    s.types.push_back(0x48);
  }
  return s;
}

void CairoPath(cairo_t* cr, const Shape& s) {
  for (size_t i = 0; i < s.points.size(); ++i) {
    // Cairo's y runs downwards, so it is flipped: the point (1000, 1000) lands at (50, 550).
    const double x = double(s.points[i].x) / kUnit, y = kSize - double(s.points[i].y) / kUnit;
    // The top two bits tell a move (0) from the rest, and the rest is drawn as straight lines; a
    // shape with curve nodes would need more here.
    if ((s.types[i] >> 6) == 0)
      cairo_move_to(cr, x, y);
    else
      cairo_line_to(cr, x, y);
    // Move nodes carry the 0x08 bit too (0x08 and 0x0A), so only a line node with it, 0x48, closes
    // the subpath.
    if (s.types[i] & 0x08 && (s.types[i] >> 6) != 0) cairo_close_path(cr);
  }
}

// One picture drawn twice, by the device and by cairo. The perimeter sets how many extra edge
// pixels the device may ink.
struct Case {
  const char* name;
  std::function<void(UdxDeviceHandle*)> ours;
  std::function<void(cairo_t*)> theirs;
  int perimeter;  // pixels of edge in the picture
};

FillRecord Uniform(int r, int g, int b) {
  FillRecord fill{};
  FillSetI16(&fill, FILL_OFF_TYPE, FILL_UNIFORM);
  const ColourRecord c = Colour(r, g, b);
  ClrRecordStore(&c, fill.bytes + 4);
  return fill;
}

void Fill(UdxDeviceHandle* h, const Shape& s) {
  FillRecord red = Uniform(255, 0, 0);
  UdxStyle style{&red, nullptr, nullptr, 0, 0};
  // Top is 12000 and bottom 0, so the bounds span the whole picture.
  const RECT bounds{0, kSize * kUnit, kSize * kUnit, 0};
  EXPECT_EQ(UdxDrawPath(h, &style, int(s.points.size()), s.points.data(), s.types.data(), &bounds, nullptr), 0);
}

void CairoFill(cairo_t* cr, const Shape& s, cairo_fill_rule_t rule) {
  cairo_set_fill_rule(cr, rule);
  CairoPath(cr, s);
  cairo_set_source_rgb(cr, 1, 0, 0);
  // cairo_fill also clears the current path, so the next shape starts afresh.
  cairo_fill(cr);
}

const std::vector<POINT> kOuter = {{1000, 1000}, {11000, 1000}, {11000, 11000}, {1000, 11000}};
// Runs in the same direction as kOuter, so winding counts 2 inside it; kInnerReversed runs against
// it and counts 0, which leaves a hole.
const std::vector<POINT> kInnerSame = {{4000, 4000}, {8000, 4000}, {8000, 8000}, {4000, 8000}};
const std::vector<POINT> kInnerReversed = {{4000, 4000}, {4000, 8000}, {8000, 8000}, {8000, 4000}};
const std::vector<POINT> kTriangle = {{500, 700}, {11500, 2500}, {6000, 11500}};

// Perimeters count the visible edges in pixels. The outer square gives 4 x 500 and the hole 4 x
// 200, hence 2800, but 2000 where winding fills the hole. The triangle's sides are about 557, 527
// and 606. The stroke has a 240-pixel outer and a 160-pixel inner square, hence 1600.
const Case kCases[] = {
    {"even-odd hole", [](UdxDeviceHandle* h) { Fill(h, Polygons({kOuter, kInnerSame})); },
     [](cairo_t* cr) { CairoFill(cr, Polygons({kOuter, kInnerSame}), CAIRO_FILL_RULE_EVEN_ODD); }, 2800},
    {"winding hole",
     [](UdxDeviceHandle* h) {
       // The mode is set on the back end itself, before the fill. Each case has its own device, so
       // the mode does not carry over.
       EXPECT_EQ(h->FindLast()->SetPolyFillMode(1), 1);
       Fill(h, Polygons({kOuter, kInnerReversed}));
     },
     [](cairo_t* cr) { CairoFill(cr, Polygons({kOuter, kInnerReversed}), CAIRO_FILL_RULE_WINDING); }, 2800},
    {"winding without hole",
     [](UdxDeviceHandle* h) {
       EXPECT_EQ(h->FindLast()->SetPolyFillMode(1), 1);
       Fill(h, Polygons({kOuter, kInnerSame}));
     },
     [](cairo_t* cr) { CairoFill(cr, Polygons({kOuter, kInnerSame}), CAIRO_FILL_RULE_WINDING); }, 2000},
    {"triangle", [](UdxDeviceHandle* h) { Fill(h, Polygons({kTriangle})); },
     [](cairo_t* cr) { CairoFill(cr, Polygons({kTriangle}), CAIRO_FILL_RULE_EVEN_ODD); }, 1690},
    {"thick stroke",
     [](UdxDeviceHandle* h) {
       OutlineRecord o{};
       o.flags = OUTLINE_SOLID;
       // 800 units are 40 pixels, the line width given to cairo below.
       o.width = 40 * kUnit;
       o.nibStretch = 100;
       XfSetIdentity(&o.penMatrix);
       o.colour = ClrMakeRgb(0, 0, 255);
       const Shape s = Polygons({kInnerSame});
       UdxStyle style{nullptr, &o, nullptr, 0, 0};
       const RECT bounds{0, kSize * kUnit, kSize * kUnit, 0};
       EXPECT_EQ(UdxDrawPath(h, &style, int(s.points.size()), s.points.data(), s.types.data(), &bounds, nullptr), 0);
     },
     [](cairo_t* cr) {
       CairoPath(cr, Polygons({kInnerSame}));
       cairo_set_source_rgb(cr, 0, 0, 1);
       cairo_set_line_width(cr, 40);
       cairo_set_line_join(cr, CAIRO_LINE_JOIN_MITER);
       cairo_stroke(cr);
     },
     1600},
    {"rectangle clip",
     [](UdxDeviceHandle* h) {
       UdxClipRegion clip{};
       clip.kind = UDX_CLIP_RECT;
       clip.left = 3000;
       clip.right = 9000;
       clip.bottom = 2000;
       clip.top = 7000;
       EXPECT_EQ(UdxAddClipRegion(h, &clip, 0), 0);
       Fill(h, Polygons({kTriangle}));
       UdxRemoveLastClipRegion(h);
     },
     [](cairo_t* cr) {
       // The same clip in pixels: 3000 to 9000 becomes x 150 and width 300, and the top at 7000
       // becomes row 600 - 350 = 250, with height 250.
       cairo_rectangle(cr, 150, kSize - 350, 300, 250);
       // cairo_clip consumes the rectangle, so it does not become part of the path filled next.
       cairo_clip(cr);
       CairoFill(cr, Polygons({kTriangle}), CAIRO_FILL_RULE_EVEN_ODD);
       cairo_reset_clip(cr);
     },
     1100},
    {"path clip",
     [](UdxDeviceHandle* h) {
       // Stays in scope until the region is removed, so the pointers given to UdxPathRegion remain
       // valid during the fill.
       const Shape clipShape = Polygons({kTriangle});
       UdxClipRegion clip = UdxPathRegion(int(clipShape.points.size()), clipShape.points.data(),
                                          clipShape.types.data());
       EXPECT_EQ(UdxAddClipRegion(h, &clip, 0), 0);
       Fill(h, Polygons({kOuter}));
       UdxRemoveLastClipRegion(h);
     },
     [](cairo_t* cr) {
       CairoPath(cr, Polygons({kTriangle}));
       cairo_clip(cr);
       CairoFill(cr, Polygons({kOuter}), CAIRO_FILL_RULE_EVEN_ODD);
       cairo_reset_clip(cr);
     },
     1690},
};

class CairoAgree : public ::testing::TestWithParam<int> {};

TEST_P(CairoAgree, RasterDeviceMatchesCairo) {
  const Case& c = kCases[GetParam()];
  SCOPED_TRACE(c.name);
  UdxRasterParams p = Create(4, kSize, kSize, kUnit);
  UdxDeviceHandle* h = UdxCreateDevice(UDX_DEVICE_RASTER, &p);
  ASSERT_NE(h, nullptr);
  c.ours(h);
  // The device goes first: the finished bitmap is read from the record only after it is destroyed,
  // and the test then owns it.
  UdxDestroyDevice(h);
  ASSERT_NE(p.bitmap, nullptr);
  cairo_surface_t* s = cairo_image_surface_create(CAIRO_FORMAT_RGB24, kSize, kSize);
  cairo_t* cr = cairo_create(s);
  // Without antialiasing no blended edge colours arise, so pixels can be compared for equality.
  cairo_set_antialias(cr, CAIRO_ANTIALIAS_NONE);
  cairo_set_source_rgb(cr, 1, 1, 1);
  cairo_paint(cr);
  c.theirs(cr);
  // Pending drawing must be flushed before the pixels are read directly.
  cairo_surface_flush(s);
  const unsigned char* data = cairo_image_surface_get_data(s);
  const int stride = cairo_image_surface_get_stride(s);
  auto theirs = [&](int x, int row) {
    // RGB24 keeps each pixel in a 32-bit word with red in bits 16 to 23; the stride is in bytes.
    const uint32_t v = reinterpret_cast<const uint32_t*>(data + row * stride)[x];
    return Rgb{int(v >> 16 & 255), int(v >> 8 & 255), int(v & 255)};
  };
  // Row 0 is the bottom one in the raster bitmap but the top one in cairo, so row 0 here reads row
  // 599 there.
  auto ours = [&](int x, int row) { return Pixel(p.bitmap, x, kSize - 1 - row); };
  // A pixel is near an edge if any of its neighbours differs from it in either picture; neighbours
  // outside the picture are skipped.
  auto nearEdge = [&](int x, int y) {
    for (int dy = -1; dy <= 1; ++dy)
      for (int dx = -1; dx <= 1; ++dx) {
        const int u = x + dx, v = y + dy;
        if (u < 0 || v < 0 || u >= kSize || v >= kSize) continue;
        if (!(ours(u, v) == ours(x, y)) || !(theirs(u, v) == theirs(x, y))) return true;
      }
    return false;
  };
  int inkOurs = 0, inkTheirs = 0, farOff = 0;
  for (int y = 0; y < kSize; ++y)
    for (int x = 0; x < kSize; ++x) {
      const Rgb a = ours(x, y), b = theirs(x, y);
      inkOurs += !(a == kWhiteRgb);
      inkTheirs += !(b == kWhiteRgb);
      // A mismatch counts only where both pictures are flat all around the pixel.
      if (!(a == b) && !nearEdge(x, y)) ++farOff;
    }
  WritePng(p.bitmap, std::string("cairo_agree_") + std::to_string(GetParam()) + ".png");
  EXPECT_EQ(farOff, 0);
  // Two blank pictures would agree perfectly, so some ink is required.
  EXPECT_GT(inkOurs, 1000);
  // The engine's extra pixel along the right and top edges: about half
  // the perimeter.
  const double allowance = 0.005 * inkTheirs + c.perimeter / 2.0;
  EXPECT_NEAR(inkOurs, inkTheirs, allowance) << inkOurs << " ours, " << inkTheirs << " cairo";
  cairo_destroy(cr);
  cairo_surface_destroy(s);
  RasterFreeBitmap(p.bitmap);
}

// The range follows the size of the table, so a new case runs without a change here.
INSTANTIATE_TEST_SUITE_P(Table, CairoAgree, ::testing::Range(0, int(sizeof kCases / sizeof kCases[0])));

}  // namespace
