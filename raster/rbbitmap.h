// RasterBitmap: the engine's one image record.  Rows are stored bottom-up
// (row 0 is the bottom row, y grows upward) and padded to 4 bytes; 1-bit and
// 4-bit rows hold their first pixel in the most significant bits of a byte.
#pragma once

#include <cstddef>
#include <cstdint>

#include "raster/rbtypes.h"

// RASTER_TYPE, and the creation codes accepted where a type is given.
enum : int32_t {
  RASTER_RGB = 1,       // 24 bits: blue, green, red
  RASTER_CMYK = 3,      // 32 bits: the four component bytes of a CMYK colour
  RASTER_HSB = 4,       // colour model only; no bitmap has this type
  RASTER_GREY = 5,      // 8 bits, 0 black to 255 white
  RASTER_MONO = 6,      // 1 bit, 0 black, 1 white
  RASTER_PALETTED = 10, // 1, 4 or 8 bits of palette index
  RASTER_MAKE_FIXED236 = 8,  // makes type 10, 8 bits, over a new 236-colour palette
  RASTER_MAKE_FIXED16 = 9,   // makes type 10, 4 bits, over a new 16-colour palette
};

// Encoding: plain rows, or the packed one-bit form of mask images (the image
// size then keeps the plain size and the packed size stands in packedSize).
enum : int32_t { RASTER_ENCODING_PLAIN = 1, RASTER_ENCODING_PACKED = 255 };

// flags bit 0: the palette belongs to someone else.
enum : uint32_t { RASTER_FLAG_SHARED_PALETTE = 1 };

struct RasterBitmap {
  int32_t type;
  int32_t encoding;
  int32_t width;
  int32_t height;
  int32_t planes;
  int32_t bitsPerPixel;
  uint32_t stride;      // bytes per row, a multiple of 4
  uint32_t imageSize;   // planes x stride x height
  uint32_t packedSize;  // packed data bytes of encoding 255, else 0
  uint32_t xResolution; // pixels per metre x 1000; 0 when not given
  uint32_t yResolution;
  RasterPalette* palette;  // type 10 only
  uint8_t* bits;           // row 0
  void* ownedDib;          // packed DIB freed with the bitmap, or null
  RasterPlane* transparency;
  RunMask* clipMask;
  uint32_t flags;
};

// Bytes per row of a width and depth: (width x bits + 7) / 8 rounded up to
// a multiple of 4.
uint32_t RasterRowBytes(int32_t width, int32_t bitsPerPixel);

// Constructors; each returns the new bitmap or null, leaving nothing
// allocated on failure.  Types 1, 3, 5, 6 and the codes 8 and 9 are taken
// where a type is given; widths and heights must not be negative.
// Header over pixels that stay the caller's.
RasterBitmap* RasterCreateBitmapOverBits(int type, int width, int height, uint32_t xResolution,
                                         uint32_t yResolution, void* bits);
// Type-10 header over caller pixels with a caller palette (not owned).
RasterBitmap* RasterCreatePalettedOverBits(RasterPalette* palette, int width, int height,
                                           int bitsPerPixel, int planes, uint32_t xResolution,
                                           uint32_t yResolution, void* bits);
// Header and pixels (not cleared) in one block.
RasterBitmap* RasterCreateBitmap(int type, int width, int height, uint32_t xResolution,
                                 uint32_t yResolution);
// Type 10, header and pixels in one block, the palette not owned.
RasterBitmap* RasterCreatePalettedBitmap(RasterPalette* palette, int width, int height,
                                         int bitsPerPixel, int planes, uint32_t xResolution,
                                         uint32_t yResolution);
// 1 when a palette fits a depth: planes 1, and 1-2 entries for 1 bit, 1-16
// for 4 bits, 1-256 for 8 bits (other depths pass without a count test).
int RasterCheckPaletteDepth(const RasterPalette* palette, int bitsPerPixel, int planes);

// What a packed DIB holds, as RasterClassifyDib reads it.
struct RasterDibClass {
  int type;                // 1, 3, 5, 6 or 10
  RasterPalette* palette;  // a new palette for type 10, else null
  int inverted;            // 1-bit table white then black
};
// Classifies a packed DIB (header, colour table, bits).  0 when the DIB is
// not one the engine holds (see docs/raster.md).
int RasterClassifyDib(const void* dib, RasterDibClass* out);
// Header over a packed DIB that the bitmap owns (a block of RasterAlloc).
RasterBitmap* RasterBitmapFromDib(void* dib);
// Header over a packed DIB that stays the caller's.
RasterBitmap* RasterBitmapOverDib(void* dib);
// A new bitmap of the given size like another: the same type, depth and
// resolution, and for type 10 the same palette, shared (not owned).  Pixels
// cleared to 0.  Null for no model, a size below 1 or a failed allocation.
RasterBitmap* RasterCreateLikeBitmap(const RasterBitmap* model, int width, int height);
// Deep copy with its own pixels, palette, transparency plane and clip mask.
RasterBitmap* RasterDuplicateBitmap(const RasterBitmap* bitmap);

// Frees the palette (unless shared), the plane, the mask, the owned DIB and
// the header block.  1, or 0 for null.
int RasterFreeBitmap(RasterBitmap* bitmap);
// Slots: the bitmap owns the new object; the previous one passes to the
// caller.  Null without a bitmap.
RunMask* RasterSetClipMask(RasterBitmap* bitmap, RunMask* mask);
RasterPlane* RasterSetTransparencyPlane(RasterBitmap* bitmap, RasterPlane* plane);
RunMask* RasterGetClipMask(const RasterBitmap* bitmap);
RasterPlane* RasterGetTransparencyPlane(const RasterBitmap* bitmap);
// Store and return the previous value; -1 without a bitmap.
int64_t RasterSetXResolution(RasterBitmap* bitmap, uint32_t value);
int64_t RasterSetYResolution(RasterBitmap* bitmap, uint32_t value);

// Address of the byte holding pixel (x, y); null for a bitmap without bits
// (a working-row header whose rows are set later).  No other checks: the
// caller passes a valid bitmap and a point inside it.
inline uint8_t* RasterPixelAddress(const RasterBitmap* bitmap, int x, int y) {
  if (bitmap->bits == nullptr) return nullptr;
  return bitmap->bits + static_cast<ptrdiff_t>(y) * bitmap->stride +
         (static_cast<ptrdiff_t>(x) * bitmap->bitsPerPixel) / 8;
}
// Sets every image byte to the low byte of value.  0 without bits.
int RasterFillBits(RasterBitmap* bitmap, int value);

// Bit runs on a 1-bit row (bit k is bit 7 - k % 8 of byte k / 8).  Each
// returns the number of bits written into a final partial byte (0-7).
int RasterSetBitRun(uint8_t* row, int x, int count, int set);
int RasterAndBitRun(uint8_t* row, int x, int count, int set);  // clears when set is 0
int RasterOrBitRun(uint8_t* row, int x, int count, int set);   // sets when set is nonzero
int RasterXorBitRun(uint8_t* row, int x, int count, int set);  // inverts when set is nonzero

// Per-channel sums of squared differences of two bitmaps of the same type
// and size: type 1 red, green, blue; type 3 one per component byte; type 5
// one; type 6 the count of differing bits over whole row bytes.  The sums
// are 64-bit: a 2 GB image of full-range differences needs about 47 bits, so
// they never wrap or stop short.  0 for other types or when the bitmaps do
// not match.
int RasterBitmapDifference(const RasterBitmap* a, const RasterBitmap* b, int64_t* sums);
