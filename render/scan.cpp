// Scan conversion of projected faces into the tile's depth and colour
// samples.
//
// A face's vertices are snapped to whole sample positions; an edge from an
// upper point (rowA, colA) to a lower one (rowB, colB) covers the rows
// rowA .. rowB - 1, with x in 16.16 fixed point stepped once per row.  On
// each row the edges that cover it are sorted by x and taken in pairs; a
// pair's span covers the columns x1 .. x2 - 1 (x1, x2 the whole parts of
// the two x values).  Depth and the smooth colours are stepped the same
// way along edges and spans.  Edges clipped at the top of the tile and
// spans clipped at its left are advanced by whole steps, so a sample's
// value never depends on the tile.
#include "render/scan.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <utility>
#include <vector>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "engine/colour.h"
#include "engine/object.h"
#include "mac/memory.h"
#include "render/driver.h"
#include "render/shade.h"

namespace {

// The reciprocals of the divisors 1 .. kReciprocals - 1 (the widths of
// spans and the heights of edges), for the steps' integer quotients.
constexpr int32_t kReciprocals = 1024;
struct Reciprocals {
  double of[kReciprocals];
  Reciprocals() {
    of[0] = 0.0;
    for (int32_t i = 1; i < kReciprocals; ++i) of[i] = 1.0 / (double)i;
  }
};
const Reciprocals gReciprocals;

// RndStepQuotient, here where the edges' and spans' set-up can inline it.
inline int64_t StepQuotient(int64_t n, int32_t d) {
  // d outside 1 .. kReciprocals - 1 or |n| over the limit, each by one
  // unsigned comparison.
  if ((uint32_t)d - 1u >= (uint32_t)(kReciprocals - 1) ||
      (uint64_t)n + (uint64_t)kRndStepQuotientLimit > 2 * (uint64_t)kRndStepQuotientLimit)
    return (int64_t)((double)n / (double)d);
  // n / d = k + j / d with 0 <= j < d <= 1023.  The product with the
  // rounded reciprocal lies within 2^-20 of it (|n / d| <= 2^32, relative
  // error below 2^-52); moved 2^-18 away from zero (rounded within 2^-21)
  // it lies above k and, as j / d <= 1 - 2^-10, below k + 1, so truncating
  // gives k, as the rounded quotient does.
  const double v = (double)n * gReciprocals.of[d];
  return (int64_t)(v + std::copysign(0x1p-18, v));
}

constexpr int32_t kEdgesPerBlock = 256;
constexpr double kSampleLimit = 30000.0;

int32_t ToSampleCoordinate(double v) {
  if (!(v > -kSampleLimit)) v = -kSampleLimit;  // also NaN
  if (v > kSampleLimit) v = kSampleLimit;
  int32_t i = (int32_t)v;
  if (v < 0.0) i -= 1;
  return i;
}

int32_t ToDepth(double d) {
  if (!(d > -2147483648.0)) return d != d ? INT32_MAX : INT32_MIN;
  if (d >= 2147483647.0) return INT32_MAX;
  return (int32_t)d;
}

uint32_t PackColour(const int32_t c[3]) {
  auto byte = [](int32_t v) -> uint32_t {
    if (v < 0) v = 0;
    if (v > 65535) v = 65535;
    return (uint32_t)v >> 8;
  };
  return 0xFF000000u | (byte(c[0]) << 16) | (byte(c[1]) << 8) | byte(c[2]);
}

// The depth test of one sample: nearer wins; at equal depth the sample
// wins when the face's depth falls below the stored depth of the sample
// after it in memory.
inline bool DepthWins(uint32_t d, const uint32_t* at, const uint32_t* end, int32_t step) {
  if (d < *at) return true;
  return d == *at && at + 1 < end && d + (uint32_t)step < at[1];
}

#if defined(__SSE2__)
// The depth tests of four samples at `at` with depths dv (see DepthWins),
// all read before any of them is written; *old receives the stored depths.
inline __m128i GroupWins(__m128i dv, const uint32_t* at, __m128i step1, __m128i bias, __m128i* old) {
  *old = _mm_loadu_si128(reinterpret_cast<const __m128i*>(at));
  const __m128i next = _mm_loadu_si128(reinterpret_cast<const __m128i*>(at + 1));
  const __m128i nearer = _mm_cmpgt_epi32(_mm_xor_si128(*old, bias), _mm_xor_si128(dv, bias));
  const __m128i tie = _mm_and_si128(
      _mm_cmpeq_epi32(dv, *old),
      _mm_cmpgt_epi32(_mm_xor_si128(next, bias), _mm_xor_si128(_mm_add_epi32(dv, step1), bias)));
  return _mm_or_si128(nearer, tie);
}

// Lane i set when i < n.
alignas(16) constexpr int32_t kLanesBelow[5][4] = {
    {0, 0, 0, 0}, {-1, 0, 0, 0}, {-1, -1, 0, 0}, {-1, -1, -1, 0}, {-1, -1, -1, -1}};

// Four samples: `value` where `win` is set, `was` elsewhere.
inline void StoreWinning(uint32_t* at, __m128i win, __m128i value, __m128i was) {
  _mm_storeu_si128(reinterpret_cast<__m128i*>(at), _mm_or_si128(_mm_and_si128(win, value), _mm_andnot_si128(win, was)));
}
#endif

// Fills one span of a row: columns x1 .. x2 - 1 from the start depth and
// colour (colour null: the flat colour).
void FillSpan(ScanState* s, int32_t row, int32_t x1, int32_t x2, int32_t depth, int32_t depthStep,
              const int32_t* colour, const int32_t* colourStep) {
  const MacRect& clip = s->tileSamples;
  if (row < clip.top || row >= clip.bottom) return;
  int64_t skip = 0;
  if (x1 < clip.left) {
    skip = clip.left - x1;
    x1 = clip.left;
  }
  if (x2 > clip.right) x2 = clip.right;
  if (x1 >= x2) return;

  const ScanPlane& dp = s->depth;
  const ScanPlane& cp = s->colour;
  {
    const int32_t br = row - dp.rect.top, b1 = x1 - dp.rect.left, b2 = x2 - dp.rect.left;
    if (br < s->writtenTop) s->writtenTop = br;
    if (br + 1 > s->writtenBottom) s->writtenBottom = br + 1;
    if (b1 < s->writtenLeft) s->writtenLeft = b1;
    if (b2 > s->writtenRight) s->writtenRight = b2;
  }
  uint32_t* dRow = dp.base + (int64_t)(row - dp.rect.top) * dp.rowWords - dp.rect.left;
  const uint32_t* dEnd = dp.base + (int64_t)(dp.rect.bottom - dp.rect.top) * dp.rowWords;
  uint32_t* cRow = cp.base + (int64_t)(row - cp.rect.top) * cp.rowWords - cp.rect.left;
  const uint32_t d0 = (uint32_t)(int32_t)(depth + skip * depthStep);
  int32_t rgb[3] = {0, 0, 0};
  if (colour)
    for (int k = 0; k < 3; ++k) rgb[k] = (int32_t)(colour[k] + skip * colourStep[k]);
  const uint32_t flat = 0xFF000000u | s->flatColour;
  int32_t c = x1;
#if defined(__SSE2__)
  // Four samples at a time while the sample after the fourth is still in
  // the buffer: the depth test of each reads the stored depths of its own
  // sample and the next before any of the four is written, as one at a time
  // does; losing samples are written back as they were.
  if (x2 - x1 >= 4 && dRow + x1 + 4 < dEnd) {
    const __m128i bias = _mm_set1_epi32((int32_t)0x80000000u);
    const __m128i step1 = _mm_set1_epi32(depthStep);
    const __m128i step4 = _mm_set1_epi32((int32_t)(4u * (uint32_t)depthStep));
    auto ramp = [&](uint32_t start, int32_t step) {
      // start + i * step for lanes i = 0..3, modulo 2^32.
      return _mm_set_epi32((int32_t)(start + 3u * (uint32_t)step), (int32_t)(start + 2u * (uint32_t)step),
                           (int32_t)(start + (uint32_t)step), (int32_t)start);
    };
    __m128i dv = ramp(d0, depthStep);
    __m128i rv = _mm_setzero_si128(), gv = rv, bv = rv, r4 = rv, g4 = rv, b4 = rv;
    if (colour) {
      rv = ramp((uint32_t)rgb[0], colourStep[0]);
      gv = ramp((uint32_t)rgb[1], colourStep[1]);
      bv = ramp((uint32_t)rgb[2], colourStep[2]);
      r4 = _mm_set1_epi32((int32_t)(4u * (uint32_t)colourStep[0]));
      g4 = _mm_set1_epi32((int32_t)(4u * (uint32_t)colourStep[1]));
      b4 = _mm_set1_epi32((int32_t)(4u * (uint32_t)colourStep[2]));
    }
    const __m128i flatv = _mm_set1_epi32((int32_t)flat);
    const __m128i zero = _mm_setzero_si128(), top = _mm_set1_epi32(65535);
    const __m128i opaque = _mm_set1_epi32((int32_t)0xFF000000u);
    auto channel = [&](__m128i v) {
      // Held to 0 .. 65535, then the high byte.
      v = _mm_and_si128(v, _mm_cmpgt_epi32(v, zero));
      const __m128i over = _mm_cmpgt_epi32(v, top);
      v = _mm_or_si128(_mm_and_si128(over, top), _mm_andnot_si128(over, v));
      return _mm_srli_epi32(v, 8);
    };
    for (; c + 4 <= x2 && dRow + c + 4 < dEnd; c += 4) {
      uint32_t* at = dRow + c;
      __m128i old;
      const __m128i win = GroupWins(dv, at, step1, bias, &old);
      if (_mm_movemask_epi8(win) != 0) {
        StoreWinning(at, win, dv, old);
        __m128i pixel = flatv;
        if (colour)
          pixel = _mm_or_si128(_mm_or_si128(opaque, _mm_slli_epi32(channel(rv), 16)),
                               _mm_or_si128(_mm_slli_epi32(channel(gv), 8), channel(bv)));
        uint32_t* cp4 = cRow + c;
        StoreWinning(cp4, win, pixel, _mm_loadu_si128(reinterpret_cast<const __m128i*>(cp4)));
      }
      dv = _mm_add_epi32(dv, step4);
      if (colour) {
        rv = _mm_add_epi32(rv, r4);
        gv = _mm_add_epi32(gv, g4);
        bv = _mm_add_epi32(bv, b4);
      }
    }
    const uint32_t done = (uint32_t)(c - x1);
    if (colour)
      for (int k = 0; k < 3; ++k) rgb[k] = (int32_t)((uint32_t)rgb[k] + done * (uint32_t)colourStep[k]);
  }
#endif
  uint32_t d = d0 + (uint32_t)(c - x1) * (uint32_t)depthStep;
  if (!colour) {
    for (; c < x2; ++c, d += (uint32_t)depthStep) {
      uint32_t* at = dRow + c;
      if (DepthWins(d, at, dEnd, depthStep)) {
        *at = d;
        cRow[c] = flat;
      }
    }
    return;
  }
  for (; c < x2; ++c, d += (uint32_t)depthStep) {
    uint32_t* at = dRow + c;
    if (DepthWins(d, at, dEnd, depthStep)) {
      *at = d;
      cRow[c] = PackColour(rgb);
    }
    rgb[0] += colourStep[0];
    rgb[1] += colourStep[1];
    rgb[2] += colourStep[2];
  }
}

// The span between two edges on their current row (left and right in
// either order); a span of width 0 covers no sample and is skipped before
// any step is computed.
void SpanBetween(ScanState* s, const ScanEdge* a, const ScanEdge* b, int16_t shading) {
  if (b->x < a->x) {
    const ScanEdge* t = a;
    a = b;
    b = t;
  }
  const int32_t x1 = (int32_t)(a->x >> 16), x2 = (int32_t)(b->x >> 16);
  const int32_t width = x2 - x1;
  if (width <= 0) return;
  // The steps are the integer quotients (toward zero) of the differences by
  // the width, taken as quotients of doubles: every difference is far below
  // 2^53, so the rounded quotient never crosses a whole number the exact one
  // does not reach, and truncating it gives the integer quotient.
  const double w = (double)width;
  const int32_t depthStep = (int32_t)(int64_t)((double)((int64_t)b->depth - a->depth) / w);
  if (shading == kRndShadeSmooth) {
    int32_t step[3];
    for (int k = 0; k < 3; ++k) step[k] = (int32_t)((double)((int64_t)b->colour[k] - a->colour[k]) / w);
    FillSpan(s, a->row, x1, x2, a->depth, depthStep, a->colour, step);
  } else {
    FillSpan(s, a->row, x1, x2, a->depth, depthStep, nullptr, nullptr);
  }
}

inline void GouraudSteps(ScanEdge* e, const int32_t lower[3]);

// RndSetupEdge, inlined where faces are set up (its call is a good part
// of a small face's set-up).  With colours (cA, cB: the upper and lower
// ends' channels) it also sets the edge's colours and their steps as
// RndGouraudSteps does.
inline int32_t SetupEdge(int32_t rowA, int32_t colA, int32_t rowB, int32_t colB, int32_t zA,
                         int32_t zB, int32_t clipTop, int32_t clipBottom, ScanEdge* e,
                         const int32_t* cA = nullptr, const int32_t* cB = nullptr) {
  const int32_t rows = rowB - rowA;
  if (rows <= 0 || clipBottom <= rowA || rowB - 1 < clipTop) return 0;
  const int32_t cut = clipBottom <= rowB - 1 ? rowB - clipBottom : 0;
  e->x = (int64_t)colA * 65536;
  e->row = rowA;
  e->depth = zA;
  e->rowsLeft = rows - cut;
  e->rowCount = rows;
  if (cA) std::memcpy(e->colour, cA, sizeof e->colour);
#if defined(__SSE2__)
  // A smooth edge of 2 .. kReciprocals - 1 rows: its five steps as the
  // products with the reciprocal below, in three packed ones.  Each
  // quotient fits in int32 (the x and depth differences lie within 2^32 and
  // are divided by 2 or more), so truncating to int32 gives what truncating
  // to int64 does.
  if (cA && (uint32_t)rows - 2u < (uint32_t)(kReciprocals - 2)) {
    const __m128d r = _mm_set1_pd(gReciprocals.of[rows]);
    const __m128d sign = _mm_set1_pd(-0.0), away = _mm_set1_pd(0x1p-18);
    auto quotients = [&](__m128d d) {
      const __m128d v = _mm_mul_pd(d, r);
      return _mm_cvttpd_epi32(_mm_add_pd(v, _mm_or_pd(_mm_and_pd(v, sign), away)));
    };
    const __m128i xz = quotients(_mm_set_pd((double)zB - (double)zA, ((double)colB - (double)colA) * 65536.0));
    const __m128i c01 = quotients(_mm_set_pd((double)cB[1] - (double)cA[1], (double)cB[0] - (double)cA[0]));
    const __m128i c2 = quotients(_mm_set_pd(0.0, (double)cB[2] - (double)cA[2]));
    e->xStep = _mm_cvtsi128_si32(xz);
    e->depthStep = _mm_cvtsi128_si32(_mm_srli_si128(xz, 4));
    e->colourStep[0] = _mm_cvtsi128_si32(c01);
    e->colourStep[1] = _mm_cvtsi128_si32(_mm_srli_si128(c01, 4));
    e->colourStep[2] = _mm_cvtsi128_si32(c2);
    return 1;
  }
#endif
  // x's step is what (double)(colB - colA) / rows * 65536.0 truncates to:
  // scaling by 2^16 commutes with the rounding, so that is the truncated
  // quotient of doubles of the column difference in 16.16, the integer
  // quotient RndStepQuotient takes without a division (the mapping holds
  // columns within -30001 .. 30000, so the difference in 16.16 stays inside
  // its table's range).  The depth step likewise.
  e->xStep = StepQuotient(((int64_t)colB - colA) * 65536, rows);
  e->depthStep = (int32_t)StepQuotient((int64_t)zB - zA, rows);
  if (cA) GouraudSteps(e, cB);
  return 1;
}

// RndGouraudSteps, inlined where faces are set up likewise.
inline void GouraudSteps(ScanEdge* e, const int32_t lower[3]) {
  // The integer quotients through doubles (exact, see SpanBetween).
#if defined(__SSE2__)
  // Edges of 2 .. kReciprocals - 1 rows: RndStepQuotient's product with the
  // reciprocal, two channels a vector.  The differences of two int32 are
  // exact as doubles and within its range, and their quotients by 2 or more
  // fit in int32, so truncating to int32 gives what truncating to int64 and
  // narrowing does.
  const int32_t rows = e->rowCount;
  if ((uint32_t)rows - 2u < (uint32_t)(kReciprocals - 2)) {
    const __m128d r = _mm_set1_pd(gReciprocals.of[rows]);
    const __m128d sign = _mm_set1_pd(-0.0), away = _mm_set1_pd(0x1p-18);
    const __m128d d01 = _mm_sub_pd(_mm_set_pd((double)lower[1], (double)lower[0]),
                                   _mm_set_pd((double)e->colour[1], (double)e->colour[0]));
    const __m128d d2 = _mm_set_sd((double)lower[2] - (double)e->colour[2]);
    const __m128d v01 = _mm_mul_pd(d01, r), v2 = _mm_mul_sd(d2, r);
    const __m128i q01 = _mm_cvttpd_epi32(_mm_add_pd(v01, _mm_or_pd(_mm_and_pd(v01, sign), away)));
    const __m128i q2 = _mm_cvttpd_epi32(_mm_add_sd(v2, _mm_or_pd(_mm_and_pd(v2, sign), away)));
    e->colourStep[0] = _mm_cvtsi128_si32(q01);
    e->colourStep[1] = _mm_cvtsi128_si32(_mm_srli_si128(q01, 4));
    e->colourStep[2] = _mm_cvtsi128_si32(q2);
    return;
  }
#endif
  for (int k = 0; k < 3; ++k) e->colourStep[k] = (int32_t)StepQuotient((int64_t)lower[k] - e->colour[k], e->rowCount);
}

// Maps the two ends of an edge slot and sets the edge up; the last four
// vertices mapped are kept, since the edges of a face share their vertices.
// A vertex's sample position kept for the faces of the mesh being drawn.
struct MappedVertex {
  uint32_t stamp;
  int32_t row, column, depth;
};

struct VertexMapper {
  const ScanState* s;
  const Vec3* projected;
  // When set, one entry per vertex of the mesh: an entry carrying `stamp`
  // holds the vertex's mapping (the projected points and the mapping do not
  // change while one mesh is drawn).
  MappedVertex* meshKept = nullptr;
  uint32_t vertexCount = 0;
  uint32_t stamp = 0;
  // Else the last four vertices mapped, the first `used` of them filled
  // (only the vertex numbers are set before then, so that the compiler need
  // not prove the search reads no unset entry: a face's mapper is made for
  // every face).
  struct Mapped {
    int32_t vertex = -1, row, column, depth;
  } kept[4];
  int next = 0, used = 0;
  VertexMapper(const ScanState* state, const Vec3* points) : s(state), projected(points) {}
  void Map(uint16_t v, int32_t* r, int32_t* c, int32_t* z) {
    if (meshKept && v < vertexCount) {
      MappedVertex& m = meshKept[v];
      if (m.stamp != stamp) {
        RndMapToSample(s, &projected[v], &m.row, &m.column, &m.depth);
        m.stamp = stamp;
      }
      *r = m.row;
      *c = m.column;
      *z = m.depth;
      return;
    }
    for (int i = 0; i < used; ++i)
      if (const Mapped& m = kept[i]; m.vertex == v) {
        *r = m.row;
        *c = m.column;
        *z = m.depth;
        return;
      }
    Mapped& m = kept[next];
    next = (next + 1) & 3;
    if (used < 4) ++used;
    RndMapToSample(s, &projected[v], &m.row, &m.column, &m.depth);
    m.vertex = v;
    *r = m.row;
    *c = m.column;
    *z = m.depth;
  }
};

// Whether a triangle writes no sample: every sample of the box of its
// mapped corners (rows and columns clipped to the tile) holds a depth below
// its nearest corner's.  The depths along its edges and spans are stepped
// by truncated quotients from one corner's toward another's, so none lies
// outside the corners' range; when the three depths have one sign (their
// unsigned order is then their signed one) and the nearest lies above every
// stored depth of the box, every depth test fails, ties included.  *rows
// receives the rows its fill walks (those of the box), 0 when it walks none.
// False for any face but one of three edges joining three vertices (only
// such a face is sure to be filled along its two chains).  When its three
// corners were mapped, *t receives them (t->mapped), so that the face's
// set-up need not find and map them again.
struct Triangle {
  bool mapped = false;
  uint16_t vertex[3];
  int32_t row[3], column[3], depth[3];
};

bool TriangleHidden(const ScanState* s, VertexMapper* m, const Mesh* mesh, const MeshFace* face, int32_t* rows,
                    Triangle* t) {
  if (face->edgeCount != 3) return false;
  const uint16_t* list = EngFaceEdges(face);
  const MeshEdge& e0 = mesh->edges[list[0]];
  const MeshEdge& e1 = mesh->edges[list[1]];
  const MeshEdge& e2 = mesh->edges[list[2]];
  // Three distinct vertices, each edge joining two of them, no edge twice.
  const uint16_t a = e0.v0, b = e0.v1;
  const uint16_t c = e1.v0 != a && e1.v0 != b ? e1.v0 : e1.v1;
  if (a == b || c == a || c == b) return false;
  auto joins = [](const MeshEdge& e, uint16_t p, uint16_t q) {
    return (e.v0 == p && e.v1 == q) || (e.v0 == q && e.v1 == p);
  };
  if (!((joins(e1, a, c) && joins(e2, b, c)) || (joins(e1, b, c) && joins(e2, a, c)))) return false;
  int32_t* r = t->row;
  int32_t* col = t->column;
  int32_t* z = t->depth;
  m->Map(a, &r[0], &col[0], &z[0]);
  m->Map(b, &r[1], &col[1], &z[1]);
  m->Map(c, &r[2], &col[2], &z[2]);
  t->mapped = true;
  t->vertex[0] = a;
  t->vertex[1] = b;
  t->vertex[2] = c;
  if ((z[0] < 0) != (z[1] < 0) || (z[0] < 0) != (z[2] < 0)) return false;
  auto least = [](auto p, auto q, auto r) { return std::min(std::min(p, q), r); };
  auto most = [](auto p, auto q, auto r) { return std::max(std::max(p, q), r); };
  const MacRect& clip = s->tileSamples;
  const int32_t top = std::max<int32_t>(least(r[0], r[1], r[2]), clip.top);
  const int32_t bottom = std::min<int32_t>(most(r[0], r[1], r[2]), clip.bottom);
  const int32_t left = std::max<int32_t>(least(col[0], col[1], col[2]), clip.left);
  const int32_t right = std::min<int32_t>(most(col[0], col[1], col[2]), clip.right);
  *rows = bottom > top ? bottom - top : 0;
  if (bottom <= top || right <= left) return true;
  const uint32_t nearest = least((uint32_t)z[0], (uint32_t)z[1], (uint32_t)z[2]);
  const ScanPlane& dp = s->depth;
  const uint32_t* row = dp.base + (int64_t)(top - dp.rect.top) * dp.rowWords - dp.rect.left;
  const uint32_t* end = dp.base + (int64_t)(dp.rect.bottom - dp.rect.top) * dp.rowWords;
#if defined(__SSE2__)
  const __m128i bias = _mm_set1_epi32((int32_t)0x80000000u);
  const __m128i near = _mm_xor_si128(_mm_set1_epi32((int32_t)nearest), bias);
#endif
#if defined(__SSE2__)
  // The lanes of the box's last group past its right are taken as lost.
  const int32_t tail = (right - left) & 3;
  const __m128i past = _mm_andnot_si128(_mm_load_si128(reinterpret_cast<const __m128i*>(kLanesBelow[tail])),
                                        _mm_set1_epi32(-1));
  const int32_t whole = right - tail;
#endif
  for (int32_t y = top; y < bottom; ++y, row += dp.rowWords) {
    int32_t x = left;
#if defined(__SSE2__)
    // Four samples at a time (whole groups lie in the row: the tile's
    // samples lie in the buffer's), then the last group when it lies in the
    // buffer.
    auto lost = [&](int32_t at) {
      return _mm_cmpgt_epi32(near, _mm_xor_si128(_mm_loadu_si128(reinterpret_cast<const __m128i*>(row + at)), bias));
    };
    for (; x < whole; x += 4)
      if (_mm_movemask_epi8(lost(x)) != 0xFFFF) return false;
    if (x < right && row + x + 4 <= end) {
      if (_mm_movemask_epi8(_mm_or_si128(past, lost(x))) != 0xFFFF) return false;
      x = right;
    }
#endif
    for (; x < right; ++x)
      if (row[x] >= nearest) return false;
  }
  return true;
}

// Sets up the edge of one slot; the vertices come out upper first.
// (Inlined: the call was a good part of a small flat face's set-up.)
[[gnu::always_inline]] inline int32_t SetupSlotEdge(ScanState* s, VertexMapper* m, const MeshEdge& me,
                                                    ScanEdge* e, uint16_t* upper, uint16_t* lower) {
  int32_t r0, c0, z0, r1, c1, z1;
  // Map the vertex the next edge shares last so the mapper keeps it.
  m->Map(me.v0, &r0, &c0, &z0);
  m->Map(me.v1, &r1, &c1, &z1);
  *upper = me.v0;
  *lower = me.v1;
  if (r1 < r0) {
    *upper = me.v1;
    *lower = me.v0;
    return SetupEdge(r1, c1, r0, c0, z1, z0, s->tileSamples.top, s->tileSamples.bottom, e);
  }
  return SetupEdge(r0, c0, r1, c1, z0, z1, s->tileSamples.top, s->tileSamples.bottom, e);
}

void ColourToChannels(const FloatColor& c, int32_t out[3]) {
  RGBColor rgb;
  EngFloatsToRGB16(&rgb, c.red, c.green, c.blue);
  out[0] = rgb.red;
  out[1] = rgb.green;
  out[2] = rgb.blue;
}

// Frees the edges of table rows that were never merged (a stopped fill).
void FreeTableEdges(ScanState* s) {
  if (s->lowRow > s->highRow) return;
  for (int32_t t = s->lowRow; t <= s->highRow; ++t) {
    RndFreeScanEdges(s->table[t]);
    s->table[t] = nullptr;
  }
}

bool KeptFaceColour(SceneObject* object, const Mesh* mesh, uint16_t faceIndex, uint32_t* colour);

// The shading of a flat face into the scan state's flat colour (black when
// the shading fails): 0, or the shading's failure.
struct FlatShading {
  SceneObject* object;
  MeshFace* face;
  const Vec3* eye;
  const Vec3* worldNormal;  // the face's world normal as the mesh's drawing took it, or null
  const Mesh* mesh;         // with worldNormal: the mesh being drawn and the face's index in it
  uint16_t faceIndex;
  int32_t Shade(ScanState* s) const {
    if (worldNormal && KeptFaceColour(object, mesh, faceIndex, &s->flatColour)) return 0;
    FloatColor c = {0.0f, 0.0f, 0.0f};
    const int32_t status =
        worldNormal ? RndShadeFlatFace(object, &face->centre, &face->normal, worldNormal, kShadeScanFlags, &c)
                    : RndShadePoint(object, &face->centre, &face->normal, eye, kShadeScanFlags, &face->normal, &c);
    s->flatColour = EngColorToPacked(c);
    return status;
  }
};

// The time-slice checks of a smooth face's rows, one after each row as the
// general path makes them, in the check run of the mesh being drawn (or in
// one of the face's own when none is open): the face takes the run's free
// checks into locals, counts them there (the buffers' stores cannot be taken
// for writes to them) and gives the rest back at its end; where a check
// reads the clock it is a call (RndCheckCalled).
struct RowChecks {
  bool own = !gRndCheckRun.open;
  uint32_t free = 0, counted = 0;
  RowChecks() {
    if (own) RndOpenCheckRun();
    Take();
  }
  void Take() {
    free = gRndCheckRun.free;
    gRndCheckRun.free = 0;
  }
  void Give() {
    gRndCheckRun.counted += counted;
    counted = 0;
  }
  // false when the check stops the drawing.
  bool Pass() {
    if (free) {
      --free;
      ++counted;
      return true;
    }
    Give();
    const bool go = RndCheckCalled() == 1;
    Take();
    return go;
  }
  // The checks of `rows` rows passed over without drawing (a hidden face
  // makes the checks its rows would have made); false when one stops.
  bool PassRows(int32_t rows) {
    for (; rows > 0; --rows)
      if (!Pass()) return false;
    return true;
  }
  void End() {
    Give();
    gRndCheckRun.free = free;
    if (own) RndCloseCheckRun(false);
  }
};

#if defined(__SSE2__)
// An edge of a chain as the row loop steps it: its values at the current
// row in locals (stores into the sample buffers cannot be taken for writes
// to them), the colours as one vector of blue, green, red and a spare lane.
struct ChainEdge {
  int64_t x, xStep;
  int32_t depth, depthStep, rowsLeft;
  __m128i colour, colourStep;
};

// (The colours only for smooth faces: a flat face's edges leave them unset.)
template <bool kSmooth>
inline ChainEdge TakeEdge(const ScanEdge* e) {
  ChainEdge c;
  c.x = e->x;
  c.xStep = e->xStep;
  c.depth = e->depth;
  c.depthStep = e->depthStep;
  c.rowsLeft = e->rowsLeft;
  if (kSmooth) {
    c.colour = _mm_set_epi32(0, e->colour[0], e->colour[1], e->colour[2]);
    c.colourStep = _mm_set_epi32(0, e->colourStep[0], e->colourStep[1], e->colourStep[2]);
  } else {
    c.colour = c.colourStep = _mm_setzero_si128();
  }
  return c;
}

// Pixels of four colour vectors (blue, green, red in lanes 0..2): each
// channel held to 0 .. 65535 and its high byte taken, opaque.  A channel's
// arithmetic shift by 8 is negative below 0 and over 255 above 65535, so the
// two saturating packs hold it exactly as clamping first does.
inline __m128i PackPixels(__m128i p0, __m128i p1, __m128i p2, __m128i p3, __m128i opaque) {
  const __m128i lo = _mm_packs_epi32(_mm_srai_epi32(p0, 8), _mm_srai_epi32(p1, 8));
  const __m128i hi = _mm_packs_epi32(_mm_srai_epi32(p2, 8), _mm_srai_epi32(p3, 8));
  return _mm_or_si128(_mm_packus_epi16(lo, hi), opaque);
}

// The rows of a face whose edges form a left and a right chain: the spans
// FillSpan would fill between each row's two edges, sample for sample and
// with the same written box and time-slice checks, with the edges' values
// kept in registers, the buffers' row addresses stepped, and each span's
// colours stepped as vectors: four samples a time, the last group of a span
// masked to its width while the group stays inside both buffers' rows.
// With `lazy` (flat faces whose shading cannot fail) the face is shaded when
// its first sample wins the depth test, and not at all when none does.
template <bool kSmooth>
void ChainRows(ScanState* s, ScanEdge* const* left, int nl, ScanEdge* const* right, int nr,
               const FlatShading* lazy) {
  const MacRect clip = s->tileSamples;
  const ScanPlane& dp = s->depth;
  const ScanPlane& cp = s->colour;
  int li = 0, ri = 0;
  ChainEdge l = TakeEdge<kSmooth>(left[0]), r = TakeEdge<kSmooth>(right[0]);
  int32_t row = left[0]->row;
  uint32_t* dRow = dp.base + (int64_t)(row - dp.rect.top) * dp.rowWords - dp.rect.left;
  uint32_t* cRow = cp.base + (int64_t)(row - cp.rect.top) * cp.rowWords - cp.rect.left;
  const uint32_t* dEnd = dp.base + (int64_t)(dp.rect.bottom - dp.rect.top) * dp.rowWords;
  // A masked group reads and writes back four samples of a row: it must lie
  // in the row of both buffers.
  const int32_t groupRight = dp.rect.right < cp.rect.right ? dp.rect.right : cp.rect.right;
  uint32_t flat = 0xFF000000u | s->flatColour;
  const __m128i bias = _mm_set1_epi32((int32_t)0x80000000u);
  const __m128i opaque = _mm_set1_epi32((int32_t)0xFF000000u);
  __m128i flatv = _mm_set1_epi32((int32_t)flat);
  auto takeColour = [&] {
    if (kSmooth || !lazy) return;
    lazy->Shade(s);
    lazy = nullptr;
    flat = 0xFF000000u | s->flatColour;
    flatv = _mm_set1_epi32((int32_t)flat);
  };
  int32_t top = INT32_MAX, bottom = INT32_MIN, leftmost = INT32_MAX, rightmost = INT32_MIN;
  RowChecks checks;
  for (;; ++row, dRow += dp.rowWords, cRow += cp.rowWords) {
    // The span's left end a and right end b, taken as values (selecting one
    // of the two edges by its address kept both in memory, each row's steps
    // stored and read back).
    struct End {
      int64_t x;
      int32_t depth;
      __m128i colour;
    };
    const bool swapped = r.x < l.x;
    End a = {swapped ? r.x : l.x, swapped ? r.depth : l.depth, l.colour};
    End b = {swapped ? l.x : r.x, swapped ? l.depth : r.depth, r.colour};
    if (kSmooth) {
      const __m128i pick = _mm_set1_epi32(-(int32_t)swapped);
      a.colour = _mm_or_si128(_mm_and_si128(pick, r.colour), _mm_andnot_si128(pick, l.colour));
      b.colour = _mm_xor_si128(_mm_xor_si128(l.colour, r.colour), a.colour);
    }
    int32_t x1 = (int32_t)(a.x >> 16), x2 = (int32_t)(b.x >> 16);
    const int32_t width = x2 - x1;
    if (width == 1 && row >= clip.top && row < clip.bottom) {
      // A span of one sample (a quarter of a torus's spans, and the commonest
      // width) is tested and written alone: its depth step, the integer
      // quotient of the difference by 1, is the difference, and its colour
      // is the left edge's.  DepthWins and PackColour give what its masked
      // group gives.
      if (x1 >= clip.left && x1 < clip.right) {
        if (top == INT32_MAX) top = row;
        bottom = row;
        if (x1 < leftmost) leftmost = x1;
        if (x2 > rightmost) rightmost = x2;
        uint32_t* at = dRow + x1;
        const uint32_t d = (uint32_t)a.depth;
        if (DepthWins(d, at, dEnd, (int32_t)((uint32_t)b.depth - d))) {
          *at = d;
          if (kSmooth) {
            const __m128i q = _mm_srai_epi32(a.colour, 8);
            const __m128i w = _mm_packs_epi32(q, q);
            cRow[x1] = (uint32_t)_mm_cvtsi128_si32(_mm_or_si128(_mm_packus_epi16(w, w), opaque));
          } else {
            takeColour();
            cRow[x1] = flat;
          }
        }
      }
    } else if (width > 0 && row >= clip.top && row < clip.bottom) {
      // The steps as SpanBetween takes them: integer quotients (of narrow
      // spans through the reciprocals, see RndStepQuotient).
      const int32_t depthStep = (int32_t)StepQuotient((int64_t)b.depth - a.depth, width);
      __m128i cStep = _mm_setzero_si128(), cStart = _mm_setzero_si128();
      if (kSmooth) {
        const __m128i diff = _mm_sub_epi32(b.colour, a.colour);
        const __m128d d01 = _mm_cvtepi32_pd(diff), d23 = _mm_cvtepi32_pd(_mm_srli_si128(diff, 8));
        __m128i q01, q23;
        if (width < kReciprocals) {
          // Colour differences lie far inside RndStepQuotient's range.
          const __m128d r = _mm_set1_pd(gReciprocals.of[width]);
          const __m128d sign = _mm_set1_pd(-0.0), away = _mm_set1_pd(0x1p-18);
          const __m128d v01 = _mm_mul_pd(d01, r), v23 = _mm_mul_pd(d23, r);
          q01 = _mm_cvttpd_epi32(_mm_add_pd(v01, _mm_or_pd(_mm_and_pd(v01, sign), away)));
          q23 = _mm_cvttpd_epi32(_mm_add_pd(v23, _mm_or_pd(_mm_and_pd(v23, sign), away)));
        } else {
          const __m128d wv = _mm_set1_pd((double)width);
          q01 = _mm_cvttpd_epi32(_mm_div_pd(d01, wv));
          q23 = _mm_cvttpd_epi32(_mm_div_pd(d23, wv));
        }
        cStep = _mm_unpacklo_epi64(q01, q23);
      }
      if (kSmooth) cStart = a.colour;
      int64_t skip = 0;
      if (x1 < clip.left) {
        skip = clip.left - x1;
        x1 = clip.left;
      }
      if (x2 > clip.right) x2 = clip.right;
      if (x1 < x2) {
        // Rows only grow: the first written row is kept, the last replaced.
        if (top == INT32_MAX) top = row;
        bottom = row;
        if (x1 < leftmost) leftmost = x1;
        if (x2 > rightmost) rightmost = x2;
        const uint32_t d0 = (uint32_t)(int32_t)(a.depth + skip * depthStep);
        if (kSmooth && skip) {
          alignas(16) int32_t c[4], st[4];
          _mm_store_si128(reinterpret_cast<__m128i*>(c), cStart);
          _mm_store_si128(reinterpret_cast<__m128i*>(st), cStep);
          for (int k = 0; k < 3; ++k) c[k] = (int32_t)(c[k] + skip * st[k]);
          cStart = _mm_load_si128(reinterpret_cast<const __m128i*>(c));
        }
        int32_t c = x1;
        uint32_t d = d0;
        const uint32_t uStep = (uint32_t)depthStep;
        __m128i p0 = cStart, p1 = p0, p2 = p0, p3 = p0, step4 = cStep;
        if (kSmooth) {
          p1 = _mm_add_epi32(p0, cStep);
          p2 = _mm_add_epi32(p1, cStep);
          p3 = _mm_add_epi32(p2, cStep);
          step4 = _mm_slli_epi32(cStep, 2);
        }
        const __m128i step1 = _mm_set1_epi32(depthStep);
        const __m128i dStep4 = _mm_slli_epi32(step1, 2);
        // d + i * step in lane i, modulo 2^32.
        __m128i dv = _mm_add_epi32(
            _mm_add_epi32(_mm_set1_epi32((int32_t)d), _mm_slli_si128(step1, 4)),
            _mm_add_epi32(_mm_slli_si128(step1, 8), _mm_slli_si128(step1, 12)));
        // One group of four samples at c, its lanes past the span's end
        // masked off when `masked`; then the values step to the next group.
        auto group = [&](int32_t c, bool masked) {
          uint32_t* at = dRow + c;
          __m128i old;
          __m128i win = GroupWins(dv, at, step1, bias, &old);
          if (masked)
            win = _mm_and_si128(win, _mm_load_si128(reinterpret_cast<const __m128i*>(kLanesBelow[x2 - c])));
          if (_mm_movemask_epi8(win) != 0) {
            takeColour();
            StoreWinning(at, win, dv, old);
            const __m128i pixel = kSmooth ? PackPixels(p0, p1, p2, p3, opaque) : flatv;
            uint32_t* cp4 = cRow + c;
            StoreWinning(cp4, win, pixel, _mm_loadu_si128(reinterpret_cast<const __m128i*>(cp4)));
          }
          dv = _mm_add_epi32(dv, dStep4);
          if (kSmooth) {
            p0 = _mm_add_epi32(p0, step4);
            p1 = _mm_add_epi32(p1, step4);
            p2 = _mm_add_epi32(p2, step4);
            p3 = _mm_add_epi32(p3, step4);
          }
        };
        // When every group of the span, its last one whole, lies inside both
        // buffers' rows (all but spans at the buffers' last samples), the
        // groups go without the checks below.  The last group ends at most
        // three samples past the span (x1 + 4 groups <= x2 + 3), so it is
        // enough that x2 + 3 lies in both rows and its depth sample, the
        // one after the last group's, in the buffer.
        if (x2 <= groupRight - 3 && dRow + x2 + 3 < dEnd) {
          for (; c + 4 <= x2; c += 4) group(c, false);
          if (c < x2) {
            group(c, true);
            c = x2;
          }
        }
        for (; c < x2; c += 4) {
          if (dRow + c + 4 >= dEnd) break;
          if (x2 - c < 4 && c + 4 > groupRight) break;
          group(c, x2 - c < 4);
        }
        if (c < x2) {
          // At the end of the buffers: one sample at a time.
          alignas(16) int32_t bgr[4], st[4];
          _mm_store_si128(reinterpret_cast<__m128i*>(bgr), p0);
          _mm_store_si128(reinterpret_cast<__m128i*>(st), cStep);
          d = d0 + (uint32_t)(c - x1) * uStep;
          for (; c < x2; ++c, d += uStep) {
            uint32_t* at = dRow + c;
            if (DepthWins(d, at, dEnd, depthStep)) {
              *at = d;
              if (kSmooth) {
                const int32_t rgb[3] = {bgr[2], bgr[1], bgr[0]};
                cRow[c] = PackColour(rgb);
              } else {
                takeColour();
                cRow[c] = flat;
              }
            }
            for (int k = 0; k < 3; ++k) bgr[k] = (int32_t)((uint32_t)bgr[k] + (uint32_t)st[k]);
          }
        }
      }
    }
    // The general path checks the time slice after every span of a smooth
    // face (a stop ends the face there); so does this one, counting the
    // checks that would not read the clock without making them.
    if (kSmooth && !checks.Pass()) break;
    if (l.rowsLeft <= 1) {
      if (++li >= nl) break;
      l = TakeEdge<kSmooth>(left[li]);
    } else {
      l.x += l.xStep;
      l.depth = (int32_t)((uint32_t)l.depth + (uint32_t)l.depthStep);
      --l.rowsLeft;
      if (kSmooth) l.colour = _mm_add_epi32(l.colour, l.colourStep);
    }
    if (r.rowsLeft <= 1) {
      if (++ri >= nr) break;
      r = TakeEdge<kSmooth>(right[ri]);
    } else {
      r.x += r.xStep;
      r.depth = (int32_t)((uint32_t)r.depth + (uint32_t)r.depthStep);
      --r.rowsLeft;
      if (kSmooth) r.colour = _mm_add_epi32(r.colour, r.colourStep);
    }
  }
  checks.End();
  if (top <= bottom) {
    top -= dp.rect.top;
    bottom -= dp.rect.top;
    if (top < s->writtenTop) s->writtenTop = top;
    if (bottom + 1 > s->writtenBottom) s->writtenBottom = bottom + 1;
    if (leftmost - dp.rect.left < s->writtenLeft) s->writtenLeft = leftmost - dp.rect.left;
    if (rightmost - dp.rect.left > s->writtenRight) s->writtenRight = rightmost - dp.rect.left;
  }
}
#endif

// Fills the spans of a face of at most four edges set up on the stack,
// when its edges form a left and a right chain in which every edge starts
// on the row where its chain ends: on every row the general path then has
// the same two edges active and fills the same span.  0 when they do not
// (nothing is written and nothing shaded then).  `lazy` as ChainRows takes
// it.
void FillChainRows(ScanState* s, ScanEdge* const* left, int nl, ScanEdge* const* right, int nr, int16_t shading,
                   const FlatShading* lazy);

int32_t FillChains(ScanState* s, ScanEdge* e, int n, int16_t shading, const FlatShading* lazy) {
  // Into the tile, then in the order of their start rows.
  const int32_t top = s->tileSamples.top;
  // The k-th edge in that order is e[(perm >> 4 k) & 15]: held in a
  // register (an array's small stores were read back as one wider load,
  // which waits for the stores to retire).
  for (int i = 0; i < n; ++i) RndStepEdge(&e[i], top, shading);
  uint32_t perm = 0x3210;
  auto ordered = [&](int k) { return &e[(perm >> (4 * k)) & 15]; };
  for (int i = 1; i < n; ++i)
    for (int j = i; j > 0 && ordered(j)->row < ordered(j - 1)->row; --j) {
      const uint32_t lo = 4 * (j - 1), a = (perm >> lo) & 15, b = (perm >> (lo + 4)) & 15;
      perm = (perm & ~(0xFFu << lo)) | (b << lo) | (a << (lo + 4));
    }

  // Left and right chains; each edge must start where its chain ends.
  ScanEdge* left[4];
  ScanEdge* right[4];
  int nl = 0, nr = 0;
  auto placePair = [&](ScanEdge* a, ScanEdge* b) {
    const bool aLeft = a->x < b->x || (a->x == b->x && a->xStep < b->xStep);
    left[nl++] = aLeft ? a : b;
    right[nr++] = aLeft ? b : a;
  };
  ScanEdge* a = ordered(0);
  ScanEdge* b = ordered(1);
  if (a->row != b->row) return 0;
  placePair(a, b);
  int32_t endL = left[0]->row + left[0]->rowsLeft;
  int32_t endR = right[0]->row + right[0]->rowsLeft;
  for (int i = 2; i < n;) {
    ScanEdge* next = ordered(i);
    if (endL == endR) {
      if (i + 1 >= n) return 0;
      ScanEdge* other = ordered(i + 1);
      if (next->row != endL || other->row != endL) return 0;
      placePair(next, other);
      endL = left[nl - 1]->row + left[nl - 1]->rowsLeft;
      endR = right[nr - 1]->row + right[nr - 1]->rowsLeft;
      i += 2;
    } else if (endL < endR) {
      if (next->row != endL) return 0;
      left[nl++] = next;
      endL += next->rowsLeft;
      ++i;
    } else {
      if (next->row != endR) return 0;
      right[nr++] = next;
      endR += next->rowsLeft;
      ++i;
    }
  }
  if (endL != endR) return 0;
  FillChainRows(s, left, nl, right, nr, shading, lazy);
  return 1;
}

// The rows of a face whose edges, stepped into the tile, form the left and
// right chains given (see FillChains).  Which chain is the left one does not
// matter: each row's span runs from the nearer x to the farther.
void FillChainRows(ScanState* s, ScanEdge* const* left, int nl, ScanEdge* const* right, int nr, int16_t shading,
                   const FlatShading* lazy) {
#if defined(__SSE2__)
  if (shading == kRndShadeSmooth)
    ChainRows<true>(s, left, nl, right, nr, nullptr);
  else
    ChainRows<false>(s, left, nl, right, nr, lazy);
#else
  if (lazy) lazy->Shade(s);
  int li = 0, ri = 0;
  ScanEdge* l = left[0];
  ScanEdge* r = right[0];
  for (int32_t row = l->row;; ++row) {
    SpanBetween(s, l, r, shading);
    // The general path checks the time slice after every span of a smooth
    // face (a stop ends the face there); so does this one.
    if (shading == kRndShadeSmooth && RndYieldIfDue() != 1) break;
    if (l->rowsLeft <= 1) {
      if (++li >= nl) break;
      l = left[li];
    } else {
      RndStepEdge(l, row + 1, shading);
    }
    if (r->rowsLeft <= 1) {
      if (++ri >= nr) break;
      r = right[ri];
    } else {
      RndStepEdge(r, row + 1, shading);
    }
  }
#endif
}

}  // namespace

