// Paths: flattening to pixel points (cubic curves into line segments),
// stroking subpaths with one-pixel lines, and the scan-line polygon fill
// that every filled polygon of the engine goes through.
//
// The fill keeps crossing rows only for the bitmap's rows (one below and
// one above included) and walks each edge only over them, entering at the
// column the run-slice walk reaches there, so a polygon whose mapped points
// lie millions of pixels away costs what its visible part costs.
#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <iterator>
#include <memory>
#include <vector>

#include "raster/rbbitmap.h"
#include "raster/rbcontext.h"
#include "raster/rbdraw.h"
#include "raster/rbdrawint.h"
#include "raster/rbengine.h"
#include "raster/rbfill.h"
#include "raster/rbmask.h"
#include "raster/rbrect.h"
#include "raster/rbrunslice.h"

// ---------------------------------------------------------------------------
// Point lists.

RasterPointList* RasterCreatePointList(int n) {
  if (n < 1) n = 1;
  auto* list = static_cast<RasterPointList*>(RasterAlloc(sizeof(RasterPointList)));
  if (!list) return nullptr;
  list->points = static_cast<RasterPoint*>(RasterAlloc(sizeof(RasterPoint) * static_cast<size_t>(n)));
  list->codes = static_cast<uint32_t*>(RasterAlloc(sizeof(uint32_t) * static_cast<size_t>(n)));
  if (!list->points || !list->codes) {
    RasterFreeBlock(list->points);
    RasterFreeBlock(list->codes);
    RasterFreeBlock(list);
    return nullptr;
  }
  list->count = 0;
  list->growth = 256;
  list->room = n;
  return list;
}

int RasterAppendPoint(RasterPointList* list, const RasterPoint* point, uint32_t code) {
  if (!list || !point) return 0;
  if (list->room == 0) {
    size_t n = static_cast<size_t>(list->count) + static_cast<size_t>(list->growth);
    if (n > static_cast<size_t>(INT32_MAX)) return 0;
    auto* p = static_cast<RasterPoint*>(RasterRealloc(list->points, sizeof(RasterPoint) * n));
    if (!p) return 0;
    list->points = p;
    auto* c = static_cast<uint32_t*>(RasterRealloc(list->codes, sizeof(uint32_t) * n));
    if (!c) return 0;
    list->codes = c;
    list->room = list->growth;
  }
  list->points[list->count] = *point;
  list->codes[list->count] = code;
  ++list->count;
  --list->room;
  return 1;
}

int RasterFreePointList(RasterPointList* list) {
  if (!list) return 0;
  RasterFreeBlock(list->points);
  RasterFreeBlock(list->codes);
  RasterFreeBlock(list);
  return 1;
}

// ---------------------------------------------------------------------------
// Flattening.

int RasterBezierSegmentCount(const RasterPoint* p) {
  int64_t minX = p[0].x, maxX = p[0].x, minY = p[0].y, maxY = p[0].y;
  for (int i = 1; i < 4; ++i) {
    minX = std::min<int64_t>(minX, p[i].x);
    maxX = std::max<int64_t>(maxX, p[i].x);
    minY = std::min<int64_t>(minY, p[i].y);
    maxY = std::max<int64_t>(maxY, p[i].y);
  }
  int64_t extent = std::max(maxX - minX, maxY - minY);
  if (extent > 649) return 32;
  if (extent >= 160) return 16;
  if (extent >= 30) return 8;
  return 4;
}

namespace {

struct DPoint {
  double x, y;
};

inline DPoint Mid(DPoint a, DPoint b) { return {(a.x + b.x) / 2, (a.y + b.y) / 2}; }

// Appends the curve's points at k / 2^depth for k = 1 .. 2^depth - 1 by
// halving the control polygon, in order.
bool Subdivide(const RasterContext* context, RasterPointList* list, DPoint p0, DPoint p1,
               DPoint p2, DPoint p3, int depth) {
  if (depth == 0) return true;
  DPoint a = Mid(p0, p1), b = Mid(p1, p2), c = Mid(p2, p3);
  DPoint d = Mid(a, b), e = Mid(b, c);
  DPoint m = Mid(d, e);
  if (!Subdivide(context, list, p0, a, d, m, depth - 1)) return false;
  RasterPoint logical{static_cast<int32_t>(std::trunc(m.x)), static_cast<int32_t>(std::trunc(m.y))};
  RasterPoint pixel;
  RasterLogicalToBitmap(&pixel, context, &logical);
  if (!RasterAppendPoint(list, &pixel, RASTER_NODE_LINE)) return false;
  return Subdivide(context, list, m, e, c, p3, depth - 1);
}

bool AppendBezier(const RasterContext* context, RasterPointList* list, const RasterPoint* logical) {
  RasterPoint pixels[4];
  for (int i = 0; i < 4; ++i) RasterLogicalToBitmap(&pixels[i], context, &logical[i]);
  int n = RasterBezierSegmentCount(pixels);
  int depth = n == 32 ? 5 : n == 16 ? 4 : n == 8 ? 3 : 2;
  DPoint d[4];
  for (int i = 0; i < 4; ++i) d[i] = {static_cast<double>(logical[i].x), static_cast<double>(logical[i].y)};
  return Subdivide(context, list, d[0], d[1], d[2], d[3], depth);
}

}  // namespace

