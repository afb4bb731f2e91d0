// Dialog boxes: making a dialog from a template, the modal loop, the
// default dialog procedure, dialog units and the helpers that reach
// controls by id.
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>

#include "platform/base/winbase.h"
#include "platform/gdi/wingdi.h"
#include "platform/gdi/wingdifont.h"
#include "platform/resource/libloader.h"
#include "platform/user/dialogpriv.h"
#include "platform/user/wincalls.h"
#include "platform/user/dlgtemplate.h"
#include "platform/user/menu.h"
#include "platform/user/userhooks.h"
#include "platform/user/winhook.h"
#include "platform/user/wndobj.h"

namespace {

// What one modal loop needs to know, kept apart from the dialog's record
// so that it outlives a dialog destroyed inside its own loop.
struct ModalRun {
  bool ended = false;
  bool destroyed = false;
  INT_PTR result = 0;
};

struct DlgState {
  HFONT font = nullptr;
  bool ownFont = false;
  int baseX = 0, baseY = 0;
  HWND focus = nullptr;  // the control to give the focus back to
  DLGPROC proc = nullptr;  // kept here too for classes with too few extra bytes
  WORD defId = 0;
  bool hasDefId = false;
  bool ended = false;
  INT_PTR result = 0;
  HWND disabledOwner = nullptr;
  ModalRun* run = nullptr;
};

std::map<HWND, DlgState>& Dialogs() {
  static std::map<HWND, DlgState> dialogs;
  return dialogs;
}

DlgState* Find(HWND hwnd) {
  auto it = Dialogs().find(hwnd);
  return it == Dialogs().end() ? nullptr : &it->second;
}

DlgState& State(HWND hwnd) { return Dialogs()[hwnd]; }


bool HasExtra(HWND hwnd, int index) {
  Wnd* w = WndGet(hwnd);
  return w && w->extra.size() >= size_t(index) + sizeof(LONG_PTR);
}

DLGPROC ProcOf(HWND hwnd) {
  if (HasExtra(hwnd, DWLP_DLGPROC)) return reinterpret_cast<DLGPROC>(GetWindowLongPtrA(hwnd, DWLP_DLGPROC));
  DlgState* s = Find(hwnd);
  return s ? s->proc : nullptr;
}

// The documented base units of a font: the average width of the 52 letters
// (rounded) and the character height.
void BaseUnits(HFONT font, int* x, int* y) {
  HDC dc = GetDC(nullptr);
  HGDIOBJ old = SelectObject(dc, font ? static_cast<HGDIOBJ>(font) : GetStockObject(SYSTEM_FONT));
  static const char kLetters[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz";
  SIZE size{0, 0};
  GetTextExtentPoint32A(dc, kLetters, 52, &size);
  TEXTMETRICA tm{};
  GetTextMetricsA(dc, &tm);
  SelectObject(dc, old);
  ReleaseDC(nullptr, dc);
  *x = std::max(1, int((size.cx / 26 + 1) / 2));
  *y = std::max(1, int(tm.tmHeight));
}

RECT MapRect(int baseX, int baseY, int left, int top, int right, int bottom) {
  return RECT{MulDiv(left, baseX, 4), MulDiv(top, baseY, 8), MulDiv(right, baseX, 4), MulDiv(bottom, baseY, 8)};
}

// A name of a template as the window calls take it.
LPCSTR NameArg(const DlgTemplateName& n) {
  if (n.isOrdinal) return MAKEINTRESOURCEA(n.ordinal);
  return n.text.empty() ? nullptr : n.text.c_str();
}

HWND TopLevelOf(HWND hwnd) {
  Wnd* w = WndGet(hwnd);
  if (!w || w == WndDesktop()) return nullptr;
  return WndSurfaceOwner(w)->handle;
}

HWND FirstTabItem(HWND dialog) { return GetNextDlgTabItem(dialog, nullptr, FALSE); }

// The messages whose answer from the dialog procedure is the result itself
// (for the others an answer TRUE means "the result is in DWLP_MSGRESULT").
bool AnswerIsResult(UINT m) {
  return m == WM_INITDIALOG || m == WM_COMPAREITEM || m == WM_VKEYTOITEM || m == WM_CHARTOITEM ||
         m == WM_QUERYDRAGICON || (m >= WM_CTLCOLORMSGBOX && m <= WM_CTLCOLORSTATIC);
}

// Whether the control is a push button (by its answer to WM_GETDLGCODE).
bool IsPush(HWND control) { return DlgCode(control) & (DLGC_DEFPUSHBUTTON | DLGC_UNDEFPUSHBUTTON); }

HWND ItemById(HWND dialog, int id) {
  if (HWND direct = GetDlgItem(dialog, id)) return direct;
  for (HWND h : DlgItems(dialog))
    if (GetDlgCtrlID(h) == id) return h;
  return nullptr;
}

// The default dialog handling.
LRESULT DefaultDialog(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case WM_ERASEBKGND: {
      HDC dc = reinterpret_cast<HDC>(wParam);
      if (!dc) return 0;
      HBRUSH brush = reinterpret_cast<HBRUSH>(SendMessageA(hwnd, WM_CTLCOLORDLG, wParam, LPARAM(hwnd)));
      if (!brush) brush = reinterpret_cast<HBRUSH>(DefWindowProcA(hwnd, WM_CTLCOLORDLG, wParam, LPARAM(hwnd)));
      RECT r;
      GetClientRect(hwnd, &r);
      FillRect(dc, &r, brush);
      return 1;
    }
    case WM_ACTIVATE: {
      DlgState& s = State(hwnd);
      if (LOWORD(wParam) == WA_INACTIVE) {
        HWND f = GetFocus();
        if (f && IsChild(hwnd, f)) s.focus = f;
        return 0;
      }
      if (IsIconic(hwnd)) return 0;
      HWND target = (s.focus && IsChild(hwnd, s.focus)) ? s.focus : FirstTabItem(hwnd);
      if (target)
        DlgSetFocus(hwnd, target);
      else
        SetFocus(hwnd);
      return 0;
    }
    case WM_SETFOCUS: {
      DlgState& s = State(hwnd);
      HWND target = (s.focus && IsChild(hwnd, s.focus)) ? s.focus : FirstTabItem(hwnd);
      if (target && target != hwnd) DlgSetFocus(hwnd, target);
      return 0;
    }
    case WM_SHOWWINDOW:
      if (!wParam) {
        HWND f = GetFocus();
        if (f && IsChild(hwnd, f)) State(hwnd).focus = f;
      }
      return DefWindowProcA(hwnd, message, wParam, lParam);
    case WM_CLOSE: {
      HWND cancel = ItemById(hwnd, IDCANCEL);
      if (cancel && !IsWindowEnabled(cancel)) {
        MessageBeep(0);
        return 0;
      }
      PostMessageA(hwnd, WM_COMMAND, MAKEWPARAM(IDCANCEL, BN_CLICKED), LPARAM(cancel));
      return 0;
    }
    case WM_NEXTDLGCTL: {
      HWND target;
      if (LOWORD(lParam))
        target = reinterpret_cast<HWND>(wParam);
      else
        target = GetNextDlgTabItem(hwnd, GetFocus(), wParam != 0);
      if (target && IsWindow(target)) DlgSetFocus(hwnd, target);
      return 0;
    }
    case DM_GETDEFID: {
      DlgState& s = State(hwnd);
      if (s.hasDefId) return MAKELRESULT(s.defId, DC_HASDEFID);
      for (HWND h : DlgItems(hwnd))
        if (DlgCode(h) & DLGC_DEFPUSHBUTTON) return MAKELRESULT(GetDlgCtrlID(h), DC_HASDEFID);
      return 0;
    }
    case DM_SETDEFID: {
      DlgState& s = State(hwnd);
      HWND old = s.hasDefId ? ItemById(hwnd, s.defId) : nullptr;
      s.defId = WORD(wParam);
      s.hasDefId = true;
      HWND now = ItemById(hwnd, int(wParam));
      HWND focus = GetFocus();
      // The default look moves unless the focus is on another push button,
      // which shows the default look while it has the focus.
      bool focusPush = focus && IsChild(hwnd, focus) && IsPush(focus);
      if (old && old != now && IsPush(old) && old != focus) SendMessageA(old, BM_SETSTYLE, BS_PUSHBUTTON, TRUE);
      if (now && IsPush(now) && (!focusPush || focus == now)) SendMessageA(now, BM_SETSTYLE, BS_DEFPUSHBUTTON, TRUE);
      return TRUE;
    }
    case DM_REPOSITION:
      return 0;
    case WM_GETFONT: {
      DlgState* s = Find(hwnd);
      return s ? LRESULT(s->font) : 0;
    }
    case WM_SETFONT: {
      DlgState& s = State(hwnd);
      if (s.ownFont && s.font && s.font != reinterpret_cast<HFONT>(wParam)) DeleteObject(s.font);
      if (s.font != reinterpret_cast<HFONT>(wParam)) s.ownFont = false;
      s.font = reinterpret_cast<HFONT>(wParam);
      BaseUnits(s.font, &s.baseX, &s.baseY);
      return 0;
    }
    case WM_NCDESTROY: {
      auto it = Dialogs().find(hwnd);
      if (it != Dialogs().end()) {
        if (it->second.ownFont && it->second.font) DeleteObject(it->second.font);
        if (it->second.run) it->second.run->destroyed = true;
        Dialogs().erase(it);
      }
      return DefWindowProcA(hwnd, message, wParam, lParam);
    }
  }
  return DefWindowProcA(hwnd, message, wParam, lParam);
}

// Makes the dialog and its controls.  A modeless dialog with WS_VISIBLE
// is shown at the end; a modal loop shows its dialog itself.
void RefitAfterInit(HWND dlg, const RECT& placed, bool centred);

HWND Create(HINSTANCE instance, const void* bytes, size_t size, HWND parent, DLGPROC proc, LPARAM param,
            bool modal) {
  DlgTemplate t;
  if (!bytes || !DlgTemplateParse(bytes, size, &t)) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  DWORD style = t.style;
  DWORD exStyle = t.exStyle;
  if (style & DS_MODALFRAME) exStyle |= WS_EX_DLGMODALFRAME;
  if (style & DS_CONTROL) {
    style &= ~DWORD(WS_CAPTION | WS_SYSMENU);
    exStyle |= WS_EX_CONTROLPARENT;
  }
  if (style & DS_SYSMODAL) exStyle |= WS_EX_TOPMOST;
  bool visible = (style & WS_VISIBLE) != 0;
  style &= ~DWORD(WS_VISIBLE);

  // The font and its base units.
  HFONT font = nullptr;
  if (t.hasFont && t.pointSize != 0x7FFF) {
    HDC screen = GetDC(nullptr);
    int dpi = GetDeviceCaps(screen, LOGPIXELSY);
    ReleaseDC(nullptr, screen);
    font = CreateFontA(-MulDiv(t.pointSize, dpi ? dpi : 96, 72), 0, 0, 0, t.weight ? t.weight : FW_NORMAL,
                       t.italic, FALSE, FALSE, t.charSet, OUT_DEFAULT_PRECIS, CLIP_DEFAULT_PRECIS, DEFAULT_QUALITY,
                       DEFAULT_PITCH | FF_DONTCARE, t.face.c_str());
  }
  int baseX, baseY;
  BaseUnits(font, &baseX, &baseY);

  HMENU menu = nullptr;
  if (!t.menu.empty() && !(style & WS_CHILD)) menu = LoadMenuA(instance, NameArg(t.menu));

  RECT r = MapRect(baseX, baseY, t.x, t.y, t.x + t.cx, t.y + t.cy);
  AdjustWindowRectEx(&r, style, menu != nullptr, exStyle);
  int width = r.right - r.left, height = r.bottom - r.top;
  int x = r.left, y = r.top;
  HWND owner = parent;
  bool centred = false;
  if (!(style & WS_CHILD)) {
    owner = parent ? TopLevelOf(parent) : nullptr;
    // A dialog asked to be centred, or a modal one whose template gives no
    // place (at 0, 0), is centred on its owner as a desktop user expects of
    // a dialog, and on the screen without a shown owner.  A modeless one
    // (a tool window) keeps the template's place: its code places it.
    const bool ownerShown = owner && IsWindowVisible(owner) && !IsIconic(owner);
    const bool unplaced = modal && t.x == 0 && t.y == 0 && !(style & DS_ABSALIGN);
    if (style & DS_CENTERMOUSE) {
      POINT c{};
      GetCursorPos(&c);
      x = c.x - width / 2;
      y = c.y - height / 2;
    } else if ((style & DS_CENTER) || unplaced) {
      centred = true;
      RECT around{0, 0, GetSystemMetrics(SM_CXSCREEN), GetSystemMetrics(SM_CYSCREEN)};
      SystemParametersInfoA(SPI_GETWORKAREA, 0, &around, 0);
      if (ownerShown) GetWindowRect(owner, &around);
      x = (around.left + around.right) / 2 - width / 2;
      y = (around.top + around.bottom) / 2 - height / 2;
    } else if (owner && !(style & DS_ABSALIGN)) {
      POINT o{0, 0};
      ClientToScreen(owner, &o);
      x += o.x;
      y += o.y;
    }
    // Kept in the work area, beside the desktop's panels.
    const RECT fitted = UserFitToWorkArea(RECT{x, y, x + width, y + height}, FALSE);
    x = fitted.left;
    y = fitted.top;
  }

  std::string className = t.cls.isOrdinal ? std::string() : t.cls.text;
  LPCSTR cls = t.cls.isOrdinal ? MAKEINTATOM(t.cls.ordinal) : className.empty() ? "#32770" : className.c_str();
  HWND dlg = CreateWindowExA(exStyle, cls, t.title.c_str(), style, x, y, width, height, owner, menu, instance,
                             reinterpret_cast<LPVOID>(param));
  if (!dlg) {
    if (font) DeleteObject(font);
    return nullptr;
  }
  DlgState& s = State(dlg);
  s.proc = proc;
  s.baseX = baseX;
  s.baseY = baseY;
  if (HasExtra(dlg, DWLP_DLGPROC)) SetWindowLongPtrA(dlg, DWLP_DLGPROC, reinterpret_cast<LONG_PTR>(proc));
  if (font) {
    SendMessageA(dlg, WM_SETFONT, WPARAM(font), FALSE);
    if (DlgState* st = Find(dlg)) {
      st->font = font;
      st->ownFont = true;
      st->baseX = baseX;
      st->baseY = baseY;
    }
  }

  for (const DlgTemplateItem& item : t.items) {
    std::string name = item.className();
    RECT ir = MapRect(baseX, baseY, item.x, item.y, item.x + item.cx, item.y + item.cy);
    // The control's creation parameter: a size word (counting itself)
    // followed by the creation data, or null without data.
    std::vector<BYTE> data;
    if (!item.creationData.empty() && item.creationData.size() <= 0xFFFD) {
      data.resize(item.creationData.size() + 2);
      WORD n = WORD(item.creationData.size() + 2);
      std::memcpy(data.data(), &n, 2);
      std::memcpy(data.data() + 2, item.creationData.data(), item.creationData.size());
    }
    LPCSTR text = item.title.isOrdinal ? MAKEINTRESOURCEA(item.title.ordinal) : item.title.text.c_str();
    LPCSTR itemClass = item.cls.isOrdinal && name.empty() ? MAKEINTATOM(item.cls.ordinal) : name.c_str();
    HWND c = CreateWindowExA(item.exStyle | WS_EX_NOPARENTNOTIFY, itemClass, text, item.style | WS_CHILD, ir.left,
                             ir.top, ir.right - ir.left, ir.bottom - ir.top, dlg,
                             reinterpret_cast<HMENU>(static_cast<UINT_PTR>(item.id)), instance,
                             data.empty() ? nullptr : data.data());
    if (!IsWindow(dlg)) return nullptr;
    if (!c) {
      if (t.style & DS_NOFAILCREATE) continue;
      DestroyWindow(dlg);
      return nullptr;
    }
    if (font) SendMessageA(c, WM_SETFONT, WPARAM(font), FALSE);
    DlgState& st = State(dlg);
    if (!st.hasDefId && (DlgCode(c) & DLGC_DEFPUSHBUTTON)) {
      st.defId = WORD(item.id);
      st.hasDefId = true;
    }
  }

  HWND first = FirstTabItem(dlg);
  RECT placed{};
  GetWindowRect(dlg, &placed);
  LRESULT focus = SendMessageA(dlg, WM_INITDIALOG, WPARAM(first), param);
  if (!IsWindow(dlg)) return nullptr;
  if (!(style & WS_CHILD)) RefitAfterInit(dlg, placed, centred);
  DlgState* st = Find(dlg);
  if (focus && st) {
    first = FirstTabItem(dlg);
    st->focus = first;
    // A dialog not shown yet gets the focus when it is activated, unless
    // it is already active (its procedure gave a control the focus).
    if (first && (IsWindowVisible(dlg) || GetActiveWindow() == dlg)) DlgSetFocus(dlg, first);
  }
  if (visible && !modal && !(st && st->ended)) ShowWindow(dlg, SW_SHOWNORMAL);
  return dlg;
}

// A top-level dialog after its WM_INITDIALOG: one that changed its size
// there (a file dialog growing its preview) but not its place is centred
// again with the new size when it was centred; every one is kept in the
// work area.
void RefitAfterInit(HWND dlg, const RECT& placed, bool centred) {
  RECT now{};
  GetWindowRect(dlg, &now);
  const int width = now.right - now.left, height = now.bottom - now.top;
  const bool resized = width != placed.right - placed.left || height != placed.bottom - placed.top;
  RECT target = now;
  if (centred && resized && now.left == placed.left && now.top == placed.top) {
    // The centre it had stays where it was.
    const int cx = (placed.left + placed.right) / 2, cy = (placed.top + placed.bottom) / 2;
    target = RECT{cx - width / 2, cy - height / 2, cx - width / 2 + width, cy - height / 2 + height};
  }
  target = UserFitToWorkArea(target, FALSE);
  if (target.left != now.left || target.top != now.top)
    SetWindowPos(dlg, nullptr, target.left, target.top, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
}

// The bytes of a dialog template resource; false when missing.
bool TemplateOf(HINSTANCE instance, LPCSTR name, const void** bytes, size_t* size) {
  HRSRC res = FindResourceA(HMODULE(instance), name, RT_DIALOG);
  if (!res) return false;
  HGLOBAL data = LoadResource(HMODULE(instance), res);
  if (!data) return false;
  *bytes = LockResource(data);
  *size = SizeofResource(HMODULE(instance), res);
  return *bytes != nullptr;
}

INT_PTR RunModal(HWND dlg, HWND owner) {
  ModalRun run;
  DlgState* s = Find(dlg);
  if (!s) return -1;
  s->run = &run;
  if (s->ended) {
    run.ended = true;
    run.result = s->result;
  }
  if (owner && IsWindowEnabled(owner)) {
    EnableWindow(owner, FALSE);
    if ((s = Find(dlg))) s->disabledOwner = owner;
  }
  if (!run.ended && !run.destroyed) ShowWindow(dlg, SW_SHOWNORMAL);
  bool idleMessages = !(GetWindowLongA(dlg, GWL_STYLE) & DS_NOIDLEMSG);
  MSG msg;
  while (!run.ended && !run.destroyed) {
    if (UserModalIdle(idleMessages ? owner : nullptr, MSGF_DIALOGBOX, LPARAM(dlg)) && (run.ended || run.destroyed))
      break;
    BOOL got = GetMessageA(&msg, nullptr, 0, 0);
    if (got == 0) {
      // The quit message ends the loop; the caller's loop gets it again.
      PostQuitMessage(int(msg.wParam));
      break;
    }
    if (got == -1) break;
    // The session's end (a thread message) cancels the dialog, as nobody
    // is there to answer it; the caller's loop gets the message again.
    if (!msg.hwnd && msg.message == WM_ENDSESSION) {
      PostMessageA(nullptr, msg.message, msg.wParam, msg.lParam);
      run.ended = true;
      run.result = IDCANCEL;
      break;
    }
    // IsDialogMessageA passes the message to the filter hooks first.
    if (run.destroyed || !IsDialogMessageA(dlg, &msg)) {
      TranslateMessage(&msg);
      DispatchMessageA(&msg);
    }
  }
  if ((s = Find(dlg))) s->run = nullptr;
  // The owner is enabled before the dialog goes, so that it is activated
  // in the dialog's place.
  if (owner && IsWindow(owner) && !IsWindowEnabled(owner)) EnableWindow(owner, TRUE);
  if (!run.destroyed && IsWindow(dlg)) DestroyWindow(dlg);
  return run.ended ? run.result : 0;
}

INT_PTR ModalFrom(HINSTANCE instance, const void* bytes, size_t size, HWND owner, DLGPROC proc, LPARAM param) {
  // The owner is the top-level window of the one given; without one, the
  // active window is not disabled (the dialog has no owner).
  HWND top = owner ? TopLevelOf(owner) : nullptr;
  HWND dlg = Create(instance, bytes, size, top, proc, param, true);
  if (!dlg) return -1;
  return RunModal(dlg, top);
}

// A template in memory comes without its size: it is read up to its last
// item, within this bound.
constexpr size_t kIndirectLimit = 1u << 20;

}  // namespace


namespace {
LRESULT DialogClassProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
  return DefDlgProcA(hwnd, message, wParam, lParam);
}
}  // namespace

