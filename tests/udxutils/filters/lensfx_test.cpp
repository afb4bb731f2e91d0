// Fish-eye and wireframe lens filters.
#include <gtest/gtest.h>

#include <cmath>

#include "suite/runtime/xform.h"
#include "tests/udxutils/filters/pathdev.h"
#include "udxutils/udxlensfx.h"

namespace {

// Draws through two lens filters into a PathDevice that keeps what reaches the end of the chain.
// The fish-eye tests start with the bare point mapping and the cutting of a path at the circle,
// then send paths and clip regions through the filter, which turns line segments into curves. The
// wireframe tests compare the style that arrives with the one that was sent. Both filters carry an
// object number: releasing that object switches the filter off, and from then on paths pass
// unchanged and nested devices get no copy. The devices are locals, so a filter is unlinked with
// SetNext(nullptr) before it is destroyed.
struct GeoCase {
  int rate;
  POINT in;
  POINT out;
};

TEST(FishEye, GeometryKeepsCentreAndOutsideAndMapsTheRadius) {
  // The offset (7001, 7200) is about 10043 from the centre, just past the radius of 10000, so that
  // point stays put. In the -1.570 case the cosine leaves 0.0008 * 7071 = 5.6, which is why x ends
  // at 1006 and not at 1000.
  const GeoCase cases[] = {
      {100, {1000, 2000}, {1000, 2000}},                // the centre
      {100, {1000 + 10000, 2000}, {11000, 2000}},       // at R
      {100, {1000 + 7001, 2000 + 7200}, {8001, 9200}},  // outside, at an angle
      {-100, {1000 - 9000, 2000 - 9000}, {-8000, -7000}},
      {100, {1000 + 5000, 2000}, {1000 + 7071, 2000}},  // sin(pi/4) R
      {-100, {1000 + 5000, 2000}, {1000 + 3333, 2000}}, // asin(1/2) 2/pi R
      // Inside, the angle is kept to whole milliradians: -1.570 rad.
      {100, {1000, 2000 - 5000}, {1006, 2000 - 7071}},
      {0, {1000 + 5000, 2000}, {1000 + 5000, 2000}},
  };
  for (const GeoCase& c : cases) {
    UdxFishEyeParams lens{1000, 2000, 10000, c.rate};
    POINT p = c.in;
    // The mapping overwrites the point it is given, so it works on a copy and c.in stays intact
    // for the messages.
    UdxFishEyeGeometry(&lens, &p, 1);
    EXPECT_EQ(p.x, c.out.x) << c.rate << " " << c.in.x << "," << c.in.y;
    EXPECT_EQ(p.y, c.out.y) << c.rate << " " << c.in.x << "," << c.in.y;
  }
}

TEST(FishEye, LineThroughTheCentreIsCutAtTheCircleThenCurved) {
  std::vector<POINT> p = {{-20000, 0}, {20000, 0}};
  std::vector<BYTE> t = {0x02, 0x40};
  // The line meets the circle at x = -10000 and x = 10000; both crossings become nodes of their
  // own, so 2 points grow to 4.
  UdxCutAtCircle(0, 0, 10000, &p, &t);
  ASSERT_EQ(p.size(), 4u);
  EXPECT_EQ(p[1].x, -10000);
  EXPECT_EQ(p[2].x, 10000);
  EXPECT_EQ(t[1], 0x40);
  EXPECT_EQ(t[2], 0x40);

  PathDevice dev;
  UdxFishEyeFilter f(nullptr, &dev, UdxFishEyeParams{0, 0, 10000, 100}, 7);
  POINT line[2] = {{-20000, 0}, {20000, 0}};
  BYTE types[2] = {0x02, 0x40};
  RECT b = {-20000, 0, 20000, 0};
  EXPECT_EQ(f.DrawPath(nullptr, 2, line, types, &b, nullptr), 0);
  // The cut leaves three segments, and each becomes a curve of three points after the move: 1 + 3
  // * 3 = 10. Index 3 therefore ends the first curve and index 9 the last.
  ASSERT_EQ(dev.points.size(), 10u);  // a move and three curves
  EXPECT_EQ(dev.types[3] & 0xC0, 0x80);
  EXPECT_EQ(dev.points[3].x, -10000);
  EXPECT_EQ(dev.points[9].x, 20000);
  f.SetNext(nullptr);
}

// A path far longer than the old fixed work arrays is cut and curved whole.
TEST(FishEye, LongPathsAreNotCut) {
  PathDevice dev;
  UdxFishEyeFilter f(nullptr, &dev, UdxFishEyeParams{0, 0, 1000, 50}, 7);
  std::vector<POINT> p;
  std::vector<BYTE> t;
  // A zigzag from x = -5000 to 4999 that enters and leaves the circle of radius 1000, so cutting
  // adds nodes to a path that is already long.
  for (int i = 0; i < 10000; ++i) {
    p.push_back({-5000 + i, (i % 2) ? 300 : -300});
    t.push_back(i ? 0x40 : 0x02);
  }
  RECT b = {-5000, 300, 5000, -300};
  EXPECT_EQ(f.DrawPath(nullptr, 10000, p.data(), t.data(), &b, nullptr), 0);
  std::vector<POINT> cp = p;
  std::vector<BYTE> ct = t;
  // The same cut on copies gives the expected node count; each node after the first then stands
  // for three curve points.
  UdxCutAtCircle(0, 0, 1000, &cp, &ct);
  EXPECT_EQ(dev.points.size(), 1 + 3 * (cp.size() - 1));
  // The last node, at x = 4999, lies outside the circle and so must arrive unmoved.
  EXPECT_EQ(dev.points.back().x, p.back().x);
  f.SetNext(nullptr);
}

TEST(FishEye, CapabilitiesReleaseAndInheritance) {
  PathDevice dev;
  dev.caps = {5, 7, 8, 9, 21, 22};
  auto* f = new UdxFishEyeFilter(nullptr, &dev, UdxFishEyeParams{0, 0, 1000, 100}, 42);
  // The device offers 7, 8, 9 and 21, so these zeros come from the filter itself. Capability 5 is
  // passed on to the device, and 6 is one the device lacks.
  for (int cap : {7, 8, 9, 21}) EXPECT_EQ(f->QueryCapability(cap, nullptr), 0) << cap;
  EXPECT_EQ(f->QueryCapability(5, nullptr), 1);
  EXPECT_EQ(f->QueryCapability(6, nullptr), 0);

  PathDevice nested;
  // A successful inheritance puts a new filter of the same kind behind the nested device; the test
  // takes it out again and deletes it.
  EXPECT_EQ(f->InheritState(&nested), 0);
  auto* copy = dynamic_cast<UdxFishEyeFilter*>(nested.Next());
  ASSERT_NE(copy, nullptr);
  EXPECT_EQ(copy->Next(), nullptr);
  delete nested.RemoveNext();

  // A failing inheritance further on inserts nothing.
  dev.inherit = 100;
  EXPECT_EQ(f->InheritState(&nested), 100);
  EXPECT_EQ(nested.Next(), nullptr);
  dev.inherit = 0;

  // 41 is not this filter's object, so the lens stays active, yet both releases must still reach
  // the device.
  f->ReleaseObject(41);
  EXPECT_EQ(f->Active(), 1);
  f->ReleaseObject(42);
  EXPECT_EQ(f->Active(), 0);
  EXPECT_EQ(dev.released, (std::vector<uintptr_t>{41, 42}));
  // This line crosses the circle of radius 1000. An active lens would cut it into three segments
  // and send 10 points, so 2 points prove that it passed untouched.
  POINT p[2] = {{-2000, 10}, {2000, 10}};
  BYTE t[2] = {0x02, 0x40};
  EXPECT_EQ(f->DrawPath(nullptr, 2, p, t, nullptr, nullptr), 0);
  EXPECT_EQ(dev.points.size(), 2u);
  EXPECT_EQ(f->InheritState(&nested), 0);
  EXPECT_EQ(nested.Next(), nullptr);
  f->SetNext(nullptr);
  delete f;
}

TEST(FishEye, PathClipsAreDistortedOtherRegionsPassUnchanged) {
  PathDevice dev;
  UdxFishEyeFilter f(nullptr, &dev, UdxFishEyeParams{0, 0, 10000, 100}, 1);
  POINT p[3] = {{0, 0}, {5000, 0}, {0, 0}};
  BYTE t[3] = {0x02, 0x40, 0x48};
  UdxClipRegion r;
  UdxClipRegionInit(&r);
  r.kind = UDX_CLIP_PATH;
  r.count = 3;
  r.points = p;
  r.types = t;
  EXPECT_EQ(f.AddClipRegion(&r, 1, 1), 0);
  EXPECT_EQ(dev.clipKind, UDX_CLIP_PATH);
  // The three nodes lie inside the circle, so nothing is cut: 1 + 3 * 2 = 7 points. Index 3 is the
  // image of (5000, 0), at 10000 * sin(pi/4) = 7071.
  ASSERT_EQ(dev.clipPoints.size(), 7u);
  EXPECT_EQ(dev.clipPoints[3].x, 7071);
  EXPECT_EQ(p[1].x, 5000);  // the caller's region is not touched
  UdxClipRegion rect;
  UdxClipRegionInit(&rect);
  rect.kind = UDX_CLIP_RECT;
  EXPECT_EQ(f.AddClipRegion(&rect, 1, 1), 0);
  EXPECT_EQ(dev.clipKind, UDX_CLIP_RECT);
  f.SetNext(nullptr);
}

ColourRecord Colour(uint8_t v) {
  ColourRecord c{};
  c.model = CLR_MODEL_RGB;
  c.c[0] = c.c[1] = c.c[2] = v;
  return c;
}

TEST(Wireframe, StyleReplacementTable) {
  FillRecord uniform{};
  FillSetI16(&uniform, FILL_OFF_TYPE, FILL_UNIFORM);
  OutlineRecord solid{};
  solid.flags = OUTLINE_SOLID;
  solid.width = 500;
  struct Case {
    int fillMode, outlineMode;
    bool hasFill, hasOutline;
    int wantFill;     // 0 none, 1 the object's, 2 the lens's
    int wantOutline;  // the same
  };
  // Mode 2 puts the lens's colour only where the object already has a fill or outline, as the
  // first row shows: nothing in, nothing out. Mode 1 removes the part and mode 3 keeps it.
  const Case cases[] = {
      {2, 2, false, false, 0, 0}, {2, 2, true, true, 2, 2}, {1, 1, true, true, 0, 0},
      {3, 3, true, true, 1, 1},   {2, 0, true, true, 2, 1}, {0, 2, false, true, 0, 2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << c.fillMode << c.outlineMode << c.hasFill << c.hasOutline);
    PathDevice dev;
    UdxWireframeParams data{c.outlineMode, Colour(10), c.fillMode, Colour(200)};
    UdxWireframeFilter f(nullptr, &dev, data, 9);
    UdxStyle style{c.hasFill ? &uniform : nullptr, c.hasOutline ? &solid : nullptr, nullptr, 0, 0};
    // The filter must change the style on its way to the device without writing to the caller's,
    // so the pointers are compared afterwards.
    const UdxStyle before = style;
    POINT p[2] = {{0, 0}, {10, 10}};
    BYTE t[2] = {0x02, 0x40};
    EXPECT_EQ(f.DrawPath(&style, 2, p, t, nullptr, nullptr), 0);
    EXPECT_EQ(style.fill, before.fill);
    EXPECT_EQ(style.outline, before.outline);
    const UdxStyle& got = dev.lastStyle;
    if (c.wantFill == 0) EXPECT_EQ(got.fill, nullptr);
    if (c.wantFill == 1) EXPECT_EQ(got.fill, &uniform);
    if (c.wantFill == 2) {
      ASSERT_NE(got.fill, nullptr);
      EXPECT_EQ(FillType(got.fill), FILL_UNIFORM);
      ColourRecord lens;
      ClrRecordLoad(&lens, got.fill->bytes + 4);
      EXPECT_EQ(lens.c[0], 200);
      EXPECT_EQ(FillGetI32(got.fill, 22), 450);
      EXPECT_EQ(FillGetI16(got.fill, 26), 60);
    }
    if (c.wantOutline == 0) EXPECT_EQ(got.outline, nullptr);
    // Comparing addresses shows that the object's own record is handed on, not an equal copy.
    if (c.wantOutline == 1) EXPECT_EQ(got.outline, &solid);
    if (c.wantOutline == 2) {
      ASSERT_NE(got.outline, nullptr);
      EXPECT_EQ(got.outline->flags, OUTLINE_SOLID);
      // The lens's outline does not take over the object's width of 500.
      EXPECT_EQ(got.outline->width, 1);
      EXPECT_EQ(got.outline->colour.c[0], 10);
    }
    f.SetNext(nullptr);
  }
}

TEST(Wireframe, BitmapsBecomeTheirFramesAndReleaseStopsIt) {
  PathDevice dev;
  UdxWireframeParams data{2, Colour(10), 1, Colour(200)};
  auto* f = new UdxWireframeFilter(nullptr, &dev, data, 9);
  RECT image = {0, 100, 200, 0};
  XfMatrix m;
  XfSetIdentity(&m);
  XfTranslate(&m, 1000, 50);
  UdxStyle style{};
  // The style has neither fill nor outline, yet a frame is drawn. The matrix moves the corner (0,
  // 100) to (1000, 150), and the bounds move with it: right 200 + 1000, bottom 0 + 50.
  EXPECT_EQ(f->DrawBitmap(&style, nullptr, 0, &image, &m, nullptr, 0, 0), 0);
  ASSERT_EQ(dev.points.size(), 5u);
  EXPECT_EQ(dev.points[0].x, 1000);
  EXPECT_EQ(dev.points[0].y, 150);
  EXPECT_EQ(dev.points[2].x, 1200);
  EXPECT_EQ(dev.lastBounds.right, 1200);
  EXPECT_EQ(dev.lastBounds.bottom, 50);

  PathDevice nested;
  EXPECT_EQ(f->InheritState(&nested), 0);
  ASSERT_NE(dynamic_cast<UdxWireframeFilter*>(nested.Next()), nullptr);
  delete nested.RemoveNext();

  f->ReleaseObject(9);
  FillRecord uniform{};
  FillSetI16(&uniform, FILL_OFF_TYPE, FILL_UNIFORM);
  UdxStyle filled{&uniform, nullptr, nullptr, 0, 0};
  POINT p[2] = {{0, 0}, {10, 10}};
  BYTE t[2] = {0x02, 0x40};
  // Fill mode 1 would have dropped this fill while the filter was active; after the release the
  // object's own record arrives.
  EXPECT_EQ(f->DrawPath(&filled, 2, p, t, nullptr, nullptr), 0);
  EXPECT_EQ(dev.lastStyle.fill, &uniform);
  EXPECT_EQ(f->InheritState(&nested), 0);
  EXPECT_EQ(nested.Next(), nullptr);
  f->SetNext(nullptr);
  delete f;
}

}  // namespace
