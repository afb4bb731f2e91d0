// The print-problem box (template 12301): the printability check's warning
// about an object a PostScript printer may fail on, with skip, cancel and
// print buttons and a do-not-warn-again box.
#pragma once

#include "platform/user/winuser.h"
#include "printman/printjob.h"

// The dialog's record: the warning kind (1-7), whether skipping is allowed,
// the job, and the do-not-warn-again answer.
struct PsProblemRecord {
  int kind;
  BOOL skipAllowed;
  PrintJob* job;
  BOOL doNotWarnAgain;
};

INT_PTR CALLBACK PsProblemDlgProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam);
// Runs the box over the active window: the button chosen (5901 skip, 5902
// cancel, which also sets the job's abort flag, 5903 print).
int PsProblemDialogRun(int kind, BOOL skipAllowed, PrintJob* job, BOOL* doNotWarnAgain);
// Puts the box behind the PostScript engine's print-problem hook.
void PsProblemDialogConnect();