RasterPointList* RasterFlattenPath(const RasterContext* context, const RasterPath* path) {
  if (!context || !path || path->count < 1 || !path->points || !path->codes) return nullptr;
  RasterPointList* list = RasterCreatePointList(256);
  if (!list) return nullptr;
  int n = path->count;
  const RasterPoint* pts = path->points;
  const uint32_t* codes = path->codes;
  bool ok = true;
  for (int i = 0; i < n && ok; ++i) {
    uint32_t kind = codes[i] & RASTER_NODE_KIND;
    RasterPoint pixel;
    if (kind == RASTER_NODE_LINE) {
      RasterLogicalToBitmap(&pixel, context, &pts[i]);
      ok = RasterAppendPoint(list, &pixel, codes[i]) != 0;
    } else if (kind == RASTER_NODE_MOVE) {
      // Of a run of move-tos only the last stays.
      if (i + 2 < n && (codes[i + 1] & RASTER_NODE_KIND) == RASTER_NODE_MOVE) continue;
      RasterLogicalToBitmap(&pixel, context, &pts[i]);
      ok = RasterAppendPoint(list, &pixel, codes[i]) != 0;
    } else if (kind == RASTER_NODE_CONTROL) {
      if (i < 1 || i + 2 >= n || (codes[i + 1] & RASTER_NODE_KIND) != RASTER_NODE_CONTROL ||
          (codes[i + 2] & RASTER_NODE_KIND) != RASTER_NODE_CURVE_END) {
        ok = false;
        break;
      }
      RasterPoint curve[4] = {pts[i - 1], pts[i], pts[i + 1], pts[i + 2]};
      ok = AppendBezier(context, list, curve);
      if (!ok) break;
      RasterLogicalToBitmap(&pixel, context, &pts[i + 2]);
      uint32_t code = (codes[i + 2] & ~RASTER_NODE_KIND) | RASTER_NODE_LINE;
      ok = RasterAppendPoint(list, &pixel, code) != 0;
      i += 2;
    } else {
      ok = false;  // a curve end that no control points lead to
    }
  }
  if (!ok) {
    RasterFreePointList(list);
    return nullptr;
  }
  return list;
}

namespace {

// The subpath lengths of a flattened list: the points before the first
// move-to directly followed by another are used; each move-to starts a
// subpath.  Returns the used point count (0 when none), lengths appended.
int SplitSubpaths(const RasterPointList* list, int** lengthsOut, int* countOut) {
  int used = list->count;
  for (int i = 0; i + 1 < list->count; ++i)
    if ((list->codes[i] & RASTER_NODE_KIND) == RASTER_NODE_MOVE &&
        (list->codes[i + 1] & RASTER_NODE_KIND) == RASTER_NODE_MOVE) {
      used = i;
      break;
    }
  *lengthsOut = nullptr;
  *countOut = 0;
  if (used == 0) return 0;
  auto* lengths = static_cast<int*>(RasterAlloc(sizeof(int) * static_cast<size_t>(used)));
  if (!lengths) return -1;
  int count = 0, start = 0;
  for (int i = 1; i <= used; ++i) {
    if (i == used || (list->codes[i] & RASTER_NODE_KIND) == RASTER_NODE_MOVE) {
      lengths[count++] = i - start;
      start = i;
    }
  }
  *lengthsOut = lengths;
  *countOut = count;
  return used;
}

}  // namespace

int RasterPathHasClose(const RasterPath* path) {
  if (!path || !path->codes) return 0;
  for (int i = 1; i < path->count; ++i)
    if (path->codes[i] & RASTER_NODE_CLOSE) return 1;
  return 0;
}

int RasterStrokePath(RasterContext* context, RasterBitmap* bitmap, const RasterPath* path) {
  if (!context || !bitmap || !bitmap->bits || !path) return 0;
  RasterPointList* list = RasterFlattenPath(context, path);
  if (!list) return 0;
  int* lengths;
  int subpaths;
  int used = SplitSubpaths(list, &lengths, &subpaths);
  if (used <= 0) {
    RasterFreePointList(list);
    return 0;
  }
  ColourRecord c;
  RasterColourForDrawing(&c, bitmap, &context->secondColour);
  bool smooth = context->antialias == 1;
  int start = 0;
  for (int s = 0; s < subpaths; ++s) {
    const RasterPoint* p = list->points + start;
    context->position = p[0];
    for (int i = 0; i + 1 < lengths[s]; ++i) {
      int r = smooth ? RasterSmoothLinePixels(context, bitmap, &p[i], &p[i + 1], 0, 1, &c)
                     : RasterLinePixels(context, bitmap, &p[i], &p[i + 1], 0, 1, &c);
      if (!r) break;
    }
    context->position = p[0];
    start += lengths[s];
  }
  RasterFreeBlock(lengths);
  RasterFreePointList(list);
  return 1;
}

int RasterFillPath(RasterContext* context, RasterBitmap* bitmap, const RasterPath* path) {
  if (!context || !bitmap || !bitmap->bits || !path || !context->fill) return 0;
  uint32_t type = context->fill->type;
  if (type < FILL_UNIFORM || type > FILL_CALLBACK) return 0;
  RasterPointList* list = RasterFlattenPath(context, path);
  if (!list) return 0;
  int* lengths;
  int subpaths;
  int used = SplitSubpaths(list, &lengths, &subpaths);
  int result = 0;
  if (used > 0) {
    // The path fill is never antialiased.
    int aa = context->antialias;
    context->antialias = 0;
    if (type == FILL_UNIFORM)
      result = RasterFillPolygonPixelsEx(context, bitmap, list->points, used, lengths, subpaths,
                                         context->fill->fillRule, false);
    else
      result = RasterFillPolygonStyledEx(context, bitmap, list->points, used, lengths, subpaths);
    context->antialias = aa;
  }
  RasterFreeBlock(lengths);
  RasterFreePointList(list);
  return result;
}

int RasterDrawPath(RasterContext* context, RasterBitmap* bitmap, const RasterPath* path) {
  if (!context || !bitmap || !path) return 0;
  // A context whose default style could not be made strokes.
  if (!context->fill || context->fill->type == FILL_OUTLINE)
    return RasterStrokePath(context, bitmap, path);
  if (path->count > 2 && RasterPathHasClose(path)) return RasterFillPath(context, bitmap, path);
  return 1;
}

// ---------------------------------------------------------------------------
// Stand-alone curves.

