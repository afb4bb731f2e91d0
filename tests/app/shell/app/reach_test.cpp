// Every command a user can run is within reach, through the program's own
// start-up: the ids the frame's command routing takes (the active scene
// view, its document, the frame and the application, asked the way the
// class library asks whether a command has a handler) are each in the menu
// bar, the accelerator table, a tool bar or a context menu of the scene
// views, unless listed below as sent only by other code.  Every item of the
// menu bar runs something, and every button of the nine tool bars and every
// item of the menu bar has its status prompt and its tool tip.
#include <gtest/gtest.h>

#include <map>
#include <set>
#include <string>
#include <vector>

#include "app/shell/sceneframe.h"
#include "app/shell/sceneview.h"
#include "appfixture.h"
#include "mac/appstate.h"
#include "platform/mfc/cmdui.h"
#include "platform/mfc/module.h"
#include "platform/user/menu.h"
#include "render/view.h"
#include "scene/document.h"
#include "suite/runtime/rtstring.h"
#include "suite/ui/rollup.h"
#include "suite/ui/rollupmgr.h"
#include "suite/ui/toolbar.h"
#include "suite/ui/toolitem.h"

namespace apptest {
namespace {

// The commands the routing takes that no menu, key, button or context menu
// holds, each with the reason.
struct Unlisted {
  UINT id;
  const char* reason;
};
const Unlisted kSentByCode[] = {
    {32799, "the frame's handler does nothing"},
    {32885, "the frame's handler does nothing"},
    {32900, "the frame's handler does nothing"},
    {32898, "the frame's run-options handler does nothing"},
    {32874, "the view's handler does nothing"},
    {32932, "the view's handler does nothing"},
    {32939, "the view's handler does nothing"},
    {57667, "the application's handler does nothing"},
    {32972, "the application's handler does nothing"},
    {32834, "tool 10 as 32995 chooses it, without remembering the camera group; the buttons use 32995"},
    {59392, "the class library's tool bar command: the same dialog as 32911, which the View menu holds"},
    {57856, "Insert Object: no object server can be inserted on this system, the view finds nothing to do"},
    {32768, "cancels in-place editing: sent by the in-place frame's Escape; no item is ever active in place"},
    {32769, "cancels in-place editing of the server: sent by the in-place frame; never active in place"},
    {57609, "updates the container of an embedded scene: only while the program serves an embedding"},
    {53350, "the tool bar library's notice that its customize dialog ended"},
};

// Context menus of the scene views (one popup each) and of the time line.
constexpr UINT kContextMenus[] = {247, 248, 213};
constexpr UINT kAcceleratorTable = 129;
// The nine tool bars of the scene frame.
constexpr UINT kBars[] = {7, 8, 9, 10, 11, 6, 1, 2, 5};
// A tool tip holds at most this many characters.
constexpr size_t kTipLimit = 79;

std::set<UINT> BarCommands(CFrameWnd* frame) {
  std::set<UINT> ids;
  for (UINT bar : kBars) {
    WHalvoToolBar* b = ToolbarFindBarById(bar, frame);
    if (!b) continue;
    for (WBareToolItem* item : b->m_items)
      if (item && !item->IsSeparator() && item->GetCommandId()) ids.insert(item->GetCommandId());
  }
  return ids;
}

// "prompt\ntip" of a command's text.
struct Texts {
  bool found = false;
  std::string prompt, tip;
};
Texts TextsOf(UINT id) {
  Texts t;
  CString text;
  if (!AfxLoadStringResource(id, text)) return t;
  t.found = true;
  const std::string s = (LPCSTR)text;
  const size_t nl = s.find('\n');
  t.prompt = s.substr(0, nl);
  if (nl != std::string::npos) t.tip = s.substr(nl + 1);
  return t;
}

class ReachTest : public AppTest {
 protected:
  void SetUp() override {
    AppTest::SetUp();
    ASSERT_TRUE(Start(app_));
    app_.OnFileNew();
    ASSERT_FALSE(TbTestModeFlags(MODE_NO_DOCUMENT));
    ASSERT_NE(AppMainFrame, nullptr);
    ASSERT_NE(AppMainFrame->GetActiveView(), nullptr) << "no active scene view: its commands would go unseen";
  }
  void TearDown() override {
    Stop(app_);
    AppTest::TearDown();
  }

