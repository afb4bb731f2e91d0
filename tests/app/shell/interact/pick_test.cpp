// Picking with the tools in a started program's orthographic Front view:
// Object > New Text, a click on a letter selects the text, a click in an
// empty corner selects nothing, the move tool drags it away from the
// origin, and a press on it where it now lies keeps it selected for the
// rotate and scale tools, whose drags act on it.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "app/edit/vwdrag.h"
#include "app/edit/vwwindows.h"
#include "app/shell/sceneframe.h"
#include "engine/object.h"
#include "engine/selection.h"
#include "engine/tree.h"
#include "mac/toolpal.h"
#include "render/camera.h"
#include "render/view.h"
#include "scene/undo.h"
#include "tests/app/shell/commands/cmdfixture.h"
#include "tests/app/shell/interact/dragscript.h"
#include "tests/platform/user/dlgscript.h"

namespace cmdtest {
namespace {

EngStatus FindText(SceneObject* o, int32_t* control, void* user) {
  auto** found = static_cast<SceneObject**>(user);
  *control = kWalkGoOn;
  if (o->type == kObjText && (o->flagsB & kObjChainHead)) {
    *found = o;
    *control = kWalkStop;
  }
  return 0;
}

class ViewPickTest : public CommandTest {
 protected:
  void SetUp() override {
    CommandTest::SetUp();
    if (HasFatalFailure()) return;
    // A second new scene: its four views stand at the standard places.
    DocClearModified();
    App().OnFileNew();
    Pump();
    InstallDragScript();
  }
  void TearDown() override {
    HeadlessSetIdleHook(nullptr, nullptr);
    gVwDragHooks = VwDragHooks{};
    CommandTest::TearDown();
  }
  // Object > New Text with `text`, OK by Return.
  SceneObject* NewText(const char* text) {
    DialogScript script;
    script.Start({[&](HWND) { DialogScript::Type(std::string(text) + "\n"); }});
    Command(kCmdObjectNewText);
    HeadlessSetIdleHook(nullptr, nullptr);
    SceneObject* head = nullptr;
    EngWalkTree(EngGetSceneRoot(), FindText, &head);
    return head;
  }
  // The pane showing the view named Front.
  View3D* FrontView(HWND* pane) {
    for (int32_t p = 1; p <= 4; ++p) {
      View3D* v = AppMainFrame->PaneView(p);
      if (!v) continue;
      const std::string name((const char*)v->name + 1, v->name[0]);
      if (name.find("Front") != std::string::npos) {
        *pane = AppMainFrame->PaneWindow(p);
        return v;
      }
    }
    return nullptr;
  }
  // A press at (x, y) in `pane`, the mouse then following `path`.
  void Press(HWND pane, int x, int y, std::vector<POINT> path = {}) {
    gPath = std::move(path);
    gAt = 0;
    gPolls = 0;
    ::SendMessageA(pane, WM_LBUTTONDOWN, 0, MAKELPARAM(x, y));
    ::SendMessageA(pane, WM_LBUTTONUP, 0, MAKELPARAM(x, y));
    Pump();
  }
  // The middle of a character's rectangle in the view.
  static POINT Middle(const SceneObject* o, const View3D* view) {
    const MacRect& r = o->screenRect[view->slot];
    return POINT{(r.left + r.right) / 2, (r.top + r.bottom) / 2};
  }
};

TEST_F(ViewPickTest, TheToolsPickTheTextWhereItLiesInTheFrontView) {
  SceneObject* text = NewText("KINRA");
  ASSERT_NE(text, nullptr);
  HWND pane = nullptr;
  View3D* front = FrontView(&pane);
  ASSERT_NE(front, nullptr);
  ASSERT_NE(pane, nullptr);
  ASSERT_GE(front->slot, 0);
  RECT client{};
  ::GetClientRect(pane, &client);
  // The letter I: a solid bar, so the middle of its rectangle is on it.
  SceneObject* letterI = EngNextLinkedObject(text);
  ASSERT_NE(letterI, nullptr);

  TbSetMenusDirty();
  TbSetCurrentTool(0);
  // The bar of the I is a pixel or two wide: a press a pixel beside it,
  // where its drawn line may lie, picks it too.
  struct Click {
    const char* what;
    bool onLetter;
    int beside;
    bool selected;
  };
  const Click clicks[] = {
      {"an empty corner", false, 0, false},
      {"the letter I", true, 0, true},
      {"an empty corner again", false, 0, false},
      {"a pixel right of the letter I", true, 1, true},
      {"an empty corner once more", false, 0, false},
      {"a pixel left of the letter I", true, -1, true},
      {"the letter I again", true, 0, true},
  };
  for (const Click& c : clicks) {
    POINT p = c.onLetter ? Middle(letterI, front) : POINT{6, client.bottom - 6};
    p.x += c.beside;
    Press(pane, p.x, p.y);
    EXPECT_EQ(EngGetSelected(1), c.selected ? text : nullptr) << c.what << " at " << p.x << "," << p.y;
  }
  ASSERT_EQ(EngGetSelected(1), text);
  // Presses down the letter I's bar: the rows that select the text span
  // the letter's rectangle but for a row or two at each end (the rays
  // through the pixels meet what is drawn there, at the view's own aspect).
  {
    const MacRect& r = letterI->screenRect[front->slot];
    const int column = Middle(letterI, front).x;
    int first = -1, last = -1;
    for (int row = r.top - 3; row <= r.bottom + 3; ++row) {
      Press(pane, 6, client.bottom - 6);
      Press(pane, column, row);
      if (EngGetSelected(1) == text) {
        if (first < 0) first = row;
        last = row;
      }
    }
    EXPECT_LE(first, r.top + 1) << r.top << ".." << r.bottom;
    EXPECT_GE(last, r.bottom - 3) << r.top << ".." << r.bottom;
  }
  const POINT middle = Middle(letterI, front);
  Press(pane, middle.x, middle.y);
  ASSERT_EQ(EngGetSelected(1), text);
  // The pressed Front view is the current one, and it is orthographic: the
  // pick rays are parallel.
  View3D* head = nullptr;
  VwGetCurrentView(&head);
  EXPECT_EQ(head, front);
  EXPECT_EQ(EngProjectionKind(), kProjectionParallel);

  // The move tool drags the text 30 pixels to the right, away from the
  // origin.
  const ObjectTransform placed = text->transform;
  POINT at = Middle(letterI, front);
  Press(pane, at.x, at.y, {{at.x + 10, at.y}, {at.x + 30, at.y}, {at.x + 30, at.y}});
  EXPECT_EQ(UndoLastKind(), 16);
  EXPECT_GT(text->transform.position.x - placed.position.x, 0.0f);
  ASSERT_EQ(EngGetSelected(1), text);
  // The letter's rectangle follows the pointer.
  const POINT moved = Middle(letterI, front);
  EXPECT_NEAR(moved.x, at.x + 30, 1);
  EXPECT_NEAR(moved.y, at.y, 1);

  // The rotate and scale tools, each pressed on the text where it now is.
  struct ToolDrag {
    const char* name;
    UINT command;
    int dx, dy;
    bool rotates, scales;
  };
  const ToolDrag tools[] = {
      {"rotate about the horizontal axis", 32835, 0, 30, true, false},
      {"rotate about the vertical axis", 32905, 30, 0, true, false},
      {"scale", 32871, 30, 0, false, true},
  };
  for (const ToolDrag& t : tools) {
    Command(t.command);
    const ObjectTransform before = text->transform;
    at = Middle(letterI, front);
    Press(pane, at.x, at.y, {{at.x + t.dx / 3, at.y + t.dy / 3}, {at.x + t.dx, at.y + t.dy}, {at.x + t.dx, at.y + t.dy}});
    EXPECT_EQ(EngGetSelected(1), text) << t.name;
    const bool rotated = std::memcmp(&text->transform.rotation, &before.rotation, sizeof before.rotation) != 0;
    const bool scaled = std::memcmp(&text->transform.scale, &before.scale, sizeof before.scale) != 0;
    EXPECT_EQ(rotated, t.rotates) << t.name;
    EXPECT_EQ(scaled, t.scales) << t.name;
  }
}

}  // namespace
}  // namespace cmdtest
