// The pages of the render and movie settings dialog: class-library dialogs
// made by the tab-dialog service.  Each page class keeps the object that
// its next page window is for; the page procedure attaches that object at
// the window's first message, so that from then on the page is routed
// through its message map.  The host calls each page's init and OK steps;
// Enter and Esc inside a page do not end it.
#pragma once

#include "app/dialogs/dlghlp.h"

class CSettingsPage : public CDlgHlp {
 public:
  CSettingsPage(UINT nIDTemplate, CWnd* pParentWnd) : CDlgHlp(nIDTemplate, pParentWnd) {}
  void OnOK() override {}
  void OnCancel() override {}

 protected:
  // The page procedure's work for a page class: attaches `page` to the
  // window at its first message (and forgets it).  The dialog manager's
  // own handling of every message stays in place.
  static INT_PTR Route(CSettingsPage*& pending, HWND hWnd, UINT message);
};

// Values of the numbox notifications the pages follow.
enum : UINT { kNbxCommit = 15, kNbxEdit = 19 };
