// Clip region records: the region of AddClipRegion and SetClipPath and the
// element of the clip stacks and path lists, with copying, transforming,
// freeing, intersecting and the clipping of a path region by a region.
//
// Empty regions: an x range, y range or rectangle whose low end is not
// below its high end (low >= high, left >= right, bottom >= top) shows
// nothing; UdxClipRegionIsEmpty tells.  Kind 0 always means "no clip".
#pragma once

#include <cstdint>

#include "gdiutils/gducombine.h"
#include "platform/base/windef.h"
#include "suite/runtime/hmem.h"

struct XfMatrix;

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
  // Kind 4: the node count and the two arrays, owned by the record in
  // handle memory blocks that stay locked while it exists.
  int32_t count;
  POINT* points;
  BYTE* types;
  HmHandle pointsBlock;
  HmHandle typesBlock;
};

// A record of kind 0.
void UdxClipRegionInit(UdxClipRegion* region);
// Copies the record; a path gets new blocks for max(count, capacity) nodes.
// 1; 0 when a block cannot be had, with the destination of kind 0.
int32_t UdxClipRegionCopy(const UdxClipRegion* source, UdxClipRegion* destination, int32_t capacity);
// As the copy, but a path's subpaths whose move-to carries 0x04 without
// 0x08 are closed by a line back to their first point.
int32_t UdxClipRegionCopyClosed(const UdxClipRegion* source, UdxClipRegion* destination);
// A copy transformed by the matrix: ranges through (low, 0), (high, 0) or
// (0, low), (0, high), a rectangle through its corners, a path point by
// point.  Nothing is re-ordered.  1; 0 as the copy.
int32_t UdxClipRegionTransform(const UdxClipRegion* source, UdxClipRegion* destination, const XfMatrix* matrix);
// Frees a path's blocks; the kind becomes 0.  Null is allowed.
void UdxClipRegionFree(UdxClipRegion* region);
// region = region intersected with other.  An empty intersection of ranges
// or rectangles stays of its kind with low >= high.  Kind 0 on either side
// leaves the region as it is (region of kind 0 takes nothing: "no clip").
// 1; 0 when a path clip fails (the region then is of kind 0).
int32_t UdxClipRegionIntersect(UdxClipRegion* region, const UdxClipRegion* other);
// out becomes the path region's path clipped by the clip region (pieces
// appended as they come).  An empty clip gives an empty path (kind 4,
// count 0).  The path library's result: 1, or 0 on failure.
int32_t UdxClipRegionClipPath(const UdxClipRegion* path, const UdxClipRegion* clip, UdxClipRegion* out);
// The path library's clip shape for the region (kind 0 for kinds other
// than 1 to 4).  The shape points into the region's arrays.
void UdxClipRegionToGdu(const UdxClipRegion* region, GduClipShape* out);
// True for a range or rectangle that shows nothing, and for a path of no
// nodes.
bool UdxClipRegionIsEmpty(const UdxClipRegion* region);
