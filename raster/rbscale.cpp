// The smooth scaler: two separable passes over working rows of grey, RGB or
// CMYK.  Each source row is converted to the working type and resampled
// across to the destination width; the working rows are then combined down
// to the destination height.  Reduction is an exact area average
// (truncated), enlargement a linear interpolation sampling destination
// pixel t at t x n / m - 1/2 source pixels.  Sums are kept in 64 bits, so
// no size of bitmap wraps them.
#include <algorithm>
#include <cstring>

#include "raster/rbbitmap.h"
#include "raster/rbcontext.h"
#include "raster/rbengine.h"
#include "raster/rbfamily.h"
#include "raster/rbmask.h"
#include "raster/rbplane.h"
#include "raster/rbrowops.h"
#include "raster/rbrows.h"

namespace {

// Rectangles include both edges: left 2 and right 5 give width 4, and a right below left gives 0
// instead of a negative size.
int RectWidth(const RasterRect* r) { return r->right < r->left ? 0 : r->right - r->left + 1; }
// Top is the larger coordinate, so bottom 0 and top 4 give height 5.
int RectHeight(const RasterRect* r) { return r->top < r->bottom ? 0 : r->top - r->bottom + 1; }

// Bytes per pixel of a working row, which is also its channel count. The 0 for other types makes
// RasterScaledBlitRows fail before it allocates anything.
int WorkingBytes(int type) {
  switch (type) {
    case RASTER_GREY: return 1;
    case RASTER_RGB: return 3;
    case RASTER_CMYK: return 4;
    default: return 0;
  }
}

// Reduction of n pixels onto m (m < n), c channels; `table` holds v x m.
void ReduceRow(uint8_t* out, uint32_t m, const uint8_t* src, uint32_t n, int c,
               const uint64_t* table) {
  // Each source pixel is worth m units and each output pixel takes n, so all n x m units are used
  // exactly. With n = 5 and m = 2, the first output is (2 s0 + 2 s1 + 1 s2) / 5; the unit left of
  // s2 starts the second, which adds 2 s3 + 2 s4. Here `a` counts the units already in `sum`. m
  // must be at least 1, because the last output pixel is written unconditionally.
  for (int ch = 0; ch < c; ++ch) {
    const uint8_t* s = src + ch;
    uint8_t* d = out + ch;
    uint64_t sum = 0, a = 0;
    uint32_t i = 0;
    for (uint32_t t = 0; t + 1 < m; ++t) {
      while (a + m <= n && i < n) {
        sum += table[s[static_cast<size_t>(i) * c]];
        a += m;
        ++i;
      }
      if (a == n) {
        d[static_cast<size_t>(t) * c] = static_cast<uint8_t>(sum / n);
        sum = 0;
        a = 0;
      } else {
        // This source pixel straddles two outputs: n - a units complete the current one and the
        // rest opens the next. As m < n, the carried part can never fill an output by itself.
        uint64_t v = i < n ? s[static_cast<size_t>(i) * c] : 0;
        d[static_cast<size_t>(t) * c] = static_cast<uint8_t>((sum + (n - a) * v) / n);
        a = m - (n - a);
        sum = a * v;
        ++i;
      }
    }
    // The last output pixel takes whatever source pixels remain; with the carried part they come
    // to exactly n units.
    for (; i < n; ++i) sum += table[s[static_cast<size_t>(i) * c]];
    d[static_cast<size_t>(m - 1) * c] = static_cast<uint8_t>(sum / n);
  }
}

// Enlargement of n pixels onto m (m >= n), c channels.
void EnlargeRow(uint8_t* out, uint32_t m, const uint8_t* src, uint32_t n, int c) {
  // Positions are counted in units of 1 / (2m) of a source pixel, so a step of n / m is 2n and the
  // half-pixel shift is m, all without fractions. With n = 2 and m = 4 the outputs are s0, s0, (s0
  // + s1) / 2, s1.
  const uint64_t A = 2 * static_cast<uint64_t>(m), step = 2 * static_cast<uint64_t>(n);
  for (int ch = 0; ch < c; ++ch) {
    const uint8_t* s = src + ch;
    uint8_t* d = out + ch;
    uint32_t t = 0;
    uint64_t b = 0;
    // Outputs that fall before source pixel 0 repeat it. The loop always ends with b >= m, since m
    // steps alone reach 2nm, so the subtraction below cannot wrap.
    for (; b < m && t < m; b += step) d[static_cast<size_t>(t++) * c] = s[0];
    b -= m;
    for (uint32_t left = 0; left + 1 < n && t < m;) {
      uint64_t l = s[static_cast<size_t>(left) * c], r = s[static_cast<size_t>(left + 1) * c];
      d[static_cast<size_t>(t++) * c] = static_cast<uint8_t>(((A - b) * l + b * r) / A);
      b += step;
      // One subtraction is enough because step <= A when m >= n; a reduction passed here would
      // need to skip several source pixels at a time.
      if (b >= A) {
        b -= A;
        ++left;
      }
    }
    // Past the last source pixel there is no right neighbour to blend with. A one-pixel source
    // skips the loop above and fills the whole row from its only pixel.
    const uint8_t last = s[static_cast<size_t>(n - 1) * c];
    while (t < m) d[static_cast<size_t>(t++) * c] = last;
  }
}

// Destination mask rows walked upward, staying inside the mask's data.
struct MaskWalk {
  const RunMask* mask = nullptr;
  const uint8_t* row = nullptr;
  int y = 0;

