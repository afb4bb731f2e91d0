// Interpolation between keys: the eased segment parameter, the cubic
// Hermite spline of positions and sizes with chord-length tangents, the
// quaternion spline and slerp of rotations, the linear blend, and angle
// unwrapping.  The spline basis is module state set by EngSplineSetT.
#pragma once

#include "engine/matrix.h"
#include "engine/vector.h"

constexpr double kEngPi = 3.141592653589793;
constexpr float kEngTwoPi = 6.283185308f;

// The eased parameter of a key segment: u unchanged when both eases are 0,
// else the cubic Bezier with control values 0, 0.3333(1 - a), 0.6666 +
// 0.3333b, 1 (a = ease out, b = ease in, as fractions).
double EngEaseSegment(double u, double easeOut, double easeIn);

// h0..h3 of the Hermite basis at t.
void EngSplineSetT(float t);
void EngSplineBasis(float out[4]);
float EngHermite(float start, float end, float startTangent, float endTangent);
void EngSplineVector(Vec3* out, const Vec3* p0, const Vec3* p1, const Vec3* p2, const Vec3* p3);
// Size, centre offset, scale and position by the spline through the four key
// transforms; the rotation by the quaternion spline of the four unwrapped
// angle triples.  The spare scale of `out` is left as it is.
void EngSplineInterpolate3(ObjectTransform* out, const ObjectTransform* keys[4],
                           const Vec3 angles[4], float t);
// w0 x previous (+ w1 x next unless zeroLength); the rotation by slerp.
void EngBlendTransform(ObjectTransform* out, const ObjectTransform* previous,
                       const ObjectTransform* next, const Vec3* previousAngles,
                       const Vec3* nextAngles, double w0, double w1, int zeroLength);
void EngSlerpAngles(Vec3* out, const Vec3* a, const Vec3* b, double w0, double w1);
// The angle moved by whole turns to within half a turn of the reference.
float EngUnwrapAngle(float reference, float angle);
// b against a, c against b, d against c, per component, in place.
void EngUnwrapKeyAngles(Vec3* a, Vec3* b, Vec3* c, Vec3* d);
// One step each: above pi less a turn, then below -pi plus a turn.
float EngWrapAngle(float angle);
