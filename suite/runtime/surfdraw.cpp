// The drawing calls of DrawSurface.
#include "suite/runtime/surfdraw.h"

#include <climits>
#include <cmath>

#include "platform/user/winuser.h"
#include "suite/runtime/drawround.h"

namespace {

// Device-unit limit, inclusive on both sides, for blits and for the point tests that refuse far
// coordinates. It is separate from SurfCoordLimit, which bounds lines and point lists.
const int kBlitRange = 16000;

// Maps without clamping, for callers that need the true position: a line's direction, the amount a
// blit must be cut, or a test that has to reject far points rather than pull them to the edge.
POINT Point(const DrawSurface* s, int x, int y) {
  POINT p{x, y};
  SurfLPtoDP(s, &p, &p, 1);
  return p;
}

POINT ClampedPoint(const DrawSurface* s, int x, int y) {
  POINT p{x, y};
  SurfLPtoDPClamped(s, &p, &p, 1);
  return p;
}

// Both corners go through one clamped conversion and keep their roles. A mapping that flips an
// axis therefore yields top greater than bottom, and callers pass that on as it is.
RECT Rect(const DrawSurface* s, int left, int top, int right, int bottom) {
  POINT p[2] = {{left, top}, {right, bottom}};
  SurfLPtoDPClamped(s, p, p, 2);
  return RECT{p[0].x, p[0].y, p[1].x, p[1].y};
}

// The bounds themselves count as inside: with a range of 16000, 16000 passes and 16001 does not.
bool Outside(POINT p, int range) { return p.x > range || p.x < -range || p.y > range || p.y < -range; }

// Saturates instead of wrapping, so a 64-bit value beyond int keeps its sign and lands on the
// nearest end when handed to the platform.
LONG Narrow(long long v) { return v > INT_MAX ? INT_MAX : (v < INT_MIN ? INT_MIN : static_cast<LONG>(v)); }

}  // namespace

// ---------------------------------------------------------------------------
// Clipping

int SurfGetClipBox(DrawSurface* s, RECT* out) {
  if (!s || !out) return ERROR;
  RECT box;
  int kind = GetClipBox(s->hdc, &box);
  // On failure out is left untouched; the region kind is the only result.
  if (kind == ERROR) return kind;
  POINT p[2] = {{box.left, box.top}, {box.right, box.bottom}};
  // The corners are converted in place and not reordered, so under a y-up mapping top comes out
  // greater than bottom. SurfRectVisible relies on that order.
  SurfDPtoLP(s, p, p, 2);
  *out = RECT{p[0].x, p[0].y, p[1].x, p[1].y};
  return kind;
}

int SurfIntersectClipRect(DrawSurface* s, int left, int top, int right, int bottom) {
  if (!s) return ERROR;
  RECT r = Rect(s, left, top, right, bottom);
  return IntersectClipRect(s->hdc, r.left, r.top, r.right, r.bottom);
}

int SurfExcludeClipRect(DrawSurface* s, int left, int top, int right, int bottom) {
  if (!s) return ERROR;
  RECT r = Rect(s, left, top, right, bottom);
  return ExcludeClipRect(s->hdc, r.left, r.top, r.right, r.bottom);
}

int SurfOffsetClipRgn(DrawSurface* s, int dx, int dy) {
  if (!s) return ERROR;
  // The offsets are lengths, so they are only scaled; mapping them as points would add the origins
  // of the mapping to the shift.
  return OffsetClipRgn(s->hdc, SurfScaleX(s, dx), SurfScaleY(s, dy));
}

BOOL SurfPtVisible(DrawSurface* s, int x, int y) {
  if (!s) return 0;
  POINT p = Point(s, x, y);
  // The point is left unclamped for this test. A clamped one would sit on the limit and could be
  // reported visible although the real point is far away.
  if (Outside(p, kBlitRange)) return 0;
  return PtVisible(s->hdc, p.x, p.y);
}

BOOL SurfRectVisible(DrawSurface* s, const RECT* rect) {
  if (!s || !rect) return 0;
  RECT r = Rect(s, rect->left, rect->top, rect->right, rect->bottom);
  if (RectVisible(s->hdc, &r)) return 1;
  // The clamped form may have been pushed off the clip area; judge the
  // logical rectangle against the logical clip box instead.
  RECT box;
  if (SurfGetClipBox(s, &box) == ERROR) return 0;
  // Both rectangles must have top at or above bottom in y-up terms. A rectangle with top 100 and
  // bottom 0 meets a box with top 400 and bottom 50, since 0 <= 400 and 100 >= 50. Touching edges
  // count as overlap.
  return rect->left <= box.right && rect->bottom <= box.top && rect->top >= box.bottom && rect->right >= box.left;
}

// ---------------------------------------------------------------------------
// Rectangles

