/*
 * Walks an object's linked key list to sync each key's colour, and gives the engine the end-time
 * accessors.
 */
#include "scene/playsync.h"

#include "scene/movsettings.h"

void ObjSyncDisplayColour(AnimKey key) { EngSyncKeyColour(key); }

void PlaySyncKeyColours(SceneObject* o) {
  if (!o) return;
  for (AnimKey k = o->keys; k; k = (*k)->next) ObjSyncDisplayColour(k);
}

void ScnInstallSceneHooks() {
  gEngSceneHooks.getEndTime = MovGetEndTime;
  gEngSceneHooks.setEndTime = MovSetEndTime;
}
