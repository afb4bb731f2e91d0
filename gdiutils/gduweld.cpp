// Weld geometry: weld space, contours of segments, flattening, output of
// whole contours, and the crossing search that splits and cross-links the
// segments of two contours.
#include "gdiutils/gduweld.h"

#include <climits>
#include <cstdint>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <new>
#include <vector>
#include <algorithm>
#include <bit>
#include <iterator>
#include <memory>
#include <utility>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "suite/runtime/waitcur.h"

#if defined(__has_feature)
#if __has_feature(address_sanitizer)
#define WELD_ASAN 1
#endif
#endif
#if defined(__SANITIZE_ADDRESS__)
#define WELD_ASAN 1
#endif
#if defined(WELD_ASAN)
#include <sanitizer/asan_interface.h>
// A kept segment is poisoned whole (and unpoisoned to read its link), so
// that a use after its free is still reported.
#define WELD_POISON(p, n) ASAN_POISON_MEMORY_REGION(p, n)
#define WELD_UNPOISON(p, n) ASAN_UNPOISON_MEMORY_REGION(p, n)
#else
#define WELD_POISON(p, n) ((void)(p), (void)(n))
#define WELD_UNPOISON(p, n) ((void)(p), (void)(n))
#endif


namespace {
int g_tolerance = kWeldToleranceFine;
// Ring sizes whose product reaches this search through the grid (below it
// the all-pairs walk through runs and groups of runs is the quicker: on
// random stars of 250 vertices by about a seventh).
constexpr int64_t kGridPairs = 512 * 512;
}  // namespace

int WeldTolerance() { return g_tolerance; }
void WeldSetTolerance(int tolerance) { g_tolerance = tolerance; }

void WeldToWeldSpace(const PathPoint* points, WeldPoint* weldPoints, int count) {
  for (int i = 0; i < count; ++i) {
    weldPoints[i].x = points[i].x * 65536.0;
    weldPoints[i].y = points[i].y * 65536.0;
  }
}

static LONG FromWeld(double v) {
  double d = std::trunc(v * 0.0000152587890625);
  if (!(d == d)) return 0;
  if (d >= 2147483647.0) return INT32_MAX;
  if (d <= -2147483648.0) return INT32_MIN;
  return static_cast<LONG>(d);
}

void WeldFromWeldSpace(const WeldPoint* weldPoints, PathPoint* points, int count) {
  for (int i = 0; i < count; ++i) {
    points[i].x = FromWeld(weldPoints[i].x);
    points[i].y = FromWeld(weldPoints[i].y);
  }
}

static double Snap(double v) {
  double t = std::trunc(v);
  if (!(t < 9.2e18 && t > -9.2e18)) return v;
  int64_t i = static_cast<int64_t>(t);
  i |= static_cast<int64_t>(g_tolerance);
  return static_cast<double>(i);
}

void WeldSnapPoint(WeldPoint* p) {
  p->x = Snap(p->x);
  p->y = Snap(p->y);
}

void WeldSegmentBounds(const WeldPoint* p, int n, double* b) {
  b[0] = b[1] = p[0].x;
  b[2] = b[3] = p[0].y;
  for (int i = 1; i < n; ++i) {
    if (p[i].x < b[0]) b[0] = p[i].x;
    if (p[i].x > b[1]) b[1] = p[i].x;
    if (p[i].y < b[2]) b[2] = p[i].y;
    if (p[i].y > b[3]) b[3] = p[i].y;
  }
  b[0] -= 10;
  b[2] -= 10;
  b[1] += 10;
  b[3] += 10;
}

int WeldBezierSteps(const WeldPoint* points) {
  double b[4];
  WeldSegmentBounds(points, 4, b);
  double e = b[1] - b[0];
  if (b[3] - b[2] > e) e = b[3] - b[2];
  double m = e * 0.125;
  if (m > 64) return 64;
  if (m > 32) return 32;
  if (m > 16) return 16;
  if (m > 4) return 4;
  if (m > 2) return 2;
  if (m > 1) return 1;
  return 2;
}

static void Horner(const WeldPoint* c, double t, WeldPoint* out) {
  out->x = c[0].x + t * (3 * (c[1].x - c[0].x) + t * (3 * (c[0].x - 2 * c[1].x + c[2].x) +
                                                       t * (3 * c[1].x - 3 * c[2].x - c[0].x + c[3].x)));
  out->y = c[0].y + t * (3 * (c[1].y - c[0].y) + t * (3 * (c[0].y - 2 * c[1].y + c[2].y) +
                                                       t * (3 * c[1].y - 3 * c[2].y - c[0].y + c[3].y)));
}

int WeldFlattenSegment(WeldSegment* s) {
  if (s->state & WSTATE_POLY) return 1;
  if (s->pointCount == 2) {
    s->poly = s->points;
    s->polyCount = 2;
  } else {
    if (!s->poly || s->poly == s->points) {
      s->poly = static_cast<WeldPoint*>(std::malloc(sizeof(WeldPoint) * (s->polyCount + 2)));
      if (!s->poly) return 0;
    }
    int n = s->polyCount;
    double t = 0, dt = 1.0 / (n - 1);
    for (int i = 0; i < n; ++i, t += dt) Horner(s->points, t, &s->poly[i]);
    // The ends are the segment's own points, so that joins stay exact.
    s->poly[0] = s->points[0];
    s->poly[n - 1] = s->points[3];
  }
  s->state |= WSTATE_POLY;
  return 1;
}

void WeldSubdivideBezier(const WeldPoint* curve, int count, WeldPoint* out) {
  if (count > 64) count = 64;
  if (count < 1) count = 1;
  // Halving at t = 1/2 until there are `count` pieces gives the points at
  // k / count for a power of two; other counts are evaluated directly.
  for (int k = 0; k <= count; ++k) Horner(curve, static_cast<double>(k) / count, &out[k]);
  out[0] = curve[0];
  out[count] = curve[3];
}

// ---------------------------------------------------------------------------
// Building

