// Window hooks: message filters that modal loops (dialogs, menus, the
// moving and sizing of windows) call, and the hook chains behind them.
#pragma once

#include "platform/user/winuser.h"

// Message filter codes passed by the modal loops.
#define MSGF_DIALOGBOX 0
#define MSGF_MESSAGEBOX 1
#define MSGF_MENU 2
#define MSGF_MOVE 3
#define MSGF_SIZE 4
#define MSGF_SCROLLBAR 5
#define MSGF_NEXTWINDOW 6
#define MSGF_USER 4096

// Passes a message a modal loop took to the WH_SYSMSGFILTER hooks, then the
// WH_MSGFILTER hooks; TRUE when a hook handled it (the loop then does not
// process it).
BOOL CallMsgFilterA(LPMSG msg, int code);

#define WH_MSGFILTER (-1)
#define WH_KEYBOARD 2
#define WH_GETMESSAGE 3
#define WH_CALLWNDPROC 4
#define WH_CBT 5
#define WH_SYSMSGFILTER 6
#define WH_MOUSE 7

#define HC_ACTION 0

struct HHOOK__;
typedef HHOOK__* HHOOK;
typedef LRESULT (*HOOKPROC)(int code, WPARAM wParam, LPARAM lParam);

// Installs a hook at the head of its chain.  WH_MSGFILTER and
// WH_SYSMSGFILTER are called by CallMsgFilterA; WH_CBT is called with
// HCBT_CREATEWND only; other kinds are kept but never called.  `threadId` 0 or the user-interface thread.  Null with
// ERROR_INVALID_PARAMETER for an unknown kind or a missing procedure.
HHOOK SetWindowsHookExA(int kind, HOOKPROC proc, HINSTANCE module, DWORD threadId);
// Removes the hook (safe while its chain is being called).
BOOL UnhookWindowsHookEx(HHOOK hook);
// Calls the next hook of the chain after `hook`; 0 at the end of the chain.
LRESULT CallNextHookEx(HHOOK hook, int code, WPARAM wParam, LPARAM lParam);

// WH_CBT: a window is being made.  wParam is the new window, lParam a
// CBT_CREATEWNDA.  The hook runs before the window's first message
// (WM_GETMINMAXINFO or WM_NCCREATE), so it may subclass the window; a
// non-zero answer cancels the creation (CreateWindowExA gives null).
#define HCBT_CREATEWND 3

struct CBT_CREATEWNDA {
  LPCREATESTRUCTA lpcs;
  HWND hwndInsertAfter;
};
