// The scene frame's view layouts: which pane holds each position, the view
// indexes, the default and stored pane sizes, switching layouts without
// making or losing views, the single-view mode and the layout commands.
#include "app/shell/layouts.h"

#include <gtest/gtest.h>

#include <memory>

#include "app/edit/vwwindows.h"
#include "mac/appstate.h"
#include "platform/user/headless.h"
#include "platform/user/winuser.h"
#include "scene/prefs.h"
#include "sceneframe.h"
#include "tests/platform/user/fixture.h"
#include "tests/support/testsupport.h"

namespace {

// Names a pane by its splitter, the inner or the outer one, and by its row and column there.
struct Place {
  bool inner;
  int row, col;
};
// [layout][position - 1]
const Place kPlaces[3][4] = {
    {{false, 0, 0}, {true, 0, 0}, {true, 2, 0}, {true, 1, 0}},
    {{false, 0, 0}, {false, 0, 1}, {false, 1, 0}, {false, 1, 1}},
    {{false, 0, 0}, {true, 0, 0}, {true, 0, 2}, {true, 0, 1}},
};
// View index by position, the same in all three layouts. The indexes run against the positions
// after the first: position 2 has index 3 and position 4 has index 1.
const int32_t kIndexAt[4] = {0, 3, 2, 1};

// SetUp leaves a frame object without a window. A test sets the preferences first and then makes
// the window, because the panes are built from the preferences at that moment.
class LayoutsTest : public UserTest {
 protected:
  void SetUp() override {
    UserTest::SetUp();
    TbInitModeFlags();
    ASSERT_TRUE(SceneViewRegisterClass());
    // The file name must be set before PrefsInit, so that the test works on a file in its own
    // scratch directory.
    PrefsSetFileName(dir_.file("prefs.bin").c_str());
    OSErr status = 0;
    PrefsInit(&status);
    ASSERT_EQ(status, 0);
    frame_ = std::make_unique<TestSceneFrame>();
  }
  void TearDown() override {
    // The window goes before its C++ object. A test may not have made a window at all, hence the
    // check of the handle.
    if (frame_ && frame_->m_hWnd) frame_->DestroyWindow();
    frame_.reset();
    // MFC keeps temporary CWnd objects for handles it was asked about. They are dropped here, once
    // the frame's windows are gone, so that none stays behind for the next test.
    AfxDeleteTempWindowMap();
    PrefsDispose();
    PrefsSetFileName(nullptr);
    TbInitModeFlags();
    UserTest::TearDown();
  }
  // The preferences' chosen and splitter layouts, then the frame.
  void MakeFrame(int32_t chosen, int32_t splitter, int width = 900, int height = 600) {
    // Both values must be in the preferences before Make, which builds the splitters from them.
    // Set afterwards, they would not change the panes already made.
    PrefsSetLayout(chosen);
    PrefsSetLayoutVariant(splitter);
    // A failed ASSERT returns from this helper alone, and the calling test goes on after the call.
    ASSERT_TRUE(frame_->Make(width, height));
  }
  // Looks the layouts up through frame_ at each call, so it stays right after a test replaces the
  // frame. A reference kept from before the replacement does not.
  SceneLayouts& L() { return frame_->layouts; }
  // Turns a position from 1 to 4 into the window the table expects there. For layout 0 and
  // position 3 the entry is {true, 2, 0}, so the answer is the inner splitter's bottom pane.
  CWnd* PaneOf(int32_t layout, int position) {
    const Place& p = kPlaces[layout][position - 1];
    return (p.inner ? L().Inner() : L().Outer()).GetPane(p.row, p.col);
  }
  // Every position answers the pane of the layout's table.
  void ExpectPlaces(int32_t layout) {
    for (int position = 1; position <= 4; ++position) {
      CSceneView* view = L().GetViewPane(position);
      ASSERT_NE(view, nullptr) << "layout " << layout << " position " << position;
      EXPECT_EQ(static_cast<CWnd*>(view), PaneOf(layout, position)) << "layout " << layout << " position " << position;
    }
  }
  // The current size is what the last layout gave the row or column. The ideal size, read with
  // GetColumnIdeal and GetRowIdeal, is what was asked for, and the two differ for a last pane that
  // takes the remainder.
  static int Cur(CSplitterWnd& s, bool column, int i) {
    int cur = 0, min = 0;
    if (column)
      s.GetColumnInfo(i, cur, min);
    else
      s.GetRowInfo(i, cur, min);
    return cur;
  }
  // A client rectangle starts at (0, 0), so its right and bottom are the width and height.
  static SIZE ClientSize(CWnd* w) {
    RECT r;
    GetClientRect(w->m_hWnd, &r);
    return SIZE{r.right, r.bottom};
  }

