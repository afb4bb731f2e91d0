// View records, the open-view list, the view slots, the display settings
// and the redraw and invalidation of the part of each view an object covers.
#include "render/view.h"

#include <cstring>
#include <initializer_list>
#include <vector>

#include "engine/tree.h"
#include "mac/lists.h"
#include "mac/memory.h"
#include "mac/offdraw.h"
#include "mac/offscreen.h"
#include "mac/resources.h"
#include "mac/strings.h"
#include "mac/text.h"
#include "platform/base/byteorder.h"
#include "render/bounds.h"
#include "render/camera.h"
#include "render/viewmap.h"

// Keeps the records of the 3D views and works out which part of a view must be drawn again when
// the scene changes. A record is allocated and filled with defaults, then given a window port, an
// offscreen and regions; views on the open-view list take part in redraw and invalidation. A
// changed object passes through three steps in order: world matrices, its rectangles in the slot
// of each shown view, then the adding of those rectangles to the views' invalid regions. Marking
// works on shared state, the current slot and display settings, which the public redraw calls save
// and put back. The scene model reaches the views through the hooks installed at the end.
RndViewHooks gRndViewHooks = {};

namespace {

// Head of the open-view list, linked through View3D::next. EngDisposeView unlinks a view found
// here before freeing it.
View3D* gViewList = nullptr;
View3D* gDrawingView = nullptr;
int16_t gCurrentSlot = 0;
int16_t gFrameRate = 30;  // the movie settings' default until a document sets it

DisplaySettings ResetSettings() {
  DisplaySettings d;
  EngInitDisplaySettings(&d);
  return d;
}
// Filled at start-up, so the current settings hold the defaults even before a view has been
// entered.
DisplaySettings gDisplay = ResetSettings();

constexpr float kTurnStep = 0.05235988f;  // 3 degrees
const MacRect kEmptyRect = {kMacRectEmptyStart, kMacRectEmptyStart, kMacRectEmptyEnd,
                            kMacRectEmptyEnd};

uint32_t PreferenceBits() {
  return gRndViewHooks.preferenceBits ? gRndViewHooks.preferenceBits()
                                      : kViewDefaultPreferenceBits;
}

// The test also turns away -1, the mark of a view without a slot. It guards the per-slot rectangle
// arrays of the objects, so it must come before a view's slot is used as an index.
bool SlotInRange(int16_t slot) { return slot >= 0 && slot < kViewSlotCount; }

void PutVec3(uint8_t* p, const Vec3& v) {
  StoreLEFloat(p, v.x);
  StoreLEFloat(p + 4, v.y);
  StoreLEFloat(p + 8, v.z);
}
Vec3 GetVec3(const uint8_t* p) { return {LoadLEFloat(p), LoadLEFloat(p + 4), LoadLEFloat(p + 8)}; }

// The order is top, left, bottom, right. Negative coordinates survive the cast: -5 is stored as
// 0xFFFB, and GetRect's cast back to int16_t gives -5 again.
void PutRect(uint8_t* p, const MacRect& r) {
  StoreLE16(p, (uint16_t)r.top);
  StoreLE16(p + 2, (uint16_t)r.left);
  StoreLE16(p + 4, (uint16_t)r.bottom);
  StoreLE16(p + 6, (uint16_t)r.right);
}
MacRect GetRect(const uint8_t* p) {
  return {(int16_t)LoadLE16(p), (int16_t)LoadLE16(p + 2), (int16_t)LoadLE16(p + 4),
          (int16_t)LoadLE16(p + 6)};
}

// Works on a view that was opened only in part: null handles are skipped, and those released are
// set to null, so a second call finds nothing to free.
void DisposePorts(View3D* v) {
  for (Region* r : {&v->invalid, &v->work[0], &v->work[1]}) {
    if (*r) DisposeRgn(*r);
    *r = nullptr;
  }
  for (GWorldPtr& g : v->offscreen) {
    if (g) TbDisposeOffscreen(g);
    g = nullptr;
  }
  if (v->port) {
    // The window is detached from the port before the port is disposed, because the port was
    // attached to a window it was handed, not one made here.
    TbAttachPortWindow(v->port, nullptr, nullptr);
    DisposeWindow(v->port);
    v->port = nullptr;
  }
}

// Compares addresses and never looks into v itself.
bool ViewInList(const View3D* v) {
  for (View3D* p = gViewList; p; p = p->next)
    if (p == v) return true;
  return false;
}

struct CameraOfView {
  View3D* view;
};

// Empties the rectangles a view's own camera object has in that view's slot. The walk goes on
// after a match, so several camera objects attached to the same view are all reset.
EngStatus ResetCameraProc(SceneObject* o, int32_t* control, void* user) {
  *control = kWalkGoOn;
  View3D* v = ((CameraOfView*)user)->view;
  if (o->type == kObjCamera && EngGetAttachment(o, kAttachCamera) == v) {
    o->screenRect[v->slot] = kEmptyRect;
    // With children the area rectangle covers them too, so it is emptied only for a camera that
    // has none.
    if (!o->firstChild) o->areaRect[v->slot] = kEmptyRect;
  }
  return kEngOK;
}

}  // namespace

