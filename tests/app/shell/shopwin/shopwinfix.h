// The started program with the workshop reachable as a user opens it: an
// extruded object in the scene, the object command that opens the workshop
// frame, and the helpers that send the frame a command, read an update
// rule and drag a rectangle in its 2D view.
#pragma once

#include <gtest/gtest.h>

#include <cstring>

#include "app/shell/shopdrawtools.h"
#include "app/shell/shopframe.h"
#include "app/shell/shopview.h"
#include "engine/contour.h"
#include "engine/keys.h"
#include "engine/object.h"
#include "engine/tree.h"
#include "platform/user/headless.h"
#include "tests/app/shell/commands/cmdfixture.h"
#include "tests/app/shell/shop2/shopfix.h"

namespace cmdtest {

inline Contour Line(float x0, float y0, float x1, float y1) {
  Contour c = {};
  EngAddContourPoint(&c, x0, y0, kPointCorner);
  EngAddContourPoint(&c, x1, y1, kPointCorner);
  return c;
}

class ShopWindowTest : public CommandTest {
 protected:
  void SetUp() override {
    CommandTest::SetUp();
    if (HasFatalFailure()) return;
    EngSetCurrentTime(0.0f);
  }
  void TearDown() override {
    HeadlessSetPollHook(nullptr, nullptr);
    if (ShopFlyoutState.frame) Shop(kShopCmdCancel);
    CommandTest::TearDown();
  }

  // An extruded object named `name` in the scene, keyed now: every profile
  // a line and a triangle as its section, so that the shapes are never
  // degenerate.
  SceneObject* Extruded(const char* name, bool profiles = true) {
    SceneObject* o = EngNewObject(kObjExtrude);
    Contour p[4] = {Line(0, 0, 0.2f, 1), Line(0, 0, -0.2f, 1), Line(0, 0, 0.2f, 1), Line(0, 0, -0.2f, 1)};
    Contour none = {};
    Contour tri = {};
    EngAddContourPoint(&tri, -1, -1, kPointCorner);
    EngAddContourPoint(&tri, 1, -1, kPointCorner);
    EngAddContourPoint(&tri, 0, 1, kPointCorner);
    if (profiles)
      EngNewObjectOutline(o, &p[0], &p[1], &p[2], &p[3], &tri);
    else
      EngNewObjectOutline(o, &none, &none, &none, &none, &tri);
    // The outline takes the lists.
    o->name[0] = (unsigned char)std::strlen(name);
    std::memcpy(o->name + 1, name, o->name[0]);
    EngAddChild(EngGetSceneRoot(), o);
    EngSetKeyAtCurrentTime(o, 0xEFF0);
    return o;
  }

  void Shop(UINT id) {
    ASSERT_NE(ShopFlyoutState.frame, nullptr);
    ::SendMessageA(ShopFlyoutState.frame->GetSafeHwnd(), WM_COMMAND, id, 0);
    Pump();
  }
  StateUI ShopUpdate(UINT id) {
    StateUI ui;
    ui.m_nID = id;
    ui.DoUpdate(ShopFlyoutState.frame, TRUE);
    return ui;
  }

  // A rectangle dragged in the 2D view from (x0, y0) to (x1, y1) (client
  // coordinates) with the rectangle tool.
  void DrawRectangle(int x0, int y0, int x1, int y1) {
    Shop(kShopToolRectangle);
    HWND view = ShopCurrentView()->GetSafeHwnd();
    POINT a{x0, y0}, b{x1, y1};
    ::ClientToScreen(view, &a);
    ::ClientToScreen(view, &b);
    shoptest::Script({{(int)a.x, (int)a.y, true}, {(int)b.x, (int)b.y, true}, {(int)b.x, (int)b.y, false}});
    ::SendMessageA(view, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(x0, y0));
    HeadlessSetPollHook(nullptr, nullptr);
    // The drag's own input was read by the tool's loop; nothing of it is
    // dispatched again.
    HeadlessClearInput();
    MSG m;
    while (::PeekMessageA(&m, nullptr, WM_MOUSEFIRST, WM_MOUSELAST, PM_REMOVE)) {
    }
    Pump();
  }
};

}  // namespace cmdtest
