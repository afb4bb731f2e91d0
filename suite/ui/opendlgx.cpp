// The open dialog's page in the list-view style: the caller's template as a
// child of the platform's dialog.  It moves the platform's OK and Cancel
// beside the page's buttons, lays out the preview box, and remembers the
// details view from one dialog to the next.
#include <algorithm>
#include <cstdio>
#include <cstring>

#include "platform/comctl/commctrl.h"
#include "platform/user/dialog.h"
#include "platform/user/winuser.h"
#include "suite/runtime/dlgutil.h"
#include "suite/ui/opendlgpriv.h"

namespace {

// Process-wide: one extended file dialog runs at a time (they are modal).
WNDPROC gToolbarProc = nullptr;
// Command id of the toolbar button that shows the details view. It stays 0 until the ready message
// has found the button, and ToolbarProc reads the checked state only when it is nonzero.
int gDetailsCommand = 0;
// Outlives the dialog: refreshed after each mouse release on the toolbar, and read when the next
// dialog's toolbar is ready.
BOOL gDetailsChecked = FALSE;
WNDPROC gPreviewProc = nullptr;
HWND gPreviewPage = nullptr;

constexpr UINT kMsgToolbarReady = 0x7000;

// The toolbar's own procedure arrives in lParam of a WM_INITDIALOG that SubclassToolbar sends by
// hand, as a toolbar gets no such message otherwise. Until then gToolbarProc is null and messages
// fall to DefWindowProcA.
LRESULT CALLBACK ToolbarProc(HWND toolbar, UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == WM_INITDIALOG) {
    gToolbarProc = reinterpret_cast<WNDPROC>(lParam);
    // Posted rather than sent, so that the search for the button runs from the message loop and
    // not inside SubclassToolbar's call.
    PostMessageA(toolbar, kMsgToolbarReady, 0, 0);
    return 0;
  }
  WNDPROC previous = gToolbarProc;
  if (!previous) return DefWindowProcA(toolbar, message, wParam, lParam);
  if (message == kMsgToolbarReady) {
    int count = int(CallWindowProcA(previous, toolbar, TB_BUTTONCOUNT, 0, 0));
    for (int i = 0; i < count; ++i) {
      TBBUTTON button{};
      if (!CallWindowProcA(previous, toolbar, TB_GETBUTTON, WPARAM(i), LPARAM(&button))) continue;
      // The button is known by its image index, because its command id is the platform's own
      // choice.
      if (button.iBitmap != VIEW_DETAILS) continue;
      gDetailsCommand = button.idCommand;
      if (gDetailsChecked) {
        RECT r{};
        if (CallWindowProcA(previous, toolbar, TB_GETITEMRECT, WPARAM(i), LPARAM(&r))) {
          // The view is switched by replaying a click at the button's centre, so the platform's
          // own handling does the work. A button from 100 to 123 is hit at x = 111. The release
          // comes back through this procedure and refreshes gDetailsChecked.
          LPARAM at = MAKELPARAM((r.left + r.right) / 2, (r.top + r.bottom) / 2);
          PostMessageA(toolbar, WM_LBUTTONDOWN, MK_LBUTTON, at);
          PostMessageA(toolbar, WM_LBUTTONUP, 0, at);
        }
      }
    }
    return 0;
  }
  if (message == WM_LBUTTONUP) {
    // The toolbar must handle the release first: the button's check changes there, and reading it
    // earlier would remember the old view.
    LRESULT r = CallWindowProcA(previous, toolbar, message, wParam, lParam);
    if (gDetailsCommand)
      gDetailsChecked = BOOL(CallWindowProcA(previous, toolbar, TB_ISBUTTONCHECKED, WPARAM(gDetailsCommand), 0));
    return r;
  }
  if (message == WM_NCDESTROY) {
    // The final call below still works after this, since it uses the local copy.
    gToolbarProc = nullptr;
    SetWindowLongPtrA(toolbar, GWLP_WNDPROC, LONG_PTR(previous));
  }
  return CallWindowProcA(previous, toolbar, message, wParam, lParam);
}

void SubclassToolbar(HWND common) {
  HWND found = nullptr;
  for (HWND child = GetWindow(common, GW_CHILD); child && !found; child = GetWindow(child, GW_HWNDNEXT)) {
    char name[32] = "";
    GetClassNameA(child, name, sizeof name);
    if (std::strcmp(name, "ToolbarWindow32") == 0) found = child;
  }
  if (!found) return;
  LONG_PTR previous = SetWindowLongPtrA(found, GWLP_WNDPROC, LONG_PTR(ToolbarProc));
  if (!previous) return;
  // Must follow the subclassing at once, because ToolbarProc cannot reach the toolbar's own
  // procedure before this message.
  SendMessageA(found, WM_INITDIALOG, 0, previous);
}

