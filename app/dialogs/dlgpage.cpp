// Tab pages attached to the windows of the tabbed dialog service.
#include "app/dialogs/dlgpage.h"

#include "platform/user/winmsg.h"
#include "platform/user/winuser.h"
#include "suite/ui/tabdlg.h"

// Routes the messages of tab page windows to their page objects. Dispatch ties the pending page to
// its window at WM_INITDIALOG, finds it through the permanent handle map for later messages and
// detaches it at WM_DESTROY; the destructor detaches a page that goes before its window.
CDlgPage::~CDlgPage() {
  // The window belongs to the tab dialog service; only the attachment goes.
  if (m_hWnd) Detach();
}

CWnd* CDlgPage::HostDialog() const {
  if (!m_hWnd) return nullptr;
  HWND owner = TabDlgGetOwnerDialog(m_hWnd);
  return owner ? CWnd::FromHandlePermanent(owner) : nullptr;
}

INT_PTR CDlgPage::Dispatch(CDlgPage*& pending, HWND hWnd, UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == WM_INITDIALOG) {
    CDlgPage* page = pending;
    // Emptied even when the page is not attached, so one slot entry serves one window.
    pending = nullptr;
    if (page && !page->m_hWnd) page->Attach(hWnd);
    return TRUE;
  }
  auto* page = dynamic_cast<CDlgPage*>(CWnd::FromHandlePermanent(hWnd));
  if (!page) return FALSE;
  switch (message) {
    case WM_COMMAND:
      if (LOWORD(wParam) == IDOK || LOWORD(wParam) == IDCANCEL) {
        if (HWND owner = TabDlgGetOwnerDialog(hWnd)) ::SendMessageA(owner, WM_COMMAND, wParam, lParam);
        return TRUE;
      }
      page->OnPageCommand(LOWORD(wParam), HIWORD(wParam));
      return TRUE;
    case WM_DESTROY:
      page->OnPageDestroy();
      page->Detach();
      return FALSE;
    default:
      return FALSE;
  }
}
