// Files dropped on a window: windows that call DragAcceptFiles get
// WM_DROPFILES (wParam: an HDROP) when a display's drag and drop (or a test)
// drops files on them.
#pragma once

#include <string>
#include <vector>

#include "platform/base/windef.h"

typedef HANDLE HDROP;

// The header of an HDROP block: the offset of the file list (NUL-separated
// names ending with an empty one), the drop point in the window's client
// coordinates, whether it lay outside the client area, and whether the names
// are wide (never here).
struct DROPFILES {
  DWORD pFiles;
  POINT pt;
  BOOL fNC;
  BOOL fWide;
};

// Sets or clears WS_EX_ACCEPTFILES on the window.
void DragAcceptFiles(HWND hwnd, BOOL accept);
// Index 0xFFFFFFFF: the number of files.  Otherwise the length of that file's
// name (without its NUL) when `file` is null, else the number of characters
// copied (at most size - 1, NUL-terminated); 0 for a bad index or handle.
UINT DragQueryFileA(HDROP drop, UINT index, LPSTR file, UINT size);
// The drop point in client coordinates; TRUE when it lay in the client area.
BOOL DragQueryPoint(HDROP drop, LPPOINT point);
// Frees the drop's block.
void DragFinish(HDROP drop);

// The window that takes files dropped at the screen point: the window under
// it, or its nearest ancestor, that accepts files; null when none does (or a
// disabled window lies there).
HWND UserDropTarget(POINT screen);
// Drops the files (names as the file system's bytes) at the screen point:
// posts WM_DROPFILES with a fresh HDROP to UserDropTarget's window.  FALSE
// (nothing posted) when no window takes them or the list is empty.
BOOL UserDropFiles(POINT screen, const std::vector<std::string>& paths);