namespace {

// Segments come from blocks of the thread's own (a block holds many, so an
// operation asks the heap once a block rather than once a segment) and go
// back to the thread's list of free ones.  Once no segment of the thread is
// in use, its blocks are handed back to the heap unless the thread keeps
// them (WeldRun on small operations) and they are few; a large operation
// thus leaves the heap as it found it, while small ones in a row cost no
// heap calls for their segments at all.
struct SegmentSlab {
  static constexpr int kPerBlock = 64;
  std::vector<WeldSegment*> blocks;
  WeldSegment* head = nullptr;  // free segments, through next
  size_t live = 0;
  bool keep = false;
  bool Grow() {
    auto* b = static_cast<WeldSegment*>(std::malloc(sizeof(WeldSegment) * kPerBlock));
    if (!b) return false;
    try {
      blocks.push_back(b);
    } catch (...) {
      std::free(b);
      return false;
    }
    for (int i = kPerBlock - 1; i >= 0; --i) {
      b[i].next = head;
      head = &b[i];
      WELD_POISON(&b[i], sizeof b[i]);
    }
    return true;
  }
  // Hands the blocks back; only when no segment is in use.
  void Release() {
    if (live) return;
    for (WeldSegment* b : blocks) {
      WELD_UNPOISON(b, sizeof(WeldSegment) * kPerBlock);
      std::free(b);
    }
    blocks.clear();
    blocks.shrink_to_fit();
    head = nullptr;
  }
  ~SegmentSlab() {
    live = 0;
    Release();
  }
};
thread_local SegmentSlab tSegments;
// Blocks kept between operations at most (4,096 segments).
constexpr size_t kSegmentKeptBlocks = 4096 / SegmentSlab::kPerBlock;

// Clears a segment with 16-byte stores: a string store's start-up costs
// more than the 224 bytes themselves.
void ZeroSegment(WeldSegment* s) {
#if defined(__SSE2__)
  static_assert(sizeof(WeldSegment) % 16 == 0);
  auto* b = reinterpret_cast<char*>(s);
  const __m128i z = _mm_setzero_si128();
  // Written out store by store: a loop the compiler turns back into the
  // string store.
  [&]<size_t... I>(std::index_sequence<I...>) {
    (_mm_storeu_si128(reinterpret_cast<__m128i*>(b + 16 * I), z), ...);
  }(std::make_index_sequence<sizeof(WeldSegment) / 16>{});
#else
  std::memset(static_cast<void*>(s), 0, sizeof *s);
#endif
}

WeldSegment* NewSegment() {
  SegmentSlab& c = tSegments;
  if (!c.head && !c.Grow()) return nullptr;
  WeldSegment* s = c.head;
  WELD_UNPOISON(s, sizeof *s);
  c.head = s->next;
  ++c.live;
  ZeroSegment(s);
  return s;
}

void FreeSegment(WeldSegment* s) {
  if (!s) return;
  if (s->poly && s->poly != s->points) std::free(s->poly);
  if (s->predBlock) HmFree(s->predBlock);
  if (s->succBlock) HmFree(s->succBlock);
  SegmentSlab& c = tSegments;
  s->next = c.head;
  c.head = s;
  WELD_POISON(s, sizeof *s);
  if (--c.live == 0 && (!c.keep || c.blocks.size() > kSegmentKeptBlocks)) c.Release();
}

// Fills a segment from the path at node i: a cubic when the next node is a
// control point and a whole cubic follows, else a line.  The kinds are set
// right so that the output always parses.
int InitSegment(WeldSegment* s, const WeldPoint* p, const BYTE* t, int i, int last) {
  bool cubic = i + 3 <= last && PathIsControl(t[i + 1]) && PathIsControl(t[i + 2]) && !PathIsControl(t[i + 3]);
  s->pointCount = cubic ? 4 : 2;
  for (int k = 0; k < s->pointCount; ++k) {
    s->points[k] = p[i + k];
    s->types[k] = t[i + k];
  }
  if (cubic) {
    s->types[1] = static_cast<BYTE>((s->types[1] & 0x3F) | PATH_CONTROL);
    s->types[2] = static_cast<BYTE>((s->types[2] & 0x3F) | PATH_CONTROL);
    s->types[3] = static_cast<BYTE>((s->types[3] & 0x3F) | PATH_CURVE_END);
    s->polyCount = WeldBezierSteps(s->points) + 1;
    s->poly = nullptr;
  } else {
    if (!PathIsLine(s->types[1])) s->types[1] = static_cast<BYTE>((s->types[1] & 0x3F) | PATH_LINE);
    s->polyCount = 2;
    s->poly = s->points;
    s->state |= WSTATE_POLY;
  }
  WeldSegmentBounds(s->points, s->pointCount, s->bounds);
  return s->pointCount - 1;  // nodes advanced
}

void Widen(double* b, const double* o) {
  if (o[0] < b[0]) b[0] = o[0];
  if (o[1] > b[1]) b[1] = o[1];
  if (o[2] < b[2]) b[2] = o[2];
  if (o[3] > b[3]) b[3] = o[3];
}

WeldSegment* ReversedCopy(const WeldSegment* s) {
  WeldSegment* r = NewSegment();
  if (!r) return nullptr;
  r->pointCount = s->pointCount;
  r->polyCount = s->polyCount;
  std::memcpy(r->bounds, s->bounds, sizeof r->bounds);
  int n = s->pointCount;
  for (int k = 0; k < n; ++k) {
    r->points[k] = s->points[n - 1 - k];
    r->types[k] = s->types[n - 1 - k];
  }
  r->types[0] |= PATH_PIECE;
  r->types[n - 1] = static_cast<BYTE>((r->types[n - 1] & 0x3F) | (n == 2 ? PATH_LINE : PATH_CURVE_END));
  if (n == 4) {
    r->types[1] = static_cast<BYTE>((r->types[1] & 0x3F) | PATH_CONTROL);
    r->types[2] = static_cast<BYTE>((r->types[2] & 0x3F) | PATH_CONTROL);
  }
  if (n == 2) {
    r->poly = r->points;
    r->state |= WSTATE_POLY;
  }
  return r;
}

void InsertAfter(WeldSegment* at, WeldSegment* s) {
  s->prev = at;
  s->next = at->next;
  at->next->prev = s;
  at->next = s;
}

}  // namespace

bool WeldSegmentCacheKeeping() { return tSegments.keep; }
void WeldSegmentCacheKeep(bool keep) { tSegments.keep = keep; }
void WeldSegmentCacheEmpty() { tSegments.Release(); }

int WeldBuildContour(const WeldPoint* p, const BYTE* t, int count, int n, WeldContour* c) {
  std::memset(c, 0, sizeof *c);
  int s = -1;
  for (int i = 0, seen = 0; i + 1 < count; ++i) {
    if (PathIsMove(t[i]) && !PathIsMove(t[i + 1]) && ++seen == n) {
      s = i;
      break;
    }
  }
  if (s < 0) return 0;
  int last = s;
  while (last + 1 < count && !PathIsMove(t[last + 1])) ++last;
  WeldSegment* first = NewSegment();
  if (!first) return 0;
  first->flags = WSEG_RING_START;
  first->prev = first->next = first;
  c->first = first;
  int pos = s + InitSegment(first, p, t, s, last);
  std::memcpy(c->bounds, first->bounds, sizeof c->bounds);
  WeldSegment* tail = first;
  bool closedAt = (first->types[first->pointCount - 1] & PATH_CLOSED) != 0;
  while (!closedAt && pos < last) {
    WeldSegment* seg = NewSegment();
    if (!seg) return 0;
    InsertAfter(tail, seg);
    tail = seg;
    pos += InitSegment(seg, p, t, pos, last);
    Widen(c->bounds, seg->bounds);
    closedAt = (seg->types[seg->pointCount - 1] & PATH_CLOSED) != 0;
  }
  bool closed = (t[last] & PATH_CLOSED) != 0;
  if (closed) {
    c->flags = WCON_CLOSED;
    // A closed subpath whose last point is not its first gets its closing
    // line, so that the ring meets itself.
    WeldPoint a = tail->points[tail->pointCount - 1], b = first->points[0];
    if (a.x != b.x || a.y != b.y) {
      WeldSegment* seg = NewSegment();
      if (!seg) return 0;
      InsertAfter(tail, seg);
      seg->pointCount = 2;
      seg->points[0] = a;
      seg->points[1] = b;
      seg->types[0] = PATH_LINE;
      seg->types[1] = PATH_LINE | PATH_CLOSED;
      tail->types[tail->pointCount - 1] &= static_cast<BYTE>(~PATH_CLOSED);
      seg->polyCount = 2;
      seg->poly = seg->points;
      seg->state = WSTATE_POLY;
      WeldSegmentBounds(seg->points, 2, seg->bounds);
      Widen(c->bounds, seg->bounds);
      tail = seg;
    }
  } else {
    // An open subpath becomes a ring along the subpath and back.
    WeldSegment* forwardTail = tail;
    for (WeldSegment* f = forwardTail;; f = f->prev) {
      WeldSegment* r = ReversedCopy(f);
      if (!r) return 0;
      InsertAfter(tail, r);
      tail = r;
      if (f == first) break;
    }
    BYTE& lt = tail->types[tail->pointCount - 1];
    lt = static_cast<BYTE>((lt & 0x3F) | PATH_CLOSED | (tail->pointCount == 2 ? PATH_LINE : PATH_CURVE_END));
    first->types[0] |= PATH_CLOSED;
  }
  c->flags &= WCON_CLOSED;
  return 1;
}

int WeldBuildSet(WeldPoint* p, const BYTE* t, const int* bounds, int k, WeldSet* set, int noSnap) {
  set->count = 0;
  set->contours = nullptr;
  int from = k >= 2 ? bounds[k - 1] : 0;
  int to = bounds[k];
  if (from < 0 || to < from) return 0;
  int n = to - from;
  int contours = 0;
  for (int i = 0; i + 1 < n; ++i)
    if (PathIsMove(t[from + i]) && !PathIsMove(t[from + i + 1])) ++contours;
  if (!noSnap)
    for (int i = 0; i < n; ++i) WeldSnapPoint(&p[from + i]);
  if (contours == 0) return 1;  // an empty operand
  set->contours = static_cast<WeldContour*>(std::calloc(static_cast<size_t>(contours), sizeof(WeldContour)));
  if (!set->contours) return 0;
  for (int c = 1; c <= contours; ++c) {
    set->count = c;
    if (!WeldBuildContour(p + from, t + from, n, c, &set->contours[c - 1])) return 0;
  }
  return 1;
}

void WeldFreeSet(WeldSet* set) {
  for (int c = 0; c < set->count; ++c) {
    WeldSegment* f = set->contours[c].first;
    if (!f) continue;
    WeldSegment* s = f->next;
    while (s != f) {
      WeldSegment* n = s->next;
      FreeSegment(s);
      s = n;
    }
    FreeSegment(f);
  }
  std::free(set->contours);
  set->contours = nullptr;
  set->count = 0;
}

