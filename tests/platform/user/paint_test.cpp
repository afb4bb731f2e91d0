// Update regions, WM_PAINT from the loop, the paint cycle and the device
// contexts of windows with their clipping, read back from the surfaces.
#include <sys/shm.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>

#include "platform/base/winbase.h"
#include "platform/gdi/surface.h"
#include "platform/gdi/wingdi.h"
#include "tests/platform/user/fixture.h"

namespace {

// The tests invalidate, move or draw on windows, then judge the outcome in two ways: by the
// messages recorded in Log() and by pixels read back with PixelAt. White is what an erase with the
// usual test class brush leaves, and red is what a test draws itself, so a pixel's colour tells
// whether it was drawn on, erased again or clipped away. An early Pump() works off the paints owed
// from creating a window; without it they would mix with those the test provokes.
const COLORREF kWhite = RGB(255, 255, 255);
const COLORREF kRed = RGB(255, 0, 0);

class UserPaintTest : public UserTest {
 protected:
  // Fills a rectangle (client coordinates) through a context of the window.
  void FillWith(HWND hwnd, RECT r, COLORREF color, bool window = false) {
    // With window set, r counts from the corner of the frame instead of the client area, because
    // GetWindowDC puts its origin there.
    HDC dc = window ? GetWindowDC(hwnd) : GetDC(hwnd);
    // A fatal assertion leaves only this helper, not the test that called it, and it needs a
    // function returning void.
    ASSERT_TRUE(dc);
    HBRUSH brush = CreateSolidBrush(color);
    FillRect(dc, &r, brush);
    DeleteObject(brush);
    EXPECT_EQ(ReleaseDC(hwnd, dc), 1);
  }
  // Counts since the last Log().clear(), over all windows when hwnd is null. Only messages that
  // reach a recording window procedure are found here.
  int CountOf(UINT message, HWND hwnd = nullptr) {
    int n = 0;
    for (const Seen& s : Log()) n += s.message == message && (!hwnd || s.hwnd == hwnd);
    return n;
  }
};

TEST_F(UserPaintTest, PaintComesOnlyWhenTheQueueIsEmptyAndOnlyForInvalidWindows) {
  HWND a = TopLevel(WS_POPUP | WS_VISIBLE, 0, 0, 100, 100);
  HWND b = TopLevel(WS_POPUP | WS_VISIBLE, 200, 0, 100, 100);
  Pump();
  Log().clear();
  RECT r{10, 10, 20, 20};
  // Invalidated before the message is posted, yet the posted message must come out first: WM_PAINT
  // waits for an empty queue, whatever the order of the calls.
  InvalidateRect(b, &r, TRUE);
  PostMessageA(a, WM_USER, 0, 0);
  MSG msg;
  ASSERT_TRUE(PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE));
  EXPECT_EQ(msg.message, UINT(WM_USER));
  ASSERT_TRUE(PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE));
  EXPECT_EQ(msg.message, UINT(WM_PAINT));
  EXPECT_EQ(msg.hwnd, b);
  // Taking WM_PAINT does not validate: it comes again until painted.
  ASSERT_TRUE(PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE));
  EXPECT_EQ(msg.message, UINT(WM_PAINT));
  // Dispatching runs the window procedure, which ends the paint cycle; only then does the queue
  // report nothing more.
  DispatchMessageA(&msg);
  EXPECT_FALSE(PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE));
  EXPECT_EQ(CountOf(WM_PAINT, a), 0);
}