namespace {

DPoint BezierAt(const DPoint* p, double t) {
  double u = 1 - t;
  double a = u * u * u, b = 3 * u * u * t, c = 3 * u * t * t, d = t * t * t;
  return {a * p[0].x + b * p[1].x + c * p[2].x + d * p[3].x,
          a * p[0].y + b * p[1].y + c * p[2].y + d * p[3].y};
}

// Squared distance of p from the line through a and b (from a when they
// coincide).
double ChordDistance(const RasterPoint& a, const RasterPoint& b, const RasterPoint& p) {
  double dx = static_cast<double>(b.x) - a.x, dy = static_cast<double>(b.y) - a.y;
  double px = static_cast<double>(p.x) - a.x, py = static_cast<double>(p.y) - a.y;
  double len2 = dx * dx + dy * dy;
  if (len2 == 0) return px * px + py * py;
  double cross = dx * py - dy * px;
  return cross * cross / len2;
}

}  // namespace

int RasterBezierPixels(RasterContext* context, RasterBitmap* bitmap, const RasterPoint* points,
                       const ColourRecord* colour) {
  if (!bitmap || !bitmap->bits || !points || !colour) return 0;
  DPoint d[4];
  for (int i = 0; i < 4; ++i) d[i] = {static_cast<double>(points[i].x), static_cast<double>(points[i].y)};
  struct Entry {
    double t;
    RasterPoint p;
  };
  // Depth is bounded: past 40 halvings the piece is drawn as it stands.
  Entry stack[48];
  int top = 0;
  stack[top++] = {1.0, points[3]};
  Entry start{0.0, points[0]};
  bool first = true;
  while (top > 0) {
    const Entry& t = stack[top - 1];
    double mt = (start.t + t.t) / 2;
    DPoint m = BezierAt(d, mt);
    RasterPoint mp{static_cast<int32_t>(std::trunc(m.x)), static_cast<int32_t>(std::trunc(m.y))};
    if ((first || ChordDistance(start.p, t.p, mp) >= 8.0) && top < 40) {
      first = false;
      stack[top++] = {mt, mp};
      continue;
    }
    RasterLinePixels(context, bitmap, &start.p, &mp, 0, 1, colour);
    RasterLinePixels(context, bitmap, &mp, &t.p, 0, 1, colour);
    start = t;
    --top;
  }
  RasterPaintPixelConverted(bitmap, points[3].x, points[3].y, colour,
                            context ? context->opacity : 255, context ? context->displayRop : 1,
                            context ? context->mergeMode : 0);
  return 1;
}

int RasterBezierFromPosition(RasterContext* context, RasterBitmap* bitmap,
                             const RasterPoint* control1, const RasterPoint* control2,
                             const RasterPoint* end) {
  if (!context || !bitmap || !bitmap->bits || !control1 || !control2 || !end) return 0;
  RasterPoint p[4];
  p[0] = context->position;
  RasterLogicalToBitmap(&p[1], context, control1);
  RasterLogicalToBitmap(&p[2], context, control2);
  RasterLogicalToBitmap(&p[3], context, end);
  ColourRecord c;
  RasterColourForDrawing(&c, bitmap, &context->secondColour);
  RasterPoint saved = p[0];
  int r = RasterBezierPixels(context, bitmap, p, &c);
  // The current position stays at the curve's start.
  context->position = saved;
  return r;
}

int RasterBezier(RasterContext* context, RasterBitmap* bitmap, const RasterPoint* start,
                 const RasterPoint* control1, const RasterPoint* control2, const RasterPoint* end) {
  if (!context || !start) return 0;
  RasterSetPosition(context, start);
  return RasterBezierFromPosition(context, bitmap, control1, control2, end);
}

int32_t RasterTrapezoidSum(const RasterPoint* points, int n) {
  if (!points || n < 2) return 0;
  uint32_t sum = 0;  // wraps as 32-bit two's complement
  for (int i = 0; i + 1 < n; ++i)
    sum += (static_cast<uint32_t>(points[i].y) + static_cast<uint32_t>(points[i + 1].y)) *
           (static_cast<uint32_t>(points[i + 1].x) - static_cast<uint32_t>(points[i].x));
  return static_cast<int32_t>(sum);
}

// ---------------------------------------------------------------------------
// Scan-line polygon fill.

namespace {

struct Crossing {
  int32_t x;
  int32_t dir;
  int32_t right;  // merged fill: the last column the edge paints on the row
};

// Sorts a row's crossings by column.  Rows of many crossings over fewer than
// 65,536 columns take two counting passes of eight bits over the column less
// the row's least (scratch holds n crossings); the rest a comparison sort.
// The order of crossings in one column does not change what is painted:
// between two columns the winding sum is the same whatever their order, and
// the spans are half open, so equal columns only add empty spans.
void SortCrossings(Crossing* c, int n, std::vector<Crossing>* scratch) {
  if (n < 48) {
    for (int i = 1; i < n; ++i) {
      Crossing v = c[i];
      int j = i;
      for (; j > 0 && c[j - 1].x > v.x; --j) c[j] = c[j - 1];
      c[j] = v;
    }
    return;
  }
  int32_t lo = c[0].x, hi = c[0].x;
  for (int i = 1; i < n; ++i) {
    lo = std::min(lo, c[i].x);
    hi = std::max(hi, c[i].x);
  }
  if (static_cast<int64_t>(hi) - lo >= 65536) {
    std::sort(c, c + n, [](const Crossing& a, const Crossing& b) { return a.x < b.x; });
    return;
  }
  if (scratch->size() < static_cast<size_t>(n)) scratch->resize(static_cast<size_t>(n));
  Crossing* t = scratch->data();
  uint32_t low[257] = {}, high[257] = {};
  for (int i = 0; i < n; ++i) {
    uint32_t k = static_cast<uint32_t>(c[i].x - lo);
    ++low[(k & 0xFF) + 1];
    ++high[(k >> 8) + 1];
  }
  for (int b = 0; b < 256; ++b) {
    low[b + 1] += low[b];
    high[b + 1] += high[b];
  }
  for (int i = 0; i < n; ++i) t[low[static_cast<uint32_t>(c[i].x - lo) & 0xFF]++] = c[i];
  for (int i = 0; i < n; ++i) c[high[static_cast<uint32_t>(t[i].x - lo) >> 8]++] = t[i];
}

// A row holds at most this many crossings; one more makes the fill fail.
constexpr int kRowMost = 5120;
// Rows are filled in bands: the crossings of one band at a time, counted
// exactly first, so their storage stays small and is allocated once.
constexpr int64_t kBandRows = 64;

struct Edge {
  int64_t x0, y0, x1, y1;  // y0 <= y1
  int dir;
};

// The rows rowLo .. rowHi of the band in hand, and the painting state.
struct Fill {
  RasterContext* context;
  RasterBitmap* bitmap;
  ColourRecord colour;
  RasterPixelPainter painter;
  RasterSpanPainter spans;
  bool spansOk = false;
  int64_t rowLo, rowHi;
  int32_t* start = nullptr;  // per row of the band: first crossing
  int32_t* count = nullptr;  // per row: crossings recorded so far
  Crossing* data = nullptr;
  bool stepwise;  // walk every row from the edge's start (the reference walk)
  // The edge's pixels of a row ride on its crossing and are painted with
  // the row's inside spans as one run (only for an opaque replace, where
  // painting a pixel twice or once gives the same bytes).
  bool merged = false;

