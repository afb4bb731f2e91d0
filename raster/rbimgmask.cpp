// The geometry of placed pictures and the one-bit row tests the picture
// output uses for its masks.
#include <algorithm>

#include "raster/rbbitmap.h"
#include "raster/rbimage.h"
#include "raster/rbimgout.h"

// Turns placement rectangles into device corners or bounds, and scans one-bit rows for whole set
// or clear rows and for runs of set pixels. The row counters share the RowIs test, and the two
// mask checks compare their count with the mask's height. Pixels are numbered from the top bit of
// each byte, and padding bits past the width do not affect a result.
void ImgTransformRectCorners(const XfMatrix* matrix, const RasterRect* rect, POINT out[4]) {
  out[0] = POINT{rect->left, rect->bottom};
  out[1] = POINT{rect->left, rect->top};
  out[2] = POINT{rect->right, rect->top};
  out[3] = POINT{rect->right, rect->bottom};
  XfTransformPoints(out, matrix, 4);
}

// Gives the upright box around the transformed corners, so a rotated rectangle grows to its
// extremes. Here bottom receives the smallest y and top the largest.
void ImgRectCorners(RasterRect* out, const XfMatrix* matrix, const RasterRect* rect) {
  POINT p[4];
  ImgTransformRectCorners(matrix, rect, p);
  *out = RasterRect{p[0].x, p[0].y, p[0].x, p[0].y};
  for (const POINT& q : p) {
    out->left = std::min<int32_t>(out->left, q.x);
    out->right = std::max<int32_t>(out->right, q.x);
    out->bottom = std::min<int32_t>(out->bottom, q.y);
    out->top = std::max<int32_t>(out->top, q.y);
  }
}

namespace {

// Pixel 10 is in byte 1, shifted right by 5.
bool Bit(const uint8_t* row, int x) { return (row[x >> 3] >> (7 - (x & 7))) & 1; }

// Whether pixels first..last of a row all have the value, tested a byte at
// a time where whole bytes lie inside the range.
bool RowIs(const uint8_t* row, int first, int last, bool set) {
  // For pixels 3 to 20 the first loop tests 3 to 7, the second takes byte 1 whole and the last
  // tests 16 to 20. An empty range counts as a match.
  const uint8_t whole = set ? 0xFF : 0x00;
  int x = first;
  while (x <= last && (x & 7)) {
    if (Bit(row, x) != set) return false;
    ++x;
  }
  while (x + 7 <= last) {
    if (row[x >> 3] != whole) return false;
    x += 8;
  }
  for (; x <= last; ++x)
    if (Bit(row, x) != set) return false;
  return true;
}

}  // namespace

// Returns how many rows in succession, from firstRow on, are set from firstColumn to the last
// column; it is a count, not a row index.
int ImgCountSetRows(int firstRow, int stride, const uint8_t* bits, int width, int height,
                    int firstColumn) {
  if (!bits || firstColumn >= width || firstColumn < 0) return 0;
  int n = 0;
  for (int y = firstRow; y < height; ++y, ++n)
    if (!RowIs(bits + static_cast<ptrdiff_t>(y) * stride, firstColumn, width - 1, true)) break;
  return n;
}

int ImgCountClearRows(int stride, const uint8_t* bits, int width, int height) {
  if (!bits || width <= 0) return 0;
  int n = 0;
  for (int y = 0; y < height; ++y, ++n)
    if (!RowIs(bits + static_cast<ptrdiff_t>(y) * stride, 0, width - 1, false)) break;
  return n;
}

// endColumn is exclusive. Bytes 0x00 0x3C searched from 0 to 16 give start 10 and length 4. On a 0
// return the outputs are left untouched.
int ImgNextSetRun(const uint8_t* row, int endColumn, int startColumn, int* runStart,
                  int* runLength) {
  int x = startColumn < 0 ? 0 : startColumn;
  while (x < endColumn) {
    if (!(x & 7) && row[x >> 3] == 0) {
      // This step may pass endColumn; the check after the loop catches that.
      x += 8;
      continue;
    }
    if (Bit(row, x)) break;
    ++x;
  }
  if (x >= endColumn) return 0;
  int end = x;
  while (end < endColumn) {
    // A whole byte is taken only if it ends within endColumn, so the run length never exceeds the
    // range.
    if (!(end & 7) && end + 8 <= endColumn && row[end >> 3] == 0xFF) {
      end += 8;
      continue;
    }
    if (!Bit(row, end)) break;
    ++end;
  }
  *runStart = x;
  *runLength = end - x;
  return 1;
}

int ImgIsMaskClear(const RasterImage* mask) {
  const RasterBitmap* b = mask ? mask->header : nullptr;
  if (!b || b->bitsPerPixel != 1) return 0;
  return ImgCountClearRows(static_cast<int>(b->stride), b->bits, b->width, b->height) == b->height;
}

int ImgIsMaskFull(const RasterImage* mask) {
  const RasterBitmap* b = mask ? mask->header : nullptr;
  if (!b || b->bitsPerPixel != 1) return 0;
  return ImgCountSetRows(0, static_cast<int>(b->stride), b->bits, b->width, b->height, 0) ==
         b->height;
}
