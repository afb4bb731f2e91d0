// Button faces: a per-module cache of button images made from a module's
// bitmap resources, and the drawing state every cache shares (two memory
// contexts and the halftone brush of pressed faces).  Only the cache's
// opening and closing are here so far.
#pragma once

#include "platform/base/windef.h"
#include "platform/gdi/gdidef.h"
#include "suite/runtime/listman.h"

// An LmPropList: property 0 holds the module instance and the six system
// colours the cached images were made for (button text, shadow, face,
// highlight, selection, window); property N the bitmap made from resource N
// (0 after a flush).
typedef LmPropList BtnImageCache;

// Adds a user of the shared drawing state (the first creates the two memory
// contexts and the halftone brush) and returns a new cache for the
// instance; 0 when a context cannot be made or memory runs out.
BtnImageCache BtnInit(HINSTANCE instance);
// Drops a user (the last deletes the shared state); with a cache, deletes
// every cached bitmap and the cache.  1.
BOOL BtnExit(BtnImageCache cache);

// The shared state, for the drawing calls: the image context, the mask
// context and the halftone brush; null while no cache is open.
HDC BtnImageDC();
HDC BtnMaskDC();
HBRUSH BtnHalftoneBrush();
// The number of users of the shared state.
int BtnUserCount();
