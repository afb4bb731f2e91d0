// Dropped files and characters typed on a display's own layout, headless.
#include "platform/user/dropfiles.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/gdi/wingdi.h"
#include "platform/kernel/clock.h"
#include "platform/user/presenter.h"
#include "platform/user/winuser.h"

namespace {

struct Got {
  HWND hwnd;
  UINT message;
  WPARAM wParam;
};
std::vector<Got> g_got;

LRESULT Recording(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
  g_got.push_back({hwnd, message, wParam});
  return DefWindowProcA(hwnd, message, wParam, lParam);
}

class HeadlessDrop : public ::testing::Test {
 protected:
  void SetUp() override {
    UserResetState();
    KernelClockSetManual(true);
    g_got.clear();
    WNDCLASSA wc{};
    wc.lpfnWndProc = Recording;
    wc.hbrBackground = static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH));
    wc.lpszClassName = "Rec";
    ASSERT_NE(RegisterClassA(&wc), 0);
    // A popup at (100, 50) 200 x 150 with a 1-pixel border, and a child.
    top = CreateWindowExA(0, "Rec", "", WS_POPUP | WS_BORDER | WS_VISIBLE, 100, 50, 200, 150, nullptr, nullptr,
                          nullptr, nullptr);
    child = CreateWindowExA(0, "Rec", "", WS_CHILD | WS_VISIBLE, 10, 10, 50, 40, top, nullptr, nullptr, nullptr);
  }
  void TearDown() override {
    UserResetState();
    KernelClockSetManual(false);
  }
  // The HDROP of the last WM_DROPFILES taken, after pumping; null for none.
  HDROP TakeDrop(HWND* to) {
    g_got.clear();
    MSG msg;
    while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) {
      TranslateMessage(&msg);
      DispatchMessageA(&msg);
    }
    for (const Got& g : g_got)
      if (g.message == WM_DROPFILES) {
        *to = g.hwnd;
        return HDROP(g.wParam);
      }
    return nullptr;
  }
  HWND top = nullptr, child = nullptr;
};

TEST_F(HeadlessDrop, FilesReachTheAcceptingWindowAndReadBack) {
  DragAcceptFiles(top, TRUE);
  EXPECT_TRUE(GetWindowLongA(top, GWL_EXSTYLE) & WS_EX_ACCEPTFILES);
  // Dropped on the child, which does not accept: its parent takes them.
  ASSERT_TRUE(UserDropFiles(POINT{100 + 1 + 20, 50 + 1 + 15}, {"/tmp/a b.txt", "/c"}));
  HWND to = nullptr;
  HDROP drop = TakeDrop(&to);
  ASSERT_NE(drop, nullptr);
  EXPECT_EQ(to, top);
  EXPECT_EQ(DragQueryFileA(drop, 0xFFFFFFFFu, nullptr, 0), 2u);
  EXPECT_EQ(DragQueryFileA(drop, 0, nullptr, 0), 12u);
  char name[64];
  EXPECT_EQ(DragQueryFileA(drop, 0, name, sizeof name), 12u);
  EXPECT_STREQ(name, "/tmp/a b.txt");
  EXPECT_EQ(DragQueryFileA(drop, 1, name, sizeof name), 2u);
  EXPECT_STREQ(name, "/c");
  EXPECT_EQ(DragQueryFileA(drop, 0, name, 5), 4u);  // cut to the buffer
  EXPECT_STREQ(name, "/tmp");
  EXPECT_EQ(DragQueryFileA(drop, 2, name, sizeof name), 0u);
  POINT pt;
  EXPECT_TRUE(DragQueryPoint(drop, &pt));
  EXPECT_EQ(pt.x, 20);
  EXPECT_EQ(pt.y, 15);
  DragFinish(drop);
  // The freed block is no drop any more.
  EXPECT_EQ(DragQueryFileA(drop, 0xFFFFFFFFu, nullptr, 0), 0u);
}

TEST_F(HeadlessDrop, NothingGoesWhereNoWindowAccepts) {
  EXPECT_FALSE(UserDropFiles(POINT{120, 70}, {"/a"}));  // nobody accepts
  DragAcceptFiles(top, TRUE);
  EXPECT_FALSE(UserDropFiles(POINT{10, 10}, {"/a"}));   // the desktop
  EXPECT_FALSE(UserDropFiles(POINT{120, 70}, {}));      // no files
  EXPECT_FALSE(UserDropFiles(POINT{120, 70}, {std::string("/a\0b", 4)}));  // a name that cannot be read back
  EnableWindow(top, FALSE);
  EXPECT_FALSE(UserDropFiles(POINT{120, 70}, {"/a"}));
  EnableWindow(top, TRUE);
  DragAcceptFiles(top, FALSE);
  EXPECT_FALSE(UserDropFiles(POINT{120, 70}, {"/a"}));
  HWND to = nullptr;
  EXPECT_EQ(TakeDrop(&to), nullptr);
  // A made-up handle reads as nothing.
  EXPECT_EQ(DragQueryFileA(HDROP(0x1234), 0xFFFFFFFFu, nullptr, 0), 0u);
  POINT pt;
  EXPECT_FALSE(DragQueryPoint(nullptr, &pt));
}

TEST_F(HeadlessDrop, OnTheFrameTheDropIsOutsideTheClientArea) {
  DragAcceptFiles(top, TRUE);
  ASSERT_TRUE(UserDropFiles(POINT{100, 50}, {"/a"}));  // the border's corner
  HWND to = nullptr;
  HDROP drop = TakeDrop(&to);
  ASSERT_NE(drop, nullptr);
  POINT pt;
  EXPECT_FALSE(DragQueryPoint(drop, &pt));
  EXPECT_EQ(pt.x, -1);
  DragFinish(drop);
}

// A key-down whose character the presenter's layout chose: TranslateMessage
// posts that one, not the built-in layout's.
TEST_F(HeadlessDrop, TypedCharacterOfTheDisplaysLayoutWins) {
  SetFocus(child);
  struct Case {
    UINT typed;
    int wantChar;  // -1: no WM_CHAR
  } cases[] = {{0, 'e'}, {USER_TYPED_OWN | 0xE9, 0xE9}, {USER_TYPED_OWN | USER_TYPED_NONE, -1}};
  for (const Case& c : cases) {
    UserInputEvent down{USER_INPUT_KEYDOWN, {0, 0}, 'E', 0, c.typed};
    UserInputEvent up{USER_INPUT_KEYUP, {0, 0}, 'E', 0, 0};
    UserApplyInput(down);
    UserApplyInput(up);
    HWND to;
    TakeDrop(&to);
    int got = -1;
    for (const Got& g : g_got)
      if (g.message == WM_CHAR) got = int(g.wParam);
    EXPECT_EQ(got, c.wantChar) << std::hex << c.typed;
  }
  // A key-down posted by the program itself, alike in every field, is
  // translated by the built-in layout after the typed one was.
  UserInputEvent down{USER_INPUT_KEYDOWN, {0, 0}, 'E', 0, USER_TYPED_OWN | 0xE9};
  UserApplyInput(down);
  HWND to;
  TakeDrop(&to);
  PostMessageA(child, WM_KEYDOWN, 'E', 0x00120001);
  TakeDrop(&to);
  int got = -1;
  for (const Got& g : g_got)
    if (g.message == WM_CHAR) got = int(g.wParam);
  EXPECT_EQ(got, 'e');
}

}  // namespace
