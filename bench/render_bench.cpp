// The scan-line renderer on whole frames: 640 x 480, one light plus
// ambient, antialiasing off and on.
//   render 640x480 torus 100x25 quads (5,000 triangles), flat / smooth
//   render 640x480 bevelled text (two glyph outlines), flat
//   a 1280x960 antialiased text frame as the view drawing makes it, with
//   fresh buffers and with buffers held across frames, beside the renderer
//   the four torus frames beside a software GL rasteriser (one thread, the
//   same triangles, a window fitted to the same covered pixels) when its
//   off-screen library is installed
// Reported: time per frame and triangles per second.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <vector>

#if defined(KINRA_BENCH_OSMESA)
#include "bench/osmesa_anchor.h"
#endif

#include "bench/benchscene.h"
#include "engine/bevel.h"
#include "engine/extrude.h"
#include "engine/light.h"
#include "engine/matrix.h"
#include "engine/mesh.h"
#include "engine/object.h"
#include "mac/memory.h"
#include "engine/primmesh.h"
#include "engine/surface.h"
#include "engine/tree.h"
#include "engine/window2d.h"
#include "render/driver.h"
#include "render/env.h"
#include "render/prim.h"
#include "render/scan.h"
#include "render/view.h"
#include "render/viewmap.h"

namespace {

constexpr int16_t kW = 640, kH = 480;

struct BenchScene {
  benchscene::Lighting lighting;
  int32_t triangles = 0;
  std::vector<SceneObject*> objects;

