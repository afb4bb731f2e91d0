// Cosmetic and geometric pens.
#include "platform/gdi/stroke.h"

#include <algorithm>
#include <cmath>

namespace gdi {
namespace {

// Walks the on and off runs of a dash pattern pixel by pixel.
struct Dasher {
  // Even entries are on and odd ones off, so the number of entries must be even for the pattern to
  // repeat properly. No entries at all means a solid line.
  std::vector<int> runs;  // on, off, on, off ...
  size_t index = 0;
  // Pixels left in the current run. Whoever fills `runs` must set this to runs[0], or the first
  // run ends after one pixel.
  int left = 0;
  bool On() const { return runs.empty() || (index & 1) == 0; }
  void Step() {
    if (runs.empty()) return;
    if (--left <= 0) {
      index = (index + 1) % runs.size();
      left = runs[index];
    }
  }
  void Skip(long long n) {
    if (runs.empty() || n <= 0) return;
    long long period = 0;
    for (int r : runs) period += r;
    // A whole period brings the pattern back to the same place, so only the remainder is walked:
    // with {18, 6} a skip of 1000 takes 16 steps. The period must be above 0, which holds because
    // CosmeticRuns gives no run below 1.
    n %= period;
    while (n-- > 0) Step();
  }
};

std::vector<int> CosmeticRuns(const Pen* pen) {
  switch (pen->Dash()) {
    case PS_DASH: return {18, 6};
    case PS_DOT: return {3, 3};
    case PS_DASHDOT: return {9, 6, 3, 6};
    case PS_DASHDOTDOT: return {9, 3, 3, 3, 3, 3};
    case PS_ALTERNATE: return {1, 1};
    case PS_USERSTYLE: {
      std::vector<int> runs;
      for (DWORD v : pen->userStyle) runs.push_back(std::max<int>(1, static_cast<int>(v)));
      // An odd pattern is doubled so that on and off keep alternating across its end: {5, 2, 3}
      // becomes on 5, off 2, on 3, off 5, on 2, off 3.
      if (runs.size() & 1) {
        std::vector<int> twice = runs;
        twice.insert(twice.end(), runs.begin(), runs.end());
        runs = twice;
      }
      return runs;
    }
  }
  // Solid and inside-frame pens end here, and Dasher takes the empty list as always on.
  return {};
}

// Pixels from (x0, y0) towards (x1, y1), the last one left out.  Only the
// steps whose major coordinate lies in `box` are visited; `skip` hears of the
// others, so that dash patterns stay in step.
template <class F, class G>
void WalkLine(long long x0, long long y0, long long x1, long long y1, const RECT& box, F&& visit, G&& skip) {
  long long dx = x1 - x0, dy = y1 - y0;
  long long adx = dx < 0 ? -dx : dx, ady = dy < 0 ? -dy : dy;
  int sx = dx < 0 ? -1 : 1, sy = dy < 0 ? -1 : 1;
  bool xMajor = adx >= ady;
  // The longer axis moves one pixel a step, so there are n steps and each gives one pixel.
  // Counting them from 0 to n - 1 leaves the last point to the next segment, so a shared corner is
  // not plotted twice.
  long long n = xMajor ? adx : ady, start = xMajor ? x0 : y0;
  int s = xMajor ? sx : sy;
  long long lowEdge = xMajor ? box.left : box.top, highEdge = xMajor ? box.right : box.bottom;
  // The range of steps whose major coordinate lies in the box, computed at once so that a very
  // long line costs no more than its visible part. Going from 100 down to 0 with a box of 20 to 50
  // gives steps 51 to 80, which are the coordinates 49 to 20.
  long long lo = s > 0 ? lowEdge - start : start - (highEdge - 1);
  long long hi = s > 0 ? highEdge - start : start - lowEdge + 1;
  lo = std::max(lo, 0LL);
  hi = std::min(hi, n);
  // This also catches a line of no length, so the division by 2 * n below is not reached with n =
  // 0.
  if (lo >= hi) {
    skip(n);
    return;
  }
  skip(lo);
  for (long long i = lo; i < hi; ++i) {
    // Rounded, halves going down or right, so both directions pick the same pixels.
    long long minor = xMajor ? dy : dx;
    long long num = 2 * i * minor + n;
    // A floor division, since C++ rounds towards zero. For n = 4, minor = -3 and i = 3, num is -14
    // and the offset -2; plain division by 8 would give -1.
    long long off = num >= 0 ? num / (2 * n) : -((-num + 2 * n - 1) / (2 * n));
    long long x = xMajor ? x0 + sx * i : x0 + off;
    long long y = xMajor ? y0 + off : y0 + sy * i;
    visit(x, y);
  }
  skip(n - hi);
}

// Halves go up, also below zero: -2.5 becomes -2. The clamp keeps the conversion to an integer
// within its range.
long long RoundL(double v) { return static_cast<long long>(std::floor(std::clamp(v, -4e18, 4e18) + 0.5)); }
int RoundI(double v) { return static_cast<int>(std::floor(std::clamp(v, -1e9, 1e9) + 0.5)); }

bool InBox(const RECT& b, long long x, long long y) { return x >= b.left && x < b.right && y >= b.top && y < b.bottom; }

void AddCircle(std::vector<Contour>* out, PointF c, double r) {
  // Four corners for each pixel of radius make edges of about 1.6 pixels; small circles get at
  // least eight.
  int n = std::max(8, static_cast<int>(std::ceil(r * 4)));
  Contour poly;
  for (int i = 0; i < n; ++i) {
    double a = 2 * M_PI * i / n;
    poly.push_back(PointF{c.x + r * std::cos(a), c.y + r * std::sin(a)});
  }
  out->push_back(std::move(poly));
}

// The signed area by the shoelace sum, the last point joined to the first. WidePenSpans uses the
// sign to tell which way round a contour runs.
double Area(const Contour& c) {
  double a = 0;
  for (size_t i = 0; i < c.size(); ++i) {
    const PointF &p = c[i], &q = c[(i + 1) % c.size()];
    a += p.x * q.y - q.x * p.y;
  }
  return a / 2;
}

}  // namespace

// The box of device pixels a line may touch, a pixel wider than the clip.
RECT LineBox(DC* dc) {
  RECT b = dc->Clip().Box();
  return RECT{b.left - 1, b.top - 1, b.right + 1, b.bottom + 1};
}

int PenDeviceWidth(DC* dc) {
  Pen* pen = PenOf(dc->st.pen);
  if (!pen || pen->Dash() == PS_NULL) return 0;
  // A cosmetic pen is one pixel wide whatever width it holds. A geometric one scales with the
  // horizontal axis and stays at least 1, as 0 means no pen to the callers: width 3 at scale 0.1
  // rounds to 0 and becomes 1.
  if (!pen->geometric) return 1;
  int w = RoundI(pen->width * std::fabs(ScaleX(dc)));
  return std::max(1, w);
}

std::vector<PointF> DevicePoints(DC* dc, const POINT* points, int count) {
  std::vector<PointF> out;
  DevicePointsInto(dc, points, count, &out);
  return out;
}

void DevicePointsInto(DC* dc, const POINT* points, int count, std::vector<PointF>* into) {
  std::vector<PointF>& out = *into;
  // Clearing keeps the storage, so a caller that passes the same vector again avoids a new
  // allocation.
  out.clear();
  out.reserve(count > 0 ? count : 0);
  const DCState& s = dc->st;
  if (OnlyMoves(s)) {
    // A mapping that only shifts needs one addition for each coordinate. The sums are made in 64
    // bits because two extreme origins could overflow a LONG.
    const long long mx = static_cast<long long>(s.vpOrg.x) - s.winOrg.x, my = static_cast<long long>(s.vpOrg.y) - s.winOrg.y;
    for (int i = 0; i < count; ++i)
      out.push_back(PointF{MovedCoordinate(points[i].x + mx), MovedCoordinate(points[i].y + my)});
    return;
  }
  for (int i = 0; i < count; ++i) {
    POINT p = ToDevice(dc, points[i].x, points[i].y);
    out.push_back(PointF{static_cast<double>(p.x), static_cast<double>(p.y)});
  }
}

std::vector<Span> WidePenSpans(const std::vector<Figure>& figures, double width, DWORD style, double miterLimit,
                               RowLimit rows) {
  // The stroke is built as many overlapping contours, one for each segment, cap and join, and
  // filled as one shape at the end.
  std::vector<Contour> parts;
  double r = width / 2;
  DWORD cap = style & PS_ENDCAP_MASK, join = style & PS_JOIN_MASK;
  for (const Figure& f : figures) {
    // Pixel centres become points of the edge space.
    std::vector<PointF> pts;
    // Points repeated in a row are dropped: a segment of no length has no direction, and neither
    // caps nor joins could be placed on it.
    for (const PointF& p : f.points)
      if (pts.empty() || pts.back().x != p.x + 0.5 || pts.back().y != p.y + 0.5)
        pts.push_back(PointF{p.x + 0.5, p.y + 0.5});
    if (f.closed && pts.size() > 1 && pts.front().x == pts.back().x && pts.front().y == pts.back().y)
      pts.pop_back();
    size_t n = pts.size();
    if (n == 0) continue;
    // A lone point leaves a dot under round or square caps and nothing under flat ones.
    if (n == 1) {
      if (cap == PS_ENDCAP_ROUND) AddCircle(&parts, pts[0], r);
      else if (cap == PS_ENDCAP_SQUARE)
        parts.push_back({{pts[0].x - r, pts[0].y - r}, {pts[0].x + r, pts[0].y - r}, {pts[0].x + r, pts[0].y + r},
                         {pts[0].x - r, pts[0].y + r}});
      continue;
    }
    size_t segments = f.closed ? n : n - 1;
    for (size_t i = 0; i < segments; ++i) {
      PointF a = pts[i], b = pts[(i + 1) % n];
      double dx = b.x - a.x, dy = b.y - a.y, len = std::hypot(dx, dy);
      if (len == 0) continue;
      // (ux, uy) points along the segment, and (nx, ny) across it with the length of half the
      // width, so the rectangle below reaches r to either side.
      double ux = dx / len, uy = dy / len, nx = -uy * r, ny = ux * r;
      bool first = !f.closed && i == 0, last = !f.closed && i + 1 == segments;
      if (cap == PS_ENDCAP_SQUARE) {
        // Square caps lengthen the first and last segment by half the width: from 0.5 to 10.5 with
        // width 4 the stroke covers -1.5 to 12.5.
        if (first) a = PointF{a.x - ux * r, a.y - uy * r};
        if (last) b = PointF{b.x + ux * r, b.y + uy * r};
      }
      parts.push_back({{a.x + nx, a.y + ny}, {b.x + nx, b.y + ny}, {b.x - nx, b.y - ny}, {a.x - nx, a.y - ny}});
    }
    // Ends and joins.
    for (size_t i = 0; i < n; ++i) {
      bool end = !f.closed && (i == 0 || i == n - 1);
      if (end) {
        if (cap == PS_ENDCAP_ROUND) AddCircle(&parts, pts[i], r);
        continue;
      }
      // A round join is a full circle on the corner; its inner part lies under the segments and
      // does no harm with winding fill.
      if (join == PS_JOIN_ROUND) {
        AddCircle(&parts, pts[i], r);
        continue;
      }
      PointF prev = pts[(i + n - 1) % n], cur = pts[i], next = pts[(i + 1) % n];
      double d1x = cur.x - prev.x, d1y = cur.y - prev.y, d2x = next.x - cur.x, d2y = next.y - cur.y;
      double l1 = std::hypot(d1x, d1y), l2 = std::hypot(d2x, d2y);
      if (l1 == 0 || l2 == 0) continue;
      d1x /= l1;
      d1y /= l1;
      d2x /= l2;
      d2y /= l2;
      double cross = d1x * d2y - d1y * d2x;
      // The segments run on straight or turn exactly back, so there is no outer side to choose.
      if (std::fabs(cross) < 1e-12) continue;
      // The outer side of the turn.
      double s = cross > 0 ? -1 : 1;
      // The outer corners of the two segment rectangles. Going right and then down, they lie r
      // above and r to the right of the corner, and the triangle with the corner fills the notch.
      PointF o1{cur.x - d1y * r * s, cur.y + d1x * r * s}, o2{cur.x - d2y * r * s, cur.y + d2x * r * s};
      Contour bevel{cur, o1, o2};
      if (join == PS_JOIN_MITER) {
        // The miter ratio is 1 / sin(theta / 2), theta being the angle between the segments; a
        // right angle gives 1.41. Beyond the limit the bevel stays as it is.
        double cosTheta = -(d1x * d2x + d1y * d2y);
        double miter = 1 / std::sqrt(std::max(1e-12, (1 - cosTheta) / 2));
        if (miter <= miterLimit) {
          double mx = (o1.x + o2.x) / 2 - cur.x, my = (o1.y + o2.y) / 2 - cur.y;
          double ml = std::hypot(mx, my);
          if (ml > 0) {
            // The tip lies r * miter from the corner, through the middle of the bevel: for a right
            // angle and r = 5 that is 7.07, or 5 along each axis.
            double k = r * miter / ml;
            bevel = {cur, o1, PointF{cur.x + mx * k, cur.y + my * k}, o2};
          }
        }
      }
      parts.push_back(std::move(bevel));
    }
  }
  // All parts must run the same way round. Where two of opposite direction overlap, their winding
  // numbers would add up to 0 and leave a hole.
  for (Contour& c : parts)
    if (Area(c) < 0) std::reverse(c.begin(), c.end());
  return PolygonSpans(parts, WINDING, rows);
}

std::vector<Span> CosmeticSpans(const std::vector<Figure>& figures, const RECT& box) {
  std::vector<Span> spans;
  for (const Figure& f : figures) {
    size_t n = f.points.size();
    if (n < 2) continue;
    size_t segments = f.closed ? n : n - 1;
    for (size_t i = 0; i < segments; ++i) {
      const PointF &a = f.points[i], &b = f.points[(i + 1) % n];
      WalkLine(
          RoundL(a.x), RoundL(a.y), RoundL(b.x), RoundL(b.y), box,
          [&](long long x, long long y) {
            // WalkLine limits the major coordinate alone, so the other one is tested here. Spans
            // come in walking order and may repeat where lines cross.
            if (InBox(box, x, y)) spans.push_back(Span{static_cast<int>(y), static_cast<int>(x), static_cast<int>(x) + 1});
          },
          [](long long) {});
    }
  }
  return spans;
}

void PlotDashed(DC* dc, const std::vector<POINT>& pixels) {
  Pen* pen = PenOf(dc->st.pen);
  if (!pen || pen->Dash() == PS_NULL || !dc->target) return;
  Paint paint = PenPaint(dc);
  // Gaps take the background colour under the same raster operation, and are painted only in
  // opaque mode.
  Paint gap = SolidPaint(dc, dc->st.bkColor, dc->st.rop2);
  Dasher dash;
  dash.runs = CosmeticRuns(pen);
  if (!dash.runs.empty()) dash.left = dash.runs[0];
  Plotter plot(dc, paint), plotGap(dc, gap);
  for (const POINT& p : pixels) {
    if (dash.On())
      plot.Plot(p.x, p.y);
    else if (dc->st.bkMode == OPAQUE)
      plotGap.Plot(p.x, p.y);
    // The pattern moves on for each pixel, painted or not, so the order of `pixels` decides where
    // the dashes fall.
    dash.Step();
  }
}

void StrokeFigures(DC* dc, const std::vector<Figure>& figures) {
  Pen* pen = PenOf(dc->st.pen);
  if (!pen || pen->Dash() == PS_NULL || !dc->target) return;
  Paint paint = PenPaint(dc);
  if (!pen->geometric) {
    // One dasher serves all the figures, so the pattern runs on around corners and from one figure
    // into the next.
    Dasher dash;
    dash.runs = CosmeticRuns(pen);
    if (!dash.runs.empty()) dash.left = dash.runs[0];
    Paint gap = SolidPaint(dc, dc->st.bkColor, dc->st.rop2);
    bool opaqueGaps = dc->st.bkMode == OPAQUE;
    Plotter plot(dc, paint);
    Plotter plotGap(dc, gap);
    RECT box = LineBox(dc);
    for (const Figure& f : figures) {
      size_t n = f.points.size();
      if (n < 2) continue;
      size_t segments = f.closed ? n : n - 1;
      for (size_t i = 0; i < segments; ++i) {
        const PointF &a = f.points[i], &b = f.points[(i + 1) % n];
        WalkLine(
            RoundL(a.x), RoundL(a.y), RoundL(b.x), RoundL(b.y), box,
            [&](long long x, long long y) {
              if (InBox(box, x, y)) {
                if (dash.On())
                  plot.Plot(static_cast<int>(x), static_cast<int>(y));
                else if (opaqueGaps)
                  plotGap.Plot(static_cast<int>(x), static_cast<int>(y));
              }
              // This step also counts pixels that failed the box test; together with Skip, the
              // pattern at a visible pixel does not depend on the clip.
              dash.Step();
            },
            [&](long long n) { dash.Skip(n); });
      }
    }
    return;
  }
  double width = PenDeviceWidth(dc);
  DWORD style = pen->style;
  int dashStyle = pen->Dash();
  if (dashStyle == PS_SOLID || dashStyle == PS_INSIDEFRAME) {
    FillSpans(dc, WidePenSpans(figures, width, style, dc->st.miterLimit, RowsFor(dc, 2)), paint);
    return;
  }
  // Dashed geometric pens: the runs scale with the width; each dash is an
  // open piece with the pen's ends.
  std::vector<double> runs;
  switch (dashStyle) {
    case PS_DASH: runs = {3, 1}; break;
    case PS_DOT: runs = {1, 1}; break;
    case PS_DASHDOT: runs = {3, 1, 1, 1}; break;
    case PS_DASHDOTDOT: runs = {3, 1, 1, 1, 1, 1}; break;
    case PS_USERSTYLE:
      // User lengths are in logical units: scaled, kept at a pixel or more, and divided by the
      // width because the loop below multiplies every run by it.
      for (DWORD v : pen->userStyle) runs.push_back(std::max(1.0, v * std::fabs(ScaleX(dc))) / width);
      if (runs.size() & 1) {
        std::vector<double> twice = runs;
        twice.insert(twice.end(), runs.begin(), runs.end());
        runs = twice;
      }
      break;
    default: runs = {1, 0}; break;
  }
  for (double& v : runs) v *= width;
  std::vector<Figure> pieces;
  for (const Figure& f : figures) {
    size_t n = f.points.size();
    if (n < 2) continue;
    // Unlike the cosmetic pattern, this one starts afresh for each figure.
    size_t index = 0;
    double left = runs[0];
    Figure piece;
    piece.points.push_back(f.points[0]);
    size_t segments = f.closed ? n : n - 1;
    for (size_t i = 0; i < segments; ++i) {
      PointF a = f.points[i], b = f.points[(i + 1) % n];
      double len = std::hypot(b.x - a.x, b.y - a.y), at = 0;
      // Cuts the segment at each run that ends within it. With runs 12 and 4 and a length of 20, a
      // dash covers 0 to 12, a gap 12 to 16, and the next dash starts at 16 with 8 left for the
      // following segment.
      while (len - at > left) {
        at += left;
        PointF p{a.x + (b.x - a.x) * at / len, a.y + (b.y - a.y) * at / len};
        if ((index & 1) == 0) {
          piece.points.push_back(p);
          pieces.push_back(piece);
        }
        // The cut point starts the next piece. After a gap begins, it is replaced by the point
        // where the gap ends.
        piece.points.assign(1, p);
        index = (index + 1) % runs.size();
        left = runs[index];
      }
      left -= len - at;
      // A dash that goes around a corner keeps the corner point, so the pen's join is drawn there;
      // in a gap the start just moves along.
      if ((index & 1) == 0) piece.points.push_back(b);
      else piece.points.assign(1, b);
    }
    // A dash still open at the end of the figure is kept at its shorter length.
    if ((index & 1) == 0 && piece.points.size() > 1) pieces.push_back(piece);
  }
  FillSpans(dc, WidePenSpans(pieces, width, style, dc->st.miterLimit, RowsFor(dc, 2)), paint);
}

}  // namespace gdi
