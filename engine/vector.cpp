/*
 * Does the arithmetic for small float vectors and rays on records the caller owns; no state is
 * kept between calls. Most operations take components by value or write straight to an output
 * record. Rays lean on the matrix code for transforms, and points along them are evaluated as
 * origin plus a multiple of the direction.
 */
#include "engine/vector.h"

#include <cmath>

#include "engine/matrix.h"

void Vec3Sub(Vec3* out, const Vec3* a, const Vec3* b) {
  out->x = b->x - a->x;
  out->y = b->y - a->y;
  out->z = b->z - a->z;
}

void Vec3Normalize(Vec3* v) {
  float len = std::sqrt(v->x * v->x + v->y * v->y + v->z * v->z);
  // Without this exit a zero vector would become NaN through 0/0; there is no tolerance, so a very
  // short vector is still scaled up.
  if (len == 0.0f) return;
  v->x /= len;
  v->y /= len;
  v->z /= len;
}

void Vec2Normalize(Vec2* v) {
  float len = std::sqrt(v->x * v->x + v->y * v->y);
  if (len == 0.0f) return;
  v->x /= len;
  v->y /= len;
}

void Vec3Cross(Vec3* out, float ax, float ay, float az, float bx, float by, float bz) {
  out->x = ay * bz - az * by;
  out->y = az * bx - ax * bz;
  out->z = ax * by - ay * bx;
}

void Vec3ProjectOnPlane(Vec3* out, float vx, float vy, float vz, float nx, float ny, float nz) {
  // Dividing by n's squared length is what lets n have any non-zero length: v = (3, 4, 0) with n =
  // (0, 2, 0) gives k = 8/4 = 2 and the result (3, 0, 0).
  float k = (vx * nx + vy * ny + vz * nz) / (nx * nx + ny * ny + nz * nz);
  out->x = vx - k * nx;
  out->y = vy - k * ny;
  out->z = vz - k * nz;
}

void Vec2Midpoint(const Vec2* a, const Vec2* b, Vec2* out) {
  out->x = (a->x + b->x) / 2.0f;
  out->y = (a->y + b->y) / 2.0f;
}

float Vec2Cross(float ax, float ay, float bx, float by) { return ax * by - bx * ay; }

float Vec2Angle(float ax, float ay, float bx, float by) {
  // Both vectors must have non-zero length, or the quotient is 0/0.
  float q = (ax * bx + ay * by) / (std::sqrt(ax * ax + ay * ay) * std::sqrt(bx * bx + by * by));
  if (q > 1.0f) q = 1.0f;
  return std::acos(q);
}

float Vec3Angle(float ax, float ay, float az, float bx, float by, float bz) {
  float q = (ax * bx + ay * by + az * bz) /
            (std::sqrt(ax * ax + ay * ay + az * az) * std::sqrt(bx * bx + by * by + bz * bz));
  if (q > 1.0f) q = 1.0f;
  return std::acos(q);
}

void RayPointAt(Point4* out, const Ray* ray, double t) {
  out->x = (float)(ray->origin.x + t * ray->direction.x);
  out->y = (float)(ray->origin.y + t * ray->direction.y);
  out->z = (float)(ray->origin.z + t * ray->direction.z);
  out->w = 1.0f;
}

void RayPointAt3(Vec3* out, const Ray* ray, double t) {
  out->x = (float)(ray->origin.x + t * ray->direction.x);
  out->y = (float)(ray->origin.y + t * ray->direction.y);
  out->z = (float)(ray->origin.z + t * ray->direction.z);
}

void RayTransform(const Ray* ray, const Mat4* m, Ray* out) {
  // Origin and direction are both copied before the first write, so out may be the same ray.
  Vec3 o = {ray->origin.x, ray->origin.y, ray->origin.z};
  Vec3 d = {ray->direction.x, ray->direction.y, ray->direction.z};
  Vec3TransformPoint(&o, m, &out->origin);
  Vec3TransformVector(&d, m, &out->direction);
}
