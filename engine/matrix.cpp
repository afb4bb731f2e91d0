/*
 * Builds, multiplies and applies row-vector matrices, and turns an object's transform into a
 * forward and an inverse matrix. Rotations are accumulated as 3x3 matrices and widened to 4x4 at
 * the end; the transform functions then fold size, offset, scale and position into that result.
 * The size-offset functions work on finished matrices, and the angle extraction undoes the
 * rotation order used by the builders. There is no shared state, so results depend only on the
 * arguments, but the order of factors matters throughout: the left one acts first.
 */
#include "engine/matrix.h"

#include <cmath>
#include <cstring>

namespace {

// The 3x3 rotation about one axis, rows as in Mat4AxisRotation.
void AxisRotation3(Mat3* r, int axis, float angle) {
  float c = std::cos(angle), s = std::sin(angle);
  // Starting from the identity leaves only the four elements of the turning plane to be set. A
  // quarter turn about z makes row 0 (0, 1, 0), so the x axis lands on y.
  Mat3Identity(r);
  float* m = r->m;
  switch (axis) {
    case kAxisX:  // y toward z
      m[4] = c; m[5] = s;
      m[7] = -s; m[8] = c;
      break;
    case kAxisY:  // z toward x
      m[0] = c; m[2] = -s;
      m[6] = s; m[8] = c;
      break;
    default:  // z: x toward y
      m[0] = c; m[1] = s;
      m[3] = -s; m[4] = c;
      break;
  }
}

// Multiplies acc on the right by the rotation about axis, skipping a zero
// angle of either sign.
void TurnBy(Mat3* acc, int axis, float angle) {
  // Skipping leaves acc exactly as it was and saves the sine, the cosine and a product.
  if (angle == 0.0f) return;
  Mat3 r;
  AxisRotation3(&r, axis, angle);
  // acc is both input and output, which works because Mat3Multiply finishes its result in a
  // temporary.
  Mat3Multiply(acc, &r, acc);
}

// The identity supplies the zero translation and the last column; the loop then replaces the
// upper-left 3x3 block, turning index 3r + c into 4r + c.
void Mat3ToMat4(const Mat3* r, Mat4* out) {
  Mat4Identity(out);
  for (int i = 0; i < 3; ++i)
    for (int k = 0; k < 3; ++k) out->m[4 * i + k] = r->m[3 * i + k];
}

}  // namespace

void Mat4Identity(Mat4* m) {
  std::memset(m->m, 0, sizeof m->m);
  m->m[0] = m->m[5] = m->m[10] = m->m[15] = 1.0f;
}

void Mat3Identity(Mat3* m) {
  std::memset(m->m, 0, sizeof m->m);
  m->m[0] = m->m[4] = m->m[8] = 1.0f;
}

void Mat4Scale(Mat4* m, float sx, float sy, float sz) {
  Mat4Identity(m);
  m->m[0] = sx;
  m->m[5] = sy;
  m->m[10] = sz;
}

void Mat4Translation(Mat4* m, float tx, float ty, float tz) {
  Mat4Identity(m);
  m->m[12] = tx;
  m->m[13] = ty;
  m->m[14] = tz;
}

void Mat4AxisRotation(Mat4* m, int16_t axis, float angle) {
  // Without this test the default branch of AxisRotation3 would treat an unknown code as z.
  if (axis < kAxisX || axis > kAxisZ) return;
  Mat3 r;
  AxisRotation3(&r, axis, angle);
  Mat3ToMat4(&r, m);
}

void Mat4Rotation(Mat4* m, float ax, float ay, float az) {
  Mat3 r;
  Mat3Identity(&r);
  // TurnBy multiplies on the right, so the calls run in the order in which the rotations act on a
  // point.
  TurnBy(&r, kAxisX, ax);
  TurnBy(&r, kAxisY, ay);
  TurnBy(&r, kAxisZ, az);
  Mat3ToMat4(&r, m);
}

