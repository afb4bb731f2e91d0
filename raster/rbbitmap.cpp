// Bitmaps: constructors, packed DIB headers, duplication, slots, bit runs
// and the difference measure.
#include "raster/rbbitmap.h"

#include <cstring>

#include "raster/rbbytes.h"
#include "raster/rbengine.h"
#include "raster/rbmask.h"
#include "raster/rbpalette.h"
#include "raster/rbplane.h"

namespace {

// The largest image the engine keeps in one block.
constexpr uint64_t kMaxImageBytes = 0x7FFFFFFFull - 4096;

// Only types with one fixed depth are listed. Zero stands for anything else, paletted included,
// and NewTyped turns it into a null result.
int DepthOfType(int type) {
  switch (type) {
    case RASTER_RGB: return 24;
    case RASTER_CMYK: return 32;
    case RASTER_GREY: return 8;
    case RASTER_MONO: return 1;
    default: return 0;
  }
}

// Fills the header of a new bitmap; false when the sizes are unusable.
bool InitHeader(RasterBitmap* b, int type, int width, int height, int planes, int bitsPerPixel,
                uint32_t xResolution, uint32_t yResolution) {
  // Zero width or height passes and gives an image of zero bytes; only negative sizes are refused
  // here.
  if (width < 0 || height < 0 || planes < 1 || bitsPerPixel < 1 || bitsPerPixel > 32) return false;
  // Rows round up to whole bytes, then to a multiple of four. Five pixels at 24 bits make 120
  // bits, so 15 bytes, and a stride of 16.
  uint64_t stride = (static_cast<uint64_t>(width) * bitsPerPixel + 7) / 8;
  stride = (stride + 3) & ~uint64_t{3};
  // The callers here pass one plane, so even the largest int width at 32 bits times the largest
  // int height still fits 64 bits. The limit test below therefore sees the true product before the
  // values are narrowed to 32 bits.
  uint64_t image = stride * static_cast<uint64_t>(height) * static_cast<uint64_t>(planes);
  if (stride > kMaxImageBytes || image > kMaxImageBytes) return false;
  // Clearing the whole header leaves the palette, mask, plane and DIB pointers null and the flags
  // zero, so callers set only the fields they need afterwards.
  std::memset(b, 0, sizeof *b);
  b->type = type;
  b->encoding = RASTER_ENCODING_PLAIN;
  b->width = width;
  b->height = height;
  b->planes = planes;
  b->bitsPerPixel = bitsPerPixel;
  b->stride = static_cast<uint32_t>(stride);
  b->imageSize = static_cast<uint32_t>(image);
  b->xResolution = xResolution;
  b->yResolution = yResolution;
  return true;
}

// Sizes a header on the stack to learn the block size before allocating.
bool ProbeSize(int type, int width, int height, int planes, int bitsPerPixel, uint32_t* image) {
  RasterBitmap probe;
  if (!InitHeader(&probe, type, width, height, planes, bitsPerPixel, 0, 0)) return false;
  *image = probe.imageSize;
  return true;
}

// Allocates a header, with the pixels right behind it in the same block when withPixels is set, so
// one free releases both. Otherwise the bitmap just points at the caller's bits, which must
// outlive it and are not released with it.
RasterBitmap* NewBitmap(int type, int width, int height, int planes, int bitsPerPixel,
                        uint32_t xResolution, uint32_t yResolution, bool withPixels, void* bits) {
  uint32_t image = 0;
  if (!ProbeSize(type, width, height, planes, bitsPerPixel, &image)) return nullptr;
  size_t blockSize = sizeof(RasterBitmap) + (withPixels ? image : 0);
  auto* b = static_cast<RasterBitmap*>(RasterAlloc(blockSize));
  if (!b) return nullptr;
  // The result can be ignored because ProbeSize has already accepted the same sizes.
  InitHeader(b, type, width, height, planes, bitsPerPixel, xResolution, yResolution);
  b->bits = withPixels ? reinterpret_cast<uint8_t*>(b + 1) : static_cast<uint8_t*>(bits);
  return b;
}

// Codes 8 and 9: a paletted bitmap over a new fixed palette that it owns.
RasterBitmap* NewFixedPaletted(int code, int width, int height, uint32_t xResolution,
                               uint32_t yResolution, bool withPixels, void* bits) {
  // The 236-colour palette needs 8-bit indices, while the 16-colour one fits in 4.
  bool cube = code == RASTER_MAKE_FIXED236;
  RasterPalette* palette = RasterCreatePalette(cube ? RASTER_PAL_FIXED236 : RASTER_PAL_FIXED16, 0);
  if (!palette) return nullptr;
  RasterBitmap* b =
      withPixels
          ? RasterCreatePalettedBitmap(palette, width, height, cube ? 8 : 4, 1, xResolution,
                                       yResolution)
          : RasterCreatePalettedOverBits(palette, width, height, cube ? 8 : 4, 1, xResolution,
                                         yResolution, bits);
  // A failed creation leaves the new palette with no owner, so it is released here.
  if (!b) {
    RasterFreePalette(palette);
    return nullptr;
  }
  // The paletted constructors mark the palette as shared. Clearing the flag hands it to the
  // bitmap, so RasterFreeBitmap releases it; otherwise it would leak.
  b->flags &= ~RASTER_FLAG_SHARED_PALETTE;
  return b;
}

// The two fixed palette codes arrive through the same parameter as the real types, so they are
// split off before the depth lookup, which has no depth for them.
RasterBitmap* NewTyped(int type, int width, int height, uint32_t xResolution, uint32_t yResolution,
                       bool withPixels, void* bits) {
  if (type == RASTER_MAKE_FIXED236 || type == RASTER_MAKE_FIXED16)
    return NewFixedPaletted(type, width, height, xResolution, yResolution, withPixels, bits);
  int depth = DepthOfType(type);
  if (!depth) return nullptr;
  return NewBitmap(type, width, height, 1, depth, xResolution, yResolution, withPixels, bits);
}

// The bitmap borrows the palette: the shared flag keeps RasterFreeBitmap from releasing it, so the
// caller must keep the palette alive as long as the bitmap.
RasterBitmap* NewPaletted(RasterPalette* palette, int width, int height, int bitsPerPixel,
                          int planes, uint32_t xResolution, uint32_t yResolution, bool withPixels,
                          void* bits) {
  if (!RasterCheckPaletteDepth(palette, bitsPerPixel, planes)) return nullptr;
  RasterBitmap* b = NewBitmap(RASTER_PALETTED, width, height, planes, bitsPerPixel, xResolution,
                              yResolution, withPixels, bits);
  if (!b) return nullptr;
  b->palette = palette;
  b->flags = RASTER_FLAG_SHARED_PALETTE;
  return b;
}

// Packed DIB header fields (BITMAPINFOHEADER, or the 12-byte core header).
struct DibFields {
  uint32_t headerSize;
  int32_t width;
  int32_t height;
  int planes;
  int bitCount;
  uint32_t compression;
  int32_t xPelsPerMeter;
  int32_t yPelsPerMeter;
  uint32_t clrUsed;
  int entryBytes;   // colour table entry size: 4, or 3 for core headers
  uint32_t colours; // colour table entries
};

// Reads either header form into one set of fields and accepts only layouts the bitmap header can
// describe. No length is passed in, so the caller must supply a block that holds the full header.
bool ReadDibFields(const uint8_t* p, DibFields* f) {
  // The core header has no compression, resolution or colour count fields. Zeroing makes them read
  // as uncompressed, unknown resolution and a full colour table.
  std::memset(f, 0, sizeof *f);
  f->headerSize = RbLoad32(p);
  if (f->headerSize == 12) {
    f->width = RbLoad16(p + 4);
    f->height = RbLoad16(p + 6);
    f->planes = RbLoad16(p + 8);
    f->bitCount = RbLoad16(p + 10);
    f->entryBytes = 3;
  } else if (f->headerSize >= 40 && f->headerSize <= 4096) {
    f->width = static_cast<int32_t>(RbLoad32(p + 4));
    f->height = static_cast<int32_t>(RbLoad32(p + 8));
    f->planes = RbLoad16(p + 12);
    f->bitCount = RbLoad16(p + 14);
    f->compression = RbLoad32(p + 16);
    f->xPelsPerMeter = static_cast<int32_t>(RbLoad32(p + 24));
    f->yPelsPerMeter = static_cast<int32_t>(RbLoad32(p + 28));
    f->clrUsed = RbLoad32(p + 32);
    f->entryBytes = 4;
  } else {
    return false;
  }
  // Plain bottom-up rows of the depths the engine holds, one plane.
  if (f->width < 0 || f->height < 0 || f->planes != 1 || f->compression != 0) return false;
  int depth = f->bitCount;
  if (depth != 1 && depth != 4 && depth != 8 && depth != 24 && depth != 32) return false;
  if (f->clrUsed > 256) return false;
  // Deep pixels need no table, but a header may still declare one, and its entries must be counted
  // to find where the pixels start. For shallow depths a zero count means a full table: 16 entries
  // at 4 bits.
  if (depth >= 24)
    f->colours = f->clrUsed;
  else
    f->colours = f->clrUsed ? f->clrUsed : (1u << depth);
  return true;
}

// Builds a header whose bits point into the DIB itself, so the DIB must stay in place while the
// bitmap is in use. On failure the DIB still belongs to the caller, even when owned is set.
RasterBitmap* HeaderOverDib(void* dib, bool owned) {
  if (!dib) return nullptr;
  const auto* p = static_cast<const uint8_t*>(dib);
  DibFields f;
  RasterDibClass cls;
  if (!ReadDibFields(p, &f) || !RasterClassifyDib(dib, &cls)) return nullptr;
  int type = cls.type;
  size_t tableBytes = static_cast<size_t>(f.entryBytes) * f.colours;
  // Pixels follow the header and the colour table. A 40-byte header at 8 bits with a zero colour
  // count has 256 entries of 4 bytes, so they start at offset 1064.
  auto* bits = static_cast<uint8_t*>(dib) + f.headerSize + tableBytes;
  // Resolutions are stored as pixels per metre times 1000.
  RasterBitmap* b = NewBitmap(type, f.width, f.height, f.planes, f.bitCount,
                              static_cast<uint32_t>(f.xPelsPerMeter) * 1000u,
                              static_cast<uint32_t>(f.yPelsPerMeter) * 1000u, false, bits);
  if (!b) {
    RasterFreePalette(cls.palette);
    return nullptr;
  }
  // The flags are still zero, so this palette counts as owned and goes with the bitmap. It is null
  // for types that need none.
  b->palette = cls.palette;
  b->ownedDib = owned ? dib : nullptr;
  return b;
}

// Walks a bit run, applying op to each masked byte: 0 clear, 1 set, 2 invert.
int WalkBitRun(uint8_t* row, int x, int n, int op) {
  // The row length isn't known here, so the caller must keep x + n within the row.
  if (!row || n <= 0 || x < 0) return 0;
  auto apply = [op](uint8_t* p, uint8_t mask) {
    if (op == 0)
      *p = static_cast<uint8_t>(*p & ~mask);
    else if (op == 1)
      *p = static_cast<uint8_t>(*p | mask);
    else
      *p = static_cast<uint8_t>(*p ^ mask);
  };
  uint8_t* p = row + x / 8;
  // The leftmost pixel is the top bit of a byte. A start inside a byte is handled first, so that
  // the middle part can work on whole bytes.
  int c = x % 8;
  if (c) {
    int take = 8 - c < n ? 8 - c : n;
    // The first factor drops bits left of the start, the second those past the end, for runs that
    // stop in the same byte. With x = 3 and n = 2, 0x1F and the low byte 0xF8 leave 0x18.
    apply(p, static_cast<uint8_t>((0xFF >> c) & (0xFF << (8 - c - take))));
    n -= take;
    ++p;
  }
  int whole = n / 8;
  if (whole) {
    if (op == 2) {
      for (int i = 0; i < whole; ++i) p[i] = static_cast<uint8_t>(~p[i]);
    } else {
      std::memset(p, op ? 0xFF : 0x00, static_cast<size_t>(whole));
    }
    p += whole;
  }
  int r = n % 8;
  // With no bits left, p may already point past the row, so it must not be touched.
  if (r) apply(p, static_cast<uint8_t>(0xFF << (8 - r)));
  // Returns how many bits were changed in a final partial byte, not the length of the run. For x =
  // 3 and n = 10, five bits finish the first byte and the result is 5; a run ending inside its
  // first byte gives 0.
  return r;
}

}  // namespace

