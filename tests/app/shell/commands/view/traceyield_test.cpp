// The Ray Traced view gives the program back to its message loop: on a
// started program, input that arrives while the camera view is traced is
// handled before the tracer's next run (runs counted, not time), the trace
// goes on after it from where it stopped, and the picture drawn over many
// runs is the picture drawn in one.  A start on a scene saved with its
// camera view ray traced answers its first input while the trace is still
// under way.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "app/edit/tldoc.h"
#include "app/edit/tlruler.h"
#include "app/edit/tlwin.h"
#include "app/edit/vwframe.h"
#include "app/edit/vwrecords.h"
#include "app/edit/vwredraw.h"
#include "app/edit/vwwindows.h"
#include "engine/keys.h"
#include "engine/object.h"
#include "engine/selection.h"
#include "engine/surface.h"
#include "engine/tree.h"
#include "mac/offdraw.h"
#include "mac/regions.h"
#include "platform/user/headless.h"
#include "platform/user/vkeys.h"
#include "render/bounds.h"
#include "render/rayhooks.h"
#include "render/view.h"
#include "scene/movsettings.h"
#include "scene/renderhooks.h"
#include "tests/app/shell/commands/cmdfixture.h"
#include "tests/support/testsupport.h"

namespace cmdtest {
namespace {

constexpr UINT kRayTracedCommand = 32940;
constexpr UINT kTimeLineCommand = 32901;
constexpr UINT kMakeKeysCommand = 32889;  // Animation > Make Keys
constexpr UINT kPlayCommand = 32791;      // Animation > Play
constexpr UINT kAboutCommand = 57664;     // Help > About

// The tracer reports its progress right after each showing of its rows,
// inside a run: what a test does there happens while the view is traced.
std::function<void()> gAtShow;
void (*gFormerProgress)(float) = nullptr;
float gShownFraction = 0.0f;  // the part of the picture's rows shown
void AtShow(float fraction) {
  gShownFraction = fraction;
  if (gFormerProgress) gFormerProgress(fraction);
  if (gAtShow) gAtShow();
}
struct ShowHook {
  explicit ShowHook(std::function<void()> f) {
    gAtShow = std::move(f);
    gFormerProgress = gRndRayHooks.renderProgress;
    gRndRayHooks.renderProgress = AtShow;
  }
  ~ShowHook() {
    gRndRayHooks.renderProgress = gFormerProgress;
    gAtShow = nullptr;
  }
};

class TraceYieldTest : public CommandTest {
 protected:
  void SetUp() override {
    CommandTest::SetUp();
    box_ = EngNewObject(kObjCube);
    ASSERT_NE(box_, nullptr);
    EngReinitPrimitive(box_);
    box_->surface = EngGetSurfaceList();
    EngAppendTopLevel(box_);
    EngUpdateAllMatrices();
    EngUpdateTreeBounds(EngGetSceneRoot(), 1);
    EngClearSelection();
    EngSelectObject(box_);
    view_ = AppMainFrame->PaneView(1);
    ASSERT_NE(view_, nullptr);
    Command(kRayTracedCommand);
    ASSERT_EQ(EngViewDrawMode(view_), 6);
    Settle();
  }
  // The program's own loop as its run turns it: each waiting message
  // through the application's pump (`after` called after each), the idle
  // calls while none waits, until the idle calls have nothing left to do.
  void RunLoop(const std::function<void()>& after = nullptr) {
    LONG idle = 0;
    for (int turn = 0; turn < 1000000; ++turn) {
      MSG msg;
      if (::PeekMessageA(&msg, nullptr, 0, 0, PM_NOREMOVE)) {
        if (msg.message == WM_QUIT) {
          ::PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE);
          continue;
        }
        App().PumpMessage();
        if (after) after();
        idle = 0;
        continue;
      }
      if (!App().OnIdle(idle++)) return;
    }
    ADD_FAILURE() << "the loop did not come to rest";
  }
  // Every view drawn, nothing waiting.
  void Settle() { RunLoop(); }
  bool Drawn() const { return view_->invalid && EmptyRgn(view_->invalid) && !VwTracePending(view_); }
  std::vector<uint32_t> Picture() const {
    const uint32_t* bits = reinterpret_cast<const uint32_t*>(TbGetPortPixels(view_->offscreen[0]));
    const int32_t row = TbGetPortRowLongs(view_->offscreen[0]);
    std::vector<uint32_t> out;
    for (int y = view_->rect.top; y < view_->rect.bottom; ++y)
      for (int x = view_->rect.left; x < view_->rect.right - 1; ++x) out.push_back(bits[size_t(y) * size_t(row) + size_t(x)]);
    return out;
  }
  HWND TypedWindow() const {
    CSceneView* typed = AppMainFrame->GetViewPane(2);
    return typed ? typed->GetSafeHwnd() : nullptr;
  }
  SceneObject* box_ = nullptr;
  View3D* view_ = nullptr;
};

// A key typed while the camera view is traced: the run that was tracing
// ends within its next ten pixels, the program's loop handles the key (the
// selected box moves in the view typed into) before the tracer runs again,
// and the trace then starts again on the scene as the key left it and goes
// on to the end.
TEST_F(TraceYieldTest, AKeyTypedDuringATraceIsHandledBeforeTheTracersNextRun) {
  ASSERT_NE(TypedWindow(), nullptr);
  ::SetFocus(TypedWindow());
  Pump();
  const Vec3 before = box_->transform.position;
  auto moved = [&] {
    const Vec3 p = box_->transform.position;
    return p.x != before.x || p.y != before.y || p.z != before.z;
  };
  uint32_t typedAt = 0, handledAt = 0;
  bool typed = false;
  {
    ShowHook hook([&] {
      // Typed once most rows are traced, the box among them.
      if (typed || gShownFraction < 0.8f) return;
      typed = true;
      typedAt = VwTraceSlices();  // the runs done before this one
      HeadlessKeyPress(VK_RIGHT);
    });
    EngInvalidateView(view_);
    RunLoop([&] {
      if (!handledAt && moved()) handledAt = VwTraceSlices();
    });
  }
  ASSERT_TRUE(typed) << "the trace showed rows part way";
  ASSERT_TRUE(moved()) << "the key was handled";
  EXPECT_EQ(handledAt, typedAt + 1) << "the key waited for no run but the one it arrived in";
  EXPECT_TRUE(Drawn()) << "the trace went on to the end";
  // The picture is of the box where the key put it, from its first row: the
  // rows traced before the key were traced again.
  const std::vector<uint32_t> after = Picture();
  EngInvalidateView(view_);
  RunLoop();
  ASSERT_TRUE(Drawn());
  EXPECT_TRUE(Picture() == after) << "rows of the scene before the key were kept";
}

// A picture traced over many runs, a message handled by the program's loop
// after each showing of rows, is the picture traced in one run.
TEST_F(TraceYieldTest, APictureTracedOverManyRunsIsThePictureTracedInOne) {
  EngInvalidateView(view_);
  const uint32_t first = VwTraceSlices();
  {
    // No message comes in between: one run.
    ShowHook hook(nullptr);
    RunLoop();
  }
  ASSERT_TRUE(Drawn());
  const uint32_t alone = VwTraceSlices() - first;
  const std::vector<uint32_t> whole = Picture();

  EngInvalidateView(view_);
  const uint32_t before = VwTraceSlices();
  int posted = 0;
  {
    ShowHook hook([&] {
      ++posted;
      ::PostMessageA(TypedWindow(), WM_NULL, 0, 0);
    });
    RunLoop();
  }
  ASSERT_TRUE(Drawn());
  EXPECT_GT(posted, 3);
  EXPECT_GE(VwTraceSlices() - before, alone + uint32_t(posted) - 1) << "each message ended a run";
  const std::vector<uint32_t> pieced = Picture();
  ASSERT_EQ(pieced.size(), whole.size());
  size_t differ = 0;
  for (size_t i = 0; i < whole.size(); ++i) differ += whole[i] != pieced[i];
  EXPECT_EQ(differ, 0u);
}

// Between two runs the window's repaint shows the rows traced so far (the
// part-done picture, not the backdrop over it), and the trace goes on.
TEST_F(TraceYieldTest, ARepaintBetweenTwoRunsKeepsTheRowsTracedSoFar) {
  EngInvalidateView(view_);
  bool posted = false, checked = false;
  {
    ShowHook hook([&] {
      if (posted) return;
      posted = true;
      ::PostMessageA(TypedWindow(), WM_NULL, 0, 0);
    });
    RunLoop([&] {
      if (!posted || checked) return;
      checked = true;
      ASSERT_TRUE(VwTracePending(view_));
      const std::vector<uint32_t> part = Picture();
      VwRedrawWindowView(view_);
      EXPECT_TRUE(Picture() == part) << "the repaint drew over the rows traced";
    });
  }
  ASSERT_TRUE(checked);
  EXPECT_TRUE(Drawn());
}

// A drag of the time cursor in the time line's ruler and Make Keys, all
// made while the camera view is traced: the drag ends at the time where the
// button was released, the readout and the cursor show that time, and the
// keys are made at it.
TEST_F(TraceYieldTest, ADragOfTheTimeCursorAndAKeyMadeDuringATraceLandAtTheReleasedTime) {
  Command(kTimeLineCommand);
  HWND line = TlGetDialogWindow();
  ASSERT_TRUE(::IsWindow(line) && ::IsWindowVisible(line));
  MovSetStartTime(0.0f);
  MovSetEndTime(4.0f);
  EngSetCurrentTime(0.0f);
  TlRebuild();
  Settle();
  auto at = [&](float t) {
    POINT p{TlTimeToX(t, TlGetNamesWidth() + 7), 75};
    ::ClientToScreen(line, &p);
    return p;
  };
  const POINT from = at(1.0f), over = at(3.0f), to = at(2.0f);
  ASSERT_LT(from.x, to.x);
  ASSERT_LT(to.x, over.x);
  const float released = TlXToTime(TlTimeToX(2.0f, TlGetNamesWidth() + 7), TlGetNamesWidth() + 7);
  // The user's hand: the button pressed at 1 s while the view is traced,
  // then, one step each time the program looks at the pointer (as a drag
  // loop polls it), moved on past 3 s and back to 2 s and released there;
  // then Animation > Make Keys.
  struct Hand {
    std::vector<POINT> moves;
    POINT release{};
    size_t next = 0;
    bool released = false, keyed = false;
    HWND frame = nullptr;
  } hand;
  for (int i = 1; i <= 8; ++i) hand.moves.push_back({from.x + (over.x - from.x) * i / 8, from.y});
  for (int i = 1; i <= 4; ++i) hand.moves.push_back({over.x + (to.x - over.x) * i / 4, from.y});
  for (int i = 0; i < 4; ++i) hand.moves.push_back(to);
  hand.release = to;
  hand.frame = FrameWindow();
  auto poll = [](void* context) {
    Hand* h = static_cast<Hand*>(context);
    if (HeadlessPendingInput() != 0) return;
    if (h->next < h->moves.size()) {
      HeadlessMouseMove(h->moves[h->next].x, h->moves[h->next].y);
      ++h->next;
    } else if (!h->released) {
      h->released = true;
      HeadlessMouseUp(h->release.x, h->release.y);
    } else if (!h->keyed) {
      h->keyed = true;
      ::PostMessageA(h->frame, WM_COMMAND, kMakeKeysCommand, 0);
    }
  };
  bool made = false;
  {
    ShowHook hook([&] {
      if (made) return;
      made = true;
      HeadlessMouseDown(from.x, from.y);
      HeadlessSetPollHook(poll, &hand);
    });
    EngInvalidateView(view_);
    RunLoop();
    HeadlessSetPollHook(nullptr, nullptr);
  }
  ASSERT_TRUE(made);
  ASSERT_TRUE(hand.keyed) << "the drag went on to the release";
  EXPECT_TRUE(Drawn());
  // The keys are made at the time released, then the time moves on by the
  // key step; the readout shows the time the scene is at.
  EXPECT_FLOAT_EQ(TlGetCursorTime(), EngGetCurrentTime());
  int keys = 0, elsewhere = 0;
  for (SceneObject* o = EngGetSceneRoot(); o; o = o->next)
    for (AnimKey k = o->keys; k; k = (*k)->next) {
      if ((*k)->time == 0.0f) continue;  // the new scene's own first keys
      if (std::fabs((*k)->time - released) < 1e-4f)
        ++keys;
      else
        ++elsewhere;
    }
  EXPECT_GT(keys, 0) << "keys at " << released;
  EXPECT_EQ(elsewhere, 0);
  EXPECT_GT(EngGetCurrentTime(), released) << "the time moved on by the key step";
}

// The frames play draws: how many, and the latest time drawn.
struct Played {
  int frames = 0;
  float latest = -1.0f;
  int32_t (*former)(View3D*) = nullptr;
};
Played gPlayed;
int32_t CountPlayedFrame(View3D* view) {
  ++gPlayed.frames;
  if (EngGetCurrentTime() > gPlayed.latest) gPlayed.latest = EngGetCurrentTime();
  return gPlayed.former ? gPlayed.former(view) : 0;
}

// Play chosen while the camera view is traced: the program's loop takes the
// command at once, play steps the time through the range and draws every
// frame into the first view (the playback drawing), then puts the time back
// and the views are drawn again, the camera view traced to the end.
TEST_F(TraceYieldTest, PlayChosenDuringATraceStepsTheTimeAndDrawsItsFrames) {
  MovSetRangeMode(3);  // the movie's start to its end
  MovSetStartTime(0.0f);
  MovSetEndTime(0.5f);
  EngSetCurrentTime(0.0f);
  Settle();
  const int16_t fps = EngGetFrameRate();
  ASSERT_GT(fps, 0);
  gPlayed = Played{};
  gPlayed.former = gRenderHooks.redrawPlayback;
  gRenderHooks.redrawPlayback = CountPlayedFrame;
  bool chosen = false;
  {
    ShowHook hook([&] {
      if (chosen) return;
      chosen = true;
      ::PostMessageA(FrameWindow(), WM_COMMAND, kPlayCommand, 0);
    });
    EngInvalidateView(view_);
    RunLoop();
  }
  gRenderHooks.redrawPlayback = gPlayed.former;
  ASSERT_TRUE(chosen);
  EXPECT_GE(gPlayed.frames, int(0.5f * fps)) << "every frame of the range drawn";
  EXPECT_GE(gPlayed.latest, 0.5f - 1.0f / fps) << "the time went through the range";
  EXPECT_FLOAT_EQ(EngGetCurrentTime(), 0.0f) << "play put the time back";
  EXPECT_TRUE(Drawn()) << "the camera view traced again after play";
}

// Whether the window or one of its children still waits to be painted.
bool WaitsForPaint(HWND w) {
  if (::GetUpdateRect(w, nullptr, FALSE)) return true;
  for (HWND c = ::GetWindow(w, GW_CHILD); c; c = ::GetWindow(c, GW_HWNDNEXT))
    if (WaitsForPaint(c)) return true;
  return false;
}

// A dialog opened while the camera view is traced paints whole before the
// trace goes on behind it (the trace goes on in the dialog's idle time).
TEST_F(TraceYieldTest, ADialogOpenedDuringATracePaintsWholeBeforeTheTraceGoesOn) {
  bool chosen = false, seen = false, waited = false;
  int shows = 0;
  {
    ShowHook hook([&] {
      if (!chosen) {
        chosen = true;
        ::PostMessageA(FrameWindow(), WM_COMMAND, kAboutCommand, 0);
        return;
      }
      if (seen) return;
      for (HWND w : HeadlessShownWindows()) {
        char text[64] = "";
        ::GetWindowTextA(w, text, sizeof text);
        if (std::string(text).rfind("About ", 0) != 0 || !::IsWindowVisible(w)) continue;
        seen = true;
        waited = WaitsForPaint(w);
        ::PostMessageA(w, WM_COMMAND, IDCANCEL, 0);
      }
      ++shows;
    });
    EngInvalidateView(view_);
    RunLoop();
  }
  ASSERT_TRUE(chosen);
  ASSERT_TRUE(seen) << "the trace went on behind the dialog";
  EXPECT_FALSE(waited) << "the trace went on before the dialog was painted";
  EXPECT_TRUE(Drawn());
}

// A start on a scene saved with its camera view ray traced: the first key
// typed is handled while the picture is still being traced.
TEST_F(TraceYieldTest, AStartOnATracedSceneAnswersItsFirstInputBeforeTheTraceEnds) {
  testsupport::ScratchDir dir;
  const std::string path = dir.file("traced.k3d");
  ASSERT_NO_FATAL_FAILURE(WriteCurrentScene(path));
  Stop(App());
  appObject_.reset(NewApp());
  ASSERT_TRUE(Start(App(), path.c_str()));
  ASSERT_NE(AppMainFrame, nullptr);
  view_ = AppMainFrame->PaneView(1);
  ASSERT_NE(view_, nullptr);
  ASSERT_EQ(EngViewDrawMode(view_), 6) << "the camera view was saved ray traced";
  // F6 goes to the next view.
  CSceneView* start = AppMainFrame->GetViewPane(1);
  ASSERT_NE(start, nullptr);
  AppMainFrame->SetActiveView(start);
  ::SetFocus(start->GetSafeHwnd());
  bool typed = false, answeredWhileTracing = false, answered = false;
  {
    ShowHook hook([&] {
      if (typed) return;
      typed = true;
      HeadlessKeyPress(VK_F6);
    });
    RunLoop([&] {
      if (!answered && AppMainFrame->GetActiveView() != start) {
        answered = true;
        answeredWhileTracing = VwTracePending(view_) != 0;
      }
    });
  }
  ASSERT_TRUE(typed) << "the start traced the camera view";
  ASSERT_TRUE(answered);
  EXPECT_TRUE(answeredWhileTracing) << "the key waited for the end of the trace";
  EXPECT_TRUE(Drawn());
}

}  // namespace
}  // namespace cmdtest