void RndMapToSample(const ScanState* s, const Vec3* p, int32_t* row, int32_t* column,
                    int32_t* depth) {
  *column = ToSampleCoordinate(s->xScale * p->x + s->xOffset);
  *row = ToSampleCoordinate(s->yScale * p->y + s->yOffset);
  *depth = ToDepth(((double)p->z - s->depthOffset) * s->depthScale);
}

int64_t RndStepQuotient(int64_t n, int32_t d) { return StepQuotient(n, d); }

int32_t RndSetupEdge(int32_t rowA, int32_t colA, int32_t rowB, int32_t colB, int32_t zA,
                     int32_t zB, int32_t clipTop, int32_t clipBottom, ScanEdge* e,
                     const int32_t* upperColour, const int32_t* lowerColour) {
  return SetupEdge(rowA, colA, rowB, colB, zA, zB, clipTop, clipBottom, e, upperColour, lowerColour);
}

void RndGouraudSteps(ScanEdge* e, const int32_t lower[3]) { GouraudSteps(e, lower); }

void RndStepEdge(ScanEdge* e, int32_t row, int16_t shading) {
  const int32_t n = row - e->row;
  if (n <= 0) return;
  e->x += (int64_t)n * e->xStep;
  e->depth = (int32_t)((int64_t)e->depth + (int64_t)n * e->depthStep);
  e->rowsLeft -= n;
  e->row = row;
  if (shading == kRndShadeSmooth)
    for (int k = 0; k < 3; ++k) e->colour[k] += n * e->colourStep[k];
}

