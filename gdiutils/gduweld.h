// The floating-point weld library: boolean operations on the areas that
// paths enclose.  Paths come in as integer design units and are worked on
// in weld space (each coordinate times 65536, as doubles).  Every subpath of
// an operand becomes a contour, a circular ring of straight and cubic
// segments; the crossing search splits segments of both operands at their
// crossings and cross-links them, the classification gives each segment a
// side against the other operand, and the tracing chains the kept segments
// into the result.  Results are written as weld-space paths of at most 3999
// nodes.  One process-wide tolerance (the precision mode) snaps the second
// operand's points and decides when two operands are the same.
#pragma once

#include <cstdint>

#include "gdiutils/gdupath.h"
#include "suite/runtime/hmem.h"

struct WeldPoint {
  double x, y;
};

constexpr int kWeldOutputNodes = 4000;
constexpr int kWeldToleranceCoarse = 0x1FFFF;
constexpr int kWeldToleranceFine = 0xFFF;
constexpr int kWeldInlineLinks = 2;

// Segment flags.
enum {
  WSEG_RING_START = 0x01,
  WSEG_USED = 0x02,
  WSEG_EITHER = 0x04,
  WSEG_SIDE_MASK = 0x18,
  WSEG_SIDE_IN = 0x08,
  WSEG_SIDE_ON = 0x10,
  WSEG_START_X = 0x20,
  WSEG_END_X = 0x40,
  WSEG_WALK = 0x80,
};
// Segment state.
enum { WSTATE_EXCLUDED = 0x01, WSTATE_POLY = 0x02 };
// Contour flags.
enum { WCON_DONE = 0x01, WCON_INSIDE = 0x02, WCON_OUTSIDE = 0x04, WCON_EXCLUDED = 0x08, WCON_CLOSED = 0x10 };

// The fields the crossing search's box walk and the ring walks read come
// first (flags to poly, 64 bytes), then the points, then the links and the
// search's bookkeeping; no padding between them (224 bytes), as the weld's
// speed on large operations follows the bytes its walks over the segments
// touch.
struct WeldSegment {
  uint8_t flags;
  uint8_t state;
  uint8_t owner;     // 0 the first operand, 1 the second: picks the keep side
  int pointCount;    // 2 line, 4 cubic
  double bounds[4];  // x min, x max, y min, y max, widened by 10
  WeldSegment* next;
  WeldSegment* prev;
  WeldPoint* poly;  // the points themselves for a line
  WeldPoint points[4];
  BYTE types[4];
  int polyCount;
  // The link arrays: the first kWeldInlineLinks entries of each live in
  // the segment itself (predInline, succInline); an array that outgrows
  // them moves to a handle block (predBlock, succBlock).
  int succCount, predCount;
  HmHandle predBlock, succBlock;
  // Crossing search bookkeeping: its number in the search's own arrays
  // (ring-order key, last pass, box), and the grid cells it is filed in
  // (x from, x to, y from, y to).
  int searchId;
  int searchCells[4];
  WeldSegment** pred;
  WeldSegment** succ;
  WeldSegment* predInline[kWeldInlineLinks];
  WeldSegment* succInline[kWeldInlineLinks];
};

struct WeldContour {
  double bounds[4];
  uint8_t flags;
  WeldSegment* first;
};

struct WeldSet {
  int count;
  WeldContour* contours;
};

// Marks a reusable per-thread store in use for a scope: a use nested in
// it (a weld run from a callback of another) takes a spare store instead.
template <class Store>
class WeldStoreInUse {
 public:
  explicit WeldStoreInUse(Store& store) : store_(store) { store_.busy = true; }
  ~WeldStoreInUse() { store_.busy = false; }
  WeldStoreInUse(const WeldStoreInUse&) = delete;
  WeldStoreInUse& operator=(const WeldStoreInUse&) = delete;

 private:
  Store& store_;
};

// The tolerance in force (4095 at start).
int WeldTolerance();
void WeldSetTolerance(int tolerance);

void WeldToWeldSpace(const PathPoint* points, WeldPoint* weldPoints, int count);
void WeldFromWeldSpace(const WeldPoint* weldPoints, PathPoint* points, int count);
// The points of group k (from 1) snapped to the high edge of tolerance cells.
void WeldSnapPoint(WeldPoint* p);

