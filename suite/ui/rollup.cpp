// WRollup: construction, the window's creation (caption taken off, kept
// rollups), the message callback, closing, focus handling and help.
#include "suite/ui/rollup.h"

#include <algorithm>
#include <cstring>

#include "platform/base/winbase.h"
#include "platform/resource/libloader.h"
#include "platform/mfc/app.h"
#include "platform/user/controls.h"
#include "platform/user/winuser.h"
#include "suite/runtime/dlgutil.h"
#include "suite/runtime/reslib.h"
#include "suite/runtime/sysutil.h"
#include "suite/runtime/uires.h"
#include "suite/ui/group.h"
#include "suite/ui/settings.h"

// Runs one captionless rollup dialog from construction to destruction and routes its messages.
// WindowProc sees them first: it offers them to the optional callback, and what the callback
// declines with kRollupDefault goes on to the message map. OnNcCreate reshapes the window while it
// is being created. The handlers for clicks, commands and keys use m_bKeepFocus and the group's
// m_bStayOpen to decide whether the focus goes back to the frame. Since a message may destroy the
// window and delete the object, code that continues after such a call first looks up the saved
// handle and compares the result with this.
IMPLEMENT_SERIAL(WRollup, WDialog, 1)

namespace {

// Text `id` of the resource library; false when the library has none.
bool LoadLibraryText(UINT id, CString& out) {
  HINSTANCE module = RtResourceInstance();
  if (!module) return false;
  char buf[256];
  // LoadStringA returns 0 both for an empty text and for a missing one. Clearing the error first
  // lets the last error tell them apart, so an empty text counts as found.
  SetLastError(ERROR_SUCCESS);
  int n = LoadStringA(module, id, buf, sizeof buf);
  if (n == 0 && GetLastError() != ERROR_SUCCESS) return false;
  out = CString(buf, n);
  return true;
}

// Windows class names ignore case, hence CompareNoCase. A window whose class cannot be read counts
// as no match.
bool ClassIs(HWND hwnd, const char* name) {
  char cls[64];
  if (!GetClassNameA(hwnd, cls, sizeof cls)) return false;
  return CString(cls).CompareNoCase(name) == 0;
}

}  // namespace

BEGIN_MESSAGE_MAP(WRollup, WDialog)
  ON_MESSAGE(WM_NCCREATE, OnNcCreate)
  ON_COMMAND(ID_GROUP_CLOSE, OnClose)
  ON_MESSAGE(WM_MEASUREITEM, OnOwnerDraw)
  ON_MESSAGE(WM_DRAWITEM, OnOwnerDraw)
  ON_MESSAGE(WM_LBUTTONUP, OnLButtonUpMsg)
  ON_MESSAGE(WM_HELP, OnHelpMsg)
  ON_MESSAGE(WM_CONTEXTMENU, OnContextMenuMsg)
  ON_MESSAGE(WM_ROLLUP_BUSYON, OnBusyOn)
  ON_MESSAGE(WM_ROLLUP_BUSYOFF, OnBusyOff)
  ON_WM_DESTROY()
  ON_MESSAGE(WM_SETFOCUS, OnSetFocusMsg)
END_MESSAGE_MAP()

WRollup::WRollup()
    : m_nRollupId(0),
      m_nTemplateId(0),
      m_nCommandId(0),
      m_bOpen(FALSE),
      m_nUserWord(0),
      m_bSizable(FALSE),
      m_rcInitial{0, 0, 0, 0},
      m_rcSaved{0, 0, 0, 0},
      m_bKeepFocus(TRUE),
      m_nKeepMarker(0),
      m_bDestroyOnClose(TRUE),
      m_pfnCallback(nullptr),
      m_bBusy(FALSE) {}

WRollup::WRollup(WGroup* pGroup) : WRollup() { m_pParentWnd = pGroup; }

// Starts with keep marker 0; OnNcCreate may still turn the rollup into a kept one when it finds
// the marker in the caption.
WRollup::WRollup(WGroup* pGroup, int nRollupId, int nTemplateId, int nCommandId, int nHelpId, int nUserWord,
                 BOOL bSizable, BOOL bKeepFocus)
    : WRollup(static_cast<CWnd*>(pGroup), nRollupId, nTemplateId, nCommandId, nHelpId, nUserWord, bSizable,
              bKeepFocus, 0) {}

