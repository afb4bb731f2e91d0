// What the print dialogs share: the job and request of a dialog, message
// boxes captioned with the job's title, help, texts.
#pragma once

#include <string>

#include "platform/base/windef.h"
#include "platform/user/winuser.h"
#include "printman/printjob.h"

// The job of a dialog or sheet ("DWL_USER"), or of a page of the sheet.
PrintJob* PrnJobOf(HWND window);
PrintJob* PrnPageJob(HWND page);
// A message box owned by owner, captioned with the job's title.
int PrnBox(HWND owner, const PrintJob* job, const char* text, UINT type);
int PrnBoxId(HWND owner, const PrintJob* job, UINT id, UINT type);
// A text of the resource library ("" when missing).
std::string PrnText(UINT id);
// WM_HELP / WM_CONTEXTMENU with the help-id table.
BOOL PrnHelp(HWND window, UINT message, WPARAM wParam, LPARAM lParam, int table);
void PrnHelpTopic(HWND window, DWORD topic);
// Registers the window class of a sheet editor's preview: one pointer of
// window data, the arrow cursor, the button-shadow background.  The atom,
// 0 when it cannot be registered.
ATOM PrnRegisterPreviewClass(HINSTANCE module, WNDPROC procedure, const char* name);
// Dialog units to pixels (vertical or horizontal).
int DlgUnitsToPixels(HWND dialog, int units, bool vertical);
// Moves and resizes a control by amounts in dialog units.
void DlgMoveItemDlu(HWND dialog, int id, int dx, int dy, int dwidth, int dheight);
void PrnShow(HWND dialog, int id, bool show);
void PrnEnable(HWND dialog, int id, bool enable);
bool PrnChecked(HWND dialog, int id);
void PrnCheck(HWND dialog, int id, bool on);
// Sends the parent (or owner) the dialog-open message.
void PrnNotifyParent(HWND dialog, LPARAM value);
// Answers the control-colour messages, help and 0x5090 forwarding that
// every print dialog handles alike; true when handled (*result set).
bool PrnCommonMessage(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam, int helpTable, INT_PTR* result);
