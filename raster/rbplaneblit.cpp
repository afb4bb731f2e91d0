// Plane- and mask-weighted copies (operations 7-13) and the helpers every
// family shares: the side kinds of the row state, the destination piece walk
// and source pixels as colour triples.
#include <cstring>

#include "raster/rbbitmap.h"
#include "raster/rbfamily.h"
#include "raster/rbmask.h"
#include "raster/rbplane.h"
#include "raster/rbrowops.h"

namespace {

// The depth picks the kind, and at 8 bits the palette decides between indices and plain grey.
// Another depth gives RASTER_SIDE_NONE, which RasterSourceTriples answers with zero triples.
RasterSideKind SideKind(int bits, const RasterPalette* palette) {
  switch (bits) {
    case 1: return RASTER_SIDE_MONO;
    case 8: return palette ? RASTER_SIDE_INDEX : RASTER_SIDE_GREY;
    case 24: return RASTER_SIDE_RGB;
    case 32: return RASTER_SIDE_CMYK;
    default: return RASTER_SIDE_NONE;
  }
}

// A mask header without data counts as no mask, so both pointers are tested.
bool HasMaskData(const RasterBitmap* b) { return b->clipMask && b->clipMask->data; }

// Rectangle edges are inclusive, hence the + 1: left 2 and right 5 make 4 columns. Rows run
// bottom-up, so top is the larger row number.
int RectWidth(const RasterRect* r) { return r->right - r->left + 1; }
int RectHeight(const RasterRect* r) { return r->top - r->bottom + 1; }

// A plane is read at the rectangle's pixels: it must reach them.
bool PlaneCovers(const RasterPlane* plane, const RasterRect* r) {
  // right and top are the last pixels read, so the plane must be strictly larger: a right edge of
  // 9 needs a width of at least 10.
  return plane && plane->data && r->left >= 0 && r->bottom >= 0 && plane->width > r->right &&
         plane->height > r->top;
}

// The source-mask run splitter: the kernel over the parts of a piece that
// the source mask row leaves open.  `k` is the piece's offset in the span,
// `n` its length.
void SourceMaskRuns(const BlitRowState* state, uint8_t* dst, const uint8_t* src,
                    const uint8_t* srcMask, const uint8_t* weightA, const uint8_t* weightB, int k,
                    int n) {
  // Moves the pointers to the same pixel of the span. Weights hold one byte per pixel and move by
  // off itself, while the pixel pointers need the helpers because their step depends on the depth.
  auto kernel = [&](int off, int count) {
    state->kernel(dst + RasterBlitDestByteOffset(state, off), RasterBlitDestAux(state, off),
                  src + RasterBlitSourceByteOffset(state, off), RasterBlitSourceAux(state, off),
                  weightA ? weightA + off : nullptr, weightB ? weightB + off : nullptr,
                  state->opacity, static_cast<uint32_t>(count),
                  static_cast<uint32_t>(state->mergeMode));
  };
  // Without a source mask the whole piece is one run.
  if (!srcMask) {
    kernel(k, n);
    return;
  }
  // m and e bound the piece in mask columns, e being one past its end. With origin 10, k 4 and n 6
  // they are 14 and 20. A run at 12 of length 5 is then cut to 14..16, and the kernel gets offset
  // 4 and count 3.
  const int m = state->sourceMaskOrigin + k, e = m + n;
  int start = 0, length = 0;
  int index = RasterRunMaskFindRun(srcMask, m, &start, &length);
  while (index >= 0 && start < e) {
    // The first run may begin before the piece and the last may end after it, so both ends are
    // cut.
    int from = start > m ? start : m;
    int to = start + length < e ? start + length : e;
    if (to > from) kernel(k + from - m, to - from);
    // The next run is given relative to this one: delta is added to start, while length is
    // replaced outright. A negative index ends the walk.
    int delta = 0;
    index = RasterRunMaskNextRun(srcMask, &delta, &length, index);
    start += delta;
  }
}

// Carries the row pointers through the void pointer of RasterForEachDestPiece. It lives on the
// stack of the span function and is valid just for that call.
struct MaskedPieces {
  uint8_t* dst;
  const uint8_t* src;
  const uint8_t* srcMask;
  const uint8_t* weightA;
  const uint8_t* weightB;
};

// Nests the two masks: the destination walk supplies the piece, and SourceMaskRuns splits it
// again, so the kernel reaches a pixel only where both masks are open.
void MaskedPiece(const BlitRowState* state, int offset, int count, void* data) {
  auto* p = static_cast<MaskedPieces*>(data);
  SourceMaskRuns(state, p->dst, p->src, p->srcMask, p->weightA, p->weightB, offset, count);
}

}  // namespace

