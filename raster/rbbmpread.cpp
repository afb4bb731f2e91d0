// The BMP services' reader: opening a picture by id, its levels, the level
// choice, the conversion to the depth asked for, rectangles and rows.
#include <algorithm>
#include <cstring>

#include "platform/kernel/globalmem.h"
#include "raster/rbbitmap.h"
#include "raster/rbbmpint.h"
#include "raster/rbbytes.h"
#include "raster/rbengine.h"
#include "raster/rbpalette.h"
#include "raster/rbstream.h"
#include "suite/runtime/memfile.h"
#include "suite/runtime/sysutil.h"

#include "raster/rbfx.h"

namespace {

// Rounds bits up to bytes and bytes up to a multiple of 4: 10 pixels at 24 bits take 30 bytes,
// stored in 32. A result too large for 32 bits is capped, not wrapped.
uint32_t Stride(uint64_t width, int bits) {
  uint64_t s = ((width * static_cast<uint64_t>(bits) + 7) / 8 + 3) & ~uint64_t{3};
  return s > 0xFFFFFFFFu ? 0xFFFFFFFFu : static_cast<uint32_t>(s);
}

bool FxApplyRgb(ColourEffectList* list, uint8_t* bgr) { return RasterFxApplyBgr(list, bgr); }
bool FxApplyRow(ColourEffectList* list, uint8_t* row, int pixels) { return RasterFxApplyRow(list, row, pixels); }
bool FxChannelWise(const ColourEffectList* list) { return RasterFxChannelWise(list); }

// A grey ramp from 0 to 255. The step makes the last entry white at each depth: 1 x 255, 15 x 17
// and 255 x 1.
void StandardTable(uint8_t* table, int bits) {
  int n = 1 << bits;
  int step = bits == 1 ? 255 : bits == 4 ? 17 : 1;
  for (int k = 0; k < n; ++k) {
    table[4 * k] = table[4 * k + 1] = table[4 * k + 2] = static_cast<uint8_t>(k * step);
    table[4 * k + 3] = 0;
  }
}

// Tells whether the table is the grey ramp of StandardTable. At 4 and 8 bits a table shorter than
// the full depth still counts when the entries it has follow the ramp.
bool IsStandard(const uint8_t* table, int count, int bits) {
  if (bits != 1 && bits != 4 && bits != 8) return false;
  if (count < 1 || count > (1 << bits)) return false;
  // A 1-bit table counts as standard when it is black and white in either
  // order: the inverted order is normalised by complementing the bits.
  if (bits == 1) {
    if (count != 2) return false;
    auto grey = [&](int i, int v) { return table[4 * i] == v && table[4 * i + 1] == v && table[4 * i + 2] == v; };
    return (grey(0, 0) && grey(1, 255)) || (grey(0, 255) && grey(1, 0));
  }
  int step = bits == 4 ? 17 : 1;
  for (int k = 0; k < count; ++k)
    if (table[4 * k] != k * step || table[4 * k + 1] != k * step || table[4 * k + 2] != k * step) return false;
  return true;
}

}  // namespace

// The gate for memory bitmaps: one that passes can be treated as the bits part of an "RI" stream
// without conversion.
bool BmpValidRasterBitmap(const RasterBitmap* b) {
  if (!b || !b->bits || b->encoding != RASTER_ENCODING_PLAIN || b->planes != 1) return false;
  // The limit matches the 16-bit width and height of the level records.
  if (b->width < 1 || b->width > 65535 || b->height < 1 || b->height > 65535) return false;
  int d = b->bitsPerPixel;
  if (d != 1 && d != 4 && d != 8 && d != 24 && d != 32) return false;
  // With exactly this stride the rows form one run of bytes, which BmpReadAt relies on when it
  // copies from bits by offset.
  if (b->stride != Stride(static_cast<uint64_t>(b->width), d)) return false;
  // Compared in 64 bits, so an image size that wrapped does not match.
  if (b->imageSize != static_cast<uint64_t>(b->stride) * static_cast<uint64_t>(b->height)) return false;
  if (b->palette && (b->palette->count < 1 || b->palette->count > 256)) return false;
  return true;
}

// Gives streams and memory bitmaps one addressing, so the loading code need not know which it has.
// A request that runs past the end fails as a whole.
bool BmpReadAt(BmpHandle* h, uint64_t offset, void* buffer, uint32_t n) {
  if (n == 0) return true;
  if (offset + n > h->fileSize) return false;
  if (h->memory) {
    auto* out = static_cast<uint8_t*>(buffer);
    uint64_t bitsAt = h->prefixSize;
    // A request may straddle the prefix and the bits. With a prefix of 100 bytes, 20 bytes at
    // offset 90 take 10 from the prefix and the first 10 of the bits.
    if (offset < h->prefixSize) {
      uint32_t k = static_cast<uint32_t>(std::min<uint64_t>(n, h->prefixSize - offset));
      std::memcpy(out, h->prefix + offset, k);
      out += k;
      offset += k;
      n -= k;
    }
    if (n == 0) return true;
    if (offset < bitsAt || offset - bitsAt + n > h->memory->imageSize) return false;
    std::memcpy(out, h->memory->bits + (offset - bitsAt), n);
    return true;
  }
  // Stream positions are signed 32-bit values, so base plus offset must not pass 0x7FFFFFFF.
  if (offset > 0x7FFFFFFF - static_cast<uint64_t>(h->base)) return false;
  // This moves the stream, so code that also writes to it has to seek again afterwards.
  if (RasterStreamSeek(h->mmio, h->base + static_cast<LONG>(offset), SEEK_SET) < 0) return false;
  return mmioRead(h->mmio, static_cast<HPSTR>(buffer), static_cast<LONG>(n)) == static_cast<LONG>(n);
}

