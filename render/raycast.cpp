// The two ray casts, the object span lists with their boolean combinations,
// the nearest hit and the shading of a hit.
#include "render/raycast.h"

#include <cmath>
#include <vector>

#include "engine/box.h"
#include "engine/matrix.h"
#include "engine/object.h"
#include "engine/surface.h"
#include "engine/tree.h"
#include "mac/rects.h"
#include "render/driver.h"
#include "render/env.h"
#include "render/meshtree.h"
#include "render/prim.h"
#include "render/raycam.h"
#include "render/rayhooks.h"
#include "render/shade.h"
#include "render/view.h"

namespace {

int16_t gRayMode = 0;
RndCastProc gPickCast = nullptr;
RndCastProc gShadeCast = nullptr;
uint8_t gBoxPicking = 0;
uint8_t gAllBoxes = 0;
uint8_t gScreenCull = 1;
uint8_t gPickCameras = 1;

// The running cast: its world ray, the best hit so far (the caller's
// record) and the record of the object under test.
Ray gRay;
HitRecord* gBest = nullptr;  // the caller's record, filled in place
HitRecord gWork;

// Boolean objects nested deeper than this give no hits (a guard against a
// damaged tree whose operands lead back to an ancestor).
constexpr int kMaxBooleanDepth = 256;

// Combines two span lists by walking both from the nearest: `both` 0 keeps
// the places where the state "inside A or inside B" changes, 1 those of
// "inside A and inside B".  Records that change nothing are released.
HitRecord* CombineSpans(HitRecord* a, HitRecord* b, int both) {
  int insideA = (a && a->entry == 0) ? 1 : 0;
  int insideB = (b && b->entry == 0) ? 1 : 0;
  int state = both ? (insideA && insideB) : (insideA || insideB);
  HitRecord* head = nullptr;
  HitRecord** tail = &head;
  while (a || b) {
    HitRecord* r;
    if (a && (!b || a->distance < b->distance)) {
      r = a;
      a = a->next;
      insideA = r->entry ? 1 : 0;
    } else {
      r = b;
      b = b->next;
      insideB = r->entry ? 1 : 0;
    }
    r->next = nullptr;
    const int now = both ? (insideA && insideB) : (insideA || insideB);
    if (now == state) {
      RndReleaseHit(r);
      continue;
    }
    state = now;
    r->entry = (int16_t)now;
    *tail = r;
    tail = &r->next;
  }
  return head;
}

HitRecord* HitObject(SceneObject* object, const Ray* worldRay, int16_t pickRays, int16_t relatives,
                     int depth);

HitRecord* BooleanList(SceneObject* object, const Ray* worldRay, int16_t pickRays, int depth) {
  if (depth >= kMaxBooleanDepth) return nullptr;
  const int16_t op = object->booleanOp;
  if (op != kBoolUnion && op != kBoolIntersection && op != kBoolDifference) return nullptr;
  HitRecord* a = HitObject(object->operand[0], worldRay, pickRays, 1, depth + 1);
  if (op != kBoolUnion && !a) return nullptr;
  HitRecord* b = HitObject(object->operand[1], worldRay, pickRays, 1, depth + 1);
  if (op == kBoolUnion) return RndSpanUnion(a, b);
  if (op == kBoolIntersection) return RndSpanIntersect(a, b);
  return RndSpanDifference(a, b);
}

// The span list of the object alone.
HitRecord* OwnList(SceneObject* object, const Ray* worldRay, int16_t pickRays, int depth) {
  if (object->type == kObjBoolean) return BooleanList(object, worldRay, pickRays, depth);
  Ray ray;
  if (pickRays) {
    const ObjectRayCamera* cam = RndGetObjectRayCamera(object);
    if (!cam) return nullptr;  // made after the last camera transform
    ray = cam->pick;
    ray.origin.w = 1.0f;
    ray.direction.w = 1.0f;
  } else {
    RayTransform(worldRay, &object->inverse, &ray);
  }
  HitRecord* list = nullptr;
  const Box3* box = nullptr;
  if (gBoxPicking) {
    if ((object->flagsA & kObjGroup) || ((object->flagsB & kObjChainHead) && gAllBoxes))
      box = &object->extentBox;
    else if ((object->flagsA & kObjDrawBox) || gAllBoxes)
      box = &object->localBox;
  }
  if (box) RndRayHitBox(&ray, &list, object, box);
  else if (object->rayHit) object->rayHit(&ray, &list, object);
  for (HitRecord* h = list; h; h = h->next) h->object = object;
  RndSortHits(&list);
  return list;
}

// With relatives: the object, then its first child's chain with their
// relatives, then its next sibling's; walked with a stack so that long
// chains and deep trees do not grow the call stack.  A boolean object met
// on the way stands for its combination only: its own relatives are not
// added.
HitRecord* HitObject(SceneObject* object, const Ray* worldRay, int16_t pickRays, int16_t relatives,
                     int depth) {
  if (!object) return nullptr;
  if (!relatives || object->type == kObjBoolean)
    return OwnList(object, worldRay, pickRays, depth);
  HitRecord* result = nullptr;
  std::vector<SceneObject*> stack;
  stack.push_back(object);
  while (!stack.empty()) {
    SceneObject* o = stack.back();
    stack.pop_back();
    result = RndSpanUnion(result, OwnList(o, worldRay, pickRays, depth));
    if (o->type == kObjBoolean) continue;
    if (o->next) stack.push_back(o->next);
    if (o->firstChild) stack.push_back(o->firstChild);
  }
  return result;
}

// A stack of objects for the scene walks: the first 64 entries in place,
// so that a cast allocates nothing for an ordinary scene.
class ObjectStack {
 public:
  bool empty() const { return size_ == 0; }
  void push_back(SceneObject* o) {
    if (size_ < kLocal) local_[size_++] = o;
    else PushMore(o);
  }
  SceneObject* back() const { return size_ <= kLocal ? local_[size_ - 1] : more_.back(); }
  void pop_back() {
    if (size_ > kLocal) more_.pop_back();
    --size_;
  }