void RndResetEdgeRange(int32_t how) {
  ScanState* s = RndScanState();
  if (how == kRndEdgeRangeWhole) {
    s->lowRow = 0;
    s->highRow = s->tableRows - 1;
  } else {
    s->lowRow = s->tableRows;
    s->highRow = -1;
  }
  s->lastRow = -1;
}

void RndFileEdge(int32_t row, ScanEdge* e) {
  ScanState* s = RndScanState();
  if (s->tableRows <= 0) return;
  int32_t t = row + s->rowOffset;
  if (t < 0) t = 0;
  if (t >= s->tableRows) t = s->tableRows - 1;
  e->next = s->table[t];
  s->table[t] = e;
  if (t < s->lowRow) s->lowRow = t;
  if (t > s->highRow) s->highRow = t;
  int64_t last = (int64_t)e->row + e->rowsLeft - 1 + s->rowOffset;
  if (last >= s->tableRows) last = s->tableRows - 1;
  if (last > s->lastRow) s->lastRow = (int32_t)last;
}

void RndClearEdgeRows() {
  ScanState* s = RndScanState();
  for (int32_t t = s->lowRow; t <= s->highRow && t < s->tableRows; ++t)
    if (t >= 0) s->table[t] = nullptr;
  RndResetEdgeRange(kRndEdgeRangeEmpty);
}

