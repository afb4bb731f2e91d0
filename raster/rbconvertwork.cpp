// The rectangle workers of bitmap conversion: per pair of bitmap types,
// what the pair needs prepared once (entry colours, index tables, the
// palette's inverse map, CMYK values from the colour library), then the
// row worker.
#include <cstring>

#include "raster/rbbitmap.h"
#include "raster/rbcontext.h"
#include "raster/rbconvert.h"
#include "raster/rbengine.h"
#include "raster/rbfixpal.h"
#include "raster/rbhooks.h"
#include "raster/rbinvmap.h"
#include "raster/rbpalette.h"
#include "raster/rbrowops.h"

namespace {

// Converts a rectangle of pixels from one bitmap format to another. A worker first reduces the
// colour decision to something cheap, such as an index table, two packed colours or an inverse
// map, then passes row addresses, strides and bit offsets to a row routine or runs its own loop.
// Direct CMYK conversions share one loop that sends a row at a time through the colour hook.
// Coordinates are used without clipping, so the rectangle has to lie inside both bitmaps. The
// result is 1 for done and 0 for a refused pair, failed preparation or stopped progress.
struct Side {
  uint8_t* row;
  int stride;
  int bit;
};

Side SideOf(const RasterBitmap* b, int x, int y) {
  Side s;
  s.row = RasterPixelAddress(b, x, y);
  s.stride = static_cast<int>(b->stride);
  // The product is formed in 64 bits so that a large x cannot overflow int. At 4 bits per pixel x
  // = 5 gives 20 & 7 = 4, the second nibble of its byte; at 8 bits and more the result is 0.
  s.bit = static_cast<int>((static_cast<int64_t>(x) * b->bitsPerPixel) & 7);
  return s;
}

// Packs by shifting, so the first byte ends up lowest on any machine: bytes 0x10, 0x20, 0x30
// become 0x302010.
uint32_t Colour24(const uint8_t* bgr) {
  return bgr[0] | (static_cast<uint32_t>(bgr[1]) << 8) | (static_cast<uint32_t>(bgr[2]) << 16);
}

// The four-byte form of Colour24. The cast comes before the shift by 24, since a plain int would
// be shifted into its sign bit.
uint32_t Value32(const uint8_t* p) {
  return p[0] | (static_cast<uint32_t>(p[1]) << 8) | (static_cast<uint32_t>(p[2]) << 16) |
         (static_cast<uint32_t>(p[3]) << 24);
}

// The first of the first `count` entries at the smallest distance: the
// answer when no inverse map can be built.
int ScanNearest(const RasterPalette* palette, int count, int red, int green, int blue) {
  // 511 slots cover the differences -255 to 255 between two byte values. The lookup goes through
  // the returned pointer, not through the array itself.
  int32_t table[511];
  const int32_t* squares = RasterFillSquareTable(table);
  // Keeps the scan off the padding behind the real entries: with 10 entries and a limit of 256
  // just 10 are compared.
  if (count > palette->count) count = palette->count;
  return RasterNearestEntryBySquares(squares, red, green, blue, RasterPaletteEntries(palette),
                                     count);
}

// Every 1-bit pixel of the rectangle cleared.
int ClearMonoRect(const RasterContext* context, const Side& t, int width, int height) {
  // The rectangle serves as its own source. Both bit values map to 0, so it does not matter what
  // is read.
  return RasterMonoToMono(context, t.row, t.bit, t.stride, t.row, t.bit, t.stride, width, height,
                          0, 0);
}

// The CMYK workers' two row buffers: width x 4 bytes, and width x 3 rounded
// up to a multiple of 4.
struct RowBuffers {
  uint8_t* cmyk = nullptr;
  uint8_t* rgb = nullptr;
  // A width of 0 or less still allocates for one pixel, so ok() reports allocation failure and
  // nothing else. Width 5 gives 20 bytes and 15 rounded up to 16.
  explicit RowBuffers(int width) {
    const size_t w = static_cast<size_t>(width > 0 ? width : 1);
    cmyk = static_cast<uint8_t*>(RasterAlloc(w * 4));
    rgb = static_cast<uint8_t*>(RasterAlloc((w * 3 + 3) & ~static_cast<size_t>(3)));
  }
  // The struct owns both blocks, which covers the early returns in CmykRows. A copy would free the
  // same blocks twice.
  ~RowBuffers() {
    RasterFreeBlock(cmyk);
    RasterFreeBlock(rgb);
  }
  bool ok() const { return cmyk && rgb; }
};

// The first two values run the hook from CMYK to RGB, the last two from RGB to CMYK; grey is
// reached through RGB in both directions.
enum CmykWay { kCmykToRgb, kCmykToGrey, kGreyToCmyk, kRgbToCmyk };

int CmykRows(CmykWay way, const RasterContext* context, RasterBitmap* target, int x, int y,
             const RasterBitmap* source, int sourceX, int sourceY, int width, int height) {
  RowBuffers buffers(width);
  if (!buffers.ok()) return 0;
  // An empty rectangle counts as done. The test has to come before the casts of height and width
  // to unsigned types below.
  if (height <= 0 || width <= 0) return 1;
  ProgressTracker progress;
  RasterProgressBegin(&progress, context, static_cast<uint32_t>(height));
  for (int i = 0; i < height; ++i) {
    // A stop returns 0 and leaves the rows already written in the target.
    if (!RasterProgressTick(&progress)) return 0;
    const uint8_t* s = RasterPixelAddress(source, sourceX, sourceY + i);
    uint8_t* t = RasterPixelAddress(target, x, y + i);
    const size_t w = static_cast<size_t>(width);
    switch (way) {
      case kCmykToRgb:
      case kCmykToGrey:
        // The hook works on the buffers, not on the bitmaps, so that row padding stays out of the
        // target. At width 5 the RGB buffer has 16 bytes, and just 15 of them are copied out.
        std::memcpy(buffers.cmyk, s, w * 4);
        if (!RasterHookCmykToRgbRows(nullptr, buffers.rgb, buffers.cmyk, width, 1)) return 0;
        if (way == kCmykToRgb) {
          std::memcpy(t, buffers.rgb, w * 3);
        } else {
          for (size_t j = 0; j < w; ++j) {
            const uint8_t* p = buffers.rgb + 3 * j;
            // Blue, green and red weigh 1, 6 and 3 tenths. The weights add up to 10, so white
            // stays 2550 / 10 = 255, and pure red gives 765 / 10 = 76.
            t[j] = static_cast<uint8_t>((p[0] + 6 * p[1] + 3 * p[2]) / 10);
          }
        }
        break;
      case kGreyToCmyk:
      case kRgbToCmyk:
        if (way == kRgbToCmyk) {
          std::memcpy(buffers.rgb, s, w * 3);
        } else {
          for (size_t j = 0; j < w; ++j)
            buffers.rgb[3 * j] = buffers.rgb[3 * j + 1] = buffers.rgb[3 * j + 2] = s[j];
        }
        if (!RasterHookRgbToCmykRows(nullptr, buffers.cmyk, buffers.rgb, width, 1)) return 0;
        std::memcpy(t, buffers.cmyk, w * 4);
        break;
    }
  }
  return 1;
}

// A map for a plain RGB conversion: the palette's own, or one built for
// this call and freed again, so the palette is left as it was found.
struct CallMap {
  RasterPalette* palette;
  // Set when this object attached the map, so the destructor leaves a map that was there before in
  // place.
  bool built = false;
  InverseColourMap* map = nullptr;
  // If building fails, map stays null, and the caller has to test it and fall back to a scan.
  explicit CallMap(RasterPalette* p) : palette(p) {
    if (palette->mapState == 1 && palette->map) {
      map = palette->map;
    } else if (RasterBuildInverseMap(palette, 1)) {
      built = true;
      map = palette->map;
    }
  }
  // Runs after the row worker has returned, because the CallMap is still in scope while the return
  // expression is evaluated.
  ~CallMap() {
    if (built) RasterFreeInverseMap(palette);
  }
};

}  // namespace

