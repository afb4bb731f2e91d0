// The X11 presenter on a virtual X server (KINRA_TEST_DISPLAY; skipped
// without one).  A second connection plays the other clients: it reads the
// windows' pixels and properties, drives input through XTest, and owns or
// reads the clipboard and drags files.
#include <gtest/gtest.h>
// Xlib's macros (Bool, None, Status) after the test framework's headers.
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/XKBlib.h>
#include <X11/extensions/XTest.h>
#include <X11/extensions/Xfixes.h>
#include <X11/keysym.h>
#include <poll.h>
#include <sys/shm.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "platform/base/codepage.h"
#include "platform/gdi/surface.h"
#include "platform/gdi/wingdi.h"
#include "platform/kernel/clock.h"
#include "platform/kernel/globalmem.h"
#include "platform/user/clipboard.h"
#include "platform/user/dropdata.h"
#include "platform/user/dropfiles.h"
#include "platform/user/headless.h"
#include "platform/user/winuser.h"
#include "platform/x11/x11presenter.h"
#include "tests/support/x11fixture.h"

namespace {

struct Seen {
  HWND hwnd;
  UINT message;
  WPARAM wParam;
  LPARAM lParam;
};
std::vector<Seen> g_log;
std::vector<std::string> g_dropped;
POINT g_dropPoint;

LRESULT Recording(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
  g_log.push_back({hwnd, message, wParam, lParam});
  if (message == WM_DROPFILES) {
    HDROP drop = HDROP(wParam);
    UINT n = DragQueryFileA(drop, 0xFFFFFFFFu, nullptr, 0);
    for (UINT i = 0; i < n; ++i) {
      std::string name(DragQueryFileA(drop, i, nullptr, 0) + 1, '\0');
      DragQueryFileA(drop, i, name.data(), UINT(name.size()));
      name.pop_back();
      g_dropped.push_back(name);
    }
    DragQueryPoint(drop, &g_dropPoint);
    DragFinish(drop);
    return 0;
  }
  if (message == WM_PAINT) {
    // Stripes of colours and a text, so that every put is seen.
    PAINTSTRUCT ps;
    HDC dc = BeginPaint(hwnd, &ps);
    RECT rc;
    GetClientRect(hwnd, &rc);
    static const COLORREF kColours[] = {RGB(200, 30, 40), RGB(20, 180, 60), RGB(10, 40, 220), RGB(250, 250, 10)};
    for (int i = 0; i < 4; ++i) {
      RECT band{rc.left + i * rc.right / 4, rc.top, rc.left + (i + 1) * rc.right / 4, rc.bottom};
      HBRUSH b = CreateSolidBrush(kColours[i]);
      FillRect(dc, &band, b);
      DeleteObject(b);
    }
    TextOutA(dc, 3, 3, "Pixels", 6);
    EndPaint(hwnd, &ps);
    return 0;
  }
  return DefWindowProcA(hwnd, message, wParam, lParam);
}

using x11test::Since;

class X11Test : public X11PresenterTest {
 protected:
  void SetUp() override {
    X11PresenterTest::SetUp();
    if (IsSkipped() || HasFatalFailure()) return;
    g_log.clear();
    g_dropped.clear();
    WNDCLASSA wc{};
    wc.lpfnWndProc = Recording;
    wc.hbrBackground = static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH));
    wc.lpszClassName = "Rec";
    ASSERT_NE(RegisterClassA(&wc), 0);
  }

  HWND Window(DWORD style, int x, int y, int w, int h, HWND owner = nullptr) {
    return CreateWindowExA(0, "Rec", "Test", style, x, y, w, h, owner, nullptr, nullptr, nullptr);
  }

  void Pump() { PumpUntil(nullptr, 60); }

  bool Logged(UINT message, HWND hwnd = nullptr) {
    for (const Seen& s : g_log)
      if (s.message == message && (!hwnd || s.hwnd == hwnd)) return true;
    return false;
  }
};

TEST_F(X11Test, ShownWindowsHaveXWindowsThatFollowThem) {
  HWND popup = Window(WS_POPUP | WS_VISIBLE, 100, 50, 200, 150);
  HWND frame = Window(WS_OVERLAPPEDWINDOW | WS_VISIBLE, 300, 200, 320, 240);
  HWND owned = Window(WS_OVERLAPPED | WS_CAPTION | WS_VISIBLE, 340, 240, 120, 90, frame);
  Pump();
  ASSERT_NE(XOf(popup), 0u);
  XWindowAttributes a;
  ASSERT_TRUE(XGetWindowAttributes(peer, XOf(popup), &a));
  EXPECT_EQ(a.x, 100);
  EXPECT_EQ(a.y, 50);
  EXPECT_EQ(a.width, 200);
  EXPECT_EQ(a.height, 150);
  EXPECT_EQ(a.map_state, IsViewable);
  EXPECT_TRUE(a.override_redirect);  // no caption: a popup the manager leaves alone
  ASSERT_TRUE(XGetWindowAttributes(peer, XOf(frame), &a));
  EXPECT_FALSE(a.override_redirect);
  EXPECT_EQ(a.width, 320);

  // No decorations asked of the window manager.
  Atom motif = XInternAtom(peer, "_MOTIF_WM_HINTS", False), type;
  int format;
  unsigned long count, after;
  unsigned char* data = nullptr;
  ASSERT_EQ(XGetWindowProperty(peer, XOf(frame), motif, 0, 5, False, AnyPropertyType, &type, &format, &count, &after,
                               &data),
            Success);
  ASSERT_EQ(count, 5u);
  const long* hints = reinterpret_cast<const long*>(data);
  EXPECT_TRUE(hints[0] & 2);
  EXPECT_EQ(hints[2], 0);
  XFree(data);

  ::Window transientFor = 0;
  ASSERT_TRUE(XGetTransientForHint(peer, XOf(owned), &transientFor));
  EXPECT_EQ(transientFor, XOf(frame));
  EXPECT_FALSE(XGetTransientForHint(peer, XOf(frame), &transientFor));

  // Moves and sizes of the window system, twice in a row: the X window ends
  // where the window is, and the echoes of the requests move nothing back.
  SetWindowPos(frame, nullptr, 40, 30, 0, 0, SWP_NOSIZE | SWP_NOZORDER);
  SetWindowPos(frame, nullptr, 60, 70, 250, 180, SWP_NOZORDER);
  Pump();
  ASSERT_TRUE(XGetWindowAttributes(peer, XOf(frame), &a));
  EXPECT_EQ(a.x, 60);
  EXPECT_EQ(a.y, 70);
  EXPECT_EQ(a.width, 250);
  EXPECT_EQ(a.height, 180);
  RECT r;
  GetWindowRect(frame, &r);
  EXPECT_EQ(r.left, 60);
  EXPECT_EQ(r.top, 70);

  // A move by another client (a window manager's) is followed.
  XMoveWindow(peer, XOf(frame), 90, 95);
  ASSERT_TRUE(PumpUntil([&] {
    GetWindowRect(frame, &r);
    return r.left == 90 && r.top == 95;
  }));
  EXPECT_EQ(r.right - r.left, 250);

  // Moved while hidden, then shown: the late echoes move nothing back.
  ShowWindow(frame, SW_HIDE);
  SetWindowPos(frame, nullptr, 200, 210, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
  SetWindowPos(frame, nullptr, 220, 230, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
  ShowWindow(frame, SW_SHOWNA);
  Pump();
  GetWindowRect(frame, &r);
  EXPECT_EQ(r.left, 220);
  EXPECT_EQ(r.top, 230);
  ASSERT_TRUE(XGetWindowAttributes(peer, XOf(frame), &a));
  EXPECT_EQ(a.x, 220);
  EXPECT_EQ(a.y, 230);

  ShowWindow(popup, SW_HIDE);
  Pump();
  ASSERT_TRUE(XGetWindowAttributes(peer, XOf(popup), &a));
  EXPECT_EQ(a.map_state, IsUnmapped);

  ::Window gone = XOf(popup);
  DestroyWindow(popup);
  Pump();
  EXPECT_FALSE(XGetWindowAttributes(peer, gone, &a));
}

class X11PixelTest : public X11Test, public ::testing::WithParamInterface<bool> {};

// A title set after the window is shown reaches the window system (a
// window manager's caption and task list read it there).
TEST_F(X11Test, ANewTitleOfAShownWindowIsTheXWindowsName) {
  HWND frame = Window(WS_OVERLAPPEDWINDOW | WS_VISIBLE, 100, 100, 320, 240);
  Pump();
  ASSERT_NE(XOf(frame), 0u);
  SetWindowTextA(frame, "first.k3d - Title");
  Pump();
  char* name = nullptr;
  ASSERT_TRUE(XFetchName(peer, XOf(frame), &name));
  ASSERT_NE(name, nullptr);
  EXPECT_STREQ(name, "first.k3d - Title");
  XFree(name);
  Atom netWmName = XInternAtom(peer, "_NET_WM_NAME", False), type;
  int format;
  unsigned long count, after;
  unsigned char* data = nullptr;
  ASSERT_EQ(XGetWindowProperty(peer, XOf(frame), netWmName, 0, 64, False, AnyPropertyType, &type, &format, &count,
                               &after, &data),
            Success);
  ASSERT_NE(data, nullptr);
  EXPECT_EQ(std::string(reinterpret_cast<char*>(data), count), "first.k3d - Title");
  XFree(data);
  DestroyWindow(frame);
}

TEST_P(X11PixelTest, WindowShowsItsSurfacePixelForPixel) {
  X11UseSharedMemory(GetParam());
  EXPECT_EQ(X11UsingSharedMemory(), GetParam());
  HWND hwnd = Window(WS_OVERLAPPEDWINDOW | WS_VISIBLE, 30, 40, 260, 190);
  Pump();
  ASSERT_TRUE(Logged(WM_PAINT, hwnd));
  EXPECT_EQ(Differences(hwnd), 0);

  // A part drawn later goes out too.
  HDC dc = GetDC(hwnd);
  RECT part{20, 20, 90, 60};
  FillRect(dc, &part, static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH)));
  ReleaseDC(hwnd, dc);
  EXPECT_EQ(Differences(hwnd), 0);

  // Exposed parts are put again from the surface, with no WM_PAINT: spoil
  // the window's pixels from the other client, then expose it.
  Pump();
  g_log.clear();
  GC gc = XCreateGC(peer, XOf(hwnd), 0, nullptr);
  XSetForeground(peer, gc, 0xFF00FF);
  XFillRectangle(peer, XOf(hwnd), gc, 0, 0, 260, 190);
  XFreeGC(peer, gc);
  XSync(peer, False);
  EXPECT_GT(Differences(hwnd), 1000);
  XClearArea(peer, XOf(hwnd), 0, 0, 0, 0, True);
  PumpUntil([&] { return Differences(hwnd) == 0; });
  EXPECT_EQ(Differences(hwnd), 0);
  EXPECT_FALSE(Logged(WM_PAINT));

  // After a resize the new part is painted and shown.
  SetWindowPos(hwnd, nullptr, 0, 0, 300, 220, SWP_NOMOVE | SWP_NOZORDER);
  Pump();
  EXPECT_EQ(Differences(hwnd), 0);
}