 private:
  // Beyond the first 64: out of line, so that the common push stays small
  // enough to be inlined into the walks.
  [[gnu::noinline]] void PushMore(SceneObject* o) {
    more_.push_back(o);
    ++size_;
  }

  static constexpr size_t kLocal = 64;
  SceneObject* local_[kLocal];
  std::vector<SceneObject*> more_;
  size_t size_ = 0;
};

bool Accepted(double t, const Ray* worldRay) {
  if (!(t > 0.0)) return false;
  if (t >= kRndMinHitDistance) return true;
  const Point4& d = worldRay->direction;
  const double len = std::sqrt((double)d.x * d.x + (double)d.y * d.y + (double)d.z * d.z);
  return t * len >= kRndMinHitDistance;
}

// The work record's hit becomes the best hit when it is nearer or there is
// none yet; the losing record's extra block is freed.
void ConsiderWork() {
  if (gWork.distance == -1.0) return;
  if (gBest->distance == -1.0 || gWork.distance < gBest->distance) {
    RndFreeHitExtra(gBest);
    *gBest = gWork;
    gBest->next = nullptr;
  } else {
    RndFreeHitExtra(&gWork);
  }
  gWork.extra = nullptr;
}

void RayWalk(SceneObject* first) {
  // The settings are fetched only when an object that is not pickable is
  // met (a copy per cast otherwise costs more than the box tests).
  RenderSettings settings;
  bool haveSettings = false;
  const int32_t pickMode = RndHookGetPickRays();
  ObjectStack stack;
  if (first) stack.push_back(first);
  while (!stack.empty()) {
    SceneObject* o = stack.back();
    stack.pop_back();
    if (o->next) stack.push_back(o->next);
    if (o->screenValid && !EngRayHitsBox(&gRay, &o->hierarchyBox)) continue;
    bool test = !o->firstChild || EngRayHitsBox(&gRay, &o->worldBox);
    if (!(o->flagsA & kObjPickable)) {
      if (!haveSettings) {
        RndGetRenderSettings(&settings);
        haveSettings = true;
      }
      if (!settings.showAll) test = false;
    }
    if (test) {
      RndNearestHit(o, &gRay, &gWork, 0);
      ConsiderWork();
    }
    if (o->firstChild && !((o->flagsA & kObjGroup) && pickMode)) stack.push_back(o->firstChild);
  }
}

void PickWalk(SceneObject* first) {
  RenderSettings settings;
  RndGetRenderSettings(&settings);
  const int32_t pickMode = RndHookGetPickRays();
  const int32_t recordAll = RndHookRecordAllHits();
  const int32_t point = RndHookGetPickPoint();
  const int16_t slot = EngGetCurrentViewSlot();
  const bool rects = gScreenCull && slot >= 0 && slot < kObjViewSlots;
  ObjectStack stack;
  if (first) stack.push_back(first);
  while (!stack.empty()) {
    SceneObject* o = stack.back();
    stack.pop_back();
    if (o->next) stack.push_back(o->next);
    const bool cull = rects && o->screenValid;
    if (cull && !TbMacPtInRectInclusive(point, &o->areaRect[slot])) continue;
    bool test = !o->firstChild || !cull || TbMacPtInRectInclusive(point, &o->screenRect[slot]);
    if (!(o->flagsA & kObjPickable) && !settings.showAll) test = false;
    if (pickMode) test = true;
    if (!gPickCameras && o->type == kObjCamera) test = false;
    if (test) {
      RndNearestHit(o, &gRay, &gWork, 1);
      // An infinite plane is picked only near the square it is drawn as.
      if (pickMode && gWork.distance != -1.0 && o->type == kObjPlane &&
          (std::fabs(gWork.point.x) > 2.0f || std::fabs(gWork.point.y) > 2.0f)) {
        RndFreeHitExtra(&gWork);
        gWork.distance = -1.0;
      }
      if (recordAll && gWork.distance != -1.0) RndHookRecordRayHit(&gWork);
      ConsiderWork();
    }
    if (o->firstChild && !((o->flagsA & kObjGroup) && pickMode)) stack.push_back(o->firstChild);
  }
}

void Cast(const Ray* worldRay, HitRecord* hit, void (*walk)(SceneObject*)) {
  if (!worldRay || !hit) return;
  gRay = *worldRay;
  HitRecord* callerNext = hit->next;
  HitRecord* outer = gBest;
  gBest = hit;
  // Only the distance and the extra block of the work record are read before
  // RndNearestHit fills it whole, so they are all that is reset (clearing
  // the whole record cost as much as the box tests of a cast).
  gWork.distance = -1.0;
  gWork.extra = nullptr;
  walk(EngGetSceneRoot());
  hit->next = callerNext;
  gBest = outer;
}

void EnvColour(const Vec3* direction, FloatColor* out, int32_t* status) {
  if (EnvGetReflectionMap()) {
    *status = EnvSampleReflection(direction, out);
  } else {
    EnvGetFogColour(out);
    *status = 0;
  }
}

Vec3 Normalised(float x, float y, float z) {
  Vec3 v = {x, y, z};
  Vec3Normalize(&v);
  return v;
}

float Dot(const Vec3& a, const Vec3& b) { return a.x * b.x + a.y * b.y + a.z * b.z; }

// A secondary ray from P: the shading cast's nearest hit, shaded, or the
// environment colour on a miss (and, for reflections, on a camera).
int32_t SecondaryColour(const Vec3& p, const Vec3& dir, bool cameraIsMiss, int16_t rDepth,
                        float rWeight, int16_t tDepth, float tWeight, FloatColor* out) {
  Ray ray;
  ray.origin = {p.x, p.y, p.z, 1.0f};
  ray.direction = {dir.x, dir.y, dir.z, 0.0f};
  HitRecord hit = {};
  hit.distance = -1.0;
  if (gShadeCast) gShadeCast(&ray, &hit);
  int32_t status = 0;
  if (hit.distance == -1.0 || (cameraIsMiss && hit.object && hit.object->type == kObjCamera)) {
    RndFreeHitExtra(&hit);
    EnvColour(&dir, out, &status);
    return status;
  }
  hit.eye = p;
  float c[4];
  status = RndShadeHit(&hit, rDepth, rWeight, c, tDepth, tWeight);
  RndFreeHitExtra(&hit);
  if (status) return status;
  *out = {c[0], c[1], c[2]};
  return 0;
}

}  // namespace

