// Views drawn with a real scene: the ray-traced mode through the view
// redraw (its settings come from the first pane's view) against a direct
// run of the tracer, and the playback redraw's edges.
#include <gtest/gtest.h>

#include <cstdlib>
#include <vector>

#include "app/edit/viewhooks.h"
#include "app/edit/vwrecords.h"
#include "app/edit/vwredraw.h"
#include "app/edit/vwwindows.h"
#include "engine/numeric.h"
#include "engine/tree.h"
#include "fixture.h"
#include "mac/appstate.h"
#include "mac/offdraw.h"
#include "mac/ports.h"
#include "mac/regions.h"
#include "mac/resources.h"
#include "platform/gdi/surface.h"
#include "platform/resource/libloader.h"
#include "platform/user/headless.h"
#include "platform/user/vkeys.h"
#include "platform/user/winuser.h"
#include "render/bounds.h"
#include "render/env.h"
#include "render/lines.h"
#include "render/raycam.h"
#include "render/raycast.h"
#include "render/rayhooks.h"
#include "render/traceview.h"
#include "render/view.h"
#include "render/viewmap.h"
#include "scene/playback.h"
#include "scene/renderhooks.h"
#include "tests/support/testsupport.h"
#include "tests/support/viewfixture.h"

namespace {

bool gEscapeOnPump = false;

class DrawnViewTest : public rtest::RenderTest {
 protected:
  void SetUp() override {
    RenderTest::SetUp();
    module_ = testsupport::StartHeadlessViews();
    gEscapeOnPump = false;
    gVwHooks.pumpEvents = [] {
      if (gEscapeOnPump) TbSetModeFlags(MODE_ESCAPE | MODE_STOP_REQUEST, 1);
    };
    gRndViewHooks.preferenceBits = [] { return 0u; };  // no title strips or icons
    RndSeedRaySamples(12345);
    // Start-up's line drawer: the edges go through it.
    RndInitLineHooks();
    EngInstallLineHooks();
    WNDCLASSA wc{};
    wc.lpfnWndProc = DefWindowProcA;
    wc.lpszClassName = "DrawnViewTest";
    RegisterClassA(&wc);
  }
  void TearDown() override {
    EngSetViewList(nullptr);
    for (View3D* v : views_) VwDisposeView(&v);
    VwForgetAllViews();
    VwResetPanes();
    VwReleasePlaybackMesh();
    gVwHooks = VwHooks{};
    gRndRayHooks = RndRayHooks{};
    gRenderHooks = RenderHooks{};
    gRndViewHooks.preferenceBits = nullptr;
    gRndViewHooks.attachWindow = nullptr;
    RndClearObjectRayCameras();
    RenderTest::TearDown();
    SetPort(nullptr);
    UserResetState();
    TbSetResourceModule(nullptr);
    if (module_) FreeLibrary(module_);
  }
  // A shown view over a window of its own, looking through the current
  // display settings, holding view slot 0, the first pane's view and the
  // head of the view list.
  View3D* MakeView(int32_t mode, int width, int height) {
    HWND w = CreateWindowExA(0, "DrawnViewTest", "v", WS_POPUP | WS_VISIBLE, 0, 0, width, height, nullptr,
                             nullptr, nullptr, nullptr);
    View3D* v = EngNewView(1, nullptr, w);
    EXPECT_NE(v, nullptr);
    if (!v) return nullptr;
    views_.push_back(v);
    v->shown = 1;
    v->slot = 0;
    VwSyncViewRect(v, nullptr);
    EngGetDisplaySettings(&v->display);
    v->flags &= ~((0xFu << kViewAntialiasShift) | kViewReflectionRays | kViewTransparencyRays);
    v->rayDepth = 3;
    EngSetViewDrawMode(v, mode);
    VwSetPaneView(1, v);
    EngSetViewList(v);
    EngInvalidateView(v);
    return v;
  }
  void LitCube() {
    UsePerspectiveCamera(8.0f, 35.0f);
    Surface s = NewSurface(0.8f, 0.6f, 0.3f);
    SceneObject* cube = AddObject(kObjCube, s);
    cube->flagsA |= kObjPickable;
    cube->transform.rotation = {0.5f, 0.6f, 0.2f};
    AddDirectionalLight({0.3f, -0.5f, -0.8f}, {1, 1, 1});
    PrepareScene();
    EngUpdateTreeBounds(EngGetSceneRoot(), 1);
  }
  static std::vector<uint32_t> Pixels(GWorldPtr off, int w, int h) {
    std::vector<uint32_t> px((size_t)w * h);
    const uint32_t* bits = reinterpret_cast<const uint32_t*>(TbGetPortPixels(off));
    const int32_t row = TbGetPortRowLongs(off);
    for (int y = 0; y < h; ++y)
      for (int x = 0; x < w; ++x) px[(size_t)y * w + x] = bits[(size_t)y * row + x] & 0xFFFFFF;
    return px;
  }
  static uint32_t WindowPixel(View3D* v, int x, int y) {
    GdiSurface s;
    POINT o;
    if (!UserGetWindowSurface(v->port->window, &s, &o)) return 0xDEADBEEF;
    return s.pixels[(o.y + y) * (s.stride / 4) + o.x + x] & 0xFFFFFF;
  }
  std::vector<View3D*> views_;
  HMODULE module_ = nullptr;
};

TEST_F(DrawnViewTest, TracedRedrawMatchesADirectTraceOfTheSameView) {
  LitCube();
  const int w = 80, h = 60;
  View3D* v = MakeView(6, w, h);
  ASSERT_TRUE(v);
  ASSERT_EQ(VwRedrawView(v), 0);
  ASSERT_EQ(VwLastDrawFailed(), 0);
  EXPECT_TRUE(EmptyRgn(v->invalid));
  EXPECT_EQ(EngViewDrawMode(v), 6);
  const std::vector<uint32_t> viaView = Pixels(v->offscreen[0], w, h);
  int lit = 0, copied = 0;
  for (int y = 0; y < h; ++y) {
    for (int x = 0; x < w - 1; ++x) {
      const uint32_t p = viaView[(size_t)y * w + x];
      if (p == 0) continue;  // the black background
      ++lit;
      if (WindowPixel(v, x, y) == p) ++copied;
    }
  }
  EXPECT_GT(lit, 150);
  EXPECT_EQ(copied, lit);  // the window shows the traced picture

  // The same view traced directly: same camera, same mapping, same rectangle
  // (the drawable rectangle one pixel in at the right).
  EngSetDisplaySettings(&v->display);
  RndSetupViewMapping(v->rect);
  GWorldPtr off = nullptr;
  ASSERT_EQ(TbNewOffscreen(0, 0, (int16_t)w, (int16_t)h, 32, 0, &off), noErr);
  const RECT rect = {0, 0, w - 1, h};
  RayViewState* s = nullptr;
  ASSERT_EQ(RndViewRayStart(v->port, &rect, &s, off), 1);
  RndViewRayReset(s);
  for (int i = 0; i < 100000 && !s->done; ++i) RndViewRayRun(s);
  ASSERT_EQ(s->done, 1);
  const std::vector<uint32_t> direct = Pixels(off, w, h);
  RndViewRayEnd(s);  // disposes of the offscreen
  int differing = 0;
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w - 1; ++x) differing += viaView[(size_t)y * w + x] != direct[(size_t)y * w + x];
  EXPECT_EQ(differing, 0);
}

