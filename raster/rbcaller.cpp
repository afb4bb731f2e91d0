// Pixel rows in caller layouts.
#include "raster/rbcaller.h"

#include <algorithm>
#include <cstring>

#include "raster/rbbitmap.h"
#include "raster/rbcontext.h"
#include "raster/rbmask.h"
#include "raster/rbplane.h"
#include "raster/rbrows.h"
#include "raster/rbrowops.h"

namespace {

// A record with one clear run of 0: a row the clip mask does not reach.
const uint8_t kEmptyRow[6] = {6, 0, 0, 0, 0, 0};

// Steps through the clip mask's rows from a first row, staying inside its
// data; rows it does not reach read as empty.
struct MaskRows {
  // Null when there is no clip mask. It is dereferenced only while rec points at a real record, so
  // a null mask never gets past the kEmptyRow test in Next.
  const RunMask* mask;
  // Points either at a record inside the mask's data or at kEmptyRow. The address itself is the
  // marker, so compare pointers, not contents.
  const uint8_t* rec;
  int row;
  MaskRows(const RunMask* m, int first) : mask(m), row(first) {
    rec = m ? RasterRunMaskRow(mask, first) : nullptr;
    if (!rec) rec = kEmptyRow;
  }
  void Next() {
    ++row;
    // Once the walk has fallen back to kEmptyRow it stays there, because there is no record length
    // left to step by.
    if (rec == kEmptyRow || row >= mask->height) {
      rec = kEmptyRow;
      return;
    }
    const uint32_t length = RasterRunMaskRecordLength(rec);
    const uint8_t* next = rec + length;
    const uint8_t* end = mask->data + mask->dataSize;
    // The order matters: the first 6 bytes of the next record must lie inside the data before its
    // length is read, and only then can that length be checked against the end. A current length
    // under 6 would not step past its own record; 0 would return the same row again.
    if (length < 6 || next + 6 > end || next + RasterRunMaskRecordLength(next) > end ||
        RasterRunMaskRecordLength(next) < 6)
      rec = kEmptyRow;
    else
      rec = next;
  }
};

// A mask object without data counts as no mask, so drawing is then not clipped by it.
bool HasMask(const RasterBitmap* b) { return b->clipMask && b->clipMask->data; }

// The channel number doubles as the byte offset inside a pixel, so this check also keeps later
// addresses within the 3 or 4 bytes of one pixel. Other bitmap types have no channels here.
bool ChannelFits(const RasterBitmap* b, int channel) {
  if (b->type == RASTER_RGB) return channel >= 0 && channel <= 2;
  if (b->type == RASTER_CMYK) return channel >= 0 && channel <= 3;
  return false;
}

// The channel copy both ways: grey rows against one byte of each colour
// pixel, inverted for CMYK.
int ChannelCopy(RasterContext* context, const RasterBitmap* grey, int gx, int gy,
                const RasterBitmap* colour, int cx, int cy, int width, int height, int channel,
                bool intoGrey) {
  // Inverting is its own opposite: a CMYK byte of 200 becomes grey 55 when extracted, and
  // inserting 55 gives 200 again.
  const bool invert = colour->type == RASTER_CMYK;
  const int bytes = colour->type == RASTER_CMYK ? 4 : 3;
  ProgressTracker progress;
  RasterProgressBegin(&progress, context, height > 0 ? static_cast<uint32_t>(height) : 0);
  for (int i = 0; i < height; ++i) {
    // A zero tick stops the copy with 0, and the rows before i have already been written by then.
    if (!RasterProgressTick(&progress)) return 0;
    uint8_t* g = RasterPixelAddress(grey, gx, gy + i);
    uint8_t* c = RasterPixelAddress(colour, cx, cy + i) + channel;
    for (int j = 0; j < width; ++j, c += bytes) {
      if (intoGrey)
        g[j] = static_cast<uint8_t>(invert ? 255 - *c : *c);
      else
        *c = static_cast<uint8_t>(invert ? 255 - g[j] : g[j]);
    }
  }
  return 1;
}

// Rejects instead of clipping: both rectangles must lie wholly inside their bitmaps. Empty sizes
// pass. The sums are done in 64 bits so that a large position plus a large size cannot wrap and
// look small.
bool FitsBoth(const RasterBitmap* a, int ax, int ay, const RasterBitmap* b, int bx, int by,
              int width, int height) {
  if (ax < 0 || ay < 0 || bx < 0 || by < 0 || width < 0 || height < 0) return false;
  const int64_t w = width, h = height;
  return ax + w <= a->width && ay + h <= a->height && bx + w <= b->width && by + h <= b->height;
}

}  // namespace

