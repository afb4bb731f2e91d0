// The keyboard interface of dialogs: the order of controls, tab and group
// navigation, and IsDialogMessageA.
#include <strings.h>

#include <cctype>

#include "platform/user/dialogpriv.h"
#include "platform/user/winhook.h"
#include "platform/user/wndobj.h"

namespace {

DWORD StyleOf(HWND h) { return DWORD(GetWindowLongA(h, GWL_STYLE)); }
// Visible and enabled by its own style: a dialog not shown yet still has
// its tab order.
bool Usable(HWND h) { return (StyleOf(h) & (WS_VISIBLE | WS_DISABLED)) == WS_VISIBLE; }

void Collect(HWND parent, std::vector<HWND>* out) {
  for (HWND h = GetWindow(parent, GW_CHILD); h; h = GetWindow(h, GW_HWNDNEXT)) {
    if ((GetWindowLongA(h, GWL_EXSTYLE) & WS_EX_CONTROLPARENT) && Usable(h))
      Collect(h, out);
    else
      out->push_back(h);
  }
}

int IndexOf(const std::vector<HWND>& items, HWND h) {
  for (size_t i = 0; i < items.size(); ++i)
    if (items[i] == h) return int(i);
  return -1;
}

// The control's mnemonic character (upper case), or 0.
int Mnemonic(HWND h) {
  char text[256];
  int n = GetWindowTextA(h, text, sizeof text);
  for (int i = 0; i + 1 < n; ++i) {
    if (text[i] != '&') continue;
    if (text[i + 1] == '&') {
      ++i;
      continue;
    }
    return std::toupper(static_cast<unsigned char>(text[i + 1]));
  }
  return 0;
}

// Whether the control's text names an access key: only buttons and labels
// (statics, group boxes) have one.  Other controls' texts are values or
// texts of their own (an edit field's contents, a colour swatch's label for
// its popup's More button) that Alt+letter must not reach.
bool HasPrefixText(HWND h, UINT code) {
  if (!(code & (DLGC_BUTTON | DLGC_STATIC))) return false;
  if (code & DLGC_STATIC) {
    char cls[16];
    GetClassNameA(h, cls, sizeof cls);
    DWORD style = StyleOf(h);
    if (strcasecmp(cls, "Static") == 0) {
      DWORD type = style & SS_TYPEMASK;
      if (style & SS_NOPREFIX) return false;
      return type <= SS_RIGHT || type == SS_SIMPLE || type == SS_LEFTNOWORDWRAP;
    }
  }
  return true;
}

}  // namespace

HWND GetDlgMnemonicItem(HWND dialog, int ch) {
  ch = std::toupper(static_cast<unsigned char>(ch));
  if (!ch) return nullptr;
  std::vector<HWND> items = DlgItems(dialog);
  if (items.empty()) return nullptr;
  int start = IndexOf(items, GetFocus());
  int n = int(items.size());
  for (int k = 1; k <= n; ++k) {
    HWND h = items[size_t((start + k) % n)];
    if (Usable(h) && HasPrefixText(h, DlgCode(h)) && Mnemonic(h) == ch) return h;
  }
  return nullptr;
}

namespace {

// Clicks a button or moves to the control after a static that has the
// mnemonic; FALSE when no control of the dialog has it.
bool DoMnemonic(HWND dialog, int ch) {
  if (HWND h = GetDlgMnemonicItem(dialog, ch)) {
    UINT code = DlgCode(h);
    if (code & DLGC_STATIC) {
      // A static (or group box) names the control after it.
      HWND next = GetNextDlgTabItem(dialog, h, FALSE);
      if (next && next != h) DlgSetFocus(dialog, next);
      return true;
    }
    // A button (the only other kind that has one) is pressed.
    if (!(code & (DLGC_DEFPUSHBUTTON | DLGC_UNDEFPUSHBUTTON))) DlgSetFocus(dialog, h);
    SendMessageA(h, BM_CLICK, 0, 0);
    return true;
  }
  return false;
}

void Command(HWND dialog, int id) {
  HWND item = nullptr;
  for (HWND h : DlgItems(dialog))
    if (GetDlgCtrlID(h) == id) {
      item = h;
      break;
    }
  if (item && !IsWindowEnabled(item)) {
    MessageBeep(0);
    return;
  }
  SendMessageA(dialog, WM_COMMAND, MAKEWPARAM(id, BN_CLICKED), LPARAM(item));
}

}  // namespace

std::vector<HWND> DlgItems(HWND dialog) {
  std::vector<HWND> out;
  if (IsWindow(dialog)) Collect(dialog, &out);
  return out;
}

UINT DlgCode(HWND control, const MSG* msg) {
  if (!control || !IsWindow(control)) return 0;
  return UINT(SendMessageA(control, WM_GETDLGCODE, msg ? msg->wParam : 0, LPARAM(msg)));
}

HWND DlgOf(HWND control) {
  HWND parent = GetParent(control);
  while (parent && (GetWindowLongA(parent, GWL_STYLE) & WS_CHILD) &&
         (GetWindowLongA(parent, GWL_EXSTYLE) & WS_EX_CONTROLPARENT) && GetParent(parent))
    parent = GetParent(parent);
  return parent;
}

