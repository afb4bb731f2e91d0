// Scene view drawing: the drawing options, the choice of the view to draw,
// the stop and failure paths, the shaded bands' memory fitting and
// compositing, the redraw progress and the window decorations.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "app/edit/viewhooks.h"
#include "app/edit/vwbands.h"
#include "app/edit/vwframe.h"
#include "app/edit/vwrecords.h"
#include "app/edit/vwredraw.h"
#include "engine/light.h"
#include "engine/mesh.h"
#include "engine/object.h"
#include "engine/surface.h"
#include "engine/tree.h"
#include "mac/appstate.h"
#include "mac/offdraw.h"
#include "mac/ports.h"
#include "mac/regions.h"
#include "mac/resources.h"
#include "platform/gdi/surface.h"
#include "platform/resource/libloader.h"
#include "platform/user/headless.h"
#include "platform/user/winuser.h"
#include "render/driver.h"
#include "render/env.h"
#include "platform/user/vkeys.h"
#include "platform/user/winmsg.h"
#include "render/rayhooks.h"
#include "render/camera.h"
#include "render/view.h"
#include "render/viewmap.h"
#include "scene/dochooks.h"
#include "scene/eventloop.h"
#include "scene/renderhooks.h"
#include "tests/support/testsupport.h"

namespace {

struct Script {
  std::vector<int32_t> messages;
  std::vector<View3D*> closed;
  std::vector<std::string> shown;
  std::vector<int32_t> positions;
  int32_t hidden = 0;
  uint32_t now = 0;
  int32_t freeBytes = 0;
  bool escapeOnPump = false;
};
Script* gScript;

class ViewsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    module_ = LoadLibraryA(testsupport::ResourceFile());
    TbSetResourceModule(module_);
    UserResetState();
    HeadlessClearInput();
    TbInitModeFlags();
    WNDCLASSA wc{};
    wc.lpfnWndProc = DefWindowProcA;
    wc.lpszClassName = "ViewsTestWindow";
    RegisterClassA(&wc);
    gScript = &script_;
    gVwHooks = VwHooks{};
    gVwHooks.showStopMessage = [](int32_t n) { gScript->messages.push_back(n); };
    gVwHooks.closeView = [](View3D* v) { gScript->closed.push_back(v); };
    gVwHooks.tickCount = [] { return gScript->now; };
    gVwHooks.pumpEvents = [] {
      if (gScript->escapeOnPump) TbSetModeFlags(MODE_ESCAPE | MODE_STOP_REQUEST, 1);
    };
    EnvSettings env;
    EnvGetSettings(&env);
    savedEnv_ = env;
    EngSetSceneRoot(nullptr);
  }
  // A top-level object whose screen rectangle for view slot 0 is given, so
  // that a shaded drawing finds something to render.
  void AddMarkedObject(View3D* v, MacRect area) {
    SceneObject* o = EngNewObject(kObjSphere);
    ASSERT_NE(o, nullptr);
    o->areaRect[0] = area;
    EngAppendTopLevel(o);
    v->slot = 0;
    EngSetCurrentViewSlot(0);
  }
  void TearDown() override {
    EngDeleteScene();
    EngSetViewList(nullptr);
    EngSetDrawingView(nullptr);
    SetPort(nullptr);
    for (View3D* v : views_) EngDisposeView(&v);
    VwForgetAllViews();
    EnvSetSettings(&savedEnv_, 0);
    gVwHooks = VwHooks{};
    gRndViewHooks.preferenceBits = nullptr;
    gRndViewHooks.outputSize = nullptr;
    gRenderHooks.redrawView = nullptr;
    UserResetState();
    TbSetResourceModule(nullptr);
    if (module_) FreeLibrary(module_);
    gScript = nullptr;
  }
  // A shown view of the kind and drawing mode over a headless window.
  View3D* MakeView(int16_t kind, int32_t mode, int width = 64, int height = 48) {
    HWND w = CreateWindowExA(0, "ViewsTestWindow", "v", WS_POPUP | WS_VISIBLE, 0, 0, width, height, nullptr,
                             nullptr, nullptr, nullptr);
    EXPECT_NE(w, nullptr);
    View3D* v = EngNewView(kind, nullptr, w);
    EXPECT_NE(v, nullptr);
    if (!v) return nullptr;
    views_.push_back(v);
    v->shown = 1;
    MacRect r = {0, 0, (int16_t)height, (int16_t)width};
    EngSetViewRect(v, &r);
    EngSetViewDrawMode(v, mode);
    EngInvalidateView(v);
    return v;
  }
  uint32_t WindowPixel(View3D* v, int x, int y) {
    GdiSurface s;
    POINT o;
    if (!UserGetWindowSurface(v->port->window, &s, &o)) return 0xDEADBEEF;
    return s.pixels[(o.y + y) * (s.stride / 4) + o.x + x] & 0xFFFFFF;
  }
  Script script_;
  std::vector<View3D*> views_;
  EnvSettings savedEnv_{};
  HMODULE module_ = nullptr;
};