TEST_F(DrawnViewTest, TracedRedrawWithoutAFirstPaneViewFails) {
  LitCube();
  View3D* v = MakeView(6, 40, 30);
  ASSERT_TRUE(v);
  VwSetPaneView(1, nullptr);
  EXPECT_EQ(VwRedrawView(v), 0);
  EXPECT_EQ(VwLastDrawFailed(), 1);
  EXPECT_EQ(EngViewDrawMode(v), 1);  // the costly mode gave way
}

// Esc typed while a view is traced on its window stops the picture (the
// run sees the key waiting) and the view falls back to wireframe; any other
// message only gives the program back to its loop, the picture kept for
// the next call.
TEST_F(DrawnViewTest, EscapeDuringATracedRedrawLeavesWireframe) {
  LitCube();
  View3D* v = MakeView(6, 40, 30);
  ASSERT_TRUE(v);
  gRndRayHooks.messageWaiting = [] {
    MSG m;
    return PeekMessageA(&m, nullptr, 0, 0, PM_NOREMOVE) ? 1 : 0;
  };
  MSG m;
  while (PeekMessageA(&m, nullptr, 0, 0, PM_REMOVE)) DispatchMessageA(&m);
  PostMessageA(v->port->window, WM_NULL, 0, 0);
  EXPECT_EQ(VwRedrawView(v), 0);
  EXPECT_EQ(VwTracePending(v), 1) << "a message other than Esc keeps the picture for later";
  EXPECT_EQ(EngViewDrawMode(v), 6);
  while (PeekMessageA(&m, nullptr, 0, 0, PM_REMOVE)) DispatchMessageA(&m);
  PostMessageA(v->port->window, WM_KEYDOWN, VK_ESCAPE, 0);
  EXPECT_EQ(VwRedrawView(v), kVwUserStopped);
  EXPECT_EQ(VwTracePending(v), 0);
  EXPECT_EQ(EngViewDrawMode(v), 0);
  EXPECT_FALSE(EmptyRgn(v->invalid));
  while (PeekMessageA(&m, nullptr, 0, 0, PM_REMOVE)) DispatchMessageA(&m);
}

