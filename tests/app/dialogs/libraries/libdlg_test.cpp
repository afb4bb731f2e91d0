// The object library dialog: the tab it opens on, Enter and Esc in a page,
// OK refused while a page is busy, add on the page shown, and one dialog
// at a time.
#include "app/dialogs/libdlg.h"

#include "app/dialogs/envdlg.h"
#include "app/dialogs/libadd.h"
#include "app/dialogs/proptabdlg.h"
#include "app/shell/prefsdlg.h"
#include "app/shell/cmdhooks.h"
#include "app/shell/connect.h"
#include "mac/appserv.h"
#include "scene/bridge.h"
#include "scene/stream.h"
#include <sys/stat.h>

#include "platform/comctl/commctrl.h"
#include "platform/kernel/profile.h"
#include "platform/user/dialog.h"
#include "platform/mfc/wnd.h"
#include "platform/user/headless.h"
#include "platform/user/winmsg.h"
#include "platform/user/winuser.h"
#include "tests/app/dialogs/libraries/libscene.h"

namespace {

// Takes out what AppConnectLibraryHooks put in.
void ClearConnected() {
  // The hooks are process globals, and the connect tests tell by a non-null pointer that
  // AppConnectLibraryHooks filled them, so leftovers would hide a missing connection.
  gShellCmdHooks.makeTabDialog133 = nullptr;
  gShellCmdHooks.makeLibraryDialog = nullptr;
  gShellCmdHooks.makePropTabDialog = nullptr;
  gPrefsDialogHooks.runPropTabDialog = nullptr;
  gPrefsPageHooks = PrefsPageHooks{};
  gEnvHostHooks = EnvHostHooks{};
  gBrgLibraryHooks = BrgLibraryHooks{};
  // This table is read as a copy, so one member is changed and the whole is written back; the
  // other services stay as they were.
  TbAppServHooks serv = TbGetAppServHooks();
  serv.sourcePath = nullptr;
  TbSetAppServHooks(&serv);
}

// Gives the library dialog a real visible frame window as its parent and starts each test with the
// first tab remembered.
class LibHostTest : public LibSceneTest {
 protected:
  void SetUp() override {
    LibSceneTest::SetUp();
    CLibraryHostDlg::sRememberedTab = 0;
    WNDCLASSA wc{};
    wc.lpfnWndProc = DefWindowProcA;
    wc.lpszClassName = "LibFrame";
    ASSERT_NE(RegisterClassA(&wc), 0);
    ASSERT_TRUE(frame_.Attach(CreateWindowExA(0, "LibFrame", "Main", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 0, 0, 640,
                                              480, nullptr, nullptr, nullptr, nullptr)));
  }
  void TearDown() override {
    // Destroyed through the wrapper while the window system of the base fixture is still up.
    frame_.DestroyWindow();
    LibSceneTest::TearDown();
  }
  // The dialog's tab selection and which page is shown.
  static int Selected(HWND dialog) { return int(TabCtrl_GetCurSel(GetDlgItem(dialog, IDC_LIB_TABS))); }
  // Setting the selection by message does not make a tab control notify its parent, so
  // TCN_SELCHANGE is sent by hand; without it the dialog would not switch pages.
  static void SelectTab(HWND dialog, int tab) {
    HWND tabs = GetDlgItem(dialog, IDC_LIB_TABS);
    TabCtrl_SetCurSel(tabs, tab);
    NMHDR header{tabs, UINT_PTR(IDC_LIB_TABS), UINT(TCN_SELCHANGE)};
    SendMessageA(dialog, WM_NOTIFY, IDC_LIB_TABS, LPARAM(&header));
  }
  CWnd frame_;
};

TEST_F(LibHostTest, OpensOnCamerasThenOnTheTabLastChosen) {
  std::vector<int> opened;
  std::vector<bool> cameraShown, propsShown;
  std::vector<std::string> captions;
  // Two separate dialog objects: the first opens on tab 0 and moves to tab 2, the second must open
  // on 2. Only the static index links them, and it is kept although both runs end with Cancel.
  for (int run = 0; run < 2; ++run) {
    CLibraryHostDlg dialog(&frame_);
    Steps({[&](HWND d) {
      opened.push_back(Selected(d));
      cameraShown.push_back(IsWindowVisible(dialog.CameraPage()->m_hWnd));
      if (run == 0) {
        HWND tabs = GetDlgItem(d, IDC_LIB_TABS);
        for (int i = 0; i < 3; ++i) {
          char text[40] = "";
          TCITEMA item{};
          item.mask = TCIF_TEXT;
          item.pszText = text;
          item.cchTextMax = sizeof text;
          TabCtrl_GetItem(tabs, i, &item);
          captions.push_back(text);
        }
        SelectTab(d, 2);
      }
      // In the first run this is the state after the switch to tab 2, in the second the state as
      // opened, so both are true.
      propsShown.push_back(IsWindowVisible(dialog.PropPage()->m_hWnd));
      PostMessageA(d, WM_COMMAND, IDCANCEL, 0);
    }});
    EXPECT_EQ(dialog.DoModal(), IDCANCEL);
  }
  EXPECT_EQ(opened, (std::vector<int>{0, 2}));
  EXPECT_EQ(cameraShown, (std::vector<bool>{true, false}));
  EXPECT_EQ(propsShown, (std::vector<bool>{true, true}));
  EXPECT_EQ(captions, (std::vector<std::string>{"Cameras", "Lights", "Props"}));
}

// Enter and Esc in a page do nothing; OK and Cancel wait for busy pages.
TEST_F(LibHostTest, PagesNeverEndAndBusyPagesKeepTheDialogOpen) {
  CLibraryHostDlg dialog(&frame_);
  bool openAfterPageKeys = false, openWhileBusy = false;
  Steps({[&](HWND d) {
           HWND page = dialog.CameraPage()->m_hWnd;
           // These go to the page itself, as Enter and Esc do when the page has the focus. Sending
           // them means their effect is complete when the next lines look at the windows.
           SendMessageA(page, WM_COMMAND, IDOK, 0);
           SendMessageA(page, WM_COMMAND, IDCANCEL, 0);
           openAfterPageKeys = IsWindow(d) && IsWindowVisible(page);
           // Zero marks the page busy. The lights page is hidden behind the cameras page here, so
           // this also shows that a page which is not on view can hold the dialog open.
           dialog.LightPage()->m_idle = 0;
           SendMessageA(d, WM_COMMAND, IDOK, 0);
           SendMessageA(d, WM_COMMAND, IDCANCEL, 0);
           SendMessageA(d, WM_COMMAND, IDC_LIB_HOST_CLOSE, 0);
         },
         [&](HWND d) {
           // This step is reached in the same dialog only because the three closing commands above
           // were refused.
           openWhileBusy = IsWindow(d) && IsWindowVisible(d);
           // Without this the close below would be refused as well and the dialog would stay open
           // after the last step.
           dialog.LightPage()->m_idle = 1;
           PostMessageA(d, WM_COMMAND, IDC_LIB_HOST_CLOSE, 0);
         }});
  // The close button ends the dialog with IDOK, not with its own id.
  EXPECT_EQ(dialog.DoModal(), IDOK);
  EXPECT_TRUE(openAfterPageKeys);
  EXPECT_TRUE(openWhileBusy);
}

// 1010 with the lights tab shown opens the light item dialog; an empty
// folder lists nothing and disables apply.
TEST_F(LibHostTest, AddOnTheLightsTabAsksForALight) {
  std::string caption;
  // Starts as TRUE so that the expected FALSE can only come from the step.
  BOOL applyEnabled = TRUE;
  CLibraryHostDlg dialog(&frame_);
  Steps({[&](HWND d) {
           SelectTab(d, 1);
           applyEnabled = IsWindowEnabled(GetDlgItem(dialog.LightPage()->m_hWnd, kLibLightKind.applyId));
           // Posted because adding runs a second modal dialog. A send would not return until that
           // dialog closed, and the step that closes it could not start before this one was done.
           PostMessageA(d, WM_COMMAND, IDC_LIB_HOST_ADD, 0);
         },
         [&](HWND item) {
           // Steps get the active window, so this one receives the item dialog and the next one
           // the library dialog again.
           char text[80] = "";
           GetWindowTextA(item, text, sizeof text);
           caption = text;
           PostMessageA(item, WM_COMMAND, IDCANCEL, 0);
         },
         [&](HWND d) { PostMessageA(d, WM_COMMAND, IDCANCEL, 0); }});
  dialog.DoModal();
  EXPECT_EQ(caption, "Add Light to Library");
  EXPECT_FALSE(applyEnabled);
}

TEST_F(LibHostTest, SecondDialogOpensNothingWhileOneRuns) {
  intptr_t inner = -1;
  Steps({[&](HWND d) {
    // Called from within the outer dialog's modal loop. It must answer 0 at once; starting inner
    // at -1 tells that answer from a call that did not happen.
    inner = LibRunLibraryDialog(&frame_);
    PostMessageA(d, WM_COMMAND, IDCANCEL, 0);
  }});
  EXPECT_EQ(LibRunLibraryDialog(&frame_), IDCANCEL);
  EXPECT_EQ(inner, 0);
  // The outer dialog has ended by now, so this 0 is due to the missing frame and not to a dialog
  // still running.
  EXPECT_EQ(LibRunLibraryDialog(nullptr), 0);

  // The frame's library command makes this dialog.
  gShellCmdHooks.makeLibraryDialog = nullptr;
  // The pointer was cleared just above, so a non-null value afterwards proves that this call set
  // it.
  AppConnectLibraryHooks();
  ASSERT_NE(gShellCmdHooks.makeLibraryDialog, nullptr);
  // The hook hands over a dialog made with new; it is checked by type without being run, and the
  // caller deletes it.
  CDialog* made = gShellCmdHooks.makeLibraryDialog(&frame_);
  EXPECT_NE(dynamic_cast<CLibraryHostDlg*>(made), nullptr);
  delete made;
  ClearConnected();
}

}  // namespace