void DialogRegisterClasses() {
  if (!ClassFind("#32770")) {
    WNDCLASSA wc{};
    wc.style = CS_DBLCLKS | CS_SAVEBITS;
    wc.lpfnWndProc = DialogClassProc;
    wc.cbWndExtra = DLGWINDOWEXTRA;
    wc.hCursor = LoadCursorA(nullptr, IDC_ARROW);
    wc.lpszClassName = "#32770";
    // Named by its atom too (WC_DIALOG).
    if (RegisterClassA(&wc)) ClassFind("#32770")->atom = 0x8002;
  }
  ButtonRegisterClass();
  StaticRegisterClass();
}

LRESULT DefDlgProcA(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
  if (!IsWindow(hwnd)) return 0;
  if (DLGPROC proc = ProcOf(hwnd)) {
    bool extra = HasExtra(hwnd, DWLP_MSGRESULT);
    if (extra) SetWindowLongPtrA(hwnd, DWLP_MSGRESULT, 0);
    INT_PTR answer = proc(hwnd, message, wParam, lParam);
    if (!IsWindow(hwnd)) return AnswerIsResult(message) ? answer : 0;
    if (answer) {
      if (AnswerIsResult(message)) return answer;
      return extra ? GetWindowLongPtrA(hwnd, DWLP_MSGRESULT) : 0;
    }
  }
  return DefaultDialog(hwnd, message, wParam, lParam);
}

