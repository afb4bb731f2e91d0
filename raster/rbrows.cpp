// The blit row engine: row state, span splitting by the clip mask, the
// unscaled driver, the pair driver and its nearest-neighbour path.
#include "raster/rbrows.h"

#include <cstring>

#include "raster/rbbitmap.h"
#include "raster/rbcontext.h"
#include "raster/rbengine.h"
#include "raster/rbfamily.h"
#include "raster/rbmask.h"
#include "raster/rbpalette.h"
#include "raster/rbplane.h"
#include "raster/rbrowops.h"

namespace {

// A row record with one clear run of 0: the row of a clip mask that the
// mask does not reach (above its height or past its data) holds no pixel.
const uint8_t kEmptyMaskRow[6] = {6, 0, 0, 0, 0, 0};

// A mask object without data counts as no mask, so the rows are left unclipped rather than empty.
bool HasMaskData(const RasterBitmap* b) { return b->clipMask && b->clipMask->data; }

// The record of mask row `row`, or the empty record outside the mask.
const uint8_t* FirstMaskRow(const RunMask* mask, int row) {
  const uint8_t* rec = RasterRunMaskRow(mask, row);
  return rec ? rec : kEmptyMaskRow;
}

// The record after `rec`, which is row `row` - 1.  Stays inside the data.
const uint8_t* NextMaskRow(const RunMask* mask, const uint8_t* rec, int row) {
  // The empty record is a separate constant outside the mask's data, so stepping on by its length
  // would leave the array. Once a cursor reaches it, it stays there.
  if (rec == kEmptyMaskRow || row < 0 || row >= mask->height) return kEmptyMaskRow;
  // A record states its own length in bytes, and the next one follows directly after it.
  uint32_t length = RasterRunMaskRecordLength(rec);
  const uint8_t* next = rec + length;
  const uint8_t* end = mask->data + mask->dataSize;
  // The six bytes of the smallest record must fit before the length of the next one may be read.
  // With 20 bytes of data, a record ending at offset 18 has no successor, since 18 + 6 > 20.
  if (length < 6 || next < mask->data || next + 6 > end) return kEmptyMaskRow;
  if (RasterRunMaskRecordLength(next) < 6 || next + RasterRunMaskRecordLength(next) > end)
    return kEmptyMaskRow;
  return next;
}

// Row pointers of one side, moved from row to row by the drivers.
struct RowCursor {
  uint8_t* pixel = nullptr;
  // Null when the side is not clipped, and it then stays null on every row. This differs from the
  // empty record, which lets no pixel through.
  const uint8_t* mask = nullptr;
  const uint8_t* plane = nullptr;
  ptrdiff_t stride = 0;
  const RunMask* runMask = nullptr;
  // Number of the row that mask describes. It must move together with mask, since NextMaskRow ends
  // the mask by this number.
  int maskRow = 0;
  ptrdiff_t planeStride = 0;

  void Advance() {
    pixel += stride;
    if (mask) mask = NextMaskRow(runMask, mask, ++maskRow);
    if (plane) plane += planeStride;
  }
};

// Fills in the steps only; the row pointers come from RasterSetupBlitRow. The starting mask row is
// the bottom of the rectangle, the same row whose record the setup looked up, and the rows then
// run upwards.
void SideCursor(RowCursor* c, const RasterBitmap* b, const RasterRect* r) {
  c->stride = static_cast<ptrdiff_t>(b->stride);
  c->runMask = b->clipMask;
  c->maskRow = r->bottom;
  c->planeStride = b->transparency ? static_cast<ptrdiff_t>(b->transparency->stride) : 0;
}

// Bytes of one side's row span: from the first pixel's byte to the last's.
size_t SpanBytes(int bitOffset, int width, int bits) {
  // Rounds up to whole bytes: 10 one-bit pixels from bit 3 end at bit 12, and (3 + 10 + 7) / 8
  // gives 2 bytes.
  return (static_cast<size_t>(bitOffset) + static_cast<size_t>(width) * bits + 7) / 8;
}

// A copy of the source rectangle's bytes taken when the source rows overlap
// the destination rows (the same bitmap, or headers over the same bits).
// Identical spans need none: every kernel reads a pixel before it writes it.
struct SourceSnapshot {
  // Stays null when no copy was needed. The snapshot must outlive the row loop, because the
  // caller's source pointer may point into this block.
  uint8_t* block = nullptr;
  ~SourceSnapshot() { RasterFreeBlock(block); }

