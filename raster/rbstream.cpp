// The "RI" bitmap stream: writing, reading with every stored field checked,
// and the import of BMP files into streams.
#include "raster/rbstream.h"

#include <cstring>

#include "raster/rbbitmap.h"
#include "raster/rbbytes.h"
#include "raster/rbengine.h"
#include "raster/rbmask.h"
#include "raster/rbpalette.h"
#include "raster/rbplane.h"
#include "suite/runtime/memfile.h"

namespace {

// Moves bitmaps to and from a stream made of a file header, a bitmap header, an optional palette,
// the pixels, and optional transparency and clip mask blocks. RasterStreamLayout fixes sizes and
// offsets, and the writers must put the blocks out in that same order, since nothing is patched
// afterwards. The reader checks stored offsets against the bytes available before it seeks to
// them. BMP import reads the header and colour table into a bitmap without loading pixels, writes
// a stream header from it and copies the pixels across in chunks.
bool ReadExact(HMMIO h, void* buffer, uint32_t n) {
  return n == 0 || mmioRead(h, static_cast<HPSTR>(buffer), static_cast<LONG>(n)) == static_cast<LONG>(n);
}
// As with reading, a short transfer counts as failure and a length of 0 succeeds without a call.
bool WriteExact(HMMIO h, const void* buffer, uint32_t n) {
  return n == 0 ||
         mmioWrite(h, static_cast<const char*>(buffer), static_cast<LONG>(n)) == static_cast<LONG>(n);
}

// Depths the engine keeps per type.
bool TypeDepthKept(int type, int bits) {
  switch (type) {
    case RASTER_RGB: return bits == 24;
    case RASTER_CMYK: return bits == 32;
    case RASTER_GREY: return bits == 8;
    case RASTER_MONO: return bits == 1;
    case RASTER_PALETTED: return bits == 1 || bits == 4 || bits == 8;
    default: return false;
  }
}

// Relies on the palette kinds being consecutive values between these two.
bool KnownPaletteKind(int kind) { return kind >= RASTER_PAL_BLACK_WHITE && kind <= RASTER_PAL_FIXED16; }

}  // namespace

// Works in 32-bit words and finishes bytewise: 10 bytes are two words and two single bytes. memcpy
// lets the buffer have any alignment.
void RasterInvertBytes(void* buffer, uint32_t n) {
  auto* p = static_cast<uint8_t*>(buffer);
  uint32_t words = n / 4;
  for (uint32_t i = 0; i < words; ++i) {
    uint32_t w;
    std::memcpy(&w, p + 4 * i, 4);
    w = ~w;
    std::memcpy(p + 4 * i, &w, 4);
  }
  for (uint32_t i = words * 4; i < n; ++i) p[i] = static_cast<uint8_t>(~p[i]);
}

// On return *size is what was really obtained, and the caller must work with that figure. A
// request that fails is cut to about three quarters, such as 100, 75, 54.
void* RasterAllocShrinking(uint32_t* size) {
  uint32_t n = *size;
  while (n >= 1) {
    if (void* block = RasterAlloc(n)) {
      *size = n;
      return block;
    }
    if (n <= 1) break;
    // Dividing first keeps the product within 32 bits. For 2 or 3 the result is 0, which ends the
    // loop.
    n = n / 4 * 3;
  }
  *size = 0;
  return nullptr;
}

LONG RasterStreamSeek(HMMIO handle, LONG offset, int origin) {
  if (!handle) return -1;
  mmioFlush(handle, 0);
  return mmioSeek(handle, offset, origin);
}

namespace {

// A count of 0 is refused. Both streams are used from their current positions, and a failure
// midway leaves the chunks already written in the target.
int CopyChunks(HMMIO target, HMMIO source, uint32_t count, bool invert) {
  if (!target || !source || count == 0) return 0;
  uint32_t chunk = count < kStreamChunk ? count : kStreamChunk;
  // May come back smaller than asked when memory is short; the loop then just takes more rounds.
  void* buffer = RasterAllocShrinking(&chunk);
  if (!buffer) return 0;
  int ok = 1;
  for (uint32_t left = count; left > 0 && ok;) {
    uint32_t n = left < chunk ? left : chunk;
    if (!ReadExact(source, buffer, n)) {
      ok = 0;
      break;
    }
    if (invert) RasterInvertBytes(buffer, n);
    if (!WriteExact(target, buffer, n)) ok = 0;
    left -= n;
  }
  RasterFreeBlock(buffer);
  return ok;
}

}  // namespace

