// Outline stroking: thin outlines with a pen as polylines, thick ones as
// polygons built from the nib, with caps, joins, dashes and arrowheads.
#include <algorithm>
#include <climits>
#include <cmath>
#include <cstring>
#include <vector>

#include "color/clrdevice.h"
#include "gdiutils/gdudcint.h"
#include "suite/runtime/surface.h"
#include "suite/runtime/surfdraw.h"
#include "suite/runtime/xform.h"

namespace {

struct Vec {
  double x, y;
};
Vec operator+(Vec a, Vec b) { return {a.x + b.x, a.y + b.y}; }
Vec operator-(Vec a, Vec b) { return {a.x - b.x, a.y - b.y}; }
Vec operator*(Vec a, double k) { return {a.x * k, a.y * k}; }
double Dot(Vec a, Vec b) { return a.x * b.x + a.y * b.y; }
double Cross(Vec a, Vec b) { return a.x * b.y - a.y * b.x; }
double Len(Vec a) { return std::hypot(a.x, a.y); }

LONG Round32(double v) {
  if (!std::isfinite(v)) return v > 0 ? INT_MAX : v < 0 ? INT_MIN : 0;
  // Half away from zero; within the 32-bit range by truncation, which is the
  // floor of the non-negative value plus a half.
  if (v > -2147483647.0 && v < 2147483647.0) {
    const double a = (v < 0 ? -v : v) + 0.5;
    const LONG r = static_cast<LONG>(static_cast<int64_t>(a));
    return v < 0 ? -r : r;
  }
  v = v < 0 ? -std::floor(-v + 0.5) : std::floor(v + 0.5);
  return static_cast<LONG>(std::clamp(v, double(INT_MIN), double(INT_MAX)));
}
PathPoint ToPoint(Vec v) { return PathPoint{Round32(v.x), Round32(v.y)}; }
Vec ToVec(const PathPoint& p) { return {double(p.x), double(p.y)}; }

// The linear part of a matrix applied to a vector.
Vec Apply(const XfMatrix& m, Vec v) { return {m.m[0] * v.x + m.m[1] * v.y, m.m[3] * v.x + m.m[4] * v.y}; }

struct Stroker {
  UdxGdiParams* context;
  DrawSurface* surface;
  HDC dc;
  const OutlineRecord* outline;
  int flattenLevel;
  int miterLimit;
  GduOutlineCallback callback;
  uintptr_t user;
  bool detail;
  bool thick;
  int tech;
  XfMatrix into, out;
  double halfWidth;  // nib-space half width of 256 units mapped out: for reference
  COLORREF colour = 0;
  bool failed = false;
  bool dashed = false;
  double dashLength[10];
  int dashCount = 0;
  // Dash state.
  int dashIndex = 0;
  double dashLeft = 0;
  bool dashStartCapPending = false;
  std::vector<PathPoint> line;  // thin polyline being gathered
  // Pieces of a thick outline waiting to be painted, in order: sent in runs
  // (GduPaintPolygonEach) rather than one device call each.  Anything else
  // drawn or selected sends them first.
  std::vector<PathPoint> pieces;
  std::vector<int32_t> pieceCounts;

  // The last direction Offset was asked for and its answer: a segment's
  // offset is asked again for the next segment's bevel and for its dashes.
  Vec offsetOf{0, 0}, offsetAnswer{0, 0};
  bool offsetKnown = false;
  // The nib circle's points mapped out (Disc), made on the first disc.
  Vec discOffsets[32];
  bool discReady = false;

  // Offset of a direction: the half-width vector across the stroke.
  Vec Offset(Vec d) {
    if (offsetKnown && std::memcmp(&d, &offsetOf, sizeof d) == 0) return offsetAnswer;
    offsetOf = d;
    offsetKnown = true;
    offsetAnswer = OffsetOf(d);
    return offsetAnswer;
  }
  Vec OffsetOf(Vec d) const {
    Vec n = Apply(into, d);
    double l = Len(n);
    if (l == 0) n = {256, 0}, l = 256;
    Vec u = n * (512.0 / l);
    Vec perp{u.y, -u.x};
    double pl = Len(perp);
    perp = perp * (256.0 / (pl ? pl : 1));
    return Apply(out, perp);
  }
  // Half width along the direction.
  Vec Along(Vec d) const {
    Vec n = Apply(into, d);
    double l = Len(n);
    if (l == 0) n = {256, 0}, l = 256;
    return Apply(out, n * (256.0 / l));
  }
  double NibDistance(Vec v) const { return Len(Apply(into, v)); }

