// The bar layout (RepositionBars) and the least frame window: bars offered
// the parent-size message take their part, query mode answers the free area
// without moving anything, and the view pane fills what is left.
#include "platform/mfc/frame.h"

#include <gtest/gtest.h>

#include <vector>

#include "platform/mfc/msgmap.h"
#include "platform/user/wincalls.h"
#include "tests/platform/user/fixture.h"

namespace {

// A bar that takes `height` pixels at the top of the free area (moving
// itself only through the move list) and records every offer.
class TopBar : public CWnd {
 public:
  explicit TopBar(int height) : m_height(height) {}
  int m_height;
  // Query mode passes no move list, so FALSE marks a query and TRUE a layout that really moves
  // windows.
  std::vector<BOOL> offers;  // whether each offer carried a move list

 protected:
  // Takes its strip by lowering the top edge of the shared rectangle, so whoever is offered it
  // next sees only what is left. With a height of 25, a free area from 0 to 300 becomes 25 to 300.
  LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override {
    if (message == WM_SIZEPARENT) {
      auto* layout = reinterpret_cast<AFX_SIZEPARENTPARAMS*>(lParam);
      offers.push_back(layout->hDWP != nullptr);
      RECT& r = layout->rect;
      // DeferWindowPos may return a different handle, so the result goes back into the structure
      // for the next window to use.
      if (layout->hDWP)
        layout->hDWP = DeferWindowPos(layout->hDWP, m_hWnd, nullptr, r.left, r.top, r.right - r.left, m_height,
                                      SWP_NOZORDER | SWP_NOACTIVATE);
      // Done in both modes, so that a query answers the same free area a real layout would leave.
      r.top += m_height;
      return 0;
    }
    return CWnd::WindowProc(message, wParam, lParam);
  }
};

class FrameTest : public UserTest {
 protected:
  // The frame goes before the base fixture is torn down. A test may already have destroyed it,
  // hence the check of the handle.
  void TearDown() override {
    if (frame.m_hWnd) frame.DestroyWindow();
    AfxDeleteTempWindowMap();
    UserTest::TearDown();
  }
  void MakeFrame() {
    RECT r{40, 30, 440, 330};
    ASSERT_TRUE(frame.Create(nullptr, "Frame", WS_POPUP | WS_VISIBLE, r));
  }
  BOOL MakeBar(TopBar& bar, UINT id) {
    // A placeholder size; a real layout replaces it with the full free width and the bar's own
    // height.
    RECT r{0, 0, 10, 10};
    return bar.Create("Rec", "", WS_VISIBLE, r, &frame, id);
  }
  static RECT Rect(HWND hwnd, HWND in) {
    RECT r;
    GetWindowRect(hwnd, &r);
    // A RECT is two adjacent POINTs, so a count of 2 converts both corners from screen to client
    // coordinates of `in`.
    MapWindowPoints(nullptr, in, reinterpret_cast<POINT*>(&r), 2);
    return r;
  }
  CFrameWnd frame;
};

bool Same(const RECT& a, const RECT& b) {
  return a.left == b.left && a.top == b.top && a.right == b.right && a.bottom == b.bottom;
}

TEST_F(FrameTest, QueryWithoutBarsAnswersTheWholeClientArea) {
  MakeFrame();
  // Starts with values no client area has, so a result left unwritten cannot pass the comparison.
  RECT client, free{-1, -1, -1, -1};
  frame.GetClientRect(&client);
  frame.RepositionBars(0, 0xFFFF, AFX_IDW_PANE_FIRST, CWnd::reposQuery, &free);
  EXPECT_TRUE(Same(free, client));
  // A client rectangle given by the caller is where the layout starts.
  RECT start{10, 20, 110, 120};
  frame.RepositionBars(0, 0xFFFF, AFX_IDW_PANE_FIRST, CWnd::reposQuery, &free, &start);
  EXPECT_TRUE(Same(free, start));
}

TEST_F(FrameTest, QueryLetsBarsTakeTheirPartButMovesNothing) {
  MakeFrame();
  TopBar bar(25), outside(40);
  ASSERT_TRUE(MakeBar(bar, AFX_IDW_CONTROLBAR_FIRST));
  ASSERT_TRUE(MakeBar(outside, 0x100));  // outside the range asked for
  // Placed away from the free area on purpose: a layout that moved it would show in the comparison
  // below.
  HWND pane = Child(frame.m_hWnd, int(AFX_IDW_PANE_FIRST), 5, 5, 30, 30);
  RECT paneBefore = Rect(pane, frame.m_hWnd), barBefore = Rect(bar.m_hWnd, frame.m_hWnd);

  RECT client, free;
  frame.GetClientRect(&client);
  frame.RepositionBars(AFX_IDW_CONTROLBAR_FIRST, AFX_IDW_CONTROLBAR_LAST, AFX_IDW_PANE_FIRST, CWnd::reposQuery,
                       &free);
  // Only the bar in range counts: 25, where taking `outside` as well would give 65.
  EXPECT_EQ(free.top, client.top + 25);
  EXPECT_EQ(free.bottom, client.bottom);
  EXPECT_EQ(free.left, client.left);
  EXPECT_EQ(free.right, client.right);
  // Exactly one offer, without a move list.
  EXPECT_EQ(bar.offers, std::vector<BOOL>{FALSE});
  EXPECT_TRUE(outside.offers.empty());
  EXPECT_TRUE(Same(Rect(pane, frame.m_hWnd), paneBefore));
  EXPECT_TRUE(Same(Rect(bar.m_hWnd, frame.m_hWnd), barBefore));
  // The bars are locals and end before TearDown destroys the frame, so their windows must go
  // first.
  bar.DestroyWindow();
  outside.DestroyWindow();
}

TEST_F(FrameTest, SizingTheFramePutsThePaneInTheFreeArea) {
  MakeFrame();
  TopBar bar(25);
  ASSERT_TRUE(MakeBar(bar, AFX_IDW_CONTROLBAR_FIRST + 3));
  HWND pane = Child(frame.m_hWnd, int(AFX_IDW_PANE_FIRST), 5, 5, 30, 30);
  ASSERT_EQ(frame.GetViewPane()->m_hWnd, pane);
  // SWP_NOMOVE ignores the zeros; the size changes from 400x300 to 300x200, which sets off the
  // layout.
  frame.SetWindowPos(nullptr, 0, 0, 300, 200, SWP_NOMOVE | SWP_NOZORDER);
  RECT client;
  frame.GetClientRect(&client);
  RECT p = Rect(pane, frame.m_hWnd);
  EXPECT_EQ(p.top, 25);
  EXPECT_EQ(p.left, 0);
  EXPECT_EQ(p.right, client.right);
  EXPECT_EQ(p.bottom, client.bottom);
  RECT b = Rect(bar.m_hWnd, frame.m_hWnd);
  EXPECT_EQ(b.top, 0);
  EXPECT_EQ(b.bottom, 25);
  EXPECT_EQ(b.right, client.right);
  ASSERT_FALSE(bar.offers.empty());
  EXPECT_TRUE(bar.offers.back());  // a real layout hands out the move list
  bar.DestroyWindow();
}

TEST_F(FrameTest, ExtraInsetsTheLeftOverPane) {
  MakeFrame();
  HWND pane = Child(frame.m_hWnd, int(AFX_IDW_PANE_FIRST), 5, 5, 30, 30);
  // Four distances inward, one per side, not a rectangle: 5 pulls the right edge to client.right -
  // 5.
  RECT client, insets{3, 4, 5, 6};
  frame.GetClientRect(&client);
  frame.RepositionBars(0, 0xFFFF, AFX_IDW_PANE_FIRST, CWnd::reposExtra, &insets);
  RECT p = Rect(pane, frame.m_hWnd);
  EXPECT_EQ(p.left, 3);
  EXPECT_EQ(p.top, 4);
  EXPECT_EQ(p.right, client.right - 5);
  EXPECT_EQ(p.bottom, client.bottom - 6);
}

TEST_F(FrameTest, WithoutAClassNameTheFrameClassIsRegisteredAgainAfterAReset) {
  MakeFrame();
  char cls[64];
  GetClassNameA(frame.m_hWnd, cls, sizeof cls);
  EXPECT_STREQ(cls, CFrameWnd::kFrameClassName);
  frame.DestroyWindow();
  // The same frame object is created a second time after the reset, so registration cannot rely on
  // having been done once.
  UserResetState();
  MakeFrame();
  EXPECT_NE(frame.m_hWnd, nullptr);
  EXPECT_EQ(frame.GetViewPane(), nullptr);
}

}  // namespace
