// The print styles as the print dialog and the options sheet use them
// (pmstyle.h, pmstyledlg.h, pmfiledlg.h): the style combos, loading,
// noting changes, saving and removing, and the print file's name.
#pragma once

#include "platform/base/windef.h"

struct PrintJob;

// Lists the styles in a combo and selects the job's current one.
void PrnStyleComboFill(HWND combo, PrintJob* job);
BOOL PrnStyleLoad(PrintJob* job, const char* name);
// The sheet's style controls (5050) at its opening.
void PrnStyleInitControls(HWND sheet, PrintJob* job);
// A setting of style item `item` changed on the sheet: a style that holds
// the item shows as changed (the combo's text is emptied).
void PrnStyleNoteChange(HWND sheet, PrintJob* job, int item);
// Save (5051) and delete (5052) on the sheet.
void PrnStyleSave(HWND sheet, PrintJob* job);
void PrnStyleDelete(HWND sheet, PrintJob* job);
// The print-file check of OK: nonzero to go on.
BOOL PrnCheckPrintFileName(HWND dialog, PrintJob* job);
