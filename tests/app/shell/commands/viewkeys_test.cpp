// The views' keys and the calls the start-up connects behind them, on the
// started program: keys typed in a scene view go through the program's own
// message loop to the view's shortcuts (Backspace or Delete deletes the selection,
// the arrow keys move it, Ctrl+Tab goes to the next view, Alt+W takes every
// view's rectangle from its window again); a click gives the time line the
// keys that move the current time; the camera
// view's drawing-mode and antialiasing commands become the preferences'
// render settings; the views dialog and the transform editor are known
// while they run and go with the frame's window; the media browser and
// other programs start without a shell; the tool palette's port has a
// window.
#include <sys/stat.h>
#include <time.h>

#include <cmath>
#include <cstdio>
#include <string>

#include "app/dialogs/trfdlg.h"
#include "app/edit/tlruler.h"
#include "app/edit/tlwin.h"
#include "app/edit/undorec.h"
#include "app/edit/vwdrag.h"
#include "app/edit/vwredraw.h"
#include "app/edit/vwwindows.h"
#include "engine/keys.h"
#include "engine/object.h"
#include "engine/selection.h"
#include "engine/tree.h"
#include "mac/ports.h"
#include "mac/toolpal.h"
#include "platform/kernel/profile.h"
#include "platform/user/headless.h"
#include "platform/user/vkeys.h"
#include "render/view.h"
#include "scene/document.h"
#include "scene/movsettings.h"
#include "scene/prefs.h"
#include "scene/rendersetup.h"
#include "scene/undo.h"
#include "suite/runtime/config.h"
#include "tests/app/shell/commands/cmdfixture.h"
#include "tests/support/testsupport.h"

namespace {

constexpr UINT kCmdModeChoice4 = 32786;  // the camera view's drawing-mode choice 4
constexpr UINT kCmdAntialias = 32787;    // its antialiasing switch
constexpr UINT kCmdTransformEditor = 32802;
constexpr UINT kCmdViewsDialog = 32803;
constexpr UINT kCmdTimeLine = 32901;  // Animation > Time Line

// The object stands at the place (to float precision).
void ExpectAt(const SceneObject* object, const Vec3& place) {
  EXPECT_FLOAT_EQ(object->transform.position.x, place.x);
  EXPECT_FLOAT_EQ(object->transform.position.y, place.y);
  EXPECT_FLOAT_EQ(object->transform.position.z, place.z);
}

class ViewKeysTest : public cmdtest::CommandTest {
 protected:
  // Every waiting message through the program's own loop: the application
  // object's pump, which offers each message to its PreTranslateMessage
  // before it is dispatched.
  void PumpThroughProgram() {
    MSG msg;
    while (::PeekMessageA(&msg, nullptr, 0, 0, PM_NOREMOVE)) {
      if (msg.message == WM_QUIT) {
        ::PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE);
        continue;
      }
      App().PumpMessage();
    }
  }
  HWND ViewWindow() {
    CSceneView* view = AppMainFrame ? AppMainFrame->GetViewPane1() : nullptr;
    return view ? view->GetSafeHwnd() : nullptr;
  }
  // The keys go to the first pane's view; false without one.
  bool FocusTheView() {
    HWND view = ViewWindow();
    if (!view) return false;
    ::SetFocus(view);
    Pump();
    return true;
  }
  // A new box at the top level, placed and selected alone; null when none
  // could be made.
  static SceneObject* NewSelectedBox() {
    SceneObject* box = EngNewObject(kObjCube);
    if (!box) return nullptr;
    EngAppendTopLevel(box);
    EngUpdateWorldMatrices(box);
    EngClearSelection();
    EngSelectObject(box);
    return box;
  }
  static bool InScene(const SceneObject* object) {
    for (SceneObject* o = EngGetSceneRoot(); o; o = o->next)
      if (o == object) return true;
    return false;
  }
  static ViewRenderBlock StoredRenderBlock() {
    ViewRenderBlock block{};
    if (uint8_t* stored = PrefsGetRenderSettings()) RsReadRenderBlock(stored, &block);
    return block;
  }
};

