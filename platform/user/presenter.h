// The presenter: where the window system's input comes from and where its
// top-level windows are shown.  The headless presenter (headless.h) is the
// default; a presenter on a real display implements the same interface.
#pragma once

#include "platform/base/windef.h"

struct MINMAXINFO;

enum UserInputKind {
  USER_INPUT_MOUSEMOVE,   // the cursor moved to `pt`
  USER_INPUT_BUTTONDOWN,  // button `vk` (VK_LBUTTON, VK_RBUTTON, VK_MBUTTON) pressed at `pt`
  USER_INPUT_BUTTONUP,
  USER_INPUT_WHEEL,       // the wheel turned by `wheel` (a multiple of WHEEL_DELTA) at `pt`
  USER_INPUT_KEYDOWN,     // key `vk` pressed (repeats are further KEYDOWNs)
  USER_INPUT_KEYUP,
};

struct UserInputEvent {
  UserInputKind kind;
  POINT pt;  // screen coordinates (mouse events)
  UINT vk;
  int wheel;
  // KEYDOWN of a presenter that applies the display's own keyboard layout:
  // USER_TYPED_OWN with the character the press typed in the program's code
  // page (USER_TYPED_NONE: it typed none), which TranslateMessage then posts
  // as WM_CHAR / WM_SYSCHAR (a two-byte character as lead * 256 + trail,
  // posted as two messages).  USER_TYPED_REFUSED with the Unicode value of
  // a character the code page has no place for (0xFFFD above the 16-bit
  // range): TranslateMessage posts WM_CHARREFUSED, whose default handling
  // tells the user.  0: the built-in US layout decides.
  UINT typed;
  // When the input happened, on the tick clock (GetTickCount), for a
  // presenter whose display stamps its events: the message's time, which
  // tells a double click, then is that of the user's press, not of the
  // moment a busy program came to read it.  0: the moment it is applied.
  DWORD time;
};

#define USER_TYPED_OWN 0x10000u
#define USER_TYPED_NONE 0xFFFFu
#define USER_TYPED_REFUSED 0x20000u

class UserPresenter {
 public:
  virtual ~UserPresenter() = default;

  // The next raw input event, removed; false when none waits.
  virtual bool NextInput(UserInputEvent* event) = 0;
  // The number of raw input events waiting.
  virtual size_t PendingInput() = 0;
  // Blocks until input may have arrived, a message was posted from another
  // thread (UserPostPending), or `milliseconds` of the tick count passed
  // (INFINITE: no limit).
  virtual void Wait(DWORD milliseconds) = 0;
  // Called by the asynchronous state readers (GetAsyncKeyState,
  // GetCursorPos) before they read, so that a mouse-polling loop sees the
  // input go on.
  virtual void Poll() {}
  // Where the pointer is as the display's server knows it, asked by
  // GetCursorPos while no input event has told the position yet (the
  // pointer may rest over the program's windows from before they came, or
  // over other programs' windows); false when the presenter cannot tell.
  virtual bool ServerCursor(POINT* at) { return false; }

  // A top-level window was shown, hidden or destroyed, or its backing
  // surface changed size (the window system already owns the new pixels).
  virtual void WindowShown(HWND hwnd) {}
  virtual void WindowHidden(HWND hwnd) {}
  virtual void WindowResized(HWND hwnd) {}
  // A top-level window moved on the screen (its size unchanged).
  virtual void WindowMoved(HWND hwnd) {}
  // The stacking order of the top-level windows changed (one was raised or
  // lowered among them, with the windows it owns): the shown ones are to be
  // stacked on the screen as they are in the window system, whose order
  // decides which window a click lands on.
  virtual void WindowsRestacked() {}
  // A top-level window's text (its title) changed.
  virtual void WindowTextChanged(HWND hwnd) {}
  // Pixels of a top-level window's backing surface changed inside `rect`
  // (surface coordinates) at the end of a paint or a released context.
  virtual void SurfaceChanged(HWND hwnd, const RECT& rect) {}
  virtual void CursorChanged(HCURSOR cursor) {}
  virtual void Beep(UINT type) {}
  // Called from any thread after a message was posted or WM_QUIT asked for,
  // so that a presenter blocked in Wait wakes at once.
  virtual void PostArrived() {}

  // A display's window manager, where there is one (the headless presenter
  // has none, and these keep today's behaviour):
  // The screen rectangle the manager leaves to windows (without its panels);
  // false when no manager gives one.  A maximised top-level window fills it.
  virtual bool WorkArea(RECT* area) { return false; }
  // The left button went down at `screen` on a top-level window's caption
  // (`edge` 0) or sizing border (a WMSZ_ edge), within `limits` of size:
  // true when the manager took the move or size over (the window system
  // follows the manager's geometry; the button counts as released), false
  // for the window system's own loop.
  virtual bool ManagerMoveSize(HWND hwnd, int edge, POINT screen, const MINMAXINFO& limits) { return false; }
  // A top-level window was minimised, maximised or restored (WS_MINIMIZE and
  // WS_MAXIMIZE hold the new state), before its rectangle changes.
  virtual void WindowStateChanged(HWND hwnd) {}
};

// The presenter in use; null restores the headless one.  The window system
// does not own it.
void UserSetPresenter(UserPresenter* presenter);
UserPresenter* UserGetPresenter();

// Applies one raw input event now, as the pump does with the presenter's
// events: the asynchronous key and cursor state change, and the event waits
// in the input queue until a message loop takes it.
void UserApplyInput(const UserInputEvent& event);
// For presenters: TRUE while a message posted from another thread waits;
// UserWaitForPost blocks the calling thread up to `realMilliseconds` of real
// time for one (FALSE when none came).
BOOL UserPostPending();
BOOL UserWaitForPost(DWORD realMilliseconds);