RasterSideKind RasterBlitDestKind(const BlitRowState* state) {
  return SideKind(state->destBits, state->destPalette);
}

RasterSideKind RasterBlitSourceKind(const BlitRowState* state) {
  return SideKind(state->sourceBits, state->sourcePalette);
}

// Tests depth as well as type, because the row code picks its kind from the depth alone.
int RasterFamilyServesPair(const RasterBitmap* dst, const RasterBitmap* src) {
  if (!dst || !src) return 0;
  auto served = [](const RasterBitmap* b) {
    switch (b->type) {
      case RASTER_RGB: return b->bitsPerPixel == 24;
      case RASTER_CMYK: return b->bitsPerPixel == 32;
      case RASTER_GREY: return b->bitsPerPixel == 8;
      case RASTER_MONO: return b->bitsPerPixel == 1;
      // Without its palette an 8-bit paletted bitmap would be taken for grey by SideKind, so it is
      // refused here.
      case RASTER_PALETTED: return b->bitsPerPixel == 8 && b->palette != nullptr;
      default: return false;
    }
  };
  if (!served(dst) || !served(src)) return 0;
  // CMYK pairs only with CMYK: RGB onto grey passes, CMYK onto grey does not.
  if ((dst->type == RASTER_CMYK) != (src->type == RASTER_CMYK)) return 0;
  return 1;
}

// Hands the piece function offsets counted from the start of the span, not mask columns. The
// result is 1 even when the mask leaves nothing open, since a fully clipped row is no failure.
int RasterForEachDestPiece(const BlitRowState* state, const uint8_t* dstMask, RasterPieceFn piece,
                           void* data) {
  const int width = state->spanWidth;
  if (!dstMask) {
    piece(state, 0, width, data);
    return 1;
  }
  const int x0 = state->destMaskOrigin, x1 = x0 + width;
  int start = 0, length = 0;
  int index = RasterRunMaskFindRun(dstMask, x0, &start, &length);
  while (index >= 0 && start < x1) {
    int from = start > x0 ? start : x0;
    int to = start + length < x1 ? start + length : x1;
    if (to > from) piece(state, from - x0, to - from, data);
    int delta = 0;
    index = RasterRunMaskNextRun(dstMask, &delta, &length, index);
    start += delta;
  }
  return 1;
}

// The caller provides 3 x count bytes in out, whatever the source depth.
void RasterSourceTriples(const BlitRowState* state, const uint8_t* src, int offset, uint32_t count,
                         uint8_t* out) {
  const uint8_t* s = src + RasterBlitSourceByteOffset(state, offset);
  switch (RasterBlitSourceKind(state)) {
    case RASTER_SIDE_MONO: {
      // A byte pointer cannot name a pixel inside a byte, so the aux value supplies the bit to
      // start from.
      uint32_t bit = static_cast<uint32_t>(RasterBlitSourceAux(state, offset));
      for (uint32_t i = 0; i < count; ++i, out += 3)
        out[0] = out[1] = out[2] = BitAt(s, bit + i) ? 255 : 0;
      break;
    }
    case RASTER_SIDE_GREY:
      for (uint32_t i = 0; i < count; ++i, out += 3) out[0] = out[1] = out[2] = s[i];
      break;
    case RASTER_SIDE_RGB: std::memcpy(out, s, 3 * static_cast<size_t>(count)); break;
    case RASTER_SIDE_INDEX: RasterExpandIndexRow8(out, s, state->sourcePalette, count); break;
    // CMYK sources end here too and give zeros; there is no conversion from four channels.
    default: std::memset(out, 0, 3 * static_cast<size_t>(count)); break;
  }
}

// The destination plane goes in as the first weight, with no second weight. The source mask and
// source plane arguments are left unnamed because this operation does not read them.
int RasterDestPlaneSpan(const BlitRowState* state, uint8_t* dst, const uint8_t* dstMask,
                        const uint8_t* dstPlane, const uint8_t* src, const uint8_t*,
                        const uint8_t*) {
  return RasterSpanThroughDestMask(state, dst, dstMask, src, dstPlane, nullptr);
}

// The destination plane is the first weight and may be null; the second weight is not used.
int RasterSourceMaskSpan(const BlitRowState* state, uint8_t* dst, const uint8_t* dstMask,
                         const uint8_t* dstPlane, const uint8_t* src, const uint8_t* srcMask,
                         const uint8_t*) {
  MaskedPieces p{dst, src, srcMask, dstPlane, nullptr};
  return RasterForEachDestPiece(state, dstMask, MaskedPiece, &p);
}

