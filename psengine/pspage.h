// Pages, plates and tiles of a PostScript job, the page transform, and the
// two colour rules the PostScript device applies to every painted object:
// overprinting and automatic spreading.
#pragma once

#include "gdiutils/gdufill.h"
#include "printman/printjob.h"

BOOL PsBeginPage(PrintJob* job);
BOOL PsEndPage(PrintJob* job);
void PsWriteOrientation(PrintJob* job);
void PsResetPlateState(PrintJob* job);
BOOL PsBeginPlate(PrintJob* job);
BOOL PsEndPlate(PrintJob* job);
void PsWritePageTransform(PrintJob* job, int32_t offsetX, int32_t offsetY, int32_t scaleX, int32_t scaleY);
BOOL PsBeginTile(PrintJob* job, int n, PsRect* rect);
BOOL PsEndTile(PrintJob* job, int n);
void PsApplyAutoSpread(PrintJob* job, FillRecord* fill, OutlineRecord* outline, BOOL isText, int32_t textHeight);
void PsApplyOverprint(PrintJob* job, FillRecord* fill, OutlineRecord* outline, BOOL isText);

// The engine form of a halftone screen and its writer.
struct PsScreen {
  int kind;  // low 7 bits the kind, 0x80 overprint
  double angle;
  double frequency;
  uint16_t procedure;
};
void PsConvertScreen(const HalftoneScreen* screen, PsScreen* out);
void PsEmitScreen(PrintJob* job, const PsScreen* screen, char letter);

// Byte offsets in a uniform fill: its colour and its screen (kind, then
// the overprint word).
enum { PS_FILL_COLOUR = 4, PS_FILL_SCREEN = 16, PS_FILL_OVERPRINT = 18 };
// The overprint word of an outline's screen (behind its colour).
enum { PS_OUTLINE_OVERPRINT = 2 };