WRollup::WRollup(CWnd* pParent, int nRollupId, int nTemplateId, int nCommandId, int nHelpId, int nUserWord,
                 BOOL bSizable, BOOL bKeepFocus, int nKeepMarker)
    : WRollup() {
  m_pParentWnd = pParent;
  m_nRollupId = nRollupId;
  m_nCommandId = nCommandId;
  m_nUserWord = nUserWord;
  m_bSizable = bSizable;
  m_bKeepFocus = bKeepFocus;
  m_nKeepMarker = nKeepMarker;
  // Goes through the setter so that the dialog id and the template name agree with the number.
  SetTemplateNumber(nTemplateId);
  m_nIDHelp = UINT(nHelpId);
}

// When this runs, the derived part of the object is already destroyed, so messages sent by
// DestroyWindow reach WRollup's own handlers and not a derived class's overrides. The callback, if
// set, still gets them.
WRollup::~WRollup() {
  // A rollup deleted with its window alive takes the window with it, so
  // that no window routes to an object that is gone.
  if (m_hWnd && ::IsWindow(m_hWnd)) DestroyWindow();
}

// Keeps three fields in step. Just the low 16 bits form the resource id: 0x10065 is stored whole
// in m_nTemplateId but gives dialog id 0x65. Number 0 clears the template name.
void WRollup::SetTemplateNumber(int nTemplateId) {
  m_nTemplateId = nTemplateId;
  m_nDialogId = UINT(nTemplateId) & 0xFFFF;
  m_lpszTemplateName = nTemplateId ? MAKEINTRESOURCEA(UINT(nTemplateId) & 0xFFFF) : nullptr;
}

// m_nTemplateId is left as it was, and the help handlers go on using that number. Without an
// application object the parent stays null.
BOOL WRollup::Create(UINT nIDTemplate, CWnd* pParentWnd, LPARAM initValue) {
  if (!pParentWnd) {
    CWinApp* app = AfxGetApp();
    pParentWnd = app ? app->m_pMainWnd : nullptr;
  }
  m_lpszTemplateName = MAKEINTRESOURCEA(nIDTemplate);
  return WDialog::Create(nIDTemplate, pParentWnd, initValue);
}

BOOL WRollup::Create(LPCSTR lpszTemplateName, CWnd* pParentWnd, LPARAM initValue) {
  if (!pParentWnd) {
    CWinApp* app = AfxGetApp();
    pParentWnd = app ? app->m_pMainWnd : nullptr;
  }
  m_lpszTemplateName = lpszTemplateName;
  return WDialog::Create(lpszTemplateName, pParentWnd, initValue);
}

// The parent and the busy flag keep the target's own values. Items are appended, so their indices
// match the source's when the target starts with an empty array. The item pointers are copied, not
// what they point to, so both rollups then share it.
void WRollup::CopyFrom(const WRollup& other) {
  m_nRollupId = other.m_nRollupId;
  SetTemplateNumber(other.m_nTemplateId);
  m_nIDHelp = other.m_nIDHelp;
  m_nCommandId = other.m_nCommandId;
  m_bOpen = other.m_bOpen;
  m_nUserWord = other.m_nUserWord;
  m_bSizable = other.m_bSizable;
  m_bKeepFocus = other.m_bKeepFocus;
  m_nKeepMarker = other.m_nKeepMarker;
  m_bDestroyOnClose = other.m_bDestroyOnClose;
  m_pfnCallback = other.m_pfnCallback;
  m_rcInitial = other.m_rcInitial;
  m_rcSaved = other.m_rcSaved;
  m_strTitle = other.m_strTitle;
  m_items.insert(m_items.end(), other.m_items.begin(), other.m_items.end());
}

// The kind check is what makes the downcast valid: a detached rollup has the frame as its parent,
// which is no WGroup.
WGroup* WRollup::GetGroup() const {
  if (!m_pParentWnd || !m_pParentWnd->IsKindOf(RUNTIME_CLASS(WGroup))) return nullptr;
  return static_cast<WGroup*>(m_pParentWnd);
}

// The focus goes to the group's parent, not to the group. IsWindow guards against a frame that was
// destroyed while its handle is still held.
void WRollup::ReturnFocusToFrame() {
  if (m_bKeepFocus) return;
  WGroup* group = GetGroup();
  if (!group) return;
  HWND frame = AfxGetSafeHwnd(group->m_pParentWnd);
  if (frame && ::IsWindow(frame)) ::SetFocus(frame);
}

