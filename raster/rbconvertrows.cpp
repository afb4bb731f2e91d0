// The row workers of bitmap conversion: every pixel of every row of a
// rectangle through a rule or a table prepared once per call.
#include <cstring>

#include "raster/rbbitmap.h"
#include "raster/rbcontext.h"
#include "raster/rbconvert.h"
#include "raster/rbditherrow.h"
#include "raster/rbfamily.h"
#include "raster/rbfixpal.h"
#include "raster/rbinvmap.h"
#include "raster/rbpalette.h"
#include "raster/rbrowops.h"

using dither::BitOut;
using dither::NibbleOut;

namespace {

// Reads 1-bit pixels from a bit offset.
struct BitIn {
  // The byte holding the next pixel. It moves on as soon as a byte's last bit is taken, but is
  // read again only at the next Get, so a row that ends on a byte boundary reads nothing past its
  // end.
  const uint8_t* byte;
  // One set bit marking the next pixel. 0x80 is the leftmost pixel of a byte, and the mask is
  // never 0 between calls.
  unsigned mask;
  // Whole bytes in the offset move the pointer and the remaining 0-7 pick the mask: bit 3 gives
  // 0x10, the fourth pixel from the left.
  BitIn(const uint8_t* row, int bit) : byte(row + (bit >> 3)), mask(0x80u >> (bit & 7)) {}
  bool Get() {
    const bool set = (*byte & mask) != 0;
    // After the mask 0x01 the shift gives 0, which is the sign to restart at 0x80 in the following
    // byte.
    if ((mask >>= 1) == 0) {
      mask = 0x80;
      ++byte;
    }
    return set;
  }
};

// Reads 4-bit pixels, the high nibble first unless the bit offset is 4.
struct NibbleIn {
  const uint8_t* byte;
  // True when the next pixel is in the low four bits. The pointer advances only after a low
  // nibble, since a high one leaves half of its byte unread.
  bool low;
  NibbleIn(const uint8_t* row, int bit) : byte(row + (bit >> 3)), low((bit & 7) >= 4) {}
  // Returns 0-15, so a 16-entry table can be indexed with the result without a range check.
  unsigned Get() {
    unsigned v;
    if (low) {
      v = *byte & 15u;
      ++byte;
    } else {
      v = *byte >> 4;
    }
    low = !low;
    return v;
  }
};

// The common frame: progress before each row; the row body is a callable
// taking the row number.
template <class Row>
int EachRow(const RasterContext* context, int height, Row row) {
  // An empty rectangle succeeds before progress is even started, so it cannot be stopped by the
  // tracker.
  if (height <= 0) return 1;
  ProgressTracker progress;
  RasterProgressBegin(&progress, context, static_cast<uint32_t>(height));
  for (int i = 0; i < height; ++i) {
    // The tick comes before the row is written: a stop at row i leaves rows 0 to i-1 complete and
    // row i untouched.
    if (!RasterProgressTick(&progress)) return 0;
    row(i);
  }
  return 1;
}

}  // namespace

// The two pixel values are ready-made colours, so the worker needs no palette. The top byte of a
// and b is dropped: 0x00112233 is stored as 0x33, 0x22, 0x11.
int RasterMonoToColour24(const RasterContext* context, uint8_t* target, int targetStride,
                         const uint8_t* source, int sourceBit, int sourceStride, int width,
                         int height, uint32_t a, uint32_t b) {
  return EachRow(context, height, [&](int i) {
    // The row number is widened before multiplying, so the offset is computed at pointer size
    // rather than in int. It is signed, so a negative stride steps backwards through memory.
    uint8_t* t = target + static_cast<ptrdiff_t>(i) * targetStride;
    BitIn in(source + static_cast<ptrdiff_t>(i) * sourceStride, sourceBit);
    for (int j = 0; j < width; ++j, t += 3) {
      const uint32_t v = in.Get() ? b : a;
      t[0] = static_cast<uint8_t>(v);
      t[1] = static_cast<uint8_t>(v >> 8);
      t[2] = static_cast<uint8_t>(v >> 16);
    }
  });
}

