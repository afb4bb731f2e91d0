// Conversion rows between bitmap types, destination-palette lookups,
// nearest-neighbour row resampling and the 1-bit to grey reduction.
#include <cstring>

#include "raster/rbbitmap.h"
#include "raster/rbengine.h"
#include "raster/rbfixpal.h"
#include "raster/rbinvmap.h"
#include "raster/rbmask.h"
#include "raster/rbpalette.h"
#include "raster/rbrowops.h"

namespace {

// Squares of -255..255 for the full scan; built on first use.
const int32_t* Squares() {
  // There are 511 entries because channel differences run from -255 to 255. The second static's
  // initialiser fills the table once, and later calls just return the stored pointer.
  static int32_t table[511];
  static const int32_t* zero = RasterFillSquareTable(table);
  return zero;
}

// The unnamed palette parameter is there only to match the signature shared by the three lookups.
int FixedLookup(RasterPalette*, int red, int green, int blue) {
  return RasterNearestFixedIndex(red, green, blue);
}

// Needs a built inverse map; RasterPaletteLookupFn hands this out only when the palette has one.
int MapLookup(RasterPalette* palette, int red, int green, int blue) {
  return RasterInverseMapLookup(palette->map, red, green, blue, RasterPaletteEntries(palette));
}

// Writes 1-bit pixels one at a time from a bit offset, keeping the bits of
// the destination outside the run.
struct BitWriter {
  // The byte and mask together name the next pixel, with the high bit leftmost. Bit offset 11
  // starts at byte 1 with mask 0x10.
  uint8_t* byte;
  unsigned mask;
  explicit BitWriter(uint8_t* row, int bit)
      : byte(row + (bit >> 3)), mask(0x80u >> (static_cast<unsigned>(bit) & 7)) {}
  void Put(bool set) {
    if (set)
      *byte |= static_cast<uint8_t>(mask);
    else
      *byte &= static_cast<uint8_t>(~mask);
    // Once the mask runs out, the writer moves to the top bit of the next byte. That byte is not
    // touched until the next Put, so a run ending on a byte boundary stays inside its row.
    if ((mask >>= 1) == 0) {
      mask = 0x80;
      ++byte;
    }
  }
};

// Walks the bits in the same order as BitWriter, and likewise reads a new byte only when a pixel
// in it is asked for.
struct BitReader {
  const uint8_t* byte;
  unsigned mask;
  explicit BitReader(const uint8_t* row, int bit)
      : byte(row + (bit >> 3)), mask(0x80u >> (static_cast<unsigned>(bit) & 7)) {}
  bool Get() {
    bool set = (*byte & mask) != 0;
    if ((mask >>= 1) == 0) {
      mask = 0x80;
      ++byte;
    }
    return set;
  }
};

}  // namespace

// Compares against all count entries. It needs no preparation, which makes it the fallback when no
// inverse map is available.
int RasterScanPaletteIndex(RasterPalette* palette, int red, int green, int blue) {
  return RasterNearestEntryBySquares(Squares(), red, green, blue, RasterPaletteEntries(palette),
                                     palette->count);
}

// The fixed palette needs no map, and a current one is reused. The build result is not tested here
// because RasterPaletteLookupFn falls back to the full scan without a map.
void RasterPreparePaletteLookup(RasterPalette* palette) {
  if (!palette || palette->kind == RASTER_PAL_FIXED236) return;
  if (palette->mapState == 1 && palette->map) return;
  RasterBuildInverseMap(palette, 1);
}

// Rows call this once and reuse the pointer for their pixels. It reflects the palette's state at
// this moment, so prepare the palette first.
RasterIndexLookupFn RasterPaletteLookupFn(const RasterPalette* palette) {
  if (palette->kind == RASTER_PAL_FIXED236) return FixedLookup;
  if (palette->mapState == 1 && palette->map) return MapLookup;
  return RasterScanPaletteIndex;
}

int RasterPaletteIndexOf(RasterPalette* palette, int red, int green, int blue) {
  RasterPreparePaletteLookup(palette);
  return RasterPaletteLookupFn(palette)(palette, red, green, blue);
}

void RasterMonoToGreyRow(uint8_t* dst, const uint8_t* src, int srcBit, uint32_t count) {
  BitReader in(src, srcBit);
  for (uint32_t i = 0; i < count; ++i) dst[i] = in.Get() ? 255 : 0;
}

void RasterMonoToRgbRow(uint8_t* dst, const uint8_t* src, int srcBit, uint32_t count) {
  BitReader in(src, srcBit);
  for (uint32_t i = 0; i < count; ++i, dst += 3) {
    uint8_t v = in.Get() ? 255 : 0;
    dst[0] = dst[1] = dst[2] = v;
  }
}

