#include "app/edit/vwredraw.h"

#include "app/edit/vwbands.h"
#include "app/edit/vwframe.h"
#include "app/edit/vwmarks.h"
#include "app/edit/vwrecords.h"
#include "app/edit/viewhooks.h"
#include "engine/colour.h"
#include "engine/keys.h"
#include "engine/object.h"
#include "engine/primmesh.h"
#include "engine/surface.h"
#include "engine/tree.h"
#include "mac/appstate.h"
#include "mac/memory.h"
#include "mac/offdraw.h"
#include "mac/pens.h"
#include "mac/ports.h"
#include "mac/rects.h"
#include "mac/regions.h"
#include "mac/resources.h"
#include "platform/kernel/clock.h"
#include "platform/user/vkeys.h"
#include "platform/user/winmsg.h"
#include "platform/user/winuser.h"
#include "render/camera.h"
#include "render/env.h"
#include "render/traceview.h"
#include "render/view.h"
#include "render/viewmap.h"
#include "render/wireedge.h"
#include "scene/renderworkers.h"

namespace {

// The one redraw progress that can run at a time.
struct ProgressRecord {
  bool active;
  GrafPort* window;
  uint32_t startTick;
  bool shown;
  uint32_t lastTick;
  float current;
  float offset;
  float scale;
};
ProgressRecord gProgress;
bool gLastFailed;

int16_t PenModeFor(const View3D* view) { return (view->flags & kViewSwitchA) ? 64 : kPenModeCopy; }

int16_t Bit(uint32_t flags, uint32_t bit) { return (flags & bit) ? 1 : 0; }


void RegionBounds(Region rgn, RECT* out) {
  TbRgnRefreshBounds(rgn);
  *out = (*rgn)->bounds;
}

// After an Esc or a failure a costly mode gives way to a cheaper one and
// the whole view is drawn again.
void FallBack(View3D* view, int32_t mode) {
  EngSetViewDrawMode(view, mode);
  EngInvalidateView(view);
}

void CloseView(View3D* view) {
  if (gVwHooks.closeView) {
    gVwHooks.closeView(view);
  } else {
    view->shown = 0;
  }
}

// Copies the invalid part of the offscreen into the window and validates
// it (a shaded drawing's last tile goes first where that copy does not
// reach).  0 or the copy's error.
OSErr CopyInvalidToWindow(View3D* view) {
  if (!TbOffscreenLockable(view->offscreen[0])) {
    VwShowLateTile(nullptr);
    return kOffNotLockable;
  }
  SetPort(view->port);
  PenMode(PenModeFor(view));
  RECT drawRect;
  VwGetDrawRect(view, &drawRect);
  OSErr err = noErr;
  Region mask = NewRgn();
  Region clip = NewRgn();
  Region tiles = NewRgn();
  if (mask && clip && tiles) {
    RectRgn(mask, &drawRect);
    SectRgn(view->invalid, mask, mask);
    GetClip(tiles);  // the clip the drawing's tiles were copied with
    VwClipOutFrame(view);
    GetClip(clip);
    SectRgn(mask, clip, mask);
    SetClip(tiles);
    VwShowLateTile(mask);
    SetPort(view->port);
    SetClip(clip);
    PenMode(PenModeFor(view));
    err = TbCopyOffscreenToPortMasked(view->port, mask, view->offscreen[0]);
    SetPort(view->port);
    SetClip(clip);
    if (err == noErr) ValidRgn(mask);
  } else {
    VwShowLateTile(nullptr);
    // Without regions the bounding rectangle of the invalid part goes.
    RECT box, part;
    RegionBounds(view->invalid, &box);
    if (SectRect(&box, &drawRect, &part)) {
      err = TbCopyOffscreenToPort(view->port, &part, view->offscreen[0], &part);
      SetPort(view->port);
      if (err == noErr) ValidRect(&part);
    }
  }
  DisposeRgn(mask);
  DisposeRgn(clip);
  DisposeRgn(tiles);
  PenMode(kPenModeCopy);
  return err;
}

// The playback redraw's walk: every object as edges, with the view's
// mapping and view matrix.
struct PlaybackWalk {
  SceneObject* skip;
  MacRect viewRect;
  int16_t slot;
  Mat4 view;
  Vec3 eye;
  bool showAll;
  bool singleColour;
  int16_t singlePen;  // whiteColor or blackColor
  int32_t status;
};

// The last box mesh of the playback redraw, kept until the next replaces it.
Mesh* gPlaybackBox = nullptr;

EngStatus PlaybackDrawObject(SceneObject* o, int32_t* control, void* user) {
  *control = kWalkGoOn;
  PlaybackWalk* w = static_cast<PlaybackWalk*>(user);
  const bool rectsUsable = o->screenValid != 0 && w->slot >= 0 && w->slot < kObjViewSlots;
  if (rectsUsable && !TbMacRectsOverlap(&o->areaRect[w->slot], &w->viewRect)) {
    *control = kWalkSkipChildren;
    return kEngOK;
  }
  const bool group = (o->flagsA & kObjGroup) != 0;
  const bool drawn = o != w->skip && (o->shown != 0 || w->showAll) &&
                     (!o->firstChild || !rectsUsable || TbMacRectsOverlap(&o->screenRect[w->slot], &w->viewRect)) &&
                     o->objectMesh;
  if (!drawn) return kEngOK;
  Mesh* mesh = o->objectMesh;
  if (group || (o->flagsA & kObjDrawBox)) {
    const Box3& b = group ? o->extentBox : o->localBox;
    Mesh* box = EngBuildBoxMesh(b.xMin, b.xMax, b.yMin, b.yMax, b.zMin, b.zMax);
    if (!box) {
      w->status = kVwPlaybackNoMemory;
      return kEngOutOfMemory;
    }
    EngDisposeMesh(&gPlaybackBox);
    gPlaybackBox = box;
    mesh = box;
    if (group) *control = kWalkSkipChildren;
  }
  if (w->singleColour) {
    ForeColor(w->singlePen);
  } else {
    FloatColor c;
    EngObjectBaseColor(o, &c);
    RGBColor rgb;
    EngColorToRGB16(&rgb, c);
    RGBForeColor(&rgb);
  }
  Mat4 toClip;
  Mat4Multiply(&o->world, &w->view, &toClip);
  Point4 e4;
  Vec3TransformPoint(&w->eye, &o->inverse, &e4);
  const int16_t twoSided = mesh->twoSided;
  if (o->flagsA & kObjTwoSided) mesh->twoSided = 1;
  const int32_t r = EngDrawMeshEdges(mesh, &toClip, e4.x, e4.y, e4.z);
  mesh->twoSided = twoSided;
  if (r == kWireDone) return kEngOK;
  w->status = r == kWireFailed ? kVwPlaybackNoMemory : kVwUserStopped;
  return kEngUserStopped;
}

}  // namespace

