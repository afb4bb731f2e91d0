// Picking in a view.
#include "app/shell/pick.h"

#include <cmath>
#include <cstdlib>

#include "engine/box.h"
#include "engine/matrix.h"
#include "engine/object.h"
#include "engine/tree.h"
#include "mac/winlayer.h"
#include "render/hits.h"
#include "render/raycam.h"
#include "render/raycast.h"
#include "render/rayhooks.h"

namespace {

HitRecord* gRecorded = nullptr;

void SetConstraint(int32_t on) {
  if (gRndRayHooks.setConstraint) gRndRayHooks.setConstraint(on);
}

// The box a click on the object's handles is tested against.
void HandleBox(SceneObject* object, Box3* out) {
  if ((object->flagsA & kObjGroup) || (object->flagsB & kObjChainHead)) {
    *out = object->extentBox;
  } else if (object->flagsA & kObjDrawBox) {
    *out = object->localBox;
  } else {
    EngObjectMeshBox(out, object);
  }
}

bool Near(float value, float edge, float tolerance) { return std::fabs(value - edge) <= tolerance; }

float Tolerance(float minimum, float maximum) {
  const float t = 0.05f * (maximum - minimum);
  return t == 0.0f ? 1e-5f : std::fabs(t);
}

}  // namespace

namespace {

// The object the ray through the pixel (h, v) meets first, or with the
// constraint down the first of all it meets; nullptr when it meets none.
SceneObject* PickThroughPixel(int16_t h, int16_t v, uint8_t option, int32_t constrained) {
  RndSetRayThroughPixel(EngGetSceneRoot(), v, h);
  HitRecord nearest = {};
  nearest.distance = -1.0;

  const int16_t savedMode = RndGetRayMode();
  RndSetRayMode(0);
  RndHookSetPickRays(1);
  RndSetRayOption(option);
  SetConstraint(constrained);

  Ray world;
  RndScreenPointToRay(&world, h, v);
  if (RndCastProc cast = RndPickRayCallback()) cast(&world, &nearest);

  RndSetRayMode(savedMode);
  RndHookSetPickRays(0);
  RndSetRayOption(0);
  SetConstraint(0);

  SceneObject* picked = nullptr;
  if (constrained) {
    RndSortHits(&gRecorded);
    picked = gRecorded ? gRecorded->object : nullptr;
    TbFreeRecordedHits();
  } else if (nearest.distance > 0.0) {
    picked = nearest.object;
    while (picked && (picked->flagsB & kObjLinked)) {
      SceneObject* parent = EngGetParent(picked);
      if (!parent) break;
      picked = parent;
    }
  }
  RndFreeHitExtra(&nearest);
  return picked;
}

// How far from the pixel pressed a press still picks: a wireframe line is
// drawn on the edge of what it bounds, so its pixels lie as often just
// outside the object as on it (thin strokes of small text most of all).
constexpr int kPickReach = 2;

}  // namespace

SceneObject* TbPickObjectAt(int16_t h, int16_t v, uint8_t option) {
  RndHookComputeDragStep();
  RndHookSetDragMode(v, h);
  const int32_t constrained = TbMouseFlagDown();
  if (SceneObject* picked = PickThroughPixel(h, v, option, constrained)) return picked;
  // Nothing under the pixel itself: the pixels around it, ring by ring.
  for (int reach = 1; reach <= kPickReach; ++reach) {
    for (int dv = -reach; dv <= reach; ++dv) {
      for (int dh = -reach; dh <= reach; ++dh) {
        if (std::abs(dh) != reach && std::abs(dv) != reach) continue;  // inner rings done
        SceneObject* picked = PickThroughPixel((int16_t)(h + dh), (int16_t)(v + dv), option, constrained);
        if (picked) return picked;
      }
    }
  }
  return nullptr;
}

int32_t TbPickHandleWithRay(const Ray* world, SceneObject* object, int16_t* faces) {
  if (!world || !object) return 0;
  const Vec3& s = object->transform.scale;
  if (s.x == 0.0f && s.y == 0.0f && s.z == 0.0f) return 0;
  Ray local;
  Vec4MulMat4(&world->origin, &object->inverse, &local.origin);
  Vec4MulMat4(&world->direction, &object->inverse, &local.direction);
  Box3 box;
  HandleBox(object, &box);
  float entry = 0.0f;
  float exit = 0.0f;
  EngRayBoxDistances(&local, &box, &entry, &exit);
  if (exit < entry) return 0;
  const float x = local.origin.x + entry * local.direction.x;
  const float y = local.origin.y + entry * local.direction.y;
  const float z = local.origin.z + entry * local.direction.z;
  int16_t bits = 0;
  const float tx = Tolerance(box.xMin, box.xMax);
  const float ty = Tolerance(box.yMin, box.yMax);
  const float tz = Tolerance(box.zMin, box.zMax);
  if (Near(x, box.xMin, tx) || Near(x, box.xMax, tx)) bits |= kPickFaceX;
  if (Near(y, box.yMin, ty) || Near(y, box.yMax, ty)) bits |= kPickFaceY;
  if (Near(z, box.zMin, tz) || Near(z, box.zMax, tz)) bits |= kPickFaceZ;
  if (faces) *faces = bits;
  return 1;
}

int32_t TbPickObjectHandle(int16_t h, int16_t v, SceneObject* object, int16_t* faces) {
  if (!object) return 0;
  // The ray camera of the current view, as for TbPickObjectAt: without it
  // the ray is whatever the last set-up left (at first the line through the
  // origin), not the one through the pixel pressed.
  RndHookComputeDragStep();
  Ray world;
  RndScreenPointToRay(&world, h, v);
  return TbPickHandleWithRay(&world, object, faces);
}

void TbRecordRayHit(const HitRecord* hit) {
  if (!hit) return;
  HitRecord* copy = RndNewHit();
  if (!copy) return;
  copy->object = hit->object;
  copy->distance = hit->distance;
  copy->point = hit->point;
  RndPushHit(&gRecorded, copy);
}

HitRecord* TbRecordedHits() { return gRecorded; }

void TbFreeRecordedHits() {
  RndReleaseHitList(gRecorded);
  gRecorded = nullptr;
}