LRESULT CALLBACK PreviewProc(HWND box, UINT message, WPARAM wParam, LPARAM lParam) {
  WNDPROC previous = gPreviewProc;
  if (message == WM_PAINT && gPreviewPage) {
    PAINTSTRUCT ps;
    // BeginPaint validates the box, so the original procedure, which still gets WM_PAINT below,
    // finds nothing left to repaint over the preview.
    BeginPaint(box, &ps);
    if (OpenDlgContext* c = OpenDlgGetContext(gPreviewPage)) OpenDlgDrawPreview(c, FALSE);
    EndPaint(box, &ps);
  }
  if (message == WM_NCDESTROY) {
    gPreviewProc = nullptr;
    gPreviewPage = nullptr;
    SetWindowLongPtrA(box, GWLP_WNDPROC, LONG_PTR(previous));
  }
  return previous ? CallWindowProcA(previous, box, message, wParam, lParam) : DefWindowProcA(box, message, wParam, lParam);
}

// The child's window rectangle in the parent's client coordinates, the form MoveWindow expects;
// the RECT is mapped as two points.
RECT ChildRect(HWND parent, HWND child) {
  RECT r;
  GetWindowRect(child, &r);
  MapWindowPoints(nullptr, parent, reinterpret_cast<POINT*>(&r), 2);
  return r;
}

// Gives the preview box a client area of exactly 100 by 100 near its old lower left corner, then
// matches the buttons to its outer width. With left 10, bottom 200 and 4-pixel frames the client
// area is (14, 96) to (114, 196); a 1-pixel border makes the box, and so each button, 102 wide.
void LayoutPreview(HWND page) {
  HWND box = GetDlgItem(page, IDC_OPENDLG_PREVIEW);
  RECT old = ChildRect(page, box);
  RECT client = {old.left + GetSystemMetrics(SM_CXFRAME), old.bottom - GetSystemMetrics(SM_CYFRAME) - 100, 0, 0};
  client.right = client.left + 100;
  client.bottom = client.top + 100;
  AdjustWindowRectEx(&client, DWORD(GetWindowLongPtrA(box, GWL_STYLE)), FALSE,
                     DWORD(GetWindowLongPtrA(box, GWL_EXSTYLE)));
  MoveWindow(box, client.left, client.top, client.right - client.left, client.bottom - client.top, TRUE);
  HWND common = GetParent(page);
  // These two belong to the platform's dialog, so they are measured in its coordinates; only their
  // width changes.
  for (int id : {IDOK, IDCANCEL}) {
    if (HWND button = GetDlgItem(common, id)) {
      RECT b = ChildRect(common, button);
      MoveWindow(button, b.left, b.top, client.right - client.left, b.bottom - b.top, TRUE);
    }
  }
  for (int id : {IDC_OPENDLG_SEARCH, IDC_OPENDLG_PREVCHK}) {
    if (HWND control = GetDlgItem(page, id)) {
      RECT r = ChildRect(page, control);
      MoveWindow(control, client.left, r.top, client.right - client.left, r.bottom - r.top, TRUE);
    }
  }
}

// The platform's dialog ends on Cancel and hears its name field itself;
// both are handed to the page first, so that the page's steps run.
constexpr const char* kParentProcProp = "opendlg.parentproc";
constexpr const char* kParentPageProp = "opendlg.page";

LRESULT CALLBACK ParentProc(HWND common, UINT message, WPARAM wParam, LPARAM lParam) {
  WNDPROC previous = reinterpret_cast<WNDPROC>(GetPropA(common, kParentProcProp));
  HWND page = static_cast<HWND>(GetPropA(common, kParentPageProp));
  if (message == WM_COMMAND && page && IsWindow(page)) {
    const int id = LOWORD(wParam), code = HIWORD(wParam);
    // Sent before the platform's procedure sees the command, so the page saves its fields while
    // the controls still exist. The page's answer is dropped and the command always goes on, so a
    // hook cannot stop Cancel here.
    if (id == IDCANCEL || (id == edt1 && code == EN_CHANGE)) SendMessageA(page, WM_COMMAND, wParam, lParam);
  }
  if (message == WM_NCDESTROY) {
    RemovePropA(common, kParentProcProp);
    RemovePropA(common, kParentPageProp);
    if (previous) SetWindowLongPtrA(common, GWLP_WNDPROC, LONG_PTR(previous));
  }
  return previous ? CallWindowProcA(previous, common, message, wParam, lParam)
                  : DefWindowProcA(common, message, wParam, lParam);
}

