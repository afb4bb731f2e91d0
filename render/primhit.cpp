// Ray tests of the analytic object types, of lathes and extruded outlines,
// and of boxes.

#include <cmath>

#include "engine/contour.h"
#include "engine/numeric.h"
#include "engine/outline.h"
#include "render/prim.h"

// Solves for the ray parameters at which an object-space ray crosses each analytic shape, a lathe,
// an extruded outline or a box. Every ray test clears the caller's chain and appends one record
// per crossing through a HitList, with distance, point, normal and an entry flag that is 1 going
// in and 0 coming out. The closed shapes take the flag from the root or face, while lathes and
// outlines list crossings unordered, then sort them and alternate the flags. The quadratic tests
// also list crossings behind the origin, with negative distances. Records are linked at once, so
// running out of them keeps the hits already found.
RndTypeHooks gRndTypeHooks;

namespace {

// Stands for an unbounded distance while the cube's interval is being narrowed.
constexpr double kFloatMax = 3.4028234663852886e38;
// Below this the sphere, cylinder and cone quadratics count as missed, which also avoids listing
// two nearly equal roots.
constexpr float kMinDiscriminant = 1e-9f;

// Appends to the chain in listing order.
struct HitList {
  HitRecord** head;
  // Lets Add append without walking the chain. Sorting reorders the records and makes this stale,
  // so nothing may be added after SortAlternating.
  HitRecord* tail = nullptr;
  bool full = false;  // a record could not be had: list nothing more

  // Clears the caller's chain, so a test must construct its list before any early return; the
  // pointer must not be null.
  explicit HitList(HitRecord** h) : head(h) { *head = nullptr; }

  HitRecord* Add(double t, int16_t entry) {
    if (full) return nullptr;
    HitRecord* h = RndNewHit();
    if (!h) {
      full = true;
      return nullptr;
    }
    h->distance = t;
    h->entry = entry;
    h->point = {0.0f, 0.0f, 0.0f};
    h->normal = {0.0f, 0.0f, 0.0f, 0.0f};
    // The record joins the chain before the caller fills in its point and normal, so those must be
    // set straight after Add returns.
    if (tail) tail->next = h;
    else *head = h;
    tail = h;
    return h;
  }
};

void SetNormal(HitRecord* h, float x, float y, float z) { h->normal = {x, y, z, 0.0f}; }

// Sorted by distance, entry flags alternating from the nearest.
void SortAlternating(HitRecord** head) {
  RndSortHits(head);
  // The nearest crossing is taken as an entry, so distances 2, 5, 7 and 9 get flags 1, 0, 1 and 0.
  // One missed or doubled crossing would invert all flags behind it.
  int16_t flag = 1;
  for (HitRecord* h = *head; h; h = h->next) {
    h->entry = flag;
    flag = (int16_t)(1 - flag);
  }
}

}  // namespace

// --- Sphere, square, plane ---------------------------------------------------------

int32_t RndRayHitSphere(const Ray* ray, HitRecord** hits, SceneObject*) {
  HitList list(hits);
  const Point4& o = ray->origin;
  const Point4& d = ray->direction;
  const double a = (double)d.x * d.x + (double)d.y * d.y + (double)d.z * d.z;
  // Half the usual linear coefficient, so the roots need no factors of 2 or 4. From (0, 0, 3)
  // along (0, 0, -1): a = 1, b = -3, c = 8, disc = 1, and the roots are 2 and 4.
  const double b = (double)d.x * o.x + (double)d.y * o.y + (double)d.z * o.z;
  const double c = (double)o.x * o.x + (double)o.y * o.y + (double)o.z * o.z - 1.0;
  const double disc = b * b - c * a;
  // A zero direction gives disc = 0 and also leaves here, before the division by a.
  if (disc < kMinDiscriminant) return 0;  // a tangent ray misses
  const double s = std::sqrt(disc);
  const double t[2] = {-(s + b) / a, (s - b) / a};
  for (int i = 0; i < 2; ++i) {
    HitRecord* h = list.Add(t[i], (int16_t)(i == 0 ? 1 : 0));
    if (!h) break;
    Vec3 p;
    RayPointAt3(&p, ray, t[i]);
    // Normalizing removes rounding error, and on the unit sphere the point is also its own normal.
    Vec3Normalize(&p);
    h->point = p;
    SetNormal(h, p.x, p.y, p.z);
  }
  return 0;
}

