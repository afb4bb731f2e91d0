// The numeric transform editor behind the settings dialog's pages.
#include "app/edit/vwtransform.h"

#include <cmath>
#include <cstring>

#include "app/edit/notify.h"
#include "engine/keys.h"
#include "engine/selection.h"
#include "mac/appstate.h"
#include "mac/ports.h"
#include "scene/objedit.h"
#include "scene/objmenu.h"

TrfPageValues gTrfPages;
TrfHooks gTrfHooks;

namespace {

constexpr float kDegreesToRadians = 0.017453292f;

float& C(Vec3& v, int i) { return (&v.x)[i]; }
float C(const Vec3& v, int i) { return (&v.x)[i]; }

TrfPending gPending;
// The members as the pages last showed them (their load from the object).
TrfPageValues gShown;
bool gHaveShown = false;

void Exchange(int32_t page) {
  if (!gTrfHooks.exchange) return;
  gTrfHooks.exchange(page, 1);
  gTrfHooks.exchange(page, 0);
}

// The one selected object, or null.
SceneObject* SingleSelected() { return EngSelectionCount() == 1 ? EngGetSelected(1) : nullptr; }

// A field whose member still holds the shown value keeps the object's
// exact value: the shown value is rounded and writing it back would move
// the object on every Apply.
template <typename T>
bool Untouched(const T& member, const T& shown) {
  return gHaveShown && member == shown;
}

ObjectLimits* ObjectGroup(SceneObject* o, int32_t group) {
  switch (group) {
    case 0: return &o->rotationLimits;
    case 1: return &o->positionLimits;
    default: return &o->scaleLimits;
  }
}

// Toggles the axis bit of the group (0 rotation, 1 position, 2 scale) on
// the object at once, without an edit, and copies the word into the
// pending limits so that the next Apply writes the same switches.
void ToggleLimit(SceneObject* o, int32_t group, int32_t axis) {
  ObjectLimits* limits = ObjectGroup(o, group);
  limits->on ^= (1 << axis);
  gPending.limits[group].on = limits->on;
}

}  // namespace

const TrfPending* TrfGetPending() { return &gPending; }

void TrfReset() {
  gPending = TrfPending{};
  gShown = TrfPageValues{};
  gHaveShown = false;
  gTrfPages = TrfPageValues{};
}

void TrfOpenRollup() {
  SceneObject* first = EngGetSelected(1);
  if (gTrfHooks.runDialog) gTrfHooks.runDialog(first);
  // Registered after every opening; the hub refuses a fifth listener of an
  // event, which is ignored.
  static const int16_t kEvents[] = {2, 4, 7, 11, 12, 14, 15, 16, 18, 8, 9, 3};
  for (int16_t e : kEvents) NtfAddListener(e, TrfOnNotify);
}

void TrfShowSelection() {
  if (TbTestModeFlags(MODE_LOADING)) return;
  SceneObject* o = SingleSelected();
  if (!o) return;
  gPending.limits[0] = o->rotationLimits;
  gPending.limits[1] = o->positionLimits;
  gPending.limits[2] = o->scaleLimits;
}

int32_t TrfCommitValues(int32_t validate) {
  // With validate 0 the pages have just loaded themselves from the object:
  // what they hold now is what they show.
  if (!validate) {
    gShown = gTrfPages;
    gHaveShown = true;
  }
  SceneObject* o = SingleSelected();
  const ObjectTransform* exact = o ? &o->transform : nullptr;
  auto pick = [&](bool untouched, float exactValue, float converted) {
    return untouched && exact ? exactValue : converted;
  };

  Exchange(kTrfPagePosition);
  for (int i = 0; i < 3; ++i)
    C(gPending.position, i) = pick(Untouched(gTrfPages.position[i], gShown.position[i]),
                                  exact ? C(exact->position, i) : 0, gTrfPages.position[i]);

  Exchange(kTrfPageRotation);
  for (int i = 0; i < 3; ++i) {
    const int32_t d = gTrfPages.rotation[i];
    if (validate == 1 && (d < -360 || d > 360)) {
      SysBeep(1);
      gTrfPages.rotation[i] = d < 0 ? -360 : 360;
      if (gTrfHooks.exchange) gTrfHooks.exchange(kTrfPageRotation, 1);
      return 0;
    }
    C(gPending.rotation, i) = pick(Untouched(gTrfPages.rotation[i], gShown.rotation[i]),
                                  exact ? C(exact->rotation, i) : 0, (float)d * kDegreesToRadians);
  }

  Exchange(kTrfPageSize);
  for (int i = 0; i < 3; ++i)
    C(gPending.size, i) = pick(Untouched(gTrfPages.size[i], gShown.size[i]), exact ? C(exact->size, i) : 0,
                              (float)(gTrfPages.size[i] * 0.01));
  const bool overallKept = Untouched(gTrfPages.overall, gShown.overall);
  const float overall = (float)(gTrfPages.overall * 0.01);
  for (int i = 0; i < 3; ++i) C(gPending.scale, i) = pick(overallKept, exact ? C(exact->scale, i) : 0, overall);

  Exchange(kTrfPageCentre);
  for (int i = 0; i < 3; ++i)
    C(gPending.centre, i) = pick(Untouched(gTrfPages.centre[i], gShown.centre[i]),
                                exact ? C(exact->centreOffset, i) : 0, gTrfPages.centre[i]);
  return 1;
}

int32_t TrfApply() {
  SceneObject* o = EngGetSelected(1);
  if (!o) return 0;
  if (!TrfCommitValues(1)) return 0;
  ObjEditHandle* edit = ObjNewEditHandle(o);
  if (!edit) return 0;
  ObjectTransform& t = edit->newRecord.transform;
  t.size = gPending.size;
  t.centreOffset = gPending.centre;
  t.scale = gPending.scale;
  t.rotation = gPending.rotation;
  t.position = gPending.position;
  for (int g = 0; g < 3; ++g) edit->newRecord.limits[g] = gPending.limits[g];
  edit->keyState = kTrfEditKeyState;
  edit->time = EngGetCurrentTime();
  ObjApplyRecord(edit, kUndoTransformEdit, 1);
  ObjDisposeEditHandle(edit);
  return 1;
}

int32_t TrfOnControl(int32_t control, int32_t /*kind*/, int32_t /*data*/, int32_t /*modifiers*/) {
  SceneObject* o = EngGetSelected(1);
  if (!o) return 0;
  if (control == kTrfControlApply) return TrfApply();
  if (control >= kTrfControlPositionLimitX && control < kTrfControlPositionLimitX + 3) {
    ToggleLimit(o, 1, control - kTrfControlPositionLimitX);
    return 1;
  }
  if (control >= kTrfControlRotationLimitX && control < kTrfControlRotationLimitX + 3) {
    ToggleLimit(o, 0, control - kTrfControlRotationLimitX);
    return 1;
  }
  if (control >= kTrfControlScaleLimitX && control < kTrfControlScaleLimitX + 3) {
    ToggleLimit(o, 2, control - kTrfControlScaleLimitX);
    return 1;
  }
  return 0;
}

void TrfRequestRefresh() {}

int32_t TrfIsRollupOpen() { return 0; }

int32_t TrfOnNotify(int16_t /*event*/, void* /*data*/) {
  TrfShowSelection();
  MenuMarkCurrentItems();
  return 0;
}