// Uses the same rounding as InitHeader, and the two must agree. Ten one-bit pixels need 2 bytes
// and give 4; negative input gives 0.
uint32_t RasterRowBytes(int32_t width, int32_t bitsPerPixel) {
  if (width < 0 || bitsPerPixel < 0) return 0;
  uint64_t stride = (static_cast<uint64_t>(width) * bitsPerPixel + 7) / 8;
  return static_cast<uint32_t>((stride + 3) & ~uint64_t{3});
}

RasterBitmap* RasterCreateBitmapOverBits(int type, int width, int height, uint32_t xResolution,
                                         uint32_t yResolution, void* bits) {
  return NewTyped(type, width, height, xResolution, yResolution, false, bits);
}

RasterBitmap* RasterCreatePalettedOverBits(RasterPalette* palette, int width, int height,
                                           int bitsPerPixel, int planes, uint32_t xResolution,
                                           uint32_t yResolution, void* bits) {
  return NewPaletted(palette, width, height, bitsPerPixel, planes, xResolution, yResolution, false,
                     bits);
}

RasterBitmap* RasterCreateBitmap(int type, int width, int height, uint32_t xResolution,
                                 uint32_t yResolution) {
  return NewTyped(type, width, height, xResolution, yResolution, true, nullptr);
}

