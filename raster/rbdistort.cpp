// Four-corner distortion: a source rectangle mapped bilinearly onto a
// quadrilateral.  Geometry runs in quarter pixels.  Each destination pixel
// is mapped back by solving the bilinear map for its two fractions (down
// and across the quadrilateral) and takes the nearest source pixel or a
// blend on the quarter-pixel grid.  Quadrilaterals whose sides cross, and
// concave ones, are drawn as two triangles.  The working state of a call
// is passed down to the scan and span routines; nothing is kept between
// calls.
#include <algorithm>
#include <cmath>
#include <cstring>

#include "raster/rbbitmap.h"
#include "raster/rbcontext.h"
#include "raster/rbdraw.h"
#include "raster/rbmask.h"
#include "raster/rbplane.h"
#include "raster/rbrect.h"
#include "raster/rbxform.h"

namespace {

// Warps a bitmap rectangle onto four corners by walking the destination and looking up the source.
// RasterDistortBitmap checks its input, prepares destination, transparency plane and masks, and
// gives both corner lists to DistortQuads, which runs one or two Passes. Each Pass builds its
// quads and Scan walks the outline from the top row down, handing pixels to SpanPixel, which asks
// SourcePoint where to read. RowTerms must have run for the current row before Solve is called on
// a quad. State carries the bitmaps and progress across the passes; Work lasts for one.
struct Pt {
  int64_t x, y;
  bool operator==(const Pt& o) const { return x == o.x && y == o.y; }
};

// As LineCoeffs fills it, (-b, a) is the vector from the first point to the second, and
// SourcePoint uses it as such. For (0, 0) to (8, 4), a = 4 and b = -8. A line between equal points
// has a = b = 0.
struct Line {
  int64_t a, b, c;  // a x + b y + c = 0
};

Line LineCoeffs(const Pt& p0, const Pt& p1) {
  return {p1.y - p0.y, p0.x - p1.x, p1.x * p0.y - p0.x * p1.y};
}

// Line l[i] runs from p[i] to p[i + 1], wrapping at 3. The r terms depend on the row only and a on
// the corners only, so Solve need not work them out for each pixel. The value 100 in reserved lies
// outside 0..1 and so matches neither bound.
struct Quad {
  Pt p[4];
  Line l[4];
  int64_t r4 = 0, r5 = 0, r6 = 0;
  double a = 0;
  double reserved = 100;
};

// Sets the parts of Solve's coefficients that depend on y: r5 and r6 are the heights of P0 and P1
// above the row, r4 the row's share of b.
void RowTerms(Quad& q, int64_t y) {
  q.r5 = q.p[0].y - y;
  q.r6 = q.p[1].y - y;
  q.r4 = (q.p[1].x - q.p[2].x) * q.r5 + (q.p[3].x - q.p[0].x) * q.r6;
}

// The fraction t for which (x, row) lies on the line joining P0 + t (P3 -
// P0) and P1 + t (P2 - P1); false when there is none.
bool Solve(const Quad& q, int64_t x, double* t) {
  // The point and the two ends at fraction t lie on one line when a cross product is zero, which
  // gives a t^2 + b t + c = 0. For the square (0, 40), (40, 40), (40, 0), (0, 0) and the point (8,
  // 30), a = 0, b = 1600 and c = -400, so t = 0.25: 10 of 40 down.
  const double b = static_cast<double>(q.l[1].a * (q.p[0].x - x) + q.l[3].a * (q.p[1].x - x) + q.r4);
  const double c = static_cast<double>(q.r6 * (q.p[0].x - x) - q.r5 * (q.p[1].x - x));
  const double a = q.a;
  // Zero when the sides P0-P3 and P1-P2 are parallel, or one is a point. The test is exact because
  // a comes from an integer difference. The linear fraction is not limited to 0..1; SourcePoint
  // rejects extreme ones.
  if (a == 0) {
    if (b == 0) return false;
    *t = -c / b;
    return true;
  }
  // A negative discriminant means that no joining line passes through the point.
  const double d = b * b - 4 * a * c;
  if (d < 0) return false;
  const double s = std::sqrt(d);
  const double t1 = -(b + s) / (2 * a);
  if (t1 > 0 && t1 < 1) {
    *t = t1;
    return true;
  }
  const double t2 = -(b - s) / (2 * a);
  if (t2 > 0 && t2 < 1) {
    *t = t2;
    return true;
  }
  // Both roots are now outside the open interval 0..1. Each is moved to its nearer bound, with the
  // distance it had to move.
  auto bound = [](double r, double* distance) {
    if (r <= 0) {
      *distance = -r;
      return 0.0;
    }
    *distance = r - 1;
    return 1.0;
  };
  double d1, d2;
  const double b1 = bound(t1, &d1), b2 = bound(t2, &d2);
  // The root nearer to its bound wins, unless that bound is the reserved fraction of a doubled
  // corner; then the other is tried. The bounds are exactly 0.0 and 1.0, so comparing for equality
  // works.
  if (d2 > d1)
    *t = b1 != q.reserved ? b1 : (b2 != q.reserved ? b2 : b1);
  else
    *t = b2 != q.reserved ? b2 : b1;
  return true;
}

// The lines must be set before a, and a before the probe, since Solve reads them all.
void QuadInit(Quad& q, const Pt p[4]) {
  for (int i = 0; i < 4; ++i) q.p[i] = p[i];
  for (int i = 0; i < 4; ++i) q.l[i] = LineCoeffs(q.p[i], q.p[(i + 1) & 3]);
  q.a = static_cast<double>(q.l[3].b * q.l[1].a - q.l[1].b * q.l[3].a);
  q.reserved = 100;
  // A corner given twice (a triangle) has an ambiguous fraction; its own
  // fraction settles the choice between the bounds.
  for (int i = 0; i < 4; ++i)
    for (int j = i + 1; j < 4; ++j)
      if (q.p[i] == q.p[j]) {
        // Probing a copy keeps the row terms of q itself untouched. If corners 2 and 3 coincide in
        // a real triangle, both roots at that corner are 1, so reserved becomes 1 and Solve then
        // prefers 0. If Solve finds no fraction, reserved stays 100.
        Quad probe = q;
        RowTerms(probe, q.p[i].y);
        double t;
        if (Solve(probe, q.p[i].x, &t)) q.reserved = t;
        return;
      }
}

// Intersection of the lines p1p2 and p3p4; with the segment test only
// inside both segments, end points excluded.
bool IntersectLines(const Pt& p1, const Pt& p2, const Pt& p3, const Pt& p4, bool segments, Pt* out) {
  const double d1x = static_cast<double>(p2.x - p1.x), d1y = static_cast<double>(p2.y - p1.y);
  const double d2x = static_cast<double>(p4.x - p3.x), d2y = static_cast<double>(p4.y - p3.y);
  // Zero for parallel lines and also when either pair is a single point; out is not written then.
  const double g = d1x * d2y - d1y * d2x;
  if (g == 0) return false;
  const double ex = static_cast<double>(p3.x - p1.x), ey = static_cast<double>(p3.y - p1.y);
  // s is the fraction along p1p2 and u the one along p3p4. The crossing is rounded to the nearest
  // quarter pixel.
  const double s = (ex * d2y - ey * d2x) / g;
  const double u = (ex * d1y - ey * d1x) / g;
  if (segments && !(s > 0 && s < 1 && u > 0 && u < 1)) return false;
  out->x = std::llround(static_cast<double>(p1.x) + s * d1x);
  out->y = std::llround(static_cast<double>(p1.y) + s * d1y);
  return true;
}

// The point of a-b at the fraction that x has along c-d (measured along
// c-d's longer axis).
Pt ProportionalPoint(const Pt& a, const Pt& b, const Pt& c, const Pt& d, const Pt& x) {
  int64_t num, den;
  // The longer axis gives the finer fraction and is zero only when c and d coincide, in which case
  // a is returned. With c = (0, 0), d = (40, 10) and x = (10, 2) the fraction is 10 / 40, so a
  // side from (0, 0) to (80, 0) gives (20, 0).
  if (std::llabs(d.x - c.x) >= std::llabs(d.y - c.y)) {
    num = x.x - c.x;
    den = d.x - c.x;
  } else {
    num = x.y - c.y;
    den = d.y - c.y;
  }
  if (den == 0) return a;
  return {a.x + (b.x - a.x) * num / den, a.y + (b.y - a.y) * num / den};
}

// Even-odd rule.
bool PointInQuad(const Pt q[4], const Pt& p) {
  bool inside = false;
  for (int i = 0, j = 3; i < 4; j = i++) {
    // Counts an edge only when its ends lie on different sides of the row, which skips horizontal
    // edges and keeps the divisor below from being zero.
    if ((q[i].y > p.y) != (q[j].y > p.y)) {
      const double x = static_cast<double>(q[j].x - q[i].x) * static_cast<double>(p.y - q[i].y) /
                           static_cast<double>(q[j].y - q[i].y) +
                       static_cast<double>(q[i].x);
      if (static_cast<double>(p.x) < x) inside = !inside;
    }
  }
  return inside;
}

// The sum is twice the signed area, positive for counterclockwise order with y upward. A
// quadrilateral of no area counts as not counterclockwise.
bool IsCcw(const Pt q[4]) {
  double area = 0;
  for (int i = 0; i < 4; ++i) {
    const Pt& a = q[i];
    const Pt& b = q[(i + 1) & 3];
    area += static_cast<double>(a.x) * static_cast<double>(b.y) -
            static_cast<double>(b.x) * static_cast<double>(a.y);
  }
  return area > 0;
}

// Names the pixel layout, not the bitmap type: 8-bit paletted shares kByte with grey, 1-bit
// paletted shares kMono.
enum SpanKind { kRgb, kCmyk, kByte, kMono, kNone };

struct State {
  const RasterBitmap* source;
  RasterBitmap* destination;
  RasterContext* context;
  // Progress units: each pass is worth part, base holds what earlier passes have done, and total
  // is 200 for two passes. DistortQuads lowers it to 100 for a single one.
  uint32_t total = 200, part = 100, base = 0;
  bool smooth = false;
  bool plane = false;
  // One-bit working copies of the clip masks, both set or both null; RasterDistortBitmap releases
  // them.
  RasterBitmap* sourceMask = nullptr;
  RasterBitmap* destinationMask = nullptr;
  SpanKind kind = kNone;
};

// s is the source quad and c the destination quad. r is the destination with its corners in the
// order 0, 3, 2, 1, so that the same Solve gives the fraction down on c and the fraction across on
// r.
struct Work {
  State* state;
  Quad s, c, r;
};

// Weights of (v, w), (v + 1, w), (v, w + 1), (v + 1, w + 1) for the
// quarter fractions i (x) and j (y).
inline void Weights(int i, int j, int w[4]) {
  w[0] = (4 - i) * (4 - j);
  w[1] = i * (4 - j);
  w[2] = j * (4 - i);
  w[3] = i * j;
}

// The leftmost pixel is the highest bit: x = 10 is in byte 1, shifted down by 5. There is no range
// check; callers keep x and y inside the bitmap.
inline int BitAt(const RasterBitmap* b, int x, int y) {
  return (b->bits[static_cast<size_t>(y) * b->stride + (x >> 3)] >> (7 - (x & 7))) & 1;
}
inline void PutBit(RasterBitmap* b, int x, int y, int v) {
  uint8_t& byte = b->bits[static_cast<size_t>(y) * b->stride + (x >> 3)];
  const uint8_t m = static_cast<uint8_t>(0x80 >> (x & 7));
  byte = v ? static_cast<uint8_t>(byte | m) : static_cast<uint8_t>(byte & ~m);
}
inline const uint8_t* PlaneAt(const RasterPlane* p, int x, int y) {
  return p->data + static_cast<size_t>(y) * p->stride + x;
}

// Takes x alone, since y is already in the row terms of c and r. Returns false when the point has
// no source position, and SpanPixel then leaves the destination pixel as it was.
bool SourcePoint(Work& w, int64_t x, Pt* out) {
  double tv, tu;
  if (!Solve(w.c, x, &tv) || !Solve(w.r, x, &tu)) return false;
  // Fractions far outside 0 .. 1 belong to points far outside the source.
  if (!(std::fabs(tv) <= 1024) || !(std::fabs(tu) <= 1024)) return false;
  // The fractions in 1/65536 and the products brought back to quarter
  // pixels are rounded to nearest: truncating both (the first toward zero,
  // the second toward minus infinity) lands a point that should fall on a
  // quarter position just short of it on sides running right or up, so an
  // unchanged copy would slip by a pixel.
  const int64_t o = std::llround(65536.0 * tv);
  const int64_t k = std::llround(65536.0 * tu);
  // Adding half before the shift rounds to nearest, so half of 6 is (32768 * 6 + 32768) >> 16 = 3.
  // With fractions held to 1024 and sides to 2^27 quarter pixels, the product stays within 2^53.
  auto scale = [](int64_t f, int64_t v) { return (f * v + 0x8000) >> 16; };
  const Quad& s = w.s;
  // a1-a2 crosses the source at the fraction down, b1-b2 at the fraction across; the source point
  // is where they meet.
  const Pt a1 = {s.p[0].x + scale(o, s.l[3].b), s.p[0].y - scale(o, s.l[3].a)};
  const Pt a2 = {s.p[1].x - scale(o, s.l[1].b), s.p[1].y + scale(o, s.l[1].a)};
  const Pt b1 = {s.p[0].x - scale(k, s.l[0].b), s.p[0].y + scale(k, s.l[0].a)};
  const Pt b2 = {s.p[3].x + scale(k, s.l[2].b), s.p[3].y - scale(k, s.l[2].a)};
  if (IntersectLines(a1, a2, b1, b2, false, out)) return true;
  // If one of the two lines has shrunk to a point there is no crossing to compute, and that point
  // is the answer.
  if (a1 == a2) {
    *out = a1;
    return true;
  }
  if (b1 == b2) {
    *out = b1;
    return true;
  }
  return false;
}

void SpanPixel(Work& work, int64_t x, int64_t y) {
  State& st = *work.state;
  Pt sp;
  if (!SourcePoint(work, x, &sp)) return;
  const RasterBitmap* src = st.source;
  // Points outside the source bitmap are skipped. The sign is tested before the shift below, so v
  // and w are valid indices from here on.
  if (sp.x < 0 || sp.y < 0 || (sp.x >> 2) >= src->width || (sp.y >> 2) >= src->height) return;
  // Coordinates are in quarters: 13 is pixel 3 with fraction 1.
  const int v = static_cast<int>(sp.x >> 2), w = static_cast<int>(sp.y >> 2);
  RasterBitmap* dst = st.destination;
  // Not checked again, because Scan has already clipped x and y to the destination.
  const int dx = static_cast<int>(x >> 2), dy = static_cast<int>(y >> 2);
  // Without smoothing the pixel that holds the point is copied whole; its quarter fraction is
  // dropped.
  if (!st.smooth) {
    switch (st.kind) {
      case kRgb: std::memcpy(RasterPixelAddress(dst, dx, dy), RasterPixelAddress(src, v, w), 3); break;
      case kCmyk: std::memcpy(RasterPixelAddress(dst, dx, dy), RasterPixelAddress(src, v, w), 4); break;
      case kByte: *RasterPixelAddress(dst, dx, dy) = *RasterPixelAddress(src, v, w); break;
      case kMono: PutBit(dst, dx, dy, BitAt(src, v, w)); break;
      default: break;
    }
    if (st.destinationMask) PutBit(st.destinationMask, dx, dy, BitAt(st.sourceMask, v, w));
    if (st.plane)
      *const_cast<uint8_t*>(PlaneAt(dst->transparency, dx, dy)) = *PlaneAt(src->transparency, v, w);
    return;
  }
  // Smooth: the neighbours that exist, each with its weight; the blend is
  // divided by the sum of the weights used, so equal neighbours give their
  // own value at the last column or row too.
  int wt[4];
  Weights(static_cast<int>(sp.x & 3), static_cast<int>(sp.y & 3), wt);
  const bool right = v + 1 < src->width, up = w + 1 < src->height;
  const bool use[4] = {true, right, up, right && up};
  const int nx[4] = {v, v + 1, v, v + 1}, ny[4] = {w, w, w + 1, w + 1};
  int sum = 0, available = 0;
  for (int i = 0; i < 4; ++i)
    if (use[i]) {
      sum += wt[i];
      ++available;
    }
  // Works for colour bytes and transparency alike. On the last column with i = 2 and j = 0 only
  // weight 8 remains; dividing by 8 instead of 16 keeps the brightness.
  auto blend = [&](auto read) {
    int total = 0;
    for (int i = 0; i < 4; ++i)
      if (use[i]) total += wt[i] * read(nx[i], ny[i]);
    return static_cast<uint8_t>(sum ? total / sum : read(v, w));
  };
  if (st.kind == kMono) {
    int m = 0;
    for (int i = 0; i < 4; ++i)
      if (use[i] && BitAt(src, nx[i], ny[i])) m += wt[i];
    // With four neighbours 16 is the full weight, so a single clear neighbour of any weight clears
    // the pixel. The flags allow only 1, 2 or 4 neighbours, never 3; the lower limits of 4 and 8
    // serve the last row and column.
    const int need = available == 4 ? 16 : (available == 2 ? 8 : 4);
    PutBit(dst, dx, dy, m >= need);
  } else {
    const int channels = st.kind == kRgb ? 3 : (st.kind == kCmyk ? 4 : 1);
    uint8_t* d = RasterPixelAddress(dst, dx, dy);
    for (int c = 0; c < channels; ++c)
      d[c] = blend([&](int px, int py) { return RasterPixelAddress(src, px, py)[c]; });
  }
  if (st.destinationMask) {
    // The mask bit is set when one existing neighbour has it set, even at weight 0, so the
    // smoothed mask can reach a little further than the copied one.
    int any = 0;
    for (int i = 0; i < 4; ++i)
      if (use[i]) any |= BitAt(st.sourceMask, nx[i], ny[i]);
    PutBit(st.destinationMask, dx, dy, any);
  }
  if (st.plane)
    *const_cast<uint8_t*>(PlaneAt(dst->transparency, dx, dy)) =
        blend([&](int px, int py) { return *PlaneAt(src->transparency, px, py); });
}

void Scan(Work& work) {
  State& st = *work.state;
  // The chain walk below needs counterclockwise order. r has the same corners as c in reverse, so
  // one of them fits whenever the outline has an area.
  const Quad& outline = IsCcw(work.c.p) ? work.c : work.r;
  const Pt* p = outline.p;
  int top = 0, bottom = 0;
  for (int i = 1; i < 4; ++i) {
    if (p[i].y > p[top].y) top = i;
    if (p[i].y < p[bottom].y) bottom = i;
  }
  // Left chain: edges top -> top + 1 -> ...; right chain: top - 1 -> top, ...
  int left = top, right = (top + 3) & 3;
  const int64_t height4 = 4 * static_cast<int64_t>(st.destination->height);
  const int64_t width4 = 4 * static_cast<int64_t>(st.destination->width);
  // Rows above and below the destination are cut off here. For a height of 10, y starts at 39 at
  // most, which is row 9. An outline wholly outside leaves y0 below yEnd and the loop does not
  // run.
  const int64_t y0 = std::min<int64_t>(p[top].y, height4 - 1);
  const int64_t yEnd = std::max<int64_t>(p[bottom].y, 0);
  const int64_t rows = (y0 >> 2) - (yEnd >> 2) + 1;
  int64_t done = 0;
  for (int64_t y = y0; y >= yEnd && done < rows; y -= 4) {
    // Both quads need the terms of this row before any SpanPixel call, since Solve reads them.
    RowTerms(work.c, y);
    RowTerms(work.r, y);
    // Each chain moves on while the row is not above its edge's far corner
    // (or the edge is a point).
    for (int guard = 0; guard < 4; ++guard) {
      const Line& e = outline.l[left];
      const Pt& far = p[(left + 1) & 3];
      // An edge that ends at the lowest corner is kept, so the chain does not run past the bottom
      // and up the other side. The guard limits the walk when edges have shrunk to points.
      if (y <= far.y && far.y > p[bottom].y) {
        left = (left + 1) & 3;
        continue;
      }
      if (e.a == 0 && e.b == 0) {
        left = (left + 1) & 3;
        continue;
      }
      break;
    }
    // The right chain runs against the corner order, so its edge's lower end is p[right] itself
    // and the index counts down.
    for (int guard = 0; guard < 4; ++guard) {
      const Line& e = outline.l[right];
      const Pt& far = p[right];
      if (y <= far.y && far.y > p[bottom].y) {
        right = (right + 3) & 3;
        continue;
      }
      if (e.a == 0 && e.b == 0) {
        right = (right + 3) & 3;
        continue;
      }
      break;
    }
    const Line& le = outline.l[left];
    const Line& re = outline.l[right];
    // A horizontal edge has no single x for the row, so such a row is skipped.
    if (le.a != 0 && re.a != 0) {
      // Solves a x + b y + c = 0 for x. The edge from (0, 40) to (40, 0) has a = b = -40 and c =
      // 1600, so at y = 30 x is -(400 / -40) = 10.
      int64_t xl = -((le.b * y + le.c) / le.a);
      int64_t xr = -((re.b * y + re.c) / re.a);
      if (xl > xr) std::swap(xl, xr);
      if (xl < 0) xl = 0;
      if (xr > width4 - 1) xr = width4 - 1;
      for (int64_t x = xl; x <= xr; x += 4) SpanPixel(work, x, y);
    }
    ++done;
    // Called after each row, drawn or skipped. Halfway through the second of two passes it reports
    // 150 of 200. The callback's result is ignored, so it cannot stop the work.
    if (st.context && st.context->progress)
      (void)st.context->progress(st.base + static_cast<uint32_t>(st.part * done / rows), st.total,
                                 st.context->progressData);
  }
  st.base += st.part;
}

void Pass(State& st, const Pt s[4], const Pt e[4]) {
  Work w;
  w.state = &st;
  // Reversing the order while keeping corner 0 swaps the roles of down and across.
  const Pt r[4] = {e[0], e[3], e[2], e[1]};
  QuadInit(w.s, s);
  QuadInit(w.c, e);
  QuadInit(w.r, r);
  Scan(w);
}

// Corners of s and d are paired by index, so every split or swap must treat both lists alike. The
// arrays may be reordered in place.
void DistortQuads(State& st, Pt s[4], Pt d[4]) {
  Pt x;
  // The top and bottom sides cross. The two triangles meet at x, which stands twice in each; its
  // counterparts x1 and x2 on the source's top and bottom sides differ, so each half of the source
  // keeps four corners.
  if (IntersectLines(d[0], d[1], d[2], d[3], true, &x)) {
    const Pt x1 = ProportionalPoint(s[0], s[1], d[0], d[1], x);
    const Pt x2 = ProportionalPoint(s[2], s[3], d[2], d[3], x);
    const Pt sa[4] = {s[0], x1, x2, s[3]}, da[4] = {d[0], x, x, d[3]};
    const Pt sb[4] = {s[1], x1, x2, s[2]}, db[4] = {d[1], x, x, d[2]};
    Pass(st, sa, da);
    Pass(st, sb, db);
    return;
  }
  // The same for crossing left and right sides, with the source divided on those sides.
  if (IntersectLines(d[3], d[0], d[1], d[2], true, &x)) {
    const Pt x1 = ProportionalPoint(s[3], s[0], d[3], d[0], x);
    const Pt x2 = ProportionalPoint(s[1], s[2], d[1], d[2], x);
    const Pt sa[4] = {s[0], x1, x2, s[1]}, da[4] = {d[0], x, x, d[1]};
    const Pt sb[4] = {s[3], x1, x2, s[2]}, db[4] = {d[3], x, x, d[2]};
    Pass(st, sa, da);
    Pass(st, sb, db);
    return;
  }
  const Pt m1 = {(d[0].x + d[2].x) / 2, (d[0].y + d[2].y) / 2};
  const Pt m2 = {(d[1].x + d[3].x) / 2, (d[1].y + d[3].y) / 2};
  // The outline is convex when the midpoints of both diagonals lie inside. A concave one has one
  // diagonal outside, and it must be cut along the other.
  const bool in1 = PointInQuad(d, m1), in2 = PointInQuad(d, m2);
  if (in1 && in2) {
    st.total = 100;
    Pass(st, s, d);
    return;
  }
  // The split below always cuts from corner 1 to corner 3. Here the inner diagonal is 0-2, so
  // neighbours are swapped in both lists to bring it to those places.
  if (in1 && !in2) {
    std::swap(s[0], s[1]);
    std::swap(s[2], s[3]);
    std::swap(d[0], d[1]);
    std::swap(d[2], d[3]);
  }
  const Pt sa[4] = {s[1], s[0], s[0], s[3]}, da[4] = {d[1], d[0], d[0], d[3]};
  const Pt sb[4] = {s[1], s[2], s[2], s[3]}, db[4] = {d[1], d[2], d[2], d[3]};
  Pass(st, sa, da);
  Pass(st, sb, db);
}

SpanKind KindOf(const RasterBitmap* b) {
  switch (b->type) {
    case RASTER_RGB: return kRgb;
    case RASTER_CMYK: return kCmyk;
    case RASTER_GREY: return kByte;
    case RASTER_MONO: return kMono;
    case RASTER_PALETTED:
      // Paletted bitmaps of other depths give kNone, which makes RasterDistortBitmap return null.
      return b->bitsPerPixel == 8 ? kByte : (b->bitsPerPixel == 1 ? kMono : kNone);
    default: return kNone;
  }
}

bool HasMaskData(const RasterBitmap* b) { return b->clipMask && b->clipMask->data; }

}  // namespace