int32_t VwLastDrawFailed() { return gLastFailed ? 1 : 0; }

int16_t VwModeQuality(int32_t mode) {
  switch (mode) {
    case 1: return 1;
    case 3:
    case 4: return 2;
    case 6: return 3;
    default: return 0;
  }
}

void VwFillDrawOptions(const View3D* view, int16_t offscreenDepth, RenderSettings* out) {
  *out = RenderSettings{};
  const uint32_t f = view->flags;
  const int32_t mode = (int32_t)(f & kViewDrawModeMask);
  out->mode = VwModeQuality(mode);
  out->antialias = (int16_t)((f >> kViewAntialiasShift) & 0xF);
  out->viewSwitchA = Bit(f, kViewSwitchA);
  out->showAll = Bit(f, kViewShowAll);
  out->brightnessWire = Bit(f, kViewBrightnessWire);
  out->shading = (mode == 4) ? 1 : 0;
  out->spare22 = Bit(f, kViewRenderOption);
  out->viewSwitchB = Bit(f, kViewSwitchB);
  out->spareFactor = view->factor;
  out->viewSwitchC = Bit(f, kViewSwitchC);
  if (offscreenDepth == 1) out->brightnessWire = 1;
}

int32_t VwRefreshDirtyView(int32_t* redrawn) {
  if (redrawn) *redrawn = 0;
  static const int32_t kOrder[] = {1, 0, 2, 3, 4, 5, 6};
  View3D* head = EngViewListHead();
  View3D* chosen = nullptr;
  for (int32_t mode : kOrder) {
    for (View3D* v = head; v && !chosen; v = EngViewNext(v)) {
      if (EngViewDrawMode(v) == mode && VwNeedsRedraw(v) && v->invalid && !EmptyRgn(v->invalid)) chosen = v;
    }
    if (chosen) break;
  }
  if (chosen) {
    const int32_t status = VwRedrawView(chosen);
    if (redrawn) *redrawn = 1;
    if (status != 0) return status;
  }
  head = EngViewListHead();
  if (head && head->slot >= 0) VwMakeViewCurrent(head);
  return 0;
}

