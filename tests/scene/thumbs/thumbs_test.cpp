// Progressive previews and the preview scene.
#include <gtest/gtest.h>

#include <vector>

#include "engine/surface.h"
#include "mac/offdraw.h"
#include "render/env.h"
#include "render/prim.h"
#include "render/raycast.h"
#include "scene/thumbs.h"

namespace {

ProgressivePreview* gRecord = nullptr;
std::vector<int> gBlocks;    // block size at each rendered block
std::vector<int> gChecked;   // left pixel at each message check
int gAnswer = 0;

void Paint(const float point[2], float colour[3], void*) {
  if (gBlocks.empty() || gBlocks.back() != gRecord->block) gBlocks.push_back(gRecord->block);
  colour[0] = (point[0] + 1.0f) / 2.0f;
  colour[1] = (point[1] + 1.0f) / 2.0f;
  colour[2] = 0.5f;
}

int32_t Waiting() {
  gChecked.push_back(gRecord->left);
  return gAnswer;
}

class Thumbs : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_EQ(TbNewOffscreen(0, 0, 100, 80, 32, 0, &dialog_), noErr);
    const RECT control = {10, 20, 50, 50};  // 40 x 30
    ASSERT_EQ(PvwCreate(dialog_, &control, &gRecord), 1);
    gBlocks.clear();
    gChecked.clear();
    gAnswer = 0;
    gPvwHooks.messageWaiting = Waiting;
  }
  void TearDown() override {
    gPvwHooks = PvwHooks{};
    PvwDispose(gRecord);
    gRecord = nullptr;
    TbDisposeOffscreen(dialog_);
  }
  GWorldPtr dialog_ = nullptr;
};

TEST_F(Thumbs, BlocksHalveFromTheCoarsestToSinglePixels) {
  EXPECT_EQ(gRecord->state, 1);
  EXPECT_EQ(gRecord->initialBlock, 64);
  PvwStartProgressive(Paint, nullptr, gRecord);
  EXPECT_EQ(gRecord->state, 0);
  PvwStep(gRecord);
  EXPECT_EQ(gRecord->state, 1);
  EXPECT_EQ(gBlocks, (std::vector<int>{64, 32, 16, 8, 4, 2, 1}));
  ASSERT_FALSE(gChecked.empty());
  for (int left : gChecked) EXPECT_EQ(left % 10, 0) << left;
}

TEST_F(Thumbs, AWaitingMessageEndsTheStepAndTheNextGoesOn) {
  PvwStartProgressive(Paint, nullptr, gRecord);
  gAnswer = 1;
  int steps = 0;
  while (gRecord->state == 0 && steps < 100000) {
    PvwStep(gRecord);
    ++steps;
  }
  EXPECT_EQ(gRecord->state, 1);
  EXPECT_GT(steps, 7);
  EXPECT_EQ(gBlocks, (std::vector<int>{64, 32, 16, 8, 4, 2, 1}));
}

TEST_F(Thumbs, StopFlagEndsTheStep) {
  PvwStartProgressive(Paint, nullptr, gRecord);
  gRecord->stop = 1;
  PvwStep(gRecord);
  EXPECT_EQ(gRecord->state, 0);
  EXPECT_EQ(gBlocks.size(), 1u);
}

TEST_F(Thumbs, WithoutACallbackThePreviewStaysIdle) {
  PvwStartProgressive(nullptr, nullptr, gRecord);
  EXPECT_EQ(gRecord->state, 1);
  PvwStep(gRecord);
  EXPECT_TRUE(gBlocks.empty());
}

// The points asked for at single pixels of the 40 x 30 preview: the units
// are square (the same step across and down), the shorter side spans -1 to
// 1 and the centre of the preview is the scene's centre, so that a ball is
// drawn round in a frame wider than high (it was drawn out to an ellipse,
// the width spanning -1 to 1 as well).
struct PixelPoint {
  int left, top;
  float x, y;
};
std::vector<PixelPoint> gPixelPoints;

void RecordPixels(const float point[2], float colour[3], void*) {
  colour[0] = colour[1] = colour[2] = 0;
  if (gRecord->block == 1) gPixelPoints.push_back({gRecord->left, gRecord->top, point[0], point[1]});
}

TEST_F(Thumbs, PixelsAreSquareInPreviewUnitsAndTheCentreIsTheScenesCentre) {
  gPixelPoints.clear();
  PvwStartProgressive(RecordPixels, nullptr, gRecord);
  PvwStep(gRecord);
  ASSERT_EQ(gRecord->state, 1);
  ASSERT_FALSE(gPixelPoints.empty());
  const float step = 2.0f / 30.0f;  // the shorter side, 30 pixels, spans 2
  bool centreSeen = false;
  for (const PixelPoint& p : gPixelPoints) {
    SCOPED_TRACE(testing::Message() << "pixel " << p.left << ", " << p.top);
    ASSERT_NEAR(p.x, -40.0f / 30.0f + step * (float)p.left, 1e-4f);
    ASSERT_NEAR(p.y, 1.0f - step * (float)p.top, 1e-4f);
    if (p.left == 20 && p.top == 15) centreSeen = true;
  }
  EXPECT_TRUE(centreSeen);
  EXPECT_FLOAT_EQ(gRecord->blockWidth, gRecord->blockHeight);
}

TEST(PreviewScene, SphereIsShadedAndMissesAreBlack) {
  RndInstallTypeHooks();
  RndInstallRayHooks();
  ASSERT_EQ(PvwInit(), 1);
  PvwResetState();
  PvwAddObject(nullptr);
  PvwSetEnvironment(nullptr, nullptr);
  Surface s = EngNewSurface();
  EngInitSurface(s, kSurfaceSingle);
  EngSetSurfaceColor(s, 1, 1, 1);
  float c[3];
  const float corner[2] = {-1.0f, 1.0f};
  EXPECT_EQ(PvwRenderPreview(corner, c, s), 1);
  EXPECT_EQ(c[0] + c[1] + c[2], 0.0f);
  const float centre[2] = {0.0f, 0.0f};
  PvwRenderPreview(centre, c, s);
  EXPECT_GT(c[0] + c[1] + c[2], 0.05f);
  PvwShutdown();
  EngDisposeSurface(s);
}

}  // namespace
