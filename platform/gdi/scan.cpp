// Span generation for ellipses, rounded rectangles and polygons.
#include "platform/gdi/scan.h"

#include <algorithm>
#include <climits>
#include <cstdint>
#include <cmath>
#include <iterator>
#include <map>
#include <memory>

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

// An active edge with the pixel its crossing of the current row starts,
// key = ceil(x - 0.5).  The pixels a row fills depend on the keys alone (a
// pixel is inside when the crossings at or left of its centre, those of key
// at most its x, leave the row inside), so the active list is kept in key
// order.  Two kinds: one that finds x by dividing in doubles, for any ends,
// and one that steps exactly in integers (EdgeStep), for integer ends.
struct DividedCrossing {
  int key;
  int dir;
  double x0, y0, dx, dy, y1;  // dx, dy: x1 - x0, y1 - y0
  static DividedCrossing Start(const Edge& e, long, double yc) {
    DividedCrossing c{0, e.dir, e.x0, e.y0, e.x1 - e.x0, e.y1 - e.y0, e.y1};
    c.Find(yc);
    return c;
  }
  bool Ends(long, double yc) const { return y1 <= yc; }
  void Advance(double yc) { Find(yc); }
  int Key() const { return key; }
  void Find(double yc) { key = CeilToInt(x0 + (yc - y0) * dx / dy - 0.5); }
};

// 32 bytes, copied whole as two 16-byte halves: a crossing written on one
// row is read back on the next in the same pieces (a read across the pieces
// of recent writes would stall).
struct alignas(16) SteppedCrossing {
  EdgeStep step;
  int dir;
  int yEnd;  // the first row the edge no longer crosses
  int unused = 0;
  int Key() const { return step.key; }
  static SteppedCrossing Start(const Edge& e, long y, double) {
    return SteppedCrossing{EdgeStep::At(static_cast<int>(e.x0), static_cast<int>(e.y0), static_cast<int>(e.x1),
                                        static_cast<int>(e.y1), y),
                           e.dir, static_cast<int>(e.y1), 0};
  }
  bool Ends(long y, double) const { return y >= yEnd; }
  void Advance(double) { step.Next(); }
};

bool gExactStepping = true;

// The scan conversion's work lists, kept per thread: a stroke sends
// thousands of small polygons, each of which would allocate them afresh.
struct PolygonScratch {
  std::vector<Edge> edges;
  std::vector<DividedCrossing> divided, dividedMerged;
  std::vector<SteppedCrossing> stepped, steppedMerged;
  std::vector<int> row;  // the runs of the current row
  bool busy = false;
  std::vector<DividedCrossing>& Active(DividedCrossing*) { return divided; }
  std::vector<DividedCrossing>& Merged(DividedCrossing*) { return dividedMerged; }
  std::vector<SteppedCrossing>& Active(SteppedCrossing*) { return stepped; }
  std::vector<SteppedCrossing>& Merged(SteppedCrossing*) { return steppedMerged; }
};

template <class V>
void HandBack(V& v) {
  // A list grown past a few megabytes by one huge shape is handed back.
  if (v.capacity() > (1u << 17)) V().swap(v);
}

// Puts c, the crossing at xs[i], among the ordered xs[0, i); the moves made.
template <class Crossing>
size_t MoveIntoPlace(std::vector<Crossing>& xs, size_t i, const Crossing c) {
  size_t j = i;
  for (; j > 0 && xs[j - 1].Key() > c.Key(); --j) xs[j] = xs[j - 1];
  xs[j] = c;
  return i - j;
}

