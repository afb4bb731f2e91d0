// Ellipses: one-pixel and antialiased outlines, solid ellipses from spans,
// ellipses filled with a style through a mask, and the supersampled
// antialiased fill.  Walks run in double precision with 64-bit positions,
// so semi-axes far beyond the bitmap (mapped sizes) neither overflow nor
// fail where they leave it.

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <new>
#include <vector>

#include "color/clrmodel.h"
#include "raster/rbbitmap.h"
#include "raster/rbblit.h"
#include "raster/rbcontext.h"
#include "raster/rbdraw.h"
#include "raster/rbdrawint.h"
#include "raster/rbengine.h"
#include "raster/rbfill.h"
#include "raster/rbplane.h"
#include "raster/rbrect.h"
#include "raster/rbstyleint.h"

namespace {

// One ellipse of w x h pixels around (cx, cy) in its walking frame: X along
// the shorter diameter.
struct EllipseFrame {
  RasterContext* context;
  RasterBitmap* bitmap;
  ColourRecord colour;  // converted for the bitmap
  int64_t cx, cy;
  int64_t ex, ey;       // the bitmap's even flags
  bool turned;
  int64_t A, B;         // frame semi-axes
  double A2, B2;

  void Init(RasterContext* c, RasterBitmap* b, int w, int h, const ColourRecord* converted,
            int centreX, int centreY) {
    context = c;
    bitmap = b;
    if (converted) colour = *converted;
    cx = centreX;
    cy = centreY;
    int64_t a = std::max<int64_t>((int64_t{w} - 1) / 2, 1);
    int64_t bb = std::max<int64_t>((int64_t{h} - 1) / 2, 1);
    ex = (w % 2 == 0) ? 1 : 0;
    ey = (h % 2 == 0) ? 1 : 0;
    turned = h < w;
    A = turned ? bb : a;
    B = turned ? a : bb;
    A2 = double(A) * double(A);
    B2 = double(B) * double(B);
  }

  void Pixel(int64_t x, int64_t y, int opacity) const {
    if (x < 0 || y < 0 || x >= bitmap->width || y >= bitmap->height) return;
    RasterPaintPixelConverted(bitmap, static_cast<int>(x), static_cast<int>(y), &colour, opacity,
                              context->displayRop, context->mergeMode);
  }

  // The four mirrored points of (X, Y); no pixel on an axis twice.
  void Plot4(int64_t X, int64_t Y, int coverage) const {
    if (coverage <= 0 || X < 0 || Y < 0) return;
    int64_t x = turned ? Y : X, y = turned ? X : Y;
    int op = coverage * context->opacity / 255;
    Pixel(cx + x, cy + y, op);
    bool left = ex || x, low = ey || y;
    if (left) Pixel(cx - ex - x, cy + y, op);
    if (left && low) Pixel(cx - ex - x, cy - ey - y, op);
    if (low) Pixel(cx + x, cy - ey - y, op);
  }
};

// The second region of the midpoint walk (the slope steeper than one),
// from where the first left off at X, Y down to row 0: plot(X, Y) after
// every row step.
template <class Plot>
void EllipseSecondRegion(double A2, double B2, int64_t X, int64_t Y, Plot plot) {
  double d2 = A2 * (double(Y - 1) * double(Y - 1) - B2) + B2 * (X + 0.5) * (X + 0.5);
  double s = 2 * B2 * double(X + 1);
  while (Y > 0) {
    if (d2 < 0) {
      ++X;
      d2 += s + A2 * double(3 - 2 * Y);
      s += 2 * B2;
    } else {
      d2 += A2 * double(3 - 2 * Y);
    }
    --Y;
    plot(X, Y);
  }
}

// The solid ellipse's spans handed to Out: Row(y, x, n) for the pixels
// x .. x + n - 1 of row y, Column(x, y, n) for those of column x.
template <class Out>
struct SpanFrame : EllipseFrame {
  Out* out = nullptr;
  // A turned frame's spans run along the bitmap's columns; painting them as
  // columns costs a pixel call each, so their half-lengths are kept by
  // column offset Y and painted as rows at the end.
  int64_t* half = nullptr;

