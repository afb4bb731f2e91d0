// Filled shapes, arcs, Beziers and single pixels.
#include <algorithm>
#include <cmath>

#include "platform/gdi/path.h"
#include "platform/gdi/stroke.h"
#include "platform/gdi/wmfwrite.h"

using namespace gdi;

namespace {

// Paints a shape: the brush over `fill` less what the pen covers, then the
// pen over `pen` (when the pen's pixels are known as spans) or along
// `outline` (cosmetic pens, so that dashes follow the outline).
void PaintShape(DC* dc, std::vector<Span> fill, const std::vector<Span>* pen, const std::vector<Figure>* outline) {
  // Each of the three sources of pen pixels ends here: spans handed in by ellipses and round
  // rectangles, an outline walked one pixel wide, or an outline widened to w. When both `pen` and
  // `outline` are null the brush is cut by nothing, which suits the callers that pass both as null
  // because the width is 0.
  int w = PenDeviceWidth(dc);
  Paint brush = FillPaint(dc);
  if (w == 0) {
    FillSpans(dc, std::move(fill), brush);
    return;
  }
  std::vector<Span> penSpans;
  if (pen)
    penSpans = *pen;
  else if (outline)
    penSpans = w == 1 ? CosmeticSpans(*outline, LineBox(dc))
                      : WidePenSpans(*outline, w, PenOf(dc->st.pen)->style, dc->st.miterLimit, RowsFor(dc, w + 2));
  // The pen's pixels are cut out of the brush area first, so the brush does not touch them. With a
  // raster operation that mixes with the destination, a brush laid beneath would change what the
  // pen leaves there.
  if (!brush.none) FillSpans(dc, SubtractSpans(fill, penSpans), brush);
  // For a cosmetic pen this walks the same lines in the same box as CosmeticSpans did above, so
  // the pixels cut out of the brush are the ones the pen visits.
  if (w == 1 && outline) {
    StrokeFigures(dc, *outline);
    return;
  }
  Pen* p = PenOf(dc->st.pen);
  if (w == 1 && p->Dash() != PS_SOLID && p->Dash() != PS_INSIDEFRAME) {
    // A dashed cosmetic outline known only as pixels: walk it by angle.
    RECT box = Region::FromSpans(penSpans).Box();
    // Box edges are exclusive on the right and bottom, hence the - 1: pixels 10 to 20 give a box
    // of 10 to 21 and a centre of 15.
    double cx = (box.left + box.right - 1) / 2.0, cy = (box.top + box.bottom - 1) / 2.0;
    std::vector<POINT> pixels;
    for (const Span& s : penSpans)
      for (int x = s.x0; x < s.x1; ++x) pixels.push_back(POINT{x, s.y});
    // The spans come row by row, but a dash pattern needs neighbours along the curve, so the
    // pixels are ordered by angle. The y difference is negated because device y grows downwards;
    // the walk starts at the left and goes by the bottom, the right and the top.
    std::sort(pixels.begin(), pixels.end(), [cx, cy](const POINT& a, const POINT& b) {
      return std::atan2(-(a.y - cy), a.x - cx) < std::atan2(-(b.y - cy), b.x - cx);
    });
    PlotDashed(dc, pixels);
    return;
  }
  // What arrives here is solid, or wider than one pixel: the pen's area is painted as a whole with
  // no dash walk.
  FillSpans(dc, std::move(penSpans), PenPaint(dc));
}

// Tells the shapes with a box whether a wide pen must stay within it instead of being centred on
// its edge. No pen counts as no.
bool InsideFrame(DC* dc) {
  Pen* p = PenOf(dc->st.pen);
  return p && p->Dash() == PS_INSIDEFRAME;
}

// Starts at the top right corner and runs counterclockwise on screen. For clockwise the reversal
// leaves out the first element, so both directions start at the same corner. Corners are pixels,
// not edges: a box from 0 to 10 has its right corners at x = 9.
std::vector<PointF> RectCorners(const RECT& d, int arcDirection) {
  double l = d.left, t = d.top, r = d.right - 1, b = d.bottom - 1;
  std::vector<PointF> pts{{r, t}, {l, t}, {l, b}, {r, b}};
  if (arcDirection == AD_CLOCKWISE) std::reverse(pts.begin() + 1, pts.end());
  return pts;
}

// The figures of an ellipse-based shape (closed for pies and chords).
struct ArcGeometry {
  // Centre and radii in device pixels, the centre measured between pixel positions and not pixel
  // edges. The angles below are in radians, growing counterclockwise on screen, and a negative
  // sweep runs clockwise.
  double cx, cy, a, b;
  double start, sweep;
};

ArcGeometry MakeArc(DC* dc, const RECT& d, double xs, double ys, double xe, double ye) {
  ArcGeometry g;
  g.cx = (d.left + d.right - 1) / 2.0;
  g.cy = (d.top + d.bottom - 1) / 2.0;
  // The lower bound keeps a box one pixel wide or high from giving a zero radius, which the angles
  // below divide by.
  g.a = std::max(0.5, (d.right - 1 - d.left) / 2.0);
  g.b = std::max(0.5, (d.bottom - 1 - d.top) / 2.0);
  // Dividing by the radii turns a ray into the ellipse's own parameter, so that the arc starts
  // where the ray cuts the curve. With radii 10 and 5 and a point 10 right and 10 up, the angle is
  // atan2(2, 1), and the curve there is 4.47 right and 4.47 up, on the same ray.
  g.start = std::atan2(-(ys - g.cy) / g.b, (xs - g.cx) / g.a);
  double end = std::atan2(-(ye - g.cy) / g.b, (xe - g.cx) / g.a);
  bool ccw = dc->st.arcDirection == AD_COUNTERCLOCKWISE;
  // A mapping that mirrors one axis turns the direction around on the device.
  if ((ScaleX(dc) < 0) != (ScaleY(dc) < 0)) ccw = !ccw;
  // The difference of two atan2 results may have either sign, so whole turns are added until it
  // matches the direction. From 90 degrees to 0 it is -90, kept for clockwise and made 270 for
  // counterclockwise. Equal rays, within 1e-12, give a full turn, not an empty arc.
  double sweep = end - g.start;
  if (ccw) {
    while (sweep <= 1e-12) sweep += 2 * M_PI;
  } else {
    while (sweep >= -1e-12) sweep -= 2 * M_PI;
  }
  g.sweep = sweep;
  return g;
}

std::vector<PointF> ArcPoints(const ArcGeometry& g) {
  // One chord for about each 1.5 pixels of the larger radius: a full circle of radius 15 needs
  // 62.8, so 63 chords and 64 points. Both ends are included, so a full turn ends on its first
  // point again.
  int n = static_cast<int>(std::ceil(std::fabs(g.sweep) * std::max(g.a, g.b) / 1.5));
  // At least two chords even for a tiny arc, and at most 4096, beyond which the chords grow longer
  // than 1.5 pixels.
  n = std::clamp(n, 2, 4096);
  std::vector<PointF> pts;
  for (int i = 0; i <= n; ++i) {
    double t = g.start + g.sweep * i / n;
    pts.push_back(PointF{g.cx + g.a * std::cos(t), g.cy - g.b * std::sin(t)});
  }
  return pts;
}

enum class ArcKind { Arc, ArcTo, Pie, Chord };

BOOL DrawArc(HDC h, ArcKind kind, int l, int t, int r, int b, int xs, int ys, int xe, int ye) {
  DC* dc = DCOf(h);
  if (!dc) return FALSE;
  // The closure keeps the logical coordinates and calls the public function again on the target,
  // whose own mapping and arc direction then apply. Once Record takes the call, nothing is drawn
  // here.
  if (Record(dc, [=](HDC target) {
        switch (kind) {
          case ArcKind::Arc: return Arc(target, l, t, r, b, xs, ys, xe, ye);
          case ArcKind::ArcTo: return ArcTo(target, l, t, r, b, xs, ys, xe, ye);
          case ArcKind::Pie: return Pie(target, l, t, r, b, xs, ys, xe, ye);
          case ArcKind::Chord: return Chord(target, l, t, r, b, xs, ys, xe, ye);
        }
        return FALSE;
      }))
    return TRUE;
  RECT d = ToDeviceRect(dc, l, t, r, b);
  double dxs, dys, dxe, dye;
  ToDeviceF(dc, xs, ys, &dxs, &dys);
  ToDeviceF(dc, xe, ye, &dxe, &dye);
  // The end points are mapped without rounding to pixels, since a rounded ray would turn
  // noticeably on a small ellipse.
  ArcGeometry g = MakeArc(dc, d, dxs, dys, dxe, dye);
  std::vector<PointF> pts = ArcPoints(g);
  PointF centre{g.cx, g.cy};
  if (Recording(dc)) {
    // ArcTo joins the current position to the start of the arc by a line; the loop further down
    // then begins at point 1 because point 0 has been reached.
    if (kind == ArcKind::ArcTo) PathLineTo(dc, pts.front());
    if (kind == ArcKind::Pie) {
      std::vector<PointF> poly{centre};
      poly.insert(poly.end(), pts.begin(), pts.end());
      PathAddPolygon(dc, poly);
    } else if (kind == ArcKind::Chord) {
      PathAddPolygon(dc, pts);
    } else {
      if (kind == ArcKind::Arc) PathMoveTo(dc, pts.front());
      for (size_t i = 1; i < pts.size(); ++i) PathLineTo(dc, pts[i]);
      // Arc leaves the current position alone, so the path is moved back to it and the next line
      // does not start from the end of the arc.
      if (kind == ArcKind::Arc) PathMoveTo(dc, DevicePos(dc));
    }
  } else {
    if (!dc->target) return FALSE;
    // The rows are widened by the pen's width and two more, so an outline centred outside the
    // visible rows can still reach into them.
    RowLimit lim = RowsFor(dc, PenDeviceWidth(dc) + 2);
    Figure f;
    if (kind == ArcKind::ArcTo) f.points.push_back(DevicePos(dc));
    if (kind == ArcKind::Pie) f.points.push_back(centre);
    f.points.insert(f.points.end(), pts.begin(), pts.end());
    // Pies and chords have an inside: the closed flag supplies the last edge, back to the centre
    // or along the chord, and the brush fills the same points. Open arcs are stroked and take no
    // brush.
    if (kind == ArcKind::Pie || kind == ArcKind::Chord) {
      f.closed = true;
      std::vector<Contour> contour{f.points};
      std::vector<Figure> outline{f};
      PaintShape(dc, PolygonSpans(contour, ALTERNATE, lim), nullptr, &outline);
    } else {
      std::vector<Figure> figs{f};
      StrokeFigures(dc, figs);
    }
  }
  // The new position is the last arc point, rounded to a pixel and mapped back, since the state
  // keeps positions in logical units.
  if (kind == ArcKind::ArcTo) dc->st.pos = ToLogical(dc, static_cast<int>(std::lround(pts.back().x)),
                                                     static_cast<int>(std::lround(pts.back().y)));
  return TRUE;
}

BOOL DrawPolyPolygon(DC* dc, const POINT* points, const INT* counts, int polygons) {
  std::vector<Contour> contours;
  contours.reserve(static_cast<size_t>(polygons));
  const POINT* p = points;
  for (int i = 0; i < polygons; ++i) {
    // All contours are converted before anything is painted or added to the path, so a count below
    // 2 fails without leaving a partial shape.
    if (counts[i] < 2) return FALSE;
    contours.push_back(DevicePoints(dc, p, counts[i]));
    p += counts[i];
  }
  if (Recording(dc)) {
    for (const Contour& c : contours) PathAddPolygon(dc, c);
    return TRUE;
  }
  if (!dc->target) return FALSE;
  const int penWidth = PenDeviceWidth(dc);
  RowLimit lim = RowsFor(dc, penWidth + 2);
  // Without a pen the brush paints the rows as they are scan converted.
  if (penWidth == 0) {
    FillPolygon(dc, contours, dc->st.polyFill, lim, FillPaint(dc));
    return TRUE;
  }
  // This has to come before the loop below, which moves the points out of `contours`.
  std::vector<Span> spans = PolygonSpans(contours, dc->st.polyFill, lim);
  std::vector<Figure> outline;
  outline.reserve(contours.size());
  for (Contour& c : contours) {
    Figure f;
    f.points = std::move(c);
    // The edge from the last point back to the first is stroked without that point being repeated.
    f.closed = true;
    outline.push_back(std::move(f));
  }
  PaintShape(dc, std::move(spans), nullptr, &outline);
  return TRUE;
}

}  // namespace

