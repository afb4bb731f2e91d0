// The PostScript preferences dialog (template 12302): the job's flatness,
// the largest number of points per path and twelve PostScript output
// switches.  The dialog's parameter is the PrintJob; its owner is the print
// options sheet, which it tells of the style items that changed.
#pragma once

#include "platform/user/winuser.h"
#include "printman/printjob.h"

INT_PTR CALLBACK PsPrefDlgProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam);
// Runs the dialog modally over the sheet; IDOK or IDCANCEL (-1 when the
// template is missing).
INT_PTR PsPrefRun(HWND sheet, PrintJob* job);
// Notes the style item of every control that differs from the job.
void PsPrefNoteChanges(HWND dialog, PrintJob* job);
// Writes every control into the job.
void PsPrefStore(HWND dialog, PrintJob* job);
