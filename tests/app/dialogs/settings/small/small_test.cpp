// The small dialogs of rendering on a started program: the context help of
// the dialog base, the render progress, the save options and the movie
// options of the Make Movie file dialog.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <string>

#include "app/dialogs/dlghlp.h"
#include "app/dialogs/dxfopts.h"
#include "app/dialogs/envdlg.h"
#include "app/dialogs/filenamedlg.h"
#include "app/dialogs/libadd.h"
#include "app/dialogs/libdlg.h"
#include "app/dialogs/libpages.h"
#include "app/dialogs/objpicker.h"
#include "app/dialogs/proptabdlg.h"
#include "app/dialogs/surfrollup.h"
#include "app/dialogs/trfdlg.h"
#include "app/dialogs/viewsdlghost.h"
#include "suite/ui/group.h"
#include "app/dialogs/movieopts.h"
#include "app/dialogs/moviesettings.h"
#include "app/dialogs/renderpage.h"
#include "app/dialogs/renderprogress.h"
#include "app/dialogs/saveopts.h"
#include "app/edit/tlruler.h"
#include "app/edit/tlwin.h"
#include "platform/comctl/commctrl.h"
#include "platform/user/controls.h"
#include "platform/user/dialog.h"
#include "platform/user/headless.h"
#include "platform/user/vkeys.h"
#include "platform/user/wincalls.h"
#include "platform/user/winmsg.h"
#include "platform/user/winuser.h"
#include "app/shell/cmdhooks.h"
#include "app/shell/moviedlg.h"
#include "app/shell/scenedoc.h"
#include "engine/object.h"
#include "engine/selection.h"
#include "engine/tree.h"
#include "render/view.h"
#include "scene/moviehooks.h"
#include "scene/renderhooks.h"
#include "scene/rendercmd.h"
#include "scene/rendersetup.h"
#include "tests/app/dialogs/dlgprobe.h"
#include "tests/app/dialogs/settings/settingsfixture.h"
#include "tests/support/surfacepixel.h"