  void Polygon(const PathPoint* pts, int count) {
    if (count < 3) return;
    if (!surface) {
      if (callback) callback(pts, count, user);
      return;
    }
    pieces.insert(pieces.end(), pts, pts + count);
    pieceCounts.push_back(count);
    if (pieceCounts.size() >= 512) FlushPieces();
  }
  void FlushPieces() {
    if (pieceCounts.empty()) return;
    if (!GduPaintPolygonEach(context, pieces.data(), pieceCounts.data(), int(pieceCounts.size()))) failed = true;
    pieces.clear();
    pieceCounts.clear();
  }
  void PolygonV(std::initializer_list<Vec> vs) {
    PathPoint pts[16];
    int n = 0;
    for (Vec v : vs) pts[n++] = ToPoint(v);
    Polygon(pts, n);
  }
  void Polyline(const PathPoint* pts, int count) {
    if (count < 2) return;
    if (!surface) {
      if (callback) callback(pts, count, user);
      return;
    }
    FlushPieces();
    if (!GduPolyline(surface, pts, count)) failed = true;
  }
  void FlushLine() {
    Polyline(line.data(), static_cast<int>(line.size()));
    line.clear();
  }

  // A disc of the nib about a point (round caps and joins).
  void Disc(Vec c) {
    // The nib circle's 32 points, computed once.
    static const std::vector<Vec> circle = [] {
      std::vector<Vec> v(32);
      for (int i = 0; i < 32; ++i) {
        double a = i * 2 * M_PI / 32;
        v[size_t(i)] = Vec{256 * std::cos(a), 256 * std::sin(a)};
      }
      return v;
    }();
    if (!discReady) {
      for (int i = 0; i < 32; ++i) discOffsets[i] = Apply(out, circle[size_t(i)]);
      discReady = true;
    }
    PathPoint pts[33];
    for (int i = 0; i < 32; ++i) pts[i] = ToPoint(c + discOffsets[i]);
    pts[32] = pts[0];
    Polygon(pts, 33);
  }
  void Cap(Vec end, Vec outward) {
    if (!detail) return;
    int style = outline->capStyle;
    if (style == 1) {
      Disc(end);
    } else if (style == 2) {
      Vec o = Offset(outward), e = Along(outward);
      PolygonV({end + o, end + o + e, end - o + e, end - o});
    }
  }
  void Join(Vec corner, Vec d1, Vec d2) {
    if (!detail) return;
    int style = outline->joinStyle;
    if (style == 1) {
      Disc(corner);
    } else if (style == 0) {
      Vec a = Offset(d1), b = Offset(d2);
      double la = Len(a), lb = Len(b);
      if (la == 0 || lb == 0) return;
      Vec ua = a * (1 / la), ub = b * (1 / lb);
      double limit = std::sin(miterLimit * 1e-6 * M_PI / 180.0);
      if (std::fabs(Cross(ua, ub)) < limit) return;
      double dot = Dot(ua, ub);
      if (dot <= -0.999999) return;
      Vec m = (a + b) * (1.0 / (1 + dot));
      double s = Cross(d1, d2) > 0 ? 1 : -1;
      PolygonV({corner, corner + a * s, corner + m * s, corner + b * s});
    }
  }

