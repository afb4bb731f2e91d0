// The container documents: a document that keeps a list of client items
// (COleDocument) and the linking container built on it (COleLinkingDoc;
// no link source is ever served here, so it adds nothing).
#pragma once

#include <vector>

#include "platform/mfc/document.h"

class COleClientItem;
class CView;

// A view whose selection can hold a container's items.
class COleSelectionOwner {
 public:
  virtual ~COleSelectionOwner() = default;
  virtual BOOL IsSelected(const CObject* pDocItem) const = 0;
};

class COleDocument : public CDocument {
  DECLARE_DYNAMIC(COleDocument)
 public:
  COleDocument() = default;
  // The items still in the list are deleted with the document.
  ~COleDocument() override;

  // Enters the item (it names this document from now on); an item of
  // another document leaves that one first.  Null or an item already here:
  // nothing.
  virtual void AddItem(COleClientItem* pItem);
  // Takes the item out of the list (it names no document); nothing for an
  // item that is not here.
  virtual void RemoveItem(COleClientItem* pItem);
  const std::vector<COleClientItem*>& Items() const { return m_items; }
  // The one item the view's selection holds (a COleSelectionOwner's
  // IsSelected); null when none, more than one, or the view keeps none.
  virtual COleClientItem* GetPrimarySelectedItem(CView* pView);

 private:
  std::vector<COleClientItem*> m_items;
};

class COleLinkingDoc : public COleDocument {
  DECLARE_DYNAMIC(COleLinkingDoc)
 public:
  COleLinkingDoc() = default;
};