  // The two mirrored spans of (X, Y), along the frame's X.
  void Spans(int64_t X, int64_t Y) {
    int64_t fx = turned ? ey : ex, fy = turned ? ex : ey;
    int64_t len = fx + 2 * X + 1;
    if (half) {
      if (Y >= 0 && Y <= B) half[Y] = std::max(half[Y], X);
      return;
    }
    if (!turned) {
      out->Row(cy + Y, cx - X - fx, len);
      if (fy || Y) out->Row(cy - fy - Y, cx - X - fx, len);
      return;
    }
    out->Column(cx + Y, cy - X - fx, len);
    if (fy || Y) out->Column(cx - fy - Y, cy - X - fx, len);
  }
  // The kept columns as rows: row offset t spans the columns whose
  // half-length reaches t (half-lengths do not grow with Y).
  void FlushColumns() {
    int64_t fx = ey, fy = ex;  // the frame's even flags
    int64_t y = B;
    for (int64_t t = 0; t <= half[0]; ++t) {
      while (y > 0 && half[y] < t) --y;
      if (half[y] < t) break;
      int64_t len = fy + 2 * y + 1;
      out->Row(cy + t, cx - y - fy, len);
      if (fx || t) out->Row(cy - fx - t, cx - y - fy, len);
    }
  }
};

// The spans of the solid w x h ellipse around (cx, cy), each row once.
template <class Out>
void SolidEllipseSpans(int w, int h, int centreX, int centreY, Out* out) {
  SpanFrame<Out> e;
  e.out = out;
  e.Init(nullptr, nullptr, w, h, nullptr, centreX, centreY);
  if (e.turned && e.B <= (int64_t{1} << 20)) {
    e.half = static_cast<int64_t*>(RasterAlloc(sizeof(int64_t) * static_cast<size_t>(e.B + 1)));
    if (e.half) std::fill(e.half, e.half + e.B + 1, int64_t{-1});
  }
  const double A2 = e.A2, B2 = e.B2;
  int64_t X = 0, Y = e.B;
  double d1 = A2 / 4 + B2 - A2 * double(e.B);
  double r = 2 * A2 * (1 - double(e.B));
  // Each row of the first region once, with the X the walk leaves it at.
  while (B2 * double(X + 1) < A2 * (double(Y) - 0.5)) {
    if (d1 > 0) {
      e.Spans(X, Y);
      d1 += B2 * double(2 * X + 3) + r;
      r += 2 * A2;
      --Y;
    } else {
      d1 += B2 * double(2 * X + 3);
    }
    ++X;
  }
  e.Spans(X, Y);
  EllipseSecondRegion(A2, B2, X, Y, [&](int64_t x, int64_t y) { e.Spans(x, y); });
  if (e.half) {
    e.FlushColumns();
    RasterFreeBlock(e.half);
  }
}

// RasterDrawRect of a pixel box, through an identity mapping for the call.
int DrawPixelRect(RasterContext* context, RasterBitmap* bitmap, int left, int bottom, int w,
                  int h) {
  RasterAxisMap sx = context->x, sy = context->y;
  RasterSetMapping(context, 1, 1, 1, 1);
  RasterPoint zero{0, 0};
  RasterSetLogicalOrigin(nullptr, context, &zero);
  RasterSetBitmapOrigin(nullptr, context, &zero);
  RasterPoint corner{left, bottom};
  int r = RasterDrawRect(context, bitmap, &corner, w, h);
  context->x = sx;
  context->y = sy;
  return r;
}

int Clamp32(int64_t v) {
  return static_cast<int>(std::clamp<int64_t>(v, INT32_MIN, INT32_MAX));
}

int SuperFactor(int64_t w, int64_t h) { return (w * h > 20000 || w > 1000 || h > 1000) ? 2 : 4; }

int MergeForRop(int rop, int merge) {
  switch (rop) {
    case 2: return 20;
    case 3: return 19;
    case 4: return 18;
    default: return merge;
  }
}

// The rows of a solid ellipse f times larger than the coverage plane,
// each as the columns lo .. hi - 1 it covers (lo >= hi when none): every
// row of a solid ellipse is one span, and its mirrored copies and the
// columns of a turned frame cover the same one.  The spans are cut to the
// width x height box as the span painter cuts them to a bitmap.
struct RowExtents {
  int32_t* lo;
  int32_t* hi;
  int64_t width, height;