// Through shared memory the server reads the window's own surface (its
// segment attached by both sides, no copy between); a window destroyed lets
// its segment go on both sides.
TEST_F(X11Test, TheServerReadsAWindowsOwnSurfaceAndLetsItGoWithTheWindow) {
  X11UseSharedMemory(true);
  if (!X11UsingSharedMemory()) GTEST_SKIP() << "the server offers no MIT-SHM";
  HWND hwnd = Window(WS_POPUP | WS_VISIBLE, 10, 10, 120, 80);
  Pump();
  EXPECT_EQ(Differences(hwnd), 0);
  const int id = UserShareWindowSurface(hwnd);
  ASSERT_GE(id, 0);
  struct shmid_ds info {};
  ASSERT_EQ(shmctl(id, IPC_STAT, &info), 0);
  EXPECT_EQ(info.shm_nattch, 2u) << "the program and the server";
  HDC dc = GetDC(hwnd);
  RECT part{5, 5, 50, 30};
  FillRect(dc, &part, static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH)));
  ReleaseDC(hwnd, dc);
  EXPECT_EQ(Differences(hwnd), 0);
  DestroyWindow(hwnd);
  // The next put (of any window) lets the server's side go.
  HWND other = Window(WS_POPUP | WS_VISIBLE, 200, 10, 60, 40);
  Pump();
  EXPECT_EQ(Differences(other), 0);
  XSync(static_cast<Display*>(X11Connection()), False);
  EXPECT_NE(shmctl(id, IPC_STAT, &info), 0) << "the destroyed window's segment is still held";
  DestroyWindow(other);
}

INSTANTIATE_TEST_SUITE_P(SharedMemoryOrNot, X11PixelTest, ::testing::Values(false, true),
                         [](const ::testing::TestParamInfo<bool>& info) {
                           return std::string(info.param ? "ShmPutImage" : "PutImage");
                         });

// A double click is told by when the user pressed, as the server stamps
// the presses: a program busy after the first click (views drawn again
// for the selection it made) reads the second one late, and it is still
// the double click the user made.
TEST_F(X11Test, ADoubleClickReadLateByABusyProgramIsStillADoubleClick) {
  WNDCLASSA wc{};
  wc.style = CS_DBLCLKS;
  wc.lpfnWndProc = Recording;
  wc.hbrBackground = static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH));
  wc.lpszClassName = "RecDouble";
  ASSERT_NE(RegisterClassA(&wc), 0);
  HWND hwnd = CreateWindowExA(0, "RecDouble", "Test", WS_POPUP | WS_VISIBLE, 100, 80, 300, 200, nullptr, nullptr,
                              nullptr, nullptr);
  Pump();
  ASSERT_NE(XOf(hwnd), 0u);
  // Two seconds: however loaded the machine, the second click follows the
  // first well within it at the server.
  SetDoubleClickTime(2000);
  g_log.clear();
  ClickAt(POINT{250, 180});
  ASSERT_TRUE(PumpUntil([&] { return Logged(WM_LBUTTONUP); }));
  ClickAt(POINT{250, 180});
  XSync(peer, False);
  usleep(3000 * 1000);  // busy: the second click waits unread past the double-click time
  auto ups = [&] {
    int n = 0;
    for (const Seen& s : g_log) n += s.message == WM_LBUTTONUP;
    return n;
  };
  ASSERT_TRUE(PumpUntil([&] { return ups() == 2; }));
  EXPECT_TRUE(Logged(WM_LBUTTONDBLCLK, hwnd));
  SetDoubleClickTime(0);
}

// Before any event tells where the pointer is (it rests where it was when
// the program came, over its windows or others'), GetCursorPos answers the
// server's place of it, each time anew; once the pointer's events come,
// the place they tell.
TEST_F(X11Test, TheCursorIsWhereTheServerSaysUntilThePointersEventsTellIt) {
  POINT p{-1, -1};
  for (POINT at : {POINT{321, 234}, POINT{402, 311}}) {
    XTestFakeMotionEvent(peer, DefaultScreen(peer), int(at.x), int(at.y), CurrentTime);
    XSync(peer, False);
    ASSERT_TRUE(GetCursorPos(&p));
    EXPECT_EQ(p.x, at.x);
    EXPECT_EQ(p.y, at.y);
  }
  HWND top = Window(WS_POPUP | WS_VISIBLE, 100, 80, 300, 200);
  Pump();
  XTestFakeMotionEvent(peer, DefaultScreen(peer), 150, 120, CurrentTime);
  XSync(peer, False);
  ASSERT_TRUE(PumpUntil([&] { return Logged(WM_MOUSEMOVE, top); }));
  ASSERT_TRUE(GetCursorPos(&p));
  EXPECT_EQ(p.x, 150);
  EXPECT_EQ(p.y, 120);
}

