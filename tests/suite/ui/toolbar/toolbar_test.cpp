// WHalvoToolBar: orientation switches, command forwarding and update, the
// bar menu, sizes, docking sides and moving the bar by dragging.
#include "suite/ui/toolbar.h"

#include <set>

#include "platform/mfc/cmdui.h"
#include "suite/ui/barscfg.h"
#include "tests/suite/ui/toolbar/recorder.h"
#include "tests/suite/ui/toolbar/toolfixture.h"

namespace {

using ToolBarClassTest = ToolbarTest;

std::vector<UINT> Current(WHalvoToolBar* bar) {
  std::vector<UINT> ids;
  for (WBareToolItem* item : bar->m_items) ids.push_back(item->m_nCurrentId);
  return ids;
}

TEST_F(ToolBarClassTest, OrientationSwapsVariantToolsAndKeepsTheOthers) {
  WHalvoToolBar* bar = MakeBar(1, {kVariantA, 0, 32010});
  WBareToolItem* kept = bar->m_items[2];
  bar->SetOrientation(FALSE, TRUE);
  EXPECT_EQ(Current(bar), (std::vector<UINT>{kVariantB, 0, 32010}));
  EXPECT_EQ(bar->m_items[2], kept);  // no variant: the same item, told its orientation
  EXPECT_EQ(kept->m_nOrientation, 0);
  EXPECT_EQ(bar->m_items[0]->m_nHorzId, kVariantA);
  bar->SetOrientation(TRUE, TRUE);
  EXPECT_EQ(Current(bar), (std::vector<UINT>{kVariantA, 0, 32010}));
  // Unforced, nothing happens while the previous side already had that
  // orientation (the bar starts with previous side 1, floating).
  bar->m_nPrevDockSide = TB_SIDE_FLOAT;
  bar->SetOrientation(TRUE, FALSE);
  EXPECT_EQ(Current(bar)[0], kVariantA);
  bar->m_nPrevDockSide = TB_SIDE_LEFT;
  bar->SetOrientation(TRUE, FALSE);
  EXPECT_EQ(Current(bar)[0], kVariantA);
  bar->SetOrientation(FALSE, FALSE);
  EXPECT_EQ(Current(bar)[0], kVariantA);  // vertical asked, previous side vertical
}

TEST_F(ToolBarClassTest, CommandsAndOwnerMessagesGoToTheCommandWindow) {
  HWND recorder = MakeRecorder();
  ToolbarMakeBarList(frame, recorder);
  WHalvoToolBar* bar = MakeBar(1, {32001});
  EXPECT_EQ(bar->CommandTarget(), recorder);
  SendMessageA(bar->m_hWnd, WM_COMMAND, 0x10000 + 32001, 0);
  ASSERT_EQ(RecordedCommands().size(), 1u);
  EXPECT_EQ(RecordedCommands()[0], WPARAM(0x10000 + 32001));
  EXPECT_EQ(SendMessageA(bar->m_hWnd, WM_ERASEBKGND, 0, 0), 1);
  ToolbarDestroyBars(frame);
  DestroyWindow(recorder);
}

TEST_F(ToolBarClassTest, HelpHitTestAnswersTheItemsHelpIdElseTheBarsOwn) {
  WHalvoToolBar* bar = MakeBar(1, {32001, 32002});
  bar->m_items[1]->SetPosition(40, 4);
  bar->m_items[0]->SetPosition(10, 4);
  EXPECT_EQ(SendMessageA(bar->m_hWnd, WM_HELPHITTEST, 0, MAKELPARAM(45, 10)), LRESULT(32002));
  EXPECT_EQ(SendMessageA(bar->m_hWnd, WM_HELPHITTEST, 0, MAKELPARAM(200, 10)), LRESULT(0x54010000));
  EXPECT_EQ(bar->ItemAt(12, 6), bar->m_items[0]);
  EXPECT_EQ(bar->IndexOfItem(bar->m_items[1]), 1);
  EXPECT_EQ(bar->IndexOfItem(nullptr), -1);
}

class UpdateFrame : public CFrameWnd {
 public:
  void OnTool() {}
  void OnUpdateChecked(CCmdUI* ui) { ui->SetCheck(1); }
  DECLARE_MESSAGE_MAP()
};
BEGIN_MESSAGE_MAP(UpdateFrame, CFrameWnd)
ON_COMMAND(32001, OnTool)
ON_UPDATE_COMMAND_UI(32002, OnUpdateChecked)
END_MESSAGE_MAP()

TEST_F(ToolBarClassTest, CommandUpdateEnablesByHandlerAndForwardsChecks) {
  UpdateFrame target;
  RECT r{0, 0, 100, 100};
  ASSERT_TRUE(target.Create(nullptr, "Target", WS_POPUP, r));
  WHalvoToolBar* bar = MakeBar(1, {32001, 0, 32002, 32003});
  bar->OnUpdateCmdUI(&target, TRUE);
  EXPECT_TRUE(bar->m_items[0]->IsEnabled());
  EXPECT_EQ(dynamic_cast<WToolButton*>(bar->m_items[2])->GetCheckState(), 1);
  EXPECT_FALSE(bar->m_items[3]->IsEnabled());
  // While the focus is inside the bar nothing is updated.
  bar->m_items[3]->Enable(TRUE);
  SetFocus(bar->m_hWnd);
  bar->OnUpdateCmdUI(&target, TRUE);
  EXPECT_TRUE(bar->m_items[3]->IsEnabled());
  target.DestroyWindow();
}

// The bar painted into a bitmap with only `clip` of it to draw: the
// pixels of `face` then.
std::vector<COLORREF> PaintedFace(WHalvoToolBar* bar, const RECT& clip, const RECT& face) {
  HDC screen = GetDC(nullptr);
  HDC dc = CreateCompatibleDC(screen);
  HBITMAP bitmap = CreateCompatibleBitmap(screen, 64, 64);
  ReleaseDC(nullptr, screen);
  HGDIOBJ old = SelectObject(dc, bitmap);
  IntersectClipRect(dc, clip.left, clip.top, clip.right, clip.bottom);
  CDC cdc;
  cdc.Attach(dc);
  bar->DoPaint(&cdc);
  cdc.Detach();
  std::vector<COLORREF> pixels;
  for (int y = face.top; y < face.bottom; ++y)
    for (int x = face.left; x < face.right; ++x) pixels.push_back(GetPixel(dc, x, y));
  SelectObject(dc, old);
  DeleteObject(bitmap);
  DeleteDC(dc);
  return pixels;
}

// A checked button looks the same whatever part of the bar is drawn again:
// the pressed face's checkerboard keeps its place when a repaint starts
// one pixel right of or below the bar's corner.
TEST_F(ToolBarClassTest, ACheckedButtonLooksTheSameAfterAPartialRepaint) {
  WHalvoToolBar* bar = MakeBar(1, {32001});
  auto* button = dynamic_cast<WToolButton*>(bar->m_items[0]);
  ASSERT_NE(button, nullptr);
  button->SetCheck(1);
  RECT r;
  button->GetRect(&r);
  // The face inside the button's edge, with every start tried below.
  const RECT face{r.left + 4, r.top + 4, r.right - 4, r.bottom - 4};
  const std::vector<COLORREF> whole = PaintedFace(bar, RECT{0, 0, 64, 64}, face);
  ASSERT_GT(std::set<COLORREF>(whole.begin(), whole.end()).size(), 2u);
  for (const POINT start : {POINT{1, 0}, POINT{0, 1}, POINT{3, 3}}) {
    EXPECT_EQ(PaintedFace(bar, RECT{r.left + start.x, r.top + start.y, 64, 64}, face), whole)
        << "a repaint from " << start.x << ", " << start.y;
  }
}

TEST_F(ToolBarClassTest, AnEmptyBarStillGetsASize) {
  WHalvoToolBar* bar = MakeBar(1, {});
  // 36 x 30 before the 4-pixel margins on each side.
  CSize s = bar->CalcLayoutSize(TB_SIDE_TOP);
  EXPECT_EQ(s.cx, 44);
  EXPECT_EQ(s.cy, 38);
  s = bar->CalcLayoutSize(TB_SIDE_LEFT);
  EXPECT_EQ(s.cx, 44);
  bar->SetFloatWidth(0x7FFFFFFF);  // no wrapping gives no overflow
  EXPECT_GT(bar->m_sizeFloat.cx, 0);
}

// The entries of a popup menu: (id, checked) in order, separators as 0.
std::vector<std::pair<UINT, BOOL>> Entries(HMENU menu) {
  std::vector<std::pair<UINT, BOOL>> out;
  for (int i = 0; i < GetMenuItemCount(menu); ++i) {
    UINT state = GetMenuState(menu, UINT(i), MF_BYPOSITION);
    out.push_back({GetMenuItemID(menu, i), (state & MF_CHECKED) != 0});
  }
  return out;
}

TEST_F(ToolBarClassTest, TheBarMenuListsAtMostFifteenBarsAndThenTheLastEntry) {
  ToolbarMakeBarList(frame, nullptr);
  std::vector<WHalvoToolBar*> bars;
  for (UINT id = 1; id <= 15; ++id) {
    bars.push_back(MakeBar(id * 10, {}));
    bars.back()->ShowWindow(id % 2 ? SW_SHOW : SW_HIDE);
  }
  HMENU menu = bars[0]->BuildBarMenu();
  std::vector<std::pair<UINT, BOOL>> e = Entries(menu);
  ASSERT_EQ(e.size(), 17u);  // first entry, separator, 15 bars: no more left
  EXPECT_EQ(e[0].first, 1u);
  EXPECT_EQ(e[1].first, 0u);
  EXPECT_EQ(e[2], (std::pair<UINT, BOOL>{12u, TRUE}));
  EXPECT_EQ(e[3], (std::pair<UINT, BOOL>{22u, FALSE}));
  DestroyMenu(menu);
  // A bar listed only while visible, hidden, takes no place.
  WHalvoToolBar* quiet = MakeBar(500, {});
  quiet->m_bMenuVisibleOnly = 8;
  quiet->ShowWindow(SW_HIDE);
  menu = bars[0]->BuildBarMenu();
  EXPECT_EQ(Entries(menu).size(), 17u);
  DestroyMenu(menu);
  MakeBar(600, {});
  menu = bars[0]->BuildBarMenu();
  e = Entries(menu);
  ASSERT_EQ(e.size(), 18u);
  EXPECT_EQ(e.back().first, 2u);
  for (const auto& entry : e) EXPECT_NE(entry.first, 602u);
  DestroyMenu(menu);
}

TEST_F(ToolBarClassTest, ChoosingABarInTheMenuShowsOrHidesIt) {
  WHalvoToolBar* a = MakeBar(4, {});
  WHalvoToolBar* b = MakeBar(5, {});
  frame->DockControlBar(a, TB_DOCK_TOP, nullptr);
  frame->DockControlBar(b, TB_DOCK_TOP, nullptr);
  frame->ShowControlBar(a, TRUE, FALSE);
  frame->ShowControlBar(b, FALSE, FALSE);
  a->ApplyBarMenuCommand(4 + 2);
  EXPECT_FALSE(a->IsVisible());
  a->ApplyBarMenuCommand(5 + 2);
  EXPECT_TRUE(b->IsVisible());
}

TEST_F(ToolBarClassTest, DockingOnTheLeftMakesTheItemsVerticalAndTheTopHorizontal) {
  WHalvoToolBar* bar = MakeBar(1, {kVariantA, 32010});
  ToolbarDockBar(frame, bar, TB_DOCK_TOP, nullptr);
  EXPECT_EQ(bar->m_nDockSide, TB_SIDE_TOP);
  ToolbarDockBar(frame, bar, TB_DOCK_LEFT, nullptr);
  EXPECT_EQ(bar->m_nDockSide, TB_SIDE_LEFT);
  EXPECT_EQ(bar->m_nPrevDockSide, TB_SIDE_TOP);
  EXPECT_EQ(Current(bar)[0], kVariantB);
  ToolbarDockBar(frame, bar, TB_DOCK_BOTTOM, nullptr);
  EXPECT_EQ(Current(bar)[0], kVariantA);
}

TEST_F(ToolBarClassTest, DoubleClickOnEmptySpaceFloatsADockedBarAndDocksItBack) {
  WHalvoToolBar* bar = MakeBar(1, {32001});
  frame->ShowControlBar(bar, TRUE, FALSE);
  ToolbarDockBar(frame, bar, TB_DOCK_TOP, nullptr);
  frame->RecalcLayout();
  bar->m_ptFloat = POINT{220, 160};
  RECT w;
  GetWindowRect(bar->m_hWnd, &w);
  SendMessageA(bar->m_hWnd, WM_LBUTTONDBLCLK, MK_LBUTTON, MAKELPARAM((w.right - w.left) - 3, 3));
  ASSERT_TRUE(bar->IsFloatingBar());
  RECT f;
  GetWindowRect(bar->FloatingFrameWindow(), &f);
  EXPECT_EQ(f.left, 220);
  EXPECT_EQ(f.top, 160);
  bar->RestorePos();
  EXPECT_FALSE(bar->IsFloatingBar());
  EXPECT_EQ(bar->m_nDockSide, TB_SIDE_TOP);
}

TEST_F(ToolBarClassTest, ResetGivesTheDefinitionBackExceptToResetLockedBars) {
  DefineFixtureBars();
  ASSERT_TRUE(BarsCfgRead(frame, nullptr));
  WHalvoToolBar* locked = ToolbarFindBarById(11, frame);
  WHalvoToolBar* free = ToolbarFindBarById(9, frame);
  ASSERT_NE(locked, nullptr);
  ASSERT_NE(free, nullptr);
  locked->DeleteItems();
  free->DeleteItems();
  free->InsertItem(0, 32001, nullptr);
  EXPECT_FALSE(locked->ResetToDefinition());
  EXPECT_TRUE(locked->m_items.empty());
  EXPECT_TRUE(free->ResetToDefinition());
  EXPECT_EQ(Current(free), (std::vector<UINT>{32051, 32052, 32053, 32054}));
  // On a vertical side the definition's tools come back in their vertical
  // form.
  WHalvoToolBar* user = MakeBar(40, {32001});
  EXPECT_FALSE(user->ResetToDefinition());  // no definition
  ToolbarAddDefinition("Variant", 41, &kVariantA, 1, 0, nullptr, TB_NO_WRAP);
  WHalvoToolBar* turned = MakeBar(41, {});
  ToolbarDockBar(frame, turned, TB_DOCK_LEFT, nullptr);
  EXPECT_TRUE(turned->ResetToDefinition());
  EXPECT_EQ(Current(turned), (std::vector<UINT>{kVariantB}));
}

TEST_F(ToolBarClassTest, VisibilityIsStoredAndAppliedAgainAndShowBarsTakesBothLists) {
  DefineFixtureBars();
  ASSERT_TRUE(BarsCfgRead(frame, nullptr));
  ToolbarSaveRestoreVisibility(0, frame);  // what the first showing of the frame does
  std::vector<BOOL> before;
  for (WHalvoToolBar* b : ToolbarGetBarList(frame)->bars) before.push_back(b->IsVisible());
  EXPECT_TRUE(ToolbarIsBarVisibleById(11, frame));
  EXPECT_FALSE(ToolbarIsBarVisibleById(8, frame));
  ToolbarSaveRestoreVisibility(1, frame);
  const UINT show[] = {8, 9, 0};
  const UINT hide[] = {11, 7, 6, 0};
  ToolbarShowBars(show, hide, frame);
  EXPECT_TRUE(ToolbarIsBarVisibleById(8, frame));
  EXPECT_TRUE(ToolbarIsBarVisibleById(9, frame));
  EXPECT_FALSE(ToolbarIsBarVisibleById(11, frame));
  EXPECT_FALSE(ToolbarIsBarVisibleByTitle(RtLoadString(279), frame));  // bar 7
  ToolbarSaveRestoreVisibility(0, frame);
  std::vector<BOOL> after;
  for (WHalvoToolBar* b : ToolbarGetBarList(frame)->bars) after.push_back(b->IsVisible());
  EXPECT_EQ(after, before);
}

class DragTest : public ToolbarTest {
 protected:
  void SetUp() override {
    ToolbarTest::SetUp();
    bar = MakeBar(1, {32001, 32002});
    frame->ShowControlBar(bar, TRUE, FALSE);
    ToolbarDockBar(frame, bar, TB_DOCK_TOP, nullptr);
    frame->RecalcLayout();
    GetWindowRect(bar->m_hWnd, &start);
    from = POINT{start.right - 4, start.top + 4};
  }
  WHalvoToolBar* bar = nullptr;
  RECT start{};
  POINT from{};
};

TEST_F(DragTest, EscTheRightButtonOrALostCaptureLeaveTheBarWhereItWas) {
  for (int how = 0; how < 3; ++how) {
    SCOPED_TRACE(how);
    HeadlessMouseMove(400, 300);
    if (how == 0) HeadlessKeyPress(VK_ESCAPE);
    if (how == 1) HeadlessMouseDown(400, 300, VK_RBUTTON);
    if (how == 2) {
      // Taking the capture away ends the drag at the next message.
      HeadlessSetIdleHook(
          [](void* ctx) -> BOOL {
            SetCapture(static_cast<HWND>(ctx));
            HeadlessSetIdleHook(nullptr, nullptr);
            return TRUE;
          },
          frame->m_hWnd);
    }
    bar->BeginDrag(from.x, from.y);
    HeadlessSetIdleHook(nullptr, nullptr);
    HeadlessClearInput();
    ReleaseCapture();
    EXPECT_FALSE(bar->m_bDragging);
    EXPECT_EQ(bar->m_hDragDC, nullptr);
    EXPECT_FALSE(bar->IsFloatingBar());
    RECT now;
    GetWindowRect(bar->m_hWnd, &now);
    EXPECT_EQ(now.left, start.left);
    EXPECT_EQ(now.top, start.top);
    EXPECT_TRUE(IsRectEmpty(&bar->m_rcLastDrawn));
    // The loop ended by itself, not by the window system's WM_QUIT.
    MSG quit;
    EXPECT_FALSE(PeekMessageA(&quit, nullptr, WM_QUIT, WM_QUIT, PM_REMOVE));
  }
}

TEST_F(DragTest, CtrlFloatsTheBarWhereverTheCursorIs) {
  HeadlessKeyDown(VK_CONTROL);
  HeadlessMouseMove(from.x + 1, from.y + 1);
  HeadlessMouseUp(from.x + 1, from.y + 1);
  bar->BeginDrag(from.x, from.y);
  HeadlessKeyUp(VK_CONTROL);
  Pump();
  EXPECT_TRUE(bar->IsFloatingBar());
}

TEST_F(DragTest, ADropInsideTheStartSquareKeepsTheSide) {
  int thumb = GetSystemMetrics(SM_CXHTHUMB);
  HeadlessMouseMove(from.x + thumb - 1, from.y + 1);
  HeadlessMouseUp(from.x + thumb - 1, from.y + 1);
  bar->BeginDrag(from.x, from.y);
  EXPECT_FALSE(bar->IsFloatingBar());
  EXPECT_EQ(bar->m_nDockSide, TB_SIDE_TOP);
}

TEST_F(DragTest, ADropOnTheLeftDockBarDocksTheBarThereWithVerticalItems) {
  bar->DeleteItems();
  bar->InsertItem(0, kVariantA, nullptr);
  bar->RecalcLayout();
  // A bar already on the left gives that side its extent.
  WHalvoToolBar* other = MakeBar(2, {32010, 32011});
  frame->ShowControlBar(other, TRUE, FALSE);
  ToolbarDockBar(frame, other, TB_DOCK_LEFT, nullptr);
  frame->RecalcLayout();
  CWnd* left = ToolbarDockBarOf(frame, TB_SIDE_LEFT);
  ASSERT_NE(left, nullptr);
  RECT r;
  GetWindowRect(left->m_hWnd, &r);
  ASSERT_FALSE(IsRectEmpty(&r));
  POINT to{(r.left + r.right) / 2, (r.top + r.bottom) / 2};
  HeadlessMouseMove(300, 300);
  HeadlessMouseMove(to.x, to.y);
  HeadlessMouseUp(to.x, to.y);
  bar->BeginDrag(from.x, from.y);
  EXPECT_EQ(bar->m_nDockSide, TB_SIDE_LEFT);
  EXPECT_EQ(bar->m_nPrevDockSide, TB_SIDE_TOP);
  EXPECT_EQ(Current(bar), (std::vector<UINT>{kVariantB}));
  EXPECT_EQ(GetParent(bar->m_hWnd), left->m_hWnd);
}

TEST_F(DragTest, LeavingTheStartSquareOnceEndsItsRule) {
  // Out into the middle of the frame (floating), then back to the start.
  HeadlessMouseMove(400, 350);
  HeadlessMouseMove(from.x, from.y + 1);
  HeadlessMouseUp(from.x, from.y + 1);
  bar->BeginDrag(from.x, from.y);
  // Back near the start the top dock bar is found by its rectangle again;
  // the answer came from the dock bars, not from the start square.
  EXPECT_FALSE(bar->m_bInStartSquare);
}

}  // namespace
