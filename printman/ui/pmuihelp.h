// Context help of the print dialogs: F1 and the context menu with the help
// table of the dialog's template number, and a help topic by number.
#pragma once

#include "platform/user/winuser.h"

// Answers WM_HELP and WM_CONTEXTMENU with the help table.
void PmDialogHelp(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam, int table);
// Opens the help topic.
void PmDialogHelpTopic(HWND dialog, DWORD topic);
