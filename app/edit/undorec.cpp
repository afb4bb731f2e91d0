#include "app/edit/undorec.h"

#include <new>

#include "engine/keys.h"
#include "engine/light.h"
#include "engine/outline.h"
#include "engine/naming.h"
#include "engine/object.h"
#include "engine/selection.h"
#include "engine/tree.h"
#include "engine/surface.h"
#include "mac/alerts.h"
#include "mac/inert.h"
#include "scene/objsurf.h"
#include "scene/clipboard.h"
#include "scene/srflib.h"
#include "render/view.h"
#include "scene/document.h"
#include "scene/objedit.h"
#include "scene/objeditundo.h"
#include "scene/undo.h"

namespace {

constexpr int32_t kNoRecord = 0x30000;
constexpr int32_t kEventLinked = 0;
constexpr int32_t kEventUnlinked = 1;

// Visits the object and its whole tree (not its following siblings).
template <typename F>
void ForTree(SceneObject* o, F f) {
  f(o);
  for (SceneObject* c = o->firstChild; c; c = c->next) ForTree(c, f);
  if (o->type == kObjBoolean)
    for (SceneObject* operand : o->operand)
      for (SceneObject* c = operand; c; c = c->next) ForTree(c, f);
}

bool OnLightList(LightBlock* light) {
  for (LightBlock* l = EngGetLightList(); l; l = l->next)
    if (l == light) return true;
  return false;
}

bool OnViewList(View3D* view) {
  for (View3D* v = EngGetViewList(); v; v = EngViewNext(v))
    if (v == view) return true;
  return false;
}

// Links the object right after `after` in the parent's children (the top
// level without a parent), or first when `after` is null.  The chain is
// searched by address only, so an `after` that is gone is never touched.
// False when `after` is not in the chain.
bool LinkInPlace(SceneObject* parent, SceneObject* after, SceneObject* o) {
  SceneObject* first = parent ? parent->firstChild : EngGetSceneRoot();
  if (!after) {
    o->next = first;
    if (first) first->back = o;
    if (parent) {
      parent->firstChild = o;
      o->back = parent;
      o->operandFlag = parent->operandFlag;
    } else {
      EngSetSceneRoot(o);
      o->back = nullptr;
    }
    return true;
  }
  for (SceneObject* c = first; c; c = c->next) {
    if (c != after) continue;
    o->next = c->next;
    if (o->next) o->next->back = o;
    c->next = o;
    o->back = c;
    o->operandFlag = c->operandFlag;
    return true;
  }
  return false;
}

// The sibling the object follows in a child or top-level chain (null when
// it is first); false for an operand of a boolean object.
bool PlaceOf(SceneObject* o, SceneObject** after) {
  *after = nullptr;
  SceneObject* b = o->back;
  if (!b) return o == EngGetSceneRoot();
  if (b->next == o) {
    *after = b;
    return true;
  }
  return b->firstChild == o;
}

void ApplyRelink(void* data, int16_t kind) { EditRelinkObject((EditObjectRecord*)data, kind); }
void ApplyUnlink(void* data, int16_t kind) { EditUnlinkObject((EditObjectRecord*)data, kind); }

// A record refers to its object, and to itself: asking for the record
// tells whether the undo manager holds it (UndoPush answers 0 either way).
int32_t RefersTo(void* data, void* item) {
  EditObjectRecord* r = (EditObjectRecord*)data;
  return r && (r->object == item || data == item) ? 1 : 0;
}

// True when the undo manager took the record (it may have freed it at once
// when no undo levels are kept).
bool Push(UndoApplyProc apply, EditObjectRecord* record, int16_t kind) {
  return ObjEditPushUndo(apply, record, EditFreeObjectRecord, RefersTo, kind);
}

// What the scene learns of an object (with its tree) coming in: its lights,
// the keys of its extrusions and lathes, and the outlines of its outline
// objects and of their keys, which must be listed to be stored.
void AnnounceLinked(SceneObject* o) {
  bool lights = false;
  ForTree(o, [&lights](SceneObject* x) {
    if (x->type == kObjLight) lights = true;
    if (x->type == kObjExtrude || x->type == kObjLathe) EngTouchTypeKeys(x);
    if (EngIsOutlineType(x->type)) {
      if (Outline outline = (Outline)EngGetAttachment(x, kAttachOutline)) EngEnsureOutlineListed(outline);
      for (AnimKey k = x->keys; k; k = (*k)->next)
        if ((*k)->typeData.outline) EngEnsureOutlineListed((*k)->typeData.outline);
    }
  });
  if (lights) TbLightsChanged();
}

}  // namespace