// Depends on its arguments alone. The writers place the levels by it and the reader checks stored
// blocks against it, so a change in its arithmetic would make existing marked files be refused.
int BmpComputeLevels(int width, int height, int bits, uint32_t offset, uint32_t xResolution,
                     uint32_t yResolution, uint32_t statedSize, BmpLevel* levels, uint32_t* total) {
  BmpLevel* l = levels;
  std::memset(l, 0, sizeof(BmpLevel) * kBmpMaxLevels);
  l[0].index = 0;
  l[0].width = width;
  l[0].height = height;
  l[0].stride = Stride(static_cast<uint64_t>(width), bits);
  l[0].size = static_cast<uint32_t>(static_cast<uint64_t>(l[0].stride) * static_cast<uint64_t>(height));
  l[0].offset = offset;
  l[0].xResolution = xResolution;
  l[0].yResolution = yResolution;
  // The pixel count divided by 1572864 and rounded, at least 2: 4000 x 3000 gives 8 and thus a
  // first reduced level of 500 x 375, while 640 x 480 gives 2.
  uint64_t d0 = (2 * static_cast<uint64_t>(width) * static_cast<uint64_t>(height) + 1572864) / 3145728;
  l[0].factor = d0 < 2 ? 2 : static_cast<int>(std::min<uint64_t>(d0, 65535));
  int n = 1;
  // 1-bit pictures get no reduced levels.
  if (bits != 1) {
    while (n < kBmpMaxLevels) {
      const BmpLevel& p = l[n - 1];
      BmpLevel& c = l[n];
      c.index = n;
      c.factor = 2;
      // Rounded up, so an odd last column or row keeps a place: 641 halves to 321.
      c.width = (p.width + p.factor - 1) / p.factor;
      c.height = (p.height + p.factor - 1) / p.factor;
      c.stride = Stride(static_cast<uint64_t>(c.width), bits);
      c.size = c.stride * static_cast<uint32_t>(c.height);
      uint64_t w = static_cast<uint64_t>(c.width), hh = static_cast<uint64_t>(c.height);
      // Keeps the printed size: going from 640 to 320 pixels doubles 2835000 to 5670000. The extra
      // w rounds to nearest.
      c.xResolution = static_cast<uint32_t>((2 * static_cast<uint64_t>(xResolution) * width + w) / (2 * w));
      c.yResolution = static_cast<uint32_t>((2 * static_cast<uint64_t>(yResolution) * height + hh) / (2 * hh));
      ++n;
      // The level that first fits in 16384 bytes is kept and ends the chain. A 100 x 100 picture
      // at 24 bits gets one reduced level of 50 x 50, 152 x 50 = 7600 bytes.
      if (c.size <= 16384) break;
    }
  }
  uint64_t end = statedSize;
  if (n > 1) {
    // The block follows the picture and the reduced levels follow the block. A stated size of
    // 30054 with two levels puts level 1 at 30054 + 48 + 104 = 30206; at 7600 bytes it ends at
    // 37806, the total.
    end = static_cast<uint64_t>(statedSize) + kBmpLevelHeader + kBmpLevelRecord * static_cast<uint64_t>(n);
    for (int i = 1; i < n; ++i) {
      l[i].offset = static_cast<uint32_t>(std::min<uint64_t>(end, 0xFFFFFFFFu));
      end += l[i].size;
    }
  }
  if (total) *total = static_cast<uint32_t>(std::min<uint64_t>(end, 0xFFFFFFFFu));
  // Zero levels tells the caller that the whole would not fit 32-bit offsets; BmpLoadSource then
  // refuses the picture.
  return end > 0xFFFFFFFFu ? 0 : n;
}