// --- Span lists ----------------------------------------------------------------------

HitRecord* RndSpanUnion(HitRecord* a, HitRecord* b) {
  if (!a) return b;
  if (!b) return a;
  return CombineSpans(a, b, 0);
}

HitRecord* RndSpanIntersect(HitRecord* a, HitRecord* b) {
  if (!a || !b) {
    RndReleaseHitList(a ? a : b);
    return nullptr;
  }
  return CombineSpans(a, b, 1);
}

HitRecord* RndSpanDifference(HitRecord* a, HitRecord* b) {
  if (!b) return a;
  if (!a) {
    RndReleaseHitList(b);
    return nullptr;
  }
  for (HitRecord* h = b; h; h = h->next) {
    h->entry = (int16_t)(h->entry ? 0 : 1);
    h->normal.x = -h->normal.x;
    h->normal.y = -h->normal.y;
    h->normal.z = -h->normal.z;
  }
  return RndSpanIntersect(a, b);
}

HitRecord* RndRayHitObject(SceneObject* object, const Ray* worldRay, int16_t pickRays,
                           int16_t relatives) {
  return HitObject(object, worldRay, pickRays, relatives, 0);
}

void RndSetRayOption(uint8_t allBoxes) { gAllBoxes = allBoxes; }
void RndSetPickingRays(uint8_t on) { gBoxPicking = on; }
uint8_t RndGetPickingRays() { return gBoxPicking; }
void RndSetPickScreenCull(uint8_t on) { gScreenCull = on; }
void RndSetPickCameras(uint8_t on) { gPickCameras = on; }