  void Row(int64_t y, int64_t x, int64_t n) const {
    if (y < 0 || y >= height) return;
    const int64_t a = std::max<int64_t>(x, 0), b = std::min<int64_t>(x + n, width);
    if (a >= b) return;
    const size_t r = static_cast<size_t>(y);
    lo[r] = static_cast<int32_t>(std::min<int64_t>(lo[r], a));
    hi[r] = static_cast<int32_t>(std::max<int64_t>(hi[r], b));
  }
  void Column(int64_t x, int64_t y, int64_t n) const {
    for (int64_t r = std::max<int64_t>(y, 0); r < std::min<int64_t>(y + n, height); ++r) Row(r, x, 1);
  }
};

// The coverage of each plane pixel as the smooth scaler reduces an exact
// factor f (2 or 4) of the supersampled ellipse: each of the cell's f rows
// gives 255 k / f (truncated) for its k covered columns, and the cell is
// their average (truncated).  A cell all f rows cover whole is 255, one
// none reaches 0; only the cells along the curve are counted.
template <int F>
void CoverageFromRows(const RowExtents& rows, RasterPlane* plane) {
  const int pw = plane->width;
  for (int py = 0; py < plane->height; ++py) {
    uint8_t* out = plane->data + static_cast<size_t>(py) * plane->stride;
    const int32_t* lo = rows.lo + static_cast<size_t>(py) * F;
    const int32_t* hi = rows.hi + static_cast<size_t>(py) * F;
    int32_t least = INT32_MAX, most = 0, innerLo = 0, innerHi = INT32_MAX;
    for (int q = 0; q < F; ++q) {
      if (lo[q] < hi[q]) {
        least = std::min(least, lo[q]);
        most = std::max(most, hi[q]);
      }
      innerLo = std::max(innerLo, lo[q]);
      innerHi = std::min(innerHi, hi[q]);
    }
    if (least >= most) {
      std::memset(out, 0, static_cast<size_t>(pw));
      continue;
    }
    const int first = least / F, last = (most - 1) / F;  // the cells touched
    // The cells every row covers whole (none when a row is empty).
    int fullFrom = (innerLo + F - 1) / F, fullTo = innerHi / F;
    if (innerLo >= innerHi || fullFrom >= fullTo) fullFrom = fullTo = last + 1;
    auto partial = [&](int from, int to) {
      for (int px = from; px < to; ++px) {
        const int32_t a = px * F, b = a + F;
        int sum = 0;
        for (int q = 0; q < F; ++q) {
          const int32_t k = std::max(0, std::min(hi[q], b) - std::max(lo[q], a));
          sum += 255 * k / F;
        }
        out[px] = static_cast<uint8_t>(sum / F);
      }
    };
    std::memset(out, 0, static_cast<size_t>(first));
    partial(first, fullFrom);
    if (fullTo > fullFrom) std::memset(out + fullFrom, 255, static_cast<size_t>(fullTo - fullFrom));
    partial(std::max(fullTo, first), last + 1);
    std::memset(out + last + 1, 0, static_cast<size_t>(pw - last - 1));
  }
}

// Growing blocks of one thread for the antialiased ellipse's row extents
// and coverage plane; the plane's header is the caller's.  Blocks beyond
// 4 MB are given back after the call that needed them.
struct SmoothScratch {
  std::vector<int32_t> rowBounds;
  std::vector<uint8_t> planeBytes;
  bool inUse = false;

