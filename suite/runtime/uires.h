// The UI library's shared drawing resources: one set of brushes in the
// button colours, the dialog font and a small font, and the dialog-unit
// size, made at library start and shared by every suite window; dialogs get
// the dialog font through here.  Also owner-drawn copies of menus, drawn in
// the same style, with check marks from the resource library.
#pragma once

#include "platform/base/windef.h"
#include "platform/gdi/gdidef.h"

struct DRAWITEMSTRUCT;
struct MEASUREITEMSTRUCT;

// Makes the brushes and fonts.  The dialog font is that of dialog template
// 0x5030 at weight 400; the small font "Arial" at 5/6 of its height.  1.
BOOL UiInitResources();
// Deletes the brushes and the fonts that were created here; clears the
// fonts and sizes.
void UiFreeResources();
// Re-creates the brushes from the current system colours (brush handles
// taken before are no longer valid).
void UiOnSysColorChange();

// The shared brushes; callers never delete them.
HBRUSH UiGetFaceBrush();
HBRUSH UiGetShadowBrush();
HBRUSH UiGetHighlightBrush();
HBRUSH UiGetTextBrush();
HBRUSH UiGetFrameBrush();
HBRUSH UiGetPatternBrush();  // bitmap 0x5050, for XOR tracking frames
HFONT UiGetDialogFont();
HFONT UiGetSmallFont();
// The pixel height of 8 vertical dialog units.
int UiGetDialogCharHeight();
// The pixel width of 4 and height of 8 dialog units; 1 when both are above 0.
BOOL UiGetDialogCharSize(SIZE* size);
// The system grey-text colour, unless it is 0 or equals the background;
// then grey 0x808080, or black when the background is that grey.
COLORREF UiGetGrayTextColor(COLORREF background);

// Sends the dialog and each of its children the dialog font (no redraw).
// There is no 3D-controls library here, so the flag changes nothing.
void UiSetDialogFont(HWND dialog, HINSTANCE module, BOOL look3d);
void UiSetDialogFont3d(HWND dialog, HINSTANCE module, BOOL look3d);
// The 3D-controls library's colour answer for a control-colour message:
// always 0 here (the message then takes its default handling).
HBRUSH UiCtlColor3d(UINT message, WPARAM wParam, LPARAM lParam, BOOL look3d);
// Subclasses one control for the 3D look: 0, the library is not loaded.
BOOL UiSubclassCtl3d(HWND control);

// Menu check marks from bitmaps 0x50A0 and 0x50A1 (reference counted; 0
// when a bitmap is missing).
BOOL MenuInitCheckBitmaps();
void MenuFreeCheckBitmaps();
BOOL MenuCheckBitmapsLoaded();
// Sets the item's checked bitmap to the monochrome check mark (flag set) or
// to the default (flag clear).
BOOL MenuSetCheckBitmap(HMENU menu, UINT position, UINT flags, BOOL set);
// A new popup menu of owner-drawn copies of the menu's items (submenus
// copied the same way); the source is kept in a ring of 10 slots, so a
// copy made more than 10 copies ago can no longer be measured or drawn.
HMENU MenuCopyAsOwnerDraw(HMENU menu);
// Passes WM_DRAWITEM to MenuDrawItem and WM_MEASUREITEM to MenuMeasureItem;
// 0.
LRESULT MenuOnOwnerDraw(HWND window, UINT message, WPARAM wParam, LPARAM item);
void MenuMeasureItem(HWND window, MEASUREITEMSTRUCT* item);
void MenuDrawItem(HWND window, const DRAWITEMSTRUCT* item);