ScanEdge* RndNewScanEdge() {
  ScanState* s = RndScanState();
  if (!s->freeEdges) {
    Ptr block = nullptr;
    const int32_t bytes = (int32_t)(sizeof(void*) + kEdgesPerBlock * sizeof(ScanEdge));
    if (NewPtr(bytes, &block) != noErr || !block) return nullptr;
    *(void**)block = s->edgeBlocks;
    s->edgeBlocks = block;
    ScanEdge* edges = (ScanEdge*)(block + sizeof(void*));
    for (int32_t i = 0; i < kEdgesPerBlock; ++i) {
      edges[i].next = s->freeEdges;
      s->freeEdges = &edges[i];
    }
  }
  ScanEdge* e = s->freeEdges;
  s->freeEdges = e->next;
  std::memset(e, 0, sizeof *e);
  return e;
}

void RndFreeScanEdge(ScanEdge* e) {
  if (!e) return;
  ScanState* s = RndScanState();
  e->next = s->freeEdges;
  s->freeEdges = e;
}

void RndFreeScanEdges(ScanEdge* list) {
  while (list) {
    ScanEdge* next = list->next;
    RndFreeScanEdge(list);
    list = next;
  }
}

void RndReleaseEdgePool() {
  ScanState* s = RndScanState();
  void* block = s->edgeBlocks;
  while (block) {
    void* next = *(void**)block;
    DisposePtr((Ptr)block);
    block = next;
  }
  s->edgeBlocks = nullptr;
  s->freeEdges = nullptr;
}

