// Surface evaluation, the constant, picture and black map callbacks, the
// blending of parameter blocks and the map projections.

#include "render/surfeval.h"

#include <cmath>
#include <cstring>

#include "mac/memory.h"
#include "platform/base/byteorder.h"
#include "render/surfhooks.h"

// Evaluating a surface takes a sample record set up by the caller and hands it to the callback
// stored on one of the surface's channels: channel 0 yields the parameter block, channel 1 a
// three-float sample. A mix surface instead evaluates its two components into private copies and
// blends them, recursing through the same dispatch. The picture callback turns the record's point
// into picture coordinates by placement, projection and wrapping, in that order. Wrapping and
// picture lookup go through this global hook table, so samplePicture must be set before a picture
// map can be shaded.
RndSurfaceHooks gRndSurfaceHooks;

namespace {

constexpr float kTwoPi = 6.2831853f;
constexpr float kPi = 3.14159265f;

// Mixes of mixes are followed this deep at most (each level evaluates two
// components), so that a surface list read from a damaged file that makes
// a mix its own component cannot recurse without end.
constexpr int kMaxMixDepth = 8;

// The inherit marker is ruled out before the handle is dereferenced; a handle whose block is gone
// (null master pointer) counts as no surface.
bool Usable(Surface s) { return s && s != kEngInheritSurface && *s; }

// Keeps a component surface locked while it is evaluated when it was not.
struct LockWhile {
  explicit LockWhile(Surface s) : s_(s) {
    int16_t state = 0;
    HGetState((Handle)s_, &state);
    // Any nonzero state is left alone, so a nested guard on the same handle does not unlock it
    // under the outer one.
    wasLocked_ = state != 0;
    if (!wasLocked_) HLock((Handle)s_);
  }
  ~LockWhile() {
    if (!wasLocked_) HSetState((Handle)s_, 0);
  }
  Surface s_;
  bool wasLocked_;
};

EngStatus SurfaceParamsAtDepth(Surface s, SurfaceSampleRecord* r, int depth);
EngStatus SurfaceSampleAtDepth(Surface s, SurfaceSampleRecord2* r, int depth);

EngStatus MixParams(Surface s, SurfaceSampleRecord* r, int depth) {
  SurfaceParams* out = (SurfaceParams*)r->output;
  if (!out) return kEngOK;
  // A component that writes nothing (layered) contributes what the caller
  // put into the output.
  SurfaceParams a = *out, b = *out;
  // The components get copies of the record, so the map and alpha they set do not reach the
  // caller's record.
  SurfaceSampleRecord ra = *r, rb = *r;
  ra.output = &a;
  rb.output = &b;
  // Handles and factor are read before any callback runs, so the mix's own block is not
  // dereferenced again afterwards.
  const Surface first = (*s)->mix[0];
  const Surface second = (*s)->mix[1];
  const float f = (*s)->mixFactor;
  if (Usable(first)) {
    LockWhile lock(first);
    EngStatus st = SurfaceParamsAtDepth(first, &ra, depth + 1);
    // A failing component leaves the caller's output untouched, since only the blend below writes
    // it.
    if (st != kEngOK) return st;
  }
  if (Usable(second)) {
    LockWhile lock(second);
    EngStatus st = SurfaceParamsAtDepth(second, &rb, depth + 1);
    if (st != kEngOK) return st;
  }
  RndBlendSurfaceParams(&a, &b, out, f);
  // Keeps the two shares from adding up to more than 1, with transparency taking precedence: 0.7
  // and 0.5 become 0.7 and 0.3.
  if (out->transparency + out->seeThrough > 1.0f) out->seeThrough = 1.0f - out->transparency;
  return kEngOK;
}

EngStatus SurfaceParamsAtDepth(Surface s, SurfaceSampleRecord* r, int depth) {
  // Depths 0 to 8 are evaluated; a component at depth 9 succeeds without writing, so the blend
  // uses the values its output was seeded with.
  if (!Usable(s) || !r || depth > kMaxMixDepth) return kEngOK;
  SurfaceRecord* rec = *s;
  switch (rec->type) {
    case kSurfaceSingle:
    case kSurfacePicture: {
      // The stored parameters go in first because a callback may replace only some of them; the
      // constant and picture ones write just the colour.
      if (r->output) *(SurfaceParams*)r->output = rec->params;
      // The callback finds its settings through this pointer into the surface's block, so the
      // block must not move during the call.
      r->map = &rec->channel[0];
      RndShadeProc shade = (RndShadeProc)rec->channel[0].shade;
      return shade ? shade(r) : kEngOK;
    }
    case kSurfaceMix:
      return MixParams(s, r, depth);
    default:
      return kEngOK;
  }
}

EngStatus MixSample(Surface s, SurfaceSampleRecord2* r, int depth) {
  float* out = (float*)r->output;
  if (!out) return kEngOK;
  float a[3] = {out[0], out[1], out[2]};
  float b[3] = {out[0], out[1], out[2]};
  SurfaceSampleRecord2 ra = *r, rb = *r;
  ra.output = a;
  rb.output = b;
  const Surface first = (*s)->mix[0];
  const Surface second = (*s)->mix[1];
  const float f = (*s)->mixFactor;
  if (Usable(first)) {
    LockWhile lock(first);
    EngStatus st = SurfaceSampleAtDepth(first, &ra, depth + 1);
    if (st != kEngOK) return st;
  }
  if (Usable(second)) {
    LockWhile lock(second);
    EngStatus st = SurfaceSampleAtDepth(second, &rb, depth + 1);
    if (st != kEngOK) return st;
  }
  // The factor is the second component's weight: with f = 0.25, values 2 and 6 give 3.
  for (int i = 0; i < 3; ++i) out[i] = (1.0f - f) * a[i] + f * b[i];
  return kEngOK;
}

EngStatus SurfaceSampleAtDepth(Surface s, SurfaceSampleRecord2* r, int depth) {
  if (!Usable(s) || !r || depth > kMaxMixDepth) return kEngOK;
  SurfaceRecord* rec = *s;
  switch (rec->type) {
    case kSurfaceSingle:
    case kSurfacePicture: {
      r->map = &rec->channel[1];
      RndSampleProc sample = (RndSampleProc)rec->channel[1].shade;
      return sample ? sample(r) : kEngOK;
    }
    case kSurfaceMix:
      return MixSample(s, r, depth);
    default:
      return kEngOK;
  }
}

}  // namespace

