// The small dialogs on the running program: the views command edits the
// view and one Undo puts it back, the DXF import asks its options through
// the dialog, and the idle pass makes the rollup manager's groups, the tool
// rollup and the floating palette with the surfaces rollup; the picture
// commands of the Scene menu open the environment dialog at their page.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "app/dialogs/dxfopts.h"
#include "app/dialogs/envdlg.h"
#include "app/dialogs/scenerollup.h"
#include "app/dialogs/surfrollup.h"
#include "app/dialogs/trfdlg.h"
#include "app/dialogs/viewsdlghost.h"
#include "app/edit/vwtransform.h"
#include "app/shell/connect.h"
#include "engine/object.h"
#include "engine/selection.h"
#include "engine/tree.h"
#include "app/shell/floatpal.h"
#include "app/shell/vexaapp.h"
#include "platform/comctl/commctrl.h"
#include "platform/user/dialog.h"
#include "render/view.h"
#include "scene/dxfhooks.h"
#include "scene/undo.h"
#include "suite/ui/rollupmgr.h"
#include "tests/app/dialogs/dlgprobe.h"
#include "tests/app/shell/commands/cmdfixture.h"

namespace {

class ConnectedDialogTest : public cmdtest::CommandTest {
 protected:
  // Every waiting message through the program's own loop: the application
  // object's pump, which offers each message to its PreTranslateMessage
  // before it is dispatched.
  void PumpThroughProgram() {
    MSG msg;
    while (::PeekMessageA(&msg, nullptr, 0, 0, PM_NOREMOVE)) {
      if (msg.message == WM_QUIT) {
        ::PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE);
        continue;
      }
      App().PumpMessage();
    }
  }
  // A key pressed where the focus is, through the program's loop.
  void Key(UINT vk) {
    HWND focus = ::GetFocus();
    ASSERT_NE(focus, nullptr);
    ::PostMessageA(focus, WM_KEYDOWN, vk, 1);
    PumpThroughProgram();
  }
};

TEST_F(ConnectedDialogTest, TheViewsCommandMovesTheEyeAndUndoPutsItBack) {
  View3D* view = EngGetViewList();
  ASSERT_NE(view, nullptr);
  const float before = view->display.origin.x;
  UndoReset();
  bool ran = false;
  {
    dlgtest::IdleAct act([&](HWND dialog) {
      auto* host = dynamic_cast<CViewsHostDlg*>(CWnd::FromHandlePermanent(dialog));
      ASSERT_NE(host, nullptr);
      ran = true;
      dlgtest::Type(host->Page()->m_hWnd, IDC_VIEWS_EYE_X, before + 25);
      dlgtest::Command(dialog, IDOK);
    });
    Command(32803);
  }
  ASSERT_TRUE(ran);
  EXPECT_FLOAT_EQ(view->display.origin.x, before + 25);
  EXPECT_EQ(UndoCount(), 1);
  UndoUndo();
  EXPECT_FLOAT_EQ(view->display.origin.x, before);
}

TEST_F(ConnectedDialogTest, TheTransformCommandMovesTheSelectedObject) {
  SceneObject* box = EngNewObject(kObjCube);
  ASSERT_NE(box, nullptr);
  box->name[0] = 3;
  std::memcpy(box->name + 1, "Box", 3);
  EngAppendTopLevel(box);
  EngClearSelection();
  EngSelectObject(box);
  UndoReset();
  std::string title;
  {
    dlgtest::IdleAct act([&](HWND dialog) {
      auto* trf = dynamic_cast<CSettingsTabDlg*>(CWnd::FromHandlePermanent(dialog));
      ASSERT_NE(trf, nullptr);
      title = dlgtest::Text(dialog);
      dlgtest::Type(trf->PositionPage()->m_hWnd, IDC_TRF_POS_X, 4.5);
      dlgtest::Command(dialog, IDOK);
    });
    Command(32802);
  }
  EXPECT_EQ(title.substr(title.size() - 3), "Box");
  EXPECT_FLOAT_EQ(box->transform.position.x, 4.5f);
  EXPECT_EQ(UndoCount(), 1);
  UndoUndo();
  EXPECT_FLOAT_EQ(box->transform.position.x, 0.0f);
}