RasterBitmap* RasterCreatePalettedBitmap(RasterPalette* palette, int width, int height,
                                         int bitsPerPixel, int planes, uint32_t xResolution,
                                         uint32_t yResolution) {
  return NewPaletted(palette, width, height, bitsPerPixel, planes, xResolution, yResolution, true,
                     nullptr);
}

// The palette may hold fewer colours than the depth can index, but not more, and not none. Depths
// other than 1, 4 and 8 pass whatever the count.
int RasterCheckPaletteDepth(const RasterPalette* palette, int bitsPerPixel, int planes) {
  if (!palette || planes != 1) return 0;
  int count = palette->count;
  switch (bitsPerPixel) {
    case 1: return count >= 1 && count <= 2;
    case 4: return count >= 1 && count <= 16;
    case 8: return count >= 1 && count <= 256;
    default: return 1;
  }
}

// Decides the bitmap type from the depth and the colour table. A palette is returned only with
// RASTER_PALETTED, and the caller then owns it.
int RasterClassifyDib(const void* dib, RasterDibClass* out) {
  if (!dib || !out) return 0;
  const auto* p = static_cast<const uint8_t*>(dib);
  DibFields f;
  if (!ReadDibFields(p, &f)) return 0;
  out->type = 0;
  out->palette = nullptr;
  out->inverted = 0;
  const int depth = f.planes * f.bitCount;
  if (depth == 24 || depth == 32) {
    out->type = depth == 24 ? RASTER_RGB : RASTER_CMYK;
    return 1;
  }
  const uint8_t* table = p + f.headerSize;
  auto entry = [&](uint32_t i) { return table + static_cast<size_t>(i) * f.entryBytes; };
  auto is = [](const uint8_t* e, int v) { return e[0] == v && e[1] == v && e[2] == v; };
  // A pure black and white table needs no palette. Both orders count as mono, and inverted records
  // that index 0 is white.
  if (depth == 1 && f.colours >= 2) {
    if (is(entry(0), 0) && is(entry(1), 255)) {
      out->type = RASTER_MONO;
      return 1;
    }
    if (is(entry(0), 255) && is(entry(1), 0)) {
      out->type = RASTER_MONO;
      out->inverted = 1;
      return 1;
    }
  }
  RasterPalette* palette = RasterCreatePalette(RASTER_PAL_COLOUR, static_cast<int>(f.colours));
  if (!palette) return 0;
  uint8_t* entries = RasterPaletteEntries(palette);
  // Table entries are 3 or 4 bytes apart, while palette entries are packed in threes, so the
  // fourth byte is dropped and the colour bytes keep their order.
  for (uint32_t i = 0; i < f.colours; ++i) std::memcpy(entries + 3 * i, entry(i), 3);
  if (!RasterClassifyPalette(palette)) {
    RasterFreePalette(palette);
    return 0;
  }
  // A grey ramp in index order is plain grey, but only where the pixels
  // are bytes: shallower indices keep their palette.
  if (palette->kind == RASTER_PAL_GREY_RAMP && depth == 8) {
    RasterFreePalette(palette);
    out->type = RASTER_GREY;
    return 1;
  }
  out->type = RASTER_PALETTED;
  out->palette = palette;
  return 1;
}

