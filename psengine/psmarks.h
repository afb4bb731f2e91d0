// Printer's marks outside each page or N-up cell of a sheet: crop marks,
// registration marks, the file information, colour meters, the calibration
// bar, page numbers and the dashed marks at tile edges.  The PostScript
// form (Ps...) writes them into the job on the route through the printer;
// the GDI form (Pm...) draws them on the job's output surface (the
// surface of its device parameters, in page units: 1/254000 inch, y up)
// and, in the preview, its stand-ins.  Lengths are in 1/254000 inch.
#pragma once

#include <string>

#include "gdiutils/gduparams.h"
#include "printman/printjob.h"

// layoutOptions of the marks.
enum : uint32_t {
  PJ_MARK_CROP = 0x8000,
  PJ_MARK_FILEINFO = 0x10000,
  PJ_MARK_PAGENUMBER = 0x20000,
  PJ_MARK_INSIDE = 0x40000,
  PJ_MARK_REGISTRATION = 0x80000,
  PJ_MARK_METER = 0x100000,
  PJ_MARK_CALIBRATION = 0x200000,
  PJ_MARK_METERCOLOUR = 0x1000000,
};
// Cell sides on the outer edge of the N-up grid.
enum : uint32_t { PS_CELL_TOP = 0x80, PS_CELL_RIGHT = 0x100, PS_CELL_BOTTOM = 0x200, PS_CELL_LEFT = 0x400 };

// The procedure of the registration style (low five bits of
// outputOptions); 1 only for the long style.
int PsRegMarkProcName(const PrintJob* job, char* buffer, int size);

// PostScript form.
void PsDrawCropMarks(PrintJob* job);
void PsDrawMarks(PrintJob* job, int cellValue, int plate);
void PsDrawRegistrationMarks(PrintJob* job);
void PsDrawFileInfo(PrintJob* job, int cellValue, int plate);
void PsDrawColourMeter(PrintJob* job, int meter);
void PsDrawCalibrationBar(PrintJob* job);
void PsDrawPageNumber(PrintJob* job);
void PsDrawTileCropMarks(PrintJob* job, int x1, int y1, int x2, int y2, int angle1, int angle2, int length);
// The router's tile edge: the two mark points, angles and length of a
// vertical or horizontal edge; 0 for any other edge.
int PsTileEdgeMarks(int x1, int y1, int x2, int y2, POINT* a, POINT* b, int* angle1, int* angle2, int* length);

// Where the marks stand, for both forms: a colour meter's origin (meter 0
// lower left, 1 upper left, 2 upper right, 3 and more lower right); the
// file information's first line (`below` the cell's bottom) and its second
// column, both kept inside the printable area with layoutOptions 0x40000;
// and the plate line of the plate in that column.
POINT PsMeterOrigin(const PrintJob* job, int meter);
POINT PsFileInfoOrigin(const PrintJob* job, int below);
POINT PsFileInfoColumn(const PrintJob* job);
POINT PsPlateLinePoint(const PrintJob* job, int plate);

// The sides of the current cell on the grid's outer edge, from its place
// among the grid's cells.
uint32_t PsCellFlags(const PrintJob* job);
// The document name of the file information, escaped as the marks write
// it: blank to apostrophe, "*" to "Z" and "^" to "z" as they are, every
// other byte as a backslash and three octal digits.
std::string PsMarkText(const char* text);

// GDI form.
void PmDrawSheetMarks(PrintJob* job, int cellValue, int plate);
void PmDrawCropMarks(PrintJob* job);
// A mark from the page point in the given direction (0 down, 90 right,
// 180 up, 270 left), length in 1/182880 inch; dotted for tile edges.
void PmDrawCropMark(PrintJob* job, int x, int y, int angle, BOOL dotted, int length);
void PmDrawRegistrationMarks(PrintJob* job);
void PmDrawRegMark(PrintJob* job, int x, int y);
// Seven squares of tints 0-100 % of kind 0 cyan, 1 magenta, 2 yellow, 3 or
// more grey.
void PmDrawColourMeter(PrintJob* job, int meter, int kind);
void PmDrawCalibrationBar(PrintJob* job);
void PmDrawPreviewCalibrationBar(PrintJob* job);
void PmDrawFileInfo(PrintJob* job, int cellValue, int plate);
void PmDrawPreviewFileInfo(PrintJob* job);
void PmDrawPageNumber(PrintJob* job);
// The text in black at (x, y) through the glyph-run renderer, each glyph
// after the previous one's advance; 0 when nothing could be drawn.
int PmDrawMarkText(UdxGdiParams* params, int font, int x, int y, const char* text, int length);