  void Record(int64_t y, int64_t x, int dir) {
    if (y < rowLo || y > rowHi) return;
    size_t r = static_cast<size_t>(y - rowLo);
    data[start[r] + count[r]++] = {static_cast<int32_t>(x), dir, static_cast<int32_t>(x)};
  }
  // A crossing at x whose edge paints x .. right of row y.  Unmerged, the
  // pixels are painted now.
  // A steep edge's pixel is painted by the pixel painter, a flat edge's run
  // by the span painter.
  void EdgeRun(int64_t y, int64_t x, int64_t right, int dir, bool run = false) {
    if (merged) {
      if (y < rowLo || y > rowHi) return;
      size_t r = static_cast<size_t>(y - rowLo);
      data[start[r] + count[r]++] = {static_cast<int32_t>(x), dir, static_cast<int32_t>(right)};
      return;
    }
    if (!run)
      Pixel(x, y);
    else
      Span(y, x, right - x + 1);
    Record(y, x, dir);
  }
  void Pixel(int64_t x, int64_t y) {
    RasterBitmap* b = bitmap;
    if (x < 0 || y < 0 || x >= b->width || y >= b->height) return;
    if (b->clipMask && b->clipMask->data &&
        !RasterRunMaskTest(b->clipMask, static_cast<int>(x), static_cast<int>(y)))
      return;
    if (painter.direct) {
      // The opaque replace stores the colour's bytes, here without the call.
      uint8_t* px = b->bits + static_cast<ptrdiff_t>(y) * b->stride + static_cast<ptrdiff_t>(x) * painter.channels;
      std::memcpy(px, painter.colour.c, static_cast<size_t>(painter.channels));
      return;
    }
    painter.Paint(static_cast<int>(x), static_cast<int>(y));
  }
  void Span(int64_t y, int64_t x, int64_t n) {
    if (!spansOk || n <= 0) return;
    RasterBitmap* b = bitmap;
    if (spans.solid && spans.channels == 3 && !(b->clipMask && b->clipMask->data)) {
      // The opaque RGB span of the span painter, cut to the bitmap here.
      if (y < 0 || y >= b->height || x >= b->width) return;
      if (x < 0) {
        n += x;
        x = 0;
      }
      n = std::min<int64_t>(n, b->width - x);
      if (n <= 0) return;
      uint8_t* px = b->bits + static_cast<ptrdiff_t>(y) * b->stride + static_cast<ptrdiff_t>(x) * 3;
      size_t bytes = static_cast<size_t>(n) * 3;
      for (; bytes >= sizeof spans.pattern; bytes -= sizeof spans.pattern, px += sizeof spans.pattern)
        std::memcpy(px, spans.pattern, sizeof spans.pattern);
      if (bytes <= 6) {
        for (size_t i = 0; i < bytes; ++i) px[i] = spans.pattern[i];
      } else {
        std::memcpy(px, spans.pattern, bytes);
      }
      return;
    }
    spans.Paint(y, x, n);
  }
};



// Run-slice runs of an edge: the last run leaves out the end point.
using EdgeRuns = RasterRunSlice;

// The run (0..last) of a steep edge's runs whose rows hold row `row`,
// found by bisection over the run starts (which grow with the column).
int64_t RunHoldingRow(const EdgeRuns& runs, int64_t last, int64_t row) {
  int64_t lo = 0, hi = last;
  while (lo < hi) {
    int64_t mid = lo + (hi - lo + 1) / 2;
    int64_t off, len;
    runs.Run(mid, &off, &len);
    if (off <= row)
      lo = mid;
    else
      hi = mid - 1;
  }
  return lo;
}

// The same runs stepped one by one from the edge's start, as the reference
// the jumping walk must equal.
struct EdgeStepper {
  const EdgeRuns& r;
  int64_t j = 0, off = 0, error;
  explicit EdgeStepper(const EdgeRuns& runs) : r(runs), error(runs.error0) {}
  int64_t Next(int64_t* start) {
    int64_t len;
    if (j == 0)
      len = r.initial;
    else if (j == r.minor)
      len = r.final;
    else {
      len = r.whole;
      error += r.adjUp;
      if (error > 0) {
        ++len;
        error -= r.adjDown;
      }
    }
    *start = off;
    off += len;
    ++j;
    return len;
  }
};

// Walks an edge from (x0, y0) to (x1, y1), y0 <= y1: paints its pixels but
// the end point and records a crossing per row y0 .. y1 - 1.
void WalkEdge(Fill& f, int64_t x0, int64_t y0, int64_t x1, int64_t y1, int dir) {
  int64_t dy = y1 - y0, dx = x1 - x0;
  int sx = dx < 0 ? -1 : 1;
  int64_t adx = std::llabs(dx);
  // Rows that can matter: the table's rows.
  int64_t jlo = std::max<int64_t>(0, f.rowLo - y0), jhi = std::min<int64_t>(dy - 1, f.rowHi - y0);
  if (dy == 0) {
    if (y0 >= f.rowLo && y0 <= f.rowHi) f.Span(y0, std::min(x0, x1), adx + 1);
    return;
  }
  if (f.stepwise) {
    jlo = 0;
    jhi = dy - 1;
  }
  if (adx == 0 || adx == dy) {
    for (int64_t j = jlo; j <= jhi; ++j) {
      int64_t x = x0 + (adx ? sx * j : 0);
      f.EdgeRun(y0 + j, x, x, dir);
    }
    return;
  }
  EdgeRuns runs;
  if (dy > adx) {
    // Steep: one pixel per row, the column stepping between runs of rows.
    runs.Setup(dy, adx, false);
    if (f.stepwise) {
      EdgeStepper st(runs);
      for (int64_t c = 0; c <= adx; ++c) {
        int64_t off, len = st.Next(&off);
        for (int64_t k = 0; k < len; ++k) f.EdgeRun(y0 + off + k, x0 + sx * c, x0 + sx * c, dir);
      }
      return;
    }
    if (jlo > jhi) return;
    // The column of row jlo: the run whose rows hold it.
    const int64_t lo = RunHoldingRow(runs, adx, jlo);
    for (int64_t c = lo; c <= adx; ++c) {
      int64_t off, len;
      runs.Run(c, &off, &len);
      if (off > jhi) break;
      int64_t a = std::max(off, jlo), b = std::min(off + len - 1, jhi);
      for (int64_t k = a; k <= b; ++k) f.EdgeRun(y0 + k, x0 + sx * c, x0 + sx * c, dir);
    }
    return;
  }
  // Flat: one run of pixels per row painted as a span, the crossing at the
  // run's leftmost pixel.
  runs.Setup(adx, dy, false);
  auto row = [&](int64_t j, int64_t off, int64_t len) {
    if (len <= 0) return;
    int64_t left = sx > 0 ? x0 + off : x0 - (off + len - 1);
    if (j < dy)
      f.EdgeRun(y0 + j, left, left + len - 1, dir, true);
    else
      f.Span(y0 + j, left, len);
  };
  if (f.stepwise) {
    EdgeStepper st(runs);
    for (int64_t j = 0; j <= dy; ++j) {
      int64_t off, len = st.Next(&off);
      row(j, off, len);
    }
    return;
  }
  // The end row is painted (all but the end pixel) though not recorded.
  int64_t last = std::min<int64_t>(dy, f.rowHi - y0);
  if (jlo > last) return;
  RasterRunSlice::Walker walk(&runs, jlo);
  for (int64_t j = jlo; j <= last; ++j) {
    int64_t off, len;
    walk.Next(&off, &len);
    row(j, off, len);
  }
}

// Paints a row of the merged fill: the union of the inside spans (between
// crossings, by the rule: 0 even-odd, 1 winding) and the edges' own pixels,
// as maximal runs.  The crossings come sorted by column and form pieces
// that start in column order, so a run grows while the next piece starts
// at or before the column after it.
template <int Rule>
void MergedRow(Fill& f, int64_t y, const Crossing* c, int n) {
  // Each piece: a pair of crossings (even-odd), or from a crossing the
  // winding sum leaves 0 at to the one it comes back at (winding: most often
  // a pair too); it reaches from its first column to the furthest of its
  // inside's last column and its edges' own pixels.
  auto piece = [&](int& i, int64_t* reach) {
    int sum = c[i].dir;
    *reach = c[i].right;
    ++i;
    if (i < n) {
      *reach = std::max<int64_t>({*reach, int64_t{c[i].x} - 1, c[i].right});
      sum += c[i].dir;
      ++i;
    }
    for (; Rule == 1 && sum != 0 && i < n; ++i) {
      *reach = std::max<int64_t>({*reach, int64_t{c[i].x} - 1, c[i].right});
      sum += c[i].dir;
    }
  };
  if (Rule == 0 && n % 2 == 0) {
    // Even-odd rows (of closed paths) pair up exactly: without the checks.
    int64_t runLeft = c[0].x, runRight = std::max<int64_t>({c[0].right, int64_t{c[1].x} - 1, c[1].right});
    for (int k = 2; k < n; k += 2) {
      const int64_t x = c[k].x;
      const int64_t reach = std::max<int64_t>({c[k].right, int64_t{c[k + 1].x} - 1, c[k + 1].right});
      if (x > runRight + 1) {
        f.Span(y, runLeft, runRight - runLeft + 1);
        runLeft = x;
      }
      runRight = std::max(runRight, reach);
    }
    f.Span(y, runLeft, runRight - runLeft + 1);
    return;
  }
  int i = 0;
  int64_t runLeft = c[0].x, runRight;
  piece(i, &runRight);
  while (i < n) {
    const int64_t x = c[i].x;
    int64_t reach;
    piece(i, &reach);
    if (x > runRight + 1) {
      f.Span(y, runLeft, runRight - runLeft + 1);
      runLeft = x;
    }
    runRight = std::max(runRight, reach);
  }
  f.Span(y, runLeft, runRight - runLeft + 1);
}

// The active-edge form of the merged fill: the edges sorted by the row
// they enter, an active list kept in column order, each row painted as
// runs.  An edge's columns on a row are the run-slice walk's, from its
// closed form: a steep edge's column is the run of the row's offset, a flat
// edge's run on a row reaches from the row's run start to the next one's.
// Either start moves from row to row by a quotient and a remainder, without
// division or branches.  The remainders take R (32 bits when every edge is
// at most 2^29 rows tall, else 64).
template <typename R>
struct ActiveEdge {
  int32_t cur;   // the first column of the edge's run on the row in hand, along its direction
  int32_t nxt;   // the same for the next row
  int32_t step;  // the whole columns the next row's start moves by (signed; 0 when steep)
  int32_t end;   // the edge's end row (not part of it)
  int32_t row;   // the row the state is for
  R error, rest, den;  // the start's remainder, its step and its divisor (2 dy)
  int8_t dir, sx;

