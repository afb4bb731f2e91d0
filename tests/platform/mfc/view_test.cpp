// The least view: OnDraw paints into the window's pixels, the document
// comes from the creation context, the frame is found through a splitter,
// activation gives the focus, the initial update repaints, and the object
// goes with its window.
#include "platform/mfc/view.h"

#include <gtest/gtest.h>

#include "platform/gdi/wingdi.h"
#include "platform/mfc/document.h"
#include "platform/mfc/frame.h"
#include "platform/mfc/splitter.h"
#include "tests/platform/user/fixture.h"

// A view that fills itself with one colour and counts its drawings.
class FillView : public CView {
  DECLARE_DYNCREATE(FillView)

 public:
  static int s_alive;
  FillView() { ++s_alive; }
  ~FillView() override { --s_alive; }
  int drawn = 0;
  void OnDraw(HDC dc) override {
    ++drawn;
    RECT r;
    GetClientRect(&r);
    HBRUSH brush = CreateSolidBrush(RGB(200, 30, 60));
    FillRect(dc, &r, brush);
    DeleteObject(brush);
  }
};
int FillView::s_alive = 0;
IMPLEMENT_DYNCREATE(FillView, CView)

namespace {

class ViewTest : public UserTest {
 protected:
  void SetUp() override {
    UserTest::SetUp();
    FillView::s_alive = 0;
  }
  void TearDown() override {
    if (frame.m_hWnd) frame.DestroyWindow();
    AfxDeleteTempWindowMap();
    UserTest::TearDown();
  }
  void MakeFrame() {
    RECT r{20, 20, 320, 220};
    ASSERT_TRUE(frame.Create(nullptr, "Frame", WS_POPUP | WS_VISIBLE, r));
  }
  FillView* MakeView(CWnd* parent, CCreateContext* context = nullptr, UINT id = AFX_IDW_PANE_FIRST) {
    auto* view = new FillView;
    RECT r{0, 0, 100, 80};
    if (!view->Create(nullptr, "", WS_CHILD | WS_VISIBLE, r, parent, id, context)) {
      delete view;
      return nullptr;
    }
    return view;
  }
  CFrameWnd frame;
};

TEST_F(ViewTest, OnDrawPaintsTheWindowsPixels) {
  MakeFrame();
  FillView* view = MakeView(&frame);
  ASSERT_NE(view, nullptr);
  Pump();
  EXPECT_GE(view->drawn, 1);
  EXPECT_EQ(PixelAt(view->m_hWnd, 5, 5), RGB(200, 30, 60));
  EXPECT_EQ(PixelAt(view->m_hWnd, 99, 79), RGB(200, 30, 60));
  // The frame's own area beside it is not the view's.
  EXPECT_NE(PixelAt(frame.m_hWnd, 150, 50), RGB(200, 30, 60));
}

TEST_F(ViewTest, TheInitialUpdateRepaintsTheWholeView) {
  MakeFrame();
  FillView* view = MakeView(&frame);
  ASSERT_NE(view, nullptr);
  Pump();
  const int before = view->drawn;
  RECT update{};
  EXPECT_FALSE(GetUpdateRect(view->m_hWnd, &update, FALSE));
  view->OnInitialUpdate();
  EXPECT_TRUE(GetUpdateRect(view->m_hWnd, &update, FALSE));
  EXPECT_EQ(update.right - update.left, 100);
  EXPECT_EQ(update.bottom - update.top, 80);
  Pump();
  EXPECT_EQ(view->drawn, before + 1);
}

TEST_F(ViewTest, TheDocumentComesFromTheCreationContext) {
  MakeFrame();
  CDocument doc;
  CCreateContext context;
  context.m_pCurrentDoc = &doc;
  context.m_pNewViewClass = RUNTIME_CLASS(FillView);
  FillView* with = MakeView(&frame, &context, AFX_IDW_PANE_FIRST);
  FillView* without = MakeView(&frame, nullptr, AFX_IDW_PANE_FIRST + 1);
  ASSERT_NE(with, nullptr);
  ASSERT_NE(without, nullptr);
  EXPECT_EQ(with->GetDocument(), &doc);
  EXPECT_EQ(without->GetDocument(), nullptr);
  // Through a splitter's CreateView too.
  CSplitterWnd split;
  ASSERT_TRUE(split.CreateStatic(&frame, 1, 1, WS_CHILD | WS_VISIBLE, 100));
  ASSERT_TRUE(split.CreateView(0, 0, RUNTIME_CLASS(FillView), SIZE{10, 10}, &context));
  auto* pane = static_cast<CView*>(split.GetPane(0, 0));
  EXPECT_EQ(pane->GetDocument(), &doc);
}

TEST_F(ViewTest, TheParentFrameIsFoundThroughTheSplitter) {
  MakeFrame();
  CSplitterWnd split;
  ASSERT_TRUE(split.CreateStatic(&frame, 1, 1));
  ASSERT_TRUE(split.CreateView(0, 0, RUNTIME_CLASS(FillView), SIZE{10, 10}, nullptr));
  auto* pane = static_cast<CView*>(split.GetPane(0, 0));
  EXPECT_EQ(pane->GetParentFrame(), &frame);
  // A view in a plain top-level window has no frame.
  HWND top = TopLevel();
  CWnd host;
  ASSERT_TRUE(host.Attach(top));
  FillView* loose = MakeView(&host);
  ASSERT_NE(loose, nullptr);
  EXPECT_EQ(loose->GetParentFrame(), nullptr);
  loose->DestroyWindow();
  host.Detach();
  DestroyWindow(top);
}

TEST_F(ViewTest, ActivationGivesTheFocusOnlyInTheActiveWindow) {
  MakeFrame();
  FillView* a = MakeView(&frame, nullptr, AFX_IDW_PANE_FIRST);
  FillView* b = MakeView(&frame, nullptr, AFX_IDW_PANE_FIRST + 1);
  ASSERT_NE(a, nullptr);
  ASSERT_NE(b, nullptr);
  ASSERT_EQ(GetActiveWindow(), frame.m_hWnd);
  a->OnActivateView(TRUE, a, nullptr);
  EXPECT_EQ(GetFocus(), a->m_hWnd);
  // Told of another view's activation, or of its own deactivation: no focus.
  b->OnActivateView(TRUE, a, b);
  b->OnActivateView(FALSE, a, b);
  EXPECT_EQ(GetFocus(), a->m_hWnd);
  // With another window active the focus stays where it is.
  HWND other = TopLevel(WS_POPUP | WS_VISIBLE, 400, 300, 50, 50);
  SetActiveWindow(other);
  ASSERT_EQ(GetActiveWindow(), other);
  b->OnActivateView(TRUE, b, a);
  EXPECT_NE(GetFocus(), b->m_hWnd);
  DestroyWindow(other);
}

TEST_F(ViewTest, TheObjectGoesWithItsWindow) {
  MakeFrame();
  ASSERT_NE(MakeView(&frame), nullptr);
  ASSERT_NE(MakeView(&frame, nullptr, AFX_IDW_PANE_FIRST + 1), nullptr);
  EXPECT_EQ(FillView::s_alive, 2);
  frame.DestroyWindow();
  EXPECT_EQ(FillView::s_alive, 0);
}

}  // namespace
