/*
 * Gathers glyph outlines into parallel arrays of points and flags. A parser of TrueType polygon
 * records and a set of Type 1 path callbacks both feed FmOutlineAppend, which grows the arrays and
 * tracks where the current contour starts. Both readers then finish alike: a dangling contour
 * start is dropped, and the joints are marked once the contours are complete, because a joint
 * needs the points on both sides. On failure the arrays are freed; on success they belong to the
 * caller, and an outline without points succeeds with null arrays.
 */
#include "fontman/fmoutbuf.h"

#include <cmath>
#include <cstdint>
#include <cstdlib>

#include "fontman/fmoutline.h"
#include "platform/gdi/wingdifont.h"

namespace {

const int kBatch = 10;

BYTE Kind(BYTE flag) { return flag & FM_NODE_MASK; }

bool Same(const POINT& a, const POINT& b) { return a.x == b.x && a.y == b.y; }

// The native records are the platform's in-memory structures; they are
// read field by field so that a record at any offset is read safely.
uint32_t Rd32(const BYTE* p) { return p[0] | p[1] << 8 | p[2] << 16 | static_cast<uint32_t>(p[3]) << 24; }
uint16_t Rd16(const BYTE* p) { return static_cast<uint16_t>(p[0] | p[1] << 8); }
// A FIXED value: 16-bit fraction, then the signed 16-bit integer part.
int16_t FixedValue(const BYTE* p) { return static_cast<int16_t>(Rd16(p + 2)); }
uint16_t FixedFract(const BYTE* p) { return Rd16(p); }

// Rounds a FIXED to the nearest integer.  The integer part is the floor of
// the value whatever its sign, so one rule serves both signs.
LONG RoundFixed(const BYTE* p) { return FixedValue(p) + (FixedFract(p) > 0x8000 ? 1 : 0); }

// The direction test of one point: smooth when the path turns by less than
// 15 degrees through it.
void TestSmooth(const POINT* pts, BYTE* flags, int p, int a, int c) {
  double in = Same(pts[p], pts[a]) ? 0.0 : std::atan2(double(pts[p].y) - pts[a].y, double(pts[p].x) - pts[a].x);
  double out = Same(pts[c], pts[p]) ? 0.0 : std::atan2(double(pts[c].y) - pts[p].y, double(pts[c].x) - pts[p].x);
  double d = in - out;
  // Two angles can differ by nearly a full turn across the half-turn mark: 175 degrees in and -175
  // out give 350, corrected to -10, which counts as smooth.
  if (d > M_PI) d -= 2 * M_PI;
  else if (d < -M_PI) d += 2 * M_PI;
  const double limit = M_PI / 12;
  if (d > -limit && d < limit) {
    flags[p] = static_cast<BYTE>((flags[p] | FM_PT_SMOOTH) & ~FM_PT_CORNER);
  } else {
    flags[p] &= static_cast<BYTE>(~(FM_PT_SMOOTH | FM_PT_CORNER));
  }
}

void ClearSmooth(BYTE* flags, int i) { flags[i] &= static_cast<BYTE>(~(FM_PT_SMOOTH | FM_PT_CORNER)); }

}  // namespace

bool FmOutlineAppend(FmOutlineBuf* buf, LONG x, LONG y, BYTE flag) {
  if (buf->failed) return false;
  // The current contour holds nothing but its start, so the new start overwrites it; count and
  // contourStart are already right.
  if (Kind(flag) == FM_NODE_START && buf->count > 0 && buf->contourStart == buf->count - 1) {
    buf->points[buf->count - 1] = POINT{x, y};
    buf->flags[buf->count - 1] = flag;
    return true;
  }
  if (buf->count == buf->capacity) {
    int capacity = buf->capacity + kBatch;
    void* p = std::realloc(buf->points, sizeof(POINT) * capacity);
    // A successful realloc has released the old block, so the new pointer is stored at once, even
    // if the second array then fails to grow. The capacity is raised after both succeed.
    if (p) buf->points = static_cast<POINT*>(p);
    void* f = p ? std::realloc(buf->flags, capacity) : nullptr;
    if (f) buf->flags = static_cast<BYTE*>(f);
    if (!p || !f) {
      FmOutlineFree(buf);
      // FmOutlineFree does not reset this flag, so later appends keep being refused.
      buf->failed = true;
      return false;
    }
    buf->capacity = capacity;
  }
  // Taken before count goes up, so it is the index of the point about to be stored.
  if (Kind(flag) == FM_NODE_START) buf->contourStart = buf->count;
  buf->points[buf->count] = POINT{x, y};
  buf->flags[buf->count] = flag;
  ++buf->count;
  return true;
}

void FmOutlineFinish(FmOutlineBuf* buf) {
  // A contour start with nothing after it would count as half a contour.
  if (buf->count > 0 && buf->contourStart == buf->count - 1) --buf->count;
  if (buf->count == 0) FmOutlineFree(buf);
}

void FmOutlineFree(FmOutlineBuf* buf) {
  std::free(buf->points);
  std::free(buf->flags);
  buf->points = nullptr;
  buf->flags = nullptr;
  buf->count = buf->capacity = 0;
  buf->contourStart = -1;
}

