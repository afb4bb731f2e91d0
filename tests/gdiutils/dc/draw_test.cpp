// Drawing a path with its fill and outline: the entry's rules, bounds,
// metafile contexts, and the two ways fountains and patterns are confined
// to the path (clip regions and the XOR method).
#include "dcfixture.h"

#include "gdiutils/gduclipregion.h"
#include "suite/runtime/hmem.h"

using namespace gdutest;

namespace {

class DrawTest : public DcTest {};

// Hands the path's parallel arrays to the renderer. Without a bounds argument the call passes null
// and so asks for no bounds.
int Draw(UdxGdiParams* p, const Path& path, FillRecord* fill, const OutlineRecord* outline, const RECT* reference,
         RECT* bounds = nullptr) {
  return GduDrawPath(p, path.Count(), path.points.data(), path.types.data(), fill, outline, 0, reference, bounds);
}

TEST_F(DrawTest, OneNodeDrawsNothing) {
  MemoryDC m(20, 20);
  UdxGdiParams p = Context(m.surface);
  Path path;
  path.Move(5, 5, PATH_CLOSED);
  FillRecord f = Uniform(RGB(255, 0, 0));
  OutlineRecord o = Outline(4);
  Observed seen;
  // A path too short to draw is a success, not an error, even when it is marked closed and has
  // both a fill and an outline.
  EXPECT_EQ(1, Draw(&p, path, &f, &o, nullptr));
  EXPECT_TRUE(seen.calls.empty());
}

TEST_F(DrawTest, UniformFillPaintsTheInside) {
  MemoryDC m(40, 40);
  UdxGdiParams p = Context(m.surface);
  Path path;
  path.Rect(10, 10, 30, 30);
  FillRecord f = Uniform(RGB(255, 0, 0));
  ASSERT_EQ(1, Draw(&p, path, &f, nullptr, nullptr));
  EXPECT_EQ(RGB(255, 0, 0), m.At(20, 20));
  EXPECT_EQ(RGB(255, 255, 255), m.At(5, 20));
  EXPECT_EQ(RGB(255, 255, 255), m.At(35, 20));
}

TEST_F(DrawTest, OpenOnlyPathIsStrokedNotFilled) {
  MemoryDC m(40, 40);
  UdxGdiParams p = Context(m.surface);
  Path path;
  // Three sides of a square with no node marked closed. The point (20, 20) lies inside it and must
  // stay white, while (20, 10) lies on the first side.
  path.Move(10, 10).Line(30, 10).Line(30, 30).Line(10, 30);
  FillRecord f = Uniform(RGB(255, 0, 0));
  OutlineRecord o = Outline(1);
  ASSERT_EQ(1, Draw(&p, path, &f, &o, nullptr));
  EXPECT_EQ(RGB(255, 255, 255), m.At(20, 20));
  EXPECT_EQ(RGB(0, 0, 0), m.At(20, 10));
}

// A subpath is closed by 0x08 on its move-to, on its last node or on both;
// each of these fills the same pixels.  Without 0x08 anywhere nothing is
// filled.
TEST_F(DrawTest, ClosedOnAnyEndIsFilled) {
  struct Case {
    BYTE move, last;
    bool filled;
  } cases[] = {{PATH_CLOSED, PATH_CLOSED, true}, {0, PATH_CLOSED, true}, {PATH_CLOSED, 0, true}, {0, 0, false}};
  // Holds the pixel count of the first filled case, which the later filled cases must match; -1
  // means none yet.
  int reference = -1;
  for (const Case& c : cases) {
    MemoryDC m(100, 100);
    UdxGdiParams p = Context(m.surface);
    Path path;
    path.Move(10, 10, c.move).Line(90, 10).Line(50, 90).Line(10, 10, c.last);
    FillRecord f = Uniform(RGB(255, 0, 0));
    ASSERT_EQ(1, Draw(&p, path, &f, nullptr, nullptr));
    int red = 0;
    for (int y = 0; y < 100; ++y)
      for (int x = 0; x < 100; ++x) red += m.At(x, y) == RGB(255, 0, 0);
    SCOPED_TRACE(testing::Message() << "move " << int(c.move) << " last " << int(c.last));
    if (!c.filled) {
      EXPECT_EQ(0, red);
      continue;
    }
    // The triangle has base 80 and height 80, an area of 3200, so 3000 leaves room for how its
    // edges are rasterized.
    EXPECT_GT(red, 3000);
    if (reference < 0) reference = red;
    EXPECT_EQ(reference, red);
  }
}

TEST_F(DrawTest, TiledOrFountainFillWithoutReferenceFailsAndRestoresTheAccumulator) {
  MemoryDC m(40, 40);
  UdxGdiParams p = Context(m.surface);
  Path path;
  path.Rect(10, 10, 30, 30);
  for (int type : {FILL_FOUNTAIN, FILL_MONOBITMAP1, FILL_MONOBITMAP2, FILL_COLORBITMAP, FILL_VECTOR, FILL_TEXTURE}) {
    SCOPED_TRACE(type);
    // Only the type differs from one round to the next; the rest stays a valid fountain record.
    // The missing reference rectangle is what makes each call fail.
    FillRecord f = Fountain(FOUNTAIN_LINEAR, 4);
    FillSetI16(&f, FILL_OFF_TYPE, type);
    RECT bounds;
    EXPECT_EQ(0, Draw(&p, path, &f, nullptr, nullptr, &bounds));
    // The accumulator is gone: a later plain fill asks for no bounds and
    // writes none into the rectangle of the failed call.
    RECT before = bounds;
    FillRecord u = Uniform(RGB(0, 255, 0));
    EXPECT_EQ(1, Draw(&p, path, &u, nullptr, nullptr));
    EXPECT_EQ(0, std::memcmp(&before, &bounds, sizeof bounds));
  }
  // Green here shows that the plain fills after the failed ones really painted, rather than merely
  // returning 1.
  EXPECT_EQ(RGB(0, 255, 0), m.At(20, 20));
}

TEST_F(DrawTest, NestedBoundsDoNotLeakIntoTheOuterCall) {
  MemoryDC m(60, 60);
  UdxGdiParams p = Context(m.surface);
  Path a, b;
  a.Rect(10, 10, 20, 20);
  b.Rect(30, 30, 50, 50);
  FillRecord f = Uniform(RGB(0, 0, 255));
  RECT ra, rb;
  ASSERT_EQ(1, Draw(&p, a, &f, nullptr, nullptr, &ra));
  ASSERT_EQ(1, Draw(&p, b, &f, nullptr, nullptr, &rb));
  EXPECT_EQ(10, ra.left);
  EXPECT_EQ(20, ra.right);
  // Bounds carried over from the first call would give a left edge of 10 here instead of 30.
  EXPECT_EQ(30, rb.left);
  EXPECT_EQ(50, rb.right);
}

TEST_F(DrawTest, BoundsOfStraightLinesAreWidened) {
  MemoryDC m(60, 60);
  m.YUp();
  UdxGdiParams p = Context(m.surface);
  OutlineRecord o = Outline(1);
  Path h, v;
  h.Move(10, 20).Line(40, 20);
  v.Move(15, 5).Line(15, 45);
  RECT rh, rv;
  ASSERT_EQ(1, Draw(&p, h, nullptr, &o, nullptr, &rh));
  ASSERT_EQ(1, Draw(&p, v, nullptr, &o, nullptr, &rv));
  // With y up, top is the larger value. The flat line at y = 20 is widened by one unit each way to
  // 21 and 19 and keeps its x range; the upright line at x = 15 becomes 14 to 16 and keeps its y
  // range.
  EXPECT_EQ((std::vector<LONG>{10, 21, 40, 19}), (std::vector<LONG>{rh.left, rh.top, rh.right, rh.bottom}));
  EXPECT_EQ((std::vector<LONG>{14, 45, 16, 5}), (std::vector<LONG>{rv.left, rv.top, rv.right, rv.bottom}));
}

TEST_F(DrawTest, OutlineBehindTheFillShowsOnlyItsOuterHalf) {
  for (bool behind : {true, false}) {
    SCOPED_TRACE(behind);
    MemoryDC m(60, 60);
    UdxGdiParams p = Context(m.surface);
    Path path;
    path.Rect(15, 15, 45, 45);
    FillRecord f = Uniform(RGB(255, 0, 0));
    // A width of 10 centred on the edge x = 15 covers about 10 to 20, so x = 12 samples the outer
    // half and x = 18 the inner one. An outline drawn first loses its inner half to the fill.
    OutlineRecord o = Outline(10, OUTLINE_SOLID | (behind ? OUTLINE_BEHIND : 0));
    ASSERT_EQ(1, Draw(&p, path, &f, &o, nullptr));
    EXPECT_EQ(RGB(0, 0, 0), m.At(12, 30));                                        // outer half
    EXPECT_EQ(behind ? RGB(255, 0, 0) : RGB(0, 0, 0), m.At(18, 30));              // inner half
    EXPECT_EQ(RGB(255, 0, 0), m.At(30, 30));
  }
}

TEST_F(DrawTest, MetafileTextureIsMidGreyAndFountainSolidBands) {
  MemoryDC reference(10, 10);
  // The picture's frame, in 0.01 mm, is the 80 x 40 pixels drawn.
  RECT picture01mm{0, 0, 80 * 2540 / 96, 40 * 2540 / 96};
  // An inch is 2540 units of 0.01 mm, so at 96 pixels to the inch the frame is 80 * 2540 / 96 =
  // 2116 by 1058.
  HDC meta = CreateEnhMetaFileA(reference.dc, nullptr, &picture01mm, nullptr);
  ASSERT_NE(nullptr, meta);
  DrawSurface* surface = SurfWrapDC(meta);
  UdxGdiParams p = Context(surface);
  EXPECT_EQ(DT_METAFILE, GduTechnology(surface));
  Path left, right;
  left.Rect(0, 0, 40, 40);
  right.Rect(40, 0, 80, 40);
  FillRecord texture;
  std::memset(&texture, 0, sizeof texture);
  FillSetI16(&texture, FILL_OFF_TYPE, FILL_TEXTURE);
  RECT refLeft{0, 0, 40, 40};
  Observed seen;
  // The record is zero apart from its type, so no texture data is supplied. On a metafile the fill
  // comes out as a single polygon call in mid grey.
  EXPECT_EQ(1, Draw(&p, left, &texture, nullptr, &refLeft));
  EXPECT_EQ(1, seen.Count(GDU_DRAW_POLYGONS));
  FillRecord fountain = Fountain(FOUNTAIN_LINEAR, 2);
  RECT refRight{40, 0, 80, 40};
  EXPECT_EQ(1, Draw(&p, right, &fountain, nullptr, &refRight));
  // The surface is unwrapped first because CloseEnhMetaFile ends the context it wraps.
  SurfUnwrapDC(surface);
  HENHMETAFILE picture = CloseEnhMetaFile(meta);
  ASSERT_NE(nullptr, picture);
  MemoryDC out(80, 40);
  RECT frame{0, 0, 80, 40};
  ASSERT_TRUE(PlayEnhMetaFile(out.dc, picture, &frame));
  // An enhanced metafile has a header and an end record even when empty, so more than two means
  // that something was drawn.
  EXPECT_GT(GdiEnhMetaFileRecordCount(picture), 2u);
  DeleteEnhMetaFile(picture);
  // At reads the bits without flushing, so the playback has to be completed first.
  GdiFlush();
  EXPECT_EQ(RGB(128, 128, 128), out.At(20, 20));
  // Two solid bands of the fountain's own colours, from red to blue.
  COLORREF a = out.At(45, 20), b = out.At(75, 20);
  // No colour source is installed in this test, so the colours are the renderer's own. The samples
  // at x = 45 and 50 fall in the left half of 40 to 80, those at 70 and 75 in the right half, and
  // each pair must agree.
  EXPECT_NE(a, b);
  EXPECT_EQ(a, out.At(50, 10));
  EXPECT_EQ(b, out.At(70, 30));
}

// ---------------------------------------------------------------------------
// The XOR method and clip regions.

// A 16 x 16 two-colour pattern block: header, two entries, 16 rows.
HmHandle MonoBitmap(int width, int height, bool checker = true) {
  // One bit per pixel, rounded up to whole 32-bit words: 16 pixels give 47 / 32 = 1 word, a stride
  // of 4 bytes.
  int stride = ((width + 31) / 32) * 4;
  // The 48 bytes ahead of the rows are the 40-byte header and two palette entries of 4 bytes each.
  DWORD size = 48 + DWORD(stride) * height;
  HmHandle h = 0;
  void* mem = nullptr;
  if (!HmAllocLock(&h, &mem, size)) return 0;
  BYTE* b = static_cast<BYTE*>(mem);
  auto put32 = [&](int at, uint32_t v) { std::memcpy(b + at, &v, 4); };
  auto put16 = [&](int at, uint16_t v) { std::memcpy(b + at, &v, 2); };
  // The fields follow BITMAPINFOHEADER: its size, width and height, then one plane and one bit per
  // pixel.
  put32(0, 40);
  put32(4, width);
  put32(8, height);
  put16(12, 1);
  put16(14, 1);
  // Makes the second palette entry white, the one that set bits refer to.
  std::memset(b + 44, 0xFF, 3);
  // The checker has squares of 4 pixels, and the highest bit is the leftmost pixel. At x = 5, y =
  // 0 the sum 1 + 0 is odd, so bit 0x80 >> 5 = 0x04 of the row's first byte is set. Without the
  // checker, the left quarter of each row is set.
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x)
      if (checker ? ((x / 4 + y / 4) % 2) : (x < width / 4))
        b[48 + y * stride + x / 8] |= BYTE(0x80 >> (x % 8));
  HmUnlock(h);
  return h;
}

