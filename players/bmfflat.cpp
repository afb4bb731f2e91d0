// Curve flattening, the wire-frame chain and hatching of the metafile
// generator.
#include "players/bmfflat.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>

#include "color/clrmodel.h"
#include "gdiutils/gducombine.h"
#include "gdiutils/gdufill.h"
#include "gdiutils/gdupath.h"
#include "players/bmfgen.h"
#include "suite/runtime/xform.h"

namespace {

// ---------------------------------------------------------------------------
// Flattening

struct FlatOut {
  std::vector<POINT>* p;
  std::vector<BYTE>* t;
  int capacity;
  bool full = false;

  int Count() const { return static_cast<int>(p->size()); }
  // Appends a node; a line to the point already last is not repeated (its
  // closing flag passes to the node kept, so a closed subpath stays
  // closed).  false when the output is full.
  bool Add(POINT q, BYTE type) {
    if (!p->empty() && !PathIsMove(type)) {
      const POINT& last = p->back();
      if (last.x == q.x && last.y == q.y) {
        if (type & PATH_CLOSED) t->back() |= PATH_CLOSED;
        return true;
      }
    }
    if (Count() >= capacity) {
      full = true;
      return false;
    }
    p->push_back(q);
    t->push_back(type);
    return true;
  }
};

// Squared distance in file units, each difference first cut to file units.
int64_t FileDistance2(double cx, double cy, double fx, double fy) {
  const int64_t dx = static_cast<int64_t>((cx - fx) / 254.0);
  const int64_t dy = static_cast<int64_t>((cy - fy) / 254.0);
  return dx * dx + dy * dy;
}

// Whether a control point lies within the tolerance of the chord a-b.  The
// foot of its perpendicular is used while it lies inside the chord's x and y
// ranges; otherwise the chord's start (first control point) or end (second).
bool ControlNearChord(POINT a, POINT b, POINT c, bool first, int64_t tolerance) {
  const double ax = a.x, ay = a.y, bx = b.x, by = b.y;
  const double vx = bx - ax, vy = by - ay;
  const double len2 = vx * vx + vy * vy;
  double fx, fy;
  if (len2 <= 0) {
    fx = ax;
    fy = ay;
  } else {
    const double t = ((c.x - ax) * vx + (c.y - ay) * vy) / len2;
    fx = ax + t * vx;
    fy = ay + t * vy;
    const double lox = std::min(ax, bx), hix = std::max(ax, bx);
    const double loy = std::min(ay, by), hiy = std::max(ay, by);
    if (fx < lox || fx > hix || fy < loy || fy > hiy) {
      fx = first ? ax : bx;
      fy = first ? ay : by;
    }
  }
  return FileDistance2(c.x, c.y, fx, fy) <= tolerance;
}

// Splits at t = 1/2 on integers (arithmetic shifts).
void Halve(const POINT s[4], POINT l[4], POINT r[4]) {
  auto mid = [](int64_t p0, int64_t p1, int64_t p2, int64_t p3, int which) -> LONG {
    switch (which) {
      case 0: return static_cast<LONG>((p0 + p1 + 1) >> 1);
      case 1: return static_cast<LONG>((p0 + 2 * p1 + p2 + 2) >> 2);
      case 2: return static_cast<LONG>((p0 + 3 * p1 + 3 * p2 + p3 + 4) >> 3);
      case 3: return static_cast<LONG>((p1 + 2 * p2 + p3 + 2) >> 2);
      default: return static_cast<LONG>((p2 + p3 + 1) >> 1);
    }
  };
  POINT m[5];
  for (int k = 0; k < 5; ++k) {
    m[k].x = mid(s[0].x, s[1].x, s[2].x, s[3].x, k);
    m[k].y = mid(s[0].y, s[1].y, s[2].y, s[3].y, k);
  }
  l[0] = s[0];
  l[1] = m[0];
  l[2] = m[1];
  l[3] = m[2];
  r[0] = m[2];
  r[1] = m[3];
  r[2] = m[4];
  r[3] = s[3];
}

bool SamePoint(POINT a, POINT b) { return a.x == b.x && a.y == b.y; }

// Flattens one segment; false when the output filled up.  The depth bound
// only guards against a segment that never comes within the tolerance (it
// cannot happen with integer halving, whose halves shrink to points).
bool FlattenSegment(FlatOut* out, const POINT s[4], int64_t tolerance, int depth) {
  const bool degenerate = SamePoint(s[0], s[3]);
  const bool allSame = degenerate && SamePoint(s[0], s[1]) && SamePoint(s[0], s[2]);
  // A closed loop has a chord without direction: it is halved so that
  // each half has a chord of its own.
  bool flat = depth >= 40 || allSame;
  if (!flat && !degenerate)
    flat = ControlNearChord(s[0], s[3], s[1], true, tolerance) && ControlNearChord(s[0], s[3], s[2], false, tolerance);
  if (flat) {
    if (!out->Add(s[0], PATH_LINE | PATH_PIECE)) return false;
    return out->Add(s[3], PATH_LINE | PATH_PIECE);
  }
  POINT l[4], r[4];
  Halve(s, l, r);
  return FlattenSegment(out, l, tolerance, depth + 1) && FlattenSegment(out, r, tolerance, depth + 1);
}

// The curve's last output node takes the curve end's flag bits.
void TakeEndBits(FlatOut* out, BYTE end) {
  if (out->t->empty()) return;
  BYTE& b = out->t->back();
  b = static_cast<BYTE>((b & ~(PATH_PIECE | PATH_CLOSED | PATH_ATTR)) | (end & (PATH_PIECE | PATH_CLOSED | PATH_ATTR)));
}

enum class Pass { kDone, kCurveFull, kLineFull };

Pass FlattenPass(const POINT* points, const BYTE* types, int count, int64_t tolerance, bool chords, FlatOut* out) {
  out->p->clear();
  out->t->clear();
  out->full = false;
  int controls = 0;
  for (int i = 0; i < count; ++i) {
    const BYTE type = types[i];
    if (PathIsControl(type)) {
      ++controls;
      continue;
    }
    if (PathIsCurveEnd(type)) {
      if (controls == 2 && i >= 3) {
        const POINT seg[4] = {points[i - 3], points[i - 2], points[i - 1], points[i]};
        bool ok;
        if (chords) {
          ok = out->Add(seg[0], PATH_LINE | PATH_PIECE) && out->Add(seg[3], PATH_LINE | PATH_PIECE);
        } else {
          ok = FlattenSegment(out, seg, tolerance, 0);
        }
        if (!ok) return chords ? Pass::kLineFull : Pass::kCurveFull;
        TakeEndBits(out, type);
      }
      controls = 0;
      continue;
    }
    controls = 0;
    if (!out->Add(points[i], type)) return Pass::kLineFull;
  }
  return Pass::kDone;
}

}  // namespace

