// The ray-traced view against the scan-line render, its sampling and its
// pixel order.
#include <gtest/gtest.h>

#include <cstdlib>
#include <vector>

#include "engine/tree.h"
#include "fixture.h"
#include "mac/offdraw.h"
#include "render/bounds.h"
#include "render/raycam.h"
#include "render/raycast.h"
#include "render/rayhooks.h"
#include "render/traceview.h"
#include "render/view.h"

namespace {

View3D* gPane = nullptr;
View3D* Pane() { return gPane; }

std::vector<int> gChecks;  // columns at which the run looked for messages
RayViewState* gState = nullptr;
int32_t RecordCheck() {
  if (gState) gChecks.push_back((int)gState->column);
  return 0;
}

class TraceViewTest : public rtest::RenderTest {
 protected:
  void SetUp() override {
    RenderTest::SetUp();
    RndInstallRayHooks();
    gRndRayHooks = RndRayHooks{};
    gRndRayHooks.viewPane1 = Pane;
    gPane = EngAllocView();
    EngInitView(gPane, 1);
    gPane->flags &= ~((0xFu << kViewAntialiasShift) | kViewReflectionRays | kViewTransparencyRays);
    gPane->rayDepth = 3;
    RndSeedRaySamples(12345);
  }
  void TearDown() override {
    gRndRayHooks = RndRayHooks{};
    EngDisposeView(&gPane);
    RndClearObjectRayCameras();
    RenderTest::TearDown();
  }
  void Prepare() {
    PrepareScene();
    EngUpdateTreeBounds(EngGetSceneRoot(), 1);
  }
  // A turned, lit cube seen in perspective, the camera window that of a
  // w x h picture.
  SceneObject* TurnedCube(int16_t w, int16_t h) {
    UsePerspectiveCamera(8.0f, 35.0f);
    SceneObject* cube = AddObject(kObjCube, NewSurface(0.8f, 0.6f, 0.3f));
    cube->flagsA |= kObjPickable;
    cube->transform.rotation = {0.5f, 0.6f, 0.2f};
    AddDirectionalLight({0.3f, -0.5f, -0.8f}, {1, 1, 1});
    Prepare();
    std::vector<uint32_t> scan;
    EXPECT_EQ(Render(Settings(0, 0), w, h, MacPoint{h, w}, &scan), 0);
    return cube;
  }
  // Traces the whole view; the pixels of the offscreen picture.
  std::vector<uint32_t> Trace(int16_t w, int16_t h) {
    GWorldPtr window = nullptr, off = nullptr;
    EXPECT_EQ(TbNewOffscreen(0, 0, w, h, 32, 0, &window), noErr);
    EXPECT_EQ(TbNewOffscreen(0, 0, w, h, 32, 0, &off), noErr);
    const RECT rect = {0, 0, w, h};
    RayViewState* s = nullptr;
    EXPECT_EQ(RndViewRayStart(window, &rect, &s, off), 1);
    RndViewRayReset(s);
    gState = s;
    for (int i = 0; i < 100000 && !s->done; ++i) RndViewRayRun(s);
    gState = nullptr;
    EXPECT_EQ(s->done, 1);
    std::vector<uint32_t> px((size_t)w * h);
    const uint32_t* bits = reinterpret_cast<const uint32_t*>(TbGetPortPixels(off));
    const int32_t row = TbGetPortRowLongs(off);
    for (int y = 0; y < h; ++y)
      for (int x = 0; x < w; ++x) px[(size_t)y * w + x] = bits[(size_t)y * row + x];
    RndViewRayEnd(s);  // disposes of the offscreen picture
    TbDisposeOffscreen(window);
    return px;
  }
};

TEST_F(TraceViewTest, CubeMatchesTheScanLineRenderInside) {
  UsePerspectiveCamera(8.0f, 35.0f);
  Surface s = NewSurface(0.8f, 0.6f, 0.3f);
  SceneObject* cube = AddObject(kObjCube, s);
  cube->flagsA |= kObjPickable;
  cube->transform.rotation = {0.5f, 0.6f, 0.2f};
  AddDirectionalLight({0.3f, -0.5f, -0.8f}, {1, 1, 1});
  Prepare();
  const int16_t w = 160, h = 120;
  std::vector<uint32_t> scan;
  ASSERT_EQ(Render(Settings(0, 0), w, h, MacPoint{h, w}, &scan), 0);
  const std::vector<uint32_t> traced = Trace(w, h);
  auto covered = [&](int x, int y) {
    return x >= 0 && y >= 0 && x < w && y < h && rtest::Alpha(scan[(size_t)y * w + x]) != 0;
  };
  int compared = 0;
  for (int y = 0; y < h; ++y) {
    for (int x = 0; x < w; ++x) {
      bool inside = true;
      for (int dy = -2; dy <= 2 && inside; ++dy)
        for (int dx = -2; dx <= 2 && inside; ++dx) inside = covered(x + dx, y + dy);
      if (!inside) continue;
      // Where two faces of the cube meet, either face may own the pixel
      // (the two renderers place their samples differently within it).
      bool edge = false;
      for (int dy = -1; dy <= 1; ++dy)
        for (int dx = -1; dx <= 1; ++dx)
          edge |= (scan[(size_t)(y + dy) * w + x + dx] & 0xFFFFFF) != (scan[(size_t)y * w + x] & 0xFFFFFF);
      if (edge) continue;
      const uint32_t a = scan[(size_t)y * w + x], b = traced[(size_t)y * w + x];
      EXPECT_LE(std::abs(rtest::Red(a) - rtest::Red(b)), 2) << x << "," << y;
      EXPECT_LE(std::abs(rtest::Green(a) - rtest::Green(b)), 2) << x << "," << y;
      EXPECT_LE(std::abs(rtest::Blue(a) - rtest::Blue(b)), 2) << x << "," << y;
      ++compared;
    }
  }
  EXPECT_GT(compared, 300);
}

TEST_F(TraceViewTest, SamplingStopsAtFiveWhereSamplesAgree) {
  Surface white = NewSurface(1, 1, 1);
  (*white)->params.glow = 1.0f;
  (*white)->params.diffuse = 0.0f;
  SceneObject* sq = AddObject(kObjSquare, white);
  sq->flagsA |= kObjPickable;
  Prepare();
  const int16_t w = 40, h = 40;  // 0.1 units a pixel; the square spans columns 10..29
  GWorldPtr window = nullptr, off = nullptr;
  ASSERT_EQ(TbNewOffscreen(0, 0, w, h, 32, 0, &window), noErr);
  ASSERT_EQ(TbNewOffscreen(0, 0, w, h, 32, 0, &off), noErr);
  std::vector<uint32_t> scan;
  ASSERT_EQ(Render(Settings(0, 0), w, h, MacPoint{h, w}, &scan), 0);  // the camera window
  const RECT rect = {0, 0, w, h};
  RayViewState* s = nullptr;
  ASSERT_EQ(RndViewRayStart(window, &rect, &s, off), 1);
  RndViewRayReset(s);
  TbSavedGWorld saved;
  TbSaveGWorld(&saved);
  ASSERT_EQ(TbBeginOffscreenDraw(off), noErr);
  EXPECT_EQ(RndViewRaySamplePixel(20, 20), 5);  // inside
  EXPECT_EQ(RndViewRaySamplePixel(2, 20), 5);   // backdrop only
  EXPECT_EQ(RndViewRaySamplePixel(9, 20), 16);  // samples on both sides of the left edge
  TbEndOffscreenDraw(off);
  TbRestoreGWorld(&saved);
  RndViewRayEnd(s);
  TbDisposeOffscreen(window);
}

// A picture is traced of the scene as it is now: screen rectangles left
// from the view's last drawing (a movie frame moves the objects without
// marking them again) hide none of it, while a pick through that drawing
// still goes by them.
TEST_F(TraceViewTest, StaleScreenRectanglesHideNothingOfTheTracedPicture) {
  const int16_t w = 40, h = 30;
  SceneObject* cube = TurnedCube(w, h);
  const int16_t savedSlot = EngGetCurrentViewSlot();
  EngSetCurrentViewSlot(0);
  const std::vector<uint32_t> fresh = Trace(w, h);
  int covered = 0;
  for (uint32_t p : fresh) covered += (p & 0xFFFFFF) != (fresh[0] & 0xFFFFFF);
  EXPECT_GT(covered, 50);  // the cube, against the corner's backdrop
  // The rectangles of a drawing in which the cube stood in the corner.
  ASSERT_EQ(cube->screenValid, 1);
  cube->screenRect[0] = cube->areaRect[0] = MacRect{0, 0, 2, 2};
  EXPECT_TRUE(Trace(w, h) == fresh) << "the picture lost what the rectangles left out";

  // A pick through the middle: found where the drawing's rectangles hold
  // the cube, not where they put it in the corner.
  RndSetupRayCamera(h, w);
  RndTransformCameraToObjects(EngGetSceneRoot());
  const struct {
    MacRect rect;
    bool found;
  } picks[] = {{MacRect{0, 0, h, w}, true}, {MacRect{0, 0, 2, 2}, false}};
  for (const auto& c : picks) {
    cube->screenRect[0] = cube->areaRect[0] = c.rect;
    RndHookSetDragMode(h / 2, w / 2);
    RndSetRayThroughPixel(EngGetSceneRoot(), h / 2, w / 2);
    Ray world;
    RndScreenPointToRay(&world, w / 2, h / 2);
    HitRecord hit = {};
    hit.distance = -1.0;
    RndCastPickRay(&world, &hit);
    EXPECT_EQ(hit.object == cube, c.found) << c.rect.right;
    RndFreeHitExtra(&hit);
  }
  EngSetCurrentViewSlot(savedSlot);
}

// The samples of an antialiased picture start from the same seed every
// time: the second picture of the same scene is the first one again.
TEST_F(TraceViewTest, AntialiasedPictureDoesNotDependOnThePicturesBefore) {
  TurnedCube(40, 30);
  gPane->flags |= 1u << kViewAntialiasShift;
  const std::vector<uint32_t> first = Trace(40, 30);
  EXPECT_TRUE(Trace(40, 30) == first) << "the second picture's samples went on from the first's";
}

TEST_F(TraceViewTest, MessagesAreLookedForEveryTenColumns) {
  Prepare();
  gRndRayHooks.messageWaiting = RecordCheck;
  gChecks.clear();
  Trace(25, 2);
  // After each pixel, at the column it moved to: 10 and 20 within a row,
  // 0 at the start of the next one.
  std::vector<int> want = {10, 20, 0, 10, 20, 0};
  EXPECT_EQ(gChecks, want);
}

TEST_F(TraceViewTest, StartFailsWithoutAViewRecordOrOffscreen) {
  const RECT rect = {0, 0, 10, 10};
  RayViewState* s = nullptr;
  EXPECT_EQ(RndViewRayStart(nullptr, &rect, &s, nullptr), 0);
  RndViewRayEnd(s);
  gRndRayHooks.viewPane1 = nullptr;
  GWorldPtr off = nullptr;
  ASSERT_EQ(TbNewOffscreen(0, 0, 10, 10, 32, 0, &off), noErr);
  EXPECT_EQ(RndViewRayStart(nullptr, &rect, &s, off), 0);
  RndViewRayEnd(s);
}

TEST(BestCandidate, PointsStayInTheUnitSquareAndSpread) {
  RndSeedRaySamples(99);
  Vec2 pts[16];
  for (int i = 0; i < 16; ++i) {
    pts[i] = RndBestCandidatePoint(pts, i);
    EXPECT_GE(pts[i].x, 0.0f);
    EXPECT_LE(pts[i].x, 1.0f);
    EXPECT_GE(pts[i].y, 0.0f);
    EXPECT_LE(pts[i].y, 1.0f);
  }
  float closest = 10.0f;
  for (int i = 1; i < 16; ++i) {
    const float d = RndNearestPointDistance(&pts[i], pts, i);
    if (d < closest) closest = d;
  }
  EXPECT_GT(closest, 0.05f);
  EXPECT_FLOAT_EQ(RndNearestPointDistance(&pts[0], pts, 0), 3.4028235e38f);
}

}  // namespace
