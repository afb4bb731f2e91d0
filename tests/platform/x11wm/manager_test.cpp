// The presenter's windows under a window manager (openbox on a virtual X
// server of this binary's own): a caption drag is the manager's move, a
// maximised window fills the work area the manager leaves beside a panel,
// minimising iconifies and the window comes back restored (by the program
// or by the manager), the title reaches the manager in UTF-8, an owned
// window is a dialog transient for its owner, and the manager's close
// button (WM_DELETE_WINDOW) reaches the window as WM_CLOSE.
#include <gtest/gtest.h>
// Xlib's macros (Bool, None, Status) after the test framework's headers.
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XTest.h>
#include <unistd.h>

#include <chrono>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/gdi/wingdi.h"
#include "platform/user/wincalls.h"
#include "platform/user/winuser.h"
#include "platform/x11/x11presenter.h"
#include "tests/support/wmdisplay.h"
#include "tests/support/x11peer.h"

namespace {

using x11test::Since;

// One server and manager for the whole binary.
class ManagerEnvironment : public ::testing::Environment {
 public:
  void SetUp() override {
    if (!x11test::ManagedDisplay::Available(&why)) return;
    display = std::make_unique<x11test::ManagedDisplay>();
    if (!display->Start(&why)) display.reset();
  }
  void TearDown() override { display.reset(); }

  std::unique_ptr<x11test::ManagedDisplay> display;
  std::string why;
};
ManagerEnvironment* g_env =
    static_cast<ManagerEnvironment*>(::testing::AddGlobalTestEnvironment(new ManagerEnvironment));

struct Counts {
  int close = 0, moving = 0, enterSizeMove = 0;
} g_counts;

LRESULT CALLBACK Proc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case WM_CLOSE:
      ++g_counts.close;
      return 0;  // the window decides to stay
    case WM_MOVING:
      ++g_counts.moving;
      break;
    case WM_ENTERSIZEMOVE:
      ++g_counts.enterSizeMove;
      break;
  }
  return DefWindowProcA(hwnd, message, wParam, lParam);
}

bool Same(const RECT& a, const RECT& b) {
  return a.left == b.left && a.top == b.top && a.right == b.right && a.bottom == b.bottom;
}

std::string Text(const RECT& r) {
  return "(" + std::to_string(r.left) + ", " + std::to_string(r.top) + ", " + std::to_string(r.right) + ", " +
         std::to_string(r.bottom) + ")";
}

class ManagerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!g_env->display) GTEST_SKIP() << "no window manager to test with: " << g_env->why;
    name_ = g_env->display->name();
    UserResetState();
    ASSERT_NE(X11PresenterOpen(name_.c_str()), nullptr);
    peer = XOpenDisplay(name_.c_str());
    ASSERT_NE(peer, nullptr);
    g_counts = {};
    WNDCLASSA wc{};
    wc.lpfnWndProc = Proc;
    wc.hbrBackground = static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH));
    wc.lpszClassName = "Managed";
    ASSERT_NE(RegisterClassA(&wc), 0);
  }

  void TearDown() override {
    if (!peer) return;
    UserResetState();
    EXPECT_EQ(X11ErrorsNoted(), 0u);
    X11PresenterClose();
    XCloseDisplay(peer);
    peer = nullptr;
  }

  // Runs the loop until `done` holds (at most `ms` of real time).
  bool PumpUntil(const std::function<bool()>& done, int ms = 5000) {
    auto start = std::chrono::steady_clock::now();
    for (;;) {
      XSync(peer, False);
      X11ProcessEvents();
      XSync(static_cast<Display*>(X11Connection()), False);
      X11ProcessEvents();
      MSG msg;
      while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) {
        TranslateMessage(&msg);
        DispatchMessageA(&msg);
      }
      if (done()) return true;
      if (Since(start) > ms) return false;
      usleep(2000);
    }
  }

  // A framed top-level window, shown and managed (the manager has set its
  // state).
  HWND Shown(const char* title, RECT r, HWND owner = nullptr, DWORD style = WS_OVERLAPPEDWINDOW) {
    HWND hwnd = CreateWindowExA(0, "Managed", title, style, r.left, r.top, r.right - r.left, r.bottom - r.top,
                                owner, nullptr, nullptr, nullptr);
    if (!hwnd) return nullptr;
    ShowWindow(hwnd, SW_SHOWNORMAL);
    UpdateWindow(hwnd);
    bool managed =
        PumpUntil([&] { return X11WindowOf(hwnd) && x11test::WmState(peer, X11WindowOf(hwnd)) == 1; }, 20000);
    return managed ? hwnd : nullptr;
  }

  // The window's rectangle on the server.
  RECT OnServer(HWND hwnd) {
    int x = 0, y = 0, w = 0, h = 0;
    if (!x11test::ScreenRect(peer, X11WindowOf(hwnd), &x, &y, &w, &h)) return RECT{-1, -1, -1, -1};
    return RECT{x, y, x + w, y + h};
  }

  static RECT Rect(HWND hwnd) {
    RECT r{};
    GetWindowRect(hwnd, &r);
    return r;
  }

  bool Viewable(HWND hwnd) {
    XWindowAttributes a{};
    return XGetWindowAttributes(peer, X11WindowOf(hwnd), &a) && a.map_state == IsViewable;
  }

  Display* peer = nullptr;

 private:
  std::string name_;
};

TEST_F(ManagerTest, TheManagerAndItsWorkAreaAreFound) {
  EXPECT_TRUE(X11WindowManagerPresent());
  int x, y, w, h;
  ASSERT_TRUE(x11test::ManagerWorkArea(peer, &x, &y, &w, &h));
  RECT work{};
  ASSERT_TRUE(SystemParametersInfoA(SPI_GETWORKAREA, 0, &work, 0));
  EXPECT_TRUE(Same(work, RECT{x, y, x + w, y + h})) << Text(work);
}

// The pointer pressed on the caption or the sizing corner and dragged: the
// manager moves or sizes the window (the window system's own loop, which
// sends WM_ENTERSIZEMOVE and WM_MOVING, never runs), and the window system
// follows to where the manager put it.
TEST_F(ManagerTest, ACaptionOrBorderDragIsTheManagers) {
  const int frame = GetSystemMetrics(SM_CYFRAME), caption = GetSystemMetrics(SM_CYCAPTION);
  struct Case {
    const char* what;
    int hit;
    bool corner;  // the bottom-right corner, else the caption
    RECT change;  // added to the rectangle's sides
  } cases[] = {
      {"caption move", HTCAPTION, false, {150, 90, 150, 90}},
      {"corner size", HTBOTTOMRIGHT, true, {0, 0, 70, 50}},
  };
  int screen = DefaultScreen(peer);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    g_counts = {};
    HWND hwnd = Shown("Drag me", RECT{100, 120, 420, 340});
    ASSERT_NE(hwnd, nullptr);
    const RECT before = Rect(hwnd);
    POINT grip = c.corner ? POINT{before.right - 2, before.bottom - 2}
                          : POINT{before.left + 80, before.top + frame + caption / 2};
    ASSERT_EQ(SendMessageA(hwnd, WM_NCHITTEST, 0, MAKELPARAM(grip.x, grip.y)), c.hit);
    const unsigned long handed = X11ManagerMoveSizes();
    XTestFakeMotionEvent(peer, screen, grip.x, grip.y, CurrentTime);
    XTestFakeButtonEvent(peer, 1, True, CurrentTime);
    XFlush(peer);
    ASSERT_TRUE(PumpUntil([&] { return X11ManagerMoveSizes() == handed + 1; })) << "the drag was not handed over";
    const RECT after{before.left + c.change.left, before.top + c.change.top, before.right + c.change.right,
                     before.bottom + c.change.bottom};
    // The user drags; the manager follows the pointer once it has taken it
    // (motions before that are the window system's, which ignores them),
    // so the pointer goes on moving until the window on the server is
    // there, then lets go.  The manager tells the window's new place when
    // the drag ends.
    const int dx = c.change.right, dy = c.change.bottom;
    int step = 0;
    bool dragged = PumpUntil([&] {
      step = step < 10 ? step + 1 : 9;  // back and forth at the end: new motions
      XTestFakeMotionEvent(peer, screen, grip.x + dx * step / 10, grip.y + dy * step / 10, CurrentTime);
      if (step == 9) XTestFakeMotionEvent(peer, screen, grip.x + dx, grip.y + dy, CurrentTime);
      XSync(peer, False);
      return Same(OnServer(hwnd), after);
    });
    XTestFakeButtonEvent(peer, 1, False, CurrentTime);
    XFlush(peer);
    ASSERT_TRUE(dragged) << "the manager did not follow the drag: " << Text(OnServer(hwnd));
    EXPECT_TRUE(PumpUntil([&] { return Same(OnServer(hwnd), after) && Same(Rect(hwnd), after); }))
        << "was " << Text(before) << ", server " << Text(OnServer(hwnd)) << ", window system " << Text(Rect(hwnd));
    EXPECT_EQ(g_counts.moving, 0);
    EXPECT_EQ(g_counts.enterSizeMove, 0);
    // The button counts as released: the next click is a click.
    EXPECT_FALSE(GetAsyncKeyState(VK_LBUTTON) & 0x8000);
    DestroyWindow(hwnd);
  }
}