TEST_F(X11Test, ClicksReachTheWindowUnderThePointer) {
  HWND top = Window(WS_POPUP | WS_VISIBLE, 100, 80, 300, 200);
  HWND child = CreateWindowExA(0, "Rec", "", WS_CHILD | WS_VISIBLE, 50, 40, 100, 80, top, nullptr, nullptr, nullptr);
  Pump();
  struct Case {
    int x, y;  // on the screen
    HWND to;
    int cx, cy;  // in the window's client area
  } cases[] = {{100 + 60, 80 + 50, child, 10, 10}, {100 + 250, 80 + 150, top, 250, 150}};
  for (const Case& c : cases) {
    g_log.clear();
    ClickAt(POINT{c.x, c.y});
    ASSERT_TRUE(PumpUntil([&] { return Logged(WM_LBUTTONUP); }));
    for (const Seen& s : g_log) {
      if (s.message != WM_LBUTTONDOWN && s.message != WM_LBUTTONUP) continue;
      EXPECT_EQ(s.hwnd, c.to);
      EXPECT_EQ(GET_X_LPARAM(s.lParam), c.cx);
      EXPECT_EQ(GET_Y_LPARAM(s.lParam), c.cy);
    }
    EXPECT_TRUE(Logged(WM_LBUTTONDOWN, c.to));
  }
  POINT at;
  GetCursorPos(&at);
  EXPECT_EQ(at.x, 100 + 250);
  EXPECT_EQ(at.y, 80 + 150);
  // A polling loop sees the button go down without taking messages.
  XTestFakeButtonEvent(peer, 3, True, CurrentTime);
  XSync(peer, False);
  auto start = std::chrono::steady_clock::now();
  while (!(GetAsyncKeyState(VK_RBUTTON) & 0x8000) && Since(start) < x11test::kWait) usleep(1000);
  EXPECT_TRUE(GetAsyncKeyState(VK_RBUTTON) & 0x8000);
  XTestFakeButtonEvent(peer, 3, False, CurrentTime);
  Pump();
}

// A window that takes no pointer input (WS_EX_TRANSPARENT, as a tool tip
// standing over its tool) lets the pointer's arrival reach the window
// beneath it, though its own procedure answers HTCLIENT: with input shapes
// the server gives the event to the window beneath itself, even once the
// tip's window is going (its handle destroyed, its X window not yet); with
// them turned off, the window system's hit test passes over it.
class X11PassThroughTest : public X11Test, public ::testing::WithParamInterface<bool> {};

TEST_P(X11PassThroughTest, ThePointerReachesTheWindowBeneathAWindowTakingNoPointerInput) {
  X11UseInputShapes(GetParam());
  ASSERT_EQ(X11UsingInputShapes(), GetParam()) << "the display offers SHAPE 1.1";
  HWND bar = Window(WS_POPUP | WS_VISIBLE, 100, 80, 300, 200);
  Pump();
  HWND tip = CreateWindowExA(WS_EX_TOPMOST | WS_EX_TRANSPARENT, "Rec", "", WS_POPUP | WS_VISIBLE, 150, 100, 120, 40,
                             bar, nullptr, nullptr, nullptr);
  Pump();
  ASSERT_NE(XOf(tip), 0u);
  ::Window root = DefaultRootWindow(peer);
  // Each point lies over the tip; the pointer comes from outside the bar.
  const POINT points[] = {{160, 110}, {250, 130}};
  for (size_t i = 0; i < 2; ++i) {
    XTestFakeMotionEvent(peer, DefaultScreen(peer), 20, 20, CurrentTime);
    XSync(peer, False);
    Pump();
    g_log.clear();
    if (i == 1 && GetParam()) DestroyWindow(tip);  // going: its X window still stands until the loop sweeps it
    XTestFakeMotionEvent(peer, DefaultScreen(peer), points[i].x, points[i].y, CurrentTime);
    XSync(peer, False);
    if (GetParam()) {
      ::Window rootBack = 0, child = 0;
      int rx = 0, ry = 0, wx = 0, wy = 0;
      unsigned mask = 0;
      ASSERT_TRUE(XQueryPointer(peer, root, &rootBack, &child, &rx, &ry, &wx, &wy, &mask));
      EXPECT_EQ(child, ::Window(XOf(bar))) << "point " << i;
    }
    EXPECT_TRUE(PumpUntil([&] { return Logged(WM_MOUSEMOVE, bar); })) << "point " << i;
    for (const Seen& m : g_log) {
      if (m.message != WM_MOUSEMOVE) continue;
      EXPECT_EQ(m.hwnd, bar) << "point " << i;
      EXPECT_EQ(GET_X_LPARAM(m.lParam), points[i].x - 100);
      EXPECT_EQ(GET_Y_LPARAM(m.lParam), points[i].y - 80);
    }
    if (!GetParam()) break;  // without shapes a going window's X window still takes the pointer
  }
  X11UseInputShapes(true);
}

INSTANTIATE_TEST_SUITE_P(InputShapesOrNot, X11PassThroughTest, ::testing::Values(false, true),
                         [](const ::testing::TestParamInfo<bool>& i) { return std::string(i.param ? "Shapes" : "HitTest"); });

TEST_F(X11Test, TypedKeysBecomeKeyDownsAndCharactersOfTheDisplaysLayout) {
  HWND top = Window(WS_POPUP | WS_VISIBLE, 100, 80, 300, 200);
  Pump();
  ASSERT_EQ(GetFocus(), top);
  XSetInputFocus(peer, XOf(top), RevertToParent, CurrentTime);
  // Two spare key codes get keysyms the US layout lacks.
  int minCode, maxCode;
  XDisplayKeycodes(peer, &minCode, &maxCode);
  int perCode;
  KeySym* map = XGetKeyboardMapping(peer, KeyCode(minCode), maxCode - minCode + 1, &perCode);
  std::vector<int> spare;
  for (int code = maxCode; code >= minCode && spare.size() < 2; --code) {
    bool empty = true;
    for (int k = 0; k < perCode; ++k)
      if (map[(code - minCode) * perCode + k] != NoSymbol) empty = false;
    if (empty) spare.push_back(code);
  }
  XFree(map);
  ASSERT_EQ(spare.size(), 2u);
  KeySym eacute[] = {XK_eacute, XK_Eacute}, euro[] = {0x20AC /* EuroSign */, 0x20AC};
  XChangeKeyboardMapping(peer, spare[0], 2, eacute, 1);
  XChangeKeyboardMapping(peer, spare[1], 2, euro, 1);
  XSync(peer, False);
  Pump();

  KeyCode a = XKeysymToKeycode(peer, XK_a), shift = XKeysymToKeycode(peer, XK_Shift_L);
  auto press = [&](KeyCode code) {
    XTestFakeKeyEvent(peer, code, True, CurrentTime);
    XTestFakeKeyEvent(peer, code, False, CurrentTime);
  };
  g_log.clear();
  press(a);
  XTestFakeKeyEvent(peer, shift, True, CurrentTime);
  press(a);
  XTestFakeKeyEvent(peer, shift, False, CurrentTime);
  press(KeyCode(spare[0]));
  press(KeyCode(spare[1]));
  ASSERT_TRUE(PumpUntil([&] {
    int chars = 0;
    for (const Seen& s : g_log) chars += s.message == WM_CHAR;
    return chars >= 4;
  }));
  std::vector<WPARAM> chars, downs;
  for (const Seen& s : g_log) {
    EXPECT_EQ(s.hwnd, top);
    if (s.message == WM_CHAR) chars.push_back(s.wParam);
    if (s.message == WM_KEYDOWN && s.wParam == 'A') downs.push_back(s.wParam);
  }
  EXPECT_EQ(chars, (std::vector<WPARAM>{'a', 'A', 0xE9, 0x80}));
  EXPECT_EQ(downs.size(), 2u);

  // Auto-repeat: a release and a press at the same time keep the key down;
  // the press is a repeated key-down (bit 30), with no key-up between.
  g_log.clear();
  XTestFakeKeyEvent(peer, a, True, CurrentTime);
  XSync(peer, False);
  XEvent ev{};
  ev.xkey.type = KeyRelease;
  ev.xkey.display = peer;
  ev.xkey.window = XOf(top);
  ev.xkey.root = DefaultRootWindow(peer);
  ev.xkey.time = 123456;
  ev.xkey.keycode = a;
  ev.xkey.same_screen = True;
  XSendEvent(peer, XOf(top), False, KeyReleaseMask, &ev);
  ev.xkey.type = KeyPress;
  XSendEvent(peer, XOf(top), False, KeyPressMask, &ev);
  XSync(peer, False);
  XTestFakeKeyEvent(peer, a, False, CurrentTime);
  ASSERT_TRUE(PumpUntil([&] { return Logged(WM_KEYUP); }));
  std::vector<UINT> order;
  bool repeated = false;
  for (const Seen& s : g_log) {
    if (s.message != WM_KEYDOWN && s.message != WM_KEYUP) continue;
    order.push_back(s.message);
    if (s.message == WM_KEYDOWN && (s.lParam & (LPARAM(1) << 30))) repeated = true;
  }
  EXPECT_EQ(order, (std::vector<UINT>{WM_KEYDOWN, WM_KEYDOWN, WM_KEYUP}));
  EXPECT_TRUE(repeated);
  // And the server's own repeats of a held key come as presses alone (no
  // release that a late press could leave unpaired, ending the hold), where
  // the server offers it.
  Bool detectable = False;
  const Bool on = XkbGetDetectableAutoRepeat(static_cast<Display*>(X11Connection()), &detectable);
  EXPECT_TRUE(!detectable || on);

  KeySym none[] = {NoSymbol, NoSymbol};
  XChangeKeyboardMapping(peer, spare[0], 2, none, 1);
  XChangeKeyboardMapping(peer, spare[1], 2, none, 1);
  XSync(peer, False);
}