int WeldEmitContour(WeldPoint* op, BYTE* ot, int* count, WeldContour* c, int all) {
  if (c->flags & WCON_DONE) return 1;
  if (!c->first) return 1;
  int n = 1;
  WeldSegment* s = c->first;
  do {
    if (all || !(s->state & WSTATE_EXCLUDED)) n += s->pointCount - 1;
    s = s->next;
  } while (s != c->first);
  if (n == 1) return 1;
  if (*count + n >= kWeldOutputNodes) return 0;
  int o = *count;
  bool firstWritten = false;
  s = c->first;
  do {
    if (all || !(s->state & WSTATE_EXCLUDED)) {
      if (!firstWritten) {
        op[o] = s->points[0];
        ot[o] = s->types[0];
        firstWritten = true;
      } else {
        op[o] = s->points[0];  // overwrites the previous end: the junction
      }
      for (int k = 1; k < s->pointCount; ++k) {
        op[o + k] = s->points[k];
        ot[o + k] = s->types[k];
      }
      o += s->pointCount - 1;
    }
    s = s->next;
  } while (s != c->first);
  *count = o + 1;
  return 1;
}

int WeldEmitSet(WeldPoint* op, BYTE* ot, int* count, WeldSet* set, int all) {
  for (int c = 0; c < set->count; ++c)
    if (!WeldEmitContour(op, ot, count, &set->contours[c], all)) return 0;
  return 1;
}

// ---------------------------------------------------------------------------
// Crossings

namespace {

// Without short cuts: the search's candidate loop tests many boxes that
// miss, and one branch on the four comparisons is mispredicted less often
// than four.
bool BoxesMeet(const double* a, const double* b) {
  return (a[0] <= b[1]) & (b[0] <= a[1]) & (a[2] <= b[3]) & (b[2] <= a[3]);
}

bool Same(const WeldPoint& a, const WeldPoint& b) { return a.x == b.x && a.y == b.y; }

// Each of the four at most its match: BoxesMeet on boxes kept as x0, -x1,
// y0, -y1 and x1, -x0, y1, -y0.
bool BoxMeets(const double* kept, const double* against) {
#if defined(__SSE2__)
  const __m128d lo = _mm_cmple_pd(_mm_loadu_pd(kept), _mm_loadu_pd(against));
  const __m128d hi = _mm_cmple_pd(_mm_loadu_pd(kept + 2), _mm_loadu_pd(against + 2));
  return _mm_movemask_pd(_mm_and_pd(lo, hi)) == 3;
#else
  return (kept[0] <= against[0]) & (kept[1] <= against[1]) & (kept[2] <= against[2]) & (kept[3] <= against[3]);
#endif
}

double Cross(double ux, double uy, double vx, double vy) { return ux * vy - uy * vx; }

int OutCode(const WeldPoint& p, const double* b) {
  const int left = p.x < b[0], below = p.y < b[2];
  const int right = !left & (p.x > b[1]), above = !below & (p.y > b[3]);
  return left << 3 | right << 1 | below << 2 | above;
}

// Where X lies on the segment: 1 at its start, 2 at its end, 0 inside.
int WhereOn(const WeldSegment* s, const WeldPoint& x) {
  const WeldPoint& a = s->points[0];
  const WeldPoint& b = s->points[s->pointCount - 1];
  if (Same(x, a)) return 1;
  if (Same(x, b)) return 2;
  if (std::fabs(x.x - a.x) <= 16 && std::fabs(x.y - a.y) <= 16) return 1;
  if (std::fabs(x.x - b.x) <= 16 && std::fabs(x.y - b.y) <= 16) return 2;
  return 0;
}

int SnapToEnd(WeldSegment* s, const WeldPoint& x) {
  int w = WhereOn(s, x);
  if (w == 1) {
    s->flags |= WSEG_START_X;
    s->prev->flags |= WSEG_END_X;
  } else if (w == 2) {
    s->flags |= WSEG_END_X;
    s->next->flags |= WSEG_START_X;
  }
  return w;
}

void SplitBezierAt(const WeldPoint* c, double t, WeldPoint* first, WeldPoint* second) {
  double u = 1 - t;
  WeldPoint p01 = {c[0].x * u + c[1].x * t, c[0].y * u + c[1].y * t};
  WeldPoint p12 = {c[1].x * u + c[2].x * t, c[1].y * u + c[2].y * t};
  WeldPoint p23 = {c[2].x * u + c[3].x * t, c[2].y * u + c[3].y * t};
  WeldPoint p012 = {p01.x * u + p12.x * t, p01.y * u + p12.y * t};
  WeldPoint p123 = {p12.x * u + p23.x * t, p12.y * u + p23.y * t};
  WeldPoint m = {p012.x * u + p123.x * t, p012.y * u + p123.y * t};
  first[0] = c[0];
  first[1] = p01;
  first[2] = p012;
  first[3] = m;
  second[0] = m;
  second[1] = p123;
  second[2] = p23;
  second[3] = c[3];
}

int SplitSegment(WeldSegment* s, WeldSegment* n, double t, const WeldPoint& x) {
  n->owner = s->owner;
  BYTE oldEnd = s->types[s->pointCount - 1];
  if (s->pointCount == 2) {
    n->pointCount = 2;
    n->points[0] = x;
    n->points[1] = s->points[1];
    n->types[0] = PATH_LINE | PATH_PIECE;
    n->types[1] = oldEnd;
    s->points[1] = x;
    s->types[1] = static_cast<BYTE>(oldEnd & ~PATH_CLOSED);
    n->poly = n->points;
    n->polyCount = 2;
    n->state = WSTATE_POLY;
  } else {
    if (t < 0) t = 0;
    if (t > 1) t = 1;
    WeldPoint a[4], b[4];
    SplitBezierAt(s->points, t, a, b);
    double dx = a[3].x - x.x, dy = a[3].y - x.y;
    a[3] = x;
    b[0] = x;
    a[2].x -= dx;
    a[2].y -= dy;
    b[1].x -= dx;
    b[1].y -= dy;
    n->pointCount = 4;
    for (int k = 0; k < 4; ++k) {
      n->points[k] = b[k];
      s->points[k] = a[k];
    }
    n->types[0] = PATH_CURVE_END | PATH_PIECE;
    n->types[1] = PATH_CONTROL | (s->types[1] & PATH_PIECE);
    n->types[2] = PATH_CONTROL | (s->types[2] & PATH_PIECE);
    n->types[3] = static_cast<BYTE>(oldEnd & ~PATH_ATTR);
    s->types[3] = static_cast<BYTE>(oldEnd & ~(PATH_CLOSED | PATH_ATTR));
    n->polyCount = WeldBezierSteps(a) + 1;
    n->poly = static_cast<WeldPoint*>(std::malloc(sizeof(WeldPoint) * (n->polyCount + 2)));
    if (!n->poly) return 0;
    s->state &= static_cast<uint8_t>(~WSTATE_POLY);
    if (!WeldFlattenSegment(s) || !WeldFlattenSegment(n)) return 0;
  }
  s->types[0] |= PATH_PIECE;
  s->types[s->pointCount - 1] |= PATH_PIECE;
  n->types[0] |= PATH_PIECE;
  n->types[n->pointCount - 1] |= PATH_PIECE;
  n->flags = static_cast<uint8_t>((s->flags & WSEG_END_X) | WSEG_START_X);
  n->state = static_cast<uint8_t>(n->state | (s->state & WSTATE_EXCLUDED));
  s->flags |= WSEG_END_X;
  WeldSegmentBounds(s->points, s->pointCount, s->bounds);
  WeldSegmentBounds(n->points, n->pointCount, n->bounds);
  return 1;
}

// Adds `to` to a link array unless it is there; 0 when the array cannot
// grow.  The first entries go in the segment's own room; past it the array
// moves to a handle block that grows by one entry at a time.
int AddLink(HmHandle* block, WeldSegment*** array, int* count, WeldSegment** own, WeldSegment* to) {
  for (int i = 0; i < *count; ++i)
    if ((*array)[i] == to) return 1;
  if (!*block && *count < kWeldInlineLinks) {
    *array = own;
    own[(*count)++] = to;
    return 1;
  }
  void* mem = nullptr;
  DWORD bytes = static_cast<DWORD>((*count + 1) * sizeof(WeldSegment*));
  if (!*block) {
    if (!HmAllocLock(block, &mem, bytes)) return 0;
    std::memcpy(mem, own, static_cast<size_t>(*count) * sizeof(WeldSegment*));
  } else if (!HmReAllocLock(block, &mem, bytes)) {
    return 0;
  }
  *array = static_cast<WeldSegment**>(mem);
  (*array)[(*count)++] = to;
  return 1;
}

int AddSucc(WeldSegment* s, WeldSegment* to) {
  return AddLink(&s->succBlock, &s->succ, &s->succCount, s->succInline, to);
}
int AddPred(WeldSegment* s, WeldSegment* to) {
  return AddLink(&s->predBlock, &s->pred, &s->predCount, s->predInline, to);
}

void ReplaceLink(WeldSegment** array, int count, WeldSegment* from, WeldSegment* to) {
  for (int i = 0; i < count; ++i)
    if (array[i] == from) array[i] = to;
}

int SplitAtCrossing(WeldSegment* p, WeldSegment* q, double S, double T, const WeldPoint& x, int* splitP,
                    int* splitQ) {
  WeldSegment* segs[2] = {p, q};
  double ts[2] = {S, T};
  int* out[2] = {splitP, splitQ};
  for (int i = 0; i < 2; ++i) {
    WeldSegment* s = segs[i];
    *out[i] = 0;
    if (SnapToEnd(s, x)) continue;
    WeldSegment* n = NewSegment();
    if (!n) return 0;
    if (!SplitSegment(s, n, ts[i], x)) {
      FreeSegment(n);
      return 0;
    }
    InsertAfter(s, n);
    // The new half owns the end, and with it the successor links.
    n->succCount = s->succCount;
    if (s->succBlock) {
      n->succ = s->succ;
      n->succBlock = s->succBlock;
    } else if (s->succCount) {
      std::memcpy(n->succInline, s->succInline, sizeof n->succInline);
      n->succ = n->succInline;
    }
    s->succ = nullptr;
    s->succBlock = 0;
    s->succCount = 0;
    for (int k = 0; k < n->succCount; ++k) ReplaceLink(n->succ[k]->pred, n->succ[k]->predCount, s, n);
    *out[i] = 1;
  }
  return 1;
}

int LinkCrossing(WeldSegment* p, WeldSegment* q, const WeldPoint& x) {
  int a = WhereOn(p, x), b = WhereOn(q, x);
  WeldSegment* pe = a == 1 ? p->prev : p;
  WeldSegment* ps = a == 1 ? p : p->next;
  WeldSegment* qe = b == 1 ? q->prev : q;
  WeldSegment* qs = b == 1 ? q : q->next;
  return AddSucc(pe, qs) && AddSucc(qe, ps) && AddPred(ps, qe) && AddPred(qs, pe);
}

int FindCrossing(const WeldPoint* polyB, int k, int nB, const WeldPoint* polyA, int nA, double* T, double* S, int wanted,
                 int* found, WeldPoint* x) {
  for (int j = 0; j + 1 < nA; ++j) {
    double ta, tb;
    WeldPoint pt;
    if (!WeldIntersectEdges(polyB[k], polyB[k + 1], polyA[j], polyA[j + 1], &ta, &tb, &pt)) continue;
    if (++*found == wanted) {
      *T = (k + ta) / (nB - 1);
      *S = (j + tb) / (nA - 1);
      *x = pt;
      return 1;
    }
  }
  return 0;
}

bool Prepare(WeldSegment* s) {
  if (s->state & WSTATE_POLY) return true;
  if (!WeldFlattenSegment(s)) return false;
  WeldSegmentBounds(s->points, s->pointCount, s->bounds);
  return true;
}

}  // namespace