// The record refers to the bitmap by handle only, so the caller frees the bitmap, and only after
// the last draw with it. The tile size is independent of the bitmap's: a 16 x 16 bitmap can fill a
// 10 x 10 tile.
FillRecord Pattern(HmHandle bitmap, int tileWidth, int tileHeight, COLORREF fg, COLORREF bg) {
  FillRecord f;
  std::memset(&f, 0, sizeof f);
  FillSetI16(&f, FILL_OFF_TYPE, FILL_MONOBITMAP1);
  FillSetI32(&f, 4, static_cast<int32_t>(bitmap));
  FillSetI32(&f, 8, tileWidth);
  FillSetI32(&f, 12, tileHeight);
  ColourRecord a = ClrMakeRgb(GetRValue(fg), GetGValue(fg), GetBValue(fg));
  ColourRecord b = ClrMakeRgb(GetRValue(bg), GetGValue(bg), GetBValue(bg));
  ClrRecordStore(&a, f.bytes + 24);
  ClrRecordStore(&b, f.bytes + 36);
  return f;
}

// A ring: a square with a square hole, and a triangle beside it.
Path Shapes() {
  Path path;
  // Both squares run in the same direction, so the inner one is a hole only under the alternate
  // (even-odd) rule; a winding fill would cover it.
  path.Rect(8, 8, 56, 56);
  path.Rect(20, 20, 44, 44);
  path.Move(60, 10, PATH_CLOSED).Line(90, 30).Line(62, 56).Line(60, 10, PATH_CLOSED);
  return path;
}

