// The plain toolbar library: definitions, the tool table, bar lists,
// lookups, ids and titles, deleting bars.
#include "suite/ui/toolbar.h"

#include <cstring>

#include "tests/suite/ui/toolbar/toolfixture.h"

namespace {

using ToolbarLibTest = ToolbarTest;

// Each row stores a definition under its own id and reads it back. A given position lands in the
// docked point for a docked side and in the floating point for TB_SIDE_FLOAT; the other point
// keeps its default. So (40, 3) with TB_SIDE_LEFT leaves floating at (100, 100), and the unknown
// side 9 ends up as a floating bar.
TEST_F(ToolbarLibTest, DefinitionsKeepMaskedFlagsSidesAndPositions) {
  static const UINT ids[] = {32001, 0, 32002};
  POINT at{40, 3};
  struct Case {
    int side;
    const POINT* position;
    UINT dockBarId;
    POINT docked;
    POINT floating;
  } cases[] = {
      {TB_SIDE_TOP, nullptr, TB_DOCK_TOP, {0, TB_NO_POSITION}, {100, 100}},
      {TB_SIDE_BOTTOM, &at, TB_DOCK_BOTTOM, {40, 3}, {100, 100}},
      {TB_SIDE_LEFT, &at, TB_DOCK_LEFT, {40, 3}, {100, 100}},
      {TB_SIDE_RIGHT, nullptr, TB_DOCK_RIGHT, {0, TB_NO_POSITION}, {100, 100}},
      {TB_SIDE_FLOAT, &at, TB_DOCK_FLOAT, {0, TB_NO_POSITION}, {40, 3}},
      {9, nullptr, TB_DOCK_FLOAT, {0, TB_NO_POSITION}, {100, 100}},
  };
  UINT id = 100;
  for (const Case& c : cases) {
    ToolbarDefineBar("Def", id, ids, 3, TRUE, TRUE, c.side, c.position, 300);
    const ToolbarDefinition* d = ToolbarDefinitionById(id);
    ASSERT_NE(d, nullptr);
    EXPECT_EQ(d->dockBarId, c.dockBarId) << c.side;
    EXPECT_EQ(d->docked.x, c.docked.x) << c.side;
    EXPECT_EQ(d->docked.y, c.docked.y) << c.side;
    EXPECT_EQ(d->floating.x, c.floating.x) << c.side;
    EXPECT_EQ(d->floating.y, c.floating.y) << c.side;
    // The flag fields hold the masked bit, not 0 or 1, so a set resetLocked reads 2. Code that
    // compares such a field with TRUE would miss it.
    EXPECT_EQ(d->visible, 1u);
    EXPECT_EQ(d->resetLocked, 2u);
    EXPECT_EQ(d->predefined, 1u);
    EXPECT_EQ(d->wrapWidth, 300);
    EXPECT_EQ(d->ids, std::vector<UINT>(ids, ids + 3));
    ++id;
  }
  // The flag word of the lower-level call keeps each bit as it is.
  ToolbarAddDefinition("Flags", 200, nullptr, 0, 0xF | TB_DEF_BOTTOM, nullptr, TB_NO_WRAP);
  const ToolbarDefinition* d = ToolbarDefinitionById(200);
  ASSERT_NE(d, nullptr);
  // 0xF sets all four flags, and the masked values add up as 1 + 2 + 4 + 8 = 15.
  EXPECT_EQ(d->visible + d->resetLocked + d->flyoutStyle + d->menuVisibleOnly, 15u);
  EXPECT_EQ(d->menuVisibleOnly, 8u);
  EXPECT_EQ(d->dockBarId, TB_DOCK_BOTTOM);
}

TEST_F(ToolbarLibTest, FindDefinitionCopiesTheIds) {
  DefineFixtureBars();
  CString title;
  UINT* ids = nullptr;
  int count = 0;
  // Bar 11 is the fifth definition and titles start at string 279, hence 283. Its 31 ids include
  // the zeros that stand for separators. The array belongs to the caller, who frees it with
  // delete[].
  ASSERT_TRUE(ToolbarFindDefinition(11, &title, &ids, &count));
  EXPECT_EQ(count, 31);
  EXPECT_STREQ(title, RtLoadString(283));
  EXPECT_EQ(ids[0], 32001u);
  delete[] ids;
  EXPECT_FALSE(ToolbarFindDefinition(12, &title, &ids, &count));
  // TearDown calls ToolbarExit again, so a second call must be harmless.
  ToolbarExit();
  EXPECT_EQ(ToolbarDefinitionCount(), 0);
}

// The command id fills the slot of the bar's own orientation and becomes the current id. The
// opposite slot takes the other id if one is given. Without one, a horizontal bar falls back to
// the record's variant, which is 0 for 32010, while a vertical bar repeats the command id.
TEST_F(ToolbarLibTest, InitToolChoosesTheIdsOfEachForm) {
  struct Case {
    UINT command, other;
    BOOL horizontal;
    UINT horz, vert, current;
  } cases[] = {
      {kVariantA, 0, TRUE, kVariantA, kVariantB, kVariantA},  // the record's variant
      {kVariantA, 32009, TRUE, kVariantA, 32009, kVariantA},  // the given other id wins
      {kVariantA, 0, FALSE, kVariantA, kVariantA, kVariantA}, // vertical: horizontal = the id
      {kVariantB, kVariantA, FALSE, kVariantA, kVariantB, kVariantB},
      {32010, 0, TRUE, 32010, 0, 32010},
  };
  for (const Case& c : cases) {
    WBareToolItem* item = ToolbarCreateTool(c.command);
    ASSERT_NE(item, nullptr);
    ASSERT_TRUE(ToolbarInitTool(nullptr, item, c.command, c.other, c.horizontal));
    EXPECT_EQ(item->m_nHorzId, c.horz) << c.command << "/" << c.other;
    EXPECT_EQ(item->m_nVertId, c.vert) << c.command << "/" << c.other;
    EXPECT_EQ(item->m_nCurrentId, c.current) << c.command << "/" << c.other;
    // No bar holds this item, so the test has to dispose of it.
    item->Delete();
  }
  EXPECT_EQ(ToolbarCreateTool(40000), nullptr);
  WBareToolItem* item = ToolbarCreateTool(32001);
  // Init looks the id up in the tool table itself, so an item created for a known id is still
  // refused when given an unknown one.
  EXPECT_FALSE(ToolbarInitTool(nullptr, item, 40000, 0, TRUE));
  item->Delete();
}

TEST_F(ToolbarLibTest, FlyoutLookupsAnswerZeroForUnknownButtons) {
  // The 77 shows that a failed lookup really writes 0 and doesn't just leave the output alone.
  UINT out = 77;
  EXPECT_TRUE(ToolbarFlyoutBarOf(32103, &out));
  EXPECT_EQ(out, 5u);
  EXPECT_TRUE(ToolbarFlyoutDefaultTool(32103, &out));
  EXPECT_EQ(out, 32046u);
  EXPECT_FALSE(ToolbarFlyoutBarOf(32001, &out));
  EXPECT_EQ(out, 0u);
  // Set again because the previous failed lookup already left 0 here.
  out = 77;
  EXPECT_FALSE(ToolbarFlyoutDefaultTool(32001, &out));
  EXPECT_EQ(out, 0u);
}

TEST_F(ToolbarLibTest, FreeIdsAndNewTitlesCountFromOne) {
  EXPECT_EQ(ToolbarNextFreeBarId(frame), 1u);
  CString title;
  ASSERT_TRUE(ToolbarMakeBarTitle(frame, &title));
  CString first = CString(RtLoadString(IDS_TB_NEW_BAR)) + "1";
  EXPECT_STREQ(title, first);
  MakeBar(1, {}, first);
  MakeBar(3, {}, CString(RtLoadString(IDS_TB_NEW_BAR)) + "2");
  // Ids and title numbers are searched separately: ids 1 and 3 leave 2 free, while titles 1 and 2
  // are taken, so the next title ends in 3.
  EXPECT_EQ(ToolbarNextFreeBarId(frame), 2u);
  ASSERT_TRUE(ToolbarMakeBarTitle(frame, &title));
  EXPECT_STREQ(title, CString(RtLoadString(IDS_TB_NEW_BAR)) + "3");
}

TEST_F(ToolbarLibTest, LookupsByTitleAreExactAndByIdFindTheFirst) {
  WHalvoToolBar* a = MakeBar(4, {32001}, "Tools");
  WHalvoToolBar* b = MakeBar(5, {32002}, "tools");
  // The two titles differ only in case, so each lookup must be case-sensitive to find its own bar.
  EXPECT_EQ(ToolbarFindBar("Tools", frame), a);
  EXPECT_EQ(ToolbarFindBar("tools", frame), b);
  EXPECT_EQ(ToolbarFindBar("Tool", frame), nullptr);
  EXPECT_EQ(ToolbarFindBarById(5, frame), b);
  EXPECT_EQ(ToolbarFindBarById(6, frame), nullptr);
  // A null frame is the application's main frame.
  EXPECT_EQ(ToolbarFindBarById(4, nullptr), a);
  EXPECT_FALSE(ToolbarShowBarById(6, TRUE, frame));
  EXPECT_TRUE(ToolbarHasBars(frame));
}

TEST_F(ToolbarLibTest, ABarIdHeldByAnotherBarOfTheParentIsRefused) {
  WHalvoToolBar* a = MakeBar(4, {});
  // Creation still succeeds with a duplicate id; only the id is refused.
  WHalvoToolBar* b = MakeBar(4, {});
  EXPECT_EQ(a->GetBarId(), 4u);
  EXPECT_EQ(b->GetBarId(), 0u);  // the refusal leaves id 0
  EXPECT_FALSE(b->SetBarId(4));
  EXPECT_TRUE(b->SetBarId(5));
  EXPECT_TRUE(a->SetBarId(4));  // its own id again
}

TEST_F(ToolbarLibTest, PredefinedBarsCannotBeDeletedOthersLeaveTheList) {
  WHalvoToolBar* pre = MakeBar(1, {32001});
  pre->m_bPredefined = 1;
  WHalvoToolBar* user = MakeBar(2, {32001});
  EXPECT_FALSE(ToolbarDeleteBar(pre));
  // The handle is read before the deletion, since the bar object must not be used afterwards.
  HWND userWindow = user->m_hWnd;
  EXPECT_TRUE(ToolbarDeleteBar(user));
  EXPECT_FALSE(IsWindow(userWindow));
  ASSERT_EQ(ToolbarGetBarList(frame)->bars.size(), 1u);
  EXPECT_EQ(ToolbarGetBarList(frame)->bars[0], pre);
}

TEST_F(ToolbarLibTest, DestroyBarsEmptiesTheFramesListAndLeavesOtherFramesAlone) {
  MakeBar(1, {32001, 0, 32002});
  CFrameWnd other;
  RECT r{0, 0, 200, 100};
  ASSERT_TRUE(other.Create(nullptr, "Other", WS_POPUP, r));
  // Bar lists are kept per frame, so the bar made above doesn't show up here.
  EXPECT_FALSE(ToolbarHasBars(&other));
  ToolbarDestroyBars(&other);  // no list: nothing
  ToolbarDestroyBars(frame);
  EXPECT_FALSE(ToolbarHasBars(frame));
  other.DestroyWindow();
}

}  // namespace
