// The hooks that reach the scene frame, on the frame the application object
// makes at start-up: the status bar's text and the progress control of the
// long operations and of the view redraw, the views at positions 1-4 and
// the splitters, the active view, Undo and Redo, messages over the frame,
// a read document's pending record reaching the first view, and quitting.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>

#include "app/edit/viewhooks.h"
#include "app/edit/vwredraw.h"
#include "app/edit/vwwindows.h"
#include "app/shell/connect.h"
#include "app/shell/scenedoc.h"
#include "engine/object.h"
#include "engine/tree.h"
#include "mac/alerts.h"
#include "mac/appstate.h"
#include "mac/progress.h"
#include "mac/regions.h"
#include "mac/resources.h"
#include "mac/shellhooks.h"
#include "mac/toolpal.h"
#include "platform/comctl/commctrl.h"
#include "platform/kernel/fileapi.h"
#include "platform/mfc/archive.h"
#include "platform/mfc/file.h"
#include "platform/mfc/module.h"
#include "platform/mfc/statusbar.h"
#include "platform/resource/libloader.h"
#include "render/view.h"
#include "scene/docmenu.h"
#include "scene/dochooks.h"
#include "scene/document.h"
#include "scene/renderhooks.h"
#include "scene/rendersetup.h"
#include "scene/undo.h"
#include "tests/app/shell/app/appfixture.h"
#include "tests/support/testsupport.h"

namespace apptest {
namespace {

std::string Text(const unsigned char* s) { return std::string((const char*)s + 1, s[0]); }

void ToPascal(const char* text, Str255 out) {
  const size_t n = std::strlen(text);
  out[0] = (unsigned char)n;
  std::memcpy(out + 1, text, n);
}

class FrameHooksTest : public AppTest {
 protected:
  void SetUp() override {
    AppTest::SetUp();
    SetStartupMode(0);
    ASSERT_TRUE(Start(app_));
    ASSERT_NE(AppMainFrame, nullptr);
    frame_ = AppMainFrame;
    ASSERT_TRUE(::IsWindow(frame_->GetSafeHwnd()));
    bar_ = frame_->GetStatusBar();
    ASSERT_NE(bar_, nullptr);
    progress_ = frame_->GetProgressWindow();
    ASSERT_NE(progress_, nullptr);
    Pump();
  }
  void TearDown() override {
    // Closing asks about a modified scene; these scenes are not kept.
    for (SceneDoc d = DocGetCurrent(); d; d = DocNext(d)) (*d)->modified = 0;
    if (!stopped_) Stop(app_);
    AppTest::TearDown();
  }
  // A new scene through the engine's File menu, its views in the panes.
  void NewScene() {
    ASSERT_EQ(DocFileMenu(kFileItemNew), 0);
    Pump();
  }
  RECT ProgressRectInBar() {
    RECT r;
    ::GetWindowRect(progress_, &r);
    POINT a{r.left, r.top}, b{r.right, r.bottom};
    ::ScreenToClient(bar_->GetSafeHwnd(), &a);
    ::ScreenToClient(bar_->GetSafeHwnd(), &b);
    return RECT{a.x, a.y, b.x, b.y};
  }

