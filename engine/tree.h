// The scene tree: sibling chains hung from one scene root, the walk that
// almost every scene-wide operation is built on, link editing, and the
// queries, numbering and world matrices that follow the hierarchy.
//
// A walk callback takes (object, address of the control word, user data)
// and returns a status; it sets the control word to 0 to go on, 1 to stop,
// 2 to skip the object's children and operands.
#pragma once

#include <cstdint>

#include "engine/object.h"

enum : int32_t { kWalkGoOn = 0, kWalkStop = 1, kWalkSkipChildren = 2 };

typedef EngStatus (*EngWalkProc)(SceneObject* object, int32_t* control, void* user);

// --- Root and links ------------------------------------------------------------
SceneObject* EngGetSceneRoot();
void EngSetSceneRoot(SceneObject* object);
void EngAppendTopLevel(SceneObject* object);
// Appends a chain of siblings to the top level, keeping their order: the
// same links as EngAppendTopLevel of each in turn, with one walk to the end
// of the top level instead of one a object.
void EngAppendTopLevelChain(SceneObject* chain);
void EngAppendSibling(SceneObject* chain, SceneObject* object);
void EngAddChild(SceneObject* parent, SceneObject* object);
// Takes the object (with its subtree) out of its chain; the object that now
// stands in its place, or null.
SceneObject* EngUnlinkObject(SceneObject* object);
SceneObject* EngGetParent(const SceneObject* object);
// The parent of an object met in a tree walk, through a memo of the object
// visited before it (start each walk with a fresh memo): an object that
// follows that one in its chain has the same parent, so long chains are not
// walked back object by object.  The answer is EngGetParent's.
struct EngParentMemo {
  const SceneObject* last = nullptr;
  SceneObject* parent = nullptr;
};
SceneObject* EngParentInWalk(SceneObject* object, EngParentMemo* memo);
// While set, EngGetParent(object) answers `parent` at once.  For a caller
// that knows the parent and runs work on the object that asks for it; the
// linking calls below drop the hint for the object they move.  A null object
// clears it.
void EngSetParentHint(const SceneObject* object, SceneObject* parent);
SceneObject* EngBooleanOwner(SceneObject* object);
int32_t EngHasRefreshAncestor(const SceneObject* object);
// The next object of a linked chain (flag byte B bit 0), or null.
SceneObject* EngNextLinkedObject(const SceneObject* object);

// --- The walk ---------------------------------------------------------------------
// Siblings left to right before any descendants; the descendants of the last
// sibling first; of one object its children, then its first operand, then
// its second.  0, the first non-zero callback status, 0x30000 without a
// callback, or the stack's memory status.
EngStatus EngWalkTree(SceneObject* start, EngWalkProc callback, void* user);

// --- Queries ------------------------------------------------------------------------
EngStatus EngFindObjectByName(ConstStr255Param name, SceneObject** out);
EngStatus EngFindOtherObjectByName(ConstStr255Param name, const SceneObject* object,
                                   SceneObject** out);
int32_t EngObjectNameUnique(ConstStr255Param name, const SceneObject* object);
// A naming pass: between Begin and End (which nest) EngObjectNameUnique
// answers from an index of the scene's names made at Begin.  Only the
// objects' names may change meanwhile, and each renamed object is reported
// with EngNameIndexRenamed.
void EngNameIndexBegin();
void EngNameIndexEnd();
void EngNameIndexRenamed(const SceneObject* object);
EngStatus EngObjectIndex(const SceneObject* object, SceneObject* tree, int32_t* index);
EngStatus EngObjectAtIndex(int32_t index, SceneObject* tree, SceneObject** out);
EngStatus EngIsInSubtree(const SceneObject* object, SceneObject* root, int32_t* flag);
EngStatus EngTreeHasType(SceneObject* tree, int16_t type, int32_t* flag);
EngStatus EngCountObjects(SceneObject* tree, int32_t* count);
EngStatus EngCountUnlinkedObjects(SceneObject* tree, int32_t* count);
// A new pointer block of the objects in walk order (only the unlinked ones
// when `all` is 0), sorted by name with `sort`; null for none.
EngStatus EngObjectArray(SceneObject* tree, SceneObject*** array, int32_t* count, int32_t sort,
                         int32_t all);
void EngFreeObjectArray(SceneObject** array);
EngStatus EngFillObjectArray(SceneObject* tree, SceneObject** array, int32_t all);
int16_t EngCompareObjectNames(void* a, void* b);

// --- Numbering --------------------------------------------------------------------
EngStatus EngNumberObjects(SceneObject* tree);
int32_t EngObjectNumber(const SceneObject* object);
SceneObject* EngObjectByNumber(int32_t number, SceneObject* tree);
EngStatus EngListObjects(SceneObject* tree, void* list);
SceneObject* EngListObjectAt(int32_t number, void* list);

// --- Matrices and placement ------------------------------------------------------
void EngUpdateWorldMatrices(SceneObject* object);
// The same for a caller that has the object's parent (EngGetParent's answer).
void EngUpdateWorldMatricesUnder(SceneObject* object, SceneObject* parent);
// EngUpdateWorldMatrices for the object and every object after it in its
// chain, in order, each followed by `after` when set; the chain's parent is
// found once, not once per object.
void EngUpdateChainWorldMatrices(SceneObject* first, void (*after)() = nullptr);
EngStatus EngUpdateAllMatrices();
EngStatus EngUpdateSubtreeMatrices(SceneObject* object);
EngStatus EngObjectMatricesCallback(SceneObject* object, int32_t* control, void* user);
void EngPlaceRelativeToParent(SceneObject* object);
// Scale, rotation and position of the transform from the matrix, keeping
// its size and centre offset.  The matrix is changed.
void EngMatrixToTransform(Mat4* matrix, ObjectTransform* transform);
