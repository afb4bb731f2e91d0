/*
 * Builds and edits contours as rings of points, in which the first point's prev is the last point
 * and no link is null. Walks are therefore bounded by pointCount, and each insertion or removal
 * has to keep ring, count and first in step. Points are taken from and returned to one pool shared
 * by all contours, while contour records are allocated and freed singly. Chain operations follow
 * the records' next links and apply the single-contour work to each. Closure is an exact
 * coordinate comparison between last and first point, stored in a flag only when asked for or
 * copied.
 */
#include "engine/contour.h"

#include <cmath>

#include "mac/lists.h"
#include "mac/memory.h"

namespace {

ContourPoint* gPointPool = nullptr;  // free points, chained through next

constexpr float kBigFloat = 3.4028235e38f;

bool SamePlace(const ContourPoint* a, const ContourPoint* b) { return a->x == b->x && a->y == b->y; }

// Links p into the ring right after `after` (which is in the ring).
void LinkAfter(ContourPoint* p, ContourPoint* after) {
  // Both of p's links are set before the ring is changed, because after->next is overwritten last.
  // It also works on a ring of one, where after->next is `after` itself.
  p->prev = after;
  p->next = after->next;
  after->next->prev = p;
  after->next = p;
}

void ReleasePoints(Contour* c) {
  ContourPoint* p = c->first;
  for (int i = 0; p && i < c->pointCount; ++i) {
    // The successor is read first because releasing the node reuses its next field as the pool
    // link.
    ContourPoint* next = p->next;
    EngReleasePointNode(p);
    p = next;
  }
  c->first = nullptr;
  c->pointCount = 0;
}

// The normalised left-hand normal of the segment from p to the next point;
// (0, 0) for a zero-length segment.
Vec2 SegmentNormal(const ContourPoint* p) {
  Vec2 v = {-(p->next->y - p->y), p->next->x - p->x};
  Vec2Normalize(&v);
  return v;
}

Vec2 Mean(const Vec2& a, const Vec2& b) { return {(a.x + b.x) / 2.0f, (a.y + b.y) / 2.0f}; }

// Normals of one contour.  Segment i runs from point i to point i + 1, the
// last one back to the first; the averages over two segments are left
// unnormalised.  A closed curve (first point smooth, last on first) joins
// its last segment to its first one; an open one ends with its own segment.
void ContourNormalsOne(Contour* c) {
  const int n = c->pointCount;
  if (n < 1 || !c->first) return;
  ContourPoint* first = c->first;
  ContourPoint* last = first->prev;
  const bool closedCurve = EngIsSmoothPoint(first) && SamePlace(last, first);
  ContourPoint* p = first;
  Vec2 previous = {0, 0};
  // Stops at the last point, whose own normals are left untouched. With one point nothing is
  // written.
  for (int i = 0; i + 1 < n; ++i, p = p->next) {
    Vec2 ni = SegmentNormal(p);
    if (EngIsSmoothPoint(p) || EngIsSmoothPoint(p->next)) {
      // At the join of a closed curve the neighbour is the first segment, not the zero-length step
      // from the last point to its duplicate. The start side below uses last->prev for the same
      // reason.
      if (i == n - 2)
        p->endNormal = closedCurve ? Mean(ni, SegmentNormal(first)) : ni;
      else
        p->endNormal = Mean(ni, SegmentNormal(p->next));
      if (i == 0)
        p->startNormal = closedCurve ? Mean(ni, SegmentNormal(last->prev)) : ni;
      else
        p->startNormal = Mean(ni, previous);
    } else {
      p->startNormal = ni;
    }
    previous = ni;
  }
}

}  // namespace

Contour* EngNewContour() {
  Ptr p = nullptr;
  // Zero-filled memory is already a valid empty contour: no next, no points, count 0.
  if (NewPtrClear((int32_t)sizeof(Contour), &p) != noErr || !p) return nullptr;
  return (Contour*)p;
}

void EngFreeContourRecord(Contour* c) {
  if (!c) return;
  ReleasePoints(c);
  DisposePtr((Ptr)c);
}

void EngClearContour(Contour* c) {
  if (!c) return;
  c->next = nullptr;
  c->pointCount = 0;
  c->first = nullptr;
  c->area = 0.0f;
  c->closed = 0;
}

