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
// The picker's hook: brings the dialog to the front when it opens with
// the name field (1152) empty, and lets the user confirm the folder
// without typing a name: OK with the field empty answers the placeholder
// name in the folder.  0 for every message.
UINT_PTR CALLBACK FolderPickerHook(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam);

// The picker's template and the name it answers with an empty field.
enum : int { IDD_FOLDER_PICKER = 500 };
inline constexpr const char kFolderPickerPlaceholder[] = "drwatson.log";