void VwRefreshDirtyViews() {
  for (View3D* v = EngViewListHead(); v; v = EngViewNext(v)) {
    if (!VwNeedsRedraw(v)) continue;
    GrafPort* saved = TbCurrentPort();
    SetPort(v->port);
    InvalRect(&v->port->portRect);
    if (saved) SetPort(saved);
  }
}

int32_t VwRedrawView(View3D* view) {
  gLastFailed = false;
  if (!view || !view->invalid || EmptyRgn(view->invalid)) return 0;
  GrafPort* former = TbCurrentPort();
  const int32_t mode = EngViewDrawMode(view);
  bool failed = false;
  if (TbTestModeFlags(MODE_VIEW_DRAWING)) {
    // Another drawing runs: it stops at its next yield and this view stays
    // invalid for a later idle call.  The running drawing keeps its
    // drawing view and offscreen untouched.
    TbSetModeFlags(MODE_STOP_REQUEST, 1);
    return 1;
  }
  VwHideMarksOver(view->port);
  EngSetDrawingView(view);
  if (!TbOffscreenLockable(view->offscreen[0]) && VwEnsureOffscreen(view) != noErr) failed = true;
  int32_t status = kVwDrawFailed;
  if (!failed) {
    SetPort(view->port);
    VwMakeViewCurrent(view);
    TbSetModeFlags(MODE_STOP_REQUEST | MODE_ESCAPE, 0);
    TbSetModeFlags(MODE_VIEW_DRAWING, 1);
    VwProgressBegin(view);
    status = VwDrawByMode(view);
    // A picture traced over several idle calls keeps its progress shown.
    if (!VwTracePending(view)) VwProgressEnd();
    TbSetModeFlags(MODE_VIEW_DRAWING, 0);
  }
  if (status == kVwDrawDone && MovInFrameWorker()) {
    // A movie worker hands over the offscreen; the program copies it onto
    // the window and frames it (VwShowDrawnView).
    SetEmptyRgn(view->invalid);
    EngSetDrawingView(nullptr);
    if (former) SetPort(former);
    return 0;
  }
  if (status == kVwDrawDone) {
    if (CopyInvalidToWindow(view) == noErr) {
      VwClipToContent(view);
      VwDrawFrame(view);
      SetEmptyRgn(view->invalid);
      EngSetDrawingView(nullptr);
      if (former) SetPort(former);
      return 0;
    }
    status = kVwDrawFailed;
  }
  if (status == kVwDrawStopped) {
    EngSetDrawingView(nullptr);
    if (former) SetPort(former);
    if (!TbTestModeFlags(MODE_ESCAPE)) return 0;  // a change stopped it
    if (mode != 0 && mode != 1) FallBack(view, 0);
    return kVwUserStopped;
  }
  // Failed: say so, then fall back to the cheapest working form.
  gLastFailed = true;
  if (former) SetPort(former);
  if (gVwHooks.showStopMessage) gVwHooks.showStopMessage(kVwTxtDrawFailed);
  if (mode != 0 && mode != 1) {
    FallBack(view, 1);
  } else {
    CloseView(view);
  }
  EngSetDrawingView(nullptr);
  return 0;
}