// --- Stored forms ------------------------------------------------------------------

void EngInitDisplaySettings(DisplaySettings* d) {
  if (!d) return;
  // The clearing also sets projection 0 (perspective), zero angles and the reserved bytes; the
  // lines below set just the values that differ from zero.
  std::memset(d, 0, sizeof *d);
  d->origin = {0, 0, 3.0f};
  d->lens = 50.0f;
  d->eyeDistance = 1.0f;
  d->windowSize = 6.0f;
}

// The fields fill the 56 bytes without a gap: two words to 4, two vectors of 12 bytes to 28, three
// floats to 40, then 16 reserved bytes. A changed offset must be changed in EngReadDisplaySettings
// as well.
void EngWriteDisplaySettings(const DisplaySettings* d, uint8_t out[kDisplaySettingsStoredSize]) {
  if (!d || !out) return;
  StoreLE16(out, (uint16_t)d->projection);
  StoreLE16(out + 2, (uint16_t)d->reserved2);
  PutVec3(out + 4, d->origin);
  PutVec3(out + 16, d->angles);
  StoreLEFloat(out + 28, d->lens);
  StoreLEFloat(out + 32, d->eyeDistance);
  StoreLEFloat(out + 36, d->windowSize);
  std::memcpy(out + 40, d->reserved40, sizeof d->reserved40);
}

void EngReadDisplaySettings(DisplaySettings* d, const uint8_t in[kDisplaySettingsStoredSize]) {
  if (!d || !in) return;
  d->projection = (int16_t)LoadLE16(in);
  d->reserved2 = (int16_t)LoadLE16(in + 2);
  d->origin = GetVec3(in + 4);
  d->angles = GetVec3(in + 16);
  d->lens = LoadLEFloat(in + 28);
  d->eyeDistance = LoadLEFloat(in + 32);
  d->windowSize = LoadLEFloat(in + 36);
  std::memcpy(d->reserved40, in + 40, sizeof d->reserved40);
}

// Fixed offsets keep the stored form independent of the struct's padding and pointer size. The
// display settings take bytes 160 to 215, the rectangle 218 to 225, and the last word ends at 228.
// The run-time fields after windowState are not written.
void EngWriteViewRecord(const View3D* v, uint8_t out[kViewStoredSize]) {
  if (!v || !out) return;
  std::memset(out, 0, kViewStoredSize);
  StoreLE32(out, v->next ? 1 : 0);  // a mark only: readers relink the list
  StoreLE16(out + 4, (uint16_t)v->reserved4);
  std::memcpy(out + 6, v->name, 32);
  StoreLE16(out + 38, (uint16_t)v->reserved38);
  StoreLE32(out + 40, v->flags);
  StoreLE16(out + 44, (uint16_t)v->rayDepth);
  StoreLE16(out + 46, (uint16_t)v->rayCount2);
  StoreLEFloat(out + 48, v->factor);
  StoreLEFloat(out + 52, v->rayWeight);
  StoreLE16(out + 56, (uint16_t)v->outputWord);
  StoreLE16(out + 58, (uint16_t)v->reserved58);
  for (int i = 0; i < 8; ++i) StoreLE32(out + 60 + 4 * i, (uint32_t)v->words[i]);
  StoreLE16(out + 92, (uint16_t)v->kind);
  StoreLE16(out + 94, (uint16_t)v->reserved94);
  StoreLE32(out + 96, (uint32_t)v->listIndex);
  StoreLEFloat(out + 100, v->moveStep);
  StoreLEFloat(out + 104, v->turnStep);
  StoreLEFloat(out + 108, v->zoomFactor);
  StoreLEFloat(out + 112, v->fourthStep);
  StoreLE16(out + 116, (uint16_t)v->shown);
  StoreLE16(out + 118, (uint16_t)v->outputMode);
  StoreLE32(out + 120, (uint32_t)v->controlToggle);
  StoreLE16(out + 124, (uint16_t)v->reserved124);
  std::memcpy(out + 126, v->bookmarkName, 32);
  StoreLE16(out + 158, (uint16_t)v->reserved158);
  EngWriteDisplaySettings(&v->display, out + 160);
  StoreLE16(out + 216, (uint16_t)v->word216);
  PutRect(out + 218, v->rect);
  StoreLE16(out + 226, (uint16_t)v->windowState);
}

