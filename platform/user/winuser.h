// The window system: window classes and windows, the message queue, painting,
// timers, input, cursors and message boxes.  Everything runs on the one
// user-interface thread, except PostMessageA and PostThreadMessageA, which
// any thread may call.
#pragma once

#include "platform/base/windef.h"
#include "platform/gdi/gdidef.h"
#include "platform/gdi/rect.h"
#include "platform/user/vkeys.h"
#include "platform/user/winmsg.h"

#ifndef CALLBACK
#define CALLBACK
#endif
#ifndef WINAPI
#define WINAPI
#endif

typedef LRESULT (*WNDPROC)(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam);
typedef void (*TIMERPROC)(HWND hwnd, UINT message, UINT_PTR id, DWORD time);
typedef BOOL (*WNDENUMPROC)(HWND hwnd, LPARAM data);

#define MAKEINTATOM(i) ((LPSTR)((ULONG_PTR)((WORD)(i))))

// ---------------------------------------------------------------------------
// Error numbers of the window system

#define ERROR_INVALID_WINDOW_HANDLE 1400L
#define ERROR_INVALID_MENU_HANDLE 1401L
#define ERROR_INVALID_CURSOR_HANDLE 1402L
#define ERROR_WINDOW_OF_OTHER_THREAD 1408L
#define ERROR_CLASS_ALREADY_EXISTS 1410L
#define ERROR_CLASS_DOES_NOT_EXIST 1411L
#define ERROR_CLASS_HAS_WINDOWS 1412L
#define ERROR_INVALID_INDEX 1413L
#define ERROR_TLW_WITH_WSCHILD 1406L
#define ERROR_CANNOT_FIND_WND_CLASS 1407L
#define ERROR_INVALID_FLAGS 1004L
#define ERROR_TIMEOUT 1460L

// ---------------------------------------------------------------------------
// Window classes

#define CS_VREDRAW 0x0001
#define CS_HREDRAW 0x0002
#define CS_DBLCLKS 0x0008
#define CS_OWNDC 0x0020
#define CS_CLASSDC 0x0040
#define CS_PARENTDC 0x0080
#define CS_NOCLOSE 0x0200
#define CS_SAVEBITS 0x0800
#define CS_BYTEALIGNCLIENT 0x1000
#define CS_BYTEALIGNWINDOW 0x2000
#define CS_GLOBALCLASS 0x4000

struct WNDCLASSA {
  UINT style;
  WNDPROC lpfnWndProc;
  int cbClsExtra;
  int cbWndExtra;
  HINSTANCE hInstance;
  HICON hIcon;
  HCURSOR hCursor;
  HBRUSH hbrBackground;  // a brush, or a system colour index + 1
  LPCSTR lpszMenuName;
  LPCSTR lpszClassName;
};
typedef WNDCLASSA* LPWNDCLASSA;

struct WNDCLASSEXA {
  UINT cbSize;
  UINT style;
  WNDPROC lpfnWndProc;
  int cbClsExtra;
  int cbWndExtra;
  HINSTANCE hInstance;
  HICON hIcon;
  HCURSOR hCursor;
  HBRUSH hbrBackground;
  LPCSTR lpszMenuName;
  LPCSTR lpszClassName;
  HICON hIconSm;
};
typedef WNDCLASSEXA* LPWNDCLASSEXA;

// The class atom; 0 with ERROR_CLASS_ALREADY_EXISTS when the name is taken
// (names compare without regard to case), ERROR_INVALID_PARAMETER for a
// missing name or procedure or negative extra sizes.
ATOM RegisterClassA(const WNDCLASSA* wndClass);
ATOM RegisterClassExA(const WNDCLASSEXA* wndClass);
// Fails with ERROR_CLASS_HAS_WINDOWS while windows of the class exist.
BOOL UnregisterClassA(LPCSTR className, HINSTANCE instance);
BOOL GetClassInfoA(HINSTANCE instance, LPCSTR className, LPWNDCLASSA wndClass);
BOOL GetClassInfoExA(HINSTANCE instance, LPCSTR className, LPWNDCLASSEXA wndClass);
int GetClassNameA(HWND hwnd, LPSTR name, int size);

#define GCLP_MENUNAME (-8)
#define GCLP_HBRBACKGROUND (-10)
#define GCLP_HCURSOR (-12)
#define GCLP_HICON (-14)
#define GCLP_HMODULE (-16)
#define GCL_CBWNDEXTRA (-18)
#define GCL_CBCLSEXTRA (-20)
#define GCLP_WNDPROC (-24)
#define GCL_STYLE (-26)
#define GCW_ATOM (-32)
#define GCLP_HICONSM (-34)
#define GCL_HBRBACKGROUND GCLP_HBRBACKGROUND
#define GCL_HCURSOR GCLP_HCURSOR
#define GCL_HICON GCLP_HICON
#define GCL_WNDPROC GCLP_WNDPROC

// Class values and class extra bytes.  The 32-bit forms refuse the indexes
// that hold pointers (ERROR_INVALID_INDEX): use the pointer forms for them.
DWORD GetClassLongA(HWND hwnd, int index);
DWORD SetClassLongA(HWND hwnd, int index, LONG value);
ULONG_PTR GetClassLongPtrA(HWND hwnd, int index);
ULONG_PTR SetClassLongPtrA(HWND hwnd, int index, LONG_PTR value);

// A message number (0xC000 and up) unique to the name, the same for every
// call with that name (compared without regard to case); 0 for no name.
UINT RegisterWindowMessageA(LPCSTR name);

