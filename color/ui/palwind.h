// The palette windows: the palette grid window ("SKT60_PALCLASS"), a
// scrolling grid of one palette type's colours with click selection and
// drag-to-reorder, and the classes of the on-screen palette
// ("SKT60_OnscreenPalette") and the palette strip window
// ("SKT60_FixPalette"), whose windows live in onscreen.cpp (onscreen.h).
#pragma once

#include "color/clrmodel.h"
#include "color/palmain.h"
#include "platform/base/windef.h"
#include "platform/user/winuser.h"

// Messages of the grid: 1025 selects the entry holding the colour at
// lParam, 1026 repaints; the parent gets 18432 (wParam the entry, lParam
// the window) when the left button goes down on an entry.
constexpr UINT kPalGridSelectColour = 1025;
constexpr UINT kPalGridRepaint = 1026;
constexpr UINT kPalGridNotify = 18432;

LRESULT CALLBACK PalGridWndProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam);
// A grid window over the rectangle (parent coordinates); null on failure.
// A selection outside the palette becomes 0; rows and columns are held to
// 1-80.
HWND PalGridCreate(PaletteContext* context, HWND parent, const RECT* rect, int type, int selection, int rows,
                   int columns, BOOL dragAllowed);
void PalGridSelectColour(HWND window, const ColourRecord* colour);
void PalGridDestroy(HWND window);
BOOL PalGridSet3DLook(BOOL flag);
// Sends the context's owner 18437 with wParam 1026.
void PalNotifyRepaint(PaletteContext* context);
// The grid's selection and first visible row (-1 without state).
int PalGridSelection(HWND window);
int PalGridTopRow(HWND window);

BOOL OnscreenPaletteRegister(HINSTANCE instance);
void OnscreenPaletteUnregister(HINSTANCE instance);
BOOL FixPaletteRegister(HINSTANCE instance);
void FixPaletteUnregister(HINSTANCE instance);
