// COleServerDoc: the least of a server document that the program's scene
// document uses.  There is no OLE here: no container is ever served, so the
// document's server items serve only this process (platform/mfc/oleitem.h),
// its storage is always a plain file and the
// embedding entry points do what a plain document does.  What it keeps is
// the bookkeeping its derived documents read: the compound-file switch, the
// automation switch and the application lock that keeps the program alive
// while a server document exists.
#pragma once

#include <vector>

#include "platform/mfc/document.h"

class CFrameWnd;
class COleServerItem;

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
  // The items still listed go with the document.
  ~COleServerDoc() override;

  // A document kept as structured storage or as a plain file.  Only the
  // flag is kept: every document is written as a plain file here.
  void EnableCompoundFile(BOOL bEnable = TRUE) { m_bCompoundFile = bEnable; }
  BOOL IsCompoundFile() const { return m_bCompoundFile; }
  // Whether the document answers automation; only the flag is kept.
  void EnableAutomation() { m_bAutomation = TRUE; }
  BOOL IsAutomationEnabled() const { return m_bAutomation; }

  // The document's server items that are not blank: none, since embedding
  // is not served (the items serve Copy only and are blank for the
  // document's own save).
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
  // Tells every server item of the document to update (OnUpdateItems),
  // except pSender.
  void UpdateAllItems(COleServerItem* pSender = nullptr);

  // The item that stands for the whole document, made on demand by
  // OnGetEmbeddedItem and kept until it goes; null when the document makes
  // none.
  COleServerItem* GetEmbeddedItem();
  // The embedded item when there is one, without making it.
  COleServerItem* PeekEmbeddedItem() const { return m_pEmbeddedItem; }
  // The document's items, in the order they were made.
  int GetItemCount() const { return (int)m_items.size(); }
  COleServerItem* GetItem(int index) const { return m_items[(size_t)index]; }
  // Whether the document is active in place inside a container: never.
  BOOL IsInPlaceActive() const { return FALSE; }

 protected:
  // Makes the document's embedded item: the base makes none.
  virtual COleServerItem* OnGetEmbeddedItem() { return nullptr; }

 private:
  friend class COleServerItem;
  void AddItem(COleServerItem* item);
  void RemoveItem(COleServerItem* item);

  std::vector<COleServerItem*> m_items;
  COleServerItem* m_pEmbeddedItem = nullptr;
  BOOL m_bCompoundFile = TRUE;
  BOOL m_bAutomation = FALSE;
  BOOL m_bClosed = FALSE;
};
