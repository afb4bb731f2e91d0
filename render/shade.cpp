// Lights and shading of one surface point.
#include "render/shade.h"

#include <cmath>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "engine/matrix.h"
#include "engine/tree.h"
#include "render/camera.h"
#include "render/driver.h"
#include "render/env.h"
#include "render/surfeval.h"

namespace {

// The light after which RndNextLight goes on.
const LightBlock* gLightAt = nullptr;

float Dot(const Vec3& a, const Vec3& b) { return a.x * b.x + a.y * b.y + a.z * b.z; }

// Vec3Normalize, Vec3TransformPoint and Vec3TransformVector with the same
// operations in the same order (the same bits), here where they can be
// inlined into the shading of every point.
// The three quotients are taken in one packed division: each lane rounds
// as its own division does, and the divider is asked once instead of three
// times.
inline void Normalize(Vec3* v) {
  const float len = std::sqrt(v->x * v->x + v->y * v->y + v->z * v->z);
  if (len == 0.0f) return;
#if defined(__SSE2__)
  alignas(16) float q[4];
  _mm_store_ps(q, _mm_div_ps(_mm_set_ps(0.0f, v->z, v->y, v->x), _mm_set1_ps(len)));
  *v = {q[0], q[1], q[2]};
#else
  v->x /= len;
  v->y /= len;
  v->z /= len;
#endif
}

// A light's direction normalised, kept for the next point: a directional
// light gives every point the same direction, so the same bits come out.
struct KeptDirection {
  Vec3 in = {0.0f, 0.0f, 0.0f}, out = {0.0f, 0.0f, 0.0f};
};
thread_local KeptDirection gKeptDirection;

inline void NormalizeLightDirection(Vec3* v) {
  KeptDirection& k = gKeptDirection;
  if (std::memcmp(&k.in, v, sizeof *v) == 0) {
    *v = k.out;
    return;
  }
  k.in = *v;
  Normalize(v);
  k.out = *v;
}

inline Vec3 TransformPoint(const Vec3* p, const Mat4* m) {
  const float x = p->x, y = p->y, z = p->z;
  const float* a = m->m;
  return {x * a[0] + y * a[4] + z * a[8] + a[12], x * a[1] + y * a[5] + z * a[9] + a[13],
          x * a[2] + y * a[6] + z * a[10] + a[14]};
}

inline Vec3 TransformVector(const Vec3* v, const Mat4* m) {
  const float x = v->x, y = v->y, z = v->z;
  const float* a = m->m;
  return {x * a[0] + y * a[4] + z * a[8], x * a[1] + y * a[5] + z * a[9], x * a[2] + y * a[6] + z * a[10]};
}

// Walks the list from `light` to the first light reaching the point.
int32_t FindLight(const LightBlock* light, float x, float y, float z, Vec3* direction,
                  FloatColor* colour, int16_t* lightSwitch, SceneObject** owner) {
  for (; light; light = light->next) {
    if (RndEvalLight(light, x, y, z, direction, colour, lightSwitch)) {
      gLightAt = light;
      if (owner) *owner = light->owner;
      return 1;
    }
  }
  gLightAt = nullptr;
  return 0;
}

// Parameters a point gets when no surface applies at all (an empty surface
// list): those of a new white surface.
void DefaultParams(SurfaceParams* p) {
  *p = SurfaceParams{};
  p->colour = {1.0f, 1.0f, 1.0f};
  p->diffuse = 1.0f;
  p->highlight = 0.5f;
  p->highlightExponent = 80.0f;
  p->refraction = 1.0f;
}

// The surface the object itself uses: its own, or the current surface when
// it inherits or has none.
Surface OwnSurface(const SceneObject* object) {
  Surface s = object->surface;
  if (!s || s == kEngInheritSurface) s = EngGetCurrentSurface();
  return s;
}

// While one object's mesh is drawn, the matrix its normals go through and
// the eye are taken once (RndShadeKeepFrame) instead of at every point;
// both are taken again once the yield callback has run, since it may move
// the object or the camera.
// The surface's parameters of points shaded with the surface at the point
// (and the normal not perturbed) are kept too once they are seen to be the
// same at every point.
enum class KeptSurface : uint8_t { kUnknown, kUniform, kVarying };
struct KeptFrame {
  const SceneObject* object = nullptr;
  uint32_t yields = 0;
  Mat4 normals;
  Vec3 eye;
  KeptSurface surface = KeptSurface::kUnknown;
  SurfaceParams params;
};
KeptFrame gKept;

void NormalMatrix(const SceneObject* object, Mat4* t) {
  *t = object->inverse;
  Mat4TransposeRotation(&object->inverse, t);
}

void RenewKept() {
  NormalMatrix(gKept.object, &gKept.normals);
  EngGetEyePosition(&gKept.eye);
  gKept.yields = RndYieldCalls();
  gKept.surface = KeptSurface::kUnknown;
}

bool KeptFor(const SceneObject* object) {
  if (!gKept.object || gKept.object != object) return false;
  if (gKept.yields != RndYieldCalls()) RenewKept();
  return true;
}

void EyeFor(const SceneObject* object, Vec3* eye) {
  if (KeptFor(object)) *eye = gKept.eye;
  else EngGetEyePosition(eye);
}

// Normal of object space into world space: through the transposed rotation
// part of the world-to-object matrix, normalised.
void NormalToWorld(const SceneObject* object, const Vec3* n, Vec3* out) {
  if (KeptFor(object)) {
    *out = TransformVector(n, &gKept.normals);
  } else {
    Mat4 t;
    NormalMatrix(object, &t);
    *out = TransformVector(n, &t);
  }
  Normalize(out);
}

}  // namespace

