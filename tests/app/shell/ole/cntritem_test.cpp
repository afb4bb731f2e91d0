// The scene's client item: never holds an object, sits at (10, 10)-(210,
// 210), leaves in-place activation with UI activation, updates the views
// on a change, and its data is an empty object.
#include "app/shell/cntritem.h"

#include <gtest/gtest.h>

#include <string>

#include "app/shell/scenedoc.h"
#include "platform/mfc/archive.h"
#include "platform/mfc/memfile.h"
#include "platform/mfc/view.h"

namespace {

class CountingView : public CView {
 public:
  void OnDraw(HDC) override {}
  void OnUpdate(CView*, LPARAM, CObject*) override { ++updates; }
  int updates = 0;
};

// The item with its state forced (there is no object to activate it).
class StatefulItem : public CVexaCntrItem {
 public:
  explicit StatefulItem(CSceneDoc* doc) : CVexaCntrItem(doc) {}
  void Force(ItemState state) { m_nItemState = state; }
};

TEST(CntrItem, PositionIsFixedAndActivationIsNeverOffered) {
  CSceneDoc doc;
  CVexaCntrItem item(&doc);
  CRect r(1, 2, 3, 4);
  item.OnGetItemPosition(r);
  EXPECT_EQ(r, CRect(10, 10, 210, 210));
  EXPECT_FALSE(item.CanActivate());
  EXPECT_FALSE(item.HasObject());
  EXPECT_EQ(item.GetItemState(), COleClientItem::emptyState);
  // A moved object is taken where the container says.
  EXPECT_TRUE(item.OnChangeItemPosition(CRect(5, 6, 50, 60)));
  EXPECT_EQ(item.GetLastPosition(), CRect(5, 6, 50, 60));
}

TEST(CntrItem, LeavingUIActivationEndsInPlaceActivationToo) {
  CSceneDoc doc;
  StatefulItem item(&doc);
  item.Force(COleClientItem::activeUIState);
  item.DeactivateUI();
  EXPECT_FALSE(item.IsInPlaceActive());
  EXPECT_EQ(item.GetItemState(), COleClientItem::emptyState);
}

TEST(CntrItem, ChangeUpdatesEveryViewOfTheDocument) {
  CSceneDoc doc;
  doc.m_bAutoDelete = FALSE;  // on the stack: not deleted when its views go
  CountingView a, b;
  doc.AddView(&a);
  doc.AddView(&b);
  CVexaCntrItem item(&doc);
  item.OnChange(COleClientItem::OLE_CHANGED, 0);
  EXPECT_EQ(a.updates, 1);
  EXPECT_EQ(b.updates, 1);
  doc.RemoveView(&a);
  doc.RemoveView(&b);
}

TEST(CntrItem, DataIsAnEmptyObjectAndAStoredObjectIsRefused) {
  CSceneDoc doc;
  CVexaCntrItem item(&doc);
  CMemFile memory(64);
  {
    CArchive ar(&memory, CArchive::store);
    item.Serialize(ar);
    ar.Close();
  }
  ASSERT_EQ(memory.GetLength(), 4u);
  memory.SeekToBegin();
  {
    CArchive ar(&memory, CArchive::load);
    EXPECT_NO_THROW(item.Serialize(ar));
  }
  const char object[8] = {4, 0, 0, 0, 'd', 'a', 't', 'a'};
  CMemFile stored((BYTE*)object, sizeof object);
  bool refused = false;
  try {
    CArchive ar(&stored, CArchive::load);
    item.Serialize(ar);
  } catch (CArchiveException* e) {
    refused = true;
    e->Delete();
  }
  EXPECT_TRUE(refused);
}

}  // namespace