int32_t VwRedrawAllViews(View3D* current) {
  EngInvalidateAllViews();
  int32_t status = 0;
  for (View3D* v = EngGetViewList(); v; v = EngViewNext(v)) {
    if (!v->port) continue;
    if (v == current) {
      if (v->invalid) SetEmptyRgn(v->invalid);
      TbSetModeFlags(MODE_STOP_REQUEST | MODE_ESCAPE, 0);
      VwMakeViewCurrent(v);
      continue;
    }
    const int32_t s = VwRedrawView(v);
    if (status == 0) status = s;
  }
  return status;
}

int32_t VwShowDrawnView(View3D* view, int32_t stopped) {
  gLastFailed = false;
  if (!view) return 0;
  VwForgetPendingTrace(view);  // the offscreen holds another picture now
  if (stopped) {
    if (!TbTestModeFlags(MODE_ESCAPE)) return 0;
    const int32_t mode = EngViewDrawMode(view);
    if (mode != 0 && mode != 1) FallBack(view, 0);
    return kVwUserStopped;
  }
  if (!view->invalid || EmptyRgn(view->invalid)) return 0;
  if (!view->port) return kVwDrawFailed;
  GrafPort* former = TbCurrentPort();
  EngSetDrawingView(view);
  SetPort(view->port);
  VwMakeViewCurrent(view);
  const OSErr copied = CopyInvalidToWindow(view);
  if (copied == noErr) {
    VwClipToContent(view);
    VwDrawFrame(view);
    SetEmptyRgn(view->invalid);
  }
  EngSetDrawingView(nullptr);
  if (former) SetPort(former);
  return copied == noErr ? 0 : kVwDrawFailed;
}

int32_t VwDrawByMode(View3D* view) {
  EngLockAllSurfaces();
  RenderSettings options;
  VwFillDrawOptions(view, TbGetPortDepth(view->offscreen[0]), &options);
  if (gVwHooks.beginBusyCursor) gVwHooks.beginBusyCursor(kVwBusyCursorSet);
  RndSetSkipObject(view->camera);
  const int32_t mode = EngViewDrawMode(view);
  int32_t result;
  if (mode == 6) {
    result = VwRenderPerPixel(view);
  } else if (mode == 3 || mode == 4) {
    result = VwRenderShaded(view, &options);
  } else {
    result = VwRenderOnePass(view, &options);
  }
  RndSetSkipObject(nullptr);
  if (gVwHooks.endBusyCursor) gVwHooks.endBusyCursor();
  EngUnlockAllSurfaces();
  return (int16_t)result;
}

int32_t VwRenderOnePass(View3D* view, RenderSettings* options) {
  if (TbGetPortDepth(view->offscreen[0]) == 1) options->brightnessWire = 1;
  TbSavedGWorld saved;
  TbSaveGWorld(&saved);
  bool offscreen = TbOffscreenLockable(view->offscreen[0]) != 0;
  if (!offscreen) offscreen = VwEnsureOffscreen(view) == noErr;
  if (offscreen) {
    view->flags &= ~kViewStartBit;
    TbBeginOffscreenDraw(view->offscreen[0]);
  } else {
    SetPort(view->port);
  }
  Region oldClip = NewRgn();
  if (oldClip) GetClip(oldClip);
  RECT box;
  RegionBounds(view->invalid, &box);
  RectRgn(view->invalid, &box);
  SetClip(view->invalid);
  EnvDrawBackdrop(&view->rect, view->invalid, Bit(view->flags, kViewShadedBit15));
  // The view's checks hold for this pass only; the callers' come back after.
  const RndYieldProc oldYield = RndGetYieldCallback();
  const RndProgressProc oldProgress = RndGetProgressCallback();
  RndSetYieldCallback(VwYieldCheck);
  RndSetProgressCallback(VwProgressUpdate);
  const int32_t result = RndRenderScene(view->rect, view->rect, options, view->kind);
  RndSetYieldCallback(oldYield);
  RndSetProgressCallback(oldProgress);
  // The yields may have drawn other windows: the clip goes back on the
  // port it was taken from.
  if (offscreen)
    SetGWorld(view->offscreen[0], nullptr);
  else
    SetPort(view->port);
  if (oldClip) {
    SetClip(oldClip);
    DisposeRgn(oldClip);
  }
  if (offscreen) TbEndOffscreenDraw(view->offscreen[0]);
  view->flags |= kViewStartBit;
  TbRestoreGWorld(&saved);
  return result;
}