int32_t RndEvalLight(const LightBlock* light, float x, float y, float z, Vec3* direction,
                     FloatColor* colour, int16_t* lightSwitch) {
  FloatColor c = light->colour;
  if (light->intensity != 1.0f) EngColorScale(&c, light->intensity);
  if (lightSwitch) *lightSwitch = light->editorSwitch;
  if (light->kind == kLightDirectional) {
    *direction = {-light->direction.x, -light->direction.y, -light->direction.z};
    *colour = c;
    return 1;
  }
  *direction = {light->position.x - x, light->position.y - y, light->position.z - z};
  if (light->kind == kLightSpot) {
    Vec3 d = {x - light->position.x, y - light->position.y, z - light->position.z};
    Normalize(&d);
    float cosine = Dot(d, light->direction);
    if (cosine < light->coneCosine) return 0;
    EngColorScale(&c, std::pow(cosine, light->spotExponent));
  }
  *colour = c;
  return 1;
}

int32_t RndFirstLight(float x, float y, float z, Vec3* direction, FloatColor* colour,
                      int16_t* lightSwitch, SceneObject** owner) {
  return FindLight(EngGetLightList(), x, y, z, direction, colour, lightSwitch, owner);
}

int32_t RndNextLight(float x, float y, float z, Vec3* direction, FloatColor* colour,
                     int16_t* lightSwitch, SceneObject** owner) {
  if (!gLightAt) return 0;
  return FindLight(gLightAt->next, x, y, z, direction, colour, lightSwitch, owner);
}

SceneObject* RndSurfaceOwner(SceneObject* object, Vec3* point) {
  if (object->surface != kEngInheritSurface) return object;
  SceneObject* owner = nullptr;
  for (SceneObject* p = EngGetParent(object); p; p = EngGetParent(p)) {
    if (p->surface != kEngInheritSurface) {
      owner = p;
      break;
    }
  }
  if (!owner || !owner->surface) return object;
  const SurfaceRecord* s = *owner->surface;
  if (point && (s->channel[0].kind != 0 || s->channel[1].kind != 0)) {
    // The map is placed on the ancestor: the point goes into its space.
    Point4 w, o;
    Vec3TransformPoint(point, &object->world, &w);
    Vec3 wp = {w.x, w.y, w.z};
    Vec3TransformPoint(&wp, &owner->inverse, &o);
    *point = {o.x, o.y, o.z};
  }
  return owner;
}

int32_t RndObjectSurfaceParams(SceneObject* object, const Vec3* point, SurfaceParams* out) {
  DefaultParams(out);
  Surface s = OwnSurface(object);
  if (!s) return 0;
  SurfaceSampleRecord record;
  RndInitSampleRecord(&record);
  record.output = out;
  record.point = &point->x;
  record.projection = object->projection;
  return RndSurfaceParams(s, &record);
}

