// The workshop editor reached through the hooks the start-up fills.
#include "app/shell/shophooks.h"
#include "app/shell/shopopen.h"
#include "app/shell/shopshape.h"
#include "app/shell/shopundo.h"
#include "app/shell/shopwin.h"
#include "engine/contour.h"
#include "engine/object.h"

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "mac/linktable.h"
#include "platform/gdi/wingdi.h"
#include "scene/artwork.h"
#include "scene/dochooks.h"
#include "scene/stream.h"
#include "tests/app/shell/commands/cmdfixture.h"
#include "tests/support/testsupport.h"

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

using Bytes = std::vector<uint8_t>;

void Put32(Bytes& b, size_t at, uint32_t v) {
  for (int i = 0; i < 4; ++i) b[at + i] = (uint8_t)(v >> (8 * i));
}
void Add16(Bytes& b, uint32_t v) {
  b.push_back((uint8_t)v);
  b.push_back((uint8_t)(v >> 8));
}
void Add32(Bytes& b, uint32_t v) {
  Add16(b, v & 0xFFFF);
  Add16(b, v >> 16);
}

// A Windows metafile of records (function, 16-bit words) and its end.
Bytes Wmf(const std::vector<std::pair<uint16_t, std::vector<int>>>& records) {
  Bytes b;
  for (uint32_t w : {1u, 9u, 0x300u}) Add16(b, w);
  Add32(b, 0);
  Add16(b, 10);
  Add32(b, 0);
  Add16(b, 0);
  for (const auto& r : records) {
    Add32(b, 3 + (uint32_t)r.second.size());
    Add16(b, r.first);
    for (int w : r.second) Add16(b, (uint16_t)w);
  }
  Add32(b, 3);
  Add16(b, 0);
  Put32(b, 6, (uint32_t)(b.size() / 2));
  return b;
}

// An enhanced metafile of 0..1000 units holding one triangle.
Bytes EmfTriangle() {
  Bytes b(108, 0);
  Put32(b, 0, EMR_HEADER);
  Put32(b, 4, 108);
  Put32(b, 16, 1000);
  Put32(b, 20, 1000);
  Put32(b, 32, 26458);
  Put32(b, 36, 26458);
  Put32(b, 40, ENHMETA_SIGNATURE);
  Put32(b, 44, 0x10000);
  b[56] = 10;
  // EMR_POLYGON (3): bounds, three points.
  for (uint32_t w : {3u, 52u, 0u, 0u, 1000u, 1000u, 3u, 0u, 0u, 1000u, 0u, 500u, 900u}) Add32(b, w);
  for (uint32_t w : {14u, 20u, 0u, 16u, 20u}) Add32(b, w);
  Put32(b, 48, (uint32_t)b.size());
  Put32(b, 52, 3);
  return b;
}

// Artwork files through the import as the workshop runs it, each with
// what the user is told: a drawing that imports says nothing, one that
// holds no outline gives alert 201, and a damaged file says that it could
// not be read (not that its filter is missing).
TEST_F(ShopConnectTest, AnArtworkImportSaysWhyNothingCameIn) {
  const Bytes square =
      Wmf({{0x020B, {0, 0}}, {0x020C, {1000, 1000}}, {0x0324, {4, 100, 100, 900, 100, 900, 900, 100, 900}}});
  const Bytes empty = Wmf({{0x020B, {0, 0}}, {0x020C, {1000, 1000}}});
  const Bytes emf = EmfTriangle();
  // The first half of the enhanced metafile: its header promises more.
  const Bytes halfEmf(emf.begin(), emf.begin() + (long)emf.size() / 2);
  // A record claiming more words than the file holds.
  Bytes cut = square;
  Put32(cut, 18 + 10 + 10, 4000);
  const std::string text = "@HalvoMF 401 0 0 1000 1000\r\n{\r\n@m 0 0 @L 1000 0 @l 1000 500 @cl @p\r\n}\r\n";
  const Bytes tmf(text.begin(), text.end());
  testsupport::ScratchDir dir;
  struct Case {
    const char* name;
    const Bytes* bytes;
    bool imports;
    std::string box;
  } cases[] = {
      {"square.wmf", &square, true, ""},
      {"triangle.emf", &emf, true, ""},
      {"empty.wmf", &empty, false, Text(201)},
      {"half.emf", &halfEmf, false, "The file could not be read: it may be damaged."},
      {"cut.wmf", &cut, false, "The file could not be read: it may be damaged."},
      // No text metafile filter is shipped here: the filter is missing.
      {"square.tmf", &tmf, false, "No filter knows the format of this file."},
  };
  SceneObject* o = Extruded();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string path = dir.file(c.name);
    testsupport::WriteFileBytes(path, std::string(c.bytes->begin(), c.bytes->end()));
    ShopOpen(o, kShopModeExtrusion);
    ShopActivateWindow(ShopGetWindowPort(kShopWinSection), true);
    const int before = ShopGetSectionShape()->count;
    HeadlessClearMessageBoxes();
    ShopImportFileName = path.c_str();
    const EngStatus status = OlsImportArtwork();
    Pump();
    if (c.imports) {
      EXPECT_EQ(status, 0);
      EXPECT_GT(ShopGetSectionShape()->count, before);
      EXPECT_TRUE(BoxTexts().empty()) << (BoxTexts().empty() ? "" : BoxTexts()[0]);
    } else {
      EXPECT_EQ(status, 0x40000);
      EXPECT_EQ(ShopGetSectionShape()->count, before);
      ASSERT_EQ(BoxTexts().size(), 1u);
      EXPECT_EQ(BoxTexts()[0], c.box);
    }
    ShopImportFileName = nullptr;
    ShopSetCancelled(true);
    ShopClose(o);
  }
  ScnDisposeObjectTree(o);
}

}  // namespace