// Gives the places where the corners of sub land when rect is stretched onto q, in the order top
// left, top right, bottom right, bottom left. With rect 0..100 both ways and sub.right = 50, the
// second point is halfway between q[0] and q[1]. Results are cut toward zero, and a rect without
// width or height uses fraction 0.
void RasterDistortPoints(RasterPoint out[4], const RasterRect* sub, const RasterRect* rect,
                         const RasterPoint q[4]) {
  const double w = rect->right - rect->left, h = rect->top - rect->bottom;
  const int xs[4] = {sub->left, sub->right, sub->right, sub->left};
  const int ys[4] = {sub->top, sub->top, sub->bottom, sub->bottom};
  for (int i = 0; i < 4; ++i) {
    const double u = w != 0 ? (xs[i] - rect->left) / w : 0;
    const double v = h != 0 ? (ys[i] - rect->bottom) / h : 0;
    const double x = v * ((1 - u) * q[0].x + u * q[1].x) + (1 - v) * (u * q[2].x + (1 - u) * q[3].x);
    const double y = v * ((1 - u) * q[0].y + u * q[1].y) + (1 - v) * (u * q[2].y + (1 - u) * q[3].y);
    out[i] = {static_cast<int32_t>(x), static_cast<int32_t>(y)};
  }
}

