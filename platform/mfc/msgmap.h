// Message maps: each window class lists the messages it handles, and the
// window object's WindowProc walks the lists of its class and then of each
// base class until an entry matches (derived entries come first, so a
// derived class overrides its base's handler for the same message).
//
//   class CMyWnd : public CWnd {
//    protected:
//     afx_msg void OnPaint();
//     afx_msg void OnApply();
//     DECLARE_MESSAGE_MAP()
//   };
//   BEGIN_MESSAGE_MAP(CMyWnd, CWnd)
//     ON_WM_PAINT()
//     ON_COMMAND(IDC_APPLY, OnApply)
//   END_MESSAGE_MAP()
//
// An entry holds a small adaptor (a lambda made by the entry macro) that
// casts the object to the map's class and unpacks wParam/lParam into the
// handler's typed arguments, so a handler of the wrong signature does not
// compile.  Handlers are named without '&' and without or with their class
// (OnApply or CMyWnd::OnApply); the call is an ordinary member call, so a
// virtual handler dispatches as usual.
#pragma once

#include "platform/base/windef.h"
#include "platform/comctl/commctrl.h"
#include "platform/user/wincalls.h"
#include "platform/user/winmsg.h"
#include "platform/user/winuser.h"

class CWnd;

// Marks message handlers in class declarations (no effect).
#define afx_msg

// A point with constructors (as the handlers receive it).
struct CPoint : public POINT {
  CPoint() : POINT{0, 0} {}
  CPoint(int initX, int initY) : POINT{initX, initY} {}
  CPoint(POINT pt) : POINT(pt) {}  // NOLINT: converts like the point it holds
  // From a packed lParam: signed low word x, signed high word y.
  explicit CPoint(DWORD packed) : POINT{short(LOWORD(packed)), short(HIWORD(packed))} {}
  bool operator==(const CPoint& o) const { return x == o.x && y == o.y; }
};

// Calls the handler of an entry: TRUE when it handled the message (the
// answer in *pResult).  nID is the control or command id of WM_COMMAND and
// WM_NOTIFY, 0 otherwise.
typedef BOOL (*AFX_PMSG_ADAPTOR)(CWnd* self, UINT message, UINT nID, WPARAM wParam, LPARAM lParam,
                                 LRESULT* pResult);

// One entry: WM_COMMAND and WM_NOTIFY entries match the notification code
// and a control id range; other entries match the message alone.  The
// list ends with an entry of a null adaptor.
struct AFX_MSGMAP_ENTRY {
  UINT nMessage;
  UINT nCode;
  UINT nID;
  UINT nLastID;
  AFX_PMSG_ADAPTOR pfn;
};

struct AFX_MSGMAP {
  const AFX_MSGMAP* (*pfnGetBaseMap)();  // null for the root
  const AFX_MSGMAP_ENTRY* lpEntries;
};

// WM_COMMAND from a menu or an accelerator matches code CN_COMMAND.
#define CN_COMMAND 0

#define DECLARE_MESSAGE_MAP()                           \
 protected:                                             \
  static const AFX_MSGMAP* GetThisMessageMap();         \
  const AFX_MSGMAP* GetMessageMap() const override;     \
                                                        \
 protected:

#define BEGIN_MESSAGE_MAP(theClass, baseClass)                                      \
  const AFX_MSGMAP* theClass::GetMessageMap() const { return GetThisMessageMap(); } \
  const AFX_MSGMAP* theClass::GetThisMessageMap() {                                 \
    typedef theClass ThisClass;                                                     \
    typedef baseClass TheBaseClass;                                                 \
    static const AFX_MSGMAP_ENTRY kEntries[] = {
#define END_MESSAGE_MAP()                                                            \
  {0, 0, 0, 0, nullptr}};                                                            \
  static const AFX_MSGMAP kMap = {&TheBaseClass::GetThisMessageMap, &kEntries[0]};   \
  return &kMap;                                                                      \
  }

