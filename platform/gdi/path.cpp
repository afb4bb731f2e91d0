// Path recording and the calls that stroke, fill or convert the path.
#include "platform/gdi/path.h"

#include <algorithm>
#include <cmath>

using namespace gdi;

namespace gdi {

// Records drawing calls as points with type bytes in the PathState of a context, then strokes,
// fills, reshapes or converts the result. BeginPath starts an empty path and EndPath marks it
// finished; the calls that use a path accept it only in that state. FlattenFigures turns it into
// polylines, from which outlines and fill spans are made. Stroking, filling and making a region
// use the path up, FlattenPath and WidenPath replace it with another finished path, and GetPath
// only reads it.
void DestroyPath(PathState* path) { delete path; }

bool Recording(DC* dc) { return dc->path && dc->path->recording; }

// Rounds to whole device pixels with halves going up, so 2.5 becomes 3 and -2.5 becomes -2.
PointF DevicePos(DC* dc) {
  double x, y;
  ToDeviceF(dc, dc->st.pos.x, dc->st.pos.y, &x, &y);
  return PointF{std::floor(x + 0.5), std::floor(y + 0.5)};
}

// The move is only noted, not stored as a point. Several moves in a row leave just the last one,
// and a move that no line follows adds nothing to the path.
void PathMoveTo(DC* dc, PointF p) {
  dc->path->pendingMove = true;
  dc->path->moveTo = p;
}

// Begins a figure when the next line needs one: after a move, at the start,
// or after a closed figure (then at the current position).
static void StartFigure(DC* dc) {
  PathState* path = dc->path;
  if (path->pendingMove || path->types.empty() || (path->types.back() & PT_CLOSEFIGURE)) {
    path->points.push_back(path->pendingMove ? path->moveTo : DevicePos(dc));
    path->types.push_back(PT_MOVETO);
    path->pendingMove = false;
  }
}

void PathLineTo(DC* dc, PointF p) {
  StartFigure(dc);
  dc->path->points.push_back(p);
  dc->path->types.push_back(PT_LINETO);
}

// Pieces are stored as three points in a row, which FlattenFigures relies on when it reads them.
void PathBezierTo(DC* dc, PointF c1, PointF c2, PointF end) {
  StartFigure(dc);
  for (PointF q : {c1, c2, end}) {
    dc->path->points.push_back(q);
    dc->path->types.push_back(PT_BEZIERTO);
  }
}

void PathCloseFigure(DC* dc) {
  PathState* path = dc->path;
  // A waiting move, an empty path or a lone starting point has no line to close, so nothing
  // happens then.
  if (!path->pendingMove && !path->types.empty() && path->types.back() != PT_MOVETO)
    path->types.back() |= PT_CLOSEFIGURE;
}

void PathAddPolygon(DC* dc, const std::vector<PointF>& points) {
  // A single point makes no line and is ignored.
  if (points.size() < 2) return;
  PathState* path = dc->path;
  path->points.push_back(points[0]);
  path->types.push_back(PT_MOVETO);
  for (size_t i = 1; i < points.size(); ++i) {
    path->points.push_back(points[i]);
    path->types.push_back(PT_LINETO);
  }
  path->types.back() |= PT_CLOSEFIGURE;
  // A waiting move is dropped. As the polygon ends with the close flag, the next line starts a new
  // figure at the current position.
  path->pendingMove = false;
}

void FlattenBezier(PointF p0, PointF p1, PointF p2, PointF p3, std::vector<PointF>* out) {
  double len = std::hypot(p1.x - p0.x, p1.y - p0.y) + std::hypot(p2.x - p1.x, p2.y - p1.y) +
               std::hypot(p3.x - p2.x, p3.y - p2.y);
  // The number of steps grows with the square root of the control polygon's length: 100 pixels
  // give 10 * 1.5 = 15 steps. The lower bound keeps the division by n valid when all points
  // coincide; the upper one limits the work for huge curves.
  int n = std::clamp(static_cast<int>(std::ceil(std::sqrt(len) * 1.5)), 1, 512);
  // At i == n, u is 0 and t is 1, so the last point is exactly p3 and the next segment joins
  // without a gap.
  for (int i = 1; i <= n; ++i) {
    double t = static_cast<double>(i) / n, u = 1 - t;
    double a = u * u * u, b = 3 * u * u * t, c = 3 * u * t * t, d = t * t * t;
    out->push_back(PointF{a * p0.x + b * p1.x + c * p2.x + d * p3.x, a * p0.y + b * p1.y + c * p2.y + d * p3.y});
  }
}

std::vector<Figure> FlattenFigures(const PathState& path, bool closeAll) {
  std::vector<Figure> figures;
  Figure cur;
  // Stores the current figure if it has at least two points and starts an empty one. Figures of
  // one point are dropped, so a bare move draws nothing.
  auto finish = [&]() {
    if (cur.points.size() > 1) {
      if (closeAll) cur.closed = true;
      figures.push_back(cur);
    }
    cur = Figure();
  };
  size_t n = path.points.size();
  for (size_t i = 0; i < n; ++i) {
    BYTE type = path.types[i] & ~PT_CLOSEFIGURE;
    if (type == PT_MOVETO) {
      finish();
      cur.points.push_back(path.points[i]);
    } else if (type == PT_LINETO) {
      // A line without a starting point begins at its own end and so has no length.
      if (cur.points.empty()) cur.points.push_back(path.points[i]);
      cur.points.push_back(path.points[i]);
    } else if (type == PT_BEZIERTO && i + 2 < n) {
      PointF start = cur.points.empty() ? path.points[i] : cur.points.back();
      if (cur.points.empty()) cur.points.push_back(start);
      FlattenBezier(start, path.points[i], path.points[i + 1], path.points[i + 2], &cur.points);
      // Moves on to the end point of the piece, so that the test below reads the close flag there
      // and not on a control point.
      i += 2;
    }
    if (path.types[i] & PT_CLOSEFIGURE) {
      cur.closed = true;
      finish();
    }
  }
  finish();
  return figures;
}

}  // namespace gdi