INT_PTR DialogBoxParamA(HINSTANCE instance, LPCSTR name, HWND owner, DLGPROC proc, LPARAM param) {
  const void* bytes;
  size_t size;
  if (!TemplateOf(instance, name, &bytes, &size)) return -1;
  return ModalFrom(instance, bytes, size, owner, proc, param);
}

INT_PTR DialogBoxIndirectParamA(HINSTANCE instance, const void* dialogTemplate, HWND owner, DLGPROC proc,
                                LPARAM param) {
  return ModalFrom(instance, dialogTemplate, kIndirectLimit, owner, proc, param);
}

HWND CreateDialogParamA(HINSTANCE instance, LPCSTR name, HWND parent, DLGPROC proc, LPARAM param) {
  const void* bytes;
  size_t size;
  if (!TemplateOf(instance, name, &bytes, &size)) {
    SetLastError(ERROR_RESOURCE_NAME_NOT_FOUND);
    return nullptr;
  }
  return Create(instance, bytes, size, parent, proc, param, false);
}

HWND CreateDialogIndirectParamA(HINSTANCE instance, const void* dialogTemplate, HWND parent, DLGPROC proc,
                                LPARAM param) {
  return Create(instance, dialogTemplate, kIndirectLimit, parent, proc, param, false);
}

