// Weld operations: the point test, the classification of segments against
// the other operand, the tracing of kept segments into result subpaths and
// the operations built from them.
#include "gdiutils/gduweld.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <vector>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "suite/runtime/waitcur.h"

namespace {

// Operations of at most this many input nodes keep their segments per
// thread for the next operation.
constexpr int kWeldCachedOperationNodes = 600;
// How deep WeldRun calls are nested on this thread (the loops' union runs
// the weld again).
thread_local int tWeldRunDepth = 0;

bool Same(const WeldPoint& a, const WeldPoint& b) { return a.x == b.x && a.y == b.y; }
int Side(const WeldSegment* s) { return (s->flags & WSEG_SIDE_MASK) >> 3; }
void SetSide(WeldSegment* s, int side) {
  s->flags = static_cast<uint8_t>((s->flags & ~WSEG_SIDE_MASK) | (side << 3));
}

struct Ray {
  WeldPoint p;
  int crossings = 0, up = 0, down = 0;
  bool on = false;

  void Line(const WeldPoint& a, const WeldPoint& b) {
    if (on) return;
    if (p.y == a.y) {
      if (p.x == a.x) { on = true; return; }
      if (b.y > p.y && p.x < a.x) up ^= 1;
      if (b.y < p.y && p.x < a.x) down ^= 1;
      if (b.y == p.y) {
        double lo = a.x < b.x ? a.x : b.x, hi = a.x < b.x ? b.x : a.x;
        if (p.x >= lo && p.x <= hi) on = true;
      }
    } else if (p.y == b.y) {
      if (p.x == b.x) { on = true; return; }
      if (p.x < b.x) {
        if (a.y < p.y) down ^= 1;
        else up ^= 1;
      }
    } else if ((a.y < p.y) != (b.y < p.y)) {
      if (p.x < a.x && p.x < b.x) {
        ++crossings;
      } else if (p.x > a.x && p.x > b.x) {
      } else {
        double x = a.x + (p.y - a.y) / (b.y - a.y) * (b.x - a.x);
        if (x == p.x) on = true;
        else if (p.x < x) ++crossings;
      }
    }
  }
  void Curve(const WeldPoint* c) {
    if (on) return;
    bool below = true, above = true, right = true, left = true;
    for (int i = 0; i < 4; ++i) {
      if (!(p.y < c[i].y)) below = false;
      if (!(p.y > c[i].y)) above = false;
      if (!(p.x > c[i].x)) right = false;
      if (!(p.x < c[i].x)) left = false;
    }
    if (below || above || right) return;
    if (left && ((c[0].y < p.y && p.y < c[3].y) || (c[3].y < p.y && p.y < c[0].y))) {
      ++crossings;
      return;
    }
    WeldPoint pts[65];
    int n = WeldBezierSteps(c);
    WeldSubdivideBezier(c, n, pts);
    for (int k = 0; k < n; ++k) Line(pts[k], pts[k + 1]);
  }
};

}  // namespace

namespace {

// The point a segment is tested at in the classification: its middle.
void TestPoint(const WeldSegment* s, WeldPoint* p) {
  if (s->pointCount == 2) {
    p->x = (s->points[0].x + s->points[1].x) / 2;
    p->y = (s->points[0].y + s->points[1].y) / 2;
  } else {
    const WeldPoint* c = s->points;
    p->x = (c[0].x + 3 * c[1].x + 3 * c[2].x + c[3].x) / 8;
    p->y = (c[0].y + 3 * c[1].y + 3 * c[2].y + c[3].y) / 8;
  }
}

// A line from a to b (its points copied, so that the test reads them from
// the index's own array), or the curve of c[0] to c[3] (a and b its ends).
struct OutlinePiece {
  WeldPoint a, b;
  const WeldPoint* c;
  static OutlinePiece Line(const WeldPoint& a, const WeldPoint& b) { return {a, b, nullptr}; }
  static OutlinePiece Curve(const WeldPoint* c) { return {c[0], c[3], c}; }
};
// The arrays of an outline test.  Each thread keeps one set for the next
// test, so that the weld's operations, which test against two outlines
// each, do not hand their peak back to the top of the heap and fault it in
// again (the heap is trimmed when a large block at its top is freed).
struct OutlineStore {
  std::vector<OutlinePiece> pieces;
  // The test points in steps of height: each one's step (by its number),
  // the first of each step, and its number (by its place).
  std::vector<int> order, first, fill, at;
  // The crossings counted without a walk, 64 bits each so that the
  // vector loop adds a comparison's all-ones lanes (minus one) to two at once.
  std::vector<int64_t> counts;
  std::vector<double> ys, xs;
  std::vector<Ray> rays;
  bool busy = false;
};
// Two, as the classification holds the outlines of both operands at once.
thread_local OutlineStore tOutlineStores[2];

// The pieces of a path that the point test walks, and the test of many
// points against them at once.  The test points are sorted by height, and
// each piece meets only those within its y extent (a binary search): one
// wholly right of the piece's x extent changes nothing, and where the piece
// runs from strictly below the point to strictly above it (or the other
// way) and lies wholly right of it, it is one crossing of the ray (the walk
// of its line or curve counts it so); the rest are walked.  The count of
// crossings and the parities add up in any order, so each answer is the
// plain walk's; a path with a coordinate that is not finite is walked whole
// for each point.
class Outline {
 public:
  Outline(const WeldPoint* pts, const BYTE* types, int count) : Outline() {
    pieces_.reserve(static_cast<size_t>(count));
    // One walk over the nodes finds the pieces and whether any subpath is
    // closed (every node is looked at once).
    for (int i = 0; i < count;) {
      if (types[i] & PATH_CLOSED) anyClosed_ = true;
      if (!PathIsMove(types[i])) { ++i; continue; }
      int s = i, e = i;
      while (e + 1 < count && !PathIsMove(types[e + 1])) ++e;
      i = e + 1;
      int last = s;
      for (int k = s + 1; k <= e; ++k) {
        if (types[k] & PATH_CLOSED) anyClosed_ = true;
        if (PathIsControl(types[k])) continue;
        if (PathIsCurveEnd(types[k]) && k - 3 >= last && k - 3 == last)
          Add(OutlinePiece::Curve(pts + last));
        else
          Add(OutlinePiece::Line(pts[last], pts[k]));
        last = k;
      }
      if (!Same(pts[last], pts[s])) Add(OutlinePiece::Line(pts[last], pts[s]));
    }
  }