namespace {

// The finished path of a context, or null (the call then fails).
PathState* Finished(DC* dc) {
  // The null test on dc lets callers pass the result of DCOf unchecked.
  if (!dc || !dc->path || dc->path->recording || !dc->path->closedPath) return nullptr;
  return dc->path;
}

void Discard(DC* dc) {
  DestroyPath(dc->path);
  // The pointer is cleared so that a later call finds no path and does not delete this one again.
  dc->path = nullptr;
}

std::vector<Span> FillAreaSpans(DC* dc, const PathState& path, bool limited = true) {
  std::vector<Contour> contours;
  for (const Figure& f : FlattenFigures(path, true)) {
    // Filled paths take pixel centres as given points, like polygons.
    contours.push_back(f.points);
  }
  // Drawing needs only the rows RowsFor gives for the target. Regions pass `limited` as false,
  // because their shape must not depend on what is visible now.
  return PolygonSpans(contours, dc->st.polyFill, limited && dc->target ? RowsFor(dc, 2) : RowLimit());
}

}  // namespace

BOOL BeginPath(HDC h) {
  DC* dc = DCOf(h);
  if (!dc) return FALSE;
  // When Record returns true the call ends here and this context's own path stays untouched. The
  // other recorded path calls follow the same pattern.
  if (Record(dc, [](HDC t) { return BeginPath(t); })) return TRUE;
  // Starting again throws away an earlier path, finished or not.
  DestroyPath(dc->path);
  dc->path = new PathState;
  dc->path->recording = true;
  return TRUE;
}

BOOL EndPath(HDC h) {
  DC* dc = DCOf(h);
  if (!dc) return FALSE;
  if (Record(dc, [](HDC t) { return EndPath(t); })) return TRUE;
  if (!Recording(dc)) return FALSE;
  PathState* p = dc->path;
  p->recording = false;
  p->closedPath = true;
  return TRUE;
}