// The rows [first, last) of the edges (sorted by y0), row by row to `out`.
template <class Crossing>
void ScanRows(PolygonScratch& scratch, int fillMode, long first, long last, SpanRows& out) {
  const std::vector<Edge>& edges = scratch.edges;
  // The active edges stay ordered by their key on the previous row: from
  // one row to the next the order changes only where edges cross or start,
  // so an insertion sort brings it up to date in about linear time (a row
  // that needs many moves is sorted afresh).  Crossings of equal key may
  // come in either order; the spans they give cover the same pixels.
  std::vector<Crossing>& xs = scratch.Active(static_cast<Crossing*>(nullptr));
  std::vector<int>& row = scratch.row;
  xs.clear();
  size_t next = 0;
  auto byKey = [](const Crossing& a, const Crossing& b) { return a.Key() < b.Key(); };
  for (long y = first; y < last; ++y) {
    const double yc = y + 0.5;
    // The edges still active, in place and in order, with this row's key;
    // only edges behind a finished one move.  Each is read whole, updated in
    // registers and written back whole (a wide read of fields just written
    // one by one would stall).  The first crossing found out of order is
    // where the sort below starts.
    size_t kept = 0, unsorted = SIZE_MAX;
    int previous = INT_MIN;
    for (size_t r = 0; r < xs.size(); ++r) {
      Crossing c = xs[r];
      if (c.Ends(y, yc)) continue;
      c.Advance(yc);
      if (c.Key() < previous && unsorted == SIZE_MAX) unsorted = kept;
      previous = c.Key();
      xs[kept++] = c;
    }
    xs.resize(kept);
    // The edges carried over come nearly in order: an insertion sort that
    // touches only the edges out of place.
    if (unsorted != SIZE_MAX) {
      size_t moves = 0;
      const size_t budget = 8 * kept + 64;
      for (size_t i = unsorted; i < kept && moves <= budget; ++i) {
        if (!(xs[i - 1].Key() > xs[i].Key())) continue;
        moves += MoveIntoPlace(xs, i, Crossing(xs[i]));
      }
      if (moves > budget) std::sort(xs.begin(), xs.end(), byKey);
    }
    // The edges starting on this row: among few edges (the pieces of a
    // stroke) each is moved into place as it comes; among many they are
    // sorted among themselves and merged in, rather than each moved through
    // the whole list.
    const bool few = kept <= 16;
    for (; next < edges.size() && edges[next].y0 <= yc; ++next) {
      const Edge& e = edges[next];
      if (e.y1 <= yc) continue;
      const Crossing c = Crossing::Start(e, y, yc);
      xs.push_back(c);
      if (few) MoveIntoPlace(xs, xs.size() - 1, c);
    }
    if (!few && xs.size() > kept) {
      std::sort(xs.begin() + static_cast<ptrdiff_t>(kept), xs.end(), byKey);
      if (kept > 0 && xs[kept].Key() < xs[kept - 1].Key()) {
        std::vector<Crossing>& merged = scratch.Merged(static_cast<Crossing*>(nullptr));
        merged.clear();
        std::merge(xs.begin(), xs.begin() + static_cast<ptrdiff_t>(kept), xs.begin() + static_cast<ptrdiff_t>(kept),
                   xs.end(), std::back_inserter(merged), byKey);
        xs.swap(merged);
      }
    }
    // The runs: between the crossings that take the row inside and those
    // that take it out.
    if (row.size() < xs.size() + 2) row.resize(xs.size() + 2);
    int* put = row.data();
    if (fillMode == WINDING) {
      int winding = 0, start = 0;
      for (const Crossing& c : xs) {
        const int was = winding;
        winding += c.dir;
        if (was == 0) {
          start = c.Key();
        } else if (winding == 0 && start < c.Key()) {
          put[0] = start;
          put[1] = c.Key();
          put += 2;
        }
      }
    } else {
      for (size_t k = 0; k + 1 < xs.size(); k += 2) {
        put[0] = xs[k].Key();
        put[1] = xs[k + 1].Key();
        put += put[0] < put[1] ? 2 : 0;
      }
    }
    if (put != row.data()) out.Row(static_cast<int>(y), row.data(), static_cast<size_t>(put - row.data()));
  }
}

bool gMonotoneScan = true;

