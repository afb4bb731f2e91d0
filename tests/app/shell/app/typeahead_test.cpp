// Keys typed while the views draw again take effect once the drawing is
// over, in the order typed, through the program's own loop (translation,
// accelerators, dialog keys): Ctrl+Z typed while the views draw the copy
// Edit > Duplicate made undoes the duplicate; Ctrl+O and a name typed
// during a redraw or a play open the Open dialog with the name in it.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/edit/viewhooks.h"
#include "app/shell/sceneframe.h"
#include "appfixture.h"
#include "engine/object.h"
#include "engine/selection.h"
#include "engine/tree.h"
#include "mac/appstate.h"
#include "mac/regions.h"
#include "platform/comdlg/commdlg.h"
#include "platform/user/headless.h"
#include "platform/user/vkeys.h"
#include "render/driver.h"
#include "render/view.h"
#include "scene/document.h"
#include "scene/renderhooks.h"
#include "tests/app/shell/commands/moviefix.h"
#include "tests/platform/user/dlgscript.h"
#include "tests/support/testsupport.h"

namespace apptest {
namespace {

constexpr UINT kCmdEditDuplicate = 32779;
constexpr UINT kCmdRedrawAll = 32790;  // View > Redraw (F5)
constexpr UINT kCmdRenderPlay = 32791;
constexpr UINT kCmdRenderMovie = 32792;
constexpr UINT kCmdModeChoice4 = 32786;  // the current view's drawing-mode choice 4

EngStatus CollectTexts(SceneObject* o, int32_t* control, void* user) {
  *control = kWalkGoOn;
  if (o->type == kObjText && (o->flagsB & kObjChainHead)) static_cast<std::vector<SceneObject*>*>(user)->push_back(o);
  return 0;
}

std::vector<SceneObject*> TextList() {
  std::vector<SceneObject*> found;
  EngWalkTree(EngGetSceneRoot(), CollectTexts, &found);
  return found;
}
size_t Texts() { return TextList().size(); }

// The renderer's clock, a slice further at every reading: each of the
// drawing's time-slice checks yields to the message pump, as a slow
// drawing's do.
uint32_t gRenderClock = 0;
uint32_t SlowClock() { return gRenderClock += 100; }

// The view layer's pumps, wrapped: the first pump of a drawing once `when`
// holds types the keys, as a user who goes on typing while the views draw.
struct TypeDuringDrawing {
  void (*pump)() = nullptr;
  int32_t (*check)() = nullptr;
  bool (*when)() = nullptr;
  void (*type)() = nullptr;
  int typedInPumps = 0;  // pumps that ran with the keys typed and not yet read by the program
};
TypeDuringDrawing gTyping;

void TypeWhenDue() {
  if (gTyping.type && gTyping.when()) {
    gTyping.type();
    gTyping.type = nullptr;
  }
  if (!gTyping.type && HeadlessPendingInput() > 0) ++gTyping.typedInPumps;
}
void Pumping() {
  TypeWhenDue();
  gTyping.pump();
}
int32_t Checking() {
  TypeWhenDue();
  return gTyping.check();
}
// Real-time play and the frame loop call the render-time check themselves;
// its time-line tick runs at the end of every check.
int32_t (*gTick)() = nullptr;
int32_t Ticking() {
  TypeWhenDue();
  return gTick ? gTick() : 0;
}

class TypeAheadTest : public AppTest {
 protected:
  void TearDown() override {
    RndSetClock(nullptr);
    if (gRenderHooks.idleTick == Ticking) gRenderHooks.idleTick = gTick;
    gTick = nullptr;
    if (gTyping.pump) gVwHooks.pumpEvents = gTyping.pump;
    if (gTyping.check) gVwHooks.checkCancel = gTyping.check;
    gTyping = TypeDuringDrawing{};
    AppTest::TearDown();
  }
  // The program's loop until nothing is left to do: its idle passes (the
  // views drawn again) while no message waits, and each message through
  // the application's own step (its accelerators and dialog keys, then
  // translation and dispatch).
  void RunUntilIdle(CVexaApp& app) {
    MSG msg;
    for (int steps = 0; steps < 100000; ++steps) {
      for (LONG count = 0; !PeekMessageA(&msg, nullptr, 0, 0, PM_NOREMOVE);)
        if (!app.OnIdle(count++)) break;
      if (!PeekMessageA(&msg, nullptr, 0, 0, PM_NOREMOVE)) return;
      app.PumpMessage();
    }
    ADD_FAILURE() << "the program's loop never went idle";
  }

