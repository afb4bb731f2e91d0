// Mouse and keyboard input: the asynchronous state that raw events change,
// the queue of raw events waiting for the message loop, and their turning
// into messages for the window under the cursor (or the capture window) and
// the focus window.
#include <cstdlib>
#include <cstring>
#include <deque>

#include <strings.h>

#include "platform/base/winbase.h"
#include "platform/kernel/clock.h"
#include "platform/user/keymap.h"
#include "platform/user/presenter.h"
#include "platform/user/wndobj.h"

namespace {

struct RawEvent {
  uint64_t serial;
  UserInputEvent ev;
  DWORD time;
  BYTE keys[256];  // the asynchronous key state just after the event
  bool prevDown;   // key events: the key was down before
  bool computed;   // the message below is known (and its side effects done)
  bool busy;       // being worked out (a nested loop leaves it alone)
  bool discard;
  MSG msg;
};

std::deque<RawEvent> g_raw;
uint64_t g_serial = 0;
BYTE g_async[256];
bool g_pressedSince[256];
BYTE g_sync[256];
POINT g_cursor{0, 0};
bool g_cursorTold = false;  // an input event (or SetCursorPos) has placed the cursor
bool g_clipOn = false;
RECT g_clip{};
UINT g_doubleClickTime = 500;

struct LastClick {
  bool valid;
  UINT button;
  HWND hwnd;
  DWORD time;
  POINT pt;
} g_lastClick{};

// The character a presenter's own keyboard layout gave the last key-down
// message taken, for TranslateMessage to post instead of the built-in
// layout's (only for that very message).
struct TypedKey {
  bool valid;
  MSG msg;
  UINT typed;
} g_typedKey{};

bool IsMouse(UserInputKind k) { return k != USER_INPUT_KEYDOWN && k != USER_INPUT_KEYUP; }

UINT QueueBitsOf(const UserInputEvent& ev) {
  if (ev.kind == USER_INPUT_MOUSEMOVE) return QS_MOUSEMOVE;
  if (IsMouse(ev.kind)) return QS_MOUSEBUTTON;
  return QS_KEY;
}

UINT Generic(UINT vk) {
  switch (vk) {
    case VK_LSHIFT:
    case VK_RSHIFT:
      return VK_SHIFT;
    case VK_LCONTROL:
    case VK_RCONTROL:
      return VK_CONTROL;
    case VK_LMENU:
    case VK_RMENU:
      return VK_MENU;
  }
  return vk;
}

void SetKey(UINT vk, bool down) {
  vk &= 0xFF;
  if (down) {
    if (!(g_async[vk] & 0x80)) g_async[vk] ^= 0x01;
    g_async[vk] |= 0x80;
    g_pressedSince[vk] = true;
  } else {
    g_async[vk] &= BYTE(~0x80);
  }
}

// Shift, Ctrl and Alt and their left and right keys stay consistent.
void SetModifierKey(UINT vk, bool down) {
  UINT generic = Generic(vk);
  if (generic == vk) {
    static const UINT kLeft[] = {0, VK_LSHIFT, VK_LCONTROL, VK_LMENU};
    if (vk == VK_SHIFT || vk == VK_CONTROL || vk == VK_MENU) {
      UINT left = kLeft[vk - VK_SHIFT + 1];
      SetKey(left, down);
      if (!down) SetKey(left + 1, false);
    }
    SetKey(vk, down);
    return;
  }
  SetKey(vk, down);
  UINT other = (vk % 2 == 0) ? vk + 1 : vk - 1;
  SetKey(generic, down || (g_async[other] & 0x80));
}

POINT ClampCursor(POINT p) {
  RECT r{0, 0, GetSystemMetrics(SM_CXSCREEN), GetSystemMetrics(SM_CYSCREEN)};
  if (g_clipOn) IntersectRect(&r, &r, &g_clip);
  if (r.right <= r.left || r.bottom <= r.top) return p;
  p.x = std::max(r.left, std::min(p.x, r.right - 1));
  p.y = std::max(r.top, std::min(p.y, r.bottom - 1));
  return p;
}

WPARAM KeyFlags(const BYTE* keys) {
  WPARAM mk = 0;
  if (keys[VK_LBUTTON] & 0x80) mk |= MK_LBUTTON;
  if (keys[VK_RBUTTON] & 0x80) mk |= MK_RBUTTON;
  if (keys[VK_MBUTTON] & 0x80) mk |= MK_MBUTTON;
  if (keys[VK_SHIFT] & 0x80) mk |= MK_SHIFT;
  if (keys[VK_CONTROL] & 0x80) mk |= MK_CONTROL;
  return mk;
}

RawEvent* BySerial(uint64_t serial, size_t* index) {
  for (size_t i = 0; i < g_raw.size(); ++i) {
    if (g_raw[i].serial == serial) {
      if (index) *index = i;
      return &g_raw[i];
    }
  }
  return nullptr;
}

// The window under a screen point and its hit-test code: top-level windows
// in z-order, then children, skipping those that answer HTTRANSPARENT and
// top-level windows that take no pointer input (WS_EX_TRANSPARENT); a
// disabled child leaves the point to its parent.
Wnd* HitTest(POINT pt, int* hit) {
  HWND found = nullptr;
  int code = HTNOWHERE;
  LPARAM lp = MAKELPARAM(pt.x, pt.y);
  std::vector<HWND> tops;
  for (Wnd* t : WndDesktop()->children) tops.push_back(t->handle);
  for (HWND t : tops) {
    Wnd* w = WndGet(t);
    if (!w || !(w->style & WS_VISIBLE) || (w->exStyle & WS_EX_TRANSPARENT)) continue;
    RECT r = WndScreenRect(w);
    if (!PtInRect(&r, pt)) continue;
    code = int(WndSend(t, WM_NCHITTEST, 0, lp));
    if (code == HTTRANSPARENT) continue;
    found = t;
    break;
  }
  while (found && code == HTCLIENT) {
    Wnd* w = WndGet(found);
    if (!w) return nullptr;
    std::vector<HWND> children;
    for (Wnd* c : w->children) children.push_back(c->handle);
    HWND next = nullptr;
    int nextCode = HTNOWHERE;
    for (HWND c : children) {
      Wnd* cw = WndGet(c);
      if (!cw || !(cw->style & WS_VISIBLE)) continue;
      RECT r = WndScreenRect(cw);
      if (!PtInRect(&r, pt)) continue;
      if (cw->style & WS_DISABLED) break;
      int cc = int(WndSend(c, WM_NCHITTEST, 0, lp));
      if (cc == HTTRANSPARENT) continue;
      next = c;
      nextCode = cc;
      break;
    }
    if (!next) break;
    found = next;
    code = nextCode;
  }
  *hit = code;
  return WndGet(found);
}

UINT ButtonMessage(UINT vk, bool down, bool client) {
  UINT base = vk == VK_RBUTTON ? WM_RBUTTONDOWN : vk == VK_MBUTTON ? WM_MBUTTONDOWN : WM_LBUTTONDOWN;
  if (!down) base += 1;
  return client ? base : base - WM_LBUTTONDOWN + WM_NCLBUTTONDOWN;
}

void NotifyClick(Wnd* target, UINT message, POINT pt) {
  HWND child = target->handle;
  for (Wnd* w = target; w && WndIsChild(w) && !(w->exStyle & WS_EX_NOPARENTNOTIFY); w = WndGet(child)) {
    HWND parent = w->parent->handle;
    POINT p = pt;
    ScreenToClient(parent, &p);
    WndSend(parent, WM_PARENTNOTIFY, MAKEWPARAM(message, 0), MAKELPARAM(p.x, p.y));
    child = parent;
  }
}

// The list under the point that takes the wheel: an enabled list box, a
// combo box's list (dropped or simple), a list view or a tree view in a
// window that takes input (not one a modal dialog disabled); null for none.
HWND WheelListAt(POINT pt) {
  int hit = HTNOWHERE;
  Wnd* under = HitTest(pt, &hit);
  if (!under || under == WndDesktop() || hit != HTCLIENT) return nullptr;
  HWND hwnd = under->handle;
  if (!IsWindowEnabled(hwnd) || (WndSurfaceOwner(under)->style & WS_DISABLED)) return nullptr;
  char cls[32] = "";
  GetClassNameA(hwnd, cls, sizeof cls);
  for (const char* name : {"ListBox", "ComboLBox", "SysListView32", "SysTreeView32"})
    if (strcasecmp(cls, name) == 0) return hwnd;
  return nullptr;
}

// Works out the message of a raw event, with the messages the platform
// sends on the way (hit tests, cursor, mouse activation).  May run window
// procedures, and through them nested message loops.
void ComputeMouseSteps(uint64_t serial) {
  RawEvent* e = BySerial(serial, nullptr);
  UserInputEvent ev = e->ev;
  DWORD time = e->time;
  WPARAM mk = KeyFlags(e->keys);
  e->msg.pt = ev.pt;
  e->msg.time = time;
  if (ev.kind == USER_INPUT_WHEEL) {
    HWND to = GetFocus() ? GetFocus() : GetActiveWindow();
    // A list under the pointer (a list box, a dropped list, a list view or
    // tree) scrolls, as a desktop user expects, though the focus is in
    // another control (a combo box's field beside its list).
    if (HWND list = WheelListAt(ev.pt)) to = list;
    if (!to) {
      e->discard = true;
      return;
    }
    e->msg.hwnd = to;
    e->msg.message = WM_MOUSEWHEEL;
    e->msg.wParam = MAKEWPARAM(mk, ev.wheel);
    e->msg.lParam = MAKELPARAM(ev.pt.x, ev.pt.y);
    return;
  }
  HWND capture = GetCapture();
  Wnd* target;
  int hit = HTCLIENT;
  if (capture) {
    target = WndGet(capture);
  } else {
    target = HitTest(ev.pt, &hit);
    if (target && (WndSurfaceOwner(target)->style & WS_DISABLED)) hit = HTERROR;
  }
  if (!target || target == WndDesktop()) {
    if ((e = BySerial(serial, nullptr))) e->discard = true;
    return;
  }
  HWND hwnd = target->handle;
  bool down = ev.kind == USER_INPUT_BUTTONDOWN;
  UINT cursorMessage = ev.kind == USER_INPUT_MOUSEMOVE ? WM_MOUSEMOVE : ButtonMessage(ev.vk, down, true);
  bool eat = false;
  if (!capture && down && hit != HTERROR) {
    Wnd* top = WndSurfaceOwner(target);
    if (top->handle != GetActiveWindow()) {
      LRESULT r = WndSend(hwnd, WM_MOUSEACTIVATE, WPARAM(top->handle), MAKELPARAM(hit, cursorMessage));
      if (r != MA_NOACTIVATE && r != MA_NOACTIVATEANDEAT) FocusActivate(top->handle, true);
      eat = r == MA_ACTIVATEANDEAT || r == MA_NOACTIVATEANDEAT;
    }
  }
  if (!capture && WndGet(hwnd)) WndSend(hwnd, WM_SETCURSOR, WPARAM(hwnd), MAKELPARAM(hit, cursorMessage));
  if (!(e = BySerial(serial, nullptr))) return;
  if (eat || hit == HTERROR || hit == HTNOWHERE || !(target = WndGet(hwnd))) {
    e->discard = true;
    return;
  }
  bool client = hit == HTCLIENT;
  UINT message;
  if (ev.kind == USER_INPUT_MOUSEMOVE) {
    message = client ? WM_MOUSEMOVE : WM_NCMOUSEMOVE;
  } else {
    message = ButtonMessage(ev.vk, down, client);
    if (down) {
      int cx = GetSystemMetrics(SM_CXDOUBLECLK) / 2, cy = GetSystemMetrics(SM_CYDOUBLECLK) / 2;
      bool again = g_lastClick.valid && g_lastClick.button == ev.vk && g_lastClick.hwnd == hwnd &&
                   DWORD(time - g_lastClick.time) <= g_doubleClickTime && std::abs(ev.pt.x - g_lastClick.pt.x) <= cx &&
                   std::abs(ev.pt.y - g_lastClick.pt.y) <= cy;
      if (again && (!client || (target->cls->style & CS_DBLCLKS))) {
        message += 2;  // WM_xBUTTONDBLCLK
        g_lastClick.valid = false;
      } else {
        g_lastClick = {true, ev.vk, hwnd, time, ev.pt};
      }
      if (client) {
        NotifyClick(target, message, ev.pt);
        if (!(e = BySerial(serial, nullptr))) return;
        if (!(target = WndGet(hwnd))) {
          e->discard = true;
          return;
        }
      }
    }
  }
  e->msg.hwnd = hwnd;
  e->msg.message = message;
  if (client) {
    POINT p = ev.pt;
    ScreenToClient(hwnd, &p);
    e->msg.wParam = mk;
    e->msg.lParam = MAKELPARAM(p.x, p.y);
  } else {
    e->msg.wParam = WPARAM(hit);
    e->msg.lParam = MAKELPARAM(ev.pt.x, ev.pt.y);
  }
}

void ComputeMouse(uint64_t serial) {
  BySerial(serial, nullptr)->busy = true;
  ComputeMouseSteps(serial);
  if (RawEvent* e = BySerial(serial, nullptr)) {
    e->busy = false;
    e->computed = true;
  }
}

void ComputeKey(RawEvent* e) {
  e->computed = true;
  UINT vk = e->ev.vk & 0xFF;
  bool up = e->ev.kind == USER_INPUT_KEYUP;
  bool alt = e->keys[VK_MENU] & 0x80;
  bool ctrl = e->keys[VK_CONTROL] & 0x80;
  if (up && vk == VK_MENU) alt = true;
  bool sys = vk == VK_F10 || Generic(vk) == VK_MENU || (alt && !ctrl);
  HWND to = GetFocus();
  if (!to) {
    to = GetActiveWindow();
    sys = true;
  }
  if (!to) {
    e->discard = true;
    return;
  }
  UINT scan = KeyScanCode(vk);
  LPARAM lp = 1 | (LPARAM(scan & 0xFF) << 16);
  if (KeyIsExtended(vk)) lp |= LPARAM(1) << 24;
  if (alt) lp |= LPARAM(1) << 29;
  if (e->prevDown) lp |= LPARAM(1) << 30;
  if (up) lp |= LPARAM(1) << 31;
  e->msg.hwnd = to;
  e->msg.message = sys ? (up ? WM_SYSKEYUP : WM_SYSKEYDOWN) : (up ? WM_KEYUP : WM_KEYDOWN);
  e->msg.wParam = Generic(vk);
  e->msg.lParam = LPARAM(DWORD(lp));
  e->msg.time = e->time;
  e->msg.pt = e->ev.pt;
}

// The event at `i` as the message taken; `remove`: out of the queue, the
// synchronous key state becoming the one just after it.
void Take(size_t i, bool remove, MSG* msg) {
  RawEvent& e = g_raw[i];
  *msg = e.msg;
  if (!remove) return;
  std::memcpy(g_sync, e.keys, sizeof(g_sync));
  if (e.ev.kind == USER_INPUT_KEYDOWN) g_typedKey = {(e.ev.typed & USER_TYPED_OWN) != 0, e.msg, e.ev.typed};
  g_raw.erase(g_raw.begin() + long(i));
}

}  // namespace

