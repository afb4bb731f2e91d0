// Playback: real-time play, frame stepping, the step menu and the commands
// refused while a render job runs.
#include <gtest/gtest.h>

#include "platform/user/headless.h"
#include "scene/playback.h"
#include "tests/scene/render/fixture.h"

namespace {

using rendertest::Scene;

TEST(Playback, RealTimePlayDrawsOnePastTheEndThenRestoresTheTime) {
  Scene scene;
  EngSetFrameRate(2);
  MovSetRangeMode(4);
  MovSetCustomStart(0.0f);
  MovSetCustomEnd(1.0f);
  EngSetCurrentTime(0.25f);
  EXPECT_EQ(PlayDoCommand(kPlayRealTime, 0), 0);
  ASSERT_EQ(scene.drawn.size(), 4u);
  const float expect[] = {0.0f, 0.5f, 1.0f, 1.5f};
  for (size_t i = 0; i < 4; ++i) EXPECT_FLOAT_EQ(scene.drawn[i], expect[i]);
  EXPECT_FLOAT_EQ(EngGetCurrentTime(), 0.25f);
  EXPECT_FALSE(TbTestModeFlags(MODE_RENDERING));
  EXPECT_EQ(PlayBusy(), 0);
}

TEST(Playback, RealTimePlayStopsOnEsc) {
  Scene scene;
  EngSetFrameRate(10);
  MovSetRangeMode(4);
  MovSetCustomStart(0.0f);
  MovSetCustomEnd(1000.0f);
  scene.escAfter = 1;
  EXPECT_EQ(PlayDoCommand(kPlayRealTime, 0), 0x60000);
  EXPECT_FLOAT_EQ(EngGetCurrentTime(), 0.0f);
  EXPECT_FALSE(TbTestModeFlags(MODE_RENDERING));
}

TEST(Playback, StepsForwardAndBack) {
  struct Case {
    float from;
    int16_t fps;
    int32_t command;
    float to;
  } cases[] = {
      {0.02f, 25, kPlayStepBack, 0.0f},
      {0.0f, 25, kPlayStepBack, 0.0f},
      {0.5f, 10, kPlayStepBack, 0.4f},
      {0.0f, 25, kPlayStepForward, 0.04f},
  };
  for (const Case& c : cases) {
    Scene scene;
    EngSetFrameRate(c.fps);
    EngSetCurrentTime(c.from);
    EXPECT_EQ(PlayDoCommand(c.command, 1), 0);
    EXPECT_NEAR(EngGetCurrentTime(), c.to, 1e-6) << c.from << " " << c.command;
  }
}

TEST(Playback, StepMenuFindsItsItems) {
  Scene scene;
  MovSetKeyStep(0.5f);
  EXPECT_EQ(PlaySyncSpeedMenu(), 1);
  MovSetKeyStep(0.4f);
  EXPECT_EQ(PlaySyncSpeedMenu(), -1);
  PlaySpeedFromMenu(7);
  EXPECT_FLOAT_EQ(MovGetKeyStep(), 2.0f);
  EXPECT_EQ(PlaySyncSpeedMenu(), 7);
  PlaySpeedFromMenu(8);  // no such item
  EXPECT_FLOAT_EQ(MovGetKeyStep(), 2.0f);
}

TEST(Playback, RenderJobRefusesOtherCommandsWithABeep) {
  Scene scene;
  EngSetFrameRate(10);
  EngSetCurrentTime(0.3f);
  TbSetModeFlags(MODE_RENDER_JOB, 1);
  HeadlessClearBeeps();
  EXPECT_EQ(PlayDoCommand(kPlayStepForward, 0), 0);
  EXPECT_FLOAT_EQ(EngGetCurrentTime(), 0.3f);
  EXPECT_FALSE(HeadlessBeeps().empty());
  // Stop still works and latches the stop.
  EXPECT_EQ(PlayDoCommand(kPlayStop, 0), 0);
  EXPECT_TRUE(TbTestModeFlags(MODE_CANCELLED));
}

}  // namespace

#include "app/edit/notify.h"

namespace {

int32_t gRedraws = 0;
int32_t CountRedraw() {
  ++gRedraws;
  return 0;
}
int32_t Add(int32_t event, int32_t (*listener)(int16_t, void*)) { return NtfAddListener(event, listener); }
int32_t Hub(int32_t event, void* data) { return NtfBroadcast(event, data); }

TEST(Playback, TimeListenerRedrawsUnlessAPlayCommandRuns) {
  Scene scene;
  ASSERT_EQ(NtfInit(), 0);
  EngSceneHooks savedHooks = gEngSceneHooks;
  gEngSceneHooks.broadcast = Hub;
  gRenderHooks.addListener = Add;
  gRenderHooks.redrawAllViews = CountRedraw;
  PlayRegisterListener();
  gRedraws = 0;
  float t = 0.5f;
  EXPECT_EQ(EngBroadcast(kEvtTimeChanged, &t), 0);
  EXPECT_EQ(gRedraws, 1);
  // A step broadcasts the change while busy: only the step's own redraw.
  EngSetFrameRate(10);
  gRedraws = 0;
  EXPECT_EQ(PlayDoCommand(kPlayStepForward, 0), 0);
  EXPECT_EQ(gRedraws, 1);
  gEngSceneHooks = savedHooks;
  NtfExit();
}

}  // namespace

namespace {

int32_t gMarked = 0;
void Mark() { ++gMarked; }

TEST(Playback, KeyAndAdvanceKeysTheSceneAndMovesByTheKeyStep) {
  Scene scene;
  gRenderHooks.markModified = Mark;
  gMarked = 0;
  MovSetKeyStep(0.5f);
  EngSetCurrentTime(0.25f);
  EXPECT_EQ(MovRenderMenu(4), 0);
  EXPECT_FLOAT_EQ(EngGetCurrentTime(), 0.75f);
  EXPECT_EQ(gMarked, 1);
}

}  // namespace