  // The outline of a set as WeldEmitSet writes it whole (done contours
  // left out), taken from the segments themselves: a ring's segments meet
  // end to start and its last ends at its first's start, so the written
  // path's pieces are the segments, each line from its first point to its
  // second, each curve its four points.  The caller sees to it that the
  // set would fit the output (WeldSetNodes).
  //
  // With `tests`, the same walk gathers the classification's test points
  // of the set (ClassifyPoints, done contours too) and its node count as
  // WeldSetNodes gives it, so that the classification walks each ring once
  // before it gives the sides.
  explicit Outline(const WeldSet* set, std::vector<WeldPoint>* tests = nullptr, int crossings = 0,
                   int* nodes = nullptr)
      : Outline() {
    int total = 0;
    for (int c = 0; c < set->count; ++c) {
      const WeldContour& con = set->contours[c];
      if (!con.first) continue;
      const bool done = (con.flags & WCON_DONE) != 0;
      if (done && !tests) continue;
      if (done && crossings <= 0) {
        tests->push_back(con.first->points[0]);
        continue;
      }
      const WeldSegment* s = con.first;
      if (!done && (s->types[0] & PATH_CLOSED)) anyClosed_ = true;
      bool touched = false;
      int n = 1;
      do {
        if (tests && crossings > 0 && (s->flags & (WSEG_START_X | WSEG_END_X))) {
          WeldPoint p;
          TestPoint(s, &p);
          tests->push_back(p);
          touched = true;
        }
        if (!done) {
          for (int k = 1; k < s->pointCount; ++k)
            if (s->types[k] & PATH_CLOSED) anyClosed_ = true;
          n += s->pointCount - 1;
          Add(s->pointCount == 2 ? OutlinePiece::Line(s->points[0], s->points[1]) : OutlinePiece::Curve(s->points));
        }
        s = s->next;
      } while (s != con.first);
      if (tests && !touched) tests->push_back(con.first->points[0]);
      if (!done && n > 1) total += n;
    }
    if (nodes) *nodes = total;
  }

  ~Outline() {
    // A store grown past a few megabytes by an unusually large outline or
    // test is handed back.
    const size_t bytes = pieces_.capacity() * sizeof(OutlinePiece) +
                         (store_->order.capacity() + store_->first.capacity() + store_->fill.capacity() +
                          store_->at.capacity()) * sizeof(int) +
                         store_->counts.capacity() * sizeof(int64_t) +
                         (store_->ys.capacity() + store_->xs.capacity()) * sizeof(double) +
                         store_->rays.capacity() * sizeof(Ray);
    if (bytes > (size_t(4) << 20)) *store_ = OutlineStore{};
    store_->busy = false;
  }
  Outline(const Outline&) = delete;
  Outline& operator=(const Outline&) = delete;