static int32_t PlanarHit(const Ray* ray, HitRecord** hits, bool bounded) {
  HitList list(hits);
  const Point4& o = ray->origin;
  const Point4& d = ray->direction;
  // A ray parallel to the plane misses, even when it lies in it.
  if (d.z == 0.0f) return 0;
  const double t = -(double)o.z / d.z;
  if (bounded) {
    const double x = o.x + t * d.x, y = o.y + t * d.y;
    if (x < -1.0 || x > 1.0 || y < -1.0 || y > 1.0) return 0;  // the edges are inside
  }
  // The normal faces +z, so a ray travelling down enters and one travelling up leaves.
  HitRecord* h = list.Add(t, (int16_t)(d.z < 0.0f ? 1 : 0));
  if (!h) return 0;
  RayPointAt3(&h->point, ray, t);
  SetNormal(h, 0.0f, 0.0f, 1.0f);
  return 0;
}

int32_t RndRayHitSquare(const Ray* ray, HitRecord** hits, SceneObject*) {
  return PlanarHit(ray, hits, true);
}

int32_t RndRayHitPlane(const Ray* ray, HitRecord** hits, SceneObject*) {
  return PlanarHit(ray, hits, false);
}

// --- Cube ----------------------------------------------------------------------------

namespace {

// The best candidate so far for one end of the ray's stretch inside the cube.
struct SlabEnd {
  double distance;
  Vec3 point;
  Vec3 normal;
};

// One face plane n.p = 1 of the cube.
void CubeSlab(const Ray* ray, const float n[3], SlabEnd* entry, SlabEnd* exit) {
  const Point4& o = ray->origin;
  const Point4& d = ray->direction;
  // e is the origin's distance below the face plane, positive on the inner side; v is the speed
  // along the outward normal.
  const double e = 1.0 - ((double)n[0] * o.x + (double)n[1] * o.y + (double)n[2] * o.z);
  const double v = (double)n[0] * d.x + (double)n[1] * d.y + (double)n[2] * d.z;
  if (v == 0.0) {
    // A ray lying in the face plane has e = 0 and is treated as outside.
    if (e > 0.0) return;
    entry->distance = kFloatMax;  // outside the slab, running along it
    exit->distance = -kFloatMax;
    return;
  }
  const double t = e / v;
  SlabEnd* end = nullptr;
  // Moving against the normal enters and moving with it leaves. The latest entry and the earliest
  // exit bound the part that is inside all the faces.
  if (v < 0.0 && t > entry->distance) end = entry;
  else if (v > 0.0 && t < exit->distance) end = exit;
  if (!end) return;
  end->distance = t;
  RayPointAt3(&end->point, ray, t);
  float* p = &end->point.x;
  for (int i = 0; i < 3; ++i)
    if (n[i] != 0.0f) p[i] = n[i];  // exactly on the face
  end->normal = {n[0], n[1], n[2]};
}

}  // namespace

