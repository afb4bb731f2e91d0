// The polygon pipeline: one object's mesh from object space to the scan
// converter.
//
// Every vertex is transformed once into homogeneous clip coordinates and
// divided by w (into the vertex cache shared with the wireframe drawer).
// A mesh wholly behind the eye is dropped; a mesh wholly in front and
// inside the window skips the clipper.  Back faces are dropped before any
// clipping; the others are clipped against the view volume when needed
// (RndClipPolygon, render/polyclip.h) and handed to RndRasterizeFace.
#pragma once

#include <cstdint>

#include "engine/matrix.h"
#include "engine/mesh.h"
#include "engine/vector.h"

struct SceneObject;

enum : int32_t {
  kRndMeshDone = 1,
  kRndMeshNoMemory = 4,
};

// Draws the mesh: 1 done, 4 out of memory, or the yield answer (not 1)
// that stopped it.  `eye` is the eye in object space; shading 0 flat, 1
// smooth.
int32_t RndRenderMesh(SceneObject* object, Mesh* mesh, const Mat4* toClip, const Vec3* eye,
                      int16_t shading);
// Draws one face with the cached vertices: 0, or a failure status.
int32_t RndRenderFace(SceneObject* object, Mesh* mesh, uint16_t faceIndex, const Vec3* eye,
                      int16_t shading, int32_t clip);
// Transforms one vertex into the cache (homogeneous and divided).
void RndTransformVertex(const Mesh* mesh, uint16_t vertex, const Mat4* toClip);

// A clipped face: a one-face mesh of the polygon left after clipping, with
// its own homogeneous and projected arrays.
struct ClippedFace {
  Mesh* mesh;
  Point4* homogeneous;
  Vec3* projected;
};
// Clips the face (vertices from the given arrays) against the view volume;
// with `attributes` the positions and vertex normals are carried.  1 with
// `out` filled when a polygon is left, 0 when it was clipped away or memory
// ran out.
int32_t RndClipFace(const Mesh* mesh, const MeshFace* face, const Point4* homogeneous,
                    int32_t attributes, ClippedFace* out);
void RndFreeClippedFace(ClippedFace* face);
