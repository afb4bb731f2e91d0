// CDialog: a dialog box whose window is routed through its object.
//
// DoModal and Create make the dialog from its template through the
// creation hook, so the object is attached (and the dialog window
// subclassed) before the window's first message; the dialog procedure of
// the window calls OnInitDialog.  The template comes from
// GetTemplateInstance() (the current resource handle unless a derived
// class answers another module).  The dialog's own map sends IDOK to OnOK
// and IDCANCEL to OnCancel.
//
// Exceptions of handlers: one thrown while WM_INITDIALOG is handled ends the
// dialog with IDABORT (3), so DoModal answers 3; one thrown at any other
// message is passed to the handler-exception hook (wnd.h) and the message
// answers 0; the dialog goes on.
#pragma once

#include "platform/mfc/ddx.h"
#include "platform/mfc/wnd.h"
#include "platform/user/dialog.h"

INT_PTR AfxDlgProc(HWND hWnd, UINT message, WPARAM wParam, LPARAM lParam);

class CDialog : public CWnd {
  DECLARE_DYNAMIC(CDialog)

 public:
  CDialog();
  // A dialog of template nIDTemplate (or of that name), owned by pParentWnd
  // (null: the application's main window, else none).
  explicit CDialog(UINT nIDTemplate, CWnd* pParentWnd = nullptr);
  explicit CDialog(LPCSTR lpszTemplateName, CWnd* pParentWnd = nullptr);

  // Runs the dialog modally: the owner (top-level window of the parent) is
  // disabled while it runs and enabled again before the dialog goes.  The
  // EndDialog result; -1 when the template is missing or the dialog
  // cannot be made.
  virtual INT_PTR DoModal();
  // A modeless dialog of the template, child or owned window of the parent.
  // FALSE when the template is missing or the dialog is not made.
  BOOL Create(UINT nIDTemplate, CWnd* pParentWnd = nullptr);
  BOOL Create(LPCSTR lpszTemplateName, CWnd* pParentWnd = nullptr);
  // Modal or modeless from a template in memory (kept alive by the caller).
  BOOL InitModalIndirect(const void* lpDialogTemplate, CWnd* pParentWnd = nullptr);
  BOOL CreateIndirect(const void* lpDialogTemplate, CWnd* pParentWnd = nullptr);

  // Ends the dialog with the result (::EndDialog: a modal run answers it;
  // a modeless dialog is destroyed by its owner with DestroyWindow).
  void EndDialog(int nResult);

  // Called at WM_INITDIALOG: loads the controls (UpdateData(FALSE)) and
  // answers TRUE (the window system gives the first control the focus).
  virtual BOOL OnInitDialog();
  // IDOK: UpdateData(TRUE), then EndDialog(IDOK); nothing when the data
  // exchange fails.
  virtual void OnOK();
  // IDCANCEL: EndDialog(IDCANCEL).
  virtual void OnCancel();

  // Moves data between the controls and the members (DoDataExchange);
  // bSaveAndValidate TRUE reads the controls.  FALSE when an exchange
  // failed (CDataExchange::Fail).
  BOOL UpdateData(BOOL bSaveAndValidate = TRUE);
  virtual void DoDataExchange(CDataExchange* pDX);

  // The default push button: DM_GETDEFID's answer (DC_HASDEFID in the high
  // word) and DM_SETDEFID.
  DWORD GetDefID() const;
  void SetDefID(UINT nID);
  // The focus to the next/previous tab stop, or to the control.
  void NextDlgCtrl() const;
  void PrevDlgCtrl() const;
  void GotoDlgCtrl(CWnd* pWndCtrl);
  // Dialog units to pixels of this dialog's font.
  void MapDialogRect(LPRECT lpRect) const;

  // The module the template is loaded from.
  virtual HINSTANCE GetTemplateInstance() const;

  LPCSTR m_lpszTemplateName;  // a name, or an id through MAKEINTRESOURCEA
  UINT m_nIDHelp;
  const void* m_lpDialogTemplate;  // a template in memory, used before the name
  CWnd* m_pParentWnd;

 protected:
  // The owner a modal run disables: the top-level window of the parent
  // (or of the application's main window); null when there is none.
  HWND PreModal();

  // What the windows made from the template get: the dialog procedure
  // (AfxDlgProc unless a derived class sets its own) and the value passed
  // with WM_INITDIALOG (0 unless set).
  DLGPROC m_pfnDlgProc;
  LPARAM m_lInitParam;
  // Whether the last creation from the template attached this object to a
  // window (the creation hook was consumed).
  BOOL m_bHookConsumed;

  DECLARE_MESSAGE_MAP()

 private:
  // A dialog is made from its template only.
  using CWnd::Create;
  // Makes the window (modal or modeless) through the creation hook.
  HWND CreateWindowFromTemplate(HWND parent, bool modal, INT_PTR* modalResult);
  CString m_strTemplateName;  // the name given as text, kept here
};

// The dialog procedure of framework dialogs: WM_INITDIALOG goes to the
// attached CDialog's OnInitDialog; other messages are left to the window
// system's default dialog handling (the object saw them first).
INT_PTR AfxDlgProc(HWND hWnd, UINT message, WPARAM wParam, LPARAM lParam);