int RasterCopyStreamBytes(HMMIO target, HMMIO source, uint32_t count) {
  return CopyChunks(target, source, count, false);
}

int RasterCopyStreamBytesInverted(HMMIO target, HMMIO source, uint32_t count) {
  return CopyChunks(target, source, count, true);
}

// Writes 14 bytes laid out like a BMP file header, with its own magic. bitsOffset counts from the
// start of this header.
void RasterFillStreamHeader(uint8_t* header, uint32_t total, uint32_t bitsOffset) {
  RbStore16(header, kStreamMagicRi);
  RbStore32(header + 2, total);
  RbStore16(header + 6, 0);
  RbStore16(header + 8, 0);
  RbStore32(header + 10, bitsOffset);
}

// Must agree byte for byte with RasterWritePaletteBlock, or every later offset is wrong. 256
// colours take 12 + 768 = 780 bytes.
uint32_t RasterPaletteStreamSize(const RasterPalette* palette) {
  if (!palette) return 0;
  int count = palette->count < 1 ? 1 : palette->count;
  return 12 + 3 * static_cast<uint32_t>(count);
}

int RasterWritePaletteBlock(HMMIO handle, const RasterPalette* palette) {
  if (!handle || !palette) return 0;
  // An empty palette is written with one entry, as the reader refuses a count of 0.
  int count = palette->count < 1 ? 1 : palette->count;
  uint8_t head[12] = {};
  RbStore16(head, palette->kind);
  RbStore16(head + 2, static_cast<uint32_t>(count));
  if (!WriteExact(handle, head, 12)) return 0;
  return WriteExact(handle, RasterPaletteEntries(palette), 3 * static_cast<uint32_t>(count)) ? 1 : 0;
}

RasterPalette* RasterReadPaletteBlock(HMMIO handle) {
  uint8_t head[12];
  if (!handle || !ReadExact(handle, head, 12)) return nullptr;
  int kind = RbLoad16(head);
  int count = RbLoad16(head + 2);
  // Checked before the count is used to size the palette and the read.
  if (count < 1 || count > kRasterPaletteRoom || !KnownPaletteKind(kind)) return nullptr;
  // Fixed kinds build their own count; the stored entries are read over
  // the first `count` of them, so the stored count is what the palette has.
  RasterPalette* palette = RasterCreatePalette(RASTER_PAL_COLOUR, count);
  if (!palette) return nullptr;
  if (!ReadExact(handle, RasterPaletteEntries(palette), 3 * static_cast<uint32_t>(count))) {
    RasterFreePalette(palette);
    return nullptr;
  }
  // The palette was created as RASTER_PAL_COLOUR to get the stored count, so the real kind is put
  // back last.
  palette->kind = static_cast<uint16_t>(kind);
  return palette;
}

