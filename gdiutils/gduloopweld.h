// The loop weld: the path cleaner that works on design-unit paths
// directly.  A subpath is cut at its own crossings into loops (loops that
// run the wrong way dropped on request), and the closed subpaths are then
// given consistent directions and united by tracing their outline from
// crossing to crossing.
#pragma once

#include <vector>

#include "gdiutils/gdupath.h"

// Cuts one subpath (the whole array) into its loops, written to the two
// vectors.  direction is 1 when the subpath's doubled area is 0 or more;
// with loopMode, outer loops of the other direction and holes of this
// direction are dropped.  changed becomes 1 when crossings were found and
// 0 when the subpath comes back unchanged.  1, or 0 on failure (more than
// 1,024 crossings, or more than 4,096 nodes of loops).
int WeldResolveSelfCrossings(const PathPoint* points, const BYTE* types, int count, std::vector<PathPoint>* outPoints,
                             std::vector<BYTE>* outTypes, int loopMode, int direction, int* changed);

// Traces the union of the path's closed subpaths into the output (room for
// outCapacity nodes).  direction is 1 when the subpaths' doubled areas sum
// above 0; with keepDirections 0, outer subpaths are turned to run that
// way and holes the other (the path's arrays are changed in place).
// Subpaths without crossings, and subpaths whose move-to lacks the closed
// flag, are written whole.  ok becomes 1 on success; returns ok.
int WeldUniteSubpaths(PathPoint* points, BYTE* types, int count, PathPoint* outPoints, BYTE* outTypes, int outCapacity,
                      int* outCount, int direction, int keepDirections, int* ok);
