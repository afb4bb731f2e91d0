// The workshop editor reached through the hooks the start-up fills.
#include "app/shell/shophooks.h"
#include "app/shell/shopopen.h"
#include "app/shell/shopshape.h"
#include "app/shell/shopundo.h"
#include "app/shell/shopwin.h"
#include "engine/contour.h"
#include "engine/object.h"
#include "mac/linktable.h"
#include "scene/artwork.h"
#include "scene/dochooks.h"
#include "scene/stream.h"
#include "tests/app/shell/commands/cmdfixture.h"

namespace {

using ShopConnectTest = cmdtest::CommandTest;

SceneObject* Extruded() {
  SceneObject* o = EngNewObject(kObjExtrude);
  Contour c = {};
  EngAddContourPoint(&c, -1, -1, kPointCorner);
  EngAddContourPoint(&c, 1, -1, kPointCorner);
  EngAddContourPoint(&c, 0, 1, kPointCorner);
  Contour none = {};
  EngNewObjectOutline(o, &none, &none, &none, &none, &c);
  return o;
}

TEST_F(ShopConnectTest, StartUpMakesTheWorkshopAndTheShellAsksIt) {
  ASSERT_NE(ShopGetWindowPort(kShopWinSection), nullptr);
  ASSERT_NE(ShopGetProfileShape(), nullptr);
  EXPECT_EQ(ShellShopActive(), 0);
  ASSERT_NE(gDocHooks.refreshShop, nullptr);
  ASSERT_NE(gArtShopHooks.shopMode, nullptr);
  SceneObject* o = Extruded();
  ShopOpen(o, kShopModeLathe);
  EXPECT_EQ(ShellShopActive(), 1);
  EXPECT_EQ(gArtShopHooks.shopMode(), 0);
  ShopSetCancelled(true);
  ShopClose(o);
  ShopOpen(o, kShopModeExtrusion);
  EXPECT_EQ(gArtShopHooks.shopMode(), 1);
  ShopSetCancelled(true);
  ShopClose(o);
  EXPECT_EQ(ShellShopActive(), 0);
  ScnDisposeObjectTree(o);
}

TEST_F(ShopConnectTest, StoredArtworkLandsInTheShapesOfTheMode) {
  SceneObject* o = Extruded();
  Contour art = {};
  EngAddContourPoint(&art, -0.5f, 0, kPointCorner);
  EngAddContourPoint(&art, -0.8f, 0.5f, kPointSmooth);
  // Mode 1: the current editing window's shape, added to.
  ShopOpen(o, kShopModeExtrusion);
  ShopActivateWindow(ShopGetWindowPort(kShopWinSection), true);
  ASSERT_EQ(gArtShopHooks.storeContours(&art, 1, 1), 0);
  // The two points, and the first again: a section is a closed figure.
  EXPECT_EQ(ShopGetSectionShape()->count, 6);
  EXPECT_TRUE(ShopShapeNodeAt(ShopGetSectionShape(), 4)->flags & kShopNodeCurve);
  EXPECT_FLOAT_EQ(ShopShapeNodeAt(ShopGetSectionShape(), 5)->x, -0.5f);
  EXPECT_FLOAT_EQ(ShopShapeNodeAt(ShopGetSectionShape(), 5)->y, 0.0f);
  EXPECT_FALSE(ShopShapeNodeAt(ShopGetSectionShape(), 5)->flags & kShopNodeCurve);
  ShopSetCancelled(true);
  ShopClose(o);
  // Mode 0: the profile takes the points and the partner its mirror; the
  // two are exchanged and the second pair copies them.
  ShopOpen(o, kShopModeLathe);
  ASSERT_EQ(gArtShopHooks.storeContours(&art, 0, 1), 0);
  ShopShape* profile = ShopGetProfileShape();
  ShopShape* partner = ShopGetProfilePartner();
  ASSERT_EQ(profile->count, 2);
  ASSERT_EQ(partner->count, 2);
  EXPECT_FLOAT_EQ(profile->first->x, 0.5f);
  EXPECT_FLOAT_EQ(partner->first->x, -0.5f);
  EXPECT_EQ(ShopGetSecondShape()->count, 2);
  EXPECT_FLOAT_EQ(ShopGetSecondShape()->first->x, 0.5f);
  ShopSetCancelled(true);
  ShopClose(o);
  EngFreeContourList(&art);
  ScnDisposeObjectTree(o);
}

TEST_F(ShopConnectTest, TheWorkshopHasNoLinkTableAndTakesThePendingPathOnce) {
  LinkPlace place;
  TbLinkPlaceInit(&place);
  LinkEntry entry;
  EXPECT_EQ(TbLinkFetchEntry(nullptr, &place, 1, &entry), 0);
  ShopImportFileName = "dropped.ai";
  ASSERT_NE(gArtShopHooks.takePendingPath, nullptr);
  EXPECT_STREQ(gArtShopHooks.takePendingPath(), "dropped.ai");
  EXPECT_EQ(gArtShopHooks.takePendingPath(), nullptr);
}

}  // namespace