void RndMergeEdgeList(ScanEdge** active, ScanEdge* rowList) {
  if (!rowList) return;
  ScanEdge* last = rowList;
  while (last->next) last = last->next;
  last->next = *active;
  *active = rowList;
}

void RndSortEdges(ScanEdge** active) {
  // Insertion sort by x, ties by the edge's place in the face's walk: the
  // order of the list before sorting (which depends on where the tile
  // starts) never shows in the result.
  ScanEdge* sorted = nullptr;
  ScanEdge* e = *active;
  while (e) {
    ScanEdge* next = e->next;
    ScanEdge** at = &sorted;
    while (*at && ((*at)->x < e->x || ((*at)->x == e->x && (*at)->order < e->order)))
      at = &(*at)->next;
    e->next = *at;
    *at = e;
    e = next;
  }
  *active = sorted;
}

int32_t RndFillSpans(int16_t shading) {
  ScanState* s = RndScanState();
  ScanEdge* active = nullptr;
  int32_t answer = 1;
  for (int32_t t = s->lowRow; t <= s->lastRow && t < s->tableRows; ++t) {
    const int32_t row = t - s->rowOffset;
    if (t <= s->highRow && s->table[t]) {
      RndMergeEdgeList(&active, s->table[t]);
      s->table[t] = nullptr;
    }
    if (!active) continue;
    for (ScanEdge* e = active; e; e = e->next) RndStepEdge(e, row, shading);
    if (active->next && !active->next->next) {
      if (active->next->x < active->x ||
          (active->next->x == active->x && active->next->order < active->order)) {
        ScanEdge* second = active->next;
        active->next = nullptr;
        second->next = active;
        active = second;
      }
    } else {
      RndSortEdges(&active);
    }
    for (ScanEdge* e = active; e && e->next; e = e->next->next) {
      SpanBetween(s, e, e->next, shading);
      answer = RndYieldIfDue();
      if (answer != 1) break;
    }
    if (answer != 1) break;
    // Edges that ended on this row leave.
    for (ScanEdge** at = &active; *at;) {
      if ((*at)->rowsLeft <= 1) {
        ScanEdge* done = *at;
        *at = done->next;
        RndFreeScanEdge(done);
      } else {
        at = &(*at)->next;
      }
    }
  }
  RndFreeScanEdges(active);
  FreeTableEdges(s);
  return answer;
}