ContourPoint* EngNewPointNode() {
  ContourPoint* p = gPointPool;
  if (p) {
    gPointPool = p->next;
  } else {
    Ptr block = nullptr;
    if (NewPtr((int32_t)sizeof(ContourPoint), &block) != noErr || !block) return nullptr;
    p = (ContourPoint*)block;
  }
  *p = ContourPoint{};
  return p;
}

// Neighbours are not relinked, so the node must already be out of its ring, or the whole ring must
// be going.
void EngReleasePointNode(ContourPoint* p) {
  if (!p) return;
  p->next = gPointPool;
  p->prev = nullptr;
  gPointPool = p;
}

int EngPurgePointPool() {
  int had = gPointPool != nullptr;
  while (gPointPool) {
    ContourPoint* next = gPointPool->next;
    DisposePtr((Ptr)gPointPool);
    gPointPool = next;
  }
  return had;
}

ContourPoint* EngAddContourPointAfter(Contour* c, float x, float y, int32_t kind, ContourPoint* after) {
  // The limit is checked before a node is taken, so the increment below cannot overflow the 16-bit
  // count.
  if (!c || c->pointCount >= kContourMaxPoints || c->pointCount < 0) return nullptr;
  ContourPoint* p = EngNewPointNode();
  if (!p) return nullptr;
  p->x = x;
  p->y = y;
  p->kind = kind;
  // The first point links to itself, which makes first->prev valid from then on; `after` is
  // ignored here.
  if (!c->first) {
    p->next = p->prev = p;
    c->first = p;
  } else {
    // The marker is tested before `after` is replaced, since it is not an address that may be
    // followed. Front and back insertion use the same gap, between last and first; only moving
    // `first` tells them apart.
    const bool front = after == kEngPointAtFront;
    if (!after || front) after = c->first->prev;
    LinkAfter(p, after);
    if (front) c->first = p;
  }
  ++c->pointCount;
  return p;
}

ContourPoint* EngAddContourPoint(Contour* c, float x, float y, int32_t kind) {
  return EngAddContourPointAfter(c, x, y, kind, nullptr);
}

int EngAddPoint(Contour* c, float x, float y) { return EngAddContourPoint(c, x, y, kPointCorner) != nullptr; }

int EngAddCornerPoint(Contour* c, float x, float y) { return EngAddPoint(c, x, y); }

ContourPoint* EngAddSmoothPoint(Contour* c, float x, float y) {
  return EngAddContourPoint(c, x, y, kPointSmooth);
}

ContourPoint* EngAddCurvePoint(Contour* c, float x, float y, const Vec2* startNormal, const Vec2* endNormal) {
  ContourPoint* p = EngAddContourPoint(c, x, y, kPointSmooth);
  if (!p) return nullptr;
  if (startNormal) p->startNormal = *startNormal;
  if (endNormal) p->endNormal = *endNormal;
  return p;
}

void EngFreeContourList(Contour* head) {
  if (!head) return;
  Contour* c = head->next;
  while (c) {
    Contour* next = c->next;
    EngFreeContourRecord(c);
    c = next;
  }
  // The head belongs to the caller, so its record stays. Its points go back before the clear,
  // which would merely drop the pointer to them.
  ReleasePoints(head);
  EngClearContour(head);
}

void EngDisposeContours(Contour* first) {
  if (!first) return;
  EngFreeContourList(first);
  DisposePtr((Ptr)first);
}

int EngCopyContour(const Contour* src, Contour* dst) {
  if (!src || !dst) return 0;
  // Source and destination must be different contours, as the destination's points are gone before
  // the source is read.
  ReleasePoints(dst);
  const ContourPoint* p = src->first;
  for (int i = 0; p && i < src->pointCount; ++i, p = p->next) {
    ContourPoint* q = EngNewPointNode();
    if (!q) {
      ReleasePoints(dst);
      return 0;
    }
    *q = *p;
    // The record copy also brought the source's links, so both branches replace them with links
    // into the new ring.
    if (!dst->first) {
      q->next = q->prev = q;
      dst->first = q;
    } else {
      LinkAfter(q, dst->first->prev);
    }
    ++dst->pointCount;
  }
  dst->area = src->area;
  dst->closed = src->closed;
  return 1;
}

