// 3D boxes of the object tree and the per-view screen rectangles of
// objects, from which the views build their invalid regions and by which
// the renderer culls objects.
//
// Every object keeps, for each of the 20 view slots, its own screen
// rectangle and the area rectangle of itself with its descendants; an
// object whose valid word is 0 (no geometry of its own, or a first child
// that is not valid) is taken to cover the whole view.  An empty MacRect is
// held inverted as (5000, 5000, -5000, -5000).
//
// The tree walks here use an explicit stack, so long sibling chains and
// deep trees cannot exhaust the call stack.
#pragma once

#include <cstdint>

#include "engine/box.h"
#include "engine/matrix.h"
#include "engine/object.h"
#include "mac/rects.h"

// Recomputes the boxes of the subtree: from the object's own sibling chain
// with `wholeChain`, from its first child without.
void EngUpdateTreeBounds(SceneObject* object, int32_t wholeChain);
// The valid word, the local and world boxes and the hierarchy box.
void EngUpdateObjectBounds(SceneObject* object);
// Local box, world box, and the extent box of groups and chain heads.
void EngObjectLocalBox(SceneObject* object);
// The extent box of a group from its children's extents, all depths.
void EngHierarchyBox(SceneObject* object);
// Transforms the point (w = 1) and grows the box to hold it.
void EngBoxAddPoint(Box3* box, const Mat4* m, const Vec3* point);
// The union of the hierarchy boxes of the object and its following
// siblings; no object gives (min 1, max -1) on every axis.
void EngSiblingsWorldBox(const SceneObject* object, Box3* out);
SceneObject* EngLastDescendant(SceneObject* object);

void EngSetMarkContext(const MacRect* viewRect);
void EngGetMarkContext(MacRect* out);
// The screen rectangles of the object, its following siblings and all
// their descendants, for the current view slot.
void EngMarkObjectScreenBounds(SceneObject* object);
// The object's own screen rectangle for the current view slot.
void EngProjectObjectBox(SceneObject* object);
// Adds the part of one box face in front of the eye: `corners` are the
// eight homogeneous corners, `index` four of them in face order.
void EngProjectBoxFace(MacRect* rect, const Point4 corners[8], const int16_t index[4]);
// The union of the area rectangles (current slot) of the object and its
// following siblings; no object gives (-1, -1, -1, -1).
MacRect EngSiblingsScreenRect(const SceneObject* object);
// The 2D box of an outline object's contour points, z from -1 to 1.
void EngOutlineBox2D(Box3* out, const SceneObject* object);
