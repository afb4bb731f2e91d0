// Key colours kept in step with their surfaces, and the scene model's
// movie-time hooks.
#pragma once

#include "engine/keys.h"
#include "engine/object.h"

// The key takes its surface's representative colour as its display
// colour (nothing for a key without a surface).
void ObjSyncDisplayColour(AnimKey key);
// ObjSyncDisplayColour for every key of the object.
void PlaySyncKeyColours(SceneObject* object);

// Fills gEngSceneHooks.getEndTime / setEndTime with the movie settings'
// end time.
void ScnInstallSceneHooks();
