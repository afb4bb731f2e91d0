// The interaction tests' scene: a wireframe view over a window of its own
// looking through the renderer fixture's camera, the hub, the undo lists,
// the stepped tick clock and a scripted mouse path for drags.
#pragma once

#include <gtest/gtest.h>

#include <vector>

#include "app/edit/notify.h"
#include "app/edit/viewhooks.h"
#include "app/edit/vwdrag.h"
#include "app/edit/vwmarks.h"
#include "app/edit/vwmouse.h"
#include "app/edit/vwrecords.h"
#include "app/edit/vwwindows.h"
#include "engine/numeric.h"
#include "engine/selection.h"
#include "engine/tree.h"
#include "fixture.h"
#include "mac/appstate.h"
#include "mac/ports.h"
#include "mac/resources.h"
#include "platform/gdi/surface.h"
#include "platform/kernel/clock.h"
#include "platform/resource/libloader.h"
#include "platform/user/headless.h"
#include "platform/user/winuser.h"
#include "render/bounds.h"
#include "render/lines.h"
#include "render/raycast.h"
#include "render/rayhooks.h"
#include "render/view.h"
#include "scene/renderhooks.h"
#include "scene/undo.h"
#include "tests/support/surfacepixel.h"
#include "tests/support/testsupport.h"
#include "tests/support/viewfixture.h"

namespace itest {

// The mouse of a scripted drag: the button is down for each point of the
// path in turn (the first poll gives the first point) and up after the
// last.
struct MousePath {
  std::vector<POINT> points;
  size_t at = 0;
  int32_t polls = 0;
};
inline MousePath gPath;
inline std::vector<int32_t> gWarnings;

inline void SetPath(std::vector<POINT> points) {
  gPath = MousePath{};
  gPath.points = std::move(points);
}

class InteractTest : public rtest::RenderTest {
 protected:
  void SetUp() override {
    RenderTest::SetUp();
    module_ = testsupport::StartHeadlessViews();
    gRndViewHooks.preferenceBits = [] { return 0u; };  // no title strips
    RndInitLineHooks();
    EngInstallLineHooks();
    NtfInit();
    UndoReset();
    KernelClockSetManual(true);
    KernelClockAdvance(5000);  // well above 1199 ms
    VwSetShowLinks(0);
    gWarnings.clear();
    SetPath({});
    gVwDragHooks = VwDragHooks{};
    gVwDragHooks.stillDown = [] {
      if (gPath.polls++ > 0) ++gPath.at;
      return gPath.at < gPath.points.size() ? 1 : 0;
    };
    gVwDragHooks.getMouse = [](int16_t* h, int16_t* v) {
      if (gPath.points.empty()) return;
      const POINT& p = gPath.points[std::min(gPath.at, gPath.points.size() - 1)];
      *h = (int16_t)p.x;
      *v = (int16_t)p.y;
    };
    gVwDragHooks.warning = [](int32_t n) { gWarnings.push_back(n); };
    gVwMouseHooks = VwMouseHooks{};
    gVwMouseHooks.markModified = [] {};
    WNDCLASSA wc{};
    wc.lpfnWndProc = DefWindowProcA;
    wc.lpszClassName = "InteractTest";
    RegisterClassA(&wc);
  }
  void TearDown() override {
    VwDisposeSelectionMarks();
    EngClearSelection();
    UndoReset();
    EngSetViewList(nullptr);
    for (View3D* v : views_) VwDisposeView(&v);
    VwForgetAllViews();
    VwResetPanes();
    gVwHooks = VwHooks{};
    gVwDragHooks = VwDragHooks{};
    gVwMouseHooks = VwMouseHooks{};
    gRndRayHooks = RndRayHooks{};
    gRenderHooks = RenderHooks{};
    gRndViewHooks.preferenceBits = nullptr;
    gRndViewHooks.attachWindow = nullptr;
    NtfExit();
    KernelClockSetManual(false);
    RenderTest::TearDown();
    SetPort(nullptr);
    UserResetState();
    TbSetResourceModule(nullptr);
    if (module_) FreeLibrary(module_);
  }
  // A shown wireframe view over a window of its own, the head of the view
  // list, looking through the current display settings.
  View3D* MakeView(int width, int height, int16_t kind = 1) {
    HWND w = CreateWindowExA(0, "InteractTest", "v", WS_POPUP | WS_VISIBLE, 0, 0, width, height, nullptr,
                             nullptr, nullptr, nullptr);
    View3D* v = EngNewView(kind, nullptr, w);
    EXPECT_NE(v, nullptr);
    if (!v) return nullptr;
    views_.push_back(v);
    v->shown = 1;
    v->slot = (int16_t)(views_.size() - 1);
    VwSyncViewRect(v, nullptr);
    EngGetDisplaySettings(&v->display);
    EngSetViewDrawMode(v, 0);
    View3D* head = EngGetViewList();
    EngAppendView(&head, v);
    EngSetViewList(head);
    return v;
  }
  // A square of side 2 in the z = 0 plane, prepared for drawing.
  SceneObject* Square() {
    Surface s = NewSurface(1.0f, 1.0f, 1.0f);
    SceneObject* o = AddMeshObject(rtest::PolygonMesh({{-1, -1, 0}, {1, -1, 0}, {1, 1, 0}, {-1, 1, 0}}), s);
    PrepareScene();
    EngUpdateTreeBounds(EngGetSceneRoot(), 1);
    return o;
  }
  static std::vector<uint32_t> WindowPixels(View3D* v) {
    const RECT& r = v->port->portRect;
    return testsupport::ClientPixels(v->port->window, r.right - r.left, r.bottom - r.top);
  }
  std::vector<View3D*> views_;
  HMODULE module_ = nullptr;
};

}  // namespace itest