  // Returns false when a needed copy cannot be allocated.  The byte counts
  // are those of one row span of each side.
  bool Take(const uint8_t** srcPixel, ptrdiff_t* srcStride, size_t srcBytes, int srcRows,
            const uint8_t* dstPixel, ptrdiff_t dstStride, size_t dstBytes, int dstRows,
            bool sameLayout) {
    if (srcRows <= 0 || dstRows <= 0) return true;
    const uint8_t* s0 = *srcPixel;
    // One past the last byte of the last row, not a whole stride further: 3 rows of 5 bytes with
    // stride 16 end at s0 + 37.
    const uint8_t* s1 = s0 + (srcRows - 1) * *srcStride + srcBytes;
    const uint8_t* d0 = dstPixel;
    const uint8_t* d1 = d0 + (dstRows - 1) * dstStride + dstBytes;
    // Compares whole address ranges, so two side-by-side rectangles of one bitmap count as
    // overlapping and are copied although they share no byte. Ranges that merely touch do not
    // overlap.
    if (s1 <= d0 || d1 <= s0) return true;
    if (s0 == d0 && sameLayout) return true;
    block = static_cast<uint8_t*>(RasterAlloc(srcBytes * static_cast<size_t>(srcRows)));
    if (!block) return false;
    for (int y = 0; y < srcRows; ++y)
      std::memcpy(block + srcBytes * y, s0 + y * *srcStride, srcBytes);
    *srcPixel = block;
    *srcStride = static_cast<ptrdiff_t>(srcBytes);
    return true;
  }
};

// Nearest adapters: one source row resampled to the destination width.
enum NearestAdapter { kBytes, kTriplets, kQuads, kBits, kMonoBytes };

// Here m is the destination width and n the source width. The conversion buffer is used by
// kMonoBytes alone and must hold n bytes; srcBit matters only to the two adapters that read 1-bit
// rows.
void NearestRow(NearestAdapter adapter, uint8_t* out, const uint8_t* src, int srcBit, uint32_t m,
                uint32_t n, uint8_t* conversion) {
  switch (adapter) {
    case kBytes: RasterScaleRowNearest8(out, src, m, n); break;
    case kTriplets: RasterScaleRowNearest24(out, src, m, n); break;
    case kQuads: RasterScaleRowNearest32(out, src, m, n); break;
    case kBits: RasterScaleRowNearest1(out, src, srcBit, m, n); break;
    case kMonoBytes:
      // The bits are widened to grey bytes before scaling, so the callback receives grey rows
      // instead of 1-bit rows.
      RasterMonoToGreyRow(conversion, src, srcBit, n);
      RasterScaleRowNearest8(out, conversion, m, n);
      break;
  }
}

// The pairs of bitmap types the drivers serve.
struct PairDriver {
  int source, dest;
  // The bitmap type, and below it the row kind, handed to RasterScaledBlitRows for the smooth
  // path.
  int smoothType;
  RasterRowKind smoothKind;
  // True where smoothType differs from the source type. The direct callback expects rows of the
  // source's type, so converted rows need the final one.
  bool smoothFinal;
  int nearestType;  // RASTER_PALETTED: 8-bit rows over the source's palette
  NearestAdapter nearest;
  // The same rule for the nearest path. It is true for mono to mono alone, where the working rows
  // are grey; the other pairs keep the source's type.
  bool nearestFinal;
};

constexpr int M = RASTER_MONO, G = RASTER_GREY, R = RASTER_RGB, K = RASTER_CMYK,
              P = RASTER_PALETTED;

// A pair that is not listed is declined by the driver. CMYK, for one, is served only onto CMYK.
const PairDriver kPairs[] = {
    {M, M, G, RASTER_ROWS_MONO_AS_GREY, true, G, kMonoBytes, true},
    {G, G, G, RASTER_ROWS_GREY, false, G, kBytes, false},
    {P, P, R, RASTER_ROWS_INDEX_AS_RGB, true, P, kBytes, false},
    {K, K, K, RASTER_ROWS_CMYK, false, K, kQuads, false},
    {G, M, G, RASTER_ROWS_GREY, false, G, kBytes, false},
    {P, M, R, RASTER_ROWS_INDEX_AS_RGB, true, P, kBytes, false},
    {R, M, R, RASTER_ROWS_RGB, false, R, kTriplets, false},
    {M, G, G, RASTER_ROWS_MONO_AS_GREY, true, M, kBits, false},
    {P, G, G, RASTER_ROWS_INDEX_AS_GREY, true, P, kBytes, false},
    {R, G, R, RASTER_ROWS_RGB, false, R, kTriplets, false},
    {M, R, R, RASTER_ROWS_MONO_AS_RGB, true, M, kBits, false},
    {G, R, G, RASTER_ROWS_GREY, false, G, kBytes, false},
    {P, R, R, RASTER_ROWS_INDEX_AS_RGB, true, P, kBytes, false},
    {R, P, R, RASTER_ROWS_RGB, false, R, kTriplets, false},
    {M, P, G, RASTER_ROWS_MONO_AS_GREY, true, M, kBits, false},
    {G, P, G, RASTER_ROWS_GREY, false, G, kBytes, false},
    {R, R, R, RASTER_ROWS_RGB, false, R, kTriplets, false},
};

const PairDriver* FindPair(const RasterBitmap* dst, const RasterBitmap* src) {
  // The table knows types but not depths, so paletted bitmaps that do not have 8 bits per pixel
  // are refused before the search.
  if ((dst->type == P && dst->bitsPerPixel != 8) || (src->type == P && src->bitsPerPixel != 8))
    return nullptr;
  for (const PairDriver& p : kPairs)
    if (p.source == src->type && p.dest == dst->type) return &p;
  return nullptr;
}

// Edges are inclusive: left 3 and right 7 give 5 pixels, and right = left - 1 gives 0. Heights
// count from bottom up to top in the same way.
int RectWidth(const RasterRect* r) { return r->right < r->left ? 0 : r->right - r->left + 1; }
int RectHeight(const RasterRect* r) { return r->top < r->bottom ? 0 : r->top - r->bottom + 1; }

// The nearest-neighbour path of a scaled blit.
int NearestBlit(const RasterContext* context, RasterBitmap* dst, const RasterRect* dstRect,
                const RasterBitmap* src, const RasterRect* srcRect, uint32_t flags,
                const PairDriver& pair, BlitSpanFn callback) {
  // Stands for the working rows in the two setups below, giving them a type, depth and palette.
  // The pixels themselves pass through the row buffer, not through this bitmap. It has the
  // destination's size so that dstRect applies to it as well.
  RasterBitmap* work =
      pair.nearestType == RASTER_PALETTED
          ? RasterCreatePalettedOverBits(src->palette, dst->width, dst->height, 8, 1, 0, 0, nullptr)
          : RasterCreateBitmapOverBits(pair.nearestType, dst->width, dst->height, 0, 0, nullptr);
  if (!work) return 0;
  BlitRowState a, b;
  RowCursor out;
  const uint8_t* unusedPixel = nullptr;
  const uint8_t* unusedMask = nullptr;
  const uint8_t* unusedPlane = nullptr;
  // State a describes the step from working row to destination. The unused source pointers must
  // still be passed: with a null source plane argument the setup would choose a kernel for the
  // destination's own type as source.
  RasterSetupBlitRow(&a, context, &out.pixel, &out.mask, &out.plane, &unusedPixel, &unusedMask,
                     &unusedPlane, dst, dstRect, work, dstRect, flags);
  SideCursor(&out, dst, dstRect);
  const uint8_t* in = nullptr;
  const uint8_t* inMask = nullptr;
  const uint8_t* inPlane = nullptr;
  // State b describes the reading side. Just its source bit offset and depth are used, so no
  // destination pointers are requested.
  RasterSetupBlitRow(&b, context, nullptr, nullptr, nullptr, &in, &inMask, &inPlane, work, dstRect,
                     src, srcRect, flags);
  int result = 0;
  uint8_t* conversion = nullptr;
  uint8_t* row = nullptr;
  const int m = RectWidth(dstRect), n = RectWidth(srcRect);
  const int rows = RectHeight(srcRect), dstRows = RectHeight(dstRect);
  // Whole bytes per working pixel, rounded up: 1 for 1-bit and 8-bit rows, 3 for 24-bit and 4 for
  // 32-bit. For 1-bit rows this is more than the packed bits need.
  const size_t bytes = (static_cast<size_t>(work->bitsPerPixel) + 7) / 8;
  ptrdiff_t inStride = static_cast<ptrdiff_t>(src->stride);
  SourceSnapshot snapshot;
  // The resampling carries no source mask or plane along, so such a blit is declined before a
  // pixel is written. The locals stand above this point because a goto may not jump over an
  // initialisation; the braces further down serve the same end.
  if (inMask || inPlane) goto done;
  conversion = static_cast<uint8_t*>(RasterAlloc(bytes * static_cast<size_t>(n) + 1));
  row = static_cast<uint8_t*>(RasterAlloc(bytes * static_cast<size_t>(m) + 1));
  if (!conversion || !row) goto done;
  // The working rows carry no source phase: they start at bit 0.
  a.sourceBitOffset = 0;
  // The layout is passed as different even for equal positions: with scaled rows, a written row
  // can cover source rows that have not been read yet.
  if (!snapshot.Take(&in, &inStride, SpanBytes(b.sourceBitOffset, n, b.sourceBits), rows,
                     out.pixel, out.stride, SpanBytes(a.destBitOffset, m, a.destBits), dstRows,
                     false))
    goto done;
  {
    ProgressTracker progress;
    RasterProgressBegin(&progress, context, static_cast<uint32_t>(rows));
    for (int i = 0; i < rows; ++i, in += inStride) {
      // Stopping here returns 0 but leaves the rows written so far in the destination.
      if (!RasterProgressTick(&progress)) goto done;
      // The loop runs over source rows. When shrinking, some give 0 and are skipped before any
      // resampling; when enlarging, one resampled row serves k destination rows.
      int k = RasterRowRepeatCount(rows, dstRows, i);
      if (k <= 0) continue;
      NearestRow(pair.nearest, row, in, b.sourceBitOffset, static_cast<uint32_t>(m),
                 static_cast<uint32_t>(n), conversion);
      for (; k > 0; --k) {
        callback(&a, out.pixel, out.mask, out.plane, row, nullptr, nullptr);
        // Moves on for each repeat too, so every copy of the row is clipped by its own mask row
        // and weighted by its own plane row.
        out.Advance();
      }
    }
  }
  result = 1;
done:
  RasterFreeBlock(conversion);
  RasterFreeBlock(row);
  RasterFreeBitmap(work);
  return result;
}

}  // namespace