int32_t RndRayHitCube(const Ray* ray, HitRecord** hits, SceneObject*) {
  HitList list(hits);
  static const float kPlanes[6][3] = {{0, 0, 1},  {0, 1, 0},  {1, 0, 0},
                                      {0, 0, -1}, {0, -1, 0}, {-1, 0, 0}};
  // Starts unbounded and is narrowed face by face. From (0, 0, 3) along (0, 0, -1), face +z sets
  // the entry to 2 and face -z the exit to 4; the x and y faces change nothing.
  SlabEnd entry = {-kFloatMax, {0, 0, 0}, {0, 0, 0}};
  SlabEnd exit = {kFloatMax, {0, 0, 0}, {0, 0, 0}};
  for (int i = 0; i < 6; ++i) {
    if (i >= 2 && !(exit.distance > entry.distance)) break;
    CubeSlab(ray, kPlanes[i], &entry, &exit);
  }
  if (exit.distance < entry.distance) return 0;
  const SlabEnd* ends[2] = {&entry, &exit};
  for (int i = 0; i < 2; ++i) {
    HitRecord* h = list.Add(ends[i]->distance, (int16_t)(i == 0 ? 1 : 0));
    if (!h) break;
    h->point = ends[i]->point;
    SetNormal(h, ends[i]->normal.x, ends[i]->normal.y, ends[i]->normal.z);
  }
  return 0;
}

// --- Cylinder and cone ---------------------------------------------------------------

namespace {

void AddCap(HitList* list, double t, float x, float y, float z, int16_t entry) {
  HitRecord* h = list->Add(t, entry);
  if (!h) return;
  h->point = {x, y, z};
  // Only the sign of z picks the side, which suits caps at z = 1 and z = -1.
  SetNormal(h, 0.0f, 0.0f, z > 0.0f ? 1.0f : -1.0f);
}

// A disc of radius 1 at height z: listed when the ray crosses it inside the
// rim.  A level ray (d.z = 0) never does.
void DiscHit(HitList* list, const Ray* ray, float z, int16_t entry) {
  const Point4& o = ray->origin;
  const Point4& d = ray->direction;
  if (d.z == 0.0f) return;
  const double t = ((double)z - o.z) / d.z;
  const float x = (float)(o.x + t * d.x), y = (float)(o.y + t * d.y);
  if (x * x + y * y < 1.0f) AddCap(list, t, x, y, z, entry);
}

}  // namespace

int32_t RndRayHitCylinder(const Ray* ray, HitRecord** hits, SceneObject*) {
  HitList list(hits);
  const Point4& o = ray->origin;
  const Point4& d = ray->direction;
  const double a = (double)d.x * d.x + (double)d.y * d.y;
  // The side quadratic would divide by a, so rays parallel to the axis are handled apart.
  if (a == 0.0) {
    // Along the axis: only the caps ahead of the origin, at its own x and y.
    if ((double)o.x * o.x + (double)o.y * o.y > 1.0) return 0;
    if (d.z > 0.0f) {
      // The far cap is listed first: from z = -3 with d.z = 1 this gives the exit at 4, then the
      // entry at 2. From z = 0 only the exit at 1 is listed.
      if (o.z < 1.0f) AddCap(&list, (1.0 - o.z) / d.z, o.x, o.y, 1.0f, 0);
      if (o.z < -1.0f) AddCap(&list, (-1.0 - o.z) / d.z, o.x, o.y, -1.0f, 1);
    } else if (d.z < 0.0f) {
      if (o.z > 1.0f) AddCap(&list, (1.0 - o.z) / d.z, o.x, o.y, 1.0f, 1);
      if (o.z > -1.0f) AddCap(&list, (-1.0 - o.z) / d.z, o.x, o.y, -1.0f, 0);
    }
    return 0;
  }
  const double b = (double)d.x * o.x + (double)d.y * o.y;
  const double disc = b * b - ((double)o.x * o.x + (double)o.y * o.y - 1.0) * a;
  if (disc >= kMinDiscriminant) {
    const double s = std::sqrt(disc);
    const double t[2] = {-(s + b) / a, (s - b) / a};
    for (int i = 0; i < 2; ++i) {
      const float z = (float)(o.z + t[i] * d.z);
      if (!(z > -1.0f && z < 1.0f)) continue;  // the caps cover z = +-1
      Vec3 p;
      RayPointAt3(&p, ray, t[i]);
      const float theta = std::atan2(p.y, p.x);
      // Rebuilding the point from its angle puts it on radius 1, free of the error in the ray
      // point.
      const float c = std::cos(theta), sn = std::sin(theta);
      HitRecord* h = list.Add(t[i], (int16_t)(i == 0 ? 1 : 0));
      if (!h) return 0;
      h->point = {c, sn, z};
      SetNormal(h, c, sn, 0.0f);
    }
  }
  // The caps are tested even when the side gave nothing, as a steep ray may pass through both caps
  // without touching the wall.
  DiscHit(&list, ray, 1.0f, (int16_t)(d.z <= 0.0f ? 1 : 0));
  DiscHit(&list, ray, -1.0f, (int16_t)(d.z > 0.0f ? 1 : 0));
  return 0;
}