namespace {

// "RI": the 68-byte header and palette block give the info header and table.
bool LoadRiInfo(BmpHandle* h) {
  uint8_t hd[kStreamBitmapHeader];
  if (!BmpReadAt(h, 14, hd, sizeof hd) || !RasterCheckStreamHeader(hd)) return false;
  const int bits = static_cast<int32_t>(RbLoad32(hd + 20));
  const uint32_t paletteAt = RbLoad32(hd + 44), bitsAt = RbLoad32(hd + 48);
  // The file header and the bitmap header both say where the bits start. They must agree, the
  // second counting from byte 14.
  if (RbLoad32(h->fileHeader + 10) != 14 + static_cast<uint64_t>(bitsAt)) return false;
  int count = 0;
  if (paletteAt) {
    uint8_t ph[12];
    if (!BmpReadAt(h, 14 + static_cast<uint64_t>(paletteAt), ph, 12)) return false;
    // The count sits at byte 2 of the 12-byte palette head, and the colours follow the head as
    // 3-byte entries, widened to 4 bytes below.
    count = RbLoad16(ph + 2);
    if (count < 1 || count > 256) return false;
    uint8_t entries[3 * 256];
    if (!BmpReadAt(h, 14 + static_cast<uint64_t>(paletteAt) + 12, entries, 3 * static_cast<uint32_t>(count)))
      return false;
    if (bits <= 8 && count > (1 << bits)) return false;
    for (int i = 0; i < count; ++i) {
      std::memcpy(h->srcTable + 4 * i, entries + 3 * i, 3);
      h->srcTable[4 * i + 3] = 0;
    }
    if (bits > 8) count = 0;  // a table of a deep bitmap means nothing to a BMP
  } else if (bits <= 8) {
    // Without a palette the indices are read as greys, so such a picture also passes IsStandard.
    count = 1 << bits;
    StandardTable(h->srcTable, bits);
  }
  // Builds the info header a BMP file would have, so that the code after loading handles both
  // formats alike.
  uint8_t* info = h->info;
  std::memset(info, 0, 40);
  RbStore32(info, 40);
  RbStore32(info + 4, RbLoad32(hd + 8));
  RbStore32(info + 8, RbLoad32(hd + 12));
  RbStore16(info + 12, 1);
  RbStore16(info + 14, static_cast<uint32_t>(bits));
  RbStore32(info + 20, RbLoad32(hd + 28));
  // The stream stores the resolution times 1000 and the info header holds whole pixels per metre,
  // rounded to nearest.
  RbStore32(info + 24, (2 * static_cast<uint64_t>(RbLoad32(hd + 36)) + 1000) / 2000);
  RbStore32(info + 28, (2 * static_cast<uint64_t>(RbLoad32(hd + 40)) + 1000) / 2000);
  RbStore32(info + 32, static_cast<uint32_t>(count));
  h->srcColours = count;
  return true;
}

// "BM": the info header (of any of the accepted sizes) and its table,
// found after the header's own size.
bool LoadBmInfo(BmpHandle* h) {
  uint8_t info[124];
  uint32_t size = 0;
  if (!BmpReadAt(h, 14, info, 40)) return false;
  uint32_t stated = RbLoad32(info);
  // Only a larger header that fits the buffer is read further. Other sizes are left for
  // RasterCheckBmpInfo to judge.
  if (stated > 40 && stated <= sizeof info && !BmpReadAt(h, 54, info + 40, stated - 40)) return false;
  if (!RasterCheckBmpInfo(info, &size)) return false;
  uint32_t count = RasterBmpColourCount(info);
  if (!BmpReadAt(h, 14 + static_cast<uint64_t>(size), h->srcTable, 4 * count)) return false;
  int bits = RbLoad16(info + 14);
  if (bits > 8) count = 0;
  std::memcpy(h->info, info, 40);
  // The kept copy is cut to the 40-byte form, and its colour count is written out as the number of
  // entries really in use.
  RbStore32(h->info, 40);
  RbStore32(h->info + 32, count);
  h->srcColours = static_cast<int>(count);
  uint32_t bitsOffset = RbLoad32(h->fileHeader + 10);
  // The bits may leave a gap after the colour table but must not overlap it. The full count is
  // used here, even for deep pictures whose table is dropped.
  if (bitsOffset < 14 + size + 4 * RasterBmpColourCount(info)) return false;
  return true;
}

// Reads and checks the level block of a marked file against the levels
// computed from its header.
bool LoadLevelBlock(BmpHandle* h, const BmpLevel* computed, int n, uint32_t total) {
  uint8_t hd[kBmpLevelHeader];
  // A marked file's stated size is the position of its level block.
  if (!BmpReadAt(h, h->statedSize, hd, sizeof hd)) return false;
  if (std::memcmp(hd + 38, "HGEBMP50\0", 9) != 0) return false;
  int stored = RbLoad16(hd + 2);
  if (stored > kBmpMaxLevels) return true;  // treated as unmarked
  if (stored != n || RbLoad16(hd) != 1) return false;
  for (int i = 0; i < n; ++i) {
    uint8_t r[kBmpLevelRecord];
    if (!BmpReadAt(h, h->statedSize + kBmpLevelHeader + static_cast<uint64_t>(kBmpLevelRecord) * i, r, sizeof r))
      return false;
    const BmpLevel& c = computed[i];
    // BmpLoadSource keeps the computed records and rows are read by them, so a stored level that
    // differs in size or place cannot be used.
    if (RbLoad16(r + 4) != c.width || RbLoad16(r + 6) != c.height || RbLoad32(r + 12) != c.stride ||
        RbLoad32(r + 20) != c.size || RbLoad32(r + 28) != c.offset)
      return false;
  }
  // The total is the end of the last level, so this covers the rows of all stored levels at once.
  if (total > h->fileSize) return false;
  h->stored = 1;
  return true;
}

}  // namespace

// Ends with the same fields filled for each kind of source. The order matters: the prefix or
// stream size comes first because BmpReadAt checks against it, then the header, the info, and the
// levels computed from them.
bool BmpLoadSource(BmpHandle* h) {
  if (h->memory) {
    const RasterBitmap* b = h->memory;
    if (!BmpValidRasterBitmap(b)) return false;
    uint8_t hd[kStreamBitmapHeader];
    uint32_t bitsAt = 0;
    uint32_t stated = RasterStreamLayout(b, 14, &bitsAt, nullptr, nullptr, nullptr, hd, nullptr,
                                         nullptr, 1);
    // Only the header, the palette and the bits are shown.
    RbStore32(hd + 56, 0);
    RbStore32(hd + 60, 0);
    RasterFillStreamHeader(h->prefix, stated, 14 + bitsAt);
    std::memcpy(h->prefix + 14, hd, sizeof hd);
    // Covers the palette area and the byte after it, so bytes the palette does not fill read as
    // zero.
    std::memset(h->prefix + 14 + 68, 0, sizeof h->prefix - 14 - 68);
    if (const RasterPalette* p = b->palette) {
      // The palette block starts at 82, after the 14-byte and 68-byte headers, and its entries 12
      // bytes later at 94, where LoadRiInfo expects them.
      RbStore16(h->prefix + 82, p->kind);
      RbStore16(h->prefix + 84, static_cast<uint32_t>(p->count));
      std::memcpy(h->prefix + 94, RasterPaletteEntries(p), 3 * static_cast<size_t>(p->count));
    }
    h->prefixSize = 14 + bitsAt;
    h->fileSize = static_cast<uint64_t>(h->prefixSize) + b->imageSize;
  } else {
    LONG end = MmioGetSize(h->mmio);
    if (end < h->base) return false;
    h->fileSize = static_cast<uint64_t>(end - h->base);
  }
  if (!BmpReadAt(h, 0, h->fileHeader, 14)) return false;
  h->magic = RbLoad16(h->fileHeader);
  h->statedSize = RbLoad32(h->fileHeader + 2);
  if (h->magic == kStreamMagicRi) {
    if (!LoadRiInfo(h)) return false;
  } else if (h->magic == kStreamMagicBm && !h->memory) {
    if (!LoadBmInfo(h)) return false;
  } else {
    return false;
  }
  const uint8_t* info = h->info;
  const int width = static_cast<int32_t>(RbLoad32(info + 4)), height = static_cast<int32_t>(RbLoad32(info + 8));
  h->srcBits = RbLoad16(info + 14);
  uint32_t bitsOffset = RbLoad32(h->fileHeader + 10);
  uint32_t total = 0;
  BmpLevel computed[kBmpMaxLevels];
  // The info header holds whole pixels per metre; the levels use thousandths.
  int n = BmpComputeLevels(width, height, h->srcBits, bitsOffset,
                           static_cast<uint32_t>(RbLoad32(info + 24)) * 1000u,
                           static_cast<uint32_t>(RbLoad32(info + 28)) * 1000u, h->statedSize, computed, &total);
  if (n < 1) return false;
  // Level 0 lies inside the file (and before a level block).
  if (static_cast<uint64_t>(bitsOffset) + computed[0].size > h->fileSize) return false;
  h->stored = 0;
  if (RbLoad16(h->fileHeader + 8) == kStreamLevelMark) {
    // The block begins at the stated size, so level 0 has to end before it.
    if (h->memory || static_cast<uint64_t>(bitsOffset) + computed[0].size > h->statedSize) return false;
    if (!LoadLevelBlock(h, computed, n, total)) return false;
  }
  // The computed levels are kept for unmarked files too. With stored at 0, ReadSourceRow samples
  // the smaller ones from the full image.
  std::memcpy(h->rec, computed, sizeof computed);
  h->levels = n;
  h->totalSize = h->stored ? total : h->statedSize;
  // Compares the sums of the colour bytes: a table of white then black gives 0 < 765 and counts as
  // inverted.
  h->inverted = h->srcBits == 1 && h->srcColours >= 2 &&
                h->srcTable[4] + h->srcTable[5] + h->srcTable[6] < h->srcTable[0] + h->srcTable[1] + h->srcTable[2];
  h->standard = IsStandard(h->srcTable, h->srcColours, h->srcBits);
  return true;
}