TEST_F(DrawTest, ClipRegionAndXorMethodPaintTheSamePixels) {
  GduSetDcFountainColourSource(BandColours);
  HmHandle bitmap = MonoBitmap(16, 16);
  FillRecord fills[] = {Fountain(FOUNTAIN_LINEAR, 7, 30000000), Pattern(bitmap, 10, 10, RGB(200, 0, 0), RGB(0, 0, 160))};
  for (FillRecord& fill : fills) {
    SCOPED_TRACE(FillType(&fill));
    std::vector<BYTE> results[2];
    // Mask 3 allows a clip region on this display context, and 0 allows none and forces the XOR
    // method. Their pictures go to results[0] and results[1].
    for (int mask : {3, 0}) {
      GduSetClippingMask(mask);
      MemoryDC m(100, 64);
      // The background differs from pixel to pixel, so a destination that the XOR method failed to
      // restore outside the path would show up in the comparison.
      for (int y = 0; y < 64; ++y)
        for (int x = 0; x < 100; ++x) m.Set(x, y, RGB(x * 2, y * 3, 90));
      UdxGdiParams p = Context(m.surface);
      Path path = Shapes();
      RECT reference{0, 0, 96, 60};
      Observed seen;
      ASSERT_EQ(1, Draw(&p, path, &fill, nullptr, &reference));
      results[mask ? 0 : 1] = m.Pixels();
      // The clip makes one pass, the XOR method paints the fill twice.
      if (FillType(&fill) == FILL_FOUNTAIN) {
        int polygons = seen.Count(GDU_DRAW_POLYGONS);
        // With seven bands the clip gives 7 polygon calls and the XOR method 15: two passes of
        // seven and one more. Outside the path the two passes cancel, since d ^ f ^ f = d.
        EXPECT_EQ(mask ? LastBandCount() : 2 * LastBandCount() + 1, polygons);
      }
    }
    EXPECT_TRUE(results[0] == results[1]);
  }
  HmFree(bitmap);
  // The mask is global and the fixture does not reset it, so the test puts back the value that
  // other tests expect.
  GduSetClippingMask(3);
}