int WeldEdgeMeetsBox(const WeldPoint& e0, const WeldPoint& e1, const double* b) {
  int c0 = OutCode(e0, b), c1 = OutCode(e1, b);
  if (c0 == 0 || c1 == 0) return 1;
  if (c0 & c1) return 0;
  if ((c0 == 4 && c1 == 1) || (c0 == 1 && c1 == 4) || (c0 == 8 && c1 == 2) || (c0 == 2 && c1 == 8)) return 1;
  double dx = e1.x - e0.x, dy = e1.y - e0.y;
  // The line through the edge against each side of the box.
  if (dy != 0) {
    double ys[2] = {b[2], b[3]};
    for (double y : ys) {
      double xx = e0.x + (y - e0.y) * dx / dy;
      if (xx > b[0] && xx < b[1]) return 1;
    }
  }
  if (dx != 0) {
    double xs[2] = {b[0], b[1]};
    for (double xv : xs) {
      double yy = e0.y + (xv - e0.x) * dy / dx;
      if (yy > b[2] && yy < b[3]) return 1;
    }
  }
  return 0;
}

int WeldIntersectEdges(const WeldPoint& a0, const WeldPoint& a1, const WeldPoint& b0, const WeldPoint& b1, double* ta,
                       double* tb, WeldPoint* x) {
  if (Same(b0, a0)) { *ta = 0; *tb = 0; *x = a0; return 1; }
  if (Same(b1, a0)) { *ta = 0; *tb = 1; *x = a0; return 1; }
  if (Same(b0, a1)) { *ta = 1; *tb = 0; *x = a1; return 1; }
  if (Same(b1, a1)) { *ta = 1; *tb = 1; *x = a1; return 1; }
  double dax = a1.x - a0.x, day = a1.y - a0.y, dbx = b1.x - b0.x, dby = b1.y - b0.y;
  double wx = b0.x - a0.x, wy = b0.y - a0.y;
  bool aZero = dax == 0 && day == 0, bZero = dbx == 0 && dby == 0;
  if (aZero && bZero) return 0;
  if (aZero || bZero) {
    // A point meets the other edge only exactly on it.
    const WeldPoint& p = aZero ? a0 : b0;
    const WeldPoint& q0 = aZero ? b0 : a0;
    double ux = aZero ? dbx : dax, uy = aZero ? dby : day;
    if (Cross(ux, uy, p.x - q0.x, p.y - q0.y) != 0) return 0;
    double f = std::fabs(ux) >= std::fabs(uy) ? (p.x - q0.x) / ux : (p.y - q0.y) / uy;
    if (f < 0 || f > 1) return 0;
    *ta = aZero ? 0 : f;
    *tb = aZero ? f : 0;
    *x = p;
    return 1;
  }
  if ((dax == 0 && dbx == 0) || (day == 0 && dby == 0)) return 0;  // both vertical or both horizontal
  double den = Cross(dax, day, dbx, dby);
  if (den == 0) return 0;
  double sa = Cross(wx, wy, dbx, dby) / den;
  double sb = Cross(wx, wy, dax, day) / den;
  if (!(sa >= 0 && sa <= 1 && sb >= 0 && sb <= 1)) return 0;
  WeldPoint p = {a0.x + sa * dax, a0.y + sa * day};
  // An axis-parallel edge gives its fixed coordinate exactly.
  if (dax == 0) p.x = a0.x;
  else if (dbx == 0) p.x = b0.x;
  if (day == 0) p.y = a0.y;
  else if (dby == 0) p.y = b0.y;
  *ta = sa;
  *tb = sb;
  *x = p;
  return 1;
}

int WeldSegmentsCoincide(const WeldSegment* a, const WeldSegment* b) {
  if (a == b) return 1;
  if (a->pointCount != b->pointCount) return 0;
  int n = a->pointCount;
  if (n == 2) {
    return (Same(a->points[0], b->points[0]) && Same(a->points[1], b->points[1])) ||
           (Same(a->points[0], b->points[1]) && Same(a->points[1], b->points[0]));
  }
  bool fwd = true, rev = true;
  for (int k = 0; k < 4; ++k) {
    if (std::fabs(a->points[k].x - b->points[k].x) > 6 || std::fabs(a->points[k].y - b->points[k].y) > 6) fwd = false;
    if (std::fabs(a->points[k].x - b->points[3 - k].x) > 6 || std::fabs(a->points[k].y - b->points[3 - k].y) > 6)
      rev = false;
  }
  return fwd || rev;
}

namespace {
thread_local WeldPairObserver tPairObserver = nullptr;
thread_local void* tPairObserverUser = nullptr;
}  // namespace

void WeldObservePairs(WeldPairObserver observer, void* user) {
  tPairObserver = observer;
  tPairObserverUser = user;
}

