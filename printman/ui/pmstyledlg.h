// The save-style dialog (template 12305) of the print options sheet: the
// style's name (5180) and a tree (5181) of the six groups of style items,
// each item with a check box; OK saves the checked items under the name.
// The dialog's parameter is the PrintJob, its parent the sheet, whose style
// combo 5050 lists the styles.
#pragma once

#include "platform/comctl/commctrl.h"
#include "platform/user/winuser.h"
#include "printman/printjob.h"

INT_PTR CALLBACK PrintStyleSaveDlgProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam);
// Runs the dialog over the sheet: IDOK when a style was saved.
INT_PTR PrintStyleSaveRun(HWND sheet, PrintJob* job);
// Saves the job's settings under the name for the save dialog: the name is
// checked, an existing name asks text 12674, a new one is refused at 800
// styles (12673); the sheet's pages store their values first; a failed save
// shows 12675.  A new name joins the sheet's combo 5050 and is selected.
bool PrintStyleSaveAs(PrintJob* job, HWND saveDialog, const char* name);
// The style item a tree item stands for (-1 for a group).
int PrintStyleTreeItemOf(HWND dialog, HTREEITEM item);
