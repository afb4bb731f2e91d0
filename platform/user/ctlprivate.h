// What the standard controls share inside the window system: the scroll
// bar core (one bar's values, geometry, drawing and mouse tracking, for the
// "ScrollBar" control and the window scroll bars alike), notifications and
// fonts.  Private to platform/user.
#pragma once

#include <string>

#include "platform/user/controls.h"
#include "platform/user/wndobj.h"

// One scroll bar's values.
struct ScrollBarState {
  int min = 0;
  int max = 100;
  UINT page = 0;
  int pos = 0;
  int trackPos = 0;
  UINT disabledArrows = 0;  // ESB_DISABLE_ flags
  bool tracking = false;    // the thumb is being dragged (drawn at trackPos)
  bool disabled = false;    // nothing to scroll with SIF_DISABLENOSCROLL
};

// The bar of a window (SB_HORZ, SB_VERT, or SB_CTL for a "ScrollBar"
// control); null for a bad window.  Made with the default values (0 .. 100
// for a control, 0 .. 100 for window bars too) on first use.
ScrollBarState* ScrollBarGet(HWND hwnd, int bar);
// The largest position the values allow.
int ScrollBarMaxPos(const ScrollBarState& s);
// Draws a bar into `rect` of the context: arrows, track and thumb.
void ScrollBarDraw(HDC dc, const RECT& rect, bool vertical, const ScrollBarState& s, bool enabled, HBRUSH track);
// The thumb of a bar drawn into `rect`; empty when it draws none.
RECT ScrollBarThumbRect(const RECT& rect, bool vertical, const ScrollBarState& s);
// Runs the mouse on a bar pressed at the screen point: `capture` is the
// window with the bar (a control for SB_CTL).  Arrows and page parts repeat
// while held (after a delay, then at the repeat rate), the thumb sends
// SB_THUMBTRACK as it moves, then SB_THUMBPOSITION, and every run ends with
// SB_ENDSCROLL.  Messages go to `notify` with `lParam` (the control, or 0).
void ScrollBarTrack(HWND capture, int bar, POINT screen, HWND notify, UINT message, LPARAM lParam);
// The scroll bar's area of a window in window coordinates (empty without
// the style).
RECT ScrollBarWindowRect(const Wnd* w, int bar);
// Draws one window bar at once into its window context.
void ScrollBarRedrawWindowBar(HWND hwnd, int bar);

// WM_COMMAND (id, code) to the control's parent.
void ControlNotify(HWND hwnd, int code);
// The font a control draws with: the one set by WM_SETFONT, else the
// system's.
HFONT ControlFont(HFONT set);
// The parent's WM_CTLCOLOR... brush for the control (the parent's default
// when it answers none), with the context's colours set.
HBRUSH ControlColor(HWND hwnd, HDC dc, UINT message);
// Text line height and average character width of a font.
void ControlFontMetrics(HFONT font, int* height, int* averageWidth);
// Case-insensitive comparisons of the Western code page, as the list
// controls compare their strings: <0, 0, >0; and prefix matching.
int ControlCompareText(const std::string& a, const std::string& b);
bool ControlHasPrefix(const std::string& text, const std::string& prefix);
// Registers a system class of the window system.
void ControlRegister(const char* name, WNDPROC proc, UINT style, HCURSOR cursor, int background);

// Per control: the record kept behind the window (window extra bytes hold
// its pointer at offset 0).
template <class T>
T* ControlData(HWND hwnd) {
  return reinterpret_cast<T*>(GetWindowLongPtrA(hwnd, 0));
}

// The class procedures (edit.cpp, listbox.cpp, combobox.cpp, scrollbar.cpp).
LRESULT EditProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam);
LRESULT ListBoxProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam);
LRESULT ComboBoxProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam);
LRESULT ComboListProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam);
LRESULT ScrollBarProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam);
// A combo box's list tells its combo box (combobox.cpp): the LBN_ codes,
// and for a shown drop-down list an item chosen by the mouse or a press
// outside it.
#define COMBOLIST_CHOSEN 0x7F01
#define COMBOLIST_CANCEL 0x7F02
void ComboListNotify(HWND combo, HWND list, int code);
// The combo box reaches its list's record (listbox.cpp): the single
// selection, set without notifying (scrolled into view with `show`), and
// the drop-down state (`buttonDown`: the mouse button is still held from
// the press that opened it).
int ComboListSelection(HWND list);
void ComboListSetSelection(HWND list, int i, bool show);
void ComboListSetDropped(HWND list, bool dropped, bool buttonDown);
