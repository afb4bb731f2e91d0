// Lights and shading: the colour of one point of a surface.
//
// The scan converter asks once per flat face and twice per edge of a smooth
// face.  The point's surface is evaluated, then glow, ambient, diffuse and
// highlight light of every light of the scene, a reflection of the
// environment map and fog are summed and the result clamped.  Lights cast
// no shadows and do not fall off with distance.
//
// The light iteration keeps its position in one module variable: one
// iteration at a time (the scan-line renderer and the ray tracer never run
// together).
#pragma once

#include <cstdint>

#include "engine/colour.h"
#include "engine/light.h"
#include "engine/mesh.h"
#include "engine/object.h"
#include "engine/surface.h"
#include "engine/vector.h"

// Terms of the shading.
enum : int16_t {
  kShadeAmbient = 0x01,
  kShadeDiffuse = 0x02,
  kShadeHighlight = 0x04,
  kShadeSurfaceAtPoint = 0x08,  // evaluate the surface at the point
  kShadePerturbNormal = 0x10,   // also add the surface's sample to the normal
  kShadeGlow = 0x20,
  kShadeReflection = 0x40,
  kShadeScanFlags = 0x6F,  // what the scan converter asks for
};

// The colour of a point of the object (point and normal in object space).
// `eye` is not read: the eye comes from the camera.  A face normal, when
// given, decides which way the surface faces the eye.  0, or the status of
// a failed surface evaluation or reflection lookup (nothing written then).
int32_t RndShadePoint(SceneObject* object, const Vec3* point, const Vec3* normal, const Vec3* eye,
                      int16_t flags, const Vec3* faceNormal, FloatColor* out);
// The pieces of the turn toward the eye, for callers that shade one vertex
// for many faces: the unit direction from the point (object space) to the
// eye in world space, a normal in world space, and whether a face of that
// world normal turns the surface's normal round.  RndShadePointTurned then
// gives what RndShadePoint gives with that face normal.
void RndShadeViewDirection(const SceneObject* object, const Vec3* point, Vec3* view);
// RndShadeViewDirection of four points, the bits of each as one at a time
// gives them (in SSE lanes with the same operations).
void RndShadeViewDirections4(const SceneObject* object, const Vec3* const points[4], Vec3 views[4]);
void RndShadeWorldNormal(const SceneObject* object, const Vec3* normal, Vec3* out);
inline bool RndShadeTurns(const Vec3* worldFaceNormal, const Vec3* view) {
  return worldFaceNormal->x * view->x + worldFaceNormal->y * view->y + worldFaceNormal->z * view->z < 0.0f;
}
// While one object's mesh is drawn: its normal matrix and the eye are
// taken now and kept for every point of that object (taken again after the
// yield callback has run); a null object drops them.
void RndShadeKeepFrame(const SceneObject* object);
// RndShadePoint of a flat face's point with the face's own normal (also
// the face normal that decides the turn), given `worldNormal` as
// RndShadeWorldNormal gives it for that normal.
int32_t RndShadeFlatFace(SceneObject* object, const Vec3* point, const Vec3* normal, const Vec3* worldNormal,
                         int16_t flags, FloatColor* out);
// True when shading a point of the object with the flags is sure to give
// status 0 while its frame is kept: the surface's parameters were seen to be
// the same at every point and no reflection lookup is made.  False says
// nothing.
bool RndShadeCannotFail(const SceneObject* object, int16_t flags);
// Four points of the object shaded at once with their world normals (as
// RndShadeWorldNormal gives them), each lane with the operations of
// RndShadePoint in its order, so the colours have the same bits: with turn
// -1 each point as RndShadeFlatFace shades it (its normal is also the face
// normal that decides the turn), with 0 or 1 as RndShadePointTurned.  False
// (nothing written) unless RndShadeCannotFail holds for the flags and the
// normal is not perturbed; the caller then shades one point at a time.
struct FloatColor4 {
  alignas(16) float red[4];
  alignas(16) float green[4];
  alignas(16) float blue[4];
};
bool RndShadePoints4(SceneObject* object, const Vec3* const points[4], const Vec3* const worldNormals[4],
                     int turn, int16_t flags, FloatColor4* out);
// RndShadeWorldNormal of every face normal of the mesh into out[face], and
// of every vertex normal into out[vertex] (nothing without vertex normals).
void RndShadeFaceWorldNormals(const SceneObject* object, const Mesh* mesh, Vec3* out);
void RndShadeVertexWorldNormals(const SceneObject* object, const Mesh* mesh, Vec3* out);
// With `worldNormal` (RndShadeWorldNormal of `normal`) the normal is not
// taken into world space again.
int32_t RndShadePointTurned(SceneObject* object, const Vec3* point, const Vec3* normal, int16_t flags, bool turned,
                            FloatColor* out, const Vec3* worldNormal = nullptr);

// The light's direction from the point (not normalised; minus the light's
// direction for a directional light), its colour at the point and its
// switch.  1 when it reaches the point, 0 when a spot's cone misses it.
int32_t RndEvalLight(const LightBlock* light, float x, float y, float z, Vec3* direction,
                     FloatColor* colour, int16_t* lightSwitch);
// The first light of the scene's list that reaches the point (1), or 0.
int32_t RndFirstLight(float x, float y, float z, Vec3* direction, FloatColor* colour,
                      int16_t* lightSwitch, SceneObject** owner);
// The next one after the light found last.
int32_t RndNextLight(float x, float y, float z, Vec3* direction, FloatColor* colour,
                     int16_t* lightSwitch, SceneObject** owner);

// The object whose surface applies to the object: itself when it has a
// surface (or none applies anywhere up the tree), else the nearest ancestor
// with one.  When that ancestor's surface carries a map, the point is taken
// into the ancestor's space.
SceneObject* RndSurfaceOwner(SceneObject* object, Vec3* point);

// The surface the object uses (its own, or the current surface when it
// inherits) evaluated at the point with the object's map projection.
int32_t RndObjectSurfaceParams(SceneObject* object, const Vec3* point, SurfaceParams* out);
// Adds the surface's sample at the point to the vector and normalises it
// (nothing when the sample is zero).  Always 0.
int32_t RndObjectSurfaceSample(SceneObject* object, const Vec3* point, Vec3* vector);
