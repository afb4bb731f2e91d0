// Start-up and shut-down of the application object: the order of the
// steps and of the engine's start, the embedding and automation switches,
// a missing resource library, the start-up document modes, and the exit.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

#include "app/edit/vwwindows.h"
#include "app/shell/engstart.h"
#include "app/shell/scenedoc.h"
#include "appfixture.h"
#include "platform/mfc/archive.h"
#include "platform/mfc/file.h"
#include "suite/controls/ddgrid.h"
#include "suite/controls/glb.h"
#include "suite/ui/settings.h"
#include "tests/support/testsupport.h"
#include "fontman/fontman.h"
#include "mac/appstate.h"
#include "scene/dochooks.h"
#include "platform/comdlg/commdlg.h"
#include "platform/kernel/fileapi.h"
#include "platform/kernel/profile.h"
#include "platform/mfc/doctempl.h"
#include "platform/mfc/oletmpl.h"
#include "platform/registry/registry.h"
#include "raster/rbdisplay.h"
#include "raster/rbengine.h"
#include "render/driver.h"
#include "render/view.h"
#include "scene/document.h"
#include "scene/eventloop.h"
#include "suite/runtime/config.h"
#include "suite/runtime/wlib.h"

namespace apptest {
namespace {

// Where each name stands in the record (-1: missing).
int IndexOf(const std::vector<std::string>& steps, const std::string& name) {
  auto it = std::find(steps.begin(), steps.end(), name);
  return it == steps.end() ? -1 : int(it - steps.begin());
}

class StartupTest : public AppTest {};

TEST_F(StartupTest, StepsRunInTheirOrderAndLeaveTheProgramRunning) {
  AppEngineHooks engine = AppGetEngineHooks();
  engine.installDialogCallbacks = [] { Steps().push_back("dialog callbacks"); };
  engine.shopInit = [] { Steps().push_back("shop state"); };
  AppSetEngineHooks(&engine);
  hooks_.rasterDisplay = []() -> void* {
    Steps().push_back("RasterDisplay");
    return nullptr;
  };
  hooks_.clrUiOpenContext = [](void*, const char*, int32_t, int32_t) -> void* {
    Steps().push_back("ClrUiOpenContext");
    return nullptr;
  };
  AppSetStartHooks(&hooks_);
  const LONG oleBefore = AfxOleInitCount();
  const int rasterBefore = RasterOpenCount();

  CVexaApp app;
  ASSERT_TRUE(Start(app));
  const std::vector<std::string> expected = {
      "resource library", "product folder", "OLE", "recent files", "scene template", "shop template", "switches",
      "splash", "suite libraries", "MruCtrlRegister", "GlbRegister", "library settings", "display", "RasterDisplay",
      "import bridge", "numbox", "shell registration", "template server", "first document", "frame",
      "engine start", "dialog callbacks", "shop state", "debug window", "rollup manager", "status bar", "toolbars",
      "progress control", "timer", "run state", "splash close"};
  EXPECT_EQ(Steps(), expected);
  // No display record: the colour context is not asked for.
  EXPECT_EQ(IndexOf(Steps(), "ClrUiOpenContext"), -1);

  // What the steps leave.
  EXPECT_EQ(AfxOleInitCount(), oleBefore + 1);
  EXPECT_GT(RasterOpenCount(), rasterBefore);
  EXPECT_TRUE(WLibIsInitialised());
  EXPECT_TRUE(FmIsRunning());
  // The suite's own window classes, which dialog templates name.
  WNDCLASSA wc{};
  EXPECT_TRUE(GetClassInfoA(WLibGetResourceHandle(), MRUCONTROL_CLASS, &wc));
  EXPECT_TRUE(GetClassInfoA(WLibGetResourceHandle(), GLB_CLASS, &wc));
  ASSERT_NE(AppMainFrame, nullptr);
  EXPECT_TRUE(::IsWindow(AppMainFrame->GetSafeHwnd()));
  EXPECT_EQ(app.m_pMainWnd, static_cast<CWnd*>(AppMainFrame));
  EXPECT_NE(app.DebugView(), nullptr);
  EXPECT_EQ(AppGetRunning(), 1);
  EXPECT_FALSE(TbTestModeFlags(0x100000));
  EXPECT_FALSE(TbTestModeFlags(0x80000));
  EXPECT_FALSE(TbTestModeFlags(0x200000));
  // The profile is the product folder's text 291; the empty command line
  // went to Debug.ini's section without a name.
  EXPECT_EQ(std::string(app.m_pszProfileName), ConfigFolder() + "/kinra3d.ini");
  EXPECT_EQ(ProfileValue(ConfigFile("Debug.ini"), "Debug", "Frame Creation"), "Here");
  char buffer[64] = "unset";
  GetPrivateProfileStringA("", "InitInstance : - command line", "unset", buffer, sizeof buffer,
                           ConfigFile("Debug.ini").c_str());
  EXPECT_STREQ(buffer, "");
  // Only the scene type went to the shell's classes.
  char type[64] = "";
  LONG size = sizeof type;
  EXPECT_EQ(RegQueryValueA(HKEY_CLASSES_ROOT, ".k3d", type, &size), 0);
  EXPECT_STREQ(type, "Kinra3D.Scene");

  Stop(app);
  EXPECT_EQ(AppMainFrame, nullptr);
  EXPECT_EQ(AppResourceInstance, nullptr);
  EXPECT_FALSE(WLibIsInitialised());
  EXPECT_FALSE(FmIsRunning());
  EXPECT_EQ(RasterOpenCount(), rasterBefore);
  EXPECT_EQ(AppGetRunning(), 0);
}

// Without a test's own display hooks the start-up makes the raster
// engine's record of the screen, with its dither screen, and the exit
// frees it before the engine closes.
TEST_F(StartupTest, TheDisplayStepMakesTheScreensRecordAndTheExitFreesIt) {
  AppSetStartHooks(&hooks_);
  CVexaApp app;
  ASSERT_TRUE(Start(app));
  auto* display = static_cast<RasterDisplay*>(AppRasterDisplay);
  ASSERT_NE(display, nullptr);
  EXPECT_NE(display->screen, nullptr);
  EXPECT_EQ(RasterSetDisplayHalftone(display, RasterGetDisplayHalftone(display)), 1);
  Stop(app);
  EXPECT_EQ(AppRasterDisplay, nullptr);
}

struct SwitchCase {
  const char* commandLine;
  uint32_t runMode;
};

class SwitchTest : public AppTest, public ::testing::WithParamInterface<SwitchCase> {};

TEST_P(SwitchTest, EmbeddingAndAutomationRegisterTheFactoriesAndEnd) {
  static int factories = 0;
  factories = 0;
  hooks_.registerClassFactories = [] { ++factories; };
  AppSetStartHooks(&hooks_);
  const LONG registered = COleTemplateServer::RegisterAllCount();

  CVexaApp app;
  EXPECT_FALSE(Start(app, GetParam().commandLine));
  EXPECT_EQ(app.RunMode(), GetParam().runMode);
  EXPECT_EQ(COleTemplateServer::RegisterAllCount(), registered + 1);
  EXPECT_EQ(factories, 1);
  EXPECT_EQ(app.TemplateServer().GetTemplate(), static_cast<CDocTemplate*>(app.SceneTemplate()));
  // No splash, no Debug.ini entry, no frame, not running.
  EXPECT_FALSE(app.SplashShown());
  EXPECT_EQ(IndexOf(Steps(), "splash"), -1);
  EXPECT_EQ(IndexOf(Steps(), "first document"), -1);
  EXPECT_EQ(ProfileValue(ConfigFile("Debug.ini"), "", "InitInstance : - command line"), "");
  EXPECT_EQ(GetFileAttributesA(ConfigFile("Debug.ini").c_str()), 0xFFFFFFFFu);
  EXPECT_EQ(AppMainFrame, nullptr);
  EXPECT_EQ(AppGetRunning(), 0);
  EXPECT_EQ(app.ExitInstance(), 0);
}

INSTANTIATE_TEST_SUITE_P(Switches, SwitchTest,
                         ::testing::Values(SwitchCase{"-Embedding", kRunEmbedded},
                                           SwitchCase{"/Embedding", kRunEmbedded},
                                           SwitchCase{"-Automation", kRunAutomated}));

TEST_F(StartupTest, NoResourceLibraryEndsStartUpWithZero) {
  AppSetResourceLibraryName((ConfigFolder() + "/missing.dll").c_str());
  CVexaApp app;
  std::string exe = "kinra3d";
  char* argv[] = {exe.data()};
  EXPECT_EQ(AfxWinMain(&app, 1, argv), 0);
  // The loader said which file it missed; nothing after the first step ran.
  ASSERT_FALSE(HeadlessMessageBoxes().empty());
  EXPECT_NE(HeadlessMessageBoxes().back().text.find("missing.dll"), std::string::npos);
  EXPECT_EQ(Steps(), std::vector<std::string>{"resource library"});
  EXPECT_EQ(AppResourceInstance, nullptr);
  EXPECT_EQ(AppMainFrame, nullptr);
}

// A configuration folder moved or copied to another place keeps the
// registry value that names the folder it came from: the start takes the
// folder it runs in again, without a warning, and reads its settings there.
TEST_F(StartupTest, AConfigurationMovedFromAnotherFolderIsReadWhereItIs) {
  const char kKey[] = "SOFTWARE\\Halvo\\Sketra\\6.0";
  HKEY key = nullptr;
  ASSERT_EQ(RegCreateKeyExA(HKEY_LOCAL_MACHINE, kKey, 0, nullptr, REG_OPTION_NON_VOLATILE, KEY_ALL_ACCESS, nullptr,
                            &key, nullptr),
            ERROR_SUCCESS);
  const std::string gone = ConfigFolder() + "/moved-away";
  ASSERT_EQ(RegSetValueExA(key, "ConfigDir", 0, REG_SZ, reinterpret_cast<const BYTE*>(gone.c_str()),
                           DWORD(gone.size() + 1)),
            ERROR_SUCCESS);
  CfgResetForTests();
  CVexaApp app;
  const bool started = Start(app);
  char folder[MAX_PATH] = "";
  CfgGetConfigDir(folder, sizeof folder);
  char value[MAX_PATH] = "";
  DWORD size = sizeof value - 1;
  RegQueryValueExA(key, "ConfigDir", nullptr, nullptr, reinterpret_cast<LPBYTE>(value), &size);
  if (started) Stop(app);
  // Whatever happened, later tests start on the folder they run in.
  const std::string here = ConfigFolder();
  RegSetValueExA(key, "ConfigDir", 0, REG_SZ, reinterpret_cast<const BYTE*>(here.c_str()), DWORD(here.size() + 1));
  RegCloseKey(key);
  CfgResetForTests();

  ASSERT_TRUE(started);
  EXPECT_EQ(std::string(folder), ConfigFolder() + "/");
  EXPECT_EQ(std::string(value), ConfigFolder());
  for (const auto& box : HeadlessMessageBoxes()) ADD_FAILURE() << "a box at start: " << box.text;
}

// A configuration folder that cannot be made (a home folder that is not
// writable): the program starts on a stand-in in its temporary folder and
// says so once, naming both folders.
TEST_F(StartupTest, AConfigurationFolderThatCannotBeMadeIsToldOnceAndStoodInFor) {
  testsupport::ScratchDir dir;
  testsupport::WriteFileBytes(dir.file("file"), "x");
  ASSERT_TRUE(CreateDirectoryA(dir.file("tmp").c_str(), nullptr));
  const std::string config = ConfigFolder();
  const char* oldTmp = getenv("TMPDIR");
  const std::string savedTmp = oldTmp ? oldTmp : "";
  setenv("TMPDIR", dir.file("tmp").c_str(), 1);
  setenv("KINRA3D_CONFIG", dir.file("file/kinra3d").c_str(), 1);
  CfgResetForTests();
  CVexaApp app;
  const bool started = Start(app);
  const std::vector<HeadlessMessageBox> boxes = HeadlessMessageBoxes();
  if (started) Stop(app);
  setenv("KINRA3D_CONFIG", config.c_str(), 1);
  if (oldTmp)
    setenv("TMPDIR", savedTmp.c_str(), 1);
  else
    unsetenv("TMPDIR");
  CfgResetForTests();

  ASSERT_TRUE(started);
  int told = 0;
  for (const auto& box : boxes)
    if (box.text.find("cannot be made") != std::string::npos) {
      ++told;
      EXPECT_NE(box.text.find(dir.file("file/kinra3d")), std::string::npos) << box.text;
      EXPECT_NE(box.text.find(dir.file("tmp") + "/kinra3d-"), std::string::npos) << box.text;
    } else {
      ADD_FAILURE() << "another box at start: " << box.text;
    }
  EXPECT_EQ(told, 1);
}

TEST_F(StartupTest, AQuotedPathWithASpaceOnTheCommandLineOpensThatScene) {
  testsupport::ScratchDir dir;
  ASSERT_TRUE(CreateDirectoryA(dir.file("a b").c_str(), nullptr));
  const std::string path = dir.file("a b/x.k3d");
  {
    // A scene of the program's own, kept as its native data alone.
    CVexaApp app;
    ASSERT_TRUE(Start(app));
    app.OnFileNew();
    ASSERT_NE(DocGetCurrent(), nullptr);
    WriteCurrentScene(path);
    DocClearModified();
    Stop(app);
  }
  const std::string line = "\"" + path + "\"";
  CVexaApp app;
  ASSERT_TRUE(Start(app, line.c_str()));
  ASSERT_NE(AppMainFrame, nullptr);
  CSceneDoc* doc = AppMainFrame->SceneDocument();
  ASSERT_NE(doc, nullptr);
  EXPECT_EQ(std::string(doc->GetPathName()), path);
  EXPECT_NE(DocGetCurrent(), nullptr);
  EXPECT_FALSE(TbTestModeFlags(MODE_NO_DOCUMENT));
  EXPECT_TRUE(HeadlessMessageBoxes().empty());
  // The command line in Debug.ini's section without a name (the profile
  // reader drops one pair of surrounding quotes).
  char buffer[600] = "";
  GetPrivateProfileStringA("", "InitInstance : - command line", "", buffer, sizeof buffer,
                           ConfigFile("Debug.ini").c_str());
  EXPECT_EQ(std::string(buffer), path);
  Stop(app);
}

// The engine's start-up opens nothing in mode 0 (nor in the default mode
// 1); the frame then makes its new scene, so a user starts on a scene of
// four views, named "Untitled".
TEST_F(StartupTest, ModeZeroComesUpWithTheFramesNewScene) {
  SetStartupMode(0);
  CVexaApp app;
  ASSERT_TRUE(Start(app));
  EXPECT_FALSE(TbTestModeFlags(MODE_NO_DOCUMENT));
  ASSERT_NE(DocGetCurrent(), nullptr);
  EXPECT_EQ(DocCount(), 1);
  EXPECT_EQ(DocIsModified(DocGetCurrent()), 0);
  EXPECT_EQ(DocHasFile(DocGetCurrent()), 0);
  ASSERT_NE(AppMainFrame, nullptr);
  EXPECT_TRUE(::IsWindow(AppMainFrame->GetSafeHwnd()));
  Pump();
  char title[128] = "";
  ::GetWindowTextA(AppMainFrame->GetSafeHwnd(), title, sizeof title);
  EXPECT_STREQ(title, "Untitled - Halvo KINRA 3D");
  for (int position = 1; position <= 4; ++position) EXPECT_NE(VwPaneView(position), nullptr) << position;
  Stop(app);
}

// The untouched scene of the start-up gives way to the user's first File
// New or opened scene; one the user changed is asked about first.
TEST_F(StartupTest, TheUntouchedStartSceneGivesWayToTheFirstNewOrOpenedScene) {
  testsupport::ScratchDir dir;
  const std::string path = dir.file("kept.k3d");
  ASSERT_NO_FATAL_FAILURE(WriteStartScene(path));
  struct Case {
    const char* name;
    bool touch;    // a change to the start-up scene first
    bool open;     // a scene file opened (else File > New)
  };
  const Case cases[] = {
      {"new in place of the untouched scene", false, false},
      {"open in place of the untouched scene", false, true},
      {"new after a changed scene", true, false},
      {"open after a changed scene", true, true},
  };
  for (const Case& c : cases) {
    CVexaApp app;
    ASSERT_TRUE(Start(app)) << c.name;
    SceneDoc start = DocGetCurrent();
    ASSERT_NE(start, nullptr) << c.name;
    HeadlessClearMessageBoxes();
    if (c.touch) {
      DocMarkModified();
      // Asked whether to save the changed scene: No.
      HeadlessQueueMessageBoxAnswer(IDNO);
    }
    if (c.open) {
      ASSERT_NE(app.OpenDocumentFile(path.c_str()), nullptr) << c.name;
      EXPECT_EQ(DocHasFile(DocGetCurrent()), 1) << c.name;
    } else {
      app.OnFileNew();
    }
    // The untouched scene goes without a word; a changed one is never
    // dropped without the question.
    if (!c.touch) EXPECT_EQ(DocCount(), 1) << c.name;
    EXPECT_EQ(HeadlessMessageBoxes().size(), c.touch ? 1u : 0u) << c.name;
    EXPECT_FALSE(TbTestModeFlags(MODE_NO_DOCUMENT)) << c.name;
    for (int position = 1; position <= 4; ++position) EXPECT_NE(VwPaneView(position), nullptr) << c.name;
    for (SceneDoc d = DocGetCurrent(); d; d = DocNext(d)) (*d)->modified = 0;
    Stop(app);
  }
}

// A file named on the command line that does not open leaves the one frame
// the start-up made (the engine started once) on a new scene.
TEST_F(StartupTest, AStartOnABadFileKeepsItsOneFrameOnANewScene) {
  testsupport::ScratchDir dir;
  const std::string bad = dir.file("not-a-scene.k3d");
  {
    FILE* f = std::fopen(bad.c_str(), "wb");
    ASSERT_NE(f, nullptr);
    std::fputs("not a scene", f);
    std::fclose(f);
  }
  AppSetStartHooks(&hooks_);
  CVexaApp app;
  ASSERT_TRUE(Start(app, bad.c_str()));
  EXPECT_EQ(std::count(Steps().begin(), Steps().end(), "frame"), 1);
  EXPECT_EQ(std::count(Steps().begin(), Steps().end(), "engine start"), 1);
  ASSERT_NE(DocGetCurrent(), nullptr);
  EXPECT_EQ(DocCount(), 1);
  EXPECT_EQ(DocHasFile(DocGetCurrent()), 0);
  EXPECT_FALSE(HeadlessMessageBoxes().empty());
  for (int position = 1; position <= 4; ++position) EXPECT_NE(VwPaneView(position), nullptr) << position;
  Stop(app);
}

// The file dialog answers OK with the path it is given.
class PathDialogApp : public CVexaApp {
 public:
  BOOL RunFileDialog(OPENFILENAMEA* ofn, BOOL) override {
    std::snprintf(ofn->lpstrFile, ofn->nMaxFile, "%s", path.c_str());
    return TRUE;
  }
  std::string path;
};

// The middle pixel of each view pane as the screen shows it.
std::vector<COLORREF> PaneMiddles() {
  std::vector<COLORREF> middles;
  for (int position = 1; position <= 4; ++position) {
    HWND pane = AppMainFrame->PaneWindow(position);
    RECT r{};
    ::GetClientRect(pane, &r);
    HDC dc = ::GetDC(pane);
    middles.push_back(::GetPixel(dc, r.right / 2, r.bottom / 2));
    ::ReleaseDC(pane, dc);
  }
  return middles;
}

// File > Open of a scene file cut short over the untouched start scene:
// after the message the frame shows a new scene, its four panes tied to
// its views and drawn as before the open, not left with the frame's grey
// (the frame's repaint after the message came after the views were drawn).
TEST_F(StartupTest, AFailedOpenOverTheStartSceneLeavesItsViewsDrawn) {
  testsupport::ScratchDir dir;
  const std::string good = dir.file("good.k3d"), bad = dir.file("cut.k3d");
  ASSERT_NO_FATAL_FAILURE(WriteStartScene(good));
  {
    FILE* in = std::fopen(good.c_str(), "rb");
    ASSERT_NE(in, nullptr);
    std::vector<char> bytes(4096);
    bytes.resize(std::fread(bytes.data(), 1, bytes.size(), in));
    std::fclose(in);
    ASSERT_GT(bytes.size(), 64u);
    bytes.resize(bytes.size() / 2);
    FILE* out = std::fopen(bad.c_str(), "wb");
    ASSERT_NE(out, nullptr);
    std::fwrite(bytes.data(), 1, bytes.size(), out);
    std::fclose(out);
  }
  PathDialogApp app;
  app.path = bad;
  ASSERT_TRUE(Start(app));
  Pump();
  ASSERT_NE(AppMainFrame, nullptr);
  const std::vector<COLORREF> before = PaneMiddles();
  HeadlessClearMessageBoxes();
  app.OnFileOpen();
  EXPECT_EQ(HeadlessMessageBoxes().size(), 1u);
  Pump();
  ASSERT_NE(DocGetCurrent(), nullptr);
  EXPECT_EQ(DocCount(), 1);
  EXPECT_EQ(DocHasFile(DocGetCurrent()), 0);
  EXPECT_FALSE(TbTestModeFlags(MODE_NO_DOCUMENT));
  for (int position = 1; position <= 4; ++position) {
    View3D* view = VwPaneView(position);
    ASSERT_NE(view, nullptr) << position;
    ASSERT_NE(view->port, nullptr) << position;
    EXPECT_EQ(view->port->window, AppMainFrame->PaneWindow(position)) << position;
  }
  EXPECT_EQ(PaneMiddles(), before);
  Stop(app);
}

TEST_F(StartupTest, ModeTwoWithTheChooserCancelledComesUpWithTheFramesNewScene) {
  SetStartupMode(2);
  static int asked = 0;
  asked = 0;
  // The chooser is put in place once the shell's hooks are connected,
  // before the frame starts the engine.
  hooks_.step = [](const char* name) {
    Steps().push_back(name);
    if (std::string(name) == "first document") {
      gDocHooks.getFile = [](int32_t, const OSType*, FileSpec*) -> int32_t {
        ++asked;
        return -128;
      };
    }
  };
  AppSetStartHooks(&hooks_);
  CVexaApp app;
  ASSERT_TRUE(Start(app));
  EXPECT_EQ(asked, 1);
  EXPECT_FALSE(TbTestModeFlags(MODE_NO_DOCUMENT));
  ASSERT_NE(DocGetCurrent(), nullptr);
  EXPECT_EQ(DocCount(), 1);
  ASSERT_NE(AppMainFrame, nullptr);
  EXPECT_TRUE(::IsWindow(AppMainFrame->GetSafeHwnd()));
  Stop(app);
}

TEST_F(StartupTest, IdleRecreatesAMissingTimeLineAndGivesTheFocusBack) {
  static bool exists = true;
  static int opened = 0;
  exists = true;
  opened = 0;
  hooks_.timeLineExists = []() -> int32_t { return exists ? 1 : 0; };
  hooks_.timeLineOpen = [] {
    ++opened;
    exists = true;
  };
  AppSetStartHooks(&hooks_);
  CVexaApp app;
  ASSERT_TRUE(Start(app));
  HWND frame = AppMainFrame->GetSafeHwnd();
  EXPECT_EQ(opened, 0);

  // Another window has the focus when the time line goes.
  HWND other = CreateWindowExA(0, "STATIC", "", WS_POPUP | WS_VISIBLE, 0, 0, 10, 10, nullptr, nullptr, nullptr, nullptr);
  ::SetFocus(other);
  ASSERT_EQ(::GetFocus(), other);
  exists = false;
  app.OnIdle(0);
  EXPECT_EQ(opened, 1);
  // The frame hands the focus on to its active view.
  EXPECT_TRUE(::GetFocus() == frame || ::IsChild(frame, ::GetFocus()));
  // Present again: nothing is made and the focus stays where it is.
  ::SetFocus(other);
  app.OnIdle(1);
  EXPECT_EQ(opened, 1);
  EXPECT_EQ(::GetFocus(), other);
  ::DestroyWindow(other);
  Stop(app);
}

// The renderer's buffers parked by a render go back at the first idle pass
// once they have been parked long enough, also without a document (the
// idle tasks do not run then).
uint32_t gIdleClock = 0;
TEST_F(StartupTest, IdleGivesBackTheRenderersParkedBuffersOnceTheyAreOld) {
  AppSetStartHooks(&hooks_);
  CVexaApp app;
  ASSERT_TRUE(Start(app));
  AppMainFrame->CloseCurrentScene();
  EXPECT_TRUE(TbTestModeFlags(MODE_NO_DOCUMENT));
  RndSetClock(+[]() -> uint32_t { return gIdleClock; });
  gIdleClock = 5000;
  RndHoldBuffers();
  RndParkBuffers();
  gIdleClock += kRndParkedLife - 1;
  app.OnIdle(0);
  EXPECT_EQ(RndBuffersHeld(), 1);
  gIdleClock += 1;
  app.OnIdle(1);
  EXPECT_EQ(RndBuffersHeld(), 0);
  RndSetClock(nullptr);
  Stop(app);
}

}  // namespace
}  // namespace apptest
