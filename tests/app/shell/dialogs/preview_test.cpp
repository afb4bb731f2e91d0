// The render preview: the frame fits its scroll bars and placement to the
// child, scrolling moves the child, the size limits follow the child, the
// child paints only when a view may be drawn and defers resizes during a
// drawing or render, and the render command's steps lend the view's port to
// the child and give it back.
#include <memory>

#include "app/shell/connect.h"
#include "app/shell/preview.h"
#include "app/shell/sceneview.h"
#include "mac/appstate.h"
#include "mac/ports.h"
#include "platform/user/controls.h"
#include "render/view.h"
#include "scene/dxfhooks.h"
#include "scene/editcmd.h"
#include "scene/moviehooks.h"
#include "scene/renderhooks.h"
#include "tests/app/shell/dialogs/dlgfixture.h"

namespace dlgtest {
namespace {

int gHides = 0;

class PreviewTest : public ShellDialogTest {
 protected:
  void SetUp() override {
    ShellDialogTest::SetUp();
    if (HasFatalFailure()) return;
    TbInitModeFlags();
    gSceneViewHooks = SceneViewHooks{};
    gHides = 0;
  }
  void TearDown() override {
    if (child_) {
      if (child_->GetSafeHwnd()) child_->DestroyWindow();
      delete child_;
    }
    if (frame_ && frame_->GetSafeHwnd()) frame_->DestroyWindow();
    gSceneViewHooks = SceneViewHooks{};
    gMovieHooks = MovieHooks{};
    gRenderHooks = RenderHooks{};
    gDxfHooks.debugCommand = nullptr;
    gEditCmdHooks.runPreferences = nullptr;
    TbInitModeFlags();
    ShellDialogTest::TearDown();
  }