// Dead keys and Compose sequences type accented letters through the input
// method; a character the program's code page cannot hold is refused with a
// beep, not typed as another letter.
TEST_F(X11Test, DeadKeysAndComposeTypeAccentedLettersAndForeignOnesBeep) {
  HWND top = Window(WS_POPUP | WS_VISIBLE, 100, 80, 300, 200);
  Pump();
  ASSERT_EQ(GetFocus(), top);
  XSetInputFocus(peer, XOf(top), RevertToParent, CurrentTime);
  const KeySym wanted[] = {XK_dead_acute, XK_dead_tilde, XK_dead_diaeresis, XK_Multi_key, XK_Cyrillic_a};
  constexpr size_t kWanted = sizeof wanted / sizeof wanted[0];
  int minCode, maxCode, perCode;
  XDisplayKeycodes(peer, &minCode, &maxCode);
  KeySym* map = XGetKeyboardMapping(peer, KeyCode(minCode), maxCode - minCode + 1, &perCode);
  std::vector<KeyCode> spare;
  for (int code = maxCode; code >= minCode && spare.size() < kWanted; --code) {
    bool empty = true;
    for (int k = 0; k < perCode; ++k)
      if (map[(code - minCode) * perCode + k] != NoSymbol) empty = false;
    if (empty) spare.push_back(KeyCode(code));
  }
  XFree(map);
  ASSERT_EQ(spare.size(), kWanted);
  for (size_t i = 0; i < kWanted; ++i) {
    KeySym both[] = {wanted[i], wanted[i]};
    XChangeKeyboardMapping(peer, spare[i], 2, both, 1);
  }
  // The spare keys get their emptiness back whatever happens below.
  struct Restore {
    Display* peer;
    std::vector<KeyCode> codes;
    ~Restore() {
      for (KeyCode c : codes) {
        KeySym none[] = {NoSymbol, NoSymbol};
        XChangeKeyboardMapping(peer, c, 2, none, 1);
      }
      XSync(peer, False);
    }
  } restore{peer, spare};
  XSync(peer, False);
  Pump();
  // Bells rung on the display reach the other client as notices.
  int xkbEvent = 0, xkbError = 0, major = XkbMajorVersion, minor = XkbMinorVersion, op = 0;
  const bool bells = XkbQueryExtension(peer, &op, &xkbEvent, &xkbError, &major, &minor) &&
                     XkbSelectEvents(peer, XkbUseCoreKbd, XkbBellNotifyMask, XkbBellNotifyMask);
  XSync(peer, False);
  auto bellsRung = [&] {
    int rung = 0;
    while (XPending(peer)) {
      XEvent ev;
      XNextEvent(peer, &ev);
      if (ev.type == xkbEvent && reinterpret_cast<XkbAnyEvent&>(ev).xkb_type == XkbBellNotify) ++rung;
    }
    return rung;
  };
  bellsRung();

  auto code = [&](KeySym sym) { return XKeysymToKeycode(peer, sym); };
  auto press = [&](KeyCode c) {
    XTestFakeKeyEvent(peer, c, True, CurrentTime);
    XTestFakeKeyEvent(peer, c, False, CurrentTime);
  };
  struct Case {
    std::vector<KeySym> keys;
    WPARAM typed;
  } cases[] = {
      {{XK_dead_acute, XK_e}, 0xE9},      // é
      {{XK_dead_tilde, XK_n}, 0xF1},      // ñ
      {{XK_dead_diaeresis, XK_u}, 0xFC},  // ü
      {{XK_Multi_key, XK_s, XK_s}, 0xDF}, // ß
  };
  for (const Case& c : cases) {
    g_log.clear();
    for (KeySym k : c.keys) press(code(k));
    ASSERT_TRUE(PumpUntil([&] { return Logged(WM_CHAR); })) << std::hex << c.typed;
    Pump();
    std::vector<WPARAM> chars;
    for (const Seen& s : g_log)
      if (s.message == WM_CHAR) chars.push_back(s.wParam);
    EXPECT_EQ(chars, std::vector<WPARAM>{c.typed});
  }
  // A plain letter after the sequences is itself.
  g_log.clear();
  press(code(XK_a));
  ASSERT_TRUE(PumpUntil([&] { return Logged(WM_CHAR); }));
  Pump();
  for (const Seen& s : g_log)
    if (s.message == WM_CHAR) EXPECT_EQ(s.wParam, WPARAM('a'));

  // A Cyrillic letter has no place in the code page: nothing typed, a beep.
  bellsRung();
  g_log.clear();
  press(code(XK_Cyrillic_a));
  press(code(XK_b));
  ASSERT_TRUE(PumpUntil([&] { return Logged(WM_CHAR); }));
  Pump();
  std::vector<WPARAM> chars;
  for (const Seen& s : g_log)
    if (s.message == WM_CHAR) chars.push_back(s.wParam);
  EXPECT_EQ(chars, std::vector<WPARAM>{'b'});
  if (bells) {
    XSync(peer, False);
    EXPECT_GE(bellsRung(), 1);
  }
}

TEST_F(X11Test, FocusGivenByAnotherClientActivatesTheWindow) {
  HWND first = Window(WS_POPUP | WS_VISIBLE, 10, 10, 100, 100);
  HWND second = Window(WS_POPUP | WS_VISIBLE, 200, 10, 100, 100);
  Pump();
  ASSERT_EQ(GetActiveWindow(), second);
  XSetInputFocus(peer, XOf(first), RevertToParent, CurrentTime);
  EXPECT_TRUE(PumpUntil([&] { return GetActiveWindow() == first; }));
  ::Window focus;
  int revert;
  XGetInputFocus(peer, &focus, &revert);
  EXPECT_EQ(focus, XOf(first));
  // And the window system's activation moves the X focus.
  SetActiveWindow(second);
  Pump();
  XGetInputFocus(peer, &focus, &revert);
  EXPECT_EQ(focus, XOf(second));
}