int SurfFillRect(DrawSurface* s, const RECT* rect, HBRUSH brush) {
  if (!s || !rect) return 0;
  RECT r = Rect(s, rect->left, rect->top, rect->right, rect->bottom);
  return FillRect(s->hdc, &r, brush);
}

int SurfFrameRect(DrawSurface* s, const RECT* rect, HBRUSH brush) {
  if (!s || !rect) return 0;
  RECT r = Rect(s, rect->left, rect->top, rect->right, rect->bottom);
  return FrameRect(s->hdc, &r, brush);
}

BOOL SurfDrawFocusRect(DrawSurface* s, const RECT* rect) {
  if (!s || !rect) return 0;
  RECT r = Rect(s, rect->left, rect->top, rect->right, rect->bottom);
  return DrawFocusRect(s->hdc, &r);
}

BOOL SurfInvertRect(DrawSurface* s, const RECT* rect) {
  if (!s || !rect) return 0;
  RECT r = Rect(s, rect->left, rect->top, rect->right, rect->bottom);
  return InvertRect(s->hdc, &r);
}

// ---------------------------------------------------------------------------
// Lines

BOOL SurfMoveTo(DrawSurface* s, int x, int y, POINT* previous) {
  if (!s) return 0;
  POINT t = Point(s, x, y);
  // The true mapped point is stored before any limiting and stays stored even if MoveToEx fails;
  // SurfLineTo starts from it, not from the platform's position.
  s->devicePos = t;
  int limit = SurfCoordLimit(s);
  POINT old;
  // A nonzero result of SurfLimitTest replaces the coordinate and zero keeps it. Only the
  // platform's position is limited here, not devicePos.
  LONG cx = SurfLimitTest(t.x, limit) ? SurfLimitTest(t.x, limit) : t.x;
  LONG cy = SurfLimitTest(t.y, limit) ? SurfLimitTest(t.y, limit) : t.y;
  BOOL ok = MoveToEx(s->hdc, cx, cy, &old);
  // The previous point is the platform's own position converted back, so after a far move it is
  // the limited point and not the true one. It is written only on success.
  if (ok && previous) SurfDPtoLP(s, &old, previous, 1);
  return ok;
}

// Reads the position from the context, not from devicePos. After a line that ran past the limit
// this gives where the drawn part ended.
BOOL SurfGetCurrentPosition(DrawSurface* s, POINT* out) {
  if (!s || !out) return 0;
  POINT p;
  if (!GetCurrentPositionEx(s->hdc, &p)) return 0;
  SurfDPtoLP(s, &p, out, 1);
  return 1;
}

BOOL SurfLineTo(DrawSurface* s, int x, int y) {
  if (!s) return 0;
  int limit = SurfCoordLimit(s);
  POINT t = Point(s, x, y);
  POINT p = s->devicePos;
  // Each end is clipped along the segment seen from the other end, which keeps the slope. With a
  // limit of 16000, a line from (0, 0) to (40000, 20000) should leave at (16000, 8000); clamping
  // each coordinate alone would give (16000, 16000) and a steeper line.
  POINT end = SurfClipSegmentEnd(p, t, limit);
  POINT start = SurfClipSegmentEnd(t, p, limit);
  s->devicePos = t;
  // The move is needed on each call because the clipped start can differ from the position the
  // previous line left in the context.
  MoveToEx(s->hdc, start.x, start.y, nullptr);
  return LineTo(s->hdc, end.x, end.y);
}

// Maps `total` points into buffer 1 and clips each run of points into
// buffer 2; the runs' new counts go to buffer 3 when `outCounts` is wanted.
namespace {

// Owns the scratch buffers of one drawing call. points and runCounts point into them, so the
// platform call must happen while the list is alive; the destructor then releases the buffers on
// every return path.
struct ClippedList {
  SurfScratch mapped{}, clipped{}, counts{};
  POINT* points = nullptr;
  INT* runCounts = nullptr;
  long long total = 0;
  ~ClippedList() {
    SurfScratchDone(&mapped);
    SurfScratchDone(&clipped);
    SurfScratchDone(&counts);
  }
};

// Works in two passes: the first checks the counts and adds up the input points and the clip room,
// the second maps all points at once and clips run by run. On false the output pointers stay null
// and nothing has been drawn.
bool MapAndClip(DrawSurface* s, const POINT* points, const INT* counts, int runs, int minCount, ClippedList* out) {
  if (!points || runs <= 0) return false;
  long long inputs = 0, room = 0;
  for (int i = 0; i < runs; ++i) {
    // One negative count rejects the whole list, since the start of each later run depends on the
    // counts before it. A zero count is accepted.
    if (counts[i] < 0) return false;
    inputs += counts[i];
    room += SurfClipCapacity(counts[i], minCount);
  }
  // The sums are 64-bit so they cannot wrap before this test; past it, the point count fits the
  // int that SurfLPtoDP takes.
  if (inputs > INT_MAX || room > INT_MAX) return false;
  POINT* dev = static_cast<POINT*>(SurfScratchGet(1, static_cast<size_t>(inputs) * sizeof(POINT), &out->mapped));
  POINT* clip = static_cast<POINT*>(SurfScratchGet(2, static_cast<size_t>(room) * sizeof(POINT), &out->clipped));
  INT* newCounts = static_cast<INT*>(SurfScratchGet(3, static_cast<size_t>(runs) * sizeof(INT), &out->counts));
  // With no input points the first buffer has zero bytes, so a null there is not a failure.
  if ((inputs > 0 && !dev) || !clip || !newCounts) return false;
  SurfLPtoDP(s, points, dev, static_cast<int>(inputs));
  int limit = SurfCoordLimit(s);
  long long at = 0, done = 0;
  for (int i = 0; i < runs; ++i) {
    // The read position advances by the old count and the write position by the new one, so the
    // clipped runs lie back to back as the platform expects. If runs of 4 and 3 points clip to 5
    // and 3, the second is read from dev + 4 and written to clip + 5.
    int n = SurfClipPolyline(dev + at, counts[i], clip + done, minCount, limit);
    newCounts[i] = n;
    at += counts[i];
    done += n;
  }
  out->points = clip;
  out->runCounts = newCounts;
  out->total = done;
  return true;
}

}  // namespace

