// The program's services as the application starts them (scene hooks,
// dialogs, window layer, the engine's start-up windows) with the shell's
// frameless hooks connected; the view layer's own headless panes stand for
// the frame's.  Every table the hooks fill is emptied again afterwards.
#pragma once

#include <gtest/gtest.h>

#include "app/edit/bookmarks.h"
#include "app/edit/viewhooks.h"
#include "app/edit/vwrecords.h"
#include "app/edit/vwwindows.h"
#include "app/shell/connect.h"
#include "app/shell/engstart.h"
#include "app/shell/floatpal.h"
#include "app/shell/startup.h"
#include "mac/appstate.h"
#include "mac/choosers.h"
#include "mac/cursors.h"
#include "mac/ports.h"
#include "mac/resources.h"
#include "mac/shellhooks.h"
#include "mac/winlayer.h"
#include "platform/comdlg/commdlg.h"
#include "platform/kernel/clock.h"
#include "platform/mfc/colordlg.h"
#include "platform/mfc/wnd.h"
#include "platform/resource/libloader.h"
#include "platform/user/headless.h"
#include "render/rayhooks.h"
#include "render/view.h"
#include "scene/docmenu.h"
#include "scene/dochooks.h"
#include "scene/document.h"
#include "scene/dxfhooks.h"
#include "scene/editcmd.h"
#include "scene/moviehooks.h"
#include "scene/objedithooks.h"
#include "scene/prefs.h"
#include "scene/renderhooks.h"
#include "scene/rendersetup.h"
#include "scene/thumbs.h"
#include "tests/app/shell/enginefix.h"
#include "tests/support/testsupport.h"

// Starts the engine for each test and takes it down again, so that a test can call the global hook
// tables directly with no main frame. SetUp builds on the base fixture's resource library and
// scratch preferences, installs the hooks, then creates the start-up windows and leaves the
// program in its no-document mode. TearDown closes documents and the engine first, then clears the
// hooks, and ends with the base, which frees the library.
class ShellHooksTest : public EngineResourceTest {
 protected:
  void SetUp() override {
    EngineResourceTest::SetUp();
    // A failed assertion in the base returns only from the base's own SetUp, so it has to be
    // checked here.
    if (HasFatalFailure()) return;
    TbInitModeFlags();
    AppInstallSceneHooks();
    AppInstallDialogHooks();
    AppInstallWindowLayerHooks();
    AppConnectCursorHooks();
    AppConnectEngineHooks();
    // A failure here ends SetUp, but TearDown still runs, so the hooks installed above are cleared
    // either way.
    ASSERT_EQ(TbCreateStartupWindows(), 0);
    DocRefreshGlobals();
    TbSetModeFlags(MODE_NO_DOCUMENT, 1);
  }
  void TearDown() override {
    HeadlessClearInput();
    // A test may leave several documents open; each pass closes the current one and the condition
    // asks again until none is current.
    while (DocGetCurrent()) {
      DocCloseCurrent();
      DocRefreshGlobals();
    }
    AppFreeServices();
    TbShutDownEngine();
    VwForgetAllViews();
    VwResetPanes();
    EngSetViewList(nullptr);
    AfxDeleteTempWindowMap();
    DocSetFreeMemorySource(nullptr);
    DocSetHooks(nullptr);
    TbSetShellHooks(nullptr);
    TbSetWinLayerHooks(nullptr);
    TbSetChooserHooks(nullptr);
    CColorDialog::SetRunner(nullptr);
    CommDlgSetTemplateModule(nullptr);
    // The tables are globals that outlive the fixture; assigning a fresh value drops every pointer
    // a test could have left for the next one.
    g_tbCursorHooks = TbCursorHooks{};
    gVwHooks = VwHooks{};
    gRenderHooks = RenderHooks{};
    gMovieHooks = MovieHooks{};
    gEditCmdHooks = EditCmdHooks{};
    gDxfHooks = DxfHooks{};
    gObjEditHooks = ObjEditHooks{};
    gDocMenuHooks = DocMenuHooks{};
    gRndRayHooks = RndRayHooks{};
    gRndViewHooks = RndViewHooks{};
    gPvwHooks = PvwHooks{};
    gBkmHooks = BkmHooks{};
    gRenderSetupHooks = RenderSetupHooks{};
    // Mode flags are global too, including the one SetUp turned on.
    TbInitModeFlags();
    SetPort(nullptr);
    EngineResourceTest::TearDown();
  }
};