// Offsets count from the end of the file header, while the returned total includes headerSize.
// Each output pointer may be null, so the function serves for measuring as well as for filling
// headers.
uint32_t RasterStreamLayout(const RasterBitmap* b, uint32_t headerSize, uint32_t* bitsOffset,
                            uint32_t* paletteSize, uint32_t* planeSize, uint32_t* maskSize,
                            uint8_t* header, uint8_t* planeHeader, uint8_t* maskHeader,
                            int paletteSpare) {
  uint32_t palette = RasterPaletteStreamSize(b->palette);
  // The spare byte shifts the pixels and all that follows them by one; a bitmap without a palette
  // gets none.
  if (palette && paletteSpare) palette += 1;
  const RasterPlane* plane = b->transparency;
  const RunMask* mask = b->clipMask;
  uint32_t planeBlock = plane ? kStreamBlockHeader + plane->size : 0;
  uint32_t maskBlock = mask ? kStreamBlockHeader + (mask->data ? mask->dataSize : 0) : 0;
  uint32_t bits = kStreamBitmapHeader + palette;
  // 0 can stand for an absent block because the bitmap header itself occupies offset 0. If the
  // pixels start at 100 and take 4000 bytes, the plane is at 4100 and the mask follows the whole
  // plane block.
  uint32_t planeAt = plane ? bits + b->imageSize : 0;
  uint32_t maskAt = mask ? bits + b->imageSize + planeBlock : 0;
  if (bitsOffset) *bitsOffset = bits;
  if (paletteSize) *paletteSize = palette;
  if (planeSize) *planeSize = planeBlock;
  if (maskSize) *maskSize = maskBlock;
  if (header) {
    std::memset(header, 0, kStreamBitmapHeader);
    RbStore32(header + 0, static_cast<uint32_t>(b->type));
    RbStore32(header + 4, static_cast<uint32_t>(b->encoding));
    RbStore32(header + 8, static_cast<uint32_t>(b->width));
    RbStore32(header + 12, static_cast<uint32_t>(b->height));
    RbStore32(header + 16, static_cast<uint32_t>(b->planes));
    RbStore32(header + 20, static_cast<uint32_t>(b->bitsPerPixel));
    RbStore32(header + 24, b->stride);
    RbStore32(header + 28, b->imageSize);
    RbStore32(header + 32, b->packedSize);
    RbStore32(header + 36, b->xResolution);
    RbStore32(header + 40, b->yResolution);
    RbStore32(header + 44, b->palette ? kStreamBitmapHeader : 0);
    RbStore32(header + 48, bits);
    RbStore32(header + 52, 0);
    RbStore32(header + 56, planeAt);
    RbStore32(header + 60, maskAt);
    RbStore32(header + 64, b->flags);
  }
  if (planeHeader) {
    std::memset(planeHeader, 0, kStreamBlockHeader);
    if (plane) {
      RbStore32(planeHeader, static_cast<uint32_t>(plane->width));
      RbStore32(planeHeader + 4, static_cast<uint32_t>(plane->height));
      RbStore32(planeHeader + 8, plane->stride);
      RbStore32(planeHeader + 12, plane->size);
      // The reader accepts no value but 4 here, so a block without data does not read back.
      RbStore32(planeHeader + 16, plane->data ? 4 : 0);
    }
  }
  if (maskHeader) {
    std::memset(maskHeader, 0, kStreamBlockHeader);
    if (mask) {
      RbStore32(maskHeader, static_cast<uint32_t>(mask->width));
      RbStore32(maskHeader + 4, static_cast<uint32_t>(mask->height));
      // Bytes 8 to 11 stay zero; the plane header has its stride there, but a run mask has none to
      // store.
      RbStore32(maskHeader + 12, mask->data ? mask->dataSize : 0);
      RbStore32(maskHeader + 16, mask->data ? 4 : 0);
    }
  }
  return headerSize + bits + b->imageSize + planeBlock + maskBlock;
}

namespace {

// The layout runs first because the file header already needs the total. The pixel offset in the
// file header counts from the file's start, the one in the bitmap header from just after the file
// header.
int WriteHeaderPart(HMMIO handle, const RasterBitmap* b, uint8_t* planeHeader, uint8_t* maskHeader) {
  uint8_t file[kStreamFileHeader];
  uint8_t header[kStreamBitmapHeader];
  uint32_t bits = 0;
  uint32_t total = RasterStreamLayout(b, kStreamFileHeader, &bits, nullptr, nullptr, nullptr, header,
                                      planeHeader, maskHeader);
  RasterFillStreamHeader(file, total, kStreamFileHeader + bits);
  if (!WriteExact(handle, file, sizeof file) || !WriteExact(handle, header, sizeof header)) return 0;
  if (b->palette && !RasterWritePaletteBlock(handle, b->palette)) return 0;
  return 1;
}

}  // namespace

// Writes headers and palette but no pixels, so bits may be null. The caller must follow with
// exactly imageSize bytes, which the stored offsets already count on.
int RasterWriteBitmapStreamHeader(HMMIO handle, const RasterBitmap* bitmap) {
  if (!handle || !bitmap || bitmap->encoding != RASTER_ENCODING_PLAIN) return 0;
  return WriteHeaderPart(handle, bitmap, nullptr, nullptr);
}

int RasterWriteBitmapStream(HMMIO handle, const RasterBitmap* b) {
  if (!handle || !b || !b->bits || b->encoding != RASTER_ENCODING_PLAIN) return 0;
  uint8_t planeHeader[kStreamBlockHeader];
  uint8_t maskHeader[kStreamBlockHeader];
  if (!WriteHeaderPart(handle, b, planeHeader, maskHeader)) return 0;
  if (!WriteExact(handle, b->bits, b->imageSize)) return 0;
  // Plane before mask, as in the layout; the mask's stored offset assumes the plane block precedes
  // it.
  if (const RasterPlane* plane = b->transparency) {
    if (!WriteExact(handle, planeHeader, kStreamBlockHeader)) return 0;
    if (plane->data && !WriteExact(handle, plane->data, plane->size)) return 0;
  }
  if (const RunMask* mask = b->clipMask) {
    if (!WriteExact(handle, maskHeader, kStreamBlockHeader)) return 0;
    if (mask->data && !WriteExact(handle, mask->data, mask->dataSize)) return 0;
  }
  return 1;
}

