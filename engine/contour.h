// Contours: closed or open curves as circular, doubly linked lists of
// pooled points, and the operations on single contours and on chains of
// them (building, copying, mirroring, reversing, orientation, normals,
// bounds, sorting and the point-in-contour test).
//
// A chain is a first Contour record owned by its holder (held in an outline
// or a local of the caller) followed by allocated records.  Points come from
// a free pool and go back to it; the pool is emptied only on request.
//
// Coordinates are y up.  A contour is "closed" when its last point lies on
// its first: the closing point is a duplicate that the builders leave out.
#pragma once

#include <cstdint>

#include "engine/status.h"
#include "engine/vector.h"

// Point kinds.  Any non-zero kind read from outside is taken as smooth.
enum : int32_t { kPointCorner = 0, kPointSmooth = 1 };

struct ContourPoint {
  ContourPoint* next;
  ContourPoint* prev;
  float x, y;
  int32_t kind;
  Vec2 startNormal;  // normal at the start of the segment to the next point
  Vec2 endNormal;    // normal at its end; meaningful when either end is smooth
  int32_t work[4];   // working space, copied with the point, never stored
};

struct Contour {
  Contour* next;
  int16_t pointCount;
  ContourPoint* first;
  float area;      // bounding-box area, from EngSortContoursByArea
  int16_t closed;  // last point lies on the first (EngMarkClosedContours)
};

// The most points a contour may hold (its count is stored in 15 bits).
enum : int32_t { kContourMaxPoints = 32767 };

inline bool EngIsSmoothPoint(const ContourPoint* p) { return p->kind != kPointCorner; }

// Head records.  EngNewContour gives a cleared allocated record or null.
// EngFreeContourRecord returns the record's points to the pool and frees the
// record (not the records after it).  EngClearContour only resets the fields
// (no points, no next contour, area and closed 0); it frees nothing.
Contour* EngNewContour();
void EngFreeContourRecord(Contour* contour);
void EngClearContour(Contour* contour);

// The point pool.  EngNewPointNode gives a zero-filled point (unlinked) or
// null; EngPurgePointPool frees every pooled point and returns 1 when the
// pool was not empty.
ContourPoint* EngNewPointNode();
void EngReleasePointNode(ContourPoint* point);
int EngPurgePointPool();

// Appending.  Each returns the new point, or null when memory runs out or
// the contour is full (kContourMaxPoints).
ContourPoint* EngAddContourPoint(Contour* contour, float x, float y, int32_t kind);
// Inserts after `after`; null appends after the last point; kEngPointAtFront
// appends after the last point and makes the new point the first.
#define kEngPointAtFront ((ContourPoint*)(intptr_t)-1)
ContourPoint* EngAddContourPointAfter(Contour* contour, float x, float y, int32_t kind,
                                      ContourPoint* after);
// Corner points; 1 on success, 0 otherwise.
int EngAddPoint(Contour* contour, float x, float y);
int EngAddCornerPoint(Contour* contour, float x, float y);
ContourPoint* EngAddSmoothPoint(Contour* contour, float x, float y);
// A smooth point with both normals given.
ContourPoint* EngAddCurvePoint(Contour* contour, float x, float y, const Vec2* startNormal,
                               const Vec2* endNormal);

// Frees every point of the chain and every allocated record after the head,
// and clears the head.  Null does nothing.
void EngFreeContourList(Contour* head);
// Frees a chain whose first record is allocated too (a chain a builder
// returned).  Null does nothing.
void EngDisposeContours(Contour* first);

// Copies one contour's points (whole records, same order), its count, area
// and closed flag into the destination, whose points are returned to the
// pool first; its next link is left alone.  1, or 0 with the destination
// left empty when memory runs out.
int EngCopyContour(const Contour* source, Contour* destination);
// Copies a whole chain into the destination head (the first contour into
// the head, allocated records for the rest).  1, or 0 with the destination
// left empty.
int EngCopyContourList(const Contour* source, Contour* destination);

// Sets closed on every contour of the chain (1 when its last point equals
// its first in x and y; 0 for an empty contour).
void EngMarkClosedContours(Contour* chain);
// pointCount, less 1 when closed: the distinct points.
int EngContourPointCount(const Contour* contour);
// 1 when the signed area is positive (counter-clockwise), else 0.
int EngContourOrientation(const Contour* contour);
// Reverses the walking direction; the old last point becomes the first.
void EngReverseContour(Contour* contour);
// Negates x of `count` points from `first`, with the x of startNormal and,
// for smooth points, of endNormal.
void EngMirrorPointsX(int count, ContourPoint* first);
// Exchanges x and y of `count` points and of their normals (both normals
// for smooth points, startNormal only for corners).
void EngSwapXYPoints(int count, ContourPoint* first);
// Fills startNormal and endNormal of every contour of the chain from its
// segments.  0, or the memory status when a working array cannot be had.
EngStatus EngContourNormals(Contour* chain);

// Bounds of one contour or of a chain; an empty one gives the inverted box
// (minimums +3.4028235e38, maximums -3.4028235e38).
void EngContourBounds(const Contour* contour, float* xMin, float* xMax, float* yMin, float* yMax);
void EngContoursBounds(const Contour* chain, float* xMin, float* xMax, float* yMin, float* yMax);
void EngOffsetContours(Contour* chain, float dx, float dy);
// Moves the chain so that the centre of its box lies on (x, y).
void EngCentreContoursOn(Contour* chain, float x, float y);

// Stores each contour's bounding-box area and relinks the chain largest
// first, equal areas keeping their order.  *first names the chain's first
// contour and is updated; every record must be allocated.
void EngSortContoursByArea(Contour** first);
// Compare procedure of that sort: negative when a's area is larger.
int16_t EngCompareContourArea(void* a, void* b);
// Makes each contour start at its point with the smallest |x| + |y| (the
// earlier point on a tie).  A closed contour stays closed: its closing
// duplicate is moved to the new end.
void EngRotateContourStart(Contour* chain);
// 1 when (x, y) lies inside the contour by the crossing rule.
int EngPointInContour(const Contour* contour, float x, float y);
