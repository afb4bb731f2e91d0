// Manual duplex on the loop's side (both passes with the pauses, the test
// sheet and the blank sheet) and the combined print file "multi.prn".
#pragma once

#include "printman/pmduplex.h"
#include "printman/printjob.h"

// The print wizard's program file in the programs folder.
#define PM_WIZARD_PROGRAM "prwizard"

// Runs the print wizard for the job's printer (its name as the one
// argument) and waits for it; its exit code, -1 when it could not run.
int PmRunPrintWizard(const PrintJob* job);
// Prints the sheets of a two-sided layout on a printer that cannot print
// both sides.  -1 when the printer has no duplex settings (also after the
// wizard): the caller prints the sheets in plain order.
int PmPrintSheetsDuplex(PrintJob* job);
int PmPrintDuplexTestSheet(PrintJob* job, const PmDuplexDigits* digits);
int PmPrintBlankSheet(PrintJob* job);
// 0 when the user cancelled.
int PmDuplexPause(const PmDuplexDigits* digits, PrintJob* job);
// One part of a combined print file: nonzero on success.
int PmPrintCombined(PrintRequest* request);