void RndVertexShadeInputs(const Mesh* mesh, const MeshFace* face, uint16_t slot, uint16_t a,
                          uint16_t b, Vec3* posA, Vec3* normalA, Vec3* posB, Vec3* normalB) {
  *posA = mesh->positions[a];
  *posB = mesh->positions[b];
  if (face->flags & kFaceSmooth) {
    EngFaceVertexNormal(normalA, a, mesh, face, slot);
    EngFaceVertexNormal(normalB, b, mesh, face, slot);
  } else {
    *normalA = face->normal;
    *normalB = face->normal;
  }
}

namespace {

int32_t FillFlatQuad(SceneObject* object, Mesh* mesh, MeshFace* face, uint16_t faceIndex, const Vec3* eye,
                     VertexMapper* mapper, const Vec3* worldNormal, int32_t* status) {
  *status = 0;
  if (face->edgeCount > 4) return 0;
  ScanState* s = RndScanState();
  ScanEdge e[4];
  int n = 0;
  const uint16_t* list = EngFaceEdges(face);
  for (uint16_t slot = 0; slot < face->edgeCount; ++slot) {
    uint16_t upper, lower;
    if (SetupSlotEdge(s, mapper, mesh->edges[list[slot]], &e[n], &upper, &lower)) {
      e[n].order = slot;
      ++n;
    }
  }
  if (n < 2) return 0;

  // A face whose shading cannot fail is shaded only when one of its samples
  // is written; else first, so that a failure ends it before any sample is.
  const FlatShading flat{object, face, eye, worldNormal, mesh, faceIndex};
  if (RndShadeCannotFail(object, kShadeScanFlags)) return FillChains(s, e, n, kRndShadeFlat, &flat);
  const int32_t shaded = flat.Shade(s);
  if (shaded != 0) {
    *status = shaded;
    return 1;
  }
  return FillChains(s, e, n, kRndShadeFlat, nullptr);
}

}  // namespace

int32_t RndFillFlatQuad(SceneObject* object, Mesh* mesh, MeshFace* face, const Vec3* eye,
                        const Vec3* projected, int32_t* status) {
  VertexMapper mapper{RndScanState(), projected};
  return FillFlatQuad(object, mesh, face, 0, eye, &mapper, nullptr, status);
}

namespace {

// The colours of one vertex for the faces of the mesh being drawn: up to
// two point-and-normal pairs, each with its view direction and its colour
// kept and turned toward the eye (bit 0 and bit 1 of have).
struct VertexShade {
  uint32_t stamp;
  uint8_t slots;
  struct Slot {
    Vec3 point, normal, view;
    uint8_t have;
    int32_t colour[2][3];
  } slot[2];
};

bool gChainFill = true;
bool gSkipHidden = true;
uint32_t gHiddenSkipped = 0;
const SceneObject* gShadeObject = nullptr;
const Mesh* gShadeMesh = nullptr;
uint32_t gShadeStamp = 0;
uint32_t gShadeYields = 0;  // yield calls when the stamp was taken
std::vector<VertexShade> gVertexShades;
// Sample positions of the mesh's vertices, kept while it is drawn from one
// array of projected points (the first its faces are drawn from).
std::vector<MappedVertex> gMappedVertices;
const Vec3* gMappedFrom = nullptr;
uint32_t gMapStamp = 0;
// The world normals of the mesh's faces (RndShadeWorldNormal of each face
// normal), taken when the mesh's drawing begins and again after a yield.
std::vector<Vec3> gFaceWorldNormals;
bool gHaveFaceWorldNormals = false;
// Likewise the world normals of the mesh's vertex normals.
std::vector<Vec3> gVertexWorldNormals;
bool gHaveVertexWorldNormals = false;
bool gVertexWorldNormalsDue = false;  // to be taken at the first use

// The packed colours of the mesh's faces shaded flat with their world
// normals, four faces at a time (faces 4 g .. 4 g + 3, RndShadePoints4) when
// the first of them is asked for; a group is kept while its stamp is the
// shading stamp.
std::vector<uint32_t> gFaceColours;
std::vector<uint32_t> gFaceGroupStamps;
// Likewise the Gouraud channels of the mesh's vertices shaded with their
// own positions and vertex normals' world normals, turned and not turned
// toward the eye (index 1 and 0), four vertices at a time.  Each vertex
// carries the stamps of its group's shadings beside its colours, so that a
// kept colour is found in the cache line it is read from.
struct VertexColours {
  int32_t colour[2][3];
  uint32_t colourStamp[2];  // colour[t] holds while colourStamp[t] is the shading stamp
  Vec3 view;  // RndShadeViewDirection of the position, while viewStamp is the shading stamp
  uint32_t viewStamp;
};
std::vector<VertexColours> gVertexColours;

// Takes the world normals of the mesh's faces and vertex normals.
void TakeWorldNormals(const SceneObject* object, const Mesh* mesh) {
  gHaveFaceWorldNormals = false;
  gHaveVertexWorldNormals = false;
  gVertexWorldNormalsDue = false;
  if (!object) return;
  if (mesh->faceCount > 0) {
    if (gFaceWorldNormals.size() < mesh->faceCount) gFaceWorldNormals.resize(mesh->faceCount);
    RndShadeFaceWorldNormals(object, mesh, gFaceWorldNormals.data());
    gHaveFaceWorldNormals = true;
  }
  gVertexWorldNormalsDue = mesh->normals && mesh->vertexCount > 0;
}

// The world normals of the mesh's vertex normals, taken when a smooth vertex
// first asks for them (flat faces never do).
bool HaveVertexWorldNormals(const SceneObject* object, const Mesh* mesh) {
  if (gVertexWorldNormalsDue) {
    gVertexWorldNormalsDue = false;
    if (gVertexWorldNormals.size() < mesh->vertexCount) gVertexWorldNormals.resize(mesh->vertexCount);
    RndShadeVertexWorldNormals(object, mesh, gVertexWorldNormals.data());
    gHaveVertexWorldNormals = true;
  }
  return gHaveVertexWorldNormals;
}

}  // namespace