TEST_F(DrawTest, AnyFillPaintedTwiceInXorRestoresTheDestination) {
  GduSetDcFountainColourSource(BandColours);
  HmHandle bitmap = MonoBitmap(16, 16);
  FillRecord fills[] = {Fountain(FOUNTAIN_LINEAR, 9, 45000000, 10), Fountain(FOUNTAIN_RADIAL, 6, 0, 5),
                        Fountain(FOUNTAIN_CONICAL, 8, 10000000), Fountain(FOUNTAIN_SQUARE, 5, 20000000),
                        Pattern(bitmap, 12, 9, RGB(10, 200, 30), RGB(250, 250, 0))};
  for (FillRecord& fill : fills) {
    SCOPED_TRACE(FillType(&fill));
    MemoryDC m(80, 60);
    // The components stay within a byte: x * 3 reaches 237, 255 - y * 4 goes down to 19, and the
    // product is taken modulo 256.
    for (int y = 0; y < 60; ++y)
      for (int x = 0; x < 80; ++x) m.Set(x, y, RGB(x * 3, 255 - y * 4, (x * y) % 256));
    std::vector<BYTE> before = m.Pixels();
    UdxGdiParams p = Context(m.surface);
    RECT r{5, 5, 70, 50};
    ASSERT_EQ(1, GduFillRect(&p, &r, &fill, 1));
    // Guards the last check, which a fill that painted nothing would also pass.
    EXPECT_FALSE(before == m.Pixels());
    // The final argument changes from 1 to 0, yet this pass must undo the first exactly, pads and
    // band edges included. A byte 0x5A under 0x0F becomes 0x55 and then 0x5A again.
    ASSERT_EQ(1, GduFillRect(&p, &r, &fill, 0));
    EXPECT_TRUE(before == m.Pixels());
  }
  HmFree(bitmap);
}

