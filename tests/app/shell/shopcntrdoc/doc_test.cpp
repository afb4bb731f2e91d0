// The document's side of the items: the loaded item that changed while the
// curves were edited (alert 10127), the selected item handed to the outline
// at OK and given back at the next opening, Delete and Remove Object, the
// drawing tools and verbs of a live selection, and the trace picture's
// conversion.
#include <gtest/gtest.h>

#include "app/shell/shopdrawtools.h"
#include "app/shell/shopmouse.h"
#include "app/shell/shopundo.h"
#include "engine/outline.h"
#include "tests/app/shell/shoppaste/pastefix.h"

namespace pastetest {
namespace {

// An object that outlives the items the outlines keep, and counts verbs.
class VerbObject : public TestObject {
 public:
  bool DoVerb(LONG verb) override {
    verbs.push_back(verb);
    return true;
  }
  std::vector<LONG> verbs;
};

VerbObject& Lasting() {
  static VerbObject object;
  return object;
}

TEST_F(PasteTest, AChangedLoadedItemAsksBeforeOkAndCancelNeverAsks) {
  CShopCntrItem* item = OpenWithItem();
  ASSERT_NE(item, nullptr);
  TestObject object;
  item->SetObject(&object);
  item->MarkForUpdate();  // loaded: 0x10
  ASSERT_TRUE(item->m_flags & kShopItemMarkedLoaded);
  // Without an edit on the stack nothing is asked; with one, 10127.
  EXPECT_TRUE(Doc()->CanLeave(0));
  ShopUndoBegin();
  ShopUndoCommit(kShopUndoPaste);
  HeadlessQueueMessageBoxAnswer(IDCANCEL);
  EXPECT_FALSE(Doc()->CanLeave(0));
  ASSERT_EQ(BoxTexts().size(), 1u);
  EXPECT_EQ(BoxTexts()[0], Text(kShopAlertItemChanged));
  EXPECT_EQ(ShopActive(), 1);
  EXPECT_TRUE(Doc()->CanLeave(kShopCloseCancel));
  EXPECT_EQ(BoxTexts().size(), 1u);
  ShopSetEditing(true);
  // OK: the item is closed and a fresh one selected.
  HeadlessQueueMessageBoxAnswer(IDOK);
  EXPECT_TRUE(Doc()->CanLeave(0));
  ShopSetEditing(true);
  // (The new item may take the freed one's address: it is told by its
  // empty state.)
  ASSERT_NE(View()->Selection(), nullptr);
  EXPECT_FALSE(View()->Selection()->IsLoaded());
  EXPECT_EQ(object.released, 1);  // the changed item was closed
}

TEST_F(PasteTest, OkHandsTheLoadedItemToTheOutlineAndTheNextOpeningSelectsIt) {
  SceneObject* o = Extruded("Tri", 3);
  Open(o);
  Redraw();
  CShopCntrItem* item = View()->Selection();
  ASSERT_NE(item, nullptr);
  item->SetObject(&Lasting());
  Shop(kShopCmdOk);
  ASSERT_EQ(ShopFlyoutState.frame, nullptr);
  Outline outline = (Outline)EngGetAttachment(o, kAttachOutline);
  ASSERT_NE(outline, nullptr);
  EXPECT_EQ((*outline)->sourceItem, item);
  EXPECT_EQ(item->GetDocument(), nullptr);  // it left the workshop's list

  Open(o);
  Redraw();
  EXPECT_EQ(View()->Selection(), item);
  EXPECT_EQ(item->GetDocument(), Doc());
  EXPECT_TRUE(item->m_flags & kShopItemAttached);
  // Cancel keeps it with the outline.
  Cancel();
  EXPECT_EQ((*(Outline)EngGetAttachment(o, kAttachOutline))->sourceItem, item);
}

TEST_F(PasteTest, DeletingTheLastNodesDropsEvenALoadedSelection) {
  CShopCntrItem* item = OpenWithItem();
  ASSERT_NE(item, nullptr);
  TestObject object;
  item->SetObject(&object);
  // Emptied another way: a loaded item is kept.
  ShopShape* section = ShopGetSectionShape();
  ShopShape saved{};
  ShopShape* copy = ShopShapeNew();
  ShopShapeCopy(copy, section);
  ShopShapeFreeNodes(section);
  View()->UpdateShapeState(false);
  EXPECT_EQ(View()->Selection(), item);
  ShopShapeCopy(section, copy);
  ShopShapeFree(copy);
  (void)saved;
  // The Delete command (the arrow tool on the whole shape) drops it.
  ASSERT_EQ(ShopGetToolId(), kShopToolArrow);
  Shop(kShopCmdDelete);
  EXPECT_EQ(section->count, 0);
  EXPECT_EQ(View()->Selection(), nullptr);
  EXPECT_EQ(object.released, 1);
}

TEST_F(PasteTest, RemoveObjectDeletesTheLoadedItemAndSelectsAFreshOne) {
  CShopCntrItem* item = OpenWithItem();
  ASSERT_NE(item, nullptr);
  EXPECT_EQ(ShopUpdate(kShopCmdRemoveObject).enabled, 0);
  TestObject object;
  item->SetObject(&object);
  const cmdtest::StateUI ui = ShopUpdate(kShopCmdRemoveObject);
  EXPECT_EQ(ui.enabled, 1);
  EXPECT_EQ(ui.checked, 1);
  Shop(kShopCmdRemoveObject);
  EXPECT_EQ(object.released, 1);
  ASSERT_NE(View()->Selection(), nullptr);
  EXPECT_FALSE(View()->Selection()->IsLoaded());
  EXPECT_EQ(View()->Selection()->GetDocument(), Doc());
}

TEST_F(PasteTest, ALiveSelectionTurnsTheDrawingToolsOffAndRunsItsVerbs) {
  CShopCntrItem* item = OpenWithItem();
  ASSERT_NE(item, nullptr);
  VerbObject object;
  item->SetObject(&object);
  EXPECT_NE(ShopUpdate(kShopToolRectangle).enabled, 0);
  item->MakeLive(false);
  for (UINT tool : {kShopToolLine, kShopToolFreehand, kShopToolPolyline, kShopToolClosedPolyline,
                    kShopToolRectangle, kShopToolEllipse})
    EXPECT_EQ(ShopUpdate(tool).enabled, 0) << tool;
  // A disabled command is not run.
  Shop(kShopToolRectangle);
  EXPECT_NE(ShopGetToolId(), kShopToolRectangle);
  // Verb 1 of the selected object.
  Shop(kShopCmdVerbFirst + 1);
  EXPECT_EQ(object.verbs, (std::vector<LONG>{1}));
  item->SetObject(nullptr);
}

TEST_F(PasteTest, TheTraceConversionDrawsTheBitmapAsOneBitPixels) {
  Open(Extruded("Tri", 3));
  HDC screen = ::GetDC(View()->GetSafeHwnd());
  HDC memory = ::CreateCompatibleDC(screen);
  HBITMAP bitmap = ::CreateCompatibleBitmap(screen, 3, 2);
  HGDIOBJ old = ::SelectObject(memory, bitmap);
  ::PatBlt(memory, 0, 0, 3, 2, BLACKNESS);
  ::SetPixel(memory, 0, 0, RGB(255, 255, 255));
  ::SetPixel(memory, 2, 1, RGB(255, 255, 255));
  HDC target = ::CreateCompatibleDC(screen);
  HBITMAP targetBitmap = ::CreateCompatibleBitmap(screen, 3, 2);
  HGDIOBJ oldTarget = ::SelectObject(target, targetBitmap);
  ::PatBlt(target, 0, 0, 3, 2, WHITENESS);
  EXPECT_NE(ShopBitmapToTrace(target, memory, bitmap), 0);
  EXPECT_EQ(::GetPixel(target, 0, 0) & 0xFFFFFF, RGB(255, 255, 255));
  EXPECT_EQ(::GetPixel(target, 1, 0) & 0xFFFFFF, RGB(0, 0, 0));
  EXPECT_EQ(::GetPixel(target, 2, 1) & 0xFFFFFF, RGB(255, 255, 255));
  EXPECT_EQ(::GetPixel(target, 0, 1) & 0xFFFFFF, RGB(0, 0, 0));
  EXPECT_EQ(ShopBitmapToTrace(target, memory, nullptr), 0);
  ::SelectObject(target, oldTarget);
  ::DeleteObject(targetBitmap);
  ::DeleteDC(target);
  ::SelectObject(memory, old);
  ::DeleteObject(bitmap);
  ::DeleteDC(memory);
  ::ReleaseDC(View()->GetSafeHwnd(), screen);
}

}  // namespace
}  // namespace pastetest
