// The print job's modeless progress dialog (template 0x3006): the percent
// done with its bar, the page, plate, tile or band being printed, the
// document, printer and port, and Cancel, which aborts the job.
#pragma once

#include "platform/base/windef.h"
#include "printman/printjob.h"

#define PM_PROGRESS_TEMPLATE 0x3006
#define PM_PROGRESS_BAR 5390
#define PM_PROGRESS_PERCENT 5391
#define PM_PROGRESS_LINE1 5392
#define PM_PROGRESS_LINE2 5393
#define PM_PROGRESS_LINE3 5394
#define PM_PROGRESS_JOB 5395
// wParam: the percent to show.
#define PM_MSG_PERCENT 0x5001

// Loads the six progress texts, computes the total, and (unless the
// request reports progress through its callback) makes the dialog over the
// parent, which is disabled while it lives.  0 when the engine already has
// a progress window or the dialog cannot be made.
int PmOpenProgress(HWND parent, PrintJob* job);
// 0 without a progress window; else the parent enabled again, the dialog
// destroyed and 1.
int PmCloseProgress(PrintJob* job);
INT_PTR PmProgressDlgProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam);