// One side of a y-monotone contour, from its lowest corner up to its
// highest, forward or backward through the corners.  Key is asked for rows
// in rising order, each crossed by the side.
class Chain {
 public:
  Chain(const Contour& c, size_t from, bool forward) : c_(c), at_(from), forward_(forward) {}
  // The key of row y's crossing, as an active edge steps it.  An edge is
  // started with its key alone; the step (a second division) is worked out
  // when the edge goes on to a second row.
  int Key(long y) {
    if (y < yEnd_) {
      if (!stepped_) {
        step_ = EdgeStep::At(x0_, y0_, x1_, static_cast<int>(yEnd_), y - 1);
        stepped_ = true;
      }
      step_.Next();
      return step_.key;
    }
    // On to the edge that crosses row y: the edges passed end at or above
    // it, so the one found starts at or below it.
    for (;;) {
      const size_t next = forward_ ? (at_ + 1 == c_.size() ? 0 : at_ + 1) : (at_ == 0 ? c_.size() - 1 : at_ - 1);
      const PointF a = c_[at_], b = c_[next];
      at_ = next;
      if (b.y > y) {
        x0_ = static_cast<int>(a.x);
        y0_ = static_cast<int>(a.y);
        x1_ = static_cast<int>(b.x);
        yEnd_ = static_cast<long>(b.y);
        stepped_ = false;
        return EdgeStep::KeyAt(x0_, y0_, x1_, static_cast<int>(yEnd_), y);
      }
    }
  }

 private:
  const Contour& c_;
  size_t at_;
  bool forward_;
  bool stepped_ = false;
  int x0_ = 0, y0_ = 0, x1_ = 0;
  EdgeStep step_{};
  long yEnd_ = LONG_MIN;
};

// A contour of integer corners within the exact stepping's range whose
// corners rise from a lowest one to a highest one and fall back (y-monotone:
// the rises and falls between corners change sign twice round the contour)
// crosses every row centre between them exactly twice, once going up and
// once going down, whatever the crossing of its two sides: both rules fill
// the pixels between the two keys.  These rows straight from the two sides,
// with no edge list or sort, sent a block of rows at a time; false (nothing
// sent) for any other contour.
bool MonotoneRows(const Contour& c, RowLimit rows, SpanRows& out) {
  const size_t n = c.size();
  if (n < 3) return false;
  const double lim = EdgeStep::kExactStepLimit;
  size_t low = 0;
  double ymax = c[0].y;
  int changes = 0, first = 0, last = 0;
  for (size_t i = 0; i < n; ++i) {
    const PointF p = c[i];
    // Integers within the range (the casts only once the range is known).
    if (!(std::fabs(p.x) <= lim && std::fabs(p.y) <= lim)) return false;
    if (static_cast<double>(static_cast<int>(p.x)) != p.x || static_cast<double>(static_cast<int>(p.y)) != p.y)
      return false;
    if (p.y < c[low].y) low = i;
    ymax = std::max(ymax, p.y);
    const double q = c[i + 1 == n ? 0 : i + 1].y;
    const int sign = (q > p.y) - (q < p.y);
    if (sign == 0) continue;
    if (first == 0) first = sign;
    changes += last != 0 && sign != last;
    last = sign;
  }
  changes += first != last;
  if (changes != 2 && first != 0) return false;
  const double ymin = c[low].y;
  const long top = static_cast<long>(std::max(std::ceil(ymin - 0.5), static_cast<double>(rows.top)));
  const long bottom = static_cast<long>(std::min(std::ceil(ymax - 0.5), static_cast<double>(rows.bottom)));
  if (!(top < bottom)) return true;
  if (out.expects) out.Expect(static_cast<size_t>(std::min(bottom - top, 1L << 22)));
  Chain up(c, low, true), down(c, low, false);
  constexpr int kBlock = 64;
  int runs[2 * kBlock];
  for (long y0 = top; y0 < bottom; y0 += kBlock) {
    const int count = static_cast<int>(std::min<long>(kBlock, bottom - y0));
    for (int k = 0; k < count; ++k) {
      const int a = up.Key(y0 + k), b = down.Key(y0 + k);
      runs[2 * k] = std::min(a, b);
      runs[2 * k + 1] = std::max(a, b);
    }
    out.Runs(static_cast<int>(y0), count, runs);
  }
  return true;
}

}  // namespace

