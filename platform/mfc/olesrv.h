// COleServerDoc: the least of a server document that the program's scene
// document uses.  There is no OLE here: no container is ever served, so the
// document has no server items, its storage is always a plain file and the
// embedding entry points do what a plain document does.  What it keeps is
// the bookkeeping its derived documents read: the compound-file switch, the
// automation switch and the application lock that keeps the program alive
// while a server document exists.
#pragma once

#include "platform/mfc/document.h"

class CFrameWnd;

// The application's OLE lock count: the program must not end while it is
// above 0.  Lock and unlock are counted; unlock never goes below 0.
void AfxOleLockApp();
void AfxOleUnlockApp();
// TRUE when nothing holds the lock.
BOOL AfxOleCanExitApp();
// The current count (tests).
LONG AfxOleLockCount();

class COleServerDoc : public CDocument {
  DECLARE_DYNAMIC(COleServerDoc)
 public:
  COleServerDoc() = default;
  ~COleServerDoc() override = default;

  // A document kept as structured storage or as a plain file.  Only the
  // flag is kept: every document is written as a plain file here.
  void EnableCompoundFile(BOOL bEnable = TRUE) { m_bCompoundFile = bEnable; }
  BOOL IsCompoundFile() const { return m_bCompoundFile; }
  // Whether the document answers automation; only the flag is kept.
  void EnableAutomation() { m_bAutomation = TRUE; }
  BOOL IsAutomationEnabled() const { return m_bAutomation; }

  // The document's server items that are not blank: none, since embedding
  // is not served.
  virtual DWORD GetNonBlankItemCount() const { return 0; }
  // Embedded in a container: never.
  BOOL IsEmbedded() const { return FALSE; }

  // Closes the document: marked closed, then closed as every document is
  // (CDocument::OnCloseDocument: the frames of its views destroyed, the
  // contents deleted, the object deleted when m_bAutoDelete).  A derived
  // document that decides not to close does not call it.
  void OnCloseDocument() override;
  BOOL IsClosed() const { return m_bClosed; }
  // Whether the frame may close: the base has nothing to ask and says TRUE.
  BOOL CanCloseFrame(CFrameWnd* pFrame) override;
  // Tells every server item to update its presentation: there are none.
  void UpdateAllItems() {}

 private:
  BOOL m_bCompoundFile = TRUE;
  BOOL m_bAutomation = FALSE;
  BOOL m_bClosed = FALSE;
};