BOOL SurfPolyline(DrawSurface* s, const POINT* points, int count) {
  if (!s) return 0;
  ClippedList list;
  INT c = count;
  if (!MapAndClip(s, points, &c, 1, 2, &list)) return 0;
  // The count must be the clipped one, as clipping can change the number of points.
  return Polyline(s->hdc, list.points, list.runCounts[0]);
}

BOOL SurfPolygon(DrawSurface* s, const POINT* points, int count) {
  if (!s) return 0;
  ClippedList list;
  INT c = count;
  if (!MapAndClip(s, points, &c, 1, 3, &list)) return 0;
  return Polygon(s->hdc, list.points, list.runCounts[0]);
}

BOOL SurfPolyPolygon(DrawSurface* s, const POINT* points, const INT* counts, int polygons) {
  if (!s || !counts) return 0;
  ClippedList list;
  if (!MapAndClip(s, points, counts, polygons, 3, &list)) return 0;
  return PolyPolygon(s->hdc, list.points, list.runCounts, polygons);
}

BOOL SurfPolygonEach(DrawSurface* s, const POINT* points, const INT* counts, int polygons) {
  if (!s || !counts || polygons < 0) return 0;
  // Answered here because MapAndClip treats zero runs as a failure, while drawing no polygons is a
  // success.
  if (polygons == 0) return 1;
  ClippedList list;
  // The batch can fail where single polygons would not, for example when only the summed counts
  // exceed INT_MAX. The fallback therefore retries them one by one.
  if (!MapAndClip(s, points, counts, polygons, 3, &list)) {
    // As SurfPolygon of each: those that cannot be mapped fail alone.
    BOOL ok = 1;
    size_t at = 0;
    for (int i = 0; i < polygons; ++i) {
      // Stops at a negative count, because the start of the next polygon can no longer be found.
      // Polygons before it may already have been drawn.
      if (counts[i] < 0) return 0;
      // A failure is remembered but does not end the loop, so a result of 0 can still mean that
      // some polygons were drawn. The null check keeps the offset from being added to a null
      // pointer.
      if (!SurfPolygon(s, points ? points + at : nullptr, counts[i])) ok = 0;
      at += static_cast<size_t>(counts[i]);
    }
    return ok;
  }
  return GdiPolygonEach(s->hdc, list.points, list.runCounts, polygons);
}

BOOL SurfPolyDraw(DrawSurface* s, const POINT* points, const BYTE* types, int count) {
  if (!s || !points || !types || count < 0) return 0;
  SurfScratch sc;
  POINT* dev = static_cast<POINT*>(SurfScratchGet(1, static_cast<size_t>(count) * sizeof(POINT), &sc));
  if (!dev) return 0;
  // Points are clamped one by one and not clipped: clipping could add or drop points, and types
  // must keep exactly one entry for each point.
  SurfLPtoDPClamped(s, points, dev, count);
  BOOL ok = PolyDraw(s->hdc, dev, types, count);
  SurfScratchDone(&sc);
  return ok;
}

// ---------------------------------------------------------------------------
// Shapes

BOOL SurfRectangle(DrawSurface* s, int left, int top, int right, int bottom) {
  if (!s) return 0;
  RECT r = Rect(s, left, top, right, bottom);
  return Rectangle(s->hdc, r.left, r.top, r.right, r.bottom);
}

BOOL SurfRoundRect(DrawSurface* s, int left, int top, int right, int bottom, int width, int height) {
  if (!s) return 0;
  RECT r = Rect(s, left, top, right, bottom);
  // The corner ellipse is given by lengths, so its width and height are scaled per axis and not
  // clamped like the corners.
  return RoundRect(s->hdc, r.left, r.top, r.right, r.bottom, SurfScaleX(s, width), SurfScaleY(s, height));
}

