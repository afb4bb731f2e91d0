// Offscreen ports (GWorld) and CopyBits.
//
// A GWorld is a drawing port whose device context is a memory device
// context holding a top-down DIB section of the requested depth, with a
// PixMap describing the pixels.  The context's window origin is the bounds'
// top-left corner, so drawing uses the bounds' coordinates.  The views draw
// and render into offscreen ports and copy them to their windows with
// CopyBits; the renderer writes image rows straight into the pixels.
#pragma once

#include <cstdint>

#include "mac/ports.h"

struct BITMAPINFO;

struct PixMap {
  Ptr baseAddr;         // the first byte of the pixels, top row first
  uint16_t rowBytes;    // bytes per row (a multiple of 4); bit 15 above 1 bit
  RECT bounds;          // the offscreen port's rectangle
  int16_t pixelType;    // 16 for 8 bits or less, 0 above
  int16_t pixelSize;    // bits per pixel
  int16_t cmpCount;     // 3 (the movie output sets 3 or 4)
  int32_t convert;      // see the kPixConvert values
  HBITMAP bitmap;       // the DIB section
  BITMAPINFO* header;   // the section's header and colour table; height < 0
};

enum : uint16_t {
  kPixMapRowBytesFlag = 0x8000,
  kPixMapRowBytesMask = 0x7FFF,
};

// The conversion word of a pixel map.
enum : int32_t {
  kPixConvertNone = 0,
  kPixConvertPacked24 = -1,   // 32-bit pixels repacked to 24-bit rows
  kPixConvertNoDither = 100,  // never dithered by CopyBits
};

// Copy modes of CopyBits.
enum : int16_t {
  kCopyModeCopy = 13,
  kCopyModeMergePaint = 15,
};

typedef GrafPort GWorld;
typedef GrafPort* GWorldPtr;
typedef void* GDHandle;

// Makes an offscreen port of the bounds (widened to at least 2 x 2) and the
// depth (0: the screen's, raised to at least 24 bits).  The colour table of
// 1-, 4- and 8-bit ports is the standard one (mac/stdpalette.h).  0, or -108
// (one more failure) with *out null.  The last three arguments are ignored.
OSErr NewGWorld(GWorldPtr* out, int16_t depth, const RECT* bounds, void* colorTable, GDHandle device,
                int32_t flags);
// Releases the bitmap, the header, the pixel map, the memory context and
// the port; null is ignored.
void DisposeGWorld(GWorldPtr port);
// Brings *port to the bounds and depth.  Unchanged bounds and a non-zero
// unchanged depth clear the port to black and keep it.  Otherwise a new port
// is made and cleared; when GDI calls failed during this call the new port
// is disposed and the number of failures returned (the old port stays);
// else the old port is disposed and *port replaced.  A null *port is simply
// made.  0 on success, -108 when the new port cannot be made.
OSErr UpdateGWorld(GWorldPtr* port, int16_t depth, const RECT* bounds, void* colorTable, GDHandle device,
                   int32_t flags);
void SetGWorld(GWorldPtr port, GDHandle device);
// The current port and a null device.
void GetGWorld(GWorldPtr* port, GDHandle* device);
PixMapHandle GetGWorldPixMap(GWorldPtr port);
Ptr GetPixBaseAddr(PixMapHandle pixMap);
// 1: the pixels never move.
Boolean LockPixels(PixMapHandle pixMap);
void UnlockPixels(PixMapHandle pixMap);
void SetPixelsState(PixMapHandle pixMap, int32_t state);
int32_t GetPixelsState(PixMapHandle pixMap);
// The row bytes of a pixel map without the flag bit.
int32_t TbPixMapRowBytes(PixMapHandle pixMap);

// Copies the source rectangle of one port into the destination rectangle of
// another, stretching it, with the raster operation of the mode.  With a
// mask the current port's clip is narrowed to the mask for the copy: the
// mask acts on the current port, which callers make the destination.  An
// empty rectangle copies nothing.
void CopyBits(GrafPort* source, GrafPort* destination, const RECT* sourceRect, const RECT* destinationRect,
              int16_t mode, Region mask);
// 15 gives the merge-paint operation (source inverted ORed with the
// destination); every other mode gives the plain copy.
uint32_t TbCopyModeToRop(int16_t mode);
// The smallest multiple of step not below value (value itself for a step
// of 0 or less).
int32_t TbRoundUp(int32_t value, int16_t step);
// Reverses the order of the image's rows in place; nothing when no row
// buffer can be had.
void TbFlipRows(BITMAPINFO* header, void* pixels);
// Repacks 32-bit pixels to 24-bit rows in place, once (the conversion word
// becomes -1).
void TbPack32To24(PixMapHandle pixMap);