TEST_F(UserPaintTest, BeginPaintSendsNcPaintThenEraseAndTakesTheUpdateRegion) {
  // These are static because a lambda used as a window procedure cannot capture locals.
  static std::vector<UINT> during;
  static PAINTSTRUCT ps;
  static bool hadUpdateDuringErase;
  WNDCLASSA wc{};
  wc.lpfnWndProc = [](HWND h, UINT m, WPARAM wp, LPARAM lp) -> LRESULT {
    if (m == WM_NCPAINT || m == WM_ERASEBKGND) during.push_back(m);
    // With a null rectangle GetUpdateRect just reports whether anything is invalid. False here
    // means BeginPaint had taken the update region before it sent the erase.
    if (m == WM_ERASEBKGND) hadUpdateDuringErase = GetUpdateRect(h, nullptr, FALSE);
    if (m == WM_PAINT) {
      BeginPaint(h, &ps);
      // Noted after BeginPaint returns, so the messages sent from inside BeginPaint come before it
      // in the list. Noting it on entry would put WM_PAINT first.
      during.push_back(WM_PAINT);
      EndPaint(h, &ps);
      return 0;
    }
    return DefWindowProcA(h, m, wp, lp);
  };
  wc.lpszClassName = "Cycle";  // no brush: the erase is left to the painter
  ASSERT_TRUE(RegisterClassA(&wc));
  HWND w = TopLevel(WS_POPUP | WS_BORDER | WS_VISIBLE, 0, 0, 100, 100, "Cycle");
  Pump();
  during.clear();
  RECT a{10, 10, 20, 20}, b{30, 5, 40, 15};
  InvalidateRect(w, &a, TRUE);
  InvalidateRect(w, &b, FALSE);
  // This call asks for the frame but not for an erase. The erase expected below stems from the
  // first InvalidateRect with TRUE, a wish that later calls without it do not cancel.
  RedrawWindow(w, nullptr, nullptr, RDW_INVALIDATE | RDW_FRAME | RDW_NOCHILDREN);
  during.clear();
  Pump();
  EXPECT_EQ(during, (std::vector<UINT>{WM_NCPAINT, WM_ERASEBKGND, WM_PAINT}));
  EXPECT_FALSE(hadUpdateDuringErase);
  EXPECT_TRUE(ps.fErase);  // nobody erased
  // The whole client area was invalidated by the RedrawWindow above.
  EXPECT_EQ(ps.rcPaint.left, 0);
  // The window is 100 wide and WS_BORDER takes 1 pixel on each side, which leaves a client width
  // of 98.
  EXPECT_EQ(ps.rcPaint.right, 98);

  during.clear();
  InvalidateRect(w, &a, FALSE);
  InvalidateRect(w, &b, FALSE);
  Pump();
  EXPECT_EQ(during, std::vector<UINT>{WM_PAINT});
  // rcPaint is the box around both rectangles: left 10 and bottom 20 come from a, top 5 and right
  // 40 from b. It also covers the gap between them, which was never invalidated.
  EXPECT_EQ(ps.rcPaint.left, 10);
  EXPECT_EQ(ps.rcPaint.top, 5);
  EXPECT_EQ(ps.rcPaint.right, 40);
  EXPECT_EQ(ps.rcPaint.bottom, 20);
  EXPECT_FALSE(ps.fErase);
}

TEST_F(UserPaintTest, EraseFillsTheInvalidPartWithTheClassBrush) {
  HWND w = TopLevel(WS_POPUP | WS_VISIBLE, 0, 0, 60, 40);
  Pump();
  EXPECT_EQ(PixelAt(w, 5, 5), kWhite);
  FillWith(w, {0, 0, 60, 40}, kRed);
  EXPECT_EQ(PixelAt(w, 5, 5), kRed);
  RECT part{0, 0, 30, 40};
  InvalidateRect(w, &part, TRUE);
  Pump();
  // Right edges are exclusive: the invalid part spans x 0 to 29, so 29 is white again while 30
  // keeps the red.
  EXPECT_EQ(PixelAt(w, 5, 5), kWhite);
  EXPECT_EQ(PixelAt(w, 29, 39), kWhite);
  EXPECT_EQ(PixelAt(w, 30, 5), kRed);
}

