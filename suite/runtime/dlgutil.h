// Window and dialog routines the suite's libraries share: placing a window
// on its owner or on the screen, control rectangles, plain menu texts,
// simple list items, a hand-tracked sizing frame, and the context-help calls
// every suite dialog makes (F1 and context-menu help with the control-to-
// topic tables kept as resources of type 0x1000).
#pragma once

#include "platform/base/windef.h"
#include "platform/gdi/gdidef.h"
#include "suite/runtime/btnface.h"

class CWnd;
struct HELPINFO;
struct MINMAXINFO;

// Window placement.  The screen is the primary screen; a window may stick
// out by one border width on every side.
BOOL RtCenterWindow(HWND window);                    // on its parent
BOOL RtCenterWindowOn(HWND window, HWND other);      // on the screen when other is null or minimised
BOOL RtCenterWindowOnScreen(HWND window);
BOOL RtKeepWindowOnScreen(HWND window);              // whether it moved
BOOL RtClampRectToScreen(RECT* rect);                // whether it changed
BOOL RtIsWindowOffScreen(HWND window);
BOOL RtIsMdiChildMaximized(HWND mdiClient);
// The child (hidden and disabled ones too) whose window rectangle holds the
// screen point and whose left edge is nearest left of it; the later of
// equals; null when none.
CWnd* RtFindChildAtPoint(CWnd* parent, POINT screenPoint);

// Geometry and menus.
void RtGetDlgItemRect(HWND dialog, int id, RECT* rect);  // untouched without the control
void RtSquareRect(RECT* rect);
BOOL RtTrackPopupMenu(HMENU menu, UINT flags, int x, int y, int reserved, HWND owner, const RECT* rect);
// A menu item's text as plain text: the accelerator after the last tab or
// bell cut off (kept after two blanks when the flag is set), the ending of
// text 0x51EE cut off and the mnemonic ampersands removed; cut to fit
// bufferSize bytes with the terminator.  Returns the new length.
int RtCutTextAtTab(LPSTR text, int bufferSize, BOOL keepAccelerator);

// Item painting.
void RtFillItemBackground(HDC dc, const RECT* rect, BOOL selected);
void RtDrawItemText(HDC dc, const RECT* rect, LPCSTR text, BOOL selected, BOOL disabled,
                    const COLORREF* colour = nullptr);
void RtDrawTextItemColored(HDC dc, const RECT* rect, LPCSTR text, BOOL selected, BOOL disabled,
                           const COLORREF* colour);
void RtDrawTextItem(HDC dc, const RECT* rect, LPCSTR text, BOOL selected, BOOL disabled);
void RtDrawColumnsItem(HDC dc, BtnImageCache cache, const RECT* rect, LPCSTR text, int columns,
                       const BOOL* show, int bitmapId, int sourceX, int sourceY, const int* widths,
                       int sourceHeight, BOOL selected, BOOL disabled);
void RtDrawGripBar(HDC dc, const RECT* rect, BOOL pressed);
// Copies the whole bitmap at its own size with its top left corner at
// (x, y); false without a bitmap or a memory context.
BOOL RtDrawBitmapAt(HDC dc, HBITMAP bitmap, int x, int y);

// Sizing: lets the user resize the window by dragging an XOR frame; the
// callback may change the size (lead is 1 when the width leads).  0.
typedef void (*RtSizeCallback)(HWND window, SIZE* size, SIZE nonClient, BOOL lead, const MINMAXINFO* limits);
LRESULT RtTrackSizingFrame(HWND window, WPARAM unused1, LPARAM unused2, LPARAM mousePosition,
                           RtSizeCallback callback);

// Context help.
// The help-id table of type 0x1000 and the given id, locked; null when any
// step fails.  *resource receives the loaded resource for the free.
const DWORD* RtLoadHelpIdTable(HINSTANCE module, int tableId, HGLOBAL* resource);
// The number of (control, topic) pairs in `size` bytes of table data before
// the ending pair (control id 0; the tables end with a pair of zeros); -1
// when no ending pair lies wholly inside.  The load refuses such tables.
int RtHelpIdTableLength(const void* data, DWORD size);
BOOL RtHelpOnWmHelp(HINSTANCE module, LPCSTR helpFile, HWND window, const HELPINFO* info, int tableId);
BOOL RtHelpOnContextMenu(HINSTANCE module, LPCSTR helpFile, HWND window, LPARAM mousePosition, int tableId);
BOOL RtHelpContext(HWND window, LPCSTR helpFile, DWORD contextId);
// The application object's help file path, cut to size - 1; the length.
int RtGetHelpFilePath(LPSTR buffer, int size);
// The suite's technical-support help file, by its fixed name.
BOOL RtShowSupportHelp(HWND window);
LPCSTR RtSupportHelpFileName();  // "K3DSupp.hlp"