  // A frame whose client area measures w x h, then its child of the
  // picture's size (made after the frame is sized, so the frame's size limits
  // do not bound the set-up).
  void Make(int w, int h, int pictureW, int pictureH) {
    frame_ = new CParentFrame;
    ASSERT_TRUE(frame_->Create(nullptr, "Preview", WS_CAPTION | WS_THICKFRAME | WS_VISIBLE, RECT{20, 20, 300, 300}));
    SetClient(w, h);
    child_ = new CPreviewChild;
    ASSERT_TRUE(child_->Create(CPreviewChild::ClassName(), "", WS_CHILD | WS_VISIBLE, RECT{0, 0, pictureW, pictureH},
                               frame_, kPreviewChildId));
  }
  // Sizes the frame so that its client area measures w x h now.
  void SetClient(int w, int h) {
    RECT outer{}, client{};
    GetWindowRect(Frame(), &outer);
    GetClientRect(Frame(), &client);
    SetWindowPos(Frame(), nullptr, 0, 0, outer.right - outer.left + w - client.right,
                 outer.bottom - outer.top + h - client.bottom, SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
  }
  HWND Frame() const { return frame_->GetSafeHwnd(); }
  RECT Client() const {
    RECT r{};
    GetClientRect(Frame(), &r);
    return r;
  }
  bool Bar(DWORD style) const { return (GetWindowLongA(Frame(), GWL_STYLE) & style) != 0; }
  int Range(int bar) const {
    int low = -1, high = -1;
    GetScrollRange(Frame(), bar, &low, &high);
    EXPECT_EQ(low, 0);
    return high;
  }
  RECT Normal(HWND w) const {
    WINDOWPLACEMENT wp{};
    wp.length = sizeof wp;
    GetWindowPlacement(w, &wp);
    return wp.rcNormalPosition;
  }

  CParentFrame* frame_ = nullptr;
  CPreviewChild* child_ = nullptr;
};

// The ranges are what the picture exceeds the client area by, with both
// bars shown (measured once the bars take their room).
TEST_F(PreviewTest, ALargerPictureShowsBothBarsWithItsExcess) {
  Make(500, 400, 640, 480);
  frame_->UpdateScrollBars();
  EXPECT_TRUE(Bar(WS_VSCROLL));
  EXPECT_TRUE(Bar(WS_HSCROLL));
  SetClient(500, 400);
  ASSERT_EQ(Client().right, 500);
  ASSERT_EQ(Client().bottom, 400);
  EXPECT_TRUE(Bar(WS_VSCROLL));
  EXPECT_TRUE(Bar(WS_HSCROLL));
  EXPECT_EQ(Range(SB_HORZ), 140);
  EXPECT_EQ(Range(SB_VERT), 80);
}

TEST_F(PreviewTest, ASmallerPictureShrinksThePlacementWithoutBars) {
  Make(500, 400, 320, 240);
  const RECT before = Normal(Frame());
  frame_->UpdateScrollBars();
  const RECT after = Normal(Frame());
  EXPECT_EQ(after.left, before.left);
  EXPECT_EQ(after.top, before.top);
  EXPECT_EQ((before.right - before.left) - (after.right - after.left), 180);
  EXPECT_EQ((before.bottom - before.top) - (after.bottom - after.top), 160);
  EXPECT_EQ(Client().right, 320);
  EXPECT_EQ(Client().bottom, 240);
  EXPECT_FALSE(Bar(WS_VSCROLL));
  EXPECT_FALSE(Bar(WS_HSCROLL));
}

// Scrolling moves the child against the bar; SB_ENDSCROLL changes nothing.
TEST_F(PreviewTest, ScrollCodesMoveTheChild) {
  Make(500, 400, 640, 480);
  frame_->UpdateScrollBars();
  SetClient(500, 400);
  ASSERT_EQ(Range(SB_VERT), 80);
  struct Case {
    UINT message;
    int code;
    int thumb;
    int start;
    int expected;
  };
  const Case cases[] = {
      {WM_VSCROLL, SB_PAGEDOWN, 0, 75, 80}, {WM_VSCROLL, SB_PAGEUP, 0, 5, 0},   {WM_VSCROLL, SB_LINEDOWN, 0, 10, 11},
      {WM_VSCROLL, SB_LINEUP, 0, 10, 9},    {WM_VSCROLL, SB_TOP, 0, 33, 0},     {WM_VSCROLL, SB_BOTTOM, 0, 33, 80},
      {WM_VSCROLL, SB_THUMBTRACK, 50, 10, 50}, {WM_VSCROLL, SB_THUMBPOSITION, 500, 10, 80},
      {WM_VSCROLL, SB_ENDSCROLL, 0, 20, 20}, {WM_VSCROLL, 99, 0, 20, 20},
      {WM_HSCROLL, SB_PAGEDOWN, 0, 135, 140}, {WM_HSCROLL, SB_LINEUP, 0, 0, 0},
  };
  HWND child = child_->GetSafeHwnd();
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << (c.message == WM_VSCROLL ? "vertical " : "horizontal ") << c.code);
    const int bar = c.message == WM_VSCROLL ? SB_VERT : SB_HORZ;
    SetScrollPos(Frame(), bar, c.start, FALSE);
    const RECT before = Normal(child);
    SendMessageA(Frame(), c.message, MAKEWPARAM(c.code, c.thumb), 0);
    EXPECT_EQ(GetScrollPos(Frame(), bar), c.expected);
    const RECT after = Normal(child);
    const int moved = bar == SB_VERT ? after.top - before.top : after.left - before.left;
    EXPECT_EQ(moved, c.start - c.expected);
    EXPECT_EQ(bar == SB_VERT ? after.left - before.left : after.top - before.top, 0);
  }
}

TEST_F(PreviewTest, TheFrameGrowsNoLargerThanThePicture) {
  Make(300, 200, 640, 480);
  MINMAXINFO info{};
  info.ptMaxTrackSize = POINT{9999, 9999};
  SendMessageA(Frame(), WM_GETMINMAXINFO, 0, LPARAM(&info));
  const int cx = 640 + 2 * GetSystemMetrics(SM_CXFRAME) + GetSystemMetrics(SM_CXHSCROLL);
  const int cy = 480 + 2 * GetSystemMetrics(SM_CYFRAME) + GetSystemMetrics(SM_CYVSCROLL) + GetSystemMetrics(SM_CYCAPTION);
  EXPECT_EQ(info.ptMaxTrackSize.x, cx);
  EXPECT_EQ(info.ptMaxTrackSize.y, cy);
  EXPECT_EQ(info.ptMaxSize.x, cx);
  EXPECT_EQ(info.ptMaxSize.y, cy);
}

TEST_F(PreviewTest, TheChildPaintsOnlyWhenAViewMayBeDrawn) {
  Make(300, 200, 100, 80);
  gSceneViewHooks.hideSelectionMarks = [] { ++gHides; };
  static int shop;
  gSceneViewHooks.shopActive = [] { return shop; };
  GrafPort* port = NewCWindow(nullptr, nullptr, nullptr, 0, 0, nullptr, 0, 0);
  struct Case {
    const char* name;
    uint32_t mode;
    int shopOpen;
    bool withPort;
    int hides;
  };
  const Case cases[] = {
      {"drawn", 0, 0, true, 1},          {"reading a scene", MODE_LOADING, 0, true, 0},
      {"no document", MODE_NO_DOCUMENT, 0, true, 0}, {"Shop open", 0, 1, true, 0},
      {"no port", 0, 0, false, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TbInitModeFlags();
    TbSetModeFlags(c.mode, 1);
    shop = c.shopOpen;
    PreviewChildSetPort(child_, c.withPort ? port : nullptr);
    gHides = 0;
    InvalidateRect(child_->GetSafeHwnd(), nullptr, TRUE);
    UpdateWindow(child_->GetSafeHwnd());
    EXPECT_EQ(gHides, c.hides);
    // The paint was taken either way.
    EXPECT_FALSE(GetUpdateRect(child_->GetSafeHwnd(), nullptr, FALSE));
    EXPECT_EQ(port->dcLent, 0);
  }
  PreviewChildSetPort(child_, nullptr);
  TbDisposePort(port);
}

// A resize during a drawing or a render stops it and comes again later.
TEST_F(PreviewTest, AResizeDuringADrawingIsPostedAgain) {
  Make(300, 200, 100, 80);
  GrafPort* port = NewCWindow(nullptr, nullptr, nullptr, 0, 0, nullptr, 0, 0);
  PreviewChildSetPort(child_, port);
  struct Case {
    uint32_t running;
    uint32_t raised;
  };
  for (const Case& c : {Case{MODE_VIEW_DRAWING, MODE_STOP_REQUEST}, Case{MODE_RENDERING, MODE_CANCELLED}}) {
    TbInitModeFlags();
    TbSetModeFlags(c.running, 1);
    Pump();
    SendMessageA(child_->GetSafeHwnd(), WM_SIZE, SIZE_RESTORED, MAKELPARAM(120, 90));
    EXPECT_TRUE(TbTestModeFlags(c.raised));
    MSG msg{};
    ASSERT_TRUE(PeekMessageA(&msg, child_->GetSafeHwnd(), WM_SIZE, WM_SIZE, PM_REMOVE));
    EXPECT_EQ(msg.lParam, MAKELPARAM(120, 90));
  }
  TbInitModeFlags();
  SendMessageA(child_->GetSafeHwnd(), WM_SIZE, SIZE_RESTORED, MAKELPARAM(120, 90));
  MSG msg{};
  EXPECT_FALSE(PeekMessageA(&msg, child_->GetSafeHwnd(), WM_SIZE, WM_SIZE, PM_REMOVE));
  PreviewChildSetPort(child_, nullptr);
  TbDisposePort(port);
}

// The render command's road: the connected hooks make the frame and child,
// lend the view's port, place the frame for the output and give the port
// back to its window before both go.
TEST_F(PreviewTest, TheRenderCommandsStepsLendAndGiveBackThePort) {
  AppConnectDialogHooks();
  HWND own = TopLevel();
  GrafPort* port = NewCWindow(nullptr, nullptr, nullptr, 0, 0, nullptr, 0, 0);
  int ownerTag = 0;
  TbAttachPortWindow(port, &ownerTag, own);
  auto view = std::make_unique<View3D>();
  view->port = port;

  void* frame = nullptr;
  void* child = nullptr;
  ASSERT_EQ(gMovieHooks.createPreview(&frame, &child, 1), 0);
  ASSERT_NE(frame, nullptr);
  ASSERT_NE(child, nullptr);
  auto* f = static_cast<CParentFrame*>(frame);
  auto* c = static_cast<CPreviewChild*>(child);
  EXPECT_EQ(GetDlgItem(f->GetSafeHwnd(), int(kPreviewChildId)), c->GetSafeHwnd());
  char title[64] = "";
  GetWindowTextA(f->GetSafeHwnd(), title, sizeof title);
  EXPECT_STREQ(title, "Render Preview");

  EXPECT_EQ(gMovieHooks.attachPreview(view.get(), child), own);
  EXPECT_EQ(port->window, c->GetSafeHwnd());
  EXPECT_EQ(c->GetPort(), port);
  gRenderHooks.placePreview(frame, child, view.get(), 30, 40, 320, 240);
  RECT client{}, inner{}, outer{};
  GetClientRect(f->GetSafeHwnd(), &client);
  GetClientRect(c->GetSafeHwnd(), &inner);
  GetWindowRect(f->GetSafeHwnd(), &outer);
  EXPECT_EQ(inner.right, 320);
  EXPECT_EQ(inner.bottom, 240);
  EXPECT_EQ(client.right, 320);
  EXPECT_EQ(client.bottom, 240);
  EXPECT_EQ(outer.left, 30);
  EXPECT_EQ(outer.top, 40);
  EXPECT_FALSE(GetWindowLongA(f->GetSafeHwnd(), GWL_STYLE) & (WS_VSCROLL | WS_HSCROLL));

  // A picture larger than the screen: the frame stays on the screen and
  // scrolls the rest.
  gRenderHooks.placePreview(frame, child, view.get(), 0, 0, 2000, 1600);
  GetWindowRect(f->GetSafeHwnd(), &outer);
  GetClientRect(f->GetSafeHwnd(), &client);
  EXPECT_LE(outer.right - outer.left, GetSystemMetrics(SM_CXSCREEN));
  EXPECT_TRUE(GetWindowLongA(f->GetSafeHwnd(), GWL_STYLE) & WS_VSCROLL);
  int low = 0, high = 0;
  GetScrollRange(f->GetSafeHwnd(), SB_VERT, &low, &high);
  EXPECT_EQ(high, 1600 - client.bottom);

  EXPECT_EQ(gMovieHooks.attachPreview(nullptr, child), c->GetSafeHwnd());
  EXPECT_EQ(port->window, own);
  EXPECT_EQ(port->owner, &ownerTag);
  const HWND frameWindow = f->GetSafeHwnd();
  EXPECT_EQ(gMovieHooks.destroyPreview(frame, child), 0);
  EXPECT_FALSE(IsWindow(frameWindow));
  EXPECT_EQ(port->window, own);
  TbDisposePort(port);
}

// The frame goes only with the render: a close asked of it is refused.
TEST_F(PreviewTest, TheFrameRefusesToClose) {
  Make(300, 200, 100, 80);
  SendMessageA(Frame(), WM_CLOSE, 0, 0);
  EXPECT_TRUE(IsWindow(Frame()));
}

}  // namespace
}  // namespace dlgtest
