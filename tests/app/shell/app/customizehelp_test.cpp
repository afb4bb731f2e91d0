// F1 in View > Toolbars... (the Customize Toolbars dialog) as a user
// presses it: with the focus on a control, the help opens the dialog's page
// at that control's paragraph.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "appfixture.h"
#include "platform/user/headless.h"
#include "platform/user/helpview.h"
#include "platform/user/vkeys.h"
#include "platform/user/wincalls.h"
#include "suite/ui/customize.h"

namespace apptest {
namespace {

constexpr UINT kCmdToolbars = 32911;

// One step an idle pass (the key press is seen by the dialog's own loop
// before the next pass): focus a control and press F1, then take what the
// help was asked; at the end Cancel.
struct PressF1 {
  std::vector<UINT> controls;
  std::vector<std::vector<UserHelpRequest>> requests;
  std::vector<std::vector<UserHelpShow>> shows;
  size_t step = 0;
  bool done = false;
  static BOOL Idle(void* context) {
    auto* self = static_cast<PressF1*>(context);
    ToolbarCustomizeDialog* dlg = ToolbarCustomizeDialog::Running();
    if (!dlg || !dlg->m_hWnd || self->done) return FALSE;
    const size_t i = self->step / 2;
    if (i == self->controls.size()) {
      self->done = true;
      ::PostMessageA(dlg->m_hWnd, WM_COMMAND, MAKEWPARAM(IDCANCEL, BN_CLICKED), 0);
      return TRUE;
    }
    if (self->step++ % 2 == 0) {
      UserClearHelpRequests();
      if (HWND control = ::GetDlgItem(dlg->m_hWnd, int(self->controls[i]))) ::SetFocus(control);
      HeadlessKeyPress(VK_F1);
    } else {
      self->requests.push_back(UserHelpRequests());
      self->shows.push_back(UserHelpShows());
    }
    return TRUE;
  }
};

using CustomizeHelpTest = AppTest;

TEST_F(CustomizeHelpTest, F1OpensTheDialogsPageAtTheFocusedControl) {
  CVexaApp app;
  ASSERT_TRUE(Start(app));
  Pump();
  PressF1 user;
  user.controls = {IDC_TB_BARLIST, IDC_TB_NEWBAR, IDC_TB_SIZE1, IDOK};
  HeadlessSetIdleHook(&PressF1::Idle, &user);
  ::SendMessageA(AppMainFrame->GetSafeHwnd(), WM_COMMAND, MAKEWPARAM(kCmdToolbars, 0), 0);
  Pump();
  HeadlessSetIdleHook(nullptr, nullptr);
  ASSERT_TRUE(user.done) << "the Customize Toolbars dialog did not open";
  ASSERT_EQ(user.requests.size(), user.controls.size());
  for (size_t i = 0; i < user.controls.size(); ++i) {
    SCOPED_TRACE(user.controls[i]);
    ASSERT_EQ(user.requests[i].size(), 1u) << "F1 asked for no help";
    ASSERT_EQ(user.shows[i].size(), 1u);
    const std::string page = user.shows[i][0].topic;
    EXPECT_EQ(page.substr(page.rfind('/') + 1), "dialog-21703.html");
    EXPECT_EQ(user.shows[i][0].anchor, "c" + std::to_string(user.controls[i]));
  }
  Stop(app);
}

}  // namespace
}  // namespace apptest