  testsupport::ScratchDir dir_;
  std::unique_ptr<TestSceneFrame> frame_;
};

TEST_F(LayoutsTest, EachLayoutPutsThePositionsInItsPanesWithTheirIndexes) {
  for (int32_t layout = 0; layout <= 2; ++layout) {
    SCOPED_TRACE(layout);
    // A new frame for each round makes the layout come from creation and not from a switch, which
    // other tests cover. In the first round the frame from SetUp has no window yet.
    if (frame_->m_hWnd) frame_->DestroyWindow();
    frame_ = std::make_unique<TestSceneFrame>();
    MakeFrame(layout, layout);
    EXPECT_EQ(L().SplitterLayout(), layout);
    EXPECT_EQ(L().ChosenLayout(), layout);
    ExpectPlaces(layout);
    for (int position = 1; position <= 4; ++position)
      EXPECT_EQ(L().GetViewPane(position)->GetViewIndex(), kIndexAt[position - 1]) << position;
    // Positions start at 1. The numbers just outside the range answer null and are not moved to
    // the nearest pane.
    EXPECT_EQ(L().GetViewPane(0), nullptr);
    EXPECT_EQ(L().GetViewPane(5), nullptr);
    // Outer pane (0, 0) is the active view; the outer splitter is the view pane.
    EXPECT_EQ(frame_->active, L().GetViewPane(1));
    EXPECT_EQ(frame_->GetViewPane(), &L().Outer());
  }
}

TEST_F(LayoutsTest, Layout0InA900By600ClientGivesHalfWidthsAndThirdHeights) {
  MakeFrame(0, 0);
  CSceneSplitter& outer = L().Outer();
  CSceneSplitter& inner = L().Inner();
  EXPECT_EQ(outer.GetRowCount(), 1);
  EXPECT_EQ(outer.GetColumnCount(), 2);
  EXPECT_EQ(inner.GetRowCount(), 3);
  EXPECT_EQ(inner.GetColumnCount(), 1);
  // The ideal sizes: 450 x 600, and three 450 x 200.
  EXPECT_EQ(outer.GetColumnIdeal(0), 450);
  EXPECT_EQ(outer.GetRowIdeal(0), 600);
  EXPECT_EQ(inner.GetColumnIdeal(0), 450);
  for (int r = 0; r < 3; ++r) EXPECT_EQ(inner.GetRowIdeal(r), 200) << r;
  // The last pane of each splitter gets what the bars leave: the outer bar
  // takes 6 pixels, the inner splitter's border 1 on each side, its bars
  // (no border share) 4 each.
  EXPECT_EQ(Cur(outer, true, 0), 450);
  EXPECT_EQ(Cur(outer, true, 1), 900 - 450 - 6);
  EXPECT_EQ(ClientSize(L().GetViewPane(1)).cx, 450);
  EXPECT_EQ(ClientSize(L().GetViewPane(1)).cy, 600);
  // The outer splitter's second column is 444 wide, and the border on the left and right takes 2
  // of that.
  EXPECT_EQ(ClientSize(&inner).cx, 442);
  EXPECT_EQ(Cur(inner, false, 0), 200);
  EXPECT_EQ(Cur(inner, false, 1), 200);
  // Of the 600 pixels of height the border takes 2, the first two rows 400 and the two bars 8,
  // which leaves 190.
  EXPECT_EQ(Cur(inner, false, 2), 598 - 400 - 8);
  EXPECT_EQ(ClientSize(L().GetViewPane(2)).cy, 200);
  EXPECT_EQ(ClientSize(L().GetViewPane(4)).cy, 200);
  // Position 3 is the bottom row, so it gets the 190 left over. Position 4 sits between it and
  // position 2 and keeps the full 200.
  EXPECT_EQ(ClientSize(L().GetViewPane(3)).cy, 190);
  EXPECT_EQ(ClientSize(L().GetViewPane(3)).cx, 442);
  EXPECT_EQ(inner.BorderShareX(), 0);
  EXPECT_EQ(inner.BorderShareY(), 0);
}

TEST_F(LayoutsTest, DraggingTheOuterBarResizesTheLargeViewAndTheInnerSplitter) {
  MakeFrame(0, 0);
  // The frame's client area is at (0, 0) of the screen; the outer bar runs
  // from x 450 to 455.
  HeadlessMouseMove(452, 300);
  // The press is 2 pixels into the bar and the release is at 402, so the bar moves 50 pixels left
  // and its edge goes from 450 to 400.
  HeadlessMouseDown(452, 300);
  HeadlessMouseMove(420, 300);
  HeadlessMouseMove(402, 300);
  HeadlessMouseUp(402, 300);
  Pump();
  EXPECT_EQ(Cur(L().Outer(), true, 0), 400);
  EXPECT_EQ(ClientSize(L().GetViewPane(1)).cx, 400);
  // The inner splitter takes up the width the first column gave away: 900 less 400, the bar's 6
  // and its own border of 2 is 492.
  EXPECT_EQ(ClientSize(&L().Inner()).cx, 900 - 400 - 6 - 2);
  EXPECT_EQ(ClientSize(L().GetViewPane(2)).cx, 900 - 400 - 6 - 2);
  // Stored, the drag is what comes back.
  ASSERT_TRUE(L().OnCommand(ID_VIEW_LAYOUT_STORE));
  int32_t s[kPrefsPaneSizeCount];
  PrefsGetPaneSizes(s);
  // In layout 0 the first stored number is the width of the outer splitter's first column.
  EXPECT_EQ(s[0], 400);
}

TEST_F(LayoutsTest, SwitchingAroundKeepsTheSameFourViewsAtTheSamePositions) {
  MakeFrame(0, 0);
  // Indexed by position, so element 0 stays unused.
  CSceneView* views[5] = {nullptr};
  for (int p = 1; p <= 4; ++p) views[p] = L().GetViewPane(p);
  // The round starts and ends in layout 0. On the way the inner splitter is emptied for the grid,
  // filled again as a row of three and then turned into a column of three.
  const UINT round[] = {ID_VIEW_LAYOUT_GRID, ID_VIEW_LAYOUT_TOP, ID_VIEW_LAYOUT_LEFT};
  const int32_t layoutOf[] = {1, 2, 0};
  for (int step = 0; step < 3; ++step) {
    SCOPED_TRACE(step);
    ASSERT_TRUE(L().OnCommand(round[step]));
    EXPECT_EQ(L().SplitterLayout(), layoutOf[step]);
    ExpectPlaces(layoutOf[step]);
    for (int p = 1; p <= 4; ++p) {
      // Equal pointers show that the views were moved between the splitters. Views made anew would
      // lose whatever is bound to them.
      EXPECT_EQ(L().GetViewPane(p), views[p]) << p;
      EXPECT_EQ(views[p]->GetViewIndex(), kIndexAt[p - 1]) << p;
      EXPECT_TRUE(IsWindowVisible(views[p]->m_hWnd)) << p;
    }
  }
}

TEST_F(LayoutsTest, TheGridHidesTheInnerSplitterOutOfTheWindowTree) {
  MakeFrame(0, 0);
  ASSERT_TRUE(L().OnCommand(ID_VIEW_LAYOUT_GRID));
  CSceneSplitter& inner = L().Inner();
  // The inner splitter's window outlives the switch, because a later layout puts the views back
  // into it.
  ASSERT_TRUE(IsWindow(inner.m_hWnd));
  EXPECT_FALSE(IsWindowVisible(inner.m_hWnd));
  // GA_PARENT gives the desktop for a window without a parent. GetParent would not do here, since
  // for a top-level window it answers the owner or null.
  EXPECT_EQ(GetAncestor(inner.m_hWnd, GA_PARENT), GetDesktopWindow());
  EXPECT_FALSE(IsChild(frame_->m_hWnd, inner.m_hWnd));
  EXPECT_EQ(GetWindow(inner.m_hWnd, GW_CHILD), nullptr);  // no view is left in it
  // Starts at 2 because position 1 is outer pane (0, 0) in all the layouts and has no need to
  // move.
  for (int p = 2; p <= 4; ++p) EXPECT_EQ(GetParent(L().GetViewPane(p)->m_hWnd), L().Outer().m_hWnd) << p;
  // Defaults of the grid: half the width and half the height.
  EXPECT_EQ(L().Outer().GetColumnIdeal(0), 450);
  EXPECT_EQ(L().Outer().GetRowIdeal(0), 300);
  EXPECT_EQ(ClientSize(L().GetViewPane(4)).cx, 900 - 450 - 6);
  EXPECT_EQ(ClientSize(L().GetViewPane(4)).cy, 600 - 300 - 6);
  // Back to layout 2: the inner splitter is outer pane (1, 0) and shown.
  ASSERT_TRUE(L().OnCommand(ID_VIEW_LAYOUT_TOP));
  EXPECT_TRUE(IsWindowVisible(inner.m_hWnd));
  EXPECT_EQ(GetParent(inner.m_hWnd), L().Outer().m_hWnd);
  // An MFC splitter finds a pane by its child window id, so the inner splitter must take the id of
  // row 1, column 0. With another id GetPane would not find it there.
  EXPECT_EQ(inner.GetDlgCtrlID(), L().Outer().IdFromRowCol(1, 0));
}

TEST_F(LayoutsTest, AGridMadeAtCreationIsOutOfTheTreeToo) {
  MakeFrame(1, 1);
  EXPECT_FALSE(IsWindowVisible(L().Inner().m_hWnd));
  EXPECT_FALSE(IsChild(frame_->m_hWnd, L().Inner().m_hWnd));
  ExpectPlaces(1);
}

TEST_F(LayoutsTest, AFreshPreferencesRecordOpensTheGrid) {
  // No layout is set here, so the frame opens with what the defaults hold.
  PrefsSetDefaults();
  ASSERT_TRUE(frame_->Make(900, 600));
  EXPECT_EQ(L().ChosenLayout(), 1);
  EXPECT_EQ(L().SplitterLayout(), 1);
  EXPECT_EQ(L().Outer().GetRowCount(), 2);
  EXPECT_EQ(L().Outer().GetColumnCount(), 2);
  ExpectPlaces(1);
  EXPECT_TRUE(L().IsChecked(ID_VIEW_LAYOUT_GRID));
  EXPECT_FALSE(L().IsChecked(ID_VIEW_LAYOUT_LEFT));
}

TEST_F(LayoutsTest, ASplitterLayoutOutsideTheArrangementsIsLayout0) {
  // The preferences accept 0-3 for the splitter layout; 3 has no panes.
  for (int32_t bad : {3, -1, 7}) {
    SCOPED_TRACE(bad);
    if (frame_->m_hWnd) frame_->DestroyWindow();
    frame_ = std::make_unique<TestSceneFrame>();
    // The chosen layout is a valid 0 in each round, so the splitter value alone is out of range.
    MakeFrame(0, bad);
    EXPECT_EQ(L().SplitterLayout(), 0);
    ExpectPlaces(0);
  }
}

TEST_F(LayoutsTest, TheStoredLayoutWithNothingStoredIsLayout0WithSizesOfOne) {
  // Starting from the grid makes the fall to layout 0 a real change of arrangement.
  MakeFrame(1, 1);
  PrefsSetLayout3Variant(0);
  // Zeros stand for nothing stored. The layout turns each of them into an ideal size of 1.
  const int32_t none[kPrefsPaneSizeCount] = {0, 0, 0, 0, 0, 0};
  PrefsSetPaneSizes(none);
  ASSERT_TRUE(L().OnCommand(ID_VIEW_LAYOUT_STORED));
  EXPECT_EQ(L().SplitterLayout(), 0);
  // The chosen layout tells which command was picked and the splitter layout how the panes are
  // arranged. They part here: the choice is the stored layout, the arrangement is 0.
  EXPECT_EQ(L().ChosenLayout(), kLayoutStored);
  EXPECT_EQ(PrefsGetLayout(), kLayoutStored);
  EXPECT_EQ(PrefsGetLayoutVariant(), 0);
  ExpectPlaces(0);
  CSceneSplitter& outer = L().Outer();
  CSceneSplitter& inner = L().Inner();
  EXPECT_EQ(outer.GetColumnIdeal(0), 1);
  EXPECT_EQ(outer.GetColumnIdeal(1), 1);
  for (int r = 0; r < 3; ++r) EXPECT_EQ(inner.GetRowIdeal(r), 1) << r;
  EXPECT_EQ(Cur(outer, true, 0), 1);
  EXPECT_EQ(Cur(inner, false, 0), 1);
  EXPECT_EQ(Cur(inner, false, 1), 1);
  // Check marks follow the chosen layout.
  EXPECT_TRUE(L().IsChecked(ID_VIEW_LAYOUT_STORED));
  EXPECT_FALSE(L().IsChecked(ID_VIEW_LAYOUT_LEFT));
  // Storing is an action and not a layout, so its command shows no check mark even while the
  // stored layout is chosen.
  EXPECT_FALSE(L().IsChecked(ID_VIEW_LAYOUT_STORE));
}

TEST_F(LayoutsTest, DamagedStoredSizesStayInsideTheFrame) {
  // The preferences file is read as it is: sizes may be negative or huge.
  const int32_t damaged[][kPrefsPaneSizeCount] = {
      {-5, -1, -7, -100, -2, -3},
      {0x7FFFFFFF, 0x7FFFFFFF, 0x7FFFFFFF, 0x7FFFFFFF, 0x7FFFFFFF, 0x7FFFFFFF},
      {int32_t(0x80000000), 10, int32_t(0x80000000), 20, int32_t(0x80000000), 30},
  };
  for (int32_t layout = 0; layout <= 2; ++layout) {
    // The three records are all negative, all the largest 32-bit value, whose sums would overflow,
    // and the smallest value alternating with small sizes. Each goes through all three layouts.
    for (const auto& sizes : damaged) {
      SCOPED_TRACE(layout);
      if (frame_->m_hWnd) frame_->DestroyWindow();
      frame_ = std::make_unique<TestSceneFrame>();
      PrefsSetPaneSizes(sizes);
      // This value picks the arrangement that the stored layout uses.
      PrefsSetLayout3Variant(layout);
      MakeFrame(kLayoutStored, layout);  // made with the stored sizes
      // The sizes are applied a second time, now through the command, so both creation and
      // switching meet the damaged numbers.
      ASSERT_TRUE(L().OnCommand(ID_VIEW_LAYOUT_STORED));
      ExpectPlaces(layout);
      for (int p = 1; p <= 4; ++p) {
        // The check is on bounds and not on exact sizes, since damaged input has no right answer
        // beyond staying within 900 by 600.
        const SIZE size = ClientSize(L().GetViewPane(p));
        EXPECT_GE(size.cx, 0) << p;
        EXPECT_LE(size.cx, 900) << p;
        EXPECT_GE(size.cy, 0) << p;
        EXPECT_LE(size.cy, 600) << p;
      }
    }
  }
}

TEST_F(LayoutsTest, StoringTheSizesKeepsWhatEachLayoutUses) {
  struct Case {
    UINT command;
    int32_t layout;
  } cases[] = {{ID_VIEW_LAYOUT_LEFT, 0}, {ID_VIEW_LAYOUT_GRID, 1}, {ID_VIEW_LAYOUT_TOP, 2}};
  MakeFrame(0, 0);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.layout);
    // Storing must overwrite all six numbers. A 77 left in a slot the layout has no use for would
    // show up below, where 0 is expected.
    const int32_t garbage[kPrefsPaneSizeCount] = {77, 77, 77, 77, 77, 77};
    PrefsSetPaneSizes(garbage);
    ASSERT_TRUE(L().OnCommand(c.command));
    ASSERT_TRUE(L().OnCommand(ID_VIEW_LAYOUT_STORE));
    EXPECT_EQ(PrefsGetLayout3Variant(), c.layout);
    int32_t s[kPrefsPaneSizeCount];
    PrefsGetPaneSizes(s);
    CSceneSplitter& o = L().Outer();
    CSceneSplitter& i = L().Inner();
    // The first three numbers are widths and the last three heights. Layout 0 takes its two widths
    // from the outer splitter and its three heights from the inner one.
    if (c.layout == 0) {
      EXPECT_EQ(s[0], Cur(o, true, 0));
      EXPECT_EQ(s[1], Cur(o, true, 1));
      EXPECT_EQ(s[2], 0);
      EXPECT_EQ(s[3], Cur(i, false, 0));
      EXPECT_EQ(s[4], Cur(i, false, 1));
      EXPECT_EQ(s[5], Cur(i, false, 2));
    } else if (c.layout == 1) {
      // The grid takes both widths and heights from the outer splitter, so the third of each is 0.
      EXPECT_EQ(s[0], Cur(o, true, 0));
      EXPECT_EQ(s[1], Cur(o, true, 1));
      EXPECT_EQ(s[2], 0);
      EXPECT_EQ(s[3], Cur(o, false, 0));
      EXPECT_EQ(s[4], Cur(o, false, 1));
      EXPECT_EQ(s[5], 0);
    } else {
      // Layout 2 is the reverse of layout 0: three widths from the inner splitter and two heights
      // from the outer one.
      EXPECT_EQ(s[0], Cur(i, true, 0));
      EXPECT_EQ(s[1], Cur(i, true, 1));
      EXPECT_EQ(s[2], Cur(i, true, 2));
      EXPECT_EQ(s[3], Cur(o, false, 0));
      EXPECT_EQ(s[4], Cur(o, false, 1));
      EXPECT_EQ(s[5], 0);
    }
    // Keeps the comparisons above from passing on panes that have collapsed to nothing.
    EXPECT_GT(s[0], 1);
  }
}

