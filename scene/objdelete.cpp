// Object tree deletion for the documents.
#include "scene/objdelete.h"

#include <vector>

#include "engine/light.h"
#include "engine/object.h"
#include "engine/tree.h"
#include "render/view.h"
#include "scene/objsurf.h"

EngStatus ObjCheckDeletable(SceneObject* object, int32_t* flag) {
  if (flag) *flag = 1;
  if (!object) return kEngOK;
  if (object->type == kObjCamera) {
    View3D* view = (View3D*)EngGetAttachment(object, kAttachCamera);
    if (view) {
      View3D* head = EngGetViewList();
      EngUnlinkView(&head, view);
      EngSetViewList(head);
    }
  } else if (object->type == kObjLight) {
    LightBlock* light = (LightBlock*)EngGetAttachment(object, kAttachLight);
    if (light) EngDetachLight(light);
  }
  return kEngOK;
}

// The chain is walked with a list of the chains still to visit rather than
// by recursion, so a deep or long tree cannot exhaust the stack.
void DocDeleteObjectTree(SceneObject* object) {
  if (!object) return;
  std::vector<SceneObject*> pending;
  pending.push_back(object);
  while (!pending.empty()) {
    SceneObject* o = pending.back();
    pending.pop_back();
    for (; o; o = o->next) {
      ObjCheckDeletable(o, nullptr);
      if (o->firstChild) pending.push_back(o->firstChild);
      if (o->operand[0]) pending.push_back(o->operand[0]);
      if (o->operand[1]) pending.push_back(o->operand[1]);
    }
  }
  // The chain from the object on leaves its parent or the top level whole.
  if (object == EngGetSceneRoot()) {
    EngSetSceneRoot(nullptr);
  } else if (SceneObject* b = object->back) {
    if (b->firstChild == object) b->firstChild = nullptr;
    else if (b->next == object) b->next = nullptr;
    else if (b->operand[0] == object) b->operand[0] = nullptr;
    else if (b->operand[1] == object) b->operand[1] = nullptr;
  }
  object->back = nullptr;
  EngDeleteObjectChain(object);
  // Surfaces that outlived their undo records for the deleted objects' sake
  // go once no record is left.
  SrfPurgeRetired();
}