void RasterSetupBlitRow(BlitRowState* state, const RasterContext* context, uint8_t** dstPixel,
                        const uint8_t** dstMaskRow, const uint8_t** dstPlane,
                        const uint8_t** srcPixel, const uint8_t** srcMaskRow,
                        const uint8_t** srcPlane, RasterBitmap* dst, const RasterRect* dstRect,
                        const RasterBitmap* src, const RasterRect* srcRect, uint32_t flags) {
  // The fields of a side that is not given stay 0, as does a mask origin when no mask is handed
  // out.
  std::memset(state, 0, sizeof *state);
  const uint8_t* dPlane = nullptr;
  const uint8_t* sPlane = nullptr;
  if (dst) {
    state->destPalette = dst->palette;
    state->destBits = dst->bitsPerPixel;
    state->spanWidth = RectWidth(dstRect);
    // Position of the first pixel within its byte: a 1-bit pixel at x = 13 gives 5, and depths of
    // whole bytes give 0. The product is taken in 64 bits because x times the depth can exceed an
    // int.
    state->destBitOffset = static_cast<int32_t>(
        (static_cast<int64_t>(dst->bitsPerPixel) * dstRect->left) & 7);
    if (dstPixel) *dstPixel = RasterPixelAddress(dst, dstRect->left, dstRect->bottom);
    const uint8_t* mask = nullptr;
    // The mask is used only on request. Its runs are in bitmap coordinates, so the left edge is
    // kept as the origin from which span offsets are measured.
    if ((flags & BLIT_DST_CLIP) && HasMaskData(dst)) {
      mask = FirstMaskRow(dst->clipMask, dstRect->bottom);
      state->destMaskOrigin = dstRect->left;
    }
    if (dstMaskRow) *dstMaskRow = mask;
    // The plane has one byte per pixel whatever the bitmap's depth, so the left edge is added
    // directly.
    if ((flags & BLIT_DST_PLANE) && dst->transparency)
      dPlane = dst->transparency->data +
               static_cast<ptrdiff_t>(dst->transparency->stride) * dstRect->bottom + dstRect->left;
    if (dstPlane) *dstPlane = dPlane;
    // Paletted destinations look colours up through their inverse map: build
    // it once here rather than leave the kernels without one.
    if (dstPixel && dst->type == RASTER_PALETTED && dst->bitsPerPixel == 8)
      RasterPreparePaletteLookup(dst->palette);
  }
  if (src) {
    state->sourcePalette = src->palette;
    state->sourceBits = src->bitsPerPixel;
    state->sourceBitOffset = static_cast<int32_t>(
        (static_cast<int64_t>(src->bitsPerPixel) * srcRect->left) & 7);
    if (srcPixel) *srcPixel = RasterPixelAddress(src, srcRect->left, srcRect->bottom);
    const uint8_t* mask = nullptr;
    if ((flags & BLIT_SRC_CLIP) && HasMaskData(src)) {
      mask = FirstMaskRow(src->clipMask, srcRect->bottom);
      state->sourceMaskOrigin = srcRect->left;
    }
    if (srcMaskRow) *srcMaskRow = mask;
    if ((flags & BLIT_SRC_PLANE) && src->transparency)
      sPlane = src->transparency->data +
               static_cast<ptrdiff_t>(src->transparency->stride) * srcRect->bottom + srcRect->left;
    if (srcPlane) *srcPlane = sPlane;
  }
  // Without a context the row is merged in mode 0 at full opacity, 255.
  state->mergeMode = context ? context->mergeMode : 0;
  state->opacity = context ? context->opacity : 255;
  // The kernel by the weight rows actually handed out.
  const uint8_t* dw = (dst && dstPlane) ? dPlane : nullptr;
  // A caller that takes no destination plane gets a kernel without weights, even if the flags ask
  // for the plane and the bitmap has one.
  if (!dst || !dstPlane) {
    state->kernel = RasterSelectSpanKernel(context, dst, nullptr, src, nullptr);
  } else if (!src || !srcPlane) {
    // With no source side the destination stands in as the source, giving a kernel between two
    // rows of the same type.
    state->kernel = RasterSelectSpanKernel(context, dst, dw, dst, nullptr);
  } else {
    // Null planes are passed on as they are, so the choice reflects the weights the rows really
    // have.
    state->kernel = RasterSelectSpanKernel(context, dst, dw, src, sPlane);
  }
}

