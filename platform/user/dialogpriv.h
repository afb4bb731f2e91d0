// Shared between the files of the dialog manager and its controls.
// Private to platform/user.
#pragma once

#include <vector>

#include "platform/user/dialog.h"

// Registers "#32770", "Button" and "Static" as system classes (called
// whenever the window system's classes are reset).
void DialogRegisterClasses();
void ButtonRegisterClass();
void StaticRegisterClass();

// The dialog's controls in dialog order: its children in z-order, with the
// children of a visible, enabled WS_EX_CONTROLPARENT child (a child dialog
// page) in place of that child.
std::vector<HWND> DlgItems(HWND dialog);
// The WM_GETDLGCODE answer of a control (0 for no window).
UINT DlgCode(HWND control, const MSG* msg = nullptr);
// Gives the focus to a control as the keyboard does: an edit-like control
// (DLGC_HASSETSEL) gets all its text selected, and the default push
// button look follows the focus.
void DlgSetFocus(HWND dialog, HWND control);
// The dialog a control belongs to: the nearest ancestor (or the window
// itself) that is not a child, or a child without WS_EX_CONTROLPARENT.
HWND DlgOf(HWND control);

// The brush a control paints its background with: the parent's answer to
// the WM_CTLCOLOR... message (the default handling's when the parent gives
// none).  The parent may set the text and background colours of `dc`.
HBRUSH DlgControlBrush(HWND control, HDC dc, UINT message);

// Redraws a control after a change of its state, at once.  A parent that
// still has to paint and covers it then marks it for painting again
// (BeginPaint).
void DlgRedrawControl(HWND control);

// A modeless dialog from `size` bytes of template (the indirect calls read
// a template in memory without knowing its size).
HWND DlgCreateFromBytes(HINSTANCE instance, const void* bytes, size_t size, HWND parent, DLGPROC proc, LPARAM param);