// Picks the cheapest route that suits the target palette: two-entry choice for 1 bit, direct
// fixed-palette routines, the inverse map, and last the full scan.
int RasterRgbToPalettedPlain(const RasterContext* context, RasterBitmap* target, int x, int y,
                             const RasterBitmap* source, int sourceX, int sourceY, int width,
                             int height) {
  RasterPalette* p = target->palette;
  if (!p) return 0;
  const Side t = SideOf(target, x, y), s = SideOf(source, sourceX, sourceY);
  const uint8_t* entries = RasterPaletteEntries(p);
  switch (target->bitsPerPixel) {
    case 1:
      // No entries means success with the target untouched, one entry means index 0 everywhere,
      // and more than two are refused because one bit cannot hold the index.
      if (p->count <= 0) return 1;
      if (p->count == 1) return ClearMonoRect(context, t, width, height);
      if (p->count == 2)
        return RasterRgbToMonoTwoEntries(context, t.row, t.bit, t.stride, s.row, s.stride, width,
                                         height, p);
      return 0;
    case 4:
    case 8: {
      const bool four = target->bitsPerPixel == 4;
      // A fixed palette takes its short route only at its own depth; a 236-colour palette on a
      // 4-bit target goes on to the map.
      if (four && p->kind == RASTER_PAL_FIXED16)
        return RasterRgbToVgaNibbles(context, t.row, t.bit, t.stride, s.row, s.stride, width,
                                     height);
      if (!four && p->kind == RASTER_PAL_FIXED236)
        return RasterRgbToFixedBytes(context, t.row, t.stride, s.row, s.stride, width, height);
      CallMap call(p);
      if (call.map)
        return four ? RasterRgbToMappedNibbles(context, t.row, t.bit, t.stride, s.row, s.stride,
                                               width, height, call.map, entries)
                    : RasterRgbToMappedBytes(context, t.row, t.stride, s.row, s.stride, width,
                                             height, call.map, entries);
      // No map: a full scan per pixel, over the entries the depth can index.
      const int reach = four ? 16 : 256;
      ProgressTracker progress;
      RasterProgressBegin(&progress, context, height > 0 ? static_cast<uint32_t>(height) : 0);
      for (int i = 0; i < height; ++i) {
        if (!RasterProgressTick(&progress)) return 0;
        // The offset is computed as ptrdiff_t, so a large row number times the stride does not
        // overflow int.
        const uint8_t* src = s.row + static_cast<ptrdiff_t>(i) * s.stride;
        uint8_t* row = t.row + static_cast<ptrdiff_t>(i) * t.stride;
        for (int j = 0; j < width; ++j, src += 3) {
          // Pixels are stored blue first, while the scan takes red first, hence the reversed
          // order.
          const int index = ScanNearest(p, reach, src[2], src[1], src[0]);
          if (!four) {
            row[j] = static_cast<uint8_t>(index);
          } else {
            const int px = x + j;
            // The row address is the byte holding pixel x. With x = 3, j = 0 gives byte 0 and its
            // low nibble, and j = 1 gives byte (1 + 1) / 2 = 1 and its high nibble. The other
            // nibble is kept, as it may belong to a pixel outside the rectangle.
            uint8_t* byte = row + (j + (x & 1)) / 2;
            if ((px & 1) == 0)
              *byte = static_cast<uint8_t>((*byte & 0x0F) | ((index & 15) << 4));
            else
              *byte = static_cast<uint8_t>((*byte & 0xF0) | (index & 15));
          }
        }
      }
      return 1;
    }
    default: return 0;
  }
}

