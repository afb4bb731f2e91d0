// The object tree part of the scene stream (private to the stream): object
// entries with their attached blocks and keys, mesh blocks, the references
// the linking pass resolves, and the outline number table.
#pragma once

#include <vector>

#include "engine/keys.h"
#include "engine/object.h"
#include "mac/files.h"

EngStatus ScnWriteObjectTree(FileRec* file, SceneObject* root);
// Reads the root's entry and its relatives into *root (objects read before
// a failure stay in the tree for the caller to free).
EngStatus ScnReadObjectTree(FileRec* file, SceneObject** root);
// A key list in the object keys' form (the ambient key list).
EngStatus ScnReadKeyList(FileRec* file, AnimKey* out);
// The tree's objects by their stored numbers (object n at n - 1; numbers
// outside 1..count are left out).
void ScnObjectsByNumber(SceneObject* root, int32_t count, std::vector<SceneObject*>* out);
// Forgets the stored references kept for the linking pass.
void ScnClearPendingRefs();
// The bookmark list of a document (ScnBookmark records).
void ScnFreeBookmarks(void* list);
