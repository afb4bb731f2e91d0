// The window system's own records: classes, windows and the process-wide
// window table, shared by the files of platform/user.  Not for callers
// outside the window system.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "platform/gdi/surface.h"
#include "platform/user/winuser.h"

struct WndClass {
  std::string name;
  ATOM atom = 0;
  UINT style = 0;
  WNDPROC proc = nullptr;
  std::vector<BYTE> classExtra;
  int windowExtra = 0;
  HINSTANCE instance = nullptr;
  HICON icon = nullptr;
  HICON smallIcon = nullptr;
  HCURSOR cursor = nullptr;
  HBRUSH background = nullptr;
  LPCSTR menuName = nullptr;  // points at menuNameText, or an integer resource
  std::string menuNameText;
  int windows = 0;  // windows of the class alive
  bool system = false;
};

struct WndProp {
  std::string name;  // empty for an atom
  ATOM atom;
  HANDLE value;
};

// A top-level window's backing surface.  Device contexts keep the address
// of the pixels, so the pixels never move: the surface reserves room for
// kSurfaceCapacity x kSurfaceCapacity pixels once (pages are only used when
// touched) and a change of the window's size only changes `view`.  Device
// contexts are made over `full` and clipped by their visible region.
const int kSurfaceCapacity = 8192;
struct WndSurface {
  WndSurface();
  ~WndSurface();
  WndSurface(const WndSurface&) = delete;
  WndSurface& operator=(const WndSurface&) = delete;
  // Moves the pixels into a shared segment mapped at the same address (once);
  // the segment's id, or -1 when it cannot be made.
  int Share();
  GdiSurface full{};  // the whole reservation
  GdiSurface view{};  // the part the window covers
  int shmid = -1;     // the shared segment holding `full`, or -1 (private memory)
};

struct Wnd {
  HWND handle = nullptr;
  WndClass* cls = nullptr;
  Wnd* parent = nullptr;  // the desktop for top-level windows; null for the desktop
  Wnd* owner = nullptr;   // top-level windows only
  std::vector<Wnd*> children;  // z-order, topmost first
  DWORD style = 0;
  DWORD exStyle = 0;
  RECT rect{};    // the window, in the parent's client coordinates (screen for top-level)
  RECT client{};  // the client area, in the same coordinates
  UINT_PTR id = 0;         // control id of a child
  HMENU menu = nullptr;    // menu bar of a top-level window
  HINSTANCE instance = nullptr;
  WNDPROC proc = nullptr;
  LONG_PTR userData = 0;
  std::vector<BYTE> extra;
  std::string text;
  std::vector<WndProp> props;
  // Painting: the update region in client coordinates (null when nothing is
  // invalid), whether the background and the frame still need drawing, and
  // the internal-paint request of RedrawWindow.
  HRGN update = nullptr;
  bool erase = false;
  bool ncPaint = false;
  bool internalPaint = false;
  bool beganPaint = false;  // BeginPaint was called while handling WM_PAINT
  std::unique_ptr<WndSurface> surface;  // top-level windows and the desktop
  HDC ownDC = nullptr;                  // CS_OWNDC
  RECT restore{};  // the normal rectangle while minimised or maximised
  HWND lastFocus = nullptr;  // the focus to give back when reactivated
  bool destroying = false;
  bool created = false;  // WM_NCCREATE passed
};

// The window table.  A handle names a slot and its generation, so a handle
// of a destroyed window never names a newer one.
Wnd* WndGet(HWND hwnd);              // null when the handle is not a window
Wnd* WndCheck(HWND hwnd);            // the same, setting ERROR_INVALID_WINDOW_HANDLE
Wnd* WndDesktop();
HWND WndAdd(Wnd* wnd);               // enters a new window, sets its handle
void WndRemove(Wnd* wnd);            // frees the slot (the record is deleted by the caller)
bool WndHandleAlive(HWND hwnd);      // any thread: the handle names a window
// Every window alive, in table order.
std::vector<HWND> WndAllHandles();

inline bool WndIsTopLevel(const Wnd* w) { return w->parent && !w->parent->parent; }
inline bool WndIsChild(const Wnd* w) { return w->parent && w->parent->parent; }
// The window that owns the backing surface: itself when top-level (or the
// desktop), else its top-level ancestor.
Wnd* WndSurfaceOwner(Wnd* w);
// Screen position of the window's top-left corner and of its client origin.
POINT WndScreenOrigin(const Wnd* w);
POINT WndClientScreenOrigin(const Wnd* w);
// The window's and the client area's rectangles in screen coordinates.
RECT WndScreenRect(const Wnd* w);
RECT WndClientScreenRect(const Wnd* w);
// Where the window's top-left corner lies in its surface owner's surface.
POINT WndSurfaceOrigin(Wnd* w);
bool WndVisible(const Wnd* w);  // the window and all its parents have WS_VISIBLE
bool WndIsAncestor(const Wnd* ancestor, const Wnd* w);  // strict
// The non-client frame: the client rectangle for a window rectangle.
RECT WndCalcClient(DWORD style, DWORD exStyle, bool menuBar, const RECT& window);
inline bool WndHasMenuBar(const Wnd* w) { return !(w->style & WS_CHILD) && w->menu; }
// Calls the window procedure; 0 when the window is gone.
LRESULT WndSend(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam);
// Moves the window in its parent's z-order: after `after` (HWND_TOP,
// HWND_BOTTOM, a sibling).  Returns true when the order changed.
bool WndSetZOrder(Wnd* w, HWND after);
// Sizes the backing surface of a top-level window to its window rectangle,
// keeping the pixels that still fit.
void WndSizeSurface(Wnd* w);

