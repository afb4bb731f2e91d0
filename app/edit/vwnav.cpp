// Navigation drags: each movement becomes camera steps on the target view;
// the drag ends as one undoable camera edit.
#include "app/edit/vwnav.h"

#include "app/edit/undorec.h"
#include "app/edit/viewhooks.h"
#include "app/edit/vwcamera.h"
#include "app/edit/vwwindows.h"
#include "engine/keys.h"
#include "mac/appstate.h"
#include "render/view.h"

namespace {

VwDragState gDrag;
// Owned here, and non-null only between a begin and its end; the end, or a begin that follows
// without one, disposes it.
BkmEditRecord* gRecord = nullptr;

// The motion code for the kind and axis (0 x, 1 y); sets the use-camera-view
// flag.  Kinds 1, 3 and 4 always look at their own axis.
int16_t ChooseCode(int32_t axis) {
  const int32_t dx = gDrag.dx, dy = gDrag.dy;
  switch (gDrag.kind) {
    case 0:
      gDrag.useCameraView = 0;
      return axis == 0 ? (dx < 0 ? kVwStepLeft : kVwStepRight) : (dy < 0 ? kVwStepUp : kVwStepDown);
    case 1: gDrag.useCameraView = 0; return dy < 0 ? kVwStepForward : kVwStepBack;
    case 2:
      gDrag.useCameraView = 1;
      return axis == 0 ? (dx < 0 ? kVwStepTurnYPlus : kVwStepTurnYMinus)
                       : (dy < 0 ? kVwStepTurnXPlus : kVwStepTurnXMinus);
    case 3: gDrag.useCameraView = 1; return dx < 0 ? kVwStepTurnZPlus : kVwStepTurnZMinus;
    default: gDrag.useCameraView = 0; return dx < 0 ? kVwStepZoomOut : kVwStepZoomIn;
  }
}

// Relies on useCameraView as ChooseCode last set it, so a code must be chosen before the target is
// asked for. The result can be null, which the callers check.
View3D* Target() {
  View3D* list = EngGetViewList();
  if (!gDrag.useCameraView) return list;
  View3D* camera = nullptr;
  VwFindCameraView(list, &camera);
  return camera;
}

void PerformStep(int16_t code) {
  View3D* view = Target();
  if (!view) return;
  VwSetStepCode(code);
  VwStepOnView(view);
  VwClearFeedback(EngGetViewList());
}

typedef void (*Phase)(int32_t kind, int32_t a, int32_t b);
const Phase kPhases[3] = {
    VwDragBegin,
    [](int32_t kind, int32_t a, int32_t b) { VwDragEnd(kind, a, b); },
    VwDragMove,
};

}  // namespace

const VwDragState* VwGetDragState() { return &gDrag; }

void VwDragBegin(int32_t kind, int32_t dx, int32_t dy) {
  if (TbTestModeFlags(MODE_MARK_BLINK) && gVwCameraHooks.hideMarks) gVwCameraHooks.hideMarks();
  // A begin without an end: the former record is dropped.
  if (gRecord) BkmDisposeEditRecord(gRecord);
  gRecord = nullptr;
  gDrag = VwDragState{};
  gDrag.kind = kind;
  gDrag.dx = dx;
  gDrag.dy = dy;
  // Called only for its side effect: it sets useCameraView from the kind, which the reset above
  // cleared and Target reads next. The code itself is dropped.
  ChooseCode(1);
  View3D* view = Target();
  gDrag.active = 1;
  if (view) {
    // The draw mode bits are kept and replaced by mode 1: a view in mode 4 draws in mode 1 during
    // the drag and gets 4 back in VwDragEnd.
    gDrag.savedMode = (uint16_t)(view->flags & kViewDrawModeMask);
    view->flags = (view->flags & ~(uint32_t)kViewDrawModeMask) | 1;
  }
  TbSetModeFlags(MODE_MARK_BLINK, 0);
  gRecord = BkmNewEditRecord();
  if (gRecord && view) {
    gRecord->view = view;
    // The display before the first step; VwDragEnd puts the display after the last one in apply,
    // so one edit spans the whole drag.
    gRecord->other = view->display;
    gRecord->invalidate = 0;
    gRecord->keyState = kEditCameraStepKeyState;
    gRecord->time = EngGetCurrentTime();
  }
}

void VwDragMove(int32_t /*kind*/, int32_t dx, int32_t dy) {
  if (dx == 0 && dy == 0) return;
  gDrag.dx = dx;
  gDrag.dy = dy;
  gDrag.moved = 1;
  if (dx != 0) PerformStep(ChooseCode(0));
  // Kinds 0 and 2 take a step per axis: kind 0 with dx -4 and dy 2 steps left, then down. The
  // others take one step even when both axes moved, since ChooseCode gives them the same code for
  // either axis.
  if (dy != 0 && (gDrag.kind == 0 || gDrag.kind == 2 || dx == 0)) PerformStep(ChooseCode(1));
}

void VwDragEnd(int32_t, int32_t, int32_t) {
  View3D* view = Target();
  // A drag that never moved applies no edit; its record is just disposed below.
  if (view && gRecord && gDrag.moved) {
    gRecord->view = view;
    gRecord->apply = view->display;
    BkmApplyEditRecord(gRecord, kUndoViewCamera);
  }
  if (gRecord) BkmDisposeEditRecord(gRecord);
  gRecord = nullptr;
  TbSetModeFlags(MODE_MARK_BLINK, 1);
  if (view) {
    // Without a begin, savedMode holds no mode to put back.
    if (gDrag.active)
      view->flags = (view->flags & ~(uint32_t)kViewDrawModeMask) | (gDrag.savedMode & kViewDrawModeMask);
    EngInvalidateView(view);
    const int16_t code = VwGetStepCode();
    if (view->kind == kViewKindCamera && view->camera && code != kVwStepZoomIn && code != kVwStepZoomOut)
      EngInvalidateAllViews();
  }
  gDrag.active = 0;
  if (gVwHooks.rebuildMarks) gVwHooks.rebuildMarks();
}

void VwDragPhase2(int32_t a, int32_t b, int32_t phase) {
  if (phase >= 0 && phase < 3) kPhases[phase](2, a, b);
}

void VwDragPhase3(int32_t a, int32_t b, int32_t phase) {
  if (phase >= 0 && phase < 3) kPhases[phase](3, a, b);
}
