// Test seams of the GDI: the drawing-call counter, a spy that sees every
// DIB drawn, and raster capabilities a context withholds.
#pragma once

#include "platform/gdi/wingdi.h"

// The calls that put pixels on a context, counted since the last reset.
struct GdiDrawCalls {
  UINT stretchDIBits;
  UINT setDIBitsToDevice;
  UINT bitBlt;
  UINT stretchBlt;
  UINT patBlt;
};
const GdiDrawCalls& GdiGetDrawCalls();
void GdiResetDrawCalls();
typedef void (*GdiDibSpy)(HDC dc, int x, int y, int width, int height, int sourceX, int sourceY,
                          int sourceWidth, int sourceHeight, const void* bits, const BITMAPINFO* info,
                          UINT usage, DWORD rop);
void GdiSetDibSpy(GdiDibSpy spy);
// RASTERCAPS bits a context withholds (a printer without RC_BITMAP64, for
// instance).
BOOL GdiSetRasterCapsOffForTests(HDC dc, int bits);

namespace gdi {
void CountDrawCall(UINT GdiDrawCalls::* counter);
void SpyDib(HDC dc, int x, int y, int width, int height, int sourceX, int sourceY, int sourceWidth,
            int sourceHeight, const void* bits, const BITMAPINFO* info, UINT usage, DWORD rop);
}  // namespace gdi