// Takes the SM_ index of a system metric, plus 1000 and 2000, which are the library's own. An
// index not listed gives 0, not the system's value.
int WRollup::GetGroupMetric(int index) {
  switch (index) {
    case 4:
      return 20;
    case 5:
      return GetSystemMetrics(SM_CXBORDER);
    case 6:
      return GetSystemMetrics(SM_CYBORDER);
    case 32:
      // A system frame of 8 gives 6 and one of 4 gives 2; below 4 the minimum of 2 applies.
      return std::max(2, GetSystemMetrics(SM_CXFRAME) - 2);
    case 33:
      return std::max(2, GetSystemMetrics(SM_CYFRAME) - 2);
    case 1000:
    case 2000:
      return 4;
    default:
      return 0;
  }
}

// A group that stays open masks the flag but does not clear it, so it is reported again once the
// group stops staying open.
BOOL WRollup::GetBusy() const {
  WGroup* group = GetGroup();
  if (!group || group->m_bStayOpen) return FALSE;
  return m_bBusy;
}

// Null means either an unset slot or an index out of range; the caller cannot tell which.
void* WRollup::GetItem(INT_PTR index) const {
  if (index < 0 || size_t(index) >= m_items.size()) return nullptr;
  return m_items[size_t(index)];
}

// Grows the array as needed: index 3 on an empty array makes four slots, with 0 to 2 null. The
// array does not own its pointers, so a value that is overwritten is not freed.
void WRollup::SetItem(INT_PTR index, void* value) {
  if (index < 0) return;
  if (size_t(index) >= m_items.size()) m_items.resize(size_t(index) + 1, nullptr);
  m_items[size_t(index)] = value;
}

// The callback must handle this message before it uses its window argument, which is null here.
// Its return value is ignored; a module it does not write stays null.
HINSTANCE WRollup::GetResourceInstance() const {
  if (!m_pfnCallback) return nullptr;
  HINSTANCE module = nullptr;
  m_pfnCallback(nullptr, WM_ROLLUP_TEMPLATEMODULE, 0, reinterpret_cast<LPARAM>(&module));
  return module;
}

int WRollup::QueryRollup(WPARAM wParam, LPARAM value) {
  if (!m_hWnd) return 0;
  // The query lives on this stack frame, so a handler must not keep its address. The result starts
  // at 0, which is what an unanswered query returns.
  RollupQuery query{value, 0};
  ::SendMessageA(m_hWnd, WM_ROLLUP_QUERY, wParam, reinterpret_cast<LPARAM>(&query));
  return int(query.result);
}

void WRollup::AddGroupMenuItems(HMENU) {}

void WRollup::DoDataExchange(CDataExchange* pDX) { WDialog::DoDataExchange(pDX); }

// WM_INITDIALOG gets default processing first and the callback second. For other messages the
// callback comes first, and the default follows when it answers kRollupDefault.
LRESULT WRollup::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
  // Saved because the object may be deleted while the message is handled. FromHandlePermanent can
  // then be asked about the handle without reading a member.
  HWND hwnd = m_hWnd;
  if (!m_pfnCallback) {
    LRESULT result = WDialog::WindowProc(message, wParam, lParam);
    // The window may be gone with its object by now.
    if (message == WM_INITDIALOG && CWnd::FromHandlePermanent(hwnd) == this && !m_bKeepFocus)
      ::PostMessageA(hwnd, WM_LBUTTONUP, 0, 0);
    return result;
  }
  RollupCallback callback = m_pfnCallback;
  LRESULT result = 0;
  if (message == WM_INITDIALOG) {
    result = WDialog::WindowProc(message, wParam, lParam);
    if (CWnd::FromHandlePermanent(hwnd) != this) return result;
    ::GetWindowRect(hwnd, &m_rcInitial);
    // The rectangle above is recorded before the font is set and before the callback runs, so
    // m_rcInitial holds what the window had before either could change it.
    UiSetDialogFont(hwnd, RtResourceInstance(), TRUE);
  }
  LONG answer = callback(hwnd, message, wParam, lParam);
  // The callback may have destroyed the window and the object with it.
  if (CWnd::FromHandlePermanent(hwnd) != this) return message == WM_INITDIALOG ? result : LRESULT(answer);
  // Posted, not sent, so OnLButtonUpMsg gets its turn after initialisation is over and can then
  // hand the focus back.
  if (message == WM_INITDIALOG && !m_bKeepFocus) ::PostMessageA(hwnd, WM_LBUTTONUP, 0, 0);
  // OnDestroy runs whatever the callback answered. Returning here keeps the message map from
  // running it a second time.
  if (message == WM_DESTROY) {
    OnDestroy();
    return 0;
  }
  // WM_INITDIALOG had its default pass already: the answer stands.
  if (answer == kRollupDefault && message != WM_INITDIALOG) return WDialog::WindowProc(message, wParam, lParam);
  return LRESULT(answer);
}

