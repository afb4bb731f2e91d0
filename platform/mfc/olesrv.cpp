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
  // Marked first: the document's own closing may delete the object.
  m_bClosed = TRUE;
  CDocument::OnCloseDocument();
}

BOOL COleServerDoc::CanCloseFrame(CFrameWnd*) { return TRUE; }
