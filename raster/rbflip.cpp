// In-place flips (operations 15 and 16): a rectangle of one bitmap mirrored
// row by row in its own memory.  No clip mask or plane is honoured.
#include <cstring>

#include "raster/rbbitmap.h"
#include "raster/rbcontext.h"
#include "raster/rbengine.h"
#include "raster/rbfamily.h"
#include "raster/rbrowops.h"

namespace {

// Pixel layouts the flips serve.
enum FlipLayout { kNone, kBits, kNibbles, kBytes1, kBytes3, kBytes4 };

// The depth has to agree with the type; a mismatch gives kNone, on which both flips return 0
// before touching a pixel.
FlipLayout LayoutOf(const RasterBitmap* b) {
  switch (b->type) {
    case RASTER_RGB: return b->bitsPerPixel == 24 ? kBytes3 : kNone;
    case RASTER_CMYK: return b->bitsPerPixel == 32 ? kBytes4 : kNone;
    case RASTER_GREY: return b->bitsPerPixel == 8 ? kBytes1 : kNone;
    case RASTER_MONO: return b->bitsPerPixel == 1 ? kBits : kNone;
    case RASTER_PALETTED:
      return b->bitsPerPixel == 1 ? kBits : b->bitsPerPixel == 4 ? kNibbles
             : b->bitsPerPixel == 8 ? kBytes1 : kNone;
    default: return kNone;
  }
}

// Right and top are inclusive, hence the strict comparisons with width and height. A rectangle
// that sticks out is refused, not cut, and the row code below relies on this because it checks no
// bounds itself.
bool RectInside(const RasterBitmap* b, const RasterRect* r) {
  return b->bits && r->left >= 0 && r->bottom >= 0 && r->left <= r->right && r->bottom <= r->top &&
         r->right < b->width && r->top < b->height;
}

inline uint8_t* Row(const RasterBitmap* b, int y) {
  return b->bits + static_cast<ptrdiff_t>(y) * b->stride;
}

// The even pixel of a pair is in the high half of the byte: x = 5 reads the low half of byte 2.
inline unsigned Nibble(const uint8_t* row, int x) {
  return x & 1 ? row[x >> 1] & 0x0F : row[x >> 1] >> 4;
}
// Rewrites one half of the byte and keeps the neighbouring pixel in the other half.
inline void SetNibble(uint8_t* row, int x, unsigned v) {
  uint8_t& b = row[x >> 1];
  b = x & 1 ? static_cast<uint8_t>((b & 0xF0) | (v & 0x0F))
            : static_cast<uint8_t>((b & 0x0F) | ((v & 0x0F) << 4));
}

// Swaps pixels from both ends inward. With left 2 and right 6, n is 5 and two swaps are made, 2
// with 6 and 3 with 5, while pixel 4 stays put.
void MirrorRow(FlipLayout layout, uint8_t* row, int left, int right) {
  const int n = right - left + 1;
  switch (layout) {
    case kBytes1:
    case kBytes3:
    case kBytes4: {
      const int size = layout == kBytes1 ? 1 : layout == kBytes3 ? 3 : 4;
      uint8_t* a = row + static_cast<ptrdiff_t>(left) * size;
      uint8_t* b = row + static_cast<ptrdiff_t>(right) * size;
      // Whole pixels trade places while the bytes inside each keep their order, so the channels
      // are not reversed.
      for (int i = 0; i < n / 2; ++i, a += size, b -= size)
        for (int c = 0; c < size; ++c) {
          uint8_t t = a[c];
          a[c] = b[c];
          b[c] = t;
        }
      break;
    }
    case kBits:
      // Where the two bits differ, inverting both exchanges them.
      for (int i = 0; i < n / 2; ++i) {
        uint32_t p = static_cast<uint32_t>(left + i), q = static_cast<uint32_t>(right - i);
        if (BitAt(row, p) != BitAt(row, q)) {
          // The leftmost pixel is the top bit of its byte: p = 10 selects mask 0x20 in byte 1.
          row[p >> 3] ^= static_cast<uint8_t>(0x80 >> (p & 7));
          row[q >> 3] ^= static_cast<uint8_t>(0x80 >> (q & 7));
        }
      }
      break;
    case kNibbles:
      for (int i = 0; i < n / 2; ++i) {
        // Both values are read before either is written, since the two pixels can share a byte, as
        // 2 and 3 do.
        unsigned a = Nibble(row, left + i), b = Nibble(row, right - i);
        SetNibble(row, left + i, b);
        SetNibble(row, right - i, a);
      }
      break;
    case kNone: break;
  }
}

// The old contents of b must reach the scratch before b is overwritten. The two ranges must not
// overlap, because memcpy does not allow it.
void SwapBytes(uint8_t* a, uint8_t* b, uint8_t* scratch, size_t n) {
  std::memcpy(scratch, b, n);
  std::memcpy(b, a, n);
  std::memcpy(a, scratch, n);
}

// Exchanges the spans of two rows through the scratch.
void ExchangeRows(FlipLayout layout, uint8_t* lowRow, uint8_t* highRow, int left, int right,
                  uint8_t* scratch) {
  const uint32_t n = static_cast<uint32_t>(right - left + 1);
  switch (layout) {
    case kBytes1: SwapBytes(lowRow + left, highRow + left, scratch, n); break;
    case kBytes3:
      SwapBytes(lowRow + 3 * static_cast<ptrdiff_t>(left), highRow + 3 * static_cast<ptrdiff_t>(left),
                scratch, 3 * static_cast<size_t>(n));
      break;
    case kBytes4:
      SwapBytes(lowRow + 4 * static_cast<ptrdiff_t>(left), highRow + 4 * static_cast<ptrdiff_t>(left),
                scratch, 4 * static_cast<size_t>(n));
      break;
    case kBits: {
      // The scratch holds the bits at the span's own phase.
      const int phase = left & 7;
      uint8_t* lo = lowRow + (left >> 3);
      uint8_t* hi = highRow + (left >> 3);
      RasterCopyBits(scratch, phase, hi, phase, n);
      RasterCopyBits(hi, phase, lo, phase, n);
      RasterCopyBits(lo, phase, scratch, phase, n);
      break;
    }
    case kNibbles: {
      // An odd left pixel shares its byte with a pixel outside the span, so it is exchanged alone.
      if (left & 1) {
        unsigned a = Nibble(lowRow, left), b = Nibble(highRow, left);
        SetNibble(lowRow, left, b);
        SetNibble(highRow, left, a);
      }
      // An even right pixel likewise shares its byte with the pixel after the span.
      if (!(right & 1)) {
        unsigned a = Nibble(lowRow, right), b = Nibble(highRow, right);
        SetNibble(lowRow, right, b);
        SetNibble(highRow, right, a);
      }
      // Only bytes with both pixels in the span remain. For left 3 and right 8, pixels 3 and 8
      // went singly and bytes 2 and 3 carry pixels 4 to 7. A one-pixel span leaves no bytes here,
      // so it is not swapped back.
      const int first = (left + 1) / 2, end = (right + 1) / 2;
      if (end > first)
        SwapBytes(lowRow + first, highRow + first, scratch, static_cast<size_t>(end - first));
      break;
    }
    case kNone: break;
  }
}

size_t ScratchBytes(FlipLayout layout, const RasterBitmap* b, const RasterRect* r) {
  const size_t n = static_cast<size_t>(r->right - r->left + 1);
  switch (layout) {
    // Rounds n bits up to bytes and adds one, because the span starts at its own phase: left 7 and
    // right 8 are two bits but reach into a second byte, and (1 + 8) / 8 + 1 = 2.
    case kBits: return static_cast<size_t>(r->right - r->left + 8) / 8 + 1;
    case kNibbles: return b->stride;
    case kBytes1: return n;
    case kBytes3: return 3 * n;
    case kBytes4: return 4 * n;
    default: return 0;
  }
}

}  // namespace

