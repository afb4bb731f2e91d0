// Connects the hub, the slot lists and the bookmarks to the scene model's
// hooks (engine/object.h): broadcast, ptrListSet, ptrListGet,
// nameViewFromBookmark, syncViewName; and the default geometry of new
// objects (rebuildMesh); and the editing commands' insertion with undo
// (scene/objedithooks.h: insertObject).
#pragma once

void EditInstallSceneHooks();