BOOL Rectangle(HDC h, int left, int top, int right, int bottom) {
  DC* dc = DCOf(h);
  if (!dc) return FALSE;
  WmfRectangle(dc, left, top, right, bottom);
  if (Record(dc, [=](HDC t) { return Rectangle(t, left, top, right, bottom); })) return TRUE;
  RECT d = ToDeviceRect(dc, left, top, right, bottom);
  if (Recording(dc)) {
    PathAddPolygon(dc, RectCorners(d, dc->st.arcDirection));
    return TRUE;
  }
  if (!dc->target) return FALSE;
  int w = PenDeviceWidth(dc);
  // An empty box succeeds and paints nothing.
  if (d.right - d.left < 1 || d.bottom - d.top < 1) return TRUE;
  // Without a pen the last column and row stay unpainted: a box from 0 to 10 fills pixels 0 to 8.
  // With a one-pixel pen the border lies on 0 and 9, so the same fill size serves both.
  if (w == 0) {
    FillDeviceRect(dc, RECT{d.left, d.top, d.right - 1, d.bottom - 1}, FillPaint(dc));
    return TRUE;
  }
  std::vector<Span> fill;
  for (int y = d.top; y < d.bottom - 1; ++y) fill.push_back(Span{y, d.left, d.right - 1});
  if (w == 1) {
    Figure f;
    f.closed = true;
    // The outline runs counterclockwise whatever the arc direction of the context, which fixes
    // where the dashes fall.
    for (const PointF& p : RectCorners(d, AD_COUNTERCLOCKWISE)) f.points.push_back(p);
    std::vector<Figure> outline{f};
    PaintShape(dc, fill, nullptr, &outline);
    return TRUE;
  }
  if (InsideFrame(dc)) {
    Region outer = Region::FromRect(d);
    Region inner = Region::FromRect(d.left + w, d.top + w, d.right - w, d.bottom - w);
    // When the two sides of the frame meet, the inner box has no area and the ring takes the whole
    // box. With w = 5 a box 10 wide leaves nothing between left + 5 and right - 5.
    if (d.right - d.left <= 2 * w || d.bottom - d.top <= 2 * w) inner = Region();
    std::vector<Span> ring, in;
    Region frame = Region::Combine(outer, inner, RGN_DIFF);
    // A band holds rows that share the same runs, and `xs` holds these as pairs of start and end.
    // Each row of each band becomes its own spans.
    for (const Band& b : frame.Bands())
      for (int y = b.top; y < b.bottom; ++y)
        for (size_t k = 0; k < b.xs.size(); k += 2) ring.push_back(Span{y, b.xs[k], b.xs[k + 1]});
    for (const RECT& r : inner.Rects())
      for (int y = r.top; y < r.bottom; ++y) in.push_back(Span{y, r.left, r.right});
    PaintShape(dc, in, &ring, nullptr);
    return TRUE;
  }
  // Other wide pens are centred on the corner pixels, so part of the stroke lies outside the box.
  Figure f;
  f.closed = true;
  f.points = RectCorners(d, AD_COUNTERCLOCKWISE);
  std::vector<Figure> outline{f};
  PaintShape(dc, fill, nullptr, &outline);
  return TRUE;
}

