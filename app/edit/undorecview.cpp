// The undo records of the view edits: transform swaps of manipulated
// objects, parent changes, key-list snapshots of text edits and the camera
// blocks of views.  Each apply makes the change and records the reverse.
#include <cmath>
#include <new>

#include "app/edit/undorec.h"
#include "app/edit/vwwindows.h"
#include "engine/evaluate.h"
#include "engine/keys.h"
#include "engine/object.h"
#include "engine/selection.h"
#include "engine/tree.h"
#include "render/view.h"
#include "scene/document.h"
#include "scene/objedit.h"
#include "scene/objeditundo.h"
#include "scene/undo.h"

namespace {

constexpr int32_t kNoRecord = 0x30000;
constexpr int32_t kNoMemory = 0x50000;
constexpr int32_t kEventLinkedToParent = 8;
constexpr int32_t kEventMovedToTop = 9;

void GetLimits(const SceneObject* o, ObjectLimits out[3]) {
  out[0] = o->rotationLimits;
  out[1] = o->positionLimits;
  out[2] = o->scaleLimits;
}

void SetLimits(SceneObject* o, const ObjectLimits in[3]) {
  o->rotationLimits = in[0];
  o->positionLimits = in[1];
  o->scaleLimits = in[2];
}

bool SameTime(float a, float b) { return std::fabs(a - b) < kKeyTimeTolerance; }

// The record itself, and the object it names.
template <typename R>
int32_t RefersToObject(void* data, void* item) {
  R* r = (R*)data;
  return r && (data == item || r->object == item) ? 1 : 0;
}

int32_t RefersToRecordOnly(void* data, void* item) { return data == item ? 1 : 0; }

void ApplyTransform(void* data, int16_t kind) { UndoTransformObject((EditTransformRecord*)data, kind); }
void ApplyParent(void* data, int16_t kind) { ObjChangeParent((EditParentRecord*)data, kind); }
void ApplyCamera(void* data, int16_t kind) { BkmApplyEditRecord((BkmEditRecord*)data, kind); }

}  // namespace

// --- Transform records --------------------------------------------------------------

EditTransformRecord* EditNewTransformRecord(SceneObject* o) {
  if (!o) return nullptr;
  EditTransformRecord* r = new (std::nothrow) EditTransformRecord{};
  if (!r) return nullptr;
  r->object = o;
  r->apply = r->other = o->transform;
  GetLimits(o, r->applyLimits);
  GetLimits(o, r->otherLimits);
  r->keyState = kEditManipulationKeyState;
  r->time = EngGetCurrentTime();
  return r;
}

// The object stays in the scene or with the record that took it out, so
// freeing a transform record frees nothing else.
void EditFreeTransformRecord(void* data) { delete (EditTransformRecord*)data; }

int32_t UndoTransformObject(EditTransformRecord* r, int16_t kind) {
  if (!r || !r->object) return kNoRecord;
  SceneObject* o = r->object;
  if (kind) {
    EditTransformRecord* back = new (std::nothrow) EditTransformRecord{};
    if (!back) return kNoMemory;
    back->object = o;
    back->apply = r->other;
    back->other = r->apply;
    for (int i = 0; i < 3; ++i) {
      back->applyLimits[i] = r->otherLimits[i];
      back->otherLimits[i] = r->applyLimits[i];
    }
    back->keyState = EngKeyAtTimeState(o, r->time, r->keyState);
    back->time = r->time;
    if (!ObjEditPushUndo(ApplyTransform, back, EditFreeTransformRecord, RefersToObject<EditTransformRecord>,
                         kind))
      delete back;
  }
  Vec3 oldSize = o->transform.size;
  Vec3 oldOffset = o->transform.centreOffset;
  o->transform = r->apply;
  SetLimits(o, r->applyLimits);
  // A group head's characters follow its size and centre offset.  The key
  // set below replaces the transform of their keys at the record's time
  // (deleting the keys first would lose the text of the head's only key);
  // they are not keyed at the current time as well.
  if (o->flagsB & kObjChainHead) TextFollowHead(o, &oldSize, &oldOffset);
  EngInvalidateObjectInViews(o);
  EngSetObjectKey(o, r->time, r->keyState);
  EngUpdateWorldMatrices(o);
  EngObjectChanged(o);
  ObjUpdateAfterEdit(o);
  EngClearSelection();
  EngSelectObject(o);
  DocMarkModified();
  return 0;
}

