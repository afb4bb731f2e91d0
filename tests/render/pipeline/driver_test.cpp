// The driver: time slices and stops, the per-object walk, the meshes it
// makes, tile counts, the fit search and the stored settings.
#include <chrono>
#include <thread>
#include <vector>

#include "engine/primmesh.h"
#include "engine/tree.h"
#include "fixture.h"
#include "mac/appstate.h"
#include "mac/memory.h"
#include "platform/base/byteorder.h"
#include "platform/kernel/clock.h"
#include "engine/window2d.h"
#include "render/view.h"
#include "render/viewmap.h"

#include <cstring>

namespace rtest {
namespace {

constexpr int16_t kW = 48, kH = 40;

// A clock that moves 4 ms each time it is read.
uint32_t gNow = 0;
uint32_t SteppingClock() { return gNow += 4; }

std::vector<uint32_t> gYieldTimes;
int32_t gAnswer = 1;
int32_t gStopAfter = -1;  // answer 2 from this call on (-1 never)
int32_t Yield() {
  gYieldTimes.push_back(gNow);
  if (gStopAfter >= 0 && (int32_t)gYieldTimes.size() > gStopAfter) return 2;
  return gAnswer;
}

class DriverTest : public RenderTest {
 protected:
  void SetUp() override {
    RenderTest::SetUp();
    gNow = 0;
    gYieldTimes.clear();
    gAnswer = 1;
    gStopAfter = -1;
  }
  // Enough faces that a frame takes many time slices.
  void AddBusyScene() {
    Surface s = NewSurface(0.8f, 0.7f, 0.6f);
    for (int i = 0; i < 4; ++i) {
      SceneObject* sphere = AddObject(kObjSphere, s);
      sphere->transform.position = {-1.2f + 0.8f * i, 0, 0};
      sphere->transform.scale = {0.5f, 0.5f, 0.5f};
    }
    AddDirectionalLight({0, 0, -1}, {1, 1, 1});
    PrepareScene();
  }
};

TEST_F(DriverTest, YieldRunsOnlyAfterMoreThanFifteenMilliseconds) {
  AddBusyScene();
  RndSetClock(SteppingClock);
  RndSetYieldCallback(Yield);
  RndResetTimeSlice();
  std::vector<uint32_t> px;
  ASSERT_EQ(Render(Settings(1, 1), kW, kH, {10, 12}, &px), 0);
  ASSERT_GT(gYieldTimes.size(), 5u);
  uint32_t last = 0;
  for (uint32_t t : gYieldTimes) {
    EXPECT_GT(t - last, 15u);
    last = t;
  }
}

// The check skips most reads of the real clock; the manual kernel clock is
// read on every call, so a slice that ran out there ends at the next check.
TEST_F(DriverTest, ManualKernelClockIsReadOnEveryCheck) {
  RndSetClock(nullptr);
  RndSetYieldCallback(Yield);
  KernelClockSetManual(true);
  RndResetTimeSlice();
  gAnswer = 2;
  for (int i = 0; i < 40; ++i) EXPECT_EQ(RndYieldIfDue(), 1);
  EXPECT_TRUE(gYieldTimes.empty());
  for (int step = 0; step < 3; ++step) {
    KernelClockAdvance(16);
    EXPECT_EQ(RndYieldIfDue(), 2) << step;
    EXPECT_EQ(gYieldTimes.size(), static_cast<size_t>(step + 1));
  }
  KernelClockSetManual(false);
  RndSetYieldCallback(nullptr);
}

TEST_F(DriverTest, FreeChecksCountedByTheCallerAreTheChecksThatReadNoClock) {
  // A stepped clock and the manual kernel clock are read on every check.
  RndSetClock(SteppingClock);
  EXPECT_EQ(RndYieldFreeCalls(), 0u);
  RndSetClock(nullptr);
  KernelClockSetManual(true);
  EXPECT_EQ(RndYieldFreeCalls(), 0u);
  KernelClockSetManual(false);
  // The real clock: once a check has read it, the next kRndYieldClockEvery - 1 are free; counted
  // by the caller instead of made, the check after them reads it again.
  RndSetYieldCallback(Yield);
  gAnswer = 2;
  RndResetTimeSlice();
  std::this_thread::sleep_for(std::chrono::milliseconds(25));
  int made = 0;
  while (gYieldTimes.empty() && made < (int)kRndYieldClockEvery) {
    RndYieldIfDue();
    ++made;
  }
  ASSERT_EQ(gYieldTimes.size(), 1u) << made;
  ASSERT_EQ(RndYieldFreeCalls(), kRndYieldClockEvery - 1);
  RndYieldCountFree(kRndYieldClockEvery - 2);
  EXPECT_EQ(RndYieldFreeCalls(), 1u);
  RndYieldCountFree(1);
  EXPECT_EQ(RndYieldFreeCalls(), 0u);
  std::this_thread::sleep_for(std::chrono::milliseconds(25));
  EXPECT_EQ(RndYieldIfDue(), 2);
  EXPECT_EQ(gYieldTimes.size(), 2u);
  EXPECT_EQ(RndYieldFreeCalls(), kRndYieldClockEvery - 1);
  RndSetYieldCallback(nullptr);
}

TEST_F(DriverTest, TimeSliceCheckAnswersOneWithinTheSlice) {
  RndSetClock(SteppingClock);
  RndSetYieldCallback(Yield);
  gAnswer = 3;
  uint32_t start = gNow;
  EXPECT_EQ(RndTimeSliceCheck(&start), 1);  // 4 ms
  EXPECT_EQ(RndTimeSliceCheck(&start), 1);  // 8
  EXPECT_EQ(RndTimeSliceCheck(&start), 1);  // 12
  EXPECT_EQ(RndTimeSliceCheck(&start), 3);  // 16: the callback's answer
  EXPECT_EQ(start, 16u);
  EXPECT_EQ(RndTimeSliceCheck(&start), 1);
  RndSetYieldCallback(nullptr);
  start = 0;
  gNow = 100;
  EXPECT_EQ(RndTimeSliceCheck(&start), 1);  // no callback: go on
}

TEST_F(DriverTest, AStopAnswerEndsTheRenderWithoutHandingOutTheTile) {
  AddBusyScene();
  for (int32_t stopAt : {0, 3}) {
    RndSetClock(SteppingClock);
    RndSetYieldCallback(Yield);
    RndResetTimeSlice();
    gYieldTimes.clear();
    gStopAfter = stopAt;
    std::vector<uint32_t> px;
    EXPECT_EQ(Render(Settings(0, 1), kW, kH, {10, 12}, &px), 1) << stopAt;
    const size_t tiles = tilesOut_.size();
    EXPECT_LT(tiles, 16u);
    // The primitives have their standard meshes back.
    for (SceneObject* o = EngGetSceneRoot(); o; o = o->next)
      EXPECT_EQ(o->objectMesh, EngGetSphereMesh());
  }
}

TEST_F(DriverTest, ASingleStopDuringASpanOnlyEndsThatFace) {
  // One big face: the first check comes inside its span fill, and the
  // render goes on with the next face.
  Surface s = NewSurface(1, 1, 1);
  AddMeshObject(PolygonMesh({{-1.5f, -1.5f, 0}, {1.5f, -1.5f, 0}, {1.2f, 0, 0}, {1.5f, 1.5f, 0},
                             {-1.5f, 1.5f, 0}}),
                s);
  AddMeshObject(PolygonMesh({{-0.2f, -0.2f, 1}, {0.2f, -0.2f, 1}, {0.2f, 0.2f, 1}, {-0.2f, 0.2f, 1}}),
                s);
  PrepareScene();
  RndSetClock(SteppingClock);
  RndSetYieldCallback(+[]() -> int32_t {
    gYieldTimes.push_back(gNow);
    return gYieldTimes.size() == 1 ? 2 : 1;
  });
  RndResetTimeSlice();
  std::vector<uint32_t> px;
  ASSERT_EQ(Render(Settings(0, 0), kW, kH, {kH, kW}, &px), 0);
  EXPECT_EQ(tilesOut_.size(), 1u);
  // The small square, drawn after the stopped face, is there.
  EXPECT_EQ(Alpha(px[(size_t)(kH / 2) * kW + kW / 2]), 0xFF);
  EXPECT_LT(Alpha(px[(size_t)(kH - 2) * kW + 1]), 0xFF);
}

TEST_F(DriverTest, TheStopBitEndsTheRenderAfterAnObject) {
  AddBusyScene();
  TbSetModeFlags(MODE_STOP_REQUEST, 1);
  std::vector<uint32_t> px;
  EXPECT_EQ(Render(Settings(0, 0), kW, kH, {10, 12}, &px), 1);
  EXPECT_TRUE(tilesOut_.empty());
  TbSetModeFlags(MODE_STOP_REQUEST, 0);
  EXPECT_EQ(Render(Settings(0, 0), kW, kH, {10, 12}, &px), 0);
  EXPECT_EQ(tilesOut_.size(), 16u);
}

TEST_F(DriverTest, AnEmptySceneRendersNothing) {
  std::vector<uint32_t> px;
  EXPECT_EQ(Render(Settings(0, 0), kW, kH, {10, 12}, &px, 7), 0);
  EXPECT_TRUE(tilesOut_.empty());
  for (uint32_t p : px) ASSERT_EQ(p, 7u);
  const MacRect view = {0, 0, kH, kW};
  RenderSettings wire;
  RndInitRenderSettings(&wire);
  EXPECT_EQ(RndRenderScene(view, view, &wire), 0);
}

TEST_F(DriverTest, TheSkipObjectIsNeitherDrawnNorCounted) {
  Surface s = NewSurface(1, 1, 1);
  SceneObject* a = AddMeshObject(PolygonMesh({{-2, -2, 0}, {2, -2, 0}, {2, 2, 0}, {-2, 2, 0}}), s);
  PrepareScene();
  RndSetSkipObject(a);
  std::vector<uint32_t> px;
  ASSERT_EQ(Render(Settings(0, 0), kW, kH, {kH, kW}, &px), 0);
  for (uint32_t p : px) ASSERT_EQ(p, 0u);
  EXPECT_EQ(RndProgressRecord()->objectCount, 0);
}

TEST_F(DriverTest, GroupsAndPlanesFreeOnlyTheMeshesTheRendererMade) {
  // An object drawn once with its own mesh, then made a group: the group's
  // box is the renderer's, the object's mesh stays the object's.
  Surface s = NewSurface(1, 1, 1);
  SceneObject* o = AddMeshObject(PolygonMesh({{-1, -1, 0}, {1, -1, 0}, {1, 1, 0}, {-1, 1, 0}}), s);
  SceneObject* plane = AddObject(kObjPlane, s);
  plane->transform.position = {0, 0, -3};
  PrepareScene();
  std::vector<uint32_t> px;
  ASSERT_EQ(Render(Settings(0, 0), kW, kH, {20, 20}, &px), 0);
  EXPECT_EQ(o->spareMesh1, o->objectMesh);
  o->flagsA |= kObjGroup;
  o->extentBox = {-1, 1, -1, 1, -0.5f, 0.5f};
  for (int round = 0; round < 3; ++round)
    ASSERT_EQ(Render(Settings(0, round & 1), kW, kH, {20, 20}, &px), 0);
  // The object's mesh is intact (the sanitizer checks the frees).
  EXPECT_EQ(o->objectMesh->faceCount, 1);
  EXPECT_EQ(o->objectMesh->positions[2].x, 1.0f);
  EXPECT_EQ(plane->spareMesh1, nullptr);
  EXPECT_EQ(Alpha(px[(size_t)(kH / 2) * kW + kW / 2]), 0xFF);
}

TEST_F(DriverTest, ObjectsOutsideTheCullRectangleAreSkippedWithTheirChildren) {
  Surface s = NewSurface(1, 1, 1);
  SceneObject* a = AddMeshObject(PolygonMesh({{-2, -2, 0}, {2, -2, 0}, {2, 2, 0}, {-2, 2, 0}}), s);
  PrepareScene();
  EngSetCurrentViewSlot(3);
  a->areaRect[3] = {100, 100, 120, 120};  // off the view
  std::vector<uint32_t> px;
  ASSERT_EQ(Render(Settings(0, 0), kW, kH, {kH, kW}, &px), 0);
  for (uint32_t p : px) ASSERT_EQ(p, 0u);
  a->areaRect[3] = {0, 0, 10, 10};
  ASSERT_EQ(Render(Settings(0, 0), kW, kH, {kH, kW}, &px), 0);
  EXPECT_EQ(Alpha(px[(size_t)(kH / 2) * kW + kW / 2]), 0xFF);
  EngSetCurrentViewSlot(0);
}

TEST(TileCount, CountsEveryTileOfTheBands) {
  struct Case {
    MacPoint tile;
    int32_t rows, columns, expected;
  } cases[] = {
      {{10, 12}, 40, 48, 16}, {{10, 12}, 41, 49, 25}, {{10, 12}, 5, 48, 4},
      {{40, 48}, 40, 48, 1},  {{7, 5}, 48, 64, 7 * 13},
  };
  for (const Case& c : cases)
    EXPECT_EQ(RndTileCount(&c.tile, c.rows, c.columns, c.columns), c.expected)
        << c.rows << "x" << c.columns;
}

TEST(FitSize, NarrowingStopsOnSuccessOrTinyTrials) {
  const float full[2] = {640, 480};
  float trial[2] = {640, 480};
  const float none[2] = {0, 0}, fullGood[2] = {640, 480};
  EXPECT_EQ(RndNarrowFitSize(none, fullGood, trial, full), 0);
  EXPECT_EQ(trial[0], 640.0f);
  float tiny[2] = {7, 7};
  const float bad[2] = {7, 7};
  EXPECT_EQ(RndNarrowFitSize(bad, none, tiny, full), 0);
  EXPECT_EQ(tiny[0], 0.0f);
  EXPECT_EQ(tiny[1], 0.0f);
  // After a failure of the full size the next trial has about half the area.
  float next[2] = {640, 480};
  const float badFull[2] = {640, 480};
  EXPECT_EQ(RndNarrowFitSize(badFull, none, next, full), 1);
  EXPECT_NEAR(next[0] * next[1], 640 * 480 / 2, 640 * 480 / 10);
  EXPECT_LE(next[0], 640.0f);
  EXPECT_LE(next[1], 480.0f);
}

TEST_F(DriverTest, FitSearchGivesTheFullViewOrNothing) {
  const MacRect view = {0, 0, 120, 160};
  const float window[4] = {-2, 1.5f, 2, -1.5f};
  const RenderSettings s = Settings(1, 0);
  MacPoint fit = RndFitRenderSize(&view, window, &s, 300000);
  EXPECT_EQ(fit.v, 120);
  EXPECT_EQ(fit.h, 160);
  // The reserve handle is had (two blocks), then every buffer fails.
  TbLimitAllocations(2);
  fit = RndFitRenderSize(&view, window, &s, 1000);
  TbLimitAllocations(-1);
  EXPECT_EQ(fit.v, 0);
  EXPECT_EQ(fit.h, 0);
  EXPECT_EQ(RndGetContext()->ready, 0);
}

TEST(Settings, StoredFormHasTheDefaultsAtTheirOffsets) {
  RenderSettings s;
  RndInitRenderSettings(&s);
  s.mode = 2;
  s.antialias = 1;
  s.shading = 1;
  uint8_t b[kRenderSettingsStoredSize];
  RndWriteRenderSettings(&s, b);
  EXPECT_EQ(LoadLE16(b + 0), 2);
  EXPECT_EQ(LoadLE16(b + 2), 1);
  EXPECT_EQ(LoadLE16(b + 20), 1);
  EXPECT_EQ(LoadLE16(b + 26), 1);
  EXPECT_EQ(LoadLE16(b + 28), 1);
  EXPECT_EQ(LoadLE16(b + 30), 3);
  EXPECT_EQ(LoadLE16(b + 32), 6);
  EXPECT_EQ(LoadLEFloat(b + 36), 0.2f);
  EXPECT_EQ(LoadLEFloat(b + 40), 0.2f);
  RenderSettings back;
  RndReadRenderSettings(b, &back);
  uint8_t again[kRenderSettingsStoredSize];
  RndWriteRenderSettings(&back, again);
  EXPECT_EQ(0, memcmp(b, again, sizeof b));
}

TEST(Progress, SharesFollowTheRecord) {
  RndInitProgress();
  EXPECT_EQ(RndProgressRecord()->reserve, 0.25f);
  RndSetProgress(0.2f);
  RndSetTileCount(4);
  EXPECT_FLOAT_EQ(RndComputeTileShare(), 0.2f);
  RndSetObjectCount(3);
  EXPECT_FLOAT_EQ(RndComputeObjectShare(), 0.2f * 0.75f / 3);
  EXPECT_FLOAT_EQ(RndImageStageShare(), 0.05f);
  static float reported = 0;
  RndSetProgressCallback(+[](float f) { reported = f; });
  RndAddProgress(0.1f);
  EXPECT_FLOAT_EQ(reported, 0.3f);
  RndSetProgressCallback(nullptr);
}

// Smooth colours are kept per vertex for the faces of a mesh and dropped
// whenever the yield callback has run.  A clock that makes every check call
// the callback (so nothing is kept past one face) must give the very frame
// that a render without yields gives, plain and antialiased.
TEST_F(DriverTest, SmoothFrameIsTheSameWhetherColoursAreKeptOrNot) {
  AddBusyScene();
  for (int16_t aa = 0; aa <= 1; ++aa) {
    RndSetClock(nullptr);
    RndSetYieldCallback(nullptr);
    std::vector<uint32_t> kept, fresh;
    ASSERT_EQ(Render(Settings(aa, 1), kW, kH, {kH, kW}, &kept), 0);
    RndSetClock(+[]() -> uint32_t { return gNow += 16; });
    RndSetYieldCallback(Yield);
    gYieldTimes.clear();
    ASSERT_EQ(Render(Settings(aa, 1), kW, kH, {kH, kW}, &fresh), 0);
    EXPECT_GT(gYieldTimes.size(), 50u);
    RndSetYieldCallback(nullptr);
    RndSetClock(nullptr);
    EXPECT_EQ(kept, fresh) << "antialias " << aa;
  }
}


// While buffers are held, a render takes the sample buffers the last one put
// aside and clears only what that one wrote.  A sphere drawn on the left and
// then on the right (so the kept buffers hold samples where the second frame
// has none), in every mode and in whole frames and tiles, with the mode
// changing under one hold, must give exactly the frames of fresh buffers.
TEST_F(DriverTest, HeldBuffersGiveTheFramesOfFreshOnes) {
  Surface s = NewSurface(0.8f, 0.7f, 0.6f);
  SceneObject* sphere = AddObject(kObjSphere, s);
  sphere->transform.scale = {0.6f, 0.6f, 0.6f};
  AddDirectionalLight({0.3f, -0.5f, -0.8f}, {1, 1, 1});
  struct Case {
    int16_t antialias, shading;
    MacPoint tile;
  } cases[] = {{0, 0, {kH, kW}}, {0, 1, {16, 20}}, {1, 0, {kH, kW}}, {1, 1, {16, 20}}};
  const float places[] = {-0.9f, 0.9f, 0.1f};
  auto frame = [&](const Case& c, float x, std::vector<uint32_t>* out) {
    sphere->transform.position = {x, 0.2f * x, 0};
    PrepareScene();
    return Render(Settings(c.antialias, c.shading), kW, kH, c.tile, out);
  };
  std::vector<std::vector<uint32_t>> fresh;
  for (const Case& c : cases)
    for (float x : places) {
      fresh.emplace_back();
      ASSERT_EQ(frame(c, x, &fresh.back()), 0);
    }
  EXPECT_EQ(RndKeptDepthSamples(), nullptr);  // nothing put aside without a hold
  RndHoldBuffers();
  size_t i = 0;
  for (const Case& c : cases) {
    const void* kept = nullptr;
    for (float x : places) {
      std::vector<uint32_t> held;
      EXPECT_EQ(frame(c, x, &held), 0);
      EXPECT_EQ(held, fresh[i]) << "antialias " << c.antialias << " shading " << c.shading << " x " << x;
      ++i;
      ASSERT_NE(RndKeptDepthSamples(), nullptr);
      // The frames of one mode share one set of buffers.
      if (kept) EXPECT_EQ(RndKeptDepthSamples(), kept);
      kept = RndKeptDepthSamples();
    }
  }
  // Holds nest; the last release frees what was put aside.
  RndHoldBuffers();
  RndReleaseBuffers();
  EXPECT_NE(RndKeptDepthSamples(), nullptr);
  RndReleaseBuffers();
  EXPECT_EQ(RndKeptDepthSamples(), nullptr);
  EXPECT_EQ(RndBuffersHeld(), 0);
}

// An output the caller vouches is zero outside the box the last render
// left non-zero gets zeros from the filter only inside that box.  Spheres
// drawn into one buffer on the left, on the right and in the middle (so
// the second must clear what the first left), in whole frames and in
// tiles, must give exactly the frames drawn into zeroed pixels, and the
// box answered must hold every non-zero pixel.  A render of part of the
// pixels answers no box.
TEST_F(DriverTest, AnOutputHeldZeroOutsideTheLastBoxGivesTheFramesOfZeroedPixels) {
  Surface s = NewSurface(0.8f, 0.7f, 0.6f);
  SceneObject* sphere = AddObject(kObjSphere, s);
  sphere->transform.scale = {0.5f, 0.5f, 0.5f};
  AddDirectionalLight({0.3f, -0.5f, -0.8f}, {1, 1, 1});
  const MacRect view = {0, 0, kH, kW};
  const float places[] = {-0.9f, 0.9f, 0.1f};
  for (const MacPoint tile : {MacPoint{kH, kW}, MacPoint{16, 20}}) {
    SCOPED_TRACE(testing::Message() << "tile " << tile.v << " x " << tile.h);
    const RenderSettings settings = Settings(1, 0);
    std::vector<uint32_t> reused((size_t)kW * kH, 0);
    bool known = false;
    MacRect box{};
    for (float x : places) {
      sphere->transform.position = {x, 0.2f * x, 0};
      PrepareScene();
      std::vector<uint32_t> fresh;
      ASSERT_EQ(Render(settings, kW, kH, tile, &fresh), 0);
      RndSetupViewMapping(view);
      FRect f;
      EngGetWorldWindow(&f);
      const float window[4] = {f.left, f.top, f.right, f.bottom};
      ASSERT_EQ(RndBeginRender(&view, window, &tile, nullptr, nullptr, &settings), 1);
      if (known) RndHoldOutputZero(&box);
      ASSERT_EQ(RndRenderTiled(&view, &view, reused.data(), kW), 0);
      known = RndOutputWrittenBox(&box) != 0;
      RndEndRender();
      EXPECT_EQ(reused, fresh) << "x " << x;
      ASSERT_TRUE(known);
      EXPECT_LT(box.top, box.bottom);
      for (int py = 0; py < kH; ++py)
        for (int px = 0; px < kW; ++px)
          if (py < box.top || py >= box.bottom || px < box.left || px >= box.right)
            ASSERT_EQ(reused[(size_t)py * kW + px], 0u) << "pixel " << px << "," << py;
    }
    RndSetupViewMapping(view);
    FRect f;
    EngGetWorldWindow(&f);
    const float window[4] = {f.left, f.top, f.right, f.bottom};
    ASSERT_EQ(RndBeginRender(&view, window, &tile, nullptr, nullptr, &settings), 1);
    const MacRect part = {0, 0, kH, (int16_t)(kW / 2)};
    ASSERT_EQ(RndRenderTiled(&part, &view, reused.data(), kW), 0);
    EXPECT_EQ(RndOutputWrittenBox(&box), 0);
    RndEndRender();
  }
}

// New sample buffers are cleared only as far as the tiles drawn on them
// reach.  Buffers filled with samples that would show (opaque white colour,
// the nearest depth) right after they were made must give the frames of the
// renderer as if they were clear, whatever the order of the rectangles
// drawn on them: each one reaches samples the ones before did not (more
// rows, more columns, both), in whole frames and in tiles.
TEST_F(DriverTest, WhatNewBuffersHoldNeverReachesAFrame) {
  AddBusyScene();
  struct Case {
    int16_t antialias;
    MacPoint tile;
  } cases[] = {{0, {kH, kW}}, {0, {16, 20}}, {1, {kH, kW}}, {1, {16, 20}}};
  const MacRect view = {0, 0, kH, kW};
  const MacRect rects[] = {{4, 3, 14, 40}, {10, 30, 38, 46}, {0, 0, kH, kW}};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "antialias " << c.antialias << " tile " << c.tile.v);
    std::vector<uint32_t> whole;
    ASSERT_EQ(Render(Settings(c.antialias, 0), kW, kH, c.tile, &whole), 0);
    RndSetupViewMapping(view);
    FRect f;
    EngGetWorldWindow(&f);
    const float window[4] = {f.left, f.top, f.right, f.bottom};
    const RenderSettings settings = Settings(c.antialias, 0);
    ASSERT_EQ(RndBeginRender(&view, window, &c.tile, nullptr, nullptr, &settings), 1);
    RenderContext* context = RndGetContext();
    const uint32_t white = 0xFFFFFFFFu, nearest = 0;
    RndLockScanBuffer(&context->depth);
    RndFillScanBufferPart(&context->depth, &nearest, 0, 0, INT16_MAX, INT16_MAX);
    RndUnlockScanBuffer(&context->depth);
    if (!context->direct) {
      RndLockScanBuffer(&context->colour);
      RndFillScanBufferPart(&context->colour, &white, 0, 0, INT16_MAX, INT16_MAX);
      RndUnlockScanBuffer(&context->colour);
    }
    for (const MacRect& r : rects) {
      std::vector<uint32_t> px((size_t)kW * kH, 0);
      EXPECT_EQ(RndRenderTiled(&r, &view, px.data(), kW), 0);
      for (int y = r.top; y < r.bottom; ++y)
        for (int x = r.left; x < r.right; ++x)
          ASSERT_EQ(px[(size_t)y * kW + x], whole[(size_t)y * kW + x])
              << "rect " << r.top << "," << r.left << " pixel " << x << "," << y;
    }
    RndEndRender();
  }
}