TEST_F(LayoutsTest, StoredSizesComeBackWithTheStoredLayout) {
  MakeFrame(0, 0);
  ASSERT_TRUE(L().OnCommand(ID_VIEW_LAYOUT_TOP));
  // The user moves the bars, stores, goes elsewhere and comes back.
  L().Inner().SetColumnInfo(0, 200, 1);
  L().Inner().SetColumnInfo(1, 250, 1);
  L().Outer().SetRowInfo(0, 350, 1);
  // SetColumnInfo and SetRowInfo set ideal sizes. RecalcLayout makes them current, and the current
  // sizes are what gets stored.
  L().Inner().RecalcLayout();
  L().Outer().RecalcLayout();
  ASSERT_TRUE(L().OnCommand(ID_VIEW_LAYOUT_STORE));
  int32_t stored[kPrefsPaneSizeCount];
  PrefsGetPaneSizes(stored);
  // Layout 0 puts its own sizes into the splitters, so the moved bars can come back from the
  // preferences alone.
  ASSERT_TRUE(L().OnCommand(ID_VIEW_LAYOUT_LEFT));
  ASSERT_TRUE(L().OnCommand(ID_VIEW_LAYOUT_STORED));
  EXPECT_EQ(L().SplitterLayout(), 2);
  ExpectPlaces(2);
  EXPECT_EQ(Cur(L().Inner(), true, 0), 200);
  EXPECT_EQ(Cur(L().Inner(), true, 1), 250);
  EXPECT_EQ(Cur(L().Outer(), false, 0), 350);
  // The sizes store again as they were.
  ASSERT_TRUE(L().OnCommand(ID_VIEW_LAYOUT_STORE));
  // Storing right after restoring must give the same six numbers. Otherwise the sizes would creep
  // with each round of storing and restoring.
  int32_t again[kPrefsPaneSizeCount];
  PrefsGetPaneSizes(again);
  for (int k = 0; k < kPrefsPaneSizeCount; ++k) EXPECT_EQ(again[k], stored[k]) << k;
}

