/*
 * Builds an in-between outline from two outlines whose contours may differ in number and in point
 * count. The counts of the profile and cross-section chains are gathered from both sides, and
 * their element-wise maximum becomes the common target. Each outline is then used as it is, or
 * through a grown copy cached in its `chained` field, and the two are interpolated point by point
 * into a new outline from which a mesh is built. Count arrays last for one morph and are freed at
 * its end, while the matched copies stay with their outlines.
 */
#include "engine/morph.h"

#include <cmath>

#include "engine/extrude.h"
#include "engine/sweep.h"
#include "mac/memory.h"

namespace {

// Contours are numbered from 1, since entry 0 holds their number; an index past that number reads
// as 0 points instead of running off the block.
uint16_t CountAt(const uint16_t* counts, int i) { return i <= counts[0] ? counts[i] : 0; }

// Adds points to a contour of two or more points until it has `wanted`:
// each at the midpoint of the longest segment at that moment.
bool GrowBySplitting(Contour* c, int wanted) {
  // Two points are needed because best->next is read below. With (0,0), (4,0), (4,2) and five
  // points wanted, the segment of length 4 is split at (2,0); all three segments then measure 2,
  // the first wins the strict comparison, and (1,0) follows.
  while (c->pointCount < wanted) {
    ContourPoint* best = c->first;
    float bestLength = -1.0f;
    ContourPoint* p = c->first;
    for (int i = 0; i + 1 < c->pointCount; ++i, p = p->next) {
      const float length = std::fabs(p->next->x - p->x) + std::fabs(p->next->y - p->y);
      if (length > bestLength) {
        bestLength = length;
        best = p;
      }
    }
    const float x = (best->x + best->next->x) / 2.0f, y = (best->y + best->next->y) / 2.0f;
    if (!EngAddContourPointAfter(c, x, y, kPointSmooth, best)) return false;
  }
  return true;
}

bool GrowByCopies(Contour* c, float x, float y, int wanted) {
  while (c->pointCount < wanted)
    if (!EngAddContourPoint(c, x, y, kPointCorner)) return false;
  return true;
}

const Contour* ContourAt(const Contour* chain, int i) {
  while (chain && i-- > 0) chain = chain->next;
  return chain;
}

bool CountsMatch(Outline o, const uint16_t* profile, const uint16_t* cross) {
  uint16_t* p = EngContourCounts(EngOutlineChain(o, kChainPlusX));
  uint16_t* c = EngContourCounts(EngOutlineChain(o, kChainCross));
  // A count array that could not be allocated is taken as a mismatch; both are freed either way.
  const bool same = p && c && EngSameContourCounts(p, profile) && EngSameContourCounts(c, cross);
  EngFreeCountArray(&p);
  EngFreeCountArray(&c);
  return same;
}

// Extruded and text outlines are built from their cross-section and their
// bevel profile alone: the other three profile chains are unused (a text's
// are empty) and take no part in a morph.
bool UsesChain(Outline o, int chain) {
  const int16_t kind = (*o)->kind;
  if (kind != kOutlineExtruded && kind != kOutlineText) return true;
  return chain == kChainPlusX || chain == kChainCross;
}

// The version of x matched to the wanted counts against its partner: its
// cached matched copy, x itself, or a new matched copy cached in x.
Outline Matched(Outline x, Outline partner, const uint16_t* profile, const uint16_t* cross) {
  Outline copy = (*x)->chained;
  // A cached copy fits only the counts it was grown to. Another partner can change the maximum, so
  // a copy that no longer matches is dropped and a new one made if x itself does not fit.
  if (copy && !CountsMatch(copy, profile, cross)) {
    (*x)->chained = nullptr;
    EngDisposeOutline(copy);
    copy = nullptr;
  }
  if (copy) return copy;
  if (CountsMatch(x, profile, cross)) return x;
  if (EngCopyOutline(x, &copy) != kEngOK) return nullptr;
  // The copy is private to the morph: it does not speak for the workshop
  // item of the outline it came from.
  (*copy)->sourceItem = nullptr;
  bool ok = true;
  // Every profile chain in use is brought to the same counts, those worked out from kChainPlusX;
  // the loop relies on the profile chains having consecutive numbers.
  for (int k = kChainPlusX; k <= kChainMinusY && ok; ++k)
    if (UsesChain(x, k)) ok = EngMatchPointCounts(EngOutlineChain(copy, k), profile, EngOutlineChain(partner, k)) != 0;
  ok = ok && EngMatchPointCounts(EngOutlineChain(copy, kChainCross), cross, EngOutlineChain(partner, kChainCross));
  if (!ok) {
    // The copy is not yet cached in x, so it has to be disposed of here.
    EngDisposeOutline(copy);
    return nullptr;
  }
  (*x)->chained = copy;
  return copy;
}

int ChainPoints(const Contour* chain) {
  int n = 0;
  for (const Contour* c = chain; c; c = c->next) n += c->pointCount;
  return n;
}

}  // namespace

