// The group's resources, its window, fitting around a rollup, the hit test
// of the caption and the caption's pixels.
#include <algorithm>
#include <set>

#include "platform/resource/resformat.h"
#include "platform/user/menu.h"
#include "platform/user/wincalls.h"
#include "platform/user/resload.h"
#include "suite/ui/grouppriv.h"
#include "tests/suite/ui/group/groupfixture.h"

namespace {

TEST_F(GroupTest, ResourcesExistWithTheirKinds) {
  // Bitmaps: the three buttons and the stay-open strip of two images.
  for (UINT id : {kGroupBmpRollUp, kGroupBmpRollDown, kGroupBmpClose, kGroupBmpStayOpen}) {
    SCOPED_TRACE(id);
    EXPECT_NE(FindResourceA(library, MAKEINTRESOURCEA(id), MAKEINTRESOURCEA(2)), nullptr);
    HBITMAP bitmap = LoadBitmapA(library, MAKEINTRESOURCEA(id));
    ASSERT_NE(bitmap, nullptr);
    BITMAP bm{};
    GetObjectA(bitmap, sizeof(bm), &bm);
    EXPECT_EQ(bm.bmWidth, 2 * bm.bmHeight);
    DeleteObject(bitmap);
  }
  for (UINT id = kGroupCurDragOne; id <= kGroupCurOverMany; ++id) {
    SCOPED_TRACE(id);
    EXPECT_NE(FindResourceA(library, MAKEINTRESOURCEA(id), MAKEINTRESOURCEA(12)), nullptr);
    EXPECT_NE(LoadCursorA(library, MAKEINTRESOURCEA(id)), nullptr);
  }
  for (UINT id : {kTxtGroupJoin, kTxtGroupFaceDbcs, kTxtGroupFace, kTxtGroupFont}) {
    char text[64];
    EXPECT_GT(LoadStringA(library, id, text, sizeof(text)), 0) << id;
  }
  // The menu's first popup starts with the rollup list, which holds the
  // two tree switches; every group command is in the popup.
  HMENU menu = LoadMenuA(library, MAKEINTRESOURCEA(kGroupMenu));
  ASSERT_NE(menu, nullptr);
  HMENU popup = GetSubMenu(menu, 0);
  ASSERT_NE(popup, nullptr);
  HMENU list = GetSubMenu(popup, 0);
  ASSERT_NE(list, nullptr);
  EXPECT_EQ(GetMenuItemID(list, 0), ID_GROUP_SHOWTREE);
  EXPECT_EQ(GetMenuItemID(list, 1), ID_GROUP_HIDETREE);
  std::set<UINT> ids;
  for (int i = 0; i < GetMenuItemCount(popup); ++i) ids.insert(GetMenuItemID(popup, i));
  for (UINT id = ID_GROUP_CLOSEALL; id <= ID_GROUP_TEAROFF; ++id) {
    if (id != ID_GROUP_SHOWTREE && id != ID_GROUP_HIDETREE) {
      EXPECT_TRUE(ids.count(id)) << id;
    }
  }
  DestroyMenu(menu);
  // The template: a tree of id 101.
  WGroup* group = AddGroup(1);
  ASSERT_TRUE(group->EnsureWindow());
  char cls[64] = "";
  GetClassNameA(GetDlgItem(group->m_hWnd, kGroupTreeId), cls, sizeof(cls));
  EXPECT_STREQ(cls, "SysTreeView32");
  EXPECT_EQ(group->m_tree.m_hWnd, GetDlgItem(group->m_hWnd, kGroupTreeId));
}

TEST_F(GroupTest, CaptionFontFromTheFontText) {
  WGroup group;  // makes the shared resources
  LOGFONTA lf;
  GroupCaptionLogFont("Some Face\n12", "Fallback", 96, &lf);
  EXPECT_STREQ(lf.lfFaceName, "Some Face");
  EXPECT_EQ(lf.lfHeight, -16);
  EXPECT_EQ(lf.lfPitchAndFamily, 0);
  GroupCaptionLogFont("Only Face", "Fallback", 96, &lf);
  EXPECT_STREQ(lf.lfFaceName, "Only Face");
  EXPECT_EQ(lf.lfHeight, -11);
  GroupCaptionLogFont(nullptr, "Fallback", 96, &lf);
  EXPECT_STREQ(lf.lfFaceName, "Fallback");
  EXPECT_EQ(lf.lfHeight, -11);
  EXPECT_EQ(lf.lfPitchAndFamily, 0x20);
  // A face longer than the field is cut, never overrun.
  GroupCaptionLogFont("A face name that is much longer than thirty-two characters", nullptr, 96, &lf);
  EXPECT_EQ(strlen(lf.lfFaceName), 31u);
  EXPECT_NE(WGroup::GetCaptionFont(), nullptr);
}

TEST_F(GroupTest, WindowGetsAUniqueNameAndTheRequestedPosition) {
  WGroup* group = AddGroup(1);
  group->m_rcClient.left = 300;
  group->m_rcClient.top = 200;
  group->m_bDraggingRollup = TRUE;
  ASSERT_TRUE(group->EnsureWindow());
  group->m_bDraggingRollup = FALSE;
  EXPECT_TRUE(group->m_bOpen);
  EXPECT_EQ(group->m_strCaption, CString("Rollups 1"));
  RECT r = WindowRect(group);
  EXPECT_EQ(r.left, 300);
  EXPECT_EQ(r.top, 200);
  RECT client;
  GetClientRect(group->m_hWnd, &client);
  EXPECT_EQ(group->m_rcClient.left, -1);
  EXPECT_EQ(group->m_rcClient.right, client.right + 1);
  EXPECT_TRUE(group->EnsureWindow());  // already open: the same window
}

TEST_F(GroupTest, RestoredPositionIsInFrameClientCoordinates) {
  frame.SetWindowPos(nullptr, 50, 40, 0, 0, SWP_NOSIZE | SWP_NOZORDER);
  WGroup* group = AddGroup(1);
  group->m_rcRestore = RECT{-30, -20, 100, 100};  // left of and above the frame's client area
  ASSERT_TRUE(group->EnsureWindow());
  POINT origin{0, 0};
  ClientToScreen(frame.m_hWnd, &origin);
  RECT r = WindowRect(group);
  EXPECT_EQ(r.left, origin.x - 30);
  EXPECT_EQ(r.top, origin.y - 20);
}

TEST_F(GroupTest, FitsAroundOneRollupWithoutTree) {
  WGroup* group = AddGroup(1);
  WRollup* rollup = AddRollup(group, 10);
  ASSERT_EQ(Open(group, rollup), rollup);
  ASSERT_TRUE(rollup->m_hWnd);
  RECT rr = WindowRect(rollup), gr = WindowRect(group);
  int rw = rr.right - rr.left, rh = rr.bottom - rr.top;
  EXPECT_EQ(gr.right - gr.left, rw + 12);
  EXPECT_EQ(gr.bottom - gr.top, 24 + 8 + rh);
  POINT p{rr.left, rr.top};
  ScreenToClient(group->m_hWnd, &p);
  EXPECT_EQ(p.x, 4);
  EXPECT_EQ(p.y, 4);
  EXPECT_FALSE(IsWindowVisible(group->m_tree.m_hWnd));
  EXPECT_FALSE(group->m_bCollapsed);
  EXPECT_EQ(GetFocus(), GetWindow(rollup->m_hWnd, GW_CHILD)) << "the rollup's first control has the focus";
}

TEST_F(GroupTest, FitsBelowTheTreeWithTwoRollups) {
  WGroup* group = AddGroup(1);
  AddRollup(group, 10);
  WRollup* second = AddRollup(group, 11);
  ASSERT_EQ(Open(group, second), second);
  RECT rr = WindowRect(second), tr = WindowRect(&group->m_tree), gr = WindowRect(group);
  int rw = rr.right - rr.left, rh = rr.bottom - rr.top;
  EXPECT_TRUE(IsWindowVisible(group->m_tree.m_hWnd));
  EXPECT_EQ(tr.right - tr.left, rw + 2);
  POINT treeTop{tr.left, tr.top}, rollupTop{rr.left, rr.top};
  ScreenToClient(group->m_hWnd, &treeTop);
  ScreenToClient(group->m_hWnd, &rollupTop);
  int treeBottom = treeTop.y + (tr.bottom - tr.top);
  EXPECT_EQ(rollupTop.x, 4);
  EXPECT_EQ(rollupTop.y, treeBottom + 4);
  EXPECT_EQ(gr.right - gr.left, rw + 12);
  EXPECT_EQ(gr.bottom - gr.top, 24 + 8 + rh + treeBottom);
  // Hiding the tree puts the rollup back at the top.
  group->SendMessage(WM_COMMAND, ID_GROUP_HIDETREE, 0);
  rr = WindowRect(second);
  POINT p{rr.left, rr.top};
  ScreenToClient(group->m_hWnd, &p);
  EXPECT_EQ(p.y, 4);
  EXPECT_FALSE(IsWindowVisible(group->m_tree.m_hWnd));
}

TEST_F(GroupTest, SizableRollupAloneGetsAThickFrame) {
  WGroup* group = AddGroup(1);
  WRollup* rollup = AddRollup(group, 10, kPlainTemplate, TRUE);
  Open(group, rollup);
  EXPECT_TRUE(group->GetStyle() & WS_THICKFRAME);
  RECT rr = WindowRect(rollup), gr = WindowRect(group);
  EXPECT_EQ(gr.bottom - gr.top, 24 + 8 + (rr.bottom - rr.top) + GetSystemMetrics(SM_CYBORDER));
  // Collapsing takes the frame off and leaves the strip.
  group->Collapse(TRUE);
  EXPECT_FALSE(group->GetStyle() & WS_THICKFRAME);
  gr = WindowRect(group);
  EXPECT_EQ(gr.bottom - gr.top, 24);
}

// Window coordinates of the caption buttons' hit ranges (both ends
// excluded) for a group without a thick frame: R' is the window's width.
struct HitCase {
  const char* what;
  int fromRight;  // x = width - fromRight
  int y;
  LRESULT expanded, collapsed;
};

TEST_F(GroupTest, HitTestOfTheCaption) {
  WGroup* group = AddGroup(1);
  WRollup* rollup = AddRollup(group, 10);
  Open(group, rollup);
  int w = GroupSharedData().buttonWidth;
  ASSERT_EQ(w, 12);
  RECT gr = WindowRect(group);
  int W = gr.right - gr.left;
  const HitCase cases[] = {
      {"stay open, first inside", 3 * w + 8, 10, kHitStayOpen, kHitStayOpen},
      {"stay open, last inside", 2 * w + 10, 10, kHitStayOpen, kHitStayOpen},
      {"stay open, left bound", 3 * w + 9, 10, HTCAPTION, HTCAPTION},
      {"between stay open and roll", 2 * w + 9, 10, HTCAPTION, HTCAPTION},
      {"roll, first inside", 2 * w + 7, 10, HTMINBUTTON, HTMAXBUTTON},
      {"roll, last inside", w + 9, 10, HTMINBUTTON, HTMAXBUTTON},
      {"roll, right bound", w + 8, 10, HTCAPTION, HTCAPTION},
      {"close, first inside", w + 3, 10, HTSYSMENU, HTSYSMENU},
      {"close, last inside", 5, 10, HTSYSMENU, HTSYSMENU},
      {"close, right bound", 4, 10, HTCAPTION, HTCAPTION},
      {"caption", W - 10, 10, HTCAPTION, HTCAPTION},
      {"band's last row", 5, 20, HTSYSMENU, HTSYSMENU},
      {"below the band", 5, 21, HTERROR, HTERROR},
  };
  for (BOOL collapsed : {FALSE, TRUE}) {
    if (collapsed) group->Collapse(TRUE);
    gr = WindowRect(group);
    for (const HitCase& c : cases) {
      SCOPED_TRACE(c.what);
      POINT pt{gr.right - c.fromRight, gr.top + c.y};
      LRESULT hit = group->SendMessage(WM_NCHITTEST, 0, MAKELPARAM(pt.x, pt.y));
      if (collapsed && c.y > 20) continue;  // the collapsed window is the strip
      EXPECT_EQ(hit, collapsed ? c.collapsed : c.expanded);
    }
  }
  // Outside and in the client area.
  EXPECT_EQ(group->SendMessage(WM_NCHITTEST, 0, MAKELPARAM(gr.right + 2, gr.top + 5)), HTNOWHERE);
  // No point of the window ever answers the menu code.
  group->Expand();
  gr = WindowRect(group);
  for (int y = gr.top; y < gr.bottom; ++y)
    for (int x = gr.left; x < gr.right; ++x)
      ASSERT_NE(group->SendMessage(WM_NCHITTEST, 0, MAKELPARAM(x, y)), HTMENU) << x << "," << y;
  RECT client;
  GetClientRect(group->m_hWnd, &client);
  POINT inside{client.right / 2, client.bottom / 2};
  ClientToScreen(group->m_hWnd, &inside);
  EXPECT_EQ(group->SendMessage(WM_NCHITTEST, 0, MAKELPARAM(inside.x, inside.y)), HTCLIENT);
}

TEST_F(GroupTest, HitTestOfTheThickFrame) {
  WGroup* group = AddGroup(1);
  WRollup* rollup = AddRollup(group, 10, kPlainTemplate, TRUE);
  Open(group, rollup);
  ASSERT_TRUE(group->GetStyle() & WS_THICKFRAME);
  RECT gr = WindowRect(group);
  int fx = GetSystemMetrics(SM_CXFRAME), fy = GetSystemMetrics(SM_CYFRAME);
  int e = 20 + fx - 3 * GetSystemMetrics(SM_CXBORDER), f = 20 + fy - 2 * GetSystemMetrics(SM_CYBORDER);
  struct {
    int x, y;
    LRESULT hit;
  } cases[] = {
      {gr.left + e, gr.top, HTTOPLEFT},
      {gr.left + e + 1, gr.top, HTTOP},
      {gr.right - e, gr.top + 1, HTTOPRIGHT},
      {gr.left, gr.top + f, HTTOPLEFT},
      {gr.left, gr.top + f + 1, HTLEFT},
      {gr.right - 1, gr.bottom - f, HTBOTTOMRIGHT},
      {gr.right - 1, gr.top + 40, HTRIGHT},
      {gr.left + 50, gr.bottom - 1, HTBOTTOM},
      {gr.left + e, gr.bottom - 1, HTBOTTOMLEFT},
  };
  for (const auto& c : cases)
    EXPECT_EQ(group->SendMessage(WM_NCHITTEST, 0, MAKELPARAM(c.x, c.y)), c.hit) << c.x - gr.left << "," << c.y - gr.top;
  // The buttons are measured from inside the sizing frame.
  int w = GroupSharedData().buttonWidth;
  EXPECT_EQ(group->SendMessage(WM_NCHITTEST, 0, MAKELPARAM(gr.right - fx - 5, gr.top + fy + 6)), HTSYSMENU);
  EXPECT_EQ(group->SendMessage(WM_NCHITTEST, 0, MAKELPARAM(gr.right - fx - 3 * w - 8, gr.top + fy + 6)),
            kHitStayOpen);
}

TEST_F(GroupTest, CaptionPixels) {
  WGroup* group = AddGroup(1);
  WRollup* rollup = AddRollup(group, 10);
  Open(group, rollup);
  Pump();
  HWND h = group->m_hWnd;
  RECT gr = WindowRect(group);
  int W = gr.right - gr.left;
  int w = GroupSharedData().buttonWidth;
  // The frame: light outside, highlight inside; the strip face, then the
  // caption colour from border + 1 inside it.
  EXPECT_EQ(PixelAt(h, 10, 0), GetSysColor(COLOR_3DLIGHT));
  EXPECT_EQ(PixelAt(h, 10, 1), GetSysColor(COLOR_BTNHIGHLIGHT));
  EXPECT_EQ(PixelAt(h, 0, 40), GetSysColor(COLOR_3DLIGHT));
  EXPECT_EQ(PixelAt(h, W - 1, 40), GetSysColor(COLOR_3DDKSHADOW));
  EXPECT_EQ(PixelAt(h, 10, 2), GetSysColor(COLOR_BTNFACE));
  EXPECT_EQ(PixelAt(h, 10, 3), GetSysColor(COLOR_BTNFACE));
  COLORREF caption = PixelAt(h, W / 2, 4);
  EXPECT_TRUE(caption == GetSysColor(COLOR_ACTIVECAPTION) || caption == GetSysColor(COLOR_INACTIVECAPTION));
  EXPECT_EQ(PixelAt(h, W / 2, 19), caption);
  EXPECT_EQ(PixelAt(h, W / 2, 20), GetSysColor(COLOR_BTNFACE));
  // Activation repaints the caption in the other colour.
  group->SendMessage(WM_NCACTIVATE, FALSE, 0);
  EXPECT_EQ(PixelAt(h, W - 3 * w - 20, 5), GetSysColor(COLOR_INACTIVECAPTION));
  group->SendMessage(WM_NCACTIVATE, TRUE, 0);
  EXPECT_EQ(PixelAt(h, W - 3 * w - 20, 5), GetSysColor(COLOR_ACTIVECAPTION));
  // The close button's cell sits at R - w - 4 (R = W - 2), 4 below the
  // strip's top; its face colour is the bitmap's grey.
  int closeLeft = W - 2 - w - 4;
  EXPECT_EQ(PixelAt(h, closeLeft, 6), RGB(0xC0, 0xC0, 0xC0));
  EXPECT_NE(PixelAt(h, closeLeft - 1, 6), RGB(0xC0, 0xC0, 0xC0));
  // The frame takes the system's 3-D colours (the new shell's look), not
  // fixed greys.
  const int elements[] = {COLOR_3DLIGHT, COLOR_3DDKSHADOW};
  const COLORREF colours[] = {RGB(10, 200, 30), RGB(90, 0, 90)};
  SetSysColors(2, elements, colours);
  group->SendMessage(WM_NCPAINT, 1, 0);
  EXPECT_EQ(PixelAt(h, 10, 0), RGB(10, 200, 30));
  EXPECT_EQ(PixelAt(h, W - 1, 40), RGB(90, 0, 90));
  // Pressed: the button's inside is inverted, its outer ring is not.
  group->m_pressed[kBtnClose] = group->m_shown[kBtnClose] = TRUE;
  group->SendMessage(WM_NCPAINT, 1, 0);
  RECT pushed = GroupPushedRect(kBtnClose, W, 24);
  EXPECT_EQ(pushed.left, closeLeft + 1);
  EXPECT_EQ(PixelAt(h, pushed.left, pushed.top), RGB(0x3F, 0x3F, 0x3F));
  EXPECT_EQ(PixelAt(h, pushed.left - 1, pushed.top), RGB(0xC0, 0xC0, 0xC0));
  EXPECT_EQ(PixelAt(h, pushed.left, pushed.top - 1), RGB(0xC0, 0xC0, 0xC0));
}

TEST_F(GroupTest, CaptionTextStaysInItsArea) {
  WGroup* group = AddGroup(1);
  WRollup* rollup = AddRollup(group, 10);
  Open(group, rollup);
  rollup->m_strTitle = "WWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWW";
  group->SendMessage(WM_NCACTIVATE, TRUE, 0);
  group->SendMessage(WM_NCPAINT, 1, 0);
  HWND h = group->m_hWnd;
  RECT gr = WindowRect(group);
  int W = gr.right - gr.left, w = GroupSharedData().buttonWidth;
  COLORREF caption = GetSysColor(COLOR_ACTIVECAPTION);
  // The colour area is (4, 4) - (W - 4, 20); the text is clipped 3w + 8
  // short of its right edge (under the buttons, whose cells leave gaps of
  // caption colour between roll and close and after close).
  int clipRight = (W - 4) - (3 * w + 8);
  int marked = 0;
  for (int y = 4; y < 20; ++y) {
    for (int x = 4; x < W - 4; ++x) {
      bool inGap = (x >= W - w - 10 && x < W - w - 6) || (x >= W - 6);
      COLORREF c = PixelAt(h, x, y);
      if (inGap) {
        EXPECT_EQ(c, caption) << x << "," << y;
      }
      if (x < clipRight && c != caption) {
        ++marked;
        EXPECT_GE(x, 6) << "starts 2 right of the area";
      }
    }
  }
  EXPECT_GT(marked, 50) << "the title is drawn";
}

}  // namespace