namespace {

using settingstest::gIdleStep;
using SmallDialogsTest = settingstest::SettingsTest;

// ---- context help ----------------------------------------------------------------

TEST_F(SmallDialogsTest, HelpTopicsCarryTheTemplateNumberAndTheControl) {
  CMovieSettingsDlg* d = Open();
  struct Case {
    int ctrlId;
    DWORD topic;
  } cases[] = {{1, (262u << 16) + 1}, {-1, (262u << 16) + 0xFFFF}, {1015, (262u << 16) + 1015}};
  for (const Case& c : cases) {
    UserClearHelpRequests();
    HELPINFO info{sizeof info, HELPINFO_WINDOW, c.ctrlId, nullptr, 0, {0, 0}};
    ::SendMessageA(d->m_hWnd, WM_HELP, 0, (LPARAM)&info);
    ASSERT_EQ(UserHelpRequests().size(), 1u) << c.ctrlId;
    EXPECT_EQ(UserHelpRequests()[0].command, (UINT)HELP_CONTEXTPOPUP);
    EXPECT_EQ(UserHelpRequests()[0].data, c.topic);
    EXPECT_NE(UserHelpRequests()[0].file.find(".HLP"), std::string::npos);
  }
  // A menu item's request asks for nothing.
  UserClearHelpRequests();
  HELPINFO menuInfo{sizeof menuInfo, 2, 5, nullptr, 0, {0, 0}};
  ::SendMessageA(d->m_hWnd, WM_HELP, 0, (LPARAM)&menuInfo);
  EXPECT_TRUE(UserHelpRequests().empty());
  Close(d);
}

TEST_F(SmallDialogsTest, RightClickMenuShowsWhereAControlHasTopics) {
  CSaveOptionsDlg d(nullptr);
  ASSERT_TRUE(d.Create(IDD_SAVE_OPTIONS, nullptr));
  d.ShowWindow(SW_SHOW);
  // A static text with no id of its own, made for the test, and a control
  // of id 0.
  HWND label = ::CreateWindowExA(0, "Static", "label", WS_CHILD | WS_VISIBLE, 10, 100, 60, 14, d.m_hWnd,
                                 (HMENU)(INT_PTR)-1, nullptr, nullptr);
  HWND noId = ::CreateWindowExA(0, "Button", "zero", WS_CHILD | WS_VISIBLE, 90, 100, 60, 14, d.m_hWnd,
                                (HMENU)0, nullptr, nullptr);
  auto rightClickAt = [&](HWND control) {
    RECT r;
    ::GetWindowRect(control, &r);
    ::SetCursorPos((r.left + r.right) / 2, (r.top + r.bottom) / 2);
    Pump();
    POINT at{};
    ::GetCursorPos(&at);
    ::ScreenToClient(d.m_hWnd, &at);
    EXPECT_EQ(::ChildWindowFromPoint(d.m_hWnd, at), control);
    UserClearHelpRequests();
    // Enter chooses the menu's item once a menu waits for input.
    gIdleStep = [] {
      HeadlessKeyPress(VK_DOWN);
      HeadlessKeyPress(VK_RETURN);
      // Should the menu still wait, Esc ends it.
      gIdleStep = [] { HeadlessKeyPress(VK_ESCAPE); };
    };
    ::SendMessageA(d.m_hWnd, WM_CONTEXTMENU, (WPARAM)d.m_hWnd, MAKELPARAM(-1, -1));
    gIdleStep = nullptr;
    Pump();
    HeadlessClearInput();
  };
  rightClickAt(label);
  ASSERT_EQ(UserHelpRequests().size(), 1u);
  EXPECT_EQ(UserHelpRequests()[0].data, (288u << 16) + 0);
  EXPECT_EQ(UserHelpRequests()[0].command, (UINT)HELP_CONTEXTPOPUP);
  rightClickAt(noId);
  EXPECT_TRUE(UserHelpRequests().empty());
  rightClickAt(::GetDlgItem(d.m_hWnd, IDC_SO_CHOICE2));
  ASSERT_EQ(UserHelpRequests().size(), 1u);
  EXPECT_EQ(UserHelpRequests()[0].data, (288u << 16) + IDC_SO_CHOICE2);
  d.DestroyWindow();
}

TEST_F(SmallDialogsTest, AFailingHelpViewerShowsItsMessage) {
  CSaveOptionsDlg d(nullptr);
  ASSERT_TRUE(d.Create(IDD_SAVE_OPTIONS, nullptr));
  UserSetHelpFails(TRUE);
  HeadlessClearMessageBoxes();
  HELPINFO info{sizeof info, HELPINFO_WINDOW, IDC_SO_KEEP, nullptr, 0, {0, 0}};
  ::SendMessageA(d.m_hWnd, WM_HELP, 0, (LPARAM)&info);
  UserSetHelpFails(FALSE);
  ASSERT_EQ(HeadlessMessageBoxes().size(), 1u);
  EXPECT_EQ(HeadlessMessageBoxes()[0].text, Text(kHelpFailedText));
  d.DestroyWindow();
}

// The libraries, library item, environment, DXF options, object picker,
// property tab, numeric transform, views host and file name dialogs, and
// the surfaces rollup, answer F1 through the application's bases: the
// request names their template (or rollup) number and the control.
TEST_F(SmallDialogsTest, EveryDialogAndRollupAsksForItsOwnTopic) {
  int32_t chosen = 0;
  char objectName[64] = "", fileName[260] = "", name[64] = "";
  SceneObject* picked[2] = {nullptr, nullptr};
  WGroup group;
  CLibraryHostDlg library(nullptr);
  CLibItemDlg item(kLibCameraKind, &chosen, objectName, fileName, nullptr);
  CTabHostDlg133 environment(nullptr);
  CDlg174 dxf(nullptr);
  CObjPickDlg picker(&picked[0], &picked[1], nullptr);
  CPropTabDlg options(0, nullptr);
  CSettingsTabDlg transform(nullptr, nullptr);
  CViewsHostDlg views(nullptr, nullptr);
  CFileNameDlg file(name, nullptr);
  CSurfacesRollup surfaces(&group);
  const struct {
    CWnd* dialog;
    DWORD number;
  } kCases[] = {{&library, 134}, {&item, 242},    {&environment, 133}, {&dxf, 174},  {&picker, 189},
                {&options, 215}, {&transform, 135}, {&views, 186},     {&file, 227}, {&surfaces, 232}};
  for (const auto& c : kCases) {
    UserClearHelpRequests();
    HELPINFO info{sizeof info, HELPINFO_WINDOW, 1, nullptr, 0, {0, 0}};
    LRESULT result = 0;
    c.dialog->OnWndMsg(WM_HELP, 0, (LPARAM)&info, &result);
    ASSERT_EQ(UserHelpRequests().size(), 1u) << c.number;
    EXPECT_EQ(UserHelpRequests()[0].command, (UINT)HELP_CONTEXTPOPUP) << c.number;
    EXPECT_EQ(UserHelpRequests()[0].data, (c.number << 16) + 1) << c.number;
  }
}

// ---- progress ------------------------------------------------------------------------------

TEST_F(SmallDialogsTest, ProgressCountsHundredthsOfASecondInAThirtyTwoBitRange) {
  CProgressDlg d(nullptr);
  ASSERT_TRUE(d.Create(IDD_RENDER_PROGRESS, nullptr));
  HWND bar = ::GetDlgItem(d.m_hWnd, IDC_RP_BAR);
  struct Case {
    float t, end;
    LRESULT pos, high;
  } cases[] = {{0, 9.9f, 0, 990},       {9.9f, 9.9f, 990, 990}, {0.4f, 0.5f, 40, 50},
               {1 / 30.0f, 23 / 30.0f, 3, 77}, {-2, 10, 0, 1000},   {350.5f, 700, 35050, 70000}};
  for (const Case& c : cases) {
    d.SetProgress(c.t, c.end);
    PBRANGE range{};
    ::SendMessageA(bar, PBM_GETRANGE, FALSE, (LPARAM)&range);
    EXPECT_EQ(range.iLow, 0);
    EXPECT_EQ(range.iHigh, c.high) << c.end;
    EXPECT_EQ(::SendMessageA(bar, PBM_GETPOS, 0, 0), c.pos) << c.t;
  }
  // A negative time shows as 0, in the time line's format.
  d.SetProgress(-1.5f, 3);
  char text[32] = "";
  ::GetDlgItemTextA(d.m_hWnd, IDC_RP_TIME, text, sizeof text);
  Str255 zero = {0};
  TlFormatTime(0.0f, zero, TlGetTimeFormat(), float(EngGetFrameRate()));
  ASSERT_GT(zero[0], 0);
  EXPECT_EQ(std::string(text), std::string((const char*)zero + 1, zero[0]));
  d.DestroyWindow();
}

// ---- save options -----------------------------------------------------------------------------

TEST_F(SmallDialogsTest, SaveOptionsSetTheKeepFlagOrTheNextRendersChoice) {
  struct Case {
    int button;
    UINT how;  // BN_CLICKED then OK, or a double click
    int32_t keep, override;
  } cases[] = {{IDC_SO_KEEP, BN_CLICKED, 1, -1},      {IDC_SO_CHOICE0, BN_CLICKED, 0, 0},
               {IDC_SO_CHOICE2, BN_CLICKED, 0, 2},    {IDC_SO_CHOICE2, BN_DOUBLECLICKED, 0, 2},
               {IDC_SO_KEEP, BN_DOUBLECLICKED, 1, -1}};
  for (const Case& c : cases) {
    SaveKeepMovie = 0;
    MovSetContentOverride(-1);
    CSaveOptionsDlg d(nullptr);
    ASSERT_TRUE(d.Create(IDD_SAVE_OPTIONS, nullptr));
    EXPECT_EQ(::IsDlgButtonChecked(d.m_hWnd, IDC_SO_KEEP), (UINT)BST_CHECKED);
    ::CheckRadioButton(d.m_hWnd, IDC_SO_KEEP, IDC_SO_CHOICE2, c.button);
    if (c.how == BN_DOUBLECLICKED)
      ::SendMessageA(d.m_hWnd, WM_COMMAND, MAKEWPARAM(c.button, BN_DOUBLECLICKED), (LPARAM)::GetDlgItem(d.m_hWnd, c.button));
    else
      d.OnOK();
    EXPECT_EQ(SaveKeepMovie, c.keep) << c.button;
    EXPECT_EQ(MovGetContentOverride(), c.override) << c.button;
    d.DestroyWindow();
  }
  SaveKeepMovie = 0;
  MovSetContentOverride(-1);
  CSaveOptionsDlg d(nullptr);
  ASSERT_TRUE(d.Create(IDD_SAVE_OPTIONS, nullptr));
  ::CheckRadioButton(d.m_hWnd, IDC_SO_KEEP, IDC_SO_CHOICE2, IDC_SO_CHOICE2);
  d.OnCancel();
  EXPECT_EQ(SaveKeepMovie, 0);
  EXPECT_EQ(MovGetContentOverride(), -1);
  d.DestroyWindow();
}

// ---- movie options ----------------------------------------------------------------------------

TEST_F(SmallDialogsTest, MovieOptionsCorrectASmallWidthUnderKeptProportions) {
  RenderSetupRecord* record = RenderSettingsNew();
  ASSERT_NE(record, nullptr);
  record->output.rect[2] = 100;
  record->output.rect[3] = 200;
  record->output.word16 = 15;
  const ViewRenderBlock before = record->output;
  HeadlessClearMessageBoxes();
  long widthAfter = 0, heightAfter = 0;
  gIdleStep = [&] {
    HWND dlg = ::GetActiveWindow();
    ::SetDlgItemTextA(dlg, IDC_MO_WIDTH, "8");
    ::SendMessageA(dlg, WM_COMMAND, IDOK, 0);
    char text[16] = "";
    ::GetDlgItemTextA(dlg, IDC_MO_WIDTH, text, sizeof text);
    widthAfter = std::strtol(text, nullptr, 10);
    ::GetDlgItemTextA(dlg, IDC_MO_HEIGHT, text, sizeof text);
    heightAfter = std::strtol(text, nullptr, 10);
    ::PostMessageA(dlg, WM_COMMAND, IDCANCEL, 0);
  };
  EXPECT_EQ(OutSizeDlgRun(record), 0);
  EXPECT_EQ(widthAfter, 24);
  EXPECT_EQ(heightAfter, 12);
  EXPECT_EQ(HeadlessMessageBoxes().size(), 1u);
  EXPECT_EQ(std::memcmp(&record->output, &before, sizeof before), 0);
  RenderSettingsFree(record);
}

TEST_F(SmallDialogsTest, MovieOptionsOkCopiesTheBlockBack) {
  RenderSetupRecord* record = RenderSettingsNew();
  ASSERT_NE(record, nullptr);
  record->output.rect[2] = 120;
  record->output.rect[3] = 160;
  record->output.word16 = 0;
  HeadlessClearMessageBoxes();
  gIdleStep = [&] {
    HWND dlg = ::GetActiveWindow();
    ::SendMessageA(dlg, WM_COMMAND, IDOK, 0);  // rate 0: corrected to 1, reported
    ::PostMessageA(dlg, WM_COMMAND, IDOK, 0);
  };
  EXPECT_EQ(OutSizeDlgRun(record), 1);
  EXPECT_EQ(HeadlessMessageBoxes().size(), 1u);
  EXPECT_EQ(record->output.rect[2], 120);
  EXPECT_EQ(record->output.rect[3], 160);
  EXPECT_EQ(record->output.word16, 1);
  RenderSettingsFree(record);
}


}  // namespace