void Mat4InverseRotation(Mat4* m, float ax, float ay, float az) {
  Mat3 r;
  Mat3Identity(&r);
  // The inverse of a product reverses its factors, hence z first here. The caller negates the
  // angles; this function uses them as given.
  TurnBy(&r, kAxisZ, az);
  TurnBy(&r, kAxisY, ay);
  TurnBy(&r, kAxisX, ax);
  Mat3ToMat4(&r, m);
}

void Mat4AxisAngle(Mat4* m, Vec3 axis, float angle) {
  // axis is a by-value copy, so the caller's vector keeps its length. The formula below holds only
  // for a unit axis.
  Vec3Normalize(&axis);
  float x = axis.x, y = axis.y, z = axis.z;
  float c = std::cos(angle), s = std::sin(angle), t = 1.0f - c;
  float* o = m->m;
  // The signs agree with AxisRotation3: for the axis (0, 0, 1), o[1] is s and o[4] is -s.
  o[0] = c + x * x * t;     o[1] = x * y * t + z * s; o[2] = x * z * t - y * s;  o[3] = 0.0f;
  o[4] = x * y * t - z * s; o[5] = c + y * y * t;     o[6] = y * z * t + x * s;  o[7] = 0.0f;
  o[8] = x * z * t + y * s; o[9] = y * z * t - x * s; o[10] = c + z * z * t;     o[11] = 0.0f;
  o[12] = 0.0f;             o[13] = 0.0f;             o[14] = 0.0f;              o[15] = 1.0f;
}

void Mat4Multiply(const Mat4* a, const Mat4* b, Mat4* out) {
  // The product is completed in t because writing straight to out would spoil elements still to be
  // read when out is a or b.
  Mat4 t;
  for (int r = 0; r < 4; ++r)
    for (int c = 0; c < 4; ++c)
      t.m[4 * r + c] = a->m[4 * r] * b->m[c] + a->m[4 * r + 1] * b->m[4 + c] +
                       a->m[4 * r + 2] * b->m[8 + c] + a->m[4 * r + 3] * b->m[12 + c];
  *out = t;
}

void Mat3Multiply(const Mat3* a, const Mat3* b, Mat3* out) {
  Mat3 t;
  for (int r = 0; r < 3; ++r)
    for (int c = 0; c < 3; ++c)
      t.m[3 * r + c] = a->m[3 * r] * b->m[c] + a->m[3 * r + 1] * b->m[3 + c] +
                       a->m[3 * r + 2] * b->m[6 + c];
  *out = t;
}

void Mat4Copy(const Mat4* src, Mat4* dst) { *dst = *src; }

void Mat4TransposeRotation(const Mat4* src, Mat4* dst) {
  // The copy allows src and dst to be the same matrix. For a pure rotation the transpose is also
  // the inverse.
  Mat4 s = *src;
  for (int r = 0; r < 3; ++r)
    for (int c = 0; c < 3; ++c) dst->m[4 * r + c] = s.m[4 * c + r];
}

void Vec3TransformVector(const Vec3* v, const Mat4* m, Point4* out) {
  // The components are read before out is written, so that the output may share storage with the
  // input.
  const float x = v->x, y = v->y, z = v->z;
  const float* a = m->m;
  out->x = x * a[0] + y * a[4] + z * a[8];
  out->y = x * a[1] + y * a[5] + z * a[9];
  out->z = x * a[2] + y * a[6] + z * a[10];
  out->w = 1.0f;
}

void Vec4MulMat4(const Point4* p, const Mat4* m, Point4* out) {
  const float x = p->x, y = p->y, z = p->z, w = p->w;
  const float* a = m->m;
  out->x = x * a[0] + y * a[4] + z * a[8] + w * a[12];
  out->y = x * a[1] + y * a[5] + z * a[9] + w * a[13];
  out->z = x * a[2] + y * a[6] + z * a[10] + w * a[14];
  out->w = x * a[3] + y * a[7] + z * a[11] + w * a[15];
}