  // The crossing of the row in hand: a leftward flat run ends (on its left)
  // before the next row's start.  Picked by a mask: the edges' directions
  // come mixed along a row.
  int32_t Left() const {
    // In 64 bits: a steep edge's start less one may pass the 32-bit range
    // (the mask never picks it then).
    const int64_t p = int64_t{nxt} - sx, lo = std::min<int64_t>(cur, p);
    return static_cast<int32_t>(cur ^ ((cur ^ lo) & (sx >> 1)));
  }

  // Enters at row offset j (0 <= j < dy).
  void Enter(const Edge& e, int64_t j) {
    const int64_t dy = e.y1 - e.y0, dx = e.x1 - e.x0, adx = std::llabs(dx);
    dir = static_cast<int8_t>(e.dir);
    end = static_cast<int32_t>(e.y1);  // a point's row
    sx = dx < 0 ? -1 : 1;
    // Steep: the column of each row offset; flat: each row's run start (a
    // flat edge's first row starts at 0).
    const bool flat = adx > dy;
    RasterFloorSteps starts =
        !flat ? RasterRunOfOffsets(dy, adx, j) : RasterRunStarts(adx, dy, std::max<int64_t>(j, 1));
    int64_t first = 0;
    if (!flat || j > 0) {
      first = starts.value;
      starts.Next();
    }
    cur = static_cast<int32_t>(e.x0 + sx * first);
    nxt = static_cast<int32_t>(e.x0 + sx * starts.value);
    step = static_cast<int32_t>(sx * starts.whole);
    rest = static_cast<R>(starts.rest);
    den = static_cast<R>(starts.den);
    error = static_cast<R>(starts.remainder);
  }
  // To the next row.
  void Step() {
    cur = nxt;
    // All ones when the remainder reaches the divisor, in arithmetic rather
    // than a branch: steep edges carry in no pattern a predictor learns.
    const R e = error + rest;
    const R carry = ~((e - den) >> (8 * sizeof(R) - 1));
    error = e - (den & carry);
    nxt += step + (sx & static_cast<int32_t>(carry));
  }
};

// Sorts crossings that come nearly in column order: an insertion sort, or
// the full sort when that moves too much.
void SortNearlySorted(Crossing* c, int n, std::vector<Crossing>* scratch) {
  size_t moves = 0;
  const size_t budget = 8 * static_cast<size_t>(n) + 64;
  for (int i = 1; i < n && moves <= budget; ++i) {
    if (c[i - 1].x <= c[i].x) continue;
    const Crossing k = c[i];
    int j = i;
    for (; j > 0 && c[j - 1].x > k.x; --j) c[j] = c[j - 1];
    moves += static_cast<size_t>(i - j);
    c[j] = k;
  }
  if (moves > budget) SortCrossings(c, n, scratch);
}

// The merged fill of the edges over the bitmap's rows (those in `order`,
// sorted by the row they enter at or after `first`), in bands of kRows
// rows: each edge of the list steps through the band's rows at once
// (its state stays in registers) and records its crossings row by row; each
// row's crossings, which come in the list's order and so nearly by column,
// are then sorted and painted.
template <typename R, int Rule>
void ActiveEdgeRows(Fill& f, const std::vector<Edge>& edges, const std::vector<int32_t>& order, int64_t first,
                    int64_t last) {
  using Active = ActiveEdge<R>;
  constexpr int kRows = 16;
  auto entry = [&](int32_t i) { return std::max(edges[static_cast<size_t>(i)].y0, first); };
  const size_t most = order.size();
  // The list before a band is written from the previous band's into the
  // other buffer: the edges still active, those entering in the band merged
  // in by column, the ended ones left out.
  std::unique_ptr<Active[]> buffers[2] = {std::make_unique<Active[]>(most), std::make_unique<Active[]>(most)};
  std::unique_ptr<Crossing[]> rows = std::make_unique<Crossing[]>(kRows * most);
  Active* active = buffers[0].get();
  size_t count = 0;
  std::vector<Active> fresh;
  std::vector<Crossing> scratch;
  size_t next = 0;
  auto byLeft = [](const Active& a, const Active& c) { return a.Left() < c.Left(); };
  for (int64_t y0 = first; y0 <= last; y0 += kRows) {
    const int64_t y1 = std::min<int64_t>(y0 + kRows - 1, last);
    fresh.clear();
    for (; next < order.size() && entry(order[next]) <= y1; ++next) {
      const Edge& e = edges[static_cast<size_t>(order[next])];
      Active a;
      a.Enter(e, entry(order[next]) - e.y0);
      a.row = static_cast<int32_t>(entry(order[next]));
      fresh.push_back(a);
    }
    std::sort(fresh.begin(), fresh.end(), byLeft);
    // The list kept in column order at the band's first row (from one band
    // to the next the order changes only where edges cross).
    {
      size_t moves = 0;
      const size_t budget = 8 * count + 64;
      // The greatest column so far: the one moved up past an edge put in
      // place stays the greatest.
      int32_t greatest = count ? active[0].Left() : 0;
      for (size_t i = 1; i < count && moves <= budget; ++i) {
        const int32_t x = active[i].Left();
        if (greatest <= x) {
          greatest = x;
          continue;
        }
        const Active k = active[i];
        size_t j = i;
        for (; j > 0 && active[j - 1].Left() > x; --j) active[j] = active[j - 1];
        moves += i - j;
        active[j] = k;
      }
      if (moves > budget) std::sort(active, active + count, byLeft);
    }
    Active* out = active == buffers[0].get() ? buffers[1].get() : buffers[0].get();
    size_t kept = 0, taken = 0;
    for (size_t r = 0; r < count; ++r) {
      const int32_t x = active[r].Left();
      for (; taken < fresh.size() && fresh[taken].Left() < x; ++taken) out[kept++] = fresh[taken];
      out[kept++] = active[r];
    }
    for (; taken < fresh.size(); ++taken) out[kept++] = fresh[taken];
    active = out;
    // Each edge through the band's rows.  Its crossing and last column come
    // from its starts by its kind, chosen once a band: a steep edge's pixel
    // is its start, a flat run reaches to the column before the next row's
    // start, rightward or leftward.
    Crossing* at[kRows];
    for (int j = 0; j < kRows; ++j) at[j] = rows.get() + static_cast<size_t>(j) * most;
    count = 0;
    auto through = [&](Active& a, int64_t from, int64_t stop, auto columns) {
      for (int64_t y = from;; ++y) {
        const auto [left, right] = columns(a);
        *at[y - y0]++ = {left, a.dir, right};
        if (y == stop) break;
        a.Step();
      }
    };
    for (size_t r = 0; r < kept; ++r) {
      Active a = active[r];
      const int64_t stop = std::min<int64_t>(y1, a.end - 1);
      if (a.step == 0)  // steep: less than a column a row
        through(a, a.row, stop, [](const Active& e) { return std::pair<int32_t, int32_t>(e.cur, e.cur); });
      else if (a.sx > 0)
        through(a, a.row, stop, [](const Active& e) { return std::pair<int32_t, int32_t>(e.cur, std::max(e.cur, e.nxt - 1)); });
      else
        through(a, a.row, stop, [](const Active& e) { return std::pair<int32_t, int32_t>(std::min(e.cur, e.nxt + 1), e.cur); });
      if (stop + 1 < a.end) {  // on to the next band
        a.Step();
        a.row = static_cast<int32_t>(stop + 1);
        active[count++] = a;
      }
    }
    for (int64_t y = y0; y <= y1; ++y) {
      const size_t j = static_cast<size_t>(y - y0);
      Crossing* c = rows.get() + j * most;
      const int n = static_cast<int>(at[j] - c);
      if (n == 0) continue;
      SortNearlySorted(c, n, &scratch);
      MergedRow<Rule>(f, y, c, n);
    }
  }
}

// The merged fill of the edges over the bitmap's rows; false (nothing
// painted) when a row of rowLo .. rowHi holds more than kRowMost crossings,
// which the banded fill reports.
bool ActiveEdgeFill(Fill& f, const std::vector<Edge>& edges, int64_t rowLo, int64_t rowHi, int fillRule) {
  RasterBitmap* b = f.bitmap;
  {
    std::vector<int32_t> diff(static_cast<size_t>(rowHi - rowLo + 2), 0);
    for (const Edge& e : edges) {
      int64_t a = std::max(e.y0, rowLo), z = std::min(e.y1 - 1, rowHi);
      if (a > z) continue;
      ++diff[static_cast<size_t>(a - rowLo)];
      --diff[static_cast<size_t>(z - rowLo + 1)];
    }
    int32_t running = 0;
    for (size_t r = 0; r + 1 < diff.size(); ++r) {
      running += diff[r];
      if (running > kRowMost) return false;
    }
  }
  const int64_t first = std::max<int64_t>(rowLo, 0), last = std::min<int64_t>(rowHi, b->height - 1);
  // What the edges paint without a crossing: horizontal edges whole and
  // the end row of flat edges.
  std::vector<int32_t> order;
  order.reserve(edges.size());
  int64_t tallest = 0;
  for (size_t i = 0; i < edges.size(); ++i) {
    const Edge& e = edges[i];
    int64_t dy = e.y1 - e.y0, adx = std::llabs(e.x1 - e.x0);
    if (dy == 0) {
      if (e.y0 >= first && e.y0 <= last) f.Span(e.y0, std::min(e.x0, e.x1), adx + 1);
      continue;
    }
    if (adx > dy && e.y1 >= first && e.y1 <= last) {
      EdgeRuns runs;
      runs.Setup(adx, dy, false);
      int64_t off, len;
      runs.Run(dy, &off, &len);
      if (len > 0) f.Span(e.y1, e.x1 > e.x0 ? e.x0 + off : e.x0 - (off + len - 1), len);
    }
    if (std::max(e.y0, first) <= std::min(e.y1 - 1, last)) {
      order.push_back(static_cast<int32_t>(i));
      tallest = std::max(tallest, dy);
    }
  }
  if (first > last || order.empty()) return true;
  auto entry = [&](int32_t i) { return std::max(edges[static_cast<size_t>(i)].y0, first); };
  std::sort(order.begin(), order.end(), [&](int32_t a, int32_t c) { return entry(a) < entry(c); });
  const bool narrow = tallest <= (int64_t{1} << 29);
  if (fillRule == 1)
    (narrow ? ActiveEdgeRows<int32_t, 1> : ActiveEdgeRows<int64_t, 1>)(f, edges, order, first, last);
  else
    (narrow ? ActiveEdgeRows<int32_t, 0> : ActiveEdgeRows<int64_t, 0>)(f, edges, order, first, last);
  return true;
}

// The edges of a closed loop, each from its lower end; a zero-length edge
// paints its pixel now and records nothing.
void CollectLoop(Fill& f, const RasterPoint* p, int n, std::vector<Edge>* edges) {
  for (int i = 0; i < n; ++i) {
    const RasterPoint& a = p[i];
    const RasterPoint& b = p[(i + 1) % n];
    if (a.x == b.x && a.y == b.y) {
      f.Pixel(a.x, a.y);
      continue;
    }
    int dir = b.y > a.y ? 1 : (b.y < a.y ? -1 : 0);
    if (b.y > a.y)
      edges->push_back({a.x, a.y, b.x, b.y, dir});
    else
      edges->push_back({b.x, b.y, a.x, a.y, dir});
  }
}

}  // namespace