TEST_F(ViewsTest, DrawOptionsFollowModeAndFlags) {
  struct Case {
    int32_t mode;
    uint32_t flags;
    int16_t depth;
    int16_t quality, antialias, switchA, showAll, brightness, shading, option, switchB, switchC;
  };
  const Case cases[] = {
      {0, 0, 32, 0, 0, 0, 0, 0, 0, 0, 0, 0},
      {1, 0, 32, 1, 0, 0, 0, 0, 0, 0, 0, 0},
      {2, 0, 32, 0, 0, 0, 0, 0, 0, 0, 0, 0},
      {3, 0, 32, 2, 0, 0, 0, 0, 0, 0, 0, 0},
      {4, 0, 32, 2, 0, 0, 0, 0, 1, 0, 0, 0},
      {5, 0, 32, 0, 0, 0, 0, 0, 0, 0, 0, 0},
      {6, 0, 32, 3, 0, 0, 0, 0, 0, 0, 0, 0},
      {3, 0x5u << 24 | kViewSwitchA | kViewShowAll, 32, 2, 5, 1, 1, 0, 0, 0, 0, 0},
      {0, kViewBrightnessWire | kViewRenderOption | kViewSwitchB | kViewSwitchC, 32, 0, 0, 0, 0, 1, 0, 1, 1, 1},
      // A one-bit offscreen draws single-colour edges.
      {0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0},
  };
  for (const Case& c : cases) {
    View3D v{};
    EngInitView(&v, 1);
    v.flags = c.flags | (uint32_t)c.mode;
    v.factor = 0.25f;
    RenderSettings s;
    VwFillDrawOptions(&v, c.depth, &s);
    SCOPED_TRACE(c.mode);
    EXPECT_EQ(s.mode, c.quality);
    EXPECT_EQ(s.antialias, c.antialias);
    EXPECT_EQ(s.viewSwitchA, c.switchA);
    EXPECT_EQ(s.showAll, c.showAll);
    EXPECT_EQ(s.brightnessWire, c.brightness);
    EXPECT_EQ(s.shading, c.shading);
    EXPECT_EQ(s.spare22, c.option);
    EXPECT_EQ(s.viewSwitchB, c.switchB);
    EXPECT_EQ(s.viewSwitchC, c.switchC);
    EXPECT_FLOAT_EQ(s.spareFactor, 0.25f);
    EXPECT_EQ(s.reflectionRays, 0);  // the record starts cleared
  }
}

TEST_F(ViewsTest, CheapestStaleViewIsDrawnFirst) {
  View3D* shaded = MakeView(1, 4);
  View3D* boxes = MakeView(2, 1);
  ASSERT_TRUE(shaded && boxes);
  EngSetViewList(nullptr);
  View3D* head = nullptr;
  EngAppendView(&head, shaded);
  EngAppendView(&head, boxes);
  EngSetViewList(head);

  int32_t redrawn = 0;
  EXPECT_EQ(VwRefreshDirtyView(&redrawn), 0);
  EXPECT_EQ(redrawn, 1);
  EXPECT_TRUE(EmptyRgn(boxes->invalid));
  EXPECT_FALSE(EmptyRgn(shaded->invalid));

  EXPECT_EQ(VwRefreshDirtyView(&redrawn), 0);
  EXPECT_EQ(redrawn, 1);
  EXPECT_TRUE(EmptyRgn(shaded->invalid));

  EXPECT_EQ(VwRefreshDirtyView(&redrawn), 0);
  EXPECT_EQ(redrawn, 0);
  EXPECT_TRUE(script_.messages.empty());
  EngUnlinkView(&head, shaded);
  EngUnlinkView(&head, boxes);
}

TEST_F(ViewsTest, ClosedOrNarrowViewsAreNeverDrawn) {
  View3D* closed = MakeView(1, 0);
  View3D* narrow = MakeView(2, 0, 2, 40);
  ASSERT_TRUE(closed && narrow);
  closed->shown = 0;
  View3D* head = nullptr;
  EngAppendView(&head, closed);
  EngAppendView(&head, narrow);
  EngSetViewList(head);
  int32_t redrawn = 1;
  EXPECT_EQ(VwRefreshDirtyView(&redrawn), 0);
  EXPECT_EQ(redrawn, 0);
  EXPECT_FALSE(EmptyRgn(closed->invalid));
  EngUnlinkView(&head, closed);
  EngUnlinkView(&head, narrow);
}

TEST_F(ViewsTest, SecondDrawingAsksTheRunningOneToStop) {
  View3D* running = MakeView(1, 3);
  View3D* other = MakeView(2, 0);
  ASSERT_TRUE(running && other);
  EngSetDrawingView(running);
  TbSetModeFlags(MODE_VIEW_DRAWING, 1);
  EXPECT_EQ(VwRedrawView(other), 1);
  EXPECT_TRUE(TbTestModeFlags(MODE_STOP_REQUEST));
  EXPECT_FALSE(EmptyRgn(other->invalid));
  EXPECT_EQ(EngGetDrawingView(), running);  // the running drawing keeps its view
  TbSetModeFlags(MODE_VIEW_DRAWING, 0);
}