// ---------------------------------------------------------------------------
// Clip regions: devices, limits and refusals.

class ClipDevice : public UdxClipDevice {
 public:
  // The level a test sets decides whether the renderer uses this device: at 1 it gets the path, at
  // 0 it is passed over.
  int level = 1;
  int added = 0, removed = 0;
  UdxClipRegion last{};
  int32_t lastMode = -1, lastFlag = -1;
  int32_t GetClipLevel() override { return level; }
  // The region record is copied because the test looks at it after the draw has returned. The
  // result 0 counts as success.
  int32_t AddClipRegion(const UdxClipRegion* region, int32_t mode, int32_t flag) override {
    ++added;
    last = *region;
    lastMode = mode;
    lastFlag = flag;
    return 0;
  }
  int32_t RemoveLastClipRegion() override {
    ++removed;
    return 0;
  }
};

// Polygons of n points in a row of small closed shapes.
struct Polygons {
  std::vector<PathPoint> points;
  std::vector<int32_t> counts;
  // Zigzags down from (x, y) and closes on its first point, which needs n of at least 2. For n = 5
  // at (0, 0) the points are (0, 0), (3, 1), (0, 2), (3, 3), (0, 0).
  void Add(int x, int y, int n) {
    for (int i = 0; i < n - 1; ++i) points.push_back(PathPoint{x + (i % 2) * 3, y + i});
    points.push_back(PathPoint{x, y});
    counts.push_back(n);
  }
  int Total() const { return static_cast<int>(points.size()); }
  int Count() const { return static_cast<int>(counts.size()); }
};