TEST_F(UserPaintTest, APaintHandlerThatNeverPaintsDoesNotLoopForEver) {
  static int paints;
  WNDCLASSA wc{};
  wc.lpfnWndProc = [](HWND h, UINT m, WPARAM wp, LPARAM lp) -> LRESULT {
    if (m == WM_PAINT) {
      ++paints;
      return 0;
    }
    return DefWindowProcA(h, m, wp, lp);
  };
  wc.lpszClassName = "Lazy";
  ASSERT_TRUE(RegisterClassA(&wc));
  // The counter is static and would keep its value if the test ran again in the same process.
  paints = 0;
  HWND w = TopLevel(WS_POPUP | WS_VISIBLE, 0, 0, 50, 50, "Lazy");
  Pump();
  // Pump() has to come back after a single WM_PAINT, although the handler calls neither BeginPaint
  // nor ValidateRect. The update region must be gone afterwards, or the message would be generated
  // again without end.
  EXPECT_EQ(paints, 1);
  EXPECT_FALSE(GetUpdateRect(w, nullptr, FALSE));
}

TEST_F(UserPaintTest, ValidatedAndHiddenWindowsGetNoPaint) {
  HWND w = TopLevel(WS_POPUP | WS_VISIBLE, 0, 0, 50, 50);
  Pump();
  Log().clear();
  InvalidateRect(w, nullptr, TRUE);
  ValidateRect(w, nullptr);
  Pump();
  EXPECT_EQ(CountOf(WM_PAINT), 0);

  RECT all{0, 0, 50, 50}, left{0, 0, 25, 50}, rest;
  InvalidateRect(w, &all, FALSE);
  // Validating subtracts from the update region: 0 to 50 less 0 to 25 leaves 25 to 50.
  ValidateRect(w, &left);
  ASSERT_TRUE(GetUpdateRect(w, &rest, FALSE));
  EXPECT_EQ(rest.left, 25);
  EXPECT_EQ(rest.right, 50);
  // Drops the remaining half, so that no paint is owed when the window is hidden.
  ValidateRect(w, nullptr);

  ShowWindow(w, SW_HIDE);
  InvalidateRect(w, nullptr, TRUE);
  Pump();
  EXPECT_EQ(CountOf(WM_PAINT), 0);
  ShowWindow(w, SW_SHOWNA);
  Pump();
  // The log was last cleared near the top, so this one paint is the total for the whole test, and
  // it comes only once the window is visible.
  EXPECT_EQ(CountOf(WM_PAINT), 1);
}

TEST_F(UserPaintTest, ChildrenAreInvalidatedUnlessTheParentClipsThem) {
  // Both values are cast to DWORD because the braced list of a range-for needs a single type.
  for (DWORD clip : {DWORD(0), DWORD(WS_CLIPCHILDREN)}) {
    HWND top = TopLevel(WS_POPUP | WS_VISIBLE | clip, 0, 0, 100, 100);
    HWND c = Child(top, 1, 10, 10, 20, 20);
    Pump();
    Log().clear();
    InvalidateRect(top, nullptr, TRUE);
    Pump();
    EXPECT_EQ(CountOf(WM_PAINT, top), 1);
    EXPECT_EQ(CountOf(WM_PAINT, c), clip ? 0 : 1);
    if (!clip) {
      // Parents paint before their children.
      std::vector<HWND> order;
      for (const Seen& s : Log())
        if (s.message == WM_PAINT) order.push_back(s.hwnd);
      EXPECT_EQ(order, (std::vector<HWND>{top, c}));
    }
    DestroyWindow(top);
  }
}