BOOL AbortPath(HDC h) {
  DC* dc = DCOf(h);
  if (!dc) return FALSE;
  if (Record(dc, [](HDC t) { return AbortPath(t); })) return TRUE;
  // Succeeds even when there is no path.
  Discard(dc);
  return TRUE;
}

BOOL CloseFigure(HDC h) {
  DC* dc = DCOf(h);
  if (!dc) return FALSE;
  if (Record(dc, [](HDC t) { return CloseFigure(t); })) return TRUE;
  if (!Recording(dc)) return FALSE;
  PathCloseFigure(dc);
  return TRUE;
}

BOOL StrokePath(HDC h) {
  DC* dc = DCOf(h);
  if (!dc) return FALSE;
  if (Record(dc, [](HDC t) { return StrokePath(t); })) return TRUE;
  PathState* p = Finished(dc);
  if (!p) return FALSE;
  // Without a target nothing is drawn, but the path is still used up.
  if (dc->target) StrokeFigures(dc, FlattenFigures(*p, false));
  Discard(dc);
  return TRUE;
}

BOOL FillPath(HDC h) {
  DC* dc = DCOf(h);
  if (!dc) return FALSE;
  if (Record(dc, [](HDC t) { return FillPath(t); })) return TRUE;
  PathState* p = Finished(dc);
  if (!p) return FALSE;
  if (dc->target) FillSpans(dc, FillAreaSpans(dc, *p), FillPaint(dc));
  Discard(dc);
  return TRUE;
}

BOOL StrokeAndFillPath(HDC h) {
  DC* dc = DCOf(h);
  if (!dc) return FALSE;
  if (Record(dc, [](HDC t) { return StrokeAndFillPath(t); })) return TRUE;
  PathState* p = Finished(dc);
  if (!p) return FALSE;
  if (dc->target) {
    std::vector<Figure> figures = FlattenFigures(*p, true);
    int w = PenDeviceWidth(dc);
    std::vector<Span> fill = FillAreaSpans(dc, *p);
    // The fill leaves out the pixels of the pen, so that none is painted twice; with a raster
    // operation that mixes with the destination, a second pass would show.
    if (w > 1) {
      std::vector<Span> pen = WidePenSpans(figures, w, PenOf(dc->st.pen)->style, dc->st.miterLimit, RowsFor(dc, w + 2));
      // The pen spans must be subtracted before the next line moves them away.
      FillSpans(dc, SubtractSpans(fill, pen), FillPaint(dc));
      FillSpans(dc, std::move(pen), PenPaint(dc));
    } else {
      if (w == 1) fill = SubtractSpans(fill, CosmeticSpans(figures, LineBox(dc)));
      FillSpans(dc, std::move(fill), FillPaint(dc));
      StrokeFigures(dc, figures);
    }
  }
  Discard(dc);
  return TRUE;
}

BOOL FlattenPath(HDC h) {
  DC* dc = DCOf(h);
  PathState* p = Finished(dc);
  if (!p) return FALSE;
  // The result is built apart, because the old path is still being read. It is marked finished, so
  // it can be used without another EndPath.
  PathState flat;
  flat.closedPath = true;
  for (const Figure& f : FlattenFigures(*p, false)) {
    for (size_t i = 0; i < f.points.size(); ++i) {
      flat.points.push_back(f.points[i]);
      flat.types.push_back(i == 0 ? PT_MOVETO : PT_LINETO);
    }
    if (f.closed && f.points.size() > 1) flat.types.back() |= PT_CLOSEFIGURE;
  }
  *p = flat;
  return TRUE;
}

