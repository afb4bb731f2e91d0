// The tab control "SKT60_TabCtl": a row of equal-width tabs drawn above a
// framed page area, and pages of which one is shown at a time.  A page is
// either a range of control ids that already exist in the parent dialog, or
// controls the tab control makes in the parent from a dialog template of
// its instance.  Switching hides the old page's controls and shows the new
// page's, each keeping its own visible and enabled state, and puts the
// prefix "&^  " before the texts of hidden statics and buttons so their
// mnemonics cannot reach them.  After a switch from one page to another the
// parent gets WM_COMMAND (MAKEWPARAM(id, 1), control); the first selection
// sends nothing.
//
// A control holds pages of one kind only; its first page fixes the kind.
// Calls on a window without a tab-control record answer their failure.
#pragma once

#include "platform/base/windef.h"
#include "platform/user/dialog.h"

#define TABCTL_CLASS "SKT60_TabCtl"
// The prefix that makes a hidden control's mnemonic inert.
#define TABCTL_MNEMONIC_PREFIX "&^  "

// Registers the class under the instance (redraw styles, arrow cursor, no
// background) and makes the shared shadow pen; 1 on success.
BOOL TabCtlRegister(HINSTANCE instance);
// Deletes the pen and unregisters the class under the instance.
void TabCtlUnregister(HINSTANCE instance);

// Sets the instance the pages' bitmaps and templates come from and fixes
// the tab size (0: measured at the next paint or click); 1.
int TabCtlSetMetrics(HINSTANCE instance, HWND window, int tabWidth, int tabHeight);
// A page built from the template (see tabctl.cpp); its dialog procedure,
// when given, gets (parent, WM_INITDIALOG, 0, initValue).  The new index,
// -1 for a control of range pages or a template id of 0.
int TabCtlAddTemplatePage(HWND window, UINT templateId, DLGPROC proc, UINT tabBitmap, LPARAM initValue);
// A template page whose template comes later (TabCtlSetPageTemplate).
int TabCtlAddEmptyPage(HWND window, WORD unused, UINT tabBitmap);
// A page of the parent's controls firstId..lastId, hidden at once; -1 for a
// control of template pages.
int TabCtlAddRangePage(HWND window, WORD unused, UINT tabBitmap, int firstId, int lastId);
// Builds the page's controls from the template, gives them the library's
// dialog font and shows them as for a selected page; 0 for an index outside
// the pages, a template id of 0 or a control of range pages.
int TabCtlSetPageTemplate(HWND window, int index, UINT templateId);
// The 3D look and the library's dialog font for the page's controls; 0 for
// an index outside the pages or a page without template.
int TabCtlSetPageFont(HWND window, int index);
// Destroys the page's controls and clears its template (its tab stays); 0
// as TabCtlSetPageFont.
int TabCtlDestroyPage(HWND window, int index);
// Selects the page, redrawing the tabs when a page was already current; 0
// for an index outside 0..count - 1 or a window without record.
int TabCtlSelectPage(HWND window, int index);
// The current page, -1 when none.
int TabCtlGetCurSel(HWND window);
// The current template page's dialog procedure with (parent, message,
// wParam, lParam); 0 when there is none.
LRESULT TabCtlCallPageProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
// Every template page's procedure; the AND of the results (1 when there
// are none), 0 for range pages or a window without record.
BOOL TabCtlBroadcast(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
// In the page of the template id, marks the control hidden and disabled, so
// that showing the page leaves it so; 1 (also when nothing matches).
int TabCtlKeepHidden(HWND window, UINT templateId, HWND control);
// Does nothing (a page procedure for pages that need none).
INT_PTR TabCtlNullProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);

LRESULT TabCtlWndProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