// Backspace and Delete, the two keys a user deletes with, each delete the
// selected object as one undoable step.
TEST_F(ViewKeysTest, BackspaceOrDeleteInASceneViewDeletesTheSelectedObject) {
  for (WPARAM key : {WPARAM(VK_BACK), WPARAM(VK_DELETE)}) {
    SCOPED_TRACE(key == VK_BACK ? "Backspace" : "Delete");
    SceneObject* box = EngNewObject(kObjCube);
    ASSERT_NE(box, nullptr);
    EngAppendTopLevel(box);
    EngClearSelection();
    EngSelectObject(box);
    UndoReset();
    HWND view = ViewWindow();
    ASSERT_NE(view, nullptr);
    ::PostMessageA(view, WM_KEYDOWN, key, 1);
    PumpThroughProgram();
    EXPECT_FALSE(InScene(box));
    EXPECT_EQ(EngGetSelected(1), nullptr);
    ASSERT_EQ(UndoCount(), 1) << "the deletion is one undoable step";
    UndoUndo();
    EXPECT_TRUE(InScene(box));
  }
}

// A key the view has no shortcut for leaves the scene alone.
TEST_F(ViewKeysTest, OtherKeysLeaveTheSelectionAlone) {
  SceneObject* box = EngNewObject(kObjCube);
  ASSERT_NE(box, nullptr);
  EngAppendTopLevel(box);
  EngClearSelection();
  EngSelectObject(box);
  HWND view = ViewWindow();
  ASSERT_NE(view, nullptr);
  for (WPARAM key : {WPARAM('A'), WPARAM(VK_SPACE)}) ::PostMessageA(view, WM_KEYDOWN, key, 1);
  PumpThroughProgram();
  EXPECT_TRUE(InScene(box));
  EXPECT_EQ(EngGetSelected(1), box);
}

// The arrow keys typed into a scene view move the selected object in that
// view's picture plane, as the Move tool does: a pixel's worth of the view
// per press (ten with Shift), Up up and Left left, each press one Move to
// undo.  The view typed into is the one measured, even when another view
// was the current one.
TEST_F(ViewKeysTest, TheArrowKeysMoveTheSelectedObjectInTheViewTypedInto) {
  SceneObject* box = NewSelectedBox();
  ASSERT_NE(box, nullptr);
  UndoReset();
  CSceneView* first = AppMainFrame->GetViewPane(1);
  CSceneView* typed = AppMainFrame->GetViewPane(2);
  ASSERT_TRUE(first && typed && first->GetMacPort() && typed->GetMacPort());
  View3D* firstView = VwFromWindow(first->GetMacPort());
  View3D* typedView = VwFromWindow(typed->GetMacPort());
  ASSERT_TRUE(firstView && typedView && firstView != typedView);
  // The step of each view: the Move tool's one pixel in it.
  auto stepIn = [box](View3D* view, Vec3* h, Vec3* v) {
    VwBringToFront(view);
    VwMakeViewCurrent(view);
    VwMoveAxes(h, v, box, kManipMovePlane, 0);
  };
  Vec3 firstH{}, firstV{}, h{}, v{};
  stepIn(firstView, &firstH, &firstV);
  stepIn(typedView, &h, &v);
  ASSERT_GT(std::fabs(h.x - firstH.x) + std::fabs(h.y - firstH.y) + std::fabs(h.z - firstH.z), 1e-6f)
      << "two views of different planes";
  VwBringToFront(firstView);
  ::SetFocus(typed->GetSafeHwnd());
  Pump();
  const struct {
    const char* name;
    UINT key;
    bool shift;
    float dx, dy;  // in steps
  } cases[] = {{"Right", VK_RIGHT, false, 1, 0},  {"Left", VK_LEFT, false, -1, 0}, {"Up", VK_UP, false, 0, 1},
               {"Down", VK_DOWN, false, 0, -1},   {"Shift+Right", VK_RIGHT, true, 10, 0},
               {"Shift+Up", VK_UP, true, 0, 10}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const Vec3 before = box->transform.position;
    UndoReset();  // (the undo list keeps a few steps only)
    if (c.shift) HeadlessKeyDown(VK_SHIFT);
    HeadlessKeyPress(c.key);
    if (c.shift) HeadlessKeyUp(VK_SHIFT);
    PumpThroughProgram();
    const Vec3 p = box->transform.position;
    EXPECT_NEAR(p.x - before.x, c.dx * h.x + c.dy * v.x, 1e-4f);
    EXPECT_NEAR(p.y - before.y, c.dx * h.y + c.dy * v.y, 1e-4f);
    EXPECT_NEAR(p.z - before.z, c.dx * h.z + c.dy * v.z, 1e-4f);
    EXPECT_EQ(UndoCount(), 1) << "each press is one step to undo";
    EXPECT_EQ(UndoLastKind(), kUndoMove) << "named as the Move tool's";
    EXPECT_EQ(EngGetSelected(1), box);
    UndoUndo();
    EXPECT_EQ(box->transform.position.x, before.x);
    EXPECT_EQ(box->transform.position.y, before.y);
    EXPECT_EQ(box->transform.position.z, before.z);
    UndoRedo();
  }
}

