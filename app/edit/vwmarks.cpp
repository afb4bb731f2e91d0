// The selection marks of the current view: the pixels of the selected
// objects' edges, grown by a pixel all round, inverted over the window in
// the inverting pen mode to blink.
#include "app/edit/vwmarks.h"

#include <algorithm>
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

// The colour a marked pixel of colour `pixel` (0x00RRGGBB) takes in the
// on phase: black over a light pixel, white over a dark one, so that it
// stands off from what was there by at least half the range.
uint32_t MarkedColour(uint32_t pixel) {
  const uint32_t r = (pixel >> 16) & 0xFF, g = (pixel >> 8) & 0xFF, b = pixel & 0xFF;
  return r * 299 + g * 587 + b * 114 >= 128 * 1000 ? 0x000000u : 0xFFFFFFu;
}

void ForeColourOf(uint32_t rgb) {
  const RGBColor c{(uint16_t)(((rgb >> 16) & 0xFF) * 257), (uint16_t)(((rgb >> 8) & 0xFF) * 257),
                   (uint16_t)((rgb & 0xFF) * 257)};
  RGBForeColor(&c);
}

// The runs of the current marks, in the window's coordinates.
std::vector<VwPixelRun> gRuns;

// The marks' picture over the window as it is now: every pixel of the runs
// is inverted by the colour that turns it black or white, whichever lies
// further from it (MarkedColour), one line for each stretch of equal
// colours.  Inverting by a fixed white left a pixel near mid grey nearly
// as it was and turned a white edge on black into black: the selected
// object vanished in the on phase.  Drawn again, the picture gives each
// pixel back, so the blink erases the marks exactly.  Over a window whose
// pixels cannot be read, every run is inverted by white.
Picture RecordMarksPicture(GrafPort* window, const RECT& frame) {
  GWorldPtr seen = nullptr;
  const uint8_t* base = nullptr;
  int64_t rowBytes = 0;
  if (TbNewOffscreen(frame.left, frame.top, frame.right, frame.bottom, 32, 0, &seen) == noErr && seen &&
      TbCopyPortToOffscreen(window, &frame, seen, &frame) == noErr) {
    base = reinterpret_cast<const uint8_t*>(TbGetPortPixels(seen));
    rowBytes = (int64_t)TbGetPortRowLongs(seen) * 4;
  }
  SetPort(window);
  ClipRect(&frame);
  Picture picture = OpenPicture(&frame);
  PenMode(kPenModeXor);
  uint32_t pen = 0xFFFFFFu;
  ForeColor(whiteColor);
  for (const VwPixelRun& run : gRuns) {
    if (!base) {
      MoveTo(run.left, run.v);
      LineTo(run.right, run.v);
      continue;
    }
    const uint8_t* row = base + (int64_t)(run.v - frame.top) * rowBytes;
    for (int32_t x = run.left; x < run.right;) {
      const int32_t start = x;
      uint32_t invert = 0;
      for (; x < run.right; ++x) {
        uint32_t pixel = 0;
        std::memcpy(&pixel, row + (int64_t)(x - frame.left) * 4, 4);
        pixel &= 0xFFFFFFu;
        const uint32_t by = pixel ^ MarkedColour(pixel);
        if (x == start) {
          invert = by;
        } else if (by != invert) {
          break;
        }
      }
      if (invert == 0) continue;
      if (invert != pen) {
        ForeColourOf(invert);
        pen = invert;
      }
      MoveTo(start, run.v);
      LineTo(x, run.v);
    }
  }
  PenMode(kPenModeCopy);
  if (picture) ClosePicture();
  if (seen) TbDisposeOffscreen(seen);
  return picture;
}

void DrawSelectedObjectsMarks(void*) {
  const int32_t count = EngSelectionCount();
  for (int32_t i = 1; i <= count; ++i) VwDrawObjectMarks(EngGetSelected(i));
}

}  // namespace