BOOL Ellipse(HDC h, int left, int top, int right, int bottom) {
  DC* dc = DCOf(h);
  if (!dc) return FALSE;
  WmfEllipse(dc, left, top, right, bottom);
  if (Record(dc, [=](HDC t) { return Ellipse(t, left, top, right, bottom); })) return TRUE;
  RECT d = ToDeviceRect(dc, left, top, right, bottom);
  if (Recording(dc)) {
    // A full turn from angle 0, with the sign of the arc direction, so the path's winding follows
    // the context. No rays are involved, so MakeArc is not needed.
    ArcGeometry g{(d.left + d.right - 1) / 2.0, (d.top + d.bottom - 1) / 2.0, (d.right - 1 - d.left) / 2.0,
                  (d.bottom - 1 - d.top) / 2.0, 0, dc->st.arcDirection == AD_COUNTERCLOCKWISE ? 2 * M_PI : -2 * M_PI};
    std::vector<PointF> pts = ArcPoints(g);
    // The last point of a full turn falls on the first again and would add an edge of no length.
    pts.pop_back();
    PathAddPolygon(dc, pts);
    return TRUE;
  }
  if (!dc->target) return FALSE;
  int w = PenDeviceWidth(dc);
  RowLimit lim = RowsFor(dc, w + 2);
  if (w == 0) {
    // The box is one pixel shorter on the right and bottom, as for a rectangle without a pen.
    PaintShape(dc, EllipseSpans(d.left, d.top, d.right - 1, d.bottom - 1, lim), nullptr, nullptr);
    return TRUE;
  }
  if (w == 1) {
    // The thin outline is taken from the filled shape's own border pixels, so ring and filling fit
    // without gaps or overlap.
    std::vector<Span> inside = EllipseSpans(d.left, d.top, d.right, d.bottom, lim);
    std::vector<Span> ring = OutlineSpans(inside);
    PaintShape(dc, inside, &ring, nullptr);
    return TRUE;
  }
  double half = w / 2.0;
  std::vector<Span> outer, inner;
  if (InsideFrame(dc)) {
    outer = EllipseSpans(d.left, d.top, d.right, d.bottom, lim);
    inner = EllipseSpans(d.left + w, d.top + w, d.right - w, d.bottom - w, lim);
  } else {
    // The pen is centred on the border pixels, whose centres lie 0.5 inside the box. For a box
    // from 0 to 20 and w = 3 the outer ellipse spans -1 to 21 and the inner 2 to 18, which leaves
    // three columns on each side.
    outer = EllipseSpans(d.left + 0.5 - half, d.top + 0.5 - half, d.right - 0.5 + half, d.bottom - 0.5 + half, lim);
    inner = EllipseSpans(d.left + 0.5 + half, d.top + 0.5 + half, d.right - 0.5 - half, d.bottom - 0.5 - half, lim);
  }
  std::vector<Span> ring = SubtractSpans(outer, inner);
  PaintShape(dc, inner, &ring, nullptr);
  return TRUE;
}

