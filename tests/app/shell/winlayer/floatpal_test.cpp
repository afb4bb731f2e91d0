// The floating layer window: made only over a frame whose group window can
// be made, placed from the preferences cut to the screen, refreshed by the
// notifications, shown through the rollup manager or at its stored place;
// and its surface list's entries.
#include "app/shell/floatpal.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "app/edit/notify.h"
#include "engine/selection.h"
#include "engine/surface.h"
#include "mac/resources.h"
#include "mac/shellhooks.h"
#include "mac/utilities.h"
#include "platform/base/byteorder.h"
#include "platform/resource/libloader.h"
#include "platform/user/controls.h"
#include "scene/prefs.h"
#include "tests/app/shell/enginefix.h"
#include "tests/platform/user/fixture.h"
#include "tests/support/testsupport.h"

namespace {

HWND gFrame = nullptr;
HWND gGroup = nullptr;
HWND gList = nullptr;
// Makes the group hook return null, as if the rollup could not be created.
bool gGroupFails = false;
// Counts calls of the controls hook, which stands for one refresh of the palette each.
int gRefreshes = 0;
std::vector<std::string> gCalls;

// Each test starts with no frame, so a test that wants a palette must set gFrame first.
class FloatPalTest : public EngineResourceTest {
 protected:
  void SetUp() override {
    EngineResourceTest::SetUp();
    if (HasFatalFailure()) return;
    OSErr status = 0;
    PrefsInit(&status);
    // The notification test broadcasts through this table, so it has to exist before the palette
    // does.
    ASSERT_EQ(NtfInit(), 0);
    gFrame = nullptr;
    gGroup = nullptr;
    gList = nullptr;
    gGroupFails = false;
    gRefreshes = 0;
    gCalls.clear();
    TbShellHooks shell{};
    // Reads the global at call time, so a test can add the frame after the hooks are in place.
    shell.sceneFrameWindow = [] { return gFrame; };
    TbSetShellHooks(&shell);
    TbFloaterHooks h{};
    h.createGroupRollup = [](HWND frame) -> HWND {
      if (gGroupFails) return nullptr;
      // The 120 x 300 size at the origin is the group's own place, which the placement test
      // expects whenever the stored rectangle is not used.
      gGroup = CreateWindowExA(0, "Rec", "group", WS_POPUP | WS_VISIBLE, 0, 0, 120, 300, frame, nullptr, nullptr,
                               nullptr);
      // A child of the group, so it is destroyed along with it and gList then holds a dead handle
      // until the next creation.
      gList = CreateWindowExA(0, "ListBox", "", WS_CHILD | WS_VISIBLE, 0, 0, 100, 200, gGroup, nullptr, nullptr,
                              nullptr);
      return gGroup;
    };
    h.destroyGroupRollup = [](HWND group) { DestroyWindow(group); };
    h.rollupManagerExists = [] { return 1; };
    h.showThroughManager = [](int32_t id) { gCalls.push_back("manager " + std::to_string(id)); };
    h.detachFromGroup = [](HWND) { gCalls.push_back("detached"); };
    // Only the list is supplied; the null combo and third control mean a refresh has to cope
    // without them.
    h.controls = [](HWND, HWND* combo, HWND* list, HWND* third) {
      ++gRefreshes;
      *combo = nullptr;
      *list = gList;
      *third = nullptr;
    };
    TbSetFloaterHooks(&h);
  }
  void TearDown() override {
    // Goes before the hooks are removed, because disposing of the palette destroys the group
    // through destroyGroupRollup.
    TbDisposeFloatingPalette();
    TbSetFloaterHooks(nullptr);
    TbSetShellHooks(nullptr);
    NtfExit();
    // The selection is dropped before the surfaces are disposed of, and the list head is cleared
    // last so the next test starts with an empty list.
    EngClearSelection();
    for (Surface s : surfaces_) EngDisposeSurface(s);
    EngSetSurfaceList(nullptr);
    EngineResourceTest::TearDown();
  }
  // Builds the name as a length byte followed by the characters: "Red" becomes 3, 'R', 'e', 'd'.
  // The surface is kept in surfaces_ for TearDown to dispose of.
  Surface AddSurface(const char* name, int16_t type) {
    Surface s = EngNewSurface();
    EngInitSurface(s, type);
    Str255 n;
    n[0] = (unsigned char)std::strlen(name);
    std::memcpy(n + 1, name, n[0]);
    EngSetSurfaceName(s, n);
    EngAddSurface(s);
    surfaces_.push_back(s);
    return s;
  }
  // The stored floater placement, open, with the rectangle.
  void StorePlace(RECT r) {
    // The record holds five little-endian 32-bit values: the open flag at 0, then left, top, right
    // and bottom at 4, 8, 12 and 16.
    uint8_t* p = PrefsBytes() + kPrefsFloaterPlace;
    StoreLE32(p, 1);
    StoreLE32(p + 4, (uint32_t)r.left);
    StoreLE32(p + 8, (uint32_t)r.top);
    StoreLE32(p + 12, (uint32_t)r.right);
    StoreLE32(p + 16, (uint32_t)r.bottom);
  }
  static std::string Entry(HWND list, int i) {
    // LB_GETTEXT takes no buffer size; 256 bytes hold the longest name a length byte allows, 255,
    // and the closing zero.
    char text[256] = {};
    SendMessageA(list, LB_GETTEXT, (WPARAM)i, (LPARAM)text);
    return text;
  }
  std::vector<Surface> surfaces_;
};

TEST_F(FloatPalTest, MadeOnlyOverAFrameWhoseGroupWindowCanBeMade) {
  EXPECT_EQ(TbCreateFloatingPalette(), 0);  // no frame yet
  EXPECT_EQ(TbFloatingPaletteExists(), 0);
  gFrame = TopLevel();
  gGroupFails = true;
  EXPECT_EQ(TbCreateFloatingPalette(), 0);
  EXPECT_EQ(TbFloatingPaletteVisible(), 0);
  // The idle handler's next try succeeds, and a further one changes nothing.
  gGroupFails = false;
  EXPECT_EQ(TbCreateFloatingPalette(), 1);
  HWND first = gGroup;
  // 0 here means nothing was made, not that the palette is missing; the unchanged handle below
  // shows the first group was kept.
  EXPECT_EQ(TbCreateFloatingPalette(), 0);
  EXPECT_EQ(gGroup, first);
  EXPECT_EQ(TbFloatingPaletteVisible(), 1);
  TbDisposeFloatingPalette();
  EXPECT_FALSE(IsWindow(first));
  EXPECT_EQ(TbFloatingPaletteExists(), 0);
}

// A group window destroyed by its owner (the rollup manager) leaves the
// palette missing: the idle handler's next call makes it again.
TEST_F(FloatPalTest, AGroupWindowDestroyedElsewhereIsMadeAgain) {
  gFrame = TopLevel();
  ASSERT_EQ(TbCreateFloatingPalette(), 1);
  HWND first = gGroup;
  DestroyWindow(first);
  EXPECT_EQ(TbFloatingPaletteExists(), 0);
  EXPECT_EQ(TbFloatingPaletteVisible(), 0);
  ASSERT_EQ(TbCreateFloatingPalette(), 1);
  EXPECT_NE(TbFloatingPaletteWindow(), first);
  EXPECT_EQ(TbFloatingPaletteWindow(), gGroup);
  EXPECT_EQ(TbFloatingPaletteExists(), 1);
  TbDisposeFloatingPalette();
}

TEST_F(FloatPalTest, StoredPlacementIsCutToTheScreen) {
  gFrame = TopLevel();
  RECT screen;
  TbGetScreenBounds(&screen);
  // Keeps the first case, whose right edge is 190, clear of the cut.
  ASSERT_GT(screen.right, 200);
  // On a screen 1000 wide the second case stores 950 to 1100 and expects 950 to 1000: the right
  // edge is cut and the window is not moved left.
  struct Case {
    uint32_t restoreBit;
    RECT stored;
    RECT expected;
    int32_t placed;
  } cases[] = {
      {1, RECT{40, 50, 190, 400}, RECT{40, 50, 190, 400}, 1},
      {1, RECT{screen.right - 50, 10, screen.right + 100, 300}, RECT{screen.right - 50, 10, screen.right, 300}, 1},
      {0, RECT{40, 50, 190, 400}, RECT{0, 0, 120, 300}, 0},  // the group's own place
      // Nothing stored yet (a fresh record), or nothing of it on the
      // screen: the group's own place, not a window shrunk to nothing.
      {1, RECT{0, 0, 0, 0}, RECT{0, 0, 120, 300}, 0},
      {1, RECT{screen.right + 10, 10, screen.right + 100, 300}, RECT{0, 0, 120, 300}, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.restoreBit);
    // Bit 0 of the options decides whether the stored place is used; the other bits are kept.
    PrefsSetOptions((PrefsGetOptions() & ~1u) | c.restoreBit);
    StorePlace(c.stored);
    ASSERT_EQ(TbCreateFloatingPalette(), 1);
    RECT r;
    TbGetFloatingPaletteRect(&r);
    EXPECT_EQ(r.left, c.expected.left);
    EXPECT_EQ(r.top, c.expected.top);
    EXPECT_EQ(r.right, c.expected.right);
    EXPECT_EQ(r.bottom, c.expected.bottom);
    EXPECT_EQ(TbFloatingPalettePlaced(), c.placed);
    // Without this the next case's creation would return 0 and its stored place would not be read.
    TbDisposeFloatingPalette();
  }
}

TEST_F(FloatPalTest, ShownThroughTheManagerOrAtTheStoredPlace) {
  gFrame = TopLevel();
  PrefsSetOptions(PrefsGetOptions() & ~1u);  // not placed at creation
  ASSERT_EQ(TbCreateFloatingPalette(), 1);
  // Laid out like the stored record, with the open flag left 0; the rectangle is 300, 20 to 420,
  // 320.
  uint8_t place[kPrefsPlaceSize] = {};
  StoreLE32(place + 4, 300);
  StoreLE32(place + 8, 20);
  StoreLE32(place + 12, 420);
  StoreLE32(place + 16, 320);
  TbShowFloatingPalette(place);
  EXPECT_EQ(gCalls, std::vector<std::string>({"detached"}));
  RECT r;
  TbGetFloatingPaletteRect(&r);
  EXPECT_EQ(r.left, 300);
  EXPECT_EQ(r.top, 20);
  EXPECT_EQ(TbFloatingPalettePlaced(), 1);
  // Placed now: the manager shows it; an empty rectangle does too.
  gCalls.clear();
  TbShowFloatingPalette(place);
  TbDisposeFloatingPalette();
  // A new palette starts unplaced again because bit 0 is still clear, so here it is the empty
  // rectangle alone that leads to the manager.
  ASSERT_EQ(TbCreateFloatingPalette(), 1);
  uint8_t empty[kPrefsPlaceSize] = {};
  TbShowFloatingPalette(empty);
  EXPECT_EQ(gCalls, std::vector<std::string>({"manager 232", "manager 232"}));
}

TEST_F(FloatPalTest, NotificationsRefreshTheSurfaceList) {
  AddSurface("Red", 0);
  AddSurface("Glass", 3);
  Surface blend = AddSurface("Blend", 0);
  (*blend)->name[0] = 255;  // a temporary blend: its length byte is a mark
  AddSurface("Metal", 1);   // kind 1 is not listed
  gFrame = TopLevel();
  ASSERT_EQ(TbCreateFloatingPalette(), 1);
  for (int32_t event : {4, 7, 11, 12, 14, 15, 16, 17, 20}) {
    // Taken afresh for each event, so refreshes made during creation do not count and each event
    // must cause exactly one.
    const int before = gRefreshes;
    NtfBroadcast(event, nullptr);
    EXPECT_EQ(gRefreshes, before + 1) << event;
  }
  const int before = gRefreshes;
  // An event outside the list above must leave the palette alone.
  NtfBroadcast(5, nullptr);
  EXPECT_EQ(gRefreshes, before);
  ASSERT_NE(gList, nullptr);
  Str255 none, inherit;
  TbGetString(kTxtSurfaceNone, none);
  TbGetString(kTxtSurfaceInherit, inherit);
  std::vector<std::string> entries;
  for (int i = 0; i < (int)SendMessageA(gList, LB_GETCOUNT, 0, 0); ++i) entries.push_back(Entry(gList, i));
  std::vector<std::string> expected;
  if (none[0]) expected.push_back(std::string((const char*)none + 1, none[0]));
  if (inherit[0]) expected.push_back(std::string((const char*)inherit + 1, inherit[0]));
  // A missing text would shift the surface entries and the fixed index 1 used below.
  ASSERT_EQ(expected.size(), 2u) << "texts 143 and 144";
  // The surfaces of kinds 0 and 3 in list order, without the blend.
  for (Surface s = EngGetSurfaceList(); s; s = (*s)->next) {
    if (((*s)->type != 0 && (*s)->type != 3) || s == blend) continue;
    expected.push_back(std::string((const char*)(*s)->name + 1, (*s)->name[0]));
  }
  // Two header texts plus Red and Glass; Blend and Metal are left out.
  ASSERT_EQ(expected.size(), 4u);
  EXPECT_EQ(entries, expected);
  EXPECT_EQ(SendMessageA(gList, LB_GETCURSEL, 0, 0), LB_ERR);

  // One selected object: its surface's entry is selected; a light's is not.
  Surface red = nullptr;
  for (Surface s : surfaces_)
    if ((*s)->name[1] == 'R') red = s;
  int redEntry = -1;
  for (int i = 0; i < (int)entries.size(); ++i)
    if (entries[(size_t)i] == "Red") redEntry = i;
  ASSERT_GE(redEntry, 2);
  struct Case {
    int16_t type;
    Surface surface;
    LRESULT selected;
  } cases[] = {{kObjCube, red, redEntry}, {kObjCube, kEngInheritSurface, 1}, {kObjLight, red, LB_ERR}};
  for (const Case& c : cases) {
    SceneObject* o = EngNewObject(c.type);
    o->surface = c.surface;
    EngSelectObject(o);
    // Called directly, since the test does not rely on selecting an object to cause a refresh.
    TbRefreshFloatingPalette();
    EXPECT_EQ(SendMessageA(gList, LB_GETCURSEL, 0, 0), c.selected) << c.type;
    EngClearSelection();
    // Detached before the object is deleted, because the fixture still owns the surface and
    // disposes of it in TearDown.
    o->surface = nullptr;
    EngDeleteObjectChain(o);
  }
}

TEST_F(FloatPalTest, SurfaceListEntries) {
  Surface red = AddSurface("Red", 0);
  Surface green = AddSurface("Green", 0);
  Surface glass = AddSurface("Glass", 3);
  Surface unlisted = AddSurface("Blue", 0);
  HWND top = TopLevel();
  HWND list = CreateWindowExA(0, "ListBox", "", WS_CHILD | WS_VISIBLE, 0, 0, 100, 100, top, nullptr, nullptr, nullptr);
  TbFillSurfaceListHeader(list);
  // The list box has no sort style, so after the two header entries Green lands at 2 and Red at 3.
  SendMessageA(list, LB_ADDSTRING, 0, (LPARAM) "Green");
  SendMessageA(list, LB_ADDSTRING, 0, (LPARAM) "Red");
  struct Case {
    Surface surface;
    int32_t entry;
  } cases[] = {{nullptr, 0}, {kEngInheritSurface, 1}, {glass, 0}, {green, 2}, {red, 3}, {unlisted, 0}};
  for (const Case& c : cases) EXPECT_EQ(TbFindSurfaceListItem(list, c.surface), c.entry) << c.entry;
  EXPECT_EQ(TbSurfaceListItem(list, 0), nullptr);
  EXPECT_EQ(TbSurfaceListItem(list, 1), kEngInheritSurface);
  EXPECT_EQ(TbSurfaceListItem(list, 2), green);
  EXPECT_EQ(TbSurfaceListItem(list, 3), red);
  // The list has four entries; an index past the end gives the same null as the "none" entry.
  EXPECT_EQ(TbSurfaceListItem(list, 9), nullptr);
  // A list whose window is gone: the inherited surface still gives 1, and
  // filling it does nothing.
  DestroyWindow(list);
  EXPECT_EQ(TbFindSurfaceListItem(list, kEngInheritSurface), 1);
  // Red was entry 3 while the window lived; now the lookup falls back to 0.
  EXPECT_EQ(TbFindSurfaceListItem(list, red), 0);
  TbFillSurfaceListHeader(list);
  TbFillSurfaceListHeader(nullptr);
}

}  // namespace
