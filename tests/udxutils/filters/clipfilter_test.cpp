// The clip filter: the stack's states, native clipping against emulation,
// and the picture drawn under a clip.
#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstring>

#include "tests/udxutils/filters/pathdev.h"
#include "tests/udxutils/filters/pixeldev.h"
#include "udxutils/udxfilters.h"
#include "udxutils/udxgeom.h"

namespace {

// Drives a UdxClipFilter placed in front of a recording device and looks at what gets through.
// Small builders make rectangle, band and polygon regions; the tests push them with AddClipRegion,
// draw through the filter and then read the device's counters, last style or pixels. Depending on
// whether the device accepts a clip, the filter either hands drawing on as it is or cuts the
// shapes itself, and IsClipped tells the second case. Each test that builds a filter detaches the
// device with SetNext(nullptr) at its end, while both objects still exist.
struct Region {
  UdxClipRegion r;
  std::vector<POINT> p;
  std::vector<BYTE> t;
};

// Top is the larger y. The init call comes first so that the fields not used by this kind hold
// defined values.
UdxClipRegion Rect(int left, int top, int right, int bottom) {
  UdxClipRegion r;
  UdxClipRegionInit(&r);
  r.kind = UDX_CLIP_RECT;
  r.left = left;
  r.top = top;
  r.right = right;
  r.bottom = bottom;
  return r;
}
// One builder for both band directions: kind selects whether low and high limit x or y.
UdxClipRegion Range(int kind, int low, int high) {
  UdxClipRegion r;
  UdxClipRegionInit(&r);
  r.kind = kind;
  r.low = low;
  r.high = high;
  return r;
}
// A closed polygon region; the arrays live in the caller's vectors.
UdxClipRegion Poly(std::vector<POINT>& p, std::vector<BYTE>& t) {
  // The vector must not be empty, since its first and last entries are written. The region keeps
  // raw pointers into p and t, so neither may be resized or destroyed while the region is in use.
  t.assign(p.size(), 0x40);
  t[0] = 0x08;
  t.back() = 0x48;
  UdxClipRegion r;
  UdxClipRegionInit(&r);
  r.kind = UDX_CLIP_PATH;
  r.count = static_cast<int32_t>(p.size());
  r.points = p.data();
  r.types = t.data();
  return r;
}

// The record is stored into the fill's bytes, so the local colour is no longer needed on return.
// Only the first component varies between callers.
FillRecord Uniform(uint8_t v) {
  FillRecord f{};
  FillSetI16(&f, FILL_OFF_TYPE, FILL_UNIFORM);
  ColourRecord c{};
  c.model = CLR_MODEL_RGB;
  c.c[0] = v;
  c.c[1] = 2;
  ClrRecordStore(&c, f.bytes + FILL_OFF_UNIFORM_COLOUR);
  return f;
}

TEST(ClipFilter, NoEmulationPushWhileEmulatingGives600AndChangesNothing) {
  PixelDevice dev(10, 10);
  UdxClipFilter f(nullptr, &dev, 1, 45000000);
  UdxClipRegion a = Rect(0, 8, 8, 0), b = Rect(2, 6, 6, 2);
  // Mode 0 replaces the clip and the last argument permits emulation. This device refuses the
  // clip, so the filter takes over the cutting.
  EXPECT_EQ(f.AddClipRegion(&a, 0, 1), 0);
  EXPECT_EQ(f.IsClipped(), 1);
  RECT before = f.ClipBounds();
  // Remembered to show that the refused push below does not even reach the device.
  int calls = dev.setClips;
  // Intersecting with b would need emulation, as the current clip is already emulated, and the
  // last argument forbids it.
  EXPECT_EQ(f.AddClipRegion(&b, 1, 0), 600);
  EXPECT_EQ(f.IsClipped(), 1);
  EXPECT_EQ(dev.setClips, calls);
  EXPECT_EQ(std::memcmp(&before, &f.ClipBounds(), sizeof before), 0);
  // Refused natively and not allowed to emulate: 600, the stack as before.
  PixelDevice dev2(10, 10);
  UdxClipFilter g(nullptr, &dev2, 1, 45000000);
  EXPECT_EQ(g.AddClipRegion(&a, 0, 0), 600);
  EXPECT_EQ(g.IsClipped(), 0);
  RECT any = {0, 5, 5, 0};
  // With the push refused no clip is in force, so the rectangle counts as visible.
  EXPECT_EQ(g.IsVisible(&any), 1);
  f.SetNext(nullptr);
  g.SetNext(nullptr);
}

TEST(ClipFilter, NestedPopBackToANativeEntryPassesThroughWithoutSetClipPath) {
  PixelDevice dev(10, 10);
  dev.caps = {UDX_CAP_NESTED_CLIP_PATHS};
  dev.acceptClip = true;
  UdxClipFilter f(nullptr, &dev, 1, 45000000);
  UdxClipRegion a = Rect(0, 8, 8, 0), b = Rect(2, 6, 6, 2);
  EXPECT_EQ(f.AddClipRegion(&a, 1, 1), 0);
  EXPECT_EQ(f.GetClipLevel(), 1);
  // The clip exists, at level 1, but the device applies it. IsClipped reports only cutting done by
  // the filter.
  EXPECT_EQ(f.IsClipped(), 0);
  // From here on the device refuses, so the second region goes on the stack as an emulated entry
  // above a native one.
  dev.acceptClip = false;
  EXPECT_EQ(f.AddClipRegion(&b, 1, 1), 0);
  EXPECT_EQ(f.IsClipped(), 1);
  int calls = dev.setClips;
  EXPECT_EQ(f.RemoveLastClipRegion(), 0);
  // The device still holds the first clip, because it did not take the second. Popping therefore
  // has nothing to set again.
  EXPECT_EQ(dev.setClips, calls);
  EXPECT_EQ(f.IsClipped(), 0);
  EXPECT_EQ(f.GetClipLevel(), 1);
  // Passing through: the back end gets the path itself.
  FillRecord fill = Uniform(9);
  UdxStyle style{&fill, nullptr, nullptr, 0, 0};
  POINT p[4] = {{0, 0}, {4, 0}, {4, 4}, {0, 0}};
  BYTE t[4] = {0x08, 0x40, 0x40, 0x48};
  int paths = dev.paths;
  EXPECT_EQ(f.DrawPath(&style, 4, p, t, nullptr, nullptr), 0);
  // Exactly one more path: the drawing goes on as a path instead of being cut into other
  // operations.
  EXPECT_EQ(dev.paths, paths + 1);
  f.SetNext(nullptr);
}

TEST(ClipFilter, PolygonNodeTypes) {
  BYTE t[3];
  UdxClipFilter::PolygonTypes(3, t);
  EXPECT_EQ(t[0], 0x08);
  EXPECT_EQ(t[1], 0x40);
  EXPECT_EQ(t[2], 0x48);
}

// Band regions reach across the whole plane; an inverted range or
// rectangle hides everything.
TEST(ClipFilter, BandBoundsAndEmptyIntersections) {
  PixelDevice dev(10, 10);
  UdxClipFilter f(nullptr, &dev, 1, 45000000);
  UdxClipRegion band = Range(UDX_CLIP_XRANGE, 100, 200);
  ASSERT_EQ(f.AddClipRegion(&band, 0, 1), 0);
  // The first rectangle lies inside x 100 to 200 but far up in y, which an x band must not limit.
  // The second lies beside the band.
  RECT inside = {120, 900000, 150, 800000}, outside = {300, 10, 400, 0};
  EXPECT_EQ(f.IsVisible(&inside), 1);
  EXPECT_EQ(f.IsVisible(&outside), 0);
  UdxClipRegion other = Range(UDX_CLIP_XRANGE, 300, 400);
  // The bands 100 to 200 and 300 to 400 meet in low 300, high 200, which is inverted and so empty.
  // The push itself still succeeds.
  ASSERT_EQ(f.AddClipRegion(&other, 1, 1), 0);
  EXPECT_EQ(f.IsClipped(), 1);
  EXPECT_EQ(f.IsVisible(&inside), 0);
  FillRecord fill = Uniform(9);
  UdxStyle style{&fill, nullptr, nullptr, 0, 0};
  POINT p[4] = {{0, 0}, {1000, 0}, {1000, 1000}, {0, 0}};
  BYTE t[4] = {0x08, 0x40, 0x40, 0x48};
  // Drawing under an empty clip is a success that sends nothing on, not an error.
  EXPECT_EQ(f.DrawPath(&style, 4, p, t, nullptr, nullptr), 0);
  EXPECT_EQ(dev.paths, 0);
  f.SetNext(nullptr);
}

TEST(ClipFilter, FillPassLeavesTheCallersOutlineAlone) {
  PathDevice dev;
  UdxClipFilter f(nullptr, &dev, 1, 45000000);
  UdxClipRegion a = Rect(0, 80, 80, 0);
  ASSERT_EQ(f.AddClipRegion(&a, 0, 1), 0);
  FillRecord fill = Uniform(9);
  OutlineRecord outline{};
  outline.flags = OUTLINE_SOLID;
  outline.width = 2;
  uint8_t before[kOutlineRecordBytes], after[kOutlineRecordBytes];
  OutlineRecordStore(&outline, before);
  UdxStyle style{&fill, &outline, nullptr, 0, 0};
  // The triangle reaches to 100 while the clip ends at 80, so the filter really has to cut it.
  POINT p[4] = {{10, 10}, {100, 10}, {10, 100}, {10, 10}};
  BYTE t[4] = {0x08, 0x40, 0x40, 0x48};
  EXPECT_EQ(f.DrawPath(&style, 4, p, t, nullptr, nullptr), 0);
  // Comparing the stored bytes shows a change in the outline's stored fields that a look at the
  // width alone would miss.
  OutlineRecordStore(&outline, after);
  EXPECT_EQ(std::memcmp(before, after, sizeof before), 0);
  // The caller's style must still point at its own outline, even though the device saw a style
  // without one.
  EXPECT_EQ(style.outline, &outline);
  EXPECT_EQ(dev.lastStyle.outline, nullptr);  // the fill pass has no outline
  EXPECT_GE(dev.paths, 1);
  f.SetNext(nullptr);
}

// Keeps what reaches the colour-path and polyline operations.
class ColourPathDevice : public PathDevice {
 public:
  int32_t FillPathColour(const POINT* p, const BYTE*, int32_t count, const ColourRecord*) override {
    filled += count;
    for (int i = 0; i < count; ++i) UdxPointsBoundsAdd(p[i]);
    return 0;
  }
  int32_t StrokePolyline(const POINT* p, int32_t count, const ColourRecord*) override {
    stroked += count;
    for (int i = 0; i < count; ++i) UdxPointsBoundsAdd(p[i]);
    return 0;
  }
  void UdxPointsBoundsAdd(POINT q) {
    // Only x is tracked, because the clip in the test below cuts only in x.
    minX = std::min<int>(minX, q.x);
    maxX = std::max<int>(maxX, q.x);
  }
  int filled = 0, stroked = 0;
  // The reversed start values let the first point set both limits.
  int minX = INT32_MAX, maxX = INT32_MIN;
};

// Inputs far longer than a fixed node-type buffer of 12,000 entries: a
// polyline is clipped whole (in pieces), a polygon is either drawn or
// refused, never lost with success.
TEST(ClipFilter, LongPolygonsAndPolylinesAreClippedWhole) {
  ColourPathDevice dev;
  UdxClipFilter f(nullptr, &dev, 1, 45000000);
  // A band in effect: y reaches to 1000000, far beyond the circle's radius of 200000, so only the
  // sides at 50000 cut.
  UdxClipRegion a = Rect(-50000, 1000000, 50000, -1000000);
  ASSERT_EQ(f.AddClipRegion(&a, 0, 1), 0);
  std::vector<POINT> p;
  for (int i = 0; i < 20000; ++i) {
    double t = 2 * 3.14159265358979 * i / 20000;
    // Neighbouring points are about 63 units apart. Roughly 3200 of the 20000 lie within the
    // clip's x range, so the threshold of 1000 below tells a whole result from a truncated one.
    p.push_back({LONG(std::lround(200000 * std::cos(t))), LONG(std::lround(200000 * std::sin(t)))});
  }
  ColourRecord c{};
  int32_t r = f.FillPolygons(p.data(), 20000, &c);
  // 600 is an honest refusal. A return of 0 counts only if a long outline really reached the
  // device.
  EXPECT_TRUE(r == 600 || (r == 0 && dev.filled > 1000)) << r;
  EXPECT_EQ(f.StrokePolyline(p.data(), 20000, &c), 0);
  EXPECT_GT(dev.stroked, 1000);
  // One unit of slack allows for rounding where an edge is cut at the clip's side.
  EXPECT_GE(dev.minX, -50001);
  EXPECT_LE(dev.maxX, 50001);
  f.SetNext(nullptr);
}

// Mode 0 replaces what was pushed before, mode 1 intersects with it.
struct StackEntry {
  int mode;
  int which;  // index into the regions below
};

// For a table of clip stacks and drawn objects, the picture under
// emulation, and natively, equals the unclipped picture masked by the
// clip's own raster, away from one pixel of any edge.
TEST(ClipFilter, EmulatedAndNativePicturesEqualTheMaskedDrawing) {
  const int W = 64, H = 64;
  // 32 logical units a pixel: the path clipper works to about 2 units.
  const int S = 32;
  // Takes the points by value, so that shapes can be written in pixels and come back in logical
  // units.
  auto scaled = [&](std::vector<POINT> v) {
    for (POINT& p : v) p = {p.x * S, p.y * S};
    return v;
  };
  std::vector<POINT> tri = scaled({{4, 4}, {60, 10}, {20, 58}, {4, 4}});
  std::vector<POINT> diamond = scaled({{32, 2}, {62, 32}, {32, 62}, {2, 32}, {32, 2}});
  std::vector<BYTE> triT, diaT;
  // The polygon regions point into tri, diamond and their type vectors, which therefore have to
  // stay unchanged until the test ends.
  std::vector<UdxClipRegion> regions = {
      Rect(8 * S, 50 * S, 50 * S, 12 * S), Range(UDX_CLIP_XRANGE, 20 * S, 44 * S),
      Range(UDX_CLIP_YRANGE, 16 * S, 40 * S), Poly(tri, triT), Poly(diamond, diaT),
      Rect(30 * S, 60 * S, 60 * S, 30 * S),
  };
  // The stack {0, 0}, {0, 5} covers replacement: its second entry has mode 0, so only region 5
  // counts afterwards.
  const std::vector<std::vector<StackEntry>> stacks = {
      {{0, 0}}, {{0, 1}}, {{0, 2}}, {{0, 3}}, {{0, 0}, {1, 1}}, {{0, 1}, {1, 2}},
      {{0, 3}, {1, 4}}, {{0, 4}, {1, 0}}, {{0, 0}, {0, 5}}, {{0, 3}, {1, 0}, {1, 2}},
  };
  FillRecord fill = Uniform(7);
  UdxStyle style{&fill, nullptr, nullptr, 0, 0};
  // The objects: a path with two subpaths, a rectangle, a colour path and
  // polygons.
  auto draw = [&](UdxDevice* d) {
    // The inner subpath turns the other way: a hole by either fill rule.
    POINT p[9] = {{2, 2}, {62, 6}, {58, 60}, {6, 50}, {2, 2}, {20, 20}, {30, 40}, {40, 22}, {20, 20}};
    for (POINT& q : p) q = {q.x * S, q.y * S};
    BYTE t[9] = {0x08, 0x40, 0x40, 0x40, 0x48, 0x08, 0x40, 0x40, 0x48};
    EXPECT_EQ(d->DrawPath(&style, 9, p, t, nullptr, nullptr), 0);
    ColourRecord c{};
    c.c[0] = 3;
    POINT q[4] = {{0, 30 * S}, {64 * S, 34 * S}, {64 * S, 44 * S}, {0, 30 * S}};
    BYTE qt[4] = {0x08, 0x40, 0x40, 0x48};
    EXPECT_EQ(d->FillPathColour(q, qt, 4, &c), 0);
    c.c[0] = 4;
    POINT g[4] = {{40 * S, 0}, {64 * S, 0}, {50 * S, 20 * S}, {40 * S, 0}};
    EXPECT_EQ(d->FillPolygons(g, 4, &c), 0);
    // Centre and size again: this covers x 4 to 20 and y 48 to 56 in pixels.
    EXPECT_EQ(d->DrawRectangle(&style, 12 * S, 52 * S, 16 * S, 8 * S, 0, 0, nullptr, nullptr), 0);
  };
  // The reference picture is drawn straight onto the device, with no filter between.
  PixelDevice plain(W, H, S);
  draw(&plain);
  for (size_t s = 0; s < stacks.size(); ++s) {
    SCOPED_TRACE(s);
    // The clip's own raster.
    std::vector<bool> mask(W * H, true);
    for (const StackEntry& e : stacks[s]) {
      std::vector<bool> m = PixelDevice::Mask(&regions[e.which], W, H, S);
      // Replays the stack on rasters: mode 0 overwrites the mask, mode 1 keeps only pixels set in
      // both.
      for (int i = 0; i < W * H; ++i) mask[i] = e.mode == 0 ? m[i] : (mask[i] && m[i]);
    }
    for (bool native : {false, true}) {
      SCOPED_TRACE(native ? "native" : "emulated");
      PixelDevice dev(W, H, S);
      dev.acceptClip = native;
      UdxClipFilter f(nullptr, &dev, 1, 45000000);
      for (const StackEntry& e : stacks[s]) ASSERT_EQ(f.AddClipRegion(&regions[e.which], e.mode, 1), 0);
      EXPECT_EQ(f.IsClipped(), native ? 0 : 1);
      draw(&f);
      int wrong = 0, checked = 0;
      // The outermost pixels are left out so that the 3 by 3 neighbourhood below stays inside the
      // picture.
      for (int y = 1; y < H - 1; ++y)
        for (int x = 1; x < W - 1; ++x) {
          bool edge = false;
          for (int dy = -1; dy <= 1; ++dy)
            for (int dx = -1; dx <= 1; ++dx) {
              int i = (y + dy) * W + x + dx;
              // A pixel counts as near an edge if a neighbour differs in the mask or in the
              // unclipped colour. Rounding may legitimately shift such pixels.
              edge |= mask[i] != mask[y * W + x] || plain.pixels[i] != plain.pixels[y * W + x];
            }
          if (edge) continue;
          ++checked;
          uint32_t want = mask[y * W + x] ? plain.pixels[y * W + x] : 0;
          // The count rises only on a mismatch, and just the first three are reported one by one.
          if (dev.At(x, y) != want && ++wrong < 4) ADD_FAILURE() << "pixel " << x << "," << y;
        }
      EXPECT_EQ(wrong, 0);
      // Keeps the comparison from passing emptily when nearly every one of the 3844 inner pixels
      // is skipped as an edge.
      EXPECT_GT(checked, 500);
      f.SetNext(nullptr);
    }
  }
}

}  // namespace