// The zeroed pointers mean no output, point, placement or projection; the callbacks here test for
// each of these before using it, so a caller sets only what it needs.
void RndInitSampleRecord(SurfaceSampleRecord* r) {
  if (!r) return;
  std::memset(r, 0, sizeof *r);
  r->angle = kTwoPi;
  r->pixelMode = 255;
  r->alpha = 255.0f;
}

void RndInitSampleRecord2(SurfaceSampleRecord2* r) {
  if (!r) return;
  std::memset(r, 0, sizeof *r);
  r->angle = kTwoPi;
  r->pixelMode = 255;
  r->alpha = 255.0f;
}

EngStatus RndSurfaceParams(Surface s, SurfaceSampleRecord* r) {
  return SurfaceParamsAtDepth(s, r, 0);
}

// Returns 1 only when the parameters cannot depend on the point: nothing to evaluate, no callback,
// or the constant one. A mix gets 0 even if both components are constant, so 0 does not prove that
// the surface varies.
int32_t RndSurfaceUniform(Surface s) {
  if (!Usable(s)) return 1;
  const SurfaceRecord* rec = *s;
  if (rec->type != kSurfaceSingle && rec->type != kSurfacePicture) return 0;
  const void* shade = rec->channel[0].shade;
  return !shade || shade == (const void*)&RndShadeConstant;
}

EngStatus RndSurfaceSample(Surface s, SurfaceSampleRecord2* r) {
  return SurfaceSampleAtDepth(s, r, 0);
}

EngStatus RndMixSurfaceParams(Surface s, SurfaceSampleRecord* r) {
  if (!Usable(s) || !r) return kEngOK;
  // The surface's type is not checked here, so the caller must pass one whose mix fields are
  // valid.
  return MixParams(s, r, 0);
}

EngStatus RndMixSurfaceSample(Surface s, SurfaceSampleRecord2* r) {
  if (!Usable(s) || !r) return kEngOK;
  return MixSample(s, r, 0);
}

void RndBlendColor3(const FloatColor* a, const FloatColor* b, FloatColor* out, float t) {
  // Both inputs are copied first, so out may be the same object as a or b. t = 0 gives a, t = 1
  // gives b.
  const FloatColor ca = *a, cb = *b;
  out->red = t * cb.red + (1.0f - t) * ca.red;
  out->green = t * cb.green + (1.0f - t) * ca.green;
  out->blue = t * cb.blue + (1.0f - t) * ca.blue;
}

