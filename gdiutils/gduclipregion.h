// The clip region record that drawing devices exchange: an x range, a y
// range, a rectangle or a path.  It lives here, below the device layer, so
// that the path renderer can hand a fill's path to a device's clip stack.
#pragma once

#include <cstdint>

#include "platform/base/windef.h"
#include "suite/runtime/hmem.h"

enum {
  UDX_CLIP_NONE = 0,
  UDX_CLIP_XRANGE = 1,
  UDX_CLIP_YRANGE = 2,
  UDX_CLIP_RECT = 3,
  UDX_CLIP_PATH = 4,
};

struct UdxClipRegion {
  int32_t kind;
  // Kinds 1 and 2: low, high.  Kind 3: top, left, bottom, right (y up, so
  // top is the larger y).
  int32_t low, high;
  int32_t top, left, bottom, right;
  // Kind 4: the node count and the two arrays.  Records made by the device
  // layer own them in handle memory blocks that stay locked while the record
  // exists; a record the path renderer passes for one call points at the
  // caller's arrays with both blocks 0 (the device copies what it keeps).
  int32_t count;
  POINT* points;
  BYTE* types;
  HmHandle pointsBlock;
  HmHandle typesBlock;
};
