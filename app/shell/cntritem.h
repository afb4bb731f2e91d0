// CVexaCntrItem: the client item of a scene document, the place an object
// inserted into a scene would take.  No server can be reached here, so an
// item never holds an object: Insert Object finds no object types and
// makes none.  What the item answers follows the scene's own rules.
#pragma once

#include "platform/mfc/oleitem.h"

class CSceneDoc;

class CVexaCntrItem : public COleClientItem {
  DECLARE_DYNAMIC(CVexaCntrItem)
 public:
  explicit CVexaCntrItem(CSceneDoc* pContainer = nullptr);
  ~CVexaCntrItem() override;

  CSceneDoc* GetDocument() const;

  // The base's handling, then every view of the document is updated.
  void OnChange(OLE_NOTIFICATION nCode, DWORD dwParam) override;
  // Always (10, 10)-(210, 210).
  void OnGetItemPosition(CRect& rPosition) override;
  // The base's handling, then in-place activation ends too: the item does
  // not stay active after leaving UI activation.
  void OnDeactivateUI(BOOL bUndoable) override;
  // FALSE while the document itself is active in place in a container
  // (never here); otherwise the base's answer.
  BOOL CanActivate() override;
};
