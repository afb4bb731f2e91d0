// Edit undo records: putting an object (with its tree) into the scene and
// taking it out, transform swaps, parent changes, key-list snapshots of
// text edits and camera blocks of views.  Applying a record makes the change
// and records the reverse on the undo manager, so that undo and redo are
// one mechanism.
#pragma once

#include <cstdint>

#include "engine/keys.h"
#include "engine/matrix.h"
#include "engine/object.h"
#include "render/view.h"

// The object record.  While `owned` is set the object is outside the scene
// and the record frees it when it is discarded.
struct EditObjectRecord {
  SceneObject* parent;  // to link under; null for the top level
  SceneObject* object;
  int32_t select;
  int32_t owned;
  // Set by taking the object out: it goes back right after `after` (null:
  // first) when that object is still in the chain, so an undo restores the
  // order of siblings.  Otherwise it is appended.
  int32_t keepPlace;
  SceneObject* after;
};

// A new record (freed with EditFreeObjectRecord, or by the undo manager).
EditObjectRecord* EditNewObjectRecord(SceneObject* object, SceneObject* parent, int32_t select);
void EditFreeObjectRecord(void* record);

// Puts the record's object into the scene: its cameras' views and its
// lights' blocks join their lists, it is linked under the parent (or at the
// top level), its tree gets unique names, event 0 is broadcast and it is
// selected when asked; the document is marked modified.  With a kind the
// reverse (EditUnlinkObject) is recorded.  The record gives up the object.
// 0, or 0x30000 for a missing record or object.
int32_t EditRelinkObject(EditObjectRecord* record, int16_t kind);
// Takes the record's object out of the scene: event 1 is broadcast, its
// lights leave the light list and its cameras' views the view list, the
// selection is cleared.  With a kind the reverse (EditRelinkObject, owning
// the object) is recorded.  0, or 0x30000.
int32_t EditUnlinkObject(EditObjectRecord* record, int16_t kind);

// The New-object path of the editing commands: a record for the object,
// relinked with undo of `kind`.
int32_t EditInsertObject(SceneObject* object, SceneObject* parent, int32_t select, int16_t kind);

// --- Object clipboard commands ---------------------------------------------------

// Undo kinds of the clipboard commands and the refusal shown when the
// object's tree holds a camera.
enum : int16_t { kUndoCut = 5, kUndoCopy = 6, kUndoPaste = 7 };
enum : int32_t { kTxtClipCameraRefused = 249 };

// The clipboard undo record: the clipboard content it replaced (which it
// owns), what it undoes (1 undo Cut, 2 redo Cut, 3 undo Copy, 4 redo Copy,
// 5 undo Paste, 6 redo Paste), the object concerned and its parent.  While
// `owned` is set the object is outside the scene and the record frees it.
struct ClipUndoRecord {
  SceneObject* savedObject;
  void* savedSurfaces;  // Surface of the saved clipboard
  int16_t kind;
  SceneObject* object;
  SceneObject* parent;
  int32_t owned;
  // Where a cut object stood among its siblings (see EditObjectRecord).
  int32_t keepPlace;
  SceneObject* after;
};

// Cut: the selected object goes to the clipboard and leaves the scene, with
// undo.  Refused with error box 249 when its tree holds a camera.  0, or
// 0x30000 when nothing was done.
int32_t EditCut();
// Copy: the selected object is copied to the clipboard, with undo.
int32_t EditCopy();
// Paste: a scene copy of the clipboard's tree is put at the top level and
// selected, with undo.  0, or 0x30000 when nothing was done.
int32_t EditPaste();
// The undo callback of the clipboard records (also for tests).
void ClipUndoApply(void* record, int16_t kind);

// --- Transform records --------------------------------------------------------------

// Undo kinds of the view edits.
enum : int16_t {
  kUndoMove = 16,
  kUndoSize = 17,
  kUndoRotate = 18,
  kUndoScale = 19,
  kUndoMoveCopy = 20,
  kUndoSizeCopy = 21,
  kUndoRotateCopy = 22,
  kUndoScaleCopy = 23,
  kUndoViewCamera = 35,
  kUndoAim = 37,
};
enum : int32_t {
  kEditManipulationKeyState = 0x200,
  kEditCameraStepKeyState = 0x2200,
};