  // A scene with one text, selected, its views drawn; then every check of
  // the drawing yields to the pumps, wrapped to type `type` once `when`
  // holds.
  void Prepare(CVexaApp& app, bool (*when)(), void (*type)()) {
    ASSERT_TRUE(Start(app));
    app.OnFileNew();
    Pump();
    NewTextByDialog("KINRA");
    ASSERT_EQ(Texts(), 1u) << "no text was made";
    EngClearSelection();
    EngSelectObject(TextList()[0]);
    RunUntilIdle(app);
    RndSetClock(SlowClock);
    gTyping.pump = gVwHooks.pumpEvents;
    gTyping.check = gVwHooks.checkCancel;
    ASSERT_NE(gTyping.pump, nullptr);
    ASSERT_NE(gTyping.check, nullptr);
    gTyping.when = when;
    gTyping.type = type;
    gVwHooks.pumpEvents = Pumping;
    gVwHooks.checkCancel = Checking;
    gTick = gRenderHooks.idleTick;
    gRenderHooks.idleTick = Ticking;
  }
  void Post(UINT command) { PostMessageA(AppMainFrame->GetSafeHwnd(), WM_COMMAND, MAKEWPARAM(command, 0), 0); }
  // Ctrl+O and "xyz" typed once `when` holds while `command` runs: what the
  // dialog that comes up afterwards shows.
  struct Opened {
    std::string title, name;
    bool playing = false;  // a play still ran when it came up
  };
  Opened OpenTypedDuring(CVexaApp& app, UINT command, bool (*when)()) {
    Opened opened;
    Prepare(app, when, [] {
      HeadlessKeyDown(VK_CONTROL);
      HeadlessKeyPress('O');
      HeadlessKeyUp(VK_CONTROL);
      HeadlessTypeText("xyz");
    });
    if (HasFatalFailure()) return opened;
    DocClearModified();
    DialogScript script;
    script.Start({[&](HWND d) {
      opened.playing = TbTestModeFlags(MODE_RENDERING) != 0;
      char text[256] = "";
      ::GetWindowTextA(d, text, sizeof text);
      opened.title = text;
      ::GetDlgItemTextA(d, edt1, text, sizeof text);
      opened.name = text;
      ::PostMessageA(d, WM_COMMAND, IDCANCEL, 0);
    }});
    Post(command);
    RunUntilIdle(app);
    HeadlessSetIdleHook(nullptr, nullptr);
    ExpectTypedWhileDrawing();
    return opened;
  }
  void ExpectTypedWhileDrawing() {
    EXPECT_EQ(gTyping.type, nullptr) << "the views never drew with a pump between their steps";
    EXPECT_GT(gTyping.typedInPumps, 0) << "no pump ran while the keys waited";
  }
};

TEST_F(TypeAheadTest, CtrlZTypedWhileTheViewsDrawTheCopyUndoesTheDuplicateAfterwards) {
  CVexaApp app;
  Prepare(
      app, [] { return Texts() == 2; },
      [] {
        HeadlessKeyDown(VK_CONTROL);
        HeadlessKeyPress('Z');
        HeadlessKeyUp(VK_CONTROL);
      });
  if (HasFatalFailure()) return;
  Post(kCmdEditDuplicate);
  RunUntilIdle(app);
  ExpectTypedWhileDrawing();
  EXPECT_EQ(Texts(), 1u) << "Ctrl+Z typed while the views drew was lost";
  HeadlessQueueMessageBoxAnswer(IDNO);
  Stop(app);
}

// Ctrl+O and a file name typed while the views draw again (View > Redraw):
// the Open dialog comes up after the drawing with the name typed into it.
TEST_F(TypeAheadTest, AShortcutAndANameTypedWhileTheViewsDrawReachTheDialogItOpens) {
  CVexaApp app;
  const Opened opened = OpenTypedDuring(app, kCmdRedrawAll, [] { return true; });
  EXPECT_EQ(opened.title, "Open") << "Ctrl+O typed while the views drew opened no dialog";
  EXPECT_EQ(opened.name, "xyz") << "the name typed after Ctrl+O did not reach the dialog";
  Stop(app);
}

// The same typed while Render > Play runs (the render-time check between
// the frames): the dialog comes up once the play is over.
TEST_F(TypeAheadTest, AShortcutAndANameTypedDuringPlayReachTheDialogAfterThePlay) {
  CVexaApp app;
  const Opened opened = OpenTypedDuring(app, kCmdRenderPlay, [] { return TbTestModeFlags(MODE_RENDERING) != 0; });
  EXPECT_EQ(opened.name, "xyz") << "Ctrl+O and the name typed during the play did not reach the Open dialog";
  EXPECT_FALSE(opened.playing) << "the dialog came up in the middle of the play";
  Stop(app);
}

// Esc typed while Render > Render Movie draws a frame stops the render;
// the view the frames were drawn in keeps the drawing mode the render gave
// it (a plain render leaves it so) and is drawn again in that mode, not
// left in wireframe.
TEST_F(TypeAheadTest, EscTypedWhileRenderMovieDrawsAFrameLeavesTheViewInItsMode) {
  CVexaApp app;
  Prepare(
      app, [] { return TbTestModeFlags(MODE_RENDER_JOB) && TbTestModeFlags(MODE_VIEW_DRAWING); },
      [] { HeadlessKeyPress(VK_ESCAPE); });
  if (HasFatalFailure()) return;
  testsupport::ScratchDir dir;
  const MovieHooks saved = gMovieHooks;
  cmdtest::MakeOneFrameMoviesAt(dir.file("stopped.avi"));
  View3D* framesView = EngGetViewList();
  ASSERT_NE(framesView, nullptr);
  // The mode a render that runs to its end leaves the view in: the view's
  // smooth shading, which its mode command makes the render's, too.
  auto typeEsc = gTyping.type;
  gTyping.type = nullptr;
  Post(kCmdModeChoice4);
  RunUntilIdle(app);
  Post(kCmdRenderMovie);
  RunUntilIdle(app);
  const int32_t rendered = EngViewDrawMode(framesView);
  ASSERT_NE(rendered, 0) << "the render's mode is wireframe: nothing to keep";
  ASSERT_NE(rendered, 1);

  gTyping.type = typeEsc;
  Post(kCmdRenderMovie);
  RunUntilIdle(app);
  gMovieHooks = saved;
  EXPECT_EQ(gTyping.type, nullptr) << "no frame was drawn with a check between its steps";
  EXPECT_EQ(EngViewDrawMode(framesView), rendered) << "the Esc that stopped the render left the view in wireframe";
  EXPECT_TRUE(framesView->invalid == nullptr || EmptyRgn(framesView->invalid)) << "the view was not drawn again";
  DocClearModified();
  Stop(app);
}

}  // namespace
}  // namespace apptest
