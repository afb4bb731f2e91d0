// Outline stroking: pens for thin outlines and polygons for thick ones,
// dashes, caps, joins and arrowheads, and the callback form without a
// device context.
#include "dcfixture.h"

#include <algorithm>
#include <cstdlib>
#include <vector>

#include "suite/runtime/hmem.h"

using namespace gdutest;

namespace {

class OutlineTest : public DcTest {};

int Stroke(UdxGdiParams* p, const Path& path, const OutlineRecord& o) {
  return GduDrawOutlineContext(p, path.types.data(), path.points.data(), path.Count(), &o);
}

TEST_F(OutlineTest, ThinOnTheDisplayPenThickOnThePrinter) {
  Path path;
  path.Move(20, 20).Line(200, 20).Line(200, 120);
  {
    MemoryDC m(300, 200);
    UdxGdiParams p = Context(m.surface);
    OutlineRecord o = Outline(1);
    Observed seen;
    ASSERT_EQ(1, Stroke(&p, path, o));
    EXPECT_EQ(1, seen.Count(GDU_DRAW_POLYLINE));
    EXPECT_EQ(0, seen.Count(GDU_DRAW_POLYGONS));
    EXPECT_EQ(RGB(0, 0, 0), m.At(100, 20));
  }
  HDC printer = CreateDCA("PRINTER", "stand-in", nullptr, nullptr);
  DrawSurface* surface = SurfWrapDC(printer);
  UdxGdiParams p = Context(surface);
  OutlineRecord o = Outline(4);
  Observed seen;
  ASSERT_EQ(1, Stroke(&p, path, o));
  EXPECT_EQ(0, seen.Count(GDU_DRAW_POLYLINE));
  EXPECT_GE(seen.Count(GDU_DRAW_POLYGONS), 2);
  SurfUnwrapDC(surface);
  DeleteDC(printer);
}

TEST_F(OutlineTest, ThicknessThresholdsByDevice) {
  MemoryDC display(20, 20);
  HDC printer = CreateDCA("PRINTER", "stand-in", nullptr, nullptr);
  HDC plotter = GdiCreatePlotterDC();
  HDC camera = CreateDCA("PRINTER", "raster printer of kind 11", nullptr, nullptr);
  GdiSetDeviceTechnologyForTests(camera, 11);
  HDC meta = CreateEnhMetaFileA(display.dc, nullptr, nullptr, nullptr);
  DrawSurface* ps = SurfWrapDC(printer);
  DrawSurface* pl = SurfWrapDC(plotter);
  DrawSurface* cs = SurfWrapDC(camera);
  DrawSurface* ms = SurfWrapDC(meta);
  // The plotter and metafile are scaled up: their points stay in design units.
  SurfSetMapMode(pl, MM_ANISOTROPIC);
  SurfSetWindowExt(pl, 1, 1, nullptr);
  SurfSetViewportExt(pl, 10, 10, nullptr);
  struct Case {
    DrawSurface* surface;
    int stretch, thin, thick;
  } cases[] = {{nullptr, 100, 7, 8}, {pl, 100, 7, 8},       {ms, 100, 7, 8},  {display.surface, 50, 2, 3},
               {display.surface, 90, 3, 4}, {display.surface, 100, 3, 4}, {ps, 100, 1, 2}, {cs, 100, 1, 2}};
  int k = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(k++);
    OutlineRecord o = Outline(c.thin);
    o.nibStretch = static_cast<int16_t>(c.stretch);
    EXPECT_EQ(0, GduOutlineIsThick(c.surface, &o, nullptr));
    o.width = c.thick;
    EXPECT_EQ(1, GduOutlineIsThick(c.surface, &o, nullptr));
  }
  OutlineRecord none = Outline(100, OUTLINE_NONE);
  EXPECT_EQ(0, GduOutlineIsThick(nullptr, &none, nullptr));
  SurfUnwrapDC(ps);
  SurfUnwrapDC(pl);
  SurfUnwrapDC(cs);
  SurfUnwrapDC(ms);
  DeleteDC(printer);
  DeleteDC(plotter);
  DeleteDC(camera);
  DeleteEnhMetaFile(CloseEnhMetaFile(meta));
}

