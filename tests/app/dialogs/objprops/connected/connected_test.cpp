// The object properties dialog on the running program: the start-up puts
// it into the object commands' tables, the object menu's properties item
// opens it on the selected object, and a rename made there reaches the
// object-name menus.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "app/dialogs/dlgids.h"
#include "app/dialogs/macitems.h"
#include "app/dialogs/namepage.h"
#include "app/dialogs/objprops.h"
#include "app/shell/cmdhooks.h"
#include "engine/object.h"
#include "engine/selection.h"
#include "engine/tree.h"
#include "scene/objedithooks.h"
#include "scene/objmenu.h"
#include "scene/undo.h"
#include "tests/app/dialogs/dlgprobe.h"
#include "tests/app/shell/commands/cmdfixture.h"

namespace {

class ConnectedPropsTest : public cmdtest::CommandTest {
 protected:
  SceneObject* AddBox(const char* name) {
    SceneObject* box = EngNewObject(kObjCube);
    EXPECT_NE(box, nullptr);
    box->name[0] = (unsigned char)std::strlen(name);
    std::memcpy(box->name + 1, name, box->name[0]);
    EngAppendTopLevel(box);
    MenuRebuildObjectMenus();
    return box;
  }
  static std::vector<std::string> NameMenu() {
    std::vector<std::string> out;
    for (int32_t i = 1; i <= MenuObjectItemCount(kObjNameMenuSelect); ++i) {
      Str255 t = {};
      MenuObjectItemText(kObjNameMenuSelect, i, t);
      out.emplace_back((const char*)t + 1, t[0]);
    }
    return out;
  }
};

TEST_F(ConnectedPropsTest, TheStartUpFillsTheHooks) {
  EXPECT_NE(gObjEditHooks.lightDlgRun, nullptr);
  EXPECT_NE(gObjEditHooks.runPropertiesDialog, nullptr);
  EXPECT_NE(gObjMenuHooks.propertiesDialog, nullptr);
  EXPECT_NE(gObjMenuHooks.objectDialog, nullptr);
  EXPECT_NE(gObjMenuHooks.swatchDialog, nullptr);
  EXPECT_NE(gShellCmdHooks.lightDialogRun, nullptr);
  EXPECT_EQ(MacDlgProc(kMacDlgProcDefaultOutline), &MacDlgDrawDefaultOutline);
  BevelParams mixed = {-1, 1, 0.05f, 0.5f};
  EXPECT_EQ(gObjMenuHooks.swatchDialog(&mixed), 0);
}

TEST_F(ConnectedPropsTest, ARenameInThePropertiesItemReachesTheObjectMenus) {
  SceneObject* box = AddBox("Box");
  EngClearSelection();
  EngSelectObject(box);
  UndoReset();
  bool ran = false;
  std::vector<std::string> pages;
  {
    dlgtest::IdleAct act([&](HWND dialog) {
      auto* d = dynamic_cast<CObjectPropsDlg*>(CWnd::FromHandlePermanent(dialog));
      ASSERT_NE(d, nullptr);
      ran = true;
      EXPECT_EQ(d->Object(), box);
      ::SetDlgItemTextA(d->NamePage()->m_hWnd, IDC_NAME_EDIT, "Crate");
      dlgtest::Command(dialog, IDOK);
    });
    EXPECT_EQ(EditDoCommand(0, kObjItemProperties), 0);
  }
  ASSERT_TRUE(ran);
  EXPECT_EQ(std::string((const char*)box->name + 1, box->name[0]), "Crate");
  std::vector<std::string> menu = NameMenu();
  EXPECT_NE(std::find(menu.begin(), menu.end(), "Crate"), menu.end());
  EXPECT_EQ(std::find(menu.begin(), menu.end(), "Box"), menu.end());
}

TEST_F(ConnectedPropsTest, TheChooseItemPicksAnObjectToAlignTo) {
  SceneObject* box = AddBox("Box");
  SceneObject* target = AddBox("Target");
  target->transform.position.x = 3;
  EngClearSelection();
  EngSelectObject(box);
  bool ran = false;
  {
    dlgtest::IdleAct act([&](HWND dialog) {
      HWND list = ::GetDlgItem(dialog, IDC_PICK_OBJECTS);
      int at = (int)::SendMessageA(list, LB_FINDSTRINGEXACT, (WPARAM)-1, (LPARAM) "Target");
      ASSERT_GE(at, 0);
      ran = true;
      ::SendMessageA(list, LB_SETCURSEL, at, 0);
      dlgtest::Command(dialog, IDOK);
    });
    EXPECT_EQ(EditDoCommand(0, kObjItemChoose), 0);
  }
  ASSERT_TRUE(ran);
  EXPECT_FLOAT_EQ(box->transform.position.x, 3.0f);
}

}  // namespace
