// The progress service: a modeless progress dialog over a parent window
// during a long operation, the progress reported as a percentage to an
// optional callback, the user interface kept alive by pumping messages at
// each step, and a Cancel button.  Each thread has its own progress (at most
// one at a time); a progress can be divided into nested sub-ranges, each
// covering a share of the range above it.
//
// Use: PrgRun; then for each step PrgSetPos, stopping when it returns 0 (or
// PrgIsCancelled reads 1); then PrgEnd.
#pragma once

#include "platform/base/windef.h"

// The callback: called with 0 right after the dialog is shown (result
// ignored), with the percentage of the outermost range (1 to 100) each time
// the shown value grows (a result of 0 cancels), and with -1 when the
// progress ends, also after a cancel (result ignored).
typedef int (*PrgCallback)(int percent, LPARAM userValue);

// The dialog template PrgRun uses and its controls.
#define PRG_DIALOG_TEMPLATE 0x5040
#define PRG_ID_NUMBER 0x5041
#define PRG_ID_TEXT 0x5042
#define PRG_ID_BAR 0x5043
// The command (WM_COMMAND, id in the low word) that makes the dialog paint
// its number and its bar.
#define PRG_CMD_REPAINT 0x464

// PrgBeginEx with template 0x5040 of the resource library.
BOOL PrgRun(HWND parent, LPCSTR title, LPCSTR text, PrgCallback callback, LPARAM userValue, LONG maximum,
            BOOL show);
// Begins the calling thread's progress: a negative maximum means 100 (0 is
// kept: the bar stays empty at 0 %).  A null text shows the percentage
// beside text 0x51AE; an empty one shows the percentage alone; any other
// text (at most 79 characters) shows the position in units of the outermost
// range.  With a parent window the dialog is made from the template (a
// resource name or MAKEINTRESOURCEA number of the resource library) over
// it, centred on it, shown or hidden by the flag, and the parent is disabled
// until PrgEnd; without one the progress runs without a dialog.  1 when the
// progress began.  0 when memory or the dialog cannot be had (nothing is
// left behind and the callback is not called), and 0 when the thread's
// progress was still running: that progress is ended (its callback gets
// -1 and its dialog closes).
BOOL PrgBeginEx(HWND parent, LPCSTR title, LPCSTR text, PrgCallback callback, LPARAM userValue, LONG maximum,
                BOOL show, LPCSTR dialogTemplate);
// Ends the calling thread's progress: completes the bar unless cancelled or
// inside a sub-range, calls the callback with -1, enables the parent again
// (when it was enabled at the begin) and destroys the dialog.  Nothing
// without a progress.
void PrgEnd();
// Sets the position of the innermost range (a position never goes back and
// stops at the range's maximum) and updates the display; pumps messages
// first.  0 when the progress was cancelled, else 1 (also without one).
BOOL PrgSetPos(LONG position);
// Sets the innermost range's maximum (negative: 100) and returns it; 0
// without a progress.
LONG PrgSetMax(LONG maximum);
// Opens a sub-range covering that share (1 to 100, other values count as
// 100) of the innermost range, no more than what is left of it; the new
// range runs from 0 to 100.  1, or 0 without a progress or memory.
BOOL PrgSetPercentRange(int percent);
// Closes the innermost sub-range and moves the enclosing range to its end;
// the result of PrgSetPos.  Nothing at the outermost range (1 unless
// cancelled).
BOOL PrgPopRange();
// The cancelled flag; 0 without a progress.
BOOL PrgIsCancelled();
// Dispatches the thread's pending messages (through the dialog's keyboard
// handling) until the queue is empty, the progress is cancelled or it ends;
// a WM_QUIT taken is posted again and ends the pump.  0 when the progress
// was cancelled, else 1.
BOOL PrgPumpMessages();
// Sets the text (null: text 0x51AE; an empty text stays empty; cut to 79
// characters) and lays the dialog out again.  1, or 0 without a progress.
BOOL PrgSetText(LPCSTR text);
// Shows or hides the dialog; whether it was visible (0 without a dialog).
BOOL PrgShow(BOOL show);
// Sets the active flag (while it is 0 positions and Cancel change nothing);
// the previous flag, 0 without a progress.
BOOL PrgSetActive(BOOL active);
// Sets whether Cancel asks first and, when set, the question (null: text
// 0x51F3; copied, at most 255 characters).  1, or 0 without a progress.
BOOL PrgSetConfirm(BOOL confirm, LPCSTR question);
// Disables and hides the Cancel button.  1, or 0 without a dialog.
BOOL PrgHideCancel();
// The calling thread's progress dialog, or null.
HWND PrgGetDialog();
