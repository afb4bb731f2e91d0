// Node-type utilities of the device layer's paths (one node-type byte per
// point: kind in bits 6-7, 0x08 closed, 0x04 node flag, 0x02 span marker,
// bits 4-5 smoothness).
#pragma once

#include <cstdint>

#include "platform/base/windef.h"

// 1 when a node carries the closed flag 0x08.
int32_t UdxPathHasClosedFlag(int32_t count, const BYTE* types);
// 1 when a move-to that is not closed and not last is followed by a
// segment node (a line or curve end, or a control point).
int32_t UdxHasOpenSubpath(const BYTE* types, int32_t count);
// Move-to nodes with 0x04 and without 0x08: subpaths to be closed.
int32_t UdxCountMarkedStarts(int32_t count, const POINT* points, const BYTE* types);
// Copies the path, closing every marked subpath (move-to with 0x04, without
// 0x08) before the next move-to, before a node with 0x02 and at the end by
// a line back to its first point (the first node's flags, kind line-to,
// and the closed flag).  The output needs room for count plus
// UdxCountMarkedStarts nodes.  Returns the count written.
int32_t UdxCloseMarkedSubpaths(int32_t count, const POINT* points, const BYTE* types, POINT* outPoints,
                               BYTE* outTypes);
// The index of the first move-to after the first node, or the count.
int32_t UdxSubpathLength(const BYTE* types, int32_t count);
// Points needed when every line-to becomes a curve: 3 per line-to, 1 per
// other node.
int32_t UdxCurvePointCount(const POINT* points, const BYTE* types, int32_t count);
// Every line-to becomes two control points at the segment's midpoint and a
// curve end with the node's flags.  Stops when the output is full and then
// returns the capacity; else the count written.
int32_t UdxLinesToCurves(const POINT* points, const BYTE* types, int32_t count, POINT* outPoints, BYTE* outTypes,
                         int32_t capacity);