int32_t RndObjectSurfaceSample(SceneObject* object, const Vec3* point, Vec3* vector) {
  Surface s = OwnSurface(object);
  if (!s) return 0;
  float sample[3] = {0.0f, 0.0f, 0.0f};
  SurfaceSampleRecord2 record;
  RndInitSampleRecord2(&record);
  record.output = sample;
  record.perturb = vector;
  record.point = &point->x;
  record.projection = object->projection;
  RndSurfaceSample(s, &record);
  if (sample[0] != 0.0f || sample[1] != 0.0f || sample[2] != 0.0f) {
    vector->x += sample[0];
    vector->y += sample[1];
    vector->z += sample[2];
    Vec3Normalize(vector);
  }
  return 0;
}

void RndShadeViewDirection(const SceneObject* object, const Vec3* point, Vec3* view) {
  const Vec3 wp = TransformPoint(point, &object->world);
  Vec3 eyeWorld;
  EyeFor(object, &eyeWorld);
  *view = {eyeWorld.x - wp.x, eyeWorld.y - wp.y, eyeWorld.z - wp.z};
  Normalize(view);
}

void RndShadeWorldNormal(const SceneObject* object, const Vec3* normal, Vec3* out) { NormalToWorld(object, normal, out); }

#if defined(__SSE2__)
namespace {

// TransformPoint of four points by the object's world matrix, lane by
// lane, its sums in its order.
inline void TransformPoints4(const SceneObject* object, const Vec3* const points[4], __m128* x, __m128* y,
                             __m128* z) {
  const float* a = object->world.m;
  const __m128 px = _mm_set_ps(points[3]->x, points[2]->x, points[1]->x, points[0]->x);
  const __m128 py = _mm_set_ps(points[3]->y, points[2]->y, points[1]->y, points[0]->y);
  const __m128 pz = _mm_set_ps(points[3]->z, points[2]->z, points[1]->z, points[0]->z);
  auto row = [&](int i) {
    return _mm_add_ps(_mm_add_ps(_mm_add_ps(_mm_mul_ps(px, _mm_set1_ps(a[i])), _mm_mul_ps(py, _mm_set1_ps(a[4 + i]))),
                                 _mm_mul_ps(pz, _mm_set1_ps(a[8 + i]))),
                      _mm_set1_ps(a[12 + i]));
  };
  *x = row(0);
  *y = row(1);
  *z = row(2);
}

// Normalize of four vectors, lane by lane: packed square roots and
// quotients round as the single ones do; a zero length leaves its lane.
inline void Normalize4(__m128& x, __m128& y, __m128& z) {
  const __m128 len = _mm_sqrt_ps(_mm_add_ps(_mm_add_ps(_mm_mul_ps(x, x), _mm_mul_ps(y, y)), _mm_mul_ps(z, z)));
  const __m128 keep = _mm_cmpeq_ps(len, _mm_setzero_ps());
  x = _mm_or_ps(_mm_and_ps(keep, x), _mm_andnot_ps(keep, _mm_div_ps(x, len)));
  y = _mm_or_ps(_mm_and_ps(keep, y), _mm_andnot_ps(keep, _mm_div_ps(y, len)));
  z = _mm_or_ps(_mm_and_ps(keep, z), _mm_andnot_ps(keep, _mm_div_ps(z, len)));
}

inline __m128 Dot4(__m128 ax, __m128 ay, __m128 az, __m128 bx, __m128 by, __m128 bz) {
  return _mm_add_ps(_mm_add_ps(_mm_mul_ps(ax, bx), _mm_mul_ps(ay, by)), _mm_mul_ps(az, bz));
}

inline __m128 Select(__m128 mask, __m128 a, __m128 b) { return _mm_or_ps(_mm_and_ps(mask, a), _mm_andnot_ps(mask, b)); }

}  // namespace
#endif

