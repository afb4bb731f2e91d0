// The item's state in the workshop: the flags each operation sets and
// clears, the import of an in-process object's data at the next drawing,
// the question when it offers no curves, the lathe refresh, its place in
// the view, the trace picture's rows, and the outlines made from it.
#include <gtest/gtest.h>

#include "app/shell/shoptools.h"
#include "app/shell/shopundo.h"
#include "engine/outline.h"
#include "platform/mfc/archive.h"
#include "platform/mfc/memfile.h"
#include <memory>
#include "tests/app/shell/shoppaste/pastefix.h"

namespace pastetest {
namespace {

// Runs one operation per row on a fresh item and compares the whole flag word, so a bit that an
// operation wrongly sets or leaves fails the row as surely as a missing one.
TEST_F(PasteTest, EachOperationSetsAndClearsItsFlags) {
  Open(Extruded("Tri", 3));
  TestObject object;
  // loaded says whether the item holds an object before run is called; alerts is the number of
  // message boxes the operation itself may raise.
  struct Case {
    const char* name;
    uint32_t before;
    bool loaded;
    void (*run)(CShopCntrItem*);
    uint32_t after;
    size_t alerts;
  };
  // In the first row 0x17E becomes 0x1A1: 0x5E is cleared, 0x81 is set, and 0x100 and 0x20 stay.
  // The 0x20 bit is the live state; without it the same call gives 0x81 and no alert.
  // MarkForUpdate adds 0x10 when an object is loaded, and OLE_CHANGED trades 8 for 0x44. MakeLive
  // on an item that has 0x20 already changes nothing and stays silent even when told to alert.
  const Case cases[] = {
      // A live item attached frees the curves and says so (10131).
      {"attach", 0x17E, false, [](CShopCntrItem* i) { i->AttachTo(ShopCurrentDocument()); }, 0x1A1, 1},
      {"attach, not live", 0x5E, false, [](CShopCntrItem* i) { i->AttachTo(ShopCurrentDocument()); }, 0x81, 0},
      {"mark, empty", 0, false, [](CShopCntrItem* i) { i->MarkForUpdate(); }, 0x1, 0},
      {"mark, loaded", 0, true, [](CShopCntrItem* i) { i->MarkForUpdate(); }, 0x11, 0},
      {"change", 0x8, true, [](CShopCntrItem* i) { i->OnChange(COleClientItem::OLE_CHANGED, 0); }, 0x44, 0},
      {"other notice", 0x8, true, [](CShopCntrItem* i) { i->OnChange(COleClientItem::OLE_SAVED, 0); }, 0x8, 0},
      {"live", 0, false, [](CShopCntrItem* i) { i->MakeLive(false); }, 0x21, 0},
      {"live, told", 0, false, [](CShopCntrItem* i) { i->MakeLive(true); }, 0x21, 1},
      {"live again", 0x20, false, [](CShopCntrItem* i) { i->MakeLive(true); }, 0x20, 0},
  };
  for (const Case& c : cases) {
    CShopCntrItem* item = Doc()->NewItem();
    if (c.loaded) item->SetObject(&object);
    // Written after SetObject, so that run starts from exactly the row's value whatever loading
    // the object did to the flags.
    item->m_flags = c.before;
    HeadlessClearMessageBoxes();
    c.run(item);
    EXPECT_EQ(item->m_flags, c.after) << c.name;
    EXPECT_EQ(BoxTexts().size(), c.alerts) << c.name;
    // The rows share one object on the stack, so it is taken off the item before the item is
    // deleted.
    item->SetObject(nullptr);
    item->Delete();
  }
}

TEST_F(PasteTest, MakingAnItemLiveLocksTheEditorUntilUndo) {
  CShopCntrItem* item = OpenWithItem();
  ASSERT_NE(item, nullptr);
  ASSERT_NE(item, nullptr);  // the curves have their item
  item->MakeLive(true);
  ASSERT_EQ(BoxTexts().size(), 1u);
  EXPECT_EQ(BoxTexts()[0], Text(kShopAlertNotImported));
  EXPECT_EQ(ShopGetSectionShape()->count, 0);
  // Presses and keys beep; the rulers command is off; nothing erases.
  HeadlessClearBeeps();
  ::SendMessageA(View()->GetSafeHwnd(), WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(50, 50));
  ::SendMessageA(View()->GetSafeHwnd(), WM_KEYDOWN, VK_DELETE, 0);
  // One beep for each of the two messages: the press and the Delete key are both refused.
  EXPECT_EQ(HeadlessBeeps().size(), 2u);
  EXPECT_EQ(ShopUpdate(kShopCmdRulers).enabled, 0);
  EXPECT_EQ(::SendMessageA(View()->GetSafeHwnd(), WM_ERASEBKGND, 0, 0), 0);
}

// An object whose data is the artwork the square filter reads.
TEST_F(PasteTest, AChangedObjectIsImportedAtTheNextDrawing) {
  // The filter has to be in place before the drawing that imports; it records what it was given,
  // which Seen() returns.
  InstallSquareFilter();
  CShopCntrItem* item = OpenWithItem();
  ASSERT_NE(item, nullptr);
  TestObject object;
  // formats and data run in parallel: the second format, the artwork one, goes with the second
  // string, and that is the string the filter must receive.
  object.formats = {CF_TEXT, (WORD)SHOP_CF_ARTWORK};
  object.data = {"text", "square artwork"};
  item->SetObject(&object);
  item->MakeLive(false);
  ASSERT_TRUE(View()->SelectionLive());
  Redraw();
  EXPECT_GT(object.draws, 0);  // shown as the object while live

  // The notice only marks the item; the import count is checked after the next Redraw, which does
  // the work.
  item->OnChange(COleClientItem::OLE_CHANGED, 0);
  // The mask 0x4C looks at three bits together: 0x40 and 4 must be set and 8 must be clear.
  EXPECT_EQ(item->m_flags & 0x4C, 0x44u);
  Redraw();
  ASSERT_EQ(Seen().imports, 1);
  EXPECT_EQ(Seen().bytes, "square artwork");
  // Success: 2, 4, 0x10 and 0x20 cleared; the history starts again.
  EXPECT_EQ(item->m_flags & 0x36, 0u);
  EXPECT_FALSE(View()->SelectionLive());
  EXPECT_GT(ShopGetSectionShape()->count, 0);
  // An empty undo stack has last at -1; a single step would make it 0.
  EXPECT_EQ(Doc()->Undo()->last, -1);
  EXPECT_TRUE(BoxTexts().empty());

  // A refused import (flag 8, from a stored item) makes it live instead.
  item->m_flags |= kShopItemChanged | kShopItemRefuseImport;
  Redraw();
  // Still one import: the filter was not called for the refused change.
  EXPECT_EQ(Seen().imports, 1);
  EXPECT_TRUE(View()->SelectionLive());
  // The object is a local and the item is still selected, so the item must let go of it before the
  // test returns.
  item->SetObject(nullptr);
}

TEST_F(PasteTest, AnObjectWithoutCurvesAsksOncePerChange) {
  CShopCntrItem* item = OpenWithItem();
  ASSERT_NE(item, nullptr);
  TestObject object;
  // Text alone is nothing the workshop can import, which is what leads to the question.
  object.formats = {CF_TEXT};
  object.data = {"text"};
  item->SetObject(&object);
  item->MakeLive(false);
  HeadlessClearMessageBoxes();

  // Cancel: stays live, not asked again at the next drawings.
  HeadlessQueueMessageBoxAnswer(IDCANCEL);
  item->OnChange(COleClientItem::OLE_CHANGED, 0);
  Redraw();
  Redraw();
  // Two drawings, one box: the answer to the first cleared the flags that would make the second
  // ask again.
  ASSERT_EQ(BoxTexts().size(), 1u);
  EXPECT_EQ(BoxTexts()[0], Text(kShopAlertNoCurves));
  EXPECT_TRUE(View()->SelectionLive());
  EXPECT_EQ(item->m_flags & (kShopItemChanged | kShopItemCloseNext), 0u);

  // No: the drawing that asked closes the item.
  HeadlessQueueMessageBoxAnswer(IDNO);
  // A new change notice raises the question again, so Cancel holds for one change and not for
  // good.
  item->OnChange(COleClientItem::OLE_CHANGED, 0);
  Redraw();
  // The boxes were not cleared in between, so this counts the Cancel question and the No question
  // together.
  EXPECT_EQ(BoxTexts().size(), 2u);
  EXPECT_EQ(View()->Selection(), nullptr);
}

TEST_F(PasteTest, YesMakesATracePictureOfTheObject) {
  CShopCntrItem* item = OpenWithItem();
  ASSERT_NE(item, nullptr);
  TestObject object;
  object.formats = {CF_TEXT};
  object.data = {"text"};
  item->SetObject(&object);
  item->MakeLive(false);
  HeadlessQueueMessageBoxAnswer(IDYES);
  item->OnChange(COleClientItem::OLE_CHANGED, 0);
  // Taken before the forced paint, so the later comparison shows that the object was drawn again
  // to make the picture.
  const int draws = object.draws;
  ::InvalidateRect(View()->GetSafeHwnd(), nullptr, FALSE);
  ::UpdateWindow(View()->GetSafeHwnd());
  EXPECT_GT(object.draws, draws);
  EXPECT_NE(Doc()->TracePicture(), nullptr);
  EXPECT_EQ(Doc()->TracePicture(), ShopGetTracePicture());
  // The drawing that asked closed the item.
  EXPECT_EQ(View()->Selection(), nullptr);
}

TEST_F(PasteTest, TheViewRectangleIsTheCentredExtentOrHalfTheClientArea) {
  Open(Extruded("Tri", 3));
  RECT client;
  ::GetClientRect(View()->GetSafeHwnd(), &client);
  CShopCntrItem* item = Doc()->NewItem();
  RECT r;
  // An item without an object has no extent and gets the middle half of the client area: a width
  // of 400 gives left 100 and right 300.
  item->GetViewRect(&r, DVASPECT_CONTENT);
  EXPECT_EQ(r.left, client.right / 4);
  EXPECT_EQ(r.top, client.bottom / 4);
  // The product comes before the division, as integer rounding depends on it: a width of 10 gives
  // 7 this way, but 10 / 4 * 3 gives 6.
  EXPECT_EQ(r.right, client.right * 3 / 4);
  EXPECT_EQ(r.bottom, client.bottom * 3 / 4);
  TestObject object;  // one inch square
  item->SetObject(&object);
  item->GetViewRect(&r, DVASPECT_ICON);
  // The aspect passed to GetViewRect stays with the item as its draw aspect.
  EXPECT_EQ(item->GetDrawAspect(), DVASPECT_ICON);
  HDC dc = ::GetDC(View()->GetSafeHwnd());
  const int dpi = ::GetDeviceCaps(dc, LOGPIXELSX);
  ::ReleaseDC(View()->GetSafeHwnd(), dc);
  // One inch is as many pixels as the screen's dots per inch: at 96 dpi in a client area 400 wide,
  // the rectangle is 96 wide and starts at (400 - 96) / 2 = 152.
  EXPECT_EQ(r.right - r.left, dpi);
  EXPECT_EQ(r.left, (client.right - dpi) / 2);
  item->SetObject(nullptr);
  item->Delete();
}

TEST_F(PasteTest, AnItemReadWithoutADocumentJoinsTheArchivesDocument) {
  Open(Extruded("Tri", 3));
  CShopCntrItem* stored = Doc()->NewItem();
  stored->m_rect = RECT{-900, -900, -800, -800};
  std::unique_ptr<COleDataSource> source(stored->OnGetClipboardData());
  // Deleted before the bytes are read: the data source must hold the block by itself, without the
  // item.
  stored->Delete();
  std::string bytes;
  ASSERT_TRUE(source->Data((CLIPFORMAT)SHOP_CF_NATIVE, &bytes));
  // The file reads straight from this buffer, so the copy is declared before the file and the
  // archive and outlives both.
  std::vector<BYTE> copy(bytes.begin(), bytes.end());
  CMemFile file(copy.data(), (UINT)copy.size());
  CArchive ar(&file, CArchive::load, 512);
  // The item below is made with no document; this pointer is where Serialize finds the one to
  // join.
  ar.m_pDocument = Doc();
  auto* item = new CShopCntrItem(nullptr);
  item->Serialize(ar);
  EXPECT_EQ(item->GetDocument(), Doc());
  EXPECT_EQ(item->m_rect.left, -900);
  item->Delete();
}

TEST(ShopTrace, RowsOfThePicturesAreWholeWords) {
  // A row is rounded up to a multiple of four bytes: 3 pixels of 24 bits are 9 bytes and take 12,
  // 33 pixels of 1 bit are 5 bytes and take 8, while 4 pixels of 24 bits fill 12 exactly.
  EXPECT_EQ(ShopTraceRowBytes(3, 24), 12);
  EXPECT_EQ(ShopTraceRowBytes(3, 1), 4);
  EXPECT_EQ(ShopTraceRowBytes(33, 1), 8);
  EXPECT_EQ(ShopTraceRowBytes(4, 24), 12);
}

TEST_F(PasteTest, ALatheRefreshMirrorsTheProfileNodeForNode) {
  SceneObject* o = EngNewObject(kObjLathe);
  Contour p = {}, none = {};
  EngAddContourPoint(&p, 0.2f, 0.0f, kPointCorner);
  EngAddContourPoint(&p, 0.5f, 0.5f, kPointSmooth);
  EngAddContourPoint(&p, 0.3f, 1.0f, kPointCorner);
  Contour mirror = {};
  // The mirror starts with one point against the profile's three, so equal counts later mean that
  // the missing partner nodes were made.
  EngAddContourPoint(&mirror, -0.2f, 0.0f, kPointCorner);
  EngNewObjectOutline(o, &p, &mirror, &none, &none, &none);
  o->name[0] = 1;
  o->name[1] = 'L';
  EngAddChild(EngGetSceneRoot(), o);
  EngSetKeyAtCurrentTime(o, 0xEFF0);
  Open(o);
  ASSERT_EQ(ShopGetMode(), kShopModeLathe);
  CShopCntrItem* item = Doc()->NewItem();
  ASSERT_TRUE(item->UpdateShapes(true));
  const ShopShape* profile = ShopGetProfileShape();
  const ShopShape* partner = ShopGetProfilePartner();
  // Checked before the walk, because the loop ends at the shorter list and would pass over missing
  // nodes.
  ASSERT_EQ(partner->count, profile->count);
  for (const ShopNode *a = profile->first, *b = partner->first; a && b; a = a->next, b = b->next) {
    const Vec2 m = ShopMirrorValue(a->x, a->y);
    EXPECT_FLOAT_EQ(b->x, m.x);
    EXPECT_FLOAT_EQ(b->y, m.y);
    EXPECT_EQ(b->flags, a->flags);
  }
  EXPECT_EQ(item->m_flags & 0x3, 0u);
  // Busy: nothing.
  item->m_flags |= kShopItemBusy;
  // A busy item refuses the refresh by returning false, so the flag must come off again for later
  // refreshes to work.
  EXPECT_FALSE(item->UpdateShapes(true));
  item->m_flags &= ~(uint32_t)kShopItemBusy;
  item->Delete();
}

TEST_F(PasteTest, AnItemGoesWithTheLastOutlineMadeFromIt) {
  Open(Extruded("Tri", 3));
  // Made on the heap and in no document: the outlines own it, and the release of the last one
  // deletes it.
  auto* item = new CShopCntrItem(nullptr);
  Outline a = nullptr, b = nullptr;
  ASSERT_EQ(EngNewOutline(&a), 0);
  ASSERT_EQ(EngNewOutline(&b), 0);
  EngAddOutline(a);
  EngAddOutline(b);
  (*a)->sourceItem = item;
  (*b)->sourceItem = item;
  // The first outline goes: the item stays with the second.
  CShopCntrItem::ReleaseOutlines(item, a);
  // While another outline still uses the item, ReleaseOutlines leaves the pointer of the departing
  // one alone; the caller clears it before disposing of the outline.
  EXPECT_EQ((*a)->sourceItem, item);
  EXPECT_EQ((*b)->sourceItem, item);
  (*a)->sourceItem = nullptr;
  EngDisposeOutline(a);
  // The last one goes: the item is deleted (the sanitizer sees it).
  CShopCntrItem::ReleaseOutlines(item, b);
  EXPECT_EQ((*b)->sourceItem, nullptr);
  EngDisposeOutline(b);
}

TEST_F(PasteTest, DestroyClearsEveryOutlineThatHadTheItem) {
  Open(Extruded("Tri", 3));
  CShopCntrItem* item = Doc()->NewItem();
  Outline a = nullptr, b = nullptr;
  ASSERT_EQ(EngNewOutline(&a), 0);
  ASSERT_EQ(EngNewOutline(&b), 0);
  EngAddOutline(a);
  EngAddOutline(b);
  (*a)->sourceItem = item;
  (*b)->sourceItem = item;
  const size_t items = Doc()->Items().size();
  // Unlike ReleaseOutlines, this does not wait for the last user: both outlines lose the item at
  // once, and it leaves the document's list.
  item->Destroy();
  EXPECT_EQ((*a)->sourceItem, nullptr);
  EXPECT_EQ((*b)->sourceItem, nullptr);
  EXPECT_EQ(Doc()->Items().size(), items - 1);
  EngDisposeOutline(a);
  EngDisposeOutline(b);
}

TEST_F(PasteTest, SharedOutlinesTakeTheEditedListsAndTheirObjectsAreRebuilt) {
  SceneObject* first = Extruded("One", 3);
  SceneObject* second = Extruded("Two", 5);
  Outline edited = (Outline)EngGetAttachment(first, kAttachOutline);
  Outline other = (Outline)EngGetAttachment(second, kAttachOutline);
  ASSERT_NE(edited, other);
  // A stack item is enough, since the outlines are matched by its address; both pointers to it are
  // cleared before the test ends.
  CShopCntrItem item(nullptr);
  (*edited)->sourceItem = &item;
  (*other)->sourceItem = &item;
  ShopSyncSharedOutlines(&item, edited);
  // The second outline had 5 points and now has the 3 of the edited one, which itself stays as it
  // was.
  EXPECT_EQ(EngOutlineChain(other, kChainCross)->pointCount, 3);
  EXPECT_EQ(EngOutlineChain(edited, kChainCross)->pointCount, 3);
  // An outline of another item is left alone.
  SceneObject* third = Extruded("Three", 6);
  Outline alone = (Outline)EngGetAttachment(third, kAttachOutline);
  ShopSyncSharedOutlines(&item, edited);
  // This outline was never given the item, so it keeps its 6 points through the second sync.
  EXPECT_EQ(EngOutlineChain(alone, kChainCross)->pointCount, 6);
  (*edited)->sourceItem = nullptr;
  (*other)->sourceItem = nullptr;
}

}  // namespace
}  // namespace pastetest