void UserApplyInput(const UserInputEvent& input) {
  RawEvent e{};
  e.serial = ++g_serial;
  e.ev = input;
  e.time = input.time ? input.time : QueueNow();
  if (IsMouse(input.kind)) {
    e.ev.pt = ClampCursor(input.pt);
    g_cursor = e.ev.pt;
    g_cursorTold = true;
    UINT vk = input.vk & 0xFF;
    if ((input.kind == USER_INPUT_BUTTONDOWN || input.kind == USER_INPUT_BUTTONUP) &&
        (vk == VK_LBUTTON || vk == VK_RBUTTON || vk == VK_MBUTTON))
      SetKey(vk, input.kind == USER_INPUT_BUTTONDOWN);
  } else {
    UINT vk = input.vk & 0xFF;
    e.ev.pt = g_cursor;
    e.prevDown = g_async[vk] & 0x80;
    SetModifierKey(vk, input.kind == USER_INPUT_KEYDOWN);
  }
  std::memcpy(e.keys, g_async, sizeof(e.keys));
  g_raw.push_back(e);
  QueueNoteArrival(QueueBitsOf(input));
}

namespace {
// One more of the presenter's raw events into the input queue; false when
// none waits.
bool PullInput() {
  UserInputEvent ev;
  if (!UserGetPresenter()->NextInput(&ev)) return false;
  UserApplyInput(ev);
  return true;
}
}  // namespace

