// The ray tracer on the renderer benchmark's mesh:
//   trace 320x240 torus 100x25 quads (5,000 triangles), mesh tree
//   trace 40x30 rays (every 8th pixel) of the same view, mesh tree / every face
//   the 320x240 primary casts alone (no shading), beside Embree 3 on the
//   same triangles and rays when it is installed
// Reported: rays per second; the speed-up of the tree is the ratio of the
// two 40x30 figures.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <limits>
#include <vector>

#if defined(KINRA_BENCH_EMBREE)
#include <embree3/rtcore.h>
#endif

#include "bench/benchscene.h"
#include "engine/light.h"
#include "engine/mesh.h"
#include "engine/object.h"
#include "engine/vector.h"
#include "mac/memory.h"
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

// Casts the rays of every pixel, no shading; the hits.  One record serves
// every cast: a cast reads only its distance (-1 for none yet) and its extra
// block (freed after each cast, which clears it), as Embree's loop below
// sets only the fields of its ray record that its cast reads.
int64_t CastView(const std::vector<Ray>& rays) {
  int64_t hits = 0;
  HitRecord hit = {};
  for (const Ray& ray : rays) {
    hit.distance = -1.0;
    RndCastRay(&ray, &hit);
    if (hit.distance != -1.0) ++hits;
    RndFreeHitExtra(&hit);
  }
  return hits;
}

#if defined(KINRA_BENCH_EMBREE)
// The torus mesh in Embree: its faces as triangle fans in object space, the
// world rays taken into object space as the casts take them.
struct EmbreeTorus {
  RTCDevice device = rtcNewDevice("threads=1");
  RTCScene scene = rtcNewScene(device);
  std::vector<Ray> local;

  EmbreeTorus(const SceneObject* object, const std::vector<Ray>& rays) {
    const Mesh* m = object->objectMesh;
    std::vector<unsigned> tris;
    for (uint16_t f = 0; f < m->faceCount; ++f) {
      uint16_t* v = EngFaceVertexList(m, &m->faces[f]);
      for (uint16_t i = 1; i + 1 < m->faces[f].edgeCount; ++i) {
        tris.push_back(v[0]);
        tris.push_back(v[i]);
        tris.push_back(v[i + 1]);
      }
      DisposePtr(reinterpret_cast<Ptr>(v));
    }
    RTCGeometry g = rtcNewGeometry(device, RTC_GEOMETRY_TYPE_TRIANGLE);
    float* vb = static_cast<float*>(rtcSetNewGeometryBuffer(g, RTC_BUFFER_TYPE_VERTEX, 0, RTC_FORMAT_FLOAT3,
                                                            3 * sizeof(float), m->vertexCount));
    for (uint16_t i = 0; i < m->vertexCount; ++i) {
      vb[3 * i] = m->positions[i].x;
      vb[3 * i + 1] = m->positions[i].y;
      vb[3 * i + 2] = m->positions[i].z;
    }
    unsigned* ib = static_cast<unsigned*>(rtcSetNewGeometryBuffer(g, RTC_BUFFER_TYPE_INDEX, 0, RTC_FORMAT_UINT3,
                                                                  3 * sizeof(unsigned), tris.size() / 3));
    std::copy(tris.begin(), tris.end(), ib);
    rtcCommitGeometry(g);
    rtcAttachGeometry(scene, g);
    rtcReleaseGeometry(g);
    rtcCommitScene(scene);
    for (const Ray& r : rays) {
      Ray o;
      RayTransform(&r, &object->inverse, &o);
      local.push_back(o);
    }
  }
  ~EmbreeTorus() {
    rtcReleaseScene(scene);
    rtcReleaseDevice(device);
  }
  int64_t Cast() {
    RTCIntersectContext context;
    rtcInitIntersectContext(&context);
    int64_t hits = 0;
    for (const Ray& r : local) {
      RTCRayHit rh;
      rh.ray.org_x = r.origin.x;
      rh.ray.org_y = r.origin.y;
      rh.ray.org_z = r.origin.z;
      rh.ray.dir_x = r.direction.x;
      rh.ray.dir_y = r.direction.y;
      rh.ray.dir_z = r.direction.z;
      rh.ray.tnear = 0.0f;
      rh.ray.tfar = std::numeric_limits<float>::infinity();
      rh.ray.time = 0.0f;
      rh.ray.mask = ~0u;
      rh.ray.id = 0;
      rh.ray.flags = 0;
      rh.hit.geomID = RTC_INVALID_GEOMETRY_ID;
      rh.hit.instID[0] = RTC_INVALID_GEOMETRY_ID;
      rtcIntersect1(scene, &context, &rh);
      if (rh.hit.geomID != RTC_INVALID_GEOMETRY_ID) ++hits;
    }
    return hits;
  }
};
#endif

// The 320x240 primary casts alone; beside Embree, each iteration runs both,
// the reported time is ours (manual time) and the counters give the best of
// each in milliseconds and their ratio.
void BM_Cast320x240_Torus5000_Tree(benchmark::State& state) {
  TorusScene scene;
  std::vector<Ray> rays;
  for (int y = 0; y < kH; ++y)
    for (int x = 0; x < kW; ++x) {
      Ray ray;
      RndScreenPointToRay(&ray, x, y);
      rays.push_back(ray);
    }
  CastView(rays);  // builds the tree outside the timing
  using Clock = std::chrono::steady_clock;
  double best = 1e30, anchor = 1e30;
  int64_t hits = 0, anchorHits = 0;
#if defined(KINRA_BENCH_EMBREE)
  EmbreeTorus embree(scene.object, rays);
#endif
  for (auto _ : state) {
    auto t0 = Clock::now();
    benchmark::DoNotOptimize(hits = CastView(rays));
    auto t1 = Clock::now();
#if defined(KINRA_BENCH_EMBREE)
    benchmark::DoNotOptimize(anchorHits = embree.Cast());
#endif
    auto t2 = Clock::now();
    double o = std::chrono::duration<double>(t1 - t0).count();
    best = std::min(best, o);
    anchor = std::min(anchor, std::chrono::duration<double>(t2 - t1).count());
    state.SetIterationTime(o);
  }
  state.counters["hits"] = (double)hits;
  state.counters["best_ms"] = best * 1e3;
#if defined(KINRA_BENCH_EMBREE)
  state.counters["embree_hits"] = (double)anchorHits;
  state.counters["embree_ms"] = anchor * 1e3;
  state.counters["ratio"] = best / anchor;
#endif
}

void BM_Trace320x240_Torus5000_Tree(benchmark::State& s) { Run(s, 1, true); }
void BM_Trace40x30_Torus5000_Tree(benchmark::State& s) { Run(s, 8, true); }
void BM_Trace40x30_Torus5000_EveryFace(benchmark::State& s) { Run(s, 8, false); }

}  // namespace

BENCHMARK(BM_Trace320x240_Torus5000_Tree)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Cast320x240_Torus5000_Tree)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Trace40x30_Torus5000_Tree)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Trace40x30_Torus5000_EveryFace)->Unit(benchmark::kMillisecond);
