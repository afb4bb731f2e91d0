// What the control wrappers share: making a control window for an object.
#pragma once

#include "platform/comctl/commctrl.h"
#include "platform/mfc/wnd.h"

// Makes a window of the control class with the style, rectangle (in the
// parent's client coordinates), parent and child id through the object's
// CreateEx, so the object is attached and routes the control's messages
// from the first one on.  The control classes are registered first
// (harmless when they are).  FALSE when the object already has a window or
// the window cannot be made.
BOOL AfxCreateControl(CWnd* self, LPCSTR className, LPCSTR windowName, DWORD exStyle, DWORD style, const RECT& rect,
                      HWND parent, UINT_PTR id);

// Destroys the object's window when it still has a live one (the wrappers'
// destructors: a control object takes its control with it).
void AfxDestroyControl(CWnd* self);