BOOL SurfEllipse(DrawSurface* s, int left, int top, int right, int bottom) {
  if (!s) return 0;
  RECT r = Rect(s, left, top, right, bottom);
  return Ellipse(s->hdc, r.left, r.top, r.right, r.bottom);
}

namespace {

// The signature shared by Arc, Chord and Pie, which lets one helper convert the arguments for all
// three.
typedef BOOL (*ArcCall)(HDC, int, int, int, int, int, int, int, int);

BOOL ArcFamily(ArcCall call, DrawSurface* s, int left, int top, int right, int bottom, int xs, int ys, int xe, int ye) {
  if (!s) return 0;
  // The order is the one the platform call takes: the two corners of the bounding box, then the
  // start and end points of the arc.
  POINT p[4] = {{left, top}, {right, bottom}, {xs, ys}, {xe, ye}};
  SurfLPtoDPClamped(s, p, p, 4);
  return call(s->hdc, p[0].x, p[0].y, p[1].x, p[1].y, p[2].x, p[2].y, p[3].x, p[3].y);
}

}  // namespace

BOOL SurfArc(DrawSurface* s, int left, int top, int right, int bottom, int xs, int ys, int xe, int ye) {
  return ArcFamily(Arc, s, left, top, right, bottom, xs, ys, xe, ye);
}

BOOL SurfChord(DrawSurface* s, int left, int top, int right, int bottom, int xs, int ys, int xe, int ye) {
  return ArcFamily(Chord, s, left, top, right, bottom, xs, ys, xe, ye);
}

BOOL SurfPie(DrawSurface* s, int left, int top, int right, int bottom, int xs, int ys, int xe, int ye) {
  return ArcFamily(Pie, s, left, top, right, bottom, xs, ys, xe, ye);
}

BOOL SurfExtFloodFill(DrawSurface* s, int x, int y, COLORREF color, UINT type) {
  if (!s) return 0;
  POINT p = Point(s, x, y);
  // A seed beyond the range is refused; moving it to the limit would start the fill at a different
  // place.
  if (Outside(p, kBlitRange)) return 0;
  const SurfPlatformHooks& hooks = SurfGetPlatformHooks();
  if (!hooks.extFloodFill) return 0;
  return hooks.extFloodFill(s->hdc, p.x, p.y, color, type);
}

// ---------------------------------------------------------------------------
// Text

BOOL SurfTextOut(DrawSurface* s, int x, int y, LPCSTR text, int length) {
  if (!s) return 0;
  POINT p = ClampedPoint(s, x, y);
  return TextOutA(s->hdc, p.x, p.y, text, length);
}

LONG SurfTabbedTextOut(DrawSurface* s, int x, int y, LPCSTR text, int length, int tabCount, const INT* tabStops,
                       int tabOrigin) {
  if (!s) return 0;
  const SurfPlatformHooks& hooks = SurfGetPlatformHooks();
  if (!hooks.tabbedTextOut) return 0;
  POINT p = ClampedPoint(s, x, y);
  return hooks.tabbedTextOut(s->hdc, p.x, p.y, text, length, tabCount, tabStops, SurfScaleX(s, tabOrigin));
}

BOOL SurfGetTextExtent(DrawSurface* s, LPCSTR text, int length, SIZE* out) {
  if (!s || !out) return 0;
  SIZE size;
  if (!GetTextExtentPointA(s->hdc, text, length, &size)) return 0;
  // The platform measures in device units, so each axis is scaled back on its own. out is written
  // only after the measurement succeeded.
  out->cx = SurfUnscaleX(s, size.cx);
  out->cy = SurfUnscaleY(s, size.cy);
  return 1;
}

BOOL SurfGetCharWidth(DrawSurface* s, UINT first, UINT last, INT* widths) {
  // Besides rejecting an empty range, this keeps the unsigned last - first below from wrapping to
  // a huge loop bound.
  if (!s || !widths || last < first) return 0;
  if (!GetCharWidthA(s->hdc, first, last, widths)) return 0;
  // The range includes both ends, so widths needs last - first + 1 entries: characters 65 to 67
  // fill three. The values are converted in place.
  for (UINT i = 0; i <= last - first; ++i) widths[i] = SurfUnscaleX(s, widths[i]);
  return 1;
}

int SurfSetTextCharacterExtra(DrawSurface* s, int extra) {
  if (!s) return 0;
  // The new value goes in as a device length, and the old one that the platform returns comes back
  // out as a logical length.
  return SurfUnscaleX(s, SetTextCharacterExtra(s->hdc, SurfScaleX(s, extra)));
}

int SurfGetTextCharacterExtra(DrawSurface* s) { return s ? SurfUnscaleX(s, GetTextCharacterExtra(s->hdc)) : 0; }