// Between two runs the program's render settings are current, not the
// trace's; settings the program sets then stay after the picture is
// dropped (the end put back the ones from before them).
TEST_F(DrawnViewTest, TheProgramsRenderSettingsHoldBetweenTwoRunsAndAfterTheEnd) {
  LitCube();
  View3D* v = MakeView(6, 40, 30);
  ASSERT_TRUE(v);
  v->rayDepth = 5;
  gRndRayHooks.messageWaiting = [] {
    MSG m;
    return PeekMessageA(&m, nullptr, 0, 0, PM_NOREMOVE) ? 1 : 0;
  };
  RenderSettings own;
  RndGetRenderSettings(&own);
  own.rayDepth = 2;
  RndSetRenderSettings(&own);
  MSG m;
  while (PeekMessageA(&m, nullptr, 0, 0, PM_REMOVE)) DispatchMessageA(&m);
  PostMessageA(v->port->window, WM_NULL, 0, 0);
  EXPECT_EQ(VwRedrawView(v), 0);
  ASSERT_EQ(VwTracePending(v), 1);
  RenderSettings now;
  RndGetRenderSettings(&now);
  EXPECT_EQ(now.rayDepth, 2) << "the trace's settings were left current";
  now.rayDepth = 4;
  RndSetRenderSettings(&now);
  VwForgetPendingTrace(v);
  RndGetRenderSettings(&now);
  EXPECT_EQ(now.rayDepth, 4) << "the end put older settings back";
  while (PeekMessageA(&m, nullptr, 0, 0, PM_REMOVE)) DispatchMessageA(&m);
}

// A render's frame is traced whole, the render's pump called between the
// runs: its stop request ends the picture.
TEST_F(DrawnViewTest, EscapeDuringARendersTracedFrameStopsIt) {
  LitCube();
  View3D* v = MakeView(6, 40, 30);
  ASSERT_TRUE(v);
  gRndRayHooks.messageWaiting = [] { return int32_t(1); };
  gVwHooks.checkCancel = [] {
    TbSetModeFlags(MODE_ESCAPE | MODE_STOP_REQUEST, 1);
    return int32_t(0x60000);
  };
  TbSetModeFlags(MODE_RENDERING, 1);
  const int32_t status = VwRedrawView(v);
  TbSetModeFlags(MODE_RENDERING, 0);
  EXPECT_EQ(status, kVwUserStopped);
  EXPECT_EQ(VwTracePending(v), 0);
  EXPECT_EQ(EngViewDrawMode(v), 0);
}

// A square of side 2 before a parallel camera of window 4 over a 64 x 64
// view: its edges run at columns and rows near 16 and 48.
class PlaybackViewTest : public DrawnViewTest {
 protected:
  SceneObject* Square(float r, float g, float b) {
    Surface s = NewSurface(r, g, b);
    SceneObject* o = AddMeshObject(rtest::PolygonMesh({{-1, -1, 0}, {1, -1, 0}, {1, 1, 0}, {-1, 1, 0}}), s);
    PrepareScene();
    return o;
  }
  // The pixels of row 32 that are not the background.
  std::vector<int> MarkedColumns(View3D* v, uint32_t background) {
    std::vector<int> cols;
    for (int x = 0; x < 64; ++x)
      if (WindowPixel(v, x, 32) != background) cols.push_back(x);
    return cols;
  }
};

