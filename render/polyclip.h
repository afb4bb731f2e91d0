// The polygon clipper of the render pipeline and the engine's mesh copy.
//
// Polygons are clipped in homogeneous clip space against five planes:
// near (z >= -0.7 w), left (x >= left w), right (x <= right w), top
// (y <= top w) and bottom (y >= bottom w), where left, top, right and
// bottom are the clip window (the camera window, y up).  A vertex on a
// plane is inside.  No vertex is ever dropped: a convex polygon of n
// vertices gains at most one vertex per plane, so buffers start with room
// for n + 5, and the output buffer grows when a non-convex polygon needs
// more.
#pragma once

#include <cstdint>

#include "engine/mesh.h"
#include "engine/status.h"

struct ClipVertex {
  float x, y, z, w;     // homogeneous clip coordinates
  float px, py, pz;     // object-space position (carried with attributes)
  float nx, ny, nz;     // vertex normal (carried with attributes)
};

// Room of each of the two static buffers: a triangle or quadrilateral plus
// one vertex per plane.
enum : int32_t { kClipStaticVertices = 9, kClipStaticMaxInput = 4 };

void RndSetClipWindow(float left, float top, float right, float bottom);
void RndGetClipWindow(float* left, float* top, float* right, float* bottom);

// Clips the polygon against the five planes, in plane order.  The result is
// the clipped polygon and its count, or null and 0 when nothing is left.
// With `attributes` the position and normal are interpolated too.  With
// `staticAllowed` and at most four input vertices the work is done in two
// static buffers kept for the program's life (the result may then be one of
// them, valid until the next such call).  kEngOK, or kEngOutOfMemory with
// null and 0 when a buffer could not be had (nothing is left allocated).
EngStatus RndClipPolygon(const ClipVertex* input, int32_t count, ClipVertex** result,
                         int32_t* resultCount, int32_t attributes, int32_t staticAllowed);
// Frees a clip result unless it is one of the static buffers.  Null does
// nothing.
void RndFreeClipResult(ClipVertex* result);
// 1 when the array is one of the static buffers.
int32_t RndIsStaticClipBuffer(const ClipVertex* buffer);

// A new mesh with the same counts and words and copies of the positions,
// normals, vertex flags, edges and faces (the long edge and neighbour lists
// of faces beyond four edges in new arrays); no search tree.  Null when any
// allocation fails, with the partial copy freed and the source untouched.
Mesh* EngCopyMesh(const Mesh* mesh);