// A held arrow key's repeats are one Move: one undo puts back the place from
// before the first press, and the redo the place after the last.
TEST_F(ViewKeysTest, AHeldArrowKeyIsOneMoveToUndo) {
  SceneObject* box = NewSelectedBox();
  ASSERT_NE(box, nullptr);
  UndoReset();
  ASSERT_TRUE(FocusTheView());
  const Vec3 start = box->transform.position;
  HeadlessKeyPress(VK_RIGHT);  // a Move of its own before the run
  PumpThroughProgram();
  // An undo and redo between: the run that follows is a step of its own.
  UndoUndo();
  UndoRedo();
  const Vec3 runStart = box->transform.position;
  ASSERT_EQ(UndoCount(), 1);
  for (int i = 0; i < 5; ++i) HeadlessKeyDown(VK_LEFT);  // the first press and four repeats
  HeadlessKeyUp(VK_LEFT);
  PumpThroughProgram();
  const Vec3 end = box->transform.position;
  ASSERT_GT(std::fabs(end.x - runStart.x) + std::fabs(end.y - runStart.y) + std::fabs(end.z - runStart.z), 0.0f);
  EXPECT_EQ(UndoCount(), 2) << "the run is one step";
  UndoUndo();
  EXPECT_FLOAT_EQ(box->transform.position.x, runStart.x);
  EXPECT_FLOAT_EQ(box->transform.position.y, runStart.y);
  EXPECT_FLOAT_EQ(box->transform.position.z, runStart.z);
  UndoRedo();
  EXPECT_FLOAT_EQ(box->transform.position.x, end.x);
  EXPECT_FLOAT_EQ(box->transform.position.y, end.y);
  EXPECT_FLOAT_EQ(box->transform.position.z, end.z);
  UndoUndo();
  UndoUndo();
  EXPECT_FLOAT_EQ(box->transform.position.x, start.x);
  EXPECT_FLOAT_EQ(box->transform.position.y, start.y);
  EXPECT_FLOAT_EQ(box->transform.position.z, start.z);
}

// Arrow presses one after the other, with nothing done between, are one
// Move as a held key's repeats are: five of them, more than the four undo
// levels kept, take one step, and one undo puts back the place from before
// the first.  A press that moves another object, or one after an undo,
// starts a step of its own.
TEST_F(ViewKeysTest, ArrowPressesInARowAreOneMoveToUndo) {
  SceneObject* box = NewSelectedBox();
  ASSERT_NE(box, nullptr);
  ASSERT_EQ(PrefsGetUndoLevels(), 4);
  UndoReset();
  ASSERT_TRUE(FocusTheView());
  const Vec3 start = box->transform.position;
  for (UINT key : {UINT(VK_RIGHT), UINT(VK_RIGHT), UINT(VK_UP), UINT(VK_RIGHT), UINT(VK_DOWN)}) {
    HeadlessKeyPress(key);
    PumpThroughProgram();
  }
  const Vec3 end = box->transform.position;
  ASSERT_GT(std::fabs(end.x - start.x) + std::fabs(end.y - start.y) + std::fabs(end.z - start.z), 0.0f);
  EXPECT_EQ(UndoCount(), 1) << "five presses in a row are one step";
  EXPECT_EQ(UndoLastKind(), kUndoMove);
  UndoUndo();
  EXPECT_EQ(UndoCount(), 0);
  ExpectAt(box, start);
  UndoRedo();
  ExpectAt(box, end);

  // Another object moved: its own step, which undoes alone.
  SceneObject* other = NewSelectedBox();
  ASSERT_NE(other, nullptr);
  const Vec3 otherStart = other->transform.position;
  HeadlessKeyPress(VK_LEFT);
  PumpThroughProgram();
  EXPECT_EQ(UndoCount(), 2);
  UndoUndo();
  ExpectAt(other, otherStart);
  ExpectAt(box, end);
  // After that undo the first box's run is the head again; a press that
  // moves it does not join the run, which was not the last thing done.
  EngClearSelection();
  EngSelectObject(box);
  HeadlessKeyPress(VK_LEFT);
  PumpThroughProgram();
  EXPECT_EQ(UndoCount(), 2);
  UndoUndo();
  ExpectAt(box, end);
}