// Works in place in one pass; start follows the contour being walked, and succ depends on it.
void FmOutlineMarkSmooth(POINT* pts, BYTE* flags, int count) {
  int start = 0;
  // The successor of i: the next point of its contour, else the point after
  // the contour's start; -1 when there is none.
  auto succ = [&](int i) {
    if (i + 1 < count && Kind(flags[i + 1]) != FM_NODE_START) return i + 1;
    // The wrap goes to the point after the start because a closed contour repeats its start as its
    // last point: with points 0 to 3, the successor of 3 is 1.
    int s = start + 1;
    return s < count && Kind(flags[s]) != FM_NODE_START ? s : -1;
  };
  for (int i = 0; i < count; ++i) {
    switch (Kind(flags[i])) {
      case FM_NODE_START: {
        start = i;
        int last = i;
        while (last + 1 < count && Kind(flags[last + 1]) != FM_NODE_START) ++last;
        int pred = last;
        // When the last point repeats the start, the step between them has no direction, so the
        // incoming one is taken from the point before.
        if (last > i && Same(pts[last], pts[i])) pred = last - 1;
        // A start followed by just a copy of itself has pred equal to i and gets no closed bits.
        if (pred > i) {
          flags[i] |= FM_PT_CLOSED;
          flags[last] |= FM_PT_CLOSED;
          int c = succ(i);
          if (c >= 0 && Kind(flags[c]) == FM_NODE_CONTROL) TestSmooth(pts, flags, i, pred, c);
          else ClearSmooth(flags, i);
        } else {
          ClearSmooth(flags, i);
        }
        break;
      }
      case FM_NODE_LINE: {
        int c = succ(i);
        // A line's end can be smooth only where a curve follows; between two lines the marks are
        // cleared.
        if (c >= 0 && Kind(flags[c]) == FM_NODE_CONTROL) TestSmooth(pts, flags, i, i - 1, c);
        else ClearSmooth(flags, i);
        break;
      }
      case FM_NODE_CURVE: {
        int c = succ(i);
        // A curve's end is tested against whatever follows, line or curve. The point before it is
        // its second control point, which gives the tangent.
        if (c >= 0) TestSmooth(pts, flags, i, i - 1, c);
        else ClearSmooth(flags, i);
        break;
      }
      default: break;
    }
  }
}

// Two nested walks: pos steps over contour records by their cb, and q steps over the curve records
// inside one. Each size is checked against the bytes left before the data is read.
bool FmConvertNativeOutline(const BYTE* data, size_t size, FmOutlineBuf* out) {
  const size_t headerSize = 16;  // cb, dwType, pfxStart
  size_t pos = 0;
  // Null data is accepted with a size of zero and gives an empty outline.
  bool ok = data != nullptr || size == 0;
  while (ok && pos < size) {
    if (size - pos < headerSize) {
      ok = false;
      break;
    }
    const BYTE* h = data + pos;
    size_t cb = Rd32(h);
    // The lower bound also guarantees that pos moves forward, so the loop ends.
    if (cb < headerSize || cb > size - pos) {
      ok = false;
      break;
    }
    POINT start{RoundFixed(h + 8), RoundFixed(h + 12)};
    ok = FmOutlineAppend(out, start.x, start.y, FM_NODE_START | FM_PT_CLOSED);
    POINT cur = start;
    size_t q = headerSize;
    while (ok && q < cb) {
      if (cb - q < 4) {
        ok = false;
        break;
      }
      const BYTE* c = h + q;
      uint16_t type = Rd16(c);
      size_t n = Rd16(c + 2);
      // Each point takes 8 bytes after the 4-byte curve header: with 20 bytes left, n may be at
      // most 2.
      if (n * 8 > cb - q - 4) {
        ok = false;
        break;
      }
      auto pt = [&](size_t k) { return POINT{FixedValue(c + 4 + k * 8), FixedValue(c + 8 + k * 8)}; };
      if (type == TT_PRIM_LINE) {
        for (size_t k = 0; ok && k < n; ++k) {
          cur = pt(k);
          ok = FmOutlineAppend(out, cur.x, cur.y, FM_NODE_LINE | FM_PT_ONCURVE);
        }
      } else if (type == TT_PRIM_QSPLINE) {
        if (n < 2) {
          ok = false;
          break;
        }
        for (size_t k = 0; ok && k + 1 < n; ++k) {
          POINT b = pt(k), e = pt(k + 1);
          // Two control points in a row imply a curve end halfway between them: x of 10 and 20
          // give 15. The last point of the record is a real end and is used as it is.
          if (k + 2 < n) e = POINT{b.x + (e.x - b.x) / 2, b.y + (e.y - b.y) / 2};
          // A cubic matches the quadratic when its control points lie two thirds of the way from
          // each end to b: ends at 0 and 60 with b at 30 give 20 and 40.
          POINT c1{cur.x + (b.x - cur.x) * 2 / 3, cur.y + (b.y - cur.y) * 2 / 3};
          POINT c2{e.x + ((b.x - e.x) * 2) / 3, e.y + ((b.y - e.y) * 2) / 3};
          ok = FmOutlineAppend(out, c1.x, c1.y, FM_NODE_CONTROL) && FmOutlineAppend(out, c2.x, c2.y, FM_NODE_CONTROL) &&
               FmOutlineAppend(out, e.x, e.y, FM_NODE_CURVE | FM_PT_ONCURVE);
          cur = e;
        }
      }
      // A record of another type is stepped over without adding points.
      q += 4 + n * 8;
    }
    // The contour is closed by an explicit line back, unless its last point already lies on the
    // start.
    if (ok && !Same(cur, start)) ok = FmOutlineAppend(out, start.x, start.y, FM_NODE_LINE | FM_PT_CLOSED);
    pos += cb;
  }
  if (!ok) {
    FmOutlineFree(out);
    return false;
  }
  FmOutlineFinish(out);
  if (out->count > 0) FmOutlineMarkSmooth(out->points, out->flags, out->count);
  return true;
}