namespace {

// The display form turns grey 4-bit and 8-bit pictures into 8 bits and coloured ones into 24.
// Effects force 24 bits for those and for 32-bit sources, because the effects work on three-byte
// colours.
int TargetDepth(const BmpHandle* h) {
  const int s = h->srcBits;
  switch (h->type) {
    case 0: return s;
    case 1:
      if (s == 1) return 1;
      if (s == 4 || s == 8) return (h->standard && !h->hasEffects) ? 8 : 24;
      if (s == 24) return 24;
      return h->hasEffects ? 24 : 32;
    default: return h->forced;
  }
}

void SetupConversion(BmpHandle* h) {
  const int s = h->srcBits;
  const int t = h->dstBits = TargetDepth(h);
  // The copy matters even when no table is delivered: ConvertRow looks up the colours of paletted
  // sources in dstTable.
  std::memcpy(h->dstTable, h->srcTable, sizeof h->dstTable);
  int count = h->srcColours;
  if (t == 1) {
    if (s != 1) {
      std::memset(h->dstTable, 0, 8);
      h->dstTable[4] = h->dstTable[5] = h->dstTable[6] = 255;
      count = 2;
      h->inverted = 0;
    }
  } else if (t == 4) {
    if (s > 4) {
      for (int i = 0; i < 8; ++i) {
        h->dstTable[4 * i] = (i & 1) ? 255 : 0;
        h->dstTable[4 * i + 1] = (i & 2) ? 255 : 0;
        h->dstTable[4 * i + 2] = (i & 4) ? 255 : 0;
        h->dstTable[4 * i + 3] = 0;
      }
      count = 8;
    }
  } else if (t == 8) {
    // ConvertRow scales the indices of these sources to grey values, so the full 256-entry ramp is
    // the matching table.
    if ((s == 1 || s == 4) && h->standard) {
      StandardTable(h->dstTable, 8);
      count = 256;
    } else if (s > 8) {
      for (int r = 0; r < 6; ++r)
        for (int g = 0; g < 6; ++g)
          for (int b = 0; b < 6; ++b) {
            // A cube of 6 levels per channel, 51 apart, with the index formula of Cube. Entry 215
            // is white.
            uint8_t* e = h->dstTable + 4 * (36 * r + 6 * g + b);
            e[0] = static_cast<uint8_t>(51 * b);
            e[1] = static_cast<uint8_t>(51 * g);
            e[2] = static_cast<uint8_t>(51 * r);
            e[3] = 0;
          }
      count = 216;
    }
  } else {
    count = 0;  // no table delivered; the copy serves the conversion
  }
  // Complemented 1-bit data keeps its colours through an exchanged table.
  if (s == 1 && h->inverted && !(t == 8 && h->standard)) {
    uint8_t e[4];
    std::memcpy(e, h->dstTable, 4);
    std::memcpy(h->dstTable, h->dstTable + 4, 4);
    std::memcpy(h->dstTable + 4, e, 4);
  }
  h->dstColours = count;
  // Effects belong to the display form only; the kept and forced depths show the picture without
  // them.
  if (h->type == 1 && h->hasEffects) {
    if (t <= 8) {
      for (int i = 0; i < count; ++i) FxApplyRgb(h->effects, h->dstTable + 4 * i);
    } else if (h->srcColours > 0) {
      // A paletted source going to 24 bits has its effects applied to the table once, so its rows
      // need none later.
      for (int i = 0; i < h->srcColours; ++i) FxApplyRgb(h->effects, h->dstTable + 4 * i);
    } else {
      // For deep sources the table becomes three lookups, one per channel: entry i holds what the
      // effects make of the value i. Effects24 uses it when the effects are channel-wise.
      for (int i = 0; i < 256; ++i) {
        uint8_t* e = h->dstTable + 4 * i;
        e[0] = e[1] = e[2] = static_cast<uint8_t>(i);
        e[3] = 0;
        FxApplyRgb(h->effects, e);
      }
    }
  }
}

int ChooseLevel(const BmpHandle* h, int mw, int mh) {
  const int n = h->levels;
  if (n == 1) return 0;
  uint32_t p = static_cast<uint32_t>(mw) * static_cast<uint32_t>(mh);
  // Some size requests are codes: a product of 0 asks for the smallest level, 1 for the next
  // larger, 65534 squared for level 1 and 65535 squared for the full image. Both squares fit 32
  // bits.
  if (p == 0) return n - 1;
  if (p == 1) return n - 2;
  if (p == 65534u * 65534u) return 1;
  if (p == 65535u * 65535u) return 0;
  // The demand is measured in bytes at the target depth and compared with the level sizes at the
  // file's depth.
  uint64_t needed = static_cast<uint64_t>(static_cast<uint32_t>(mh)) *
                    Stride(static_cast<uint32_t>(mw), h->dstBits);
  int level = 0;
  // Starts at the smallest level and takes the first that is big enough. If none is, the full
  // image stays chosen.
  for (int i = n - 1; i >= 0; --i)
    if (h->rec[i].size >= needed) {
      level = i;
      break;
    }
  // For a large image, level 1 is preferred when the demand lies below the middle of the two
  // sizes: with 4000000 and 1000000 bytes, a demand of 2000000 takes level 1 and one of 3000000
  // the full image.
  if (level == 0 && h->rec[0].size > 1572864 &&
      (static_cast<uint64_t>(h->rec[0].size) + h->rec[1].size) / 2 > needed)
    level = 1;
  return level;
}

}  // namespace

