// Paths of the PostScript job: the path object with its bounds and paint
// attributes, the points with their move, line, curve and close
// operators, the paint operator, clip paths for texture fills and the
// splitting of paths longer than the job's point limit.
#pragma once

#include <cstdint>

#include "gdiutils/gdufill.h"
#include "gdiutils/gdupath.h"
#include "printman/printjob.h"

// The path handed between the writers.  The points may be changed (the
// arrowheads pull the ends back) by the writers that take a record.
struct PsPathRecord {
  int32_t count;
  POINT* points;
  BYTE* types;
  const FillRecord* fill;
  const OutlineRecord* outline;
};

// The job's largest number of points per path (1500 when unset).
int PsPathPointLimit(const PrintJob* job);

int PsDrawPath(PrintJob* job, int count, const POINT* points, const BYTE* types, const FillRecord* fill,
               const OutlineRecord* outline, const PsRect* bounds);
void PsEmitPathWithArrows(PrintJob* job, PsPathRecord* path);
int PsEmitFilledPath(PrintJob* job, const PsPathRecord* path);

struct PsPieceContext {
  PrintJob* job;
  const FillRecord* fill;
  const OutlineRecord* outline;
};
// The splitter's callback; the user word is a PsPieceContext*.
int32_t PsEmitPathPiece(const POINT* points, const BYTE* types, int32_t count, uintptr_t context);

int PsEmitPathPoints(PrintJob* job, int count, const POINT* points, const BYTE* types, BOOL integerCoordinates,
                     BOOL spanPainting, const FillRecord* fill, const OutlineRecord* outline);
// Two characters in a static buffer: write them at once.
const char* PsPaintOperator(const FillRecord* fill, const OutlineRecord* outline, BOOL closed, BOOL text);
int PsEmitClipPathPoints(PrintJob* job, int count, const POINT* points, const BYTE* types, const FillRecord* fill,
                         const OutlineRecord* outline, BOOL integerCoordinates);

// Hands each subpath to the callback: as it is when it has at most
// largestPiece nodes, else with its curves flattened into lines.  1 when
// every subpath went out; 0 when memory is short or the callback stops.
int GduEnumFlatSubpaths(const POINT* points, const BYTE* types, int count, int largestPiece, GduPieceCallback callback,
                        uintptr_t context);
