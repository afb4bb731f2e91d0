// WToolBar's dock drag on the dock site's dock bars, its floating frame
// (WFloatFrame) kept hidden by the bar's flag, and the caption double click
// that docks it again where it was.
#include "suite/ui/wtoolbar.h"

#include "suite/ui/floatframe.h"
#include "tests/suite/ui/toolbar/toolfixture.h"

namespace {

// Every test starts with the bar docked at the top and laid out, so it can read real window
// rectangles straight away.
class WToolBarTest : public ToolbarTest {
 protected:
  void SetUp() override {
    ToolbarTest::SetUp();
    // The library's frames name WFloatFrame as their floating-frame class.
    HalvoFrameEnableDocking(frame, CBRS_ALIGN_ANY);
    // The fixture owns this object. It is assigned before the first assertion, so TearDown has a
    // valid pointer even if Create fails.
    bar = new WToolBar;
    ASSERT_TRUE(bar->Create(frame, WS_CHILD | WS_VISIBLE | CBRS_TOP, AFX_IDW_TOOLBAR + 5));
    const UINT ids[] = {32001, 32002, ID_SEPARATOR, 32003};
    bar->SetButtons(ids, 4);
    bar->EnableDocking(CBRS_ALIGN_ANY);
    bar->Dock(AFX_IDW_DOCKBAR_TOP, nullptr);
    frame->RecalcLayout();
  }
  void TearDown() override {
    // The window goes before the C++ object, and both go before the base fixture's teardown. A bar
    // whose window is already gone is only deleted.
    if (bar->m_hWnd) bar->DestroyWindow();
    delete bar;
    ToolbarTest::TearDown();
  }
  // Gives a screen point one pixel inside the bar's top-left corner. It reads the window's current
  // place, so call it again after each drop that may have moved the bar.
  POINT Grip() const {
    RECT w;
    GetWindowRect(bar->m_hWnd, &w);
    return POINT{w.left + 1, w.top + 1};
  }
  WToolBar* bar = nullptr;
};

TEST_F(WToolBarTest, ADropOnADockBarsOuterEdgeDocksThereAndLeavingTheStartSquareCounts) {
  EXPECT_TRUE(bar->IsDockedHorz());
  EXPECT_TRUE(bar->IsDockedHorzId());
  // A bar already on the left gives that side its extent.
  WHalvoToolBar* other = MakeBar(2, {32010, 32011});
  frame->ShowControlBar(other, TRUE, FALSE);
  ToolbarDockBar(frame, other, TB_DOCK_LEFT, nullptr);
  // The layout has to run before the left dock bar's rectangle is read, as the drop point is taken
  // from its left edge.
  frame->RecalcLayout();
  CControlBar* left = frame->GetControlBar(AFX_IDW_DOCKBAR_LEFT);
  RECT l;
  GetWindowRect(left->m_hWnd, &l);
  POINT from = Grip();
  // BeginDrag returns only once the drag is over, so the moves and the release are queued before
  // the call.
  HeadlessMouseMove(400, 300);
  HeadlessMouseMove(l.left, 300);
  HeadlessMouseUp(l.left, 300);
  EXPECT_EQ(bar->BeginDrag(from.x, from.y), 1);
  EXPECT_EQ(bar->m_nDockBarId, AFX_IDW_DOCKBAR_LEFT);
  EXPECT_TRUE(bar->IsDockedVert());
  EXPECT_FALSE(bar->IsDockedHorzId());
  EXPECT_EQ(bar->m_hDragDC, nullptr);
  EXPECT_EQ(GetCapture(), nullptr);
  // A drop inside the start square keeps the place.
  from = Grip();
  // Two pixels each way from the press point stays inside the start square, so the release counts
  // as no move and the left dock bar keeps the bar.
  HeadlessMouseMove(from.x + 2, from.y + 2);
  HeadlessMouseUp(from.x + 2, from.y + 2);
  bar->BeginDrag(from.x, from.y);
  EXPECT_EQ(bar->m_nDockBarId, AFX_IDW_DOCKBAR_LEFT);
  EXPECT_FALSE(bar->IsFloating());
}

// Each pass ends the drag another way: 0 is Esc, 1 the right button, 2 a capture taken by the main
// frame. BeginDrag returns 0 for all three and leaves no drag state behind.
TEST_F(WToolBarTest, EscTheRightButtonOrALostCaptureLeaveTheBarDocked) {
  for (int how = 0; how < 3; ++how) {
    SCOPED_TRACE(how);
    HeadlessMouseMove(400, 300);
    if (how == 0) HeadlessKeyPress(VK_ESCAPE);
    if (how == 1) HeadlessMouseDown(400, 300, VK_RBUTTON);
    if (how == 2)
      HeadlessSetIdleHook(
          [](void* ctx) -> BOOL {
            // The hook runs while the drag loop waits for input, so the capture is lost in
            // mid-drag. The lambda captures nothing and gets the window through ctx; it then
            // unhooks itself so that it acts once.
            SetCapture(static_cast<HWND>(ctx));
            HeadlessSetIdleHook(nullptr, nullptr);
            return TRUE;
          },
          frame->m_hWnd);
    POINT from = Grip();
    EXPECT_EQ(bar->BeginDrag(from.x, from.y), 0);
    // Unused input, the hook or the main frame's capture would otherwise leak into the next pass.
    HeadlessSetIdleHook(nullptr, nullptr);
    HeadlessClearInput();
    ReleaseCapture();
    EXPECT_FALSE(bar->IsFloating());
    EXPECT_FALSE(bar->m_bDragging);
    EXPECT_EQ(bar->m_hDragDC, nullptr);
  }
}

TEST_F(WToolBarTest, ItsFloatingFrameStaysHiddenUntilTheFlagIsClearedAndItsCaptionDocksItBack) {
  POINT from = Grip();
  HeadlessMouseMove(400, 300);
  HeadlessMouseUp(400, 300);
  EXPECT_EQ(bar->BeginDrag(from.x, from.y), 1);
  ASSERT_TRUE(bar->IsFloating());
  // The bar sits in a dock bar whose parent is the floating frame, hence the two steps up.
  HWND f = GetParent(bar->m_pDockBar->m_hWnd);
  // Only a window that already has a permanent C++ object is found here, so the class check guards
  // the static_cast below.
  CWnd* fw = CWnd::FromHandlePermanent(f);
  ASSERT_NE(fw, nullptr);
  ASSERT_TRUE(fw->IsKindOf(RUNTIME_CLASS(WFloatFrame)));
  auto* floating = static_cast<WFloatFrame*>(fw);
  EXPECT_EQ(floating->OwnerToolBar(), bar);
  EXPECT_FALSE(IsWindowVisible(f));
  bar->SetKeepFloatingFrameHidden(FALSE);
  ShowWindow(f, SW_SHOWNA);
  EXPECT_TRUE(IsWindowVisible(f));
  bar->SetTitle("Loose");
  char caption[32] = {};
  GetWindowTextA(f, caption, sizeof caption);
  EXPECT_STREQ(caption, "Loose");
  // The caption's double click docks it on the top again.
  RECT w;
  GetWindowRect(f, &w);
  // Non-client mouse messages carry screen coordinates, which is why the point is built from the
  // window rectangle.
  SendMessageA(f, WM_NCLBUTTONDBLCLK, HTCAPTION, MAKELPARAM(w.left + 10, w.top + 8));
  Pump();
  EXPECT_FALSE(bar->IsFloating());
  EXPECT_TRUE(bar->IsDockedHorz());
  EXPECT_EQ(GetParent(bar->m_hWnd), frame->GetControlBar(AFX_IDW_DOCKBAR_TOP)->m_hWnd);
}

// Records what its floating frame hands it during an edge resize.
class RecordingToolBar : public WToolBar {
 public:
  // Leaves the rectangle as it came, so the test sees the widths the frame proposes. The flag is
  // TRUE while the edge is being dragged and FALSE for the final call.
  void AdjustFloatRect(RECT* rect, BOOL tracking) override {
    calls.push_back(tracking);
    widths.push_back(rect->right - rect->left);
  }
  std::vector<BOOL> calls;
  std::vector<int> widths;
};

TEST_F(WToolBarTest, AnEdgeResizeOfItsFloatingFrameAsksTheBarAndRestoresTheCursorClip) {
  auto* rec = new RecordingToolBar;
  ASSERT_TRUE(rec->Create(frame, WS_CHILD | WS_VISIBLE | CBRS_TOP, AFX_IDW_TOOLBAR + 6));
  const UINT ids[] = {32001, 32002};
  rec->SetButtons(ids, 2);
  rec->EnableDocking(CBRS_ALIGN_ANY);
  // Cleared before floating, so that the frame comes up visible and can be resized.
  rec->SetKeepFloatingFrameHidden(FALSE);
  rec->Float(300, 200, CBRS_ALIGN_TOP);
  ASSERT_TRUE(rec->IsFloating());
  HWND f = GetParent(rec->m_pDockBar->m_hWnd);
  ASSERT_TRUE(IsWindowVisible(f));
  RECT before;
  GetWindowRect(f, &before);
  RECT clipBefore;
  GetClipCursor(&clipBefore);
  RECT c;
  GetClientRect(f, &c);
  POINT o{0, 0};
  ClientToScreen(f, &o);
  // Moves the client rectangle to screen coordinates, which the press point and the queued mouse
  // moves use.
  OffsetRect(&c, o.x, o.y);
  POINT press{c.right + 1, (c.top + c.bottom) / 2};
  HeadlessMouseMove(press.x + 30, press.y);
  HeadlessMouseMove(press.x + 40, press.y);
  HeadlessMouseUp(press.x + 40, press.y);
  SendMessageA(f, WM_NCLBUTTONDOWN, HTRIGHT, MAKELPARAM(press.x, press.y));
  // Two moves give two tracking calls, and the release gives the last one.
  EXPECT_EQ(rec->calls, (std::vector<BOOL>{TRUE, TRUE, FALSE}));
  ASSERT_EQ(rec->widths.size(), 3u);
  // The press is one pixel outside the client edge, and that offset cancels out: moving 40 pixels
  // from it widens the client width by exactly 40.
  EXPECT_EQ(rec->widths[1], c.right - c.left + 40);
  // The bar kept its size, so the frame only keeps its place.
  RECT after;
  GetWindowRect(f, &after);
  EXPECT_EQ(after.left, before.left);
  EXPECT_EQ(after.right - after.left, before.right - before.left);
  RECT clipAfter;
  GetClipCursor(&clipAfter);
  EXPECT_TRUE(EqualRect(&clipAfter, &clipBefore));
  EXPECT_EQ(GetCapture(), nullptr);
  rec->DestroyWindow();
  delete rec;
}

}  // namespace