void RndBlendSurfaceParams(const SurfaceParams* a, const SurfaceParams* b, SurfaceParams* out,
                           float t) {
  const SurfaceParams pa = *a, pb = *b;
  auto mix = [t](float x, float y) { return (1.0f - t) * x + t * y; };
  RndBlendColor3(&pa.colour, &pb.colour, &out->colour, t);
  out->diffuse = mix(pa.diffuse, pb.diffuse);
  out->highlight = mix(pa.highlight, pb.highlight);
  out->reflection = mix(pa.reflection, pb.reflection);
  out->transparency = mix(pa.transparency, pb.transparency);
  out->glow = mix(pa.glow, pb.glow);
  out->highlightExponent = mix(pa.highlightExponent, pb.highlightExponent);
  out->refraction = mix(pa.refraction, pb.refraction);
  out->metal = mix(pa.metal, pb.metal);
  out->seeThrough = mix(pa.seeThrough, pb.seeThrough);
  // Runtime data belongs to one evaluated surface and has no meaningful blend, so neither input's
  // is carried over.
  std::memset(out->runtime, 0, sizeof out->runtime);
}

// Evaluates at the origin. The block is input as well as output: a surface that writes nothing
// leaves the caller's values in it, so fill it beforehand.
EngStatus RndSurfaceParamsAt(Surface s, SurfaceParams* out) {
  if (!out) return kEngBadArgument;
  static const float kOrigin[3] = {0.0f, 0.0f, 0.0f};
  SurfaceSampleRecord r;
  RndInitSampleRecord(&r);
  r.output = out;
  r.point = kOrigin;
  return RndSurfaceParams(s, &r);
}

EngStatus EngSurfaceBaseColor(Surface s, FloatColor* out) {
  if (!out) return kEngBadArgument;
  // A contour map names the surface that stands for it; a chain of them is
  // followed a bounded number of steps (a damaged file may loop).
  for (int step = 0; step <= kMaxMixDepth; ++step) {
    if (!Usable(s)) {
      *out = {1.0f, 1.0f, 1.0f};
      return kEngOK;
    }
    const SurfaceRecord* r = *s;
    // A picture has no single colour, so white is returned without sampling it.
    if (r->type == kSurfacePicture) {
      *out = {1.0f, 1.0f, 1.0f};
      return kEngOK;
    }
    if (r->type == kSurfaceSingle && r->channel[0].kind == kMapConstant) {
      EngGetSurfaceColor(s, out);
      return kEngOK;
    }
    if (r->type == kSurfaceSingle && r->channel[0].kind == kMapContours) {
      // Each link uses up one step; after nine contour maps in a row the loop ends and the answer
      // is white.
      s = r->channel[0].mapSurfaces[1];
      continue;
    }
    SurfaceParams p;
    std::memset(&p, 0, sizeof p);
    // Preset to white for surface types that write nothing. The colour is handed out even when the
    // evaluation fails, along with the failing status.
    p.colour = {1.0f, 1.0f, 1.0f};
    EngStatus st = RndSurfaceParamsAt(s, &p);
    *out = p.colour;
    return st;
  }
  *out = {1.0f, 1.0f, 1.0f};
  return kEngOK;
}

// --- Map kinds ------------------------------------------------------------------------

int32_t RndShadeConstant(SurfaceSampleRecord* r) {
  if (!r || !r->output || !r->map) return 0;
  float* out = (float*)r->output;
  // Relies on the output starting with its three colour floats, which are stored four bytes apart
  // in the channel's parameters.
  for (int i = 0; i < 3; ++i) out[i] = EngChannelFloat(r->map, kParamColour + 4 * i);
  return 0;
}

int32_t RndShadePictureMap(SurfaceSampleRecord* r) {
  if (!r || !r->map) return -108;
  Vec3 p = {0.0f, 0.0f, 0.0f};
  if (r->point) p = {r->point[0], r->point[1], r->point[2]};
  // Placement comes before projection because the projections expect the map's own space; they
  // work in place and leave u in x and v in y.
  if (r->placement) RndMapPoint(&p, r->placement, &p);
  if (r->projection) r->projection(&p, 0);
  float u = p.x, v = p.y;
  if (gRndSurfaceHooks.wrapUV) gRndSurfaceHooks.wrapUV(&u, &v, r->repeatU, r->repeatV);
  if (!gRndSurfaceHooks.samplePicture) return -108;
  float rgba[4] = {0.0f, 0.0f, 0.0f, 0.0f};
  int32_t st = gRndSurfaceHooks.samplePicture(r->map, u, v, r->pixelMode, rgba);
  // A failed lookup returns before the output or alpha is changed.
  if (st != 0) return st;
  if (r->output) {
    float* out = (float*)r->output;
    out[0] = rgba[0];
    out[1] = rgba[1];
    out[2] = rgba[2];
  }
  r->alpha = rgba[3];
  return 0;
}

int32_t EngShadeBlack(SurfaceSampleRecord2* r) {
  if (r && r->output) {
    float* out = (float*)r->output;
    out[0] = out[1] = out[2] = 0.0f;
  }
  return 0;
}

