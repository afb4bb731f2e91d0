// The scene's tool rollup keeps its state over the workshop and over a
// restart: open in its dock, open floating at a place, or closed, it comes
// back so after the workshop closes and at the next start (the preferences'
// rollup block written at quit), and the frame knows the rollup it made.
#include <gtest/gtest.h>

#include <cstring>

#include "app/dialogs/scenerollup.h"
#include "app/shell/shopdoc.h"
#include "app/shell/shopframe.h"
#include "app/shell/shopwin.h"
#include "app/shell/vexaapp.h"
#include "scene/objedit.h"
#include "scene/prefs.h"
#include "suite/ui/group.h"
#include "suite/ui/rollup.h"
#include "suite/ui/rollupmgr.h"
#include "tests/app/shell/shopwin/shopwinfix.h"

namespace cmdtest {
namespace {

struct RollupSeen {
  bool open = false;
  bool docked = false;
  int side = 0;
  RECT place{};
};

class RollupPlaceTest : public ShopWindowTest {
 protected:
  // The first idle pass makes the rollup, as in the running program.
  void Idle() {
    for (LONG i = 0; i < 2; ++i) App().OnIdle(i);
    Pump();
  }
  RollupSeen Seen() {
    RollupSeen seen;
    WGroup* group = nullptr;
    WRollup* rollup = AppRollupManager ? AppRollupManager->FindRollup(kSceneToolRollupId, &group) : nullptr;
    EXPECT_NE(rollup, nullptr);
    if (!rollup || !group) return seen;
    EXPECT_EQ(AppMainFrame->GetToolRollup(), rollup) << "the frame does not hold the rollup it made";
    seen.open = group->m_hWnd && ::IsWindowVisible(group->m_hWnd) && rollup->m_hWnd &&
                ::IsWindowVisible(rollup->m_hWnd);
    seen.docked = group->m_bDocked != FALSE;
    seen.side = group->m_nSide;
    if (group->m_hWnd) ::GetWindowRect(group->m_hWnd, &seen.place);
    return seen;
  }
  void Arrange(int arrangement);
  void ExpectSame(const RollupSeen& now, const RollupSeen& was, const char* when) {
    SCOPED_TRACE(when);
    EXPECT_EQ(now.open, was.open);
    if (!was.open) return;
    EXPECT_EQ(now.docked, was.docked);
    // A docked group stands in its column along the frame's side, wherever
    // the frame is now.
    if (was.docked) {
      EXPECT_EQ(now.side, was.side);
      return;
    }
    EXPECT_EQ(now.place.left, was.place.left);
    EXPECT_EQ(now.place.top, was.place.top);
  }
};

enum Arrangement { kDocked, kFloating, kClosed };

// The test's stand-ins for the user's hand: View > Tool Rollup opens it
// (in its dock the first time), a drag out of the dock lets the group go
// at (300, 210), the group's close button closes it.
void RollupPlaceTest::Arrange(int arrangement) {
  if (arrangement == kClosed) {
    WGroup* group = nullptr;
    ASSERT_NE(AppRollupManager->FindRollup(kSceneToolRollupId, &group), nullptr);
    if (group->m_hWnd) ::SendMessageA(group->m_hWnd, WM_COMMAND, ID_GROUP_CLOSE, 0);
  } else {
    Command(kSceneToolRollupCommand);
  }
  if (arrangement == kFloating) AppRollupManager->ShowRollup(kSceneToolRollupId, TRUE, 0, TRUE, 300, 210);
  Pump();
  const RollupSeen arranged = Seen();
  ASSERT_EQ(arranged.open, arrangement != kClosed);
  if (arrangement != kClosed) ASSERT_EQ(arranged.docked, arrangement == kDocked);
  if (arrangement == kFloating) {
    EXPECT_EQ(arranged.place.left, 300);
    EXPECT_EQ(arranged.place.top, 210);
  }
}

TEST_F(RollupPlaceTest, TheWorkshopsCloseBringsTheRollupBackAsItWas) {
  Idle();
  ASSERT_NE(AppMainFrame->GetToolRollup(), nullptr);
  for (Arrangement arrangement : {kDocked, kFloating, kClosed}) {
    SCOPED_TRACE(arrangement);
    Arrange(arrangement);
    const RollupSeen arranged = Seen();
    // The workshop hides the scene's rollups; its close brings them back.
    SceneObject* o = Extruded("Logo");
    ASSERT_EQ(EditChangeObjectType(o, 0), 0);
    Pump();
    ASSERT_NE(ShopFlyoutState.frame, nullptr);
    EXPECT_FALSE(Seen().open) << "the scene's rollup shows over the workshop";
    Shop(kShopCmdCancel);
    ASSERT_EQ(ShopFlyoutState.frame, nullptr);
    ExpectSame(Seen(), arranged, "after the workshop");
  }
}

TEST_F(RollupPlaceTest, TheNextStartBringsTheRollupBackAsItWasAtQuit) {
  // Closed as a new user has it, then opened in its dock, dragged out,
  // closed again: each quit and start again.
  for (Arrangement arrangement : {kClosed, kDocked, kFloating, kClosed}) {
    SCOPED_TRACE(arrangement);
    Idle();
    ASSERT_NE(AppMainFrame->GetToolRollup(), nullptr);
    if (arrangement != kClosed || Seen().open) Arrange(arrangement);
    const RollupSeen arranged = Seen();
    DocClearModified();
    Stop(App());
    appObject_.reset(NewApp());
    ASSERT_TRUE(Start(App()));
    App().OnFileNew();
    Pump();
    uint8_t block[kPrefsPlaceSize] = {};
    PrefsGetRollupPlace(block);
    EXPECT_EQ(block[0] & 1, arrangement != kClosed ? 1 : 0) << "the rollup block does not say it was open";
    Idle();
    ExpectSame(Seen(), arranged, "after a restart");
  }
}

}  // namespace
}  // namespace cmdtest