namespace {

// Uses no fixture: the dialogs are only constructed and deleted, so no window or resource library
// is set up.
TEST(LibConnectTest, EnvironmentCommandMakesTheEnvironmentDialog) {
  gShellCmdHooks.makeTabDialog133 = nullptr;
  AppConnectLibraryHooks();
  ASSERT_NE(gShellCmdHooks.makeTabDialog133, nullptr);
  CDialog* made = gShellCmdHooks.makeTabDialog133(-1);
  EXPECT_NE(dynamic_cast<CTabHostDlg133*>(made), nullptr);
  delete made;
  // The preferences command's dialog and the page's control handling.
  ASSERT_NE(gShellCmdHooks.makePropTabDialog, nullptr);
  made = gShellCmdHooks.makePropTabDialog(-1, nullptr);
  auto* tab = dynamic_cast<CPropTabDlg*>(made);
  ASSERT_NE(tab, nullptr);
  EXPECT_NE(tab->PrefsPage(), nullptr);
  delete made;
  EXPECT_NE(gPrefsDialogHooks.runPropTabDialog, nullptr);
  // Checks for the exact function, since any other non-null handler would leave the page's check
  // boxes without their real effect.
  EXPECT_EQ(gPrefsPageHooks.onDialogControl, &PrefsOnDialogControl);
  ClearConnected();
}

}  // namespace