int32_t UndoExtendTransform(EditTransformRecord* r, int16_t kind) {
  if (!r || !r->object || !kind) return 0;
  UndoState state{};
  UndoSaveState(&state);
  UndoRecordData* head = state.undoHead ? *state.undoHead : nullptr;
  if (!head || head->apply != ApplyTransform || head->kind != kind) return 0;
  auto* back = (EditTransformRecord*)head->data;
  if (!back || back->object != r->object || !SameTime(back->time, r->time)) return 0;
  // The head's undo keeps the place before the first step; what a redo
  // puts back becomes the place after this one.
  back->other = r->apply;
  for (int i = 0; i < 3; ++i) back->otherLimits[i] = r->applyLimits[i];
  UndoTransformObject(r, 0);
  return 1;
}

// --- Parent changes -------------------------------------------------------------------

namespace {

void PlaceUnder(SceneObject* o, SceneObject* parent) {
  EngUpdateWorldMatrices(o);  // the place it must keep
  EngUnlinkObject(o);
  if (parent) EngAddChild(parent, o);
  else EngAppendTopLevel(o);
  EngPlaceRelativeToParent(o);
}

}  // namespace

void ObjLinkToParent(SceneObject* object, SceneObject* parent, int32_t options) {
  SceneObject* o = EngBooleanOwner(object);
  SceneObject* p = EngBooleanOwner(parent);
  if (!o || !p || o == p) return;
  PlaceUnder(o, p);
  o->positionLimits.on &= ~kEditLockAllAxes;
  o->rotationLimits.on &= ~kEditLockAllAxes;
  o->scaleLimits.on &= ~kEditLockAllAxes;
  if (options & kEditLinkLockRotation) o->rotationLimits.on |= kEditLockAllAxes;
  if (options & kEditLinkLockPosition) o->positionLimits.on |= kEditLockAllAxes;
  SceneObject* pair[2] = {o, p};
  EngBroadcast(kEventLinkedToParent, pair);
}

void ObjMoveToTopLevel(SceneObject* object) {
  SceneObject* o = EngBooleanOwner(object);
  if (!o) return;
  PlaceUnder(o, nullptr);
  o->positionLimits.on &= ~kEditLockAllAxes;
  o->rotationLimits.on &= ~kEditLockAllAxes;
  EngBroadcast(kEventMovedToTop, o);
}

EditParentRecord* EditNewParentRecord(SceneObject* object, SceneObject* parent) {
  if (!object) return nullptr;
  EditParentRecord* r = new (std::nothrow) EditParentRecord{};
  if (!r) return nullptr;
  r->object = object;
  r->parent = parent;
  r->formerParent = EngGetParent(object);
  r->select = 1;
  return r;
}

void EditFreeParentRecord(void* data) {
  EditParentRecord* r = (EditParentRecord*)data;
  if (!r) return;
  EngFreeKeyList(&r->keys);
  delete r;
}

// A parent below the object itself would cut the tree off the scene.
static bool IsInTree(SceneObject* root, SceneObject* o) {
  for (SceneObject* p = o; p; p = EngGetParent(p))
    if (p == root) return true;
  return false;
}

// The object is part of the scene: its top ancestor is on the top level
// (searched by address).
static bool InScene(SceneObject* o) {
  SceneObject* top = o;
  for (SceneObject* p = EngGetParent(o); p; p = EngGetParent(p)) top = p;
  for (SceneObject* t = EngGetSceneRoot(); t; t = t->next)
    if (t == top) return true;
  return false;
}

