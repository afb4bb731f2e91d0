// Affine transforms of bitmaps.  Matrices without rotation or shear go
// through the blit engine's copy and flips when they keep the pixel size
// (or smooth scaling is asked for), and otherwise through a per-axis
// nearest-pixel resampler exact to the matrix; the others through a
// row-by-row resampler that maps each destination pixel back into the
// source in 1/16384 fixed point (64-bit, so that translations of any size
// stay exact) and copies the nearest source pixel or blends four.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "raster/rbbitmap.h"
#include "raster/rbblit.h"
#include "raster/rbcontext.h"
#include "raster/rbdraw.h"
#include "raster/rbinvmap.h"
#include "raster/rbpalette.h"
#include "raster/rbplane.h"
#include "raster/rbrect.h"
#include "raster/rbxform.h"

namespace {

// A coordinate converted toward zero, held to the 32-bit range (a point the
// matrix sends far away stays far away instead of wrapping).
int32_t Sat32(double v) {
  if (!(v == v)) return 0;
  if (v >= 2147483647.0) return INT32_MAX;
  if (v <= -2147483648.0) return INT32_MIN;
  return static_cast<int32_t>(v);
}

}  // namespace

// ---------------------------------------------------------------------------
// Matrices.

void RasterSetXform(XfMatrix* m, double m0, double m1, double m2, double m3, double m4,
                    double m5) {
  *m = XfMatrix{{m0, m1, m2, m3, m4, m5}};
}

void RasterXformIdentity(XfMatrix* m) { RasterSetXform(m, 1, 0, 0, 0, 1, 0); }

void RasterXformTranslate(XfMatrix* m, double tx, double ty) { RasterSetXform(m, 1, 0, tx, 0, 1, ty); }

void RasterXformScale(XfMatrix* m, double sx, double sy) { RasterSetXform(m, sx, 0, 0, 0, sy, 0); }

void RasterXformRotate(XfMatrix* m, double radians) {
  const double c = std::cos(radians), s = std::sin(radians);
  RasterSetXform(m, c, -s, 0, s, c, 0);
}

int RasterXformRotateRight(XfMatrix* m, int degrees) {
  switch (degrees) {
    case 0:
    case 360: RasterXformIdentity(m); return 1;
    case 90: RasterSetXform(m, 0, -1, 0, 1, 0, 0); return 1;
    case 180: RasterSetXform(m, -1, 0, 0, 0, -1, 0); return 1;
    case 270: RasterSetXform(m, 0, 1, 0, -1, 0, 0); return 1;
    default: RasterXformIdentity(m); return 0;
  }
}

void RasterXformShear(XfMatrix* m, double a, double b) { RasterSetXform(m, 1, b, 0, a, a * b + 1, 0); }

void RasterXformConcat(XfMatrix* result, const XfMatrix* f, const XfMatrix* s) {
  const XfMatrix r = {{s->m[0] * f->m[0] + s->m[1] * f->m[3],          s->m[0] * f->m[1] + s->m[1] * f->m[4],
                      s->m[0] * f->m[2] + s->m[1] * f->m[5] + s->m[2], s->m[3] * f->m[0] + s->m[4] * f->m[3],
                      s->m[3] * f->m[1] + s->m[4] * f->m[4],          s->m[3] * f->m[2] + s->m[4] * f->m[5] + s->m[5]}};
  *result = r;
}

void RasterXformPoint(const XfMatrix* m, RasterPoint* out, const RasterPoint* in) {
  const double x = in->x, y = in->y;
  const RasterPoint p = {Sat32(m->m[0] * x + m->m[1] * y + m->m[2]),
                         Sat32(m->m[3] * x + m->m[4] * y + m->m[5])};
  *out = p;
}

void RasterXformPoints(const XfMatrix* m, RasterPoint* out, const RasterPoint* in, int n) {
  for (int i = 0; i < n; ++i) RasterXformPoint(m, out + i, in + i);
}

