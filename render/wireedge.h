// Wireframe mesh drawing and segment clipping.
//
// The edges of a mesh are projected with a view matrix (render/camera.h),
// clipped against the camera window in homogeneous coordinates and drawn as
// 2D segments through EngDrawLine2D (engine/window2d.h), which maps them to
// the view's pixels and calls the line hook.  Faces turned away from the eye
// are skipped by EngDrawMeshEdges.  Every vertex is transformed once per
// drawing, and an edge shared by two faces is drawn once thanks to its
// drawn mark.
#pragma once

#include <cstdint>

#include "engine/matrix.h"
#include "engine/mesh.h"
#include "engine/vector.h"

// EngClipSegment4 answers.
enum : int32_t {
  kClipOutside = 0,
  kClipClipped = 1,
  kClipInside = 2,
};

// EngDrawMeshEdges answers besides the time-slice status.
enum : int32_t {
  kWireDone = 1,
  kWireFailed = 4,  // a missing mesh or a vertex cache that cannot be had
};

// The transformed-vertex cache: homogeneous points (x, y, z = 0, w), screen
// points (x, y, spare) and one byte per vertex, grown on demand and never
// shrunk, kept between drawings.
//
// 1 when the cache holds at least `count` vertices; otherwise the arrays are
// freed and allocated anew at that size.  0 (capacity 0, arrays freed) when
// an allocation fails.
int32_t EngEnsureVertexCache(uint16_t count);
// The capacity (0 when the arrays are not allocated).
uint16_t EngVertexCacheCapacity();
// The cached arrays (for the pipeline and tests); null while the capacity
// is 0.
Point4* EngVertexCachePoints();
float* EngVertexCacheScreen();  // three floats per vertex
// Frees the cache (shut-down, tests).
void EngFreeVertexCache();

// Draws the edges of the faces that face the eye (eye in the mesh's space),
// all faces when the mesh is two-sided, and face 0 when keepFirstFace is
// set.  The projection kind is read from the camera.  Parallel projection
// draws the screen points; perspective clips each edge first.  The time
// slice is checked after every 21 faces.  1 done, 4 for a missing mesh or a
// cache that cannot be had, else the time-slice answer that stopped it.
int32_t EngDrawMeshEdges(Mesh* mesh, const Mat4* matrix, float eyeX, float eyeY, float eyeZ);
// Every edge once, always with perspective division (and clipping when w is
// not positive at both ends), the time slice checked after every edge.
int32_t EngDrawMeshEdgesB(const Mat4* matrix, Mesh* mesh);
// Every edge of the edge list, no back-face test and no time slices.  1 or 4.
int32_t EngDrawMeshEdgesC(const Mat4* matrix, Mesh* mesh);
// EngDrawMeshEdges with the current view matrix and eye.
int32_t EngDrawMeshCurrent(Mesh* mesh);

// Clips the segment between two homogeneous points (changed in place)
// against the left, right, bottom and top sides of the camera window
// (Liang-Barsky in homogeneous form).  0 outside, 1 clipped, 2 wholly
// inside and unchanged.  A part behind the eye (w < 0) never survives.
int32_t EngClipSegment4(Point4* p0, Point4* p1);
// One boundary test of the running clip: 0 reject, 1 go on.  A denominator
// of 0 keeps the segment only when the numerator is above 0.
int32_t EngClipSegmentPlane(double denominator, double numerator);
// Starts a clip: entering parameter 0, leaving parameter 1.
void EngClipSegmentReset();
// The entering and leaving parameters of the last clip.
void EngClipSegmentParams(double* entering, double* leaving);
