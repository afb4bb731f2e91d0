// The selection marks of the current view: recorded once as a picture in
// the inverting pen mode and replayed over the window to blink.
#include "app/edit/vwmarks.h"

#include <cstring>
#include <vector>

#include "app/edit/notify.h"
#include "app/edit/viewhooks.h"
#include "app/edit/vwdrag.h"
#include "app/edit/vwframe.h"
#include "app/edit/vwrecords.h"
#include "app/edit/vwwindows.h"
#include "engine/mesh.h"
#include "engine/object.h"
#include "engine/primmesh.h"
#include "engine/selection.h"
#include "mac/appstate.h"
#include "mac/inert.h"
#include "mac/offdraw.h"
#include "mac/pens.h"
#include "mac/ports.h"
#include "mac/winlayer.h"
#include "platform/kernel/clock.h"
#include "platform/user/winuser.h"
#include "render/camera.h"
#include "render/view.h"
#include "render/viewmap.h"
#include "render/wireedge.h"
#include "scene/objmenu.h"

namespace {

Picture gPicture = nullptr;
GrafPort* gWindow = nullptr;
RECT gRect{};
int32_t gShown = 0;
uint32_t gLastBlink = kVwMarksHiddenTick;
int32_t gShowLinks = 0;

// The events whose broadcasts can change what the marks show.
constexpr int16_t kMarkEvents[] = {4, 7, 14, 15, 16, 20};
constexpr int16_t kEventKeyAdded = 14;

// 1 while a view of the list still draws into the marks' window port.
bool WindowStillShown() {
  for (View3D* v = EngGetViewList(); v; v = v->next) {
    if (VwGetWindow(v) == gWindow) return gWindow->window && IsWindow(gWindow->window);
  }
  return false;
}

// One row's run of marked pixels, from `left` to before `right`.
struct MarkRun {
  int16_t v, left, right;
};

// The pixels the selected objects' marks cover, as runs along the rows of
// `frame`: the edges are drawn white into an offscreen of the frame's size
// (as the views draw their edges into theirs), and every run of touched
// pixels becomes one run.  Replayed in the inverting pen as one line each,
// the runs invert every pixel once however many edges cross it: edges seen
// edge-on lie on one another (a box or a camera seen from the top), and in
// the inverting pen two lines over the same pixels cancel, which left the
// object drawn in pieces in the marks' on phase.  No runs when the
// offscreen cannot be made.
void MarkedRuns(const RECT& frame, std::vector<MarkRun>* out) {
  GWorldPtr mask = nullptr;
  if (TbNewOffscreen(frame.left, frame.top, frame.right, frame.bottom, 32, 0, &mask) != noErr || !mask) return;
  TbSavedGWorld saved;
  TbSaveGWorld(&saved);
  if (TbBeginOffscreenDraw(mask) == noErr) {
    ForeColor(whiteColor);
    const int32_t count = EngSelectionCount();
    for (int32_t i = 1; i <= count; ++i) VwDrawObjectMarks(EngGetSelected(i));
    const uint8_t* base = reinterpret_cast<const uint8_t*>(TbGetPortPixels(mask));
    const int64_t rowBytes = (int64_t)TbGetPortRowLongs(mask) * 4;
    const RECT r = mask->portRect;
    for (int32_t y = r.top; base && y < r.bottom; ++y) {
      const uint8_t* row = base + (int64_t)(y - r.top) * rowBytes;
      for (int32_t x = r.left; x < r.right;) {
        uint32_t pixel = 0;
        std::memcpy(&pixel, row + (int64_t)(x - r.left) * 4, 4);
        if ((pixel & 0xFFFFFF) == 0) {
          ++x;
          continue;
        }
        const int32_t start = x;
        for (++x; x < r.right; ++x) {
          std::memcpy(&pixel, row + (int64_t)(x - r.left) * 4, 4);
          if ((pixel & 0xFFFFFF) == 0) break;
        }
        out->push_back(MarkRun{(int16_t)y, (int16_t)start, (int16_t)x});
      }
    }
    TbEndOffscreenDraw(mask);
  }
  TbRestoreGWorld(&saved);
  TbDisposeOffscreen(mask);
}

}  // namespace

void VwDrawObjectMarks(SceneObject* object) {
  if (!object) return;
  Mesh* made = nullptr;
  Mesh* mesh = object->displayMesh ? object->displayMesh : object->objectMesh;
  if ((object->flagsA & (kObjDrawBox | kObjGroup)) || !mesh) {
    const Box3& b = (object->flagsA & kObjGroup) ? object->extentBox : object->localBox;
    made = EngBuildBoxMesh(b.xMin, b.xMax, b.yMin, b.yMax, b.zMin, b.zMax);
    mesh = made;
  }
  Mesh* links = object->firstChild ? VwLinksMesh(object->firstChild, gShowLinks, 0) : nullptr;

  // The eye in the object's space and the object's drawing matrix.
  Vec3 eye{};
  EngGetEyePosition(&eye);
  Point4 local{};
  Vec3TransformPoint(&eye, &object->inverse, &local);
  Mat4 view{};
  EngGetViewMatrix(&view);
  Mat4 drawing{};
  Mat4Multiply(&object->world, &view, &drawing);

  PenMode(kPenModeXor);
  if (mesh) EngDrawMeshEdges(mesh, &drawing, local.x, local.y, local.z);
  if (links) {
    // The links mesh lies in the frame of the child's parent: this object.
    EngDrawMeshEdgesB(&drawing, links);
  }
  PenMode(kPenModeCopy);

  if (links) VwFreeLinksMesh(&links);
  if (made) EngDisposeMesh(&made);
}