int32_t EngReadViewRecord(View3D* v, const uint8_t* in, size_t size) {
  if (!v || !in || size < (size_t)kViewStoredSize) return 0x10000;
  // The stored word is a mark and not an address, so the link is cleared and the caller relinks.
  // Reading into a view that is already on a list would cut off the views after it.
  v->next = nullptr;
  v->reserved4 = (int16_t)LoadLE16(in + 4);
  std::memcpy(v->name, in + 6, 32);
  // The first byte is the length. A stored length of 200 is cut to 31, so that later string calls
  // stay inside the 32-byte field.
  if (v->name[0] > kStr31Capacity) v->name[0] = kStr31Capacity;
  v->reserved38 = (int16_t)LoadLE16(in + 38);
  v->flags = LoadLE32(in + 40);
  v->rayDepth = (int16_t)LoadLE16(in + 44);
  v->rayCount2 = (int16_t)LoadLE16(in + 46);
  v->factor = LoadLEFloat(in + 48);
  v->rayWeight = LoadLEFloat(in + 52);
  v->outputWord = (int16_t)LoadLE16(in + 56);
  v->reserved58 = (int16_t)LoadLE16(in + 58);
  for (int i = 0; i < 8; ++i) v->words[i] = (int32_t)LoadLE32(in + 60 + 4 * i);
  v->kind = (int16_t)LoadLE16(in + 92);
  v->reserved94 = (int16_t)LoadLE16(in + 94);
  v->listIndex = (int32_t)LoadLE32(in + 96);
  v->moveStep = LoadLEFloat(in + 100);
  v->turnStep = LoadLEFloat(in + 104);
  v->zoomFactor = LoadLEFloat(in + 108);
  v->fourthStep = LoadLEFloat(in + 112);
  v->shown = (int16_t)LoadLE16(in + 116);
  v->outputMode = (int16_t)LoadLE16(in + 118);
  v->controlToggle = (int32_t)LoadLE32(in + 120);
  v->reserved124 = (int16_t)LoadLE16(in + 124);
  std::memcpy(v->bookmarkName, in + 126, 32);
  if (v->bookmarkName[0] > kStr31Capacity) v->bookmarkName[0] = kStr31Capacity;
  v->reserved158 = (int16_t)LoadLE16(in + 158);
  EngReadDisplaySettings(&v->display, in + 160);
  v->word216 = (int16_t)LoadLE16(in + 216);
  v->rect = GetRect(in + 218);
  v->windowState = (int16_t)LoadLE16(in + 226);
  return 0;
}

void EngSetViewNameField(unsigned char field[32], ConstStr255Param name) {
  if (!field) return;
  // A null name gives an empty string, not an unchanged field.
  if (!name) {
    field[0] = 0;
    return;
  }
  TbPStrCopyCap(name, field, kStr31Capacity);
}

// --- Records -----------------------------------------------------------------------

View3D* EngAllocView() {
  Ptr p = nullptr;
  // The zeroed memory matters: null ports and regions let EngDisposeView handle a record whose
  // ports were never opened.
  if (NewPtrClear((int32_t)sizeof(View3D), &p) != noErr) return nullptr;
  return (View3D*)p;
}

void EngInitView(View3D* v, int16_t kind) {
  if (!v) return;
  // This wipes the port, offscreen and region handles too, so call it on a fresh record; on an
  // open view those handles would be lost without being released.
  std::memset(v, 0, sizeof *v);
  const uint32_t prefs = PreferenceBits();
  // The preference bits do not sit at the positions of the view flags, so each is translated by
  // itself. With the default word, bits 11 to 15 are all set and the flags come to 0x147C00: bits
  // 10 to 14, the start bit 18, and 1 in the four-bit field at bit 20. The draw mode stays 0
  // (wire) and the depth 0 (the screen's).
  uint32_t flags = kViewStartBit | (1u << kViewAntialias2Shift);
  if (prefs & 0x2000) flags |= kViewSwitchB;
  if (prefs & 0x0800) flags |= kViewReflectionRays;
  if (prefs & 0x1000) flags |= kViewTransparencyRays;
  if (prefs & 0x4000) flags |= kViewDisplaySwitch;
  if (prefs & 0x8000) flags |= kViewSwitchA;
  v->flags = flags;
  v->rayDepth = 3;
  v->rayCount2 = 6;
  v->factor = 0.2f;
  v->rayWeight = 0.2f;
  v->kind = kind;
  v->moveStep = 1.0f;
  v->turnStep = kTurnStep;
  v->zoomFactor = 1.05f;
  v->fourthStep = 5.0f;
  v->outputMode = 2;
  v->controlToggle = 1;
  // A length of one and a blank, the form that means no bookmark applies.
  v->bookmarkName[0] = 1;
  v->bookmarkName[1] = ' ';
  EngInitDisplaySettings(&v->display);
  v->word216 = 64;
  // The clearing left 0, which is a valid slot, so having none must be set explicitly.
  v->slot = -1;
}

