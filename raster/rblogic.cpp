// Logical blit operations on stored bytes (operations 2-5) and the bit-run
// combination they share with the inverted copy.
//
// Every pair follows from bringing the source into the destination's form:
// bytes of the same form combine byte by byte; a grey destination takes the
// grey of the combined colour; a paletted destination the index of its
// entry combined with the source colour; a 1-bit destination combines with
// the source's set test (grey or grey of the colour at least 128); a 1-bit
// source counts 0 or 255 in every channel.
#include <cstring>

#include "raster/rbbitmap.h"
#include "raster/rbfamily.h"
#include "raster/rbpalette.h"
#include "raster/rbrowops.h"

namespace {

// n (1-8) bits from bit position p, most significant first; the second byte
// is read only when the bits reach into it.
inline unsigned TakeBits(const uint8_t* src, uint32_t p, unsigned n) {
  // The wanted bits come out at the top of the byte, with leftover bits or zeros below them, so
  // callers shift or mask the result. With p = 5 and n = 4 the first byte gives 3 bits and the
  // second, shifted right by 3, the fourth.
  const uint8_t* b = src + (p >> 3);
  unsigned o = p & 7;
  unsigned v = static_cast<unsigned>(b[0]) << o;
  if (o + n > 8) v |= b[1] >> (8 - o);
  return v & 0xFF;
}

// The complement in the last case also sets bits above the low eight, so callers cut the result
// back to a byte. That case is RASTER_BITS_NOT_SRC, which does not look at d.
template <int kOp>
inline unsigned Apply(unsigned d, unsigned s) {
  if constexpr (kOp == RASTER_BITS_AND) return d & s;
  if constexpr (kOp == RASTER_BITS_OR) return d | s;
  if constexpr (kOp == RASTER_BITS_XOR) return d ^ s;
  if constexpr (kOp == RASTER_BITS_AND_NOT) return d & ~s;
  return ~s;
}

// Bits outside mask keep their stored value, which protects the neighbouring pixels in a byte that
// a run covers in part.
template <int kOp>
inline void Put(uint8_t* d, unsigned s, unsigned mask) {
  unsigned r = Apply<kOp>(*d, s);
  *d = static_cast<uint8_t>((*d & ~mask) | (r & mask));
}

// Works in three parts: a head up to the next destination byte boundary, whole destination bytes,
// and a tail. Only the destination gets aligned; p carries the source's bit position throughout.
// For dstBit 3, srcBit 6 and count 20 the head takes 5 bits, one whole byte follows from p = 11,
// and the tail writes 7 bits from p = 19.
template <int kOp>
void CombineBits(uint8_t* dst, int dstBit, const uint8_t* src, int srcBit, uint32_t count) {
  if (count == 0) return;
  dst += dstBit >> 3;
  src += srcBit >> 3;
  unsigned db = static_cast<unsigned>(dstBit) & 7;
  uint32_t p = static_cast<unsigned>(srcBit) & 7;
  if (db) {
    unsigned n = 8 - db < count ? 8 - db : count;
    // The mask is cut on the right as well, because a short run may end inside this byte: db = 2
    // and n = 3 give 0x3F without 0x07, which is 0x38.
    unsigned mask = (0xFFu >> db) & ~(0xFFu >> (db + n)) & 0xFF;
    Put<kOp>(dst, TakeBits(src, p, n) >> db, mask);
    ++dst;
    p += n;
    count -= n;
  }
  uint32_t whole = count >> 3;
  if ((p & 7) == 0) {
    const uint8_t* s = src + (p >> 3);
    for (uint32_t i = 0; i < whole; ++i) dst[i] = static_cast<uint8_t>(Apply<kOp>(dst[i], s[i]));
  } else {
    for (uint32_t i = 0; i < whole; ++i)
      dst[i] = static_cast<uint8_t>(Apply<kOp>(dst[i], TakeBits(src, p + 8 * i, 8)));
  }
  dst += whole;
  p += whole * 8;
  unsigned r = count & 7;
  if (r) Put<kOp>(dst, TakeBits(src, p, r), (0xFF00u >> r) & 0xFF);
}

template <int kOp>
inline uint8_t Op(uint8_t d, uint8_t s) {
  return static_cast<uint8_t>(Apply<kOp>(d, s));
}

// Pixels per chunk of the converted source.
constexpr int kChunk = 256;

// Carries a span's row pointers through the void pointer of the piece walk. They are not advanced
// per piece; LogicRun adds each piece's offset itself.
struct LogicPiece {
  uint8_t* dst;
  const uint8_t* src;
};

template <int kOp>
void LogicRun(const BlitRowState* state, int offset, int count, void* data) {
  auto* piece = static_cast<LogicPiece*>(data);
  const RasterSideKind dk = RasterBlitDestKind(state), sk = RasterBlitSourceKind(state);
  uint8_t* d = piece->dst + RasterBlitDestByteOffset(state, offset);
  const uint8_t* s = piece->src + RasterBlitSourceByteOffset(state, offset);
  const uint32_t n = static_cast<uint32_t>(count);
  if (dk == RASTER_SIDE_MONO && sk == RASTER_SIDE_MONO) {
    CombineBits<kOp>(piece->dst, static_cast<int>(state->destBitOffset + offset), piece->src,
                     static_cast<int>(state->sourceBitOffset + offset), n);
    return;
  }
  if ((dk == RASTER_SIDE_GREY && sk == RASTER_SIDE_GREY) ||
      (dk == RASTER_SIDE_RGB && sk == RASTER_SIDE_RGB) ||
      (dk == RASTER_SIDE_CMYK && sk == RASTER_SIDE_CMYK)) {
    size_t bytes = static_cast<size_t>(n) * (state->destBits >> 3);
    for (size_t i = 0; i < bytes; ++i) d[i] = Op<kOp>(d[i], s[i]);
    return;
  }
  // Equal CMYK pairs have returned above, so this leaves the destination untouched when CMYK meets
  // another kind.
  if (dk == RASTER_SIDE_CMYK || sk == RASTER_SIDE_CMYK || dk == RASTER_SIDE_NONE ||
      sk == RASTER_SIDE_NONE)
    return;
  RasterIndexLookupFn lookup = nullptr;
  const uint8_t* entries = nullptr;
  if (dk == RASTER_SIDE_INDEX) {
    lookup = RasterPaletteLookupFn(state->destPalette);
    entries = RasterPaletteEntries(state->destPalette);
  }
  // A 1-bit source leaves the pixels where its value is the operator's
  // identity (255 for AND, 0 otherwise) alone.
  const uint8_t identity = kOp == RASTER_BITS_AND ? 255 : 0;
  const bool monoSource = sk == RASTER_SIDE_MONO;
  // Triples hold the channels in the reverse of the argument order of RasterGreyOf and the palette
  // lookup, which is why c[2] is passed first. The buffers limit a step to 256 pixels, so a run of
  // 600 is done as 256, 256 and 88.
  uint8_t t[3 * kChunk];
  uint8_t bits[kChunk / 8];
  for (uint32_t done = 0; done < n;) {
    uint32_t m = n - done < kChunk ? n - done : kChunk;
    RasterSourceTriples(state, piece->src, offset + static_cast<int>(done), m, t);
    switch (dk) {
      case RASTER_SIDE_RGB: {
        uint8_t* p = d + 3 * static_cast<size_t>(done);
        for (uint32_t i = 0; i < 3 * m; ++i) p[i] = Op<kOp>(p[i], t[i]);
        break;
      }
      case RASTER_SIDE_GREY: {
        uint8_t* p = d + done;
        for (uint32_t i = 0; i < m; ++i) {
          const uint8_t* c = t + 3 * i;
          // The stored grey stands for all three channels. Each is combined with its source
          // channel before the grey is taken, which can differ from combining with the source's
          // grey.
          p[i] = static_cast<uint8_t>(
              RasterGreyOf(Op<kOp>(p[i], c[2]), Op<kOp>(p[i], c[1]), Op<kOp>(p[i], c[0])));
        }
        break;
      }
      case RASTER_SIDE_INDEX: {
        uint8_t* p = d + done;
        for (uint32_t i = 0; i < m; ++i) {
          const uint8_t* c = t + 3 * i;
          // Testing one channel is enough because a 1-bit source has the same value in all three.
          // The skip keeps the stored index itself, where the lookup might return a different
          // entry of equal colour.
          if (monoSource && c[0] == identity) continue;
          const uint8_t* e = entries + 3 * p[i];
          p[i] = static_cast<uint8_t>(lookup(state->destPalette, Op<kOp>(e[2], c[2]),
                                             Op<kOp>(e[1], c[1]), Op<kOp>(e[0], c[0])));
        }
        break;
      }
      case RASTER_SIDE_MONO: {
        // The loop below only sets bits, so those of the previous chunk have to go first.
        std::memset(bits, 0, sizeof bits);
        for (uint32_t i = 0; i < m; ++i) {
          const uint8_t* c = t + 3 * i;
          if (RasterGreyOf(c[2], c[1], c[0]) >= 128) bits[i >> 3] |= static_cast<uint8_t>(0x80 >> (i & 7));
        }
        CombineBits<kOp>(piece->dst,
                         static_cast<int>(state->destBitOffset + offset + static_cast<int>(done)),
                         bits, 0, m);
        break;
      }
      default: break;
    }
    done += m;
  }
}

template <int kOp>
int LogicSpan(const BlitRowState* state, uint8_t* dst, const uint8_t* dstMask, const uint8_t*,
              const uint8_t* src, const uint8_t*, const uint8_t*) {
  // Done once per span, before the pieces run, because LogicRun fetches the lookup function and
  // the entries from the palette for each piece.
  if (RasterBlitDestKind(state) == RASTER_SIDE_INDEX) RasterPreparePaletteLookup(state->destPalette);
  LogicPiece piece{dst, src};
  return RasterForEachDestPiece(state, dstMask, LogicRun<kOp>, &piece);
}

// Shared by the four entry points below, one instance per operator. A pair the family does not
// serve gives 0 without reaching the driver, and flag bits other than BLIT_DST_CLIP are dropped.
template <int kOp>
int LogicBlit(const RasterContext* context, RasterBitmap* dst, const RasterRect* dstRect,
              const RasterBitmap* src, const RasterRect* srcRect, uint32_t flags) {
  if (!dst || !src || !dstRect || !srcRect) return 0;
  if (!RasterFamilyServesPair(dst, src)) return 0;
  return RasterBlitPairDriver(context, dst, dstRect, src, srcRect, flags & BLIT_DST_CLIP,
                              LogicSpan<kOp>, LogicSpan<kOp>);
}

}  // namespace

