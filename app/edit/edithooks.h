// Connects the hub, the slot lists and the bookmarks to the scene model's
// hooks (engine/object.h): broadcast, ptrListSet, ptrListGet,
// nameViewFromBookmark, syncViewName.
#pragma once

void EditInstallSceneHooks();