// --- Casts ---------------------------------------------------------------------------

void RndSetRayMode(int16_t mode) {
  gRayMode = mode;
  if (mode == 0) {
    gPickCast = RndCastPickRay;
    gShadeCast = RndCastRay;
  }
}

int16_t RndGetRayMode() { return gRayMode; }
RndCastProc RndPickRayCallback() { return gPickCast; }
RndCastProc RndShadingRayCallback() { return gShadeCast; }

void RndCastPickRay(const Ray* worldRay, HitRecord* hit) { Cast(worldRay, hit, PickWalk); }
void RndCastRay(const Ray* worldRay, HitRecord* hit) { Cast(worldRay, hit, RayWalk); }

void RndNearestHit(SceneObject* object, const Ray* worldRay, HitRecord* out, int16_t pickRays) {
  HitRecord* list = RndRayHitObject(object, worldRay, pickRays, 0);
  HitRecord* found = nullptr;
  for (HitRecord* h = list; h; h = h->next) {
    if (Accepted(h->distance, worldRay)) {
      found = h;
      break;
    }
  }
  if (found) {
    *out = *found;
    out->next = nullptr;
    found->extra = nullptr;  // the copy owns it now
  } else {
    out->distance = -1.0;
    out->extra = nullptr;
  }
  RndReleaseHitList(list);
}

// --- Shading --------------------------------------------------------------------------

