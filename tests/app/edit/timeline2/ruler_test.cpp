// The ruler, the zoom, the time cursor and the readout: zoom limits and
// buttons, where ticks and labels stand, snapping of drags, the range
// markers, the playback marker and the idle tick.
#include "tl2fixture.h"

#include <cmath>

namespace tl2 {
namespace {

using RulerTest = TimeLine2Test;

bool Enabled(HWND dialog, int id) { return IsWindowEnabled(GetDlgItem(dialog, id)) != FALSE; }

TEST_F(RulerTest, ZoomInDoublesUpToSixtyFourThenBeeps) {
  Open();
  ASSERT_EQ(TlGetZoom(), 4);
  for (int32_t want : {8, 16, 32, 64}) {
    EXPECT_TRUE(Enabled(dialog_, kTlZoomInButton));
    TlZoomIn();
    EXPECT_EQ(TlGetZoom(), want);
    EXPECT_FLOAT_EQ(TlGetTickStep(), 1.0f / want);
    EXPECT_TRUE(Enabled(dialog_, kTlZoomOutButton));
  }
  EXPECT_FALSE(Enabled(dialog_, kTlZoomInButton));
  EXPECT_TRUE(HeadlessBeeps().empty());
  TlZoomIn();
  EXPECT_EQ(TlGetZoom(), 64);
  EXPECT_EQ(HeadlessBeeps().size(), 1u);
  // Out to 1 disables zoom-out and enables zoom-in again; one more beeps.
  for (int32_t want : {32, 16, 8, 4, 2, 1}) {
    TlZoomOut();
    EXPECT_EQ(TlGetZoom(), want);
    EXPECT_TRUE(Enabled(dialog_, kTlZoomInButton));
  }
  EXPECT_FALSE(Enabled(dialog_, kTlZoomOutButton));
  TlZoomOut();
  EXPECT_EQ(TlGetZoom(), 1);
  EXPECT_EQ(HeadlessBeeps().size(), 2u);
}

TEST_F(RulerTest, ZoomDoesNothingWhileAViewIsDrawn) {
  Open();
  TbSetModeFlags(MODE_VIEW_DRAWING, 1);
  TlZoomIn();
  TlZoomOut();
  EXPECT_EQ(TlGetZoom(), 4);
  EXPECT_TRUE(HeadlessBeeps().empty());
}

// Ticks stand 12 pixels apart at every zoom, labels every 48 pixels: every
// second at zoom 4, every 4 seconds at zoom 1, every 1/16 second at 64.
TEST_F(RulerTest, TicksAndLabelsOnTheScale) {
  Open();
  TlSetTimeFormat(kTlFormatFrames);  // short labels
  const struct {
    int32_t zoom;
    float labelStep;
  } cases[] = {{4, 1.0f}, {1, 4.0f}, {64, 1.0f / 16}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.zoom);
    TlSetZoom(c.zoom);
    TlRedrawRuler();
    const int32_t left = W() + 7;
    // The tick of label k and the ticks between two labels.
    for (int32_t k = 1; k <= 3; ++k) {
      const int32_t x = TlTimeToX(k * c.labelStep, left);
      EXPECT_EQ(x, left + 20 + 48 * k);
      EXPECT_TRUE(Dark(Pixel(x, 61))) << "tick at label " << k;
      EXPECT_TRUE(Dark(Pixel(x - 12, 61))) << "tick before label " << k;
      bool label = false;
      for (int32_t dx = -8; dx <= 8 && !label; ++dx)
        for (int32_t y = 46; y <= 57 && !label; ++y) label = Dark(Pixel(x + dx, y));
      EXPECT_TRUE(label) << "label " << k;
      bool between = false;
      for (int32_t dx = -1; dx <= 1; ++dx)
        for (int32_t y = 46; y <= 57; ++y) between = between || Dark(Pixel(x + 24 + dx, y));
      EXPECT_FALSE(between) << "no label half way after " << k;
    }
    // No tick mark between two ticks.
    EXPECT_FALSE(Dark(Pixel(TlTimeToX(c.labelStep, left) + 6, 61)));
  }
}

TEST_F(RulerTest, ScrollingNeverGoesBeforeTimeZero) {
  Open();
  TlScrollTime(5.0f, 0);
  EXPECT_EQ(TlGetLeftTime(), 0.0f);
  TlScrollTime(-2.0f, 0);
  EXPECT_FLOAT_EQ(TlGetLeftTime(), 2.0f);
  TlTimeBarScroll(kTlPageUp);
  TlTimeBarScroll(kTlPageUp);
  TlTimeBarScroll(kTlLineUp);
  EXPECT_EQ(TlGetLeftTime(), 0.0f);
  TlTimeBarThumb(-50);
  EXPECT_EQ(TlGetLeftTime(), 0.0f);
}

TEST_F(RulerTest, CtrlSnapsToTicksShiftToTheNearestVisibleKey) {
  SceneObject* a = Add("a");
  Key(a, 1.3f, 0);
  Key(a, 2.6f, 1);
  SceneObject* b = Add("b");
  Key(b, 2.05f, 0);
  Open();
  const int32_t left = W() + 7, right = 500;
  float t = 0;
  TlSnapTime(2.11f, 200, left, right, 0.25f, &t);
  EXPECT_FLOAT_EQ(t, 2.11f);  // no modifier, inside: unchanged
  Hold({VK_CONTROL});
  TlSnapTime(2.11f, 200, left, right, 0.25f, &t);
  EXPECT_FLOAT_EQ(t, 2.0f);
  TlSnapTime(2.2f, 200, left, right, 0.25f, &t);
  EXPECT_FLOAT_EQ(t, 2.25f);
  Release({VK_CONTROL});
  Hold({VK_SHIFT});
  TlSnapTime(2.2f, 200, left, right, 0.25f, &t);
  EXPECT_FLOAT_EQ(t, 2.05f);  // b's key is nearer than a's 2.6 and 1.3
  TlSnapTime(2.4f, 200, left, right, 0.25f, &t);
  EXPECT_FLOAT_EQ(t, 2.6f);
  // With the rows scrolled out of view no key is visible: t stays.
  TlSetFirstRow(2);
  TlSetLastRow(2);
  TlSnapTime(2.4f, 200, left, right, 0.25f, &t);
  EXPECT_FLOAT_EQ(t, 2.4f);
  Release({VK_SHIFT});
  // Outside the drag area a tick outwards; never below 0.
  TlSnapTime(0.1f, left - 5, left, right, 0.25f, &t);
  EXPECT_FLOAT_EQ(t, 0.0f);
  TlSnapTime(2.1f, right + 5, left, right, 0.25f, &t);
  EXPECT_FLOAT_EQ(t, 2.25f);
  TlSnapTime(-3.0f, 200, left, right, 0.25f, &t);
  EXPECT_FLOAT_EQ(t, 0.0f);
}

TEST_F(RulerTest, CtrlDragOfTheTimeCursorLandsOnATick) {
  Open();
  const int32_t x0 = TlTimeToX(0.0f, W() + 7);
  Hold({VK_CONTROL});
  Drag(Stay({{x0, 70}, {x0 + 30, 70}, {x0 + 61, 70}}, 3));
  Release({VK_CONTROL});
  const float t = EngGetCurrentTime();
  EXPECT_GT(t, 0.5f);
  EXPECT_FLOAT_EQ(t * 4, std::round(t * 4)) << t;
  EXPECT_FLOAT_EQ(TlGetCursorTime(), t);
}

TEST_F(RulerTest, AClickInTheLowerBandSetsTheTime) {
  Open();
  std::vector<float> heard;
  static std::vector<float>* sink;
  sink = &heard;
  NtfAddListener(kTlEventTimeChanged, [](int16_t, void* d) {
    sink->push_back(*(float*)d);
    return 0;
  });
  const int32_t x = TlTimeToX(2.0f, W() + 7);
  Click(x, 75);
  EXPECT_FLOAT_EQ(EngGetCurrentTime(), 2.0f);
  ASSERT_EQ(heard.size(), 1u);
  EXPECT_FLOAT_EQ(heard[0], 2.0f);
  EXPECT_FLOAT_EQ(TlGetCursorTime(), 2.0f);
}

TEST_F(RulerTest, DraggingTheEndBeforeTheStartPushesTheStart) {
  Open();
  MovSetStartTime(2.0f);
  MovSetEndTime(4.0f);
  TlRedrawRuler();
  static std::vector<std::pair<int, float>> heard;
  heard.clear();
  auto listen = [](int16_t e, void* d) {
    heard.push_back({e, *(float*)d});
    return 0;
  };
  NtfAddListener(kTlEventStartTime, listen);
  NtfAddListener(kTlEventEndTime, listen);
  const int32_t left = W() + 7;
  const int32_t ex = TlTimeToX(4.0f, left);
  Drag(Stay({{ex + 2, 38}, {TlTimeToX(3.0f, left) + 2, 38}, {TlTimeToX(1.0f, left) + 2, 38}}, 3));
  EXPECT_FLOAT_EQ(MovGetEndTime(), 1.0f);
  EXPECT_FLOAT_EQ(MovGetStartTime(), 1.0f);
  ASSERT_EQ(heard.size(), 2u);
  EXPECT_EQ(heard[0].first, kTlEventStartTime);
  EXPECT_FLOAT_EQ(heard[0].second, 1.0f);
  EXPECT_EQ(heard[1].first, kTlEventEndTime);
  EXPECT_FLOAT_EQ(heard[1].second, 1.0f);
}

TEST_F(RulerTest, TheEndOfAPlaybackKeepsTheReadoutAndRemovesTheMarker) {
  Open();
  TlSetTimeFormat(kTlFormatSecHundredths);
  const int32_t x = TlTimeToX(2.0f, W() + 7);
  const uint32_t before = Pixel(x - 5, 70);
  float t = 2.0f;
  NtfBroadcast(kTlEventPlaybackFrame, &t);
  const std::string shown((const char*)TlGetReadout() + 1, TlGetReadout()[0]);
  EXPECT_NE(shown.find('2'), std::string::npos) << shown;
  EXPECT_FLOAT_EQ(TlGetPlaybackTime(), 2.0f);
  EXPECT_NE(Pixel(x - 5, 70), before);  // the marker's outline
  float end = kTlNoPlayback;
  NtfBroadcast(kTlEventPlaybackFrame, &end);
  EXPECT_EQ(std::string((const char*)TlGetReadout() + 1, TlGetReadout()[0]), shown);
  EXPECT_EQ(TlGetPlaybackTime(), kTlNoPlayback);
  EXPECT_EQ(Pixel(x - 5, 70), before);
  char text[64] = {};
  GetDlgItemTextA(dialog_, kTlReadout, text, sizeof text);
  EXPECT_EQ(std::string(text), shown);
}

TEST_F(RulerTest, TheIdleTickRunsAtMostEveryTenMilliseconds) {
  Open();
  TlIdleTick();
  EXPECT_EQ(TlIdleSteps(), 0);  // no playback
  TbSetModeFlags(MODE_RENDER_JOB, 1);
  int32_t steps = 0;
  for (int32_t i = 0; i < 20; ++i) {
    TlIdleTick();
    KernelClockAdvance(3);
  }
  steps = TlIdleSteps();
  // 60 ms in steps of 3: a tick at 0, 12, 24, 36, 48 ms (the first after
  // at least 10 ms each time).
  EXPECT_EQ(steps, 5);
}

TEST_F(RulerTest, LongTimesStayOnTheAxisAndTheBar) {
  Open();
  TlSetZoom(64);
  TlSetExtent(5.0e6f);
  TlSetLeftTime(4.0e6f);
  TlUpdateTimeBar();
  // Saturated, never wrapped to a negative range.
  EXPECT_GT(TlScrollMax(kTlTimeBar), 0);
  EXPECT_GT(TlGetScrollPos(kTlTimeBar), 0);
  EXPECT_LE(TlGetScrollPos(kTlTimeBar), TlScrollMax(kTlTimeBar));
  EXPECT_EQ(TlRedrawRuler(), 0);
}

}  // namespace
}  // namespace tl2

namespace tl2 {
namespace {

TEST_F(RulerTest, TheTimeCursorAtOneSecondStandsAtTheRulersX) {
  Open();
  float t = 1.0f;
  NtfBroadcast(kTlEventTimeChanged, &t);
  EXPECT_FLOAT_EQ(TlGetCursorTime(), 1.0f);
  const int32_t x = W() + 75;
  EXPECT_EQ(TlTimeToX(1.0f, W() + 7), x);
  // The red line through the key area, and nothing red beside it.
  EXPECT_EQ(Pixel(x, 150), 0xDD0000u);
  EXPECT_NE(Pixel(x - 1, 150), 0xDD0000u);
  EXPECT_NE(Pixel(x + 1, 150), 0xDD0000u);
  EXPECT_TRUE(TlOnCursorMarker(x, 70));
  EXPECT_FALSE(TlOnCursorMarker(x + 7, 70));
}

}  // namespace
}  // namespace tl2
