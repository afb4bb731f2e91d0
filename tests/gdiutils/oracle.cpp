/*
 * Flattens a path into straight edges, then either scans them row by row for even-odd coverage or
 * measures pixel distances to them. Both uses share the one flattening, so the mask of doubtful
 * pixels follows the same chords as the coverage it excuses. The shape builders supply closed
 * paths as operands, and the same arguments give the same shape on each run.
 */
#include "oracle.h"

#include <algorithm>
#include <cmath>

namespace {

struct Edge {
  double x0, y0, x1, y1;
};

std::vector<Edge> Edges(const PathPoint* p, const BYTE* t, int n) {
  std::vector<Edge> e;
  int s = -1, last = -1;
  // Adds the missing side back to the move-to, also for open subpaths, so each subpath meets a
  // scanline an even number of times.
  auto closeSub = [&]() {
    if (s >= 0 && last >= 0 && (p[last].x != p[s].x || p[last].y != p[s].y))
      e.push_back({double(p[last].x), double(p[last].y), double(p[s].x), double(p[s].y)});
  };
  for (int i = 0; i < n; ++i) {
    if (PathIsMove(t[i])) {
      closeSub();
      s = last = i;
    } else if (PathIsControl(t[i])) {
      // Control nodes leave `last` alone; the curve end needs it to find its start exactly three
      // nodes back.
      continue;
    } else if (PathIsCurveEnd(t[i]) && last >= 0 && i - 3 == last) {
      double px = p[last].x, py = p[last].y;
      for (int k = 1; k <= 64; ++k) {
        double u = k / 64.0, v = 1 - u;
        double x = v * v * v * p[i - 3].x + 3 * v * v * u * p[i - 2].x + 3 * v * u * u * p[i - 1].x + u * u * u * p[i].x;
        double y = v * v * v * p[i - 3].y + 3 * v * v * u * p[i - 2].y + 3 * v * u * u * p[i - 1].y + u * u * u * p[i].y;
        e.push_back({px, py, x, y});
        px = x;
        py = y;
      }
      last = i;
    } else if (last >= 0) {
      e.push_back({double(p[last].x), double(p[last].y), double(p[i].x), double(p[i].y)});
      last = i;
    }
  }
  closeSub();
  return e;
}

}  // namespace

Coverage Rasterise(const PathPoint* points, const BYTE* types, int count) {
  Coverage c(kOracleSize * kOracleSize, 0);
  std::vector<Edge> edges = Edges(points, types, count);
  std::vector<double> xs;
  for (int row = 0; row < kOracleSize; ++row) {
    double y = (row + 0.5) * kOraclePixel;
    xs.clear();
    for (const Edge& e : edges) {
      // Half-open test: a vertex lying on the scanline counts for one of two edges passing through
      // it, not both. Horizontal edges drop out here too, which keeps the division below from a
      // zero divisor.
      if ((e.y0 <= y) == (e.y1 <= y)) continue;
      xs.push_back(e.x0 + (y - e.y0) * (e.x1 - e.x0) / (e.y1 - e.y0));
    }
    std::sort(xs.begin(), xs.end());
    // Sorted crossings pair up as enter and leave. Crossings at 0, 1000, 2000 and 3000 fill
    // columns 0 to 9 and 20 to 29.
    for (size_t k = 0; k + 1 < xs.size(); k += 2) {
      for (int col = 0; col < kOracleSize; ++col) {
        double x = (col + 0.5) * kOraclePixel;
        if (x > xs[k] && x < xs[k + 1]) c[row * kOracleSize + col] = 1;
      }
    }
  }
  return c;
}