BOOL SurfSetTextJustification(DrawSurface* s, int extra, int breakCount) {
  if (!s) return 0;
  const SurfPlatformHooks& hooks = SurfGetPlatformHooks();
  if (!hooks.setTextJustification) return 0;
  // Only the extra space is a length; breakCount is a number of break characters and is passed
  // unscaled.
  return hooks.setTextJustification(s->hdc, SurfScaleX(s, extra), breakCount);
}

void SurfDeviceAdvances(const DrawSurface* s, const INT* logical, int count, INT* device) {
  if (!s || !logical || !device) return;
  // Uses the x extents only and needs a nonzero window extent. The sign is kept, so a mirrored x
  // axis gives negative advances.
  double ratio = static_cast<double>(s->viewportExt.cx) / static_cast<double>(s->windowExt.cx);
  long long sum = 0, done = 0;
  for (int i = 0; i < count; ++i) {
    sum += logical[i];
    // Rounding the running sum keeps the error from growing. With a ratio of 0.5, advances 3, 3, 3
    // have sums 3, 6, 9, which round to 2, 3, 5 and give 2, 1, 2. Rounding each alone would give
    // 2, 2, 2, one unit too wide.
    long long at = DrawFloor(static_cast<double>(sum) * ratio + 0.5);
    device[i] = Narrow(at - done);
    done = at;
  }
}

// Shared body of both ExtTextOut forms; convert tells whether the advances are logical and need
// scaling or are device units already. The text origin and the clip rectangle are converted either
// way.
static BOOL ExtText(DrawSurface* s, int x, int y, UINT options, const RECT* clip, LPCSTR text, int length,
                    const INT* advances, bool convert) {
  if (!s || length < 0) return 0;
  POINT p = ClampedPoint(s, x, y);
  RECT r;
  const RECT* rp = nullptr;
  if (clip) {
    r = Rect(s, clip->left, clip->top, clip->right, clip->bottom);
    rp = &r;
  }
  // Length 0 must leave here, because the code below writes dev[length - 1]. Without conversion no
  // buffer is needed and the caller's advances go straight through.
  if (!advances || !convert || length == 0) return ExtTextOutA(s->hdc, p.x, p.y, options, rp, text, length, advances);
  SurfScratch sc;
  INT* dev = static_cast<INT*>(SurfScratchGet(1, static_cast<size_t>(length) * sizeof(INT), &sc));
  if (!dev) return 0;
  // The caller gives one advance fewer than characters; the advance after
  // the last character draws nothing and is left 0.
  SurfDeviceAdvances(s, advances, length - 1, dev);
  dev[length - 1] = 0;
  BOOL ok = ExtTextOutA(s->hdc, p.x, p.y, options, rp, text, length, dev);
  SurfScratchDone(&sc);
  return ok;
}

BOOL SurfExtTextOut(DrawSurface* s, int x, int y, UINT options, const RECT* clip, LPCSTR text, int length,
                    const INT* advances) {
  return ExtText(s, x, y, options, clip, text, length, advances, true);
}

BOOL SurfExtTextOutSimple(DrawSurface* s, int x, int y, UINT options, const RECT* clip, LPCSTR text, int length,
                          const INT* advances) {
  return ExtText(s, x, y, options, clip, text, length, advances, false);
}

// ---------------------------------------------------------------------------
// Blit clamping

