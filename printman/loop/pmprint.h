// The print loop: PmPrint prepares a job, collects the resources of every
// page, starts the document through the router, prints every sheet of the
// layout plate by plate, tile by tile and band by band (the client draws
// each page into the job's device through its page callback), ends the
// document and releases what it prepared.
#pragma once

#include "platform/base/windef.h"
#include "printman/printjob.h"

class UdxDeviceHandle;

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
// The output options on a job's device: everything black (outputOptions
// 0x10000) or grey (0x8000, or `grey`) as a colour effect, and the option
// filter for no bitmaps, no vectors, no text or text in black; the pop
// takes the colour effect off again (the filter goes with the device).
void PmPushColourEffect(PrintJob* job, UdxDeviceHandle* device, int grey);
void PmPopColourEffect(PrintJob* job, UdxDeviceHandle* device);
// A label sheet's request (layout kind 8): the job prints its rows and
// columns of labels with the description's margins and gaps.
void PmApplyLabelLayout(PrintJob* job, const PrintRequest* request);
// Layout kind 8 becomes kind 1 with "label converted" set and the label
// layout applied; any other kind clears "label converted".
void PmConvertLabelLayout(PrintJob* job, const PrintRequest* request);
int PmPrintSheets(PrintJob* job);
int PmPrintSheet(PrintJob* job);
int PmPrintPlates(PrintJob* job);
int PmPrintPlate(PrintJob* job, int plate, int lastSheet);
int PmDrawSheet(PrintJob* job, PsRect* band, int plate);
// True while a PmPrint runs.
BOOL PmIsPrinting();