int64_t BmfFlatTolerance(int flatness) {
  const int64_t f = flatness;
  return std::max<int64_t>(9, f * f);
}

int BmfFlattenPath(const POINT* points, const BYTE* types, int count, int flatness, int capacity,
                   std::vector<POINT>* outPoints, std::vector<BYTE>* outTypes) {
  outPoints->clear();
  outTypes->clear();
  if (count <= 0) return 1;
  if (!points || !types || capacity <= 0) return -1;
  outPoints->reserve(static_cast<size_t>(std::min(capacity, 1 << 16)));
  outTypes->reserve(outPoints->capacity());
  FlatOut out{outPoints, outTypes, capacity};
  int64_t tolerance = BmfFlatTolerance(flatness);
  bool chords = count > capacity;
  for (int round = 0; !chords; ++round) {
    const Pass pass = FlattenPass(points, types, count, tolerance, false, &out);
    if (pass == Pass::kDone) return 1;
    if (pass == Pass::kLineFull || round >= kBmfMaxCoarsening) {
      chords = true;
      break;
    }
    tolerance *= 4;
  }
  return FlattenPass(points, types, count, tolerance, true, &out) == Pass::kDone ? 1 : -1;
}

// ---------------------------------------------------------------------------
// Hatch crossings

namespace {

struct Ring {
  int start, length;  // nodes of one closed subpath, a closing duplicate of the first point left out
};

std::vector<Ring> ClosedRings(const POINT* points, const BYTE* types, int count) {
  std::vector<Ring> rings;
  int i = 0;
  while (i < count) {
    int s = i;
    int e = i + 1;
    while (e < count && !PathIsMove(types[e])) ++e;
    // Closed when the move-to or the last node carries the closing flag.
    const bool closed = (types[s] & PATH_CLOSED) || (types[e - 1] & PATH_CLOSED);
    int length = e - s;
    if (closed && length >= 2 && SamePoint(points[s], points[e - 1])) --length;
    if (closed && length >= 2) rings.push_back({s, length});
    i = e;
  }
  return rings;
}

LONG RoundHalfAway(double v) { return static_cast<LONG>(v < 0 ? -std::floor(-v + 0.5) : std::floor(v + 0.5)); }

}  // namespace

