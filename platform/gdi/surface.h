// The seam between the window system and the GDI: device contexts that draw
// straight into a 32-bit surface the window system owns.
#pragma once

#include <cstdint>

#include "platform/gdi/gdidef.h"

// A 32-bit top-down pixel surface (bytes B, G, R, X per pixel) owned by the
// window system.
struct GdiSurface {
  uint32_t* pixels;
  int width;
  int height;
  int stride;  // bytes per row
};

// A device context drawing into the surface with its origin at (originX,
// originY) of the surface and clipped to `visible` (a region in surface
// coordinates; null = the whole surface).  The window system keeps ownership
// of the surface and of the region (the DC copies the region).  The DC reads
// the GdiSurface record at every call, so the window system may resize or
// reallocate the pixels between calls as long as the record stays put.
HDC GdiCreateSurfaceDC(GdiSurface* surface, int originX, int originY, HRGN visible);
void GdiDeleteSurfaceDC(HDC dc);
// Changes the visible region of such a DC (the window moved or was uncovered).
void GdiSetSurfaceDCVisible(HDC dc, int originX, int originY, HRGN visible);

// Called by GdiFlush: the window system reports to its presenter what the
// contexts it handed out and that are still held (GetDC without ReleaseDC)
// drew so far, so that drawing outside a paint shows before the context is
// released.  Null: GdiFlush only answers TRUE.
typedef void (*GdiFlushHook)();
void GdiSetFlushHook(GdiFlushHook hook);