TEST_F(LayoutsTest, TheLayoutCommandsSetTheFrameAndThePreferences) {
  MakeFrame(0, 0);
  struct Case {
    UINT command;
    int32_t layout;
  } cases[] = {{ID_VIEW_LAYOUT_TOP, 2}, {ID_VIEW_LAYOUT_GRID, 1}, {ID_VIEW_LAYOUT_LEFT, 0}};
  for (const Case& c : cases) {
    ASSERT_TRUE(L().OnCommand(c.command));
    EXPECT_EQ(L().ChosenLayout(), c.layout);
    EXPECT_EQ(L().SplitterLayout(), c.layout);
    EXPECT_EQ(PrefsGetLayout(), c.layout);
    EXPECT_EQ(PrefsGetLayoutVariant(), c.layout);
    EXPECT_TRUE(L().IsChecked(c.command));
    EXPECT_FALSE(L().IsChecked(ID_VIEW_LAYOUT_STORED));
  }
  // An id that is no layout command is answered with false, by both the handler and the check mark
  // query.
  EXPECT_FALSE(L().OnCommand(32878));
  EXPECT_FALSE(L().IsChecked(32878));
}

TEST_F(LayoutsTest, TheSingleViewModeAnswersTheActiveViewAndFreezesTheSplitters) {
  MakeFrame(0, 0);
  CSceneView* third = L().GetViewPane(3);
  // Any view but the first will do: with the first one active, a wrong answer for position 1 would
  // go unnoticed.
  frame_->active = third;
  TbSetModeFlags(kVwModeSingleView, 1);
  for (int p = 1; p <= 4; ++p) EXPECT_EQ(L().GetViewPane(p), third) << p;
  const int before = Cur(L().Outer(), true, 0);
  const int rowBefore = Cur(L().Inner(), false, 0);
  // The 100 is taken as the ideal width, but the layout that follows must leave the current width
  // as it was.
  L().Outer().SetColumnInfo(0, 100, 1);
  L().Outer().RecalcLayout();
  RECT was{};
  ::GetClientRect(L().Outer().m_hWnd, &was);
  // Resizing the frame must not move the frozen splitters either.
  frame_->SetWindowPos(nullptr, 0, 0, 700, 500, SWP_NOMOVE | SWP_NOZORDER);
  EXPECT_EQ(Cur(L().Outer(), true, 0), before);
  EXPECT_EQ(Cur(L().Inner(), false, 0), rowBefore);
  TbSetModeFlags(kVwModeSingleView, 0);
  EXPECT_EQ(L().GetViewPane(1), static_cast<CSceneView*>(L().Outer().GetPane(0, 0)));
  L().Outer().RecalcLayout();
  // Laid out again, the first column keeps its share of the resized frame.
  RECT now{};
  ::GetClientRect(L().Outer().m_hWnd, &now);
  ASSERT_NE(now.right, was.right);
  // The 100 asked for while frozen counts now, as a share of the old width: 100 of 900 is about
  // 0.11, or some 78 pixels of 700. The tolerance of 0.02 is about 14 pixels at that width.
  EXPECT_NEAR(double(Cur(L().Outer(), true, 0)) / now.right, 100.0 / was.right, 0.02);
}