  // Every id the routing has a handler for, asked as the class library
  // asks (a handler-info record: nothing runs).
  std::set<UINT> HandledIds() {
    std::set<UINT> ids;
    for (UINT id = 1; id <= 0xFFFF; ++id) {
      AFX_CMDHANDLERINFO info{};
      if (AppMainFrame->OnCmdMsg(id, CN_COMMAND, nullptr, &info)) ids.insert(id);
    }
    return ids;
  }

  std::set<UINT> MenuBarIds() {
    std::set<UINT> ids;
    HMENU bar = ::GetMenu(AppMainFrame->GetSafeHwnd());
    if (bar) CollectMenu(bar, &ids);
    return ids;
  }

  CVexaApp app_;
};

TEST_F(ReachTest, EveryHandledCommandIsInAMenuAKeyOrABar) {
  const std::set<UINT> handled = HandledIds();
  // The routing reaches the view, the document, the frame and the
  // application: one command of each must be there.
  for (UINT id : {32833u, 57604u, 32802u, 57664u}) ASSERT_TRUE(handled.count(id)) << id;

  std::map<UINT, std::string> where;
  for (UINT id : MenuBarIds()) where[id] += " menu bar";
  HACCEL accel = ::LoadAcceleratorsA(AppResourceInstance, MAKEINTRESOURCEA(kAcceleratorTable));
  ASSERT_NE(accel, nullptr);
  std::vector<ACCEL> keys(size_t(::CopyAcceleratorTableA(accel, nullptr, 0)));
  ASSERT_FALSE(keys.empty());
  ::CopyAcceleratorTableA(accel, keys.data(), int(keys.size()));
  for (const ACCEL& k : keys) where[k.cmd] += " key";
  for (UINT id : BarCommands(AppMainFrame)) where[id] += " bar";
  for (UINT menuId : kContextMenus) {
    HMENU menu = ::LoadMenuA(AppResourceInstance, MAKEINTRESOURCEA(menuId));
    ASSERT_NE(menu, nullptr) << menuId;
    std::set<UINT> ids;
    CollectMenu(menu, &ids);
    ::DestroyMenu(menu);
    for (UINT id : ids) where[id] += " context menu";
  }
  // The buttons of the tool rollup (View > Tool Rollup) that pass their
  // clicks on to the frame.
  app_.OnIdle(0);
  SendMessageA(AppMainFrame->GetSafeHwnd(), WM_COMMAND, MAKEWPARAM(32989, 0), 0);
  Pump();
  WRollup* tools = AppRollupManager ? AppRollupManager->FindRollup(261) : nullptr;
  ASSERT_NE(tools, nullptr);
  for (int id : {1072, 1073, 1074})
    if (::GetDlgItem(tools->m_hWnd, id)) where[UINT(id)] += " tool rollup";

  std::map<UINT, const char*> unlisted;
  for (const Unlisted& u : kSentByCode) unlisted[u.id] = u.reason;
  for (UINT id : handled) {
    if (unlisted.count(id)) continue;
    EXPECT_TRUE(where.count(id)) << "command " << id << " has a handler but no menu item, key, button or context menu";
  }
  // The list stays true: each listed command is handled, and reachable by
  // none of the user's ways (else it does not belong in the list).
  for (const Unlisted& u : kSentByCode) {
    EXPECT_TRUE(handled.count(u.id)) << u.id << " is listed but has no handler (" << u.reason << ")";
    EXPECT_FALSE(where.count(u.id)) << u.id << " is listed but a user reaches it by" << where[u.id];
  }
}

// An item of the menu bar that nothing handles would sit there greyed for
// ever; each one has a handler somewhere along the routing.
TEST_F(ReachTest, EveryMenuBarItemHasAHandler) {
  // The recent-file item runs something once it shows a scene (empty, it
  // is greyed by its own update).
  app_.AddToRecentFileList("/tmp/recent-scene.k3d");
  const std::set<UINT> handled = HandledIds();
  const std::set<UINT> items = MenuBarIds();
  ASSERT_FALSE(items.empty());
  for (UINT id : items) EXPECT_TRUE(handled.count(id)) << "menu item " << id << " runs nothing";
  // So does every key of the frame's accelerator table and every item of
  // the scene views' context menus (the time line's has its own routing).
  HACCEL accel = ::LoadAcceleratorsA(AppResourceInstance, MAKEINTRESOURCEA(kAcceleratorTable));
  ASSERT_NE(accel, nullptr);
  std::vector<ACCEL> keys(size_t(::CopyAcceleratorTableA(accel, nullptr, 0)));
  ::CopyAcceleratorTableA(accel, keys.data(), int(keys.size()));
  for (const ACCEL& k : keys) EXPECT_TRUE(handled.count(k.cmd)) << "key " << k.key << " runs nothing (" << k.cmd << ")";
  for (UINT menuId : {247u, 248u}) {
    HMENU menu = ::LoadMenuA(AppResourceInstance, MAKEINTRESOURCEA(menuId));
    ASSERT_NE(menu, nullptr) << menuId;
    std::set<UINT> ids;
    CollectMenu(menu, &ids);
    ::DestroyMenu(menu);
    for (UINT id : ids) EXPECT_TRUE(handled.count(id)) << "context menu " << menuId << " item " << id << " runs nothing";
  }
  // The commands that once no menu item, button or key reached.
  for (UINT id : {32802u, 32989u, 32899u, 32889u, 32886u, 32909u, 32779u, 32876u, 32785u, 32901u, 32800u, 32801u})
    EXPECT_TRUE(items.count(id)) << id;
}

// A button shown in the scene frame runs a command the frame's routing
// handles; a group button opens its flyout, whose tools each do.  A bar
// whose buttons nothing handles would sit there greyed for ever (the
// workshop's tools among the scene's once did).
TEST_F(ReachTest, EveryShownButtonRunsACommandOfTheFrame) {
  // The Views bar, as View > Toolbars shows it.
  ASSERT_TRUE(ToolbarShowBarById(1, TRUE, AppMainFrame));
  Pump();
  const std::set<UINT> handled = HandledIds();
  int shown = 0;
  for (UINT bar : kBars) {
    WHalvoToolBar* b = ToolbarFindBarById(bar, AppMainFrame);
    ASSERT_NE(b, nullptr) << "bar " << bar;
    if (!::IsWindowVisible(b->GetSafeHwnd())) continue;
    ++shown;
    for (WBareToolItem* item : b->m_items) {
      if (!item || item->IsSeparator()) continue;
      const UINT id = item->GetCommandId();
      UINT flyout = 0;
      if (!ToolbarFlyoutBarOf(id, &flyout)) {
        EXPECT_TRUE(handled.count(id)) << "bar " << bar << " button " << id << " runs nothing here";
        continue;
      }
      const ToolbarDefinition* def = ToolbarDefinitionById(flyout);
      ASSERT_NE(def, nullptr) << "bar " << bar << " group button " << id;
      for (UINT tool : def->ids)
        if (tool) EXPECT_TRUE(handled.count(tool)) << "bar " << bar << " group " << id << " tool " << tool;
    }
  }
  // The tools, the standard bar and the Views bar at least.
  EXPECT_GE(shown, 3);
  // The workshop's bar is made here too but hidden.
  WHalvoToolBar* shop = ToolbarFindBarById(6, AppMainFrame);
  ASSERT_NE(shop, nullptr);
  EXPECT_FALSE(::IsWindowVisible(shop->GetSafeHwnd()));
}

// The Views bar's buttons, clicked, work on the camera view: Zoom In and
// Zoom Out change its lens as the View menu's zoom does, Reset View brings
// back the view a new scene starts with.
TEST_F(ReachTest, TheViewsBarsButtonsZoomAndResetTheCameraView) {
  ASSERT_TRUE(ToolbarShowBarById(1, TRUE, AppMainFrame));
  Pump();
  WHalvoToolBar* bar = ToolbarFindBarById(1, AppMainFrame);
  ASSERT_NE(bar, nullptr);
  ASSERT_TRUE(::IsWindowVisible(bar->GetSafeHwnd()));
  CSceneFrame* frame = AppMainFrame;
  View3D* view = frame->PaneView(1);
  ASSERT_NE(view, nullptr);
  ASSERT_EQ(view->kind, kViewKindCamera);
  const DisplaySettings start = view->display;
  auto click = [&](UINT id) {
    app_.OnIdle(0);  // the buttons' update rules run at idle
    for (WBareToolItem* item : bar->m_items) {
      if (!item || item->IsSeparator() || item->GetCommandId() != id) continue;
      RECT r;
      item->GetRect(&r);
      const LPARAM at = MAKELPARAM((r.left + r.right) / 2, (r.top + r.bottom) / 2);
      ::SendMessageA(bar->GetSafeHwnd(), WM_LBUTTONDOWN, MK_LBUTTON, at);
      ::SendMessageA(bar->GetSafeHwnd(), WM_LBUTTONUP, 0, at);
      Pump();
      return true;
    }
    return false;
  };
  ASSERT_TRUE(click(32854));
  const float zoomedIn = view->display.lens;
  EXPECT_GT(zoomedIn, start.lens) << "Zoom In left the camera view as it was";
  ASSERT_TRUE(click(32855));
  EXPECT_LT(view->display.lens, zoomedIn) << "Zoom Out left the camera view as it was";
  ASSERT_TRUE(click(32854));
  ASSERT_TRUE(click(32854));
  ASSERT_NE(view->display.lens, start.lens);
  ASSERT_TRUE(click(32856));
  EXPECT_EQ(view->display.lens, start.lens);
  EXPECT_EQ(view->display.origin.x, start.origin.x);
  EXPECT_EQ(view->display.origin.y, start.origin.y);
  EXPECT_EQ(view->display.origin.z, start.origin.z);
  EXPECT_EQ(view->display.angles.x, start.angles.x);
  EXPECT_EQ(view->display.angles.y, start.angles.y);
  EXPECT_EQ(view->display.angles.z, start.angles.z);
  EXPECT_EQ(view->display.projection, start.projection);
  // The steps are undoable edits; the close asks nothing.
  DocClearModified();
}

// Each button of the nine bars (the flyouts' group buttons among them) and
// each item of the menu bar has a prompt for the status line and a tool
// tip, both words, the tip short enough for the tip window.  The bars'
// own items answer the texts the tip window and the status line show.
TEST_F(ReachTest, EveryButtonAndMenuItemHasItsPromptAndTip) {
  std::set<UINT> commands = MenuBarIds();
  int buttons = 0;
  for (UINT bar : kBars) {
    WHalvoToolBar* b = ToolbarFindBarById(bar, AppMainFrame);
    ASSERT_NE(b, nullptr) << "bar " << bar;
    for (WBareToolItem* item : b->m_items) {
      if (!item || item->IsSeparator()) continue;
      ++buttons;
      const UINT id = item->GetCommandId();
      commands.insert(id);
      EXPECT_FALSE(std::string((LPCSTR)item->GetPrompt()).empty()) << "bar " << bar << " button " << id;
      EXPECT_FALSE(std::string((LPCSTR)item->GetTipText()).empty()) << "bar " << bar << " button " << id;
    }
  }
  EXPECT_GT(buttons, 0);
  for (UINT id : commands) {
    const Texts t = TextsOf(id);
    ASSERT_TRUE(t.found) << "command " << id << " has no text";
    EXPECT_GE(t.prompt.size(), 10u) << id << ": \"" << t.prompt << "\"";
    EXPECT_FALSE(t.tip.empty()) << id;
    EXPECT_LE(t.tip.size(), kTipLimit) << id;
    EXPECT_EQ(t.tip.find('\n'), std::string::npos) << id;
    // A tip names the command: no sentence, no placeholder.
    EXPECT_NE(t.tip.back(), '.') << id;
    EXPECT_EQ(t.tip.find("Option"), std::string::npos) << id;
  }
}

// The titles of the bars say what they hold: the camera tools' bar and the
// rotate tools' bar among them.
TEST_F(ReachTest, TheBarsTitlesNameWhatTheyHold) {
  const struct {
    UINT bar;
    UINT title;
    const char* text;
  } cases[] = {{7, 279, "Tools"}, {9, 281, "Camera"}, {10, 282, "Rotate"}};
  for (const auto& c : cases) {
    EXPECT_EQ(std::string((LPCSTR)RtLoadString(c.title)), c.text) << c.title;
    WHalvoToolBar* b = ToolbarFindBarById(c.bar, AppMainFrame);
    ASSERT_NE(b, nullptr) << c.bar;
    EXPECT_EQ(std::string((LPCSTR)ToolbarWindowText(b->GetSafeHwnd())), c.text) << "bar " << c.bar;
  }
}

}  // namespace
}  // namespace apptest
