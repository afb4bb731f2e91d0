// Unique names of scene objects, cameras and surfaces: a clashing name keeps
// its base and gets the next free number, within the 31 characters of the
// name fields.
#pragma once

#include <cstdint>

#include "engine/object.h"
#include "mac/mactypes.h"

// An empty name first becomes the type's default base.  A camera's name
// must also differ from every other view's.  `name` holds 32 bytes.
int32_t TbUniqueNameForObject(int16_t type, StringPtr name, SceneObject* object);
// An empty name first becomes text 105.
int32_t TbUniqueSurfaceName(StringPtr name, Surface surface);
// In place; a camera's view takes the name too.
int32_t TbUniqueObjectName(SceneObject* object);
// The descendants first, then the object.
void TbUniqueNamesInTree(SceneObject* object);
// The following siblings, then the descendants, then the object.
void TbUniqueNamesRecursive(SceneObject* object);