BOOL RoundRect(HDC h, int left, int top, int right, int bottom, int cw, int ch) {
  DC* dc = DCOf(h);
  if (!dc) return FALSE;
  WmfRoundRect(dc, left, top, right, bottom, cw, ch);
  if (Record(dc, [=](HDC t) { return RoundRect(t, left, top, right, bottom, cw, ch); })) return TRUE;
  RECT d = ToDeviceRect(dc, left, top, right, bottom);
  // The corner sizes are lengths, so a mapping that mirrors an axis must not make them negative.
  double cwd = std::fabs(cw * ScaleX(dc)), chd = std::fabs(ch * ScaleY(dc));
  if (Recording(dc)) {
    // No row limit is passed: a path keeps the whole shape, whatever part of it is visible.
    std::vector<Span> spans = RoundRectSpans(d.left, d.top, d.right - 1, d.bottom - 1, cwd, chd);
    // The path takes the outline as a polygon of its row ends.
    std::vector<PointF> left, right;
    for (const Span& s : spans) {
      left.push_back(PointF{static_cast<double>(s.x0), static_cast<double>(s.y)});
      right.push_back(PointF{static_cast<double>(s.x1), static_cast<double>(s.y)});
    }
    // Right ends in row order followed by left ends in reverse make one loop around the shape;
    // without the reversal the sides would cross.
    std::reverse(left.begin(), left.end());
    right.insert(right.end(), left.begin(), left.end());
    if (!right.empty()) PathAddPolygon(dc, right);
    return TRUE;
  }
  if (!dc->target) return FALSE;
  int w = PenDeviceWidth(dc);
  RowLimit lim = RowsFor(dc, w + 2);
  if (w == 0) {
    PaintShape(dc, RoundRectSpans(d.left, d.top, d.right - 1, d.bottom - 1, cwd, chd, lim), nullptr, nullptr);
    return TRUE;
  }
  if (w == 1) {
    std::vector<Span> inside = RoundRectSpans(d.left, d.top, d.right, d.bottom, cwd, chd, lim);
    std::vector<Span> ring = OutlineSpans(inside);
    PaintShape(dc, inside, &ring, nullptr);
    return TRUE;
  }
  double half = w / 2.0;
  std::vector<Span> outer, inner;
  if (InsideFrame(dc)) {
    outer = RoundRectSpans(d.left, d.top, d.right, d.bottom, cwd, chd, lim);
    // The corner sizes are full widths of the corner ellipses, so an inset of w on both sides
    // takes off 2w: a corner of 20 with w = 4 becomes 12. Corners smaller than that turn square.
    inner = RoundRectSpans(d.left + w, d.top + w, d.right - w, d.bottom - w, std::max(0.0, cwd - 2 * w),
                           std::max(0.0, chd - 2 * w), lim);
  } else {
    // Seen from the centre line the corner is one pixel smaller than given, then grows or shrinks
    // by w. A corner of 20 with w = 3 gives 22 outside and 16 inside, again 2w apart.
    outer = RoundRectSpans(d.left + 0.5 - half, d.top + 0.5 - half, d.right - 0.5 + half, d.bottom - 0.5 + half,
                           cwd + w - 1, chd + w - 1, lim);
    inner = RoundRectSpans(d.left + 0.5 + half, d.top + 0.5 + half, d.right - 0.5 - half, d.bottom - 0.5 - half,
                           std::max(0.0, cwd - w - 1), std::max(0.0, chd - w - 1), lim);
  }
  std::vector<Span> ring = SubtractSpans(outer, inner);
  PaintShape(dc, inner, &ring, nullptr);
  return TRUE;
}

