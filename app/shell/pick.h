// Picking in a view: the object under a view point, the faces of an
// object's box that a click meets (the manipulation handles), and the hit
// list that the ray walk fills while every hit of a pick is recorded.
#pragma once

#include <cstdint>

#include "engine/vector.h"

struct HitRecord;
struct SceneObject;

// Face bits of TbPickObjectHandle.
enum : int16_t { kPickFaceX = 1, kPickFaceY = 2, kPickFaceZ = 4 };

// The object under the point (column h, row v) of the current view, or
// null.  The ray state is prepared, every object's pick ray set through
// the point, the pick cast run with `option` as the ray option and the
// ray mode, pick rays, option and record-all switch restored after.  While
// every hit is recorded (never, here) the nearest recorded hit decides;
// else a hit distance not above 0 is no hit, and a hit object whose linked
// flag (flag byte B bit 0) is set gives way to its parent, as long as the
// flag is set.
SceneObject* TbPickObjectAt(int16_t h, int16_t v, uint8_t option);

// 1 when the ray through the point (column h, row v) meets the object's
// box, with *faces the box faces the hit lies on (kPickFaceX when its x is
// the box's minimum or maximum within 0.05 of the box's extent, 1e-5 for a
// flat axis, and so on); 0 (faces untouched) for a miss or an object whose
// three scale components are all 0.  The box is the link extent box for a
// group or a chain head, the local box when the object is drawn as its
// box, else the bounds of its object mesh.
int32_t TbPickObjectHandle(int16_t h, int16_t v, SceneObject* object, int16_t* faces);
// The same for a world-space ray.
int32_t TbPickHandleWithRay(const Ray* world, SceneObject* object, int16_t* faces);

// The ray walk's hit callback: a new record from the pool with the hit's
// object, distance and point, pushed onto the recorded hit list.
void TbRecordRayHit(const HitRecord* hit);
// The recorded list (newest first), and its release to the pool.
HitRecord* TbRecordedHits();
void TbFreeRecordedHits();
