// Current position and line drawing.
#include "platform/gdi/path.h"
#include "platform/gdi/stroke.h"
#include "platform/gdi/wmfwrite.h"

using namespace gdi;

namespace {

// Recorded calls keep such a copy, since the caller's array may be gone when they are replayed.
std::vector<POINT> Copy(const POINT* p, size_t n) { return std::vector<POINT>(p, p + n); }

PointF DeviceF(DC* dc, int x, int y) {
  POINT p = ToDevice(dc, x, y);
  return PointF{static_cast<double>(p.x), static_cast<double>(p.y)};
}

}  // namespace

BOOL MoveToEx(HDC h, int x, int y, LPPOINT previous) {
  DC* dc = DCOf(h);
  if (!dc) return FALSE;
  if (previous) *previous = dc->st.pos;
  WmfMoveTo(dc, x, y);
  // The result is ignored, unlike in LineTo, because the position and an open path are updated
  // either way.
  Record(dc, [x, y](HDC t) { return MoveToEx(t, x, y, nullptr); });
  dc->st.pos = POINT{x, y};
  if (Recording(dc)) PathMoveTo(dc, DeviceF(dc, x, y));
  return TRUE;
}

BOOL LineTo(HDC h, int x, int y) {
  DC* dc = DCOf(h);
  if (!dc) return FALSE;
  WmfLineTo(dc, x, y);
  if (Record(dc, [x, y](HDC t) { return LineTo(t, x, y); })) {
    // The position moves even though nothing is drawn here, so later calls and queries on this
    // context see the right point.
    dc->st.pos = POINT{x, y};
    return TRUE;
  }
  if (Recording(dc)) {
    PathLineTo(dc, DeviceF(dc, x, y));
  } else {
    // Failing here leaves the current position as it was.
    if (!dc->target) return FALSE;
    Figure f;
    f.points = {DeviceF(dc, dc->st.pos.x, dc->st.pos.y), DeviceF(dc, x, y)};
    StrokeFigures(dc, {f});
  }
  dc->st.pos = POINT{x, y};
  return TRUE;
}

BOOL Polyline(HDC h, const POINT* points, int count) {
  DC* dc = DCOf(h);
  if (!dc || !points || count < 0) return FALSE;
  // No points is an empty success, but a single point is refused.
  if (count < 2) return count == 0 ? TRUE : FALSE;
  std::vector<POINT> copy = Copy(points, count);
  WmfPolyline(dc, points, count);
  if (Record(dc, [copy](HDC t) { return Polyline(t, copy.data(), static_cast<int>(copy.size())); })) return TRUE;
  if (Recording(dc)) {
    PathMoveTo(dc, DeviceF(dc, points[0].x, points[0].y));
    for (int i = 1; i < count; ++i) PathLineTo(dc, DeviceF(dc, points[i].x, points[i].y));
    // Polyline neither starts from nor changes the current position. The path is therefore moved
    // back to it, or a following LineTo would continue from the polyline's last point.
    POINT p = dc->st.pos;
    PathMoveTo(dc, DeviceF(dc, p.x, p.y));
    return TRUE;
  }
  if (!dc->target) return FALSE;
  Figure f;
  f.points = DevicePoints(dc, points, count);
  StrokeFigures(dc, {f});
  return TRUE;
}

BOOL PolylineTo(HDC h, const POINT* points, DWORD count) {
  DC* dc = DCOf(h);
  if (!dc || (!points && count)) return FALSE;
  if (!count) return TRUE;
  std::vector<POINT> copy = Copy(points, count);
  if (Record(dc, [copy](HDC t) { return PolylineTo(t, copy.data(), static_cast<DWORD>(copy.size())); })) {
    dc->st.pos = points[count - 1];
    return TRUE;
  }
  if (Recording(dc)) {
    // No move comes first, as the line continues from where the path stands.
    for (DWORD i = 0; i < count; ++i) PathLineTo(dc, DeviceF(dc, points[i].x, points[i].y));
  } else {
    if (!dc->target) return FALSE;
    Figure f;
    // The current position is the first vertex, so even one point gives a line.
    f.points.push_back(DeviceF(dc, dc->st.pos.x, dc->st.pos.y));
    std::vector<PointF> rest = DevicePoints(dc, points, static_cast<int>(count));
    f.points.insert(f.points.end(), rest.begin(), rest.end());
    StrokeFigures(dc, {f});
  }
  dc->st.pos = points[count - 1];
  return TRUE;
}

BOOL PolyPolyline(HDC h, const POINT* points, const DWORD* counts, DWORD polylines) {
  DC* dc = DCOf(h);
  if (!dc || !points || !counts) return FALSE;
  const POINT* p = points;
  for (DWORD i = 0; i < polylines; ++i) {
    if (counts[i] < 2) return FALSE;
    // Going through Polyline handles metafiles, paths and drawing for each piece and leaves the
    // current position alone. The counts are checked as the loop reaches them, so earlier pieces
    // are already drawn when a later count is refused.
    if (!Polyline(h, p, static_cast<int>(counts[i]))) return FALSE;
    p += counts[i];
  }
  return TRUE;
}