int32_t RndRayHitCone(const Ray* ray, HitRecord** hits, SceneObject*) {
  HitList list(hits);
  const Point4& o = ray->origin;
  const Point4& d = ray->direction;
  // The surface is x*x + y*y = ((1 - z) / 2) squared. From (2, 0, 0) along (-1, 0, 0): a = 1, b =
  // -2, c = 3.75, and the roots 1.5 and 2.5 hit at x = 0.5 and -0.5.
  const double a = (double)d.x * d.x + (double)d.y * d.y - 0.25 * d.z * d.z;
  if (a == 0.0) return 0;  // parallel to the slant: not even the base is tested
  const double b = (double)d.x * o.x + (double)d.y * o.y + 0.25 * (1.0 - o.z) * d.z;
  const double half = 0.5 * ((double)o.z - 1.0);
  const double c = (double)o.x * o.x + (double)o.y * o.y - half * half;
  const double disc = b * b - c * a;
  if (disc >= kMinDiscriminant) {
    const double s = std::sqrt(disc);
    const double t[2] = {-(s + b) / a, (s - b) / a};
    for (int i = 0; i < 2; ++i) {
      const float z = (float)(o.z + t[i] * d.z);
      // This also drops the mirrored cone above the apex. For a steep ray a is negative and the
      // roots swap order, but one of them lies on the mirror, and the one left still has the right
      // flag: going down it is the first, going up the second.
      if (!(z > -1.0f && z < 1.0f)) continue;
      Vec3 p;
      RayPointAt3(&p, ray, t[i]);
      const float theta = std::atan2(p.y, p.x);
      const float c2 = std::cos(theta), sn = std::sin(theta);
      const float r = 0.5f * (1.0f - z);
      HitRecord* h = list.Add(t[i], (int16_t)(i == 0 ? 1 : 0));
      if (!h) return 0;
      h->point = {r * c2, r * sn, z};
      // Perpendicular to the slant but not of unit length.
      SetNormal(h, c2, sn, 0.5f);
    }
  }
  DiscHit(&list, ray, -1.0f, (int16_t)(d.z > 0.0f ? 1 : 0));
  return 0;
}

// --- Profile normals shared by lathes and outlines ---------------------------------------