// Works as the 24-bit version does, but the fourth byte comes from the top of a or b, so the
// caller's values must be meaningful in all 32 bits.
int RasterMonoToColour32(const RasterContext* context, uint8_t* target, int targetStride,
                         const uint8_t* source, int sourceBit, int sourceStride, int width,
                         int height, uint32_t a, uint32_t b) {
  return EachRow(context, height, [&](int i) {
    uint8_t* t = target + static_cast<ptrdiff_t>(i) * targetStride;
    BitIn in(source + static_cast<ptrdiff_t>(i) * sourceStride, sourceBit);
    for (int j = 0; j < width; ++j, t += 4) {
      const uint32_t v = in.Get() ? b : a;
      t[0] = static_cast<uint8_t>(v);
      t[1] = static_cast<uint8_t>(v >> 8);
      t[2] = static_cast<uint8_t>(v >> 16);
      t[3] = static_cast<uint8_t>(v >> 24);
    }
  });
}

// The four combinations of t0 and t1 come down to one span operation per row, so no pixel is
// handled singly here. The width must not be negative, because it is passed on as unsigned.
int RasterMonoToMono(const RasterContext* context, uint8_t* target, int targetBit,
                     int targetStride, const uint8_t* source, int sourceBit, int sourceStride,
                     int width, int height, int t0, int t1) {
  // Reduced to booleans first, so that t0 = 1 and t1 = 255 compare as equal below and lead to a
  // fill.
  const bool zero = t0 != 0, one = t1 != 0;
  return EachRow(context, height, [&](int i) {
    uint8_t* t = target + static_cast<ptrdiff_t>(i) * targetStride;
    const uint8_t* s = source + static_cast<ptrdiff_t>(i) * sourceStride;
    // Both source values give the same target bit, so the source row is not read at all.
    if (zero == one) {
      RasterFillBitSpan(t, targetBit, static_cast<uint32_t>(width), one ? 1 : 0);
    } else if (one) {
      RasterCopyBits(t, targetBit, s, sourceBit, static_cast<uint32_t>(width));
    } else {
      // Only t0 set and t1 clear is left here: source bits 0110 become 1001.
      RasterCopyBitsInverted(t, targetBit, s, sourceBit, static_cast<uint32_t>(width));
    }
  });
}

// Reader and writer are rebuilt for each row from the same bit offsets, so source and target may
// start at different nibble or bit positions.
int RasterMonoToNibbles(const RasterContext* context, uint8_t* target, int targetBit,
                        int targetStride, const uint8_t* source, int sourceBit, int sourceStride,
                        int width, int height, int a, int b) {
  return EachRow(context, height, [&](int i) {
    BitIn in(source + static_cast<ptrdiff_t>(i) * sourceStride, sourceBit);
    NibbleOut out(target + static_cast<ptrdiff_t>(i) * targetStride, targetBit);
    for (int j = 0; j < width; ++j) out.Put(static_cast<unsigned>(in.Get() ? b : a));
  });
}

int RasterMonoToBytes(const RasterContext* context, uint8_t* target, int targetStride,
                      const uint8_t* source, int sourceBit, int sourceStride, int width,
                      int height, int a, int b) {
  return EachRow(context, height, [&](int i) {
    uint8_t* t = target + static_cast<ptrdiff_t>(i) * targetStride;
    BitIn in(source + static_cast<ptrdiff_t>(i) * sourceStride, sourceBit);
    for (int j = 0; j < width; ++j) t[j] = static_cast<uint8_t>(in.Get() ? b : a);
  });
}

// The table entry counts only as zero or not zero, so an index table made for two colours and a
// plain flag table both work.
int RasterNibblesToMono(const RasterContext* context, uint8_t* target, int targetBit,
                        int targetStride, const uint8_t* source, int sourceBit, int sourceStride,
                        int width, int height, const uint8_t* table) {
  return EachRow(context, height, [&](int i) {
    NibbleIn in(source + static_cast<ptrdiff_t>(i) * sourceStride, sourceBit);
    BitOut out(target + static_cast<ptrdiff_t>(i) * targetStride, targetBit);
    for (int j = 0; j < width; ++j) out.Put(table[in.Get()] != 0);
    // Each row has its own writer, so the flush belongs inside the row body, after the last pixel.
    out.Flush();
  });
}