bool InputTake(HWND filter, UINT filterMin, UINT filterMax, bool remove, MSG* msg, bool pastReleases) {
  size_t i = 0;
  for (;;) {
    while (i < g_raw.size()) {
      if (g_raw[i].busy) {
        ++i;
        continue;
      }
      if (!g_raw[i].computed) {
        uint64_t serial = g_raw[i].serial;
        if (IsMouse(g_raw[i].ev.kind))
          ComputeMouse(serial);
        else
          ComputeKey(&g_raw[i]);
        // Window procedures may have taken events meanwhile: find it again.
        if (!BySerial(serial, &i)) {
          i = 0;
          continue;
        }
      }
      RawEvent& e = g_raw[i];
      if (e.discard) {
        g_raw.erase(g_raw.begin() + long(i));
        continue;
      }
      const bool passed = pastReleases && (e.msg.message == WM_KEYUP || e.msg.message == WM_SYSKEYUP);
      if (!passed && MessageMatches(filter, filterMin, filterMax, e.msg.hwnd, e.msg.message)) {
        Take(i, remove, msg);
        return true;
      }
      ++i;
    }
    if (!PullInput()) return false;
  }
}

bool InputTakeKey(UINT vk, bool remove, MSG* msg) {
  size_t i = 0;
  for (;;) {
    while (i < g_raw.size()) {
      RawEvent& e = g_raw[i];
      // Only this key's own events are worked out here: every other one
      // keeps its turn, and is given its window when that comes.
      if (e.busy || e.discard || IsMouse(e.ev.kind) || Generic(e.ev.vk & 0xFF) != vk) {
        ++i;
        continue;
      }
      if (!e.computed) ComputeKey(&e);
      if (!e.discard && (e.msg.message == WM_KEYDOWN || e.msg.message == WM_KEYUP)) {
        Take(i, remove, msg);
        return true;
      }
      ++i;
    }
    if (!PullInput()) return false;
  }
}