void DlgSetFocus(HWND dialog, HWND control) {
  if (!control || !IsWindow(control)) return;
  HWND old = GetFocus();
  UINT code = DlgCode(control);
  // The default look follows a push button that gets the focus, and goes
  // back to the dialog's default button when the focus leaves push buttons.
  if (dialog && IsWindow(dialog)) {
    LRESULT def = SendMessageA(dialog, DM_GETDEFID, 0, 0);
    HWND defButton = nullptr;
    if (HIWORD(def) == DC_HASDEFID)
      for (HWND h : DlgItems(dialog))
        if (GetDlgCtrlID(h) == LOWORD(def)) defButton = h;
    bool push = code & (DLGC_DEFPUSHBUTTON | DLGC_UNDEFPUSHBUTTON);
    HWND shows = push ? control : defButton;
    for (HWND h : DlgItems(dialog)) {
      UINT c = h == control ? code : DlgCode(h);
      if ((c & DLGC_DEFPUSHBUTTON) && h != shows) SendMessageA(h, BM_SETSTYLE, BS_PUSHBUTTON, TRUE);
    }
    if (shows && (DlgCode(shows) & DLGC_UNDEFPUSHBUTTON)) SendMessageA(shows, BM_SETSTYLE, BS_DEFPUSHBUTTON, TRUE);
  }
  if (code & DLGC_HASSETSEL) SendMessageA(control, EM_SETSEL, 0, -1);
  if (old != control) SetFocus(control);
}

HWND GetNextDlgTabItem(HWND dialog, HWND control, BOOL previous) {
  std::vector<HWND> items = DlgItems(dialog);
  int n = int(items.size());
  if (!n) return nullptr;
  int at = control ? IndexOf(items, control) : -1;
  // A window inside a dialog item (the edit field of a custom control)
  // starts from the item that holds it.
  for (HWND up = control; at < 0 && up && up != dialog; up = GetParent(up)) at = IndexOf(items, up);
  if (at < 0) at = previous ? n : -1;
  for (int k = 1; k <= n; ++k) {
    int i = ((at + (previous ? -k : k)) % n + n) % n;
    HWND h = items[size_t(i)];
    if ((StyleOf(h) & WS_TABSTOP) && Usable(h)) return h;
  }
  return nullptr;
}

HWND GetNextDlgGroupItem(HWND dialog, HWND control, BOOL previous) {
  std::vector<HWND> items = DlgItems(dialog);
  int at = IndexOf(items, control);
  if (at < 0) return control ? nullptr : GetNextDlgTabItem(dialog, nullptr, previous);
  int first = at;
  while (first > 0 && !(StyleOf(items[size_t(first)]) & WS_GROUP)) --first;
  int end = at + 1;
  while (end < int(items.size()) && !(StyleOf(items[size_t(end)]) & WS_GROUP)) ++end;
  int n = end - first;
  for (int k = 1; k < n; ++k) {
    int i = first + ((at - first + (previous ? -k : k)) % n + n) % n;
    if (Usable(items[size_t(i)])) return items[size_t(i)];
  }
  return control;
}

BOOL IsDialogMessageA(HWND dialog, LPMSG msg) {
  if (!msg || !IsWindow(dialog)) return FALSE;
  // The message filter hooks see every message first, as they do in the
  // modal loop (which leaves this call to do it).
  if (CallMsgFilterA(msg, MSGF_DIALOGBOX)) return TRUE;
  if (msg->hwnd != dialog && !IsChild(dialog, msg->hwnd)) return FALSE;
  HWND target = msg->hwnd;
  switch (msg->message) {
    case WM_KEYDOWN: {
      UINT code = DlgCode(target, msg);
      if (code & DLGC_WANTALLKEYS) break;  // also DLGC_WANTMESSAGE
      switch (msg->wParam) {
        case VK_TAB:
          if (code & DLGC_WANTTAB) break;
          SendMessageA(dialog, WM_NEXTDLGCTL, (GetKeyState(VK_SHIFT) & 0x8000) ? 1 : 0, 0);
          return TRUE;
        case VK_LEFT:
        case VK_UP:
        case VK_RIGHT:
        case VK_DOWN: {
          if (code & DLGC_WANTARROWS) break;
          bool back = msg->wParam == VK_LEFT || msg->wParam == VK_UP;
          HWND focus = GetFocus();
          HWND next = GetNextDlgGroupItem(dialog, focus && IsChild(dialog, focus) ? focus : target, back);
          if (next && next != focus) {
            DlgSetFocus(dialog, next);
            if (DlgCode(next) & DLGC_RADIOBUTTON) SendMessageA(next, BM_CLICK, 0, 0);
          }
          return TRUE;
        }
        case VK_RETURN: {
          HWND focus = GetFocus();
          if (focus && IsChild(dialog, focus) && IsWindowEnabled(focus) &&
              (DlgCode(focus) & (DLGC_DEFPUSHBUTTON | DLGC_UNDEFPUSHBUTTON))) {
            SendMessageA(dialog, WM_COMMAND, MAKEWPARAM(GetDlgCtrlID(focus), BN_CLICKED), LPARAM(focus));
            return TRUE;
          }
          LRESULT def = SendMessageA(dialog, DM_GETDEFID, 0, 0);
          Command(dialog, HIWORD(def) == DC_HASDEFID ? LOWORD(def) : IDOK);
          return TRUE;
        }
        case VK_ESCAPE:
          Command(dialog, IDCANCEL);
          return TRUE;
      }
      break;
    }
    case WM_CHAR: {
      UINT code = DlgCode(target, msg);
      if (code & (DLGC_WANTCHARS | DLGC_WANTALLKEYS)) break;
      if (msg->wParam == '\t' && (code & DLGC_WANTTAB)) break;
      if (msg->wParam > ' ' && DoMnemonic(dialog, int(msg->wParam))) return TRUE;
      break;
    }
    case WM_SYSCHAR:
      if (DoMnemonic(dialog, int(msg->wParam))) return TRUE;
      break;
  }
  TranslateMessage(msg);
  DispatchMessageA(msg);
  return TRUE;
}