uint16_t* EngNewCountArray(uint16_t contours) {
  Ptr p = nullptr;
  // One entry more than the contours, for the number itself: 3 contours take 8 bytes.
  if (NewPtrClear(2 * ((int32_t)contours + 1), &p) != noErr || !p) return nullptr;
  uint16_t* a = (uint16_t*)p;
  a[0] = contours;
  return a;
}

void EngFreeCountArray(uint16_t** counts) {
  if (!counts || !*counts) return;
  DisposePtr((Ptr)*counts);
  *counts = nullptr;
}

uint16_t* EngContourCounts(const Contour* chain) {
  int n = 0;
  for (const Contour* c = chain; c; c = c->next) ++n;
  // The number of contours has to fit the 16-bit entry 0.
  if (n > 0xFFFF) return nullptr;
  uint16_t* a = EngNewCountArray((uint16_t)n);
  if (!a) return nullptr;
  int i = 1;
  for (const Contour* c = chain; c; c = c->next) a[i++] = (uint16_t)(c->pointCount > 0 ? c->pointCount : 0);
  return a;
}

int EngSameContourCounts(const uint16_t* a, const uint16_t* b) {
  // A null array matches nothing, not even another null.
  if (!a || !b || a[0] != b[0]) return 0;
  for (int i = 1; i <= a[0]; ++i)
    if (a[i] != b[i]) return 0;
  return 1;
}

uint16_t* EngMaxContourCounts(const uint16_t* a, const uint16_t* b) {
  if (!a || !b) return nullptr;
  const uint16_t n = a[0] > b[0] ? a[0] : b[0];
  uint16_t* m = EngNewCountArray(n);
  if (!m) return nullptr;
  // The counts {2, 4, 4} and {1, 6} give {2, 6, 4}: the second contour is missing from b and
  // counts as 0 there.
  for (int i = 1; i <= n; ++i) {
    const uint16_t x = CountAt(a, i), y = CountAt(b, i);
    m[i] = x > y ? x : y;
  }
  return m;
}

void EngContourCentroid(const Contour* c, Vec2* out) {
  double x = 0.0, y = 0.0;
  int n = 0;
  const ContourPoint* p = c ? c->first : nullptr;
  // The divisor is the number of points really walked, so a list that ends before pointCount still
  // gives a true mean.
  for (; p && n < c->pointCount; ++n, p = p->next) {
    x += p->x;
    y += p->y;
  }
  *out = n ? Vec2{(float)(x / n), (float)(y / n)} : Vec2{0, 0};
}

// Contours only grow here: one that already has more points than wanted keeps them all. After a 0
// the chain may be partly grown, so Matched throws its whole copy away.
int EngMatchPointCounts(Contour* chain, const uint16_t* counts, const Contour* partner) {
  if (!chain || !counts) return 0;
  Contour* c = chain;
  Contour* last = nullptr;
  for (int i = 1; i <= counts[0]; ++i) {
    const int wanted = counts[i];
    if (c) {
      if (c->pointCount < wanted) {
        if (c->pointCount == 0) return 0;
        // A single point has no segment to split: it is repeated instead.
        const bool grown = c->pointCount == 1 ? GrowByCopies(c, c->first->x, c->first->y, wanted)
                                              : GrowBySplitting(c, wanted);
        if (!grown) return 0;
      }
      last = c;
      c = c->next;
      continue;
    }
    // i counts from 1 and ContourAt from 0. The new contour collapses to the centre of its
    // counterpart, so in the blend it opens out of, or shrinks into, that point.
    const Contour* model = ContourAt(partner, i - 1);
    if (!model || !model->first) return 0;
    Vec2 centre;
    EngContourCentroid(model, &centre);
    Contour* added = EngNewContour();
    if (!added) return 0;
    // Linked before it is filled, so that if adding points fails the contour already belongs to
    // the chain and goes with it. `last` is set by now, because the chain has at least its head.
    last->next = added;
    last = added;
    if (!GrowByCopies(added, centre.x, centre.y, wanted)) return 0;
  }
  return 1;
}