TEST_F(ViewsTest, EscapeStopsAShadedDrawingAndFallsBackToWireframe) {
  View3D* v = MakeView(1, 3);
  ASSERT_TRUE(v);
  AddMarkedObject(v, MacRect{10, 10, 30, 30});
  script_.escapeOnPump = true;
  EXPECT_EQ(VwRedrawView(v), kVwUserStopped);
  EXPECT_EQ(EngViewDrawMode(v), 0);
  EXPECT_FALSE(EmptyRgn(v->invalid));
  EXPECT_EQ(EngGetDrawingView(), nullptr);
  EXPECT_FALSE(TbTestModeFlags(MODE_VIEW_DRAWING));
  EXPECT_TRUE(script_.messages.empty());
  v->slot = -1;
}

// The program's own checks, as start-up connects them: an Esc waiting in
// the queue stops a shaded drawing, inside a render (the render-time check)
// and outside one (the view-drawing pump); another key neither stops it nor
// is taken.
TEST_F(ViewsTest, EscapeInTheQueueStopsADrawingThroughTheInstalledChecks) {
  struct Case {
    const char* name;
    bool rendering;
    WPARAM key;  // 0: nothing waiting
    bool stops;
  };
  const Case cases[] = {
      {"esc while rendering", true, VK_ESCAPE, true},
      {"esc while editing", false, VK_ESCAPE, true},
      {"other key while rendering", true, 'A', false},
      {"other key while editing", false, 'A', false},
      {"nothing while rendering", true, 0, false},
      {"nothing while editing", false, 0, false},
  };
  const RenderHooks savedRender = gRenderHooks;
  const RndRayHooks savedRay = gRndRayHooks;
  const RndViewHooks savedView = gRndViewHooks;
  const EngSceneHooks savedScene = gEngSceneHooks;
  const DocHooks savedDoc = gDocHooks;
  EditInstallViewHooks();
  ASSERT_NE(gVwHooks.checkCancel, nullptr);
  ASSERT_NE(gVwHooks.pumpEvents, nullptr);
  AppSetRunning(1);
  for (const Case& c : cases) {
    View3D* v = MakeView(1, 3);
    ASSERT_TRUE(v);
    AddMarkedObject(v, MacRect{10, 10, 30, 30});
    TbSetModeFlags(MODE_CANCELLED | MODE_STOP_REQUEST | MODE_ESCAPE, 0);
    TbSetModeFlags(MODE_RENDERING, c.rendering ? 1 : 0);
    if (c.key) PostMessageA(nullptr, WM_KEYUP, c.key, 0);
    EXPECT_EQ(VwRedrawView(v), c.stops ? kVwUserStopped : 0) << c.name;
    EXPECT_EQ(EngViewDrawMode(v), c.stops ? 0 : 3) << c.name;
    EXPECT_EQ(EmptyRgn(v->invalid), !c.stops) << c.name;
    EXPECT_FALSE(TbTestModeFlags(MODE_VIEW_DRAWING)) << c.name;
    MSG left;
    // Esc was read; another key waits for the program's loop after the
    // drawing (a window left invalid still has paint messages).
    EXPECT_EQ(PeekMessageA(&left, nullptr, WM_KEYUP, WM_KEYUP, PM_REMOVE) != 0, c.key && c.key != VK_ESCAPE) << c.name;
    EngDeleteScene();
    v->slot = -1;
  }
  AppSetRunning(0);
  TbSetModeFlags(MODE_RENDERING | MODE_CANCELLED | MODE_STOP_REQUEST | MODE_ESCAPE, 0);
  gRenderHooks = savedRender;
  gRndRayHooks = savedRay;
  gRndViewHooks = savedView;
  gEngSceneHooks = savedScene;
  gDocHooks = savedDoc;
  EXPECT_TRUE(script_.messages.empty());
}

TEST_F(ViewsTest, ChangeDuringDrawingLeavesTheViewForLater) {
  View3D* v = MakeView(1, 4);
  ASSERT_TRUE(v);
  AddMarkedObject(v, MacRect{10, 10, 30, 30});
  gVwHooks.pumpEvents = [] { TbSetModeFlags(MODE_STOP_REQUEST, 1); };
  EXPECT_EQ(VwRedrawView(v), 0);
  EXPECT_EQ(EngViewDrawMode(v), 4);
  EXPECT_FALSE(EmptyRgn(v->invalid));
  v->slot = -1;
}