void VwRecordSelectionMarks(GrafPort* window) {
  VwDisposeSelectionMarks();
  if (!window) return;
  GrafPort* former = nullptr;
  GetPort(&former);
  const RECT frame = window->portRect;
  std::vector<MarkRun> runs;
  MarkedRuns(frame, &runs);
  SetPort(window);
  PenState pen{};
  GetPenState(&pen);
  RGBColor colour{};
  GetForeColor(&colour);
  ClipRect(&frame);
  Picture picture = OpenPicture(&frame);
  ForeColor(whiteColor);
  PenMode(kPenModeXor);
  for (const MarkRun& r : runs) {
    MoveTo(r.left, r.v);
    LineTo(r.right, r.v);
  }
  PenMode(kPenModeCopy);
  if (picture) ClosePicture();
  gPicture = picture;
  gWindow = picture ? window : nullptr;
  gRect = frame;
  gShown = 0;
  SetPenState(&pen);
  RGBForeColor(&colour);
  if (View3D* view = VwFromWindow(window)) {
    RECT draw{};
    VwGetDrawRect(view, &draw);
    ClipRect(&draw);
  }
  SetPort(former);
}

void VwUpdateSelectionMarks() {
  if (TbTestModeFlags(MODE_VIEW_DRAWING)) {
    TbSetModeFlags(MODE_STOP_REQUEST, 1);
    return;
  }
  if (EngSelectionCount() == 0) {
    VwDisposeSelectionMarks();
    return;
  }
  View3D* view = nullptr;
  VwGetCurrentView(&view);
  if (!view || !VwGetWindow(view)) {
    VwDisposeSelectionMarks();
    return;
  }
  DisplaySettings saved{};
  EngGetDisplaySettings(&saved);
  const int16_t savedSlot = EngGetCurrentViewSlot();
  EngSetDisplaySettings(&view->display);
  EngSetCurrentViewSlot(view->slot);
  RndSetupViewMapping(view->rect, view->kind);
  VwRecordSelectionMarks(VwGetWindow(view));
  EngSetDisplaySettings(&saved);
  EngSetCurrentViewSlot(savedSlot);
}

int32_t VwToggleSelectionMarks() {
  if (TbTestModeFlags(MODE_LOADING) || !gWindow || !gPicture) return gShown;
  // The port goes with its view: a window that no open view draws into any
  // more is not touched again, and its picture is dropped.
  if (!WindowStillShown()) {
    KillPicture(gPicture);
    gPicture = nullptr;
    gWindow = nullptr;
    gShown = 0;
    return 0;
  }
  GrafPort* former = nullptr;
  GetPort(&former);
  SetPort(gWindow);
  if (View3D* view = VwFromWindow(gWindow)) {
    VwClipOutFrame(view);
  } else {
    ClipRect(&gWindow->portRect);
  }
  DrawPicture(gPicture, &gRect);
  SetPort(former);
  gShown = !gShown;
  return gShown;
}

void VwBlinkSelectionMarks() {
  if (!gPicture) return;
  const uint32_t now = GetTickCount();
  if (now - gLastBlink > (uint32_t)GetDblTime()) {
    VwToggleSelectionMarks();
    gLastBlink = now;
  }
}

void VwHideSelectionMarks() {
  if (gShown) VwToggleSelectionMarks();
  gShown = 0;
  gLastBlink = kVwMarksHiddenTick;
}

void VwDisposeSelectionMarks() {
  if (gPicture) {
    VwHideSelectionMarks();
    KillPicture(gPicture);
  }
  gPicture = nullptr;
  gWindow = nullptr;
  gShown = 0;
  gLastBlink = kVwMarksHiddenTick;
}

int32_t VwMarksListener(int16_t event, void* data) {
  // A view being drawn stops at its next yield and is taken up again; the
  // listeners after this one must still hear the event, so the answer is 0.
  if (TbTestModeFlags(MODE_VIEW_DRAWING)) {
    TbSetModeFlags(MODE_STOP_REQUEST, 1);
    return 0;
  }
  if (event == kEventKeyAdded) {
    SceneObject* object = data ? *(SceneObject**)data : nullptr;
    if (!object || !EngIsSelected(object)) return 0;
  }
  VwUpdateSelectionMarks();
  return 0;
}

int32_t VwRegisterListeners() {
  for (int16_t event : kMarkEvents) {
    const int32_t status = NtfAddListener(event, VwMarksListener);
    if (status != 0) return status;
  }
  return 0;
}

Picture VwMarksPicture() { return gPicture; }
GrafPort* VwMarksWindow() { return gWindow; }
int32_t VwMarksShown() { return gShown; }
uint32_t VwMarksLastBlink() { return gLastBlink; }

int32_t VwGetShowLinks() { return gShowLinks; }
void VwSetShowLinks(int32_t on) { gShowLinks = on ? 1 : 0; }
void VwToggleShowLinks() {
  gShowLinks = !gShowLinks;
  VwUpdateSelectionMarks();
}

void EditInstallMarksHooks() {
  gVwHooks.rebuildMarks = VwUpdateSelectionMarks;
  gObjMenuHooks.toggleManipulation = VwToggleShowLinks;
  TbWinLayerHooks layer = TbGetWinLayerHooks();
  layer.blinkMarks = VwBlinkSelectionMarks;
  TbSetWinLayerHooks(&layer);
}