int32_t RndShadeHit(HitRecord* hit, int16_t reflectionDepth, float reflectionWeight, float out[4],
                    int16_t transparencyDepth, float transparencyWeight) {
  SceneObject* object = hit->object;
  if (!object) return 0;
  RenderSettings settings;
  RndGetRenderSettings(&settings);

  // Normal and surface, in object space.
  Vec3 n = {hit->normal.x, hit->normal.y, hit->normal.z};
  if (object->hitNormal) object->hitNormal(object, hit, &n);
  Vec3 surfacePoint = hit->point;
  SceneObject* owner = RndSurfaceOwner(object, &surfacePoint);
  SurfaceParams sp;
  int32_t status = RndObjectSurfaceParams(owner, &surfacePoint, &sp);
  if (status) return status;
  RndObjectSurfaceSample(owner, &surfacePoint, &n);

  // World space.
  Point4 wp;
  Vec3TransformPoint(&hit->point, &object->world, &wp);
  const Vec3 p = {wp.x, wp.y, wp.z};
  Mat4 normalMatrix;
  Mat4TransposeRotation(&object->inverse, &normalMatrix);
  Point4 wn;
  Vec3TransformVector(&n, &normalMatrix, &wn);
  Vec3 N = Normalised(wn.x, wn.y, wn.z);
  Vec3 G = {0, 0, 0};
  if (hit->hasGeometricNormal) {
    Point4 wg;
    Vec3TransformVector(&hit->geometricNormal, &normalMatrix, &wg);
    G = Normalised(wg.x, wg.y, wg.z);
  }
  const Vec3 toEye = {hit->eye.x - p.x, hit->eye.y - p.y, hit->eye.z - p.z};
  const float eyeDistance = std::sqrt(Dot(toEye, toEye));
  const Vec3 V = Normalised(toEye.x, toEye.y, toEye.z);

  // Two-sided surfaces: the normal faces the viewer.
  if (hit->hasGeometricNormal ? Dot(G, V) < 0.0f : Dot(N, V) < 0.0f) N = {-N.x, -N.y, -N.z};

  const FloatColor& C = sp.colour;
  FloatColor colour = {0, 0, 0};
  if (sp.glow > 0.0f) colour = {sp.glow * C.red, sp.glow * C.green, sp.glow * C.blue};
  FloatColor ambient;
  EnvGetAmbient(&ambient);
  colour.red += sp.diffuse * C.red * ambient.red;
  colour.green += sp.diffuse * C.green * ambient.green;
  colour.blue += sp.diffuse * C.blue * ambient.blue;

  Vec3 l;
  FloatColor lc;
  int16_t lightSwitch = 0;
  SceneObject* lightOwner = nullptr;
  for (int32_t found = RndFirstLight(p.x, p.y, p.z, &l, &lc, &lightSwitch, &lightOwner); found;
       found = RndNextLight(p.x, p.y, p.z, &l, &lc, &lightSwitch, &lightOwner)) {
    const Vec3 L = Normalised(l.x, l.y, l.z);
    const float nl = Dot(N, L);
    if (nl <= 0.0f) continue;
    float d = sp.diffuse == 0.0f ? 0.0f : sp.diffuse * nl;
    const Vec3 R = Normalised(2.0f * nl * N.x - L.x, 2.0f * nl * N.y - L.y, 2.0f * nl * N.z - L.z);
    const float s = Dot(R, V);
    float h = 0.0f;
    if (sp.highlight != 0.0f && s >= 0.1f) h = std::pow(s, sp.highlightExponent) * sp.highlight;
    if (sp.metal > 0.0f) {
      const float m = sp.metal * h * nl;
      d += m;
      h -= m;
    }
    colour.red += (C.red * d + h) * lc.red;
    colour.green += (C.green * d + h) * lc.green;
    colour.blue += (C.blue * d + h) * lc.blue;
  }

  const float opacity = 1.0f - (sp.transparency + sp.seeThrough);

  if (settings.transparencyRays == 1 && transparencyDepth < settings.rayDepth &&
      transparencyWeight >= settings.rayWeight && sp.transparency != 0.0f) {
    const Vec3 dir = {-V.x, -V.y, -V.z};
    FloatColor t;
    status = SecondaryColour(p, dir, false, reflectionDepth, reflectionWeight,
                             (int16_t)(transparencyDepth + 1), sp.transparency * transparencyWeight,
                             &t);
    if (status) return status;
    float k = 1.0f - sp.diffuse + sp.transparency;
    if (k < 1.0f) k = 1.0f;
    colour.red += k * 0.5f * t.red;
    colour.green += k * 0.5f * t.green;
    colour.blue += k * 0.5f * t.blue;
    // Each component is held to full on its own, so that one bright
    // channel does not raise the others.
    if (colour.red > 1.0f) colour.red = 1.0f;
    if (colour.green > 1.0f) colour.green = 1.0f;
    if (colour.blue > 1.0f) colour.blue = 1.0f;
  }

  if (settings.reflectionRays == 1 && reflectionDepth < settings.rayDepth &&
      reflectionWeight >= settings.rayWeight && sp.reflection != 0.0f) {
    const float nv = Dot(N, V);
    const Vec3 dir = Normalised(2.0f * nv * N.x - V.x, 2.0f * nv * N.y - V.y, 2.0f * nv * N.z - V.z);
    FloatColor r;
    status = SecondaryColour(p, dir, true, (int16_t)(reflectionDepth + 1),
                             sp.reflection * reflectionWeight, transparencyDepth, transparencyWeight,
                             &r);
    if (status) return status;
    colour.red += sp.reflection * r.red;
    colour.green += sp.reflection * r.green;
    colour.blue += sp.reflection * r.blue;
  }

  if (EnvGetFogOn()) EnvApplyFog(&colour, eyeDistance);
  out[0] = colour.red;
  out[1] = colour.green;
  out[2] = colour.blue;
  out[3] = opacity;
  return 0;
}

// --- Start-up -------------------------------------------------------------------------

namespace {
int32_t PickRaysForTypes() { return RndHookGetPickRays(); }
}  // namespace

void RndInstallRayHooks() {
  gEngSceneHooks.rayHitMesh = RndRayHitMesh;
  gEngSceneHooks.rayHitMeshFaces = RndRayHitMeshFaces;
  gEngSceneHooks.meshHitNormal = RndMeshHitNormal;
  gEngMeshHooks.disposeSearchTree = RndDisposeSearchTree;
  gRndTypeHooks.pickRays = PickRaysForTypes;
}