namespace {

// Edge pairs tested over all rescans: a bound so that no input (a
// degenerate crossing split again and again) can hang the search.
constexpr int64_t kWorkBound = 100000000;

// For two lines p and q just split at x (each now ends there): whether
// their scan from the start finds x first and at both ends, as
// WeldIntersectEdges tests the four pairs of ends: q's edge meets p's box,
// and p's start is neither q's start nor x, nor is q's start x.
bool RescanMeetsNewEnds(const WeldSegment* p, const WeldSegment* q, const WeldPoint& x) {
  if (p->pointCount != 2 || q->pointCount != 2 || p->polyCount != 2 || q->polyCount != 2) return false;
  const WeldPoint& p0 = p->points[0];
  const WeldPoint& q0 = q->points[0];
  return Same(x, x) && Same(p->points[1], x) && Same(q->points[1], x) && !Same(p0, q0) && !Same(x, q0) &&
         !Same(p0, x) && WeldEdgeMeetsBox(q->poly[0], q->poly[1], p->bounds);
}

// Every crossing of p and q, which met by their boxes and do not coincide:
// each is split at it and cross-linked, and onSplit(splitP, splitQ) told.
// -1 on failure.
template <class OnSplit>
int CrossPair(WeldSegment* p, WeldSegment* q, bool self, int64_t* work, int* crossings, OnSplit&& onSplit) {
  int w = 1;
  // The point where the last round split both segments: the scan from
  // the start meets it again at their new ends.
  bool splitBoth = false;
  WeldPoint last = {0, 0};
  if (tPairObserver) tPairObserver(p, q, tPairObserverUser);
  for (;;) {
    *work += (int64_t)q->polyCount * p->polyCount;
    if (*work > kWorkBound) return -1;
    // A scan finds at most one crossing per pair of edges: past that count
    // it finds no w-th (two lines: any scan after the first crossing's).
    if (w > (q->polyCount - 1) * (p->polyCount - 1)) break;
    int found = 0;
    double T = 0, S = 0;
    WeldPoint x;
    bool got = false;
    for (int k = 0; k + 1 < q->polyCount && !got; ++k) {
      if (!WeldEdgeMeetsBox(q->poly[k], q->poly[k + 1], p->bounds)) continue;
      got = FindCrossing(q->poly, k, q->polyCount, p->poly, p->polyCount, &T, &S, w, &found, &x);
    }
    if (!got) break;
    // In a contour against itself, ring neighbours meet at their shared
    // end: that is no crossing.
    if (self && ((p->next == q && Same(x, p->points[p->pointCount - 1])) ||
                 (q->next == p && Same(x, q->points[q->pointCount - 1])))) {
      ++w;
      continue;
    }
    // Met again at the ends the last split made: neither segment splits,
    // their end marks and the four links are already there, so only the
    // count moves (as the split and the links would leave it).
    if (splitBoth && Same(x, last) && WhereOn(p, x) == 2 && WhereOn(q, x) == 2) {
      splitBoth = false;
      ++*crossings;
      ++w;
      continue;
    }
    int splitP = 0, splitQ = 0;
    if (!SplitAtCrossing(p, q, S, T, x, &splitP, &splitQ)) return -1;
    onSplit(splitP != 0, splitQ != 0);
    if (!LinkCrossing(p, q, x)) return -1;
    ++*crossings;
    splitBoth = splitP && splitQ;
    last = x;
    w = splitBoth ? 1 : w + 1;
    // Two lines split at one point: the scan from the start would be the
    // round above for the point met again at both new ends (their only
    // edges meet the box, and the edge test finds their common end first
    // when neither start is the other's or the point), so that round is
    // counted here without the scan.
    if (splitBoth && RescanMeetsNewEnds(p, q, x)) {
      *work += 4;
      if (*work > kWorkBound) return -1;
      splitBoth = false;
      ++*crossings;
      w = 2;
    }
  }
  return 0;
}

int RingLength(const WeldContour* c) {
  int n = 0;
  const WeldSegment* s = c->first;
  do {
    ++n;
    s = s->next;
  } while (s != c->first);
  return n;
}

// The segments of one contour filed by their boxes in a grid over the
// contour's box.  A box past the grid is filed in the edge cells, so two
// boxes that meet always share a cell.  Each filed segment has a number
// (searchId) into dense arrays of its ring-order key, its last pass and a
// copy of its box, so that gathering candidates reads no segment; each
// cell keeps its numbers in ring order, so that the candidates come in
// ring order by merging the cells' lists rather than by sorting.  The
// ring as it is before the search is filed once into one flat array, cell
// after cell (counted, then placed), so a cell's walk reads contiguous
// numbers; what is filed later (the halves of splits, boxes grown into
// more cells) goes into each cell's ordered list, merged with the flat
// part by key as the cell is walked.
struct SegmentGrid {
  WeldContour* ring;
  double x0, y0, fx, fy;
  int g;
  // A copy of a segment's box as x0, -x1, y0, -y1: another box x0' .. x1',
  // y0' .. y1' meets it when each of the four is at most the matching one
  // of x1', -x0', y1', -y0' (negation is exact, and a comparison with a NaN
  // fails either way), so the test is two vector comparisons.
  struct Box {
    double b[4];
  };
  static Box Negated(const double* bounds) { return {{bounds[0], -bounds[1], bounds[2], -bounds[3]}}; }
  // The ring's first filing: cell c's numbers are flat[start[c]] up to
  // flat[start[c + 1]], in ring order.  Later filings: each cell a list
  // through the pool by ring-order key, its first and last entries in head
  // and tail, the next of an entry in its link (-1 ends).  A segment filed
  // again may stand twice, in either part.
  struct Entry {
    int id;
    int next;
  };
  // The arrays live in a per-thread store between searches (the heap is
  // asked for them only when a search needs more than the last ones).
  struct Store {
    std::vector<int> head, tail, start, flat;
    std::vector<Entry> pool;
    std::vector<WeldSegment*> seg;
    std::vector<uint64_t> key;
    std::vector<uint32_t> mark;
    std::vector<Box> box;
    std::vector<int> cand, run, merged, front, ranges;
    std::vector<WeldSegment*> halves;
    bool busy = false;
  };
  Store& st;
  std::vector<int>& head;
  std::vector<int>& tail;
  std::vector<int>& start;
  std::vector<int>& flat;
  std::vector<Entry>& pool;
  std::vector<WeldSegment*>& seg;
  std::vector<uint64_t>& key;
  std::vector<uint32_t>& mark;
  std::vector<Box>& box;

  static Store& Free();
  SegmentGrid(const SegmentGrid&) = delete;
  SegmentGrid& operator=(const SegmentGrid&) = delete;
  ~SegmentGrid() {
    const size_t bytes = (head.capacity() + tail.capacity() + start.capacity() + flat.capacity() +
                          st.cand.capacity() + st.run.capacity() + st.merged.capacity() + st.front.capacity() +
                          st.ranges.capacity()) * sizeof(int) +
                         pool.capacity() * sizeof(Entry) + (seg.capacity() + st.halves.capacity()) * sizeof(void*) +
                         key.capacity() * 8 + mark.capacity() * 4 + box.capacity() * sizeof(Box);
    if (bytes > (size_t(4) << 20)) {
      st.busy = false;
      st = Store{};
    }
    st.busy = false;
  }

  SegmentGrid(WeldContour* c, int segments)
      : ring(c), st(Free()), head(st.head), tail(st.tail), start(st.start), flat(st.flat), pool(st.pool),
        seg(st.seg), key(st.key), mark(st.mark), box(st.box) {
    st.busy = true;
    pool.clear();
    seg.clear();
    key.clear();
    mark.clear();
    box.clear();
    g = 1;
    while (g * g < segments && g < 128) ++g;
    x0 = c->bounds[0];
    y0 = c->bounds[2];
    double w = c->bounds[1] - c->bounds[0], h = c->bounds[3] - c->bounds[2];
    fx = w > 0 && std::isfinite(w) ? g / w : 0;
    fy = h > 0 && std::isfinite(h) ? g / h : 0;
    head.assign(static_cast<size_t>(g) * g, -1);
    tail.assign(static_cast<size_t>(g) * g, -1);
    pool.reserve(static_cast<size_t>(segments));
    const size_t room = static_cast<size_t>(segments) * 2;
    seg.reserve(room);
    key.reserve(room);
    mark.reserve(room);
    box.reserve(room);
  }

  // Gives a segment of the ring its number.
  void Register(WeldSegment* s) {
    s->searchId = static_cast<int>(seg.size());
    seg.push_back(s);
    key.push_back(0);
    mark.push_back(0);
    box.push_back(Negated(s->bounds));
  }

  uint64_t Key(const WeldSegment* s) const { return key[static_cast<size_t>(s->searchId)]; }

  int Cell(double v, double origin, double f) const {
    double t = (v - origin) * f;
    if (!(t >= 0)) return 0;
    if (t >= g - 1) return g - 1;
    return static_cast<int>(t);
  }

  void Range(const double* b, int* r) const {
    r[0] = Cell(b[0], x0, fx);
    r[1] = Cell(b[1], x0, fx);
    r[2] = Cell(b[2], y0, fy);
    r[3] = Cell(b[3], y0, fy);
    if (r[1] < r[0]) r[1] = r[0];  // NaN bounds
    if (r[3] < r[2]) r[3] = r[2];
  }

  void FileRange(const WeldSegment* s, const int* r) {
    const uint64_t k = Key(s);
    for (int y = r[2]; y <= r[3]; ++y)
      for (int x = r[0]; x <= r[1]; ++x) {
        const size_t c = static_cast<size_t>(y) * g + x;
        const int e = static_cast<int>(pool.size());
        pool.push_back({s->searchId, -1});
        if (head[c] < 0) {
          head[c] = tail[c] = e;
        } else if (key[static_cast<size_t>(pool[static_cast<size_t>(tail[c])].id)] <= k) {
          pool[static_cast<size_t>(tail[c])].next = e;
          tail[c] = e;
        } else if (k < key[static_cast<size_t>(pool[static_cast<size_t>(head[c])].id)]) {
          pool[static_cast<size_t>(e)].next = head[c];
          head[c] = e;
        } else {
          // After the last entry whose key is not above k.
          int at = head[c];
          for (;;) {
            const int n = pool[static_cast<size_t>(at)].next;
            if (key[static_cast<size_t>(pool[static_cast<size_t>(n)].id)] > k) break;
            at = n;
          }
          pool[static_cast<size_t>(e)].next = pool[static_cast<size_t>(at)].next;
          pool[static_cast<size_t>(at)].next = e;
        }
      }
  }