namespace {

int Sign(long long v) { return v > 0 ? 1 : (v < 0 ? -1 : 0); }

// One pass over rectangle `a` against the range; every cut of `a` moves or
// shortens `b` by the cut times (or divided by) the ratio b / a.
bool CutPass(SurfBlitRect* a, SurfBlitRect* b, int lo, int hi, bool divide) {
  // The signs before any cut are the test for what remains. An extent that reaches zero or changes
  // sign was cut away completely, and negative extents of mirrored blits stay valid.
  const int signs[4] = {Sign(a->width), Sign(a->height), Sign(b->width), Sign(b->height)};
  // The ratio is always source extent / destination extent: the first pass
  // multiplies a destination cut by it, the second divides a source cut.
  double rx = divide ? static_cast<double>(a->width) / static_cast<double>(b->width)
                     : static_cast<double>(b->width) / static_cast<double>(a->width);
  // The ratios are taken once, before cutting, so each cut of this pass uses the same scale and
  // not one disturbed by earlier rounding. The extents used as divisors must not be zero; callers
  // check that.
  double ry = divide ? static_cast<double>(a->height) / static_cast<double>(b->height)
                     : static_cast<double>(b->height) / static_cast<double>(a->height);
  // A cut is rounded by its size, half away from zero, whatever its sign.
  auto partner = [&](long long delta, double ratio) {
    // Both forms turn a cut of a into units of b. For a destination 100 wide and a source 50 wide
    // the ratio is 0.5: a destination cut of 10 moves the source by 5, and a source cut of 5 moves
    // the destination by 5 / 0.5 = 10.
    return DrawRoundHalfAway(divide ? static_cast<double>(delta) / ratio : static_cast<double>(delta) * ratio);
  };
  auto intact = [&]() {
    return Sign(a->width) == signs[0] && Sign(a->height) == signs[1] && Sign(b->width) == signs[2] &&
           Sign(b->height) == signs[3];
  };
  long long* origin[2] = {&a->x, &a->y};
  long long* extent[2] = {&a->width, &a->height};
  long long* bOrigin[2] = {&b->x, &b->y};
  long long* bExtent[2] = {&b->width, &b->height};
  const double ratio[2] = {rx, ry};
  // Steps 0 to 3 hold the origin and steps 4 to 7 the far edge; within each four the order is x
  // low, y low, x high, y high. The far edge is computed from the already cut values.
  for (int step = 0; step < 8; ++step) {
    int axis = step & 1;
    bool far = step >= 4;
    bool below = (step & 2) == 0;
    long long edge = far ? *origin[axis] + *extent[axis] : *origin[axis];
    long long bound = below ? lo : hi;
    if (below ? edge >= lo : edge <= hi) continue;
    // The cut is signed. With lo -16000, an origin of -16100 and width 300 give delta 100: the
    // origin becomes -16000 and the width 200. At ratio 0.5 the partner's origin moves by 50 and
    // its width shrinks by 50, so both far edges stay put.
    long long delta = bound - edge;
    long long moved = partner(delta, ratio[axis]);
    if (far) {
      *extent[axis] += delta;
      *bExtent[axis] += moved;
    } else {
      *origin[axis] = bound;
      *extent[axis] -= delta;
      *bOrigin[axis] += moved;
      *bExtent[axis] -= moved;
    }
    // Tested after each cut, so later steps never work on a vanished rectangle. An origin of
    // -17000 with width 500 gives delta 1000 and width -500; the sign flipped, so nothing lies in
    // range.
    if (!intact()) return false;
  }
  return true;
}

}  // namespace

bool SurfClampBlit(SurfBlitRect* d, SurfBlitRect* src, int lo, int hi) {
  if (!d || !src || lo > hi) return false;
  // Zero extents have no area and would make the ratios in CutPass divide by zero.
  if (d->width == 0 || d->height == 0 || src->width == 0 || src->height == 0) return false;
  // The source pass takes its ratios from the rectangles the first pass cut;
  // a cut through the source shortens the destination by cut / ratio.
  if (!CutPass(d, src, lo, hi, false)) return false;
  // The second pass swaps the roles and works on copies. If it fails, d and src still hold the
  // cuts of the first pass, so callers must not use either after false.
  SurfBlitRect a = *src, b = *d;
  if (!CutPass(&a, &b, lo, hi, true)) return false;
  *src = a;
  *d = b;
  return true;
}

namespace {

// The destination of a blit: origin as a point, extents as lengths.
SurfBlitRect DestRect(const DrawSurface* s, int x, int y, int width, int height) {
  // The origin stays unclamped so that the clamping sees how much is cut and can move the source
  // to match. Extents are scaled as lengths, so the size does not depend on position: at a ratio
  // of 0.5, rounding the corners would make a width of 3 come out as 2 from x 0 but 1 from x 1.
  POINT p = Point(s, x, y);
  return SurfBlitRect{p.x, p.y, SurfScaleX(s, width), SurfScaleY(s, height)};
}

}  // namespace

// Shared body of the unscaled blits. src is already in the source's device units, and a null
// source context is passed on to the platform.
static BOOL BlitFrom(DrawSurface* dest, int x, int y, int width, int height, HDC source, POINT src, DWORD rop,
                     HBITMAP mask, int xMask, int yMask, bool masked) {
  if (!dest) return 0;
  SurfBlitRect d = DestRect(dest, x, y, width, height);
  // The source gets the destination's device size, so both ratios are 1 and each cut moves both
  // rectangles by the same amount.
  SurfBlitRect sr{src.x, src.y, d.width, d.height};
  // The source origin before clamping is kept to measure how far it moves. If 100 columns are cut
  // at the left, sr.x - sx0 is 100 and the mask origin moves by 100 as well.
  long long sx0 = sr.x, sy0 = sr.y;
  if (!SurfClampBlit(&d, &sr, -kBlitRange, kBlitRange)) return 0;
  if (masked) {
    return MaskBlt(dest->hdc, Narrow(d.x), Narrow(d.y), Narrow(d.width), Narrow(d.height), source, Narrow(sr.x),
                   Narrow(sr.y), mask, Narrow(xMask + (sr.x - sx0)), Narrow(yMask + (sr.y - sy0)), rop);
  }
  return BitBlt(dest->hdc, Narrow(d.x), Narrow(d.y), Narrow(d.width), Narrow(d.height), source, Narrow(sr.x),
                Narrow(sr.y), rop);
}

