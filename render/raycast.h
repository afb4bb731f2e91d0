// Ray casting: the nearest surface a ray meets, and its colour.
//
// Two casts walk the scene tree from the first top-level object: the pick
// cast (culled by the objects' screen rectangles of the current view slot
// unless switched off, objects intersected through the per-object pick rays
// of render/raycam.h)
// and the shading cast (culled by the world boxes, objects intersected
// through their inverse matrices).  Each object gives a span list (its hit
// chain sorted by distance, entry flags alternating in and out of the
// solid); boolean objects combine their operands' span lists.  RndShadeHit
// gives the colour of a hit with the scene's lights, the environment and
// reflection and transparency rays.
//
// Everything runs on the user-interface thread; a cast's state lives in
// module globals and is overwritten by the next cast.
#pragma once

#include <cstdint>

#include "engine/vector.h"
#include "render/hits.h"

struct SceneObject;

// The smallest hit distance a cast accepts.
constexpr float kRndMinHitDistance = 0.001f;

// --- Object hit lists ---------------------------------------------------------
// The span list of the object (boolean objects: the combination of their
// operands').  With `pickRays` the object's stored pick ray is used, else
// the world ray through the inverse matrix.  With `relatives` the object's
// descendants and the siblings after it are merged in by union.
HitRecord* RndRayHitObject(SceneObject* object, const Ray* worldRay, int16_t pickRays,
                           int16_t relatives);
// Combinations of two span lists; both inputs are consumed.
HitRecord* RndSpanUnion(HitRecord* a, HitRecord* b);
HitRecord* RndSpanIntersect(HitRecord* a, HitRecord* b);
HitRecord* RndSpanDifference(HitRecord* a, HitRecord* b);
// The all-boxes option and the box-picking switch.
void RndSetRayOption(uint8_t allBoxes);
void RndSetPickingRays(uint8_t on);
uint8_t RndGetPickingRays();
// The pick cast's cull by the screen rectangles (on by default).  The
// rectangles are those of the view's last drawing: a pick through that
// drawing may use them, a picture traced of the scene as it is now (a movie
// frame moves the objects without marking them again) may not.
void RndSetPickScreenCull(uint8_t on);
// Whether the pick cast tests cameras (on by default: a click selects the
// camera drawn in a view).  A picture traced through a view's eye leaves
// them out: the eye lies inside the camera it looks through, whose shape
// would stand before every other object.
void RndSetPickCameras(uint8_t on);

// --- Casts ---------------------------------------------------------------------------
typedef void (*RndCastProc)(const Ray* worldRay, HitRecord* hit);
// Mode 0 installs RndCastPickRay and RndCastRay as the two callbacks;
// other modes keep them.
void RndSetRayMode(int16_t mode);
int16_t RndGetRayMode();
RndCastProc RndPickRayCallback();
RndCastProc RndShadingRayCallback();
// The caller's record is the best hit so far (distance -1.0 for none); it
// receives the nearest hit found.  The caller sets its eye.
void RndCastPickRay(const Ray* worldRay, HitRecord* hit);
void RndCastRay(const Ray* worldRay, HitRecord* hit);
// The nearest acceptable hit of the object alone into *out (distance -1.0
// when none); out takes over the hit's extra block.
void RndNearestHit(SceneObject* object, const Ray* worldRay, HitRecord* out, int16_t pickRays);

// --- Shading --------------------------------------------------------------------------
// The colour of the hit: red, green, blue and opacity into out[4].  0, or
// the first failure of the surface, reflection-map or recursive shading
// (nothing written then).  Primary callers pass depths 1 and weights 1.0.
int32_t RndShadeHit(HitRecord* hit, int16_t reflectionDepth, float reflectionWeight, float out[4],
                    int16_t transparencyDepth, float transparencyWeight);

// Fills gEngSceneHooks' mesh ray callbacks (rayHitMesh, rayHitMeshFaces,
// meshHitNormal), the mesh tree disposal of gEngMeshHooks and the
// pick-ray query of gRndTypeHooks.
void RndInstallRayHooks();