// Resized, the frame's panes keep their shares of it: a maximised frame
// restored to a smaller size shows every view at its share, not the first
// one over all of it (the splitters kept absolute sizes), and maximised
// again each pane comes back to within a pixel of its size.
TEST_F(LayoutsTest, ThePanesKeepTheirSharesWhenTheFrameIsResized) {
  MakeFrame(0, 0);
  for (UINT command : {ID_VIEW_LAYOUT_LEFT, ID_VIEW_LAYOUT_GRID, ID_VIEW_LAYOUT_TOP}) {
    SCOPED_TRACE(command);
    // Each round starts from the large size, so the command lays its panes out there before they
    // are measured.
    frame_->SetWindowPos(nullptr, 0, 0, 1280, 1000, SWP_NOMOVE | SWP_NOZORDER);
    ASSERT_TRUE(L().OnCommand(command));
    RECT big[5]{};
    for (int p = 1; p <= 4; ++p) ::GetWindowRect(L().GetViewPane(p)->m_hWnd, &big[p]);
    frame_->SetWindowPos(nullptr, 0, 0, 640, 480, SWP_NOMOVE | SWP_NOZORDER);
    for (int p = 1; p <= 4; ++p) {
      RECT r{};
      ::GetWindowRect(L().GetViewPane(p)->m_hWnd, &r);
      // The frame shrinks to 1/2 of its width and 0.48 of its height, so a pane that keeps its
      // share stays near half. A third leaves room for the bars, which do not shrink.
      EXPECT_GT(r.right - r.left, (big[p].right - big[p].left) / 3) << "view " << p;
      EXPECT_GT(r.bottom - r.top, (big[p].bottom - big[p].top) / 3) << "view " << p;
    }
    frame_->SetWindowPos(nullptr, 0, 0, 1280, 1000, SWP_NOMOVE | SWP_NOZORDER);
    for (int p = 1; p <= 4; ++p) {
      RECT r{};
      ::GetWindowRect(L().GetViewPane(p)->m_hWnd, &r);
      // Sizes are whole pixels, so shrinking and growing back can round a pane slightly off. Two
      // pixels are allowed for that.
      EXPECT_NEAR(r.right - r.left, big[p].right - big[p].left, 2) << "view " << p;
      EXPECT_NEAR(r.bottom - r.top, big[p].bottom - big[p].top, 2) << "view " << p;
    }
  }
}