BOOL Arc(HDC h, int l, int t, int r, int b, int xs, int ys, int xe, int ye) {
  return DrawArc(h, ArcKind::Arc, l, t, r, b, xs, ys, xe, ye);
}
BOOL ArcTo(HDC h, int l, int t, int r, int b, int xs, int ys, int xe, int ye) {
  return DrawArc(h, ArcKind::ArcTo, l, t, r, b, xs, ys, xe, ye);
}
BOOL Pie(HDC h, int l, int t, int r, int b, int xs, int ys, int xe, int ye) {
  return DrawArc(h, ArcKind::Pie, l, t, r, b, xs, ys, xe, ye);
}
BOOL Chord(HDC h, int l, int t, int r, int b, int xs, int ys, int xe, int ye) {
  return DrawArc(h, ArcKind::Chord, l, t, r, b, xs, ys, xe, ye);
}

BOOL AngleArc(HDC h, int x, int y, DWORD radius, FLOAT startAngle, FLOAT sweepAngle) {
  DC* dc = DCOf(h);
  if (!dc || radius > 0x7FFFFFFF) return FALSE;
  if (Record(dc, [=](HDC t) { return AngleArc(t, x, y, radius, startAngle, sweepAngle); })) return TRUE;
  double r = radius, a0 = startAngle * M_PI / 180, sw = sweepAngle * M_PI / 180;
  // As in ArcPoints, about 1.5 pixels for each chord, here by the horizontal scale: radius 30 at
  // scale 1 over 90 degrees gives 31.4, so 32 chords.
  int n = std::clamp(static_cast<int>(std::ceil(std::fabs(sw) * r * std::fabs(ScaleX(dc)) / 1.5)), 2, 4096);
  // The current position comes first, so a line joins it to the start of the arc.
  std::vector<PointF> pts{DevicePos(dc)};
  for (int i = 0; i <= n; ++i) {
    double t = a0 + sw * i / n, dx, dy;
    // The circle is computed in logical units and each point mapped, so scaling and mirroring
    // shape the curve without further care for direction.
    ToDeviceF(dc, x + r * std::cos(t), y - r * std::sin(t), &dx, &dy);
    pts.push_back(PointF{dx, dy});
  }
  if (Recording(dc)) {
    for (size_t i = 1; i < pts.size(); ++i) PathLineTo(dc, pts[i]);
  } else if (dc->target) {
    Figure f;
    f.points = pts;
    StrokeFigures(dc, {f});
  }
  // The end is computed from the angle in logical units, which avoids the rounding of a trip
  // through device pixels.
  double ex = x + r * std::cos(a0 + sw), ey = y - r * std::sin(a0 + sw);
  dc->st.pos = POINT{static_cast<LONG>(std::lround(ex)), static_cast<LONG>(std::lround(ey))};
  return TRUE;
}