namespace {

// The normal of a profile or contour segment at parameter s: the start
// point's first vector when both ends are corners, else the two vectors
// interpolated (and then the segment's own normal is the geometric one).
bool SegmentNormal(const ContourPoint* p0, const ContourPoint* p1, double s, Vec2* out) {
  if (p0->kind == kPointCorner && p1->kind == kPointCorner) {
    *out = p0->startNormal;
    // False tells the caller that no separate geometric normal is needed.
    return false;
  }
  const float fs = (float)s;
  // At s = 0.25 the result is three quarters of the start vector and one quarter of the end
  // vector; it is not normalized again.
  out->x = (1.0f - fs) * p0->startNormal.x + fs * p0->endNormal.x;
  out->y = (1.0f - fs) * p0->startNormal.y + fs * p0->endNormal.y;
  return true;
}

// A 2D profile normal (radius, height) at the point, in 3D.
Vec3 LatheShadingNormal(const Vec3& p, float nr, float nh) {
  // Scaling by the distance from the axis avoids a division. At x = 3, y = 4 the profile normal
  // (1, 0) becomes (3, 4, 0) and (0, 1) becomes (0, 0, 5); on the axis the result is zero.
  return {p.x * nr, p.y * nr, std::sqrt(p.x * p.x + p.y * p.y) * nh};
}

// Ray terms worked out once and shared by all profile segments. B and C have different meanings
// for level and sloping rays, so they must be read together with the level flag.
struct LatheRay {
  double A, B, C, E;
  bool level;
};

// Lists the crossings of one profile segment.
void LatheSegment(HitList* list, const Ray* ray, const LatheRay& q, const ContourPoint* p0,
                  const ContourPoint* p1) {
  const Point4& o = ray->origin;
  const Point4& d = ray->direction;
  const double r0 = p0->x, h0 = p0->y;
  const double dr = (double)p1->x - p0->x, dh = (double)p1->y - p0->y;
  double roots[2];   // segment parameters s
  double dists[2];   // ray parameters t
  int found = 0;
  if (!q.level) {
    // Height replaces t as the unknown: the ray's squared radius times E equals A*h*h + B*h + C,
    // and the segment's radius and height are put in as functions of s. For the segment (1, 1) to
    // (1, -1) and a ray from (3, 0, 2) along (-1, 0, -1), s is 0.5 or 1.5; only 0.5 is kept,
    // giving t = 2.
    const double qa = dh * dh * q.A - dr * dr * q.E;
    if (qa == 0.0) return;
    const double hb = 0.5 * q.B * dh + dh * h0 * q.A - dr * q.E * r0;
    const double disc = hb * hb - (h0 * q.B + h0 * h0 * q.A - r0 * r0 * q.E + q.C) * qa;
    if (disc < 0.0) return;
    const double sq = std::sqrt(disc);
    const double s[2] = {-(sq + hb) / qa, (sq - hb) / qa};
    for (double si : s) {
      // The start is left out and the end kept, so a crossing at a point shared by two segments is
      // listed once and the alternating flags stay in step.
      if (!(si > 1e-9 && si <= 1.0)) continue;
      roots[found] = si;
      dists[found] = (si * dh + h0 - o.z) / d.z;
      ++found;
    }
  } else {
    if (dh == 0.0 || q.A == 0.0) return;
    // A level ray meets the segment at one height only, so s is fixed first; the ray is then cut
    // with the circle of that radius, and both hits share s.
    const double s = (o.z - h0) / dh;
    if (!(s > 1e-9 && s <= 1.0)) return;
    const double rho = r0 + s * dr;
    const double disc = q.B * q.B - (q.C - rho * rho) * q.A;
    if (disc < 0.0) return;
    const double sq = std::sqrt(disc);
    roots[0] = roots[1] = s;
    dists[0] = -(sq + q.B) / q.A;
    dists[1] = (sq - q.B) / q.A;
    found = 2;
  }
  for (int i = 0; i < found; ++i) {
    // The flag 0 is provisional; SortAlternating sets it once all segments are done.
    HitRecord* h = list->Add(dists[i], 0);
    if (!h) return;
    RayPointAt3(&h->point, ray, dists[i]);
    Vec2 n;
    const bool curved = SegmentNormal(p0, p1, roots[i], &n);
    Vec3 sn = LatheShadingNormal(h->point, n.x, n.y);
    const bool negative = r0 + roots[i] * dr < 0.0;
    // At a negative profile radius the hit's x and y point the other way, so z is turned as well
    // to keep the normal on its line.
    if (negative) sn.z = -sn.z;
    SetNormal(h, sn.x, sn.y, sn.z);
    if (curved) {
      // The segment's direction turned by a quarter: from (1, 1) to (1, -1) this is (2, 0), which
      // points away from the axis.
      Vec2 g = {(float)-dh, (float)dr};
      Vec2Normalize(&g);
      Vec3 gn = LatheShadingNormal(h->point, g.x, g.y);
      if (negative) gn.z = -gn.z;
      h->geometricNormal = gn;
      h->hasGeometricNormal = 1;
    }
  }
}

}  // namespace