// With a panel along the top, the manager's work area is smaller than the
// screen; a maximised window fills exactly that and stays out of the panel,
// and restoring gives the old rectangle back.
TEST_F(ManagerTest, MaximiseFillsTheWorkAreaBesideAPanel) {
  const int kPanel = 32;
  std::string seen;
  ASSERT_TRUE(x11test::AddTopPanelAndWait(peer, kPanel, 10000, &seen)) << "the manager's work area: " << seen;
  const int width = DisplayWidth(peer, DefaultScreen(peer)), height = DisplayHeight(peer, DefaultScreen(peer));
  const RECT work{0, kPanel, width, height};
  RECT area{};
  ASSERT_TRUE(PumpUntil([&] {
    SystemParametersInfoA(SPI_GETWORKAREA, 0, &area, 0);
    return Same(area, work);
  })) << "work area " << Text(area);
  HWND hwnd = Shown("Maximise me", RECT{60, 80, 460, 380});
  ASSERT_NE(hwnd, nullptr);
  const RECT before = Rect(hwnd);
  SendMessageA(hwnd, WM_SYSCOMMAND, SC_MAXIMIZE, 0);
  EXPECT_TRUE(IsZoomed(hwnd));
  EXPECT_TRUE(Same(Rect(hwnd), work)) << Text(Rect(hwnd));
  EXPECT_TRUE(PumpUntil([&] { return Same(OnServer(hwnd), work); })) << "server " << Text(OnServer(hwnd));
  // The manager left it there.
  EXPECT_TRUE(Same(Rect(hwnd), work)) << Text(Rect(hwnd));
  SendMessageA(hwnd, WM_SYSCOMMAND, SC_RESTORE, 0);
  EXPECT_FALSE(IsZoomed(hwnd));
  EXPECT_TRUE(PumpUntil([&] { return Same(OnServer(hwnd), before) && Same(Rect(hwnd), before); }))
      << "server " << Text(OnServer(hwnd)) << ", window system " << Text(Rect(hwnd));
}

