// Tint and transform filters: tinted and transformed copies, releasing,
// mapping modes and fills whose contents come back through the chain.
#include <gtest/gtest.h>

#include <cstring>

#include "color/clreffect.h"
#include "suite/runtime/xform.h"
#include "tests/udxutils/filters/pathdev.h"
#include "udxutils/udxfilters.h"
#include "udxutils/udxrecords.h"

namespace {

// Channels are stored blue first, so UniformRgb(10, 20, 30) puts 30, 20, 10 in c[0] to c[2]; byte
// comparisons below follow that order.
FillRecord UniformRgb(uint8_t r, uint8_t g, uint8_t b) {
  FillRecord f{};
  FillSetI16(&f, FILL_OFF_TYPE, FILL_UNIFORM);
  ColourRecord c{};
  c.model = CLR_MODEL_RGB;
  c.c[0] = b;
  c.c[1] = g;
  c.c[2] = r;
  ClrRecordStore(&c, f.bytes + FILL_OFF_UNIFORM_COLOUR);
  return f;
}

// The caller owns the returned effect and must free it. The tag is what ReleaseObject is later
// matched against.
ColourEffect* Invert(int32_t tag) {
  ColourEffect* e = ClrFxCreate(nullptr, 1000, CLR_FX_INVERT);
  e->tag = tag;
  return e;
}

TEST(TintFilter, TintsUniformFillsLeavesVectorFillsAndTheCallersRecords) {
  PathDevice dev;
  ColourEffect* e = Invert(5);
  UdxTintFilter f(nullptr, &dev, e);
  // The test gives up its effect at once, so the tinting and the count of 1 below rest on what the
  // filter keeps for itself.
  ClrFxFree(e);
  ASSERT_TRUE(f.Valid());
  FillRecord fill = UniformRgb(10, 20, 30);
  FillRecord before = fill;
  UdxStyle style{&fill, nullptr, nullptr, 0, 0};
  POINT p[2] = {{0, 0}, {10, 10}};
  BYTE t[2] = {0x02, 0x40};
  ASSERT_EQ(f.DrawPath(&style, 2, p, t, nullptr, nullptr), 0);
  ASSERT_NE(dev.lastStyle.fill, &fill);
  ColourRecord c;
  ClrRecordLoad(&c, dev.fillCopy.bytes + FILL_OFF_UNIFORM_COLOUR);
  // 1e 14 0a is the untinted colour, 30, 20, 10 with blue first. Only a change is required here,
  // not an exact inverted value.
  EXPECT_NE(std::memcmp(c.c, "\x1e\x14\x0a", 3), 0);
  EXPECT_EQ(std::memcmp(&fill, &before, sizeof fill), 0);
  EXPECT_EQ(style.fill, &fill);

  FillRecord vector{};
  FillSetI16(&vector, FILL_OFF_TYPE, FILL_VECTOR);
  UdxStyle vstyle{&vector, nullptr, nullptr, 0, 0};
  ASSERT_EQ(f.DrawPath(&vstyle, 2, p, t, nullptr, nullptr), 0);
  // A vector fill goes on by the same pointer, with no substitute record.
  EXPECT_EQ(dev.lastStyle.fill, &vector);

  // An unknown tag changes nothing; the filter's own empties it.
  f.ReleaseObject(99);
  EXPECT_EQ(ClrFxListCount(f.Effects()), 1);
  f.ReleaseObject(5);
  EXPECT_EQ(f.Effects(), nullptr);
  // With no effects left, the uniform fill that was replaced before now reaches the device as the
  // caller's own record.
  ASSERT_EQ(f.DrawPath(&style, 2, p, t, nullptr, nullptr), 0);
  EXPECT_EQ(dev.lastStyle.fill, &fill);
  // Both tags travel on down the chain in call order, the unknown 99 as well as the 5 that the
  // filter used itself.
  EXPECT_EQ(dev.released, (std::vector<uintptr_t>{99, 5}));
  // The device is a local of the test, so it is unlinked before the filter, declared later and
  // destroyed first, goes away.
  f.SetNext(nullptr);
}

TEST(TransformFilter, MappingModeDoublesCoordinates) {
  PathDevice dev;
  RECT window = {0, 100, 100, 0};
  POINT corners[2] = {{0, 200}, {200, 0}};
  // The window's left-top (0, 100) goes to (0, 200) and its right-bottom (100, 0) to (200, 0): a
  // factor of 2 on both axes with no offset.
  UdxTransformFilter f(nullptr, &dev, &window, corners);
  // The last point lies outside the window and must still be mapped, to (-60, 14), not clamped.
  POINT p[3] = {{0, 0}, {50, 100}, {-30, 7}};
  BYTE t[3] = {0x02, 0x40, 0x40};
  RECT b = {-30, 100, 50, 0};
  ASSERT_EQ(f.DrawPath(nullptr, 3, p, t, &b, nullptr), 0);
  ASSERT_EQ(dev.points.size(), 3u);
  for (int i = 0; i < 3; ++i) {
    EXPECT_EQ(dev.points[i].x, 2 * p[i].x);
    EXPECT_EQ(dev.points[i].y, 2 * p[i].y);
  }
  EXPECT_EQ(dev.lastBounds.left, -60);
  EXPECT_EQ(dev.lastBounds.top, 200);
  EXPECT_EQ(p[1].x, 50);  // the caller's points stay
  f.SetNext(nullptr);
}

// Keeps the rectangle and the text matrix that arrive at the end of the chain. Both overrides read
// through their pointer, so callers must pass a real one.
class VisibleDevice : public PathDevice {
 public:
  int32_t IsVisible(const RECT* r) override {
    seen = *r;
    return 1;
  }
  int32_t DrawWideText(const UdxStyle*, int32_t, uint32_t, int32_t, int32_t, const XfMatrix* m, const POINT*,
                       const uint16_t*, int32_t, const RECT*) override {
    textMatrix = *m;
    return 0;
  }
  RECT seen{};
  XfMatrix textMatrix{};
};

TEST(TransformFilter, ReleasedLensKeyPassesDrawingButStillTransformsClips) {
  VisibleDevice dev;
  XfMatrix m;
  XfSetIdentity(&m);
  XfTranslate(&m, 1000, 0);
  UdxTransformFilter f(nullptr, &dev, &m, 0);
  // Ties the filter to key 77: releasing 76 leaves it active, releasing 77 switches it off.
  f.SetLensKey(77);
  RECT r = {0, 10, 10, 0};
  f.IsVisible(&r);
  EXPECT_EQ(dev.seen.left, 1000);
  f.ReleaseObject(76);
  EXPECT_EQ(f.Active(), 1);
  f.ReleaseObject(77);
  EXPECT_EQ(f.Active(), 0);
  f.IsVisible(&r);
  EXPECT_EQ(dev.seen.left, 0);
  POINT p[2] = {{0, 0}, {10, 10}};
  BYTE t[2] = {0x02, 0x40};
  f.DrawPath(nullptr, 2, p, t, nullptr, nullptr);
  EXPECT_EQ(dev.points[0].x, 0);
  XfMatrix text;
  XfSetIdentity(&text);
  uint16_t code = 'A';
  f.DrawWideText(nullptr, 1, 0, 100, 0, &text, p, &code, 1, nullptr);
  // The identity text matrix arrives without the 1000 shift, as the filter is now inactive.
  EXPECT_EQ(dev.textMatrix.m[2], 0.0);
  std::vector<POINT> cp = {{0, 0}, {5, 0}, {0, 5}, {0, 0}};
  std::vector<BYTE> ct = {0x08, 0x40, 0x40, 0x48};
  UdxClipRegion region;
  UdxClipRegionInit(&region);
  region.kind = UDX_CLIP_PATH;
  region.count = 4;
  // The region only points into the two vectors, so they must stay alive and unresized until
  // AddClipRegion returns.
  region.points = cp.data();
  region.types = ct.data();
  f.AddClipRegion(&region, 1, 1);
  ASSERT_EQ(dev.clipPoints.size(), 4u);
  // 5 + 1000: the clip is still shifted although Active() is 0.
  EXPECT_EQ(dev.clipPoints[1].x, 1005);
  f.SetNext(nullptr);
}

// A back end that draws a texture's contents back through the chain's
// head while the textured path is drawn.
class ContentsDevice : public PathDevice {
 public:
  int32_t DrawPath(const UdxStyle* style, int32_t count, const POINT* p, const BYTE* t, const RECT* b,
                   RECT* e) override {
    // The contents are drawn with a style that has no fill, so the nested call fails this test and
    // goes to the base class, which ends the recursion after one level.
    if (style && style->fill && FillType(style->fill) == FILL_TEXTURE && head) {
      // Kept apart from points, which the nested draw fills with the contents' coordinates.
      outer.assign(p, p + count);
      POINT inner[2] = {{1, 1}, {2, 2}};
      BYTE it[2] = {0x02, 0x40};
      UdxStyle plain{};
      head->DrawPath(&plain, 2, inner, it, nullptr, nullptr);
      return 0;
    }
    return PathDevice::DrawPath(style, count, p, t, b, e);
  }
  // Not owned; while it is null, textured paths are recorded like others.
  UdxDevice* head = nullptr;
  std::vector<POINT> outer;
};

TEST(TransformFilter, TextureContentsAreNotTransformedTwice) {
  ContentsDevice dev;
  XfMatrix m;
  XfSetIdentity(&m);
  XfScaleAbout(&m, 3, 3, 0, 0);
  UdxTransformFilter f(nullptr, &dev, &m, 0);
  // Closes the loop from the device back to the filter, so the contents re-enter f while its own
  // DrawPath is still running.
  dev.head = &f;
  FillRecord texture{};
  FillSetI16(&texture, FILL_OFF_TYPE, FILL_TEXTURE);
  FillSetI32(&texture, FILL_OFF_CELL_WIDTH, 100);
  FillSetI32(&texture, FILL_OFF_CELL_HEIGHT, 50);
  FillRecord before = texture;
  UdxStyle style{&texture, nullptr, nullptr, 0, 0};
  POINT p[2] = {{10, 10}, {20, 20}};
  BYTE t[2] = {0x02, 0x40};
  ASSERT_EQ(f.DrawPath(&style, 2, p, t, nullptr, nullptr), 0);
  ASSERT_EQ(dev.outer.size(), 2u);
  // The outer path is scaled once, 20 * 3 = 60. The contents' 2 would come back as 6 if the filter
  // scaled them too.
  EXPECT_EQ(dev.outer[1].x, 60);
  ASSERT_EQ(dev.points.size(), 2u);
  EXPECT_EQ(dev.points[1].x, 2);  // the contents as given
  EXPECT_EQ(std::memcmp(&texture, &before, sizeof texture), 0);
  // Afterwards the filter transforms again.
  UdxStyle plain{};
  // Without a fill the device takes the base class's road, so points now holds this path, again at
  // 20 * 3 = 60.
  ASSERT_EQ(f.DrawPath(&plain, 2, p, t, nullptr, nullptr), 0);
  EXPECT_EQ(dev.points[1].x, 60);
  f.SetNext(nullptr);
}

}  // namespace
