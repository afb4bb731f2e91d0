// The key-forwarding button and combo box: the Delete and D key-ups are
// posted to the parent with the received key flags in the low 16 bits, a
// button drops every other key-up, a combo box passes it on.
#include <gtest/gtest.h>

#include <vector>

#include "app/edit/tlkeyfwd.h"
#include "platform/user/controls.h"
#include "platform/user/vkeys.h"
#include "platform/user/winmsg.h"
#include "tlfixture.h"

namespace {

using tltest::TimeLineTest;

// Sends key messages to subclassed child controls and checks what arrives at their parent.
// ParentProc records key-ups and commands in gParent, which SetUp empties for each test. Because
// the controls post rather than send, a test has to call Pump before it looks at the record. Each
// wrapper object is detached from its window before it goes out of scope, since the window itself
// lives until TearDown destroys the parent.
struct Seen {
  UINT message;
  WPARAM wParam;
  LPARAM lParam;
};
std::vector<Seen> gParent;

LRESULT CALLBACK ParentProc(HWND h, UINT m, WPARAM w, LPARAM l) {
  if (m == WM_KEYUP || m == WM_COMMAND) gParent.push_back({m, w, l});
  return DefWindowProcA(h, m, w, l);
}

class KeyForwardTest : public TimeLineTest {
 protected:
  void SetUp() override {
    TimeLineTest::SetUp();
    gParent.clear();
    WNDCLASSA wc{};
    wc.lpfnWndProc = ParentProc;
    wc.lpszClassName = "TlFwdParent";
    RegisterClassA(&wc);
    parent_ = CreateWindowExA(0, "TlFwdParent", "p", WS_POPUP | WS_VISIBLE, 0, 0, 300, 200, nullptr, nullptr,
                              nullptr, nullptr);
    ASSERT_NE(parent_, nullptr);
  }
  // Destroying the parent also destroys the child controls made by Child, so the tests do not
  // destroy them one by one.
  void TearDown() override {
    if (parent_) DestroyWindow(parent_);
    TimeLineTest::TearDown();
  }
  // For a child window the menu argument carries the control's id, hence the cast.
  HWND Child(const char* cls, DWORD style, int id) {
    return CreateWindowExA(0, cls, "", WS_CHILD | WS_VISIBLE | style, 10, 10, 100, 60, parent_,
                           (HMENU)(INT_PTR)id, nullptr, nullptr);
  }
  static void Pump() {
    // No TranslateMessage here, so the pump itself turns no key message into a character message.
    MSG msg;
    while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) DispatchMessageA(&msg);
  }
  // Leaves out the WM_COMMAND entries, so a control's notifications do not disturb the count of
  // forwarded keys.
  std::vector<Seen> KeyUps() const {
    std::vector<Seen> out;
    for (const Seen& s : gParent)
      if (s.message == WM_KEYUP) out.push_back(s);
    return out;
  }
  HWND parent_ = nullptr;
};

TEST_F(KeyForwardTest, TheButtonPostsDeleteAndDToItsParentWithTheFlagsLow) {
  CFourStateButton button;
  ASSERT_TRUE(button.SubclassWindow(Child("Button", BS_PUSHBUTTON, 100)));
  const LPARAM received = (LPARAM)0xC0530001u;  // scan 0x53, released, repeat 1
  SendMessageA(button.GetSafeHwnd(), WM_KEYUP, kTlFwdKeyDelete, received);
  SendMessageA(button.GetSafeHwnd(), WM_KEYUP, kTlFwdKeyD, (LPARAM)0xC0200001u);
  // Posted, not sent: nothing has arrived before the queue is read.
  EXPECT_TRUE(KeyUps().empty());
  Pump();
  std::vector<Seen> ups = KeyUps();
  ASSERT_EQ(ups.size(), 2u);
  EXPECT_EQ(ups[0].wParam, (WPARAM)0x2E);
  // The high word of the received value moves down and the repeat count falls away: 0xC0530001
  // becomes 0xC053.
  EXPECT_EQ(ups[0].lParam, (LPARAM)0xC053);
  EXPECT_EQ(ups[1].wParam, (WPARAM)0x44);
  EXPECT_EQ(ups[1].lParam, (LPARAM)0xC020);
  EXPECT_EQ(TlForwardedKeyFlags(received), (LPARAM)0xC053);
  button.UnsubclassWindow();
}