int32_t RndRayHitLathe(const Ray* ray, HitRecord** hits, SceneObject* object) {
  HitList list(hits);
  Outline outline = object ? (Outline)EngGetAttachment(object, kAttachOutline) : nullptr;
  if (!outline) return 0;
  const Contour* profile = EngOutlineChain(outline, kChainPlusX);
  const int n = profile->pointCount;
  if (n < 2 || !profile->first) return 0;
  const Point4& o = ray->origin;
  const Point4& d = ray->direction;
  LatheRay q;
  // A tolerance and not an exact zero test, because the sloping form divides by d.z.
  q.level = EngNearlyEqual(d.z, 0.0f, 1e-5f) != 0;
  q.A = (double)d.x * d.x + (double)d.y * d.y;
  const double dot = (double)d.x * o.x + (double)d.y * o.y;
  if (q.level) {
    q.B = dot;
    q.C = (double)o.x * o.x + (double)o.y * o.y;
    q.E = 0.0;
  } else {
    q.B = 2.0 * (dot * d.z - o.z * q.A);
    const double u = (double)d.x * o.z - (double)d.z * o.x;
    const double v = (double)d.y * o.z - (double)d.z * o.y;
    q.C = u * u + v * v;
    q.E = (double)d.z * d.z;
  }
  const ContourPoint* p = profile->first;
  // The profile is taken as open: n points give n - 1 segments.
  for (int i = 0; i + 1 < n && !list.full; ++i, p = p->next)
    LatheSegment(&list, ray, q, p, p->next);
  if (*hits) SortAlternating(hits);
  return 0;
}

// --- Extruded outlines and text ----------------------------------------------------------

int32_t RndRayHitOutline(const Ray* callerRay, HitRecord** hits, SceneObject* object) {
  *hits = nullptr;
  Outline outline = object ? (Outline)EngGetAttachment(object, kAttachOutline) : nullptr;
  if (!outline) return 0;
  const bool pick = gRndTypeHooks.pickRays && gRndTypeHooks.pickRays();
  const bool straight = EngOutlineChain(outline, kChainPlusX)->pointCount <= 2 &&
                        object->objectMesh && object->objectMesh->startCap != 0;
  if (!pick && !straight) {
    // Set again on each call, since the same object may be tested through its mesh for one ray and
    // analytically for another.
    object->hitNormal = gEngSceneHooks.meshHitNormal;
    return gEngSceneHooks.rayHitMesh ? gEngSceneHooks.rayHitMesh(callerRay, hits, object) : 0;
  }
  object->hitNormal = nullptr;
  HitList list(hits);
  Contour* cross = EngOutlineChain(outline, kChainCross);
  // Must run before the edge loop, which reads the closed flag to decide whether the last edge has
  // a wall.
  EngMarkClosedContours(cross);

  Ray ray = *callerRay;
  if (ray.direction.z == 0.0f) ray.direction.z = 1e-5f;
  // Caps are found by counting edge crossings, and a ray straight along z would cross none; the
  // slight tilt keeps the count working.
  if (ray.direction.x == 0.0f && ray.direction.y == 0.0f) ray.direction.x = 1e-5f;
  const Point4& o = ray.origin;
  const Point4& d = ray.direction;
  const double ta = (1.0 - o.z) / d.z, tb = (-1.0 - o.z) / d.z;
  const double tNear = ta < tb ? ta : tb, tFar = ta < tb ? tb : ta;

  int sideCount = 0, farCount = 0;
  for (const Contour* c = cross; c && !list.full; c = c->next) {
    const ContourPoint* p = c->first;
    if (!p) continue;
    for (int i = 0; i < c->pointCount; ++i, p = p->next) {
      // The last point's next must lead back to the first, as the loop runs over pointCount edges,
      // the closing one included.
      const ContourPoint* q = p->next;
      const double x0 = p->x, y0 = p->y, x1 = q->x, y1 = q->y;
      const double l = d.y * (x1 - x0) - d.x * (y1 - y0);
      if (l == 0.0) continue;
      const double s = (d.y * (o.x - x0) - d.x * (o.y - y0)) / l;
      // Leaving out the start counts a shared corner once, which the odd and even tests below
      // depend on.
      if (!(s > 1e-9 && s <= 1.0)) continue;
      const double t = ((y0 - o.y) * (x1 - x0) - (x0 - o.x) * (y1 - y0)) / l;
      if (t <= tNear) continue;
      if (t >= tFar) {
        ++farCount;
        continue;
      }
      ++sideCount;
      // The closing edge of an open contour bounds the caps but has no wall.
      if (i == c->pointCount - 1 && !c->closed) continue;
      HitRecord* h = list.Add(t, 0);
      if (!h) break;
      Vec2 n;
      const bool curved = SegmentNormal(p, q, s, &n);
      SetNormal(h, n.x, n.y, 0.0f);
      if (curved) {
        Vec2 g = {(float)-(y1 - y0), (float)(x1 - x0)};
        Vec2Normalize(&g);
        h->geometricNormal = {g.x, g.y, 0.0f};
        h->hasGeometricNormal = 1;
      }
    }
  }
  // An odd number of crossings beyond the far plane means the ray leaves through that cap. For the
  // square -1..1 and a ray from (0, 0, 3) along (0.2, 0, -1), the edge x = 1 lies at t = 5, past
  // tFar = 4, so a cap hit is added at 4.
  if (farCount % 2 == 1) {
    ++sideCount;
    if (HitRecord* h = list.Add(tFar, 0)) SetNormal(h, 0.0f, 0.0f, 1.0f);
  }
  // The far cap is already in the count, so an odd total means the ray came in through the near
  // cap; in the same example it is hit at 2.
  if (sideCount % 2 == 1) {
    if (HitRecord* h = list.Add(tNear, 0)) SetNormal(h, 0.0f, 0.0f, 1.0f);
  }
  if (*hits) {
    SortAlternating(hits);
    // Points are filled in for walls and caps alike, along the adjusted copy on which the
    // distances were computed.
    for (HitRecord* h = *hits; h; h = h->next) RayPointAt3(&h->point, &ray, h->distance);
  }
  return 0;
}