BmpHandle* BmpOpenReaderByType(TmpId id, int maxWidth, int maxHeight, int* width, int* height,
                               int* depth, uint8_t* colourTable, int type, int* sourceDepth) {
  if (type < 0 || type > 4) return nullptr;
  auto* h = static_cast<BmpHandle*>(RasterAlloc(sizeof(BmpHandle)));
  if (!h) return nullptr;
  std::memset(h, 0, sizeof *h);
  h->version = 600;
  h->type = type;
  h->forced = type == 2 ? 1 : type == 3 ? 8 : type == 4 ? 24 : 0;
  // Looked up once, at opening. The reader keeps the pointer and may apply the list during row
  // reads, so the list has to outlive the reader.
  h->effects = BmpGetEffects(id);
  h->hasEffects = h->effects != nullptr;
  h->channelWise = h->hasEffects && FxChannelWise(h->effects);
  DWORD tag = 0;
  BOOL isStream = FALSE;
  void* source = TmpOpenOrGetMemory(id, 0, &tag, &isStream);
  if (!source) {
    RasterFreeBlock(h);
    return nullptr;
  }
  if (isStream) {
    h->mmio = static_cast<HMMIO>(source);
    // The stream was opened here, so BmpCloseReader closes it. A memory bitmap is only borrowed
    // and must outlive the reader.
    h->ownsMmio = true;
    h->base = 0;
  } else if (tag == kBmpMemoryTag) {
    h->memory = static_cast<const RasterBitmap*>(source);
  } else {
    RasterFreeBlock(h);
    return nullptr;
  }
  if (!BmpLoadSource(h)) {
    BmpCloseReader(&h);
    return nullptr;
  }
  // Has to come before the target strides and the level choice, as both use dstBits.
  SetupConversion(h);
  for (int i = 0; i < h->levels; ++i) {
    h->rec[i].targetStride = Stride(static_cast<uint64_t>(h->rec[i].width), h->dstBits);
    h->rec[i].targetSize = h->rec[i].targetStride * static_cast<uint32_t>(h->rec[i].height);
  }
  h->level = ChooseLevel(h, maxWidth, maxHeight);
  // The size reported is that of the chosen level, not of the full picture.
  if (width) *width = h->rec[h->level].width;
  if (height) *height = h->rec[h->level].height;
  if (depth) *depth = h->dstBits;
  if (sourceDepth) *sourceDepth = h->srcBits;
  // Copies 1024 bytes whatever the colour count, so the caller's buffer must hold 256 entries.
  // These are the file's own colours, before exchange or effects.
  if (colourTable) std::memcpy(colourTable, h->srcTable, 1024);
  h->currentRow = 0;
  return h;
}

BmpHandle* BmpOpenReader(TmpId id, int maxWidth, int maxHeight, int* width, int* height, int* depth,
                         uint8_t* colourTable, int keep, int targetDepth) {
  int type;
  switch (targetDepth) {
    case 0: type = keep ? 0 : 1; break;
    case 1: type = 2; break;
    case 8: type = 3; break;
    case 24: type = 4; break;
    default: return nullptr;
  }
  return BmpOpenReaderByType(id, maxWidth, maxHeight, width, height, depth, colourTable, type, nullptr);
}

// Clears the caller's pointer, so closing twice does nothing.
void BmpCloseReader(BmpHandle** handle) {
  if (!handle || !*handle) return;
  BmpHandle* h = *handle;
  if (h->mmio && h->ownsMmio) TmpClose(h->mmio);
  RasterFreeBlock(h);
  *handle = nullptr;
}