BOOL Polygon(HDC h, const POINT* points, int count) {
  DC* dc = DCOf(h);
  if (!dc || !points || count < 2) return FALSE;
  WmfPolygon(dc, points, count);
  if (dc->meta) {
    // The closure may run after the caller's array is gone, so it owns a copy. The copy is made
    // only for contexts with `meta`, sparing the others the allocation.
    std::vector<POINT> copy(points, points + count);
    if (Record(dc, [copy](HDC t) { return Polygon(t, copy.data(), static_cast<int>(copy.size())); })) return TRUE;
  }
  INT n = count;
  return DrawPolyPolygon(dc, points, &n, 1);
}

BOOL PolyPolygon(HDC h, const POINT* points, const INT* counts, int polygons) {
  DC* dc = DCOf(h);
  if (!dc || !points || !counts || polygons <= 0) return FALSE;
  // The counts are checked before anything is written or recorded. Their sum is the number of
  // points the recorded copy needs.
  size_t total = 0;
  for (int i = 0; i < polygons; ++i) {
    if (counts[i] < 2) return FALSE;
    total += static_cast<size_t>(counts[i]);
  }
  WmfPolyPolygon(dc, points, counts, polygons);
  if (dc->meta) {
    std::vector<POINT> copy(points, points + total);
    std::vector<INT> n(counts, counts + polygons);
    if (Record(dc, [copy, n](HDC t) {
          return PolyPolygon(t, copy.data(), n.data(), static_cast<int>(n.size()));
        }))
      return TRUE;
  }
  return DrawPolyPolygon(dc, points, counts, polygons);
}