// ---------------------------------------------------------------------------
// Windows

#define WS_OVERLAPPED 0x00000000L
#define WS_POPUP 0x80000000L
#define WS_CHILD 0x40000000L
#define WS_MINIMIZE 0x20000000L
#define WS_VISIBLE 0x10000000L
#define WS_DISABLED 0x08000000L
#define WS_CLIPSIBLINGS 0x04000000L
#define WS_CLIPCHILDREN 0x02000000L
#define WS_MAXIMIZE 0x01000000L
#define WS_CAPTION 0x00C00000L
#define WS_BORDER 0x00800000L
#define WS_DLGFRAME 0x00400000L
#define WS_VSCROLL 0x00200000L
#define WS_HSCROLL 0x00100000L
#define WS_SYSMENU 0x00080000L
#define WS_THICKFRAME 0x00040000L
#define WS_GROUP 0x00020000L
#define WS_TABSTOP 0x00010000L
#define WS_MINIMIZEBOX 0x00020000L
#define WS_MAXIMIZEBOX 0x00010000L
#define WS_TILED WS_OVERLAPPED
#define WS_ICONIC WS_MINIMIZE
#define WS_SIZEBOX WS_THICKFRAME
#define WS_OVERLAPPEDWINDOW \
  (WS_OVERLAPPED | WS_CAPTION | WS_SYSMENU | WS_THICKFRAME | WS_MINIMIZEBOX | WS_MAXIMIZEBOX)
#define WS_TILEDWINDOW WS_OVERLAPPEDWINDOW
#define WS_POPUPWINDOW (WS_POPUP | WS_BORDER | WS_SYSMENU)
#define WS_CHILDWINDOW WS_CHILD

#define WS_EX_DLGMODALFRAME 0x00000001L
#define WS_EX_NOPARENTNOTIFY 0x00000004L
#define WS_EX_TOPMOST 0x00000008L
#define WS_EX_ACCEPTFILES 0x00000010L
#define WS_EX_TRANSPARENT 0x00000020L
#define WS_EX_MDICHILD 0x00000040L
#define WS_EX_TOOLWINDOW 0x00000080L
#define WS_EX_WINDOWEDGE 0x00000100L
#define WS_EX_CLIENTEDGE 0x00000200L
#define WS_EX_CONTEXTHELP 0x00000400L
#define WS_EX_RIGHT 0x00001000L
#define WS_EX_LEFT 0x00000000L
#define WS_EX_RTLREADING 0x00002000L
#define WS_EX_LEFTSCROLLBAR 0x00004000L
#define WS_EX_CONTROLPARENT 0x00010000L
#define WS_EX_STATICEDGE 0x00020000L
#define WS_EX_APPWINDOW 0x00040000L
#define WS_EX_OVERLAPPEDWINDOW (WS_EX_WINDOWEDGE | WS_EX_CLIENTEDGE)
#define WS_EX_PALETTEWINDOW (WS_EX_WINDOWEDGE | WS_EX_TOOLWINDOW | WS_EX_TOPMOST)

#define CW_USEDEFAULT ((int)0x80000000)

#define HWND_DESKTOP ((HWND)0)
#define HWND_TOP ((HWND)0)
#define HWND_BOTTOM ((HWND)1)
#define HWND_TOPMOST ((HWND)(LONG_PTR)-1)
#define HWND_NOTOPMOST ((HWND)(LONG_PTR)-2)
#define HWND_BROADCAST ((HWND)0xffff)

struct CREATESTRUCTA {
  LPVOID lpCreateParams;
  HINSTANCE hInstance;
  HMENU hMenu;
  HWND hwndParent;
  int cy;
  int cx;
  int y;
  int x;
  LONG style;
  LPCSTR lpszName;
  LPCSTR lpszClass;
  DWORD dwExStyle;
};
typedef CREATESTRUCTA* LPCREATESTRUCTA;

// Makes a window: WM_GETMINMAXINFO (framed top-level windows), WM_NCCREATE,
// WM_NCCALCSIZE, WM_CREATE, WM_SIZE and WM_MOVE, WM_PARENTNOTIFY to the
// parents of a child, then for WS_VISIBLE the messages of ShowWindow.  Null
// when WM_NCCREATE answers FALSE or WM_CREATE answers -1 (the window is then
// destroyed again).  For a child, `menu` is its control id.
HWND CreateWindowExA(DWORD exStyle, LPCSTR className, LPCSTR windowName, DWORD style, int x, int y, int width,
                     int height, HWND parent, HMENU menu, HINSTANCE instance, LPVOID param);
HWND CreateWindowA(LPCSTR className, LPCSTR windowName, DWORD style, int x, int y, int width, int height,
                   HWND parent, HMENU menu, HINSTANCE instance, LPVOID param);
// Destroys the owned windows, hides the window, sends WM_DESTROY to it and
// then to its children (parents before children) and WM_NCDESTROY children
// first; its timers, properties, device contexts and queued messages go.
BOOL DestroyWindow(HWND hwnd);
BOOL IsWindow(HWND hwnd);
// TRUE when the window and all its parents have WS_VISIBLE.
BOOL IsWindowVisible(HWND hwnd);
BOOL IsWindowEnabled(HWND hwnd);
// Sends WM_ENABLE when the state changes; a window losing its enabled state
// loses the focus and the capture.  Returns TRUE when it was disabled before.
BOOL EnableWindow(HWND hwnd, BOOL enable);
BOOL IsChild(HWND parent, HWND hwnd);
BOOL IsIconic(HWND hwnd);
BOOL IsZoomed(HWND hwnd);

