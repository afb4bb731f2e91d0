// Time-line rows model benchmarks: building the rows of a large scene,
// expanding every row, and children arriving one by one.
#include <benchmark/benchmark.h>

#include "app/edit/tlrows.h"
#include "engine/object.h"
#include "engine/tree.h"

namespace {

// 1,000 top-level objects with 9 children each: 10,000 objects.
void BuildScene() {
  EngDeleteScene();
  for (int i = 0; i < 1000; ++i) {
    SceneObject* top = EngNewObject(kObjSphere);
    EngAppendTopLevel(top);
    for (int j = 0; j < 9; ++j) EngAddChild(top, EngNewObject(kObjCube));
  }
}

void BM_TlBuildRows10000(benchmark::State& state) {
  BuildScene();
  for (auto _ : state) {
    TlBuildRows(EngGetSceneRoot());
    int32_t n = 0;
    TlRowCount(&n);
    benchmark::DoNotOptimize(n);
  }
  TlFreeLists();
  EngDeleteScene();
}
BENCHMARK(BM_TlBuildRows10000)->Unit(benchmark::kMillisecond);

void BM_TlExpandAll10000(benchmark::State& state) {
  BuildScene();
  TlBuildRows(EngGetSceneRoot());
  for (auto _ : state) {
    TlExpandAll();
    state.PauseTiming();
    TlCollapseAll();
    state.ResumeTiming();
  }
  TlFreeLists();
  EngDeleteScene();
}
BENCHMARK(BM_TlExpandAll10000)->Unit(benchmark::kMillisecond);

// 1,000 children added one by one to an expanded parent, as the added
// object event brings them.
void BM_TlAddChildren1000(benchmark::State& state) {
  for (auto _ : state) {
    state.PauseTiming();
    EngDeleteScene();
    SceneObject* parent = EngNewObject(kObjSphere);
    EngAppendTopLevel(parent);
    EngAppendTopLevel(EngNewObject(kObjSphere));
    TlBuildRows(EngGetSceneRoot());
    state.ResumeTiming();
    for (int i = 0; i < 1000; ++i) {
      SceneObject* child = EngNewObject(kObjCube);
      EngAddChild(parent, child);
      TlAddObjects(child, 1);
    }
  }
  TlFreeLists();
  EngDeleteScene();
}
BENCHMARK(BM_TlAddChildren1000)->Unit(benchmark::kMillisecond);

}  // namespace
