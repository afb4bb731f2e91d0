// CDlgHlp: the base of the application's dialogs and tab pages.  For now a
// plain class-library dialog on its template; the context help (right
// click, topics numbered (template << 16) + control id) comes with the
// render settings dialogs, which are its first users of it.
#pragma once

#include "platform/mfc/dialog.h"

class CDlgHlp : public CDialog {
 public:
  CDlgHlp(UINT nIDTemplate, CWnd* pParentWnd) : CDialog(nIDTemplate, pParentWnd) {}
};