  // results[i] is what WeldPointInPath gives the point i in *inside, or -1
  // where it returns 0 (the point on the outline).
  void Test(const WeldPoint* tests, int n, int* results) {
    if (!anyClosed_) {
      std::fill(results, results + n, 0);
      return;
    }
    if (!(zero_ == 0)) {
      for (int i = 0; i < n; ++i) {
        Ray ray;
        ray.p = tests[i];
        for (const OutlinePiece& q : pieces_) Walk(&ray, q);
        results[i] = Answer(ray);
      }
      return;
    }
    // A point whose y is no number meets no piece (every comparison of
    // its height fails): outside.  The others are put in order of steps of
    // height (a counting sort): first[s] is the first point of step s or
    // above, so that the points within a piece's heights lie from the first
    // of its lowest step to the first past its highest (Step never falls as
    // y grows); each is still tested against the piece's heights.
    double y0 = HUGE_VAL, y1 = -HUGE_VAL;
    size_t m = 0;
    for (int i = 0; i < n; ++i) {
      const double v = tests[i].y;
      if (!(v == v)) {
        results[i] = 0;
        continue;
      }
      y0 = std::min(y0, v);
      y1 = std::max(y1, v);
      ++m;
    }
    if (m == 0) return;
    const int steps = static_cast<int>(std::min<size_t>(m, 4096));
    const double span = y1 - y0;
    const double f = span > 0 && std::isfinite(span) ? steps / span : 0;
    auto step = [&](double v) {
      const double t = (v - y0) * f;
      if (!(t >= 0)) return 0;
      if (t >= steps - 1) return steps - 1;
      return static_cast<int>(t);
    };
    std::vector<int>& first = store_->first;
    first.assign(static_cast<size_t>(steps) + 1, 0);
    std::vector<int>& order = store_->order;
    order.resize(static_cast<size_t>(n));
    for (int i = 0; i < n; ++i) {
      const double v = tests[i].y;
      if (!(v == v)) continue;
      const int s = step(v);
      order[static_cast<size_t>(i)] = s;
      ++first[static_cast<size_t>(s) + 1];
    }
    for (int s = 0; s < steps; ++s) first[static_cast<size_t>(s) + 1] += first[static_cast<size_t>(s)];
    std::vector<double>& ys = store_->ys;
    std::vector<double>& xs = store_->xs;
    std::vector<Ray>& rays = store_->rays;
    std::vector<int64_t>& counts = store_->counts;
    std::vector<int>& at = store_->at;
    ys.resize(m);
    xs.resize(m);
    rays.resize(m);
    counts.assign(m, 0);
    at.resize(m);
    {
      std::vector<int>& fill = store_->fill;
      fill.assign(first.begin(), first.end() - 1);
      for (int i = 0; i < n; ++i) {
        const WeldPoint& p = tests[i];
        if (!(p.y == p.y)) continue;
        const size_t k = static_cast<size_t>(fill[static_cast<size_t>(order[static_cast<size_t>(i)])]++);
        ys[k] = p.y;
        xs[k] = p.x;
        rays[k] = Ray{};
        rays[k].p = p;
        at[k] = i;
      }
    }
    const double* y = ys.data();
    const double* x = xs.data();
    for (const OutlinePiece& q : pieces_) {
      double lo = q.a.y < q.b.y ? q.a.y : q.b.y, hi = q.a.y < q.b.y ? q.b.y : q.a.y;
      const double e0 = lo, e1 = hi;  // the ends' heights
      double left = q.a.x < q.b.x ? q.a.x : q.b.x, right = q.a.x < q.b.x ? q.b.x : q.a.x;
      if (q.c) {
        for (int k = 1; k < 3; ++k) {
          lo = std::min(lo, q.c[k].y);
          hi = std::max(hi, q.c[k].y);
          left = std::min(left, q.c[k].x);
          right = std::max(right, q.c[k].x);
        }
      }
      size_t k = static_cast<size_t>(first[static_cast<size_t>(step(lo))]);
      const size_t end = static_cast<size_t>(first[static_cast<size_t>(step(hi)) + 1]);
#if defined(__SSE2__)
      // Two points at a time: passed over (outside the piece's heights, or
      // right of it), counted, or walked.
      const __m128d l2 = _mm_set1_pd(left), r2 = _mm_set1_pd(right), e02 = _mm_set1_pd(e0), e12 = _mm_set1_pd(e1);
      const __m128d lo2 = _mm_set1_pd(lo), hi2 = _mm_set1_pd(hi);
      for (; k + 2 <= end; k += 2) {
        const __m128d px = _mm_loadu_pd(x + k), py = _mm_loadu_pd(y + k);
        const __m128d in = _mm_andnot_pd(_mm_cmplt_pd(r2, px), _mm_and_pd(_mm_cmple_pd(lo2, py), _mm_cmple_pd(py, hi2)));
        const __m128d count =
            _mm_and_pd(_mm_cmplt_pd(px, l2), _mm_and_pd(_mm_cmplt_pd(e02, py), _mm_cmplt_pd(py, e12)));
        // Counted without a branch: a counted point is as likely as not
        // among those the piece's heights meet, so a branch on it would
        // be mispredicted often.
        auto* cp = reinterpret_cast<__m128i*>(counts.data() + k);
        _mm_storeu_si128(cp, _mm_sub_epi64(_mm_loadu_si128(cp), _mm_castpd_si128(count)));
        const int w = _mm_movemask_pd(_mm_andnot_pd(count, in));
        if (!w) continue;
        if (w & 1) Walk(&rays[k], q);
        if (w & 2) Walk(&rays[k + 1], q);
      }
#endif
      for (; k < end; ++k) {
        const double px = x[k];
        if (!(y[k] >= lo && y[k] <= hi) || right < px) continue;
        if (px < left && y[k] > e0 && y[k] < e1) {
          ++counts[k];
          continue;
        }
        Walk(&rays[k], q);
      }
    }
    for (size_t k = 0; k < m; ++k) {
      rays[k].crossings += static_cast<int>(counts[k]);
      results[at[k]] = Answer(rays[k]);
    }
  }

 private:
  Outline()
      : store_(!tOutlineStores[0].busy   ? &tOutlineStores[0]
               : !tOutlineStores[1].busy ? &tOutlineStores[1]
                                         : &own_),
        pieces_(store_->pieces) {
    store_->busy = true;
    pieces_.clear();
  }

  // Files a piece.  zero_ stays 0 while every coordinate is finite (an
  // infinity or a NaN times 0 is a NaN, and so is every sum with one; a
  // sum of large finite ones that overflows only sends the outline to the
  // plain walk).
  void Add(const OutlinePiece& q) {
    pieces_.push_back(q);
    double z = q.a.x + q.a.y + q.b.x + q.b.y;
    if (q.c) z += q.c[1].x + q.c[1].y + q.c[2].x + q.c[2].y;
    zero_ += z * 0;
  }

  static int Answer(const Ray& ray) {
    if (ray.on) return -1;
    int c = ray.crossings;
    if ((ray.up & 1) && (ray.down & 1)) ++c;
    return c & 1;
  }

  static void Walk(Ray* ray, const OutlinePiece& q) {
    if (q.c)
      ray->Curve(q.c);
    else
      ray->Line(q.a, q.b);
  }

  OutlineStore own_;
  OutlineStore* store_;
  std::vector<OutlinePiece>& pieces_;
  double zero_ = 0;
  bool anyClosed_ = false;
};

}  // namespace