void BmfHatchCrossings(const POINT* points, const BYTE* types, int count, int32_t y, std::vector<int32_t>* xs) {
  xs->clear();
  for (const Ring& r : ClosedRings(points, types, count)) {
    auto at = [&](int k) -> const POINT& { return points[r.start + ((k % r.length) + r.length) % r.length]; };
    // Every edge P -> Q of the ring, the last one back to the first point.
    for (int k = 0; k < r.length; ++k) {
      const POINT& p = at(k);
      const POINT& q = at(k + 1);
      const bool crosses = (p.y <= y && y < q.y) || (q.y < y && y <= p.y);
      if (!crosses) continue;
      if (p.y == y) {
        // A vertex on the line: the nearest neighbours off the line on
        // either side tell whether the outline goes across or turns back.
        int before = k - 1, guard = 0;
        while (at(before).y == y && guard++ < r.length) --before;
        const int32_t pb = at(before).y;
        const bool extreme = (pb >= y && q.y >= y) || (pb <= y && q.y <= y);
        if (extreme) continue;
        xs->push_back(p.x);
        continue;
      }
      if (p.x == q.x) {
        xs->push_back(p.x);
        continue;
      }
      const double x = p.x + (static_cast<double>(q.x) - p.x) * (static_cast<double>(y) - p.y) /
                                 (static_cast<double>(q.y) - p.y);
      xs->push_back(RoundHalfAway(x));
    }
  }
  std::sort(xs->begin(), xs->end());
}

// ---------------------------------------------------------------------------
// Hatching

