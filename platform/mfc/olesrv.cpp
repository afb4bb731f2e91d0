#include "platform/mfc/olesrv.h"

IMPLEMENT_DYNAMIC(COleServerDoc, CDocument)

namespace {
LONG gOleLocks = 0;
}

void AfxOleLockApp() { ++gOleLocks; }
void AfxOleUnlockApp() {
  if (gOleLocks > 0) --gOleLocks;
}
BOOL AfxOleCanExitApp() { return gOleLocks == 0; }
LONG AfxOleLockCount() { return gOleLocks; }

void COleServerDoc::OnCloseDocument() {
  DeleteContents();
  m_bClosed = TRUE;
}

BOOL COleServerDoc::CanCloseFrame(CFrameWnd*) { return TRUE; }