namespace {

// The leftmost pixel is in the high bits: at 1 bit, pixel 10 is bit 5 of byte 1.
int GetPixelIndex(const uint8_t* row, int x, int bits) {
  if (bits == 1) return (row[x >> 3] >> (7 - (x & 7))) & 1;
  if (bits == 4) return (x & 1) ? row[x >> 1] & 15 : row[x >> 1] >> 4;
  return row[x];
}

// Leaves the neighbouring pixel alone; v must lie between 0 and 15.
void PutNibble(uint8_t* row, int x, int v) {
  uint8_t& b = row[x >> 1];
  b = (x & 1) ? static_cast<uint8_t>((b & 0xF0) | v) : static_cast<uint8_t>((b & 0x0F) | (v << 4));
}

void PutBit(uint8_t* row, int x, int v) {
  uint8_t m = static_cast<uint8_t>(0x80 >> (x & 7));
  if (v)
    row[x >> 3] |= m;
  else
    row[x >> 3] &= static_cast<uint8_t>(~m);
}

// The weights add up to 65535 and the threshold is half of 2^24, so grey 128 (8388480) still gives
// 0 and grey 129 gives 1.
int Luma24(const uint8_t* bgr) {
  return 19660 * bgr[2] + 38666 * bgr[1] + 7209 * bgr[0] >= 8388608;
}

void CmykToBgr(const uint8_t* c, uint8_t* out) {
  // Ink and black add up and are capped: 50 with black 20 leaves 185, and 200 with black 100
  // leaves 0.
  auto one = [](int ink, int k) { return ink + k >= 255 ? 0 : 255 - (ink + k); };
  uint8_t b = static_cast<uint8_t>(one(c[2], c[3])), g = static_cast<uint8_t>(one(c[1], c[3])),
          r = static_cast<uint8_t>(one(c[0], c[3]));
  out[0] = b;
  out[1] = g;
  out[2] = r;
}

int Cube(const uint8_t* bgr) {
  // Rounds to the nearest of the six levels: 25 gives 0, 26 gives 1, 128 gives 3 and 255 gives 5.
  auto q = [](int v) { return (2 * v + 51) / 102; };
  return 36 * q(bgr[2]) + 6 * q(bgr[1]) + q(bgr[0]);
}

// Effects on 24-bit rows that came from 24 or 32 bits.
void Effects24(const BmpHandle* h, uint8_t* row, int width) {
  if (h->type != 1 || !h->hasEffects) return;
  if (h->channelWise) {
    for (int x = 0; x < width; ++x) {
      uint8_t* p = row + 3 * x;
      // Each byte is looked up in its own column of the table that SetupConversion ran through the
      // effects.
      p[0] = h->dstTable[4 * p[0]];
      p[1] = h->dstTable[4 * p[1] + 1];
      p[2] = h->dstTable[4 * p[2] + 2];
    }
  } else {
    FxApplyRow(h->effects, row, width);
  }
}

// One aligned source row (pixel 0 first) into a target row; the target
// row's bytes after the width are cleared first.
void ConvertRow(const BmpHandle* h, const uint8_t* src, uint8_t* dst, int width) {
  const int s = h->srcBits, t = h->dstBits;
  std::memset(dst, 0, Stride(static_cast<uint64_t>(width), t));
  // Same depth: bytes as they are, but for 1-bit normalisation and the
  // effects of 24-bit display rows.
  if (s == t && t != 1 && !(t == 24 && h->type == 1 && h->hasEffects)) {
    // The byte count is rounded up so that a partly used last byte is copied too.
    std::memcpy(dst, src, (static_cast<size_t>(width) * s + 7) / 8);
    return;
  }
  if (s == 1 && t == 1) {
    size_t n = (static_cast<size_t>(width) + 7) / 8;
    for (size_t i = 0; i < n; ++i) dst[i] = h->inverted ? static_cast<uint8_t>(~src[i]) : src[i];
    // Complementing also sets the unused bits of the last byte, so they are cleared: for width 10
    // the mask is 0xC0, keeping two bits.
    if (width & 7) dst[n - 1] &= static_cast<uint8_t>(0xFF00 >> (width & 7));
    return;
  }
  uint8_t bgr[4];
  for (int x = 0; x < width; ++x) {
    // The pixel as an index (paletted sources) or a colour.
    int index = -1;
    if (s <= 8) {
      index = GetPixelIndex(src, x, s);
      // Goes with the exchange of entries 0 and 1 in SetupConversion; one without the other would
      // swap the colours.
      if (s == 1 && h->inverted) index ^= 1;
    }
    if (t == 8 && s <= 8) {
      if (s == 8) dst[x] = static_cast<uint8_t>(index);
      else if (h->standard) dst[x] = static_cast<uint8_t>(s == 1 ? index * 255 : index * 17);
      else dst[x] = static_cast<uint8_t>(index);
      continue;
    }
    if (t == 4 && s == 4) {
      PutNibble(dst, x, index);
      continue;
    }
    if (t == 1 && s == 4) {
      // 4-bit sources are split by index alone: 8 to 15 become 1.
      PutBit(dst, x, index >= 8);
      continue;
    }
    if (t == 1 && s == 8) {
      // The source table is needed here because dstTable already holds the black and white of the
      // target. The weights sum to 100, so 12800 means grey 128.
      const uint8_t* e = h->srcTable + 4 * index;
      PutBit(dst, x, 30 * e[2] + 59 * e[1] + 11 * e[0] >= 12800);
      continue;
    }
    // Through a colour.
    if (s <= 8) {
      // Taken from dstTable, where the exchange and the effects are already in place.
      std::memcpy(bgr, h->dstTable + 4 * index, 3);
    } else if (s == 24) {
      std::memcpy(bgr, src + 3 * x, 3);
    } else {
      CmykToBgr(src + 4 * x, bgr);
    }
    if (t == 24) {
      std::memcpy(dst + 3 * x, bgr, 3);
    } else if (t == 32) {
      std::memcpy(dst + 4 * x, src + 4 * x, 4);
    } else if (t == 1) {
      PutBit(dst, x, Luma24(bgr));
    } else if (t == 8) {
      dst[x] = static_cast<uint8_t>(Cube(bgr));
    } else if (t == 4) {
      PutNibble(dst, x, 4 * (bgr[2] >= 128) + 2 * (bgr[1] >= 128) + (bgr[0] >= 128));
    }
  }
  // Paletted sources got their effects through the table, so a second pass would apply them twice.
  if (t == 24 && s > 8) Effects24(h, dst, width);
}

// Shifts a row left by `shift` bits (0-7) over n bytes.
void ShiftLeft(uint8_t* row, uint32_t n, int shift) {
  if (!shift) return;
  // Each byte takes its low bits from the top of the next one; the last is filled with zeros.
  for (uint32_t i = 0; i < n; ++i)
    row[i] = static_cast<uint8_t>((row[i] << shift) | (i + 1 < n ? row[i + 1] >> (8 - shift) : 0));
}

// Source row y of the chosen level, pixels from left, width of them,
// aligned so that the first comes first.  `scratch` holds a level-0 row.
bool ReadSourceRow(BmpHandle* h, int y, int left, int width, uint8_t* out, uint8_t* scratch) {
  const BmpLevel& lv = h->rec[h->level];
  const int bits = h->srcBits;
  if (h->level == 0 || h->stored) {
    // For 1-bit data from pixel 10 with width 20, reading starts at byte 1, the shift is 2 and 3
    // bytes are read. The shift can call for one byte more than the aligned row, which the
    // callers' extra 4 bytes allow for.
    uint64_t first = static_cast<uint64_t>(left) * bits / 8;
    int shift = static_cast<int>((static_cast<uint64_t>(left) * bits) % 8);
    uint32_t n = static_cast<uint32_t>((shift + static_cast<uint64_t>(width) * bits + 7) / 8);
    if (!BmpReadAt(h, lv.offset + static_cast<uint64_t>(y) * lv.stride + first, out, n)) return false;
    ShiftLeft(out, n, shift);
    return true;
  }
  // Sampled from the full image on its own grid.
  uint64_t a = 1;
  // The same grid as in BmpWriteLevelsAndBlock, so a sampled level has the pixels a stored one
  // would.
  for (int i = 0; i < h->level; ++i) a *= static_cast<uint64_t>(h->rec[i].factor);
  const BmpLevel& l0 = h->rec[0];
  if (!BmpReadAt(h, l0.offset + a * static_cast<uint64_t>(y) * l0.stride, scratch, l0.stride)) return false;
  const int bpp = bits / 8;
  std::memset(out, 0, Stride(static_cast<uint64_t>(width), bits));
  for (int x = 0; x < width; ++x) {
    // Positions count in the chosen level: with a = 4, its pixel 5 is pixel 20 of the full row.
    int sx = static_cast<int>(a * static_cast<uint64_t>(left + x));
    if (bits == 4)
      PutNibble(out, x, GetPixelIndex(scratch, sx, 4));
    else if (bits == 1)
      PutBit(out, x, GetPixelIndex(scratch, sx, 1));
    else
      std::memcpy(out + static_cast<size_t>(x) * bpp, scratch + static_cast<size_t>(sx) * bpp, bpp);
  }
  return true;
}

// The shared rectangle read: a packed DIB in movable global memory.
HGLOBAL ReadRect(BmpHandle* h, const RasterRect* rect, RasterRect* out, bool as24) {
  if (!h || !rect) return nullptr;
  const BmpLevel& lv = h->rec[h->level];
  RasterRect r = *rect;
  // Both edges of the rectangle are inclusive. One that misses the level entirely is refused; one
  // that overlaps it is clipped below.
  if (r.right < r.left || r.top < r.bottom || r.left >= lv.width || r.bottom >= lv.height || r.right < 0 ||
      r.top < 0)
    return nullptr;
  r.left = std::max(r.left, 0);
  r.bottom = std::max(r.bottom, 0);
  r.right = std::min(r.right, lv.width - 1);
  r.top = std::min(r.top, lv.height - 1);
  const int width = r.right - r.left + 1;
  int rows = r.top - r.bottom + 1;
  const int saved = h->dstBits;
  // ConvertRow takes the target depth from the handle, so it is changed for this read and put back
  // before returning.
  if (as24 && h->dstBits == 32) h->dstBits = 24;
  const int t = h->dstBits;
  const int colours = t <= 8 ? h->dstColours : 0;
  const uint32_t srcStride = Stride(static_cast<uint64_t>(width), h->srcBits) + 4;
  const uint32_t dstStride = Stride(static_cast<uint64_t>(width), t);
  const uint32_t head = 40 + 4 * static_cast<uint32_t>(colours);
  SIZE_T size = head + static_cast<SIZE_T>(dstStride) * rows;
  // The shrinking allocation stops at 0xFF0000 bytes; a larger picture is
  // tried whole first, so that it is not cut for want of that limit alone.
  HGLOBAL dib = size > 0xFF0000 ? GlobalAlloc(GMEM_MOVEABLE | GMEM_ZEROINIT, size) : nullptr;
  if (!dib) dib = GlobalAllocShrinking(GMEM_MOVEABLE | GMEM_ZEROINIT, &size);
  uint8_t* row = static_cast<uint8_t*>(RasterAlloc(srcStride));
  uint8_t* scratch = static_cast<uint8_t*>(RasterAlloc(h->rec[0].stride + 4));
  // At least one row must fit besides the header and table.
  bool ok = dib && row && scratch && size >= head + dstStride;
  if (ok) {
    // Keeps only the rows the memory holds: with a 40-byte head, 400-byte rows and 2000 bytes, 4
    // rows are delivered.
    rows = std::min<SIZE_T>(rows, (size - head) / dstStride);
    auto* p = static_cast<uint8_t*>(GlobalLock(dib));
    std::memset(p, 0, 40);
    RbStore32(p, 40);
    RbStore32(p + 4, static_cast<uint32_t>(width));
    RbStore32(p + 8, static_cast<uint32_t>(rows));
    RbStore16(p + 12, 1);
    RbStore16(p + 14, static_cast<uint32_t>(t));
    RbStore32(p + 20, dstStride * static_cast<uint32_t>(rows));
    RbStore32(p + 24, (2 * static_cast<uint64_t>(lv.xResolution) + 1000) / 2000);
    RbStore32(p + 28, (2 * static_cast<uint64_t>(lv.yResolution) + 1000) / 2000);
    RbStore32(p + 32, static_cast<uint32_t>(colours));
    std::memcpy(p + 40, h->dstTable, 4 * static_cast<size_t>(colours));
    uint8_t* pixels = p + head;
    for (int y = 0; y < rows && ok; ++y) {
      // Rows are read from the bottom edge upward, so a shortened delivery lacks the top ones.
      ok = ReadSourceRow(h, r.bottom + y, r.left, width, row, scratch);
      if (ok) ConvertRow(h, row, pixels + static_cast<size_t>(y) * dstStride, width);
    }
    GlobalUnlock(dib);
    if (ok) {
      SIZE_T final = head + static_cast<SIZE_T>(dstStride) * rows;
      if (final < size) {
        // If the trimming fails, the larger block is still valid and is returned.
        if (HGLOBAL smaller = GlobalReAlloc(dib, final, GMEM_MOVEABLE)) dib = smaller;
      }
    }
  }
  h->dstBits = saved;
  RasterFreeBlock(row);
  RasterFreeBlock(scratch);
  if (!ok) {
    if (dib) GlobalFree(dib);
    return nullptr;
  }
  // Reports what was delivered: from bottom row 20, five rows give top 24. The caller's rectangle
  // is not written on failure.
  r.top = r.bottom + rows - 1;
  if (out) *out = r;
  return dib;
}

}  // namespace