void RasterXformCorners(const XfMatrix* m, RasterPoint out[4], int width, int height) {
  const RasterPoint corners[4] = {{0, 0}, {0, height - 1}, {width - 1, height - 1}, {width - 1, 0}};
  RasterXformPoints(m, out, corners, 4);
}

void RasterRotationXform(XfMatrix* matrix, int* outWidth, int* outHeight, int width, int height,
                         int angle, int keepSize) {
  int a = angle % 360;
  XfMatrix t, r;
  RasterXformTranslate(&t, -(width / 2), -(height / 2));
  if (a % 90 == 0)
    RasterXformRotateRight(&r, a < 0 ? a + 360 : a);  // -90 turns like 270
  else
    RasterXformRotate(&r, a * 3.14159265 * 0.005555555555555556);
  RasterXformConcat(matrix, &t, &r);
  XfMatrix back;
  if (keepSize) {
    *outWidth = width;
    *outHeight = height;
    RasterXformTranslate(&back, width / 2, height / 2);
  } else {
    RasterPoint corners[4];
    RasterRect bounds;
    RasterXformCorners(matrix, corners, width, height);
    RasterPointsBounds(&bounds, corners, 4);
    *outWidth = bounds.right - bounds.left + 1;
    *outHeight = bounds.top - bounds.bottom + 1;
    RasterXformTranslate(&back, -bounds.left, -bounds.bottom);
  }
  RasterXformConcat(matrix, matrix, &back);
}

void RasterRotatedSize(int* width, int* height, int sourceWidth, int sourceHeight, int angle,
                       int keepSize) {
  XfMatrix m;
  int w, h;
  RasterRotationXform(&m, &w, &h, sourceWidth, sourceHeight, angle, keepSize);
  if (width) *width = w;
  if (height) *height = h;
}

// ---------------------------------------------------------------------------
// Resampling.