// Trims the rectangle to the bitmap in place and moves the caller's row pointer to the first pixel
// kept. Returns 0 when nothing is left, and then the pointer must not be used.
int RasterClipRowsBits(int* x, int* y, int* width, int* height, uint8_t** rows, int* bitOffset,
                       const RasterBitmap* bitmap, int stride) {
  *bitOffset = 0;
  if (*x < 0) {
    // With x = -3 at 4 bits per pixel, 12 bits are skipped: the pointer moves 1 byte, the bit
    // offset becomes 4, and the width shrinks by 3.
    const int64_t bits = -static_cast<int64_t>(*x) * bitmap->bitsPerPixel;
    *rows += bits / 8;
    *bitOffset = static_cast<int>(bits % 8);
    *width += *x;
    *x = 0;
  }
  if (*y < 0) {
    *rows += -static_cast<int64_t>(*y) * stride;
    *height += *y;
    *y = 0;
  }
  // Cutting at the right or bottom only shortens the size, since the caller's first pixel stays
  // the same. A start beyond the edge gives a negative value here, which becomes 0.
  const int64_t w = std::min<int64_t>(*width, static_cast<int64_t>(bitmap->width) - *x);
  const int64_t h = std::min<int64_t>(*height, static_cast<int64_t>(bitmap->height) - *y);
  *width = w > 0 ? static_cast<int>(w) : 0;
  *height = h > 0 ? static_cast<int>(h) : 0;
  return *width > 0 && *height > 0;
}

// The same trimming for rows that hold one byte per pixel, whatever the bitmap's own depth, so x =
// -3 skips exactly 3 bytes.
int RasterClipRowsBytes(int* x, int* y, int* width, int* height, uint8_t** rows,
                        const RasterBitmap* bitmap, int stride) {
  if (*x < 0) {
    *rows += -static_cast<int64_t>(*x);
    *width += *x;
    *x = 0;
  }
  if (*y < 0) {
    *rows += -static_cast<int64_t>(*y) * stride;
    *height += *y;
    *y = 0;
  }
  const int64_t w = std::min<int64_t>(*width, static_cast<int64_t>(bitmap->width) - *x);
  const int64_t h = std::min<int64_t>(*height, static_cast<int64_t>(bitmap->height) - *y);
  *width = w > 0 ? static_cast<int>(w) : 0;
  *height = h > 0 ? static_cast<int>(h) : 0;
  return *width > 0 && *height > 0;
}

// Returns 0 for unusable arguments or an unsupported format, but 1 when the rectangle misses the
// bitmap. Caller pixels outside the bitmap are left untouched.
int RasterReadRows(const RasterBitmap* bitmap, int x, int y, int width, int height, void* rows) {
  if (!bitmap || !rows || !bitmap->bits) return 0;
  const int type = bitmap->type, bpp = bitmap->bitsPerPixel;
  const bool copier = type == RASTER_RGB || type == RASTER_CMYK || type == RASTER_GREY ||
                      type == RASTER_MONO ||
                      (type == RASTER_PALETTED && (bpp == 1 || bpp == 4 || bpp == 8));
  if (!copier || width < 0) return 0;
  // Taken from the requested width before clipping, because the caller's rows keep that layout
  // even when fewer pixels are copied.
  const int stride = static_cast<int>(RasterRowBytes(width, bpp));
  auto* out = static_cast<uint8_t*>(rows);
  int bit = 0;
  if (!RasterClipRowsBits(&x, &y, &width, &height, &out, &bit, bitmap, stride)) return 1;
  for (int i = 0; i < height; ++i, out += stride) {
    const uint8_t* row = RasterPixelAddress(bitmap, x, y + i);
    if (bpp == 1) {
      RasterCopyBits(out, bit, row, x & 7, static_cast<uint32_t>(width));
    } else if (bpp == 4) {
      // The bit offset is 0 or 4 at this depth, so shifting by 2 turns it into pixel 0 or 1 of the
      // byte.
      RasterCopyNibbleRow(out, bit >> 2, bitmap->palette, row, x & 1, bitmap->palette,
                          static_cast<uint32_t>(width));
    } else {
      std::memcpy(out, row, static_cast<size_t>(width) * (bpp / 8));
    }
  }
  return 1;
}