int32_t ObjChangeParent(EditParentRecord* r, int16_t kind) {
  if (!r || !r->object) return kNoRecord;
  SceneObject* o = r->object;
  // An object (or parent) outside the scene belongs to the record that
  // took it out; linking it in would give it two owners.
  if (!InScene(o) || (r->parent && !InScene(r->parent))) return kNoRecord;
  if (r->parent && IsInTree(o, r->parent)) return kNoRecord;
  EditParentRecord* back = new (std::nothrow) EditParentRecord{};
  if (!back) return kNoMemory;
  // The undo puts back the keys as they are now: the record's own when it
  // carries some, else a copy of the object's.
  AnimKey keysNow = nullptr;
  if (!r->hasState && o->keys && !(keysNow = EngDuplicateKeyList(o->keys))) {
    delete back;
    return kNoMemory;
  }
  SceneObject* former = EngGetParent(o);
  back->object = o;
  back->select = r->select;
  back->hasState = 1;
  GetLimits(o, back->limits);
  back->transform = o->transform;

  if (r->parent) ObjLinkToParent(o, r->parent, 0);
  else ObjMoveToTopLevel(o);
  if (r->hasState) {
    o->transform = r->transform;
    SetLimits(o, r->limits);
    back->keys = o->keys;
    o->keys = r->keys;
    r->keys = nullptr;
    EngUpdateTrackSegments(o);
  } else {
    back->keys = keysNow;
  }
  EngUpdateWorldMatrices(o);
  EngRedrawObjectInAllViews(o);
  if (former) {
    EngUpdateWorldMatrices(former);
    EngRedrawObjectInAllViews(former);
  }
  if (r->select) {
    EngClearSelection();
    EngSelectObject(o);
  }
  DocMarkModified();
  back->formerParent = r->parent;
  back->parent = former;
  if (!kind || !ObjEditPushUndo(ApplyParent, back, EditFreeParentRecord, RefersToObject<EditParentRecord>, kind))
    EditFreeParentRecord(back);
  return 0;
}

// --- Key-list snapshots ---------------------------------------------------------------

namespace {

void FreeEntries(KeyListEntry* e) {
  while (e) {
    KeyListEntry* next = e->next;
    EngFreeKeyList(&e->keys);
    // Outside the scene the entry is all that holds the object.
    if (e->state == kKeyListOut && e->object) EngDeleteObjectChain(e->object);
    delete e;
    e = next;
  }
}

int32_t SnapshotRefersTo(void* data, void* item) {
  KeyListSnapshot* s = (KeyListSnapshot*)data;
  if (!s) return 0;
  if (data == item) return 1;
  for (KeyListEntry* e = s->first; e; e = e->next)
    if (e->state == kKeyListOut && e->object == item) return 1;
  return 0;
}

}  // namespace

KeyListSnapshot* UndoSaveKeyLists(SceneObject* object) {
  if (!object) return nullptr;
  KeyListSnapshot* s = new (std::nothrow) KeyListSnapshot{nullptr};
  if (!s) return nullptr;
  KeyListEntry** tail = &s->first;
  for (SceneObject* o = object; o; o = EngNextLinkedObject(o)) {
    KeyListEntry* e = new (std::nothrow) KeyListEntry{nullptr, o, nullptr, kKeyListSaved};
    if (e && o->keys && !(e->keys = EngDuplicateKeyList(o->keys))) {
      delete e;
      e = nullptr;
    }
    if (!e) {
      UndoFreeKeyLists(s);
      return nullptr;
    }
    *tail = e;
    tail = &e->next;
  }
  return s;
}

int32_t UndoRestoreKeyLists(KeyListSnapshot* s, SceneObject* object, int16_t kind) {
  if (!s) return kNoRecord;
  KeyListEntry** tail = &s->first;
  SceneObject* last = object;
  while (*tail) {
    last = (*tail)->object;
    tail = &(*tail)->next;
  }
  for (SceneObject* o = last ? EngNextLinkedObject(last) : nullptr; o; o = EngNextLinkedObject(o)) {
    KeyListEntry* e = new (std::nothrow) KeyListEntry{nullptr, o, nullptr, kKeyListAdded};
    if (!e) {
      UndoFreeKeyLists(s);
      return kNoMemory;
    }
    *tail = e;
    tail = &e->next;
  }
  if (!ObjEditPushUndo(UndoApplyKeyLists, s, UndoFreeKeyLists, SnapshotRefersTo, kind)) {
    UndoFreeKeyLists(s);
    return kNoMemory;
  }
  return 0;
}