namespace {

// A traced picture in the making.  Between the idle calls that draw it the
// program is back in its message loop: the trace goes on at the next call
// while the view, its picture's place and the scene (its change count and
// time) are those it was started for, and starts again otherwise.
struct PendingTrace {
  View3D* view = nullptr;
  RayViewState* state = nullptr;
  GrafPort* shownOn = nullptr;
  GWorldPtr offscreen = nullptr;
  RECT rect{};
  RECT offscreenRect{};
  uint32_t flags = 0;
  int16_t rayDepth = 0, rayCount2 = 0;
  uint32_t changes = 0;
  float time = 0.0f;
};
PendingTrace gTrace;
uint32_t gTraceSlices = 0;

// The view's flags that the picture depends on (the start bit only marks a
// drawing under way).
uint32_t PictureFlags(const View3D* view) { return view->flags & ~kViewStartBit; }

bool SameRect(const RECT& a, const RECT& b) {
  return a.left == b.left && a.top == b.top && a.right == b.right && a.bottom == b.bottom;
}

bool TraceGoesOn(View3D* view, GrafPort* shownOn, const RECT& rect) {
  const PendingTrace& t = gTrace;
  return t.state && t.view == view && t.shownOn == shownOn && t.offscreen == view->offscreen[0] && t.offscreen &&
         SameRect(t.rect, rect) && SameRect(t.offscreenRect, t.offscreen->portRect) && t.flags == PictureFlags(view) &&
         t.rayDepth == view->rayDepth && t.rayCount2 == view->rayCount2 && t.changes == EngSceneChangeCount() &&
         t.time == EngGetCurrentTime();
}

void EndTrace() {
  RayViewState* state = gTrace.state;
  gTrace = PendingTrace{};
  if (!state) return;
  // The offscreen is the view's: the tracer's end must not dispose it.
  state->offscreen = nullptr;
  RndViewRayEnd(state);
}

}  // namespace

int32_t VwTracePending(const View3D* view) { return gTrace.state && view && gTrace.view == view ? 1 : 0; }

void VwForgetPendingTrace(const View3D* view) {
  if (!gTrace.state || (view && gTrace.view != view)) return;
  const bool progress = gProgress.active && gProgress.window == gTrace.shownOn;
  EndTrace();
  if (progress) VwProgressEnd();
}

uint32_t VwTraceSlices() { return gTraceSlices; }

