// The print loop: PmPrint prepares a job, collects the resources of every
// page, starts the document through the router, prints every sheet of the
// layout plate by plate, tile by tile and band by band (the client draws
// each page into the job's device through its page callback), ends the
// document and releases what it prepared.
#pragma once

#include "platform/base/windef.h"
#include "printman/printjob.h"

// 1 when the job printed; 0 when it was aborted or failed, or when another
// job is printing (that job's abort flag is left alone).
int PmPrint(PrintRequest* request);
// 0 when the suite libraries cannot start.
int PmPrepareJob(PrintJob* job);
void PmUnprepareJob(PrintJob* job);
// 1 unless cancelled.
int PmCollectResources(PrintJob* job, int collect, HWND parent, int recomputePlacement);
void PmReleaseResources(PrintJob* job);
int PmCountPlates(PrintJob* job);
void PmCheckOrientation(PrintJob* job);
int PmPrintSheets(PrintJob* job);
int PmPrintSheet(PrintJob* job);
int PmPrintPlates(PrintJob* job);
int PmPrintPlate(PrintJob* job, int plate, int lastSheet);
int PmDrawSheet(PrintJob* job, PsRect* band, int plate);
// True while a PmPrint runs.
BOOL PmIsPrinting();
