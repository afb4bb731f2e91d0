// Span generation for ellipses, rounded rectangles and polygons.
#include "platform/gdi/scan.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <iterator>
#include <map>

namespace gdi {
namespace {

const double kEpsilon = 1e-9;

// The pixels of row y whose centres lie within half-width `hw` of `cx`.
const double kLimit = 1 << 27;

int ClampToInt(double v) { return static_cast<int>(std::clamp(v, -kLimit, kLimit)); }

// ClampToInt(std::ceil(v)) without the library call inside the limit.
int CeilToInt(double v) {
  if (v > -kLimit && v < kLimit) {
    const long long t = static_cast<long long>(v);
    return static_cast<int>(t + (v > static_cast<double>(t) ? 1 : 0));
  }
  return ClampToInt(std::ceil(v));
}

void CentredRun(int y, double cx, double hw, double minX, double maxX, std::vector<Span>* out) {
  int x0 = ClampToInt(std::ceil(cx - hw - 0.5 - kEpsilon));
  int x1 = ClampToInt(std::floor(cx + hw - 0.5 + kEpsilon) + 1);
  x0 = std::max(x0, ClampToInt(std::ceil(minX - kEpsilon)));
  x1 = std::min(x1, ClampToInt(std::floor(maxX + kEpsilon)));
  if (x0 < x1) out->push_back(Span{y, x0, x1});
}

// The rows from `top` to `bottom` (pixel edges), cut to the limit.
void RowRange(double top, double bottom, RowLimit rows, int* y0, int* y1) {
  *y0 = std::max(ClampToInt(std::floor(top)), rows.top);
  *y1 = std::min(ClampToInt(std::ceil(bottom)), rows.bottom);
}

}  // namespace

std::vector<Span> EllipseSpans(double left, double top, double right, double bottom, RowLimit rows) {
  std::vector<Span> spans;
  if (right < left) std::swap(left, right);
  if (bottom < top) std::swap(top, bottom);
  double a = (right - left) / 2, b = (bottom - top) / 2;
  if (a <= 0 || b <= 0) return spans;
  double cx = left + a, cy = top + b;
  int y0, y1;
  RowRange(top, bottom, rows, &y0, &y1);
  for (int y = y0; y < y1; ++y) {
    double dy = (y + 0.5 - cy) / b;
    if (std::fabs(dy) > 1 + kEpsilon) continue;
    double hw = a * std::sqrt(std::max(0.0, 1 - dy * dy));
    CentredRun(y, cx, hw, left, right, &spans);
  }
  return spans;
}

std::vector<Span> RoundRectSpans(double left, double top, double right, double bottom, double cw, double ch,
                                 RowLimit rows) {
  std::vector<Span> spans;
  if (right < left) std::swap(left, right);
  if (bottom < top) std::swap(top, bottom);
  double w = right - left, h = bottom - top;
  if (w <= 0 || h <= 0) return spans;
  double a = std::min(std::fabs(cw), w) / 2, b = std::min(std::fabs(ch), h) / 2;
  double cx = left + w / 2;
  int y0, y1;
  RowRange(top, bottom, rows, &y0, &y1);
  if (a <= 0 || b <= 0) {
    for (int y = y0; y < y1; ++y)
      if (y + 0.5 >= top && y + 0.5 < bottom) CentredRun(y, cx, w / 2, left, right, &spans);
    return spans;
  }
  for (int y = y0; y < y1; ++y) {
    double yc = y + 0.5;
    if (yc < top || yc > bottom) continue;
    double dy = 0;
    if (yc < top + b)
      dy = (top + b - yc) / b;
    else if (yc > bottom - b)
      dy = (yc - (bottom - b)) / b;
    if (dy > 1 + kEpsilon) continue;
    double hw = w / 2 - a + a * std::sqrt(std::max(0.0, 1 - dy * dy));
    CentredRun(y, cx, hw, left, right, &spans);
  }
  return spans;
}

namespace {

struct Edge {
  double x0, y0, x1, y1;
  int dir;
};
// An active edge with its crossing of the current row; the edge's
// constants ride along so that a row's update reads no other list.
struct Crossing {
  double x;
  double x0, y0, dx, dy, y1;  // dx, dy: x1 - x0, y1 - y0
  int dir;
};
// The scan conversion's work lists, kept per thread: a stroke sends
// thousands of small polygons, each of which would allocate them afresh.
struct PolygonScratch {
  std::vector<Edge> edges;
  std::vector<Crossing> xs, merged;
  bool busy = false;
};

}  // namespace

std::vector<Span> PolygonSpans(const std::vector<Contour>& contours, int fillMode, RowLimit rows) {
  thread_local PolygonScratch kept;
  PolygonScratch own;
  PolygonScratch& scratch = kept.busy ? own : kept;
  scratch.busy = true;
  struct Release {
    PolygonScratch& s;
    ~Release() {
      s.busy = false;
      // A list grown past a few megabytes by one huge shape is handed back.
      if (s.edges.capacity() > (1u << 17)) std::vector<Edge>().swap(s.edges);
      if (s.xs.capacity() > (1u << 17)) std::vector<Crossing>().swap(s.xs);
      if (s.merged.capacity() > (1u << 17)) std::vector<Crossing>().swap(s.merged);
    }
  } release{scratch};
  std::vector<Edge>& edges = scratch.edges;
  edges.clear();
  double ymin = 1e300, ymax = -1e300;
  for (const Contour& c : contours) {
    size_t n = c.size();
    if (n < 2) continue;
    for (size_t i = 0; i < n; ++i) {
      PointF a = c[i], b = c[(i + 1) % n];
      if (a.y == b.y) continue;
      int dir = 1;
      if (a.y > b.y) {
        std::swap(a, b);
        dir = -1;
      }
      edges.push_back(Edge{a.x, a.y, b.x, b.y, dir});
      ymin = std::min(ymin, a.y);
      ymax = std::max(ymax, b.y);
    }
  }
  std::vector<Span> spans;
  if (edges.empty()) return spans;
  std::sort(edges.begin(), edges.end(), [](const Edge& a, const Edge& b) { return a.y0 < b.y0; });
  // Rows whose centre lies in [ymin, ymax).
  double first = std::max(std::ceil(ymin - 0.5), static_cast<double>(rows.top));
  double last = std::min(std::ceil(ymax - 0.5), static_cast<double>(rows.bottom));
  // Every span ends at a crossing: room for half the crossings within the
  // rows (bounded; the room is only claimed, not touched) spares the copies
  // of a growing list on shapes of many edges.
  double crossings = 0;
  for (const Edge& e : edges)
    crossings += std::max(0.0, std::min(std::ceil(e.y1 - 0.5), last) - std::max(std::ceil(e.y0 - 0.5), first));
  spans.reserve(static_cast<size_t>(std::min(crossings / 2, double(1 << 22))));
  // The active edges stay ordered by their crossing of the previous row: from
  // one row to the next the order changes only where edges cross or start,
  // so an insertion sort brings it up to date in about linear time (a row
  // that needs many moves is sorted afresh).  Crossings of equal x may come
  // in either order; the spans they give cover the same pixels.
  std::vector<Crossing>& xs = scratch.xs;
  xs.clear();
  size_t next = 0;
  auto inside = [fillMode](int w) { return fillMode == WINDING ? w != 0 : (w & 1) != 0; };
  for (long y = static_cast<long>(first); y < static_cast<long>(last); ++y) {
    double yc = y + 0.5;
    // The edges still active, in place and in order, with this row's x.
    // Each edge is updated where it lies; only edges behind a finished one
    // move.
    size_t kept = 0;
    for (size_t r = 0; r < xs.size(); ++r) {
      Crossing& c = xs[r];
      if (c.y1 <= yc) continue;
      c.x = c.x0 + (yc - c.y0) * c.dx / c.dy;
      if (kept != r) xs[kept] = c;
      ++kept;
    }
    xs.resize(kept);
    // The edges carried over come nearly in order: an insertion sort that
    // touches only the edges out of place.
    size_t moves = 0;
    const size_t budget = 8 * kept + 64;
    for (size_t i = 1; i < kept && moves <= budget; ++i) {
      if (!(xs[i - 1].x > xs[i].x)) continue;
      const Crossing c = xs[i];
      size_t j = i;
      for (; j > 0 && xs[j - 1].x > c.x; --j) xs[j] = xs[j - 1];
      moves += i - j;
      xs[j] = c;
    }
    auto byX = [](const Crossing& a, const Crossing& b) { return a.x < b.x; };
    if (moves > budget) std::sort(xs.begin(), xs.end(), byX);
    // The edges starting on this row are sorted among themselves and merged
    // in, rather than each moved through the whole list.
    for (; next < edges.size() && edges[next].y0 <= yc; ++next) {
      const Edge& e = edges[next];
      if (e.y1 <= yc) continue;
      const double dx = e.x1 - e.x0, dy = e.y1 - e.y0;
      xs.push_back(Crossing{e.x0 + (yc - e.y0) * dx / dy, e.x0, e.y0, dx, dy, e.y1, e.dir});
    }
    if (xs.size() > kept) {
      std::sort(xs.begin() + static_cast<ptrdiff_t>(kept), xs.end(), byX);
      if (kept > 0 && xs[kept].x < xs[kept - 1].x) {
        std::vector<Crossing>& merged = scratch.merged;
        merged.clear();
        std::merge(xs.begin(), xs.begin() + static_cast<ptrdiff_t>(kept), xs.begin() + static_cast<ptrdiff_t>(kept),
                   xs.end(), std::back_inserter(merged), byX);
        xs.swap(merged);
      }
    }
    int winding = 0;
    double start = 0;
    for (const Crossing& c : xs) {
      bool was = inside(winding);
      winding += fillMode == WINDING ? c.dir : 1;
      bool is = inside(winding);
      if (!was && is) {
        start = c.x;
      } else if (was && !is) {
        int x0 = CeilToInt(start - 0.5);
        int x1 = CeilToInt(c.x - 0.5);
        if (x0 < x1) spans.push_back(Span{static_cast<int>(y), x0, x1});
      }
    }
  }
  return spans;
}

std::vector<Span> OutlineSpans(const std::vector<Span>& rows) {
  std::map<int, Span> byRow;
  for (const Span& s : rows) {
    auto it = byRow.find(s.y);
    if (it == byRow.end())
      byRow[s.y] = s;
    else {
      it->second.x0 = std::min(it->second.x0, s.x0);
      it->second.x1 = std::max(it->second.x1, s.x1);
    }
  }
  std::vector<Span> out;
  for (const auto& [y, s] : byRow) {
    auto up = byRow.find(y - 1), down = byRow.find(y + 1);
    int in0 = s.x0 + 1, in1 = s.x1 - 1;
    if (up == byRow.end() || down == byRow.end()) {
      in0 = in1 = s.x0;  // no interior on the first and last rows
    } else {
      in0 = std::max({in0, up->second.x0, down->second.x0});
      in1 = std::min({in1, up->second.x1, down->second.x1});
    }
    if (in0 >= in1) {
      out.push_back(s);
    } else {
      if (s.x0 < in0) out.push_back(Span{y, s.x0, in0});
      if (in1 < s.x1) out.push_back(Span{y, in1, s.x1});
    }
  }
  return out;
}

std::vector<Span> SubtractSpans(const std::vector<Span>& a, const std::vector<Span>& b) {
  Region r = Region::Combine(Region::FromSpans(a), Region::FromSpans(b), RGN_DIFF);
  std::vector<Span> out;
  for (const Band& band : r.Bands())
    for (int y = band.top; y < band.bottom; ++y)
      for (size_t k = 0; k < band.xs.size(); k += 2) out.push_back(Span{y, band.xs[k], band.xs[k + 1]});
  return out;
}

}  // namespace gdi
