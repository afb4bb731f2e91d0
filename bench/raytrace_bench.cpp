// The ray tracer on the renderer benchmark's mesh:
//   trace 320x240 torus 100x25 quads (5,000 triangles), mesh tree
//   trace 40x30 rays (every 8th pixel) of the same view, mesh tree / every face
// Reported: rays per second; the speed-up of the tree is the ratio of the
// two 40x30 figures.
#include <benchmark/benchmark.h>

#include "bench/benchscene.h"
#include "engine/light.h"
#include "engine/primmesh.h"
#include "engine/surface.h"
#include "engine/tree.h"
#include "render/bounds.h"
#include "render/driver.h"
#include "render/env.h"
#include "render/meshtree.h"
#include "render/prim.h"
#include "render/raycam.h"
#include "render/raycast.h"
#include "render/view.h"
#include "render/viewmap.h"

namespace {

constexpr int16_t kW = 320, kH = 240;

struct TorusScene {
  benchscene::Lighting lighting;
  SceneObject* object = nullptr;

  TorusScene() {
    RndInstallRayHooks();
    object = EngNewObject(kObjMesh);
    object->objectMesh = object->displayMesh =
        EngBuildFunctionGridMesh(benchscene::TorusVertex, 101, 26, nullptr, 0, nullptr);
    object->rayHit = RndRayHitMesh;
    object->hitNormal = RndMeshHitNormal;
    object->surface = lighting.surface;
    object->flagsA |= kObjPickable;
    object->transform.rotation = {-0.6f, 0.3f, 0.1f};
    EngAppendTopLevel(object);
    EngUpdateAllMatrices();
    EngUpdateTreeBounds(EngGetSceneRoot(), 1);
    RndSetupViewMapping(MacRect{0, 0, kH, kW});
    RndSetupRayCamera(kH, kW);
    RndSetRayMode(0);
  }
};

// Casts and shades the rays of every `step`-th pixel; the hits.
int64_t TraceView(int step) {
  int64_t hits = 0;
  for (int y = 0; y < kH; y += step) {
    for (int x = 0; x < kW; x += step) {
      Ray ray;
      RndScreenPointToRay(&ray, x, y);
      HitRecord hit = {};
      hit.distance = -1.0;
      RndCastRay(&ray, &hit);
      if (hit.distance == -1.0) continue;
      ++hits;
      hit.eye = {ray.origin.x, ray.origin.y, ray.origin.z};
      float c[4];
      RndShadeHit(&hit, 1, 1.0f, c, 1, 1.0f);
      RndFreeHitExtra(&hit);
    }
  }
  return hits;
}

void Run(benchmark::State& state, int step, bool tree) {
  TorusScene scene;
  if (!tree) scene.object->rayHit = RndRayHitMeshFaces;
  TraceView(step);  // builds the tree outside the timing
  int64_t hits = 0;
  for (auto _ : state) benchmark::DoNotOptimize(hits = TraceView(step));
  const double rays = (double)((kW + step - 1) / step) * ((kH + step - 1) / step);
  state.counters["hits"] = (double)hits;
  state.counters["rays_per_s"] =
      benchmark::Counter(rays * (double)state.iterations(), benchmark::Counter::kIsRate);
}

void BM_Trace320x240_Torus5000_Tree(benchmark::State& s) { Run(s, 1, true); }
void BM_Trace40x30_Torus5000_Tree(benchmark::State& s) { Run(s, 8, true); }
void BM_Trace40x30_Torus5000_EveryFace(benchmark::State& s) { Run(s, 8, false); }

}  // namespace

BENCHMARK(BM_Trace320x240_Torus5000_Tree)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Trace40x30_Torus5000_Tree)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Trace40x30_Torus5000_EveryFace)->Unit(benchmark::kMillisecond);
