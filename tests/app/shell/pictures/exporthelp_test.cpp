// Render > Export Picture in the running program with the export filters it
// ships: the export dialog's Help button, pressed by the user, shows the
// export page of the manual, which lists the controls the dialog shows;
// Cancel then ends the dialog.
#include <gtest/gtest.h>

#include <string>

#include "app/shell/sceneframe.h"
#include "platform/registry/registry.h"
#include "platform/user/controls.h"
#include "platform/user/dialog.h"
#include "platform/user/headless.h"
#include "platform/user/helpview.h"
#include "platform/user/winmsg.h"
#include "scene/bridge.h"
#include "tests/app/shell/app/appfixture.h"
#include "tests/support/helppage.h"

namespace apptest {
namespace {

constexpr UINT kCmdExportPicture = 32774;
constexpr int kExportHelpButton = 60049;  // on the export dialog's own page

BOOL CALLBACK FindHelpButton(HWND window, LPARAM found) {
  if (GetDlgCtrlID(window) != kExportHelpButton) return TRUE;
  *reinterpret_cast<HWND*>(found) = window;
  return FALSE;
}

struct PressHelp {
  bool pressed = false;
  std::string shown;  // the page the help showed
  static BOOL Idle(void* context) {
    auto* self = static_cast<PressHelp*>(context);
    HWND active = GetActiveWindow();
    if (self->pressed || !active || HeadlessPendingInput() > 0) return FALSE;
    HWND help = nullptr;
    EnumChildWindows(active, FindHelpButton, reinterpret_cast<LPARAM>(&help));
    if (!help || !IsWindowVisible(help)) return FALSE;
    self->pressed = true;
    // The page lists what the dialog shows, the button called Export.
    testsupport::ExpectHelpPageMatches(GetParent(help), 24832);
    const size_t before = UserHelpShows().size();
    SendMessageA(help, BM_CLICK, 0, 0);
    if (UserHelpShows().size() > before) self->shown = UserHelpShows().back().topic;
    // The help window may have taken the focus: Cancel goes to the dialog.
    PostMessageA(active, WM_COMMAND, MAKEWPARAM(IDCANCEL, BN_CLICKED), 0);
    return TRUE;
  }
};

using ExportHelpTest = AppTest;

TEST_F(ExportHelpTest, TheExportDialogsHelpButtonShowsItsPage) {
  CVexaApp app;
  ASSERT_TRUE(Start(app));
  Pump();
  PressHelp user;
  HeadlessSetIdleHook(&PressHelp::Idle, &user);
  SendMessageA(AppMainFrame->GetSafeHwnd(), WM_COMMAND, MAKEWPARAM(kCmdExportPicture, 0), 0);
  Pump();
  HeadlessSetIdleHook(nullptr, nullptr);
  ASSERT_TRUE(user.pressed) << "the export dialog did not open (bridge result " << int(BrgLastResult()) << ")";
  EXPECT_NE(user.shown.find("dialog-24832.html"), std::string::npos) << user.shown;
  Stop(app);
}

}  // namespace
}  // namespace apptest