TEST_F(ViewsTest, FailedShadedDrawingIsReportedAndFallsBackToBoxes) {
  View3D* v = MakeView(1, 3);
  ASSERT_TRUE(v);
  AddMarkedObject(v, MacRect{10, 10, 30, 30});
  // A coloured background asks for the layered bands; no memory leaves
  // not one row for them.
  EnvSettings env;
  EnvGetSettings(&env);
  env.background = FloatColor{0.5f, 0.0f, 0.0f};
  EnvSetSettings(&env, 0);
  script_.freeBytes = 1000;
  gVwHooks.freeMemory = [] { return gScript->freeBytes; };
  EditInstallViewHooks();
  ASSERT_NE(gRenderHooks.redrawView, nullptr);
  // The render command learns of the failure; the view itself answers 0.
  EXPECT_EQ(gRenderHooks.redrawView(v), kVwRedrawFailed);
  EXPECT_EQ(VwLastDrawFailed(), 1);
  EXPECT_EQ(script_.messages, (std::vector<int32_t>{kVwTxtDrawFailed}));
  EXPECT_EQ(EngViewDrawMode(v), 1);
  EXPECT_FALSE(EmptyRgn(v->invalid));
  EXPECT_TRUE(script_.closed.empty());

  // A view already in a cheap mode that fails is closed.
  v->slot = -1;
  View3D* w = MakeView(2, 1);
  ASSERT_TRUE(w);
  TbDisposeOffscreen(w->offscreen[0]);
  w->offscreen[0] = nullptr;
  GrafPort* port = w->port;
  w->port = nullptr;  // without its port the offscreen cannot be made again
  EXPECT_EQ(VwRedrawView(w), 0);
  w->port = port;
  EXPECT_EQ(script_.closed, (std::vector<View3D*>{w}));
  EXPECT_EQ(script_.messages.size(), 2u);
  EXPECT_EQ(EngGetDrawingView(), nullptr);
}

// The failure's message box runs a modal loop whose idle turns draw the
// views that are out of date (the frame's drawing while modal): the failed
// view drawn again there in the form that failed failed again, each time
// with a box of its own inside the last one's loop, until the stack ran
// out.  The view falls back before its message, and one message shows.
TEST_F(ViewsTest, AFailedViewDrawnAgainInsideItsMessageLoopShowsOneMessage) {
  View3D* w = MakeView(2, 1);
  ASSERT_TRUE(w);
  TbDisposeOffscreen(w->offscreen[0]);
  w->offscreen[0] = nullptr;
  GrafPort* port = w->port;
  w->port = nullptr;  // without its port the offscreen cannot be made again
  static int depth = 0, deepest = 0;
  static View3D* failing = nullptr;
  depth = deepest = 0;
  failing = w;
  gVwHooks.showStopMessage = [](int32_t n) {
    gScript->messages.push_back(n);
    // The message box's loop: the view, out of date, drawn at its idle
    // turns.
    if (++depth > deepest) deepest = depth;
    if (depth < 64) VwRedrawView(failing);
    --depth;
  };
  EXPECT_EQ(VwRedrawView(w), 0);
  w->port = port;
  EXPECT_EQ(script_.messages, (std::vector<int32_t>{kVwTxtDrawFailed}));
  EXPECT_EQ(deepest, 1);
  EXPECT_FALSE(script_.closed.empty());
  EXPECT_EQ(EngGetDrawingView(), nullptr);
}

TEST_F(ViewsTest, EmptyAreaGetsOnlyTheBackdrop) {
  View3D* v = MakeView(1, 3);
  ASSERT_TRUE(v);
  EnvSettings env;
  EnvGetSettings(&env);
  env.background = FloatColor{0.0f, 0.5f, 1.0f};
  EnvSetSettings(&env, 0);
  EXPECT_EQ(VwRedrawView(v), 0);
  EXPECT_TRUE(EmptyRgn(v->invalid));
  const uint32_t p = WindowPixel(v, 30, 30);
  EXPECT_EQ(p & 0xFF, 0xFFu);          // blue
  EXPECT_NEAR((p >> 8) & 0xFF, 0x7F, 1);  // green
  EXPECT_EQ((p >> 16) & 0xFF, 0u);     // red
}

TEST_F(ViewsTest, BandHeightFitsTheFreeMemory) {
  struct Case {
    int16_t width, height;
    int32_t layered;
    int32_t freeBytes;
    int32_t rows;
  };
  const Case cases[] = {
      {100, 50, 0, 50000000, 50},                     // everything fits
      {100, 50, 0, kVwBandReserve + 100 * 4 * 20, 19},  // strictly more than the need
      {100, 50, 1, kVwBandReserve + 100 * 12 * 10 + 1, 10},
      {100, 50, 0, kVwBandReserve + 399, 0},          // not one row
      {100, 50, 0, 1000, 0},                          // below the reserve
  };
  gVwHooks.freeMemory = [] { return gScript->freeBytes; };
  for (const Case& c : cases) {
    script_.freeBytes = c.freeBytes;
    const MacRect area = {10, 5, (int16_t)(10 + c.height), (int16_t)(5 + c.width)};
    EXPECT_EQ(VwShadedBandHeight(&area, c.layered), c.rows) << c.freeBytes;
  }
}