void RasterMonoToIndexRow(uint8_t* dst, RasterPalette* dstPalette, const uint8_t* src, int srcBit,
                          uint32_t count) {
  RasterPreparePaletteLookup(dstPalette);
  RasterIndexLookupFn lookup = RasterPaletteLookupFn(dstPalette);
  // Only two colours can occur, so both are looked up before the loop and each pixel just picks
  // one.
  uint8_t black = static_cast<uint8_t>(lookup(dstPalette, 0, 0, 0));
  uint8_t white = static_cast<uint8_t>(lookup(dstPalette, 255, 255, 255));
  BitReader in(src, srcBit);
  for (uint32_t i = 0; i < count; ++i) dst[i] = in.Get() ? white : black;
}

void RasterGreyToMonoRow(uint8_t* dst, int dstBit, const uint8_t* src, uint32_t count) {
  BitWriter out(dst, dstBit);
  // 127 gives 0 and 128 gives 1.
  for (uint32_t i = 0; i < count; ++i) out.Put(src[i] >= 128);
}

void RasterGreyToRgbRow(uint8_t* dst, const uint8_t* src, uint32_t count) {
  for (uint32_t i = 0; i < count; ++i, dst += 3) dst[0] = dst[1] = dst[2] = src[i];
}

void RasterGreyToIndexRow(uint8_t* dst, RasterPalette* dstPalette, const uint8_t* src,
                          uint32_t count) {
  RasterPreparePaletteLookup(dstPalette);
  RasterIndexLookupFn lookup = RasterPaletteLookupFn(dstPalette);
  for (uint32_t i = 0; i < count; ++i)
    dst[i] = static_cast<uint8_t>(lookup(dstPalette, src[i], src[i], src[i]));
}

void RasterRgbToMonoRow(uint8_t* dst, int dstBit, const uint8_t* src, uint32_t count) {
  BitWriter out(dst, dstBit);
  // Weights 6, 3 and 1 for green, red and blue add up to 10, so 1275 stands for a grey of 127.5:
  // neutral 127 gives 1270 and a 0, neutral 128 gives 1280 and a 1. Neutral pixels thus agree with
  // RasterGreyToMonoRow.
  for (uint32_t i = 0; i < count; ++i, src += 3) out.Put(6 * src[1] + 3 * src[2] + src[0] >= 1275);
}

void RasterRgbToGreyRow(uint8_t* dst, const uint8_t* src, uint32_t count) {
  for (uint32_t i = 0; i < count; ++i, src += 3)
    dst[i] = static_cast<uint8_t>(RasterGreyOf(src[2], src[1], src[0]));
}

void RasterRgbToIndexRow(uint8_t* dst, RasterPalette* dstPalette, const uint8_t* src,
                         uint32_t count) {
  RasterPreparePaletteLookup(dstPalette);
  RasterIndexLookupFn lookup = RasterPaletteLookupFn(dstPalette);
  for (uint32_t i = 0; i < count; ++i, src += 3)
    dst[i] = static_cast<uint8_t>(lookup(dstPalette, src[2], src[1], src[0]));
}

void RasterIndexToMonoRow(uint8_t* dst, int dstBit, const uint8_t* src,
                          const RasterPalette* srcPalette, uint32_t count) {
  const uint8_t* e = RasterPaletteEntries(srcPalette);
  BitWriter out(dst, dstBit);
  for (uint32_t i = 0; i < count; ++i) {
    const uint8_t* c = e + 3 * src[i];
    // The limit is ten times 128 here, a little above that of RasterRgbToMonoRow: a sum of 1277
    // gives 0 here but 1 there. It matches the flags built in RasterConvertPalettedToMono.
    out.Put(6 * c[1] + 3 * c[2] + c[0] >= 1280);
  }
}

void RasterIndexToGreyRow(uint8_t* dst, const uint8_t* src, const RasterPalette* srcPalette,
                          uint32_t count) {
  const uint8_t* e = RasterPaletteEntries(srcPalette);
  for (uint32_t i = 0; i < count; ++i) {
    const uint8_t* c = e + 3 * src[i];
    dst[i] = static_cast<uint8_t>(RasterGreyOf(c[2], c[1], c[0]));
  }
}

void RasterRemapIndexRow(uint8_t* dst, RasterPalette* dstPalette, const uint8_t* src,
                         const RasterPalette* srcPalette, uint32_t count) {
  if (dstPalette == srcPalette) {
    // With a shared palette the indices are already right, and copying them keeps the choice
    // between duplicate entries, which a lookup could change. memmove allows the rows to overlap.
    std::memmove(dst, src, count);
    return;
  }
  RasterPreparePaletteLookup(dstPalette);
  RasterIndexLookupFn lookup = RasterPaletteLookupFn(dstPalette);
  const uint8_t* e = RasterPaletteEntries(srcPalette);
  for (uint32_t i = 0; i < count; ++i) {
    const uint8_t* c = e + 3 * src[i];
    dst[i] = static_cast<uint8_t>(lookup(dstPalette, c[2], c[1], c[0]));
  }
}

// Nearest-neighbour resampling.

