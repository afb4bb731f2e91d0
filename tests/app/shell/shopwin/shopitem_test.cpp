// The workshop item's stored form: its framing with the workshop closed and
// open, shapes read after existing nodes, the shift onto existing curves,
// and the refusals that leave the shapes as they were.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "app/shell/shopitem.h"
#include "app/shell/shopopen.h"
#include "app/shell/shopshape.h"
#include "app/shell/shopwin.h"
#include "engine/contour.h"
#include "engine/object.h"
#include "platform/mfc/archive.h"
#include "platform/mfc/exceptions.h"
#include "platform/mfc/memfile.h"
#include "scene/stream.h"
#include "tests/app/shell/commands/cmdfixture.h"

namespace cmdtest {
namespace {

std::string Store(CShopCntrItem& item) {
  CMemFile file;
  {
    CArchive ar(&file, CArchive::store, 512);
    item.Serialize(ar);
    ar.Close();
  }
  const DWORD n = file.GetLength();
  BYTE* bytes = file.Detach();
  std::string out(reinterpret_cast<const char*>(bytes), n);
  free(bytes);
  return out;
}

// Reads the bytes into the item; the archive exception's cause, or -1 for a
// clean read, -2 for another exception.
int Load(CShopCntrItem& item, const std::string& bytes) {
  std::vector<BYTE> copy(bytes.begin(), bytes.end());
  CMemFile file(copy.data(), (UINT)copy.size());
  CArchive ar(&file, CArchive::load, 512);
  try {
    item.Serialize(ar);
  } catch (CArchiveException* e) {
    const int cause = e->m_cause;
    e->Delete();
    return cause;
  } catch (CException* e) {
    e->Delete();
    return -2;
  }
  return -1;
}

class ShopItemTest : public CommandTest {
 protected:
  void TearDown() override {
    if (ShopActive()) {
      ShopSetCancelled(true);
      ShopSetEditing(false);
      ShopClose(object_);
    }
    if (object_) ScnDisposeObjectTree(object_);
    object_ = nullptr;
    CommandTest::TearDown();
  }
  // The workshop open in extrusion mode on a triangle section.
  void Open() {
    object_ = EngNewObject(kObjExtrude);
    Contour tri = {}, none = {};
    EngAddContourPoint(&tri, -1, -1, kPointCorner);
    EngAddContourPoint(&tri, 1, -1, kPointSmooth);
    EngAddContourPoint(&tri, 0, 1, kPointCorner);
    EngNewObjectOutline(object_, &none, &none, &none, &none, &tri);  // takes the lists
    ShopOpen(object_, kShopModeExtrusion);
    ASSERT_EQ(ShopActive(), 1);
    ASSERT_NE(ShopGetCurrentShape(), nullptr);
    ASSERT_EQ(ShopGetCurrentShape()->count, 3);
    ASSERT_EQ(ShopGetCurrentPartner(), nullptr);
  }
  SceneObject* object_ = nullptr;
};

uint16_t Word(const std::string& b, size_t at) { return uint16_t((uint8_t)b[at] | ((uint8_t)b[at + 1] << 8)); }

TEST_F(ShopItemTest, ClosedWorkshopStoresTheFramingOnly) {
  CShopCntrItem item;
  item.m_rect = RECT{1, 2, 3, 4};
  item.m_flags = 0x81;
  const std::string bytes = Store(item);
  ASSERT_EQ(bytes.size(), 26u);
  EXPECT_EQ(Word(bytes, 0), 0x5150);
  EXPECT_EQ(bytes.substr(2, 4), std::string(4, '\0'));
  CShopCntrItem back;
  EXPECT_EQ(Load(back, bytes), -1);
  EXPECT_EQ(back.m_rect.left, 1);
  EXPECT_EQ(back.m_rect.bottom, 4);
  EXPECT_EQ(back.m_flags, 0x81u);
  EXPECT_EQ(Store(back), bytes);
}

TEST_F(ShopItemTest, ABadMagicThrowsTheGenericArchiveException) {
  CShopCntrItem item;
  std::string bytes = Store(item);
  bytes[0] = 0x51;
  CShopCntrItem back;
  EXPECT_EQ(Load(back, bytes), (int)CArchiveException::genericException);
  // A block that ends inside the framing is refused too.
  EXPECT_GE(Load(back, Store(item).substr(0, 10)), 0);
}

TEST_F(ShopItemTest, OpenWorkshopAddsTheShapeAndItsMissingPartner) {
  Open();
  CShopCntrItem item;
  const std::string bytes = Store(item);
  // 26 + the 3-node shape (2 + 16 + 72 + 4) + no partner (2).
  ASSERT_EQ(bytes.size(), 26u + 94u + 2u);
  EXPECT_EQ(Word(bytes, 26), 3);
  EXPECT_EQ(Word(bytes, 26 + 94), 0xFFFF);
}

TEST_F(ShopItemTest, ReadShapesGoAfterTheNodesWithTheirBoundsAndFlags) {
  Open();
  ShopShape* section = ShopGetCurrentShape();
  // Two more nodes: five before the read.
  ShopShapeAddPointB(section, 0.5f, 0.5f, 0);
  ShopShapeAddPointB(section, 0.6f, 0.5f, 0);
  ASSERT_EQ(section->count, 5);
  // A stored item of three nodes at places of their own.
  CShopCntrItem item;
  item.m_rect = RECT{-500, -500, -400, -400};  // not the curves' box: no shift
  ShopShape stored = *section;
  ShopShape* three = ShopShapeNew();
  ShopShapeAddPointB(three, 0.1f, 0.2f, kShopNodeCurve);
  ShopShapeAddPointB(three, 0.3f, 0.4f, kShopNodeBreak);
  ShopShapeAddPointB(three, 0.5f, 0.6f, kShopNodeSelected);
  three->left = 11, three->top = 12, three->right = 13, three->bottom = 14;
  three->flags = 1 | kShopShapePointMode | kShopShapeMirrored;
  std::string bytes;
  {
    CMemFile file;
    {
      CArchive ar(&file, CArchive::store, 512);
      ar << (WORD)0x5150 << (DWORD)0 << (LONG)-500 << (LONG)-500 << (LONG)-400 << (LONG)-400 << (DWORD)1;
      CShopCntrItem::SerializeShape(ar, &three, 0, 0);
      ShopShape* none = nullptr;
      CShopCntrItem::SerializeShape(ar, &none, 0, 0);
      ar.Close();
    }
    const DWORD n = file.GetLength();
    BYTE* b = file.Detach();
    bytes.assign(reinterpret_cast<const char*>(b), n);
    free(b);
  }
  (void)stored;
  ASSERT_EQ(Load(item, bytes), -1);
  ASSERT_EQ(section->count, 8);
  const ShopNode* n = ShopShapeNodeAt(section, 5);
  ASSERT_NE(n, nullptr);
  EXPECT_FLOAT_EQ(n->x, 0.1f);
  EXPECT_EQ(n->flags, (uint32_t)kShopNodeCurve);
  EXPECT_EQ(n->h, three->first->h);
  EXPECT_EQ(ShopShapeNodeAt(section, 6)->flags, (uint32_t)kShopNodeBreak);
  EXPECT_EQ(ShopShapeNodeAt(section, 7)->flags, (uint32_t)kShopNodeSelected);
  EXPECT_EQ(section->left, 11);
  EXPECT_EQ(section->bottom, 14);
  EXPECT_EQ(section->flags & (1u | 8u), 1u | 8u);
  EXPECT_TRUE(section->flags & kShopShapeActive);
  EXPECT_FALSE(section->flags & kShopShapePointMode);
  ShopShapeFree(three);
}

TEST_F(ShopItemTest, APasteOntoTheCurvesIsShiftedByTen) {
  Open();
  ShopShape* section = ShopGetCurrentShape();
  CShopCntrItem item;
  item.m_rect = ShopPairBounds(section, nullptr);
  const std::string bytes = Store(item);  // the curves as they stand
  const int32_t h0 = section->first->h, v0 = section->first->v;
  ASSERT_EQ(Load(item, bytes), -1);
  ASSERT_EQ(section->count, 6);
  const ShopNode* n = ShopShapeNodeAt(section, 3);
  EXPECT_EQ(n->h, h0 + 10);
  EXPECT_EQ(n->v, v0 + 10);
  const Vec2 w = ShopScreenToWorld(n->h, n->v);
  EXPECT_FLOAT_EQ(n->x, w.x);
  EXPECT_FLOAT_EQ(n->y, w.y);
}

TEST_F(ShopItemTest, ShortBlocksAndHugeCountsAppendNothing) {
  Open();
  ShopShape* section = ShopGetCurrentShape();
  CShopCntrItem item;
  item.m_rect = RECT{-500, -500, -400, -400};
  const std::string whole = Store(item);
  // Cut inside the second node of the stored shape.
  EXPECT_GE(Load(item, whole.substr(0, 26 + 18 + 24 + 10)), 0);
  EXPECT_EQ(section->count, 3);
  // A count that would pass 32,767 nodes.
  std::string huge = whole;
  huge[26] = (char)0xFE;
  huge[27] = (char)0x7F;  // 32766 + 3 existing
  EXPECT_GE(Load(item, huge), 0);
  EXPECT_EQ(section->count, 3);
}

}  // namespace
}  // namespace cmdtest