namespace {

enum Layout { kBytes1, kBytes3, kBytes4, kIndex8, kNibble, kBit, kUnsupported };

Layout LayoutOf(const RasterBitmap* b) {
  switch (b->type) {
    case RASTER_RGB: return kBytes3;
    case RASTER_CMYK: return kBytes4;
    case RASTER_GREY: return kBytes1;
    case RASTER_MONO: return kBit;
    case RASTER_PALETTED:
      return b->bitsPerPixel == 8 ? kIndex8 : b->bitsPerPixel == 4 ? kNibble
             : b->bitsPerPixel == 1 ? kBit : kUnsupported;
    default: return kUnsupported;
  }
}

inline uint8_t* Row(const RasterBitmap* b, int y) {
  return b->bits + static_cast<ptrdiff_t>(y) * b->stride;
}

struct Mapping {
  int64_t n, ax, bx, k, ay, by, t;
};

// The row extents of the quadrilateral of the mapped source corners.
struct RowTable {
  RasterRect limits;
  int low, high;  // rows touched
  std::vector<int32_t> left, right;
  void Widen(int row, int64_t x) {
    if (x < limits.left) x = limits.left;
    if (x > limits.right) x = limits.right;
    const size_t i = static_cast<size_t>(row - limits.bottom);
    if (x < left[i]) left[i] = static_cast<int32_t>(x);
    if (x > right[i]) right[i] = static_cast<int32_t>(x);
  }
  int ClampRow(int64_t y) const {
    return static_cast<int>(y < limits.bottom ? limits.bottom : (y > limits.top ? limits.top : y));
  }
  // An edge given exactly: each row it crosses is widened to the columns
  // on both sides of the crossing, so no pixel whose position lies inside
  // is left out of its row.
  void EdgeExact(double x0, double y0, double x1, double y1) {
    const double ylo = std::min(y0, y1), yhi = std::max(y0, y1);
    if (!(ylo <= yhi) || yhi < limits.bottom || ylo > limits.top) return;
    const int r0 = ClampRow(static_cast<int64_t>(std::ceil(std::max(ylo, double(limits.bottom)))));
    const int r1 = ClampRow(static_cast<int64_t>(std::floor(std::min(yhi, double(limits.top)))));
    if (r0 > r1) return;
    low = std::min(low, r0);
    high = std::max(high, r1);
    for (int row = r0; row <= r1; ++row) {
      const double x = y1 == y0 ? x0 : x0 + (x1 - x0) * (row - y0) / (y1 - y0);
      const double xa = y1 == y0 ? std::min(x0, x1) : x, xb = y1 == y0 ? std::max(x0, x1) : x;
      Widen(row, static_cast<int64_t>(std::floor(std::max(xa, double(limits.left) - 1))));
      Widen(row, static_cast<int64_t>(std::ceil(std::min(xb, double(limits.right) + 1))));
    }
  }
};

struct SpanJob {
  const RasterBitmap* source;
  RasterBitmap* destination;
  Layout layout;
  bool smooth;
  InverseColourMap* map;        // smooth 8-bit paletted blends
  const uint8_t* mapEntries;
  const uint8_t* sourceEntries;
};

inline int NibbleAt(const uint8_t* row, int x) { return x & 1 ? row[x >> 1] & 0x0F : row[x >> 1] >> 4; }
inline void SetNibble(uint8_t* row, int x, int v) {
  uint8_t& b = row[x >> 1];
  b = x & 1 ? static_cast<uint8_t>((b & 0xF0) | v) : static_cast<uint8_t>((b & 0x0F) | (v << 4));
}
inline int BitAt(const uint8_t* row, int x) { return (row[x >> 3] >> (7 - (x & 7))) & 1; }
inline void SetBitAt(uint8_t* row, int x, int v) {
  const uint8_t m = static_cast<uint8_t>(0x80 >> (x & 7));
  row[x >> 3] = v ? static_cast<uint8_t>(row[x >> 3] | m) : static_cast<uint8_t>(row[x >> 3] & ~m);
}

void CopyNearest(const SpanJob& job, uint8_t* dst, int x, int v, int w) {
  const uint8_t* src = Row(job.source, w);
  switch (job.layout) {
    case kBytes1:
    case kIndex8: dst[x] = src[v]; break;
    case kBytes3: std::memcpy(dst + 3 * static_cast<size_t>(x), src + 3 * static_cast<size_t>(v), 3); break;
    case kBytes4: std::memcpy(dst + 4 * static_cast<size_t>(x), src + 4 * static_cast<size_t>(v), 4); break;
    case kNibble: SetNibble(dst, x, NibbleAt(src, v)); break;
    case kBit: SetBitAt(dst, x, BitAt(src, v)); break;
    default: break;
  }
}

inline int Blend(int64_t T, int64_t fx, int64_t fy, int c00, int c10, int c01, int c11) {
  const int64_t left = ((T - fy) * c00 + fy * c01) / T;
  const int64_t right = ((T - fy) * c10 + fy * c11) / T;
  return static_cast<int>(((T - fx) * left + fx * right) / T);
}

void BlendFour(const SpanJob& job, uint8_t* dst, int x, int v, int w, int64_t T, int64_t fx,
               int64_t fy) {
  const uint8_t* r0 = Row(job.source, w);
  const uint8_t* r1 = Row(job.source, w + 1);
  if (job.layout == kIndex8) {
    const uint8_t* e00 = job.sourceEntries + 3 * r0[v];
    const uint8_t* e10 = job.sourceEntries + 3 * r0[v + 1];
    const uint8_t* e01 = job.sourceEntries + 3 * r1[v];
    const uint8_t* e11 = job.sourceEntries + 3 * r1[v + 1];
    int bgr[3];
    for (int c = 0; c < 3; ++c) bgr[c] = Blend(T, fx, fy, e00[c], e10[c], e01[c], e11[c]);
    dst[x] = static_cast<uint8_t>(RasterInverseMapLookup(job.map, bgr[2], bgr[1], bgr[0], job.mapEntries));
    return;
  }
  const int n = job.layout == kBytes3 ? 3 : job.layout == kBytes4 ? 4 : 1;
  const uint8_t* a = r0 + static_cast<size_t>(v) * n;
  const uint8_t* b = r1 + static_cast<size_t>(v) * n;
  uint8_t* d = dst + static_cast<size_t>(x) * n;
  for (int c = 0; c < n; ++c) d[c] = static_cast<uint8_t>(Blend(T, fx, fy, a[c], a[n + c], b[c], b[n + c]));
}

void TransformRow(const SpanJob& job, int y, int from, int to, const Mapping& m, int64_t n0,
                  int64_t k0) {
  const RasterBitmap* src = job.source;
  const int64_t t = m.t;
  const int64_t T = t < 0 ? -t : t;
  const RasterPlane* plane = src->transparency;
  uint8_t* dst = Row(job.destination, y);
  for (int x = from; x <= to; ++x) {
    const int64_t nx = n0 + x * m.ax;
    const int64_t ny = k0 + x * m.ay;
    // A position below 0 lies outside the source even when the division,
    // truncating toward zero, would make it pixel 0.
    if ((nx != 0 && (nx < 0) != (t < 0)) || (ny != 0 && (ny < 0) != (t < 0))) continue;
    const int64_t v64 = nx / t, w64 = ny / t;
    if (v64 >= src->width || w64 >= src->height) continue;
    const int v = static_cast<int>(v64), w = static_cast<int>(w64);
    if (job.smooth && v + 1 < src->width && w + 1 < src->height) {
      bool blend = true;
      if (plane) {
        const uint8_t* p0 = plane->data + static_cast<size_t>(w) * plane->stride;
        const uint8_t* p1 = p0 + plane->stride;
        blend = p0[v + 1] && p1[v] && p1[v + 1];
      }
      if (blend) {
        BlendFour(job, dst, x, v, w, T, std::llabs(nx % t), std::llabs(ny % t));
        continue;
      }
    }
    CopyNearest(job, dst, x, v, w);
  }
}

int TransformGeneral(RasterContext* context, const RasterBitmap* source, RasterBitmap* destination,
                     const RasterRect& rect, const XfMatrix& xf, bool smooth) {
  const double det = xf.m[0] * xf.m[4] - xf.m[3] * xf.m[1];
  const int64_t t = static_cast<int64_t>(16384.0 * det);
  SpanJob job{source, destination, LayoutOf(source), false, nullptr, nullptr, nullptr};
  if (t == 0 || job.layout == kUnsupported) return 0;
  if (smooth && job.layout != kNibble && job.layout != kBit) job.smooth = true;
  if (job.smooth && job.layout == kIndex8) {
    // Blends of palette colours need the nearest entry of the destination's
    // palette; the map is built on first use, and without it the nearest
    // pixel is copied.
    RasterPalette* palette = destination->palette ? destination->palette : source->palette;
    if (!source->palette || !palette) return 0;
    if ((palette->mapState != 1 || !palette->map) && !RasterBuildInverseMap(palette, 1))
      job.smooth = false;
    else {
      job.map = palette->map;
      job.mapEntries = RasterPaletteEntries(palette);
      job.sourceEntries = RasterPaletteEntries(source->palette);
    }
  }
  RowTable table;
  table.limits = rect;
  table.low = rect.top;
  table.high = rect.bottom;
  const size_t rows = static_cast<size_t>(rect.top - rect.bottom + 1);
  try {
    table.left.assign(rows, rect.right + 1);
    table.right.assign(rows, rect.left - 1);
  } catch (...) {
    return 0;
  }
  // The rows and columns the whole source can reach, from its exact
  // outline (its far edges lie a pixel beyond its last pixels, and an
  // enlarged source reaches well past the images of those pixels).  Each
  // pixel is tested against the source in TransformRow.
  const double cx[4] = {0, 0, double(source->width), double(source->width)};
  const double cy[4] = {0, double(source->height), double(source->height), 0};
  double mx[4], my[4];
  for (int i = 0; i < 4; ++i) {
    mx[i] = xf.m[0] * cx[i] + xf.m[1] * cy[i] + xf.m[2];
    my[i] = xf.m[3] * cx[i] + xf.m[4] * cy[i] + xf.m[5];
  }
  for (int i = 0; i < 4; ++i) table.EdgeExact(mx[i], my[i], mx[(i + 1) & 3], my[(i + 1) & 3]);

  Mapping m;
  const double d = -xf.m[2];
  const double dy = table.low - xf.m[5];
  m.t = t;
  m.n = static_cast<int64_t>(16384.0 * (xf.m[4] * d - xf.m[1] * dy));
  m.ax = static_cast<int64_t>(16384.0 * xf.m[4]);
  m.bx = static_cast<int64_t>(-16384.0 * xf.m[1]);
  m.k = static_cast<int64_t>(16384.0 * (xf.m[0] * dy - xf.m[3] * d));
  m.ay = static_cast<int64_t>(-16384.0 * xf.m[3]);
  m.by = static_cast<int64_t>(16384.0 * xf.m[0]);

  ProgressTracker tracker;
  RasterProgressBegin(&tracker, context, static_cast<uint32_t>(table.high - table.low + 1));
  int64_t n0 = m.n, k0 = m.k;
  for (int y = table.low; y <= table.high; ++y, n0 += m.bx, k0 += m.by) {
    if (!RasterProgressTick(&tracker)) return 0;
    const size_t i = static_cast<size_t>(y - rect.bottom);
    const int p = std::min<int>(table.left[i], rect.right);
    const int q = std::max<int>(table.right[i], rect.left);
    const int from = std::max(rect.left, p - 1);
    const int to = std::min(q + 1, rect.right);
    TransformRow(job, y, from, to, m, n0, k0);
  }
  return 1;
}

// The scaled blit: the source rectangle under the target rectangle is
// stretched onto it.  Exact for unit scales with whole translations; with
// other matrices its spread of pixels depends on where the target is cut,
// so those take ResampleAxisAligned unless smooth scaling was asked for.
int BlitAxisAligned(RasterContext* context, const RasterBitmap* source, RasterBitmap* destination,
                    const RasterRect& rect, const XfMatrix& xf) {
  RasterRect bounds, target, s, sourceBounds, clipped;
  RasterBitmapBounds(&bounds, destination);
  RasterIntersectRect(&target, &rect, &bounds);
  RasterNormalizeRect(&target, &target);
  RasterRect raw = {Sat32((target.left - xf.m[2]) / xf.m[0]),
                    Sat32((target.top - xf.m[5]) / xf.m[4]),
                    Sat32((target.right - xf.m[2]) / xf.m[0]),
                    Sat32((target.bottom - xf.m[5]) / xf.m[4])};
  RasterNormalizeRect(&s, &raw);
  RasterBitmapBounds(&sourceBounds, source);
  if (!RasterIntersectRect(&clipped, &s, &sourceBounds)) return 0;
  if (!RasterEqualRect(&clipped, &s)) {
    RasterRect back = {Sat32(xf.m[2] + xf.m[0] * clipped.left),
                       Sat32(xf.m[5] + xf.m[4] * clipped.top),
                       Sat32(xf.m[2] + xf.m[0] * clipped.right),
                       Sat32(xf.m[5] + xf.m[4] * clipped.bottom)};
    RasterNormalizeRect(&target, &back);
  }
  ProgressScope scope;
  const uint32_t parts = 1 + (xf.m[0] < 0) + (xf.m[4] < 0);
  RasterProgressPushScope(&scope, context, 1, parts);
  const int tw = target.right - target.left + 1, th = target.top - target.bottom + 1;
  int result = RasterBlit(context, destination, target.left, target.bottom, tw, th, source,
                          clipped.left, clipped.bottom, clipped.right - clipped.left + 1,
                          clipped.top - clipped.bottom + 1, RASTER_OP_COPY) != 0;
  RasterProgressNextPart(&scope, 1);
  if (xf.m[0] < 0) {
    result &= RasterBlit(context, destination, target.left, target.bottom, tw, th, destination,
                         target.left, target.bottom, tw, th, RASTER_OP_FLIP_HORIZONTAL) != 0;
    RasterProgressNextPart(&scope, 1);
  }
  if (xf.m[4] < 0) {
    result &= RasterBlit(context, destination, target.left, target.bottom, tw, th, destination,
                         target.left, target.bottom, tw, th, RASTER_OP_FLIP_VERTICAL) != 0;
    RasterProgressNextPart(&scope, 1);
  }
  RasterProgressPopScope(&scope, context);
  return result;
}

// The source pixel whose area [i, i + 1) holds the destination coordinate
// under one axis of the matrix (x = scale i + offset), or -1 outside the
// source.  Positions within 1e-9 of a pixel boundary count as on it, so
// that the same device pixel gets the same source pixel whichever tile's
// translation carried it.
int32_t SourceIndex(int destination, double scale, double offset, int size) {
  const double v = (destination - offset) / scale + 1e-9;
  if (!(v >= 0) || v >= size) return -1;
  return static_cast<int32_t>(v);
}

// Nearest-pixel output of scaled or fractionally placed axis-aligned
// matrices, straight from the matrix: each destination column and row
// takes the source pixel whose area holds it, worked out once per column
// and once per row.  A destination pixel depends only on its own position
// and the matrix, never on the rectangle it was drawn with, so a picture
// painted in tiles meets itself without seams; pixels outside the source's
// image keep their values.
int ResampleAxisAligned(RasterContext* context, const RasterBitmap* source,
                        RasterBitmap* destination, const RasterRect& rect, const XfMatrix& xf) {
  SpanJob job{source, destination, LayoutOf(source), false, nullptr, nullptr, nullptr};
  if (job.layout == kUnsupported) return 0;
  std::vector<int32_t> columns;
  try {
    columns.resize(static_cast<size_t>(rect.right - rect.left + 1));
  } catch (...) {
    return 0;
  }
  int first = -1, last = -1;
  for (int x = rect.left; x <= rect.right; ++x) {
    const int32_t u = SourceIndex(x, xf.m[0], xf.m[2], source->width);
    columns[static_cast<size_t>(x - rect.left)] = u;
    if (u >= 0) {
      if (first < 0) first = x;
      last = x;
    }
  }
  ProgressTracker tracker;
  RasterProgressBegin(&tracker, context, static_cast<uint32_t>(rect.top - rect.bottom + 1));
  const size_t pixelBytes = job.layout == kBytes3 ? 3 : job.layout == kBytes4 ? 4 : 1;
  int previousSource = -1, previousRow = 0;
  for (int y = rect.bottom; y <= rect.top; ++y) {
    if (!RasterProgressTick(&tracker)) return 0;
    const int32_t w = SourceIndex(y, xf.m[4], xf.m[5], source->height);
    if (w < 0 || first < 0) continue;
    uint8_t* dst = Row(destination, y);
    if (w == previousSource && job.layout != kBit && job.layout != kNibble) {
      // A row repeated by the enlargement: the pixels of the row above.
      const size_t offset = static_cast<size_t>(first) * pixelBytes;
      std::memcpy(dst + offset, Row(destination, previousRow) + offset,
                  static_cast<size_t>(last - first + 1) * pixelBytes);
    } else {
      for (int x = first; x <= last; ++x) {
        const int32_t u = columns[static_cast<size_t>(x - rect.left)];
        if (u >= 0) CopyNearest(job, dst, x, u, w);
      }
    }
    previousSource = w;
    previousRow = y;
  }
  return 1;
}

int TransformAxisAligned(RasterContext* context, const RasterBitmap* source,
                         RasterBitmap* destination, const RasterRect& rect, const XfMatrix& xf) {
  if (xf.m[0] == 0 || xf.m[4] == 0) return 0;
  const bool unit = std::fabs(xf.m[0]) == 1 && std::fabs(xf.m[4]) == 1 &&
                    xf.m[2] == std::floor(xf.m[2]) && xf.m[5] == std::floor(xf.m[5]);
  const bool smoothScaling = context && context->quality != 1;
  if (unit || smoothScaling) return BlitAxisAligned(context, source, destination, rect, xf);
  return ResampleAxisAligned(context, source, destination, rect, xf);
}

}  // namespace