void UndoApplyKeyLists(void* data, int16_t kind) {
  KeyListSnapshot* s = (KeyListSnapshot*)data;
  if (!s || !s->first) return;
  SceneObject* first = s->first->object;
  for (KeyListEntry* e = s->first; e; e = e->next) {
    SceneObject* o = e->object;
    AnimKey keys = o->keys;
    o->keys = e->keys;
    e->keys = keys;
    EngUpdateTrackSegments(o);
    if (e->state == kKeyListAdded) {
      EditObjectRecord out = {nullptr, o, 0, 0, 0, nullptr};
      EditUnlinkObject(&out, 0);
      e->state = kKeyListOut;
    } else if (e->state == kKeyListOut) {
      EditObjectRecord in = {first, o, 0, 0, 0, nullptr};
      EditRelinkObject(&in, 0);
      e->state = kKeyListAdded;
    }
  }
  EngInvalidateObjectInViews(first);
  for (SceneObject* o = first; o; o = EngNextLinkedObject(o)) EngEvaluateObject(o, 0);
  EngUpdateWorldMatrices(first);
  EngObjectChanged(first);
  EngClearSelection();
  EngSelectObject(first);
  DocMarkModified();
  // The entries move to the reverse record; the applied one is left empty.
  KeyListSnapshot* back = new (std::nothrow) KeyListSnapshot{s->first};
  if (!back) return;  // the applied record keeps them and frees them
  s->first = nullptr;
  if (!ObjEditPushUndo(UndoApplyKeyLists, back, UndoFreeKeyLists, SnapshotRefersTo, kind)) UndoFreeKeyLists(back);
}

void UndoFreeKeyLists(void* data) {
  KeyListSnapshot* s = (KeyListSnapshot*)data;
  if (!s) return;
  FreeEntries(s->first);
  delete s;
}

// --- Camera blocks of a view -------------------------------------------------------------

BkmEditRecord* BkmNewEditRecord() { return new (std::nothrow) BkmEditRecord{}; }

void BkmDisposeEditRecord(void* data) { delete (BkmEditRecord*)data; }

int32_t BkmApplyEditRecord(BkmEditRecord* r, int16_t kind) {
  if (!r || !r->view) return kNoRecord;
  View3D* view = r->view;
  DocMarkModified();
  SceneObject* camera = view->kind == kViewKindCamera ? view->camera : nullptr;
  BkmEditRecord* back = new (std::nothrow) BkmEditRecord{};
  if (!back) return kNoMemory;
  back->view = view;
  back->apply = r->other;
  back->other = r->apply;
  back->invalidate = 1;
  back->keyState = camera ? EngKeyAtTimeState(camera, r->time, r->keyState) : r->keyState;
  back->time = r->time;

  if (r->invalidate || view->display.projection != r->apply.projection) EngInvalidateView(view);
  view->display = r->apply;
  if (camera) {
    VwSyncCameraObject(view, 1);
    EngSetObjectKey(camera, r->time, r->keyState);
    if (!SameTime(EngGetCurrentTime(), r->time)) EngEvaluateObject(camera, 0);
    EngObjectChanged(camera);
    ObjUpdateAfterEdit(camera);
  } else {
    // The objects' screen rectangles in this view follow its new eye, so a
    // later edit invalidates where an object is now drawn.
    EngInvalidateView(view);
    EngRedrawObjectInView(view, EngGetSceneRoot());
  }
  if (!kind || !ObjEditPushUndo(ApplyCamera, back, BkmDisposeEditRecord, RefersToRecordOnly, kind)) delete back;
  return 0;
}

// --- Type data ---------------------------------------------------------------------------

int32_t ObjReleaseTypeData(SceneObject* object) {
  if (!object) return kNoRecord;
  return EngReleaseTypeBlock(object);
}

// --- Hooks of the editing commands --------------------------------------------------------

namespace {

int32_t UnlinkWithUndo(SceneObject* object, int16_t kind) {
  EditObjectRecord r = {nullptr, object, 1, 0, 0, nullptr};
  return EditUnlinkObject(&r, kind);
}

void* SaveKeyLists(SceneObject* object) { return UndoSaveKeyLists(object); }
int32_t RestoreKeyLists(void* snapshot, SceneObject* object, int16_t kind) {
  return UndoRestoreKeyLists((KeyListSnapshot*)snapshot, object, kind);
}

}  // namespace

void EditInstallUndoHooks() {
  gObjEditHooks.unlinkObject = UnlinkWithUndo;
  gObjEditHooks.saveKeyLists = SaveKeyLists;
  gObjEditHooks.restoreKeyLists = RestoreKeyLists;
  gObjEditHooks.freeKeyLists = UndoFreeKeyLists;
}
