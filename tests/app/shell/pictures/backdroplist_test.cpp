// Scene > Backdrop Picture... in the running program with the import
// filters it ships, on a folder holding pic.bmp and pic.tga beside
// sunset.bmp: the backdrop page's list shows the two pictures named "pic"
// apart (the extension in brackets) and sunset bare, and choosing either
// of them picks its own file.
#include <gtest/gtest.h>

#include <map>
#include <string>

#include "app/dialogs/backdroppage.h"
#include "app/dialogs/libpages.h"
#include "app/dialogs/movielist.h"
#include "app/shell/sceneframe.h"
#include "tests/app/shell/app/appfixture.h"
#include "platform/mfc/app.h"
#include "platform/user/controls.h"
#include "platform/user/headless.h"
#include "platform/user/winmsg.h"
#include "scene/picsurf.h"
#include "tests/support/testsupport.h"

namespace apptest {
namespace {

constexpr UINT kCmdBackdropPicture = 32886;

// The user at the open backdrop page: reads the list, clicks the entry
// labelled `choose`, then closes the dialog with Esc.
struct ChooseByLabel {
  std::string choose;
  std::map<std::string, std::string> labels;  // label: the entry's file name
  std::string picked;
  bool done = false;
  static BOOL Idle(void* context) {
    auto* self = static_cast<ChooseByLabel*>(context);
    if (self->done || HeadlessPendingInput() > 0) return FALSE;
    CPicturePage* page = CBackdropPage::sLast;
    HWND list = page ? page->List() : nullptr;
    if (!list || !IsWindowVisible(list)) return FALSE;
    self->done = true;
    const int count = int(SendMessageA(list, LB_GETCOUNT, 0, 0));
    int at = -1;
    for (int i = 1; i < count; ++i) {
      char entry[300] = "";
      SendMessageA(list, LB_GETTEXT, WPARAM(i), LPARAM(entry));
      const std::string label = FileListLabel(list, i);
      self->labels[label] = entry;
      if (label == self->choose) at = i;
    }
    if (at > 0) {
      SendMessageA(list, LB_SETCURSEL, WPARAM(at), 0);
      SendMessageA(GetParent(list), WM_COMMAND, MAKEWPARAM(IDC_LIB_LIST, LBN_SELCHANGE), LPARAM(list));
      char path[kLibMaxPath + 1] = "";
      if (LibPageSelectedPicture(kLibInsertBackdrop, path, sizeof path)) self->picked = path;
    }
    HeadlessKeyPress(VK_ESCAPE);
    return TRUE;
  }
};

class BackdropListTest : public AppTest {
 protected:
  testsupport::ScratchDir dir_;
};

TEST_F(BackdropListTest, PicturesSharingANameAreShownApartAndEachPicksItsFile) {
  for (const char* name : {"pic.bmp", "pic.tga", "sunset.bmp"}) testsupport::WriteFileBytes(dir_.file(name), "x");
  CVexaApp app;
  ASSERT_TRUE(Start(app));
  Pump();
  AfxGetApp()->WriteProfileString("BackDrop", "DefDir", dir_.path().c_str());
  for (const char* choose : {"pic (tga)", "pic (bmp)"}) {
    SCOPED_TRACE(choose);
    ChooseByLabel user;
    user.choose = choose;
    HeadlessSetIdleHook(&ChooseByLabel::Idle, &user);
    SendMessageA(AppMainFrame->GetSafeHwnd(), WM_COMMAND, MAKEWPARAM(kCmdBackdropPicture, 0), 0);
    Pump();
    HeadlessSetIdleHook(nullptr, nullptr);
    ASSERT_TRUE(user.done) << "the backdrop page did not open";
    EXPECT_EQ(user.labels, (std::map<std::string, std::string>{{"pic (bmp)", "pic.bmp"},
                                                               {"pic (tga)", "pic.tga"},
                                                               {"sunset", "sunset.bmp"}}));
    const std::string file = std::string("pic.") + std::string(choose).substr(5, 3);
    EXPECT_EQ(user.picked, dir_.file(file));
  }
  Stop(app);
}

}  // namespace
}  // namespace apptest