int WeldPointInPath(const WeldPoint* pts, const BYTE* types, int count, const WeldPoint& p, int* inside) {
  bool anyClosed = false;
  for (int i = 0; i < count; ++i)
    if (types[i] & PATH_CLOSED) anyClosed = true;
  if (!anyClosed) {
    *inside = 0;
    return 1;
  }
  Ray ray;
  ray.p = p;
  for (int i = 0; i < count;) {
    if (!PathIsMove(types[i])) { ++i; continue; }
    int s = i, e = i;
    while (e + 1 < count && !PathIsMove(types[e + 1])) ++e;
    i = e + 1;
    int last = s;
    for (int k = s + 1; k <= e; ++k) {
      if (PathIsControl(types[k])) continue;
      if (PathIsCurveEnd(types[k]) && k - 3 >= last && k - 3 == last) {
        WeldPoint c[4] = {pts[last], pts[k - 2], pts[k - 1], pts[k]};
        ray.Curve(c);
      } else {
        ray.Line(pts[last], pts[k]);
      }
      last = k;
    }
    if (!Same(pts[last], pts[s])) ray.Line(pts[last], pts[s]);
    if (ray.on) return 0;
  }
  int c = ray.crossings;
  if ((ray.up & 1) && (ray.down & 1)) ++c;
  *inside = c & 1;
  return 1;
}

void WeldPointsInPath(const WeldPoint* pts, const BYTE* types, int count, const WeldPoint* tests, int n,
                      int* results) {
  Outline(pts, types, count).Test(tests, n, results);
}

void WeldPointsInSet(const WeldSet* set, const WeldPoint* tests, int n, int* results) {
  Outline(set).Test(tests, n, results);
}

int WeldSetsIdentical(const WeldSet* a, const WeldSet* b) {
  if (a->count != b->count || a->count < 1) return 0;
  double tol = WeldTolerance();
  auto near = [tol](const WeldPoint& u, const WeldPoint& v) {
    return std::fabs(u.x - v.x) <= tol && std::fabs(u.y - v.y) <= tol;
  };
  for (int i = 0; i < a->count; ++i) {
    const WeldContour& ca = a->contours[i];
    const WeldContour& cb = b->contours[i];
    for (int k = 0; k < 4; ++k)
      if (std::fabs(ca.bounds[k] - cb.bounds[k]) > tol) return 0;
    const WeldSegment* sa = ca.first;
    const WeldSegment* sb = cb.first;
    if (!sa || !sb) return 0;
    do {
      if (sa->pointCount != sb->pointCount) return 0;
      int n = sa->pointCount;
      bool fwd = true, rev = true;
      for (int k = 0; k < n; ++k) {
        if (!near(sa->points[k], sb->points[k])) fwd = false;
        if (!near(sa->points[k], sb->points[n - 1 - k])) rev = false;
      }
      if (!fwd && !rev) return 0;
      sa = sa->next;
      sb = sb->next;
    } while (sa != ca.first);
    if (sb != cb.first) return 0;
  }
  return 1;
}

namespace {

// A path buffer of the output's size.  Each thread keeps one for the next
// loops' union, so that it neither asks the heap for it nor hands it back;
// a second one at once takes its own.
struct ScratchStore {
  WeldPoint* points = nullptr;
  BYTE* types = nullptr;
  bool busy = false;
  ~ScratchStore() {
    std::free(points);
    std::free(types);
  }
};
thread_local ScratchStore tScratch[1];

struct Scratch {
  WeldPoint* points = nullptr;
  BYTE* types = nullptr;
  int count = 0;
  ScratchStore* store = nullptr;
  bool Alloc() {
    for (ScratchStore& s : tScratch) {
      if (s.busy) continue;
      if (!s.points) s.points = static_cast<WeldPoint*>(std::malloc(sizeof(WeldPoint) * kWeldOutputNodes));
      if (!s.types) s.types = static_cast<BYTE*>(std::malloc(kWeldOutputNodes));
      if (!s.points || !s.types) return false;
      s.busy = true;
      store = &s;
      points = s.points;
      types = s.types;
      return true;
    }
    points = static_cast<WeldPoint*>(std::malloc(sizeof(WeldPoint) * kWeldOutputNodes));
    types = static_cast<BYTE*>(std::malloc(kWeldOutputNodes));
    return points && types;
  }
  ~Scratch() {
    if (store) {
      store->busy = false;
      return;
    }
    std::free(points);
    std::free(types);
  }
};

// The classification's test points and answers of both sets, kept per
// thread as the outlines' arrays are.
struct ClassifyStore {
  std::vector<WeldPoint> tests[2];
  std::vector<int> results;
  bool busy = false;
};
thread_local ClassifyStore tClassifyStore;

// Gives the segments of a set their sides from the answers for its test
// points (in the order the outline's walk gathered them): each tested one
// its own, every other segment the side of the last tested one before it
// in ring order (those before the first take the last one's, once the ring
// is walked); a contour that touches no crossing is inside or outside whole.
void GiveSides(WeldSet* set, int crossings, const int* results) {
  size_t next = 0;
  for (int i = 0; i < set->count; ++i) {
    WeldContour& c = set->contours[i];
    if (!c.first) continue;
    WeldSegment* firstTouch = nullptr;
    int side = 0;
    if (crossings > 0) {
      WeldSegment* s = c.first;
      do {
        if (s->flags & (WSEG_START_X | WSEG_END_X)) {
          if (!firstTouch) firstTouch = s;
          const int r = results[next++];
          side = r < 0 ? 2 : r;
          SetSide(s, side);
        } else if (firstTouch) {
          SetSide(s, side);
        }
        s = s->next;
      } while (s != c.first);
    }
    if (firstTouch) {
      for (WeldSegment* s = c.first; s != firstTouch; s = s->next) SetSide(s, side);
    } else {
      const int r = results[next++];
      c.flags &= static_cast<uint8_t>(~(WCON_INSIDE | WCON_OUTSIDE));
      if (r >= 0) c.flags |= r ? WCON_INSIDE : WCON_OUTSIDE;
    }
  }
}

// The sides of the segments of both sets, each against the other's
// outline as it would be written whole into a buffer of the output's size
// (0 when either does not fit).  Each segment that touches a crossing is
// tested at its middle (no crossing lies inside a segment, so the middle
// tells the side of the whole segment); a contour that touches none is
// tested at its start.  One walk over each set gathers its outline, its
// node count and its test points; all the points of a set are tested
// together, then the sides are given.
int ClassifySets(WeldSet* a, WeldSet* b, int crossings) {
  ClassifyStore own;
  ClassifyStore& st = tClassifyStore.busy ? own : tClassifyStore;
  WeldStoreInUse<ClassifyStore> inUse(st);
  std::vector<WeldPoint>& testsA = st.tests[0];
  std::vector<WeldPoint>& testsB = st.tests[1];
  testsA.clear();
  testsB.clear();
  int nodesA = 0, nodesB = 0;
  Outline outlineA(a, &testsA, crossings, &nodesA);
  if (nodesA >= kWeldOutputNodes) return 0;
  Outline outlineB(b, &testsB, crossings, &nodesB);
  if (nodesB >= kWeldOutputNodes) return 0;
  std::vector<int>& results = st.results;
  results.resize(testsB.size());
  outlineA.Test(testsB.data(), static_cast<int>(testsB.size()), results.data());
  GiveSides(b, crossings, results.data());
  results.resize(testsA.size());
  outlineB.Test(testsA.data(), static_cast<int>(testsA.size()), results.data());
  GiveSides(a, crossings, results.data());
  return 1;
}

// Tracing.
struct Tracer {
  WeldPoint* op;
  BYTE* ot;
  int* count;
  int keep[2];
  bool failed = false;