int RasterTransformBitmap(RasterContext* context, const RasterBitmap* source,
                          RasterBitmap* destination, const RasterRect* rect, double m0, double m1,
                          double m2, double m3, double m4, double m5) {
  if (!source || !destination || !source->bits || !destination->bits) return 0;
  if (source->type != destination->type || source->bitsPerPixel != destination->bitsPerPixel)
    return 0;
  RasterRect r;
  if (rect) {
    RasterNormalizeRect(&r, rect);
    if (r.left < 0 || r.right >= destination->width || r.bottom < 0 || r.top >= destination->height)
      return 0;
  } else {
    if (destination->width <= 0 || destination->height <= 0) return 0;
    RasterBitmapBounds(&r, destination);
  }
  const XfMatrix xf = {{m0, m1, m2, m3, m4, m5}};
  // The fixed-point walk stays inside 64 bits for scales up to 65,536 and
  // translations up to 2^30 pixels; other matrices (and any that are not
  // finite) are refused.
  for (int i = 0; i < 6; ++i) {
    const double limit = (i == 2 || i == 5) ? 1073741824.0 : 65536.0;
    if (!std::isfinite(xf.m[i]) || std::fabs(xf.m[i]) > limit) return 0;
  }
  const bool smooth = context && RasterGetQuality(context) == 2;
  // The blit engine copies no 1- or 4-bit paletted pairs: those always take
  // the resampler, which handles mirrors and scales as well.
  const bool blitServes = !(source->type == RASTER_PALETTED && source->bitsPerPixel != 8);
  if (m1 == 0 && m3 == 0 && blitServes)
    return TransformAxisAligned(context, source, destination, r, xf);
  return TransformGeneral(context, source, destination, r, xf, smooth);
}