void PolygonRows(const std::vector<Contour>& contours, int fillMode, RowLimit rows, SpanRows& out) {
  if (contours.size() == 1 && gExactStepping && gMonotoneScan && MonotoneRows(contours[0], rows, out)) return;
  thread_local PolygonScratch kept;
  // A scratch of its own only when a scan conversion is already running on the thread.
  std::unique_ptr<PolygonScratch> own;
  if (kept.busy) own = std::make_unique<PolygonScratch>();
  PolygonScratch& scratch = own ? *own : kept;
  scratch.busy = true;
  struct Release {
    PolygonScratch& s;
    ~Release() {
      s.busy = false;
      HandBack(s.edges);
      HandBack(s.divided);
      HandBack(s.dividedMerged);
      HandBack(s.stepped);
      HandBack(s.steppedMerged);
      HandBack(s.row);
    }
  } release{scratch};
  std::vector<Edge>& edges = scratch.edges;
  edges.clear();
  double ymin = 1e300, ymax = -1e300;
  // Whether every end is an integer within the exact stepping's range.
  bool integral = true;
  auto fits = [](double v) {
    return (std::fabs(v) <= EdgeStep::kExactStepLimit) & (v == std::floor(v));
  };
  for (const Contour& c : contours) {
    size_t n = c.size();
    if (n < 2) continue;
    for (size_t i = 0; i < n; ++i) {
      PointF a = c[i], b = c[(i + 1) % n];
      integral &= fits(a.x) & fits(a.y);  // every corner once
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
  if (edges.empty()) return;
  std::sort(edges.begin(), edges.end(), [](const Edge& a, const Edge& b) { return a.y0 < b.y0; });
  // Rows whose centre lies in [ymin, ymax).
  double first = std::max(std::ceil(ymin - 0.5), static_cast<double>(rows.top));
  double last = std::min(std::ceil(ymax - 0.5), static_cast<double>(rows.bottom));
  if (!(first < last)) return;
  // Every span ends at a crossing: half the crossings within the rows bound
  // the spans to come.
  if (out.expects) {
    double crossings = 0;
    for (const Edge& e : edges)
      crossings += std::max(0.0, std::min(std::ceil(e.y1 - 0.5), last) - std::max(std::ceil(e.y0 - 0.5), first));
    out.Expect(static_cast<size_t>(std::min(crossings / 2, double(1 << 22))));
  }
  if (integral && gExactStepping)
    ScanRows<SteppedCrossing>(scratch, fillMode, static_cast<long>(first), static_cast<long>(last), out);
  else
    ScanRows<DividedCrossing>(scratch, fillMode, static_cast<long>(first), static_cast<long>(last), out);
}

std::vector<Span> PolygonSpans(const std::vector<Contour>& contours, int fillMode, RowLimit rows) {
  // Room for the spans claimed up front (bounded; only claimed, not
  // touched) spares the copies of a growing list on shapes of many edges.
  struct Collect : SpanRows {
    Collect() { expects = true; }
    std::vector<Span> spans;
    void Expect(size_t n) override { spans.reserve(n); }
    void Row(int y, const int* xs, size_t count) override {
      for (size_t k = 0; k < count; k += 2) spans.push_back(Span{y, xs[k], xs[k + 1]});
    }
  } collect;
  PolygonRows(contours, fillMode, rows, collect);
  return std::move(collect.spans);
}

void SetExactStepping(bool on) { gExactStepping = on; }
void SetMonotoneScan(bool on) { gMonotoneScan = on; }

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