void RndShadeViewDirections4(const SceneObject* object, const Vec3* const points[4], Vec3 views[4]) {
#if defined(__SSE2__)
  // TransformPoint's sums in its order, the differences from the eye, then
  // Normalize's length and quotients lane by lane.
  __m128 px, py, pz;
  TransformPoints4(object, points, &px, &py, &pz);
  Vec3 eye;
  EyeFor(object, &eye);
  __m128 x = _mm_sub_ps(_mm_set1_ps(eye.x), px);
  __m128 y = _mm_sub_ps(_mm_set1_ps(eye.y), py);
  __m128 z = _mm_sub_ps(_mm_set1_ps(eye.z), pz);
  Normalize4(x, y, z);
  alignas(16) float ox[4], oy[4], oz[4];
  _mm_store_ps(ox, x);
  _mm_store_ps(oy, y);
  _mm_store_ps(oz, z);
  for (int k = 0; k < 4; ++k) views[k] = {ox[k], oy[k], oz[k]};
#else
  for (int k = 0; k < 4; ++k) RndShadeViewDirection(object, points[k], &views[k]);
#endif
}

void RndShadeKeepFrame(const SceneObject* object) {
  gKept.object = object;
  if (object) RenewKept();
}

namespace {

// The shading with the turn toward the eye: decided by the face normal
// when one is given (turn -1), else given (0 keep, 1 turn the normal).
int32_t ShadePoint(SceneObject* object, const Vec3* point, const Vec3* normal, int16_t flags,
                   const Vec3* faceNormal, int turn, const Vec3* worldNormal, FloatColor* out) {
  const bool fog = EnvGetFogOn() != 0;

  // The surface's parameters, at the point or at the origin.
  SurfaceParams sp;
  int32_t status = 0;
  const bool keepable = (flags & (kShadeSurfaceAtPoint | kShadePerturbNormal)) == kShadeSurfaceAtPoint &&
                        KeptFor(object);
  Vec3 n = *normal;
  if (keepable && gKept.surface == KeptSurface::kUniform) {
    sp = gKept.params;
  } else {
    SceneObject* owner = object;
    Vec3 at = {0.0f, 0.0f, 0.0f};
    if (flags & (kShadeSurfaceAtPoint | kShadePerturbNormal)) {
      at = *point;
      owner = RndSurfaceOwner(object, &at);
    }
    status = RndObjectSurfaceParams(owner, &at, &sp);
    if (status != 0) return status;
    if (keepable && gKept.surface == KeptSurface::kUnknown) {
      gKept.surface = RndSurfaceUniform(OwnSurface(owner)) ? KeptSurface::kUniform : KeptSurface::kVarying;
      gKept.params = sp;
    }
    if (flags & kShadePerturbNormal) RndObjectSurfaceSample(owner, &at, &n);
  }

  // World point, normal and view direction.
  const Vec3 P = TransformPoint(point, &object->world);
  Vec3 N;
  if (worldNormal && !(flags & kShadePerturbNormal)) N = *worldNormal;
  else NormalToWorld(object, &n, &N);
  Vec3 eyeWorld;
  EyeFor(object, &eyeWorld);
  Vec3 V = {eyeWorld.x - P.x, eyeWorld.y - P.y, eyeWorld.z - P.z};
  const float distance = std::sqrt(Dot(V, V));
  // Normalize(&V) with the length just taken (the same sum, so the same
  // square root).
  if (distance != 0.0f) {
#if defined(__SSE2__)
    alignas(16) float q[4];
    _mm_store_ps(q, _mm_div_ps(_mm_set_ps(0.0f, V.z, V.y, V.x), _mm_set1_ps(distance)));
    V = {q[0], q[1], q[2]};
#else
    V.x /= distance;
    V.y /= distance;
    V.z /= distance;
#endif
  }

  // Turn the surface toward the eye.
  if (turn >= 0) {
    if (turn) N = {-N.x, -N.y, -N.z};
  } else if (faceNormal) {
    // A flat face is shaded with its own normal: the same bits give the
    // same world normal, taken once.
    Vec3 F = N;
    if (std::memcmp(faceNormal, &n, sizeof n) != 0) NormalToWorld(object, faceNormal, &F);
    if (Dot(F, V) < 0.0f) N = {-N.x, -N.y, -N.z};
  } else if (Dot(N, V) < 0.0f) {
    N = {-N.x, -N.y, -N.z};
  }

  const FloatColor& sc = sp.colour;
  FloatColor C = {0.0f, 0.0f, 0.0f};
  if ((flags & kShadeGlow) && sp.glow > 0.0f)
    C = {sp.glow * sc.red, sp.glow * sc.green, sp.glow * sc.blue};
  if (flags & kShadeAmbient) {
    FloatColor a;
    EnvGetAmbient(&a);
    C.red += a.red * sp.diffuse * sc.red;
    C.green += a.green * sp.diffuse * sc.green;
    C.blue += a.blue * sp.diffuse * sc.blue;
  }

  if (flags & (kShadeDiffuse | kShadeHighlight)) {
    Vec3 L;
    FloatColor lc;
    int16_t lightSwitch;
    for (int32_t found = RndFirstLight(P.x, P.y, P.z, &L, &lc, &lightSwitch, nullptr); found;
         found = RndNextLight(P.x, P.y, P.z, &L, &lc, &lightSwitch, nullptr)) {
      NormalizeLightDirection(&L);
      const float nl = Dot(N, L);
      if (nl <= 0.0f) continue;
      float d = ((flags & kShadeDiffuse) && sp.diffuse != 0.0f) ? sp.diffuse * nl : 0.0f;
      float s = 0.0f;
      if ((flags & kShadeHighlight) && sp.highlight != 0.0f) {
        Vec3 R = {2.0f * nl * N.x - L.x, 2.0f * nl * N.y - L.y, 2.0f * nl * N.z - L.z};
        Normalize(&R);
        const float rv = Dot(R, V);
        if (rv >= 0.0f) s = std::pow(rv, sp.highlightExponent) * sp.highlight;
      }
      if (sp.metal > 0.0f) {
        // A metal tints its highlight with the surface colour.
        const float moved = s * sp.metal * nl;
        d += moved;
        s -= moved;
      }
      C.red += (d * sc.red + s) * lc.red;
      C.green += (d * sc.green + s) * lc.green;
      C.blue += (d * sc.blue + s) * lc.blue;
    }
  }

  if ((flags & kShadeReflection) && sp.reflection > 0.0f && EnvGetReflectionMap()) {
    const float nv = Dot(N, V);
    Vec3 R = {2.0f * nv * N.x - V.x, 2.0f * nv * N.y - V.y, 2.0f * nv * N.z - V.z};
    Normalize(&R);
    FloatColor r;
    status = EnvSampleReflection(&R, &r);
    if (status != 0) return status;
    if (sp.reflection != 1.0f) EngColorScale(&r, sp.reflection);
    EngColorAdd(&C, &r);
  }

  if (fog) EnvApplyFog(&C, distance);
  EngColorClampW(&C);
  *out = C;
  return 0;
}

}  // namespace