// Unlike the other table workers, this one builds its tables itself from the two palettes, once
// per call before the first row.
int RasterNibblesToNibbles(const RasterContext* context, uint8_t* target, int targetBit,
                           int targetStride, const uint8_t* source, int sourceBit,
                           int sourceStride, int width, int height,
                           const RasterPalette* sourcePalette, RasterPalette* targetPalette) {
  // Fails before any progress is reported or any pixel written, even when the height is 0.
  if (!sourcePalette || !targetPalette) return 0;
  uint8_t low[16], high[16];
  RasterBuildNibbleRemap(low, high, sourcePalette, targetPalette);
  return EachRow(context, height, [&](int i) {
    // The row routine takes nibble positions, not bit offsets: 0 stays 0 and 4 becomes 1.
    RasterRemapNibbleRow(target + static_cast<ptrdiff_t>(i) * targetStride, targetBit >> 2,
                         source + static_cast<ptrdiff_t>(i) * sourceStride, sourceBit >> 2,
                         static_cast<uint32_t>(width), low, high);
  });
}

int RasterNibblesToBytes(const RasterContext* context, uint8_t* target, int targetStride,
                         const uint8_t* source, int sourceBit, int sourceStride, int width,
                         int height, const uint8_t* table) {
  return EachRow(context, height, [&](int i) {
    uint8_t* t = target + static_cast<ptrdiff_t>(i) * targetStride;
    NibbleIn in(source + static_cast<ptrdiff_t>(i) * sourceStride, sourceBit);
    for (int j = 0; j < width; ++j) t[j] = table[in.Get()];
  });
}

// Any byte value may occur in the source, so the table must have all 256 entries even if the
// palette uses fewer.
int RasterBytesToMono(const RasterContext* context, uint8_t* target, int targetBit,
                      int targetStride, const uint8_t* source, int sourceStride, int width,
                      int height, const uint8_t* table) {
  return EachRow(context, height, [&](int i) {
    const uint8_t* s = source + static_cast<ptrdiff_t>(i) * sourceStride;
    BitOut out(target + static_cast<ptrdiff_t>(i) * targetStride, targetBit);
    for (int j = 0; j < width; ++j) out.Put(table[s[j]] != 0);
    out.Flush();
  });
}

int RasterBytesToNibbles(const RasterContext* context, uint8_t* target, int targetBit,
                         int targetStride, const uint8_t* source, int sourceStride, int width,
                         int height, const uint8_t* table) {
  return EachRow(context, height, [&](int i) {
    const uint8_t* s = source + static_cast<ptrdiff_t>(i) * sourceStride;
    NibbleOut out(target + static_cast<ptrdiff_t>(i) * targetStride, targetBit);
    for (int j = 0; j < width; ++j) out.Put(table[s[j]]);
  });
}

int RasterBytesToBytes(const RasterContext* context, uint8_t* target, int targetStride,
                       const uint8_t* source, int sourceStride, int width, int height,
                       const uint8_t* table) {
  return EachRow(context, height, [&](int i) {
    uint8_t* t = target + static_cast<ptrdiff_t>(i) * targetStride;
    const uint8_t* s = source + static_cast<ptrdiff_t>(i) * sourceStride;
    // Each source byte is read before the target byte of the same position is written, so a bitmap
    // can be remapped onto itself when both rows start at the same address.
    for (int j = 0; j < width; ++j) t[j] = table[s[j]];
  });
}

// The source offset goes in as a nibble position, 0 or 1, and the palette is handed to the row
// routine unchanged for each row.
int RasterNibblesToRgb(const RasterContext* context, uint8_t* target, int targetStride,
                       const uint8_t* source, int sourceBit, int sourceStride, int width,
                       int height, const RasterPalette* palette) {
  if (!palette) return 0;
  return EachRow(context, height, [&](int i) {
    RasterExpandIndexRow4(target + static_cast<ptrdiff_t>(i) * targetStride,
                          source + static_cast<ptrdiff_t>(i) * sourceStride, sourceBit >> 2,
                          palette, static_cast<uint32_t>(width));
  });
}

int RasterBytesToRgb(const RasterContext* context, uint8_t* target, int targetStride,
                     const uint8_t* source, int sourceStride, int width, int height,
                     const RasterPalette* palette) {
  if (!palette) return 0;
  return EachRow(context, height, [&](int i) {
    RasterExpandIndexRow8(target + static_cast<ptrdiff_t>(i) * targetStride,
                          source + static_cast<ptrdiff_t>(i) * sourceStride, palette,
                          static_cast<uint32_t>(width));
  });
}

