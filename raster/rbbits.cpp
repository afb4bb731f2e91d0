// Bit runs on 1-bit rows and 4-bit rows with index remapping.
#include <cstring>

#include "raster/rbfixpal.h"
#include "raster/rbpalette.h"
#include "raster/rbrowops.h"

namespace {

// n (1-8) bits from bit position p of a row, most significant bit first;
// the bits below them are left as they come.  The second byte is read only
// when the bits reach into it, so nothing past the run is touched.
inline unsigned TakeBits(const uint8_t* src, uint32_t p, unsigned n) {
  // The byte is shifted up so the wanted bits start at bit 7, and the next byte fills the gap
  // below. For p = 13 and n = 6, o is 5, so three bits come from byte 1 and the other three from
  // byte 2 shifted down by 3.
  const uint8_t* b = src + (p >> 3);
  unsigned o = p & 7;
  unsigned v = static_cast<unsigned>(b[0]) << o;
  if (o + n > 8) v |= b[1] >> (8 - o);
  return v & 0xFF;
}

// Writes the bits of v selected by mask into *d.
inline void Merge(uint8_t* d, unsigned v, unsigned mask) {
  *d = static_cast<uint8_t>((*d & ~mask) | (v & mask));
}


}  // namespace

// Works in three parts: merge up to the first destination byte boundary, store whole bytes, then
// merge the remaining 1 to 7 bits. Destination bits outside the run keep their values because the
// two partial bytes go through Merge.
void RasterCopyBits(uint8_t* dst, int dstBit, const uint8_t* src, int srcBit, uint32_t count) {
  if (count == 0) return;
  dst += dstBit >> 3;
  src += srcBit >> 3;
  unsigned db = static_cast<unsigned>(dstBit) & 7;
  uint32_t p = static_cast<unsigned>(srcBit) & 7;  // source bit position
  // Leading part of the first destination byte.
  if (db) {
    // A short run may end inside this byte, so n is capped by count. With db = 3 and count = 2 the
    // mask is 0x1F without 0x07, that is 0x18, and the three bits after the run survive.
    unsigned n = 8 - db < count ? 8 - db : count;
    unsigned mask = (0xFFu >> db) & ~(0xFFu >> (db + n)) & 0xFF;
    Merge(dst, TakeBits(src, p, n) >> db, mask);
    ++dst;
    p += n;
    count -= n;
  }
  uint32_t whole = count >> 3;
  // The destination is now at a byte boundary. If the source is too, the two started at the same
  // bit phase and whole bytes can be moved without shifting.
  if ((p & 7) == 0) {
    std::memmove(dst, src + (p >> 3), whole);
    dst += whole;
    p += whole * 8;
  } else {
    for (uint32_t i = 0; i < whole; ++i, p += 8) *dst++ = static_cast<uint8_t>(TakeBits(src, p, 8));
  }
  unsigned r = count & 7;
  // The mask selects the top r bits; r = 3 gives 0xE0. The source position p was advanced by both
  // branches above, so it already points at the tail.
  if (r) Merge(dst, TakeBits(src, p, r), (0xFF00u >> r) & 0xFF);
}

// Moves a run so that its first bit lands on bit 7 of buffer[0]. It fills (count + 7) / 8 bytes,
// and unlike RasterCopyBits it overwrites the last partial byte, with zeros after the run: 11 bits
// write two bytes, the second masked with 0xE0.
void RasterAlignBits(uint8_t* buffer, const uint8_t* src, int srcBit, uint32_t count) {
  src += srcBit >> 3;
  uint32_t p = static_cast<unsigned>(srcBit) & 7;
  for (; count >= 8; count -= 8, p += 8) *buffer++ = static_cast<uint8_t>(TakeBits(src, p, 8));
  if (count) *buffer = static_cast<uint8_t>(TakeBits(src, p, count) & (0xFF00u >> count));
}

// A weight acts as a switch here, since a bit cannot be mixed: 1 copies just as 255 does, and 0
// leaves the destination bit alone. weight[0] belongs to the first pixel of the run, whatever the
// bit offsets are.
void RasterCopyBitsWeighted(uint8_t* dst, int dstBit, const uint8_t* src, int srcBit,
                            const uint8_t* weight, uint32_t count) {
  uint32_t d = static_cast<uint32_t>(dstBit), s = static_cast<uint32_t>(srcBit);
  for (uint32_t i = 0; i < count; ++i, ++d, ++s)
    if (weight[i]) PutBit(dst, d, BitAt(src, s));
}