bool RndShadeCannotFail(const SceneObject* object, int16_t flags) {
  if ((flags & (kShadeSurfaceAtPoint | kShadePerturbNormal)) != kShadeSurfaceAtPoint || !KeptFor(object) ||
      gKept.surface != KeptSurface::kUniform)
    return false;
  return !((flags & kShadeReflection) && gKept.params.reflection > 0.0f && EnvGetReflectionMap());
}

int32_t RndShadePoint(SceneObject* object, const Vec3* point, const Vec3* normal, const Vec3* eye,
                      int16_t flags, const Vec3* faceNormal, FloatColor* out) {
  (void)eye;
  return ShadePoint(object, point, normal, flags, faceNormal, -1, nullptr, out);
}

int32_t RndShadeFlatFace(SceneObject* object, const Vec3* point, const Vec3* normal, const Vec3* worldNormal,
                         int16_t flags, FloatColor* out) {
  return ShadePoint(object, point, normal, flags, normal, -1, worldNormal, out);
}


bool RndShadePoints4(SceneObject* object, const Vec3* const points[4], const Vec3* const worldNormals[4],
                     int turn, int16_t flags, FloatColor4* out) {
#if defined(__SSE2__)
  if ((flags & kShadePerturbNormal) || !RndShadeCannotFail(object, flags)) return false;
  const SurfaceParams& sp = gKept.params;
  const bool fog = EnvGetFogOn() != 0;
  __m128 px, py, pz;
  TransformPoints4(object, points, &px, &py, &pz);
  __m128 nx = _mm_set_ps(worldNormals[3]->x, worldNormals[2]->x, worldNormals[1]->x, worldNormals[0]->x);
  __m128 ny = _mm_set_ps(worldNormals[3]->y, worldNormals[2]->y, worldNormals[1]->y, worldNormals[0]->y);
  __m128 nz = _mm_set_ps(worldNormals[3]->z, worldNormals[2]->z, worldNormals[1]->z, worldNormals[0]->z);
  const Vec3 eye = gKept.eye;
  __m128 vx = _mm_sub_ps(_mm_set1_ps(eye.x), px), vy = _mm_sub_ps(_mm_set1_ps(eye.y), py),
         vz = _mm_sub_ps(_mm_set1_ps(eye.z), pz);
  const __m128 distance = _mm_sqrt_ps(Dot4(vx, vy, vz, vx, vy, vz));
  {
    const __m128 keep = _mm_cmpeq_ps(distance, _mm_setzero_ps());
    vx = Select(keep, vx, _mm_div_ps(vx, distance));
    vy = Select(keep, vy, _mm_div_ps(vy, distance));
    vz = Select(keep, vz, _mm_div_ps(vz, distance));
  }
  // The turn toward the eye (a sign flip, as negation is).
  const __m128 sign = _mm_set1_ps(-0.0f);
  __m128 flip;
  if (turn < 0) flip = _mm_and_ps(_mm_cmplt_ps(Dot4(nx, ny, nz, vx, vy, vz), _mm_setzero_ps()), sign);
  else flip = turn ? sign : _mm_setzero_ps();
  nx = _mm_xor_ps(nx, flip);
  ny = _mm_xor_ps(ny, flip);
  nz = _mm_xor_ps(nz, flip);

  const FloatColor& sc = sp.colour;
  __m128 cr = _mm_setzero_ps(), cg = _mm_setzero_ps(), cb = _mm_setzero_ps();
  if ((flags & kShadeGlow) && sp.glow > 0.0f) {
    cr = _mm_set1_ps(sp.glow * sc.red);
    cg = _mm_set1_ps(sp.glow * sc.green);
    cb = _mm_set1_ps(sp.glow * sc.blue);
  }
  if (flags & kShadeAmbient) {
    FloatColor am;
    EnvGetAmbient(&am);
    cr = _mm_add_ps(cr, _mm_set1_ps(am.red * sp.diffuse * sc.red));
    cg = _mm_add_ps(cg, _mm_set1_ps(am.green * sp.diffuse * sc.green));
    cb = _mm_add_ps(cb, _mm_set1_ps(am.blue * sp.diffuse * sc.blue));
  }

  if (flags & (kShadeDiffuse | kShadeHighlight)) {
    alignas(16) float lpx[4], lpy[4], lpz[4];
    _mm_store_ps(lpx, px);
    _mm_store_ps(lpy, py);
    _mm_store_ps(lpz, pz);
    const bool diffuse = (flags & kShadeDiffuse) && sp.diffuse != 0.0f;
    const bool highlight = (flags & kShadeHighlight) && sp.highlight != 0.0f;
    for (const LightBlock* light = EngGetLightList(); light; light = light->next) {
      // (The lanes are gathered from single values: loading a vector of
      // values just stored one by one would wait for the stores.)
      Vec3 L[4];
      FloatColor lc[4];
      int32_t reached[4];
      for (int i = 0; i < 4; ++i) {
        lc[i] = {0.0f, 0.0f, 0.0f};
        reached[i] = RndEvalLight(light, lpx[i], lpy[i], lpz[i], &L[i], &lc[i], nullptr) ? -1 : 0;
        if (!reached[i]) L[i] = {0.0f, 0.0f, 0.0f};
      }
      __m128 Lx = _mm_set_ps(L[3].x, L[2].x, L[1].x, L[0].x), Ly = _mm_set_ps(L[3].y, L[2].y, L[1].y, L[0].y),
             Lz = _mm_set_ps(L[3].z, L[2].z, L[1].z, L[0].z);
      Normalize4(Lx, Ly, Lz);
      const __m128 nl = Dot4(nx, ny, nz, Lx, Ly, Lz);
      // Lanes the light reaches and lights (nl <= 0 is skipped; so is
      // nothing else, not a NaN).
      const __m128 on = _mm_and_ps(_mm_castsi128_ps(_mm_set_epi32(reached[3], reached[2], reached[1], reached[0])),
                                   _mm_cmpnle_ps(nl, _mm_setzero_ps()));
      const int onBits = _mm_movemask_ps(on);
      if (onBits == 0) continue;
      __m128 d = diffuse ? _mm_mul_ps(_mm_set1_ps(sp.diffuse), nl) : _mm_setzero_ps();
      __m128 sv = _mm_setzero_ps();
      if (highlight) {
        const __m128 twoNl = _mm_mul_ps(_mm_set1_ps(2.0f), nl);
        __m128 rx = _mm_sub_ps(_mm_mul_ps(twoNl, nx), Lx), ry = _mm_sub_ps(_mm_mul_ps(twoNl, ny), Ly),
               rz = _mm_sub_ps(_mm_mul_ps(twoNl, nz), Lz);
        Normalize4(rx, ry, rz);
        alignas(16) float rv[4];
        float highlight[4];
        _mm_store_ps(rv, Dot4(rx, ry, rz, vx, vy, vz));
        for (int i = 0; i < 4; ++i)
          highlight[i] = (onBits >> i & 1) && rv[i] >= 0.0f ? std::pow(rv[i], sp.highlightExponent) * sp.highlight : 0.0f;
        sv = _mm_set_ps(highlight[3], highlight[2], highlight[1], highlight[0]);
      }
      if (sp.metal > 0.0f) {
        const __m128 moved = _mm_mul_ps(_mm_mul_ps(sv, _mm_set1_ps(sp.metal)), nl);
        d = _mm_add_ps(d, moved);
        sv = _mm_sub_ps(sv, moved);
      }
      const __m128 lr = _mm_set_ps(lc[3].red, lc[2].red, lc[1].red, lc[0].red);
      const __m128 lg = _mm_set_ps(lc[3].green, lc[2].green, lc[1].green, lc[0].green);
      const __m128 lb = _mm_set_ps(lc[3].blue, lc[2].blue, lc[1].blue, lc[0].blue);
      cr = Select(on, _mm_add_ps(cr, _mm_mul_ps(_mm_add_ps(_mm_mul_ps(d, _mm_set1_ps(sc.red)), sv), lr)), cr);
      cg = Select(on, _mm_add_ps(cg, _mm_mul_ps(_mm_add_ps(_mm_mul_ps(d, _mm_set1_ps(sc.green)), sv), lg)), cg);
      cb = Select(on, _mm_add_ps(cb, _mm_mul_ps(_mm_add_ps(_mm_mul_ps(d, _mm_set1_ps(sc.blue)), sv), lb)), cb);
    }
    gLightAt = nullptr;
  }

  if (fog) {
    alignas(16) float dist[4];
    _mm_store_ps(out->red, cr);
    _mm_store_ps(out->green, cg);
    _mm_store_ps(out->blue, cb);
    _mm_store_ps(dist, distance);
    for (int i = 0; i < 4; ++i) {
      FloatColor C = {out->red[i], out->green[i], out->blue[i]};
      EnvApplyFog(&C, dist[i]);
      EngColorClampW(&C);
      out->red[i] = C.red, out->green[i] = C.green, out->blue[i] = C.blue;
    }
    return true;
  }
  // EngColorClampW lane by lane: above 1 gives 1, else below 0 gives 0, else
  // the value (a NaN too).
  const __m128 one = _mm_set1_ps(1.0f), zero = _mm_setzero_ps();
  auto clamp = [&](__m128 c) { return Select(_mm_cmpgt_ps(c, one), one, Select(_mm_cmplt_ps(c, zero), zero, c)); };
  _mm_store_ps(out->red, clamp(cr));
  _mm_store_ps(out->green, clamp(cg));
  _mm_store_ps(out->blue, clamp(cb));
  return true;
#else
  (void)object, (void)points, (void)worldNormals, (void)turn, (void)flags, (void)out;
  return false;
#endif
}