EditObjectRecord* EditNewObjectRecord(SceneObject* object, SceneObject* parent, int32_t select) {
  EditObjectRecord* r = new (std::nothrow) EditObjectRecord{parent, object, select, 0, 0, nullptr};
  return r;
}

void EditFreeObjectRecord(void* data) {
  EditObjectRecord* r = (EditObjectRecord*)data;
  if (!r) return;
  if (r->owned && r->object) EngDeleteObjectChain(r->object);
  delete r;
}

int32_t EditRelinkObject(EditObjectRecord* r, int16_t kind) {
  if (!r || !r->object) return kNoRecord;
  SceneObject* o = r->object;
  ForTree(o, [](SceneObject* x) {
    if (x->type == kObjCamera) {
      View3D* v = (View3D*)EngGetAttachment(x, kAttachCamera);
      if (v && !OnViewList(v)) {
        View3D* head = EngGetViewList();
        EngAppendView(&head, v);
        EngSetViewList(head);
      }
    } else if (x->type == kObjLight) {
      LightBlock* l = (LightBlock*)EngGetAttachment(x, kAttachLight);
      if (l && !OnLightList(l)) EngAddLight(l);
    }
  });
  o->next = nullptr;
  if (!r->keepPlace || !LinkInPlace(r->parent, r->after, o)) {
    if (r->parent) EngAddChild(r->parent, o);
    else EngAppendTopLevel(o);
  }
  TbUniqueNamesInTree(o);
  EngUpdateWorldMatrices(o);
  AnnounceLinked(o);
  EngObjectChanged(o);
  ObjUpdateAfterEdit(o);
  EngBroadcast(kEventLinked, o);
  if (r->select) {
    EngClearSelection();
    EngSelectObject(o);
  }
  DocMarkModified();
  r->owned = 0;  // the scene holds it now
  // A retired surface the restored object wears rejoins the scene's list.
  SrfPurgeRetired();
  if (kind) {
    EditObjectRecord* back = EditNewObjectRecord(o, r->parent, r->select);
    if (back && !Push(ApplyUnlink, back, kind)) delete back;
  }
  return 0;
}

int32_t EditUnlinkObject(EditObjectRecord* r, int16_t kind) {
  if (!r || !r->object) return kNoRecord;
  SceneObject* o = r->object;
  SceneObject* parent = EngGetParent(o);
  SceneObject* after = nullptr;
  bool placed = PlaceOf(o, &after);
  EngBroadcast(kEventUnlinked, o);
  EngInvalidateObjectInViews(o);
  bool refresh = EngHasRefreshAncestor(o) != 0;
  EngUnlinkObject(o);
  // A group ancestor's boxes stood for the object too.
  if (refresh && parent) EngRefreshAncestors(parent);
  bool lights = false;
  ForTree(o, [&lights](SceneObject* x) {
    if (x->type == kObjExtrude || x->type == kObjLathe) EngTouchTypeKeys(x);
    if (x->type == kObjLight) {
      lights = true;
      LightBlock* l = (LightBlock*)EngGetAttachment(x, kAttachLight);
      if (l && OnLightList(l)) EngDetachLight(l);
    } else if (x->type == kObjCamera) {
      View3D* v = (View3D*)EngGetAttachment(x, kAttachCamera);
      if (v && OnViewList(v)) {
        View3D* head = EngGetViewList();
        EngUnlinkView(&head, v);
        EngSetViewList(head);
      }
    }
  });
  if (lights) {
    EngInvalidateShadedViews();
    TbLightsChanged();
  }
  EngClearSelection();
  DocMarkModified();
  r->owned = 0;
  if (kind) {
    EditObjectRecord* back = EditNewObjectRecord(o, parent, r->select);
    if (back) {
      back->owned = 1;  // out of the scene: the record keeps it
      back->keepPlace = placed ? 1 : 0;
      back->after = after;
      if (!Push(ApplyRelink, back, kind)) {
        back->owned = 0;
        delete back;
        // Nothing can bring it back: it must not be lost with no owner.
        EngDeleteObjectChain(o);
      }
    } else {
      EngDeleteObjectChain(o);
    }
  }
  return 0;
}