// Runs after the caller's hook has had WM_INITDIALOG, so the layout starts from whatever the hook
// left on the page.
void InitPage(HWND page, OpenDlgContext* c) {
  c->searchMode = 0;
  c->infoChanged = FALSE;
  c->resultsShown = FALSE;
  c->lastSearch[0] = 0;
  c->browserChosen = 0;
  // The caller keeps the preview state: it is asked for here and handed back through
  // ODN_PREVIEWSTATE on OK. Without a hook the answer is 0 and the box starts unchecked.
  if (HWND check = GetDlgItem(page, IDC_OPENDLG_PREVCHK))
    SendMessageA(check, BM_SETCHECK, OpenDlgCallHook(c, ODN_GETPREVIEWSTATE, 0, 0) ? BST_CHECKED : BST_UNCHECKED,
                 0);
  c->optionsShown = FALSE;
  HWND common = GetParent(page);
  // Subclassing twice would store ParentProc as its own predecessor, and it would then call itself
  // without end.
  if (!GetPropA(common, kParentProcProp)) {
    SetPropA(common, kParentPageProp, page);
    LONG_PTR previous = SetWindowLongPtrA(common, GWLP_WNDPROC, LONG_PTR(ParentProc));
    SetPropA(common, kParentProcProp, reinterpret_cast<HANDLE>(previous));
  }
  const LONG units = GetDialogBaseUnits();
  // Pixels per dialog unit: base units of 8 by 16 give 2 and 2.
  const int unitX = LOWORD(units) / 4, unitY = HIWORD(units) / 8;
  HWND reference = GetDlgItem(page, IDC_OPENDLG_WIDTHREF);
  if (!reference) reference = GetDlgItem(page, c->open ? IDC_OPENDLG_OPTIONS : 42);
  HWND ok = GetDlgItem(common, IDOK), cancel = GetDlgItem(common, IDCANCEL);
  if (reference && ok && cancel) {
    RECT client, refClient, cancelRect;
    GetClientRect(common, &client);
    GetClientRect(reference, &refClient);
    cancelRect = ChildRect(common, cancel);
    const int width = refClient.right - refClient.left;
    const int height = cancelRect.bottom - cancelRect.top;
    // Deliberately past the right edge of the client area; CDN_INITDONE widens the dialog later.
    // With 2-pixel units, a client width of 420 and buttons 23 high, OK goes to (426, 6) and
    // Cancel to (426, 37).
    const int x = client.right + 3 * unitX;
    const int y = client.top + 3 * unitY;
    MoveWindow(ok, x, y, width, height, TRUE);
    MoveWindow(cancel, x, y + height + 4 * unitY, width, height, TRUE);
  }
  // Only after the buttons have been moved, since LayoutPreview keeps their position and replaces
  // their width.
  if (c->open && GetDlgItem(page, IDC_OPENDLG_PREVIEW)) LayoutPreview(page);
  if (HWND browser = GetDlgItem(page, IDC_OPENDLG_BROWSER))
    if (!OpenDlgBrowserInstalled()) EnableWindow(browser, FALSE);
}

UINT_PTR PageNotify(HWND page, OpenDlgContext* c, NMHDR* hdr) {
  switch (hdr->code) {
    case CDN_INITDONE: {
      HWND common = GetParent(page);
      SubclassToolbar(common);
      // The platform's dialog does not grow for buttons moved past its
      // client area: it is widened here, so that they can be reached.
      RECT client, outer;
      GetClientRect(common, &client);
      GetWindowRect(common, &outer);
      int right = client.right;
      // Starts from the present client width, so the dialog can only grow. A button ending at 528
      // in a client area of 420 adds 108 plus a margin of 6 with 2-pixel units.
      for (int id : {IDOK, IDCANCEL})
        if (HWND button = GetDlgItem(common, id)) right = std::max(right, int(ChildRect(common, button).right));
      if (right > client.right) {
        const int margin = 3 * (LOWORD(GetDialogBaseUnits()) / 4);
        SetWindowPos(common, nullptr, 0, 0, outer.right - outer.left + right - client.right + margin,
                     outer.bottom - outer.top, SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
      }
      // Centred last, so that the widened size is the one centred.
      RtCenterWindowOnScreen(common);
      return 1;
    }
    case CDN_SELCHANGE:
      OpenDlgNameChanged(c);
      if (HWND box = GetDlgItem(page, IDC_OPENDLG_PREVIEW)) InvalidateRect(box, nullptr, TRUE);
      return 1;
    case CDN_TYPECHANGE:
      // The caller may keep a folder per file type.
      OpenDlgApplyFilter(c, TRUE);
      return 1;
    case CDN_FILEOK: {
      OpenDlgSaveInfo(c, TRUE);
      if (HWND check = GetDlgItem(page, IDC_OPENDLG_PREVCHK))
        OpenDlgCallHook(c, ODN_PREVIEWSTATE, 0, LPARAM(SendMessageA(check, BM_GETCHECK, 0, 0)));
      char name[OPENDLG_PATH * 4] = "";
      OpenDlgGetFileName(c, name, sizeof name);
      // The limit is the size of the result buffer, nMaxFile + 260 characters; a longer name is
      // cut.
      std::snprintf(c->result, c->maxFile + OPENDLG_PATH, "%s", name);
      LPCSTR chosen = c->result;
      UINT_PTR answer = OpenDlgCallHook(c, ODN_FILEOK, 0, LPARAM(&chosen));
      // The platform takes a refusal from DWLP_MSGRESULT: a nonzero answer to ODN_FILEOK keeps the
      // dialog open, while 0, also the answer without a hook, accepts the file.
      SetWindowLongPtrA(page, DWLP_MSGRESULT, LONG_PTR(answer));
      return answer;
    }
  }
  return 1;
}

}  // namespace