// On success the bitmap takes over the DIB and releases it through RasterFreeBlock, so the block
// must come from the matching allocator.
RasterBitmap* RasterBitmapFromDib(void* dib) { return HeaderOverDib(dib, true); }

// The caller keeps the DIB and must free it only after the bitmap.
RasterBitmap* RasterBitmapOverDib(void* dib) { return HeaderOverDib(dib, false); }

// Makes a copy that shares nothing with its source: pixels go into the copy's own block, and the
// palette, plane and mask are duplicated.
RasterBitmap* RasterDuplicateBitmap(const RasterBitmap* source) {
  if (!source) return nullptr;
  RasterPalette* palette = nullptr;
  RasterPlane* plane = nullptr;
  RunMask* mask = nullptr;
  RasterBitmap* copy = nullptr;
  // Packed one-bit data holds only its packed bytes.
  const uint32_t bytes =
      source->encoding == RASTER_ENCODING_PACKED ? source->packedSize : source->imageSize;
  if (source->palette && !(palette = RasterCopyPalette(source->palette))) goto fail;
  copy = static_cast<RasterBitmap*>(RasterAlloc(sizeof(RasterBitmap) + bytes));
  if (!copy) goto fail;
  *copy = *source;
  // The struct assignment also copied the source's pointers. Each must be replaced or cleared, or
  // both bitmaps would release the same objects.
  copy->bits = reinterpret_cast<uint8_t*>(copy + 1);
  copy->palette = palette;
  copy->ownedDib = nullptr;
  copy->transparency = nullptr;
  copy->clipMask = nullptr;
  // The copied palette belongs to the copy even when the source only borrowed its own.
  copy->flags &= ~RASTER_FLAG_SHARED_PALETTE;
  if (source->bits && bytes) std::memcpy(copy->bits, source->bits, bytes);
  if (source->transparency && !(plane = RasterCopyPlane(source->transparency))) goto fail;
  if (source->clipMask && !(mask = RasterCopyRunMask(source->clipMask))) goto fail;
  copy->transparency = plane;
  copy->clipMask = mask;
  return copy;
// The parts are released one by one from the locals. RasterFreeBitmap would not do, since
// copy->palette is already set and the palette would be freed twice.
fail:
  RasterFreePalette(palette);
  RasterFreePlane(plane);
  RasterFreeRunMask(mask);
  RasterFreeBlock(copy);
  return nullptr;
}