TEST_F(LayoutsTest, TheViewsAndBothSplittersAreKnownAsPanesInEveryLayout) {
  MakeFrame(0, 0);
  for (UINT command : {ID_VIEW_LAYOUT_LEFT, ID_VIEW_LAYOUT_GRID, ID_VIEW_LAYOUT_TOP}) {
    ASSERT_TRUE(L().OnCommand(command));
    for (int p = 1; p <= 4; ++p) EXPECT_TRUE(L().IsViewPaneOrSplitter(L().GetViewPane(p)->m_hWnd)) << p;
    EXPECT_TRUE(L().IsViewPaneOrSplitter(L().Outer().m_hWnd));
    // This must hold in the grid too, where the inner splitter is hidden and no longer a child of
    // the frame, so looking through the frame's children would miss it.
    EXPECT_TRUE(L().IsViewPaneOrSplitter(L().Inner().m_hWnd));
    EXPECT_FALSE(L().IsViewPaneOrSplitter(frame_->m_hWnd));
    EXPECT_FALSE(L().IsViewPaneOrSplitter(nullptr));
  }
}

TEST_F(LayoutsTest, ASplitterOfOnePaneIsNotLaidOut) {
  MakeFrame(1, 1);  // the inner splitter is 1 x 1
  CSceneSplitter& inner = L().Inner();
  // Had the layout taken effect, the 40 would have changed the current width, which stays at 0.
  inner.SetColumnInfo(0, 40, 1);
  inner.RecalcLayout();
  EXPECT_EQ(Cur(inner, true, 0), 0);  // never laid out
}

