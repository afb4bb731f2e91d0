// A scene document's Shop links in the started program: a link made on a
// key keeps its own copy of the section record, its entry is read through
// the document's registry index, and a copy of its data with the document
// is an independent data block with a section record of its own.
#include <gtest/gtest.h>

#include <cstring>

#include "appfixture.h"
#include "mac/appstate.h"
#include "mac/linktable.h"
#include "mac/memory.h"
#include "platform/base/byteorder.h"
#include "scene/document.h"
#include "scene/shoplink.h"

namespace apptest {
namespace {

class DocumentLinksTest : public AppTest {
 protected:
  void SetUp() override {
    AppTest::SetUp();
    ASSERT_TRUE(Start(app_));
    app_.OnFileNew();
    Pump();
    doc_ = DocGetCurrent();
    ASSERT_NE(doc_, nullptr);
    for (SceneObject* o = (*doc_)->sceneRoot; o && !target_; o = o->next)
      if (o->keys) target_ = o;
    ASSERT_NE(target_, nullptr);
  }
  void TearDown() override {
    Stop(app_);
    AppTest::TearDown();
  }
  // A section record of the size the link code keeps, each byte its offset
  // plus `seed`.
  static Handle Section(int seed) {
    Handle h = nullptr;
    EXPECT_EQ(NewHandleClear(kLinkSectionRecordSize, &h), noErr);
    for (int i = 0; h && i < kLinkSectionRecordSize; ++i) (*h)[i] = static_cast<char>(i + seed);
    return h;
  }
  static bool Holds(Handle h, int seed) {
    if (!h || TbHandleSize(h) != kLinkSectionRecordSize) return false;
    for (int i = 0; i < kLinkSectionRecordSize; ++i)
      if ((*h)[i] != static_cast<char>(i + seed)) return false;
    return true;
  }
  CVexaApp app_;
  SceneDoc doc_ = nullptr;
  SceneObject* target_ = nullptr;
};

TEST_F(DocumentLinksTest, ALinkIsReadThroughTheRegistryAndItsDataCopiedWhole) {
  const int16_t index = (*doc_)->registryIndex;
  ASSERT_GT(index, 2);
  ASSERT_EQ(TbLookupObject(index), doc_);
  Handle given = Section(3);
  const ShopLinkData data{7, {1.5f, -2.0f}, given};
  int32_t first = -1, second = -1;
  ASSERT_EQ(LinkAdd(doc_, target_, target_->keys, &data, &first), 0);
  ASSERT_EQ(LinkAdd(doc_, target_, target_->keys, &data, &second), 0);
  ShopLink* link = LinkAt(doc_, second);
  ASSERT_NE(link, nullptr);
  // The link's section record is its own: the caller may drop theirs.
  EXPECT_NE(link->section, given);
  DisposeHandle(given);
  EXPECT_TRUE(Holds(link->section, 3));
  EXPECT_EQ(TbLinkDataSection(link->data), link->section);

  // The entry, read by the place of its data and the document's index.
  LinkPlace place;
  TbLinkPlaceInit(&place);
  place.second = reinterpret_cast<intptr_t>(link->data);
  EXPECT_EQ(TbLinkPlaceSlot(nullptr, place.second), second);
  LinkEntry entry{};
  EXPECT_EQ(TbLinkFetchEntry(doc_, &place, index, &entry), 1);
  EXPECT_EQ(LoadLE16(entry.data), kLinkKindShop);
  EXPECT_EQ(static_cast<int32_t>(LoadLE32(entry.data + 4)), second);

  // A copy with the document: a new block naming the same slot, with a new
  // section record of the same bytes that later changes do not reach.
  LinkPlace copy;
  std::memset(&copy, 0x33, sizeof copy);
  ASSERT_EQ(TbLinkCopyData(doc_, link->data, index, &copy), noErr);
  EXPECT_EQ(copy.object, nullptr);
  EXPECT_EQ(copy.registryIndex, index);
  Handle block = reinterpret_cast<Handle>(copy.second);
  ASSERT_NE(block, nullptr);
  EXPECT_NE(block, link->data);
  EXPECT_EQ(TbLinkPlaceSlot(nullptr, copy.second), second);
  Handle record = TbLinkDataSection(block);
  ASSERT_NE(record, nullptr);
  EXPECT_NE(record, link->section);
  EXPECT_TRUE(Holds(record, 3));
  (*link->section)[0] = 99;
  EXPECT_TRUE(Holds(record, 3));
  DisposeHandle(record);
  DisposeHandle(block);

  // A place whose slot holds no link copies nothing.
  EXPECT_EQ(LinkRemove(doc_, first), 0);
  Handle stale = nullptr;
  ASSERT_EQ(NewHandleClear(kLinkDataMinSize, &stale), noErr);
  place.second = reinterpret_cast<intptr_t>(stale);
  TbLinkPlaceSetSlot(&place, first);
  ASSERT_EQ(TbLinkCopyData(doc_, stale, index, &copy), noErr);
  EXPECT_EQ(copy.second, 0);
  DisposeHandle(stale);
  EXPECT_EQ(LinkRemove(doc_, second), 0);
  EXPECT_EQ((*target_->keys)->typeData.linkCount, 0);
}

}  // namespace
}  // namespace apptest