// Class lookups (wndclass.cpp).
WndClass* ClassFind(LPCSTR name);
void ClassResetAll();
void ClassRegisterSystem();  // the desktop's class

// Hooks into the other parts of the window system for a window that goes
// away or changes.
void PaintWindowGone(Wnd* w);          // paint.cpp: contexts and update region
void PaintWindowMoved(Wnd* w);         // paint.cpp: own contexts follow
void TimerWindowGone(HWND hwnd);       // timer.cpp
void QueueWindowGone(HWND hwnd);       // queue.cpp
void FocusWindowGone(Wnd* w);          // focus.cpp: before WM_DESTROY
void FocusWindowHidden(Wnd* w);        // focus.cpp: a shown window was hidden
void FocusForget(HWND hwnd);           // focus.cpp: a freed window, no messages
void InputReset();                     // input.cpp
void QueueReset();
void TimerReset();
void FocusReset();
void PaintReset();
void CursorReset();
void MessageBoxReset();
void HeadlessReset();
// System colours (metrics.cpp): sets one (false for a bad index), and
// goes back to the defaults.
bool SysColorSet(int index, COLORREF color);
void SysColorReset();
// The non-client area, hooks and sinks of this window system's extras
// (nonclient.cpp, msgfilter.cpp, helpsound.cpp): back to the start state.
void NonClientReset();
void HookReset();
// Calls the WH_CBT chain (msgfilter.cpp); 0 without hooks.
LRESULT HookCallCbt(int code, WPARAM wParam, LPARAM lParam);
void HelpSoundReset();
void SysParamsReset();
void DeferReset();
void LockReset();
// LockWindowUpdate (lockupdate.cpp): the window lies in the locked one.
bool PaintUpdateLocked(const Wnd* w);

// Painting helpers used by the window code (paint.cpp).  Regions are in
// the window's client coordinates; `frame` also marks the frame.
void PaintInvalidateAll(Wnd* w, bool erase, bool frame, bool children);
// Invalidates, in the parent's client area, a rectangle of the parent's
// client coordinates, for the parent and every child it touches.
void PaintExposeInParent(Wnd* parent, const RECT& rect);
// True when the window (alone) needs a WM_PAINT.
bool PaintNeeded(const Wnd* w);
// The first visible window in z-order (parents before children) that needs
// painting and passes the filter; null when none.
HWND PaintFindWindow(HWND filter);
void PaintDidDispatch(HWND hwnd);  // after WM_PAINT was dispatched

// Timers (timer.cpp): the next due timer that passes the filter, fills msg.
bool TimerTake(HWND filter, UINT filterMin, UINT filterMax, bool remove, MSG* msg);
// Milliseconds until the next timer is due (0 when one is due now), or
// INFINITE (0xFFFFFFFF) when there is no timer.
DWORD TimerNextDue(HWND filter, UINT filterMin, UINT filterMax);
// After a timer's message was dispatched: a timer already due again (its
// handler ran longer than its period) is next due a period from now, so a
// slow handler never keeps the queue from going idle.
void TimerDispatched(HWND hwnd, UINT_PTR id);
bool TimerValidProc(HWND hwnd, UINT_PTR id, LPARAM proc);
bool TimerAny();

// Input (input.cpp).
// `pastReleases`: key releases (WM_KEYUP, WM_SYSKEYUP) are passed over and
// keep their place.
bool InputTake(HWND filter, UINT filterMin, UINT filterMax, bool remove, MSG* msg, bool pastReleases = false);
// The first WM_KEYDOWN or WM_KEYUP of the key `vk` (a generic code for
// Shift, Ctrl and Alt), passing over every other input event.
bool InputTakeKey(UINT vk, bool remove, MSG* msg);
bool InputPending(UINT queueBits);  // any waiting input of the QS_ kinds
void InputSyncState(const MSG& msg);  // GetKeyState follows the taken message
DWORD InputKeyFlags();                 // MK_ flags of the current state
POINT InputCursor();
void InputDiscardFor(HWND hwnd);

// Queue (queue.cpp).
bool MessageMatches(HWND filter, UINT filterMin, UINT filterMax, HWND hwnd, UINT message);
void QueueNoteArrival(UINT queueBits);  // for GetQueueStatus's new-message word
DWORD QueueNow();                      // the tick count

// Flags of the WINDOWPOS that WM_WINDOWPOSCHANGED carries: the client area
// kept its size / its position (the default handling then sends no WM_SIZE /
// WM_MOVE).
#define SWP_NOCLIENTSIZE 0x0800
#define SWP_NOCLIENTMOVE 0x1000

// Minimises, maximises or restores (SW_MINIMIZE, SW_MAXIMIZE, SW_RESTORE)
// without showing; the SWP_ flags of the move that would show it.
void WinposMinMax(HWND hwnd, int command, UINT extraFlags);
// Activation (focus.cpp): makes the top-level window active; `click` when a
// mouse press did it.
void FocusActivate(HWND hwnd, bool click);
