#include "app/shell/debugdlg.h"

#include "scene/dxfhooks.h"

IMPLEMENT_DYNAMIC(CDebugDlg, CDialog)

namespace {

// The open dialog; a second open command finds it and makes no other.
CDebugDlg* gOpen = nullptr;

}  // namespace

CDebugDlg::CDebugDlg(CWnd* pParentWnd) : CDialog(kDebugDlgTemplate, pParentWnd) {
  gDxfDebugFlags.open = 1;
  gDxfDebugFlags.closeRequest = 0;
}

BOOL CDebugDlg::OnInitDialog() {
  CDialog::OnInitDialog();
  // The window is still being made: the cancel is taken as the next message.
  if (gDxfDebugFlags.closeRequest != 0) ::PostMessageA(m_hWnd, WM_COMMAND, IDCANCEL, 0);
  return TRUE;
}

void CDebugDlg::OnCancel() {
  gDxfDebugFlags.closeRequest = 1;
  m_bCancelled = TRUE;
  if (this == gOpen)
    DestroyWindow();
  else
    EndDialog(IDCANCEL);
}

BOOL CDebugDlg::DestroyWindow() {
  if (!m_bCancelled) {
    gDxfDebugFlags.open = 0;
    gDxfDebugFlags.closeRequest = 0;
  }
  return CDialog::DestroyWindow();
}

void CDebugDlg::DoDataExchange(CDataExchange*) {}

void CDebugDlg::PostNcDestroy() {
  if (this == gOpen) {
    gOpen = nullptr;
    delete this;
  }
}

int32_t DebugDialogCommand(int32_t command) {
  if (command == 1) {
    if (gOpen) return 1;
    CDebugDlg* dialog = new CDebugDlg(nullptr);
    gOpen = dialog;
    if (!dialog->Create(kDebugDlgTemplate, nullptr)) {
      gOpen = nullptr;
      // No window: the flags go back as a destruction would leave them.
      dialog->DestroyWindow();
      delete dialog;
      return 0;
    }
    dialog->ShowWindow(SW_SHOW);
    return 1;
  }
  if (command == 2) {
    if (!gOpen) return 1;
    gOpen->DestroyWindow();
    return 1;
  }
  return 0;
}

CDebugDlg* DebugDialogOpen() { return gOpen; }