// Minimising iconifies the window on the manager; the manager's restore (a
// task bar's activation) and the program's own both bring it back restored,
// and the manager's iconify minimises it.
TEST_F(ManagerTest, MinimiseIconifiesAndRestoreBringsItBack) {
  HWND hwnd = Shown("Minimise me", RECT{140, 100, 500, 360});
  ASSERT_NE(hwnd, nullptr);
  const RECT before = Rect(hwnd);
  const unsigned long xwin = X11WindowOf(hwnd);

  SendMessageA(hwnd, WM_SYSCOMMAND, SC_MINIMIZE, 0);
  EXPECT_TRUE(IsIconic(hwnd));
  EXPECT_TRUE(PumpUntil([&] { return x11test::WmState(peer, xwin) == IconicState && !Viewable(hwnd); }))
      << "state " << x11test::WmState(peer, xwin);
  EXPECT_TRUE(IsIconic(hwnd));

  // A task bar activates it: the manager maps it again.
  x11test::SendToManager(peer, xwin, "_NET_ACTIVE_WINDOW", 2, CurrentTime, 0);
  EXPECT_TRUE(PumpUntil([&] { return !IsIconic(hwnd) && x11test::WmState(peer, xwin) == NormalState; }))
      << "iconic " << IsIconic(hwnd) << ", state " << x11test::WmState(peer, xwin);
  EXPECT_TRUE(Same(Rect(hwnd), before)) << Text(Rect(hwnd));
  EXPECT_TRUE(PumpUntil([&] { return Viewable(hwnd) && Same(OnServer(hwnd), before); }))
      << "server " << Text(OnServer(hwnd));

  // The manager iconifies it (WM_CHANGE_STATE, as its own keys do).
  x11test::SendToManager(peer, xwin, "WM_CHANGE_STATE", IconicState);
  EXPECT_TRUE(PumpUntil([&] { return IsIconic(hwnd) && x11test::WmState(peer, xwin) == IconicState; }))
      << "iconic " << IsIconic(hwnd) << ", state " << x11test::WmState(peer, xwin);

  // The program restores it.
  ShowWindow(hwnd, SW_RESTORE);
  EXPECT_FALSE(IsIconic(hwnd));
  EXPECT_TRUE(PumpUntil([&] {
    return x11test::WmState(peer, xwin) == NormalState && Viewable(hwnd) && Same(OnServer(hwnd), before);
  })) << "state " << x11test::WmState(peer, xwin) << ", server " << Text(OnServer(hwnd));
  EXPECT_FALSE(IsIconic(hwnd));
  EXPECT_TRUE(Same(Rect(hwnd), before)) << Text(Rect(hwnd));
}

std::string Utf8Property(Display* dpy, unsigned long window, const char* name, Atom* typeOut) {
  Atom prop = XInternAtom(dpy, name, False), type = 0;
  int format = 0;
  unsigned long count = 0, after = 0;
  unsigned char* data = nullptr;
  std::string out;
  if (XGetWindowProperty(dpy, Window(window), prop, 0, 1024, False, AnyPropertyType, &type, &format, &count, &after,
                         &data) == Success &&
      data && format == 8)
    out.assign(reinterpret_cast<char*>(data), count);
  if (data) XFree(data);
  *typeOut = type;
  return out;
}

// The window text is in the program's code page; the manager reads UTF-8.
TEST_F(ManagerTest, TheTitleReachesTheManagerInUtf8) {
  HWND hwnd = Shown("Caf\xE9 \xC6r\xF8 \x80", RECT{80, 80, 380, 280});
  ASSERT_NE(hwnd, nullptr);
  Atom type = 0;
  EXPECT_EQ(Utf8Property(peer, X11WindowOf(hwnd), "_NET_WM_NAME", &type), "Caf\xC3\xA9 \xC3\x86r\xC3\xB8 \xE2\x82\xAC");
  EXPECT_EQ(type, XInternAtom(peer, "UTF8_STRING", False));
  SetWindowTextA(hwnd, "Gr\xFC\xDF" "e");
  XSync(static_cast<Display*>(X11Connection()), False);
  EXPECT_EQ(Utf8Property(peer, X11WindowOf(hwnd), "_NET_WM_NAME", &type), "Gr\xC3\xBC\xC3\x9F" "e");
}

