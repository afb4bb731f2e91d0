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
  m_bClosed = TRUE;
  // The class library's close: the frames of its views destroyed, the
  // contents deleted, and the object deleted when it is auto-delete.
  CDocument::OnCloseDocument();
}

BOOL COleServerDoc::CanCloseFrame(CFrameWnd*) { return TRUE; }