// Scene > Backdrop Picture... and Scene > Reflection Picture... open the
// environment dialog at the page where that picture is chosen; Scene >
// Environment... then opens it at the page last shown.
TEST_F(ConnectedDialogTest, ThePictureCommandsOpenTheEnvironmentDialogAtTheirPage) {
  const struct {
    UINT command;
    int tab;
  } cases[] = {{32886, 1}, {32909, 2}, {32800, 2}, {32886, 1}, {32800, 1}};
  for (const auto& c : cases) {
    bool ran = false;
    {
      dlgtest::IdleAct act([&](HWND dialog) {
        auto* host = dynamic_cast<CTabHostDlg133*>(CWnd::FromHandlePermanent(dialog));
        ASSERT_NE(host, nullptr) << c.command;
        ran = true;
        EXPECT_EQ(TabCtrl_GetCurSel(::GetDlgItem(dialog, IDC_ENV_TABS)), c.tab) << c.command;
        HWND pages[3] = {host->EnvPage()->m_hWnd, host->BackdropPage()->m_hWnd, host->SkyPage()->m_hWnd};
        for (int i = 0; i < 3; ++i) EXPECT_EQ(::IsWindowVisible(pages[i]) != FALSE, i == c.tab) << c.command;
        dlgtest::Command(dialog, IDCANCEL);
      });
      Command(c.command);
    }
    EXPECT_TRUE(ran) << c.command << " opened no dialog";
  }
}

TEST_F(ConnectedDialogTest, TheHooksReachTheDialogs) {
  EXPECT_EQ(gDxfHooks.optionsDialog, &DxfOptionsDialogRun);
  EXPECT_EQ(gTrfHooks.runDialog, &TrfRunDialog);
}

// Started as the program starts: the idle pass makes the rollup manager's
// groups, the tool rollup and the floating palette with the surfaces
// rollup, and shows no palette.
TEST_F(ConnectedDialogTest, TheIdlePassMakesTheRollupsAndAHiddenPalette) {
  App().OnIdle(0);
  Pump();
  ASSERT_NE(AppRollupManager, nullptr);
  EXPECT_NE(AppRollupManager->FindGroup(kSceneRollupGroupFirst), nullptr);
  EXPECT_NE(AppRollupManager->FindGroup(kSceneRollupGroupTools), nullptr);
  EXPECT_NE(AppRollupManager->FindRollup(kSceneToolRollupId), nullptr);
  EXPECT_TRUE(TbFloatingPaletteExists());
  EXPECT_NE(dynamic_cast<CSurfacesRollup*>(AppRollupManager->FindRollup(kSurfacesRollupId)), nullptr);
  EXPECT_FALSE(TbFloatingPaletteVisible());
  // The palette lists the scene's surfaces after its two fixed items.
  HWND rollup = AppRollupManager->GetRollupWindow(kSurfacesRollupId);
  ASSERT_NE(rollup, nullptr);
  EXPECT_FALSE(::IsWindowVisible(rollup));
  EXPECT_GE(::SendMessageA(::GetDlgItem(rollup, IDC_SURF_LIST), LB_GETCOUNT, 0, 0), 2);
}