int RasterFillPolygonPixelsEx(RasterContext* context, RasterBitmap* bitmap,
                              const RasterPoint* points, int total, const int* lengths,
                              int subpaths, int fillRule, bool stepwise) {
  if (!context || !bitmap || !bitmap->bits || !points || total < 1 || !context->fill) return 0;
  Fill f;
  f.context = context;
  f.bitmap = bitmap;
  f.stepwise = stepwise;
  RasterColourForDrawing(&f.colour, bitmap, &context->fill->stops[0]);
  f.painter.Prepare(bitmap, &f.colour, context->opacity, context->displayRop, context->mergeMode);
  f.spansOk = f.spans.Prepare(context, bitmap, &f.colour) != 0;
  f.merged = !stepwise && f.painter.direct && f.spansOk && f.spans.solid &&
             f.spans.channels == f.painter.channels && f.painter.channels > 0 &&
             std::memcmp(f.spans.pattern, f.painter.colour.c, static_cast<size_t>(f.painter.channels)) == 0 &&
             !(bitmap->clipMask && bitmap->clipMask->data);
  int64_t minY = points[0].y, maxY = points[0].y;
  for (int i = 1; i < total; ++i) {
    minY = std::min<int64_t>(minY, points[i].y);
    maxY = std::max<int64_t>(maxY, points[i].y);
  }
  // Rows of the polygon's range, but only those of the bitmap (one below
  // and one above included).
  int64_t rowLo = std::max<int64_t>(minY - 1, -1);
  int64_t rowHi = std::min<int64_t>(maxY + 1, bitmap->height);
  int one = total;
  if (!lengths) {
    lengths = &one;
    subpaths = 1;
  }
  std::vector<Edge> edges;
  const RasterPoint* p = points;
  int remaining = total;
  for (int s = 0; s < subpaths; ++s) {
    int n = std::min(lengths[s], remaining);
    if (n <= 0) continue;
    if (n == 1) {
      RasterPaintPixelConverted(bitmap, p[0].x, p[0].y, &f.colour, context->opacity,
                                context->displayRop, context->mergeMode);
    } else if (n == 2) {
      int r = context->antialias == 1
                  ? RasterSmoothLinePixels(context, bitmap, &p[0], &p[1], 0, 0, &f.colour)
                  : RasterLinePixels(context, bitmap, &p[0], &p[1], 0, 0, &f.colour);
      if (!r) return 0;
    } else {
      CollectLoop(f, p, n, &edges);
    }
    p += n;
    remaining -= n;
  }
  if (edges.empty() || rowHi < rowLo) return 1;
  if (f.merged && ActiveEdgeFill(f, edges, rowLo, rowHi, fillRule)) return 1;
  // The reference walk steps every row of an edge, so it takes all rows as
  // one band.
  int64_t band = stepwise ? rowHi - rowLo + 1 : kBandRows;
  std::vector<int32_t> diff(static_cast<size_t>(band) + 1), start(static_cast<size_t>(band)),
      count(static_cast<size_t>(band));
  std::unique_ptr<Crossing[]> data;
  size_t capacity = 0;
  std::vector<Crossing> scratch;
  for (int64_t lo = rowLo; lo <= rowHi; lo += band) {
    int64_t hi = std::min(lo + band - 1, rowHi);
    size_t rows = static_cast<size_t>(hi - lo + 1);
    // Each edge records one crossing in each of its rows y0 .. y1 - 1.
    std::fill(diff.begin(), diff.end(), 0);
    for (const Edge& e : edges) {
      int64_t a = std::max(e.y0, lo), b = std::min(e.y1 - 1, hi);
      if (a > b) continue;
      ++diff[static_cast<size_t>(a - lo)];
      --diff[static_cast<size_t>(b - lo + 1)];
    }
    int64_t totalCrossings = 0;
    int32_t running = 0;
    for (size_t r = 0; r < rows; ++r) {
      running += diff[r];
      if (running > kRowMost) return 0;
      start[r] = static_cast<int32_t>(totalCrossings);
      count[r] = 0;
      totalCrossings += running;
    }
    // The crossings of earlier bands are not kept: a larger band gets a
    // fresh array (uninitialised; every slot is written before it is read).
    if (capacity < static_cast<size_t>(totalCrossings)) {
      capacity = std::max(static_cast<size_t>(totalCrossings), 2 * capacity);
      data.reset(new Crossing[capacity]);
    }
    f.rowLo = lo;
    f.rowHi = hi;
    f.start = start.data();
    f.count = count.data();
    f.data = data.get();
    for (const Edge& e : edges)
      if (e.y1 >= lo && e.y0 <= hi) WalkEdge(f, e.x0, e.y0, e.x1, e.y1, e.dir);
    for (size_t r = 0; r < rows; ++r) {
      int64_t y = lo + static_cast<int64_t>(r);
      int n = count[r];
      if (f.merged) {
        if (n < 1 || y < 0 || y >= bitmap->height) continue;
        Crossing* c = data.get() + start[r];
        SortCrossings(c, n, &scratch);
        if (fillRule == 1)
          MergedRow<1>(f, y, c, n);
        else
          MergedRow<0>(f, y, c, n);
        continue;
      }
      if (n < 2 || y < 0 || y >= bitmap->height) continue;
      Crossing* c = data.get() + start[r];
      SortCrossings(c, n, &scratch);
      if (fillRule == 1) {
        int sum = 0;
        int64_t from = 0;
        for (int i = 0; i < n; ++i) {
          int before = sum;
          sum += c[i].dir;
          if (before == 0 && sum != 0)
            from = c[i].x;
          else if (before != 0 && sum == 0)
            f.Span(y, from, c[i].x - from);
        }
      } else {
        for (int i = 0; i + 1 < n; i += 2)
          f.Span(y, c[i].x, static_cast<int64_t>(c[i + 1].x) - c[i].x);
      }
    }
  }
  return 1;
}

int RasterFillPolygonPixels(RasterContext* context, RasterBitmap* bitmap, const RasterPoint* points,
                            int total, const int* lengths, int fillRule) {
  // Subpath lengths given without a count run until the points are used.
  int subpaths = 0;
  if (lengths) {
    int sum = 0;
    while (sum < total) {
      if (lengths[subpaths] <= 0) return 0;
      sum += lengths[subpaths++];
    }
  }
  return RasterFillPolygonPixelsEx(context, bitmap, points, total, lengths, subpaths, fillRule,
                                   false);
}
