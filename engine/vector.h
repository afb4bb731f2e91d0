// The engine's small geometric records: 3D and 2D vectors, homogeneous
// points and rays, with the plain operations on them.  Everything works on
// caller-owned records.
#pragma once

struct Mat4;

struct Vec3 {
  float x, y, z;
};

struct Vec2 {
  float x, y;
};

struct Point4 {
  float x, y, z, w;
};

// A ray: origin and direction.  The direction need not have unit length; a
// distance t along the ray counts in multiples of the direction.
struct Ray {
  Point4 origin;
  Point4 direction;
};

// out = b - a.
void Vec3Sub(Vec3* out, const Vec3* a, const Vec3* b);
// Divides by the length in place; a vector of length exactly 0 stays zero.
void Vec3Normalize(Vec3* v);
void Vec2Normalize(Vec2* v);
// out = a x b.
void Vec3Cross(Vec3* out, float ax, float ay, float az, float bx, float by, float bz);
// out = v less its component along n (n need not have unit length).
void Vec3ProjectOnPlane(Vec3* out, float vx, float vy, float vz, float nx, float ny, float nz);
// out = (a + b) / 2.
void Vec2Midpoint(const Vec2* a, const Vec2* b, Vec2* out);
// ax*by - bx*ay.
float Vec2Cross(float ax, float ay, float bx, float by);
// The angle between two vectors: acos of the normalised dot product, the
// quotient first cut to at most 1 (rounding can push it just above).
float Vec2Angle(float ax, float ay, float bx, float by);
float Vec3Angle(float ax, float ay, float az, float bx, float by, float bz);

// origin + t * direction, with w = 1.
void RayPointAt(Point4* out, const Ray* ray, double t);
void RayPointAt3(Vec3* out, const Ray* ray, double t);
// The origin as a point and the direction as a vector through the matrix;
// out may be the input.
void RayTransform(const Ray* ray, const Mat4* m, Ray* out);