// Clears whatever clip was selected, so repeated calls on one context do not affect each other.
// The value returned is then good only for comparing with 0.
int Select(UdxGdiParams* p, const Polygons& g) {
  int r = GduSelectClipPath(p, g.points.data(), g.Total(), g.Count(), g.counts.data());
  if (r) GduClearClipPath(p, r);
  return r;
}

TEST_F(DrawTest, ClipRegionLimitsByDevice) {
  struct Case {
    bool printer;
    int points, polygons;
    bool accepted;
  } cases[] = {{true, 599, 1, true},  {true, 600, 1, false},  {false, 999, 1, true}, {false, 1000, 1, false},
               {true, 290, 29, true}, {true, 300, 30, false}, {false, 490, 49, true}, {false, 500, 50, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.points);
    SCOPED_TRACE(c.polygons);
    HDC dc = c.printer ? CreateDCA("PRINTER", "stand-in", nullptr, nullptr) : nullptr;
    MemoryDC display(50, 50);
    DrawSurface* surface = c.printer ? SurfWrapDC(dc) : display.surface;
    UdxGdiParams p = Context(surface);
    Polygons g;
    // The second row of cases uses polygons of 10 points, which keeps the totals well under the
    // point limits: 300 against 600 on a printer. There the polygon count alone decides, 30 being
    // refused on a printer and 50 on a display.
    int each = c.points / c.polygons;
    // Steps of 7 keep the starting points distinct, since polygons that start on the same device
    // point are refused for that reason alone.
    for (int k = 0; k < c.polygons; ++k) g.Add(k * 7, 0, each);
    EXPECT_EQ(c.accepted, Select(&p, g) != 0);
    if (c.printer) {
      // Only the printer's surface is released here; the display's belongs to MemoryDC, which
      // unwraps it in its destructor.
      SurfUnwrapDC(surface);
      DeleteDC(dc);
    }
  }
}

TEST_F(DrawTest, ClippingMaskByDeviceKind) {
  MemoryDC display(50, 50);
  HDC printer = CreateDCA("PRINTER", "stand-in", nullptr, nullptr);
  HDC meta = CreateEnhMetaFileA(display.dc, nullptr, nullptr, nullptr);
  DrawSurface* ps = SurfWrapDC(printer);
  DrawSurface* ms = SurfWrapDC(meta);
  Polygons g;
  g.Add(5, 5, 10);
  // The mask is a set of bits: 1 admits displays, 2 printers and 4 metafiles. So 3 covers the
  // first two, and a metafile gets a region only with 4. The ten-point polygon is far below the
  // limits, leaving the mask to decide.
  struct Case {
    int mask;
    bool display, printer, meta;
  } cases[] = {{3, true, true, false}, {0, false, false, false}, {1, true, false, false},
               {2, false, true, false}, {4, false, false, true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.mask);
    GduSetClippingMask(c.mask);
    UdxGdiParams a = Context(display.surface), b = Context(ps), e = Context(ms);
    EXPECT_EQ(c.display, Select(&a, g) != 0);
    EXPECT_EQ(c.printer, Select(&b, g) != 0);
    EXPECT_EQ(c.meta, Select(&e, g) != 0);
  }
  GduSetClippingMask(3);
  SurfUnwrapDC(ps);
  SurfUnwrapDC(ms);
  DeleteDC(printer);
  // Closing the metafile context yields a picture handle, which has to be deleted separately.
  DeleteEnhMetaFile(CloseEnhMetaFile(meta));
}

TEST_F(DrawTest, PolygonsStartingAtOneDevicePointGetNoRegion) {
  MemoryDC m(50, 50);
  m.YUp(10);  // ten logical units to a pixel
  UdxGdiParams p = Context(m.surface);
  Polygons g;
  g.Add(100, 100, 6);
  g.Add(300, 100, 6);
  // At ten units to a pixel the starts fall on columns 10 and 30, so the region is accepted.
  EXPECT_NE(0, Select(&p, g));
  Polygons same;
  same.Add(100, 100, 6);
  // Columns 100 / 10 and 102 / 10 both come to 10, and rows 50 - 10 and 50 - 10.1 both round to
  // 40.
  same.Add(102, 101, 6);  // a different logical point on the same pixel
  EXPECT_EQ(0, Select(&p, same));
}