#define SW_HIDE 0
#define SW_SHOWNORMAL 1
#define SW_NORMAL 1
#define SW_SHOWMINIMIZED 2
#define SW_SHOWMAXIMIZED 3
#define SW_MAXIMIZE 3
#define SW_SHOWNOACTIVATE 4
#define SW_SHOW 5
#define SW_MINIMIZE 6
#define SW_SHOWMINNOACTIVE 7
#define SW_SHOWNA 8
#define SW_RESTORE 9
#define SW_SHOWDEFAULT 10
#define SW_FORCEMINIMIZE 11

// WM_SHOWWINDOW when the visibility changes, then the position messages;
// showing a top-level window activates it unless the command says not to.
// Returns TRUE when the window was visible before.
BOOL ShowWindow(HWND hwnd, int command);
// Sends WM_PAINT at once when the window (or a child) needs painting.
BOOL UpdateWindow(HWND hwnd);

#define SWP_NOSIZE 0x0001
#define SWP_NOMOVE 0x0002
#define SWP_NOZORDER 0x0004
#define SWP_NOREDRAW 0x0008
#define SWP_NOACTIVATE 0x0010
#define SWP_FRAMECHANGED 0x0020
#define SWP_SHOWWINDOW 0x0040
#define SWP_HIDEWINDOW 0x0080
#define SWP_NOCOPYBITS 0x0100
#define SWP_NOOWNERZORDER 0x0200
#define SWP_NOSENDCHANGING 0x0400
#define SWP_DRAWFRAME SWP_FRAMECHANGED
#define SWP_NOREPOSITION SWP_NOOWNERZORDER
#define SWP_DEFERERASE 0x2000
#define SWP_ASYNCWINDOWPOS 0x4000

struct WINDOWPOS {
  HWND hwnd;
  HWND hwndInsertAfter;
  int x;
  int y;
  int cx;
  int cy;
  UINT flags;
};
typedef WINDOWPOS* LPWINDOWPOS;

struct NCCALCSIZE_PARAMS {
  RECT rgrc[3];
  WINDOWPOS* lppos;
};

struct MINMAXINFO {
  POINT ptReserved;
  POINT ptMaxSize;
  POINT ptMaxPosition;
  POINT ptMinTrackSize;
  POINT ptMaxTrackSize;
};

struct STYLESTRUCT {
  DWORD styleOld;
  DWORD styleNew;
};

// Moves, sizes, reorders, shows or hides a window: WM_WINDOWPOSCHANGING
// (which may change the WINDOWPOS), WM_NCCALCSIZE when the size or frame
// changes, WM_WINDOWPOSCHANGED (whose default sends WM_MOVE and WM_SIZE).
// Position and size are in the parent's client coordinates (screen
// coordinates for a top-level window).
BOOL SetWindowPos(HWND hwnd, HWND insertAfter, int x, int y, int width, int height, UINT flags);
BOOL MoveWindow(HWND hwnd, int x, int y, int width, int height, BOOL repaint);
BOOL BringWindowToTop(HWND hwnd);
// The window's rectangle in screen coordinates.
BOOL GetWindowRect(HWND hwnd, LPRECT rect);
// The client area, from (0, 0); empty (0, 0, 0, 0) when the frame leaves none.
BOOL GetClientRect(HWND hwnd, LPRECT rect);
// The window rectangle that gives `rect` as client area for the styles.
BOOL AdjustWindowRect(LPRECT rect, DWORD style, BOOL menu);
BOOL AdjustWindowRectEx(LPRECT rect, DWORD style, BOOL menu, DWORD exStyle);
BOOL ClientToScreen(HWND hwnd, LPPOINT point);
BOOL ScreenToClient(HWND hwnd, LPPOINT point);
// Converts points from the client coordinates of one window to another's
// (null = the screen); the low word of the result is the horizontal offset
// added, the high word the vertical one.
int MapWindowPoints(HWND from, HWND to, LPPOINT points, UINT count);

// The parent of a child, the owner of a popup, else null.
HWND GetParent(HWND hwnd);
// Makes the window a child of `parent` (null = the desktop, which makes it
// top-level) without changing its style; the old parent, or null.
HWND SetParent(HWND hwnd, HWND parent);

#define GA_PARENT 1
#define GA_ROOT 2
#define GA_ROOTOWNER 3
HWND GetAncestor(HWND hwnd, UINT flags);

#define GW_HWNDFIRST 0
#define GW_HWNDLAST 1
#define GW_HWNDNEXT 2
#define GW_HWNDPREV 3
#define GW_OWNER 4
#define GW_CHILD 5
#define GW_ENABLEDPOPUP 6
// Siblings in z-order (top first), the owner or the topmost child.
HWND GetWindow(HWND hwnd, UINT command);
HWND GetTopWindow(HWND hwnd);
#define GetNextWindow(hwnd, command) GetWindow(hwnd, command)
BOOL EnumChildWindows(HWND parent, WNDENUMPROC proc, LPARAM data);
BOOL EnumWindows(WNDENUMPROC proc, LPARAM data);
// The first top-level window of the class and title (either may be null).
HWND FindWindowA(LPCSTR className, LPCSTR windowName);
// The direct child with that control id.
HWND GetDlgItem(HWND dialog, int id);
int GetDlgCtrlID(HWND hwnd);
HWND GetDesktopWindow();
// The deepest visible window under a screen point; disabled children give
// their parent, children answering HTTRANSPARENT give what lies beneath.
HWND WindowFromPoint(POINT point);
// The child of `parent` containing the point (client coordinates of the
// parent), hidden and disabled ones included; the parent itself when no
// child does, null when the point is outside the parent.
HWND ChildWindowFromPoint(HWND parent, POINT point);
#define CWP_ALL 0x0000
#define CWP_SKIPINVISIBLE 0x0001
#define CWP_SKIPDISABLED 0x0002
#define CWP_SKIPTRANSPARENT 0x0004
HWND ChildWindowFromPointEx(HWND parent, POINT point, UINT flags);

