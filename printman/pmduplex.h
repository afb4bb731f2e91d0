// Manual duplex without a printer: how a printer takes the stack back is
// kept per printer as seven digits in halvoprn.ini, and the layout walk
// prints one side of every sheet in the order they say, then the other.
#pragma once

#include "platform/base/windef.h"
#include "printman/pmlayout.h"

// The seven digits of a printer's manual-duplex value.
struct PmDuplexDigits {
  int d[7];
  // 0 the front side is printed from the last sheet to the first
  // 1 the back side likewise
  // 2 the back side is printed first
  // 3 1: the test sheet before the job; 0: at the pause between the sides
  // 4 turns the test sheet's arrow round
  // 5 the test sheet's middle text: 12936 when nonzero, 12937 when 0
  // 6 0: a blank sheet after the job; nonzero: after the pause
};

// 1 when the job's printer has a value: its first seven characters are the
// digits; characters the value lacks, or that are not digits, count 0.
int PmReadDuplexSettings(const PrintJob* job, PmDuplexDigits* digits);
// Writes the printer's value (the print wizard's side of it; tests).
void PmWriteDuplexSettings(const char* printerName, const PmDuplexDigits* digits);

// Aims the layout at the side printed first, before its first sheet.
void PrintLayoutStartDuplex(PrintLayout* layout, const PmDuplexDigits* digits);
// The manual-duplex form of PrintLayoutNextSheet: true while a sheet is
// left.  The side printed first runs through its sheets (once per copy with
// collated copies), then the other side.
bool PrintLayoutNextSheetDuplex(PrintLayout* layout, LayoutPass* pass, const PmDuplexDigits* digits);

// The test sheet's arrow: a polyline of seven points up the middle of the
// box, pointing up, or down with `down`.
void PmDuplexArrowPoints(int left, int top, int right, int bottom, bool down, POINT points[7]);
void PmDrawDuplexArrow(HDC dc, int left, int top, int right, int bottom, bool down);
// Ends the PostScript job at once (an open string closed first), so that
// what the printer has of it prints nothing more.
void PsCancelJob(PrintJob* job, PsEngineState* engine);