  CVexaApp app_;
  CSceneFrame* frame_ = nullptr;
  CStatusBar* bar_ = nullptr;
  HWND progress_ = nullptr;
  bool stopped_ = false;
};

TEST_F(FrameHooksTest, StatusTextReachesTheFirstPane) {
  const TbShellHooks& shell = TbGetShellHooks();
  EXPECT_EQ(shell.sceneFrameWindow(), frame_->GetSafeHwnd());
  shell.setStatusText("Reading scene");
  EXPECT_EQ(std::string((LPCSTR)bar_->GetPaneText(0)), "Reading scene");
  char buffer[64];
  shell.getStatusText(buffer, sizeof buffer);
  EXPECT_STREQ(buffer, "Reading scene");
  char cut[5];
  shell.getStatusText(cut, sizeof cut);
  EXPECT_STREQ(cut, "Read");

  RECT r{}, client{};
  ASSERT_TRUE(shell.statusBarRect(&r));
  ::GetClientRect(bar_->GetSafeHwnd(), &client);
  EXPECT_TRUE(::EqualRect(&r, &client));
  EXPECT_GT(r.right, 100);
  const int32_t narrow = shell.statusTextWidth("Hi");
  EXPECT_GT(narrow, 0);
  EXPECT_GT(shell.statusTextWidth("Hi there, a longer text"), narrow);
  EXPECT_EQ(shell.statusTextWidth(""), 0);
}

TEST_F(FrameHooksTest, LongOperationProgressShowsMovesAndHidesTheControl) {
  const TbShellHooks& shell = TbGetShellHooks();
  shell.setStatusText("Ready");
  Str255 message;
  ToPascal("Loading", message);
  TbProgressBegin(message, 200.0f);
  EXPECT_TRUE(::IsWindowVisible(progress_));
  EXPECT_EQ(std::string((LPCSTR)bar_->GetPaneText(0)), "Loading");
  RECT bar{};
  shell.statusBarRect(&bar);
  const RECT at = ProgressRectInBar();
  const int32_t width = std::max<int32_t>((bar.right - bar.left) / 4, 50);
  EXPECT_EQ(at.left, shell.statusTextWidth("Loading") + 20);
  EXPECT_EQ(at.right - at.left, width);
  EXPECT_EQ(at.top, bar.top + 4);
  EXPECT_EQ(at.bottom, bar.bottom - 2);
  EXPECT_EQ(::SendMessageA(progress_, PBM_GETPOS, 0, 0), 0);

  KernelClockAdvance(10);
  TbProgressStep(50.0f);
  EXPECT_EQ(::SendMessageA(progress_, PBM_GETPOS, 0, 0), kProgressScale / 4);
  TbProgressEnd();
  EXPECT_FALSE(::IsWindowVisible(progress_));
  EXPECT_EQ(std::string((LPCSTR)bar_->GetPaneText(0)), "Ready");
}

TEST_F(FrameHooksTest, RedrawProgressShowsTheViewsNameAndGivesThePaneBack) {
  NewScene();
  View3D* view = VwPaneView(1);
  ASSERT_NE(view, nullptr);
  TbGetShellHooks().setStatusText("Ready");
  KernelClockAdvance(100);
  VwProgressBegin(view);
  Str255 prefix;
  TbGetString(kVwTxtProgress, prefix);
  EXPECT_EQ(std::string((LPCSTR)bar_->GetPaneText(0)), Text(prefix) + Text(view->name));
  EXPECT_TRUE(::IsWindowVisible(progress_));
  EXPECT_EQ(::SendMessageA(progress_, PBM_GETRANGE, FALSE, 0), 100);
  // Shown after 60 ms, moved after every 15 ms.
  KernelClockAdvance(70);
  VwProgressUpdate(0.25f);
  KernelClockAdvance(20);
  VwProgressUpdate(0.5f);
  EXPECT_EQ(::SendMessageA(progress_, PBM_GETPOS, 0, 0), 50);
  VwProgressEnd();
  EXPECT_FALSE(::IsWindowVisible(progress_));
  EXPECT_EQ(std::string((LPCSTR)bar_->GetPaneText(0)), "Ready");
}

TEST_F(FrameHooksTest, ANewScenesViewsAreTheFramesFourViews) {
  NewScene();
  for (int32_t position = 1; position <= 4; ++position) {
    SCOPED_TRACE(position);
    CSceneView* scene = frame_->GetViewPane(position);
    ASSERT_NE(scene, nullptr);
    EXPECT_EQ(gVwHooks.paneWindow(position), scene->GetSafeHwnd());
    View3D* v = gVwHooks.paneView(position);
    ASSERT_NE(v, nullptr);
    ASSERT_NE(v->port, nullptr);
    EXPECT_EQ(v->port->window, scene->GetSafeHwnd());
    EXPECT_EQ(scene->GetMacPort(), v->port);
    EXPECT_EQ(gRenderHooks.isViewPaneOrSplitter(scene->GetSafeHwnd()), 1);
  }
  EXPECT_EQ(gVwHooks.paneWindow(5), nullptr);
  // The camera view is at position 1: the render settings read it.
  EXPECT_EQ(gRenderSetupHooks.currentView(), VwPaneView(1));
  EXPECT_EQ(VwPaneView(1)->kind, kViewKindCamera);
  EXPECT_EQ(gRenderHooks.isViewPaneOrSplitter(frame_->Layouts().Outer().GetSafeHwnd()), 1);
  EXPECT_EQ(gRenderHooks.isViewPaneOrSplitter(frame_->GetSafeHwnd()), 0);
  EXPECT_EQ(gRenderHooks.isViewPaneOrSplitter(nullptr), 0);
  EXPECT_EQ(gRenderHooks.hasMainFrame(), 1);
}

TEST_F(FrameHooksTest, TheActiveViewIsTheFramesActiveSceneView) {
  NewScene();
  CSceneView* second = frame_->GetViewPane(2);
  ASSERT_NE(second, nullptr);
  frame_->SetActiveView(second);
  EXPECT_EQ(gVwHooks.isActiveView(VwPaneView(2)), 1);
  EXPECT_EQ(gVwHooks.isActiveView(VwPaneView(1)), 0);
  EXPECT_EQ(gVwHooks.isActiveView(nullptr), 0);
}

// A view whose drawing failed in the cheap modes is closed: its pane
// window hidden, its slot given back.
TEST_F(FrameHooksTest, AClosedViewsPaneIsHidden) {
  NewScene();
  View3D* v = VwPaneView(2);
  ASSERT_NE(v, nullptr);
  HWND pane = frame_->GetViewPane(2)->GetSafeHwnd();
  ASSERT_TRUE(::IsWindowVisible(pane));
  ASSERT_GE(v->slot, 0);
  gVwHooks.closeView(v);
  EXPECT_FALSE(::IsWindowVisible(pane));
  EXPECT_EQ(v->shown, 0);
  EXPECT_EQ(v->slot, -1);
}

TEST_F(FrameHooksTest, UndoAndRedoStateReachTheFrame) {
  NewScene();
  UndoReset();
  EXPECT_FALSE(frame_->UndoAvailable());
  SceneObject* cube = EngNewObject(kObjCube);
  ASSERT_NE(cube, nullptr);
  gDocHooks.insertObjectWithUndo(cube);
  EXPECT_TRUE(frame_->UndoAvailable());
  EXPECT_FALSE(frame_->RedoAvailable());
  Str255 kind;
  UndoKindName(12, kind);
  EXPECT_NE(std::string(frame_->UndoText()).find(Text(kind)), std::string::npos);
  UndoUndo();
  EXPECT_FALSE(frame_->UndoAvailable());
  EXPECT_TRUE(frame_->RedoAvailable());
  EXPECT_NE(std::string(frame_->RedoText()).find(Text(kind)), std::string::npos);
}

TEST_F(FrameHooksTest, StopMessagesAndToolWindowsBelongToTheFrame) {
  HeadlessClearMessageBoxes();
  gDocHooks.showStopMessage(176);
  ASSERT_EQ(HeadlessMessageBoxes().size(), 1u);
  EXPECT_EQ(HeadlessMessageBoxes()[0].owner, frame_->GetSafeHwnd());
  EXPECT_NE(HeadlessMessageBoxes()[0].type & MB_ICONERROR, 0u);

  WindowPtr palette = TbGetToolPalette();
  ASSERT_NE(palette, nullptr);
  if (palette->window) {
    EXPECT_EQ(gRenderHooks.isToolWindow(palette->window), 1);
    int32_t visible = -1;
    RECT r{};
    EXPECT_EQ(gDocHooks.toolWindowState(kToolWinToolbox, &visible, &r), 0);
    EXPECT_EQ(visible, ::IsWindowVisible(palette->window) ? 1 : 0);
  }
  EXPECT_EQ(gRenderHooks.isToolWindow(frame_->GetSafeHwnd()), 0);
  int32_t visible = -1;
  EXPECT_EQ(gDocHooks.toolWindowState(kToolWinTimeLine, &visible, nullptr), 0);
  EXPECT_EQ(visible, 0);
}

// A scene file read by the class library's open leaves a pending record;
// the frame's first view completes it: it becomes the engine's current
// document with its views in the frame's panes.
TEST_F(FrameHooksTest, AReadDocumentsPendingRecordReachesTheFirstView) {
  NewScene();
  SceneDoc made = DocGetCurrent();
  ASSERT_NE(made, nullptr);
  DocSaveState();
  testsupport::ScratchDir dir;
  const std::string path = dir.file("read.k3d");
  {
    CSceneDoc writer;
    CFile file;
    ASSERT_TRUE(file.Open(path.c_str(), CFile::modeCreate | CFile::modeWrite));
    CArchive ar(&file, CArchive::store);
    writer.Serialize(ar);
    ar.Close();
    file.Close();
  }
  CDocument* opened = app_.OpenDocumentFile(path.c_str());
  ASSERT_NE(opened, nullptr);
  Pump();
  auto* doc = dynamic_cast<CSceneDoc*>(opened);
  ASSERT_NE(doc, nullptr);
  EXPECT_EQ(doc->GetPendingRecord(), nullptr);
  SceneDoc current = DocGetCurrent();
  ASSERT_NE(current, nullptr);
  EXPECT_NE(current, made);
  View3D* first = VwPaneView(1);
  ASSERT_NE(first, nullptr);
  EXPECT_EQ(first->kind, kViewKindCamera);
  ASSERT_NE(first->port, nullptr);
  EXPECT_EQ(first->port->window, frame_->GetViewPane(1)->GetSafeHwnd());
}

// Views of the list whose picture is out of date.
int OutOfDate() {
  int n = 0;
  for (View3D* v = EngGetViewList(); v; v = EngViewNext(v))
    if (v->port && v->shown && v->invalid && !EmptyRgn(v->invalid)) ++n;
  return n;
}

// The application's idle step runs the engine's idle tasks, which draw one
// out-of-date view per call, and none while no document is open.
TEST_F(FrameHooksTest, EachIdleCallDrawsOneOutOfDateView) {
  NewScene();
  EngInvalidateAllViews();
  const int stale = OutOfDate();
  ASSERT_GE(stale, 2);
  TbSetModeFlags(MODE_NO_DOCUMENT, 1);
  app_.OnIdle(0);
  EXPECT_EQ(OutOfDate(), stale);
  TbSetModeFlags(MODE_NO_DOCUMENT, 0);
  for (int left = stale - 1; left >= 0; --left) {
    app_.OnIdle(1);
    EXPECT_EQ(OutOfDate(), left);
  }
}

// The class library's strings come from the resource library the
// application made current.
TEST_F(FrameHooksTest, ClassLibraryStringsComeFromTheResourceLibrary) {
  EXPECT_EQ(AfxGetResourceHandle(), AppResourceInstance);
  ASSERT_NE(AppResourceInstance, nullptr);
  for (UINT id : {61697u, 290u, 57344u}) {
    SCOPED_TRACE(id);
    char expected[512] = {};
    ASSERT_GT(LoadStringA(AppResourceInstance, id, expected, sizeof expected), 0);
    CString text;
    ASSERT_TRUE(text.LoadString(id));
    EXPECT_STREQ((LPCSTR)text, expected);
  }
}

TEST_F(FrameHooksTest, QuittingShutsTheEngineDownAndClosesTheFrame) {
  HWND window = frame_->GetSafeHwnd();
  std::remove(ConfigFile("prefs.bin").c_str());
  EXPECT_EQ(DocFileMenu(kFileItemQuit), 1);
  // The preferences were written by the engine's shut-down.
  EXPECT_NE(GetFileAttributesA(ConfigFile("prefs.bin").c_str()), INVALID_FILE_ATTRIBUTES);
  Pump();
  EXPECT_FALSE(::IsWindow(window));
  // Without a frame every frame hook answers "nothing there".
  EXPECT_EQ(TbSceneFrameWindow(), nullptr);
  EXPECT_EQ(gVwHooks.paneWindow(1), nullptr);
  EXPECT_EQ(gRenderHooks.hasMainFrame(), 0);
  RECT r;
  EXPECT_FALSE(TbGetShellHooks().statusBarRect(&r));
  stopped_ = true;
  app_.ExitInstance();
}

}  // namespace
}  // namespace apptest
