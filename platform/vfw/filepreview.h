// The open and save file dialogs with a movie preview: the common file
// dialogs (platform/comdlg) with a box beside their controls that shows the
// first frame of the movie selected in the list.  The caller's hook and
// template are kept: the preview runs in a hook of its own placed in front
// of the caller's.  The preview is given in the list-view style
// (OFN_EXPLORER) only; a classic-style call runs the classic dialog as it is.
#pragma once

#include "platform/comdlg/commdlg.h"

// The preview box's control id in the dialog.
#define IDC_MOVIEPREVIEW 0x5A10

// Runs the open dialog with the preview; as GetOpenFileNameA.
BOOL GetOpenFileNamePreviewA(LPOPENFILENAMEA ofn);
// Runs the save dialog with the preview; as GetSaveFileNameA.
BOOL GetSaveFileNamePreviewA(LPOPENFILENAMEA ofn);
#define GetOpenFileNamePreview GetOpenFileNamePreviewA
#define GetSaveFileNamePreview GetSaveFileNamePreviewA

// The picture the preview box shows now (null when none), for tests.
HBITMAP FilePreviewBitmap(HWND dialog);