// The port comes first because the offscreen is made to match it. Only offscreen[0] is created;
// offscreen[1] stays as it was.
int32_t EngOpenViewPort(View3D* v, void* windowObject, HWND window) {
  if (!v) return 0;
  v->port = GetNewCWindow(0, nullptr, nullptr);
  if (!v->port) return 0;
  TbAttachPortWindow(v->port, windowObject, window);
  // Bits 4 to 9 hold the depth itself: flags with 0x200 set in that field give 0x200 >> 4 = 32.
  int16_t depth = (int16_t)((v->flags & kViewDepthMask) >> kViewDepthShift);
  bool ok = TbNewOffscreenForPort(v->port, depth, 0, &v->offscreen[0]) == noErr &&
            v->offscreen[0] != nullptr;
  if (ok) {
    v->invalid = NewRgn();
    v->work[0] = NewRgn();
    v->work[1] = NewRgn();
    ok = v->invalid && v->work[0] && v->work[1];
  }
  // Whichever step failed, DisposePorts releases what was made so far and leaves the handles null,
  // so the caller has just the record left to free.
  if (!ok) {
    DisposePorts(v);
    return 0;
  }
  // Called after all that can fail has succeeded, so the failure path above has no registration to
  // take back.
  if (gRndViewHooks.attachWindow) gRndViewHooks.attachWindow(v->port, v);
  int16_t font = 0, size = 0;
  if (gRndViewHooks.viewFont && gRndViewHooks.viewFont(&font, &size)) {
    // TextFont and TextSize act on the current port, so the view's port is made current for them
    // and the previous one put back.
    GrafPort* previous = TbCurrentPort();
    SetPort(v->port);
    TextFont(font);
    TextSize(size);
    SetPort(previous);
  }
  return 1;
}

View3D* EngNewView(int16_t kind, void* windowObject, HWND window) {
  View3D* v = EngAllocView();
  if (!v) return nullptr;
  EngInitView(v, kind);
  // A failed open has already released its ports, so freeing the record is enough.
  if (!EngOpenViewPort(v, windowObject, window)) {
    DisposePtr((Ptr)v);
    return nullptr;
  }
  return v;
}

View3D* EngDuplicateView(View3D* src) {
  if (!src) return nullptr;
  View3D* v;
  if (src->port) {
    // The copy is opened on the same window as the source but gets a port, an offscreen and
    // regions of its own.
    v = EngNewView(src->kind, src->port->owner, src->port->window);
  } else {
    // A view that is not shown (a camera block read from a file) has no
    // ports; its copy gets them when it is shown.
    v = EngAllocView();
    if (v) EngInitView(v, src->kind);
  }
  if (!v) return nullptr;
  // The struct copy below overwrites the handles, so the copy's own are kept aside and put back.
  // Without this both records would hold the source's ports and disposing one would break the
  // other.
  GrafPort* port = v->port;
  GWorldPtr off0 = v->offscreen[0], off1 = v->offscreen[1];
  Region inv = v->invalid, w0 = v->work[0], w1 = v->work[1];
  *v = *src;
  v->port = port;
  v->offscreen[0] = off0;
  v->offscreen[1] = off1;
  v->invalid = inv;
  v->work[0] = w0;
  v->work[1] = w1;
  // These links belong to the source: its camera object, its drawing data, its slot and its place
  // in a list. Sharing the slot would make two views write the same object rectangles, so the copy
  // starts without one.
  v->camera = nullptr;
  v->drawing = nullptr;
  v->slot = -1;
  v->next = nullptr;
  // The rectangle copied from the source is replaced by that of the new port; a copy without a
  // port keeps the source's.
  if (port) EngRECTToMacRect(&port->portRect, &v->rect);
  return v;
}

void EngDisposeView(View3D** pv) {
  if (!pv || !*pv) return;
  View3D* v = *pv;
  // Whoever disposes the view, the view layer's records of it go first.
  if (gRndViewHooks.forgetView) gRndViewHooks.forgetView(v);
  // A disposed view must not stay reachable from the open-view list.
  if (ViewInList(v)) EngUnlinkView(&gViewList, v);
  // The drawing view is held by address, so it is dropped here before the record is freed.
  if (gDrawingView == v) gDrawingView = nullptr;
  DisposePorts(v);
  DisposePtr((Ptr)v);
  *pv = nullptr;
}

View3D* EngViewNext(const View3D* v) { return v ? v->next : nullptr; }
int16_t EngViewKind(const View3D* v) { return v ? v->kind : 0; }

void EngGetViewRect(const View3D* v, MacRect* out) {
  if (v && out) *out = v->rect;
}
void EngSetViewRect(View3D* v, const MacRect* r) {
  if (v && r) v->rect = *r;
}

void EngSetViewDrawMode(View3D* v, int32_t mode) {
  // The mode is masked to four bits so that it cannot spill into the depth bits above: mode 0x13
  // stores 3 and leaves the other flags alone.
  if (v) v->flags = (v->flags & ~kViewDrawModeMask) | ((uint32_t)mode & kViewDrawModeMask);
}
int32_t EngViewDrawMode(const View3D* v) { return v ? (int32_t)(v->flags & kViewDrawModeMask) : 0; }

