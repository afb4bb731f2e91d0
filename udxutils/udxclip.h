// Clip region records: the region of AddClipRegion and SetClipPath and the
// element of the clip stacks and path lists, with copying, transforming,
// freeing, intersecting and the clipping of a path region by a region.
//
// Empty regions: an x range, y range or rectangle whose low end is not
// below its high end (low >= high, left >= right, bottom >= top) shows
// nothing; UdxClipRegionIsEmpty tells.  Kind 0 always means "no clip".
#pragma once

#include <cstdint>

#include "gdiutils/gduclipregion.h"
#include "gdiutils/gducombine.h"
#include "platform/base/windef.h"
#include "suite/runtime/hmem.h"

struct XfMatrix;

// A record of kind 0.
void UdxClipRegionInit(UdxClipRegion* region);
// A path region over the caller's arrays (no blocks: a device that keeps
// it copies it).
UdxClipRegion UdxPathRegion(int32_t count, const POINT* points, const BYTE* types);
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

// One entry of a list of clip regions (the clip filter's stack and the path
// recorder's clip list): a copy of a region and how it joins the regions
// before it.  Lists are destroyed from their first item: destroying an
// item destroys the next one when that one's value word is 0.
class UdxClipItem {
 public:
  enum { REPLACE = 0, INTERSECT = 1 };

  // A new item holding a copy of the region (kind 0 for null), or null
  // when the item or the copy of a path cannot be allocated.
  static UdxClipItem* Create(int32_t mode, const UdxClipRegion* region, uintptr_t value);
  ~UdxClipItem();
  UdxClipItem(const UdxClipItem&) = delete;
  UdxClipItem& operator=(const UdxClipItem&) = delete;

  // Walks from this item along the next links: mode 0, or an accumulated
  // region of kind 0, replaces the accumulated region by a copy of the
  // item's; mode 1 intersects it with the item's; other modes leave it.
  // 1; 0 when a copy or a path intersection fails (the walk stops, the
  // accumulated region is then of kind 0).
  int32_t Combine(UdxClipRegion* accumulated) const;
  // Links the item behind the last item of this list and returns it.
  UdxClipItem* Append(UdxClipItem* item);
  UdxClipItem* Last();

  uintptr_t value = 0;
  UdxClipRegion region;
  int32_t mode = REPLACE;
  UdxClipItem* previous = nullptr;
  UdxClipItem* next = nullptr;
  // The clip filter keeps its native-clip flag here as it was after the
  // item was applied.
  int32_t savedFlag = 0;

 private:
  UdxClipItem(int32_t mode, uintptr_t value);
};