// A parked hold keeps what it put aside for the renders after it, and
// gives it back once it is old enough, at once, or when the memory manager
// runs short (its grow-zone call, which still reaches the call installed
// before and is put back afterwards).  Parking again keeps one hold.
uint32_t gClockNow = 0;
int32_t gEarlierGrowZoneCalls = 0;
TEST_F(DriverTest, AParkedHoldKeepsTheBuffersUntilItIsOldOrMemoryRunsShort) {
  AddBusyScene();
  RndSetClock(+[]() -> uint32_t { return gClockNow; });
  const GrowZoneProcPtr earlier = +[] { ++gEarlierGrowZoneCalls; };
  enum Trigger { kAge, kNow, kShortMemory };
  for (Trigger trigger : {kAge, kNow, kShortMemory}) {
    SCOPED_TRACE(trigger);
    gClockNow = 1000;
    gEarlierGrowZoneCalls = 0;
    SetGrowZone(earlier);
    std::vector<uint32_t> first, second;
    RndHoldBuffers();
    ASSERT_EQ(Render(Settings(1, 0), kW, kH, {kH, kW}, &first), 0);
    RndParkBuffers();
    const void* kept = RndKeptDepthSamples();
    ASSERT_NE(kept, nullptr);
    EXPECT_EQ(RndBuffersHeld(), 1);
    // The next render takes them and parks again.
    RndHoldBuffers();
    ASSERT_EQ(Render(Settings(1, 0), kW, kH, {kH, kW}, &second), 0);
    RndParkBuffers();
    EXPECT_EQ(RndKeptDepthSamples(), kept);
    EXPECT_EQ(second, first);
    gClockNow += kRndParkedLife - 1;
    EXPECT_EQ(RndFreeParkedBuffers(kRndParkedLife), 0);
    EXPECT_EQ(RndKeptDepthSamples(), kept);
    switch (trigger) {
      case kAge:
        gClockNow += 1;
        EXPECT_EQ(RndFreeParkedBuffers(kRndParkedLife), 1);
        break;
      case kNow:
        EXPECT_EQ(RndFreeParkedBuffers(0), 1);
        break;
      case kShortMemory: {
        const GrowZoneProcPtr installed = TbGetGrowZone();
        ASSERT_NE(installed, nullptr);
        ASSERT_NE(installed, earlier);
        installed();
        EXPECT_EQ(gEarlierGrowZoneCalls, 1);
        break;
      }
    }
    EXPECT_EQ(RndKeptDepthSamples(), nullptr);
    EXPECT_EQ(RndBuffersHeld(), 0);
    EXPECT_EQ(TbGetGrowZone(), earlier);
    EXPECT_EQ(RndFreeParkedBuffers(0), 0);
  }
  SetGrowZone(nullptr);
  RndSetClock(nullptr);
}

// A hold does not hide a render that cannot have its buffers: with kept
// buffers of another size and no memory left, the render fails and nothing
// stays allocated.
TEST_F(DriverTest, HeldBuffersOfAnotherSizeAreGivenBackBeforeAFailedRender) {
  AddBusyScene();
  std::vector<uint32_t> px;
  RndHoldBuffers();
  ASSERT_EQ(Render(Settings(1, 0), kW, kH, {kH, kW}, &px), 0);
  ASSERT_NE(RndKeptDepthSamples(), nullptr);
  TbLimitAllocations(0);
  EXPECT_EQ(Render(Settings(1, 0), kW, kH, {kH / 2, kW}, &px), -1);
  TbLimitAllocations(-1);
  EXPECT_EQ(RndKeptDepthSamples(), nullptr);
  EXPECT_EQ(RndGetContext()->ready, 0);
  RndReleaseBuffers();
}

}  // namespace
}  // namespace rtest