bool InputPending(UINT queueBits) {
  for (const RawEvent& e : g_raw)
    if (!e.discard && (QueueBitsOf(e.ev) & queueBits)) return true;
  return (queueBits & QS_INPUT) && UserGetPresenter()->PendingInput() > 0;
}

DWORD InputKeyFlags() { return DWORD(KeyFlags(g_sync)); }

POINT InputCursor() { return g_cursor; }

void InputDiscardFor(HWND hwnd) {
  for (auto it = g_raw.begin(); it != g_raw.end();) {
    if (!it->computed || it->msg.hwnd != hwnd) {
      ++it;
    } else if (!IsMouse(it->ev.kind)) {
      // A key given this window while a loop looked past it (its turn not
      // yet come) goes to the focus window of its turn: a key typed ahead
      // is not lost because the window that had the focus went meanwhile.
      it->computed = false;
      ++it;
    } else {
      it = g_raw.erase(it);
    }
  }
  if (g_lastClick.hwnd == hwnd) g_lastClick.valid = false;
}

void InputReset() {
  g_raw.clear();
  std::memset(g_async, 0, sizeof(g_async));
  std::memset(g_pressedSince, 0, sizeof(g_pressedSince));
  std::memset(g_sync, 0, sizeof(g_sync));
  g_cursor = {0, 0};
  g_cursorTold = false;
  g_clipOn = false;
  g_doubleClickTime = 500;
  g_lastClick = {};
  g_typedKey = {};
}