// The kernels take one extra argument per side: for 1-bit rows the bit offset of the first pixel,
// otherwise the palette. It goes with the byte offset below, and both must be computed for the
// same span offset.
RasterAux RasterBlitDestAux(const BlitRowState* state, int offset) {
  if (state->destBits == 1) return (state->destBitOffset + offset) & 7;
  return RasterPaletteAux(state->destPalette);
}

RasterAux RasterBlitSourceAux(const BlitRowState* state, int offset) {
  if (state->sourceBits == 1) return (state->sourceBitOffset + offset) & 7;
  return RasterPaletteAux(state->sourcePalette);
}

int RasterBlitDestByteOffset(const BlitRowState* state, int offset) {
  // With a bit offset of 5, span pixel 6 is bit 11 of the row: byte 1 here and bit 3 from
  // RasterBlitDestAux. At 24 bits, pixel 4 lies at byte 12.
  if (state->destBits == 1) return (state->destBitOffset + offset) >> 3;
  return offset * (state->destBits >> 3);
}

int RasterBlitSourceByteOffset(const BlitRowState* state, int offset) {
  if (state->sourceBits == 1) return (state->sourceBitOffset + offset) >> 3;
  return offset * (state->sourceBits >> 3);
}

// Calls the kernel once for each visible run of the mask, or once for the whole span when there is
// no mask. The weight rows may be null; otherwise they hold one byte per pixel, counted from the
// start of the span.
int RasterSpanThroughDestMask(const BlitRowState* state, uint8_t* dst, const uint8_t* dstMask,
                              const uint8_t* src, const uint8_t* weightA, const uint8_t* weightB) {
  const int width = state->spanWidth;
  if (!dstMask) {
    state->kernel(dst, RasterBlitDestAux(state, 0), src, RasterBlitSourceAux(state, 0), weightA,
                  weightB, state->opacity, static_cast<uint32_t>(width),
                  static_cast<uint32_t>(state->mergeMode));
    return 1;
  }
  const int x0 = state->destMaskOrigin, x1 = x0 + width;
  int start = 0, length = 0;
  int index = RasterRunMaskFindRun(dstMask, x0, &start, &length);
  // The first run may begin left of the span. With x0 = 10 and width 20, a run of 12 from x = 5 is
  // cut to 10 to 16: n = 7 at offset 0.
  int d = start > x0 ? start : x0;
  while (index >= 0 && start < x1) {
    // The right end is cut in the same way: in that span a run of 10 from x = 25 gives n = 5 at
    // offset 15.
    int end = start + length < x1 ? start + length : x1;
    int n = end - d;
    // Skips runs without a pixel in the span, such as the run of length 0 in the empty record.
    if (n > 0) {
      int off = d - x0;
      state->kernel(dst + RasterBlitDestByteOffset(state, off), RasterBlitDestAux(state, off),
                    src + RasterBlitSourceByteOffset(state, off), RasterBlitSourceAux(state, off),
                    weightA ? weightA + off : nullptr, weightB ? weightB + off : nullptr,
                    state->opacity, static_cast<uint32_t>(n),
                    static_cast<uint32_t>(state->mergeMode));
    }
    int delta = 0;
    index = RasterRunMaskNextRun(dstMask, &delta, &length, index);
    if (index < 0) break;
    // The distance counts from the start of the previous run, not from its end or its clipped
    // start, which is why start is kept apart from d.
    start += delta;
    d = start;
  }
  return 1;
}