void Vec3TransformPoints(const Vec3* src, const Mat4* m, Vec3* dst, int count) {
  const float* a = m->m;
  for (int i = 0; i < count; ++i) {
    // The fourth column is ignored, so this suits affine matrices, not projections that need a
    // divide by w.
    const float x = src[i].x, y = src[i].y, z = src[i].z;
    dst[i].x = x * a[0] + y * a[4] + z * a[8] + a[12];
    dst[i].y = x * a[1] + y * a[5] + z * a[9] + a[13];
    dst[i].z = x * a[2] + y * a[6] + z * a[10] + a[14];
  }
}

void Vec2TransformAffine(const Vec3* p, const Mat3* m, Vec3* out) {
  const float x = p->x, y = p->y, z = p->z;
  const float* a = m->m;
  // Elements 2, 5 and 8 are not read; the third column is taken to be that of an affine matrix.
  out->x = x * a[0] + y * a[3] + a[6];
  out->y = x * a[1] + y * a[4] + a[7];
  out->z = z;
}

// These defaults make both the forward and the inverse matrix the identity. Size and scale start
// at 1 because they are factors, and divisors in the inverse.
void EngInitTransform(ObjectTransform* t) {
  t->size = {1.0f, 1.0f, 1.0f};
  t->centreOffset = {0.0f, 0.0f, 0.0f};
  t->scale = {1.0f, 1.0f, 1.0f};
  t->rotation = {0.0f, 0.0f, 0.0f};
  t->reserved = {1.0f, 1.0f, 1.0f};
  t->position = {0.0f, 0.0f, 0.0f};
}

// The forward matrix S(size)*T(offset)*S(scale)*R*T(position), composed
// directly: the factors are so sparse that the products reduce to scaling
// the rotation's rows and moving the scaled offset through it.  The
// arithmetic is that of the full products less their multiplications by 0.
void EngTransformToMatrix(const ObjectTransform* t, Mat4* out) {
  Mat4 r;
  Mat4Rotation(&r, t->rotation.x, t->rotation.y, t->rotation.z);
  // Size and scale both act before the rotation, so their product scales its rows. The offset
  // comes after size and is therefore multiplied by scale only.
  const float k[3] = {t->size.x * t->scale.x, t->size.y * t->scale.y, t->size.z * t->scale.z};
  const float o[3] = {t->centreOffset.x * t->scale.x, t->centreOffset.y * t->scale.y,
                      t->centreOffset.z * t->scale.z};
  const float p[3] = {t->position.x, t->position.y, t->position.z};
  float* m = out->m;
  for (int i = 0; i < 3; ++i) {
    for (int c = 0; c < 3; ++c) m[4 * i + c] = k[i] * r.m[4 * i + c];
    m[4 * i + 3] = 0.0f;
  }
  // With no rotation, size 2, offset 1, scale 3 and position 10 on one axis, the factor is 6 and
  // the translation 3 + 10 = 13, so 1 maps to 19.
  for (int c = 0; c < 3; ++c)
    m[12 + c] = o[0] * r.m[c] + o[1] * r.m[4 + c] + o[2] * r.m[8 + c] + p[c];
  m[15] = 1.0f;
}

// The inverse T(-position)*Rinv*S(1/scale)*T(-offset)*S(1/size), built from
// the parts (not by inverting the forward matrix) and composed directly as
// above: Rinv's columns are scaled by 1/scale and 1/size, and the last row is
// -position through Rinv, scaled, shifted by -offset and scaled again.
void EngTransformToInverse(const ObjectTransform* t, Mat4* out) {
  Mat4 r;
  // Negated angles in reversed order undo the forward rotation.
  Mat4InverseRotation(&r, -t->rotation.x, -t->rotation.y, -t->rotation.z);
  const float is[3] = {1.0f / t->scale.x, 1.0f / t->scale.y, 1.0f / t->scale.z};
  const float iz[3] = {1.0f / t->size.x, 1.0f / t->size.y, 1.0f / t->size.z};
  const float c[3] = {t->centreOffset.x, t->centreOffset.y, t->centreOffset.z};
  const float p[3] = {-t->position.x, -t->position.y, -t->position.z};
  float* m = out->m;
  for (int i = 0; i < 3; ++i) {
    for (int k = 0; k < 3; ++k) m[4 * i + k] = r.m[4 * i + k] * is[k] * iz[k];
    m[4 * i + 3] = 0.0f;
  }
  for (int k = 0; k < 3; ++k) {
    float moved = p[0] * r.m[k] + p[1] * r.m[4 + k] + p[2] * r.m[8 + k];
    // Continuing the forward example, the factor is 1/6 and the translation (-10/3 - 1)/2 = -13/6,
    // which takes 19 back to 1.
    m[12 + k] = (moved * is[k] - c[k]) * iz[k];
  }
  m[15] = 1.0f;
}

