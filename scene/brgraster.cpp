/*
 * Turns device-independent bitmaps into raster engine bitmaps and back, so that pictures of one
 * depth or size can be written into another. The size functions at the head of the public part
 * decide which headers are accepted, and the others rely on them before touching pixels. A
 * conversion opens an engine session, views both DIBs through BrgViewDib and hands the views to
 * ConvertInto, which picks a copy, a direct conversion or a detour through RGB. The last two
 * functions build a header from a received bitmap record and draw the record in one bit.
 */
#include "scene/brgraster.h"

#include <cstdlib>
#include <cstring>
#include <vector>

#include "mac/alerts.h"
#include "raster/rbbitmap.h"
#include "raster/rbblit.h"
#include "raster/rbcontext.h"
#include "raster/rbconvert.h"
#include "raster/rbengine.h"
#include "raster/rbpalette.h"
#include "scene/bridge.h"

namespace {

// Largest image the conversions take on.
constexpr uint64_t kMaxImageBytes = 256u << 20;

bool HeldDepth(int bits) { return bits == 1 || bits == 4 || bits == 8 || bits == 24 || bits == 32; }

// Keeps the raster engine open for one conversion and frees its context.
struct RasterSession {
  // May be null after construction; callers test it before they convert.
  RasterContext* context = nullptr;
  RasterSession() {
    RasterOpen();
    context = RasterCreateContext();
  }
  ~RasterSession() {
    // The context goes back while the engine is still open, so it must be freed before
    // RasterClose.
    RasterFreeContext(context);
    RasterClose();
  }
};

// Frees one raster bitmap at the end of its scope, on each early return too. Copying is deleted
// because two holders of the same bitmap would free it twice.
struct BitmapHolder {
  RasterBitmap* b = nullptr;
  explicit BitmapHolder(RasterBitmap* bitmap = nullptr) : b(bitmap) {}
  ~BitmapHolder() { RasterFreeBitmap(b); }
  BitmapHolder(const BitmapHolder&) = delete;
  BitmapHolder& operator=(const BitmapHolder&) = delete;
};

// A 32-bit source read as 24-bit RGB: a new bitmap with the first three
// bytes of every pixel.
RasterBitmap* PackedRgbOf32(const BITMAPINFOHEADER* h, const uint8_t* pixels) {
  // Rows are stepped by each side's own length: width x 4 in the source, the new bitmap's stride
  // in the result. In a row, pixel 2 is read at byte 8 and written at byte 6.
  RasterBitmap* b = RasterCreateBitmap(RASTER_RGB, h->biWidth, h->biHeight, 0, 0);
  if (!b) return nullptr;
  uint32_t inRow = BrgDibRowBytes(h->biWidth, 32);
  for (int32_t y = 0; y < h->biHeight; ++y) {
    const uint8_t* in = pixels + (size_t)y * inRow;
    uint8_t* out = b->bits + (size_t)y * b->stride;
    for (int32_t x = 0; x < h->biWidth; ++x) std::memcpy(out + 3 * x, in + 4 * x, 3);
  }
  return b;
}

// Both paletted over palettes of the same entries.
bool SameColours(const RasterBitmap* a, const RasterBitmap* b) {
  if (a->type != RASTER_PALETTED || b->type != RASTER_PALETTED || !a->palette || !b->palette) return false;
  if (a->palette->count != b->palette->count) return false;
  // Entries are compared as 3 bytes each, so the palettes match only with the same colours in the
  // same order.
  return std::memcmp(RasterPaletteEntries(a->palette), RasterPaletteEntries(b->palette),
                     3 * (size_t)a->palette->count) == 0;
}

// Source and target seen as raster bitmaps, then converted (and scaled when
// the sizes differ).
int32_t ConvertInto(RasterContext* context, RasterBitmap* target, const RasterBitmap* source) {
  // Callers may pass views that could not be made; a null stops here, before anything is written.
  if (!context || !target || !source) return 0;
  if (source->width == target->width && source->height == target->height) {
    const int32_t w = source->width, h = source->height;
    // Paletted onto the same colours: every pixel has its exact entry, so
    // nothing is dithered.
    if (SameColours(source, target)) {
      // Same depth: the indices themselves.  (A nearest-colour remap would
      // move the cube's greys onto the grey ramp of the 236-colour palette.)
      if (source->bitsPerPixel == target->bitsPerPixel && source->stride == target->stride && source->bits &&
          target->bits) {
        // The equal strides tested above make one copy of stride x height cover both images, row
        // padding included.
        std::memcpy(target->bits, source->bits, (size_t)source->stride * (size_t)h);
        return 1;
      }
      // No context is passed for the exact case; the conversions that may have to dither get one.
      return RasterConvertBitmap(nullptr, target, 0, 0, source, 0, 0, w, h) ? 1 : 0;
    }
    if (RasterConvertBitmap(context, target, 0, 0, source, 0, 0, w, h)) return 1;
    // Pairs the engine does not convert directly go through RGB.
    if (source->type == RASTER_RGB) return 0;
    BitmapHolder rgb(RasterCreateBitmap(RASTER_RGB, w, h, 0, 0));
    if (!rgb.b || !RasterConvertBitmap(nullptr, rgb.b, 0, 0, source, 0, 0, w, h)) return 0;
    return RasterConvertBitmap(context, target, 0, 0, rgb.b, 0, 0, w, h) ? 1 : 0;
  }
  if (source->width <= 0 || source->height <= 0 || target->width <= 0 || target->height <= 0) return 0;
  // Scaled in RGB by the nearest pixel, then dithered into the target: the
  // scaling blit serves RGB pairs, the conversion every target.
  BitmapHolder rgb;
  // The RGB form of the source: the source itself when it is RGB already, otherwise the temporary
  // copy that the holder above keeps alive until the function returns.
  const RasterBitmap* from = source;
  if (source->type != RASTER_RGB) {
    rgb.b = RasterCreateBitmap(RASTER_RGB, source->width, source->height, 0, 0);
    if (!rgb.b || !RasterConvertBitmap(nullptr, rgb.b, 0, 0, source, 0, 0, source->width, source->height))
      return 0;
    from = rgb.b;
  }
  BitmapHolder scaled(RasterCreateBitmap(RASTER_RGB, target->width, target->height, 0, 0));
  if (!scaled.b) return 0;
  // The target is still untouched here. Only the last conversion writes into it, so a failure in
  // any of the earlier steps leaves its pixels as they were.
  if (!RasterBlit(nullptr, scaled.b, 0, 0, target->width, target->height, from, 0, 0, from->width, from->height,
                  RASTER_OP_COPY))
    return 0;
  return RasterConvertBitmap(context, target, 0, 0, scaled.b, 0, 0, target->width, target->height) ? 1 : 0;
}

// The target's table becomes the standard one of its depth.
void StandardTableFor(BITMAPINFOHEADER* target) {
  int32_t count = BrgDibColourCount(target);
  if (count <= 0) return;
  RGBQUAD table[256] = {};
  RGBQUAD* entries = (RGBQUAD*)(target + 1);
  std::memcpy(table, entries, sizeof(RGBQUAD) * (size_t)count);
  BrgStandardPalette(table, target->biBitCount);
  std::memcpy(entries, table, sizeof(RGBQUAD) * (size_t)count);
}

}  // namespace

