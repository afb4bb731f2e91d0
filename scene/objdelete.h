// Deleting a document's object tree: the objects leave the engine's view
// and light lists before they are freed.
#pragma once

#include <cstdint>

#include "engine/status.h"

struct SceneObject;

// Walk callback before an object is freed: a camera's view leaves the
// engine's view list, a light's block leaves the light list.  *flag gets 1.
EngStatus ObjCheckDeletable(SceneObject* object, int32_t* flag);
// Deletes the object with its children and its following siblings: it is
// unlinked from its parent or the top level, every object of the chain is
// checked (ObjCheckDeletable) and the chain freed with what each object
// owns (meshes, its hold on its outline, light block, camera view, keys,
// a light's own surface and the surfaces the evaluation made for it alone).
// Scene surfaces stay: the document's surface list owns them.  Retired
// surfaces are purged afterwards (SrfPurgeRetired).
void DocDeleteObjectTree(SceneObject* object);