// A child that painted itself first (UpdateWindow on it, as an edit does
// after its text changes) while its parent waited to be painted is painted
// again once the parent's erase covered it: a parent without
// WS_CLIPCHILDREN, and a CS_PARENTDC window (whose context takes its
// parent's clipping, its own children not left out) under a parent that
// clips its children.
TEST_F(UserPaintTest, AChildPaintedBeforeItsParentIsPaintedAgainAfterIt) {
  WNDCLASSA red{};
  // This procedure handles WM_PAINT itself and does not record it, so the test has to judge by the
  // red pixels, not by the log.
  red.lpfnWndProc = [](HWND h, UINT m, WPARAM wp, LPARAM lp) -> LRESULT {
    if (m == WM_PAINT) {
      PAINTSTRUCT ps;
      HDC dc = BeginPaint(h, &ps);
      RECT c;
      GetClientRect(h, &c);
      HBRUSH brush = CreateSolidBrush(RGB(255, 0, 0));
      FillRect(dc, &c, brush);
      DeleteObject(brush);
      EndPaint(h, &ps);
      return 0;
    }
    return RecordingProc(h, m, wp, lp);
  };
  red.lpszClassName = "Red";
  ASSERT_TRUE(RegisterClassA(&red));
  Register("ParentDc", CS_PARENTDC);
  for (bool parentDc : {false, true}) {
    SCOPED_TRACE(parentDc);
    HWND top = TopLevel(WS_POPUP | WS_VISIBLE | (parentDc ? WS_CLIPCHILDREN : 0), 0, 0, 100, 100);
    // In the second round the painter sits at (5, 5), so the red child starts at (15, 15) of top
    // rather than (10, 10). The probes at 20 and 15 fall inside the child in their respective
    // rounds.
    HWND painter = parentDc ? Child(top, 1, 5, 5, 60, 60, WS_CHILD | WS_VISIBLE, "ParentDc") : top;
    HWND c = Child(painter, 2, 10, 10, 20, 20, WS_CHILD | WS_VISIBLE, "Red");
    Pump();
    ASSERT_EQ(PixelAt(top, parentDc ? 20 : 15, parentDc ? 20 : 15), kRed);
    InvalidateRect(painter, nullptr, TRUE);
    // The order matters: the child paints while its parent is still invalid, and the parent's
    // erase in the following Pump() then goes over it. The child stays red only if it is
    // invalidated once more.
    UpdateWindow(c);
    Pump();
    EXPECT_EQ(PixelAt(top, parentDc ? 20 : 15, parentDc ? 20 : 15), kRed);
    EXPECT_EQ(PixelAt(top, 70, 70), kWhite);
    DestroyWindow(top);
  }
}

TEST_F(UserPaintTest, ChildContextsClipToTheChildAndToSiblingsAbove) {
  for (DWORD clipSiblings : {DWORD(0), DWORD(WS_CLIPSIBLINGS)}) {
    HWND top = TopLevel(WS_POPUP | WS_VISIBLE, 0, 0, 200, 150);
    HWND above = Child(top, 1, 10, 10, 50, 50);
    HWND below = Child(top, 2, 40, 40, 50, 50, WS_CHILD | WS_VISIBLE | clipSiblings);
    Pump();
    // The sibling created first lies above, which the clipping checks below rely on.
    ASSERT_EQ(GetWindow(above, GW_HWNDNEXT), below);
    // The rectangle is far larger than the child on every side, so clipping alone limits what
    // turns red. In top, below covers 40 to 89 and above covers 10 to 59, so (45, 45) lies in
    // both.
    FillWith(below, {-100, -100, 500, 500}, kRed);
    EXPECT_EQ(PixelAt(top, 80, 80), kRed);      // inside below only
    EXPECT_EQ(PixelAt(top, 95, 95), kWhite);    // outside below
    EXPECT_EQ(PixelAt(top, 39, 80), kWhite);
    EXPECT_EQ(PixelAt(top, 45, 45), clipSiblings ? kWhite : kRed);  // under above
    DestroyWindow(top);
  }
}

TEST_F(UserPaintTest, ParentContextsLeaveChildrenAloneWithClipChildren) {
  for (DWORD clip : {DWORD(0), DWORD(WS_CLIPCHILDREN)}) {
    HWND top = TopLevel(WS_POPUP | WS_VISIBLE | clip, 0, 0, 100, 100);
    Child(top, 1, 10, 10, 20, 20);
    Pump();
    FillWith(top, {0, 0, 100, 100}, kRed);
    // (15, 15) is inside the child, which spans 10 to 29, and the child has no surface apart from
    // its parent's. Without the clip style the parent therefore draws over it.
    EXPECT_EQ(PixelAt(top, 15, 15), clip ? kWhite : kRed);
    EXPECT_EQ(PixelAt(top, 50, 50), kRed);
    DestroyWindow(top);
  }
}

