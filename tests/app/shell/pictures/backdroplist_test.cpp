// Scene > Backdrop Picture... in the running program with the import
// filters it ships, on a folder holding pic.bmp and pic.tga beside
// sunset.bmp: the backdrop page's list shows the two pictures named "pic"
// apart (the extension in brackets) and sunset bare, and choosing either
// of them picks its own file.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "app/dialogs/backdroppage.h"
#include "app/dialogs/libpages.h"
#include "app/dialogs/movielist.h"
#include "app/dialogs/skypage.h"
#include "app/shell/sceneframe.h"
#include "tests/app/dialogs/dlgprobe.h"
#include "tests/app/shell/app/appfixture.h"
#include "platform/mfc/app.h"
#include "platform/comdlg/commdlg.h"
#include "platform/user/controls.h"
#include "platform/user/headless.h"
#include "platform/user/helpview.h"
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

constexpr UINT kCmdReflectionPicture = 32909;

// The user at the open backdrop (sky) page: notes the page's folder and
// whether it exists, presses Folder..., reads the picker's folder, its
// types and its files, and leaves both dialogs with Esc.
struct LookAtTheFolderPicker {
  CPicturePage* (*page)() = nullptr;
  int stage = 0;
  std::string folder, pickerFolder;
  bool existed = false, folderShortened = false, labelShortened = false;
  std::string folderLabel;
  HWND picker = nullptr;
  std::string help;
  std::vector<std::string> types, files;
  static BOOL Idle(void* context) {
    auto* self = static_cast<LookAtTheFolderPicker*>(context);
    if (HeadlessPendingInput() > 0) return FALSE;
    CPicturePage* page = self->page();
    HWND active = GetActiveWindow();
    if (self->stage == 0) {
      if (!page || !page->List() || !IsWindowVisible(page->List())) return FALSE;
      self->stage = 1;
      self->folder = page->Folder();
      // The page names its folder whole, shortened in the middle to the
      // label's width (it once showed "...BACKDROP" for every long path).
      char label[300] = "";
      GetDlgItemTextA(page->m_hWnd, IDC_LIB_FOLDER_TEXT, label, sizeof label);
      self->folderLabel = label;
      self->labelShortened =
          (GetWindowLongA(GetDlgItem(page->m_hWnd, IDC_LIB_FOLDER_TEXT), GWL_STYLE) & SS_ELLIPSISMASK) == SS_PATHELLIPSIS;
      struct stat st{};
      self->existed = stat(self->folder.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
      // A picture and another file put there: the picker lists the one.
      if (self->existed)
        for (const char* name : {"dawn.bmp", "notes.txt"}) testsupport::WriteFileBytes(self->folder + "/" + name, "x");
      HWND button = GetDlgItem(page->m_hWnd, IDC_PICTURE_FOLDER);
      PostMessageA(page->m_hWnd, WM_COMMAND, MAKEWPARAM(IDC_PICTURE_FOLDER, BN_CLICKED), LPARAM(button));
      return TRUE;
    }
    if (self->stage == 1) {
      if (!active || !GetDlgItem(active, cmb1) || !GetDlgItem(active, lst1)) return FALSE;
      self->stage = 2;
      char shown[300] = "";
      GetDlgItemTextA(active, stc1, shown, sizeof shown);
      self->pickerFolder = shown;
      // A folder too long for its line is shown shortened in the middle
      // ("/tmp/.../BACKDROP"), its last part kept, not cut at the right.
      self->folderShortened = (GetWindowLongA(GetDlgItem(active, stc1), GWL_STYLE) & SS_ELLIPSISMASK) == SS_PATHELLIPSIS;
      if (self->pickerFolder.size() > 1 && self->pickerFolder.back() == '/') self->pickerFolder.pop_back();
      self->types = dlgtest::Entries(GetDlgItem(active, cmb1));
      self->files = dlgtest::Entries(GetDlgItem(active, lst1));
      // Help shows the picker's page of the manual.
      const size_t helpShown = UserHelpShows().size();
      SendMessageA(GetDlgItem(active, psh15), BM_CLICK, 0, 0);
      if (UserHelpShows().size() == helpShown + 1) self->help = UserHelpShows().back().topic;
      // The help window may have taken the focus: Cancel goes to the picker.
      self->picker = active;
      PostMessageA(active, WM_COMMAND, MAKEWPARAM(IDCANCEL, BN_CLICKED), 0);
      return TRUE;
    }
    if (self->stage == 2) {
      if (IsWindow(self->picker) || !page || !IsWindowVisible(page->List())) return FALSE;
      self->stage = 3;
      PostMessageA(GetAncestor(page->m_hWnd, GA_ROOT), WM_COMMAND, MAKEWPARAM(IDCANCEL, BN_CLICKED), 0);
      return TRUE;
    }
    return FALSE;
  }
};

// Scene > Backdrop Picture... and Scene > Reflection Picture... on a first
// start: each page's default folder is made in the product folder, and its
// Folder... button opens the picker in it, with the movie and picture
// types the list takes (the import filters' own among them) in "List files
// of type" and the pictures of the first type listed.
TEST_F(BackdropListTest, TheDefaultFoldersAreMadeAndThePickerOpensThereWithThePictureTypes) {
  CVexaApp app;
  ASSERT_TRUE(Start(app));
  Pump();
  const struct {
    UINT command;
    const char* sub;
    CPicturePage* (*page)();
  } cases[] = {{kCmdBackdropPicture, "BACKDROP", [] { return CBackdropPage::sLast; }},
               {kCmdReflectionPicture, "SKIES", [] { return CSkyPage::sLast; }}};
  // A first start: no folder chosen, and neither default folder there
  // before the environment dialog first opens (it makes both pages).
  for (const char* section : {"BackDrop", "Sky"}) AfxGetApp()->WriteProfileString(section, "DefDir", nullptr);
  for (const auto& c : cases) {
    std::filesystem::remove_all(LibDefaultFolder(c.sub));
    struct stat st{};
    ASSERT_NE(stat(LibDefaultFolder(c.sub).c_str(), &st), 0) << c.sub;
  }
  for (const auto& c : cases) {
    SCOPED_TRACE(c.sub);
    const std::string folder = LibDefaultFolder(c.sub);
    LookAtTheFolderPicker user;
    user.page = c.page;
    HeadlessSetIdleHook(&LookAtTheFolderPicker::Idle, &user);
    SendMessageA(AppMainFrame->GetSafeHwnd(), WM_COMMAND, MAKEWPARAM(c.command, 0), 0);
    Pump();
    HeadlessSetIdleHook(nullptr, nullptr);
    ASSERT_EQ(user.stage, 3) << "the page or its folder picker did not open";
    EXPECT_TRUE(user.existed) << "the page opened before its folder was made";
    EXPECT_EQ(user.folder, folder);
    EXPECT_EQ(user.folderLabel, folder);
    EXPECT_TRUE(user.labelShortened);
    EXPECT_EQ(user.pickerFolder, folder);
    EXPECT_TRUE(user.folderShortened);
    EXPECT_NE(user.help.find("dialog-500.html"), std::string::npos) << user.help;
    ASSERT_GE(user.types.size(), 3u);
    EXPECT_EQ(user.types[0], "All movies and pictures");
    EXPECT_EQ(user.types[1], "Movies (*.avi)");
    bool bitmap = false;
    for (const std::string& t : user.types) bitmap = bitmap || t.find("*.bmp") != std::string::npos ||
                                                     t.find("*.BMP") != std::string::npos;
    EXPECT_TRUE(bitmap) << "no picture type of the import filters";
    EXPECT_EQ(user.files, (std::vector<std::string>{"dawn.bmp"}));
  }
  Stop(app);
}

}  // namespace
}  // namespace apptest
