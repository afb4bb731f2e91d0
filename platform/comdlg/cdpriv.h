// Pieces shared by the common dialogs.
#pragma once

#include <string>

#include "platform/comdlg/commdlg.h"

namespace comdlg {

// Sets the code CommDlgExtendedError answers.
void SetError(DWORD code);

// The template a dialog runs: the caller's (by name from `instance`, or the
// bytes `instance` points to) or ours of number `own`.  Null with the error
// code set when it cannot be found.
const void* FindTemplate(bool callerByName, bool callerHandle, HINSTANCE instance, LPCSTR name, WORD own);

// Makes sure the common controls' classes the file dialog makes (the list
// view and the "ToolbarWindow32" of its view buttons) are registered.
void EnsureToolbarClass();

// Copies `text` into a caller's buffer of `size` characters, cut and
// terminated; the answer is the size the whole text needs (with its
// terminator).
int CopyOut(const std::string& text, char* buffer, size_t size);

}  // namespace comdlg
