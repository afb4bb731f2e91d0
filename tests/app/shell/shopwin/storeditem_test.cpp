// The workshop item an outline was made from travels with the scene: a
// scene saved by the started program and opened again gives the outline its
// item back (place and state flags), and an item whose stored bytes hold no
// item leaves the outline whole without one.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "app/shell/scenedoc.h"
#include "app/shell/shopdoc.h"
#include "app/shell/shopitem.h"
#include "engine/object.h"
#include "engine/outline.h"
#include "engine/tree.h"
#include "mac/memory.h"
#include "render/view.h"
#include "scene/rendersetup.h"
#include "tests/app/shell/shopwin/shopwinfix.h"
#include "tests/support/testsupport.h"

namespace cmdtest {
namespace {

Outline OutlineOf(SceneObject* o) { return o ? (Outline)EngGetAttachment(o, kAttachOutline) : nullptr; }

SceneObject* Named(const char* name) {
  Str255 n;
  n[0] = (unsigned char)std::strlen(name);
  std::memcpy(n + 1, name, n[0]);
  SceneObject* found = nullptr;
  EngFindObjectByName(n, &found);
  return found;
}

class StoredItemTest : public ShopWindowTest {
 protected:
  void SetUp() override {
    ShopWindowTest::SetUp();
    if (HasFatalFailure()) return;
    // A short range and small frames: the save renders quickly.
    EngSetFrameRate(4);
    ViewRenderBlock block{};
    RsGetCurrentBlock(&block);
    block.rect[0] = 0;
    block.rect[1] = 0;
    block.rect[2] = 48;
    block.rect[3] = 64;
    RsSetCurrentBlock(&block);
  }
  testsupport::ScratchDir dir_;
};

TEST_F(StoredItemTest, ASavedSceneGivesTheOutlineItsItemBack) {
  SceneObject* vase = Extruded("Vase");
  Outline outline = OutlineOf(vase);
  ASSERT_NE(outline, nullptr);
  auto* item = new CShopCntrItem(nullptr);
  item->m_rect = RECT{3, 4, 50, 60};
  item->m_flags = kShopItemAttached | kShopItemRefresh;
  (*outline)->sourceItem = item;

  auto* doc = dynamic_cast<CSceneDoc*>(AppMainFrame->GetActiveDocument());
  ASSERT_NE(doc, nullptr);
  const std::string path = dir_.file("vase.k3d");
  // A copy: the document stays untitled, so that the open reads the file.
  ASSERT_TRUE(doc->DoSave(path.c_str(), FALSE));
  ASSERT_NE(App().OpenDocumentFile(path.c_str()), nullptr);
  Pump();

  SceneObject* read = Named("Vase");
  ASSERT_NE(read, nullptr);
  ASSERT_NE(read, vase);
  Outline back = OutlineOf(read);
  ASSERT_NE(back, nullptr);
  auto* again = static_cast<CShopCntrItem*>((*back)->sourceItem);
  ASSERT_NE(again, nullptr);
  EXPECT_NE(again, item);
  EXPECT_EQ(again->m_rect.left, 3);
  EXPECT_EQ(again->m_rect.top, 4);
  EXPECT_EQ(again->m_rect.right, 50);
  EXPECT_EQ(again->m_rect.bottom, 60);
  EXPECT_EQ(again->m_flags, uint32_t(kShopItemAttached | kShopItemRefresh));
  // The read item belongs to its outline, not to a workshop document.
  EXPECT_EQ(again->GetDocument(), nullptr);
}

// The stored forms themselves: an empty item with the workshop closed is
// 26 bytes; bytes that do not start with the item's magic give no item.
TEST_F(StoredItemTest, StoredFormsRoundTripAndBadBytesGiveNoItem) {
  CShopCntrItem item(nullptr);
  item.m_rect = RECT{-7, 8, 9, 10};
  item.m_flags = 0x1C1;
  Ptr bytes = nullptr;
  int32_t size = 0;
  ASSERT_EQ(ShopStoreSourceItem(&item, &bytes, &size), 1);
  ASSERT_NE(bytes, nullptr);
  EXPECT_EQ(size, 26);
  auto* read = static_cast<CShopCntrItem*>(ShopReadSourceItem(bytes, size));
  ASSERT_NE(read, nullptr);
  EXPECT_EQ(read->m_rect.left, -7);
  EXPECT_EQ(read->m_flags, 0x1C1u);
  delete read;

  struct Case {
    const char* what;
    int32_t cut;     // bytes kept
    bool badMagic;
  } cases[] = {{"no bytes", 0, false}, {"cut in the rectangle", 10, false}, {"cut before the flags", 23, false},
               {"wrong magic", 26, true}};
  for (const Case& c : cases) {
    std::string copy(bytes, size_t(size));
    if (c.badMagic) copy[0] = 'X';
    EXPECT_EQ(ShopReadSourceItem(copy.data(), c.cut), nullptr) << c.what;
  }
  DisposePtr(bytes);
}

}  // namespace
}  // namespace cmdtest