BOOL WidenPath(HDC h) {
  DC* dc = DCOf(h);
  PathState* p = Finished(dc);
  if (!p) return FALSE;
  int w = PenDeviceWidth(dc);
  Pen* pen = PenOf(dc->st.pen);
  // The path stays in place on failure, so the caller can select another pen and try again.
  if (!pen || w == 0) return FALSE;
  // The widened outline is the boundary of the pen's area, kept as one
  // closed figure per run of covered pixels.
  Region area = Region::FromSpans(WidePenSpans(FlattenFigures(*p, false), w, pen->style, dc->st.miterLimit));
  PathState out;
  out.closedPath = true;
  for (const RECT& r : area.Rects()) {
    const double x0 = r.left, y0 = r.top, x1 = r.right, y1 = r.bottom;
    for (PointF q : {PointF{x0, y0}, PointF{x1, y0}, PointF{x1, y1}, PointF{x0, y1}}) {
      out.points.push_back(q);
      // Every fourth point starts a rectangle: sizes 1, 5 and 9 after the push give a move, the
      // others a line.
      out.types.push_back(out.points.size() % 4 == 1 ? PT_MOVETO : PT_LINETO);
    }
    out.types.back() |= PT_CLOSEFIGURE;
  }
  *p = out;
  return TRUE;
}

HRGN PathToRegion(HDC h) {
  DC* dc = DCOf(h);
  PathState* p = Finished(dc);
  if (!p) return nullptr;
  HRGN r = NewRegionHandle(Region::FromSpans(FillAreaSpans(dc, *p, false)));
  Discard(dc);
  return r;
}

int SelectClipPath(HDC h, int mode) {
  DC* dc = DCOf(h);
  PathState* p = Finished(dc);
  if (!p) return FALSE;
  HRGN r = NewRegionHandle(Region::FromSpans(FillAreaSpans(dc, *p, false)));
  // The path is used up even if setting the clip region fails.
  Discard(dc);
  int result = ExtSelectClipRgn(h, r, mode);
  // The region was only a temporary for this call and is deleted whatever the result.
  DeleteObject(r);
  return result != ERROR;
}

int GetPath(HDC h, LPPOINT points, LPBYTE types, int count) {
  DC* dc = DCOf(h);
  PathState* p = Finished(dc);
  if (!p) return -1;
  int n = static_cast<int>(p->points.size());
  // A count of zero asks for the number of points and needs no buffers. A buffer that is too small
  // gets nothing, not a part.
  if (count == 0) return n;
  if (count < n || !points || !types) return -1;
  for (int i = 0; i < n; ++i) {
    // Points are stored in device coordinates and go back through the transform in force now,
    // which may differ from the one used while recording.
    POINT q = ToLogical(dc, static_cast<int>(std::lround(p->points[i].x)), static_cast<int>(std::lround(p->points[i].y)));
    points[i] = q;
    types[i] = p->types[i];
  }
  return n;
}

BOOL PolyDraw(HDC h, const POINT* points, const BYTE* types, int count) {
  DC* dc = DCOf(h);
  if (!dc || count < 0 || (count && (!points || !types))) return FALSE;
  // All types are checked before anything is drawn, so a bad array has no partial effect. Bezier
  // points must come in complete groups of three.
  for (int i = 0; i < count; ++i) {
    BYTE t = types[i] & ~PT_CLOSEFIGURE;
    if (t == PT_BEZIERTO && (i + 2 >= count || (types[i + 1] & ~PT_CLOSEFIGURE) != PT_BEZIERTO ||
                             (types[i + 2] & ~PT_CLOSEFIGURE) != PT_BEZIERTO))
      return FALSE;
    if (t != PT_MOVETO && t != PT_LINETO && t != PT_BEZIERTO) return FALSE;
    if (t == PT_BEZIERTO) i += 2;
  }
  for (int i = 0; i < count; ++i) {
    BYTE t = types[i] & ~PT_CLOSEFIGURE;
    POINT start = dc->st.pos;
    if (t == PT_MOVETO) {
      MoveToEx(h, points[i].x, points[i].y, nullptr);
    } else if (t == PT_LINETO) {
      LineTo(h, points[i].x, points[i].y);
    } else {
      PolyBezierTo(h, points + i, 3);
      // Steps to the end point of the piece, whose type byte is the one tested for the close flag.
      i += 2;
    }
    if (types[i] & PT_CLOSEFIGURE) {
      if (Recording(dc))
        CloseFigure(h);
      else
        LineTo(h, start.x, start.y);
    }
  }
  return TRUE;
}
