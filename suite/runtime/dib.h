// DIB routines.  A DibHandle is a movable global memory block holding a
// packed device-independent bitmap: a 40-byte BITMAPINFOHEADER, a colour
// table of 4-byte entries (blue, green, red, 0), then the pixel rows,
// bottom-up, each padded to 32 bits.  Blocks made here that leave the
// library are movable and shareable; their owner frees them with
// DibFreeHandle.
//
// A block may come from elsewhere (another module, the clipboard), so every
// routine that reads one checks that its header, colour table and rows lie
// inside the block before it touches them; a block that does not hold what
// its header claims is treated as invalid.  Routines that reach the pixels
// take uncompressed DIBs (BI_RGB) of 1, 4, 8, 16, 24 or 32 bits.
#pragma once

#include <cstddef>

#include "platform/base/windef.h"
#include "platform/gdi/wingdi.h"

typedef HGLOBAL DibHandle;

// Headers, sizes and memory

// size 40, the values given, planes 1, image size of 32-bit rows x height.
void DibInitHeader(BITMAPINFOHEADER* header, LONG width, LONG height, int bitsPerPixel);
// A new block with that header; colour table and pixels are not cleared.
DibHandle DibCreate(LONG width, LONG height, int bitsPerPixel);
// A new zeroed block with the DIB's header and colour table and the new size.
DibHandle DibCreateLike(DibHandle dib, LONG width, LONG height);
DibHandle DibCopy(DibHandle dib);
// Frees *dib when set and clears it.
void DibFreeHandle(DibHandle* dib);
// Copies the 40-byte header; 0 when the block cannot be locked or is short.
BOOL DibGetHeader(DibHandle dib, BITMAPINFOHEADER* out);
// Turns a 12-byte core header (16-bit width, height, planes, bits) in place
// into a 40-byte header; the buffer must hold 40 bytes.
void DibHeaderFromCore(BITMAPINFOHEADER* header);
// Header size 40, width positive, height non-zero, at most 2^bits colours
// for 1 to 8 bits, and header, masks, colour table and pixels inside the
// block.
BOOL DibIsValid(DibHandle dib);
// The colours-used field when set (limited to 2^bits for 1 to 8 bits),
// else 2, 16 or 256 for 1, 4 or 8 bits, else 0.  The table size counts 4
// bytes a colour and, for 16- and 32-bit BI_BITFIELDS, the 12 mask bytes.
UINT DibNumColors(const BITMAPINFOHEADER* header);
UINT DibColorTableSize(const BITMAPINFOHEADER* header);
UINT DibColorTableInfo(const BITMAPINFOHEADER* header, UINT* count, UINT* bytes);
// Header + colour table + the image-size field (for an uncompressed DIB
// whose field is 0, the padded rows); 0 for no header.
DWORD DibGetTotalSize(const BITMAPINFOHEADER* header);
DWORD DibGetTotalSizeH(DibHandle dib);
// The colour table after the 40-byte header (and the masks of a bit-field
// DIB), or null when it has none.
RGBQUAD* DibGetColorTable(BITMAPINFOHEADER* header, UINT* count, UINT* bytes);
// The pixel rows: header size + colour-table size from the start.
void* DibGetBits(BITMAPINFOHEADER* header);
// Locks the block and returns its pixel rows (the caller unlocks); null when
// the block cannot be locked or does not hold its header and table.
void* DibLockBits(DibHandle dib);
// Copy length bytes from, or to, the bytes right after the header; 0 when
// they do not lie inside the block.
BOOL DibReadData(DibHandle dib, void* buffer, DWORD length);
BOOL DibWriteData(DibHandle dib, const void* buffer, DWORD length);

// A DibHandle from outside bytes: a packed DIB with a 40-byte or 12-byte
// header, optionally behind a 14-byte "BM" file header.  Every field is
// read little-endian and checked; null for anything malformed, truncated or
// compressed.
DibHandle DibFromMemory(const void* data, size_t size);

// Palettes

// One entry per colour-table entry (at most 256), flags 0; null without a
// table or for a header size other than 40.
HPALETTE DibCreatePalette(DibHandle dib);
// The screen's hardware palette as PC_EXPLICIT entries; null without one.
HPALETTE DibGetScreenPalette();
// 0 unless the device has a palette; its size, 16000 when n * 4 + 8 would
// pass 64000 bytes, 0 below 32.
int DibScreenPaletteSize(HDC dc);

// Conversion and drawing

// A device-dependent bitmap of the DIB (one-bit for two colours); null for
// an invalid DIB or on failure.
HBITMAP DibToBitmap(HDC dc, DibHandle dib);
// A new DIB of the bitmap at `bitsPerPixel` (0: the bitmap's own), read
// through `palette` (null: the screen palette).  With `extraRoom` the image
// is given half as much room again.
DibHandle DibFromBitmap(HBITMAP bitmap, BOOL extraRoom, int bitsPerPixel, HPALETTE palette);
DibHandle DibFromDibScaled(DibHandle dib, HDC dc, double scale, BOOL extraRoom, int bitsPerPixel);
// Rows ySrc to ySrc + height of the DIB (the whole image when width and
// height are 0); 0 for an invalid DIB or rows outside it.
int DibSetToDevice(HDC dc, int x, int y, int width, int height, DibHandle dib, int xSrc, int ySrc);
BOOL DibStretchToDevice(HDC dc, int x, int y, int width, int height, int xSrc, int ySrc, int srcWidth, int srcHeight,
                        DibHandle dib, DWORD rop);
// Rectangles are device rectangles (y down).
BOOL DibStretchBlt(HDC dc, DibHandle dib, const RECT* dest, const RECT* source, DWORD rop);
BOOL DibBitBltBits(HDC dc, HDC memoryDC, int x, int y, int width, int height, int xSrc, int ySrc, const void* bits,
                   const BITMAPINFOHEADER* header, DWORD rop);
// Pixels of A equal to 15 (4-bit) or 128 (8-bit) take B's; 1 for those
// depths when both DIBs agree in size and depth, else 0.
BOOL DibMergeTransparent(DibHandle a, DibHandle b);
// The first colour-table entry that is pure white, -1 when none.
int DibFindWhite(DibHandle dib);
// A new DIB turned by half a turn; the sizes given must be the DIB's own.
DibHandle DibRotateHalfTurn(DibHandle dib, LONG width, LONG height, LONG bytesPerRow, int bitsPerPixel);
// Brings *dib to the compression and depth (through a device bitmap); the
// caller's DIB is freed and replaced on success, kept on failure.
BOOL DibConvert(DibHandle* dib, HDC dc, DWORD compression, int bitsPerPixel);

// Scaling device-dependent bitmaps.  A request of more than 8000 32-bit
// words a row or 500000 bytes fails without touching the source.

HBITMAP BitmapResize(HBITMAP bitmap, HDC dc, HPALETTE palette, int width, int height);
// The source is deleted when a new bitmap is returned.
HBITMAP BitmapScale(HBITMAP bitmap, HDC dc, HPALETTE palette, double xScale, double yScale);
HBITMAP BitmapStretchMono(HBITMAP bitmap, int width, int height);
// The source is deleted when a new bitmap is returned.
HBITMAP BitmapScaleMono(HBITMAP bitmap, double xScale, double yScale);

// Tests make the library's allocations fail: when set, every request is put
// to the hook first and a 0 answer fails it.
void DibSetAllocHookForTests(BOOL (*mayAllocate)(SIZE_T bytes));