  void File(WeldSegment* s) {
    Range(s->bounds, s->searchCells);
    FileRange(s, s->searchCells);
  }

  // Numbers the ring (in ring order, keys as Number gives them) and files
  // it into the flat array, in one walk of the ring: the cells each
  // segment covers are kept in ranges for the placing.
  void FileRing() {
    const size_t cells = static_cast<size_t>(g) * g;
    start.assign(cells + 1, 0);
    std::vector<int>& ranges = st.ranges;
    ranges.clear();
    WeldSegment* s = ring->first;
    do {
      Register(s);
      key.back() = static_cast<uint64_t>(seg.size()) << 32;
      int* r = s->searchCells;
      Range(s->bounds, r);
      ranges.insert(ranges.end(), r, r + 4);
      for (int y = r[2]; y <= r[3]; ++y)
        for (int x = r[0]; x <= r[1]; ++x) ++start[static_cast<size_t>(y) * g + x + 1];
      s = s->next;
    } while (s != ring->first);
    for (size_t c = 0; c < cells; ++c) start[c + 1] += start[c];
    flat.resize(static_cast<size_t>(start[cells]));
    // Each cell's next free place, kept in tail until the lists use it.
    for (size_t c = 0; c < cells; ++c) tail[c] = start[c];
    for (size_t id = 0; id < seg.size(); ++id) {
      const int* r = &ranges[id * 4];
      for (int y = r[2]; y <= r[3]; ++y)
        for (int x = r[0]; x <= r[1]; ++x)
          flat[static_cast<size_t>(tail[static_cast<size_t>(y) * g + x]++)] = static_cast<int>(id);
    }
    std::fill(tail.begin(), tail.end(), -1);
  }

  // Calls take(number) for each number filed in cell c, in ring order (a
  // number filed twice comes twice, one after the other).
  template <typename Take>
  void Walk(size_t c, Take take) const {
    const int* f = flat.data() + start[c];
    const int* const end = flat.data() + start[c + 1];
    for (int e = head[c]; e >= 0;) {
      const Entry& en = pool[static_cast<size_t>(e)];
      if (f < end && key[static_cast<size_t>(*f)] <= key[static_cast<size_t>(en.id)]) {
        take(*f++);
      } else {
        take(en.id);
        e = en.next;
      }
    }
    for (; f < end; ++f) take(*f);
  }

  // Takes the segment's box again and files the segment in more cells
  // when its box has grown past the cells it holds.
  void Refile(WeldSegment* s) {
    box[static_cast<size_t>(s->searchId)] = Negated(s->bounds);
    int r[4];
    Range(s->bounds, r);
    int* c = s->searchCells;
    if (r[0] >= c[0] && r[1] <= c[1] && r[2] >= c[2] && r[3] <= c[3]) return;
    FileRange(s, r);
    if (r[0] < c[0]) c[0] = r[0];
    if (r[1] > c[1]) c[1] = r[1];
    if (r[2] < c[2]) c[2] = r[2];
    if (r[3] > c[3]) c[3] = r[3];
  }

  // Ring order keys with room between them for the halves of later splits.
  void Number() {
    uint64_t k = 0;
    WeldSegment* s = ring->first;
    do {
      k += uint64_t(1) << 32;
      key[static_cast<size_t>(s->searchId)] = k;
      s = s->next;
    } while (s != ring->first);
  }