// --- The open-view list ----------------------------------------------------------

View3D* EngGetViewList() { return gViewList; }
View3D* EngViewListHead() { return gViewList; }
// Just replaces the head; the views of the previous list are neither unlinked nor freed.
void EngSetViewList(View3D* head) { gViewList = head; }

void EngAppendView(View3D** head, View3D* v) {
  if (!head || !v) return;
  // Cleared first so that a stale link cannot bring the view's former followers along. A view
  // still on another list must be unlinked from it before this call.
  v->next = nullptr;
  TbListAppend(head, v);
}
void EngUnlinkView(View3D** head, View3D* v) { TbListRemove(head, v); }
void EngBringViewToFront(View3D** head, View3D* v) {
  if (!head || !v) return;
  // Removed before it is pushed, so a view already on the list does not end up in it twice.
  TbListRemove(head, v);
  TbListPush(head, v);
}

View3D* EngFindViewByName(ConstStr255Param name) {
  if (!name) return nullptr;
  for (View3D* v = gViewList; v; v = v->next)
    if (EqualString(v->name, name)) return v;
  return nullptr;
}

int16_t EngGetFrameRate() { return gFrameRate; }
void EngSetFrameRate(int16_t rate) { gFrameRate = rate; }
void EngSetDrawingView(View3D* v) { gDrawingView = v; }
View3D* EngGetDrawingView() { return gDrawingView; }

// --- View slots --------------------------------------------------------------------

void EngClearViewSlots(int16_t slots[kViewSlotCount]) {
  if (slots) std::memset(slots, 0, sizeof(int16_t) * kViewSlotCount);
}

// Zero marks a free slot. The lowest free index wins: with 0 and 1 taken and 2 free, 2 is returned
// even if 3 is taken.
int16_t EngAllocViewSlot(int16_t slots[kViewSlotCount]) {
  if (!slots) return -1;
  for (int16_t i = 0; i < kViewSlotCount; ++i) {
    if (!slots[i]) {
      slots[i] = 1;
      return i;
    }
  }
  return -1;
}

// An index out of range is ignored, so the slot of a view that has none (-1) may be passed as it
// is.
void EngFreeViewSlot(int16_t slots[kViewSlotCount], int16_t index) {
  if (slots && SlotInRange(index)) slots[index] = 0;
}

void EngSetCurrentViewSlot(int16_t slot) { gCurrentSlot = slot; }
int16_t EngGetCurrentViewSlot() { return gCurrentSlot; }

// --- Display settings --------------------------------------------------------------

void EngResetDisplaySettings() { EngInitDisplaySettings(&gDisplay); }

// The camera is reset before the values go in, as a later reset would undo them. The window size
// counts only for the parallel projection and the lens only for the others; the unused one stays
// in the settings without effect.
void EngApplyDisplaySettings() {
  const DisplaySettings& d = gDisplay;
  EngResetWireCamera();
  EngSetProjectionKind(d.projection);
  EngSetViewAngles(d.angles.x, d.angles.y, d.angles.z);
  EngSetViewOrigin(d.origin.x, d.origin.y, d.origin.z);
  EngSetViewDistance(d.eyeDistance);
  if (d.projection == kProjectionParallel) {
    EngSetViewWindow(d.windowSize, d.windowSize);
  } else {
    EngSetLensWindow(d.lens);
    EngDollyView(1.0f);
  }
}

// Changes the current settings and loads them into the wireframe camera, unlike
// EngRestoreDisplaySettings.
void EngSetDisplaySettings(const DisplaySettings* s) {
  if (!s) return;
  gDisplay = *s;
  EngApplyDisplaySettings();
}
void EngRestoreDisplaySettings(const DisplaySettings* s) {
  // Only the stored settings go back. The wireframe camera keeps what was applied last until
  // EngApplyDisplaySettings is called.
  if (s) gDisplay = *s;
}
void EngGetDisplaySettings(DisplaySettings* out) {
  if (out) *out = gDisplay;
}

// --- Redraw and invalidation -------------------------------------------------------