TEST_F(DrawTest, SpanMarkedPathGetsNoGdiRegion) {
  MemoryDC m(50, 50);
  UdxGdiParams p = Context(m.surface);
  Path path;
  path.Rect(5, 5, 40, 40);
  // One marked node is enough to refuse the region, although the polygons passed alongside are
  // acceptable.
  path.types[2] |= PATH_SPAN;
  Polygons g;
  g.Add(5, 5, 6);
  GduFillClip* clip = GduBeginFillClip(&p, path.Count(), path.points.data(), path.types.data(), g.points.data(),
                                       g.Total(), g.Count(), g.counts.data());
  EXPECT_EQ(nullptr, clip);
  // Taking the mark off again changes nothing else, so the clip obtained next shows that the mark
  // was the only obstacle.
  path.types[2] &= ~PATH_SPAN;
  clip = GduBeginFillClip(&p, path.Count(), path.points.data(), path.types.data(), g.points.data(), g.Total(),
                          g.Count(), g.counts.data());
  ASSERT_NE(nullptr, clip);
  EXPECT_EQ(2, clip->kind);
  EXPECT_EQ(1, GduEndFillClip(&p, clip));
}

TEST_F(DrawTest, ScalingExponentsDivideOnlyWhenBothAreSet) {
  HDC dc = CreateDCA("PRINTER", "stand-in", nullptr, nullptr);
  DrawSurface* surface = SurfWrapDC(dc);
  UdxGdiParams p = Context(surface);
  FillRecord f = Uniform(RGB(0, 0, 0));
  (void)f;
  int fx, fy;
  GdiSetScalingExponentsForTests(dc, 1, 0);
  GduScalingFactors(surface, &fx, &fy);
  // An exponent of 1 gives a factor of 2 and an exponent of 0 a factor of 1.
  EXPECT_EQ(2, fx);
  EXPECT_EQ(1, fy);
  // A polygon whose second start collides only after halving.
  Polygons g;
  g.Add(100, 100, 5);
  g.Add(101, 100, 5);
  // With only the x exponent set nothing is divided, so the starts at 100 and 101 stay distinct.
  EXPECT_NE(0, Select(&p, g));
  GdiSetScalingExponentsForTests(dc, 1, 1);
  // With both set, 100 / 2 and 101 / 2 are both 50 in whole numbers, and the second polygon
  // collides with the first.
  EXPECT_EQ(0, Select(&p, g));
  SurfUnwrapDC(surface);
  DeleteDC(dc);
}

TEST_F(DrawTest, ActiveClipDeviceTakesThePath) {
  GduSetDcFountainColourSource(BandColours);
  MemoryDC m(60, 60);
  UdxGdiParams p = Context(m.surface);
  ClipDevice device;
  p.clipDevice = &device;
  Path path;
  path.Rect(10, 10, 50, 50);
  FillRecord f = Fountain(FOUNTAIN_LINEAR, 4);
  RECT reference{10, 10, 50, 50};
  ASSERT_EQ(1, Draw(&p, path, &f, nullptr, &reference));
  // One add matched by one remove: the clip must not outlive the draw.
  EXPECT_EQ(1, device.added);
  EXPECT_EQ(1, device.removed);
  EXPECT_EQ(UDX_CLIP_PATH, device.last.kind);
  // The device receives the path's own five nodes, not polygons made from it.
  EXPECT_EQ(path.Count(), device.last.count);
  EXPECT_EQ(1, device.lastMode);
  EXPECT_EQ(0, device.lastFlag);
  // At level 0 the device is not asked: a GDI region or the XOR method.
  device.level = 0;
  ASSERT_EQ(1, Draw(&p, path, &f, nullptr, &reference));
  EXPECT_EQ(1, device.added);
}

}  // namespace

#include "platform/resource/libloader.h"
#include "suite/runtime/reslib.h"
#include "tests/support/testsupport.h"

