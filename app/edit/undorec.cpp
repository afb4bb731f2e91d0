#include "app/edit/undorec.h"

#include <new>

#include "engine/light.h"
#include "engine/naming.h"
#include "engine/object.h"
#include "engine/selection.h"
#include "engine/tree.h"
#include "render/view.h"
#include "scene/document.h"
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

void ApplyRelink(void* data, int16_t kind) { EditRelinkObject((EditObjectRecord*)data, kind); }
void ApplyUnlink(void* data, int16_t kind) { EditUnlinkObject((EditObjectRecord*)data, kind); }

// A record refers to its object, and to itself: asking for the record
// tells whether the undo manager holds it (UndoPush answers 0 either way).
int32_t RefersTo(void* data, void* item) {
  EditObjectRecord* r = (EditObjectRecord*)data;
  return r && (r->object == item || data == item) ? 1 : 0;
}

bool Push(UndoApplyProc apply, EditObjectRecord* record, int16_t kind) {
  UndoPush(apply, record, EditFreeObjectRecord, RefersTo, kind);
  return UndoRefersTo(record) || RedoRefersTo(record);
}

}  // namespace

EditObjectRecord* EditNewObjectRecord(SceneObject* object, SceneObject* parent, int32_t select) {
  EditObjectRecord* r = new (std::nothrow) EditObjectRecord{parent, object, select, 0};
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
  if (r->parent) EngAddChild(r->parent, o);
  else EngAppendTopLevel(o);
  TbUniqueNamesInTree(o);
  EngUpdateWorldMatrices(o);
  EngBroadcast(kEventLinked, o);
  if (r->select) {
    EngClearSelection();
    EngSelectObject(o);
  }
  DocMarkModified();
  r->owned = 0;  // the scene holds it now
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
  EngBroadcast(kEventUnlinked, o);
  EngUnlinkObject(o);
  ForTree(o, [](SceneObject* x) {
    if (x->type == kObjLight) {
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
  EngClearSelection();
  DocMarkModified();
  r->owned = 0;
  if (kind) {
    EditObjectRecord* back = EditNewObjectRecord(o, parent, r->select);
    if (back) {
      back->owned = 1;  // out of the scene: the record keeps it
      if (!Push(ApplyRelink, back, kind)) {
        back->owned = 0;
        delete back;
        // Nothing can bring it back: it must not be lost with no owner.
        EngDeleteObjectChain(o);
      }
    }
  }
  return 0;
}

int32_t EditInsertObject(SceneObject* object, SceneObject* parent, int32_t select, int16_t kind) {
  EditObjectRecord r = {parent, object, select, 0};
  return EditRelinkObject(&r, kind);
}
