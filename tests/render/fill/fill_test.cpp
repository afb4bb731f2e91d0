// The fill paths against each other: the fast path of four-edged faces, the
// two-chain rows and the general span fill give the same samples, whole
// and in tiles, in every mode.
#include <cmath>
#include <random>
#include <string>

#include "engine/matrix.h"
#include "engine/primmesh.h"
#include "engine/tree.h"
#include "fixture.h"
#include "frametest.h"
#include "render/scan.h"

namespace rtest {
namespace {


TEST_F(FrameTest, FastPathAndGeneralPathFillTheSameSamples) {
  // A quadrilateral takes the fast path; the same quadrilateral with one
  // vertex doubled has five edges and takes the general path.  Their
  // pixels must agree, tile by tile.
  std::mt19937 rng(1234);
  std::uniform_real_distribution<float> u(-1.9f, 1.9f);
  Surface s = NewSurface(0.9f, 0.8f, 0.7f);
  AddDirectionalLight({0, 0, -1}, {1, 1, 1});
  for (int round = 0; round < 40; ++round) {
    // A random convex quadrilateral: four points around a centre.
    const float cx = u(rng) * 0.5f, cy = u(rng) * 0.5f;
    std::vector<Vec3> q;
    float angle = std::uniform_real_distribution<float>(0, 1.5f)(rng);
    for (int k = 0; k < 4; ++k) {
      const float r = std::uniform_real_distribution<float>(0.3f, 1.6f)(rng);
      q.push_back({cx + r * std::cos(angle), cy + r * std::sin(angle),
                   std::uniform_real_distribution<float>(-1, 1)(rng)});
      angle += std::uniform_real_distribution<float>(0.8f, 1.6f)(rng);
      if (angle > 6.2f) angle = 6.2f;
    }
    std::vector<Vec3> five = q;
    five.insert(five.begin() + 2, q[2]);
    std::vector<uint32_t> a, b;
    SceneObject* o = AddMeshObject(PolygonMesh(q), s);
    o->objectMesh->twoSided = 1;
    PrepareScene();
    ASSERT_EQ(Render(Settings(round & 1, 0), kW, kH, {11, 9}, &a), 0);
    EngDeleteScene();
    o = AddMeshObject(PolygonMesh(five), s);
    o->objectMesh->twoSided = 1;
    PrepareScene();
    ASSERT_EQ(Render(Settings(round & 1, 0), kW, kH, {11, 9}, &b), 0);
    EngDeleteScene();
    for (size_t i = 0; i < a.size(); ++i) ASSERT_EQ(a[i], b[i]) << "round " << round << " pixel " << i;
  }
}

// A ring as a function grid of 24 x 8 quadrilaterals with vertex normals.
const Vec3* RingVertex(Vec3* out, int column, int row, void*) {
  const float u = (float)column / 24.0f * 6.2831853f, v = (float)row / 8.0f * 6.2831853f;
  const float r = 1.0f + 0.4f * std::cos(v);
  *out = {r * std::cos(u), r * std::sin(u), 0.4f * std::sin(v)};
  return out;
}

// Renders a scene along the chains and through the general path (render:
// antialias, shading, tile, pixels) in every mode, whole (`whole`) and in
// tiles of `tile`, and compares every byte; each frame must draw more than
// minDrawn pixels.
template <typename RenderFn>
void ExpectChainsAsGeneral(RenderFn render, MacPoint whole, MacPoint tile, size_t minDrawn,
                           const std::string& what) {
  for (int16_t antialias : {0, 1})
    for (int16_t shading : {0, 1})
      for (MacPoint t : {whole, tile}) {
        std::vector<uint32_t> chains, general;
        RndSetChainFill(1);
        ASSERT_EQ(render(antialias, shading, t, &chains), 0);
        RndSetChainFill(0);
        ASSERT_EQ(render(antialias, shading, t, &general), 0);
        RndSetChainFill(1);
        size_t drawn = 0;
        for (size_t i = 0; i < chains.size(); ++i) {
          ASSERT_EQ(chains[i], general[i]) << what << " aa " << antialias << " smooth " << shading << " tile "
                                           << t.v << " pixel " << i;
          drawn += chains[i] != 0;
        }
        EXPECT_GT(drawn, minDrawn);
      }
}

TEST_F(FrameTest, ChainsAndTheGeneralPathFillTheSameSamples) {
  // Faces of up to four edges are filled along their two chains where they
  // form them; sent through the general path instead, every frame (flat and
  // smooth, with and without antialiasing, whole and in tiles) must come
  // out the same, byte for byte.
  std::mt19937 rng(77);
  std::uniform_real_distribution<float> turn(-3.1f, 3.1f);
  AddDirectionalLight({0.3f, -0.5f, -1}, {1, 1, 1});
  AddDirectionalLight({-1, 0.2f, -0.3f}, {0.3f, 0.3f, 0.6f});
  for (int round = 0; round < 2; ++round) {
    SceneObject* o = AddMeshObject(EngBuildFunctionGridMesh(RingVertex, 25, 9, nullptr, 0, nullptr),
                                   NewSurface(0.9f, 0.6f, 0.3f, 0.5f));
    o->transform.rotation = {turn(rng), turn(rng), turn(rng)};
    o->transform.scale = {1.2f, 1.2f, 1.2f};
    PrepareScene();
    ExpectChainsAsGeneral(
        [&](int16_t antialias, int16_t shading, MacPoint tile, std::vector<uint32_t>* out) {
          return Render(Settings(antialias, shading), kW, kH, tile, out);
        },
        MacPoint{kH, kW}, MacPoint{11, 9}, 200u, "round " + std::to_string(round));
    EngDeleteScene();
  }
}

TEST_F(FrameTest, TrianglesInEveryCornerOrderFillAsTheGeneralPathDoes) {
  // A triangle's edges are made from its corners in row order, its long edge
  // one chain and the two through its middle corner the other.  Whichever
  // corner its edge walk reaches first, with two corners on one row, and cut
  // by the tiles' tops and bottoms and the view's, it must fill as the
  // general path does in every mode.
  AddDirectionalLight({0.3f, -0.5f, -1}, {1, 1, 1});
  struct Shape {
    Vec3 corner[3];
    const char* what;
  };
  const Shape shapes[] = {
      {{{-1.2f, -1.0f, 0.2f}, {1.1f, -0.3f, -0.4f}, {0.1f, 1.3f, 0.6f}}, "three rows"},
      {{{-1.3f, -0.8f, 0.3f}, {1.2f, -0.8f, -0.5f}, {0.2f, 1.2f, 0.1f}}, "two corners on the top row"},
      {{{-1.1f, 0.9f, -0.2f}, {1.3f, 0.9f, 0.4f}, {-0.3f, -1.1f, 0.7f}}, "two corners on the bottom row"},
      {{{-0.4f, -2.6f, 0.5f}, {1.7f, 0.2f, -0.6f}, {-1.6f, 2.7f, 0.0f}}, "past the view's top and bottom"},
      {{{-1.5f, -0.2f, 0.5f}, {1.6f, 0.1f, -0.6f}, {-1.4f, 0.3f, 0.0f}}, "a sliver"},
  };
  const int orders[6][3] = {{0, 1, 2}, {0, 2, 1}, {1, 0, 2}, {1, 2, 0}, {2, 0, 1}, {2, 1, 0}};
  const Surface surface = NewSurface(0.9f, 0.6f, 0.3f, 0.5f);
  for (const Shape& shape : shapes)
    for (const auto& order : orders) {
      SceneObject* o = AddMeshObject(
          PolygonMesh({shape.corner[order[0]], shape.corner[order[1]], shape.corner[order[2]]}), surface);
      o->objectMesh->twoSided = 1;
      PrepareScene();
      ExpectChainsAsGeneral(
          [&](int16_t antialias, int16_t shading, MacPoint tile, std::vector<uint32_t>* out) {
            return Render(Settings(antialias, shading), kW, kH, tile, out);
          },
          MacPoint{kH, kW}, MacPoint{7, 5}, 20u,
          std::string(shape.what) + " order " + std::to_string(order[0]) + std::to_string(order[1]) +
              std::to_string(order[2]));
      EngDeleteScene();
    }
}

// A fine ring of 60 x 15 quadrilaterals: at 96 x 72 most of its spans are
// one to four samples wide.
const Vec3* FineRingVertex(Vec3* out, int column, int row, void*) {
  const float u = (float)column / 60.0f * 6.2831853f, v = (float)row / 15.0f * 6.2831853f;
  const float r = 1.0f + 0.4f * std::cos(v);
  *out = {r * std::cos(u), r * std::sin(u), 0.4f * std::sin(v)};
  return out;
}

TEST_F(FrameTest, NarrowSpansAndTiesFillAsTheGeneralPathDoes) {
  // Two copies of a fine two-sided ring in the same place: every sample of
  // the second ties with the first's, so the tie rule (the sample after in
  // memory) decides on every span, most of them one or two samples wide.
  // The chains must give the general path's bytes in every mode, whole and
  // in tiles that cut spans.
  constexpr int16_t w = 96, h = 72;
  AddDirectionalLight({0.3f, -0.5f, -1}, {1, 1, 1});
  for (int copy = 0; copy < 2; ++copy) {
    SceneObject* o = AddMeshObject(EngBuildFunctionGridMesh(FineRingVertex, 61, 16, nullptr, 0, nullptr),
                                   NewSurface(0.9f, 0.6f, 0.3f, 0.5f));
    o->objectMesh->twoSided = 1;
    o->transform.rotation = {1.1f, 0.4f, -0.3f};
    o->transform.scale = {1.3f, 1.3f, 1.3f};
  }
  PrepareScene();
  ExpectChainsAsGeneral(
      [&](int16_t antialias, int16_t shading, MacPoint tile, std::vector<uint32_t>* out) {
        return Render(Settings(antialias, shading), w, h, tile, out);
      },
      MacPoint{h, w}, MacPoint{37, 29}, 1500u, "fine ring");
}

// A wavy sheet of 12 x 12 quadrilaterals wider than the view on every side.
const Vec3* SheetVertex(Vec3* out, int column, int row, void*) {
  const float x = -4.0f + 8.0f * (float)column / 12.0f, y = -4.0f + 8.0f * (float)row / 12.0f;
  *out = {x, y, 0.3f * std::sin(1.7f * x) * std::cos(1.3f * y)};
  return out;
}

// A clock that moves `gClockStep` ms at every read, counting its reads, and
// a yield callback that stops the drawing at its gStopAt-th call.
uint32_t gClockNow = 0, gClockReads = 0, gClockStep = 0, gYields = 0, gStopAt = 0;
uint32_t CountingClock() {
  ++gClockReads;
  return gClockNow += gClockStep;
}
int32_t StopAtCall() { return ++gYields >= gStopAt && gStopAt ? 2 : 1; }

TEST_F(FrameTest, HiddenTrianglesPassedOverLeaveSamplesAndTimeSliceChecksAsDrawnOnes) {
  // The ring's grid is two triangles a cell; two-sided and turned, its far
  // half lies behind its near half.  Triangles found hidden before their
  // set-up are passed over: every frame (flat and smooth, with and without
  // antialiasing, whole and in tiles) must keep its bytes, and the frame
  // must read the time-slice clock as often and stop where drawing every
  // triangle stops.
  AddDirectionalLight({0.3f, -0.5f, -1}, {1, 1, 1});
  AddTurnedTwoSided(EngBuildFunctionGridMesh(RingVertex, 25, 9, nullptr, 0, nullptr),
                    NewSurface(0.9f, 0.6f, 0.3f, 0.5f));
  // A wavy sheet through the ring: its triangles and the ring's lie close
  // behind one another where they cross.
  SceneObject* sheet = AddMeshObject(EngBuildFunctionGridMesh(SheetVertex, 13, 13, nullptr, 0, nullptr),
                                     NewSurface(0.5f, 0.7f, 0.8f, 0.6f));
  sheet->objectMesh->twoSided = 1;
  sheet->transform.rotation = {0.5f, -0.3f, 0.2f};
  sheet->transform.scale = {0.5f, 0.5f, 0.5f};
  PrepareScene();
  RndSetClock(CountingClock);
  RndSetYieldCallback(StopAtCall);
  struct Case {
    int16_t antialias, shading;
    MacPoint tile;
    uint32_t clockStep, stopAt;  // stopAt 0: never stopped
  };
  const Case cases[] = {
      {0, 0, {kH, kW}, 0, 0}, {0, 1, {kH, kW}, 0, 0}, {1, 0, {kH, kW}, 0, 0}, {1, 1, {kH, kW}, 0, 0},
      {0, 1, {11, 9}, 0, 0},  {1, 1, {11, 9}, 0, 0},  {0, 0, {7, 5}, 0, 0},   {0, 1, {kH, kW}, 1, 40},
      {0, 1, {kH, kW}, 1, 100}, {1, 1, {11, 9}, 1, 1500},
  };
  for (const Case& c : cases) {
    std::vector<uint32_t> frame[2];
    int32_t status[2];
    uint32_t reads[2], skipped[2];
    for (int skip : {1, 0}) {
      RndSetSkipHidden(skip);
      gClockNow = gClockReads = gYields = 0;
      gClockStep = c.clockStep;
      gStopAt = c.stopAt;
      RndResetTimeSlice();
      const uint32_t before = RndHiddenSkipped();
      status[skip] = Render(Settings(c.antialias, c.shading), kW, kH, c.tile, &frame[skip]);
      reads[skip] = gClockReads;
      skipped[skip] = RndHiddenSkipped() - before;
    }
    RndSetSkipHidden(1);
    const std::string what = "aa " + std::to_string(c.antialias) + " smooth " + std::to_string(c.shading) +
                             " tile " + std::to_string(c.tile.v) + " stop " + std::to_string(c.stopAt);
    EXPECT_GT(skipped[1], 10u) << what;
    EXPECT_EQ(skipped[0], 0u) << what;
    EXPECT_EQ(status[1], status[0]) << what;
    EXPECT_EQ(reads[1], reads[0]) << what;
    if (c.stopAt) EXPECT_NE(status[1], 0) << what;
    for (size_t i = 0; i < frame[0].size(); ++i) ASSERT_EQ(frame[1][i], frame[0][i]) << what << " pixel " << i;
  }
  RndSetYieldCallback(nullptr);
  RndSetClock(nullptr);
}

TEST_F(FrameTest, ChecksCountedInlineAreAsManyAsChecksMadeOneByOne) {
  // With the real clock most time-slice checks read no clock and are
  // counted inline (a mesh's faces and their rows in one run); a clock set
  // by RndSetClock is read by every check.  The same frame must make as many
  // checks either way: the free-check count after it moves by the number of
  // reads of the set clock (modulo kRndYieldClockEvery), in every mode.
  AddDirectionalLight({0.3f, -0.5f, -1}, {1, 1, 1});
  AddTurnedTwoSided(EngBuildFunctionGridMesh(RingVertex, 25, 9, nullptr, 0, nullptr),
                    NewSurface(0.9f, 0.6f, 0.3f, 0.5f));
  PrepareScene();
  for (int16_t antialias : {0, 1})
    for (int16_t shading : {0, 1})
      for (MacPoint tile : {MacPoint{kH, kW}, MacPoint{11, 9}}) {
        std::vector<uint32_t> frame;
        RndSetClock(CountingClock);
        gClockNow = gClockReads = 0;
        gClockStep = 0;
        ASSERT_EQ(Render(Settings(antialias, shading), kW, kH, tile, &frame), 0);
        const uint32_t checks = gClockReads;
        RndSetClock(nullptr);
        const uint32_t before = RndYieldFreeCalls();
        ASSERT_EQ(Render(Settings(antialias, shading), kW, kH, tile, &frame), 0);
        const uint32_t after = RndYieldFreeCalls();
        EXPECT_GT(checks, 100u);
        EXPECT_EQ((before - after) % kRndYieldClockEvery, checks % kRndYieldClockEvery)
            << "aa " << antialias << " smooth " << shading << " tile " << tile.v;
      }
}

TEST_F(FrameTest, ChainsReachTheLastSamplesOfTheBuffersAsTheGeneralPathDoes) {
  // Spans that end at the right edge of a tile and on the last row of its
  // buffers cannot be filled four samples at a time there; both fill paths
  // must still give the same bytes, in one tile and in tiles that cut spans.
  AddDirectionalLight({0.3f, -0.5f, -1}, {1, 1, 1});
  SceneObject* o = AddMeshObject(EngBuildFunctionGridMesh(SheetVertex, 13, 13, nullptr, 0, nullptr),
                                 NewSurface(0.8f, 0.7f, 0.5f, 0.6f));
  o->objectMesh->twoSided = 1;
  o->transform.rotation = {0.2f, -0.15f, 0.1f};
  PrepareScene();
  for (int16_t antialias : {0, 1})
    for (int16_t shading : {0, 1})
      for (MacPoint tile : {MacPoint{kH, kW}, MacPoint{7, 5}}) {
        std::vector<uint32_t> chains, general;
        RndSetChainFill(1);
        ASSERT_EQ(Render(Settings(antialias, shading), kW, kH, tile, &chains), 0);
        RndSetChainFill(0);
        ASSERT_EQ(Render(Settings(antialias, shading), kW, kH, tile, &general), 0);
        RndSetChainFill(1);
        // The sheet covers the whole frame, its last row and column included.
        ASSERT_NE(Alpha(chains.back()), 0);
        ASSERT_NE(Alpha(chains[(size_t)kW - 1]), 0);
        for (size_t i = 0; i < chains.size(); ++i)
          ASSERT_EQ(chains[i], general[i]) << "aa " << antialias << " smooth " << shading << " tile " << tile.v
                                           << " pixel " << i;
      }
}

}  // namespace
}  // namespace rtest