  // Dash pieces of a straight run from p to q; draws the "on" parts.
  void DashRun(Vec p, Vec q, bool isFirstOfSubpath) {
    double total = NibDistance(q - p);
    if (total <= 0) return;
    // A pattern far finer than the segment (from a file) would take
    // millions of pieces: such a segment is drawn whole.
    double cycle = 0;
    for (int i = 0; i < dashCount; ++i) cycle += dashLength[i];
    if (cycle <= 0 || total / cycle > 20000) {
      DrawDashPiece(p, q, q - p, false, false);
      return;
    }
    double at = 0;
    while (at < total) {
      double step = std::min(dashLeft, total - at);
      bool on = (dashIndex % 2) == 0;
      if (on) {
        Vec a = p + (q - p) * (at / total), b = p + (q - p) * ((at + step) / total);
        DrawDashPiece(a, b, q - p, at == 0 && dashLeft == dashLength[dashIndex], step == dashLeft);
      }
      at += step;
      dashLeft -= step;
      if (dashLeft <= 1e-9) {
        dashIndex = (dashIndex + 1) % dashCount;
        dashLeft = dashLength[dashIndex];
        int guard = 0;
        while (dashLeft <= 0 && guard++ < dashCount) {
          dashIndex = (dashIndex + 1) % dashCount;
          dashLeft = dashLength[dashIndex];
        }
      }
    }
  }
  void DrawDashPiece(Vec a, Vec b, Vec dir, bool startsDash, bool endsDash) {
    if (!thick) {
      PathPoint piece[2] = {ToPoint(a), ToPoint(b)};
      HairlinePiece(piece);
      return;
    }
    Vec o = Offset(dir);
    PolygonV({a + o, b + o, b - o, a - o});
    if (detail) {
      if (startsDash) Cap(a, dir * -1);
      if (endsDash) Cap(b, dir);
    }
  }
  void HairlinePiece(const PathPoint* piece) {
    FlushPieces();
    if (surface && tech != DT_METAFILE) {
      int fx, fy;
      GduScalingFactors(surface, &fx, &fy);
      POINT d[2];
      SurfLPtoDP(surface, piece, d, 2);
      if (std::labs(d[1].x - d[0].x) <= fx && std::labs(d[1].y - d[0].y) <= fy) {
        GduObserve(GDU_DRAW_PIXEL, piece, 1);
        SurfSetPixel(surface, piece[0].x, piece[0].y, colour);
        return;
      }
    }
    Polyline(piece, 2);
  }

  // One flattened subpath: points with the corner flags of their nodes.
  struct Node {
    Vec p;
    bool corner;  // an on-curve node whose attribute bits are clear
    bool curveInner;
  };