namespace {

bool HasFill(const FillRecord* fill) { return fill && FillType(fill) != FILL_NONE; }

void HatchOutline(const FillRecord* fill, OutlineRecord* outline) {
  std::memset(outline, 0, sizeof(*outline));
  outline->flags = OUTLINE_SOLID;
  outline->width = 5;
  outline->nibStretch = 100;
  ClrRecordLoad(&outline->colour, fill->bytes + 4);
}

// The hatch lines of one direction; 1 or -1.
int HatchAngle(BmfGenerator* generator, const POINT* points, const BYTE* types, int count, int spacing, int angle,
               const OutlineRecord* outline) {
  std::vector<POINT> turned(points, points + count);
  XfMatrix back;
  XfSetIdentity(&back);
  // Whole turns first: a 16-bit setting in tenths of a degree times 100,000
  // passes the 32-bit range.
  angle %= 3600;
  if (angle != 0) {
    XfMatrix forward;
    XfSetIdentity(&forward);
    XfRotate(&forward, -static_cast<LONG>(angle) * 100000);
    XfTransformPoints(turned.data(), &forward, count);
    XfRotate(&back, static_cast<LONG>(angle) * 100000);
  }
  int64_t top = INT32_MIN, bottom = INT32_MAX;
  for (const POINT& p : turned) {
    top = std::max<int64_t>(top, p.y);
    bottom = std::min<int64_t>(bottom, p.y);
  }
  // A fine spacing over a large path would write millions of lines: the
  // spacing widens so that one direction has at most kBmfMaxHatchLines.
  int64_t step = spacing;
  if ((top - bottom) / step > kBmfMaxHatchLines) step = (top - bottom) / kBmfMaxHatchLines + 1;
  std::vector<int32_t> xs;
  int line = 0;
  static const BYTE kLineTypes[2] = {PATH_MOVE | PATH_PIECE | 0x01, PATH_LINE | PATH_PIECE | 0x01};
  for (int64_t y = top - step; y > bottom; y -= step) {
    BmfHatchCrossings(turned.data(), types, count, static_cast<int32_t>(y), &xs);
    if (xs.size() < 2) continue;
    if (line++ % 2 == 1) std::reverse(xs.begin(), xs.end());
    for (size_t k = 0; k + 1 < xs.size(); k += 2) {
      POINT seg[2] = {{xs[k], static_cast<LONG>(y)}, {xs[k + 1], static_cast<LONG>(y)}};
      if (angle != 0) XfTransformPoints(seg, &back, 2);
      if (BmfGenEmit(generator, 2, seg, kLineTypes, nullptr, outline) != 1) return -1;
    }
  }
  return 1;
}

}  // namespace

int BmfHatchPath(BmfGenerator* generator, int count, const POINT* points, const BYTE* types, const FillRecord* fill) {
  const BmfGenOptions* o = BmfGenGetOptions(generator);
  if (!fill || FillType(fill) != FILL_UNIFORM || o->hatchMode == 0 || count < 2) return 1;
  // The setting is 16 bits; a spacing of 0 or below would never advance.
  if (o->hatchSpacing <= 0) return 1;
  const int spacing = o->hatchSpacing * 254;
  OutlineRecord outline;
  HatchOutline(fill, &outline);
  if (BmfGenGroup(generator, 1) != 1) return -1;
  int result = 1;
  switch (o->hatchMode) {
    case 1: result = HatchAngle(generator, points, types, count, spacing, o->hatchAngle1, &outline); break;
    case 2:
      result = HatchAngle(generator, points, types, count, spacing, o->hatchAngle1, &outline);
      if (result == 1) result = HatchAngle(generator, points, types, count, spacing, o->hatchAngle2, &outline);
      break;
    default: result = HatchAngle(generator, points, types, count, spacing, 0, &outline); break;
  }
  if (result != 1) return -1;
  return BmfGenGroup(generator, 0);
}

// ---------------------------------------------------------------------------
// Combination accumulation

namespace {

struct Accumulation {
  std::vector<POINT> points;
  std::vector<BYTE> types;
  int count = 0;
  bool active = false;
};
Accumulation g_acc;

// Drops the closed subpaths of a combination result that enclose no real area
// (the weld leaves zero-width slivers where edges coincide); their outline
// would draw over edges already written.
int DropEmptySubpaths(POINT* p, BYTE* t, int n) {
  int out = 0;
  for (int s = 0; s < n;) {
    int e = s + 1;
    while (e < n && !PathIsMove(t[e])) ++e;
    double area = 0, perimeter = 0;
    for (int i = s; i < e; ++i) {
      const POINT& a = p[i];
      const POINT& b = p[i + 1 < e ? i + 1 : s];
      area += static_cast<double>(a.x) * b.y - static_cast<double>(b.x) * a.y;
      perimeter += std::hypot(static_cast<double>(b.x) - a.x, static_cast<double>(b.y) - a.y);
    }
    // Narrower than the weld's tolerance (about 2 design units) everywhere.
    if (std::fabs(area) / 2 > perimeter * 2) {
      for (int i = s; i < e; ++i, ++out) {
        p[out] = p[i];
        t[out] = t[i];
      }
    }
    s = e;
  }
  return out;
}

}  // namespace