BOOL SurfBitBlt(DrawSurface* dest, int x, int y, int width, int height, DrawSurface* source, int xSrc, int ySrc,
                DWORD rop) {
  // Without a source surface there is no mapping to apply, so the coordinates pass unchanged
  // beside a null context.
  POINT src = source ? Point(source, xSrc, ySrc) : POINT{xSrc, ySrc};
  return BlitFrom(dest, x, y, width, height, source ? source->hdc : nullptr, src, rop, nullptr, 0, 0, false);
}

BOOL SurfBitBltDC(DrawSurface* dest, int x, int y, int width, int height, HDC source, int xSrc, int ySrc, DWORD rop) {
  // A bare context carries no surface mapping, so xSrc and ySrc are used as they are.
  return BlitFrom(dest, x, y, width, height, source, POINT{xSrc, ySrc}, rop, nullptr, 0, 0, false);
}

BOOL SurfMaskBlt(DrawSurface* dest, int x, int y, int width, int height, DrawSurface* source, int xSrc, int ySrc,
                 HBITMAP mask, int xMask, int yMask, DWORD rop) {
  POINT src = source ? Point(source, xSrc, ySrc) : POINT{xSrc, ySrc};
  return BlitFrom(dest, x, y, width, height, source ? source->hdc : nullptr, src, rop, mask, xMask, yMask, true);
}

BOOL SurfPatBlt(DrawSurface* dest, int x, int y, int width, int height, DWORD rop) {
  if (!dest) return 0;
  SurfBlitRect d = DestRect(dest, x, y, width, height);
  // CutPass divides by the extents and does not test them itself; here it is called without
  // SurfClampBlit, which otherwise does.
  if (d.width == 0 || d.height == 0) return 0;
  // The rectangle alone: the partner is a copy that is thrown away.
  SurfBlitRect unused = d;
  if (!CutPass(&d, &unused, -kBlitRange, kBlitRange, false)) return 0;
  return PatBlt(dest->hdc, Narrow(d.x), Narrow(d.y), Narrow(d.width), Narrow(d.height), rop);
}

// Takes both rectangles by value, so the cuts stay local, and source and destination may have
// different sizes. The source must already be in its final units.
static BOOL Stretch(DrawSurface* dest, SurfBlitRect d, HDC source, SurfBlitRect sr, DWORD rop, int lo, int hi) {
  if (!SurfClampBlit(&d, &sr, lo, hi)) return 0;
  return StretchBlt(dest->hdc, Narrow(d.x), Narrow(d.y), Narrow(d.width), Narrow(d.height), source, Narrow(sr.x),
                    Narrow(sr.y), Narrow(sr.width), Narrow(sr.height), rop);
}

BOOL SurfStretchBltEx(DrawSurface* dest, int x, int y, int width, int height, DrawSurface* source, int xSrc, int ySrc,
                      int srcWidth, int srcHeight, DWORD rop, int minimum, int maximum) {
  if (!dest) return 0;
  SurfBlitRect d = DestRect(dest, x, y, width, height);
  SurfBlitRect sr;
  if (source) {
    POINT p = Point(source, xSrc, ySrc);
    // The source extents use the source's own mapping, which may differ from the destination's;
    // the ratio for the cuts comes from the two results.
    sr = SurfBlitRect{p.x, p.y, SurfScaleX(source, srcWidth), SurfScaleY(source, srcHeight)};
  } else {
    sr = SurfBlitRect{xSrc, ySrc, srcWidth, srcHeight};
  }
  return Stretch(dest, d, source ? source->hdc : nullptr, sr, rop, minimum, maximum);
}

BOOL SurfStretchBltLogical(DrawSurface* dest, int x, int y, int width, int height, DrawSurface* source, int xSrc,
                           int ySrc, int srcWidth, int srcHeight, DWORD rop) {
  return SurfStretchBltEx(dest, x, y, width, height, source, xSrc, ySrc, srcWidth, srcHeight, rop, -kBlitRange,
                          kBlitRange);
}

BOOL SurfStretchBltDC(DrawSurface* dest, int x, int y, int width, int height, HDC source, int xSrc, int ySrc,
                      int srcWidth, int srcHeight, DWORD rop) {
  if (!dest) return 0;
  return Stretch(dest, DestRect(dest, x, y, width, height), source, SurfBlitRect{xSrc, ySrc, srcWidth, srcHeight}, rop,
                 -kBlitRange, kBlitRange);
}

// A bottom-up DIB counts its source y from the bottom row; the clamping
// works top-down, so such a rectangle is turned over for it and back after.
static long long DibRows(const BITMAPINFO* info) {
  // Row order is given by the sign of biHeight, so the row count is its magnitude. Widening first
  // lets even the lowest 32-bit value be negated.
  long long h = info->bmiHeader.biHeight;
  return h < 0 ? -h : h;
}