// Returns 0 only for a null bitmap or null rows; a rectangle clipped away, or a format without a
// kernel, gives 1 with nothing written. The operation matters only when it is 7, which brings in
// the transparency plane.
int RasterWriteRows(RasterBitmap* bitmap, int x, int y, int width, int height, int stride,
                    const void* rows, int operation) {
  if (!bitmap || !rows) return 0;
  uint32_t flags = HasMask(bitmap) ? static_cast<uint32_t>(BLIT_DST_CLIP) : 0u;
  if (bitmap->transparency && operation == 7) flags |= BLIT_DST_PLANE;
  auto* in = static_cast<uint8_t*>(const_cast<void*>(rows));  // only read
  int bit = 0;
  if (!bitmap->bits || !RasterClipRowsBits(&x, &y, &width, &height, &in, &bit, bitmap, stride))
    return 1;
  // The edges are inclusive: x = 2, y = 3, width 4 and height 5 give {2, 7, 5, 3}.
  const RasterRect rect{x, y + height - 1, x + width - 1, y};
  BlitSpanFn kernel = RasterSelectCopySpan(bitmap, flags);
  if (!kernel) return 1;
  BlitRowState state;
  uint8_t* pixel = nullptr;
  const uint8_t* maskRow = nullptr;
  const uint8_t* plane = nullptr;
  // The bitmap stands in as its own source because the caller's rows share its pixel format. No
  // source address is requested; the kernel gets the caller's rows directly.
  RasterSetupBlitRow(&state, nullptr, &pixel, &maskRow, &plane, nullptr, nullptr, nullptr, bitmap,
                     &rect, bitmap, &rect, flags);
  state.sourceBitOffset = bit;  // the caller rows' own first bit
  MaskRows mask(bitmap->clipMask, y);
  const ptrdiff_t planeStride = bitmap->transparency ? bitmap->transparency->stride : 0;
  for (int i = 0; i < height; ++i) {
    // Here maskRow only tells whether a mask applies; the record itself comes from the bounded
    // walk. Rows, pixels, plane and mask must all advance once per pass to stay on the same line.
    kernel(&state, pixel, maskRow ? mask.rec : nullptr, plane, in, nullptr, nullptr);
    in += stride;
    pixel += bitmap->stride;
    if (plane) plane += planeStride;
    if (maskRow) mask.Next();
  }
  return 1;
}

// Wraps the caller's buffer in a temporary grey bitmap and lets RasterExtractChannel fill it, so
// CMYK values arrive inverted.
int RasterReadChannelRows(const RasterBitmap* bitmap, int x, int y, int width, int height,
                          void* rows, int stride, int channel) {
  if (!bitmap || !rows || !ChannelFits(bitmap, channel)) return 0;
  auto* out = static_cast<uint8_t*>(rows);
  if (!RasterClipRowsBytes(&x, &y, &width, &height, &out, bitmap, stride)) return 1;
  RasterContext* context = RasterCreateContext();
  if (!context) return 0;
  RasterBitmap* grey = RasterCreateBitmapOverBits(RASTER_GREY, width, height, 0, 0, out);
  if (!grey) {
    RasterFreeContext(context);
    return 0;
  }
  // The bitmap was created with the clipped width, so the caller's row spacing has to be set
  // explicitly.
  grey->stride = static_cast<uint32_t>(stride);
  RasterExtractChannel(context, grey, 0, 0, width, height, bitmap, x, y, channel);
  RasterFreeBitmap(grey);
  RasterFreeContext(context);
  return 1;
}