// ---------------------------------------------------------------------------
// The state readers

HWND WindowFromPoint(POINT point) {
  int hit;
  Wnd* w = HitTest(point, &hit);
  return w ? w->handle : nullptr;
}

BOOL GetCursorPos(LPPOINT point) {
  if (!point) return FALSE;
  UserGetPresenter()->Poll();
  // Until an event tells where the pointer is, the server is asked: the
  // answer is kept as the cursor (the point of the messages made from now
  // on), and asked again at the next call, since only events follow it.
  POINT server;
  if (!g_cursorTold && UserGetPresenter()->ServerCursor(&server)) g_cursor = ClampCursor(server);
  *point = g_cursor;
  return TRUE;
}

BOOL SetCursorPos(int x, int y) {
  UserInputEvent ev{USER_INPUT_MOUSEMOVE, {x, y}, 0, 0};
  UserApplyInput(ev);
  return TRUE;
}

BOOL ClipCursor(const RECT* rect) {
  g_clipOn = rect != nullptr;
  if (rect) {
    g_clip = *rect;
    g_cursor = ClampCursor(g_cursor);
  }
  return TRUE;
}

BOOL GetClipCursor(LPRECT rect) {
  if (!rect) return FALSE;
  if (g_clipOn)
    *rect = g_clip;
  else
    *rect = {0, 0, GetSystemMetrics(SM_CXSCREEN), GetSystemMetrics(SM_CYSCREEN)};
  return TRUE;
}