// Command 32887 shows the palette as a window of its own over the frame's
// top-right corner, fitted around the rollup; again, it hides it.
TEST_F(ConnectedDialogTest, TheSurfacesPaletteCommandShowsThePaletteNearTheFrame) {
  App().OnIdle(0);
  Pump();
  ASSERT_TRUE(TbFloatingPaletteExists());
  Command(kSurfacesRollupCommand);
  HWND group = TbFloatingPaletteWindow();
  ASSERT_NE(group, nullptr);
  EXPECT_TRUE(TbFloatingPaletteVisible());
  EXPECT_EQ(::GetWindowLongA(group, GWL_STYLE) & WS_CHILD, 0) << "a top-level window";
  EXPECT_EQ(::GetWindow(group, GW_OWNER), FrameWindow());
  HWND rollup = AppRollupManager->GetRollupWindow(kSurfacesRollupId);
  ASSERT_NE(rollup, nullptr);
  EXPECT_TRUE(::IsWindowVisible(rollup));
  EXPECT_TRUE(::IsChild(group, rollup));
  RECT palette{}, frame{}, inner{}, client{};
  ::GetWindowRect(group, &palette);
  ::GetWindowRect(FrameWindow(), &frame);
  ::GetWindowRect(rollup, &inner);
  ::GetClientRect(rollup, &client);
  // The rollup's list, buttons and combo fit; the group holds all of it.
  EXPECT_GE(client.right, 120);
  EXPECT_GE(client.bottom, 150);
  EXPECT_LE(palette.left, inner.left);
  EXPECT_LE(palette.top, inner.top);
  EXPECT_GE(palette.right, inner.right);
  EXPECT_GE(palette.bottom, inner.bottom);
  // Inside the frame, at its right side.
  EXPECT_GE(palette.left, frame.left);
  EXPECT_LE(palette.right, frame.right);
  EXPECT_GE(palette.top, frame.top);
  EXPECT_GT(palette.left, (frame.left + frame.right) / 2);
  Command(kSurfacesRollupCommand);
  EXPECT_FALSE(TbFloatingPaletteVisible());
  Command(kSurfacesRollupCommand);
  EXPECT_TRUE(TbFloatingPaletteVisible());
  RECT again{};
  ::GetWindowRect(group, &again);
  EXPECT_TRUE(::EqualRect(&again, &palette));
}

// A surface picked in the shown palette and applied is the selected
// object's; one Undo gives the old one back.
TEST_F(ConnectedDialogTest, ASurfacePickedInThePaletteGoesToTheSelectedObject) {
  App().OnIdle(0);
  Pump();
  SceneObject* box = EngNewObject(kObjCube);
  ASSERT_NE(box, nullptr);
  EngAppendTopLevel(box);
  EngClearSelection();
  EngSelectObject(box);
  Command(kSurfacesRollupCommand);
  TbRefreshFloatingPalette();
  HWND rollup = AppRollupManager->GetRollupWindow(kSurfacesRollupId);
  ASSERT_NE(rollup, nullptr);
  HWND list = ::GetDlgItem(rollup, IDC_SURF_LIST);
  const LRESULT count = ::SendMessageA(list, LB_GETCOUNT, 0, 0);
  ASSERT_GE(count, 3) << "the new scene's surfaces";
  const Surface before = box->surface;
  // The first surface of the list the object does not have yet.
  LRESULT item = 2;
  while (item < count && TbSurfaceListItem(list, int32_t(item)) == before) ++item;
  ASSERT_LT(item, count);
  const Surface wanted = TbSurfaceListItem(list, int32_t(item));
  ASSERT_NE(wanted, nullptr);
  UndoReset();
  ::SendMessageA(list, LB_SETCURSEL, WPARAM(item), 0);
  dlgtest::Command(rollup, IDC_SURF_LIST, LBN_SELCHANGE);
  dlgtest::Command(rollup, IDC_SURF_APPLY);
  Pump();
  EXPECT_EQ(box->surface, wanted);
  EXPECT_EQ(::SendMessageA(list, LB_GETCURSEL, 0, 0), item) << "the palette shows the object's new surface";
  EXPECT_EQ(UndoCount(), 1);
  UndoUndo();
  EXPECT_EQ(box->surface, before);
}

// The new scene's surfaces are more than the palette's list shows at once:
// the list has a vertical bar at its right edge, where the pointer finds
// it, and the bar brings the last surface into the list.
TEST_F(ConnectedDialogTest, ThePaletteListScrollsToItsLastSurface) {
  App().OnIdle(0);
  Pump();
  Command(kSurfacesRollupCommand);
  TbRefreshFloatingPalette();
  HWND rollup = AppRollupManager->GetRollupWindow(kSurfacesRollupId);
  ASSERT_NE(rollup, nullptr);
  HWND list = ::GetDlgItem(rollup, IDC_SURF_LIST);
  ASSERT_NE(list, nullptr);
  const LRESULT count = ::SendMessageA(list, LB_GETCOUNT, 0, 0);
  RECT client{}, item{};
  ::GetClientRect(list, &client);
  ASSERT_NE(::SendMessageA(list, LB_GETITEMRECT, WPARAM(count - 1), LPARAM(&item)), LB_ERR);
  ASSERT_GT(item.bottom, client.bottom) << "every surface shows at once: nothing to scroll";
  RECT window{};
  ::GetWindowRect(list, &window);
  const POINT edge{window.right - 3, (window.top + window.bottom) / 2};
  EXPECT_EQ(::SendMessageA(list, WM_NCHITTEST, 0, MAKELPARAM(edge.x, edge.y)), LRESULT(HTVSCROLL));
  ::SendMessageA(list, WM_VSCROLL, MAKEWPARAM(SB_BOTTOM, 0), 0);
  ASSERT_NE(::SendMessageA(list, LB_GETITEMRECT, WPARAM(count - 1), LPARAM(&item)), LB_ERR);
  EXPECT_GE(item.top, client.top);
  EXPECT_LE(item.bottom, client.bottom);
  SCROLLINFO info{sizeof info, SIF_ALL};
  ASSERT_TRUE(::GetScrollInfo(list, SB_VERT, &info));
  EXPECT_EQ(info.nPos, int(::SendMessageA(list, LB_GETTOPINDEX, 0, 0)));
  EXPECT_GT(info.nPos, 0);
}