  // Keys the segment n just inserted after s (both numbered).
  void NumberAfter(WeldSegment* s, WeldSegment* n) {
    for (;;) {
      uint64_t lo = Key(s);
      uint64_t hi = n->next == ring->first ? lo + (uint64_t(1) << 33) : Key(n->next);
      if (hi - lo >= 2) {
        key[static_cast<size_t>(n->searchId)] = lo + (hi - lo) / 2;
        return;
      }
      key[static_cast<size_t>(n->searchId)] = lo;  // renumbered below in its place
      Number();
    }
  }
};

thread_local SegmentGrid::Store tGridStore;

// The store of the thread when no other grid holds it.  Grids are not
// nested; should one be, the second takes the store a throwaway one.
SegmentGrid::Store& SegmentGrid::Free() {
  if (!tGridStore.busy) return tGridStore;
  thread_local SegmentGrid::Store spare;
  if (!spare.busy) return spare;
  static thread_local std::vector<std::unique_ptr<SegmentGrid::Store>> more;
  more.push_back(std::make_unique<SegmentGrid::Store>());
  return *more.back();
}

// The all-pairs walk with the inner ring's segments taken from the grid:
// for each q the candidates whose cells meet q's, in ring order, with the
// halves that splits insert and, should q's box grow, the segments of the
// cells it grows into.  Pairs are met in the same order as by the walk.
int GridCrossings(WeldContour* ca, WeldContour* cb, int segmentsA) {
  const bool self = ca == cb;
  int crossings = 0;
  int64_t work = 0;
  SegmentGrid grid(ca, segmentsA);
  grid.FileRing();
  uint32_t pass = 0;
  // Candidates by number, in ring order; the cells' lists are merged
  // through run and merged.
  std::vector<int>& cand = grid.st.cand;
  std::vector<int>& run = grid.st.run;
  std::vector<int>& merged = grid.st.merged;
  cand.clear();
  auto before = [&grid](int x, int y) { return grid.key[static_cast<size_t>(x)] < grid.key[static_cast<size_t>(y)]; };
  // The cells the candidates came from, and the halves split off the
  // segments they were gathered for.  Against another contour a half of
  // q that lies in those cells takes the same list: every segment whose
  // box can meet the half's is in it, in ring order (the halves that
  // splits made since were placed in it), and the box test picks the same
  // ones as a fresh gathering would.
  int have[4] = {0, -1, 0, -1};
  std::vector<WeldSegment*>& halves = grid.st.halves;
  halves.clear();
  WeldSegment* q = cb->first;
  do {
    if (BoxesMeet(q->bounds, ca->bounds)) {
      if (!Prepare(q)) return -1;
      if (self) grid.Refile(q);
      if (BoxesMeet(q->bounds, ca->bounds)) {
        RtWaitCursorStep();
        int cells[4];
        grid.Range(q->bounds, cells);
        const bool reuse = !self && std::find(halves.begin(), halves.end(), q) != halves.end() &&
                           cells[0] >= have[0] && cells[1] <= have[1] && cells[2] >= have[2] && cells[3] <= have[3];
        if (!reuse) {
          ++pass;
          cand.clear();
          halves.clear();
          std::memcpy(have, cells, sizeof have);
        }
        auto gather = [&](const int* r, const WeldSegment* after) {
          size_t from = cand.size();
          const uint64_t afterKey = after ? grid.Key(after) : 0;
          for (int y = r[2]; y <= r[3]; ++y)
            for (int x = r[0]; x <= r[1]; ++x) {
              // Each number is written and kept (n moved on) when it is
              // new in this pass and after the given segment, without a
              // branch each: run has room for the cell's every entry.
              const size_t c = static_cast<size_t>(y) * grid.g + x;
              const size_t room = static_cast<size_t>(grid.start[c + 1] - grid.start[c]) + grid.pool.size();
              if (run.size() < room) run.resize(room);
              size_t n = 0;
              grid.Walk(c, [&](int id) {
                uint32_t& m = grid.mark[static_cast<size_t>(id)];
                const bool take = (m != pass) & (!after | (grid.key[static_cast<size_t>(id)] > afterKey));
                m = take ? pass : m;
                run[n] = id;
                n += take;
              });
              if (n == 0) continue;
              const auto runEnd = run.begin() + static_cast<std::ptrdiff_t>(n);
              if (cand.size() == from || before(cand.back(), run.front())) {
                cand.insert(cand.end(), run.begin(), runEnd);
              } else {
                merged.clear();
                std::merge(cand.begin() + static_cast<std::ptrdiff_t>(from), cand.end(), run.begin(), runEnd,
                           std::back_inserter(merged), before);
                cand.resize(from);
                cand.insert(cand.end(), merged.begin(), merged.end());
              }
            }
          std::inplace_merge(cand.begin(), cand.begin() + static_cast<std::ptrdiff_t>(from), cand.end(), before);
        };
        if (!reuse) gather(have, nullptr);
        // Which of the next 64 candidates meet q's box, tested together
        // without a branch each (few of them meet).  A split keeps the
        // mask while it can only overstate: q's box and the candidates'
        // boxes have not grown past those it was made with (then a set bit
        // is tested again against q's box as it is now, which gives what a
        // fresh mask would), and each half placed inside the mask's run
        // gets its bit there.  Else it is made again from the next
        // candidate.
        uint64_t meets = 0;
        size_t maskBase = 0, maskEnd = 0;
        bool stale = true, loose = false;
        SegmentGrid::Box against{};  // q's box as the mask was made, as x1, -x0, y1, -y0
        auto against_now = [&q] {
          return SegmentGrid::Box{{q->bounds[1], -q->bounds[0], q->bounds[3], -q->bounds[2]}};
        };
        for (size_t i = 0; i < cand.size(); ++i) {
          if (stale || i >= maskEnd) {
            maskBase = i;
            maskEnd = std::min(cand.size(), i + 64);
            meets = 0;
            against = against_now();
            for (size_t k = maskBase; k < maskEnd; ++k)
              meets |= static_cast<uint64_t>(BoxMeets(grid.box[static_cast<size_t>(cand[k])].b, against.b))
                       << (k - maskBase);
            stale = false;
            loose = false;
          }
          const uint64_t rest = meets >> (i - maskBase);
          if (!rest) {
            i = maskEnd - 1;
            continue;
          }
          i += static_cast<size_t>(std::countr_zero(rest));
          if (loose && !BoxMeets(grid.box[static_cast<size_t>(cand[i])].b, against_now().b)) continue;
          WeldSegment* p = grid.seg[static_cast<size_t>(cand[i])];
          // A segment's box changes only when it is split (its box is
          // taken again there) or first flattened.
          if (!(p->state & WSTATE_POLY)) {
            if (!Prepare(p)) return -1;
            grid.Refile(p);
            if (!BoxesMeet(p->bounds, q->bounds)) continue;
          }
          if (WeldSegmentsCoincide(p, q)) continue;
          auto onSplit = [&](bool splitP, bool splitQ) {
            loose = true;
            // The position of p may move in cand when segments are added
            // before the end: find it again by its key.
            auto place = [&](WeldSegment* n) {
              grid.mark[static_cast<size_t>(n->searchId)] = pass;
              auto at = std::upper_bound(cand.begin() + static_cast<std::ptrdiff_t>(i) + 1, cand.end(), n->searchId,
                                         before);
              const size_t pos = static_cast<size_t>(at - cand.begin());
              cand.insert(at, n->searchId);
              if (stale || pos >= maskEnd) return;
              // Its bit goes in at its place and the later ones move up; a
              // run already 64 long drops its last candidate.
              const unsigned b = static_cast<unsigned>(pos - maskBase);
              const uint64_t low = meets & ((uint64_t(1) << b) - 1);
              const uint64_t high = b + 1 < 64 ? (meets >> b) << (b + 1) : 0;
              const uint64_t bit = BoxMeets(grid.box[static_cast<size_t>(n->searchId)].b, against.b);
              meets = low | high | (bit << b);
              maskEnd = std::min(maskEnd + 1, maskBase + 64);
            };
            // q's box grown past the one the mask was made with makes it
            // stale (in a contour against itself q's box is a candidate's
            // too).  p lies before the rest of the run, and the halves are
            // tested as they are placed.
            auto within = [&](const double* bounds) {
              return bounds[1] <= against.b[0] && -bounds[0] <= against.b[1] && bounds[3] <= against.b[2] &&
                     -bounds[2] <= against.b[3];
            };
            if (!within(q->bounds)) stale = true;
            // Both new halves are numbered before any key is given, so
            // that a renumbering of the ring reaches them.
            WeldSegment* np = splitP ? p->next : nullptr;
            WeldSegment* nq = splitQ && self ? q->next : nullptr;
            if (np) grid.Register(np);
            if (nq) grid.Register(nq);
            if (np) {
              grid.NumberAfter(p, np);
              grid.File(np);
              grid.Refile(p);
              place(np);
            }
            if (splitQ) {
              if (!self) halves.push_back(q->next);
              if (nq) {
                grid.NumberAfter(q, nq);
                grid.File(nq);
                grid.Refile(q);
                if (grid.Key(nq) > grid.Key(p)) place(nq);
              }
              int r[4];
              grid.Range(q->bounds, r);
              if (r[0] < have[0] || r[1] > have[1] || r[2] < have[2] || r[3] > have[3]) {
                if (r[0] > have[0]) r[0] = have[0];
                if (r[1] < have[1]) r[1] = have[1];
                if (r[2] > have[2]) r[2] = have[2];
                if (r[3] < have[3]) r[3] = have[3];
                std::memcpy(have, r, sizeof have);
                stale = true;
                std::vector<int>& front = grid.st.front;
                front.assign(cand.begin(), cand.begin() + static_cast<std::ptrdiff_t>(i) + 1);
                cand.erase(cand.begin(), cand.begin() + static_cast<std::ptrdiff_t>(i) + 1);
                gather(have, p);
                cand.insert(cand.begin(), front.begin(), front.end());
              }
            }
          };
          if (CrossPair(p, q, self, &work, &crossings, onSplit) < 0) return -1;
        }
      }
    }
    q = q->next;
  } while (q != cb->first);
  return crossings;
}

}  // namespace

// The walk takes the inner ring in runs of kRunLength consecutive segments,
// each with a box holding its segments' boxes, and the runs in groups of
// kGroupRuns with a box holding theirs: a group or run whose box misses q's
// holds no segment whose box meets q's, so it is passed over whole, which
// is what the walk segment by segment would do with it (nothing).  The
// halves that splits insert lie between the segment split and its old
// successor, so they belong to that segment's run; the run's box and its
// group's are widened by every box that changes (splits, flattening).  A
// segment's run is kept in its searchId while the walk lasts.  Splits make
// runs longer; once the ring has grown by half since the runs were cut,
// they are cut again before the next q.
namespace {
constexpr int kRunLength = 8;
constexpr int kGroupRuns = 8;
struct RingRun {
  WeldSegment* start;
  double box[4];
};
struct RingRuns {
  std::vector<RingRun> runs, groups;
  int segments = 0;  // the ring's length when they were cut
  bool busy = false;

  void Cut(WeldContour* ca) {
    runs.clear();
    groups.clear();
    WeldSegment* s = ca->first;
    int i = 0;
    do {
      if (i % kRunLength == 0) {
        const int r = static_cast<int>(runs.size());
        if (r % kGroupRuns == 0) groups.push_back({s, {HUGE_VAL, -HUGE_VAL, HUGE_VAL, -HUGE_VAL}});
        runs.push_back({s, {HUGE_VAL, -HUGE_VAL, HUGE_VAL, -HUGE_VAL}});
      }
      s->searchId = static_cast<int>(runs.size()) - 1;
      Widen(s);
      ++i;
      s = s->next;
    } while (s != ca->first);
    segments = i;
  }
  // Widens the box of s's run and its group by s's box.
  void Widen(const WeldSegment* s) {
    ::Widen(runs[static_cast<size_t>(s->searchId)].box, s->bounds);
    ::Widen(groups[static_cast<size_t>(s->searchId / kGroupRuns)].box, s->bounds);
  }
  // Puts the segments from `from` up to `to` (from and the halves split
  // off it) in from's run, their boxes in its box.
  void Join(WeldSegment* from, WeldSegment* to) {
    const int r = from->searchId;
    int n = 0;
    double* box = runs[static_cast<size_t>(r)].box;
    for (WeldSegment* s = from; s != to; s = s->next, ++n) {
      s->searchId = r;
      ::Widen(box, s->bounds);
    }
    ::Widen(groups[static_cast<size_t>(r / kGroupRuns)].box, box);
    segments += n - 1;
  }
};
thread_local RingRuns tRingRuns;
}  // namespace