#define GWLP_WNDPROC (-4)
#define GWLP_HINSTANCE (-6)
#define GWLP_HWNDPARENT (-8)
#define GWLP_ID (-12)
#define GWL_STYLE (-16)
#define GWL_EXSTYLE (-20)
#define GWLP_USERDATA (-21)
#define GWL_WNDPROC GWLP_WNDPROC
#define GWL_HINSTANCE GWLP_HINSTANCE
#define GWL_HWNDPARENT GWLP_HWNDPARENT
#define GWL_ID GWLP_ID
#define GWL_USERDATA GWLP_USERDATA

// Window values and extra bytes (at offsets 0 .. cbWndExtra - size).
// Setting GWL_STYLE or GWL_EXSTYLE sends WM_STYLECHANGING and
// WM_STYLECHANGED.  The 32-bit forms refuse GWL_WNDPROC, GWL_HINSTANCE and
// GWL_HWNDPARENT with ERROR_INVALID_INDEX, since a pointer does not fit in
// 32 bits: use the pointer forms for them.
LONG GetWindowLongA(HWND hwnd, int index);
LONG SetWindowLongA(HWND hwnd, int index, LONG value);
LONG_PTR GetWindowLongPtrA(HWND hwnd, int index);
LONG_PTR SetWindowLongPtrA(HWND hwnd, int index, LONG_PTR value);
WORD GetWindowWord(HWND hwnd, int index);
WORD SetWindowWord(HWND hwnd, int index, WORD value);

// Text through WM_GETTEXT / WM_SETTEXT / WM_GETTEXTLENGTH.
int GetWindowTextA(HWND hwnd, LPSTR text, int size);
BOOL SetWindowTextA(HWND hwnd, LPCSTR text);
int GetWindowTextLengthA(HWND hwnd);

// Named values of a window; a name may also be an atom (MAKEINTATOM).
BOOL SetPropA(HWND hwnd, LPCSTR name, HANDLE value);
HANDLE GetPropA(HWND hwnd, LPCSTR name);
HANDLE RemovePropA(HWND hwnd, LPCSTR name);

LRESULT CallWindowProcA(WNDPROC proc, HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam);
// The default handling of every message (see defproc.cpp for the list).
LRESULT DefWindowProcA(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam);

// ---------------------------------------------------------------------------
// Activation, focus and capture

HWND GetForegroundWindow();
BOOL SetForegroundWindow(HWND hwnd);
HWND GetActiveWindow();
// Activates the top-level window: WM_NCACTIVATE and WM_ACTIVATE to the
// window losing and the one gaining activation, WM_ACTIVATEAPP when the
// application becomes active.  Returns the previously active window.
HWND SetActiveWindow(HWND hwnd);
HWND GetFocus();
// WM_KILLFOCUS to the old focus, WM_SETFOCUS to the new one (activating its
// top-level window first).  Returns the previous focus.
HWND SetFocus(HWND hwnd);
HWND GetCapture();
// Mouse messages go to the window until ReleaseCapture; the window losing
// the capture gets WM_CAPTURECHANGED.
HWND SetCapture(HWND hwnd);
BOOL ReleaseCapture();

// ---------------------------------------------------------------------------
// Messages

struct MSG {
  HWND hwnd;
  UINT message;
  WPARAM wParam;
  LPARAM lParam;
  DWORD time;
  POINT pt;
};
typedef MSG* LPMSG;