namespace {

// Forgets every kept sample position.
void NewMapStamp() {
  gMappedFrom = nullptr;
  if (++gMapStamp == 0) {
    for (MappedVertex& m : gMappedVertices) m.stamp = 0;
    gMapStamp = 1;
  }
}

// Forgets every kept colour.
void NewShadeStamp() {
  gShadeYields = RndYieldCalls();
  if (++gShadeStamp == 0) {
    for (VertexShade& v : gVertexShades) v.stamp = 0;
    for (uint32_t& g : gFaceGroupStamps) g = 0;
    for (VertexColours& v : gVertexColours) v = VertexColours{};
    gShadeStamp = 1;
  }
}

// The flat colour of a face of the mesh being drawn whose world normals
// were taken (RndShadeFlatFace's, packed), from its group of four faces
// shaded together; false when they cannot be shaded so.
bool KeptFaceColour(SceneObject* object, const Mesh* mesh, uint16_t faceIndex, uint32_t* colour) {
  if (faceIndex >= gFaceColours.size()) return false;
  const uint32_t g = faceIndex >> 2;
  if (gFaceGroupStamps[g] != gShadeStamp) {
    const Vec3* points[4];
    const Vec3* normals[4];
    for (uint32_t k = 0; k < 4; ++k) {
      const uint32_t f = std::min<uint32_t>(4 * g + k, mesh->faceCount - 1u);
      points[k] = &mesh->faces[f].centre;
      normals[k] = &gFaceWorldNormals[f];
    }
    FloatColor4 c;
    if (!RndShadePoints4(object, points, normals, -1, kShadeScanFlags, &c)) return false;
    for (uint32_t k = 0; k < 4 && 4 * g + k < mesh->faceCount; ++k)
      gFaceColours[4 * g + k] = EngColorToPacked(FloatColor{c.red[k], c.green[k], c.blue[k]});
    gFaceGroupStamps[g] = gShadeStamp;
  }
  *colour = gFaceColours[faceIndex];
  return true;
}

// The channels of a vertex of the mesh being drawn shaded at its position
// with its vertex normal's world normal, turned or not (RndShadePointTurned's),
// from its group of four vertices shaded together (v below the mesh's
// vertex count); false when they cannot be shaded so.
[[gnu::noinline]] bool ShadeVertexGroup(SceneObject* object, const Mesh* mesh, uint16_t v, int turned) {
  const uint32_t g = v >> 2;
  const Vec3* points[4];
  const Vec3* normals[4];
  for (uint32_t k = 0; k < 4; ++k) {
    const uint32_t u = std::min<uint32_t>(4 * g + k, mesh->vertexCount - 1u);
    points[k] = &mesh->positions[u];
    normals[k] = &gVertexWorldNormals[u];
  }
  FloatColor4 c;
  if (!RndShadePoints4(object, points, normals, turned, kShadeScanFlags, &c)) return false;
  for (uint32_t k = 0; k < 4 && 4 * g + k < mesh->vertexCount; ++k) {
    VertexColours& kept = gVertexColours[4 * g + k];
    ColourToChannels(FloatColor{c.red[k], c.green[k], c.blue[k]}, kept.colour[turned]);
    kept.colourStamp[turned] = gShadeStamp;
  }
  return true;
}

inline bool KeptVertexColour(SceneObject* object, const Mesh* mesh, uint16_t v, int turned, int32_t out[3]) {
  if (v >= gVertexColours.size()) return false;
  const VertexColours& kept = gVertexColours[v];
  if (kept.colourStamp[turned] != gShadeStamp && !ShadeVertexGroup(object, mesh, v, turned)) return false;
  std::memcpy(out, kept.colour[turned], sizeof kept.colour[turned]);
  return true;
}

// The view directions of v's group of four vertices (v below the mesh's
// vertex count), taken together.
[[gnu::noinline]] void TakeViewDirections(const SceneObject* object, const Mesh* mesh, uint16_t v) {
  const uint32_t g = v >> 2;
  const Vec3* points[4];
  for (uint32_t k = 0; k < 4; ++k) points[k] = &mesh->positions[std::min<uint32_t>(4 * g + k, mesh->vertexCount - 1u)];
  Vec3 views[4];
  RndShadeViewDirections4(object, points, views);
  for (uint32_t k = 0; k < 4 && 4 * g + k < mesh->vertexCount; ++k) {
    gVertexColours[4 * g + k].view = views[k];
    gVertexColours[4 * g + k].viewStamp = gShadeStamp;
  }
}

// The channels of a smooth vertex (its own position and vertex normal) on
// a face of the given world normal: turned toward the eye as that face
// turns it, from the kept view direction and colours (what shading the
// vertex with that face normal gives); false when they cannot be had so.
[[gnu::always_inline]] inline bool KeptSmoothColour(SceneObject* object, const Mesh* mesh, uint16_t v,
                                                    const Vec3* worldFace, int32_t out[3]) {
  if (v >= gVertexColours.size()) return false;
  VertexColours& kept = gVertexColours[v];
  if (kept.viewStamp != gShadeStamp) TakeViewDirections(object, mesh, v);
  return KeptVertexColour(object, mesh, v, RndShadeTurns(worldFace, &kept.view) ? 1 : 0, out);
}

}  // namespace

void RndSetChainFill(int32_t on) { gChainFill = on != 0; }
void RndSetSkipHidden(int32_t on) { gSkipHidden = on != 0; }
uint32_t RndHiddenSkipped() { return gHiddenSkipped; }

void RndBeginMeshShading(const SceneObject* object, const Mesh* mesh) {
  gShadeObject = object;
  gShadeMesh = mesh;
  RndShadeKeepFrame(object);
  if (gVertexShades.size() < mesh->vertexCount) gVertexShades.resize(mesh->vertexCount);
  if (gMappedVertices.size() < mesh->vertexCount) gMappedVertices.resize(mesh->vertexCount);
  if (gFaceColours.size() < mesh->faceCount) {
    gFaceColours.resize(mesh->faceCount);
    gFaceGroupStamps.resize((mesh->faceCount + 3u) / 4u);
  }
  if (gVertexColours.size() < mesh->vertexCount) {
    gVertexColours.resize(mesh->vertexCount);
  }
  NewShadeStamp();
  NewMapStamp();
  TakeWorldNormals(object, mesh);
}

void RndEndMeshShading() {
  gShadeObject = nullptr;
  gHaveFaceWorldNormals = false;
  gHaveVertexWorldNormals = false;
  gVertexWorldNormalsDue = false;
  RndShadeKeepFrame(nullptr);
  gShadeMesh = nullptr;
  NewMapStamp();
}

