// Positions, client areas, coordinates, z-order, showing and the
// minimised and maximised states.
#include "platform/base/winbase.h"
#include "platform/gdi/wingdi.h"
#include "tests/platform/user/fixture.h"

namespace {

// Each test makes windows through the TopLevel and Child helpers or CreateWindowExA, acts on them
// through the window API, and compares what the API then reports: rectangles, sibling order,
// visibility, or the window that answers for a point. Frame and caption sizes are mostly taken
// from GetSystemMetrics, so the expected numbers follow the metrics in force. Tests that look at
// messages read them from Log(), which they clear just before the call they measure.
// UserSetScreenSize changes a size that maximising, placement and the metrics all depend on, so
// such tests set it before making their windows.
class UserWinposTest : public UserTest {};

// Works as a round trip: a 300 x 200 client rectangle is grown to a window rectangle, a window of
// that size is made, and its client area must measure 300 x 200 again.
TEST_F(UserWinposTest, AdjustWindowRectGivesTheClientAreaBack) {
  struct Case {
    DWORD style;
    DWORD exStyle;
  };
  const Case cases[] = {
      {WS_POPUP, 0},
      {WS_POPUP | WS_BORDER, 0},
      {WS_POPUP | WS_CAPTION, 0},
      {WS_POPUP | WS_THICKFRAME, 0},
      {WS_OVERLAPPEDWINDOW, 0},
      {WS_POPUP | WS_DLGFRAME, WS_EX_DLGMODALFRAME},
      {WS_POPUP | WS_BORDER, WS_EX_CLIENTEDGE},
      {WS_POPUP | WS_CAPTION, WS_EX_TOOLWINDOW | WS_EX_STATICEDGE},
  };
  for (const Case& c : cases) {
    // The rectangle starts at 0,0, so after the call left and top are minus the frame's thickness
    // on those sides. A 1-pixel border gives -1, -1, 301, 201, hence a window of 302 x 202.
    RECT r{0, 0, 300, 200};
    ASSERT_TRUE(AdjustWindowRectEx(&r, c.style, FALSE, c.exStyle));
    HWND w = CreateWindowExA(c.exStyle, "Rec", "", c.style, 40, 30, r.right - r.left, r.bottom - r.top, nullptr,
                             nullptr, nullptr, nullptr);
    ASSERT_TRUE(w);
    RECT client;
    GetClientRect(w, &client);
    EXPECT_EQ(client.right, 300) << std::hex << c.style << " " << c.exStyle;
    EXPECT_EQ(client.bottom, 200) << std::hex << c.style << " " << c.exStyle;
    POINT origin{0, 0};
    ClientToScreen(w, &origin);
    // Subtracting the negative left edge moves inwards: with a 1-pixel border the window at 40 has
    // its client area at 40 - (-1) = 41.
    EXPECT_EQ(origin.x, 40 - r.left);
    EXPECT_EQ(origin.y, 30 - r.top);
    DestroyWindow(w);
  }
}

TEST_F(UserWinposTest, ClientAreaOfAnOverlappedWindowLiesUnderFrameAndCaption) {
  // The window stands at 0,0, so the client origin in screen coordinates is itself the thickness
  // of the frame and caption.
  HWND w = TopLevel(WS_OVERLAPPEDWINDOW, 0, 0, 400, 300);
  POINT origin{0, 0};
  ClientToScreen(w, &origin);
  EXPECT_EQ(origin.x, GetSystemMetrics(SM_CXFRAME));
  EXPECT_EQ(origin.y, GetSystemMetrics(SM_CYFRAME) + GetSystemMetrics(SM_CYCAPTION));
  RECT client;
  GetClientRect(w, &client);
  EXPECT_EQ(client.right, 400 - 2 * GetSystemMetrics(SM_CXFRAME));
  EXPECT_EQ(client.bottom, 300 - 2 * GetSystemMetrics(SM_CYFRAME) - GetSystemMetrics(SM_CYCAPTION));
}

TEST_F(UserWinposTest, ScrollBarsTakeTheirPlaceFromTheClientArea) {
  // A bare popup has no frame, so whatever the client area lacks of 200 x 150 is due to the scroll
  // bars alone.
  HWND w = TopLevel(WS_POPUP | WS_VSCROLL | WS_HSCROLL, 0, 0, 200, 150);
  RECT client;
  GetClientRect(w, &client);
  EXPECT_EQ(client.right, 200 - GetSystemMetrics(SM_CXVSCROLL));
  EXPECT_EQ(client.bottom, 150 - GetSystemMetrics(SM_CYHSCROLL));
}

TEST_F(UserWinposTest, AWindowSmallerThanItsFrameHasAnEmptyClientArea) {
  // A dialog frame of 3 and a caption of 19: 6 wide and 25 high at least.
  const int frameWidth = 2 * GetSystemMetrics(SM_CXDLGFRAME);
  // With the frame and caption named above, 300 x 10 leaves 294 wide and 0 high, because 10 - 6 -
  // 19 is negative and is held at zero; 4 x 300 leaves 0 wide and 275 high.
  for (SIZE size : {SIZE{5, 5}, SIZE{0, 0}, SIZE{300, 10}, SIZE{4, 300}}) {
    HWND w = TopLevel(WS_POPUP | WS_CAPTION | WS_VISIBLE, 10, 10, size.cx, size.cy);
    ASSERT_TRUE(w);
    // Starting from -1 shows that the zeros below were written by the call and not left over from
    // the initial value.
    RECT client{-1, -1, -1, -1};
    ASSERT_TRUE(GetClientRect(w, &client));
    EXPECT_EQ(client.left, 0);
    EXPECT_EQ(client.top, 0);
    EXPECT_EQ(client.right, std::max(0, int(size.cx) - frameWidth));
    EXPECT_EQ(client.bottom, std::max(0, int(size.cy) - frameWidth - GetSystemMetrics(SM_CYCAPTION)));
    RECT window;
    GetWindowRect(w, &window);
    // Only the client area is held at zero. The window itself keeps the width it was asked for,
    // even when that is less than its frame.
    EXPECT_EQ(window.right - window.left, size.cx);
    DestroyWindow(w);
  }
}

TEST_F(UserWinposTest, CoordinatesConvertThroughNestedChildren) {
  HWND top = TopLevel(WS_POPUP | WS_BORDER | WS_VISIBLE, 100, 50, 300, 200);
  HWND mid = Child(top, 1, 10, 20, 100, 100, WS_CHILD | WS_VISIBLE | WS_BORDER);
  HWND leaf = Child(mid, 2, 5, 5, 20, 20);
  // Child positions count from the parent's client area, so every bordered ancestor adds its
  // border as well as its position. Point 1,1 in leaf becomes 118,78 on the screen.
  POINT p{1, 1};
  ASSERT_TRUE(ClientToScreen(leaf, &p));
  // top's border 1, mid at 10,20 with a border of 1, leaf at 5,5.
  EXPECT_EQ(p.x, 100 + 1 + 10 + 1 + 5 + 1);
  EXPECT_EQ(p.y, 50 + 1 + 20 + 1 + 5 + 1);
  ScreenToClient(leaf, &p);
  EXPECT_EQ(p.x, 1);
  EXPECT_EQ(p.y, 1);

  POINT pts[2] = {{0, 0}, {3, 4}};
  // The return value packs the shift that was applied, x in the low word and y in the high word.
  // Here it is 16,26, so the point 3,4 becomes 19,30.
  int offset = MapWindowPoints(leaf, top, pts, 2);
  EXPECT_EQ(SHORT(LOWORD(offset)), 10 + 1 + 5);
  EXPECT_EQ(SHORT(HIWORD(offset)), 20 + 1 + 5);
  EXPECT_EQ(pts[1].x, 3 + 16);
  EXPECT_EQ(pts[1].y, 4 + 26);
  // With no points to map, only the shift is of interest. From the screen to leaf it is negative
  // (-117 in x), which is why the word is cast to SHORT before comparing.
  offset = MapWindowPoints(nullptr, leaf, pts, 0);
  EXPECT_EQ(SHORT(LOWORD(offset)), -(100 + 1 + 10 + 1 + 5));

  RECT r;
  // A window rectangle includes the window's own border, so only top's border counts here: 100 + 1
  // + 10 = 111 and 50 + 1 + 20 = 71.
  GetWindowRect(mid, &r);
  EXPECT_EQ(r.left, 111);
  EXPECT_EQ(r.top, 71);
  EXPECT_EQ(r.right, 211);
  EXPECT_EQ(r.bottom, 171);
}

TEST_F(UserWinposTest, MovesAndSizesSendSizeAndMoveOnlyWhenTheyHappen) {
  HWND top = TopLevel();
  HWND c = Child(top, 1, 0, 0, 50, 40, WS_CHILD | WS_VISIBLE | WS_BORDER);
  struct Case {
    int x, y, cx, cy;
    UINT flags;
    bool move, size;
  };
  // The rows depend on their order, since each starts from the place and size the one before left.
  // The fourth repeats the third and must therefore send neither WM_MOVE nor WM_SIZE; reordering
  // the rows changes what counts as a change.
  const Case cases[] = {
      {5, 6, 0, 0, SWP_NOSIZE | SWP_NOZORDER, true, false},
      {0, 0, 70, 30, SWP_NOMOVE | SWP_NOZORDER, false, true},
      {1, 2, 20, 20, SWP_NOZORDER, true, true},
      {1, 2, 20, 20, SWP_NOZORDER, false, false},  // nothing changes
      {0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOZORDER, false, false},
  };
  for (const Case& k : cases) {
    Log().clear();
    ASSERT_TRUE(SetWindowPos(c, nullptr, k.x, k.y, k.cx, k.cy, k.flags));
    // These point into the log itself, so nothing that clears it or sends further messages may run
    // before their last use below.
    const Seen* move = nullptr;
    const Seen* size = nullptr;
    const Seen* changed = nullptr;
    for (const Seen& s : Log()) {
      if (s.hwnd != c) continue;
      if (s.message == WM_MOVE) move = &s;
      if (s.message == WM_SIZE) size = &s;
      if (s.message == WM_WINDOWPOSCHANGED) changed = &s;
    }
    // WM_WINDOWPOSCHANGED is expected for every row, even those that change nothing; only WM_MOVE
    // and WM_SIZE depend on the row.
    EXPECT_TRUE(changed);
    EXPECT_EQ(move != nullptr, k.move) << k.x << "," << k.y;
    EXPECT_EQ(size != nullptr, k.size) << k.cx << "," << k.cy;
    if (move) {
      // The client area's position in the parent: inside the 1-pixel border.
      EXPECT_EQ(GET_X_LPARAM(move->lParam), k.x + 1);
      EXPECT_EQ(GET_Y_LPARAM(move->lParam), k.y + 1);
    }
    if (size) {
      EXPECT_EQ(size->wParam, WPARAM(SIZE_RESTORED));
      // WM_SIZE carries the client size, so the border comes off both sides: 70 x 30 is reported
      // as 68 x 28.
      EXPECT_EQ(LOWORD(size->lParam), k.cx - 2);
      EXPECT_EQ(HIWORD(size->lParam), k.cy - 2);
    }
  }
}

TEST_F(UserWinposTest, WindowPosChangingMayChangeTheMove) {
  // Static, because a lambda passed as a window procedure cannot capture locals. It is false while
  // the window is created and is switched on just before the move under test.
  static bool clamp;
  WNDCLASSA wc{};
  wc.lpfnWndProc = [](HWND h, UINT m, WPARAM wp, LPARAM lp) -> LRESULT {
    // This message arrives before the new position is applied, and edits to the WINDOWPOS take
    // effect. The width asked for, 400, is cut to 100, while the height of 80 passes through
    // untouched.
    if (m == WM_WINDOWPOSCHANGING && clamp) {
      auto* pos = reinterpret_cast<WINDOWPOS*>(lp);
      pos->cx = std::min(pos->cx, 100);
    }
    return DefWindowProcA(h, m, wp, lp);
  };
  wc.lpszClassName = "Clamp";
  ASSERT_TRUE(RegisterClassA(&wc));
  HWND w = TopLevel(WS_POPUP, 0, 0, 50, 50, "Clamp");
  clamp = true;
  MoveWindow(w, 0, 0, 400, 80, TRUE);
  RECT r;
  GetWindowRect(w, &r);
  EXPECT_EQ(r.right - r.left, 100);
  EXPECT_EQ(r.bottom - r.top, 80);
}

TEST_F(UserWinposTest, SizableWindowsKeepToTheirTrackingLimits) {
  WNDCLASSA wc{};
  wc.lpfnWndProc = [](HWND h, UINT m, WPARAM wp, LPARAM lp) -> LRESULT {
    // Returning without calling DefWindowProcA leaves these limits as the final answer. They apply
    // at creation (50 x 50 grows to 150 x 120) and on a later move (900 x 300 becomes 500 x 300,
    // since 300 lies within 120 to 400).
    if (m == WM_GETMINMAXINFO) {
      auto* mm = reinterpret_cast<MINMAXINFO*>(lp);
      mm->ptMinTrackSize = {150, 120};
      mm->ptMaxTrackSize = {500, 400};
      return 0;
    }
    return DefWindowProcA(h, m, wp, lp);
  };
  wc.lpszClassName = "Limits";
  ASSERT_TRUE(RegisterClassA(&wc));
  HWND w = TopLevel(WS_OVERLAPPEDWINDOW, 0, 0, 50, 50, "Limits");
  RECT r;
  GetWindowRect(w, &r);
  EXPECT_EQ(r.right - r.left, 150);
  EXPECT_EQ(r.bottom - r.top, 120);
  MoveWindow(w, 0, 0, 900, 300, TRUE);
  GetWindowRect(w, &r);
  EXPECT_EQ(r.right - r.left, 500);
  EXPECT_EQ(r.bottom - r.top, 300);
}

TEST_F(UserWinposTest, ZOrderOfSiblings) {
  HWND top = TopLevel();
  HWND a = Child(top, 1, 0, 0, 10, 10);
  HWND b = Child(top, 2, 0, 0, 10, 10);
  HWND c = Child(top, 3, 0, 0, 10, 10);
  // Lists the children from the top of the z-order to the bottom.
  auto order = [&] {
    std::vector<HWND> v;
    for (HWND h = GetWindow(top, GW_CHILD); h; h = GetWindow(h, GW_HWNDNEXT)) v.push_back(h);
    return v;
  };
  SetWindowPos(c, HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE);
  EXPECT_EQ(order(), (std::vector<HWND>{c, a, b}));
  SetWindowPos(c, HWND_BOTTOM, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE);
  EXPECT_EQ(order(), (std::vector<HWND>{a, b, c}));
  // The second argument names the window that will lie directly above the moved one, so a goes
  // below b, not over it.
  SetWindowPos(a, b, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE);
  EXPECT_EQ(order(), (std::vector<HWND>{b, a, c}));
  // SWP_NOZORDER makes the call ignore the insert-after window, so the order stays as it was.
  SetWindowPos(a, c, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOZORDER);
  EXPECT_EQ(order(), (std::vector<HWND>{b, a, c}));
}

TEST_F(UserWinposTest, TopmostWindowsStayAboveTheOthers) {
  HWND normal = TopLevel(WS_POPUP | WS_VISIBLE);
  HWND topmost = CreateWindowExA(WS_EX_TOPMOST, "Rec", "", WS_POPUP | WS_VISIBLE, 0, 0, 10, 10, nullptr, nullptr,
                                 nullptr, nullptr);
  HWND later = TopLevel(WS_POPUP | WS_VISIBLE);
  EXPECT_EQ(GetTopWindow(nullptr), topmost);
  // HWND_TOP lifts a window only to the top of its own group. normal passes later but stops
  // directly under topmost.
  SetWindowPos(normal, HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE);
  EXPECT_EQ(GetTopWindow(nullptr), topmost);
  EXPECT_EQ(GetWindow(topmost, GW_HWNDNEXT), normal);
  SetWindowPos(topmost, HWND_NOTOPMOST, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE);
  EXPECT_FALSE(GetWindowLongA(topmost, GWL_EXSTYLE) & WS_EX_TOPMOST);
  SetWindowPos(later, HWND_TOPMOST, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE);
  EXPECT_EQ(GetTopWindow(nullptr), later);
  EXPECT_TRUE(GetWindowLongA(later, GWL_EXSTYLE) & WS_EX_TOPMOST);
}

TEST_F(UserWinposTest, ShowWindowReportsThePreviousVisibility) {
  HWND top = TopLevel(WS_POPUP);
  HWND c = Child(top, 1, 0, 0, 10, 10);
  EXPECT_TRUE(GetWindowLongA(c, GWL_STYLE) & WS_VISIBLE);
  // c carries WS_VISIBLE itself, but IsWindowVisible also needs every ancestor to be visible, so
  // the answer changes once top is shown.
  EXPECT_FALSE(IsWindowVisible(c));  // its parent is hidden
  // The result tells whether the window was visible before the call, not whether the call worked:
  // FALSE the first time, TRUE the second.
  EXPECT_FALSE(ShowWindow(top, SW_SHOW));
  EXPECT_TRUE(IsWindowVisible(c));
  EXPECT_TRUE(ShowWindow(top, SW_SHOW));
  Log().clear();
  EXPECT_TRUE(ShowWindow(c, SW_HIDE));
  EXPECT_FALSE(ShowWindow(c, SW_HIDE));
  std::vector<UINT> m = Messages(c);
  ASSERT_FALSE(m.empty());
  EXPECT_EQ(m[0], UINT(WM_SHOWWINDOW));
  // Reads the first entry of the whole log, so the hide must reach c before any other window is
  // sent a message.
  EXPECT_EQ(Log()[0].wParam, WPARAM(FALSE));
}

TEST_F(UserWinposTest, MaximiseMinimiseAndRestore) {
  UserSetScreenSize(800, 600);
  HWND w = TopLevel(WS_OVERLAPPEDWINDOW | WS_VISIBLE, 30, 40, 300, 200);
  Log().clear();
  ShowWindow(w, SW_MAXIMIZE);
  EXPECT_TRUE(IsZoomed(w));
  RECT client;
  GetClientRect(w, &client);
  EXPECT_EQ(client.right, 800);
  // The maximised client area spans the full 800 pixels, so the side frames take nothing from it;
  // only the caption reduces the height.
  EXPECT_EQ(client.bottom, 600 - GetSystemMetrics(SM_CYCAPTION));
  const Seen* size = nullptr;
  for (const Seen& s : Log())
    if (s.message == WM_SIZE) size = &s;
  ASSERT_TRUE(size);
  EXPECT_EQ(size->wParam, WPARAM(SIZE_MAXIMIZED));
  EXPECT_EQ(LOWORD(size->lParam), 800);

  ShowWindow(w, SW_MINIMIZE);
  EXPECT_TRUE(IsIconic(w));
  EXPECT_FALSE(IsZoomed(w));
  GetClientRect(w, &client);
  EXPECT_TRUE(IsRectEmpty(&client));

  // A single restore from the minimised state is expected to lead straight back to the placement
  // from before maximising: 30,40 with 300 x 200 ends at 330,240.
  ShowWindow(w, SW_RESTORE);
  EXPECT_FALSE(IsIconic(w));
  RECT r;
  GetWindowRect(w, &r);
  EXPECT_EQ(r.left, 30);
  EXPECT_EQ(r.top, 40);
  EXPECT_EQ(r.right, 330);
  EXPECT_EQ(r.bottom, 240);
}

TEST_F(UserWinposTest, SysCommandRestoresAnIconicWindow) {
  HWND w = TopLevel(WS_OVERLAPPEDWINDOW | WS_VISIBLE, 30, 40, 300, 200);
  SendMessageA(w, WM_SYSCOMMAND, SC_MINIMIZE, 0);
  EXPECT_TRUE(IsIconic(w));
  SendMessageA(w, WM_SYSCOMMAND, SC_RESTORE, 0);
  EXPECT_FALSE(IsIconic(w));
  SendMessageA(w, WM_SYSCOMMAND, SC_CLOSE, 0);
  EXPECT_FALSE(IsWindow(w));
}

TEST_F(UserWinposTest, WindowsUnderAPoint) {
  static HWND transparent;
  WNDCLASSA wc{};
  wc.lpfnWndProc = [](HWND h, UINT m, WPARAM wp, LPARAM lp) -> LRESULT {
    // HTTRANSPARENT makes the search for the window under a point go on to the window below. The
    // handle is static so that the capture-free procedure can compare against it, and only that
    // one window is see-through.
    if (m == WM_NCHITTEST && h == transparent) return HTTRANSPARENT;
    return DefWindowProcA(h, m, wp, lp);
  };
  wc.lpszClassName = "Glass";
  ASSERT_TRUE(RegisterClassA(&wc));
  HWND back = TopLevel(WS_POPUP | WS_VISIBLE, 0, 0, 400, 400);
  HWND front = TopLevel(WS_POPUP | WS_VISIBLE, 300, 300, 100, 100);
  HWND shown = Child(back, 1, 10, 10, 50, 50);
  HWND hidden = Child(back, 2, 100, 10, 50, 50, WS_CHILD);
  HWND disabled = Child(back, 3, 200, 10, 50, 50, WS_CHILD | WS_VISIBLE | WS_DISABLED);
  HWND under = Child(back, 4, 10, 100, 50, 50);
  SetWindowPos(under, HWND_BOTTOM, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE);
  transparent = Child(back, 5, 10, 100, 50, 50, WS_CHILD | WS_VISIBLE, "Glass");
  SetWindowPos(transparent, HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE);
  struct Case {
    POINT pt;
    HWND expected;
  };
  // 110,20 lies over the hidden child and 210,20 over the disabled one, so both fall to back. At
  // 20,110 the see-through child is on top, and the search goes through it to under.
  const Case cases[] = {
      {{20, 20}, shown},    {{110, 20}, back},  {{210, 20}, back},
      {{20, 110}, under},   {{350, 350}, front}, {{5, 390}, back},
  };
  for (const Case& c : cases) EXPECT_EQ(WindowFromPoint(c.pt), c.expected) << c.pt.x << "," << c.pt.y;
  EXPECT_EQ(WindowFromPoint(POINT{500, 500}), nullptr);

  // Unlike WindowFromPoint, this call takes client coordinates and does not pass over hidden or
  // disabled children. back stands at 0,0 without a border, so the same numbers work for both
  // calls.
  EXPECT_EQ(ChildWindowFromPoint(back, POINT{110, 20}), hidden);
  EXPECT_EQ(ChildWindowFromPoint(back, POINT{210, 20}), disabled);
  EXPECT_EQ(ChildWindowFromPointEx(back, POINT{110, 20}, CWP_SKIPINVISIBLE), back);
  EXPECT_EQ(ChildWindowFromPointEx(back, POINT{210, 20}, CWP_SKIPDISABLED), back);
  EXPECT_EQ(ChildWindowFromPoint(back, POINT{1000, 20}), nullptr);
}

TEST_F(UserWinposTest, ScreenSizeDrivesTheMetrics) {
  UserSetScreenSize(1280, 1024);
  EXPECT_EQ(GetSystemMetrics(SM_CXSCREEN), 1280);
  EXPECT_EQ(GetSystemMetrics(SM_CYSCREEN), 1024);
  RECT r;
  GetWindowRect(GetDesktopWindow(), &r);
  EXPECT_EQ(r.right, 1280);
  EXPECT_EQ(r.bottom, 1024);
  HDC screen = GetDC(nullptr);
  EXPECT_EQ(GetDeviceCaps(screen, HORZRES), 1280);
  EXPECT_EQ(GetDeviceCaps(screen, VERTRES), 1024);
  ReleaseDC(nullptr, screen);
  UserSetScreenSize(1024, 768);
}

// A window closed at 840 x 630 on a 1280 x 1024 screen, put back on an
// 800 x 600 one: it comes back inside the screen with its caption in reach,
// no larger than the screen; maximised there and restored, the same.
TEST_F(UserWinposTest, AWindowFromALargerScreenIsPutBackInsideThisOne) {
  const int oldWidth = GetSystemMetrics(SM_CXSCREEN), oldHeight = GetSystemMetrics(SM_CYSCREEN);
  // The destructor puts the old screen size back on every way out, including the early return of a
  // failed ASSERT.
  struct Back {
    int w, h;
    ~Back() { UserSetScreenSize(w, h); }
  } back{oldWidth, oldHeight};
  UserSetScreenSize(800, 600);
  HWND w = TopLevel(WS_OVERLAPPEDWINDOW | WS_VISIBLE, 0, 0, 300, 200);
  WINDOWPLACEMENT p{};
  p.length = sizeof p;
  p.showCmd = SW_SHOWNORMAL;
  // 840 x 630 exceeds the 800 x 600 screen both ways, so the size is cut to the screen's and the
  // corner has to move to 0,0.
  p.rcNormalPosition = RECT{400, 380, 400 + 840, 380 + 630};
  ASSERT_TRUE(SetWindowPlacement(w, &p));
  RECT r{};
  GetWindowRect(w, &r);
  EXPECT_EQ(r.left, 0);
  EXPECT_EQ(r.top, 0);
  EXPECT_EQ(r.right, 800);
  EXPECT_EQ(r.bottom, 600);
  p.showCmd = SW_SHOWMAXIMIZED;
  // This normal rectangle would end at 900,700, 100 pixels past the right and bottom edges. It
  // fits the screen by size, so restoring must shift it and keep its width of 300.
  p.rcNormalPosition = RECT{600, 500, 600 + 300, 500 + 200};
  ASSERT_TRUE(SetWindowPlacement(w, &p));
  ShowWindow(w, SW_RESTORE);
  GetWindowRect(w, &r);
  EXPECT_EQ(r.right - r.left, 300);
  EXPECT_LE(r.right, 800);
  EXPECT_LE(r.bottom, 600);
  EXPECT_GE(r.left, 0);
  EXPECT_GE(r.top, 0);
  // A window the user cannot size keeps its size.
  HWND fixed = TopLevel(WS_POPUP | WS_CAPTION | WS_VISIBLE, 0, 0, 100, 100);
  p.showCmd = SW_SHOWNORMAL;
  // Wider than the screen and below it: the width stays 900, the left edge comes to 0 and the
  // bottom edge is pulled up to 600.
  p.rcNormalPosition = RECT{-50, 700, -50 + 900, 700 + 50};
  ASSERT_TRUE(SetWindowPlacement(fixed, &p));
  GetWindowRect(fixed, &r);
  EXPECT_EQ(r.left, 0);
  EXPECT_EQ(r.right - r.left, 900);
  EXPECT_EQ(r.bottom, 600);
}

}  // namespace