// Paints each polygon on its own, so overlapping ones do not cancel out as they can in one
// PolyPolygon with alternate filling. A polygon of fewer than two points makes the result FALSE
// but the others are still drawn; a negative count stops the call, as the next offset is then
// unknown.
BOOL GdiPolygonEach(HDC h, const POINT* points, const INT* counts, int polygons) {
  DC* dc = DCOf(h);
  if (!dc || !points || !counts || polygons < 0) return FALSE;
  // Contexts that record or write each call, paths, outlines: call by call.
  if (dc->meta || dc->type == OBJ_METADC || Recording(dc) || !dc->target || PenDeviceWidth(dc) != 0) {
    BOOL ok = TRUE;
    size_t at = 0;
    for (int i = 0; i < polygons; ++i) {
      if (counts[i] < 0) return FALSE;
      if (!Polygon(h, points + at, counts[i])) ok = FALSE;
      at += static_cast<size_t>(counts[i]);
    }
    return ok;
  }
  // Without a pen each polygon is DrawPolyPolygon's brush fill of it alone.
  const Paint brush = FillPaint(dc);
  // One brush and one painter serve all the polygons, so nothing that changes the context may come
  // between the fills.
  PolygonPainter painter(dc, brush);
  const RowLimit lim = RowsFor(dc, 2);
  // The single contour is refilled for each polygon and keeps its storage between them.
  std::vector<Contour> one(1);
  BOOL ok = TRUE;
  size_t at = 0;
  for (int i = 0; i < polygons; ++i) {
    const int n = counts[i];
    if (n < 0) return FALSE;
    if (n < 2) {
      ok = FALSE;
    } else {
      DevicePointsInto(dc, points + at, n, &one[0]);
      painter.Fill(one, dc->st.polyFill, lim);
    }
    // The offset also moves past polygons that were too short to paint.
    at += static_cast<size_t>(n);
  }
  return ok;
}