TEST_F(KeyForwardTest, TheButtonDropsOtherKeyUpsSoASpaceDoesNotClickIt) {
  CFourStateButton button;
  ASSERT_TRUE(button.SubclassWindow(Child("Button", BS_PUSHBUTTON, 101)));
  HWND b = button.GetSafeHwnd();
  SendMessageA(b, WM_KEYDOWN, VK_SPACE, 0x00390001);
  SendMessageA(b, WM_KEYUP, VK_SPACE, (LPARAM)0xC0390001u);
  Pump();
  // The whole record is checked, not just the key-ups, because a click would arrive as WM_COMMAND.
  EXPECT_TRUE(gParent.empty()) << "a key-up or a click reached the parent";
  button.UnsubclassWindow();
  // The plain button clicks at the key-up: the test sees the difference.
  HWND plain = Child("Button", BS_PUSHBUTTON, 102);
  SendMessageA(plain, WM_KEYDOWN, VK_SPACE, 0x00390001);
  SendMessageA(plain, WM_KEYUP, VK_SPACE, (LPARAM)0xC0390001u);
  Pump();
  ASSERT_EQ(gParent.size(), 1u);
  EXPECT_EQ(gParent[0].message, (UINT)WM_COMMAND);
  EXPECT_EQ(HIWORD(gParent[0].wParam), BN_CLICKED);
}

TEST_F(KeyForwardTest, TheComboPostsDeleteAndLeavesOtherKeysToItself) {
  CKeyUpCombo combo;
  ASSERT_TRUE(combo.SubclassWindow(Child("ComboBox", CBS_DROPDOWNLIST, 103)));
  // This value also has the extended-key bit, 0x01000000, which must survive the shift: 0xC1530001
  // becomes 0xC153.
  SendMessageA(combo.GetSafeHwnd(), WM_KEYUP, kTlFwdKeyDelete, (LPARAM)0xC1530001u);
  SendMessageA(combo.GetSafeHwnd(), WM_KEYUP, VK_DOWN, (LPARAM)0xC1500001u);
  Pump();
  std::vector<Seen> ups = KeyUps();
  ASSERT_EQ(ups.size(), 1u);
  EXPECT_EQ(ups[0].wParam, (WPARAM)0x2E);
  EXPECT_EQ(ups[0].lParam, (LPARAM)0xC153);
  combo.UnsubclassWindow();
}

TEST_F(KeyForwardTest, TheBitmapsComeFromTheResourceLibrary) {
  CFourStateButton button;
  EXPECT_EQ(button.Bitmap(0), nullptr);
  // An id of 0 for the first bitmap fails the load, and an index outside the set answers null.
  EXPECT_FALSE(button.LoadBitmaps(0));
  EXPECT_EQ(button.Bitmap(7), nullptr);
  ASSERT_TRUE(button.LoadBitmaps(0x5000, 0x5001));
  EXPECT_NE(button.Bitmap(0), nullptr);
  EXPECT_NE(button.Bitmap(1), nullptr);
  EXPECT_EQ(button.Bitmap(2), nullptr);
  // Loading again frees the first set (the sanitizer build sees a leak).
  ASSERT_TRUE(button.LoadBitmaps(0x5002));
  // Loading with one id empties the second slot; the bitmap from 0x5001 does not stay behind.
  EXPECT_EQ(button.Bitmap(1), nullptr);
}

}  // namespace