namespace {

TEST_F(SmallDialogsTest, RollupShowsTheMenuWhereverTheClickLands) {
  CRollupHlp rollup(nullptr, 261, IDD_SAVE_OPTIONS, 0, 0, 0, FALSE, FALSE);
  ASSERT_TRUE(rollup.Create(IDD_SAVE_OPTIONS, nullptr));
  rollup.ShowWindow(SW_SHOW);
  // A control of id 0: a dialog shows no menu there, a rollup does.
  HWND noId = ::CreateWindowExA(0, "Button", "zero", WS_CHILD | WS_VISIBLE, 90, 100, 60, 14, rollup.m_hWnd,
                                (HMENU)0, nullptr, nullptr);
  RECT r;
  ::GetWindowRect(noId, &r);
  ::SetCursorPos((r.left + r.right) / 2, (r.top + r.bottom) / 2);
  Pump();
  UserClearHelpRequests();
  gIdleStep = [] {
    HeadlessKeyPress(VK_DOWN);
    HeadlessKeyPress(VK_RETURN);
    gIdleStep = [] { HeadlessKeyPress(VK_ESCAPE); };
  };
  ::SendMessageA(rollup.m_hWnd, WM_CONTEXTMENU, (WPARAM)rollup.m_hWnd, MAKELPARAM(-1, -1));
  gIdleStep = nullptr;
  Pump();
  HeadlessClearInput();
  ASSERT_EQ(UserHelpRequests().size(), 1u);
  EXPECT_EQ(UserHelpRequests()[0].data, 261u << 16);
  rollup.DestroyWindow();
}

}  // namespace