  template <typename T>
  static bool Grow(std::vector<T>* v, uint64_t count) {
    if (count * sizeof(T) > (uint64_t{1} << 31)) return false;
    if (v->size() < count) {
      try {
        v->resize(static_cast<size_t>(count));
      } catch (const std::bad_alloc&) {
        return false;
      }
    }
    return true;
  }
  // Rows 0 .. h - 1 of a box w wide, all empty.
  bool Rows(RowExtents* rows, int64_t w, int64_t h) {
    if (!Grow(&rowBounds, 2 * static_cast<uint64_t>(h))) return false;
    rows->lo = rowBounds.data();
    rows->hi = rowBounds.data() + h;
    rows->width = w;
    rows->height = h;
    std::fill(rows->lo, rows->lo + h, static_cast<int32_t>(w));
    std::fill(rows->hi, rows->hi + h, 0);
    return true;
  }
  RasterPlane* Plane(RasterPlane* header, int w, int h) {
    uint64_t stride = (uint64_t(w) + 3) & ~uint64_t{3};
    if (!Grow(&planeBytes, stride * uint64_t(h))) return nullptr;
    header->width = w;
    header->height = h;
    header->stride = static_cast<uint32_t>(stride);
    header->size = static_cast<uint32_t>(stride * uint64_t(h));
    header->data = planeBytes.data();
    return header;
  }
  void Trim() {
    constexpr size_t kKeep = size_t{4} << 20;
    if (rowBounds.size() * sizeof(int32_t) > kKeep) std::vector<int32_t>().swap(rowBounds);
    if (planeBytes.size() > kKeep) std::vector<uint8_t>().swap(planeBytes);
  }
};

SmoothScratch& ThreadScratch() {
  thread_local SmoothScratch scratch;
  return scratch;
}

// The antialiased filled ellipse: the rows of a solid ellipse f times
// larger, reduced onto a coverage plane, painted with the style.
int SmoothFilledEllipse(RasterContext* context, RasterBitmap* bitmap, int w, int h) {
  int64_t cx = context->position.x, cy = context->position.y;
  int savedRop = context->displayRop;
  int savedMerge = context->mergeMode;
  int64_t left = cx - w / 2, bottom = cy - h / 2;
  int f = SuperFactor(w, h);
  // Only the part of the box over the bitmap is sampled: an ellipse of a
  // mapped size far larger than the bitmap keeps its rows few.
  int64_t visLeft = std::max<int64_t>(left, -1), visBottom = std::max<int64_t>(bottom, -1);
  int64_t visRight = std::min<int64_t>(left + w, bitmap->width);
  int64_t visTop = std::min<int64_t>(bottom + h, bitmap->height);
  if (visLeft > visRight || visBottom > visTop) return 1;
  int pw = static_cast<int>(visRight - visLeft + 1), ph = static_cast<int>(visTop - visBottom + 1);
  int64_t mw = int64_t{f} * pw, mh = int64_t{f} * ph;
  if (mw > INT32_MAX || mh > INT32_MAX) return 0;
  // The rows and the coverage plane live in this thread's scratch: many
  // small ellipses would otherwise make and free two blocks each.  A style's
  // callback may draw another antialiased ellipse meanwhile: that one takes
  // blocks of its own.
  SmoothScratch& kept = ThreadScratch();
  SmoothScratch own;
  SmoothScratch& scratch = kept.inUse ? own : kept;
  scratch.inUse = true;
  RowExtents rows;
  const bool rowsOk = scratch.Rows(&rows, mw, mh);
  RasterPlane planeHeader, *plane = scratch.Plane(&planeHeader, pw, ph);
  int result = 0;
  if (rowsOk && plane) {
    // Small ellipses land anywhere in a large bitmap: the pixels they paint
    // are fetched while their coverage is worked out.
    if (bitmap->bitsPerPixel >= 8) {
      const int64_t x0 = std::max<int64_t>(visLeft, 0), x1 = std::min<int64_t>(visRight, bitmap->width - 1);
      const int64_t y0 = std::max<int64_t>(visBottom, 0), y1 = std::min<int64_t>(visTop, bitmap->height - 1);
      const size_t bytes = static_cast<size_t>(std::max<int64_t>(x1 - x0 + 1, 0)) * (bitmap->bitsPerPixel / 8);
      for (int64_t y = y0; y <= y1 && bytes; ++y) {
        const uint8_t* q = RasterPixelAddress(bitmap, static_cast<int>(x0), static_cast<int>(y));
        for (size_t k = 0; k < bytes; k += 64) __builtin_prefetch(q + k, 1);
        __builtin_prefetch(q + bytes - 1, 1);
      }
    }
    // The centre in supersampled pixels: an odd size centres on the middle
    // of a pixel, an even one on the corner between two.
    int64_t mcx = (cx - visLeft) * f + (w % 2 ? f / 2 : 0);
    int64_t mcy = (cy - visBottom) * f + (h % 2 ? f / 2 : 0);
    SolidEllipseSpans(Clamp32(int64_t{w} * f), Clamp32(int64_t{h} * f), Clamp32(mcx), Clamp32(mcy), &rows);
    if (f == 4)
      CoverageFromRows<4>(rows, plane);
    else
      CoverageFromRows<2>(rows, plane);
    {
      context->mergeMode = MergeForRop(savedRop, savedMerge);
      context->displayRop = 1;
      int px = static_cast<int>(visLeft), py = static_cast<int>(visBottom);
      if (context->fill->type == FILL_UNIFORM) {
        ColourRecord stop;
        RasterGetFillStop(&stop, context->fill, 0);
        result = RasterPaintCoverage(context, bitmap, px, py, pw, ph, plane, 0, 0, &stop);
        if (!result) result = 1;  // nothing of it shows
      } else {
        RasterPoint origin{px, py};
        RasterRect rect{0, ph - 1, pw - 1, 0};
        result = RasterFillThroughCoverage(context, bitmap, nullptr, plane, &origin, &rect);
      }
    }
  }
  context->displayRop = savedRop;
  context->mergeMode = savedMerge;
  scratch.inUse = false;
  scratch.Trim();
  return result;
}

}  // namespace