int RasterRotateBitmapInto(RasterContext* context, RasterBitmap* destination,
                           const RasterBitmap* source, int angle, int keepSize,
                           const ColourRecord* background) {
  if (!source || !destination || source->type == RASTER_MAKE_FIXED16) return 0;
  XfMatrix m;
  int w, h;
  RasterRotationXform(&m, &w, &h, source->width, source->height, angle, keepSize);
  if (destination->width != w || destination->height != h) return 0;
  if (background) {
    RasterContext* fill = RasterCreateContext();
    if (!fill) return 0;
    RasterFillRect(fill, destination, 0, 0, w, h, background);
    RasterFreeContext(fill);
  } else {
    RasterFillBits(destination, 0);
  }
  return RasterTransformBitmap(context, source, destination, nullptr, m.m[0], m.m[1], m.m[2], m.m[3], m.m[4],
                               m.m[5]);
}

RasterBitmap* RasterRotateBitmap(RasterContext* context, const RasterBitmap* source, int angle,
                                 int keepSize, const ColourRecord* background) {
  if (!source || source->type == RASTER_MAKE_FIXED16) return nullptr;
  int w, h;
  RasterRotatedSize(&w, &h, source->width, source->height, angle, keepSize);
  RasterBitmap* bitmap;
  if (source->type == RASTER_PALETTED) {
    bitmap = RasterCreatePalettedBitmap(source->palette, w, h, source->bitsPerPixel, source->planes,
                                        source->xResolution, source->yResolution);
  } else {
    bitmap = RasterCreateBitmap(source->type, w, h, source->xResolution, source->yResolution);
    if (bitmap && source->palette) {
      bitmap->palette = source->palette;
      bitmap->flags |= RASTER_FLAG_SHARED_PALETTE;
    }
  }
  if (!bitmap) return nullptr;
  // A background that cannot be painted (no context) is a failure: the
  // caller would otherwise get a bitmap of stale memory.
  if (!RasterRotateBitmapInto(context, bitmap, source, angle, keepSize, background)) {
    RasterFreeBitmap(bitmap);
    return nullptr;
  }
  return bitmap;
}

RasterBitmap* RasterRotateBitmapSimple(RasterContext* context, const RasterBitmap* source,
                                       int angle, int keepSize) {
  return RasterRotateBitmap(context, source, angle, keepSize, nullptr);
}
