// The two sheet editors of the layout page: the custom imposition dialog
// (template 12307, its grid preview "CUSTIMPO_CLASS", the saved custom
// impositions) and the N-up layout editor (template 12303, its sheet
// preview "PRN_PREVIEW_CLASS", the named N-up layouts).  Both save under a
// name through the name dialog, template 12306.
#pragma once

#include "platform/base/windef.h"
#include "platform/user/winuser.h"
#include "printman/pmlayout.h"
#include "printman/printjob.h"
#include "printman/ui/pvhooks.h"
#include "suite/runtime/btnface.h"

// Fills the layout page's hooks (buttons 5258 and 5266, the lists and
// loaders of saved impositions and named layouts) with these editors.
void LayoutEditorsConnect();

// A name that may be saved: not empty (else string 13008, error icon) and
// holding no "[" or "]" (else string 12679).  False after the message.
bool LayoutNameAccepted(PrintJob* job, HWND owner, const char* name);

// An owner-drawn save (image 0 of bitmap strip 12294) or delete (image 1)
// button of either editor, with its focus rectangle.
void LayoutDrawNameButton(BtnImageCache cache, const DRAWITEMSTRUCT* di, bool save);

// ---- Custom imposition ----------------------------------------------------

// Registers "CUSTIMPO_CLASS"; 0 when it is registered already.
ATOM CustomLayoutRegisterClass(HINSTANCE module);
INT_PTR CALLBACK CustomLayoutDlgProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam);
INT_PTR CALLBACK CustomLayoutNameDlgProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam);
LRESULT CALLBACK CustomLayoutPreviewProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
// Registers the class and runs the dialog on the job; the dialog's result.
INT_PTR CustomLayoutRun(HWND owner, PrintJob* job);

// Loads the saved imposition into the job's record (made when the job has
// none); false when no imposition of that name is saved.
bool CustomLayoutLoadJob(PrintJob* job, const char* name);
// Saves the job's record under the name; false without a record or for a
// name that is no valid section name.
bool CustomLayoutSaveJob(const PrintJob* job, const char* name);
bool CustomLayoutRemove(const char* name);
// Names compared without regard to case.
bool CustomLayoutExists(const char* name);
// Every saved name in file order; the count.
int CustomLayoutEnumerate(void* context, PmNameSink sink);
// Adds every saved name to a combo box (CB_ADDSTRING); the count.
int CustomLayoutComboFill(HWND combo);

// The preview's drawing, also used by the N-up preview's frame.
void CustomLayoutDrawFrame(HDC dc, const RECT* rect);
void CustomLayoutDrawCell(HDC dc, int x, int y, int width, int height);
void CustomLayoutDrawSelection(HDC dc, int left, int top, int right, int bottom);
// Paints the whole preview window into a device context of its size.
void CustomLayoutPaintTo(HWND preview, HDC dc);
// The cell of the preview chosen last (-1, -1 for none); kept from one
// opening of the dialog to the next.
POINT CustomLayoutSelectedCell();
// The pixel rectangle of a cell as the last paint laid it out.
RECT CustomLayoutCellRect(int column, int row);

// ---- N-up layout editor ---------------------------------------------------

// Registers "PRN_PREVIEW_CLASS"; 0 when it is registered already.
ATOM LayoutPreviewRegister(HINSTANCE module);
INT_PTR CALLBACK LayoutEditDlgProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam);
INT_PTR CALLBACK NamedLayoutSaveDlgProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam);
LRESULT CALLBACK LayoutPreviewWndProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
// Registers the class and runs the editor on the job; the dialog's result.
INT_PTR LayoutEditRun(HWND owner, PrintJob* job);
// Enables the controls by the job's flags and grid (leave: a control not
// to touch, or 0).
void LayoutEditEnable(HWND dialog, PrintJob* job, int leave);
// Adds every named layout to the list (CB_ADDSTRING); the count.
int NamedLayoutList(PrintJob* job, HWND dialog, HWND list);
// The cell size of an equal grid of columns x rows over the area.
PmSize CellGridLayout(int columns, int rows, const RECT* area);
// Paints the whole preview window into a device context of its size.
void LayoutPreviewPaintTo(HWND preview, HDC dc);
// The caption line the preview shows for the job in a client rectangle.
void LayoutPreviewCaptionText(const PrintJob* job, const RECT* client, char* text, int size);
