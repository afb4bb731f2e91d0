// The message box as a real dialog, for a window system shown on a display:
// the text, then a row of buttons, laid out in pixels from the text's
// size.  Built from a template made in memory, run by the dialog manager.
#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "platform/user/dialog.h"
#include "platform/user/dlgtemplate.h"
#include "platform/user/msgboxdlg.h"
#include "platform/user/uidraw.h"
#include "platform/user/wincalls.h"

namespace {

const int kTextId = 0xFFFF;
const int kMargin = 12;
const int kButtonWidth = 75;
const int kButtonHeight = 23;
const int kButtonGap = 6;
const int kMaxTextWidth = 420;

struct Button {
  int id;
  const char* text;
};

// The buttons of each MB_ type in their order in the box, then Help.
std::vector<Button> ButtonsOf(UINT type) {
  std::vector<Button> b;
  switch (type & MB_TYPEMASK) {
    case MB_OKCANCEL: b = {{IDOK, "OK"}, {IDCANCEL, "Cancel"}}; break;
    case MB_ABORTRETRYIGNORE: b = {{IDABORT, "&Abort"}, {IDRETRY, "&Retry"}, {IDIGNORE, "&Ignore"}}; break;
    case MB_YESNOCANCEL: b = {{IDYES, "&Yes"}, {IDNO, "&No"}, {IDCANCEL, "Cancel"}}; break;
    case MB_YESNO: b = {{IDYES, "&Yes"}, {IDNO, "&No"}}; break;
    case MB_RETRYCANCEL: b = {{IDRETRY, "&Retry"}, {IDCANCEL, "Cancel"}}; break;
    case MB_CANCELTRYCONTINUE: b = {{IDCANCEL, "Cancel"}, {IDTRYAGAIN, "&Try Again"}, {IDCONTINUE, "&Continue"}}; break;
    default: b = {{IDOK, "OK"}}; break;
  }
  if (type & MB_HELP) b.push_back({IDHELP, "Help"});
  return b;
}

struct BoxState {
  const char* text;
  UINT type;
  HWND owner;
  std::vector<Button> buttons;
  bool hasCancel;
};

int DefaultIndex(UINT type, size_t count) {
  size_t index = (type & MB_DEFMASK) >> 8;
  return int(index < count ? index : 0);
}

// Sizes the text, places it and the buttons, sizes the box and centres it
// over its owner (or the screen).
void Layout(HWND dialog, BoxState* s) {
  HWND text = GetDlgItem(dialog, kTextId);
  HDC dc = GetDC(text);
  HFONT font = HFONT(SendMessageA(text, WM_GETFONT, 0, 0));
  HGDIOBJ old = font ? SelectObject(dc, font) : nullptr;
  RECT r{0, 0, kMaxTextWidth, 0};
  DrawTextA(dc, s->text, -1, &r, DT_CALCRECT | DT_WORDBREAK | DT_NOPREFIX | DT_EXPANDTABS);
  if (old) SelectObject(dc, old);
  ReleaseDC(text, dc);

  const int count = int(s->buttons.size());
  const int rowWidth = count * kButtonWidth + (count - 1) * kButtonGap;
  const int clientWidth = std::max(int(r.right), rowWidth) + 2 * kMargin;
  const int textHeight = std::max(int(r.bottom), 1);
  const int clientHeight = kMargin + textHeight + kMargin + kButtonHeight + kMargin;
  SetWindowPos(text, nullptr, kMargin, kMargin, clientWidth - 2 * kMargin, textHeight, SWP_NOZORDER | SWP_NOACTIVATE);
  int x = (clientWidth - rowWidth) / 2;
  const int y = clientHeight - kMargin - kButtonHeight;
  for (const Button& b : s->buttons) {
    SetWindowPos(GetDlgItem(dialog, b.id), nullptr, x, y, kButtonWidth, kButtonHeight, SWP_NOZORDER | SWP_NOACTIVATE);
    x += kButtonWidth + kButtonGap;
  }

  RECT frame{0, 0, clientWidth, clientHeight};
  AdjustWindowRectEx(&frame, DWORD(GetWindowLongA(dialog, GWL_STYLE)), FALSE, DWORD(GetWindowLongA(dialog, GWL_EXSTYLE)));
  const int width = frame.right - frame.left, height = frame.bottom - frame.top;
  RECT over{0, 0, GetSystemMetrics(SM_CXSCREEN), GetSystemMetrics(SM_CYSCREEN)};
  if (s->owner && IsWindowVisible(s->owner) && !IsIconic(s->owner)) GetWindowRect(s->owner, &over);
  int left = over.left + (over.right - over.left - width) / 2;
  int top = over.top + (over.bottom - over.top - height) / 2;
  left = std::max(0, std::min(left, GetSystemMetrics(SM_CXSCREEN) - width));
  top = std::max(0, std::min(top, GetSystemMetrics(SM_CYSCREEN) - height));
  SetWindowPos(dialog, nullptr, left, top, width, height, SWP_NOZORDER | SWP_NOACTIVATE);
}

INT_PTR CALLBACK BoxProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) {
  BoxState* s = reinterpret_cast<BoxState*>(GetWindowLongPtrA(dialog, DWLP_USER));
  switch (message) {
    case WM_INITDIALOG: {
      s = reinterpret_cast<BoxState*>(lParam);
      SetWindowLongPtrA(dialog, DWLP_USER, lParam);
      // The caller's text goes in as it is (the template holds none).
      SetDlgItemTextA(dialog, kTextId, s->text);
      Layout(dialog, s);
      const Button& def = s->buttons[size_t(DefaultIndex(s->type, s->buttons.size()))];
      SendMessageA(dialog, DM_SETDEFID, WPARAM(def.id), 0);
      SetFocus(GetDlgItem(dialog, def.id));
      return FALSE;  // the focus is set
    }
    case WM_COMMAND: {
      int id = LOWORD(wParam);
      if (id == IDHELP) {
        // Help leaves the box open and asks the owner.
        if (s->owner) {
          HELPINFO info{};
          info.cbSize = sizeof info;
          info.iContextType = HELPINFO_WINDOW;
          info.hItemHandle = dialog;
          SendMessageA(s->owner, WM_HELP, 0, LPARAM(&info));
        }
        return TRUE;
      }
      if (id == IDCANCEL && !s->hasCancel) {
        // Esc and the close box answer OK in a box with OK alone, and do
        // nothing in a box without a way to cancel.
        if ((s->type & MB_TYPEMASK) == MB_OK) EndDialog(dialog, IDOK);
        return TRUE;
      }
      for (const Button& b : s->buttons)
        if (b.id == id) {
          EndDialog(dialog, id);
          return TRUE;
        }
      return FALSE;
    }
  }
  return FALSE;
}

}  // namespace