static BOOL DrawBezier(HDC h, const POINT* points, DWORD count, bool to) {
  DC* dc = DCOf(h);
  if (!dc || !points) return FALSE;
  // Each curve takes three points, and PolyBezier needs one more for its start: 7 points are two
  // curves there, 6 are two for PolyBezierTo.
  if (to ? count % 3 != 0 : (count < 1 || (count - 1) % 3 != 0)) return FALSE;
  if (count == 0) return TRUE;
  std::vector<POINT> copy(points, points + count);
  if (Record(dc, [copy, to](HDC t) {
        return to ? PolyBezierTo(t, copy.data(), static_cast<DWORD>(copy.size()))
                  : PolyBezier(t, copy.data(), static_cast<DWORD>(copy.size()));
      })) {
    // The position moves on while recording too, so later calls that start from it see the right
    // place.
    if (to) dc->st.pos = points[count - 1];
    return TRUE;
  }
  std::vector<PointF> pts = DevicePoints(dc, points, static_cast<int>(count));
  PointF start = to ? DevicePos(dc) : pts[0];
  size_t first = to ? 0 : 1;
  if (Recording(dc)) {
    if (!to) PathMoveTo(dc, start);
    for (size_t i = first; i + 2 < pts.size(); i += 3) PathBezierTo(dc, pts[i], pts[i + 1], pts[i + 2]);
    // PolyBezier does not change the current position, so the path returns to it.
    if (!to) PathMoveTo(dc, DevicePos(dc));
  } else {
    if (!dc->target) return FALSE;
    Figure f;
    f.points.push_back(start);
    // Each curve starts where the last one ended, and all of them go into one figure, so joins and
    // dashes run on across them.
    PointF cur = start;
    for (size_t i = first; i + 2 < pts.size(); i += 3) {
      FlattenBezier(cur, pts[i], pts[i + 1], pts[i + 2], &f.points);
      cur = pts[i + 2];
    }
    StrokeFigures(dc, {f});
  }
  if (to) dc->st.pos = points[count - 1];
  return TRUE;
}

BOOL PolyBezier(HDC h, const POINT* points, DWORD count) { return DrawBezier(h, points, count, false); }
BOOL PolyBezierTo(HDC h, const POINT* points, DWORD count) { return DrawBezier(h, points, count, true); }

COLORREF SetPixel(HDC h, int x, int y, COLORREF color) {
  DC* dc = DCOf(h);
  if (!dc) return CLR_INVALID;
  WmfSetPixel(dc, x, y, color);
  // No surface is consulted for a recorded pixel, so the answer is the colour asked for without
  // its top byte.
  if (Record(dc, [=](HDC t) { return SetPixel(t, x, y, color) != CLR_INVALID; })) return color & 0xFFFFFF;
  if (!dc->target) return CLR_INVALID;
  POINT p = ToDevice(dc, x, y);
  // The clip is tested in device coordinates; the origin is added afterwards to reach the
  // surface's own.
  if (!dc->Clip().Contains(p.x, p.y)) return CLR_INVALID;
  uint32_t v = DeviceValue(dc, color);
  dc->target->Put(p.x + dc->originX, p.y + dc->originY, v);
  // The value is turned back into a colour, so the caller learns what the surface holds, which may
  // differ from the colour asked for.
  return dc->target->ToColor(v);
}

BOOL SetPixelV(HDC h, int x, int y, COLORREF color) { return SetPixel(h, x, y, color) != CLR_INVALID; }

COLORREF GetPixel(HDC h, int x, int y) {
  DC* dc = DCOf(h);
  if (!dc || !dc->target) return CLR_INVALID;
  POINT p = ToDevice(dc, x, y);
  // A pixel outside the clip cannot be read, just as SetPixel does not write it.
  if (!dc->Clip().Contains(p.x, p.y)) return CLR_INVALID;
  return dc->target->ToColor(dc->target->Get(p.x + dc->originX, p.y + dc->originY));
}
