// A tab page of the application's tab dialogs: a child dialog made by the
// tabbed dialog service (suite/ui/tabdlg.h) with the page class's own
// procedure, PageProcOf<Page>.  The page object waiting in its class's slot
// (PagePending<Page>) attaches to the window at its WM_INITDIALOG and lets
// it go when the window is destroyed; the window belongs to the service.
//
// Enter and Esc in a page (the tabbed dialogs' keyboard hook runs the
// page's own dialog keys) go to the dialog that holds it; every other
// command goes to the page's OnPageCommand.
#pragma once

#include "app/dialogs/dlghlp.h"

class CDlgPage : public CDlgHlp {
 public:
  CDlgPage(UINT nIDTemplate, CWnd* pParentWnd) : CDlgHlp(nIDTemplate, pParentWnd) {}
  ~CDlgPage() override;
  CDlgPage(const CDlgPage&) = delete;
  CDlgPage& operator=(const CDlgPage&) = delete;

  // The dialog holding the page's tab control; null without a window.
  CWnd* HostDialog() const;

  // The procedure's work for one message of the page's window; `pending`
  // is the class's slot.
  static INT_PTR Dispatch(CDlgPage*& pending, HWND hWnd, UINT message, WPARAM wParam, LPARAM lParam);

  // A page's OnOK and OnCancel do nothing: the holding dialog ends.
  void OnOK() override {}
  void OnCancel() override {}

 protected:
  virtual void OnPageCommand(int id, int code) {}
  // The page's window is being destroyed (before the page lets it go).
  virtual void OnPageDestroy() {}
};

// The slot of the page object that the next page window of the class
// attaches to.
template <class Page>
inline CDlgPage* PagePending = nullptr;

template <class Page>
INT_PTR CALLBACK PageProcOf(HWND hWnd, UINT message, WPARAM wParam, LPARAM lParam) {
  return CDlgPage::Dispatch(PagePending<Page>, hWnd, message, wParam, lParam);
}
