#include "engine/box.h"

#include "mac/memory.h"

namespace {

constexpr float kFloatMax = 3.4028235e38f;

// The slab test's working state, one a test (the planes of entry and exit
// are kept by the face query only).
struct Slab {
  float entry, exit;
  int16_t entryFace, exitFace;
};

void SlabStart(Slab* slab) {
  slab->entry = -kFloatMax;
  slab->exit = kFloatMax;
  slab->entryFace = slab->exitFace = kBoxFaceNone;
}

// One plane of the test.  Returns false when the ray misses; the distances
// are then set to the miss values, which keep every later step missing.
// kFaces: the planes of entry and exit are kept (only the face query needs
// them).  (On a local copy of the state, so that the six divisions of a run
// need not wait for each other's stores.)
template <bool kFaces>
bool SlabStep(Slab& slab, float d, float n, int16_t face) {
  bool miss = false;
  if (d == 0.0f) {
    // Parallel to the plane: inside its slab only when strictly on the inner
    // side; a ray lying exactly in the plane misses.
    miss = !(n > 0.0f);
  } else {
    float t = n / d;
    if (d < 0.0f) {
      if (t > slab.entry) {
        slab.entry = t;
        if (kFaces) slab.entryFace = face;
      }
    } else if (t < slab.exit) {
      slab.exit = t;
      if (kFaces) slab.exitFace = face;
    }
  }
  if (!miss && slab.exit < slab.entry) miss = true;
  if (miss) {
    slab.entry = kFloatMax;
    slab.exit = -kFloatMax;
  }
  return !miss;
}

// The six planes in their fixed order (ties keep the earlier plane), from
// a started state into *out.  Returns false at the first miss when
// stopAtMiss, else runs all six.
template <bool kFaces>
bool SlabRun(const Ray* ray, const Box3* b, bool stopAtMiss, Slab* out) {
  const Point4& o = ray->origin;
  const Point4& d = ray->direction;
  const struct {
    float d, n;
    int16_t face;
  } planes[6] = {
      {d.z, b->zMax - o.z, kBoxFaceZMax},  {d.y, b->yMax - o.y, kBoxFaceYMax},
      {d.x, b->xMax - o.x, kBoxFaceXMax},  {-d.z, o.z - b->zMin, kBoxFaceZMin},
      {-d.y, o.y - b->yMin, kBoxFaceYMin}, {-d.x, o.x - b->xMin, kBoxFaceXMin},
  };
  Slab slab = *out;
  bool hit = true;
  for (const auto& p : planes) {
    if (!SlabStep<kFaces>(slab, p.d, p.n, p.face)) {
      hit = false;
      if (stopAtMiss) break;
    }
  }
  *out = slab;
  return hit;
}

}  // namespace

void Box3SetEmpty(Box3* box) {
  box->xMin = box->yMin = box->zMin = kFloatMax;
  box->xMax = box->yMax = box->zMax = -kFloatMax;
}

void Box3SetUnit(Box3* box) {
  box->xMin = box->yMin = box->zMin = -1.0f;
  box->xMax = box->yMax = box->zMax = 1.0f;
}

void Box3Union(Box3* out, const Box3* a, const Box3* b) {
  if (!a) {
    if (b)
      *out = *b;
    else
      Box3SetEmpty(out);
    return;
  }
  if (!b) {
    *out = *a;
    return;
  }
  Box3 r;
  r.xMin = a->xMin < b->xMin ? a->xMin : b->xMin;
  r.yMin = a->yMin < b->yMin ? a->yMin : b->yMin;
  r.zMin = a->zMin < b->zMin ? a->zMin : b->zMin;
  r.xMax = a->xMax > b->xMax ? a->xMax : b->xMax;
  r.yMax = a->yMax > b->yMax ? a->yMax : b->yMax;
  r.zMax = a->zMax > b->zMax ? a->zMax : b->zMax;
  *out = r;
}

Vec3* Box3Corners(const Box3* box) {
  if (!box) return nullptr;
  Ptr block = nullptr;
  if (NewPtr((int32_t)(8 * sizeof(Vec3)), &block) != noErr || !block) return nullptr;
  Vec3* c = (Vec3*)block;
  for (int i = 0; i < 8; ++i) {
    c[i].x = (i & 4) ? box->xMax : box->xMin;
    c[i].y = (i & 2) ? box->yMax : box->yMin;
    c[i].z = (i & 1) ? box->zMax : box->zMin;
  }
  return c;
}

void Box3OfPoints(Box3* out, const Vec3* points, int count) {
  Box3SetEmpty(out);
  if (!points) return;
  for (int i = 0; i < count; ++i) {
    const Vec3& p = points[i];
    if (p.x < out->xMin) out->xMin = p.x;
    if (p.x > out->xMax) out->xMax = p.x;
    if (p.y < out->yMin) out->yMin = p.y;
    if (p.y > out->yMax) out->yMax = p.y;
    if (p.z < out->zMin) out->zMin = p.z;
    if (p.z > out->zMax) out->zMax = p.z;
  }
}

int EngRayHitsBox(const Ray* ray, const Box3* box) {
  if (!ray || !box) return 0;
  Slab slab = {};
  SlabStart(&slab);
  if (!SlabRun<false>(ray, box, true, &slab)) return 0;
  if (slab.exit < slab.entry) return 0;
  if (slab.entry < 0.0f && slab.exit < 0.0f) return 0;  // behind the origin
  return 1;
}

namespace {

// The distance query, with the faces when kFaces.
template <bool kFaces>
int Distances(const Ray* ray, const Box3* box, float* entry, float* exit, Slab* slab) {
  *slab = Slab{};
  SlabStart(slab);
  if (!ray || !box) {
    slab->entry = kFloatMax;
    slab->exit = -kFloatMax;
  } else {
    SlabRun<kFaces>(ray, box, false, slab);
  }
  if (entry) *entry = slab->entry;
  if (exit) *exit = slab->exit;
  return slab->exit > slab->entry ? 1 : 0;
}

}  // namespace

int EngRayBoxDistances(const Ray* ray, const Box3* box, float* entry, float* exit) {
  Slab slab;
  return Distances<false>(ray, box, entry, exit, &slab);
}

int EngRayBoxFaces(const Ray* ray, const Box3* box, float* entry, float* exit,
                   int16_t* entryFace, int16_t* exitFace) {
  Slab slab;
  const int hit = Distances<true>(ray, box, entry, exit, &slab);
  if (hit) {
    if (entryFace) *entryFace = slab.entryFace;
    if (exitFace) *exitFace = slab.exitFace;
  }
  return hit;
}
