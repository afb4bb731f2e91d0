// The object tree part of the scene stream (private to the stream): object
// entries with their attached blocks and keys, mesh blocks, the references
// the linking pass resolves, and the outline number table.
#pragma once

#include <vector>

#include "engine/keys.h"
#include "engine/light.h"
#include "engine/object.h"
#include "engine/surface.h"
#include "mac/files.h"

struct View3D;

EngStatus ScnWriteObjectTree(FileRec* file, SceneObject* root);
// Reads the root's entry and its relatives into *root (objects read before
// a failure stay in the tree for the caller to free).
EngStatus ScnReadObjectTree(FileRec* file, SceneObject** root);
// A key list in the object keys' form (the ambient key list).
EngStatus ScnReadKeyList(FileRec* file, AnimKey* out);
// The tree's objects by their stored numbers (object n at n - 1; numbers
// outside 1..count are left out).
void ScnObjectsByNumber(SceneObject* root, int32_t count, std::vector<SceneObject*>* out);
// The linking pass of a library item: as ScnLinkObjectTree, except that
// object and key surfaces resolve through the merge table (-1 stays none,
// an index outside the table gives 0x10000), a light's switch word is
// cleared and no link counts are taken.  A camera finds its view in `views`.
EngStatus ScnLinkItemTree(SceneObject* root, View3D* views, LightBlock** lights, const Surface* merge,
                          int32_t mergeCount);
// Forgets the stored references kept for the linking pass.
void ScnClearPendingRefs();
// The bookmark list of a document (ScnBookmark records).
void ScnFreeBookmarks(void* list);