  explicit BenchScene(int kind) {
    std::vector<Mesh*> meshes;
    if (kind == 0) {
      meshes.push_back(EngBuildFunctionGridMesh(benchscene::TorusVertex, 101, 26, nullptr, 0, nullptr));
    } else {
      meshes.push_back(benchscene::TextMesh(0));
      meshes.push_back(benchscene::TextMesh(1));
    }
    float x = kind == 0 ? 0.0f : -1.0f;
    for (Mesh* m : meshes) {
      if (!m) continue;
      for (uint16_t f = 0; f < m->faceCount; ++f) triangles += m->faces[f].edgeCount - 2;
      SceneObject* o = EngNewObject(kObjMesh);
      o->objectMesh = o->displayMesh = m;
      o->surface = lighting.surface;
      o->transform.rotation = {-0.6f, 0.3f, 0.1f};
      o->transform.position = {x, kind == 0 ? 0.0f : -0.7f, 0};
      if (kind == 1) o->transform.scale = {1, 1, 0.15f};
      x += 1.1f;
      // Screen rectangles that never cull: the frame is drawn whole.
      const MacRect all = {-4000, -4000, 4000, 4000};
      for (int i = 0; i < kObjViewSlots; ++i) o->screenRect[i] = o->areaRect[i] = all;
      EngAppendTopLevel(o);
      objects.push_back(o);
    }
    EngUpdateAllMatrices();
  }
};

void RenderFrames(benchmark::State& state, int kind, int16_t antialias, int16_t shading) {
  BenchScene scene(kind);
  std::vector<uint32_t> pixels((size_t)kW * kH);
  const MacRect view = {0, 0, kH, kW};
  RndSetupViewMapping(view);
  FRect f;
  EngGetWorldWindow(&f);
  const float window[4] = {f.left, f.top, f.right, f.bottom};
  RenderSettings s;
  RndInitRenderSettings(&s);
  s.mode = kRenderShaded;
  s.antialias = antialias;
  s.shading = shading;
  const MacPoint tile = {kH, kW};
  if (RndBeginRender(&view, window, &tile, nullptr, nullptr, &s) != 1) {
    state.SkipWithError("buffers");
    return;
  }
  const uint32_t skippedBefore = RndHiddenSkipped();
  for (auto _ : state) {
    benchmark::DoNotOptimize(RndRenderTiled(&view, &view, pixels.data(), kW));
    benchmark::ClobberMemory();
  }
  // The triangles a frame passes over as hidden before their set-up.
  state.counters["hidden_passed_over"] =
      (double)(RndHiddenSkipped() - skippedBefore) / (double)std::max<benchmark::IterationCount>(1, state.iterations());
  RndEndRender();
  int64_t covered = 0;
  for (uint32_t p : pixels) covered += (p >> 24) != 0;
  state.counters["covered_pixels"] = (double)covered;
  state.counters["triangles"] = scene.triangles;
  state.counters["triangles_per_s"] =
      benchmark::Counter((double)scene.triangles * (double)state.iterations(),
                         benchmark::Counter::kIsRate);
}

// A 1280 x 960 antialiased text frame as the view drawing makes it for the
// render command: the fit search, the buffers made, the frame rendered, the
// buffers given back; with fresh buffers every frame and with the buffers
// held across frames (as the frame loop holds them), beside the renderer's
// own time on buffers made once.  Each iteration times all three; the
// counters are the best of each in milliseconds and the ratios to the
// renderer's own time.
void TextFrameThroughTheView(benchmark::State& state) {
  constexpr int16_t w = 1280, h = 960;
  BenchScene scene(1);
  std::vector<uint32_t> pixels((size_t)w * h);
  const MacRect view = {0, 0, h, w};
  RndSetupViewMapping(view);
  FRect f;
  EngGetWorldWindow(&f);
  const float window[4] = {f.left, f.top, f.right, f.bottom};
  RenderSettings s;
  RndInitRenderSettings(&s);
  s.mode = kRenderShaded;
  s.antialias = 1;
  s.shading = 0;
  auto viewFrame = [&] {
    const MacPoint fit = RndFitRenderSize(&view, window, &s, 300000);
    if (RndBeginRender(&view, window, &fit, nullptr, nullptr, &s) != 1) return 2;
    const int32_t r = RndRenderTiled(&view, &view, pixels.data(), w);
    RndEndRender();
    return (int)r;
  };
  using Clock = std::chrono::steady_clock;
  auto seconds = [](Clock::time_point t0) { return std::chrono::duration<double>(Clock::now() - t0).count(); };
  double fresh = 1e30, held = 1e30, own = 1e30;
  const MacPoint tile = {h, w};
  for (auto _ : state) {
    auto t0 = Clock::now();
    benchmark::DoNotOptimize(viewFrame());
    const double a = seconds(t0);
    RndHoldBuffers();
    viewFrame();  // the loop's first frame makes the buffers
    t0 = Clock::now();
    benchmark::DoNotOptimize(viewFrame());
    const double b = seconds(t0);
    RndReleaseBuffers();
    if (RndBeginRender(&view, window, &tile, nullptr, nullptr, &s) != 1) {
      state.SkipWithError("buffers");
      return;
    }
    RndRenderTiled(&view, &view, pixels.data(), w);
    t0 = Clock::now();
    benchmark::DoNotOptimize(RndRenderTiled(&view, &view, pixels.data(), w));
    const double c = seconds(t0);
    RndEndRender();
    fresh = std::min(fresh, a);
    held = std::min(held, b);
    own = std::min(own, c);
    state.SetIterationTime(b);
  }
  state.counters["fresh_ms"] = fresh * 1e3;
  state.counters["held_ms"] = held * 1e3;
  state.counters["renderer_ms"] = own * 1e3;
  state.counters["fresh_ratio"] = fresh / own;
  state.counters["held_ratio"] = held / own;
}
void BM_Text1280x960_AA1_ThroughTheView(benchmark::State& s) { TextFrameThroughTheView(s); }
BENCHMARK(BM_Text1280x960_AA1_ThroughTheView)->UseManualTime()->Unit(benchmark::kMillisecond);

#if defined(KINRA_BENCH_OSMESA)
// The torus in world space for the anchor: positions, vertex normals and
// the faces as triangle fans.
struct WorldTriangles {
  std::vector<float> xyz, normals;
  std::vector<unsigned> tris;
  explicit WorldTriangles(const SceneObject* o) {
    const Mesh* m = o->objectMesh;
    for (uint16_t i = 0; i < m->vertexCount; ++i) {
      Point4 p, n;
      Vec3TransformPoint(&m->positions[i], &o->world, &p);
      const Vec3 vn = m->normals ? m->normals[i] : Vec3{0, 0, 1};
      Vec3TransformVector(&vn, &o->world, &n);
      xyz.insert(xyz.end(), {p.x, p.y, p.z});
      normals.insert(normals.end(), {n.x, n.y, n.z});
    }
    for (uint16_t f = 0; f < m->faceCount; ++f) {
      uint16_t* v = EngFaceVertexList(m, &m->faces[f]);
      if (!v) continue;
      for (uint16_t i = 1; i + 1 < m->faces[f].edgeCount; ++i) tris.insert(tris.end(), {v[0], v[i], v[i + 1]});
      DisposePtr(reinterpret_cast<Ptr>(v));
    }
  }
};

// Our frame and the anchor's in each iteration: the reported time is ours
// (manual time), the counters the best of each in milliseconds, their
// ratio and both covered pixel counts.
void RenderBeside(benchmark::State& state, int16_t antialias, int16_t shading) {
  BenchScene scene(0);
  std::vector<uint32_t> pixels((size_t)kW * kH);
  const MacRect view = {0, 0, kH, kW};
  RndSetupViewMapping(view);
  FRect f;
  EngGetWorldWindow(&f);
  const float window[4] = {f.left, f.top, f.right, f.bottom};
  RenderSettings s;
  RndInitRenderSettings(&s);
  s.mode = kRenderShaded;
  s.antialias = antialias;
  s.shading = shading;
  const MacPoint tile = {kH, kW};
  WorldTriangles world(scene.objects[0]);
  OsmAnchor* anchor = OsmAnchorNew(kW, kH, world.xyz.data(), world.normals.data(), (int)world.xyz.size() / 3,
                                   world.tris.data(), (int)world.tris.size() / 3);
  if (!anchor) {
    state.SkipWithError("off-screen context");
    return;
  }
  if (RndBeginRender(&view, window, &tile, nullptr, nullptr, &s) != 1) {
    OsmAnchorFree(anchor);
    state.SkipWithError("buffers");
    return;
  }
  RndRenderTiled(&view, &view, pixels.data(), kW);
  int64_t covered = 0;
  for (uint32_t p : pixels) covered += (p >> 24) != 0;
  const double half = OsmAnchorFit(anchor, antialias ? 33249 : (int)covered);
  using Clock = std::chrono::steady_clock;
  double best = 1e30, bestAnchor = 1e30;
  int anchorCovered = 0;
  for (auto _ : state) {
    auto t0 = Clock::now();
    benchmark::DoNotOptimize(RndRenderTiled(&view, &view, pixels.data(), kW));
    benchmark::ClobberMemory();
    double o = std::chrono::duration<double>(Clock::now() - t0).count();
    double a = 0;
    anchorCovered = OsmAnchorFrame(anchor, half, shading, antialias, &a);
    best = std::min(best, o);
    bestAnchor = std::min(bestAnchor, a);
    state.SetIterationTime(o);
  }
  RndEndRender();
  OsmAnchorFree(anchor);
  // The low 32 bits of the frame's FNV-1a hash: a faster renderer must
  // leave it where it was.
  uint64_t hash = 1469598103934665603ull;
  for (uint32_t p : pixels)
    for (int k = 0; k < 4; ++k) hash = (hash ^ ((p >> (8 * k)) & 0xFF)) * 1099511628211ull;
  state.counters["frame_hash"] = (double)(hash & 0xFFFFFFFFu);
  state.counters["covered_pixels"] = (double)covered;
  state.counters["anchor_covered_pixels"] = anchorCovered;
  state.counters["best_ms"] = best * 1e3;
  state.counters["llvmpipe_ms"] = bestAnchor * 1e3;
  state.counters["ratio"] = best / bestAnchor;
}

void BM_Torus5000_Flat_AA0_BesideLlvmpipe(benchmark::State& s) { RenderBeside(s, 0, 0); }
void BM_Torus5000_Smooth_AA0_BesideLlvmpipe(benchmark::State& s) { RenderBeside(s, 0, 1); }
void BM_Torus5000_Flat_AA1_BesideLlvmpipe(benchmark::State& s) { RenderBeside(s, 1, 0); }
void BM_Torus5000_Smooth_AA1_BesideLlvmpipe(benchmark::State& s) { RenderBeside(s, 1, 1); }
BENCHMARK(BM_Torus5000_Flat_AA0_BesideLlvmpipe)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Torus5000_Smooth_AA0_BesideLlvmpipe)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Torus5000_Flat_AA1_BesideLlvmpipe)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Torus5000_Smooth_AA1_BesideLlvmpipe)->UseManualTime()->Unit(benchmark::kMillisecond);
#endif

void BM_Render640x480_Torus5000_Flat_AA0(benchmark::State& s) { RenderFrames(s, 0, 0, 0); }
void BM_Render640x480_Torus5000_Flat_AA1(benchmark::State& s) { RenderFrames(s, 0, 1, 0); }
void BM_Render640x480_Torus5000_Smooth_AA0(benchmark::State& s) { RenderFrames(s, 0, 0, 1); }
void BM_Render640x480_Torus5000_Smooth_AA1(benchmark::State& s) { RenderFrames(s, 0, 1, 1); }
void BM_Render640x480_BevelledText_Flat_AA0(benchmark::State& s) { RenderFrames(s, 1, 0, 0); }
void BM_Render640x480_BevelledText_Flat_AA1(benchmark::State& s) { RenderFrames(s, 1, 1, 0); }

BENCHMARK(BM_Render640x480_Torus5000_Flat_AA0)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Render640x480_Torus5000_Flat_AA1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Render640x480_Torus5000_Smooth_AA0)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Render640x480_Torus5000_Smooth_AA1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Render640x480_BevelledText_Flat_AA0)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Render640x480_BevelledText_Flat_AA1)->Unit(benchmark::kMillisecond);

}  // namespace