TEST_F(UserPaintTest, ChildContextsDrawInTheirOwnCoordinates) {
  HWND top = TopLevel(WS_POPUP | WS_BORDER | WS_VISIBLE, 0, 0, 100, 100);
  HWND c = Child(top, 1, 20, 30, 40, 40, WS_CHILD | WS_VISIBLE | WS_BORDER);
  Pump();
  FillWith(c, {0, 0, 1, 1}, kRed);
  // top's border 1 + 20 + the child's border 1.
  EXPECT_EQ(PixelAt(top, 22, 32), kRed);
  // PixelAt counts from the corner of the window, frame included, so the child's client origin is
  // found at (1, 1).
  EXPECT_EQ(PixelAt(c, 1, 1), kRed);
  FillWith(c, {0, 0, 1, 1}, RGB(0, 0, 255), true);  // the window context starts at the frame
  EXPECT_EQ(PixelAt(top, 21, 31), RGB(0, 0, 255));
  GdiSurface s;
  POINT origin;
  // The surface reported for a child is that of its top-level window, hence 100 x 100. The origin
  // tells where the child's frame starts in it: 1 + 20 across and 1 + 30 down.
  ASSERT_TRUE(UserGetWindowSurface(c, &s, &origin));
  EXPECT_EQ(origin.x, 21);
  EXPECT_EQ(origin.y, 31);
  EXPECT_EQ(s.width, 100);
  EXPECT_EQ(s.height, 100);
}

TEST_F(UserPaintTest, OwnContextsAreKept) {
  Register("Own", CS_OWNDC);
  HWND w = TopLevel(WS_POPUP | WS_VISIBLE, 0, 0, 50, 50, "Own");
  Pump();
  HDC first = GetDC(w);
  EXPECT_EQ(ReleaseDC(w, first), 1);
  HDC second = GetDC(w);
  EXPECT_EQ(first, second);
  EXPECT_EQ(WindowFromDC(second), w);
  SetTextColor(second, kRed);
  InvalidateRect(w, nullptr, TRUE);
  PAINTSTRUCT ps;
  // A class with CS_OWNDC gets the same context from BeginPaint as from GetDC, so the text colour
  // set above must survive the paint cycle.
  EXPECT_EQ(BeginPaint(w, &ps), first);
  EndPaint(w, &ps);
  EXPECT_EQ(GetTextColor(first), kRed);  // the context keeps its state
  // After the window grows, its own context reaches the new pixels.
  MoveWindow(w, 0, 0, 120, 90, TRUE);
  Pump();
  HBRUSH brush = CreateSolidBrush(kRed);
  RECT all{0, 0, 120, 90};
  FillRect(first, &all, brush);
  DeleteObject(brush);
  EXPECT_EQ(PixelAt(w, 110, 80), kRed);
}

TEST_F(UserPaintTest, ContextsCombineTheCallersRegion) {
  HWND w = TopLevel(WS_POPUP | WS_VISIBLE, 100, 100, 60, 60);
  Pump();
  struct Case {
    DWORD flags;
    COLORREF inside, outside;
  };
  for (Case c : {Case{DCX_INTERSECTRGN, kRed, kWhite}, Case{DCX_EXCLUDERGN, kWhite, kRed}}) {
    // Starts each round from white; otherwise the red left by the first round would sit inside the
    // region that the second one excludes.
    FillWith(w, {0, 0, 60, 60}, kWhite);
    // The region is in screen coordinates and belongs to the window system now.
    HDC dc = GetDCEx(w, CreateRectRgn(110, 110, 120, 120), c.flags);
    ASSERT_TRUE(dc);
    HBRUSH brush = CreateSolidBrush(kRed);
    RECT all{0, 0, 60, 60};
    FillRect(dc, &all, brush);
    DeleteObject(brush);
    ReleaseDC(w, dc);
    // The window is at (100, 100), so the screen region 110 to 120 is 10 to 20 in client
    // coordinates: 15 lies inside it and 30 outside.
    EXPECT_EQ(PixelAt(w, 15, 15), c.inside);
    EXPECT_EQ(PixelAt(w, 30, 30), c.outside);
  }
}