int RasterCopySpan(const BlitRowState* state, uint8_t* dst, const uint8_t* dstMask,
                   const uint8_t* dstPlane, const uint8_t* src, const uint8_t* srcMask,
                   const uint8_t* srcPlane) {
  // Applies the destination's clip mask alone. The two planes and the source mask are ignored, so
  // blits that need them require another callback.
  return RasterSpanThroughDestMask(state, dst, dstMask, src, nullptr, nullptr);
}

// The size comes from dstRect alone; srcRect supplies just its left and bottom edges. The source
// must therefore have as many pixels and rows from that corner.
int RasterBlitRows(const RasterContext* context, RasterBitmap* dst, const RasterRect* dstRect,
                   const RasterBitmap* src, const RasterRect* srcRect, uint32_t flags,
                   BlitSpanFn callback) {
  BlitRowState state;
  RowCursor d, s;
  const uint8_t* srcPixel = nullptr;
  RasterSetupBlitRow(&state, context, &d.pixel, &d.mask, &d.plane, &srcPixel, &s.mask, &s.plane, dst,
                     dstRect, src, srcRect, flags);
  SideCursor(&d, dst, dstRect);
  SideCursor(&s, src, srcRect);
  const int rows = RectHeight(dstRect);
  if (rows <= 0) return 1;
  SourceSnapshot snapshot;
  const int width = RectWidth(dstRect);
  // Equal stride, bit offset and depth mean that a pixel has the same place in both rows. Only
  // then may a blit onto the very same address do without a copy.
  bool sameLayout = s.stride == d.stride && state.sourceBitOffset == state.destBitOffset &&
                    state.sourceBits == state.destBits;
  if (!snapshot.Take(&srcPixel, &s.stride, SpanBytes(state.sourceBitOffset, width, state.sourceBits),
                     rows, d.pixel, d.stride, SpanBytes(state.destBitOffset, width, state.destBits),
                     rows, sameLayout))
    return 0;
  s.pixel = const_cast<uint8_t*>(srcPixel);  // only read through the callback's const source
  ProgressTracker progress;
  RasterProgressBegin(&progress, context, static_cast<uint32_t>(rows));
  int result = 1;
  for (int y = 0; y < rows; ++y) {
    if (progress.active && !RasterProgressTick(&progress)) return 0;
    int ok = callback(&state, d.pixel, d.mask, d.plane, s.pixel, s.mask, s.plane);
    // A failing row ends the blit at once when progress is tracked. Otherwise the remaining rows
    // are still drawn and the failure shows in the result.
    if (!ok) {
      if (progress.active) return 0;
      result = 0;
    }
    d.Advance();
    s.Advance();
  }
  return result;
}