// An entry whose adaptor body sees `self` (the map's class), message, nID,
// wParam, lParam and pResult, and answers TRUE when handled.
#define KINRA_MSG_ENTRY(msg, code, id, lastId, body)                                              \
  {UINT(msg), UINT(code), UINT(id), UINT(lastId),                                                 \
   [](CWnd* kinraWnd, UINT message, UINT nID, WPARAM wParam, LPARAM lParam, LRESULT* pResult) -> BOOL { \
     ThisClass* self = static_cast<ThisClass*>(kinraWnd);                                        \
     (void)self; (void)message; (void)nID; (void)wParam; (void)lParam; (void)pResult;             \
     body                                                                                         \
   }},

#define KINRA_POINT_OF(lParam) CPoint(DWORD(lParam))

// int OnCreate(LPCREATESTRUCTA): -1 stops the creation.
#define ON_WM_CREATE() \
  KINRA_MSG_ENTRY(WM_CREATE, 0, 0, 0, *pResult = self->OnCreate(reinterpret_cast<LPCREATESTRUCTA>(lParam)); return TRUE;)
// void OnDestroy()
#define ON_WM_DESTROY() KINRA_MSG_ENTRY(WM_DESTROY, 0, 0, 0, self->OnDestroy(); *pResult = 0; return TRUE;)
// void OnPaint()
#define ON_WM_PAINT() KINRA_MSG_ENTRY(WM_PAINT, 0, 0, 0, self->OnPaint(); *pResult = 0; return TRUE;)
// void OnSize(UINT nType, int cx, int cy)
#define ON_WM_SIZE()                                                                                         \
  KINRA_MSG_ENTRY(WM_SIZE, 0, 0, 0, self->OnSize(UINT(wParam), int(LOWORD(lParam)), int(HIWORD(lParam))); \
                  *pResult = 0; return TRUE;)
// void OnMove(int x, int y): signed client coordinates of the window's origin.
#define ON_WM_MOVE()                                                                                   \
  KINRA_MSG_ENTRY(WM_MOVE, 0, 0, 0, self->OnMove(int(short(LOWORD(lParam))), int(short(HIWORD(lParam)))); \
                  *pResult = 0; return TRUE;)
// void OnXxx(UINT nFlags, CPoint point) for the mouse messages.
#define KINRA_MOUSE_ENTRY(msg, fn) \
  KINRA_MSG_ENTRY(msg, 0, 0, 0, self->fn(UINT(wParam), KINRA_POINT_OF(lParam)); *pResult = 0; return TRUE;)
#define ON_WM_LBUTTONDOWN() KINRA_MOUSE_ENTRY(WM_LBUTTONDOWN, OnLButtonDown)
#define ON_WM_LBUTTONUP() KINRA_MOUSE_ENTRY(WM_LBUTTONUP, OnLButtonUp)
#define ON_WM_LBUTTONDBLCLK() KINRA_MOUSE_ENTRY(WM_LBUTTONDBLCLK, OnLButtonDblClk)
#define ON_WM_RBUTTONDOWN() KINRA_MOUSE_ENTRY(WM_RBUTTONDOWN, OnRButtonDown)
#define ON_WM_RBUTTONUP() KINRA_MOUSE_ENTRY(WM_RBUTTONUP, OnRButtonUp)
#define ON_WM_MOUSEMOVE() KINRA_MOUSE_ENTRY(WM_MOUSEMOVE, OnMouseMove)
// void OnTimer(UINT_PTR nIDEvent)
#define ON_WM_TIMER() KINRA_MSG_ENTRY(WM_TIMER, 0, 0, 0, self->OnTimer(UINT_PTR(wParam)); *pResult = 0; return TRUE;)
// void OnClose()
#define ON_WM_CLOSE() KINRA_MSG_ENTRY(WM_CLOSE, 0, 0, 0, self->OnClose(); *pResult = 0; return TRUE;)
// void OnContextMenu(CWnd* pWnd, CPoint pos): pos in screen coordinates.
#define ON_WM_CONTEXTMENU()                                                                        \
  KINRA_MSG_ENTRY(WM_CONTEXTMENU, 0, 0, 0,                                                         \
                  self->OnContextMenu(CWnd::FromHandle(reinterpret_cast<HWND>(wParam)), KINRA_POINT_OF(lParam)); \
                  *pResult = 0; return TRUE;)
// BOOL OnHelpInfo(HELPINFO* pHelpInfo)
#define ON_WM_HELPINFO() \
  KINRA_MSG_ENTRY(WM_HELP, 0, 0, 0, *pResult = self->OnHelpInfo(reinterpret_cast<HELPINFO*>(lParam)); return TRUE;)