int32_t VwRenderPerPixel(View3D* view) {
  RECT rect;
  VwGetDrawRect(view, &rect);
  rect.right -= 1;
  // The tracer shows its picture on the view's window every ten rows and
  // at its end.  A movie worker's window is memory nobody sees (the
  // program shows the frame it hands over), so there it draws only into
  // the offscreen.
  GrafPort* shownOn = MovInFrameWorker() ? nullptr : view->port;
  // A trace on the program's windows gives the program back to its message
  // loop whenever a message waits, and goes on at the next idle call; a
  // render's frame (or a worker's) is traced whole, the render's pump
  // called between the runs.
  const bool yields = shownOn && !TbTestModeFlags(MODE_RENDERING);
  // The picture is shown under the output frame and the title strip: the
  // window's clip leaves them out while the tracer copies its rows, set
  // before each run (a repaint of the window between runs clips it to the
  // content again, the frame's lines included).
  Region oldClip = shownOn ? NewRgn() : nullptr;
  if (oldClip) {
    GrafPort* former = TbCurrentPort();
    SetPort(shownOn);
    GetClip(oldClip);
    if (former) SetPort(former);
  }
  int32_t ready = 1;
  RayViewState* state = nullptr;
  if (TraceGoesOn(view, shownOn, rect)) {
    state = gTrace.state;
    RndViewRayResume(state);
  } else {
    EndTrace();
    ready = RndViewRayStart(shownOn, &rect, &state, view->offscreen[0]);
    gTrace.state = state;
    if (ready) {
      gTrace.view = view;
      gTrace.shownOn = shownOn;
      gTrace.offscreen = view->offscreen[0];
      gTrace.rect = rect;
      gTrace.offscreenRect = view->offscreen[0]->portRect;
      gTrace.flags = PictureFlags(view);
      gTrace.rayDepth = view->rayDepth;
      gTrace.rayCount2 = view->rayCount2;
      RndViewRayReset(state);
      // The reset's set-up may count as a change: the picture is of the
      // scene as it is now.
      gTrace.changes = EngSceneChangeCount();
      gTrace.time = EngGetCurrentTime();
    }
  }
  int32_t stopped = 0;
  bool suspended = false;
  if (ready) {
    while (!state->done) {
      if (shownOn) VwClipToShownPicture(view);
      RndViewRayRun(state);
      ++gTraceSlices;
      if (state->done) break;
      if (yields) {
        // Esc waiting stops the picture, as the view drawing's pump would;
        // any other message is the program loop's to handle now.
        MSG msg;
        if (PeekMessageA(&msg, nullptr, WM_KEYDOWN, WM_KEYUP, PM_NOREMOVE) && msg.wParam == VK_ESCAPE) {
          TbSetModeFlags(MODE_ESCAPE | MODE_STOP_REQUEST, 1);
          stopped = 1;
        } else {
          suspended = true;
        }
        break;
      }
      if (VwYieldCheck() == kVwYieldStop) {
        stopped = 1;
        break;
      }
    }
  }
  if (oldClip) {
    TbSavedGWorld saved;
    TbSaveGWorld(&saved);
    SetPort(shownOn);
    SetClip(oldClip);
    DisposeRgn(oldClip);
    TbRestoreGWorld(&saved);
  }
  if (suspended) {
    RndViewRaySuspend(state);
    return kVwDrawStopped;
  }
  EndTrace();
  if (!ready) return kVwDrawFailed;
  return stopped ? kVwDrawStopped : kVwDrawDone;
}

