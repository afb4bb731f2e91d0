// Progress of a print job, its message box, the tiling of its page and the
// plate being printed.
#pragma once

#include "printman/printjob.h"

// Counters zeroed and the total of work units computed from the page
// entries, the resource count, the plates, the N-up repeat and the copies.
void PmComputeProgressTotal(PrintJob* job);
// Each answers nonzero when the job must stop.
int PmUpdateProgress(PrintJob* job);
int PmProgressObjectDone(PrintJob* job);
int PmProgressStep(PrintRequest* request);
// 0 when the job is aborted, else 1.  Without a progress window it returns
// at once (pmprintdlg.cpp, with the progress dialog).
int PmShowProgress(PrintJob* job, int percent, int pageNumber, int reserved, const char* line1,
                   const char* line2, const char* line3);
// A task-modal box with the job's title as caption.
int PmMessageBox(PrintJob* job, const char* text, UINT type = 0);

// Tile width, height, tiles across and count for the job's page bounds;
// true when the count changed.  The overlap is held to keep every tile at
// least half the printable size.
BOOL PmComputeTiles(PrintJob* job, double scale);
constexpr int kPmMaxTiles = 10000;

// 5 composite, 4 a spot plate, 0-3 cyan, magenta, yellow, black.
int PsGetCurrentPlate(const PrintJob* job, const PsEngineState* engine);
