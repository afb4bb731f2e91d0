// Quaternions for blending rotations between keys.  The conventions match
// Mat4Rotation: QuatToMatrix(QuatFromAngles(a)) is Mat4Rotation(a) in the
// row-vector convention.  q and -q stand for the same rotation.
#pragma once

#include "engine/matrix.h"
#include "engine/vector.h"

struct Quaternion {
  float w, x, y, z;  // scalar part first
};

void QuatAdd(const Quaternion* a, const Quaternion* b, Quaternion* out);
// q *= s in place; returns q.
Quaternion* QuatScale(Quaternion* q, float s);
float QuatDot(const Quaternion* a, const Quaternion* b);
float QuatLength(const Quaternion* q);
// out = (a + b) normalised; a zero sum stays zero.
void QuatBisect(const Quaternion* a, const Quaternion* b, Quaternion* out);
// out = 2(a.b)b - a, the reflection of a through b.
void QuatReflect(const Quaternion* a, const Quaternion* b, Quaternion* out);
// Negates q in place when |a - q|^2 exceeds 2 (for unit quaternions, when
// a.q < 0), so that q lies on a's side.
void QuatNearest(const Quaternion* a, Quaternion* q);
// From the rotation angles (x, y, z) of an ObjectTransform.
void QuatFromAngles(const Vec3* angles, Quaternion* out);
void QuatToMatrix(const Quaternion* q, Mat4* out);
void QuatToAngles(const Quaternion* q, Vec3* angles);
// Spherical linear interpolation.  It does not flip signs: callers first
// bring b to a's side with QuatNearest.
void QuatSlerp(const Quaternion* a, const Quaternion* b, float t, Quaternion* out);
// A cubic curve on the sphere through de Casteljau's construction with
// slerps, all at the same t.
void QuatSpline(const Quaternion* q0, const Quaternion* q1, const Quaternion* q2,
                const Quaternion* q3, float t, Quaternion* out);