namespace {

// The two readers treat a path that is not set differently: the bridge hook answers a null
// pointer, while sourcePath writes an empty string.
TEST(LibConnectTest, RememberedPathsReachTheBridgeAndTheAppServices) {
  AppConnectLibraryHooks();
  ScnSetBackdropPath("/pics/clouds.bmp");
  ScnSetEnvironmentPath(nullptr);
  ASSERT_NE(gBrgLibraryHooks.currentBackdropPicture, nullptr);
  EXPECT_STREQ(gBrgLibraryHooks.currentBackdropPicture(), "/pics/clouds.bmp");
  EXPECT_EQ(gBrgLibraryHooks.currentSkyPicture(), nullptr);
  // Eight bytes hold seven characters and the terminator, so "/pics/clouds.bmp" arrives as
  // "/pics/c". The second call must then overwrite that text with an empty one.
  char out[8] = "x";
  TbGetAppServHooks().sourcePath(1, out, sizeof out);
  EXPECT_STREQ(out, "/pics/c");  // bounded by the caller's size
  TbGetAppServHooks().sourcePath(2, out, sizeof out);
  EXPECT_STREQ(out, "");
  // The remembered path is global scene state and would otherwise reach later tests.
  ScnSetBackdropPath(nullptr);
  ClearConnected();
}

}  // namespace