BOOL EndDialog(HWND dialog, INT_PTR result) {
  if (!IsWindow(dialog)) return FALSE;
  DlgState& s = State(dialog);
  s.ended = true;
  s.result = result;
  if (s.run) {
    s.run->ended = true;
    s.run->result = result;
  }
  // The owner is enabled first, so that hiding the dialog activates it.
  HWND owner = s.disabledOwner;
  if (owner && IsWindow(owner)) EnableWindow(owner, TRUE);
  ShowWindow(dialog, SW_HIDE);
  PostMessageA(dialog, WM_NULL, 0, 0);  // wakes a waiting modal loop
  return TRUE;
}

BOOL MapDialogRect(HWND dialog, LPRECT rect) {
  if (!rect || !IsWindow(dialog)) return FALSE;
  int bx, by;
  DlgState* s = Find(dialog);
  if (s && s->baseX) {
    bx = s->baseX;
    by = s->baseY;
  } else {
    LONG units = GetDialogBaseUnits();
    bx = LOWORD(units);
    by = HIWORD(units);
  }
  *rect = MapRect(bx, by, rect->left, rect->top, rect->right, rect->bottom);
  return TRUE;
}

LONG GetDialogBaseUnits() {
  int x, y;
  BaseUnits(nullptr, &x, &y);
  return LONG(MAKELONG(x, y));
}