// The stacking of the X windows follows the window system's order: a click
// on the uncovered part of the window below raises it there, and it comes
// over the other one on the screen too, so that the window a click on the
// overlap lands on is the one shown there (not a window the screen shows
// below it).
TEST_F(X11Test, AWindowRaisedByAClickComesOverTheOtherOnTheScreen) {
  HWND below = Window(WS_OVERLAPPED | WS_CAPTION | WS_VISIBLE, 100, 100, 300, 200);
  HWND above = Window(WS_OVERLAPPED | WS_CAPTION | WS_VISIBLE, 250, 150, 300, 200);
  Pump();
  // Index of each X window among the root's children, the bottom first.
  auto stackIndex = [&](HWND hwnd) {
    ::Window root = 0, parent = 0, *children = nullptr;
    unsigned count = 0;
    int at = -1;
    if (XQueryTree(peer, DefaultRootWindow(peer), &root, &parent, &children, &count)) {
      for (unsigned i = 0; i < count; ++i)
        if (children[i] == XOf(hwnd)) at = int(i);
      XFree(children);
    }
    return at;
  };
  ASSERT_GE(stackIndex(below), 0);
  ASSERT_LT(stackIndex(below), stackIndex(above));
  ClickAt(POINT{150, 250});  // on `below` only
  ASSERT_TRUE(PumpUntil([&] { return GetActiveWindow() == below; }));
  EXPECT_EQ(GetTopWindow(nullptr), below);
  EXPECT_GT(stackIndex(below), stackIndex(above));
  g_log.clear();
  ClickAt(POINT{350, 250});  // where both lie
  ASSERT_TRUE(PumpUntil([&] { return Logged(WM_LBUTTONUP); }));
  EXPECT_TRUE(Logged(WM_LBUTTONDOWN, below));
  EXPECT_FALSE(Logged(WM_LBUTTONDOWN, above));
  // Raised again by the program (not by a click), it is on top again there.
  SetWindowPos(above, HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE);
  Pump();
  EXPECT_GT(stackIndex(above), stackIndex(below));
}

// GetMessage waits on the display: a timer under the manual clock ends
// the wait with the clock moved to it, and a post from another thread ends
// an endless one at once.
TEST_F(X11Test, WaitingEndsForTimersAndPostsFromOtherThreads) {
  HWND hwnd = Window(WS_POPUP | WS_VISIBLE, 10, 10, 100, 100);
  Pump();
  KernelClockSetManual(true);
  DWORD start = GetTickCount();
  SetTimer(hwnd, 7, 250, nullptr);
  MSG msg;
  do {
    ASSERT_TRUE(GetMessageA(&msg, nullptr, 0, 0));
    DispatchMessageA(&msg);
  } while (msg.message != WM_TIMER);
  EXPECT_GE(DWORD(GetTickCount() - start), 250u);
  EXPECT_LT(DWORD(GetTickCount() - start), 400u);
  KillTimer(hwnd, 7);
  KernelClockSetManual(false);
  while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) DispatchMessageA(&msg);

  // A missed wake-up ends with this timer instead of hanging: the post's
  // wake-up comes well before it however loaded the machine is.
  SetTimer(hwnd, 8, 20000, nullptr);
  auto begin = std::chrono::steady_clock::now();
  std::thread poster([hwnd] {
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    PostMessageA(hwnd, WM_APP + 5, 0, 0);
  });
  do {
    ASSERT_TRUE(GetMessageA(&msg, nullptr, 0, 0));
    DispatchMessageA(&msg);
  } while (msg.message != WM_APP + 5);
  poster.join();
  EXPECT_LT(Since(begin), 15000);
  KillTimer(hwnd, 8);
}

TEST_F(X11Test, WindowManagerCloseBecomesScClose) {
  HWND hwnd = Window(WS_OVERLAPPEDWINDOW | WS_VISIBLE, 10, 10, 200, 100);
  Pump();
  XEvent ev{};
  ev.xclient.type = ClientMessage;
  ev.xclient.window = XOf(hwnd);
  ev.xclient.message_type = XInternAtom(peer, "WM_PROTOCOLS", False);
  ev.xclient.format = 32;
  ev.xclient.data.l[0] = long(XInternAtom(peer, "WM_DELETE_WINDOW", False));
  ev.xclient.data.l[1] = CurrentTime;
  XSendEvent(peer, XOf(hwnd), False, NoEventMask, &ev);
  ASSERT_TRUE(PumpUntil([&] { return !IsWindow(hwnd); }));
  bool scClose = false;
  for (const Seen& s : g_log)
    if (s.message == WM_SYSCOMMAND && (s.wParam & 0xFFF0) == SC_CLOSE) scClose = true;
  EXPECT_TRUE(scClose);
  EXPECT_TRUE(Logged(WM_CLOSE));
}

// A cursor of the image hook: 20 x 24 with its hotspot at (3, 5).
bool TestCursorImage(HCURSOR cursor, X11CursorImage* image) {
  if (cursor != reinterpret_cast<HCURSOR>(0x5150)) return false;
  image->width = 20;
  image->height = 24;
  image->hotX = 3;
  image->hotY = 5;
  image->argb.assign(20 * 24, 0xFF000000);
  return true;
}

TEST_F(X11Test, CursorsShowOverOurWindows) {
  X11SetCursorImageHook(TestCursorImage);
  HWND hwnd = Window(WS_POPUP | WS_VISIBLE, 100, 80, 200, 150);
  Pump();
  XTestFakeMotionEvent(peer, DefaultScreen(peer), 150, 120, CurrentTime);
  Pump();
  struct Case {
    HCURSOR cursor;
    int width, height, hotX, hotY;  // 0 width: any font cursor
  } cases[] = {{reinterpret_cast<HCURSOR>(0x5150), 20, 24, 3, 5},
               {LoadCursorA(nullptr, MAKEINTRESOURCEA(32513)), 0, 0, 0, 0},
               {reinterpret_cast<HCURSOR>(0x5150), 20, 24, 3, 5}};
  // The image cursor shown again after another (as a view's tool cursor
  // and the window's class cursor take turns at every pointer move) is the
  // X cursor made the first time, not a new one.
  std::vector<unsigned long> imageSerials;
  for (const Case& c : cases) {
    SetCursor(c.cursor);
    XSync(static_cast<Display*>(X11Connection()), False);
    XFixesCursorImage* shown = XFixesGetCursorImage(peer);
    ASSERT_NE(shown, nullptr);
    if (c.width) imageSerials.push_back(shown->cursor_serial);
    if (c.width) {
      EXPECT_EQ(shown->width, c.width);
      EXPECT_EQ(shown->height, c.height);
      EXPECT_EQ(shown->xhot, c.hotX);
      EXPECT_EQ(shown->yhot, c.hotY);
    } else {
      EXPECT_FALSE(shown->width == 20 && shown->height == 24);
    }
    XFree(shown);
  }
  ASSERT_EQ(imageSerials.size(), 2u);
  EXPECT_EQ(imageSerials[0], imageSerials[1]);
  X11SetCursorImageHook(nullptr);
  (void)hwnd;
}

// ---------------------------------------------------------------------------
// The clipboard

// Converts CLIPBOARD to `target` as another client; the property's bytes.
bool PeerRead(Display* peer, ::Window into, const char* target, std::string* out, Atom* type,
              const std::function<void()>& pump) {
  Atom clipboard = XInternAtom(peer, "CLIPBOARD", False), t = XInternAtom(peer, target, False);
  Atom prop = XInternAtom(peer, "PEER_GOT", False);
  XConvertSelection(peer, clipboard, t, prop, into, CurrentTime);
  XFlush(peer);
  auto start = std::chrono::steady_clock::now();
  XEvent ev;
  for (;;) {
    pump();
    if (XCheckTypedWindowEvent(peer, into, SelectionNotify, &ev)) break;
    if (Since(start) > x11test::kWait) return false;
    usleep(1000);
  }
  if (ev.xselection.property == None) return false;
  int format;
  unsigned long count, after;
  unsigned char* data = nullptr;
  XGetWindowProperty(peer, into, prop, 0, 1 << 20, True, AnyPropertyType, type, &format, &count, &after, &data);
  size_t unit = format == 32 ? sizeof(long) : size_t(format / 8);
  out->assign(reinterpret_cast<char*>(data), count * unit);
  if (data) XFree(data);
  return true;
}

