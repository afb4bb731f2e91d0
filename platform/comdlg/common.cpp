// The error code of the common dialogs, their templates and the stand-in
// toolbar of the file dialog.
#include <cstring>
#include <vector>

#include "platform/comdlg/cdpriv.h"
#include "platform/gdi/wingdi.h"
#include "platform/resource/libloader.h"
#include "platform/user/uidraw.h"

namespace {

DWORD gError = 0;
HMODULE gTemplateModule = nullptr;

}  // namespace

DWORD CommDlgExtendedError() { return gError; }

void CommDlgSetTemplateModule(HMODULE module) { gTemplateModule = module; }
HMODULE CommDlgTemplateModule() { return gTemplateModule; }

namespace comdlg {

void SetError(DWORD code) { gError = code; }

int CopyOut(const std::string& text, char* buffer, size_t size) {
  if (buffer && size > 0) {
    size_t n = text.size() < size - 1 ? text.size() : size - 1;
    std::memcpy(buffer, text.data(), n);
    buffer[n] = 0;
  }
  return int(text.size() + 1);
}

const void* FindTemplate(bool callerByName, bool callerHandle, HINSTANCE instance, LPCSTR name, WORD own) {
  if (callerHandle) {
    if (!instance) SetError(CDERR_NOHINSTANCE);
    return instance;
  }
  HMODULE module = gTemplateModule;
  LPCSTR which = MAKEINTRESOURCEA(own);
  if (callerByName) {
    if (!name) {
      SetError(CDERR_NOTEMPLATE);
      return nullptr;
    }
    module = instance;
    which = name;
  }
  HRSRC found = FindResourceA(module, which, RT_DIALOG);
  if (!found) {
    SetError(CDERR_FINDRESFAILURE);
    return nullptr;
  }
  HGLOBAL loaded = LoadResource(module, found);
  const void* bytes = loaded ? LockResource(loaded) : nullptr;
  if (!bytes) SetError(CDERR_LOADRESFAILURE);
  return bytes;
}

// ---------------------------------------------------------------------------
// The stand-in toolbar: a row of fixed-size buttons, check buttons of a
// group checking one at a time, a click sending WM_COMMAND to the parent.

namespace {

constexpr int kButtonWidth = 24;
constexpr int kButtonHeight = 22;

struct Toolbar {
  std::vector<TBBUTTON> buttons;
  int pressed = -1;
};

Toolbar* Get(HWND hwnd) { return reinterpret_cast<Toolbar*>(GetWindowLongPtrA(hwnd, 0)); }

int IndexOf(Toolbar* tb, int command) {
  for (size_t i = 0; i < tb->buttons.size(); ++i)
    if (tb->buttons[i].idCommand == command) return int(i);
  return -1;
}

RECT ItemRect(int index) {
  RECT r = {index * kButtonWidth, 0, (index + 1) * kButtonWidth, kButtonHeight};
  return r;
}

void Check(Toolbar* tb, int index, bool on) {
  TBBUTTON& b = tb->buttons[size_t(index)];
  if (on && (b.fsStyle & TBSTYLE_GROUP)) {
    // The other buttons of the same run of group buttons lose their check.
    for (int i = index - 1; i >= 0 && (tb->buttons[size_t(i)].fsStyle & TBSTYLE_GROUP); --i)
      tb->buttons[size_t(i)].fsState &= BYTE(~TBSTATE_CHECKED);
    for (size_t i = size_t(index) + 1; i < tb->buttons.size() && (tb->buttons[i].fsStyle & TBSTYLE_GROUP); ++i)
      tb->buttons[i].fsState &= BYTE(~TBSTATE_CHECKED);
  }
  if (on)
    b.fsState |= TBSTATE_CHECKED;
  else
    b.fsState &= BYTE(~TBSTATE_CHECKED);
}

void Paint(HWND hwnd, Toolbar* tb) {
  PAINTSTRUCT ps;
  HDC dc = BeginPaint(hwnd, &ps);
  RECT client;
  GetClientRect(hwnd, &client);
  FillRect(dc, &client, GetSysColorBrush(COLOR_BTNFACE));
  for (size_t i = 0; i < tb->buttons.size(); ++i) {
    const TBBUTTON& b = tb->buttons[i];
    if (b.fsStyle & TBSTYLE_SEP) continue;
    RECT r = ItemRect(int(i));
    bool down = (b.fsState & TBSTATE_CHECKED) || tb->pressed == int(i);
    DrawEdge(dc, &r, down ? EDGE_SUNKEN : EDGE_RAISED, BF_RECT);
    // A small mark per picture: lines for the list views, an arrow for up.
    HBRUSH ink = GetSysColorBrush((b.fsState & TBSTATE_ENABLED) ? COLOR_BTNTEXT : COLOR_GRAYTEXT);
    int x = r.left + 6, y = r.top + 6;
    for (int line = 0; line < 3; ++line) {
      RECT mark = {x, y + line * 4, x + (b.iBitmap == VIEW_DETAILS ? 12 : 5), y + line * 4 + 2};
      FillRect(dc, &mark, ink);
    }
  }
  EndPaint(hwnd, &ps);
}

LRESULT CALLBACK ToolbarProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
  Toolbar* tb = Get(hwnd);
  switch (message) {
    case WM_NCCREATE:
      SetWindowLongPtrA(hwnd, 0, reinterpret_cast<LONG_PTR>(new Toolbar));
      break;
    case WM_NCDESTROY:
      delete tb;
      SetWindowLongPtrA(hwnd, 0, 0);
      break;
    case TB_BUTTONSTRUCTSIZE:
      return 0;
    case TB_ADDBUTTONSA: {
      const TBBUTTON* add = reinterpret_cast<const TBBUTTON*>(lParam);
      if (!tb || !add) return FALSE;
      for (WPARAM i = 0; i < wParam; ++i) tb->buttons.push_back(add[i]);
      InvalidateRect(hwnd, nullptr, TRUE);
      return TRUE;
    }
    case TB_BUTTONCOUNT:
      return tb ? LRESULT(tb->buttons.size()) : 0;
    case TB_GETBUTTON:
      if (!tb || wParam >= tb->buttons.size() || !lParam) return FALSE;
      *reinterpret_cast<TBBUTTON*>(lParam) = tb->buttons[wParam];
      return TRUE;
    case TB_GETITEMRECT:
      if (!tb || wParam >= tb->buttons.size() || !lParam) return FALSE;
      *reinterpret_cast<RECT*>(lParam) = ItemRect(int(wParam));
      return TRUE;
    case TB_CHECKBUTTON: {
      int index = tb ? IndexOf(tb, int(wParam)) : -1;
      if (index < 0) return FALSE;
      Check(tb, index, LOWORD(lParam) != 0);
      InvalidateRect(hwnd, nullptr, TRUE);
      return TRUE;
    }
    case TB_ISBUTTONCHECKED: {
      int index = tb ? IndexOf(tb, int(wParam)) : -1;
      if (index < 0) return -1;
      return (tb->buttons[size_t(index)].fsState & TBSTATE_CHECKED) ? TRUE : FALSE;
    }
    case TB_ENABLEBUTTON: {
      int index = tb ? IndexOf(tb, int(wParam)) : -1;
      if (index < 0) return FALSE;
      BYTE& state = tb->buttons[size_t(index)].fsState;
      state = LOWORD(lParam) ? BYTE(state | TBSTATE_ENABLED) : BYTE(state & ~TBSTATE_ENABLED);
      InvalidateRect(hwnd, nullptr, TRUE);
      return TRUE;
    }
    case TB_ISBUTTONENABLED: {
      int index = tb ? IndexOf(tb, int(wParam)) : -1;
      return index >= 0 && (tb->buttons[size_t(index)].fsState & TBSTATE_ENABLED);
    }
    case TB_COMMANDTOINDEX:
      return tb ? IndexOf(tb, int(wParam)) : -1;
    case WM_LBUTTONDOWN: {
      int x = short(LOWORD(lParam)), y = short(HIWORD(lParam));
      if (!tb || y < 0 || y >= kButtonHeight || x < 0) return 0;
      int index = x / kButtonWidth;
      if (index >= int(tb->buttons.size())) return 0;
      const TBBUTTON& b = tb->buttons[size_t(index)];
      if ((b.fsStyle & TBSTYLE_SEP) || !(b.fsState & TBSTATE_ENABLED)) return 0;
      tb->pressed = index;
      SetCapture(hwnd);
      InvalidateRect(hwnd, nullptr, TRUE);
      return 0;
    }
    case WM_LBUTTONUP: {
      if (!tb || tb->pressed < 0) return 0;
      int index = tb->pressed;
      tb->pressed = -1;
      ReleaseCapture();
      InvalidateRect(hwnd, nullptr, TRUE);
      int x = short(LOWORD(lParam)), y = short(HIWORD(lParam));
      RECT r = ItemRect(index);
      POINT p = {x, y};
      if (!PtInRect(&r, p)) return 0;
      TBBUTTON& b = tb->buttons[size_t(index)];
      if (b.fsStyle & TBSTYLE_CHECK) Check(tb, index, (b.fsStyle & TBSTYLE_GROUP) || !(b.fsState & TBSTATE_CHECKED));
      int id = b.idCommand;
      if (HWND parent = GetParent(hwnd)) SendMessageA(parent, WM_COMMAND, MAKEWPARAM(id, BN_CLICKED), LPARAM(hwnd));
      return 0;
    }
    case WM_PAINT:
      if (tb) Paint(hwnd, tb);
      return 0;
    case WM_ERASEBKGND:
      return 1;
  }
  return DefWindowProcA(hwnd, message, wParam, lParam);
}

}  // namespace

void EnsureToolbarClass() {
  InitCommonControls();
  WNDCLASSA existing;
  if (GetClassInfoA(nullptr, TOOLBARCLASSNAMEA, &existing)) return;
  WNDCLASSA wc{};
  wc.style = CS_GLOBALCLASS;
  wc.lpfnWndProc = ToolbarProc;
  wc.cbWndExtra = sizeof(void*);
  wc.hCursor = LoadCursorA(nullptr, IDC_ARROW);
  wc.lpszClassName = TOOLBARCLASSNAMEA;
  RegisterClassA(&wc);
}

}  // namespace comdlg