namespace {

TEST_F(DrawTest, PostScriptFillsShowTheLibrarysPattern) {
  HINSTANCE library = LoadLibraryA(testsupport::ResourceFile());
  ASSERT_NE(nullptr, library);
  // The instance has to be set before the restart below, because the brush is created from the
  // library at start-up and the fixture has already started the renderer once.
  RtSetResourceInstance(library);
  // The pattern brush is made at start-up.
  GduShutdown();
  ASSERT_EQ(1, GduStartup());
  MemoryDC m(40, 40);
  // Green is neither of the pattern's colours, so an unpainted pixel inside would be missing from
  // the black and white total.
  m.Clear(RGB(0, 255, 0));
  UdxGdiParams p = Context(m.surface);
  Path path;
  path.Rect(4, 4, 36, 36);
  FillRecord f;
  std::memset(&f, 0, sizeof f);
  FillSetI16(&f, FILL_OFF_TYPE, FILL_POSTSCRIPT);
  EXPECT_EQ(1, Draw(&p, path, &f, nullptr, nullptr));
  int black = 0, white = 0;
  for (int y = 8; y < 32; ++y)
    for (int x = 8; x < 32; ++x) {
      black += m.At(x, y) == RGB(0, 0, 0);
      white += m.At(x, y) == RGB(255, 255, 255);
    }
  EXPECT_EQ(24 * 24, black + white);
  // A hatch of two lines in eight.
  EXPECT_EQ(24 * 24 / 4, white);
  EXPECT_EQ(RGB(0, 255, 0), m.At(2, 2));
  GduShutdown();
  RtSetResourceInstance(nullptr);
  FreeLibrary(library);
  // Starts the renderer once more, without the library, so that the fixture's shutdown has a start
  // to match.
  ASSERT_EQ(1, GduStartup());
}

}  // namespace

namespace {

// A colour source that always fails, leaving a null handle for the caller.
BOOL NoBandColours(UdxGdiParams*, const FillRecord*, int, HmHandle* out) {
  *out = 0;
  return 0;
}

TEST_F(DrawTest, FailedPassesAndGroupsFailTheFill) {
  GduSetDcFountainColourSource(NoBandColours);
  // Runs the failure through the XOR method (0) and the clip region (3), which must both report
  // it.
  for (int mask : {0, 3}) {
    SCOPED_TRACE(mask);
    GduSetClippingMask(mask);
    MemoryDC m(40, 40);
    std::vector<BYTE> before = m.Pixels();
    UdxGdiParams p = Context(m.surface);
    Path path;
    path.Rect(5, 5, 35, 35);
    FillRecord f = Fountain(FOUNTAIN_RADIAL, 5);
    RECT reference{5, 5, 35, 35};
    EXPECT_EQ(0, GduFillPath(&p, path.Count(), path.points.data(), path.types.data(), &f, &reference));
    // The failure must also come through the whole draw, not just the fill on its own.
    EXPECT_EQ(0, Draw(&p, path, &f, nullptr, &reference));
    // Nothing of a half-done XOR method is left behind.
    EXPECT_TRUE(before == m.Pixels());
  }
  GduSetClippingMask(3);
}

TEST_F(DrawTest, SubpathsDroppedForSizeAreNotAFailure) {
  MemoryDC m(60, 60);
  UdxGdiParams p = Context(m.surface);
  Path path;
  path.Rect(5, 5, 25, 25);
  path.Move(30, 30, PATH_CLOSED);
  // The nodes sweep a 20 x 20 block row by row, i = 25 giving (35, 31). The sheer number of nodes
  // makes this subpath too large, not its extent.
  for (int i = 0; i < 9000; ++i) path.Line(30 + i % 20, 30 + (i / 20) % 20);
  path.Line(30, 30, PATH_CLOSED);
  FillRecord f = Uniform(RGB(255, 0, 0));
  // Dropping the large subpath still counts as success, and the small rectangle beside it must be
  // painted.
  EXPECT_EQ(1, Draw(&p, path, &f, nullptr, nullptr));
  EXPECT_EQ(RGB(255, 0, 0), m.At(15, 15));  // what fits is drawn
}

}  // namespace
