// The insert-object dialog of a container, as far as a container without
// servers needs it.  No server registers an object type here, so there is
// nothing to choose: DoModal answers IDCANCEL without a box, and no item is
// ever created.
#pragma once

#include "platform/base/windef.h"

class CWnd;
class COleClientItem;

class COleInsertDialog {
 public:
  enum Selection { createNewItem = 1, insertFromFile = 2, linkToFile = 3 };

  explicit COleInsertDialog(DWORD dwFlags = 0, CWnd* pParentWnd = nullptr)
      : m_dwFlags(dwFlags), m_pParentWnd(pParentWnd) {}
  // IDCANCEL: there are no object types to offer.  Counted, so callers'
  // tests can tell the dialog was asked.
  INT_PTR DoModal();
  // Makes the chosen object in the item: never (FALSE).
  BOOL CreateItem(COleClientItem* pItem);
  // What the user chose: nothing, so a new object.
  Selection GetSelectionType() const { return createNewItem; }

  static LONG DoModalCount();

  DWORD m_dwFlags;
  CWnd* m_pParentWnd;
};
