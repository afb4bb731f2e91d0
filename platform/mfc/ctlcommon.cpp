// Making and ending the control windows of the control wrappers.
#include "platform/mfc/ctlpriv.h"

BOOL AfxCreateControl(CWnd* self, LPCSTR className, LPCSTR windowName, DWORD exStyle, DWORD style, const RECT& rect,
                      HWND parent, UINT_PTR id) {
  if (self->m_hWnd) return FALSE;
  InitCommonControls();
  HWND hwnd = CreateWindowExA(exStyle, className, windowName, style, rect.left, rect.top, rect.right - rect.left,
                              rect.bottom - rect.top, parent, reinterpret_cast<HMENU>(id), nullptr, nullptr);
  if (!hwnd) return FALSE;
  if (!self->Attach(hwnd)) {
    ::DestroyWindow(hwnd);
    return FALSE;
  }
  return TRUE;
}

void AfxDestroyControl(CWnd* self) {
  if (!self->m_hWnd) return;
  if (IsWindow(self->m_hWnd))
    self->DestroyWindow();
  else
    self->Detach();
}