TEST_F(OutlineTest, DashesOfZerosDrawASolidLine) {
  MemoryDC m(100, 40);
  UdxGdiParams p = Context(m.surface);
  OutlineRecord o = Outline(1, OUTLINE_DASHED);
  o.dashCount = 2;
  Path path;
  path.Move(10, 20).Line(90, 20);
  Observed seen;
  ASSERT_EQ(1, Stroke(&p, path, o));
  ASSERT_EQ(1, seen.Count(GDU_DRAW_POLYLINE));
  for (int x = 10; x < 90; x += 3) EXPECT_EQ(RGB(0, 0, 0), m.At(x, 20)) << x;
  // With a pattern the same line breaks into pieces.
  o.dashes[0] = 5;
  o.dashes[1] = 5;
  Observed dashed;
  ASSERT_EQ(1, Stroke(&p, path, o));
  EXPECT_EQ(8, dashed.Count(GDU_DRAW_POLYLINE));
}

TEST_F(OutlineTest, DashShorterThanAPixelShowsAsOnePixel) {
  MemoryDC m(100, 40);
  m.YUp(100);  // a hundred logical units to the pixel
  UdxGdiParams p = Context(m.surface);
  OutlineRecord o = Outline(1, OUTLINE_DASHED);
  o.dashCount = 2;
  o.dashes[0] = 20;    // 20 units: a fifth of a pixel
  o.dashes[1] = 1000;  // ten pixels of gap
  Path path;
  path.Move(1000, 2000).Line(9000, 2000);
  Observed seen;
  ASSERT_EQ(1, Stroke(&p, path, o));
  EXPECT_GE(seen.Count(GDU_DRAW_PIXEL), 7);
  EXPECT_EQ(0, seen.Count(GDU_DRAW_POLYLINE));
  EXPECT_EQ(RGB(0, 0, 0), m.At(10, 40 - 20));
}

// An arrowhead block: one closed triangle, length 100,000.
HmHandle Arrow(int length = 100000) {
  const int n = 4;
  DWORD size = 10 + n * sizeof(PathPoint) + n;
  HmHandle h = 0;
  void* mem = nullptr;
  if (!HmAllocLock(&h, &mem, size)) return 0;
  BYTE* b = static_cast<BYTE*>(mem);
  std::memcpy(b, &length, 4);
  uint16_t count = n, typesAt = static_cast<uint16_t>(6 + n * sizeof(PathPoint));
  std::memcpy(b + 4, &count, 2);
  std::memcpy(b + 6, &typesAt, 2);
  PathPoint pts[n] = {{0, -60000}, {120000, 0}, {0, 60000}, {0, -60000}};
  std::memcpy(b + 10, pts, sizeof pts);
  BYTE types[n] = {PATH_MOVE | PATH_CLOSED, PATH_LINE, PATH_LINE, PATH_LINE | PATH_CLOSED};
  std::memcpy(b + 4 + typesAt, types, n);
  HmUnlock(h);
  return h;
}

TEST_F(OutlineTest, ClosedEndsGetNoCapsOrArrowheads) {
  // Shorter than the segments (14 units), so that each arrowhead sits on
  // its end, inside the picture, rather than one arrow length beyond it.
  HmHandle arrow = Arrow(500);
  struct Case {
    BYTE moveFlag, lastFlag;
    bool startCap, endCap;
    int arrows;
  } cases[] = {{0, 0, true, true, 2}, {PATH_CLOSED, PATH_CLOSED, false, false, 0}, {0, PATH_CLOSED, true, false, 1}};
  for (const Case& c : cases) {
    SCOPED_TRACE(int(c.moveFlag) * 16 + c.lastFlag);
    Path path;
    path.Move(40, 30, c.moveFlag).Line(160, 30).Line(160, 110).Line(40, 110, c.lastFlag);
    OutlineRecord o = Outline(10);
    o.capStyle = 2;
    o.joinStyle = 2;
    int plain = 0, withArrows = 0;
    {
      MemoryDC m(200, 150);
      UdxGdiParams p = Context(m.surface);
      Observed seen;
      ASSERT_EQ(1, Stroke(&p, path, o));
      plain = seen.Count(GDU_DRAW_POLYGONS);
      EXPECT_EQ(c.startCap, m.At(36, 30) == RGB(0, 0, 0));
      EXPECT_EQ(c.endCap, m.At(36, 110) == RGB(0, 0, 0));
    }
    {
      MemoryDC m(200, 150);
      UdxGdiParams p = Context(m.surface);
      o.startArrow = o.endArrow = arrow;
      Observed seen;
      ASSERT_EQ(1, Stroke(&p, path, o));
      withArrows = seen.Count(GDU_DRAW_POLYGONS);
    }
    EXPECT_EQ(c.arrows, withArrows - plain);
  }
  // Dashed, a closed subpath still gets its first dash's start cap.
  Path closed;
  closed.Move(40, 30, PATH_CLOSED).Line(160, 30).Line(160, 110).Line(40, 110).Line(40, 30, PATH_CLOSED);
  OutlineRecord o = Outline(10, OUTLINE_DASHED);
  o.capStyle = 2;
  o.dashCount = 2;
  o.dashes[0] = 3;
  o.dashes[1] = 2;
  MemoryDC m(200, 150);
  UdxGdiParams p = Context(m.surface);
  ASSERT_EQ(1, Stroke(&p, closed, o));
  EXPECT_EQ(RGB(0, 0, 0), m.At(36, 30));
  HmFree(arrow);
}

