// The small dialogs on the running program: the views command edits the
// view and one Undo puts it back, the DXF import asks its options through
// the dialog, and the idle pass makes the rollup manager's groups, the tool
// rollup and the floating palette with the surfaces rollup.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "app/dialogs/dxfopts.h"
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
#include "render/view.h"
#include "scene/dxfhooks.h"
#include "scene/undo.h"
#include "suite/ui/rollupmgr.h"
#include "tests/app/dialogs/dlgprobe.h"
#include "tests/app/shell/commands/cmdfixture.h"

namespace {

class ConnectedDialogTest : public cmdtest::CommandTest {};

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

TEST_F(ConnectedDialogTest, TheHooksReachTheDialogs) {
  EXPECT_EQ(gDxfHooks.optionsDialog, &DxfOptionsDialogRun);
  EXPECT_EQ(gTrfHooks.runDialog, &TrfRunDialog);
}

TEST_F(ConnectedDialogTest, TheIdlePassMakesTheRollupsAndThePalette) {
  AppConnectFloatingPaletteHooks();
  App().OnIdle(0);
  Pump();
  ASSERT_NE(AppRollupManager, nullptr);
  EXPECT_NE(AppRollupManager->FindGroup(kSceneRollupGroupFirst), nullptr);
  EXPECT_NE(AppRollupManager->FindGroup(kSceneRollupGroupTools), nullptr);
  EXPECT_NE(AppRollupManager->FindRollup(kSceneToolRollupId), nullptr);
  EXPECT_TRUE(TbFloatingPaletteExists());
  EXPECT_NE(dynamic_cast<CSurfacesRollup*>(AppRollupManager->FindRollup(kSurfacesRollupId)), nullptr);
  // The palette lists the scene's surfaces after its two fixed items.
  HWND rollup = AppRollupManager->GetRollupWindow(kSurfacesRollupId);
  ASSERT_NE(rollup, nullptr);
  EXPECT_GE(::SendMessageA(::GetDlgItem(rollup, IDC_SURF_LIST), LB_GETCOUNT, 0, 0), 2);
}

}  // namespace
