// Unique names of scene objects, cameras and surfaces.

#include "engine/naming.h"

#include "engine/surface.h"
#include "engine/tree.h"
#include "mac/names.h"
#include "mac/strings.h"

namespace {
// Handed through TbMakeUniqueName's untyped user pointer to ObjectNameFree; it lives on the
// caller's stack for that one call.
struct ObjectNameTest {
  SceneObject* object;
  View3D* view;  // a camera's block, for the views' names
};

int32_t ObjectNameFree(ConstStr255Param name, void* user) {
  ObjectNameTest* t = (ObjectNameTest*)user;
  if (!EngObjectNameUnique(name, t->object)) return 0;
  // The views are asked only for a camera that has its block attached, and only if the hook is
  // installed.
  if (t->view && gEngSceneHooks.viewNameTaken && gEngSceneHooks.viewNameTaken(name, t->view)) {
    return 0;
  }
  return 1;
}

int32_t SurfaceNameFree(ConstStr255Param name, void* user) {
  return EngSurfaceNameFree(name, (Surface)user);
}
}  // namespace

int32_t TbUniqueNameForObject(int16_t type, StringPtr name, SceneObject* object) {
  if (!name) return 0;
  // The name is a Pascal string, so a first byte of 0 means length zero.
  if (name[0] == 0) TbDefaultObjectName(type, name);
  ObjectNameTest t = {object, nullptr};
  if (type == kObjCamera && object) t.view = (View3D*)EngGetAttachment(object, kAttachCamera);
  return TbMakeUniqueName(name, kTbNameLimit, kTbNameMarker, ObjectNameFree, &t);
}

int32_t TbUniqueSurfaceName(StringPtr name, Surface surface) {
  return TbUniqueNameInList(105, name, SurfaceNameFree, surface);
}

int32_t TbUniqueObjectName(SceneObject* o) {
  if (!o) return 0;
  int32_t r = TbUniqueNameForObject(o->type, o->name, o);
  // The name may just have changed in place, so the index is told before the next object is
  // tested.
  EngNameIndexRenamed(o);
  if (o->type == kObjCamera && gEngSceneHooks.setViewName) {
    View3D* v = (View3D*)EngGetAttachment(o, kAttachCamera);
    if (v) gEngSceneHooks.setViewName(v, o->name);
  }
  return r;
}

void TbUniqueNamesInTree(SceneObject* o) {
  if (!o) return;
  // Begin and End calls nest: the recursive walk opens the index again inside this pair. Starting
  // at firstChild leaves the object's own siblings out.
  EngNameIndexBegin();
  TbUniqueNamesRecursive(o->firstChild);
  TbUniqueObjectName(o);
  EngNameIndexEnd();
}

void TbUniqueNamesRecursive(SceneObject* o) {
  if (!o) return;
  EngNameIndexBegin();
  // The chain from its last object back to this one, each after its
  // descendants; iteration along the chain, recursion only into depth.
  SceneObject* last = o;
  while (last->next) last = last->next;
  // For A with child A1 and a following sibling B, a call on A names B, A1, then A. Stopping at o
  // leaves earlier siblings alone.
  for (SceneObject* c = last;; c = c->back) {
    TbUniqueNamesRecursive(c->firstChild);
    TbUniqueObjectName(c);
    if (c == o) break;
  }
  EngNameIndexEnd();
}
