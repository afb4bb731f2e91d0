/*
 * Checks how CWnd ties window handles to objects, and how the application object's idle step
 * clears part of that tie. FromHandle answers with the attached object if the calling thread has
 * one for the handle, otherwise with a temporary that lasts until the temporary map is emptied.
 * Attach and Detach put a window into the permanent map and take it out again. Each test makes its
 * windows through the fixture, which resets the window state before and after.
 */
#include "platform/mfc/wnd.h"

#include <gtest/gtest.h>

#include <thread>

#include "platform/mfc/app.h"
#include "platform/user/winuser.h"

namespace {

class WndTest : public ::testing::Test {
 protected:
  void SetUp() override {
    UserResetState();
    WNDCLASSA wc{};
    // Registering the same class name twice fails, so this succeeds in each test only because the
    // reset has dropped the earlier registration.
    wc.lpfnWndProc = DefWindowProcA;
    wc.lpszClassName = "WndTest";
    ASSERT_NE(RegisterClassA(&wc), 0);
  }
  void TearDown() override {
    // Temporaries go before the reset, so none is carried into the next test's windows.
    AfxDeleteTempWindowMap();
    UserResetState();
  }
  HWND Make(HWND parent = nullptr, int id = 0, int x = 0, int y = 0, int w = 50, int h = 40) {
    const DWORD style = parent ? WS_CHILD | WS_VISIBLE : WS_POPUP | WS_VISIBLE;
    // For a child the menu argument carries the control id, widened to pointer size first.
    return CreateWindowExA(0, "WndTest", "", style, x, y, w, h, parent,
                           reinterpret_cast<HMENU>(static_cast<INT_PTR>(id)), nullptr, nullptr);
  }
};

TEST_F(WndTest, TemporaryObjectsLastUntilTheMapIsEmptied) {
  HWND a = Make();
  HWND b = Make();
  EXPECT_EQ(CWnd::FromHandle(nullptr), nullptr);
  CWnd* ta = CWnd::FromHandle(a);
  ASSERT_NE(ta, nullptr);
  EXPECT_EQ(ta->m_hWnd, a);
  EXPECT_EQ(CWnd::FromHandle(a), ta);  // the same object while the map lives
  EXPECT_NE(CWnd::FromHandle(b), ta);
  EXPECT_EQ(AfxTempWindowCount(), 2u);
  EXPECT_EQ(CWnd::FromHandlePermanent(a), nullptr);  // temporary objects are not attached

  AfxDeleteTempWindowMap();
  EXPECT_EQ(AfxTempWindowCount(), 0u);
  // The object behind ta is gone with the map. The new pointer is not compared with it, because
  // the allocator may hand out the same address again.
  CWnd* again = CWnd::FromHandle(a);
  ASSERT_NE(again, nullptr);
  EXPECT_EQ(again->m_hWnd, a);

  // A handle that names no window gets no object.
  DestroyWindow(b);
  // This drops the temporary for a, so the count of 0 below shows that the failed lookup left no
  // entry.
  AfxDeleteTempWindowMap();
  EXPECT_EQ(CWnd::FromHandle(b), nullptr);
  EXPECT_EQ(AfxTempWindowCount(), 0u);
}

TEST_F(WndTest, AttachedObjectAnswersForItsWindow) {
  HWND a = Make();
  HWND b = Make();
  {
    CWnd wnd;
    EXPECT_EQ(wnd.GetSafeHwnd(), nullptr);
    EXPECT_FALSE(wnd.Attach(nullptr));
    ASSERT_TRUE(wnd.Attach(a));
    EXPECT_EQ(CWnd::FromHandlePermanent(a), &wnd);
    EXPECT_EQ(CWnd::FromHandle(a), &wnd);
    // Both lookups were answered by the attached object, so no temporary was made.
    EXPECT_EQ(AfxTempWindowCount(), 0u);
    EXPECT_FALSE(wnd.Attach(b));  // already attached

    CWnd other;
    EXPECT_FALSE(other.Attach(a));  // the window has its object
    EXPECT_EQ(other.m_hWnd, nullptr);
    EXPECT_EQ(wnd.Detach(), a);
    EXPECT_EQ(CWnd::FromHandlePermanent(a), nullptr);
    EXPECT_TRUE(other.Attach(a));
    EXPECT_EQ(CWnd::FromHandle(a), &other);
  }
  // Going out of scope detached without destroying the window.
  EXPECT_TRUE(IsWindow(a));
  EXPECT_EQ(CWnd::FromHandlePermanent(a), nullptr);
  EXPECT_NE(CWnd::FromHandle(a), nullptr);

  HWND gone = Make();
  DestroyWindow(gone);
  CWnd late;
  EXPECT_FALSE(late.Attach(gone));
}

TEST_F(WndTest, AttachWinsOverAnEarlierTemporary) {
  HWND a = Make();
  CWnd* temp = CWnd::FromHandle(a);
  CWnd wnd;
  ASSERT_TRUE(wnd.Attach(a));
  // The earlier temporary may still be in its map, so the permanent map has to be asked first.
  EXPECT_EQ(CWnd::FromHandle(a), &wnd);
  EXPECT_NE(CWnd::FromHandle(a), temp);
  wnd.Detach();
}

TEST_F(WndTest, DestroyWindowDetachesAndDestroys) {
  HWND a = Make();
  CWnd wnd;
  ASSERT_TRUE(wnd.Attach(a));
  EXPECT_TRUE(wnd.DestroyWindow());
  EXPECT_FALSE(IsWindow(a));
  EXPECT_EQ(wnd.m_hWnd, nullptr);
  EXPECT_EQ(CWnd::FromHandlePermanent(a), nullptr);
  EXPECT_FALSE(wnd.DestroyWindow());
}

TEST_F(WndTest, ChildWalkAsObjects) {
  HWND parent = Make(nullptr, 0, 100, 100, 300, 200);
  HWND first = Make(parent, 11, 10, 10);
  HWND second = Make(parent, 12, 60, 10);
  CWnd owner;
  ASSERT_TRUE(owner.Attach(parent));

  // The walk runs in creation order and ends with null after the second child.
  CWnd* c = owner.GetWindow(GW_CHILD);
  ASSERT_NE(c, nullptr);
  EXPECT_EQ(c->m_hWnd, first);
  EXPECT_EQ(c->GetDlgCtrlID(), 11);
  EXPECT_EQ(c->GetParent(), &owner);  // the attached object, not a temporary
  CWnd* n = c->GetWindow(GW_HWNDNEXT);
  ASSERT_NE(n, nullptr);
  EXPECT_EQ(n->m_hWnd, second);
  EXPECT_EQ(n->GetWindow(GW_HWNDNEXT), nullptr);
  EXPECT_EQ(owner.GetDlgItem(12), n);
  EXPECT_EQ(owner.GetDlgItem(13), nullptr);
  EXPECT_EQ(owner.GetParent(), nullptr);

  // The child sits at 60,10 in a borderless parent at 100,100, hence 160,110 on the screen. Its
  // bottom is 110 + 40 = 150, which converts back to 50.
  RECT r;
  n->GetWindowRect(&r);
  EXPECT_EQ(r.left, 160);
  EXPECT_EQ(r.top, 110);
  owner.ScreenToClient(&r);
  EXPECT_EQ(r.left, 60);
  EXPECT_EQ(r.bottom, 50);
  EXPECT_EQ(AfxGetSafeHwnd(nullptr), nullptr);
  EXPECT_EQ(AfxGetSafeHwnd(n), second);
  owner.Detach();
}

TEST_F(WndTest, MapsBelongToTheirThread) {
  HWND a = Make();
  CWnd wnd;
  ASSERT_TRUE(wnd.Attach(a));
  // Both start with values the thread must overwrite, so the checks cannot pass on untouched
  // variables.
  CWnd* seenThere = &wnd;
  size_t tempsThere = 99;
  std::thread other([&] {
    seenThere = CWnd::FromHandlePermanent(a);
    tempsThere = AfxTempWindowCount();
  });
  other.join();
  EXPECT_EQ(seenThere, nullptr);
  EXPECT_EQ(tempsThere, 0u);
  wnd.Detach();
}

TEST_F(WndTest, ApplicationObjectAndItsIdleStep) {
  EXPECT_EQ(AfxGetApp(), nullptr);
  {
    CWinApp app("Kinra");
    EXPECT_EQ(AfxGetApp(), &app);
    EXPECT_STREQ(app.m_pszAppName, "Kinra");
    EXPECT_EQ(app.m_pszHelpFilePath, nullptr);
    app.SetHelpFilePath("/help/K.hlp");
    EXPECT_STREQ(app.m_pszHelpFilePath, "/help/K.hlp");
    {
      CWinApp second("Second");
      EXPECT_EQ(AfxGetApp(), &app);  // the first one stays
    }
    // The second object's destructor must not clear the registration of the first.
    EXPECT_EQ(AfxGetApp(), &app);

    HWND a = Make();
    ASSERT_NE(CWnd::FromHandle(a), nullptr);
    EXPECT_EQ(AfxTempWindowCount(), 1u);
    // Both idle calls empty the temporary map, so a pointer from FromHandle must not be kept
    // across them.
    EXPECT_TRUE(app.OnIdle(0));  // the first idle call asks for another
    EXPECT_EQ(AfxTempWindowCount(), 0u);
    ASSERT_NE(CWnd::FromHandle(a), nullptr);
    EXPECT_FALSE(app.OnIdle(1));
    EXPECT_EQ(AfxTempWindowCount(), 0u);
    app.SetHelpFilePath(nullptr);
    EXPECT_EQ(app.m_pszHelpFilePath, nullptr);
  }
  EXPECT_EQ(AfxGetApp(), nullptr);
}

}  // namespace
