// Band clipping: the part of a path's area between two parallel lines,
// delivered as a new path in the input's coordinates with curves cut at
// their crossings, and the cutting of large fill paths into pieces.  The
// clip works in three steps (find the crossings of each edge, link them
// along the path, trace the piece) that the fountain generators call one
// band at a time.  Only closed subpaths (last node 0x08, first point equal
// to the last) take part.
#pragma once

#include <cstdint>

#include "gdiutils/gdupath.h"

struct GduBand {
  int32_t low, high;
  int32_t axis;  // 1: edges y = const; 2: edges x = const
};

struct GduLineCrossing {
  int32_t at;  // position along the edge (x in the working frame)
  double t;
  int32_t seg;
  uint8_t inBefore;
  uint8_t doneBack;
  int32_t prev;
  uint8_t inAfter;
  uint8_t doneFwd;
  int32_t next;
};

constexpr int kGduClipMaxInput = 8191;
constexpr int kGduClipMaxResult = 4095;
constexpr int kGduMaxInside = 128;
constexpr int kGduLinkSecond = 0x8000;  // link bit: index into the second array

int GduClipToBand(const PathPoint* points, const BYTE* types, int count, PathPoint* outPoints, BYTE* outTypes,
                  int* outCount, const GduBand* band);
int GduEnumFillPieces(const PathPoint* points, const BYTE* types, int count, int maxNodes, GduPieceCallback callback,
                      uintptr_t user);
int GduSplitFillPath(const PathPoint* points, const BYTE* types, int count, int maxNodes, GduPieceCallback callback,
                     uintptr_t user);

// Crossings with the line y = c, sorted by position; the flags say whether
// the path lies below the line.  0 past 1024 crossings.
int GduFindLineCrossings(LONG c, const PathPoint* points, const BYTE* types, int count, GduLineCrossing* records,
                         int* n);
// Inverts the inside flags and clears the done marks (the lower edge of a
// band, or carrying an upper edge over as the next lower edge).
void GduFlipLineCrossings(GduLineCrossing* records, int n);
int GduLinkBandCrossings(const PathPoint* points, const BYTE* types, int count, GduLineCrossing* low, int lowN,
                         LONG lowY, GduLineCrossing* high, int highN, LONG highY, int* insideList, int* insideN);
int GduBuildBandPiece(const PathPoint* points, const BYTE* types, int count, GduLineCrossing* low, int lowN,
                      GduLineCrossing* high, int highN, const int* insideList, int insideN, PathPoint* outPoints,
                      BYTE* outTypes, int* outCount);