RasterBitmap* RasterDistortBitmap(RasterContext* context, RasterBitmap* destination,
                                  const RasterBitmap* source, const RasterRect* rect,
                                  const RasterPoint corners[4]) {
  if (!context || !source || !rect || !corners || !source->bits) return nullptr;
  // A caller's destination must match the source type and may not be paletted; a paletted result
  // is possible only in a bitmap made here, which takes the source's palette.
  if (destination && (destination->type == RASTER_PALETTED || destination->type != source->type))
    return nullptr;
  // Quarter-pixel products of coordinates beyond 2^24 would not fit 64 bits.
  constexpr int32_t kFar = 1 << 24;
  auto far = [](int32_t v) { return v > kFar || v < -kFar; };
  for (int i = 0; i < 4; ++i)
    if (far(corners[i].x) || far(corners[i].y)) return nullptr;
  if (far(rect->left) || far(rect->right) || far(rect->top) || far(rect->bottom)) return nullptr;
  State st;
  st.source = source;
  st.context = context;
  st.kind = KindOf(source);
  if (st.kind == kNone) return nullptr;
  // Palette indices are not amounts of colour, so blending them would give unrelated entries.
  st.smooth = RasterGetQuality(context) == 2 && source->type != RASTER_PALETTED;
  RasterRect r;
  RasterNormalizeRect(&r, rect);
  RasterPoint moved[4];
  for (int i = 0; i < 4; ++i) moved[i] = corners[i];
  RasterRect bounds;
  RasterPointsBounds(&bounds, corners, 4);

  // Set only when the bitmap is created here, so that fail releases it but never the caller's
  // destination.
  RasterBitmap* made = nullptr;
  if (!destination) {
    const int w = bounds.right - bounds.left + 1, h = bounds.top - bounds.bottom + 1;
    if (w <= 0 || h <= 0) return nullptr;
    made = source->type == RASTER_PALETTED
               ? RasterCreatePalettedBitmap(source->palette, w, h, source->bitsPerPixel,
                                            source->planes, source->xResolution, source->yResolution)
               : RasterCreateBitmap(source->type, w, h, source->xResolution, source->yResolution);
    if (!made) return nullptr;
    RasterFillBits(made, 0);
    // Without a mask the area around the quadrilateral shows, so it gets the drawing colour. With
    // one it stays zero and the new clip mask leaves it out.
    if (!HasMaskData(source)) {
      RasterContext* fill = RasterCreateContext();
      if (!fill) {
        RasterFreeBitmap(made);
        return nullptr;
      }
      RasterFillRect(fill, made, 0, 0, w, h, &context->drawColour);
      RasterFreeContext(fill);
    }
    // Shifts the corners so that the lower left of their bounds becomes pixel (0, 0): with
    // bounds.left = -20, a corner at x = -20 moves to 0.
    for (auto& p : moved) {
      p.x -= bounds.left;
      p.y -= bounds.bottom;
    }
    destination = made;
  }
  st.destination = destination;
  auto fail = [&]() -> RasterBitmap* {
    RasterFreeBitmap(st.sourceMask);
    RasterFreeBitmap(st.destinationMask);
    RasterFreeBitmap(made);
    return nullptr;
  };
  if (source->transparency && source->transparency->data) {
    st.plane = true;
    if (!destination->transparency) {
      RasterPlane* plane = RasterCreatePlane(destination->width, destination->height);
      if (!plane) return fail();
      // Cleared first, because the passes write only the pixels that find a source point.
      RasterClearPlane(plane, 0);
      RasterSetTransparencyPlane(destination, plane);
    }
  }
  if (HasMaskData(source)) {
    st.sourceMask = RasterMonoFromRunMask(source->clipMask);
    st.destinationMask = HasMaskData(destination)
                             ? RasterMonoFromRunMask(destination->clipMask)
                             : RasterCreateBitmap(RASTER_MONO, destination->width,
                                                  destination->height, 0, 0);
    if (!st.sourceMask || !st.destinationMask) return fail();
    // An existing destination mask is emptied as well, so the final mask holds only what this call
    // sets.
    RasterFillBits(st.destinationMask, 0);
  }
  // Corners go top left, top right, bottom right, bottom left, so corners[0] is where the source's
  // top left lands.
  Pt s[4] = {{4 * static_cast<int64_t>(r.left), 4 * static_cast<int64_t>(r.top)},
             {4 * static_cast<int64_t>(r.right), 4 * static_cast<int64_t>(r.top)},
             {4 * static_cast<int64_t>(r.right), 4 * static_cast<int64_t>(r.bottom)},
             {4 * static_cast<int64_t>(r.left), 4 * static_cast<int64_t>(r.bottom)}};
  Pt d[4];
  for (int i = 0; i < 4; ++i) d[i] = {4 * static_cast<int64_t>(moved[i].x), 4 * static_cast<int64_t>(moved[i].y)};
  DistortQuads(st, s, d);
  if (st.destinationMask) {
    RunMask* mask = RasterRunMaskFromMono(st.destinationMask);
    // The pixels are already drawn by now, so a null result does not mean that a caller's
    // destination is unchanged.
    if (!mask) return fail();
    RasterFreeRunMask(RasterSetClipMask(destination, mask));
  }
  RasterFreeBitmap(st.sourceMask);
  RasterFreeBitmap(st.destinationMask);
  return destination;
}