SHORT GetKeyState(int vk) {
  BYTE s = g_sync[vk & 0xFF];
  return SHORT(((s & 0x80) ? 0xFF80 : 0) | (s & 0x01));
}

SHORT GetAsyncKeyState(int vk) {
  UserGetPresenter()->Poll();
  vk &= 0xFF;
  SHORT result = SHORT(((g_async[vk] & 0x80) ? 0x8000 : 0) | (g_pressedSince[vk] ? 1 : 0));
  g_pressedSince[vk] = false;
  return result;
}

BOOL GetKeyboardState(BYTE* state) {
  if (!state) return FALSE;
  std::memcpy(state, g_sync, sizeof(g_sync));
  return TRUE;
}

UINT GetDoubleClickTime() { return g_doubleClickTime; }

BOOL SetDoubleClickTime(UINT milliseconds) {
  g_doubleClickTime = milliseconds ? milliseconds : 500;
  return TRUE;
}

BOOL TranslateMessage(const MSG* msg) {
  if (!msg) return FALSE;
  UINT m = msg->message;
  if (m != WM_KEYDOWN && m != WM_KEYUP && m != WM_SYSKEYDOWN && m != WM_SYSKEYUP) return FALSE;
  if (m == WM_KEYUP || m == WM_SYSKEYUP) return TRUE;
  bool shift = g_sync[VK_SHIFT] & 0x80, ctrl = g_sync[VK_CONTROL] & 0x80, alt = g_sync[VK_MENU] & 0x80;
  bool caps = g_sync[VK_CAPITAL] & 0x01;
  // F1 asks for help whatever the window does with the key itself: a
  // control that takes every key down (a list, a tab control) still gets
  // its help, through the default handling of WM_KEYF1.
  if (m == WM_KEYDOWN && msg->wParam == VK_F1 && !ctrl) PostMessageA(msg->hwnd, WM_KEYF1, 0, 0);
  const MSG& k = g_typedKey.msg;
  if (g_typedKey.valid && k.hwnd == msg->hwnd && k.message == m && k.wParam == msg->wParam &&
      k.lParam == msg->lParam && k.time == msg->time) {
    UINT ch = g_typedKey.typed & 0xFFFF;
    g_typedKey.valid = false;  // once: a later copy of the message is the program's own
    if (g_typedKey.typed & USER_TYPED_REFUSED) {
      PostMessageA(msg->hwnd, WM_CHARREFUSED, WPARAM(ch), msg->lParam);
      return TRUE;
    }
    // A two-byte character of the code page comes as two messages, the lead
    // byte first, as the platform sends them to a window of 8-bit text.
    const UINT message = m == WM_SYSKEYDOWN ? WM_SYSCHAR : WM_CHAR;
    if (ch != USER_TYPED_NONE && ch > 0xFF) PostMessageA(msg->hwnd, message, WPARAM(ch >> 8), msg->lParam);
    if (ch != USER_TYPED_NONE) PostMessageA(msg->hwnd, message, WPARAM(ch & 0xFF), msg->lParam);
    return TRUE;
  }
  int ch = KeyToChar(UINT(msg->wParam), shift, caps, ctrl, alt && m == WM_KEYDOWN);
  if (ch >= 0) PostMessageA(msg->hwnd, m == WM_SYSKEYDOWN ? WM_SYSCHAR : WM_CHAR, WPARAM(ch), msg->lParam);
  return TRUE;
}