  int Keep(const WeldSegment* s) const { return keep[s->owner & 1]; }
  bool SideOk(const WeldSegment* s) const {
    int side = Side(s);
    return (s->flags & WSEG_EITHER) || side == Keep(s) || side == 2;
  }
  bool Accept(const WeldSegment* s) const {
    return s && !(s->flags & WSEG_USED) && !(s->state & WSTATE_EXCLUDED) && SideOk(s);
  }

  void MarkTwin(WeldSegment* p) {
    WeldSegment* cands[2] = {p->prev->succCount ? p->prev->succ[0] : nullptr,
                             p->next->predCount ? p->next->pred[0] : nullptr};
    for (WeldSegment* c : cands) {
      if (c && c != p && WeldSegmentsCoincide(c, p)) {
        c->flags |= WSEG_USED;
        return;
      }
    }
    WeldSegment* s = p;
    do {
      if (s->succCount) {
        WeldSegment* start = s->succ[0];
        WeldSegment* r = start;
        do {
          if (r != p && !(r->flags & WSEG_USED) && WeldSegmentsCoincide(r, p)) {
            r->flags |= WSEG_USED;
            return;
          }
          r = r->next;
        } while (r != start);
        return;
      }
      s = s->next;
    } while (s != p);
  }

  // Writes a segment forward or reversed; false at the output limit.
  bool Write(WeldSegment* s, bool fwd, bool firstOfTrace) {
    int n = s->pointCount;
    WeldPoint pts[4];
    BYTE ty[4];
    for (int k = 0; k < n; ++k) {
      pts[k] = fwd ? s->points[k] : s->points[n - 1 - k];
      ty[k] = fwd ? s->types[k] : s->types[n - 1 - k];
    }
    if (!fwd) {
      ty[0] |= PATH_PIECE;
      ty[n - 1] = static_cast<BYTE>((ty[n - 1] & 0x3F) | (n == 2 ? PATH_LINE : PATH_CURVE_END));
      if (n == 4) {
        ty[1] = static_cast<BYTE>((ty[1] & 0x3F) | PATH_CONTROL);
        ty[2] = static_cast<BYTE>((ty[2] & 0x3F) | PATH_CONTROL);
      }
    }
    for (int k = 0; k < n; ++k) ty[k] &= static_cast<BYTE>(~(PATH_CLOSED | PATH_ATTR));
    BYTE f0 = ty[0], fl = ty[n - 1];
    if (PathIsMove(f0)) ty[0] = static_cast<BYTE>((f0 & 0x3F) | PathKind(fl));
    if (PathIsMove(fl)) ty[n - 1] = static_cast<BYTE>((fl & 0x3F) | PathKind(f0));
    int o = *count;
    if (o > 0) {
      BYTE before = firstOfTrace ? ot[o - 1] : (o >= 2 ? ot[o - 2] : ot[o - 1]);
      ty[0] = static_cast<BYTE>((ty[0] & 0x3F) | PATH_PIECE | (PathIsControl(before) ? PATH_CURVE_END : PATH_LINE));
    }
    int at = firstOfTrace ? o : o - 1;
    if (at + n >= kWeldOutputNodes) return false;
    for (int k = 0; k < n; ++k) {
      op[at + k] = pts[k];
      ot[at + k] = ty[k];
    }
    *count = at + n;
    s->flags |= WSEG_USED;
    if (Side(s) == 2) MarkTwin(s);
    return true;
  }

  struct Cand {
    WeldSegment* seg;
    bool fwd;
  };