// Looks at the geometry alone; offsets and palette are left to the reader.
int RasterCheckStreamHeader(const uint8_t* h) {
  int type = static_cast<int32_t>(RbLoad32(h));
  int encoding = static_cast<int32_t>(RbLoad32(h + 4));
  int64_t width = static_cast<int32_t>(RbLoad32(h + 8));
  int64_t height = static_cast<int32_t>(RbLoad32(h + 12));
  int planes = static_cast<int32_t>(RbLoad32(h + 16));
  int bits = static_cast<int32_t>(RbLoad32(h + 20));
  if (!TypeDepthKept(type, bits) || planes != 1 || encoding != RASTER_ENCODING_PLAIN) return 0;
  if (width < 1 || width > 65535 || height < 1 || height > 65535) return 0;
  // Rows are padded to four bytes: 10 pixels of 24 bits are 30 bytes, stored as 32.
  uint64_t stride = ((static_cast<uint64_t>(width) * bits + 7) / 8 + 3) & ~uint64_t{3};
  if (RbLoad32(h + 24) != stride) return 0;
  // Multiplied in 64 bits, so a size too big for the 32-bit field cannot wrap round and match.
  // 65535 by 65535 in CMYK is refused this way.
  if (RbLoad32(h + 28) != stride * static_cast<uint64_t>(height)) return 0;
  return 1;
}

