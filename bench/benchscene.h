// The scene the renderer benchmarks share: a 5,000-triangle torus function
// grid, the default environment, a camera at z 5 with a 35 mm lens, one
// orange surface and one white directional light.
#pragma once

#include <cmath>

#include "engine/light.h"
#include "engine/surface.h"
#include "engine/tree.h"
#include "render/driver.h"
#include "render/env.h"
#include "render/prim.h"
#include "render/view.h"

namespace benchscene {

// The torus as a 101 x 26 function grid (100 x 25 quads).
inline const Vec3* TorusVertex(Vec3* out, int column, int row, void*) {
  const float u = (float)column / 100.0f * 6.2831853f, v = (float)row / 25.0f * 6.2831853f;
  const float r = 1.0f + 0.35f * std::cos(v);
  *out = {r * std::cos(u), r * std::sin(u), 0.35f * std::sin(v)};
  return out;
}

// Environment, camera, surface and light; the scene is deleted with them.
struct Lighting {
  Surface surface = nullptr;
  LightBlock* light = nullptr;

  Lighting() {
    RndInstallTypeHooks();
    RndInitCallbackTable();
    EnvSettings env;
    EnvInitDefaults(&env);
    EnvSetSettings(&env, 0);
    DisplaySettings d;
    EngInitDisplaySettings(&d);
    d.origin = {0, 0, 5};
    d.eyeDistance = 1.0f;
    d.lens = 35.0f;
    EngSetDisplaySettings(&d);
    surface = EngNewSurface();
    EngInitSurface(surface, kSurfaceSingle);
    EngSetSurfaceColor(surface, 0.8f, 0.6f, 0.3f);
    light = EngNewLight(kLightDirectional);
    light->direction = {0.3f, -0.5f, -0.8f};
    light->colour = {1, 1, 1};
    light->intensity = 1.0f;
    EngAddLight(light);
  }
  ~Lighting() {
    EngDeleteScene();
    EngSetLightList(nullptr);
    EngFreeLight(light);
    EngDisposeSurface(surface);
  }
  Lighting(const Lighting&) = delete;
  Lighting& operator=(const Lighting&) = delete;
};

}  // namespace benchscene
