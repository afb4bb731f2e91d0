// The primitive and outline object types: what each type's set-up installs
// into an object (ray-hit, vertex and projection callbacks; object, display
// and bounding-box meshes), the meshes and bounds of the outline types, and
// the analytic ray tests.
//
// Every analytic type is one canonical shape in object space: the unit
// sphere; the square -1..1 in z = 0; the plane z = 0; the cube -1..1; the
// cylinder of radius 1 from z = -1 to 1 with both caps; the cone with its
// apex at z = 1 and its base disc of radius 1 at z = -1.  The object's
// matrices place it.
//
// Ray tests take a ray in object space (its direction need not have unit
// length; distances are ray parameters), set the chain to null and list the
// crossings they find as hit records.  They do not sort, except the lathe
// and outline tests, which order their hits to give the entry flags.  When
// no record can be had a test stops with the hits listed so far.
#pragma once

#include <cstdint>

#include "engine/box.h"
#include "engine/object.h"
#include "render/hits.h"

// --- Set-up -----------------------------------------------------------------------
// Install the callbacks, then fetch the object, display and box meshes; the
// first one that cannot be had gives 0.  1 on success.
int32_t EngInitSphereObject(SceneObject* object);
int32_t EngInitSquareObject(SceneObject* object);
int32_t EngInitPlaneObject(SceneObject* object);
int32_t EngInitCubeObject(SceneObject* object);
int32_t EngInitCylinderObject(SceneObject* object);
int32_t EngInitConeObject(SceneObject* object);
// Install the callbacks, clear the object and display slots and dispose of
// the box mesh; the meshes come from the build calls below.
void EngInitExtrudeObject(SceneObject* object);
void EngInitTextObject(SceneObject* object);
void EngInitLatheObject(SceneObject* object);
void EngInitMeshObject(SceneObject* object);

// Mesh building after a set-up or an outline change.  1 on success, 0 (or
// the failing call's status) otherwise.
int32_t EngBuildExtrudeObjectMesh(SceneObject* object);
int32_t EngBuildTextObjectMesh(SceneObject* object);
int32_t EngBuildLatheObjectMesh(SceneObject* object);
int32_t EngSetMeshObjectBox(SceneObject* object);
// (-R, R, -R, R, zmin, zmax) of the lathe's profile: R the largest |x|,
// zmin and zmax the smallest and largest y; inverted for no points.
void EngLatheBounds(Box3* out, const SceneObject* object);
// The corners of -1..1 x -1..1 x -0.01..0.01 (owned by the caller), count 8.
int32_t EngSquareVertices(SceneObject* object, Vec3** positions, int32_t* count,
                          int32_t* owned);

// --- Ray tests ----------------------------------------------------------------------
// Each returns 0.
int32_t RndRayHitSphere(const Ray* ray, HitRecord** hits, SceneObject* object);
int32_t RndRayHitSquare(const Ray* ray, HitRecord** hits, SceneObject* object);
int32_t RndRayHitPlane(const Ray* ray, HitRecord** hits, SceneObject* object);
int32_t RndRayHitCube(const Ray* ray, HitRecord** hits, SceneObject* object);
int32_t RndRayHitCylinder(const Ray* ray, HitRecord** hits, SceneObject* object);
int32_t RndRayHitCone(const Ray* ray, HitRecord** hits, SceneObject* object);
int32_t RndRayHitLathe(const Ray* ray, HitRecord** hits, SceneObject* object);
// Extruded outlines and text.  A zero direction component is taken as 1e-5
// (on a copy: the caller's ray is left alone).  Tested through
// the object mesh (gEngSceneHooks.rayHitMesh) unless picking rays are on or
// the profile is straight and the mesh has its start cap.
int32_t RndRayHitOutline(const Ray* ray, HitRecord** hits, SceneObject* object);
// Entry and exit hits of a box (objects drawn as boxes); empty on a miss.
int32_t RndRayHitBox(const Ray* ray, HitRecord** hits, SceneObject* object, const Box3* box);
// The normal (+-1 along the face's axis) and the snapped coordinate of a
// hit on face 0..5 = -x, +x, -y, +y, -z, +z.
void RndInitBoxFaceHit(HitRecord* hit, int16_t face, const Box3* box);

// What the type tests need of the interaction, filled when it starts.
struct RndTypeHooks {
  // 1 while picking rays are on (outlines are then tested analytically).
  // Unset: 0.
  int32_t (*pickRays)();
};
extern RndTypeHooks gRndTypeHooks;

// Fills the engine's scene hooks with the type set-ups and mesh builds, the
// planar projection, the mesh copy, the constant and black map callbacks and
// the surface base colour.
void RndInstallTypeHooks();