HGLOBAL BmpReadRectDibHandle(BmpHandle* h, const RasterRect* rect, RasterRect* out) {
  return ReadRect(h, rect, out, false);
}

HGLOBAL BmpReadRectDib24(BmpHandle* h, const RasterRect* rect, RasterRect* out) {
  return ReadRect(h, rect, out, true);
}

RasterBitmap* BmpReadRectBitmap(BmpHandle* h, const RasterRect* rect, RasterRect* out) {
  HGLOBAL dib = ReadRect(h, rect, out, false);
  if (!dib) return nullptr;
  SIZE_T size = GlobalSize(dib);
  // The DIB is copied out of global memory into a block of the engine's own allocator, which is
  // the kind handed to the new bitmap. It is freed here only when no bitmap came of it.
  void* block = RasterAlloc(size);
  RasterBitmap* b = nullptr;
  if (block) {
    std::memcpy(block, GlobalLock(dib), size);
    GlobalUnlock(dib);
    b = RasterBitmapFromDib(block);
    if (!b) RasterFreeBlock(block);
  }
  GlobalFree(dib);
  if (b) {
    // The DIB header holds whole pixels per metre; this restores the level's finer value.
    b->xResolution = h->rec[h->level].xResolution;
    b->yResolution = h->rec[h->level].yResolution;
  }
  return b;
}