// The attached parts go first because their pointers are read from the header block, which is
// freed last. Pixels supplied by the caller are left alone.
int RasterFreeBitmap(RasterBitmap* bitmap) {
  if (!bitmap) return 0;
  if (!(bitmap->flags & RASTER_FLAG_SHARED_PALETTE)) RasterFreePalette(bitmap->palette);
  RasterFreePlane(bitmap->transparency);
  RasterFreeRunMask(bitmap->clipMask);
  RasterFreeBlock(bitmap->ownedDib);
  RasterFreeBlock(bitmap);
  return 1;
}

// Swaps the mask and hands the old one back, which the caller must then free. The new mask belongs
// to the bitmap from here on; passing null detaches the current one.
RunMask* RasterSetClipMask(RasterBitmap* bitmap, RunMask* mask) {
  if (!bitmap) return nullptr;
  RunMask* previous = bitmap->clipMask;
  bitmap->clipMask = mask;
  return previous;
}

// Ownership moves as in RasterSetClipMask: the bitmap keeps the new plane and the caller gets the
// old one.
RasterPlane* RasterSetTransparencyPlane(RasterBitmap* bitmap, RasterPlane* plane) {
  if (!bitmap) return nullptr;
  RasterPlane* previous = bitmap->transparency;
  bitmap->transparency = plane;
  return previous;
}

RunMask* RasterGetClipMask(const RasterBitmap* bitmap) { return bitmap ? bitmap->clipMask : nullptr; }

RasterPlane* RasterGetTransparencyPlane(const RasterBitmap* bitmap) {
  return bitmap ? bitmap->transparency : nullptr;
}

// The wider return type lets -1 signal a null bitmap without clashing with any 32-bit resolution.
int64_t RasterSetXResolution(RasterBitmap* bitmap, uint32_t value) {
  if (!bitmap) return -1;
  uint32_t previous = bitmap->xResolution;
  bitmap->xResolution = value;
  return previous;
}

