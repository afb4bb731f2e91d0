// Paths of the drawing libraries: parallel arrays of integer points and
// node-type bytes, the subpath tests, the closing of open subpaths and the
// cutting of long outlines into pieces of a bounded node count.
#pragma once

#include <cstdint>

#include "platform/base/windef.h"

// x, y in design units (tenths of a micrometre), y up.
typedef POINT PathPoint;

// Node-type byte: kind in bits 7-6, then the flag bits.
enum {
  PATH_KIND_MASK = 0xC0,
  PATH_MOVE = 0x00,
  PATH_LINE = 0x40,
  PATH_CURVE_END = 0x80,
  PATH_CONTROL = 0xC0,
  PATH_ATTR = 0x30,     // two attribute bits, carried to nodes built from a node
  PATH_CLOSED = 0x08,   // last node of a closed subpath (and the move-to of built paths)
  PATH_PIECE = 0x04,    // ends of split pieces, on-curve nodes of clip results
  PATH_SPAN = 0x02,     // copied unchanged
  PATH_FLAG1 = 0x01,    // copied unchanged
};

inline int PathKind(BYTE type) { return type & PATH_KIND_MASK; }
inline bool PathIsMove(BYTE type) { return (type & PATH_KIND_MASK) == PATH_MOVE; }
inline bool PathIsControl(BYTE type) { return (type & PATH_KIND_MASK) == PATH_CONTROL; }
inline bool PathIsCurveEnd(BYTE type) { return (type & PATH_KIND_MASK) == PATH_CURVE_END; }
inline bool PathIsLine(BYTE type) { return (type & PATH_KIND_MASK) == PATH_LINE; }

struct OutlineRecord;

// Receives one piece of a path; the arrays live for the call only.  Non-zero
// goes on, 0 stops the whole operation.  The user word is pointer-sized so a
// caller can pass its context.
typedef int32_t (*GduPieceCallback)(const PathPoint* points, const BYTE* types, int32_t count, uintptr_t user);

// True when some subpath does not end on a node carrying 0x08.
BOOL GduPathHasOpenSubpath(const BYTE* types, int count);
// True when any node carries 0x08.
BOOL GduPathHasClosedSubpath(const BYTE* types, int count);
// A copy of the path with every subpath closed; the output needs room for
// count plus one node per move-to.  Runs of move-to nodes keep only the last,
// trailing move-to nodes are dropped.
void GduCloseOpenSubpaths(const PathPoint* points, const BYTE* types, int count, PathPoint* outPoints,
                          BYTE* outTypes, int* outCount);
// Nodes from the first move-to up to the next move-to or the end; returns 1.
int GduFirstSubpathLength(const BYTE* types, int count, int* length);
// Cuts the path into pieces of at most maxNodes nodes along the path and
// hands them to the callback in order.  1 when every piece went out; 0 when
// the work block cannot be had, the callback stops, the path (or what
// follows a subpath) does not start with a move-to, or maxNodes is below 8
// while a subpath is longer than maxNodes.
int GduSplitPath(const PathPoint* points, const BYTE* types, int count, int maxNodes, const OutlineRecord* outline,
                 GduPieceCallback callback, uintptr_t user);