namespace {

// The program's own start-up connects the settings dialogs (no test
// connects them again here).
class StartedProgramTest : public apptest::AppTest {};

TEST_F(StartedProgramTest, StartUpConnectsTheRenderSettingsHooks) {
  CVexaApp app;
  ASSERT_TRUE(Start(app));
  // The shell opens the progress dialog (and keeps it clear of a shown
  // render preview).
  ASSERT_NE(gRenderHooks.openProgress, nullptr);
  gRenderHooks.openProgress();
  EXPECT_NE(ProgressCurrent(), nullptr);
  ProgressClose();
  EXPECT_EQ(gRenderHooks.showProgress, &ProgressShow);
  EXPECT_EQ(gRenderHooks.closeProgress, &ProgressClose);
  EXPECT_NE(gShellCmdHooks.makeMovieSettingsDialog, nullptr);
  EXPECT_NE(gMovieHooks.movieContentChoice, nullptr);
  EXPECT_NE(gSceneDocHooks.saveOptions, nullptr);
  EXPECT_NE(gMovieFileOptionsHooks.runOptions, nullptr);
  // The output choice the movie writer is given is the main view's.
  if (View3D* view = MsMainView()) {
    view->outputWord = 2;
    EXPECT_EQ(gMovieHooks.movieContentChoice(), 2);
    view->outputWord = 0;
    EXPECT_EQ(gMovieHooks.movieContentChoice(), 0);
  }
  Stop(app);
}

// ---- numbox fields in the dialogs of the menus --------------------------------

// The first shown window below `root` with the control id (the hidden pages
// of a tab dialog hold the same ids).
HWND ShownDescendant(HWND root, int id) {
  for (HWND c = ::GetWindow(root, GW_CHILD); c; c = ::GetWindow(c, GW_HWNDNEXT)) {
    if (!::IsWindowVisible(c)) continue;
    if (::GetDlgCtrlID(c) == id) return c;
    if (HWND d = ShownDescendant(c, id)) return d;
  }
  return nullptr;
}

// A left click in the middle of a rectangle of the window's client area.
void ClickIn(HWND window, RECT r) {
  ::MapWindowPoints(window, nullptr, reinterpret_cast<POINT*>(&r), 2);
  HeadlessClick((r.left + r.right) / 2, (r.top + r.bottom) / 2);
}

// What keeps a numbox field of the dialog from being seen whole: its edit
// field hidden, its inside not in the window colour, its frame covered by
// the face of the page.  "" when it shows.
std::string FieldFault(HWND dialog, int id) {
  HWND box = ShownDescendant(dialog, id);
  if (!box) return "no shown numbox " + std::to_string(id);
  HWND edit = ::GetWindow(box, GW_CHILD);
  if (!edit || !::IsWindowVisible(edit)) return "no shown edit field in numbox " + std::to_string(id);
  // The pixels are read from the window's corner: the client area lies
  // inside the frame.
  RECT whole, c;
  ::GetWindowRect(edit, &whole);
  ::GetClientRect(edit, &c);
  POINT in{0, 0};
  ::ClientToScreen(edit, &in);
  in.x -= whole.left;
  in.y -= whole.top;
  const COLORREF inside = testsupport::ClientPixel(edit, in.x + c.right - 2, in.y + c.bottom / 2);
  if (inside != ::GetSysColor(COLOR_WINDOW)) return "the inside of field " + std::to_string(id) + " is not painted";
  const COLORREF frame = testsupport::ClientPixel(edit, 0, (whole.bottom - whole.top) / 2);
  if (in.x < 1 || frame == ::GetSysColor(COLOR_BTNFACE))
    return "the frame of field " + std::to_string(id) + " is not drawn";
  return "";
}

// A choice on a page whose numbox fields show new values (Relative or
// Absolute on the rotation page of Object > Numeric Transform, Use view
// size in Render > Render and Movie Settings), clicked as a user clicks it
// on the dialog opened from the menu: the fields stay whole, their edit
// fields painted again after the page painted over them.
TEST_F(SmallDialogsTest, FieldsShowWholeAfterAChoiceChangesTheirValues) {
  SceneObject* box = EngNewObject(kObjCube);
  ASSERT_NE(box, nullptr);
  EngAppendTopLevel(box);
  EngUpdateWorldMatrices(box);
  EngClearSelection();
  EngSelectObject(box);
  struct Case {
    UINT command;
    int tabs, tab, button;
    std::vector<int> fields;
  } cases[] = {
      {32998, IDC_MS_TABS, 0, IDC_RQ_VIEWSIZE, {IDC_RQ_WIDTH, IDC_RQ_HEIGHT}},
      {32802, IDC_TRF_TABS, 1, IDC_TRF_RELATIVE, {IDC_TRF_FIELD_X, IDC_TRF_FIELD_Y, IDC_TRF_FIELD_Z}},
      {32802, IDC_TRF_TABS, 1, IDC_TRF_ABSOLUTE, {IDC_TRF_FIELD_X, IDC_TRF_FIELD_Y, IDC_TRF_FIELD_Z}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.button);
    std::vector<std::string> before, after;
    bool clicked = false;
    auto faults = [&c](std::vector<std::string>* out) {
      HWND dialog = ::GetActiveWindow();
      for (int id : c.fields)
        if (std::string f = FieldFault(dialog, id); !f.empty()) out->push_back(f);
    };
    // The tab chosen with a click on it, then the choice clicked (Relative
    // first where the page has it), then the fields looked at and the
    // dialog closed.
    gIdleStep = [&] {
      HWND tabs = ::GetDlgItem(::GetActiveWindow(), c.tabs);
      if (!tabs) return;
      RECT item{};
      TabCtrl_GetItemRect(tabs, c.tab, &item);
      ClickIn(tabs, item);
      gIdleStep = [&] {
        faults(&before);
        if (c.button == IDC_TRF_ABSOLUTE)
          if (HWND relative = ShownDescendant(::GetActiveWindow(), IDC_TRF_RELATIVE)) {
            ::SendMessageA(relative, BM_CLICK, 0, 0);
            Pump();
          }
        HWND button = ShownDescendant(::GetActiveWindow(), c.button);
        if (!button) return (void)::PostMessageA(::GetActiveWindow(), WM_COMMAND, IDCANCEL, 0);
        RECT r;
        ::GetClientRect(button, &r);
        ClickIn(button, r);
        clicked = true;
        gIdleStep = [&] {
          faults(&after);
          ::PostMessageA(::GetActiveWindow(), WM_COMMAND, IDCANCEL, 0);
        };
      };
    };
    Command(c.command);
    gIdleStep = nullptr;
    EXPECT_TRUE(clicked);
    EXPECT_EQ(before, std::vector<std::string>{});
    EXPECT_EQ(after, std::vector<std::string>{});
  }
}

TEST_F(SmallDialogsTest, SyncWithoutAViewAnswersZero) {
  View3D* (*saved)() = gRenderHooks.mainView;
  View3D* (*none)() = [] { return static_cast<View3D*>(nullptr); };
  gRenderHooks.mainView = none;
  EXPECT_EQ(MovSyncRenderSettings(), 0);
  gRenderHooks.mainView = saved;
  EXPECT_EQ(MovSyncRenderSettings(), 1);
}

}  // namespace