// Tells how many of m destination rows show source row i of n. Over all i the counts add up to m,
// which keeps the output cursor of the nearest path inside the rectangle.
int RasterRowRepeatCount(int n, int m, int i) {
  if (n <= 0 || m <= 0 || i < 0 || i >= n) return 0;
  const int64_t N = n, Mm = m, I = i;
  if (m < n) {
    // A single destination row shows source row 0. Handling it here leaves m >= 2 and n >= 3
    // below, so n - 1 is a usable divisor.
    if (m == 1) return i == 0 ? 1 : 0;
    // Row i is kept when a multiple of n - 1 lies from p up to but not including q. The step m - 1
    // is smaller than n - 1, so a row is kept at most once, and the first and last rows are both
    // kept. For n = 5 and m = 3, p runs 0, 2, 4, 6, 8 against 4 and keeps rows 0, 2 and 4.
    int64_t p = I * (Mm - 1), q = (I + 1) * (Mm - 1);
    if (p % (N - 1) == 0) return 1;
    if (q / (N - 1) != p / (N - 1) && q % (N - 1) != 0) return 1;
    return 0;
  }
  if (m % n == 0) return m / n;
  // Row i covers the destination rows from lo up to but not including hi, each a rounded quotient.
  // For n = 3 and m = 5 the ranges are 0-2, 2-4 and 4-5, giving 2, 2 and 1.
  int64_t lo = I * Mm / N, r = I * Mm % N;
  if (r != 0 && 2 * r >= I) ++lo;
  int64_t hi = (I + 1) * Mm / N, r2 = (I + 1) * Mm % N;
  // Must round as lo does for row i + 1: 2 x r2 > i is the same test as 2 x r2 >= i + 1. Otherwise
  // neighbouring rows would leave gaps or overlap.
  if (2 * r2 > I) ++hi;
  return static_cast<int>(hi - lo);
}

