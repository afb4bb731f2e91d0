// The views' keys and the calls the start-up connects behind them, on the
// started program: keys typed in a scene view go through the program's own
// message loop to the view's shortcuts (Backspace or Delete deletes the selection,
// Alt+W takes every view's rectangle from its window again); the camera
// view's drawing-mode and antialiasing commands become the preferences'
// render settings; the views dialog and the transform editor are known
// while they run and go with the frame's window; the media browser and
// other programs start without a shell; the tool palette's port has a
// window.
#include <sys/stat.h>
#include <time.h>

#include <cstdio>
#include <string>

#include "app/dialogs/trfdlg.h"
#include "engine/object.h"
#include "engine/selection.h"
#include "engine/tree.h"
#include "mac/ports.h"
#include "mac/toolpal.h"
#include "platform/kernel/profile.h"
#include "render/view.h"
#include "scene/document.h"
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
