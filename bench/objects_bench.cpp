// Scene objects at scale: creating, duplicating and deleting 10,000 and
// 100,000 spheres, as one deep chain of first children and as one wide chain
// of siblings.  The time per object must not grow with the number of objects;
// BM_PerObjectRatio reports the time per object at 100,000 over that at
// 10,000 (1.0 is perfect scaling).  The *ByListWalk variants run the same
// work with the pool list searched from its head on every request, the way
// blocks were placed before the pool index.
#include <benchmark/benchmark.h>

#include <time.h>

#include <chrono>
#include <cstdio>

#include "engine/object.h"
#include "mac/memory.h"

namespace {

// A root sphere and count - 1 more: each the first child of the one before
// (deep), or all of them children of the root, one sibling chain (wide).
SceneObject* MakeChain(int count, bool deep) {
  SceneObject* root = EngNewObject(kObjSphere);
  SceneObject* at = root;
  for (int i = 1; i < count && at; ++i) {
    SceneObject* o = EngNewObject(kObjSphere);
    if (!o) break;
    if (deep || at == root)
      at->firstChild = o;
    else
      at->next = o;
    o->back = at;
    at = o;
  }
  return root;
}

struct Times {
  double create = 0, duplicate = 0, remove = 0;
  double cpu = 0;  // the process's processor time of the whole run
  double Total() const { return create + duplicate + remove; }
};

double CpuSeconds() {
  timespec t{};
  clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
  return (double)t.tv_sec + (double)t.tv_nsec * 1e-9;
}

// Creates the chain, duplicates it and deletes both; seconds of each step.
Times CreateDuplicateDelete(int count, bool deep) {
  using Clock = std::chrono::steady_clock;
  Times t;
  const double c0 = CpuSeconds();
  auto t0 = Clock::now();
  SceneObject* root = MakeChain(count, deep);
  auto t1 = Clock::now();
  SceneObject* copy = EngDuplicateObjectTree(root);
  auto t2 = Clock::now();
  EngDeleteObjectChain(copy);
  EngDeleteObjectChain(root);
  auto t3 = Clock::now();
  t.cpu = CpuSeconds() - c0;
  t.create = std::chrono::duration<double>(t1 - t0).count();
  t.duplicate = std::chrono::duration<double>(t2 - t1).count();
  t.remove = std::chrono::duration<double>(t3 - t2).count();
  return t;
}

void Run(benchmark::State& state, bool walk) {
  const int count = (int)state.range(0);
  const bool deep = state.range(1) != 0;
  TbPoolSearchByWalk(walk);
  Times sum;
  for (auto _ : state) {
    Times t = CreateDuplicateDelete(count, deep);
    sum.create += t.create;
    sum.duplicate += t.duplicate;
    sum.remove += t.remove;
  }
  TbPoolSearchByWalk(false);
  const double n = (double)state.iterations() * count;
  state.counters["create_ns/obj"] = sum.create / n * 1e9;
  state.counters["dup_ns/obj"] = sum.duplicate / n * 1e9;
  state.counters["delete_ns/obj"] = sum.remove / n * 1e9;
  state.SetItemsProcessed(state.iterations() * count);
}

void BM_Objects(benchmark::State& state) { Run(state, false); }
BENCHMARK(BM_Objects)
    ->ArgsProduct({{10000, 100000}, {1, 0}})
    ->ArgNames({"objects", "deep"})
    ->Unit(benchmark::kMillisecond);

void BM_ObjectsByListWalk(benchmark::State& state) { Run(state, true); }
BENCHMARK(BM_ObjectsByListWalk)
    ->ArgsProduct({{10000, 30000}, {1}})
    ->ArgNames({"objects", "deep"})
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1);

// The time per object at 100,000 over that at 10,000, for the whole
// create-duplicate-delete run and each step, best of three runs each
// (cpu_ratio: the same of the processor time, which on a loaded machine
// leaves out the time other programs held the core).
void BM_PerObjectRatio(benchmark::State& state) {
  const bool deep = state.range(0) != 0;
  auto best = [&](int count) {
    Times b;
    double cpu = 0;
    for (int k = 0; k < 3; ++k) {
      Times t = CreateDuplicateDelete(count, deep);
      if (k == 0 || t.Total() < b.Total()) b = t;
      if (k == 0 || t.cpu < cpu) cpu = t.cpu;
    }
    b.cpu = cpu;
    return b;
  };
  for (auto _ : state) {
    Times small = best(10000), large = best(100000);
    state.counters["ratio"] = (large.Total() / 100000) / (small.Total() / 10000);
    state.counters["ratio_create"] = (large.create / 100000) / (small.create / 10000);
    state.counters["ratio_dup"] = (large.duplicate / 100000) / (small.duplicate / 10000);
    state.counters["ratio_delete"] = (large.remove / 100000) / (small.remove / 10000);
    state.counters["cpu_ratio"] = (large.cpu / 100000) / (small.cpu / 10000);
  }
}
BENCHMARK(BM_PerObjectRatio)->Arg(1)->Arg(0)->ArgName("deep")->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace
