// The object clipboard: a private copy of an object tree with its own
// surfaces and outlines, outside every scene.  Its objects refer only to the
// clipboard's surfaces and outlines, so the scene can change (or close)
// while the clipboard keeps its content.
#pragma once

#include <cstdint>

#include "engine/surface.h"

struct SceneObject;

struct ObjClipboard {
  SceneObject* object;  // root of the private tree, or null
  Surface surfaces;     // the private surface list (linked through `next`)
};

// The engine's clipboard (empty at start).
ObjClipboard* EditClipboard();
// Empties the engine's clipboard.
void EditInitClipboard();

// Frees the private tree and surfaces; the clipboard is left empty.
void ClipEmpty(ObjClipboard* clip);
// Copies the object and its tree (not its following siblings) into the
// empty clipboard: every surface it or its keys use is copied into the
// private list (none, inherit, mix surfaces and temporary blends are left
// alone, each the copy's own; the two surfaces a mix mixes are mapped like
// the keys'; contour-map surfaces bring the two surfaces they map), and every
// outline gets a private copy (a key sharing its object's outline shares the
// copy).  Cameras get the scratch surface; lights keep their own.  No object
// empties the clipboard.  1 on success; 0 leaves the clipboard empty.
int32_t ClipStore(SceneObject* object, ObjClipboard* clip);
// A copy of the clipboard's tree made part of the scene's data: a surface
// equal to a scene surface is replaced by it, others are copied under a
// unique name and appended to the scene's surface list (copies are shared
// within one paste; a mix keeps its own copy, its two surfaces mapped the
// same way); outlines are copied into the scene's outline list; every
// object is set up again for its type and evaluated at the current time
// from its keys.  The copy is not linked.  Null when the clipboard is empty or on failure
// (surfaces already appended stay in the list, unused).
SceneObject* ClipMakeSceneCopy(const ObjClipboard* clip);
// 1 when the clipboard's tree holds the object.
int32_t ClipRefersTo(const ObjClipboard* clip, const void* item);
// 1 when the tree holds a camera.
int32_t ClipTreeHasCamera(SceneObject* object);

// The enable rules: an object selected that is not a camera; the clipboard
// holding an object that is not a camera.
int32_t EditCanCut();
int32_t EditCanCopy();
int32_t EditCanClear();
int32_t EditCanPaste();
// The clipboard of the engine holds the object.
int32_t EditClipboardRefersTo(const void* object);