TEST_F(PlaybackViewTest, DrawsTheEdgesInTheObjectColour) {
  Square(1.0f, 0.0f, 0.0f);
  View3D* v = MakeView(3, 64, 64);
  ASSERT_TRUE(v);
  ASSERT_EQ(VwRedrawPlayback(v), 0);
  const std::vector<int> cols = MarkedColumns(v, 0);
  ASSERT_FALSE(cols.empty());
  for (int x : cols) EXPECT_TRUE((x >= 14 && x <= 18) || (x >= 46 && x <= 50)) << x;
  EXPECT_EQ(WindowPixel(v, 32, 32), 0u);  // edges only, no fill
  const uint32_t edge = WindowPixel(v, cols.front(), 32);
  EXPECT_GT((edge >> 16) & 0xFF, 0x40u);  // red
  EXPECT_EQ(edge & 0xFFFF, 0u);
  EXPECT_EQ(EngGetDrawingView(), nullptr);
  EXPECT_FALSE(TbTestModeFlags(MODE_VIEW_DRAWING));
  EXPECT_TRUE(v->flags & kViewStartBit);
}

TEST_F(PlaybackViewTest, SingleColourModeContrastsWithTheBackground) {
  struct Case {
    FloatColor background;
    uint32_t pen;
  };
  const Case cases[] = {{{0, 0, 0}, 0xFFFFFF}, {{1, 1, 1}, 0x000000}, {{0.2f, 0.2f, 0.2f}, 0xFFFFFF}};
  Square(1.0f, 0.0f, 0.0f);
  View3D* v = MakeView(3, 64, 64);
  ASSERT_TRUE(v);
  v->flags |= kViewBrightnessWire;
  for (const Case& c : cases) {
    EnvSettings env;
    EnvGetSettings(&env);
    env.background = c.background;
    EnvSetSettings(&env, 0);
    ASSERT_EQ(VwRedrawPlayback(v), 0);
    const uint32_t back = WindowPixel(v, 32, 32);
    const std::vector<int> cols = MarkedColumns(v, back);
    ASSERT_FALSE(cols.empty());
    // The strongest edge pixel is the pen's colour (lines are smoothed).
    uint32_t best = back;
    int bestDistance = -1;
    for (int x : cols) {
      const uint32_t p = WindowPixel(v, x, 32);
      const int d = std::abs((int)(p & 0xFF) - (int)(back & 0xFF));
      if (d > bestDistance) {
        bestDistance = d;
        best = p;
      }
    }
    EXPECT_EQ(best, c.pen) << c.background.red;
  }
}

TEST_F(PlaybackViewTest, TheViewsOwnCameraIsNotDrawn) {
  SceneObject* o = Square(1.0f, 1.0f, 1.0f);
  View3D* v = MakeView(3, 64, 64);
  ASSERT_TRUE(v);
  v->camera = o;
  ASSERT_EQ(VwRedrawPlayback(v), 0);
  EXPECT_TRUE(MarkedColumns(v, 0).empty());
  v->camera = nullptr;
}

TEST_F(PlaybackViewTest, PlaybackFrameDrawsTheFirstViewThroughTheHook) {
  Square(0.0f, 1.0f, 0.0f);
  View3D* v = MakeView(4, 64, 64);
  ASSERT_TRUE(v);
  ASSERT_EQ(gRenderHooks.redrawPlayback, &VwRedrawPlayback);
  EXPECT_EQ(PlayRedrawFrame(), 0);
  const std::vector<int> cols = MarkedColumns(v, 0);
  ASSERT_FALSE(cols.empty());
  EXPECT_EQ(WindowPixel(v, 32, 32), 0u);  // not shaded: edges only
  EXPECT_GT((WindowPixel(v, cols.front(), 32) >> 8) & 0xFF, 0x40u);  // green
}

}  // namespace
