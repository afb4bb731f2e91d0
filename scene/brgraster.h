// Raster conversions of the import bridge: device-independent bitmaps seen
// as raster bitmaps, converted between depths with dithering (targets of 1,
// 4 and 8 bits take the standard colour tables), stretched, and one-bit
// drawing of a received picture.
//
// A DIB here is a BITMAPINFOHEADER followed by its colour table; its pixels
// follow the table (a packed DIB) unless they are given apart.  Only plain
// bottom-up DIBs of one plane are converted: 1, 4, 8 and 24 bits, and 32-bit
// sources (read as blue, green, red and a byte that is not looked at).
#pragma once

#include <cstddef>
#include <cstdint>

#include "platform/base/windef.h"
#include "platform/gdi/wingdi.h"

struct RasterBitmap;
struct BrgBitmapRecord;

// Bytes of one row: width x bits rounded up to 4 bytes; 0 for a bad size.
uint32_t BrgDibRowBytes(int32_t width, int32_t bitCount);
// Entries of the header's colour table (0 above 8 bits); -1 when the header
// is not one these routines hold.
int32_t BrgDibColourCount(const BITMAPINFOHEADER* header);
// Bytes of the header's pixels (row bytes x height); 0 when the header is not
// held (see above) or the image passes 256 MB.
uint32_t BrgDibImageBytes(const BITMAPINFOHEADER* header);
// Header, colour table and pixels of a packed DIB; 0 when not held.
size_t BrgPackedDibSize(const BITMAPINFOHEADER* header);
// The pixels of a packed DIB (after its colour table); null when not held.
uint8_t* BrgPackedDibBits(const BITMAPINFOHEADER* header);

// Turns the rows of a DIB upside down (row size rounded up to 4 bytes); 0
// when the header is not held or no row buffer can be had (rows unchanged).
int32_t BrgFlipRows(const BITMAPINFOHEADER* header, void* pixels);

// A raster bitmap over a DIB's pixels (never taken over); with `fixed236`
// an 8-bit DIB is read as the standard 236-colour palette (kind 5) whatever
// its table.  Null when the DIB is not held or memory runs out.  Free it
// with RasterFreeBitmap: the pixels stay the DIB's.
RasterBitmap* BrgViewDib(const BITMAPINFOHEADER* header, const void* pixels, int32_t fixed236);

// Converts the whole source into the target with dithering: both seen as
// raster bitmaps (the pixels given, or those that follow each header), an
// 8-bit target read as the 236-colour palette.  A target of another size
// receives the source scaled to it (nearest pixel).  1 on success; 0 when
// either DIB is not held (a 16- or 32-bit target among them) or memory runs
// out, the target then unchanged.
int32_t BrgRasterStretch(const BITMAPINFOHEADER* source, BITMAPINFOHEADER* target, const void* sourceBits,
                         void* targetBits);
// Packed source into packed target: the target's colour table becomes the
// standard one of its depth, then the whole source is converted into it
// (scaled when the sizes differ).  Non-zero on success.
int32_t BrgRasterFromDib(const BITMAPINFOHEADER* source, BITMAPINFOHEADER* target);
// A raster bitmap into a DIB of the same size: standard table for 1, 4 and 8
// bits, 8 bits read as the 236-colour palette, converted with dithering.
// Non-zero on success, 0 when no context or view can be made.
int32_t BrgConvertRasterToDib(const RasterBitmap* source, BITMAPINFOHEADER* target, void* pixels);

// A colour table for a received bitmap record and the header over it, as
// the received picture gets them: a block of the 40-byte header and the
// whole table of the depth (4 bytes an entry; entries the record does not
// give are black; one entry above 8 bits), made with malloc; null when the
// record is
// malformed (sizes, depth, pixels short of its rows) or memory runs out
// (then *noMemory, when given, is 1).
BITMAPINFOHEADER* BrgHeaderForRecord(const BrgBitmapRecord* record, int32_t* noMemory = nullptr);
// Draws a received bitmap record into the device context as a one-bit image
// of its own size at (0, 0).  Message 61654 when memory runs out.  The
// StretchDIBits answer, 0 when nothing was drawn.
int32_t BrgStretchDib(HDC dc, const BrgBitmapRecord* record);