int RasterFlipHorizontal(const RasterContext* context, RasterBitmap* dst, const RasterRect* dstRect) {
  if (!dst || !dstRect) return 0;
  FlipLayout layout = LayoutOf(dst);
  if (layout == kNone || !RectInside(dst, dstRect)) return 0;
  const int rows = dstRect->top - dstRect->bottom + 1;
  ProgressTracker progress;
  RasterProgressBegin(&progress, context, static_cast<uint32_t>(rows));
  for (int y = dstRect->bottom; y <= dstRect->top; ++y) {
    // A stop requested here returns 0 with the rows already passed left mirrored; nothing is
    // rolled back.
    if (!RasterProgressTick(&progress)) return 0;
    MirrorRow(layout, Row(dst, y), dstRect->left, dstRect->right);
  }
  return 1;
}

int RasterFlipVertical(const RasterContext* context, RasterBitmap* dst, const RasterRect* dstRect) {
  if (!dst || !dstRect) return 0;
  FlipLayout layout = LayoutOf(dst);
  if (layout == kNone || !RectInside(dst, dstRect)) return 0;
  // One buffer sized for a single row span serves all the row pairs.
  auto* scratch = static_cast<uint8_t*>(RasterAlloc(ScratchBytes(layout, dst, dstRect)));
  if (!scratch) return 0;
  const int rows = dstRect->top - dstRect->bottom + 1;
  ProgressTracker progress;
  RasterProgressBegin(&progress, context, static_cast<uint32_t>(rows / 2));
  int result = 1;
  // The rows close in from both ends, so an odd middle row is not touched and a single-row
  // rectangle succeeds unchanged.
  for (int low = dstRect->bottom, high = dstRect->top; low < high; ++low, --high) {
    if (!RasterProgressTick(&progress)) {
      // Leaves by break, not return, so that the scratch is still released; pairs already
      // exchanged stay exchanged.
      result = 0;
      break;
    }
    ExchangeRows(layout, Row(dst, low), Row(dst, high), dstRect->left, dstRect->right, scratch);
  }
  RasterFreeBlock(scratch);
  return result;
}