// Once the selection is gone the arrow keys move nothing, not the object
// they moved last, and record nothing.
TEST_F(ViewKeysTest, TheArrowKeysMoveNothingOnceTheSelectionIsGone) {
  SceneObject* box = NewSelectedBox();
  ASSERT_NE(box, nullptr);
  HWND view = ViewWindow();
  ASSERT_NE(view, nullptr);
  ::SetFocus(view);
  Pump();
  const Vec3 start = box->transform.position;
  HeadlessKeyPress(VK_RIGHT);
  PumpThroughProgram();
  ASSERT_NE(box->transform.position.x + box->transform.position.y + box->transform.position.z,
            start.x + start.y + start.z);
  EngClearSelection();
  UndoReset();
  DocClearModified();
  const Vec3 before = box->transform.position;
  for (UINT key : {UINT(VK_LEFT), UINT(VK_RIGHT), UINT(VK_UP), UINT(VK_DOWN)}) HeadlessKeyPress(key);
  PumpThroughProgram();
  EXPECT_EQ(UndoCount(), 0);
  EXPECT_FALSE(DocIsModified(DocGetCurrent()));
  EXPECT_EQ(box->transform.position.x, before.x);
  EXPECT_EQ(box->transform.position.y, before.y);
  EXPECT_EQ(box->transform.position.z, before.z);
  EXPECT_EQ(EngGetSelected(1), nullptr);
}

// Ctrl+Tab and Ctrl+Shift+Tab go between the views as F6 and Shift+F6 do.
TEST_F(ViewKeysTest, CtrlTabGoesToTheNextViewAsF6Does) {
  auto typeInView = [this](UINT key, bool ctrl, bool shift) {
    CView* active = AppMainFrame->GetActiveView();
    if (active) ::SetFocus(active->GetSafeHwnd());
    Pump();
    if (ctrl) HeadlessKeyDown(VK_CONTROL);
    if (shift) HeadlessKeyDown(VK_SHIFT);
    HeadlessKeyPress(key);
    if (shift) HeadlessKeyUp(VK_SHIFT);
    if (ctrl) HeadlessKeyUp(VK_CONTROL);
    PumpThroughProgram();
    return AppMainFrame->GetActiveView();
  };
  CSceneView* start = AppMainFrame->GetViewPane(1);
  ASSERT_NE(start, nullptr);
  AppMainFrame->SetActiveView(start);
  Pump();
  CView* byF6 = typeInView(VK_F6, false, false);
  ASSERT_NE(byF6, start) << "F6 goes to the next view";
  AppMainFrame->SetActiveView(start);
  Pump();
  EXPECT_EQ(typeInView(VK_TAB, true, false), byF6);
  EXPECT_EQ(::GetFocus(), byF6->GetSafeHwnd()) << "the next view takes the keys";
  EXPECT_EQ(typeInView(VK_TAB, true, true), start);
  CView* byShiftF6 = typeInView(VK_F6, false, true);
  AppMainFrame->SetActiveView(start);
  Pump();
  EXPECT_EQ(typeInView(VK_TAB, true, true), byShiftF6);
}

