// The road of an edit in the running program: a press with the extrusion
// tool in the current view creates an object, a press on it with the move
// tool and a drag moves it, and Undo puts the scene back step by step.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "app/dialogs/prefspage.h"
#include "app/dialogs/proptabdlg.h"
#include "app/edit/viewhooks.h"
#include "app/edit/vwmouse.h"
#include "app/edit/vwdrag.h"
#include "app/edit/vwmarks.h"
#include "app/edit/vwredraw.h"
#include "app/edit/vwwindows.h"
#include "app/shell/sceneframe.h"
#include "engine/object.h"
#include "engine/selection.h"
#include "engine/tree.h"
#include "mac/toolpal.h"
#include "engine/window2d.h"
#include "render/camera.h"
#include "render/view.h"
#include "scene/objmenu.h"
#include "scene/undo.h"
#include "tests/app/shell/commands/cmdfixture.h"
#include "tests/app/shell/interact/dragscript.h"

namespace cmdtest {
namespace {

class InteractRoadTest : public CommandTest {
 protected:
  void SetUp() override {
    CommandTest::SetUp();
    if (HasFatalFailure()) return;
    InstallDragScript();
    View3D* head = nullptr;
    VwGetCurrentView(&head);
    ASSERT_NE(head, nullptr);
    ASSERT_NE(VwGetWindow(head), nullptr);
    window_ = VwGetWindow(head)->window;
    ASSERT_NE(window_, nullptr);
  }
  void TearDown() override {
    gVwDragHooks = VwDragHooks{};
    CommandTest::TearDown();
  }
  void Press(int x, int y) {
    gAt = 0;
    gPolls = 0;
    ::SendMessageA(window_, WM_LBUTTONDOWN, 0, MAKELPARAM(x, y));
    ::SendMessageA(window_, WM_LBUTTONUP, 0, MAKELPARAM(x, y));
    Pump();
  }
  static int32_t Count() {
    int32_t n = 0;
    EngCountObjects(EngGetSceneRoot(), &n);
    return n;
  }
  HWND window_ = nullptr;
};

TEST_F(InteractRoadTest, CreateDragAndUndoThroughTheView) {
  ASSERT_TRUE(gShellCmdHooks.mouseDown);
  RECT client{};
  ::GetClientRect(window_, &client);
  const int cx = (client.right - client.left) / 2, cy = (client.bottom - client.top) / 2;
  const int32_t before = Count();

  TbSetMenusDirty();  // the palette takes tools
  TbSetCurrentTool(8);
  ASSERT_EQ(TbGetCurrentTool(), 8);
  Press(cx, cy);
  ASSERT_EQ(Count(), before + 1);
  SceneObject* made = EngGetSelected(1);
  ASSERT_NE(made, nullptr);
  EXPECT_EQ(made->type, kObjExtrude);
  EXPECT_EQ(UndoLastKind(), 12);
  const ObjectTransform placed = made->transform;
  // The selection of the new object reached the marks through the hub.
  EXPECT_NE(VwMarksPicture(), nullptr);
  EXPECT_TRUE(gObjMenuHooks.toggleManipulation);
  EXPECT_EQ(gVwHooks.rebuildMarks, &VwUpdateSelectionMarks);

  // The move tool on the selected object's handle: a drag of 20 pixels.
  TbSetCurrentTool(0);
  gPath = {{cx + 10, cy}, {cx + 20, cy}, {cx + 20, cy}};
  Press(cx, cy);
  EXPECT_EQ(UndoLastKind(), 16);
  EXPECT_NE(std::memcmp(&made->transform, &placed, sizeof placed), 0);
  EXPECT_GT(made->transform.position.x - placed.position.x, 0.0f);

  // Undo puts it back, then takes it out.
  Command(kUndoMenuUndo);
  EXPECT_EQ(std::memcmp(&made->transform, &placed, sizeof placed), 0);
  Command(kUndoMenuUndo);
  EXPECT_EQ(Count(), before);
}

// A press in a view that is not the current one works in the view pressed: it
// becomes the current view, and the new object lies under the click in its
// camera, not under the same pixel of the view drawn last.
TEST_F(InteractRoadTest, ToolPressInAnotherViewWorksInThatView) {
  // A new scene makes the first pane's camera view current; another pane's
  // view is made current as a click on it would.
  for (int32_t p = 1; p <= 4; ++p) {
    View3D* v = AppMainFrame->PaneView(p);
    if (v && v->kind != kViewKindCamera) {
      VwBringToFront(v);
      break;
    }
  }
  View3D* head = nullptr;
  VwGetCurrentView(&head);
  ASSERT_NE(head->kind, kViewKindCamera);
  View3D* pressed = nullptr;
  HWND pane = nullptr;
  for (int32_t p = 1; p <= 4 && !pressed; ++p) {
    View3D* v = AppMainFrame->PaneView(p);
    if (v && v != head && v->kind == kViewKindCamera) {
      pressed = v;
      pane = AppMainFrame->PaneWindow(p);
    }
  }
  ASSERT_NE(pressed, nullptr) << "no camera view beside the current one";
  ASSERT_EQ(VwGetWindow(pressed)->window, pane);
  RECT client{};
  ::GetClientRect(pane, &client);
  TbSetMenusDirty();
  TbSetCurrentTool(8);
  ::SendMessageA(pane, WM_LBUTTONDOWN, 0, MAKELPARAM(client.right / 2, client.bottom / 2));
  ::SendMessageA(pane, WM_LBUTTONUP, 0, MAKELPARAM(client.right / 2, client.bottom / 2));
  Pump();
  VwGetCurrentView(&head);
  EXPECT_EQ(head, pressed);
  SceneObject* made = EngGetSelected(1);
  ASSERT_NE(made, nullptr);
  // The camera looks down the depth axis from the origin's side: the
  // middle of its view is on that axis.
  EXPECT_NEAR(made->transform.position.x, pressed->display.origin.x, 0.05f);
}

// A creation tool's press away from the middle of the camera view makes the
// object under the pointer: its centre, drawn through the view's own
// mapping, lands on the pressed pixel (it used to land about a tenth of the
// way towards the view's middle).
TEST_F(InteractRoadTest, ToolPressInTheCameraViewMakesTheObjectUnderThePointer) {
  View3D* camera = nullptr;
  HWND pane = nullptr;
  for (int32_t p = 1; p <= 4 && !camera; ++p) {
    View3D* v = AppMainFrame->PaneView(p);
    if (v && v->kind == kViewKindCamera) {
      camera = v;
      pane = AppMainFrame->PaneWindow(p);
    }
  }
  ASSERT_NE(camera, nullptr);
  ASSERT_EQ(camera->display.projection, kProjectionPerspective);
  RECT client{};
  ::GetClientRect(pane, &client);
  const struct {
    int h, v;
  } presses[] = {{client.right * 7 / 8, client.bottom / 5}, {client.right / 6, client.bottom * 4 / 5}};
  for (const auto& at : presses) {
    SCOPED_TRACE(at.h);
    TbSetMenusDirty();
    TbSetCurrentTool(8);
    ::SendMessageA(pane, WM_LBUTTONDOWN, 0, MAKELPARAM(at.h, at.v));
    ::SendMessageA(pane, WM_LBUTTONUP, 0, MAKELPARAM(at.h, at.v));
    Pump();
    SceneObject* made = EngGetSelected(1);
    ASSERT_NE(made, nullptr);
    ASSERT_EQ(made->type, kObjExtrude);
    VwMakeViewCurrent(camera);
    Mat4 view{};
    EngGetViewMatrix(&view);
    Point4 drawn{};
    EngProjectVertex(&made->transform.position, &view, &drawn);
    ASSERT_GT(drawn.w, 0.0f);
    const int32_t pixel = EngWorldToScreenPoint(Vec2{drawn.x / drawn.w, drawn.y / drawn.w});
    EXPECT_NEAR(EngPointH(pixel), camera->rect.left + at.h, 1.5);
    EXPECT_NEAR(EngPointV(pixel), camera->rect.top + at.v, 1.5);
  }
}

// The preferences' check of what a tool does after one use says what it
// does: while it is checked (as a new configuration has it) the lathe tool
// chosen from the Tools menu stays after a press in the view; unchecked,
// the press gives the arrow back.
TEST_F(InteractRoadTest, ThePreferencesToolCheckSaysWhatAToolDoesAfterUse) {
  for (bool uncheck : {false, true}) {
    SCOPED_TRACE(uncheck);
    std::string label;
    bool checked = false;
    struct Step {
      std::string* label;
      bool* checked;
      bool uncheck;
      int turn;
    } step{&label, &checked, uncheck, 0};
    HeadlessSetIdleHook(
        [](void* context) -> BOOL {
          auto* s = static_cast<Step*>(context);
          if (s->turn++) return FALSE;
          auto* dialog = dynamic_cast<CPropTabDlg*>(CWnd::FromHandlePermanent(::GetActiveWindow()));
          if (!dialog || !dialog->PrefsPage()) return FALSE;
          HWND page = dialog->PrefsPage()->m_hWnd;
          char text[128] = "";
          ::GetDlgItemTextA(page, IDC_PREFS_RELEASE_TOOL, text, sizeof text);
          *s->label = text;
          *s->checked = ::IsDlgButtonChecked(page, IDC_PREFS_RELEASE_TOOL) == BST_CHECKED;
          if (s->uncheck) ::CheckDlgButton(page, IDC_PREFS_RELEASE_TOOL, BST_UNCHECKED);
          ::PostMessageA(dialog->GetSafeHwnd(), WM_COMMAND, IDOK, 0);
          return TRUE;
        },
        &step);
    Command(32798);
    HeadlessSetIdleHook(nullptr, nullptr);
    EXPECT_EQ(label, "&Keep the tool after use");
    EXPECT_TRUE(checked);
    const int32_t before = Count();
    Command(32837);
    ASSERT_EQ(TbGetCurrentTool(), kToolLathe);
    RECT client{};
    ::GetClientRect(window_, &client);
    Press(client.right / 3, client.bottom / 3);
    EXPECT_EQ(Count(), before + 1);
    EXPECT_EQ(TbGetCurrentTool(), uncheck ? 0 : kToolLathe);
  }
}

}  // namespace
}  // namespace cmdtest
