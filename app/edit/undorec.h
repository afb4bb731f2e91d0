// Edit undo records: putting an object (with its tree) into the scene and
// taking it out, each recording the reverse on the undo manager, so that
// undo and redo are one mechanism.
#pragma once

#include <cstdint>

struct SceneObject;

// The object record.  While `owned` is set the object is outside the scene
// and the record frees it when it is discarded.
struct EditObjectRecord {
  SceneObject* parent;  // to link under; null for the top level
  SceneObject* object;
  int32_t select;
  int32_t owned;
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