TEST_F(ViewsTest, BandIsLaidOverTheLayerByItsCoverage) {
  struct Case {
    uint8_t band[4], layer[4], out[4];
  };
  const Case cases[] = {
      {{10, 20, 30, 255}, {200, 200, 200, 255}, {10, 20, 30, 255}},       // opaque hides
      {{0, 0, 0, 0}, {200, 100, 50, 7}, {200, 100, 50, 7}},               // empty shows the layer
      {{64, 0, 0, 128}, {128, 128, 128, 255}, {128, 64, 64, 255}},        // half coverage
      {{250, 250, 250, 0}, {255, 255, 255, 255}, {255, 255, 255, 255}},   // capped
  };
  for (const Case& c : cases) {
    uint8_t out[4];
    VwLayPixels32(c.band, c.layer, out, 1);
    EXPECT_EQ(0, std::memcmp(out, c.out, 4)) << int(out[0]) << " " << int(out[1]) << " " << int(out[2]) << " "
                                             << int(out[3]);
  }
  // Runs of every length up to a few groups of four, over all alphas and
  // layer bytes at the extremes and between, against the rule byte by byte.
  std::vector<uint8_t> band, layer;
  uint32_t seed = 12345;
  for (int i = 0; i < 4 * 67; ++i) {
    seed = seed * 1103515245u + 12345u;
    const uint8_t pick[] = {0, 1, 127, 128, 254, 255, (uint8_t)(seed >> 16)};
    band.push_back(pick[(seed >> 8) % 7]);
    layer.push_back(pick[(seed >> 24) % 7]);
  }
  for (int32_t count = 0; count <= 67; ++count) {
    for (int32_t start : {0, 1}) {
      if (start + count > 67) continue;
      std::vector<uint8_t> out(4 * 67 + 4, 0xA5);
      VwLayPixels32(band.data() + 4 * start, layer.data() + 4 * start, out.data(), count);
      for (int32_t p = 0; p < count; ++p) {
        const int32_t alpha = band[4 * (start + p) + 3];
        for (int32_t k = 0; k < 4; ++k) {
          const int32_t v = band[4 * (start + p) + k] + (256 - alpha) * layer[4 * (start + p) + k] / 256;
          ASSERT_EQ(out[4 * p + k], v > 255 ? 255 : v) << "count " << count << " pixel " << p << " byte " << k;
        }
      }
      EXPECT_EQ(out[4 * count], 0xA5) << "count " << count;  // nothing past the run
    }
  }
}

TEST_F(ViewsTest, ProgressShowsAfter60MsInStepsThatNeverGoBack) {
  View3D* v = MakeView(1, 0);
  ASSERT_TRUE(v);
  EngSetViewNameField(v->name, (ConstStr255Param) "\x03Top");
  gVwHooks.progressShow = [](ConstStr255Param text) {
    gScript->shown.push_back(std::string((const char*)text + 1, text[0]));
    return (int32_t)1;
  };
  gVwHooks.progressSetPosition = [](int32_t p) { gScript->positions.push_back(p); };
  gVwHooks.progressHide = [] { gScript->hidden++; };
  script_.now = 1000;
  VwProgressBegin(v);
  ASSERT_EQ(script_.shown.size(), 1u);
  EXPECT_EQ(script_.shown[0], "Redrawing Top");

  const struct {
    uint32_t at;
    float fraction;
  } steps[] = {{1020, 0.1f}, {1040, 0.2f}, {1061, 0.3f}, {1070, 0.4f}, {1080, 0.35f}, {1100, 0.6f}};
  for (const auto& s : steps) {
    script_.now = s.at;
    VwProgressUpdate(s.fraction);
  }
  // Shown at 1061, positions at 1080 (kept at 0.4) and 1100.
  EXPECT_EQ(VwProgressShown(), 1);
  EXPECT_TRUE(TbTestModeFlags(MODE_REDRAW_PROGRESS));
  EXPECT_EQ(script_.positions, (std::vector<int32_t>{40, 60}));
  EXPECT_FLOAT_EQ(VwProgressValue(), 0.6f);

  // A span never reaches past the whole.
  VwProgressSetSpan(0.5f, 0.9f);
  script_.now = 1200;
  VwProgressUpdate(1.0f);
  EXPECT_FLOAT_EQ(VwProgressValue(), 0.9f);

  VwProgressEnd();
  EXPECT_EQ(script_.hidden, 1);
  EXPECT_EQ(script_.positions.back(), 100);
  EXPECT_FALSE(TbTestModeFlags(MODE_REDRAW_PROGRESS));
  EXPECT_FLOAT_EQ(VwProgressValue(), -1.0f);
}