int RasterEllipse(RasterContext* context, RasterBitmap* bitmap, int logicalWidth,
                  int logicalHeight) {
  if (!context || !bitmap || !bitmap->bits) return 0;
  int64_t w64 = std::llabs(int64_t{RasterScaleX(context, logicalWidth)});
  int64_t h64 = std::llabs(int64_t{RasterScaleY(context, logicalHeight)});
  int w = static_cast<int>(std::min<int64_t>(w64, INT32_MAX));
  int h = static_cast<int>(std::min<int64_t>(h64, INT32_MAX));
  int cx = context->position.x, cy = context->position.y;
  if (w == 0 || h == 0) return 1;  // an empty ellipse
  const FillStyle* style = context->fill;
  uint32_t type = style ? style->type : FILL_OUTLINE;
  if (w < 3 || h < 3) return DrawPixelRect(context, bitmap, cx - w / 2, cy - h / 2, w, h);
  if (type < FILL_OUTLINE || type > FILL_CALLBACK) return 0;
  if (context->antialias == 1 && type != FILL_OUTLINE) {
    context->antialias = 0;
    int r = SmoothFilledEllipse(context, bitmap, w, h);
    context->antialias = 1;
    return r;
  }
  ColourRecord c;
  if (type == FILL_OUTLINE) {
    RasterColourForDrawing(&c, bitmap, &context->secondColour);
    return context->antialias == 1 ? RasterSmoothEllipseOutline(context, bitmap, w, h, &c, cx, cy)
                                   : RasterEllipseOutline(context, bitmap, w, h, &c, cx, cy);
  }
  if (type == FILL_UNIFORM) {
    RasterColourForDrawing(&c, bitmap, &style->stops[0]);
    return RasterFillEllipse(context, bitmap, w, h, &c, cx, cy);
  }
  return RasterFillEllipseStyled(context, bitmap, w, h, cx, cy);
}

int RasterEllipseOutline(RasterContext* context, RasterBitmap* bitmap, int w, int h,
                         const ColourRecord* colour, int centreX, int centreY) {
  if (!context || !bitmap || !bitmap->bits || !colour || w <= 0 || h <= 0) return 0;
  EllipseFrame e;
  e.Init(context, bitmap, w, h, colour, centreX, centreY);
  const double A2 = e.A2, B2 = e.B2;
  int64_t X = 0, Y = e.B;
  e.Plot4(0, Y, 255);
  double d1 = A2 / 4 + B2 - A2 * double(e.B);
  double r = 2 * A2 * (1 - double(e.B));
  while (B2 * double(X + 1) < A2 * (double(Y) - 0.5)) {
    if (d1 >= 0) {
      d1 += B2 * double(2 * X + 3) + r;
      r += 2 * A2;
      --Y;
    } else {
      d1 += B2 * double(2 * X + 3);
    }
    ++X;
    e.Plot4(X, Y, 255);
  }
  EllipseSecondRegion(A2, B2, X, Y, [&](int64_t x, int64_t y) { e.Plot4(x, y, 255); });
  return 1;
}