  static Cand Rule1(WeldSegment* cur, bool fwd) {
    int n = fwd ? cur->succCount : cur->predCount;
    if (n > 0) return {fwd ? cur->succ[0] : cur->pred[0], fwd};
    return {fwd ? cur->next : cur->prev, fwd};
  }

  bool Next(WeldSegment* cur, bool fwd, Cand* out) {
    Cand c1 = Rule1(cur, fwd);
    if (Accept(c1.seg)) { *out = c1; return true; }
    Cand c2 = {fwd ? c1.seg->prev : c1.seg->next, !fwd};
    if (Accept(c2.seg)) { *out = c2; return true; }
    Cand c3 = Rule1(c2.seg, fwd);
    if (Accept(c3.seg)) { *out = c3; return true; }
    if (Rule4(cur, fwd, out)) return true;
    WeldSegment* nb = fwd ? cur->next : cur->prev;
    int nl = fwd ? nb->predCount : nb->succCount;
    if (nl > 0) {
      WeldSegment* l = fwd ? nb->pred[0] : nb->succ[0];
      if (Rule4(l, fwd, out)) return true;
    }
    return false;
  }

  bool Rule4(WeldSegment* cur, bool fwd, Cand* out) {
    int n = fwd ? cur->succCount : cur->predCount;
    WeldSegment** links = fwd ? cur->succ : cur->pred;
    for (int i = 0; i < n; ++i) {
      WeldSegment* l = links[i];
      if (Accept(l)) { *out = {l, fwd}; return true; }
      WeldSegment* o = fwd ? l->prev : l->next;
      if (Accept(o)) { *out = {o, !fwd}; return true; }
    }
    return false;
  }

  // Where the search for a trace's start goes on from in one contour.
  struct Cursor {
    WeldSegment* at = nullptr;  // nullptr: the contour's first
    bool walked = false;        // the whole ring was walked
  };

  // The first segment from the contour's first that a trace may start
  // on.  Within one Trace a segment that is not acceptable never becomes
  // so (marks are only set), so each search goes on from where the last
  // one stopped: the same answer without walking the used part of the
  // ring again.
  static WeldSegment* FirstAcceptable(const Tracer& t, WeldContour* c, Cursor* from) {
    if (!c->first || (c->flags & (WCON_DONE | WCON_EXCLUDED)) || from->walked) return nullptr;
    WeldSegment* s = from->at ? from->at : c->first;
    do {
      if (t.Accept(s)) {
        from->at = s;
        return s;
      }
      s = s->next;
    } while (s != c->first);
    from->walked = true;
    return nullptr;
  }

  // One trace from the start segment; false at the output limit.
  bool TraceFrom(WeldSegment* start) {
    bool fwd = SideOk(start->next);
    int begin = *count;
    WeldSegment* cur = start;
    if (!Write(cur, fwd, true)) return false;
    WeldPoint first = op[begin];
    int guard = 0;
    for (;;) {
      if (Same(op[*count - 1], first)) break;
      Cand c;
      if (!Next(cur, fwd, &c)) break;  // ends open
      cur = c.seg;
      fwd = c.fwd;
      if (!Write(cur, fwd, false)) return false;
      if (++guard > 10000000) return false;
    }
    ot[begin] = static_cast<BYTE>(ot[begin] & 0x3F);
    if (*count - begin >= 2 && Same(op[*count - 1], first)) {
      ot[begin] |= PATH_CLOSED;
      ot[*count - 1] |= PATH_CLOSED;
    }
    return true;
  }

  bool WholeContour(WeldContour* c, int keepSide) {
    if (!c->first || (c->flags & (WCON_DONE | WCON_EXCLUDED))) return true;
    if (c->flags & WCON_INSIDE) {
      if (keepSide == 1 && !WeldEmitContour(op, ot, count, c, 0)) return false;
      c->flags |= WCON_DONE;
    } else if (c->flags & WCON_OUTSIDE) {
      if (keepSide == 0 && !WeldEmitContour(op, ot, count, c, 0)) return false;
      c->flags |= WCON_DONE;
    }
    return true;
  }