TEST_F(ViewsTest, ShortDrawingNeverMovesTheProgress) {
  View3D* v = MakeView(1, 0);
  ASSERT_TRUE(v);
  gVwHooks.progressShow = [](ConstStr255Param) { return (int32_t)1; };
  gVwHooks.progressSetPosition = [](int32_t p) { gScript->positions.push_back(p); };
  script_.now = 0;
  VwProgressBegin(v);
  for (uint32_t t = 16; t < 60; t += 16) {
    script_.now = t;
    VwProgressUpdate(t / 60.0f);
  }
  VwProgressEnd();
  EXPECT_TRUE(script_.positions.empty());

  // No status progress for a scene served elsewhere.
  TbSetModeFlags(kVwModeNoStatusProgress, 1);
  VwProgressBegin(v);
  EXPECT_FLOAT_EQ(VwProgressValue(), -1.0f);
}

// A white square of side 2 facing a parallel camera of window 4, centred:
// it covers the middle half of the view in each direction.
class ShadedViewsTest : public ViewsTest {
 protected:
  void TearDown() override {
    EngDeleteScene();
    EngSetLightList(nullptr);
    if (light_) EngFreeLight(light_);
    if (surface_) EngDisposeSurface(surface_);
    ViewsTest::TearDown();
  }
  void AddSquare(View3D* v) {
    Mesh* m = EngNewMesh(4, 4, 1);
    const Vec3 pts[4] = {{-1, -1, 0}, {1, -1, 0}, {1, 1, 0}, {-1, 1, 0}};
    MeshFace* face = &m->faces[0];
    EngSetFaceEdgeCount(face, 4);
    uint16_t* el = EngFaceEdges(face);
    uint16_t* nb = EngFaceNeighbours(face);
    for (uint16_t i = 0; i < 4; ++i) {
      m->positions[i] = pts[i];
      m->edges[i] = {i, (uint16_t)((i + 1) % 4), 0};
      el[i] = i;
      nb[i] = kNoFace;
    }
    EngMeshFaceNormals(m);
    EngMeshSmoothFlags(m);
    surface_ = EngNewSurface();
    EngInitSurface(surface_, kSurfaceSingle);
    EngSetSurfaceColor(surface_, 1.0f, 1.0f, 1.0f);
    SceneObject* o = EngNewObject(kObjMesh);
    o->surface = surface_;
    o->objectMesh = m;
    o->displayMesh = m;
    EngAppendTopLevel(o);
    EngUpdateAllMatrices();
    light_ = EngNewLight(kLightDirectional);
    light_->direction = {0, 0, -1};
    light_->colour = {1, 1, 1};
    light_->intensity = 1.0f;
    EngAddLight(light_);
    const MacRect all = {-4000, -4000, 4000, 4000};
    for (int i = 0; i < kObjViewSlots; ++i) o->screenRect[i] = o->areaRect[i] = all;
    EngInitDisplaySettings(&v->display);
    v->display.projection = 1;
    v->display.origin = {0, 0, 10};
    v->display.angles = {0, 0, 0};
    v->display.eyeDistance = 10.0f;
    v->display.windowSize = 4.0f;
    v->slot = 0;
  }
  Surface surface_ = nullptr;
  LightBlock* light_ = nullptr;
};

TEST_F(ShadedViewsTest, DirectModeRendersTheObjectIntoTheWindow) {
  View3D* v = MakeView(1, 3, 64, 64);
  ASSERT_TRUE(v);
  ASSERT_EQ(TbGetPortDepth(v->offscreen[0]), 32);
  AddSquare(v);
  EXPECT_EQ(VwRedrawView(v), 0);
  EXPECT_TRUE(script_.messages.empty());
  EXPECT_TRUE(EmptyRgn(v->invalid));
  EXPECT_NE(WindowPixel(v, 32, 32), 0u);  // the square
  EXPECT_EQ(WindowPixel(v, 4, 40), 0u);   // the black background
  EXPECT_EQ(WindowPixel(v, 60, 60), 0u);
  v->slot = -1;
}

TEST_F(ShadedViewsTest, LayeredModeLaysTheObjectOverTheBackground) {
  View3D* v = MakeView(1, 4, 64, 64);
  ASSERT_TRUE(v);
  AddSquare(v);
  EnvSettings env;
  EnvGetSettings(&env);
  env.background = FloatColor{0.0f, 0.0f, 1.0f};
  EnvSetSettings(&env, 0);
  ASSERT_EQ(VwShadedLayered(v), 1);
  // Two bands: memory for half the rows.
  script_.freeBytes = kVwBandReserve + 64 * 12 * 40;
  gVwHooks.freeMemory = [] { return gScript->freeBytes; };
  EXPECT_EQ(VwRedrawView(v), 0);
  EXPECT_TRUE(script_.messages.empty());
  const uint32_t square = WindowPixel(v, 32, 32), background = WindowPixel(v, 4, 40);
  EXPECT_EQ(background & 0xFF, 0xFFu);
  EXPECT_EQ(background & 0xFFFF00, 0u);
  EXPECT_NE(square, background);
  EXPECT_NE(square & 0xFFFF00, 0u);  // lit white, not the background blue
  EXPECT_EQ(WindowPixel(v, 60, 60), background);
  // Flag bits 28-29 keep a view out of the layered mode.
  v->flags |= 1u << kViewAntialiasModeShift;
  EXPECT_EQ(VwShadedLayered(v), 0);
  v->slot = -1;
}