int RasterSmoothEllipseOutline(RasterContext* context, RasterBitmap* bitmap, int w, int h,
                               const ColourRecord* colour, int centreX, int centreY) {
  if (!context || !bitmap || !bitmap->bits || !colour || w <= 0 || h <= 0) return 0;
  uint8_t* profile = nullptr;
  if (!RasterBuildPenProfile(&profile, 1) || !profile) return 0;
  constexpr int kEntries = 3 * 128;
  auto entry = [&](double v) {
    double i = std::fabs(v * 256);
    return i >= kEntries || !(i == i) ? 0 : profile[static_cast<int>(i)];
  };
  EllipseFrame e;
  e.Init(context, bitmap, w, h, colour, centreX, centreY);
  const double A2 = e.A2, B2 = e.B2;
  int64_t X = 0, Y = e.B;
  double D = 0;
  double d1 = A2 / 4 + B2 - A2 * double(e.B);
  double r = 2 * A2 * (1 - double(e.B));
  auto root = [](double v) { return v > 0 ? std::sqrt(v) : 0.0; };
  if (!(B2 >= (double(e.B) - 0.5) * A2)) {
    bool stepped = false;
    do {
      e.Plot4(X, Y, entry(D));
      e.Plot4(X, Y + 1, entry(1 - D));
      e.Plot4(X, Y - 1, entry(1 + D));
      double Ym = double(Y) - 0.5;
      double Dm = root(Ym * Ym - d1 / A2) - Ym;
      if (d1 < 0) {
        D = Dm - 0.5;
        d1 += B2 * double(2 * X + 3);
        stepped = false;
      } else {
        D = Dm + 0.5;
        d1 += r + B2 * double(2 * X + 3);
        r += 2 * A2;
        --Y;
        stepped = true;
      }
      ++X;
    } while (B2 * double(X + 1) < A2 * (double(Y) - 0.5));
    if (stepped) e.Plot4(X, Y + 1, entry(1 - D));
  }
  double d2 = A2 * (double(Y - 1) * double(Y - 1) - B2) + B2 * (X + 0.5) * (X + 0.5);
  double s = 2 * B2 * double(X + 1);
  while (Y >= 0) {
    e.Plot4(X, Y, entry(D));
    e.Plot4(X + 1, Y, entry(1 - D));
    e.Plot4(X - 1, Y, entry(1 + D));
    double Xm = double(X) + 0.5;
    double Dm = root(Xm * Xm - d2 / B2) - Xm;
    if (d2 < 0) {
      D = Dm - 0.5;
      d2 += s + A2 * double(3 - 2 * Y);
      ++X;
      s += 2 * B2;
    } else {
      D = Dm + 0.5;
      d2 += A2 * double(3 - 2 * Y);
    }
    --Y;
  }
  RasterFreeBlock(profile);
  return 1;
}

int RasterFillEllipse(RasterContext* context, RasterBitmap* bitmap, int w, int h,
                      const ColourRecord* colour, int centreX, int centreY) {
  if (!context || !bitmap || !bitmap->bits || !colour || w <= 0 || h <= 0) return 0;
  if (w == 1 && h == 1) {
    if (!RasterPointInBitmap(bitmap, centreX, centreY)) return 1;
    return RasterPaintPixelConverted(bitmap, centreX, centreY, colour, context->opacity,
                                     context->displayRop, context->mergeMode);
  }
  struct Painted {
    RasterContext* context;
    RasterBitmap* bitmap;
    const ColourRecord* colour;
    RasterSpanPainter painter;
    void Row(int64_t y, int64_t x, int64_t n) const { painter.Paint(y, x, n); }
    void Column(int64_t x, int64_t y, int64_t n) const {
      if (x < 0 || x >= bitmap->width) return;
      int64_t y0 = std::max<int64_t>(y, 0), y1 = std::min<int64_t>(y + n, bitmap->height);
      if (y0 >= y1) return;
      RasterPaintVSpan(context, bitmap, static_cast<int>(x), static_cast<int>(y0), static_cast<int>(y1 - y0),
                       colour);
    }
  } out{context, bitmap, colour, {}};
  if (!out.painter.Prepare(context, bitmap, colour)) return 0;
  SolidEllipseSpans(w, h, centreX, centreY, &out);
  return 1;
}