// Waits for a message: posted messages first, then WM_QUIT, input, WM_PAINT
// for invalid windows, and WM_TIMER last.  `hwnd` restricts to that window
// and its children ((HWND)-1: messages without a window); min/max to a range
// of message numbers (0, 0 = all).  0 for WM_QUIT, -1 for a bad window.
BOOL GetMessageA(LPMSG msg, HWND hwnd, UINT filterMin, UINT filterMax);
// The same without waiting: FALSE when nothing matches.  WM_QUIT is
// retrieved whatever the filter.
BOOL PeekMessageA(LPMSG msg, HWND hwnd, UINT filterMin, UINT filterMax, UINT flags);
// The first WM_KEYDOWN or WM_KEYUP of the key `vk` waiting for the thread,
// posted or typed, passing over every other message (which keeps its place
// and order); PM_REMOVE takes it out.  For a loop that must see one key
// before the keys typed ahead of it, and leave those for later.
BOOL UserPeekKeyMessage(LPMSG msg, UINT vk, UINT flags);
// The first input message (mouse or keyboard) that is not a key release
// (WM_KEYUP, WM_SYSKEYUP), passing over the releases before it, which keep
// their place and order; PM_REMOVE takes it out.  A loop that leaves the
// keys typed for later sees through the releases of keys pressed before it
// began to the input behind them.
BOOL UserPeekInputPastReleases(LPMSG msg, UINT flags);
// The next message of a loop that runs while the program is busy with an
// operation of its own (a render, a view being drawn, a press tracked on a
// bar) and leaves the keyboard to the program's own loop afterwards:
// posted messages but the keyboard's, and WM_QUIT; then input up to the
// first waiting key press (the releases of keys pressed before the
// operation pass); then the first press or release of Esc wherever it
// waits (Esc stops the operation); then paints and timers.  The keys stay
// in the queue in their order, where they are translated into characters,
// menu keys and accelerators once the operation is over, and the input
// typed after them waits behind them, so a click never overtakes the keys
// typed before it.
BOOL UserPeekLeavingKeys(LPMSG msg, UINT flags);
// The same for a modal loop that waits for its input: the next such
// message, removed, once one comes; FALSE, with nothing taken, when a key
// press waits in front of the rest of the input (the loop is to end and
// leave it to the program's loop).
BOOL UserWaitLeavingKeys(LPMSG msg);
// Posts WM_CHAR (WM_SYSCHAR) for a key press that gives a character.
BOOL TranslateMessage(const MSG* msg);
// Calls the window procedure (or the timer procedure of a WM_TIMER).
LRESULT DispatchMessageA(const MSG* msg);
// Calls the window procedure at once; HWND_BROADCAST sends to every
// top-level window.  0 for a bad window.
LRESULT SendMessageA(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam);
BOOL SendNotifyMessageA(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam);
BOOL InSendMessage();
// Queues a message for the window (null: for the thread).
BOOL PostMessageA(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam);
BOOL PostThreadMessageA(DWORD threadId, UINT message, WPARAM wParam, LPARAM lParam);
void PostQuitMessage(int exitCode);
// Waits until a message is available.
BOOL WaitMessage();
// The time and the cursor position (screen, packed x low) of the last message.
LONG GetMessageTime();
DWORD GetMessagePos();
LPARAM GetMessageExtraInfo();
// High word: the kinds of message in the queue; low word: the kinds that
// arrived since the last call (or since the last Get/PeekMessage).
DWORD GetQueueStatus(UINT flags);
// TRUE when mouse button or keyboard input waits.
BOOL GetInputState();

// ---------------------------------------------------------------------------
// Painting

struct PAINTSTRUCT {
  HDC hdc;
  BOOL fErase;
  RECT rcPaint;
  BOOL fRestore;
  BOOL fIncUpdate;
  BYTE rgbReserved[32];
};
typedef PAINTSTRUCT* LPPAINTSTRUCT;

#define RDW_INVALIDATE 0x0001
#define RDW_INTERNALPAINT 0x0002
#define RDW_ERASE 0x0004
#define RDW_VALIDATE 0x0008
#define RDW_NOINTERNALPAINT 0x0010
#define RDW_NOERASE 0x0020
#define RDW_NOCHILDREN 0x0040
#define RDW_ALLCHILDREN 0x0080
#define RDW_UPDATENOW 0x0100
#define RDW_ERASENOW 0x0200
#define RDW_FRAME 0x0400
#define RDW_NOFRAME 0x0800

// Adds to the update region (client coordinates; null = the whole client
// area).  Children are included unless the window has WS_CLIPCHILDREN.
// A null window invalidates every window.
BOOL InvalidateRect(HWND hwnd, const RECT* rect, BOOL erase);
BOOL InvalidateRgn(HWND hwnd, HRGN region, BOOL erase);
BOOL ValidateRect(HWND hwnd, const RECT* rect);
BOOL ValidateRgn(HWND hwnd, HRGN region);
// TRUE when the window needs painting; the bounds of its update region in
// client coordinates.  With `erase`, the background is erased now if needed.
BOOL GetUpdateRect(HWND hwnd, LPRECT rect, BOOL erase);
// Copies the update region into `region`; NULLREGION, SIMPLEREGION,
// COMPLEXREGION or ERROR.
int GetUpdateRgn(HWND hwnd, HRGN region, BOOL erase);
BOOL RedrawWindow(HWND hwnd, const RECT* rect, HRGN region, UINT flags);
// WM_NCPAINT when the frame needs it, the update region taken and emptied,
// WM_ERASEBKGND when asked for; a device context clipped to what needs
// painting.
HDC BeginPaint(HWND hwnd, LPPAINTSTRUCT paint);
BOOL EndPaint(HWND hwnd, const PAINTSTRUCT* paint);

#define DCX_WINDOW 0x00000001L
#define DCX_CACHE 0x00000002L
#define DCX_NORESETATTRS 0x00000004L
#define DCX_CLIPCHILDREN 0x00000008L
#define DCX_CLIPSIBLINGS 0x00000010L
#define DCX_PARENTCLIP 0x00000020L
#define DCX_EXCLUDERGN 0x00000040L
#define DCX_INTERSECTRGN 0x00000080L
#define DCX_EXCLUDEUPDATE 0x00000100L
#define DCX_INTERSECTUPDATE 0x00000200L
#define DCX_LOCKWINDOWUPDATE 0x00000400L
#define DCX_VALIDATE 0x00200000L

// A device context of the client area drawing into the window's backing
// surface (a child's goes to its top-level window's), clipped to the visible
// part as the window's styles ask.  Null = the whole screen.
HDC GetDC(HWND hwnd);
// The same over the whole window, frame included.
HDC GetWindowDC(HWND hwnd);
// `clip` is kept by the window system (it is deleted when the context is
// released) for DCX_EXCLUDERGN and DCX_INTERSECTRGN, as the platform does.
HDC GetDCEx(HWND hwnd, HRGN clip, DWORD flags);
// 1 when the context was released; a window's own context (CS_OWNDC) stays.
int ReleaseDC(HWND hwnd, HDC dc);
HWND WindowFromDC(HDC dc);
// A dotted rectangle drawn by inverting; drawing it twice removes it.
BOOL DrawFocusRect(HDC dc, const RECT* rect);