// Expects the handle at the file header. The caller owns the returned bitmap along with its
// palette, plane and mask.
RasterBitmap* RasterReadBitmapStream(HMMIO handle) {
  if (!handle) return nullptr;
  uint8_t file[kStreamFileHeader];
  uint8_t h[kStreamBitmapHeader];
  if (!ReadExact(handle, file, sizeof file) || RbLoad16(file) != kStreamMagicRi) return nullptr;
  // The stored offsets are relative to this point, so a stream may begin in the middle of a file.
  LONG base = mmioSeek(handle, 0, SEEK_CUR);
  LONG end = MmioGetSize(handle);
  if (base < 0 || end < base) return nullptr;
  const uint64_t room = static_cast<uint64_t>(end - base);  // bytes after the file header
  if (!ReadExact(handle, h, sizeof h) || !RasterCheckStreamHeader(h)) return nullptr;
  const int type = static_cast<int32_t>(RbLoad32(h));
  const int width = static_cast<int32_t>(RbLoad32(h + 8));
  const int height = static_cast<int32_t>(RbLoad32(h + 12));
  const int depth = static_cast<int32_t>(RbLoad32(h + 20));
  const uint32_t image = RbLoad32(h + 28);
  const uint32_t paletteAt = RbLoad32(h + 44), bitsAt = RbLoad32(h + 48);
  const uint32_t planeAt = RbLoad32(h + 56), maskAt = RbLoad32(h + 60);
  // Every block must lie inside the stream before anything is allocated.
  if (static_cast<uint64_t>(bitsAt) + image > room) return nullptr;
  // A paletted bitmap needs its palette (other types may carry one).
  if (type == RASTER_PALETTED && !paletteAt) return nullptr;
  // An offset that passes these tests keeps base plus offset at or below end, so the casts to LONG
  // further down cannot overflow.
  if (paletteAt && static_cast<uint64_t>(paletteAt) + 12 > room) return nullptr;
  if (planeAt && static_cast<uint64_t>(planeAt) + kStreamBlockHeader > room) return nullptr;
  if (maskAt && static_cast<uint64_t>(maskAt) + kStreamBlockHeader > room) return nullptr;

  // Set to null before the first jump to fail, so that the cleanup there sees either null or
  // something it has to free.
  RasterPalette* palette = nullptr;
  RasterPlane* plane = nullptr;
  RunMask* mask = nullptr;
  uint8_t* maskData = nullptr;
  RasterBitmap* b = nullptr;
  if (paletteAt) {
    if (RasterStreamSeek(handle, base + static_cast<LONG>(paletteAt), SEEK_SET) < 0) goto fail;
    if (!(palette = RasterReadPaletteBlock(handle))) goto fail;
    if (type == RASTER_PALETTED && !RasterCheckPaletteDepth(palette, depth, 1)) goto fail;
  }
  if (planeAt) {
    uint8_t ph[kStreamBlockHeader];
    if (RasterStreamSeek(handle, base + static_cast<LONG>(planeAt), SEEK_SET) < 0) goto fail;
    if (!ReadExact(handle, ph, sizeof ph)) goto fail;
    // A plane has one byte per pixel with rows padded to four: width 10 gives 12. Even 65536 x
    // 65535 still fits in 32 bits.
    const uint32_t stride = (static_cast<uint32_t>(width) + 3) & ~3u;
    if (static_cast<int32_t>(RbLoad32(ph)) != width || static_cast<int32_t>(RbLoad32(ph + 4)) != height ||
        RbLoad32(ph + 8) != stride || RbLoad32(ph + 12) != stride * static_cast<uint32_t>(height) ||
        RbLoad32(ph + 16) != 4)
      goto fail;
    if (static_cast<uint64_t>(planeAt) + kStreamBlockHeader + RbLoad32(ph + 12) > room) goto fail;
    if (!(plane = RasterCreatePlane(width, height))) goto fail;
    if (!ReadExact(handle, plane->data, plane->size)) goto fail;
  }
  if (maskAt) {
    uint8_t mh[kStreamBlockHeader];
    if (RasterStreamSeek(handle, base + static_cast<LONG>(maskAt), SEEK_SET) < 0) goto fail;
    if (!ReadExact(handle, mh, sizeof mh)) goto fail;
    const uint32_t size = RbLoad32(mh + 12);
    if (static_cast<int32_t>(RbLoad32(mh)) != width || static_cast<int32_t>(RbLoad32(mh + 4)) != height ||
        RbLoad32(mh + 16) != 4 || size == 0)
      goto fail;
    // The size comes from the stream, so it is held against the bytes available before it is
    // allocated.
    if (static_cast<uint64_t>(maskAt) + kStreamBlockHeader + size > room) goto fail;
    if (!(maskData = static_cast<uint8_t*>(RasterAlloc(size)))) goto fail;
    if (!ReadExact(handle, maskData, size)) goto fail;
    if (!(mask = RasterLoadRunMask(width, height, maskData, size))) goto fail;
    RasterFreeBlock(maskData);
    // Cleared so that a later failure does not free the block a second time.
    maskData = nullptr;
  }
  if (type == RASTER_PALETTED)
    b = RasterCreatePalettedBitmap(palette, width, height, depth, 1, RbLoad32(h + 36), RbLoad32(h + 40));
  else
    b = RasterCreateBitmap(type, width, height, RbLoad32(h + 36), RbLoad32(h + 40));
  if (!b) goto fail;
  b->palette = palette;
  // The bitmap holds the palette from here on; a second pointer would make fail free it twice.
  palette = nullptr;
  // The palette was made for this bitmap alone, so a shared flag in the stream must not survive.
  b->flags = RbLoad32(h + 64) & ~RASTER_FLAG_SHARED_PALETTE;
  if (RasterStreamSeek(handle, base + static_cast<LONG>(bitsAt), SEEK_SET) < 0 ||
      !ReadExact(handle, b->bits, image))
    goto fail;
  // Attached after the last step that can fail, because until then fail releases the plane and
  // mask through their own pointers.
  b->transparency = plane;
  b->clipMask = mask;
  return b;
fail:
  RasterFreePalette(palette);
  RasterFreePlane(plane);
  RasterFreeRunMask(mask);
  RasterFreeBlock(maskData);
  RasterFreeBitmap(b);
  return nullptr;
}

// A stated count wins. With 0, depths up to 8 have a full table, 16 colours for 4 bits, and 24 or
// 32 bits have none.
uint32_t RasterBmpColourCount(const uint8_t* info) {
  uint32_t used = RbLoad32(info + 32);
  int bits = RbLoad16(info + 14);
  if (used) return used;
  return bits >= 1 && bits <= 8 ? (1u << bits) : 0;
}