int EngCopyContourList(const Contour* src, Contour* dst) {
  if (!src || !dst) return 0;
  // This frees nothing, so the destination must hold no points or further records on entry.
  EngClearContour(dst);
  if (!EngCopyContour(src, dst)) return 0;
  Contour* tail = dst;
  for (const Contour* c = src->next; c; c = c->next) {
    Contour* copy = EngNewContour();
    if (!copy || !EngCopyContour(c, copy)) {
      // A failed copy has already given its points back and is not yet in the chain, so only its
      // record remains to be freed; the next call frees the earlier ones.
      if (copy) DisposePtr((Ptr)copy);
      EngFreeContourList(dst);
      return 0;
    }
    tail->next = copy;
    tail = copy;
  }
  return 1;
}

void EngMarkClosedContours(Contour* chain) {
  for (Contour* c = chain; c; c = c->next)
    c->closed = (c->pointCount > 0 && c->first && SamePlace(c->first->prev, c->first)) ? 1 : 0;
}

// Relies on the stored flag, so mark the contour again after changing its end points. Five points
// of a closed square give 4.
int EngContourPointCount(const Contour* c) { return c ? c->pointCount - (c->closed ? 1 : 0) : 0; }

int EngContourOrientation(const Contour* c) {
  if (!c || !c->first) return 0;
  double sum = 0.0;
  const ContourPoint* p = c->first;
  for (int i = 0; i < c->pointCount; ++i, p = p->next)
    sum += ((double)p->next->y + p->y) * ((double)p->x - p->next->x);
  return sum > 0.0 ? 1 : 0;
}

// Swaps the two links of each point. Stored normals are not changed, so they still describe the
// old direction.
void EngReverseContour(Contour* c) {
  if (!c || !c->first) return;
  ContourPoint* last = c->first->prev;
  ContourPoint* p = c->first;
  for (int i = 0; i < c->pointCount; ++i) {
    ContourPoint* next = p->next;
    p->next = p->prev;
    p->prev = next;
    p = next;
  }
  c->first = last;
}

// The order of points is kept, so the orientation flips. A count above the ring's size would wrap
// round and negate some points twice.
void EngMirrorPointsX(int count, ContourPoint* p) {
  for (int i = 0; p && i < count; ++i, p = p->next) {
    p->x = -p->x;
    p->startNormal.x = -p->startNormal.x;
    if (EngIsSmoothPoint(p)) p->endNormal.x = -p->endNormal.x;
  }
}

void EngSwapXYPoints(int count, ContourPoint* p) {
  auto swap = [](float& a, float& b) {
    float t = a;
    a = b;
    b = t;
  };
  for (int i = 0; p && i < count; ++i, p = p->next) {
    swap(p->x, p->y);
    swap(p->startNormal.x, p->startNormal.y);
    if (EngIsSmoothPoint(p)) swap(p->endNormal.x, p->endNormal.y);
  }
}

EngStatus EngContourNormals(Contour* chain) {
  // The normals are worked out from the neighbouring points directly, so no
  // working array is needed and the call cannot run out of memory.
  for (Contour* c = chain; c; c = c->next) ContourNormalsOne(c);
  return kEngOK;
}

void EngContourBounds(const Contour* c, float* xMin, float* xMax, float* yMin, float* yMax) {
  float x0 = kBigFloat, x1 = -kBigFloat, y0 = kBigFloat, y1 = -kBigFloat;
  const ContourPoint* p = c ? c->first : nullptr;
  for (int i = 0; p && i < c->pointCount; ++i, p = p->next) {
    // Separate tests rather than else-if, so that a single point sets both minimum and maximum.
    if (p->x < x0) x0 = p->x;
    if (p->x > x1) x1 = p->x;
    if (p->y < y0) y0 = p->y;
    if (p->y > y1) y1 = p->y;
  }
  *xMin = x0;
  *xMax = x1;
  *yMin = y0;
  *yMax = y1;
}

void EngContoursBounds(const Contour* chain, float* xMin, float* xMax, float* yMin, float* yMax) {
  float x0 = kBigFloat, x1 = -kBigFloat, y0 = kBigFloat, y1 = -kBigFloat;
  for (const Contour* c = chain; c; c = c->next) {
    float a, b, d, e;
    EngContourBounds(c, &a, &b, &d, &e);
    // An empty contour's inverted box loses all four comparisons and so adds nothing.
    if (a < x0) x0 = a;
    if (b > x1) x1 = b;
    if (d < y0) y0 = d;
    if (e > y1) y1 = e;
  }
  *xMin = x0;
  *xMax = x1;
  *yMin = y0;
  *yMax = y1;
}

