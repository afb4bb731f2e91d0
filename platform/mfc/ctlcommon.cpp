// Making and ending the control windows of the control wrappers.
#include "platform/mfc/ctlpriv.h"

BOOL AfxCreateControl(CWnd* self, LPCSTR className, LPCSTR windowName, DWORD exStyle, DWORD style, const RECT& rect,
                      HWND parent, UINT_PTR id) {
  if (self->m_hWnd) return FALSE;
  InitCommonControls();
  // Through the creation hook, so that the object is attached and routes
  // the control's messages (a derived control's message map sees them).
  return self->CreateEx(exStyle, className, windowName, style, rect.left, rect.top, rect.right - rect.left,
                        rect.bottom - rect.top, parent, reinterpret_cast<HMENU>(id));
}

void AfxDestroyControl(CWnd* self) {
  if (!self->m_hWnd) return;
  if (IsWindow(self->m_hWnd))
    self->DestroyWindow();
  else
    self->Detach();
}