// A click in the time line gives it the keys, and its ruler shows it: Right
// and Left step the current time a frame on and back, End and Home go to the
// end and the start of the scene's range, each as a click in the ruler sets
// the time (the scene changed).  The focus going elsewhere takes the mark
// away.
TEST_F(ViewKeysTest, AClickGivesTheTimeLineTheKeysThatMoveTheCurrentTime) {
  Command(kCmdTimeLine);
  HWND line = TlGetDialogWindow();
  ASSERT_TRUE(::IsWindow(line) && ::IsWindowVisible(line));
  MovSetStartTime(0.5f);
  MovSetEndTime(1.5f);
  const int16_t fps = EngGetFrameRate();
  ASSERT_GT(fps, 0);
  EXPECT_EQ(TlGetFocusMark(), 0);
  // A click in the header corner above the names, which does nothing else.
  POINT corner{8, 72};
  ::ClientToScreen(line, &corner);
  HeadlessClick(corner.x, corner.y);
  PumpThroughProgram();
  ASSERT_EQ(::GetFocus(), line);
  EXPECT_EQ(TlGetFocusMark(), 1);
  DocClearModified();
  const float start = EngGetCurrentTime();
  const struct {
    const char* name;
    UINT key;
    float expected;
  } cases[] = {{"Right", VK_RIGHT, start + 1.0f / fps},
               {"Right again", VK_RIGHT, start + 1.0f / fps + 1.0f / fps},
               {"Left", VK_LEFT, start + 1.0f / fps + 1.0f / fps - 1.0f / fps},
               {"End", VK_END, 1.5f},
               {"Home", VK_HOME, 0.5f}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    HeadlessKeyPress(c.key);
    PumpThroughProgram();
    EXPECT_FLOAT_EQ(EngGetCurrentTime(), c.expected);
    EXPECT_FLOAT_EQ(TlGetCursorTime(), c.expected) << "the time cursor shows it";
    EXPECT_EQ(::GetFocus(), line) << "the keys stay with the time line";
  }
  EXPECT_TRUE(DocIsModified(DocGetCurrent()));
  ::SetFocus(ViewWindow());
  Pump();
  EXPECT_EQ(TlGetFocusMark(), 0);
  // In a view the same keys are the view's again: the time stays.
  HeadlessKeyPress(VK_END);
  PumpThroughProgram();
  EXPECT_FLOAT_EQ(EngGetCurrentTime(), 0.5f);
  // Closed while it has the keys, the time line gives them up with its mark.
  // (At the place of the first click a moment ago, this one may come as the
  // second of a double click; that gives the keys as well.)
  HeadlessClick(corner.x, corner.y);
  PumpThroughProgram();
  ASSERT_EQ(::GetFocus(), line);
  TlHideWindow();
  Pump();
  EXPECT_NE(::GetFocus(), line);
  EXPECT_EQ(TlGetFocusMark(), 0);
}

TEST_F(ViewKeysTest, AltWTakesEveryViewsRectangleFromItsWindowAgain) {
  struct Kept {
    View3D* view;
    MacRect rect;
  };
  std::vector<Kept> kept;
  for (View3D* v = EngGetViewList(); v; v = v->next) {
    kept.push_back({v, v->rect});
    v->rect = MacRect{1, 2, 3, 4};
  }
  ASSERT_GE(kept.size(), 2u);
  HWND view = ViewWindow();
  ASSERT_NE(view, nullptr);
  ::PostMessageA(view, WM_SYSKEYDOWN, 'W', LPARAM(1) << 29 | 1);
  PumpThroughProgram();
  for (const Kept& k : kept) {
    EXPECT_EQ(k.view->rect.top, k.rect.top);
    EXPECT_EQ(k.view->rect.left, k.rect.left);
    EXPECT_EQ(k.view->rect.bottom, k.rect.bottom);
    EXPECT_EQ(k.view->rect.right, k.rect.right);
  }
}

// Alt with 3 (or N) in the camera view's window selects its control state
// 3 and marks the scene changed; Alt with B selects state 4.
TEST_F(ViewKeysTest, AltWithAStateKeySelectsTheCameraWindowsControlState) {
  View3D* camera = nullptr;
  for (View3D* v = EngGetViewList(); v && !camera; v = v->next)
    if (v->kind == kViewKindCamera) camera = v;
  ASSERT_NE(camera, nullptr);
  ASSERT_NE(camera->port, nullptr);
  HWND window = camera->port->window;
  ASSERT_NE(window, nullptr);
  SceneDoc doc = DocGetCurrent();
  ASSERT_NE(doc, nullptr);
  DocClearModified();
  ::PostMessageA(window, WM_SYSKEYDOWN, '3', LPARAM(1) << 29 | 1);
  PumpThroughProgram();
  EXPECT_EQ(camera->controlToggle, 3);
  EXPECT_TRUE(DocIsModified(doc));
  ::PostMessageA(window, WM_SYSKEYDOWN, 'B', LPARAM(1) << 29 | 1);
  PumpThroughProgram();
  EXPECT_EQ(camera->controlToggle, 4);
}