TEST_F(UserPaintTest, UpdateNowPaintsBeforeReturning) {
  HWND top = TopLevel(WS_POPUP | WS_VISIBLE, 0, 0, 100, 100);
  HWND c = Child(top, 1, 10, 10, 20, 20);
  Pump();
  Log().clear();
  InvalidateRect(top, nullptr, TRUE);
  // No Pump() follows, so both counts show paints finished inside this call, the child's included.
  UpdateWindow(top);
  EXPECT_EQ(CountOf(WM_PAINT, top), 1);
  EXPECT_EQ(CountOf(WM_PAINT, c), 1);
  Log().clear();
  RedrawWindow(c, nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_UPDATENOW);
  EXPECT_EQ(CountOf(WM_PAINT, c), 1);
  EXPECT_EQ(CountOf(WM_ERASEBKGND, c), 1);
  Log().clear();
  // RDW_ERASENOW sends the erase at once but leaves WM_PAINT to the loop. The later paint must not
  // erase a second time, so the erase count stays at 1.
  RedrawWindow(c, nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_ERASENOW);
  EXPECT_EQ(CountOf(WM_ERASEBKGND, c), 1);
  EXPECT_EQ(CountOf(WM_PAINT, c), 0);
  Pump();
  EXPECT_EQ(CountOf(WM_PAINT, c), 1);
  EXPECT_EQ(CountOf(WM_ERASEBKGND, c), 1);  // already erased
}

TEST_F(UserPaintTest, GrowingKeepsThePixelsAndInvalidatesOnlyWhatIsNew) {
  struct Case {
    UINT classStyle;
    bool all;
  };
  Register("Redraw", CS_HREDRAW | CS_VREDRAW);
  for (Case c : {Case{0, false}, Case{CS_HREDRAW | CS_VREDRAW, true}}) {
    HWND w = TopLevel(WS_POPUP | WS_VISIBLE, 0, 0, 50, 40, c.classStyle ? "Redraw" : "Rec");
    Pump();
    FillWith(w, {0, 0, 50, 40}, kRed);
    MoveWindow(w, 0, 0, 80, 40, TRUE);
    RECT update;
    // Read before Pump(), which would use up the update region. Only the width grows, from 50 to
    // 80, so a class without the redraw styles has just the strip from 50 invalid.
    ASSERT_TRUE(GetUpdateRect(w, &update, FALSE));
    EXPECT_EQ(update.left, c.all ? 0 : 50);
    EXPECT_EQ(update.right, 80);
    // Holds in both cases: even when everything is invalid, the old pixels stay until the erase in
    // the next Pump().
    EXPECT_EQ(PixelAt(w, 10, 10), kRed);
    Pump();
    EXPECT_EQ(PixelAt(w, 10, 10), c.all ? kWhite : kRed);
    EXPECT_EQ(PixelAt(w, 70, 10), kWhite);
    DestroyWindow(w);
  }
}

TEST_F(UserPaintTest, MovingAChildExposesItsOldPlace) {
  HWND top = TopLevel(WS_POPUP | WS_VISIBLE | WS_CLIPCHILDREN, 0, 0, 200, 100);
  HWND c = Child(top, 1, 10, 10, 20, 20);
  Pump();
  MoveWindow(c, 100, 10, 20, 20, TRUE);
  RECT update;
  // The box is exactly the child's old place, 10 to 30 both ways; the new place at 100 is not part
  // of it. The child itself is invalid where it now stands.
  ASSERT_TRUE(GetUpdateRect(top, &update, FALSE));
  EXPECT_EQ(update.left, 10);
  EXPECT_EQ(update.top, 10);
  EXPECT_EQ(update.right, 30);
  EXPECT_EQ(update.bottom, 30);
  EXPECT_TRUE(GetUpdateRect(c, nullptr, FALSE));
}

