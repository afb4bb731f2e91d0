#include "scene/playback.h"

#include <new>
#include <utility>
#include <vector>

#include "engine/evaluate.h"
#include "engine/keys.h"
#include "engine/tree.h"
#include "mac/appstate.h"
#include "mac/ports.h"
#include "platform/kernel/clock.h"
#include "platform/kernel/thread.h"
#include "render/view.h"
#include "scene/eventloop.h"
#include "scene/moviefile.h"
#include "scene/objeditundo.h"
#include "scene/moviehooks.h"
#include "scene/movsettings.h"
#include "scene/rendercmd.h"
#include "scene/renderhooks.h"

namespace {

int16_t gBusy = 0;

const float kStepValues[kPlayStepItems] = {0.333333f, 0.5f, 0.666667f, 1.0f, 1.333333f, 1.5f, 1.666667f, 2.0f};

// The longest wait between two looks at the messages while play waits
// for a frame's time.
enum : DWORD { kPlayWaitMs = 10 };

int32_t Broadcast(int32_t event, float t) { return EngBroadcast(event, &t); }

int32_t RedrawFirstView() {
  if (gRenderHooks.redrawFirstView) return gRenderHooks.redrawFirstView();
  View3D* v = EngGetViewList();
  if (!v) return 0;
  return gRenderHooks.redrawView ? gRenderHooks.redrawView(v) : kVwRedrawFailed;
}

int32_t RedrawAll(View3D* current) {
  EngStatus prepared = EngPrepareScene();
  (void)prepared;
  // The objects' screen rectangles in every view, by which the drawing
  // culls and an edit invalidates what it leaves, follow the new time: the
  // preparation marks only a camera in its own view.
  EngRedrawObjectInAllViews(EngGetSceneRoot());
  if (gRenderHooks.redrawAllViews) return gRenderHooks.redrawAllViews(current);
  EngInvalidateAllViews();
  return 0;
}

int32_t Step(int32_t argument, bool forward) {
  int32_t fps = EngGetFrameRate();
  if (fps <= 0) return kRenderBadRate;
  float now = EngGetCurrentTime();
  float t;
  if (forward) {
    t = now + 1.0f / fps;
  } else {
    if (now == 0.0f) return 0;
    t = now - 1.0f / fps;
    if (t < 0.0f) t = 0.0f;
  }
  EngSetCurrentTime(t);
  int32_t r = Broadcast(kEvtTimeChanged, t);
  int32_t d = argument == 1 ? RedrawFirstView() : RedrawAll(nullptr);
  return r ? r : d;
}

int32_t RealTimePlay() {
  if (TbTestModeFlags(MODE_RENDERING)) return 0;
  int32_t fps = EngGetFrameRate();
  if (fps <= 0) return kRenderBadRate;
  DisplaySettings savedDisplay;
  EngGetDisplaySettings(&savedDisplay);
  if (gMovieHooks.clearMenusDirty) gMovieHooks.clearMenusDirty();
  TbSetModeFlags(MODE_RENDERING, 1);
  TbSetModeFlags((uint32_t)MODE_CANCELLED | (uint32_t)kModeFramesDone, 0);

  float start = 0.0f, end = 0.0f;
  MovGetFrameRange(&start, &end);
  double step = 1.0 / fps;
  float remembered = EngGetCurrentTime();
  View3D* first = EngGetViewList();
  MovSetRenderView(first);
  if (first) {
    EngSetDisplaySettings(&first->display);
    EngApplyDisplaySettings();
  }
  if ((end - start) / step == 0.0) end -= 0.0001f;

  // Frame i is shown i / fps seconds after the first, never earlier: the
  // play runs at the scene's rate however quickly a frame is drawn.  After
  // every frame, and while waiting for the next one's time, the messages
  // are looked at, so an Esc ends the play and the drawn frames reach the
  // screen.
  int32_t status = 0;
  float t = start;
  bool overshoot = false;
  const DWORD began = GetTickCount();
  for (int64_t frame = 1; status == 0; ++frame) {
    EngSetCurrentTime(t);
    status = Broadcast(kEvtPlayFrame, t);
    if (status) break;
    status = PlayRedrawFrame();
    if (status) break;
    t = (float)(EngGetCurrentTime() + step);
    // The frame just past the end is still drawn once.
    if (t > end) {
      if (overshoot) break;
      overshoot = true;
    }
    status = AppCheckCancel();
    const DWORD due = began + (DWORD)(frame * 1000 / fps);
    for (int32_t left = (int32_t)(due - GetTickCount()); status == 0 && left > 0;
         left = (int32_t)(due - GetTickCount())) {
      Sleep((DWORD)(left < (int32_t)kPlayWaitMs ? left : (int32_t)kPlayWaitMs));
      status = AppCheckCancel();
    }
  }

  EngSetCurrentTime(remembered);
  int32_t r = Broadcast(kEvtPlayFrame, -1.0f);
  // The views show the time from before the play even after an Esc: the
  // latched stop is for the play's own levels, not for this redraw.
  uint32_t latched = AppLiftCancelLatch();
  int32_t d = RedrawAll(nullptr);
  AppRestoreCancelLatch(latched);
  int32_t b = Broadcast(kEvtTimeChanged, remembered);
  if (!status) status = r ? r : (d ? d : b);

  TbSetModeFlags(kModeSlowFrame, 1);
  TbSetModeFlags(MODE_RENDERING, 0);
  TbSetModeFlags(kModeFramesDone, 1);
  MovSetRenderView(nullptr);
  if (gMovieHooks.setMenusDirty) gMovieHooks.setMenusDirty();
  EngRestoreDisplaySettings(&savedDisplay);
  return status;
}

// --- The undo of Make Keys ----------------------------------------------------------------

// The key lists of every object of the scene, as they were before the keys
// were set: undoing exchanges each with its object's, so that the same
// record, pushed again, redoes it.
struct SceneKeyLists {
  struct Entry {
    SceneObject* object;
    AnimKey keys;  // owned
  };
  std::vector<Entry> entries;
};

void FreeSceneKeyLists(void* data) {
  auto* lists = static_cast<SceneKeyLists*>(data);
  if (!lists) return;
  for (SceneKeyLists::Entry& e : lists->entries) EngFreeKeyList(&e.keys);
  delete lists;
}

int32_t SceneKeyListsRefersTo(void* data, void* item) { return data == item ? 1 : 0; }

EngStatus CollectKeyList(SceneObject* o, int32_t* control, void* user) {
  *control = kWalkGoOn;
  auto* lists = static_cast<SceneKeyLists*>(user);
  AnimKey copy = nullptr;
  if (o->keys && !(copy = EngDuplicateKeyList(o->keys))) return kEngOutOfMemory;
  lists->entries.push_back({o, copy});
  return kEngOK;
}

// The scene's key lists now; null when memory runs out.
SceneKeyLists* SaveSceneKeyLists() {
  auto* lists = new (std::nothrow) SceneKeyLists;
  if (!lists) return nullptr;
  if (EngWalkTree(EngGetSceneRoot(), CollectKeyList, lists) != kEngOK) {
    FreeSceneKeyLists(lists);
    return nullptr;
  }
  return lists;
}

void ApplySceneKeyLists(void* data, int16_t kind) {
  auto* lists = static_cast<SceneKeyLists*>(data);
  if (!lists) return;
  for (SceneKeyLists::Entry& e : lists->entries) {
    std::swap(e.object->keys, e.keys);
    EngUpdateTrackSegments(e.object);
  }
  RedrawAll(nullptr);
  if (gRenderHooks.markModified) gRenderHooks.markModified();
  // The entries move to the reverse record; the applied one is left empty.
  auto* back = new (std::nothrow) SceneKeyLists;
  if (!back) return;  // the applied record keeps them and frees them
  back->entries.swap(lists->entries);
  if (!ObjEditPushUndo(ApplySceneKeyLists, back, FreeSceneKeyLists, SceneKeyListsRefersTo, kind))
    FreeSceneKeyLists(back);
}

int32_t KeyAndAdvance() {
  // The keys the command sets are one change to undo.  Without memory for
  // the copy the keys are still set, without an undo.
  SceneKeyLists* before = SaveSceneKeyLists();
  if (!EngSetKeysForTree(EngGetSceneRoot(), 2)) {
    FreeSceneKeyLists(before);
    return kRenderFailed;
  }
  if (before && !ObjEditPushUndo(ApplySceneKeyLists, before, FreeSceneKeyLists, SceneKeyListsRefersTo, kUndoMakeKeys))
    FreeSceneKeyLists(before);
  float t = EngGetCurrentTime() + MovGetKeyStep();
  EngSetCurrentTime(t);
  int32_t r = Broadcast(kEvtTimeChanged, t);
  int32_t d = RedrawAll(nullptr);
  if (gRenderHooks.markModified) gRenderHooks.markModified();
  return r ? r : d;
}

}  // namespace

