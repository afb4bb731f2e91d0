// The palette windows' classes: the palette grid window ("SKT60_PALCLASS"),
// the on-screen palette ("SKT60_OnscreenPalette") and the palette strip
// window ("SKT60_FixPalette").  Their views are not built yet: the classes
// exist (dialog templates and the colour UI context name them) and their
// windows draw their background and take no input of their own.
#pragma once

#include "platform/base/windef.h"
#include "platform/user/winuser.h"

LRESULT CALLBACK PalGridWndProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam);
BOOL OnscreenPaletteRegister(HINSTANCE instance);
void OnscreenPaletteUnregister(HINSTANCE instance);
BOOL FixPaletteRegister(HINSTANCE instance);
void FixPaletteUnregister(HINSTANCE instance);