// A pixel is copied when both of its weights are nonzero; their sizes are not combined.
void RasterCopyBitsWeighted2(uint8_t* dst, int dstBit, const uint8_t* src, int srcBit,
                             const uint8_t* weightA, const uint8_t* weightB, uint32_t count) {
  uint32_t d = static_cast<uint32_t>(dstBit), s = static_cast<uint32_t>(srcBit);
  for (uint32_t i = 0; i < count; ++i, ++d, ++s)
    if (weightA[i] && weightB[i]) PutBit(dst, d, BitAt(src, s));
}

// One guard byte decides for the whole run; with guard 0 the destination is not touched.
void RasterCopyBitsIf(uint8_t* dst, int dstBit, const uint8_t* src, int srcBit, uint32_t count,
                      uint8_t guard) {
  if (guard) RasterCopyBits(dst, dstBit, src, srcBit, count);
}

void RasterCopyBitsWeightedIf(uint8_t* dst, int dstBit, const uint8_t* src, int srcBit,
                              const uint8_t* weight, uint32_t count, uint8_t guard) {
  if (guard) RasterCopyBitsWeighted(dst, dstBit, src, srcBit, weight, count);
}

void RasterCopyBitsWeighted2If(uint8_t* dst, int dstBit, const uint8_t* src, int srcBit,
                               const uint8_t* weightA, const uint8_t* weightB, uint32_t count,
                               uint8_t guard) {
  if (guard) RasterCopyBitsWeighted2(dst, dstBit, src, srcBit, weightA, weightB, count);
}

// Same split as RasterCopyBits. For bit 6 and count 12, the first byte takes 2 bits with mask
// 0x03, one whole byte is set by memset, and the last 2 bits use mask 0xC0.
void RasterFillBitSpan(uint8_t* row, int bit, uint32_t count, int set) {
  if (count == 0) return;
  row += bit >> 3;
  unsigned b = static_cast<unsigned>(bit) & 7;
  unsigned v = set ? 0xFF : 0;
  if (b) {
    unsigned n = 8 - b < count ? 8 - b : count;
    Merge(row++, v, (0xFFu >> b) & ~(0xFFu >> (b + n)) & 0xFF);
    count -= n;
  }
  std::memset(row, static_cast<int>(v), count >> 3);
  row += count >> 3;
  if (count & 7) Merge(row, v, (0xFF00u >> (count & 7)) & 0xFF);
}

// Pixels of weight 0 keep their bit, whether the fill sets or clears.
void RasterFillBitsWeighted(uint8_t* row, int bit, const uint8_t* weight, uint32_t count, int set) {
  uint32_t p = static_cast<uint32_t>(bit);
  for (uint32_t i = 0; i < count; ++i, ++p)
    if (weight[i]) PutBit(row, p, set != 0);
}

void RasterFillBitsWeighted2(uint8_t* row, int bit, const uint8_t* weightA, const uint8_t* weightB,
                             uint32_t count, int set) {
  uint32_t p = static_cast<uint32_t>(bit);
  for (uint32_t i = 0; i < count; ++i, ++p)
    if (weightA[i] && weightB[i]) PutBit(row, p, set != 0);
}

void RasterFillBitSpanIf(uint8_t* row, int bit, uint32_t count, int set, uint8_t guard) {
  if (guard) RasterFillBitSpan(row, bit, count, set);
}

void RasterFillBitsWeightedIf(uint8_t* row, int bit, const uint8_t* weight, uint32_t count, int set,
                              uint8_t guard) {
  if (guard) RasterFillBitsWeighted(row, bit, weight, count, set);
}

void RasterFillBitsWeighted2If(uint8_t* row, int bit, const uint8_t* weightA,
                               const uint8_t* weightB, uint32_t count, int set, uint8_t guard) {
  if (guard) RasterFillBitsWeighted2(row, bit, weightA, weightB, count, set);
}

// 4-bit rows.

namespace {

// Even indices sit in the high half of a byte and odd ones in the low half, so the leftmost pixel
// is the high nibble.
inline unsigned NibbleAt(const uint8_t* row, uint32_t i) {
  uint8_t b = row[i >> 1];
  return (i & 1) ? (b & 0x0F) : (b >> 4);
}

// Rewrites one half of the byte and keeps the neighbouring pixel in the other half.
inline void PutNibble(uint8_t* row, uint32_t i, unsigned v) {
  uint8_t& b = row[i >> 1];
  if (i & 1)
    b = static_cast<uint8_t>((b & 0xF0) | (v & 0x0F));
  else
    b = static_cast<uint8_t>((b & 0x0F) | ((v & 0x0F) << 4));
}

}  // namespace