// Here the source plane takes the first weight and the destination plane moves to the second, so a
// kernel for this operation must expect that order.
int RasterSourcePlaneSpan(const BlitRowState* state, uint8_t* dst, const uint8_t* dstMask,
                          const uint8_t* dstPlane, const uint8_t* src, const uint8_t* srcMask,
                          const uint8_t* srcPlane) {
  MaskedPieces p{dst, src, srcMask, srcPlane, dstPlane};
  return RasterForEachDestPiece(state, dstMask, MaskedPiece, &p);
}

int RasterDestPlaneBlit(const RasterContext* context, RasterBitmap* dst, const RasterRect* dstRect,
                        const RasterBitmap* src, const RasterRect* srcRect, uint32_t flags) {
  if (!dst || !src || !dstRect || !srcRect) return 0;
  if (!PlaneCovers(dst->transparency, dstRect)) return 0;
  if (!RasterFamilyServesPair(dst, src)) return 0;
  // The plane bit is forced on and the source bits are dropped, whatever the caller passed; the
  // clip bit alone is the caller's choice.
  flags = (flags & BLIT_DST_CLIP) | BLIT_DST_PLANE;
  return RasterBlitPairDriver(context, dst, dstRect, src, srcRect, flags, RasterDestPlaneSpan,
                              RasterDestPlaneSpan);
}

int RasterSourceMaskBlit(const RasterContext* context, RasterBitmap* dst, const RasterRect* dstRect,
                         const RasterBitmap* src, const RasterRect* srcRect, uint32_t flags) {
  if (!dst || !src || !dstRect || !srcRect) return 0;
  if (!HasMaskData(src)) return 0;
  if (!RasterFamilyServesPair(dst, src)) return 0;
  // The scaled paths read no source mask.
  if (RectWidth(dstRect) != RectWidth(srcRect) || RectHeight(dstRect) != RectHeight(srcRect))
    return 0;
  flags = (flags & (BLIT_DST_CLIP | BLIT_DST_PLANE)) | BLIT_SRC_CLIP;
  // A destination plane is optional here: the bit is dropped when the bitmap has none. When the
  // bit stays, the next line demands that the plane reach the whole rectangle.
  if (!dst->transparency) flags &= ~uint32_t{BLIT_DST_PLANE};
  if ((flags & BLIT_DST_PLANE) && !PlaneCovers(dst->transparency, dstRect)) return 0;
  return RasterBlitRows(context, dst, dstRect, src, srcRect, flags, RasterSourceMaskSpan);
}

int RasterSourcePlaneBlit(const RasterContext* context, RasterBitmap* dst,
                          const RasterRect* dstRect, const RasterBitmap* src,
                          const RasterRect* srcRect, uint32_t flags) {
  if (!dst || !src || !dstRect || !srcRect) return 0;
  // The source plane is checked against the source rectangle and the destination plane, further
  // down, against the destination rectangle, as the two may lie at different places.
  if (!PlaneCovers(src->transparency, srcRect)) return 0;
  if (!RasterFamilyServesPair(dst, src)) return 0;
  if (RectWidth(dstRect) != RectWidth(srcRect) || RectHeight(dstRect) != RectHeight(srcRect))
    return 0;
  flags = (flags & (BLIT_DST_CLIP | BLIT_DST_PLANE | BLIT_SRC_CLIP)) | BLIT_SRC_PLANE;
  if (!dst->transparency) flags &= ~uint32_t{BLIT_DST_PLANE};
  // Asking for the source mask when there is none is not an error; the copy goes on with the plane
  // alone.
  if (!HasMaskData(src)) flags &= ~uint32_t{BLIT_SRC_CLIP};
  if ((flags & BLIT_DST_PLANE) && !PlaneCovers(dst->transparency, dstRect)) return 0;
  return RasterBlitRows(context, dst, dstRect, src, srcRect, flags, RasterSourcePlaneSpan);
}

BlitSpanFn RasterSelectDestPlaneSpan(const RasterBitmap* bitmap) {
  if (!bitmap) return nullptr;
  switch (bitmap->type) {
    case RASTER_RGB:
    case RASTER_CMYK:
    case RASTER_GREY:
    case RASTER_MONO: return RasterDestPlaneSpan;
    // Paletted bitmaps are the one type whose depth is checked here.
    case RASTER_PALETTED: return bitmap->bitsPerPixel == 8 ? RasterDestPlaneSpan : nullptr;
    default: return nullptr;
  }
}
