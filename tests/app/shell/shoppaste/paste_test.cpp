// The workshop's paste, paste special, insert object and drops: a native
// block copied in one workshop and pasted in another, the shift onto the
// existing curves, an artwork block imported through a new temporary file,
// the Paste rule, a bad block, the drag's effects, and the dialogs' setup.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <memory>

#include "app/shell/shoppaste.h"
#include "app/shell/shopundo.h"
#include "mac/appserv.h"
#include "platform/kernel/tempfile.h"
#include "platform/mfc/archive.h"
#include "platform/mfc/memfile.h"
#include "tests/app/shell/shoppaste/pastefix.h"

namespace pastetest {
namespace {

// The bytes of the workshop's native block for the current shapes.
std::string NativeBlock(CShopCntrItem& item) {
  std::unique_ptr<COleDataSource> source(item.OnGetClipboardData());
  std::string bytes;
  EXPECT_TRUE(source->Data((CLIPFORMAT)SHOP_CF_NATIVE, &bytes));
  return bytes;
}

std::vector<POINT> Screen(const ShopShape* s, int from = 0) {
  std::vector<POINT> out;
  int i = 0;
  for (const ShopNode* n = s ? s->first : nullptr; n; n = n->next, ++i)
    if (i >= from) out.push_back(POINT{n->h, n->v});
  return out;
}

std::vector<std::pair<float, float>> World(const ShopShape* s, int from = 0) {
  std::vector<std::pair<float, float>> out;
  int i = 0;
  for (const ShopNode* n = s ? s->first : nullptr; n; n = n->next, ++i)
    if (i >= from) out.emplace_back(n->x, n->y);
  return out;
}

TEST_F(PasteTest, CopyInOneWorkshopPastesTheShapesIntoAnotherAsOneUndoStep) {
  SceneObject* triangle = Extruded("Tri", 3);
  SceneObject* square = Extruded("Sq", 4);
  Open(triangle);
  {
    CShopCntrItem* item = Doc()->NewItem();
    std::unique_ptr<COleDataSource> source(item->OnGetClipboardData());
    ASSERT_TRUE(source.release()->SetClipboard());
    item->Delete();
  }
  const auto copied = World(ShopGetSectionShape());
  Cancel();

  Open(square);
  ShopShape* section = ShopGetSectionShape();
  ASSERT_EQ(section->count, 4);
  EXPECT_EQ(ShopUpdate(kShopCmdPaste).enabled, 1);
  Shop(kShopCmdPaste);
  EXPECT_TRUE(BoxTexts().empty()) << BoxTexts()[0];
  ASSERT_EQ(section->count, 4 + 3);
  // The triangle's box is not the square's: the nodes land where they were.
  const auto pasted = World(section, 4);
  ASSERT_EQ(pasted.size(), copied.size());
  for (size_t i = 0; i < copied.size(); ++i) {
    EXPECT_FLOAT_EQ(pasted[i].first, copied[i].first);
    EXPECT_FLOAT_EQ(pasted[i].second, copied[i].second);
  }
  // One undo step named 10099; Undo gives the square back.
  ShopUndoStack* undo = Doc()->Undo();
  ASSERT_NE(undo, nullptr);
  EXPECT_EQ(undo->last, 0);
  EXPECT_EQ(ShopUndoLabel(undo, true), kShopUndoPaste);
  EXPECT_NE(View()->Selection(), nullptr);
  Shop(57643);
  EXPECT_EQ(ShopGetSectionShape()->count, 4);
}

// Edit > Copy and Edit > Cut of the workshop put the current curves on the
// clipboard in the workshop's own format, so that Paste brings them back:
// Copy leaves them in place, Cut takes them away as one undo step (as the
// Delete key does).  Both are greyed while there is nothing to copy.
TEST_F(PasteTest, CopyAndCutPutTheCurvesOnTheClipboardForPaste) {
  constexpr UINT kCmdCopy = 57634, kCmdCut = 57635;
  for (const UINT command : {kCmdCopy, kCmdCut}) {
    SCOPED_TRACE(command == kCmdCopy ? "Copy" : "Cut");
    PutText("not curves");
    Open(Extruded("Tri", 3));
    ShopShape* section = ShopGetSectionShape();
    ASSERT_EQ(section->count, 3);
    const auto before = World(section);
    EXPECT_EQ(ShopUpdate(command).enabled, 1);
    EXPECT_EQ(ShopUpdate(kShopCmdPaste).enabled, 0);
    Shop(command);
    EXPECT_EQ(ShopUpdate(kShopCmdPaste).enabled, 1) << "nothing of the workshop's on the clipboard";
    ASSERT_EQ(section->count, command == kCmdCut ? 0 : 3);
    if (command == kCmdCut) {
      EXPECT_EQ(ShopUpdate(kCmdCopy).enabled, 0);
      EXPECT_EQ(ShopUpdate(kCmdCut).enabled, 0);
      EXPECT_EQ(ShopUpdate(57643).text, "Undo Cut\tCtrl+Z");
    }
    Shop(kShopCmdPaste);
    EXPECT_TRUE(BoxTexts().empty()) << BoxTexts()[0];
    ASSERT_EQ(section->count, command == kCmdCut ? 3 : 6);
    if (command == kCmdCut) {
      const auto pasted = World(section);
      ASSERT_EQ(pasted.size(), before.size());
      for (size_t i = 0; i < before.size(); ++i) {
        EXPECT_FLOAT_EQ(pasted[i].first, before[i].first);
        EXPECT_FLOAT_EQ(pasted[i].second, before[i].second);
      }
    }
    Cancel();
  }
}

// The workshop's Edit > Undo names the last edit.  The labels whose ids the
// object menus' texts also hold name their edit, not the menus' item: the
// Delete key on a whole shape is "Clear", not "Object Properties
// (Selection)...".
TEST_F(PasteTest, TheUndoEntryNamesTheEditEvenWhereItsLabelIsAnObjectMenuText) {
  Open(Extruded("Sq", 4));
  Shop(kShopCmdDelete);
  EXPECT_EQ(ShopGetSectionShape()->count, 0);
  EXPECT_EQ(ShopUpdate(57643).text, "Undo Clear\tCtrl+Z");
  struct Named {
    int32_t label;
    const char* undo;
  };
  const Named table[] = {{10071, "Undo Move\tCtrl+Z"},          {10072, "Undo Size\tCtrl+Z"},
                         {10077, "Undo Delete Points\tCtrl+Z"}, {10078, "Undo Clear\tCtrl+Z"},
                         {10079, "Undo Line\tCtrl+Z"},          {10080, "Undo Freehand\tCtrl+Z"},
                         {10085, "Undo Join\tCtrl+Z"}};
  for (const Named& n : table) {
    SCOPED_TRACE(n.label);
    ShopUndoBegin();
    ShopUndoCommit(n.label);
    EXPECT_EQ(ShopUpdate(57643).text, n.undo);
  }
  Cancel();
}

TEST_F(PasteTest, APasteOntoTheCurvesThemselvesIsShiftedByTenPixels) {
  Open(Extruded("Tri", 3));
  CShopCntrItem* item = Doc()->NewItem();
  item->m_rect = ShopPairBounds(ShopGetCurrentShape(), ShopGetCurrentPartner());
  ASSERT_TRUE(item->OnGetClipboardData()->SetClipboard());
  item->Delete();
  const std::vector<POINT> before = Screen(ShopGetSectionShape());
  Shop(kShopCmdPaste);
  const std::vector<POINT> pasted = Screen(ShopGetSectionShape(), 3);
  ASSERT_EQ(pasted.size(), 3u);
  for (size_t i = 0; i < 3; ++i) {
    EXPECT_EQ(pasted[i].x, before[i].x + 10);
    EXPECT_EQ(pasted[i].y, before[i].y + 10);
  }
}

TEST_F(PasteTest, PasteNeedsOneOfTheWorkshopsFormatsAndABadBlockPastesNothing) {
  Open(Extruded("Tri", 3));
  PutText("just text");
  EXPECT_EQ(ShopUpdate(kShopCmdPaste).enabled, 0);
  EXPECT_EQ(ShopUpdate(kShopCmdPasteSpecial).enabled, 0);
  PutOnClipboard(CF_DIB, std::string(40, '\0'));
  EXPECT_EQ(ShopUpdate(kShopCmdPaste).enabled, 0);

  // A native block with a bad magic word, and one cut inside its shape.
  CShopCntrItem* item = Doc()->NewItem();
  item->m_rect = RECT{-900, -900, -800, -800};
  std::string good = NativeBlock(*item);
  item->Delete();
  std::string bad = good;
  bad[0] = 0x00;
  const std::string cut = good.substr(0, good.size() - 30);
  for (const std::string& block : {bad, cut}) {
    HeadlessClearMessageBoxes();
    PutOnClipboard(SHOP_CF_NATIVE, block);
    EXPECT_EQ(ShopUpdate(kShopCmdPaste).enabled, 1);
    const size_t items = Doc()->Items().size();
    Shop(kShopCmdPaste);
    ASSERT_EQ(BoxTexts().size(), 1u);
    EXPECT_EQ(BoxTexts()[0], Text(kShopAlertNothingPasted));
    EXPECT_EQ(ShopGetSectionShape()->count, 3);  // nothing half pasted
    EXPECT_EQ(Doc()->Items().size(), items);     // the item went again
  }
}

TEST_F(PasteTest, AnArtworkBlockIsImportedThroughANewPrivateTemporaryFile) {
  InstallSquareFilter();
  Open(Extruded("Tri", 3));
  PutOnClipboard(SHOP_CF_ARTWORK, "artwork bytes");
  Shop(kShopCmdPaste);
  EXPECT_TRUE(BoxTexts().empty()) << BoxTexts()[0];
  ASSERT_EQ(Seen().imports, 1);
  EXPECT_TRUE(Seen().existed);
  EXPECT_EQ(Seen().bytes, "artwork bytes");
  // In the program's own temporary folder, and gone afterwards.
  char folder[MAX_PATH] = {};
  ASSERT_GT(GetTempPathA(sizeof folder, folder), 0u);
  EXPECT_EQ(Seen().path.rfind(folder, 0), 0u) << Seen().path;
  struct stat st;
  EXPECT_NE(::stat(Seen().path.c_str(), &st), 0);
  EXPECT_GT(ShopGetSectionShape()->count, 3);
  EXPECT_EQ(ShopUndoLabel(Doc()->Undo(), true), kShopUndoPaste);

  // A block the filter cannot read: the item goes live (10131), which
  // frees the curves (the empty item is then closed), and the file is
  // removed all the same; Undo brings the curves back.
  HeadlessClearMessageBoxes();
  const int32_t count = ShopGetSectionShape()->count;
  PutOnClipboard(SHOP_CF_ARTWORK, "bad artwork");
  Shop(kShopCmdPaste);
  ASSERT_EQ(Seen().imports, 2);
  EXPECT_NE(::stat(Seen().path.c_str(), &st), 0);
  ASSERT_FALSE(BoxTexts().empty());
  EXPECT_EQ(BoxTexts().back(), Text(kShopAlertNotImported));
  EXPECT_EQ(ShopGetSectionShape()->count, 0);
  EXPECT_EQ(View()->Selection(), nullptr);
  Shop(57643);
  EXPECT_EQ(ShopGetSectionShape()->count, count);
  EXPECT_FALSE(View()->SelectionLive());
}

// --- Drops ---------------------------------------------------------------------------

TEST_F(PasteTest, DragsAreTakenOnlyWithAPrivateFormatAndTheKeysChooseTheEffect) {
  Open(Extruded("Tri", 3));
  HWND view = View()->GetSafeHwnd();
  COleDataSource text;
  text.CacheBytes(CF_TEXT, "t", 2);
  COleDataObject textData;
  textData.Attach(&text, FALSE);
  BOOL dropped = TRUE;
  EXPECT_EQ(OleScriptedDrag(view, &textData, MK_CONTROL, POINT{20, 20}, &dropped), (DWORD)DROPEFFECT_NONE);
  EXPECT_FALSE(dropped);
  EXPECT_TRUE(BoxTexts().empty());

  CShopCntrItem* item = Doc()->NewItem();
  item->m_rect = RECT{-900, -900, -800, -800};
  const std::string block = NativeBlock(*item);
  item->Delete();
  COleDataSource native;
  native.CacheBytes((CLIPFORMAT)SHOP_CF_NATIVE, block.data(), block.size());
  COleDataObject data;
  data.Attach(&native, FALSE);
  struct Case {
    DWORD keys;
    DWORD effect;
  };
  const Case cases[] = {{MK_CONTROL | MK_SHIFT, DROPEFFECT_LINK},
                        {MK_CONTROL, DROPEFFECT_COPY},
                        {MK_ALT, DROPEFFECT_MOVE},
                        {0, DROPEFFECT_COPY}};
  int32_t count = ShopGetSectionShape()->count;
  for (const Case& c : cases) {
    EXPECT_EQ(OleScriptedDrag(view, &data, c.keys, POINT{20, 20}, &dropped), c.effect) << c.keys;
    // Every drop pastes, the link drop after its link failed.
    EXPECT_TRUE(dropped) << c.keys;
    count += 3;
    EXPECT_EQ(ShopGetSectionShape()->count, count) << c.keys;
  }
  EXPECT_TRUE(BoxTexts().empty());

  // A drop whose block is bad: alert 10094.
  std::string bad = block;
  bad[1] = 0;
  COleDataSource broken;
  broken.CacheBytes((CLIPFORMAT)SHOP_CF_NATIVE, bad.data(), bad.size());
  COleDataObject brokenData;
  brokenData.Attach(&broken, FALSE);
  EXPECT_EQ(OleScriptedDrag(view, &brokenData, 0, POINT{20, 20}, &dropped), (DWORD)DROPEFFECT_COPY);
  EXPECT_FALSE(dropped);
  ASSERT_EQ(BoxTexts().size(), 1u);
  EXPECT_EQ(BoxTexts()[0], Text(kShopAlertNothingPasted));
}

// --- Dialogs -------------------------------------------------------------------------

INT_PTR InsertFromFile(COleInsertDialog* d) {
  d->Choose(COleInsertDialog::insertFromFile, "/tmp/some.art");
  return IDOK;
}

TEST_F(PasteTest, InsertObjectExcludesTheOwnClassAndEndsInAlert102) {
  Open(Extruded("Tri", 3));
  COleInsertDialog dialog(IOF_SELECTCREATENEW);
  std::memset(ShopOwnClassId, 0x5A, sizeof ShopOwnClassId);
  ShopSetupInsertDialog(&dialog);
  EXPECT_EQ(dialog.m_dwFlags, (DWORD)(IOF_SELECTCREATENEW | IOF_DISABLEDISPLAYASICON));
  ASSERT_EQ(dialog.m_excludedClasses.size(), 1u);
  EXPECT_EQ(dialog.m_excludedClasses[0], std::vector<uint8_t>(16, 0x5A));
  std::memset(ShopOwnClassId, 0, sizeof ShopOwnClassId);

  // The box cancelled: the command ends quietly.
  const size_t items = Doc()->Items().size();
  COleInsertDialog::SetChooser(nullptr);
  int cancelled = 0;
  HeadlessSetIdleHook(
      [](void* context) -> BOOL {
        HWND box = ::FindWindowA(nullptr, "Insert Object");
        if (!box || *static_cast<int*>(context)) return FALSE;
        *static_cast<int*>(context) = 1;
        ::PostMessageA(box, WM_COMMAND, IDCANCEL, 0);
        return TRUE;
      },
      &cancelled);
  Shop(kShopCmdInsertObject);
  HeadlessSetIdleHook(nullptr, nullptr);
  EXPECT_EQ(cancelled, 1);
  EXPECT_TRUE(BoxTexts().empty());
  // A file chosen: no server can make its object.
  COleInsertDialog::SetChooser(InsertFromFile);
  Shop(kShopCmdInsertObject);
  COleInsertDialog::SetChooser(nullptr);
  ASSERT_EQ(BoxTexts().size(), 1u);
  EXPECT_EQ(BoxTexts()[0], Text(kShopAlertNotInserted));
  EXPECT_EQ(Doc()->Items().size(), items);
  EXPECT_EQ(ShopGetSectionShape()->count, 3);
}

TEST_F(PasteTest, PasteSpecialOffersThePrivateFormatsFirstThenTheObjectFormats) {
  Open(Extruded("Tri", 3));
  COlePasteSpecialDialog dialog;
  ShopAddPasteFormats(&dialog);
  const std::vector<OlePasteEntry>& e = dialog.Entries();
  ASSERT_EQ(e.size(), 4u);
  EXPECT_EQ(e[0].etc.cfFormat, SHOP_CF_NATIVE);
  EXPECT_EQ(e[1].etc.cfFormat, SHOP_CF_ARTWORK);
  for (int i = 0; i < 2; ++i) {
    EXPECT_EQ(e[i].etc.tymed, 15u);
    EXPECT_EQ(e[i].etc.dwAspect, 1u);
    EXPECT_EQ(e[i].etc.lindex, -1);
    EXPECT_EQ(e[i].flags, 0x600u);
  }
  EXPECT_EQ(e[0].name, Text(kShopTxtNativeFormat));
  EXPECT_EQ(e[1].result, Text(kShopTxtArtworkFormat));
  EXPECT_EQ(e[2].name, Text(kShopTxtEmbeddedObject));
  EXPECT_EQ(e[3].name, Text(kShopTxtLinkSource));
  EXPECT_EQ(e[2].etc.tymed, 15u);
  EXPECT_EQ(dialog.m_dwFlags, (DWORD)(PSF_SELECTPASTE | PSF_DISABLEDISPLAYASICON));
}

INT_PTR ChooseNative(COlePasteSpecialDialog* d) { return d->Choose(0, FALSE) ? IDOK : IDCANCEL; }
INT_PTR ChooseEmbedded(COlePasteSpecialDialog* d) { return d->Choose(2, FALSE) ? IDOK : IDCANCEL; }

TEST_F(PasteTest, PasteSpecialPastesThePrivateEntryAndFailsTheObjectEntry) {
  Open(Extruded("Tri", 3));
  CShopCntrItem* item = Doc()->NewItem();
  item->m_rect = RECT{-900, -900, -800, -800};
  const std::string block = NativeBlock(*item);
  item->Delete();
  ASSERT_TRUE(::OpenClipboard(nullptr));
  ::EmptyClipboard();
  ::SetClipboardData(SHOP_CF_NATIVE, OleBlockOf(block.data(), block.size()));
  const UINT embedded = COlePasteSpecialDialog::EmbeddedObjectFormat();
  ::SetClipboardData(embedded, OleBlockOf("obj", 3));
  ::CloseClipboard();

  COlePasteSpecialDialog::SetChooser(ChooseNative);
  Shop(kShopCmdPasteSpecial);
  EXPECT_TRUE(BoxTexts().empty());
  EXPECT_EQ(ShopGetSectionShape()->count, 6);
  COlePasteSpecialDialog::SetChooser(ChooseEmbedded);
  Shop(kShopCmdPasteSpecial);
  COlePasteSpecialDialog::SetChooser(nullptr);
  ASSERT_EQ(BoxTexts().size(), 1u);
  EXPECT_EQ(BoxTexts()[0], Text(kShopAlertNotInserted));
  EXPECT_EQ(ShopGetSectionShape()->count, 6);
}

}  // namespace
}  // namespace pastetest