int RasterFillShapeThroughMask(RasterContext* context, RasterBitmap* bitmap, int64_t left, int64_t bottom,
                               int64_t width, int64_t height, int64_t ox, int64_t oy, RasterMaskShapeFn draw,
                               const void* shape) {
  int64_t mx = left, my = bottom, mw = width, mh = height;
  int64_t area = int64_t{bitmap->width} * bitmap->height;
  if (width * height > 16 * area + (1 << 20)) {
    mx = std::max<int64_t>(left, -1);
    my = std::max<int64_t>(bottom, -1);
    int64_t right = std::min<int64_t>(left + width - 1, bitmap->width);
    int64_t top = std::min<int64_t>(bottom + height - 1, bitmap->height);
    if (mx > right || my > top) return 1;
    mw = right - mx + 1;
    mh = top - my + 1;
  }
  RasterContext* temp = RasterCreateMaskContext(context);
  RasterBitmap* mask =
      RasterCreateBitmap(RASTER_MONO, static_cast<int>(mw), static_cast<int>(mh), 0, 0);
  int result = 0;
  if (temp && mask) {
    RasterFillBits(mask, 0);
    temp->position = {static_cast<int>(ox - (mx - left)), static_cast<int>(oy - (my - bottom))};
    if (draw(shape, temp, mask)) {
      RasterPoint origin{static_cast<int>(mx), static_cast<int>(my)};
      RasterRect rect{0, static_cast<int32_t>(mh - 1), static_cast<int32_t>(mw - 1), 0};
      result = RasterFillThroughMask(context, bitmap, mask, &origin, &rect);
    }
  }
  RasterFreeBitmap(mask);
  RasterFreeContext(temp);
  return result;
}

int RasterFillEllipseStyled(RasterContext* context, RasterBitmap* bitmap, int w, int h,
                            int centreX, int centreY) {
  if (!context || !bitmap || !bitmap->bits || w <= 0 || h <= 0) return 0;
  int hx = std::max(1, w / 2), hy = std::max(1, h / 2);
  // The mask covers the ellipse's box, its centre at hx, hy.
  struct Shape {
    int w, h;
  } shape{w, h};
  auto draw = [](const void* p, RasterContext* temp, RasterBitmap* mask) {
    const Shape* s = static_cast<const Shape*>(p);
    return RasterEllipse(temp, mask, s->w, s->h);
  };
  return RasterFillShapeThroughMask(context, bitmap, int64_t{centreX} - hx, int64_t{centreY} - hy, w, h, hx, hy,
                                    draw, &shape);
}

int RasterFillEllipseRows(RasterContext* context, RasterBitmap* bitmap, int w, int h,
                          const ColourRecord* colour, int centreX, int centreY) {
  if (!context || !bitmap || !bitmap->bits || !colour) return 0;
  if (w <= 0 || h <= 0) return 0;
  RasterSpanPainter p;
  if (!p.Prepare(context, bitmap, colour)) return 0;
  int64_t cx = centreX, cy = centreY;
  int64_t rx = (w - 1) / 2, ry = (h - 1) / 2, ex = w % 2 == 0, ey = h % 2 == 0;
  if (h <= 2) {
    p.Paint(cy - ey, cx - ex, w);
    if (ey) p.Paint(cy, cx - ex, w);
    return 1;
  }
  int64_t last = 0;
  for (int64_t y = 1; y <= ry - 1; ++y) {
    double q = double(rx) * rx - double(y) * y * rx * rx / (double(ry) * ry);
    int64_t X = static_cast<int64_t>(std::sqrt(std::max(q, 0.0)) + 0.5);
    last = X;
    p.Paint(cy - ey - y, cx - ex - X, ex + 2 * X + 1);
    p.Paint(cy + y, cx - ex - X, ex + 2 * X + 1);
  }
  int64_t c = ry <= 1 ? 0 : std::max(last / ry, last / 2);
  p.Paint(cy - ey - ry, cx - ex - c, ex + 2 * c + 1);
  p.Paint(cy + ry, cx - ex - c, ex + 2 * c + 1);
  p.Paint(cy - ey, cx - rx - ex, w);
  if (ey) p.Paint(cy, cx - rx - ex, w);
  return 1;
}