namespace {

// The preview switch on an empty list leaves the empty movie window; a
// listed item with the switch on gets a movie window of its own.
TEST_F(LibHostTest, PreviewSwitchOnAnEmptyListKeepsTheEmptyWindow) {
  const std::string lib = dir_.file("cams");
  ASSERT_EQ(mkdir(lib.c_str(), 0700), 0);
  // Written before the dialog is made, so that the cameras page reads the empty folder when it
  // fills its list.
  WriteProfileStringA("Cameras", "DefDir", lib.c_str());
  CLibraryHostDlg dialog(&frame_);
  HWND before = nullptr, after = nullptr;
  LONG_PTR emptyStyle = 0, itemStyle = 0;
  Steps({[&](HWND d) {
    CLibPage* page = dialog.CameraPage();
    before = page->PreviewWindow();
    // The low word holds the style bits that belong to the window class; the general ones such as
    // WS_CHILD and WS_VISIBLE are masked out because they say nothing about the movie's scaling.
    emptyStyle = GetWindowLongPtrA(before, GWL_STYLE) & 0xFFFF;
    // CheckDlgButton sets the box without notifying anyone, so the click is sent separately.
    CheckDlgButton(page->m_hWnd, IDC_LIB_PREVIEW, BST_CHECKED);
    SendMessageA(page->m_hWnd, WM_COMMAND, MAKEWPARAM(IDC_LIB_PREVIEW, BN_CLICKED), 0);
    after = page->PreviewWindow();
    testsupport::WriteFileBytes(lib + "/one.CAM", AviBytes("CAMR", "x"));
    // The file was written after the page had filled its list, so the list is filled again here;
    // this also selects the first item, which the preview needs.
    LibListItemFiles(GetDlgItem(page->m_hWnd, IDC_LIB_LIST), lib.c_str(), ".CAM", kLibCameraKind.tag);
    // The box is still checked. Sending the click again makes the page look at the switch once
    // more, now with an item selected.
    SendMessageA(page->m_hWnd, WM_COMMAND, MAKEWPARAM(IDC_LIB_PREVIEW, BN_CLICKED), 0);
    itemStyle = GetWindowLongPtrA(page->PreviewWindow(), GWL_STYLE) & 0xFFFF;
    PostMessageA(d, WM_COMMAND, IDCANCEL, 0);
  }});
  dialog.DoModal();
  EXPECT_NE(before, nullptr);
  // The same handle shows that the window was left alone and not destroyed and made again.
  EXPECT_EQ(after, before);
  // The empty window keeps the movie's own size; an item's is scaled.
  EXPECT_EQ(emptyStyle, LONG_PTR(kLibPreviewEmptyStyle & 0xFFFF));
  EXPECT_EQ(itemStyle, LONG_PTR(kLibPreviewMovieStyle & 0xFFFF));
}

}  // namespace