int32_t PlayBusy() { return gBusy; }

int32_t PlayDoCommand(int32_t command, int32_t argument) {
  if (TbTestModeFlags(MODE_RENDER_JOB) && command != kPlayRenderJob && command != kPlayStop) {
    SysBeep(1);
    return 0;
  }
  bool rateMatters = command == kPlayRenderViews || command == kPlayRenderJob || command == kPlayRealTime ||
                     command == kPlayStepForward || command == kPlayStepBack;
  if (rateMatters && EngGetFrameRate() <= 0) return kRenderBadRate;
  int16_t wasBusy = gBusy;
  gBusy = 1;
  int32_t status = 0;
  switch (command) {
    case kPlayRenderViews:
    case kPlayRenderJob: {
      float t = EngGetCurrentTime();
      Broadcast(kEvtRenderBegin, t);
      status = MovRenderFrames();
      Broadcast(kEvtRenderEnd, EngGetCurrentTime());
      break;
    }
    case kPlayRealTime: {
      float t = EngGetCurrentTime();
      Broadcast(kEvtPlayBegin, t);
      status = RealTimePlay();
      Broadcast(kEvtPlayEnd, EngGetCurrentTime());
      break;
    }
    case kPlayStop: {
      TbSetModeFlags(MODE_CANCELLED, 1);
      int32_t event = kEvtRenderEnd;
      if (TbTestModeFlags(MODE_RENDER_JOB) && !TbTestModeFlags(MODE_RENDERING)) event = kEvtJobStopped;
      Broadcast(event, EngGetCurrentTime());
      break;
    }
    case kPlayStepForward:
    case kPlayStepBack:
      status = Step(argument, command == kPlayStepForward);
      break;
    case kPlayKeyAdvance:
      status = KeyAndAdvance();
      break;
    case kPlayPrepare:
      status = EngPrepareScene();
      break;
    case kPlayRedrawAll:
      status = RedrawAll(nullptr);
      break;
    default:
      break;
  }
  gBusy = wasBusy;
  return status;
}