// Works in 64 bits so that a large width cannot wrap. Width 10 at 24 bits gives (240 + 31) / 32 =
// 8 words, or 32 bytes. A row longer than the image limit also answers 0.
uint32_t BrgDibRowBytes(int32_t width, int32_t bitCount) {
  if (width <= 0 || bitCount <= 0 || bitCount > 32) return 0;
  uint64_t row = (((uint64_t)width * (uint64_t)bitCount + 31) / 32) * 4;
  return row > kMaxImageBytes ? 0 : (uint32_t)row;
}

// The gate for the size functions below. At 4 bits, biClrUsed 0 means 16 entries, 10 means 10, and
// 17 is refused with -1. Test for a negative answer, as 0 is the valid count of 24- and 32-bit
// headers.
int32_t BrgDibColourCount(const BITMAPINFOHEADER* h) {
  if (!h || h->biSize != sizeof(BITMAPINFOHEADER) || h->biPlanes != 1 || h->biCompression != 0) return -1;
  if (!HeldDepth(h->biBitCount)) return -1;
  if (h->biBitCount > 8) return 0;
  uint32_t room = 1u << h->biBitCount;
  if (h->biClrUsed > room) return -1;
  return h->biClrUsed ? (int32_t)h->biClrUsed : (int32_t)room;
}