// The camera view's drawing-mode choice 4 (mode 4, shaded quality 2,
// smooth) and its antialiasing switch are what the next render starts
// from.
TEST_F(ViewKeysTest, TheCameraViewsModeAndAntialiasingBecomeTheRenderSettings) {
  View3D* camera = nullptr;
  for (View3D* v = EngGetViewList(); v && !camera; v = v->next)
    if (v->kind == kViewKindCamera) camera = v;
  ASSERT_NE(camera, nullptr) << "a new scene has its camera view";
  ASSERT_NE(PrefsGetRenderSettings(), nullptr);
  Command(kCmdModeChoice4);
  ViewRenderBlock block = StoredRenderBlock();
  EXPECT_EQ(block.outputMode, 4);
  EXPECT_EQ(block.settings.mode, 2);
  EXPECT_EQ(block.settings.shading, 1);
  const int16_t before = block.settings.antialias;
  Command(kCmdAntialias);
  block = StoredRenderBlock();
  EXPECT_NE(block.settings.antialias, before);
  if (block.settings.antialias) EXPECT_FLOAT_EQ(block.settings.spareFactor, 0.2f);
  Command(kCmdAntialias);
  EXPECT_EQ(StoredRenderBlock().settings.antialias, before);
}

// What the idle hook saw while a modal tool dialog ran.
struct ToolDialogSeen {
  int calls = 0;
  int openWhileRunning = -1;
  size_t windowsBefore = 0;
  size_t windowsAfterSecondCommand = 0;
  bool trfCurrent = false;
  HWND frame = nullptr;
  bool again = false;  // the views command once more while the dialog runs
};

BOOL EndToolDialog(void* context) {
  auto* seen = static_cast<ToolDialogSeen*>(context);
  if (seen->calls++ > 0) return FALSE;
  seen->openWhileRunning = gShellCmdHooks.viewsDialogIsOpen ? gShellCmdHooks.viewsDialogIsOpen() : -1;
  seen->trfCurrent = CSettingsTabDlg::Current() != nullptr;
  seen->windowsBefore = HeadlessShownWindows().size();
  if (seen->again) ::SendMessageA(seen->frame, WM_COMMAND, kCmdViewsDialog, 0);
  seen->windowsAfterSecondCommand = HeadlessShownWindows().size();
  // The frame's window going takes the tool dialogs first.
  if (gSceneFrameHooks.destroyToolDialogs) gSceneFrameHooks.destroyToolDialogs();
  return TRUE;
}

TEST_F(ViewKeysTest, TheViewsDialogIsKnownWhileItRunsAndGoesWithTheFramesWindow) {
  ASSERT_NE(gShellCmdHooks.viewsDialogIsOpen, nullptr);
  EXPECT_EQ(gShellCmdHooks.viewsDialogIsOpen(), 0);
  ToolDialogSeen seen;
  seen.frame = FrameWindow();
  seen.again = true;
  HeadlessSetIdleHook(EndToolDialog, &seen);
  Command(kCmdViewsDialog);
  HeadlessSetIdleHook(nullptr, nullptr);
  ASSERT_GE(seen.calls, 1) << "the dialog ran its loop";
  EXPECT_EQ(seen.openWhileRunning, 1);
  EXPECT_EQ(seen.windowsAfterSecondCommand, seen.windowsBefore) << "no second views dialog";
  EXPECT_EQ(gShellCmdHooks.viewsDialogIsOpen(), 0);
}

TEST_F(ViewKeysTest, TheTransformEditorGoesWithTheFramesWindow) {
  SceneObject* box = EngNewObject(kObjCube);
  ASSERT_NE(box, nullptr);
  EngAppendTopLevel(box);
  EngClearSelection();
  EngSelectObject(box);
  ToolDialogSeen seen;
  HeadlessSetIdleHook(EndToolDialog, &seen);
  Command(kCmdTransformEditor);
  HeadlessSetIdleHook(nullptr, nullptr);
  ASSERT_GE(seen.calls, 1);
  EXPECT_TRUE(seen.trfCurrent) << "the editor's dialog ran";
  EXPECT_EQ(CSettingsTabDlg::Current(), nullptr);
}

