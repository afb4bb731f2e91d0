/*
 * Keeps a fixed table of extra data per view, keyed by the view pointer, and works out a view's
 * drawable area and offscreen. The region and feedback accessors share one find-or-make lookup, so
 * either can create the entry the other then finds. An entry lives until its view is forgotten,
 * which frees its region and picture and opens the place to another view.
 */
#include "app/edit/vwrecords.h"

#include "app/edit/vwframe.h"
#include "app/edit/vwredraw.h"

#include "mac/offdraw.h"
#include "mac/offscreen.h"
#include "mac/rects.h"
#include "render/view.h"

namespace {

struct SideRecord {
  View3D* view;
  Region shown;
  Picture feedback;
};

SideRecord gSide[kVwSideRecordCount];

SideRecord* FindOrMake(View3D* view) {
  if (!view) return nullptr;
  SideRecord* freeEntry = nullptr;
  for (SideRecord& r : gSide) {
    if (r.view == view) return &r;
    // The scan goes on past a free place, since the view's own record may stand after one that was
    // dropped.
    if (!r.view && !freeEntry) freeEntry = &r;
  }
  if (!freeEntry) return nullptr;
  Region rgn = NewRgn();
  // The place is filled only once the region exists, so a failure leaves it free.
  if (!rgn) return nullptr;
  *freeEntry = SideRecord{view, rgn, nullptr};
  return freeEntry;
}

void DropRecord(SideRecord& r) {
  if (r.shown) DisposeRgn(r.shown);
  if (r.feedback) KillPicture(r.feedback);
  r = SideRecord{};
}

}  // namespace

Region VwShownRegion(View3D* view) {
  SideRecord* r = FindOrMake(view);
  return r ? r->shown : nullptr;
}

// The pointer leads into the table, so it must not be used after VwForgetView: the place may then
// serve another view.
Picture* VwFeedbackSlot(View3D* view) {
  SideRecord* r = FindOrMake(view);
  return r ? &r->feedback : nullptr;
}

void VwForgetView(View3D* view) {
  for (SideRecord& r : gSide)
    if (view && r.view == view) DropRecord(r);
}

void VwForgetAllViews() {
  for (SideRecord& r : gSide) DropRecord(r);
}

void VwGetDrawRect(const View3D* view, RECT* out) {
  *out = RECT{};
  if (!view || !view->port) return;
  *out = view->port->portRect;
  const uint32_t prefs =
      gRndViewHooks.preferenceBits ? gRndViewHooks.preferenceBits() : kViewDefaultPreferenceBits;
  if (prefs & kVwPrefStrips) out->top = VwStripHeight();
  if (VwProgressShownFor(view->port)) out->bottom -= 13;
}

int32_t VwNeedsRedraw(const View3D* view) {
  if (!view || !view->shown || !view->port) return 0;
  const RECT& r = view->port->portRect;
  return (r.right - r.left > 2 && r.bottom - r.top > 2) ? 1 : 0;
}

OSErr VwEnsureOffscreen(View3D* view) {
  if (!view || !view->port) return kOffNullPort;
  GWorldPtr off = view->offscreen[0];
  if (off && TbOffscreenLockable(off)) {
    // Sizes are compared, not positions: a port from 10 to 110 matches an offscreen from 0 to 100.
    RECT have = off->portRect, want = view->port->portRect;
    if (have.right - have.left == want.right - want.left && have.bottom - have.top == want.bottom - want.top)
      return noErr;
  }
  const int16_t depth = (int16_t)((view->flags & kViewDepthMask) >> kViewDepthShift);
  OSErr err;
  if (off) {
    err = TbUpdateOffscreenForPort(view->port, &view->offscreen[0], depth, 0);
  } else {
    err = TbNewOffscreenForPort(view->port, depth, 0, &view->offscreen[0]);
  }
  if (err == noErr && !TbOffscreenLockable(view->offscreen[0])) err = kOffNotLockable;
  EngInvalidateView(view);
  return err;
}