namespace {

// NormalToWorld of `count` normals, normal(i) giving the i-th, into out.
template <typename NormalAt>
void WorldNormals(const SceneObject* object, uint32_t count, NormalAt normal, Vec3* out) {
  Mat4 own;
  const Mat4* m = &own;
  if (KeptFor(object)) m = &gKept.normals;
  else NormalMatrix(object, &own);
  const float* a = m->m;
  uint32_t f = 0;
#if defined(__SSE2__)
  // Four normals at a time, each lane with the operations of NormalToWorld
  // in its order (packed products, sums, square roots and quotients round
  // as the single ones do).
  const __m128 a0 = _mm_set1_ps(a[0]), a1 = _mm_set1_ps(a[1]), a2 = _mm_set1_ps(a[2]);
  const __m128 a4 = _mm_set1_ps(a[4]), a5 = _mm_set1_ps(a[5]), a6 = _mm_set1_ps(a[6]);
  const __m128 a8 = _mm_set1_ps(a[8]), a9 = _mm_set1_ps(a[9]), a10 = _mm_set1_ps(a[10]);
  const __m128 zero = _mm_setzero_ps();
  for (; f + 4 <= count; f += 4) {
    const Vec3 &n0 = normal(f), &n1 = normal(f + 1), &n2 = normal(f + 2), &n3 = normal(f + 3);
    const __m128 x = _mm_set_ps(n3.x, n2.x, n1.x, n0.x);
    const __m128 y = _mm_set_ps(n3.y, n2.y, n1.y, n0.y);
    const __m128 z = _mm_set_ps(n3.z, n2.z, n1.z, n0.z);
    const __m128 rx = _mm_add_ps(_mm_add_ps(_mm_mul_ps(x, a0), _mm_mul_ps(y, a4)), _mm_mul_ps(z, a8));
    const __m128 ry = _mm_add_ps(_mm_add_ps(_mm_mul_ps(x, a1), _mm_mul_ps(y, a5)), _mm_mul_ps(z, a9));
    const __m128 rz = _mm_add_ps(_mm_add_ps(_mm_mul_ps(x, a2), _mm_mul_ps(y, a6)), _mm_mul_ps(z, a10));
    const __m128 len = _mm_sqrt_ps(
        _mm_add_ps(_mm_add_ps(_mm_mul_ps(rx, rx), _mm_mul_ps(ry, ry)), _mm_mul_ps(rz, rz)));
    // A zero length leaves the vector as it is.
    const __m128 keep = _mm_cmpeq_ps(len, zero);
    auto quotient = [&](__m128 v) {
      return _mm_or_ps(_mm_and_ps(keep, v), _mm_andnot_ps(keep, _mm_div_ps(v, len)));
    };
    alignas(16) float ox[4], oy[4], oz[4];
    _mm_store_ps(ox, quotient(rx));
    _mm_store_ps(oy, quotient(ry));
    _mm_store_ps(oz, quotient(rz));
    for (int i = 0; i < 4; ++i) out[f + i] = {ox[i], oy[i], oz[i]};
  }
#endif
  for (; f < count; ++f) {
    out[f] = TransformVector(&normal(f), m);
    Normalize(&out[f]);
  }
}

}  // namespace

void RndShadeFaceWorldNormals(const SceneObject* object, const Mesh* mesh, Vec3* out) {
  WorldNormals(object, mesh->faceCount, [mesh](uint32_t i) -> const Vec3& { return mesh->faces[i].normal; }, out);
}

void RndShadeVertexWorldNormals(const SceneObject* object, const Mesh* mesh, Vec3* out) {
  if (!mesh->normals) return;
  WorldNormals(object, mesh->vertexCount, [mesh](uint32_t i) -> const Vec3& { return mesh->normals[i]; }, out);
}

int32_t RndShadePointTurned(SceneObject* object, const Vec3* point, const Vec3* normal, int16_t flags, bool turned,
                            FloatColor* out, const Vec3* worldNormal) {
  return ShadePoint(object, point, normal, flags, nullptr, turned ? 1 : 0, worldNormal, out);
}