// Waits for a file another process writes (its content once it holds a
// line), at most about ten seconds.
std::string WaitForLine(const std::string& path) {
  for (int i = 0; i < 1000; ++i) {
    const std::string text = testsupport::ReadFileBytes(path);
    if (!text.empty() && text.back() == '\n') return text;
    const timespec pause{0, 10 * 1000 * 1000};
    nanosleep(&pause, nullptr);
  }
  return testsupport::ReadFileBytes(path);
}

// The media browser is the configured programs folder's program: it starts
// without a shell, its path one word however many blanks it holds.
TEST_F(ViewKeysTest, TheMediaBrowserStartsFromTheProgramsFolderWithoutAShell) {
  testsupport::ScratchDir scratch;
  const std::string programs = scratch.path() + "/media programs $HOME";
  ASSERT_EQ(::mkdir(programs.c_str(), 0755), 0);
  const std::string marker = programs + "/started.txt";
  const std::string script = "#!/bin/sh\nprintf '%s|' \"$0\" \"$@\" > \"$(dirname \"$0\")/started.tmp\"\n"
                             "printf '\\n' >> \"$(dirname \"$0\")/started.tmp\"\n"
                             "mv \"$(dirname \"$0\")/started.tmp\" \"$(dirname \"$0\")/started.txt\"\n";
  char buffer[MAX_PATH];
  ASSERT_GT(CfgGetAppIniPath(buffer, sizeof buffer), 0);
  const std::string ini = buffer;
  char former[MAX_PATH] = {};
  GetPrivateProfileStringA("Config", "ProgramsDir", "", former, sizeof former, ini.c_str());
  ASSERT_TRUE(WritePrivateProfileStringA("Config", "ProgramsDir", programs.c_str(), ini.c_str()));
  CfgResetForTests();
  ASSERT_GT(CfgGetMediaBrowserPath(buffer, sizeof buffer), 0);
  const std::string browser = buffer;
  // Not installed yet: nothing starts.
  EXPECT_FALSE(CfgStartMediaBrowser());
  testsupport::WriteFileBytes(browser, script);
  ASSERT_EQ(::chmod(browser.c_str(), 0755), 0);
  EXPECT_TRUE(CfgStartMediaBrowser());
  EXPECT_EQ(WaitForLine(marker), browser + "|-nowelcome|\n");
  WritePrivateProfileStringA("Config", "ProgramsDir", former[0] ? former : nullptr, ini.c_str());
  CfgResetForTests();
}

// The frame's program start takes its words as they are.
TEST_F(ViewKeysTest, ProgramsStartFromTheirWordsAndAMissingOneIsAFailure) {
  ASSERT_NE(gShellCmdHooks.startProgram, nullptr);
  testsupport::ScratchDir scratch;
  const std::string marker = scratch.file("words.txt");
  const std::string line = "printf '%s|' \"$@\" > '" + marker + ".tmp'; printf '\\n' >> '" + marker + ".tmp'; mv '" +
                           marker + ".tmp' '" + marker + "'";
  const char* words[] = {"sh", "-c", line.c_str(), "sh", "a b", "$HOME", "\"q\""};
  EXPECT_EQ(gShellCmdHooks.startProgram(words, 7), 1);
  EXPECT_EQ(WaitForLine(marker), "a b|$HOME|\"q\"|\n");
  const std::string missing = scratch.file("no such program");
  const char* none[] = {missing.c_str()};
  EXPECT_EQ(gShellCmdHooks.startProgram(none, 1), 0);
}

// The tool palette's port is bound to the application's view window, so
// that making it current gives it a device context to draw in.
TEST_F(ViewKeysTest, TheToolPalettesPortHasTheApplicationsViewWindow) {
  WindowPtr palette = TbGetToolPalette();
  ASSERT_NE(palette, nullptr);
  ASSERT_NE(App().DebugView(), nullptr);
  EXPECT_EQ(palette->window, App().DebugView()->GetSafeHwnd());
  GrafPort* saved = nullptr;
  GetPort(&saved);
  SetPort(palette);
  EXPECT_NE(TbCurrentDC(), nullptr);
  TbDrawToolPalette(palette);
  SetPort(saved);
}

}  // namespace