int RasterFillCircle(RasterContext* context, RasterBitmap* bitmap, int diameter,
                     const ColourRecord* colour) {
  if (!context || !bitmap || !bitmap->bits || !colour || diameter <= 0) return 0;
  RasterSpanPainter p;
  if (!p.Prepare(context, bitmap, colour)) return 0;
  int64_t cx = context->position.x, cy = context->position.y;
  int64_t e = diameter % 2 == 0, r = (diameter - 1) / 2;
  auto spans = [&](int64_t x, int64_t y) {
    p.Paint(cy + y, cx - e - x, e + 2 * x + 1);
    p.Paint(cy + x, cx - e - y, e + 2 * y + 1);
    p.Paint(cy - e - x, cx - e - y, e + 2 * y + 1);
    p.Paint(cy - e - y, cx - e - x, e + 2 * x + 1);
  };
  int64_t x = 0, y = r, d = 1 - r, dse = 5 - 2 * r;
  spans(0, r);
  while (x < y) {
    if (d > 0) {
      d += dse;
      --y;
      dse += 4;
    } else {
      d += 2 * x + 3;
      dse += 2;
    }
    ++x;
    spans(x, y);
  }
  return 1;
}

int RasterThickEllipse(RasterContext* context, RasterBitmap* bitmap, int logicalWidth,
                       int logicalHeight, const ColourRecord* colour, int penWidth) {
  if (!context || !bitmap || !bitmap->bits || !colour) return 0;
  int w = RasterScaleX(context, logicalWidth), h = RasterScaleY(context, logicalHeight);
  if (w == 0 || h == 0) return 0;
  if (penWidth < 1) return 1;
  w = std::abs(w);
  h = std::abs(h);
  int cx = context->position.x, cy = context->position.y;
  if (w < 3 || h < 3) return DrawPixelRect(context, bitmap, cx - w / 2, cy - h / 2, w, h);
  ColourRecord c;
  RasterColourForDrawing(&c, bitmap, colour);
  if (penWidth == 1)
    return context->antialias == 1 ? RasterSmoothEllipseOutline(context, bitmap, w, h, &c, cx, cy)
                                   : RasterEllipseOutline(context, bitmap, w, h, &c, cx, cy);
  // A ring between the outer ellipse and an inner one a pen width smaller
  // (solid when the pen reaches the centre), row by row.
  RasterSpanPainter p;
  if (!p.Prepare(context, bitmap, &c)) return 0;
  double ra = w / 2.0, rb = h / 2.0;
  double ia = ra - penWidth, ib = rb - penWidth;
  for (int64_t y = cy - h / 2; y < cy - h / 2 + h; ++y) {
    double dy = (y + 0.5) - (cy - h / 2 + rb);
    double qo = 1 - dy * dy / (rb * rb);
    if (qo < 0) continue;
    double xo = ra * std::sqrt(qo);
    double left = cx - w / 2 + ra;
    int64_t a = static_cast<int64_t>(std::floor(left - xo + 0.5));
    int64_t b = static_cast<int64_t>(std::floor(left + xo - 0.5));
    double qi = ia > 0 && ib > 0 ? 1 - dy * dy / (ib * ib) : -1;
    if (qi <= 0) {
      p.Paint(y, a, b - a + 1);
      continue;
    }
    double xi = ia * std::sqrt(qi);
    int64_t ia0 = static_cast<int64_t>(std::floor(left - xi + 0.5));
    int64_t ib0 = static_cast<int64_t>(std::floor(left + xi - 0.5));
    p.Paint(y, a, ia0 - a);
    p.Paint(y, ib0 + 1, b - ib0);
  }
  return 1;
}