// ---------------------------------------------------------------------------
// Timers

#define USER_TIMER_MINIMUM 0x0000000A
#define USER_TIMER_MAXIMUM 0x7FFFFFFF

// A timer firing every `elapse` milliseconds of the tick count, as WM_TIMER
// from the queue or a call of `proc`.  With a window, the id is the caller's
// (an existing timer of that id is replaced) and the result is that id; with
// no window a new id is returned.
UINT_PTR SetTimer(HWND hwnd, UINT_PTR id, UINT elapse, TIMERPROC proc);
BOOL KillTimer(HWND hwnd, UINT_PTR id);

// ---------------------------------------------------------------------------
// Keyboard and mouse state

BOOL GetCursorPos(LPPOINT point);
// Moves the cursor, which makes a mouse move for the window under it.
BOOL SetCursorPos(int x, int y);
BOOL ClipCursor(const RECT* rect);
BOOL GetClipCursor(LPRECT rect);
// The state of a key as of the last message taken from the queue: bit 15
// down, bit 0 toggled.
SHORT GetKeyState(int vk);
// The state of the key now: bit 15 down, bit 0 pressed since the last call.
SHORT GetAsyncKeyState(int vk);
BOOL GetKeyboardState(BYTE* state);
UINT GetDoubleClickTime();
BOOL SetDoubleClickTime(UINT milliseconds);
// The key (low byte) and shift state (high byte: 1 Shift, 2 Ctrl) that type
// the character on the built-in US layout; -1 when none does.
SHORT VkKeyScanA(CHAR ch);
#define MAPVK_VK_TO_VSC 0
#define MAPVK_VSC_TO_VK 1
#define MAPVK_VK_TO_CHAR 2
UINT MapVirtualKeyA(UINT code, UINT mapType);

// ---------------------------------------------------------------------------
// Cursors and icons

#define IDC_ARROW MAKEINTRESOURCEA(32512)
#define IDC_IBEAM MAKEINTRESOURCEA(32513)
#define IDC_WAIT MAKEINTRESOURCEA(32514)
#define IDC_CROSS MAKEINTRESOURCEA(32515)
#define IDC_UPARROW MAKEINTRESOURCEA(32516)
#define IDC_SIZE MAKEINTRESOURCEA(32640)
#define IDC_ICON MAKEINTRESOURCEA(32641)
#define IDC_SIZENWSE MAKEINTRESOURCEA(32642)
#define IDC_SIZENESW MAKEINTRESOURCEA(32643)
#define IDC_SIZEWE MAKEINTRESOURCEA(32644)
#define IDC_SIZENS MAKEINTRESOURCEA(32645)
#define IDC_SIZEALL MAKEINTRESOURCEA(32646)
#define IDC_NO MAKEINTRESOURCEA(32648)
#define IDC_HAND MAKEINTRESOURCEA(32649)
#define IDC_APPSTARTING MAKEINTRESOURCEA(32650)
#define IDC_HELP MAKEINTRESOURCEA(32651)

#define IDI_APPLICATION MAKEINTRESOURCEA(32512)
#define IDI_HAND MAKEINTRESOURCEA(32513)
#define IDI_QUESTION MAKEINTRESOURCEA(32514)
#define IDI_EXCLAMATION MAKEINTRESOURCEA(32515)
#define IDI_ASTERISK MAKEINTRESOURCEA(32516)
#define IDI_WINLOGO MAKEINTRESOURCEA(32517)
#define IDI_WARNING IDI_EXCLAMATION
#define IDI_ERROR IDI_HAND
#define IDI_INFORMATION IDI_ASTERISK

// The stock cursors (null instance, an IDC_ number): one fixed handle each.
// With a module: its cursor (icon) resource of that number, shared, at the
// system size (resload.h); null with ERROR_RESOURCE_NAME_NOT_FOUND.
HCURSOR LoadCursorA(HINSTANCE instance, LPCSTR name);
HICON LoadIconA(HINSTANCE instance, LPCSTR name);
// Records the current cursor and returns the previous one.
HCURSOR SetCursor(HCURSOR cursor);
HCURSOR GetCursor();
// Raises or lowers the display count (the cursor shows while it is >= 0)
// and returns the new count.
int ShowCursor(BOOL show);
BOOL DestroyCursor(HCURSOR cursor);
BOOL DestroyIcon(HICON icon);

// ---------------------------------------------------------------------------
// Message boxes and beeps

#define MB_OK 0x00000000L
#define MB_OKCANCEL 0x00000001L
#define MB_ABORTRETRYIGNORE 0x00000002L
#define MB_YESNOCANCEL 0x00000003L
#define MB_YESNO 0x00000004L
#define MB_RETRYCANCEL 0x00000005L
#define MB_CANCELTRYCONTINUE 0x00000006L
#define MB_ICONHAND 0x00000010L
#define MB_ICONQUESTION 0x00000020L
#define MB_ICONEXCLAMATION 0x00000030L
#define MB_ICONASTERISK 0x00000040L
#define MB_ICONWARNING MB_ICONEXCLAMATION
#define MB_ICONERROR MB_ICONHAND
#define MB_ICONINFORMATION MB_ICONASTERISK
#define MB_ICONSTOP MB_ICONHAND
#define MB_DEFBUTTON1 0x00000000L
#define MB_DEFBUTTON2 0x00000100L
#define MB_DEFBUTTON3 0x00000200L
#define MB_DEFBUTTON4 0x00000300L
#define MB_APPLMODAL 0x00000000L
#define MB_SYSTEMMODAL 0x00001000L
#define MB_TASKMODAL 0x00002000L
#define MB_HELP 0x00004000L
#define MB_SETFOREGROUND 0x00010000L
#define MB_TOPMOST 0x00040000L
#define MB_TYPEMASK 0x0000000FL
#define MB_ICONMASK 0x000000F0L
#define MB_DEFMASK 0x00000F00L