BOOL SetDlgItemTextA(HWND dialog, int id, LPCSTR text) {
  HWND item = GetDlgItem(dialog, id);
  return item ? SetWindowTextA(item, text) : FALSE;
}

UINT GetDlgItemTextA(HWND dialog, int id, LPSTR buffer, int size) {
  if (buffer && size > 0) buffer[0] = 0;
  HWND item = GetDlgItem(dialog, id);
  if (!item || !buffer || size <= 0) return 0;
  return UINT(SendMessageA(item, WM_GETTEXT, WPARAM(size), LPARAM(buffer)));
}

BOOL SetDlgItemInt(HWND dialog, int id, UINT value, BOOL isSigned) {
  char text[16];
  if (isSigned)
    std::snprintf(text, sizeof text, "%d", int(value));
  else
    std::snprintf(text, sizeof text, "%u", value);
  return SetDlgItemTextA(dialog, id, text);
}

UINT GetDlgItemInt(HWND dialog, int id, BOOL* ok, BOOL isSigned) {
  if (ok) *ok = FALSE;
  char text[64];
  HWND item = GetDlgItem(dialog, id);
  if (!item) return 0;
  int n = GetWindowTextA(item, text, sizeof text);
  if (n <= 0 || n >= int(sizeof text) - 1) return 0;
  const char* p = text;
  while (*p == ' ' || *p == '\t') ++p;
  bool negative = false;
  if (isSigned && (*p == '-' || *p == '+')) negative = *p++ == '-';
  if (*p < '0' || *p > '9') return 0;
  unsigned long long v = 0;
  while (*p >= '0' && *p <= '9') {
    v = v * 10 + unsigned(*p++ - '0');
    if (v > 0xFFFFFFFFull) return 0;
  }
  while (*p == ' ' || *p == '\t') ++p;
  if (*p) return 0;
  if (isSigned) {
    if (negative ? v > 0x80000000ull : v > 0x7FFFFFFFull) return 0;
    if (ok) *ok = TRUE;
    return negative ? UINT(-static_cast<long long>(v)) : UINT(v);
  }
  if (ok) *ok = TRUE;
  return UINT(v);
}

