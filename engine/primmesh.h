// Display meshes that are the same for every object of a kind, the box mesh
// that shows an object's bounds, and grid meshes made from callbacks.
//
// The shared meshes are built on their first request and kept for as long
// as the program runs; no object frees them.  A request that cannot be met
// (memory) returns null and leaves the slot empty, so the next one tries
// again.
#pragma once

#include <cstdint>

#include "engine/mesh.h"
#include "engine/status.h"
#include "mac/lists.h"

// The infinite plane's display mesh in z = 0: two small squares and the two
// axis lines in face 0, a very large square in face 1; two-sided, and face 0
// is drawn whichever way it faces.
Mesh* EngBuildPlaneMesh();
// The square -1..1 in z = 0, one two-sided face.
Mesh* EngBuildSquareMesh();

// The round shapes, the cube and the markers, in object space within
// -1..1.  Revolved shapes come from profiles of (radius, height) points.
Mesh* EngGetSphereMesh();          // 12 smooth profile points, 12 segments
Mesh* EngGetCoarseSphereMesh();    // faceted, 10 segments
Mesh* EngGetCylinderMesh();        // 12 segments, both caps
Mesh* EngGetCoarseCylinderMesh();  // faceted, 8 segments
Mesh* EngGetConeMesh();            // apex at z = 1, base cap at z = -1, 12 segments
Mesh* EngGetCoarseConeMesh();      // faceted, 8 segments
Mesh* EngGetCubeMesh();            // the cube -1..1
Mesh* EngGetPointLightMesh();
Mesh* EngGetSpotLightMesh();
Mesh* EngGetCameraMesh();
// New meshes of the shapes at a given fineness (the caller owns them).
// The sphere's poles are smooth with the normals (0, 0, 1) and (0, 0, -1).
Mesh* EngBuildSphereMesh(int points, int segments);
Mesh* EngBuildCylinderMesh(int segments);
Mesh* EngBuildConeMesh(int segments);
// The 36-segment sphere, cylinder or cone for the shared 12-segment one
// (all three built on the first call), the given mesh otherwise.
Mesh* EngGetHiResPrimitiveMesh(Mesh* mesh);

// A new box mesh of the bounds (the object owns it), or null.  Vertices:
// (xmax, ymax, zmax), (xmax, ymax, zmin), (xmin, ymax, zmax), (xmin, ymax,
// zmin), (xmin, ymin, zmax), (xmin, ymin, zmin), (xmax, ymin, zmax),
// (xmax, ymin, zmin).  Faces: the sides y = ymax, x = xmin, y = ymin,
// x = xmax, then the caps z = zmax and z = zmin.
Mesh* EngBuildBoxMesh(float xMin, float xMax, float yMin, float yMax, float zMin, float zMax);
// Makes an object's own box mesh over into the box of these bounds, in place
// of a new one: afterwards it is exactly what EngBuildBoxMesh would build
// (its search tree is dropped).  1 when done; 0, the mesh untouched, when it
// is not of a box mesh's shape (eight vertices, twelve edges, six four-sided
// faces, every array present) or is one of the shared meshes.
int EngRefillBoxMesh(Mesh* mesh, float xMin, float xMax, float yMin, float yMax, float zMin, float zMax);
// Moves a box mesh to new bounds: the 8 positions and the 6 face centres;
// normals and plane distances stay.  Does nothing to a mesh of another shape.
void EngSetBoxMesh(Mesh* mesh, float xMin, float xMax, float yMin, float yMax, float zMin,
                   float zMax);

// Grids of u columns by v rows (vertex index = row * u + column), with
// two-sided smooth triangles.  The progress callback, when given, is called
// after every vertex, edge and face as callback(progress data, 4, counter)
// with the float counter first increased by 1.
enum : int32_t { kEngProgressStep = 4 };

// The allocated grid mesh (topology not yet filled), or null when memory
// runs out or the grid would exceed the mesh's 16-bit counts.
Mesh* EngNewGridMesh(int u, int v);
// Fills the edges and faces of a grid mesh, then its face normals and
// vertex classification.  kEngBadArgument when the mesh's counts do not
// belong to a u x v grid.
EngStatus EngGridMeshTopology(Mesh* mesh, int u, int v, float* counter, int32_t progressData,
                              TbStackCallbackProc progress);
// Gives the position of the vertex at (column, row); it may fill and return
// the scratch record.  A null result leaves the vertex at the origin.
typedef const Vec3* (*EngGridVertexProc)(Vec3* scratch, int column, int row, void* userData);
// A grid mesh whose vertices come from the callback, rows in order and
// columns within a row, with its topology; null when it cannot be made.
Mesh* EngBuildFunctionGridMesh(EngGridVertexProc vertex, int u, int v, void* userData,
                               int32_t progressData, TbStackCallbackProc progress);
