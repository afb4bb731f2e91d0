// Shaded drawing (modes 3 and 4) in horizontal bands.  A shaded picture
// needs 32-bit buffers, so the invalid part of the view is rendered in
// bands whose height is chosen from the free memory, each band tile by
// tile: finished tiles go to the window at once, finished bands into the
// view's offscreen.  With a backdrop picture on a camera view or a
// coloured background, each band is rendered onto black and laid over a
// backdrop layer by its coverage.
#pragma once

#include <cstdint>

#include "mac/rects.h"
#include "mac/regions.h"
#include "render/driver.h"

struct View3D;

enum : int32_t {
  kVwBandReserve = 716800,     // bytes kept free beside the band buffers
  kVwRenderBudget = 300000,    // bytes for the renderer's own buffers
};

// 0 done, 1 stopped before it began or during a band, 2 failed.
int32_t VwRenderShaded(View3D* view, RenderSettings* options);
// The band height in rows for the area, 0 when not even one row fits.
int32_t VwShadedBandHeight(const MacRect* area, int32_t layered);
// 1 when the view is drawn in layered mode with the current environment.
int32_t VwShadedLayered(const View3D* view);
// The renderer's tile callback (context: the band being drawn).  Each tile
// goes onto the window as it is done, but the drawing's last one, when its
// pixels outlast the drawing, waits for the copy that ends the drawing.
void VwShadedTileDone(void* context, const RenderOutputRecord* record);
// Puts the waiting last tile onto the window unless `covered` (null: no
// region) holds all of it: the copy that ends the drawing, about to be
// made with the window's clip as the tiles had it, covers it then.
void VwShowLateTile(Region covered);
// Lays `count` 32-bit pixels of a band over a layer: each byte becomes
// band + (256 - band alpha) x layer / 256, at most 255.
void VwLayPixels32(const uint8_t* band, const uint8_t* layer, uint8_t* out, int32_t count);