unsigned long OneLong(Display* dpy, unsigned long window, const char* name, Atom type) {
  Atom prop = XInternAtom(dpy, name, False), got = 0;
  int format = 0;
  unsigned long count = 0, after = 0, value = 0;
  unsigned char* data = nullptr;
  if (XGetWindowProperty(dpy, Window(window), prop, 0, 1, False, type, &got, &format, &count, &after, &data) ==
          Success &&
      data && format == 32 && count == 1)
    value = reinterpret_cast<unsigned long*>(data)[0];
  if (data) XFree(data);
  return value;
}

// An owned window with a caption is a dialog of its owner's for the
// manager; the owner is a normal window.
TEST_F(ManagerTest, AnOwnedWindowIsADialogTransientForItsOwner) {
  HWND owner = Shown("Owner", RECT{60, 60, 560, 460});
  ASSERT_NE(owner, nullptr);
  HWND dialog = Shown("Dialog", RECT{160, 160, 400, 320}, owner, WS_POPUP | WS_CAPTION | WS_SYSMENU);
  ASSERT_NE(dialog, nullptr);
  Window transient = 0;
  ASSERT_TRUE(XGetTransientForHint(peer, Window(X11WindowOf(dialog)), &transient));
  EXPECT_EQ(transient, Window(X11WindowOf(owner)));
  EXPECT_EQ(OneLong(peer, X11WindowOf(dialog), "_NET_WM_WINDOW_TYPE", XA_ATOM),
            XInternAtom(peer, "_NET_WM_WINDOW_TYPE_DIALOG", False));
  EXPECT_EQ(OneLong(peer, X11WindowOf(owner), "_NET_WM_WINDOW_TYPE", XA_ATOM),
            XInternAtom(peer, "_NET_WM_WINDOW_TYPE_NORMAL", False));
  // The manager keeps it where the window system placed it.
  EXPECT_TRUE(PumpUntil([&] { return Same(OnServer(dialog), Rect(dialog)); })) << Text(OnServer(dialog));
  EXPECT_TRUE(Same(Rect(dialog), RECT{160, 160, 400, 320})) << Text(Rect(dialog));
}

// The manager's close button sends WM_DELETE_WINDOW: the window gets
// WM_CLOSE (and, keeping itself open here, stays).
TEST_F(ManagerTest, TheManagersCloseReachesWmClose) {
  HWND hwnd = Shown("Close me", RECT{100, 100, 400, 300});
  ASSERT_NE(hwnd, nullptr);
  XEvent m{};
  m.xclient.type = ClientMessage;
  m.xclient.window = Window(X11WindowOf(hwnd));
  m.xclient.message_type = XInternAtom(peer, "WM_PROTOCOLS", False);
  m.xclient.format = 32;
  m.xclient.data.l[0] = long(XInternAtom(peer, "WM_DELETE_WINDOW", False));
  m.xclient.data.l[1] = CurrentTime;
  XSendEvent(peer, m.xclient.window, False, NoEventMask, &m);
  XFlush(peer);
  EXPECT_TRUE(PumpUntil([] { return g_counts.close == 1; }));
  EXPECT_TRUE(IsWindow(hwnd));
  EXPECT_TRUE(IsWindowVisible(hwnd));
}

