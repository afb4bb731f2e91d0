// Calls between the families of the window system: the default window
// procedure's non-client handling reaches the menu bar and the window
// scroll bars through these functions.  Private to platform/user.
#pragma once

#include "platform/user/wndobj.h"

// Menu bar (menubar.cpp).  `bar` is the menu bar's rectangle in window
// coordinates; `dc` is a window context of the top-level window.
void MenuBarPaint(Wnd* w, HDC dc, const RECT& bar);
// A left press on HTMENU at a screen point: tracks the bar and its popups.
void MenuBarTrackMouse(HWND hwnd, POINT screen);
// SC_KEYMENU: `key` 0 for Alt or F10 alone (the first title highlighted),
// else the character typed with Alt (the title with that mnemonic).
void MenuBarTrackKey(HWND hwnd, UINT key);
// A press on HTSYSMENU: the system menu below the caption's icon.
void MenuTrackSystemMenu(HWND hwnd, POINT screen);
// A window going away (its menu bar and system menu go with it), and the
// reset of the window system (every menu and accelerator table).
void MenuWindowGone(Wnd* w);
void MenuReset();

// Window scroll bars (scrollbars.cpp): WS_HSCROLL / WS_VSCROLL areas.
// Draws both scroll bar areas of the window into its window context.
void ScrollBarsPaint(Wnd* w, HDC dc);
// A left press on HTHSCROLL or HTVSCROLL at a screen point: tracks the
// arrow, the page area or the thumb, sending WM_HSCROLL / WM_VSCROLL.
void ScrollBarsTrack(HWND hwnd, int hitTest, POINT screen);

// The clipboard (clipboard.cpp): forgets the contents and the open state;
// a window about to get WM_DESTROY renders its delayed formats first
// (WM_RENDERALLFORMATS) when it owns the clipboard.
void ClipboardReset();
void ClipboardWindowGone(HWND hwnd);

// The caret (caret.cpp): BeginPaint hides the caret of the window it paints
// and EndPaint shows it again; reset forgets it.
void CaretPaintBegin(HWND hwnd);
void CaretPaintEnd(HWND hwnd);
void CaretReset();

// The standard controls' classes ("Edit", "ListBox", "ComboBox",
// "ComboLBox", "ScrollBar"), registered with the system classes.
void ControlsRegisterClasses();