TEST_F(UserPaintTest, UpdateRegionCopies) {
  HWND w = TopLevel(WS_POPUP | WS_VISIBLE, 0, 0, 100, 100);
  Pump();
  // GetUpdateRgn fills a region that already exists, so an empty one is made first and reused for
  // each call.
  HRGN region = CreateRectRgn(0, 0, 0, 0);
  EXPECT_EQ(GetUpdateRgn(w, region, FALSE), NULLREGION);
  RECT a{0, 0, 10, 10}, b{50, 50, 60, 60};
  InvalidateRect(w, &a, FALSE);
  InvalidateRect(w, &b, FALSE);
  // Two squares apart from each other make a complex region. (30, 30) is within their common box
  // but in neither, which a bounding rectangle could not show.
  EXPECT_EQ(GetUpdateRgn(w, region, FALSE), COMPLEXREGION);
  EXPECT_TRUE(PtInRegion(region, 5, 5));
  EXPECT_FALSE(PtInRegion(region, 30, 30));
  HRGN part = CreateRectRgn(0, 0, 10, 10);
  ValidateRgn(w, part);
  EXPECT_EQ(GetUpdateRgn(w, region, FALSE), SIMPLEREGION);
  // Unlike the region passed to GetDCEx, these still belong to the caller and have to be deleted
  // here.
  DeleteObject(part);
  DeleteObject(region);
}

TEST_F(UserPaintTest, TheScreenContextDrawsOnTheDesktop) {
  HDC dc = GetDC(nullptr);
  ASSERT_TRUE(dc);
  // The screen context at 96 dots per inch.
  EXPECT_EQ(GetDeviceCaps(dc, LOGPIXELSX), 96);
  EXPECT_EQ(GetDeviceCaps(dc, LOGPIXELSY), 96);
  HBRUSH brush = CreateSolidBrush(kRed);
  RECT r{5, 6, 7, 8};
  FillRect(dc, &r, brush);
  DeleteObject(brush);
  ReleaseDC(nullptr, dc);
  // The rectangle covers x 5 to 6 and y 6 to 7, so (6, 7) is its last pixel and (7, 7) is just
  // past it, still the black of the desktop.
  EXPECT_EQ(PixelAt(GetDesktopWindow(), 6, 7), kRed);
  EXPECT_EQ(PixelAt(GetDesktopWindow(), 7, 7), RGB(0, 0, 0));
}

TEST_F(UserPaintTest, FocusRectangleDrawnTwiceLeavesNoTrace) {
  HWND w = TopLevel(WS_POPUP | WS_VISIBLE, 0, 0, 40, 40);
  Pump();
  HDC dc = GetDC(w);
  RECT r{5, 5, 30, 20};
  DrawFocusRect(dc, &r);
  int changed = 0;
  for (int x = 5; x < 30; ++x) changed += PixelAt(w, x, 5) != kWhite;
  // The top edge has 25 pixels, x 5 to 29. A dotted line changes some but not all of them, and the
  // loose bounds leave the exact pattern open.
  EXPECT_GT(changed, 5);
  EXPECT_LT(changed, 25);  // dotted
  EXPECT_EQ(PixelAt(w, 15, 12), kWhite);  // the inside is not touched
  // The rectangle is drawn by XOR, so the same call with the same rectangle restores each pixel.
  DrawFocusRect(dc, &r);
  ReleaseDC(w, dc);
  for (int x = 0; x < 40; ++x)
    for (int y = 0; y < 40; ++y) ASSERT_EQ(PixelAt(w, x, y), kWhite) << x << "," << y;
}