#define IDOK 1
#define IDCANCEL 2
#define IDABORT 3
#define IDRETRY 4
#define IDIGNORE 5
#define IDYES 6
#define IDNO 7
#define IDCLOSE 8
#define IDHELP 9
#define IDTRYAGAIN 10
#define IDCONTINUE 11

// Shows a modal message box over `owner` and returns the id of the button
// chosen (see msgbox.cpp for how the headless system answers).
int MessageBoxA(HWND owner, LPCSTR text, LPCSTR caption, UINT type);
// The sound of a message box kind (MB_ICON..., MB_OK, or 0xFFFFFFFF).
BOOL MessageBeep(UINT type);

// ---------------------------------------------------------------------------
// System metrics and colours

#define SM_CXSCREEN 0
#define SM_CYSCREEN 1
#define SM_CXVSCROLL 2
#define SM_CYHSCROLL 3
#define SM_CYCAPTION 4
#define SM_CXBORDER 5
#define SM_CYBORDER 6
#define SM_CXDLGFRAME 7
#define SM_CYDLGFRAME 8
#define SM_CYVTHUMB 9
#define SM_CXHTHUMB 10
#define SM_CXICON 11
#define SM_CYICON 12
#define SM_CXCURSOR 13
#define SM_CYCURSOR 14
#define SM_CYMENU 15
#define SM_CXFULLSCREEN 16
#define SM_CYFULLSCREEN 17
#define SM_CYKANJIWINDOW 18
#define SM_MOUSEPRESENT 19
#define SM_CYVSCROLL 20
#define SM_CXHSCROLL 21
#define SM_DEBUG 22
#define SM_SWAPBUTTON 23
#define SM_CXMIN 28
#define SM_CYMIN 29
#define SM_CXSIZE 30
#define SM_CYSIZE 31
#define SM_CXFRAME 32
#define SM_CYFRAME 33
#define SM_CXMINTRACK 34
#define SM_CYMINTRACK 35
#define SM_CXDOUBLECLK 36
#define SM_CYDOUBLECLK 37
#define SM_CXICONSPACING 38
#define SM_CYICONSPACING 39
#define SM_MENUDROPALIGNMENT 40
#define SM_CMOUSEBUTTONS 43
#define SM_CXFIXEDFRAME SM_CXDLGFRAME
#define SM_CYFIXEDFRAME SM_CYDLGFRAME
#define SM_CXSIZEFRAME SM_CXFRAME
#define SM_CYSIZEFRAME SM_CYFRAME
#define SM_CXEDGE 45
#define SM_CYEDGE 46
#define SM_CXMINSPACING 47
#define SM_CYMINSPACING 48
#define SM_CXSMICON 49
#define SM_CYSMICON 50
#define SM_CYSMCAPTION 51
#define SM_CXSMSIZE 52
#define SM_CYSMSIZE 53
#define SM_CXMENUSIZE 54
#define SM_CYMENUSIZE 55
#define SM_CXMINIMIZED 57
#define SM_CYMINIMIZED 58
#define SM_CXMAXTRACK 59
#define SM_CYMAXTRACK 60
#define SM_CXMAXIMIZED 61
#define SM_CYMAXIMIZED 62
#define SM_CXDRAG 68
#define SM_CYDRAG 69
#define SM_CXMENUCHECK 71
#define SM_CYMENUCHECK 72
#define SM_MOUSEWHEELPRESENT 75
#define SM_XVIRTUALSCREEN 76
#define SM_YVIRTUALSCREEN 77
#define SM_CXVIRTUALSCREEN 78
#define SM_CYVIRTUALSCREEN 79
#define SM_CMONITORS 80

// Fixed metrics of the plain look, and the screen size of UserSetScreenSize.
int GetSystemMetrics(int index);

#define COLOR_SCROLLBAR 0
#define COLOR_BACKGROUND 1
#define COLOR_DESKTOP COLOR_BACKGROUND
#define COLOR_ACTIVECAPTION 2
#define COLOR_INACTIVECAPTION 3
#define COLOR_MENU 4
#define COLOR_WINDOW 5
#define COLOR_WINDOWFRAME 6
#define COLOR_MENUTEXT 7
#define COLOR_WINDOWTEXT 8
#define COLOR_CAPTIONTEXT 9
#define COLOR_ACTIVEBORDER 10
#define COLOR_INACTIVEBORDER 11
#define COLOR_APPWORKSPACE 12
#define COLOR_HIGHLIGHT 13
#define COLOR_HIGHLIGHTTEXT 14
#define COLOR_BTNFACE 15
#define COLOR_3DFACE COLOR_BTNFACE
#define COLOR_BTNSHADOW 16
#define COLOR_3DSHADOW COLOR_BTNSHADOW
#define COLOR_GRAYTEXT 17
#define COLOR_BTNTEXT 18
#define COLOR_INACTIVECAPTIONTEXT 19
#define COLOR_BTNHIGHLIGHT 20
#define COLOR_3DHILIGHT COLOR_BTNHIGHLIGHT
#define COLOR_3DHIGHLIGHT COLOR_BTNHIGHLIGHT
#define COLOR_3DDKSHADOW 21
#define COLOR_3DLIGHT 22
#define COLOR_INFOTEXT 23
#define COLOR_INFOBK 24
#define COLOR_HOTLIGHT 26
#define COLOR_GRADIENTACTIVECAPTION 27
#define COLOR_GRADIENTINACTIVECAPTION 28