namespace {

// The view's slot, camera, mapping and mark context made current.
void EnterView(View3D* v) {
  // This replaces the current slot and display settings, so whoever enters a view saves both first
  // and restores them after the last view.
  EngSetCurrentViewSlot(v->slot);
  EngSetDisplaySettings(&v->display);
  RndSetupViewMapping(v->rect, v->kind);
  EngSetMarkContext(&v->rect);
}

// The ancestors' rectangles in the current view, nearest first.
void MarkAncestors(const std::vector<SceneObject*>& ancestors, int16_t s) {
  // The order matters: an ancestor's area is built from the rectangles of its children, and the
  // previous ancestor in the list is one of those children. If the object's own rectangle spans 10
  // to 20 across and its children 15 to 40, its area spans 10 to 40.
  for (SceneObject* p : ancestors) {
    EngProjectObjectBox(p);
    if (p->firstChild) {
      MacRect below = EngSiblingsScreenRect(p->firstChild);
      p->areaRect[s] = TbMacRectUnion(&p->screenRect[s], &below);
    }
  }
}

// The list starts with the parent itself and ends at the topmost ancestor; a null parent adds
// nothing.
void AncestorsOf(SceneObject* parent, std::vector<SceneObject*>* out) {
  for (SceneObject* p = parent; p; p = EngGetParent(p)) out->push_back(p);
}

struct CameraViews {
  const std::vector<View3D*>* views;
};

// The many-view form of ResetCameraProc: a camera's rectangles are emptied in the slot of the view
// attached to it, provided that view is among those given. The slots must have been checked before
// the walk, as they are used as indexes here.
EngStatus ResetCamerasProc(SceneObject* o, int32_t* control, void* user) {
  *control = kWalkGoOn;
  if (o->type != kObjCamera) return kEngOK;
  const View3D* attached = (const View3D*)EngGetAttachment(o, kAttachCamera);
  if (!attached) return kEngOK;
  for (View3D* v : *((CameraViews*)user)->views) {
    if (v != attached) continue;
    o->screenRect[v->slot] = kEmptyRect;
    if (!o->firstChild) o->areaRect[v->slot] = kEmptyRect;
  }
  return kEngOK;
}

// EngRedrawObjectInView in every view of the list, in order, with the
// object's ancestors known.  Each view's work touches its own slot only, so
// when no two views share a slot the views' cameras are reset in one walk
// of the scene for all of them (instead of one walk a view), after every
// view's marks and before every view's ancestors, as each view has it.
void RedrawInAllViews(SceneObject* o, const std::vector<SceneObject*>& ancestors) {
  std::vector<View3D*> drawn;
  bool sharedSlot = false;
  for (View3D* v = gViewList; v; v = v->next) {
    // The slots are checked here once for all the passes below, which index the objects'
    // rectangles with them unchecked.
    if (v->shown != 1 || !SlotInRange(v->slot)) continue;
    // Slots 3, 5, 3 set the flag at the third view, and it stays set for the rest of the loop.
    for (View3D* w : drawn) sharedSlot = sharedSlot || w->slot == v->slot;
    drawn.push_back(v);
  }
  // Views with a common slot overwrite each other's rectangles, so each must finish its marks,
  // camera reset and ancestors before the next begins; the last view's values stand, as with
  // separate calls.
  if (sharedSlot) {
    for (View3D* v : drawn) {
      EnterView(v);
      EngMarkObjectScreenBounds(o);
      EngResetCameraScreenBounds(v, EngGetSceneRoot());
      MarkAncestors(ancestors, v->slot);
    }
    return;
  }
  for (View3D* v : drawn) {
    EnterView(v);
    EngMarkObjectScreenBounds(o);
  }
  if (drawn.empty()) return;
  if (SceneObject* root = EngGetSceneRoot()) {
    CameraViews user = {&drawn};
    EngWalkTree(root, ResetCamerasProc, &user);
  }
  // An object at the top level has no ancestors to update, so the second round of entering views
  // is spared.
  if (ancestors.empty()) return;
  for (View3D* v : drawn) {
    // Entered again because the first loop left the last view's slot and camera current.
    EnterView(v);
    MarkAncestors(ancestors, v->slot);
  }
}

}  // namespace

void EngRedrawObjectInView(View3D* v, SceneObject* o) {
  if (!v || !o) return;
  // Only a shown view with a slot has rectangles to recompute; marking with
  // another view's slot or camera would spoil that view's rectangles.
  if (v->shown != 1 || !SlotInRange(v->slot)) return;
  // Both are saved by value, since EnterView overwrites them.
  const int16_t savedSlot = gCurrentSlot;
  const DisplaySettings savedDisplay = gDisplay;
  EnterView(v);
  EngMarkObjectScreenBounds(o);
  // Between the marks and the ancestors on purpose: marking may have given this view's own camera
  // a rectangle, which must be emptied before the ancestors' areas are formed from it.
  EngResetCameraScreenBounds(v, EngGetSceneRoot());
  std::vector<SceneObject*> ancestors;
  AncestorsOf(EngGetParent(o), &ancestors);
  MarkAncestors(ancestors, v->slot);
  EngSetCurrentViewSlot(savedSlot);
  EngRestoreDisplaySettings(&savedDisplay);
}

