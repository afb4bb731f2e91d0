// The sky page of the environment dialog: the backdrop page's design on
// the sky folder, setting the scene's reflection map (library insert 5).
// Re-applying the sky already set does nothing.
#pragma once

#include "app/dialogs/backdroppage.h"

class CSkyPage : public CPicturePage {
 public:
  explicit CSkyPage(CWnd* pParentWnd) : CPicturePage(kSkyPageKind, pParentWnd) { sLast = this; }
  ~CSkyPage() override { if (sLast == this) sLast = nullptr; }
  static INT_PTR CALLBACK PageProc(HWND h, UINT m, WPARAM w, LPARAM l) { return PageProcFor(sLast, h, m, w, l); }
  static CPicturePage* sLast;
};