  void Next() {
    // A null row means the destination has no mask and stays null for the whole walk.
    if (!row) return;
    ++y;
    static const uint8_t kEmpty[6] = {6, 0, 0, 0, 0, 0};
    // kEmpty is static, so its address identifies a walk that has already run off the mask, and
    // the walk then stays there. Going to null instead would mean no mask at all and let whole
    // spans through.
    if (row == kEmpty || y >= mask->height) {
      row = kEmpty;
      return;
    }
    uint32_t length = RasterRunMaskRecordLength(row);
    const uint8_t* next = row + length;
    const uint8_t* end = mask->data + mask->dataSize;
    // The next record must have room for its 6-byte minimum before its length is read, and must
    // then end inside the data.
    if (length < 6 || next + 6 > end || RasterRunMaskRecordLength(next) < 6 ||
        next + RasterRunMaskRecordLength(next) > end)
      row = kEmpty;
    else
      row = next;
  }
};

// Holds the source cursor and the horizontal resampling set-up. Fetch must be called once per
// source row in order, as each call advances srcRow by srcStride. n and w are the source and
// destination widths, c the channels; `table` must hold v x w and is read only when w < n.
struct Scaler {
  // Source side.
  const uint8_t* srcRow = nullptr;
  ptrdiff_t srcStride = 0;
  int srcBit = 0;
  const RasterPalette* srcPalette = nullptr;
  RasterRowKind kind = RASTER_ROWS_GREY;
  uint32_t n = 0, w = 0;
  int c = 1;
  uint8_t* conversion = nullptr;
  uint64_t table[256];

  // One source row, converted and resampled across into `out`; the source
  // pointer moves on.
  void Fetch(uint8_t* out) {
    // Kinds without a conversion are resampled straight from the bitmap's row; the others go
    // through `conversion`, which must hold n pixels of the working type.
    const uint8_t* row = srcRow;
    switch (kind) {
      case RASTER_ROWS_MONO_AS_GREY: RasterMonoToGreyRow(conversion, srcRow, srcBit, n); row = conversion; break;
      case RASTER_ROWS_MONO_AS_RGB: RasterMonoToRgbRow(conversion, srcRow, srcBit, n); row = conversion; break;
      case RASTER_ROWS_INDEX_AS_RGB: RasterExpandIndexRow8(conversion, srcRow, srcPalette, n); row = conversion; break;
      case RASTER_ROWS_INDEX_AS_GREY: RasterIndexToGreyRow(conversion, srcRow, srcPalette, n); row = conversion; break;
      default: break;
    }
    if (w < n)
      ReduceRow(out, w, row, n, c, table);
    else
      EnlargeRow(out, w, row, n, c);
    srcRow += srcStride;
  }
};

}  // namespace