void EngInitSurfaceMap(int16_t kind, void** callback, SurfaceChannel* map) {
  if (kind == kMapConstant) {
    if (callback) *callback = (void*)&RndShadeConstant;
    for (int i = 0; i < 3; ++i) EngSetChannelFloat(map, kParamColour + 4 * i, 0.5f);
  } else if (kind == kMapPicture) {
    if (callback) *callback = (void*)&RndShadePictureMap;
    if (!map) return;
    // Clearing must come before the depth and flags are stored, as both live inside params. Any
    // loaded picture or movie pointer is dropped, not freed.
    std::memset(map->params, 0, sizeof map->params);
    map->loadedPicture = nullptr;
    map->movieRecord = nullptr;
    StoreLE16(map->params + kPicMapDepth, 8);
    StoreLE32(map->params + kPicMapFlags, kPicMapDemandLoad);
  }
}

// Returns 1 only for the constant kind; for other kinds the callback is left as it was.
int32_t EngGetBlackShader(int16_t kind, void** callback) {
  if (kind != kMapConstant) return 0;
  if (callback) *callback = (void*)&EngShadeBlack;
  return 1;
}

void RndMapPoint(const Vec3* p, const Mat4* m, Vec3* out) {
  if (!m) {
    *out = *p;
    return;
  }
  Point4 q;
  // Goes through a local, so p and out may be the same vector, as the picture map passes them.
  Vec3TransformPoint(p, m, &q);
  *out = {q.x, q.y, q.z};
}

// --- Projections ------------------------------------------------------------------------

void RndNoProjection(Vec3*, int32_t) {}

void RndProjectBox(Vec3* p, int32_t skip) {
  if (skip || !p) return;
  const float x = p->x, y = p->y, z = p->z;
  const float ax = std::fabs(x), ay = std::fabs(y), az = std::fabs(z);
  float u, v;
  // The axis with the largest magnitude picks the box side. Both tests are strict, so ties go to y
  // over x and to z over both. For (-2, 0.5, 1) x wins, giving u = 0.5 and v = -1, mirrored for
  // the negative side.
  if (ay < ax && az < ax) {
    u = y;
    v = x > 0 ? z : -z;
  } else if (az < ay) {
    u = z;
    v = y > 0 ? x : -x;
  } else {
    u = x;
    v = z > 0 ? y : -y;
  }
  p->x = u;
  p->y = v;
}

void RndProjectCylinder(Vec3* p, int32_t skip) {
  if (skip || !p) return;
  // u runs from -1 to 1 around the z axis: 0 towards -y, 0.5 at +x, with the seam at +y. It must
  // be computed before y is overwritten by the height.
  const float u = std::atan2(p->x, -p->y) / kPi;
  p->y = p->z;
  p->x = u;
}

void RndProjectCylinderCaps(Vec3* p, int32_t skip) {
  if (skip || !p) return;
  // Points within 0.0001 of z = 1 or z = -1 keep x and y as their coordinates, including those on
  // the rim of the side.
  if (std::fabs(std::fabs(p->z) - 1.0f) <= 0.0001f) return;  // a cap: planar
  RndProjectCylinder(p, 0);
}

void RndProjectSphere(Vec3* p, int32_t skip) {
  if (skip || !p) return;
  const float x = p->x, y = p->y, z = p->z;
  p->x = std::atan2(x, -y) / kPi;
  // The latitude lies within a quarter turn either way, so doubling it before dividing by pi spans
  // -1 to 1; (0, -1, 1) gives v = 0.5.
  p->y = std::atan2(z, std::sqrt(x * x + y * y)) * 2.0f / kPi;
}

void RndProjectShrinkWrap(Vec3* p, int32_t skip) {
  if (skip || !p) return;
  // At the pole z = -1 the scale below would divide by zero, so a fixed far-away coordinate stands
  // in.
  if (std::fabs(p->z + 1.0f) <= 0.00001f) {
    p->x = p->y = 100000.0f;
    return;
  }
  // Projects from the pole z = -1: points at z = 1 keep their x and y, while those at z = 0 have
  // them doubled.
  const float k = 2.0f / (p->z + 1.0f);
  p->x *= k;
  p->y *= k;
}

EngProjectionProc RndGetMapProjection(int16_t kind) {
  switch (kind) {
    case kProjPlanar: return RndNoProjection;
    case kProjBox: return RndProjectBox;
    case kProjCylinder: return RndProjectCylinder;
    case kProjCylinderCaps: return RndProjectCylinderCaps;
    case kProjSphere: return RndProjectSphere;
    case kProjShrinkWrap: return RndProjectShrinkWrap;
    // An unknown kind gives null, which RndShadePictureMap treats like planar by skipping the
    // projection; other callers must test for it.
    default: return nullptr;
  }
}