  bool Trace(WeldContour* a, WeldContour* b, bool self) {
    if (!WholeContour(a, keep[0])) return false;
    if (!self && !WholeContour(b, keep[1])) return false;
    Cursor fromA, fromB;
    for (;;) {
      WeldSegment* start = FirstAcceptable(*this, b, &fromB);
      if (!start) {
        if (self) break;
        start = FirstAcceptable(*this, a, &fromA);
        if (!start) break;
      }
      if (!TraceFrom(start)) return false;
    }
    a->flags |= WCON_DONE;
    b->flags |= WCON_DONE;
    return true;
  }
};

void SetOwner(WeldSet* s, int owner) {
  for (int i = 0; i < s->count; ++i) {
    WeldSegment* f = s->contours[i].first;
    if (!f) continue;
    WeldSegment* g = f;
    do {
      g->owner = static_cast<uint8_t>(owner);
      g = g->next;
    } while (g != f);
  }
}

void ClearTraceMarks(WeldSet* s) {
  for (int i = 0; i < s->count; ++i) {
    WeldContour& c = s->contours[i];
    c.flags &= static_cast<uint8_t>(~WCON_DONE);
    WeldSegment* f = c.first;
    if (!f) continue;
    WeldSegment* g = f;
    do {
      g->flags &= static_cast<uint8_t>(~WSEG_USED);
      g = g->next;
    } while (g != f);
  }
}

void ForEachSeg(WeldContour& c, void (*fn)(WeldSegment*)) {
  WeldSegment* f = c.first;
  if (!f) return;
  WeldSegment* g = f;
  do {
    fn(g);
    g = g->next;
  } while (g != f);
}

// Steps shared by combining and the three-way split: the crossing search
// and the classification.  -1 on failure, else the crossing count.  The
// classification writes each set whole into a buffer of the output's size,
// which fails once a set holds kWeldOutputNodes nodes; sets sure to grow
// that far in the search fail before it.
int SearchAndClassify(WeldSet* a, WeldSet* b, bool unionOnly) {
  if (WeldSearchSurelyOverflows(a, b, kWeldOutputNodes)) return -1;
  int total = 0;
  for (int i = 0; i < a->count; ++i)
    for (int j = 0; j < b->count; ++j) {
      if (unionOnly && ((a->contours[i].flags & WCON_DONE) || (b->contours[j].flags & WCON_DONE))) continue;
      int n = WeldFindCrossings(&a->contours[i], &b->contours[j]);
      if (n < 0) return -1;
      total += n;
    }
  return total;
}

int TraceAll(WeldSet* a, WeldSet* b, int keepA, int keepB, WeldPoint* op, BYTE* ot, int* count) {
  Tracer t{op, ot, count, {keepA, keepB}};
  for (int i = 0; i < a->count; ++i)
    for (int j = 0; j < b->count; ++j)
      if (!t.Trace(&a->contours[i], &b->contours[j], false)) return 0;
  // Contours of one operand when the other is empty.
  if (b->count == 0)
    for (int i = 0; i < a->count; ++i) {
      a->contours[i].flags |= WCON_OUTSIDE;
      if (!t.WholeContour(&a->contours[i], keepA)) return 0;
    }
  if (a->count == 0)
    for (int j = 0; j < b->count; ++j) {
      b->contours[j].flags |= WCON_OUTSIDE;
      if (!t.WholeContour(&b->contours[j], keepB)) return 0;
    }
  return 1;
}

const int kKeep[4][2] = {{0, 0}, {1, 1}, {0, 1}, {1, 0}};

int Combine(WeldSet* a, WeldSet* b, int op, WeldPoint* out, BYTE* ot, int* count) {
  int keepA = kKeep[op][0], keepB = kKeep[op][1];
  if (op == 0) {
    // Open contours pass through a union unchanged.
    WeldSet* sets[2] = {a, b};
    for (WeldSet* s : sets)
      for (int i = 0; i < s->count; ++i) {
        WeldContour& c = s->contours[i];
        if (!(c.flags & WCON_CLOSED) && !(c.flags & WCON_DONE)) {
          if (!WeldEmitContour(out, ot, count, &c, 0)) return 0;
          c.flags |= WCON_DONE;
        }
      }
  }
  int crossings = SearchAndClassify(a, b, op == 0);
  if (crossings < 0) return 0;
  if (op == 1) {
    bool anyClosed = false;
    for (int i = 0; i < a->count; ++i)
      if (a->contours[i].flags & WCON_CLOSED) anyClosed = true;
    if (anyClosed) {
      for (int i = 0; i < a->count; ++i) {
        a->contours[i].flags &= static_cast<uint8_t>(~WCON_EXCLUDED);
        ForEachSeg(a->contours[i], [](WeldSegment* s) { s->state &= static_cast<uint8_t>(~WSTATE_EXCLUDED); });
      }
    } else {
      // Open paths clipped by an area: B's own outline is not written.
      for (int j = 0; j < b->count; ++j) {
        b->contours[j].flags |= WCON_EXCLUDED;
        ForEachSeg(b->contours[j], [](WeldSegment* s) { s->state |= WSTATE_EXCLUDED; });
      }
    }
  }
  if (!ClassifySets(a, b, crossings)) return 0;
  return TraceAll(a, b, keepA, keepB, out, ot, count);
}

int SplitThree(WeldSet* a, WeldSet* b, WeldPoint* out, BYTE* ot, int* count, int* bounds) {
  int crossings = SearchAndClassify(a, b, false);
  if (crossings < 0) return 0;
  if (!ClassifySets(a, b, crossings)) return 0;
  // Contour flags of whole contours are kept: clearing the done marks
  // below must not lose them.
  bounds[0] = 0;
  if (!TraceAll(a, b, 1, 1, out, ot, count)) return 0;
  bounds[1] = *count;
  ClearTraceMarks(a);
  ClearTraceMarks(b);
  if (!TraceAll(a, b, 0, 1, out, ot, count)) return 0;
  bounds[2] = *count;
  ClearTraceMarks(a);
  ClearTraceMarks(b);
  if (!TraceAll(a, b, 1, 0, out, ot, count)) return 0;
  bounds[3] = *count;
  return 1;
}

int UntangleContour(WeldContour* c, WeldPoint* op, BYTE* ot, int* count) {
  int n = WeldFindCrossings(c, c);
  if (n < 0) return 0;
  if (n == 0) return WeldEmitContour(op, ot, count, c, 0);
  // Every segment is kept, whatever its side; side 0 rather than 2, since
  // twin marking has no meaning within one contour.
  ForEachSeg(*c, [](WeldSegment* s) { s->flags = static_cast<uint8_t>((s->flags & ~WSEG_SIDE_MASK) | WSEG_EITHER); });
  Tracer t{op, ot, count, {0, 0}};
  bool ok = t.Trace(c, c, true);
  ForEachSeg(*c, [](WeldSegment* s) { s->flags &= static_cast<uint8_t>(~WSEG_EITHER); });
  return ok ? 1 : 0;
}

int SelfUnion(WeldSet* a, WeldPoint* op, BYTE* ot, int* count, int* ok) {
  Scratch sc;
  int result = 0;
  *ok = 0;
  if (sc.Alloc()) {
    result = 1;
    for (int i = 0; i < a->count && result; ++i)
      if (!UntangleContour(&a->contours[i], sc.points, sc.types, &sc.count)) result = 0;
  }
  WeldFreeSet(a);
  if (!result) return 0;
  int subpaths = 0;
  for (int i = 0; i + 1 < sc.count; ++i)
    if (PathIsMove(sc.types[i]) && !PathIsMove(sc.types[i + 1])) ++subpaths;
  if (subpaths == 0) return 1;
  if (subpaths == 1) {
    for (int i = 0; i < sc.count; ++i) {
      op[i] = sc.points[i];
      ot[i] = sc.types[i];
    }
    *count = sc.count;
    *ok = sc.count > 0;
    return 1;
  }
  int* bounds = static_cast<int*>(std::calloc(static_cast<size_t>(subpaths) + 2, sizeof(int)));
  if (!bounds) return 0;
  int g = 1;
  for (int i = 1; i < sc.count; ++i)
    if (PathIsMove(sc.types[i]) && g < subpaths) bounds[g++] = i;
  bounds[g] = sc.count;
  int r = WeldRun(sc.points, sc.types, sc.count, bounds, 0, op, ot, count, ok);
  std::free(bounds);
  return r;
}

}  // namespace

