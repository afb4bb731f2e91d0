// Matrix arithmetic and the object transform.
//
// Matrices use row vectors: a point (x, y, z, 1) is multiplied from the left,
// the translation stands in the last row (indices 12, 13, 14), and a product
// A*B applies A first and B second.  Elements are stored row by row, the
// element of row r and column c at index 4r + c (3r + c for Mat3).
//
// The operations work on caller-owned storage, keep no state, allocate
// nothing and check nothing: a zero size or scale component gives an
// infinite inverse row, as IEEE division does.
#pragma once

#include <cstdint>

#include "engine/vector.h"

struct Mat4 {
  float m[16];
};

// A 3x3 matrix with the same conventions; also a 2D affine matrix with its
// translation in row 2 (indices 6 and 7).
struct Mat3 {
  float m[9];
};

// What places an object, a key or a map channel.  The forward matrix applies
// size, centre offset, scale, the rotations about x, then y, then z, and last
// the position.  `reserved` is carried along and stored but enters no
// computation.  Eighteen floats in this order; the stored form is written
// field by field by the stream code.
struct ObjectTransform {
  Vec3 size;
  Vec3 centreOffset;
  Vec3 scale;
  Vec3 rotation;
  Vec3 reserved;
  Vec3 position;
};

enum : int16_t { kAxisX = 0, kAxisY = 1, kAxisZ = 2 };

// Builders; each overwrites its output.
void Mat4Identity(Mat4* m);
void Mat3Identity(Mat3* m);
void Mat4Scale(Mat4* m, float sx, float sy, float sz);
void Mat4Translation(Mat4* m, float tx, float ty, float tz);
// Rx, Ry or Rz of the angle for axis code 0, 1 or 2; any other code leaves
// the matrix untouched.
void Mat4AxisRotation(Mat4* m, int16_t axis, float angle);
// Rx(ax)*Ry(ay)*Rz(az).
void Mat4Rotation(Mat4* m, float ax, float ay, float az);
// Rz(az)*Ry(ay)*Rx(ax): with the negated angles, the inverse of Mat4Rotation.
void Mat4InverseRotation(Mat4* m, float ax, float ay, float az);
// Rotation about an axis of any non-zero length (normalised here).
void Mat4AxisAngle(Mat4* m, Vec3 axis, float angle);

// out = a*b; out may be a or b.
void Mat4Multiply(const Mat4* a, const Mat4* b, Mat4* out);
void Mat3Multiply(const Mat3* a, const Mat3* b, Mat3* out);
void Mat4Copy(const Mat4* src, Mat4* dst);
// Writes the transpose of the source's upper-left 3x3 block into the
// destination's upper-left block; the other seven elements stay as they are.
void Mat4TransposeRotation(const Mat4* src, Mat4* dst);

// out = (x, y, z, 1)*m, w not divided out.  The input may be the output.
// (Inline: a loop that reads the point back right after an out-of-line call
// waits for its four stores to be forwarded as wider loads.)
inline void Vec3TransformPoint(const Vec3* p, const Mat4* m, Point4* out) {
  const float x = p->x, y = p->y, z = p->z;
  const float* a = m->m;
  out->x = x * a[0] + y * a[4] + z * a[8] + a[12];
  out->y = x * a[1] + y * a[5] + z * a[9] + a[13];
  out->z = x * a[2] + y * a[6] + z * a[10] + a[14];
  out->w = x * a[3] + y * a[7] + z * a[11] + a[15];
}
// out xyz = (x, y, z, 0)*m, out w = 1.  The input may be the output.
void Vec3TransformVector(const Vec3* v, const Mat4* m, Point4* out);
void Vec4MulMat4(const Point4* p, const Mat4* m, Point4* out);
// Each point as by Vec3TransformPoint, without w.  A count below 1 does
// nothing; source and destination must not overlap.
void Vec3TransformPoints(const Vec3* src, const Mat4* m, Vec3* dst, int count);
// x' = x*m0 + y*m3 + m6, y' = x*m1 + y*m4 + m7; z is copied through.
void Vec2TransformAffine(const Vec3* p, const Mat3* m, Vec3* out);

// Object transforms.
void EngInitTransform(ObjectTransform* t);
void EngTransformToMatrix(const ObjectTransform* t, Mat4* out);
void EngTransformToInverse(const ObjectTransform* t, Mat4* out);
void EngTransformMatrices(const ObjectTransform* t, Mat4* forward, Mat4* inverse);
// out = m * S(size) * T(centre offset).
void EngApplySizeOffset(const ObjectTransform* t, const Mat4* m, Mat4* out);
// out = T(-centre offset) * S(1/size) * m.
void EngApplyInverseSizeOffset(const ObjectTransform* t, const Mat4* m, Mat4* out);
// forwardOut = T(-centre offset) * S(1/size) * forward;
// inverseOut = inverse * S(size) * T(centre offset).
// A child's world matrices are made from its parent's this way, so that the
// child does not inherit the parent's size and centre offset.
void EngSizeOffsetMatrices(const ObjectTransform* t, const Mat4* forward, const Mat4* inverse,
                           Mat4* forwardOut, Mat4* inverseOut);
// The angles (x, y, z) that Mat4Rotation turns back into the matrix's
// rotation.  Works on the matrix it is given: on return it holds what is left
// after the three inverse rotations.
void EngMatrixToAngles(Mat4* m, Vec3* angles);