// Turns the run-time operator into a template instance once per call, so the bit loops hold no
// test on it. An unknown op writes nothing.
void RasterCombineBits(uint8_t* dst, int dstBit, const uint8_t* src, int srcBit, uint32_t count,
                       int op) {
  switch (op) {
    case RASTER_BITS_AND: CombineBits<RASTER_BITS_AND>(dst, dstBit, src, srcBit, count); break;
    case RASTER_BITS_OR: CombineBits<RASTER_BITS_OR>(dst, dstBit, src, srcBit, count); break;
    case RASTER_BITS_XOR: CombineBits<RASTER_BITS_XOR>(dst, dstBit, src, srcBit, count); break;
    case RASTER_BITS_AND_NOT:
      CombineBits<RASTER_BITS_AND_NOT>(dst, dstBit, src, srcBit, count);
      break;
    case RASTER_BITS_NOT_SRC:
      CombineBits<RASTER_BITS_NOT_SRC>(dst, dstBit, src, srcBit, count);
      break;
    default: break;
  }
}

int RasterBlitAnd(const RasterContext* context, RasterBitmap* dst, const RasterRect* dstRect,
                  const RasterBitmap* src, const RasterRect* srcRect, uint32_t flags) {
  return LogicBlit<RASTER_BITS_AND>(context, dst, dstRect, src, srcRect, flags);
}

int RasterBlitOr(const RasterContext* context, RasterBitmap* dst, const RasterRect* dstRect,
                 const RasterBitmap* src, const RasterRect* srcRect, uint32_t flags) {
  return LogicBlit<RASTER_BITS_OR>(context, dst, dstRect, src, srcRect, flags);
}

int RasterBlitXor(const RasterContext* context, RasterBitmap* dst, const RasterRect* dstRect,
                  const RasterBitmap* src, const RasterRect* srcRect, uint32_t flags) {
  return LogicBlit<RASTER_BITS_XOR>(context, dst, dstRect, src, srcRect, flags);
}

int RasterBlitAndNot(const RasterContext* context, RasterBitmap* dst, const RasterRect* dstRect,
                     const RasterBitmap* src, const RasterRect* srcRect, uint32_t flags) {
  return LogicBlit<RASTER_BITS_AND_NOT>(context, dst, dstRect, src, srcRect, flags);
}
