// Regions: a small handle around a GDI region, used for the drawing ports'
// visible and clip areas and by callers for update areas.
//
// The block holds its size, the bounding rectangle (kept equal to the GDI
// region's box after every change, so callers read it directly:
// (*rgn)->bounds) and the GDI region.  Every failing GDI call adds one to
// the failure counter (QDError, mac/ports.h); the call itself goes on.
#pragma once

#include <cstdint>

#include "mac/mactypes.h"
#include "platform/base/windef.h"
#include "platform/gdi/gdidef.h"

struct RegionRec {
  int16_t size;  // bytes of the block (32 with a native region handle)
  RECT bounds;
  HRGN rgn;
};
typedef RegionRec** Region;

// A new empty region; null (and one more failure) when memory is short.
Region NewRgn();
// Deletes the GDI region and frees the handle; null is ignored.
void DisposeRgn(Region rgn);
void SetEmptyRgn(Region rgn);
void RectRgn(Region rgn, const RECT* rect);
void SetRectRgn(Region rgn, int16_t left, int16_t top, int16_t right, int16_t bottom);
// destination = source; a null source empties the destination.
void CopyRgn(Region source, Region destination);
// destination = a AND b, a OR b, a minus b, a XOR b; the destination may be
// one of the sources.
void SectRgn(Region a, Region b, Region destination);
void UnionRgn(Region a, Region b, Region destination);
void DiffRgn(Region a, Region b, Region destination);
void XorRgn(Region a, Region b, Region destination);
// Moves the region and its bounds.
void OffsetRgn(Region rgn, int16_t dh, int16_t dv);
Boolean EmptyRgn(Region rgn);
// True when any part of the rectangle lies in the region.
Boolean RectInRgn(const RECT* rect, Region rgn);
Boolean PtInRgn(POINT point, Region rgn);
// Sets the bounding rectangle from the GDI region's box.
void TbRgnRefreshBounds(Region rgn);
// A region call that does nothing.
void TbRgnNoOp(void* a, void* b, void* c);

// Region recording on the current port.  OpenRgn starts a recording region
// and hides the pen; until CloseRgn the rectangles, ovals and polygons that
// are framed or painted are added to it instead of being drawn.  CloseRgn
// moves the recorded area into rgn and shows the pen again.
void OpenRgn();
void CloseRgn(Region rgn);
// Adds a shape to the current port's recording region, if one is being
// recorded, and deletes the shape.  Used by the shape calls.
void TbRgnRecordShape(HRGN shape);