// The largest number of points of any polygon drawn.
int Joins(const Observed& seen) {
  int n = 0;
  for (const Observed::Call& c : seen.calls) n += c.kind == GDU_DRAW_POLYGONS && c.points.size() == 4;
  return n;
}

TEST_F(OutlineTest, MiterLimitBevelsSharpCorners) {
  MemoryDC m(300, 300);
  UdxGdiParams p = Context(m.surface);
  OutlineRecord o = Outline(10);
  o.joinStyle = 0;
  Path right, sharp;
  right.Move(50, 50).Line(150, 50).Line(150, 150);
  // 20 degrees between the two segments.
  sharp.Move(50, 50).Line(150, 50).Line(150 - 94, 50 + 34);
  Observed a;
  ASSERT_EQ(1, Stroke(&p, right, o));
  EXPECT_EQ(1, Joins(a));
  Observed b;
  ASSERT_EQ(1, Stroke(&p, sharp, o));
  EXPECT_EQ(0, Joins(b));
  // The miter point of the right angle lies at the corner's outer diagonal.
  m.Clear(RGB(255, 255, 255));
  ASSERT_EQ(1, Stroke(&p, right, o));
  EXPECT_EQ(RGB(0, 0, 0), m.At(154, 46));
}

TEST_F(OutlineTest, ArrowheadOnAShortSegmentDoesNotShortenIt) {
  HmHandle arrow = Arrow(5000000);  // far longer than the segment
  MemoryDC m(300, 100);
  UdxGdiParams p = Context(m.surface);
  OutlineRecord o = Outline(10);
  o.endArrow = arrow;
  Path shortPath;
  shortPath.Move(20, 50).Line(60, 50);
  Observed seen;
  ASSERT_EQ(1, Stroke(&p, shortPath, o));
  ASSERT_FALSE(seen.calls.empty());
  LONG right = 0;
  for (const POINT& q : seen.calls[0].points) right = std::max(right, q.x);
  EXPECT_EQ(60, right);
  // A long segment is pulled back by the arrow's length.
  HmHandle small = Arrow(500);  // 500 arrow units at t = 3556 (the least): 14 units
  o.endArrow = small;
  Path longPath;
  longPath.Move(20, 50).Line(260, 50);
  Observed pulled;
  ASSERT_EQ(1, Stroke(&p, longPath, o));
  right = 0;
  for (const POINT& q : pulled.calls[0].points) right = std::max(right, q.x);
  EXPECT_EQ(260 - 14, right);
  HmFree(arrow);
  HmFree(small);
}

// An arrowhead block of any subpaths: points and node types as given.
HmHandle ArrowOf(int length, const std::vector<PathPoint>& pts, const std::vector<BYTE>& types) {
  const int n = static_cast<int>(pts.size());
  DWORD size = DWORD(10 + n * sizeof(PathPoint) + n);
  HmHandle h = 0;
  void* mem = nullptr;
  if (!HmAllocLock(&h, &mem, size)) return 0;
  BYTE* b = static_cast<BYTE*>(mem);
  std::memcpy(b, &length, 4);
  uint16_t count = uint16_t(n), typesAt = static_cast<uint16_t>(6 + n * sizeof(PathPoint));
  std::memcpy(b + 4, &count, 2);
  std::memcpy(b + 6, &typesAt, 2);
  std::memcpy(b + 10, pts.data(), n * sizeof(PathPoint));
  std::memcpy(b + 4 + typesAt, types.data(), n);
  HmUnlock(h);
  return h;
}

