// Shared set-up of the object-type tests: an empty scene with the type
// hooks installed, and small helpers for rays and hit chains.
#pragma once

#include <gtest/gtest.h>

#include <vector>

#include "mac/memory.h"
#include "render/hits.h"
#include "render/prim.h"
#include "tests/engine/scene_fixtures.h"

namespace typesfx {

inline Ray R(float ox, float oy, float oz, float dx, float dy, float dz) {
  return {{ox, oy, oz, 1.0f}, {dx, dy, dz, 0.0f}};
}

struct Hit {
  double t;
  int entry;
};

inline std::vector<Hit> Hits(const HitRecord* h) {
  std::vector<Hit> out;
  for (; h; h = h->next) out.push_back({h->distance, h->entry});
  return out;
}

class TypesTest : public scenefx::SceneTest {
 protected:
  void SetUp() override {
    scenefx::SceneTest::SetUp();
    RndInstallTypeHooks();
    gRndTypeHooks = RndTypeHooks{};
  }
  void TearDown() override {
    RndReleaseHitList(chain_);
    chain_ = nullptr;
    TbLimitAllocations(-1);
    gRndTypeHooks = RndTypeHooks{};
    scenefx::SceneTest::TearDown();
  }
  // Runs a ray test and keeps the chain for release.
  template <typename Test>
  const HitRecord* Run(Test test, const Ray& ray, SceneObject* object = nullptr) {
    RndReleaseHitList(chain_);
    chain_ = (HitRecord*)1;  // the test must clear it first
    test(&ray, &chain_, object);
    return chain_;
  }
  HitRecord* chain_ = nullptr;
};

}  // namespace typesfx