// Grey has just 256 inputs, so the palette search is done per level and the pixels are then plain
// table lookups.
int RasterGreyToPalettedPlain(const RasterContext* context, RasterBitmap* target, int x, int y,
                              const RasterBitmap* source, int sourceX, int sourceY, int width,
                              int height) {
  RasterPalette* p = target->palette;
  if (!p) return 0;
  // The nearest entry of each grey level; the map built for it stays
  // attached.  Without a map the entries are scanned.
  uint8_t table[256];
  // A 1-bit target also gets 256 here, but ScanNearest cuts that to the palette's count, and the
  // table is used there for two entries only.
  const int reach = target->bitsPerPixel == 4 ? 16 : 256;
  for (int v = 0; v < 256; ++v) {
    int index = RasterNearestPaletteIndex(p, v, v, v);
    // The state is tested after the lookup because that call may be what builds the map. The scan
    // also keeps 4-bit results below 16.
    if (p->mapState != 1) index = ScanNearest(p, reach, v, v, v);
    table[v] = static_cast<uint8_t>(index);
  }
  const Side t = SideOf(target, x, y), s = SideOf(source, sourceX, sourceY);
  switch (target->bitsPerPixel) {
    case 1:
      if (p->count <= 0) return 1;
      if (p->count == 1) return ClearMonoRect(context, t, width, height);
      if (p->count == 2)
        return RasterBytesToMono(context, t.row, t.bit, t.stride, s.row, s.stride, width, height,
                                 table);
      return 0;
    case 4:
      return RasterBytesToNibbles(context, t.row, t.bit, t.stride, s.row, s.stride, width, height,
                                  table);
    case 8:
      return RasterBytesToBytes(context, t.row, t.stride, s.row, s.stride, width, height, table);
    default: return 0;
  }
}

int RasterPalettedToRgb(const RasterContext* context, RasterBitmap* target, int x, int y,
                        const RasterBitmap* source, int sourceX, int sourceY, int width,
                        int height) {
  const RasterPalette* p = source->palette;
  if (!p) return 0;
  const Side t = SideOf(target, x, y), s = SideOf(source, sourceX, sourceY);
  const uint8_t* e = RasterPaletteEntries(p);
  switch (source->bitsPerPixel) {
    case 1:
      // Entries 0 and 1 are packed once and stand for clear and set bits.
      return RasterMonoToColour24(context, t.row, t.stride, s.row, s.bit, s.stride, width, height,
                                  Colour24(e), Colour24(e + 3));
    case 4:
      return RasterNibblesToRgb(context, t.row, t.stride, s.row, s.bit, s.stride, width, height, p);
    case 8: return RasterBytesToRgb(context, t.row, t.stride, s.row, s.stride, width, height, p);
    default: return 0;
  }
}

int RasterPalettedToGrey(const RasterContext* context, RasterBitmap* target, int x, int y,
                         const RasterBitmap* source, int sourceX, int sourceY, int width,
                         int height) {
  const RasterPalette* p = source->palette;
  if (!p) return 0;
  // Every value a pixel can hold, from the padded entries.
  uint8_t g[256];
  const uint8_t* e = RasterPaletteEntries(p);
  // All 256 entries are read whatever the palette's count, so a pixel value past the count still
  // has a defined grey. An entry of 10, 20, 30 gives (10 + 120 + 90) / 10 = 22.
  for (int k = 0; k < 256; ++k, e += 3) g[k] = static_cast<uint8_t>((e[0] + 6 * e[1] + 3 * e[2]) / 10);
  const Side t = SideOf(target, x, y), s = SideOf(source, sourceX, sourceY);
  switch (source->bitsPerPixel) {
    case 1:
      return RasterMonoToBytes(context, t.row, t.stride, s.row, s.bit, s.stride, width, height,
                               g[0], g[1]);
    case 4:
      return RasterNibblesToBytes(context, t.row, t.stride, s.row, s.bit, s.stride, width, height,
                                  g);
    case 8: return RasterBytesToBytes(context, t.row, t.stride, s.row, s.stride, width, height, g);
    default: return 0;
  }
}