int BmpGetReaderInfo(const BmpHandle* h, BITMAPINFOHEADER* out) {
  if (!h || !out) return 0;
  const BmpLevel& lv = h->rec[h->level];
  std::memset(out, 0, sizeof *out);
  out->biSize = 40;
  out->biWidth = static_cast<LONG>(RbLoad32(h->info + 4));
  out->biHeight = static_cast<LONG>(RbLoad32(h->info + 8));
  out->biPlanes = 1;
  // A 32-bit target is described as 24 bits, the form BmpReadRectDib24 delivers, and the image
  // size is computed to match.
  int t = h->dstBits == 32 ? 24 : h->dstBits;
  out->biBitCount = static_cast<WORD>(t);
  out->biSizeImage = h->dstBits == 32 ? Stride(static_cast<uint64_t>(lv.width), 24) * static_cast<uint32_t>(lv.height)
                                      : lv.targetSize;
  out->biXPelsPerMeter = static_cast<LONG>((2 * static_cast<uint64_t>(lv.xResolution) + 1000) / 2000);
  out->biYPelsPerMeter = static_cast<LONG>((2 * static_cast<uint64_t>(lv.yResolution) + 1000) / 2000);
  out->biClrUsed = t <= 8 ? static_cast<DWORD>(h->dstColours) : 0;
  return 1;
}

LONG BmpReaderFileSize(const BmpHandle* h) { return h ? static_cast<LONG>(h->statedSize) : 0; }

int BmpReaderLevel(const BmpHandle* h, int* levels) {
  if (!h) return -1;
  if (levels) *levels = h->levels;
  return h->level;
}

// Only notes the row. Reads go by absolute offset, so the stream need not move here.
int BmpSeekRow(BmpHandle* h, int row) {
  if (!h || row < 0 || row >= h->rec[h->level].height) return 0;
  h->currentRow = row;
  return 1;
}

int BmpReadRows(BmpHandle* h, void* buffer, int n) {
  if (!h || !buffer || n < 1) return 0;
  const BmpLevel& lv = h->rec[h->level];
  // A request past the last row is refused whole, not shortened: at row 95 of 100, asking for 10
  // rows returns 0.
  if (h->currentRow + static_cast<int64_t>(n) > lv.height) return 0;
  uint8_t* row = static_cast<uint8_t*>(RasterAlloc(lv.stride + 4));
  uint8_t* scratch = static_cast<uint8_t*>(RasterAlloc(h->rec[0].stride + 4));
  int done = 0;
  if (row && scratch) {
    auto* out = static_cast<uint8_t*>(buffer);
    for (; done < n; ++done) {
      // On a failed read the rows before it stay delivered and currentRow names the one that
      // failed, so a later call resumes there.
      if (!ReadSourceRow(h, h->currentRow, 0, lv.width, row, scratch)) break;
      // Rows are spaced by the target stride, so the buffer must hold n times that many bytes.
      ConvertRow(h, row, out + static_cast<size_t>(done) * lv.targetStride, lv.width);
      ++h->currentRow;
    }
  }
  RasterFreeBlock(row);
  RasterFreeBlock(scratch);
  return done;
}