// Black pixels more than `away` pixels above or below row y.
int InkedAwayFrom(const MemoryDC& m, int y, int away) {
  int n = 0;
  for (int r = 0; r < m.height; ++r)
    for (int x = 0; x < m.width; ++x) n += std::abs(r - y) > away && m.At(x, r) == RGB(0, 0, 0);
  return n;
}

// An arrowhead of open strokes (a V) is drawn whatever the outline: with a
// hairline when the pen is under 2 device pixels, else as strokes as wide
// as the outline.  A thick outline selects the null pen, which once left
// such arrowheads unpainted.
TEST_F(OutlineTest, OpenStrokeArrowheadsTakeTheOutlinesWidthAndColour) {
  HmHandle vee = ArrowOf(0, {{-400000, -250000}, {0, 0}, {-400000, 250000}}, {PATH_MOVE, PATH_LINE, PATH_LINE});
  ASSERT_NE(vee, 0u);
  int inked[2] = {0, 0};
  const int widths[2] = {1, 6};
  for (int k = 0; k < 2; ++k) {
    SCOPED_TRACE(widths[k]);
    MemoryDC m(200, 100);
    m.YUp(1000);  // 1,000 units a pixel
    UdxGdiParams p = Context(m.surface);
    OutlineRecord o = Outline(widths[k] * 1000);
    o.endArrow = vee;
    Path path;
    path.Move(20000, 50000).Line(150000, 50000);
    ASSERT_EQ(1, Stroke(&p, path, o));
    inked[k] = InkedAwayFrom(m, 50, 4);
    // The V's arms reach back above and below the line's end.
    EXPECT_GT(inked[k], 0);
  }
  EXPECT_GT(inked[1], 2 * inked[0]);
  HmFree(vee);
}

// Closed subpaths of an arrowhead are filled without the outline's pen:
// on a thin outline the triangle is filled, its edge no wider.
TEST_F(OutlineTest, ClosedArrowheadsAreFilledOnThinOutlines) {
  HmHandle arrow = ArrowOf(0, {{0, -1000000}, {2000000, 0}, {0, 1000000}, {0, -1000000}},
                           {PATH_MOVE | PATH_CLOSED, PATH_LINE, PATH_LINE, PATH_LINE | PATH_CLOSED});
  MemoryDC m(200, 100);
  m.YUp(1000);
  UdxGdiParams p = Context(m.surface);
  OutlineRecord o = Outline(1000);
  o.endArrow = arrow;
  Path path;
  path.Move(20000, 50000).Line(100000, 50000);
  Observed seen;
  ASSERT_EQ(1, Stroke(&p, path, o));
  EXPECT_EQ(1, seen.Count(GDU_DRAW_POLYGONS));
  // A filled triangle 56 pixels high: far more than an outline of it.
  EXPECT_GT(InkedAwayFrom(m, 50, 4), 500);
  HmFree(arrow);
}

// Where the arrowhead sits: one arrow length beyond the end on a curve
// without the arrow option or on a segment shorter than the arrow, on the
// end itself otherwise.  The triangle's base (x 0 of the definition) shows
// the anchor.
TEST_F(OutlineTest, ArrowheadsStandBeyondCurveEndsUnlessTheOptionIsSet) {
  HmHandle small = Arrow(500);  // 14 units at the least extent
  struct Case {
    bool curve;
    int flags;
    LONG base;
  } cases[] = {
      {true, OUTLINE_SOLID, 140 + 14},
      {true, OUTLINE_SOLID | OUTLINE_ARROW_OPTION, 140},
      {false, OUTLINE_SOLID, 140},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.curve << " " << c.flags);
    MemoryDC m(300, 100);
    UdxGdiParams p = Context(m.surface);
    OutlineRecord o = Outline(10, c.flags);
    o.endArrow = small;
    Path path;
    path.Move(20, 50);
    if (c.curve) path.Curve(60, 50, 100, 50, 140, 50);
    else path.Line(140, 50);
    Observed seen;
    ASSERT_EQ(1, Stroke(&p, path, o));
    ASSERT_FALSE(seen.calls.empty());
    const Observed::Call& arrow = seen.calls.back();
    ASSERT_EQ(GDU_DRAW_POLYGONS, arrow.kind);
    LONG base = arrow.points[0].x;
    for (const POINT& q : arrow.points) base = std::min(base, q.x);
    EXPECT_EQ(c.base, base);
  }
  HmFree(small);
}

