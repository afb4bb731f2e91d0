// Surface evaluation: the shading parameters of a surface at a point, the
// map kinds that colour a surface (constant colour, picture map), the map
// projections that turn an object-space point into map coordinates, and the
// blending of parameter blocks for mixed surfaces.
#pragma once

#include <cstdint>

#include "engine/colour.h"
#include "engine/matrix.h"
#include "engine/object.h"
#include "engine/surface.h"

// What a caller hands to a surface evaluation.
struct SurfaceSampleRecord {
  // Where the evaluation writes: a SurfaceParams block for RndSurfaceParams;
  // a map callback writes the colour into its first three floats.
  void* output;
  const float* point;  // three floats, in the space of the surface's object
  SurfaceChannel* map;  // the map parameters, filled by the evaluation
  EngProjectionProc projection;  // the object's map projection, or null
  const Mat4* placement;         // null: none
  float word0;    // 0
  float angle;    // 2 pi
  int16_t pixelMode;  // 255
  int16_t repeatU;    // 0 = endless
  int16_t repeatV;
  float alpha;  // 255.0 before an evaluation; the sample's alpha after a picture map
};

// The form the second map's sample callback gets.
struct SurfaceSampleRecord2 {
  void* output;    // three floats
  Vec3* perturb;   // the vector the sample may perturb (bump maps)
  const float* point;
  SurfaceChannel* map;  // the sample callback's own parameters
  void* spare;          // null
  EngProjectionProc projection;
  float word0;
  float angle;
  int16_t pixelMode;
  int16_t repeatU;
  int16_t repeatV;
  float alpha;
};

// The callbacks a map kind installs into a channel's `shade` word: the
// first channel's evaluation, the second channel's sample.
typedef int32_t (*RndShadeProc)(SurfaceSampleRecord* record);
typedef int32_t (*RndSampleProc)(SurfaceSampleRecord2* record);

void RndInitSampleRecord(SurfaceSampleRecord* record);
void RndInitSampleRecord2(SurfaceSampleRecord2* record);

// --- Evaluation -------------------------------------------------------------------
// Types 0 and 1: the stored parameters are copied to the output and the
// first channel's callback runs on the record.  Type 3: RndMixSurfaceParams.
// Layered and unknown types: nothing is written, 0.
EngStatus RndSurfaceParams(Surface surface, SurfaceSampleRecord* record);
// Types 0 and 1: the second channel's sample callback; type 3: the mix of
// both components' samples; others: nothing written, 0.
EngStatus RndSurfaceSample(Surface surface, SurfaceSampleRecord2* record);
// Both components with copies of the record, blended by the mix factor; the
// see-through factor is lowered so that it and the transparency sum to at
// most 1.
EngStatus RndMixSurfaceParams(Surface surface, SurfaceSampleRecord* record);
EngStatus RndMixSurfaceSample(Surface surface, SurfaceSampleRecord2* record);
// out = (1 - t) A + t B for the colour and the nine factors; the run-time
// words of out are cleared.  out may be A or B.
void RndBlendSurfaceParams(const SurfaceParams* a, const SurfaceParams* b, SurfaceParams* out,
                           float t);
// out = t B + (1 - t) A per channel.
void RndBlendColor3(const FloatColor* a, const FloatColor* b, FloatColor* out, float t);
// 1 when RndSurfaceParams of the surface gives the same parameters at
// every point and always 0: no usable surface, or a type 0 or 1 surface
// whose first channel has no callback or the constant one.  0 otherwise
// (mixes included), which says nothing.
int32_t RndSurfaceUniform(Surface surface);
// RndSurfaceParams with a default record at the point (0, 0, 0).
EngStatus RndSurfaceParamsAt(Surface surface, SurfaceParams* out);
// The colour the views show for the surface: white for a picture surface,
// the constant colour of a single constant map, the surface a contour map
// names (followed), else the evaluated colour.
EngStatus EngSurfaceBaseColor(Surface surface, FloatColor* out);

// --- Map kinds --------------------------------------------------------------------
// Copies the channel's constant colour into the output colour.  0.
int32_t RndShadeConstant(SurfaceSampleRecord* record);
// Places the point (placement, projection), folds (u, v) into the picture
// and samples it; the output colour and the record's alpha get the sample.
// The sampler's failure (-108, no picture) is returned as it is.
int32_t RndShadePictureMap(SurfaceSampleRecord* record);
// Writes black.  0.
int32_t EngShadeBlack(SurfaceSampleRecord2* record);
// Kind 0: RndShadeConstant with the colour (0.5, 0.5, 0.5); kind 7:
// RndShadePictureMap with a cleared picture map (depth 8, picture kind 0,
// no tint, nothing loaded, load on demand).  Other kinds change nothing.
void EngInitSurfaceMap(int16_t kind, void** callback, SurfaceChannel* map);
// 1 with EngShadeBlack for kind 0, else 0 (the callback is left alone).
int32_t EngGetBlackShader(int16_t kind, void** callback);
// point x matrix as a point with w = 1, or a copy without a matrix.
void RndMapPoint(const Vec3* point, const Mat4* matrix, Vec3* out);

// Picture-map parameter offsets (within the channel's parameters).
enum : int32_t {
  kPicMapDepth = 84,
  kPicMapKind = 86,
  kPicMapTint = 88,
  kPicMapFlags = 132,
};
enum : uint32_t { kPicMapDemandLoad = 1 };

// --- Map projections --------------------------------------------------------------
// Each works in place: u into x, v into y; a non-zero `skip` does nothing.
enum : int16_t {
  kProjPlanar = 0,
  kProjBox = 1,
  kProjCylinder = 2,
  kProjCylinderCaps = 3,
  kProjSphere = 4,
  kProjShrinkWrap = 5,
  kProjKinds = 6,
};
void RndNoProjection(Vec3* point, int32_t skip);
void RndProjectBox(Vec3* point, int32_t skip);
void RndProjectCylinder(Vec3* point, int32_t skip);
void RndProjectCylinderCaps(Vec3* point, int32_t skip);
void RndProjectSphere(Vec3* point, int32_t skip);
void RndProjectShrinkWrap(Vec3* point, int32_t skip);
// The callback of a stored projection kind; null outside 0..5.
EngProjectionProc RndGetMapProjection(int16_t kind);