// Keys typed in the palette's surfaces rollup go through the program's own
// loop to the rollup's dialog keys: Tab moves the focus on from control to
// control, Enter applies the surface chosen in the list.
TEST_F(ConnectedDialogTest, TabMovesTheFocusAndEnterAppliesInTheSurfacesRollup) {
  App().OnIdle(0);
  Pump();
  SceneObject* box = EngNewObject(kObjCube);
  ASSERT_NE(box, nullptr);
  EngAppendTopLevel(box);
  EngClearSelection();
  EngSelectObject(box);
  Command(kSurfacesRollupCommand);
  TbRefreshFloatingPalette();
  HWND rollup = AppRollupManager->GetRollupWindow(kSurfacesRollupId);
  ASSERT_NE(rollup, nullptr);
  HWND list = ::GetDlgItem(rollup, IDC_SURF_LIST);
  const LRESULT count = ::SendMessageA(list, LB_GETCOUNT, 0, 0);
  ASSERT_GE(count, 3);
  const Surface before = box->surface;
  LRESULT item = 2;
  while (item < count && TbSurfaceListItem(list, int32_t(item)) == before) ++item;
  ASSERT_LT(item, count);
  const Surface wanted = TbSurfaceListItem(list, int32_t(item));

  ::SetFocus(list);
  ASSERT_EQ(::GetFocus(), list);
  Key(VK_TAB);
  EXPECT_EQ(::GetFocus(), ::GetDlgItem(rollup, IDC_SURF_PREVIEW));
  Key(VK_TAB);
  EXPECT_EQ(::GetFocus(), ::GetDlgItem(rollup, IDC_SURF_APPLY));
  EXPECT_EQ(box->surface, before) << "moving the focus applies nothing";

  ::SetFocus(list);
  ::SendMessageA(list, LB_SETCURSEL, WPARAM(item), 0);
  dlgtest::Command(rollup, IDC_SURF_LIST, LBN_SELCHANGE);
  UndoReset();
  Key(VK_RETURN);
  EXPECT_EQ(box->surface, wanted);
  EXPECT_EQ(UndoCount(), 1);
}

// The tool rollup's buttons are tab stops: Tab walks them in order.
TEST_F(ConnectedDialogTest, TabMovesTheFocusInTheToolRollup) {
  App().OnIdle(0);
  Pump();
  ASSERT_NE(AppRollupManager, nullptr);
  AppRollupManager->ShowRollup(kSceneToolRollupId, TRUE, 0, FALSE, 0, 0);
  Pump();
  HWND tools = AppRollupManager->GetRollupWindow(kSceneToolRollupId);
  ASSERT_NE(tools, nullptr);
  ASSERT_TRUE(::IsWindowVisible(tools));
  HWND first = ::GetNextDlgTabItem(tools, nullptr, FALSE);
  ASSERT_NE(first, nullptr);
  ::SetFocus(first);
  ASSERT_EQ(::GetFocus(), first);
  Key(VK_TAB);
  HWND second = ::GetFocus();
  EXPECT_NE(second, first);
  EXPECT_TRUE(::IsChild(tools, second));
  EXPECT_EQ(second, ::GetNextDlgTabItem(tools, first, FALSE));
}

}  // namespace