void SetLocalText(const char* text) {
  ASSERT_TRUE(OpenClipboard(nullptr));
  EmptyClipboard();
  size_t n = std::strlen(text) + 1;
  HGLOBAL block = GlobalAlloc(GMEM_MOVEABLE, n);
  std::memcpy(GlobalLock(block), text, n);
  GlobalUnlock(block);
  SetClipboardData(CF_TEXT, block);
  CloseClipboard();
}

TEST_F(X11Test, TextSetHereIsReadByAnotherClient) {
  SetLocalText("caf\xE9\r\n\x80 5");
  ::Window into = XCreateSimpleWindow(peer, DefaultRootWindow(peer), 0, 0, 1, 1, 0, 0, 0);
  auto pump = [] { X11ProcessEvents(); };
  std::string got;
  Atom type;
  ASSERT_TRUE(PeerRead(peer, into, "UTF8_STRING", &got, &type, pump));
  EXPECT_EQ(got, "caf\xC3\xA9\n\xE2\x82\xAC 5");
  EXPECT_EQ(type, XInternAtom(peer, "UTF8_STRING", False));
  ASSERT_TRUE(PeerRead(peer, into, "STRING", &got, &type, pump));
  EXPECT_EQ(got, "caf\xE9\n? 5");
  ASSERT_TRUE(PeerRead(peer, into, "TARGETS", &got, &type, pump));
  EXPECT_EQ(type, XA_ATOM);
  const long* atoms = reinterpret_cast<const long*>(got.data());
  bool utf8 = false;
  for (size_t i = 0; i < got.size() / sizeof(long); ++i)
    if (Atom(atoms[i]) == XInternAtom(peer, "UTF8_STRING", False)) utf8 = true;
  EXPECT_TRUE(utf8);
  EXPECT_FALSE(PeerRead(peer, into, "image/bmp", &got, &type, pump));  // not offered

  // Large text goes in INCR chunks.
  std::string big(600000, 'x');
  big[599999] = 'y';
  SetLocalText(big.c_str());
  Atom clipboard = XInternAtom(peer, "CLIPBOARD", False), prop = XInternAtom(peer, "PEER_GOT", False);
  XSelectInput(peer, into, PropertyChangeMask);
  ASSERT_TRUE(PeerRead(peer, into, "UTF8_STRING", &got, &type, pump));
  ASSERT_EQ(type, XInternAtom(peer, "INCR", False));
  std::string whole;
  auto start = std::chrono::steady_clock::now();
  for (bool done = false; !done && Since(start) < x11test::kWait;) {
    X11ProcessEvents();
    XEvent ev;
    if (!XCheckTypedWindowEvent(peer, into, PropertyNotify, &ev)) {
      usleep(500);
      continue;
    }
    if (ev.xproperty.state != PropertyNewValue || ev.xproperty.atom != prop) continue;
    int format;
    unsigned long count, after;
    unsigned char* data = nullptr;
    XGetWindowProperty(peer, into, prop, 0, 1 << 20, True, AnyPropertyType, &type, &format, &count, &after, &data);
    if (type == None || type == XInternAtom(peer, "INCR", False)) {
      // An old notice (the property was read already) or the INCR one.
      if (data) XFree(data);
      continue;
    }
    if (count == 0) done = true;
    whole.append(reinterpret_cast<char*>(data), count);
    if (data) XFree(data);
  }
  EXPECT_EQ(whole.size(), big.size());
  EXPECT_TRUE(whole == big);
  (void)clipboard;
  XDestroyWindow(peer, into);
}

using x11test::ForeignOwner;

// CF_TEXT and CF_DIB as this process reads them from another client.
struct Read {
  bool text = false, dib = false;
  std::string textBytes;
  size_t dibSize = 0;
};

Read ReadClipboard() {
  Read r;
  if (!OpenClipboard(nullptr)) return r;
  r.text = IsClipboardFormatAvailable(CF_TEXT);
  r.dib = IsClipboardFormatAvailable(CF_DIB);
  if (HANDLE h = GetClipboardData(CF_TEXT)) {
    r.textBytes = static_cast<const char*>(GlobalLock(h));
    GlobalUnlock(h);
  }
  if (HANDLE h = GetClipboardData(CF_DIB)) r.dibSize = GlobalSize(h);
  CloseClipboard();
  return r;
}

std::string Bmp(int32_t width, int32_t height, size_t bitsGiven) {
  std::string f = "BM";
  auto u32 = [&f](uint32_t v) {
    for (int i = 0; i < 4; ++i) f.push_back(char(v >> (8 * i)));
  };
  auto u16 = [&f](uint16_t v) {
    f.push_back(char(v));
    f.push_back(char(v >> 8));
  };
  u32(uint32_t(14 + 40 + bitsGiven));
  u32(0);
  u32(54);
  u32(40);
  u32(uint32_t(width));
  u32(uint32_t(height));
  u16(1);
  u16(24);
  for (int i = 0; i < 6; ++i) u32(0);
  f.append(bitsGiven, '\x7F');
  return f;
}

TEST_F(X11Test, TextAndBitmapsOfAnotherClientAreReadAndChecked) {
  {
    ForeignOwner owner(display, {{"UTF8_STRING", "gr\xC3\xBC\xC3\x9F" "e\n\xE2\x82\xAC"}, {"image/bmp", Bmp(2, 2, 16)}});
    ASSERT_TRUE(PumpUntil([] { return IsClipboardFormatAvailable(CF_TEXT) != FALSE; }));
    Read r = ReadClipboard();
    EXPECT_TRUE(r.text);
    EXPECT_TRUE(r.dib);
    EXPECT_EQ(r.textBytes, "gr\xFC\xDF" "e\r\n\x80");
    EXPECT_EQ(r.dibSize, 40u + 16u);
  }
  {
    // A bitmap whose header promises more than its bytes is refused.
    ForeignOwner owner(display, {{"image/bmp", Bmp(1000, 1000, 64)}});
    ASSERT_TRUE(PumpUntil([] { return IsClipboardFormatAvailable(CF_DIB) != FALSE; }));
    Read r = ReadClipboard();
    EXPECT_FALSE(r.text);
    EXPECT_EQ(r.dibSize, 0u);
  }
  {
    // Large text in INCR chunks.
    std::string big(300000, 'q');
    ForeignOwner owner(display, {{"UTF8_STRING", big}}, true);
    ASSERT_TRUE(PumpUntil([] { return IsClipboardFormatAvailable(CF_TEXT) != FALSE; }));
    Read r = ReadClipboard();
    EXPECT_EQ(r.textBytes.size(), big.size());
    EXPECT_TRUE(r.textBytes == big);
  }
  {
    // An INCR transfer that stalls is dropped.
    ForeignOwner owner(display, {{"UTF8_STRING", std::string(300000, 'z')}}, true, true);
    ASSERT_TRUE(PumpUntil([] { return IsClipboardFormatAvailable(CF_TEXT) != FALSE; }));
    Read r = ReadClipboard();
    EXPECT_TRUE(r.text);
    EXPECT_EQ(r.textBytes, "");
  }
}

// Another client's text that the code page cannot hold whole is refused
// with a box that names the first character it lacks, and pastes nothing:
// never the text with '?' in place of its letters.  Under the Cyrillic page
// the same Cyrillic text pastes as its 1251 letters.
TEST_F(X11Test, AnotherClientsTextThePageCannotHoldIsRefusedWithABox) {
  HeadlessClearMessageBoxes();
  {
    ForeignOwner owner(display, {{"UTF8_STRING", "\xCE\xA9mega \xE6\x97\xA5"}});
    ASSERT_TRUE(PumpUntil([] { return IsClipboardFormatAvailable(CF_TEXT) != FALSE; }));
    Read r = ReadClipboard();
    EXPECT_EQ(r.textBytes, "");
  }
  ASSERT_EQ(HeadlessMessageBoxes().size(), 1u);
  EXPECT_EQ(HeadlessMessageBoxes()[0].text,
            "The text holds U+03A9, which the program's code page 1252 (Western) has no place for: it is not pasted.");
  ASSERT_TRUE(CodePageSelect(1251));
  {
    ForeignOwner owner(display, {{"UTF8_STRING", "\xD0\x9F\xD1\x80\xD0\xB8\xD0\xB2\xD0\xB5\xD1\x82"}});
    ASSERT_TRUE(PumpUntil([] { return IsClipboardFormatAvailable(CF_TEXT) != FALSE; }));
    Read r = ReadClipboard();
    EXPECT_EQ(r.textBytes, "\xCF\xF0\xE8\xE2\xE5\xF2");
  }
  CodePageSelect(1252);
  EXPECT_EQ(HeadlessMessageBoxes().size(), 1u);
}

