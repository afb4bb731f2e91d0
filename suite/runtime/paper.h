// Paper formats of the print library: a table of 40 named formats in design
// units (254,000 per inch), and the translation of printer paper codes.
#pragma once

#include "platform/base/windef.h"

// Unit systems a format is defined in.
#define PAPER_UNITS_NONE 0
#define PAPER_UNITS_INCHES 1
#define PAPER_UNITS_MM 2

// Number of entries of the paper table.
#define PAPER_TABLE_SIZE 40

struct PaperFormat {
  LONG code;          // table entry; 0 for a size that the table does not hold
  char name[64];      // the format's name; left as it was for other sizes
  LONG width;         // design units
  LONG height;        // design units
  LONG orientation;   // 1 when portrait or landscape is worth naming
  LONG units;         // PAPER_UNITS_*
};

// Fills the record from a table entry, the name loaded by number; returns the
// unit system.  An entry outside the table leaves the record alone and gives
// PAPER_UNITS_NONE.
LONG PaperGetFormat(LONG entry, PaperFormat* format);
// Fills the record for a printer's paper code; returns the unit system.
LONG PaperGetFormatByCode(LONG paperCode, PaperFormat* format);
// A size outside the table: code 0, orientation 0, the name untouched.
LONG PaperSetCustom(PaperFormat* format, LONG width, LONG height, LONG units);