int RasterWriteChannelRows(RasterBitmap* bitmap, int x, int y, int width, int height, int stride,
                           const void* rows, int channel, int operation) {
  if (!bitmap || !rows || !ChannelFits(bitmap, channel)) return 0;
  auto* in = static_cast<uint8_t*>(const_cast<void*>(rows));  // only read
  if (!bitmap->bits || !RasterClipRowsBytes(&x, &y, &width, &height, &in, bitmap, stride)) return 1;
  const int bytes = bitmap->type == RASTER_CMYK ? 4 : 3;
  const RasterPlane* plane = operation == 7 ? bitmap->transparency : nullptr;
  const bool masked = HasMask(bitmap);
  MaskRows mask(masked ? bitmap->clipMask : nullptr, y);
  auto put = [&](uint8_t* c, uint8_t value, const uint8_t* weight) {
    if (!weight) {
      *c = value;
      return;
    }
    // A weight of 0 keeps the old byte and 255 replaces it. Old 100, new 200 and weight 128 give
    // 38300 / 255, cut down to 150.
    const int t = *weight;
    *c = static_cast<uint8_t>((*c * (255 - t) + value * t) / 255);
  };
  for (int i = 0; i < height; ++i, in += stride) {
    uint8_t* row = RasterPixelAddress(bitmap, x, y + i) + channel;
    // The plane is addressed in bitmap coordinates, so the weights start at column x and then
    // share the index j with the input row.
    const uint8_t* weights =
        plane ? plane->data + static_cast<ptrdiff_t>(plane->stride) * (y + i) + x : nullptr;
    auto span = [&](int from, int to) {  // offsets into the rectangle
      for (int j = from; j < to; ++j) put(row + bytes * j, in[j], weights ? weights + j : nullptr);
    };
    if (!masked) {
      span(0, width);
      continue;
    }
    int start = 0, length = 0;
    int index = RasterRunMaskFindRun(mask.rec, x, &start, &length);
    // Runs are in bitmap columns and can begin left of x or end past the rectangle. With x = 10
    // and width 20, a run at 5 of length 10 is cut to 10..15 and written as offsets 0 to 5.
    while (index >= 0 && start < x + width) {
      const int a = std::max(start, x), b = std::min(start + length, x + width);
      if (b > a) span(a - x, b - x);
      // The distance is measured from the current run's start, not its end, so it is added to
      // start directly; length is replaced by the next run's.
      int distance = 0;
      index = RasterRunMaskNextRun(mask.rec, &distance, &length, index);
      start += distance;
    }
    mask.Next();
  }
  return 1;
}

// Needs a grey target and a fitting channel, and returns 0 if either rectangle leaves its bitmap.
// An empty rectangle that fits succeeds without copying.
int RasterExtractChannel(RasterContext* context, RasterBitmap* target, int x, int y, int width,
                         int height, const RasterBitmap* source, int sourceX, int sourceY,
                         int channel) {
  if (!target || !source || target->type != RASTER_GREY || !ChannelFits(source, channel)) return 0;
  if (!FitsBoth(target, x, y, source, sourceX, sourceY, width, height)) return 0;
  if (!target->bits || !source->bits) return 0;
  return ChannelCopy(context, target, x, y, source, sourceX, sourceY, width, height, channel, true);
}

int RasterInsertChannel(RasterContext* context, RasterBitmap* target, int x, int y, int width,
                        int height, const RasterBitmap* source, int sourceX, int sourceY,
                        int channel) {
  if (!target || !source || source->type != RASTER_GREY || !ChannelFits(target, channel)) return 0;
  if (!FitsBoth(target, x, y, source, sourceX, sourceY, width, height)) return 0;
  if (!target->bits || !source->bits) return 0;
  // ChannelCopy takes the grey side first whichever way the data flows, so source and target swap
  // places compared with extraction.
  return ChannelCopy(context, source, sourceX, sourceY, target, x, y, width, height, channel,
                     false);
}