// WM_TAKE_FOCUS: the windows take part, and the manager's offer (made to
// the frame, with the focus elsewhere) gives the X focus to the window
// system's active window, here a dialog over the frame.
TEST_F(ManagerTest, TheManagersFocusOfferGoesToTheActiveWindow) {
  HWND frame = Shown("Frame", RECT{80, 80, 480, 380});
  ASSERT_NE(frame, nullptr);
  HWND dialog = Shown("Dialog", RECT{160, 160, 400, 300}, frame, WS_POPUP | WS_CAPTION | WS_SYSMENU);
  ASSERT_NE(dialog, nullptr);
  SetActiveWindow(dialog);
  ASSERT_TRUE(PumpUntil([&] {
    Window focus = 0;
    int revert = 0;
    XGetInputFocus(peer, &focus, &revert);
    return focus == Window(X11WindowOf(dialog));
  }));
  Atom* protocols = nullptr;
  int count = 0;
  bool offered = false;
  if (XGetWMProtocols(peer, Window(X11WindowOf(frame)), &protocols, &count)) {
    for (int i = 0; i < count; ++i) offered = offered || protocols[i] == XInternAtom(peer, "WM_TAKE_FOCUS", False);
    XFree(protocols);
  }
  EXPECT_TRUE(offered) << "WM_TAKE_FOCUS is not among the frame's protocols";
  // The focus leaves for the root, as when the manager's own windows held it.
  XSetInputFocus(peer, PointerRoot, RevertToPointerRoot, CurrentTime);
  XSync(peer, False);
  XEvent m{};
  m.xclient.type = ClientMessage;
  m.xclient.window = Window(X11WindowOf(frame));
  m.xclient.message_type = XInternAtom(peer, "WM_PROTOCOLS", False);
  m.xclient.format = 32;
  m.xclient.data.l[0] = long(XInternAtom(peer, "WM_TAKE_FOCUS", False));
  m.xclient.data.l[1] = CurrentTime;
  XSendEvent(peer, m.xclient.window, False, NoEventMask, &m);
  XFlush(peer);
  Window focus = 0;
  EXPECT_TRUE(PumpUntil([&] {
    int revert = 0;
    XGetInputFocus(peer, &focus, &revert);
    return focus == Window(X11WindowOf(dialog));
  })) << "the focus is on " << focus;
  EXPECT_EQ(GetActiveWindow(), dialog);
  DestroyWindow(dialog);
  DestroyWindow(frame);
}

// A click on the caption let go before the manager took the pointer for its
// move: the move is called off, so the window does not follow the pointer
// afterwards and the focus is the window's again.
TEST_F(ManagerTest, ACaptionClickLetGoAtOnceLeavesNoMoveBehind) {
  const int border = GetSystemMetrics(SM_CYFRAME), caption = GetSystemMetrics(SM_CYCAPTION);
  HWND hwnd = Shown("Click me", RECT{100, 120, 420, 340});
  ASSERT_NE(hwnd, nullptr);
  SetActiveWindow(hwnd);
  const RECT before = Rect(hwnd);
  const POINT grip{before.left + 80, before.top + border + caption / 2};
  const int screen = DefaultScreen(peer);
  XTestFakeMotionEvent(peer, screen, grip.x, grip.y, CurrentTime);
  XTestFakeButtonEvent(peer, 1, True, CurrentTime);
  XTestFakeButtonEvent(peer, 1, False, CurrentTime);
  XFlush(peer);
  PumpUntil([] { return false; }, 200);
  // The pointer moves on with the button up: nothing follows it.
  for (int step = 1; step <= 10; ++step) {
    XTestFakeMotionEvent(peer, screen, grip.x + 12 * step, grip.y + 8 * step, CurrentTime);
    PumpUntil([] { return false; }, 30);
  }
  PumpUntil([] { return false; }, 300);
  EXPECT_TRUE(Same(OnServer(hwnd), before)) << "moved to " << Text(OnServer(hwnd)) << " from " << Text(before);
  Window focus = 0;
  EXPECT_TRUE(PumpUntil([&] {
    int revert = 0;
    XGetInputFocus(peer, &focus, &revert);
    return focus == Window(X11WindowOf(hwnd));
  })) << "the focus is on " << focus;
  DestroyWindow(hwnd);
}

}  // namespace
