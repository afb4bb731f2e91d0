// The folder picker: the save-file dialog (our template 500, with a hook)
// used to choose a folder.  The user moves to a folder and confirms; the
// folder the dialog stood in is the result, whatever name was typed.
#pragma once

#include <cstdint>

#include "platform/base/windef.h"
#include "platform/user/winuser.h"

// Runs the picker starting in `folder` (a buffer of at least 260
// characters).  1 with the chosen folder in the buffer, without a trailing
// separator (the root stays "/"); 0 when cancelled or failed, the buffer
// unchanged.
int32_t FolderPick(char* folder, HWND owner);
// The picker's hook: brings the dialog to the front when it opens and
// keeps a placeholder name in the name field (1152) at each paint, so that
// the user can confirm without typing one.  0 for every message.
UINT_PTR CALLBACK FolderPickerHook(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam);

// The picker's template and the placeholder it keeps in the name field.
enum : int { IDD_FOLDER_PICKER = 500 };
inline constexpr const char kFolderPickerPlaceholder[] = "drwatson.log";