LRESULT WRollup::OnNcCreate(WPARAM wParam, LPARAM lParam) {
  auto* cs = reinterpret_cast<CREATESTRUCTA*>(lParam);
  // A style changed with SetWindowLongA shows in the frame only after SetWindowPos with
  // SWP_FRAMECHANGED, hence the call that neither moves nor sizes the window.
  HWND hwnd = m_hWnd;
  ::SetWindowLongA(hwnd, GWL_STYLE, ::GetWindowLongA(hwnd, GWL_STYLE) & ~LONG(WS_CAPTION));
  ::SetWindowLongA(hwnd, GWL_EXSTYLE, ::GetWindowLongA(hwnd, GWL_EXSTYLE) & ~LONG(WS_EX_WINDOWEDGE));
  ::SetWindowPos(hwnd, nullptr, 0, 0, 0, 0,
                 SWP_FRAMECHANGED | SWP_NOMOVE | SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);

  // A copy, so that the shortened title can be passed on without changing the creator's structure.
  CREATESTRUCTA named = cs ? *cs : CREATESTRUCTA{};
  // Declared at this level because named.lpszName may point into it until the DefWindowProc call
  // at the end.
  CString title;
  const bool hasName = cs && cs->lpszName && !IS_INTRESOURCE(cs->lpszName) && cs->lpszName[0];
  if (hasName) {
    CString marker;
    // FALSE from WM_NCCREATE stops the creation, so a named rollup cannot be made when the marker
    // text is missing from the library.
    if (!LoadLibraryText(kRollupKeptMarkerText, marker)) return FALSE;
    CString name(cs->lpszName);
    int lf = name.Find('\n');
    CString after;
    if (lf >= 0) {
      after = name.Mid(lf + 1);
      int second = after.Find('\n');
      if (second >= 0) after = after.Left(second);
    }
    // With the caption "Fill", line feed, marker, line feed, "more", lf is 4, after is cut to the
    // marker and the title becomes "Fill". A caption without the marker goes on unchanged and
    // m_strTitle is not touched.
    if (lf >= 0 && after.CompareNoCase(marker) == 0) {
      m_nKeepMarker = kKeptRollup;
      title = name.Left(std::min(lf, 254));
      m_strTitle = title;
      named.lpszName = title;
    }
  }

  RECT r;
  ::GetWindowRect(hwnd, &r);
  // The size still includes the caption that was taken off. With a caption height of 19 the new
  // shell loses 6 by 25, so 200 by 150 becomes 194 by 125; otherwise 2 by 20 is lost.
  const int caption = GetSystemMetrics(SM_CYCAPTION);
  const int dx = SysIsNewShell() ? 6 : 2;
  const int dy = SysIsNewShell() ? caption + 6 : caption + 1;
  ::SetWindowPos(hwnd, nullptr, 0, 0, std::max(0, int(r.right - r.left) - dx), std::max(0, int(r.bottom - r.top) - dy),
                 SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
  // Default() would pass on the original structure, so the default procedure is called directly
  // with the copy.
  return DefWindowProc(WM_NCCREATE, wParam, cs ? reinterpret_cast<LPARAM>(&named) : lParam);
}

void WRollup::OnClose() {
  // Hiding leaves m_bOpen and m_rcSaved as they are.
  if (!m_bDestroyOnClose) {
    ShowWindow(SW_HIDE);
    return;
  }
  // Must be read while the window exists; the focus also leaves for the group before the window
  // goes.
  GetWindowRect(&m_rcSaved);
  if (WGroup* group = GetGroup(); group && group->m_hWnd) ::SetFocus(group->m_hWnd);
  m_bOpen = FALSE;
  HWND hwnd = m_hWnd;
  // Default processing may already destroy the window or the object, so the saved handle is
  // checked before destroying it here.
  Default();
  if (CWnd::FromHandlePermanent(hwnd) == this && ::IsWindow(hwnd)) DestroyWindow();
}

// Edit, list and combo boxes need the focus for typing and choosing, so their notifications leave
// it alone. Menu commands have no control window and leave it too. The focus moves before the
// command is handled, so a handler can still place it elsewhere.
BOOL WRollup::OnCommand(WPARAM wParam, LPARAM lParam) {
  HWND control = reinterpret_cast<HWND>(lParam);
  if (control && ::IsWindow(control) && !ClassIs(control, "Edit") && !ClassIs(control, "ListBox") &&
      !ClassIs(control, "ComboBox"))
    ReturnFocusToFrame();
  return WDialog::OnCommand(wParam, lParam);
}

// Enter closes the whole group, unless the group stays open or there is none; then it just returns
// the focus.
void WRollup::OnOK() {
  WGroup* group = GetGroup();
  if (!group || group->m_bStayOpen) {
    ReturnFocusToFrame();
    return;
  }
  // Sent synchronously, so the rollup may be gone on return; nothing here may follow that uses it.
  if (group->m_hWnd) ::SendMessageA(group->m_hWnd, WM_COMMAND, ID_GROUP_CLOSE, 0);
}

// The base is not called, so Escape leaves the dialog open.
void WRollup::OnCancel() { ReturnFocusToFrame(); }

LRESULT WRollup::OnOwnerDraw(WPARAM, LPARAM lParam) {
  // One handler serves two messages, so the message number has to come from the current message.
  const MSG* msg = GetCurrentMessage();
  // Both records start with the control type.
  if (lParam && *reinterpret_cast<const UINT*>(lParam) == ODT_MENU)
    return MenuOnOwnerDraw(m_hWnd, msg->message, msg->wParam, lParam);
  // An owner-drawn control with an object of its own (a bitmap button)
  // draws itself.
  if (lParam && msg->message == WM_DRAWITEM) {
    HWND item = reinterpret_cast<const DRAWITEMSTRUCT*>(lParam)->hwndItem;
    // Looks for a permanent object only; a control without one falls through to the default
    // handling.
    CWnd* child = item && item != m_hWnd ? CWnd::FromHandlePermanent(item) : nullptr;
    LRESULT result = 0;
    if (child && child->OnChildNotify(msg->message, msg->wParam, lParam, &result)) return result;
  }
  return Default();
}

// Reached by real clicks on the dialog's background and by the message WindowProc posts after
// initialisation.
LRESULT WRollup::OnLButtonUpMsg(WPARAM, LPARAM) {
  WGroup* group = GetGroup();
  if (group && group->m_bStayOpen) ReturnFocusToFrame();
  return Default();
}

LRESULT WRollup::OnHelpMsg(WPARAM, LPARAM lParam) {
  if (!m_bOpen || !lParam) return Default();
  CWinApp* app = AfxGetApp();
  return RtHelpOnWmHelp(WLibGetResourceHandle(), app ? app->m_pszHelpFilePath : nullptr, m_hWnd,
                        reinterpret_cast<const HELPINFO*>(lParam), m_nTemplateId);
}

LRESULT WRollup::OnContextMenuMsg(WPARAM wParam, LPARAM lParam) {
  if (!m_bOpen) return Default();
  CWinApp* app = AfxGetApp();
  // The control clicked on (wParam) is the one whose topic is shown.
  return RtHelpOnContextMenu(WLibGetResourceHandle(), app ? app->m_pszHelpFilePath : nullptr,
                             reinterpret_cast<HWND>(wParam), lParam, m_nTemplateId);
}

// A flag, not a count: one OnBusyOff ends the busy state however many OnBusyOn came before.
LRESULT WRollup::OnBusyOn(WPARAM, LPARAM) {
  m_bBusy = TRUE;
  return 0;
}

LRESULT WRollup::OnBusyOff(WPARAM, LPARAM) {
  m_bBusy = FALSE;
  return 0;
}

LRESULT WRollup::OnSetFocusMsg(WPARAM, LPARAM) {
  for (HWND child = ::GetWindow(m_hWnd, GW_CHILD); child; child = ::GetWindow(child, GW_HWNDNEXT)) {
    if (!(::GetWindowLongA(child, GWL_STYLE) & (WS_VISIBLE | WS_TABSTOP))) continue;
    // Controls that report DLGC_HASSETSEL, such as edit boxes, get their whole text selected, so
    // that typing replaces it.
    if (::SendMessageA(child, WM_GETDLGCODE, 0, 0) & DLGC_HASSETSEL) ::SendMessageA(child, EM_SETSEL, 0, -1);
    ::SetFocus(child);
    break;
  }
  return 0;
}

void WRollup::OnDestroy() {
  // Visits direct children only; a tab control nested deeper is not disabled.
  for (HWND child = ::GetWindow(m_hWnd, GW_CHILD); child; child = ::GetWindow(child, GW_HWNDNEXT))
    if (ClassIs(child, "SysTabControl32")) ::EnableWindow(child, FALSE);
  WDialog::OnDestroy();
}
