// The views dialog's support: fields from and to a view's camera, the edit
// record of one apply, and the two pending view options.
#include "app/edit/viewsdlg.h"

#include <cmath>
#include <cstring>

#include "app/edit/bookmarks.h"
#include "app/edit/undorec.h"
#include "app/edit/vwwindows.h"
#include "engine/keys.h"
#include "engine/selection.h"
#include "engine/tree.h"
#include "mac/cursors.h"
#include "render/view.h"
#include "scene/objedit.h"

ViewsDlgPageValues gViewsDlgPage;
ViewsDlgHooks gViewsDlgHooks;

namespace {

constexpr double kRadiansToDegrees = 57.29577951;
constexpr float kDegreesToRadians = 0.017453292f;
constexpr uint32_t kOptionA = 1u << 16;
constexpr uint32_t kOptionB = 1u << 17;

// Owned here, and at most one exists: beginning an edit disposes the one before it, and ending the
// edit disposes it and clears the pointer. Null means no edit is open.
BkmEditRecord* gRecord = nullptr;
// Pending states, kept apart from the view's flags until the write code copies them over, so a
// toggle alone changes nothing in the view.
int32_t gOptionA = 0;
int32_t gOptionB = 0;
// The fields as last shown; a field still holding its shown value is not
// written back, so the rounding of the shown numbers never moves the view.
ViewsDlgPageValues gShown;
// While this is false, gShown holds nothing to compare with and a commit writes every field.
bool gHaveShown = false;

// A shown whole number: rounded to nearest, halves away from zero, in
// double.
double Whole(double v) { return std::round(v); }

// Tree-walk callback used after a commit: it visits the view's camera object and what the walk
// reaches from it, and acts on camera objects only. The block itself is not wanted, hence the
// null.
EngStatus RefreshCamera(SceneObject* o, int32_t* control, void*) {
  if (control) *control = 0;
  if (o && o->type == kObjCamera) ObjGetCameraBlock(o, nullptr);
  return 0;
}

}  // namespace

BkmEditRecord* ViewsDlgEditRecord() { return gRecord; }
int32_t ViewsDlgOptionA() { return gOptionA; }
int32_t ViewsDlgOptionB() { return gOptionB; }

int32_t ViewsDlgOpen(View3D* view) {
  TbSetCursorById(1);
  // Must be read before the selection is cleared, or there would be nothing to select again
  // afterwards.
  SceneObject* selected = EngGetSelected(1);
  EngClearSelection();
  if (gViewsDlgHooks.runDialog) gViewsDlgHooks.runDialog(view);
  if (selected) EngSelectObject(selected);
  return 0;
}

// Call this before the view's camera changes: the display copied here is the state the change is
// recorded against. If no record can be made, gRecord stays null and the commit makes its own.
void BkmBeginViewEdit(View3D* view) {
  if (!view) return;
  if (gRecord) BkmDisposeEditRecord(gRecord);
  gRecord = BkmNewEditRecord();
  if (!gRecord) return;
  gRecord->view = view;
  gRecord->other = view->display;
  gRecord->invalidate = 1;
  gRecord->keyState = kEditCameraStepKeyState;
  gRecord->time = EngGetCurrentTime();
}

void BkmEndViewEdit() {
  if (gRecord) BkmDisposeEditRecord(gRecord);
  gRecord = nullptr;
}

void ViewsDlgMarkShown() {
  gShown = gViewsDlgPage;
  gHaveShown = true;
}

void ViewsDlgLoadFields(View3D* view) {
  if (!view) return;
  const Vec3& eye = view->display.origin;
  gViewsDlgPage.eye[0] = (float)Whole(eye.x);
  gViewsDlgPage.eye[1] = (float)Whole(eye.y);
  gViewsDlgPage.eye[2] = (float)Whole(eye.z);
  if (view->kind == kViewKindCamera) {
    const Vec3& a = view->display.angles;
    // For example, 0.5 radians is 28.65 degrees and is shown as 29.
    gViewsDlgPage.angles[0] = (int32_t)Whole(a.x * kRadiansToDegrees);
    gViewsDlgPage.angles[1] = (int32_t)Whole(a.y * kRadiansToDegrees);
    gViewsDlgPage.angles[2] = (int32_t)Whole(a.z * kRadiansToDegrees);
    gViewsDlgPage.anglesEnabled = 1;
  } else {
    gViewsDlgPage.anglesEnabled = 0;
  }
  ViewsDlgMarkShown();
}