// Picks one of three paths: unscaled rows, smooth scaling or nearest neighbour. The direct
// callback takes rows of the source's type, the final one rows already converted to the pair's
// working type. Returns 0 when the pair is not listed or direct is null.
int RasterBlitPairDriver(const RasterContext* context, RasterBitmap* dst, const RasterRect* dstRect,
                         const RasterBitmap* src, const RasterRect* srcRect, uint32_t flags,
                         BlitSpanFn direct, BlitSpanFn final) {
  const PairDriver* pair = FindPair(dst, src);
  if (!pair || !direct) return 0;
  // With no separate final callback, direct also receives the converted rows and must be able to
  // read them.
  if (!final) final = direct;
  if (RectWidth(dstRect) == RectWidth(srcRect) && RectHeight(dstRect) == RectHeight(srcRect))
    return RasterBlitRows(context, dst, dstRect, src, srcRect, flags, direct);
  // Smooth scaling needs a context whose quality is not 1 and more than one source row. A null
  // context or a one-row source takes the nearest path.
  if (context && context->quality != 1 && RectHeight(srcRect) > 1)
    return RasterScaledBlitRows(context, dst, dstRect, src, srcRect, flags, pair->smoothType,
                                pair->smoothKind, pair->smoothFinal ? final : direct);
  return NearestBlit(context, dst, dstRect, src, srcRect, flags, *pair,
                     pair->nearestFinal ? final : direct);
}

BlitSpanFn RasterSelectCopySpan(const RasterBitmap* bitmap, uint32_t flags) {
  if (!bitmap) return nullptr;
  // The flag decides by itself, before the type is looked at and whether or not the bitmap has a
  // plane.
  if (flags & BLIT_DST_PLANE) return RasterSelectDestPlaneSpan(bitmap);
  switch (bitmap->type) {
    case RASTER_RGB:
    case RASTER_CMYK:
    case RASTER_GREY:
    case RASTER_MONO: return RasterCopySpan;
    // Other paletted depths get no callback. Passed on as direct, the null makes
    // RasterBlitPairDriver return 0.
    case RASTER_PALETTED: return bitmap->bitsPerPixel == 8 ? RasterCopySpan : nullptr;
    default: return nullptr;
  }
}