int WeldOperate(WeldSet* a, WeldSet* b, int op, WeldPoint* out, BYTE* ot, int* count, int* bounds) {
  int r;
  SetOwner(a, 0);
  SetOwner(b, 1);
  if (WeldSetsIdentical(a, b)) {
    // The same operand twice: the result is the first, whatever the op.
    int start = *count;
    r = WeldEmitSet(out, ot, count, a, 1);
    if (op == 5 && bounds) {
      // Group 1 (the intersection) is the operand; both differences are empty.
      bounds[0] = start;
      bounds[1] = bounds[2] = bounds[3] = *count;
    }
  } else if (op == 5) {
    r = SplitThree(a, b, out, ot, count, bounds);
  } else if (op >= 0 && op <= 3) {
    r = Combine(a, b, op, out, ot, count);
  } else {
    r = 0;
  }
  WeldFreeSet(a);
  WeldFreeSet(b);
  return r;
}

int WeldRun(WeldPoint* pts, const BYTE* types, int count, int* bounds, int op, WeldPoint* out, BYTE* ot, int* outCount,
            int* ok) {
  *ok = 0;
  *outCount = 0;
  if (!(op >= 0 && op <= 3) && op != 5) return 0;
  if (count <= 0 || !bounds) return 0;
  // Groups: the smallest k whose bound reaches the count.
  int groups = 0;
  for (int k = 1;; ++k) {
    int prev = k == 1 ? 0 : bounds[k - 1];
    if (bounds[k] < prev) return 0;
    if (bounds[k] >= count) {
      groups = k;
      break;
    }
    if (k > count) return 0;
  }
  if (bounds[groups] > count) return 0;
  if (op == 5 && groups != 2) return 0;
  // Small operations keep their freed segments for the next; a large one
  // (and what it runs inside) leaves the heap as it would be without the
  // cache.  The thread's setting is restored after.
  struct CachePolicy {
    bool before;
    explicit CachePolicy(bool large) : before(WeldSegmentCacheKeeping()) {
      if (large) WeldSegmentCacheEmpty();
      WeldSegmentCacheKeep(!large && (before || tWeldRunDepth == 0));
      ++tWeldRunDepth;
    }
    ~CachePolicy() {
      --tWeldRunDepth;
      WeldSegmentCacheKeep(before);
    }
  } cachePolicy(count > kWeldCachedOperationNodes);
  RtWaitCursorBegin();
  int result = 1;
  WeldSet a, b;
  if (!WeldBuildSet(pts, types, bounds, 1, &a, 1)) {
    WeldFreeSet(&a);
    result = 0;
  } else if (groups == 1) {
    result = SelfUnion(&a, out, ot, outCount, ok);
    RtWaitCursorEnd();
    return result;
  } else if (!WeldBuildSet(pts, types, bounds, 2, &b, 0)) {
    WeldFreeSet(&a);
    WeldFreeSet(&b);
    result = 0;
  } else {
    result = WeldOperate(&a, &b, op, out, ot, outCount, bounds);
    // Later groups are welded onto the result so far.
    for (int i = 3; i <= groups && result; ++i) {
      WeldPoint* copy = static_cast<WeldPoint*>(std::malloc(sizeof(WeldPoint) * (*outCount + 1)));
      BYTE* copyTypes = static_cast<BYTE*>(std::malloc(static_cast<size_t>(*outCount) + 1));
      if (!copy || !copyTypes) {
        std::free(copy);
        std::free(copyTypes);
        result = 0;
        break;
      }
      std::memcpy(copy, out, sizeof(WeldPoint) * *outCount);
      std::memcpy(copyTypes, ot, static_cast<size_t>(*outCount));
      int ab[2] = {0, *outCount};
      int ok1 = WeldBuildSet(copy, copyTypes, ab, 1, &a, 1);
      int ok2 = ok1 && WeldBuildSet(pts, types, bounds, i, &b, 1);
      std::free(copy);
      std::free(copyTypes);
      if (!ok2) {
        WeldFreeSet(&a);
        WeldFreeSet(&b);
        result = 0;
        break;
      }
      *outCount = 0;
      result = WeldOperate(&a, &b, op, out, ot, outCount, nullptr);
    }
  }
  RtWaitCursorEnd();
  *ok = (result && *outCount > 0) ? 1 : 0;
  return result ? 1 : 0;
}