// Finds a destination index for the colour of each of the first 16 source entries and stores it
// twice: in low as it stands, in high shifted up by 4. Index 5 is stored as 0x05 and 0x50.
void RasterBuildNibbleRemap(uint8_t* low, uint8_t* high, const RasterPalette* source,
                            RasterPalette* destination) {
  // Source indices at or beyond the palette's count have no colour to match, so they map to 0.
  std::memset(low, 0, 16);
  std::memset(high, 0, 16);
  int n = source->count < 16 ? source->count : 16;
  const uint8_t* e = RasterPaletteEntries(source);
  bool vga = destination->kind == RASTER_PAL_FIXED16;
  // The lookup is prepared before its function is fetched and used. A fixed 16-colour destination
  // takes RasterNearestVgaIndex instead and skips this step.
  if (!vga) RasterPreparePaletteLookup(destination);
  RasterIndexLookupFn lookup = RasterPaletteLookupFn(destination);
  for (int i = 0; i < n; ++i, e += 3) {
    // Entries are stored blue, green, red while the lookups take red first, hence the reversed
    // subscripts.
    int d = vga ? RasterNearestVgaIndex(e[2], e[1], e[0]) : lookup(destination, e[2], e[1], e[0]);
    low[i] = static_cast<uint8_t>(d & 0x0F);
    high[i] = static_cast<uint8_t>((d & 0x0F) << 4);
  }
}

// Just the lowest bit of a phase counts, so dst and src must already point at the byte that holds
// the first pixel.
void RasterRemapNibbleRow(uint8_t* dst, int dstPhase, const uint8_t* src, int srcPhase,
                          uint32_t count, const uint8_t* low, const uint8_t* high) {
  uint32_t d = static_cast<uint32_t>(dstPhase & 1), s = static_cast<uint32_t>(srcPhase & 1);
  for (uint32_t i = 0; i < count; ++i, ++d, ++s) {
    unsigned v = NibbleAt(src, s);
    PutNibble(dst, d, (d & 1) ? low[v] : (high[v] >> 4));
  }
}

void RasterCopyNibbleRow(uint8_t* dst, int dstPhase, RasterPalette* dstPalette, const uint8_t* src,
                         int srcPhase, const RasterPalette* srcPalette, uint32_t count) {
  // Palettes are compared by address. Two separate palettes with equal colours still go through
  // the remap, which gives a valid if slower result.
  if (dstPalette != srcPalette) {
    uint8_t low[16], high[16];
    RasterBuildNibbleRemap(low, high, srcPalette, dstPalette);
    RasterRemapNibbleRow(dst, dstPhase, src, srcPhase, count, low, high);
    return;
  }
  uint32_t d = static_cast<uint32_t>(dstPhase & 1), s = static_cast<uint32_t>(srcPhase & 1);
  if (d == s) {
    // Same phase: a leading odd nibble, whole bytes, a trailing nibble.
    if (d && count) {
      // After this pixel both rows stand on a byte boundary. Six pixels at phase 1 become one
      // nibble, two whole bytes and one trailing high nibble.
      PutNibble(dst, 1, NibbleAt(src, 1));
      ++dst;
      ++src;
      --count;
    }
    std::memmove(dst, src, count >> 1);
    if (count & 1) PutNibble(dst, count - 1, NibbleAt(src, count - 1));
    return;
  }
  // With opposite phases each pixel changes halves, so it is moved singly.
  for (uint32_t i = 0; i < count; ++i, ++d, ++s) PutNibble(dst, d, NibbleAt(src, s));
}

// Writes 3 bytes per pixel in the palette's own order, which is also the byte order of type 1
// rows, so no swap is needed.
void RasterExpandIndexRow4(uint8_t* rgb, const uint8_t* src, int srcPhase,
                           const RasterPalette* palette, uint32_t count) {
  const uint8_t* e = RasterPaletteEntries(palette);
  uint32_t s = static_cast<uint32_t>(srcPhase & 1);
  for (uint32_t i = 0; i < count; ++i, ++s, rgb += 3) std::memcpy(rgb, e + 3 * NibbleAt(src, s), 3);
}

void RasterExpandIndexRow8(uint8_t* rgb, const uint8_t* src, const RasterPalette* palette,
                           uint32_t count) {
  const uint8_t* e = RasterPaletteEntries(palette);
  for (uint32_t i = 0; i < count; ++i, rgb += 3) {
    const uint8_t* c = e + 3 * src[i];
    rgb[0] = c[0];
    rgb[1] = c[1];
    rgb[2] = c[2];
  }
}