BOOL CheckDlgButton(HWND dialog, int id, UINT check) {
  HWND item = GetDlgItem(dialog, id);
  if (!item) return FALSE;
  SendMessageA(item, BM_SETCHECK, check, 0);
  return TRUE;
}

UINT IsDlgButtonChecked(HWND dialog, int id) {
  HWND item = GetDlgItem(dialog, id);
  return item ? UINT(SendMessageA(item, BM_GETCHECK, 0, 0)) : 0;
}

BOOL CheckRadioButton(HWND dialog, int first, int last, int check) {
  if (!IsWindow(dialog)) return FALSE;
  for (HWND h : DlgItems(dialog)) {
    int id = GetDlgCtrlID(h);
    if (id >= first && id <= last) SendMessageA(h, BM_SETCHECK, id == check ? BST_CHECKED : BST_UNCHECKED, 0);
  }
  return TRUE;
}

LRESULT SendDlgItemMessageA(HWND dialog, int id, UINT message, WPARAM wParam, LPARAM lParam) {
  HWND item = GetDlgItem(dialog, id);
  return item ? SendMessageA(item, message, wParam, lParam) : 0;
}

HBRUSH DlgControlBrush(HWND control, HDC dc, UINT message) {
  HWND parent = GetParent(control);
  HBRUSH brush = nullptr;
  if (parent) brush = reinterpret_cast<HBRUSH>(SendMessageA(parent, message, WPARAM(dc), LPARAM(control)));
  if (!brush) brush = reinterpret_cast<HBRUSH>(DefWindowProcA(control, message, WPARAM(dc), LPARAM(control)));
  return brush;
}

void DlgRedrawControl(HWND control) { RedrawWindow(control, nullptr, nullptr, RDW_INVALIDATE | RDW_UPDATENOW); }

HWND DlgCreateFromBytes(HINSTANCE instance, const void* bytes, size_t size, HWND parent, DLGPROC proc, LPARAM param) {
  return Create(instance, bytes, size, parent, proc, param, false);
}