// HBRUSH OnCtlColor(HDC hDC, CWnd* pWnd, UINT nCtlColor) for every
// WM_CTLCOLOR... message; nCtlColor is one of the CTLCOLOR_ codes.
#define KINRA_CTLCOLOR_ENTRY(msg)                                                                          \
  KINRA_MSG_ENTRY(msg, 0, 0, 0,                                                                            \
                  *pResult = reinterpret_cast<LRESULT>(self->OnCtlColor(                                   \
                      reinterpret_cast<HDC>(wParam), CWnd::FromHandle(reinterpret_cast<HWND>(lParam)),     \
                      UINT(message - WM_CTLCOLORMSGBOX)));                                                 \
                  return TRUE;)
#define ON_WM_CTLCOLOR()                                                                                \
  KINRA_CTLCOLOR_ENTRY(WM_CTLCOLORMSGBOX) KINRA_CTLCOLOR_ENTRY(WM_CTLCOLOREDIT)                         \
  KINRA_CTLCOLOR_ENTRY(WM_CTLCOLORLISTBOX) KINRA_CTLCOLOR_ENTRY(WM_CTLCOLORBTN)                         \
  KINRA_CTLCOLOR_ENTRY(WM_CTLCOLORDLG) KINRA_CTLCOLOR_ENTRY(WM_CTLCOLORSCROLLBAR)                       \
  KINRA_CTLCOLOR_ENTRY(WM_CTLCOLORSTATIC)
// LRESULT OnNcHitTest(CPoint point): point in screen coordinates.
#define ON_WM_NCHITTEST() \
  KINRA_MSG_ENTRY(WM_NCHITTEST, 0, 0, 0, *pResult = LRESULT(self->OnNcHitTest(KINRA_POINT_OF(lParam))); return TRUE;)
// BOOL OnSetCursor(CWnd* pWnd, UINT nHitTest, UINT message)
#define ON_WM_SETCURSOR()                                                                                 \
  KINRA_MSG_ENTRY(WM_SETCURSOR, 0, 0, 0,                                                                  \
                  *pResult = self->OnSetCursor(CWnd::FromHandle(reinterpret_cast<HWND>(wParam)),          \
                                               UINT(short(LOWORD(lParam))), UINT(HIWORD(lParam)));        \
                  return TRUE;)

// void OnSetFocus(CWnd* pOldWnd), void OnKillFocus(CWnd* pNewWnd)
#define ON_WM_SETFOCUS()                                                                                        \
  KINRA_MSG_ENTRY(WM_SETFOCUS, 0, 0, 0, self->OnSetFocus(CWnd::FromHandle(reinterpret_cast<HWND>(wParam)));      \
                  *pResult = 0; return TRUE;)
#define ON_WM_KILLFOCUS()                                                                                       \
  KINRA_MSG_ENTRY(WM_KILLFOCUS, 0, 0, 0, self->OnKillFocus(CWnd::FromHandle(reinterpret_cast<HWND>(wParam)));    \
                  *pResult = 0; return TRUE;)
// void OnWindowPosChanging(WINDOWPOS*), void OnWindowPosChanged(WINDOWPOS*)
#define ON_WM_WINDOWPOSCHANGING()                                                                         \
  KINRA_MSG_ENTRY(WM_WINDOWPOSCHANGING, 0, 0, 0, self->OnWindowPosChanging(reinterpret_cast<WINDOWPOS*>(lParam)); \
                  *pResult = 0; return TRUE;)
#define ON_WM_WINDOWPOSCHANGED()                                                                        \
  KINRA_MSG_ENTRY(WM_WINDOWPOSCHANGED, 0, 0, 0, self->OnWindowPosChanged(reinterpret_cast<WINDOWPOS*>(lParam)); \
                  *pResult = 0; return TRUE;)
// void OnNcXxx(UINT nHitTest, CPoint point): point in screen coordinates.
#define KINRA_NCMOUSE_ENTRY(msg, fn) \
  KINRA_MSG_ENTRY(msg, 0, 0, 0, self->fn(UINT(wParam), KINRA_POINT_OF(lParam)); *pResult = 0; return TRUE;)
