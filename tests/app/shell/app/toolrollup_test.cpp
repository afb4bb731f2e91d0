// The tool rollup's three view buttons in the running program: View > Tool
// Rollup shows the rollup, a click on Top View, Front View or Right View
// makes the current view that standard view (its settings and bookmark name
// those of the standard bookmark of the kind), as one step that Edit >
// Undo takes back.  Each button has its status prompt and its tool tip.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "app/dialogs/scenerollup.h"
#include "app/edit/bookmarks.h"
#include "appfixture.h"
#include "mac/appstate.h"
#include "platform/mfc/module.h"
#include "render/view.h"

namespace apptest {
namespace {

constexpr UINT kCmdToolRollup = 32989;

std::string PName(const unsigned char* s) { return std::string((const char*)s + 1, s[0]); }

class ToolRollupTest : public AppTest {
 protected:
  void SetUp() override {
    AppTest::SetUp();
    ASSERT_TRUE(Start(app_));
    app_.OnFileNew();
    Pump();
    ASSERT_FALSE(TbTestModeFlags(MODE_NO_DOCUMENT));
    // The first idle pass makes the rollup, as in the running program.
    app_.OnIdle(0);
    Command(kCmdToolRollup);
    WRollup* rollup = AppRollupManager ? AppRollupManager->FindRollup(kSceneToolRollupId) : nullptr;
    ASSERT_NE(rollup, nullptr);
    ASSERT_TRUE(::IsWindow(rollup->m_hWnd));
    rollup_ = rollup->m_hWnd;
  }
  void TearDown() override {
    HeadlessQueueMessageBoxAnswer(IDNO);
    Stop(app_);
    AppTest::TearDown();
  }
  void Command(UINT id) {
    ::SendMessageA(AppMainFrame->GetSafeHwnd(), WM_COMMAND, MAKEWPARAM(id, 0), 0);
    Pump();
  }
  // A press and release of the mouse in the middle of the button.
  void Click(HWND button) {
    RECT r{};
    ::GetWindowRect(button, &r);
    const POINT at{(r.left + r.right) / 2, (r.top + r.bottom) / 2};
    HeadlessMouseDown(at.x, at.y);
    Pump();
    HeadlessMouseUp(at.x, at.y);
    Pump();
  }

  CVexaApp app_;
  HWND rollup_ = nullptr;
};

TEST_F(ToolRollupTest, EachViewButtonMakesTheCurrentViewThatViewAndUndoTakesItBack) {
  struct Case {
    int id;
    int16_t kind;
    const char* tip;
  };
  const Case cases[] = {
      {IDC_TOOL_PLAIN_A, 1, "Top View"}, {IDC_TOOL_PLAIN_B, 2, "Front View"}, {IDC_TOOL_PLAIN_C, 3, "Right View"}};
  View3D* view = EngGetViewList();
  ASSERT_NE(view, nullptr);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.id);
    HWND button = ::GetDlgItem(rollup_, c.id);
    ASSERT_NE(button, nullptr);
    EXPECT_TRUE(::IsWindowEnabled(button));
    CString text;
    ASSERT_TRUE(AfxLoadStringResource(UINT(c.id), text));
    const std::string s = (LPCSTR)text;
    const size_t lf = s.find('\n');
    ASSERT_NE(lf, std::string::npos);
    EXPECT_GT(lf, 0u) << "no status prompt";
    EXPECT_EQ(s.substr(lf + 1), c.tip);

    Bookmark standard = BkmFindStandard(c.kind, BkmGetList());
    ASSERT_NE(standard, nullptr);
    const DisplaySettings wanted = (*standard)->camera;
    ASSERT_NE(std::memcmp(&view->display.angles, &wanted.angles, sizeof wanted.angles), 0)
        << "the view already looks that way: the click would show nothing";
    const DisplaySettings before = view->display;
    const std::string undoBefore = AppMainFrame->UndoText();

    Click(button);
    ASSERT_EQ(EngGetViewList(), view) << "the click changed the current view";
    EXPECT_EQ(std::memcmp(&view->display.origin, &wanted.origin, sizeof wanted.origin), 0);
    // The camera placed from the view gives its angles back (a zero may
    // come back with its sign turned).
    EXPECT_NEAR(view->display.angles.x, wanted.angles.x, 1e-5);
    EXPECT_NEAR(view->display.angles.y, wanted.angles.y, 1e-5);
    EXPECT_NEAR(view->display.angles.z, wanted.angles.z, 1e-5);
    EXPECT_EQ(PName(view->bookmarkName), PName((*standard)->name));
    EXPECT_NE(AppMainFrame->UndoText(), undoBefore) << "the change is no undoable step";

    Command(kCmdEditUndo);
    EXPECT_EQ(std::memcmp(&view->display, &before, sizeof before), 0) << "Undo did not bring the view back";
    EXPECT_EQ(AppMainFrame->UndoText(), undoBefore);
  }
}

}  // namespace
}  // namespace apptest