// Another client's offer is asked of it once per claim of the clipboard:
// checks of several formats, again and again (as each update of the Paste
// items makes), cost one TARGETS request; another owner, or the same one
// claiming it anew, is asked again; an owner that never answers costs one
// bounded wait, and the next check does not wait for it again.
TEST_F(X11Test, AnotherClientsFormatsAreAskedOncePerClaimOfTheClipboard) {
  const UINT order[] = {CF_UNICODETEXT, CF_DIB, CF_TEXT};
  {
    ForeignOwner owner(display, {{"UTF8_STRING", "one"}, {"image/bmp", Bmp(2, 2, 16)}});
    ASSERT_TRUE(PumpUntil([&] { return GetPriorityClipboardFormat(order, 3) == int(CF_DIB); }));
    for (int i = 0; i < 4; ++i) {
      Pump();
      EXPECT_EQ(GetPriorityClipboardFormat(order, 3), int(CF_DIB));
      EXPECT_TRUE(IsClipboardFormatAvailable(CF_TEXT));
    }
    EXPECT_EQ(owner.TargetsAsked(), 1);
  }
  {
    ForeignOwner next(display, {{"UTF8_STRING", "two"}});
    ASSERT_TRUE(PumpUntil([&] { return GetPriorityClipboardFormat(order, 3) == int(CF_TEXT); }));
    for (int i = 0; i < 4; ++i) {
      Pump();
      EXPECT_EQ(GetPriorityClipboardFormat(order, 3), int(CF_TEXT));
    }
    EXPECT_EQ(next.TargetsAsked(), 1);
    // Claimed anew from the same window: asked again, once.
    next.ClaimAgain();
    ASSERT_TRUE(PumpUntil([&] { return GetPriorityClipboardFormat(order, 3) == int(CF_TEXT) && next.TargetsAsked() > 1; }));
    for (int i = 0; i < 4; ++i) {
      Pump();
      EXPECT_EQ(GetPriorityClipboardFormat(order, 3), int(CF_TEXT));
    }
    EXPECT_EQ(next.TargetsAsked(), 2);
  }
  {
    ForeignOwner stalled(display, {{"UTF8_STRING", "three"}}, false, false, false);
    ASSERT_TRUE(PumpUntil([&] { return stalled.TargetsAsked() > 0 || GetPriorityClipboardFormat(order, 3) == 0; }));
    ASSERT_TRUE(PumpUntil([&] { return stalled.TargetsAsked() > 0; }));
    for (int i = 0; i < 2; ++i) {
      Pump();
      EXPECT_EQ(GetPriorityClipboardFormat(order, 3), 0);
    }
    EXPECT_EQ(stalled.TargetsAsked(), 1);
  }
}

TEST_F(X11Test, ContentsSetJustAfterAnotherClientTookTheClipboardStayOurs) {
  ForeignOwner owner(display, {{"UTF8_STRING", "theirs"}});
  // Its owner notice still waits when this process sets new contents.
  SetLocalText("ours");
  Pump();
  EXPECT_EQ(ReadClipboard().textBytes, "ours");
}

// ---------------------------------------------------------------------------
// Files dragged from another client

TEST_F(X11Test, FilesDraggedFromAnotherClientArriveAsDropFiles) {
  HWND hwnd = Window(WS_POPUP | WS_VISIBLE, 100, 100, 200, 150);
  DragAcceptFiles(hwnd, TRUE);
  Pump();
  ::Window target = XOf(hwnd);
  std::atomic<bool> finished{false}, accepted{false};
  std::thread source([&] {
    Display* d = XOpenDisplay(display);
    ::Window w = XCreateSimpleWindow(d, DefaultRootWindow(d), 0, 0, 1, 1, 0, 0, 0);
    Atom sel = XInternAtom(d, "XdndSelection", False), uriList = XInternAtom(d, "text/uri-list", False);
    XSetSelectionOwner(d, sel, w, CurrentTime);
    auto send = [&](const char* type, long l1, long l2, long l3, long l4) {
      XEvent ev{};
      ev.xclient.type = ClientMessage;
      ev.xclient.window = target;
      ev.xclient.message_type = XInternAtom(d, type, False);
      ev.xclient.format = 32;
      ev.xclient.data.l[0] = long(w);
      ev.xclient.data.l[1] = l1;
      ev.xclient.data.l[2] = l2;
      ev.xclient.data.l[3] = l3;
      ev.xclient.data.l[4] = l4;
      XSendEvent(d, target, False, NoEventMask, &ev);
      XFlush(d);
    };
    send("XdndEnter", 5L << 24, long(uriList), 0, 0);
    send("XdndPosition", 0, (150L << 16) | 160L, CurrentTime, long(XInternAtom(d, "XdndActionCopy", False)));
    auto start = std::chrono::steady_clock::now();
    bool dropped = false;
    while (!finished && Since(start) < x11test::kWait) {
      if (!XPending(d)) {
        usleep(1000);
        continue;
      }
      XEvent ev;
      XNextEvent(d, &ev);
      if (ev.type == ClientMessage && ev.xclient.message_type == XInternAtom(d, "XdndStatus", False)) {
        accepted = ev.xclient.data.l[1] & 1;
        if (!dropped) send("XdndDrop", 0, CurrentTime, 0, 0);
        dropped = true;
      } else if (ev.type == ClientMessage && ev.xclient.message_type == XInternAtom(d, "XdndFinished", False)) {
        finished = true;
      } else if (ev.type == SelectionRequest) {
        const XSelectionRequestEvent& r = ev.xselectionrequest;
        const char list[] = "file:///tmp/drop%20one.txt\r\nhttp://example.com/no\r\nfile://localhost/tmp/two\r\n";
        XChangeProperty(d, r.requestor, r.property, uriList, 8, PropModeReplace,
                        reinterpret_cast<const unsigned char*>(list), int(sizeof list - 1));
        XEvent reply{};
        reply.xselection.type = SelectionNotify;
        reply.xselection.requestor = r.requestor;
        reply.xselection.selection = r.selection;
        reply.xselection.target = r.target;
        reply.xselection.property = r.property;
        reply.xselection.time = r.time;
        XSendEvent(d, r.requestor, False, NoEventMask, &reply);
        XFlush(d);
      }
    }
    XDestroyWindow(d, w);
    XCloseDisplay(d);
  });
  bool got = PumpUntil([&] { return finished && !g_dropped.empty(); });
  source.join();
  ASSERT_TRUE(got);
  EXPECT_TRUE(accepted);
  EXPECT_EQ(g_dropped, (std::vector<std::string>{"/tmp/drop one.txt", "/tmp/two"}));
  EXPECT_EQ(g_dropPoint.x, 150 - 100);
  EXPECT_EQ(g_dropPoint.y, 160 - 100);
}


// ---------------------------------------------------------------------------
// Data dragged from another client onto a window with a drop sink

// Another client dragging `offers` (type, bytes) onto `target` at the root
// point (x, y) with Ctrl held or not; it drops when the target accepts and
// answers every conversion of the drop.  What it saw goes into the fields.
struct ForeignDrag {
  std::atomic<bool> statusSeen{false}, accepted{false}, finished{false}, succeeded{false};
  std::atomic<long> action{0}, copyAction{0};
  std::vector<std::string> asked;  // the types read, in order (the source's thread)

