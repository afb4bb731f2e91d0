// Activation, keyboard focus, mouse capture and enabled state.
#include "platform/base/winbase.h"
#include "platform/user/wndobj.h"

namespace {

// Tracks the active, focus and capture windows and sends the messages that announce each change. A
// new handle is stored before those messages go out, so handlers already read the new state.
// Handlers may destroy windows or change the state again, which is why handles are looked up again
// with WndGet before going on. SetFocus activates the top-level window first, and ChangeActive
// drops a focus left outside the active window.
HWND g_active = nullptr;
HWND g_focus = nullptr;
HWND g_capture = nullptr;
bool g_appActive = false;

bool InTree(const Wnd* root, HWND hwnd) {
  Wnd* w = WndGet(hwnd);
  return w && (w == root || WndIsAncestor(root, w));
}

Wnd* TopOf(Wnd* w) { return WndSurfaceOwner(w); }

void SendActivateApp(BOOL active) {
  // The handles are copied first, since a WM_ACTIVATEAPP handler may create, destroy or reorder
  // top-level windows and so change the list being walked.
  std::vector<HWND> tops;
  for (Wnd* t : WndDesktop()->children) tops.push_back(t->handle);
  for (HWND t : tops) WndSend(t, WM_ACTIVATEAPP, WPARAM(active), 0);
}

// True when no window of the same band (topmost or not) lies above, other
// than windows it owns.
bool AtTop(const Wnd* w) {
  // The walk goes from the top down, so reaching `w` means nothing above it counts. A topmost
  // window above a normal `w` is skipped; another normal window ends the search unless `w` owns
  // it.
  for (Wnd* s : w->parent->children) {
    if (s == w) return true;
    if ((s->exStyle & WS_EX_TOPMOST) == (w->exStyle & WS_EX_TOPMOST) && s->owner != w) return false;
  }
  return true;
}

// Makes `next` (a top-level window, or null) the active window.
void ChangeActive(HWND next, bool click) {
  HWND old = g_active;
  if (old == next) return;
  Wnd* nw = WndGet(next);
  if (nw && !AtTop(nw)) {
    SetWindowPos(next, HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
    // Handlers run by the move may destroy the window; the old one then stays active.
    if (!(nw = WndGet(next))) return;
  }
  g_active = nw ? next : nullptr;
  if (Wnd* ow = WndGet(old)) {
    // Recorded before the deactivation messages, whose handlers may move the focus.
    if (g_focus && InTree(ow, g_focus)) ow->lastFocus = g_focus;
    WndSend(old, WM_NCACTIVATE, FALSE, 0);
    WndSend(old, WM_ACTIVATE, MAKEWPARAM(WA_INACTIVE, IsIconic(old) ? 1 : 0), LPARAM(next));
  }
  if (!g_active) {
    if (g_focus) SetFocus(nullptr);
    // WM_ACTIVATEAPP marks a change between some active window and none; going from one window to
    // another sends none.
    if (g_appActive) {
      g_appActive = false;
      SendActivateApp(FALSE);
    }
    return;
  }
  if (!g_appActive) {
    g_appActive = true;
    SendActivateApp(TRUE);
  }
  // A handler may have activated another window; that nested call sent its own messages, so this
  // one stops.
  if (g_active != next || !WndGet(next)) return;
  WndSend(next, WM_NCACTIVATE, TRUE, 0);
  if (g_active != next || !WndGet(next)) return;
  WndSend(next, WM_ACTIVATE, MAKEWPARAM(click ? WA_CLICKACTIVE : WA_ACTIVE, IsIconic(next) ? 1 : 0),
          LPARAM(WndGet(old) ? old : nullptr));
  // The focus lives in the active window or nowhere.
  Wnd* active = WndGet(g_active);
  if (g_focus && active && !InTree(active, g_focus)) SetFocus(nullptr);
}

// Another top-level window to activate instead of `w`: its owner, else the
// first visible, enabled one in z-order.
HWND NextToActivate(Wnd* w) {
  if (w->owner && (w->owner->style & WS_VISIBLE) && !(w->owner->style & WS_DISABLED) && !w->owner->destroying)
    return w->owner->handle;
  for (Wnd* t : WndDesktop()->children) {
    if (t == w || t->destroying) continue;
    if ((t->style & WS_VISIBLE) && !(t->style & WS_DISABLED)) return t->handle;
  }
  return nullptr;
}

}  // namespace

void FocusActivate(HWND hwnd, bool click) {
  Wnd* w = WndGet(hwnd);
  if (!w || w == WndDesktop()) return;
  ChangeActive(TopOf(w)->handle, click);
}

void FocusWindowHidden(Wnd* w) {
  if (!w) return;
  HWND hwnd = w->handle;
  if (g_focus && InTree(w, g_focus) && WndIsChild(w)) {
    SetFocus(w->parent->handle);
    if (!(w = WndGet(hwnd))) return;
  }
  if (WndIsTopLevel(w) && g_active == hwnd) ChangeActive(NextToActivate(w), false);
}

void FocusWindowGone(Wnd* w) {
  HWND hwnd = w->handle;
  if (g_capture && InTree(w, g_capture)) {
    ReleaseCapture();
    if (!(w = WndGet(hwnd))) return;
  }
  if (g_focus && InTree(w, g_focus)) {
    // SetFocus refuses a window being destroyed and would leave the focus in the dying child, so
    // with a dying parent the focus is cleared instead.
    if (WndIsChild(w) && !w->parent->destroying)
      SetFocus(w->parent->handle);
    else
      SetFocus(nullptr);
    if (!(w = WndGet(hwnd))) return;
  }
  if (WndIsTopLevel(w) && g_active == hwnd) ChangeActive(NextToActivate(w), false);
}

// Drops the handle without sending anything. Only top-level windows are searched for lastFocus,
// because ChangeActive records it there.
void FocusForget(HWND hwnd) {
  if (g_active == hwnd) g_active = nullptr;
  if (g_focus == hwnd) g_focus = nullptr;
  if (g_capture == hwnd) g_capture = nullptr;
  for (Wnd* t : WndDesktop()->children)
    if (t->lastFocus == hwnd) t->lastFocus = nullptr;
}

void FocusReset() {
  g_active = g_focus = g_capture = nullptr;
  g_appActive = false;
}

HWND GetForegroundWindow() { return WndGet(g_active) ? g_active : nullptr; }

BOOL SetForegroundWindow(HWND hwnd) {
  if (!WndCheck(hwnd)) return FALSE;
  FocusActivate(hwnd, false);
  return TRUE;
}

HWND GetActiveWindow() { return WndGet(g_active) ? g_active : nullptr; }

HWND SetActiveWindow(HWND hwnd) {
  HWND old = GetActiveWindow();
  if (!hwnd) {
    ChangeActive(nullptr, false);
    return old;
  }
  Wnd* w = WndCheck(hwnd);
  if (!w) return nullptr;
  FocusActivate(hwnd, false);
  return old;
}

HWND GetFocus() { return WndGet(g_focus) ? g_focus : nullptr; }

HWND SetFocus(HWND hwnd) {
  HWND old = GetFocus();
  if (!hwnd) {
    if (old) {
      g_focus = nullptr;
      WndSend(old, WM_KILLFOCUS, 0, 0);
    }
    return old;
  }
  Wnd* w = WndCheck(hwnd);
  if (!w || w == WndDesktop() || w->destroying) return nullptr;
  Wnd* top = TopOf(w);
  // Activation comes first because ChangeActive clears a focus outside the active window. Its
  // handlers may also move the focus, so `old` is read again.
  if (g_active != top->handle) {
    ChangeActive(top->handle, false);
    old = GetFocus();
    if (!WndGet(hwnd)) return nullptr;
  }
  if (old == hwnd) return old;
  g_focus = hwnd;
  if (old) WndSend(old, WM_KILLFOCUS, WPARAM(hwnd), 0);
  // The WM_KILLFOCUS handler may have moved the focus on or destroyed the window; WM_SETFOCUS is
  // then left out.
  if (g_focus == hwnd && WndGet(hwnd)) WndSend(hwnd, WM_SETFOCUS, WPARAM(WndGet(old) ? old : nullptr), 0);
  return WndGet(old) ? old : nullptr;
}

HWND GetCapture() { return WndGet(g_capture) ? g_capture : nullptr; }

HWND SetCapture(HWND hwnd) {
  HWND old = GetCapture();
  if (!WndCheck(hwnd)) return nullptr;
  g_capture = hwnd;
  if (old && old != hwnd) WndSend(old, WM_CAPTURECHANGED, 0, LPARAM(hwnd));
  return old;
}

BOOL ReleaseCapture() {
  HWND old = GetCapture();
  // Cleared before the message, so that GetCapture returns null inside the handler.
  g_capture = nullptr;
  if (old) WndSend(old, WM_CAPTURECHANGED, 0, 0);
  return TRUE;
}

// Returns whether the window was disabled before, not whether the call worked: enabling a disabled
// window gives TRUE, disabling an enabled one FALSE.
BOOL EnableWindow(HWND hwnd, BOOL enable) {
  Wnd* w = WndCheck(hwnd);
  if (!w) return FALSE;
  bool wasDisabled = w->style & WS_DISABLED;
  if (enable && wasDisabled) {
    w->style &= ~DWORD(WS_DISABLED);
    WndSend(hwnd, WM_ENABLE, TRUE, 0);
  } else if (!enable && !wasDisabled) {
    // Sent while the window is still enabled. The handler may destroy it, hence the lookup before
    // the style is written.
    WndSend(hwnd, WM_CANCELMODE, 0, 0);
    if (!(w = WndGet(hwnd))) return FALSE;
    w->style |= WS_DISABLED;
    if (g_focus && InTree(w, g_focus)) SetFocus(nullptr);
    if (g_capture && InTree(w, g_capture)) ReleaseCapture();
    WndSend(hwnd, WM_ENABLE, FALSE, 0);
  }
  return wasDisabled;
}