// The frame loop holds the renderer's buffers across frames, and the view
// drawing across its bands (and, under the frame loop's hold, keeps the
// band's offscreens for the next frame): a view drawn in three layered bands
// and in one, its square moved between drawings, must come out the same
// held as fresh, and the buffers stay put aside until the outer hold ends.
TEST_F(ShadedViewsTest, HeldBuffersDrawTheBandsOfFreshOnes) {
  View3D* v = MakeView(1, 4, 64, 64);
  ASSERT_TRUE(v);
  AddSquare(v);
  SceneObject* square = EngGetSceneRoot();
  ASSERT_NE(square, nullptr);
  EnvSettings env;
  EnvGetSettings(&env);
  env.background = FloatColor{0.0f, 0.0f, 1.0f};
  EnvSetSettings(&env, 0);
  ASSERT_EQ(VwShadedLayered(v), 1);
  gVwHooks.freeMemory = [] { return gScript->freeBytes; };
  auto draw = [&](float x) {
    square->transform.position = {x, 0.3f * x, 0};
    EngUpdateAllMatrices();
    EngInvalidateView(v);
    EXPECT_EQ(VwRedrawView(v), 0);
    std::vector<uint32_t> px;
    const uint32_t* bits = reinterpret_cast<const uint32_t*>(TbGetPortPixels(v->offscreen[0]));
    const int32_t row = TbGetPortRowLongs(v->offscreen[0]);
    for (int y = 0; y < 64; ++y)
      for (int x0 = 0; x0 < 64; ++x0) px.push_back(bits[(size_t)y * row + x0] & 0xFFFFFF);
    return px;
  };
  const float places[] = {-0.8f, 0.9f, 0.0f};
  // Bands of 23 rows, then one band for the whole view.
  for (int32_t freeBytes : {kVwBandReserve + 64 * 12 * 24, 50000000}) {
    SCOPED_TRACE(freeBytes);
    script_.freeBytes = freeBytes;
    std::vector<std::vector<uint32_t>> fresh;
    for (float x : places) fresh.push_back(draw(x));
    EXPECT_NE(fresh[0], fresh[1]);
    EXPECT_EQ(RndKeptDepthSamples(), nullptr);  // the drawing's own hold ended with it
    RndHoldBuffers();
    for (size_t i = 0; i < 3; ++i) {
      EXPECT_EQ(draw(places[i]), fresh[i]) << i;
      EXPECT_NE(RndKeptDepthSamples(), nullptr);
    }
    RndReleaseBuffers();
    EXPECT_EQ(RndKeptDepthSamples(), nullptr);
  }
  EXPECT_TRUE(script_.messages.empty());
  v->slot = -1;
}

uint32_t gPrefs;

TEST_F(ViewsTest, CameraViewShowsTheOutputFrame) {
  View3D* v = MakeView(kViewKindCamera, 0, 400, 300);
  ASSERT_TRUE(v);
  gPrefs = kVwPrefIcons;
  gRndViewHooks.preferenceBits = [] { return gPrefs; };
  gRndViewHooks.outputSize = [](int16_t* w, int16_t* h) {
    *w = 320;
    *h = 240;
    return (int32_t)1;
  };
  const DWORD c = GetSysColor(COLOR_INACTIVEBORDER) & 0xFFFFFF;
  const uint32_t border = ((c & 0xFF) << 16) | (c & 0xFF00) | ((c >> 16) & 0xFF);
  VwDrawFrame(v);
  EXPECT_EQ(WindowPixel(v, 40, 30), border);
  EXPECT_EQ(WindowPixel(v, 359, 269), border);
  EXPECT_EQ(WindowPixel(v, 360, 200), border);  // shadow
  EXPECT_EQ(WindowPixel(v, 200, 270), border);
  EXPECT_NE(WindowPixel(v, 200, 150), border);

  // During playback there is no output frame.
  View3D* played = MakeView(kViewKindCamera, 0, 400, 300);
  ASSERT_TRUE(played);
  TbSetModeFlags(kVwModePlayback, 1);
  VwDrawFrame(played);
  EXPECT_NE(WindowPixel(played, 40, 30), border);
}

