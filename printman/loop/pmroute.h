// The job router: the print loop's neutral steps (document, sheet, plate,
// tile, band, marks, sheet scale) turned into the calls of the job's route:
// 0 GDI through the printer's context, 1 PostScript through the printer's
// pass-through escape, 2 PostScript into the job's print file, 3 none
// (every step fails).  Every step of an aborted job does nothing and
// answers 0.
#pragma once

#include "platform/base/windef.h"
#include "printman/printjob.h"

enum : int { PM_ROUTE_GDI = 0, PM_ROUTE_PSPRINTER = 1, PM_ROUTE_PSFILE = 2, PM_ROUTE_NONE = 3 };

// Engine flag: the run makes no output (a preview pass).
enum : uint32_t { PS_ENGINE_NOOUTPUT = 0x2 };

#define NEWFRAME 1
#define NEXTBAND 3
#define SETCOPYCOUNT 17
#define EPSPRINTING 33

int PmRoute(const PrintJob* job);
BOOL PmRouteIsOpen(const PrintJob* job);
// True between a PmJobStart that succeeded and its PmJobEnd.
BOOL PmJobIsStarted(const PrintJob* job);

// Starts the document; 0 (and nothing left taken) on failure.
int PmJobStart(HWND parent, PrintJob* job);
// Ends (or, for an aborted job, aborts) a started document; 0 for a job
// that has no started document, which it leaves alone.
int PmJobEnd(PrintJob* job);
int PmBeginSheet(PrintJob* job);
int PmEndSheet(PrintJob* job, int reserved);
int PmBeginPlate(PrintJob* job, int n);
int PmEndPlate(PrintJob* job);
int PmBeginTile(PrintJob* job, int tile, PsRect* rectangle);
int PmEndTile(PrintJob* job, int tile, int plate);
// Fills the band rectangle (intersected with the rectangle given) and
// *more; an all-zero band from the printer ends the page.
int PmNextBand(PrintJob* job, int* more, PsRect* rectangle);
int PmScaleSheet(PrintJob* job, int dx, int dy, int xPercent, int yPercent);
int PmRouteSheetMarks(PrintJob* job, int cellValue, int plate);
int PmRouteCropMarks(PrintJob* job);
int PmRoutePageNumbers(PrintJob* job);
int PmRouteTileCropLine(PrintJob* job, int x1, int y1, int x2, int y2);

void PmInitDeviceParams(PrintJob* job);
// The tile's mapping on the printer surface and the tile's part of the page.
void PmSetTileMapping(int tile, PrintJob* job, PsRect* out);
// The page mapping of a plain sheet on the printer surface.
void PmSetPageMapping(PrintJob* job);
int PmFirstPageOfSheet(PrintJob* job);
// The page-list index of the current sheet's first page item, -1 when none.
int PmFirstItemOfSheet(PrintJob* job);
BOOL PmSheetNeedsRotation(PrintJob* job, int page);
void PmRotateSheet(PrintJob* job);
// Replaces every end-of-job byte (4) of the job's print file by a blank;
// 1 when the whole file was read and written, else message 12461 and 0.
int PmStripEndOfJob(PrintJob* job);
int PmStripEndOfJobFile(PrintJob* job, const char* path);
void PmIdentityScale(PrintJob* job, double* out);
// The job's print file: output folder joined with output file name.
void PmJobPrintFile(const PrintJob* job, char* out, int size);
