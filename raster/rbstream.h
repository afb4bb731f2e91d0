// The engine's own serial form of a bitmap, marked "RI": a 14-byte file
// header, the 68-byte bitmap header with offsets in place of pointers, the
// palette block, the pixels, then an optional transparency plane and clip
// mask.  Written and read through mmio handles, so files and memory streams
// share the code.  All numbers are little-endian.
//
// File header: magic "RI" (0x4952), total size, 0, level mark (0, or
// 0x3542 when a level block follows the stream), bits offset from the start.
// Bitmap header at stream offset 14; the offsets stored in it count from
// there: palette 68 or 0, bits 68 + palette block, plane and mask blocks
// after the bits or 0.  Readers find every block by its stored offset.
#pragma once

#include <cstdint>

#include "platform/base/windef.h"
#include "platform/mmio/mmio.h"
#include "raster/rbtypes.h"

constexpr uint16_t kStreamMagicRi = 0x4952;   // "RI"
constexpr uint16_t kStreamMagicBm = 0x4D42;   // "BM"
constexpr uint16_t kStreamMagicPm = 0x4D50;   // "PM"
constexpr uint16_t kStreamLevelMark = 0x3542;
constexpr uint32_t kStreamFileHeader = 14;
constexpr uint32_t kStreamBitmapHeader = 68;
constexpr uint32_t kStreamBlockHeader = 20;   // plane and mask block headers
constexpr uint32_t kStreamChunk = 524288;     // largest copy buffer

// Writes the whole stream at the handle's position.  1 when every write
// completed; 0 at once for a bitmap without bits or with packed rows.
int RasterWriteBitmapStream(HMMIO handle, const RasterBitmap* bitmap);
// The file header (announcing the full total and the bits offset), the
// bitmap header and the palette block only, for a caller that writes the
// pixels itself.  1 or 0.
int RasterWriteBitmapStreamHeader(HMMIO handle, const RasterBitmap* bitmap);
// Reads a stream at the handle's position into a new bitmap with its
// pixels in its own block.  Every stored field is checked before anything
// is allocated (see docs/raster-files.md); null for anything that does
// not check out, a short read or no memory.
RasterBitmap* RasterReadBitmapStream(HMMIO handle);
// Copies a BMP file ("BM") at the source's position into an "RI" stream at
// the target's position; a black-and-white 1-bit file whose table is white
// then black has its bytes complemented so that a set bit means white.  1
// when everything was copied.
int RasterImportBmpStream(HMMIO target, HMMIO source);
// Reads a BITMAPINFOHEADER (or a longer header of the same form: 52, 56,
// 108 or 124 bytes) and its colour table, found after the header's own
// size, from the handle's position into one block with a 40-byte header,
// and returns a header over it that owns the block (its pixel address is
// not valid).  *inverted (when given) tells whether the file is 1-bit and
// entry 1 darker than entry 0.  Null for a header the engine refuses:
// sizes outside 1 to 65,535 (top-down rows included), planes other than 1,
// compression, depths other than 1, 4, 8, 24 and 32, more than 256 colours.
RasterBitmap* RasterReadBmpInfo(HMMIO handle, int* inverted);
// The colour count of an info header: biClrUsed, else 2 to the depth for 1
// to 8 bits, else 0.
uint32_t RasterBmpColourCount(const uint8_t* infoHeader);
// 1 when an info header is one the BMP readers take (as above); its
// header size is returned through *size when given.
int RasterCheckBmpInfo(const uint8_t* infoHeader, uint32_t* size);

// Layout of a stream of the bitmap after a header of headerSize bytes:
// the bits offset (counted from the bitmap header), the palette, plane and
// mask block sizes, and the images of the bitmap header (68 bytes) and of
// the plane and mask block headers (20 bytes each; any may be null).  A
// spare byte per palette block is added when paletteSpare is 1 (the BMP
// services' own layout).  Returns the total size.
uint32_t RasterStreamLayout(const RasterBitmap* bitmap, uint32_t headerSize, uint32_t* bitsOffset,
                            uint32_t* paletteSize, uint32_t* planeSize, uint32_t* maskSize,
                            uint8_t* header, uint8_t* planeHeader, uint8_t* maskHeader,
                            int paletteSpare = 0);
// 12 + 3 x the entry count (a count below 1 counts as 1); 0 for no palette.
uint32_t RasterPaletteStreamSize(const RasterPalette* palette);
int RasterWritePaletteBlock(HMMIO handle, const RasterPalette* palette);
// A new palette from a block at the handle's position; null for a count
// outside 1 to 256, a kind the engine does not know or a short read.
RasterPalette* RasterReadPaletteBlock(HMMIO handle);
// Flushes the handle and seeks; the new position (-1 on failure).
LONG RasterStreamSeek(HMMIO handle, LONG offset, int origin);
// Copy count bytes in chunks of at most 512 KB (shrinking by a quarter
// while no buffer can be had); 1 when all were copied, 0 on a short read
// or write or for a count of 0.  The second complements every byte.
int RasterCopyStreamBytes(HMMIO target, HMMIO source, uint32_t count);
int RasterCopyStreamBytesInverted(HMMIO target, HMMIO source, uint32_t count);
// The 14-byte file header from the total size and the bits offset.
void RasterFillStreamHeader(uint8_t* header, uint32_t total, uint32_t bitsOffset);
// A buffer of at most *size bytes, shrinking the size to 3/4 after each
// failure while it is above 1; the size obtained is written back.  Free
// with RasterFreeBlock.
void* RasterAllocShrinking(uint32_t* size);
// Complements n bytes in place.
void RasterInvertBytes(void* buffer, uint32_t n);
// Checks a bitmap header as the stream stores it (the 68-byte image) for
// the fields the engine keeps: type and depth, sizes 1 to 65,535, stride
// and image size by their formulas, plain rows.  1 when it checks out.
int RasterCheckStreamHeader(const uint8_t* header);