// Negative heights (top-down DIBs) answer 0, so later code can count rows upwards from 0. Width 10
// and height 3 at 24 bits give 32 x 3 = 96.
uint32_t BrgDibImageBytes(const BITMAPINFOHEADER* h) {
  if (BrgDibColourCount(h) < 0 || h->biWidth <= 0 || h->biHeight <= 0) return 0;
  uint64_t bytes = (uint64_t)BrgDibRowBytes(h->biWidth, h->biBitCount) * (uint64_t)h->biHeight;
  return bytes == 0 || bytes > kMaxImageBytes ? 0 : (uint32_t)bytes;
}

// A 10 x 3 DIB at 4 bits with a full table takes 40 + 4 x 16 + 8 x 3 = 128 bytes.
size_t BrgPackedDibSize(const BITMAPINFOHEADER* h) {
  uint32_t image = BrgDibImageBytes(h);
  if (!image) return 0;
  return sizeof(BITMAPINFOHEADER) + 4 * (size_t)BrgDibColourCount(h) + image;
}

uint8_t* BrgPackedDibBits(const BITMAPINFOHEADER* h) {
  if (!BrgDibImageBytes(h)) return nullptr;
  return (uint8_t*)(h + 1) + 4 * (size_t)BrgDibColourCount(h);
}

// Swaps rows from both ends towards the middle: of five rows, 0 and 4 change places, then 1 and 3,
// and row 2 stays. The row buffer is obtained before the first swap, so a failed allocation cannot
// leave the image half turned.
int32_t BrgFlipRows(const BITMAPINFOHEADER* h, void* pixels) {
  if (!pixels || !BrgDibImageBytes(h)) return 0;
  uint32_t row = BrgDibRowBytes(h->biWidth, h->biBitCount);
  std::vector<uint8_t> buffer;
  try {
    buffer.resize(row);
  } catch (...) {
    return 0;
  }
  uint8_t* p = (uint8_t*)pixels;
  for (int32_t lo = 0, hi = h->biHeight - 1; lo < hi; ++lo, --hi) {
    std::memcpy(buffer.data(), p + (size_t)lo * row, row);
    std::memcpy(p + (size_t)lo * row, p + (size_t)hi * row, row);
    std::memcpy(p + (size_t)hi * row, buffer.data(), row);
  }
  return 1;
}

RasterBitmap* BrgViewDib(const BITMAPINFOHEADER* h, const void* pixels, int32_t fixed236) {
  if (!pixels || !BrgDibImageBytes(h)) return nullptr;
  void* bits = const_cast<void*>(pixels);
  // The factor of 1000 is the counterpart of the division by 1000 in BrgHeaderForRecord.
  uint32_t xr = h->biXPelsPerMeter > 0 ? (uint32_t)h->biXPelsPerMeter * 1000u : 0;
  uint32_t yr = h->biYPelsPerMeter > 0 ? (uint32_t)h->biYPelsPerMeter * 1000u : 0;
  switch (h->biBitCount) {
    case 24: return RasterCreateBitmapOverBits(RASTER_RGB, h->biWidth, h->biHeight, xr, yr, bits);
    // This view is a separate copy with pixels of its own, unlike the others. Writing into it
    // would not reach the DIB, which is why the converting functions refuse targets above 24 bits.
    case 32: return PackedRgbOf32(h, (const uint8_t*)pixels);
    default: break;
  }
  RasterPalette* palette = nullptr;
  if (fixed236 && h->biBitCount == 8) {
    palette = RasterCreatePalette(RASTER_PAL_FIXED236, 236);
  } else {
    RasterDibClass cls = {};
    if (!RasterClassifyDib(h, &cls)) return nullptr;
    // Plain one-bit and grey tables need no palette, as the bitmap type alone gives their colours.
    if ((cls.type == RASTER_MONO && !cls.inverted) || cls.type == RASTER_GREY)
      return RasterCreateBitmapOverBits(cls.type, h->biWidth, h->biHeight, xr, yr, bits);
    palette = cls.palette;
    if (!palette) {
      // A white-then-black table keeps its order as a two-entry palette.
      palette = RasterCreatePalette(RASTER_PAL_COLOUR, 2);
      if (palette) {
        RasterSetPaletteEntry(palette, 0, 255, 255, 255);
        RasterSetPaletteEntry(palette, 1, 0, 0, 0);
        RasterClassifyPalette(palette);
      }
    }
  }
  if (!palette) return nullptr;
  RasterBitmap* b = RasterCreatePalettedOverBits(palette, h->biWidth, h->biHeight, h->biBitCount, 1, xr, yr, bits);
  if (!b) {
    // No bitmap took the palette over, so it has to be released here.
    RasterFreePalette(palette);
    return nullptr;
  }
  b->flags &= ~RASTER_FLAG_SHARED_PALETTE;  // the view owns its palette
  return b;
}