void VwDrawnRuns(const RECT& frame, int32_t grow, void (*draw)(void*), void* context,
                 std::vector<VwPixelRun>* out) {
  GWorldPtr mask = nullptr;
  if (TbNewOffscreen(frame.left, frame.top, frame.right, frame.bottom, 32, 0, &mask) != noErr || !mask) return;
  TbSavedGWorld saved;
  TbSaveGWorld(&saved);
  if (TbBeginOffscreenDraw(mask) == noErr) {
    PenNormal();
    ForeColor(whiteColor);
    draw(context);
    PenMode(kPenModeCopy);
    const uint8_t* base = reinterpret_cast<const uint8_t*>(TbGetPortPixels(mask));
    const int64_t rowBytes = (int64_t)TbGetPortRowLongs(mask) * 4;
    const RECT r = mask->portRect;
    const int32_t width = r.right - r.left, height = r.bottom - r.top;
    // Which pixels were touched, grown by `grow` pixels all round (clipped
    // to the frame).
    std::vector<uint8_t> touched(base && width > 0 && height > 0 ? (size_t)width * (size_t)height : 0, 0);
    for (int32_t y = 0; !touched.empty() && y < height; ++y) {
      const uint8_t* row = base + (int64_t)y * rowBytes;
      for (int32_t x = 0; x < width; ++x) {
        uint32_t pixel = 0;
        std::memcpy(&pixel, row + (int64_t)x * 4, 4);
        if ((pixel & 0xFFFFFF) == 0) continue;
        for (int32_t ny = std::max(0, y - grow); ny <= std::min(height - 1, y + grow); ++ny)
          for (int32_t nx = std::max(0, x - grow); nx <= std::min(width - 1, x + grow); ++nx)
            touched[(size_t)ny * (size_t)width + (size_t)nx] = 1;
      }
    }
    for (int32_t y = 0; !touched.empty() && y < height; ++y) {
      const uint8_t* row = touched.data() + (size_t)y * (size_t)width;
      for (int32_t x = 0; x < width;) {
        if (!row[x]) {
          ++x;
          continue;
        }
        const int32_t start = x;
        while (x < width && row[x]) ++x;
        out->push_back(VwPixelRun{(int16_t)(r.top + y), (int16_t)(r.left + start), (int16_t)(r.left + x)});
      }
    }
    TbEndOffscreenDraw(mask);
  }
  TbRestoreGWorld(&saved);
  TbDisposeOffscreen(mask);
}

Picture VwRecordInvertedRuns(const RECT& frame, const std::vector<VwPixelRun>& runs) {
  Picture picture = OpenPicture(&frame);
  PenMode(kPenModeXor);
  ForeColor(whiteColor);
  for (const VwPixelRun& r : runs) {
    MoveTo(r.left, r.v);
    LineTo(r.right, r.v);
  }
  PenMode(kPenModeCopy);
  if (picture) ClosePicture();
  return picture;
}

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

  if (mesh) EngDrawMeshEdges(mesh, &drawing, local.x, local.y, local.z);
  if (links) {
    // The links mesh lies in the frame of the child's parent: this object.
    EngDrawMeshEdgesB(&drawing, links);
  }

  if (links) VwFreeLinksMesh(&links);
  if (made) EngDisposeMesh(&made);
}

void VwRecordSelectionMarks(GrafPort* window) {
  VwDisposeSelectionMarks();
  if (!window) return;
  GrafPort* former = nullptr;
  GetPort(&former);
  const RECT frame = window->portRect;
  VwDrawnRuns(frame, 1, DrawSelectedObjectsMarks, nullptr, &gRuns);
  SetPort(window);
  PenState pen{};
  GetPenState(&pen);
  RGBColor colour{};
  GetForeColor(&colour);
  Picture picture = RecordMarksPicture(window, frame);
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
  RndMapping saved{};
  RndSaveMapping(&saved);
  const int16_t savedSlot = EngGetCurrentViewSlot();
  EngSetDisplaySettings(&view->display);
  EngSetCurrentViewSlot(view->slot);
  RndSetupViewMapping(view->rect, view->kind);
  VwRecordSelectionMarks(VwGetWindow(view));
  RndRestoreMapping(&saved);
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
    gRuns.clear();
    return 0;
  }
  GrafPort* former = nullptr;
  GetPort(&former);
  if (!gShown) {
    // The on phase is made for the pixels the window shows now (the view
    // may have been drawn again since the marks were recorded); the off
    // phase draws the same picture, which gives them back.
    GrafPort* window = gWindow;
    PenState pen{};
    RGBColor colour{};
    SetPort(window);
    GetPenState(&pen);
    GetForeColor(&colour);
    if (Picture now = RecordMarksPicture(window, gRect)) {
      KillPicture(gPicture);
      gPicture = now;
    }
    SetPenState(&pen);
    RGBForeColor(&colour);
  }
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

void VwHideMarksOver(GrafPort* window) {
  if (gShown && window && window == gWindow) VwHideSelectionMarks();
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
  gRuns.clear();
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
