// Key interpolation: easing, the Hermite spline, the quaternion spline and
// slerp of rotations, the linear blend and angle unwrapping.

#include "engine/interp.h"

#include <cmath>

#include "engine/quat.h"

// The spline basis at the t of the last EngSplineSetT.
static float gBasis[4] = {1, 0, 0, 0};

// Rows as used with the row vector (t^3, t^2, t, 1).
static const float kHermite[4][4] = {
    {2, -2, 1, 1},
    {-3, 3, -2, -1},
    {0, 0, 1, 0},
    {1, 0, 0, 0},
};

// A cubic Bezier from 0 to 1 whose inner control values are 0.3333 * (1 - a) and 0.6666 + 0.3333 *
// b, so a flattens the start and b the end. With u = 0.5, a = 1 and b = 0 the result is about
// 0.375: the motion lags at first. When neither is above 0, u passes through unchanged.
double EngEaseSegment(double u, double a, double b) {
  if (!(a > 0) && !(b > 0)) return u;
  double v = 1.0 - u;
  return 3 * u * v * v * 0.3333 * (1.0 - a) + 3 * u * u * v * (0.6666 + 0.3333 * b) + u * u * u;
}

// Must run before EngHermite or EngSplineVector, which read the shared gBasis. At t = 0 the basis
// is {1, 0, 0, 0}, the start value alone; at t = 1 it is {0, 1, 0, 0}.
void EngSplineSetT(float t) {
  const float row[4] = {t * t * t, t * t, t, 1.0f};
  for (int c = 0; c < 4; ++c) {
    float s = 0;
    for (int r = 0; r < 4; ++r) s += row[r] * kHermite[r][c];
    gBasis[c] = s;
  }
}

void EngSplineBasis(float out[4]) {
  for (int i = 0; i < 4; ++i) out[i] = gBasis[i];
}

float EngHermite(float start, float end, float startTangent, float endTangent) {
  return gBasis[0] * start + gBasis[1] * end + gBasis[2] * startTangent + gBasis[3] * endTangent;
}

static float Length(const Vec3& v) { return sqrtf(v.x * v.x + v.y * v.y + v.z * v.z); }

static bool SameVec(const Vec3* a, const Vec3* b) {
  return a->x == b->x && a->y == b->y && a->z == b->z;
}

void EngSplineVector(Vec3* out, const Vec3* p0, const Vec3* p1, const Vec3* p2, const Vec3* p3) {
  // A channel that is the same in all four keys comes back exactly, without rounding from the
  // basis.
  if (SameVec(p0, p1) && SameVec(p1, p2) && SameVec(p2, p3)) {
    *out = *p1;
    return;
  }
  Vec3 t1 = {p2->x - p0->x, p2->y - p0->y, p2->z - p0->z};
  Vec3 t2 = {p3->x - p1->x, p3->y - p1->y, p3->z - p1->z};
  Vec3 d = {p2->x - p1->x, p2->y - p1->y, p2->z - p1->z};
  const float lenD = Length(d), len1 = Length(t1), len2 = Length(t2);
  // Each tangent keeps its direction and takes the length of this chord.
  float s1 = (fabsf(lenD) <= 0.00001f || fabsf(len1) <= 0.00001f) ? 0.0f : lenD / len1;
  // A zero scale avoids dividing by a vanishing length. When p1 and p2 coincide the chord is zero,
  // so both tangents vanish and the value holds instead of looping out and back.
  float s2 = (fabsf(lenD) <= 0.00001f || fabsf(len2) <= 0.00001f) ? 0.0f : lenD / len2;
  t1 = {t1.x * s1, t1.y * s1, t1.z * s1};
  t2 = {t2.x * s2, t2.y * s2, t2.z * s2};
  out->x = EngHermite(p1->x, p2->x, t1.x, t2.x);
  out->y = EngHermite(p1->y, p2->y, t1.y, t2.y);
  out->z = EngHermite(p1->z, p2->z, t1.z, t2.z);
}

