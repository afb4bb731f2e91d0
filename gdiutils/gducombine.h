// Entry points for clipping, welding and combining paths: the weld
// precision, the boolean operations over the groups of one path, the
// intersection with a clip shape handed to a callback, the cleaning of a
// filled path of self-crossings, and the cutting of a path by a kept region.
#pragma once

#include <cstdint>

#include "gdiutils/gduband.h"
#include "gdiutils/gdupath.h"

// Kinds of GduClipShape.
enum { GDU_CLIP_PATH = 1, GDU_CLIP_BAND = 2, GDU_CLIP_RECT = 3 };

struct GduClipShape {
  int32_t kind;
  struct {
    const PathPoint* points;
    const BYTE* types;
    int32_t count;
  } path;
  GduBand band;
  int32_t x0, y0, x1, y1;
};

// Mode 0 coarse (just under 2 design units), 1 fine; any other value changes
// nothing.  Returns the mode in force before.
int GduSetPrecision(int mode);

// Runs weld operation op (0 union, 1 intersection, 2 first minus second,
// 3 second minus first, 5 all three) over the groups that bounds describes
// (group k is nodes bounds[k-1] to bounds[k]; bounds[0] is 0).  The result
// goes to the output arrays, which hold outCapacity nodes; a result that
// would not fit fails (ok 0).  The output arrays may be the input arrays.
// For op 5 bounds[1..3] receive the ends of the three result groups.
// Returns ok.
int GduClipPathFloat(const PathPoint* points, const BYTE* types, int count, int* bounds, int op, PathPoint* outPoints,
                     BYTE* outTypes, int outCapacity, int* outCount, int* ok);

// Intersects the path with the clip shape and calls back once with the
// whole result.  0 for an unknown shape kind, when memory runs out or when
// the callback returns 0.  A count of 0 or less returns 1 at once.
int GduClipPathCallback(const PathPoint* points, const BYTE* types, int count, const GduClipShape* clip,
                        GduPieceCallback callback, uintptr_t user);

// Cleans a filled path: each subpath is cut at its self-crossings into
// loops, then overlapping subpaths are united.  The output holds
// outCapacity nodes.  changed (when given) becomes non-zero when something
// was cut or united.  1 on success.
int GduClipPathFloatEx(const PathPoint* points, const BYTE* types, int count, PathPoint* outPoints, BYTE* outTypes,
                       int outCapacity, int* outCount, int loopMode, int keepDirections, int* changed);

// Writes B minus A (closed subpaths when closed is non-zero, open outline
// pieces otherwise) into the output, which holds outCapacity nodes; with
// update, A becomes A united with B in its own arrays, which hold
// capacityA nodes.  1 on success, 0 on failure (also when either capacity
// would be exceeded).
int GduCombinePaths(PathPoint* pointsA, BYTE* typesA, int* countA, int capacityA, const PathPoint* pointsB,
                    const BYTE* typesB, int countB, PathPoint* outPoints, BYTE* outTypes, int outCapacity,
                    int* outCount, int update, int closed);

// Reverses one subpath in place (the whole array is the subpath).
void GduReversePath(PathPoint* points, BYTE* types, int count);