int64_t RasterSetYResolution(RasterBitmap* bitmap, uint32_t value) {
  if (!bitmap) return -1;
  uint32_t previous = bitmap->yResolution;
  bitmap->yResolution = value;
  return previous;
}

// Writes the low byte of value over the whole image, row padding included, so it sets bytes rather
// than pixels.
int RasterFillBits(RasterBitmap* bitmap, int value) {
  if (!bitmap || !bitmap->bits) return 0;
  std::memset(bitmap->bits, value & 0xFF, bitmap->imageSize);
  return 1;
}

int RasterSetBitRun(uint8_t* row, int x, int count, int set) {
  return WalkBitRun(row, x, count, set ? 1 : 0);
}

// ANDing with ones changes nothing, so a nonzero set returns 0 without touching the row.
int RasterAndBitRun(uint8_t* row, int x, int count, int set) {
  return set ? 0 : WalkBitRun(row, x, count, 0);
}

// ORing with zeros changes nothing, so only a nonzero set walks the run.
int RasterOrBitRun(uint8_t* row, int x, int count, int set) {
  return set ? WalkBitRun(row, x, count, 1) : 0;
}

int RasterXorBitRun(uint8_t* row, int x, int count, int set) {
  return set ? WalkBitRun(row, x, count, 2) : 0;
}

// Adds up squared differences per channel, or counts differing bits for mono. The caller's array
// needs one slot per channel, up to four for CMYK. Bitmaps that don't match, and paletted ones,
// return 0 with sums untouched.
int RasterBitmapDifference(const RasterBitmap* a, const RasterBitmap* b, int64_t* sums) {
  if (!a || !b || !sums || !a->bits || !b->bits) return 0;
  if (a->type != b->type || a->width != b->width || a->height != b->height ||
      a->bitsPerPixel != b->bitsPerPixel)
    return 0;
  int channels;
  switch (a->type) {
    case RASTER_RGB: channels = 3; break;
    case RASTER_CMYK: channels = 4; break;
    case RASTER_GREY: channels = 1; break;
    case RASTER_MONO: channels = 1; break;
    default: return 0;
  }
  for (int c = 0; c < channels; ++c) sums[c] = 0;
  for (int y = 0; y < a->height; ++y) {
    // Each row restarts from the stride, since padding may follow the last pixel.
    const uint8_t* pa = a->bits + static_cast<size_t>(y) * a->stride;
    const uint8_t* pb = b->bits + static_cast<size_t>(y) * b->stride;
    if (a->type == RASTER_MONO) {
      uint64_t differing = 0;
      for (int i = 0; i < (a->width + 7) / 8; ++i)
        differing += static_cast<uint64_t>(__builtin_popcount(pa[i] ^ pb[i]));
      sums[0] += static_cast<int64_t>(differing);
      continue;
    }
    uint64_t row[4] = {0, 0, 0, 0};
    for (int x = 0; x < a->width; ++x) {
      for (int c = 0; c < channels; ++c) {
        int d = pa[c] - pb[c];
        row[c] += static_cast<uint64_t>(d * d);
      }
      pa += channels;
      pb += channels;
    }
    // RGB sums come out red, green, blue; the pixel bytes are blue, green, red.
    for (int c = 0; c < channels; ++c) {
      // Blue is byte 0 and lands in slot 2, green stays in slot 1, and red moves from 2 to 0.
      int slot = a->type == RASTER_RGB ? 2 - c : c;
      sums[slot] += static_cast<int64_t>(row[c]);
    }
  }
  return 1;
}

// Gives a zero-filled bitmap of the model's type and resolution. Unlike the plain constructors it
// refuses zero sizes. A paletted result borrows the model's palette, so it must not outlive that
// palette.
RasterBitmap* RasterCreateLikeBitmap(const RasterBitmap* model, int width, int height) {
  if (!model || width < 1 || height < 1) return nullptr;
  RasterBitmap* b = model->type == RASTER_PALETTED
                        ? RasterCreatePalettedBitmap(model->palette, width, height, model->bitsPerPixel,
                                                     model->planes, model->xResolution, model->yResolution)
                        : RasterCreateBitmap(model->type, width, height, model->xResolution, model->yResolution);
  if (b) RasterFillBits(b, 0);
  return b;
}