int EngInterpolateContours(Contour* out, const Contour* a, const Contour* b, float t) {
  if (!out) return 0;
  EngClearContour(out);
  Contour* tail = nullptr;
  // The first pair fills the caller's head itself; later pairs are appended behind `tail`. The
  // longer chain's surplus contours are ignored.
  for (; a && b; a = a->next, b = b->next) {
    Contour* c = out;
    if (tail) {
      c = EngNewContour();
      if (!c) {
        EngFreeContourList(out);
        return 0;
      }
      tail->next = c;
    }
    tail = c;
    const int n = a->pointCount < b->pointCount ? a->pointCount : b->pointCount;
    const ContourPoint* p = a->first;
    const ContourPoint* q = b->first;
    for (int i = 0; i < n; ++i, p = p->next, q = q->next) {
      // With t = 0.25, x values 0 and 8 give 2; t = 0 gives a's point and t = 1 gives b's.
      const float x = (1.0f - t) * p->x + t * q->x, y = (1.0f - t) * p->y + t * q->y;
      const int32_t kind = (EngIsSmoothPoint(p) || EngIsSmoothPoint(q)) ? kPointSmooth : kPointCorner;
      if (!EngAddContourPoint(c, x, y, kind)) {
        EngFreeContourList(out);
        return 0;
      }
    }
    Contour* saved = c->next;
    c->next = nullptr;
    EngContourNormals(c);
    c->next = saved;
  }
  return 1;
}

Outline EngMorphOutlines(Outline a, Outline b, float t, float weight) {
  if (!a || !b) return nullptr;
  uint16_t* pa = EngContourCounts(EngOutlineChain(a, kChainPlusX));
  uint16_t* pb = EngContourCounts(EngOutlineChain(b, kChainPlusX));
  uint16_t* ca = EngContourCounts(EngOutlineChain(a, kChainCross));
  uint16_t* cb = EngContourCounts(EngOutlineChain(b, kChainCross));
  uint16_t* profile = EngMaxContourCounts(pa, pb);
  uint16_t* cross = EngMaxContourCounts(ca, cb);
  Outline result = nullptr;
  Outline ma = nullptr, mb = nullptr;
  // A count array that failed leaves its maximum null, and the morph then yields null.
  if (profile && cross) {
    ma = Matched(a, b, profile, cross);
    // The partner is the original a, not ma. If this match fails, ma needs no freeing: it is a
    // itself or is cached in a.
    if (ma) mb = Matched(b, a, profile, cross);
  }
  if (ma && mb && EngNewOutline(&result) == kEngOK) {
    bool ok = true;
    for (int k = 0; k < kOutlineChains && ok; ++k) {
      if (!UsesChain(a, k)) continue;  // left empty
      // A chain in use that comes out without a single point fails the morph, so no mesh is
      // attempted.
      ok = EngInterpolateContours(EngOutlineChain(result, k), EngOutlineChain(ma, k), EngOutlineChain(mb, k), t) &&
           ChainPoints(EngOutlineChain(result, k)) > 0;
    }
    OutlineRecord* r = *result;
    r->kind = (*a)->kind;
    if (r->kind == kOutlineExtruded || r->kind == kOutlineText)
      OlsBlendProfiles(&r->bevel, &(*a)->bevel, &(*b)->bevel, t);
    else
      OlsBevelDefaults(&r->bevel);
    Mesh* m = nullptr;
    if (ok) {
      Contour* c = r->chains;
      if (r->kind == kOutlineExtruded || r->kind == kOutlineText)
        m = EngExtrudeBevelMesh(&c[kChainCross], &c[kChainPlusX]);
      else
        m = EngBuildSweptMesh(&c[kChainPlusX], &c[kChainMinusX], &c[kChainPlusY], &c[kChainMinusY],
                              &c[kChainCross], 0, 0);
    }
    if (m) {
      (*result)->cachedMesh = m;
    } else {
      // Reached both when the blend failed and when no mesh was built; an outline is returned only
      // with its mesh.
      EngDisposeOutline(result);
      result = nullptr;
    }
  }
  EngFreeCountArray(&pa);
  EngFreeCountArray(&pb);
  EngFreeCountArray(&ca);
  EngFreeCountArray(&cb);
  EngFreeCountArray(&profile);
  EngFreeCountArray(&cross);
  return result;
}
