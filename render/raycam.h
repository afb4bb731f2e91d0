// The ray camera: rays through the centres of a view's pixels, for picking
// and the ray-traced view.
//
// RndSetupRayCamera turns the wireframe camera (render/camera.h) into five
// world-space vectors for a view size: the eye E, the base direction D0
// (through the centre of pixel (0, 0)), the base origin O0 (parallel
// projection only) and the steps SX and SY from one pixel column and row to
// the next.  RndTransformCameraToObjects carries them into the own space of
// every object once, so that a pick ray through a pixel costs two
// multiply-adds per component and no matrix per object.
//
// Pixel (0, 0) is the first row and column of the camera window, at its
// (left, top) corner.  The ray parameter is not normalised: with a
// perspective camera t = 1 reaches the projection plane.
#pragma once

#include <cstdint>

#include "engine/vector.h"

struct SceneObject;

// The ray camera of one object, in its own space: eye and O0 as points,
// D0, SX and SY as directions, and the object's current pick ray.  Half of
// SX and SY are kept beside them; nothing reads them.
struct ObjectRayCamera {
  Point4 eye;
  Point4 d0;
  Point4 o0;
  Point4 sx;
  Point4 sy;
  Point4 halfSx;
  Point4 halfSy;
  Ray pick;
};

// The world-space ray camera for a view of `rows` x `columns` pixels, from
// the current wireframe camera.  Perspective: D0 = A (cx, cy, dist);
// parallel: D0 = A (0, 0, 1) and O0 = A (cx, cy, 0) + E; SX = A (sx, 0, 0),
// SY = A (0, sy, 0), where A is the camera-to-world matrix, sx and sy the
// window's size over the columns and rows and (cx, cy) the centre of the
// first pixel.  A size of 0 in either direction is taken as 1.
void RndSetupRayCamera(int16_t rows, int16_t columns);
// The world-space values (for the pipeline and tests).
void RndGetRayCamera(Point4* eye, Point4* d0, Point4* o0, Point4* sx, Point4* sy);

// Gives every object of the chain, its descendants and boolean operands its
// own ray camera.  Visits the object, then its next sibling's chain, then
// its first child's chain and, for a boolean object, its first and then
// its second operand's chain; walked with an explicit stack.
void RndTransformCameraToObjects(SceneObject* first);
// The ray camera of one object, through its inverse matrix.
void RndObjectCameraTransform(SceneObject* object);
// Sets the pick ray of every object (same order) through the pixel at row
// v and column h.
void RndSetRayThroughPixel(SceneObject* first, double v, double h);
// The pick ray of one object: parallel, the object's D0 from O0 + h SX +
// v SY; perspective, from the object's eye along D0 + h SX + v SY.  Each
// with its fourth component 1.  Nothing for an object without a ray camera.
void RndObjectPixelRay(SceneObject* object, double v, double h);
// The world-space ray through the pixel at column h and row v (column
// first here).
void RndScreenPointToRay(Ray* out, double h, double v);

// The ray camera of an object, or null when it has none (an object made
// after the last RndTransformCameraToObjects).  The values are kept beside
// the objects, keyed by the record's address.
ObjectRayCamera* RndGetObjectRayCamera(const SceneObject* object);
// Drops the ray camera of an object (when it is deleted) or of all.
void RndForgetObjectRayCamera(const SceneObject* object);
void RndClearObjectRayCameras();