int SurfStretchDIBits(DrawSurface* dest, int x, int y, int width, int height, int xSrc, int ySrc, int srcWidth,
                      int srcHeight, const void* bits, const BITMAPINFO* info, UINT usage, DWORD rop) {
  if (!dest || !info) return 0;
  SurfBlitRect d = DestRect(dest, x, y, width, height);
  bool flip = info->bmiHeader.biHeight > 0 && srcHeight > 0;
  long long rows = DibRows(info);
  // With 100 rows, ySrc 10 and srcHeight 20, the rectangle starts 100 - 10 - 20 = 70 rows from the
  // top.
  SurfBlitRect sr{xSrc, flip ? rows - ySrc - srcHeight : ySrc, srcWidth, srcHeight};
  if (!SurfClampBlit(&d, &sr, -kBlitRange, kBlitRange)) return 0;
  // Undoes the turn with the cut height. If 5 rows were cut at the top, 70 and 20 became 75 and
  // 15, and 100 - 75 - 15 gives 10 again: the bottom edge has not moved.
  if (flip) sr.y = rows - sr.y - sr.height;
  return StretchDIBits(dest->hdc, Narrow(d.x), Narrow(d.y), Narrow(d.width), Narrow(d.height), Narrow(sr.x),
                       Narrow(sr.y), Narrow(sr.width), Narrow(sr.height), bits, info, usage, rop);
}

int SurfSetDIBitsToDevice(DrawSurface* dest, int x, int y, int width, int height, int xSrc, int ySrc, UINT startScan,
                          UINT lines, const void* bits, const BITMAPINFO* info, UINT usage) {
  if (!dest || !info) return 0;
  SurfBlitRect d = DestRect(dest, x, y, width, height);
  // The platform copies 1:1 and takes positive extents.
  if (d.width < 0) {
    d.x += d.width;
    d.width = -d.width;
  }
  if (d.height < 0) {
    d.y += d.height;
    d.height = -d.height;
  }
  bool bottomUp = info->bmiHeader.biHeight > 0;
  // The end of the supplied scan lines, held to the rows of the DIB. Widening before the addition
  // keeps the unsigned sum from wrapping.
  long long band = static_cast<long long>(startScan) + lines;
  if (band > DibRows(info)) band = DibRows(info);
  SurfBlitRect sr{xSrc, bottomUp ? band - ySrc - d.height : ySrc, d.width, d.height};
  if (!SurfClampBlit(&d, &sr, -kBlitRange, kBlitRange)) return 0;
  // The same band is used to turn back, so without a cut ySrc returns unchanged. With band 40,
  // ySrc 0 and height 30 the clamped form starts at 10; cutting 5 rows at the top gives 15 and 25,
  // and 40 - 15 - 25 is 0.
  long long sy = bottomUp ? band - sr.y - sr.height : sr.y;
  // The casts to unsigned hold because both extents were made positive above and SurfClampBlit
  // fails if a sign changes.
  return SetDIBitsToDevice(dest->hdc, Narrow(d.x), Narrow(d.y), static_cast<DWORD>(d.width),
                           static_cast<DWORD>(d.height), Narrow(sr.x), Narrow(sy), startScan, lines, bits, info, usage);
}

BOOL SurfPlgBlt(DrawSurface* dest, const POINT* points, DrawSurface* source, int xSrc, int ySrc, int width, int height,
                HBITMAP mask, int xMask, int yMask) {
  if (!dest || !points) return 0;
  const SurfPlatformHooks& hooks = SurfGetPlatformHooks();
  if (!hooks.plgBlt) return 0;
  POINT p[3];
  // Three corners define the parallelogram. They are clamped one by one, and the source is not cut
  // to match as in the other blits.
  SurfLPtoDPClamped(dest, points, p, 3);
  POINT src{xSrc, ySrc};
  int w = width, h = height;
  if (source) {
    SurfLPtoDPClamped(source, &src, &src, 1);
    // The source size is scaled only when there is a source surface. The mask origin is passed as
    // given in both cases.
    w = SurfScaleX(source, width);
    h = SurfScaleY(source, height);
  }
  return hooks.plgBlt(dest->hdc, p, source ? source->hdc : nullptr, src.x, src.y, w, h, mask, xMask, yMask);
}

// ---------------------------------------------------------------------------
// Pixels

COLORREF SurfSetPixel(DrawSurface* s, int x, int y, COLORREF color) {
  // CLR_INVALID is also the platform's failure value for pixel calls, so callers need only one
  // test.
  if (!s) return CLR_INVALID;
  POINT p = ClampedPoint(s, x, y);
  return SetPixel(s->hdc, p.x, p.y, color);
}

COLORREF SurfGetPixel(DrawSurface* s, int x, int y) {
  if (!s) return CLR_INVALID;
  POINT p = ClampedPoint(s, x, y);
  return GetPixel(s->hdc, p.x, p.y);
}
