// Arrowheads at the ends of open subpaths: each end is pulled back under
// its head and the head is drawn as a small filled or stroked path scaled
// to the pen's width at the end and turned along the path's direction.
#pragma once

#include <cstdint>

#include "psengine/pspath.h"
#include "suite/runtime/hmem.h"
#include "suite/runtime/xform.h"

// Which end.
enum { PS_ARROW_START = 18435, PS_ARROW_END = 18436 };

// The stored arrowhead shape (a movable block): 32-bit length, 16-bit
// point count, 16-bit offset of the points counted from byte 4, the node
// bytes from byte 10, the points (pairs of 32-bit values; the tip at the
// origin, pointing along +x).  A pen 127000 units wide draws it at its
// stored size.
constexpr int kPsArrowNodes = 10;

void PsDrawArrowheads(PrintJob* job, PsPathRecord* path, BOOL draw);
void PsDrawOneArrowhead(PrintJob* job, PsPathRecord* path, POINT neighbour, POINT* end, HmHandle shape,
                        BOOL singlePoint, int32_t dx, int32_t dy, int whichEnd, BOOL draw);
void PsArrowheadCore(PrintJob* job, PsPathRecord* path, POINT neighbour, POINT* end, HmHandle shape,
                     BOOL singlePoint, int32_t dx, int32_t dy, int whichEnd, BOOL draw, const XfMatrix* toPen,
                     const XfMatrix* fromPen);
void PsArrowPenMatrices(const OutlineRecord* outline, XfMatrix* toPen, XfMatrix* fromPen);
// The point that gives the direction at the subpath's start or end; end
// is one past the subpath's last node.
void PsArrowStartDirection(const POINT* points, const BYTE* types, int start, int end, POINT* out);
void PsArrowEndDirection(const POINT* points, const BYTE* types, int start, int end, POINT* out);
int PsSubpathClosedAhead(const BYTE* types, int index, int count);
