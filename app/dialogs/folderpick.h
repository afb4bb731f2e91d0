// The folder picker: the save-file dialog (our template 500, with a hook)
// used to choose a folder.  The user moves to a folder and confirms; the
// folder the dialog stood in is the result, whatever name was typed.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/base/windef.h"
#include "platform/user/winuser.h"

// One entry of the picker's "List files of type": its text and its
// patterns ("*.avi;*.BMP"), which choose the files listed beside the
// folders.
struct FolderPickType {
  std::string text, patterns;
};

// Runs the picker starting in `folder` (a buffer of at least 260
// characters), listing the files of the first of `types` (every file
// without types).  1 with the chosen folder in the buffer, without a
// trailing separator (the root stays "/"); 0 when cancelled or failed, the
// buffer unchanged.
int32_t FolderPick(char* folder, HWND owner, const std::vector<FolderPickType>& types);
// The picker's hook: brings the dialog to the front when it opens with
// the name field (1152) empty, and lets the user confirm the folder
// without typing a name: OK with the field empty answers the placeholder
// name in the folder.  Help shows the picker's page of the manual (topic
// 500) and answers 1; 0 for every other message.
UINT_PTR CALLBACK FolderPickerHook(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam);

// The picker's template and the name it answers with an empty field.
enum : int { IDD_FOLDER_PICKER = 500 };
inline constexpr const char kFolderPickerPlaceholder[] = "drwatson.log";
