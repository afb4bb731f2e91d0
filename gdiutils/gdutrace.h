// Shared by the band, ring and sector clips: the linking of the crossings
// of a region's two boundaries into circular lists along each subpath, and
// the writer that traces the result into an output of at most 4095 nodes.
// Links are indices into the first array, or indices with 0x8000 set into
// the second.
#pragma once

#include <algorithm>
#include <vector>

#include "gdiutils/gduband.h"
#include "gdiutils/gduclip.h"

template <typename C>
struct GduTraceRing {
  C* a;
  int an;
  C* b;
  int bn;
  GduTraceRing(C* a_, int an_, C* b_, int bn_) : a(a_), an(an_), b(b_), bn(bn_) {}

  bool Valid(int link) const {
    if (link < 0) return false;
    int i = link & (kGduLinkSecond - 1);
    return (link & kGduLinkSecond) ? i < bn : (link < kGduLinkSecond && i < an);
  }
  C& At(int link) { return (link & kGduLinkSecond) ? b[link & (kGduLinkSecond - 1)] : a[link]; }

  static int Rank(const C& c) { return (c.inAfter && !c.inBefore) ? 0 : (c.inBefore && !c.inAfter) ? 2 : 1; }

  // Links the crossings on segments s+1..e into one list in path order;
  // returns how many there are.
  int LinkSubpath(int s, int e) {
    std::vector<int> members;
    for (int i = 0; i < an; ++i)
      if (a[i].seg > s && a[i].seg <= e) members.push_back(i);
    for (int i = 0; i < bn; ++i)
      if (b[i].seg > s && b[i].seg <= e) members.push_back(i | kGduLinkSecond);
    std::stable_sort(members.begin(), members.end(), [this](int x, int y) {
      const C& p = At(x);
      const C& q = At(y);
      if (p.seg != q.seg) return p.seg < q.seg;
      if (p.t != q.t) return p.t < q.t;
      return Rank(p) < Rank(q);
    });
    int n = static_cast<int>(members.size());
    for (int k = 0; k < n; ++k) {
      At(members[k]).next = members[(k + 1) % n];
      At(members[k]).prev = members[(k + n - 1) % n];
    }
    return n;
  }

  // The first crossing, first array first, with an untraced direction.
  int FirstUntraced() {
    for (int i = 0; i < an; ++i)
      if ((a[i].inBefore && !a[i].doneBack) || (a[i].inAfter && !a[i].doneFwd)) return i;
    for (int i = 0; i < bn; ++i)
      if ((b[i].inBefore && !b[i].doneBack) || (b[i].inAfter && !b[i].doneFwd)) return i | kGduLinkSecond;
    return -1;
  }
};

struct GduPieceWriter {
  const PathPoint* points;
  const BYTE* types;
  int count;
  PathPoint* op;
  BYTE* ot;
  int* on;
  int begin = 0;

  bool Start(const PathPoint& p) {
    if (*on >= kGduClipMaxResult) return false;
    begin = *on;
    op[*on] = p;
    ot[(*on)++] = PATH_MOVE | PATH_CLOSED | PATH_PIECE;
    return true;
  }
  bool LineTo(const PathPoint& p) {
    if (*on >= kGduClipMaxResult) return false;
    op[*on] = p;
    ot[(*on)++] = PATH_LINE | PATH_PIECE;
    return true;
  }
  // The path from one crossing to another, forwards or backwards.
  bool Follow(int fromSeg, double fromT, int toSeg, double toT, bool forwards) {
    if (fromSeg == toSeg && (forwards ? toT >= fromT : toT <= fromT)) {
      if (*on >= kGduStretchLimit) return false;
      GduCopySegmentPiece(points, types, fromSeg, fromT, toT, op, ot, on, forwards);
      return true;
    }
    return GduCopyPathStretch(points, types, count, fromSeg, toSeg, fromSeg, fromT, toT, op, ot, on, forwards) != 0;
  }
  void Finish() {
    if (*on > begin) ot[*on - 1] = static_cast<BYTE>((ot[*on - 1] & 0xF3) | PATH_CLOSED);
  }
  bool CopySubpath(int s) {
    int e = s;
    while (e + 1 < count && !PathIsMove(types[e + 1])) ++e;
    if (*on + (e - s + 1) > kGduClipMaxResult) return false;
    for (int k = s; k <= e; ++k) {
      op[*on] = points[k];
      ot[(*on)++] = types[k];
    }
    return true;
  }
};