int32_t RndRasterizeFace(SceneObject* object, Mesh* mesh, MeshFace* face, uint16_t faceIndex,
                         int16_t shading, const Vec3* eye, const Point4* homogeneous,
                         const Vec3* projected) {
  ScanState* s = RndScanState();
  if (!s->table || s->tableRows <= 0 || face->edgeCount < 2) return 0;
  const bool shared = mesh == gShadeMesh && object == gShadeObject && object && mesh->vertexCount <= gVertexShades.size();
  // A yield may have changed the scene: colours and sample positions kept
  // before it are dropped.
  if (shared && gShadeYields != RndYieldCalls()) {
    NewShadeStamp();
    NewMapStamp();
    TakeWorldNormals(object, mesh);
  }
  // The face's world normal as the mesh's drawing took it.
  const Vec3* worldNormal = shared && gHaveFaceWorldNormals && faceIndex < mesh->faceCount &&
                                    face == &mesh->faces[faceIndex]
                                ? &gFaceWorldNormals[faceIndex]
                                : nullptr;
  VertexMapper mapper{s, projected};
  if (shared && mesh->vertexCount <= gMappedVertices.size() && (!gMappedFrom || gMappedFrom == projected)) {
    if (!gMappedFrom) {
      // Every vertex at once, in one loop (the faces' first look-ups of
      // their vertices then find them mapped).
      for (uint32_t v = 0; v < mesh->vertexCount; ++v) {
        MappedVertex& m = gMappedVertices[v];
        RndMapToSample(s, &projected[v], &m.row, &m.column, &m.depth);
        m.stamp = gMapStamp;
      }
    }
    gMappedFrom = projected;
    mapper.meshKept = gMappedVertices.data();
    mapper.vertexCount = mesh->vertexCount;
    mapper.stamp = gMapStamp;
  }
  // A triangle that would write no sample is passed over before its edges
  // are set up and its corners coloured.  A flat face only when its shading
  // cannot fail (else a failure ends it first, hidden or not); a smooth one
  // still makes the time-slice checks of its rows.
  Triangle triangle;
  if (gChainFill && gSkipHidden && face->edgeCount == 3 &&
      (shading == kRndShadeSmooth || RndShadeCannotFail(object, kShadeScanFlags))) {
    int32_t rows = 0;
    if (TriangleHidden(s, &mapper, mesh, face, &rows, &triangle)) {
      ++gHiddenSkipped;
      if (shading == kRndShadeSmooth) {
        // A check that stops ends the face there; the face answers 0 as
        // the chain fill of a drawn one does.
        RowChecks checks;
        checks.PassRows(rows);
        checks.End();
      }
      return 0;
    }
  }
  if (gChainFill && shading != kRndShadeSmooth && face->edgeCount <= 4) {
    int32_t status = 0;
    if (FillFlatQuad(object, mesh, face, faceIndex, eye, &mapper, worldNormal, &status)) return status;
  }

  RndResetEdgeRange(kRndEdgeRangeEmpty);
  const uint16_t* list = EngFaceEdges(face);
  int32_t filed = 0;
  // Each vertex ends two edge slots: its colour is shaded once per face and
  // kept by vertex and normal (the same inputs give the same colour).
  struct Shaded {
    uint16_t vertex;
    Vec3 normal;
    int32_t colour[3];
  };
  Shaded shaded[8];
  int shadedCount = 0;
  Vec3 worldFace;
  bool haveWorldFace = false;
  auto shadeVertex = [&](uint16_t v, const Vec3& pos, const Vec3& normal, int32_t out[3]) {
    if (shared && v < mesh->vertexCount) {
      VertexShade& vs = gVertexShades[v];
      if (vs.stamp != gShadeStamp) {
        vs.stamp = gShadeStamp;
        vs.slots = 0;
      }
      VertexShade::Slot* slot = nullptr;
      for (int i = 0; i < vs.slots; ++i)
        if (std::memcmp(&vs.slot[i].point, &pos, sizeof pos) == 0 &&
            std::memcmp(&vs.slot[i].normal, &normal, sizeof normal) == 0)
          slot = &vs.slot[i];
      if (!slot && vs.slots < 2) {
        slot = &vs.slot[vs.slots++];
        slot->point = pos;
        slot->normal = normal;
        slot->have = 0;
        // At the vertex's own position: its kept view direction (the same bits).
        if (v < gVertexColours.size() && std::memcmp(&pos, &mesh->positions[v], sizeof pos) == 0) {
          if (gVertexColours[v].viewStamp != gShadeStamp) TakeViewDirections(object, mesh, v);
          slot->view = gVertexColours[v].view;
        } else {
          RndShadeViewDirection(object, &pos, &slot->view);
        }
      }
      if (slot) {
        if (!haveWorldFace) {
          if (worldNormal) worldFace = *worldNormal;
          else RndShadeWorldNormal(object, &face->normal, &worldFace);
          haveWorldFace = true;
        }
        const int turned = RndShadeTurns(&worldFace, &slot->view) ? 1 : 0;
        if (!(slot->have & (1 << turned))) {
          FloatColor c = {0.0f, 0.0f, 0.0f};
          // The normal's world normal when the mesh's drawing took it.
          const Vec3* world = nullptr;
          const bool own = mesh->normals && HaveVertexWorldNormals(object, mesh) &&
                           std::memcmp(&normal, &mesh->normals[v], sizeof normal) == 0;
          if (own)
            world = &gVertexWorldNormals[v];
          else if (worldNormal && std::memcmp(&normal, &face->normal, sizeof normal) == 0)
            world = worldNormal;
          if (!own || std::memcmp(&pos, &mesh->positions[v], sizeof pos) != 0 ||
              !KeptVertexColour(object, mesh, v, turned, slot->colour[turned])) {
            RndShadePointTurned(object, &pos, &normal, kShadeScanFlags, turned != 0, &c, world);
            ColourToChannels(c, slot->colour[turned]);
          }
          slot->have = static_cast<uint8_t>(slot->have | (1 << turned));
        }
        std::memcpy(out, slot->colour[turned], sizeof slot->colour[turned]);
        return;
      }
    }
    for (int i = 0; i < shadedCount; ++i)
      if (shaded[i].vertex == v && std::memcmp(&shaded[i].normal, &normal, sizeof normal) == 0) {
        std::memcpy(out, shaded[i].colour, sizeof shaded[i].colour);
        return;
      }
    FloatColor c = {0.0f, 0.0f, 0.0f};
    RndShadePoint(object, &pos, &normal, eye, kShadeScanFlags, &face->normal, &c);
    ColourToChannels(c, out);
    if (shadedCount < 8) {
      shaded[shadedCount].vertex = v;
      shaded[shadedCount].normal = normal;
      std::memcpy(shaded[shadedCount].colour, out, sizeof shaded[shadedCount].colour);
      ++shadedCount;
    }
  };
  if (gChainFill && shading == kRndShadeSmooth && face->edgeCount <= 4) {
    // Edges on the stack, set up and shaded as below; the spans are filled
    // along the two chains when the edges form them.
    ScanEdge quad[4];
    int n = 0;
    VertexMapper& quadMapper = mapper;
    // Each vertex ends two of the slots: its colour is looked up once.
    struct Known {
      uint16_t vertex;
      Vec3 normal;
      int32_t colour[3];
    } known[8];
    int knownCount = 0;
    auto shadeOnce = [&](uint16_t v, const Vec3& pos, const Vec3& normal, int32_t out[3]) {
      for (int i = 0; i < knownCount; ++i)
        if (known[i].vertex == v && std::memcmp(&known[i].normal, &normal, sizeof normal) == 0) {
          std::memcpy(out, known[i].colour, sizeof known[i].colour);
          return;
        }
      shadeVertex(v, pos, normal, out);
      known[knownCount].vertex = v;
      known[knownCount].normal = normal;
      std::memcpy(known[knownCount].colour, out, sizeof known[knownCount].colour);
      ++knownCount;
    };
    // When every vertex has the same normal in each of its slots (a smooth
    // face of smooth vertices, or a flat face), a vertex is mapped and
    // coloured once per face and found by its index for its second slot.
    const bool smoothFace = (face->flags & kFaceSmooth) != 0;
    bool byVertex = !smoothFace;
    if (smoothFace && mesh->vertexFlags && mesh->normals) {
      byVertex = true;
      if (triangle.mapped) {
        // Every end of the three edges is one of the three corners.
        for (int i = 0; i < 3 && byVertex; ++i) byVertex = mesh->vertexFlags[triangle.vertex[i]] == kVertexSmooth;
      } else {
        for (uint16_t slot = 0; slot < face->edgeCount && byVertex; ++slot) {
          const MeshEdge& me = mesh->edges[list[slot]];
          byVertex = mesh->vertexFlags[me.v0] == kVertexSmooth && mesh->vertexFlags[me.v1] == kVertexSmooth;
        }
      }
    }
    if (byVertex) {
      struct Corner {
        uint32_t vertex;
        int32_t row, column, depth;
        int32_t colour[3];
      } corners[8];
      int cornerCount = 0;
      // Smooth vertices of the mesh being drawn go straight to their kept
      // view directions and colours.
      const bool direct = smoothFace && shared && worldNormal && HaveVertexWorldNormals(object, mesh);
      auto colour = [&](Corner& c) {
        const uint16_t v = (uint16_t)c.vertex;
        if (!(direct && v < mesh->vertexCount && KeptSmoothColour(object, mesh, v, worldNormal, c.colour)))
          shadeVertex(v, mesh->positions[v], smoothFace ? mesh->normals[v] : face->normal, c.colour);
      };
      auto corner = [&](uint16_t v) -> const Corner& {
        for (int i = 0; i < cornerCount; ++i)
          if (corners[i].vertex == v) return corners[i];
        Corner& c = corners[cornerCount++];
        c.vertex = v;
        quadMapper.Map(v, &c.row, &c.column, &c.depth);
        colour(c);
        return c;
      };
      // A triangle's corners were mapped by the hidden test; they are made
      // in the order its slots first reach them.
      if (triangle.mapped) {
        for (int i = 0; i < 3; ++i) {
          Corner& c = corners[cornerCount++];
          c.vertex = triangle.vertex[i];
          c.row = triangle.row[i];
          c.column = triangle.column[i];
          c.depth = triangle.depth[i];
          colour(c);
        }
        // Its three edges join the corners pairwise, each set up from its
        // upper corner (an edge whose corners share a row covers none and
        // drops out, whichever its upper one), so they are made from the
        // corners in row order: the edge from the top corner to the bottom
        // one is one chain, the edges through the middle corner the other.
        // Those in the tile's rows start where their chain ends (the first
        // two on the long edge's first row, the last where the middle one
        // ends), so FillChains would fill them along the same two chains.
        int t = 0, m = 1, b = 2;
        if (corners[m].row < corners[t].row) std::swap(t, m);
        if (corners[b].row < corners[m].row) std::swap(m, b);
        if (corners[m].row < corners[t].row) std::swap(t, m);
        auto edge = [&](const Corner& u, const Corner& w) -> ScanEdge* {
          ScanEdge* e = &quad[n];
          e->next = nullptr;
          if (!SetupEdge(u.row, u.column, w.row, w.column, u.depth, w.depth, s->tileSamples.top,
                         s->tileSamples.bottom, e, u.colour, w.colour))
            return nullptr;
          e->order = n;
          ++n;
          RndStepEdge(e, s->tileSamples.top, kRndShadeSmooth);
          return e;
        };
        // The long edge covers every row the other two do: without it the
        // face has no row in the tile (and goes the general way, as before).
        if (ScanEdge* const along = edge(corners[t], corners[b])) {
          ScanEdge* other[2];
          int others = 0;
          if (ScanEdge* e = edge(corners[t], corners[m])) other[others++] = e;
          if (ScanEdge* e = edge(corners[m], corners[b])) other[others++] = e;
          FillChainRows(s, &along, 1, other, others, kRndShadeSmooth, nullptr);
          return 0;
        }
      }
      for (uint16_t slot = 0; slot < face->edgeCount && !triangle.mapped; ++slot) {
        const MeshEdge& me = mesh->edges[list[slot]];
        const Corner* a = &corner(me.v0);
        const Corner* b = &corner(me.v1);
        if (b->row < a->row) std::swap(a, b);
        // Every field the chains read is set below.
        quad[n].next = nullptr;
        if (!SetupEdge(a->row, a->column, b->row, b->column, a->depth, b->depth, s->tileSamples.top,
                       s->tileSamples.bottom, &quad[n], a->colour, b->colour))
          continue;
        quad[n].order = slot;
        ++n;
      }
    } else {
      for (uint16_t slot = 0; slot < face->edgeCount; ++slot) {
        std::memset(&quad[n], 0, sizeof quad[n]);
        uint16_t upper, lower;
        if (!SetupSlotEdge(s, &quadMapper, mesh->edges[list[slot]], &quad[n], &upper, &lower)) continue;
        quad[n].order = slot;
        Vec3 pu, nu, pl, nl;
        RndVertexShadeInputs(mesh, face, slot, upper, lower, &pu, &nu, &pl, &nl);
        int32_t lowerColour[3];
        shadeOnce(upper, pu, nu, quad[n].colour);
        shadeOnce(lower, pl, nl, lowerColour);
        GouraudSteps(&quad[n], lowerColour);
        ++n;
      }
    }
    if (n >= 2 && FillChains(s, quad, n, kRndShadeSmooth, nullptr)) return 0;
  }
  for (uint16_t slot = 0; slot < face->edgeCount; ++slot) {
    ScanEdge* e = RndNewScanEdge();
    if (!e) {
      FreeTableEdges(s);
      RndClearEdgeRows();
      return 4;
    }
    uint16_t upper, lower;
    if (!SetupSlotEdge(s, &mapper, mesh->edges[list[slot]], e, &upper, &lower)) {
      RndFreeScanEdge(e);
      continue;
    }
    e->order = slot;
    if (shading == kRndShadeSmooth) {
      Vec3 pu, nu, pl, nl;
      RndVertexShadeInputs(mesh, face, slot, upper, lower, &pu, &nu, &pl, &nl);
      int32_t lowerColour[3];
      shadeVertex(upper, pu, nu, e->colour);
      shadeVertex(lower, pl, nl, lowerColour);
      GouraudSteps(e, lowerColour);
    }
    RndFileEdge(e->row < s->tileSamples.top ? s->tileSamples.top : e->row, e);
    ++filed;
  }
  if (shading != kRndShadeSmooth) FlatShading{object, face, eye, worldNormal, mesh, faceIndex}.Shade(s);
  if (filed) RndFillSpans(shading);
  RndClearEdgeRows();
  return 0;
}
