// Outline edits across the workshop: the record the object-info command
// begins, the Shop link centres of the edited key, and the finish that
// records the change in the scene with its undo.
#include "scene/objeditoutline.h"

#include <cmath>
#include <new>

#include "engine/object.h"
#include "mac/linktable.h"
#include "render/view.h"
#include "scene/document.h"
#include "scene/objedit.h"
#include "scene/objedithooks.h"
#include "scene/objeditundo.h"
#include "scene/shoplink.h"
#include "scene/undo.h"

namespace {

constexpr int32_t kKeyEditChannels = 0xEFF0;

AnimKey KeyAt(SceneObject* o, float time) { return o ? EngFindKeyAtTime(o->keys, time) : nullptr; }

// Gives the object (and its key at the time, when there is one) the
// outline, or none; the object keeps its own reference.
void PutOutline(SceneObject* o, Outline outline, float time) {
  Outline now = (Outline)EngGetAttachment(o, kAttachOutline);
  if (now != outline && EngSetAttachment(o, kAttachOutline, outline) == 0) {
    if (outline) EngRetainOutline(outline);
    if (now) EngReleaseOutline(now);
  }
  if (AnimKey k = KeyAt(o, time)) {
    AnimKeyRecord* r = *k;
    if (EngIsOutlineType(r->objectType) && r->typeData.outline != outline) {
      if (outline) EngRetainOutline(outline);
      if (r->typeData.outline) EngReleaseOutline(r->typeData.outline);
      r->typeData.outline = outline;
    }
  }
  EngReinitObject(o);
  EngInvalidateObjectInViews(o);
  EngObjectChanged(o);
}

// Undo kind 10: the outline the object had before the edit.  Applying it
// puts that outline back and records the reverse (the outline it replaced).
struct OutlineUndo {
  SceneObject* object;
  Outline outline;  // one reference held; null: the object had none
  float time;
};

void FreeOutlineUndo(void* data) {
  OutlineUndo* u = (OutlineUndo*)data;
  if (!u) return;
  if (u->outline) EngReleaseOutline(u->outline);
  delete u;
}

int32_t OutlineUndoRefers(void* data, void* item) {
  return data == item ? 1 : 0;
}

void ApplyOutlineUndo(void* data, int16_t) {
  OutlineUndo* u = (OutlineUndo*)data;
  if (!u || !u->object) return;
  Outline current = (Outline)EngGetAttachment(u->object, kAttachOutline);
  OutlineUndo* reverse = new (std::nothrow) OutlineUndo{u->object, current, u->time};
  if (reverse && current) EngRetainOutline(current);
  PutOutline(u->object, u->outline, u->time);
  DocMarkModified();
  if (reverse && !ObjEditPushUndo(ApplyOutlineUndo, reverse, FreeOutlineUndo, OutlineUndoRefers, kUndoObjectType))
    FreeOutlineUndo(reverse);
}

}  // namespace

int32_t KeyGetLinks(SceneDoc doc, SceneObject* object, AnimKey key, KeyLinkSave* out) {
  if (!doc || !*doc || !object || !key || !out) return 0;
  LinkTable* table = (*doc)->linkTable;
  int32_t taken = 0;
  const int32_t capacity = table ? TbLinkTableCapacity(table) : 0;
  for (int32_t slot = 0; slot < capacity; ++slot) {
    ShopLink* link = LinkAt(doc, slot);
    if (!link || link->target != object || link->key != key) continue;
    out->links.push_back({link->third, {link->centre[0], link->centre[1]}});
    LinkRemove(doc, slot);
    ++taken;
  }
  return taken;
}

int32_t KeyRestoreLinks(SceneDoc doc, SceneObject* object, AnimKey key, const KeyLinkSave* saved) {
  if (!doc || !object || !key || !saved) return 0;
  int32_t made = 0;
  for (const KeyLinkSave::Entry& e : saved->links) {
    ShopLinkData data{e.third, {e.centre[0], e.centre[1]}, nullptr};
    int32_t slot = 0;
    if (LinkAdd(doc, object, key, &data, &slot) == 0) ++made;
  }
  return made;
}

OutlineEditRecord* ObjBeginOutlineEdit(SceneObject* object, int32_t retype) {
  if (!object || !EngIsOutlineType(object->type)) return nullptr;
  OutlineEditRecord* r = new (std::nothrow) OutlineEditRecord{};
  if (!r) return nullptr;
  r->object = object;
  r->previous = (Outline)EngGetAttachment(object, kAttachOutline);
  if (r->previous) EngRetainOutline(r->previous);
  r->time = EngGetCurrentTime();
  r->retype = retype;
  KeyGetLinks(DocGetCurrent(), object, KeyAt(object, r->time), &r->links);
  return r;
}

void ObjCancelOutlineEdit(OutlineEditRecord* r) {
  if (!r) return;
  KeyRestoreLinks(DocGetCurrent(), r->object, KeyAt(r->object, r->time), &r->links);
  if (r->previous) EngReleaseOutline(r->previous);
  delete r;
}

void ObjEditOutline(SceneObject* object, OutlineEditRecord* r, int32_t flags) {
  if (!r) return;
  if (!object) object = r->object;
  // An outline whose item was changed by its server: the other outlines of
  // that item follow first.
  if ((flags & kOutlineEditChanged) && object && gObjEditHooks.syncSharedOutlines)
    if (Outline edited = (Outline)EngGetAttachment(object, kAttachOutline))
      if (gObjEditHooks.syncSharedOutlines(edited)) flags |= kOutlineEditShared;
  const bool changed = (flags & kOutlineEditChanged) != 0 && object;
  OutlineUndo* undo = nullptr;
  if (changed) {
    EngInvalidateObjectInViews(object);
    EngObjectChanged(object);
    if ((flags & kOutlineEditAllKeys) || r->retype) {
      EngRetypeKeys(object);
      UndoReset();
    } else {
      EngSetKeyAtCurrentTime(object, kKeyEditChannels);
      if (flags & kOutlineEditShared) {
        // Other outlines of the same source followed the edit: one record
        // could not put them all back.
        UndoReset();
      } else {
        // An object that had no outline is undone to none.
        undo = new (std::nothrow) OutlineUndo{object, r->previous, r->time};
        if (undo) r->previous = nullptr;  // the record's reference now
      }
    }
  }
  KeyRestoreLinks(DocGetCurrent(), object, KeyAt(object, r->time), &r->links);
  if (undo && !ObjEditPushUndo(ApplyOutlineUndo, undo, FreeOutlineUndo, OutlineUndoRefers, kUndoObjectType))
    FreeOutlineUndo(undo);
  if (changed) DocMarkModified();
  if (r->previous) EngReleaseOutline(r->previous);
  delete r;
}