void EngTransformMatrices(const ObjectTransform* t, Mat4* forward, Mat4* inverse) {
  EngTransformToMatrix(t, forward);
  EngTransformToInverse(t, inverse);
}

void EngApplySizeOffset(const ObjectTransform* t, const Mat4* m, Mat4* out) {
  Mat4 s, o;
  Mat4Scale(&s, t->size.x, t->size.y, t->size.z);
  Mat4Translation(&o, t->centreOffset.x, t->centreOffset.y, t->centreOffset.z);
  // Size and offset go on the right and so act after m. The second product reads out while writing
  // it, as Mat4Multiply permits.
  Mat4Multiply(m, &s, out);
  Mat4Multiply(out, &o, out);
}

void EngApplyInverseSizeOffset(const ObjectTransform* t, const Mat4* m, Mat4* out) {
  Mat4 s, o, f;
  Mat4Translation(&o, -t->centreOffset.x, -t->centreOffset.y, -t->centreOffset.z);
  Mat4Scale(&s, 1.0f / t->size.x, 1.0f / t->size.y, 1.0f / t->size.z);
  // The offset is undone before the size, the reverse of the forward order, and the combined
  // factor acts ahead of m.
  Mat4Multiply(&o, &s, &f);
  Mat4Multiply(&f, m, out);
}

void EngSizeOffsetMatrices(const ObjectTransform* t, const Mat4* forward, const Mat4* inverse,
                           Mat4* forwardOut, Mat4* inverseOut) {
  // Both inputs are read before either output is written, so the outputs
  // may be the inputs.
  Mat4 f, i;
  // If inverse undoes forward, the results still undo each other: the factor put before forward is
  // the inverse of the one put after inverse.
  EngApplyInverseSizeOffset(t, forward, &f);
  EngApplySizeOffset(t, inverse, &i);
  *forwardOut = f;
  *inverseOut = i;
}

void EngMatrixToAngles(Mat4* m, Vec3* angles) {
  Mat4 r;
  // a aliases the matrix, so each angle below is read from what the previous multiplication left.
  float* a = m->m;
  // In Rx*Ry*Rz row 0 is (cos y cos z, cos y sin z, -sin y), so its first two elements give z.
  float z = std::atan2(a[1], a[0]);
  // When a[1] is negligible, z is set to 0 and the other angles carry the rotation. A half turn
  // about z thus comes back as half turns about x and y, which is the same rotation.
  if (std::fabs(a[1]) <= 0.00001f) z = 0.0f;
  Mat4AxisRotation(&r, kAxisZ, -z);
  Mat4Multiply(m, &r, m);
  // With z removed, row 0 is (cos y, 0, -sin y).
  float y = std::atan2(-a[2], a[0]);
  Mat4AxisRotation(&r, kAxisY, -y);
  Mat4Multiply(m, &r, m);
  // Only the x rotation remains, with its sine in row 1 and its cosine in row 2. Unequal scales on
  // those rows would skew the angle, so the input should carry none.
  float x = std::atan2(a[6], a[10]);
  Mat4AxisRotation(&r, kAxisX, -x);
  Mat4Multiply(m, &r, m);
  angles->x = x;
  angles->y = y;
  angles->z = z;
}