// The transform swap of a manipulated object: the transform and limits to
// apply, the other ones (what undoing puts back), the key state for the key
// set at the record's time, and the time.  The record never owns its
// object.
struct EditTransformRecord {
  SceneObject* object;
  ObjectTransform apply;
  ObjectTransform other;
  ObjectLimits applyLimits[3];  // rotation, position, scale
  ObjectLimits otherLimits[3];
  int32_t keyState;
  float time;
  int16_t spare;
};
// A record of the object now (both transforms and limit blocks the
// object's, key state 0x200, the current time), null when memory runs out.
// The caller sets `apply` (or `other`) and frees it with
// EditFreeTransformRecord.
EditTransformRecord* EditNewTransformRecord(SceneObject* object);
void EditFreeTransformRecord(void* record);
// Puts the record's transform and limits on the object; a text group head
// takes its characters along.  The object is keyed at the record's time
// with its key state, announced, refreshed and selected.  With a kind the
// reverse is recorded first.  The caller keeps its record.  0, 0x30000, or
// 0x50000 (nothing changed).
int32_t UndoTransformObject(EditTransformRecord* record, int16_t kind);
// A further step of the change the undo list's head records: when the head
// is the undo (of `kind`) of a transform record for the same object and
// time, the record is applied without an undo of its own and the head's
// redo takes the new transform, so that one undo puts back the place from
// before the first step.  1 when so applied; 0 (nothing done) otherwise.
int32_t UndoExtendTransform(EditTransformRecord* record, int16_t kind);

// --- Parent changes -------------------------------------------------------------------

// Lock bits of a limit group's switch word: one per axis.
enum : int32_t { kEditLockAllAxes = 0x7 };
// Options of ObjLinkToParent.
enum : int32_t { kEditLinkLockRotation = 0x2, kEditLinkLockPosition = 0x4 };
// Puts the object (the owner of its boolean group) under the parent (the
// owner of its group), re-expressed relative to it so that it keeps its
// place; the position, rotation and size locks are cleared, then the
// options lock rotation or position.  Event 8 is broadcast.
void ObjLinkToParent(SceneObject* object, SceneObject* parent, int32_t options);
// The same to the top level (position and rotation locks cleared); event 9.
void ObjMoveToTopLevel(SceneObject* object);

// An undoable parent change: the object, the parent to link under (null:
// the top level), the former parent, the select flag, and, in the records
// that undo or redo a change, the transform, limits and key list to put
// back.
struct EditParentRecord {
  SceneObject* formerParent;
  SceneObject* object;
  SceneObject* parent;
  int32_t select;
  int32_t hasState;  // transform, limits and keys hold a state to put back
  ObjectTransform transform;  // exact, where re-expressing would round
  ObjectLimits limits[3];
  AnimKey keys;      // owned by the record
};
EditParentRecord* EditNewParentRecord(SceneObject* object, SceneObject* parent);
void EditFreeParentRecord(void* record);
// Links the record's object under its parent and records the reverse with
// `kind` (0: none).  The caller keeps its record (its key list moves to the
// object).  0, 0x30000, or 0x50000 (nothing changed).
int32_t ObjChangeParent(EditParentRecord* record, int16_t kind);

// --- Key-list snapshots ---------------------------------------------------------------

// A snapshot of the key lists of an object and the objects linked after it,
// taken before a text edit.  Entry states: 1 saved, 2 added since the
// snapshot (taken out when applied), 3 taken out (put back when applied).
enum : int32_t { kKeyListSaved = 1, kKeyListAdded = 2, kKeyListOut = 3 };
struct KeyListEntry {
  KeyListEntry* next;
  SceneObject* object;
  AnimKey keys;  // owned by the entry
  int32_t state;
};
struct KeyListSnapshot {
  KeyListEntry* first;
};
// Null when memory runs out (nothing left over).
KeyListSnapshot* UndoSaveKeyLists(SceneObject* object);
// After the edit: linked objects beyond the saved ones join in state 2, and
// the snapshot is recorded with `kind`; it belongs to the undo manager from
// then on (freed here when it cannot be recorded).  0 or 0x50000.
int32_t UndoRestoreKeyLists(KeyListSnapshot* snapshot, SceneObject* object, int16_t kind);
// Exchanges every entry's key list with its object's; added objects leave
// the scene, taken-out ones come back under the first object; the first
// object is evaluated at the current time and announced; the reverse is
// recorded with `kind`.
void UndoApplyKeyLists(void* snapshot, int16_t kind);
// Frees the key lists, the taken-out objects and the entries.
void UndoFreeKeyLists(void* snapshot);

// --- Camera blocks of a view -------------------------------------------------------------

struct BkmEditRecord {
  View3D* view;
  DisplaySettings apply;
  DisplaySettings other;
  int32_t invalidate;
  int32_t keyState;  // for the camera object of a camera view
  float time;
};
// A cleared record, or null.
BkmEditRecord* BkmNewEditRecord();
void BkmDisposeEditRecord(void* record);
// Puts the record's camera block on the view (and places and keys a camera
// view's camera object); the reverse is recorded with `kind`.  The caller
// keeps its record.  0, 0x30000 or 0x50000.
int32_t BkmApplyEditRecord(BkmEditRecord* record, int16_t kind);

// --- Type data ---------------------------------------------------------------------------

// Frees the object's type data before its type changes.  0x30000 for null.
int32_t ObjReleaseTypeData(SceneObject* object);

// Fills the editing commands' calls into this layer (scene/objedithooks.h):
// unlinkObject and the key-list snapshots.
void EditInstallUndoHooks();