// --- Boxes ----------------------------------------------------------------------------------

void RndInitBoxFaceHit(HitRecord* h, int16_t face, const Box3* box) {
  if (!h || !box) return;
  h->normal = {0.0f, 0.0f, 0.0f, 0.0f};
  // A face outside 0..5 leaves the zero normal and the point unchanged.
  if (face < 0 || face > 5) return;
  const float sign = (face & 1) ? 1.0f : -1.0f;
  const float bounds[6] = {box->xMin, box->xMax, box->yMin, box->yMax, box->zMin, box->zMax};
  // Indexing from x relies on x, y and z being consecutive floats. Face 3 gives axis 1 and sign
  // +1, so y is set to yMax.
  float* n = &h->normal.x;
  float* p = &h->point.x;
  n[face / 2] = sign;
  p[face / 2] = bounds[face];
}

int32_t RndRayHitBox(const Ray* ray, HitRecord** hits, SceneObject*, const Box3* box) {
  HitList list(hits);
  // Tested after the list is made, so the chain is cleared for null input too.
  if (!ray || !box) return 0;
  float entry = 0.0f, exit = 0.0f;
  int16_t entryFace = kBoxFaceNone, exitFace = kBoxFaceNone;
  if (!EngRayBoxFaces(ray, box, &entry, &exit, &entryFace, &exitFace)) return 0;
  const float t[2] = {entry, exit};
  const int16_t faces[2] = {entryFace, exitFace};
  for (int i = 0; i < 2; ++i) {
    HitRecord* h = list.Add(t[i], (int16_t)(i == 0 ? 1 : 0));
    if (!h) break;
    RayPointAt3(&h->point, ray, t[i]);
    // Has to follow the ray point, as it overwrites that point's coordinate on the face's axis
    // with the exact bound.
    RndInitBoxFaceHit(h, faces[i], box);
  }
  return 0;
}