  void Subpath(const std::vector<Node>& nodes, bool startClosed, bool endClosed) {
    int n = static_cast<int>(nodes.size());
    if (n < 2) {
      if (n == 1 && thick && detail && outline->capStyle == 1 && !startClosed) Disc(nodes[0].p);
      return;
    }
    auto distinctForward = [&](int i) {
      for (int j = i + 1; j < n; ++j)
        if (nodes[j].p.x != nodes[i].p.x || nodes[j].p.y != nodes[i].p.y) return nodes[j].p - nodes[i].p;
      if (startClosed && endClosed)
        for (int j = 1; j < n; ++j)
          if (nodes[j].p.x != nodes[i].p.x || nodes[j].p.y != nodes[i].p.y) return nodes[j].p - nodes[i].p;
      return Vec{0, 0};
    };
    auto distinctBackward = [&](int i) {
      for (int j = i - 1; j >= 0; --j)
        if (nodes[j].p.x != nodes[i].p.x || nodes[j].p.y != nodes[i].p.y) return nodes[i].p - nodes[j].p;
      if (startClosed && endClosed)
        for (int j = n - 2; j >= 0; --j)
          if (nodes[j].p.x != nodes[i].p.x || nodes[j].p.y != nodes[i].p.y) return nodes[i].p - nodes[j].p;
      return Vec{0, 0};
    };
    dashIndex = 0;
    dashLeft = dashed ? dashLength[0] : 0;
    Vec startDir = distinctForward(0), endDir = distinctBackward(n - 1);
    bool closedBoth = startClosed && endClosed;
    if (!thick && !dashed) {
      for (int i = 0; i < n; ++i) {
        if (line.size() >= 4000) {
          PathPoint last = line.back();
          FlushLine();
          line.push_back(last);
        }
        line.push_back(ToPoint(nodes[i].p));
      }
      FlushLine();
      return;
    }
    for (int i = 0; i + 1 < n; ++i) {
      Vec p = nodes[i].p, q = nodes[i + 1].p;
      if (p.x == q.x && p.y == q.y) continue;
      Vec d = q - p;
      if (dashed) {
        DashRun(p, q, i == 0);
      } else {
        Vec o1 = Offset(d);
        Vec nextDir = i + 2 < n || closedBoth ? distinctForward(i + 1) : Vec{0, 0};
        Vec o2 = (nextDir.x == 0 && nextDir.y == 0) ? o1 : Offset(nextDir);
        PolygonV({q - o2, q - o1, p - o1, p + o1, q + o1, q + o2});
      }
      // The corner at q.
      bool hasNext = i + 2 < n;
      bool closingCorner = i + 2 == n && closedBoth;
      if ((hasNext || closingCorner) && nodes[i + 1].corner && thick) {
        Vec nextDir = distinctForward(i + 1);
        if (nextDir.x != 0 || nextDir.y != 0) {
          bool inGap = dashed && (dashIndex % 2) == 1;
          if (!inGap) Join(q, d, nextDir);
        }
      }
    }
    if (!thick) return;
    if (dashed) {
      // The first dash of every subpath keeps its start cap.
      Cap(nodes[0].p, startDir * -1);
      if (!endClosed && (dashIndex % 2) == 0) Cap(nodes[n - 1].p, endDir);
      return;
    }
    if (!startClosed) Cap(nodes[0].p, startDir * -1);
    if (!endClosed) Cap(nodes[n - 1].p, endDir);
  }
};

// An arrowhead definition, checked against its block: the points and the
// types must lie inside it.
struct Arrowhead {
  int32_t length;
  int count;
  const BYTE* points;  // from byte 10: not aligned, read with Point()
  const BYTE* types;
  PathPoint Point(int k) const {
    PathPoint p;
    std::memcpy(&p, points + size_t(k) * sizeof(PathPoint), sizeof p);
    return p;
  }
};

bool LoadArrowhead(HmHandle handle, Arrowhead* a, const BYTE** base) {
  if (!handle) return false;
  DWORD size = HmGetSize(handle);
  const BYTE* p = static_cast<const BYTE*>(HmLock(handle, 2));
  if (!p) return false;
  *base = p;
  if (size < 10) return false;
  std::memcpy(&a->length, p, 4);
  uint16_t count, typesAt;
  std::memcpy(&count, p + 4, 2);
  std::memcpy(&typesAt, p + 6, 2);
  a->count = count;
  uint64_t pointsEnd = 10 + uint64_t(count) * sizeof(PathPoint);
  uint64_t typesStart = 4 + uint64_t(typesAt), typesEnd = typesStart + count;
  if (count < 2 || pointsEnd > size || typesEnd > size || typesStart < pointsEnd) return false;
  a->points = p + 10;
  a->types = p + typesStart;
  return true;
}

// The pen's extent across a direction (t, in design units) and whether it is
// tiny on the device: under 2 device pixels in x or y, or under 8 units on
// metafiles and plotters.  t comes back limited to 3,556..127,000.
double ArrowExtent(const Stroker& s, Vec direction, bool* tiny) {
  if (direction.x == 0 && direction.y == 0) direction = {254000, 0};
  Vec o = s.OffsetOf(direction);
  Vec unit = direction * (1 / Len(direction));
  double t = std::floor(2 * std::fabs(Cross(unit, o)) + 0.5);
  if (tiny) {
    if (!s.surface || s.tech == DT_METAFILE || s.tech == DT_PLOTTER) {
      *tiny = t < 8;
    } else {
      LONG l = Round32(t);
      POINT p[2] = {{0, 0}, {l, l}}, d[2];
      SurfLPtoDP(s.surface, p, d, 2);
      *tiny = std::labs(d[1].x - d[0].x) < 2 || std::labs(d[1].y - d[0].y) < 2;
    }
  }
  return std::clamp(t, 3556.0, 127000.0);
}

// Where an arrowhead sits at an open end.  outward points away from the
// path along its end segment; leg is the end segment's length (for a curve
// the leg to its nearest control point).  An arrowhead on a curve without
// the arrow option, or on a segment shorter than the arrow, stands one arrow
// length beyond the end and pulls nothing back; otherwise it sits on the end
// and a straight end segment is pulled back by the arrow's length.
struct ArrowPlace {
  Vec anchor;
  double pullBack;
};

ArrowPlace PlaceArrow(const Stroker& s, const Arrowhead& a, Vec end, Vec outward, double leg, bool curve) {
  if (outward.x == 0 && outward.y == 0) outward = {254000, 0};
  double t = ArrowExtent(s, outward, nullptr);
  double length = double(a.length) * t / 127000.0;
  Vec unit = outward * (1 / Len(outward));
  bool option = (s.outline->flags & OUTLINE_ARROW_OPTION) != 0;
  if ((curve && !option) || leg < length) return {end + unit * length, 0};
  return {end, curve ? 0 : length};
}

// One arrowhead: the definition scaled to the pen's extent (mirrored across
// its axis at the start), turned to the end's direction and moved to the
// anchor.  Closed subpaths are filled with the outline's brush and no pen;
// open ones are strokes as wide as the outline (polygons of their segments,
// mitred at corners), or hairlines in the outline's colour when the pen is
// tiny on the device.  On metafiles the closed subpaths become one path,
// filled once at the end.
void DrawArrowhead(Stroker& s, HmHandle handle, Vec anchor, Vec direction, bool start) {
  if (!s.surface) return;
  s.FlushPieces();
  Arrowhead a;
  const BYTE* base = nullptr;
  bool ok = LoadArrowhead(handle, &a, &base);
  if (!ok) {
    if (base) HmUnlock(handle);
    return;
  }
  if (direction.x == 0 && direction.y == 0) direction = {254000, 0};
  bool tiny = false;
  double t = ArrowExtent(s, direction, &tiny);
  double scale = t / 127000.0;
  // The angle in millionths of a degree, rounded half away from zero.
  double micro = std::atan2(direction.y, direction.x) * 180e6 / M_PI;
  micro = micro < 0 ? -std::floor(-micro + 0.5) : std::floor(micro + 0.5);
  double angle = micro * 1e-6 * M_PI / 180.0;
  double c = std::cos(angle), sn = std::sin(angle);
  auto place = [&](double x, double y) {
    y *= start ? -scale : scale;
    x *= scale;
    return anchor + Vec{x * c - y * sn, x * sn + y * c};
  };
  const bool metafile = s.tech == DT_METAFILE;
  DrawSurface* flattenSurface = (metafile || s.tech == DT_PLOTTER) ? nullptr : s.surface;
  HPEN hairline = nullptr;
  std::vector<PathPoint> pts;
  std::vector<PathPoint> gathered;  // metafiles: the closed subpaths as one path
  std::vector<BYTE> gatheredTypes;
  int n = std::min(a.count, 4000);
  int savedLevel = SurfSaveDC(s.surface);
  SelectObject(s.dc, GetStockObject(NULL_PEN));
  for (int i = 0; i < n;) {
    int j = i + 1;
    while (j < n && !PathIsMove(a.types[j])) ++j;
    const bool closed = (a.types[i] & PATH_CLOSED) != 0;
    if (closed && metafile) {
      if (gathered.size() + size_t(j - i) <= 4000)
        for (int k = i; k < j; ++k) {
          PathPoint q = a.Point(k);
          gathered.push_back(ToPoint(place(q.x, q.y)));
          gatheredTypes.push_back(a.types[k]);
        }
      i = j;
      continue;
    }
    // The subpath in place, curves flattened; corner marks for the strokes.
    pts.clear();
    std::vector<bool> corner;
    for (int k = i; k < j && pts.size() < 4000; ++k) {
      BYTE type = a.types[k];
      if (PathIsControl(type)) continue;
      PathPoint q = a.Point(k);
      PathPoint here = ToPoint(place(q.x, q.y));
      if (PathIsCurveEnd(type) && k >= i + 3 && PathIsControl(a.types[k - 1]) && PathIsControl(a.types[k - 2]) &&
          !pts.empty()) {
        PathPoint c1 = a.Point(k - 2), c2 = a.Point(k - 1);
        PathPoint control[4] = {pts.back(), ToPoint(place(c1.x, c1.y)), ToPoint(place(c2.x, c2.y)), here};
        PathPoint flat[33];
        int segments = GduFlattenCurve(flattenSurface, control, flat, s.flattenLevel);
        for (int m = 1; m <= segments && pts.size() < 4000; ++m) {
          pts.push_back(flat[m]);
          corner.push_back(m == segments && (type & PATH_ATTR) == 0);
        }
      } else {
        pts.push_back(here);
        corner.push_back((type & PATH_ATTR) == 0);
      }
    }
    if (pts.size() >= 2) {
      if (closed) {
        if (pts.front().x != pts.back().x || pts.front().y != pts.back().y) pts.push_back(pts.front());
        s.Polygon(pts.data(), static_cast<int>(pts.size()));
      } else if (tiny) {
        if (!hairline) {
          s.FlushPieces();
          hairline = CreatePen(PS_SOLID, 0, s.colour);
          if (hairline) SelectObject(s.dc, hairline);
        }
        if (hairline) s.Polyline(pts.data(), static_cast<int>(pts.size()));
      } else {
        // 63,500 arrow units either side: half the pen's extent.
        double half = 63500.0 * scale;
        auto offsetOf = [&](Vec d) {
          double l = Len(d);
          return l == 0 ? Vec{0, 0} : Vec{-d.y, d.x} * (half / l);
        };
        for (size_t k = 0; k + 1 < pts.size(); ++k) {
          Vec p0 = ToVec(pts[k]), p1 = ToVec(pts[k + 1]);
          Vec o = offsetOf(p1 - p0);
          if (o.x == 0 && o.y == 0) continue;
          s.PolygonV({p0 + o, p1 + o, p1 - o, p0 - o});
          if (k + 2 < pts.size() && corner[k + 1]) {
            Vec d1 = p1 - p0, d2 = ToVec(pts[k + 2]) - p1;
            Vec o2 = offsetOf(d2);
            if (o2.x == 0 && o2.y == 0) continue;
            // The outer side of the turn; the miter point where both
            // offset edges meet, kept within four half-widths.
            double side = Cross(d1, d2) > 0 ? -1 : 1;
            Vec ua = o * (1 / half), ub = o2 * (1 / half);
            double dot = Dot(ua, ub);
            Vec m = (o + o2) * (1.0 / (1 + dot));
            if (dot > -0.9 && Len(m) <= 4 * half)
              s.PolygonV({p1, p1 + o * side, p1 + m * side, p1 + o2 * side});
            else
              s.PolygonV({p1, p1 + o * side, p1 + o2 * side});
          }
        }
      }
    }
    i = j;
  }
  s.FlushPieces();
  if (!gathered.empty()) {
    std::vector<PathPoint> polygons(kGduPointsA);
    std::vector<int32_t> counts(kGduCounts);
    int total = 0, polygonCount = 0;
    if (GduPolygonizePath(s.context, gatheredTypes.data(), gathered.data(), static_cast<int>(gathered.size()),
                          polygons.data(), counts.data(), &total, &polygonCount, nullptr, nullptr, nullptr) &&
        polygonCount > 0 && !GduPaintPolygons(s.context, polygons.data(), counts.data(), polygonCount, total))
      s.failed = true;
  }
  if (savedLevel) SurfRestoreDC(s.surface, -1);
  if (hairline) DeleteObject(hairline);
  HmUnlock(handle);
}

int Stroke(UdxGdiParams* context, DrawSurface* surface, const BYTE* types, const PathPoint* points, int count,
           const OutlineRecord* outline, int flattenLevel, int miterLimit, GduOutlineCallback callback,
           uintptr_t user) {
  if (!outline || (outline->flags & OUTLINE_NONE) || count < 1 || !points || !types) return 1;
  Stroker s{};
  s.context = context;
  s.surface = surface;
  s.dc = GduDC(surface);
  s.outline = outline;
  s.flattenLevel = flattenLevel;
  s.miterLimit = miterLimit;
  s.callback = callback;
  s.user = user;
  s.detail = surface ? context->outlineDetail != 0 : true;
  s.tech = surface ? GduTechnology(surface) : -1;
  int logicalWidth = 0;
  s.thick = GduOutlineIsThick(surface, outline, &logicalWidth) != 0;
  // Nib matrices.
  XfMatrix pen = outline->penMatrix;
  pen.m[2] = pen.m[5] = 0;
  if (pen.m[0] == 0 && pen.m[1] == 0 && pen.m[3] == 0 && pen.m[4] == 0) XfSetIdentity(&pen);
  int stretch = outline->nibStretch;
  double w = outline->width;
  XfMatrix T, A;
  XfSetIdentity(&T);
  XfSetIdentity(&A);
  if (stretch != 0) {
    if (stretch == 100 || !s.detail) {
      XfSetLinear(&A, w / 512, 0, 0, w / 512);
    } else {
      double a = outline->nibAngle * 1e-6 * M_PI / 180.0, c = std::cos(a), sn = std::sin(a);
      double k = stretch / 100.0;
      // A = (w/512) R(a) S(k, 1); T = S(1/k, 1) R(-a).
      A.m[0] = w / 512 * c * k, A.m[1] = -w / 512 * sn, A.m[3] = w / 512 * sn * k, A.m[4] = w / 512 * c;
      T.m[0] = c / k, T.m[1] = sn / k, T.m[3] = -sn, T.m[4] = c;
    }
  }
  XfMatrix penInverse = pen;
  XfInvert(&penInverse);
  s.into = penInverse;
  XfConcat(&s.into, &T);
  s.out = A;
  XfConcat(&s.out, &pen);
  // Dashes.
  if ((outline->flags & OUTLINE_DASHED) && outline->dashCount >= 1 && outline->dashCount <= 10) {
    bool any = false;
    for (int i = 0; i < outline->dashCount; ++i) {
      s.dashLength[i] = std::max(0, int(outline->dashes[i])) * double(std::max(outline->width, 1));
      any = any || outline->dashes[i] > 0;
    }
    s.dashCount = outline->dashCount;
    s.dashed = any;
  }
  HGDIOBJ oldPen = nullptr, oldBrush = nullptr;
  int oldFill = 0;
  HPEN penObject = nullptr;
  HBRUSH brush = nullptr;
  if (surface) {
    s.colour = ClrToDeviceColorRef(context->colourContext, s.dc, &outline->colour, context->colourMode == 2);
    brush = ClrCreateDeviceBrush(context->colourContext, s.dc, &outline->colour, context->colourMode);
    if (!brush) return 0;
    oldBrush = SelectObject(s.dc, brush);
    oldFill = GetPolyFillMode(s.dc);
    if (s.thick) {
      oldPen = SelectObject(s.dc, GetStockObject(NULL_PEN));
      SetPolyFillMode(s.dc, WINDING);
    } else {
      penObject = CreatePen(PS_SOLID, std::max(0, SurfScaleX(surface, logicalWidth)), s.colour);
      if (!penObject) {
        SelectObject(s.dc, oldBrush);
        DeleteObject(brush);
        return 0;
      }
      oldPen = SelectObject(s.dc, penObject);
    }
  }
  DrawSurface* flattenSurface = (s.tech == DT_METAFILE || s.tech == DT_PLOTTER) ? nullptr : surface;
  std::vector<Stroker::Node> nodes;
  for (int i = 0; i < count;) {
    if (!PathIsMove(types[i])) {
      ++i;
      continue;
    }
    int j = i + 1;
    while (j < count && !PathIsMove(types[j])) ++j;
    bool startClosed = (types[i] & PATH_CLOSED) != 0;
    bool endClosed = (types[j - 1] & PATH_CLOSED) != 0;
    nodes.clear();
    nodes.push_back({ToVec(points[i]), true, false});
    for (int k = i + 1; k < j; ++k) {
      BYTE t = types[k];
      bool corner = (t & PATH_ATTR) == 0;
      if (PathIsLine(t)) {
        nodes.push_back({ToVec(points[k]), corner, false});
      } else if (PathIsCurveEnd(t) && k >= i + 3 && PathIsControl(types[k - 1]) && PathIsControl(types[k - 2])) {
        PathPoint control[4] = {ToPoint(nodes.back().p), points[k - 2], points[k - 1], points[k]};
        PathPoint flat[33];
        int segments = GduFlattenCurve(flattenSurface, control, flat, flattenLevel);
        for (int m = 1; m <= segments; ++m) nodes.push_back({ToVec(flat[m]), m == segments && corner, m < segments});
      } else if (PathIsCurveEnd(t)) {
        nodes.push_back({ToVec(points[k]), corner, false});
      }
    }
    // Arrowheads at open ends; an end arrow pulls its straight segment back.
    int n = static_cast<int>(nodes.size());
    Vec startPoint = nodes[0].p;
    Vec endPoint = nodes[n - 1].p;
    Vec startDir{0, 0}, endDir{0, 0};
    for (int k = 1; k < n; ++k)
      if (nodes[k].p.x != startPoint.x || nodes[k].p.y != startPoint.y) {
        startDir = nodes[k].p - startPoint;
        break;
      }
    for (int k = n - 2; k >= 0; --k)
      if (nodes[k].p.x != endPoint.x || nodes[k].p.y != endPoint.y) {
        endDir = endPoint - nodes[k].p;
        break;
      }
    bool arrows = surface != nullptr && n >= 2;
    // The end segments as the arrowheads see them: a curve's leg to its
    // nearest control point, a line's whole length.
    const bool startCurve = i + 1 < j && PathIsControl(types[i + 1]);
    const bool endCurve = j - 1 >= i + 3 && PathIsCurveEnd(types[j - 1]) && PathIsControl(types[j - 2]);
    Vec startOut = startDir * -1, endOut = endDir;
    double startLeg = Len(startDir), endLeg = Len(endDir);
    if (startCurve) {
      Vec leg = ToVec(points[i]) - ToVec(points[i + 1]);
      startLeg = Len(leg);
      if (startLeg > 0) startOut = leg;
    }
    if (endCurve) {
      Vec leg = ToVec(points[j - 1]) - ToVec(points[j - 2]);
      endLeg = Len(leg);
      if (endLeg > 0) endOut = leg;
    }
    ArrowPlace startAt{startPoint, 0}, endAt{endPoint, 0};
    Arrowhead def;
    const BYTE* base = nullptr;
    bool startArrow = arrows && !startClosed && outline->startArrow;
    bool endArrow = arrows && !endClosed && outline->endArrow;
    if (startArrow) {
      base = nullptr;
      startArrow = LoadArrowhead(outline->startArrow, &def, &base);
      if (base) HmUnlock(outline->startArrow);
      if (startArrow) startAt = PlaceArrow(s, def, startPoint, startOut, startLeg, startCurve);
    }
    if (endArrow) {
      base = nullptr;
      endArrow = LoadArrowhead(outline->endArrow, &def, &base);
      if (base) HmUnlock(outline->endArrow);
      if (endArrow) endAt = PlaceArrow(s, def, endPoint, endOut, endLeg, endCurve);
    }
    if (endArrow && endAt.pullBack > 0 && Len(endDir) > 0)
      nodes[n - 1].p = endPoint - endDir * (endAt.pullBack / Len(endDir));
    s.Subpath(nodes, startClosed, endClosed);
    if (startArrow) DrawArrowhead(s, outline->startArrow, startAt.anchor, startOut, true);
    if (endArrow) DrawArrowhead(s, outline->endArrow, endAt.anchor, endOut, false);
    i = j;
  }
  s.FlushPieces();
  if (surface) {
    if (oldPen) SelectObject(s.dc, oldPen);
    if (oldBrush) SelectObject(s.dc, oldBrush);
    if (oldFill) SetPolyFillMode(s.dc, oldFill);
    if (penObject) DeleteObject(penObject);
    DeleteObject(brush);
  }
  return s.failed ? 0 : 1;
}

}  // namespace

