/*
 * Blends rotations held as quaternions and converts them to and from angles and matrices.
 * QuatSpline is built from QuatSlerp, which weighs its two inputs by the angle that QuatDot gives,
 * so blending expects unit quaternions, and only QuatBisect normalises its result. Signs are to be
 * settled with QuatNearest before a blend. An output may be the same record as an input.
 */
#include "engine/quat.h"

#include <cmath>

void QuatAdd(const Quaternion* a, const Quaternion* b, Quaternion* out) {
  out->w = a->w + b->w;
  out->x = a->x + b->x;
  out->y = a->y + b->y;
  out->z = a->z + b->z;
}

Quaternion* QuatScale(Quaternion* q, float s) {
  q->w *= s;
  q->x *= s;
  q->y *= s;
  q->z *= s;
  return q;
}

float QuatDot(const Quaternion* a, const Quaternion* b) {
  return a->w * b->w + a->x * b->x + a->y * b->y + a->z * b->z;
}

float QuatLength(const Quaternion* q) { return std::sqrt(QuatDot(q, q)); }

void QuatBisect(const Quaternion* a, const Quaternion* b, Quaternion* out) {
  Quaternion s;
  QuatAdd(a, b, &s);
  float len = QuatLength(&s);
  // Opposite inputs sum to zero, and dividing by that length would fill the result with NaNs.
  if (len != 0.0f) QuatScale(&s, 1.0f / len);
  *out = s;
}

void QuatReflect(const Quaternion* a, const Quaternion* b, Quaternion* out) {
  float k = 2.0f * QuatDot(a, b);
  Quaternion r = {k * b->w - a->w, k * b->x - a->x, k * b->y - a->y, k * b->z - a->z};
  *out = r;
}

void QuatNearest(const Quaternion* a, Quaternion* q) {
  float dw = a->w - q->w, dx = a->x - q->x, dy = a->y - q->y, dz = a->z - q->z;
  // For unit quaternions the squared distance is 2 - 2(a.q): q = -a gives 4 and is negated, while
  // a.q = 0 gives 2 and stays.
  if (dw * dw + dx * dx + dy * dy + dz * dz > 2.0f) QuatScale(q, -1.0f);
}

void QuatFromAngles(const Vec3* angles, Quaternion* out) {
  float cx = std::cos(angles->x / 2.0f), sx = std::sin(angles->x / 2.0f);
  float cy = std::cos(angles->y / 2.0f), sy = std::sin(angles->y / 2.0f);
  float cz = std::cos(angles->z / 2.0f), sz = std::sin(angles->z / 2.0f);
  out->w = cx * cy * cz + sx * sy * sz;
  out->x = sx * cy * cz - cx * sy * sz;
  out->y = sx * cy * sz + cx * sy * cz;
  out->z = cx * cy * sz - sx * sy * cz;
}

void QuatToMatrix(const Quaternion* q, Mat4* out) {
  const float w = q->w, x = q->x, y = q->y, z = q->z;
  // Only the nine rotation entries are written below; the identity supplies the last row and
  // column.
  Mat4Identity(out);
  float* m = out->m;
  m[0] = 1.0f - 2.0f * (y * y + z * z);
  m[1] = 2.0f * (x * y + w * z);
  m[2] = 2.0f * (x * z - w * y);
  m[4] = 2.0f * (x * y - w * z);
  m[5] = 1.0f - 2.0f * (x * x + z * z);
  m[6] = 2.0f * (y * z + w * x);
  m[8] = 2.0f * (x * z + w * y);
  m[9] = 2.0f * (y * z - w * x);
  m[10] = 1.0f - 2.0f * (x * x + y * y);
}

void QuatToAngles(const Quaternion* q, Vec3* angles) {
  Mat4 m;
  QuatToMatrix(q, &m);
  EngMatrixToAngles(&m, angles);
}

void QuatSlerp(const Quaternion* a, const Quaternion* b, float t, Quaternion* out) {
  double c = QuatDot(a, b);
  // Rounding can push the dot product just past 1, where acos gives NaN.
  if (c > 1.0) c = 1.0;
  if (c < -1.0) c = -1.0;
  double theta = std::acos(c);
  if (theta == 0.0) {
    *out = *a;
    return;
  }
  double s = std::sin(theta);
  // With theta a right angle and t = 0.5, both weights are sin(45 degrees) / 1 = 0.707.
  float ka = (float)(std::sin((1.0 - t) * theta) / s);
  float kb = (float)(std::sin(t * theta) / s);
  Quaternion r = {ka * a->w + kb * b->w, ka * a->x + kb * b->x, ka * a->y + kb * b->y,
                  ka * a->z + kb * b->z};
  *out = r;
}

void QuatSpline(const Quaternion* q0, const Quaternion* q1, const Quaternion* q2,
                const Quaternion* q3, float t, Quaternion* out) {
  Quaternion a, b, c, d, e;
  // Four points become three, then two, then one; t = 0 yields q0 and t = 1 yields q3.
  QuatSlerp(q0, q1, t, &a);
  QuatSlerp(q1, q2, t, &b);
  QuatSlerp(q2, q3, t, &c);
  QuatSlerp(&a, &b, t, &d);
  QuatSlerp(&b, &c, t, &e);
  QuatSlerp(&d, &e, t, out);
}
