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
  scene.FramesTake(1);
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

// Play shows the frames at the scene's rate: each frame is drawn when its
// time since the first has come, however quickly the one before was drawn
// (a frame that takes longer is followed at once by the next).
TEST(Playback, RealTimePlayShowsTheFramesAtTheScenesRate) {
  struct Case {
    int16_t fps;
    DWORD frameMs;
  } cases[] = {{25, 1}, {10, 3}, {10, 150}};
  for (const Case& c : cases) {
    Scene scene;
    scene.FramesTake(c.frameMs);
    EngSetFrameRate(c.fps);
    MovSetRangeMode(4);
    MovSetCustomStart(0.0f);
    MovSetCustomEnd(1.0f);
    EXPECT_EQ(PlayDoCommand(kPlayRealTime, 0), 0);
    // A second of frames and the one just past its end (float steps may
    // pass the end one frame early).
    ASSERT_GE(scene.ticks.size(), size_t(c.fps) + 1) << c.fps << " fps";
    const DWORD period = 1000 / DWORD(c.fps);
    for (size_t i = 1; i < scene.ticks.size(); ++i) {
      const DWORD gap = scene.ticks[i] - scene.ticks[i - 1];
      EXPECT_GE(gap, c.frameMs > period ? c.frameMs : period - 1) << c.fps << " fps, frame " << i;
      EXPECT_LE(gap, c.frameMs > period ? c.frameMs : period + 1) << c.fps << " fps, frame " << i;
    }
  }
}

TEST(Playback, RealTimePlayStopsOnEsc) {
  Scene scene;
  EngSetFrameRate(10);
  MovSetRangeMode(4);
  MovSetCustomStart(0.0f);
  MovSetCustomEnd(1000.0f);
  scene.escAfter = 1;
  // Every frame is followed by a look at the messages: the Esc posted
  // during the first frame ends the play.
  scene.FramesTake(40);
  EXPECT_EQ(PlayDoCommand(kPlayRealTime, 0), 0x60000);
  EXPECT_EQ(scene.drawn.size(), 1u);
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
int32_t CountRedraw(View3D*) {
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

#include "app/edit/viewhooks.h"
#include "app/edit/vwredraw.h"

namespace {

// A redraw of every view that draws in a few steps and yields between them
// the way the view layer does; it notes the time of each drawing that ran
// to its end.
std::vector<float> gFinished;
// Whether the render's progress box is up, and whether it was while the
// views were drawn after the loop (a slow redraw then kept a stopped
// render's box on screen for seconds).
bool gProgressUp = false;
bool gProgressUpWhileDrawn = false;
void NoteProgressOpen() { gProgressUp = true; }
void NoteProgressClose() { gProgressUp = false; }
int32_t DrawAllInSteps(View3D*) {
  gProgressUpWhileDrawn = gProgressUpWhileDrawn || gProgressUp;
  TbSetModeFlags((uint32_t)MODE_STOP_REQUEST | (uint32_t)MODE_ESCAPE, 0);
  for (int step = 0; step < 3; ++step)
    if (VwYieldCheck() == kVwYieldStop) return 0;
  gFinished.push_back(EngGetCurrentTime());
  return 0;
}
void Pump() { AppPumpEvents(); }

// Real-time play and the frame loop stopped with Esc still leave the views
// drawn at the time they end at, and the stop stays latched for the
// levels above them.
TEST(Playback, ViewsAreDrawnAfterAnEscStoppedLoop) {
  struct Case {
    const char* name;
    bool play;
    float endTime;  // where the views are drawn
  } cases[] = {{"real-time play", true, 0.3f}, {"frame loop", false, 0.2f}};
  for (const Case& c : cases) {
    Scene scene;
    VwHooks savedVw = gVwHooks;
    gVwHooks.checkCancel = AppCheckCancel;
    gVwHooks.pumpEvents = Pump;
    gRenderHooks.redrawAllViews = DrawAllInSteps;
    const RenderHooks savedRender = gRenderHooks;
    gRenderHooks.openProgress = NoteProgressOpen;
    gRenderHooks.closeProgress = NoteProgressClose;
    gProgressUp = gProgressUpWhileDrawn = false;
    gFinished.clear();
    EngSetFrameRate(10);
    MovSetRangeMode(4);
    MovSetCustomStart(0.0f);
    MovSetCustomEnd(1000.0f);
    EngSetCurrentTime(0.3f);
    scene.escAfter = 2;
    scene.FramesTake(40);
    int32_t status = c.play ? PlayDoCommand(kPlayRealTime, 0) : MovRenderFrames();
    EXPECT_EQ(status, 0x60000) << c.name;
    EXPECT_EQ(scene.drawn.size(), 2u) << c.name << ": the Esc is seen after the frame it came in";
    ASSERT_EQ(gFinished.size(), 1u) << c.name;
    EXPECT_NEAR(gFinished[0], c.endTime, 1e-6) << c.name;
    EXPECT_NEAR(EngGetCurrentTime(), c.endTime, 1e-6) << c.name;
    PostMessageA(nullptr, WM_USER + 7, 0, 0);
    EXPECT_EQ(AppCheckCancel(), 0x60000) << c.name;
    EXPECT_FALSE(TbTestModeFlags(MODE_RENDERING)) << c.name;
    if (!c.play) {
      EXPECT_FALSE(gProgressUpWhileDrawn) << "the progress box closes before the views are drawn again";
      EXPECT_FALSE(gProgressUp);
    }
    gRenderHooks = savedRender;
    gVwHooks = savedVw;
  }
}

}  // namespace

namespace {

int32_t KeyCount(const SceneObject* o) {
  int32_t n = 0;
  for (AnimKey k = o->keys; k; k = (*k)->next) ++n;
  return n;
}

// Key-and-advance carries every object that stayed as it was on to the
// current time; an object the user moved was keyed by the move itself (the
// drag's release keys it at the current time) and keeps that key.  A change
// that no edit keyed is not picked up.
TEST(Playback, KeyAndAdvanceCarriesOnWhatStayedAndKeepsTheMovesKeys) {
  Scene scene;
  SceneObject* still = EngGetSceneRoot();
  SceneObject* moved = EngNewObject(1);
  ASSERT_TRUE(moved);
  EngAppendSibling(still, moved);
  ASSERT_EQ(EngSetKeyNow(moved), 1);
  MovSetKeyStep(1.0f);
  ASSERT_EQ(MovRenderMenu(4), 0);
  ASSERT_FLOAT_EQ(EngGetCurrentTime(), 1.0f);

  moved->transform.position.x = 5.0f;
  ASSERT_EQ(EngSetObjectKey(moved, EngGetCurrentTime(), kKeyAllChannels), 1);
  ASSERT_EQ(MovRenderMenu(4), 0);
  AnimKey carried = EngFindKeyAtTime(still->keys, 1.0f);
  ASSERT_TRUE(carried);
  EXPECT_FLOAT_EQ((*carried)->transform.position.x, 0.0f);
  AnimKey kept = EngFindKeyAtTime(moved->keys, 1.0f);
  ASSERT_TRUE(kept);
  EXPECT_FLOAT_EQ((*kept)->transform.position.x, 5.0f);
  EXPECT_EQ(KeyCount(moved), 2);

  still->transform.position.x = 3.0f;
  ASSERT_EQ(MovRenderMenu(4), 0);
  EXPECT_FALSE(EngFindKeyAtTime(still->keys, 2.0f));
  EXPECT_TRUE(EngFindKeyAtTime(moved->keys, 2.0f));
}

}  // namespace