int RasterPalettedToCmyk(const RasterContext* context, RasterBitmap* target, int x, int y,
                         const RasterBitmap* source, int sourceX, int sourceY, int width,
                         int height) {
  const RasterPalette* p = source->palette;
  if (!p) return 0;
  const int bits = source->bitsPerPixel;
  // The loop below treats any depth that is not 8 as nibbles, so other depths have to be turned
  // away here.
  if (bits != 1 && bits != 4 && bits != 8) return 0;
  // All 256 padded entries in one call: 256 x 3 bytes is already a
  // multiple of 4, so the entry array is a valid one-row RGB buffer.
  uint8_t cmyk[256 * 4];
  if (!RasterHookRgbToCmykRows(nullptr, cmyk, RasterPaletteEntries(p), 256, 1)) return 0;
  const Side t = SideOf(target, x, y), s = SideOf(source, sourceX, sourceY);
  if (bits == 1)
    return RasterMonoToColour32(context, t.row, t.stride, s.row, s.bit, s.stride, width, height,
                                Value32(cmyk), Value32(cmyk + 4));
  ProgressTracker progress;
  RasterProgressBegin(&progress, context, height > 0 ? static_cast<uint32_t>(height) : 0);
  for (int i = 0; i < height; ++i) {
    if (!RasterProgressTick(&progress)) return 0;
    const uint8_t* src = s.row + static_cast<ptrdiff_t>(i) * s.stride;
    uint8_t* row = t.row + static_cast<ptrdiff_t>(i) * t.stride;
    // Reset for each row. With sourceX = 3 the first pixel is the low nibble of the row's first
    // byte, and the next is the high nibble of the following byte.
    bool low = (sourceX & 1) != 0;
    for (int j = 0; j < width; ++j, row += 4) {
      unsigned index;
      if (bits == 8) {
        index = src[j];
      } else if (low) {
        // The pointer moves on only after the low nibble, since the high one shares its byte with
        // the pixel after it.
        index = *src++ & 15u;
      } else {
        index = *src >> 4;
      }
      if (bits == 4) low = !low;
      std::memcpy(row, cmyk + 4 * index, 4);
    }
  }
  return 1;
}

int RasterCmykToRgb(const RasterContext* context, RasterBitmap* target, int x, int y,
                    const RasterBitmap* source, int sourceX, int sourceY, int width, int height) {
  return CmykRows(kCmykToRgb, context, target, x, y, source, sourceX, sourceY, width, height);
}
int RasterCmykToGrey(const RasterContext* context, RasterBitmap* target, int x, int y,
                     const RasterBitmap* source, int sourceX, int sourceY, int width, int height) {
  return CmykRows(kCmykToGrey, context, target, x, y, source, sourceX, sourceY, width, height);
}
int RasterGreyToCmyk(const RasterContext* context, RasterBitmap* target, int x, int y,
                     const RasterBitmap* source, int sourceX, int sourceY, int width, int height) {
  return CmykRows(kGreyToCmyk, context, target, x, y, source, sourceX, sourceY, width, height);
}
int RasterRgbToCmyk(const RasterContext* context, RasterBitmap* target, int x, int y,
                    const RasterBitmap* source, int sourceX, int sourceY, int width, int height) {
  return CmykRows(kRgbToCmyk, context, target, x, y, source, sourceX, sourceY, width, height);
}

int RasterMonoToCmyk(const RasterContext* context, RasterBitmap* target, int x, int y,
                     const RasterBitmap* source, int sourceX, int sourceY, int width, int height) {
  // Two pixels, black then white, take 6 bytes; the two zeros at the end pad the row to a multiple
  // of 4. The source's own palette is not consulted, so a clear bit is black and a set bit white.
  uint8_t rgb[8] = {0, 0, 0, 255, 255, 255, 0, 0};
  uint8_t cmyk[8];
  if (!RasterHookRgbToCmykRows(nullptr, cmyk, rgb, 2, 1)) return 0;
  const Side t = SideOf(target, x, y), s = SideOf(source, sourceX, sourceY);
  return RasterMonoToColour32(context, t.row, t.stride, s.row, s.bit, s.stride, width, height,
                              Value32(cmyk), Value32(cmyk + 4));
}
