// One step of a mouse drag that moves an object: the transform step and the
// inverting feedback pictures in four 400 x 300 views, for the
// 5,000-triangle torus.  Microseconds per step.
#include <benchmark/benchmark.h>

#include <vector>

#include "app/edit/vwdrag.h"
#include "app/edit/vwrecords.h"
#include "app/edit/vwwindows.h"
#include "benchscene.h"
#include "engine/numeric.h"
#include "engine/primmesh.h"
#include "platform/user/winuser.h"
#include "render/lines.h"

namespace {

// The scripted mouse: each drag crosses the start distance, then makes one
// step of a pixel to the right and is released.
std::vector<POINT> gPath;
size_t gAt = 0;
int32_t gPolls = 0;

void BM_DragStepFourViews(benchmark::State& state) {
  benchscene::Lighting lighting;
  RndInitLineHooks();
  EngInstallLineHooks();
  WNDCLASSA wc{};
  wc.lpfnWndProc = DefWindowProcA;
  wc.lpszClassName = "DragBench";
  RegisterClassA(&wc);
  std::vector<View3D*> views;
  View3D* head = nullptr;
  for (int i = 0; i < 4; ++i) {
    HWND w = CreateWindowExA(0, "DragBench", "v", WS_POPUP | WS_VISIBLE, 0, 0, 400, 300, nullptr, nullptr,
                             nullptr, nullptr);
    View3D* v = EngNewView(1, nullptr, w);
    v->shown = 1;
    v->slot = (int16_t)i;
    VwSyncViewRect(v, nullptr);
    EngGetDisplaySettings(&v->display);
    EngAppendView(&head, v);
    views.push_back(v);
  }
  EngSetViewList(head);

  SceneObject* o = EngNewObject(kObjMesh);
  o->objectMesh = o->displayMesh = EngBuildFunctionGridMesh(benchscene::TorusVertex, 101, 26, nullptr, 0, nullptr);
  o->surface = lighting.surface;
  EngAppendTopLevel(o);
  EngUpdateAllMatrices();

  gVwDragHooks.stillDown = [] {
    if (gPolls++ > 0) ++gAt;
    return gAt < gPath.size() ? 1 : 0;
  };
  gVwDragHooks.getMouse = [](int16_t* h, int16_t* v) {
    const POINT& p = gPath[gAt < gPath.size() ? gAt : gPath.size() - 1];
    *h = (int16_t)p.x;
    *v = (int16_t)p.y;
  };
  const VwDragPress press{200, 150, 0};
  for (auto _ : state) {
    gPath = {{205, 150}, {206, 150}};
    gAt = 0;
    gPolls = 0;
    benchmark::DoNotOptimize(VwManipDrag(o, &press, kManipMovePlane, 0));
  }
  gVwDragHooks = VwDragHooks{};
  EngSetViewList(nullptr);
  for (View3D* v : views) VwDisposeView(&v);
  VwForgetAllViews();
}
BENCHMARK(BM_DragStepFourViews)->Unit(benchmark::kMicrosecond);

}  // namespace