  void Run(const char* display, ::Window target, const std::vector<std::pair<std::string, std::string>>& offers,
           int x, int y) {
    Display* d = XOpenDisplay(display);
    ::Window w = XCreateSimpleWindow(d, DefaultRootWindow(d), 0, 0, 1, 1, 0, 0, 0);
    Atom sel = XInternAtom(d, "XdndSelection", False);
    XSetSelectionOwner(d, sel, w, CurrentTime);
    copyAction = long(XInternAtom(d, "XdndActionCopy", False));
    auto send = [&](const char* type, long l1, long l2, long l3, long l4) {
      XEvent ev{};
      ev.xclient.type = ClientMessage;
      ev.xclient.window = target;
      ev.xclient.message_type = XInternAtom(d, type, False);
      ev.xclient.format = 32;
      ev.xclient.data.l[0] = long(w);
      ev.xclient.data.l[1] = l1;
      ev.xclient.data.l[2] = l2;
      ev.xclient.data.l[3] = l3;
      ev.xclient.data.l[4] = l4;
      XSendEvent(d, target, False, NoEventMask, &ev);
      XFlush(d);
    };
    // More than three types: the list is a property of the source.
    std::vector<long> types;
    for (auto& o : offers) types.push_back(long(XInternAtom(d, o.first.c_str(), False)));
    XChangeProperty(d, w, XInternAtom(d, "XdndTypeList", False), XA_ATOM, 32, PropModeReplace,
                    reinterpret_cast<unsigned char*>(types.data()), int(types.size()));
    send("XdndEnter", (5L << 24) | 1, 0, 0, 0);
    send("XdndPosition", 0, (long(x) << 16) | long(y), CurrentTime, long(XInternAtom(d, "XdndActionCopy", False)));
    auto start = std::chrono::steady_clock::now();
    bool dropped = false;
    while (!finished && Since(start) < x11test::kWait) {
      if (!XPending(d)) {
        usleep(1000);
        continue;
      }
      XEvent ev;
      XNextEvent(d, &ev);
      if (ev.type == ClientMessage && ev.xclient.message_type == XInternAtom(d, "XdndStatus", False)) {
        statusSeen = true;
        accepted = ev.xclient.data.l[1] & 1;
        action = ev.xclient.data.l[4];
        if (!dropped) send(accepted ? "XdndDrop" : "XdndLeave", 0, CurrentTime, 0, 0);
        dropped = true;
        if (!accepted) break;
      } else if (ev.type == ClientMessage && ev.xclient.message_type == XInternAtom(d, "XdndFinished", False)) {
        succeeded = ev.xclient.data.l[1] & 1;
        finished = true;
      } else if (ev.type == SelectionRequest) {
        const XSelectionRequestEvent& r = ev.xselectionrequest;
        XEvent reply{};
        reply.xselection.type = SelectionNotify;
        reply.xselection.requestor = r.requestor;
        reply.xselection.selection = r.selection;
        reply.xselection.target = r.target;
        reply.xselection.property = None;
        reply.xselection.time = r.time;
        char* name = XGetAtomName(d, r.target);
        asked.push_back(name ? name : "");
        if (name) XFree(name);
        for (auto& o : offers) {
          if (XInternAtom(d, o.first.c_str(), False) != r.target) continue;
          XChangeProperty(d, r.requestor, r.property, r.target, 8, PropModeReplace,
                          reinterpret_cast<const unsigned char*>(o.second.data()), int(o.second.size()));
          reply.xselection.property = r.property;
        }
        XSendEvent(d, r.requestor, False, NoEventMask, &reply);
        XFlush(d);
      }
    }
    XDestroyWindow(d, w);
    XCloseDisplay(d);
  }
};

// A sink that takes drags offering its format, and at the drop reads it.
class RecordingSink : public UserDropSink {
 public:
  explicit RecordingSink(UINT format) : format_(format) {}
  DWORD DragOver(HWND, const UserDragData& data, DWORD, POINT point, bool enter) override {
    if (enter) ++enters;
    formats = data.formats;
    at = point;
    for (UINT f : data.formats)
      if (f == format_) return kUserDropCopy;
    return kUserDropNone;
  }
  void DragLeave(HWND) override { ++leaves; }
  BOOL Drop(HWND, const UserDragData& data, DWORD effect, POINT point) override {
    ++drops;
    dropEffect = effect;
    at = point;
    if (!data.fetch || !data.fetch(format_, &bytes)) return FALSE;
    textRead = data.fetch(CF_TEXT, &text);
    return TRUE;
  }
  UINT format_;
  int enters = 0, leaves = 0, drops = 0;
  DWORD dropEffect = 0;
  POINT at{};
  std::vector<UINT> formats;
  std::string bytes, text;
  bool textRead = false;
};

TEST_F(X11Test, DataDraggedFromAnotherClientReachesTheWindowsDropSink) {
  const UINT format = RegisterClipboardFormatA("Halvo Test Shapes");
  ASSERT_NE(format, 0u);
  HWND hwnd = Window(WS_POPUP | WS_VISIBLE, 100, 100, 200, 150);
  RecordingSink sink(format);
  ASSERT_TRUE(UserRegisterDropSink(hwnd, &sink));
  Pump();
  ::Window target = XOf(hwnd);
  ForeignDrag drag;
  const std::string shapes("\x50\x51\x00\x01shapes", 10);
  std::thread source([&] {
    drag.Run(display, target,
             {{"text/uri-list", "file:///tmp/x\r\n"},
              {"UTF8_STRING", "caf\xc3\xa9"},
              {"image/png", "not read"},
              {"Halvo Test Shapes", shapes}},
             150, 160);
  });
  bool got = PumpUntil([&] { return drag.finished.load(); });
  source.join();
  UserRevokeDropSink(hwnd, &sink);
  ASSERT_TRUE(got);
  EXPECT_TRUE(drag.accepted);
  EXPECT_TRUE(drag.succeeded);
  EXPECT_EQ(drag.action.load(), drag.copyAction.load());
  EXPECT_EQ(sink.enters, 1);
  EXPECT_EQ(sink.drops, 1);
  EXPECT_EQ(sink.leaves, 0);
  EXPECT_EQ(sink.dropEffect, DWORD(kUserDropCopy));
  // The text and the registered type are offered; the files and the type
  // nothing here reads are not.
  EXPECT_EQ(sink.formats, (std::vector<UINT>{CF_TEXT, format}));
  EXPECT_EQ(sink.bytes, shapes);
  ASSERT_TRUE(sink.textRead);
  EXPECT_EQ(sink.text, std::string("caf\xe9") + '\0');
  EXPECT_EQ(sink.at.x, 150 - 100);
  EXPECT_EQ(sink.at.y, 160 - 100);
  // No file list was read: the sink took the drop.
  EXPECT_TRUE(g_dropped.empty());
}

// A sink that refuses the drag leaves it to the files, which the window
// takes as WM_DROPFILES when it accepts files.
TEST_F(X11Test, ADragTheSinkRefusesBringsItsFilesInstead) {
  const UINT format = RegisterClipboardFormatA("Halvo Test Shapes");
  HWND hwnd = Window(WS_POPUP | WS_VISIBLE, 100, 100, 200, 150);
  DragAcceptFiles(hwnd, TRUE);
  RecordingSink sink(format);
  ASSERT_TRUE(UserRegisterDropSink(hwnd, &sink));
  Pump();
  ForeignDrag drag;
  std::thread source([&] {
    drag.Run(display, XOf(hwnd), {{"text/uri-list", "file:///tmp/only%20files\r\n"}, {"UTF8_STRING", "words"}}, 150,
             160);
  });
  bool got = PumpUntil([&] { return drag.finished.load() && !g_dropped.empty(); });
  source.join();
  UserRevokeDropSink(hwnd, &sink);
  ASSERT_TRUE(got);
  EXPECT_TRUE(drag.accepted);
  EXPECT_EQ(sink.enters, 1);
  EXPECT_EQ(sink.drops, 0);
  EXPECT_EQ(sink.leaves, 1);
  EXPECT_EQ(g_dropped, (std::vector<std::string>{"/tmp/only files"}));
}

}  // namespace