// Reads only the first 40 bytes of the header. A negative height, which in a BMP marks rows stored
// top down, is refused.
int RasterCheckBmpInfo(const uint8_t* info, uint32_t* size) {
  uint32_t headerSize = RbLoad32(info);
  if (headerSize != 40 && headerSize != 52 && headerSize != 56 && headerSize != 108 && headerSize != 124)
    return 0;
  int32_t width = static_cast<int32_t>(RbLoad32(info + 4));
  int32_t height = static_cast<int32_t>(RbLoad32(info + 8));
  int planes = RbLoad16(info + 12), bits = RbLoad16(info + 14);
  if (width < 1 || width > 65535 || height < 1 || height > 65535 || planes != 1) return 0;
  if (bits != 1 && bits != 4 && bits != 8 && bits != 24 && bits != 32) return 0;
  if (RbLoad32(info + 16) != 0) return 0;  // BI_RGB only
  // Also bounds the table that RasterReadBmpInfo allocates to 1024 bytes.
  if (RasterBmpColourCount(info) > 256) return 0;
  if (size) *size = headerSize;
  return 1;
}

RasterBitmap* RasterReadBmpInfo(HMMIO handle, int* inverted) {
  if (!handle) return nullptr;
  uint8_t info[124];
  uint32_t size = 0;
  if (!ReadExact(handle, info, 40)) return nullptr;
  // The size field comes first: a longer header is read whole, and its
  // table follows it.
  uint32_t stated = RbLoad32(info);
  // A stated size of 108 reads 68 more bytes, leaving the stream at the colour table. A size above
  // 124 is not followed and fails the check below.
  if (stated > 40 && stated <= sizeof info && !ReadExact(handle, info + 40, stated - 40)) return nullptr;
  if (!RasterCheckBmpInfo(info, &size)) return nullptr;
  uint32_t colours = RasterBmpColourCount(info);
  auto* block = static_cast<uint8_t*>(RasterAlloc(40 + 4 * colours));
  if (!block) return nullptr;
  std::memcpy(block, info, 40);
  RbStore32(block, 40);  // the engine keeps the 40-byte form
  // The count is written out even if the file left it 0, so it matches the table placed behind the
  // header.
  RbStore32(block + 32, colours);
  if (!ReadExact(handle, block + 40, 4 * colours)) {
    RasterFreeBlock(block);
    return nullptr;
  }
  if (inverted) {
    // Entries take four bytes with the colour in the first three. White then black sums to 765 and
    // 0, so the second is darker and the bits count as inverted; equal sums do not.
    const uint8_t* t = block + 40;
    *inverted = RbLoad16(info + 14) == 1 && colours >= 2 &&
                t[4] + t[5] + t[6] < t[0] + t[1] + t[2];
  }
  RasterBitmap* b = RasterBitmapFromDib(block);
  if (!b) RasterFreeBlock(block);
  return b;
}

// Offsets in the BMP are taken from where the source stands at the call, which need not be the
// file's start. The target receives nothing until the headers and the pixel range have been
// accepted.
int RasterImportBmpStream(HMMIO target, HMMIO source) {
  if (!target || !source) return 0;
  LONG start = mmioSeek(source, 0, SEEK_CUR);
  LONG end = MmioGetSize(source);
  uint8_t file[kStreamFileHeader];
  if (start < 0 || !ReadExact(source, file, sizeof file) || RbLoad16(file) != kStreamMagicBm) return 0;
  const uint32_t bitsOffset = RbLoad32(file + 10);
  int inverted = 0;
  RasterBitmap* info = RasterReadBmpInfo(source, &inverted);
  if (!info) return 0;
  int ok = 0;
  LONG infoEnd = mmioSeek(source, 0, SEEK_CUR);
  // The bits lie after the header and table, wholly inside the file.
  if (infoEnd >= start && bitsOffset >= static_cast<uint32_t>(infoEnd - start) &&
      static_cast<uint64_t>(start) + bitsOffset + info->imageSize <= static_cast<uint64_t>(end) &&
      RasterWriteBitmapStreamHeader(target, info) &&
      RasterStreamSeek(source, start + static_cast<LONG>(bitsOffset), SEEK_SET) >= 0) {
    // Flipping the bits makes up for a two-colour table that lists the lighter colour first.
    if (info->type == RASTER_MONO && inverted)
      ok = RasterCopyStreamBytesInverted(target, source, info->imageSize);
    else
      ok = RasterCopyStreamBytes(target, source, info->imageSize);
  }
  RasterFreeBitmap(info);
  return ok;
}
