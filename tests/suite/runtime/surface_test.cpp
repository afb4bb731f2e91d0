// The drawing surface: mapping and rounding, the limit square and its
// clippers, the saved-state stack, picture extents and the rectangle helpers.
#include "suite/runtime/surface.h"

#include <gtest/gtest.h>

#include <climits>
#include <random>
#include <iterator>
#include <vector>

#include "drawcanvas.h"
#include "platform/kernel/globalmem.h"

namespace {

// A surface over a memory context of the display (coordinate limit 6000).
struct DisplaySurface {
  // The surface is made with the object and deleted in its destructor, so a failed ASSERT, which
  // returns early, still releases it. A copy of the object would delete the same surface twice.
  DrawSurface* s = SurfCreateCompatible(nullptr);
  ~DisplaySurface() { SurfDelete(s); }
};

// A surface over the raster-printer stand-in (coordinate limit 16000).
struct PrinterSurface {
  // Owned in the same way as the display surface.
  DrawSurface* s = SurfCreateDC("PRINTER", "Test printer", nullptr, nullptr);
  ~PrinterSurface() { SurfDelete(s); }
};

// Source and destination are the same point, so this also relies on mapping in place.
POINT Map(const DrawSurface* s, LONG x, LONG y) {
  POINT p{x, y};
  SurfLPtoDP(s, &p, &p, 1);
  return p;
}

TEST(Surface, NewSurfaceIsOneToOneOnRecordAndContext) {
  DisplaySurface d;
  ASSERT_NE(d.s, nullptr);
  EXPECT_EQ(d.s->mapMode, MM_ANISOTROPIC);
  // No saved level is shown by a top of -1 and a null stack. RestoreByLevel finds the stack null
  // again after going back to the first level.
  EXPECT_EQ(d.s->stackTop, -1);
  EXPECT_EQ(d.s->stateStack, nullptr);
  POINT p = Map(d.s, 12345, -678);
  EXPECT_EQ(p.x, 12345);
  EXPECT_EQ(p.y, -678);
  SIZE e;
  // The record does the mapping, so the context itself must also stay at one to one, or points
  // would be scaled twice.
  GetViewportExtEx(d.s->hdc, &e);
  EXPECT_EQ(e.cx, 1);
  EXPECT_EQ(GetMapMode(d.s->hdc), MM_ANISOTROPIC);
}

TEST(Surface, DesignMappingRoundsAsFloorPlusHalf) {
  DisplaySurface d;
  SurfSetWindowExt(d.s, 254000, 254000, nullptr);
  SurfSetViewportExt(d.s, 96, -96, nullptr);
  struct Case {
    LONG x, y, dx, dy;
  } cases[] = {{127000, 127000, 48, -48}, {1322, 0, 0, 0}, {1323, 0, 1, 0}, {-1323, -1323, -1, 1}};
  for (const Case& c : cases) {
    POINT p = Map(d.s, c.x, c.y);
    EXPECT_EQ(p.x, c.dx) << c.x;
    EXPECT_EQ(p.y, c.dy) << c.y;
  }
  // Heights scaled back keep the sign of the y-up mapping.
  EXPECT_EQ(SurfScaleY(d.s, 254000), -96);
  EXPECT_EQ(SurfUnscaleY(d.s, 96), -254000);
  EXPECT_EQ(SurfScaleX(d.s, 1323), 1);
}

TEST(Surface, HalvesRoundUpwards) {
  DisplaySurface d;
  // The viewport extent stays 1, so the mapping halves. Rounding away from zero would give -1 and
  // -2 for the two negative values, where the floor of value plus a half gives 0 and -1.
  SurfSetWindowExt(d.s, 2, 2, nullptr);
  const LONG logical[] = {-1, -3, 1, 3};
  const LONG device[] = {0, -1, 1, 2};  // -0.5, -1.5, 0.5, 1.5
  for (int i = 0; i < 4; ++i) EXPECT_EQ(Map(d.s, logical[i], 0).x, device[i]) << logical[i];
}

TEST(Surface, ExtremeDesignCoordinatesDoNotOverflow) {
  DisplaySurface d;
  SurfSetWindowOrg(d.s, -2000000000, 0, nullptr);
  SurfSetWindowExt(d.s, 1000000, 1, nullptr);
  SurfSetViewportExt(d.s, 1, 1, nullptr);
  // The distance from the origin is 4000000000, which does not fit in 32 bits. Divided by 1000000
  // it gives 4000, so the difference has to be formed in a wider type.
  EXPECT_EQ(Map(d.s, 2000000000, 0).x, 4000);
  // A mapping that lands beyond 32 bits saturates instead of wrapping.
  SurfSetWindowExt(d.s, 1, 1, nullptr);
  SurfSetViewportExt(d.s, 1000, 1, nullptr);
  // The window origin is still -2000000000, so the true result would be 4000000000 * 1000.
  EXPECT_EQ(Map(d.s, 2000000000, 0).x, 2147483647);
}

// Equal extents map by adding the origins' difference: the same points as
// dividing and multiplying back, for extents of either sign up to the 32-bit
// ends, origins and points out to them, and sums that saturate.
TEST(Surface, EqualExtentsMapAsTheDivisionDoes) {
  DisplaySurface d;
  // The fixed seed gives the same points on each run, so a failure can be repeated.
  std::mt19937 rng(3);
  std::uniform_int_distribution<LONG> any(INT_MIN, INT_MAX);
  const LONG ends[] = {INT_MIN, INT_MIN + 1, -1000000007, -3, -1, 0, 1, 2, 7, 999999937, INT_MAX - 1, INT_MAX};
  std::vector<POINT> points;
  for (LONG a : ends)
    for (LONG b : ends) points.push_back(POINT{a, b});
  // These join the 12 * 12 = 144 pairs of end values, which makes 2144 points for each mapping.
  for (int k = 0; k < 2000; ++k) points.push_back(POINT{any(rng), any(rng)});
  const LONG extents[] = {1, -1, 3, -7, 96, 254, 1 << 20, -(1 << 20) - 1, 1000000007, INT_MAX, -INT_MAX, INT_MIN};
  for (LONG ex : extents)
    for (int k = 0; k < 6; ++k) {
      // For k from 0 to 5 this picks entries 1, 6, 11, 4, 9 and 2, so each ex meets six different
      // heights.
      const LONG ey = extents[(k * 5 + 1) % std::size(extents)];
      // The first two rounds have a window origin of zero, and odd rounds use a small fixed
      // viewport origin. The others draw from the full 32-bit range, so sums also run past its
      // ends.
      const POINT wOrg = k < 2 ? POINT{0, 0} : POINT{any(rng), any(rng)};
      const POINT vOrg = k % 2 ? POINT{-5, 17} : POINT{any(rng), any(rng)};
      SurfSetMapMode(d.s, MM_ANISOTROPIC);
      SurfSetWindowOrg(d.s, wOrg.x, wOrg.y, nullptr);
      SurfSetViewportOrg(d.s, vOrg.x, vOrg.y, nullptr);
      SurfSetWindowExt(d.s, ex, ey, nullptr);
      SurfSetViewportExt(d.s, ex, ey, nullptr);
      SIZE w{}, v{};
      SurfGetWindowExt(d.s, &w);
      SurfGetViewportExt(d.s, &v);
      // The stored extents are compared with each other and not with ex and ey. What matters is
      // that window and viewport agree, since that is the condition for adding the origins'
      // difference.
      ASSERT_TRUE(w.cx == v.cx && w.cy == v.cy);
      std::vector<POINT> shortcut(points.size()), divided(points.size());
      ASSERT_TRUE(SurfLPtoDP(d.s, points.data(), shortcut.data(), int(points.size())));
      // The same surface and points now go through the division, which gives the reference result.
      SurfSetMoveShortcut(false);
      ASSERT_TRUE(SurfLPtoDP(d.s, points.data(), divided.data(), int(points.size())));
      // The switch takes no surface, so it would stay off for later mappings if it were not turned
      // on again.
      SurfSetMoveShortcut(true);
      for (size_t i = 0; i < points.size(); ++i)
        ASSERT_TRUE(shortcut[i].x == divided[i].x && shortcut[i].y == divided[i].y)
            << "extent " << w.cx << " x " << w.cy << " point " << points[i].x << ", " << points[i].y << ": "
            << shortcut[i].x << ", " << shortcut[i].y << " against " << divided[i].x << ", " << divided[i].y;
    }
}

TEST(Surface, DeviceToLogicalInvertsTheMapping) {
  DisplaySurface d;
  SurfSetWindowExt(d.s, 254000, 254000, nullptr);
  SurfSetViewportExt(d.s, 300, -300, nullptr);
  SurfSetWindowOrg(d.s, 5000, -7000, nullptr);
  SurfSetViewportOrg(d.s, 20, 400, nullptr);
  for (LONG dx = -50; dx <= 50; dx += 7) {
    POINT dev{dx, dx * 3}, logical, back;
    // One device unit is about 846.7 logical units, so rounding the logical point moves it by a
    // tiny part of a pixel and the way back is exact. Starting from logical points, the round trip
    // would lose detail.
    SurfDPtoLP(d.s, &dev, &logical, 1);
    SurfLPtoDP(d.s, &logical, &back, 1);
    EXPECT_EQ(back.x, dev.x);
    EXPECT_EQ(back.y, dev.y);
  }
  double x, y;
  // The point lies 127000 to the right of the window origin: 127000 * 300 / 254000 = 150, plus the
  // viewport origin 20 gives 170. Its y equals the window origin, so just the viewport's 400
  // remains.
  POINT p{5000 + 127000, -7000};
  SurfLPtoDPDouble(d.s, &p, &x, &y);
  EXPECT_DOUBLE_EQ(x, 170.0);
  EXPECT_DOUBLE_EQ(y, 400.0);
}

TEST(Surface, ClampingFollowsTheDeviceKind) {
  DisplaySurface d;
  PrinterSurface pr;
  ASSERT_NE(pr.s, nullptr);
  EXPECT_EQ(SurfCoordLimit(d.s), 6000);
  EXPECT_EQ(SurfCoordLimit(pr.s), 16000);
  // The first point passes the display's limit but not the printer's, the second passes both. Each
  // coordinate is held on its own, so a clamped point may leave the line it was on; segment
  // clipping avoids that.
  POINT in[2] = {{7000, -9000}, {20000, 0}}, out[2];
  SurfLPtoDPClamped(d.s, in, out, 2);
  EXPECT_EQ(out[0].x, 6000);
  EXPECT_EQ(out[0].y, -6000);
  SurfLPtoDPClamped(pr.s, in, out, 2);
  EXPECT_EQ(out[0].x, 7000);
  EXPECT_EQ(out[0].y, -9000);
  EXPECT_EQ(out[1].x, 16000);
}

TEST(Surface, SegmentEndClipping) {
  struct Case {
    // The end b is moved back along the line from a to the border. From (0, 8000) to (40000,
    // 20000), x reaches 16000 after 0.4 of the way, so y is 8000 + 0.4 * 12000 = 12800. The last
    // segment stays right of the square, has no crossing, and gets each coordinate held at the
    // limit.
    POINT a, b, want;
  } cases[] = {
      {{0, 0}, {40000, 0}, {16000, 0}},
      {{0, 0}, {40000, 20000}, {16000, 8000}},
      {{0, 8000}, {40000, 20000}, {16000, 12800}},  // the true line's crossing of the border
      {{100, 100}, {200, 300}, {200, 300}},        // inside: unchanged
      {{20000, 20000}, {30000, -20000}, {16000, -16000}},
  };
  for (const Case& c : cases) {
    POINT p = SurfClipSegmentEnd(c.a, c.b, 16000);
    EXPECT_EQ(p.x, c.want.x) << c.b.x << "," << c.b.y;
    EXPECT_EQ(p.y, c.want.y) << c.b.x << "," << c.b.y;
  }
}

std::vector<POINT> Clip(std::vector<POINT> in, int minCount, int limit = 16000) {
  // Clipping can add points, so the buffer is sized by SurfClipCapacity and then cut to the count
  // returned. The tests pass a least count of 2 for lines and 3 for polygons.
  std::vector<POINT> out(SurfClipCapacity(static_cast<int>(in.size()), minCount));
  int n = SurfClipPolyline(in.data(), static_cast<int>(in.size()), out.data(), minCount, limit);
  out.resize(n);
  return out;
}

TEST(Surface, PolylineClipping) {
  std::vector<POINT> a = Clip({{0, 0}, {40000, 0}}, 2);
  // The size is asserted first because the following lines index into the result.
  ASSERT_EQ(a.size(), 2u);
  EXPECT_EQ(a[1].x, 16000);
  EXPECT_EQ(a[1].y, 0);
  // A segment wholly outside runs along the border.
  std::vector<POINT> b = Clip({{20000, 20000}, {30000, -20000}}, 2);
  ASSERT_EQ(b.size(), 2u);
  EXPECT_EQ(b[0].x, 16000);
  EXPECT_EQ(b[1].x, 16000);
  EXPECT_EQ(b[0].y, 16000);
  // Both ends stay on the right border, and the segment keeps its downward course instead of
  // vanishing.
  EXPECT_EQ(b[1].y, -16000);
  // A polygon of two points still gives three.
  std::vector<POINT> c = Clip({{1, 2}, {3, 4}}, 3);
  // The missing third point is a repeat of the last one.
  ASSERT_EQ(c.size(), 3u);
  EXPECT_EQ(c[2].x, 3);
  // Shared ends are not repeated.
  EXPECT_EQ(Clip({{0, 0}, {10, 0}, {10, 10}}, 2).size(), 3u);
  // A whole polyline outside the square ends up on its border.
  for (POINT p : Clip({{-50000, 30000}, {-40000, 90000}, {70000, 80000}}, 2))
    EXPECT_TRUE(p.x == -16000 || p.x == 16000 || p.y == -16000 || p.y == 16000) << p.x << "," << p.y;
  // A lone point is held inside too.
  std::vector<POINT> d = Clip({{90000, 5}}, 3);
  // The single point is held at the limit and repeated up to the least count.
  ASSERT_EQ(d.size(), 3u);
  EXPECT_EQ(d[0].x, 16000);
  // With no point to repeat, the least count of 3 does not apply.
  EXPECT_TRUE(Clip({}, 3).empty());
}

// Points all inside the square (its border included) come back as given
// less consecutive repeats, then padded to the least count (lists with a
// point outside: PolylineClipping).
TEST(Surface, PolylinesInsideKeepTheirPointsLessRepeats) {
  struct Case {
    std::vector<POINT> in;
    int minCount;
    // Three equal points shrink to one and are then padded back to three. In the first case the
    // closing (0, 0) stays, because it equals the first point but not the one just before it.
    std::vector<POINT> want;
  } cases[] = {
      {{{0, 0}, {5, 0}, {5, 0}, {5, 7}, {0, 0}}, 3, {{0, 0}, {5, 0}, {5, 7}, {0, 0}}},
      {{{3, 3}, {3, 3}, {3, 3}}, 3, {{3, 3}, {3, 3}, {3, 3}}},
      {{{3, 3}, {3, 3}}, 2, {{3, 3}, {3, 3}}},
      {{{-16000, 16000}, {16000, -16000}, {16000, -16000}}, 2, {{-16000, 16000}, {16000, -16000}}},
      {{{1, 2}, {3, 4}}, 3, {{1, 2}, {3, 4}, {3, 4}}},
  };
  for (const Case& c : cases) {
    const std::vector<POINT> got = Clip(c.in, c.minCount);
    // Asserted before the loop, which indexes both lists by the result's size.
    ASSERT_EQ(c.want.size(), got.size()) << c.in.size() << " points from " << c.in[0].x;
    for (size_t i = 0; i < got.size(); ++i)
      EXPECT_TRUE(got[i].x == c.want[i].x && got[i].y == c.want[i].y) << i << ": " << got[i].x << "," << got[i].y;
  }
}

TEST(Surface, MapClipPolygonClosesAndWidens) {
  DisplaySurface d;
  POINT closed[] = {{0, 0}, {9000, 0}, {9000, 100}, {0, 0}};
  // The count goes in as the number of points given and comes back as the number in the returned
  // array.
  int n = 4;
  POINT* out = SurfMapClipPolygon(d.s, closed, &n);
  ASSERT_NE(out, nullptr);
  EXPECT_EQ(out[0].x, out[n - 1].x);
  EXPECT_EQ(out[0].y, out[n - 1].y);
  for (int i = 0; i < n; ++i) EXPECT_LE(out[i].x, 6000);
  // The returned array belongs to the caller and is global memory, so GlobalFree releases it.
  GlobalFree(out);
  POINT lone[] = {{5, 5}, {5, 5}};
  n = 2;
  out = SurfMapClipPolygon(d.s, lone, &n);
  ASSERT_NE(out, nullptr);
  ASSERT_EQ(n, 2);
  // Two equal points would draw nothing, so the second is moved one unit to the right, from 5 to
  // 6.
  EXPECT_EQ(out[1].x, 6);
  GlobalFree(out);
}

TEST(Surface, TenSavesThenAFullStack) {
  DisplaySurface d;
  for (int i = 1; i <= 10; ++i) {
    // A different origin for each level lets the restore below show which state came back.
    SurfSetWindowOrg(d.s, i * 100, 0, nullptr);
    EXPECT_EQ(SurfSaveDC(d.s), i);
  }
  SurfSetWindowOrg(d.s, 9999, 0, nullptr);
  // Ten levels are the most a surface holds. A further save returns 0, which is never a valid
  // level.
  EXPECT_EQ(SurfSaveDC(d.s), 0);
  // The refused save left no level behind on the context.
  EXPECT_EQ(SaveDC(d.s->hdc), 11);
  // SaveDC served as a probe: its result is one more than the levels already held. Its own level
  // has to be taken off again, or the surface and its context would no longer be in step.
  RestoreDC(d.s->hdc, -1);
  EXPECT_EQ(SurfRestoreDC(d.s, -1), 1);
  // stackTop counts from 0, so 8 means that nine levels remain. The origin returns from 9999 to
  // the 1000 of the tenth save.
  EXPECT_EQ(d.s->stackTop, 8);
  EXPECT_EQ(d.s->windowOrg.x, 1000);
  EXPECT_EQ(SaveDC(d.s->hdc), 10);  // the context went back to its ninth level
  RestoreDC(d.s->hdc, -1);
}

TEST(Surface, RestoreByLevel) {
  DisplaySurface d;
  for (int i = 1; i <= 5; ++i) {
    SurfSetViewportExt(d.s, i, -i, nullptr);
    SurfSaveDC(d.s);
  }
  // Valid levels run from 1 to 5 here, and negative ones count back from the latest. 0 names no
  // level, while 6 and -6 lie just outside the five.
  EXPECT_EQ(SurfRestoreDC(d.s, 0), 0);
  EXPECT_EQ(SurfRestoreDC(d.s, 6), 0);
  EXPECT_EQ(SurfRestoreDC(d.s, -6), 0);
  // Going back to level 2 brings back the extents saved there and drops levels 2 to 5. One level
  // is left, at index 0.
  EXPECT_EQ(SurfRestoreDC(d.s, 2), 1);
  EXPECT_EQ(d.s->stackTop, 0);
  EXPECT_EQ(d.s->viewportExt.cx, 2);
  EXPECT_EQ(d.s->viewportExt.cy, -2);
  EXPECT_EQ(SurfRestoreDC(d.s, 1), 1);
  // Restoring the first level empties the stack and sets its pointer to null, so the next restore
  // finds nothing and returns 0.
  EXPECT_EQ(d.s->stateStack, nullptr);
  EXPECT_EQ(SurfRestoreDC(d.s, -1), 0);
}

TEST(Surface, RestoreBringsBackTheContextStateButNotThePosition) {
  DisplaySurface d;
  SetTextColor(d.s->hdc, RGB(1, 2, 3));
  // devicePos is set apart from the saved state: the later value 70 must survive the restore,
  // while the text colour comes back with the context and the map mode with the record.
  d.s->devicePos = POINT{7, 8};
  SurfSaveDC(d.s);
  SetTextColor(d.s->hdc, RGB(9, 9, 9));
  SurfSetMapMode(d.s, MM_LOMETRIC);
  d.s->devicePos = POINT{70, 80};
  SurfRestoreDC(d.s, -1);
  EXPECT_EQ(GetTextColor(d.s->hdc), RGB(1, 2, 3));
  EXPECT_EQ(d.s->mapMode, MM_ANISOTROPIC);
  EXPECT_EQ(d.s->devicePos.x, 70);
}

// Stands in for an allocator that has run out, whatever size is asked for.
BOOL Refuse(SIZE_T) { return FALSE; }

TEST(Surface, SaveWithoutMemoryChangesNothing) {
  DisplaySurface d;
  // The surface is made before the hook is set, because creating one needs memory as well.
  SurfSetAllocHookForTests(Refuse);
  EXPECT_EQ(SurfSaveDC(d.s), 0);
  SurfSetAllocHookForTests(nullptr);
  EXPECT_EQ(d.s->stackTop, -1);
  // A first level of 1 shows that the refused save left nothing on the context either.
  EXPECT_EQ(SaveDC(d.s->hdc), 1);
  RestoreDC(d.s->hdc, -1);
  SurfSetAllocHookForTests(Refuse);
  EXPECT_EQ(SurfCreateCompatible(nullptr), nullptr);
  // The hook is shared by all surfaces, so leaving it set would make later allocations fail.
  SurfSetAllocHookForTests(nullptr);
}

TEST(Surface, SetMapModeReadsTheModeAndPutsTheContextBack) {
  DisplaySurface d;
  EXPECT_EQ(SurfSetMapMode(d.s, MM_LOMETRIC), MM_ANISOTROPIC);
  EXPECT_EQ(SurfGetMapMode(d.s), MM_LOMETRIC);
  // The mode works in tenths of a millimetre, so 254 units are one inch, and the viewport holds
  // the device's pixels per inch. The negative height makes y point up.
  EXPECT_EQ(d.s->windowExt.cx, 254);
  EXPECT_EQ(d.s->viewportExt.cx, GetDeviceCaps(d.s->hdc, LOGPIXELSX));
  EXPECT_LT(d.s->viewportExt.cy, 0);
  SIZE e;
  GetViewportExtEx(d.s->hdc, &e);
  // The context takes the mode just long enough for its extents to be read. Afterwards it must be
  // one to one again, since the mapping now lives in the record.
  EXPECT_EQ(e.cx, 1);
  GetWindowExtEx(d.s->hdc, &e);
  EXPECT_EQ(e.cx, 1);
  EXPECT_EQ(GetMapMode(d.s->hdc), MM_ANISOTROPIC);
}

TEST(Surface, PictureSurfacesKeepTheirViewport) {
  drawtest::Canvas cv(4, 4);
  SetMapMode(cv.dc(), MM_ANISOTROPIC);
  // The viewport values are unusual on purpose, so a reset to the usual extent 1 and origin 0
  // would show.
  SetViewportExtEx(cv.dc(), 3, 5, nullptr);
  SetViewportOrgEx(cv.dc(), 7, 9, nullptr);
  SetWindowExtEx(cv.dc(), 40, 50, nullptr);
  DrawSurface* s = SurfWrapDCAnisotropic(cv.dc());
  ASSERT_NE(s, nullptr);
  // Wrapping this way marks the surface as a picture even though the canvas is not a metafile.
  EXPECT_EQ(s->isMetafile, 1);
  EXPECT_EQ(s->windowExt.cx, 40);
  SurfSetMapMode(s, MM_LOMETRIC);
  SIZE e;
  POINT o;
  GetViewportExtEx(cv.dc(), &e);
  GetViewportOrgEx(cv.dc(), &o);
  // On an ordinary surface the context's viewport goes back to 1. A picture keeps the one it was
  // given, here 3 by 5 at (7, 9).
  EXPECT_EQ(e.cx, 3);
  EXPECT_EQ(e.cy, 5);
  EXPECT_EQ(o.x, 7);
  EXPECT_EQ(o.y, 9);
  EXPECT_EQ(SurfUnwrapDC(s), cv.dc());
}

TEST(Surface, PictureExtentFromTheWindowExtent) {
  drawtest::Canvas cv(4, 4);
  DrawSurface* s = SurfWrapDCAnisotropic(cv.dc());
  // The larger side is limited to 16000 and the other shrinks with it: 50000000 to 10000000 is 5
  // to 1, so 16000 goes with 3200. The sign is dropped, and -2540000 gives the same 3002 as
  // 2540000.
  struct Case {
    int x, y, wantX, wantY;
  } cases[] = {{2540000, 1270000, 3002, 1501},
               {50000000, 10000000, 16000, 3200},
               {-2540000, 1270000, 3002, 1501},
               {500, 500, 1, 1}};  // below one picture unit: kept at one
  for (const Case& c : cases) {
    // The origin is moved away from zero so that the reset made by the next call can be seen.
    SurfSetViewportOrg(s, 5, 5, nullptr);
    SurfSetWindowExt(s, c.x, c.y, nullptr);
    SIZE e;
    GetWindowExtEx(cv.dc(), &e);
    EXPECT_EQ(e.cx, c.wantX) << c.x;
    EXPECT_EQ(e.cy, c.wantY) << c.y;
    EXPECT_EQ(s->viewportExt.cx, c.wantX);
    EXPECT_EQ(s->viewportOrg.x, 0);
    // The record keeps the extent as given, sign included, and just the context's extent is
    // converted.
    EXPECT_EQ(s->windowExt.cx, c.x);
  }
  SurfUnwrapDC(s);
}

TEST(Surface, WrapTakesOverTheMappingAndUnwrapKeepsOneToOne) {
  drawtest::Canvas cv(4, 4);
  SetMapMode(cv.dc(), MM_ANISOTROPIC);
  SetWindowExtEx(cv.dc(), 10, 20, nullptr);
  SetViewportExtEx(cv.dc(), 1, -2, nullptr);
  SetWindowOrgEx(cv.dc(), 3, 4, nullptr);
  DrawSurface* s = SurfWrapDC(cv.dc());
  ASSERT_NE(s, nullptr);
  EXPECT_EQ(s->isMetafile, 0);
  EXPECT_EQ(s->windowExt.cy, 20);
  EXPECT_EQ(s->viewportExt.cy, -2);
  EXPECT_EQ(s->windowOrg.y, 4);
  // (13 - 3) * 1 / 10 = 1 and (24 - 4) * -2 / 20 = -2, so the mapping set on the context has moved
  // into the record.
  POINT p = Map(s, 13, 24);
  EXPECT_EQ(p.x, 1);
  EXPECT_EQ(p.y, -2);
  EXPECT_EQ(SurfUnwrapDC(s), cv.dc());
  POINT q{13, 24};
  LPtoDP(cv.dc(), &q, 1);
  // After unwrapping, the context maps 13 to 13. The mapping it had before wrapping is not put
  // back, so a caller that needs it has to set it again.
  EXPECT_EQ(q.x, 13);
  EXPECT_EQ(SurfWrapDC(nullptr), nullptr);
}

TEST(Surface, MappingCallsReportPreviousValues) {
  DisplaySurface d;
  POINT prev;
  SurfSetWindowOrg(d.s, 10, 20, nullptr);
  SurfOffsetWindowOrg(d.s, 5, -5, &prev);
  // The value reported is the one before the offset. The new origin is (10 + 5, 20 - 5).
  EXPECT_EQ(prev.x, 10);
  EXPECT_EQ(d.s->windowOrg.y, 15);
  SIZE size;
  SurfSetViewportExt(d.s, -7, 9, nullptr);
  // The factors come as numerator and denominator for x, then for y: -7 * 1 / 2 = -3.5 becomes -3,
  // and 9 * 3 / 1 = 27. Point mapping rounds differently and would give -3 through floor(-3.5 +
  // 0.5).
  EXPECT_EQ(SurfScaleViewportExt(d.s, 1, 2, 3, 1, &size), 1);
  EXPECT_EQ(size.cx, -7);
  EXPECT_EQ(d.s->viewportExt.cx, -3);  // truncated toward zero
  EXPECT_EQ(d.s->viewportExt.cy, 27);
  // A zero denominator is refused, and the extent stays as it was.
  EXPECT_EQ(SurfScaleWindowExt(d.s, 1, 0, 1, 1, nullptr), 0);
  EXPECT_EQ(d.s->windowExt.cx, 1);
  // A missing output or surface makes these calls return 0.
  EXPECT_EQ(SurfGetWindowOrg(d.s, nullptr), 0);
  EXPECT_EQ(SurfGetViewportExt(nullptr, &size), 0);
  EXPECT_EQ(SurfOffsetViewportOrg(nullptr, 1, 1, nullptr), 0);
}

TEST(Surface, MetafileSurfacesRecordOldAndEnhancedPictures) {
  DrawSurface* s = SurfCreateMetafile("x.wmf");
  ASSERT_NE(s, nullptr);
  EXPECT_EQ(GetObjectType(s->hdc), static_cast<DWORD>(OBJ_METADC));
  EXPECT_EQ(s->isMetafile, 1);
  EXPECT_EQ(s->mapMode, MM_ANISOTROPIC);
  EXPECT_EQ(SurfGetDeviceCaps(s, TECHNOLOGY), DT_METAFILE);
  EXPECT_EQ(SurfCoordLimit(s), 16000);
  // Unwrapping gives up the surface but leaves the context open, so drawing can go on and the
  // context can be closed into a picture.
  HDC dc = SurfUnwrapDC(s);
  MoveToEx(dc, 0, 0, nullptr);
  LineTo(dc, 10, 10);
  HMETAFILE picture = CloseMetaFile(dc);
  ASSERT_NE(picture, nullptr);
  // The two drawing calls account for two records. The count may be higher, as setting up the
  // mapping can be recorded too.
  EXPECT_GE(GdiMetaFileRecordCount(picture), 2u);
  EXPECT_EQ(CloseMetaFile(dc), nullptr);  // the context is gone
  EXPECT_TRUE(DeleteMetaFile(picture));
  // The first call used up the handle, so a second delete has to fail.
  EXPECT_FALSE(DeleteMetaFile(picture));

  RECT frame{0, 0, 1000, 1000};
  DrawSurface* e = SurfCreateEnhMetafile(nullptr, nullptr, &frame, "picture");
  ASSERT_NE(e, nullptr);
  // The flag is 0 although the device reports DT_METAFILE, so isMetafile does not mark every
  // surface that records a picture.
  EXPECT_EQ(e->isMetafile, 0);
  EXPECT_EQ(SurfGetDeviceCaps(e, TECHNOLOGY), DT_METAFILE);
  EXPECT_EQ(SurfCoordLimit(e), 16000);
  // The context is unwrapped, closed into a picture and the picture deleted, in that order, as
  // each step needs the handle from the one before.
  DeleteEnhMetaFile(CloseEnhMetaFile(SurfUnwrapDC(e)));
}

TEST(Surface, WindowSurfaceOfTheScreen) {
  DrawSurface* s = SurfCreateForWindow(nullptr);
  ASSERT_NE(s, nullptr);
  EXPECT_EQ(SurfGetDeviceCaps(s, TECHNOLOGY), DT_RASDISPLAY);
  // A window's context is released rather than deleted, so this surface ends with the release call
  // and the same null window it was made for.
  EXPECT_EQ(SurfReleaseForWindow(nullptr, s), 1);
}

TEST(Surface, RectangleHelpers) {
  RECT r;
  RectSetInverted(&r);
  EXPECT_TRUE(RectIsEmptyYUp(&r));
  struct Case {
    RECT r;
    BOOL empty;
  } cases[] = {{{0, 10, 10, 0}, FALSE}, {{0, 0, 10, 10}, TRUE}, {{5, 10, 5, 0}, TRUE}, {{0, 1, 1, 0}, FALSE}};
  for (const Case& c : cases) EXPECT_EQ(RectIsEmptyYUp(&c.r), c.empty) << c.r.left << c.r.top << c.r.right;
  // The order is left, top, right, bottom. The offset adds 10 to both x values and -5 to both y
  // values, so 20 and 4 become 15 and -1.
  RectSet(&r, 1, 20, 30, 4);
  RectOffset(&r, 10, -5);
  EXPECT_EQ(r.left, 11);
  EXPECT_EQ(r.right, 40);
  EXPECT_EQ(r.top, 15);
  EXPECT_EQ(r.bottom, -1);
}

}  // namespace
