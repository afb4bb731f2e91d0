/*
 * Keeps GDI regions inside handle-based records that also hold a copy of the bounding box, which
 * is read again after a change. GDI failures go to the counter behind QDError instead of to the
 * caller. For recording, OpenRgn hangs a new region on the current port and hides the pen,
 * TbRgnRecordShape adds shapes to it, and CloseRgn hands the result over and shows the pen. The
 * same port has to be current from open to close.
 */
#include "mac/regions.h"

#include "mac/memory.h"
#include "mac/pens.h"
#include "mac/ports.h"
#include "platform/gdi/wingdi.h"

namespace {

// Null for a null handle, an emptied handle or a record without a GDI region; the other functions
// use it as their validity test.
HRGN Native(Region rgn) { return rgn && *rgn ? (*rgn)->rgn : nullptr; }

void Combine(Region a, Region b, Region destination, int mode) {
  HRGN da = Native(a), db = Native(b), dd = Native(destination);
  if (!da || !db || !dd) return;
  // GDI allows the destination to be one of the sources, which CopyRgn relies on.
  if (CombineRgn(dd, da, db, mode) == ERROR) TbQDFail();
  TbRgnRefreshBounds(destination);
}

}  // namespace

Region NewRgn() {
  Handle h = nullptr;
  if (NewHandleClear((int32_t)sizeof(RegionRec), &h) != noErr || !h) {
    TbQDFail();
    return nullptr;
  }
  Region rgn = (Region)h;
  (*rgn)->size = (int16_t)sizeof(RegionRec);
  (*rgn)->rgn = CreateRectRgn(0, 0, 0, 0);
  if (!(*rgn)->rgn) {
    TbQDFail();
    // The handle is freed directly, as there is no GDI region to delete yet.
    DisposeHandle(h);
    return nullptr;
  }
  return rgn;
}

void DisposeRgn(Region rgn) {
  if (!rgn) return;
  // The GDI region lives outside the record's memory, so freeing the handle alone would leak it.
  if (*rgn && (*rgn)->rgn) DeleteObject((*rgn)->rgn);
  DisposeHandle((Handle)rgn);
}

void SetEmptyRgn(Region rgn) {
  HRGN r = Native(rgn);
  if (!r) return;
  if (!SetRectRgn(r, 0, 0, 0, 0)) TbQDFail();
  TbRgnRefreshBounds(rgn);
}

void RectRgn(Region rgn, const RECT* rect) {
  HRGN r = Native(rgn);
  if (!r || !rect) return;
  // The HRGN argument selects the platform's function; the overload in this file takes a Region.
  if (!SetRectRgn(r, rect->left, rect->top, rect->right, rect->bottom)) TbQDFail();
  TbRgnRefreshBounds(rgn);
}

void SetRectRgn(Region rgn, int16_t left, int16_t top, int16_t right, int16_t bottom) {
  RECT r = {left, top, right, bottom};
  RectRgn(rgn, &r);
}

void CopyRgn(Region source, Region destination) {
  // Copying a region to itself must stop here, because the next step empties the destination.
  if (!Native(destination) || source == destination) return;
  SetEmptyRgn(destination);
  if (Native(source)) Combine(destination, source, destination, RGN_OR);
}

void SectRgn(Region a, Region b, Region destination) { Combine(a, b, destination, RGN_AND); }
void UnionRgn(Region a, Region b, Region destination) { Combine(a, b, destination, RGN_OR); }
void DiffRgn(Region a, Region b, Region destination) { Combine(a, b, destination, RGN_DIFF); }
void XorRgn(Region a, Region b, Region destination) { Combine(a, b, destination, RGN_XOR); }

void OffsetRgn(Region rgn, int16_t dh, int16_t dv) {
  HRGN r = Native(rgn);
  if (!r) return;
  if (::OffsetRgn(r, dh, dv) == ERROR) TbQDFail();
  TbRgnRefreshBounds(rgn);
}

Boolean EmptyRgn(Region rgn) {
  HRGN r = Native(rgn);
  if (!r) return 1;
  RECT box;
  int kind = GetRgnBox(r, &box);
  if (kind == ERROR) TbQDFail();
  // A region whose box cannot be read counts as empty.
  return kind == NULLREGION || kind == ERROR;
}

Boolean RectInRgn(const RECT* rect, Region rgn) {
  HRGN r = Native(rgn);
  if (!r || !rect) return 0;
  return RectInRegion(r, rect) ? 1 : 0;
}

Boolean PtInRgn(POINT point, Region rgn) {
  HRGN r = Native(rgn);
  if (!r) return 0;
  return PtInRegion(r, point.x, point.y) ? 1 : 0;
}

void TbRgnRefreshBounds(Region rgn) {
  HRGN r = Native(rgn);
  if (!r) return;
  RECT box = {0, 0, 0, 0};
  if (GetRgnBox(r, &box) == ERROR) {
    // The old bounds stay in place on failure.
    TbQDFail();
    return;
  }
  (*rgn)->bounds = box;
}

void TbRgnNoOp(void*, void*, void*) {}

void OpenRgn() {
  GrafPort* port = TbCurrentPort();
  if (!port) return;
  // Made before the port is touched, so a failure leaves a running recording as it was.
  Region rgn = NewRgn();
  if (!rgn) return;
  if (port->rgnSave) {
    // A recording already running starts afresh; its pen is already hidden.
    DisposeRgn(port->rgnSave);
    port->rgnSave = rgn;
    return;
  }
  port->rgnSave = rgn;
  HidePen();
}

void CloseRgn(Region rgn) {
  GrafPort* port = TbCurrentPort();
  if (!port || !port->rgnSave) return;
  Region recorded = port->rgnSave;
  port->rgnSave = nullptr;
  // The GDI region changes owner here. The caller's old one is deleted, and the recorded one is
  // cleared from its record so that DisposeRgn does not delete it too. Without a valid target the
  // recording is discarded.
  if (Native(rgn)) {
    DeleteObject((*rgn)->rgn);
    (*rgn)->rgn = (*recorded)->rgn;
    (*rgn)->bounds = (*recorded)->bounds;
    (*recorded)->rgn = nullptr;
  }
  DisposeRgn(recorded);
  ShowPen();
}

// Takes ownership of the shape and deletes it even when nothing is being recorded, so the caller
// must not use it afterwards. A null shape counts as a failed creation.
void TbRgnRecordShape(HRGN shape) {
  if (!shape) {
    TbQDFail();
    return;
  }
  GrafPort* port = TbCurrentPort();
  if (port && Native(port->rgnSave)) {
    if (CombineRgn((*port->rgnSave)->rgn, (*port->rgnSave)->rgn, shape, RGN_OR) == ERROR) TbQDFail();
    TbRgnRefreshBounds(port->rgnSave);
  }
  DeleteObject(shape);
}