// ---------------------------------------------------------------------------
// Type 1 outlines through the rasteriser's path callbacks.

namespace {

// A 16.16 coordinate rounded to the nearest integer, halves away from zero.
LONG FromFixed(LONG v) {
  // Widened to 64 bits so that neither the negation nor the added half can overflow. 1.5, stored
  // as 0x18000, gives 2, and -1.5 gives -2.
  int64_t w = v;
  return static_cast<LONG>(w >= 0 ? (w + 0x8000) >> 16 : -((-w + 0x8000) >> 16));
}

// The path callbacks that gather points return 0 on success and 1 on failure, and u is the buffer
// given to FmAtmGetOutline.
int T1Move(const FmAtmFixedPoint* p, void* u) {
  auto* b = static_cast<FmOutlineBuf*>(u);
  if (!p) return 1;
  return FmOutlineAppend(b, FromFixed(p->x), FromFixed(p->y), FM_NODE_START | FM_PT_CLOSED | FM_PT_ONCURVE) ? 0 : 1;
}

int T1Line(const FmAtmFixedPoint* p, void* u) {
  auto* b = static_cast<FmOutlineBuf*>(u);
  // A line needs a contour to belong to, so one that comes before the first move fails.
  if (!p || b->contourStart < 0) return 1;
  return FmOutlineAppend(b, FromFixed(p->x), FromFixed(p->y), FM_NODE_LINE | FM_PT_ONCURVE) ? 0 : 1;
}

int T1Curve(const FmAtmFixedPoint* p, void* u) {
  auto* b = static_cast<FmOutlineBuf*>(u);
  if (!p || b->contourStart < 0) return 1;
  // p holds three points, two controls and the end; the chain stops at the first append that
  // fails.
  bool ok = FmOutlineAppend(b, FromFixed(p[0].x), FromFixed(p[0].y), FM_NODE_CONTROL) &&
            FmOutlineAppend(b, FromFixed(p[1].x), FromFixed(p[1].y), FM_NODE_CONTROL) &&
            FmOutlineAppend(b, FromFixed(p[2].x), FromFixed(p[2].y), FM_NODE_CURVE | FM_PT_ONCURVE);
  return ok ? 0 : 1;
}

int T1Close(const FmAtmFixedPoint*, void* u) {
  auto* b = static_cast<FmOutlineBuf*>(u);
  if (b->failed) return 1;
  // A close with nothing gathered is no error.
  if (b->contourStart < 0 || b->count == 0) return 0;
  POINT s = b->points[b->contourStart];
  if (Same(b->points[b->count - 1], s)) return 0;
  // The closing point takes the low six bits of the start's flags, the closed bit 0x08 among them,
  // together with the line kind.
  BYTE flag = static_cast<BYTE>((b->flags[b->contourStart] & 0x3F) | FM_NODE_LINE);
  return FmOutlineAppend(b, s.x, s.y, flag) ? 0 : 1;
}

int CountPoint(const FmAtmFixedPoint*, void* u) {
  ++*static_cast<int*>(u);
  return 0;
}

int CountNothing(const FmAtmFixedPoint*, void*) { return 0; }

}  // namespace

bool FmReadType1Outline(HDC dc, BYTE code, const FmAtmMatrix* matrix, FmOutlineBuf* out) {
  int result = FmAtmGetOutline(dc, code, matrix, T1Move, T1Line, T1Curve, T1Close, out);
  // The buffer's own flag is checked too, so an append that ran out of memory counts as failure
  // whatever the rasteriser returns.
  if (result != 0 || out->failed) {
    FmOutlineFree(out);
    return false;
  }
  FmOutlineFinish(out);
  if (out->count > 0) FmOutlineMarkSmooth(out->points, out->flags, out->count);
  return true;
}

// Moves, lines and curves count one each and closes count nothing, so a glyph that draws nothing
// gives false even though the call succeeds.
bool FmType1HasOutline(HDC dc, BYTE code, const FmAtmMatrix* matrix) {
  int points = 0;
  int result = FmAtmGetOutline(dc, code, matrix, CountPoint, CountPoint, CountPoint, CountNothing, &points);
  return result == 0 && points > 0;
}