void MarkNearOutline(const OraclePath& p, double pixels, Coverage* mask) {
  // A mask already in use is kept, so calls for several paths add up.
  if (mask->empty()) mask->assign(kOracleSize * kOracleSize, 0);
  double d = pixels * kOraclePixel;
  for (const Edge& e : Edges(p.points.data(), p.types.data(), p.count())) {
    int c0 = std::max(0, int(std::floor((std::min(e.x0, e.x1) - d) / kOraclePixel)));
    int c1 = std::min(kOracleSize - 1, int(std::ceil((std::max(e.x0, e.x1) + d) / kOraclePixel)));
    int r0 = std::max(0, int(std::floor((std::min(e.y0, e.y1) - d) / kOraclePixel)));
    int r1 = std::min(kOracleSize - 1, int(std::ceil((std::max(e.y0, e.y1) + d) / kOraclePixel)));
    double dx = e.x1 - e.x0, dy = e.y1 - e.y0, len2 = dx * dx + dy * dy;
    for (int r = r0; r <= r1; ++r)
      for (int c = c0; c <= c1; ++c) {
        double x = (c + 0.5) * kOraclePixel, y = (r + 0.5) * kOraclePixel;
        // Projects the pixel centre onto the edge; a zero-length edge is measured as a point.
        double t = len2 > 0 ? ((x - e.x0) * dx + (y - e.y0) * dy) / len2 : 0;
        t = std::clamp(t, 0.0, 1.0);
        double ex = e.x0 + t * dx - x, ey = e.y0 + t * dy - y;
        if (ex * ex + ey * ey <= d * d) (*mask)[r * kOracleSize + c] = 1;
      }
  }
}

int CountSet(const Coverage& c) {
  int n = 0;
  for (uint8_t v : c) n += v;
  return n;
}

OraclePath Square(LONG x0, LONG y0, LONG x1, LONG y1, bool ccw) {
  OraclePath p;
  p.Move(x0, y0);
  if (ccw) {
    p.Line(x1, y0);
    p.Line(x1, y1);
    p.Line(x0, y1);
  } else {
    p.Line(x0, y1);
    p.Line(x1, y1);
    p.Line(x1, y0);
  }
  p.Close();
  return p;
}

OraclePath Circle(LONG cx, LONG cy, LONG r) {
  // Usual handle length for a quarter circle as one cubic; r = 5000 gives k = 2761.
  LONG k = static_cast<LONG>(std::lround(r * 0.5522847498));
  OraclePath p;
  p.Move(cx + r, cy);
  p.Curve(cx + r, cy + k, cx + k, cy + r, cx, cy + r);
  p.Curve(cx - k, cy + r, cx - r, cy + k, cx - r, cy);
  p.Curve(cx - r, cy - k, cx - k, cy - r, cx, cy - r);
  p.Curve(cx + k, cy - r, cx + r, cy - k, cx + r, cy);
  // The last curve already ends on the start, so the flag suffices and the path has 13 nodes.
  p.types.back() |= PATH_CLOSED;
  return p;
}

OraclePath StarPolygon(uint32_t seed, int n, LONG cx, LONG cy, LONG rmin, LONG rmax) {
  // Xorshift never leaves a zero state; the 1 added keeps seed 0 off it.
  uint32_t s = seed * 2654435761u + 1;
  auto next = [&s]() {
    s ^= s << 13;
    s ^= s >> 17;
    s ^= s << 5;
    return s;
  };
  OraclePath p;
  for (int i = 0; i < n; ++i) {
    // Each vertex stays between 0.2 and 0.8 of its own slot of the turn, so the angles rise
    // strictly and the sides do not cross.
    double a = 2 * M_PI * (i + 0.2 + 0.6 * (next() % 1000) / 1000.0) / n;
    double r = rmin + (rmax - rmin) * ((next() % 10000) / 10000.0);
    LONG x = cx + static_cast<LONG>(std::lround(r * std::cos(a)));
    LONG y = cy + static_cast<LONG>(std::lround(r * std::sin(a)));
    if (i == 0) p.Move(x, y);
    else p.Line(x, y);
  }
  p.Close();
  return p;
}