int32_t MovRenderMenu(int32_t item) {
  int32_t slot = -1;
  int32_t status = 0;
  switch (item) {
    case 1:
      if (gRenderHooks.openKeySheet) gRenderHooks.openKeySheet();
      return 0;
    case 4: slot = 0; status = PlayDoCommand(kPlayKeyAdvance, 0); break;
    case 6: slot = 1; status = PlayDoCommand(kPlayRealTime, 0); break;
    case 7: slot = 2; status = PlayDoCommand(kPlayRenderViews, 0); break;
    case 8: slot = 3; status = PlayDoCommand(kPlayStop, 0); break;
    case 10:
      if (gRenderHooks.markModified) gRenderHooks.markModified();
      return 0;
    case 11: slot = 8; status = MovRender(nullptr, nullptr, 0); break;
    default:
      return 0;
  }
  bool quietStop = (item == 6 || item == 7 || item == 11) && status == kStatusUserStop;
  // A render the movie writer failed is told by the writer's own message,
  // which the caller shows by its error class: a second box saying only
  // that the render failed would tell the user nothing more.
  bool writerTells = item == 11 && MovErrorClass != kMovErrNone;
  if (status && !quietStop && !writerTells) MovReportError(slot, status);
  return status;
}

void PlayRegisterListener() {
  if (gRenderHooks.addListener) gRenderHooks.addListener(kEvtTimeChanged, PlayOnTimeChanged);
}

int32_t PlayOnTimeChanged(int16_t, void*) {
  if (gBusy) return 0;
  return PlayDoCommand(kPlayRedrawAll, 0);
}

float PlayStepValue(int32_t item) { return item >= 0 && item < kPlayStepItems ? kStepValues[item] : 0.0f; }

void PlaySpeedFromMenu(int32_t item) {
  if (item < 0 || item >= kPlayStepItems) return;
  MovSetKeyStep(kStepValues[item]);
  if (gRenderHooks.markModified) gRenderHooks.markModified();
}

int32_t PlaySyncSpeedMenu() {
  float step = MovGetKeyStep();
  for (int32_t i = 0; i < kPlayStepItems; ++i)
    if (kStepValues[i] == step) return i;
  return -1;
}

int32_t PlayRedrawAllViews(View3D* current) { return RedrawAll(current); }

int32_t PlayEvaluateScene() { return EngPrepareScene(); }

int32_t PlayRedrawFrame() {
  PlayEvaluateScene();
  View3D* v = EngGetViewList();
  if (!v) return 0;
  // The playback drawing culls by the screen rectangles: they are marked at
  // the frame's time, so an object the keys bring into the view is drawn.
  EngRedrawObjectInView(v, EngGetSceneRoot());
  if (gRenderHooks.redrawPlayback) return gRenderHooks.redrawPlayback(v);
  return gRenderHooks.redrawView ? gRenderHooks.redrawView(v) : kVwRedrawFailed;
}