void EngOffsetContours(Contour* chain, float dx, float dy) {
  for (Contour* c = chain; c; c = c->next) {
    ContourPoint* p = c->first;
    for (int i = 0; p && i < c->pointCount; ++i, p = p->next) {
      p->x += dx;
      p->y += dy;
    }
  }
}

void EngCentreContoursOn(Contour* chain, float x, float y) {
  float x0, x1, y0, y1;
  EngContoursBounds(chain, &x0, &x1, &y0, &y1);
  if (x0 > x1 || y0 > y1) return;  // no points
  // A box from 0 to 4 in x and 0 to 2 in y, centred on (10, 5), moves by 8 and 4.
  EngOffsetContours(chain, x - (x0 + x1) / 2.0f, y - (y0 + y1) / 2.0f);
}

int16_t EngCompareContourArea(void* a, void* b) {
  // The list sort moves a node in front of the first one that does not
  // compare before it, so equal areas answer "after" to keep their order.
  return ((Contour*)a)->area > ((Contour*)b)->area ? -1 : 1;
}

void EngSortContoursByArea(Contour** first) {
  if (!first) return;
  for (Contour* c = *first; c; c = c->next) {
    float x0, x1, y0, y1;
    EngContourBounds(c, &x0, &x1, &y0, &y1);
    // The areas must be stored before sorting, because the compare procedure reads only this
    // field.
    c->area = (y1 - y0) * (x1 - x0);
  }
  TbListSort(first, EngCompareContourArea);
}

void EngRotateContourStart(Contour* chain) {
  for (Contour* c = chain; c; c = c->next) {
    if (c->pointCount < 2 || !c->first) continue;
    const bool closed = SamePlace(c->first->prev, c->first);
    // A closed contour's last point repeats the first: it takes no part in
    // the choice and moves to the new end.
    const int candidates = closed ? c->pointCount - 1 : c->pointCount;
    ContourPoint* best = c->first;
    float bestSum = std::fabs(best->x) + std::fabs(best->y);
    ContourPoint* p = c->first->next;
    for (int i = 1; i < candidates; ++i, p = p->next) {
      float s = std::fabs(p->x) + std::fabs(p->y);
      // Strictly less, so the earlier point wins a tie.
      if (s < bestSum) {
        bestSum = s;
        best = p;
      }
    }
    if (best == c->first) continue;
    if (!closed) {
      c->first = best;
      continue;
    }
    // Reuse the closing duplicate as the new closing point.
    ContourPoint* dup = c->first->prev;
    // Take the duplicate out first, so that best->prev names the true new last point. With A B C
    // A' and best B, the ring becomes A B C, the duplicate turns into B' after A, and the contour
    // reads B C A B'. The count does not change.
    dup->prev->next = dup->next;
    dup->next->prev = dup->prev;
    ContourPoint* newLast = best->prev;
    *dup = *best;
    LinkAfter(dup, newLast);
    c->first = best;
  }
}

int EngPointInContour(const Contour* c, float px, float py) {
  if (!c || !c->first) return 0;
  int segments = c->pointCount > 1 ? c->pointCount : 1;
  int crossings = 0;
  const ContourPoint* a = c->first;
  for (int i = 0; i < segments; ++i, a = a->next) {
    const ContourPoint* b = a->next;
    // Counting y equal to py as above makes a vertex on the ray count once where the outline
    // passes through it. Level segments are skipped, so the division below never has a zero
    // divisor.
    const bool aAbove = a->y >= py, bAbove = b->y >= py;
    if (aAbove == bAbove) continue;
    const float ax = a->x - px, bx = b->x - px;
    if (ax > 0.0f && bx > 0.0f) {
      ++crossings;
    } else {
      // The crossing's x relative to the point. For (0,0) to (4,4) and the point (1,2), it is -1 +
      // 2 * 4 / 4 = 1, so the crossing lies to the right and counts.
      float ix = ax + (py - a->y) * (b->x - a->x) / (b->y - a->y);
      if (ix > 0.0f) ++crossings;
    }
  }
  return crossings & 1;
}