int32_t EditInsertObject(SceneObject* object, SceneObject* parent, int32_t select, int16_t kind) {
  EditObjectRecord r = {parent, object, select, 0, 0, nullptr};
  return EditRelinkObject(&r, kind);
}

// --- Object clipboard commands ---------------------------------------------------

namespace {

enum : int16_t {
  kClipUndoCut = 1,
  kClipRedoCut = 2,
  kClipUndoCopy = 3,
  kClipRedoCopy = 4,
  kClipUndoPaste = 5,
  kClipRedoPaste = 6,
};

ClipUndoRecord* NewClipRecord(int16_t kind, SceneObject* object, SceneObject* parent) {
  return new (std::nothrow) ClipUndoRecord{nullptr, nullptr, kind, object, parent, 0, 0, nullptr};
}

ObjClipboard SavedOf(ClipUndoRecord* r) { return ObjClipboard{r->savedObject, (Surface)r->savedSurfaces}; }

// The record takes over the clipboard's content; the clipboard is left empty.
void TakeClipboard(ClipUndoRecord* r) {
  ObjClipboard* clip = EditClipboard();
  r->savedObject = clip->object;
  r->savedSurfaces = clip->surfaces;
  clip->object = nullptr;
  clip->surfaces = nullptr;
}

// The clipboard gets the record's saved content back (its own is freed).
void RestoreClipboard(ClipUndoRecord* r) {
  ObjClipboard* clip = EditClipboard();
  ClipEmpty(clip);
  clip->object = r->savedObject;
  clip->surfaces = (Surface)r->savedSurfaces;
  r->savedObject = nullptr;
  r->savedSurfaces = nullptr;
}

void FreeClipRecord(void* data) {
  ClipUndoRecord* r = (ClipUndoRecord*)data;
  if (!r) return;
  ObjClipboard saved = SavedOf(r);
  ClipEmpty(&saved);
  if (r->owned && r->object) EngDeleteObjectChain(r->object);
  delete r;
}

int32_t ClipRecordRefersTo(void* data, void* item) {
  ClipUndoRecord* r = (ClipUndoRecord*)data;
  if (!r) return 0;
  if (data == item || r->object == item) return 1;
  ObjClipboard saved = SavedOf(r);
  return ClipRefersTo(&saved, item);
}

// Pushes the record; when the undo manager did not keep it, it is freed
// (with what it owns) and false answered.
bool PushClip(ClipUndoRecord* r, int16_t undoKind) {
  if (ObjEditPushUndo(ClipUndoApply, r, FreeClipRecord, ClipRecordRefersTo, undoKind)) return true;
  FreeClipRecord(r);
  return false;
}

// Cut (unlink = true) or Copy of the selected object.
int32_t CutOrCopy(bool unlink) {
  SceneObject* o = EngGetSelected(1);
  if (!o) return kNoRecord;
  if (ClipTreeHasCamera(o)) {
    TbErrorBox(kTxtClipCameraRefused);
    return kNoRecord;
  }
  ClipUndoRecord* r = NewClipRecord(unlink ? kClipUndoCut : kClipUndoCopy, o, EngGetParent(o));
  if (!r) return kNoRecord;
  // The clipboard's previous content moves into the record; a failed copy
  // gives it back, so the clipboard is left as it was.
  TakeClipboard(r);
  if (!ClipStore(o, EditClipboard())) {
    RestoreClipboard(r);
    delete r;
    return kNoRecord;
  }
  if (unlink) {
    r->keepPlace = PlaceOf(o, &r->after) ? 1 : 0;
    EditObjectRecord out = {r->parent, o, 0, 0, 0, nullptr};
    EditUnlinkObject(&out, 0);
    r->owned = 1;  // outside the scene now: the record keeps it
  }
  if (!PushClip(r, unlink ? kUndoCut : kUndoCopy) && unlink) {
    // FreeClipRecord deleted the cut object with the record: nothing could
    // bring it back.
  }
  return 0;
}

// The pasted copy into the scene at top level, selected, with the record
// that takes it out again.
void LinkPasted(SceneObject* copy) {
  EditObjectRecord in = {nullptr, copy, 1, 0, 0, nullptr};
  EditRelinkObject(&in, 0);
  EngSetAutoSurface(copy->surface ? 1 : 0);
  SrfLibClearChanged();
  if (ClipUndoRecord* r = NewClipRecord(kClipUndoPaste, copy, nullptr)) PushClip(r, kUndoPaste);
}

}  // namespace