int WeldBuildSet(WeldPoint* weldPoints, const BYTE* types, const int* bounds, int k, WeldSet* set, int noSnap);
int WeldBuildContour(const WeldPoint* weldPoints, const BYTE* types, int count, int n, WeldContour* contour);
int WeldFlattenSegment(WeldSegment* segment);
void WeldSegmentBounds(const WeldPoint* points, int n, double* bounds);
int WeldBezierSteps(const WeldPoint* points);
int WeldEmitContour(WeldPoint* outPoints, BYTE* outTypes, int* count, WeldContour* contour, int all);
int WeldEmitSet(WeldPoint* outPoints, BYTE* outTypes, int* count, WeldSet* set, int all);
void WeldFreeSet(WeldSet* set);
// While a thread keeps segments (WeldRun on small operations), the ones it
// frees are kept for its next ones; else they go to the heap.  Emptying
// hands the kept ones back (WeldRun on a large operation, first).
void WeldSegmentCacheKeep(bool keep);
bool WeldSegmentCacheKeeping();
void WeldSegmentCacheEmpty();
void WeldSubdivideBezier(const WeldPoint* curve, int count, WeldPoint* out);

// Crossings.  Returns the number found, -1 when memory ran out or the
// search went past its bound.
// Segments of the first contour are found through a grid of buckets, in
// ring order, once the two rings are large; the result is the same as the
// all-pairs walk, which stays for small rings and as the tests' reference.
int WeldFindCrossings(WeldContour* a, WeldContour* b);
int WeldFindCrossingsAllPairs(WeldContour* a, WeldContour* b);
// The grid search whatever the rings' sizes.
int WeldFindCrossingsGrid(WeldContour* a, WeldContour* b);
// Told of each pair of segments (p of the first contour, q of the second)
// that the crossing search tests for crossings, in the order tested, before
// the test; for the tests' comparison of the two searches.  nullptr stops
// it.  Per thread.
using WeldPairObserver = void (*)(const WeldSegment* p, const WeldSegment* q, void* user);
void WeldObservePairs(WeldPairObserver observer, void* user);
int WeldIntersectEdges(const WeldPoint& a0, const WeldPoint& a1, const WeldPoint& b0, const WeldPoint& b1, double* ta,
                       double* tb, WeldPoint* x);
int WeldEdgeMeetsBox(const WeldPoint& e0, const WeldPoint& e1, const double* bounds);
int WeldSegmentsCoincide(const WeldSegment* a, const WeldSegment* b);
// The nodes WeldEmitSet writes for the set whole (done contours left out).
int WeldSetNodes(const WeldSet* set);
// 1 when the crossing search of every contour of a with every contour of b
// is sure to leave one of the sets with at least `limit` nodes (so that
// writing it whole for the classification fails), found from the sets as
// built, before any search; 0 when that is not sure (or not worth finding
// out: few crossings expected, unless `always`; open contours left aside,
// curves not counted).
int WeldSearchSurelyOverflows(const WeldSet* a, const WeldSet* b, int limit, int always = 0);

// Operations.
int WeldPointInPath(const WeldPoint* points, const BYTE* types, int count, const WeldPoint& p, int* inside);
// The point test of n points against one outline, through the outline's
// pieces filed by height: results[i] is what WeldPointInPath gives the
// point i in *inside, or -1 where it returns 0 (the point on the outline).
void WeldPointsInPath(const WeldPoint* points, const BYTE* types, int count, const WeldPoint* tests, int n,
                      int* results);
// The same against the outline WeldEmitSet writes for the set whole (done
// contours left out), read from the segments without writing it; the
// classification's point test.
void WeldPointsInSet(const WeldSet* set, const WeldPoint* tests, int n, int* results);
int WeldSetsIdentical(const WeldSet* a, const WeldSet* b);
// op 0 union, 1 intersection, 2 first minus second, 3 second minus first,
// 5 all three pieces (bounds[0..3] then describe them).  ok is 1 when the
// result holds a node; returns 1 unless the operation failed (an empty
// result is no failure).
int WeldRun(WeldPoint* weldPoints, const BYTE* types, int count, int* bounds, int op, WeldPoint* outPoints,
            BYTE* outTypes, int* outCount, int* ok);
// Frees both sets; 1 or 0.
int WeldOperate(WeldSet* a, WeldSet* b, int op, WeldPoint* outPoints, BYTE* outTypes, int* outCount, int* bounds);