void OpenDlgResetViewMemoryForTests() {
  gDetailsChecked = FALSE;
  gDetailsCommand = 0;
}

// Nothing reaches the caller's hook before WM_INITDIALOG has attached the context. Notifications
// from the platform's dialog go to PageNotify, which turns them into ODN calls; most other
// messages are passed to the hook as they are.
UINT_PTR CALLBACK OpenDlgExplorerHook(HWND page, UINT message, WPARAM wParam, LPARAM lParam) {
  OpenDlgContext* c = OpenDlgGetContext(page);
  if (message == WM_INITDIALOG) {
    OPENFILENAMEA* ofn = reinterpret_cast<OPENFILENAMEA*>(lParam);
    c = reinterpret_cast<OpenDlgContext*>(ofn->lCustData);
    // lCustData only carried the context here; the caller's own value is put back before its hook
    // sees the record.
    ofn->lCustData = c->custData;
    c->dialog = page;
    c->ofn = ofn;
    // Attached before the hook runs, so that commands caused by the hook filling in controls
    // already find the context.
    OpenDlgSetContext(page, c);
    UINT_PTR answer = c->hook ? c->hook(page, WM_INITDIALOG, wParam, lParam) : 1;
    if (HWND box = GetDlgItem(page, IDC_OPENDLG_PREVIEW)) {
      LONG_PTR previous = SetWindowLongPtrA(box, GWLP_WNDPROC, LONG_PTR(PreviewProc));
      gPreviewProc = reinterpret_cast<WNDPROC>(previous);
      gPreviewPage = page;
    }
    InitPage(page, c);
    return answer;
  }
  if (!c) return 0;
  switch (message) {
    case WM_NCDESTROY:
      // Only detaches the context and frees nothing; later messages to the page return 0 above.
      OpenDlgSetContext(page, nullptr);
      return 0;
    case WM_PAINT:
      return 0;
    case WM_NOTIFY: {
      NMHDR* hdr = reinterpret_cast<NMHDR*>(lParam);
      if (hdr->hwndFrom == GetParent(page)) return PageNotify(page, c, hdr);
      return OpenDlgCallHook(c, message, wParam, lParam);
    }
    case WM_COMMAND: {
      const int id = LOWORD(wParam), code = HIWORD(wParam);
      HWND control = reinterpret_cast<HWND>(lParam);
      switch (id) {
        case IDCANCEL:
          OpenDlgSaveInfo(c, TRUE);
          return OpenDlgCallHook(c, ODN_CANCEL, 0, 0);
        case IDC_OPENDLG_PREVCHK:
          OpenDlgDrawPreview(c, FALSE);
          break;
        case IDC_OPENDLG_INFO1:
        case IDC_OPENDLG_INFO2:
          if (!c->open) break;
          // Clearing the modify flag on entry makes the test on exit see only edits made during
          // this focus: tabbing through without typing leaves infoChanged alone. Other
          // notifications of these fields are not passed on when opening.
          if (code == EN_SETFOCUS) SendMessageA(control, EM_SETMODIFY, FALSE, 0);
          else if (code == EN_KILLFOCUS && SendMessageA(control, EM_GETMODIFY, 0, 0)) c->infoChanged = TRUE;
          else return 0;
          break;
        // Comes from ParentProc when the name field is the platform's; only real text changes go
        // further.
        case edt1:
          if (code != EN_CHANGE) return 0;
          OpenDlgNameChanged(c);
          break;
      }
      return OpenDlgCallHook(c, message, wParam, lParam);
    }
  }
  return OpenDlgCallHook(c, message, wParam, lParam);
}