// Compares each pixel with the first two palette entries only, by squared distance over the three
// channels. The palette must therefore hold at least two entries; later ones are ignored.
int RasterRgbToMonoTwoEntries(const RasterContext* context, uint8_t* target, int targetBit,
                              int targetStride, const uint8_t* source, int sourceStride,
                              int width, int height, const RasterPalette* palette) {
  if (!palette) return 0;
  const uint8_t* e = RasterPaletteEntries(palette);
  return EachRow(context, height, [&](int i) {
    const uint8_t* s = source + static_cast<ptrdiff_t>(i) * sourceStride;
    BitOut out(target + static_cast<ptrdiff_t>(i) * targetStride, targetBit);
    for (int j = 0; j < width; ++j, s += 3) {
      int d[2];
      for (int k = 0; k < 2; ++k) {
        const int b = s[0] - e[3 * k], g = s[1] - e[3 * k + 1], r = s[2] - e[3 * k + 2];
        // The square root is not needed to compare distances. The largest sum is 3 * 255 * 255 =
        // 195075, well within an int.
        d[k] = b * b + g * g + r * r;
      }
      // A tie gives 0. With entry 0 black and entry 1 white, grey 127 gives 48387 against 49152
      // and stays 0, while grey 128 swaps the two sums and gives 1.
      out.Put(d[1] < d[0]);
    }
    out.Flush();
  });
}

int RasterRgbToFixedBytes(const RasterContext* context, uint8_t* target, int targetStride,
                          const uint8_t* source, int sourceStride, int width, int height) {
  return EachRow(context, height, [&](int i) {
    uint8_t* t = target + static_cast<ptrdiff_t>(i) * targetStride;
    const uint8_t* s = source + static_cast<ptrdiff_t>(i) * sourceStride;
    // Source pixels are stored blue first, while the lookup is given red first, hence the indices
    // running 2, 1, 0.
    for (int j = 0; j < width; ++j, s += 3) t[j] = RasterNearestFixedIndex(s[2], s[1], s[0]);
  });
}

// The nearest colour comes from the inverse map together with the entries, so both must describe
// the same palette and stay valid until the last row is done.
int RasterRgbToMappedBytes(const RasterContext* context, uint8_t* target, int targetStride,
                           const uint8_t* source, int sourceStride, int width, int height,
                           InverseColourMap* map, const uint8_t* entries) {
  if (!map || !entries) return 0;
  return EachRow(context, height, [&](int i) {
    uint8_t* t = target + static_cast<ptrdiff_t>(i) * targetStride;
    const uint8_t* s = source + static_cast<ptrdiff_t>(i) * sourceStride;
    for (int j = 0; j < width; ++j, s += 3)
      t[j] = static_cast<uint8_t>(RasterInverseMapLookup(map, s[2], s[1], s[0], entries));
  });
}

// The lookup result goes out as a nibble, so the map should be one built for at most 16 colours.
int RasterRgbToMappedNibbles(const RasterContext* context, uint8_t* target, int targetBit,
                             int targetStride, const uint8_t* source, int sourceStride,
                             int width, int height, InverseColourMap* map,
                             const uint8_t* entries) {
  if (!map || !entries) return 0;
  return EachRow(context, height, [&](int i) {
    const uint8_t* s = source + static_cast<ptrdiff_t>(i) * sourceStride;
    NibbleOut out(target + static_cast<ptrdiff_t>(i) * targetStride, targetBit);
    for (int j = 0; j < width; ++j, s += 3)
      out.Put(static_cast<unsigned>(RasterInverseMapLookup(map, s[2], s[1], s[0], entries)));
  });
}

// The squares are prepared once per call and shared by all rows, so the nearest-colour search for
// each pixel can look them up instead of multiplying.
int RasterRgbToVgaNibbles(const RasterContext* context, uint8_t* target, int targetBit,
                          int targetStride, const uint8_t* source, int sourceStride, int width,
                          int height) {
  // 511 entries are one for each difference of two bytes, -255 to 255. The array lives in this
  // frame, which is enough because the rows run before the function returns.
  int32_t table[511];
  // The search is given the returned pointer, not the array itself, so the two should not be
  // exchanged.
  const int32_t* squares = RasterFillSquareTable(table);
  return EachRow(context, height, [&](int i) {
    const uint8_t* s = source + static_cast<ptrdiff_t>(i) * sourceStride;
    NibbleOut out(target + static_cast<ptrdiff_t>(i) * targetStride, targetBit);
    for (int j = 0; j < width; ++j, s += 3)
      out.Put(RasterNearestVgaIndexTable(squares, s[2], s[1], s[0]));
  });
}