int32_t BrgRasterStretch(const BITMAPINFOHEADER* source, BITMAPINFOHEADER* target, const void* sourceBits,
                         void* targetBits) {
  if (!source || !target) return 0;
  // Targets are written as raster bitmaps of 1, 4, 8 or 24 bits.
  if (target->biBitCount > 24) return 0;
  if (!sourceBits) sourceBits = BrgPackedDibBits(source);
  if (!targetBits) targetBits = BrgPackedDibBits(target);
  // The session is declared before the two holders and so is destroyed after them: both views are
  // freed while the engine is still open.
  RasterSession session;
  BitmapHolder from(BrgViewDib(source, sourceBits, 0));
  BitmapHolder into(BrgViewDib(target, targetBits, 1));
  if (!session.context || !from.b || !into.b) return 0;
  return ConvertInto(session.context, into.b, from.b);
}

int32_t BrgRasterFromDib(const BITMAPINFOHEADER* source, BITMAPINFOHEADER* target) {
  // Both DIBs are checked before the target's table is rewritten, so a refused pair leaves the
  // target as it was.
  if (!BrgPackedDibBits(source) || !BrgPackedDibBits(target) || target->biBitCount > 24) return 0;
  StandardTableFor(target);
  return BrgRasterStretch(source, target, nullptr, nullptr);
}

int32_t BrgConvertRasterToDib(const RasterBitmap* source, BITMAPINFOHEADER* target, void* pixels) {
  if (!source || !target || !pixels || target->biBitCount > 24 || !BrgDibImageBytes(target)) return 0;
  // With equal sizes ConvertInto never takes its scaling branch; this function does not stretch.
  if (source->width != target->biWidth || source->height != target->biHeight) return 0;
  StandardTableFor(target);
  RasterSession session;
  BitmapHolder into(BrgViewDib(target, pixels, 1));
  if (!session.context || !into.b) return 0;
  return ConvertInto(session.context, into.b, source);
}

