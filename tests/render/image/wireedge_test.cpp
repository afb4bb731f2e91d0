// Wireframe drawing: segment clipping, the vertex cache and back faces.
#include <gtest/gtest.h>

#include <set>
#include <utility>
#include <vector>

#include "engine/matrix.h"
#include "engine/mesh.h"
#include "engine/numeric.h"
#include "engine/primmesh.h"
#include "engine/window2d.h"
#include "mac/memory.h"
#include "render/camera.h"
#include "render/driver.h"
#include "render/wireedge.h"

namespace {

std::vector<std::pair<int32_t, int32_t>> gLines;
void RecordLine(int32_t a, int32_t b) { gLines.push_back({a, b}); }

class WireTest : public ::testing::Test {
 protected:
  void SetUp() override {
    EngResetWireCamera();
    gEngLineHookSource.drawLine = RecordLine;
    EngInstallLineHooks();
    EngSetWorldWindow(-2.0f, 2.0f, 2.0f, -2.0f);
    EngSetScreenViewport(EngPackPoint(0, 0), EngPackPoint(400, 400));
    gLines.clear();
  }
  void TearDown() override {
    EngResetWireCamera();
    EngFreeVertexCache();
  }
  // The distinct segments drawn, as unordered pairs of screen points.
  std::set<std::pair<int32_t, int32_t>> Segments() {
    std::set<std::pair<int32_t, int32_t>> s;
    for (auto l : gLines) s.insert(l.first < l.second ? l : std::make_pair(l.second, l.first));
    return s;
  }
};

Point4 P(float x, float y, float w) { return Point4{x, y, 0.0f, w}; }

TEST_F(WireTest, ClipSegmentCases) {
  // The camera window is -0.5 .. 0.5 both ways.
  {
    Point4 a = P(-0.2f, 0.1f, 1), b = P(0.3f, -0.4f, 1);
    EXPECT_EQ(EngClipSegment4(&a, &b), kClipInside);
    EXPECT_EQ(a.x, -0.2f);
    EXPECT_EQ(b.y, -0.4f);
  }
  {
    Point4 a = P(-1, 0.1f, 1), b = P(1, 0.1f, 1);  // crosses from left to right
    EXPECT_EQ(EngClipSegment4(&a, &b), kClipClipped);
    EXPECT_FLOAT_EQ(a.x, -0.5f);
    EXPECT_FLOAT_EQ(b.x, 0.5f);
    EXPECT_FLOAT_EQ(a.y, 0.1f);
  }
  {
    Point4 a = P(-0.5f, -0.2f, 1), b = P(-0.5f, 0.2f, 1);  // lies on the left side
    EXPECT_EQ(EngClipSegment4(&a, &b), kClipOutside);
  }
  {
    Point4 a = P(0.6f, 0, 1), b = P(0.9f, 0.2f, 1);  // wholly right of the window
    EXPECT_EQ(EngClipSegment4(&a, &b), kClipOutside);
  }
  {
    Point4 a = P(0.1f, 0, -1), b = P(0.2f, 0.1f, -2);  // wholly behind the eye
    EXPECT_EQ(EngClipSegment4(&a, &b), kClipOutside);
  }
  {
    // From behind the eye to inside: cut at a side, never through the eye.
    Point4 a = P(0.3f, 0.0f, -1), b = P(0.1f, 0.0f, 1);
    EXPECT_EQ(EngClipSegment4(&a, &b), kClipClipped);
    EXPECT_GT(a.w, 0.0f);
    EXPECT_NEAR(a.x / a.w, 0.5f, 1e-5f);  // the right side, where it enters
    EXPECT_EQ(b.x, 0.1f);  // the inside end stays
    double enter, leave;
    EngClipSegmentParams(&enter, &leave);
    EXPECT_GT(enter, 0.5);  // past w = 0, at t = 0.5
    EXPECT_EQ(leave, 1.0);
  }
}

TEST_F(WireTest, ClipPlaneParallelKeepsOnlyWhatLiesInside) {
  EngClipSegmentReset();
  EXPECT_EQ(EngClipSegmentPlane(0.0, 0.1), 1);
  EXPECT_EQ(EngClipSegmentPlane(0.0, 0.0), 0);
  EXPECT_EQ(EngClipSegmentPlane(0.0, -0.1), 0);
  EngClipSegmentReset();
  EXPECT_EQ(EngClipSegmentPlane(-1.0, -0.25), 1);  // entering at 0.25
  EXPECT_EQ(EngClipSegmentPlane(1.0, 0.75), 1);    // leaving at 0.75
  EXPECT_EQ(EngClipSegmentPlane(1.0, 0.2), 0);     // leaving before entering
}

TEST_F(WireTest, CubeDrawsOnlyTheFacesTowardsTheEye) {
  Mesh* cube = EngBuildBoxMesh(-1, 1, -1, 1, -1, 1);
  ASSERT_NE(cube, nullptr);
  // A turned projection so that no two edges land on the same segment; the
  // back-face test takes the eye in the mesh's own space.
  Mat4 identity;
  Mat4Rotation(&identity, 0.4f, 0.7f, 0.1f);
  EngSetProjectionKind(kProjectionParallel);
  const struct {
    Vec3 eye;
    int16_t twoSided, keepFirst;
    size_t edges;
  } cases[] = {
      {{10, 10, 10}, 0, 0, 9},   // three faces towards the eye: 3 x 4 less the 3 shared
      {{10, 10, 10}, 1, 0, 12},  // two-sided: all twelve
      {{0, 0, 10}, 0, 0, 4},     // one face
      {{0, 0, 10}, 0, 1, 7},     // and face 0 (y = 1) kept: 3 more
      {{0, 0, 0.5f}, 0, 0, 0},   // inside the cube: nothing faces the eye
  };
  for (const auto& k : cases) {
    cube->twoSided = k.twoSided;
    cube->keepFirstFace = k.keepFirst;
    gLines.clear();
    EXPECT_EQ(EngDrawMeshEdges(cube, &identity, k.eye.x, k.eye.y, k.eye.z), kWireDone);
    EXPECT_EQ(gLines.size(), k.edges) << k.eye.x << "," << k.eye.z << " " << k.twoSided << k.keepFirst;
    EXPECT_EQ(Segments().size(), k.edges);  // each shared edge once
  }
  // Every edge once, whatever faces the eye.
  gLines.clear();
  EXPECT_EQ(EngDrawMeshEdgesC(&identity, cube), kWireDone);
  EXPECT_EQ(gLines.size(), 12u);
  EngDisposeMesh(&cube);
}

TEST_F(WireTest, PerspectiveCubeThroughTheViewMatrix) {
  // The default camera: eye at (0, 0, 6) looking down -z; the cube of side 2
  // at the origin projects well inside the window.
  Mesh* cube = EngBuildBoxMesh(-1, 1, -1, 1, -1, 1);
  Mat4 view;
  EngGetViewMatrix(&view);
  Vec3 eye;
  EngGetEyePosition(&eye);
  EXPECT_EQ(EngDrawMeshEdges(cube, &view, eye.x, eye.y, eye.z), kWireDone);
  ASSERT_EQ(gLines.size(), 4u);  // only the z = 1 face
  // The near face z = 1 lies 5 units from the eye: its corners at +-1/5.
  int32_t expect = EngWorldToScreenPoint(Vec2{0.2f, 0.2f});
  bool found = false;
  for (auto l : gLines) found = found || l.first == expect || l.second == expect;
  EXPECT_TRUE(found);
  // Moved so that the cube crosses the window's right side: the crossing
  // edges are clipped, and nothing lands beyond the window (x/w <= 0.5).
  Mat4 shift, m;
  Mat4Translation(&shift, 3.2f, 0, 0);
  Mat4Multiply(&shift, &view, &m);
  gLines.clear();
  EXPECT_EQ(EngDrawMeshEdges(cube, &m, eye.x - 3.2f, eye.y, eye.z), kWireDone);
  EXPECT_FALSE(gLines.empty());
  int32_t rightEdge = EngPointH(EngWorldToScreenPoint(Vec2{0.5f, 0.0f}));
  for (auto l : gLines) {
    EXPECT_LE(EngPointH(l.first), rightEdge);
    EXPECT_LE(EngPointH(l.second), rightEdge);
  }
  EngDisposeMesh(&cube);
}

TEST_F(WireTest, MissingMeshEmptyMeshAndTheCache) {
  Mat4 identity;
  Mat4Identity(&identity);
  EXPECT_EQ(EngDrawMeshEdges(nullptr, &identity, 0, 0, 1), kWireFailed);
  EXPECT_EQ(EngDrawMeshEdgesB(&identity, nullptr), kWireFailed);
  EXPECT_EQ(EngDrawMeshEdgesC(&identity, nullptr), kWireFailed);
  Mesh* empty = EngNewMesh(3, 3, 0);
  EXPECT_EQ(EngDrawMeshEdges(empty, &identity, 0, 0, 1), kWireDone);
  EXPECT_TRUE(gLines.empty());
  EngDisposeMesh(&empty);

  Mesh* cube = EngBuildBoxMesh(-1, 1, -1, 1, -1, 1);
  ASSERT_EQ(EngEnsureVertexCache(100), 1);
  Point4* points = EngVertexCachePoints();
  TbLimitAllocations(0);  // a fewer-vertex mesh must not allocate
  EXPECT_EQ(EngEnsureVertexCache(40), 1);
  EXPECT_EQ(EngVertexCachePoints(), points);
  EXPECT_EQ(EngVertexCacheCapacity(), 100);
  EXPECT_EQ(EngEnsureVertexCache(200), 0);  // cannot grow: freed, capacity 0
  EXPECT_EQ(EngVertexCacheCapacity(), 0);
  EXPECT_EQ(EngVertexCachePoints(), nullptr);
  EXPECT_EQ(EngDrawMeshEdges(cube, &identity, 0, 0, 5), kWireFailed);
  TbLimitAllocations(-1);
  EXPECT_EQ(EngDrawMeshEdges(cube, &identity, 0, 0, 5), kWireDone);
  EngDisposeMesh(&cube);
}

uint32_t gNow = 0;
uint32_t StepClock() { return gNow += 16; }
int32_t gYields = 0;
int32_t StopAnswer() {
  ++gYields;
  return 2;
}

TEST_F(WireTest, TimeSliceEveryTwentyOneFacesEndsWithItsAnswer) {
  // 43 copies of one triangle: checks after faces 21 and 42.
  Mesh* mesh = EngNewMesh(3, 3, 43);
  mesh->positions[0] = {0, 0, 0};
  mesh->positions[1] = {1, 0, 0};
  mesh->positions[2] = {0, 1, 0};
  mesh->edges[0] = {0, 1, 0};
  mesh->edges[1] = {1, 2, 0};
  mesh->edges[2] = {2, 0, 0};
  for (uint16_t f = 0; f < 43; ++f) {
    ASSERT_EQ(EngSetFaceEdgeCount(&mesh->faces[f], 3), kEngOK);
    uint16_t* e = EngFaceEdges(&mesh->faces[f]);
    e[0] = 0;
    e[1] = 1;
    e[2] = 2;
  }
  mesh->twoSided = 1;
  Mat4 identity;
  Mat4Identity(&identity);
  EngSetProjectionKind(kProjectionParallel);
  RndSetClock(StepClock);
  RndSetYieldCallback(StopAnswer);
  RndResetTimeSlice();
  gYields = 0;
  EXPECT_EQ(EngDrawMeshEdges(mesh, &identity, 0, 0, 1), 2);
  EXPECT_EQ(gYields, 1);
  EXPECT_EQ(gLines.size(), 3u);  // the shared edges were drawn once before the stop
  RndSetYieldCallback(nullptr);
  EXPECT_EQ(EngDrawMeshEdges(mesh, &identity, 0, 0, 1), kWireDone);
  RndSetClock(nullptr);
  EngDisposeMesh(&mesh);
}

}  // namespace