namespace {

// Makes exactly m pixels from n by adding m for each source pixel and emitting one for each full
// n. Going from 2 to 3 gives source pixels 0, 1, 1; going from 3 to 2 gives 1, 2.
template <int Bytes>
void ScaleNearest(uint8_t* dst, const uint8_t* src, uint32_t m, uint32_t n) {
  uint64_t acc = 0;
  for (uint32_t i = 0; i < n; ++i, src += Bytes) {
    acc += m;
    while (acc >= n) {
      for (int k = 0; k < Bytes; ++k) dst[k] = src[k];
      dst += Bytes;
      acc -= n;
    }
  }
}

}  // namespace

void RasterScaleRowNearest8(uint8_t* dst, const uint8_t* src, uint32_t m, uint32_t n) {
  // With n at zero the inner loop would never end, so an empty source writes nothing.
  if (n) ScaleNearest<1>(dst, src, m, n);
}
void RasterScaleRowNearest24(uint8_t* dst, const uint8_t* src, uint32_t m, uint32_t n) {
  if (n) ScaleNearest<3>(dst, src, m, n);
}
void RasterScaleRowNearest32(uint8_t* dst, const uint8_t* src, uint32_t m, uint32_t n) {
  if (n) ScaleNearest<4>(dst, src, m, n);
}

void RasterScaleRowNearest1(uint8_t* dst, const uint8_t* src, int srcBit, uint32_t m, uint32_t n) {
  // The loop below only sets bits, so the whole output must start at zero, including the padding
  // of the last byte. This comes before the empty-source test, so an empty source yields a zero
  // row.
  std::memset(dst, 0, (m + 7) / 8);
  if (!n) return;
  BitReader in(src, srcBit);
  uint64_t acc = 0;
  uint32_t out = 0;
  for (uint32_t i = 0; i < n; ++i) {
    bool set = in.Get();
    acc += m;
    while (acc >= n) {
      if (set) dst[out >> 3] |= static_cast<uint8_t>(0x80 >> (out & 7));
      ++out;
      acc -= n;
    }
  }
}

// Reduction of 1-bit blocks onto grey.

int RasterReduceMonoToGrey(RasterBitmap* dst, const RasterRect* dstRect, const RasterBitmap* src,
                           const RasterRect* srcRect) {
  // Each 0 returned here or below comes before anything is written, so the target is still intact.
  if ((dst->clipMask && dst->clipMask->data) || dst->transparency) return 0;
  int w = dstRect->right - dstRect->left + 1, h = dstRect->top - dstRect->bottom + 1;
  int sw = srcRect->right - srcRect->left + 1, sh = srcRect->top - srcRect->bottom + 1;
  if (w < 1 || h < 1 || sw < 1 || sh < 1 || sw % w || sh % h) return 0;
  int a = sw / w, c = sh / h, n = a * c;
  // A count of at most 255 fits the byte it is summed in, and a block up to 8 bits wide touches at
  // most two source bytes. One source pixel per target pixel is no reduction.
  if (n >= 256 || a > 8 || n == 1) return 0;
  if (!RasterBuildBitTables()) return 0;
  const uint8_t* bitCount = RasterBitCountTable();
  uint8_t ramp[256];
  // Spreads the count of set bits over 0 to 255: with 8 bits in a block, 4 set bits give 127 and
  // all 8 give 255.
  for (int k = 0; k <= n; ++k) ramp[k] = static_cast<uint8_t>(k * 255 / n);
  // For a width of 3 this is 0xE0.
  const unsigned keep = (0xFF00u >> a) & 0xFF;  // the a leading bits of a byte
  for (int y = 0; y < h; ++y) {
    uint8_t* out = RasterPixelAddress(dst, dstRect->left, dstRect->bottom + y);
    // The target row itself holds the running counts, so it must start at zero.
    std::memset(out, 0, static_cast<size_t>(w));
    for (int r = 0; r < c; ++r) {
      const uint8_t* row = src->bits + static_cast<ptrdiff_t>(srcRect->bottom + y * c + r) * src->stride;
      uint32_t p = static_cast<uint32_t>(srcRect->left);
      for (int x = 0; x < w; ++x, p += static_cast<uint32_t>(a)) {
        const uint8_t* b = row + (p >> 3);
        unsigned o = p & 7, v = static_cast<unsigned>(b[0]) << o;
        // Brings the block to the top of the byte. At bit 6 with width 4, the first byte supplies
        // two bits and the next one the rest. The second byte is read only when the block crosses
        // into it, which avoids reading past the row's end.
        if (o + static_cast<unsigned>(a) > 8) v |= b[1] >> (8 - o);
        out[x] = static_cast<uint8_t>(out[x] + bitCount[v & keep]);
      }
    }
    // Counts become grey only after all c source rows of the block have been added.
    for (int x = 0; x < w; ++x) out[x] = ramp[out[x]];
  }
  return h;
}
