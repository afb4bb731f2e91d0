// The scene the renderer benchmarks share: a 5,000-triangle torus function
// grid, the default environment, a camera at z 5 with a 35 mm lens, one
// orange surface and one white directional light; and two bevelled glyph
// outlines for the text frames.
#pragma once

#include <cmath>

#include "engine/bevel.h"
#include "engine/extrude.h"
#include "engine/light.h"
#include "engine/window2d.h"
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

inline void AddRing(Contour* c, float cx, float cy, float rx, float ry, int n, bool ccw) {
  for (int i = 0; i <= n; ++i) {
    const float a = (ccw ? 1.0f : -1.0f) * 6.2831853f * (float)(i % n) / (float)n;
    EngAddContourPoint(c, cx + rx * std::cos(a), cy + ry * std::sin(a), kPointCorner);
  }
}

// A bevelled "O" (which 0) and a bevelled block letter with a notch, as
// glyph outlines.
inline Mesh* TextMesh(int which) {
  Contour cross = {};
  if (which == 0) {
    AddRing(&cross, 0.5f, 0.7f, 0.5f, 0.7f, 40, true);
    Contour* hole = EngNewContour();
    AddRing(hole, 0.5f, 0.7f, 0.3f, 0.5f, 32, true);
    cross.next = hole;
  } else {
    const float pts[][2] = {{0, 0}, {0.7f, 0}, {0.7f, 0.2f}, {0.2f, 0.2f}, {0.2f, 0.6f}, {0.55f, 0.6f},
                            {0.55f, 0.8f}, {0.2f, 0.8f}, {0.2f, 1.2f}, {0.7f, 1.2f}, {0.7f, 1.4f}, {0, 1.4f}, {0, 0}};
    for (const auto& p : pts) EngAddContourPoint(&cross, p[0], p[1], kPointCorner);
  }
  BevelParams bevel;
  OlsBevelDefaults(&bevel);
  bevel.kind = kBevelConvexRound;
  bevel.width = 0.05f;
  bevel.depth = 0.3f;
  Contour* profile = OlsDefaultProfile(&bevel);
  Mesh* m = EngExtrudeBevelMesh(&cross, profile);
  EngDisposeContours(profile);
  EngFreeContourList(&cross);
  return m;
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
