// Helpers shared by the common controls: per-window records, notifications
// to the parent, fonts and the plain look's drawing.  Private to
// platform/comctl.
#pragma once

#include <string>

#include "platform/comctl/commctrl.h"
#include "platform/gdi/wingdifont.h"
#include "platform/user/controls.h"
#include "platform/user/uidraw.h"

// Every control keeps its record behind window extra bytes 0 .. 7.
#define CC_EXTRA static_cast<int>(sizeof(void*))

template <class T>
T* CcData(HWND hwnd) {
  return reinterpret_cast<T*>(GetWindowLongPtrA(hwnd, 0));
}
template <class T>
void CcSetData(HWND hwnd, T* data) {
  SetWindowLongPtrA(hwnd, 0, reinterpret_cast<LONG_PTR>(data));
}

// Registers a control class (global, double clicks, an arrow cursor) unless
// it is registered already.
void CcRegister(const char* name, WNDPROC proc, UINT style = CS_DBLCLKS | CS_GLOBALCLASS, HBRUSH background = nullptr);

// Fills the header (the control, its id, the code) and sends WM_NOTIFY to
// the control's parent (a popup's owner); the parent's answer.
LRESULT CcNotify(HWND ctl, UINT code, NMHDR* header);
// A notification that is nothing but the header.
LRESULT CcNotifyCode(HWND ctl, UINT code);
// WM_COMMAND (id, code) to the parent with the control as lParam.
void CcCommand(HWND ctl, int code);

// The font a control draws with: the one WM_SETFONT gave, else the GUI font.
HFONT CcFont(HFONT set);
// The height of a text line of the font.
int CcLineHeight(HWND hwnd, HFONT font);
// The width of a text in the font.
int CcTextWidth(HWND hwnd, HFONT font, const std::string& text);

// The plain look: a raised (or sunken) edge of highlight and shadow lines
// around the rectangle.
void CcEdge(HDC dc, const RECT& r, bool raised);
void CcFill(HDC dc, const RECT& r, COLORREF colour);
void CcFillSys(HDC dc, const RECT& r, int sysColour);
// Text in one line, clipped to the rectangle, in the context's font.
void CcText(HDC dc, const std::string& text, RECT r, UINT format, COLORREF colour);
// A copy of a text that may be null.
inline std::string CcString(const char* s) { return s ? std::string(s) : std::string(); }
// Copies a text into a caller's buffer of `size` characters.
void CcCopyOut(const std::string& s, char* buffer, int size);

// The classes of the controls (each file registers its own).
void TabRegisterClass();
void TreeRegisterClass();
void ListViewRegisterClass();
void ToolTipRegisterClass();
void StatusRegisterClass();
void ProgressRegisterClass();
void ToolbarRegisterClass();
void HeaderRegisterClass();

// Image list drawing for the controls: draws image `index` when the list
// and the index are valid.
void CcDrawImage(HIMAGELIST list, int index, HDC dc, int x, int y, UINT style);