// A scene view whose windows refuse to be made after the first two.
class ThirdFails : public CSceneView {
  // CreateClient is given a runtime class and no object, so the class must be one that MFC can
  // create by itself.
  DECLARE_DYNCREATE(ThirdFails)

 public:
  // Static because the splitters make the views and the test holds none of them beforehand. The
  // test sets it to 0 before use.
  static int s_made;

 protected:
  afx_msg int OnCreate(LPCREATESTRUCTA cs) {
    // Returning -1 from WM_CREATE makes the window's creation fail. The count goes up first, so
    // the failed try is counted as well.
    if (++s_made > 2) return -1;
    return CSceneView::OnCreate(cs);
  }
  // OnCreate is reached through the message map and not as a virtual function. Without the map's
  // entry the base class handler would run and no view would fail.
  DECLARE_MESSAGE_MAP()
};
int ThirdFails::s_made = 0;
IMPLEMENT_DYNCREATE(ThirdFails, CSceneView)
BEGIN_MESSAGE_MAP(ThirdFails, CSceneView)
  ON_WM_CREATE()
END_MESSAGE_MAP()

TEST_F(LayoutsTest, AViewThatFailsStopsTheRestButNotTheFrame) {
  PrefsSetLayout(0);
  PrefsSetLayoutVariant(0);
  RECT r{0, 0, 900, 600};
  // Create is used in place of Make, so that the test can call CreateClient with its own view
  // class.
  ASSERT_TRUE(frame_->Create(nullptr, "Scene", WS_POPUP | WS_VISIBLE, r));
  ThirdFails::s_made = 0;
  CCreateContext context;
  context.m_pNewViewClass = RUNTIME_CLASS(ThirdFails);
  // The result is still true: the outer splitter exists, and the frame can go on with the views it
  // has.
  EXPECT_TRUE(L().CreateClient(&context));
  EXPECT_EQ(ThirdFails::s_made, 3);  // the fourth was never tried
  EXPECT_NE(L().GetViewPane(1), nullptr);
  EXPECT_NE(L().GetViewPane(2), nullptr);
  // The inner panes are made in row order and position 4 is the middle row, so it fails before
  // position 3 is reached.
  EXPECT_EQ(L().GetViewPane(4), nullptr);  // inner (1, 0), the third made
  EXPECT_EQ(L().GetViewPane(3), nullptr);
}

TEST_F(LayoutsTest, NoOuterSplitterNoClientArea) {
  // A frame object without its window: the outer splitter cannot be made.
  CCreateContext context;
  context.m_pNewViewClass = RUNTIME_CLASS(CSceneView);
  EXPECT_FALSE(L().CreateClient(&context));
  // Asking for a view must also work before any splitter window exists, and answers null.
  EXPECT_EQ(L().GetViewPane(1), nullptr);
}

}  // namespace
