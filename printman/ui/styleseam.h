// The print styles as the print dialogs use them: a small seam until the
// print-style unit is merged in (it then sets these).  Unset: the style
// combo lists no style, a style never loads, changes are not noted and the
// print file name is accepted as it is.
#pragma once

#include "platform/base/windef.h"

struct PrintJob;

struct PrnStyleSeam {
  // Fills the print dialog's or the sheet's style combo.
  void (*comboFill)(HWND combo, PrintJob* job);
  // Loads the named style into the job; FALSE when it cannot.
  BOOL (*load)(PrintJob* job, const char* name);
  // The sheet's style controls (5050-5052) at its opening.
  void (*initControls)(HWND sheet, PrintJob* job);
  // A setting of style item `item` changed on the sheet.
  void (*noteChange)(HWND sheet, PrintJob* job, int item);
  // Save (5051) and delete (5052) on the sheet.
  void (*save)(HWND sheet, PrintJob* job);
  void (*remove)(HWND sheet, PrintJob* job);
  // The print-file check of OK: nonzero to go on.
  BOOL (*checkPrintFileName)(HWND dialog, PrintJob* job);
};

extern PrnStyleSeam gPrnStyleSeam;

void PrnStyleComboFill(HWND combo, PrintJob* job);
BOOL PrnStyleLoad(PrintJob* job, const char* name);
void PrnStyleInitControls(HWND sheet, PrintJob* job);
void PrnStyleNoteChange(HWND sheet, PrintJob* job, int item);
void PrnStyleSave(HWND sheet, PrintJob* job);
void PrnStyleDelete(HWND sheet, PrintJob* job);
BOOL PrnCheckPrintFileName(HWND dialog, PrintJob* job);