int GduOutlineIsThick(DrawSurface* surface, const OutlineRecord* outline, int* logicalWidth) {
  if (logicalWidth) *logicalWidth = 0;
  if (!outline || (outline->flags & 7) == 1) return 0;
  POINT p[3] = {{0, 0},
                {static_cast<LONG>(int64_t(outline->width) * outline->nibStretch / 100), 0},
                {0, outline->width}};
  if (outline->flags & OUTLINE_SCALED) {
    XfMatrix m = outline->penMatrix;
    m.m[2] = m.m[5] = 0;
    XfTransformPoints(p, &m, 3);
  }
  auto dist = [](POINT a, POINT b) { return std::hypot(double(b.x) - a.x, double(b.y) - a.y); };
  double l1 = dist(p[0], p[1]), l2 = dist(p[0], p[2]);
  if (logicalWidth) *logicalWidth = static_cast<int>(std::min(std::max(l1, l2), double(INT_MAX)));
  int tech = surface ? GduTechnology(surface) : -1;
  double threshold;
  double d1 = l1, d2 = l2;
  if (!surface || tech == DT_PLOTTER || tech == DT_METAFILE) {
    threshold = 8;
  } else {
    POINT d[3];
    SurfLPtoDP(surface, p, d, 3);
    d1 = dist(d[0], d[1]);
    d2 = dist(d[0], d[2]);
    threshold = tech == DT_RASDISPLAY ? (outline->nibStretch >= 90 ? 4 : 3) : 2;
  }
  return d1 >= threshold || d2 >= threshold ? 1 : 0;
}

int GduDrawOutline(DrawSurface* surface, const BYTE* types, const PathPoint* points, int count,
                   const OutlineRecord* outline, int flattenLevel, int miterLimit, GduOutlineCallback callback,
                   uintptr_t user) {
  UdxGdiParams context;
  UdxGdiParamsInit(&context, surface, nullptr);
  return Stroke(&context, surface, types, points, count, outline, flattenLevel, miterLimit, callback, user);
}

int GduDrawOutlineContext(UdxGdiParams* context, const BYTE* types, const PathPoint* points, int count,
                          const OutlineRecord* outline) {
  return Stroke(context, context->surface, types, points, count, outline, context->flattenLevel,
                context->miterLimit, nullptr, 0);
}
