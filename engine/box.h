// Axis-aligned 3D boxes and the ray/box slab test used by the ray tracer
// and picking.
#pragma once

#include <cstdint>

#include "engine/vector.h"

// x minimum, x maximum, y minimum, y maximum, z minimum, z maximum.
struct Box3 {
  float xMin, xMax, yMin, yMax, zMin, zMax;
};

// Box faces: the ray tracer takes the hit normal and the snapped hit
// coordinate from this number.
enum : int16_t {
  kBoxFaceXMin = 0,
  kBoxFaceXMax = 1,
  kBoxFaceYMin = 2,
  kBoxFaceYMax = 3,
  kBoxFaceZMin = 4,
  kBoxFaceZMax = 5,
  kBoxFaceNone = -1,
};

// Every minimum at +3.4028235e38 and every maximum at -3.4028235e38, so
// that the first point added defines the box.
void Box3SetEmpty(Box3* box);
// -1..1 on every axis.
void Box3SetUnit(Box3* box);
// Per axis the smaller minimum and the larger maximum; out may be a or b.
// A missing first box gives a copy of the second; both missing give the
// empty box.
void Box3Union(Box3* out, const Box3* a, const Box3* b);
// A new pointer block of eight corners (free with DisposePtr), or null when
// the box is missing or memory runs out.  Corner i takes the x maximum when
// bit 2 of i is set, the y maximum by bit 1 and the z maximum by bit 0.
Vec3* Box3Corners(const Box3* box);
// The smallest box holding the points; the empty box for no points.
void Box3OfPoints(Box3* out, const Vec3* points, int count);

// 1 when the ray meets the box at a non-negative distance, else 0; also 0
// for a missing ray or box.
int EngRayHitsBox(const Ray* ray, const Box3* box);
// Entry and exit distances of the ray through the box's slabs, written in
// every case; 1 when the exit lies beyond the entry.  Distances behind the
// origin are reported as they are: callers test their sign.
int EngRayBoxDistances(const Ray* ray, const Box3* box, float* entry, float* exit);
// As EngRayBoxDistances; on a hit also the faces of entry and exit (a face
// that no plane set stays kBoxFaceNone).
int EngRayBoxFaces(const Ray* ray, const Box3* box, float* entry, float* exit,
                   int16_t* entryFace, int16_t* exitFace);
