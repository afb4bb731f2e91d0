// IsDialogMessageA offers each message to the message filter hooks first;
// the creation hook sees a window before its first message.
#include <algorithm>

#include "platform/user/winhook.h"
#include "tests/platform/user/dialogs/dlgfixture.h"

namespace {

std::vector<UINT> g_filtered;  // keys offered with MSGF_DIALOGBOX
bool g_eatKeys = false;

LRESULT Filter(int code, WPARAM, LPARAM lParam) {
  const MSG* m = reinterpret_cast<const MSG*>(lParam);
  if (code == MSGF_DIALOGBOX && m->message == WM_KEYDOWN) {
    g_filtered.push_back(UINT(m->wParam));
    return g_eatKeys;
  }
  return 0;
}

using DialogFilter = DialogTest;

TEST_F(DialogFilter, TheHookSeesTheKeyOnceAndMayTakeIt) {
  HWND dlg = Make(MakeTemplate(WS_POPUP | WS_VISIBLE, 0, 0, 80, 50, "F",
                               {ButtonItem("A", 20, WS_TABSTOP, 2, 2), ButtonItem("B", 21, WS_TABSTOP, 2, 20)}));
  ASSERT_NE(dlg, nullptr);
  HHOOK hook = SetWindowsHookExA(WH_MSGFILTER, Filter, nullptr, 0);
  ASSERT_NE(hook, nullptr);
  SetFocus(GetDlgItem(dlg, 20));
  for (bool eat : {true, false}) {
    g_filtered.clear();
    g_eatKeys = eat;
    Keys(dlg, {VK_TAB});
    EXPECT_EQ(g_filtered, std::vector<UINT>{VK_TAB});
    // A taken key does nothing more; a key left alone moves the focus.
    EXPECT_EQ(FocusId(), eat ? 20 : 21);
  }
  UnhookWindowsHookEx(hook);
}

HWND g_created = nullptr;
LRESULT Cbt(int code, WPARAM wParam, LPARAM lParam) {
  if (code != HCBT_CREATEWND) return 0;
  g_created = reinterpret_cast<HWND>(wParam);
  const CBT_CREATEWNDA* c = reinterpret_cast<const CBT_CREATEWNDA*>(lParam);
  EXPECT_TRUE(Log().empty());  // no message yet
  EXPECT_STREQ(c->lpcs->lpszName, "Top");
  return c->lpcs->cx == 13;  // refuses windows 13 wide
}

TEST_F(DialogFilter, TheCreationHookRunsFirstAndMayRefuse) {
  HHOOK hook = SetWindowsHookExA(WH_CBT, Cbt, nullptr, 0);
  ASSERT_NE(hook, nullptr);
  Log().clear();
  HWND made = TopLevel(WS_OVERLAPPEDWINDOW);  // framed: WM_GETMINMAXINFO comes first
  EXPECT_EQ(g_created, made);
  ASSERT_FALSE(Log().empty());
  EXPECT_EQ(Log().front().message, UINT(WM_GETMINMAXINFO));
  Log().clear();
  EXPECT_EQ(TopLevel(WS_POPUP, 0, 0, 13, 10), nullptr);
  std::vector<UINT> seen = Messages();
  EXPECT_EQ(std::find(seen.begin(), seen.end(), UINT(WM_NCCREATE)), seen.end());  // never created
  EXPECT_FALSE(IsWindow(g_created));
  UnhookWindowsHookEx(hook);
}

}  // namespace