int32_t VwRedrawPlayback(View3D* view) {
  if (!view || !view->port) return kOffNullPort;
  // The playback's drawing takes the view's offscreen: a picture traced
  // part way is not gone on with over it.
  VwForgetPendingTrace(view);
  GrafPort* former = TbCurrentPort();
  EngSetDrawingView(view);
  if (!TbOffscreenLockable(view->offscreen[0])) {
    const OSErr err = VwEnsureOffscreen(view);
    if (err != noErr) {
      EngSetDrawingView(nullptr);
      return err;
    }
  }
  SetPort(view->port);
  VwMakeViewCurrent(view);
  TbSetModeFlags(MODE_STOP_REQUEST | MODE_ESCAPE, 0);
  TbSetModeFlags(MODE_VIEW_DRAWING, 1);

  GWorldPtr off = view->offscreen[0];
  const int16_t depth = TbGetPortDepth(off);
  PlaybackWalk walk{};
  walk.skip = view->camera;
  walk.viewRect = view->rect;
  walk.slot = view->slot;
  EngGetViewMatrix(&walk.view);
  EngGetEyePosition(&walk.eye);
  walk.showAll = (view->flags & kViewShowAll) != 0;
  walk.singleColour = (view->flags & kViewBrightnessWire) != 0 || depth == 1;
  {
    EnvSettings env;
    EnvGetSettings(&env);
    float grey = (env.background.red + env.background.green + env.background.blue) * 0.33333334f;
    if (depth == 1) grey -= 0.5f;
    walk.singlePen = grey < 0.5f ? whiteColor : blackColor;
  }
  RndSetSkipObject(view->camera);
  view->flags &= ~kViewStartBit;
  TbSavedGWorld saved;
  TbSaveGWorld(&saved);
  int32_t status = 0;
  if (TbBeginOffscreenDraw(off) == noErr) {
    EnvDrawBackdrop(&view->rect, nullptr, 0);
    PenNormal();
    SceneObject* root = EngGetSceneRoot();
    if (root) EngWalkTree(root, PlaybackDrawObject, &walk);
    status = walk.status;
    ForeColor(blackColor);
    TbEndOffscreenDraw(off);
  } else {
    status = kOffNotLockable;
  }
  TbRestoreGWorld(&saved);
  view->flags |= kViewStartBit;
  RndSetSkipObject(nullptr);
  TbSetModeFlags(MODE_VIEW_DRAWING, 0);

  if (status == 0) {
    SetPort(view->port);
    Region clip = NewRgn();
    if (clip) GetClip(clip);
    PenMode(kPenModeCopy);
    VwClipOutFrame(view);
    RECT drawRect;
    VwGetDrawRect(view, &drawRect);
    status = TbCopyOffscreenToPort(view->port, &drawRect, off, &drawRect);
    SetPort(view->port);
    if (clip) {
      SetClip(clip);
      DisposeRgn(clip);
    }
  }
  EngSetDrawingView(nullptr);
  SetPort(former);
  return status;
}

void VwReleasePlaybackMesh() { EngDisposeMesh(&gPlaybackBox); }

int32_t VwYieldCheck() {
  if (TbTestModeFlags(MODE_RENDERING)) {
    if (gVwHooks.checkCancel) gVwHooks.checkCancel();
  } else if (gVwHooks.pumpEvents) {
    gVwHooks.pumpEvents();
  }
  return TbTestModeFlags(MODE_STOP_REQUEST) ? kVwYieldStop : kVwYieldGoOn;
}

OSErr VwPaintFromOffscreen(View3D* view) {
  if (!view || !view->port) return kOffNullPort;
  if (!TbOffscreenLockable(view->offscreen[0])) {
    const OSErr err = VwEnsureOffscreen(view);
    if (err != noErr) return err;
  }
  VwHideMarksOver(view->port);
  GrafPort* former = TbCurrentPort();
  SetPort(view->port);
  RECT drawRect;
  VwGetDrawRect(view, &drawRect);
  const bool live = EngGetDrawingView() == view && !TbTestModeFlags(kVwModeNoLiveCopy);
  OSErr err = noErr;
  if (VwTracePending(view) && TbOffscreenLockable(view->offscreen[0])) {
    // A picture being traced between two runs: the rows traced so far and
    // the backdrop its start drew below them.
    PenMode(PenModeFor(view));
    err = TbCopyOffscreenToPort(view->port, &drawRect, view->offscreen[0], &drawRect);
    SetPort(view->port);
  } else if (live) {
    PenMode(PenModeFor(view));
    Region shown = VwShownRegion(view);
    if (shown && !EmptyRgn(shown)) err = TbCopyOffscreenToPortMasked(view->port, shown, view->offscreen[0]);
    SetPort(view->port);
    Region rest = NewRgn();
    if (rest && view->invalid) {
      if (shown) {
        DiffRgn(view->invalid, shown, rest);
      } else {
        CopyRgn(view->invalid, rest);
      }
      if (!EmptyRgn(rest)) EnvDrawBackdrop(&view->rect, rest, Bit(view->flags, kViewShadedBit15));
    }
    DisposeRgn(rest);
  } else {
    if (view->invalid && !EmptyRgn(view->invalid) && TbBeginOffscreenDraw(view->offscreen[0]) == noErr) {
      EnvDrawBackdrop(&view->rect, view->invalid, Bit(view->flags, kViewShadedBit15));
      TbEndOffscreenDraw(view->offscreen[0]);
      SetPort(view->port);
    }
    err = TbCopyOffscreenToPort(view->port, &drawRect, view->offscreen[0], &drawRect);
    SetPort(view->port);
  }
  PenMode(kPenModeCopy);
  if (former) SetPort(former);
  return err;
}

