// The outlines a new extruded object and a new lathe start with, and the
// meshes of those kinds with their box meshes.
#pragma once

#include "engine/mesh.h"
#include "engine/outline.h"

// Kind 2: the square (1, 1), (-1, 1), (-1, -1), (1, -1), (1, 1) of corner
// points, extruded along the straight profile (0, 1), (0, -1).
EngStatus EngBuildDefaultExtrudeOutline(Outline* out);
// Kind 1: 24 smooth points on the half circle from (0, 1) to (0, -1),
// revolved in 24 steps of 15 degrees.
EngStatus EngBuildDefaultLatheOutline(Outline* out);
// Build the outline's mesh (the bevelled extrusion, or the revolved
// profile in as many steps as the cross-section has segments), cache it,
// and return a new box mesh of its bounds.  0x50000 when either cannot be
// made (the cached mesh is then cleared); 0x30000 for a missing outline.
EngStatus EngBuildExtrudeMesh(Outline outline, Mesh** boxMesh);
EngStatus EngBuildLatheMesh(Outline outline, Mesh** boxMesh);

// --- New extruded and lathe objects ------------------------------------------------
struct SceneObject;
struct SurfaceRecord;
typedef SurfaceRecord** Surface;

// Gives a new object of type 7 or 8 its default outline and meshes.  The
// default outline of the kind, its mesh and its box mesh are built on first
// use and shared (the meshes are the engine's shared meshes, never freed by
// an object).  The object gets a listed, retained copy of the outline that
// holds the shared mesh, the shared mesh as object and display mesh, the
// shared box mesh, and the default surface of its type.  0, or the status of
// the step that failed (the object then keeps its outline).
EngStatus EngMakeDefaultExtrusion(SceneObject* object);
EngStatus EngMakeDefaultLathe(SceneObject* object);
// The surface named by the type's default name ("the file names" list, items
// 17 and 16), or the current surface when the scene has none of that name.
EngStatus EngDefaultExtrudeSurface(Surface* out);
EngStatus EngDefaultLatheSurface(Surface* out);
