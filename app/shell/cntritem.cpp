// The scene's client item: the scene's answers over an item that never
// holds an object.
#include "app/shell/cntritem.h"

#include "app/shell/scenedoc.h"

IMPLEMENT_DYNAMIC(CVexaCntrItem, COleClientItem)

CVexaCntrItem::CVexaCntrItem(CSceneDoc* pContainer) : COleClientItem(pContainer) {}

CVexaCntrItem::~CVexaCntrItem() = default;

CSceneDoc* CVexaCntrItem::GetDocument() const { return static_cast<CSceneDoc*>(m_pDocument); }

void CVexaCntrItem::OnChange(OLE_NOTIFICATION nCode, DWORD dwParam) {
  COleClientItem::OnChange(nCode, dwParam);
  if (CSceneDoc* doc = GetDocument()) doc->UpdateAllViews(nullptr);
}

void CVexaCntrItem::OnGetItemPosition(CRect& rPosition) { rPosition = CRect(10, 10, 210, 210); }

void CVexaCntrItem::OnDeactivateUI(BOOL bUndoable) {
  COleClientItem::OnDeactivateUI(bUndoable);
  // Not left active in place after UI activation ends.
  Deactivate();
}

BOOL CVexaCntrItem::CanActivate() {
  // In-place activation inside an in-place server is not offered.
  CSceneDoc* doc = GetDocument();
  if (doc && doc->IsInPlaceActive()) return FALSE;
  return COleClientItem::CanActivate();
}