int WeldFindCrossingsAllPairs(WeldContour* ca, WeldContour* cb) {
  const bool self = ca == cb;
  int crossings = 0;
  int64_t work = 0;
  WeldSegment* q = cb->first;
  if (!q || !ca->first) return 0;
  auto none = [](bool, bool) {};
  RingRuns spare;
  RingRuns& rr = tRingRuns.busy ? spare : tRingRuns;
  WeldStoreInUse<RingRuns> inUse(rr);
  rr.Cut(ca);
  int cutAt = rr.segments;
  do {
    if (BoxesMeet(q->bounds, ca->bounds)) {
      if (!Prepare(q)) return -1;
      if (self) rr.Widen(q);
      if (BoxesMeet(q->bounds, ca->bounds)) {
        RtWaitCursorStep();
        if (rr.segments >= cutAt + cutAt / 2) {
          rr.Cut(ca);
          cutAt = rr.segments;
        }
        const int runCount = static_cast<int>(rr.runs.size());
        const int groupCount = static_cast<int>(rr.groups.size());
        for (int g = 0; g < groupCount; ++g) {
          if (!BoxesMeet(rr.groups[static_cast<size_t>(g)].box, q->bounds)) continue;
          const int runEnd = std::min(runCount, (g + 1) * kGroupRuns);
          for (int r = g * kGroupRuns; r < runEnd; ++r) {
            RingRun& run = rr.runs[static_cast<size_t>(r)];
            if (!BoxesMeet(run.box, q->bounds)) continue;
            WeldSegment* end = r + 1 < runCount ? rr.runs[static_cast<size_t>(r) + 1].start : ca->first;
            // A run holds its start at least (and a single run is the
            // whole ring, its end its start).
            WeldSegment* p = run.start;
            do {
              if (BoxesMeet(p->bounds, q->bounds)) {
                // A segment's box changes only when it is split (its run
                // then takes the halves' boxes) or first flattened.
                if (!(p->state & WSTATE_POLY)) {
                  if (!Prepare(p)) return -1;
                  rr.Widen(p);
                }
                if (BoxesMeet(p->bounds, q->bounds) && !WeldSegmentsCoincide(p, q)) {
                  WeldSegment* pNext = p->next;
                  WeldSegment* qNext = q->next;
                  if (CrossPair(p, q, self, &work, &crossings, none) < 0) return -1;
                  // Boxes change only where a segment was split.
                  if (p->next != pNext) rr.Join(p, pNext);
                  if (self && q->next != qNext) rr.Join(q, qNext);
                }
              }
              p = p->next;
            } while (p != end);
          }
        }
      }
    }
    q = q->next;
  } while (q != cb->first);
  return crossings;
}

int WeldFindCrossingsGrid(WeldContour* ca, WeldContour* cb) {
  if (!cb->first || !ca->first) return 0;
  return GridCrossings(ca, cb, RingLength(ca));
}

int WeldFindCrossings(WeldContour* ca, WeldContour* cb) {
  if (!cb->first || !ca->first) return 0;
  int na = RingLength(ca), nb = ca == cb ? na : RingLength(cb);
  if (static_cast<int64_t>(na) * nb < kGridPairs) return WeldFindCrossingsAllPairs(ca, cb);
  return GridCrossings(ca, cb, na);
}

// ---------------------------------------------------------------------------
// Early overflow

int WeldSetNodes(const WeldSet* set) {
  int nodes = 0;
  for (int c = 0; c < set->count; ++c) {
    const WeldContour& con = set->contours[c];
    if ((con.flags & WCON_DONE) || !con.first) continue;
    int n = 1;
    const WeldSegment* s = con.first;
    do {
      n += s->pointCount - 1;
      s = s->next;
    } while (s != con.first);
    if (n > 1) nodes += n;
  }
  return nodes;
}

namespace {

struct LineSoA {
  std::vector<double> x0, y0, x1, y1, lo[2], hi[2];
  void Add(const WeldPoint& a, const WeldPoint& b) {
    x0.push_back(a.x);
    y0.push_back(a.y);
    x1.push_back(b.x);
    y1.push_back(b.y);
    lo[0].push_back(std::min(a.x, b.x));
    hi[0].push_back(std::max(a.x, b.x));
    lo[1].push_back(std::min(a.y, b.y));
    hi[1].push_back(std::max(a.y, b.y));
  }
  size_t size() const { return x0.size(); }
};

// The straight segments of a set whose contours are all closed, their
// count and summed length; false when a contour is open or done, or a
// bound is not finite.
bool MeasureLines(const WeldSet* set, double* box, int* lines, double* length) {
  *lines = 0;
  *length = 0;
  for (int c = 0; c < set->count; ++c) {
    const WeldContour& con = set->contours[c];
    if (!con.first) continue;
    if (!(con.flags & WCON_CLOSED) || (con.flags & WCON_DONE)) return false;
    for (int k = 0; k < 4; ++k) {
      if (!std::isfinite(con.bounds[k])) return false;
    }
    box[0] = std::min(box[0], con.bounds[0]);
    box[1] = std::max(box[1], con.bounds[1]);
    box[2] = std::min(box[2], con.bounds[2]);
    box[3] = std::max(box[3], con.bounds[3]);
    const WeldSegment* s = con.first;
    do {
      if (s->pointCount == 2) {
        const double dx = s->points[1].x - s->points[0].x, dy = s->points[1].y - s->points[0].y;
        *length += std::sqrt(dx * dx + dy * dy);
        ++*lines;
      }
      s = s->next;
    } while (s != con.first);
  }
  return true;
}

void CollectLines(const WeldSet* set, LineSoA* out) {
  for (int c = 0; c < set->count; ++c) {
    const WeldContour& con = set->contours[c];
    if (!con.first) continue;
    const WeldSegment* s = con.first;
    do {
      if (s->pointCount == 2) out->Add(s->points[0], s->points[1]);
      s = s->next;
    } while (s != con.first);
  }
}

}  // namespace

// The crossing search splits a segment wherever another segment crosses it
// (or moves the crossing onto an end within 16 units), so a line of one set
// ends the search cut at least once near each place where a line of the
// other set crosses it well inside both, at an angle well away from
// parallel: the computed crossings lie within far less than a design unit
// of the true ones there.  Crossings counted at least two design units apart
// along the line, and as far from its ends, are different cuts, each a node
// more.  Counted on the set with more nodes, line by line, until the count
// reaches the limit; unless `always`, only where a rough expectation of the
// crossings (the two outlines' lengths against their common box) makes that
// likely.
int WeldSearchSurelyOverflows(const WeldSet* a, const WeldSet* b, int limit, int always) {
  const int nodesA = WeldSetNodes(a), nodesB = WeldSetNodes(b);
  if (nodesA >= limit || nodesB >= limit) return 1;
  // Each counted crossing is a pair of lines, and each line a node.
  if (std::max(nodesA, nodesB) + static_cast<int64_t>(nodesA) * nodesB < limit) return 0;
  double box[4] = {HUGE_VAL, -HUGE_VAL, HUGE_VAL, -HUGE_VAL};
  int linesA = 0, linesB = 0;
  double lengthA = 0, lengthB = 0;
  if (!MeasureLines(a, box, &linesA, &lengthA) || !MeasureLines(b, box, &linesB, &lengthB)) return 0;
  const int nodes = std::max(nodesA, nodesB);
  const double area = (box[1] - box[0]) * (box[3] - box[2]);
  if (!(area > 0) || !std::isfinite(area)) return 0;
  const double expected = 2 * lengthA * lengthB / (M_PI * area);
  if (!always && !(nodes + expected / 2 >= limit)) return 0;
  LineSoA la, lb;
  CollectLines(a, &la);
  CollectLines(b, &lb);
  const LineSoA& e = nodesA >= nodesB ? la : lb;
  const LineSoA& f = nodesA >= nodesB ? lb : la;
  constexpr double kMargin = 2 * 65536.0;  // two design units
  constexpr double kSine = 1e-3;
  std::vector<double> along;
  int count = nodes;
  const size_t nf = f.size();
  for (size_t i = 0; i < e.size(); ++i) {
    const double px = e.x0[i], py = e.y0[i], dx = e.x1[i] - px, dy = e.y1[i] - py;
    const double len = std::sqrt(dx * dx + dy * dy);
    if (!(len > 2 * kMargin)) continue;
    const double m = kMargin / len;
    const double elx = e.lo[0][i], ehx = e.hi[0][i], ely = e.lo[1][i], ehy = e.hi[1][i];
    along.clear();
    for (size_t j = 0; j < nf; ++j) {
      if ((f.lo[0][j] > ehx) | (f.hi[0][j] < elx) | (f.lo[1][j] > ehy) | (f.hi[1][j] < ely)) continue;
      const double gx = f.x1[j] - f.x0[j], gy = f.y1[j] - f.y0[j];
      const double wx = f.x0[j] - px, wy = f.y0[j] - py;
      const double den = dx * gy - dy * gx;
      const double glen = std::sqrt(gx * gx + gy * gy);
      if (!(std::fabs(den) >= kSine * len * glen) || !(glen > 2 * kMargin)) continue;
      const double sa = (wx * gy - wy * gx) / den, sb = (wx * dy - wy * dx) / den;
      const double mb = kMargin / glen;
      if (sa >= m && sa <= 1 - m && sb >= mb && sb <= 1 - mb) along.push_back(sa);
    }
    if (along.empty()) continue;
    std::sort(along.begin(), along.end());
    double last = along[0];
    ++count;
    for (size_t k = 1; k < along.size(); ++k)
      if (along[k] - last >= m) {
        last = along[k];
        ++count;
      }
    if (count >= limit) return 1;
  }
  return 0;
}
