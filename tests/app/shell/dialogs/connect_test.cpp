// The dialogs as the lower layers reach them once connected: Edit >
// Preferences runs the tab dialog in preferences mode, the DXF import's
// debug window commands do nothing without the application's debug window,
// and the movie output's dialog and the preview steps are the shell's.
#include "app/shell/connect.h"
#include "app/shell/debugdlg.h"
#include "app/shell/moviedlg.h"
#include "app/shell/prefsdlg.h"
#include "scene/dxfhooks.h"
#include "scene/editcmd.h"
#include "scene/moviehooks.h"
#include "scene/prefs.h"
#include "scene/renderhooks.h"
#include "tests/app/shell/dialogs/dlgfixture.h"

namespace dlgtest {
namespace {

class ConnectTest : public ShellDialogTest {
 protected:
  void TearDown() override {
    gMovieHooks = MovieHooks{};
    gRenderHooks = RenderHooks{};
    gDxfHooks = DxfHooks{};
    gEditCmdHooks = EditCmdHooks{};
    gPrefsDialogHooks = PrefsDialogHooks{};
    PrefsDispose();
    PrefsSetFileName(nullptr);
    ShellDialogTest::TearDown();
  }
};

TEST_F(ConnectTest, TheLowerLayersReachTheShellsDialogs) {
  AppConnectDialogHooks();
  EXPECT_EQ(gMovieHooks.runMovieFileDialog, &AppRunMovieFileDialog);
  EXPECT_NE(gMovieHooks.createPreview, nullptr);
  EXPECT_NE(gMovieHooks.attachPreview, nullptr);
  EXPECT_NE(gMovieHooks.destroyPreview, nullptr);
  EXPECT_NE(gRenderHooks.placePreview, nullptr);

  // No application, so no debug window: nothing opens.
  ASSERT_NE(gDxfHooks.debugCommand, nullptr);
  EXPECT_EQ(gDxfHooks.debugCommand(1), 0);
  EXPECT_EQ(DebugDialogOpen(), nullptr);

  PrefsDispose();
  PrefsSetFileName(dir_.file("prefs.bin").c_str());
  OSErr status = 0;
  PrefsInit(&status);
  static int32_t mode;
  static int refreshed;
  mode = 0;
  refreshed = 0;
  gPrefsDialogHooks.runPropTabDialog = [](HWND, int32_t m) -> intptr_t {
    mode = m;
    return IDOK;
  };
  gEditCmdHooks.refreshViews = [] { ++refreshed; };
  EditCommand(kCmdEditPreferences, 0);
  EXPECT_EQ(mode, kPropTabPrefsMode);
  EXPECT_EQ(refreshed, 1);
  // Cancelled: the views are left as they are.
  gPrefsDialogHooks.runPropTabDialog = [](HWND, int32_t) -> intptr_t { return IDCANCEL; };
  EditCommand(kCmdEditPreferences, 0);
  EXPECT_EQ(refreshed, 1);
}

}  // namespace
}  // namespace dlgtest