int BmfCombineBegin() {
  g_acc.points.assign(kBmfCombineCapacity, POINT{0, 0});
  g_acc.types.assign(kBmfCombineCapacity, 0);
  g_acc.count = 0;
  g_acc.active = true;
  return 1;
}

void BmfCombineEnd() {
  g_acc.points.clear();
  g_acc.points.shrink_to_fit();
  g_acc.types.clear();
  g_acc.types.shrink_to_fit();
  g_acc.count = 0;
  g_acc.active = false;
}

int BmfCombineCount() { return g_acc.active ? g_acc.count : 0; }

// ---------------------------------------------------------------------------
// The chain

int BmfFlattenAndEmit(BmfGenerator* generator, int count, const POINT* points, const BYTE* types,
                      const FillRecord* fill, const OutlineRecord* outline) {
  const BmfGenOptions* o = BmfGenGetOptions(generator);
  std::vector<POINT> p;
  std::vector<BYTE> t;
  if (BmfFlattenPath(points, types, count, o->flatness, kBmfFlatCapacity, &p, &t) != 1) return -1;
  int n = static_cast<int>(p.size());
  if (!o->wireFrameOnly) return BmfGenEmit(generator, n, p.data(), t.data(), fill, outline);

  // 1. The path clipper cleans self-crossings and overlaps.
  if (o->clipPaths) {
    if (n > kBmfClipMaxInput) return -1;
    std::vector<POINT> cp(kBmfClipCapacity);
    std::vector<BYTE> ct(kBmfClipCapacity);
    int outCount = 0, changed = 0;
    if (!GduClipPathFloatEx(p.data(), t.data(), n, cp.data(), ct.data(), kBmfClipCapacity, &outCount, 1, 0,
                            &changed))
      return -1;
    if (changed && outCount > 1) {
      cp.resize(static_cast<size_t>(outCount));
      ct.resize(static_cast<size_t>(outCount));
      p.swap(cp);
      t.swap(ct);
      n = outCount;
    }
  }

  // 2. Combination with what was drawn before: only what stays visible is
  // written, and a filled path joins the accumulation.
  if (o->combinePaths && g_acc.active) {
    const int closed = HasFill(fill) ? 1 : 0;
    std::vector<POINT> op(kBmfClipCapacity);
    std::vector<BYTE> ot(kBmfClipCapacity);
    int outCount = 0;
    if (!GduCombinePaths(g_acc.points.data(), g_acc.types.data(), &g_acc.count, kBmfCombineCapacity, p.data(),
                         t.data(), n, op.data(), ot.data(), kBmfClipCapacity, &outCount, 0, closed))
      return -1;
    if (closed) outCount = DropEmptySubpaths(op.data(), ot.data(), outCount);
    if (outCount > 1 && BmfGenEmit(generator, outCount, op.data(), ot.data(), fill, outline) != 1) return -1;
    if (HasFill(fill) && g_acc.count + n < kBmfCombineCapacity + 1) {
      int secondCount = 0;
      if (!GduCombinePaths(g_acc.points.data(), g_acc.types.data(), &g_acc.count, kBmfCombineCapacity, p.data(),
                           t.data(), n, op.data(), ot.data(), kBmfClipCapacity, &secondCount, 1, closed))
        return -1;
      secondCount = DropEmptySubpaths(op.data(), ot.data(), secondCount);
      if (o->hatchMode != 0 && secondCount > 1 &&
          BmfHatchPath(generator, secondCount, op.data(), ot.data(), fill) != 1)
        return -1;
    }
    return 1;
  }

  // 3. Hatch lines first, then the path.
  if (o->hatchMode != 0 && BmfHatchPath(generator, n, p.data(), t.data(), fill) != 1) return -1;
  return BmfGenEmit(generator, n, p.data(), t.data(), fill, outline);
}