// The most rows the ring must hold at once. Reducing 7 rows to 2 gives 3 + 2 = 5, while one
// destination row uses at most 4. Enlarging needs just the two rows being blended.
int RasterSmoothRingRows(int sourceRows, int destRows) {
  if (destRows <= 0) return 2;
  return destRows < sourceRows ? sourceRows / destRows + 2 : 2;
}

int RasterScaledBlitRows(const RasterContext* context, RasterBitmap* dst, const RasterRect* dstRect,
                         const RasterBitmap* src, const RasterRect* srcRect, uint32_t flags,
                         int workingType, RasterRowKind kind, BlitSpanFn callback) {
  if (!dst || !src || !dstRect || !srcRect || !callback) return 0;
  const int b = WorkingBytes(workingType);
  if (!b) return 0;
  const int W = RectWidth(dstRect), H = RectHeight(dstRect);
  const int N = RectWidth(srcRect), R = RectHeight(srcRect);
  // An empty destination is success with nothing to draw, tested first so that it wins over an
  // empty source, which is a failure.
  if (W == 0 || H == 0) return 1;
  if (N == 0 || R == 0) return 0;
  // A bitmap without pixels that only describes the working type: it acts as the source in the
  // set-up towards the destination and as the destination in the set-up from the source.
  RasterBitmap* work = RasterCreateBitmapOverBits(workingType, dst->width, dst->height, 0, 0, nullptr);
  if (!work) return 0;
  BlitRowState a, sb;
  uint8_t* outPixel = nullptr;
  const uint8_t* outMask = nullptr;
  const uint8_t* outPlane = nullptr;
  const uint8_t* unused[3] = {nullptr, nullptr, nullptr};
  RasterSetupBlitRow(&a, context, &outPixel, &outMask, &outPlane, &unused[0], &unused[1],
                     &unused[2], dst, dstRect, work, dstRect, flags);
  // Finished rows are built from the first byte of `output`, wherever the rectangle starts in the
  // bitmap.
  a.sourceBitOffset = 0;
  const uint8_t* in = nullptr;
  const uint8_t* inMask = nullptr;
  const uint8_t* inPlane = nullptr;
  RasterSetupBlitRow(&sb, context, nullptr, nullptr, nullptr, &in, &inMask, &inPlane, work, dstRect,
                     src, srcRect, flags);
  const int k = RasterSmoothRingRows(R, H);
  const size_t rowBytes = (static_cast<size_t>(b) * W + 3) & ~size_t{3};
  uint8_t* ringBlock = nullptr;
  uint8_t** ring = nullptr;
  uint8_t* output = nullptr;
  uint64_t* acc = nullptr;
  uint8_t* snapshot = nullptr;
  Scaler sc;
  int result = 0;
  // A source clip mask or weight plane has no resampling here, so the call returns 0 before
  // anything is drawn.
  if (inMask || inPlane) goto done;
  ringBlock = static_cast<uint8_t*>(RasterAlloc(rowBytes * static_cast<size_t>(k)));
  ring = static_cast<uint8_t**>(RasterAlloc(sizeof(uint8_t*) * static_cast<size_t>(k)));
  output = static_cast<uint8_t*>(RasterAlloc(rowBytes));
  sc.conversion = static_cast<uint8_t*>(RasterAlloc(static_cast<size_t>(b) * (N > W ? N : W)));
  if (!ringBlock || !ring || !output || !sc.conversion) goto done;
  if (H < R) {
    acc = static_cast<uint64_t*>(RasterAlloc(sizeof(uint64_t) * static_cast<size_t>(b) * W));
    if (!acc) goto done;
  }
  for (int i = 0; i < k; ++i) ring[i] = ringBlock + rowBytes * static_cast<size_t>(i);
  sc.srcRow = in;
  sc.srcStride = static_cast<ptrdiff_t>(src->stride);
  sc.srcBit = sb.sourceBitOffset;
  sc.srcPalette = sb.sourcePalette;
  sc.kind = kind;
  sc.n = static_cast<uint32_t>(N);
  sc.w = static_cast<uint32_t>(W);
  sc.c = b;
  for (int v = 0; v < 256; ++v) sc.table[v] = static_cast<uint64_t>(v) * W;
  // A source that shares memory with the destination is read from a copy,
  // since destination rows are written while later source rows are read.
  if (src->bits && dst->bits) {
    // The byte range of the source rectangle is tested against the whole destination image, so
    // rows that merely share the bitmap also cause a copy.
    const uint8_t* s0 = in;
    const uint8_t* s1 = s0 + static_cast<ptrdiff_t>(R - 1) * sc.srcStride +
                        (static_cast<size_t>(sb.sourceBitOffset) + static_cast<size_t>(N) * src->bitsPerPixel + 7) / 8;
    const uint8_t* d0 = dst->bits;
    const uint8_t* d1 = d0 + dst->imageSize;
    if (s0 < d1 && d0 < s1) {
      size_t span = (static_cast<size_t>(sb.sourceBitOffset) + static_cast<size_t>(N) * src->bitsPerPixel + 7) / 8;
      snapshot = static_cast<uint8_t*>(RasterAlloc(span * static_cast<size_t>(R)));
      if (!snapshot) goto done;
      // Each copied row starts at the same byte as the original, so srcBit still applies; only the
      // stride changes, to the packed row size.
      for (int y = 0; y < R; ++y)
        std::memcpy(snapshot + span * y, s0 + y * sc.srcStride, span);
      sc.srcRow = snapshot;
      sc.srcStride = static_cast<ptrdiff_t>(span);
    }
  }
  {
    MaskWalk mask;
    if (outMask) {
      mask.mask = dst->clipMask;
      mask.row = outMask;
      mask.y = dstRect->bottom;
    }
    const ptrdiff_t planeStride =
        outPlane ? static_cast<ptrdiff_t>(dst->transparency->stride) : 0;
    const size_t bytes = static_cast<size_t>(b) * W;
    ProgressTracker progress;
    RasterProgressBegin(&progress, context, static_cast<uint32_t>(H));
    // Hands the finished `output` row to the callback as its source, then moves the destination
    // pixel, mask and plane together one row up. `output` must be complete before each call.
    auto emit = [&]() {
      callback(&a, outPixel, mask.row, outPlane, output, nullptr, nullptr);
      outPixel += dst->stride;
      mask.Next();
      if (outPlane) outPlane += planeStride;
    };
    if (H < R) {
      // Each source row is worth H units, each destination row R units.
      uint64_t vt[256];
      for (int v = 0; v < 256; ++v) vt[v] = static_cast<uint64_t>(v) * H;
      // `avail` counts the unread rows at the front of the ring, `next` the source rows fetched so
      // far.
      int avail = k < R ? k : R, next = avail;
      for (int i = 0; i < avail; ++i) sc.Fetch(ring[i]);
      std::memset(acc, 0, sizeof(uint64_t) * bytes);
      uint64_t filled = 0;
      const uint64_t RR = static_cast<uint64_t>(R), HH = static_cast<uint64_t>(H);
      // With R = 5 and H = 2, the first output is (2 r0 + 2 r1 + 1 r2) / 5. One unit of r2 stays
      // in `acc`, and r3 and r4 bring it to 5 for the second.
      for (int j = 0; j < H; ++j) {
        // The tick comes before the row is drawn, so a stop returns 0 and leaves the rows already
        // drawn in place.
        if (!RasterProgressTick(&progress)) goto done;
        int used = 0;
        bool out = false;
        while (!out && used < avail) {
          const uint8_t* row = ring[used++];
          if (filled + HH <= RR) {
            for (size_t x = 0; x < bytes; ++x) acc[x] += vt[row[x]];
            filled += HH;
            // For the last destination row `out` stays false even when the sum is full, so that
            // the division after the loop writes it.
            if (filled == RR && j + 1 < H) {
              for (size_t x = 0; x < bytes; ++x) {
                output[x] = static_cast<uint8_t>(acc[x] / RR);
                acc[x] = 0;
              }
              filled = 0;
              out = true;
            }
          } else {
            // The row's remainder moves into `acc` at once, which frees its ring slot for
            // refilling. H < R keeps that remainder below a full destination row.
            const uint64_t part = RR - filled, rest = HH - part;
            for (size_t x = 0; x < bytes; ++x) {
              output[x] = static_cast<uint8_t>((acc[x] + part * row[x]) / RR);
              acc[x] = rest * row[x];
            }
            filled = rest;
            out = true;
          }
        }
        if (!out)  // the last row takes all that remains
          for (size_t x = 0; x < bytes; ++x) output[x] = static_cast<uint8_t>(acc[x] / RR);
        emit();
        // Rotate the used rows to the back and refill them.
        if (used > 0 && j + 1 < H) {
          // Only the pointers move: unread rows come to the front in order and the used buffers
          // follow. With R = 5 and H = 2 the ring has 4 slots; after 3 are used, r3 is first and
          // r4 is fetched behind it.
          std::rotate(ring, ring + used, ring + k);
          avail -= used;
          int fetch = used < R - next ? used : R - next;
          for (int i = 0; i < fetch; ++i) sc.Fetch(ring[avail + i]);
          avail += fetch;
          next += fetch;
        }
      }
    } else {
      // Position p in units of 1 / (2H) of a source row.
      const uint64_t twoH = 2 * static_cast<uint64_t>(H), twoR = 2 * static_cast<uint64_t>(R);
      uint8_t* F = ring[0];
      uint8_t* S = ring[1];
      sc.Fetch(F);
      uint64_t p = 0;
      int j = 0;
      while (j < H) {
        if (!RasterProgressTick(&progress)) goto done;
        std::memcpy(output, F, bytes);
        emit();
        ++j;
        p += twoR;
        // p has reached H by the time j reaches H, as each step adds 2R, so subtracting H
        // afterwards does not wrap.
        if (p >= static_cast<uint64_t>(H)) break;
      }
      p -= H;
      int nextRow = 1;
      if (R > 1) sc.Fetch(S);
      for (; j < H; ++j) {
        if (!RasterProgressTick(&progress)) goto done;
        if (nextRow >= R) {
          std::memcpy(output, S, bytes);
        } else {
          for (size_t x = 0; x < bytes; ++x)
            output[x] = static_cast<uint8_t>(((twoH - p) * F[x] + p * S[x]) / twoH);
          p += twoR;
          // R <= H keeps each step within one source row, so a single swap and fetch suffices.
          if (p >= twoH) {
            p -= twoH;
            uint8_t* t = F;
            F = S;
            S = t;
            ++nextRow;
            // Once the last source row has become F, S gets a copy of it, because the branch for
            // nextRow >= R reads S.
            if (nextRow < R)
              sc.Fetch(S);
            else
              std::memcpy(S, F, bytes);
          }
        }
        emit();
      }
    }
  }
  result = 1;
done:
  // Every exit after `work` exists passes here, so the block pointers are set to null before the
  // first goto.
  RasterFreeBlock(snapshot);
  RasterFreeBlock(acc);
  RasterFreeBlock(sc.conversion);
  RasterFreeBlock(output);
  RasterFreeBlock(ring);
  RasterFreeBlock(ringBlock);
  RasterFreeBitmap(work);
  return result;
}