// The output frame and the camera view's mapping: the frame is the output
// centred, shrunk with a margin when it does not fit; the output's extent
// (the camera window fitted to the output, as a render fits it) lands on
// the frame's edges; a view of the output's own size (the render's) keeps
// the plain fit bit for bit, and an axis view or a render job has no frame.
TEST_F(ViewsTest, TheCameraViewsFrameHoldsTheOutputsExtent) {
  struct Case {
    const char* name;
    int16_t kind;
    int16_t viewW, viewH, outW, outH;
    bool renderJob, framed;
    MacRect frame;  // top, left, bottom, right
  };
  const Case cases[] = {
      {"fits", kViewKindCamera, 400, 300, 320, 240, false, true, {30, 40, 270, 360}},
      {"too wide and tall", kViewKindCamera, 400, 300, 800, 600, false, true, {4, 6, 296, 395}},
      {"too wide", kViewKindCamera, 490, 336, 1000, 100, false, true, {144, 4, 192, 486}},
      {"the render's own size", kViewKindCamera, 200, 200, 200, 200, false, true, {0, 0, 200, 200}},
      {"axis view", 1, 400, 300, 320, 240, false, false, {}},
      {"render job", kViewKindCamera, 400, 300, 320, 240, true, false, {}},
  };
  static int16_t outW, outH;
  gRndViewHooks.outputSize = [](int16_t* w, int16_t* h) {
    *w = outW;
    *h = outH;
    return (int32_t)1;
  };
  DisplaySettings display;
  EngInitDisplaySettings(&display);
  EngSetDisplaySettings(&display);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    outW = c.outW;
    outH = c.outH;
    TbSetModeFlags(kVwModePlayback, c.renderJob ? 1 : 0);
    const MacRect view = {0, 0, c.viewH, c.viewW};
    MacRect frame{};
    ASSERT_EQ(RndCameraViewFrame(view, c.kind, &frame), c.framed ? 1 : 0);
    RndSetupViewMapping(view, c.kind);
    FRect world;
    EngGetWorldWindow(&world);
    CameraWindow lens = {};
    EngApplyDisplaySettings();
    EngGetViewWindow(&lens);
    FRect fit;
    FRectSet(&fit, lens.left, lens.top, lens.right, lens.bottom);
    if (!c.framed) {
      FRectFitAspect(&fit, (float)c.viewH / (float)c.viewW);
      EXPECT_EQ(std::memcmp(&world, &fit, sizeof fit), 0);
      EXPECT_EQ(RndFramedWorldWindow(nullptr), 0);
      continue;
    }
    EXPECT_EQ(frame.top, c.frame.top);
    EXPECT_EQ(frame.left, c.frame.left);
    EXPECT_EQ(frame.bottom, c.frame.bottom);
    EXPECT_EQ(frame.right, c.frame.right);
    FRectFitAspect(&fit, (float)c.outH / (float)c.outW);
    if (c.viewW == c.outW && c.viewH == c.outH) {
      // The render's own mapping, unchanged.
      EXPECT_EQ(std::memcmp(&world, &fit, sizeof fit), 0);
    }
    // The output's extent maps onto the frame's edges.
    const double toX = c.viewW / ((double)world.right - world.left);
    const double toY = c.viewH / ((double)world.top - world.bottom);
    EXPECT_NEAR((fit.left - world.left) * toX, frame.left, 1e-2);
    EXPECT_NEAR((fit.right - world.left) * toX, frame.right, 1e-2);
    EXPECT_NEAR((world.top - fit.top) * toY, frame.top, 1e-2);
    EXPECT_NEAR((world.top - fit.bottom) * toY, frame.bottom, 1e-2);
    FRect rays;
    ASSERT_EQ(RndFramedWorldWindow(&rays), 1);
    EXPECT_EQ(std::memcmp(&rays, &world, sizeof world), 0);
  }
  TbSetModeFlags(kVwModePlayback, 0);
  RndSetupViewMapping(MacRect{0, 0, 10, 10});
}

TEST_F(ViewsTest, DecorationsAreClippedOut) {
  View3D* v = MakeView(4, 0, 100, 80);
  ASSERT_TRUE(v);
  gRndViewHooks.preferenceBits = [] { return gPrefs; };
  struct Case {
    uint32_t prefs;
    bool strip, icon;
  };
  const Case cases[] = {{0, false, false}, {kVwPrefStrips, true, false}, {kVwPrefIcons, false, true}};
  for (const Case& c : cases) {
    gPrefs = c.prefs;
    for (int16_t kind : {(int16_t)4, (int16_t)kViewKindCamera}) {
      v->kind = kind;
      VwClipToContent(v);
      Region clip = v->port->clipRgn;
      const POINT inStrip = {50, 0}, inIcon = {5, 75}, middle = {50, 40};
      EXPECT_EQ(PtInRgn(inStrip, clip) != 0, !c.strip);
      EXPECT_EQ(PtInRgn(inIcon, clip) != 0, !(c.icon && kind != kViewKindCamera));
      EXPECT_TRUE(PtInRgn(middle, clip));
    }
  }
  EXPECT_EQ(VwKindIcon(4), 0);
  EXPECT_EQ(VwKindIcon(2), kVwIconKind2);
}

}  // namespace