// The block returned belongs to the caller, who releases it with free. It holds no pixels; those
// stay with the record. 16-bit records get a header here, though BrgDibColourCount does not accept
// that depth.
BITMAPINFOHEADER* BrgHeaderForRecord(const BrgBitmapRecord* r, int32_t* noMemory) {
  if (noMemory) *noMemory = 0;
  // The record comes from a filter: refuse what does not add up before
  // allocating anything.
  if (!r || !r->pixels || r->width <= 0 || r->height <= 0 || r->imageSize <= 0) return nullptr;
  if (r->planes != 1 && r->planes != 0) return nullptr;
  if (r->bitCount != 1 && r->bitCount != 4 && r->bitCount != 8 && r->bitCount != 16 && r->bitCount != 24 &&
      r->bitCount != 32)
    return nullptr;
  uint64_t row = (((uint64_t)r->width * (uint64_t)r->bitCount + 31) / 32) * 4;
  // The record may bring more bytes than its rows need, but not fewer. Width 10 and height 3 at 24
  // bits ask for an imageSize of at least 96.
  if (row * (uint64_t)r->height > (uint64_t)r->imageSize || row * (uint64_t)r->height > kMaxImageBytes)
    return nullptr;

  // Grey and one-bit records without a table get the standard one.
  RGBQUAD made[256];
  int32_t count = 0;
  bool own = false;
  if (!r->colourTable || r->colourCount <= 0) {
    own = true;
    if (r->type == 5) {
      count = 256;
      for (int i = 0; i < 256; ++i) made[i] = {(BYTE)i, (BYTE)i, (BYTE)i, 0};
    } else if (r->type == 6) {
      count = 2;
      made[0] = {0, 0, 0, 0};
      made[1] = {255, 255, 255, 0};
    } else if (r->type == 9) {
      count = 16;
      // Steps of 17 spread 16 greys over the whole range, from 0 to 15 x 17 = 255.
      for (int i = 0; i < 16; ++i) made[i] = {(BYTE)(i * 17), (BYTE)(i * 17), (BYTE)(i * 17), 0};
    }
  } else {
    count = r->colourCount;
  }
  // A table never holds more entries than the depth can index.
  int32_t room = r->bitCount <= 8 ? 1 << r->bitCount : 0;
  // Also keeps the copy loop below inside the allocated block, which has room entries. Above 8
  // bits room is 0, so no entry is copied.
  if (count > room) count = room;
  // Room for the whole table of the depth, whatever the record brings:
  // readers of the header take a colour count of 0 as the full table.
  size_t bytes = sizeof(BITMAPINFOHEADER) + 4 * (size_t)(room > 0 ? room : 1);
  BITMAPINFOHEADER* h = (BITMAPINFOHEADER*)std::calloc(1, bytes);
  if (!h) {
    if (noMemory) *noMemory = 1;
    return nullptr;
  }
  h->biSize = sizeof(BITMAPINFOHEADER);
  h->biWidth = r->width;
  h->biHeight = r->height;
  h->biPlanes = 1;
  h->biBitCount = (WORD)r->bitCount;
  h->biCompression = 0;
  h->biSizeImage = (DWORD)r->imageSize;
  h->biXPelsPerMeter = r->xResolution / 1000;
  h->biYPelsPerMeter = r->yResolution / 1000;
  // A full table is written as 0: 256 entries at 8 bits give 0, while 200 give 200. A record with
  // no entries gives 0 as well, and the zeroed block then reads as a full table of black.
  h->biClrUsed = (DWORD)(count > 0 && count < room ? count : 0);
  RGBQUAD* entries = (RGBQUAD*)(h + 1);
  for (int32_t i = 0; i < count; ++i) {
    if (own) entries[i] = made[i];
    else entries[i] = {r->colourTable[3 * i], r->colourTable[3 * i + 1], r->colourTable[3 * i + 2], 0};
  }
  return h;
}

// Draws through a temporary one-bit DIB and frees both blocks on the way out. A record refused for
// its contents returns 0 silently; only memory failures bring up the message.
int32_t BrgStretchDib(HDC dc, const BrgBitmapRecord* record) {
  int32_t noMemory = 0;
  BITMAPINFOHEADER* source = BrgHeaderForRecord(record, &noMemory);
  if (!source) {
    if (noMemory) TbErrorBox(kTxtBrgNoMemory);
    return 0;
  }
  // The one-bit copy: header, two entries, rows.
  BITMAPINFOHEADER mono = {};
  mono.biSize = sizeof mono;
  mono.biWidth = source->biWidth;
  mono.biHeight = source->biHeight;
  mono.biPlanes = 1;
  mono.biBitCount = 1;
  mono.biClrUsed = 2;
  mono.biSizeImage = BrgDibImageBytes(&mono);
  size_t size = BrgPackedDibSize(&mono);
  BITMAPINFOHEADER* target = size ? (BITMAPINFOHEADER*)std::calloc(1, size) : nullptr;
  int32_t drawn = 0;
  if (!target) {
    TbErrorBox(kTxtBrgNoMemory);
  } else {
    *target = mono;
    // The header must be in place first, since the number of entries to fill is read from it.
    StandardTableFor(target);
    // The source pixels are passed explicitly because the header block made above has none behind
    // its table.
    if (BrgRasterStretch(source, target, record->pixels, BrgPackedDibBits(target)))
      drawn = StretchDIBits(dc, 0, 0, mono.biWidth, mono.biHeight, 0, 0, mono.biWidth, mono.biHeight,
                            BrgPackedDibBits(target), (const BITMAPINFO*)target, DIB_RGB_COLORS, SRCCOPY);
  }
  std::free(target);
  std::free(source);
  return drawn;
}
