/*
 * Builds a scene in the engine's global state and draws it into a plain pixel array. SetUp resets
 * that state and picks a parallel camera; a test then adds surfaces, lights and objects, calls
 * PrepareScene once they are in place, and calls Render as often as it likes. Render also keeps
 * the tile rectangles and projection of its last successful start for the test to examine.
 * TearDown releases what the helpers created, so tests must not free it themselves.
 */
#include "fixture.h"

#include <cstring>

#include "engine/tree.h"
#include "engine/window2d.h"
#include "mac/appstate.h"
#include "render/env.h"
#include "render/prim.h"
#include "render/view.h"
#include "render/viewmap.h"
#include "render/wireedge.h"

namespace rtest {

namespace {

void CollectTile(void* user, const RenderOutputRecord* record) {
  static_cast<std::vector<MacRect>*>(user)->push_back(*record->tile);
}

// Tree-walk callback for PrepareScene. It gives every view slot the same huge rectangle, so no
// object keeps a stale or empty one.
EngStatus OpenRects(SceneObject* o, int32_t* control, void*) {
  *control = kWalkGoOn;
  const MacRect all = {-4000, -4000, 4000, 4000};
  for (int i = 0; i < kObjViewSlots; ++i) o->screenRect[i] = o->areaRect[i] = all;
  return kEngOK;
}

}  // namespace

// Vertices are not shared between faces, so one total sizes both the position and edge arrays.
// Indices are 16-bit, so the total must fit in a uint16_t. For two triangles the total is 6 and
// the second face starts at base 3.
Mesh* FacesMesh(const std::vector<std::vector<Vec3>>& faces) {
  size_t total = 0;
  for (const auto& f : faces) total += f.size();
  Mesh* m = EngNewMesh((uint16_t)total, (uint16_t)total, (uint16_t)faces.size());
  uint16_t base = 0;
  for (size_t fi = 0; fi < faces.size(); ++fi) {
    const auto& pts = faces[fi];
    const uint16_t n = (uint16_t)pts.size();
    MeshFace* face = &m->faces[fi];
    EngSetFaceEdgeCount(face, n);
    uint16_t* el = EngFaceEdges(face);
    uint16_t* nb = EngFaceNeighbours(face);
    for (uint16_t i = 0; i < n; ++i) {
      m->positions[base + i] = pts[i];
      // The modulo closes the outline: with base 4 and n 4, the last edge runs from 7 back to 4.
      m->edges[base + i] = {(uint16_t)(base + i), (uint16_t)(base + (i + 1) % n), 0};
      el[i] = (uint16_t)(base + i);
      // Each face has its own edges, so even faces that touch in space have no neighbour.
      nb[i] = kNoFace;
    }
    base = (uint16_t)(base + n);
  }
  EngMeshFaceNormals(m);
  EngMeshSmoothFlags(m);
  return m;
}

Mesh* PolygonMesh(const std::vector<Vec3>& points) { return FacesMesh({points}); }

void RenderTest::SetUp() {
  RndInstallTypeHooks();
  RndInitCallbackTable();
  TbInitModeFlags();
  EnvSettings env;
  EnvInitDefaults(&env);
  EnvSetSettings(&env, 0);
  EngSetSceneRoot(nullptr);
  EngSetLightList(nullptr);
  RndSetYieldCallback(nullptr);
  RndSetClock(nullptr);
  RndSetSkipObject(nullptr);
  RndSetProgressCallback(nullptr);
  UseParallelCamera(4.0f);
}

void RenderTest::TearDown() {
  // Objects refer to surfaces, so the scene goes before the surfaces do.
  EngDeleteScene();
  for (LightBlock* l : lights_) EngFreeLight(l);
  EngSetLightList(nullptr);
  for (Surface s : surfaces_) EngDisposeSurface(s);
  RndSetYieldCallback(nullptr);
  RndSetClock(nullptr);
  RndSetSkipObject(nullptr);
  TbInitModeFlags();
  EngFreeVertexCache();
}

void RenderTest::UseParallelCamera(float windowSize) {
  DisplaySettings d;
  EngInitDisplaySettings(&d);
  d.projection = 1;
  d.origin = {0, 0, 10};
  d.angles = {0, 0, 0};
  d.eyeDistance = 10.0f;
  d.windowSize = windowSize;
  EngSetDisplaySettings(&d);
}

void RenderTest::UsePerspectiveCamera(float z, float lens) {
  DisplaySettings d;
  EngInitDisplaySettings(&d);
  d.projection = 0;
  d.origin = {0, 0, z};
  d.angles = {0, 0, 0};
  d.eyeDistance = 1.0f;
  d.lens = lens;
  EngSetDisplaySettings(&d);
}

Surface RenderTest::NewSurface(float r, float g, float b, float highlight) {
  Surface s = EngNewSurface();
  EngInitSurface(s, kSurfaceSingle);
  EngSetSurfaceColor(s, r, g, b);
  (*s)->params.highlight = highlight;
  surfaces_.push_back(s);
  return s;
}

SceneObject* RenderTest::AddObject(int16_t type, Surface surface) {
  SceneObject* o = EngNewObject(type);
  // New primitives start with the square's set-up; their own comes next.
  if (type >= kObjSphere && type <= kObjCone) EngReinitPrimitive(o);
  o->surface = surface;
  EngAppendTopLevel(o);
  return o;
}

SceneObject* RenderTest::AddMeshObject(Mesh* mesh, Surface surface) {
  SceneObject* o = AddObject(kObjMesh, surface);
  // Both pointers name one mesh, so a change made through objectMesh, such as twoSided, shows in
  // displayMesh too.
  o->objectMesh = mesh;
  o->displayMesh = mesh;
  return o;
}

LightBlock* RenderTest::AddDirectionalLight(Vec3 direction, FloatColor colour, float intensity) {
  LightBlock* l = EngNewLight(kLightDirectional);
  Vec3Normalize(&direction);
  // The direction is the way the light travels; the vector towards the light is its negative.
  l->direction = direction;
  l->colour = colour;
  l->intensity = intensity;
  EngAddLight(l);
  lights_.push_back(l);
  return l;
}

void RenderTest::PrepareScene() {
  EngUpdateAllMatrices();
  EngWalkTree(EngGetSceneRoot(), OpenRects, nullptr);
}

RenderSettings RenderTest::Settings(int16_t antialias, int16_t shading) const {
  RenderSettings s;
  RndInitRenderSettings(&s);
  s.mode = kRenderShaded;
  s.antialias = antialias;
  s.shading = shading;
  return s;
}

int32_t RenderTest::Render(const RenderSettings& settings, int16_t width, int16_t height,
                           MacPoint tile, std::vector<uint32_t>* pixels, uint32_t fill) {
  pixels->assign((size_t)width * height, fill);
  // The order is top, left, bottom, right, so height comes before width.
  const MacRect view = {0, 0, height, width};
  RndSetupViewMapping(view);
  FRect f;
  EngGetWorldWindow(&f);
  const float window[4] = {f.left, f.top, f.right, f.bottom};
  tilesOut_.clear();
  // On failure the result is -1, the pixels hold only the fill, and proj_ keeps the previous
  // frame's values.
  if (RndBeginRender(&view, window, &tile, CollectTile, &tilesOut_, &settings) != 1) return -1;
  const ScanState* s = RndScanState();
  // Copied while the render is open, so ProjectionOf works after it ends. Sample column = x *
  // xScale + xOffset, which a test inverts to place geometry on a chosen column.
  proj_[0] = s->xScale;
  proj_[1] = s->xOffset;
  proj_[2] = s->yScale;
  proj_[3] = s->yOffset;
  const int32_t r = RndRenderTiled(&view, &view, pixels->data(), width);
  RndEndRender();
  return r;
}

void RenderTest::ProjectionOf(double* xScale, double* xOffset, double* yScale,
                              double* yOffset) const {
  *xScale = proj_[0];
  *xOffset = proj_[1];
  *yScale = proj_[2];
  *yOffset = proj_[3];
}

}  // namespace rtest
