// The print styles' controls of the print dialog and the options sheet:
// the style combo (5002 in the print dialog, 5050 in the sheet), the sheet's
// save (5051) and delete (5052) buttons, and the style shown as modified
// once a setting it holds changes.
#pragma once

#include "platform/user/winuser.h"
#include "printman/printjob.h"

// Empties the combo and adds every style name (text 12672 when they cannot
// be listed); a changed style leaves no selection and an empty text, else
// the job's style is selected.
void PrintStyleComboFill(PrintJob* job, HWND dialog, int comboId);
// The sheet's opening: 5050 limited to 60 characters, filled, 5052 set.
void PrintStyleInitControls(PrintJob* job, HWND sheet);
// A setting of the item changed: when the current style holds it and was
// not yet changed, it is marked changed and, while the sheet's combo is
// shown (not in full-screen mode), shown as modified.
void PrintStyleNoteChange(PrintJob* job, HWND sheet, int item);
// A changed style clears the selection and text of 5050; then 5052.
void PrintStyleShowModified(PrintJob* job, HWND sheet);
// 5052 is enabled only while the text of 5050 equals one of its entries.
void PrintStyleEnableDelete(PrintJob* job, HWND sheet);
// The sheet's delete: the style named by 5050, after asking (12676 unknown,
// 12677 the question, 12678 a failure).
void PrintStyleDelete(PrintJob* job, HWND sheet);
// Paints an item of an owner-drawn style combo: the entry's text, or text
// 12684 in the combo's field while no style is chosen; highlighted when
// selected, with a focus rectangle when focused.
void StyleComboDrawItem(const DRAWITEMSTRUCT* item);
// The sheet's choice of a style in 5050: the typed text or the selected
// entry names it; a name that is an entry of the combo loads (the current
// page's placement stored first) and every page of the sheet, the plate
// combo and the mark toggles show the loaded settings.  False when nothing
// loaded.
bool PrintStyleApply(PrintJob* job, HWND sheet, bool typed);
// Loads the selected entry's style (12682 when it cannot); true when loaded.
bool PrintStyleLoadFromCombo(PrintJob* job, HWND dialog, int comboId);
// The combo's entry that equals the text exactly (case counts), or -1.
int PrintStyleComboFind(HWND combo, const char* text);
// Sends the sheet's dialogs' notes of changed settings (PrintStyleHooks'
// noteChange) to PrintStyleNoteChange.
void PrintStyleSheetConnect();
