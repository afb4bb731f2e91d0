// Invert and inverted copy (operations 6 and 17): each pixel converted to
// the destination's type and inverted, written by the family's own rows.
#include <cstring>

#include "raster/rbbitmap.h"
#include "raster/rbfamily.h"
#include "raster/rbpalette.h"
#include "raster/rbrowops.h"

namespace {

// Pixels converted per pass in InvertRun. It is a multiple of 8 so that the one-bit scratch of
// kChunk / 8 bytes holds a whole pass: 256 pixels need 32 bytes of bits and 768 bytes of triples.
constexpr int kChunk = 256;

// Carries the row pointers through RasterForEachDestPiece to InvertRun. Both stay at the base of
// the row; InvertRun adds the offset of each piece itself.
struct InvertPiece {
  uint8_t* dst;
  const uint8_t* src;
};

void InvertRun(const BlitRowState* state, int offset, int count, void* data) {
  auto* piece = static_cast<InvertPiece*>(data);
  const RasterSideKind dk = RasterBlitDestKind(state), sk = RasterBlitSourceKind(state);
  uint8_t* d = piece->dst + RasterBlitDestByteOffset(state, offset);
  const uint8_t* s = piece->src + RasterBlitSourceByteOffset(state, offset);
  const uint32_t n = static_cast<uint32_t>(count);
  // Mono rows use the row bases with bit offsets rather than d and s, because a run may begin
  // inside a byte.
  if (dk == RASTER_SIDE_MONO && sk == RASTER_SIDE_MONO) {
    RasterCopyBitsInverted(piece->dst, state->destBitOffset + offset, piece->src,
                           state->sourceBitOffset + offset, n);
    return;
  }
  // Equal kinds need no colour conversion, so the bytes are inverted in place. Index to index is
  // left out on purpose: 255 minus an index is not the entry of the inverted colour, so that pair
  // goes through triples and the palette lookup below.
  if ((dk == RASTER_SIDE_GREY && sk == RASTER_SIDE_GREY) ||
      (dk == RASTER_SIDE_RGB && sk == RASTER_SIDE_RGB) ||
      (dk == RASTER_SIDE_CMYK && sk == RASTER_SIDE_CMYK)) {
    size_t bytes = static_cast<size_t>(n) * (state->destBits >> 3);
    for (size_t i = 0; i < bytes; ++i) d[i] = static_cast<uint8_t>(255 - s[i]);
    return;
  }
  // CMYK paired with another kind, or a side of no kind, leaves the destination as it is.
  if (dk == RASTER_SIDE_CMYK || sk == RASTER_SIDE_CMYK || dk == RASTER_SIDE_NONE ||
      sk == RASTER_SIDE_NONE)
    return;
  RasterIndexLookupFn lookup =
      dk == RASTER_SIDE_INDEX ? RasterPaletteLookupFn(state->destPalette) : nullptr;
  uint8_t t[3 * kChunk];
  uint8_t bits[kChunk / 8];
  for (uint32_t done = 0; done < n;) {
    uint32_t m = n - done < kChunk ? n - done : kChunk;
    RasterSourceTriples(state, piece->src, offset + static_cast<int>(done), m, t);
    switch (dk) {
      case RASTER_SIDE_RGB: {
        uint8_t* p = d + 3 * static_cast<size_t>(done);
        for (uint32_t i = 0; i < 3 * m; ++i) p[i] = static_cast<uint8_t>(255 - t[i]);
        break;
      }
      case RASTER_SIDE_GREY: {
        uint8_t* p = d + done;
        for (uint32_t i = 0; i < m; ++i) {
          const uint8_t* c = t + 3 * i;
          p[i] = static_cast<uint8_t>(RasterGreyOf(255 - c[2], 255 - c[1], 255 - c[0]));
        }
        break;
      }
      case RASTER_SIDE_INDEX: {
        uint8_t* p = d + done;
        for (uint32_t i = 0; i < m; ++i) {
          const uint8_t* c = t + 3 * i;
          p[i] = static_cast<uint8_t>(
              lookup(state->destPalette, 255 - c[2], 255 - c[1], 255 - c[0]));
        }
        break;
      }
      case RASTER_SIDE_MONO: {
        // Set (white) where the source is at most mid grey.
        std::memset(bits, 0, sizeof bits);
        for (uint32_t i = 0; i < m; ++i) {
          const uint8_t* c = t + 3 * i;
          // The test is on the source's grey, so the inversion lies in its direction: grey 128
          // sets the bit, 129 leaves it clear. Bits fill from the top, so pixel 10 is mask 0x20 of
          // byte 1.
          if (RasterGreyOf(c[2], c[1], c[0]) <= 128)
            bits[i >> 3] |= static_cast<uint8_t>(0x80 >> (i & 7));
        }
        RasterCopyBits(piece->dst, state->destBitOffset + offset + static_cast<int>(done), bits, 0,
                       m);
        break;
      }
      default: break;
    }
    done += m;
  }
}

}  // namespace

int RasterCopyBitsInverted(uint8_t* dst, int dstBit, const uint8_t* src, int srcBit,
                           uint32_t count) {
  RasterCombineBits(dst, dstBit, src, srcBit, count, RASTER_BITS_NOT_SRC);
  return 1;
}

// The lookup is prepared once per span, before any InvertRun fetches its function. Only the
// destination mask limits the pieces; the unnamed pointers are ignored.
int RasterInvertSpan(const BlitRowState* state, uint8_t* dst, const uint8_t* dstMask,
                     const uint8_t*, const uint8_t* src, const uint8_t*, const uint8_t*) {
  if (RasterBlitDestKind(state) == RASTER_SIDE_INDEX) RasterPreparePaletteLookup(state->destPalette);
  InvertPiece piece{dst, src};
  return RasterForEachDestPiece(state, dstMask, InvertRun, &piece);
}

int RasterInvertBlit(const RasterContext* context, RasterBitmap* dst, const RasterRect* dstRect,
                     const RasterBitmap* src, const RasterRect* srcRect, uint32_t flags) {
  if (!dst || !src || !dstRect || !srcRect) return 0;
  if (!RasterFamilyServesPair(dst, src)) return 0;
  // Flags other than BLIT_DST_CLIP are dropped, and one span function fills both slots of the
  // driver.
  return RasterBlitPairDriver(context, dst, dstRect, src, srcRect, flags & BLIT_DST_CLIP,
                              RasterInvertSpan, RasterInvertSpan);
}