void EngRedrawObjectInAllViews(SceneObject* o) {
  if (!o) return;
  // Saved once around all the views, not once a view; RedrawInAllViews itself leaves the last view
  // current.
  const int16_t savedSlot = gCurrentSlot;
  const DisplaySettings savedDisplay = gDisplay;
  std::vector<SceneObject*> ancestors;
  AncestorsOf(EngGetParent(o), &ancestors);
  RedrawInAllViews(o, ancestors);
  EngSetCurrentViewSlot(savedSlot);
  EngRestoreDisplaySettings(&savedDisplay);
}

void EngResetCameraScreenBounds(View3D* v, SceneObject* tree) {
  // The slot is checked before the walk because the callback uses it as an index without a test.
  if (!v || !tree || !SlotInRange(v->slot)) return;
  CameraOfView user = {v};
  EngWalkTree(tree, ResetCameraProc, &user);
}

void EngInvalidateView(View3D* v) {
  if (!v || !v->invalid) return;
  EngNoteSceneChange();
  // Replaces the invalid region by the whole view, so smaller pieces gathered before are absorbed.
  // A view without a region, such as one not opened, was left out above.
  SetRectRgn(v->invalid, v->rect.left, v->rect.top, v->rect.right, v->rect.bottom);
}

namespace {
// EngInvalidateObjectRect with the answer of EngHasRefreshAncestor for the
// object given.
void InvalidateObjectRect(View3D* v, SceneObject* o, bool refreshAncestor) {
  if (!v || !o || !v->invalid) return;
  EngNoteSceneChange();
  // When a group above stands for the object, its own rectangle is not enough and the whole view
  // is invalidated instead.
  if (!refreshAncestor && SlotInRange(v->slot)) {
    // Uses the area as it was last marked, so marking must come first if the object has moved. An
    // area from 90 to 140 across in a view from 0 to 100 gives 90 to 100; one from 120 to 140
    // gives an empty result and adds nothing.
    MacRect r = TbMacRectSect(&o->areaRect[v->slot], &v->rect);
    if (r.left >= r.right || r.top >= r.bottom) return;  // nothing of it shows
    Region rgn = NewRgn();
    // Without memory for the region the code falls through to the whole view: more is redrawn than
    // needed, but nothing is missed.
    if (rgn) {
      SetRectRgn(rgn, r.left, r.top, r.right, r.bottom);
      // A union, so the pieces of several changed objects gather until the view is drawn.
      UnionRgn(v->invalid, rgn, v->invalid);
      DisposeRgn(rgn);
      return;
    }
  }
  EngInvalidateView(v);
}
}  // namespace

void EngInvalidateObjectRect(View3D* v, SceneObject* o) {
  // The same test as in InvalidateObjectRect, made here first so that the ancestors are not
  // searched for a view that cannot be invalidated.
  if (!v || !o || !v->invalid) return;
  InvalidateObjectRect(v, o, EngHasRefreshAncestor(o) != 0);
}

void EngInvalidateObjectInViews(SceneObject* o) {
  // Whether a group above stands for it is asked once, not once a view.
  bool asked = false, refreshAncestor = false;
  for (View3D* v = gViewList; v; v = v->next) {
    if (v->shown != 1 || !o || !v->invalid) continue;
    // Asked at the first view that qualifies, so with no such view the ancestors are not searched
    // at all.
    if (!asked) {
      refreshAncestor = EngHasRefreshAncestor(o) != 0;
      asked = true;
    }
    InvalidateObjectRect(v, o, refreshAncestor);
  }
}

void EngInvalidateAllViews() {
  for (View3D* v = gViewList; v; v = v->next)
    if (v->shown == 1) EngInvalidateView(v);
}

// Draw modes above 2 are flat (3), smooth (4) and ray-traced (6); wire (0) and box wire (1) are
// left alone. There is no test for shown, but a view without an invalid region is skipped by
// EngInvalidateView.
void EngInvalidateShadedViews() {
  for (View3D* v = gViewList; v; v = v->next)
    if (EngViewDrawMode(v) > 2) EngInvalidateView(v);
}

// The parent and the ancestors are found once: the matrices, the marks of
// every view and the invalidation each asked for them again, one walk back
// along the object's chain at a time.
void EngObjectChanged(SceneObject* o) {
  if (!o) return;
  EngNoteSceneChange();
  SceneObject* parent = EngGetParent(o);
  // The steps depend on each other: the matrices place the object, the marks project it with them,
  // and the invalidation at the end reads the marked areas. The area it covered before the change
  // is not invalidated separately here.
  EngUpdateWorldMatricesUnder(o, parent);
  std::vector<SceneObject*> ancestors;
  AncestorsOf(parent, &ancestors);
  const int16_t savedSlot = gCurrentSlot;
  const DisplaySettings savedDisplay = gDisplay;
  RedrawInAllViews(o, ancestors);
  EngSetCurrentViewSlot(savedSlot);
  EngRestoreDisplaySettings(&savedDisplay);
  bool refreshAncestor = false;
  // Answers from the ancestors already gathered whether one of them is a group, in place of a call
  // to EngHasRefreshAncestor.
  for (SceneObject* p : ancestors) refreshAncestor = refreshAncestor || (p->flagsA & kObjGroup) != 0;
  for (View3D* v = gViewList; v; v = v->next)
    if (v->shown == 1) InvalidateObjectRect(v, o, refreshAncestor);
}