int32_t ViewsDlgCommit(int32_t item, View3D* view) {
  if (item != 1) return 0;
  if (!view) return 1;
  // Taken before any field is written, because a record made further down needs the former camera.
  const DisplaySettings old = view->display;
  DisplaySettings& d = view->display;
  float* eye[] = {&d.origin.x, &d.origin.y, &d.origin.z};
  // An eye at 12.4 is shown as 12; if the field still holds 12 the view keeps 12.4, while a typed
  // 13 is written as 13.
  for (int i = 0; i < 3; ++i)
    if (!gHaveShown || gViewsDlgPage.eye[i] != gShown.eye[i]) *eye[i] = gViewsDlgPage.eye[i];
  if (view->kind == kViewKindCamera) {
    float* angle[] = {&d.angles.x, &d.angles.y, &d.angles.z};
    for (int i = 0; i < 3; ++i)
      if (!gHaveShown || gViewsDlgPage.angles[i] != gShown.angles[i])
        *angle[i] = (float)gViewsDlgPage.angles[i] * kDegreesToRadians;
    // The angles must already be in the view's display here, as the camera object is brought into
    // step from the view.
    VwSyncCameraObject(view, 1);
    if (view->camera) EngWalkTree(view->camera, RefreshCamera, nullptr);
  }
  // Without a begun edit the commit still records its change.
  BkmEditRecord* record = gRecord;
  // An open record that belongs to another view is left alone, and this commit uses a temporary
  // one.
  if (!record || record->view != view) {
    record = BkmNewEditRecord();
    if (record) {
      record->view = view;
      record->other = old;
      record->invalidate = 1;
      record->keyState = kEditCameraStepKeyState;
      record->time = EngGetCurrentTime();
    }
  }
  if (record) {
    // Set after all the writes, so the record holds both the old and the new camera when it is
    // applied.
    record->apply = view->display;
    BkmApplyEditRecord(record, kUndoViewsDialog);
    // Only the temporary record is disposed here; the open edit's record lives on until
    // BkmEndViewEdit.
    if (record != gRecord) BkmDisposeEditRecord(record);
  }
  return 1;
}

void ViewsDlgSyncChecks(View3D* view) {
  if (!view) return;
  gOptionA = (view->flags & kOptionA) ? 1 : 0;
  gOptionB = (view->flags & kOptionB) ? 1 : 0;
  gViewsDlgPage.checkA = gOptionA;
  gViewsDlgPage.checkB = gOptionB;
}

int32_t ViewsDlgToggleOption(View3D* view, int32_t code) {
  switch (code) {
    case kViewsDlgToggleA: gOptionA = !gOptionA; return 0;
    case kViewsDlgToggleB: gOptionB = !gOptionB; return 0;
    case kViewsDlgQuery: return 128;
    case kViewsDlgWrite: {
      if (!view) return 0;
      bool changed = false;
      // Both sides are reduced to true or false first, so the exclusive-or flips the bit only when
      // it differs: with bit 16 set and the pending option 0, it clears the bit.
      if (((view->flags & kOptionA) != 0) != (gOptionA != 0)) {
        view->flags ^= kOptionA;
        changed = true;
      }
      if (((view->flags & kOptionB) != 0) != (gOptionB != 0)) {
        view->flags ^= kOptionB;
        changed = true;
      }
      if (changed) EngInvalidateView(view);
      return 0;
    }
    default: return 0;
  }
}

int32_t ViewsDlgApplyStandard(View3D* view, int16_t kind) {
  Bookmark standard = view && view->kind == kViewKindCamera ? BkmFindStandard(kind, BkmGetList()) : nullptr;
  if (!standard) return 0;
  Str255 name;
  // A local copy of the name, so the later calls do not depend on the bookmark's storage staying
  // in place.
  std::memcpy(name, (*standard)->name, sizeof (*standard)->name);
  // The fields stand as shown, so the commit writes none of them over the
  // bookmark's settings; it records the change.
  ViewsDlgLoadFields(view);
  // Begun before the bookmark's settings reach the view, so the record's old camera is the one
  // being replaced.
  BkmBeginViewEdit(view);
  DisplaySettings settings;
  if (BkmApplyNamed(view, name, &settings)) VwSetCameraBlock(view, &settings);
  ViewsDlgCommit(kViewsDlgWrite, view);
  BkmEndViewEdit();
  return 1;
}