TEST_F(OutlineTest, BadArrowheadBlocksAreSkipped) {
  HmHandle arrow = Arrow();
  BYTE* b = static_cast<BYTE*>(HmLock(arrow, 2));
  uint16_t huge = 60000;
  std::memcpy(b + 4, &huge, 2);  // more points than the block holds
  HmUnlock(arrow);
  MemoryDC m(100, 100);
  UdxGdiParams p = Context(m.surface);
  OutlineRecord o = Outline(10);
  o.startArrow = o.endArrow = arrow;
  Path path;
  path.Move(20, 50).Line(80, 50);
  Observed seen;
  ASSERT_EQ(1, Stroke(&p, path, o));
  EXPECT_EQ(1, seen.Count(GDU_DRAW_POLYGONS));
  HmFree(arrow);
}

TEST_F(OutlineTest, WithoutDetailThickOutlinesAreButtBevelledAndRound) {
  MemoryDC m(300, 300);
  UdxGdiParams p = Context(m.surface);
  p.outlineDetail = 0;
  OutlineRecord o = Outline(10);
  o.capStyle = 2;
  o.joinStyle = 1;
  o.nibStretch = 300;
  o.nibAngle = 30000000;
  Path path;
  path.Move(50, 50).Line(150, 50).Line(150, 150);
  Observed seen;
  ASSERT_EQ(1, Stroke(&p, path, o));
  EXPECT_EQ(2, seen.Count(GDU_DRAW_POLYGONS));  // the two segments, nothing else
  EXPECT_EQ(RGB(255, 255, 255), m.At(46, 50));  // butt end
  EXPECT_EQ(RGB(0, 0, 0), m.At(100, 54));       // a round nib: 5 each side
  EXPECT_EQ(RGB(255, 255, 255), m.At(100, 57));
}

TEST_F(OutlineTest, WithoutASurfaceThePolygonsGoToTheCallback) {
  struct Got {
    std::vector<std::vector<POINT>> polygons;
  } got;
  auto take = [](const POINT* p, int32_t n, uintptr_t user) -> int32_t {
    reinterpret_cast<Got*>(user)->polygons.emplace_back(p, p + n);
    return 1;
  };
  OutlineRecord o = Outline(100);
  o.capStyle = 1;
  Path path;
  path.Move(0, 0).Line(1000, 0);
  ASSERT_EQ(1, GduDrawOutline(nullptr, path.types.data(), path.points.data(), path.Count(), &o, 1, 45000000, take,
                              reinterpret_cast<uintptr_t>(&got)));
  ASSERT_GE(got.polygons.size(), 1u);
  LONG low = 0, high = 0;
  for (const POINT& q : got.polygons[0]) low = std::min(low, q.y), high = std::max(high, q.y);
  EXPECT_EQ(100, high - low);
  // Caps are drawn too: two round ends.
  EXPECT_EQ(3u, got.polygons.size());
}

TEST_F(OutlineTest, CallersObjectsArePutBack) {
  MemoryDC m(100, 100);
  UdxGdiParams p = Context(m.surface);
  HPEN pen = CreatePen(PS_SOLID, 3, RGB(1, 2, 3));
  HBRUSH brush = CreateSolidBrush(RGB(4, 5, 6));
  SelectObject(m.dc, pen);
  SelectObject(m.dc, brush);
  SetPolyFillMode(m.dc, ALTERNATE);
  Path path;
  path.Rect(10, 10, 80, 80);
  FillRecord f = Uniform(RGB(0, 255, 0));
  for (int width : {1, 10}) {
    OutlineRecord o = Outline(width);
    ASSERT_EQ(1, GduDrawPath(&p, path.Count(), path.points.data(), path.types.data(), &f, &o, 0, nullptr, nullptr));
    EXPECT_EQ(pen, GetCurrentObject(m.dc, OBJ_PEN));
    EXPECT_EQ(brush, GetCurrentObject(m.dc, OBJ_BRUSH));
    EXPECT_EQ(ALTERNATE, GetPolyFillMode(m.dc));
  }
  SelectObject(m.dc, GetStockObject(BLACK_PEN));
  SelectObject(m.dc, GetStockObject(WHITE_BRUSH));
  DeleteObject(pen);
  DeleteObject(brush);
}

}  // namespace