// --- Status-bar progress ----------------------------------------------------

static uint32_t Now() { return gVwHooks.tickCount ? gVwHooks.tickCount() : (uint32_t)GetTickCount(); }

void VwProgressBegin(View3D* view) {
  if (TbTestModeFlags(kVwModeNoStatusProgress) || gProgress.active || !view) return;
  Str255 text;
  TbGetString(kVwTxtProgress, text);
  const int32_t titleLen = view->name[0] > 31 ? 31 : view->name[0];
  int32_t len = text[0];
  for (int32_t i = 1; i <= titleLen && len < 255; ++i) text[++len] = view->name[i];
  text[0] = (unsigned char)len;
  if (!gVwHooks.progressShow || !gVwHooks.progressShow(text)) return;
  gProgress = ProgressRecord{};
  gProgress.active = true;
  gProgress.window = view->port;
  gProgress.startTick = Now();
  gProgress.lastTick = gProgress.startTick;
  gProgress.scale = 1.0f;
}

void VwProgressUpdate(float fraction) {
  if (!gProgress.active) return;
  float value = gProgress.scale * fraction + gProgress.offset;
  if (value > 1.0f) value = 1.0f;
  if (value < gProgress.current) value = gProgress.current;
  const uint32_t now = Now();
  if (now - gProgress.lastTick > 15) {
    if (gProgress.shown) {
      if (!TbTestModeFlags(kVwModeNoStatusProgress) && gVwHooks.progressSetPosition)
        gVwHooks.progressSetPosition((int32_t)(value * 100.0f));
    } else if (now - gProgress.startTick > 60) {
      gProgress.shown = true;
      TbSetModeFlags(MODE_REDRAW_PROGRESS, 1);
    }
    gProgress.lastTick = Now();
  }
  gProgress.current = value;
}

void VwProgressSetSpan(float offset, float scale) {
  if (!gProgress.active) return;
  gProgress.offset = offset;
  const float room = 1.0f - gProgress.current;
  gProgress.scale = scale > room ? room : scale;
}

void VwProgressEnd() {
  if (!gProgress.active) return;
  if (gProgress.shown) {
    TbSetModeFlags(MODE_REDRAW_PROGRESS, 0);
    if (gVwHooks.progressSetPosition) gVwHooks.progressSetPosition(100);
  }
  gProgress = ProgressRecord{};
  if (gVwHooks.progressHide) gVwHooks.progressHide();
}

void VwProgressRepost() {
  if (gProgress.active && gProgress.shown && gVwHooks.progressSetPosition)
    gVwHooks.progressSetPosition((int32_t)(gProgress.current * 100.0f));
}

float VwProgressValue() { return gProgress.active ? gProgress.current : -1.0f; }

int32_t VwProgressShown() { return gProgress.active && gProgress.shown ? 1 : 0; }

int32_t VwProgressShownFor(const GrafPort* window) {
  return gProgress.active && gProgress.shown && window && gProgress.window == window ? 1 : 0;
}

void VwMakeViewCurrent(View3D* view) {
  if (!view) return;
  EngSetDisplaySettings(&view->display);
  EngSetCurrentViewSlot(view->slot);
  RndSetupViewMapping(view->rect, view->kind);
}