#define ON_WM_NCLBUTTONDOWN() KINRA_NCMOUSE_ENTRY(WM_NCLBUTTONDOWN, OnNcLButtonDown)
#define ON_WM_NCLBUTTONDBLCLK() KINRA_NCMOUSE_ENTRY(WM_NCLBUTTONDBLCLK, OnNcLButtonDblClk)
#define ON_WM_NCMOUSEMOVE() KINRA_NCMOUSE_ENTRY(WM_NCMOUSEMOVE, OnNcMouseMove)
#define ON_WM_RBUTTONDBLCLK() KINRA_MOUSE_ENTRY(WM_RBUTTONDBLCLK, OnRButtonDblClk)
// BOOL OnEraseBkgnd(HDC hDC): non-zero when the background was erased.
#define ON_WM_ERASEBKGND() \
  KINRA_MSG_ENTRY(WM_ERASEBKGND, 0, 0, 0, *pResult = self->OnEraseBkgnd(reinterpret_cast<HDC>(wParam)); return TRUE;)

// void OnInitMenuPopup(HMENU hPopup, UINT nIndex, BOOL bSysMenu): a popup opens.
#define ON_WM_INITMENUPOPUP()                                                                         \
  KINRA_MSG_ENTRY(WM_INITMENUPOPUP, 0, 0, 0,                                                          \
                  self->OnInitMenuPopup(reinterpret_cast<HMENU>(wParam), UINT(LOWORD(lParam)),        \
                                        BOOL(HIWORD(lParam) != 0));                                   \
                  *pResult = 0; return TRUE;)
// void OnMenuSelect(UINT nItemID, UINT nFlags, HMENU hMenu): the item (or
// popup position) under the selection; nFlags 0xFFFF with a null menu
// when the menu closes.
#define ON_WM_MENUSELECT()                                                                            \
  KINRA_MSG_ENTRY(WM_MENUSELECT, 0, 0, 0,                                                             \
                  self->OnMenuSelect(UINT(LOWORD(wParam)), UINT(HIWORD(wParam)),                      \
                                     reinterpret_cast<HMENU>(lParam));                                \
                  *pResult = 0; return TRUE;)

// void fn(): WM_COMMAND of the id with notification code 0 (menus,
// accelerators and BN_CLICKED).
#define ON_COMMAND(id, memberFxn) KINRA_MSG_ENTRY(WM_COMMAND, CN_COMMAND, id, id, self->memberFxn(); return TRUE;)
// void fn(UINT nID): WM_COMMAND code 0 of any id from id to idLast.
#define ON_COMMAND_RANGE(id, idLast, memberFxn) \
  KINRA_MSG_ENTRY(WM_COMMAND, CN_COMMAND, id, idLast, self->memberFxn(nID); return TRUE;)
// void fn(): WM_COMMAND of a control with that notification code.
#define ON_CONTROL(wNotifyCode, id, memberFxn) \
  KINRA_MSG_ENTRY(WM_COMMAND, wNotifyCode, id, id, self->memberFxn(); return TRUE;)
#define ON_BN_CLICKED(id, memberFxn) ON_CONTROL(BN_CLICKED, id, memberFxn)
// void fn(NMHDR* pNotifyStruct, LRESULT* pResult): WM_NOTIFY of the code
// from the control id.
#define ON_NOTIFY(wNotifyCode, id, memberFxn)                                                          \
  KINRA_MSG_ENTRY(WM_NOTIFY, wNotifyCode, id, id,                                                      \
                  *pResult = 0; self->memberFxn(reinterpret_cast<NMHDR*>(lParam), pResult); return TRUE;)
// LRESULT fn(WPARAM, LPARAM): any message, typically a private one
// (WM_USER or WM_APP based).
#define ON_MESSAGE(msg, memberFxn) \
  KINRA_MSG_ENTRY(msg, 0, 0, 0, *pResult = self->memberFxn(wParam, lParam); return TRUE;)

// The nCtlColor codes of OnCtlColor (the WM_CTLCOLOR... message's place).
#define CTLCOLOR_MSGBOX 0
#define CTLCOLOR_EDIT 1
#define CTLCOLOR_LISTBOX 2
#define CTLCOLOR_BTN 3
#define CTLCOLOR_DLG 4
#define CTLCOLOR_SCROLLBAR 5
#define CTLCOLOR_STATIC 6