// The rotation comes from angles; the rotation fields inside k are not read.
void EngSplineInterpolate3(ObjectTransform* out, const ObjectTransform* k[4], const Vec3 angles[4],
                           float t) {
  EngSplineSetT(t);
  EngSplineVector(&out->size, &k[0]->size, &k[1]->size, &k[2]->size, &k[3]->size);
  EngSplineVector(&out->centreOffset, &k[0]->centreOffset, &k[1]->centreOffset,
                  &k[2]->centreOffset, &k[3]->centreOffset);
  EngSplineVector(&out->scale, &k[0]->scale, &k[1]->scale, &k[2]->scale, &k[3]->scale);
  EngSplineVector(&out->position, &k[0]->position, &k[1]->position, &k[2]->position,
                  &k[3]->position);
  if (SameVec(&angles[2], &angles[1])) {
    out->rotation = angles[1];
    return;
  }
  Quaternion q[4];
  for (int i = 0; i < 4; ++i) QuatFromAngles(&angles[i], &q[i]);
  // q and -q are the same rotation, so the signs are settled pair by pair, in key order, before
  // any quaternions are combined.
  QuatNearest(&q[0], &q[1]);
  QuatNearest(&q[1], &q[2]);
  QuatNearest(&q[2], &q[3]);
  Quaternion r, m, aB, aC, bC;
  QuatReflect(&q[0], &q[1], &r);
  QuatBisect(&r, &q[2], &m);
  QuatBisect(&q[1], &m, &aB);
  // The same construction one key later gives the control point after q[2]; reflecting it over
  // q[2] gives the one before it, so the curve runs smoothly through the key.
  QuatReflect(&q[1], &q[2], &r);
  QuatBisect(&r, &q[3], &m);
  QuatBisect(&q[2], &m, &aC);
  QuatReflect(&aC, &q[2], &bC);
  Quaternion s;
  QuatSpline(&q[1], &aB, &bC, &q[2], t, &s);
  QuatToAngles(&s, &out->rotation);
}

void EngSlerpAngles(Vec3* out, const Vec3* a, const Vec3* b, double w0, double w1) {
  Quaternion qa, qb, q;
  QuatFromAngles(a, &qa);
  QuatFromAngles(b, &qb);
  QuatNearest(&qa, &qb);
  QuatSlerp(&qa, &qb, (float)w1, &q);
  QuatToAngles(&q, out);
}

static void Scaled(Vec3* out, const Vec3& v, double w) {
  *out = {(float)(w * v.x), (float)(w * v.y), (float)(w * v.z)};
}

static void AddScaled(Vec3* out, const Vec3& v, double w) {
  *out = {(float)(out->x + w * v.x), (float)(out->y + w * v.y), (float)(out->z + w * v.z)};
}

// out must not be n: the first half overwrites its fields before the second half reads them. With
// zeroLength only the previous key counts, still scaled by w0.
void EngBlendTransform(ObjectTransform* out, const ObjectTransform* p, const ObjectTransform* n,
                       const Vec3* pa, const Vec3* na, double w0, double w1, int zeroLength) {
  Scaled(&out->size, p->size, w0);
  Scaled(&out->centreOffset, p->centreOffset, w0);
  Scaled(&out->scale, p->scale, w0);
  Scaled(&out->position, p->position, w0);
  Scaled(&out->rotation, *pa, w0);
  if (zeroLength) return;
  AddScaled(&out->size, n->size, w1);
  AddScaled(&out->centreOffset, n->centreOffset, w1);
  AddScaled(&out->scale, n->scale, w1);
  AddScaled(&out->position, n->position, w1);
  // Replaces the scaled angles written above, which stand only for a zero-length segment.
  EngSlerpAngles(&out->rotation, pa, na, w0, w1);
}

float EngUnwrapAngle(float reference, float angle) {
  double d = fmod((double)angle - reference, (double)kEngTwoPi);
  if (d > -1e-6 && d < 1e-6) return reference;
  // fmod leaves less than one turn, so one correction is enough. Reference 3 and angle -3 give d =
  // -6, then about 0.283, and the result is 3.283.
  if (fabs(d) > kEngPi) d += d > 0 ? -(double)kEngTwoPi : (double)kEngTwoPi;
  return (float)(reference + d);
}

static void UnwrapVec(const Vec3* ref, Vec3* v) {
  v->x = EngUnwrapAngle(ref->x, v->x);
  v->y = EngUnwrapAngle(ref->y, v->y);
  v->z = EngUnwrapAngle(ref->z, v->z);
}

// The order matters: each key is unwrapped against its already unwrapped predecessor, and a stays
// as the base.
void EngUnwrapKeyAngles(Vec3* a, Vec3* b, Vec3* c, Vec3* d) {
  UnwrapVec(a, b);
  UnwrapVec(b, c);
  UnwrapVec(c, d);
}

// Takes off at most one turn, so only angles within three half-turns of zero end up in range; 4
// becomes about -2.283.
float EngWrapAngle(float angle) {
  if (angle > kEngPi) angle -= kEngTwoPi;
  if (angle < -kEngPi) angle += kEngTwoPi;
  return angle;
}