int UserShowMessageBox(HWND owner, LPCSTR text, LPCSTR caption, UINT type) {
  BoxState state{text ? text : "", type, owner, ButtonsOf(type), false};
  for (const Button& b : state.buttons)
    if (b.id == IDCANCEL) state.hasCancel = true;

  DWORD style = WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME;
  // The box's own texts are plain ASCII and the caller's text goes to the
  // static with WM_SETTEXT; only the caption passes through the template.
  DlgTemplateWriter w;
  w.Header(style, (type & MB_TOPMOST) ? WS_EX_TOPMOST : 0, 0, 0, 0, 0, caption ? caption : "Error");
  w.Item(WS_CHILD | WS_VISIBLE | SS_LEFT | SS_NOPREFIX, 0, 0, 0, 0, WORD(kTextId), 0x0082, "");
  const int def = DefaultIndex(type, state.buttons.size());
  for (size_t i = 0; i < state.buttons.size(); ++i) {
    DWORD bs = WS_CHILD | WS_VISIBLE | WS_TABSTOP | (int(i) == def ? BS_DEFPUSHBUTTON : BS_PUSHBUTTON);
    if (i == 0) bs |= WS_GROUP;
    w.Item(bs, 0, 0, 0, 0, WORD(state.buttons[i].id), 0x0080, state.buttons[i].text);
  }
  if (type & (MB_ICONHAND | MB_ICONEXCLAMATION | MB_ICONASTERISK | MB_ICONQUESTION)) MessageBeep(type & MB_ICONMASK);
  // A task-modal box without an owner disables the program's other
  // top-level windows while it is up, as an owned box disables its owner:
  // none of them takes input meanwhile, and a window that ends when it is
  // disabled (the start-up's splash, which would otherwise cover the box)
  // goes.
  std::vector<HWND> disabled;
  const HWND active = GetActiveWindow();
  if (!owner && (type & MB_TASKMODAL)) {
    EnumWindows(
        [](HWND hwnd, LPARAM data) -> BOOL {
          if (IsWindowVisible(hwnd) && IsWindowEnabled(hwnd)) reinterpret_cast<std::vector<HWND>*>(data)->push_back(hwnd);
          return TRUE;
        },
        LPARAM(&disabled));
    for (HWND hwnd : disabled) EnableWindow(hwnd, FALSE);
  }
  INT_PTR answer = DialogBoxIndirectParamA(nullptr, w.bytes(), owner, BoxProc, LPARAM(&state));
  for (HWND hwnd : disabled)
    if (IsWindow(hwnd)) EnableWindow(hwnd, TRUE);
  // The box hid while they were still disabled: the window that was active
  // before it (a dialog whose value the box refused) is active again.
  if (!disabled.empty() && active && IsWindow(active) && IsWindowEnabled(active) && GetActiveWindow() != active)
    SetActiveWindow(active);
  return answer < 0 ? 0 : int(answer);
}
