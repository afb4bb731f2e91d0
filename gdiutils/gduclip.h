// Integer geometry under the clipping and combining of paths: points on
// segments and cubic curves, curve splitting and flattening, the meeting of
// two straight segments, the meetings of two paths with their touch filter
// and links, an even-odd point test and the copying of path stretches.
// Computed coordinates are doubles rounded half away from zero.
#pragma once

#include <cstdint>

#include "gdiutils/gdupath.h"

struct DrawSurface;

// SEGMENT_MEET bits of GduIntersectSegments.
enum {
  MEET_APART = 0x0001,
  MEET_ONE_ONLY = 0x0002,
  MEET_MEET = 0x0004,
  MEET_COLLINEAR = 0x0008,
  MEET_A_REACHES = 0x0010,
  MEET_BEFORE_A0 = 0x0020,
  MEET_BEYOND_A1 = 0x0040,
  MEET_A0_ON = 0x0080,
  MEET_A1_ON = 0x0100,
  MEET_B_REACHES = 0x0200,
  MEET_BEFORE_B0 = 0x0400,
  MEET_BEYOND_B1 = 0x0800,
  MEET_B0_ON = 0x1000,
  MEET_B1_ON = 0x2000,
};

constexpr int kGduMaxCrossings = 1024;
constexpr int kGduStretchLimit = 4092;  // no segment is appended at or past this count
constexpr int kGduClipNodes = 4096;

struct GduPathCrossing {
  uint32_t meet;
  int32_t kind;  // 0 inside both, 1 at b's start, 2 at both starts, 3 at a's start
  uint8_t live;
  uint8_t spare;
  double tA;
  int32_t segA;
  double tB;
  int32_t segB;
  uint8_t state[8];
  int32_t prevA, prevB, nextA, nextB;
  int32_t subA, subB;
};

LONG GduRound(double v);
void GduLerpPoint(const PathPoint* p0, const PathPoint* p1, const double* t, PathPoint* out);
void GduSplitBezier(const PathPoint* curve, const double* t, PathPoint* first, PathPoint* second);
// The piece of the cubic from t1 to t2; within 1e-8 of t1 = 1 the piece has
// no length and all four points are the curve point at t1.
void GduBezierBetween(const PathPoint* curve, const double* t1, const double* t2, PathPoint* out);
// min x, min y, max x, max y of the four points.
void GduBezierBounds(const PathPoint* curve, LONG* out);
// 32, 16, 8 or 4 straight steps by the extent of the control box (measured
// on the device through the surface when one is given).
int GduBezierSteps(const DrawSurface* surface, const PathPoint* curve);
// steps + 1 points at t = k / steps; steps is cut to a power of two up to 32.
int GduFlattenBezier(const PathPoint* curve, PathPoint* out, int steps);
// The cubic's point at t, unrounded.
void GduBezierPointD(const PathPoint* curve, double t, double* x, double* y);

uint32_t GduIntersectSegments(const PathPoint* a, const PathPoint* b, PathPoint* out);
double GduSegmentParam(const PathPoint* a, const PathPoint* p);
BOOL GduPointWithinSegment(const PathPoint* p, const PathPoint* a);
int GduIntersectParams(const PathPoint* a, const PathPoint* b, PathPoint* point, double* ta, double* tb, uint32_t meet,
                       int* kind);

// The closed subpaths taking part in clips: last node 0x08 and the first
// point equal to the last.  Fills starts/ends; returns how many (up to max).
int GduClosedSubpaths(const PathPoint* points, const BYTE* types, int count, int* starts, int* ends, int max);

int GduFindPathCrossings(const PathPoint* pointsA, const BYTE* typesA, int countA, const PathPoint* pointsB,
                         const BYTE* typesB, int countB, GduPathCrossing* records, int* count);
int GduFilterCrossings(const PathPoint* pointsA, const BYTE* typesA, int countA, const PathPoint* pointsB,
                       const BYTE* typesB, int countB, GduPathCrossing* records, int* count);
void GduLinkPathCrossings(const PathPoint* points, const BYTE* types, int count, GduPathCrossing* records,
                          int recordCount, int which);
int GduPointInPath(const PathPoint* points, const BYTE* types, int count, const PathPoint* point, int* inside);

// Appends the nodes from (fromSeg, tFrom) to (toSeg, tTo), the start point
// excepted.  0 when the output holds 4092 or more nodes before a segment is
// appended or fewer than 4 places remain for the last.
int GduCopyPathStretch(const PathPoint* points, const BYTE* types, int count, int fromSeg, int toSeg, int firstSeg,
                       double tFrom, double tTo, PathPoint* outPoints, BYTE* outTypes, int* outCount, int forwards);
// The piece of one segment between two parameters, without its start; the
// caller checks the room (4 places).
void GduCopySegmentPiece(const PathPoint* points, const BYTE* types, int seg, double tFrom, double tTo,
                         PathPoint* outPoints, BYTE* outTypes, int* outCount, int forwards);
// The point at t on segment seg (a line or the end of a cubic).
void GduPointOnSegment(const PathPoint* points, const BYTE* types, int seg, double t, PathPoint* out);