TEST_F(UserPaintTest, TheFrameIsDrawnAroundTheClientArea) {
  HWND w = TopLevel(WS_OVERLAPPEDWINDOW | WS_VISIBLE, 0, 0, 120, 80);
  Pump();
  EXPECT_EQ(PixelAt(w, 0, 0), GetSysColor(COLOR_WINDOWFRAME));
  EXPECT_EQ(PixelAt(w, 2, 40), GetSysColor(COLOR_ACTIVEBORDER));
  EXPECT_EQ(PixelAt(w, 60, GetSystemMetrics(SM_CYFRAME) + 3), GetSysColor(COLOR_ACTIVECAPTION));
  POINT client{0, 0};
  ClientToScreen(w, &client);
  // The window stands at the screen origin, so the screen point from ClientToScreen also serves as
  // a window coordinate for PixelAt.
  EXPECT_EQ(PixelAt(w, client.x + 5, client.y + 5), kWhite);
}

}  // namespace

// A surface shared with a display server keeps its pixels and its address
// (contexts made before keep drawing into it), lives in a segment already
// marked for removal, and a forked child (a render worker) that draws into
// its own copy of the window leaves the parent's pixels as they were.
TEST_F(UserPaintTest, ASharedSurfaceKeepsItsPixelsAndAForkedChildDrawsOnAPrivateCopy) {
  HWND w = TopLevel(WS_POPUP | WS_VISIBLE, 0, 0, 60, 40);
  Pump();
  FillWith(w, {0, 0, 60, 40}, kRed);
  GdiSurface before;
  ASSERT_TRUE(UserGetWindowSurface(w, &before));
  // Taken before the surface is shared, to prove below that an older context still reaches the
  // pixels afterwards.
  HDC kept = GetDC(w);
  const int id = UserShareWindowSurface(w);
  // The result is a System V segment id, for which 0 is valid; only a negative value means
  // failure.
  ASSERT_GE(id, 0);
  EXPECT_EQ(UserShareWindowSurface(w), id) << "shared once";
  GdiSurface after;
  ASSERT_TRUE(UserGetWindowSurface(w, &after));
  EXPECT_EQ(after.pixels, before.pixels);
  EXPECT_EQ(PixelAt(w, 59, 39), kRed) << "the pixels drawn before went along";
  // A context made before the move draws into the segment.
  HBRUSH blue = CreateSolidBrush(RGB(0, 0, 255));
  RECT corner{0, 0, 2, 2};
  FillRect(kept, &corner, blue);
  DeleteObject(blue);
  ReleaseDC(w, kept);
  EXPECT_EQ(PixelAt(w, 1, 1), RGB(0, 0, 255));
  struct shmid_ds info {};
  ASSERT_EQ(shmctl(id, IPC_STAT, &info), 0);
  // The kernel frees a segment marked this way when its last user detaches, so it does not outlive
  // the process even after a crash.
  EXPECT_TRUE(info.shm_perm.mode & SHM_DEST) << "marked for removal";
  EXPECT_EQ(info.shm_nattch, 1u);

  // Flushes stdio before the fork, so the child does not inherit a copy of unwritten output.
  fflush(nullptr);
  const pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    // The child's window shows what the parent drew, and takes its own.
    const bool saw = PixelAt(w, 30, 20) == kRed;
    HDC dc = GetDC(w);
    RECT all{0, 0, 60, 40};
    FillRect(dc, &all, static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH)));
    ReleaseDC(w, dc);
    const bool drew = PixelAt(w, 30, 20) == RGB(0, 0, 0);
    // The child leaves without running the test framework's cleanup or exit handlers, which belong
    // to the parent. A failed expectation in the child would not reach the parent, so the outcome
    // travels as the exit status.
    _exit(saw && drew ? 0 : 1);
  }
  int status = -1;
  // Waiting first guarantees that the child has finished drawing before the parent checks its own
  // pixel.
  ASSERT_EQ(waitpid(child, &status, 0), child);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  EXPECT_EQ(PixelAt(w, 30, 20), kRed) << "the child drew on the parent's window";

  DestroyWindow(w);
  // Destroying the window drops the last attachment, and the marked segment disappears with it, so
  // its id is no longer valid.
  EXPECT_NE(shmctl(id, IPC_STAT, &info), 0) << "the segment went with the window";
}