int32_t EditCut() { return CutOrCopy(true); }

int32_t EditCopy() { return CutOrCopy(false); }

int32_t EditPaste() {
  ObjClipboard* clip = EditClipboard();
  if (!clip->object) return kNoRecord;
  SceneObject* copy = ClipMakeSceneCopy(clip);
  if (!copy) return kNoRecord;
  LinkPasted(copy);
  return 0;
}

void ClipUndoApply(void* data, int16_t) {
  ClipUndoRecord* r = (ClipUndoRecord*)data;
  if (!r) return;
  switch (r->kind) {
    case kClipUndoCut: {
      if (!r->object) return;
      // Back under its former parent; the clipboard gets its earlier
      // content back.
      EditObjectRecord in = {r->parent, r->object, 1, 0, r->keepPlace, r->after};
      EditRelinkObject(&in, 0);
      r->owned = 0;
      RestoreClipboard(r);
      if (ClipUndoRecord* back = NewClipRecord(kClipRedoCut, r->object, r->parent))
        PushClip(back, kUndoCut);
      break;
    }
    case kClipUndoCopy: {
      RestoreClipboard(r);
      if (ClipUndoRecord* back = NewClipRecord(kClipRedoCopy, r->object, r->parent))
        PushClip(back, kUndoCopy);
      break;
    }
    case kClipRedoCut:
    case kClipRedoCopy:
      if (!r->object) return;
      EngClearSelection();
      EngSelectObject(r->object);
      CutOrCopy(r->kind == kClipRedoCut);
      break;
    case kClipUndoPaste: {
      if (!r->object) return;
      EditObjectRecord out = {nullptr, r->object, 0, 0, 0, nullptr};
      EditUnlinkObject(&out, 0);
      ClipUndoRecord* back = NewClipRecord(kClipRedoPaste, r->object, nullptr);
      if (back) {
        back->owned = 1;  // the pasted copy lives on in the redo record
        PushClip(back, kUndoPaste);
      } else {
        EngDeleteObjectChain(r->object);
      }
      break;
    }
    case kClipRedoPaste:
      // The copy the undo took out comes back, not a new one: the records
      // after the Paste (a Delete of the copy, a move) name that object.
      if (!r->object) return;
      r->owned = 0;
      LinkPasted(r->object);
      break;
    default:
      break;
  }
}