// The objects of the chain share their parent and ancestors: the
// matrices are made along the chain with the parent found once, the screen
// rectangles of the whole chain marked in one pass a view (the pass that
// marks an object marks every later sibling too, so the last mark of each
// object, which stands, is the one after its own matrices were made), and
// each object's place invalidated as EngObjectChanged does.
void EngChainChanged(SceneObject* first) {
  if (!first) return;
  // One note for each object, as separate calls of EngObjectChanged would make. Objects before the
  // given one in the chain are not touched.
  for (SceneObject* o = first; o; o = o->next) EngNoteSceneChange();
  EngUpdateChainWorldMatrices(first);
  EngRedrawObjectInAllViews(first);
  // All the objects from here on have the same parent, so the answer for the first holds for the
  // rest.
  const bool refreshAncestor = EngHasRefreshAncestor(first) != 0;
  for (SceneObject* o = first; o; o = o->next)
    for (View3D* v = gViewList; v; v = v->next)
      if (v->shown == 1) InvalidateObjectRect(v, o, refreshAncestor);
}

// The walk begins with the object itself, so a group passed in is refreshed too, and then goes up
// from the nearest group to the farthest.
void EngRefreshAncestors(SceneObject* o) {
  for (SceneObject* p = o; p; p = EngGetParent(p)) {
    if (p->flagsA & kObjGroup) {
      // First the area as last marked, then EngObjectChanged marks again and invalidates the new
      // one. In the other order the old area would already be overwritten and its picture could
      // stay on the screen.
      EngInvalidateObjectInViews(p);
      EngObjectChanged(p);
    }
  }
}

// --- Hooks of the scene model --------------------------------------------------

namespace {

// EngDisposeView sets only this function's parameter to null, so the caller must drop its own
// pointer to the view.
void HookDisposeView(View3D* v) { EngDisposeView(&v); }
void HookSetViewCamera(View3D* v, SceneObject* camera) {
  if (v) v->camera = camera;
}
// Either result may be null when the caller wants just the other. Without a view neither is
// written.
void HookGetPlacement(View3D* v, Vec3* eye, Vec3* angles) {
  if (!v) return;
  if (eye) *eye = v->display.origin;
  if (angles) *angles = v->display.angles;
}
void HookSetPlacement(View3D* v, const Vec3* eye, const Vec3* angles) {
  if (!v) return;
  // Writes the view's own settings and not the current ones, so the wireframe camera follows when
  // the view is next entered.
  if (eye) v->display.origin = *eye;
  if (angles) v->display.angles = *angles;
}
float HookViewLens(View3D* v) { return v ? v->display.lens : 0.0f; }
void HookSetViewLens(View3D* v, float lens) {
  if (v) v->display.lens = lens;
}
void HookSetViewName(View3D* v, ConstStr255Param name) {
  if (v) EngSetViewNameField(v->name, name);
}
int32_t HookViewNameTaken(ConstStr255Param name, View3D* except) {
  if (!name) return 0;
  // The excepted view is passed over, so a view may be given the name it already has without that
  // counting as a clash.
  for (View3D* v = gViewList; v; v = v->next)
    if (v != except && EqualString(v->name, name)) return 1;
  return 0;
}

// The current display settings for the built-in bookmark resources.
void StoredDisplaySettings(uint8_t out[kBookmarkSettingsSize]) {
  // Writes 56 bytes from the current settings, so the bookmark buffer must hold at least that
  // many.
  EngWriteDisplaySettings(&gDisplay, out);
}

}  // namespace

// Must run before the scene model needs its views. It only stores function addresses, so running
// it again changes nothing, and entries not named here keep their values.
void RndInstallViewHooks() {
  TbSetDisplaySettingsSource(StoredDisplaySettings);
  gEngSceneHooks.disposeView = HookDisposeView;
  gEngSceneHooks.duplicateView = EngDuplicateView;
  gEngSceneHooks.setViewCamera = HookSetViewCamera;
  gEngSceneHooks.getViewPlacement = HookGetPlacement;
  gEngSceneHooks.setViewPlacement = HookSetPlacement;
  gEngSceneHooks.viewLens = HookViewLens;
  gEngSceneHooks.setViewLens = HookSetViewLens;
  gEngSceneHooks.setViewName = HookSetViewName;
  gEngSceneHooks.viewNameTaken = HookViewNameTaken;
  gEngSceneHooks.redrawObjectInView = EngRedrawObjectInView;
  gEngSceneHooks.updateTreeBounds = EngUpdateTreeBounds;
  gEngSceneHooks.objectLocalBox = EngObjectLocalBox;
}