// The colours of the plain look; 0 for an unknown index.
DWORD GetSysColor(int index);
// A solid brush of the colour, owned by the window system (never deleted).
HBRUSH GetSysColorBrush(int index);

// ---------------------------------------------------------------------------
// Extras of this window system (not in the platform's interface)

struct GdiSurface;

// The size of the screen for GetSystemMetrics, the desktop window and
// maximised windows (1024 x 768 until set).
void UserSetScreenSize(int width, int height);
// `rect` (a top-level window's, in screen coordinates) moved into the work
// area (SPI_GETWORKAREA), and for a window the user can size (`sizable`)
// made no larger than the area; one larger than the area that cannot be
// sized keeps its size with its top-left corner at the area's.
RECT UserFitToWorkArea(const RECT& rect, BOOL sizable);
// The backing surface that the window's device contexts draw into: the
// window's own for a top-level window, its top-level window's for a child.
// `origin` (may be null) receives where the window's top-left corner lies in
// that surface.  FALSE for a bad window.
BOOL UserGetWindowSurface(HWND hwnd, GdiSurface* surface, POINT* origin = nullptr);
// For a presenter whose display server can read this process's memory:
// the System V shared memory segment that holds the backing surface of the
// window (its top-level window's for a child), so that the server reads the
// pixels where they are drawn.  The first call moves the surface into the
// segment, at the same address (device contexts keep it); the segment is
// already marked for removal and goes once the window and the server have
// both let it go.  A process forked later gets a private copy of the pixels
// (what it draws stays its own).  -1 when the surface cannot be shared.
int UserShareWindowSurface(HWND hwnd);
// Destroys every window, unregisters every class and clears the queue, the
// timers, the input state, the cursor and the recorded message boxes: the
// state of a freshly started window system.
void UserResetState();

// ---------------------------------------------------------------------------
// Owner-drawn controls (WM_DRAWITEM, WM_MEASUREITEM, WM_COMPAREITEM,
// WM_DELETEITEM)

#define ODT_MENU 1
#define ODT_LISTBOX 2
#define ODT_COMBOBOX 3
#define ODT_BUTTON 4
#define ODT_STATIC 5

#define ODA_DRAWENTIRE 0x0001
#define ODA_SELECT 0x0002
#define ODA_FOCUS 0x0004

#define ODS_SELECTED 0x0001
#define ODS_GRAYED 0x0002
#define ODS_DISABLED 0x0004
#define ODS_CHECKED 0x0008
#define ODS_FOCUS 0x0010
#define ODS_DEFAULT 0x0020
#define ODS_COMBOBOXEDIT 0x1000
#define ODS_HOTLIGHT 0x0040
#define ODS_INACTIVE 0x0080
#define ODS_NOACCEL 0x0100
#define ODS_NOFOCUSRECT 0x0200

struct DRAWITEMSTRUCT {
  UINT CtlType;
  UINT CtlID;
  UINT itemID;
  UINT itemAction;
  UINT itemState;
  HWND hwndItem;
  HDC hDC;
  RECT rcItem;
  ULONG_PTR itemData;
};
typedef DRAWITEMSTRUCT* LPDRAWITEMSTRUCT;

struct MEASUREITEMSTRUCT {
  UINT CtlType;
  UINT CtlID;
  UINT itemID;
  UINT itemWidth;
  UINT itemHeight;
  ULONG_PTR itemData;
};
typedef MEASUREITEMSTRUCT* LPMEASUREITEMSTRUCT;

struct COMPAREITEMSTRUCT {
  UINT CtlType;
  UINT CtlID;
  HWND hwndItem;
  UINT itemID1;
  ULONG_PTR itemData1;
  UINT itemID2;
  ULONG_PTR itemData2;
  DWORD dwLocaleId;
};
typedef COMPAREITEMSTRUCT* LPCOMPAREITEMSTRUCT;

struct DELETEITEMSTRUCT {
  UINT CtlType;
  UINT CtlID;
  UINT itemID;
  HWND hwndItem;
  ULONG_PTR itemData;
};
typedef DELETEITEMSTRUCT* LPDELETEITEMSTRUCT;

// ---------------------------------------------------------------------------
// Window placement (placement.cpp)

#define WPF_SETMINPOSITION 0x0001
#define WPF_RESTORETOMAXIMIZED 0x0002

struct WINDOWPLACEMENT {
  UINT length;
  UINT flags;
  UINT showCmd;
  POINT ptMinPosition;
  POINT ptMaxPosition;
  RECT rcNormalPosition;
};
typedef WINDOWPLACEMENT* LPWINDOWPLACEMENT;

// The show state (SW_SHOWMINIMIZED, SW_SHOWMAXIMIZED or SW_SHOWNORMAL), the
// minimised and maximised positions (-1, -1: none kept) and the normal
// rectangle, which a minimised or maximised window keeps from before.
// FALSE for a bad window or a null record.
BOOL GetWindowPlacement(HWND hwnd, WINDOWPLACEMENT* placement);
// Sets the normal rectangle and then shows the window by showCmd; a
// minimised or maximised window only keeps the rectangle for its restore.
BOOL SetWindowPlacement(HWND hwnd, const WINDOWPLACEMENT* placement);
